// The row of blocks both progress bars draw: blocks 0 to `last` (so one
// block at 0 %), each `blockWidth` wide and `height` high, one every
// `blockWidth + space` pixels from the area's left and top, in `colour`,
// clipped to the area (the last block is cut at its right edge).
#pragma once

#include "platform/gdi/wingdi.h"

void DrawProgressBlocks(HDC dc, const RECT& area, int last, int blockWidth, int space, int height, COLORREF colour);

// The number of the last block drawn for a percentage over a bar `width`
// pixels wide: width x percent / ((blockWidth + space) x 100), in integers.
int LastProgressBlock(int width, int percent, int blockWidth, int space);
