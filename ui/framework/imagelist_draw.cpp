// Drawing images of a strip: into a rectangle (copied, scaled or
// stretched) and blended over a background.
#include <algorithm>
#include <vector>

#include "ui/framework/gdiutil.h"
#include "ui/framework/imagelist.h"

namespace {

bool SourceRect(const CGImageList& list, int32_t image, const CGImageStrip& strip, int32_t index, RECT* out)
{
    if (image < 0) {
        *out = RECT{0, 0, strip.width, strip.height};
        return true;
    }
    return list.GetImageRect(image, out, index);
}

struct Section {
    Section(HDC like, int width, int height)
    {
        const BITMAPINFO info = DibHeader32(width, height);  // bottom-up, as the strip's pixels
        void* memory = nullptr;
        bitmap = CreateDIBSection(like, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<uint32_t*>(memory);
        dc = bitmap ? CreateCompatibleDC(like) : nullptr;
        old = dc ? SelectObject(dc, bitmap) : nullptr;
    }
    ~Section()
    {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

uint32_t Channel(uint32_t p, int shift)
{
    return (p >> shift) & 0xFF;
}

}  // namespace

bool CGImageList::DrawImageInRect(int32_t image, HDC dc, const RECT* dst, int32_t mode, const RECT* src, int32_t id)
{
    const int32_t index = FindStrip(id);
    const CGImageStrip* strip = GetStrip(index);
    RECT from{};
    if (!dc || !dst || !strip || !strip->bitmap)
        return false;
    if (src)
        from = *src;
    else if (!SourceRect(*this, image, *strip, index, &from))
        return false;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    const int dw = dst->right - dst->left, dh = dst->bottom - dst->top;
    if (sw <= 0 || sh <= 0)
        return false;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, strip->bitmap);
    BOOL done;
    if (mode & 2) {
        done = StretchBlt(dc, dst->left, dst->top, dw, dh, mem, from.left, from.top, sw, sh, SRCCOPY);
    } else if (mode & 1) {
        const double ratio = std::min(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
        done = StretchBlt(dc, dst->left, dst->top, static_cast<int>(sw * ratio), static_cast<int>(sh * ratio), mem,
                          from.left, from.top, sw, sh, SRCCOPY);
    } else {
        done = BitBlt(dc, dst->left, dst->top, dw, dh, mem, from.left, from.top, SRCCOPY);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    return done != FALSE;
}

bool CGImageList::DrawImageBlended(int32_t image, HDC dc, HDC background, int x, int y, const RECT* dst,
                                   POINT backgroundPoint, int32_t id, int32_t keyColour)
{
    const int32_t index = FindStrip(id);
    const CGImageStrip* strip = GetStrip(index);
    RECT from{};
    if (!dc || !dst || !strip || strip->pixels.empty() || !SourceRect(*this, image, *strip, index, &from))
        return false;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    const int w = dst->right - dst->left, h = dst->bottom - dst->top;
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0)
        return false;
    Section out(dc, w, h);
    if (!out.bits)
        return false;
    BitBlt(out.dc, 0, 0, w, h, background ? background : dc, backgroundPoint.x, backgroundPoint.y, SRCCOPY);
    // The image scaled into the output's size, rows bottom-up like the
    // strip's pixels (whose row 0 is the strip's bottom row).
    std::vector<uint32_t> img(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        const int top = from.top + static_cast<int>(static_cast<int64_t>(h - 1 - row) * sh / h);
        const uint32_t* line = strip->pixels.data() + static_cast<size_t>(strip->height - 1 - top) * strip->width;
        for (int col = 0; col < w; ++col)
            img[static_cast<size_t>(row) * w + col] = line[from.left + static_cast<int64_t>(col) * sw / w];
    }
    uint32_t key = 0;
    switch (keyColour) {
    case -1: key = 0xFFFFFF; break;
    case -2:
    case -4: key = img[0] & 0xFFFFFF; break;
    default: key = static_cast<uint32_t>(keyColour) & 0xFFFFFF; break;
    }
    for (size_t i = 0; i < img.size(); ++i) {
        const uint32_t p = img[i], bg = out.bits[i];
        uint32_t r = 0;
        if (keyColour == -3) {
            const uint32_t a = Channel(p, 24);
            for (int shift = 0; shift <= 16; shift += 8)
                r |= ((Channel(p, shift) * a + Channel(bg, shift) * (255 - a)) / 255) << shift;
        } else if ((p & 0xFFFFFF) == key) {
            r = bg & 0xFFFFFF;
        } else if (keyColour == -4) {
            for (int shift = 0; shift <= 16; shift += 8)
                r |= ((Channel(bg, shift) * 127 + Channel(p, shift) * 128) / 255) << shift;
        } else {
            r = p & 0xFFFFFF;
        }
        out.bits[i] = r;
    }
    return BitBlt(dc, x, y, w, h, out.dc, 0, 0, SRCCOPY) != FALSE;
}
