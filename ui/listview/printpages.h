// The printed pages of a grid: which cells each page holds, where it lies
// in the printed stack and the page settings in force for it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

class CCell;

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
