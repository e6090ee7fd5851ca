// The owner-drawn combo box headless: its two texts and WM_GETTEXT, the
// CB_* searches, opening and closing the list by mouse and keys (a click
// elsewhere closes it through the mouse hook), the notices of a choice and
// a cancel, the wheel, and where the open list goes near the screen's
// bottom edge.
#include "ui/controls/combobox/combobox.h"

#include "tests/ui/framework/wnd_fixture.h"

#include <vector>

namespace {

struct Owner : CGWnd {
    std::vector<int> codes;
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        codes.push_back(HIWORD(wParam));
        return TRUE;
    }
};

class ComboBoxTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 300, nullptr, 0));
        ASSERT_TRUE(box.CreateBox(&owner, 0, 950));
        box.MoveWindow(10, 10, 180, 24);
        // Rows of a name and a key; the key column identifies the row.
        CCListBox* list = box.GetList();
        list->SetColumnCount(2);
        list->m_searchColumn = 1;
        const char* rows[][2] = {
            {"Москва", "MOW"}, {"Тверь", "TVR"}, {"Клин", "KLN"}, {"Тула", "TUL"}, {"Орёл", "ORL"}};
        for (const auto& r : rows) {
            list->AddItem(r[0]);
            list->SetItemText(r[1], -1, 1);
        }
        box.SetCurSel(0);
        Pump();
        owner.codes.clear();
    }
    static void Pump()
    {
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    POINT BoxPoint(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(box.m_hWnd, &p);
        return p;
    }
    POINT ListRow(int row) const
    {
        const CCListBox* list = box.GetList();
        POINT p{30, 3 + row * list->GetRowHeight() + list->GetRowHeight() / 2};
        ClientToScreen(list->m_hWnd, &p);
        return p;
    }
    void Click(POINT p)
    {
        InjectMouse(WM_LBUTTONDOWN, p);
        InjectMouse(WM_LBUTTONUP, p);
        Pump();
    }
    bool ListShown() const { return box.GetList()->m_hWnd && IsWindowVisible(box.GetList()->m_hWnd); }

    Owner owner;
    CCComboBox box;
};

TEST_F(ComboBoxTest, TextsAndSearches)
{
    EXPECT_EQ(box.GetText(), "MOW");
    EXPECT_EQ(box.GetDisplayText(), "Москва");
    char one[1] = {'#'};
    EXPECT_EQ(SendMessageA(box.m_hWnd, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(one)), 1);
    EXPECT_EQ(one[0], 0);
    char buffer[32];
    SendMessageA(box.m_hWnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "Москва");

    // From row 3 the search wraps round to row 1, ignoring case.
    EXPECT_EQ(SendMessageA(box.m_hWnd, CB_SELECTSTRING, 3, reinterpret_cast<LPARAM>("тверь")), 1);
    EXPECT_EQ(SendMessageA(box.m_hWnd, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(box.GetText(), "TVR");
    EXPECT_EQ(SendMessageA(box.m_hWnd, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>("ОРЁЛ")), 4);
    EXPECT_EQ(SendMessageA(box.m_hWnd, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("Рига")), CB_ERR);
    EXPECT_TRUE(owner.codes.empty());

    // A key no row holds selects none.
    EXPECT_FALSE(box.SelectString("XXX"));
    EXPECT_EQ(SendMessageA(box.m_hWnd, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(box.GetDisplayText(), "");
    EXPECT_TRUE(box.SelectString("KLN"));
    EXPECT_EQ(box.GetDisplayText(), "Клин");
}

TEST_F(ComboBoxTest, ChoosingAndCancelling)
{
    Click(BoxPoint(20, 12));
    ASSERT_TRUE(ListShown());
    EXPECT_TRUE(box.IsOpen());
    EXPECT_EQ(box.GetList()->GetCurSel(), 0);
    // The same row again: only the end of the choice.
    Click(ListRow(0));
    EXPECT_FALSE(box.IsOpen());
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(owner.codes, std::vector<int>{CBN_SELENDOK});

    owner.codes.clear();
    Click(BoxPoint(20, 12));
    Click(ListRow(2));
    EXPECT_EQ(owner.codes, (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK}));
    EXPECT_EQ(box.GetText(), "KLN");
    EXPECT_EQ(GetFocus(), box.m_hWnd);

    // Escape in the open list cancels; so does a click elsewhere.
    owner.codes.clear();
    InjectKey(VK_MENU, true);
    InjectKeyPress(VK_DOWN);
    InjectKey(VK_MENU, false);
    Pump();
    ASSERT_TRUE(box.IsOpen());
    InjectKeyPress(VK_DOWN);
    InjectKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(box.IsOpen());
    EXPECT_EQ(owner.codes, std::vector<int>{CBN_SELENDCANCEL});
    EXPECT_EQ(box.GetText(), "KLN");

    owner.codes.clear();
    Click(BoxPoint(20, 12));
    ASSERT_TRUE(box.IsOpen());
    Click(BoxPoint(20, 200));
    EXPECT_FALSE(box.IsOpen());
    EXPECT_EQ(owner.codes, std::vector<int>{CBN_SELENDCANCEL});

    // A click on the box while the list is open closes it for good.
    Click(BoxPoint(20, 12));
    ASSERT_TRUE(box.IsOpen());
    Click(BoxPoint(20, 12));
    EXPECT_FALSE(box.IsOpen());
    EXPECT_FALSE(ListShown());
}

TEST_F(ComboBoxTest, KeysAndWheelOfTheClosedBox)
{
    SetFocus(box.m_hWnd);
    InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_EQ(box.GetText(), "TVR");
    EXPECT_EQ(owner.codes, std::vector<int>{CBN_SELENDOK});
    owner.codes.clear();
    InjectMouse(WM_MOUSEWHEEL, BoxPoint(20, 12), static_cast<DWORD>(-WHEEL_DELTA));
    Pump();
    EXPECT_EQ(box.GetCurSel(), 2);
    InjectMouse(WM_MOUSEWHEEL, BoxPoint(20, 12), WHEEL_DELTA);
    Pump();
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_EQ(owner.codes, (std::vector<int>{CBN_SELENDOK, CBN_SELENDOK}));
    // Ctrl+Down opens the list.
    InjectKey(VK_CONTROL, true);
    InjectKeyPress(VK_DOWN);
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_TRUE(box.IsOpen());
    box.CloseDropDown();
}

TEST_F(ComboBoxTest, TheListMovesUpNearTheBottomEdge)
{
    const int maxHeight = GetSystemMetrics(SM_CYMAXIMIZED) - 2 * GetSystemMetrics(SM_CYFRAME);
    const RECT high{100, 100, 280, 124};
    const RECT r = box.DropRect(high, 90);
    EXPECT_EQ(r.top, 125);
    EXPECT_EQ(r.bottom, 215);
    const RECT low{100, maxHeight - 40, 280, maxHeight - 16};
    const RECT moved = box.DropRect(low, 90);
    EXPECT_EQ(moved.bottom, maxHeight - 1);
    // Moved up, not flipped above the box: it still overlaps the box.
    EXPECT_GT(moved.bottom, low.top);
    EXPECT_EQ(moved.left, 100);
    EXPECT_EQ(moved.right, 280);
}

}  // namespace
