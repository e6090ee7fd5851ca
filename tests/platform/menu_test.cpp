// Menus as state: building, addressing items by id and by position, the
// answers of the state calls, taking items out, and a window's menu bar.
#include "window_test_support.h"

#include <string>

namespace {

std::string MenuText(HMENU menu, UINT item, UINT flags)
{
    char buffer[64] = {};
    GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

// File menu: 100 "Открыть", separator, a sub-menu "Недавние" with 200 and
// 201, 101 "Выход". The bar holds the file menu.
struct SampleMenu {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    SampleMenu()
    {
        AppendMenuA(recent, MF_STRING, 200, "a.rpt");
        AppendMenuA(recent, MF_STRING, 201, "b.rpt");
        AppendMenuA(file, MF_STRING, 100, "Открыть");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Недавние");
        AppendMenuA(file, MF_STRING, 101, "Выход");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "Файл");
    }
    ~SampleMenu() { DestroyMenu(bar); }
};

}  // namespace

TEST(Menu, ItemsAreFoundByIdThroughSubMenusAndByPosition)
{
    SampleMenu m;
    EXPECT_EQ(GetMenuItemCount(m.bar), 1);
    EXPECT_EQ(GetMenuItemCount(m.file), 4);
    EXPECT_EQ(GetSubMenu(m.bar, 0), m.file);
    EXPECT_EQ(GetSubMenu(m.file, 2), m.recent);
    EXPECT_EQ(GetSubMenu(m.file, 0), nullptr);
    EXPECT_EQ(GetMenuItemID(m.file, 0), 100u);
    EXPECT_EQ(GetMenuItemID(m.file, 2), static_cast<UINT>(-1));  // opens a sub-menu
    EXPECT_EQ(GetMenuItemID(m.file, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(m.file, -1), static_cast<UINT>(-1));

    struct Case {
        HMENU menu;
        UINT item;
        UINT flags;
        const char* text;
    };
    const Case cases[] = {
        {m.bar, 201, MF_BYCOMMAND, "b.rpt"},  // two levels down
        {m.bar, 101, MF_BYCOMMAND, "Выход"},    {m.file, 0, MF_BYPOSITION, "Открыть"},
        {m.file, 2, MF_BYPOSITION, "Недавние"}, {m.bar, 0, MF_BYPOSITION, "Файл"},
        {m.file, 1, MF_BYPOSITION, ""},  // separator
        {m.bar, 999, MF_BYCOMMAND, ""},         {m.file, 9, MF_BYPOSITION, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " flags " << c.flags);
        EXPECT_EQ(MenuText(c.menu, c.item, c.flags), c.text);
    }
    // The length without a buffer; a short buffer takes what fits.
    EXPECT_EQ(GetMenuStringA(m.bar, 101, nullptr, 0, MF_BYCOMMAND), 5);
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetMenuStringA(m.bar, 101, small, sizeof small, MF_BYCOMMAND), 3);
    EXPECT_STREQ(small, "Вых");

    // Separator and sub-menu item states: the sub-menu's count is in the
    // high byte.
    EXPECT_EQ(GetMenuState(m.file, 1, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(m.file, 2, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(m.file, 7, MF_BYPOSITION), static_cast<UINT>(-1));
}

TEST(Menu, EnableAndCheckAnswerThePreviousState)
{
    SampleMenu m;
    struct Step {
        const char* what;
        bool check;  // CheckMenuItem, else EnableMenuItem
        UINT item;
        UINT flags;
        DWORD previous;
        UINT stateAfter;  // GetMenuState of item 200 afterwards
    };
    const Step steps[] = {
        {"gray by id", false, 200, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED, MF_GRAYED},
        {"disable and gray", false, 200, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED, MF_GRAYED, MF_GRAYED | MF_DISABLED},
        {"check", true, 200, MF_BYCOMMAND | MF_CHECKED, MF_UNCHECKED, MF_GRAYED | MF_DISABLED | MF_CHECKED},
        {"enable by position", false, 0, MF_BYPOSITION | MF_ENABLED, MF_GRAYED | MF_DISABLED, MF_CHECKED},
        {"check again", true, 0, MF_BYPOSITION | MF_CHECKED, MF_CHECKED, MF_CHECKED},
        {"uncheck", true, 200, MF_BYCOMMAND | MF_UNCHECKED, MF_CHECKED, 0},
        {"missing id", false, 999, MF_BYCOMMAND | MF_GRAYED, static_cast<DWORD>(-1), 0},
        {"missing position", true, 5, MF_BYPOSITION | MF_CHECKED, static_cast<DWORD>(-1), 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Positions address the sub-menu holding 200.
        HMENU menu = (s.flags & MF_BYPOSITION) ? m.recent : m.bar;
        const DWORD previous =
            s.check ? CheckMenuItem(menu, s.item, s.flags) : static_cast<DWORD>(EnableMenuItem(menu, s.item, s.flags));
        EXPECT_EQ(previous, s.previous);
        EXPECT_EQ(GetMenuState(m.bar, 200, MF_BYCOMMAND), s.stateAfter);
    }
    // The other item was never touched.
    EXPECT_EQ(GetMenuState(m.bar, 201, MF_BYCOMMAND), 0u);
}

TEST(Menu, InsertModifyRemoveAndDelete)
{
    SampleMenu m;
    // By command: before the item, in the menu that holds it.
    ASSERT_TRUE(InsertMenuA(m.bar, 201, MF_BYCOMMAND | MF_STRING, 202, "c.rpt"));
    EXPECT_EQ(GetMenuItemID(m.recent, 1), 202u);
    // By position; a position past the end appends.
    ASSERT_TRUE(InsertMenuA(m.file, 0, MF_BYPOSITION | MF_STRING, 99, "Новый"));
    ASSERT_TRUE(InsertMenuA(m.file, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 102, "Последний"));
    EXPECT_EQ(GetMenuItemID(m.file, 0), 99u);
    EXPECT_EQ(GetMenuItemID(m.file, 5), 102u);
    EXPECT_FALSE(InsertMenuA(m.bar, 999, MF_BYCOMMAND, 1, "x"));

    // Modify replaces id, text and flags.
    ASSERT_TRUE(ModifyMenuA(m.bar, 99, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 98, "Создать"));
    EXPECT_EQ(GetMenuItemID(m.file, 0), 98u);
    EXPECT_EQ(MenuText(m.file, 0, MF_BYPOSITION), "Создать");
    EXPECT_EQ(GetMenuState(m.file, 0, MF_BYPOSITION), MF_GRAYED);
    EXPECT_FALSE(ModifyMenuA(m.bar, 99, MF_BYCOMMAND, 97, "x"));

    // RemoveMenu keeps the sub-menu; DeleteMenu destroys it.
    ASSERT_TRUE(RemoveMenu(m.file, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(m.recent));
    EXPECT_EQ(GetMenuStringA(m.bar, 201, nullptr, 0, MF_BYCOMMAND), 0);  // no longer reachable
    ASSERT_TRUE(AppendMenuA(m.file, MF_POPUP, reinterpret_cast<UINT_PTR>(m.recent), "Недавние"));
    ASSERT_TRUE(DeleteMenu(m.file, GetMenuItemCount(m.file) - 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(m.recent));
    ASSERT_TRUE(DeleteMenu(m.bar, 101, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(m.bar, 101, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_FALSE(DeleteMenu(m.bar, 101, MF_BYCOMMAND));

    // A sub-menu the item no longer opens is destroyed by ModifyMenu.
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(m.file, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Вложенное"));
    ASSERT_TRUE(ModifyMenuA(m.file, GetMenuItemCount(m.file) - 1, MF_BYPOSITION | MF_STRING, 300, "Плоское"));
    EXPECT_FALSE(IsMenu(inner));
    EXPECT_EQ(GetMenuItemID(m.file, GetMenuItemCount(m.file) - 1), 300u);
}

TEST(Menu, DestroyTakesSubMenusAndBadHandlesFail)
{
    HMENU bar = CreateMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub"));
    ASSERT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(DestroyMenu(bar));
    // Every call on a stale or null menu fails without effect.
    for (HMENU bad : {bar, static_cast<HMENU>(nullptr)}) {
        EXPECT_FALSE(AppendMenuA(bad, MF_STRING, 1, "x"));
        EXPECT_FALSE(InsertMenuA(bad, 0, MF_BYPOSITION, 1, "x"));
        EXPECT_EQ(GetMenuItemCount(bad), -1);
        EXPECT_EQ(GetMenuState(bad, 0, MF_BYPOSITION), static_cast<UINT>(-1));
        EXPECT_EQ(CheckMenuItem(bad, 0, MF_BYPOSITION), static_cast<DWORD>(-1));
        EXPECT_EQ(GetSubMenu(bad, 0), nullptr);
    }
    // A sub-menu must be a menu.
    HMENU menu = CreatePopupMenu();
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), "gone"));
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    DestroyMenu(menu);
}

TEST_F(WindowTest, MenuBarBelongsToItsWindow)
{
    HWND top = Top(WS_OVERLAPPEDWINDOW);
    HWND child = Child(top, 1, {0, 0, 10, 10});
    HMENU first = CreateMenu();
    HMENU second = CreateMenu();
    EXPECT_EQ(GetMenu(top), nullptr);
    EXPECT_TRUE(SetMenu(top, first));
    EXPECT_EQ(GetMenu(top), first);
    // Replacing the bar leaves the old menu alive.
    EXPECT_TRUE(SetMenu(top, second));
    EXPECT_EQ(GetMenu(top), second);
    EXPECT_TRUE(IsMenu(first));
    EXPECT_FALSE(SetMenu(child, first));  // children have no menu bar
    EXPECT_FALSE(SetMenu(top, reinterpret_cast<HMENU>(0x12345)));
    EXPECT_EQ(GetMenu(top), second);

    // The bar goes with its window; a menu given at creation is the bar.
    DestroyWindow(top);
    EXPECT_FALSE(IsMenu(second));
    HWND other = CreateWindowExA(0, kClass, "m", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, first, nullptr, nullptr);
    created.push_back(other);
    EXPECT_EQ(GetMenu(other), first);
    DestroyWindow(other);
    EXPECT_FALSE(IsMenu(first));
    EXPECT_EQ(GetMenu(other), nullptr);
}
