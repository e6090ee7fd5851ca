// Painting through the drawing layer's window DCs: the background brush of
// the class, and a paint handler that can only reach the invalid area.
#include "window_test_support.h"

#include "platform/gdi/wingdi.h"

namespace {
COLORREF PixelAt(HWND h, int x, int y)
{
    HDC dc = GetDC(h);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c;
}
}  // namespace

TEST_F(WindowTest, PaintReachesOnlyTheInvalidArea)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "TestFace";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        ASSERT_NE(RegisterClassA(&wc), 0);
        registered = true;
    }
    HWND h = Top(WS_POPUP | WS_BORDER | WS_VISIBLE, {10, 10, 110, 60}, "TestFace");
    Pump();
    // The first paint erased the whole client area with the class colour.
    EXPECT_EQ(PixelAt(h, 0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(h, 97, 47), GetSysColor(COLOR_BTNFACE));

    // The handler fills everything red; only the invalid rectangle changes.
    answer = [](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT all;
        GetClientRect(w, &all);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(w, &ps);
        return 0;
    };
    RECT part{20, 10, 30, 15};
    InvalidateRect(h, &part, FALSE);
    Pump();
    struct Probe {
        int x, y;
        bool red;
    };
    for (auto p : {Probe{20, 10, true}, Probe{29, 14, true}, Probe{19, 10, false}, Probe{30, 14, false},
                   Probe{25, 15, false}, Probe{0, 0, false}})
        EXPECT_EQ(PixelAt(h, p.x, p.y) == RGB(255, 0, 0), p.red) << p.x << "," << p.y;
    // With an erase the background comes first, then the handler.
    log.clear();
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_EQ(PixelAt(h, 0, 0), RGB(255, 0, 0));
    std::vector<UINT> seq = Messages(h);
    EXPECT_EQ(seq, (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
}

// A region invalidated is what BeginPaint lets the handler reach, and what
// GetUpdateRgn answers; validating part of it leaves the rest.
TEST_F(WindowTest, RegionsInvalidateValidateAndLimitPainting)
{
    HWND h = Top(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    Pump();
    answer = [](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_ERASEBKGND)
            return 1;
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT all{0, 0, 100, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(w, &ps);
        return 0;
    };
    HDC dc = GetDC(h);
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(h, dc);
    // An L: the left column and the bottom row.
    HRGN l = CreateRectRgn(0, 0, 10, 100), bottom = CreateRectRgn(0, 90, 100, 100);
    CombineRgn(l, l, bottom, RGN_OR);
    ASSERT_TRUE(InvalidateRgn(h, l, FALSE));
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(h, got, FALSE), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(got, l));
    // Validating the bottom row leaves the column.
    ValidateRgn(h, bottom);
    GetUpdateRgn(h, got, FALSE);
    EXPECT_TRUE(PtInRegion(got, 5, 50));
    EXPECT_FALSE(PtInRegion(got, 50, 95));
    RedrawWindow(h, nullptr, bottom, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(PixelAt(h, 5, 50), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(h, 50, 95), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(h, 50, 50), RGB(255, 255, 255));  // outside the L
    RECT none;
    EXPECT_FALSE(GetUpdateRect(h, &none, FALSE));
    EXPECT_EQ(InvalidateRgn(h, reinterpret_cast<HRGN>(static_cast<uintptr_t>(0x1234)), FALSE), FALSE);
    for (HRGN r : {l, bottom, got})
        DeleteObject(r);
}
