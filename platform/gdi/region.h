// Regions of pixels: the value type behind region handles, device clip
// regions, the visible regions of windows and their invalid areas.
#pragma once

#include "platform/gdi/wingdi.h"

#include <vector>

namespace gdi {

// Non-overlapping rectangles in y-x bands: the rectangles of one band share
// their top and bottom and are sorted by left; bands are sorted by top and
// never overlap. Neighbouring bands with the same spans are merged, so two
// equal regions have the same rectangles.
struct Region {
    std::vector<RECT> rects;

    RECT Box() const;
    bool Empty() const { return rects.empty(); }
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
    int Kind() const { return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
    static Region FromRect(int l, int t, int r, int b);
    static Region FromRect(const RECT& r) { return FromRect(r.left, r.top, r.right, r.bottom); }
    // The union of any rectangles, overlapping or not.
    static Region FromRects(const std::vector<RECT>& list);
    static Region Combine(const Region& a, const Region& b, int mode);
    // The part inside one rectangle.
    Region Intersect(const RECT& r) const;
    void Offset(int dx, int dy);
    bool operator==(const Region& other) const;
};

// The region of a region handle (false for a handle that is not one).
bool RegionOfHandle(HRGN handle, Region* out);
// Replaces the region of a region handle.
bool SetRegionOfHandle(HRGN handle, const Region& region);

}  // namespace gdi
