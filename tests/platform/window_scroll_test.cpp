// Scrolling: ScrollWindowEx moves what can be seen and invalidates only the
// uncovered strip; ScrollDC does the same on any DC and reports the strip.
#include "window_test_support.h"

namespace {

// Row y of the picture has the colour (y, 0, 0) until the picture moves.
void PaintRows(HDC dc, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        HBRUSH b = CreateSolidBrush(RGB(y, 0, 0));
        RECT r{0, y, width, y + 1};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
}

TEST_F(WindowTest, ScrollWindowExMovesPixelsAndInvalidatesTheUncoveredStrip)
{
    HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 200});
    Pump();
    HDC dc = GetDC(h);
    PaintRows(dc, 100, 200);
    ReleaseDC(h, dc);
    // Part of the window is already invalid before the scroll; it moves too.
    RECT pending{10, 150, 20, 160};
    InvalidateRect(h, &pending, FALSE);

    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT updateRect{};
    EXPECT_EQ(ScrollWindowEx(h, 0, -30, nullptr, nullptr, update, &updateRect, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(SurfacePixel(h, 50, 0), RGB(30, 0, 0));
    EXPECT_EQ(SurfacePixel(h, 50, 169), RGB(199, 0, 0));
    EXPECT_EQ(updateRect.top, 170);
    EXPECT_EQ(updateRect.bottom, 200);
    EXPECT_EQ(updateRect.left, 0);
    EXPECT_EQ(updateRect.right, 100);
    HRGN invalid = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(h, invalid, FALSE), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(invalid, 15, 125));   // the old pending area, moved up
    EXPECT_FALSE(PtInRegion(invalid, 15, 155));  // not where it was
    EXPECT_TRUE(PtInRegion(invalid, 50, 185));   // the strip
    EXPECT_FALSE(PtInRegion(invalid, 50, 100));
    DeleteObject(update);
    DeleteObject(invalid);

    // Within a scroll rectangle and a clip rectangle only that part moves.
    ValidateRect(h, nullptr);
    dc = GetDC(h);
    PaintRows(dc, 100, 200);
    ReleaseDC(h, dc);
    RECT part{0, 50, 50, 100};
    ScrollWindowEx(h, 0, 10, &part, &part, nullptr, &updateRect, 0);
    EXPECT_EQ(SurfacePixel(h, 10, 70), RGB(60, 0, 0));
    EXPECT_EQ(SurfacePixel(h, 60, 70), RGB(70, 0, 0));    // outside the scroll rectangle
    EXPECT_EQ(SurfacePixel(h, 10, 100), RGB(100, 0, 0));  // the clip rectangle holds
    EXPECT_EQ(updateRect.top, 50);
    EXPECT_EQ(updateRect.bottom, 60);
    RECT none;
    EXPECT_FALSE(GetUpdateRect(h, &none, FALSE));  // without SW_INVALIDATE
}

TEST_F(WindowTest, ScrollWindowMovesTheChildrenAlong)
{
    HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    HWND child = Child(h, 1, {20, 40, 60, 80});
    Pump();
    ScrollWindow(h, 5, -10, nullptr, nullptr);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 30);
    RECT stale;
    ASSERT_TRUE(GetUpdateRect(h, &stale, FALSE));
    EXPECT_EQ(stale.top, 0);  // the left strip runs the whole height
    EXPECT_EQ(stale.bottom, 200);
}

TEST(GdiScroll, ScrollDCReportsTheStripLeftBehind)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(40, 40, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    for (int x = 0; x < 40; ++x)
        SetPixel(dc, x, 5, RGB(0, 0, 255));
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT r{};
    EXPECT_TRUE(ScrollDC(dc, 0, 10, nullptr, nullptr, update, &r));
    EXPECT_EQ(GetPixel(dc, 20, 15), RGB(0, 0, 255));
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 10);
    EXPECT_TRUE(PtInRegion(update, 39, 9));
    EXPECT_FALSE(PtInRegion(update, 0, 10));
    DeleteObject(update);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

}  // namespace
