// The "SCROLLBAR" class: a horizontal (SBS_HORZ) or vertical (SBS_VERT)
// bar whose range, page and position are the SB_CTL information the
// default window procedure keeps. Clicks on the arrows and the track and
// dragging the thumb send WM_HSCROLL / WM_VSCROLL to the parent, ending
// with SB_ENDSCROLL; the parent moves the position.
#include "platform/window/ctlcommon.h"
#include "platform/window/scrollinfo.h"

#include <algorithm>

namespace winsys {

namespace {

// Per-window drag state. A grab offset of 0 is valid (the thumb's first pixel), so idle has to be
// negative and the drag test is "below 0".
struct BarState {
    int dragGrab = -1;  // where the thumb was grabbed, -1 when not dragging
};

bool Vertical(HWND h)
{
    return (StyleOf(h) & SBS_VERT) != 0;
}

struct Layout {
    int length;  // along the bar
    int arrow;
    int thumbStart;
    int thumbSize;
};

// Nothing is cached: painting, clicks and drags each measure again, so they agree on the geometry.
// Example: a vertical bar 16 wide and 200 long, range 0..99, page 10, position 45. Arrows are 16,
// the track 168, the thumb 168*10/100 = 16, the room 152, and the thumb starts at 16 + 152*45/90 =
// 92.
Layout Measure(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    Layout l{};
    const bool v = Vertical(h);
    l.length = v ? r.bottom : r.right;
    // Arrows are square until the bar gets too short for two of them; at length 20 and width 16
    // each gets 10 and the track is 0.
    l.arrow = std::min(v ? r.right : r.bottom, l.length / 2);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(h, SB_CTL, &si);
    const int track = std::max(0, l.length - 2 * l.arrow);
    const int range = std::max(1, si.nMax - si.nMin + 1);
    // The product is taken in 64 bits because track times page can exceed an int. Without a page
    // the thumb is as long as an arrow.
    l.thumbSize = si.nPage ? std::max(8, static_cast<int>(static_cast<long long>(track) * si.nPage / range)) : l.arrow;
    // The minimum of 8 can be longer than a short track, so the track has the last word.
    l.thumbSize = std::min(l.thumbSize, track);
    const int span = std::max(1, range - static_cast<int>(std::max<UINT>(si.nPage, 1)) + (si.nPage ? 1 : 0));
    const int room = track - l.thumbSize;
    l.thumbStart =
        l.arrow + (span > 1 ? static_cast<int>(static_cast<long long>(room) * (si.nPos - si.nMin) / (span - 1)) : 0);
    l.thumbStart = std::clamp(l.thumbStart, l.arrow, l.arrow + std::max(0, room));
    return l;
}

// The bar's handle travels in lParam so that a parent with several bars can tell them apart. The
// call is synchronous: the parent has handled the code when this returns.
void Send(HWND h, int code, int pos = 0)
{
    HWND parent = GetParent(h);
    if (parent)
        SendMessageA(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
}

RECT Part(HWND h, int from, int to)
{
    RECT r;
    GetClientRect(h, &r);
    if (Vertical(h))
        return RECT{0, from, r.right, to};
    return RECT{from, 0, to, r.bottom};
}

void Paint(HWND h)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    const RECT& client = paint.client;
    FillRect(dc, &client, GetSysColorBrush(COLOR_SCROLLBAR));
    const Layout l = Measure(h);
    const bool v = Vertical(h);
    RECT a = Part(h, 0, l.arrow);
    DrawFrameControl(dc, &a, DFC_SCROLL, v ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
    RECT b = Part(h, l.length - l.arrow, l.length);
    DrawFrameControl(dc, &b, DFC_SCROLL, v ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
    // With no track left between the arrows there is no thumb to draw.
    if (l.thumbSize > 0) {
        RECT t = Part(h, l.thumbStart, l.thumbStart + l.thumbSize);
        DrawFrameControl(dc, &t, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
}

}  // namespace

LRESULT ScrollBarProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT life = 0;
    if (HandleStateLife<BarState>(h, m, w, l, &life))
        return life;
    BarState* s = ControlState<BarState>(h);
    switch (m) {
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(h); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // SB_LINEUP and SB_LINELEFT share one value, as do the other pairs, so one set of codes serves
    // both directions.
    case WM_KEYDOWN:
        switch (w) {
        case VK_UP:
        case VK_LEFT: Send(h, SB_LINEUP); break;
        case VK_DOWN:
        case VK_RIGHT: Send(h, SB_LINEDOWN); break;
        case VK_PRIOR: Send(h, SB_PAGEUP); break;
        case VK_NEXT: Send(h, SB_PAGEDOWN); break;
        case VK_HOME: Send(h, SB_TOP); break;
        case VK_END: Send(h, SB_BOTTOM); break;
        default: return 0;
        }
        Send(h, SB_ENDSCROLL);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const Layout lay = Measure(h);
        // The signed macros matter in a drag, where the captured mouse can have negative
        // coordinates.
        const int at = Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
        if (at < lay.arrow)
            Send(h, SB_LINEUP);
        else if (at >= lay.length - lay.arrow)
            Send(h, SB_LINEDOWN);
        else if (at < lay.thumbStart)
            Send(h, SB_PAGEUP);
        else if (at >= lay.thumbStart + lay.thumbSize)
            Send(h, SB_PAGEDOWN);
        else {
            // Keeping the offset inside the thumb stops it from jumping to the mouse. SB_ENDSCROLL
            // waits for the button to come up.
            s->dragGrab = at - lay.thumbStart;
            SetCapture(h);
            return 0;
        }
        Send(h, SB_ENDSCROLL);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (s->dragGrab < 0)
            return 0;
        const Layout lay = Measure(h);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(h, SB_CTL, &si);
        // The inverse of Measure. In its example, a thumb grabbed 5 pixels in with the mouse at 97
        // gives 97-5-16 = 76, and 76*90/152 is position 45.
        const int at = (Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l)) - s->dragGrab - lay.arrow;
        const int room = std::max(1, lay.length - 2 * lay.arrow - lay.thumbSize);
        const int maxPos = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
        // The upper bound is raised to nMin because a page larger than the range puts maxPos below
        // it, and clamp needs ordered bounds.
        const int pos = std::clamp(si.nMin + static_cast<int>(static_cast<long long>(at) * (maxPos - si.nMin) / room),
                                   si.nMin, std::max(si.nMin, maxPos));
        if (m == WM_MOUSEMOVE) {
            Send(h, SB_THUMBTRACK, pos);
        } else {
            // The drag ends before the capture is released, since ReleaseCapture itself brings
            // WM_CAPTURECHANGED.
            s->dragGrab = -1;
            ReleaseCapture();
            Send(h, SB_THUMBPOSITION, pos);
            Send(h, SB_ENDSCROLL);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    // Losing the capture to another window drops the drag without a message to the parent.
    case WM_CAPTURECHANGED: s->dragGrab = -1; return 0;
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
    case SBM_SETSCROLLINFO: {
        // The default procedure stores the new values first, so the repaint measures them.
        LRESULT r = DefWindowProcA(h, m, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
