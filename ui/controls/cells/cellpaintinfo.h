// What a grid view hands to the cell painter for one cell: its rectangles,
// font, data format, colours, picture and the devices it is drawn for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/wingdi.h"

class CGFontInfo;
class CGImageList;
class DataFormatList;

inline constexpr COLORREF kNoBorder = static_cast<COLORREF>(-1);

struct CCellPaintInfo {
    RECT viewRect[2]{};                // the view's own update bookkeeping
    RECT contentRect{};                // the cell in hundredths of a millimetre; barcodes scale to it
    const CGFontInfo* font = nullptr;  // the cell's font (null: the system font)
    const DataFormatList* format = nullptr;
    COLORREF textColor = 0;  // in/out: the data format may change them
    COLORREF backColor = 0xFFFFFF;
    COLORREF leftBorder = kNoBorder, rightBorder = kNoBorder, topBorder = kNoBorder, bottomBorder = kNoBorder;
    bool fillBackground = false;
    bool printing = false;
    // A printed page drawn scaled down onto the screen (a report's preview).
    bool preview = false;
    bool drawPictureDirectly = false;
    bool focusCell = false;
    int32_t x = 0, y = 0, width = 0, height = 0;  // the cell in device units
    int32_t leftMargin = 2, rightMargin = 0;
    int32_t pictureNumber = -1;  // strip id of a whole picture, or image number in a strip; -1 none
    int32_t spare = -1;
    int32_t pictureStrip = -1;      // -1: the picture number is a strip id
    int32_t pictureAlignment = -1;  // -1 or 0: the cell's own
    // A bitmap (packed DIB or BMP file image) to load as the picture, with
    // its size in bytes; picture bytes are read only within that size.
    const void* pictureData = nullptr;
    size_t pictureSize = 0;
    int32_t stretchMode = 0;    // bit 0 fit proportionally, bit 1 stretch
    HDC referenceDC = nullptr;  // whose resolution scales pictures and barcodes; null: 120 dpi
    int32_t screenDpiX = 120, screenDpiY = 120;
    bool pictureIsFileImage = false;   // also: the cell's own value is the picture
    CGImageList* imageList = nullptr;  // null: the shared image list
    bool blendedPicture = false;
    int32_t blendColor = -2;
    // The data grid's additions: a header's sort direction (+1 ascending,
    // -1 descending, 0 none) and filter mark, the glyphs of a selection
    // box's buttons (1..4, -1 none) or of a tree node (1 plus, 2 minus)
    // with the node's level, and the colour the buttons are shaded from.
    int32_t sortDirection = 0;
    bool filterFlag = false;
    int32_t glyphs[2] = {-1, -1};
    int32_t treeLevel = 0;
    COLORREF buttonColor = 0xC0C0C0;
};
