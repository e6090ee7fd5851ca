// The scroll-bar control on its window: the SBM_* messages behind the
// scroll functions, clicks on arrows and page areas with the parent's
// answer, auto-repeat, dragging the thumb, the embedded bars of a window
// and the auto-hide fades.
#include "ui/framework/scrollbar/scrollctrl.h"

#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/app.h"

#include <string>

namespace {

// The parent: records its scroll requests and answers them with `answer`.
struct Parent : CGWnd {
    std::vector<std::pair<UINT, int>> requests;
    LRESULT answer = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL || message == WM_HSCROLL) {
            requests.emplace_back(LOWORD(wParam), static_cast<int>(static_cast<short>(HIWORD(wParam))));
            return answer;
        }
        return CGWnd::WindowProc(message, wParam, lParam);
    }
    size_t Count(UINT code) const
    {
        size_t n = 0;
        for (const auto& r : requests)
            n += r.first == code;
        return n;
    }
};

class ScrollCtrlTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, 0));
        ASSERT_TRUE(parent.AddEmbeddedScrollBar(SB_VERT, FALSE));
        bar = parent.m_vScrollBar;
        ASSERT_NE(bar, nullptr);
        Pump();
    }
    // The loop of a framework thread: tooltips and pre-translation first.
    void Pump()
    {
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
            if (!thread.FilterMessage(&m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
    }
    void Tick(DWORD ms)
    {
        AdvanceVirtualClock(ms);
        Pump();
    }
    POINT OnBar(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(bar->m_hWnd, &p);
        return p;
    }
    void Set(int minimum, int maximum, int page, int pos)
    {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, minimum, maximum, static_cast<UINT>(page), pos, 0};
        parent.SetScrollInfo(SB_VERT, &si, TRUE);
        Pump();
    }
    CGWinThread thread;
    Parent parent;
    CScrollCtrl* bar = nullptr;
};

}  // namespace

TEST_F(ScrollCtrlTest, AnswersTheScrollFunctionsOfItsWindow)
{
    EXPECT_EQ(GetDlgCtrlID(bar->m_hWnd), 60929);
    EXPECT_FALSE(IsWindowVisible(bar->m_hWnd)) << "hidden until there is something to scroll";

    // Range 0..100, page 10: positions above 91 are held to 91.
    Set(0, 100, 10, 0);
    EXPECT_TRUE(IsWindowVisible(bar->m_hWnd));
    EXPECT_EQ(SetScrollPos(bar->m_hWnd, SB_CTL, 95, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar->m_hWnd, SB_CTL), 91);
    EXPECT_EQ(parent.GetScrollPos(SB_VERT), 91);
    EXPECT_EQ(GetScrollPos(parent.m_hWnd, SB_VERT), 0) << "the window's own bar is untouched";
    EXPECT_FALSE(bar->Geometry().downActive);
    parent.SetScrollPos(SB_VERT, 89);
    EXPECT_TRUE(bar->Geometry().downActive);
    EXPECT_EQ(parent.GetScrollLimit(SB_VERT), 91);
    int lo = -1, hi = -1;
    parent.GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);

    // A record of the wrong size changes nothing.
    SCROLLINFO wrong{20, SIF_POS, 0, 0, 0, 5, 0};
    SendMessageA(bar->m_hWnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&wrong));
    EXPECT_EQ(bar->GetScrollPos(), 89);

    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetScrollBarInfo(bar->m_hWnd, OBJID_CLIENT, &info));
    EXPECT_EQ(info.rgstate[0], 0u);
    EXPECT_GE(info.dxyLineButton, CScrollGeometry::kMinThumb);
    EXPECT_EQ(info.xyThumbBottom - info.xyThumbTop, info.dxyLineButton);

    // Arrows switched off; then a page larger than the range: the page is
    // dropped and the bar hides.
    EXPECT_TRUE(EnableScrollBar(bar->m_hWnd, SB_CTL, ESB_DISABLE_DOWN));
    EXPECT_FALSE(bar->Geometry().downActive);
    EnableScrollBar(bar->m_hWnd, SB_CTL, ESB_ENABLE_BOTH);
    Set(0, 100, 102, 0);
    SCROLLINFO back{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 99, 0, 0};
    GetScrollInfo(bar->m_hWnd, SB_CTL, &back);
    EXPECT_EQ(back.nPage, 0u);
    EXPECT_FALSE(IsWindowVisible(bar->m_hWnd));
    info = SCROLLBARINFO{};
    info.cbSize = sizeof info;
    GetScrollBarInfo(bar->m_hWnd, OBJID_CLIENT, &info);
    EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_INVISIBLE);

    // A page equal to the range (or one more) is kept: the thumb would fill
    // the track, so there is none, and nothing divides by the empty span.
    for (UINT page : {10u, 11u}) {
        SCROLLINFO keep{sizeof(SCROLLINFO), SIF_ALL | SIF_DISABLENOSCROLL, 0, 10, page, 0, 0};
        parent.SetScrollInfo(SB_VERT, &keep, TRUE);
        EXPECT_TRUE(IsWindowVisible(bar->m_hWnd)) << "kept by the disable-no-scroll flag";
        EXPECT_EQ(bar->Geometry().page, static_cast<int>(page));
        EXPECT_FALSE(bar->ThumbExtent(nullptr, nullptr));
        EXPECT_EQ(bar->PartAt(5, 100), CScrollGeometry::kNothing);
        SCROLLBARINFO none{};
        none.cbSize = sizeof none;
        ASSERT_TRUE(GetScrollBarInfo(bar->m_hWnd, OBJID_CLIENT, &none));
        EXPECT_EQ(none.rgstate[3], STATE_SYSTEM_INVISIBLE);
    }
}

