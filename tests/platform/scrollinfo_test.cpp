// Scroll-bar state kept per window and bar.
#include "platform/window/scrollinfo.h"

#include "window_test_support.h"

TEST_F(WindowTest, ScrollInfoKeepsPositionsInsideTheRange)
{
    HWND h = Top();
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 1000000, 100, 2000000, 123456};
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 1000000 - 100 + 1);  // clamped to max - page + 1
    SCROLLINFO out{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &out));
    EXPECT_EQ(out.nMax, 1000000);
    EXPECT_EQ(out.nPage, 100u);
    EXPECT_EQ(out.nTrackPos, 123456);
    // Bars are separate; a bar never set answers nothing.
    EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &out));
    EXPECT_EQ(SetScrollPos(h, SB_VERT, -5, FALSE), 1000000 - 100 + 1);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(h, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000000);
    // Only the fields asked for are filled.
    SCROLLINFO onlyPos{sizeof(SCROLLINFO), SIF_POS, -7, -7, 7, -7, -7};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &onlyPos));
    EXPECT_EQ(onlyPos.nMin, -7);
    EXPECT_EQ(onlyPos.nPos, 0);
    // Invalid windows.
    DestroyWindow(h);
    EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &out));
    EXPECT_EQ(SetScrollInfo(nullptr, SB_CTL, &si, FALSE), 0);
}

// Showing or hiding a window's own scroll bar changes its client area
// inside an unchanged window: the window hears WM_SIZE with the new client
// size (a view that keeps its size from WM_SIZE would otherwise leave the
// strip the bar had unpainted), and nothing when nothing changes.
TEST_F(WindowTest, ShowingAScrollBarSizesTheClientAreaAndSaysSo)
{
    HWND h = Top(WS_POPUP | WS_VSCROLL | WS_HSCROLL, {0, 0, 200, 100});
    RECT before{};
    GetClientRect(h, &before);
    log.clear();
    ASSERT_TRUE(ShowScrollBar(h, SB_HORZ, FALSE));
    RECT after{};
    GetClientRect(h, &after);
    EXPECT_EQ(after.right, before.right);
    EXPECT_GT(after.bottom, before.bottom);
    const auto size = First(h, WM_SIZE);
    ASSERT_TRUE(size);
    EXPECT_EQ(LOWORD(size->lParam), after.right);
    EXPECT_EQ(HIWORD(size->lParam), after.bottom);
    log.clear();
    ASSERT_TRUE(ShowScrollBar(h, SB_HORZ, FALSE));
    EXPECT_FALSE(First(h, WM_SIZE));
    ASSERT_TRUE(ShowScrollBar(h, SB_BOTH, TRUE));
    RECT back{};
    GetClientRect(h, &back);
    EXPECT_TRUE(EqualRect(&back, &before));
    ASSERT_TRUE(First(h, WM_SIZE));
}
