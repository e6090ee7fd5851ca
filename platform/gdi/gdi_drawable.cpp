// The drawable seam (drawable.h): DCs on an owner's surface and region, what
// a DC covers, and pixel moves on a surface.
#include "platform/gdi/drawable.h"

#include "platform/gdi/gdiobj.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace gdi {

namespace {

// Puts device contexts on a surface handed in by the caller, reports what such a context covers,
// and shifts pixels inside a surface. The context queries resolve their handle through DCFrom, and
// one that does not resolve gives an empty, false or unscaled answer. The screen size is
// process-wide state that starts at 1920 by 1080.
std::atomic<int> g_screenWidth{1920};
std::atomic<int> g_screenHeight{1080};

}  // namespace

void SetScreenSize(int width, int height)
{
    // One non-positive dimension rejects the pair, so the previous size stays.
    if (width > 0 && height > 0) {
        g_screenWidth = width;
        g_screenHeight = height;
    }
}

SIZE ScreenSize()
{
    return SIZE{g_screenWidth, g_screenHeight};
}

HDC CreateDrawableDC(_cairo_surface* surface, POINT origin, const Region& visible)
{
    HDC hdc = CreateSurfaceDC(surface, origin.x, origin.y, nullptr);
    if (DC* dc = DCFrom(hdc))
        dc->visible = visible;
    return hdc;
}

RECT DrawableBoxOnSurface(HDC hdc)
{
    RECT box{0, 0, 0, 0};
    if (DC* dc = DCFrom(hdc)) {
        box = dc->Drawable().Box();
        // An empty box becomes all zeros before the origin could shift it to a nonzero position.
        if (box.left >= box.right || box.top >= box.bottom)
            return RECT{0, 0, 0, 0};
        box =
            RECT{box.left + dc->origin.x, box.top + dc->origin.y, box.right + dc->origin.x, box.bottom + dc->origin.y};
    }
    return box;
}

bool DescribeDrawable(HDC hdc, DrawableOfDC* out)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !out)
        return false;
    out->surface = dc->Surface();
    out->origin = dc->origin;
    out->area = dc->Drawable();
    return true;
}

RECT DeviceRect(HDC hdc, const RECT& logical)
{
    DC* dc = DCFrom(hdc);
    return dc ? dc->ToDeviceRect(logical.left, logical.top, logical.right, logical.bottom) : logical;
}

POINT DeviceDistance(HDC hdc, int dx, int dy)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return POINT{dx, dy};
    // Distances take the scale but not the origin; a dx of 3 at scale 1.5 gives 4.5, rounded to 5.
    return POINT{static_cast<int>(std::lround(dx * dc->ScaleX())), static_cast<int>(std::lround(dy * dc->ScaleY()))};
}

void MoveSurfacePixels(_cairo_surface* surface, const Region& dest, int dx, int dy)
{
    if (dest.Empty() || !surface)
        return;
    PixelView v(surface);
    const RECT box = dest.Box();
    // Pixels come from the destination minus the shift: a box spanning 10 to 20 with dx 4 reads 6
    // to 16.
    RECT from{box.left - dx, box.top - dy, box.right - dx, box.bottom - dy};
    const RECT bounds{0, 0, v.width, v.height};
    if (!IntersectRectRaw(&from, from, bounds))
        return;
    const int width = from.right - from.left;
    // The source is copied out first because source and destination may overlap, and writing
    // directly could overwrite pixels still to be read.
    std::vector<uint32_t> copy(static_cast<size_t>(width) * (from.bottom - from.top));
    for (int y = from.top; y < from.bottom; ++y)
        std::memcpy(&copy[static_cast<size_t>(y - from.top) * width], v.Row(y) + from.left, width * 4u);
    for (const RECT& r : dest.rects) {
        RECT d;
        if (!IntersectRectRaw(&d, r, bounds))
            continue;
        for (int y = d.top; y < d.bottom; ++y) {
            int sy = y - dy, sx = d.left - dx;
            // This test keeps the indexing below inside the copied box.
            if (sy < from.top || sy >= from.bottom || sx < from.left || sx + (d.right - d.left) > from.right)
                continue;
            std::memcpy(v.Row(y) + d.left, &copy[static_cast<size_t>(sy - from.top) * width + (sx - from.left)],
                        static_cast<size_t>(d.right - d.left) * 4u);
        }
    }
}

}  // namespace gdi
