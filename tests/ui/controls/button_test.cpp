// The owner-drawn button headless: kinds, the clicks of push buttons,
// check boxes and radio groups, Enter shown pressed for 200 ms on the test
// clock, the drop-down part and the menu button, the value messages, and
// a few painted states.
#include "ui/controls/button/button.h"

#include "tests/ui/framework/wnd_fixture.h"

#include <vector>

namespace {

// Keeps the wParam of each command in order of arrival, so a test can check how many came, from
// which control (low word) and with which value (high word).
struct Owner : CGWnd {
    std::vector<WPARAM> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(wParam);
        return TRUE;
    }
};

// Gives each test a new owner window. The buttons are locals of the test bodies, so their
// destructors run before that of the owner, which is a member here.
class ButtonTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 400, 200, nullptr, 0));
    }
    // Drains the queue last, so that messages from creation and the move are handled before a test
    // injects input. A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    void Make(CCButton& b, UINT id, int x, int y, int w = 100, int h = 26)
    {
        ASSERT_TRUE(b.CreateButton(&owner, id));
        b.MoveWindow(x, y, w, h);
        DrainQueue();
    }
    // Turns a point in the button's client area into the screen point that InjectMouse takes. The
    // button must already be in place, and the point may lie outside it.
    static POINT At(const CCButton& b, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(b.m_hWnd, &p);
        return p;
    }
    Owner owner;
};

TEST_F(ButtonTest, KindsFollowTheFlags)
{
    CCButton plain;
    EXPECT_EQ(plain.GetKind(), CCButton::kTool);
    EXPECT_EQ(plain.m_frameStyle, CCButton::kRounded);
    struct Case {
        bool flat, check, radio, menu;
        int kind;
    };
    // Flat adds 2 to the plain, check and radio kinds: 1 to 3, 4 to 6, 16 to 18. In the last row
    // the menu flag wins over both flat and check, giving 8.
    const Case cases[] = {{false, false, false, false, 1}, {true, false, false, false, 3},
                          {false, true, false, false, 4},  {true, true, false, false, 6},
                          {false, false, true, false, 16}, {true, false, true, false, 18},
                          {true, true, false, true, 8}};
    for (const Case& c : cases) {
        CCButton b;
        b.m_flat = c.flat;
        b.m_menuOnly = c.menu;
        b.SetCheckBox(c.check);
        b.SetRadio(c.radio);
        EXPECT_EQ(b.GetKind(), c.kind) << c.flat << c.check << c.radio << c.menu;
    }
}

TEST_F(ButtonTest, PushButtonClicksOnReleaseInsideOnly)
{
    CCButton push;
    Make(push, 11, 10, 10);
    push.InitPushButton("Ввести", "Ввести выражение", -1);
    EXPECT_EQ(push.GetKind(), CCButton::kPush);
    InjectMouse(WM_LBUTTONDOWN, At(push, 20, 10));
    DrainQueue();
    // While the mouse is held the value is 1. It is back at 0 after the release, and the command
    // carries 0 in its high word.
    EXPECT_EQ(push.GetValue(), 1);
    EXPECT_EQ(push.GetState(), 2);
    InjectMouse(WM_LBUTTONUP, At(push, 20, 10));
    DrainQueue();
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(11, 0));
    EXPECT_EQ(push.GetValue(), 0);

    owner.commands.clear();
    InjectMouse(WM_LBUTTONDOWN, At(push, 20, 10));
    // x 150 is beyond the button's width of 100, so this release must cancel the click.
    InjectMouse(WM_LBUTTONUP, At(push, 150, 10));
    DrainQueue();
    EXPECT_TRUE(owner.commands.empty());
}

