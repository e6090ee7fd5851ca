/*
 * Checks the GDI helpers by what they leave behind: pixels on a Canvas or in a window, bytes in a
 * DIB, coordinates in a RECT. The drag-frame tests rest on inversion: they save the picture, draw,
 * and expect a second drawing of the same frame to bring it back. The bitmap tests build small
 * DIBs in memory, most of them two rows stored from the bottom up, and compare them with the
 * bitmap made from them, whose rows count from the top.
 */
#include "ui/framework/gdiutil.h"

#include "platform/gdi_canvas.h"
#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A canvas with a few coloured stripes, so that inversion is seen on more
// than white.
void Paint(Canvas& c)
{
    for (int x = 0; x < c.w; x += 4) {
        HBRUSH b = CreateSolidBrush(RGB(x * 7 % 256, 90, 200 - x));
        RECT r{x, 0, x + 2, c.h};
        FillRect(c.dc, &r, b);
        DeleteObject(b);
    }
}

std::vector<COLORREF> Pixels(const Canvas& c)
{
    std::vector<COLORREF> px;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            px.push_back(c.At(x, y));
    return px;
}

}  // namespace

TEST(GetHalftoneBrush, OneCheckerboardBrushForTheProcess)
{
    HBRUSH brush = GetHalftoneBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(GetHalftoneBrush(), brush);

    Canvas canvas(4, 4);
    HGDIOBJ old = SelectObject(canvas.dc, brush);
    PatBlt(canvas.dc, 0, 0, 4, 4, PATCOPY);
    SelectObject(canvas.dc, old);
    // Black and white alternate along both axes: '#' stands where x + y is even, so (0, 0) and (1,
    // 1) are black and (1, 0) is not.
    EXPECT_EQ(canvas.Map(RGB(0, 0, 0), 0, 0, 4, 4), "#.#.\n.#.#\n#.#.\n.#.#\n");
}

TEST(DrawDragRect, DrawingTheSameFrameTwiceLeavesThePictureUnchanged)
{
    Canvas canvas(40, 30);
    Paint(canvas);
    auto before = Pixels(canvas);
    RECT r{25, 20, 5, 3};  // not normalised
    DrawDragRect(canvas.dc, &r, SIZE{3, 3}, nullptr, SIZE{0, 0}, nullptr, nullptr);
    auto drawn = Pixels(canvas);
    EXPECT_NE(drawn, before);
    // The frame lies inside the rectangle's band only.
    for (int y = 0; y < canvas.h; ++y)
        for (int x = 0; x < canvas.w; ++x) {
            // The corners sort to 5, 3, 25, 20 and the frame is 3 thick inward: columns 5 to 7 and
            // 22 to 24, rows 3 to 5 and 17 to 19. Pixels in the band are not checked one by one,
            // as the default brush need not invert them all.
            bool inBand = x >= 5 && x < 25 && y >= 3 && y < 20 && (x < 8 || x >= 22 || y < 6 || y >= 17);
            if (!inBand) {
                EXPECT_EQ(canvas.At(x, y), before[y * canvas.w + x]) << x << "," << y;
            }
        }
    // Erasing: the same frame as the last one, no new frame.
    RECT none{0, 0, 0, 0};
    DrawDragRect(canvas.dc, &none, SIZE{0, 0}, &r, SIZE{3, 3}, nullptr, nullptr);
    EXPECT_EQ(Pixels(canvas), before);
    // Neither call names a last rectangle, so the second simply inverts the same pixels again and
    // cancels the first.
    DrawDragRect(canvas.dc, &r, SIZE{3, 3}, nullptr, SIZE{0, 0}, nullptr, nullptr);
    DrawDragRect(canvas.dc, &r, SIZE{3, 3}, nullptr, SIZE{0, 0}, nullptr, nullptr);
    EXPECT_EQ(Pixels(canvas), before);
}

