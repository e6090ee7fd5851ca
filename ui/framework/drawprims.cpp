/*
 * Draws the shaded look directly with GDI, using regions for cut corners, GradientFill for shading
 * and a temporary 32-bit bitmap where per-pixel alpha is needed. DrawGradientBox combines the
 * others: it clips away the rounded corners, fills, restores the caller's clip and blends a frame
 * on top with DrawAlphaFrame. The functions keep no state between calls and put back the objects
 * and clip they select. CGOffscreenDC instead holds its bitmap for its whole lifetime, so painting
 * goes to Get() first and CopyTo afterwards.
 */
#include "ui/framework/drawprims.h"

#include <cstdint>

#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/gdiutil.h"

namespace {

// A premultiplied 32-bit pixel (0xAARRGGBB).
uint32_t Premultiplied(COLORREF colour, BYTE alpha)
{
    // AlphaBlend expects each channel already scaled by its alpha: 200 at alpha 128 becomes 100.
    // At alpha 0 the whole pixel is 0, whatever the colour.
    const auto mul = [alpha](int channel) { return static_cast<uint32_t>(channel * alpha / 255); };
    // COLORREF keeps red in its low byte while the bitmap's pixels keep blue there, so the
    // channels are placed one by one instead of copied.
    return (uint32_t{alpha} << 24) | (mul(GetRValue(colour)) << 16) | (mul(GetGValue(colour)) << 8) |
           mul(GetBValue(colour));
}

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    // GradientFill takes 16-bit channels, so the byte goes into the high half: 255 becomes 0xFF00.
    v.Red = static_cast<COLOR16>(GetRValue(colour) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(colour) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(colour) << 8);
    return v;
}

