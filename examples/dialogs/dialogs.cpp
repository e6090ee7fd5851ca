// A dialog with each standard control of the window layer: labels, a
// name box, a password box, a notes box of several lines, check and radio
// buttons in a group box, a list, a drop-down list, a scroll bar and the
// OK and Cancel buttons. Tab and Shift+Tab move through it, Enter presses
// OK, Esc cancels; on OK the values are printed.
//
//   dialogs                 on the X display (DISPLAY)
//   dialogs --png FILE      headless: writes the dialog to FILE
//   dialogs --seconds N     closes itself (Cancel) after N seconds
#include "../example_main.h"

#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/stdctrls.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Builds one dialog from an in-memory template and runs it through a single dialog procedure. main
// stores the time limit, then either creates the dialog modeless, paints it and writes the
// picture, or runs it modally and prints its result. DemoProc fills the controls during
// WM_INITDIALOG, and after that the controls themselves hold the state, which is read back by
// these ids when OK arrives. The ids tie template and procedure together; kPortrait and kLandscape
// must stay adjacent because they are passed as a range.
enum : WORD {
    kName = 100,
    kPassword,
    kNotes,
    kPrint,
    kCopies,
    kPortrait,
    kLandscape,
    kShops,
    kCurrency,
    kScale,
    kScaleValue,
};

// Must be set before the dialog is created, because WM_INITDIALOG reads it during creation.
int g_seconds = 0;

// Returns the control's text in the system code page, cut to 511 bytes plus the terminator; the
// zeroed buffer gives an empty string when nothing is copied.
std::string Text(HWND dialog, int id)
{
    char buf[512] = {};
    GetDlgItemTextA(dialog, id, buf, sizeof buf);
    return buf;
}

// The number beside the bar does not follow it by itself, so this has to run after every change of
// position.
void ShowScale(HWND dialog)
{
    SetDlgItemInt(dialog, kScaleValue, static_cast<UINT>(GetScrollPos(GetDlgItem(dialog, kScale), SB_CTL)), FALSE);
}

