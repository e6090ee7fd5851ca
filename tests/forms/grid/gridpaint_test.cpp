// Grid cells and columns painted on an off-screen surface and probed at
// computed coordinates (a tolerance for antialiasing, no golden images):
// the text table, selection buttons, row marks, tree glyphs, sort arrows,
// filter icons, corner markers, pictures from values against Pillow's
// decoding, the checks on bad picture files, a barcode read back by
// zbarimg, column painting, measuring and the hit test of cell parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/binary.h"
#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridctrl.h"
#include "grid_testing.h"
#include "platform/gdi_canvas.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/controls/decoders.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/imagelist.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A dark, grey pixel: text ink (antialiased edges excluded).
bool IsInk(COLORREF c)
{
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return r < 110 && g < 110 && b < 110 && std::abs(r - g) < 25 && std::abs(g - b) < 25;
}

// The box of the ink inside a rectangle; empty when none.
RECT InkIn(const Canvas& canvas, const RECT& area)
{
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (IsInk(canvas.At(x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A cell painted as the grid's row painter does, at (x, y, w, h).
struct CellPainter {
    CGFontInfo font;
    CCellPaintInfo info;

    CellPainter(const CGridCell& cell, int x, int y, int w, int h)
    {
        info.x = x;
        info.y = y;
        info.width = w;
        info.height = h;
        info.rightMargin = 2;
        LOGFONTA logFont = cell.m_style.font;
        std::strcpy(logFont.lfFaceName, "Liberation Sans");
        logFont.lfHeight = -16;
        font.SetLogFont(&logFont);
        info.font = &font;
        info.format = cell.m_style.formats;
        info.fillBackground = true;
        info.backColor = kWhite;
        info.textColor = RGB(0, 0, 0);
    }
    void Paint(Canvas& canvas, CGridCell& cell, bool markup = false)
    {
        cell.SetAlignment(cell.m_style.alignment);
        cell.Paint(canvas.dc, &info, markup);
    }
};

TEST(GridPaint, PlainTextAvoidsThePictureByAlignment)
{
    CGImageList* list = GetSharedImageList();
    const int32_t strip = EnsureGridImageStrip(list);
    ASSERT_GE(strip, 0);
    struct Case {
        int width;
        bool below;  // text below the picture, else to its right
    } kCases[] = {{30, true}, {90, false}};
    for (const Case& c : kCases) {
        Canvas canvas(120, 60);
        CGridCell cell;
        cell.SetText("WW");
        cell.m_style.alignment = 5;
        cell.m_style.imageAlignment = 5;
        cell.SetCellType(kGridCellImageText, 0, strip, 5);
        CellPainter painter(cell, 0, 0, c.width, 50);
        painter.info.pictureStrip = strip;
        painter.info.pictureNumber = 0;
        painter.info.blendedPicture = true;
        painter.info.blendColor = -3;
        painter.Paint(canvas, cell);
        // The picture takes (1, 1) to (17, 17).
        const RECT ink = InkIn(canvas, RECT{0, 0, c.width, 50});
        ASSERT_LT(ink.left, ink.right) << c.width;
        if (c.below) {
            EXPECT_GE(ink.top, 19) << "fewer than 10 pixels right of the picture";
        } else {
            EXPECT_GE(ink.left, 19);
            EXPECT_LT(ink.top, 17);
        }
    }
}

TEST(GridPaint, TextTableOfAlignments)
{
    // Without a picture: where the text's ink sits in a 100 x 40 cell.
    const struct {
        int alignment;
        bool left, right, top, bottom;  // ink near that edge
    } kCases[] = {
        {1, true, false, false, false},
        {2, false, true, false, false},
        {5, true, false, true, false},
        // DT_BOTTOM acts only on single lines: 6 and 8 draw from the top.
        {6, true, false, true, false},
        {7, false, true, true, false},
        {8, false, true, true, false},
    };
    for (const auto& c : kCases) {
        Canvas canvas(100, 40);
        CGridCell cell;
        cell.SetText("Ab");
        cell.m_style.alignment = static_cast<uint8_t>(c.alignment);
        CellPainter painter(cell, 0, 0, 100, 40);
        painter.Paint(canvas, cell);
        const RECT ink = InkIn(canvas, RECT{1, 1, 99, 39});
        ASSERT_LT(ink.left, ink.right) << c.alignment;
        EXPECT_EQ(ink.left < 20, c.left) << c.alignment;
        EXPECT_EQ(ink.right > 80, c.right) << c.alignment;
        EXPECT_EQ(ink.top < 10, c.top) << c.alignment;
        EXPECT_EQ(ink.bottom > 30, c.bottom) << c.alignment;
    }
    // Type 0xF0 paints no text.
    Canvas canvas(100, 40);
    CGridCell none;
    none.SetText("XXXX");
    none.m_style.cellType = kGridCellNone;
    CellPainter painter(none, 0, 0, 100, 40);
    painter.Paint(canvas, none);
    const RECT ink = InkIn(canvas, RECT{2, 2, 98, 38});
    EXPECT_GE(ink.left, ink.right);
}

TEST(GridPaint, SelectionButtonsBySelectType)
{
    const struct {
        int32_t selectType;
        int32_t first, second;
    } kCases[] = {{2, 1, 2}, {6, 3, -1}, {254, 1, -1}, {255, 1, -1}, {1, -1, -1}};
    for (const auto& c : kCases) {
        int32_t first = 0, second = 0;
        SelectTypeGlyphs(c.selectType, &first, &second);
        EXPECT_EQ(first, c.first) << c.selectType;
        EXPECT_EQ(second, c.second) << c.selectType;
        Canvas canvas(120, 20);
        CGridCell cell;
        cell.SetText("x");
        cell.SetCellType(kGridCellSelectBox);
        CellPainter painter(cell, 0, 0, 120, 20);
        painter.info.buttonColor = RGB(200, 200, 200);
        painter.info.glyphs[0] = first;
        painter.info.glyphs[1] = second;
        painter.Paint(canvas, cell);
        const int buttons = (first > 0) + (second > 0);
        // Inside each button the face is shaded, never the white cell.
        for (int b = 0; b < 2; ++b) {
            const COLORREF face = canvas.At(120 - 20 * b - 18, 3);
            EXPECT_EQ(face != kWhite, b < buttons) << c.selectType << " button " << b;
        }
    }
}

TEST(GridPaint, SortArrowFilterIconAndCornerMarkers)
{
    CGImageList* list = GetSharedImageList();
    list->AddCheckMarkStrip(RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), 0xFF01, false, nullptr);
    // A 16-pixel cell with direction -1: the arrow starts at y + 2.
    Canvas canvas(200, 60);
    CGridCell cell;
    cell.m_style.cornerMarkers = 1;
    CellPainter painter(cell, 20, 10, 160, 16);
    painter.info.backColor = RGB(240, 240, 240);
    painter.info.sortDirection = -1;
    painter.info.filterFlag = true;
    painter.Paint(canvas, cell);
    const int x0 = 20 + 160 - 20;
    const COLORREF arrow = RGB(208, 208, 208);  // the back colour darkened by 32
    EXPECT_TRUE(Near(canvas.At(x0 + 7, 12), arrow, 8)) << "first line at y + 2";
    EXPECT_FALSE(Near(canvas.At(x0 + 7, 11), arrow, 8));
    EXPECT_TRUE(Near(canvas.At(x0 + 1, 12), arrow, 8)) << "descending: the wide line first";
    EXPECT_TRUE(Near(canvas.At(x0 + 7, 12 + 12), arrow, 8)) << "the tip";
    EXPECT_FALSE(Near(canvas.At(x0 + 2, 12 + 12), arrow, 8));
    // The filter icon 40 pixels from the right edge beside the arrow, at
    // top + 2 in a low cell; its funnel's top row spans 2..13.
    const int fx = 20 + 160 - 40;
    EXPECT_NE(canvas.At(fx + 8, 10 + 2 + 3), RGB(240, 240, 240));
    EXPECT_EQ(canvas.At(fx - 3, 10 + 2 + 3), RGB(240, 240, 240));
    // The corner marker at the cell's top-left.
    EXPECT_NE(canvas.At(21, 11), RGB(240, 240, 240));
    // Ascending, without a sort: the icon 20 pixels from the right in a
    // high cell, at top + height / 2 - 8.
    Canvas second(200, 80);
    CGridCell plain;
    CellPainter high(plain, 0, 0, 100, 40);
    high.info.filterFlag = true;
    high.Paint(second, plain);
    EXPECT_NE(second.At(100 - 20 + 8, 12 + 3), kWhite);
    EXPECT_EQ(second.At(100 - 40 + 8, 12 + 3), kWhite);
    CellPainter up(plain, 0, 40, 100, 16);
    up.info.sortDirection = 1;
    up.Paint(second, plain);
    const COLORREF darker = RGB(223, 223, 223);
    EXPECT_TRUE(Near(second.At(80 + 7, 42), darker, 8)) << "ascending: the tip first";
    EXPECT_FALSE(Near(second.At(80 + 2, 42), darker, 8));
}

TEST(GridPaint, RowMarkAndTreeGlyphOffsets)
{
    Canvas canvas(200, 60);
    CGridCell mark;
    mark.SetText("WW");
    mark.m_style.cellType = kGridCellRowMark;
    CellPainter painter(mark, 0, 0, 100, 20);
    painter.Paint(canvas, mark);
    // The check mark's lowest stroke at glyph row 11, column 6: (2 + 6, 1 + 2 + 11).
    EXPECT_NE(canvas.At(2 + 6, 1 + (20 - 16) / 2 + 11), kWhite);
    RECT ink = InkIn(canvas, RECT{0, 0, 100, 20});
    EXPECT_GE(ink.right, 22) << "the text starts 20 pixels further right";
    EXPECT_GE(InkIn(canvas, RECT{20, 0, 100, 20}).left, 22);
    CGridCell tree;
    tree.SetText("WW");
    tree.m_style.cellType = kGridCellTreeNode;
    CellPainter node(tree, 0, 30, 150, 20);
    node.info.glyphs[0] = 2;
    node.info.treeLevel = 2;
    node.Paint(canvas, tree);
    // The minus glyph's bar at glyph row 7, columns 5..9, from left + 32 + 2.
    EXPECT_NE(canvas.At(32 + 2 + 7, 30 + 1 + 2 + 7), kWhite);
    EXPECT_EQ(canvas.At(2 + 7, 30 + 1 + 2 + 7), kWhite) << "indented by the level";
    EXPECT_GE(InkIn(canvas, RECT{52, 30, 150, 50}).left, 32 + 20);
}

TEST(GridPaint, AnEan13ValueReadsBackThroughZbarimg)
{
    Canvas canvas(260, 120);
    CGridCell cell;
    cell.SetText("5901234123457");
    cell.m_style.cellType = kGridCellBarcode;
    CellPainter painter(cell, 10, 10, 240, 100);
    painter.Paint(canvas, cell);
    const std::string out = ZbarRead(SaveCanvas(canvas, "grid_ean13"));
    EXPECT_EQ(out, "5901234123457");
}

// ---- pictures from values ----

struct Decoded {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;  // Pillow's pixels from the top
};

std::vector<Decoded> MakePictures(const std::string& folder)
{
    const std::string out = testsupport::CommandOutput("/usr/bin/python3 '" + gridtest::DataPath("make_pictures.py") +
                                                       "' '" + folder + "'");
    std::vector<Decoded> all;
    std::istringstream lines(out);
    Decoded d;
    std::string hex;
    while (lines >> d.name >> d.width >> d.height >> hex) {
        d.rgba.clear();
        for (size_t i = 0; i + 8 <= hex.size(); i += 8)
            d.rgba.push_back(static_cast<uint32_t>(std::stoul(hex.substr(i, 8), nullptr, 16)));
        all.push_back(d);
    }
    return all;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Paints a picture cell whose value is `value` at (0, 0) 40 x 30 on white,
// as the row painter does; true when a picture was drawn.
bool PaintPictureCell(Canvas& canvas, CGridCell& cell)
{
    cell.m_style.cellType = kGridCellImage;
    cell.m_style.image = 0;
    cell.m_style.imageSet = -1;
    cell.m_style.imageAlignment = 5;
    cell.m_style.transparent = 0;
    CellPainter painter(cell, 0, 0, 40, 30);
    std::vector<uint8_t> buffer;
    cell.LoadPictureFromValue(&painter.info, &buffer);
    const bool has = painter.info.pictureNumber == kPictureFromData;
    painter.Paint(canvas, cell);
    return has;
}

TEST(GridPaint, PicturesFromFilesAndBinaryValuesMatchPillow)
{
    const std::string folder = testsupport::TempDir() + "/grid_pictures";
    std::system(("mkdir -p '" + folder + "'").c_str());
    const std::vector<Decoded> pictures = MakePictures(folder);
    ASSERT_EQ(pictures.size(), 10u);
    for (const Decoded& d : pictures) {
        const std::string path = folder + "/" + d.name + ".bmp";
        for (bool binary : {false, true}) {
            SCOPED_TRACE(d.name + (binary ? " as binary" : " as file"));
            Canvas canvas(60, 40);
            CGridCell cell;
            if (binary) {
                const std::vector<uint8_t> bytes = ReadBytes(path);
                CBinary data;
                data.SetData(bytes.data(), static_cast<int>(bytes.size()));
                ASSERT_TRUE(cell.SetValue(CEvalValue(data)));
            } else {
                ASSERT_TRUE(cell.SetText(path.c_str()));
            }
            ASSERT_TRUE(PaintPictureCell(canvas, cell));
            const bool alpha = d.name.rfind("bpp32", 0) == 0;
            int mismatches = 0;
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x) {
                    const uint32_t p = d.rgba[static_cast<size_t>(y * d.width + x)];
                    const int a = p & 0xFF;
                    // Alpha pictures are compared composited over white.
                    auto over = [&](int c) { return alpha ? (c * a + 255 * (255 - a)) / 255 : c; };
                    const COLORREF want = RGB(over(p >> 24), over((p >> 16) & 0xFF), over((p >> 8) & 0xFF));
                    const COLORREF got = canvas.At(1 + x, 1 + y);
                    if (!Near(got, want, alpha ? 3 : 0) && ++mismatches <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " got " << std::hex << got << " want " << want;
                }
        }
    }
}

TEST(GridPaint, BadPictureFilesAndValuesShowNoPicture)
{
    const std::string folder = testsupport::TempDir() + "/grid_pictures";
    std::system(("mkdir -p '" + folder + "'").c_str());
    MakePictures(folder);
    for (const std::string& path : {folder + "/truncated.bmp", folder + "/lyingsize.bmp", folder + "/lyingdepth.bmp",
                                    folder, std::string("/dev/zero"), folder + "/missing.bmp"}) {
        SCOPED_TRACE(path);
        Canvas canvas(60, 40);
        CGridCell cell;
        ASSERT_TRUE(cell.SetText(path.c_str()));
        PaintPictureCell(canvas, cell);
        EXPECT_EQ(canvas.At(3, 3), kWhite);
        EXPECT_EQ(canvas.At(5, 4), kWhite);
    }
    // Binary values are checked against the bytes held, never their header.
    for (const char* name : {"truncated.bmp", "lyingdepth.bmp"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(folder + "/" + name);
        CBinary data;
        data.SetData(bytes.data(), static_cast<int>(bytes.size()));
        Canvas canvas(60, 40);
        CGridCell cell;
        ASSERT_TRUE(cell.SetValue(CEvalValue(data)));
        PaintPictureCell(canvas, cell);
        EXPECT_EQ(canvas.At(3, 3), kWhite);
    }
    // A cell that names its own image ignores the value.
    CGridCell own;
    own.SetText((folder + "/bpp24.bmp").c_str());
    own.m_style.image = 1;
    CCellPaintInfo info;
    std::vector<uint8_t> buffer;
    EXPECT_FALSE(own.LoadPictureFromValue(&info, &buffer));
    EXPECT_EQ(info.pictureData, nullptr);
}

// ---- columns ----

class GridColumnPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Descending by name keeps this order.
        const char* const names[3] = {"short", "a much longer value", "a"};
        ASSERT_TRUE(gridtest::MakeGoodsGrid(&m_grid, &m_eval, names));
        std::strcpy(m_grid.m_font.lfFaceName, "Liberation Sans");
        m_grid.m_font.lfHeight = -16;
    }
    CEvaluate m_eval;
    CGridCtrl m_grid;
};

TEST_F(GridColumnPaint, HeaderMarksFocusFrameAndFixedColumnGlyphs)
{
    GridColumn* column = m_grid.AddColumn("<C><Id>3</Id><Width>150</Width><Header><Caption>Name</Caption></Header>"
                                          "<Cell><FieldName>name</FieldName></Cell></C>");
    m_grid.SetMarking(true);
    m_grid.MarkRecord(1, true);
    // Sorted twice by the column (descending) and filtered on it.
    ASSERT_TRUE(m_grid.SortByColumn(0, 0, 3));
    ASSERT_TRUE(m_grid.SortByColumn(0, 0, 3));
    DataCursorFilter notEmpty;
    notEmpty.conditionFrom = kFilterNotEmpty;
    ASSERT_TRUE(m_grid.AddFilter(&notEmpty, 3, 0, 0, true));
    GridCellAddress current;
    current.row = 2;
    current.columnId = 3;
    m_grid.SetCurrentCell(current);
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    Canvas canvas(400, 200);
    m_grid.PaintColumns(canvas.dc, nullptr);
    const int left = column->m_x;
    const int right = left + column->m_width;
    // The header's sort arrow (descending, wide line first at 20/2 - 6 = 4).
    const COLORREF headerBack = m_grid.m_headerBackColor;
    EXPECT_NE(canvas.At(right - 20 + 2, 4), headerBack);
    EXPECT_NE(canvas.At(right - 40 + 8, 2 + 3), headerBack) << "the filter icon beside it";
    // The focus frame on the current cell: dotted pixels along its top edge.
    int dark = 0;
    for (int x = left + 2; x < right - 2; ++x)
        dark += canvas.At(x, 20 + 2 * 20) != kWhite;
    EXPECT_GT(dark, 10);
    // The marked row's fixed cell shows the check mark; the others do not.
    const int markX = 2 + 6, markY = 1 + 2 + 11;
    EXPECT_NE(canvas.At(markX, 20 + 20 + markY), m_grid.m_rowBackColor);
    EXPECT_EQ(canvas.At(markX, 20 + markY), m_grid.m_rowBackColor);
    // Row states make tree glyphs of the fixed cells.
    m_grid.SetRowStates(true);
    m_grid.SetRowStatesScript("IIF(qty < 1, 1, 2)");
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    Canvas tree(400, 200);
    m_grid.PaintColumns(tree.dc, nullptr);
    // The plus has a vertical bar at glyph column 7 rows 5..9; the minus not.
    EXPECT_NE(tree.At(2 + 7, 20 + 1 + 2 + 5), m_grid.m_rowBackColor);
    EXPECT_EQ(tree.At(2 + 7, 20 + 20 + 1 + 2 + 5), m_grid.m_rowBackColor);
}

TEST_F(GridColumnPaint, MeasuringTakesTheWidestCellPlusFour)
{
    GridColumn* column = m_grid.AddColumn("<C><Width>50</Width><Header><Caption>A caption wider than any value"
                                          "</Caption></Header><Cell><FieldName>name</FieldName></Cell></C>");
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA font = column->Data().GetTemplate(0)->m_style.font;
    const int value = MeasureTextWithFont(&font, dc, "a much longer value").cx;
    LOGFONTA headerFont = column->Header().GetTemplate(0)->m_style.font;
    const int caption = MeasureTextWithFont(&headerFont, dc, "A caption wider than any value").cx;
    ASSERT_GT(caption, value);
    EXPECT_EQ(column->MeasureWidth(dc, 0, GetSharedImageList()), value + 4);
    EXPECT_EQ(column->MeasureWidth(dc, kGridAutoSizeHeaders, GetSharedImageList()), caption + 4);
    DeleteDC(dc);
    // Without a window the width stays.
    EXPECT_TRUE(m_grid.AutoFitColumn(0, 10, false));
    EXPECT_EQ(column->m_width, 50);
    column->m_visible = 0;
    EXPECT_FALSE(m_grid.AutoFitColumn(0, 10, false));
    EXPECT_FALSE(m_grid.AutoFitColumn(5, 10, false));
}

TEST_F(GridColumnPaint, HitCellPartsOfButtonsPicturesAndText)
{
    m_grid.AddColumn("<C><Id>1</Id><Width>100</Width><Cell><FieldName>name</FieldName><Class><CellType>SELECTBOX"
                     "</CellType><SelectType>DATE</SelectType></Class></Cell></C>");
    m_grid.AddColumn("<C><Id>2</Id><Width>100</Width><Cell><FieldName>name</FieldName><Class><CellType>SELECTBOX"
                     "</CellType><SelectType>CHAR</SelectType></Class></Cell></C>");
    m_grid.AddColumn("<C><Id>3</Id><Width>100</Width><Cell><FieldName>name</FieldName><Class><CellType>IMAGE"
                     "</CellType></Class></Cell></C>");
    m_grid.SetDisplayedRowCount(4);
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    auto hit = [&](int32_t id, int32_t row, int dx, int dy) {
        GridCellAddress a;
        a.row = row;
        a.columnId = id;
        RECT r{};
        if (!m_grid.GetCellClientRect(a, &r))
            return -9;
        return m_grid.HitCellPart(a, POINT{r.left + (dx >= 0 ? dx : (r.right - r.left) + dx), r.top + dy});
    };
    EXPECT_EQ(hit(1, 0, 5, 5), 1) << "DATE: text";
    EXPECT_EQ(hit(1, 0, -5, 5), 2) << "DATE: its button";
    EXPECT_EQ(hit(2, 0, -5, 5), 2) << "CHAR: the right button";
    EXPECT_EQ(hit(2, 0, -25, 5), 3) << "CHAR: the left button";
    EXPECT_EQ(hit(2, 0, 5, 5), 1);
    EXPECT_EQ(hit(3, 1, 50, 5), 2) << "a picture cell is all picture";
    EXPECT_EQ(hit(1, 3, 5, 5), -1) << "a displayed row without a record";
    EXPECT_EQ(hit(1, 7, 5, 5), -1) << "a displayed row out of range";
    GridCellAddress unknown;
    unknown.row = 0;
    unknown.columnId = 42;
    EXPECT_EQ(m_grid.HitCellPart(unknown, POINT{1, 1}), -1);
    EXPECT_EQ(hit(1, 0, 5, 500), 0) << "outside the cell";
}

}  // namespace
