// Region arithmetic: one sweep from top to bottom over the bands of both
// operands, each band's spans combined by one sweep from left to right.
#include "platform/gdi/region.h"

#include <algorithm>
#include <utility>

namespace gdi {

namespace {

using Span = std::pair<LONG, LONG>;
using Spans = std::vector<Span>;

// Right and bottom edges are excluded, so equal edges hold no pixel. Inverted rectangles count as
// empty too, and FromRects drops them, whereas FromRect swaps their edges.
bool RectEmpty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// Appends bands from the top down, merging a band into the one above when
// it touches it and has the same spans (which keeps regions canonical).
class Builder {
public:
    // Bands must come in from top to bottom with sorted spans that neither overlap nor touch; the
    // builder does not check this. Empty spans add nothing and leave a gap, which the next band
    // cannot merge across because its top no longer meets the last bottom.
    void Add(LONG y0, LONG y1, const Spans& spans)
    {
        if (spans.empty() || y0 >= y1)
            return;
        size_t n = out_.rects.size() - last_;
        // The rectangles from `last_` to the end are the latest band. Only an equal number of
        // spans and a touching edge make the span-by-span comparison worthwhile.
        if (n == spans.size() && n > 0 && out_.rects[last_].bottom == y0) {
            bool same = true;
            for (size_t k = 0; k < n && same; ++k)
                same = out_.rects[last_ + k].left == spans[k].first && out_.rects[last_ + k].right == spans[k].second;
            // The old band grows downward instead of a new one being added: [0, 5) and [5, 9) with
            // the same spans become [0, 9).
            if (same) {
                for (size_t k = 0; k < n; ++k)
                    out_.rects[last_ + k].bottom = y1;
                return;
            }
        }
        last_ = out_.rects.size();
        for (const Span& s : spans)
            out_.rects.push_back(RECT{s.first, y0, s.second, y1});
    }
    // Moves the region out, so it is the last call on a builder.
    Region Take() { return std::move(out_); }

private:
    Region out_;
    // Index of the first rectangle of the latest band.
    size_t last_ = 0;
};

// Reads the spans of a banded rectangle list band by band, top down.
class BandCursor {
public:
    explicit BandCursor(const std::vector<RECT>& rects) : r_(rects) {}
    // The spans of the band that covers [y0, y1) (none when no band does);
    // y0 never decreases between calls and never falls inside a band edge.
    void SpansAt(LONG y0, Spans* out)
    {
        out->clear();
        // Rectangles of one band share their bottom, so this skips whole bands. The index then
        // stays on the band's first rectangle, since one band may cover several strips of the
        // sweep.
        while (i_ < r_.size() && r_[i_].bottom <= y0)
            ++i_;
        if (i_ >= r_.size() || r_[i_].top > y0)
            return;
        for (size_t k = i_; k < r_.size() && r_[k].top == r_[i_].top; ++k)
            out->emplace_back(r_[k].left, r_[k].right);
    }

private:
    const std::vector<RECT>& r_;
    size_t i_ = 0;
};

// Decides for one piece of the plane, given whether it lies in `a` and in `b`, if the result holds
// it. Modes not listed keep `a`.
bool Keep(int mode, bool a, bool b)
{
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

// Whether x lies in one of the sorted spans; *at only moves forward.
bool Inside(const Spans& s, size_t* at, LONG x)
{
    while (*at < s.size() && s[*at].second <= x)
        ++*at;
    return *at < s.size() && s[*at].first <= x;
}

// Cuts the line at each span end of both lists; between two neighbouring cuts membership cannot
// change, so testing the left end settles the piece. For [0, 10) and [5, 15) the cuts are 0, 5,
// 10, 15: XOR keeps [0, 5) and [10, 15). `xs` is scratch space the caller reuses between bands.
void CombineSpans(const Spans& a, const Spans& b, int mode, std::vector<LONG>* xs, Spans* out)
{
    out->clear();
    xs->clear();
    for (const Span& s : a)
        xs->insert(xs->end(), {s.first, s.second});
    size_t half = xs->size();
    for (const Span& s : b)
        xs->insert(xs->end(), {s.first, s.second});
    // Each half is already in order, because spans are sorted and disjoint, so a merge is enough.
    std::inplace_merge(xs->begin(), xs->begin() + static_cast<ptrdiff_t>(half), xs->end());
    xs->erase(std::unique(xs->begin(), xs->end()), xs->end());
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < xs->size(); ++k) {
        LONG x0 = (*xs)[k], x1 = (*xs)[k + 1];
        if (!Keep(mode, Inside(a, &ia, x0), Inside(b, &ib, x0)))
            continue;
        // Kept pieces that touch are joined, as with OR above, which gives the single span [0,
        // 15). Without this equal regions could differ in their rectangles.
        if (!out->empty() && out->back().second == x0)
            out->back().second = x1;
        else
            out->emplace_back(x0, x1);
    }
}

// The band edges of both lists, sorted, without repeats.
std::vector<LONG> Edges(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    std::vector<LONG> ys;
    ys.reserve(2 * (a.size() + b.size()));
    for (const auto* list : {&a, &b})
        for (const RECT& r : *list)
            ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    return ys;
}

// Rebuilds a banded list through the builder, merging what became equal.
Region Normalize(const std::vector<RECT>& rects)
{
    Builder b;
    Spans spans;
    for (size_t i = 0; i < rects.size();) {
        spans.clear();
        size_t k = i;
        for (; k < rects.size() && rects[k].top == rects[i].top; ++k) {
            if (!spans.empty() && spans.back().second == rects[k].left)
                spans.back().second = rects[k].right;
            else
                spans.emplace_back(rects[k].left, rects[k].right);
        }
        b.Add(rects[i].top, rects[i].bottom, spans);
        i = k;
    }
    return b.Take();
}

}  // namespace

// Band order gives top and bottom from the first and last rectangles, but left and right need a
// scan as bands vary in width. An empty region gives an all-zero box.
RECT Region::Box() const
{
    if (rects.empty())
        return RECT{0, 0, 0, 0};
    RECT b{rects.front().left, rects.front().top, rects.front().right, rects.back().bottom};
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
    }
    return b;
}

