/*
 * Builds a small dialog template in memory and runs it modally, with one FindRequest carrying the
 * data both ways. RunFindDialog passes the request's address as the init parameter; FindProc keeps
 * it, fills the controls from it and writes them back only on OK. The caller owns the request,
 * which must stay valid until the dialog ends.
 */
#include "report/find_dialog.h"

#include <vector>

#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winuser.h"

namespace {

INT_PTR FindProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* request = reinterpret_cast<FindRequest*>(lParam);
        // Kept with the window because WM_COMMAND does not bring the request along.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetDlgItemTextA(dialog, kFindTextId, request->text);
        CheckDlgButton(dialog, kFindOptionId, request->option ? BST_CHECKED : BST_UNCHECKED);
        HWND edit = GetDlgItem(dialog, kFindTextId);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        // FALSE keeps the focus just set on the edit; TRUE would let the dialog manager choose the
        // control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* request = reinterpret_cast<FindRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
            HWND edit = GetDlgItem(dialog, kFindTextId);
            // One more than the text length, for the closing null: 5 characters need 6 bytes, and
            // an empty box still gives a valid empty string.
            std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
            GetDlgItemTextA(dialog, kFindTextId, text.data(), static_cast<int>(text.size()));
            request->text = text.data();
            request->option = IsDlgButtonChecked(dialog, kFindOptionId) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

}  // namespace

bool RunFindDialog(HWND owner, FindRequest* request)
{
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 293, 62,
                            kFindTitle);
    t.AddItem(SS_LEFT, 7, 6, 66, 10, 0xFFFF, "STATIC", "Что:");
    t.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 19, 273, 13, static_cast<WORD>(kFindTextId), "EDIT", "");
    t.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 5, 42, 165, 12, static_cast<WORD>(kFindOptionId), "BUTTON",
              kSelectAllMatches);
    t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 176, 40, 50, 17, IDOK, "BUTTON", "Найти");
    t.AddItem(WS_TABSTOP | BS_PUSHBUTTON, 228, 40, 53, 17, IDCANCEL, "BUTTON", "Выход");
    // Cancel and a dialog that fails to open both give false, with the request unchanged.
    return DialogBoxIndirectParamA(nullptr, t.Get(), owner, FindProc, reinterpret_cast<LPARAM>(request)) == IDOK;
}