TEST(DrawDragRect, AMoveInvertsOnlyTheSymmetricDifference)
{
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));  // inverts every pixel it covers
    // The frames share part of their top edge: (10, 2) lies in both, (2, 10) just in a and (4, 10)
    // just in b. The move must leave the first alone, restore the second and invert the third.
    RECT a{2, 2, 20, 16}, b{4, 2, 22, 18};
    SIZE t{2, 2};

    Canvas moved(30, 24);
    Paint(moved);
    auto before = Pixels(moved);
    DrawDragRect(moved.dc, &a, t, nullptr, SIZE{0, 0}, white, nullptr);
    auto withA = Pixels(moved);
    DrawDragRect(moved.dc, &b, t, &a, t, white, white);

    auto inFrame = [](const RECT& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom &&
               (x < r.left + 2 || x >= r.right - 2 || y < r.top + 2 || y >= r.bottom - 2);
    };
    int changed = 0;
    for (int y = 0; y < moved.h; ++y)
        for (int x = 0; x < moved.w; ++x) {
            size_t i = static_cast<size_t>(y) * moved.w + x;
            bool inA = inFrame(a, x, y), inB = inFrame(b, x, y);
            // The white brush flips all 24 colour bits. Where a was and b is not, the picture must
            // be as it was before both calls.
            COLORREF expected = inB ? (before[i] ^ 0xFFFFFF) : before[i];
            EXPECT_EQ(moved.At(x, y), expected) << x << "," << y;
            if (moved.At(x, y) != withA[i]) {
                ++changed;
                EXPECT_NE(inA, inB) << x << "," << y;
            }
        }
    EXPECT_GT(changed, 0);
    DeleteObject(white);
}

TEST(DrawDragRect, StaysInsideTheClipRegionAndRestoresIt)
{
    Canvas canvas(30, 30);
    HRGN clip = CreateRectRgn(0, 0, 10, 30);
    SelectClipRgn(canvas.dc, clip);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT r{0, 0, 30, 30};
    DrawDragRect(canvas.dc, &r, SIZE{2, 2}, nullptr, SIZE{0, 0}, white, nullptr);
    // The frame's top and bottom edges cross the full width, so the ink runs up to the clip's
    // edge: column 9 is the last one inverted, and right is exclusive.
    EXPECT_EQ(canvas.InkBox().right, 10);
    HRGN now = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(canvas.dc, now), 1);
    EXPECT_TRUE(EqualRgn(now, clip));

    // Without a clip region none is left behind.
    SelectClipRgn(canvas.dc, nullptr);
    DrawDragRect(canvas.dc, &r, SIZE{2, 2}, nullptr, SIZE{0, 0}, white, nullptr);
    EXPECT_EQ(GetClipRgn(canvas.dc, now), 0);
    // The unclipped frame inverts columns 0 to 9 a second time and so wipes out the first drawing
    // there; ink is left from column 10 on.
    EXPECT_EQ(canvas.InkBox().left, 10);
    DeleteObject(now);
    DeleteObject(clip);
    DeleteObject(white);
}

