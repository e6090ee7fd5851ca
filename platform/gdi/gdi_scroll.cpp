// Scrolling pixels: ScrollDC on any DC, ScrollWindowEx and ScrollWindow on
// a window's client area. Both move what can be seen and report what was
// left stale, so that only that strip is painted again.
#include "platform/gdi/gdiobj.h"

#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using gdi::Region;

// Copies each rectangle of `dest` (surface coordinates) from the place dx,
// dy before it; every source pixel is read before any is written.
void MovePixels(cairo_surface_t* surface, const Region& dest, int dx, int dy)
{
    if (dest.Empty())
        return;
    gdi::PixelView v(surface);
    // The source is the bounding box of `dest` moved back by the offset and cut to the surface.
    // Scrolling up by 10 (dy = -10) into rows 0 to 90 reads rows 10 to 100.
    RECT from = dest.Box();
    OffsetRect(&from, -dx, -dy);
    RECT bounds{0, 0, v.width, v.height};
    if (!IntersectRect(&from, &from, &bounds))
        return;
    const int width = from.right - from.left;
    // The temporary copy lets source and destination overlap in any direction without regard to
    // the order of rows.
    std::vector<uint32_t> copy(static_cast<size_t>(width) * (from.bottom - from.top));
    for (int y = from.top; y < from.bottom; ++y)
        std::memcpy(&copy[static_cast<size_t>(y - from.top) * width], v.Row(y) + from.left, width * 4u);
    for (const RECT& r : dest.rects) {
        RECT d = r;
        if (!IntersectRect(&d, &d, &bounds))
            continue;
        for (int y = d.top; y < d.bottom; ++y) {
            int sy = y - dy, sx = d.left - dx;
            // A row whose source is not entirely inside the copy is skipped, which keeps the
            // memcpy below within the buffer.
            if (sy < from.top || sy >= from.bottom || sx < from.left || sx + (d.right - d.left) > from.right)
                continue;
            std::memcpy(v.Row(y) + d.left, &copy[static_cast<size_t>(sy - from.top) * width + (sx - from.left)],
                        static_cast<size_t>(d.right - d.left) * 4u);
        }
    }
}

// The scroll of a visible area `visible` (any coordinates): what moves
// (*moved, in those coordinates) and what is left stale (the answer).
Region Scroll(const Region& visible, const RECT& scroll, const RECT& clip, int dx, int dy, Region* moved)
{
    // The source is limited to what is visible before it is moved. Covered pixels are not there to
    // be copied, so the places they would have gone to end up in the stale part.
    Region src = visible.Intersect(scroll);
    src.Offset(dx, dy);
    *moved = Region::Combine(src.Intersect(clip), visible, RGN_AND);
    RECT shifted = scroll;
    OffsetRect(&shifted, dx, dy);
    Region touched = Region::FromRects({scroll, shifted}).Intersect(clip);
    return Region::Combine(Region::Combine(touched, visible, RGN_AND), *moved, RGN_DIFF);
}

// Stands for no clip rectangle. The limits are about half the int range, so even the width, 2 *
// 0x3FFFFFFF = 2147483646, still fits in an int.
const RECT kEverything{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};

}  // namespace

// Scrolls within the drawable area of a DC. The rectangles and the distance are converted from
// logical units first, and a missing `scroll` means the box of the drawable area.
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect)
{
    gdi::DC* dc = gdi::DCFrom(hdc);
    if (!dc)
        return FALSE;
    const Region& visible = dc->Drawable();
    RECT s = scroll ? dc->ToDeviceRect(scroll->left, scroll->top, scroll->right, scroll->bottom) : visible.Box();
    RECT c = clip ? dc->ToDeviceRect(clip->left, clip->top, clip->right, clip->bottom) : kEverything;
    int ddx = static_cast<int>(std::lround(dx * dc->ScaleX())), ddy = static_cast<int>(std::lround(dy * dc->ScaleY()));
    Region moved;
    Region stale = Scroll(visible, s, c, ddx, ddy, &moved);
    // Scroll() works in the DC's own device coordinates, while MovePixels() wants surface
    // coordinates, so the origin is added to `moved`. `stale` keeps the DC's coordinates for the
    // caller.
    moved.Offset(dc->origin.x, dc->origin.y);
    MovePixels(dc->Surface(), moved, ddx, ddy);
    if (update)
        gdi::SetRegionOfHandle(update, stale);
    if (updateRect)
        *updateRect = stale.Box();
    return TRUE;
}

