// Docking: the rows of a dock bar, where dropped bars go, wrapping, floating
// in a mini frame and back, closing a mini frame, and dragging a bar.
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/dockbar.h"
#include "ui/framework/frame.h"
#include "ui/framework/miniframe.h"

namespace {

// A bar of a fixed size that wraps nothing.
class BoxBar : public CControlBar {
public:
    SIZE size{60, 20};
    SIZE CalcFixedLayout(BOOL horizontal, int) override { return horizontal ? size : SIZE{size.cy, size.cx}; }
    SIZE CalcDynamicLayout(int, int, int mode) override { return CalcFixedLayout(TRUE, mode); }
};

class DockTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "frame", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, 0));
        ShowWindow(frame->m_hWnd, SW_SHOW);
        frame->LayoutDockBars();
        top = frame->GetDockBar(0);
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override
    {
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    BoxBar* NewBar(UINT id, int width = 60)
    {
        auto* bar = new BoxBar;
        bar->size.cx = width;
        bar->Create("Панель", frame, id);
        return bar;
    }
    // A screen rectangle at a client point of the top dock bar.
    RECT AtTop(int x, int y, const BoxBar* bar) const
    {
        POINT p{x, y};
        ClientToScreen(top->m_hWnd, &p);
        return RECT{p.x, p.y, p.x + bar->size.cx, p.y + bar->size.cy};
    }
    CGFrame* frame = nullptr;
    CDockBar* top = nullptr;
};

TEST_F(DockTest, RowsFollowTheDropPoint)
{
    BoxBar* a = NewBar(10);
    frame->DockControlBar(a, top);
    ASSERT_EQ(top->m_rows.size(), 3u);
    EXPECT_EQ(top->m_rows[0], nullptr);
    EXPECT_EQ(top->m_rows[1], a);
    EXPECT_EQ(top->m_rows[2], nullptr);
    EXPECT_EQ(a->m_side, 0);
    EXPECT_EQ(GetParent(a->m_hWnd), top->m_hWnd);
    // Dropped to the right in the same row: after a.
    BoxBar* b = NewBar(11);
    RECT r = AtTop(100, 2, b);
    frame->DockControlBar(b, top, &r);
    EXPECT_EQ(top->m_rows, (std::vector<CControlBar*>{nullptr, a, b, nullptr}));
    // Dropped below the last row: a new last row.
    BoxBar* c = NewBar(12);
    r = AtTop(0, 30, c);
    frame->DockControlBar(c, top, &r);
    EXPECT_EQ(top->m_rows, (std::vector<CControlBar*>{nullptr, a, b, nullptr, c, nullptr}));
    // Dropped above the first row: a new first row.
    BoxBar* d = NewBar(13);
    r = AtTop(0, -15, d);
    frame->DockControlBar(d, top, &r);
    EXPECT_EQ(top->m_rows, (std::vector<CControlBar*>{nullptr, d, nullptr, a, b, nullptr, c, nullptr}));
    // Taking out the only bar of a row takes the row.
    top->RemoveControlBar(d);
    EXPECT_EQ(top->m_rows, (std::vector<CControlBar*>{nullptr, a, b, nullptr, c, nullptr}));
    // The top dock bar is as deep as its two rows.
    RECT dockRect{};
    GetWindowRect(top->m_hWnd, &dockRect);
    EXPECT_EQ(dockRect.bottom - dockRect.top, 40);
}

