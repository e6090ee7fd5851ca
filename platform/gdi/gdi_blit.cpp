// Raster operations on pixels: brush fills, PatBlt, BitBlt, StretchBlt,
// DIB decoding and StretchDIBits, AlphaBlend and GradientFill.
#include "platform/gdi/gdiobj.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace gdi {

// Works on all 24 colour bits at once. The listed operations are shortcuts for results the loop
// below would also give; some return an operand unmasked, so callers pass values whose top byte is
// already clear.
uint32_t Rop3(uint32_t index, uint32_t p, uint32_t s, uint32_t d)
{
    switch (index) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    // Generic: bit (P << 2 | S << 1 | D) of the index tells the result.
    uint32_t r = 0;
    // Each set bit adds the pixels' bits where P, S and D have exactly that combination. Index
    // 0xB8 has bits 3, 4, 5 and 7 set: where S is 1 the result is D (bits 3 and 7), where S is 0
    // it is P (bits 4 and 5).
    for (int i = 0; i < 8; ++i) {
        if (!(index & (1u << i)))
            continue;
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst)
{
    if (rop2 == R2_COPYPEN)
        return pen;
    // Bit (P << 1 | D) of rop2 - 1 tells the result.
    uint32_t table = static_cast<uint32_t>(rop2 - 1), r = 0;
    // Same scheme as Rop3 with two inputs. R2_XORPEN is 7, so the table is 6, binary 0110: bit 1
    // adds ~pen & dst and bit 2 adds pen & ~dst, together an exclusive or.
    for (int i = 0; i < 4; ++i)
        if (table & (1u << i))
            r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dst : ~dst);
    return r & 0xFFFFFF;
}

namespace {

// 8x8 hatch patterns, one byte a row, most significant bit on the left.
const uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// The % operator keeps the sign of a, so left of or above the brush origin it would give a
// negative index. Mod(-3, 8) is (-3 + 8) % 8 = 5. m must be positive.
int Mod(int a, int m)
{
    return ((a % m) + m) % m;
}

// Sets n pixels to one value. wchar_t is 32 bits here, and the C library's
// wmemset is the fastest plain 32-bit fill at hand.
static_assert(sizeof(wchar_t) == sizeof(uint32_t));
void FillRow(uint32_t* row, int n, uint32_t value)
{
    // Without this test a negative count would become a huge size_t.
    if (n > 0)
        std::wmemset(reinterpret_cast<wchar_t*>(row), static_cast<wchar_t>(value), static_cast<size_t>(n));
}

}  // namespace

// Gives the brush's colour at one device pixel. False means the brush paints nothing there and
// *out is untouched; FillClipped then skips the pixel, while Blit goes on with a pattern of 0.
bool BrushPixel(const DC* dc, const Brush* b, int x, int y, uint32_t* out)
{
    switch (b->log.lbStyle) {
    case BS_SOLID: *out = Pixel(b->dcBrush ? dc->st.dcBrushColor : b->log.lbColor); return true;
    case BS_HATCHED: {
        // The pattern is anchored to the DC's brush origin and not to the shape being filled, so
        // neighbouring fills join without a seam.
        int px = Mod(x - dc->st.brushOrg.x, 8), py = Mod(y - dc->st.brushOrg.y, 8);
        if (kHatch[b->log.lbHatch][py] & (0x80 >> px)) {
            *out = Pixel(b->log.lbColor);
            return true;
        }
        // The gaps between hatch lines are painted only in OPAQUE mode; otherwise the destination
        // shows through.
        if (dc->st.bkMode != OPAQUE)
            return false;
        *out = Pixel(dc->st.bkColor);
        return true;
    }
    case BS_PATTERN: {
        // The pattern is stored row by row, patW pixels to a row, and repeats in both directions
        // through Mod.
        uint32_t p = b->pattern[static_cast<size_t>(Mod(y - dc->st.brushOrg.y, b->patH)) * b->patW +
                                Mod(x - dc->st.brushOrg.x, b->patW)];
        // Monochrome patterns: 0 bits in the text colour, 1 bits in the background colour.
        if (b->patMono)
            p = Pixel(p ? dc->st.bkColor : dc->st.textColor);
        *out = p;
        return true;
    }
    default: return false;
    }
}

