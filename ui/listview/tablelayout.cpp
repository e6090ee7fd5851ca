// Cutting band lists at cell edges, uniform rows, and band lookups.
#include "ui/listview/tablelayout.h"

#include <algorithm>

#include "ui/controls/cells/cell.h"

int32_t Gcd(int32_t a, int32_t b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (a != 0 && b != 0) {
        if (a > b)
            a %= b;
        else
            b %= a;
    }
    return a + b;
}

int32_t LVBandList::Find(int32_t p) const
{
    if (step > 0)
        return p / step;
    // The first band whose end lies beyond p.
    auto it = std::upper_bound(bands.begin(), bands.end(), p,
                               [](int32_t v, const LVBand& b) { return v < b.start + b.length; });
    return static_cast<int32_t>(it - bands.begin());
}

int32_t LVBandList::SplitAt(int32_t a, int32_t length)
{
    if (length <= 0)
        return -1;
    auto cutAt = [this](int32_t position) -> int32_t {
        // Index of the band that starts at position, cutting the band that
        // holds it (the lower part keeps its cells) or extending the list.
        const int32_t end = End();
        if (position >= end) {
            if (position > end)
                bands.push_back(LVBand{end, position - end, {}});
            return static_cast<int32_t>(bands.size());
        }
        const int32_t i = Find(position);
        LVBand& band = bands[static_cast<size_t>(i)];
        if (band.start == position)
            return i;
        const int32_t upperLength = band.start + band.length - position;
        band.length = position - band.start;
        bands.insert(bands.begin() + i + 1, LVBand{position, upperLength, {}});
        return i + 1;
    };
    const int32_t first = cutAt(a);
    if (first == GetCount())
        bands.push_back(LVBand{a, length, {}});
    else
        cutAt(a + length);  // appends [end, a + length) when the bands run out
    return first;
}

void LVBandList::MakeUniform(int32_t stepValue, int32_t largestBottom)
{
    bands.clear();
    if (stepValue < 1) {
        // Every cell starts at the origin with no height: one band.
        step = 0;
        bands.push_back(LVBand{0, 1, {}});
        return;
    }
    step = stepValue;
    const int32_t count = largestBottom / stepValue + 1;
    bands.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        bands[static_cast<size_t>(i)].start = i * stepValue;
        bands[static_cast<size_t>(i)].length = stepValue;
    }
}

void LVBandList::InsertSortedByX(int32_t index, const CCell* cell)
{
    if (!cell || index < 0 || index >= GetCount())
        return;
    std::vector<const CCell*>& cells = bands[static_cast<size_t>(index)].cells;
    auto it = std::upper_bound(cells.begin(), cells.end(), cell->GetLeft(),
                               [](int32_t left, const CCell* c) { return left < c->GetLeft(); });
    cells.insert(it, cell);
}

void LVBandList::Clear()
{
    bands.clear();
    step = 0;
}
