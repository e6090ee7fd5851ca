// CellStyle: the style record of a grid cell, a grid header, a tree item
// and a widget cell: the font, colours, borders, alignments, picture, cell
// type, tooltip and display format. Copied as a whole, after which the
// tooltip is duplicated, so that each copy owns its own.
#pragma once

#include <cstdint>

#include "platform/gdi/wingdi.h"

class DataFormatList;

struct CellStyle {
    // The system's message font with its height rescaled to 120 dots per
    // inch and the defaults below.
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

    LOGFONTA font{};                    // height at 120 dots per inch
    uint8_t alignment = 1;              // text alignment code 0..8
    uint8_t borders[4] = {0, 0, 0, 0};  // left, right, top, bottom widths (stored only)
    uint8_t cellType = 0;               // type in the upper four bits (the cell sets 0x10)
    uint8_t imageAlignment = 1;         // 0xFF none
    int32_t image = -1;
    int32_t imageSet = -1;
    int32_t foreColor = -1;  // -1: the owner's default
    int32_t backColor = -1;
    int32_t borderColors[4] = {-1, -1, -1, -1};
    int32_t transparentColor = -2;            // -1 white, -2 the first pixel's colour, -3 alpha
    const DataFormatList* formats = nullptr;  // not owned
    char* toolTip = nullptr;                  // owned
    uint8_t stretch = 0;                      // 0 clip, 1 isometric, 2 stretch
    uint8_t cornerMarkers = 0;                // 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right
    uint8_t transparent = 255;                // nonzero: the picture drawn with its transparent colour
    uint8_t wordWrap = 0;                     // nonzero: the text wraps at the cell's width
};
