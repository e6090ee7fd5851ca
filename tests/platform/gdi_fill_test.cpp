// Brush fills: a solid brush under an operation that ignores the
// destination fills whole rows at once; the pixels must be exactly those of
// the general per-pixel path, which a one-colour hatch or pattern brush
// takes.
#include "gdi_canvas.h"

#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

const COLORREF kColour = RGB(12, 200, 99);

// Every byte of the surface (the unused fourth byte included).
std::vector<uint8_t> Bytes(HDC dc)
{
    cairo_surface_t* s = GetDCSurface(dc);
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    return std::vector<uint8_t>(data, data + static_cast<size_t>(cairo_image_surface_get_stride(s)) *
                                                 cairo_image_surface_get_height(s));
}

// A background whose pixels all differ, so that operations reading the
// destination show.
void Stripes(Canvas& c)
{
    cairo_surface_t* s = GetDCSurface(c.dc);
    cairo_surface_flush(s);
    for (int y = 0; y < c.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                                static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
        for (int x = 0; x < c.w; ++x)
            row[x] = (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 6) << 8) |
                     static_cast<uint32_t>((x + y) * 2);
    }
    cairo_surface_mark_dirty(s);
}

// Brushes of kColour that take the per-pixel path.
HBRUSH HatchOfOneColour(HDC dc)
{
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, kColour);
    return CreateHatchBrush(HS_CROSS, kColour);
}

HBRUSH PatternOfOneColour(HDC)
{
    Canvas tile(8, 8);
    tile.Clear(kColour);
    // Deselect the bitmap so that the brush can copy it.
    HBITMAP bitmap = tile.bitmap;
    SelectObject(tile.dc, tile.old);
    HBRUSH b = CreatePatternBrush(bitmap);
    tile.old = SelectObject(tile.dc, bitmap);
    return b;
}

}  // namespace

TEST(GdiFill, SolidRowFillsMatchThePerPixelPath)
{
    const std::vector<DcSetup>& setups = MappingAndClippingSetups();
    struct Operation {
        const char* name;
        std::function<void(HDC, HBRUSH)> draw;
    };
    const RECT r{2, 3, 45, 33};
    const Operation operations[] = {
        {"FillRect", [&](HDC dc, HBRUSH b) { FillRect(dc, &r, b); }},
        {"PATCOPY",
         [&](HDC dc, HBRUSH b) {
             SelectObject(dc, b);
             PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
         }},
        {"NOTPATCOPY",
         [&](HDC dc, HBRUSH b) {
             SelectObject(dc, b);
             PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0x000F0001u);
         }},
        {"PATINVERT (reads the destination)",
         [&](HDC dc, HBRUSH b) {
             SelectObject(dc, b);
             PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
         }},
        {"FillRgn",
         [&](HDC dc, HBRUSH b) {
             // Two overlapping rectangles: rows of different spans.
             HRGN rgn = CreateRectRgn(0, 0, 30, 25);
             HRGN other = CreateRectRgn(20, 15, 55, 38);
             CombineRgn(rgn, rgn, other, RGN_OR);
             FillRgn(dc, rgn, b);
             DeleteObject(rgn);
             DeleteObject(other);
         }},
    };
    using BrushMaker = HBRUSH (*)(HDC);
    const std::pair<const char*, BrushMaker> references[] = {{"hatch", HatchOfOneColour},
                                                             {"pattern", PatternOfOneColour}};
    for (const auto& setup : setups)
        for (const auto& op : operations)
            for (const auto& [refName, makeRef] : references) {
                SCOPED_TRACE(testing::Message() << setup.name << ", " << op.name << ", " << refName);
                Canvas rows(60, 40), pixels(60, 40);
                Stripes(rows);
                Stripes(pixels);
                setup.apply(rows.dc);
                setup.apply(pixels.dc);
                HBRUSH solid = CreateSolidBrush(kColour);
                HBRUSH ref = makeRef(pixels.dc);
                op.draw(rows.dc, solid);
                op.draw(pixels.dc, ref);
                SelectObject(rows.dc, GetStockObject(WHITE_BRUSH));
                SelectObject(pixels.dc, GetStockObject(WHITE_BRUSH));
                DeleteObject(solid);
                DeleteObject(ref);
                EXPECT_EQ(Bytes(rows.dc), Bytes(pixels.dc));
            }
}

TEST(GdiFill, BrushlessOperationsFillTheirConstant)
{
    // BLACKNESS and WHITENESS need no brush; DSTINVERT reads each pixel.
    struct Case {
        DWORD rop;
        COLORREF first, last;
    };
    const Case cases[] = {
        {BLACKNESS, RGB(0, 0, 0), RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255), RGB(255, 255, 255)},
        {DSTINVERT, RGB(255, 255, 255), RGB(255 - 9 * 4, 255 - 9 * 6, 255 - 18 * 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop);
        Canvas canvas(20, 20);
        Stripes(canvas);
        SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
        PatBlt(canvas.dc, 0, 0, 10, 10, c.rop);
        EXPECT_EQ(canvas.At(0, 0), c.first);
        EXPECT_EQ(canvas.At(9, 9), c.last);
        EXPECT_EQ(canvas.At(10, 10), RGB(40, 60, 40));  // outside: untouched
    }
}
