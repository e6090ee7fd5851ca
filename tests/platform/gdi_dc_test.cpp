// Device contexts: shapes and lines pixel by pixel, objects, attributes,
// SaveDC/RestoreDC, mapping modes, DIB sections and bad handles.
#include "gdi_canvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// Draws on small canvases and compares exact pixels, and reads back the state and return values of
// GDI calls. The tests go from shapes and brushes to object lifetime, saved state, coordinate
// mapping, DIB memory, surface DCs and PNG output. Each test makes its own DCs, so no drawing
// state passes from one to the next. Many rely on a new DC's defaults: black pen, white brush,
// opaque white background and MM_TEXT.
const COLORREF kDcWhite = RGB(255, 255, 255);
const COLORREF kDcBlack = RGB(0, 0, 0);
const COLORREF kDcRed = RGB(255, 0, 0);

TEST(GdiShapes, RectangleFrameAndFillExcludeRightAndBottomEdges)
{
    Canvas c(12, 10);
    HBRUSH red = CreateSolidBrush(kDcRed);
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    // The default black pen draws the frame on columns 2 to 7 and rows 1 to 5, which leaves
    // columns 3 to 6 and rows 2 to 4 for the red brush.
    ASSERT_TRUE(Rectangle(c.dc, 2, 1, 8, 6));
    EXPECT_EQ(c.Map(kDcBlack, 0, 0, 10, 7), "..........\n"
                                            "..######..\n"
                                            "..#....#..\n"
                                            "..#....#..\n"
                                            "..#....#..\n"
                                            "..######..\n"
                                            "..........\n");
    EXPECT_EQ(c.At(3, 2), kDcRed);
    EXPECT_EQ(c.At(6, 4), kDcRed);
    EXPECT_EQ(c.At(8, 3), kDcWhite);

    // Without a pen the filled area loses its right column and bottom row.
    c.Clear(kDcWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 2, 1, 8, 6);
    // InkBox's right and bottom are exclusive, so 7 and 5 mean that the last inked column is 6 and
    // the last row 4.
    EXPECT_EQ(c.InkBox().right, 7);
    EXPECT_EQ(c.InkBox().bottom, 5);
    // A brush still selected would outlive its DeleteObject call.
    SelectObject(c.dc, oldBrush);
    DeleteObject(red);
}

TEST(GdiShapes, FillRectCoversExactlyTheRectangle)
{
    struct Case {
        RECT r;
        RECT ink;  // expected ink box (empty for nothing)
    } cases[] = {
        {{1, 1, 4, 3}, {1, 1, 4, 3}},
        {{2, 2, 2, 5}, {0, 0, 0, 0}},    // empty width
        {{-5, -5, 3, 2}, {0, 0, 3, 2}},  // clipped by the bitmap
        {{8, 8, 40, 40}, {8, 8, 10, 10}},
    };
    Canvas c(10, 10);
    HBRUSH b = CreateSolidBrush(kDcBlack);
    for (const Case& k : cases) {
        // InkBox spans all ink on the canvas, so what the previous case left must go first.
        c.Clear(kDcWhite);
        FillRect(c.dc, &k.r, b);
        RECT ink = c.InkBox();
        EXPECT_EQ(ink.left, k.ink.left);
        EXPECT_EQ(ink.top, k.ink.top);
        EXPECT_EQ(ink.right, k.ink.right);
        EXPECT_EQ(ink.bottom, k.ink.bottom);
    }
    DeleteObject(b);
}

TEST(GdiShapes, LinesLeaveOutTheirLastPoint)
{
    Canvas c(8, 8);
    // The strokes join without gaps because each starts on the point the one before left out:
    // (1,1) to (4,1), then (5,1) to (5,3), then the diagonal (5,4), (4,5), (3,6).
    MoveToEx(c.dc, 1, 1, nullptr);
    LineTo(c.dc, 5, 1);
    LineTo(c.dc, 5, 4);
    LineTo(c.dc, 2, 7);
    EXPECT_EQ(c.Map(kDcBlack, 0, 0, 7, 8), ".......\n"
                                           ".#####.\n"
                                           ".....#.\n"
                                           ".....#.\n"
                                           ".....#.\n"
                                           "....#..\n"
                                           "...#...\n"
                                           ".......\n");
    // The current position still moves to the end point (2, 7), though that pixel stays white.
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 7);
}

