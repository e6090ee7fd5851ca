// The grid's print run onto the PDF printer, read back with poppler: the
// page arithmetic by table, pages across and down, headers only on the top
// page of each strip, page header and footer expressions with the page
// variables, the selection, documents of PagesInJob pages.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridprint.h"
#include "forms/vocabulary.h"
#include "platform/print/printdc.h"
#include "script/evaluate.h"
#include "support/pdf_tools.h"

namespace {

// One row of the page arithmetic table: paper sizes and the margin in hundredths of a millimetre,
// the content in grid pixels of 1/120 inch, then the expected pages and scale.
struct PageCase {
    int32_t pageWidth, pageHeight, margin;
    bool autoScale;
    int32_t hPages, vPages;
    int32_t width, height;  // content, grid pixels
    int32_t across, down;
    double scale;
};

// Content is converted at 2540 / 120 hundredths of a millimetre a pixel and divided by the paper
// left between the margins. For 480 px that is 10160 over 8000, so two pages across; 1220 px is
// about 25823, so four down.
TEST(GridPageCounts, Table)
{
    const PageCase cases[] = {
        // 80 mm printable; 480 px = 101.6 mm: two across; 1220 px = 258.2 mm: four down.
        {10000, 10000, 1000, false, 1, 0, 480, 1220, 2, 4, 1.0},
        // 240 px = 50.8 mm fits once.
        {10000, 10000, 1000, false, 1, 0, 240, 240, 1, 1, 1.0},
        // Exactly one printable width (25.4 mm, 120 px) gets one page more.
        {4540, 4540, 1000, false, 1, 0, 120, 120, 2, 2, 1.0},
        // Automatic scale fits the width on one page: 8000 * 100 / 10160 = 78 %.
        {10000, 10000, 1000, true, 1, 0, 480, 1220, 1, 3, 0.78},
        // Never above 100 %, never below 10 %.
        {10000, 10000, 1000, true, 1, 0, 10, 10, 1, 1, 1.0},
        // 48000 px is 10160 mm: 10 % of it still takes 13 pages across.
        {10000, 10000, 1000, true, 1, 0, 48000, 100, 13, 1, 0.10},
        // No printable area, or an empty picture: no pages, scale 100 %.
        {0, 0, 1000, false, 1, 0, 480, 1220, 0, 0, 1.0},
        {10000, 10000, 5000, false, 1, 0, 480, 1220, 0, 0, 1.0},
        {10000, 10000, 1000, true, 1, 0, 0, 0, 0, 0, 1.0},
    };
    for (const PageCase& c : cases) {
        GridPrintSettings s;
        s.pageWidth = c.pageWidth;
        s.pageHeight = c.pageHeight;
        // One margin serves all four sides, so it is taken off twice each way: 10000 with margins
        // of 1000 leaves 8000, and with margins of 5000 leaves nothing.
        s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = c.margin;
        s.autoScale = c.autoScale;
        s.autoScaleHPages = c.hPages;
        s.autoScaleVPages = c.vPages;
        const GridPageCounts got = ComputeGridPageCounts(s, c.width, c.height);
        EXPECT_EQ(got.across, c.across) << c.pageWidth << " " << c.width;
        EXPECT_EQ(got.down, c.down) << c.pageHeight << " " << c.height;
        // The scale is a whole percentage: 78.7 is cut to 78, not rounded to 79, which the narrow
        // tolerance would catch.
        EXPECT_NEAR(got.scale, c.scale, 1e-9) << c.width;
    }
}

// Pages are numbered from 1 down each strip before moving across. With four pages down, page 5 is
// the top of the second strip: it starts at row 0 again, repeats the header and has no fixed
// column.
TEST(GridPageRows, StripsAndHeaders)
{
    GridPrintSettings s;
    s.pageWidth = s.pageHeight = 10000;
    s.fixedColumn = true;
    // 20 px rows are 423 on paper: 18 a page, 17 under the headers.
    struct {
        // The count is the page's capacity, as no total number of rows is passed in. The first
        // rows add up from the pages above: 17, then 17 + 18 = 35, then 35 + 18 = 53.
        int32_t page, first, count;
        bool header, fixed;
    } const cases[] = {{1, 0, 17, true, true},   {2, 17, 18, false, true}, {3, 35, 18, false, true},
                       {4, 53, 18, false, true}, {5, 0, 17, true, false},  {6, 17, 18, false, false}};
    for (const auto& c : cases) {
        const GridPageRows rows = ComputeGridPageRows(s, 4, c.page, 20, 20, 1.0);
        EXPECT_EQ(rows.first, c.first) << c.page;
        EXPECT_EQ(rows.count, c.count) << c.page;
        EXPECT_EQ(rows.header, c.header) << c.page;
        EXPECT_EQ(rows.fixed, c.fixed) << c.page;
    }
    // A zero row height still divides.
    EXPECT_EQ(GridPaperHeight(0, 1.0), 1);
    // With both heights zero the row count must still come out positive, which the minimum paper
    // height of 1 makes possible.
    EXPECT_GT(ComputeGridPageRows(s, 1, 1, 0, 0, 1.0).count, 0);
}

// Holds a grid of 60 rows and two columns, 380 and 100 px wide, on 100 x 100 mm pages. The picture
// is 480 px wide and, with its 20 px header, 60 * 20 + 20 = 1220 px high, the size used in the
// page count table. Tests change the print settings, call Print and read the files back through
// Files and Pages.
class GridPrintRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/gridprintrun-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        setenv("TAVRO_PDF_FOLDER", m_folder.c_str(), 1);
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(30), code char(10))"), 0);
        for (int i = 0; i < 60; ++i) {
            char name[16], code[16];
            std::snprintf(name, sizeof name, "item%02d", i);
            std::snprintf(code, sizeof code, "C%02d", i);
            cursor->AppendBlank();
            cursor->Go(i);
            cursor->SetText(0, name);
            cursor->SetText(1, code);
        }
        // The page header and footer are script expressions, so the grid needs an evaluator to
        // print them.
        m_grid.m_evaluator = &m_eval;
        m_grid.SetDataCursor(cursor, true);
        m_grid.SetMargins(0, 0);
        m_grid.SetHeaderHeight(20);
        m_grid.SetRowHeight(20);
        m_grid.SetClientSize(400, 200);
        m_grid.SetDisplayedRowCount(5);
        ASSERT_NE(m_grid.AddColumn("<C><Id>1</Id><Width>380</Width><Header><Caption>Name</Caption></Header>"
                                   "<Cell><FieldName>name</FieldName></Cell></C>"),
                  nullptr);
        ASSERT_NE(m_grid.AddColumn("<C><Id>2</Id><Width>100</Width><Header><Caption>Code</Caption></Header>"
                                   "<Cell><FieldName>code</FieldName></Cell></C>"),
                  nullptr);
        m_grid.m_print.pageWidth = m_grid.m_print.pageHeight = 10000;
        // The inner quotes belong to the expression: it joins a literal and a page variable,
        // giving "head 1" on the first page.
        m_grid.m_print.headerText = "\"head \" + ALLTRIM(STR(__PAGENO))";
        m_grid.m_print.footerText = "\"foot \" + ALLTRIM(STR(__PAGECOUNT)) + IIF(__PRINTPAGEHEADER, \" yes\", \" no\")";
        // The top row, the current row and the five displayed rows are given distinct values, so
        // that a run which fails to restore one of them shows up.
        m_grid.SetTopRow(3);
        m_grid.GetDataCursor()->Go(7, true);
    }
    void TearDown() override
    {
        unsetenv("TAVRO_PDF_FOLDER");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    // Directory iteration has no defined order; sorting makes the result the same from run to run.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            out.push_back(entry.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Prints on a fresh device context and returns the grid's page count, which is 0 when there is
    // nothing to print on.
    int32_t Print()
    {
        HDC dc = CreateDCA(nullptr, "PDF", nullptr, nullptr);
        EXPECT_NE(dc, nullptr);
        const int32_t printed = m_grid.PrintToDevice(dc, "grid run", false);
        DeleteDC(dc);
        return printed;
    }
    // Cuts the text at the form feed that ends each page. Whatever follows the last form feed is
    // dropped, so eight pages give eight strings and no empty ninth.
    static std::vector<std::string> Pages(const std::string& text)
    {
        std::vector<std::string> pages;
        size_t start = 0;
        for (size_t brk; (brk = text.find('\f', start)) != std::string::npos; start = brk + 1)
            pages.push_back(text.substr(start, brk - start));
        return pages;
    }
    std::string m_folder;
    CEvaluate m_eval;
    CGridCtrl m_grid;
};

