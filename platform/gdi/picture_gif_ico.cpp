// GIF (through giflib: the first image on its logical screen) and icon and
// cursor files (the largest image; PNG images or DIBs with their AND mask)
// for the picture loader.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/picture_decoders.h"

namespace {

// The reading position giflib's callback works from: DecodeGif fills it over the caller's bytes,
// and GifRead moves `at` forward. The bytes are borrowed, and `at` never passes `size`.
struct GifSource {
    const uint8_t* bytes;
    size_t size;
    size_t at;
};

// Copies what is left when fewer bytes remain than giflib asks for and returns that smaller count,
// which giflib takes as a failed read, so a cut file ends in an error.
int GifRead(GifFileType* gif, GifByteType* out, int wanted)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    // A negative request counts as 0. The subtraction cannot wrap because `at` grows by at most
    // what was left.
    const size_t n = std::min(static_cast<size_t>(std::max(wanted, 0)), source->size - source->at);
    std::memcpy(out, source->bytes + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// One icon image stored as a DIB: the colour rows, then the AND mask (a set
// bit is a transparent pixel); both bottom-up, rows padded to 4 bytes.
std::unique_ptr<Picture> IconDib(const uint8_t* b, size_t size)
{
    if (size < 40)
        return nullptr;
    const uint32_t headerSize = U32(b);
    const int32_t width = static_cast<int32_t>(U32(b + 4));
    const int32_t doubled = static_cast<int32_t>(U32(b + 8));
    const uint16_t bits = U16(b + 14);
    const uint32_t compression = U32(b + 16);
    const uint32_t used = U32(b + 32);
    // The header's height covers the colour rows and the mask together: a 32 by 32 icon stores 64.
    // A negative (top-down) height is refused below.
    const int32_t height = doubled / 2;
    if (headerSize < 40 || headerSize > size || width <= 0 || height <= 0 || width > kPictureMaxSide ||
        height > kPictureMaxSide || compression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return nullptr;
    // A zero count means the full palette, 16 entries for 4 bits. Above 8 bits no palette is taken
    // to lie between header and pixels.
    const size_t colours = bits <= 8 ? (used ? used : (size_t{1} << bits)) : 0;
    if (colours > 256)
        return nullptr;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // Rows round up to whole 32-bit words: 17 pixels of 4 bits are 68 bits, so 12 bytes, and their
    // mask row takes 4.
    const size_t stride = (w * bits + 31) / 32 * 4, maskStride = (w + 31) / 32 * 4;
    const size_t palette = headerSize, pixels = palette + colours * 4, mask = pixels + stride * h;
    if (mask > size)
        return nullptr;
    // Cut colour rows fail the image, but a missing or short mask does not: the picture then
    // counts as having no transparent pixels.
    const bool hasMask = mask + maskStride * h <= size;
    std::vector<uint32_t> out(w * h);
    bool anyAlpha = false;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = b + pixels + (h - 1 - y) * stride;
        for (size_t x = 0; x < w; ++x) {
            uint32_t p = 0;
            if (bits == 32) {
                p = PictureBgra(row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]);
                // One nonzero alpha byte anywhere makes the whole image use its own alpha and
                // ignore the mask.
                anyAlpha = anyAlpha || row[x * 4 + 3] != 0;
            } else if (bits == 24) {
                p = PictureBgra(row[x * 3 + 2], row[x * 3 + 1], row[x * 3], 255);
            } else {
                const size_t bit = x * bits;
                // The leftmost pixel sits in the high bits. With 4 bits, x = 2 starts at bit 8 and
                // shifts byte 1 by 4; x = 3 starts at bit 12 and shifts it by 0.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A palette shorter than the bit depth allows can be overrun by an index, so the
                // image is refused before the lookup.
                if (index >= colours)
                    return nullptr;
                const uint8_t* c = b + palette + index * 4;
                p = PictureBgra(c[2], c[1], c[0], 255);
            }
            out[y * w + x] = p;
        }
    }
    // Without alpha values the AND mask says what shows.
    if (!anyAlpha)
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* row = hasMask ? b + mask + (h - 1 - y) * maskStride : nullptr;
            for (size_t x = 0; x < w; ++x) {
                const bool clear = row && ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
                // Hidden pixels lose their colour too. The others are forced opaque, which 32-bit
                // pixels need here since their alpha bytes are all 0.
                out[y * w + x] = clear ? 0 : (out[y * w + x] | 0xFF000000u);
            }
        }
    return Picture::FromPixels(width, height, std::move(out));
}

}  // namespace

