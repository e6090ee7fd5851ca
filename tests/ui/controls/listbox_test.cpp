// The owner-drawn list headless: its capacity, clamped selection, the LB_*
// messages with a whole-text LB_GETTEXT, searches (Cyrillic without regard to
// case), the incremental search and its tip on the test clock, check marks
// (Ctrl+A, 'O', Shift+click ranges), the notices of the normal and the
// drop-down mode, the wheel, and the highlight's strength.
#include "ui/controls/listbox/listbox.h"

#include "tests/ui/framework/wnd_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the list's WM_COMMAND codes and WM_NOTIFY codes in order.
struct Owner : CGWnd {
    std::vector<int> codes;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        codes.push_back(HIWORD(wParam));
        return TRUE;
    }
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* result) override
    {
        codes.push_back(static_cast<int>(reinterpret_cast<NMHDR*>(l)->code));
        *result = 0;
        return TRUE;
    }
};

class ListBoxTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, 0));
        ASSERT_TRUE(list.CreateList(&owner, 0, 901));
        list.MoveWindow(10, 10, 200, 6 + 5 * list.GetRowHeight());
        Pump();
    }
    void Fill(std::initializer_list<const char*> texts)
    {
        for (const char* t : texts)
            list.AddItem(t);
        list.SetCurSel(0, false);
        Pump();
        owner.codes.clear();
    }
    // Drains the queue the way a message loop does, characters included.
    static void Pump()
    {
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            SendMessageA(list.m_hWnd, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }
    POINT Screen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(list.m_hWnd, &p);
        return p;
    }
    POINT RowPoint(int row, int x = 40) const
    {
        return Screen(x, 3 + row * list.GetRowHeight() + list.GetRowHeight() / 2);
    }
    void Click(POINT p)
    {
        InjectMouse(WM_LBUTTONDOWN, p);
        InjectMouse(WM_LBUTTONUP, p);
        Pump();
    }
    Owner owner;
    CCListBox list;
};

TEST_F(ListBoxTest, CapacityAndClampedSelection)
{
    for (int i = 0; i < 199; ++i)
        ASSERT_TRUE(list.AddItem(std::to_string(i).c_str()));
    EXPECT_FALSE(list.AddItem("200th"));
    EXPECT_EQ(list.GetCount(), 199);
    list.m_autoGrow = true;
    EXPECT_TRUE(list.AddItem("grown"));
    EXPECT_EQ(list.GetCapacity(), 400);

    list.SetCurSel(-1, false);
    EXPECT_EQ(list.GetCurSel(), 0);
    list.SetCurSel(5000, false);
    EXPECT_EQ(list.GetCurSel(), 199);
    EXPECT_EQ(list.GetSelectionText(), "grown");
    // Out-of-range rows change nothing and read as empty.
    list.SetItemText("x", 500, 0);
    list.SetItemText("x", 0, 3);
    EXPECT_EQ(list.GetItemText(500, 0), "");
    list.DeleteItem(-1);
    EXPECT_EQ(list.GetCount(), 199);
    EXPECT_EQ(list.GetCurSel(), 198);

    list.ResetContent();
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(list.GetCurText(), "");
}

TEST_F(ListBoxTest, MessagesCopyWithinTheCallersBuffer)
{
    Fill({"Молоко", "хлеб", "Сыр", "ХЛЕБ"});
    // The whole text comes into a buffer sized from LB_GETTEXTLEN, whatever
    // its first bytes hold.
    ASSERT_EQ(SendMessageA(list.m_hWnd, LB_GETTEXTLEN, 0, 0), 6);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    const WORD size = 4;
    std::memcpy(buffer, &size, sizeof size);
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 6);
    EXPECT_STREQ(buffer, "Молоко");
    EXPECT_EQ(buffer[7], '#');
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_GETTEXTLEN, 1, 0), 4);
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_GETTEXTLEN, 4, 0), LB_ERR);

    // Searches ignore case (Cyrillic too) and wrap around from the start.
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_FINDSTRINGEXACT, 2, reinterpret_cast<LPARAM>("Хлеб")), 3);
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_FINDSTRING, -1, reinterpret_cast<LPARAM>("Хлеб")), 1);
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_SELECTSTRING, 2, reinterpret_cast<LPARAM>("сыр")), 2);
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list.m_hWnd, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("нет")), -1);
    EXPECT_TRUE(owner.codes.empty());

    // SelectString compares exactly and takes the last match.
    EXPECT_TRUE(list.SelectString("хлеб"));
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_FALSE(list.SelectString("Хлеб"));
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.GetSelectionText(), "Хлеб");
}

