// Views and scroll views: creation rules, activation inside a frame, the
// scroll sizes and bars, scrolling by request and wheel, centring, and
// the DC a view draws on (no scroll offset when printing).
#include "platform/window/sysparams.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/clnwnd.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/scrollview.h"
#include "ui/framework/windc.h"

namespace {

// A scroll view that records the origin its content was drawn at.
class ProbeView : public CGScrollView {
public:
    int draws = 0;
    POINT origin{};
    // The origin is read from the DC as it arrives, so it shows the offset that the view set up
    // before drawing.
    void OnDraw(HDC dc) override
    {
        ++draws;
        GetViewportOrgEx(dc, &origin);
    }
};

// Gives each test a visible frame to hold its views. The frame is created with new but has no
// matching delete here, because the framework objects delete themselves with their windows.
class ViewTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, 0));
        ShowWindow(frame->m_hWnd, SW_SHOW);
    }
    void TearDown() override
    {
        // The wheel test changes a system-wide setting. Both the setting and the scroll view's use
        // of it are put back to three lines, so the order of the tests does not matter.
        SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
        CGScrollView::ResetWheelLines();
        // A test may have destroyed the frame already, so the pointer is checked for a live object
        // before its window handle is read.
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    // A scroll view of the given client size inside the frame.
    ProbeView* MakeView(int width, int height, UINT id = CG_ID_CLIENT)
    {
        // The view belongs to its window and is deleted with it, so the tests never delete it
        // themselves.
        auto* view = new ProbeView;
        EXPECT_TRUE(view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, width, height, frame, id));
        return view;
    }
    static SIZE ClientSize(const CGWnd* wnd)
    {
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        RECT rc{};
        GetClientRect(wnd->m_hWnd, &rc);
        return SIZE{rc.right, rc.bottom};
    }
    CGFrame* frame = nullptr;
};