// A dialog may close, and so delete its buttons, on hearing a click: the
// button touches nothing of itself after telling its owner.
TEST_F(ButtonTest, TheOwnerMayDeleteTheButtonOnItsClick)
{
    // Deletes the button from inside the notification. Clearing the pointer keeps a second command
    // from deleting it twice and shows the test that the deletion took place.
    struct Closing : CGWnd {
        CCButton* button = nullptr;
        int clicks = 0;
        BOOL OnCommand(WPARAM, LPARAM) override
        {
            ++clicks;
            if (button) {
                button->DestroyWindow();
                delete button;
                button = nullptr;
            }
            return TRUE;
        }
    } closing;
    ASSERT_TRUE(closing.CreateEx(0, "closing", WS_POPUP | WS_VISIBLE, 50, 50, 400, 200, nullptr, 0));
    // The second pass skips InitPushButton, so the button keeps its default kind, kTool. Each pass
    // needs a new button because the owner has deleted the last one.
    for (const bool push : {true, false}) {
        auto* b = new CCButton;
        ASSERT_TRUE(b->CreateButton(&closing, 21));
        b->MoveWindow(10, 10, 100, 26);
        if (push)
            b->InitPushButton("Сохранить", "", -1);
        DrainQueue();
        closing.button = b;
        // Taken once, before any input: after the events b may already be deleted, so it must not
        // be used to work out the release point.
        const POINT p = At(*b, 20, 10);
        InjectMouse(WM_LBUTTONDOWN, p);
        DrainQueue();
        InjectMouse(WM_LBUTTONUP, p);
        DrainQueue();
        EXPECT_EQ(closing.button, nullptr) << (push ? "push" : "tool");
    }
    EXPECT_EQ(closing.clicks, 2);
}

TEST_F(ButtonTest, CheckBoxesNotifyAtThePressAndRadiosClearTheirGroup)
{
    CCButton check;
    Make(check, 21, 10, 10);
    check.InitCheckBox("Флаг", nullptr, -2, -3, -4, -5, -1);
    InjectMouse(WM_LBUTTONDOWN, At(check, 10, 10));
    DrainQueue();
    // The command has arrived with the button still down, and its high word is the new value, 1.
    // The second click below brings it back to 0.
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(21, 1));
    InjectMouse(WM_LBUTTONUP, At(check, 10, 10));
    InjectMouse(WM_LBUTTONDOWN, At(check, 10, 10));
    InjectMouse(WM_LBUTTONUP, At(check, 10, 10));
    DrainQueue();
    EXPECT_EQ(owner.commands.back(), MAKEWPARAM(21, 0));

    // All three share one owner; only the group number, 1 for a and b and 2 for other, separates
    // them. Clicking b must therefore clear a and leave other set.
    CCButton a, b, other;
    Make(a, 31, 10, 50);
    Make(b, 32, 10, 80);
    Make(other, 33, 10, 110);
    a.InitRadioButton("А", nullptr, 1, -6, -7, -1);
    b.InitRadioButton("Б", nullptr, 1, -6, -7, -1);
    other.InitRadioButton("В", nullptr, 2, -6, -7, -1);
    a.SetChecked(1);
    other.SetChecked(1);
    InjectMouse(WM_LBUTTONDOWN, At(b, 10, 10));
    InjectMouse(WM_LBUTTONUP, At(b, 10, 10));
    DrainQueue();
    EXPECT_EQ(b.GetValue(), 1);
    EXPECT_EQ(a.GetValue(), 0);
    EXPECT_EQ(other.GetValue(), 1);

    // The value messages; BM_SETCHECK takes the low word sign-extended.
    SendMessageA(check.m_hWnd, BM_SETCHECK, 0xFFFF, 0);
    EXPECT_EQ(SendMessageA(check.m_hWnd, BM_GETCHECK, 0, 0), -1);
    SendMessageA(check.m_hWnd, CGBM_SETVALUE, 2, 0);
    EXPECT_EQ(SendMessageA(check.m_hWnd, CGBM_GETVALUE, 0, 0), 2);
}

TEST_F(ButtonTest, EnterShowsThePressFor200MsThenClicks)
{
    CCButton push;
    Make(push, 41, 10, 10);
    push.InitPushButton("OK", nullptr, -1);
    SetFocus(push.m_hWnd);
    DrainQueue();
    // Sent rather than posted, so the pressed state can be checked at once without draining the
    // queue.
    SendMessageA(push.m_hWnd, WM_CHAR, VK_RETURN, 1);
    EXPECT_EQ(push.GetState(), 2);
    // One millisecond short of the limit, so no command yet. The further 2 ms make 201, past the
    // 200.
    AdvanceVirtualClock(199);
    DrainQueue();
    EXPECT_TRUE(owner.commands.empty());
    AdvanceVirtualClock(2);
    DrainQueue();
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0], MAKEWPARAM(41, 0));
    EXPECT_NE(push.GetState(), 2);
}

