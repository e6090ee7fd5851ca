// The dockable pane: its size along and across its dock bar, where its
// content and caption strip go, its painting, the close and second buttons,
// dragging and double clicks, and its smallest floating size.
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/dockbar.h"
#include "ui/framework/dockcontrol.h"
#include "ui/framework/frame.h"
#include "ui/framework/miniframe.h"

#include <ostream>

// Rectangles and sizes compared and printed whole.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
static bool operator==(const SIZE& a, const SIZE& b)
{
    return a.cx == b.cx && a.cy == b.cy;
}
static void PrintTo(const SIZE& s, std::ostream* os)
{
    *os << "{" << s.cx << ", " << s.cy << "}";
}

namespace {

constexpr UINT kPaneId = 0x7400;

class DockControlTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        MakeFrameAndPane();
    }
    // A shown frame with its dock bars and a pane (not docked yet) holding
    // a content window.
    void MakeFrameAndPane()
    {
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100, 100, 500, 400, nullptr, 0));
        ShowWindow(frame->m_hWnd, SW_SHOW);
        frame->LayoutDockBars();
        pane = new CDockControl;
        pane->Create("Ошибки", frame, kPaneId);
        content = new CGWindow;
        ASSERT_TRUE(content->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, pane, 1));
        pane->m_content = content;
    }
    void TearDown() override
    {
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        // The frame deletes the panes that went with it; one whose window
        // went alone has left the frame's bars, and its owner deletes it.
        if (IsLiveObject(pane))
            delete pane;
        FrameworkWindowTest::TearDown();
    }
    void DockAt(int side)
    {
        frame->DockControlBarAtSide(pane, side, nullptr);
        frame->RecalcLayout();
    }
    static RECT ClientOf(const CGWnd* wnd)
    {
        RECT r{};
        GetClientRect(wnd->m_hWnd, &r);
        return r;
    }
    // The content window's rectangle in the pane's client coordinates.
    RECT ContentRect() const
    {
        RECT r{};
        GetWindowRect(content->m_hWnd, &r);
        MapWindowPoints(nullptr, pane->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    POINT OnPane(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(pane->m_hWnd, &p);
        return p;
    }
    void Press(POINT screen, bool down)
    {
        InjectMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, screen);
        DrainQueue();
    }
    COLORREF PanePixel(int x, int y) const
    {
        UpdateWindow(pane->m_hWnd);
        HDC dc = GetDC(pane->m_hWnd);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(pane->m_hWnd, dc);
        return c;
    }
    CGFrame* frame = nullptr;
    CDockControl* pane = nullptr;
    CGWindow* content = nullptr;
};

}  // namespace

TEST_F(DockControlTest, ADockedPaneSpansItsDockBarAndIsAsDeepAsItsDepth)
{
    DockAt(1);
    const RECT client = ClientOf(frame);
    RECT bar{};
    GetWindowRect(pane->m_hWnd, &bar);
    EXPECT_EQ(bar.right - bar.left, client.right);
    EXPECT_EQ(bar.bottom - bar.top, 160);
    EXPECT_EQ(pane->CalcFixedLayout(TRUE, CGLM_QUERY).cy, 160);
    // A fixed length cuts it; the depth changes the size across.
    pane->m_fixedLength = 200;
    pane->m_depth = 90;
    frame->RecalcLayout();
    GetWindowRect(pane->m_hWnd, &bar);
    EXPECT_EQ(bar.right - bar.left, 200);
    EXPECT_EQ(bar.bottom - bar.top, 90);
    // Standing on the left it is as wide as its depth and as long as the
    // room the frame leaves.
    pane->m_fixedLength = 0;
    pane->m_depth = 160;
    DockAt(2);
    GetWindowRect(pane->m_hWnd, &bar);
    EXPECT_EQ(bar.right - bar.left, 160);
    EXPECT_EQ(pane->CalcFixedLayout(FALSE, CGLM_QUERY).cy,
              frame->GetDockBar(2)->m_layoutRect.bottom - frame->GetDockBar(2)->m_layoutRect.top);
    // Without a dock bar it has no length.
    CDockControl loose;
    EXPECT_EQ(loose.CalcFixedLayout(TRUE, CGLM_QUERY).cx, 0);
    EXPECT_EQ(loose.CalcFixedLayout(TRUE, CGLM_QUERY).cy, 160);
}