namespace {

// Fills device rectangles that lie inside the drawable area.
void FillClipped(DC* dc, const RECT* rects, size_t count, const Brush* brush, uint32_t ropIndex)
{
    if (!count)
        return;
    // The rectangles are not checked against the surface here. Both callers intersect them with
    // dc->Drawable() first, and the rows are written directly.
    PixelView v(dc->Surface());
    // The high four bits of the index hold the results for P = 1, the low four those for P = 0. If
    // they are equal the pattern does not matter: 0x55 has 5 and 5, while 0xF0 has F and 0.
    bool usesPattern = ((ropIndex >> 4) & 0xF) != (ropIndex & 0xF);
    bool solid = brush && brush->log.lbStyle == BS_SOLID;
    uint32_t solidColour = 0;
    if (solid)
        BrushPixel(dc, brush, 0, 0, &solidColour);
    // One colour for every pixel when the pattern is the same everywhere
    // and the operation ignores the destination (bits 1, 3, 5, 7 of the
    // index repeat bits 0, 2, 4, 6): rows are filled whole.
    bool samePattern = !(usesPattern && brush && !solid);
    // For 0xF0 both sides are 0x50, so the destination is ignored and rows can be filled whole.
    // For 0x5A they are 0x05 and 0x50, so every pixel must be read.
    bool ignoresDest = ((ropIndex >> 1) & 0x55) == (ropIndex & 0x55);
    if (samePattern && ignoresDest) {
        // The destination is passed as 0 because the test above has shown that it cannot change
        // the result.
        const uint32_t p = Rop3(ropIndex, solidColour, 0, 0);
        for (size_t i = 0; i < count; ++i) {
            const RECT& r = rects[i];
            for (int y = r.top; y < r.bottom; ++y)
                FillRow(v.Row(y + dc->origin.y) + dc->origin.x + r.left, r.right - r.left, p);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        for (int y = r.top; y < r.bottom; ++y) {
            // Rectangles are in device coordinates; adding dc->origin moves them to the surface.
            // The row pointer already includes origin.x, so it can be indexed by device x.
            uint32_t* row = v.Row(y + dc->origin.y) + dc->origin.x;
            for (int x = r.left; x < r.right; ++x) {
                uint32_t pat = solidColour;
                if (usesPattern && brush && !solid && !BrushPixel(dc, brush, x, y, &pat))
                    continue;
                // The source is given as 0, so this path suits operations that do not use one;
                // PatBlt checks that before it calls. The destination's top byte is masked off
                // before the operation.
                row[x] = Rop3(ropIndex, pat, 0, row[x] & 0xFFFFFF);
            }
        }
    }
}

}  // namespace

void FillDeviceRegion(DC* dc, const Region& region, const Brush* brush, uint32_t ropIndex)
{
    // A null brush paints nothing with PATCOPY (0xF0). Other operations continue, since some, such
    // as inverting the destination, need no brush.
    if (brush && brush->log.lbStyle == BS_NULL && ropIndex == 0xF0)
        return;
    Region g = Region::Combine(region, dc->Drawable(), RGN_AND);
    FillClipped(dc, g.rects.data(), g.rects.size(), brush, ropIndex);
}

void FillDeviceRect(DC* dc, RECT r, const Brush* brush, uint32_t ropIndex)
{
    if (brush && brush->log.lbStyle == BS_NULL && ropIndex == 0xF0)
        return;
    const Region& drawable = dc->Drawable();
    // Gives the same pixels as the region path below but saves building and combining regions.
    if (drawable.rects.size() == 1) {
        // The usual case (a window without overlapping neighbours, or a
        // bitmap): one rectangle against one rectangle.
        RECT clipped;
        if (IntersectRectRaw(&clipped, r, drawable.rects[0]))
            FillClipped(dc, &clipped, 1, brush, ropIndex);
        return;
    }
    FillDeviceRegion(dc, Region::FromRect(r.left, r.top, r.right, r.bottom), brush, ropIndex);
}

// Unpacks a DIB into top-down pixels, one uint32_t each with red in bits 16 to 23, without row
// padding. All checks come before the first write, so a refused DIB leaves the outputs unchanged.
bool DecodeDib(const BITMAPINFO* info, const void* bits, UINT usage, int* width, int* height,
               std::vector<uint32_t>* pixels)
{
    if (!info || !bits || usage != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative height marks a top-down DIB; the size is its absolute value, and the sign is
    // looked at again when rows are placed.
    int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp = h.biBitCount;
    // The limit also keeps the stride calculation below well inside an int.
    if (w <= 0 || ht <= 0 || w > 32767 || ht > 32767)
        return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // DIB rows are padded to a multiple of 4 bytes. A row of 5 pixels at 24 bits has 120 bits:
    // (120 + 31) / 32 = 4 words, so 16 bytes.
    int stride = ((w * bpp + 31) / 32) * 4;
    const auto* data = static_cast<const uint8_t*>(bits);
    // The defaults for 16 bits are five bits per channel, and for 32 bits eight per channel. With
    // BI_BITFIELDS the DIB brings its own masks, stored where a colour table would start.
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (h.biCompression == BI_BITFIELDS)
        std::memcpy(masks, &info->bmiColors[0], sizeof masks);
    pixels->assign(static_cast<size_t>(w) * ht, 0);
    // Moves a channel down to bit 0 and stretches it to 0..255. A five-bit value of 16 gives 16 *
    // 255 / 31 = 131, and 31 gives 255. A zero mask must return early, because the shifting loop
    // would never find a set bit.
    auto channel = [](DWORD v, DWORD mask) -> uint32_t {
        if (!mask)
            return 0;
        int shift = 0;
        while (!(mask & 1)) {
            mask >>= 1;
            v >>= 1;
            ++shift;
        }
        v &= mask;
        return mask ? static_cast<uint32_t>(v * 255 / mask) : 0;
    };
    for (int row = 0; row < ht; ++row) {
        const uint8_t* src = data + static_cast<size_t>(row) * stride;
        // A bottom-up DIB stores its lowest row first: with 3 rows, row 0 in memory goes to y = 2.
        int y = h.biHeight > 0 ? ht - 1 - row : row;
        uint32_t* out = pixels->data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t p = 0;
            if (bpp <= 8) {
                // Within a byte the leftmost pixel is in the highest bits: at 4 bits an even x
                // takes the upper half, and at 1 bit x = 0 takes bit 7.
                int index = bpp == 8   ? src[x]
                            : bpp == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                       : (src[x / 8] >> (7 - x % 8)) & 1;
                const RGBQUAD& q = info->bmiColors[index];
                p = (static_cast<uint32_t>(q.rgbRed) << 16) | (q.rgbGreen << 8) | q.rgbBlue;
            } else if (bpp == 16 || (bpp == 32 && h.biCompression == BI_BITFIELDS)) {
                // The value is put together byte by byte, lowest first, so the source needs no
                // alignment.
                DWORD v = bpp == 16 ? static_cast<DWORD>(src[x * 2] | (src[x * 2 + 1] << 8))
                                    : static_cast<DWORD>(src[x * 4] | (src[x * 4 + 1] << 8) | (src[x * 4 + 2] << 16) |
                                                         (static_cast<DWORD>(src[x * 4 + 3]) << 24));
                p = (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
            } else {
                int n = bpp / 8;
                // Bytes lie in the order blue, green, red. At 32 bits the fourth byte is kept as
                // the top byte of the pixel; Blit masks it away later.
                p = (static_cast<uint32_t>(src[x * n + 2]) << 16) | (src[x * n + 1] << 8) | src[x * n];
                if (bpp == 32)
                    p |= static_cast<uint32_t>(src[x * 4 + 3]) << 24;
            }
            out[x] = p;
        }
    }
    *width = w;
    *height = ht;
    return true;
}

}  // namespace gdi

using namespace gdi;

namespace {

// The operation's index is the third byte of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
uint32_t RopIndex(DWORD rop)
{
    return (rop >> 16) & 0xFF;
}
bool UsesSource(uint32_t index)
{
    // Compares the results for S = 1 (bits 2, 3, 6, 7) with those for S = 0 (bits 0, 1, 4, 5). For
    // 0xF0 both are 0x30, so no source is needed; for 0xCC they are 0x33 and 0.
    return ((index >> 2) & 0x33) != (index & 0x33);
}

// Source pixels for a blit: a function from source device coordinates.
struct Source {
    std::vector<uint32_t> px;  // top-down copy (so source and destination may be one surface)
    int width = 0, height = 0;
    int originX = 0, originY = 0;  // device (0, 0) in px
    bool mono = false;
    // Outside the picture it returns false and leaves *out alone, so callers either skip the pixel
    // or set a default first.
    bool Get(int x, int y, uint32_t* out) const
    {
        x += originX;
        y += originY;
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        *out = px[static_cast<size_t>(y) * width + x];
        return true;
    }
};

// Copies the whole surface, whatever part the blit needs. That lets a DC be blitted onto itself
// without reading pixels already overwritten.
Source FromDC(DC* dc)
{
    Source s;
    PixelView v(dc->Surface());
    s.width = v.width;
    s.height = v.height;
    s.originX = dc->origin.x;
    s.originY = dc->origin.y;
    s.mono = dc->memory && dc->bitmap && dc->bitmap->bpp == 1;
    s.px.resize(static_cast<size_t>(v.width) * v.height);
    for (int y = 0; y < v.height; ++y)
        std::memcpy(&s.px[static_cast<size_t>(y) * v.width], v.Row(y), v.width * 4u);
    return s;
}

bool IsMono(DC* dc)
{
    return dc->memory && dc->bitmap && dc->bitmap->bpp == 1;
}

// Core of the blits: destination device rectangle `d` (may be mirrored by
// negative source extents) sampled from source rectangle (sx, sy, sw, sh).
// Transposed (a world transform turned by 90 degrees), device x runs along
// the source's y and device y along its x; the mirror flags are then those
// of the device axes.
void Blit(DC* dst, RECT d, const Source* src, int sx, int sy, int sw, int sh, bool mirrorX, bool mirrorY, DWORD rop,
          DC* srcDC, bool transpose = false)
{
    uint32_t index = RopIndex(rop);
    int dw = d.right - d.left, dh = d.bottom - d.top;
    if (dw <= 0 || dh <= 0)
        return;
    // Drawing is limited to this intersection, but the scaling below still measures from the full
    // rectangle d, so clipping hides part of the picture without shifting it.
    Region g = Region::Combine(Region::FromRect(d.left, d.top, d.right, d.bottom), dst->Drawable(), RGN_AND);
    if (g.rects.empty())
        return;
    Brush* brush = dst->st.brush;
    bool usesPattern = ((index >> 4) & 0xF) != (index & 0xF);
    bool dstMono = IsMono(dst);
    uint32_t srcBk = srcDC ? Pixel(srcDC->st.bkColor) : 0;
    PixelView v(dst->Surface());
    for (const RECT& r : g.rects)
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = v.Row(y + dst->origin.y) + dst->origin.x;
            int iy = y - d.top;
            // Mirroring counts from the far edge before scaling: with dh = 4, the first row takes
            // the place of row 3.
            if (mirrorY)
                iy = dh - 1 - iy;
            // Picks the nearest source row, rounding down: 2 source rows over 4 device rows give
            // 0, 0, 1, 1. The product is formed in 64 bits, as two large extents would overflow an
            // int.
            int srcY = transpose ? 0 : sy + static_cast<int>(static_cast<int64_t>(iy) * sh / dh);
            const int srcXOfRow = transpose ? sx + static_cast<int>(static_cast<int64_t>(iy) * sw / dh) : 0;
            for (int x = r.left; x < r.right; ++x) {
                uint32_t s = 0, p = 0;
                if (src) {
                    int ix = x - d.left;
                    if (mirrorX)
                        ix = dw - 1 - ix;
                    int srcX;
                    // When transposed, one device row stays in a single source column, computed
                    // once per row, and the source row changes with every pixel.
                    if (transpose) {
                        srcX = srcXOfRow;
                        srcY = sy + static_cast<int>(static_cast<int64_t>(ix) * sh / dw);
                    } else {
                        srcX = sx + static_cast<int>(static_cast<int64_t>(ix) * sw / dw);
                    }
                    // Pixels that fall outside the source leave the destination as it was.
                    if (!src->Get(srcX, srcY, &s))
                        continue;
                    // The top byte must go before the comparison with srcBk, which is a plain
                    // colour, and so that it does not reach the destination.
                    s &= 0xFFFFFF;
                    // Colour to monochrome: the source background colour is white.
                    if (dstMono && !src->mono)
                        s = s == srcBk ? 0xFFFFFF : 0;
                    // Monochrome to colour: 0 is the text colour, 1 the background colour.
                    else if (!dstMono && src->mono)
                        s = Pixel(s ? dst->st.bkColor : dst->st.textColor);
                }
                // Where the brush has a gap the operation still runs, with a black pattern, since
                // source and destination may still decide the result.
                if (usesPattern && brush && !BrushPixel(dst, brush, x, y, &p))
                    p = 0;
                row[x] = Rop3(index, p, s, row[x] & 0xFFFFFF);
            }
        }
}

// A plain copy at one scale between two surfaces of one kind (colour or
// monochrome): row by row, with no copy of the whole source first. The same pixels as Blit with SRCCOPY:
// what lies outside the source is left alone and the alpha byte is cleared.
// Answers false (nothing done) for the cases Blit must handle.
// Copies n pixels clearing their alpha bytes, four at a time where it can
// (the rows of two surfaces never overlap).
void CopyClearingAlpha(uint32_t* out, const uint32_t* in, int n)
{
    using Four = uint32_t __attribute__((vector_size(16)));
    // Keeps the low 24 bits of each pixel. The memcpy calls around the masking allow rows that are
    // not aligned to 16 bytes.
    constexpr Four kMask = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        Four v;
        std::memcpy(&v, in + x, sizeof v);
        v &= kMask;
        std::memcpy(out + x, &v, sizeof v);
    }
    // Finishes what does not fill a group of four: of 10 pixels, the loop above takes 8 and this
    // one 2.
    for (; x < n; ++x)
        out[x] = in[x] & 0xFFFFFF;
}

