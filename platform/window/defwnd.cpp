// The default window procedure: the behaviour every window has unless its
// own procedure answers a message itself.
#include "platform/gdi/wingdi.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

namespace {

// The client rectangle for a window rectangle, from the window's style.
RECT ClientFromWindow(const Window& w, RECT r)
{
    RECT in{0, 0, 0, 0};
    RECT zero{0, 0, 0, 0};
    RECT adj = zero;
    AdjustWindowRectEx(&adj, w.style, FALSE, w.exStyle);
    in = RECT{-adj.left, -adj.top, adj.right, adj.bottom};
    r.left += in.left;
    r.top += in.top;
    r.right -= in.right;
    r.bottom -= in.bottom;
    if (w.style & WS_VSCROLL)
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w.style & WS_HSCROLL)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

LRESULT HitTest(const Window& w, POINT screen)
{
    RECT wr;
    GetWindowRect(w.handle, &wr);
    if (!PtInRect(&wr, screen))
        return HTNOWHERE;
    POINT c{0, 0};
    ClientToScreen(w.handle, &c);
    RECT cr{c.x, c.y, c.x + (w.client.right - w.client.left), c.y + (w.client.bottom - w.client.top)};
    if (PtInRect(&cr, screen))
        return HTCLIENT;
    if (w.style & WS_THICKFRAME) {
        int f = GetSystemMetrics(SM_CXFRAME);
        bool left = screen.x < wr.left + f, right = screen.x >= wr.right - f;
        bool top = screen.y < wr.top + f, bottom = screen.y >= wr.bottom - f;
        if (top)
            return left ? HTTOPLEFT : (right ? HTTOPRIGHT : HTTOP);
        if (bottom)
            return left ? HTBOTTOMLEFT : (right ? HTBOTTOMRIGHT : HTBOTTOM);
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    if ((w.style & WS_VSCROLL) && screen.x >= cr.right && screen.y >= cr.top && screen.y < cr.bottom)
        return HTVSCROLL;
    if ((w.style & WS_HSCROLL) && screen.y >= cr.bottom && screen.x >= cr.left && screen.x < cr.right)
        return HTHSCROLL;
    if ((w.style & WS_CAPTION) == WS_CAPTION && screen.y < cr.top) {
        RECT adj{0, 0, 0, 0};
        AdjustWindowRectEx(&adj, w.style & ~WS_CAPTION, FALSE, w.exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
        int top = wr.top - adj.top;
        int captionBottom = top + GetSystemMetrics(SM_CYCAPTION) - 1;
        if (screen.y >= top && screen.y < captionBottom) {
            int right = wr.right + adj.left;  // adj.left is negative
            int button = GetSystemMetrics(SM_CXSIZE);
            if ((w.style & WS_SYSMENU) && screen.x >= right - button)
                return HTCLOSE;
            if ((w.style & WS_SYSMENU) && screen.x < wr.left - adj.left + GetSystemMetrics(SM_CXSMICON) + 2)
                return HTSYSMENU;
            return HTCAPTION;
        }
    }
    return HTBORDER;
}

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

LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto w = Find(hWnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r)
            *r = ClientFromWindow(*w, *r);
        return 0;
    }
    case WM_NCHITTEST: return HitTest(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETTEXT: w->text = lParam ? reinterpret_cast<const char*>(lParam) : ""; return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0)
            return 0;
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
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
        if (value <= COLOR_MENUBAR + 1) {
            HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int>(value) - 1));
            FillRect(hdc, &r, solid);
            DeleteObject(solid);
        } else {
            FillRect(hdc, &r, brush);
        }
        return 1;
    }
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
    case WM_NCACTIVATE:
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_MOUSEWHEEL:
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
    case WM_NCRBUTTONUP: SendMessageA(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), lParam); return 0;
    case WM_NCLBUTTONDOWN:
        // Caption and frame: the window becomes active; moving and sizing
        // follow the mouse through the capture (see WM_MOUSEMOVE below).
        if (!(w->style & WS_CHILD))
            SetActiveWindow(hWnd);
        if (wParam == HTCAPTION || (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)) {
            w->dragHit = static_cast<int>(wParam);
            w->dragStart = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            GetWindowRect(hWnd, &w->dragRect);
            SetCapture(hWnd);
        } else if (wParam == HTCLOSE) {
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        }
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (!w->dragHit || GetCapture() != hWnd)
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, &p);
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
                LONG cx = std::max(std::min(r.right - r.left, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
                LONG cy = std::max(std::min(r.bottom - r.top, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
                bool leftEdge = w->dragHit == HTLEFT || w->dragHit == HTTOPLEFT || w->dragHit == HTBOTTOMLEFT;
                bool topEdge = w->dragHit == HTTOP || w->dragHit == HTTOPLEFT || w->dragHit == HTTOPRIGHT;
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
        if (msg == WM_LBUTTONUP && IsWindow(hWnd)) {
            w->dragHit = 0;
            ReleaseCapture();
        }
        return 0;
    }
    case WM_CAPTURECHANGED: w->dragHit = 0; return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageA(GetAncestor(hWnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO: return 0;
    }
    return 0;
}
