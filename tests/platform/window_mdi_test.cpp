// The MDI client: children numbered from the first id, activation with its
// messages, next-window, maximising carried to the next active child,
// cascade and tiling, the window menu's child list, the frame and child
// default procedures, Ctrl+F4/Ctrl+F6, and accelerator tables.
#include "platform/window/accel.h"
#include "platform/window/mdi.h"
#include "window_test_support.h"

#include "platform/window/ncpaint.h"

#include <deque>
#include <functional>
#include <string>

namespace {

// Keys pressed one by one while a menu loop of the frame idles.
std::deque<UINT> g_menuKeys;

// Each message is logged before DefFrameProcA acts on it, so the log shows the order of arrival
// even when the default handling sends further messages.
LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    WindowTest::log.push_back({h, m, w, l});
    // A menu runs its own message loop, so a test that opens one cannot go on until the menu
    // closes. The keys that drive it must come from inside that loop. One key goes in for each
    // idle notice, which leaves the menu time to act on it before the next.
    if (m == WM_ENTERIDLE && w == MSGF_MENU && !g_menuKeys.empty()) {
        const UINT k = g_menuKeys.front();
        g_menuKeys.pop_front();
        InjectKeyPress(k);
    }
    // The client is looked up on each call because the frame receives its creation messages before
    // the client exists. GetDlgItem gives null then, and DefFrameProcA has to work with that.
    HWND client = GetDlgItem(h, 0xE900);
    return DefFrameProcA(h, client, m, w, l);
}

// Logging comes first here too. The rest is left to DefMDIChildProcA, so what the tests see of
// activation, closing and maximising is default behaviour.
LRESULT CALLBACK ChildProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    WindowTest::log.push_back({h, m, w, l});
    return DefMDIChildProcA(h, m, w, l);
}

// Gives each test a visible frame with a menu bar, a window menu holding one command, and an MDI
// client without children. Tests add children with NewChild and read the result through Active,
// ItemText and the message log.
class MdiTest : public WindowTest {
protected:
    // Only the frame is entered in created. The client is its child window and is destroyed along
    // with it.
    HWND frame = nullptr;
    HWND client = nullptr;
    // The bar is the frame's menu and windowMenu is a popup inside the bar, so destroying the
    // frame takes both as long as the bar is still attached to it.
    HMENU bar = nullptr;
    HMENU windowMenu = nullptr;

    void SetUp() override
    {
        WindowTest::SetUp();
        // Window classes outlive a single test, and registering the same name twice fails. The
        // flag is set after both registrations succeed, since a failed ASSERT leaves SetUp early.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = FrameProc;
            wc.lpszClassName = "TestMdiFrame";
            ASSERT_NE(RegisterClassA(&wc), 0);
            wc.lpfnWndProc = ChildProc;
            wc.lpszClassName = "TestMdiChild";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        bar = CreateMenu();
        windowMenu = CreatePopupMenu();
        // This single command is the base of the item counts in the tests: 1 with no list, and 1 +
        // 1 separator + n with n children listed.
        AppendMenuA(windowMenu, MF_STRING, 0xE132, "&Каскадом");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "&Окно");
        frame = CreateWindowExA(0, "TestMdiFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                bar, nullptr, nullptr);
        created.push_back(frame);
        // Tells the client which menu receives the child list and which id the first child gets.
        // The second child is then 0xFF01, and the same numbers serve as the command ids of the
        // list items.
        CLIENTCREATESTRUCT ccs{windowMenu, 0xFF00};
        RECT r{};
        GetClientRect(frame, &r);
        // For a child window the menu argument carries the control id. It must be the 0xE900 that
        // FrameProc looks for, or the frame's default procedure would never be given the client.
        client = CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, r.right, r.bottom,
                                 frame, reinterpret_cast<HMENU>(0xE900), nullptr, &ccs);
        ASSERT_TRUE(client);
        SetActiveWindow(frame);
    }

    // Creation goes through WM_MDICREATE rather than CreateWindowExA, so that the client numbers,
    // places and activates the child. Passing 0 as the style makes a hidden child. The result is
    // null if creation fails.
    HWND NewChild(const char* title, DWORD style = WS_VISIBLE)
    {
        MDICREATESTRUCTA mcs{"TestMdiChild", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT,  style, 0};
        return reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    }

    // The client returns the active child and, when lParam is not null, writes through it whether
    // that child is maximised.
    HWND Active(BOOL* maximized = nullptr)
    {
        return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    }

    // The item is found by position, not by command id: 0 is the menu's own command, 1 the
    // separator and 2 the first child. The zeroed buffer gives an empty string if nothing is
    // written to it.
    std::string ItemText(HMENU menu, int pos)
    {
        char buf[100] = {};
        GetMenuStringA(menu, static_cast<UINT>(pos), buf, sizeof buf, MF_BYPOSITION);
        return buf;
    }
};

}  // namespace