bool CopyRows(DC* dst, const RECT& d, DC* src, int sx, int sy)
{
    // Colour and monochrome need the conversion in Blit. One shared surface needs its snapshot of
    // the source, because a direct copy could read rows it has just written.
    if (IsMono(dst) != IsMono(src) || dst->Surface() == src->Surface())
        return false;
    Region g = Region::Combine(Region::FromRect(d.left, d.top, d.right, d.bottom), dst->Drawable(), RGN_AND);
    // Nothing is visible, so the job is complete; returning false would make StretchBlt copy the
    // source for nothing.
    if (g.rects.empty())
        return true;
    PixelView from(src->Surface());
    PixelView to(dst->Surface());
    // Source surface pixel of destination device pixel (x, y): (x + dx, y + dy).
    const int dx = sx - d.left + src->origin.x, dy = sy - d.top + src->origin.y;
    for (const RECT& r : g.rects) {
        // Cuts the span to pixels whose source exists, that is 0 <= x + dx < width. With dx = -10
        // and a source 100 wide, x runs from 10 to 109.
        const int left = std::max<int>(r.left, -dx), right = std::min<int>(r.right, from.width - dx);
        const int top = std::max<int>(r.top, -dy), bottom = std::min<int>(r.bottom, from.height - dy);
        for (int y = top; y < bottom; ++y) {
            const uint32_t* in = from.Row(y + dy) + dx;
            uint32_t* out = to.Row(y + dst->origin.y) + dst->origin.x;
            // The cut can leave right at or before left when the source misses the rectangle
            // completely.
            if (right > left)
                CopyClearingAlpha(out + left, in + left, right - left);
        }
    }
    return true;
}

}  // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    uint32_t index = RopIndex(rop);
    // There is no source DC here, so an operation that needs one is refused before anything is
    // drawn.
    if (UsesSource(index))
        return FALSE;
    RECT r = dc->ToDeviceRect(x, y, x + width, y + height);
    // A solid brush (or none) gives every pixel the same pattern: the
    // rectangle is filled as FillRect fills, without a pixel-by-pixel walk.
    const Brush* brush = dc->st.brush;
    if (!brush || brush->log.lbStyle == BS_SOLID) {
        // Empty and reversed rectangles draw nothing, yet the call still reports success.
        if (r.right > r.left && r.bottom > r.top)
            FillDeviceRect(dc, r, brush, index);
        return TRUE;
    }
    // Hatched and pattern brushes need a colour for each pixel. With a null source the 1 x 1
    // source extents go unused.
    Blit(dc, r, nullptr, 0, 0, 1, 1, false, false, rop, nullptr);
    return TRUE;
}

