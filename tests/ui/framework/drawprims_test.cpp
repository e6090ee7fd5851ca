// The drawing primitives: the translucent frame with cut corners, gradient
// rectangles, rounded boxes, and the border styles of a window.
#include "ui/framework/drawprims.h"

#include "platform/gdi_canvas.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/dc.h"

namespace {

// A new Canvas reads as white, so a pixel still white after a call is one the call did not touch.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(200, 0, 0);
const COLORREF kBlue = RGB(0, 0, 200);

}  // namespace

TEST(DrawAlphaFrame, CutsItsCornersAndDrawsNothingBelowTheCornerSize)
{
    Canvas c(12, 10);
    // Right and bottom are exclusive, so 1 to 2 is a single row. That is less than the corner size
    // of 2, and the call leaves the canvas alone, which the empty ink box shows.
    DrawAlphaFrame(c.dc, 1, 1, 11, 2, 2, kRed, 255, kBlue, 255);  // 1 pixel high
    EXPECT_EQ(c.InkBox().right, 0) << "nothing drawn";

    DrawAlphaFrame(c.dc, 1, 1, 11, 9, 2, kRed, 255, kBlue, 255);
    // Each corner: an L of three untouched pixels, then the diagonal in the
    // frame colour; the inside in the inner colour.
    EXPECT_EQ(c.Map(kBlue, 1, 1, 11, 9), "..######..\n"
                                         ".#......#.\n"
                                         "#........#\n"
                                         "#........#\n"
                                         "#........#\n"
                                         "#........#\n"
                                         ".#......#.\n"
                                         "..######..\n");
    EXPECT_EQ(c.At(1, 1), kWhite);
    EXPECT_EQ(c.At(5, 5), kRed);

    // Half-transparent inside over white.
    Canvas half(6, 6);
    // Black at alpha 128 over white leaves 255 - 128 = 127 in each channel; the tolerance of 2
    // allows for rounding in the blend. Pixel (3, 3) is clear of the frame and of its corner
    // diagonals.
    DrawAlphaFrame(half.dc, 0, 0, 6, 6, 2, RGB(0, 0, 0), 128, kBlue, 255);
    const COLORREF mid = half.At(3, 3);
    EXPECT_NEAR(GetRValue(mid), 127, 2);
}

TEST(DrawGradientRect, RunsFromWhiteToTheColourThenDarkens)
{
    Canvas c(4, 40);
    const COLORREF colour = RGB(100, 150, 200);
    RECT r{0, 0, 4, 40};
    // With both amounts 0 the second half stays flat: row 20, the middle of 40, already has the
    // full colour and row 39 still has it.
    DrawGradientRect(c.dc, colour, &r, 0, 0);
    EXPECT_GT(GetRValue(c.At(1, 0)), 245);
    EXPECT_EQ(c.At(1, 20), colour);
    EXPECT_EQ(c.At(1, 39), colour);

    // The last argument is taken off each channel at the middle, the one before it at the far end.
    // Row 20 is 100 - 10 = 90 in red and row 39 comes near 100 - 40 = 60. The two amounts do not
    // add up at the end, which would give 50.
    DrawGradientRect(c.dc, colour, &r, 40, 10);
    EXPECT_EQ(c.At(1, 20), RGB(90, 140, 190));
    EXPECT_NEAR(GetRValue(c.At(1, 39)), 60, 2);

    Canvas h(40, 4);
    RECT rh{0, 0, 40, 4};
    // The same run from left to right: column 0 is nearly white, and column 25 of 40 is past the
    // middle, so it has the full colour.
    DrawGradientRectH(h.dc, colour, &rh, 0, 0);
    EXPECT_GT(GetBValue(h.At(0, 1)), 245);
    EXPECT_EQ(h.At(25, 1), colour);
}