TEST_F(ListBoxTest, IncrementalSearchWithItsTip)
{
    list.m_incrementalSearch = true;
    Fill({"apple", "Abacus", "ящик", "Яблоко", "ябеда"});
    SetFocus(list.m_hWnd);
    Type("ab");
    EXPECT_EQ(list.GetCurSel(), 1);
    ASSERT_NE(list.GetSearchTipWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(list.GetSearchTipWindow()));
    EXPECT_EQ(list.GetTypedText(), "ab");
    // Characters other than name characters and the blank are ignored.
    Type("!");
    EXPECT_EQ(list.GetTypedText(), "ab");

    AdvanceVirtualClock(1400);
    Pump();
    Type("я");  // "abя" matches nothing: the selection stays
    EXPECT_EQ(list.GetCurSel(), 1);
    AdvanceVirtualClock(1499);
    Pump();
    EXPECT_TRUE(list.IsSearching());
    AdvanceVirtualClock(2);
    Pump();
    EXPECT_FALSE(list.IsSearching());
    EXPECT_EQ(list.GetSearchTipWindow(), nullptr);

    // A new search, upper case typed, through the upper-case table.
    Type("ЯБЕ");
    EXPECT_EQ(list.GetCurSel(), 4);
    // The search ends with the focus.
    SetFocus(owner.m_hWnd);
    Pump();
    EXPECT_FALSE(list.IsSearching());
    EXPECT_TRUE(owner.codes.empty() || owner.codes.back() != LBN_SELCHANGE);
}

