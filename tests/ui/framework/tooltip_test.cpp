// The shared tooltip window and a window's tooltip: one window for all
// tooltips, the delay and the ten seconds, the screen edge, empty texts,
// clicks on the tooltip and deactivation.
#include "ui/framework/tooltip.h"

#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd_dispatch.h"

namespace {

// Counts left-button presses that reach the owner, which is how a click passed on by the tooltip
// is detected.
struct Clicked : CGWnd {
    int clicks = 0;
    void OnLButtonDown(UINT, int, int) override { ++clicks; }
};

class ToolTipTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // The owner covers 100..400 by 100..300, so the cursor set below lies inside it.
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0));
        owner.EnableToolTips(TRUE);
        SetCursorPos(150, 150);
    }
    // Offers each message to the thread's filter first and dispatches only what the filter leaves.
    // The limit of 1000 keeps a message that is posted again and again from hanging the test.
    void Pump()
    {
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
            if (!thread.FilterMessage(&m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
    }
    // Moves the virtual clock and then delivers the timers that fell due. Without the pump the
    // tooltip would never see the time pass.
    void Tick(DWORD ms)
    {
        AdvanceVirtualClock(ms);
        Pump();
    }
    static RECT Rect(HWND h)
    {
        RECT r{};
        GetWindowRect(h, &r);
        return r;
    }
    CGWinThread thread;
    Clicked owner;
};

}  // namespace

