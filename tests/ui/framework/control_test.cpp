// The control base: the notices a control sends its owner for mouse and key
// input, its commands, the hover timer and the tooltip it shows while the
// mouse rests on it.
#include "ui/framework/control.h"

#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/tooltip.h"

#include <string>

namespace {

// The owner: records notices, commands and copied keys in arrival order,
// with the focus window at the time.
struct Owner : CGWnd {
    std::vector<std::string> log;
    HWND focusAtNotice = nullptr;
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* result) override
    {
        log.push_back("notify " + std::to_string(static_cast<int>(reinterpret_cast<NMHDR*>(l)->code)));
        focusAtNotice = GetFocus();
        *result = 0;
        return TRUE;
    }
    LRESULT OnKeyDown(WPARAM w, LPARAM) override
    {
        log.push_back("key " + std::to_string(w));
        return 0;
    }
    BOOL OnCommand(WPARAM w, LPARAM l) override
    {
        log.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)) + (l ? " hwnd" : ""));
        return TRUE;
    }
};

struct Hovered : CGControl {
    int enters = 0, leaves = 0;
    BOOL OnMouseEnter(UINT, int, int) override { return ++enters, TRUE; }
    BOOL OnMouseLeave(int, int) override { return ++leaves, TRUE; }
};

class ControlTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
        ASSERT_TRUE(control.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 40, &owner, 501));
        DrainQueue();
        owner.log.clear();
    }
    static POINT Screen(const CGWnd& w, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(w.m_hWnd, &p);
        return p;
    }
    void Tick(DWORD ms)
    {
        AdvanceVirtualClock(ms);
        DrainQueue();
    }
    Owner owner;
    Hovered control;
};

}  // namespace

TEST_F(ControlTest, MouseAndKeysNotifyTheOwner)
{
    // A left click: the focus first, then -2; the release -29.
    InjectMouse(WM_LBUTTONDOWN, Screen(control, 5, 5));
    DrainQueue();
    EXPECT_EQ(owner.focusAtNotice, control.m_hWnd);
    InjectMouse(WM_LBUTTONUP, Screen(control, 5, 5));
    InjectMouse(WM_RBUTTONDOWN, Screen(control, 5, 5));
    InjectMouse(WM_RBUTTONUP, Screen(control, 5, 5));
    DrainQueue();
    EXPECT_EQ(owner.log, (std::vector<std::string>{"notify -7", "notify -2", "notify -29", "notify -5", "notify -29"}));

    // Escape: -31 before the key reaches the owner; other keys only copied.
    owner.log.clear();
    InjectKeyPress(VK_ESCAPE);
    InjectKeyPress('A');
    DrainQueue();
    EXPECT_EQ(owner.log, (std::vector<std::string>{"notify -31", "key 27", "key 65"}));
}

TEST_F(ControlTest, CommandsGoToTheOwnerWithTheIdOrItsOverride)
{
    EXPECT_NE(control.SendCommandToOwner(7), -1);
    control.m_commandId = 0x4321;
    control.SendCommandToOwner(9);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"command 501 7 hwnd", "command 17185 9 hwnd"}));

    CGControl lone;
    EXPECT_EQ(lone.SendCommandToOwner(1), -1);
    CGWnd windowless;
    lone.SetOwner(&windowless);
    EXPECT_EQ(lone.SendCommandToOwner(1), 0);

    // HitTest counts the edges.
    EXPECT_TRUE(control.HitTest(100, 40));
    EXPECT_TRUE(control.HitTest(0, 0));
    EXPECT_FALSE(control.HitTest(101, 0));
    EXPECT_FALSE(control.HitTest(-1, 5));
}

TEST_F(ControlTest, HoverEndsWhenTheMouseLeavesButNotWhileCaptured)
{
    InjectMouse(WM_MOUSEMOVE, Screen(control, 10, 10));
    DrainQueue();
    EXPECT_EQ(control.enters, 1);
    EXPECT_TRUE(control.IsHovering());
    Tick(50);
    EXPECT_TRUE(control.IsCursorInside());

    // The button held on the control keeps the capture there.
    InjectMouse(WM_LBUTTONDOWN, Screen(control, 10, 10));
    DrainQueue();
    SetCapture(control.m_hWnd);
    InjectMouse(WM_MOUSEMOVE, Screen(owner, 250, 150));
    Tick(50);
    Tick(50);
    EXPECT_TRUE(control.IsHovering());
    EXPECT_EQ(control.leaves, 0);
    InjectMouse(WM_LBUTTONUP, Screen(owner, 250, 150));
    ReleaseCapture();
    DrainQueue();
    EXPECT_TRUE(control.IsHovering());
    Tick(50);
    EXPECT_FALSE(control.IsHovering());
    EXPECT_FALSE(control.IsCursorInside());
    EXPECT_EQ(control.leaves, 1);

    // A disabled control does not start hovering.
    control.EnableWindow(FALSE);
    control.m_enabled = FALSE;
    InjectMouse(WM_MOUSEMOVE, Screen(control, 12, 12));
    DrainQueue();
    EXPECT_EQ(control.enters, 1);
}

TEST_F(ControlTest, TheTooltipHidesAfterElevenPixelsOfMovementNotTen)
{
    control.EnableToolTips(TRUE);
    control.SetTipText("Сохранить#документ");
    ASSERT_NE(control.m_toolTip, nullptr);
    EXPECT_EQ(control.m_toolTip->GetText(), CString("Сохранить\nдокумент"));

    const POINT start = Screen(control, 10, 10);
    InjectMouse(WM_MOUSEMOVE, start);
    DrainQueue();
    EXPECT_EQ(control.m_toolTipState, 1);
    CTTip* tip = control.m_toolTip;
    EXPECT_TRUE(tip->IsWaiting());
    EXPECT_EQ(tip->GetPosition().y, start.y + GetSystemMetrics(SM_CYCURSOR) / 2);
    Tick(300);
    ASSERT_TRUE(tip->IsShown());
    ASSERT_NE(tip->m_hWnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip->m_hWnd));
    EXPECT_NE(GetActiveWindow(), tip->m_hWnd);

    InjectMouse(WM_MOUSEMOVE, POINT{start.x + 10, start.y - 10});
    DrainQueue();
    EXPECT_TRUE(tip->IsShown());
    EXPECT_FALSE(tip->IsWaiting()) << "not restarted";
    InjectMouse(WM_MOUSEMOVE, POINT{start.x + 11, start.y});
    DrainQueue();
    // Hidden, and waiting again at the new point.
    EXPECT_TRUE(tip->IsWaiting());
    EXPECT_FALSE(IsWindowVisible(CTTip::SharedWindow()));

    // A button held down starts no tooltip.
    control.HideToolTip();
    InjectMouse(WM_LBUTTONDOWN, Screen(control, 30, 10));
    InjectMouse(WM_MOUSEMOVE, Screen(control, 31, 10));
    DrainQueue();
    EXPECT_EQ(control.m_toolTipState, 8);
    InjectMouse(WM_LBUTTONUP, Screen(control, 31, 10));

    // Without a tooltip only the position is kept.
    control.EnableToolTips(FALSE);
    control.m_toolTipsEnabled = TRUE;
    InjectMouse(WM_MOUSEMOVE, Screen(control, 40, 12));
    DrainQueue();
    EXPECT_EQ(control.m_toolTipState, 8);
    EXPECT_EQ(control.m_toolTipPos.x, Screen(control, 40, 12).x);
}
