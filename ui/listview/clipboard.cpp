// The grid's clipboard: the selected cells copied as the private cell
// block, plain text and "HTML Format", a cell block pasted, and the style of
// one cell ("CCListViewStyleFormat") painted onto other cells while the
// style-paste mode is on.
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "platform/window/clipboardbytes.h"
#include "platform/window/winuser.h"
#include "ui/listview/listview.h"

// Moves cells and cell styles through the Windows clipboard. A copy builds its block from the
// selection, opens and empties the clipboard and stores the bytes; a paste checks that the format
// is present, locks the stored block and hands it on with its size. Format ids are registered on
// first use and kept in members, zero meaning not registered yet. Copying a style also switches on
// a paste mode, without which pasting a style does nothing.
bool CCListView::RegisterCellClipboardFormat()
{
    if (!m_cellFormat)
        m_cellFormat = RegisterClipboardFormatA("CCListViewCellFormat");
    return m_cellFormat != 0;
}

bool CCListView::CopyToClipboard()
{
    if (!RegisterCellClipboardFormat() || GetSelectionCount() == 0)
        return false;
    size_t blockSize = 0;
    const std::string block = BuildCellClipBlock(&blockSize);
    if (!OpenClipboard(GetSafeHwnd()))
        return false;  // another program holds the clipboard: nothing is copied
    // Emptying makes this window the clipboard owner and drops the previous formats, so what is
    // stored below belongs to one copy.
    EmptyClipboard();
    bool ok = SetClipboardBytes(m_cellFormat, block.data(), block.size(), blockSize);
    if (ok) {
        const std::string text = BuildClipboardText();
        // CF_TEXT ends in a zero byte, hence the extra one: 5 characters are stored as 6 bytes.
        ok = SetClipboardBytes(CF_TEXT, text.c_str(), text.size() + 1, 0);
        std::string fragment;
        // When no HTML is produced, ok stays true and the copy succeeds with the cell block and
        // text alone.
        if (ok && WriteHtml(fragment, true, nullptr)) {
            const std::string html = MakeClipboardHtml(fragment);
            // The text and its terminator, in a block one zero byte longer.
            ok = SetClipboardBytes(RegisterClipboardFormatA("HTML Format"), html.c_str(), html.size() + 1,
                                   html.size() + 2);
        }
    }
    CloseClipboard();
    return ok;
}

bool CCListView::Paste()
{
    if (!RegisterCellClipboardFormat() || !IsClipboardFormatAvailable(m_cellFormat))
        return false;
    const int32_t grid = m_doc->m_gridStep;
    const int32_t stepX = grid > 0 ? ScreenToLogicalX(LogicalToScreenX(grid)) : 0;
    const int32_t stepY = grid > 0 ? ScreenToLogicalY(LogicalToScreenY(grid)) : 0;
    // Pasted cells shift by 10 pixels, in document units, on an axis where the grid step is
    // positive and does not round to zero on its way through pixels.
    const int32_t dx = stepX ? ScreenToLogicalX(10) : 0, dy = stepY ? ScreenToLogicalY(10) : 0;
    if (!OpenClipboard(GetSafeHwnd()))
        return false;
    // Stays -1 when no block could be read; a block that yields 0 cells still counts as success.
    int32_t pasted = -1;
    if (HANDLE block = GetClipboardData(m_cellFormat)) {
        const void* data = GlobalLock(block);
        const size_t size = GlobalSize(block);
        ClearSelection(kNoCell);
        if (data)
            pasted = PasteCellBlock(static_cast<const uint8_t*>(data), size, dx, dy);
        GlobalUnlock(block);
    }
    CloseClipboard();
    InvalidateClientRect(nullptr, true);
    return pasted >= 0;
}

bool CCListView::RegisterStyleClipboardFormat()
{
    if (!m_styleFormat)
        m_styleFormat = RegisterClipboardFormatA("CCListViewStyleFormat");
    return m_styleFormat != 0;
}

void CCListView::CopyStyle()
{
    // Ending the mode first means the early returns below leave it off.
    SetStylePasteMode(false);
    if (!RegisterStyleClipboardFormat() || GetSelectionCount() != 1)
        return;
    const std::string block = BuildStyleClipBlock(GetSelected(0));
    if (block.empty())
        return;
    if (OpenClipboard(GetSafeHwnd())) {
        EmptyClipboard();
        SetClipboardBytes(m_styleFormat, block.data(), block.size(), block.size());
        CloseClipboard();
    }
    SetStylePasteMode(true);
}

void CCListView::PasteStyle(bool finish, CellId id)
{
    if (!m_stylePasteMode || !RegisterStyleClipboardFormat() || !IsClipboardFormatAvailable(m_styleFormat) ||
        !IsValidCell(id))
        return;
    if (!OpenClipboard(GetSafeHwnd()))
        return;
    if (HANDLE block = GetClipboardData(m_styleFormat)) {
        const void* data = GlobalLock(block);
        ApplyStyleClipBlock(static_cast<const uint8_t*>(data), GlobalSize(block), id);
        GlobalUnlock(block);
    }
    // Emptying frees the block, so it has to follow the unlock; without finish the block stays for
    // further cells.
    if (finish)
        EmptyClipboard();
    CloseClipboard();
    InvalidateCell(id);
    if (finish)
        SetStylePasteMode(false);
    UpdateView();
}

void CCListView::Cut()
{
    CopyToClipboard();
    for (int32_t i = 0; i < GetSelectionCount(); ++i)
        DeleteCell(GetSelected(i));
    ClearSelection();
}