TEST_F(ToolTipTest, ShowsAfterItsDelayBelowTheCursorAndHidesAfterTenSeconds)
{
    // The position -1, -1 means at the cursor, as the checks on the box below show; 300 is the
    // delay in milliseconds.
    owner.ShowToolTipAt(-1, -1, "Печать документа", 300);
    CTTip* tip = owner.m_toolTip;
    ASSERT_NE(tip, nullptr);
    HWND shared = CTTip::SharedWindow();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(tip->m_hWnd, shared);
    // The state reads 1 while the delay runs and 8 once the tooltip has been hidden.
    EXPECT_EQ(owner.m_toolTipState, 1);
    EXPECT_FALSE(IsWindowVisible(shared));
    // 299 and then 1 millisecond test both sides of the 300 millisecond delay.
    Tick(299);
    EXPECT_FALSE(IsWindowVisible(shared));
    Tick(1);
    EXPECT_TRUE(IsWindowVisible(shared));
    EXPECT_TRUE(GetWindowLongA(shared, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(GetActiveWindow(), shared);
    const RECT r = Rect(shared);
    EXPECT_EQ(r.left, 150);
    // The box lies half a cursor height below the hot spot, but at least 10 pixels: a 32-pixel
    // cursor gives 150 + 16 = 166, a 16-pixel one 150 + 10 = 160.
    EXPECT_EQ(r.top, 150 + std::max(10, GetSystemMetrics(SM_CYCURSOR) / 2));
    EXPECT_EQ(r.right - r.left, tip->GetBoxSize().cx);

    // Painted: the grey frame with cut corners, a light face.
    HDC dc = GetDC(shared);
    // Column 5 of the top row lies past the cut corner, so it shows the frame itself.
    EXPECT_EQ(GetPixel(dc, 5, 0), CTTip::kFrame);
    const COLORREF face = GetPixel(dc, 3, 3);
    EXPECT_GT(GetRValue(face), 0xE0);
    ReleaseDC(shared, dc);

    // Its window region: the box less (0,0)-(2,1) and (0,1)-(1,2) at each
    // corner, mirrored.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn fills an existing region, hence the empty one created first. Cut corners make
    // the shape more than one rectangle, so the result is COMPLEXREGION.
    ASSERT_EQ(GetWindowRgn(shared, shape), COMPLEXREGION);
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (POINT cut :
         {POINT{0, 0}, POINT{1, 0}, POINT{0, 1}, POINT{w - 1, 0}, POINT{w - 2, 0}, POINT{w - 1, 1}, POINT{0, h - 1},
          POINT{1, h - 1}, POINT{0, h - 2}, POINT{w - 1, h - 1}, POINT{w - 2, h - 1}, POINT{w - 1, h - 2}})
        EXPECT_FALSE(PtInRegion(shape, cut.x, cut.y)) << cut.x << "," << cut.y;
    for (POINT kept :
         {POINT{2, 0}, POINT{0, 2}, POINT{1, 1}, POINT{w - 3, 0}, POINT{w - 2, h - 2}, POINT{w / 2, h / 2}})
        EXPECT_TRUE(PtInRegion(shape, kept.x, kept.y)) << kept.x << "," << kept.y;
    // The cuts leave the middle of each side in place, so the bounding box still has the full size
    // of the window.
    RECT box{};
    GetRgnBox(shape, &box);
    EXPECT_EQ(box.right, w);
    EXPECT_EQ(box.bottom, h);
    DeleteObject(shape);

    // A click on it never activates it.
    EXPECT_EQ(SendMessageA(shared, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(shared), 0), MA_NOACTIVATE);

    // The ten seconds count from the moment of showing: 9999 + 1 milliseconds after it the box
    // goes.
    Tick(9999);
    EXPECT_TRUE(IsWindowVisible(shared));
    Tick(1);
    EXPECT_FALSE(IsWindowVisible(shared));
    EXPECT_EQ(owner.m_toolTipState, 8);
    EXPECT_EQ(CTTip::Current(), nullptr);
}

TEST_F(ToolTipTest, OneWindowServesEveryTooltip)
{
    CGWnd other;
    ASSERT_TRUE(other.CreateEx(0, "other", WS_POPUP | WS_VISIBLE, 500, 100, 100, 100, nullptr, 0));
    other.EnableToolTips(TRUE);
    owner.ShowToolTipAt(-1, -1, "Первый", 300);
    Tick(300);
    HWND shared = CTTip::SharedWindow();
    EXPECT_TRUE(owner.m_toolTip->IsShown());
    // Asking for the second tooltip takes the shared window from the first at once, before the
    // second's own delay has run. The first is left with a null handle.
    other.ShowToolTipAt(-1, -1, "Второй", 300);
    EXPECT_FALSE(owner.m_toolTip->IsShown()) << "the first is hidden";
    EXPECT_EQ(owner.m_toolTipState, 8);
    EXPECT_EQ(other.m_toolTip->m_hWnd, shared);
    EXPECT_EQ(owner.m_toolTip->m_hWnd, nullptr);
    EXPECT_EQ(CTTip::Current(), other.m_toolTip);

    // Near the right edge the box moves left to fit; a '#' breaks the line.
    other.HideToolTip();
    // Only three pixels remain to the right of the cursor, so the box has to shift until its right
    // side meets the screen edge.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 3, 400);
    other.ShowToolTipAt(-1, -1, "Сумма#без скидки", 300);
    Tick(300);
    const RECT r = Rect(shared);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(other.m_toolTip->GetText(), CString("Сумма\nбез скидки"));
    EXPECT_GT(r.bottom - r.top, 2 * 6 + 20) << "two lines";
}

TEST_F(ToolTipTest, BlankOrEmptyTextsShowNothing)
{
    owner.ShowToolTipAt(-1, -1, "Сохранить", 300);
    EXPECT_EQ(owner.m_toolTipState, 1);
    // The blank text arrives while the first tooltip is still waiting, so it must cancel that
    // wait: the state goes from 1 to 8 without a window being shown.
    owner.ShowToolTipAt(-1, -1, "   ", 300);
    EXPECT_EQ(owner.m_toolTipState, 8) << "a blank text only hides";
    EXPECT_FALSE(owner.m_toolTip->IsShown());

    // Built directly, without ShowToolTipAt, so the tooltip's own check for a missing text is
    // tested.
    CTTip bare(&owner);
    bare.SetPosition(10, 10);
    bare.SetFocus(true);
    EXPECT_FALSE(bare.IsWaiting()) << "no timer without a text";
    EXPECT_EQ(bare.m_hWnd, nullptr);
}

TEST_F(ToolTipTest, TheCursorRestingOnTheTooltipKeepsItInPlace)
{
    owner.ShowToolTipAt(200, 200, "Остаток", 300);
    // The box lies at (200, 200); the cursor is over it when the delay ends.
    SetCursorPos(205, 205);
    // The delay ends with the cursor on the box, so the tooltip goes on waiting and stays at 200.
    // Once the cursor has left, the next 300 milliseconds end the wait and the box moves to the
    // cursor at 150.
    Tick(300);
    EXPECT_TRUE(owner.m_toolTip->IsWaiting());
    EXPECT_EQ(Rect(CTTip::SharedWindow()).left, 200);
    SetCursorPos(150, 150);
    Tick(300);
    EXPECT_FALSE(owner.m_toolTip->IsWaiting());
    EXPECT_EQ(Rect(CTTip::SharedWindow()).left, 150);
}

TEST_F(ToolTipTest, AClickOnTheTooltipReachesTheWindowBelowAndDeactivationHides)
{
    owner.ShowToolTipAt(-1, -1, "Удалить строку", 300);
    Tick(300);
    HWND shared = CTTip::SharedWindow();
    ASSERT_TRUE(IsWindowVisible(shared));
    const RECT r = Rect(shared);
    // Four pixels in is past the cut corner, and the point is also over the owner, which must
    // receive the press.
    const POINT on{r.left + 4, r.top + 4};
    InjectMouse(WM_LBUTTONDOWN, on);
    Pump();
    EXPECT_FALSE(IsWindowVisible(shared));
    EXPECT_EQ(owner.clicks, 1);
    // Releases the button so that the second half of the test starts with no button held.
    InjectMouse(WM_LBUTTONUP, on);
    Pump();

    owner.ShowToolTipAt(-1, -1, "Удалить строку", 300);
    Tick(300);
    ASSERT_TRUE(IsWindowVisible(shared));
    // The handler is called directly, so the test does not depend on another window taking the
    // activation.
    owner.OnActivateTopLevel(MAKEWPARAM(WA_INACTIVE, 0), 0);
    EXPECT_FALSE(IsWindowVisible(shared));
    EXPECT_EQ(owner.m_toolTipState, 8);
}
