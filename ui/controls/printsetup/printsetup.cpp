// The print-setup window's record handling and its printer selector.
#include "ui/controls/printsetup/printsetup.h"

#include "core/cursor/datacursor.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/stream.h"
#include "platform/print/winspool.h"
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/printers.h"

#include <cstring>

namespace {

bool StartsNoCase(const CString& text, const char* prefix)
{
    const int n = static_cast<int>(std::strlen(prefix));
    return text.GetLength() >= n && CString(text.GetText(), n).CompareNoCase(prefix) == 0;
}

CString Trimmed(CString s)
{
    s.TrimLeft();
    s.TrimRight();
    return s;
}

}  // namespace

CPrintSetup::CPrintSetup(CGWnd* owner, DWORD style) : m_style(style ? style : 0x82C40000u), m_anchorWnd(owner)
{
    m_params.flags = PD_NONETWORKBUTTON;
    // The system gives the same number for this string to every caller in the session, so a view
    // that registers the same name can recognise the message.
    m_messageId = RegisterWindowMessageA("PRINTSETUP_INFOMSG");
}

CPrintSetup::~CPrintSetup()
{
    // The preview and the window go while the control objects still exist; the printer entries go
    // last.
    EndPreview();
    if (m_hWnd)
        DestroyWindow();
    m_pageBox.reset();
    m_controls.clear();
    m_printerSelector = nullptr;
    m_printers.clear();
}

// Works on the record only: m_hDevNames and m_hDevMode may still hold the freed handles and must
// not be used afterwards. The record's fields are nulled so that a second call does not free the
// same blocks twice.
void CPrintSetup::FreeDeviceHandles()
{
    FreeGlobalBlock(m_params.hDevNames);
    FreeGlobalBlock(m_params.hDevMode);
    m_params.hDevNames = m_params.hDevMode = nullptr;
}

// Turns the record into the window's settings, runs the window, and on 1 turns the settings back
// into a record through the selected printer's entry. After any other answer of the window the
// settings are not written back to m_params.
int CPrintSetup::DoModal()
{
    m_ownerView = m_params.owner;
    m_hDevNames = m_params.hDevNames;
    m_hDevMode = m_params.hDevMode;
    if (m_params.flags & PD_RETURNDEFAULT) {
        // A block already in the record would have its handle overwritten by the new one, so it is
        // refused.
        if (m_params.hDevNames || m_params.hDevMode)
            return static_cast<int>(E_INVALIDARG);
        // 1 means success here as for every other answer of the window.
        const bool found = GetPrinterDevice(GetDefaultPrinterName(), &m_params.hDevNames, &m_params.hDevMode);
        m_params.borrowedHandles = 0;  // the record owns the new blocks
        m_hDevNames = m_params.hDevNames;
        m_hDevMode = m_params.hDevMode;
        return found ? 1 : 0;
    }
    // Blocks that do not belong together are dropped for the default printer.
    if (!DevNamesMatch(m_hDevNames, m_hDevMode))
        m_hDevNames = m_hDevMode = nullptr;
    m_printerName = Trimmed(GetDevNamesDevice(m_hDevNames));
    if (m_printerName.IsEmpty())
        m_printerName = GetDefaultPrinterName();

    const int copies = GetDevModeField(m_hDevMode, DM_COPIES);
    m_copies = copies ? copies : 1;
    if (const int orientation = GetDevModeField(m_hDevMode, DM_ORIENTATION))
        m_orientation = orientation;
    // A DEVMODE with a width but a paper size of 0 yields code 0, the custom sheet. With neither,
    // the code stays as it was, 9 at the start.
    if (m_hDevMode && (GetDevModeField(m_hDevMode, DM_PAPERSIZE) || GetDevModeField(m_hDevMode, DM_PAPERWIDTH)))
        m_paperCode = GetDevModeField(m_hDevMode, DM_PAPERSIZE);
    m_paperWidth = GetDevModeField(m_hDevMode, DM_PAPERWIDTH);
    m_paperHeight = GetDevModeField(m_hDevMode, DM_PAPERLENGTH);
    // Tenths of a millimetre to centimetres: 2100 becomes 21.0.
    m_paperWidthCm = m_paperWidth / 100.0;
    m_paperHeightCm = m_paperHeight / 100.0;
    if (m_paperCode == 0) {
        m_customWidth = m_paperWidth;
        m_customHeight = m_paperHeight;
    }

    const uint32_t f = m_params.flags;
    m_setupMode = (f & PD_PRINTSETUP) != 0;
    // PD_PRINTSETUP rules out the selection, page and current-page ranges as well as printing to a
    // file, whatever the other flags say.
    m_selectionAllowed = !(f & (PD_NOSELECTION | PD_PRINTSETUP));
    m_pagesAllowed = !(f & (PD_NOPAGENUMS | PD_PRINTSETUP));
    m_currentAllowed = !(f & (PD_NOCURRENTPAGE | PD_PRINTSETUP));
    m_marginsShown = (f & PD_SHOWMARGINS) != 0;
    m_scaleShown = (f & PD_SHOWSCALE) != 0;
    m_networkShown = !(f & PD_NONETWORKBUTTON);
    m_toFileShown = !(f & (PD_HIDEPRINTTOFILE | PD_PRINTSETUP));
    m_toFileDisabled = (f & PD_DISABLEPRINTTOFILE) != 0;
    // The first flag that matches an allowed range wins, in the order selection, current page,
    // pages. A flag whose range is not allowed falls through, down to 0 if nothing fits.
    if ((f & PD_SELECTION) && m_selectionAllowed)
        m_rangeKind = 1;
    else if ((f & PD_CURRENTPAGE) && m_currentAllowed)
        m_rangeKind = 3;
    else if ((f & PD_PAGENUMS) && m_pagesAllowed)
        m_rangeKind = 2;
    else
        m_rangeKind = 0;
    m_pageText = FormatPages(m_params.pageRanges, m_params.pageRangeCount);

    m_marginPreset = m_params.marginPreset;
    m_userMargins = {m_params.marginLeft, m_params.marginRight, m_params.marginTop, m_params.marginBottom};
    m_margins = PresetMargins(m_marginPreset, m_userMargins);
    m_scaleMode = m_params.scaleMode;
    m_scale = m_params.scale > 0 ? m_params.scale : 100;
    m_collate = (f & PD_COLLATE) ? 1 : 0;
    m_printToFile = (f & PD_PRINTTOFILE) != 0;
    m_caption = m_params.title;

    const int result = RunWindow();
    if (result != 1)
        return result;
    const int index = m_printerSelector ? SelectedPrinter() : 0;
    if (index < 0 || index >= static_cast<int>(m_printers.size()))
        return static_cast<int>(E_FAIL);
    PrintParams& entry = *m_printers[static_cast<size_t>(index)];
    BuildParams(&entry);
    entry.borrowedHandles = 0;
    m_params.CopyFrom(entry);
    m_params.flagByte = entry.flagByte;
    // The caller owns the chosen blocks now, not the window.
    m_params.borrowedHandles = 0;
    // The entry is marked as a borrower in turn, so that the two records do not both own the
    // chosen blocks.
    entry.borrowedHandles = 1;
    m_hDevNames = m_params.hDevNames;
    m_hDevMode = m_params.hDevMode;
    return 1;
}

