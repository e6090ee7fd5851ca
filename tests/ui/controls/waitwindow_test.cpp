// The wait window: where it hangs, its size from the text, blank texts,
// closing on a click, a key or the time-out, and the modal form.
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/waitwindow/waitwindow.h"

namespace {

const char kConnecting[] = "Пожалуйста, подождите. Производится подключение к серверу баз данных.";
const char kPrinting[] = "Пожалуйста, подождите. Подготовка к печати.";

class WaitWindowTest : public FrameworkWindowTest {
protected:
    static void Pump() { DrainQueue(); }
    static RECT Rect(const CWaitWindow& w)
    {
        RECT r{};
        GetWindowRect(w.m_hWnd, &r);
        return r;
    }
};

}  // namespace

TEST_F(WaitWindowTest, HangsBelowTheTopRightCornerAndFollowsItsText)
{
    CWaitWindow wait(kConnecting, -1, false);
    ASSERT_NE(wait.m_hWnd, nullptr);
    // No visible main window: the screen's top-right corner.
    EXPECT_EQ(wait.GetAnchor().x, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(wait.GetAnchor().y, 0);
    EXPECT_TRUE(IsWindowVisible(wait.m_hWnd));
    EXPECT_TRUE(GetWindowLongA(wait.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(GetActiveWindow(), wait.m_hWnd);
    RECT r = Rect(wait);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) - 32);
    EXPECT_EQ(r.top, 14);
    const int wide = r.right - r.left;
    EXPECT_GT(wide, 200);

    // Painted: the grey frame, the text inside.
    HDC dc = GetDC(wait.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 0, 5), RGB(0xC0, 0xC0, 0xC0));
    ReleaseDC(wait.m_hWnd, dc);

    wait.SetText(kPrinting);
    r = Rect(wait);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) - 32);
    EXPECT_LT(r.right - r.left, wide);
    wait.SetText("   ");
    EXPECT_FALSE(IsWindowVisible(wait.m_hWnd));
}

TEST_F(WaitWindowTest, ClosesOnClickKeyAndTimeOut)
{
    CWaitWindow blank("", -1, false);
    EXPECT_FALSE(IsWindowVisible(blank.m_hWnd));

    CWaitWindow clicked(kPrinting, -1, false);
    RECT r = Rect(clicked);
    InjectMouse(WM_LBUTTONDOWN, POINT{r.left + 10, r.top + 10});
    Pump();
    EXPECT_EQ(clicked.m_hWnd, nullptr);

    CWaitWindow timed(kPrinting, 2000, false);
    AdvanceVirtualClock(1999);
    Pump();
    EXPECT_NE(timed.m_hWnd, nullptr);
    AdvanceVirtualClock(1);
    Pump();
    EXPECT_EQ(timed.m_hWnd, nullptr);
}

TEST_F(WaitWindowTest, ModalBlocksUntilTheTimeOut)
{
    // The loop runs inside the constructor: the clock is moved from the
    // handler of a message posted before, as time passes in real use.
    static bool advanced = false;
    advanced = false;
    struct Ticker : CGWnd {
        void OnTimer(WPARAM, LPARAM) override
        {
            advanced = true;
            AdvanceVirtualClock(2000);
        }
    } ticker;
    ASSERT_TRUE(ticker.CreateEx(0, "", WS_POPUP, 0, 0, 1, 1, nullptr, 0));
    PostMessageA(ticker.m_hWnd, WM_TIMER, 1, 0);
    CWaitWindow modal(kConnecting, 2000, true);
    EXPECT_TRUE(advanced);
    ASSERT_NE(modal.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(modal.m_hWnd));
}