TEST_F(ListBoxTest, CheckMarksByKeysAndShiftClicks)
{
    list.m_incrementalSearch = true;
    Fill({"one", "two", "three", "four"});
    SetFocus(list.m_hWnd);
    for (int i = 0; i < 4; ++i)
        list.SetCheck(i, true);

    // Without check boxes 'O' leaves the stored marks alone.
    InjectKeyPress('O');
    Pump();
    EXPECT_TRUE(list.GetCheck(2));

    list.m_checkBoxes = true;
    // While a search is being typed 'O' is a letter: the marks stay.
    Type("t");
    ASSERT_TRUE(list.IsSearching());
    InjectKeyPress('O');
    Pump();
    EXPECT_TRUE(list.GetCheck(0) && list.GetCheck(3));
    list.EndIncrementalSearch();
    InjectKeyPress('O');
    Pump();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(list.GetCheck(i)) << i;

    InjectKey(VK_CONTROL, true);
    InjectKeyPress('A');
    InjectKey(VK_CONTROL, false);
    Pump();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(list.GetCheck(i)) << i;

    // A click at the right edge toggles one row and anchors there; Shift+click
    // gives the rows up to the anchor the anchor's mark.
    list.CheckAll(false);
    owner.codes.clear();
    const int edge = list.GetClientSize().cx - 10;
    Click(RowPoint(0, edge));
    EXPECT_TRUE(list.GetCheck(0));
    InjectKey(VK_SHIFT, true);
    Click(RowPoint(3, edge));
    InjectKey(VK_SHIFT, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(list.GetCheck(i)) << i;
    EXPECT_EQ(std::count(owner.codes.begin(), owner.codes.end(), LBN_CHECKCHANGE), 2);

    // Space toggles the current row once no search is typed ('O' above
    // typed a letter that ends 1.5 s later).
    AdvanceVirtualClock(CCListBox::kSearchTimeout + 1);
    Pump();
    ASSERT_FALSE(list.IsSearching());
    InjectKeyPress(VK_SPACE);
    Pump();
    EXPECT_FALSE(list.GetCheck(3));
}

TEST_F(ListBoxTest, NoticesOfKeysAndClicks)
{
    Fill({"a", "b", "c", "d", "e", "f", "g", "h"});
    SetFocus(list.m_hWnd);
    owner.codes.clear();
    InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(owner.codes, (std::vector<int>{CGN_LISTSELCHANGE, LBN_SELCHANGE}));
    owner.codes.clear();
    InjectKeyPress(VK_RETURN);
    InjectKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(owner.codes, (std::vector<int>{LBN_DBLCLK, LBN_SELCHANGE, LBN_SELCANCEL}));
    // End scrolls the last row into view.
    InjectKeyPress(VK_END);
    Pump();
    EXPECT_EQ(list.GetCurSel(), 7);
    EXPECT_EQ(list.GetTopIndex(), 8 - list.GetVisibleCount());

    // Drop-down mode: browsing sends nothing, a release on a row sends 1,
    // a release outside the rows 3.
    list.m_dropDownMode = true;
    owner.codes.clear();
    InjectKeyPress(VK_HOME);
    Pump();
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_TRUE(owner.codes.empty());
    Click(RowPoint(2));
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(owner.codes, std::vector<int>{LBN_SELCHANGE});
    owner.codes.clear();
    const POINT outside = Screen(1, 1);
    InjectMouse(WM_LBUTTONDOWN, outside);
    InjectMouse(WM_LBUTTONUP, outside);
    Pump();
    EXPECT_EQ(owner.codes, std::vector<int>{LBN_SELCANCEL});
}

// The release that ends a double click in a window which closed on its
// second press (a file chosen in the open dialog) reaches the list that
// is under the pointer then: it selects nothing there. A click does.
TEST_F(ListBoxTest, AReleaseWithoutAPressHereKeepsTheSelection)
{
    for (int i = 0; i < 20; ++i)
        list.AddItem(std::to_string(i).c_str());
    list.SetCurSel(1, false);
    Pump();
    owner.codes.clear();
    const int top = list.GetTopIndex();
    InjectMouse(WM_LBUTTONUP, RowPoint(3));
    Pump();
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_TRUE(owner.codes.empty());
    Click(RowPoint(2));
    EXPECT_EQ(list.GetCurSel(), top + 2);
}

TEST_F(ListBoxTest, WheelScrollsLinesOrPages)
{
    for (int i = 0; i < 40; ++i)
        list.AddItem(std::to_string(i).c_str());
    list.SetCurSel(0, false);
    SetFocus(list.m_hWnd);
    Pump();
    const int top = list.GetTopIndex();
    const POINT p = RowPoint(1);
    list.m_wheelScrollLines = 3;
    InjectMouse(WM_MOUSEWHEEL, p, static_cast<DWORD>(-WHEEL_DELTA));
    Pump();
    EXPECT_EQ(list.GetTopIndex(), top + 3);
    list.m_wheelScrollLines = -1;
    InjectMouse(WM_MOUSEWHEEL, p, static_cast<DWORD>(-WHEEL_DELTA));
    Pump();
    EXPECT_EQ(list.GetTopIndex(), top + 3 + list.GetVisibleCount());
    InjectMouse(WM_MOUSEWHEEL, p, WHEEL_DELTA);
    Pump();
    EXPECT_EQ(list.GetTopIndex(), top + 3);

    // Without wheel scrolling the wheel moves the selection.
    list.m_wheelScrolls = false;
    list.m_wheelScrollLines = 3;
    owner.codes.clear();
    InjectMouse(WM_MOUSEWHEEL, p, static_cast<DWORD>(-WHEEL_DELTA));
    Pump();
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(owner.codes, std::vector<int>{LBN_SELCHANGE});
}

TEST_F(ListBoxTest, GrowingShowsTheRowsAboveRatherThanRoomBelow)
{
    // Scrolled down to its selected row while one row high, the list grown
    // to hold every row shows them all from the first (a drop-down list
    // sized as it opens).
    Fill({"PDF", "pdfq", "offline"});
    list.MoveWindow(10, 10, 200, 6 + list.GetRowHeight());
    Pump();
    list.SetCurSel(1, false);
    list.EnsureVisible();
    Pump();
    ASSERT_EQ(list.GetTopIndex(), 1);
    list.MoveWindow(10, 10, 200, 6 + 3 * list.GetRowHeight());
    Pump();
    EXPECT_EQ(list.GetVisibleCount(), 3);
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetCurSel(), 1);
    // Grown only part of the way, it keeps the selected row in view.
    list.SetCurSel(2, false);
    list.MoveWindow(10, 10, 200, 6 + list.GetRowHeight());
    list.EnsureVisible();
    Pump();
    ASSERT_EQ(list.GetTopIndex(), 2);
    list.MoveWindow(10, 10, 200, 6 + 2 * list.GetRowHeight());
    Pump();
    EXPECT_EQ(list.GetTopIndex(), 1);
}

