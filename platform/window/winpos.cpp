// Window positions: ShowWindow, SetWindowPos and its deferred form,
// coordinate mapping and hit testing of the window tree.
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>

using namespace winsys;

#define SWP_NOCLIENTSIZE 0x0800u
#define SWP_NOCLIENTMOVE 0x1000u

namespace {

// Invalidates the parent's client area under `area` (the child's window
// rectangle, in the parent's client coordinates) less `keep`, with the
// siblings and their frames there.
void InvalidateParentArea(const Window& child, const RECT& area, const RECT* keep)
{
    gdi::Region part = gdi::Region::FromRect(area);
    if (keep)
        part = gdi::Region::Combine(part, gdi::Region::FromRect(*keep), RGN_DIFF);
    if (!part.Empty())
        InvalidateArea(child.parent, &part, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The owner of a top-level window (null for none); the lock is held.
HWND OwnerOf(HWND top)
{
    const Window* w = FindLocked(top);
    return w ? w->owner : nullptr;
}

// Owned windows stand above their owner, as on Windows: a top-level window
// put below its owner goes just above it, and the windows it owns (and
// theirs) come along to just above it, in their order. `s` is the
// top-level list, topmost first; the lock is held.
void KeepOwnedAbove(std::vector<HWND>& s, HWND moved)
{
    if (HWND owner = OwnerOf(moved)) {
        auto self = std::find(s.begin(), s.end(), moved);
        auto above = std::find(s.begin(), s.end(), owner);
        if (self != s.end() && above != s.end() && self > above) {
            s.erase(self);
            s.insert(std::find(s.begin(), s.end(), owner), moved);
        }
    }
    // Breadth first from the moved window: each owned window goes just
    // above its owner, keeping the order the owned windows had.
    std::vector<HWND> owners{moved};
    for (size_t i = 0; i < owners.size() && i < s.size(); ++i) {
        std::vector<HWND> owned;
        for (HWND h : s)
            if (h != owners[i] && OwnerOf(h) == owners[i])
                owned.push_back(h);
        if (owned.empty())
            continue;
        std::erase_if(s, [&](HWND h) { return std::find(owned.begin(), owned.end(), h) != owned.end(); });
        s.insert(std::find(s.begin(), s.end(), owners[i]), owned.begin(), owned.end());
        owners.insert(owners.end(), owned.begin(), owned.end());
    }
}

}  // namespace

BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible = IsWindowVisible(hWnd);
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE))
        flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE))
        flags &= ~SWP_HIDEWINDOW;
    WINDOWPOS pos{hWnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        pos.x = w->window.left;
        pos.y = w->window.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->window.right - w->window.left;
        pos.cy = w->window.bottom - w->window.top;
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!Find(hWnd))
            return FALSE;
    }
    pos.cx = std::max(pos.cx, 0);
    pos.cy = std::max(pos.cy, 0);
    RECT oldClient, oldWindow;
    {
        std::lock_guard g(Lock());
        oldClient = w->client;
        oldWindow = w->window;
    }
    RECT newWindow{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    bool moved = newWindow.left != oldWindow.left || newWindow.top != oldWindow.top;
    bool sized = (newWindow.right - newWindow.left) != (oldWindow.right - oldWindow.left) ||
                 (newWindow.bottom - newWindow.top) != (oldWindow.bottom - oldWindow.top);
    if (moved || sized || (pos.flags & SWP_FRAMECHANGED)) {
        {
            std::lock_guard g(Lock());
            w->window = newWindow;
        }
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = newWindow;
        p.rgrc[1] = oldWindow;
        p.rgrc[2] = oldClient;
        p.lppos = &pos;
        SendMessageA(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        if (!Find(hWnd))
            return FALSE;
        RECT c = p.rgrc[0];
        c.right = std::max(c.right, c.left);
        c.bottom = std::max(c.bottom, c.top);
        std::lock_guard g(Lock());
        w->client = c;
    }
    bool reordered = false, raised = false;
    if (!(pos.flags & SWP_NOZORDER)) {
        std::lock_guard g(Lock());
        auto& s = Siblings(*w);
        auto old = std::find(s.begin(), s.end(), hWnd);
        ptrdiff_t oldIndex = old - s.begin();
        if (old != s.end())
            s.erase(old);
        auto at = s.begin();
        if (pos.hwndInsertAfter == HWND_BOTTOM)
            at = s.end();
        else if (pos.hwndInsertAfter != HWND_TOP && pos.hwndInsertAfter != HWND_TOPMOST &&
                 pos.hwndInsertAfter != HWND_NOTOPMOST) {
            auto it = std::find(s.begin(), s.end(), pos.hwndInsertAfter);
            at = it == s.end() ? s.begin() : it + 1;
        }
        if (pos.hwndInsertAfter == HWND_TOPMOST)
            w->exStyle |= WS_EX_TOPMOST;
        else if (pos.hwndInsertAfter == HWND_NOTOPMOST)
            w->exStyle &= ~WS_EX_TOPMOST;
        ptrdiff_t newIndex = at - s.begin();
        s.insert(at, hWnd);
        if (!w->parent)
            KeepOwnedAbove(s, hWnd);
        newIndex = std::find(s.begin(), s.end(), hWnd) - s.begin();
        reordered = newIndex != oldIndex;
        raised = newIndex < oldIndex;
    }
    if (pos.flags & SWP_SHOWWINDOW) {
        std::lock_guard g(Lock());
        w->style |= WS_VISIBLE;
    }
    if (pos.flags & SWP_HIDEWINDOW) {
        {
            std::lock_guard g(Lock());
            w->style &= ~WS_VISIBLE;
        }
        // A hidden window gives up the focus and the capture inside it.
        HWND focus = GetFocus();
        if (focus && (focus == hWnd || IsChild(hWnd, focus)))
            SetFocus(w->parent);
        HWND cap = GetCapture();
        if (cap && (cap == hWnd || IsChild(hWnd, cap)))
            ReleaseCapture();
    }
    LayoutChanged();
    bool visible = IsWindowVisible(hWnd);
    if (!(pos.flags & SWP_NOREDRAW)) {
        RECT nowWindow;
        {
            std::lock_guard g(Lock());
            nowWindow = w->window;
        }
        // What the window no longer covers is its parent's (and the
        // siblings' there) to paint again. (A child's rectangles are in its
        // parent's client coordinates.)
        if (w->parent && wasVisible && (!visible || moved || sized)) {
            InvalidateParentArea(*w, oldWindow, visible ? &nowWindow : nullptr);
        }
        // A top-level window keeps its picture when it only moves (the
        // display shows it elsewhere); a child is painted at its new place,
        // and a raised child shows what its siblings covered.
        bool childMoved = w->parent && (moved || raised);
        if (visible && (!wasVisible || sized || childMoved || (pos.flags & SWP_FRAMECHANGED)))
            RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // Lowered: the siblings now above it show their parts again.
        if (visible && reordered && !raised && w->parent)
            InvalidateParentArea(*w, nowWindow, nullptr);
    }
    // WM_MOVE and WM_SIZE follow the client area, which a changed frame
    // (a scroll bar shown or hidden) moves or sizes within an unchanged
    // window.
    RECT newClient;
    {
        std::lock_guard g(Lock());
        newClient = w->client;
    }
    const bool clientMoved = moved || newClient.left != oldClient.left || newClient.top != oldClient.top;
    const bool clientSized = sized || (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
                             (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
    if (!clientMoved)
        pos.flags |= SWP_NOCLIENTMOVE;
    if (!clientSized)
        pos.flags |= SWP_NOCLIENTSIZE;
    {
        std::lock_guard g(Lock());
        pos.x = w->window.left;
        pos.y = w->window.top;
        pos.cx = w->window.right - w->window.left;
        pos.cy = w->window.bottom - w->window.top;
    }
    SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    UINT changes = ((moved || sized) ? kChangedGeometry : 0u) |
                   ((pos.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) ? kChangedVisibility : 0u) |
                   ((pos.flags & SWP_NOZORDER) ? 0u : kChangedZOrder);
    if (auto* backend = CurrentDisplayBackend(); backend && !w->parent && changes && Find(hWnd))
        backend->TopLevelChanged(hWnd, changes);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hWnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hWnd)
{
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {
// The rectangle to go back to, kept from the moment a normal window is
// maximised or minimised.
void RememberNormal(winsys::Window& w)
{
    std::lock_guard g(Lock());
    if (!(w.style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        w.normal = w.window;
        w.hasNormal = true;
    }
}
}  // namespace

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement)
{
    auto w = Find(hWnd);
    if (!w || !placement) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard g(Lock());
    *placement = WINDOWPLACEMENT{};
    placement->length = sizeof(WINDOWPLACEMENT);
    const bool iconic = (w->style & WS_MINIMIZE) != 0, zoomed = (w->style & WS_MAXIMIZE) != 0;
    placement->showCmd = iconic ? SW_SHOWMINIMIZED : zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = (iconic || zoomed) && w->hasNormal ? w->normal : w->window;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement)
{
    auto w = Find(hWnd);
    if (!w || !placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const RECT r = placement->rcNormalPosition;
    {
        // The normal rectangle is set while the window is neither maximised
        // nor minimised, so the show state below starts from it.
        std::lock_guard g(Lock());
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    }
    SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!Find(hWnd))
        return FALSE;
    {
        std::lock_guard g(Lock());
        w->normal = r;
        w->hasNormal = true;
    }
    switch (placement->showCmd) {
    case SW_SHOWMAXIMIZED: ShowWindow(hWnd, SW_SHOWMAXIMIZED); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: ShowWindow(hWnd, placement->showCmd); break;
    case SW_HIDE: ShowWindow(hWnd, SW_HIDE); break;
    default:
        // A normal show state shows only a window that is already visible,
        // so a dialog placed before it is shown appears when its loop
        // shows it.
        if (IsWindowVisible(hWnd))
            ShowWindow(hWnd, SW_SHOWNORMAL);
        break;
    }
    return TRUE;
}

BOOL ShowWindow(HWND hWnd, int cmd)
{
    auto w = Find(hWnd);
    if (!w)
        return FALSE;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    bool activate = !(w->style & WS_CHILD) && (cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_SHOWMAXIMIZED ||
                                               cmd == SW_RESTORE || cmd == SW_SHOWDEFAULT);
    // Minimising and maximising change the style and the size.
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) {
        if (!(w->style & WS_MINIMIZE)) {
            RememberNormal(*w);
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            SendMessageA(hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
    } else if (cmd == SW_SHOWMAXIMIZED) {
        if (!(w->style & WS_MAXIMIZE)) {
            RememberNormal(*w);
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            if (!w->parent)
                SetWindowPos(hWnd, nullptr, 0, 0, GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED),
                             SWP_NOZORDER | SWP_NOACTIVATE);
        }
    } else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWNOACTIVATE) {
        // A maximised top-level window goes back to its normal rectangle
        // (SW_SHOWNOACTIVATE restores too, without activating).
        const bool wasMaximized = (w->style & WS_MAXIMIZE) != 0;
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        if (wasMaximized && w->hasNormal && !w->parent) {
            const RECT r = w->normal;
            SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (!Find(hWnd))
        return wasVisible;
    if (show != wasVisible) {
        SendMessageA(hWnd, WM_SHOWWINDOW, show, 0);
        if (!Find(hWnd))
            return wasVisible;
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    if (!Find(hWnd))
        return wasVisible;
    if (activate && show)
        SetActiveWindow(hWnd);
    else if (!show && GetActiveWindow() == hWnd) {
        // Activation passes to the owner, if any.
        SetActiveWindow(w->owner);
    }
    return wasVisible;
}

// ---- deferred positions ----------------------------------------------------------

namespace {
struct DeferredPositions {
    std::vector<WINDOWPOS> list;
};
}  // namespace

HDWP BeginDeferWindowPos(int count)
{
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* d = new DeferredPositions;
    d->list.reserve(static_cast<size_t>(count));
    return reinterpret_cast<HDWP>(d);
}

HDWP DeferWindowPos(HDWP info, HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto* d = reinterpret_cast<DeferredPositions*>(info);
    if (!d)
        return nullptr;
    if (!Find(hWnd)) {
        // Win32 gives up the whole set here.
        delete d;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (auto& p : d->list)
        if (p.hwnd == hWnd) {
            p = WINDOWPOS{hWnd, insertAfter, x, y, cx, cy, flags};
            return info;
        }
    d->list.push_back(WINDOWPOS{hWnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info)
{
    auto* d = reinterpret_cast<DeferredPositions*>(info);
    if (!d)
        return FALSE;
    BOOL ok = TRUE;
    for (auto& p : d->list)
        if (Find(p.hwnd) && !SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags))
            ok = FALSE;
    delete d;
    return ok;
}

// ---- coordinates -------------------------------------------------------------------------

BOOL GetWindowRect(HWND hWnd, RECT* rect)
{
    auto w = Find(hWnd);
    if (!w || !rect)
        return FALSE;
    std::lock_guard g(Lock());
    POINT o = WindowOrigin(*w);
    *rect = RECT{o.x, o.y, o.x + (w->window.right - w->window.left), o.y + (w->window.bottom - w->window.top)};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* rect)
{
    auto w = Find(hWnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* pt)
{
    auto w = Find(hWnd);
    if (!w || !pt)
        return FALSE;
    std::lock_guard g(Lock());
    POINT o = ClientOrigin(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* pt)
{
    auto w = Find(hWnd);
    if (!w || !pt)
        return FALSE;
    std::lock_guard g(Lock());
    POINT o = ClientOrigin(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    if (from && from != GetDesktopWindow() && !ClientToScreen(from, &a))
        return 0;
    if (to && to != GetDesktopWindow() && !ClientToScreen(to, &b))
        return 0;
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

BOOL GetWindowSurfaceGeometry(HWND hWnd, HWND* root, RECT* client, RECT* window)
{
    auto w = Find(hWnd);
    if (!w)
        return FALSE;
    HWND r = GetAncestor(hWnd, GA_ROOT);
    auto rw = Find(r);
    if (!rw)
        return FALSE;
    std::lock_guard g(Lock());
    POINT ro = WindowOrigin(*rw);
    POINT wo = WindowOrigin(*w);
    POINT co = ClientOrigin(*w);
    if (root)
        *root = r;
    if (window)
        *window = RECT{wo.x - ro.x, wo.y - ro.y, wo.x - ro.x + (w->window.right - w->window.left),
                       wo.y - ro.y + (w->window.bottom - w->window.top)};
    if (client)
        *client = RECT{co.x - ro.x, co.y - ro.y, co.x - ro.x + (w->client.right - w->client.left),
                       co.y - ro.y + (w->client.bottom - w->client.top)};
    return TRUE;
}

// Whether a window of the calling thread calls itself see-through at the
// point (HTTRANSPARENT): the mouse goes to the windows beneath it. Another
// thread's window is not asked, as on Windows.
static bool SeeThrough(HWND h, const Window& w, POINT screen)
{
    return w.thread == GetCurrentThreadId() &&
           SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT;
}

static HWND ChildAt(const std::vector<HWND>& list, POINT screen, UINT flags, bool deep)
{
    for (HWND h : list) {
        auto w = Find(h);
        if (!w)
            continue;
        if (!(w->style & WS_VISIBLE) && (flags & CWP_SKIPINVISIBLE))
            continue;
        if ((w->style & WS_DISABLED) && (flags & CWP_SKIPDISABLED))
            continue;
        if ((w->exStyle & WS_EX_TRANSPARENT) && (flags & CWP_SKIPTRANSPARENT))
            continue;
        RECT r;
        GetWindowRect(h, &r);
        if (!PtInRect(&r, screen))
            continue;
        // Outside its window region the point is the windows' below.
        gdi::Region shape;
        if (WindowShape(h, &shape) && !shape.Contains(screen.x - r.left, screen.y - r.top))
            continue;
        if (deep) {
            std::vector<HWND> kids;
            {
                std::lock_guard g(Lock());
                kids = w->children;
            }
            POINT c = {0, 0};
            ClientToScreen(h, &c);
            RECT cr;
            GetClientRect(h, &cr);
            OffsetRect(&cr, c.x, c.y);
            if (PtInRect(&cr, screen))
                if (HWND k = ChildAt(kids, screen, flags, true))
                    return k;
            if (SeeThrough(h, *w, screen))
                continue;
        }
        return h;
    }
    return nullptr;
}

HWND WindowFromPoint(POINT pt)
{
    std::vector<HWND> top;
    {
        std::lock_guard g(Lock());
        top = TopLevel();
    }
    // Topmost windows first.
    std::stable_partition(top.begin(), top.end(), [](HWND h) {
        auto w = Find(h);
        return w && (w->exStyle & WS_EX_TOPMOST);
    });
    return ChildAt(top, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT, true);
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags)
{
    auto p = Find(parent);
    if (!p)
        return nullptr;
    RECT cr;
    GetClientRect(parent, &cr);
    if (!PtInRect(&cr, pt))
        return nullptr;
    ClientToScreen(parent, &pt);
    std::vector<HWND> kids;
    {
        std::lock_guard g(Lock());
        kids = p->children;
    }
    HWND k = ChildAt(kids, pt, flags, false);
    return k ? k : parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    return ChildWindowFromPointEx(parent, pt, CWP_ALL);
}
