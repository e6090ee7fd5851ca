// The pictures of the dialogs' buttons, drawn in code as 17 x 17 cells of
// one 32-bit strip with a transparent background: the strip buttons use
// when the program brings no bitmap of its own under that id.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "ui/framework/imagelist.h"

namespace {

constexpr int kCell = CGImageList::kDialogPictureSize;
constexpr int kCells = CGImageList::kDialogPictureCount;

// A strip of cells, top row first, one ARGB value a pixel.
class PictureCanvas {
public:
    // Zero is a fully transparent pixel, so whatever no shape touches stays see-through.
    PictureCanvas() : m_pixels(static_cast<size_t>(kCell) * kCell * kCells, 0) {}

    // Points inside the disc of radius r around (x, y) of cell `cell`.
    void Dot(int cell, double x, double y, double r, uint32_t colour)
    {
        // The scanned square is one pixel wider than the disc because the casts truncate. A pixel
        // counts when its centre lies in the disc: around (5, 12) with r = 1.6, pixel (3, 11) has
        // squared distance 2.25 + 0.25 = 2.5, within 2.56, and is painted, while (3, 10) has 4.5
        // and is not.
        for (int py = static_cast<int>(y - r) - 1; py <= static_cast<int>(y + r) + 1; ++py)
            for (int px = static_cast<int>(x - r) - 1; px <= static_cast<int>(x + r) + 1; ++px)
                if ((px + 0.5 - x) * (px + 0.5 - x) + (py + 0.5 - y) * (py + 0.5 - y) <= r * r)
                    Put(cell, px, py, colour);
    }
    // A line `width` pixels thick.
    void Line(int cell, double x1, double y1, double x2, double y2, double width, uint32_t colour)
    {
        const double length = std::hypot(x2 - x1, y2 - y1);
        // About three discs per pixel of length leave no gaps, and the minimum of 1 keeps a line
        // of zero length from dividing by zero. From (4, 4) to (13, 13) the length is 12.7, giving
        // 38 steps and 39 discs. The ends are round and reach width / 2 past the end points.
        const int steps = std::max(1, static_cast<int>(length * 3));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            Dot(cell, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, width / 2, colour);
        }
    }
    void Box(int cell, int left, int top, int right, int bottom, uint32_t colour)
    {
        // The right and bottom edges are exclusive: Box(7, 3, 10, 14) fills 3 x 11 pixels.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                Put(cell, x, y, colour);
    }
    // A rectangle's outline; `dotted` leaves every other pixel out.
    void Frame(int cell, int left, int top, int right, int bottom, uint32_t colour, bool dotted)
    {
        // The dots follow the parity of x + y, so the pattern runs on around the corners. In a
        // frame 3, 3, 14, 14 pixel (3, 3) is painted, (4, 3) is skipped and the corner (13, 3) is
        // painted again.
        for (int x = left; x < right; ++x)
            for (int y : {top, bottom - 1})
                if (!dotted || (x + y) % 2 == 0)
                    Put(cell, x, y, colour);
        for (int y = top; y < bottom; ++y)
            for (int x : {left, right - 1})
                if (!dotted || (x + y) % 2 == 0)
                    Put(cell, x, y, colour);
    }
    // A filled triangle.
    void Triangle(int cell, double ax, double ay, double bx, double by, double cx, double cy, uint32_t colour)
    {
        // The sign of this cross product tells on which side of the line through the first two
        // points (x, y) lies; zero is on the line.
        const auto side = [](double x1, double y1, double x2, double y2, double x, double y) {
            return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
        };
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double d1 = side(ax, ay, bx, by, px, py), d2 = side(bx, by, cx, cy, px, py),
                             d3 = side(cx, cy, ax, ay, px, py);
                // Both signs are accepted, so the corners may be given in either turning
                // direction. For the funnel (2, 3), (15, 3), (8.5, 10), pixel (8, 5) has its
                // centre at (8.5, 5.5) and gives 32.5, 29.25 and 29.25: all of one sign, so it is
                // inside.
                if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0))
                    Put(cell, x, y, colour);
            }
    }

    // The strip as a packed DIB, rows bottom-up.
    std::vector<uint8_t> Dib() const
    {
        const int width = kCell * kCells;
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = width;
        // A positive height declares the rows bottom-up, which the copy loop below must match.
        h.biHeight = kCell;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        // Four bytes a pixel keep every row on a 4-byte boundary, so no padding is needed.
        h.biSizeImage = static_cast<DWORD>(width * kCell * 4);
        std::vector<uint8_t> dib(sizeof h + h.biSizeImage);
        std::memcpy(dib.data(), &h, sizeof h);
        // Canvas row 0, the top one, goes to the last row of the DIB. A 32-bit BI_RGB picture has
        // no palette, so the pixels start right after the header.
        for (int row = 0; row < kCell; ++row)
            std::memcpy(dib.data() + sizeof h + static_cast<size_t>(kCell - 1 - row) * width * 4,
                        m_pixels.data() + static_cast<size_t>(row) * width, static_cast<size_t>(width) * 4);
        return dib;
    }

