// Invalid areas, WM_PAINT and the window DCs the drawing layer provides.
#include "platform/kernel/thread.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

namespace {

WindowDCProvider g_getDC = nullptr;
WindowDCRelease g_releaseDC = nullptr;

RECT ClientBox(const Window& w)
{
    return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

// Adds r (client coordinates) to the invalid list, dropping rectangles it
// covers; the list stays small because covered parts merge.
void AddInvalid(Window& w, const RECT& r)
{
    for (auto& old : w.invalid) {
        RECT u;
        IntersectRect(&u, &old, &r);
        if (EqualRect(&u, &r))
            return;  // already invalid
    }
    auto covered = [&](const RECT& old) {
        RECT u;
        IntersectRect(&u, &old, &r);
        return EqualRect(&u, &old) != 0;
    };
    w.invalid.erase(std::remove_if(w.invalid.begin(), w.invalid.end(), covered), w.invalid.end());
    if (w.invalid.size() >= 32) {
        // Too many pieces: keep their bounding rectangle.
        RECT b = r;
        for (auto& old : w.invalid)
            UnionRect(&b, &b, &old);
        w.invalid.assign(1, b);
        return;
    }
    w.invalid.push_back(r);
}

// Removes r from the invalid list (rectangles split into what remains).
void RemoveInvalid(Window& w, const RECT& r)
{
    std::vector<RECT> out;
    for (auto& a : w.invalid) {
        RECT i;
        if (!IntersectRect(&i, &a, &r)) {
            out.push_back(a);
            continue;
        }
        if (a.top < i.top)
            out.push_back(RECT{a.left, a.top, a.right, i.top});
        if (i.bottom < a.bottom)
            out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
        if (a.left < i.left)
            out.push_back(RECT{a.left, i.top, i.left, i.bottom});
        if (i.right < a.right)
            out.push_back(RECT{i.right, i.top, a.right, i.bottom});
    }
    w.invalid.swap(out);
}

RECT Bounds(const std::vector<RECT>& list)
{
    RECT b{0, 0, 0, 0};
    for (auto& r : list)
        UnionRect(&b, &b, &r);
    return b;
}

void Invalidate(HWND hWnd, const RECT* rect, UINT flags)
{
    auto w = Find(hWnd);
    if (!w || !IsWindowVisible(hWnd))
        return;
    RECT box = ClientBox(*w);
    RECT r = box;
    if (rect && !IntersectRect(&r, rect, &box))
        return;
    std::vector<HWND> kids;
    {
        std::lock_guard g(Lock());
        if (flags & RDW_INVALIDATE) {
            AddInvalid(*w, r);
            if (flags & RDW_ERASE)
                w->erasePending = true;
        } else if (flags & RDW_VALIDATE) {
            RemoveInvalid(*w, r);
            if (w->invalid.empty())
                w->erasePending = false;
        }
        bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
        if (children)
            kids = w->children;
    }
    for (HWND k : kids) {
        auto c = Find(k);
        if (!c)
            continue;
        // The part of r over the child, in the child's client coordinates.
        RECT kr = c->client;
        RECT i;
        if (!IntersectRect(&i, &kr, &r))
            continue;
        OffsetRect(&i, -kr.left, -kr.top);
        Invalidate(k, &i, flags);
    }
    if (flags & RDW_INVALIDATE)
        Wake(w->thread);
}

}  // namespace

namespace winsys {

HWND FindWindowToPaint(DWORD thread, HWND filter)
{
    std::lock_guard g(Lock());
    // Parents before their children, and among siblings the bottom one
    // first, so that the top of the z-order is painted last.
    std::vector<HWND> stack(TopLevel().begin(), TopLevel().end());
    while (!stack.empty()) {
        HWND h = stack.back();
        stack.pop_back();
        auto w = Find(h);
        if (!w)
            continue;
        if (w->thread == thread && !w->invalid.empty() && (!filter || filter == h || IsChild(filter, h)))
            return h;
        stack.insert(stack.end(), w->children.begin(), w->children.end());
    }
    return nullptr;
}

}  // namespace winsys

BOOL RedrawWindow(HWND hWnd, const RECT* rect, void*, UINT flags)
{
    if (!Find(hWnd))
        return FALSE;
    Invalidate(hWnd, rect, flags);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(hWnd);
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase)
{
    if (!Find(hWnd))
        return FALSE;
    Invalidate(hWnd, rect, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* rect)
{
    if (!Find(hWnd))
        return FALSE;
    Invalidate(hWnd, rect, RDW_VALIDATE | RDW_NOCHILDREN);
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, RECT* rect, BOOL erase)
{
    auto w = Find(hWnd);
    if (!w)
        return FALSE;
    RECT b;
    bool pending;
    {
        std::lock_guard g(Lock());
        b = Bounds(w->invalid);
        pending = w->erasePending;
    }
    if (rect)
        *rect = b;
    if (erase && pending && !IsRectEmpty(&b)) {
        w->erasePending = false;
        HDC dc = GetDC(hWnd);
        SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(hWnd, dc);
    }
    return !IsRectEmpty(&b);
}

int GetUpdateRects(HWND hWnd, RECT* rects, int maxCount)
{
    auto w = Find(hWnd);
    if (!w)
        return 0;
    std::lock_guard g(Lock());
    auto& list = w->inPaint ? w->painting : w->invalid;
    int n = static_cast<int>(list.size());
    for (int i = 0; rects && i < n && i < maxCount; ++i)
        rects[i] = list[static_cast<size_t>(i)];
    return n;
}

BOOL UpdateWindow(HWND hWnd)
{
    if (!Find(hWnd))
        return FALSE;
    // Paints the window and then its children, each while it stays invalid.
    for (HWND h; (h = FindWindowToPaint(GetCurrentThreadId(), hWnd)) != nullptr;) {
        SendMessageA(h, WM_PAINT, 0, 0);
        if (auto w = Find(h); w && !w->invalid.empty()) {
            std::lock_guard g(Lock());
            w->invalid.clear();
            w->erasePending = false;
        }
    }
    return TRUE;
}

void SetWindowDCProvider(WindowDCProvider get, WindowDCRelease release)
{
    g_getDC = get;
    g_releaseDC = release;
}

HDC GetDC(HWND hWnd)
{
    if (hWnd && !Find(hWnd))
        return nullptr;
    return g_getDC ? g_getDC(hWnd, TRUE, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hWnd)
{
    if (hWnd && !Find(hWnd))
        return nullptr;
    return g_getDC ? g_getDC(hWnd, FALSE, nullptr) : nullptr;
}

int ReleaseDC(HWND hWnd, HDC hdc)
{
    if (!hdc)
        return 0;
    int released = g_releaseDC ? g_releaseDC(hWnd, hdc) : 0;
    if (auto* backend = CurrentDisplayBackend(); backend && hWnd)
        backend->WindowDrawn(hWnd);
    return released;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps)
{
    auto w = Find(hWnd);
    if (!w || !ps)
        return nullptr;
    std::memset(ps, 0, sizeof *ps);
    bool erase;
    {
        std::lock_guard g(Lock());
        ps->rcPaint = Bounds(w->invalid);
        erase = w->erasePending;
        w->erasePending = false;
        // The window is valid from here; the rectangles stay readable
        // through GetUpdateRects until EndPaint.
        w->painting.swap(w->invalid);
        w->invalid.clear();
        w->inPaint = true;
    }
    HideCaret(hWnd);
    ps->hdc = g_getDC ? g_getDC(hWnd, TRUE, &ps->rcPaint) : nullptr;
    ps->fErase = TRUE;
    if (erase && !IsRectEmpty(&ps->rcPaint))
        ps->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps)
{
    if (ps && ps->hdc)
        ReleaseDC(hWnd, ps->hdc);
    auto w = FindAny(hWnd);
    if (!w)
        return FALSE;
    {
        std::lock_guard g(Lock());
        w->painting.clear();
        w->inPaint = false;
    }
    ShowCaret(hWnd);
    return TRUE;
}