TEST_F(DockTest, ABarPastTheRowEndWrapsForGood)
{
    RECT client{};
    GetClientRect(frame->m_hWnd, &client);
    // A bar that ends past the row end moves back to end at it.
    BoxBar* a = NewBar(10, 100);
    frame->DockControlBar(a, top);
    RECT r = AtTop(client.right - 50, 0, a);
    frame->DockControlBar(a, top, &r);
    EXPECT_EQ(a->m_dockedRect.left, client.right - 100);
    // One that would start at the row end goes to a new row, for good.
    a->size.cx = client.right + 5;
    BoxBar* b = NewBar(11, 50);
    r = AtTop(client.right - 90, 0, b);
    frame->DockControlBar(b, top, &r);
    EXPECT_EQ(top->m_rows, (std::vector<CControlBar*>{nullptr, a, nullptr, b, nullptr}));
    EXPECT_EQ(b->m_dockedRect.left, 0);
    EXPECT_EQ(b->m_dockedRect.top, 20);
    frame->RecalcLayout();
    EXPECT_EQ(top->m_rows, (std::vector<CControlBar*>{nullptr, a, nullptr, b, nullptr}));
    // A hidden dock bar takes no room even with bars in it.
    ShowWindow(top->m_hWnd, SW_HIDE);
    frame->RecalcLayout();
    RECT probe{0, 0, 0, 0};
    frame->RepositionBars(1, 0, 0xFFFF, CG_ID_CLIENT, &probe, &client, TRUE);
    EXPECT_EQ(probe.top, 0);
}

TEST_F(DockTest, ABarDockedBeforeTheFrameIsShownTakesItsRoom)
{
    auto* hidden = new CGFrame;
    ASSERT_TRUE(hidden->CreateEx(0, "hidden", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, 0));
    hidden->LayoutDockBars();
    auto* bar = new BoxBar;
    bar->Create("Панель", hidden, 10);
    hidden->DockControlBar(bar, hidden->GetDockBar(0));
    // The dock bar is as deep as its row, so the bar can be reached when
    // the frame shows.
    RECT dock{};
    GetClientRect(hidden->GetDockBar(0)->m_hWnd, &dock);
    EXPECT_EQ(dock.bottom, 20);
    EXPECT_GT(dock.right, 0);
    ShowWindow(hidden->m_hWnd, SW_SHOW);
    RECT onScreen{};
    GetWindowRect(bar->m_hWnd, &onScreen);
    POINT inside{onScreen.left + 5, onScreen.top + 5};
    EXPECT_EQ(WindowFromPoint(inside), bar->m_hWnd);
    hidden->DestroyWindow();
}

