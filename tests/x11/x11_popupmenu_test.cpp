// The owner-drawn popup menu on an X display: xdotool presses the keys of a
// person choosing from it (arrows, a sub-menu, a Russian mnemonic of the
// Russian layout) and clicks an item.
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

// The owner: starts a person's input (xdotool, in the background) the first
// time the menu loop idles, and keeps what the menu showed and chose.
struct MenuOwner : CGWnd {
    std::string input;
    bool started = false;
    RECT shown{};
    uint32_t highlight = 0;
    std::vector<UINT> commands;
    void OnEnterIdle(WPARAM w, LPARAM) override
    {
        if (w != MSGF_MENU || started)
            return;
        started = true;
        SetTimer(m_hWnd, 77, 5000, nullptr);
        X11Sync();
        if (HWND menu = GetOpenMenuWindow())
            GetWindowRect(menu, &shown);
        Shell("(" + input + ") >/dev/null 2>&1 &");
    }
    // A menu that nothing closes ends after five seconds, so that a
    // failing test does not wait for ever.
    void OnTimer(WPARAM id, LPARAM) override
    {
        if (id == 77)
            EndMenu();
    }
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        commands.push_back(LOWORD(w));
        return TRUE;
    }
};

CGMenuItemSpec Item(const char* text, int id, int parent = 0)
{
    CGMenuItemSpec s;
    s.text = text;
    s.id = id;
    s.parentId = parent;
    return s;
}

class X11PopupMenuTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        ASSERT_TRUE(owner.CreateEx(0, "menu owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
        CGMenuItems& items = owner.MenuItems();
        items.AddItem(Item("&Копировать", 11));
        items.AddItem(Item("&Вставить", 12));
        items.AddItem(Item("&Формат", 13));
        items.AddItem(Item("&Жирный", 14, 13));
        items.AddItem(Item("&Курсив", 15, 13));
        owner.SetFocus();
        ASSERT_TRUE(Shell("xdotool mousemove 200 150"));
        ASSERT_TRUE(PumpUntil([&] {
            Window w;
            int revert;
            XGetInputFocus(Probe(), &w, &revert);
            return w == X11WindowOf(owner.m_hWnd);
        }));
    }
    void TearDown() override
    {
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    MenuOwner owner;
};

TEST_F(X11PopupMenuTest, ArrowsOpenASubMenuAndEnterChooses)
{
    owner.SetMenuPosition(150, 160);
    owner.input = "sleep 0.2; xdotool key Down Down Down Right Down Return";
    ASSERT_TRUE(owner.TrackPopupMenu());
    Settle();
    EXPECT_EQ(owner.shown.left, 150);
    EXPECT_EQ(owner.shown.top, 160);
    EXPECT_GT(owner.shown.bottom - owner.shown.top, 3 * 16);
    EXPECT_EQ(owner.commands, (std::vector<UINT>{15}));
}

TEST_F(X11PopupMenuTest, ARussianMnemonicAndAClickChoose)
{
    owner.SetMenuPosition(150, 160);
    // "в" of the Russian layout: the mnemonic of "&Вставить".
    owner.input = "sleep 0.2; xdotool key Cyrillic_ve";
    ASSERT_TRUE(owner.TrackPopupMenu());
    Settle();
    EXPECT_EQ(owner.commands, (std::vector<UINT>{12}));

    // A click on the first item.
    owner.commands.clear();
    owner.started = false;
    owner.input = "sleep 0.2; xdotool mousemove 170 170 click 1";
    ASSERT_TRUE(owner.TrackPopupMenu());
    Settle();
    EXPECT_EQ(owner.commands, (std::vector<UINT>{11}));
}

}  // namespace
}  // namespace x11test