TEST_F(ViewTest, CreationRefusesTopLevelAndTurnsBorderIntoClientEdge)
{
    // A refused view deletes itself, as after its window's last message.
    auto* top = new CGView;
    EXPECT_FALSE(top->CreateEx(0, nullptr, WS_POPUP, 0, 0, 50, 50, nullptr, 0));
    EXPECT_FALSE(IsLiveObject(top));

    auto* view = new CGView;
    // WS_BORDER is only a request here: the view drops it from the style and takes the extended
    // client edge instead.
    ASSERT_TRUE(view->CreateEx(0, nullptr, WS_CHILD | WS_BORDER, 0, 0, 50, 50, frame, 1));
    char name[32] = {};
    GetClassNameA(view->m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, "CGVIEWWINDOW");
    EXPECT_FALSE(GetWindowLongA(view->m_hWnd, GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(GetWindowLongA(view->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // The view deletes itself with its window.
    view->DestroyWindow();
    EXPECT_FALSE(IsLiveObject(view));
}

TEST_F(ViewTest, ClientWindowTakesASunkenEdgeForItsBorder)
{
    CGFrame* host = frame;
    CGCreateContext context;
    // The frame makes its client window from the runtime class in the context, so the test names a
    // class and does not create the object itself.
    context.m_newViewClass = CG_RUNTIME_CLASS(CGClnWnd);
    CGWnd* client = host->CreateView(&context, CG_ID_CLIENT);
    ASSERT_NE(client, nullptr);
    char name[32] = {};
    GetClassNameA(client->m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, "CGWINDOW");
    EXPECT_EQ(client->m_borderStyle, 2);
    auto* bordered = new CGClnWnd;
    ASSERT_TRUE(bordered->CreateEx(0, nullptr, WS_CHILD | WS_BORDER, 0, 0, 50, 50, frame, 7));
    EXPECT_FALSE(GetWindowLongA(bordered->m_hWnd, GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(GetWindowLongA(bordered->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(ViewTest, ActivationMovesFocusAndForgetsADestroyedView)
{
    ProbeView* first = MakeView(100, 100, 1);
    ProbeView* second = MakeView(100, 100, 2);
    frame->SetActiveView(first);
    EXPECT_EQ(GetFocus(), first->m_hWnd);
    // This is the message a click in the second view would cause, with the frame as the top-level
    // window. The view must answer it by making itself active and taking the focus.
    SendMessageA(second->m_hWnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(frame->GetActiveView(), second);
    EXPECT_EQ(GetFocus(), second->m_hWnd);
    second->DestroyWindow();
    // The frame must drop its pointer when the active view goes, or the command routing below
    // would go through a deleted object.
    EXPECT_EQ(frame->GetActiveView(), nullptr);
    // Commands still route through the frame without a view.
    EXPECT_FALSE(frame->OnCmdMsg(0x7777, 0, nullptr, nullptr));
}

TEST_F(ViewTest, ScrollSizeDefaultsAndBars)
{
    ProbeView* view = MakeView(200, 150);
    // With no page or line size given, a page is a tenth of the content and a line a tenth of a
    // page: 1000 gives 100 and 10, 500 gives 50 and 5.
    view->SetScrollSizes(MM_TEXT, SIZE{1000, 500});
    EXPECT_EQ(view->GetDevicePage().cx, 100);
    EXPECT_EQ(view->GetDevicePage().cy, 50);
    EXPECT_EQ(view->GetDeviceLine().cx, 10);
    EXPECT_EQ(view->GetDeviceLine().cy, 5);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(view->m_hWnd, GWL_STYLE));
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    // Each bar takes room from the other direction, so the limits follow from the client area left
    // after both are shown. With a bar 17 pixels wide the client width is 183 and the horizontal
    // limit 1000 - 183 = 817.
    const SIZE client = ClientSize(view);
    EXPECT_EQ(client.cx, 200 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(view->GetScrollLimit(SB_HORZ), 1000 - client.cx);
    EXPECT_EQ(view->GetScrollLimit(SB_VERT), 500 - client.cy);

    // Growing the window past the content hides the bars.
    MoveWindow(view->m_hWnd, 0, 0, 1100, 600, TRUE);
    // 1100 by 600 exceeds the content of 1000 by 500 both ways, so neither bar is needed.
    EXPECT_FALSE(GetWindowLongA(view->m_hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    // A width just enough for the content needs no bar until the other
    // bar takes room from it.
    view->SetScrollSizes(MM_TEXT, SIZE{1050, 700});
    EXPECT_TRUE(GetWindowLongA(view->m_hWnd, GWL_STYLE) & WS_VSCROLL);
    // The height of 700 needs the vertical bar, which narrows the 1100 pixels. A 17-pixel bar
    // leaves 1083, still enough for 1050, while one wider than 50 would bring in the horizontal
    // bar too.
    EXPECT_EQ((GetWindowLongA(view->m_hWnd, GWL_STYLE) & WS_HSCROLL) != 0,
              1050 > 1100 - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ViewTest, ScrollRequestsMoveWithinTheLimit)
{
    ProbeView* view = MakeView(200, 150);
    // Zero page and line sizes select the defaults, here a page of 100 by 80 and a line of 10 by
    // 8.
    view->SetScrollSizes(MM_TEXT, SIZE{1000, 800}, SIZE{0, 0}, SIZE{0, 0});
    const int limitY = view->GetScrollLimit(SB_VERT);
    // The rows form one sequence, each starting where the one before it ended, so their order
    // matters. A line down gives y = 8, a page down 8 + 80 = 88 and a line up 80. Requests past
    // either end leave the position at 0 or at the limit.
    struct Case {
        UINT message;
        WORD code;
        WORD position;
        int x, y;
    } cases[] = {
        {WM_VSCROLL, SB_LINEDOWN, 0, 0, 8},     {WM_VSCROLL, SB_PAGEDOWN, 0, 0, 88},
        {WM_HSCROLL, SB_LINEDOWN, 0, 10, 88},   {WM_VSCROLL, SB_LINEUP, 0, 10, 80},
        {WM_VSCROLL, SB_BOTTOM, 0, 10, limitY}, {WM_VSCROLL, SB_PAGEDOWN, 0, 10, limitY},
        {WM_HSCROLL, SB_TOP, 0, 0, limitY},     {WM_HSCROLL, SB_ENDSCROLL, 0, 0, limitY},
        {WM_VSCROLL, SB_TOP, 0, 0, 0},          {WM_VSCROLL, SB_LINEUP, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SendMessageA(view->m_hWnd, c.message, MAKEWPARAM(c.code, c.position), 0);
        const POINT pos = view->GetDeviceScrollPosition();
        EXPECT_EQ(pos.x, c.x) << c.message << " " << c.code;
        EXPECT_EQ(pos.y, c.y) << c.message << " " << c.code;
    }
    // The thumb goes where it is dragged, clamped.
    EXPECT_TRUE(view->OnScroll(0xFF00u | SB_THUMBTRACK, 300, TRUE));
    // The low byte of the request holds the horizontal code, so the position 300 applies to x.
    EXPECT_EQ(view->GetDeviceScrollPosition().x, 300);
    // Shrinking the content pulls the position back into the new range.
    view->SetScrollSizes(MM_TEXT, SIZE{250, 800});
    // With a client width of 183 the new limit is 250 - 183 = 67, so the old position of 300 no
    // longer fits.
    EXPECT_EQ(view->GetDeviceScrollPosition().x, view->GetScrollLimit(SB_HORZ));
    // Messages from a bar control that is not the view's own are ignored.
    HWND stranger =
        CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD, 0, 0, 10, 10, frame->m_hWnd, nullptr, nullptr, nullptr);
    // The vertical position is 0 here, so an accepted page down would have moved it by 80 and
    // shown up in the check.
    const int y = view->GetScrollPos(SB_VERT);
    SendMessageA(view->m_hWnd, WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(stranger));
    EXPECT_EQ(view->GetScrollPos(SB_VERT), y);
}

TEST_F(ViewTest, SmallContentIsCentredAndDoesNotScroll)
{
    ProbeView* view = MakeView(300, 200);
    view->SetCenter(TRUE);
    view->SetScrollSizes(MM_TEXT, SIZE{100, 50});
    EXPECT_FALSE(GetWindowLongA(view->m_hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    // Centring is kept as a negative scroll position: (300 - 100) / 2 = 100 and (200 - 50) / 2 =
    // 75 pixels of margin.
    EXPECT_EQ(view->GetDeviceScrollPosition().x, -100);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, -75);
    // FALSE reports that nothing moved, since content smaller than the window has no room to
    // scroll.
    EXPECT_FALSE(view->OnScrollBy(SIZE{10, 10}, TRUE));
    UpdateWindow(view->m_hWnd);
    view->Invalidate(TRUE, TRUE);
    EXPECT_GT(view->draws, 0);
    // The viewport origin is the scroll position with its sign reversed, so -100 and -75 place the
    // content at 100 and 75.
    EXPECT_EQ(view->origin.x, 100);
    EXPECT_EQ(view->origin.y, 75);
}

TEST_F(ViewTest, PrintingDcGetsNoScrollOffset)
{
    ProbeView* view = MakeView(200, 150);
    view->SetScrollSizes(MM_TEXT, SIZE{1000, 800});
    view->OnScrollBy(SIZE{40, 60}, TRUE);
    // A memory DC has no scroll offset of its own, so the origin read below can only come from
    // OnPrepareDC.
    HDC screen = CreateCompatibleDC(nullptr);
    CGDC dc(screen);
    view->OnPrepareDC(&dc, nullptr);
    POINT org{};
    GetViewportOrgEx(screen, &org);
    EXPECT_EQ(org.x, -40);
    EXPECT_EQ(org.y, -60);
    // The flag on the DC is what turns the offset off: the view is still scrolled to 40, 60, but a
    // printed page must start at 0, 0.
    dc.m_bPrinting = true;
    CGPrintInfo info;
    // Page 2 with no page ranges is the case where the end is unknown, and printing stops.
    info.m_currentPage = 2;
    view->OnPrepareDC(&dc, &info);
    GetViewportOrgEx(screen, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_EQ(org.y, 0);
    // An open page count stops after page 1; a known last page goes on.
    EXPECT_FALSE(info.m_continuePrinting);
    // The ranges are deliberately out of order. The last page is the highest end, 5, and the first
    // page the lowest start, 1, so page 2 is still within the job.
    const CGPageRange ranges[] = {{2, 5}, {1, 3}};
    info.m_pageRanges = ranges;
    info.m_pageRangeCount = 2;
    view->OnPrepareDC(&dc, &info);
    EXPECT_TRUE(info.m_continuePrinting);
    EXPECT_EQ(view->GetLastPage(&info), 5);
    EXPECT_EQ(view->GetFirstPage(&info), 1);
}

TEST_F(ViewTest, WheelScrollsLinesOrAPage)
{
    ProbeView* view = MakeView(200, 150);
    // A vertical page of 100 and a line of 7 are set, so a notch of three lines moves 3 * 7 = 21.
    // The zero widths only select the horizontal defaults.
    view->SetScrollSizes(MM_TEXT, SIZE{1000, 2000}, SIZE{0, 100}, SIZE{0, 7});
    SendMessageA(view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 21);
    // Ctrl and Shift leave the view alone.
    SendMessageA(view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 21);
    // Many notches scroll at most a page.
    SendMessageA(view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1200)), 0);
    // Ten notches would be 10 * 21 = 210, which is cut to one page of 100: 21 + 100 = 121.
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 121);
    SystemParametersInfoA(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
    // Has the scroll view take up the setting changed on the line before. From here one notch
    // moves a whole page of 100 in either direction.
    CGScrollView::ResetWheelLines();
    SendMessageA(view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 221);
    SendMessageA(view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 121);
}

TEST_F(ViewTest, ScaleToFitFollowsTheWindow)
{
    ProbeView* view = MakeView(200, 100);
    view->SetScaleToFitSize(SIZE{1000, 500});
    // Scaling to fit is marked by -1 in place of one of the MM_ mapping modes.
    EXPECT_EQ(view->GetMapMode(), -1);
    EXPECT_EQ(view->GetDeviceTotal().cx, 200);
    MoveWindow(view->m_hWnd, 0, 0, 300, 150, TRUE);
    // The content is always stretched to the client area, so its device size follows each resize
    // and bars are never needed.
    EXPECT_EQ(view->GetDeviceTotal().cx, 300);
    EXPECT_EQ(view->GetDeviceTotal().cy, 150);
    EXPECT_FALSE(GetWindowLongA(view->m_hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
}

}  // namespace

TEST_F(ViewTest, APaneOfASplitterUsesItsSharedScrollBarsAndLeavesTheWheelAlone)
{
    CGWnd splitter;
    ASSERT_TRUE(
        splitter.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame, 0xE800, nullptr, CG_WNDCLASS_SPLITTER));
    // The splitter's shared bars: horizontal 0xEA00 | column, vertical
    // 0xEA10 + row.
    CGWnd bars[4];
    // Bars 0 and 1 serve columns 0 and 1, bars 2 and 3 serve rows 0 and 1. The cases below point
    // into the array by this order.
    const UINT barIds[4] = {0xEA00, 0xEA01, 0xEA10, 0xEA11};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(bars[i].CreateEx(0, "", WS_CHILD, 0, 0, 10, 10, &splitter, barIds[i], nullptr, "SCROLLBAR"));
    // A pane id is 0xE900 plus 16 times the row plus the column, so 0xE911 leads to the bars
    // 0xEA01 and 0xEA11. A pane created with its own bar style gets no shared bar in that
    // direction.
    const struct {
        UINT viewId;
        DWORD style;
        const CGWnd* horizontal;
        const CGWnd* vertical;
    } cases[] = {
        {0xE900, 0, &bars[0], &bars[2]},          // row 0, column 0
        {0xE911, 0, &bars[1], &bars[3]},          // row 1, column 1
        {0xE901, WS_HSCROLL, nullptr, &bars[2]},  // its own horizontal bar
        {0xE910, WS_VSCROLL | WS_HSCROLL, nullptr, nullptr},
        {0xEA00, 0, nullptr, nullptr},  // not a pane id
    };
    for (const auto& c : cases) {
        auto* view = new CGView;
        ASSERT_TRUE(view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | c.style, 0, 0, 50, 50, &splitter, c.viewId));
        EXPECT_EQ(view->GetScrollBarCtrl(SB_HORZ), c.horizontal) << std::hex << c.viewId;
        EXPECT_EQ(view->GetScrollBarCtrl(SB_VERT), c.vertical) << std::hex << c.viewId;
        EXPECT_EQ(view->GetScrollBarCtrl(SB_CTL), nullptr);
        // The splitter is found through the parent window and not through the id, so this holds
        // even for the view whose id is not a pane's.
        EXPECT_EQ(CGView::GetParentSplitter(view, TRUE), &splitter);
        view->DestroyWindow();
    }
    // Outside a splitter there are no shared bars.
    ProbeView* plain = MakeView(100, 100, 0xE900);
    // The id alone is not enough: this view has a pane's id, but its parent is the frame.
    EXPECT_EQ(plain->GetScrollBarCtrl(SB_HORZ), nullptr);
    EXPECT_EQ(CGView::GetParentSplitter(plain, TRUE), nullptr);

    // The wheel leaves a splitter pane to its splitter.
    auto* pane = new ProbeView;
    ASSERT_TRUE(pane->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, &splitter, 0xE900));
    pane->SetScrollSizes(MM_TEXT, SIZE{1000, 2000}, SIZE{0, 100}, SIZE{0, 7});
    SendMessageA(pane->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // The sizes match those of the wheel test, where the same notch moved the view by 21. Here the
    // position must stay at 0.
    EXPECT_EQ(pane->GetScrollPos(SB_VERT), 0);
    // Only any-level asks ignore a minimised frame above the splitter.
    ShowWindow(frame->m_hWnd, SW_MINIMIZE);
    // The pane's parent has not changed. Only the minimised frame further up makes the search with
    // FALSE give up, and restoring the frame undoes that.
    EXPECT_EQ(CGView::GetParentSplitter(pane, FALSE), nullptr);
    EXPECT_EQ(CGView::GetParentSplitter(pane, TRUE), &splitter);
    ShowWindow(frame->m_hWnd, SW_RESTORE);
    EXPECT_EQ(CGView::GetParentSplitter(pane, FALSE), &splitter);
}