BOOL StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    DC* dst = DCFrom(hdst);
    if (!dst)
        return FALSE;
    uint32_t index = RopIndex(rop);
    // Must come before the source handle is looked up: for operations such as PATCOPY, hsrc may be
    // null.
    if (!UsesSource(index))
        return PatBlt(hdst, x, y, width, height, rop);
    DC* src = DCFrom(hsrc);
    if (!src || srcWidth == 0 || srcHeight == 0)
        return FALSE;
    // Both corners of each rectangle go through the DC's mapping, so scaling changes their
    // distance and a reversed axis or negative extent shows as swapped corners.
    POINT a = dst->ToDevice(x, y), b = dst->ToDevice(x + width, y + height);
    POINT sa = src->ToDevice(srcX, srcY), sb = src->ToDevice(srcX + srcWidth, srcY + srcHeight);
    // The picture is mirrored on an axis when exactly one of the two rectangles runs backwards
    // there; if both do, the reversals cancel out.
    const bool turned = dst->WorldTransposes();
    // Turned, device x follows the source's y and device y its x.
    bool mirrorX = (b.x < a.x) != (turned ? sb.y < sa.y : sb.x < sa.x);
    bool mirrorY = (b.y < a.y) != (turned ? sb.x < sa.x : sb.y < sa.y);
    RECT d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    const int sx = std::min(sa.x, sb.x), sy = std::min(sa.y, sb.y);
    // The direct copy is open only to SRCCOPY at equal device sizes with no turn or mirroring.
    // CopyRows may still decline, and then the general path does the work.
    if (index == 0xCC && !turned && !mirrorX && !mirrorY && d.right - d.left == std::abs(sb.x - sa.x) &&
        d.bottom - d.top == std::abs(sb.y - sa.y) && CopyRows(dst, d, src, sx, sy))
        return TRUE;
    Source s = FromDC(src);
    Blit(dst, d, &s, sx, sy, std::abs(sb.x - sa.x), std::abs(sb.y - sa.y), mirrorX, mirrorY, rop, src, turned);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    // Equal logical extents do not exclude scaling: if the two DCs map units differently, the
    // device sizes differ and StretchBlt stretches.
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DC* dc = DCFrom(hdc);
    int w, h;
    Source s;
    // The order matters: the DC is tested first, and w and h hold values only once DecodeDib has
    // succeeded.
    if (!dc || !DecodeDib(info, bits, usage, &w, &h, &s.px) || srcWidth == 0 || srcHeight == 0)
        return 0;
    s.width = w;
    s.height = h;
    s.mono = false;
    // Source y counts from the bottom of a bottom-up DIB.
    int top = info->bmiHeader.biHeight > 0 ? h - srcY - srcHeight : srcY;
    POINT a = dc->ToDevice(x, y), b = dc->ToDevice(x + width, y + height);
    const bool turned = dc->WorldTransposes();
    // The source is a plain pixel array without a mapping, so its direction comes from the signs
    // of srcWidth and srcHeight alone.
    bool mirrorX = (b.x < a.x) != (turned ? srcHeight < 0 : srcWidth < 0);
    bool mirrorY = (b.y < a.y) != (turned ? srcWidth < 0 : srcHeight < 0);
    RECT d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // Negative extents are turned into a rectangle that starts at its smaller edge. For a
    // bottom-up DIB of 100 rows, srcY 10 and srcHeight 20 gave top = 70, so decoded rows 70 to 89
    // are used.
    Blit(dc, d, &s, std::min(srcX, srcX + srcWidth), std::min(top, top + srcHeight), std::abs(srcWidth),
         std::abs(srcHeight), mirrorX, mirrorY, rop, nullptr, turned);
    // The count is the rows requested, even if clipping hid some of them.
    return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT, UINT scanLines,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    // Source and destination extents are the same numbers, so any scaling comes from the DC's
    // mapping. Success is reported as the scanLines passed in, failure as 0.
    int n = StretchDIBits(dc, x, y, static_cast<int>(width), static_cast<int>(height), srcX, srcY,
                          static_cast<int>(width), static_cast<int>(height), bits, info, usage, SRCCOPY);
    return n ? static_cast<int>(scanLines) : 0;
}

