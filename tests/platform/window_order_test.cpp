// The order of windows as the user sees it: overlapping children paint and
// take the mouse by z-order; the popup of an owner that was active last.
#include "window_test_support.h"

namespace {

// Fills its client area with the colour kept in its user data.
LRESULT CALLBACK SolidProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongA(h, GWL_USERDATA)));
        FillRect(dc, &rc, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    WindowTest::log.push_back({h, m, w, l});
    return DefWindowProcA(h, m, w, l);
}

}  // namespace

TEST_F(WindowTest, OverlappingChildrenPaintAndHitByZOrder)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = SolidProc;
    wc.lpszClassName = "ZOrderSolid";
    RegisterClassA(&wc);
    HWND top =
        CreateWindowExA(0, "ZOrderSolid", "", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    SetWindowLongA(top, GWL_USERDATA, RGB(255, 255, 255));
    auto child = [&](int x, COLORREF colour) {
        HWND h =
            CreateWindowExA(0, "ZOrderSolid", "", WS_CHILD | WS_VISIBLE, x, x, 40, 40, top, nullptr, nullptr, nullptr);
        SetWindowLongA(h, GWL_USERDATA, static_cast<LONG_PTR>(colour));
        return h;
    };
    const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
    HWND first = child(10, kRed);    // created first: on top
    HWND second = child(30, kBlue);  // overlaps first at 30..50
    const POINT overlap{35, 35};

    struct Step {
        const char* what;
        HWND raise;  // brought to the top before repainting (null: none)
        HWND expected;
        COLORREF colour;
    };
    const Step steps[] = {
        {"creation order", nullptr, first, kRed},
        {"second raised", second, second, kBlue},
        {"first raised again", first, first, kRed},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.raise)
            SetWindowPos(s.raise, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        UpdateWindow(top);
        EXPECT_EQ(SurfacePixel(top, overlap.x, overlap.y), s.colour);
        EXPECT_EQ(ChildWindowFromPoint(top, overlap), s.expected);
        // Outside the overlap each child shows itself.
        EXPECT_EQ(SurfacePixel(top, 15, 15), kRed);
        EXPECT_EQ(SurfacePixel(top, 65, 65), kBlue);
        EXPECT_EQ(SurfacePixel(top, 75, 5), RGB(255, 255, 255));
    }
    DestroyWindow(top);
    ReleaseWindowSurface(top);
    UnregisterClassA("ZOrderSolid", nullptr);
}

TEST_F(WindowTest, LastActivePopupFollowsActivation)
{
    HWND main = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    auto popup = [&](HWND owner) {
        HWND h =
            CreateWindowExA(0, kClass, "popup", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, owner, nullptr, nullptr, nullptr);
        created.push_back(h);
        return h;
    };
    SetActiveWindow(main);
    EXPECT_EQ(GetLastActivePopup(main), main);  // no popups yet
    HWND dialog = popup(main);
    HWND nested = popup(dialog);  // owned by the dialog: main's popup too
    SetActiveWindow(dialog);
    EXPECT_EQ(GetLastActivePopup(main), dialog);
    SetActiveWindow(nested);
    EXPECT_EQ(GetLastActivePopup(main), nested);
    // Another application window does not change main's answer.
    SetActiveWindow(other);
    EXPECT_EQ(GetLastActivePopup(main), nested);
    EXPECT_EQ(GetLastActivePopup(other), other);
    SetActiveWindow(main);
    EXPECT_EQ(GetLastActivePopup(main), main);
    SetActiveWindow(nested);
    // A destroyed popup no longer counts.
    SetActiveWindow(other);
    DestroyWindow(nested);
    EXPECT_EQ(GetLastActivePopup(main), main);
    EXPECT_EQ(GetLastActivePopup(reinterpret_cast<HWND>(0x4)), nullptr);
}
