// The progress window: its percentage (64-bit, so large positions never
// overflow), the caption, the blocks drawn, and no work for an unchanged
// position.
#include "ui/controls/progress/progressbar.h"

#include "ui/controls/progress/clipregionsaver.h"

#include "tests/ui/framework/wnd_fixture.h"

#include <string>

namespace {

class ProgressBarTest : public FrameworkWindowTest {};

TEST(ProgressPercentTest, PercentagesOfLargeAndOddRanges)
{
    struct Case {
        int position, range, percent;
    } cases[] = {{50, 200, 25},
                 {150, 0, 100},
                 {-5, 10, 0},
                 {30, 0, 30},
                 {1500000000, 2000000000, 75},
                 {2147483647, 2147483647, 100},
                 {21474837, 2147483647, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CProgressBar::PercentOf(c.position, c.range), c.percent) << c.position << "/" << c.range;
}

TEST_F(ProgressBarTest, CaptionBlocksAndQuietRepeats)
{
    CProgressBar bar("Выгрузка", nullptr, 200, WS_POPUP | WS_CAPTION, 0, false);
    ASSERT_NE(bar.m_hWnd, nullptr);
    RECT r{};
    GetWindowRect(bar.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 360);

    bar.SetPos(50, "Шаг 1");
    char caption[64] = "";
    GetWindowTextA(bar.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Выгрузка (25%)");
    EXPECT_EQ(bar.LastBlock(), 6);  // 320 x 25 / 1200: seven blocks, 0..6

    HDC dc = GetDC(bar.m_hWnd);
    const COLORREF block = GetSysColor(COLOR_ACTIVECAPTION), face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(GetPixel(dc, 19 + 6 * 12 + 5, 55), block);
    EXPECT_EQ(GetPixel(dc, 19 + 7 * 12 + 5, 55), face);
    ReleaseDC(bar.m_hWnd, dc);

    // An unchanged position dispatches nothing waiting in the queue.
    PostMessageA(bar.m_hWnd, WM_USER + 7, 0, 0);
    bar.SetPos(50);
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, bar.m_hWnd, WM_USER + 7, WM_USER + 7, PM_REMOVE));
    // A changed one pumps it; positions above the range stop at 100 %.
    PostMessageA(bar.m_hWnd, WM_USER + 7, 0, 0);
    bar.SetPos(500);
    EXPECT_FALSE(PeekMessageA(&m, bar.m_hWnd, WM_USER + 7, WM_USER + 7, PM_REMOVE));
    EXPECT_EQ(bar.GetPosition(), 200);
    GetWindowTextA(bar.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Выгрузка (100%)");
    bar.DestroyWindow();
}

// The blocks' clip comes and goes without touching the DC's own clip.
TEST(ClipRegionSaverTest, PutsThePreviousClipBack)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 50, 50);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HRGN own = CreateRectRgn(0, 0, 40, 40);
    SelectClipRgn(dc, own);
    {
        ClipRegionSaver saver(CreateRectRgn(10, 10, 20, 20));
        saver.Select(dc);
        RECT box{};
        GetClipBox(dc, &box);
        EXPECT_EQ(box.left, 10);
        EXPECT_EQ(box.right, 20);
    }
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 40);
    // Without a clip before, none after.
    SelectClipRgn(dc, nullptr);
    {
        ClipRegionSaver saver(CreateRectRgn(10, 10, 20, 20));
        saver.Select(dc);
    }
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, probe), 0);
    DeleteObject(probe);
    DeleteObject(own);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
