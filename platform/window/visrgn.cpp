// Visible regions: where the DCs of a window may draw on the surface of
// its top-level window. Top-level windows have surfaces of their own, so
// they never clip one another; the display stacks them.
#include "platform/window/winstate.h"

#include <algorithm>

namespace winsys {

RECT SurfaceRect(const Window& w, bool client)
{
    const RECT& r = client ? w.client : w.window;
    POINT o{r.left, r.top};
    const Window* cur = &w;
    // The windows stay in the table while the lock is held.
    while (cur->parent) {
        const Window* p = FindLocked(cur->parent);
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

namespace {

// A window's children's rectangles (in its client coordinates) and styles
// in z-order, kept until the window tree changes shape.
const std::vector<Window::ChildShape>& ChildShapes(Window& w)
{
    uint64_t generation = LayoutGeneration();
    if (w.childShapesGeneration != generation) {
        w.childShapes.clear();
        for (HWND k : w.children)
            if (const Window* c = FindLocked(k))
                w.childShapes.push_back(Window::ChildShape{k, c->window, c->style, c->shape});
        w.childShapesGeneration = generation;
    }
    return w.childShapes;
}

}  // namespace

gdi::Region VisibleRegion(HWND hWnd, bool client, bool clipChildren)
{
    std::lock_guard g(Lock());
    WindowPtr w = Find(hWnd);
    if (!w)
        return {};
    RECT area = SurfaceRect(*w, client);
    std::vector<RECT> cut;
    // A visible child of `parent` (whose client area is at `origin` on the
    // surface) covers part of the area.
    // A shaped one covers only its shape.
    auto cutOut = [&](const Window::ChildShape& other, POINT origin) {
        if (!(other.style & WS_VISIBLE))
            return;
        RECT part{std::max(other.window.left + origin.x, area.left), std::max(other.window.top + origin.y, area.top),
                  std::min(other.window.right + origin.x, area.right),
                  std::min(other.window.bottom + origin.y, area.bottom)};
        if (part.left >= part.right || part.top >= part.bottom)
            return;
        if (!other.shape) {
            cut.push_back(part);
            return;
        }
        gdi::Region shape = *other.shape;
        shape.Offset(other.window.left + origin.x, other.window.top + origin.y);
        for (const RECT& r : shape.Intersect(part).rects)
            cut.push_back(r);
    };
    // The window's own region and its ancestors' limit what it may draw.
    std::vector<gdi::Region> shapes;
    auto keepShape = [&](const Window& x) {
        if (!x.shape)
            return;
        gdi::Region shape = *x.shape;
        const RECT at = SurfaceRect(x, false);
        shape.Offset(at.left, at.top);
        shapes.push_back(std::move(shape));
    };
    keepShape(*w);
    const Window* cur = w.get();
    while (cur->parent) {
        if (!(cur->style & WS_VISIBLE))
            return {};
        Window* p = FindLocked(cur->parent);
        if (!p)
            return {};
        keepShape(*p);
        RECT parentClient = SurfaceRect(*p, true);
        if (!IntersectRect(&area, &area, &parentClient))
            return {};
        if (cur->style & WS_CLIPSIBLINGS)
            for (const Window::ChildShape& s : ChildShapes(*p)) {
                if (s.handle == cur->handle)
                    break;  // siblings are in z-order, topmost first
                cutOut(s, POINT{parentClient.left, parentClient.top});
            }
        cur = p;
    }
    if (clipChildren && (w->style & WS_CLIPCHILDREN)) {
        RECT own = SurfaceRect(*w, true);
        for (const Window::ChildShape& k : ChildShapes(*w))
            cutOut(k, POINT{own.left, own.top});
    }
    gdi::Region visible = gdi::Region::FromRect(area);
    for (const gdi::Region& shape : shapes)
        visible = gdi::Region::Combine(visible, shape, RGN_AND);
    if (!cut.empty())
        visible = gdi::Region::Combine(visible, gdi::Region::FromRects(cut), RGN_DIFF);
    return visible;
}

}  // namespace winsys