TEST_F(ScrollCtrlTest, ArrowsAndPagesAskTheParentWhichMayLetTheBarMove)
{
    Set(0, 100, 10, 50);
    RECT rc{};
    ::GetClientRect(bar->m_hWnd, &rc);
    const POINT down = OnBar(rc.right / 2, rc.bottom - 3);

    // Answer 0: the parent moves the bar itself.
    InjectMouse(WM_LBUTTONDOWN, down);
    InjectMouse(WM_LBUTTONUP, down);
    Pump();
    EXPECT_EQ(parent.requests, (std::vector<std::pair<UINT, int>>{{SB_LINEDOWN, 50}, {SB_ENDSCROLL, 50}}));
    EXPECT_EQ(bar->GetScrollPos(), 50);

    // Answer 1: one line per click.
    parent.answer = 1;
    parent.requests.clear();
    InjectMouse(WM_LBUTTONDOWN, down);
    InjectMouse(WM_LBUTTONUP, down);
    Pump();
    EXPECT_EQ(bar->GetScrollPos(), 51);
    const POINT up = OnBar(rc.right / 2, 3);
    InjectMouse(WM_LBUTTONDOWN, up);
    InjectMouse(WM_LBUTTONUP, up);
    Pump();
    EXPECT_EQ(bar->GetScrollPos(), 50);

    // The page areas on either side of the thumb: a page each.
    int start = 0, length = 0;
    ASSERT_TRUE(bar->ThumbExtent(&start, &length));
    EXPECT_EQ(bar->PartAt(rc.right / 2, start - 2), CScrollGeometry::kPageUp);
    EXPECT_EQ(bar->PartAt(rc.right / 2, start + length + 1), CScrollGeometry::kPageDown);
    InjectMouse(WM_LBUTTONDOWN, OnBar(rc.right / 2, start + length + 1));
    InjectMouse(WM_LBUTTONUP, OnBar(rc.right / 2, start + length + 1));
    Pump();
    EXPECT_EQ(bar->GetScrollPos(), 60);
    EXPECT_EQ(parent.Count(SB_PAGEDOWN), 1u);

    // The wheel: a forward turn is a line up.
    SendMessageA(bar->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(bar->GetScrollPos(), 59);
}

TEST_F(ScrollCtrlTest, HoldingAnArrowRepeatsAfter300msEvery30msWhileOnIt)
{
    Set(0, 1000, 10, 500);
    RECT rc{};
    ::GetClientRect(bar->m_hWnd, &rc);
    const POINT down = OnBar(rc.right / 2, rc.bottom - 3);
    InjectMouse(WM_LBUTTONDOWN, down);
    Pump();
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 1u);
    Tick(299);
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 1u);
    Tick(1);
    Tick(29);
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 1u);
    Tick(1);
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 2u);
    Tick(30);
    Tick(30);
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 4u);
    // Off the arrow: the repeats find another part and do nothing.
    InjectMouse(WM_MOUSEMOVE, OnBar(rc.right / 2, rc.bottom / 2));
    Tick(30);
    Tick(30);
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 4u);
    // Back on it: they go on, until the button is up.
    InjectMouse(WM_MOUSEMOVE, down);
    Tick(30);
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 5u);
    InjectMouse(WM_LBUTTONUP, down);
    Tick(30);
    Tick(300);
    EXPECT_EQ(parent.Count(SB_LINEDOWN), 5u);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollCtrlTest, DraggingTheThumbTracksThenSetsThePosition)
{
    parent.answer = 0;
    Set(0, 100, 10, 0);
    RECT rc{};
    ::GetClientRect(bar->m_hWnd, &rc);
    int start = 0, length = 0;
    ASSERT_TRUE(bar->ThumbExtent(&start, &length));
    const int x = rc.right / 2;
    InjectMouse(WM_LBUTTONDOWN, OnBar(x, start + 2));
    Pump();
    EXPECT_TRUE(bar->IsDragging());
    const int free = rc.bottom - 2 * GetSystemMetrics(SM_CYVSCROLL) - length;
    // Half of the free track: half of the 90 positions.
    InjectMouse(WM_MOUSEMOVE, OnBar(x, start + 2 + free / 2));
    Pump();
    ASSERT_FALSE(parent.requests.empty());
    EXPECT_EQ(parent.requests.back().first, static_cast<UINT>(SB_THUMBTRACK));
    EXPECT_NEAR(parent.requests.back().second, 45, 1);
    // Far below the end: held to the highest position.
    InjectMouse(WM_MOUSEMOVE, OnBar(x, rc.bottom + 200));
    Pump();
    EXPECT_EQ(parent.requests.back().second, 91);
    InjectMouse(WM_LBUTTONUP, OnBar(x, rc.bottom + 200));
    Pump();
    const size_t n = parent.requests.size();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(parent.requests[n - 2], (std::pair<UINT, int>{SB_THUMBPOSITION, 91}));
    EXPECT_EQ(parent.requests[n - 1], (std::pair<UINT, int>{SB_ENDSCROLL, 0}));
    EXPECT_FALSE(bar->IsDragging());

    // A long range still gets a thumb of 13 pixels.
    Set(0, 100000, 1, 0);
    ASSERT_TRUE(bar->ThumbExtent(&start, &length));
    EXPECT_EQ(length, CScrollGeometry::kMinThumb);
}