INT_PTR DemoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        for (const char* shop : {"Магазин на Ленина", "Магазин у вокзала", "Склад", "Кафе «Север»"})
            SendDlgItemMessageA(dialog, kShops, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shop));
        SendDlgItemMessageA(dialog, kShops, LB_SETCURSEL, 0, 0);
        for (const char* c : {"рубли", "евро", "доллары"})
            SendDlgItemMessageA(dialog, kCurrency, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
        SendDlgItemMessageA(dialog, kCurrency, CB_SETCURSEL, 0, 0);
        CheckRadioButton(dialog, kPortrait, kLandscape, kPortrait);
        // Range 0 to 100, page 10, starting position 50.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
        SetScrollInfo(GetDlgItem(dialog, kScale), SB_CTL, &si, TRUE);
        ShowScale(dialog);
        // The timer belongs to the dialog, so it comes back to this procedure as WM_TIMER; with 0
        // seconds none is started.
        if (g_seconds > 0)
            SetTimer(dialog, 1, static_cast<UINT>(g_seconds) * 1000, nullptr);
        // TRUE lets the dialog manager give the focus to the first tab stop, the name box.
        return TRUE;
    }
    case WM_TIMER: EndDialog(dialog, IDCANCEL); return TRUE;
    // A scroll bar control only reports what the user did; the thumb stays where it was until the
    // position is set here.
    case WM_HSCROLL: {
        HWND bar = GetDlgItem(dialog, kScale);
        int pos = GetScrollPos(bar, SB_CTL);
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: pos -= 1; break;
        case SB_LINERIGHT: pos += 1; break;
        case SB_PAGELEFT: pos -= 10; break;
        case SB_PAGERIGHT: pos += 10; break;
        case SB_THUMBTRACK:
        // While dragging, the position travels in the high 16 bits of wParam.
        case SB_THUMBPOSITION: pos = static_cast<short>(HIWORD(wParam)); break;
        // Other codes, such as the end of a scroll, leave the position alone.
        default: return TRUE;
        }
        // Keeps the position within 0 to 90: a page right from 85 gives 95 and is stored as 90.
        SetScrollPos(bar, SB_CTL, std::max(0, std::min(pos, 90)), TRUE);
        ShowScale(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        // Enter and Esc arrive here as IDOK and IDCANCEL, just like button clicks. The values are
        // read now because the controls are gone once the modal call returns.
        if (LOWORD(wParam) == IDOK) {
            // The terminal reads UTF-8: the texts are converted on the way out.
            std::printf("name=%s\nnotes=%s\nprint=%u copies=%u landscape=%u\nshop=%d currency=%s scale=%d\n",
                        Cp1251ToUtf8(Text(dialog, kName)).c_str(), Cp1251ToUtf8(Text(dialog, kNotes)).c_str(),
                        IsDlgButtonChecked(dialog, kPrint), IsDlgButtonChecked(dialog, kCopies),
                        IsDlgButtonChecked(dialog, kLandscape),
                        static_cast<int>(SendDlgItemMessageA(dialog, kShops, LB_GETCURSEL, 0, 0)),
                        Cp1251ToUtf8(Text(dialog, kCurrency)).c_str(),
                        GetScrollPos(GetDlgItem(dialog, kScale), SB_CTL));
            std::fflush(stdout);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// The order of the items is the tab order, and a label's Alt key moves to the next tab stop after
// it, so each label must directly precede its control. Items with id 0xFFFF are never looked up.
// The right edges line up at 272 of 280, for example 198 + 74 and 212 + 60.
DialogTemplateBuilder DemoTemplate()
{
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 280, 214,
                            "Настройки магазина");
    t.AddItem(SS_LEFT, 8, 10, 60, 10, 0xFFFF, "STATIC", "&Название:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 70, 8, 120, 12, kName, "EDIT", "Магазин");
    t.AddItem(SS_LEFT, 8, 26, 60, 10, 0xFFFF, "STATIC", "&Пароль:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 70, 24, 120, 12, kPassword, "EDIT", "");
    t.AddItem(SS_LEFT, 8, 42, 60, 10, 0xFFFF, "STATIC", "&Заметки:");
    // ES_WANTRETURN makes Enter start a new line here instead of pressing OK.
    t.AddItem(WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN, 70, 40, 120, 36, kNotes, "EDIT", "");
    t.AddItem(BS_GROUPBOX, 198, 4, 74, 72, 0xFFFF, "BUTTON", "Печать");
    t.AddItem(WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 204, 16, 64, 10, kPrint, "BUTTON", "Печатать");
    t.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 204, 28, 64, 10, kCopies, "BUTTON", "Две копии");
    // WS_GROUP opens the radio group, which runs until the next item with that style, the label of
    // the list. Within it, checking one button clears the other and the arrow keys move between
    // them.
    t.AddItem(WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 204, 44, 64, 10, kPortrait, "BUTTON", "Книжная");
    t.AddItem(BS_AUTORADIOBUTTON, 204, 56, 64, 10, kLandscape, "BUTTON", "Альбомная");
    t.AddItem(SS_LEFT | WS_GROUP, 8, 84, 60, 10, 0xFFFF, "STATIC", "&Точки:");
    t.AddItem(WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 70, 84, 120, 50, kShops, "LISTBOX", "");
    t.AddItem(SS_LEFT, 8, 142, 60, 10, 0xFFFF, "STATIC", "&Валюта:");
    // The height of 60 includes the opened list, so it may reach over the rows below.
    t.AddItem(WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 70, 140, 120, 60, kCurrency, "COMBOBOX", "");
    t.AddItem(SS_LEFT, 8, 162, 60, 10, 0xFFFF, "STATIC", "&Масштаб:");
    t.AddItem(WS_TABSTOP | SBS_HORZ, 70, 160, 100, 10, kScale, "SCROLLBAR", "");
    t.AddItem(SS_RIGHT, 172, 161, 18, 10, kScaleValue, "STATIC", "");
    t.AddItem(SS_ETCHEDHORZ, 8, 178, 264, 2, 0xFFFF, "STATIC", "");
    t.AddItem(WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 146, 190, 60, 16, IDOK, "BUTTON", "OK");
    t.AddItem(WS_TABSTOP, 212, 190, 60, 16, IDCANCEL, "BUTTON", "Отмена");
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("dialogs", options, false))
        return 1;
    g_seconds = options.seconds;
    const DialogTemplateBuilder t = DemoTemplate();
    if (options.png) {
        // Modeless, since a modal call would not return until someone closed the dialog.
        HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, DemoProc, 0);
        if (!dialog)
            return 1;
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
        MSG m;
        // Dispatches what is already queued, including pending paints, and stops without waiting
        // when the queue is empty, so the picture is taken afterwards.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        const BOOL written = WriteWindowToPng(dialog, options.png);
        DestroyWindow(dialog);
        return written ? 0 : 1;
    }
    // Returns the value given to EndDialog, or -1 if the dialog could not be created; cancelling
    // therefore still exits with 0.
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, DemoProc, 0);
    std::printf("result=%d\n", static_cast<int>(result));
    return result == -1 ? 1 : 0;
}
