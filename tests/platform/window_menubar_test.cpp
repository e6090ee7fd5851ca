// The menu bar the layer draws below a window's caption: the client area
// gives it room, it is hit as HTMENU and painted in the menu colours, a
// press opens an item's popup below it, and Alt with a mnemonic opens one
// from the keyboard.
#include "platform/window/ncpaint.h"
#include "window_test_support.h"

#include <algorithm>
#include <deque>
#include <string>

namespace {

class MenuBarTest : public WindowTest {
protected:
    // "Файл" (101 "Открыть", 102 "Выход") and "Окно" (201 "Каскадом"),
    // with their letters marked or not.
    static HMENU FileAndWindowBar(bool marked)
    {
        const auto text = [marked](const char* plain) { return (marked ? std::string("&") : std::string()) + plain; };
        HMENU menu = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 101, text("Открыть").c_str());
        AppendMenuA(file, MF_STRING, 102, text("Выход").c_str());
        HMENU windows = CreatePopupMenu();
        AppendMenuA(windows, MF_STRING, 201, text("Каскадом").c_str());
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), text("Файл").c_str());
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(windows), text("Окно").c_str());
        return menu;
    }
    HWND window = nullptr;
    HMENU bar = nullptr;
    std::deque<UINT> keys;  // pressed one by one while the menu loop idles
    std::vector<WPARAM> commands;

    void SetUp() override
    {
        WindowTest::SetUp();
        bar = FileAndWindowBar(true);
        window = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetActiveWindow(window);
        answer = [this](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_ENTERIDLE && w == MSGF_MENU && !keys.empty()) {
                const UINT k = keys.front();
                keys.pop_front();
                InjectKeyPress(k);
            }
            if (m == WM_COMMAND)
                commands.push_back(w);
            return std::nullopt;
        };
    }
};

}  // namespace

TEST_F(MenuBarTest, TheBarTakesRoomAboveTheClientAndIsHitAsMenu)
{
    RECT before{};
    GetClientRect(window, &before);
    ASSERT_TRUE(SetMenu(window, bar));
    RECT after{};
    GetClientRect(window, &after);
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    RECT adjusted{0, 0, 100, 100}, plain{0, 0, 100, 100};
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, TRUE, 0);
    AdjustWindowRectEx(&plain, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(plain.top - adjusted.top, GetSystemMetrics(SM_CYMENU));

    POINT inBar{5, -GetSystemMetrics(SM_CYMENU) / 2};
    ClientToScreen(window, &inBar);
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(inBar.x, inBar.y)), HTMENU);

    // Painted: the bar's background is the menu colour, with dark text.
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    RECT wr{};
    GetWindowRect(window, &wr);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int barTop = origin.y - wr.top - GetSystemMetrics(SM_CYMENU) - 2;
    EXPECT_EQ(SurfacePixel(window, origin.x - wr.left + 200, barTop + 3), GetSysColor(COLOR_MENU));
    int dark = 0;
    for (int y = barTop; y < barTop + GetSystemMetrics(SM_CYMENU); ++y)
        for (int x = origin.x - wr.left; x < origin.x - wr.left + 40; ++x)
            if ((SurfacePixel(window, x, y) & 0xFF) < 0x60)
                ++dark;
    EXPECT_GT(dark, 5) << "the first item's text";

    // Taken away, the client gets its room back.
    SetMenu(window, nullptr);
    GetClientRect(window, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    DestroyMenu(bar);
}

TEST_F(MenuBarTest, APressOpensTheItemsPopupBelowIt)
{
    ASSERT_TRUE(SetMenu(window, bar));
    const std::vector<RECT> items = winsys::MenuBarItemRects(window, bar, RECT{0, 0, 1000, 19});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].left, items[0].right);
    // A press on the second item; Down and Enter choose its first entry.
    RECT wr{};
    GetWindowRect(window, &wr);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int y = origin.y - GetSystemMetrics(SM_CYMENU) / 2 - 2;
    keys = {VK_DOWN, VK_RETURN};
    InjectMouse(WM_LBUTTONDOWN, POINT{origin.x + items[1].left + 5, y});
    InjectMouse(WM_LBUTTONUP, POINT{origin.x + items[1].left + 5, y});
    Pump();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0]), 201);

    // Alt and the first letter of "Файл" open the first item's popup with
    // its first entry selected, as a popup opened by a key is.
    commands.clear();
    keys = {VK_DOWN, VK_RETURN};
    SendMessageA(window, WM_SYSCHAR, static_cast<WPARAM>(static_cast<unsigned char>("Ф"[0])), 1 << 29);
    Pump();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0]), 102);
    EXPECT_FALSE(winsys::MenuBarMnemonic(window, 'Z'));
}