TEST_F(ScrollCtrlTest, EmbeddedBarsShrinkTheClientAreaAndFillTheCorner)
{
    parent.m_colors.SetColor(1, static_cast<CGColorValue>(RGB(10, 120, 30)));
    ASSERT_TRUE(parent.AddEmbeddedScrollBar(SB_HORZ, FALSE));
    CScrollCtrl* hbar = parent.m_hScrollBar;
    EXPECT_EQ(GetDlgCtrlID(hbar->m_hWnd), 60930);
    Set(0, 100, 10, 0);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 500, 100, 0, 0};
    parent.SetScrollInfo(SB_HORZ, &si, TRUE);
    Pump();
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    RECT usable{};
    parent.GetClientRect(&usable);
    EXPECT_EQ(usable.right, 300 - cx);
    EXPECT_EQ(usable.bottom, 200 - cy);
    RECT rv{}, rh{};
    GetWindowRect(bar->m_hWnd, &rv);
    GetWindowRect(hbar->m_hWnd, &rh);
    EXPECT_EQ(rv.bottom - rv.top, 200 - cy + 1);
    EXPECT_EQ(rh.right - rh.left, 300 - cx + 1);

    // The corner square shows the window's background.
    parent.Invalidate(TRUE, TRUE);
    HDC dc = GetDC(parent.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 299, 199), RGB(10, 120, 30));
    ReleaseDC(parent.m_hWnd, dc);

    // Both hidden with bar 3: the whole client is usable again.
    parent.ShowScrollBar(SB_BOTH, FALSE);
    Pump();
    parent.GetClientRect(&usable);
    EXPECT_EQ(usable.right, 300);
    EXPECT_EQ(usable.bottom, 200);
    EXPECT_EQ(parent.GetClientSize().cx, 300);
}

