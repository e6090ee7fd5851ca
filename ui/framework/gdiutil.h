// GDI helpers shared by frames, window moving and the image list: the
// halftone brush, the inverted drag frame, DIBs with one colour replaced,
// and two rectangle functions.
#pragma once

#include "platform/gdi/wingdi.h"

#include <cstdint>

// One process-wide 8 by 8 checkerboard pattern brush, made on first use
// and kept; null when its bitmap cannot be made.
HBRUSH GetHalftoneBrush();

// Draws the frame of `rect` (bands of the given thickness along its edges)
// by inverting a pattern, and removes the last frame in the same step: with
// one brush only the pixels in one frame but not the other are inverted.
// A thickness of 0 gives no frame, so drawing the same frame again with no
// new frame erases it. Null brushes are the halftone brush.
void DrawDragRect(HDC dc, const RECT* rect, SIZE thickness, const RECT* lastRect, SIZE lastThickness, HBRUSH brush,
                  HBRUSH lastBrush);
// The same on the window's DC, or in screen coordinates for no window.
void DrawDragRectOnWindow(const RECT* rect, SIZE thickness, const RECT* lastRect, SIZE lastThickness, HBRUSH brush,
                          HBRUSH lastBrush, HWND window);

// Replaces the old colour by the new one in a 24- or 32-bit DIB (a
// BITMAPINFOHEADER followed by its pixels), in place, then answers a
// screen-compatible bitmap made from it (null when none can be made). Old
// colour -1 is white and -2 the colour of the first pixel; new colour -1 is
// the system button face. DIBs of other depths keep their pixels.
HBITMAP CreateBitmapReplacingColor(BITMAPINFOHEADER* dib, COLORREF newColour, COLORREF oldColour);

// The bitmap of a DIB resource's bytes: copies them (the resource stays as
// it is), gives the DIB's width and height, and runs
// CreateBitmapReplacingColor on the copy. Null for no or too few bytes.
// The resource lookup itself is the caller's.
HBITMAP CreateBitmapFromDibReplacingColor(const void* dib, uint32_t size, COLORREF newColour, COLORREF oldColour,
                                          int* width, int* height);

// The header of an uncompressed 32-bit DIB: bottom-up for a positive
// height, top-down for a negative one.
BITMAPINFO DibHeader32(int width, int height);

// The window region of a small rounded box of the given size: each corner
// loses `cut` pixels of its edge row and the `cut` - 1 pixels of its edge
// column next to them (the tooltip cuts 2, the wait window 3).
HRGN CreateCutCornersRgn(int width, int height, int cut);

void NormalizeRect(RECT* rect);
// Moves the left and top edges out by the first two amounts and the right
// and bottom edges out by the last two.
void InflateRectSides(RECT* rect, int left, int top, int right, int bottom);