// "Печать\tCtrl+P": the label stands at the left and its shortcut at the
// right edge of the popup, with blank menu colour between them.
TEST_F(MenuBarTest, AShortcutAfterATabStandsAtThePopupsRightEdge)
{
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 301, "&Печать\tCtrl+P");
    AppendMenuA(popup, MF_STRING, 302, "Предварительный просмотр\tCtrl+F2");
    std::vector<int> ink;  // x of every dark pixel in the first item's row
    RECT shown{};
    answer = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_ENTERIDLE && w == MSGF_MENU && ink.empty()) {
            HWND menu = GetOpenMenuWindow();
            UpdateWindow(menu);
            GetClientRect(menu, &shown);
            for (int y = 4; y < 18; ++y)
                for (int x = 4; x < shown.right - 4; ++x) {
                    const COLORREF c = SurfacePixel(menu, x, y);
                    if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300)
                        ink.push_back(x);
                }
            EndMenu();
        }
        return std::nullopt;
    };
    TrackPopupMenu(popup, TPM_LEFTALIGN, 150, 150, 0, window, nullptr);
    DestroyMenu(popup);
    ASSERT_FALSE(ink.empty());
    std::sort(ink.begin(), ink.end());
    EXPECT_LT(ink.front(), 40) << "the label starts at the left";
    EXPECT_GT(ink.back(), shown.right - 30) << "the shortcut ends near the right edge";
    int widestGap = 0;
    for (size_t i = 1; i < ink.size(); ++i)
        widestGap = std::max(widestGap, ink[i] - ink[i - 1]);
    EXPECT_GT(widestGap, 40) << "blank room parts the label from its shortcut";
}

// The keyboard on a bar whose items mark no letters, as on a Windows menu
// bar: F10 or Alt alone highlight the first item, Left and Right walk the
// bar (from an open popup too), Down and Enter open, Esc steps back.
TEST_F(MenuBarTest, F10AndAltAloneWalkTheBarWithArrowsEnterAndEsc)
{
    HMENU plain = FileAndWindowBar(false);
    ASSERT_TRUE(SetMenu(window, plain));
    SetFocus(window);
    struct Case {
        const char* what;
        UINT first;
        std::deque<UINT> then;
        WPARAM command;  // 0: none
    };
    const Case cases[] = {
        {"F10, Right, Down, Enter", VK_F10, {VK_RIGHT, VK_DOWN, VK_RETURN}, 201},
        {"Alt alone, Down, Down, Enter", VK_MENU, {VK_DOWN, VK_DOWN, VK_RETURN}, 102},
        {"Right from an open popup moves to the next", VK_F10, {VK_DOWN, VK_RIGHT, VK_RETURN}, 201},
        {"Left from the first wraps to the last", VK_F10, {VK_LEFT, VK_RETURN, VK_RETURN}, 201},
        {"Esc in a popup comes back to the bar", VK_F10, {VK_DOWN, VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_RETURN}, 201},
        {"Esc on the bar leaves it", VK_F10, {VK_ESCAPE}, 0},
        {"F10 on the bar leaves it", VK_F10, {VK_RIGHT, VK_F10}, 0},
    };
    for (const Case& c : cases) {
        commands.clear();
        int hotWhileOpen = -2;
        keys = c.then;
        const auto base = answer;
        answer = [&, base](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_ENTERIDLE && hotWhileOpen == -2)
                hotWhileOpen = winsys::MenuBarHotItem(window);
            return base(h, m, w, l);
        };
        InjectKeyPress(c.first);
        Pump();
        answer = base;
        EXPECT_EQ(hotWhileOpen, 0) << c.what << ": the first item is highlighted";
        EXPECT_TRUE(keys.empty()) << c.what;
        ASSERT_EQ(commands.size(), c.command ? 1u : 0u) << c.what;
        if (c.command) {
            EXPECT_EQ(LOWORD(commands[0]), c.command) << c.what;
        }
        EXPECT_EQ(winsys::MenuBarHotItem(window), -1) << c.what << ": the bar is left";
    }
    // Alt with a key between press and release is no menu key.
    keys.clear();
    InjectKey(VK_MENU, true);
    InjectKeyPress(VK_SHIFT);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(winsys::MenuBarHotItem(window), -1);
    // Without marked letters Alt and an item's first letter open it, in
    // Russian or, for a Cyrillic item, by its Latin letter (Alt+F: "Файл").
    for (const unsigned char letter : {static_cast<unsigned char>("О"[0]), static_cast<unsigned char>('f')}) {
        commands.clear();
        keys = {VK_RETURN};
        SendMessageA(window, WM_SYSCHAR, letter, 1 << 29);
        Pump();
        ASSERT_EQ(commands.size(), 1u) << letter;
        EXPECT_EQ(LOWORD(commands[0]), letter == 'f' ? 101 : 201);
    }
    SetMenu(window, nullptr);
    DestroyMenu(plain);
}