// Two gradients split at the middle: white to the colour, then the colour
// darkened by amount 2 to the colour darkened by amount 1.
void SplitGradient(HDC dc, COLORREF colour, const RECT* r, int amount1, int amount2, bool vertical)
{
    if (!dc || !r)
        return;
    const COLORREF white = RGB(255, 255, 255);
    TRIVERTEX v[4];
    if (vertical) {
        // Integer division gives the odd row to the lower half: a height of 21 splits into 10 and
        // 11.
        const LONG middle = r->top + (r->bottom - r->top) / 2;
        v[0] = Vertex(r->left, r->top, white);
        v[1] = Vertex(r->right, middle, colour);
        v[2] = Vertex(r->left, middle, DarkenColor(colour, amount2));
        v[3] = Vertex(r->right, r->bottom, DarkenColor(colour, amount1));
    } else {
        const LONG middle = r->left + (r->right - r->left) / 2;
        v[0] = Vertex(r->left, r->top, white);
        v[1] = Vertex(middle, r->bottom, colour);
        v[2] = Vertex(middle, r->top, DarkenColor(colour, amount2));
        v[3] = Vertex(r->right, r->bottom, DarkenColor(colour, amount1));
    }
    // Each pair names opposite corners of one half. Vertices 1 and 2 both lie on the middle line
    // but differ in colour, which makes the sharp step there; a shared vertex would blend it away.
    GRADIENT_RECT g[2] = {{0, 1}, {2, 3}};
    GradientFill(dc, v, 4, g, 2, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

}  // namespace

void GradientFillTwo(HDC dc, const RECT* r, COLORREF from, COLORREF to, bool vertical)
{
    if (!dc || !r)
        return;
    TRIVERTEX v[2] = {Vertex(r->left, r->top, from), Vertex(r->right, r->bottom, to)};
    GRADIENT_RECT g{0, 1};
    GradientFill(dc, v, 2, &g, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

CGOffscreenDC::CGOffscreenDC(HDC target, int width, int height) : m_width(width), m_height(height)
{
    // With no target or an empty size the handles stay null, so IsValid is false and CopyTo does
    // nothing.
    if (!target || width <= 0 || height <= 0)
        return;
    m_dc = CreateCompatibleDC(target);
    // The bitmap is matched to the target, not to the new memory DC: that one still holds a
    // monochrome bitmap, and a match would be monochrome too.
    m_bitmap = m_dc ? CreateCompatibleBitmap(target, width, height) : nullptr;
    if (m_bitmap)
        m_old = SelectObject(m_dc, m_bitmap);
}

CGOffscreenDC::~CGOffscreenDC()
{
    // A bitmap cannot be deleted properly while selected, so the old one goes back first, then the
    // bitmap and last the DC are released.
    if (m_dc && m_old)
        SelectObject(m_dc, m_old);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
}

void CGOffscreenDC::CopyTo(HDC target, int x, int y) const
{
    if (IsValid() && target)
        BitBlt(target, x, y, m_width, m_height, m_dc, 0, 0, SRCCOPY);
}

void Draw3dRect(HDC dc, const RECT* r, COLORREF topLeft, COLORREF bottomRight)
{
    if (!dc || !r)
        return;
    const int w = r->right - r->left, h = r->bottom - r->top;
    // The first two edges stop one pixel short, leaving the top right and bottom left corners to
    // the second colour. In a box 10 by 6 the top edge covers x 0 to 8 and the right edge all 6
    // rows at x 9.
    FillSolidRect(dc, r->left, r->top, w - 1, 1, topLeft);
    FillSolidRect(dc, r->left, r->top, 1, h - 1, topLeft);
    FillSolidRect(dc, r->right - 1, r->top, 1, h, bottomRight);
    FillSolidRect(dc, r->left, r->bottom - 1, w, 1, bottomRight);
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width)
{
    if (!dc)
        return;
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    // The end point is not drawn: at width 1, a line from (0, 0) to (5, 0) covers x 0 to 4.
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawAlphaFrame(HDC dc, int left, int top, int right, int bottom, int corner, COLORREF inner, BYTE innerAlpha,
                    COLORREF frame, BYTE frameAlpha)
{
    const int w = right - left, h = bottom - top;
    if (!dc || w < corner || h < corner || w <= 0 || h <= 0)
        return;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem)
        return;
    // A negative height makes the bitmap top-down, so row 0 is the top one. Rows of 32-bit pixels
    // need no padding, which lets y * w + x address a pixel.
    const BITMAPINFO info = DibHeader32(w, -h);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        DeleteDC(mem);
        return;
    }
    auto* px = static_cast<uint32_t*>(bits);
    const uint32_t in = Premultiplied(inner, innerAlpha), edge = Premultiplied(frame, frameAlpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[y * w + x] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? edge : in;
    // Each corner cut along its diagonal: outside transparent, on it the
    // frame colour.
    for (int row = 0; row < corner; ++row)
        for (int col = 0; col < corner; ++col) {
            // The sum of row and column tells the side of the diagonal. With corner 2, (0,0),
            // (0,1) and (1,0) become transparent and (1,1) takes the frame colour; with corner 3,
            // six pixels are cleared and two lie on the diagonal.
            const int d = row + col;
            if (d > corner || (d == corner && (col < 1 || col > corner - 1)))
                continue;
            const uint32_t value = d < corner ? 0u : edge;
            // One corner is worked out and mirrored into the other three.
            const int xs[2] = {col, w - 1 - col}, ys[2] = {row, h - 1 - row};
            for (int x : xs)
                for (int y : ys)
                    px[y * w + x] = value;
        }
    HGDIOBJ old = SelectObject(mem, dib);
    // The constant alpha of 255 leaves the blending to the alpha of each pixel.
    AlphaBlend(dc, left, top, w, h, mem, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

void DrawGradientRect(HDC dc, COLORREF colour, const RECT* rect, int amount1, int amount2)
{
    SplitGradient(dc, colour, rect, amount1, amount2, true);
}

void DrawGradientRectH(HDC dc, COLORREF colour, const RECT* rect, int amount1, int amount2)
{
    SplitGradient(dc, colour, rect, amount1, amount2, false);
}

void DrawGradientBox(HDC dc, const RECT* rect, COLORREF colour, COLORREF frameColour, UINT roundCorners, bool gradient,
                     int amount1, int amount2, bool vertical, bool noFrame)
{
    if (!dc || !rect)
        return;
    const RECT& r = *rect;
    // The box less an L of three pixels at each rounded corner.
    HRGN clip = CreateRectRgnIndirect(&r);
    // dx and dy point from the corner pixel into the box. For a right edge at 50, the top right
    // call starts at x = 49 with dx = -1 and removes 49 and 48 in the top row and 49 in the row
    // below.
    const auto cut = [&](int x, int y, int dx, int dy) {
        const RECT parts[3] = {{x, y, x + 1, y + 1}, {x + dx, y, x + dx + 1, y + 1}, {x, y + dy, x + 1, y + dy + 1}};
        for (const RECT& p : parts) {
            HRGN pixel = CreateRectRgnIndirect(&p);
            CombineRgn(clip, clip, pixel, RGN_DIFF);
            DeleteObject(pixel);
        }
    };
    if (roundCorners & GBOX_TOPLEFT)
        cut(r.left, r.top, 1, 1);
    if (roundCorners & GBOX_TOPRIGHT)
        cut(r.right - 1, r.top, -1, 1);
    if (roundCorners & GBOX_BOTTOMLEFT)
        cut(r.left, r.bottom - 1, 1, -1);
    if (roundCorners & GBOX_BOTTOMRIGHT)
        cut(r.right - 1, r.bottom - 1, -1, -1);
    // GetClipRgn copies into a region that must already exist. It returns 1 only when the DC has a
    // clip; otherwise the restore passes null, which removes the clip set here.
    HRGN previous = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(dc, previous) == 1;
    // RGN_AND narrows the caller's clip instead of replacing it, so nothing is painted outside
    // what the caller allowed.
    ExtSelectClipRgn(dc, clip, RGN_AND);

    if (!gradient)
        FillSolidRect(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DarkenColor(colour, amount2));
    else if (vertical)
        DrawGradientRect(dc, colour, &r, amount1, amount2);
    else
        DrawGradientRectH(dc, colour, &r, amount1, amount2);

    // The frame keeps to the rectangle (and the clip the caller had); its
    // own cut corners spare the same pixels.
    SelectClipRgn(dc, hadClip ? previous : nullptr);
    HRGN box = CreateRectRgnIndirect(&r);
    ExtSelectClipRgn(dc, box, RGN_AND);
    // The inner alpha of 0 leaves the fill as it is and blends only the outline. Corner 2 clears
    // the same three pixels that `cut` takes from a rounded corner.
    if (!noFrame)
        DrawAlphaFrame(dc, r.left, r.top, r.right, r.bottom, 2, colour, 0, frameColour, 255);
    SelectClipRgn(dc, hadClip ? previous : nullptr);
    // The DC works with its own copy of a selected clip region, so these handles can be deleted
    // now.
    DeleteObject(box);
    DeleteObject(previous);
    DeleteObject(clip);
}
