// The window's menu items and its owner-drawn popup menu: automatic ids,
// slots, removal, the built menu's states, and the menu loop driven by
// keys (Russian mnemonics too) with the messages the owner gets.
#include "ui/framework/menuitems.h"

#include "platform/gdi_canvas.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/wnd.h"

#include <deque>
#include <string>

namespace {

// With the defaults the item asks for an automatic id (-1) and sits at the top level (parent 0).
CGMenuItemSpec Item(const char* text, int id = -1, int parent = 0)
{
    CGMenuItemSpec s;
    s.text = text;
    s.id = id;
    s.parentId = parent;
    return s;
}

}  // namespace

TEST(CGMenuItems, AutomaticIdsSlotsAndRemoval)
{
    CGMenuItems items;
    // AddItem returns the slot index, not the id: the first item is in slot 0 and gets the id 1.
    EXPECT_EQ(items.AddItem(Item("a")), 0);
    items.AddItem(Item("b"));
    items.AddItem(Item("c"));
    EXPECT_EQ(items.GetItem(0)->m_id, 1);
    EXPECT_EQ(items.GetItem(1)->m_id, 2);
    EXPECT_EQ(items.GetItem(2)->m_id, 3);
    EXPECT_EQ(items.GetCapacity(), 10);
    // Slot 3 lies within the capacity of 10 but holds no item yet, so it gives null.
    EXPECT_EQ(items.GetItem(3), nullptr);

    CGMenuItems gaps;
    gaps.AddItem(Item("five", 5));
    gaps.AddItem(Item("one", 1));
    gaps.AddItem(Item("next"));
    // With 5 and 1 taken the automatic id is 2, not 6: numbering doesn't go on from the largest
    // id. GetLastId then gives 2 as well, although 5 is in use.
    EXPECT_EQ(gaps.GetItem(2)->m_id, 2);
    EXPECT_EQ(gaps.GetLastId(), 2);

    // Removing an item frees it and everything below it; the slot is used
    // again by the next item.
    CGMenuItems tree;
    tree.AddItem(Item("Правка", 10));
    tree.AddItem(Item("Вставить", 11, 10));
    tree.AddItem(Item("Особая", 12, 11));
    tree.AddItem(Item("Файл", 20));
    // 12 hangs below 11 and 11 below 10, so slots 0 to 2 become free. Item 20 stays in slot 3, as
    // the others are not moved up.
    EXPECT_TRUE(tree.RemoveItem(10));
    EXPECT_TRUE(tree.GetItem(0)->IsFree());
    EXPECT_TRUE(tree.GetItem(1)->IsFree());
    EXPECT_TRUE(tree.GetItem(2)->IsFree());
    EXPECT_EQ(tree.GetItem(3)->m_id, 20);
    EXPECT_EQ(tree.AddItem(Item("Вид", 30)), 0);
    // The count covers slots, free ones included: 30 in slot 0, slots 1 and 2 free, 20 in slot 3.
    EXPECT_EQ(tree.GetCount(), 4);

    // Parent id 0 is refused, and so is a second argument of 101.
    EXPECT_FALSE(tree.ResetSubItems(0, 0));
    EXPECT_FALSE(tree.ResetSubItems(30, 101));
    tree.AddItem(Item("sub", 31, 30));
    // "sub" went into slot 1, the first free one. The reset frees it and leaves its parent 30 in
    // place.
    EXPECT_TRUE(tree.ResetSubItems(30, 0));
    EXPECT_EQ(tree.GetItem(0)->m_id, 30);
    EXPECT_TRUE(tree.GetItem(1)->IsFree());
}