TEST_F(MdiTest, ChildrenAreNumberedActivatedAndListedInTheWindowMenu)
{
    HWND a = NewChild("Отчёт");
    ASSERT_TRUE(a);
    EXPECT_EQ(GetDlgCtrlID(a), 0xFF00);
    EXPECT_EQ(Active(), a);
    // NewChild asked for WS_VISIBLE alone, so the extended style and the caption were added on the
    // way through the client.
    EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
    EXPECT_TRUE(GetWindowLongA(a, GWL_STYLE) & WS_CAPTION);
    log.clear();
    HWND b = NewChild("Шаблон");
    EXPECT_EQ(GetDlgCtrlID(b), 0xFF01);
    EXPECT_EQ(Active(), b);
    // The one deactivated hears first, with wParam the old and lParam the new.
    auto deact = First(a, WM_MDIACTIVATE);
    auto act = First(b, WM_MDIACTIVATE);
    ASSERT_TRUE(deact && act);
    // Both children receive the same pair of handles, so a child learns its part by comparing its
    // own handle with wParam and lParam.
    EXPECT_EQ(deact->wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(deact->lParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(act->wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(act->lParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(GetWindow(client, GW_CHILD), b) << "the active child is on top";

    // The list: a separator and one item per child, the active one checked.
    ASSERT_EQ(GetMenuItemCount(windowMenu), 4);
    EXPECT_TRUE(GetMenuState(windowMenu, 1, MF_BYPOSITION) & MF_SEPARATOR);
    // The list follows the child ids, not the stacking order: a keeps number 1 although b is
    // active and on top.
    EXPECT_EQ(ItemText(windowMenu, 2), "&1 Отчёт");
    EXPECT_EQ(ItemText(windowMenu, 3), "&2 Шаблон");
    EXPECT_TRUE(GetMenuState(windowMenu, 0xFF01, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(windowMenu, 0xFF00, MF_BYCOMMAND) & MF_CHECKED);

    // Choosing an item of the list through the frame activates that child.
    SendMessageA(frame, WM_COMMAND, 0xFF00, 0);
    // FrameProc passes the command on to DefFrameProcA together with the client, and the id 0xFF00
    // picks out the child that carries it.
    EXPECT_EQ(Active(), a);
    SetWindowTextA(a, "Итог");
    // The item follows the title at once, with no WM_MDIREFRESHMENU in between.
    EXPECT_EQ(ItemText(windowMenu, 2), "&1 Итог");

    // Destroying the active child activates the next; the ids close up.
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(Active(), b);
    // b moved down from 0xFF01, so a child's id is its present place in the list and not a lasting
    // name for it.
    EXPECT_EQ(GetDlgCtrlID(b), 0xFF00);
    ASSERT_EQ(GetMenuItemCount(windowMenu), 3);
    EXPECT_EQ(ItemText(windowMenu, 2), "&1 Шаблон");
    // The last one gone: no active child, no list.
    SendMessageA(b, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Active(), nullptr);
    // The separator went with the last child, which leaves the menu's own command.
    EXPECT_EQ(GetMenuItemCount(windowMenu), 1);
}

TEST_F(MdiTest, NextWindowAndHiddenChildren)
{
    // The declarators are evaluated from left to right, so the ids follow the order a, b, c on
    // which the steps below rely.
    HWND a = NewChild("a"), b = NewChild("b"), c = NewChild("c");
    ASSERT_EQ(Active(), c);
    // A wParam of 0 starts from the active child. An lParam of 0 goes forward and 1 goes back, so
    // the two calls lead from c round to a and from a back to c.
    SendMessageA(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), a) << "after the last comes the first";
    SendMessageA(client, WM_MDINEXT, 0, 1);
    EXPECT_EQ(Active(), c);
    ShowWindow(a, SW_HIDE);
    // Going forward from c would reach a first, but a is hidden, so the step ends at b.
    SendMessageA(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), b) << "hidden children are passed over";
    // A child created hidden is listed nowhere and not activated.
    HWND hidden = NewChild("h", 0);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(Active(), b);
}

TEST_F(MdiTest, MaximisingFillsTheClientAndCarriesOverToTheNextActiveChild)
{
    HWND a = NewChild("a");
    HWND b = NewChild("b");
    RECT before{};
    // Kept in screen coordinates, to check further down that restoring brings back exactly this
    // place and size.
    GetWindowRect(b, &before);
    SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    BOOL maximized = FALSE;
    EXPECT_EQ(Active(&maximized), b);
    EXPECT_TRUE(maximized);
    RECT area{}, inner{};
    GetClientRect(client, &area);
    GetClientRect(b, &inner);
    // Client areas are compared rather than window rectangles, because a maximised child's frame
    // and caption lie outside the visible area of the MDI client.
    EXPECT_EQ(inner.right, area.right) << "the child's client area covers the MDI client's";
    EXPECT_EQ(inner.bottom, area.bottom);
    // Client rectangles start at 0,0 whatever their place, so the sizes alone would not show a
    // shifted child. The origins are therefore compared on the screen.
    POINT origin{0, 0};
    ClientToScreen(b, &origin);
    POINT clientOrigin{0, 0};
    ClientToScreen(client, &clientOrigin);
    EXPECT_EQ(origin.x, clientOrigin.x);
    EXPECT_EQ(origin.y, clientOrigin.y);

    // Activating another child maximises it and restores the first.
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_TRUE(GetWindowLongA(a, GWL_STYLE) & WS_MAXIMIZE);
    EXPECT_FALSE(GetWindowLongA(b, GWL_STYLE) & WS_MAXIMIZE);
    RECT restored{};
    GetWindowRect(b, &restored);
    EXPECT_TRUE(EqualRect(&restored, &before));
    // A new child opens maximised as well.
    HWND c = NewChild("c");
    EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_MAXIMIZE);
    // Ctrl+F6 goes on maximised; Ctrl+F4 closes the active child.
    log.clear();
    // The message is built by hand and never queued. TranslateMDISysAccel takes the key from it,
    // but whether Ctrl is down comes from the thread's key state.
    MSG key{c, WM_KEYDOWN, VK_F6, 0, 0, {}};
    EXPECT_FALSE(TranslateMDISysAccel(client, &key)) << "without Ctrl";
    InjectKey(VK_CONTROL, true);
    Pump();  // the thread's key state follows the messages it takes
    EXPECT_TRUE(TranslateMDISysAccel(client, &key));
    // c was last in the order a, b, c, so the next child is a, and it takes over the maximised
    // state.
    EXPECT_EQ(Active(&maximized), a);
    EXPECT_TRUE(maximized);
    key.wParam = VK_F4;
    EXPECT_TRUE(TranslateMDISysAccel(client, &key));
    // Ctrl is released and the message taken, so that the key state is not left with Ctrl down.
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(Active(&maximized), b) << "the next child after the closed one";
    EXPECT_TRUE(maximized);
    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_EQ(Active(&maximized), b);
    EXPECT_FALSE(maximized);
}

// A maximised child has no caption on the screen: the frame's caption
// carries it, follows it, and gives it up when the child is no longer
// maximised or gone.
TEST_F(MdiTest, AMaximisedChildsCaptionIsJoinedToTheFrames)
{
    const auto caption = [](HWND h) {
        char text[200] = {};
        GetWindowTextA(h, text, sizeof text);
        return std::string(text);
    };
    HWND a = NewChild("Шаблон: Остатки");
    EXPECT_EQ(caption(frame), "frame") << "not maximised";
    SendMessageA(a, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(caption(frame), "frame - [Шаблон: Остатки]");
    EXPECT_EQ(caption(a), "Шаблон: Остатки") << "the child keeps its own";

    // One row of a running story: act changes something, and frameCaption is the whole text the
    // frame must show afterwards. The rows share their windows, so each depends on those before it
    // and their order matters.
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* frameCaption;
    };
    // Still null while the table is built and set by the step that creates the second child. The
    // lambdas capture it by reference so that later steps see the new handle.
    HWND b = nullptr;
    // Renaming the frame replaces only its own part of the text. Setting the same name twice must
    // not add the child's title a second time, so the frame's own name has to be kept apart from
    // the joined caption.
    const Step steps[] = {
        {"the child renamed", [&] { SetWindowTextA(a, "Шаблон: Остатки *"); }, "frame - [Шаблон: Остатки *]"},
        {"the frame renamed", [&] { SetWindowTextA(frame, "Программа"); }, "Программа - [Шаблон: Остатки *]"},
        {"the same name again", [&] { SetWindowTextA(frame, "Программа"); }, "Программа - [Шаблон: Остатки *]"},
        {"a new child, maximised too", [&] { b = NewChild("Остатки"); }, "Программа - [Остатки]"},
        {"the first active again", [&] { SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0); },
         "Программа - [Шаблон: Остатки *]"},
        {"restored", [&] { SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0); }, "Программа"},
        {"renamed while restored", [&] { SetWindowTextA(a, "Шаблон"); }, "Программа"},
        {"the other maximised", [&] { SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }, "Программа - [Остатки]"},
        {"minimised", [&] { SendMessageA(b, WM_SYSCOMMAND, SC_MINIMIZE, 0); }, "Программа"},
        {"maximised once more", [&] { SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }, "Программа - [Остатки]"},
        {"the last maximised child closed, the other restored",
         [&] {
             // With b destroyed, a becomes active and takes over the maximised state. It is
             // restored as well, so the frame is left with its bare name.
             SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
             SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
         },
         "Программа"},
        {"all closed", [&] { SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0); }, "Программа"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(caption(frame), step.frameCaption) << step.what;
    }
}