bool IsGif(const uint8_t* b, size_t n)
{
    return n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0);
}

bool IsIcon(const uint8_t* b, size_t n)
{
    // Reserved 0, type 1 (icon) or 2 (cursor), at least one image.
    return n >= 6 && U16(b) == 0 && (U16(b + 2) == 1 || U16(b + 2) == 2) && U16(b + 4) > 0;
}

// Paints the first image's palette colours onto a transparent canvas of screen size. The result
// owns its pixels, so nothing in it points into giflib's memory after the close.
std::unique_ptr<Picture> DecodeGif(const uint8_t* bytes, size_t size)
{
    GifSource source{bytes, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (!gif)
        return nullptr;
    std::unique_ptr<Picture> made;
    // The slurp reads the whole file, so damage in a later image also fails the picture. The
    // screen size is checked before the canvas is allocated.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth > 0 && gif->SHeight > 0 &&
        gif->SWidth <= kPictureMaxSide && gif->SHeight <= kPictureMaxSide) {
        const SavedImage& image = gif->SavedImages[0];
        // The image's own colour map wins over the screen's; with neither, `fits` starts false and
        // the result is null.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &control);
        const int width = gif->SWidth, height = gif->SHeight;
        // The screen outside the first image stays transparent.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        const GifImageDesc& d = image.ImageDesc;
        bool fits = map && image.RasterBits;
        for (int y = 0; fits && y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
                const int sx = d.Left + x, sy = d.Top + y;
                // This test comes before the palette check, so a transparent index may lie beyond
                // the colour map. Pixels outside the screen are clipped, not errors.
                if (index == control.TransparentColor || sx >= width || sy >= height)
                    continue;
                if (index >= map->ColorCount) {
                    fits = false;
                    break;
                }
                const GifColorType& c = map->Colors[index];
                pixels[static_cast<size_t>(sy) * width + sx] = PictureBgra(c.Red, c.Green, c.Blue, 255);
            }
        if (fits)
            made = Picture::FromPixels(width, height, std::move(pixels));
    }
    DGifCloseFile(gif, &error);
    return made;
}

// Reads the image count before checking the size, so the bytes must already have passed IsIcon,
// which ensures 6 bytes and a count above 0.
std::unique_ptr<Picture> DecodeIcon(const uint8_t* bytes, size_t size)
{
    const size_t count = U16(bytes + 4);
    if (size < 6 + count * 16)
        return nullptr;
    // The largest image, of the most colours among equals.
    size_t best = count;
    int bestArea = -1, bestBits = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + 6 + i * 16;
        // A side is stored in one byte, where 0 stands for 256.
        const int w = entry[0] ? entry[0] : 256, h = entry[1] ? entry[1] : 256;
        const int bits = U16(entry + 6);
        // Strict comparisons keep the earlier entry when area and depth are both equal; the
        // starting -1 lets the first entry win.
        if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
            best = i;
            bestArea = w * h;
            bestBits = bits;
        }
    }
    const uint8_t* entry = bytes + 6 + best * 16;
    const size_t length = U32(entry + 8), offset = U32(entry + 12);
    // The offset is tested first so that `size - offset` cannot wrap; adding offset and length is
    // avoided for the same reason.
    if (offset >= size || length > size - offset || length == 0)
        return nullptr;
    const uint8_t* image = bytes + offset;
    if (length >= 8 && std::memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0)
        return Picture::Load(image, length);
    return IconDib(image, length);
}
