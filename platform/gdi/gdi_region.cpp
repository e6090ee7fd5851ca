// Regions as y-x banded rectangle lists, their boolean operations, and the
// clip-region functions of device contexts.
#include "platform/gdi/gdiobj.h"

#include <algorithm>

namespace gdi {

RECT Region::Box() const
{
    if (rects.empty())
        return RECT{0, 0, 0, 0};
    RECT b = rects[0];
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::Contains(int x, int y) const
{
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

Region Region::FromRect(int l, int t, int r, int b)
{
    Region g;
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    if (l < r && t < b)
        g.rects.push_back(RECT{l, t, r, b});
    return g;
}

void Region::Offset(int dx, int dy)
{
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;

// The x spans of a region within the band [y0, y1) (the band never straddles
// one of the region's y edges).
Spans BandSpans(const Region& g, LONG y0, LONG y1)
{
    Spans s;
    for (const RECT& r : g.rects)
        if (r.top <= y0 && r.bottom >= y1)
            s.emplace_back(r.left, r.right);
    std::sort(s.begin(), s.end());
    return s;
}

bool Op(int mode, bool a, bool b)
{
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

bool Covered(const Spans& s, LONG x)
{
    for (auto& p : s)
        if (x >= p.first && x < p.second)
            return true;
    return false;
}

}  // namespace

Region Region::Combine(const Region& a, const Region& b, int mode)
{
    // The common case, two rectangles intersected, without the band sweep.
    if (mode == RGN_AND && a.rects.size() <= 1 && b.rects.size() <= 1) {
        Region out;
        if (a.rects.empty() || b.rects.empty())
            return out;
        const RECT &p = a.rects[0], &q = b.rects[0];
        const RECT r{std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
                     std::min(p.bottom, q.bottom)};
        if (r.left < r.right && r.top < r.bottom)
            out.rects.push_back(r);
        return out;
    }
    std::vector<LONG> ys;
    for (const Region* g : {&a, &b})
        for (const RECT& r : g->rects) {
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    Spans previous;
    size_t previousStart = 0;
    LONG previousBottom = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y0 = ys[i], y1 = ys[i + 1];
        Spans sa = BandSpans(a, y0, y1), sb = BandSpans(b, y0, y1);
        std::vector<LONG> xs;
        for (auto& p : sa)
            xs.insert(xs.end(), {p.first, p.second});
        for (auto& p : sb)
            xs.insert(xs.end(), {p.first, p.second});
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        Spans result;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            if (!Op(mode, Covered(sa, xs[k]), Covered(sb, xs[k])))
                continue;
            if (!result.empty() && result.back().second == xs[k])
                result.back().second = xs[k + 1];
            else
                result.emplace_back(xs[k], xs[k + 1]);
        }
        if (result.empty()) {
            previous.clear();
            continue;
        }
        if (result == previous && previousBottom == y0) {
            // Same spans as the band just above: extend its rectangles.
            for (size_t k = previousStart; k < out.rects.size(); ++k)
                out.rects[k].bottom = y1;
        } else {
            previousStart = out.rects.size();
            for (auto& p : result)
                out.rects.push_back(RECT{p.first, y0, p.second, y1});
            previous = result;
        }
        previousBottom = y1;
    }
    return out;
}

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

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    RegionObject* o = Rgn(region);
    if (!o)
        return FALSE;
    o->rgn = Region::FromRect(left, top, right, bottom);
    return TRUE;
}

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
        return dc->Drawable().Kind() == NULLREGION ? NULLREGION : SIMPLEREGION;
    }
    if (mode == RGN_COPY || !dc->st.clip) {
        if (mode == RGN_COPY || mode == RGN_OR || mode == RGN_AND)
            dc->st.clip = o->rgn;
        else if (mode == RGN_XOR || mode == RGN_DIFF) {
            // Without a clip region the whole surface is the first operand.
            cairo_surface_t* s = dc->Surface();
            Region all = Region::FromRect(-dc->origin.x, -dc->origin.y, cairo_image_surface_get_width(s) - dc->origin.x,
                                          cairo_image_surface_get_height(s) - dc->origin.y);
            dc->st.clip = Region::Combine(all, o->rgn, mode);
        } else
            return ERROR;
    } else {
        dc->st.clip = Region::Combine(*dc->st.clip, o->rgn, mode);
    }
    return dc->Drawable().Kind();
}

int SelectClipRgn(HDC dc, HRGN region)
{
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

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
    Region g = dc->Drawable();
    RECT b = g.Box();
    POINT a = dc->ToLogical(b.left, b.top), c = dc->ToLogical(b.right, b.bottom);
    *rect = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    return g.Kind();
}

namespace {

int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return ERROR;
    RECT r = dc->ToDeviceRect(left, top, right, bottom);
    Region g = Region::FromRect(r.left, r.top, r.right, r.bottom);
    if (!dc->st.clip) {
        cairo_surface_t* s = dc->Surface();
        Region all = Region::FromRect(-dc->origin.x, -dc->origin.y, cairo_image_surface_get_width(s) - dc->origin.x,
                                      cairo_image_surface_get_height(s) - dc->origin.y);
        if (dc->visible)
            all = Region::Combine(
                all, Region::FromRect(dc->visible->left, dc->visible->top, dc->visible->right, dc->visible->bottom),
                RGN_AND);
        dc->st.clip = all;
    }
    dc->st.clip = Region::Combine(*dc->st.clip, g, mode);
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
        int sx = static_cast<int>(dx * dc->ScaleX() + (dx < 0 ? -0.5 : 0.5));
        int sy = static_cast<int>(dy * dc->ScaleY() + (dy < 0 ? -0.5 : 0.5));
        dc->st.clip->Offset(sx, sy);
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