TEST(GdiShapes, NotPenDrawnTwiceRestoresTheCanvas)
{
    Canvas c(10, 10);
    c.Clear(RGB(10, 200, 30));
    // R2_NOT inverts the destination and ignores the pen's colour: 10, 200, 30 becomes 245, 55,
    // 225, and a second pass inverts it back.
    SetROP2(c.dc, R2_NOT);
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(c.dc, 0, 5, nullptr);
        LineTo(c.dc, 10, 5);
        if (pass == 0) {
            EXPECT_EQ(c.At(3, 5), RGB(245, 55, 225));
        }
    }
    EXPECT_EQ(c.At(3, 5), RGB(10, 200, 30));
    int rops[] = {R2_BLACK, R2_WHITE, R2_XORPEN, R2_COPYPEN, R2_NOP};
    // In the order of rops. XOR with the red pen changes the red channel alone, 255 ^ 10 = 245,
    // and R2_NOP leaves the background as it was.
    COLORREF expect[] = {kDcBlack, kDcWhite, RGB(255 ^ 10, 200, 30), kDcRed, RGB(10, 200, 30)};
    HPEN pen = CreatePen(PS_SOLID, 1, kDcRed);
    SelectObject(c.dc, pen);
    for (size_t i = 0; i < 5; ++i) {
        // Each operation needs the same known background, as the XOR and no-op results depend on
        // it.
        c.Clear(RGB(10, 200, 30));
        SetROP2(c.dc, rops[i]);
        MoveToEx(c.dc, 0, 1, nullptr);
        LineTo(c.dc, 5, 1);
        EXPECT_EQ(c.At(2, 1), expect[i]) << "rop " << rops[i];
    }
    // Selecting a stock pen frees the red one, so that the delete takes effect at once.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiShapes, EllipseAndPolygonStayInsideTheirBounds)
{
    Canvas c(30, 30);
    HBRUSH red = CreateSolidBrush(kDcRed);
    HGDIOBJ old = SelectObject(c.dc, red);
    Ellipse(c.dc, 5, 6, 25, 20);
    RECT ink = c.InkBox();
    // The outline touches all four sides of its box, with right and bottom exclusive as for
    // Rectangle: the last inked column is 24 and the last row 19.
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 6);
    EXPECT_EQ(ink.right, 25);
    EXPECT_EQ(ink.bottom, 20);
    EXPECT_EQ(c.At(15, 13), kDcRed);  // filled centre
    EXPECT_EQ(c.At(5, 6), kDcWhite);  // corners stay out
    c.Clear(kDcWhite);
    POINT tri[3] = {{2, 2}, {20, 2}, {2, 20}};
    Polygon(c.dc, tri, 3);
    // The slanted side runs along x + y = 22, so (5, 5) lies inside and (18, 18) well outside.
    // Polygon joins the last point to the first by itself.
    EXPECT_EQ(c.At(5, 5), kDcRed);
    EXPECT_EQ(c.At(18, 18), kDcWhite);
    // The outline may ink the vertex column 20, which makes 21 the largest exclusive right edge.
    EXPECT_LE(c.InkBox().right, 21);
    SelectObject(c.dc, old);
    DeleteObject(red);
}

TEST(GdiShapes, HatchAndPatternBrushesFollowTheBrushOrigin)
{
    Canvas c(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, kDcRed);
    RECT r{0, 0, 16, 16};
    // In transparent mode the gaps between hatch lines are left untouched, so the black laid down
    // next stays visible. Opaque mode, further down, paints them with the background colour, white
    // by default.
    SetBkMode(c.dc, TRANSPARENT);
    c.Clear(kDcBlack);
    FillRect(c.dc, &r, hatch);
    // One red column in every eight; the rest shows through.
    EXPECT_EQ(c.Map(kDcRed, 0, 0, 16, 1), "....#.......#...\n");
    EXPECT_EQ(c.At(3, 7), kDcBlack);
    SetBkMode(c.dc, OPAQUE);
    FillRect(c.dc, &r, hatch);
    EXPECT_EQ(c.At(3, 7), kDcWhite);  // the background colour
    // Moving the origin by 2 shifts the red columns from 4 and 12 to 6 and 14.
    SetBrushOrgEx(c.dc, 2, 0, nullptr);
    c.Clear(kDcBlack);
    FillRect(c.dc, &r, hatch);
    EXPECT_EQ(c.Map(kDcRed, 0, 0, 16, 1), "......#.......#.\n");
    DeleteObject(hatch);

    // A colour pattern brush keeps its own copy of the bitmap.
    uint32_t px[4] = {0x00FF0000, 0x000000FF, 0x000000FF, 0x00FF0000};  // red blue / blue red
    HBITMAP bm = CreateBitmap(2, 2, 1, 32, px);
    HBRUSH pattern = CreatePatternBrush(bm);
    // Deleted before the brush is used, so the fill below can work from the brush's copy alone.
    DeleteObject(bm);
    SetBrushOrgEx(c.dc, 0, 0, nullptr);
    FillRect(c.dc, &r, pattern);
    EXPECT_EQ(c.At(0, 0), kDcRed);
    EXPECT_EQ(c.At(1, 0), RGB(0, 0, 255));
    // The tile repeats every two pixels: (3, 5) falls on column 1, row 1 of the bitmap, which is
    // red.
    EXPECT_EQ(c.At(3, 5), kDcRed);
    DeleteObject(pattern);
}

