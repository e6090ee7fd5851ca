// Painting cells on a screen canvas and on a canvas standing for a
// printer: background and selection, turned text, borders, focus frame and
// handles, separator lines and pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cell_fixture.h"
#include "platform/dib_image.h"
#include "ui/framework/imagelist.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// A 24-bit DIB of w x h pixels of one colour.
std::vector<uint8_t> SolidDib(int w, int h, COLORREF colour)
{
    return Dib24(
        w, h, [colour](int, int) { return colour; }, false);
}

// Ink of one colour in a rectangle of the canvas.
RECT InkOf(const Canvas& c, COLORREF ink)
{
    RECT r{c.w, c.h, 0, 0};
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.At(x, y) == ink) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right ? r : RECT{0, 0, 0, 0};
}

}  // namespace

TEST(CellPaint, BackgroundAndSelection)
{
    PaintFixture f;
    f.At(10, 10, 60, 20);
    f.info.backColor = RGB(255, 255, 0);
    CCell cell;
    cell.Select();
    Canvas screen(100, 50);
    cell.Draw(screen.dc, 0, &f.info);
    EXPECT_EQ(screen.At(30, 20), RGB(190, 200, 220));
    // Printed, or the focus cell: its own back colour.
    Canvas printed(100, 50);
    f.info.printing = true;
    cell.Draw(printed.dc, 0, &f.info);
    EXPECT_EQ(printed.At(30, 20), RGB(255, 255, 0));
    // Not selected and not filling: the background is left alone.
    Canvas plain(100, 50);
    f.info.printing = false;
    cell.Deselect();
    cell.Draw(plain.dc, 0, &f.info);
    EXPECT_EQ(plain.At(30, 20), kWhite);
    f.info.fillBackground = true;
    cell.Draw(plain.dc, 0, &f.info);
    EXPECT_EQ(plain.At(30, 20), RGB(255, 255, 0));
}

TEST(CellPaint, FramesHandlesAndFocus)
{
    ComputeSizingHandles(0, 0, 100, 50);
    const RECT expected[8] = {{0, 0, 4, 4},   {96, 0, 100, 4},  {0, 46, 4, 50}, {96, 46, 100, 50},
                              {48, 0, 52, 4}, {48, 46, 52, 50}, {0, 23, 4, 27}, {96, 23, 100, 27}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g_cellSizingHandles[i].left, expected[i].left) << i;
        EXPECT_EQ(g_cellSizingHandles[i].top, expected[i].top) << i;
        EXPECT_EQ(g_cellSizingHandles[i].right, expected[i].right) << i;
    }
    ComputeSizingHandles(0, 0, 6, 6);  // small: corners never before left + 4
    EXPECT_EQ(g_cellSizingHandles[3].left, 4);

    PaintFixture f;
    f.At(10, 10, 60, 30);
    f.info.leftBorder = f.info.rightBorder = f.info.topBorder = f.info.bottomBorder = RGB(0, 0, 200);
    CCell cell;
    for (int side = 0; side < 4; ++side)
        cell.SetBorderStyle(side, 1);
    // The focus cell: a 2-pixel black frame inside, no borders.
    f.info.focusCell = true;
    Canvas focus(100, 60);
    cell.Draw(focus.dc, 0, &f.info);
    EXPECT_EQ(focus.At(10, 20), kBlack);
    EXPECT_EQ(focus.At(11, 20), kBlack);
    EXPECT_EQ(focus.At(12, 20), kWhite);
    EXPECT_EQ(focus.At(69, 20), kBlack);
    EXPECT_EQ(InkOf(focus, RGB(0, 0, 200)).right, 0);
    // Selected in design mode: handles inverted over the borders.
    f.info.focusCell = false;
    cell.Select();
    Canvas design(100, 60);
    cell.Draw(design.dc, 1, &f.info);
    EXPECT_EQ(design.At(12, 12), kBlack);  // inside the top-left handle
    EXPECT_EQ(design.At(40, 10), RGB(0, 0, 200));
}

