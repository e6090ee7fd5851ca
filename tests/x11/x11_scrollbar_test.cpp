// The scroll bar and the tooltip on an X display, driven by xdotool as a
// person would: clicks on the arrows and the page area, the wheel, a thumb
// dragged with the button held, and a tooltip appearing where the mouse
// rests and going when it moves away.
#include "ui/framework/control.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/tooltip.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

// A list pane that scrolls by whatever its bar asks (answer 1: the bar
// moves itself) and remembers the thumb positions it was told.
struct Pane : CGWnd {
    std::vector<int> tracked;
    int ended = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL) {
            if (LOWORD(wParam) == SB_THUMBTRACK)
                tracked.push_back(static_cast<short>(HIWORD(wParam)));
            if (LOWORD(wParam) == SB_THUMBPOSITION)
                SetScrollPos(SB_VERT, static_cast<short>(HIWORD(wParam)));
            if (LOWORD(wParam) == SB_ENDSCROLL)
                ++ended;
            return 1;
        }
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

class X11ScrollBarTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(pane.CreateEx(0, "pane", WS_POPUP | WS_VISIBLE, 100, 80, 320, 240, nullptr, 0));
        ASSERT_TRUE(pane.AddEmbeddedScrollBar(SB_VERT, FALSE));
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 0, 0};
        pane.SetScrollInfo(SB_VERT, &si, TRUE);
        Settle();
        bar = pane.m_vScrollBar;
        GetWindowRect(bar->m_hWnd, &rect);
    }
    bool Click(POINT p) { return Shell("xdotool mousemove " + Quoted(p) + " click 1"); }
    Pane pane;
    CScrollCtrl* bar = nullptr;
    RECT rect{};
};

TEST_F(X11ScrollBarTest, ArrowsPagesWheelAndThumbByTheMouse)
{
    ASSERT_TRUE(IsWindowVisible(bar->m_hWnd));
    EXPECT_EQ(DifferingPixels(pane.m_hWnd, false), 0);
    const int mid = (rect.left + rect.right) / 2;
    // The bar is painted: its border darker than the pane's face, the
    // arrow glyph dark on it.
    const uint32_t face = ScreenPixel(POINT{rect.left - 10, rect.top + 50});
    EXPECT_TRUE(PumpUntil([&] {
        return ScreenPixel(POINT{rect.left, rect.top + 50}) != face;
    })) << rect.left
        << "," << rect.top;

    ASSERT_TRUE(Click(POINT{mid, rect.bottom - 4}));
    EXPECT_TRUE(PumpUntil([&] { return bar->GetScrollPos() == 1; }));
    ASSERT_TRUE(Click(POINT{mid, rect.bottom - 30}));
    EXPECT_TRUE(PumpUntil([&] { return bar->GetScrollPos() == 11; })) << bar->GetScrollPos();
    Shot(pane.m_hWnd, "scrollbar");

    // The thumb, dragged to the far end with the button held.
    int start = 0, length = 0;
    ASSERT_TRUE(bar->ThumbExtent(&start, &length));
    const POINT grip{mid, rect.top + start + length / 2};
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(grip) + " mousedown 1"));
    EXPECT_TRUE(PumpUntil([&] { return bar->IsDragging(); }));
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(POINT{mid, rect.top + 120})));
    EXPECT_TRUE(PumpUntil([&] { return !pane.tracked.empty(); }));
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(POINT{mid, rect.bottom + 100}) + " mouseup 1"));
    EXPECT_TRUE(PumpUntil([&] { return pane.ended > 0 && !bar->IsDragging(); }));
    EXPECT_EQ(pane.tracked.back(), 91);
    EXPECT_EQ(bar->GetScrollPos(), 91);
    Settle();
    EXPECT_EQ(DifferingPixels(pane.m_hWnd, false), 0);
}

TEST_F(X11ScrollBarTest, ATooltipAppearsWhereTheMouseRestsAndGoesWhenItMoves)
{
    CGControl button;
    ASSERT_TRUE(button.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 20, 20, 120, 40, &pane, 7));
    button.EnableToolTips(TRUE);
    button.SetTipText("Провести документ#и закрыть");
    Settle();
    RECT b{};
    GetWindowRect(button.m_hWnd, &b);
    const POINT rest{b.left + 30, b.top + 15};
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(rest)));
    HWND shared = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        shared = CTTip::SharedWindow();
        return shared && IsWindowVisible(shared);
    }));
    Settle();
    RECT t{};
    GetWindowRect(shared, &t);
    EXPECT_EQ(t.left, rest.x);
    EXPECT_GE(t.top, rest.y + 10);
    EXPECT_EQ(DifferingPixels(shared, false), 0);
    EXPECT_EQ(ScreenPixel(POINT{t.left + 6, t.top}), 0xC0C0C0u);
    EXPECT_NE(GetFocus(), shared);

    // Eleven pixels away: hidden (and waiting again there).
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(POINT{rest.x + 11, rest.y})));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(shared); }));
}

}  // namespace
}  // namespace x11test
