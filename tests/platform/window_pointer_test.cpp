// The pointer: TrackMouseEvent's leave and hover messages, the horizontal
// wheel, and cursors made from bitmaps.
#include "window_test_support.h"

#include "platform/window/winstate.h"

namespace {

TEST_F(WindowTest, TrackedWindowHearsLeaveAndHover)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    HWND a = Child(top, 1, {10, 10, 90, 90});
    HWND b = Child(top, 2, {110, 10, 190, 90});
    InjectMouse(WM_MOUSEMOVE, POINT{50, 50});
    Pump();
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE | TME_HOVER, a, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&t));
    TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&q));
    EXPECT_EQ(q.hwndTrack, a);
    EXPECT_EQ(q.dwFlags, static_cast<DWORD>(TME_LEAVE | TME_HOVER));
    // Small moves inside the hover square do not restart the hover time.
    log.clear();
    InjectMouse(WM_MOUSEMOVE, POINT{51, 50});
    AdvanceVirtualClock(400);
    Pump();
    auto hover = First(a, WM_MOUSEHOVER);
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->lParam, MAKELPARAM(41, 40));  // client coordinates
    // Hover comes once; the leave comes when the mouse goes to b.
    log.clear();
    AdvanceVirtualClock(1000);
    InjectMouse(WM_MOUSEMOVE, POINT{150, 50});
    Pump();
    EXPECT_FALSE(First(a, WM_MOUSEHOVER));
    EXPECT_TRUE(First(a, WM_MOUSELEAVE));
    EXPECT_FALSE(First(b, WM_MOUSELEAVE));
    q = TRACKMOUSEEVENT{sizeof q, TME_QUERY, nullptr, 0};
    TrackMouseEvent(&q);
    EXPECT_EQ(q.hwndTrack, nullptr);
    // Asked while the mouse is elsewhere, the leave comes at once.
    log.clear();
    t = TRACKMOUSEEVENT{sizeof t, TME_LEAVE, a, 0};
    TrackMouseEvent(&t);
    Pump();
    EXPECT_TRUE(First(a, WM_MOUSELEAVE));
    // Cancelled, nothing comes.
    log.clear();
    t = TRACKMOUSEEVENT{sizeof t, TME_LEAVE, b, 0};
    TrackMouseEvent(&t);
    t.dwFlags = TME_LEAVE | TME_CANCEL;
    TrackMouseEvent(&t);
    InjectMouse(WM_MOUSEMOVE, POINT{50, 50});
    Pump();
    EXPECT_FALSE(First(b, WM_MOUSELEAVE));
    // Leaving the display altogether counts as leaving.
    t = TRACKMOUSEEVENT{sizeof t, TME_LEAVE, a, 0};
    TrackMouseEvent(&t);
    log.clear();
    winsys::MouseLeftDisplay();
    Pump();
    EXPECT_TRUE(First(a, WM_MOUSELEAVE));
    // Where the pointer went, when the display says, is the cursor's place.
    const POINT away{700, 500};
    winsys::MouseLeftDisplay(&away);
    POINT now{};
    GetCursorPos(&now);
    EXPECT_EQ(now.x, 700);
    EXPECT_EQ(now.y, 500);
}

TEST_F(WindowTest, HorizontalWheelGoesToTheFocusAndUpToTheParent)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    HWND child = Child(top, 1, {10, 10, 90, 90});
    SetFocus(child);
    log.clear();
    EXPECT_TRUE(InjectMouse(WM_MOUSEHWHEEL, POINT{50, 50}, static_cast<DWORD>(static_cast<WORD>(-WHEEL_DELTA))));
    Pump();
    auto m = First(child, WM_MOUSEHWHEEL);
    ASSERT_TRUE(m);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m->wParam), -WHEEL_DELTA);
    EXPECT_TRUE(First(top, WM_MOUSEHWHEEL));  // the default passes it up
}

TEST(Cursors, CursorsFromPlanesAndBitmapsKeepTheirShape)
{
    // 16x16: the left half black, the right half transparent.
    WORD andPlane[16], xorPlane[16];
    for (int y = 0; y < 16; ++y) {
        andPlane[y] = 0xFF00;  // bytes in memory order: 0x00 then 0xFF
        xorPlane[y] = 0x0000;
    }
    HCURSOR c = CreateCursor(nullptr, 3, 4, 16, 16, andPlane, xorPlane);
    ASSERT_NE(c, nullptr);
    winsys::CursorPlanes shape;
    ASSERT_TRUE(winsys::CursorPlanesOf(c, &shape));
    EXPECT_EQ(shape.hotX, 3);
    EXPECT_EQ(shape.hotY, 4);
    EXPECT_EQ(shape.andMask[0], 0x00);
    EXPECT_EQ(shape.andMask[1], 0xFF);
    EXPECT_EQ(SystemCursorId(c), 0u);
    // From bitmaps: a white mask pixel is transparent, a white colour pixel white.
    HBITMAP mask = CreateBitmap(8, 8, 1, 32, nullptr), colour = CreateBitmap(8, 8, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    SetPixel(dc, 0, 0, RGB(255, 255, 255));
    SelectObject(dc, colour);
    SetPixel(dc, 1, 0, RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info{FALSE, 2, 2, mask, colour};
    HICON fromBitmaps = CreateIconIndirect(&info);
    ASSERT_NE(fromBitmaps, nullptr);
    ASSERT_TRUE(winsys::CursorPlanesOf(fromBitmaps, &shape));
    EXPECT_EQ(shape.andMask[0], 0x80);
    EXPECT_EQ(shape.xorMask[0], 0x40);
    DeleteObject(mask);
    DeleteObject(colour);
    EXPECT_TRUE(DestroyCursor(c));
    EXPECT_FALSE(winsys::CursorPlanesOf(c, &shape));
    EXPECT_FALSE(DestroyCursor(c));
    EXPECT_TRUE(DestroyIcon(fromBitmaps));
    EXPECT_TRUE(DestroyCursor(LoadCursorA(nullptr, IDC_ARROW)));  // the system's stay
    EXPECT_EQ(SystemCursorId(LoadCursorA(nullptr, IDC_ARROW)), 32512u);
}

}  // namespace

namespace {

TEST_F(WindowTest, AFocusChangeKeepsAHeldMouseButton)
{
    HWND top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    InjectMouse(WM_LBUTTONDOWN, POINT{50, 50});
    InjectKey(VK_SHIFT, true);
    Pump();
    ASSERT_LT(GetKeyState(VK_LBUTTON), 0);
    // The display reports the keyboard after the focus moved: no key down.
    winsys::ResyncKeyState({}, false);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    InjectMouse(WM_LBUTTONUP, POINT{50, 50});
    Pump();
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    DestroyWindow(top);
}

}  // namespace
