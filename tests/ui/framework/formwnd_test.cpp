// The forms identity of a window in the framework alone: the rectangle the
// forms engine keeps, clamped to its limits and reported to the owning
// form; creation on a form; the window state and the scroll bar mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/formslink.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"

namespace {

// A form that records what its controls report.
struct ReportingForm : CGWnd {
    std::vector<std::string> reports;
    void ReportControlRect(const char* name, int left, int top, int width, int height) override
    {
        reports.push_back(std::string(name) + ":" + std::to_string(left) + "," + std::to_string(top) + "," +
                          std::to_string(width) + "," + std::to_string(height));
    }
    void StoreControlDesignValue(const char* name, int which, int value) override
    {
        reports.push_back(std::string("design ") + name + ":" + std::to_string(which) + "=" + std::to_string(value));
    }
};

using FormWindow = FrameworkWindowTest;

TEST_F(FormWindow, DefaultsOfTheFormsMembers)
{
    CGWnd wnd;
    EXPECT_EQ(wnd.m_left, static_cast<int>(0x80000000u));
    EXPECT_EQ(wnd.m_createWidth, static_cast<int>(0x80000000u));
    for (int limit : {wnd.m_maxHeight, wnd.m_maxWidth, wnd.m_minHeight, wnd.m_minWidth, wnd.m_maxLeft, wnd.m_maxTop,
                      wnd.m_minLeft, wnd.m_minTop})
        EXPECT_EQ(limit, -1);
    EXPECT_TRUE(wnd.m_resourceTexts);
    EXPECT_EQ(wnd.GetWindowObject(), nullptr);
    EXPECT_EQ(wnd.m_ownerForm, nullptr);
    EXPECT_FALSE(wnd.IsForm());
    EXPECT_TRUE(wnd.BeginDescription(0));
    EXPECT_TRUE(wnd.EndDescription(0));
    EXPECT_FALSE(wnd.ApplyDescription("<x/>", 0));
    EXPECT_TRUE(wnd.CanEnter());
    EXPECT_TRUE(wnd.CheckValue());
    EXPECT_TRUE(wnd.ReservedFormOperation());
    EXPECT_TRUE(wnd.NeedsValidation());
    EXPECT_EQ(std::string(CGWnd::CopyObjectId(nullptr).GetText()), "");
    wnd.m_objectId = "FORM1.BUTTON1";
    EXPECT_EQ(std::string(CGWnd::CopyObjectId(&wnd).GetText()), "FORM1.BUTTON1");
    // Without the forms engine nothing is applied.
    EXPECT_FALSE(wnd.ApplyObjectDescriptions());
}

TEST_F(FormWindow, ClampingTable)
{
    struct Limits {
        int minLeft, maxLeft, minTop, maxTop, minWidth, maxWidth, minHeight, maxHeight;
    };
    const struct {
        Limits limits;
        int x, y, w, h;
        int ex, ey, ew, eh;
    } kCases[] = {
        {{-1, -1, -1, -1, -1, -1, -1, -1}, 5, 6, 70, 80, 5, 6, 70, 80},
        {{10, -1, 20, -1, 100, -1, 90, -1}, 5, 6, 70, 80, 10, 20, 100, 90},
        {{-1, 3, -1, 4, -1, 50, -1, 60}, 5, 6, 70, 80, 3, 4, 50, 60},
        // Min 100 and Max 50: Max is applied last and wins.
        {{-1, -1, -1, -1, 100, 50, -1, -1}, 0, 0, 70, 10, 0, 0, 50, 10},
        {{0, 0, 0, 0, 0, 0, 0, 0}, -5, 9, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        ReportingForm form;
        CGWnd wnd;
        wnd.m_ownerForm = &form;
        wnd.m_objectName = "Box";
        wnd.m_minLeft = c.limits.minLeft;
        wnd.m_maxLeft = c.limits.maxLeft;
        wnd.m_minTop = c.limits.minTop;
        wnd.m_maxTop = c.limits.maxTop;
        wnd.m_minWidth = c.limits.minWidth;
        wnd.m_maxWidth = c.limits.maxWidth;
        wnd.m_minHeight = c.limits.minHeight;
        wnd.m_maxHeight = c.limits.maxHeight;
        const std::string want = "Box:" + std::to_string(c.ex) + "," + std::to_string(c.ey) + "," +
                                 std::to_string(c.ew) + "," + std::to_string(c.eh);
        wnd.MoveWindowClamped(c.x, c.y, c.w, c.h);
        EXPECT_EQ(wnd.m_left, c.ex);
        EXPECT_EQ(wnd.m_top, c.ey);
        EXPECT_EQ(wnd.m_width, c.ew);
        EXPECT_EQ(wnd.m_height, c.eh);
        ASSERT_EQ(form.reports.size(), 1u);
        EXPECT_EQ(form.reports[0], want);
        wnd.SetRectClamped(c.x, c.y, c.w, c.h, FALSE, TRUE);
        EXPECT_EQ(form.reports.back(), want);
        wnd.SetWindowPosClamped(nullptr, c.x, c.y, c.w, c.h, SWP_NOZORDER);
        EXPECT_EQ(form.reports.back(), want);
    }
}

TEST_F(FormWindow, CheckedSettersRefuseValuesOutsideTheLimits)
{
    ReportingForm form;
    CGWnd wnd;
    wnd.m_ownerForm = &form;
    wnd.m_objectName = "Edit";
    wnd.m_minWidth = 20;
    wnd.m_maxWidth = 40;
    wnd.m_width = 30;
    EXPECT_TRUE(wnd.SetWidthChecked(20));
    EXPECT_TRUE(wnd.SetWidthChecked(40));
    EXPECT_EQ(wnd.m_width, 40);
    EXPECT_FALSE(wnd.SetWidthChecked(19));
    EXPECT_FALSE(wnd.SetWidthChecked(41));
    EXPECT_EQ(wnd.m_width, 40);
    EXPECT_EQ(form.reports.size(), 2u);
    wnd.m_minTop = 5;
    EXPECT_FALSE(wnd.SetTopChecked(4));
    EXPECT_TRUE(wnd.SetTopChecked(500));
    wnd.m_maxLeft = 10;
    EXPECT_FALSE(wnd.SetLeftChecked(11));
    EXPECT_TRUE(wnd.SetLeftChecked(-3));
    wnd.m_maxHeight = 0;
    EXPECT_FALSE(wnd.SetHeightChecked(1));
    EXPECT_TRUE(wnd.SetHeightChecked(0));
    // Design values go to the form's entry; without a form nothing happens.
    wnd.StoreWidthInForm(33);
    EXPECT_EQ(form.reports.back(), "design Edit:2=33");
    CGWnd alone;
    alone.StoreWidthInForm(33);
    EXPECT_TRUE(alone.SetWidthChecked(5));
    EXPECT_EQ(alone.GetAnchor(), 0);
}

TEST_F(FormWindow, MovesKeepTheCurrentSizeAndHonourTheFlags)
{
    ReportingForm form;
    ASSERT_TRUE(CreateTop(form));
    CGWnd child;
    ASSERT_TRUE(child.CreateEx(WS_EX_CLIENTEDGE, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 1, 2, 60, 40, &form, 5));
    child.m_ownerForm = &form;
    child.m_objectName = "Child";
    RECT window{};
    RECT client{};
    GetWindowRect(child.m_hWnd, &window);
    ::GetClientRect(child.m_hWnd, &client);
    // Width -1: the window width less the client width plus the last
    // reported client width.
    const int frame = (window.right - window.left) - (client.right - client.left);
    child.MoveWindowClamped(7, 8, -1, 30);
    EXPECT_EQ(child.m_width, frame + child.GetClientSize().cx);
    EXPECT_EQ(child.m_height, 30);
    GetWindowRect(child.m_hWnd, &window);
    EXPECT_EQ(window.bottom - window.top, 30);
    EXPECT_EQ(child.GetLayoutHeight(), 30);

    form.reports.clear();
    child.m_maxLeft = 10;
    child.SetWindowPosClamped(nullptr, 50, 60, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(form.reports.empty());
    child.SetWindowPosClamped(nullptr, 50, 60, 1, 1, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_EQ(form.reports.size(), 1u);
    EXPECT_EQ(child.m_left, 10);
    EXPECT_EQ(child.m_top, 60);
    EXPECT_EQ(child.m_height, 30) << "the size is not stored";
    EXPECT_TRUE(child.SetWidthAndMove(44));
    GetWindowRect(child.m_hWnd, &window);
    EXPECT_EQ(window.right - window.left, 44);

    // Without a window the layout size is the creation size.
    CGWnd unborn;
    unborn.m_createWidth = 120;
    unborn.m_width = 7;
    EXPECT_EQ(unborn.GetLayoutWidth(), 120);
}

TEST_F(FormWindow, CreateInFormHiddenThenShownOnlyWithTheFlag)
{
    CGWnd form;
    ASSERT_TRUE(CreateTop(form, WS_POPUP | WS_VISIBLE));
    for (BOOL show : {FALSE, TRUE}) {
        CGWnd control;
        control.m_createLeft = 1;
        control.m_createTop = 2;
        control.m_createWidth = 30;
        control.m_createHeight = 20;
        control.m_controlId = 17;
        ASSERT_TRUE(control.CreateInForm(&form, &form, show));
        EXPECT_EQ(control.m_ownerForm, &form);
        EXPECT_EQ(control.GetOwner(), &form);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(control.m_hWnd, GWL_STYLE));
        EXPECT_EQ(style & 0xEFFFFFFFu, 0x46010000u);
        EXPECT_EQ(IsWindowVisible(control.m_hWnd) != FALSE, show != FALSE);
        EXPECT_EQ(GetDlgCtrlID(control.m_hWnd), 17);
    }
    // A style without the visible bit is never shown.
    CGWnd hidden;
    hidden.m_windowStyle = WS_CHILD;
    ASSERT_TRUE(hidden.CreateInForm(&form, &form, TRUE));
    EXPECT_FALSE(IsWindowVisible(hidden.m_hWnd));
}

TEST_F(FormWindow, WindowStateAndScrollBarsMode)
{
    CGWnd wnd;
    ASSERT_TRUE(CreateTop(wnd, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    wnd.SetWindowStateValue(7);
    EXPECT_EQ(wnd.m_windowState, 2);
    EXPECT_TRUE(IsZoomed(wnd.m_hWnd));
    wnd.SetWindowStateValue(1);
    EXPECT_TRUE(IsIconic(wnd.m_hWnd));
    wnd.SetWindowStateValue(-4);
    EXPECT_EQ(wnd.m_windowState, 0);
    EXPECT_FALSE(IsIconic(wnd.m_hWnd));
    EXPECT_FALSE(IsZoomed(wnd.m_hWnd));

    wnd.AddEmbeddedScrollBar(SB_HORZ, FALSE);
    wnd.SetScrollBarsMode(3);
    EXPECT_EQ(wnd.m_scrollBarsMode, 3);
    EXPECT_NE(wnd.m_vScrollBar, nullptr);
    EXPECT_EQ(wnd.m_hScrollBar, nullptr);
    wnd.SetScrollBarsMode(2);
    EXPECT_EQ(wnd.m_vScrollBar, nullptr);
}

}  // namespace

namespace {

TEST(FormMenuItems, RemoveAtAndFindById)
{
    CGMenuItems items;
    auto add = [&](const char* text, int id, int parent) {
        CGMenuItemSpec spec;
        spec.text = text;
        spec.id = id;
        spec.parentId = parent;
        spec.hintText = "hint";
        return items.AddItem(spec);
    };
    add("Файл", 10, 0);
    add("Открыть", 11, 10);
    add("Недавние", 12, 11);
    add("Правка", 20, 0);
    const CGMenuItem* found = items.FindItemById(11);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found->m_text.GetText()), "Открыть");
    EXPECT_EQ(items.FindItemById(99), nullptr);
    // Removing the item at an index empties it and everything below it.
    EXPECT_TRUE(items.RemoveItemAt(0));
    EXPECT_TRUE(items.GetItem(0)->IsFree());
    EXPECT_TRUE(items.GetItem(1)->IsFree());
    EXPECT_TRUE(items.GetItem(2)->IsFree());
    EXPECT_EQ(items.FindItemById(11), nullptr);
    EXPECT_NE(items.FindItemById(20), nullptr);
    EXPECT_FALSE(items.RemoveItemAt(4));
    EXPECT_FALSE(items.RemoveItemAt(-1));
    // The freed slot serves the next item.
    EXPECT_EQ(add("Вид", 30, 0), 0);
}

}  // namespace
