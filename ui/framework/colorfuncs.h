// Colour functions the controls shade with: darker, lighter and mixed
// COLORREFs, and shading an area of a DC pixel by pixel.
#pragma once

#include <cstdint>

#include "platform/gdi/wingdi.h"

// Each of red, green and blue lowered by `amount` (0..255), not below 0.
COLORREF DarkenColor(COLORREF colour, int amount);
// Each channel raised by `amount`, 255 when the sum reaches 256.
COLORREF LightenColor(COLORREF colour, int amount);
// Per channel b - trunc((b - a) * factor): factor 0 gives b, 1 gives a.
COLORREF MixColor(COLORREF a, double factor, COLORREF b);
// Darkens (negative amounts) or lightens (positive) each pixel of the
// width x height area at (x, y) by its amount; `amounts` holds one value a
// pixel, rows from the bottom up (the order of a bottom-up DIB).
void ApplyShadeMask(HDC dc, int x, int y, const int32_t* amounts, int width, int height);
