// Window DCs: children draw into their top-level window's surface, at their
// place and inside their area.
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>

namespace {

COLORREF SurfacePixel(HWND w, int x, int y)
{
    cairo_surface_t* s = GetWindowSurface(w);
    cairo_surface_flush(s);
    auto* row =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    uint32_t p = row[x];
    return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
}

TEST(GdiWindow, ChildDCDrawsIntoTheTopLevelSurface)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GdiWindowProbe";
    RegisterClassA(&wc);
    HWND top = CreateWindowExA(0, "GdiWindowProbe", "", WS_POPUP, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND child =
        CreateWindowExA(0, "GdiWindowProbe", "", WS_CHILD | WS_VISIBLE, 10, 5, 20, 10, top, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    RECT all{-100, -100, 100, 100};
    HDC topDC = GetWindowDC(top);
    FillRect(topDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(top, topDC);
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    EXPECT_EQ(SurfacePixel(top, 10, 5), RGB(0, 0, 0));
    EXPECT_EQ(SurfacePixel(top, 29, 14), RGB(0, 0, 0));
    EXPECT_NE(SurfacePixel(top, 30, 14), RGB(0, 0, 0));  // beyond the child
    EXPECT_NE(SurfacePixel(top, 9, 5), RGB(0, 0, 0));
    DestroyWindow(top);
    ReleaseWindowSurface(top);
    UnregisterClassA("GdiWindowProbe", nullptr);
}

// A window still open when the process exits goes before the static
// tables do, and its surface with it (else the surface is never freed).
TEST(GdiWindow, AWindowOpenAtExitTakesItsSurfaceAlong)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, the window on its main thread
    EXPECT_EXIT(
        {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "GdiWindowAtExit";
            RegisterClassA(&wc);
            HWND top = CreateWindowExA(0, "GdiWindowAtExit", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr,
                                       nullptr, nullptr);
            // Data of its own: a null one would only clear the key.
            static const cairo_user_data_key_t key{};
            static char data = 0;
            cairo_surface_set_user_data(GetWindowSurface(top), &key, &data,
                                        [](void*) { std::fputs("surface freed\n", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "surface freed");
}

}  // namespace
