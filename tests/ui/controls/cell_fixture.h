// Helpers of the cell tests: typed values, a paint info with a known font,
// and painting one cell onto a canvas.
#pragma once

#include <string>

#include "core/base/btree.h"
#include "platform/gdi_canvas.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/fontinfo.h"

// A text value a cell can point at.
struct TextValue {
    explicit TextValue(std::string s) : text(std::move(s))
    {
        node.type = CBTreeNode::kText;
        node.data = text.data();
        node.size = static_cast<int32_t>(text.size());
    }
    TextValue(const TextValue&) = delete;
    TextValue& operator=(const TextValue&) = delete;
    std::string text;
    CBTreeNode node;
};

// Arial 10 points (Liberation Sans), black on white, no borders.
struct PaintFixture {
    PaintFixture()
    {
        font.Set("Arial", 10, false, false, false, false, RUSSIAN_CHARSET);
        info.font = &font;
        info.textColor = RGB(0, 0, 0);
        info.backColor = RGB(255, 255, 255);
    }
    // Places the cell at (x, y) with the given size in the paint info.
    void At(int x, int y, int w, int h)
    {
        info.x = x;
        info.y = y;
        info.width = w;
        info.height = h;
        // 120 dots per inch: a device unit is 25.4 / 120 mm.
        info.contentRect = RECT{0, 0, w * 2540 / 120, h * 2540 / 120};
    }
    CGFontInfo font;
    CCellPaintInfo info;
};
