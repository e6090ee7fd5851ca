// A memory DC over a white 32-bit bitmap, for pixel assertions.
#pragma once

#include "platform/gdi/wingdi.h"

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

// Gives a test a white bitmap to draw on through a normal DC, then reads the result back as single
// pixels, as text or as a bounding box. Map and InkBox both read through At, which takes pixels
// from the cairo surface, while Clear paints through the DC. The setups at the end move a DC's
// origin or cut its clip, so that a test can repeat one drawing under each.
struct Canvas {
    Canvas(int width, int height) : w(width), h(height)
    {
        screen = CreateScreenDC();
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC, because a fresh memory DC would yield a monochrome bitmap.
        bitmap = CreateCompatibleBitmap(screen, width, height);
        old = SelectObject(dc, bitmap);
        Clear(RGB(255, 255, 255));
    }
    ~Canvas()
    {
        // The bitmap must leave the DC first, since deleting a selected object does not free it at
        // once.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        DeleteDC(screen);
    }
    // Painting obeys the DC's current origin and clip, so a full wipe needs them at their
    // defaults.
    void Clear(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // The bitmap's pixel, whatever the DC's mapping and clipping.
    COLORREF At(int x, int y) const
    {
        cairo_surface_t* s = GetDCSurface(dc);
        cairo_surface_flush(s);
        // The coordinates index memory directly and must lie inside the bitmap.
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    }
    // Rows of the canvas as text: '#' where the pixel is `ink`, '.' elsewhere.
    std::string Map(COLORREF ink, int x0, int y0, int x1, int y1) const
    {
        std::string s;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                s += At(x, y) == ink ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    // Bounding box of the pixels that are not `background` (empty when none).
    RECT InkBox(COLORREF background = RGB(255, 255, 255)) const
    {
        // Starts inside out so that the first ink pixel sets all four sides: a lone pixel at (2,
        // 1) gives {2, 1, 3, 2}.
        RECT r{w, h, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != background) {
                    if (x < r.left)
                        r.left = x;
                    if (y < r.top)
                        r.top = y;
                    if (x + 1 > r.right)
                        r.right = x + 1;
                    if (y + 1 > r.bottom)
                        r.bottom = y + 1;
                }
        if (r.right == 0)
            r = RECT{0, 0, 0, 0};
        return r;
    }
    int w, h;
    HDC screen, dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// Mappings and clippings under which fills must land on the same pixels.
struct DcSetup {
    const char* name;
    std::function<void(HDC)> apply;
};

inline const std::vector<DcSetup>& MappingAndClippingSetups()
{
    static const std::vector<DcSetup> setups = {
        {"plain", [](HDC) {}},
        {"viewport origin", [](HDC dc) { SetViewportOrgEx(dc, 7, -3, nullptr); }},
        {"clip region with a hole",
         [](HDC dc) {
             HRGN outer = CreateRectRgn(4, 4, 50, 30);
             HRGN hole = CreateRectRgn(15, 10, 25, 20);
             CombineRgn(outer, outer, hole, RGN_DIFF);
             // The DC takes a copy of the region, so both handles can be deleted here.
             SelectClipRgn(dc, outer);
             DeleteObject(outer);
             DeleteObject(hole);
         }},
        {"excluded corner", [](HDC dc) { ExcludeClipRect(dc, 0, 0, 20, 12); }},
    };
    return setups;
}
