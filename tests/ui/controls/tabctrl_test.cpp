// The tab strip headless: adding tabs by id, the strip cut at the button
// area and the tab list bringing a hidden tab to the front, dragging a tab
// to another place, keys that wrap, a refusing OnTabChanging, the child
// items of each tab, and a dragged object resting on a tab.
#include "ui/controls/tabctrl/tabctrl.h"

#include "ui/controls/items/static.h"

#include "tests/ui/framework/wnd_fixture.h"

#include <vector>

namespace {

struct Owner : CGWnd {
    std::vector<int> notices;
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* result) override
    {
        // The new selection comes as a code of 0 or more; focus notices
        // and the like are negative.
        const int code = static_cast<int>(reinterpret_cast<NMHDR*>(l)->code);
        if (code >= 0)
            notices.push_back(code);
        *result = 0;
        return TRUE;
    }
};

// A strip whose owner may refuse changes.
struct Tabs : CTabCtrl {
    bool allow = true;
    bool OnTabChanging(int, bool) override { return allow; }
};

class TabCtrlTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 500, 200, nullptr, 0));
        ASSERT_TRUE(tabs.CreateTabs(&owner, 700));
        tabs.MoveWindow(10, 10, 400, 120);
        DrainQueue();
    }
    void AddThree()
    {
        tabs.AddTab(10, "Общие");
        tabs.AddTab(20, "Печать");
        tabs.AddTab(30, "Дополнительно");
        tabs.SetCurSel(0, true, true);
        DrainQueue();
        owner.notices.clear();
    }
    POINT TabPoint(int index, int dx = 0) const
    {
        RECT r{};
        EXPECT_TRUE(tabs.GetTabRect(index, &r));
        POINT p{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2};
        ClientToScreen(tabs.m_hWnd, &p);
        return p;
    }
    int IdAt(int index) { return tabs.GetTab(index)->id; }
    Owner owner;
    Tabs tabs;
};

TEST_F(TabCtrlTest, AddingByIdAndTheNarrowStrip)
{
    EXPECT_TRUE(tabs.AddTab(0, "Первая"));
    EXPECT_EQ(IdAt(0), 1);
    EXPECT_TRUE(tabs.AddTab(7, "Седьмая"));
    EXPECT_TRUE(tabs.AddTab(7, "Другая"));
    EXPECT_EQ(tabs.GetTabCount(), 2);
    EXPECT_EQ(tabs.GetTab(1)->caption, "Седьмая");
    EXPECT_TRUE(tabs.AddTab(0, "Восьмая"));
    EXPECT_EQ(IdAt(2), 8);
    EXPECT_FALSE(tabs.RemoveTab(99));
    EXPECT_FALSE(tabs.MoveTab(99, 0));

    // Narrow: the third tab is cut at the button area; picking it from the
    // list moves it to the front and selects it.
    const int w0 = tabs.GetTab(0)->width, w1 = tabs.GetTab(1)->width;
    tabs.MoveWindow(10, 10, w0 + w1 + 40 + 18 + 4, 120);
    DrainQueue();
    RECT third{};
    ASSERT_TRUE(tabs.GetTabRect(2, &third));
    EXPECT_EQ(third.right, tabs.ButtonAreaLeft());
    EXPECT_FALSE(tabs.IsFullyVisible(2));
    EXPECT_TRUE(tabs.IsFullyVisible(0));
    SendMessageA(tabs.m_hWnd, WM_COMMAND, CTabCtrl::kListCommand + 2, 0);
    EXPECT_EQ(IdAt(0), 8);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(owner.notices.back(), 0);
}