TEST_F(MdiTest, CascadeAndTileShareTheClientArea)
{
    // A braced list is evaluated in order, so the array index matches the order of creation, and
    // that is the order the tiles are expected in.
    HWND kids[3] = {NewChild("1"), NewChild("2"), NewChild("3")};
    RECT area{};
    GetClientRect(client, &area);
    SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    // The right edge of the previous tile. Each tile must begin exactly there, and the last must
    // end at the client's edge, so the tiles leave no gap even when the width does not divide by
    // three.
    int right = 0;
    for (HWND k : kids) {
        RECT r{};
        GetWindowRect(k, &r);
        // A rectangle is two points, hence the count of 2. The null source window stands for the
        // screen.
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.bottom, area.bottom);
        EXPECT_EQ(r.left, right) << "side by side";
        right = r.right;
    }
    EXPECT_EQ(right, area.right);
    SendMessageA(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    int bottom = 0;
    for (HWND k : kids) {
        RECT r{};
        GetWindowRect(k, &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, area.right);
        EXPECT_EQ(r.top, bottom) << "one above the other";
        bottom = r.bottom;
    }
    EXPECT_EQ(bottom, area.bottom);
    SendMessageA(client, WM_MDICASCADE, 0, 0);
    RECT first{}, second{};
    GetWindowRect(kids[0], &first);
    GetWindowRect(kids[1], &second);
    EXPECT_GT(second.left, first.left);
    // The size of the cascade step is left open; what is required is that it is the same across
    // and down.
    EXPECT_EQ(second.left - first.left, second.top - first.top);
    EXPECT_EQ(GetWindow(client, GW_CHILD), Active()) << "the active child stays on top";

    // Minimised children line up along the bottom and are left out of tiling.
    SendMessageA(kids[0], WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageA(client, WM_MDIICONARRANGE, 0, 0);
    RECT icon{};
    GetWindowRect(kids[0], &icon);
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&icon), 2);
    EXPECT_EQ(icon.bottom, area.bottom);
    EXPECT_EQ(icon.left, 0);
    SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    RECT tiled{};
    GetWindowRect(kids[1], &tiled);
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&tiled), 2);
    // Tiling must stay clear of the row of minimised children, so the tile ends no lower than the
    // icon's top.
    EXPECT_LE(tiled.bottom, icon.top);
    // Two children remain to be tiled, so each gets half. The division rounds down: a width of 633
    // would give 316.
    EXPECT_EQ(tiled.right - tiled.left, area.right / 2);
}