private:
    void Put(int cell, int x, int y, uint32_t colour)
    {
        // Clipping to the cell matters because cells lie side by side in one strip: x = 17 in cell
        // 0 would otherwise land in column 0 of cell 1.
        if (cell < 0 || cell >= kCells || x < 0 || x >= kCell || y < 0 || y >= kCell)
            return;
        // A row of the array runs through all the cells, so y steps by the strip's whole width and
        // the cell number by kCell.
        m_pixels[static_cast<size_t>(y) * kCell * kCells + static_cast<size_t>(cell) * kCell + x] = colour;
    }
    std::vector<uint32_t> m_pixels;
};

// Opaque colours as the DIB keeps them (blue in the low byte).
constexpr uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b)
{
    // Opaque(0, 150, 40) gives 0xFF009628. The top byte is the alpha; left at zero, the pixel
    // would be transparent like the background.
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}
constexpr uint32_t kGreen = Opaque(0, 150, 40), kRed = Opaque(200, 30, 30), kBlue = Opaque(30, 80, 190),
                   kInk = Opaque(40, 40, 40), kGrey = Opaque(150, 150, 150), kPaper = Opaque(255, 255, 255),
                   kPencil = Opaque(230, 170, 30), kLightGrey = Opaque(190, 190, 190);

void DrawPlus(PictureCanvas& c, int cell, uint32_t colour)
{
    // Both bars are 3 pixels thick and 11 long and cross at pixel (8, 8), the middle of the
    // 17-pixel cell.
    c.Box(cell, 7, 3, 10, 14, colour);
    c.Box(cell, 3, 7, 14, 10, colour);
}

void DrawMinus(PictureCanvas& c, int cell, uint32_t colour)
{
    c.Box(cell, 3, 7, 14, 10, colour);
}

void DrawSheet(PictureCanvas& c, int cell, uint32_t ink)
{
    // The paper goes first, since each later shape overwrites what lies under it.
    c.Box(cell, 3, 2, 14, 15, kPaper);
    c.Frame(cell, 3, 2, 14, 15, ink, false);
    for (int y : {5, 8, 11})
        c.Box(cell, 5, y, 12, y + 1, ink);
}

void DrawFunnel(PictureCanvas& c, int cell, uint32_t colour)
{
    c.Triangle(cell, 2, 3, 15, 3, 8.5, 10, colour);
    // The stem starts at row 9, above the triangle's tip at 10, so the two parts join without a
    // gap.
    c.Box(cell, 7, 9, 10, 15, colour);
}

void DrawDots(PictureCanvas& c, int cell, uint32_t ink)
{
    // Squares 3 pixels wide at every fourth column, which leaves one empty column between them.
    for (int x : {3, 7, 11})
        c.Box(cell, x, 11, x + 3, 14, ink);
}

void DrawBorderSide(PictureCanvas& c, int cell, int side)
{
    c.Frame(cell, 3, 3, 14, 14, kGrey, true);
    // Sides are numbered 0 top, 1 bottom, 2 left and 3 right, in step with the kPictureBorderTop +
    // n entries below. The 2-pixel bar is drawn over the dotted outline.
    switch (side) {
    case 0: c.Box(cell, 3, 3, 14, 5, kInk); break;
    case 1: c.Box(cell, 3, 12, 14, 14, kInk); break;
    case 2: c.Box(cell, 3, 3, 5, 14, kInk); break;
    default: c.Box(cell, 12, 3, 14, 14, kInk); break;
    }
}

}  // namespace

