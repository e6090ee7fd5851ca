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
    InstallWindowDCs();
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
