// The drawing layer's side of its seam with whoever owns drawables (the
// window manager): the owner hands GDI a surface and the region a DC may
// draw in, and asks GDI where a DC draws and to move pixels on a surface.
// GDI knows nothing of windows; everything here speaks surfaces, device
// coordinates and regions.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/wingdi.h"

namespace gdi {

// A DC drawing on an image surface with its device (0, 0) at `origin` on
// the surface, limited to `visible` (device coordinates). The DC holds a
// reference to the surface; DeleteDC frees it.
HDC CreateDrawableDC(_cairo_surface* surface, POINT origin, const Region& visible);

// The part of its surface a DC may draw on, in surface coordinates (empty
// for a DC that can draw nowhere or a handle that is no DC).
RECT DrawableBoxOnSurface(HDC dc);

// Where a DC draws: its surface, the place of its device (0, 0) on the
// surface, and the area it may draw in (device coordinates: the surface's
// bounds, the visible region and the clip region together).
struct DrawableOfDC {
    _cairo_surface* surface = nullptr;
    POINT origin{0, 0};
    Region area;
};
bool DescribeDrawable(HDC dc, DrawableOfDC* out);

// A logical rectangle of the DC in device coordinates (ordered), and a
// logical distance along x and y in device pixels (rounded, sign kept).
RECT DeviceRect(HDC dc, const RECT& logical);
POINT DeviceDistance(HDC dc, int dx, int dy);

// The screen's size in pixels, which the display sets and screen DCs report
// (1920 x 1080 until it is set; sizes that are not positive are ignored).
void SetScreenSize(int width, int height);
SIZE ScreenSize();

// Copies each rectangle of `dest` (surface coordinates) from the place dx,
// dy before it; every source pixel is read before any is written.
void MoveSurfacePixels(_cairo_surface* surface, const Region& dest, int dx, int dy);

}  // namespace gdi