bool Has(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

TEST_F(GridPrintRun, PagesAcrossAndDownWithHeadersAndPageVariables)
{
    // Two strips of four pages. Down a strip the 60 rows fall as 17, 18, 18 and 7.
    ASSERT_EQ(Print(), 8);
    EXPECT_EQ(m_grid.GetPrintXPages(), 2);
    EXPECT_EQ(m_grid.GetPrintYPages(), 4);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testsupport::PdfPageCount(files[0]), 8);
    const std::vector<std::string> pages = Pages(testsupport::PdfText(files[0]));
    ASSERT_EQ(pages.size(), 8u);
    // The index counts from 0 and __PAGENO from 1. The numbering runs on into the second strip,
    // and __PAGECOUNT is the total of both strips.
    for (int p = 0; p < 8; ++p) {
        EXPECT_TRUE(Has(pages[p], ("head " + std::to_string(p + 1)).c_str())) << pages[p];
        EXPECT_TRUE(Has(pages[p], "foot 8 no")) << pages[p];
    }
    // Strip 0: names; the top page with the headers holds one row fewer.
    EXPECT_TRUE(Has(pages[0], "Name"));
    // Checking the last row present and the first one absent pins the page break exactly: rows 0
    // to 16 here, 17 to 34 on the next page.
    EXPECT_TRUE(Has(pages[0], "item00") && Has(pages[0], "item16") && !Has(pages[0], "item17")) << pages[0];
    EXPECT_FALSE(Has(pages[1], "Name"));
    EXPECT_TRUE(Has(pages[1], "item17") && Has(pages[1], "item34") && !Has(pages[1], "item35")) << pages[1];
    EXPECT_TRUE(Has(pages[3], "item59"));
    // Strip 1: the codes, the headers again on its top page.
    EXPECT_TRUE(Has(pages[4], "Code") && Has(pages[4], "C00") && Has(pages[4], "C16")) << pages[4];
    // The 380 px name column takes about 80.4 mm of paper, so the codes start on the second strip
    // and no item name may appear there.
    EXPECT_FALSE(Has(pages[4], "item"));
    EXPECT_TRUE(Has(pages[5], "C17") && !Has(pages[5], "Code")) << pages[5];
    // The view state comes back.
    EXPECT_EQ(m_grid.GetDisplayedRowCount(), 5);
    EXPECT_EQ(m_grid.GetTopRow(), 3);
    EXPECT_EQ(m_grid.GetDataCursor()->GetPosition(), 7);
}

