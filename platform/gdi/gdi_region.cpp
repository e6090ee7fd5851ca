// Region handles and the clip-region functions of device contexts.
#include "platform/gdi/gdiobj.h"

#include <algorithm>
#include <cmath>

namespace gdi {

// Intersects two rectangles whose right and bottom edges are exclusive, so rectangles that merely
// touch do not meet. The result is built in a local first, which lets `out` be one of the inputs,
// as ExtTextOutA() uses it. An empty result is stored as all zeros.
bool IntersectRectRaw(RECT* out, const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        *out = RECT{0, 0, 0, 0};
        return false;
    }
    *out = r;
    return true;
}

// Hands out a copy of the region, so later changes to the handle do not reach the caller. `out` is
// left alone when the handle is not a region.
bool RegionOfHandle(HRGN handle, Region* out)
{
    auto* o = As<RegionObject>(handle, OBJ_REGION);
    if (!o)
        return false;
    *out = o->rgn;
    return true;
}

// Replaces the contents behind an existing handle; the handle itself stays the same. Scrolling
// uses this to report the stale area.
bool SetRegionOfHandle(HRGN handle, const Region& region)
{
    auto* o = As<RegionObject>(handle, OBJ_REGION);
    if (!o)
        return false;
    o->rgn = region;
    return true;
}

}  // namespace gdi

using namespace gdi;

namespace {

RegionObject* Rgn(HRGN h)
{
    return As<RegionObject>(h, OBJ_REGION);
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto* o = new RegionObject;
    o->rgn = Region::FromRect(left, top, right, bottom);
    Register(o);
    return HandleOf<HRGN>(o);
}

HRGN CreateRectRgnIndirect(const RECT* r)
{
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

// Builds the shape from one rectangle per pixel row. CreateEllipticRgn() uses it with corners as
// large as the box, which leaves no straight edges.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    // The edges are put in order first, because std::clamp below needs an upper limit that is not
    // less than 0.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Corner ellipses no larger than the box; one row of pixels per band,
    // each row inset by the ellipse at its middle.
    const double rx = std::clamp(ellipseWidth, 0, right - left) / 2.0;
    const double ry = std::clamp(ellipseHeight, 0, bottom - top) / 2.0;
    std::vector<RECT> rows;
    for (int y = top; y < bottom; ++y) {
        // The row is measured at its middle. `dy` is its distance from the centre line of the
        // nearer corner ellipse and stays 0 between the corners.
        const double mid = y + 0.5;
        double dy = 0;
        if (mid < top + ry)
            dy = top + ry - mid;
        else if (mid > bottom - ry)
            dy = mid - (bottom - ry);
        int inset = 0;
        if (dy > 0 && ry > 0) {
            const double t = std::min(dy / ry, 1.0);
            // Solves the ellipse equation for the inset. For a box and ellipse of 10 by 10, row 0
            // has dy 4.5 and t 0.9, so 5 - 5 * 0.436 rounds to 3 and the row covers 3 to 7. Row 4
            // has t 0.1 and an inset of 0.
            inset = static_cast<int>(std::lround(rx - rx * std::sqrt(1.0 - t * t)));
        }
        // Rows that the insets close completely are left out, so no empty rectangle enters the
        // region.
        if (left + inset < right - inset)
            rows.push_back(RECT{left + inset, y, right - inset, y + 1});
    }
    auto* o = new RegionObject;
    o->rgn = Region::FromRects(rows);
    Register(o);
    return HandleOf<HRGN>(o);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return CreateRoundRectRgn(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    RegionObject* o = Rgn(region);
    if (!o)
        return FALSE;
    o->rgn = Region::FromRect(left, top, right, bottom);
    return TRUE;
}

// Stores the combination of two regions in `dst`, which must already be a region. RGN_COPY uses
// just `a`, so `b` is checked after that case and may be null for it. The answer is the kind of
// the result, or ERROR with `dst` unchanged.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    RegionObject *d = Rgn(dst), *ra = Rgn(a), *rb = Rgn(b);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (mode == RGN_COPY) {
        d->rgn = ra->rgn;
        return d->rgn.Kind();
    }
    if (!rb)
        return ERROR;
    d->rgn = Region::Combine(ra->rgn, rb->rgn, mode);
    return d->rgn.Kind();
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    RegionObject* o = Rgn(region);
    if (!o)
        return ERROR;
    o->rgn.Offset(dx, dy);
    return o->rgn.Kind();
}

int GetRgnBox(HRGN region, RECT* box)
{
    RegionObject* o = Rgn(region);
    if (!o || !box)
        return ERROR;
    *box = o->rgn.Box();
    return o->rgn.Kind();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    RegionObject* o = Rgn(region);
    return o && o->rgn.Contains(x, y);
}

// Tests each rectangle of the region, not its bounding box, so a rectangle lying wholly in a gap
// answers FALSE. The edges of `rect` may come in either order.
BOOL RectInRegion(HRGN region, const RECT* rect)
{
    RegionObject* o = Rgn(region);
    if (!o || !rect)
        return FALSE;
    RECT r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom), std::max(rect->left, rect->right),
           std::max(rect->top, rect->bottom)};
    RECT x;
    for (const RECT& q : o->rgn.rects)
        if (IntersectRectRaw(&x, q, r))
            return TRUE;
    return FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    RegionObject *ra = Rgn(a), *rb = Rgn(b);
    if (!ra || !rb)
        return FALSE;
    // Two regions are equal when no point belongs to just one of them. This compares areas, so it
    // does not matter how each region is split into rectangles.
    return Region::Combine(ra->rgn, rb->rgn, RGN_XOR).rects.empty();
}

