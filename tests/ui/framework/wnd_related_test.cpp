// Moving a window object, its frames and top-level parent, and the layout
// of bars around a leftover window.
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/scrollbar/scrollctrl.h"

namespace {

// Checks moving a framework window, the walks up to parent frames and the top-level parent, and
// the sharing of a client area between bars and a leftover window. Two small window types serve
// the tests: one answers TRUE to IsFrameWnd so that the walks can find it, the other answers
// CGM_LAYOUTBAR by cutting a strip from a layout record passed from bar to bar. Every test starts
// from a 200 x 100 top-level window, and sizes and positions are read back from the real windows.
struct Frame : CGWnd {
    BOOL IsFrameWnd() const override { return TRUE; }
};

// A bar that takes `height` pixels from the top of the layout rectangle.
struct TopBar : CGWnd {
    int height = 20;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != CGM_LAYOUTBAR)
            return CGWnd::WindowProc(message, wParam, lParam);
        // The record carries the remaining room between bars: each lowers rect.top, so heights 20
        // and 15 give strips 0 to 20 and 20 to 35.
        auto* layout = reinterpret_cast<CGLayoutRecord*>(lParam);
        const RECT r{layout->rect.left, layout->rect.top, layout->rect.right, layout->rect.top + height};
        layout->rect.top += height;
        // Width is the widest bar, height the sum of all; that is how the query arrives at 200 x
        // 35.
        layout->size.cx = std::max<LONG>(layout->size.cx, r.right - r.left);
        layout->size.cy += height;
        // Without a deferred handle the bar only measures. DeferWindowPos may return another
        // handle, so it has to be stored back for the next bar.
        if (layout->deferred)
            layout->deferred = DeferWindowPos(layout->deferred, m_hWnd, nullptr, r.left, r.top, r.right - r.left,
                                              height, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
};

class RelatedTest : public FrameworkWindowTest {};

}  // namespace

TEST_F(RelatedTest, MoveWindowKeepsTheOuterSizeAskedToStay)
{
    CGWnd w;
    ASSERT_TRUE(CreateTop(w, WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(w.AddEmbeddedScrollBar(SB_VERT, FALSE));
    // A range of 0 to 100 with a page of 10 leaves something to scroll, so the bar shows; a hidden
    // one would prove nothing about the outer width.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 0, 0};
    w.SetScrollInfo(SB_VERT, &si, TRUE);
    ASSERT_TRUE(IsWindowVisible(w.m_vScrollBar->m_hWnd));
    // -1 keeps the present width while the height changes to 150.
    ASSERT_TRUE(w.MoveWindow(30, 40, -1, 150));
    RECT r{};
    GetWindowRect(w.m_hWnd, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right - r.left, 200) << "the outer width, bar included";
    EXPECT_EQ(r.bottom - r.top, 150);
    w.SetHeight(90);
    GetWindowRect(w.m_hWnd, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 90);
    CGWnd none;
    EXPECT_FALSE(none.MoveWindow(0, 0, -1, -1));
}

TEST_F(RelatedTest, TheParentFrameWalkStopsAtAPlainWindow)
{
    Frame outer;
    ASSERT_TRUE(CreateTop(outer));
    Frame inner;
    ASSERT_TRUE(inner.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80, &outer, 1));
    CGWnd view;
    ASSERT_TRUE(view.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, &inner, 2));
    // GetParentFrame stops at the nearest frame, while GetTopLevelFrameWnd goes on to the
    // outermost one.
    EXPECT_EQ(view.GetParentFrame(), &inner);
    EXPECT_EQ(view.GetTopLevelFrameWnd(), &outer);
    EXPECT_EQ(view.GetTopLevelParent(), &outer);
    EXPECT_EQ(inner.GetTopLevelFrameWnd(), &outer);

    // A plain window (no object) between: no frame is found above it.
    HWND plain = CreateWindowExA(0, "CGWINDOW", "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 60, outer.m_hWnd, nullptr, nullptr,
                                 nullptr);
    CGWnd below;
    ASSERT_TRUE(below.Attach(
        CreateWindowExA(0, "CGWINDOW", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, plain, nullptr, nullptr, nullptr)));
    EXPECT_EQ(below.GetParentFrame(), nullptr);
    EXPECT_EQ(CGWnd().GetParentFrame(), nullptr);
    DestroyWindow(plain);
}

TEST_F(RelatedTest, BarsTakeTheirRoomAndTheLeftoverWindowTheRest)
{
    CGWnd w;
    ASSERT_TRUE(CreateTop(w));  // 200 x 100
    TopBar bar1, bar2;
    ASSERT_TRUE(bar1.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 50, 10, 10, &w, 0xE800));
    ASSERT_TRUE(bar2.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 60, 10, 10, &w, 0xE801));
    bar2.height = 15;
    CGWnd client;
    ASSERT_TRUE(client.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, &w, 0xE900));

    // Query: nothing moves; the space the bars need comes back.
    RECT need{};
    w.RepositionBars(1, 0xE800, 0xE8FF, 0xE900, &need, nullptr, FALSE);
    EXPECT_EQ(need.right, 200);
    EXPECT_EQ(need.bottom, 35);
    RECT r{};
    GetWindowRect(bar1.m_hWnd, &r);
    // GetWindowRect gives screen coordinates and the parent stands at 10,10, so the two corners
    // are mapped before they are compared.
    MapWindowPoints(nullptr, w.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 50);
    RECT left{};
    // The same query with TRUE last returns the room left over, 35 to 100, instead of the room
    // needed.
    w.RepositionBars(1, 0xE800, 0xE8FF, 0xE900, &left, nullptr, TRUE);
    EXPECT_EQ(left.top, 35);
    EXPECT_EQ(left.bottom, 100);

    // Place: the bars stack at the top, the client window takes the rest.
    w.RepositionBars(0, 0xE800, 0xE8FF, 0xE900, nullptr, nullptr, FALSE);
    GetWindowRect(client.m_hWnd, &r);
    MapWindowPoints(nullptr, w.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 35);
    EXPECT_EQ(r.bottom, 100);
    GetWindowRect(bar2.m_hWnd, &r);
    MapWindowPoints(nullptr, w.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 20);

    // With a border around the rest.
    RECT border{4, 3, 2, 1};
    // The border is taken off each side of the rest: left 0 + 4, top 35 + 3 = 38, right 200 - 2 =
    // 198, bottom 100 - 1 = 99.
    w.RepositionBars(2, 0xE800, 0xE8FF, 0xE900, &border, nullptr, FALSE);
    GetWindowRect(client.m_hWnd, &r);
    MapWindowPoints(nullptr, w.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 38);
    EXPECT_EQ(r.right, 198);
    EXPECT_EQ(r.bottom, 99);
}
