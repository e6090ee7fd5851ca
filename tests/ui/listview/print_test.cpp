// Pagination onto printed pages, and page output drawn onto a PDF surface
// read back with poppler's pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cairo-pdf.h>
#include <cstdio>
#include <string>

#include "fakeview.h"
#include "support/pdf_tools.h"

namespace {

using testsupport::CommandOutput;

// Page numbers (from 1) of every cell, in the order of the cells' texts.
int32_t PageOf(const CCListView& v, CellId id)
{
    const CCell* cell = v.GetCell(id);
    for (int32_t n = 1; n <= v.GetPrintPageCount(); ++n)
        for (CCell* c : v.GetPrintPage(n)->cells)
            if (c == cell)
                return n;
    return 0;
}

}  // namespace

TEST(ListViewPrint, CellsOnTheFirstPageGiveOnePage)
{
    FakeView v;
    v.Add(0, 0, 1000, 500);
    v.Add(5000, 10000, 9000, 12000);
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    EXPECT_EQ(v.GetPrintPageCount(), 1);
    int32_t across = 0, down = 0;
    v.CountPrintPages(&across, &down);
    EXPECT_EQ(across, 17000 * 2 / 17000 + 1);
    EXPECT_EQ(down, 24700 * 2 / 24700 + 1);
}

TEST(ListViewPrint, CellPrintsWholeOnThePageOfItsCentre)
{
    FakeView v;
    const CellId first = v.Add(0, 1000, 1000, 2000);
    const CellId straddling = v.Add(0, 24000, 1000, 26000);  // centre 25000 is on page 2
    const CellId other = v.Add(2000, 30000, 3000, 31000);
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    EXPECT_EQ(v.GetPrintPageCount(), 2);
    EXPECT_EQ(PageOf(v, first), 1);
    EXPECT_EQ(PageOf(v, straddling), 2);
    EXPECT_EQ(PageOf(v, other), 2);
    EXPECT_EQ(v.GetPrintPage(2)->shift, 24700 - 24000);
    EXPECT_EQ(v.GetPrintPage(2)->rect.top, 24700);
}

TEST(ListViewPrint, PageBreakStartsARunWithItsSettings)
{
    FakeView v;
    v.Add(0, 1000, 1000, 2000);
    const CellId below = v.Add(0, 50500, 1000, 51000);
    const int32_t borders[4] = {1, 1, 1, 1}, margins[4] = {1000, 1000, 1000, 1000};
    v.Doc().m_pageBreaks.Insert(false, 50000, 1, 1, borders, 42000, 29700, margins, "после разрыва", "");
    // A vertical break must not count as a row break.
    v.Doc().m_pageBreaks.Insert(true, 100, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    ASSERT_EQ(v.GetPrintPageCount(), 2);
    const CLVPrintPage* page = v.GetPrintPage(PageOf(v, below));
    EXPECT_EQ(page->paperType, 1);
    EXPECT_EQ(page->orientation, 1);
    EXPECT_EQ(std::string(page->text), "после разрыва");
    EXPECT_EQ(page->rect.right - page->rect.left, 42000);
    // The cell prints at the top of its run: shifted up to the band start.
    EXPECT_EQ(page->rect.top + 0, 50000 / 24700 * 24700 + 24700);
    EXPECT_EQ(page->shift, page->rect.top - 50000);
}

TEST(ListViewPrint, VerticalBreaksDoNotPaginateRows)
{
    FakeView v;
    const CellId a = v.Add(0, 1000, 1000, 2000);
    const CellId b = v.Add(0, 3000, 1000, 4000);
    v.Doc().m_pageBreaks.Insert(true, 2000, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    EXPECT_EQ(v.GetPrintPageCount(), 1);
    EXPECT_EQ(PageOf(v, a), PageOf(v, b));
}

TEST(ListViewPrint, SelectionAndEmptyPrintableArea)
{
    FakeView v;
    const CellId a = v.Add(0, 1000, 1000, 2000);
    v.Add(0, 30000, 1000, 31000);
    v.RecalcExtents();
    v.SelectCell(a, false, true);
    ASSERT_TRUE(v.PreparePrintPages(true));
    EXPECT_EQ(v.GetPrintPageCount(), 1);
    v.Doc().m_page.margins[0] = 15000;
    v.Doc().m_page.margins[2] = 15000;
    EXPECT_FALSE(v.PreparePrintPages(false));
    EXPECT_EQ(v.GetPrintPageCount(), 0);
    EXPECT_FALSE(v.DrawPrintPage(nullptr, 1, 72, 72, false));
}

// The platform draws only into image surfaces: each page is drawn at 72
// dots per inch (a pixel is a point) and laid into a PDF page as a picture.
TEST(ListViewPrint, PagesDrawnToPdf)
{
    if (system("command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_FAIL() << "pdfinfo (poppler-utils) is needed";
    FakeView v;
    for (int page = 0; page < 3; ++page) {
        const CellId id = v.Add(0, page * 24700 + 1000, 8000, page * 24700 + 2000);
        v.SetCellText(id, ("Page text " + std::to_string(page + 1)).c_str(), false);
        v.SetCellBorderStyle(id, 3, 1);
    }
    v.Doc().m_page.borders[0] = v.Doc().m_page.borders[1] = v.Doc().m_page.borders[2] = v.Doc().m_page.borders[3] = 1;
    v.RecalcExtents();
    ASSERT_TRUE(v.PreparePrintPages(false));
    ASSERT_EQ(v.GetPrintPageCount(), 3);
    const char* root = std::getenv("TMPDIR");
    const std::string path = std::string(root ? root : "/tmp") + "/listview_print_" + std::to_string(getpid()) + ".pdf";
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 595.0, 842.0);
    cairo_t* cr = cairo_create(pdf);
    for (int32_t n = 1; n <= v.GetPrintPageCount(); ++n) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 595, 842);
        HDC dc = CreateSurfaceDC(image, 0, 0, nullptr);
        RECT all{0, 0, 595, 842};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(v.DrawPrintPage(dc, n, 72, 72, true));
        DeleteDC(dc);
        cairo_surface_flush(image);
        // Ink inside the cell: 20 mm from the left and 25 mm + 10 mm from the top.
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        int ink = 0;
        for (int y = 99; y < 127; ++y)
            for (int x = 57; x < 270; ++x)
                ink += (reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(ink, 20) << "page " << n;
        // The page frame's left edge at the left margin (20 mm = 57 points).
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(data + 400 * stride)[57] & 0xFFFFFF, 0u) << "page " << n;
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_show_page(cr);
        cairo_surface_destroy(image);
    }
    EXPECT_EQ(std::string(v.Doc().m_previewStatus), "Страница 3 из 3");
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
    const std::string info = CommandOutput("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
    std::remove(path.c_str());
}
