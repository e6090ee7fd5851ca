/*
 * Shows a modal list of a store's certificates and returns the index of the picked one.
 * ChooseCertificateWindow builds the dialog template in memory and passes a ChooserState on its
 * stack to ChooserProc, which keeps the pointer in the dialog's user data and writes the choice
 * there. Lines are added in store order to a list box without sorting, so a line's position is
 * also its store index; a sort style would break that.
 */
#include "ui/scriptui/certchooser.h"

#include <cstdio>
#include <string>

#include "platform/crypto/certstore.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winuser.h"

namespace {

// Shared by the caller and the dialog procedure while the window is open. The store is borrowed
// and must outlive the dialog.
struct ChooserState {
    const CCertStore* store;
    int32_t chosen = -1;
};

// The attribute (CN, O, ...) of a name as CertificateNameText writes it.
std::string NamePart(const std::string& name, const char* attribute)
{
    const std::string key = std::string(attribute) + "=";
    size_t at = 0;
    while (at < name.size()) {
        size_t end = name.find("\r\n", at);
        if (end == std::string::npos)
            end = name.size();
        // The key is compared at the start of a line, so the same letters inside a value do not
        // match. In "CN=Test\r\nO=Org", asking for O fails at 0, moves to 9 and returns "Org". The
        // first match wins.
        if (name.compare(at, key.size(), key) == 0)
            return name.substr(at + key.size(), end - at - key.size());
        at = end + 2;
    }
    return {};
}

// One line of the list: to whom, by whom, valid until, the alias.
std::string CertificateLine(const CStoreCertificate& entry)
{
    const std::string subject = CertificateSubject(entry.certificate);
    const std::string issuer = CertificateIssuer(entry.certificate);
    std::string whom = NamePart(subject, "CN");
    // A subject without CN is shown by its whole first line, whatever attribute that holds.
    if (whom.empty())
        whom = subject.substr(0, subject.find("\r\n"));
    std::string line = whom + "; выдан: " + NamePart(issuer, "CN");
    CertificateDate from, until;
    if (CertificateValidity(entry.certificate, &from, &until)) {
        char date[32];
        std::snprintf(date, sizeof date, "%02d.%02d.%04d", until.day, until.month, until.year);
        line += "; действителен до ";
        line += date;
    }
    const std::string alias = CertificateFriendlyName(entry.certificate);
    if (!alias.empty())
        line += "; " + alias;
    return line;
}

INT_PTR ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores it; a dialog can get messages before that one, hence the
    // check under WM_COMMAND.
    auto* state = reinterpret_cast<ChooserState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<ChooserState*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        for (size_t i = 0; i < state->store->Count(); ++i) {
            const std::string line = CertificateLine(state->store->At(i));
            SendDlgItemMessageA(dialog, kCertificateListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
        // The store is not empty here, so pressing Enter at once picks the first certificate.
        SendDlgItemMessageA(dialog, kCertificateListId, LB_SETCURSEL, 0, 0);
        SetFocus(GetDlgItem(dialog, kCertificateListId));
        // FALSE tells the dialog manager that the focus was set here; TRUE would let it choose the
        // control.
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (state && (id == IDOK || (id == kCertificateListId && HIWORD(wParam) == LBN_DBLCLK))) {
            // Without a chosen line the window stays.
            const LRESULT chosen = SendDlgItemMessageA(dialog, kCertificateListId, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL gives a negative value when no line is selected.
            if (chosen >= 0) {
                state->chosen = static_cast<int32_t>(chosen);
                EndDialog(dialog, IDOK);
            }
            return TRUE;
        }
        // Escape and the caption's close button also arrive as IDCANCEL.
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

}  // namespace

int32_t ChooseCertificateWindow(const CCertStore& store, const char* title, const char* text)
{
    if (store.Count() == 0)
        return -1;
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 300, 170,
                            title ? title : "");
    t.AddItem(SS_LEFT, 8, 8, 284, 10, kCertificateTextId, "STATIC", text ? text : "");
    // LBS_NOTIFY makes the list box report the double click that ChooserProc handles.
    t.AddItem(WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY, 8, 22, 284, 120, kCertificateListId,
              "LISTBOX", "");
    t.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 184, 150, 52, 14, IDOK, "BUTTON", "ОК");
    t.AddItem(WS_TABSTOP | BS_PUSHBUTTON, 240, 150, 52, 14, IDCANCEL, "BUTTON", "Отмена");
    ChooserState state{&store};
    // The call returns after the window closes, so the local state outlives its use. A dialog that
    // could not be created also ends in -1.
    if (DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, ChooserProc, reinterpret_cast<LPARAM>(&state)) != IDOK)
        return -1;
    return state.chosen;
}
