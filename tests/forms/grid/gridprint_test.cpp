// Printing grid columns onto the PDF printer's pages, read back with
// poppler: the header only when asked, rectangles and fonts times the
// zoom, the half-millimetre margins, no tree glyphs and no focus frame.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "grid_testing.h"
#include "platform/print/printdc.h"
#include "script/evaluate.h"
#include "support/pdf_tools.h"

namespace {

constexpr COLORREF kRowBack = RGB(64, 64, 64);
constexpr COLORREF kHeaderBack = RGB(200, 200, 200);

class GridPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/gridprint-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        setenv("TAVRO_PDF_FOLDER", m_folder.c_str(), 1);
        const char* const names[3] = {"short", "a much longer value", "short"};
        ASSERT_TRUE(gridtest::MakeGoodsGrid(&m_grid, &m_eval, names));
        m_column = m_grid.AddColumn("<C><Id>3</Id><Width>150</Width><Header><Caption>Goods</Caption></Header>"
                                    "<Cell><FieldName>name</FieldName><Style><Font><Name>Liberation Sans</Name>"
                                    "<Size>10</Size></Font></Style></Cell></C>");
        // Row states would draw tree glyphs on screen; the current cell a
        // focus frame.
        m_grid.SetRowStates(true);
        m_grid.SetRowStatesScript("2");
        GridCellAddress current;
        current.row = 0;
        current.columnId = 3;
        m_grid.SetCurrentCell(current);
        ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
        m_request.borderColor = kRowBack;
        m_request.rowBackColor = kRowBack;
        m_request.rowForeColor = RGB(255, 255, 255);
        m_request.headerBackColor = kHeaderBack;
        m_request.headerForeColor = 0;
        m_request.top = 40;
        m_request.zoom = 300.0 / 120;
    }
    void TearDown() override
    {
        unsetenv("TAVRO_PDF_FOLDER");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    // One page per request: the fixed column at x 20, the data column at 40.
    std::string PrintPages(const std::vector<bool>& headers)
    {
        HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
        EXPECT_NE(dc, nullptr);
        if (!dc)
            return {};
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
        DOCINFOA doc{sizeof(DOCINFOA), "grid print", nullptr, nullptr, 0};
        EXPECT_GT(StartDocA(dc, &doc), 0);
        for (bool header : headers) {
            EXPECT_GT(StartPage(dc), 0);
            GridPaintRequest request = m_request;
            request.printHeader = header;
            request.left = 20;
            m_grid.GetFixedColumn()->Print(dc, request);
            request.left = 40;
            m_column->Print(dc, request);
            EXPECT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return LastPrintedFile();
    }
    std::string m_folder;
    CEvaluate m_eval;
    CGridCtrl m_grid;
    GridColumn* m_column = nullptr;
    GridPaintRequest m_request;
};

// Bright pixels (the white text) in a box of a dark page area: their
// count, leftmost column and vertical extent.
struct Ink {
    int count = 0;
    int left = 1 << 30;
    int top = 1 << 30;
    int bottom = -1;
};
Ink BrightIn(const testsupport::GrayImage& page, int x0, int y0, int x1, int y1)
{
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (page.At(x, y) > 160) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST_F(GridPrint, HeaderOnRequestZoomedCellsMarginsAndNoGlyphsOrFocus)
{
    const std::string file = PrintPages({true, false});
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(testsupport::PdfPageCount(file), 2);
    const std::string text = testsupport::PdfText(file);
    const size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos) << text;
    const std::string first = text.substr(0, pageBreak), second = text.substr(pageBreak);
    EXPECT_NE(first.find("Goods"), std::string::npos) << first;
    EXPECT_NE(first.find("a much longer value"), std::string::npos) << first;
    EXPECT_EQ(second.find("Goods"), std::string::npos) << "no header asked: " << second;
    EXPECT_NE(second.find("a much longer value"), std::string::npos) << second;

    // 2.5 device pixels a grid pixel: the data column spans x 100..475; with
    // the header it covers y 100..150 and the rows follow from 150 down.
    const testsupport::GrayImage withHeader = testsupport::PdfPageGray(file, 1, 300);
    ASSERT_GT(withHeader.width, 500);
    EXPECT_NEAR(withHeader.At(460, 125), 200, 8) << "header";
    EXPECT_NEAR(withHeader.At(460, 175), 64, 8) << "row 0";
    EXPECT_NEAR(withHeader.At(460, 295), 64, 8) << "row 2";
    EXPECT_GT(withHeader.At(460, 310), 240) << "nothing below the rows";
    EXPECT_GT(withHeader.At(490, 175), 240) << "nothing right of the column";
    // Without the header the rows start at the column's top.
    const testsupport::GrayImage withoutHeader = testsupport::PdfPageGray(file, 2, 300);
    ASSERT_GT(withoutHeader.width, 500);
    EXPECT_NEAR(withoutHeader.At(460, 125), 64, 8) << "row 0 where the header was";
    EXPECT_GT(withoutHeader.At(460, 260), 240) << "three rows end at 250";

    // Row 0's text: the 10-point font times the zoom (its "h" reaches well
    // over 20 device pixels high), starting half a millimetre (6 device
    // pixels at 300 dpi) inside the cell rather than the screen's 2.
    const Ink text0 = BrightIn(withHeader, 101, 151, 474, 199);
    ASSERT_GT(text0.count, 0);
    EXPECT_GT(text0.bottom - text0.top, 20);
    EXPECT_GE(text0.left, 100 + 6);
    EXPECT_LT(text0.left, 100 + 6 + 8);
    // No focus frame along the current cell's top edge right of its text.
    EXPECT_EQ(BrightIn(withHeader, 300, 151, 474, 156).count, 0);
    for (int x = 300; x < 474; ++x)
        ASSERT_NEAR(withHeader.At(x, 152), 64, 8) << x;
    // The fixed column (x 50..100) shows plain cells, no tree glyphs.
    for (int y = 153; y < 298; ++y)
        for (int x = 53; x < 97; ++x)
            ASSERT_NEAR(withHeader.At(x, y), 64, 8) << x << "," << y;
}

}  // namespace
