// Colour functions the controls shade with: darker, lighter and mixed
// COLORREFs, shading an area of a DC pixel by pixel, and a gradient from a
// colour's lighter shade to the colour.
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
// A gradient over the rectangle from the colour lightened by `amount` at
// its top-left corner to the colour itself at its bottom-right corner:
// left to right for mode 0 (GRADIENT_FILL_RECT_H), top to bottom for mode
// 1 (GRADIENT_FILL_RECT_V); other modes draw nothing.
void GradientFillRect(HDC dc, COLORREF colour, const RECT* rect, int mode, int amount);
