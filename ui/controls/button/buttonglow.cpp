/*
 * Chooses a button's glow colour and blends it in place into pixels already painted. A pixel's
 * share of the glow grows with its darkness relative to the background and, in Hot mode, with its
 * distance from column x0 of the bottom row. No state is kept between calls.
 */
#include "ui/controls/button/buttonglow.h"

#include "platform/gdi/wingdi.h"

#include <algorithm>
#include <cmath>

COLORREF ButtonGlowColour(COLORREF own, int strip, int picture)
{
    if (own != 0)
        return own;
    if (strip == 131) {
        if (picture == 10)
            return RGB(228, 126, 0);
        if (picture == 27)
            return RGB(214, 58, 31);
        if (picture == 38)
            return RGB(156, 218, 0);
    }
    return RGB(48, 213, 254);
}

void ApplyButtonGlow(uint32_t* pixels, int w, int h, int x0, COLORREF background, COLORREF glow, ButtonGlowMode mode)
{
    if (!pixels || w <= 0 || h <= 0)
        return;
    // The background with each channel lowered by 32, wrapping in 8 bits.
    const int lr = (GetRValue(background) - 32) & 0xFF, lg = (GetGValue(background) - 32) & 0xFF,
              lb = (GetBValue(background) - 32) & 0xFF;
    const int loweredSum = lr + lg + lb;
    const double divisor = 255 - lr;
    const int glowChannel[3] = {GetRValue(glow), GetGValue(glow), GetBValue(glow)};
    for (int row = 0; row < h; ++row) {
        const int r = h - 1 - row;  // counted from the bottom edge
        for (int j = 0; j < w; ++j) {
            uint32_t& px = pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(j)];
            int c[3] = {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
                        static_cast<int>(px & 0xFF)};
            const double t = std::min(1.0, std::sqrt(double(j - x0) * (j - x0) + double(r) * r) / h);
            // Not limited above: background RGB(240, 240, 240) is lowered to 208, so white gives 1
            // - 47/47 = 0, 208 grey gives 1 and black about 5.4.
            const double k =
                divisor == 0 ? 0.0 : std::max(0.0, 1 - double(c[0] + c[1] + c[2] - loweredSum) / 3 / divisor);
            double weight;
            if (mode == ButtonGlowMode::Pressed) {
                weight = 0.3 * k;
            } else if (mode == ButtonGlowMode::Hot) {
                // At the centre the lift is 40 and the tint 0; from distance h outwards the lift
                // is 0 and the tint full.
                const int lift = static_cast<int>(40 * (1 - t));
                for (int& v : c)
                    v = std::min(255, v + lift);
                weight = 0.3 * k * static_cast<int>(255 * t) / 255;
            } else {
                weight = 0.1 * k;
            }
            // On dark pixels weight can pass 1 (0.3 * 5.4 = 1.6), so the blend is clamped to keep
            // each channel in its byte.
            for (int i = 0; i < 3; ++i)
                c[i] = std::clamp(static_cast<int>(c[i] * (1 - weight) + glowChannel[i] * weight), 0, 255);
            px = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]);
        }
    }
}