TEST(CellPaint, BorderStyles)
{
    PaintFixture f;
    f.At(10, 10, 40, 40);
    f.info.backColor = RGB(200, 0, 0);
    f.info.leftBorder = RGB(0, 0, 200);
    CCell cell;
    // Style 0: one unit in the back colour on screen, nothing on paper.
    Canvas screen(80, 80);
    cell.Draw(screen.dc, 0, &f.info);
    EXPECT_EQ(screen.At(10, 30), RGB(200, 0, 0));
    EXPECT_EQ(screen.At(11, 30), kWhite);
    Canvas paper(80, 80);
    f.info.printing = true;
    cell.Draw(paper.dc, 0, &f.info);
    EXPECT_EQ(paper.At(10, 30), kWhite);
    // Style 7: two lines 2 units apart, the inner one 4 units shorter.
    f.info.printing = false;
    cell.SetBorderStyle(0, 7);
    Canvas doubled(80, 80);
    cell.Draw(doubled.dc, 0, &f.info);
    const COLORREF blue = RGB(0, 0, 200);
    EXPECT_EQ(doubled.At(10, 10), blue);
    EXPECT_EQ(doubled.At(10, 49), blue);
    EXPECT_EQ(doubled.At(11, 30), kWhite);
    EXPECT_EQ(doubled.At(12, 30), blue);
    EXPECT_EQ(doubled.At(12, 12), blue);
    EXPECT_EQ(doubled.At(12, 11), kWhite);
    EXPECT_EQ(doubled.At(12, 47), blue);
    EXPECT_EQ(doubled.At(12, 48), kWhite);
    // Style 3 is three units wide from the left edge; printing at 360 dpi
    // makes the unit 3 pixels: 9 pixels about x + 1, clipped one pixel
    // outside the cell.
    cell.SetBorderStyle(0, 3);
    Canvas thick(80, 80);
    cell.Draw(thick.dc, 0, &f.info);
    EXPECT_EQ(InkOf(thick, blue).left, 10);
    EXPECT_EQ(InkOf(thick, blue).right, 13);
    Canvas printer(80, 80);
    SetDCResolution(printer.dc, 360, 360);
    f.info.printing = true;
    cell.Draw(printer.dc, 0, &f.info);
    EXPECT_EQ(InkOf(printer, blue).left, 9);
    EXPECT_EQ(InkOf(printer, blue).right, 11 - 4 + 9);
    // A side whose colour is -1 is not drawn.
    f.info.leftBorder = kNoBorder;
    Canvas none(80, 80);
    cell.Draw(none.dc, 0, &f.info);
    EXPECT_EQ(InkOf(none, blue).right, 0);
}

// A preview draws the printed page scaled down onto the screen (here a
// sixth): each printed border still shows, one pixel wide, on every side.
TEST(CellPaint, PrintedBordersShowOnAScaledDownPreview)
{
    PaintFixture f;
    f.At(600, 600, 1800, 600);
    f.info.leftBorder = f.info.rightBorder = f.info.topBorder = f.info.bottomBorder = kBlack;
    f.info.printing = true;
    f.info.preview = true;
    CCell cell;
    for (int32_t side = 0; side < 4; ++side)
        cell.SetBorderStyle(side, 1);
    Canvas preview(600, 300);
    SetMapMode(preview.dc, MM_ANISOTROPIC);
    SetWindowExtEx(preview.dc, 600, 600, nullptr);
    SetViewportExtEx(preview.dc, 100, 100, nullptr);
    cell.Draw(preview.dc, 0, &f.info);
    // The cell stands at (100, 100)-(400, 200) on the screen.
    auto inkAt = [&](int x, int y) { return preview.At(x, y) == kBlack; };
    bool left = false, right = false, top = false, bottom = false;
    for (int d = -2; d <= 2; ++d) {
        left = left || inkAt(100 + d, 150);
        right = right || inkAt(400 + d, 150);
        top = top || inkAt(250, 100 + d);
        bottom = bottom || inkAt(250, 200 + d);
    }
    EXPECT_TRUE(left && right && top && bottom) << left << right << top << bottom;
    EXPECT_FALSE(inkAt(250, 150));
}

TEST(CellPaint, TurnedText)
{
    PaintFixture f;
    TextValue value("Turned");
    CCell cell;
    cell.SetContent(&value.node);
    cell.SetAlignment(kAlignTopLeft);
    f.At(20, 20, 120, 60);
    Canvas upright(200, 120);
    cell.Draw(upright.dc, 0, &f.info);
    const RECT a = upright.InkBox();
    EXPECT_LT(a.left, 30);
    EXPECT_LT(a.top, 30);
    // Upside down (3): the text sits at the bottom right of the same cell.
    cell.SetRotation(3);
    Canvas down(200, 120);
    cell.Draw(down.dc, 0, &f.info);
    const RECT b = down.InkBox();
    EXPECT_GT(b.right, 130);
    EXPECT_GT(b.bottom, 70);
    EXPECT_LE(b.right, 140);
    EXPECT_EQ(b.right - b.left, a.right - a.left);
    // Turned clockwise (1) in a tall cell: the line runs down.
    cell.SetRotation(1);
    f.At(20, 10, 40, 100);
    Canvas turned(100, 120);
    cell.Draw(turned.dc, 0, &f.info);
    const RECT t = turned.InkBox();
    EXPECT_GT(t.bottom - t.top, t.right - t.left);
    EXPECT_GE(t.left, 20);
    EXPECT_LE(t.right, 60);
    EXPECT_LT(t.top, 20);

    // An escapement of 900: one line reading upwards, centred in the cell.
    CGFontInfo up;
    up.Set("Arial", 10, false, false, false, false, RUSSIAN_CHARSET);
    up.SetEscapement(900);
    f.info.font = &up;
    cell.SetRotation(0);
    f.At(20, 10, 40, 100);
    Canvas escaped(100, 120);
    cell.Draw(escaped.dc, 0, &f.info);
    const RECT e = escaped.InkBox();
    EXPECT_GT(e.bottom - e.top, e.right - e.left);
    EXPECT_NEAR((e.left + e.right) / 2, 20 + 2 + 38 / 2, 3);
    EXPECT_NEAR((e.top + e.bottom) / 2, 60, 3);
}