TEST_F(DockControlTest, TheCaptionStripIsLeftWhenHorizontalAndOnTopWhenVertical)
{
    DockAt(1);
    RECT r = ClientOf(pane);
    const int w = r.right, h = r.bottom;
    EXPECT_EQ(ContentRect(), (RECT{18, 4, w - 4, h - 4}));
    EXPECT_EQ(pane->m_closeButton, (RECT{4, 4, 15, 15}));
    EXPECT_EQ(pane->m_secondButton, (RECT{4, 18, 15, 29}));
    EXPECT_EQ(pane->m_gripLine1, (RECT{6, 33, 8, h - 6}));
    EXPECT_EQ(pane->m_gripLine2, (RECT{10, 33, 12, h - 6}));
    DockAt(3);
    r = ClientOf(pane);
    const int vw = r.right, vh = r.bottom;
    EXPECT_EQ(ContentRect(), (RECT{4, 18, vw - 4, vh - 4}));
    EXPECT_EQ(pane->m_closeButton, (RECT{vw - 17, 3, vw - 6, 14}));
    EXPECT_EQ(pane->m_secondButton, (RECT{vw - 32, 3, vw - 19, 14}));
    EXPECT_EQ(pane->m_gripLine1, (RECT{6, 6, vw - 36, 8}));
    EXPECT_EQ(pane->m_gripLine2, (RECT{6, 10, vw - 36, 12}));
    // Floating, the content fills all but a 4-pixel edge.
    frame->ToggleBarDocking(pane);
    ASSERT_TRUE(pane->m_floating);
    SetWindowPos(pane->m_miniFrame->m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    r = ClientOf(pane);
    EXPECT_EQ(r, ClientOf(pane->m_miniFrame));
    EXPECT_EQ(ContentRect(), (RECT{4, 4, r.right - 4, r.bottom - 4}));
}

TEST_F(DockControlTest, TheCloseButtonShowsPressedAndItsCrossWhileDocked)
{
    DockAt(1);
    const COLORREF black = RGB(0, 0, 0), face = GetSysColor(COLOR_BTNFACE);
    const RECT c = pane->m_closeButton;
    // Raised: black at the bottom right, the cross's two diagonals.
    EXPECT_EQ(PanePixel(c.right - 1, c.bottom - 1), black);
    EXPECT_NE(PanePixel(c.left, c.top), black);
    EXPECT_EQ(PanePixel(c.left + 3, c.top + 3), black);
    EXPECT_EQ(PanePixel(c.left + 5, c.top + 5), black);
    EXPECT_EQ(PanePixel(c.left + 3, c.top + 7), black);
    EXPECT_EQ(PanePixel(c.left + 6, c.top + 4), black);
    EXPECT_EQ(PanePixel(c.left + 2, c.top + 5), face);
    // Pressed: black at the top left.
    Press(OnPane(8, 8), true);
    EXPECT_TRUE(pane->m_closePressed);
    EXPECT_EQ(GetCapture(), pane->m_hWnd);
    EXPECT_EQ(PanePixel(c.left, c.top), black);
    // Floating, only the background.
    Press(OnPane(100, 100), false);
    frame->ToggleBarDocking(pane);
    ASSERT_TRUE(pane->m_floating);
    SetWindowPos(pane->m_miniFrame->m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT r = ClientOf(pane);
    EXPECT_EQ(PanePixel(2, 2), face);
    EXPECT_EQ(PanePixel(r.right - 8, 2), face) << "no buttons";
    EXPECT_EQ(PanePixel(2, 20), face) << "no grip lines";
}

TEST_F(DockControlTest, TheCloseButtonTakesThePaneOutOfTheLayoutOnlyWhenReleasedOnIt)
{
    DockAt(1);
    CDockBar* bottom = frame->GetDockBar(1);
    // Released elsewhere: nothing but the button coming up again.
    Press(OnPane(8, 8), true);
    Press(OnPane(60, 60), false);
    EXPECT_FALSE(pane->m_closePressed);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(bottom->FindBar(pane), 1);
    // The second button has no action of its own.
    Press(OnPane(8, 22), true);
    EXPECT_TRUE(pane->m_secondPressed);
    Press(OnPane(8, 22), false);
    EXPECT_FALSE(pane->m_secondPressed);
    EXPECT_EQ(frame->GetControlBar(kPaneId), pane);
    // Pressed and released on it: out of the frame's bars and the dock
    // bar, the dock bar takes no room, the window stays.
    Press(OnPane(8, 8), true);
    Press(OnPane(9, 9), false);
    EXPECT_EQ(frame->GetControlBar(kPaneId), nullptr);
    EXPECT_EQ(bottom->FindBar(pane), -1);
    EXPECT_EQ(bottom->m_rows, (std::vector<CControlBar*>{nullptr}));
    EXPECT_EQ(ClientOf(bottom).bottom, 0);
    EXPECT_TRUE(IsWindow(pane->m_hWnd));
    EXPECT_EQ(GetParent(pane->m_hWnd), bottom->m_hWnd);
    // In neither place, it no longer floats or docks by a double click.
    EXPECT_EQ(pane->m_dockBar, nullptr);
    SendMessageA(pane->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, 100));
    EXPECT_FALSE(pane->m_floating);
}

TEST_F(DockControlTest, AReleasedMouseButtonDoesNotPressTheCloseButton)
{
    DockAt(1);
    // A press message without the button being down (a replayed message).
    SendMessageA(pane->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
    EXPECT_FALSE(pane->m_closePressed);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DockControlTest, APressElsewhereDragsAndADoubleClickFloatsAndDocks)
{
    DockAt(1);
    // The strip between the grip lines and the content.
    Press(OnPane(15, 60), true);
    EXPECT_TRUE(frame->IsDraggingBar());
    Press(OnPane(15, 60), false);
    EXPECT_FALSE(frame->IsDraggingBar());
    // A double click on a button does nothing; elsewhere it floats.
    SendMessageA(pane->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(8, 8));
    EXPECT_FALSE(pane->m_floating);
    SendMessageA(pane->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, 60));
    ASSERT_TRUE(pane->m_floating);
    auto* mini = dynamic_cast<CGMiniFrame*>(pane->m_miniFrame);
    ASSERT_NE(mini, nullptr);
    // The pane fills its mini frame, a window of at least 50 by 30.
    EXPECT_EQ(ClientOf(pane), ClientOf(mini));
    RECT outer{};
    GetWindowRect(mini->m_hWnd, &outer);
    EXPECT_GE(outer.right - outer.left, 50);
    EXPECT_GE(outer.bottom - outer.top, 30);
    // Floating, a double click anywhere docks it at the bottom again.
    SendMessageA(pane->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(8, 8));
    EXPECT_FALSE(pane->m_floating);
    EXPECT_EQ(pane->m_dockBar, frame->GetDockBar(1));
    EXPECT_FALSE(IsLiveObject(mini));
}

TEST_F(DockControlTest, AFloatingPaneIsAtLeastFiftyByThirty)
{
    const int bx = GetSystemMetrics(SM_CXFRAME), by = GetSystemMetrics(SM_CYFRAME),
              cap = GetSystemMetrics(SM_CYSMCAPTION);
    EXPECT_EQ(pane->CalcDynamicLayout(10, 10, CGLM_QUERY), (SIZE{50 - 2 * bx, 30 - 2 * by - cap}));
    EXPECT_EQ(pane->CalcDynamicLayout(300, 200, CGLM_QUERY), (SIZE{300 - 2 * bx, 200 - 2 * by - cap}));
    // A negative size is the fixed layout's: no dock bar, so no length.
    EXPECT_EQ(pane->CalcDynamicLayout(-1, 120, CGLM_QUERY), (SIZE{50 - 2 * bx, 120 - 2 * by - cap}));
    DockAt(1);
    frame->ToggleBarDocking(pane);
    ASSERT_TRUE(pane->m_floating);
    // Sized down by its frame, the mini frame stops at 50 by 30.
    RECT r{200, 200, 205, 203};
    SendMessageA(pane->m_miniFrame->m_hWnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
    EXPECT_GE(r.right - r.left, 50);
    EXPECT_GE(r.bottom - r.top, 30);
}

TEST_F(DockControlTest, ThePaneDeletesItsContent)
{
    DockAt(1);
    // The frame deletes the pane with its windows, the pane its content.
    frame->DestroyWindow();
    EXPECT_FALSE(IsLiveObject(pane));
    EXPECT_FALSE(IsLiveObject(content));
    pane = nullptr;

    // A pane destroyed alone is its owner's to delete; the content goes
    // with it.
    MakeFrameAndPane();
    DockAt(1);
    pane->DestroyWindow();
    ASSERT_TRUE(IsLiveObject(pane));
    delete pane;
    pane = nullptr;
    EXPECT_FALSE(IsLiveObject(content));
}
