/*
 * Draws and erases an inverted drag frame, turns DIBs into screen bitmaps with one colour swapped,
 * and builds a few regions and rectangles. DrawDragRect makes a band region from the new and the
 * last rectangle and inverts them through a pattern brush, so a caller must pass back the frame it
 * drew last, with the same thickness and brush, to have it removed.
 * CreateBitmapFromDibReplacingColor checks the byte count and hands a copy to
 * CreateBitmapReplacingColor, which recolours in place and does no size check of its own. Returned
 * regions and bitmaps belong to the caller.
 */
#include "ui/framework/gdiutil.h"

#include "platform/window/winuser.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// The brush is shared by the whole process, so callers must not delete it. A failed first attempt
// is kept too: later calls answer the same null.
HBRUSH GetHalftoneBrush()
{
    static HBRUSH brush = [] {
        WORD rows[8];
        // Neighbouring rows use opposite bit patterns, which makes the checkerboard. Rows are
        // WORDs because CreateBitmap expects word-aligned rows, even for 8 pixels.
        for (int i = 0; i < 8; ++i)
            rows[i] = (i & 1) ? 0xAAAA : 0x5555;
        HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
        if (!bitmap)
            return static_cast<HBRUSH>(nullptr);
        HBRUSH made = CreatePatternBrush(bitmap);
        DeleteObject(bitmap);
        return made;
    }();
    return brush;
}

namespace {

// The band of the given thickness along the inside of the rectangle.
HRGN FrameRegion(const RECT& r, SIZE thickness)
{
    HRGN outer = CreateRectRgn(0, 0, 0, 0);
    if (thickness.cx == 0 && thickness.cy == 0)
        return outer;
    SetRectRgn(outer, r.left, r.top, r.right, r.bottom);
    RECT inner = r;
    InflateRect(&inner, -thickness.cx, -thickness.cy);
    // For a 10 by 10 rectangle at 0,0 and thickness 2 the hole is 2,2 to 8,8. With thickness 6 the
    // inner rectangle turns inside out, the intersection is empty, and the whole rectangle becomes
    // the band.
    IntersectRect(&inner, &inner, &r);
    HRGN hole = CreateRectRgnIndirect(&inner);
    CombineRgn(outer, outer, hole, RGN_DIFF);
    DeleteObject(hole);
    return outer;
}

// Replaces the clip region of the DC and leaves it replaced; DrawDragRect puts the old one back.
// The box is larger than the region, but the clip keeps the inversion inside it. Inverting twice
// with the same brush restores the pixels.
void InvertRegion(HDC dc, HRGN region, HBRUSH brush)
{
    SelectClipRgn(dc, region);
    RECT box;
    GetClipBox(dc, &box);
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
    SelectObject(dc, old);
}

// Row length of a 24- or 32-bit DIB's pixels: from the image size when it is
// set, else the pixel bytes rounded up to 4.
int RowBytes(const BITMAPINFOHEADER& h, int height)
{
    // Without an image size, 5 pixels at 24 bits take 15 bytes and round up to 16. The height must
    // be positive here.
    int bytesPerPixel = h.biBitCount / 8;
    return h.biSizeImage ? static_cast<int>(h.biSizeImage / static_cast<DWORD>(height))
                         : (h.biWidth * bytesPerPixel + 3) & ~3;
}

// Bytes of the colour table before the pixels.
size_t ColourTableBytes(const BITMAPINFOHEADER& h)
{
    // An 8-bit DIB has 256 entries of 4 bytes, 1024 in all; depths above 8 count as having no
    // table.
    return h.biBitCount <= 8 ? (size_t{1} << h.biBitCount) * sizeof(RGBQUAD) : 0;
}

}  // namespace

void DrawDragRect(HDC dc, const RECT* rect, SIZE thickness, const RECT* lastRect, SIZE lastThickness, HBRUSH brush,
                  HBRUSH lastBrush)
{
    if (!dc || !rect)
        return;
    RECT r = *rect;
    NormalizeRect(&r);
    RECT last = lastRect ? *lastRect : RECT{0, 0, 0, 0};
    // With no last frame its thickness is forced to 0, so its region is empty and nothing is
    // erased.
    if (!lastRect)
        lastThickness = SIZE{0, 0};
    NormalizeRect(&last);
    HRGN now = FrameRegion(r, thickness);
    HRGN before = FrameRegion(last, lastThickness);

    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    bool hadClip = GetClipRgn(dc, clip) == 1;
    // InvertRegion replaces the clip of the DC, so the caller's clip has to be worked into both
    // bands beforehand.
    if (hadClip) {
        CombineRgn(now, now, clip, RGN_AND);
        CombineRgn(before, before, clip, RGN_AND);
    }
    if (!brush)
        brush = GetHalftoneBrush();
    if (!lastBrush)
        lastBrush = brush;

    // Pixels in both frames are already inverted and stay untouched, which avoids flicker. Two
    // different brushes cannot share one pass: the old band must be undone with the brush that
    // drew it.
    if (brush == lastBrush) {
        HRGN changed = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(changed, now, before, RGN_XOR);
        InvertRegion(dc, changed, brush);
        DeleteObject(changed);
    } else {
        InvertRegion(dc, before, lastBrush);
        InvertRegion(dc, now, brush);
    }

    // SelectClipRgn works on a copy of the region, so `clip` can be deleted afterwards. Null
    // removes the clip when there was none before.
    SelectClipRgn(dc, hadClip ? clip : nullptr);
    DeleteObject(clip);
    DeleteObject(now);
    DeleteObject(before);
}

