// What the print-setup window does on a choice, a click or a box left:
// the setting changes, goes into the current DEVMODE, and the view hears
// of it; building the parameters out of the settings; the picture strips.
#include "ui/controls/printsetup/printsetup.h"

#include "core/text/conversions.h"
#include "platform/kernel/msgbox.h"
#include "platform/print/winspool.h"
#include "ui/controls/button/button.h"
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/view.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

std::atomic<PrintSetupPreviewFactory> g_previewFactory{nullptr};

bool IsBlank(const CString& text)
{
    for (const char* p = text.GetText(); *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

// The selector's text is its value as a number, which fits the SelectString calls with "2" and
// "0". A null selector reads as 0.
int SelectorValue(const CPSComboBox* box)
{
    return box ? TextToInt(box->GetText()) : 0;
}

CString Number(int value)
{
    CString s;
    s.Format("%d", value);
    return s;
}

// The number a box holds, read as typed.
double BoxNumber(const CCTextBox* box)
{
    return box ? StrToDouble(box->GetText()) : 0;
}

// A BMP file of `count` cells of w x h: a sheet with a coloured band each,
// lying for the landscape picture.
std::vector<uint8_t> StripBitmap(int w, int h, int count)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 + 3 = 18, cut to 16. The
    // 54 bytes ahead of the pixels are the 14-byte file header and the 40-byte info header.
    const int width = w * count, stride = (width * 3 + 3) & ~3;
    const uint32_t pixels = static_cast<uint32_t>(stride * h), size = 54 + pixels;
    std::vector<uint8_t> bmp(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height means the rows are stored bottom-up, which is why the pixel address below
    // uses h - 1 - y. With h = 12, the top row y = 0 goes to stored row 11.
    put32(22, static_cast<uint32_t>(h));
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, pixels);
    for (int cell = 0; cell < count; ++cell) {
        const bool landscape = cell == 12;
        // In a 48 x 48 cell the upright sheet has margins of 12 and 6 and measures 24 x 36; cell
        // 12 swaps them to get 36 x 24.
        const int mx = landscape ? w / 8 : w / 4, my = landscape ? h / 4 : h / 8;
        // The remainders keep each channel within a byte: red and green end at 239, blue at 249.
        // Cell 1 gets red 113, green 177 and blue 151.
        const uint8_t r = static_cast<uint8_t>(60 + (cell * 53) % 180),
                      g = static_cast<uint8_t>(80 + (cell * 97) % 160),
                      b = static_cast<uint8_t>(120 + (cell * 31) % 130);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* px = &bmp[54 + static_cast<size_t>((h - 1 - y) * stride + (cell * w + x) * 3)];
                uint8_t c[3] = {0xF0, 0xF0, 0xF0};  // background (blue, green, red)
                const bool inside = x >= mx && x < w - mx && y >= my && y < h - my;
                const bool edge = inside && (x == mx || x == w - mx - 1 || y == my || y == h - my - 1);
                // The outline is tested first, so the band stays inside it. In a cell 48 high the
                // band covers rows 19 to 29, in one 12 high row 6 alone.
                if (edge) {
                    c[0] = c[1] = c[2] = 0x40;
                } else if (inside && y > h / 2 - h / 8 && y < h / 2 + h / 8) {
                    c[0] = b;
                    c[1] = g;
                    c[2] = r;
                } else if (inside) {
                    c[0] = c[1] = c[2] = 0xFF;
                }
                px[0] = c[0];
                px[1] = c[1];
                px[2] = c[2];
            }
    }
    return bmp;
}

}  // namespace

PrintSetupPreviewFactory SetPrintSetupPreviewFactory(PrintSetupPreviewFactory factory)
{
    return g_previewFactory.exchange(factory);
}

PrintSetupPreviewFactory GetPrintSetupPreviewFactory()
{
    return g_previewFactory.load();
}