TEST(GdiObjects, SelectReturnsPreviousAndDeleteWaitsForDeselection)
{
    Canvas c(4, 4);
    HPEN pen = CreatePen(PS_DASH, 3, kDcRed);
    HGDIOBJ previous = SelectObject(c.dc, pen);
    EXPECT_EQ(previous, GetStockObject(BLACK_PEN));
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, kDcRed);
    // Deleting a selected pen succeeds; the pen lives until it is deselected.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    // Selecting the old pen back still returns the deleted pen's handle, and this is the moment
    // the pen goes: its type reads as 0 right after.
    EXPECT_EQ(SelectObject(c.dc, previous), pen);
    EXPECT_EQ(GetObjectType(pen), 0u);
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));

    BITMAP bm{};
    EXPECT_EQ(GetObject(c.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // A bitmap is in one memory DC at a time, and never in a screen DC.
    HDC other = CreateCompatibleDC(nullptr);
    // Refused because the bitmap is still selected into the canvas's own DC; a null return means
    // nothing was selected.
    EXPECT_EQ(SelectObject(other, c.bitmap), nullptr);
    EXPECT_EQ(SelectObject(c.screen, c.bitmap), nullptr);
    DeleteDC(other);
}

TEST(GdiObjects, CompatibleBitmapOfAFreshMemoryDCIsMonochrome)
{
    HDC mem = CreateCompatibleDC(nullptr);
    // A new memory DC holds a one-pixel monochrome bitmap, and the compatible bitmap takes its
    // format from that.
    HBITMAP b = CreateCompatibleBitmap(mem, 8, 8);
    BITMAP bm{};
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(b);
    DeleteDC(mem);
}

TEST(GdiObjects, NullAndStaleHandlesFailQuietly)
{
    RECT r{0, 0, 1, 1};
    // The failure value depends on the function: FALSE, 0, a null handle or CLR_INVALID. The last
    // is needed because 0 is a valid colour, black.
    EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
    EXPECT_EQ(FillRect(nullptr, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(SaveDC(nullptr), 0);
    EXPECT_FALSE(DeleteObject(nullptr));
    HDC dc = CreateCompatibleDC(nullptr);
    DeleteDC(dc);
    // The handle is stale from here on; a second delete and a query must both fail without
    // touching freed memory.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0);
    HBRUSH b = CreateSolidBrush(0);
    DeleteObject(b);
    EXPECT_FALSE(DeleteObject(b));
    // 99 is no hatch style, so no brush is made.
    EXPECT_EQ(CreateHatchBrush(99, 0), nullptr);
}

// A handle is never given twice: one kept after its object was deleted
// names nothing, even when a new object of the same kind takes the old
// object's memory.
TEST(GdiObjects, StaleHandlesNeverNameNewerObjects)
{
    // Several rounds give the allocator repeated chances to hand a freed object's memory to the
    // next one, the case in which a stale handle could be mistaken for a live one.
    for (int round = 0; round < 8; ++round) {
        HBRUSH stale = CreateSolidBrush(RGB(1, 2, 3));
        ASSERT_TRUE(DeleteObject(stale));
        HBRUSH fresh = CreateSolidBrush(RGB(4, 5, 6));
        EXPECT_NE(fresh, stale);
        EXPECT_EQ(GetObjectType(stale), 0u);
        LOGBRUSH lb{};
        // GetObject returns the number of bytes written, so 0 means that it found no object.
        EXPECT_EQ(GetObject(stale, sizeof lb, &lb), 0);
        EXPECT_FALSE(DeleteObject(stale));
        EXPECT_EQ(GetObjectType(fresh), static_cast<DWORD>(OBJ_BRUSH));
        DeleteObject(fresh);

        HDC staleDc = CreateCompatibleDC(nullptr);
        ASSERT_TRUE(DeleteDC(staleDc));
        HDC freshDc = CreateCompatibleDC(nullptr);
        EXPECT_NE(freshDc, staleDc);
        EXPECT_EQ(SetTextColor(staleDc, 0), CLR_INVALID);
        EXPECT_FALSE(DeleteDC(staleDc));
        DeleteDC(freshDc);
    }
}

TEST(GdiDC, SaveAndRestoreBringBackAttributesObjectsAndClip)
{
    Canvas c(10, 10);
    HBRUSH red = CreateSolidBrush(kDcRed);
    // SaveDC returns the depth of the stack after the push, counted from 1; that number can later
    // be given to RestoreDC.
    int level1 = SaveDC(c.dc);
    EXPECT_EQ(level1, 1);
    SetTextColor(c.dc, kDcRed);
    SetBkMode(c.dc, TRANSPARENT);
    SelectObject(c.dc, red);
    IntersectClipRect(c.dc, 0, 0, 2, 2);
    SetViewportOrgEx(c.dc, 3, 4, nullptr);
    int level2 = SaveDC(c.dc);
    EXPECT_EQ(level2, 2);
    SetTextColor(c.dc, RGB(1, 2, 3));

    // A negative level counts back from the top, so -1 undoes the latest save. The text colour
    // returns from RGB(1, 2, 3) to the red set before that save.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), kDcRed);
    EXPECT_FALSE(RestoreDC(c.dc, 2));  // already gone
    // A positive level names one save: this returns to the state before red, the clip and the
    // origin were set.
    EXPECT_TRUE(RestoreDC(c.dc, level1));
    EXPECT_EQ(GetTextColor(c.dc), kDcBlack);
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    // GetClipRgn writes into an existing region, so one must be made first; its result 0 says that
    // the DC has no clip region.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.dc, probe), 0);
    POINT org;
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org.x, 0);
    // Both levels are used up, so there is nothing left to restore.
    EXPECT_FALSE(RestoreDC(c.dc, -1));
    // The brush was held by the saved state only: now it can go.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(GetObjectType(red), 0u);
    DeleteObject(probe);
}

TEST(GdiDC, DeviceCapsOfTheScreen)
{
    HDC s = CreateScreenDC();
    // The metric, English and twips cases of the mapping test count on these 96 pixels per inch.
    EXPECT_EQ(GetDeviceCaps(s, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(s, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(s, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(s, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_GT(GetDeviceCaps(s, HORZRES), 0);
    DeleteDC(s);
}

TEST(GdiMapping, LogicalToDeviceInEveryMode)
{
    // Device = (logical - wOrg) * vExt / wExt + vOrg, so the MM_TEXT case gives 15 - 10 + 1 = 6
    // and 25 - 20 + 2 = 7. A negative viewport extent mirrors an axis: 3 * -10 / 10 + 100 = 97.
    // The fixed modes use physical units with y pointing up: 254 tenths of a millimetre, 1000
    // thousandths of an inch and 1440 twips are each one inch, or 96 pixels.
    struct Case {
        int mode;
        POINT wOrg, vOrg;
        SIZE wExt, vExt;
        POINT logical, device;
    } cases[] = {
        {MM_TEXT, {10, 20}, {1, 2}, {0, 0}, {0, 0}, {15, 25}, {6, 7}},
        {MM_ANISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {50, 200}, {10, 10}, {5, 20}},
        {MM_ANISOTROPIC, {0, 0}, {100, 100}, {10, 10}, {-10, 10}, {3, 3}, {97, 103}},
        {MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {254, -254}, {96, 96}},
        {MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {500, -1000}, {48, 96}},
        {MM_TWIPS, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1440, 0}, {96, 0}},
        // Isotropic: the larger scale shrinks to the smaller one.
        {MM_ISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {50, 200}, {10, 10}, {5, 5}},
    };
    Canvas c(2, 2);
    for (const Case& k : cases) {
        // MM_ANISOTROPIC keeps the extents it finds, so passing through MM_TEXT first clears those
        // of the previous case.
        SetMapMode(c.dc, MM_TEXT);
        SetMapMode(c.dc, k.mode);
        SetWindowOrgEx(c.dc, k.wOrg.x, k.wOrg.y, nullptr);
        SetViewportOrgEx(c.dc, k.vOrg.x, k.vOrg.y, nullptr);
        // A zero width marks the cases whose mode fixes its own extents.
        if (k.wExt.cx) {
            // The window extent goes first because MM_ISOTROPIC adjusts the viewport extent to fit
            // it when that is set.
            SetWindowExtEx(c.dc, k.wExt.cx, k.wExt.cy, nullptr);
            SetViewportExtEx(c.dc, k.vExt.cx, k.vExt.cy, nullptr);
        }
        POINT p = k.logical;
        LPtoDP(c.dc, &p, 1);
        EXPECT_EQ(p.x, k.device.x) << "mode " << k.mode;
        EXPECT_EQ(p.y, k.device.y) << "mode " << k.mode;
        // The inputs are chosen so that no rounding is lost and the way back gives the exact
        // logical point.
        DPtoLP(c.dc, &p, 1);
        EXPECT_EQ(p.x, k.logical.x) << "mode " << k.mode;
        EXPECT_EQ(p.y, k.logical.y) << "mode " << k.mode;
    }
}

TEST(GdiMapping, ExtentsOnlyChangeInScalableModes)
{
    Canvas c(2, 2);
    SIZE old{};
    // In MM_TEXT the call reports success but changes nothing: the extent read back is still 1.
    EXPECT_TRUE(SetWindowExtEx(c.dc, 5, 5, &old));
    SIZE now{};
    GetWindowExtEx(c.dc, &now);
    EXPECT_EQ(now.cx, 1);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    // A zero extent would mean dividing by zero in the mapping, so it is refused and the old
    // extents stay.
    EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 5, nullptr));
    // Each extent is multiplied by the first number of its pair and divided by the second: 1 * 3 /
    // 1 = 3 and 1 * 4 / 1 = 4.
    EXPECT_TRUE(ScaleWindowExtEx(c.dc, 3, 1, 4, 1, &old));
    GetWindowExtEx(c.dc, &now);
    EXPECT_EQ(now.cx, 3);
    EXPECT_EQ(now.cy, 4);
}

TEST(GdiMapping, DrawingFollowsTheMapping)
{
    Canvas c(20, 20);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 1, 1, nullptr);
    SetViewportExtEx(c.dc, 2, 2, nullptr);
    SetViewportOrgEx(c.dc, 4, 4, nullptr);
    // Each logical unit covers two pixels from an origin of 4, so the right edge lands on 3 * 2 +
    // 4 = 10 and the bottom on 2 * 2 + 4 = 8.
    RECT r{0, 0, 3, 2};
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT ink = c.InkBox();
    EXPECT_EQ(ink.left, 4);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.right, 10);
    EXPECT_EQ(ink.bottom, 8);
}

TEST(GdiDib, BottomUpSectionSharesItsPixels)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3;
    bi.bmiHeader.biHeight = 2;  // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    SetPixel(mem, 0, 0, RGB(1, 2, 3));  // top row: last in memory
    auto* px = static_cast<uint8_t*>(bits);
    // A row takes 3 * 4 = 12 bytes, so the top row, stored second, starts at byte 12. Bytes run
    // blue, green, red, which turns RGB(1, 2, 3) into 3, 2, 1.
    EXPECT_EQ(px[12], 3);  // blue of row 1 (top), pixel 0
    EXPECT_EQ(px[13], 2);
    EXPECT_EQ(px[14], 1);
    // Now the other direction: a write through the pointer must show in GetPixel, with y = 1 as
    // the row stored first.
    px[4] = 0xFF;  // pixel 1 of the bottom row: blue
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 0, 255));
    DIBSECTION ds{};
    EXPECT_EQ(GetObject(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    // A 24-bit section is refused. This comes after the last use of bits, which is passed again as
    // an output.
    bi.bmiHeader.biBitCount = 24;
    EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // The DIB has to be out of the DC before it can really be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

TEST(GdiDC, SurfaceDCDrawsAtItsOriginInsideItsVisibleArea)
{
    Canvas c(20, 20);
    RECT visible{0, 0, 5, 5};
    HDC child = CreateSurfaceDC(GetDCSurface(c.dc), 10, 10, &visible);
    ASSERT_NE(child, nullptr);
    // Reaches past the visible area on every side, so the ink box shows the clip and not the
    // rectangle: 10 to 10 + 5 on both axes.
    RECT r{-3, -3, 20, 20};
    FillRect(child, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT ink = c.InkBox();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 15);
    EXPECT_EQ(ink.bottom, 15);
    RECT box;
    EXPECT_EQ(GetClipBox(child, &box), SIMPLEREGION);
    // The clip box is in the child's own coordinates, hence 5 and not 15.
    EXPECT_EQ(box.right, 5);
    DeleteDC(child);
}

TEST(GdiDC, WritesAPng)
{
    Canvas c(3, 3);
    std::string path = testing::TempDir() + "gdi_canvas.png";
    ASSERT_TRUE(WriteDCToPng(c.dc, path.c_str()));
    std::ifstream f(path, std::ios::binary);
    char sig[4] = {};
    f.read(sig, 4);
    // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison
    // skips the first byte.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(path.c_str());
}

}  // namespace
