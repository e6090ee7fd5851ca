// Rows and columns of the free-form grid: the document cut into column
// bands along x and row bands along y, each band list end to end from 0. A
// row band also holds the cells whose top lies at its start, by left edge.
#pragma once

#include <cstdint>
#include <vector>

class CCell;

struct LVBand {
    int32_t start = 0;
    int32_t length = 0;
    std::vector<const CCell*> cells;  // row bands: borrowed, sorted by left edge
};

class LVBandList {
public:
    // Makes band edges exist at position and position + length; the index
    // of the band starting at position, or -1 for a length of 0 or less.
    int32_t SplitAt(int32_t position, int32_t length);
    // Index of the band holding p; the band count at or past the end.
    int32_t Find(int32_t p) const;
    // Uniform rows: `count` bands of `step` (a step below 1 is one band).
    void MakeUniform(int32_t step, int32_t largestBottom);
    // Files a cell in band `index` after the cells with a left edge not
    // greater than its own.
    void InsertSortedByX(int32_t index, const CCell* cell);
    void Clear();

    int32_t GetCount() const { return static_cast<int32_t>(bands.size()); }
    int32_t End() const { return bands.empty() ? 0 : bands.back().start + bands.back().length; }

    std::vector<LVBand> bands;
    int32_t step = 0;  // uniform rows only
};

// Greatest common divisor by the remainder loop; Gcd(0, x) is x.
int32_t Gcd(int32_t a, int32_t b);