bool Region::Contains(int x, int y) const
{
    for (const RECT& r : rects) {
        // Tops never decrease along the list, so no later rectangle can reach up to y.
        if (r.top > y)
            return false;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    }
    return false;
}

bool Region::Intersects(const RECT& q) const
{
    for (const RECT& r : rects) {
        if (r.top >= q.bottom)
            return false;
        // Strict comparisons: rectangles that only share an edge have no pixel in common.
        if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom)
            return true;
    }
    return false;
}

// Takes the corners in any order; a zero width or height gives the empty region.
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

// Sweeps down the strips between neighbouring edges, keeping the rectangles that cross the current
// strip. For (0, 0, 10, 10) and (5, 5, 15, 15) the strips are [0, 5) with span 0 to 10, [5, 10)
// with 0 to 15 and [10, 15) with 5 to 15.
Region Region::FromRects(const std::vector<RECT>& list)
{
    std::vector<RECT> byTop;
    byTop.reserve(list.size());
    for (const RECT& r : list)
        if (!RectEmpty(r))
            byTop.push_back(r);
    if (byTop.size() <= 1) {
        Region g;
        g.rects = byTop;
        return g;
    }
    std::sort(byTop.begin(), byTop.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::vector<LONG> ys = Edges(byTop, {});
    Builder builder;
    std::vector<const RECT*> active;
    Spans spans;
    size_t next = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y0 = ys[i], y1 = ys[i + 1];
        // Edges include each top, so a rectangle enters exactly at the strip where it starts. The
        // pointers stay valid because `byTop` no longer changes.
        while (next < byTop.size() && byTop[next].top <= y0)
            active.push_back(&byTop[next++]);
        // A rectangle ending at y0 must leave before spans are gathered, since its bottom row is
        // excluded.
        std::erase_if(active, [y0](const RECT* r) { return r->bottom <= y0; });
        spans.clear();
        for (const RECT* r : active)
            spans.emplace_back(r->left, r->right);
        std::sort(spans.begin(), spans.end());
        // Overlapping and touching spans become one.
        size_t w = 0;
        for (size_t k = 0; k < spans.size(); ++k) {
            // With spans sorted by left, comparing with the last one written is enough. The larger
            // right end is kept because a span may lie wholly inside the earlier one.
            if (w > 0 && spans[k].first <= spans[w - 1].second)
                spans[w - 1].second = std::max(spans[w - 1].second, spans[k].second);
            else
                spans[w++] = spans[k];
        }
        spans.resize(w);
        builder.Add(y0, y1, spans);
    }
    return builder.Take();
}

