// Painting support on a memory canvas: grid dots, page-break lines, the
// page grid and cell pictures; and which picture files the grid deletes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fakeview.h"
#include "platform/gdi_canvas.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/dc.h"

namespace {

// Each test sets up a FakeView, changes its document or zoom, then paints it onto a Canvas and
// checks pixels, or gives cells file paths as text and checks which pictures load or which files
// remain. Canvas.Map turns a rectangle, right and bottom excluded, into text with '#' for the
// wanted colour, so the expected strings read as small pictures. Positions are in hundredths of a
// millimetre, 2540 to the inch, and 100 % zoom is 120 pixels per inch. Temporary names carry the
// process id, so test programs running side by side do not share files.
std::string TempPath(const char* name)
{
    const char* root = std::getenv("TMPDIR");
    return std::string(root ? root : "/tmp") + "/listview_" + std::to_string(getpid()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is closed at the end of the statement, so the bytes are written out
    // before the caller goes on to read the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A 1x1 24-bit bitmap file whose header gives its own size.
std::string SmallBitmap()
{
    // 14 bytes of file header, 40 of info header and one pixel row of 3 bytes padded to 4 make 58.
    std::string b(58, '\0');
    auto put32 = [&b](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 58);
    put32(10, 54);
    put32(14, 40);
    put32(18, 1);
    put32(22, 1);
    b[26] = 1;
    b[28] = 24;
    return b;
}

}  // namespace

TEST(ListViewPaint, GridDotSpacingWidensAtSmallZoom)
{
    FakeView v;
    EXPECT_EQ(v.GridDotSpacing(), 5);  // MulDiv(100, 120, 2540)
    v.SetZoom(50);
    // At 60 pixels per inch a step of 100 is 2.36 pixels, rounded to 2. The widened step is
    // converted afresh: 200 * 60 / 2540 = 4.72, rounded to 5, where doubling the rounded pixels
    // would give 4.
    EXPECT_EQ(v.GridDotSpacing(), 5);  // one step is 2 pixels: two steps
    v.Doc().m_gridStep = 0;
    // No multiple of a zero step is wide enough, so zero has to come back as zero.
    EXPECT_EQ(v.GridDotSpacing(), 0);

    FakeView w;
    w.client = SIZE{20, 20};
    Canvas canvas(20, 20);
    w.DrawGridDots(canvas.dc);
    EXPECT_EQ(canvas.Map(RGB(0, 0, 0), 0, 0, 11, 1), "#....#....#\n");
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(4, 5), RGB(255, 255, 255));
}

TEST(ListViewPaint, PageBreaksRedWhenMarkedBlueOtherwise)
{
    FakeView v;
    v.client = SIZE{40, 40};
    // The division cuts 211.67 to 211, which rounds back to pixel 10. The line itself is painted
    // one pixel before the break, hence column 9 below, and row 19 for y = 20.
    v.Doc().m_pageBreaks.Insert(true, 2540 * 10 / 120, -1, 0, nullptr, -1, -1, nullptr, "", "");   // x = 10
    v.Doc().m_pageBreaks.Insert(false, 2540 * 20 / 120, -1, 0, nullptr, -1, -1, nullptr, "", "");  // y = 20
    v.SetPageBreakMarked(1, true);
    Canvas canvas(40, 40);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    v.DrawPageBreaks(canvas.dc, region);
    EXPECT_EQ(canvas.Map(RGB(0, 0, 255), 9, 0, 10, 8), "#\n#\n.\n.\n#\n#\n.\n.\n");
    EXPECT_EQ(canvas.Map(RGB(255, 0, 0), 0, 19, 8, 20), "##..##..\n");
    // (9, 3) falls in a gap of the dashes: the region covers the whole line, not just its painted
    // pixels.
    EXPECT_TRUE(PtInRegion(region, 9, 3));
    EXPECT_TRUE(PtInRegion(region, 30, 19));
    EXPECT_FALSE(PtInRegion(region, 30, 30));
    DeleteObject(region);
}

TEST(ListViewPaint, PageGridAtThePrintablePageEdge)
{
    FakeView v;
    v.SetZoom(10);
    // A4 less the default margins is 17000 by 24700; at 10 % zoom that is about 80 by 117 pixels.
    const int32_t w = v.LogicalToScreenX(17000), h = v.LogicalToScreenY(24700);
    v.client = SIZE{w + 10, h + 10};
    Canvas canvas(w + 10, h + 10);
    v.DrawPageGrid(canvas.dc, nullptr);
    // Right edge: three black, one white; bottom edge: seven black, one white.
    EXPECT_EQ(canvas.Map(RGB(0, 0, 0), w - 1, 0, w, 4), "#\n#\n#\n.\n");
    EXPECT_EQ(canvas.Map(RGB(0, 0, 0), 0, h - 1, 8, h), "#######.\n");
    // Row 1 is inside a black dash, so white next to it shows that the line is one pixel wide.
    EXPECT_EQ(canvas.At(w - 2, 1), RGB(255, 255, 255));
}

TEST(ListViewPaint, CellPictureOnlyFromABitmapFile)
{
    FakeView v;
    v.Doc().m_images[0].pictureFromCell = 1;
    const CellId id = v.Add(0, 0, 1000, 1000);
    v.SetCellImage(id, 0);
    const std::string bmp = TempPath("ok.bmp"), text = TempPath("no.bmp"), shortened = TempPath("short.bmp");
    WriteFile(bmp, SmallBitmap());
    WriteFile(text, "not a picture at all");
    // Cut inside the info header: the signature is intact, but the size field still says 58.
    WriteFile(shortened, SmallBitmap().substr(0, 40));
    CCellPaintInfo info;
    v.SetCellText(id, bmp.c_str(), false);
    ASSERT_TRUE(v.GetCellImage(*v.GetCell(id), &info));
    EXPECT_EQ(info.pictureSize, SmallBitmap().size());
    EXPECT_TRUE(info.pictureIsFileImage);
    EXPECT_EQ(info.pictureNumber, 0);
    // The picture data is handed over to the caller, who releases it with free.
    std::free(const_cast<void*>(info.pictureData));
    for (const std::string& bad : {text, shortened, TempPath("missing.bmp")}) {
        v.SetCellText(id, bad.c_str(), false);
        CCellPaintInfo none;
        EXPECT_FALSE(v.GetCellImage(*v.GetCell(id), &none)) << bad;
        EXPECT_EQ(none.pictureData, nullptr);
        EXPECT_EQ(none.pictureNumber, -1);
    }
    for (const std::string& p : {bmp, text, shortened})
        std::remove(p.c_str());
}

TEST(ListViewPaint, FreeDocumentDeletesOnlyFilesItCreated)
{
    const std::string mine = TempPath("made.bmp"), foreign = TempPath("user.txt");
    WriteFile(mine, SmallBitmap());
    WriteFile(foreign, "keep me");
    {
        // The view is destroyed before the checks, so its destructor must spare the unregistered
        // file too.
        FakeView v;
        v.Doc().m_images[0].pictureFromCell = 1;
        const CellId a = v.Add(0, 0, 100, 100), b = v.Add(200, 0, 300, 100);
        v.SetCellImage(a, 0);
        v.SetCellImage(b, 0);
        v.SetCellText(a, mine.c_str(), false);
        v.SetCellText(b, foreign.c_str(), false);
        v.RegisterCreatedFile(mine.c_str());
        v.FreeDocument(false);
    }
    EXPECT_FALSE(Exists(mine));
    EXPECT_TRUE(Exists(foreign));
    std::remove(foreign.c_str());
}

// Fonts made for painting are reused from cell to cell and from paint to
// paint; a font changed in place, or another zoom, still gives a new one.
TEST(ListViewPaint, CellTextFollowsItsFontAndTheZoom)
{
    FakeView v;
    v.Doc().m_showGrid = 0;
    for (int i = 0; i < 3; ++i) {
        const CellId id = v.Add(0, i * 2000, 20000, i * 2000 + 2000);
        v.SetCellText(id, "WWWW", false);
    }
    // The rows with text ink (anything not white, two pixels in from the
    // cell's edges) in the first cell, and whether all three cells show the
    // same ink.
    auto inkRows = [&](bool* same) {
        // High enough for the three cells at 200 %: 6000 * 240 / 2540 is 567 pixels.
        Canvas canvas(900, 600);
        CGDC dc(canvas.dc);
        const RECT all{0, 0, 900, 600};
        v.OnDraw(&dc, all, all);
        dc.Detach();
        std::string ink[3];
        int rows = 0;
        for (int cell = 0; cell < 3; ++cell)
            for (int y = v.DocToViewY(cell * 2000) + 3, end = v.DocToViewY(cell * 2000) + v.DocToViewY(1900); y < end;
                 ++y) {
                std::string row;
                for (int x = 3; x < 300; ++x)
                    row += canvas.At(x, y) == RGB(255, 255, 255) ? '.' : '#';
                ink[cell] += row + "\n";
                if (cell == 0 && row.find('#') != std::string::npos)
                    ++rows;
            }
        *same = ink[0] == ink[1] && ink[1] == ink[2];
        return rows;
    };
    // A reference into the document: the font object stays the same while its size changes, so its
    // address alone cannot tell a reused font that it is out of date.
    CGFontInfo& font = *v.Doc().m_fonts[0].font;
    const int points = font.m_points;
    bool same = false;
    const int normal = inkRows(&same);
    EXPECT_GT(normal, 3);
    EXPECT_TRUE(same);
    font.SetPointSize(points * 2);
    const int doubled = inkRows(&same);
    EXPECT_GT(doubled, normal * 3 / 2);
    EXPECT_TRUE(same);
    font.SetPointSize(points);
    EXPECT_EQ(inkRows(&same), normal);
    v.SetZoom(200);
    EXPECT_GT(inkRows(&same), normal * 3 / 2);
    EXPECT_TRUE(same);
    v.SetZoom(100);
    EXPECT_EQ(inkRows(&same), normal);
}