// Draws each strip in memory and loads it under its id. Only the first strip has 24 cells and so
// reaches the landscape cell 12; the others stop at cell 7.
void CPrintSetup::CreatePictures()
{
    const struct {
        int id, w, h, count;
    } strips[3] = {{1, 48, 48, 24}, {2, 32, 32, 8}, {3, 16, 12, 8}};
    for (const auto& s : strips) {
        const std::vector<uint8_t> bmp = StripBitmap(s.w, s.h, s.count);
        if (m_pictures.LoadBitmapFile(bmp.data(), bmp.size(), s.id, static_cast<COLORREF>(-1), 0, false, nullptr)) {
            m_pictures.SetCellWidth(s.w, s.id);
            m_pictures.SetCellHeight(s.h, s.id);
        }
    }
}

int CPrintSetup::SelectedPrinter() const
{
    return m_printerSelector ? m_printerSelector->GetCurSel() : -1;
}

// Null without a selector, without a selection, or when the index has no record behind it.
PrintParams* CPrintSetup::SelectedEntry() const
{
    const int index = SelectedPrinter();
    if (index < 0 || index >= static_cast<int>(m_printers.size()))
        return nullptr;
    return m_printers[static_cast<size_t>(index)].get();
}

// The notification code decides whether a message counts: a click for buttons, CBN_SELENDOK for
// selectors, EN_KILLFOCUS for boxes, so a typed value is taken over when the box is left and not
// at each key. For print and cancel other codes go on to the base class; the remaining ids listed
// here swallow them.
BOOL CPrintSetup::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    const bool click = code == 0, chosen = code == CBN_SELENDOK, left = code == EN_KILLFOCUS;
    switch (id) {
    case IDC_PS_PRINT:
    case IDC_PS_CANCEL:
        if (!click)
            break;
        EndPreview();
        EndModalLoop(id == IDC_PS_PRINT ? 1 : 2);
        return TRUE;
    case IDC_PS_PROPERTIES:
        if (click)
            OnPrinterProperties();
        return TRUE;
    case IDC_PS_NETWORK:
        if (click)
            LoadPrinters(true);
        return TRUE;
    case IDC_PS_TOFILE:
        if (auto* box = dynamic_cast<CCButton*>(Control(id)); box && click)
            m_printToFile = box->IsChecked();
        return TRUE;
    case IDC_PS_PRINTER:
        if (chosen)
            OnPrinterChosen();
        return TRUE;
    case IDC_PS_RANGE:
        if (chosen) {
            const int kind = SelectorValue(Selector(id));
            // Sending only on a real change spares the view a new pagination when the same item is
            // picked again.
            const bool changed = kind != m_rangeKind;
            m_rangeKind = kind;
            if (changed)
                NotifyView();
        }
        return TRUE;
    case IDC_PS_COLLATE:
        if (chosen) {
            m_collate = SelectorValue(Selector(id));
            SetDevModeField(m_hDevMode, DM_COLLATE, m_collate, false);
        }
        return TRUE;
    case IDC_PS_ORIENTATION:
        if (chosen) {
            const int orientation = SelectorValue(Selector(id));
            const bool changed = orientation != m_orientation;
            m_orientation = orientation;
            SetDevModeField(m_hDevMode, DM_ORIENTATION, m_orientation, false);
            if (changed)
                NotifyView();
        }
        return TRUE;
    case IDC_PS_PAPER:
        if (chosen)
            OnPaperChosen();
        return TRUE;
    case IDC_PS_MARGINS:
        if (chosen)
            OnMarginsChosen();
        return TRUE;
    case IDC_PS_SCALE:
        if (chosen)
            OnScaleModeChosen();
        return TRUE;
    case IDC_PS_COPIES:
        if (left)
            OnCopiesChanged();
        return TRUE;
    case IDC_PS_PAGES:
        if (auto* box = dynamic_cast<CCTextBox*>(Control(id)); box && left) {
            m_pageText = box->GetText();
            // A typed page list switches the range to pages (2); clearing the box leaves the range
            // as it is. m_rangeKind is set directly, without relying on an event from the
            // selector.
            if (!IsBlank(m_pageText)) {
                if (CPSComboBox* range = Selector(IDC_PS_RANGE))
                    range->SelectString("2");
                m_rangeKind = 2;
            }
        }
        return TRUE;
    case IDC_PS_SHEETWIDTH:
    case IDC_PS_SHEETHEIGHT:
        if (left)
            OnSheetSizeChanged(id);
        return TRUE;
    case IDC_PS_MARGINLEFT:
    case IDC_PS_MARGINRIGHT:
    case IDC_PS_MARGINTOP:
    case IDC_PS_MARGINBOTTOM:
        if (left)
            OnMarginChanged(id);
        return TRUE;
    case IDC_PS_SCALEBOX:
        if (CSpinnerBox* box = Box(id); box && left) {
            const int scale = TextToInt(box->GetText());
            const bool changed = scale != m_scale;
            m_scale = scale;
            if (changed)
                NotifyView();
        }
        return TRUE;
    default: break;
    }
    return CGWnd::OnCommand(wParam, lParam);
}

