// What frames a cell: borders in their eight styles, the focus frame, the
// selection's sizing handles, the background and the separator line.
#include <algorithm>
#include <cstdlib>

#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/colorfuncs.h"

RECT g_cellSizingHandles[8];

namespace {

// Shade amounts of a separator dot, rows from the bottom up.
constexpr int32_t kDotShade[25] = {-10, -20, -9,  1,   1,   -31, -20, -8,  4,   7,   -35, -24, -13,
                                   -6,  -3,  -33, -31, -22, -16, -14, -11, -33, -32, -28, -7};

int WidthFactor(int32_t style)
{
    return style == 6 || style == 7 ? 1 : style;
}

void PatRect(HDC dc, int left, int top, int right, int bottom)
{
    PatBlt(dc, left, top, right - left, bottom - top, PATCOPY);
}

// An 8 x 8 monochrome brush: vertical sides 3 rows on and 1 off, horizontal
// sides 2 columns on and 2 off. 0 bits take the text colour.
HBRUSH DottedBrush(bool vertical)
{
    WORD rows[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = vertical ? (i % 4 == 3 ? 0xFFFF : 0x0000) : 0x3333;
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
    if (bitmap)
        DeleteObject(bitmap);
    return brush;
}

}  // namespace

void ComputeSizingHandles(int left, int top, int right, int bottom)
{
    const int mx = left + (right - left) / 2, my = top + (bottom - top) / 2;
    const int cornerX = std::max(right - 4, left + 4), cornerY = std::max(bottom - 4, top + 4);
    const int midX = std::max(mx - 2, left), midY = std::max(my - 2, top);
    const int midRight = std::max(mx + 2, midX + 4), midBottom = std::max(my + 2, midY + 4);
    g_cellSizingHandles[0] = RECT{left, top, left + 4, top + 4};
    g_cellSizingHandles[1] = RECT{cornerX, top, cornerX + 4, top + 4};
    g_cellSizingHandles[2] = RECT{left, cornerY, left + 4, cornerY + 4};
    g_cellSizingHandles[3] = RECT{cornerX, cornerY, cornerX + 4, cornerY + 4};
    g_cellSizingHandles[4] = RECT{midX, top, midRight, top + 4};
    g_cellSizingHandles[5] = RECT{midX, bottom - 4, midRight, bottom};
    g_cellSizingHandles[6] = RECT{left, midY, left + 4, midBottom};
    g_cellSizingHandles[7] = RECT{right - 4, midY, right, midBottom};
}

void ComputeSizingHandlesForRect(const RECT* rect)
{
    if (rect)
        ComputeSizingHandles(rect->left, rect->top, rect->right, rect->bottom);
}

void FillRectColor(HDC dc, int x, int y, int width, int height, COLORREF colour)
{
    const COLORREF old = SetBkColor(dc, colour);
    const RECT r{x, y, x + width, y + height};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void CCell::FillBackground(HDC dc, const RECT* cell, COLORREF colour)
{
    if (dc && cell)
        FillRectColor(dc, cell->left, cell->top, cell->right - cell->left, cell->bottom - cell->top, colour);
}

void CCell::DrawBorderLine(HDC dc, int32_t side, int at, int from, int to, int32_t style, COLORREF colour, int unit,
                           bool printing)
{
    const bool vertical = side == 0 || side == 1;
    HBRUSH brush = nullptr;
    COLORREF oldText = 0, oldBrushColour = 0;
    if (style == 6) {
        brush = DottedBrush(vertical);
        oldText = SetTextColor(dc, colour);
    } else {
        // The device's own brush in the colour: no brush made per line.
        brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
        oldBrushColour = SetDCBrushColor(dc, colour);
    }
    if (!brush)
        return;
    HGDIOBJ old = SelectObject(dc, brush);
    auto line = [&](int center, int a, int b, int thickness) {
        const int start = center - thickness / 2;
        if (vertical)
            PatRect(dc, start, a, start + thickness, b);
        else
            PatRect(dc, a, start, b, start + thickness);
    };
    if (style == 6) {
        line(at, from, to, unit);
    } else if (style == 7) {
        // A line along the side's start, and one 2 units inwards (and 2
        // units along) that is 4 units shorter.
        const int step = 2 * unit;
        const int across = side == 0 || side == 2 ? step : -step;
        const int length = to - from - 4 * unit;
        if (vertical) {
            PatRect(dc, at, from, at + unit, to);
            PatRect(dc, at + across, from + step, at + across + unit, from + step + length);
        } else {
            PatRect(dc, from, at, to, at + unit);
            PatRect(dc, from + step, at + across, from + step + length, at + across + unit);
        }
    } else {
        int width = style;
        if (style == 0)
            width = printing ? 0 : 1;
        if (width > 0)
            line(at, from, to, unit * width);
    }
    SelectObject(dc, old);
    if (style == 6) {
        DeleteObject(brush);
        SetTextColor(dc, oldText);
    } else {
        SetDCBrushColor(dc, oldBrushColour);
    }
}

namespace {

// How many logical units of the DC one device pixel takes at most (1 on a
// DC that maps its units to pixels), rounded up.
int LogicalPixel(HDC dc)
{
    POINT p[2] = {{0, 0}, {100, 100}};
    if (!DPtoLP(dc, p, 2))
        return 1;
    const int most = std::max(std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y));
    return std::max(1, (most + 99) / 100);
}

}  // namespace

void CCell::DrawBorders(HDC dc, const RECT* cell, const CCellPaintInfo* info, bool scaleForPrinting) const
{
    if (!dc || !cell || !info)
        return;
    // Printed lines are measured in units of the page's resolution; a
    // report's preview draws the page scaled down onto the screen, where a
    // unit can be less than a pixel. A line lies across the cell's edge and
    // the cell's clip keeps its inner half: there it stays two pixels wide,
    // so that one shows, as it prints.
    const int pixel = scaleForPrinting && info->preview ? LogicalPixel(dc) : 1;
    const int unit =
        scaleForPrinting ? std::max({1, GetDeviceCaps(dc, LOGPIXELSX) / 120, pixel > 1 ? 2 * pixel : 1}) : 1;
    const int x = cell->left, y = cell->top, w = cell->right - cell->left, h = cell->bottom - cell->top;
    const int32_t left = GetBorderStyle(0), right = GetBorderStyle(1), top = GetBorderStyle(2),
                  bottom = GetBorderStyle(3);
    const int d = WidthFactor(bottom) == 5 ? 2 : 1;
    auto colour = [&](int32_t style, COLORREF border) { return style == 0 ? info->backColor : border; };
    const bool printing = info->printing;
    if (info->leftBorder != kNoBorder)
        DrawBorderLine(dc, 0, x + WidthFactor(left) / 2, y, y + h, left, colour(left, info->leftBorder), unit,
                       printing);
    if (info->rightBorder != kNoBorder)
        DrawBorderLine(dc, 1, x + w - (WidthFactor(right) > 2 ? d : 0), y, y + h + 1, right,
                       colour(right, info->rightBorder), unit, printing);
    if (info->topBorder != kNoBorder)
        DrawBorderLine(dc, 2, y + WidthFactor(top) / 2, x, x + w, top, colour(top, info->topBorder), unit, printing);
    if (info->bottomBorder != kNoBorder)
        DrawBorderLine(dc, 3, y + h - (WidthFactor(bottom) > 2 ? d : 0), x, x + w + 1, bottom,
                       colour(bottom, info->bottomBorder), unit, printing);
}

void CCell::DrawFocusFrame(HDC dc, const RECT* cell)
{
    if (!dc || !cell)
        return;
    const int x = cell->left, y = cell->top, w = cell->right - cell->left, h = cell->bottom - cell->top;
    if (w <= 0 || h <= 0)
        return;
    PatBlt(dc, x, y, w, 2, BLACKNESS);
    PatBlt(dc, x, y + h - 2, w, 2, BLACKNESS);
    PatBlt(dc, x, y, 2, h, BLACKNESS);
    PatBlt(dc, x + w - 2, y, 2, h, BLACKNESS);
}

void CCell::DrawSelection(HDC dc, const RECT* cell)
{
    if (!dc || !cell)
        return;
    ComputeSizingHandlesForRect(cell);
    for (const RECT& r : g_cellSizingHandles)
        PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
}

void CCell::DrawSeparatorLine(HDC dc, const RECT* cell, const CCellPaintInfo* info) const
{
    if (!dc || !cell || !info)
        return;
    const int x = cell->left, y = cell->top, width = cell->right - cell->left, height = cell->bottom - cell->top;
    const int start = x + info->leftMargin;
    const int a = x + width - info->rightMargin, c = (start + a) / 2, m = y + height / 2;
    const int dotTop = (2 * y + height) / 2 - 2;
    HPEN pen = CreatePen(PS_SOLID, 1, DarkenColor(info->backColor, 32));
    HGDIOBJ old = SelectObject(dc, pen);
    if (start + 10 < c - 12) {
        MoveToEx(dc, start + 5, m, nullptr);
        LineTo(dc, c - 17, m);
    }
    auto inside = [&](int dot) { return dot >= start + 5 && dot <= a - 10; };
    const bool first = inside(c - 12);
    if (first)
        ApplyShadeMask(dc, c - 12, dotTop, kDotShade, 5, 5);
    if (inside(c - 2))
        ApplyShadeMask(dc, c - 2, dotTop, kDotShade, 5, 5);
    if (first)
        ApplyShadeMask(dc, c + 8, dotTop, kDotShade, 5, 5);
    if (c + 23 < a) {
        MoveToEx(dc, c + 18, m, nullptr);
        LineTo(dc, a - 5, m);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}