TEST(CGMenuItems, BuildsOwnerDrawnMenusWithTheirStatesAndCutsDeepNesting)
{
    CGMenuItems items;
    CGMenuItemSpec open = Item("&Открыть", 100);
    open.isDefault = true;
    CGMenuItemSpec gray = Item("Печать", 101);
    gray.grayed = true;
    CGMenuItemSpec check = Item("Сетка", 102);
    check.checkMark = true;
    CGMenuItemSpec sep = Item("", 0);
    sep.separator = true;
    items.AddItem(open);
    items.AddItem(sep);
    items.AddItem(gray);
    items.AddItem(check);
    // The parent id 102 makes "Сетка" open a sub-menu, so four of the five items are at the top
    // level.
    items.AddItem(Item("Размер", 103, 102));
    HMENU menu = items.BuildPopupMenu(0, true, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_DEFAULT);
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_OWNERDRAW);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
    // For an item with a sub-menu GetMenuState returns the number of sub-items in the high byte.
    // The check flag is in the low byte and can still be read.
    EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_CHECKED);
    ASSERT_NE(GetSubMenu(menu, 3), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 3)), 1);
    // Starts at 99 so that a call that leaves it untouched is noticed. The drawing and measuring
    // messages carry this same index to name their item.
    ULONG_PTR data = 99;
    ASSERT_TRUE(GetMenuItemData(menu, 2, &data));
    EXPECT_EQ(data, 2u) << "the item's index in the list";
    // Building the menu sets this mark. The tests further down that send draw messages without
    // building a menu set it themselves.
    EXPECT_TRUE(items.GetItem(0)->m_inPopup);
    DestroyMenu(menu);

    // 120 levels of sub-menus: those deeper than 100 are cut off.
    CGMenuItems deep;
    // Item i hangs below item i - 1, and item 1 has parent 0, which gives one chain of 120 items.
    for (int i = 1; i <= 120; ++i)
        deep.AddItem(Item("x", i, i - 1));
    HMENU top = deep.BuildPopupMenu(0, true, 0);
    int levels = 0;
    for (HMENU m = top; m; m = GetSubMenu(m, 0))
        ++levels;
    // The top menu counts too: it is depth 0, and sub-menus at depths 1 to 100 follow, which makes
    // 101.
    EXPECT_EQ(levels, 101);
    DestroyMenu(top);
    // An empty list gives null, not an empty menu.
    EXPECT_EQ(CGMenuItems().BuildPopupMenu(0, true, 0), nullptr);
}

namespace {

// The owner: plays the keys of `script` one at a time when the menu loop
// idles, and records what the menu tells it.
struct MenuOwner : CGWnd {
    // Values below 0x100 are virtual keys to press. From 0x100 up the low byte is a character:
    // 0x1E2 is sent as WM_CHAR with 0xE2.
    std::deque<UINT> script;
    std::vector<std::string> log;
    std::vector<UINT> commands;
    int measured = 0, drawn = 0, drawnSelected = 0;
    void OnEnterIdle(WPARAM w, LPARAM) override
    {
        // The loop may idle several times in a row, so repeats are folded into one entry to keep
        // the log the same from run to run.
        if (log.empty() || log.back() != "idle")
            log.push_back("idle");
        // One key per idle call, so the menu has dealt with the previous key before the next
        // arrives.
        if (w == MSGF_MENU && !script.empty()) {
            const UINT next = script.front();
            script.pop_front();
            if (next >= 0x100)
                PostMessageA(m_hWnd, WM_CHAR, next & 0xFF, 0);
            else
                InjectKeyPress(next);
        }
    }
    void OnInitMenuPopup(HMENU, UINT, BOOL) override { log.push_back("initpopup"); }
    void OnMenuSelect(UINT id, UINT flags, HMENU) override
    {
        // Flags of 0xFFFF are how Windows reports that the menu has closed. The id means nothing
        // then, so a fixed text is logged.
        log.push_back(flags == 0xFFFF ? std::string("select end") : "select " + std::to_string(id));
    }
    void OnEnterMenuLoop(BOOL) override { log.push_back("enter"); }
    void OnExitMenuLoop(BOOL popup) override
    {
        log.push_back("exit");
        CGWnd::OnExitMenuLoop(popup);
    }
    void OnMeasureItem(WPARAM w, LPARAM l) override
    {
        // Counts the call and leaves the measuring to the base class; OnDrawItem does the same for
        // drawing.
        ++measured;
        CGWnd::OnMeasureItem(w, l);
    }
    void OnDrawItem(WPARAM w, LPARAM l) override
    {
        ++drawn;
        if (reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemState & ODS_SELECTED)
            ++drawnSelected;
        CGWnd::OnDrawItem(w, l);
    }
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        // The low word is the chosen item's id. TRUE marks the command as handled, and the base
        // class isn't called.
        commands.push_back(LOWORD(w));
        return TRUE;
    }
};

// The owner's menu has 201, 202, a separator and 203 at the top level, with 204 and 205 below 203.
class PopupMenuTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
        CGMenuItems& items = owner.MenuItems();
        items.AddItem(Item("&Копировать", 201));
        items.AddItem(Item("&Вставить", 202));
        CGMenuItemSpec sep = Item("", 0);
        sep.separator = true;
        items.AddItem(sep);
        items.AddItem(Item("&Формат", 203));
        items.AddItem(Item("&Жирный", 204, 203));
        items.AddItem(Item("&Курсив", 205, 203));
        owner.SetMenuPosition(120, 130);
    }
    // The queue is drained after the loop so that the chosen command has arrived before a test
    // looks at it. Neither commands nor log is cleared here, so a test that runs twice clears what
    // it compares.
    void Run(std::initializer_list<UINT> keys)
    {
        owner.script.assign(keys);
        ASSERT_TRUE(owner.TrackPopupMenu());
        DrainQueue();
    }
    MenuOwner owner;
};

}  // namespace