TEST_F(DockTest, FloatToggleAndCloseTheMiniFrame)
{
    BoxBar* a = NewBar(10);
    frame->DockControlBar(a, top);
    frame->ToggleBarDocking(a);
    ASSERT_TRUE(a->m_floating);
    auto* mini = dynamic_cast<CGMiniFrame*>(a->m_miniFrame);
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(GetParent(a->m_hWnd), mini->m_hWnd);
    EXPECT_EQ(a->m_dockBar, nullptr);
    EXPECT_EQ(top->m_rows.size(), 1u);
    // The mini frame fits the bar.
    RECT client{};
    GetClientRect(mini->m_hWnd, &client);
    EXPECT_EQ(client.right, 60);
    EXPECT_EQ(client.bottom, 20);
    // Double-clicking the caption docks it again and deletes the mini frame.
    SendMessageA(mini->m_hWnd, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_FALSE(IsLiveObject(mini));
    EXPECT_FALSE(a->m_floating);
    EXPECT_EQ(a->m_dockBar, top);
    EXPECT_EQ(a->m_miniFrame, nullptr);

    // Closing a mini frame with its close box leaves the bar hidden in its
    // dock bar, pointing at nothing gone.
    frame->FloatControlBar(a, 300, 300);
    mini = dynamic_cast<CGMiniFrame*>(a->m_miniFrame);
    ASSERT_NE(mini, nullptr);
    SendMessageA(mini->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsLiveObject(mini));
    ASSERT_TRUE(IsLiveObject(a));
    EXPECT_EQ(a->m_miniFrame, nullptr);
    EXPECT_FALSE(a->m_floating);
    ASSERT_TRUE(IsWindow(a->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(a->m_hWnd));
    EXPECT_EQ(a->m_dockBar, top);
    // Toggling, dragging and showing it afterwards are safe.
    frame->ToggleBarDocking(a);
    EXPECT_TRUE(a->m_floating);
    frame->ToggleBarDocking(a);
    frame->ShowControlBar(a, TRUE);
    EXPECT_TRUE(IsWindowVisible(a->m_hWnd));
    EXPECT_EQ(a->m_dockBar, top);
}

// The frame owns its bars: docked, floating or plain, they are deleted when
// the frame's window goes (each bar's WM_DESTROY comes after the frame's).
// A bar whose window is destroyed on its own leaves the list and stays its
// creator's to delete.
TEST_F(DockTest, BarsGoWithTheirFrameAndABarDestroyedAloneStaysItsCreators)
{
    BoxBar* docked = NewBar(10);
    frame->DockControlBar(docked, top);
    BoxBar* floating = NewBar(11);
    frame->DockControlBar(floating, top);
    frame->FloatControlBar(floating, 300, 300);
    ASSERT_TRUE(floating->m_floating);
    CGMiniFrame* mini = dynamic_cast<CGMiniFrame*>(floating->m_miniFrame);
    BoxBar* plain = NewBar(12);
    BoxBar* alone = NewBar(13);
    CControlBar* dock = top;

    alone->DestroyWindow();
    EXPECT_EQ(frame->GetControlBar(13), nullptr);
    ASSERT_TRUE(IsLiveObject(alone));
    delete alone;

    frame->DestroyWindow();
    EXPECT_FALSE(IsLiveObject(frame));
    EXPECT_FALSE(IsLiveObject(mini));
    EXPECT_FALSE(IsLiveObject(docked));
    EXPECT_FALSE(IsLiveObject(floating));
    EXPECT_FALSE(IsLiveObject(plain));
    EXPECT_FALSE(IsLiveObject(dock));
}

TEST_F(DockTest, DragFloatsAndRedocks)
{
    BoxBar* a = NewBar(10);
    frame->DockControlBar(a, top);
    RECT start{};
    GetWindowRect(a->m_hWnd, &start);
    frame->StartBarDrag(10, start.left + 5, start.top + 5);
    ASSERT_TRUE(frame->IsDraggingBar());
    EXPECT_EQ(frame->GetBarDragThickness(), 1);
    // Into the middle of the frame: the floating shape, 3 pixels thick.
    RECT frameRect{};
    GetWindowRect(frame->m_hWnd, &frameRect);
    const POINT middle{(frameRect.left + frameRect.right) / 2, (frameRect.top + frameRect.bottom) / 2};
    frame->MoveBarDrag(middle.x, middle.y);
    EXPECT_EQ(frame->GetBarDragThickness(), 3);
    EXPECT_EQ(frame->GetBarDragRect().left, middle.x - 2);
    frame->EndBarDrag();
    ASSERT_TRUE(a->m_floating);
    RECT mini{};
    GetWindowRect(a->m_miniFrame->m_hWnd, &mini);
    EXPECT_EQ(mini.left, middle.x - 2);
    EXPECT_EQ(mini.top, middle.y - 2);
    // Dragged by the mini frame's caption onto the left edge: docked
    // vertically on the left.
    frame->StartBarDrag(10, mini.left + 5, mini.top + 3);
    frame->MoveBarDrag(frameRect.left + 6, middle.y);
    EXPECT_EQ(frame->GetBarDragThickness(), 1);
    const RECT dragged = frame->GetBarDragRect();
    EXPECT_EQ(dragged.right - dragged.left, 20);
    EXPECT_EQ(dragged.bottom - dragged.top, 60);
    frame->EndBarDrag();
    EXPECT_FALSE(a->m_floating);
    EXPECT_EQ(a->m_dockBar, frame->GetDockBar(2));
    EXPECT_EQ(a->m_orientation, 0);
    // An id of no bar starts nothing.
    frame->StartBarDrag(999, 0, 0);
    EXPECT_FALSE(frame->IsDraggingBar());
}

}  // namespace
