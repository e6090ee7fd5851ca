/*
 * Paints a row of equal blocks under a temporary clip region and works out which block a
 * percentage reaches.
 */
#include "ui/controls/progress/progressblocks.h"

#include "ui/controls/progress/clipregionsaver.h"

void DrawProgressBlocks(HDC dc, const RECT& area, int last, int blockWidth, int space, int height, COLORREF colour)
{
    if (!dc || blockWidth + space <= 0)
        return;
    ClipRegionSaver clip(CreateRectRgnIndirect(&area));
    clip.Select(dc);
    HBRUSH blocks = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(dc, blocks);
    for (int i = 0; i <= last; ++i) {
        const int x = area.left + i * (blockWidth + space);
        if (x >= area.right)
            break;  // clipped away anyway
        PatBlt(dc, x, area.top, blockWidth, height, PATCOPY);
    }
    // The brush must leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(blocks);
    clip.Restore();
}

// Blocks of 10 with gaps of 2 over 320 pixels at 50 % give 16000 / 1200 = 13, so 14 blocks are
// drawn.
int LastProgressBlock(int width, int percent, int blockWidth, int space)
{
    const int step = (blockWidth + space) * 100;
    return step > 0 ? width * percent / step : 0;
}