namespace {

// A bottom-up 24-bit DIB of 3 by 2 pixels (rows padded to 12 bytes).
struct Dib24 {
    // The pixels must follow the header directly, as the functions get one address and find the
    // pixel bytes behind it. 40 and 24 bytes make 64, with no gap between them.
    BITMAPINFOHEADER header{};
    BYTE pixels[24]{};
    Dib24(const COLORREF (&colours)[6])
    {
        header.biSize = sizeof header;
        header.biWidth = 3;
        header.biHeight = 2;
        header.biPlanes = 1;
        header.biBitCount = 24;
        // Fill first, colours after: the loop sets 9 bytes of each 12-byte row and leaves bytes 9
        // to 11 as a marker for stray writes.
        std::memset(pixels, 0x77, sizeof pixels);  // padding stays 0x77
        for (int i = 0; i < 6; ++i) {
            // Pixel i counts from the bottom-left, three to a row: i = 4 is row 1, column 1, at
            // byte 12 + 3 = 15. A DIB stores blue, green, red.
            BYTE* p = pixels + (i / 3) * 12 + (i % 3) * 3;
            p[0] = GetBValue(colours[i]);
            p[1] = GetGValue(colours[i]);
            p[2] = GetRValue(colours[i]);
        }
    }
    COLORREF At(int i) const
    {
        const BYTE* p = pixels + (i / 3) * 12 + (i % 3) * 3;
        return RGB(p[2], p[1], p[0]);
    }
};

COLORREF BitmapPixel(HBITMAP bitmap, int x, int y)
{
    // GetPixel needs the bitmap in a memory DC. It is taken out again before the DC goes, since a
    // bitmap still selected into a DC cannot be deleted by the caller.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

}  // namespace

TEST(CreateBitmapReplacingColor, ReplacesTheOldColourInPlaceAndMakesABitmap)
{
    const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255), green = RGB(0, 255, 0), nearRed = RGB(254, 0, 0),
                   blue = RGB(0, 0, 255);
    // The flags follow the pixel order used below: red, white, red, green, white, nearRed. nearRed
    // is one step off red and stays in all three cases, so colours must match exactly.
    const struct {
        COLORREF newColour, oldColour, replacedBy;
        bool replaced[6];
    } cases[] = {
        // -2: the first pixel's colour (pure red) and exactly that colour.
        {blue, static_cast<COLORREF>(-2), blue, {true, false, true, false, false, false}},
        // -1 as old colour is white; as new colour the button face.
        {static_cast<COLORREF>(-1),
         static_cast<COLORREF>(-1),
         GetSysColor(COLOR_BTNFACE),
         {false, true, false, false, true, false}},
        {blue, green, blue, {false, false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        // Built afresh for every case, since the call rewrites the DIB's own pixels.
        Dib24 dib({red, white, red, green, white, nearRed});
        COLORREF original[6];
        for (int i = 0; i < 6; ++i)
            original[i] = dib.At(i);
        HBITMAP bitmap = CreateBitmapReplacingColor(&dib.header, c.newColour, c.oldColour);
        ASSERT_NE(bitmap, nullptr);
        for (int i = 0; i < 6; ++i) {
            COLORREF want = c.replaced[i] ? c.replacedBy : original[i];
            EXPECT_EQ(dib.At(i), want) << i;
            // Bottom-up: DIB row 0 is the bitmap's lower row.
            EXPECT_EQ(BitmapPixel(bitmap, i % 3, 1 - i / 3), want) << i;
        }
        for (int row = 0; row < 2; ++row)
            for (int pad = 9; pad < 12; ++pad)
                EXPECT_EQ(dib.pixels[row * 12 + pad], 0x77);
        DeleteObject(bitmap);
    }
}

TEST(CreateBitmapReplacingColor, ThirtyTwoBitRowsFollowTheImageSize)
{
    // 2 by 2, 32 bits, with an image size that makes rows 12 bytes long.
    struct {
        BITMAPINFOHEADER header{};
        BYTE pixels[24]{};
    } dib;
    dib.header.biSize = sizeof dib.header;
    dib.header.biWidth = 2;
    dib.header.biHeight = 2;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 32;
    // 24 bytes over 2 rows give 12 to a row, where the width alone would give 2 * 4 = 8.
    dib.header.biSizeImage = 24;
    // The padding is made red as well, so a replacement that ran past the width would turn it blue
    // and show at byte 8 of the row.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x) {  // the third "pixel" is row padding
            BYTE* p = dib.pixels + row * 12 + x * 4;
            p[2] = 255;  // red
        }
    HBITMAP bitmap = CreateBitmapReplacingColor(&dib.header, RGB(0, 0, 255), static_cast<COLORREF>(-2));
    ASSERT_NE(bitmap, nullptr);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dib.pixels[row * 12 + x * 4], 255) << row << "," << x;  // blue now
        EXPECT_EQ(dib.pixels[row * 12 + 8], 0);                               // padding untouched
    }
    EXPECT_EQ(BitmapPixel(bitmap, 1, 1), RGB(0, 0, 255));
    DeleteObject(bitmap);
}

TEST(RectHelpers, NormalizeAndInflateSides)
{
    RECT r{10, 20, 0, 5};
    NormalizeRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 20);
    // Four different amounts, so that a mixed-up side shows: 0 - 1, 5 - 2, 10 + 3 and 20 + 4.
    InflateRectSides(&r, 1, 2, 3, 4);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 13);
    EXPECT_EQ(r.bottom, 24);
}

