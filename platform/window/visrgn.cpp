// Visible regions: where the DCs of a window may draw on the surface of
// its top-level window. Top-level windows have surfaces of their own, so
// they never clip one another; the display stacks them.
#include "platform/window/winstate.h"

namespace winsys {

RECT SurfaceRect(const Window& w, bool client)
{
    const RECT& r = client ? w.client : w.window;
    POINT o{r.left, r.top};
    const Window* cur = &w;
    // The windows stay in the table while the lock is held.
    while (cur->parent) {
        const Window* p = FindAny(cur->parent).get();
        if (!p)
            break;
        o.x += p->client.left;
        o.y += p->client.top;
        cur = p;
    }
    o.x -= cur->window.left;
    o.y -= cur->window.top;
    return RECT{o.x, o.y, o.x + (r.right - r.left), o.y + (r.bottom - r.top)};
}

gdi::Region VisibleRegion(HWND hWnd, bool client, bool clipChildren)
{
    std::lock_guard g(Lock());
    WindowPtr w = Find(hWnd);
    if (!w)
        return {};
    RECT area = SurfaceRect(*w, client);
    std::vector<RECT> cut;
    auto cutOut = [&](const Window& other) {
        if (!(other.style & WS_VISIBLE))
            return;
        RECT r = SurfaceRect(other, false), part;
        if (IntersectRect(&part, &r, &area))
            cut.push_back(part);
    };
    const Window* cur = w.get();
    while (cur->parent) {
        if (!(cur->style & WS_VISIBLE))
            return {};
        const Window* p = FindAny(cur->parent).get();
        if (!p)
            return {};
        RECT parentClient = SurfaceRect(*p, true);
        if (!IntersectRect(&area, &area, &parentClient))
            return {};
        if (cur->style & WS_CLIPSIBLINGS)
            for (HWND s : p->children) {
                if (s == cur->handle)
                    break;  // siblings are in z-order, topmost first
                if (WindowPtr above = Find(s))
                    cutOut(*above);
            }
        cur = p;
    }
    if (clipChildren && (w->style & WS_CLIPCHILDREN))
        for (HWND k : w->children)
            if (WindowPtr child = Find(k))
                cutOut(*child);
    gdi::Region visible = gdi::Region::FromRect(area);
    if (!cut.empty())
        visible = gdi::Region::Combine(visible, gdi::Region::FromRects(cut), RGN_DIFF);
    return visible;
}

}  // namespace winsys