// Moves a window's pixels, its pending invalid area, optionally its children, and its caret, then
// reports or invalidates what was uncovered. Rectangles are in client coordinates; `client`
// locates them on the surface of `root`. Answers ERROR if the window has no surface geometry,
// otherwise the kind of the stale region.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags)
{
    HWND root = nullptr;
    RECT client{};
    if (!GetWindowSurfaceGeometry(hWnd, &root, &client, nullptr))
        return ERROR;
    RECT box{0, 0, client.right - client.left, client.bottom - client.top};
    // Both rectangles default to the client area, and given ones are cut to it. One that lies
    // wholly outside becomes empty.
    RECT s = box, c = box;
    if (scroll)
        IntersectRect(&s, scroll, &box);
    if (clip)
        IntersectRect(&c, clip, &box);
    // The caret is hidden while its pixels move, and moves along.
    POINT caret{};
    bool caretHere = HideCaret(hWnd) && GetCaretPos(&caret);
    bool scrollChildren = (flags & SW_SCROLLCHILDREN) != 0;
    Region visible = winsys::VisibleRegion(hWnd, true, !scrollChildren);
    // Brings the visible region from surface into client coordinates, to match `s` and `c`; the
    // reverse shift is applied to `moved` before the pixels are copied.
    visible.Offset(-client.left, -client.top);
    Region moved;
    Region stale = Scroll(visible, s, c, dx, dy, &moved);
    if (cairo_surface_t* surface = GetWindowSurface(root)) {
        Region onSurface = moved;
        onSurface.Offset(client.left, client.top);
        MovePixels(surface, onSurface, dx, dy);
        RECT drawn = onSurface.Box();
        if (auto* backend = winsys::CurrentDisplayBackend(); backend && !IsRectEmpty(&drawn))
            backend->WindowDrawn(hWnd, drawn);
    }
    // What was already invalid inside the scroll rectangle moves with it.
    if (winsys::WindowPtr w = winsys::Find(hWnd)) {
        // The window's invalid region is read and replaced under one lock, so no change by another
        // thread can fall between.
        std::lock_guard g(winsys::Lock());
        Region inside = w->invalid.Intersect(s);
        if (!inside.Empty()) {
            inside.Offset(dx, dy);
            // For example, an invalid band at rows 50 to 60 scrolled by dy = -10 becomes rows 40
            // to 50, because the pixels that needed painting are now there.
            w->invalid = Region::Combine(Region::Combine(w->invalid, Region::FromRect(s), RGN_DIFF),
                                         inside.Intersect(c), RGN_OR);
        }
    }
    if (scrollChildren) {
        // The children are listed before the first one is moved, so the walk along the sibling
        // chain does not depend on what moving a window sets off.
        std::vector<HWND> kids;
        for (HWND k = GetWindow(hWnd, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
            kids.push_back(k);
        for (HWND k : kids) {
            RECT r;
            GetWindowRect(k, &r);
            // GetWindowRect() answers screen coordinates, while SetWindowPos() expects a child's
            // position relative to its parent, hence the mapping of both corners.
            MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&r), 2);
            RECT ignored;
            // With a scroll rectangle just the children that touch it are moved; without one every
            // child moves.
            if (scroll && !IntersectRect(&ignored, &r, &s))
                continue;
            // No redraw is asked for, because the children's pixels have already moved with the
            // surface. The sizes of 0 are ignored under SWP_NOSIZE.
            SetWindowPos(k, nullptr, r.left + dx, r.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    // Comes after the old invalid area was shifted; done earlier, the newly exposed strip would be
    // shifted along with it.
    if ((flags & SW_INVALIDATE) && !stale.Empty())
        winsys::InvalidateArea(hWnd, &stale,
                               RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0u) |
                                   (scrollChildren ? RDW_ALLCHILDREN : 0u));
    if (caretHere) {
        // The caret follows if its position, taken as a 1 by 1 rectangle, lies in the scrolled
        // area. ShowCaret() then balances the HideCaret() above, since hiding is counted.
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
    // Without a scroll rectangle the whole client area moves and takes the child windows along;
    // with one they stay in place.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0u : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hWnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