TEST_F(MdiTest, SetMenuSwapsTheFrameMenuAndMovesTheList)
{
    NewChild("a");
    HMENU other = CreateMenu();
    HMENU otherWindow = CreatePopupMenu();
    AppendMenuA(other, MF_POPUP, reinterpret_cast<UINT_PTR>(otherWindow), "Окно");
    const auto old = reinterpret_cast<HMENU>(
        SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(other), reinterpret_cast<LPARAM>(otherWindow)));
    EXPECT_EQ(old, bar);
    EXPECT_EQ(GetMenu(frame), other);
    EXPECT_EQ(GetMenuItemCount(windowMenu), 1) << "the list left the old window menu";
    // The new window menu has no command of its own, so the two items are the separator and the
    // one child.
    EXPECT_EQ(GetMenuItemCount(otherWindow), 2);
    EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageA(client, WM_MDIREFRESHMENU, 0, 0)), other);
    // The old bar goes back before the other menu is destroyed. Otherwise the frame would hold a
    // dead menu handle, and bar would no longer be destroyed with the frame. Destroying other
    // takes otherWindow with it.
    SendMessageA(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(windowMenu));
    EXPECT_EQ(GetMenuItemCount(windowMenu), 3);
    DestroyMenu(other);
}

TEST(Accelerators, KeysBecomeCommandsUnlessTheMenuItemIsDisabled)
{
    // Static, because a member function of a local struct cannot use the automatic variables of
    // the function around it.
    static std::vector<WPARAM> commands;
    struct Proc {
        static LRESULT CALLBACK Run(HWND h, UINT m, WPARAM w, LPARAM l)
        {
            if (m == WM_COMMAND)
                commands.push_back(w);
            return DefWindowProcA(h, m, w, l);
        }
    };
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc::Run;
    wc.lpszClassName = "TestAccelTarget";
    RegisterClassA(&wc);
    ResetInputState();
    HMENU menu = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 101, "Открыть");
    AppendMenuA(file, MF_STRING | MF_GRAYED, 102, "Печать");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "Файл");
    HWND h = CreateWindowExA(0, "TestAccelTarget", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, menu,
                             nullptr, nullptr);
    SetActiveWindow(h);
    // The thread's key state follows the key messages it takes.
    auto key = [](UINT vk, bool down) {
        // Injecting only queues the key. The loop then takes the messages, and the change counts
        // for TranslateAcceleratorA from there on.
        InjectKey(vk, down);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    };
    // Entries with FVIRTKEY match the key code of a key-down message, and the one without matches
    // the character of WM_CHAR. The modifiers must match exactly, so the F5 entry does not fire
    // while Ctrl is held.
    const ACCEL entries[] = {
        {FVIRTKEY | FCONTROL, 'O', 101}, {FVIRTKEY | FCONTROL, 'P', 102}, {FVIRTKEY, VK_F5, 103}, {0, '+', 104}};
    ASSERT_TRUE(RegisterAcceleratorResource(MAKEINTRESOURCEA(128), entries, 4));
    HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(128));
    ASSERT_TRUE(table);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "nothing"), nullptr);
    // With no destination the call copies nothing and returns the number of entries.
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 4);

    MSG msg{h, WM_KEYDOWN, 'O', 0, 0, {}};
    EXPECT_FALSE(TranslateAcceleratorA(h, table, &msg)) << "Ctrl is not down";
    key(VK_CONTROL, true);
    EXPECT_TRUE(TranslateAcceleratorA(h, table, &msg));
    msg.wParam = 'P';
    // Item 102 is greyed, so the key is used up without a WM_COMMAND. The result alone does not
    // show this; the count of commands below does.
    EXPECT_TRUE(TranslateAcceleratorA(h, table, &msg)) << "swallowed";
    msg.wParam = VK_F5;
    EXPECT_FALSE(TranslateAcceleratorA(h, table, &msg)) << "F5 alone, not with Ctrl";
    key(VK_CONTROL, false);
    // msg still holds F5 from above, and now matches because Ctrl is up.
    EXPECT_TRUE(TranslateAcceleratorA(h, table, &msg));
    MSG ch{h, WM_CHAR, '+', 0, 0, {}};
    EXPECT_TRUE(TranslateAcceleratorA(h, table, &ch));
    ch.message = WM_KEYUP;
    EXPECT_FALSE(TranslateAcceleratorA(h, table, &ch));
    // Five calls so far concerned an entry that matched or nearly did, but the window got commands
    // for Ctrl+O, F5 and '+'. The high word 1 marks a command as coming from an accelerator; for
    // 101 the whole value is 0x10065.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], MAKEWPARAM(101, 1));
    EXPECT_EQ(commands[1], MAKEWPARAM(103, 1));
    EXPECT_EQ(commands[2], MAKEWPARAM(104, 1));
    EXPECT_FALSE(TranslateAcceleratorA(h, nullptr, &msg));
    DestroyAcceleratorTable(table);
    DestroyWindow(h);
}