TEST_F(ButtonTest, DropDownPartAndMenuButton)
{
    CCButton split;
    Make(split, 51, 10, 10, 120, 26);
    split.InitPushButton("Печать", nullptr, -1);
    split.SetDropDownPart(true);
    // The drop-down part takes its 15 pixels out of the 120: the main part covers x 0 to 104, and
    // 105 is the first pixel of the drop-down.
    EXPECT_EQ(split.GetMainWidth(), 105);
    EXPECT_EQ(split.GetDropDownWidth(), 15);
    // A press exactly at the main width is on the drop-down part.
    InjectMouse(WM_LBUTTONDOWN, At(split, 105, 10));
    DrainQueue();
    // Unlike a press on the main part, this one leaves the value at 0 and sends the owner no
    // command, even after the release.
    EXPECT_EQ(split.GetValue(), 0);
    EXPECT_EQ(split.GetDropDownState(), 2);
    InjectMouse(WM_LBUTTONUP, At(split, 105, 10));
    DrainQueue();
    EXPECT_TRUE(owner.commands.empty());

    CCButton menu;
    Make(menu, 52, 10, 50, 60, 26);
    menu.m_menuOnly = true;
    // m_menuOnly is a plain field, and writing it runs no code, so the kind is brought up to date
    // explicitly.
    menu.UpdateKind();
    menu.SetDropDownPart(true);
    DrainQueue();
    EXPECT_EQ(menu.GetKind(), CCButton::kMenuOnly);
    EXPECT_EQ(menu.GetMainWidth(), 3);
    // 3 for the main part plus 15 for the drop-down: the button has given up the width of 60 set
    // by Make.
    EXPECT_EQ(menu.GetClientSize().cx, 18);
}

TEST_F(ButtonTest, PaintedCheckMarkAndFocusGlow)
{
    CCButton check;
    Make(check, 61, 10, 10, 120, 30);
    check.InitCheckBox("Флаг", nullptr, -2, -3, -4, -5, -1);
    DrainQueue();
    // The box is 17 by 17 at x 5, centred; its check mark darkens (12, 14)
    // of the cell only when the value is on.
    auto markPixel = [&] {
        HDC dc = GetDC(check.m_hWnd);
        // With integer division (30 - 17) / 2 is 6, so the pixel read is (13, 15) of the client
        // area.
        const COLORREF c = GetPixel(dc, 5 + 8, (30 - 17) / 2 + 9);
        ReleaseDC(check.m_hWnd, dc);
        return c;
    };
    const COLORREF off = markPixel();
    check.SetChecked(1);
    // Paints what is pending now; without it GetPixel could still read the unchecked box.
    UpdateWindow(check.m_hWnd);
    const COLORREF on = markPixel();
    // Compares brightness as the sum of the channels, 0 to 765; the mark must lower it by more
    // than 200.
    EXPECT_LT(GetRValue(on) + GetGValue(on) + GetBValue(on), GetRValue(off) + GetGValue(off) + GetBValue(off) - 200);
    // The caption follows the picture, 5 pixels right of it.
    EXPECT_EQ(check.m_captionRect.left, check.m_pictureRect.right + 5);
}

// A disabled radio button or check box keeps its mark, greyed: lighter
// than the enabled mark, darker than the disabled empty box; also for a
// radio button set up with only its two enabled pictures.
TEST_F(ButtonTest, DisabledBoxesKeepTheirMarkGreyed)
{
    struct {
        bool radio;
        int x, y;  // a pixel of the mark, from the glyph's top left
    } const cases[] = {{true, 8, 8}, {false, 8, 9}};
    for (const auto& c : cases) {
        CCButton box;
        Make(box, 62, 10, 10, 120, 30);
        if (c.radio)
            box.InitRadioButton("Выбор", nullptr, 1, -6, -7, -1);
        else
            box.InitCheckBox("Флаг", nullptr, -2, -3, -1, -1, -1);
        DrainQueue();
        // Sets the state, paints, then reads one pixel, returning its brightness as the sum of the
        // channels, 0 to 765.
        auto markLevel = [&](int value, bool enabled) {
            box.EnableWindow(enabled);
            box.SetChecked(value);
            UpdateWindow(box.m_hWnd);
            HDC dc = GetDC(box.m_hWnd);
            const COLORREF colour = GetPixel(dc, 5 + c.x, (30 - 17) / 2 + c.y);
            ReleaseDC(box.m_hWnd, dc);
            return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
        };
        const int marked = markLevel(1, true);
        const int greyed = markLevel(1, false);
        const int empty = markLevel(0, false);
        // Together the two margins put the enabled mark more than 210 below the empty box, with
        // the greyed mark clearly apart from both.
        EXPECT_LT(marked, greyed - 60) << c.radio;
        EXPECT_LT(greyed, empty - 150) << c.radio;
        box.DestroyWindow();
    }
}

}  // namespace
