// Blits and DIBs: raster operations, stretching, monochrome conversion,
// StretchDIBits, GetDIBits, AlphaBlend and GradientFill.
#include "gdi_canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// Fills source and target with one colour each, blits with a solid brush selected, and looks at a
// single pixel, so each result is the operation applied to three known values.
TEST(GdiBlit, RasterOperationsOnPixels)
{
    // Operations that ignore an input still get a distinct colour for it, so using the wrong one
    // shows. For SRCAND the red parts are 0xF0 and 0x3C, which share the bits 0x30.
    struct Case {
        DWORD rop;
        COLORREF src, dst, brush, expect;
    } cases[] = {
        {SRCCOPY, RGB(10, 20, 30), kWhite, kBlack, RGB(10, 20, 30)},
        {SRCINVERT, RGB(0xF0, 0x0F, 0xFF), RGB(0x0F, 0x0F, 0x00), kBlack, RGB(0xFF, 0x00, 0xFF)},
        {SRCAND, RGB(0xF0, 0xFF, 0x00), RGB(0x3C, 0x3C, 0x3C), kBlack, RGB(0x30, 0x3C, 0x00)},
        {SRCPAINT, RGB(0xF0, 0x00, 0x00), RGB(0x0F, 0x01, 0x00), kBlack, RGB(0xFF, 0x01, 0x00)},
        {NOTSRCCOPY, RGB(0, 255, 10), kWhite, kBlack, RGB(255, 0, 245)},
        {DSTINVERT, kRed, RGB(0, 255, 10), kBlack, RGB(255, 0, 245)},
        {PATCOPY, kRed, kWhite, kBlue, kBlue},
        {PATINVERT, kRed, RGB(0, 0, 0xF0), kBlue, RGB(0, 0, 0x0F)},
        {MERGECOPY, RGB(0xFF, 0x0F, 0), kWhite, RGB(0x0F, 0xFF, 0), RGB(0x0F, 0x0F, 0)},
        {BLACKNESS, kRed, kWhite, kBlue, kBlack},
        {WHITENESS, kRed, kBlack, kBlue, kWhite},
    };
    Canvas src(2, 2), dst(2, 2);
    for (const Case& k : cases) {
        src.Clear(k.src);
        dst.Clear(k.dst);
        HBRUSH b = CreateSolidBrush(k.brush);
        // The pattern operations take the brush of the target DC, so it is selected there.
        HGDIOBJ old = SelectObject(dst.dc, b);
        EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, k.rop));
        EXPECT_EQ(dst.At(1, 1), k.expect) << std::hex << k.rop;
        // The old brush goes back first, because an object must not be deleted while it is
        // selected into a DC.
        SelectObject(dst.dc, old);
        DeleteObject(b);
    }
}

TEST(GdiBlit, BitBltCopiesTheRightAreaAndClips)
{
    Canvas src(6, 6), dst(6, 6);
    // Right and bottom are exclusive: this fills columns 2 and 3 in rows 1 and 2.
    RECT r{2, 1, 4, 3};
    FillRect(src.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Source (2,1)-(4,3) goes to (4,4): only (4,4)-(6,6) fits.
    BitBlt(dst.dc, 4, 4, 4, 4, src.dc, 2, 1, SRCCOPY);
    // The target started white, so the box around the ink is exactly the part of the copy that
    // fitted.
    RECT ink = dst.InkBox();
    EXPECT_EQ(ink.left, 4);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.right, 6);
    EXPECT_EQ(ink.bottom, 6);
    // A blit inside one DC reads the pixels as they were before it.
    BitBlt(src.dc, 3, 1, 3, 2, src.dc, 2, 1, SRCCOPY);
    // Columns 2 to 4 held black, black, white and arrive in 3 to 5 in that order. Copying pixel by
    // pixel from the left would read column 3 after changing it and spread black into column 5.
    EXPECT_EQ(src.At(3, 1), kBlack);
    EXPECT_EQ(src.At(4, 1), kBlack);
    EXPECT_EQ(src.At(5, 1), kWhite);
}

TEST(GdiBlit, BitBltLeavesPixelsWithoutSourceAloneAndFollowsTheMapping)
{
    Canvas src(3, 3), dst(6, 6);
    src.Clear(kRed);
    dst.Clear(kBlue);
    // Source (-1,-1)-(4,4) goes to (1,1): only the source's own 3 x 3
    // pixels arrive, at (2,2)-(5,5); the rest of the target stays blue.
    BitBlt(dst.dc, 1, 1, 5, 5, src.dc, -1, -1, SRCCOPY);
    // The target (1,1) corresponds to the source (-1,-1), which does not exist, so it keeps its
    // colour. (2,2) corresponds to the source's first pixel, and (5,5) to (3,3), just past its
    // last.
    EXPECT_EQ(dst.At(1, 1), kBlue);
    EXPECT_EQ(dst.At(2, 2), kRed);
    EXPECT_EQ(dst.At(4, 4), kRed);
    EXPECT_EQ(dst.At(5, 5), kBlue);
    EXPECT_EQ(dst.At(5, 2), kBlue);
    // A moved origin on either side moves what is copied.
    dst.Clear(kBlue);
    SetPixel(src.dc, 1, 1, kBlack);
    SetViewportOrgEx(dst.dc, 2, 0, nullptr);
    SetViewportOrgEx(src.dc, -1, -1, nullptr);
    // With the source origin at (-1,-1), logical (2,2) is the black pixel at (1,1). The target
    // origin (2,0) turns logical (0,0) into pixel (2,0).
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 2, 2, SRCCOPY);
    EXPECT_EQ(dst.At(2, 0), kBlack);
    EXPECT_EQ(dst.At(0, 0), kBlue);
}