// Keeps the page box and the preview in step in both directions: a spin of the box turns the
// preview to that page, and a page change in the preview refreshes the page row. Other
// notifications go to the base class.
BOOL CPrintSetup::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header) {
        const int code = static_cast<int>(header->code);
        if (code == CGN_SPINCHANGED && header->idFrom == IDC_PS_PREVIEWPAGE && m_preview && m_pageBox) {
            m_preview->ShowPage(static_cast<unsigned>(TextToInt(m_pageBox->GetText())));
            *result = 0;
            return TRUE;
        }
        if (code == CG_PREVIEW_PAGE_CHANGED && m_preview && header->hwndFrom == m_preview->Window()) {
            RefreshPageRow();
            *result = 0;
            return TRUE;
        }
    }
    return CGWnd::OnNotify(wParam, lParam, result);
}

// Writes copies, collation, orientation and paper into the current block. The measures count only
// for the custom sheet: code 9 passes 0 and true for both, while code 0 with a width of 1500
// passes 1500 and false.
void CPrintSetup::ApplyToDevMode()
{
    SetDevModeField(m_hDevMode, DM_COPIES, m_copies, false);
    SetDevModeField(m_hDevMode, DM_COLLATE, m_collate, false);
    SetDevModeField(m_hDevMode, DM_ORIENTATION, m_orientation, false);
    SetDevModeField(m_hDevMode, DM_PAPERSIZE, m_paperCode, false);
    const bool custom = m_paperCode == 0;
    SetDevModeField(m_hDevMode, DM_PAPERWIDTH, custom ? m_paperWidth : 0, !custom || m_paperWidth == 0);
    SetDevModeField(m_hDevMode, DM_PAPERLENGTH, custom ? m_paperHeight : 0, !custom || m_paperHeight == 0);
}

// Switches to the new entry's blocks first, because the later steps read and write m_hDevMode. The
// paper chosen so far is kept if the new printer lists it. Otherwise paper and orientation come
// from the new DEVMODE, and finally the settings are written back into it.
void CPrintSetup::OnPrinterChosen()
{
    PrintParams* entry = SelectedEntry();
    if (!entry)
        return;
    m_hDevNames = entry->hDevNames;
    m_hDevMode = entry->hDevMode;
    m_printerName = m_printerSelector->GetText();
    if (CPSComboBox* paper = Selector(IDC_PS_PAPER)) {
        FillPaperSelector(*paper, *m_printerSelector, m_paperCode);
        if (paper->GetCurSel() < 0) {
            // The new printer has no such paper: take its own.
            m_paperCode = GetDevModeField(m_hDevMode, DM_PAPERSIZE);
            m_paperWidth = GetDevModeField(m_hDevMode, DM_PAPERWIDTH);
            m_paperHeight = GetDevModeField(m_hDevMode, DM_PAPERLENGTH);
            if (const int orientation = GetDevModeField(m_hDevMode, DM_ORIENTATION))
                m_orientation = orientation;
            paper->SelectString(Number(m_paperCode));
            if (CPSComboBox* orientation = Selector(IDC_PS_ORIENTATION))
                orientation->SelectString(Number(m_orientation));
        }
        // Columns 2 and 3 of a paper item hold its width and height in tenths of a millimetre. The
        // custom code 0 is left out and keeps m_paperWidth and m_paperHeight.
        if (m_paperCode != 0 && paper->GetCurSel() >= 0) {
            m_paperWidth = TextToInt(paper->GetItemText(paper->GetCurSel(), 2));
            m_paperHeight = TextToInt(paper->GetItemText(paper->GetCurSel(), 3));
        }
        m_paperWidthCm = m_paperWidth / 100.0;
        m_paperHeightCm = m_paperHeight / 100.0;
        ShowSheetSize(m_paperCode == 0);
    }
    ApplyToDevMode();
    // The record sent carries the new printer's blocks to the view.
    NotifyView();
}