// Clips each rectangle in place, which keeps the band order, so no sweep is needed.
Region Region::Intersect(const RECT& q) const
{
    if (RectEmpty(q))
        return Region{};
    std::vector<RECT> kept;
    kept.reserve(rects.size());
    bool clipped = false;
    for (const RECT& r : rects) {
        if (r.top >= q.bottom)
            break;
        RECT c{std::max(r.left, q.left), std::max(r.top, q.top), std::min(r.right, q.right),
               std::min(r.bottom, q.bottom)};
        if (RectEmpty(c)) {
            clipped = true;
            continue;
        }
        // Clipping can make different bands equal: spans 0 to 10 and 0 to 20 cut at x = 10 match
        // and must merge. An untouched list is still canonical and skips the rebuild.
        clipped = clipped || c.left != r.left || c.right != r.right || c.top != r.top || c.bottom != r.bottom;
        kept.push_back(c);
    }
    if (!clipped && kept.size() == rects.size()) {
        Region same;
        same.rects = std::move(kept);
        return same;
    }
    return Normalize(kept);
}

// Answers simple cases from the boxes or a single-rectangle clip, and otherwise sweeps the strips
// between the edges of both operands. Neither operand is changed.
Region Region::Combine(const Region& a, const Region& b, int mode)
{
    const RECT ba = a.Box(), bb = b.Box();
    // Boxes that merely touch count as apart. An empty region's zero box means nothing here, so
    // the cases below test for emptiness as well.
    bool apart = ba.right <= bb.left || bb.right <= ba.left || ba.bottom <= bb.top || bb.bottom <= ba.top;
    switch (mode) {
    case RGN_AND:
        if (a.Empty() || b.Empty() || apart)
            return Region{};
        if (b.rects.size() == 1)
            return a.Intersect(b.rects[0]);
        if (a.rects.size() == 1)
            return b.Intersect(a.rects[0]);
        break;
    case RGN_OR:
    case RGN_XOR:
        if (a.Empty())
            return b;
        if (b.Empty())
            return a;
        break;
    case RGN_DIFF:
        if (a.Empty() || b.Empty() || apart)
            return a;
        break;
    // RGN_COPY comes here too and yields `a`.
    default: return a;
    }
    std::vector<LONG> ys = Edges(a.rects, b.rects);
    BandCursor ca(a.rects), cb(b.rects);
    Builder builder;
    Spans sa, sb, result;
    std::vector<LONG> xs;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        // No edge of either operand falls inside a strip, so the spans found at its top hold for
        // its full height.
        ca.SpansAt(ys[i], &sa);
        cb.SpansAt(ys[i], &sb);
        if (sa.empty() && sb.empty())
            continue;
        CombineSpans(sa, sb, mode, &xs, &result);
        builder.Add(ys[i], ys[i + 1], result);
    }
    return builder.Take();
}

// Shifting all rectangles alike keeps their order and the merged bands, so nothing is rebuilt.
void Region::Offset(int dx, int dy)
{
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

// Comparing rectangle by rectangle is enough only because both lists are canonical; a list filled
// by hand with unmerged bands would compare unequal to the same area.
bool Region::operator==(const Region& other) const
{
    if (rects.size() != other.rects.size())
        return false;
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT &a = rects[i], &b = other.rects[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

}  // namespace gdi