TEST_F(TabCtrlTest, DraggingATabMovesIt)
{
    AddThree();
    // A move of 2 pixels is no drag.
    InjectMouse(WM_LBUTTONDOWN, TabPoint(0));
    InjectMouse(WM_MOUSEMOVE, TabPoint(0, 2));
    InjectMouse(WM_LBUTTONUP, TabPoint(0, 2));
    DrainQueue();
    EXPECT_EQ(IdAt(0), 10);

    // Apart in time, so that the next press is no double click.
    AdvanceVirtualClock(1000);
    const POINT target = TabPoint(2);
    InjectMouse(WM_LBUTTONDOWN, TabPoint(0));
    InjectMouse(WM_MOUSEMOVE, target);
    DrainQueue();
    EXPECT_EQ(tabs.GetDragIndex(), 0);
    InjectMouse(WM_LBUTTONUP, target);
    DrainQueue();
    EXPECT_EQ(IdAt(2), 10);
    EXPECT_EQ(IdAt(0), 20);
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(tabs.GetDragIndex(), -1);

    // A right click in the empty strip right of the tabs changes nothing.
    RECT last{};
    tabs.GetTabRect(2, &last);
    POINT empty{last.right + 5, (last.top + last.bottom) / 2};
    ClientToScreen(tabs.m_hWnd, &empty);
    owner.notices.clear();
    InjectMouse(WM_RBUTTONDOWN, empty);
    InjectMouse(WM_RBUTTONUP, empty);
    DrainQueue();
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_TRUE(owner.notices.empty());
}

TEST_F(TabCtrlTest, KeysWrapAndARefusalHolds)
{
    AddThree();
    SetFocus(tabs.m_hWnd);
    InjectKeyPress(VK_LEFT);
    DrainQueue();
    EXPECT_EQ(tabs.GetCurSel(), 2);
    InjectKeyPress(VK_RIGHT);
    DrainQueue();
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(owner.notices, (std::vector<int>{2, 0}));

    tabs.allow = false;
    InjectKeyPress(VK_END);
    InjectMouse(WM_LBUTTONDOWN, TabPoint(1));
    InjectMouse(WM_LBUTTONUP, TabPoint(1));
    DrainQueue();
    EXPECT_EQ(tabs.GetCurSel(), 0);
    RECT r{};
    tabs.GetTabRect(1, &r);
    EXPECT_EQ(tabs.DragOver(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), 1u);
    AdvanceVirtualClock(1600);
    DrainQueue();
    EXPECT_EQ(tabs.GetCurSel(), 0);

    // Allowed, a dragged object resting 1500 ms on a tab selects it.
    tabs.allow = true;
    tabs.DragLeave();
    tabs.DragOver(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    AdvanceVirtualClock(1499);
    DrainQueue();
    EXPECT_EQ(tabs.GetCurSel(), 0);
    AdvanceVirtualClock(2);
    DrainQueue();
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.DragOver(POINT{390, 100}), 0u);
}

TEST_F(TabCtrlTest, EachTabShowsItsOwnItems)
{
    AddThree();
    CGWnd pageOne, pageTwo;
    ASSERT_TRUE(pageOne.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 10, 60, 100, 40, &owner, 801));
    ASSERT_TRUE(pageTwo.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 10, 60, 100, 40, &owner, 802));
    CStatic label("Только на второй", 120, 60, false, 1, 100, 20, nullptr, &owner);
    ASSERT_TRUE(tabs.AttachItem(10, CTabItem{CTabItem::kWindow, &pageOne, "one", true}));
    ASSERT_TRUE(tabs.AttachItem(20, CTabItem{CTabItem::kWindow, &pageTwo, "two", true}));
    ASSERT_TRUE(tabs.AttachItem(20, CTabItem{CTabItem::kLabel, &label, "label", true}));
    EXPECT_FALSE(tabs.AttachItem(99, CTabItem{CTabItem::kLabel, &label, "label", true}));
    EXPECT_TRUE(IsWindowVisible(pageOne.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(pageTwo.m_hWnd));
    EXPECT_FALSE(label.m_visible);

    ASSERT_TRUE(tabs.SetCurSel(1));
    EXPECT_FALSE(IsWindowVisible(pageOne.m_hWnd));
    EXPECT_TRUE(IsWindowVisible(pageTwo.m_hWnd));
    EXPECT_TRUE(label.m_visible);
    // Removing the selected tab hides its items and selects its place.
    ASSERT_TRUE(tabs.RemoveTab(20));
    EXPECT_FALSE(IsWindowVisible(pageTwo.m_hWnd));
    EXPECT_FALSE(label.m_visible);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(IdAt(1), 30);
}

