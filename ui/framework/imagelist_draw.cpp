// Drawing images of a strip: at a point, into a rectangle (copied, scaled
// or stretched), keyed or blended over a background; picture strips
// render themselves.
#include <algorithm>
#include <vector>

#include "platform/kernel/muldiv.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/imagelist.h"

namespace {

// Turns an image number into source pixels for the drawing methods: below 0 is the whole strip,
// otherwise the cell that GetImageRect finds. It takes the index from FindStrip, not the id, and a
// false result makes the callers stop before they draw.
bool SourceRect(const CGImageList& list, int32_t image, const CGImageStrip& strip, int32_t index, RECT* out)
{
    if (image < 0) {
        *out = RECT{0, 0, strip.width, strip.height};
        return true;
    }
    return list.GetImageRect(image, out, index);
}

// A 32-bit output bitmap that is both a GDI target through `dc` and plain memory through `bits`.
// Compose lets GDI copy the background in, changes the pixels directly, then blits the result out.
// `bits` belongs to the bitmap and is valid only while this object lives.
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
            // The bitmap has to leave the DC first, because GDI does not delete a bitmap that is
            // still selected into one.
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

// The strip's bitmap selected into a memory DC; a strip kept only as
// pixels gets a bitmap made for the moment.
struct StripSource {
    StripSource(HDC like, const CGImageStrip& strip)
    {
        HBITMAP bitmap = strip.bitmap;
        // Only a bitmap made here goes into `owned` and is deleted later; the strip's own handle
        // is merely borrowed. The copy needs no row flipping, as both sides are bottom-up, but
        // `pixels` must hold no more than width * height entries.
        if (!bitmap && !strip.pixels.empty()) {
            const BITMAPINFO info = DibHeader32(strip.width, strip.height);
            void* memory = nullptr;
            owned = CreateDIBSection(like, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
            if (owned && memory)
                std::copy(strip.pixels.begin(), strip.pixels.end(), static_cast<uint32_t*>(memory));
            bitmap = owned;
        }
        // With neither a bitmap nor pixels `dc` stays null, which is what the callers test before
        // blitting.
        if (!bitmap)
            return;
        dc = CreateCompatibleDC(like);
        old = SelectObject(dc, bitmap);
    }
    ~StripSource()
    {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (owned)
            DeleteObject(owned);
    }
    HBITMAP owned = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

}  // namespace

bool CGImageList::DrawImageInRect(int32_t image, HDC dc, const RECT* dst, int32_t mode, const RECT* src, int32_t id)
{
    const int32_t index = FindStrip(id);
    const CGImageStrip* strip = GetStrip(index);
    RECT from{};
    if (!dc || !dst || !strip)
        return false;
    // A picture strip leaves here, so `src` has no effect on it and only the destination and mode
    // are passed on.
    if (strip->picture)
        return DrawPicture(*strip, image, dc, dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top,
                           mode);
    if (src)
        from = *src;
    else if (!SourceRect(*this, image, *strip, index, &from))
        return false;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    const int dw = dst->right - dst->left, dh = dst->bottom - dst->top;
    if (sw <= 0 || sh <= 0)
        return false;
    StripSource source(dc, *strip);
    HDC mem = source.dc;
    if (!mem)
        return false;
    BOOL done;
    // The mode is tested as bits with 2 first, so 3 also stretches. For mode 1, a 20 x 10 image in
    // a 30 x 30 destination gets the ratio min(1.5, 3) = 1.5 and is drawn 30 x 15, leaving the
    // rest of the destination untouched.
    if (mode & 2) {
        done = StretchBlt(dc, dst->left, dst->top, dw, dh, mem, from.left, from.top, sw, sh, SRCCOPY);
    } else if (mode & 1) {
        const double ratio = std::min(static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
        done = StretchBlt(dc, dst->left, dst->top, static_cast<int>(sw * ratio), static_cast<int>(sh * ratio), mem,
                          from.left, from.top, sw, sh, SRCCOPY);
    } else {
        done = BitBlt(dc, dst->left, dst->top, dw, dh, mem, from.left, from.top, SRCCOPY);
    }
    return done != FALSE;
}

bool CGImageList::DrawImageAt(int32_t image, HDC dc, int x, int y, RECT* src, bool, int32_t id, int32_t pictureMode)
{
    const int32_t index = FindStrip(id);
    const CGImageStrip* strip = GetStrip(index);
    RECT from{};
    if (!dc || !strip || !SourceRect(*this, image, *strip, index, &from))
        return false;
    // The rectangle is handed out before any drawing, so the caller has it even when the blit then
    // fails; it is left alone when the strip or image is not found.
    if (src)
        *src = from;
    const int w = from.right - from.left, h = from.bottom - from.top;
    if (strip->picture)
        return DrawPicture(*strip, image, dc, x, y, w, h, pictureMode);
    StripSource source(dc, *strip);
    return source.dc && BitBlt(dc, x, y, w, h, source.dc, from.left, from.top, SRCCOPY) != FALSE;
}

bool CGImageList::DrawImage(int32_t image, HDC dc, int x, int y, const RECT* dst, bool, int32_t id, int32_t keyColour,
                            bool opaqueAlpha, int32_t pictureMode)
{
    const int32_t index = FindStrip(id);
    const CGImageStrip* strip = GetStrip(index);
    RECT from{};
    if (!dc || !strip || !SourceRect(*this, image, *strip, index, &from))
        return false;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    if (sw <= 0 || sh <= 0)
        return false;
    int w = sw, h = sh;
    // Only the size of `dst` counts here; the position comes from x and y. A 16 x 16 image with a
    // 24 x 40 destination takes the ratio 1.5 and becomes 24 x 24. An empty destination gives a
    // size of 0, which Compose and DrawPicture refuse.
    if (dst && (dst->right - dst->left != sw || dst->bottom - dst->top != sh)) {
        const double ratio = std::min(static_cast<double>(dst->right - dst->left) / sw,
                                      static_cast<double>(dst->bottom - dst->top) / sh);
        w = static_cast<int>(sw * ratio);
        h = static_cast<int>(sh * ratio);
    }
    if (strip->picture)
        return DrawPicture(*strip, image, dc, x, y, w, h, pictureMode);
    // The target DC is also the background, read at the same point, so keyed pixels keep what is
    // already there.
    return Compose(*strip, from, dc, x, y, w, h, dc, POINT{x, y}, keyColour, opaqueAlpha);
}

bool CGImageList::DrawImageBlended(int32_t image, HDC dc, HDC background, int x, int y, const RECT* dst,
                                   POINT backgroundPoint, int32_t id, int32_t keyColour)
{
    const int32_t index = FindStrip(id);
    const CGImageStrip* strip = GetStrip(index);
    RECT from{};
    if (!dc || !dst || !strip || !SourceRect(*this, image, *strip, index, &from))
        return false;
    // Unlike DrawImage, the image takes the full width and height of `dst`, so its proportions may
    // change. Alpha is not forced to 255 on this path.
    return Compose(*strip, from, dc, x, y, dst->right - dst->left, dst->bottom - dst->top, background, backgroundPoint,
                   keyColour, false);
}

bool CGImageList::Compose(const CGImageStrip& strip, const RECT& from, HDC dc, int x, int y, int w, int h,
                          HDC background, POINT backgroundPoint, int32_t keyColour, bool opaqueAlpha)
{
    // Keying and blending read the pixel array, never the strip's bitmap, so a strip without
    // pixels cannot be composed.
    if (strip.pixels.empty())
        return false;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0)
        return false;
    Section out(dc, w, h);
    if (!out.bits)
        return false;
    // The background must be in the section before the pixel loop, which reads each value and
    // overwrites it in place. A null background falls back on the target DC, still read at
    // `backgroundPoint`.
    BitBlt(out.dc, 0, 0, w, h, background ? background : dc, backgroundPoint.x, backgroundPoint.y, SRCCOPY);
    // The image scaled into the output's size, rows bottom-up like the
    // strip's pixels (whose row 0 is the strip's bottom row).
    std::vector<uint32_t> img(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        // Output rows run upwards while `top` counts downwards from the strip's top. With sh = 4
        // and h = 8, row 0 gives 7 * 4 / 8 = 3, the image's last row, and row 7 gives 0. The next
        // line flips `top` again to index the bottom-up pixels.
        const int top = from.top + static_cast<int>(static_cast<int64_t>(h - 1 - row) * sh / h);
        const uint32_t* line = strip.pixels.data() + static_cast<size_t>(strip.height - 1 - top) * strip.width;
        for (int col = 0; col < w; ++col)
            img[static_cast<size_t>(row) * w + col] = line[from.left + static_cast<int64_t>(col) * sw / w];
    }
    uint32_t key = 0;
    // -2 and -4 take the key from the first pixel of the scaled copy, its bottom-left one. -3
    // lands in the default case, but its key goes unused because the loop tests for -3 first.
    switch (keyColour) {
    case -1: key = 0xFFFFFF; break;
    case -2:
    case -4: key = img[0] & 0xFFFFFF; break;
    default: key = static_cast<uint32_t>(keyColour) & 0xFFFFFF; break;
    }
    for (size_t i = 0; i < img.size(); ++i) {
        const uint32_t p = img[i], bg = out.bits[i];
        uint32_t r = 0;
        bool shown = true;
        if (keyColour == -3) {
            const uint32_t a = Channel(p, 24);
            // Blends blue, green and red in turn with colours not premultiplied: alpha 0 leaves
            // the background, 255 the image, and 128 of white over black gives 128.
            for (int shift = 0; shift <= 16; shift += 8)
                r |= ((Channel(p, shift) * a + Channel(bg, shift) * (255 - a)) / 255) << shift;
        } else if ((p & 0xFFFFFF) == key) {
            r = bg & 0xFFFFFF;
            shown = false;
        } else if (keyColour == -4) {
            // The weights 127 and 128 add up to 255, so two equal colours come out unchanged.
            for (int shift = 0; shift <= 16; shift += 8)
                r |= ((Channel(bg, shift) * 127 + Channel(p, shift) * 128) / 255) << shift;
        } else {
            r = p & 0xFFFFFF;
        }
        // The alpha byte is 0 unless `opaqueAlpha` is set, and even then pixels showing the
        // background keep 0.
        out.bits[i] = r | (opaqueAlpha && shown ? 0xFF000000u : 0);
    }
    return BitBlt(dc, x, y, w, h, out.dc, 0, 0, SRCCOPY) != FALSE;
}

bool CGImageList::DrawPicture(const CGImageStrip& strip, int32_t image, HDC dc, int x, int y, int w, int h,
                              int32_t mode)
{
    const Picture* picture = strip.picture.get();
    if (!picture || strip.cellWidth < 1 || strip.cellHeight < 1 || w < 1 || h < 1)
        return false;
    int dw = w, dh = h;
    if (mode == 0) {
        dw = std::min(strip.cellWidth, w);
        dh = std::min(strip.cellHeight, h);
    } else if (mode == 1) {
        // The cell relatively wider than the destination: the width fills.
        if (static_cast<int64_t>(strip.cellWidth) * h > static_cast<int64_t>(w) * strip.cellHeight) {
            dh = static_cast<int>(static_cast<int64_t>(w) * strip.cellHeight / strip.cellWidth);
            y += (h - dh) / 2;
        } else {
            dw = static_cast<int>(static_cast<int64_t>(h) * strip.cellWidth / strip.cellHeight);
            x += (w - dw) / 2;
        }
    }
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0)
        return false;
    // Pixels become HIMETRIC units, 2540 to the inch, to match the picture's own size: at 96 dpi a
    // 32-pixel cell is 847.
    const int32_t cellW = MulDiv(strip.cellWidth, 2540, dpiX), cellH = MulDiv(strip.cellHeight, 2540, dpiY);
    const int32_t picW = picture->HimetricWidth(), picH = picture->HimetricHeight();
    if (cellW <= 0 || cellH <= 0 || picW <= 0 || picH <= 0)
        return false;
    int32_t offsetX = 0, offsetY = 0;
    if (image >= 0) {
        // Adding half a cell rounds to the nearest count. Four 847-unit cells in a picture 3387
        // wide would divide down to 3, but with 423 added the result is 4. Image 5 is then row 1,
        // column 1.
        const int32_t perRow = std::max(1, static_cast<int32_t>((picW + cellW / 2) / cellW));
        const int32_t row = image / perRow, column = image - row * perRow;
        offsetY = MulDiv(row * strip.cellHeight, 2540, dpiY);
        offsetX = MulDiv(column * strip.cellWidth, 2540, dpiX);
    }
    // The source starts at the cell's far edge with a negative height, so it spans back to
    // `offsetY`.
    return picture->Render(dc, x, y, dw, dh, offsetX, offsetY + cellH, cellW, -cellH);
}
