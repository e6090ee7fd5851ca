// GDI's drawable seam without any window: a DC on an owner's surface draws
// only inside the region it was given and says which part of the surface
// it could reach; pixel moves read every source pixel before writing; the
// screen's size is the one set.
#include "platform/gdi/drawable.h"

#include <gtest/gtest.h>

#include <cairo.h>

namespace {

uint32_t PixelAt(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    const auto* row =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
}

TEST(GdiDrawable, ADCDrawsOnlyInsideItsRegionAtItsOrigin)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
    // Device (0, 0) at (20, 10) on the surface; two rectangles may be drawn.
    const gdi::Region visible = gdi::Region::FromRects({RECT{0, 0, 30, 30}, RECT{50, 0, 60, 10}});
    HDC dc = gdi::CreateDrawableDC(surface, POINT{20, 10}, visible);
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{-100, -100, 200, 200};
    FillRect(dc, &all, red);
    DeleteObject(red);
    EXPECT_EQ(PixelAt(surface, 20, 10), 0xFF0000u);
    EXPECT_EQ(PixelAt(surface, 49, 39), 0xFF0000u);
    EXPECT_EQ(PixelAt(surface, 50, 10), 0u);  // between the rectangles
    EXPECT_EQ(PixelAt(surface, 75, 15), 0xFF0000u);
    EXPECT_EQ(PixelAt(surface, 75, 25), 0u);
    EXPECT_EQ(PixelAt(surface, 19, 10), 0u);

    const RECT box = gdi::DrawableBoxOnSurface(dc);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 80);
    EXPECT_EQ(box.bottom, 40);
    gdi::DrawableOfDC seen;
    ASSERT_TRUE(gdi::DescribeDrawable(dc, &seen));
    EXPECT_EQ(seen.surface, surface);
    EXPECT_EQ(seen.origin.x, 20);
    EXPECT_TRUE(seen.area == visible);
    EXPECT_TRUE(DeleteDC(dc));

    // Nothing to draw on: an empty box; no DC at all: nothing.
    dc = gdi::CreateDrawableDC(surface, POINT{0, 0}, gdi::Region{});
    const RECT none = gdi::DrawableBoxOnSurface(dc);
    EXPECT_TRUE(none.left == 0 && none.top == 0 && none.right == 0 && none.bottom == 0);
    DeleteDC(dc);
    EXPECT_FALSE(gdi::DescribeDrawable(dc, &seen));
    cairo_surface_destroy(surface);
}

TEST(GdiDrawable, OverlappingPixelMovesReadBeforeTheyWrite)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 40);
    HDC dc = gdi::CreateDrawableDC(surface, POINT{0, 0}, gdi::Region::FromRect(0, 0, 10, 40));
    for (int y = 0; y < 40; ++y) {
        HBRUSH b = CreateSolidBrush(RGB(y, 0, 0));
        RECT r{0, y, 10, y + 1};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    DeleteDC(dc);
    // Rows 0..29 move down by 10, onto rows 10..39, which they overlap.
    gdi::MoveSurfacePixels(surface, gdi::Region::FromRect(0, 10, 10, 40), 0, 10);
    EXPECT_EQ(PixelAt(surface, 5, 10), 0x000000u);
    EXPECT_EQ(PixelAt(surface, 5, 39), 0x1D0000u);
    EXPECT_EQ(PixelAt(surface, 5, 9), 0x090000u);  // outside the destination
    cairo_surface_destroy(surface);
}

TEST(GdiDrawable, ScreenDCsReportTheSizeTheDisplaySet)
{
    const SIZE before = gdi::ScreenSize();
    gdi::SetScreenSize(1280, 1024);
    gdi::SetScreenSize(0, 500);  // ignored
    HDC screen = CreateScreenDC();
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1280);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1024);
    DeleteDC(screen);
    gdi::SetScreenSize(before.cx, before.cy);
}

}  // namespace