// Region painting: the region is in logical coordinates; it is moved by the
// mapping's offset (regions are not scaled, as in MM_TEXT use).
namespace {

Region ToDeviceRegion(DC* dc, const Region& g)
{
    POINT p = dc->ToDevice(0, 0);
    Region d = g;
    d.Offset(p.x, p.y);
    return d;
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    DC* dc = DCFrom(hdc);
    RegionObject* o = Rgn(region);
    Brush* b = As<Brush>(brush, OBJ_BRUSH);
    if (!dc || !o || !b)
        return FALSE;
    FillDeviceRegion(dc, ToDeviceRegion(dc, o->rgn), b, 0xF0);
    return TRUE;
}

// Goes through FillRgn() with the handle of the DC's current brush, which therefore has to be a
// registered object.
BOOL PaintRgn(HDC hdc, HRGN region)
{
    DC* dc = DCFrom(hdc);
    return dc ? FillRgn(hdc, region, HandleOf<HBRUSH>(CurrentBrush(dc))) : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN region)
{
    DC* dc = DCFrom(hdc);
    RegionObject* o = Rgn(region);
    if (!dc || !o)
        return FALSE;
    FillDeviceRegion(dc, ToDeviceRegion(dc, o->rgn), nullptr, 0x55);
    return TRUE;
}

// Changes the DC's clip region and answers the kind of what can still be drawn on. The region is
// taken as device coordinates and copied, so the handle may be changed or deleted afterwards.
// Without a region only RGN_COPY is accepted, and it removes the clip.
int ExtSelectClipRgn(HDC hdc, HRGN region, int mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return ERROR;
    RegionObject* o = Rgn(region);
    if (!o) {
        if (mode != RGN_COPY)
            return ERROR;
        dc->st.clip.reset();
        dc->ClipChanged();
        return dc->Drawable().Kind() == NULLREGION ? NULLREGION : SIMPLEREGION;
    }
    // With no clip set, RGN_AND, RGN_OR and RGN_COPY all simply take the new region. RGN_DIFF on a
    // DC limited to 100 by 100 gives that area minus the region.
    if (mode == RGN_COPY || !dc->st.clip) {
        if (mode == RGN_COPY || mode == RGN_OR || mode == RGN_AND)
            dc->st.clip = o->rgn;
        else if (mode == RGN_XOR || mode == RGN_DIFF) {
            // Without a clip region what the DC can reach is the first operand.
            dc->st.clip = Region::Combine(dc->Limits(), o->rgn, mode);
        } else
            return ERROR;
    } else {
        dc->st.clip = Region::Combine(*dc->st.clip, o->rgn, mode);
    }
    // Each change of `st.clip` in these functions is followed by ClipChanged() before Drawable()
    // is read; keep that order when adding another.
    dc->ClipChanged();
    return dc->Drawable().Kind();
}

int SelectClipRgn(HDC dc, HRGN region)
{
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

// Answers 1 and a copy of the clip, 0 if the DC has none, or -1 for a bad handle. With 0 the
// caller's region keeps its old contents.
int GetClipRgn(HDC hdc, HRGN region)
{
    DC* dc = DCFrom(hdc);
    RegionObject* o = Rgn(region);
    if (!dc || !o)
        return -1;
    if (!dc->st.clip)
        return 0;
    o->rgn = *dc->st.clip;
    return 1;
}

int GetClipBox(HDC hdc, RECT* rect)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !rect)
        return ERROR;
    const Region& g = dc->Drawable();
    RECT b = g.Box();
    // The corners are converted one by one and then sorted, because a mapping that flips an axis
    // would otherwise give a rectangle with its edges reversed.
    POINT a = dc->ToLogical(b.left, b.top), c = dc->ToLogical(b.right, b.bottom);
    *rect = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    return g.Kind();
}

namespace {

// Shared by IntersectClipRect() and ExcludeClipRect(), which differ in `mode`. Unlike
// ExtSelectClipRgn() it takes logical coordinates and converts them.
int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return ERROR;
    RECT r = dc->ToDeviceRect(left, top, right, bottom);
    Region g = Region::FromRect(r.left, r.top, r.right, r.bottom);
    // A DC without a clip starts from everything it can reach, so that excluding a rectangle has
    // an area to cut it from.
    if (!dc->st.clip)
        dc->st.clip = dc->Limits();
    dc->st.clip = Region::Combine(*dc->st.clip, g, mode);
    dc->ClipChanged();
    return dc->Drawable().Kind();
}

}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    return ClipWithRect(dc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    return ClipWithRect(dc, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return ERROR;
    if (dc->st.clip) {
        // The offset is scaled to device pixels and rounded by adding half a unit before the cast
        // truncates. With a scale of 1.5, a dx of 3 becomes 5 and a dx of -3 becomes -5.
        int sx = static_cast<int>(dx * dc->ScaleX() + (dx < 0 ? -0.5 : 0.5));
        int sy = static_cast<int>(dy * dc->ScaleY() + (dy < 0 ? -0.5 : 0.5));
        dc->st.clip->Offset(sx, sy);
        dc->ClipChanged();
    }
    return dc->Drawable().Kind();
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    POINT p = dc->ToDevice(x, y);
    return dc->Drawable().Contains(p.x, p.y);
}

// Looks at the single rectangles of the drawable area, so a rectangle inside its bounding box but
// fully covered answers FALSE.
BOOL RectVisible(HDC hdc, const RECT* rect)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !rect)
        return FALSE;
    RECT r = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    RECT x;
    for (const RECT& q : dc->Drawable().rects)
        if (IntersectRectRaw(&x, q, r))
            return TRUE;
    return FALSE;
}