TEST(CreateBitmapReplacingColor, EightBitDibsKeepTheirPixelsAndSkipTheColourTable)
{
    struct {
        // biClrUsed stays 0, which at 8 bits means a full table of 256 entries, so the pixels
        // start 1024 bytes after the header. The single row of two pixels is padded to four bytes.
        BITMAPINFOHEADER header{};
        RGBQUAD table[256]{};
        BYTE pixels[4]{0, 1, 0, 0};
    } dib;
    dib.header.biSize = sizeof dib.header;
    dib.header.biWidth = 2;
    dib.header.biHeight = 1;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 8;
    dib.table[0] = RGBQUAD{0, 0, 255, 0};      // red
    dib.table[1] = RGBQUAD{255, 255, 255, 0};  // white
    // White is to be replaced and entry 1 of the table is white, yet at 8 bits both the indexes
    // and the table must stay, and the bitmap shows the DIB's own colours.
    HBITMAP bitmap = CreateBitmapReplacingColor(&dib.header, RGB(0, 0, 255), static_cast<COLORREF>(-1));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(dib.pixels[0], 0);
    EXPECT_EQ(dib.pixels[1], 1);
    EXPECT_EQ(dib.table[1].rgbRed, 255);
    EXPECT_EQ(BitmapPixel(bitmap, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(BitmapPixel(bitmap, 1, 0), RGB(255, 255, 255));
    DeleteObject(bitmap);
}

TEST(CreateBitmapFromDibReplacingColor, WorksOnACopyAndRefusesShortData)
{
    Dib24 dib({RGB(255, 0, 0), RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(255, 0, 0)});
    int width = 0, height = 0;
    // -2 picks the first pixel's colour, red, and -1 as new colour is the button face. Red stands
    // at pixels 0 and 5, which are (0, 1) and (2, 0) in the bitmap.
    HBITMAP bitmap = CreateBitmapFromDibReplacingColor(&dib, sizeof dib, static_cast<COLORREF>(-1),
                                                       static_cast<COLORREF>(-2), &width, &height);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(dib.At(0), RGB(255, 0, 0));  // the source bytes are not changed
    EXPECT_EQ(BitmapPixel(bitmap, 0, 1), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(BitmapPixel(bitmap, 2, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(BitmapPixel(bitmap, 1, 1), RGB(1, 1, 1));
    DeleteObject(bitmap);

    // No bytes at all, less than a header, and 63 of the 64 bytes needed.
    for (uint32_t size : {0u, 10u, static_cast<uint32_t>(sizeof dib - 1)})
        EXPECT_EQ(CreateBitmapFromDibReplacingColor(&dib, size, 0, 0, &width, &height), nullptr) << size;
    EXPECT_EQ(CreateBitmapFromDibReplacingColor(nullptr, 100, 0, 0, nullptr, nullptr), nullptr);
}

TEST(DrawDragRectOnWindow, DrawsInTheWindowAndErasesOnTheSecondCall)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DragFrameTestWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    RECT all{0, 0, 40, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    auto pixels = [&] {
        std::vector<COLORREF> px;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                px.push_back(GetPixel(dc, x, y));
        return px;
    };
    auto before = pixels();
    RECT r{4, 4, 30, 20};
    DrawDragRectOnWindow(&r, SIZE{2, 2}, nullptr, SIZE{0, 0}, nullptr, nullptr, window);
    auto drawn = pixels();
    EXPECT_NE(drawn, before);
    // The frame covers columns 4, 5, 28 and 29 and rows 4, 5, 18 and 19, so (10, 10) lies in the
    // open middle.
    EXPECT_EQ(drawn[10 * 40 + 10], before[10 * 40 + 10]);  // inside the frame
    DrawDragRectOnWindow(&r, SIZE{2, 2}, nullptr, SIZE{0, 0}, nullptr, nullptr, window);
    EXPECT_EQ(pixels(), before);
    ReleaseDC(window, dc);
    DestroyWindow(window);
}