TEST_F(ListBoxTest, AnAddedRowInViewIsPainted)
{
    // Rows added one by one after the list was painted: each one in view
    // asks for its own row to be painted; one below the view asks nothing.
    Fill({"one"});
    RECT update{};
    ASSERT_FALSE(GetUpdateRect(list.m_hWnd, &update, FALSE));
    list.AddItem("two");
    ASSERT_TRUE(GetUpdateRect(list.m_hWnd, &update, FALSE));
    EXPECT_LE(update.top, 3 + list.GetRowHeight());
    EXPECT_GE(update.bottom, 3 + 2 * list.GetRowHeight());
    Pump();
    // The sixth row brings the scroll bar, which repaints the whole list.
    for (const char* t : {"3", "4", "5", "6"})
        list.AddItem(t);
    Pump();
    list.AddItem("below the view");
    EXPECT_FALSE(GetUpdateRect(list.m_hWnd, &update, FALSE));
}

TEST_F(ListBoxTest, HighlightIsStrongerOnLightBackgrounds)
{
    EXPECT_EQ(CCListBox::HighlightAlpha(RGB(255, 255, 255)), 50);
    EXPECT_EQ(CCListBox::HighlightAlpha(RGB(251, 250, 250)), 50);
    EXPECT_EQ(CCListBox::HighlightAlpha(RGB(250, 250, 250)), 30);
    EXPECT_EQ(CCListBox::HighlightAlpha(RGB(241, 240, 240)), 30);
    EXPECT_EQ(CCListBox::HighlightAlpha(RGB(240, 240, 240)), 10);

    // Painted: the focused current row is tinted towards the highlight, the
    // others keep the window colour.
    Fill({"first", "second", "third"});
    list.SetCurSel(1, false);
    SetFocus(list.m_hWnd);
    Pump();
    HDC dc = GetDC(list.m_hWnd);
    const int right = list.GetClientSize().cx - 12;
    const COLORREF plain = GetPixel(dc, right, 3 + list.GetRowHeight() / 2);
    const COLORREF tinted = GetPixel(dc, right, 3 + list.GetRowHeight() * 3 / 2);
    ReleaseDC(list.m_hWnd, dc);
    EXPECT_EQ(plain, GetSysColor(COLOR_WINDOW));
    EXPECT_NE(tinted, plain);
    // The inner part at the alpha of the background's brightness.
    const COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT);
    const int alpha = CCListBox::HighlightAlpha(window);
    const auto near = [&](int w, int h, int got) { return std::abs(w + (h - w) * alpha / 255 - got) <= 2; };
    EXPECT_TRUE(near(GetRValue(window), GetRValue(highlight), GetRValue(tinted)));
    EXPECT_TRUE(near(GetGValue(window), GetGValue(highlight), GetGValue(tinted)));
    EXPECT_TRUE(near(GetBValue(window), GetBValue(highlight), GetBValue(tinted)));
}

}  // namespace

// Rows added after a clear reuse the storage of the rows cleared: they must
// come back as new rows, whatever the rows before them held.
TEST_F(ListBoxTest, RowsAddedAfterAClearAreNewRows)
{
    ASSERT_TRUE(list.SetColumnCount(2));
    const std::string longText(100, 'x');
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(list.AddItem(i == 1 ? longText.c_str() : "old", 0, false, true));
        list.SetItemText(i == 2 ? longText.c_str() : "second", i, 1);
        list.SetItemPicture(7, i, false);
        list.SetItemIndent(i, 12);
        list.SetItemCx(99, i);
        list.SetColumnPicture(0, 3, false, 1, i);
    }
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    const struct {
        const char* text;
        int column;
        bool checked;
    } added[] = {{"a", 0, false}, {"b", 1, false}, {"", 0, true}, {"d", 5, false}, {"e", 0, false}};
    for (const auto& a : added)
        ASSERT_TRUE(list.AddItem(a.text, a.column, false, a.checked));
    ASSERT_EQ(list.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const auto& a = added[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetItemText(i, 0), a.column == 0 ? a.text : "");
        EXPECT_EQ(list.GetItemText(i, 1), a.column == 1 ? a.text : "");
        EXPECT_EQ(list.GetCheck(i), a.checked);
        EXPECT_EQ(list.GetItemPicture(i), -1);
        EXPECT_EQ(list.GetItemCx(i), 0);
    }
}
