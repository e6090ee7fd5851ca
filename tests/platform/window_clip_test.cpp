// Window clipping on the headless display: each window DC reaches only the
// window's visible region, and what a move, a hide, a z-order change or a
// destruction uncovers is painted again.
#include "clip_scene.h"
#include "window_test_support.h"

#include <cairo.h>

namespace {

COLORREF SurfacePixel(HWND top, POINT at)
{
    cairo_surface_t* s = GetWindowSurface(top);
    cairo_surface_flush(s);
    auto* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(at.y) * cairo_image_surface_get_stride(s);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[at.x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(WindowTest, ChildrenAreClippedAndUncoveredAreasRepainted)
{
    InstallWindowDCs();
    clipscene::Scene scene;
    scene.Create(POINT{50, 50});
    created.push_back(scene.parent);
    scene.Run([] { Pump(); }, [&](POINT at) { return SurfacePixel(scene.parent, at); });
}

// Without WS_CLIPSIBLINGS a lower sibling paints over the one above it, as
// on Windows; with it, it does not.
TEST_F(WindowTest, ClipSiblingsDecidesWhetherALowerSiblingCoversAnUpperOne)
{
    InstallWindowDCs();
    for (DWORD clip : {0u, static_cast<DWORD>(WS_CLIPSIBLINGS)}) {
        SCOPED_TRACE(clip ? "WS_CLIPSIBLINGS" : "no WS_CLIPSIBLINGS");
        HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
        HWND upper = Child(top, 1, {0, 0, 100, 100}, WS_CHILD | WS_VISIBLE | clip);
        HWND lower = Child(top, 2, {50, 50, 150, 150}, WS_CHILD | WS_VISIBLE | clip);
        Pump();
        HDC dc = GetDC(lower);
        RECT all{0, 0, 100, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(lower, dc);
        dc = GetDC(upper);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(upper, dc);
        dc = GetDC(lower);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(lower, dc);
        EXPECT_EQ(SurfacePixel(top, {75, 75}), clip ? RGB(255, 255, 255) : RGB(0, 0, 0));
        EXPECT_EQ(SurfacePixel(top, {140, 140}), RGB(0, 0, 0));
        DestroyWindow(top);
    }
}

}  // namespace
