// The opaque background of text (ETO_OPAQUE rectangles and the cells of
// OPAQUE mode) is the same fill as a solid brush's: same pixels, same
// clipping, same place in a child window's part of the surface.
#include "gdi_canvas.h"

#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

// Raw pixels (all four bytes) of a surface.
std::vector<uint32_t> Raw(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                      static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
        out.insert(out.end(), row, row + w);
    }
    return out;
}

TEST(GdiTextFill, OpaqueRectangleEqualsBrushFillUnderMappingAndClipping)
{
    const COLORREF kColour = RGB(12, 200, 99);
    const std::vector<DcSetup>& cases = MappingAndClippingSetups();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas text(60, 40), brush(60, 40);
        c.apply(text.dc);
        c.apply(brush.dc);
        RECT r{2, 3, 45, 33};
        SetBkColor(text.dc, kColour);
        ExtTextOutA(text.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        HBRUSH b = CreateSolidBrush(kColour);
        FillRect(brush.dc, &r, b);
        DeleteObject(b);
        EXPECT_EQ(Raw(GetDCSurface(text.dc)), Raw(GetDCSurface(brush.dc)));
    }
}

TEST(GdiTextFill, OpaqueCellsLandInTheChildsPartOfTheSurface)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GdiTextFillPane";
    RegisterClassA(&wc);
    auto make = [] {
        HWND top =
            CreateWindowExA(0, "GdiTextFillPane", "", WS_POPUP, 0, 0, 80, 50, nullptr, nullptr, nullptr, nullptr);
        HWND child = CreateWindowExA(0, "GdiTextFillPane", "", WS_CHILD | WS_VISIBLE, 7, 5, 40, 20, top, nullptr,
                                     nullptr, nullptr);
        HDC dc = GetWindowDC(top);
        RECT all{0, 0, 80, 50};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(top, dc);
        return std::pair{top, child};
    };
    auto [top1, child1] = make();
    auto [top2, child2] = make();
    // The cell runs past the child's right and bottom edges: both are held
    // to the child's area.
    RECT r{30, 10, 60, 40};
    HDC dc = GetDC(child1);
    SetBkColor(dc, RGB(200, 0, 0));
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ReleaseDC(child1, dc);
    dc = GetDC(child2);
    HBRUSH b = CreateSolidBrush(RGB(200, 0, 0));
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(child2, dc);
    EXPECT_EQ(Raw(GetWindowSurface(top1)), Raw(GetWindowSurface(top2)));
    // And opaque text in a child: its cell starts at the child's origin.
    dc = GetDC(child1);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 200));
    TextOutA(dc, 0, 0, "Ab", 2);
    ReleaseDC(child1, dc);
    cairo_surface_t* s = GetWindowSurface(top1);
    cairo_surface_flush(s);
    auto at = [&](int x, int y) {
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                      static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
        return row[x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(7, 5), 0x0000C8u);  // the cell's top-left corner is the child's
    EXPECT_EQ(at(6, 5), 0xFFFFFFu);  // left of the child: untouched
    EXPECT_EQ(at(7, 4), 0xFFFFFFu);  // above it: untouched
    DestroyWindow(top1);
    DestroyWindow(top2);
}

}  // namespace
