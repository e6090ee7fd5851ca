// The "BUTTON" class: push buttons (the default one framed), check boxes,
// three-state boxes, radio buttons and group boxes. A click is a press and
// a release inside, or Space; it notifies the parent with BN_CLICKED, after
// an automatic box or radio button has changed its check.
#include "platform/window/ctlcommon.h"

namespace winsys {

namespace {

// One per button window. `pushed` is both the sunken look and the answer to whether a release
// counts as a click; Space sets it without `tracking`, so `pushed` alone doesn't mean that the
// mouse is captured.
struct ButtonState {
    HFONT font = nullptr;
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;  // the mouse button went down on it
};

// The type is a number in the low style bits, not a set of flags, so callers compare it with ==
// and don't test single bits.
UINT TypeOf(HWND h)
{
    return StyleOf(h) & BS_TYPEMASK;
}
// BS_OWNERDRAW counts as a push button here: it is painted like one and refuses a check mark.
bool IsPush(UINT type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}
bool IsRadio(UINT type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void Repaint(HWND h)
{
    InvalidateRect(h, nullptr, TRUE);
}

// An automatic radio button unchecks the other radio buttons of its group.
void UncheckGroup(HWND h)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    // The group search wraps round, so coming back to h ends the loop, and h itself keeps its
    // check.
    for (HWND other = GetNextDlgGroupItem(parent, h, FALSE); other && other != h;
         other = GetNextDlgGroupItem(parent, other, FALSE)) {
        if (IsRadio(TypeOf(other)))
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Changes the check through BM_SETCHECK instead of writing s->check, so that the repaint and a
// radio button's tab stop follow. A three-state box steps 0, 1, 2 and back to 0, as (2 + 1) % 3 is
// 0.
void Click(HWND h, ButtonState* s)
{
    const UINT type = TypeOf(h);
    if (type == BS_AUTOCHECKBOX)
        SendMessageA(h, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (type == BS_AUTO3STATE)
        SendMessageA(h, BM_SETCHECK, (s->check + 1) % 3, 0);
    else if (type == BS_AUTORADIOBUTTON) {
        SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(h);
    }
    // The non-automatic types get here with their check untouched; changing it is left to the
    // parent.
    NotifyParent(h, BN_CLICKED);
}

// A disabled box keeps its mark, greyed on the button face.
void PaintBox(HDC dc, const RECT& box, bool radio, UINT check, bool pushed, bool enabled)
{
    const COLORREF face = GetSysColor(pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
    // The indeterminate state has no mark of its own: it is the checked mark drawn grey, even on
    // an enabled box.
    const int markColour = enabled && check != BST_INDETERMINATE ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    HBRUSH fill = CreateSolidBrush(face);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    if (radio) {
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (check) {
            HBRUSH dot = GetSysColorBrush(markColour);
            // The dot's brush belongs to the system, so it is selected but not deleted, unlike
            // `fill` and `pen`.
            SelectObject(dc, dot);
            SelectObject(dc, GetStockObject(NULL_PEN));
            Ellipse(dc, box.left + 4, box.top + 4, box.right - 3, box.bottom - 3);
        }
    } else {
        RECT r = box;
        // BF_ADJUST shrinks r to the inside of the edge, and the fill and the tick are placed from
        // that smaller rectangle. A 13 pixel box with a 2 pixel edge leaves 9, so the tick runs
        // from x 1 through 3 to 7.
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(dc, &r, fill);
        if (check) {
            HPEN mark = CreatePen(PS_SOLID, 2, GetSysColor(markColour));
            SelectObject(dc, mark);
            MoveToEx(dc, r.left + 1, r.top + 4, nullptr);
            LineTo(dc, r.left + 3, r.top + 7);
            LineTo(dc, r.right - 2, r.top + 1);
            // The mark pen has to be out of the device context before it can be deleted; the same
            // holds for the pen and brush restored below.
            SelectObject(dc, pen);
            DeleteObject(mark);
        }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(fill);
}

void Paint(HWND h, ButtonState* s)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    const RECT& client = paint.client;
    const UINT type = TypeOf(h);
    HBRUSH back = ControlColors(h, dc, WM_CTLCOLORBTN, COLOR_BTNFACE);
    // A group box leaves its inside to the controls it frames.
    if (type != BS_GROUPBOX)
        FillRect(dc, &client, back);
    char text[512];
    const int len = GetWindowTextA(h, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    // Set after ControlColors has run, so this colour wins over a text colour chosen there.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (IsPush(type)) {
        RECT r = client;
        // The frame takes the outermost pixel and the button face shrinks to fit inside it, so
        // gaining the focus doesn't change the control's size.
        if (type == BS_DEFPUSHBUTTON || s->focused) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (s->pushed ? DFCS_PUSHED : 0));
        RECT t = r;
        if (s->pushed)
            OffsetRect(&t, 1, 1);
        DrawTextA(dc, text, len, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (s->focused) {
            InflateRect(&r, -4, -4);
            DrawFocusFrame(dc, r);
        }
    } else if (type == BS_GROUPBOX) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        RECT frame = client;
        // The top line runs through the middle of the caption: with a text height of 16 it starts
        // at y 8.
        frame.top += tm.tmHeight / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (len > 0) {
            SIZE size{};
            GetTextExtentPoint32A(dc, text, len, &size);
            // Wipes the line behind the caption. The patch runs from 8 to 12 plus the text width
            // and the text starts at 10, which leaves 2 pixels clear on both sides. An empty
            // caption leaves the line whole.
            RECT label{8, 0, 8 + size.cx + 4, tm.tmHeight};
            FillRect(dc, &label, back);
            TextOutA(dc, 10, 0, text, len);
        }
    } else {
        const int box = 13;
        const bool left = (StyleOf(h) & BS_LEFTTEXT) != 0;
        const int top = (client.bottom - box) / 2;
        RECT boxRect = left ? RECT{client.right - box, top, client.right, top + box} : RECT{0, top, box, top + box};
        PaintBox(dc, boxRect, IsRadio(type), s->check, s->pushed, enabled);
        RECT t =
            left ? RECT{0, 0, client.right - box - 4, client.bottom} : RECT{box + 4, 0, client.right, client.bottom};
        // DT_CALCRECT only measures and changes the rectangle it is given, so it works on a copy
        // and t keeps the full area for the real drawing.
        RECT measured = t;
        DrawTextA(dc, text, len, &measured, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
        DrawTextA(dc, text, len, &t, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        if (s->focused && len > 0) {
            const int h2 = measured.bottom - measured.top;
            // Centres the frame on the text by hand, one pixel outside it: a text height of 14 in
            // a client height of 20 gives 2 to 18.
            RECT f{t.left - 1, (client.bottom - h2) / 2 - 1, t.left + (measured.right - measured.left) + 1,
                   (client.bottom - h2) / 2 + h2 + 1};
            DrawFocusFrame(dc, f);
        }
    }
    SelectObject(dc, oldFont);
}

UINT DlgCode(HWND h)
{
    switch (TypeOf(h)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

}  // namespace

LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT life = 0;
    // State creation and removal are dealt with first; a message taken there ends with its result,
    // and s is fetched only for the others.
    if (HandleStateLife<ButtonState>(h, m, w, l, &life))
        return life;
    ButtonState* s = ControlState<ButtonState>(h);
    switch (m) {
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        if (l)
            Repaint(h);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DlgCode(h);
    case WM_NCHITTEST:
        // A group box frames other controls: the mouse goes through it to
        // the controls and the dialog beneath.
        if (TypeOf(h) == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcA(h, m, w, l);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(h, m, w, l);
        Repaint(h);
        return r;
    }
    case WM_ENABLE: Repaint(h); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_SETFOCUS:
        s->focused = true;
        Repaint(h);
        if (StyleOf(h) & BS_NOTIFY)
            NotifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        // Losing the focus calls off a press without a click. A press by Space holds no capture,
        // hence the test before releasing it.
        if (s->pushed) {
            s->pushed = false;
            if (GetCapture() == h)
                ReleaseCapture();
        }
        Repaint(h);
        if (StyleOf(h) & BS_NOTIFY)
            NotifyParent(h, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click is handled as an ordinary press, so quick clicks all
    // count.
    case WM_LBUTTONDBLCLK:
        if (TypeOf(h) == BS_GROUPBOX)
            return 0;
        if (GetFocus() != h)
            SetFocus(h);
        SetCapture(h);
        s->tracking = true;
        s->pushed = true;
        Repaint(h);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT r;
            GetClientRect(h, &r);
            // While captured, the mouse can be left of or above the button; the macros keep the
            // sign, so such points are negative and fall outside.
            const bool inside = PtInRect(&r, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}) != FALSE;
            if (inside != s->pushed) {
                s->pushed = inside;
                Repaint(h);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken for
            // a lost press. `inside` is saved because `pushed` is reset before the click.
            s->tracking = false;
            const bool inside = s->pushed;
            s->pushed = false;
            ReleaseCapture();
            Repaint(h);
            // The click comes last, when the state is settled, since the parent's handler may do
            // anything, even destroy the button.
            if (inside)
                Click(h, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Still tracking here means that the capture went elsewhere in mid-press: the press is
        // dropped and no click is sent.
        if (s->tracking) {
            s->tracking = false;
            s->pushed = false;
            Repaint(h);
        }
        return 0;
    case WM_KEYDOWN:
        // A held key repeats WM_KEYDOWN; the test of `pushed` lets only the first one start a
        // press.
        if (w == VK_SPACE && !s->pushed && TypeOf(h) != BS_GROUPBOX) {
            s->pushed = true;
            Repaint(h);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    case WM_KEYUP:
        // Without a press still standing, as after the focus has moved, releasing Space does not
        // click.
        if (w == VK_SPACE && s->pushed) {
            s->pushed = false;
            Repaint(h);
            Click(h, s);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    case WM_CHAR: return 0;
    case BM_GETCHECK: return IsPush(TypeOf(h)) ? BST_UNCHECKED : s->check;
    case BM_SETCHECK: {
        const UINT type = TypeOf(h);
        if (IsPush(type) || type == BS_GROUPBOX)
            return 0;
        UINT value = static_cast<UINT>(w);
        // Brings the value into the type's range: on a two-state box 2 (indeterminate) becomes
        // checked, while 3 or more becomes unchecked on any type.
        if (value > BST_INDETERMINATE || (value == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
            value = value == BST_INDETERMINATE ? BST_CHECKED : BST_UNCHECKED;
        if (s->check != value) {
            s->check = value;
            Repaint(h);
        }
        // A checked radio button is a tab stop; the others of its group are not.
        if (IsRadio(type)) {
            // Done even if the check didn't change, so the tab stop always agrees with the value
            // just set.
            DWORD style = StyleOf(h);
            style = value ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
            SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(style));
        }
        return 0;
    }
    case BM_GETSTATE: return s->check | (s->pushed ? BST_PUSHED : 0u) | (s->focused ? BST_FOCUS : 0u);
    case BM_SETSTATE:
        // Changes the look only; no click follows from it.
        if (s->pushed != (w != 0)) {
            s->pushed = w != 0;
            Repaint(h);
        }
        return 0;
    case BM_SETSTYLE: {
        // The low 16 bits are the button's own styles and are replaced; the high 16 are window
        // styles and stay. 0x50010000 with w = 1 becomes 0x50010001.
        const DWORD style = (StyleOf(h) & ~0xFFFFu) | (static_cast<DWORD>(w) & 0xFFFFu);
        SetWindowLongA(h, GWL_STYLE, static_cast<LONG_PTR>(style));
        if (l)
            Repaint(h);
        return 0;
    }
    // Clicks at once, without the pressed look, and does nothing on a disabled button.
    case BM_CLICK:
        if (IsWindowEnabled(h))
            Click(h, s);
        return 0;
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
