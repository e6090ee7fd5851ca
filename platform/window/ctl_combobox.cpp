// The "COMBOBOX" class: a drop-down list (CBS_DROPDOWNLIST: the chosen
// item shown in the field), a drop-down box (CBS_DROPDOWN: an EDIT child to
// type into) or a simple box (CBS_SIMPLE: the list always shown below the
// edit). The items live in a LISTBOX: a child for the simple box, else a
// pop-up that opens below the field (above it near the bottom of the
// screen) on a click, F4 or Alt+Down, and closes on a choice, Enter, Esc or
// a click outside.
#include "platform/window/ctlcommon.h"

#include <algorithm>

namespace winsys {

namespace {

constexpr int kEditId = 1001;
constexpr int kListId = 1000;
// The most rows the pop-up shows at a time; further items are reached by scrolling.
constexpr int kDropRows = 8;

// `list` is there from WM_CREATE on. `edit` stays null for CBS_DROPDOWNLIST, so the tests of
// s->edit below also tell whether the field can be typed into. `selAtDrop` is the selection at the
// moment of opening, -1 for none, which a cancelled choice goes back to.
struct ComboState {
    HFONT font = nullptr;
    HWND list = nullptr;
    HWND edit = nullptr;
    bool dropped = false;
    bool focused = false;
    int selAtDrop = -1;
};

// The low two bits hold a number, not flags: CBS_DROPDOWNLIST (3) contains the bits of both other
// kinds, so compare the result with ==.
UINT Kind(HWND h)
{
    return StyleOf(h) & 3u;
}

int ButtonWidth()
{
    return GetSystemMetrics(SM_CXVSCROLL);
}

int FieldHeight(HWND h, ComboState* s)
{
    return FontLineHeight(h, s->font) + 6;
}

// Gives an empty string for an index the list refuses. The two extra bytes leave room for the size
// WORD even when the item is empty: a text of 5 gets a 7 byte buffer that starts with the number
// 7, is overwritten by the text and is then cut to the 5 characters reported.
std::string ItemText(ComboState* s, int index)
{
    const auto len = static_cast<int>(SendMessageA(s->list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    if (len < 0)
        return {};
    std::string text(static_cast<size_t>(len) + 2, '\0');
    const WORD size = static_cast<WORD>(std::min<size_t>(text.size(), 0xFFFF));
    std::memcpy(text.data(), &size, sizeof size);
    const auto got =
        SendMessageA(s->list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Below zero (LB_ERR) when nothing is selected.
int CurSel(ComboState* s)
{
    return static_cast<int>(SendMessageA(s->list, LB_GETCURSEL, 0, 0));
}

// The field's text follows the selection.
void ShowSelection(HWND h, ComboState* s)
{
    const int sel = CurSel(s);
    if (s->edit) {
        const std::string text = sel >= 0 ? ItemText(s, sel) : std::string();
        SetWindowTextA(s->edit, text.c_str());
        // Selects the whole text, so that typing replaces it.
        SendMessageA(s->edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Must run again whenever the size or the font changes, as the field height comes from the font.
// It places the edit and a simple box's list; the pop-up is placed by DropDown.
void Layout(HWND h, ComboState* s)
{
    const int field = FieldHeight(h, s);
    RECT r;
    GetClientRect(h, &r);
    // Forces a drop-down's client area to the field height. The new height keeps the borders: a
    // window of 104 with a client of 100 and a field of 22 becomes 26. A WM_SIZE caused by this
    // finds the height right and doesn't resize again.
    if (Kind(h) != CBS_SIMPLE && r.bottom != field) {
        RECT w;
        GetWindowRect(h, &w);
        SetWindowPos(h, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - r.bottom + field,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(h, &r);
    }
    if (s->edit) {
        const int right = Kind(h) == CBS_SIMPLE ? r.right : r.right - ButtonWidth();
        MoveWindow(s->edit, 0, 0, right, field, TRUE);
    }
    if (Kind(h) == CBS_SIMPLE)
        MoveWindow(s->list, 0, field, r.right, std::max(0, r.bottom - field), TRUE);
}

// Ends a drop-down. The selection follows the mouse while the list is open, so a cancel must put
// it back: opened at 2 and moved to 5, Esc returns to 2, while Enter keeps 5 and reports
// CBN_SELCHANGE.
void CloseUp(HWND h, ComboState* s, bool chosen)
{
    if (!s->dropped)
        return;
    // Cleared first, because releasing the capture sends WM_CAPTURECHANGED to the list, which
    // would otherwise call CloseUp again.
    s->dropped = false;
    if (GetCapture() == s->list)
        ReleaseCapture();
    ShowWindow(s->list, SW_HIDE);
    if (!chosen && CurSel(s) != s->selAtDrop) {
        SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selAtDrop), 0);
        ShowSelection(h, s);
    }
    NotifyParent(h, CBN_CLOSEUP);
    NotifyParent(h, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // CBN_SELCHANGE comes after the closing notifications, and only if the choice differs from the
    // one at opening.
    if (chosen && CurSel(s) != s->selAtDrop)
        NotifyParent(h, CBN_SELCHANGE);
    InvalidateRect(h, nullptr, TRUE);
}

void DropDown(HWND h, ComboState* s)
{
    if (s->dropped || Kind(h) == CBS_SIMPLE)
        return;
    // Sent before the selection and the item count are read, so a parent that fills the list in
    // its handler gets the right height.
    NotifyParent(h, CBN_DROPDOWN);
    s->dropped = true;
    s->selAtDrop = CurSel(s);
    RECT r;
    GetWindowRect(h, &r);
    const int field = FieldHeight(h, s);
    const int rowHeight = static_cast<int>(SendMessageA(s->list, LB_GETITEMHEIGHT, 0, 0));
    // An empty list still opens one row high; 20 items open 8 rows.
    const int rows = std::clamp(static_cast<int>(SendMessageA(s->list, LB_GETCOUNT, 0, 0)), 1, kDropRows);
    // The 2 pixels are the list's border, one above and one below.
    const int height = rows * rowHeight + 2;
    int y = r.top + field;
    if (y + height > GetSystemMetrics(SM_CYSCREEN))
        y = r.top - height;  // no room below: above the field
    // The list is shown without being activated, so the focus and the keys stay with the combo
    // box.
    SetWindowPos(s->list, HWND_TOP, r.left, y, r.right - r.left, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // With the capture, mouse messages from outside the list reach DropListProc too, which is how
    // a click elsewhere closes it.
    SetCapture(s->list);
    InvalidateRect(h, nullptr, TRUE);
}

// Moves the selection by delta and stops at the ends; with nothing selected, a step of 1 gives -1
// + 1 = 0, the first item. While the list is open CBN_SELCHANGE is held back, as CloseUp reports
// the final choice.
void Step(HWND h, ComboState* s, int delta)
{
    const int n = static_cast<int>(SendMessageA(s->list, LB_GETCOUNT, 0, 0));
    if (n == 0)
        return;
    const int sel = std::clamp(CurSel(s) + delta, 0, n - 1);
    if (sel == CurSel(s))
        return;
    SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    ShowSelection(h, s);
    if (!s->dropped)
        NotifyParent(h, CBN_SELCHANGE);
}

// The pop-up list: choosing by mouse, and closing on a click outside.
LRESULT DropListProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // The combo box's handle is stored only after the list's creation has returned. Messages
    // before that, or after the combo box has gone, get plain list box treatment.
    HWND combo = reinterpret_cast<HWND>(GetWindowLongA(h, GWL_USERDATA));
    ComboState* s = IsWindow(combo) ? ControlState<ComboState>(combo) : nullptr;
    if (!s)
        return ListBoxProc(h, m, w, l);
    RECT r;
    GetClientRect(h, &r);
    const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    switch (m) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        // A press inside does nothing yet: moving the mouse selects, and the release chooses.
        if (!PtInRect(&r, p))
            CloseUp(combo, s, false);
        return 0;
    case WM_MOUSEMOVE:
        if (PtInRect(&r, p)) {
            const LRESULT at = SendMessageA(h, LB_ITEMFROMPOINT, 0, l);
            // The low word is the item and a nonzero high word means that the point is on none.
            // The selection is set only when it changes, which saves a redraw for every mouse
            // move.
            if (HIWORD(at) == 0 && static_cast<int>(LOWORD(at)) != CurSel(s)) {
                SendMessageA(h, LB_SETCURSEL, LOWORD(at), 0);
                ShowSelection(combo, s);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // A release outside is ignored. The click that opens the list ends this way, since
        // DropDown took the capture between its press and its release.
        if (PtInRect(&r, p) && s->dropped)
            CloseUp(combo, s, true);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, which counts as a cancel. When CloseUp itself releases
        // it, `dropped` is already false.
        if (s->dropped && reinterpret_cast<HWND>(l) != h)
            CloseUp(combo, s, false);
        return 0;
    default: return ListBoxProc(h, m, w, l);
    }
}

void Paint(HWND h, ComboState* s)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    const RECT& r = paint.client;
    const int field = FieldHeight(h, s);
    HBRUSH back = ControlColors(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (Kind(h) != CBS_SIMPLE) {
        RECT button{r.right - ButtonWidth(), 0, r.right, field};
        DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED : 0));
    }
    // Without an edit the field is drawn here; an edit child paints its own text.
    if (!s->edit) {
        RECT box{0, 0, r.right - ButtonWidth(), field};
        FillRect(dc, &box, back);
        RECT text{2, 1, box.right - 1, field - 1};
        const int sel = CurSel(s);
        // The field is highlighted only while the list is closed; once open, the list shows the
        // selection.
        if (s->focused && !s->dropped) {
            FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        }
        if (sel >= 0) {
            HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
            SetBkMode(dc, TRANSPARENT);
            const std::string t = ItemText(s, sel);
            RECT inner = text;
            inner.left += 2;
            // DT_NOPREFIX keeps an ampersand in an item as a plain character.
            DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            SelectObject(dc, old);
        }
        if (s->focused && !s->dropped)
            DrawFocusFrame(dc, text);
    }
}

void RegisterDropList()
{
    // A local static is initialised once, so the class is registered when the first pop-up is
    // needed and not again.
    static const bool once = [] {
        RegisterControlClass("ComboLBox", DropListProc, CS_GLOBALCLASS | CS_SAVEBITS);
        return true;
    }();
    (void)once;
}

}  // namespace

LRESULT ComboBoxProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    ComboState* s = ControlState<ComboState>(h);
    // The state lives from WM_NCCREATE to WM_NCDESTROY; outside that span messages take the
    // default path.
    if (!s && m != WM_NCCREATE)
        return DefWindowProcA(h, m, w, l);
    switch (m) {
    case WM_NCCREATE: AttachControlState<ComboState>(h); return DefWindowProcA(h, m, w, l);
    case WM_CREATE: {
        // The scroll bars are the list's; a drop-down box is as high as
        // its field, the height asked for is the list's when it opens.
        const DWORD style = StyleOf(h);
        if (style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_VSCROLL | WS_HSCROLL)));
        // LBS_NOTIFY makes the list report selection changes, which WM_COMMAND below passes on;
        // sorting is left to the list as well.
        const DWORD listStyle = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | ((style & CBS_SORT) ? LBS_SORT : 0u);
        if (Kind(h) == CBS_SIMPLE) {
            s->list = CreateWindowExA(0, "LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 0, 0, h,
                                      reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
        } else {
            RegisterDropList();
            // A pop-up owned by the top-level window, not a child, so that it can reach beyond the
            // edges of the combo box and its dialog.
            s->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "ComboLBox", nullptr, WS_POPUP | listStyle,
                                      0, 0, 0, 0, GetAncestor(h, GA_ROOT), nullptr, nullptr, nullptr);
            if (s->list)
                SetWindowLongA(s->list, GWL_USERDATA, reinterpret_cast<LONG_PTR>(h));
        }
        // Returning -1 from WM_CREATE makes the creation of the combo box fail.
        if (!s->list)
            return -1;
        if (Kind(h) != CBS_DROPDOWNLIST) {
            s->edit = CreateWindowExA(0, "EDIT", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, h,
                                      reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
            if (!s->edit)
                return -1;
        }
        Layout(h, s);
        return 0;
    }
    case WM_DESTROY:
        // A simple box's list is a child and goes with its parent; the pop-up belongs to the
        // top-level window and would outlive the combo box.
        if (IsWindow(s->list) && Kind(h) != CBS_SIMPLE)
            DestroyWindow(s->list);
        return DefWindowProcA(h, m, w, l);
    case WM_NCDESTROY: DeleteControlState<ComboState>(h); return DefWindowProcA(h, m, w, l);
    case WM_SIZE: Layout(h, s); return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        SendMessageA(s->list, WM_SETFONT, w, FALSE);
        if (s->edit)
            SendMessageA(s->edit, WM_SETFONT, w, FALSE);
        Layout(h, s);
        if (l)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_GETDLGCODE: {
        UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const MSG* msg = reinterpret_cast<const MSG*>(l);
        // While the list is open, Enter and Esc are claimed for it; otherwise the dialog would
        // take them for its default and cancel buttons.
        if (s->dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        // The edit takes the focus over at once. The WM_KILLFOCUS this causes names the edit as
        // the new owner and is ignored below, so the combo box still counts as focused.
        if (s->edit) {
            SetFocus(s->edit);
            SendMessageA(s->edit, EM_SETSEL, 0, -1);
        }
        s->focused = true;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(w);
        if (to && (to == s->edit || to == h))
            return 0;
        s->focused = false;
        CloseUp(h, s, false);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    }
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(l) == s->edit) {
            if (HIWORD(w) == EN_CHANGE)
                NotifyParent(h, CBN_EDITCHANGE);
            else if (HIWORD(w) == EN_UPDATE)
                NotifyParent(h, CBN_EDITUPDATE);
            else if (HIWORD(w) == EN_KILLFOCUS && GetFocus() != h) {
                // The focus left the edit for a window other than the combo box, so the control as
                // a whole has lost it.
                s->focused = false;
                CloseUp(h, s, false);
                NotifyParent(h, CBN_KILLFOCUS);
            }
        } else if (reinterpret_cast<HWND>(l) == s->list && HIWORD(w) == LBN_SELCHANGE) {
            ShowSelection(h, s);
            NotifyParent(h, CBN_SELCHANGE);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != h && GetFocus() != s->edit)
            SetFocus(h);
        if (s->dropped)
            CloseUp(h, s, false);
        else
            DropDown(h, s);
        return 0;
    case WM_KEYDOWN:
        switch (w) {
        // Closing by F4 accepts the selection, as Enter does; only Esc puts the old one back.
        case VK_F4: s->dropped ? CloseUp(h, s, true) : DropDown(h, s); return 0;
        case VK_RETURN: CloseUp(h, s, true); return 0;
        case VK_ESCAPE: CloseUp(h, s, false); return 0;
        case VK_UP: Step(h, s, -1); return 0;
        case VK_DOWN: Step(h, s, 1); return 0;
        // Far larger steps than needed, which Step cuts to the first item here and to the last one
        // for End.
        case VK_HOME: Step(h, s, -0x7FFF); return 0;
        case VK_END: Step(h, s, 0x7FFF); return 0;
        default: return 0;
        }
    case WM_SYSKEYDOWN:
        // Both arrows with Alt toggle the list, and closing it this way accepts the selection.
        if (w == VK_DOWN || w == VK_UP) {
            s->dropped ? CloseUp(h, s, true) : DropDown(h, s);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    case WM_CHAR:
        if (!s->edit && w > ' ') {
            const char prefix[2] = {static_cast<char>(w), 0};
            // The search starts after the selected item and wraps round, so typing the same letter
            // again walks through the items that begin with it. Step gets the difference: from 3
            // to a match at 7 it is 4.
            const auto found = static_cast<int>(
                SendMessageA(s->list, LB_FINDSTRING, static_cast<WPARAM>(CurSel(s)), reinterpret_cast<LPARAM>(prefix)));
            if (found >= 0)
                Step(h, s, found - CurSel(s));
        }
        return 0;
    case WM_SETTEXT:
        if (s->edit)
            return SendMessageA(s->edit, WM_SETTEXT, w, l);
        {
            // Without an edit the text can only be that of an item: an exact match is selected,
            // without a CBN_SELCHANGE, and no match gives CB_ERR.
            const auto found = static_cast<int>(SendMessageA(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), l));
            if (found < 0)
                return CB_ERR;
            SendMessageA(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
            ShowSelection(h, s);
            return TRUE;
        }
    case WM_GETTEXT:
        if (s->edit)
            return SendMessageA(s->edit, WM_GETTEXT, w, l);
        return CopyBounded(CurSel(s) >= 0 ? ItemText(s, CurSel(s)) : std::string(), reinterpret_cast<char*>(l),
                           static_cast<size_t>(w));
    case WM_GETTEXTLENGTH:
        if (s->edit)
            return SendMessageA(s->edit, WM_GETTEXTLENGTH, 0, 0);
        return CurSel(s) >= 0 ? static_cast<LRESULT>(ItemText(s, CurSel(s)).size()) : 0;
    // The items live only in the list, so the CB_ messages for them are handed on, and the indexes
    // and results are the list's own.
    case CB_ADDSTRING: return SendMessageA(s->list, LB_ADDSTRING, w, l);
    case CB_INSERTSTRING: return SendMessageA(s->list, LB_INSERTSTRING, w, l);
    case CB_DELETESTRING: {
        const LRESULT r = SendMessageA(s->list, LB_DELETESTRING, w, l);
        // The item deleted may be the one shown in the field.
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case CB_RESETCONTENT:
        SendMessageA(s->list, LB_RESETCONTENT, 0, 0);
        if (s->edit)
            SetWindowTextA(s->edit, "");
        InvalidateRect(h, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT: return SendMessageA(s->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(s);
    case CB_SETCURSEL: {
        // Selecting by message updates the field but sends no CBN_SELCHANGE.
        const LRESULT r = SendMessageA(s->list, LB_SETCURSEL, w, 0);
        ShowSelection(h, s);
        return r;
    }
    case CB_GETLBTEXT: return SendMessageA(s->list, LB_GETTEXT, w, l);
    case CB_GETLBTEXTLEN: return SendMessageA(s->list, LB_GETTEXTLEN, w, 0);
    case CB_GETITEMDATA: return SendMessageA(s->list, LB_GETITEMDATA, w, 0);
    case CB_SETITEMDATA: return SendMessageA(s->list, LB_SETITEMDATA, w, l);
    case CB_FINDSTRING: return SendMessageA(s->list, LB_FINDSTRING, w, l);
    case CB_FINDSTRINGEXACT: return SendMessageA(s->list, LB_FINDSTRINGEXACT, w, l);
    case CB_SELECTSTRING: {
        const LRESULT r = SendMessageA(s->list, LB_SELECTSTRING, w, l);
        ShowSelection(h, s);
        return r;
    }
    // Closing by message is a cancel: the selection goes back to what it was at opening.
    case CB_SHOWDROPDOWN:
        if (w)
            DropDown(h, s);
        else
            CloseUp(h, s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_LIMITTEXT:
        if (!s->edit)
            return CB_ERR;
        SendMessageA(s->edit, EM_LIMITTEXT, w, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!s->edit)
            return CB_ERR;
        return SendMessageA(s->edit, EM_GETSEL, w, l);
    case CB_SETEDITSEL:
        if (!s->edit)
            return CB_ERR;
        // Start and end come packed in two 16 bit words. The cast to short keeps the sign, so
        // 0xFFFF arrives as -1: a start of 0 with an end of 0xFFFF selects the whole text.
        SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(l))),
                     static_cast<LPARAM>(static_cast<short>(HIWORD(l))));
        return TRUE;
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
