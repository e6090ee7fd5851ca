// CellStyle: the style record of a grid cell, a grid header, a tree item
// and a widget cell. The grid's and tree's style objects give the flags and
// the remaining fields their meaning; here only the record's life cycle.
#pragma once

#include <cstdint>

#include "platform/gdi/wingdi.h"

struct CellStyle {
    // The system's message font with its height rescaled to 120 dots per
    // inch; flags 0 and 6 at 1, borders -1 (default), image -2 (none),
    // opaque; everything else 0.
    CellStyle();
    ~CellStyle() { FreeToolTip(); }
    CellStyle(const CellStyle& other);
    // Frees the own tooltip, copies every field, then duplicates the
    // source's tooltip.
    CellStyle& operator=(const CellStyle& other);

    void FreeToolTip();
    // A copy of the text (null clears it); false when memory runs out.
    bool SetToolTip(const char* text);
    const char* GetToolTip() const { return toolTip; }

    LOGFONTA font{};
    uint8_t flags[8] = {1, 0, 0, 0, 0, 0, 1, 0};
    // Left, right, top and bottom border width, then their colours.
    int32_t borders[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t image = -2;
    char* toolTip = nullptr;  // owned
    uint8_t alpha = 255;
};
