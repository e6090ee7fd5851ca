// The default window procedure: the behaviour every window has unless its
// own procedure answers a message itself.
#include "platform/gdi/wingdi.h"
#include "platform/window/ncpaint.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

namespace {

// The client rectangle for a window rectangle, from the window's style.
RECT ClientFromWindow(const Window& w, RECT r)
{
    NonClientLayout l =
        LayOutNonClient(w.style, w.exStyle, r.right - r.left, r.bottom - r.top, MenuBarHeight(w.handle));
    // LayOutNonClient works from the window's own corner, so the result moves back to where r
    // lies.
    OffsetRect(&l.client, r.left, r.top);
    return l.client;
}

// The window a key message went to: the focus window, or the active one
// when nothing has the focus. Windows that pass keys on to their owners
// hand them to the default procedure too, and only the first counts.
bool TookTheKey(HWND hWnd)
{
    HWND focus = GetFocus();
    return focus ? focus == hWnd : hWnd == GetActiveWindow();
}

// Sorts a screen point into a hit code, testing in order of precedence. Client area and menu bar
// come first; the sizing frame comes before scroll bars, buttons and caption, so the outer pixels
// resize even where those parts reach the edge. A point inside the window that matches none of
// them is HTBORDER.
LRESULT HitTest(const Window& w, POINT screen)
{
    RECT wr;
    GetWindowRect(w.handle, &wr);
    if (!PtInRect(&wr, screen))
        return HTNOWHERE;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    NonClientLayout l = LayOutNonClient(w.style, w.exStyle, width, height, MenuBarHeight(w.handle));
    if (PtInRect(&l.client, p))
        return HTCLIENT;
    if (PtInRect(&l.menuBar, p))
        return HTMENU;
    if (w.style & WS_THICKFRAME) {
        // One thickness serves both axes. With f = 4 and a width of 200, x from 0 to 3 is the left
        // edge and 196 to 199 the right; where two edges meet, the corner code wins.
        int f = GetSystemMetrics(SM_CXFRAME);
        bool left = p.x < f, right = p.x >= width - f;
        bool top = p.y < f, bottom = p.y >= height - f;
        if (top)
            return left ? HTTOPLEFT : (right ? HTTOPRIGHT : HTTOP);
        if (bottom)
            return left ? HTBOTTOMLEFT : (right ? HTBOTTOMRIGHT : HTBOTTOM);
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    if (PtInRect(&l.vscroll, p))
        return HTVSCROLL;
    if (PtInRect(&l.hscroll, p))
        return HTHSCROLL;
    if (PtInRect(&l.close, p))
        return HTCLOSE;
    if (PtInRect(&l.maximize, p))
        return HTMAXBUTTON;
    if (PtInRect(&l.minimize, p))
        return HTMINBUTTON;
    if (PtInRect(&l.caption, p)) {
        if ((w.style & WS_SYSMENU) && p.x < l.caption.left + GetSystemMetrics(SM_CXSMICON) + 2)
            return HTSYSMENU;
        return HTCAPTION;
    }
    return HTBORDER;
}

// Scroll-bar clicks: an arrow scrolls a line, the track a page, and the
// thumb follows the mouse until the button is released.
void SendScroll(HWND hWnd, int bar, int code, int pos = 0)
{
    // The position has only the high 16 bits of wParam: 70000 arrives as 4464.
    SendMessageA(hWnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Answers false when the layout leaves the bar empty. *barRect counts from the window's corner and
// *windowRect is in screen coordinates, so callers subtract the second's corner from a mouse point
// before comparing.
bool ScrollBarOf(const Window& w, int bar, RECT* barRect, RECT* windowRect)
{
    RECT wr;
    GetWindowRect(w.handle, &wr);
    NonClientLayout l =
        LayOutNonClient(w.style, w.exStyle, wr.right - wr.left, wr.bottom - wr.top, MenuBarHeight(w.handle));
    *barRect = bar == SB_VERT ? l.vscroll : l.hscroll;
    *windowRect = wr;
    return !IsRectEmpty(barRect);
}

// Handles a press on a bar. On the thumb it just records the bar and the grab offset and takes the
// capture; the WM_MOUSEMOVE and WM_LBUTTONUP cases then do the scrolling. Elsewhere it sends one
// line or page step, then SB_ENDSCROLL. A disabled bar ignores the press.
void ScrollBarClick(Window& w, int bar, POINT screen)
{
    RECT r, wr;
    if (!ScrollBarOf(w, bar, &r, &wr))
        return;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    bool known = GetScrollInfo(w.handle, bar, &si) != 0;
    ScrollBarLayout s = LayOutScrollBar(r, bar == SB_VERT, known ? &si : nullptr);
    if (!s.enabled)
        return;
    HWND h = w.handle;
    if (PtInRect(&s.thumb, p)) {
        w.scrollDragBar = bar;
        w.scrollDragGrab = bar == SB_VERT ? p.y - s.thumb.top : p.x - s.thumb.left;
        SetCapture(h);
        return;
    }
    // What is neither arrow nor thumb is track, and the side of the thumb decides the direction.
    // The LINEUP and PAGEUP codes equal LINELEFT and PAGELEFT, so they serve the horizontal bar
    // too.
    int code = PtInRect(&s.arrow1, p)                                      ? SB_LINEUP
               : PtInRect(&s.arrow2, p)                                    ? SB_LINEDOWN
               : (bar == SB_VERT ? p.y < s.thumb.top : p.x < s.thumb.left) ? SB_PAGEUP
                                                                           : SB_PAGEDOWN;
    SendScroll(h, bar, code);
    if (IsWindow(h))
        SendScroll(h, bar, SB_ENDSCROLL);
}

// The position the dragged thumb stands for, with the mouse at `screen`.
int ThumbPosition(const Window& w, POINT screen)
{
    RECT r, wr;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (!ScrollBarOf(w, w.scrollDragBar, &r, &wr) || !GetScrollInfo(w.handle, w.scrollDragBar, &si))
        return 0;
    bool vertical = w.scrollDragBar == SB_VERT;
    ScrollBarLayout s = LayOutScrollBar(r, vertical, &si);
    // Taking off the grab offset keeps the thumb under the point where it was caught: caught 5
    // pixels down, a mouse 25 into the track means 20.
    int at = (vertical ? screen.y - wr.top - s.track.top : screen.x - wr.left - s.track.left) - w.scrollDragGrab;
    at = std::clamp(at, 0, std::max(s.trackLength, 0));
    if (s.trackLength <= 0)
        return s.first;
    // Linear from first at 0 to last at trackLength, rounded to nearest by adding half the length.
    // With first 0, last 100 and length 200, at = 51 gives (5100 + 100) / 200 = 26. The long long
    // product keeps large ranges from overflowing.
    return s.first +
           static_cast<int>((static_cast<long long>(at) * (s.last - s.first) + s.trackLength / 2) / s.trackLength);
}

// The caption drawn anew at once, as Windows does, without WM_NCPAINT.
void RedrawFrameNow(HWND hWnd)
{
    if (IsWindowVisible(hWnd))
        DrawNonClient(hWnd);
}

// Null for a hit that isn't a sizing edge or corner; WM_SETCURSOR then shows the arrow.
HCURSOR SizingCursor(LRESULT hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursorA(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursorA(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return LoadCursorA(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursorA(nullptr, IDC_SIZENESW);
    }
    return nullptr;
}

}  // namespace

// Answers a message for the window. Many cases send further messages, whose handlers may destroy
// the window, hence the IsWindow tests along the way. Moving, sizing and thumb dragging span
// several messages: WM_NCLBUTTONDOWN stores the start in dragHit or scrollDragBar and takes the
// capture, WM_MOUSEMOVE and WM_LBUTTONUP act on it, and WM_CAPTURECHANGED cancels it. An unknown
// handle or an unhandled message answers 0.
LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto w = Find(hWnd);
    if (!w)
        return 0;
    if (LRESULT answer = 0; winsys::DefScrollBarMessage(hWnd, msg, wParam, lParam, &answer))
        return answer;
    switch (msg) {
    case WM_NCCREATE: {
        // A name given as a resource number is no string pointer and isn't read. TRUE lets
        // creation go on.
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    // With wParam TRUE, lParam points to NCCALCSIZE_PARAMS, whose first member starts with the
    // window rectangle, so one cast serves both forms. The rectangle is changed in place.
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r)
            *r = ClientFromWindow(*w, *r);
        return 0;
    }
    case WM_NCHITTEST: return HitTest(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared; a plain
        // border has no title to redraw.
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            RedrawFrameNow(hWnd);
        return TRUE;
    case WM_NCPAINT: DrawNonClient(hWnd); return 0;
    case WM_NCACTIVATE:
        w->ncActive = wParam != FALSE;
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            RedrawFrameNow(hWnd);
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0)
            return 0;
        // One place is kept for the zero: "Hello" with wParam 4 gives "Hel" and answers 3.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Beginning and ending the paint validates the update region; without it WM_PAINT would
        // come again and again.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The class brush fills the client area; a brush value of 1..31 is
        // a system colour index plus one.
        HBRUSH brush = w->cls->background;
        auto hdc = reinterpret_cast<HDC>(wParam);
        if (!brush)
            return 0;
        if (!hdc)
            return 1;
        RECT r;
        GetClientRect(hWnd, &r);
        auto value = reinterpret_cast<uintptr_t>(brush);
        // A small value is an index, not a handle: 6 means system colour 5. The brush made for it
        // is deleted here, while a real class brush belongs to the class.
        if (value <= COLOR_MENUBAR + 1) {
            HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
            FillRect(hdc, &r, solid);
            DeleteObject(solid);
        } else {
            FillRect(hdc, &r, brush);
        }
        return 1;
    }
    // WM_MOVE and WM_SIZE are sent from here, so a procedure that keeps this message to itself
    // gets neither from it. The flag bits tested below say what did not change; a clear bit means
    // the message is due.
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        if (!(pos->flags & 0x1000u))  // client moved
            SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
        if (!(pos->flags & 0x0800u) && IsWindow(hWnd)) {  // client sized
            WPARAM kind =
                (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : ((w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED);
            SendMessageA(hWnd, WM_SIZE, kind,
                         MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        }
        return 0;
    }
    case WM_SETCURSOR: {
        // A child asks its parent first.
        if ((w->style & WS_CHILD) && w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        auto hit = static_cast<SHORT>(LOWORD(lParam));
        if (hit == HTCLIENT) {
            if (w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        }
        if (HCURSOR c = SizingCursor(hit)) {
            SetCursor(c);
            return TRUE;
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent) {
            LRESULT r = SendMessageA(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
            SetFocus(hWnd);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_INPUTLANGCHANGE: {
        // Passed on to the first-level children.
        std::vector<HWND> kids;
        {
            std::lock_guard g(Lock());
            // Copied under the lock and sent without it, since a child's handler may change the
            // list.
            kids = w->children;
        }
        for (HWND k : kids)
            SendMessageA(k, msg, wParam, lParam);
        return TRUE;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
        // Passed up to the parent of a child window.
        if ((w->style & WS_CHILD) && w->parent)
            return SendMessageA(w->parent, msg, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, &p);
        SendMessageA(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    // Non-client messages already carry screen coordinates, as WM_CONTEXTMENU wants, so lParam
    // goes on unchanged; WM_RBUTTONUP has to convert its client point first.
    case WM_NCRBUTTONUP: SendMessageA(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), lParam); return 0;
    case WM_NCLBUTTONDOWN:
        // Caption and frame: the window becomes active; moving and sizing
        // follow the mouse through the capture (see WM_MOUSEMOVE below).
        if (!(w->style & WS_CHILD))
            SetActiveWindow(hWnd);
        // The sizing codes HTLEFT to HTBOTTOMRIGHT run without gaps from 10 to 17. The start point
        // and rectangle are stored in screen coordinates.
        if (wParam == HTCAPTION || (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)) {
            w->dragHit = static_cast<int>(wParam);
            w->dragStart = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            GetWindowRect(hWnd, &w->dragRect);
            SetCapture(hWnd);
        } else if (wParam == HTMENU) {
            MenuBarPress(hWnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        } else if (wParam == HTCLOSE) {
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        } else if (wParam == HTMAXBUTTON) {
            SendMessageA(hWnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        } else if (wParam == HTMINBUTTON) {
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
        } else if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            ScrollBarClick(*w, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                           POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        // scrollDragBar is -1 when idle, because SB_HORZ is 0. The thumb drag is checked before a
        // window drag, and the capture must still be this window's.
        if (w->scrollDragBar >= 0 && GetCapture() == hWnd) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hWnd, &p);
            int bar = w->scrollDragBar, pos = ThumbPosition(*w, p);
            // The full position goes to SetScrollInfo as the track position, as the message that
            // follows has room for 16 bits only.
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, pos};
            SetScrollInfo(hWnd, bar, &si, FALSE);
            SendScroll(hWnd, bar, msg == WM_MOUSEMOVE ? SB_THUMBTRACK : SB_THUMBPOSITION, pos);
            if (msg == WM_LBUTTONUP && IsWindow(hWnd)) {
                // The drag ends before ReleaseCapture, and bar was copied earlier so that
                // SB_ENDSCROLL still names the right one.
                w->scrollDragBar = -1;
                ReleaseCapture();
                SendScroll(hWnd, bar, SB_ENDSCROLL);
            }
            return 0;
        }
        if (!w->dragHit || GetCapture() != hWnd)
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, &p);
        // The distance is taken from the start of the drag and applied to the starting rectangle,
        // so steps don't add up: pressed at x 100 and now at 130, a left edge of 50 goes to 80,
        // however many moves came between.
        int dx = p.x - w->dragStart.x, dy = p.y - w->dragStart.y;
        RECT r = w->dragRect;
        switch (w->dragHit) {
        case HTCAPTION: OffsetRect(&r, dx, dy); break;
        default:
            if (w->dragHit == HTLEFT || w->dragHit == HTTOPLEFT || w->dragHit == HTBOTTOMLEFT)
                r.left += dx;
            if (w->dragHit == HTRIGHT || w->dragHit == HTTOPRIGHT || w->dragHit == HTBOTTOMRIGHT)
                r.right += dx;
            if (w->dragHit == HTTOP || w->dragHit == HTTOPLEFT || w->dragHit == HTTOPRIGHT)
                r.top += dy;
            if (w->dragHit == HTBOTTOM || w->dragHit == HTBOTTOMLEFT || w->dragHit == HTBOTTOMRIGHT)
                r.bottom += dy;
            {
                // The tracking limits hold, moving the edge being dragged.
                MINMAXINFO mmi = QueryMinMaxInfo(hWnd);
                // The minimum is applied last and wins if the limits conflict.
                LONG cx = std::max(std::min(r.right - r.left, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
                LONG cy = std::max(std::min(r.bottom - r.top, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
                bool leftEdge = w->dragHit == HTLEFT || w->dragHit == HTTOPLEFT || w->dragHit == HTBOTTOMLEFT;
                bool topEdge = w->dragHit == HTTOP || w->dragHit == HTTOPLEFT || w->dragHit == HTTOPRIGHT;
                // The edge opposite the dragged one stays put. Dragging the left edge to 100 with
                // the right at 150 and a minimum of 120 gives left = 150 - 120 = 30.
                if (leftEdge)
                    r.left = r.right - cx;
                else
                    r.right = r.left + cx;
                if (topEdge)
                    r.top = r.bottom - cy;
                else
                    r.bottom = r.top + cy;
                if (!IsWindow(hWnd))
                    return 0;
                // The procedure may clamp the rectangle being sized.
                static const int kEdge[] = {0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0,
                                            WMSZ_LEFT,
                                            WMSZ_RIGHT,
                                            WMSZ_TOP,
                                            WMSZ_TOPLEFT,
                                            WMSZ_TOPRIGHT,
                                            WMSZ_BOTTOM,
                                            WMSZ_BOTTOMLEFT,
                                            WMSZ_BOTTOMRIGHT};
                // The table is indexed by hit code, with ten unused places ahead of HTLEFT at 10.
                // The rectangle is passed by pointer, so a handler's changes reach SetWindowPos
                // below.
                SendMessageA(hWnd, WM_SIZING, static_cast<WPARAM>(kEdge[w->dragHit]), reinterpret_cast<LPARAM>(&r));
            }
        }
        if (w->dragHit == HTCAPTION)
            SendMessageA(hWnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        if (!IsWindow(hWnd))
            return 0;
        POINT o{r.left, r.top};
        if (w->parent)
            ScreenToClient(w->parent, &o);
        SetWindowPos(hWnd, nullptr, o.x, o.y, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        // The release applies its own last position first, then ends the drag.
        if (msg == WM_LBUTTONUP && IsWindow(hWnd)) {
            w->dragHit = 0;
            ReleaseCapture();
        }
        return 0;
    }
    // Losing the capture drops both kinds of drag; the window stays where the last move put it.
    case WM_CAPTURECHANGED:
        w->dragHit = 0;
        w->scrollDragBar = -1;
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are reserved for the system's use and must be masked off, or a code
        // such as 0xF061 would miss SC_CLOSE.
        switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE, so the window's procedure can refuse.
        case SC_CLOSE: SendMessageA(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); break;
        }
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter open the menu bar's item with that letter.
        if ((lParam & (1 << 29)) && TookTheKey(hWnd))
            MenuBarMnemonic(GetAncestor(hWnd, GA_ROOT), static_cast<unsigned char>(wParam));
        return 0;
    // Bit 29 of lParam says Alt is down, bit 30 that the key was down before, so auto-repeat
    // doesn't trigger F10 again. Both keys act on the root window, so Alt+F4 in a child asks the
    // whole top-level window to close.
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageA(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        // F10 alone puts the keyboard on the menu bar.
        if (wParam == VK_F10 && !(lParam & (1 << 30)) && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
            TookTheKey(hWnd))
            MenuBarKeyboard(GetAncestor(hWnd, GA_ROOT), 0, false);
        return 0;
    case WM_SYSKEYUP:
        // So does Alt pressed and released alone.
        if (wParam == VK_MENU && (lParam & kAltAloneFlag) && TookTheKey(hWnd))
            MenuBarKeyboard(GetAncestor(hWnd, GA_ROOT), 0, false);
        return 0;
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO: return 0;
    }
    return 0;
}