TEST(DrawGradientBox, RoundedCornersLeaveTheirThreePixelsUntouched)
{
    Canvas c(20, 12);
    // Neither the fill nor the frame uses this colour, so an untouched pixel cannot be mistaken
    // for a drawn one.
    c.Clear(RGB(1, 2, 3));
    RECT r{2, 1, 18, 11};
    DrawGradientBox(c.dc, &r, RGB(220, 220, 220), kBlue, GBOX_ALLCORNERS, false, 0, 20, true, false);
    const COLORREF untouched = RGB(1, 2, 3);
    // Three pixels for each corner. The box ends before column 18 and row 11, so its last column
    // is 17 and its last row 10.
    for (POINT p : {POINT{2, 1}, POINT{3, 1}, POINT{2, 2}, POINT{17, 1}, POINT{16, 1}, POINT{17, 2}, POINT{2, 10},
                    POINT{3, 10}, POINT{2, 9}, POINT{17, 10}, POINT{16, 10}, POINT{17, 9}})
        EXPECT_EQ(c.At(p.x, p.y), untouched) << p.x << "," << p.y;
    EXPECT_EQ(c.At(3, 2), kBlue);  // the cut corner's diagonal
    EXPECT_EQ(c.At(8, 1), kBlue);  // the frame
    // The fill is darkened by the 20 passed above: 220 - 20 = 200.
    EXPECT_EQ(c.At(8, 5), RGB(200, 200, 200));
    EXPECT_EQ(c.At(1, 5), untouched);  // outside

    // Only the asked corner is rounded; no frame with the flag.
    Canvas one(10, 10);
    RECT all{0, 0, 10, 10};
    // The final argument leaves out the frame, so (0, 0) and (5, 0), both on the edge, show the
    // red fill and not blue.
    DrawGradientBox(one.dc, &all, kRed, kBlue, GBOX_TOPRIGHT, false, 0, 0, true, true);
    EXPECT_EQ(one.At(9, 0), kWhite);
    EXPECT_EQ(one.At(0, 0), kRed);
    EXPECT_EQ(one.At(5, 0), kRed);

    // The caller's clip stays.
    Canvas clipped(10, 10);
    HRGN left = CreateRectRgn(0, 0, 5, 10);
    // The DC takes a copy of the region, so the test still owns it and deletes it at the end.
    // Columns 0 to 4 may be drawn, which is why column 7 has to stay white.
    SelectClipRgn(clipped.dc, left);
    DrawGradientBox(clipped.dc, &all, kRed, kBlue, 0, false, 0, 0, true, true);
    EXPECT_EQ(clipped.At(7, 5), kWhite);
    HRGN after = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn copies into a region that already exists and returns 1 when the DC has a clip. A
    // result of 0 would mean the drawing had dropped the caller's clip instead of restoring it.
    ASSERT_EQ(GetClipRgn(clipped.dc, after), 1);
    RECT box{};
    GetRgnBox(after, &box);
    EXPECT_EQ(box.right, 5);
    DeleteObject(after);
    DeleteObject(left);
}

// The painting and sizing tests need real windows from the fixture's CreateTop; the border test
// draws into a canvas with a CGWnd that never gets a window.
class WindowPaintTest : public FrameworkWindowTest {};

TEST_F(WindowPaintTest, BorderStylesDrawTheirEdges)
{
    CGWnd wnd;
    // Slot 5 is the shadow edge and slot 6 the light one. Style 1 puts light at the top left and
    // shadow at the bottom right, and style 2 swaps them.
    wnd.m_colors.SetColor(5, static_cast<CGColorValue>(kBlue));
    wnd.m_colors.SetColor(6, static_cast<CGColorValue>(kRed));
    Canvas c(12, 12);
    const RECT r{1, 1, 11, 11};
    struct Case {
        int style, own;
        COLORREF topLeft, bottomRight;
    };
    // Style 5 stands for the window's own border style: with that set to 2 it draws the same edges
    // as style 2.
    for (const Case& k : {Case{1, 0, kRed, kBlue}, Case{2, 0, kBlue, kRed}, Case{3, 0, kBlue, kBlue},
                          Case{4, 0, kBlue, kBlue}, Case{9, 0, kBlue, kBlue}, Case{5, 2, kBlue, kRed}}) {
        c.Clear(kWhite);
        wnd.SetBorderStyle(k.own);
        wnd.DrawBorder(c.dc, &r, k.style);
        // The samples sit in the middle of each side, so they do not depend on which side owns a
        // corner pixel.
        EXPECT_EQ(c.At(1, 5), k.topLeft) << k.style;
        EXPECT_EQ(c.At(5, 1), k.topLeft) << k.style;
        EXPECT_EQ(c.At(10, 5), k.bottomRight) << k.style;
        EXPECT_EQ(c.At(5, 10), k.bottomRight) << k.style;
        EXPECT_EQ(c.At(5, 5), kWhite) << k.style;
    }
    c.Clear(kWhite);
    // The window's own style is still 2 from the last case, so style 0 means no border and does
    // not fall back on it.
    wnd.DrawBorder(c.dc, &r, 0);
    EXPECT_EQ(c.InkBox().right, 0);

    // Etched: a light frame moved one pixel in, under a shadow frame.
    c.Clear(kWhite);
    wnd.DrawBorder(c.dc, &r, 6);
    // The shadow's right side is at column 9, one short of the light at column 10. The light also
    // reaches (1, 10) and (10, 1), which a frame merely shifted to start at (2, 2) would miss.
    EXPECT_EQ(c.At(1, 1), kBlue);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(10, 10), kRed);
    EXPECT_EQ(c.At(9, 5), kBlue);
    EXPECT_EQ(c.At(1, 10), kRed);
    EXPECT_EQ(c.At(10, 1), kRed);
}