void DrawDragRectOnWindow(const RECT* rect, SIZE thickness, const RECT* lastRect, SIZE lastThickness, HBRUSH brush,
                          HBRUSH lastBrush, HWND window)
{
    HDC dc = GetDC(window);
    if (!dc)
        return;
    DrawDragRect(dc, rect, thickness, lastRect, lastThickness, brush, lastBrush);
    ReleaseDC(window, dc);
}

HBITMAP CreateBitmapReplacingColor(BITMAPINFOHEADER* dib, COLORREF newColour, COLORREF oldColour)
{
    if (!dib || dib->biWidth <= 0 || dib->biHeight == 0)
        return nullptr;
    int height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
    int bytesPerPixel = dib->biBitCount / 8;
    auto* pixels = reinterpret_cast<BYTE*>(dib) + sizeof(BITMAPINFOHEADER);
    if (dib->biBitCount == 24 || dib->biBitCount == 32) {
        int rowBytes = RowBytes(*dib, height);
        COLORREF from = oldColour;
        if (oldColour == static_cast<COLORREF>(-1))
            from = RGB(255, 255, 255);
        // The first pixel in memory is the bottom left one in a bottom-up DIB and the top left one
        // in a top-down DIB.
        if (oldColour == static_cast<COLORREF>(-2))
            from = RGB(pixels[2], pixels[1], pixels[0]);
        COLORREF to = newColour == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_BTNFACE) : newColour;
        for (int y = 0; y < height; ++y) {
            BYTE* p = pixels + static_cast<size_t>(y) * rowBytes;
            // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is neither
            // compared nor changed.
            for (int x = 0; x < dib->biWidth; ++x, p += bytesPerPixel)
                if (p[0] == GetBValue(from) && p[1] == GetGValue(from) && p[2] == GetRValue(from)) {
                    p[0] = GetBValue(to);
                    p[1] = GetGValue(to);
                    p[2] = GetRValue(to);
                }
        }
    }
    const BYTE* bits = pixels + ColourTableBytes(*dib);

    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, dib->biWidth, height);
    HDC mem = bitmap ? CreateCompatibleDC(screen) : nullptr;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        StretchDIBits(mem, 0, 0, dib->biWidth, height, 0, 0, dib->biWidth, height, bits,
                      reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
        // The bitmap must be out of the DC before the DC goes, since the caller will select it
        // elsewhere.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HBITMAP CreateBitmapFromDibReplacingColor(const void* dib, uint32_t size, COLORREF newColour, COLORREF oldColour,
                                          int* width, int* height)
{
    if (!dib || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    // Copied out because the resource bytes need not be aligned for the header.
    std::memcpy(&h, dib, sizeof h);
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount == 0 || h.biBitCount > 32)
        return nullptr;
    // The bytes must hold every pixel row the header promises.
    int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The larger value is used, so an image size that is too small cannot pass the check: 10
    // pixels at 24 bits need 30 bytes a row even if the header implies 10.
    int64_t rowBytes = std::max<int64_t>(RowBytes(h, rows), (int64_t{h.biWidth} * h.biBitCount + 7) / 8);
    if (sizeof h + ColourTableBytes(h) + rowBytes * rows > size)
        return nullptr;
    // A copy in a block aligned for the header, so the resource stays as it is.
    std::vector<uint32_t> block((size + 3) / 4);
    std::memcpy(block.data(), dib, size);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    if (width)
        *width = header->biWidth;
    // The height keeps its sign, so a top-down DIB reports a negative one. Neither output is
    // written when a check above fails.
    if (height)
        *height = header->biHeight;
    return CreateBitmapReplacingColor(header, newColour, oldColour);
}

// At 32 bits rows need no padding, so a buffer of width times height 32-bit values holds the
// picture exactly.
BITMAPINFO DibHeader32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void NormalizeRect(RECT* rect)
{
    if (rect->left > rect->right)
        std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom)
        std::swap(rect->top, rect->bottom);
}

void InflateRectSides(RECT* rect, int left, int top, int right, int bottom)
{
    rect->left -= left;
    rect->top -= top;
    rect->right += right;
    rect->bottom += bottom;
}

HRGN CreateCutCornersRgn(int width, int height, int cut)
{
    HRGN box = CreateRectRgn(0, 0, width, height);
    if (cut <= 0)
        return box;
    // Right and bottom edges are exclusive. With a cut of 2 the top left corner loses pixels (0,0)
    // and (1,0) through the first part and (0,1) through the second; with a cut of 1 the second
    // part is empty.
    const RECT parts[8] = {
        {0, 0, cut, 1},
        {0, 1, 1, cut},  // top left
        {width - cut, 0, width, 1},
        {width - 1, 1, width, cut},  // top right
        {0, height - 1, cut, height},
        {0, height - cut, 1, height - 1},  // bottom left
        {width - cut, height - 1, width, height},
        {width - 1, height - cut, width, height - 1},  // bottom right
    };
    for (const RECT& p : parts) {
        HRGN corner = CreateRectRgnIndirect(&p);
        CombineRgn(box, box, corner, RGN_DIFF);
        DeleteObject(corner);
    }
    return box;
}
