// Window regions on the headless display: a window draws only inside its
// region, the mouse hits the window below outside it, a shaped sibling
// hides only its shape, and the region is kept, reported and removed.
#include "window_test_support.h"

namespace {

// The largest window filled here is 100 by 100, so this fill runs past its edges and clipping
// alone decides which pixels change.
const RECT kAll{0, 0, 400, 400};

// With window set, the DC starts at the window's corner, the origin that window regions use as
// well. Otherwise it starts at the client area.
void Fill(HWND h, COLORREF colour, bool window = false)
{
    HDC dc = window ? GetWindowDC(h) : GetDC(h);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &kAll, brush);
    DeleteObject(brush);
    ReleaseDC(h, dc);
}

class WindowRegionTest : public WindowTest {};

TEST_F(WindowRegionTest, RoundRectAndEllipticRegions)
{
    // The 10 by 10 corner ellipse gives a radius of 5, so (5,5) below is its centre. Right and
    // bottom are exclusive, which makes (39,19) the last pixel of the box.
    HRGN round = CreateRoundRectRgn(0, 0, 40, 20, 10, 10);
    RECT box{};
    EXPECT_EQ(GetRgnBox(round, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 20);
    // Corners are cut, edges' middles and the centre kept.
    EXPECT_FALSE(PtInRegion(round, 0, 0));
    EXPECT_FALSE(PtInRegion(round, 39, 19));
    EXPECT_TRUE(PtInRegion(round, 20, 0));
    EXPECT_TRUE(PtInRegion(round, 0, 10));
    EXPECT_TRUE(PtInRegion(round, 5, 5));
    DeleteObject(round);

    // A corner ellipse of 0 is the plain box; one larger than the box is
    // limited to it.
    HRGN plain = CreateRoundRectRgn(0, 0, 10, 10, 0, 0);
    EXPECT_EQ(GetRgnBox(plain, &box), SIMPLEREGION);
    DeleteObject(plain);
    // An odd size has a middle column, 10, that touches the top row. Pixel (2,2) has its centre 8
    // away from 10.5 on both axes, about 11.3 in all, so it falls outside the radius of 10.5.
    HRGN ellipse = CreateEllipticRgn(0, 0, 21, 21);
    HRGN huge = CreateRoundRectRgn(0, 0, 21, 21, 500, 500);
    EXPECT_TRUE(EqualRgn(ellipse, huge));
    EXPECT_TRUE(PtInRegion(ellipse, 10, 0));
    EXPECT_TRUE(PtInRegion(ellipse, 10, 10));
    EXPECT_FALSE(PtInRegion(ellipse, 2, 2));
    EXPECT_FALSE(PtInRegion(ellipse, 18, 18));
    DeleteObject(ellipse);
    DeleteObject(huge);
}

TEST_F(WindowRegionTest, TheRegionIsKeptReportedAndRemoved)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {10, 10, 110, 60});
    // GetWindowRgn copies into a region that already exists, so an empty one is made first.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(top, probe), ERROR) << "no region yet";
    RECT box{};
    EXPECT_EQ(GetWindowRgnBox(top, &box), ERROR);

    HRGN shape = CreateRoundRectRgn(0, 0, 100, 50, 8, 8);
    // The copy must be taken before SetWindowRgn, because afterwards the shape's handle no longer
    // belongs to the test and cannot be compared or deleted.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, shape, nullptr, RGN_COPY);
    ASSERT_NE(SetWindowRgn(top, shape, TRUE), 0);
    EXPECT_EQ(GetObjectType(shape), 0u) << "the window took the region over";
    EXPECT_EQ(GetWindowRgn(top, probe), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(probe, copy));
    EXPECT_EQ(GetWindowRgnBox(top, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 50);

    // Bad handles change nothing.
    EXPECT_EQ(SetWindowRgn(nullptr, CreateRectRgn(0, 0, 1, 1), FALSE), 0);
    // A brush is not a region: the call fails and the region set earlier stays in force.
    EXPECT_EQ(SetWindowRgn(top, reinterpret_cast<HRGN>(GetStockObject(WHITE_BRUSH)), FALSE), 0);
    EXPECT_EQ(GetWindowRgn(top, probe), COMPLEXREGION);

    ASSERT_NE(SetWindowRgn(top, nullptr, TRUE), 0);
    EXPECT_EQ(GetWindowRgn(top, probe), ERROR);
    DeleteObject(probe);
    DeleteObject(copy);
}