TEST_F(GridPrintRun, SelectionLinesAndColumnsAndPagesInJob)
{
    m_grid.m_printSelected = true;
    // The lines go in out of order on purpose: the print must follow row order, 3, 11, 40, not the
    // order of selection.
    for (int32_t line : {40, 3, 11})
        m_grid.SelectedLineSet().Insert(line);
    m_grid.SelectedColumnSet().Insert(2);
    // Three rows of one 100 px column fit on a single page.
    ASSERT_EQ(Print(), 1);
    std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = testsupport::PdfText(files[0]);
    EXPECT_FALSE(Has(text, "item")) << text;
    const size_t a = text.find("C03"), b = text.find("C11"), c = text.find("C40");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos) << text;
    // Positions in the extracted text stand for the order on paper. Row 4 lies between selected
    // lines, so its absence shows that the gaps are skipped.
    EXPECT_TRUE(a < b && b < c);
    EXPECT_FALSE(Has(text, "C04"));

    // Only columns selected: every row of them.
    m_grid.SelectedLineSet().Clear();
    // The old file is removed so that the next size check counts the output of one run only.
    std::filesystem::remove(files[0]);
    // Without selected lines all 60 rows print, but the single column needs one strip, so there
    // are four pages instead of eight.
    ASSERT_EQ(Print(), 4);
    files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string all = testsupport::PdfText(files[0]);
    EXPECT_TRUE(Has(all, "C00") && Has(all, "C59") && !Has(all, "item"));
    std::filesystem::remove(files[0]);

    // Three pages a document over eight: three documents.
    m_grid.m_printSelected = false;
    m_grid.m_print.pagesInJob = 3;
    ASSERT_EQ(Print(), 8);
    files = Files();
    ASSERT_EQ(files.size(), 3u);
    int total = 0;
    for (const std::string& f : files)
        total += testsupport::PdfPageCount(f);
    // Eight pages in documents of three come out as 3 + 3 + 2; the sum shows that none is lost or
    // repeated where a new document begins.
    EXPECT_EQ(total, 8);
}

