// The caret is drawn by inverting its pixels, blinks at GetCaretBlinkTime
// while shown, keeps out of the way of painting and moves cleanly.
#include "window_test_support.h"

#include <thread>

namespace {

class CaretTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        RegisterWhiteClass("CaretWhite");
        h = CreateWindowExA(0, "CaretWhite", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                            nullptr);
        created.push_back(h);
        Pump();
    }
    void Tick(DWORD ms)
    {
        AdvanceVirtualClock(ms);
        Pump();
    }
    HWND h = nullptr;
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
};

TEST_F(CaretTest, CaretBlinksMovesAndSurvivesPainting)
{
    ASSERT_TRUE(CreateCaret(h, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(SurfacePixel(h, 5, 5), white);  // a new caret is hidden
    ShowCaret(h);
    EXPECT_EQ(SurfacePixel(h, 5, 5), black);
    EXPECT_EQ(SurfacePixel(h, 6, 14), black);
    EXPECT_EQ(SurfacePixel(h, 7, 5), white);  // two pixels wide
    // Blinking: off after the blink time, on again after another.
    Tick(GetCaretBlinkTime());
    EXPECT_EQ(SurfacePixel(h, 5, 5), white);
    Tick(GetCaretBlinkTime());
    EXPECT_EQ(SurfacePixel(h, 5, 5), black);
    // Hidden, it stays away while the clock runs.
    HideCaret(h);
    EXPECT_EQ(SurfacePixel(h, 5, 5), white);
    Tick(3 * GetCaretBlinkTime());
    EXPECT_EQ(SurfacePixel(h, 5, 5), white);
    ShowCaret(h);
    EXPECT_EQ(SurfacePixel(h, 5, 5), black);
    // Moving it leaves nothing behind.
    SetCaretPos(30, 20);
    EXPECT_EQ(SurfacePixel(h, 5, 5), white);
    EXPECT_EQ(SurfacePixel(h, 30, 20), black);
    // A repaint under it (which hides it meanwhile) leaves it shown once.
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_EQ(SurfacePixel(h, 30, 20), black);
    EXPECT_EQ(SurfacePixel(h, 5, 5), white);
    DestroyCaret();
    EXPECT_EQ(SurfacePixel(h, 30, 20), white);
    Tick(GetCaretBlinkTime());
    EXPECT_EQ(SurfacePixel(h, 30, 20), white);
}

TEST_F(CaretTest, GreyCaretInvertsEveryOtherPixel)
{
    ASSERT_TRUE(CreateCaret(h, reinterpret_cast<HBITMAP>(1), 4, 4));
    SetCaretPos(10, 10);
    ShowCaret(h);
    EXPECT_NE(SurfacePixel(h, 10, 10), SurfacePixel(h, 11, 10));
    EXPECT_EQ(SurfacePixel(h, 10, 10), SurfacePixel(h, 11, 11));
    DestroyCaret();
    for (int x = 10; x < 14; ++x)
        EXPECT_EQ(SurfacePixel(h, x, 10), white);
}

TEST_F(CaretTest, CaretBelongsToItsThreadsWindows)
{
    HWND other = nullptr;
    std::thread t([&] {
        other = CreateWindowExA(0, "CaretWhite", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    });
    t.join();
    // The other thread has ended and its window is gone with it.
    EXPECT_FALSE(CreateCaret(other, nullptr, 1, 1));
    EXPECT_FALSE(ShowCaret(h));  // no caret on this thread
}

}  // namespace