TEST(CellPaint, SeparatorLine)
{
    PaintFixture f;
    f.At(0, 0, 200, 20);
    CCell cell;
    cell.SetContentKind(kCellSeparator);
    Canvas c(220, 30);
    cell.Draw(c.dc, 0, &f.info);
    const COLORREF pen = RGB(223, 223, 223);  // white darkened by 32
    const int centre = (2 + 200) / 2;
    EXPECT_EQ(c.At(10, 10), pen);
    EXPECT_EQ(c.At(centre - 18, 10), pen);
    EXPECT_EQ(c.At(centre - 16, 10), kWhite);
    EXPECT_EQ(c.At(centre + 19, 10), pen);
    EXPECT_EQ(c.At(194, 10), pen);
    EXPECT_EQ(c.At(196, 10), kWhite);
    // Dots: the shade table applied from the bottom row up.
    const int top = (2 * 0 + 20) / 2 - 2;
    EXPECT_EQ(c.At(centre - 12, top + 4), RGB(245, 245, 245));  // bottom row: -10
    EXPECT_EQ(c.At(centre - 12, top), RGB(244, 244, 244));      // top row: -11
    EXPECT_EQ(c.At(centre - 2 + 1, top + 4), RGB(235, 235, 235));
    EXPECT_EQ(c.At(centre + 8 + 2, top + 2), RGB(242, 242, 242));
}

TEST(CellPaint, PicturesArePlacedAndDrawn)
{
    PaintFixture f;
    CGImageList list;
    const std::vector<uint8_t> picture = SolidDib(40, 40, RGB(0, 160, 0));
    f.info.imageList = &list;
    f.info.pictureData = picture.data();
    f.info.pictureSize = picture.size();
    f.info.pictureNumber = 5;
    f.info.stretchMode = 1;
    f.At(10, 10, 100, 50);
    CCell cell;
    cell.SetAlignment(kAlignCenter);
    const RECT area{10, 10, 110, 60};
    RECT placed{}, source{};
    ASSERT_TRUE(cell.PlaceImage(&area, &f.info, &placed, &source));
    EXPECT_EQ(placed.left, 10 + 25);
    EXPECT_EQ(placed.right - placed.left, 50);
    EXPECT_EQ(placed.bottom - placed.top, 50);
    Canvas c(130, 80);
    cell.Draw(c.dc, 0, &f.info);
    const RECT ink = InkOf(c, RGB(0, 160, 0));
    EXPECT_EQ(ink.left, 35);
    EXPECT_EQ(ink.right, 85);
    EXPECT_EQ(ink.top, 10);

    // Text beside a picture with an alignment of its own on the left.
    TextValue value("Label");
    cell.SetContent(&value.node);
    f.info.pictureAlignment = kAlignLeft;
    Canvas beside(130, 80);
    cell.Draw(beside.dc, 0, &f.info);
    const RECT pictureInk = InkOf(beside, RGB(0, 160, 0));
    EXPECT_EQ(pictureInk.left, 11);
    EXPECT_GE(InkOf(beside, kBlack).left, pictureInk.right);

    // For the printer (300 dpi): the picture scales from 120 dpi and goes
    // through a 32-bit DIB copy.
    Canvas printer(200, 200);
    SetDCResolution(printer.dc, 300, 300);
    f.info.printing = true;
    f.info.referenceDC = printer.dc;
    f.info.stretchMode = 0;
    f.info.pictureAlignment = -1;
    cell.SetContent(nullptr);
    f.At(0, 0, 200, 200);
    cell.Draw(printer.dc, 0, &f.info);
    const RECT printed = InkOf(printer, RGB(0, 160, 0));
    EXPECT_EQ(printed.right - printed.left, 100);
    EXPECT_EQ(printed.bottom - printed.top, 100);
}

TEST(CellPaint, EmptyPicturesAreNotPlaced)
{
    // A one-pixel picture for a 50-dpi reference device is 0 units wide:
    // nothing is placed and nothing is divided by it.
    PaintFixture f;
    CGImageList list;
    const std::vector<uint8_t> dot = SolidDib(1, 1, RGB(0, 160, 0));
    Canvas reference(4, 4);
    SetDCResolution(reference.dc, 50, 50);
    f.info.imageList = &list;
    f.info.pictureData = dot.data();
    f.info.pictureSize = dot.size();
    f.info.pictureNumber = 3;
    f.info.stretchMode = 1;
    f.info.referenceDC = reference.dc;
    f.At(0, 0, 60, 30);
    CCell cell;
    RECT placed{}, source{};
    const RECT area{0, 0, 60, 30};
    EXPECT_FALSE(cell.PlaceImage(&area, &f.info, &placed, &source));
    Canvas c(80, 40);
    cell.Draw(c.dc, 0, &f.info);
    EXPECT_EQ(c.InkBox().right, 0);
    EXPECT_EQ(cell.CalcSize(c.dc, &f.info).cx, 0);
}