// Sizes are in hundredths of a millimetre, so A4 is 21000 x 29700. Paper names match in either
// case, and an unknown name leaves a new grid with a size of 0 x 0.
TEST(GridPaperSettings, TypesNamesOrientationAndSizes)
{
    CGridCtrl grid;
    struct {
        const char* name;
        bool landscape;
        int32_t width, height;
    } const cases[] = {{"a4", false, 21000, 29700}, {"A4", true, 29700, 21000}, {"nosuch", false, 0, 0}};
    for (const auto& c : cases) {
        // A new grid for each case keeps the orientation and size of the previous one from leaking
        // in. Here the orientation is set before the paper; the steps after the loop cover the
        // opposite order.
        CGridCtrl g;
        g.SetPrintOrientation(c.landscape);
        g.SetPaperTypeByName(c.name);
        EXPECT_EQ(g.m_print.pageWidth, c.width) << c.name << c.landscape;
        EXPECT_EQ(g.m_print.pageHeight, c.height) << c.name << c.landscape;
    }
    // Turning an A4 page swaps its sides; an explicit size is turned too.
    grid.SetPaperTypeByName("A4");
    grid.SetPrintOrientation(true);
    EXPECT_EQ(grid.m_print.pageWidth, 29700);
    // The size is given as for an upright page, and the landscape setting already in force swaps
    // it to 20000 x 10000.
    grid.SetPrintPageSize(10000, 20000);
    EXPECT_EQ(grid.m_print.pageWidth, 20000);
    EXPECT_EQ(grid.m_print.pageHeight, 10000);
}

TEST_F(GridPrintRun, LandscapeAndNoPrintableArea)
{
    m_grid.SetPrintOrientation(true);
    ASSERT_TRUE(m_grid.SetPaperTypeByName("A4"));
    EXPECT_EQ(m_grid.m_print.pageWidth, 29700);
    EXPECT_EQ(m_grid.m_print.pageHeight, 21000);
    ASSERT_GT(Print(), 0);
    const std::vector<std::string> files = Files();
    ASSERT_FALSE(files.empty());
    const std::string size = testsupport::PdfPageSize(files[0]);
    // A4 is about 595 x 842 points and the width is printed first, so a landscape page shows 841
    // ahead of 595.
    EXPECT_TRUE(Has(size, "841") && size.find("841") < size.find("595")) << size;
    std::filesystem::remove(files[0]);

    // A page without area must not even start a document: the result is 0 pages and no file
    // appears in the folder.
    m_grid.m_print.pageWidth = m_grid.m_print.pageHeight = 0;
    EXPECT_EQ(Print(), 0);
    EXPECT_EQ(m_grid.GetPrintPageCount(), 0);
    EXPECT_TRUE(Files().empty());
}