bool CGImageList::AddDialogPictures(int32_t id)
{
    PictureCanvas c;
    // Each entry names its own cell, so the order of the table is free, and a cell without an
    // entry stays transparent.
    const struct {
        int cell;
        std::function<void(PictureCanvas&, int)> draw;
    } pictures[] = {
        {kPictureChange,
         [](PictureCanvas& p, int cell) {
             p.Line(cell, 5, 12, 13, 4, 3.2, kPencil);
             p.Triangle(cell, 2.5, 14.5, 3.5, 10.5, 6.5, 13.5, kInk);
         }},
        {kPictureUp,
         [](PictureCanvas& p, int cell) {
             p.Triangle(cell, 8.5, 2, 2.5, 9, 14.5, 9, kBlue);
             p.Box(cell, 6, 9, 11, 15, kBlue);
         }},
        {kPictureDown,
         [](PictureCanvas& p, int cell) {
             // The up arrow mirrored about the middle of the cell: each y becomes 17 - y, so the
             // tip moves from 2 to 15 and the base from 9 to 8.
             p.Triangle(cell, 8.5, 15, 2.5, 8, 14.5, 8, kBlue);
             p.Box(cell, 6, 2, 11, 8, kBlue);
         }},
        {kPictureParameters, [](PictureCanvas& p, int cell) { DrawSheet(p, cell, kInk); }},
        {kPictureParametersOff, [](PictureCanvas& p, int cell) { DrawSheet(p, cell, kLightGrey); }},
        {kPictureCancelled,
         [](PictureCanvas& p, int cell) {
             p.Line(cell, 4, 4, 13, 13, 2.6, kRed);
             p.Line(cell, 13, 4, 4, 13, 2.6, kRed);
         }},
        {kPictureAdded, [](PictureCanvas& p, int cell) { DrawPlus(p, cell, kGreen); }},
        {kPictureAddedOff, [](PictureCanvas& p, int cell) { DrawPlus(p, cell, kLightGrey); }},
        {kPictureDeleted, [](PictureCanvas& p, int cell) { DrawMinus(p, cell, kRed); }},
        {kPictureDeletedOff, [](PictureCanvas& p, int cell) { DrawMinus(p, cell, kLightGrey); }},
        {kPictureAccepted,
         [](PictureCanvas& p, int cell) {
             // The two strokes share the point (7, 13), and their round ends close the corner of
             // the tick.
             p.Line(cell, 3, 9, 7, 13, 2.8, kGreen);
             p.Line(cell, 7, 13, 14, 4, 2.8, kGreen);
         }},
        {kPictureText, [](PictureCanvas& p, int cell) { DrawDots(p, cell, kInk); }},
        {kPictureTextOff, [](PictureCanvas& p, int cell) { DrawDots(p, cell, kLightGrey); }},
        {kPictureBorderTop, [](PictureCanvas& p, int cell) { DrawBorderSide(p, cell, 0); }},
        {kPictureBorderTop + 1, [](PictureCanvas& p, int cell) { DrawBorderSide(p, cell, 1); }},
        {kPictureBorderTop + 2, [](PictureCanvas& p, int cell) { DrawBorderSide(p, cell, 2); }},
        {kPictureBorderTop + 3, [](PictureCanvas& p, int cell) { DrawBorderSide(p, cell, 3); }},
        {kPictureAllBorders,
         [](PictureCanvas& p, int cell) {
             // Two outlines, one inside the other, make a border 2 pixels thick on white.
             p.Box(cell, 3, 3, 14, 14, kPaper), p.Frame(cell, 3, 3, 14, 14, kInk, false),
                 p.Frame(cell, 4, 4, 13, 13, kInk, false);
         }},
        {kPictureNoBorders, [](PictureCanvas& p, int cell) { p.Frame(cell, 3, 3, 14, 14, kGrey, true); }},
        {kPictureProperties,
         [](PictureCanvas& p, int cell) {
             DrawSheet(p, cell, kInk);
             p.Line(cell, 8, 14, 15, 7, 2.6, kPencil);
         }},
        {kPictureLoad,
         [](PictureCanvas& p, int cell) {
             DrawSheet(p, cell, kInk);
             // The tip at y = 16 reaches below the sheet, whose last row is 14, so the arrow
             // sticks out of it.
             p.Triangle(cell, 8.5, 16, 4, 10, 13, 10, kGreen);
         }},
        {kPictureTreeShown, [](PictureCanvas& p, int cell) { p.Triangle(cell, 3, 8.5, 11, 3, 11, 14, kInk); }},
        {kPictureTreeHidden, [](PictureCanvas& p, int cell) { p.Triangle(cell, 12, 8.5, 4, 3, 4, 14, kInk); }},
        {kPictureFilterOff, [](PictureCanvas& p, int cell) { DrawFunnel(p, cell, kGrey); }},
        {kPictureFilterOn, [](PictureCanvas& p, int cell) { DrawFunnel(p, cell, kBlue); }},
    };
    for (const auto& picture : pictures)
        picture.draw(c, picture.cell);
    const std::vector<uint8_t> dib = c.Dib();
    // The strip is handed over from memory as a packed DIB. When it is refused, the cell sizes for
    // this id are left alone.
    if (!LoadBitmapFile(dib.data(), dib.size(), id, 0, 0, false, nullptr))
        return false;
    // The strip is one wide picture with no mark of where a cell ends, so the cell size has to be
    // given separately under the same id.
    SetCellWidth(kCell, id);
    SetCellHeight(kCell, id);
    return true;
}