// Asks the driver for its default DEVMODE, then has it merge in the orientation from m_hDevMode.
// The block returned is unlocked and belongs to the caller, who must free it or hand it on.
HGLOBAL CPrintSetup::MergedDevMode(const char* name)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterA(name, &printer, nullptr))
        return nullptr;
    HGLOBAL block = nullptr;
    // Without buffers the call returns the size needed, which covers the driver's private data
    // behind DEVMODEA; sizeof could be too small.
    const LONG size = DocumentPropertiesA(nullptr, printer, name, nullptr, nullptr, 0);
    if (size > 0)
        block = GlobalAlloc(GHND, static_cast<size_t>(size));
    bool ok = false;
    if (block) {
        auto* fresh = static_cast<DEVMODEA*>(GlobalLock(block));
        ok = fresh && DocumentPropertiesA(nullptr, printer, name, fresh, nullptr, DM_OUT_BUFFER) == IDOK;
        if (ok && m_hDevMode) {
            // Only the orientation chosen so far carries over.
            if (auto* current = static_cast<DEVMODEA*>(GlobalLock(m_hDevMode))) {
                // On a copy: the current block may be the caller's, which
                // must stay as it was given.
                DEVMODEA input = *current;
                GlobalUnlock(m_hDevMode);
                // dmFields tells the driver which members of the input count; with the orientation
                // bit alone, the others keep the new printer's values.
                input.dmFields = DM_ORIENTATION;
                ok = DocumentPropertiesA(nullptr, printer, name, fresh, &input, DM_OUT_BUFFER | DM_IN_BUFFER) == IDOK;
            } else {
                ok = false;
            }
        }
        if (fresh)
            GlobalUnlock(block);
    }
    ClosePrinter(printer);
    if (!ok && block) {
        GlobalFree(block);
        block = nullptr;
    }
    return block;
}