TEST_F(TabCtrlTest, ALinkedControlKeepsItsOneEntryAndStrangeKindsAreNeverApplied)
{
    AddThree();
    CGWnd shared, hidden, odd;
    ASSERT_TRUE(shared.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 10, 60, 100, 40, &owner, 811));
    ASSERT_TRUE(hidden.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 10, 60, 100, 40, &owner, 812));
    ASSERT_TRUE(odd.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 10, 60, 100, 40, &owner, 813));
    // Listed twice under one tab: the first entry stays as it was.
    ASSERT_TRUE(tabs.AttachItem(20, CTabItem{CTabItem::kWindow, &shared, "", true}));
    EXPECT_FALSE(IsWindowVisible(shared.m_hWnd));  // applied at once: tab 20 is not current
    ASSERT_TRUE(tabs.AttachItem(20, CTabItem{CTabItem::kLabel, &shared, "again", false}));
    const CTabItem* entry = tabs.FindLinkedControl(20, &shared);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, CTabItem::kWindow);
    EXPECT_TRUE(entry->visible);
    EXPECT_EQ(tabs.GetTab(1)->items.size(), 1u);
    EXPECT_EQ(tabs.FindLinkedControl(10, &shared), nullptr);
    EXPECT_EQ(tabs.FindLinkedControl(99, &shared), nullptr);
    EXPECT_FALSE(tabs.AttachItem(20, CTabItem{CTabItem::kWindow, nullptr, "", true}));

    // Under both tabs 10 and 20: switching from one to the other leaves it
    // shown (the old tab hides before the new one shows).
    ASSERT_TRUE(tabs.AttachItem(10, CTabItem{CTabItem::kWindow, &shared, "", true}));
    EXPECT_TRUE(IsWindowVisible(shared.m_hWnd));
    // Its own flag clear: hidden whatever its tab.
    ASSERT_TRUE(tabs.AttachItem(10, CTabItem{CTabItem::kWindow, &hidden, "", false}));
    EXPECT_FALSE(IsWindowVisible(hidden.m_hWnd));
    // Kinds 0 and 6 are kept and found, never applied.
    ASSERT_TRUE(tabs.AttachItem(20, CTabItem{0, &odd, "", true}));
    ASSERT_TRUE(tabs.AttachItem(30, CTabItem{6, &odd, "", true}));
    EXPECT_NE(tabs.FindLinkedControl(30, &odd), nullptr);
    for (const int index : {1, 2, 0, 1}) {
        ASSERT_TRUE(tabs.SetCurSel(index));
        EXPECT_EQ(IsWindowVisible(shared.m_hWnd) != FALSE, index != 2) << index;
        EXPECT_FALSE(IsWindowVisible(hidden.m_hWnd));
        EXPECT_TRUE(IsWindowVisible(odd.m_hWnd));
    }
    // Without applying now, the entry waits for its tab's next change.
    CGWnd later;
    ASSERT_TRUE(later.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 10, 60, 100, 40, &owner, 814));
    ASSERT_TRUE(tabs.AttachItem(30, CTabItem{CTabItem::kWindow, &later, "", true}, false));
    EXPECT_TRUE(IsWindowVisible(later.m_hWnd));
    ASSERT_TRUE(tabs.SetCurSel(2));
    ASSERT_TRUE(tabs.SetCurSel(0));
    EXPECT_FALSE(IsWindowVisible(later.m_hWnd));
}

}  // namespace
