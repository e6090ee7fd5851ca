// The caret is drawn by inverting its pixels, blinks at GetCaretBlinkTime
// while shown, keeps out of the way of painting and moves cleanly.
#include "window_test_support.h"

#include <cairo.h>

#include <thread>

namespace {

COLORREF At(HWND top, int x, int y)
{
    cairo_surface_t* s = GetWindowSurface(top);
    cairo_surface_flush(s);
    auto* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

class CaretTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        InstallWindowDCs();
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "CaretWhite";
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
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
    EXPECT_EQ(At(h, 5, 5), white);  // a new caret is hidden
    ShowCaret(h);
    EXPECT_EQ(At(h, 5, 5), black);
    EXPECT_EQ(At(h, 6, 14), black);
    EXPECT_EQ(At(h, 7, 5), white);  // two pixels wide
    // Blinking: off after the blink time, on again after another.
    Tick(GetCaretBlinkTime());
    EXPECT_EQ(At(h, 5, 5), white);
    Tick(GetCaretBlinkTime());
    EXPECT_EQ(At(h, 5, 5), black);
    // Hidden, it stays away while the clock runs.
    HideCaret(h);
    EXPECT_EQ(At(h, 5, 5), white);
    Tick(3 * GetCaretBlinkTime());
    EXPECT_EQ(At(h, 5, 5), white);
    ShowCaret(h);
    EXPECT_EQ(At(h, 5, 5), black);
    // Moving it leaves nothing behind.
    SetCaretPos(30, 20);
    EXPECT_EQ(At(h, 5, 5), white);
    EXPECT_EQ(At(h, 30, 20), black);
    // A repaint under it (which hides it meanwhile) leaves it shown once.
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_EQ(At(h, 30, 20), black);
    EXPECT_EQ(At(h, 5, 5), white);
    DestroyCaret();
    EXPECT_EQ(At(h, 30, 20), white);
    Tick(GetCaretBlinkTime());
    EXPECT_EQ(At(h, 30, 20), white);
}

TEST_F(CaretTest, GreyCaretInvertsEveryOtherPixel)
{
    ASSERT_TRUE(CreateCaret(h, reinterpret_cast<HBITMAP>(1), 4, 4));
    SetCaretPos(10, 10);
    ShowCaret(h);
    EXPECT_NE(At(h, 10, 10), At(h, 11, 10));
    EXPECT_EQ(At(h, 10, 10), At(h, 11, 11));
    DestroyCaret();
    for (int x = 10; x < 14; ++x)
        EXPECT_EQ(At(h, x, 10), white);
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
