// Window clipping on the headless display: each window DC reaches only the
// window's visible region, and what a move, a hide, a z-order change or a
// destruction uncovers is painted again.
#include "clip_scene.h"
#include "window_test_support.h"

namespace {

TEST_F(WindowTest, ChildrenAreClippedAndUncoveredAreasRepainted)
{
    clipscene::Scene scene;
    scene.Create(POINT{50, 50});
    created.push_back(scene.parent);
    scene.Run([] { Pump(); }, [&](POINT at) { return SurfacePixel(scene.parent, at.x, at.y); });
}

// Without WS_CLIPSIBLINGS a lower sibling paints over the one above it, as
// on Windows; with it, it does not.
TEST_F(WindowTest, ClipSiblingsDecidesWhetherALowerSiblingCoversAnUpperOne)
{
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
        EXPECT_EQ(SurfacePixel(top, 75, 75), clip ? RGB(255, 255, 255) : RGB(0, 0, 0));
        EXPECT_EQ(SurfacePixel(top, 140, 140), RGB(0, 0, 0));
        DestroyWindow(top);
    }
}

}  // namespace