TEST_F(ScrollCtrlTest, AnAutoHiddenBarFadesInNearTheEdgeAndOutAfterLeaving)
{
    ASSERT_TRUE(parent.AddEmbeddedScrollBar(SB_VERT, TRUE));
    EXPECT_TRUE(bar->IsAutoHide());
    Set(0, 100, 10, 0);
    EXPECT_FALSE(IsWindowVisible(bar->m_hWnd)) << "stays hidden until the mouse comes";

    POINT p{150, 100};
    ClientToScreen(parent.m_hWnd, &p);
    InjectMouse(WM_MOUSEMOVE, p);
    Pump();
    EXPECT_FALSE(bar->IsShowing());
    POINT nearEdge{300 - 5, 100};
    ClientToScreen(parent.m_hWnd, &nearEdge);
    InjectMouse(WM_MOUSEMOVE, nearEdge);
    Pump();
    EXPECT_FALSE(bar->IsShowing()) << "5 pixels away is not near enough";
    nearEdge.x += 1;
    InjectMouse(WM_MOUSEMOVE, nearEdge);
    Pump();
    EXPECT_TRUE(bar->IsShowing());
    Tick(25);
    EXPECT_TRUE(IsWindowVisible(bar->m_hWnd));
    int steps = 1;
    while (bar->IsShowing() && steps < 100) {
        Tick(25);
        ++steps;
    }
    EXPECT_EQ(steps, 32);
    EXPECT_EQ(bar->ShowAlpha(), 255);

    // The mouse leaves: 300 ms later the fade out runs, then the bar hides.
    InjectMouse(WM_MOUSEMOVE, p);
    Tick(50);
    EXPECT_TRUE(bar->IsHiding());
    Tick(299);
    EXPECT_EQ(bar->ShowAlpha(), 255);
    for (int i = 0; i < 40 && bar->IsHiding(); ++i)
        Tick(25);
    EXPECT_FALSE(bar->IsHiding());
    EXPECT_FALSE(IsWindowVisible(bar->m_hWnd));
}

TEST_F(ScrollCtrlTest, AParentThatSetsItsBarFromOnSizeIsNotCalledBackForever)
{
    // Showing the bar calls the parent's OnSize, which sets the bar again.
    struct Resizing : CGWnd {
        int sizes = 0;
        void OnSize(UINT type, int cx, int cy) override
        {
            ++sizes;
            CGWnd::OnSize(type, cx, cy);
            if (m_vScrollBar && sizes < 50) {
                SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 0, 0};
                SetScrollInfo(SB_VERT, &si, TRUE);
            }
        }
    } w;
    ASSERT_TRUE(w.CreateEx(0, "w", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, 0));
    ASSERT_TRUE(w.AddEmbeddedScrollBar(SB_VERT, FALSE));
    w.sizes = 0;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 0, 0};
    w.SetScrollInfo(SB_VERT, &si, TRUE);
    EXPECT_TRUE(IsWindowVisible(w.m_vScrollBar->m_hWnd));
    EXPECT_LT(w.sizes, 5);
}