void CPrintSetup::LoadPrinters(bool network)
{
    if (!m_printerSelector)
        return;
    std::unique_ptr<CWaitWindow> wait;
    if (network && m_hWnd)
        wait = std::make_unique<CWaitWindow>("Пожалуйста, подождите. Поиск сетевых принтеров.", this, 0, false);
    CDataCursor cursor;
    if (!FillPrinterList(cursor, network))
        return;
    CPSComboBox& box = *m_printerSelector;
    box.m_paintSuspended = TRUE;
    box.ResetContent();
    // The old entries live until the new ones are made: the current blocks
    // may be one of theirs.
    std::vector<std::unique_ptr<PrintParams>> old;
    old.swap(m_printers);
    for (int i = 0; i < cursor.GetRecordCount(); ++i)
        m_printers.push_back(std::make_unique<PrintParams>());
    int chosen = -1;
    cursor.Go(0);
    for (size_t i = 0; i < m_printers.size() && !cursor.IsEof(); ++i, cursor.Skip(1)) {
        const CString name = Trimmed(cursor.GetText(0));
        const CString status = Trimmed(cursor.GetText(1));
        const CString port = Trimmed(cursor.GetText(2));
        const bool isDefault = cursor.GetInt(3) != 0;
        // Pictures come in pairs, plain and default: 0 and 1 for a local printer, 2 and 3 when
        // port or name starts with two backslashes, 4 and 5 for a file port. A default printer on
        // a network port gets 2 + 1 = 3.
        int picture = 0;
        if (StartsNoCase(port, "FILE:"))
            picture = 4;
        else if (StartsNoCase(port, "\\\\") || StartsNoCase(name, "\\\\"))
            picture = 2;
        if (isDefault)
            ++picture;
        CCListBox* list = box.GetList();
        if (!list || !list->AddItem(name + "\r\n" + status + ", Порт: " + port))
            continue;
        const int item = list->GetCount() - 1;
        list->SetItemText(name, item, 1);
        list->SetItemText(port, item, 2);
        list->SetItemPicture(picture, item, false);
        const bool matches = m_printerName.IsEmpty() ? isDefault : name.CompareNoCase(m_printerName) == 0;
        if (matches)
            chosen = item;
        PrintParams& entry = *m_printers[i];
        bool merged = false;
        // Only the printer named in m_printerName takes over the current orientation, and its
        // blocks become the current ones at once. The other printers get their blocks from
        // GetPrinterDevice below.
        if (matches && !m_printerName.IsEmpty()) {
            if (HGLOBAL mode = MergedDevMode(name)) {
                HGLOBAL names = nullptr;
                if (GetPrinterDevice(name, &names, nullptr)) {
                    // The handles held before belong to the window's caller.
                    m_hDevNames = names;
                    m_hDevMode = mode;
                    entry.hDevNames = names;
                    entry.hDevMode = mode;
                    merged = true;
                } else {
                    GlobalFree(mode);
                }
            }
        }
        if (!merged)
            GetPrinterDevice(name, &entry.hDevNames, &entry.hDevMode);
    }
    if (CCListBox* list = box.GetList())
        list->m_searchColumn = 1;
    if (chosen >= 0) {
        box.SetCurSel(chosen);
        // Taken from the entry, since a printer chosen for being the default one was not merged
        // and has not set the handles above.
        m_hDevNames = m_printers[static_cast<size_t>(chosen)]->hDevNames;
        m_hDevMode = m_printers[static_cast<size_t>(chosen)]->hDevMode;
    } else {
        box.Refresh();
        // The old entries are destroyed when the method returns, so handles shared with one of
        // them are dropped here. Handles that came from the caller are kept.
        for (const auto& entry : old)
            if (entry->hDevMode == m_hDevMode || entry->hDevNames == m_hDevNames)
                m_hDevNames = m_hDevMode = nullptr;  // going with its entry
    }
    box.m_paintSuspended = FALSE;
    if (box.m_hWnd)
        InvalidateRect(box.m_hWnd, nullptr, TRUE);
}

// For "5-2;7,-3" the first piece reads from 5 and to 2 and is swapped to 2-5, "7" becomes 7-7, and
// "-3" is dropped because the number behind the dash goes into to and from stays 0.
std::vector<CGPageRange> CPrintSetup::ParsePages(const char* text)
{
    std::vector<CGPageRange> out;
    const char* p = text ? text : "";
    while (true) {
        const char* end = p;
        while (*end && *end != ',' && *end != ';')
            ++end;
        int32_t from = 0, to = 0;
        bool dash = false, haveTo = false;
        for (const char* c = p; c < end; ++c) {
            if (*c == '-')
                dash = true;
            else if (*c >= '0' && *c <= '9') {
                int32_t& v = dash ? to : from;
                v = v * 10 + (*c - '0');
                haveTo = haveTo || dash;
            }
        }
        if (from != 0) {
            if (from < 1)
                from = 1;
            // Covers "5" and also "5-", where a dash came but no digit after it.
            if (!haveTo)
                to = from;
            if (to < from)
                std::swap(from, to);
            out.push_back({from, to});
        }
        if (!*end)
            break;
        p = end + 1;
    }
    return out;
}

// The list {1,3}, {5,5} becomes "1-3,5". A null list or a count of 0 gives an empty text.
CString CPrintSetup::FormatPages(const CGPageRange* ranges, int count)
{
    CString text;
    for (int i = 0; ranges && i < count; ++i) {
        CString piece;
        if (ranges[i].from < ranges[i].to)
            piece.Format("%d-%d", ranges[i].from, ranges[i].to);
        else
            piece.Format("%d", ranges[i].to);
        if (i)
            text += ",";
        text += piece;
    }
    return text;
}