TEST_F(PopupMenuTest, KeysMoveAndChooseWhileTheOwnerHearsTheLoop)
{
    // Nothing is selected at first: the first Down selects 201, the second 202, and Enter chooses
    // it.
    Run({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(owner.commands, (std::vector<UINT>{202}));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"enter", "initpopup", "idle", "select 201", "idle", "select 202",
                                                   "idle", "select end", "exit"}));
    // The top level alone has four items to measure.
    EXPECT_GT(owner.measured, 3);
    EXPECT_GT(owner.drawnSelected, 0);
    EXPECT_EQ(owner.m_popupMenu, nullptr) << "destroyed when the loop ended";
    EXPECT_EQ(GetOpenMenuWindow(), nullptr);

    // The separator is stepped over; right opens the sub-menu, Enter
    // chooses in it.
    owner.commands.clear();
    // Up from no selection goes to the last item, 203. Right opens its sub-menu with 204 selected,
    // Down moves to 205 and Enter chooses it.
    Run({VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(owner.commands, (std::vector<UINT>{205}));

    // Escape closes the sub-menu, then the menu: nothing chosen.
    owner.commands.clear();
    // TrackPopupMenu still returns TRUE when the user backs out, as the assertion in Run demands.
    // A cancelled menu is seen by the empty command list.
    Run({VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE});
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenuTest, RussianMnemonicsChooseTheirItems)
{
    // 'в' (0xE2) chooses "&Вставить"; 'ф' opens "&Формат", 'к' chooses
    // "&Курсив" in it.
    Run({0x100 | 0xE2});
    EXPECT_EQ(owner.commands, (std::vector<UINT>{202}));
    owner.commands.clear();
    // 'к' would also fit "&Копировать" in the top menu. It finds 205 because the search is in the
    // sub-menu that 'ф' has just opened. Lower-case letters match the capitals in the texts.
    Run({0x100 | 0xF4, 0x100 | 0xEA});
    EXPECT_EQ(owner.commands, (std::vector<UINT>{205}));
    EXPECT_EQ(GetIdMappedText(&owner, 0x10000 | 205), CString(""));
}

TEST_F(PopupMenuTest, TheMenuOpensAtItsPositionAndAClickChooses)
{
    owner.script.clear();
    struct Clicker : MenuOwner {
        bool clicked = false;
        void OnEnterIdle(WPARAM w, LPARAM l) override
        {
            HWND menu = GetOpenMenuWindow();
            // Until the menu window exists, and again after the click, the call goes to the base
            // class, which just logs it because the script is empty.
            if (w != MSGF_MENU || clicked || !menu)
                return MenuOwner::OnEnterIdle(w, l);
            // Set before the input is injected, so that later idle calls don't click again.
            clicked = true;
            RECT r{};
            GetWindowRect(menu, &r);
            menuRect = r;
            // The second item of the drawn menu.
            const POINT p{r.left + 20, r.top + 3 + 10 + 18};
            InjectMouse(WM_MOUSEMOVE, p);
            InjectMouse(WM_LBUTTONDOWN, p);
            InjectMouse(WM_LBUTTONUP, p);
        }
        RECT menuRect{};
    } clicker;
    ASSERT_TRUE(clicker.CreateEx(0, "clicker", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
    clicker.MenuItems().AddItem(Item("Первый", 301));
    clicker.MenuItems().AddItem(Item("Второй", 302));
    clicker.SetMenuPosition(150, 160);
    ASSERT_TRUE(clicker.TrackPopupMenu());
    DrainQueue();
    EXPECT_EQ(clicker.menuRect.left, 150);
    EXPECT_EQ(clicker.menuRect.top, 160);
    EXPECT_EQ(clicker.commands, (std::vector<UINT>{302}));

    // A click outside cancels.
    struct Outside : MenuOwner {
        void OnEnterIdle(WPARAM, LPARAM) override
        {
            // Clicks once; later idle calls do nothing. The point (5, 5) is left of and above the
            // owner, which starts at (100, 100).
            if (!done) {
                done = true;
                InjectMouse(WM_LBUTTONDOWN, POINT{5, 5});
            }
        }
        bool done = false;
    } outside;
    ASSERT_TRUE(outside.CreateEx(0, "outside", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
    outside.MenuItems().AddItem(Item("Один", 401));
    ASSERT_TRUE(outside.TrackPopupMenu());
    DrainQueue();
    EXPECT_TRUE(outside.commands.empty());

    // No items: nothing opens.
    MenuOwner empty;
    ASSERT_TRUE(empty.CreateEx(0, "empty", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0));
    // FALSE means that no menu was opened, unlike the cancelled menu above, which returned TRUE.
    EXPECT_FALSE(empty.TrackPopupMenu());
}

TEST_F(PopupMenuTest, ACheckedItemShowsTheBuiltInCheckMark)
{
    CGMenuItems& items = owner.MenuItems();
    CGMenuItemSpec checked = Item("Сетка", 500);
    checked.checkMark = true;
    // SetUp filled slots 0 to 5, so the index is 6. It travels as the item data in both structures
    // below.
    const int index = items.AddItem(checked);
    items.GetItem(index)->m_inPopup = true;
    Canvas c(200, 24);
    // An unusual background colour, so that pixels the drawing doesn't reach can't pass for menu
    // colour or ink.
    c.Clear(RGB(1, 2, 3));
    DRAWITEMSTRUCT dis{ODT_MENU,
                       0,
                       500,
                       ODA_DRAWENTIRE,
                       ODS_CHECKED,
                       nullptr,
                       c.dc,
                       RECT{0, 0, 200, 24},
                       static_cast<ULONG_PTR>(index)};
    SendMessageA(owner.m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    // The check mark's ink lies in the image column (x 5..20).
    int ink = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 5; x < 21; ++x)
            ink += c.At(x, y) == RGB(0, 0, 0);
    // A loose lower limit: the mark has to be there, but its exact shape is not fixed.
    EXPECT_GT(ink, 10);
    EXPECT_EQ(c.At(100, 1), GetSysColor(COLOR_MENU)) << "the item is filled with the menu colour";

    MEASUREITEMSTRUCT mis{ODT_MENU, 0, 500, 0, 0, static_cast<ULONG_PTR>(index)};
    SendMessageA(owner.m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    // The height from the text depends on the font, so it is kept for the comparison: a text
    // height of 19 would give 22 with the image, one of 25 would stay 25.
    const UINT textOnly = mis.itemHeight;
    EXPECT_GT(mis.itemWidth, 16u + 16u) << "the image column of a popup item";
    // An item with an image is at least the image (16) high, plus 6.
    items.GetItem(index)->m_image = 0;
    SendMessageA(owner.m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(mis.itemHeight, std::max(textOnly, 16u + 6u));
    // The image is still set, so the height of 8 also shows that being a separator takes
    // precedence over it.
    items.GetItem(index)->m_separator = true;
    SendMessageA(owner.m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(mis.itemHeight, 8u);
}

// A popup item is measured as wide as it is drawn: its text ends a margin
// before the item's right edge, for short and long texts alike.
TEST_F(PopupMenuTest, APopupItemIsWideEnoughForItsText)
{
    CGMenuItems& items = owner.MenuItems();
    for (const char* text : {"Найти...", "Параметры отчета", "Копировать стили"}) {
        // All three items share the id 600; the index in the item data tells them apart.
        const int index = items.AddItem(Item(text, 600));
        items.GetItem(index)->m_inPopup = true;
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, 600, 0, 0, static_cast<ULONG_PTR>(index)};
        SendMessageA(owner.m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        const int height = static_cast<int>(mis.itemHeight);
        // The item is drawn 400 wide rather than at its measured width, so the text can show how
        // much room it really takes.
        Canvas c(400, height);
        c.Clear(RGB(1, 2, 3));
        DRAWITEMSTRUCT dis{
            ODT_MENU, 0, 600, ODA_DRAWENTIRE, 0, nullptr, c.dc, RECT{0, 0, 400, height}, static_cast<ULONG_PTR>(index)};
        SendMessageA(owner.m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        // The rightmost pixel in the text colour, searched from x = 40 to keep clear of the image
        // column. If no text is drawn it stays 0 and the first check below fails.
        int right = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 40; x < 400; ++x)
                if (c.At(x, y) == GetSysColor(COLOR_MENUTEXT))
                    right = std::max(right, x);
        EXPECT_GT(right, 40) << text;
        // A text whose last pixel is at x = 100 needs a measured width of at least 108.
        EXPECT_LE(right + 8, static_cast<int>(mis.itemWidth)) << text;
    }
}
