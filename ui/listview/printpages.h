// The printed pages of a grid: which cells each page holds, where it lies
// in the printed stack and the page settings in force for it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

class CCell;
struct CCellPaintInfo;

// A length of the document at the print scale (percent) when printing
// scaled.
inline int32_t ScaledUnits(int32_t v, bool scaled, int32_t scale)
{
    return scaled ? static_cast<int32_t>(int64_t{v} * scale / 100) : v;
}

struct CLVPrintPage {
    int32_t shift = 0;  // added to the document y of every cell of the page
    RECT rect{};        // column × printable width, top in the printed stack, paper size
    std::vector<CCell*> cells;
    int32_t margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int32_t borders[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int32_t orientation = 0;
    int16_t paperType = 0;
    CString text;
};

// What the print loop hands to the page-header and page-footer hooks of a
// report window: the page, the band its sections are placed in (device
// units: the printable area inside the margins, or the top or bottom margin
// beside it), the paint record and the device units per inch of document
// length (scaled printing included).
struct LVPrintBand {
    HDC dc = nullptr;
    const CLVPrintPage* page = nullptr;
    int32_t pageNumber = 0;
    int32_t pageCount = 0;
    RECT band{};
    CCellPaintInfo* paint = nullptr;
    int32_t scaleX = 0, scaleY = 0;
    int32_t fontDpi = 0;  // the resolution fonts are made for
    bool inside = false;
};