void CPrintSetup::OnPaperChosen()
{
    CPSComboBox* paper = Selector(IDC_PS_PAPER);
    if (!paper)
        return;
    const int code = SelectorValue(paper);
    // Saved before the change, since the fields are overwritten below and the view is told only if
    // code or size differ.
    const int oldCode = m_paperCode, oldWidth = m_paperWidth, oldHeight = m_paperHeight;
    m_paperCode = code;
    SetDevModeField(m_hDevMode, DM_PAPERSIZE, code, false);
    if (code != 0) {
        const int item = paper->GetCurSel();
        m_paperWidth = TextToInt(paper->GetItemText(item, 2));
        m_paperHeight = TextToInt(paper->GetItemText(item, 3));
    } else {
        // The last custom size comes back, so a detour over a standard paper does not lose it.
        m_paperWidth = m_customWidth;
        m_paperHeight = m_customHeight;
    }
    m_paperWidthCm = m_paperWidth / 100.0;
    m_paperHeightCm = m_paperHeight / 100.0;
    ApplyToDevMode();
    ShowSheetSize(code == 0);
    if (code != oldCode || m_paperWidth != oldWidth || m_paperHeight != oldHeight)
        NotifyView();
}

void CPrintSetup::OnMarginsChosen()
{
    const PSMargins before = m_margins;
    m_marginPreset = SelectorValue(Selector(IDC_PS_MARGINS));
    ShowMargins();
    if (before.left != m_margins.left || before.right != m_margins.right || before.top != m_margins.top ||
        before.bottom != m_margins.bottom)
        NotifyView();
}

void CPrintSetup::OnScaleModeChosen()
{
    const int mode = SelectorValue(Selector(IDC_PS_SCALE));
    const bool changed = mode != m_scaleMode;
    m_scaleMode = mode;
    if (CSpinnerBox* box = Box(IDC_PS_SCALEBOX))
        box->EnableWindow(mode == 4);
    if (changed)
        NotifyView();
}

// Copies travel in the DEVMODE only: BuildParams sets no field for them, and the view is not told.
void CPrintSetup::OnCopiesChanged()
{
    if (CSpinnerBox* box = Box(IDC_PS_COPIES)) {
        m_copies = TextToInt(box->GetText());
        SetDevModeField(m_hDevMode, DM_COPIES, m_copies, false);
    }
}

// Centimetres become tenths of a millimetre: 21 gives 2100. The custom size is remembered only
// under code 0, so that measures set under a standard paper do not replace it. A size of 0 passes
// true as the last argument, as in ApplyToDevMode.
void CPrintSetup::OnSheetSizeChanged(UINT id)
{
    const double cm = BoxNumber(Box(id));
    const int tenths = static_cast<int>(cm * 100);
    const bool width = id == IDC_PS_SHEETWIDTH;
    (width ? m_paperWidthCm : m_paperHeightCm) = cm;
    (width ? m_paperWidth : m_paperHeight) = tenths;
    if (m_paperCode == 0)
        (width ? m_customWidth : m_customHeight) = tenths;
    SetDevModeField(m_hDevMode, width ? DM_PAPERWIDTH : DM_PAPERLENGTH, tenths, tenths == 0);
    NotifyView();
}

