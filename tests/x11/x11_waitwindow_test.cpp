// The wait window on an X display: shown topmost without taking the focus,
// painted with its grey frame and light face, and closed by a click that
// xdotool makes.
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/dc.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

#include <cstdlib>

namespace x11test {
namespace {

class X11WaitWindowTest : public X11Test {};

constexpr COLORREF kRed = RGB(220, 0, 0);

// A plain red window the wait window hangs from; it counts its clicks.
struct RedPane : CGWnd {
    int clicks = 0;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnDraw(CGDC* dc, const RECT& client, const RECT&) override
    {
        FillSolidRect(dc->m_hDC, 0, 0, client.right, client.bottom, kRed);
    }
    void OnLButtonDown(UINT, int, int) override { ++clicks; }
};

TEST_F(X11WaitWindowTest, ShownOnTheScreenAndClosedByAClick)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    HWND focusBefore = GetFocus();
    CWaitWindow wait("Пожалуйста, подождите. Подготовка к печати.", -1, false);
    ASSERT_NE(wait.m_hWnd, nullptr);
    Settle();
    ASSERT_NE(X11WindowOf(wait.m_hWnd), 0u);
    RECT r{};
    GetWindowRect(wait.m_hWnd, &r);
    const RECT x = XGeometry(X11WindowOf(wait.m_hWnd));
    EXPECT_TRUE(EqualRect(&r, &x)) << x.left << "," << x.top << " " << x.right << "," << x.bottom;
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) - 32);
    EXPECT_EQ(GetFocus(), focusBefore);
    EXPECT_EQ(DifferingPixels(wait.m_hWnd, false), 0);
    EXPECT_EQ(ScreenPixel(POINT{r.left, r.top + 5}), 0xC0C0C0u);
    const uint32_t face = ScreenPixel(POINT{r.left + 4, r.top + 4});
    EXPECT_GT(face & 0xFF, 0xC0u);  // light, not the frame nor black

    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(POINT{r.left + 10, r.bottom - 5}) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return wait.m_hWnd == nullptr; }));
}

// The window region cuts an L of pixels from each corner: (0,0)-(3,1) and
// (0,1)-(1,3) at the top left, mirrored at the others. There the window
// below shows, and a click there reaches it.
TEST_F(X11WaitWindowTest, CutCornersShowAndPassClicksToTheWindowBelow)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    RedPane pane;
    ASSERT_TRUE(pane.CreateEx(0, "", WS_POPUP | WS_VISIBLE, 100, 150, 600, 200, nullptr, 0));
    UpdateWindow(pane.m_hWnd);
    CWaitWindow wait("Пожалуйста, подождите. Производится подключение к серверу баз данных.", &pane, -1, false);
    ASSERT_NE(wait.m_hWnd, nullptr);
    Settle();
    RECT r{};
    GetWindowRect(wait.m_hWnd, &r);
    EXPECT_EQ(r.right, 700 - 32);
    EXPECT_EQ(r.top, 150 + 14);
    const uint32_t red = Rgb(kRed);
    struct Probe {
        int x, y;  // from the corner, inward
        bool cut;
    };
    const Probe probes[] = {{0, 0, true},  {1, 0, true},  {2, 0, true},  {0, 1, true}, {0, 2, true},
                            {3, 0, false}, {1, 1, false}, {0, 3, false}, {5, 5, false}};
    const POINT corners[4] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
    const int dx[4] = {1, -1, 1, -1}, dy[4] = {1, 1, -1, -1};
    for (int c = 0; c < 4; ++c)
        for (const Probe& p : probes) {
            const POINT at{corners[c].x + dx[c] * p.x, corners[c].y + dy[c] * p.y};
            SCOPED_TRACE(testing::Message() << "corner " << c << " at " << p.x << "," << p.y);
            if (p.cut)
                EXPECT_EQ(ScreenPixel(at), red);
            else
                EXPECT_NE(ScreenPixel(at), red);
        }
    EXPECT_EQ(DifferingPixels(wait.m_hWnd, false), 0);
    const RECT around{r.left - 20, r.top - 20, r.right + 20, r.bottom + 20};
    ScreenShot("waitwindow-corners", &around);

    // The corner pixel belongs to the pane; inside the box the wait window
    // takes the click and closes.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(corners[0]) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return pane.clicks == 1; }));
    EXPECT_NE(wait.m_hWnd, nullptr);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(POINT{r.left + 3, r.top + 3}) + " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return wait.m_hWnd == nullptr; }));
    EXPECT_EQ(pane.clicks, 1);
    pane.DestroyWindow();
}

}  // namespace
}  // namespace x11test