TEST_F(WindowRegionTest, DrawingKeepsInsideTheRegion)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 60, 40});
    Pump();
    // White laid down before the region exists is the baseline: a pixel still white later was not
    // reached by the red or blue fill.
    Fill(top, RGB(255, 255, 255));
    // A box less an L at each corner: (0,0)-(3,1) and (0,1)-(1,3).
    HRGN shape = CreateRectRgn(0, 0, 60, 40);
    // The first two rectangles form the L at the top left. The third takes pixels 57 to 59 of the
    // last row.
    for (RECT cut : {RECT{0, 0, 3, 1}, RECT{0, 1, 1, 3}, RECT{57, 39, 60, 40}}) {
        HRGN part = CreateRectRgnIndirect(&cut);
        CombineRgn(shape, shape, part, RGN_DIFF);
        DeleteObject(part);
    }
    SetWindowRgn(top, shape, FALSE);
    Fill(top, RGB(200, 0, 0), true);
    EXPECT_EQ(SurfacePixel(top, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(SurfacePixel(top, 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(SurfacePixel(top, 0, 2), RGB(255, 255, 255));
    EXPECT_EQ(SurfacePixel(top, 59, 39), RGB(255, 255, 255));
    // (3,0) and (1,1) are the first pixels past the two cuts, so an error of one pixel in the
    // clipping shows here.
    EXPECT_EQ(SurfacePixel(top, 3, 0), RGB(200, 0, 0));
    EXPECT_EQ(SurfacePixel(top, 1, 1), RGB(200, 0, 0));
    EXPECT_EQ(SurfacePixel(top, 30, 20), RGB(200, 0, 0));

    // A child is limited by its parent's region too.
    HWND child = Child(top, 1, {0, 0, 60, 40});
    Pump();
    // The child covers the whole parent and has no region of its own, so only the parent's region
    // can keep (0,0) white.
    Fill(child, RGB(0, 0, 200));
    EXPECT_EQ(SurfacePixel(top, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(SurfacePixel(top, 1, 1), RGB(0, 0, 200));
}

TEST_F(WindowRegionTest, AShapedSiblingCoversOnlyItsShape)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    // WS_CLIPSIBLINGS keeps a window from drawing over the siblings above it. The child created
    // first is the upper one.
    HWND upper = Child(top, 1, {0, 0, 50, 50}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    HWND lower = Child(top, 2, {0, 0, 100, 100}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    // The upper child keeps only its left half.
    SetWindowRgn(upper, CreateRectRgn(0, 0, 25, 50), TRUE);
    Pump();
    Fill(upper, RGB(255, 255, 255));
    // The lower child is filled last on purpose: without clipping, its black would replace the
    // white at (10,10).
    Fill(lower, RGB(0, 0, 0));
    EXPECT_EQ(SurfacePixel(top, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(SurfacePixel(top, 40, 10), RGB(0, 0, 0)) << "outside the upper's shape the lower draws";
    EXPECT_EQ(SurfacePixel(top, 80, 80), RGB(0, 0, 0));
}

TEST_F(WindowRegionTest, OutsideTheRegionTheMouseHitsTheWindowBelow)
{
    HWND below = Top(WS_POPUP | WS_VISIBLE, {100, 100, 300, 300});
    HWND above = Top(WS_POPUP | WS_VISIBLE, {150, 150, 250, 250});
    // Topmost settles the order of the two windows without relying on creation or activation.
    SetWindowPos(above, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), above);
    // The region is relative to the window, not the screen: (150,150) becomes (0,0), outside the
    // ellipse, and (200,150) becomes (50,0), on its top edge.
    SetWindowRgn(above, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), below) << "the cut corner";
    EXPECT_EQ(WindowFromPoint(POINT{200, 200}), above);
    EXPECT_EQ(WindowFromPoint(POINT{200, 150}), above) << "the middle of the top edge";

    // A shaped child: the parent answers outside its shape.
    HWND child = Child(below, 5, {0, 0, 40, 40});
    // The child sits at screen (100,100), so (105,105) is its point (5,5), outside the shape, and
    // (125,125) is (25,25), inside.
    SetWindowRgn(child, CreateRectRgn(20, 20, 40, 40), FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{105, 105}), below);
    EXPECT_EQ(WindowFromPoint(POINT{125, 125}), child);
    // ChildWindowFromPoint takes client coordinates of the parent, and answers the parent itself
    // when the point is in no child.
    EXPECT_EQ(ChildWindowFromPoint(below, POINT{5, 5}), below);
    EXPECT_EQ(ChildWindowFromPoint(below, POINT{25, 25}), child);
}

}  // namespace
