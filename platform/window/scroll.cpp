// Scrolling pixels: ScrollDC on any DC, ScrollWindowEx and ScrollWindow on
// a window's client area. Both move what can be seen and report what was
// left stale, so that only that strip is painted again. The pixels move on
// the drawable's surface through the drawing layer's seam.
#include "platform/gdi/drawable.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <vector>

namespace {

using gdi::Region;

// The scroll of a visible area `visible` (any coordinates): what moves
// (*moved, in those coordinates) and what is left stale (the answer).
Region Scroll(const Region& visible, const RECT& scroll, const RECT& clip, int dx, int dy, Region* moved)
{
    // The scrolled pixels are the visible part of the rectangle, and shifting them gives their
    // destination, so *moved describes where pixels land, not where they came from. With a visible
    // area and scroll rectangle of 0..100 and dy = -10, the source lands on -10..90 and *moved is
    // 0..90.
    Region src = visible.Intersect(scroll);
    src.Offset(dx, dy);
    *moved = Region::Combine(src.Intersect(clip), visible, RGN_AND);
    // Both the old and the new place of the rectangle count as touched, and whatever receives no
    // moved pixels is stale. In the example above that is -10..100 cut to 0..100, less 0..90,
    // which leaves the strip 90..100. Destination pixels whose source was hidden become stale in
    // the same way.
    RECT shifted = scroll;
    OffsetRect(&shifted, dx, dy);
    Region touched = Region::FromRects({scroll, shifted}).Intersect(clip);
    return Region::Combine(Region::Combine(touched, visible, RGN_AND), *moved, RGN_DIFF);
}

// Stands for "no clip". Its width of 0x7FFFFFFE still fits in an int; larger bounds would overflow
// when a width is computed.
const RECT kEverything{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};

}  // namespace

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect)
{
    gdi::DrawableOfDC drawable;
    if (!gdi::DescribeDrawable(hdc, &drawable))
        return FALSE;
    const Region& visible = drawable.area;
    // The caller's rectangles and distances are in the DC's logical units, so they are converted
    // to device units before they meet the visible area. A null scroll rectangle means the
    // bounding box of all that is visible.
    RECT s = scroll ? gdi::DeviceRect(hdc, *scroll) : visible.Box();
    RECT c = clip ? gdi::DeviceRect(hdc, *clip) : kEverything;
    const POINT d = gdi::DeviceDistance(hdc, dx, dy);
    Region moved;
    Region stale = Scroll(visible, s, c, d.x, d.y, &moved);
    // Only the moved region goes over to surface coordinates. The stale region was computed before
    // this shift and is reported relative to the drawable's own origin.
    moved.Offset(drawable.origin.x, drawable.origin.y);
    gdi::MoveSurfacePixels(drawable.surface, moved, d.x, d.y);
    if (update)
        gdi::SetRegionOfHandle(update, stale);
    if (updateRect)
        *updateRect = stale.Box();
    return TRUE;
}

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags)
{
    HWND root = nullptr;
    RECT client{};
    if (!GetWindowSurfaceGeometry(hWnd, &root, &client, nullptr))
        return ERROR;
    RECT box{0, 0, client.right - client.left, client.bottom - client.top};
    RECT s = box, c = box;
    if (scroll)
        IntersectRect(&s, scroll, &box);
    if (clip)
        IntersectRect(&c, clip, &box);
    // The caret is hidden while its pixels move, and moves along.
    POINT caret{};
    bool caretHere = HideCaret(hWnd) && GetCaretPos(&caret);
    bool scrollChildren = (flags & SW_SCROLLCHILDREN) != 0;
    // Brought into client coordinates, so that it can be combined with s and c, whose origin is
    // the client corner.
    Region visible = winsys::VisibleRegion(hWnd, true, !scrollChildren);
    visible.Offset(-client.left, -client.top);
    Region moved;
    Region stale = Scroll(visible, s, c, dx, dy, &moved);
    if (_cairo_surface* surface = GetWindowSurface(root)) {
        // A copy is shifted into the root window's surface.
        Region onSurface = moved;
        onSurface.Offset(client.left, client.top);
        gdi::MoveSurfacePixels(surface, onSurface, dx, dy);
        RECT drawn = onSurface.Box();
        if (auto* backend = winsys::CurrentDisplayBackend(); backend && !IsRectEmpty(&drawn))
            backend->WindowDrawn(hWnd, drawn);
    }
    // What was already invalid inside the scroll rectangle moves with it.
    if (winsys::WindowPtr w = winsys::Find(hWnd)) {
        // The invalid part inside s is cut out, shifted, clipped to c and put back, while the rest
        // stays. With dy = -10, an invalid band at 40..50 becomes 30..40. This must precede the
        // InvalidateArea call below, or the new stale strip would be shifted too.
        std::lock_guard g(winsys::Lock());
        Region inside = w->invalid.Intersect(s);
        if (!inside.Empty()) {
            inside.Offset(dx, dy);
            w->invalid = Region::Combine(Region::Combine(w->invalid, Region::FromRect(s), RGN_DIFF),
                                         inside.Intersect(c), RGN_OR);
        }
    }
    if (scrollChildren) {
        // The children are collected first, so the walk along the sibling chain is over before
        // SetWindowPos runs on one of them.
        std::vector<HWND> kids;
        for (HWND k = GetWindow(hWnd, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
            kids.push_back(k);
        for (HWND k : kids) {
            RECT r;
            GetWindowRect(k, &r);
            MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&r), 2);
            RECT ignored;
            // Children outside the rectangle stay put only when the caller gave one. With a null
            // rectangle each child moves, even one lying wholly outside the client area.
            if (scroll && !IntersectRect(&ignored, &r, &s))
                continue;
            // SWP_NOREDRAW, because the children's visible pixels have already moved on the
            // surface.
            SetWindowPos(k, nullptr, r.left + dx, r.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    if ((flags & SW_INVALIDATE) && !stale.Empty())
        winsys::InvalidateArea(hWnd, &stale,
                               RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0u) |
                                   (scrollChildren ? RDW_ALLCHILDREN : 0u));
    if (caretHere) {
        // The caret counts as scrolled if its top left pixel lies in s. ShowCaret runs either way,
        // to balance the HideCaret above.
        RECT caretAt{caret.x, caret.y, caret.x + 1, caret.y + 1}, ignored;
        if (IntersectRect(&ignored, &caretAt, &s))
            SetCaretPos(caret.x + dx, caret.y + dy);
        ShowCaret(hWnd);
    }
    if (update)
        gdi::SetRegionOfHandle(update, stale);
    if (updateRect)
        *updateRect = stale.Box();
    return stale.Kind();
}

BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    // Without a rectangle the children scroll along with the content; with one they keep their
    // places. An empty stale region still counts as success, since NULLREGION differs from ERROR.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0u : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hWnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
