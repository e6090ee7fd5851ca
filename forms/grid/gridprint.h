// The page arithmetic of grid printing, apart from any device: how many
// pages across and down the grid's picture takes and which rows a page
// holds. Lengths are hundredths of a millimetre, the grid's own geometry
// pixels at 120 dots per inch.
#pragma once

#include <cstdint>

#include "forms/grid/gridctrl.h"

// Pages across and down and the scale they were computed with (the
// automatic scale when it is on).
struct GridPageCounts {
    int32_t across = 0;
    int32_t down = 0;
    double scale = 1.0;
};

// The printable width and height: the page less its margins (either may be
// zero or negative).
int32_t GridPrintableWidth(const GridPrintSettings& settings);
int32_t GridPrintableHeight(const GridPrintSettings& settings);

// The pages for a content of width x height grid pixels. No printable
// area gives 0 pages; an empty content gives 0 pages at scale 1. The
// automatic scale is clamped to 10..100 percent. A content that is an
// exact multiple of the printable size gets one page more.
GridPageCounts ComputeGridPageCounts(const GridPrintSettings& settings, int32_t width, int32_t height);

// A row height on paper at a scale, at least 1.
int32_t GridPaperHeight(int32_t pixels, double scale);

// What page `page` (from 1) of a run `down` pages high shows: the first
// row, the number of rows, whether it carries the column headers (the top
// page of a strip) and the fixed column (the leftmost strip).
struct GridPageRows {
    int32_t first = 0;
    int32_t count = 0;
    bool header = false;
    bool fixed = false;
};
GridPageRows ComputeGridPageRows(const GridPrintSettings& settings, int32_t down, int32_t page, int32_t rowHeight,
                                 int32_t headerHeight, double scale);