// A maximised child's window menu box stands at the left end of the
// frame's menu bar, before the items: drawn as a small window, and a press
// opens the child's window menu, whose commands go to the child.
TEST_F(MdiTest, AMaximisedChildsWindowMenuBoxOpensItsMenu)
{
    HWND a = NewChild("a");
    HWND b = NewChild("b");
    // This rectangle hides the fixture's bar within the test, which is why the menu is fetched
    // with GetMenu(frame).
    const RECT bar{0, 0, 600, GetSystemMetrics(SM_CYMENU)};
    const int plainLeft = winsys::MenuBarItemRects(frame, GetMenu(frame), bar).at(0).left;
    EXPECT_EQ(plainLeft, 0);
    SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_EQ(winsys::MaximizedMdiChild(frame), b);
    // The same menu and the same rectangle as before, so the shift is due to the box alone.
    const int shiftedLeft = winsys::MenuBarItemRects(frame, GetMenu(frame), bar).at(0).left;
    EXPECT_GE(shiftedLeft, GetSystemMetrics(SM_CYMENU) - 2) << "the items start after the box";

    // Painted: the box's small window shows the caption colour.
    RedrawWindow(frame, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    RECT wr{};
    GetWindowRect(frame, &wr);
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // Pixels are read relative to the window's corner, while ClientToScreen gives screen
    // coordinates, so the window's position is subtracted.
    const int barTop = origin.y - wr.top - GetSystemMetrics(SM_CYMENU) - 2;
    int caption = 0;
    for (int y = barTop; y < barTop + GetSystemMetrics(SM_CYMENU) + 2; ++y)
        for (int x = origin.x - wr.left; x < origin.x - wr.left + shiftedLeft; ++x)
            if (SurfacePixel(frame, x, y) == GetSysColor(COLOR_ACTIVECAPTION))
                ++caption;
    EXPECT_GT(caption, 5) << "the box's picture";

    // A press on the box, Down and Enter: the first command restores.
    const POINT inBox{origin.x + 6, origin.y - GetSystemMetrics(SM_CYMENU) / 2 - 2};
    // The keys must be waiting before the press, because the menu opens and runs inside the Pump
    // below, and FrameProc feeds them from there. Down selects the first command and Enter carries
    // it out.
    g_menuKeys = {VK_DOWN, VK_RETURN};
    InjectMouse(WM_LBUTTONDOWN, inBox);
    InjectMouse(WM_LBUTTONUP, inBox);
    Pump();
    // Starts as TRUE, so the check below passes only if the client really writes FALSE.
    BOOL maximized = TRUE;
    EXPECT_EQ(Active(&maximized), b);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(winsys::MaximizedMdiChild(frame), nullptr);

    // Maximised again: Esc closes the menu and changes nothing.
    SendMessageA(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    g_menuKeys = {VK_ESCAPE};
    InjectMouse(WM_LBUTTONDOWN, inBox);
    InjectMouse(WM_LBUTTONUP, inBox);
    Pump();
    EXPECT_EQ(Active(&maximized), b);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(IsWindow(a));
    // The queue is global, so a key left over would be pressed in the next menu that a later test
    // opens.
    g_menuKeys.clear();
}
