// Cut and paste of grid cells: tab- and line-separated text from the
// clipboard (Unicode first, into code page 1251) stored cell by cell
// through the same path as typed values.
#include <algorithm>
#include <string>
#include <vector>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/winuser.h"
#include "ui/framework/oledataobject.h"

namespace {

// A block's text, UTF-16 or code page 1251 up to its first zero, in code
// page 1251; false when it cannot be read.
bool TextOfBlock(HANDLE block, bool wide, std::string* out)
{
    const void* data = GlobalLock(block);
    if (!data)
        return false;
    const size_t size = GlobalSize(block);
    if (wide) {
        const auto* units = static_cast<const char16_t*>(data);
        const size_t limit = size / sizeof(char16_t);
        size_t n = 0;
        while (n < limit && units[n] != 0)
            ++n;
        *out = Utf8ToCp1251(Utf16ToUtf8(std::u16string_view(units, n)));
    } else {
        const auto* bytes = static_cast<const char*>(data);
        size_t n = 0;
        while (n < size && bytes[n] != 0)
            ++n;
        out->assign(bytes, n);
    }
    GlobalUnlock(block);
    return true;
}

// The clipboard's text in code page 1251; false when it offers none or
// cannot be read.
bool ReadClipboardText(HWND owner, std::string* out)
{
    if (!OpenClipboard(owner))
        return false;
    bool ok = false;
    if (HANDLE wide = GetClipboardData(CF_UNICODETEXT))
        ok = TextOfBlock(wide, true, out);
    else if (HANDLE text = GetClipboardData(CF_TEXT))
        ok = TextOfBlock(text, false, out);
    CloseClipboard();
    return ok;
}

// The text of a dropped data object, Unicode first.
bool ReadDroppedText(COleDataObject* dropped, std::string* out)
{
    for (const bool wide : {true, false}) {
        HGLOBAL block = dropped->GetGlobalData(wide ? CF_UNICODETEXT : CF_TEXT);
        if (!block)
            continue;
        const bool ok = TextOfBlock(block, wide, out);
        GlobalFree(block);
        return ok;
    }
    return false;
}

}  // namespace

bool CGridCtrl::PasteText(const char* text)
{
    if (!text)
        return false;
    if (m_readOnly)
        return true;
    if (!m_cursor || m_columns.empty())
        return false;
    const int32_t saved = m_cursor->GetPosition();
    // The rows and the columns the lines go to.
    std::vector<int32_t> rows;
    std::vector<int32_t> columns;
    const bool selectedRows = m_selectedRows.GetCount() > 0;
    const bool selectedColumns = m_selectedColumns.GetCount() > 0;
    int32_t position = 0;
    if (selectedRows || selectedColumns) {
        rows = m_selectedRows.Values();
        position = rows.empty() ? 0 : rows.front();
        if (selectedColumns) {
            columns = m_selectedColumns.Values();
        } else {
            for (const auto& column : m_columns)
                columns.push_back(column->m_id);
        }
    } else {
        GridCellAddress cell = m_currentCell;
        NormalizeCellPosition(&cell);
        const int32_t start = std::max(0, GetColumnIndexById(cell.columnId));
        for (int32_t i = start; i < GetColumnCount(); ++i)
            columns.push_back(GetColumnId(i));
        position = std::max(0, saved);
    }
    size_t nextSelected = rows.empty() ? 0 : 1;
    // Every value's checks run with the grid's table and objects: set up
    // once for the whole paste, not once per cell.
    GridExpressionScope scope(this, true);
    const char* p = text;
    bool more = *p != 0;
    if (more && position >= m_cursor->GetRecordCount()) {
        // An empty grid takes the first line as a new record.
        more = m_allowAppend && AppendRow(false) && IsLiveObject(this) && m_cursor;
        position = m_cursor ? m_cursor->GetRecordCount() - 1 : 0;
    }
    while (more) {
        size_t column = 0;
        // One line: fields end at a tab, CR, LF or the end.
        for (;;) {
            const char* end = p;
            while (*end && *end != '\t' && *end != '\r' && *end != '\n')
                ++end;
            if (column < columns.size()) {
                const std::string field(p, end);
                SetCellValueFromText(position, columns[column], 0, field.c_str());
                if (!IsLiveObject(this))
                    return false;
                if (!m_cursor)
                    return false;
            }
            ++column;
            p = end;
            if (*p == '\t') {
                ++p;
                continue;
            }
            if (*p == '\r')
                ++p;
            if (*p == '\n')
                ++p;
            break;
        }
        if (*p == 0)
            break;
        // The next row: a selected one while any remain, else the next
        // record, appended at the end when appending is allowed.
        if (nextSelected > 0 && nextSelected < rows.size()) {
            position = rows[nextSelected++];
        } else {
            ++position;
            if (position >= m_cursor->GetRecordCount()) {
                if (!m_allowAppend || !AppendRow(false) || !IsLiveObject(this) || !m_cursor)
                    break;
                position = m_cursor->GetRecordCount() - 1;
            }
        }
    }
    if (!IsLiveObject(this) || !m_cursor)
        return false;
    m_cursor->Go(std::min(saved, std::max(0, m_cursor->GetRecordCount() - 1)), true);
    m_refillPending = true;
    UpdateScrollBars();
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return true;
}

bool CGridCtrl::PasteCommand()
{
    if (m_readOnly)
        return true;
    std::string text;
    if (!ReadClipboardText(GetSafeHwnd(), &text))
        return false;
    return PasteText(text.c_str());
}

bool CGridCtrl::PasteDroppedText(void* dataObject)
{
    std::string text;
    if (m_readOnly || !dataObject || !ReadDroppedText(static_cast<COleDataObject*>(dataObject), &text))
        return false;
    return PasteText(text.c_str());
}

bool CGridCtrl::CutCommand()
{
    if (m_readOnly)
        return false;
    if (!CopyToClipboard() || !IsLiveObject(this))
        return false;
    return ClearSelectionValues();
}

bool CGridCtrl::CanPaste() const
{
    if (m_readOnly || (!IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT)))
        return false;
    if (m_selectedRows.GetCount() > 0)
        return true;
    GridCellAddress current = m_currentCell;
    current.row = m_currentRow;
    return IsCellAddressValid(current) && !current.header && IsCellEditable(current);
}
