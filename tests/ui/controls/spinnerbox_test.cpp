// The spinner headless: steps with Shift and Ctrl, the range, a held button
// repeating on the timers, the double click and leaving the box with a
// typed value outside the range.
#include "ui/controls/spinner/spinnerbox.h"

#include "tests/ui/framework/wnd_fixture.h"

#include <vector>

namespace {

// The parent window, which counts the spinner's change notices. The count lets a test tell a step
// that moved nothing from no step at all.
struct Owner : CGWnd {
    int changes = 0;
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* result) override
    {
        if (reinterpret_cast<NMHDR*>(l)->code == static_cast<UINT>(CGN_SPINCHANGED))
            ++changes;
        *result = 0;
        return TRUE;
    }
};

class SpinnerTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 100, nullptr, 0));
        spin.CreateBox(&owner, 0, 702);
        spin.MoveWindow(10, 10, 120, 24);
        DrainQueue();
    }
    // Client coordinates in a box of 120 x 24: x 115 is near the right edge, and y 4 and y 20 lie
    // above and below the middle, 12.
    POINT Upper() const { return Screen(115, 4); }
    POINT Lower() const { return Screen(115, 20); }
    POINT Screen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(spin.m_hWnd, &p);
        return p;
    }
    void Tick(DWORD ms)
    {
        AdvanceVirtualClock(ms);
        DrainQueue();
    }
    Owner owner;
    CSpinnerBox spin;
};

// At the maximum of 10 a press on the upper half leaves 10 but still sends one notice, so an owner
// can't take a notice as proof that the value changed.
TEST_F(SpinnerTest, StepsKeepToTheRangeAndStillNotify)
{
    spin.m_minimum = 0;
    spin.m_maximum = 10;
    spin.SetIntegerValue(10, false);
    InjectMouse(WM_LBUTTONDOWN, Upper());
    InjectMouse(WM_LBUTTONUP, Upper());
    DrainQueue();
    EXPECT_EQ(spin.IntValue(), 10);
    EXPECT_EQ(owner.changes, 1);
    InjectMouse(WM_LBUTTONDOWN, Lower());
    InjectMouse(WM_LBUTTONUP, Lower());
    DrainQueue();
    EXPECT_EQ(spin.IntValue(), 9);
    EXPECT_EQ(spin.Text(), "9");

    // Shift and Ctrl together: a thousand steps, no range.
    spin.m_maximum = 0;
    // With both ends at 0 no range applies, so 1 + 1000 gives 1001. With the keys released, Down
    // is a plain step of one, to 1000.
    spin.SetIntegerValue(1, false);
    SetFocus(spin.m_hWnd);
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_CONTROL, true);
    InjectKeyPress(VK_UP);
    InjectKey(VK_CONTROL, false);
    InjectKey(VK_SHIFT, false);
    DrainQueue();
    EXPECT_EQ(spin.IntValue(), 1001);
    InjectKeyPress(VK_DOWN);
    DrainQueue();
    EXPECT_EQ(spin.IntValue(), 1000);
}

TEST_F(SpinnerTest, AHeldButtonRepeatsAfterTheDelay)
{
    spin.SetIntegerValue(0, false);
    InjectMouse(WM_LBUTTONDOWN, Upper());
    DrainQueue();
    EXPECT_EQ(spin.IntValue(), 1);
    EXPECT_TRUE(spin.IsSpinning());
    EXPECT_EQ(spin.PressedPart(), 4);
    // The press itself made the first step, to 1. One millisecond short of the 300 ms delay
    // nothing more has happened, and the ticks that follow bring three repeats, to 4.
    Tick(299);
    EXPECT_EQ(spin.IntValue(), 1);
    Tick(1);  // the delay is over: repeats from here
    Tick(30);
    Tick(30);
    Tick(30);
    EXPECT_EQ(spin.IntValue(), 4);
    InjectMouse(WM_LBUTTONUP, Upper());
    DrainQueue();
    EXPECT_FALSE(spin.IsSpinning());
    // A full delay after the release adds nothing. The four notices are the press and its three
    // repeats.
    Tick(300);
    EXPECT_EQ(spin.IntValue(), 4);
    EXPECT_EQ(owner.changes, 4);
}

TEST_F(SpinnerTest, ADoubleClickIsTwoStepsAndOneNotice)
{
    spin.SetIntegerValue(5, false);
    spin.m_step = 3;
    owner.changes = 0;
    // The message is sent without a button-down before it, so both steps come from it alone: 5 - 3
    // - 3 = -1.
    SendMessageA(spin.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(115, 20));
    EXPECT_EQ(spin.IntValue(), -1);
    EXPECT_EQ(owner.changes, 1);
}

TEST_F(SpinnerTest, LeavingWithATypedValueOutsideTheRangeShowsTheNearestEnd)
{
    spin.m_minimum = 10;
    spin.m_maximum = 20;
    spin.SetIntegerValue(15, false);
    SetFocus(spin.m_hWnd);
    // The box is emptied first, so the typed value is 5 and not 155 or 515. It lies below the
    // minimum, and losing the focus turns it into 10.
    spin.SetText("", false);
    SendMessageA(spin.m_hWnd, WM_KEYDOWN, '5', 0);
    SendMessageA(spin.m_hWnd, WM_CHAR, '5', 0);
    SetFocus(owner.m_hWnd);
    DrainQueue();
    EXPECT_EQ(spin.IntValue(), 10);
    EXPECT_EQ(spin.Text(), "10");
}

}  // namespace
