// Regions, clipping and inverted pattern frames.
#include "gdi_canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests check region algebra, clipping and pattern inversion from two sides. Two tests combine
// bare region handles without a DC and compare the result with hand-worked cases or with a plain
// point-by-point model. The others clip or paint on a small Canvas and read the pixels back
// through Map, At or InkBox. Boxes are half-open throughout: left and top belong to them, right
// and bottom do not. A region or brush made here belongs to the test, which deletes it once no DC
// needs it.
const COLORREF kBlack = RGB(0, 0, 0);

TEST(GdiRegion, CombineModes)
{
    // a = (0,0)-(4,4), b = (2,2)-(6,6)
    struct Case {
        int mode;
        // The return value of CombineRgn: SIMPLEREGION for a single rectangle, COMPLEXREGION for
        // any other shape that is not empty.
        int kind;
        // The bounding box, which says nothing about holes. XOR lacks (2,2)-(4,4) yet still spans
        // (0,0)-(6,6), and DIFF is an L that keeps the whole box of a.
        RECT box;
        int inside[2];   // a point that must be in
        int outside[2];  // a point that must be out
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, {3, 3}, {1, 1}},  {RGN_OR, COMPLEXREGION, {0, 0, 6, 6}, {5, 5}, {5, 0}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, {1, 1}, {3, 3}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}, {3, 1}, {3, 3}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 4, 4}, {0, 0}, {4, 4}},
    };
    // CombineRgn replaces the contents of an existing region, so out has to be created first, even
    // though it starts empty.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), out = CreateRectRgn(0, 0, 0, 0);
    for (const Case& k : cases) {
        EXPECT_EQ(CombineRgn(out, a, b, k.mode), k.kind) << k.mode;
        RECT box;
        GetRgnBox(out, &box);
        EXPECT_EQ(box.left, k.box.left) << k.mode;
        EXPECT_EQ(box.top, k.box.top) << k.mode;
        EXPECT_EQ(box.right, k.box.right) << k.mode;
        EXPECT_EQ(box.bottom, k.box.bottom) << k.mode;
        EXPECT_TRUE(PtInRegion(out, k.inside[0], k.inside[1])) << k.mode;
        EXPECT_FALSE(PtInRegion(out, k.outside[0], k.outside[1])) << k.mode;
    }
    // (a xor b) xor b == a; a diff a is empty.
    CombineRgn(out, a, b, RGN_XOR);
    // The destination is also a source here, so the result must not be written before the inputs
    // have been read.
    CombineRgn(out, out, b, RGN_XOR);
    EXPECT_TRUE(EqualRgn(out, a));
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);
    // Touching rectangles merge into one.
    HRGN left = CreateRectRgn(0, 0, 2, 5), right = CreateRectRgn(2, 0, 4, 5);
    // The first covers columns 0 to 1 and the second 2 to 3 over the same rows, so no gap is left
    // at x = 2.
    EXPECT_EQ(CombineRgn(out, left, right, RGN_OR), SIMPLEREGION);
    for (HRGN r : {a, b, out, left, right})
        DeleteObject(r);
}

// Regions built from random rectangles and combined every way hold exactly
// the pixels the operation says, and equal regions compare equal.
TEST(GdiRegion, CombiningRandomRegionsMatchesPixelByPixel)
{
    // A fixed seed gives the same regions on each run, so a failing round can be repeated.
    unsigned seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        // Uses the high bits, since the low bits of such a generator repeat quickly. The result is
        // 0 to n - 1, and n must be positive.
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    // Returns a region the caller must delete and appends to rects the rectangles it is the union
    // of, so both describe the same pixels.
    auto randomRegion = [&](std::vector<RECT>* rects) {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        int n = 1 + next(6);
        for (int i = 0; i < n; ++i) {
            int x = next(20), y = next(20);
            // Sides are 1 to 10 long, so no rectangle is empty, and with x at most 19 the right
            // edge is at most 29.
            RECT q{x, y, x + 1 + next(10), y + 1 + next(10)};
            rects->push_back(q);
            HRGN one = CreateRectRgnIndirect(&q);
            CombineRgn(r, r, one, RGN_OR);
            DeleteObject(one);
        }
        return r;
    };
    // The model to compare with: it uses no GDI call, and overlapping rectangles do no harm
    // because the first hit decides.
    auto inRects = [](const std::vector<RECT>& rects, int x, int y) {
        for (const RECT& q : rects)
            if (x >= q.left && x < q.right && y >= q.top && y < q.bottom)
                return true;
        return false;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<RECT> ra, rb;
        HRGN a = randomRegion(&ra), b = randomRegion(&rb), out = CreateRectRgn(0, 0, 0, 0);
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
            CombineRgn(out, a, b, mode);
            int wrong = 0;
            // Covered pixels lie in 0 to 28, so scanning -1 to 31 also checks a margin outside the
            // regions on every side.
            for (int y = -1; y < 32; ++y)
                for (int x = -1; x < 32; ++x) {
                    bool ia = inRects(ra, x, y), ib = inRects(rb, x, y);
                    bool want = mode == RGN_AND   ? ia && ib
                                : mode == RGN_OR  ? ia || ib
                                : mode == RGN_XOR ? ia != ib
                                                  : ia && !ib;
                    // PtInRegion returns a BOOL, so it is reduced to true or false before the
                    // comparison. Counting gives one message per mode instead of one per pixel.
                    wrong += (PtInRegion(out, x, y) != 0) != want;
                }
            ASSERT_EQ(wrong, 0) << "round " << round << " mode " << mode;
        }
        // (a - b) | (a & b) is a again, rectangle for rectangle.
        HRGN diff = CreateRectRgn(0, 0, 0, 0), both = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(diff, a, b, RGN_DIFF);
        CombineRgn(both, a, b, RGN_AND);
        CombineRgn(out, diff, both, RGN_OR);
        EXPECT_TRUE(EqualRgn(out, a));
        for (HRGN h : {a, b, out, diff, both})
            DeleteObject(h);
    }
}

