// The keyboard interface of dialogs: tab and group navigation among the
// controls, and IsDialogMessage's handling of Tab, the arrow keys, Enter,
// Esc and the underlined letters of labels and buttons.
#include "platform/kernel/codepage.h"
#include "platform/window/stdctrls.h"
#include "platform/window/winuser.h"

#include <vector>

namespace {

constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kBmClick = 0x00F5;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

DWORD StyleOf(HWND h)
{
    return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
}
DWORD ExStyleOf(HWND h)
{
    return static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE));
}

bool Usable(HWND h)
{
    const DWORD style = StyleOf(h);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's controls in z-order (creation order), a visible, enabled
// WS_EX_CONTROLPARENT child standing for its own controls.
void CollectControls(HWND parent, std::vector<HWND>* out, int depth)
{
    if (depth > 32)
        return;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if ((ExStyleOf(h) & WS_EX_CONTROLPARENT) && Usable(h))
            CollectControls(h, out, depth + 1);
        else
            out->push_back(h);
    }
}

bool IsTabStop(HWND h)
{
    return (StyleOf(h) & WS_TABSTOP) && Usable(h);
}

UINT DlgCode(HWND h, MSG* msg)
{
    return h ? static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg))) : 0;
}

// The id Enter stands for: a focused push button's own, else the dialog's
// default id, else IDOK.
int EnterId(HWND dialog, HWND focus, MSG* msg)
{
    if (focus && (DlgCode(focus, msg) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus))
        return GetDlgCtrlID(focus);
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) {
        HWND button = GetDlgItem(dialog, LOWORD(def));
        if (!button || IsWindowEnabled(button))
            return LOWORD(def);
    }
    return kIdOk;
}

void Command(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void MoveFocus(HWND to, MSG* msg)
{
    SetFocus(to);
    if (DlgCode(to, msg) & DLGC_HASSETSEL)
        SendMessageA(to, kEmSetSel, 0, -1);
}

// Whether a label's or button's text underlines the letter (the one after
// a single '&'), in either case.
bool Underlines(HWND h, unsigned char letter)
{
    char text[256] = {};
    GetWindowTextA(h, text, sizeof text);
    const unsigned char wanted = Cp1251Upper(letter);
    for (const char* p = text; *p; ++p) {
        if (*p != '&')
            continue;
        ++p;
        if (*p == '&')
            continue;  // "&&" is a plain ampersand
        return *p && Cp1251Upper(static_cast<unsigned char>(*p)) == wanted;
    }
    return false;
}

// Alt+letter (or the letter alone where the focus takes no characters):
// the label or button that underlines it acts as if chosen. A label or
// group box hands the focus to the control after it, a push button is
// pressed, a check box or radio button takes the focus and is clicked.
// False when no control underlines the letter.
bool ChooseMnemonic(HWND dialog, HWND focus, unsigned char letter, MSG* msg)
{
    std::vector<HWND> all;
    CollectControls(dialog, &all, 0);
    const size_t n = all.size();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i)
        if (all[i] == focus)
            start = i + 1;
    for (size_t step = 0; step < n; ++step) {
        HWND h = all[(start + step) % n];
        if (!Usable(h))
            continue;
        const UINT code = DlgCode(h, msg);
        if (!(code & (DLGC_STATIC | DLGC_BUTTON)) || ((code & DLGC_STATIC) && (StyleOf(h) & SS_NOPREFIX)) ||
            !Underlines(h, letter))
            continue;
        if (code & DLGC_STATIC) {
            if (HWND next = GetNextDlgTabItem(dialog, h, FALSE))
                MoveFocus(next, msg);
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessageA(h, kBmClick, 0, 0);
        } else {
            SetFocus(h);
            SendMessageA(h, kBmClick, 0, 0);
        }
        return true;
    }
    return false;
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog) || (control && control != dialog && !IsChild(dialog, control)))
        return nullptr;
    std::vector<HWND> all;
    CollectControls(dialog, &all, 0);
    const size_t n = all.size();
    if (n == 0)
        return nullptr;
    // A window inside a control (an edit box within a combo box) stands at
    // that control's place.
    size_t at = n;
    for (HWND h = control; h && h != dialog && at == n; h = GetParent(h))
        for (size_t i = 0; i < n; ++i)
            if (all[i] == h)
                at = i;
    if (at < n)
        control = all[at];
    if (at == n) {
        // No starting control: the first (or last) tab stop.
        for (size_t k = 0; k < n; ++k) {
            HWND h = all[previous ? n - 1 - k : k];
            if (IsTabStop(h))
                return h;
        }
        return nullptr;
    }
    for (size_t step = 1; step < n; ++step) {
        HWND h = all[previous ? (at + n - step) % n : (at + step) % n];
        if (IsTabStop(h))
            return h;
    }
    return IsTabStop(control) ? control : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!IsWindow(dialog))
        return nullptr;
    if (!control)
        control = GetWindow(dialog, GW_CHILD);
    if (!control || !IsChild(dialog, control))
        return nullptr;
    HWND parent = GetParent(control);
    std::vector<HWND> siblings;
    size_t at = 0;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == control)
            at = siblings.size();
        siblings.push_back(h);
    }
    // The group runs from its WS_GROUP control up to the next one.
    size_t first = at;
    while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP))
        --first;
    size_t last = at + 1;
    while (last < siblings.size() && !(StyleOf(siblings[last]) & WS_GROUP))
        ++last;
    const size_t size = last - first;
    const size_t offset = at - first;
    for (size_t step = 1; step < size; ++step) {
        HWND h = siblings[first + (previous ? (offset + size - step) % size : (offset + step) % size)];
        if (Usable(h))
            return h;
    }
    return control;
}

BOOL IsDialogMessageA(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog) || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    HWND focus = GetFocus();
    if (focus && focus != dialog && !IsChild(dialog, focus))
        focus = nullptr;
    if (msg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        const UINT code = DlgCode(msg->hwnd, msg);
        if (!(code & DLGC_WANTMESSAGE)) {
            switch (vk) {
            case VK_TAB:
                if (code & DLGC_WANTTAB)
                    break;
                if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0))
                    MoveFocus(next, msg);
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
                if (code & DLGC_WANTARROWS)
                    break;
                if (focus && focus != dialog) {
                    HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
                    if (next && next != focus) {
                        MoveFocus(next, msg);
                        // A radio button takes its check as the focus arrives.
                        if (DlgCode(next, msg) & DLGC_RADIOBUTTON)
                            SendMessageA(next, kBmClick, 0, 0);
                    }
                }
                return TRUE;
            case VK_RETURN: Command(dialog, EnterId(dialog, focus, msg)); return TRUE;
            case VK_ESCAPE: Command(dialog, kIdCancel); return TRUE;
            default: break;
            }
        }
    } else if (msg->message == WM_CHAR) {
        // The characters of the keys taken above are not passed on.
        const UINT code = DlgCode(msg->hwnd, msg);
        const WPARAM c = msg->wParam;
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) &&
            ((c == '\t' && !(code & DLGC_WANTTAB)) || c == '\r' || c == 0x1B))
            return TRUE;
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && c > ' ' && c < 0x100 &&
            ChooseMnemonic(dialog, focus, static_cast<unsigned char>(c), msg))
            return TRUE;
    } else if (msg->message == WM_SYSCHAR) {
        const WPARAM c = msg->wParam;
        if (c > ' ' && c < 0x100 && ChooseMnemonic(dialog, focus, static_cast<unsigned char>(c), msg))
            return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}
