// A report made by a program without windows: the template designed and
// saved through the designer's document, computed by the report's document
// on the headless display, paginated, written as an HTML page and printed
// to a PDF file, and no window made on the way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "core/odbc/database.h"
#include "generation_fixture.h"
#include "platform/kernel/codepage.h"
#include "platform/window/display_backend.h"
#include "platform/window/winuser.h"
#include "report/report_document.h"
#include "report/template_document.h"
#include "support/pdf_tools.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

int TopLevelWindows()
{
    int count = 0;
    EnumWindows([](HWND, LPARAM counter) -> BOOL { return ++*reinterpret_cast<int*>(counter), TRUE; },
                reinterpret_cast<LPARAM>(&count));
    return count;
}

// A folder of the test's own for the files it writes.
class HeadlessReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::TempDir() + "/headless_report_" + std::to_string(getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

// Sales by region: a group header with the region, one row per sale with a
// running number, a subtotal of the amounts per region and a page footer
// "Страница n из m". Rows are tall (about three to an A4 page), so that the
// six sales take several pages.
CString SaveSalesTemplate(CDatabase& db)
{
    CTemplateDocument design(&db);
    design.ResetDocument(true, false);
    design.m_gridStep = 100;
    AddSpecSection(design, {.size = 500, .kind = kSectionGroupHeader, .linked = "DATA", .groupBy = "region"});
    AddSpecSection(design, {.size = 9000, .name = "DATA", .mainContext = "GEN_SALES"});
    AddSpecSection(design, {.size = 500, .kind = kSectionSubtotal, .linked = "DATA", .groupBy = "region"});
    AddSpecSection(design, {.size = 500, .kind = kSectionPageFooter});
    AddSpecCell(design, {{0, 0, 3000, 500}, "'Регион ' + region"});
    AddSpecCell(design, {{0, 500, 1000, 1000}, "'№' + ALLTRIM(STR(id))"});
    AddSpecCell(design, {{1000, 500, 3000, 1000}, "city"});
    AddSpecCell(design, {{3000, 500, 4000, 1000}, "amount"});
    AddSpecCell(design, {{0, 9500, 3000, 10000}, "'Итого ' + region"});
    AddSpecCell(design, {{3000, 9500, 4000, 10000}, "amount", (1u << 11) | (3u << 14)});
    AddSpecCell(design, {{0, 10000, 6000, 10500},
                         "'Страница ' + ALLTRIM(STR(__НомерСтраницы)) + ' из ' + ALLTRIM(STR(__ВсегоСтраниц))"});
    return design.SaveTemplate("Продажи без окна", "");
}

TEST_F(HeadlessReport, ComputesPaginatesAndWritesHtmlAndPdfWithoutAWindow)
{
    ASSERT_EQ(winsys::CurrentDisplayBackend(), nullptr) << "the headless display";
    const int windows = TopLevelWindows();
    const std::string connect = GenerationDatabase();
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
    const CString code = SaveSalesTemplate(db);
    ASSERT_FALSE(code.IsBlank());

    // Computed.
    CBlankovarDocument report(connect.c_str());
    ASSERT_FALSE(report.HasView());
    ASSERT_TRUE(report.LoadAndRun(code, nullptr, false)) << report.m_lastError.GetText();
    EXPECT_TRUE(report.IsReady());
    EXPECT_STREQ(report.m_documentName.GetText(), "Продажи без окна");
    const std::vector<std::string> cells = ProducedCells(report);
    auto produced = [&cells](const std::string& text) {
        for (const std::string& line : cells)
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    };
    for (const char* text : {"|Регион North", "|Регион South", "|№1", "|№6", "|B2", "|Итого North", "|Итого South"})
        EXPECT_TRUE(produced(text)) << text;
    EXPECT_TRUE(produced("|35")) << "North's amounts 10 + 20 + 5";
    EXPECT_TRUE(produced("|11")) << "South's amounts 7 + 3 + 1";

    // Paginated: two groups of three tall rows take more than two pages.
    ASSERT_TRUE(report.PreparePrintPages(false));
    const int32_t pages = report.GetPrintPageCount();
    EXPECT_GE(pages, 3);
    report.FreePrintPages();

    // The page as HTML, with the computed values as table cells.
    const std::string html = folder + "/sales.html";
    ASSERT_TRUE(report.WriteHtmlFile(html.c_str()));
    const std::string page = testsupport::ReadFileBytes(html);
    EXPECT_NE(page.find("<title>\r\nПродажи без окна\r\n</title>"), std::string::npos);
    for (const char* text : {"x:str=\"Регион North\"", "x:str=\"№6\"", "x:str=\"Итого South\""})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(page, std::regex("x:num=\"35(\\.0+)?\"")));

    // Printed to a PDF file: the same pages, each with its footer computed
    // for it.
    const std::string pdf = folder + "/sales.pdf";
    ASSERT_TRUE(report.ExportToPdf(pdf.c_str()));
    EXPECT_EQ(testsupport::PdfPageCount(pdf), pages);
    const std::string text = Utf8ToCp1251(testsupport::PdfText(pdf));
    EXPECT_NE(text.find("Регион North"), std::string::npos);
    EXPECT_NE(text.find("Итого South"), std::string::npos);
    EXPECT_NE(text.find("Страница 1 из " + std::to_string(pages)), std::string::npos);
    EXPECT_NE(text.find("Страница " + std::to_string(pages) + " из " + std::to_string(pages)), std::string::npos);
    EXPECT_EQ(report.GetPrintPageCount(), 0) << "the printed pages go with the job";

    // A printer that does not exist prints nothing.
    EXPECT_FALSE(report.PrintWithoutWindow("Нет такого принтера", (folder + "/none.pdf").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder + "/none.pdf"));

    EXPECT_EQ(TopLevelWindows(), windows) << "no window was made";
}

}  // namespace
