// Pictures made in memory for the drawing tests: a 24-bit bottom-up packed
// DIB, or the same as a BMP file image.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/wingdi.h"

// w x h pixels, pixel (x, y) (y from the top) coloured by `colour`.
template <class F>
std::vector<uint8_t> Dib24(int w, int h, F colour, bool file)
{
    const int stride = (w * 3 + 3) / 4 * 4;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::vector<uint8_t> out;
    if (file) {
        BITMAPFILEHEADER f{};
        f.bfType = 0x4D42;
        f.bfSize = static_cast<DWORD>(sizeof f + sizeof header + stride * h);
        f.bfOffBits = sizeof f + sizeof header;
        out.resize(sizeof f);
        std::memcpy(out.data(), &f, sizeof f);
    }
    const size_t at = out.size();
    out.resize(at + sizeof header + static_cast<size_t>(stride) * h);
    std::memcpy(out.data() + at, &header, sizeof header);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colour(x, y);
            uint8_t* p = out.data() + at + sizeof header + static_cast<size_t>(h - 1 - y) * stride + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return out;
}
