/*
 * Draws the check box and radio button glyphs by computing small tables of shade amounts and
 * handing one to ApplyShadeMask. Box, Mark and Circle compose each picture in a Builder, and Done
 * turns it into the stored row order. Tables runs them once, on first use, and the result is
 * shared read-only from then on. A table's place follows from its glyph number, so the enum and
 * the fill order must change together.
 */
#include "ui/controls/button/checkglyphs.h"

#include "ui/framework/colorfuncs.h"

#include <array>
#include <cmath>

namespace {

constexpr int N = kCheckGlyphSize;
using Table = std::array<int32_t, N * N>;

// Tables are built top-down and stored bottom-up.
struct Builder {
    int32_t a[N][N] = {};
    void Set(int x, int y, int32_t v)
    {
        if (x >= 0 && x < N && y >= 0 && y < N)
            a[y][x] = v;
    }
    // Row 0, the top one, lands at index 16 * 17 = 272, so callers must read the first 17 entries
    // as the bottom row.
    Table Done() const
    {
        Table t{};
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                t[(N - 1 - y) * N + x] = a[y][x];
        return t;
    }
};

// The box from 2 to 14: a frame of -100 with corners of -34, an inner ring
// of -31 whose top row and right column are white, the interior -11
// (disabled: frame -100, interior -31).
Builder Box(bool disabled)
{
    Builder b;
    constexpr int lo = 2, hi = 14;
    for (int y = lo; y <= hi; ++y) {
        for (int x = lo; x <= hi; ++x) {
            const bool edge = x == lo || x == hi || y == lo || y == hi;
            const bool corner = (x == lo || x == hi) && (y == lo || y == hi);
            const bool ring = !edge && (x == lo + 1 || x == hi - 1 || y == lo + 1 || y == hi - 1);
            int32_t v;
            if (corner)
                v = -34;
            else if (edge)
                v = -100;
            else if (disabled)
                v = -31;
            else if (ring)
                v = (y == lo + 1 || x == hi - 1) ? 255 : -31;
            else
                v = -11;
            b.Set(x, y, v);
        }
    }
    return b;
}

// A check mark two pixels thick, `darkest` on its upper line.
void Mark(Builder& b, int32_t darkest)
{
    const int path[][2] = {{5, 8}, {6, 9}, {7, 10}, {8, 9}, {9, 8}, {10, 7}, {11, 6}, {12, 5}};
    for (const auto& p : path) {
        // Marks replace the box's amounts rather than adding to them. The lower line gets two
        // thirds: -255 gives -170, -100 gives -66.
        b.Set(p[0], p[1], darkest);
        b.Set(p[0], p[1] + 1, darkest * 2 / 3);
    }
}

// A 10 by 10 shaded circle centred in the cell; corners of the square it
// fills stay white.
Builder Circle(int32_t dot)
{
    Builder b;
    constexpr double c = 8.0, r = 5.0;
    for (int y = 3; y <= 13; ++y) {
        for (int x = 3; x <= 13; ++x) {
            // Distance from the centre picks the zone: (3, 3) at 7.07 is white, (3, 8) at 5 is
            // rim, (4, 8) at 4 is interior.
            const double d = std::hypot(x - c, y - c);
            if (d > r + 0.5)
                b.Set(x, y, 255);
            else if (d > r - 0.7)
                b.Set(x, y, -100);
            else
                b.Set(x, y, y < 7 ? -11 : -31);
        }
    }
    // A dot of 0 leaves the circle empty. Otherwise only the centre pixel gets the full amount and
    // its neighbours within 2.3 three quarters, so -255 becomes -191 around it.
    if (dot) {
        for (int y = 6; y <= 10; ++y)
            for (int x = 6; x <= 10; ++x)
                if (std::hypot(x - c, y - c) <= 2.3)
                    b.Set(x, y, std::hypot(x - c, y - c) < 1.0 ? dot : dot * 3 / 4);
    }
    return b;
}

const std::array<Table, 8>& Tables()
{
    static const std::array<Table, 8> tables = [] {
        std::array<Table, 8> t;
        // Slot is -glyph - 2: the enabled and disabled boxes fill 0 to 3, the radio buttons 4 to
        // 7.
        t[0] = Box(false).Done();
        Builder marked = Box(false);
        Mark(marked, -255);
        t[1] = marked.Done();
        t[2] = Box(true).Done();
        Builder markedDisabled = Box(true);
        Mark(markedDisabled, -100);
        t[3] = markedDisabled.Done();
        t[4] = Circle(0).Done();
        t[5] = Circle(-255).Done();
        t[6] = Circle(0).Done();
        t[7] = Circle(-140).Done();
        return t;
    }();
    return tables;
}

}  // namespace

int DisabledCheckGlyph(int glyph)
{
    switch (glyph) {
    case kGlyphCheckEmpty: return kGlyphCheckEmptyDisabled;
    case kGlyphCheckMarked: return kGlyphCheckMarkedDisabled;
    case kGlyphRadioEmpty: return kGlyphRadioEmptyDisabled;
    case kGlyphRadioMarked: return kGlyphRadioMarkedDisabled;
    default: return glyph;
    }
}

const int32_t* CheckGlyphAmounts(int glyph)
{
    // The numbers run downwards, so -2 is the upper bound and -9 the lower. This test keeps the
    // index below within 0..7.
    if (glyph > kGlyphCheckEmpty || glyph < kGlyphRadioMarkedDisabled)
        return nullptr;
    return Tables()[-glyph - 2].data();
}

bool DrawCheckGlyph(HDC dc, int x, int y, int glyph)
{
    const int32_t* amounts = CheckGlyphAmounts(glyph);
    if (!amounts)
        return false;
    ApplyShadeMask(dc, x, y, amounts, N, N);
    return true;
}
