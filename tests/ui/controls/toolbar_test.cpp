// The tool bar: items and their controls, the one-line and wrapped
// layouts, the gripper of a docked bar, the separator's lines, and the
// idle update of its commands.
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/dockbar.h"
#include "ui/framework/frame.h"
#include "ui/framework/separator.h"

namespace {

constexpr UINT kHandled = 0x7100;
constexpr UINT kUnhandled = 0x7101;

class ToolFrame : public CGFrame {
    CG_DECLARE_MESSAGE_MAP()

public:
    int runs = 0;
    void OnHandled() { ++runs; }
};

CG_BEGIN_MESSAGE_MAP(ToolFrame, CGFrame)
CG_ON_COMMAND(kHandled, OnHandled)
CG_END_MESSAGE_MAP()

class ToolBarTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        frame = new ToolFrame;
        ASSERT_TRUE(frame->CreateEx(0, "frame", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, 0));
        ShowWindow(frame->m_hWnd, SW_SHOW);
        bar = new CToolBar;
        bar->Create("Стандартная", frame, CG_ID_VIEW_TOOLBAR);
    }
    void TearDown() override
    {
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    static RECT ItemRect(const CToolBar* bar, int index)
    {
        RECT r{};
        HWND control = bar->GetItem(index).control->m_hWnd;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, bar->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    ToolFrame* frame = nullptr;
    CToolBar* bar = nullptr;
};

TEST_F(ToolBarTest, OneLineAndWrappedLayouts)
{
    EXPECT_EQ(bar->InsertControl(CToolBar::kButton, kHandled, 24, 24, 0, 1), 1);
    EXPECT_EQ(bar->InsertControl(CToolBar::kButton, 0, 24, 24, 0, 1), 2);
    EXPECT_EQ(bar->GetItem(1).id, 2);  // an id of 0 is the item's position
    SIZE line = bar->CalcFixedLayout(TRUE, CGLM_PLACE);
    EXPECT_EQ(line.cx, 72);
    EXPECT_EQ(line.cy, 30);
    EXPECT_EQ(ItemRect(bar, 1).left, 36);
    line = bar->CalcFixedLayout(FALSE, CGLM_QUERY);
    EXPECT_EQ(line.cx, 30);
    EXPECT_EQ(line.cy, 72);

    // A separator is 5 pixels wide whatever it is given; a hidden item
    // keeps its place in the list but takes no room.
    EXPECT_EQ(bar->InsertControl(CToolBar::kSeparator, 0, 40, 24, 0, 1), 3);
    EXPECT_EQ(bar->GetItem(2).width, 5);
    EXPECT_EQ(bar->InsertControl(CToolBar::kButton, 0, 24, 24, 0, 0), 4);
    EXPECT_EQ(bar->InsertControl(CToolBar::kButton, 0, 24, 40, 0, 1), 5);
    EXPECT_EQ(bar->CalcFixedLayout(TRUE, CGLM_QUERY).cx, 12 + 24 + 24 + 5 + 24 + 12);
    EXPECT_EQ(bar->CalcFixedLayout(TRUE, CGLM_QUERY).cy, 46);
    // An unknown kind makes an item without a control: 0, and no room.
    EXPECT_EQ(bar->InsertControl(9, 0, 24, 24, 0, 1), 0);
    EXPECT_EQ(bar->GetItemCount(), 6);

    // Wrapped: narrower than the first item still keeps it on row one; a
    // row advances by the tallest item so far.
    SIZE wrapped = bar->CalcDynamicLayout(10, -1, CGLM_PLACE);
    EXPECT_EQ(ItemRect(bar, 0).top, 3);
    EXPECT_EQ(ItemRect(bar, 1).top, 27);
    EXPECT_EQ(ItemRect(bar, 4).top, 3 + 24 + 24 + 24);
    EXPECT_EQ(wrapped.cx, 3 + 24 + 3);
    EXPECT_EQ(wrapped.cy, 3 + 72 + 40 + 3);
    wrapped = bar->CalcDynamicLayout(60, -1, CGLM_QUERY);
    EXPECT_EQ(wrapped.cx, 3 + 53 + 3);
    EXPECT_EQ(wrapped.cy, 3 + 24 + 40 + 3);
}

TEST_F(ToolBarTest, CommandsWithoutHandlerAreDisabled)
{
    bar->InsertControl(CToolBar::kButton, kHandled, 24, 24, 0, 1);
    bar->InsertControl(CToolBar::kButton, kUnhandled, 24, 24, 0, 1);
    bar->OnIdleUpdateCmdUI(TRUE, 0);
    EXPECT_TRUE(IsWindowEnabled(bar->GetItemControl(kHandled)->m_hWnd));
    EXPECT_FALSE(IsWindowEnabled(bar->GetItemControl(kUnhandled)->m_hWnd));
    // A click on a button reaches the frame's handler through the owner.
    bar->GetItemControl(kHandled)->SetOwner(frame);
    static_cast<CGControl*>(bar->GetItemControl(kHandled))->SendCommandToOwner(BN_CLICKED);
    EXPECT_EQ(frame->runs, 1);
}

TEST_F(ToolBarTest, GripperOnlyWhileDocked)
{
    bar->InsertControl(CToolBar::kButton, kHandled, 24, 24, 0, 1);
    frame->LayoutDockBars();
    frame->DockControlBar(bar, frame->GetDockBar(0));
    UpdateWindow(frame->m_hWnd);
    auto pixel = [&](const CToolBar* b, int x, int y) {
        HDC dc = GetDC(b->m_hWnd);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(b->m_hWnd, dc);
        return c;
    };
    bar->Invalidate(TRUE, TRUE);
    EXPECT_EQ(pixel(bar, 3, 10), GetSysColor(COLOR_BTNHIGHLIGHT));  // the first ridge
    EXPECT_EQ(pixel(bar, 5, 10), GetSysColor(COLOR_BTNSHADOW));
    frame->FloatControlBar(bar, 200, 200);
    ASSERT_TRUE(bar->m_floating);
    ASSERT_TRUE(IsWindowVisible(bar->m_hWnd));
    bar->Invalidate(TRUE, TRUE);
    // Neither ridge nor border outside the item.
    EXPECT_EQ(pixel(bar, 0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixel(bar, 2, 2), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ToolBarTest, SeparatorLinesFollowTheBorderStyle)
{
    CSeparator separator(frame);
    MoveWindow(separator.m_hWnd, 0, 0, 5, 20, FALSE);
    HDC dc = GetDC(separator.m_hWnd);
    const struct {
        int style;
        COLORREF first, second;
    } cases[] = {
        {1, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)},
        {2, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)},
        {3, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNTEXT)},
    };
    for (const auto& c : cases) {
        separator.SetBorderStyle(c.style);
        separator.DrawSeparator(dc);
        EXPECT_EQ(GetPixel(dc, 2, 10), c.first) << c.style;
        EXPECT_EQ(GetPixel(dc, 3, 10), c.second) << c.style;
    }
    // Another style draws with the DC's own pen.
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    separator.SetBorderStyle(0);
    separator.DrawSeparator(dc);
    EXPECT_EQ(GetPixel(dc, 2, 10), RGB(255, 0, 0));
    SelectObject(dc, old);
    DeleteObject(red);
    ReleaseDC(separator.m_hWnd, dc);
}

}  // namespace