void CPrintSetup::OnMarginChanged(UINT id)
{
    // Centimetres to hundredths of a millimetre: 1.5 becomes 1500.
    const int value = static_cast<int>(BoxNumber(Box(id)) * 1000);
    int* field = id == IDC_PS_MARGINLEFT    ? &m_margins.left
                 : id == IDC_PS_MARGINRIGHT ? &m_margins.right
                 : id == IDC_PS_MARGINTOP   ? &m_margins.top
                                            : &m_margins.bottom;
    // Leaving a box unchanged must not turn a chosen preset into the user's own one.
    if (*field == value)
        return;
    *field = value;
    // All four shown margins become the user's values, so the three not edited are taken over from
    // the preset last shown.
    m_userMargins = m_margins;
    m_marginPreset = 0;
    if (CPSComboBox* margins = Selector(IDC_PS_MARGINS)) {
        margins->SelectString("0");
        UpdateUserMarginItem(*margins, m_userMargins);
    }
    NotifyView();
}

// Shows the driver's property sheet on the selected entry's DEVMODE, then replays the result into
// the window's controls so that the same handlers run as for the user's own choices.
void CPrintSetup::OnPrinterProperties()
{
    const CString name = m_printerSelector ? m_printerSelector->GetText() : CString();
    PrintParams* entry = SelectedEntry();
    auto* mode = entry && !IsBlank(name) ? static_cast<DEVMODEA*>(GlobalLock(entry->hDevMode)) : nullptr;
    HANDLE printer = nullptr;
    // Without a printer handle mode goes back to null, so the steps below take the failure path
    // with answer -1 and do not unlock a second time.
    if (mode && !OpenPrinterA(name, &printer, nullptr)) {
        GlobalUnlock(entry->hDevMode);
        mode = nullptr;
    }
    // The sheet edits the entry's block in place; Cancel leaves it as it was.
    const LONG answer =
        mode ? DocumentPropertiesA(m_hWnd, printer, name, mode, mode, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER) : -1;
    const DWORD fields = mode ? mode->dmFields : 0;
    if (mode)
        GlobalUnlock(entry->hDevMode);
    if (printer)
        ClosePrinter(printer);
    if (answer < 0) {
        // No printer, a printer gone from the list, or a sheet that could
        // not be shown.
        MessageBoxA(m_hWnd, kPropertiesFailed, kPropertiesCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (answer != IDOK)
        return;
    // The sheet's values, read before the events below change the block.
    const HGLOBAL block = entry->hDevMode;
    auto picked = [&](DWORD field) { return (fields & field) ? GetDevModeField(block, field) : 0; };
    const int copies = picked(DM_COPIES), orientation = picked(DM_ORIENTATION), collate = picked(DM_COLLATE),
              paper = picked(DM_PAPERSIZE), width = picked(DM_PAPERWIDTH), length = picked(DM_PAPERLENGTH);
    if ((fields & DM_COPIES))
        if (CSpinnerBox* box = Box(IDC_PS_COPIES)) {
            box->SetIntegerValue(copies, true);
            OnCopiesChanged();
        }
    // Sets the selector and then sends the window the message of a user's choice, so OnCommand
    // runs the matching handler before SendMessageA returns.
    auto choose = [&](UINT selector, DWORD field, int value) {
        if (!(fields & field))
            return;
        if (CPSComboBox* box = Selector(selector)) {
            box->SelectString(Number(value));
            SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(selector, CBN_SELENDOK), reinterpret_cast<LPARAM>(box->m_hWnd));
        }
    };
    choose(IDC_PS_ORIENTATION, DM_ORIENTATION, orientation);
    choose(IDC_PS_COLLATE, DM_COLLATE, collate);
    // The paper goes before the measures: its handler sets width and height from the paper or the
    // remembered custom size, and the sheet's own measures must have the last word.
    choose(IDC_PS_PAPER, DM_PAPERSIZE, paper);
    auto size = [&](UINT id, DWORD field, int value) {
        if (!(fields & field))
            return;
        if (CSpinnerBox* box = Box(id)) {
            box->SetNumberValue(value / 100.0, true);
            OnSheetSizeChanged(id);
        }
    };
    size(IDC_PS_SHEETWIDTH, DM_PAPERWIDTH, width);
    size(IDC_PS_SHEETHEIGHT, DM_PAPERLENGTH, length);
}

// Fills a record from the window's settings, with the handles of the selected entry. Without such
// an entry nothing is written, even when a target is given.
bool CPrintSetup::BuildParams(PrintParams* target)
{
    PrintParams* entry = SelectedEntry();
    if (!entry)
        return false;
    if (!target)
        target = entry;
    if (target != entry) {
        target->hDevNames = entry->hDevNames;
        target->hDevMode = entry->hDevMode;
        // The entry stays the owner of the blocks; a second owner would free them again.
        target->borrowedHandles = 1;
    }
    // The five choice bits are cleared and set again from the settings; the remaining bits pass
    // through from m_params. Range 2 with collation on gives PD_PAGENUMS and PD_COLLATE, range 0
    // sets no range bit.
    uint32_t flags = m_params.flags & ~(PD_SELECTION | PD_PAGENUMS | PD_CURRENTPAGE | PD_COLLATE | PD_PRINTTOFILE);
    if (m_rangeKind == 1)
        flags |= PD_SELECTION;
    else if (m_rangeKind == 2)
        flags |= PD_PAGENUMS;
    else if (m_rangeKind == 3)
        flags |= PD_CURRENTPAGE;
    if (m_collate)
        flags |= PD_COLLATE;
    if (m_printToFile)
        flags |= PD_PRINTTOFILE;
    target->flags = flags;
    target->flagByte = m_params.flagByte;
    target->owner = m_ownerView;
    target->preview = m_preview ? m_preview->View() : nullptr;
    // The record counts in hundredths of a millimetre, unlike m_paperWidth: 21 cm becomes 21000,
    // not 2100.
    target->paperWidth = static_cast<int32_t>(m_paperWidthCm * 1000);
    target->paperHeight = static_cast<int32_t>(m_paperHeightCm * 1000);
    target->marginPreset = m_marginPreset;
    target->marginLeft = m_margins.left;
    target->marginRight = m_margins.right;
    target->marginTop = m_margins.top;
    target->marginBottom = m_margins.bottom;
    target->scaleMode = m_scaleMode;
    target->scale = m_scale;
    target->title = m_params.title;
    target->style = m_params.style;
    std::vector<CGPageRange> pages;
    if (m_rangeKind == 2 && !IsBlank(m_pageText))
        pages = ParsePages(m_pageText);
    target->SetPageRanges(pages.data(), static_cast<int>(pages.size()));
    return true;
}

// Sends nothing without a view window, a preview or m_created, so the handlers call it without
// testing for these themselves.
void CPrintSetup::NotifyView()
{
    if (!m_ownerView || !m_created || !m_preview || !m_ownerView->m_hWnd)
        return;
    PrintParams record;
    if (!BuildParams(&record))
        return;
    // The call must be synchronous: record lives on this stack frame, and the view has to take
    // what it needs before the call returns. The page row is refreshed afterwards, when the view
    // has handled the new settings.
    SendMessageA(m_ownerView->m_hWnd, m_messageId, 0, reinterpret_cast<LPARAM>(&record));
    RefreshPageRow();
}

// Works on a copy of the caller's record, so any result but 1 leaves params as it was.
int RunPrintSetup(PrintParams& params, CGWnd* parent)
{
    CPrintSetup setup(parent);
    setup.m_params.CopyFrom(params);
    setup.m_params.flagByte = params.flagByte;
    const int result = setup.DoModal();
    if (result != 1)
        return result;
    params.CopyFrom(setup.m_params);
    params.flagByte = setup.m_params.flagByte;
    // The chosen blocks go over to the caller's record.
    params.borrowedHandles = 0;
    // The local record gives up ownership before setup is destroyed, or the caller would be left
    // with freed blocks.
    setup.m_params.borrowedHandles = 1;
    return 1;
}

void InstallPrintSetupWindow()
{
    SetPrintSetupRunner(&RunPrintSetup);
}
