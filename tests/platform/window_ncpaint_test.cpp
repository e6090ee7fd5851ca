// Non-client painting: WM_NCCALCSIZE leaves room for borders, edges,
// captions and scroll bars, and the default WM_NCPAINT draws them there.
#include "window_test_support.h"

#include "platform/window/scrollinfo.h"

namespace {

class NcPaintTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        RegisterWhiteClass("NcWhite");
    }
    HWND Make(DWORD exStyle, DWORD style, RECT r, HWND parent)
    {
        HWND h = CreateWindowExA(exStyle, "NcWhite", "Окно", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 parent, nullptr, nullptr, nullptr);
        created.push_back(h);
        return h;
    }
};

TEST_F(NcPaintTest, BordersEdgesAndScrollBarsAreDrawnAroundTheClientArea)
{
    HWND top = Make(0, WS_POPUP | WS_VISIBLE, {0, 0, 300, 200}, nullptr);
    HWND bordered = Make(0, WS_CHILD | WS_VISIBLE | WS_BORDER, {10, 10, 60, 60}, top);
    HWND edged = Make(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, {80, 10, 280, 190}, top);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 45, 0};
    SetScrollInfo(edged, SB_VERT, &si, TRUE);
    Pump();
    EXPECT_NE(First(bordered, WM_NCPAINT), std::nullopt);

    RECT client;
    GetClientRect(bordered, &client);
    EXPECT_EQ(client.right, 48);  // one pixel each side
    GetClientRect(edged, &client);
    EXPECT_EQ(client.right, 200 - 4 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client.bottom, 180 - 4 - GetSystemMetrics(SM_CYHSCROLL));

    const COLORREF white = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
    struct Probe {
        int x, y;
        COLORREF colour;
    } probes[] = {
        {10, 30, GetSysColor(COLOR_WINDOWFRAME)},  // the border of the first child
        {11, 30, white},                           // its client area
        {80, 100, GetSysColor(COLOR_BTNSHADOW)},   // sunken edge: outer line
        {81, 100, GetSysColor(COLOR_3DDKSHADOW)},  //   inner line
        {82, 100, white},
        {279, 100, GetSysColor(COLOR_BTNHIGHLIGHT)},  // the edge's bottom-right outer line
        {266, 175, face},                             // the size box between the bars
    };
    for (const Probe& p : probes)
        EXPECT_EQ(SurfacePixel(top, p.x, p.y), p.colour) << p.x << "," << p.y;
    // The vertical bar: arrows at both ends, the thumb at 45 of 0..90.
    int barX = 280 - 2 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    EXPECT_EQ(SurfacePixel(top, barX, 12 + 3), face);               // up arrow's face
    int track = 180 - 4 - GetSystemMetrics(SM_CYHSCROLL) - 2 * 16;  // the bar less its arrows
    int thumb = track * 10 / 100;
    int thumbTop = 12 + 16 + (track - thumb) * 45 / 90;
    EXPECT_EQ(SurfacePixel(top, barX, thumbTop + thumb / 2), face);
    // The dotted track above it: highlight and face in turn.
    EXPECT_NE(SurfacePixel(top, barX, thumbTop - 3), SurfacePixel(top, barX + 1, thumbTop - 3));
}

TEST_F(NcPaintTest, ScrollBarClicksScrollByLinesPagesAndTheThumb)
{
    HWND top = Make(0, WS_POPUP | WS_VISIBLE | WS_VSCROLL, {100, 100, 300, 300}, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    Pump();
    int x = 300 - 8;
    auto click = [&](int y) {
        log.clear();
        InjectMouse(WM_LBUTTONDOWN, POINT{x, y});
        InjectMouse(WM_LBUTTONUP, POINT{x, y});
        Pump();
        std::vector<WPARAM> codes;
        for (auto& m : log)
            if (m.hwnd == top && m.msg == WM_VSCROLL)
                codes.push_back(LOWORD(m.wParam));
        return codes;
    };
    EXPECT_EQ(click(105), (std::vector<WPARAM>{SB_LINEUP, SB_ENDSCROLL}));
    EXPECT_EQ(click(295), (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(click(250), (std::vector<WPARAM>{SB_PAGEDOWN, SB_ENDSCROLL}));
    // Dragging the thumb (at the top) to the end of the track.
    log.clear();
    InjectMouse(WM_LBUTTONDOWN, POINT{x, 118});
    Pump();  // the thumb takes the mouse
    InjectMouse(WM_MOUSEMOVE, POINT{x, 400});
    InjectMouse(WM_LBUTTONUP, POINT{x, 400});
    Pump();
    std::vector<std::pair<WPARAM, int>> seen;
    for (auto& m : log)
        if (m.hwnd == top && m.msg == WM_VSCROLL)
            seen.emplace_back(LOWORD(m.wParam), static_cast<SHORT>(HIWORD(m.wParam)));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(static_cast<WPARAM>(SB_THUMBTRACK), 90));
    EXPECT_EQ(seen[1], std::make_pair(static_cast<WPARAM>(SB_THUMBPOSITION), 90));
    EXPECT_EQ(seen[2].first, static_cast<WPARAM>(SB_ENDSCROLL));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(NcPaintTest, CaptionShowsTheTitleAndFollowsActivation)
{
    HWND top = Make(0, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, {0, 0, 240, 120}, nullptr);
    Pump();
    // The caption's gradient starts in the caption colour (give or take
    // the gradient's rounding).
    auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
               std::abs(GetBValue(a) - GetBValue(b)) <= 2;
    };
    int y = GetSystemMetrics(SM_CYDLGFRAME) + 3;
    EXPECT_TRUE(near(SurfacePixel(top, 5, y), GetSysColor(COLOR_ACTIVECAPTION)));
    HWND other = Make(0, WS_POPUP | WS_VISIBLE, {300, 0, 400, 100}, nullptr);
    SetActiveWindow(other);
    EXPECT_TRUE(near(SurfacePixel(top, 5, y), GetSysColor(COLOR_INACTIVECAPTION)));
    SetActiveWindow(top);
    EXPECT_TRUE(near(SurfacePixel(top, 5, y), GetSysColor(COLOR_ACTIVECAPTION)));
}

}  // namespace
