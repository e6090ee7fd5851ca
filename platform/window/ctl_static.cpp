// The "STATIC" class: labels (left, centred, right, with or without word
// wrap, '&' underlining unless SS_NOPREFIX), filled and framed rectangles
// and etched lines. With SS_NOTIFY a click notifies the parent.
#include "platform/window/ctlcommon.h"

namespace winsys {

namespace {

// The font is borrowed: WM_SETFONT stores the caller's handle and nothing here deletes it.
struct StaticState {
    HFONT font = nullptr;
};

void Paint(HWND h, StaticState* s)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    RECT r = paint.client;
    const DWORD style = StyleOf(h);
    // The type is a number in the low style bits, not a set of flags, so it is compared with ==.
    // SS_NOPREFIX, SS_CENTERIMAGE and SS_NOTIFY lie outside the mask and combine with it.
    const UINT type = style & SS_TYPEMASK;
    HBRUSH back = ControlColors(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
    default: {
        FillRect(dc, &r, back);
        char text[1024];
        // Text beyond 1023 characters is cut, as the buffer also holds the terminator.
        const int len = GetWindowTextA(h, text, sizeof text);
        HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
        // Otherwise the text would paint its own background colour over the brush just used.
        SetBkMode(dc, TRANSPARENT);
        // Comes after ControlColors so that grey replaces a text colour set on the DC before.
        if (!IsWindowEnabled(h))
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        if (type == SS_CENTER)
            format |= DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT)
            format |= DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
            format |= DT_SINGLELINE;
        else
            format |= DT_WORDBREAK;
        // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so centring gives up the
        // word wrap.
        if (style & SS_CENTERIMAGE)
            format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        DrawTextA(dc, text, len, &r, format);
        // The font must not stay selected once the DC is given back, as its owner may delete it.
        SelectObject(dc, old);
        break;
    }
    }
}

}  // namespace

LRESULT StaticProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT life = 0;
    if (HandleStateLife<StaticState>(h, m, w, l, &life))
        return life;
    StaticState* s = ControlState<StaticState>(h);
    switch (m) {
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        // lParam of WM_SETFONT says whether the caller wants an immediate redraw.
        if (l)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        // The default procedure stores the text, which Paint reads back with GetWindowTextA, so it
        // has to run before the repaint.
        LRESULT r = DefWindowProcA(h, m, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Each branch of Paint draws without a prior erase; the text branch fills its own background.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_LBUTTONDOWN:
        if (StyleOf(h) & SS_NOTIFY)
            NotifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (StyleOf(h) & SS_NOTIFY)
            NotifyParent(h, STN_DBLCLK);
        return 0;
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