TEST(GdiBlit, StretchScalesAndMirrors)
{
    Canvas src(2, 1), dst(8, 2);
    SetPixel(src.dc, 0, 0, kRed);
    SetPixel(src.dc, 1, 0, kBlue);
    // Doubles both directions, so each source pixel becomes a block of 2 x 2: red in columns 0 and
    // 1, blue in 2 and 3. Column 4 lies outside and stays white.
    StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(1, 1), kRed);
    EXPECT_EQ(dst.At(2, 0), kBlue);
    EXPECT_EQ(dst.At(3, 1), kBlue);
    EXPECT_EQ(dst.At(4, 0), kWhite);
    // A negative destination width mirrors.
    StretchBlt(dst.dc, 8, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
    // From x = 8 with width -4 the blit covers columns 7 down to 4, so the source's first pixel,
    // red, lands at the right end.
    EXPECT_EQ(dst.At(4, 0), kBlue);
    EXPECT_EQ(dst.At(7, 0), kRed);
}

// A monochrome bitmap has no colours of its own; in both directions the colour DC's settings
// decide the conversion.
TEST(GdiBlit, MonochromeConversionsUseTextAndBackgroundColours)
{
    Canvas colour(3, 1);
    SetPixel(colour.dc, 0, 0, kRed);
    SetPixel(colour.dc, 1, 0, kBlue);
    HDC monoDC = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(3, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(monoDC, mono);
    // Colour to monochrome: the source's background colour becomes white.
    SetBkColor(colour.dc, kRed);
    // Only an exact match with the background colour turns white. Red does; blue and the untouched
    // third pixel become black.
    BitBlt(monoDC, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(monoDC, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(monoDC, 1, 0), kBlack);
    EXPECT_EQ(GetPixel(monoDC, 2, 0), kBlack);
    // Monochrome to colour: black takes the text colour, white the background.
    SetTextColor(colour.dc, RGB(1, 2, 3));
    SetBkColor(colour.dc, RGB(4, 5, 6));
    // Sends the pattern white, black, black back over the same canvas, now with different colours
    // set, so the old red and blue cannot pass for a correct result.
    BitBlt(colour.dc, 0, 0, 3, 1, monoDC, 0, 0, SRCCOPY);
    EXPECT_EQ(colour.At(0, 0), RGB(4, 5, 6));
    EXPECT_EQ(colour.At(1, 0), RGB(1, 2, 3));
    SelectObject(monoDC, old);
    DeleteObject(mono);
    DeleteDC(monoDC);
}

// Builds an uncompressed header. The sign of the height gives the row order: positive means the
// bottom row comes first in memory, negative the top row.
BITMAPINFO Header(int w, int h, int bpp)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    return bi;
}

TEST(GdiDib, StretchDIBitsReadsBottomUpRowsAndPaddedStrides)
{
    // 24 bits, 3 x 2, bottom-up: rows padded to 12 bytes. Bottom row first.
    std::vector<uint8_t> px = {
        0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0,  // bottom: red, green, blue
        255, 255, 255, 0, 0,   0, 128, 128, 128, 0, 0, 0,  // top: white, black, grey
    };
    BITMAPINFO bi = Header(3, 2, 24);
    Canvas c(4, 3);
    c.Clear(RGB(9, 9, 9));
    // The result is the number of rows, 2. The second 12 bytes hold the top row, so white, black
    // and grey appear at y = 1 and the first 12 bytes at y = 2.
    EXPECT_EQ(StretchDIBits(c.dc, 1, 1, 3, 2, 0, 0, 3, 2, px.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.At(1, 1), kWhite);
    EXPECT_EQ(c.At(2, 1), kBlack);
    EXPECT_EQ(c.At(3, 1), RGB(128, 128, 128));
    EXPECT_EQ(c.At(1, 2), kRed);
    EXPECT_EQ(c.At(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(c.At(0, 0), RGB(9, 9, 9));

    // 8 bits with a colour table, top-down.
    struct {
        // BITMAPINFO has room for one colour only, so the header and a full table of 256 are laid
        // out together and passed by a cast.
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } pal{};
    pal.h = Header(2, -1, 8).bmiHeader;
    pal.colours[0] = RGBQUAD{255, 0, 0, 0};  // blue
    pal.colours[7] = RGBQUAD{0, 0, 255, 0};  // red
    // Two pixels take two bytes, but rows are padded to a multiple of 4. The indices 7 and 0
    // select red and blue from the table.
    uint8_t idx[4] = {7, 0, 0, 0};
    StretchDIBits(c.dc, 0, 0, 2, 1, 0, 0, 2, 1, idx, reinterpret_cast<BITMAPINFO*>(&pal), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(1, 0), kBlue);
}

TEST(GdiDib, GetDIBitsRoundTrip)
{
    Canvas c(3, 2);
    SetPixel(c.dc, 0, 0, RGB(1, 2, 3));
    SetPixel(c.dc, 2, 1, RGB(4, 5, 6));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    SelectObject(c.dc, c.old);  // a bitmap is read while not selected
    // Without a pixel buffer the call only fills in the header, which is how a caller learns the
    // size to allocate.
    EXPECT_NE(GetDIBits(c.screen, c.bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    // Reads the same bitmap in both row orders; the pixels must come out the same and only their
    // places in memory differ.
    for (int height : {2, -2}) {
        BITMAPINFO bi = Header(3, height, 24);
        std::vector<uint8_t> px(12 * 2);
        EXPECT_EQ(GetDIBits(c.screen, c.bitmap, 0, 2, px.data(), &bi, DIB_RGB_COLORS), 2);
        // Three pixels of 3 bytes are 9, padded to 12, so the second row starts at byte 12.
        // Bottom-up, that is the top row.
        size_t top = height > 0 ? 12 : 0, bottom = height > 0 ? 0 : 12;
        EXPECT_EQ(px[top + 0], 3);  // blue of (0,0)
        EXPECT_EQ(px[top + 2], 1);
        // Byte 6 starts the third pixel of the row. Its bytes run blue, green, red, so RGB(4, 5,
        // 6) is stored as 6, 5, 4.
        EXPECT_EQ(px[bottom + 6], 6);
        EXPECT_EQ(px[bottom + 8], 4);
        // Back through StretchDIBits gives the same picture.
        Canvas copy(3, 2);
        StretchDIBits(copy.dc, 0, 0, 3, 2, 0, 0, 3, 2, px.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(copy.At(0, 0), RGB(1, 2, 3));
        EXPECT_EQ(copy.At(2, 1), RGB(4, 5, 6));
    }
    SelectObject(c.dc, c.bitmap);
}

TEST(GdiBlit, AlphaBlendConstantAndPremultiplied)
{
    Canvas dst(2, 1);
    dst.Clear(kBlack);
    Canvas src(2, 1);
    src.Clear(kWhite);
    // One alpha of 128 for the whole source: white over black gives 255 * 128 / 255 = 128 in each
    // channel.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, half));
    EXPECT_EQ(dst.At(0, 0), RGB(128, 128, 128));

    // Per-pixel alpha from a DIB section: premultiplied red at alpha 0x80.
    BITMAPINFO bi = Header(2, -1, 32);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<uint8_t*>(bits);
    // Premultiplied means the colour is already scaled by its alpha: full red at 0x80 is stored as
    // 0x80, in the order blue, green, red, alpha.
    p[0] = 0, p[1] = 0, p[2] = 0x80, p[3] = 0x80;  // red, half transparent
    p[4] = 0, p[5] = 0, p[6] = 0, p[7] = 0;        // fully transparent
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    dst.Clear(kBlue);
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 1, mem, 0, 0, 2, 1, perPixel));
    // The red is added as stored, and the blue beneath keeps 255 - 128 = 127 of its 255. The
    // second pixel, with alpha 0, leaves the target as it was.
    EXPECT_EQ(dst.At(0, 0), RGB(0x80, 0, 127));
    EXPECT_EQ(dst.At(1, 0), kBlue);
    // A source rectangle outside the source fails.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 1, mem, 1, 0, 2, 1, perPixel));
    // The section is taken out of the DC before either is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

TEST(GdiBlit, GradientFillRunsFromFirstToLastColourInsideTheRectangle)
{
    Canvas c(12, 4);
    // Vertex colours have 16 bits per channel with the 8-bit value in the high byte: 0xFF00 is 255
    // and 0xA000 is 160. The rectangle spans columns 1 to 10 and rows 0 and 1.
    TRIVERTEX v[2] = {{1, 0, 0, 0, 0, 0}, {11, 2, 0xFF00, 0, 0xA000, 0}};
    GRADIENT_RECT g{0, 1};
    ASSERT_TRUE(GradientFill(c.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.At(1, 0), kBlack);
    // Column 10 is 9 of 10 steps along: 255 * 0.9 is 229.5, cut to 229, and 160 * 0.9 is 144. The
    // end colour itself belongs to column 11, which is outside.
    EXPECT_EQ(c.At(10, 1), RGB(229, 0, 144));  // 9/10 of the way
    EXPECT_EQ(c.At(11, 0), kWhite);
    EXPECT_EQ(c.At(5, 2), kWhite);
    ASSERT_TRUE(GradientFill(c.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(c.At(4, 0), kBlack);
    // The height is 2, so row 1 is halfway: 127 and 80. The column no longer matters.
    EXPECT_EQ(c.At(4, 1), RGB(127, 0, 80));
    // Index 5 points past the two vertices passed, so the call has to fail.
    GRADIENT_RECT bad{0, 5};
    EXPECT_FALSE(GradientFill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

}  // namespace
