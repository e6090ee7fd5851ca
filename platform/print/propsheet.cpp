// The printer property sheet.
#include "platform/print/propsheet.h"

#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"

#include <algorithm>
#include <string>

namespace print {

namespace {

// Shows a modal dialog for a printer's paper, orientation, copies and collation and writes the
// choices into a DEVMODE. ShowPropertySheet builds the dialog in memory and passes SheetProc a
// Sheet that points at an edited copy of the caller's settings. Load fills the controls from that
// copy when the dialog opens, and Save writes them back on OK. Only after OK does the copy replace
// the caller's DEVMODE.
struct Sheet {
    std::vector<PrinterPaper> papers;
    DEVMODEA* devmode;
};

// Tenths of a millimetre as millimetres: "148" or "148,5".
std::string Millimetres(int tenths)
{
    std::string s = std::to_string(tenths / 10);
    if (tenths % 10)
        s += "," + std::to_string(tenths % 10);
    return s;
}

// A size without a name is shown by its measurements: 1000 by 1485 tenths reads "100 x 148,5 мм".
std::string PaperText(const PrinterPaper& p)
{
    if (!p.name.empty())
        return p.name;
    return Millimetres(p.width) + " x " + Millimetres(p.height) + " мм";
}

void FillPapers(HWND dialog, const Sheet& sheet)
{
    const DEVMODEA& dm = *sheet.devmode;
    // Zero stands for "no paper code given". The extra entry below carries the same zero as its
    // item data, which Save takes as leaving the paper alone.
    const int current = (dm.dmFields & DM_PAPERSIZE) ? dm.dmPaperSize : 0;
    HWND box = GetDlgItem(dialog, kSheetPaper);
    int chosen = -1;
    if (!FindPaper(sheet.papers, current)) {
        // A size of the user's own (or one this printer does not offer)
        // stays as it is unless another paper is chosen.
        SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Пользовательский размер листа"));
        SendMessageA(box, CB_SETITEMDATA, 0, 0);
        chosen = 0;
    }
    for (const PrinterPaper& p : sheet.papers) {
        const std::string text = PaperText(p);
        // The item data is attached at the index the box returns, so code and text stay paired
        // wherever the entry lands.
        const auto at = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(box, CB_SETITEMDATA, static_cast<WPARAM>(at), p.code);
        if (p.code == current)
            chosen = static_cast<int>(at);
    }
    SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void Load(HWND dialog, const Sheet& sheet)
{
    const DEVMODEA& dm = *sheet.devmode;
    FillPapers(dialog, sheet);
    // A field counts only when its dmFields bit is set; otherwise the control shows portrait, one
    // copy or no collation.
    const bool landscape = (dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE;
    CheckRadioButton(dialog, kSheetPortrait, kSheetLandscape, landscape ? kSheetLandscape : kSheetPortrait);
    // Limits typing to as many digits as kMaxCopies has, three for 999.
    SendDlgItemMessageA(dialog, kSheetCopies, EM_LIMITTEXT, std::to_string(kMaxCopies).size(), 0);
    const int copies = (dm.dmFields & DM_COPIES) && dm.dmCopies > 0 ? dm.dmCopies : 1;
    SetDlgItemInt(dialog, kSheetCopies, static_cast<UINT>(std::min(copies, kMaxCopies)), FALSE);
    const bool collate = (dm.dmFields & DM_COLLATE) && dm.dmCollate == DMCOLLATE_TRUE;
    CheckDlgButton(dialog, kSheetCollate, collate ? BST_CHECKED : BST_UNCHECKED);
}

void Save(HWND dialog, const Sheet& sheet)
{
    DEVMODEA& dm = *sheet.devmode;
    const auto at = SendDlgItemMessageA(dialog, kSheetPaper, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers a negative value when nothing is selected, and the paper is then left
    // as it was.
    if (at >= 0) {
        const auto code = static_cast<int>(SendDlgItemMessageA(dialog, kSheetPaper, CB_GETITEMDATA, at, 0));
        if (const PrinterPaper* p = code > 0 ? FindPaper(sheet.papers, code) : nullptr)
            SetDevModePaper(&dm, p->code, p->name.c_str(), p->width, p->height);
    }
    dm.dmOrientation =
        IsDlgButtonChecked(dialog, kSheetLandscape) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // `ok` stays FALSE for an empty field, which then counts as one copy; an entered 0 is raised
    // to 1.
    BOOL ok = FALSE;
    const int copies = static_cast<int>(GetDlgItemInt(dialog, kSheetCopies, &ok, FALSE));
    dm.dmCopies = static_cast<short>(ok ? std::clamp(copies, 1, kMaxCopies) : 1);
    dm.dmCollate = IsDlgButtonChecked(dialog, kSheetCollate) == BST_CHECKED ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    // Marks the fields as set, since Load and other readers of a DEVMODE go by these bits.
    dm.dmFields |= DM_ORIENTATION | DM_COPIES | DM_COLLATE;
}

INT_PTR SheetProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Keeps the Sheet pointer for later messages. It points at a local of ShowPropertySheet,
        // which outlives the dialog because the call is modal.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        Load(dialog, *reinterpret_cast<const Sheet*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const auto* sheet = reinterpret_cast<const Sheet*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    const int id = LOWORD(wParam);
    // Control notifications also arrive as WM_COMMAND, and some can come before WM_INITDIALOG has
    // stored the pointer; both kinds are passed over.
    if (!sheet || (id != IDOK && id != IDCANCEL))
        return FALSE;
    if (id == IDOK)
        Save(dialog, *sheet);
    // The button's id becomes the dialog's result, which ShowPropertySheet compares with IDOK.
    EndDialog(dialog, id);
    return TRUE;
}

}  // namespace

std::string PropertySheetCaption(const std::string& printer)
{
    return "Свойства: " + printer;
}

int ShowPropertySheet(HWND owner, const PrinterEntry& printer, DEVMODEA* devmode)
{
    if (!devmode)
        return -1;
    // The user edits a copy; the caller's block changes only on OK.
    DEVMODEA edited = *devmode;
    // The papers are read once, so the codes Save looks up come from the same list that filled the
    // box.
    Sheet sheet{PrinterPapers(printer), &edited};
    const std::string caption = PropertySheetCaption(printer.name);
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 232, 108,
                            caption.c_str());
    t.AddItem(SS_LEFT, 8, 10, 44, 10, 0xFFFF, "STATIC", "Бумага:");
    t.AddItem(WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 56, 8, 168, 120, kSheetPaper, "COMBOBOX", "");
    // WS_GROUP here and on the copies label below encloses the two radio buttons in one group, so
    // choosing one clears the other and the arrow keys stay between them.
    t.AddItem(WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 16, 42, 90, 10, kSheetPortrait, "BUTTON", "Книжная");
    t.AddItem(BS_AUTORADIOBUTTON, 16, 58, 90, 10, kSheetLandscape, "BUTTON", "Альбомная");
    t.AddItem(WS_GROUP | SS_LEFT, 122, 36, 40, 10, 0xFFFF, "STATIC", "Копии:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_NUMBER, 166, 34, 58, 12, kSheetCopies, "EDIT", "");
    t.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 122, 58, 102, 10, kSheetCollate, "BUTTON", "Разобрать по копиям");
    t.AddItem(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 112, 86, 54, 14, IDOK, "BUTTON", "OK");
    t.AddItem(WS_TABSTOP | BS_PUSHBUTTON, 170, 86, 54, 14, IDCANCEL, "BUTTON", "Отмена");
    // The frame last, below the buttons it holds: the mouse finds them.
    t.AddItem(BS_GROUPBOX, 8, 28, 104, 50, 0xFFFF, "BUTTON", "Ориентация");
    const INT_PTR answer =
        DialogBoxIndirectParamA(nullptr, t.Get(), owner, SheetProc, reinterpret_cast<LPARAM>(&sheet));
    if (answer == IDOK)
        *devmode = edited;
    // Any other result means the dialog could not be shown, and is reported as -1.
    return answer == IDOK || answer == IDCANCEL ? static_cast<int>(answer) : -1;
}

}  // namespace print