TEST_F(WindowPaintTest, PaintingCallsOnDrawWithTheClientUnlessSuspended)
{
    struct Painted : CGWnd {
        int draws = 0;
        RECT client{};
        void OnDraw(CGDC* dc, const RECT& c, const RECT& update) override
        {
            ++draws;
            client = c;
            // The base class does the background fill that the pixel checks read.
            CGWnd::OnDraw(dc, c, update);
        }
    } wnd;
    wnd.m_colors.SetColor(1, static_cast<CGColorValue>(RGB(10, 200, 30)));
    ASSERT_TRUE(CreateTop(wnd));
    ShowWindow(wnd.m_hWnd, SW_SHOWNA);
    UpdateWindow(wnd.m_hWnd);
    EXPECT_EQ(wnd.draws, 1);
    EXPECT_EQ(wnd.client.right, 200);
    HDC dc = GetDC(wnd.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 100, 50), RGB(10, 200, 30));
    ReleaseDC(wnd.m_hWnd, dc);

    wnd.m_paintSuspended = TRUE;
    wnd.Invalidate(TRUE, TRUE);
    EXPECT_EQ(wnd.draws, 1);
    UpdateWindow(wnd.m_hWnd);
    EXPECT_EQ(wnd.draws, 1);
    RECT pending{};
    // A suspended window must still validate itself: Windows keeps sending WM_PAINT while an
    // update region is left.
    EXPECT_FALSE(GetUpdateRect(wnd.m_hWnd, &pending, FALSE)) << "validated without drawing";
    wnd.m_paintSuspended = FALSE;
    // No UpdateWindow comes before the count is checked, so this call has to paint before it
    // returns.
    wnd.Invalidate(FALSE, TRUE);
    EXPECT_EQ(wnd.draws, 2);

    // A disabled window fills with the disabled background.
    wnd.m_colors.SetColor(3, static_cast<CGColorValue>(RGB(90, 90, 90)));
    // The test does not invalidate here; the change of state must itself bring about the repaint
    // in the colour of slot 3.
    wnd.SetEnabledState(FALSE);
    UpdateWindow(wnd.m_hWnd);
    dc = GetDC(wnd.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 100, 50), RGB(90, 90, 90));
    ReleaseDC(wnd.m_hWnd, dc);
}

TEST_F(WindowPaintTest, SizeEdgesInvalidateTheStripsOfTheSmallerSize)
{
    CGWnd wnd;
    ASSERT_TRUE(CreateTop(wnd));
    ShowWindow(wnd.m_hWnd, SW_SHOWNA);
    UpdateWindow(wnd.m_hWnd);
    SetWindowPos(wnd.m_hWnd, nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Previous 200 x 100, now 150 x 120.
    ValidateRect(wnd.m_hWnd, nullptr);
    // InvalidateSizeEdges compares this stored size with the present client size. The update
    // region was emptied just before, so what is read back is the strips alone: columns 148 and
    // 149, from the smaller width of 150, and rows 98 and 99, from the smaller height of 100.
    wnd.m_prevClientSize = SIZE{200, 100};
    wnd.InvalidateSizeEdges();
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(wnd.m_hWnd, update, FALSE);
    EXPECT_TRUE(PtInRegion(update, 148, 60));   // right strip of the narrower width
    EXPECT_TRUE(PtInRegion(update, 149, 119));  // as high as that size
    EXPECT_FALSE(PtInRegion(update, 147, 60));
    EXPECT_TRUE(PtInRegion(update, 60, 98));  // bottom strip of the lower height
    EXPECT_TRUE(PtInRegion(update, 149, 99));
    EXPECT_FALSE(PtInRegion(update, 60, 97));
    DeleteObject(update);
}