TEST_F(GridPrintRun, FailingHeaderPrintsHashAndError)
{
    m_grid.m_print.headerText = "NOSUCHFUNCTION(1)";
    // An expression that cannot be evaluated does not stop the run: all eight pages still print,
    // with "#" in the header.
    ASSERT_EQ(Print(), 8);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> pages = Pages(testsupport::PdfText(files[0]));
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(Has(pages[0], "#")) << pages[0];
}

// The page header's alignment code places its text in both directions, as
// a cell's does: 1 is centre-left, not centred. The band spans the margins
// across and the top margin down.
TEST_F(GridPrintRun, PageHeaderTakesItsAlignmentCode)
{
    GridPrintSettings& print = m_grid.m_print;
    print.marginLeft = print.marginRight = 1000;
    print.marginTop = 2000;
    print.headerText = "'Heading'";
    // Converts hundredths of a millimetre to PDF points. The band runs from about 28.3 to 255.1
    // points across, with its middle at 141.7, and from 0 to 56.7 down.
    const double points = 72.0 / 2540.0;
    const double left = 1000 * points, right = 9000 * points, middle = (left + right) / 2, bottom = 2000 * points;
    enum Across { kLeft, kCentre, kRight };
    enum Down { kTop, kMiddle, kBottom };
    struct {
        const char* name;
        Across across;
        Down down;
    } const cases[] = {
        {"LEFT", kLeft, kMiddle},       {"CENTERCENTER", kCentre, kMiddle}, {"RIGHT", kRight, kMiddle},
        {"LEFTTOP", kLeft, kTop},       {"CENTERTOP", kCentre, kTop},       {"RIGHTBOTTOM", kRight, kBottom},
        {"LEFTBOTTOM", kLeft, kBottom}, {"WIDTHCENTER", kLeft, kMiddle},
    };
    for (const auto& c : cases) {
        print.headerStyle.alignment = static_cast<uint8_t>(AlignmentFromName(c.name));
        // Each case prints anew, and the check for exactly one file needs the folder emptied
        // first.
        for (const std::string& file : Files())
            std::filesystem::remove(file);
        ASSERT_EQ(Print(), 8) << c.name;
        const std::vector<std::string> files = Files();
        ASSERT_EQ(files.size(), 1u);
        // The pointer refers into the words vector, which therefore has to stay alive until the
        // last check of the case.
        const testsupport::PdfWord* word = nullptr;
        const std::vector<testsupport::PdfWord> words = testsupport::PdfWords(files[0]);
        for (const testsupport::PdfWord& w : words)
            if (w.page == 1 && w.text == "Heading")
                word = &w;
        ASSERT_NE(word, nullptr) << c.name;
        // Measures how far the word lies from the edge or middle its code asks for, so that one
        // comparison with 0 serves the three cases. The tolerance of 4 points, about 1.4 mm,
        // leaves room for cell margins and font metrics.
        const double x = c.across == kLeft    ? word->xMin - left
                         : c.across == kRight ? right - word->xMax
                                              : (word->xMin + word->xMax) / 2 - middle;
        EXPECT_NEAR(x, 0, 4) << c.name << " " << word->xMin << ".." << word->xMax;
        // Vertical positions grow downwards from the top of the page, where the band begins, so a
        // top-aligned word is measured by its yMin alone.
        const double y = c.down == kTop      ? word->yMin
                         : c.down == kBottom ? bottom - word->yMax
                                             : (word->yMin + word->yMax) / 2 - bottom / 2;
        EXPECT_NEAR(y, 0, 4) << c.name << " " << word->yMin << ".." << word->yMax;
    }
}

}  // namespace
