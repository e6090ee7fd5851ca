// The MDI demo as a person uses it: its tool bar, docked at the top under
// the menu bar, is pressed by its gripper and dragged into the middle of
// the frame, where it floats in a mini frame of its own; a double click on
// the mini frame's caption docks it at the top again; dragged onto the
// frame's left edge it docks there.
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "x11/x11_fixture.h"
#include "x11/x11_program.h"

#include <cstdlib>
#include <string>

namespace {

class X11MdiDemo : public x11test::X11ProgramTest {
protected:
    void TearDown() override
    {
        if (display)
            Shell("xdotool search --name '^" + Cp1251ToUtf8("Документы") + "$' windowclose >/dev/null 2>&1");
        X11ProgramTest::TearDown();
    }
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    // Presses, moves in steps and lets go at once, as a quick hand does:
    // the moves reach the program before it has handled the press.
    bool Drag(POINT from, POINT to)
    {
        std::string steps = "xdotool mousemove " + At(from.x, from.y) + " mousedown 1";
        for (int i = 1; i <= 4; ++i)
            steps += " mousemove " + At(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
        return Shell(steps + " mouseup 1");
    }
    // The screen's pixels across the docked tool bar's gripper (its two
    // raised ridges), in the row `rowY`.
    std::string Gripper()
    {
        std::string pixels;
        for (int x = frameLeft; x < frameLeft + 14; ++x)
            pixels += std::to_string(ScreenPixel(x, rowY)) + ",";
        return pixels;
    }
    // Whether the row shows the gripper's two ridges, each with its light
    // left and its shadowed right column.
    bool RidgesShown()
    {
        const uint32_t light = x11test::Rgb(GetSysColor(COLOR_BTNHIGHLIGHT));
        const uint32_t shadow = x11test::Rgb(GetSysColor(COLOR_BTNSHADOW));
        int lights = 0, shadows = 0;
        for (int x = frameLeft; x < frameLeft + 14; ++x) {
            const uint32_t p = ScreenPixel(x, rowY);
            lights += p == light;
            shadows += p == shadow;
        }
        return lights >= 2 && shadows >= 2;
    }
    int frameLeft = 0;
    int rowY = 0;
};

TEST_F(X11MdiDemo, TheToolBarFloatsDocksAgainAndDocksOnTheLeft)
{
    ASSERT_TRUE(Shell(std::string(TAVRO_MDIDEMO) + " --seconds 60 >/dev/null 2>&1 &"));
    std::optional<x11test::ScreenWindow> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled(Cp1251ToUtf8("Документы"))).has_value(); }));
    // The X window holds the menu bar and the client area; the tool bar's
    // gripper is at its left end, just under the menu bar.
    const RECT r = frame->rect;
    const POINT gripper{r.left + 4, r.top + GetSystemMetrics(SM_CYMENU) + 12};
    frameLeft = r.left;
    rowY = gripper.y;
    // The picture of the docked gripper, once the program has painted it:
    // the window is on the screen before the program first paints it.
    std::string docked;
    ASSERT_TRUE(WaitFor([&] {
        const std::string now = Gripper();
        const bool steady = now == docked && RidgesShown();
        docked = now;
        return steady;
    })) << docked;
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const std::string barTitle = Cp1251ToUtf8("Панель инструментов");

    ASSERT_TRUE(Drag(gripper, middle));
    std::optional<x11test::ScreenWindow> mini;
    // It floats where the drag frame was left.
    ASSERT_TRUE(WaitFor([&] {
        mini = FindTitled(barTitle);
        return mini && std::abs(mini->rect.left - (middle.x - 2)) <= 3 &&
               std::abs(mini->rect.top - (middle.y - 2)) <= 3;
    })) << "floating";
    // The top of the frame no longer shows the bar.
    EXPECT_TRUE(WaitFor([&] { return Gripper() != docked; }));
    // The mini frame's caption is drawn in a caption colour, not the face.
    EXPECT_NE(ScreenPixel(mini->rect.left + 6, mini->rect.top + 6),
              ScreenPixel(mini->rect.left + 1, mini->rect.bottom - 2));

    // A double click on its caption docks it at the top again.
    ASSERT_TRUE(
        Shell("xdotool mousemove " + At(mini->rect.left + 30, mini->rect.top + 8) + " click --repeat 2 --delay 80 1"));
    EXPECT_TRUE(WaitFor([&] { return !FindTitled(barTitle); })) << "the mini frame went";
    EXPECT_TRUE(WaitFor([&] { return Gripper() == docked; }))
        << "docked at the top: " << Gripper() << " for " << docked;

    // Dragged onto the left edge it docks there: neither at the top nor
    // floating.
    ASSERT_TRUE(Drag(gripper, POINT{r.left + 6, middle.y}));
    EXPECT_TRUE(WaitFor([&] { return Gripper() != docked; })) << "not at the top";
    EXPECT_FALSE(FindTitled(barTitle)) << "not floating";
    Shot("mdidemo-left");
}

}  // namespace
