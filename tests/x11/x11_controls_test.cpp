// The owner-drawn list, combo box, button and tab strip on an X display as
// a person uses them: Russian typed with xdotool searches the list and
// shows the tip, clicks choose a combo box row and close its list, a click
// on a check box button toggles it, a click switches tabs; the screen's
// pixels show the highlight. TAVRO_SHOTS names a folder for pictures.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/framework/wndclass.h"

#include <cstdlib>
#include <string>

namespace {

using namespace x11test;

// Drives four real controls through the X server and checks both their own state and the screen's
// pixels. SetUp puts them at fixed places in one popup window and gives the list the keyboard; the
// tests then send input with xdotool, at points that Screen turns from client into screen
// coordinates. That input arrives as events some time later, so each key or click is followed by
// PumpUntil on the state it should change, before anything else is read. The keyboard layout
// belongs to the server rather than to a window, so TearDown sets it again.
class X11ControlsTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // Returning from the base SetUp does not end this one, so a skipped test has to leave here
        // before any window is made.
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        ASSERT_TRUE(
            top_.CreateEx(0, "Элементы", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 420, 260, nullptr, 0));
        ASSERT_TRUE(list_.CreateList(&top_, 0, 901));
        // Room for six rows and 6 pixels of edges. Eight items go in, so the list can scroll, and
        // row positions must be reckoned from GetTopIndex.
        list_.MoveWindow(10, 10, 180, 6 + 6 * list_.GetRowHeight());
        list_.m_incrementalSearch = true;
        for (const char* t : {"Абрикос", "Банан", "Вишня", "Груша", "Дыня", "Ежевика", "Жимолость", "Земляника"})
            list_.AddItem(t);
        list_.SetCurSel(0, false);
        list_.EnsureVisible();
        ASSERT_TRUE(box_.CreateBox(&top_, 0, 902));
        box_.MoveWindow(210, 10, 180, 24);
        for (const char* t : {"Москва", "Тверь", "Клин"})
            box_.GetList()->AddItem(t);
        box_.SetCurSel(0);
        ASSERT_TRUE(check_.CreateButton(&top_, 903));
        check_.MoveWindow(210, 50, 180, 28);
        check_.InitCheckBox("Со скидкой", nullptr, -2, -3, -4, -5, -1);
        ASSERT_TRUE(tabs_.CreateTabs(&top_, 904));
        tabs_.MoveWindow(210, 90, 200, 60);
        tabs_.AddTab(1, "Общие");
        tabs_.AddTab(2, "Печать");
        tabs_.SetCurSel(0, true, true);
        SetFocus(list_.m_hWnd);
        ASSERT_TRUE(Shell("xdotool mousemove 150 120"));
        Settle();
        // The X focus sits on the top window even though the list has the program's focus. Keys
        // sent before it arrives there would go elsewhere.
        ASSERT_TRUE(PumpUntil([&] {
            Window w;
            int revert;
            XGetInputFocus(Probe(), &w, &revert);
            return w == X11WindowOf(top_.m_hWnd);
        }));
    }
    void TearDown() override
    {
        box_.CloseDropDown();
        list_.DestroyWindow();
        box_.DestroyWindow();
        check_.DestroyWindow();
        tabs_.DestroyWindow();
        top_.DestroyWindow();
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    static POINT Screen(const CGWnd& w, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(w.m_hWnd, &p);
        return p;
    }
    // True means only that xdotool ran, not that the program has handled the click.
    static bool Click(POINT p) { return Shell("xdotool mousemove " + Quoted(p) + " click 1"); }
    void Shot(const char* name) { X11Test::Shot(top_.m_hWnd, name); }

    CGWnd top_;
    CCListBox list_;
    CCComboBox box_;
    CCButton check_;
    CTabCtrl tabs_;
};

TEST_F(X11ControlsTest, RussianTypingSearchesTheList)
{
    ASSERT_TRUE(Shell("xdotool type --delay 20 '" + Cp1251ToUtf8("гру") + "'"));
    // "Груша" is item 3 counting from 0, and the only one that begins with the typed letters, here
    // in lower case.
    ASSERT_TRUE(PumpUntil([&] { return list_.GetCurSel() == 3; })) << list_.GetCurSel();
    EXPECT_EQ(list_.GetTypedText(), "гру");
    ASSERT_NE(list_.GetSearchTipWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(list_.GetSearchTipWindow()));
    Settle();
    // The current row is tinted towards the highlight on the screen.
    const int row = list_.GetRowHeight();
    // The middle of item 3: with rows of 16 pixels and the list unscrolled, y is 3 + 48 + 8 = 59.
    // The next line takes the same point one row lower.
    const uint32_t tinted = ScreenPixel(Screen(list_, 150, 3 + (3 - list_.GetTopIndex()) * row + row / 2));
    const uint32_t plain = ScreenPixel(Screen(list_, 150, 3 + (4 - list_.GetTopIndex()) * row + row / 2));
    EXPECT_EQ(plain, Rgb(GetSysColor(COLOR_WINDOW)));
    EXPECT_NE(tinted, plain);
    Shot("listbox-search");
    // Down arrow moves on and tells the owner.
    ASSERT_TRUE(Shell("xdotool key Down"));
    ASSERT_TRUE(PumpUntil([&] { return list_.GetCurSel() == 4; }));
}

TEST_F(X11ControlsTest, ComboBoxCheckBoxAndTabsByMouse)
{
    ASSERT_TRUE(Click(Screen(box_, 60, 12)));
    ASSERT_TRUE(PumpUntil([&] { return box_.IsOpen(); }));
    Settle();
    Shot("combobox-open");
    const int row = box_.GetList()->GetRowHeight();
    // Row 2 is "Клин", the last of three; this reckoning needs the dropped list to be unscrolled.
    ASSERT_TRUE(Click(Screen(*box_.GetList(), 40, 3 + 2 * row + row / 2)));
    ASSERT_TRUE(PumpUntil([&] { return !box_.IsOpen(); }));
    EXPECT_EQ(box_.GetDisplayText(), "Клин");

    // A click elsewhere closes an open list without choosing.
    ASSERT_TRUE(Click(Screen(box_, 60, 12)));
    ASSERT_TRUE(PumpUntil([&] { return box_.IsOpen(); }));
    // Inside the top window but clear of the controls, which end at y 150 on this side.
    ASSERT_TRUE(Click(Screen(top_, 400, 240)));
    ASSERT_TRUE(PumpUntil([&] { return !box_.IsOpen(); }));
    EXPECT_EQ(box_.GetDisplayText(), "Клин");

    ASSERT_TRUE(Click(Screen(check_, 10, 14)));
    ASSERT_TRUE(PumpUntil([&] { return check_.GetValue() == 1; }));

    // The tab is asked for its place by index, so 1 is the second tab, "Печать", and the click
    // goes to its centre.
    RECT second{};
    ASSERT_TRUE(tabs_.GetTabRect(1, &second));
    ASSERT_TRUE(Click(Screen(tabs_, (second.left + second.right) / 2, (second.top + second.bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return tabs_.GetCurSel() == 1; }));
    Settle();
    EXPECT_EQ(DifferingPixels(top_.m_hWnd, false), 0);
    Shot("controls");
}

}  // namespace
