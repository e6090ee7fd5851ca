// The wait window on an X display: shown topmost without taking the focus,
// painted with its grey frame and light face, and closed by a click that
// xdotool makes.
#include "ui/controls/waitwindow/waitwindow.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

class X11WaitWindowTest : public X11Test {};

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

}  // namespace
}  // namespace x11test
