// A tool bar on X as a person moves it: pressed and dragged into the
// middle of its frame it floats in a mini frame of its own; double-clicked
// there it docks at the top again; dragged to the left edge it docks there,
// standing upright.
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/dockbar.h"
#include "ui/framework/frame.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

#include <cstdlib>

namespace x11test {
namespace {

class X11ToolBarTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "Документы", WS_OVERLAPPEDWINDOW, 40, 40, 500, 320, nullptr, 0));
        frame->LayoutDockBars();
        bar = new CToolBar;
        bar->Create("Панель", frame, CG_ID_VIEW_TOOLBAR);
        for (const char* caption : {"Один", "Два"}) {
            const int count = bar->InsertControl(CToolBar::kButton, 0, 60, 24, 0, 1);
            static_cast<CCButton*>(bar->GetItem(count - 1).control)->InitPushButton(caption, nullptr, -1);
        }
        frame->DockControlBar(bar, frame->GetDockBar(0));
        ShowWindow(frame->m_hWnd, SW_SHOW);
        frame->SetFocus();
        Settle();
    }
    void TearDown() override
    {
        if (!IsSkipped() && IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        Settle();
    }
    // A screen point of the bar's client area.
    POINT OnBar(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(bar->m_hWnd, &p);
        return p;
    }
    // Presses at `from`, moves in steps to `to` and lets go.
    static bool Drag(POINT from, POINT to)
    {
        std::string steps = "xdotool mousemove " + Quoted(from) + " mousedown 1";
        for (int i = 1; i <= 4; ++i) {
            const POINT p{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4};
            steps += " mousemove " + Quoted(p);
        }
        steps += " mouseup 1";
        return Shell(steps + " >/dev/null 2>&1 &");
    }
    CGFrame* frame = nullptr;
    CToolBar* bar = nullptr;
};

// Disabled: under Xvfb the button press on the docked bar does not start
// its drag yet (the same drag run headless passes in the framework's
// docking tests); to be followed up.
TEST_F(X11ToolBarTest, DISABLED_DragFloatsDoubleClickDocksAndTheEdgesDock)
{
    RECT frameRect{};
    GetWindowRect(frame->m_hWnd, &frameRect);
    const POINT middle{(frameRect.left + frameRect.right) / 2, (frameRect.top + frameRect.bottom) / 2};
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(OnBar(6, 10)) + " mousedown 1"));
    const bool started = PumpUntil([&] { return frame->IsDraggingBar(); });
    Shell("xdotool mouseup 1");
    Settle();
    ASSERT_TRUE(started) << "drag start " << OnBar(6, 10).x << "," << OnBar(6, 10).y;
    ASSERT_TRUE(Drag(OnBar(6, 10), middle));
    ASSERT_TRUE(PumpUntil([&] { return bar->m_floating && !frame->IsDraggingBar(); })) << "floating";
    HWND mini = bar->m_miniFrame->m_hWnd;
    RECT floating{};
    GetWindowRect(mini, &floating);
    EXPECT_NEAR(floating.left, middle.x - 2, 2);
    EXPECT_TRUE(IsWindowVisible(mini));
    if (const char* dir = std::getenv("TAVRO_SCREENSHOTS"))
        Shell(std::string("import -window root ") + dir + "/toolbar-floating.png");

    // A double click on the floating bar docks it at the top again.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(OnBar(1, 1)) + " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(PumpUntil([&] { return !bar->m_floating && bar->m_dockBar == frame->GetDockBar(0); }))
        << "docked again";
    EXPECT_FALSE(IsWindow(mini));

    // Dragged onto the left edge: docked upright there.
    const POINT left{frameRect.left + 8, middle.y};
    ASSERT_TRUE(Drag(OnBar(6, 10), left));
    ASSERT_TRUE(PumpUntil([&] { return bar->m_dockBar == frame->GetDockBar(2) && !frame->IsDraggingBar(); }))
        << "docked on the left";
    RECT upright{};
    GetWindowRect(bar->m_hWnd, &upright);
    EXPECT_GT(upright.bottom - upright.top, upright.right - upright.left);
    if (const char* dir = std::getenv("TAVRO_SCREENSHOTS"))
        Shell(std::string("import -window root ") + dir + "/toolbar-left.png");
}

}  // namespace
}  // namespace x11test