BOOL AlphaBlend(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend)
{
    DC* dst = DCFrom(hdst);
    DC* src = DCFrom(hsrc);
    if (!dst || !src || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    POINT sa = src->ToDevice(srcX, srcY);
    Source s = FromDC(src);
    // The source rectangle must lie completely inside the surface. As ix < dw and iy < dh below,
    // the scaled offsets stay inside it too, and Get finds every pixel.
    if (sa.x + s.originX < 0 || sa.y + s.originY < 0 || sa.x + s.originX + srcWidth > s.width ||
        sa.y + s.originY + srcHeight > s.height)
        return FALSE;
    RECT d = dst->ToDeviceRect(x, y, x + width, y + height);
    int dw = d.right - d.left, dh = d.bottom - d.top;
    // An empty destination is a success with nothing to draw, but only after the source has passed
    // its checks.
    if (dw <= 0 || dh <= 0)
        return TRUE;
    // A world transform turns or mirrors the picture; device x runs along
    // the source's y when it turns by 90 degrees.
    const XFORM& f = dst->st.xform;
    const bool turned = dst->WorldTransposes();
    // Negative factors run an axis backwards. When turned, device x depends on the logical y
    // through eM21 and device y on the logical x through eM12, so those signs decide.
    const bool flipX = turned ? f.eM21 < 0 : f.eM11 < 0, flipY = turned ? f.eM12 < 0 : f.eM22 < 0;
    Region g = Region::Combine(Region::FromRect(d.left, d.top, d.right, d.bottom), dst->Drawable(), RGN_AND);
    uint32_t sca = blend.SourceConstantAlpha;
    bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
    PixelView v(dst->Surface());
    for (const RECT& r : g.rects)
        for (int yy = r.top; yy < r.bottom; ++yy) {
            uint32_t* row = v.Row(yy + dst->origin.y) + dst->origin.x;
            // A flipped axis counts from the last pixel: for rows 10 to 19, row 10 gives 9.
            const int iy = flipY ? d.bottom - 1 - yy : yy - d.top;
            for (int xx = r.left; xx < r.right; ++xx) {
                const int ix = flipX ? d.right - 1 - xx : xx - d.left;
                int sx, sy;
                if (turned) {
                    // The row offset selects the source column here and the column offset the
                    // source row, each scaled by the device extent it came from.
                    sx = sa.x + static_cast<int>(static_cast<int64_t>(iy) * srcWidth / dh);
                    sy = sa.y + static_cast<int>(static_cast<int64_t>(ix) * srcHeight / dw);
                } else {
                    sx = sa.x + static_cast<int>(static_cast<int64_t>(ix) * srcWidth / dw);
                    sy = sa.y + static_cast<int>(static_cast<int64_t>(iy) * srcHeight / dh);
                }
                uint32_t sp = 0;
                s.Get(sx, sy, &sp);
                uint32_t dp = row[xx];
                // Source channels are premultiplied by their alpha when AC_SRC_ALPHA is given.
                uint32_t alpha = perPixel ? ((sp >> 24) & 0xff) * sca / 255 : sca;
                uint32_t out = 0;
                // Blue, green and red are blended in turn. With per-pixel alpha 128, constant 255,
                // source 100 and destination 200, the result is 100 + 200 * 127 / 255 = 199.
                // Without it, constant 128, source 200 and destination 100 give (25600 + 12700) /
                // 255 = 150.
                for (int shift = 0; shift <= 16; shift += 8) {
                    uint32_t sc = (sp >> shift) & 0xff, dc = (dp >> shift) & 0xff;
                    uint32_t c =
                        perPixel ? sc * sca / 255 + dc * (255 - alpha) / 255 : (sc * sca + dc * (255 - sca)) / 255;
                    // The cap keeps a sum above 255, possible when the source is not
                    // premultiplied, from spilling into the next channel. The top byte of the
                    // result stays 0.
                    out |= std::min<uint32_t>(c, 255) << shift;
                }
                row[xx] = out;
            }
        }
    return TRUE;
}

BOOL GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    auto* rects = static_cast<GRADIENT_RECT*>(mesh);
    const Region& drawable = dc->Drawable();
    PixelView v(dc->Surface());
    for (ULONG m = 0; m < meshCount; ++m) {
        // Both indices are checked before the vertices are read. Rectangles handled before a bad
        // one stay drawn although the call returns FALSE.
        if (rects[m].UpperLeft >= vertexCount || rects[m].LowerRight >= vertexCount)
            return FALSE;
        TRIVERTEX a = vertices[rects[m].UpperLeft], b = vertices[rects[m].LowerRight];
        POINT pa = dc->ToDevice(a.x, a.y), pb = dc->ToDevice(b.x, b.y);
        // Orders the corners, which may arrive reversed or be reversed by the mapping. The colours
        // change places only along the gradient's own axis, so each stays at its edge; a and b are
        // copies, and the caller's vertices do not change.
        if (pb.x < pa.x) {
            std::swap(pa.x, pb.x);
            if (mode == GRADIENT_FILL_RECT_H)
                std::swap(a, b);
        }
        if (pb.y < pa.y) {
            std::swap(pa.y, pb.y);
            if (mode == GRADIENT_FILL_RECT_V)
                std::swap(a, b);
        }
        Region g = Region::Combine(Region::FromRect(pa.x, pa.y, pb.x, pb.y), drawable, RGN_AND);
        int span = mode == GRADIENT_FILL_RECT_H ? pb.x - pa.x : pb.y - pa.y;
        // COLOR16 carries the intensity in its high byte, so 0xFF00 means 255. Signed arithmetic
        // allows falling gradients. From 0 to 200 over 4 pixels gives 0, 50, 100, 150: the end
        // colour itself would fall one pixel past the edge. std::max avoids dividing by zero.
        auto mix = [&](COLOR16 c0, COLOR16 c1, int i) {
            int64_t v0 = c0 >> 8, v1 = c1 >> 8;
            return static_cast<uint32_t>(v0 + (v1 - v0) * i / std::max(span, 1));
        };
        for (const RECT& r : g.rects)
            for (int y = r.top; y < r.bottom; ++y) {
                uint32_t* row = v.Row(y + dc->origin.y) + dc->origin.x;
                for (int x = r.left; x < r.right; ++x) {
                    // The step is measured from the edge of the full rectangle, not of the clipped
                    // one, so a partly covered gradient keeps its colours in place.
                    int i = mode == GRADIENT_FILL_RECT_H ? x - pa.x : y - pa.y;
                    row[x] = (mix(a.Red, b.Red, i) << 16) | (mix(a.Green, b.Green, i) << 8) | mix(a.Blue, b.Blue, i);
                }
            }
    }
    return TRUE;
}
