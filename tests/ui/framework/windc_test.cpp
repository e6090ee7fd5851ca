// Device contexts borrowed from a window object.
#include "ui/framework/windc.h"

#include "wnd_fixture.h"

#include <cairo.h>

namespace {

class WindowDCs : public FrameworkWindowTest {
protected:
    // Reads a pixel from the window's surface after flushing pending drawing. The stride counts
    // bytes, so it is added before the cast to 32-bit pixels. Red sits in the high colour byte
    // there but in the low one of a COLORREF, hence the shifts.
    static COLORREF Pixel(HWND w, int x, int y)
    {
        cairo_surface_t* s = GetWindowSurface(w);
        cairo_surface_flush(s);
        auto* row =
            reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        uint32_t p = row[x];
        return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    }
};

TEST_F(WindowDCs, ClientAndWindowOrigins)
{
    // The child draws on the top window's surface, so both rectangles below are in that surface's
    // coordinates.
    CGWnd top, child;
    ASSERT_TRUE(top.CreateEx(0, "top", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 80, 60, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 10, 30, 20, &top, 0));
    RECT client{}, window{};
    HWND root = nullptr;
    ASSERT_TRUE(GetWindowSurfaceGeometry(child.m_hWnd, &root, &client, &window));
    ASSERT_EQ(root, top.m_hWnd);
    ASSERT_NE(client.left, window.left);  // the border sets the client area in

    {
        CGWindowDC whole(&top);
        ASSERT_NE(whole.m_hDC, nullptr);
        EXPECT_EQ(whole.m_hWnd, top.m_hWnd);
        // White over everything gives the later check for clipped drawing a known colour.
        whole.FillSolidRect(0, 0, 80, 60, RGB(255, 255, 255));
    }
    {
        // Each wrapper lives in its own block, so its DC is released before the next one is taken.
        CGWindowDC dc(&child);
        EXPECT_EQ(dc.m_hAttribDC, dc.m_hDC);
        dc.FillSolidRect(0, 0, 1, 1, RGB(255, 0, 0));
    }
    {
        CGClientDC dc(&child);
        EXPECT_EQ(dc.m_hWnd, child.m_hWnd);
        dc.FillSolidRect(0, 0, 1, 1, RGB(0, 0, 255));
        // Drawing is clipped to the child's client area.
        dc.FillSolidRect(-5, -5, 1, 1, RGB(0, 255, 0));
    }
    EXPECT_EQ(Pixel(top.m_hWnd, window.left, window.top), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(top.m_hWnd, client.left, client.top), RGB(0, 0, 255));
    // Without clipping the green pixel would have landed here, outside the child but inside the
    // top window.
    EXPECT_EQ(Pixel(top.m_hWnd, client.left - 5, client.top - 5), RGB(255, 255, 255));
    top.DestroyWindow();
}

TEST_F(WindowDCs, WithoutAWindowTheScreen)
{
    CGWnd none;
    // A null pointer and an object that has no window yet must both lead to the screen DC.
    for (CGWnd* w : {static_cast<CGWnd*>(nullptr), &none}) {
        CGClientDC dc(w);
        EXPECT_EQ(dc.m_hWnd, nullptr);
        ASSERT_NE(dc.m_hDC, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc.m_hDC, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    }
}

TEST_F(WindowDCs, DetachedDCIsTheCallersToRelease)
{
    CGWnd top;
    ASSERT_TRUE(top.CreateEx(0, "top", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, 0));
    HDC kept = nullptr;
    {
        CGClientDC dc(&top);
        // Detach clears both handles, so the destructor has nothing to release and the caller must
        // call ReleaseDC.
        kept = dc.Detach();
        EXPECT_EQ(dc.m_hDC, nullptr);
        EXPECT_EQ(dc.m_hAttribDC, nullptr);
    }
    // Still usable after the wrapper went.
    EXPECT_TRUE(FillSolidRect(kept, 0, 0, 2, 2, RGB(1, 2, 3)));
    // A result of 1 shows that the DC was still held until now.
    EXPECT_EQ(ReleaseDC(top.m_hWnd, kept), 1);
    EXPECT_EQ(Pixel(top.m_hWnd, 1, 1), RGB(1, 2, 3));
    top.DestroyWindow();
}

}  // namespace
