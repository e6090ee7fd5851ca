// The drawing primitives of the framework's flat, lightly shaded look: a
// one-pixel 3D frame, a line, a translucent frame with cut corners drawn
// through per-pixel alpha, and gradient fills of rectangles and of boxes
// with rounded corners. Every GDI object they make is deleted before they
// return.
#pragma once

#include "platform/gdi/wingdi.h"

// A two-colour gradient over the rectangle: top to bottom when
// `vertical`, else left to right.
void GradientFillTwo(HDC dc, const RECT* rect, COLORREF from, COLORREF to, bool vertical);

// A memory DC with a bitmap compatible with a target, for painting
// off-screen and copying the result at once; everything goes with it.
class CGOffscreenDC {
public:
    CGOffscreenDC(HDC target, int width, int height);
    ~CGOffscreenDC();
    CGOffscreenDC(const CGOffscreenDC&) = delete;
    CGOffscreenDC& operator=(const CGOffscreenDC&) = delete;
    HDC Get() const { return m_dc; }
    bool IsValid() const { return m_dc && m_bitmap; }
    // BitBlt of the whole bitmap to (x, y) of the target.
    void CopyTo(HDC target, int x = 0, int y = 0) const;

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    int m_width, m_height;
};

// One-pixel edges: top and left in `topLeft`, then right (x = right - 1)
// and bottom (y = bottom - 1) in `bottomRight`.
void Draw3dRect(HDC dc, const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
// A solid line of that width and colour.
void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width);
// A translucent box: its outermost pixels in the frame colour at
// `frameAlpha`, the rest in the inner colour at `innerAlpha`, and each
// corner cut diagonally `corner` pixels deep (fully transparent outside the
// diagonal, the frame colour on it). Nothing when the box is narrower or
// lower than the corner.
void DrawAlphaFrame(HDC dc, int left, int top, int right, int bottom, int corner, COLORREF inner, BYTE innerAlpha,
                    COLORREF frame, BYTE frameAlpha);
// Top to bottom: white to the colour in the upper half, then the colour
// darkened by `amount2` to the colour darkened by `amount1` in the lower.
void DrawGradientRect(HDC dc, COLORREF colour, const RECT* rect, int amount1, int amount2);
// The same from left to right.
void DrawGradientRectH(HDC dc, COLORREF colour, const RECT* rect, int amount1, int amount2);
// Corners of DrawGradientBox to round.
#define GBOX_TOPLEFT 0x1u
#define GBOX_TOPRIGHT 0x2u
#define GBOX_BOTTOMLEFT 0x4u
#define GBOX_BOTTOMRIGHT 0x8u
#define GBOX_ALLCORNERS 0xFu
// A box filled plainly (the colour darkened by `amount2`) or with a
// gradient (vertical: DrawGradientRect, else DrawGradientRectH), with a
// one-pixel frame unless `noFrame`; each rounded corner leaves the corner
// pixel and its two neighbours along the edges untouched.
void DrawGradientBox(HDC dc, const RECT* rect, COLORREF colour, COLORREF frameColour, UINT roundCorners, bool gradient,
                     int amount1, int amount2, bool vertical, bool noFrame);