TEST(GdiRegion, ClipRegionLimitsDrawingAndIsReported)
{
    Canvas c(10, 10);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.dc, probe), 0);
    HRGN clip = CreateRectRgn(2, 2, 5, 5);
    EXPECT_EQ(SelectClipRgn(c.dc, clip), SIMPLEREGION);
    DeleteObject(clip);  // the DC keeps a copy
    // Takes the single pixel (3,3) out of the 3 by 3 clip, which leaves a ring and makes the
    // region complex.
    ExcludeClipRect(c.dc, 3, 3, 4, 4);
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Map(kBlack, 1, 1, 6, 6), ".....\n"
                                         ".###.\n"
                                         ".#.#.\n"
                                         ".###.\n"
                                         ".....\n");
    EXPECT_EQ(GetClipRgn(c.dc, probe), 1);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 5);
    EXPECT_TRUE(PtVisible(c.dc, 2, 2));
    EXPECT_FALSE(PtVisible(c.dc, 3, 3));
    // This rectangle is exactly the hole, so no part of it can be drawn although it lies within
    // the clip box.
    RECT inner{3, 3, 4, 4};
    EXPECT_FALSE(RectVisible(c.dc, &inner));
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(GetClipRgn(c.dc, probe), 0);
    EXPECT_TRUE(PtVisible(c.dc, 3, 3));
    DeleteObject(probe);
}

TEST(GdiRegion, IntersectClipRectFollowsTheWindowOrigin)
{
    Canvas c(10, 10);
    SetWindowOrgEx(c.dc, -2, -2, nullptr);
    IntersectClipRect(c.dc, 0, 0, 2, 2);  // device (2,2)-(4,4)
    // The clip was fixed in device units when it was set, so moving the origin back must not move
    // it.
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT ink = c.InkBox();
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 2);
    EXPECT_EQ(ink.right, 4);
    EXPECT_EQ(ink.bottom, 4);
}

// The halftone brush the drag frames use: an 8x8 checkerboard bitmap.
HBRUSH Halftone()
{
    // Scan lines of a CreateBitmap bitmap are padded to 16 bits, so a row of 8 pixels takes one
    // WORD.
    WORD rows[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = static_cast<WORD>(i % 2 ? 0xAAAA : 0x5555);
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH b = CreatePatternBrush(bm);
    // The brush does not depend on the bitmap after its creation. The brush itself is the caller's
    // to delete.
    DeleteObject(bm);
    return b;
}

TEST(GdiRegion, PatternInversionOverARegionIsUndoneByRepeatingIt)
{
    Canvas c(16, 16);
    c.Clear(RGB(0, 128, 255));
    HBRUSH halftone = Halftone();
    HGDIOBJ old = SelectObject(c.dc, halftone);
    // A frame of thickness 3: the rectangle minus its inside.
    HRGN frame = CreateRectRgn(1, 1, 13, 13), inside = CreateRectRgn(4, 4, 10, 10);
    CombineRgn(frame, frame, inside, RGN_DIFF);
    RECT box;
    GetRgnBox(frame, &box);
    // PatBlt below covers the whole bounding box; the clip alone keeps it off the inside.
    SelectClipRgn(c.dc, frame);
    PatBlt(c.dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
    // Monochrome pattern: 1 bits take the (white) background colour and
    // invert; 0 bits take the (black) text colour and leave pixels alone.
    EXPECT_EQ(c.At(1, 1), RGB(0, 128, 255));
    // Each channel is inverted: 255 - 0, 255 - 128 and 255 - 255.
    EXPECT_EQ(c.At(2, 1), RGB(255, 127, 0));
    EXPECT_EQ(c.At(5, 5), RGB(0, 128, 255));  // inside the frame: untouched
    // This pixel falls on a 1 bit of the pattern, so it would change if the clip failed; (5,5)
    // falls on a 0 bit and would not.
    EXPECT_EQ(c.At(6, 5), RGB(0, 128, 255));
    EXPECT_EQ(GetPixel(c.dc, 6, 5), CLR_INVALID);  // outside the clip region
    // XOR with the same pattern at the same place cancels the first pass, so both calls need the
    // same brush, colours and clip.
    PatBlt(c.dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(c.InkBox(RGB(0, 128, 255)).right, 0);
    // The brush must be out of the DC before it is deleted.
    SelectObject(c.dc, old);
    DeleteObject(halftone);
    DeleteObject(frame);
    DeleteObject(inside);
}

TEST(GdiRegion, FillAndInvertRegion)
{
    Canvas c(8, 8);
    HRGN a = CreateRectRgn(1, 1, 3, 3), b = CreateRectRgn(4, 4, 6, 6);
    CombineRgn(a, a, b, RGN_OR);
    FillRgn(c.dc, a, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.At(1, 1), kBlack);
    EXPECT_EQ(c.At(5, 5), kBlack);
    // This pixel lies between the two squares: the first ends before 3 and the second starts at 4.
    EXPECT_EQ(c.At(3, 3), RGB(255, 255, 255));
    InvertRgn(c.dc, a);
    // Black inverts to white, so the canvas is blank again and the ink box is empty.
    EXPECT_EQ(c.InkBox().right, 0);
    DeleteObject(a);
    DeleteObject(b);
}

}  // namespace
