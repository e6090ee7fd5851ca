/*
 * Computes shades of a colour and applies shading to a device context. The colour functions work
 * on red, green and blue separately and keep sums within a byte. ApplyShadeMask copies the area
 * into a memory bitmap, changes its bytes and copies it back.
 */
#include "ui/framework/colorfuncs.h"

#include <algorithm>

#include "ui/framework/drawprims.h"
#include "ui/framework/gdiutil.h"

namespace {

COLORREF PerChannel(COLORREF colour, int (*f)(int channel, int amount), int amount)
{
    // RGB keeps only the low byte of each value, so f must clamp its result to 0..255.
    return RGB(f(GetRValue(colour), amount), f(GetGValue(colour), amount), f(GetBValue(colour), amount));
}

}  // namespace

COLORREF DarkenColor(COLORREF colour, int amount)
{
    return PerChannel(
        colour, [](int c, int a) { return std::max(0, c - a); }, amount);
}

COLORREF LightenColor(COLORREF colour, int amount)
{
    return PerChannel(
        colour, [](int c, int a) { return std::min(255, c + a); }, amount);
}

COLORREF MixColor(COLORREF a, double factor, COLORREF b)
{
    // Truncation is toward zero: ca 0, cb 5 and factor 0.5 give 5 - 2 = 3.
    auto mix = [factor](int ca, int cb) { return cb - static_cast<int>((cb - ca) * factor); };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

void ApplyShadeMask(HDC dc, int x, int y, const int32_t* amounts, int width, int height)
{
    if (!dc || !amounts || width <= 0 || height <= 0)
        return;
    const BITMAPINFO info = DibHeader32(width, height);  // bottom-up, as the amounts are ordered
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits)
        return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, section);
    BitBlt(mem, 0, 0, width, height, dc, x, y, SRCCOPY);
    auto* pixel = static_cast<uint8_t*>(bits);
    // At 32 bits a pixel the rows have no padding, so one running pointer covers the whole bitmap.
    for (int i = 0; i < width * height; ++i, pixel += 4) {
        const int amount = amounts[i];
        if (amount == 0)
            continue;
        // The fourth byte of the pixel is left alone.
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<uint8_t>(std::clamp(pixel[c] + amount, 0, 255));
    }
    BitBlt(dc, x, y, width, height, mem, 0, 0, SRCCOPY);
    // The section must be deselected before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(section);
}

void GradientFillRect(HDC dc, COLORREF colour, const RECT* rect, int mode, int amount)
{
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)
        return;
    GradientFillTwo(dc, rect, LightenColor(colour, amount), colour, mode == GRADIENT_FILL_RECT_V);
}
