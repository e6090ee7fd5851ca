// Page headers and footers of a computed report printed through the grid's
// printing loop onto the PDF printer (a private cupsd keeps the machine's
// printers out): their texts and page numbers read back with pdftotext,
// and where each band lands on the page with pdftotext's word boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "generation_fixture.h"
#include "platform/kernel/codepage.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "support/cups_server.h"
#include "support/folder_files.h"
#include "support/pdf_tools.h"
#include "tests/ui/listview/pdf_printing.h"
#include "ui/framework/app.h"
#include "ui/framework/printers.h"
#include "ui/framework/printparams.h"
#include "ui/framework/wndclass.h"

namespace {

namespace fs = std::filesystem;

// A word of the printed page and its box (points, from the page's top).
struct Word {
    int page;
    double top, bottom;
};

// Every word of the PDF with its box, by its text.
std::multimap<std::string, Word> PrintedWords(const std::string& path)
{
    std::multimap<std::string, Word> words;
    for (const testsupport::PdfWord& w : testsupport::PdfWords(path))
        words.insert({w.text, Word{w.page, w.yMin, w.yMax}});
    return words;
}

// Points of a length in hundredths of a millimetre.
double Points(int32_t units)
{
    return units * 72.0 / 2540.0;
}

class PageBands : public PdfPrintingTest {
protected:
    void SetUp() override
    {
        PdfPrintingTest::SetUp();
        if (IsSkipped())
            return;
        connect = GenerationDatabase();
        ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
        design = std::make_unique<TestTemplateView>(&db);
        design->ResetDocument(true, false);
        design->Doc().m_gridStep = 100;
    }
    void TearDown() override
    {
        view.reset();
        PdfPrintingTest::TearDown();
    }
    // A band section of `kind` with one text cell at the section's top.
    void AddBand(int32_t kind, bool inside, const char* text, int32_t y)
    {
        SectionSpec spec;
        spec.kind = kind;
        AddSpecSection(*design, spec);
        design->Doc().m_hSections[design->GetSectionCount(false) - 1].flags[SectionText::kInsideFlag] = inside;
        AddSpecCell(*design, {{0, y, 9000, y + 500}, text});
    }
    // Saves, runs and prints the report; the printed file.
    std::string RunAndPrint()
    {
        const std::string code = design->SaveTemplate("Колонтитулы", "").GetText();
        view = std::make_unique<GenerationView>(connect.c_str());
        EXPECT_TRUE(view->LoadAndRun(code.c_str(), nullptr, false)) << view->Report().m_lastError.GetText();
        auto params = std::make_shared<PrintParams>();
        EXPECT_TRUE(GetPrinterDevice("PDF", &params->hDevNames, &params->hDevMode));
        view->m_printParams = params;
        view->Doc().m_noPrompts = 1;
        EXPECT_TRUE(view->PrintReport(true));
        return OnlyFile();
    }

    std::string connect;
    CDatabase db;
    std::unique_ptr<TestTemplateView> design;
    std::unique_ptr<GenerationView> view;
};

}  // namespace

TEST_F(PageBands, EveryPageGetsItsBandsAndPageNumbers)
{
    AddBand(kSectionPageHeader, false, "'Шапка' + ALLTRIM(STR(__PAGENO))", 0);
    SectionSpec data;
    data.mainContext = "GEN_SALES";
    data.newPage = true;
    data.newPageCond = "id > 2";  // records 3 to 6 start pages of their own
    AddSpecSection(*design, data);
    AddSpecCell(*design, {{10000, 500, 14000, 1000}, "'Запись' + ALLTRIM(STR(id))"});
    AddBand(kSectionPageFooter, true,
            "'Страница ' + ALLTRIM(STR(__НомерСтраницы)) + ' из ' + ALLTRIM(STR(__ВсегоСтраниц))", 1000);
    const std::string file = RunAndPrint();
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(testsupport::PdfPageCount(file), 5);
    const std::string text = testsupport::PdfText(file);
    size_t at = 0;
    for (int page = 1; page <= 5; ++page) {
        const std::string header = U("Шапка") + std::to_string(page);
        const std::string footer = U("Страница ") + std::to_string(page) + U(" из 5");
        const size_t h = text.find(header, at), f = text.find(footer, at);
        ASSERT_NE(h, std::string::npos) << page << "\n" << text;
        ASSERT_NE(f, std::string::npos) << page << "\n" << text;
        EXPECT_LT(h, f);
        at = f;
    }
    // The bands are not cells of the report.
    for (const std::string& line : ProducedCells(*view))
        EXPECT_EQ(line.find(U("Шапка")), std::string::npos) << line;
    EXPECT_EQ(text.find(U("Запись3")) > text.find(U("Страница 1 из 5")), true);
    EXPECT_EQ(view->Report().m_evaluator->EvaluateInt("__PAGECOUNT"), 5);
    EXPECT_EQ(view->Report().m_evaluator->EvaluateInt("__PRINTPAGEHEADER"), 0) << "the footer hook ran last";
}

TEST_F(PageBands, EachBandHangsFromOrStandsOnItsEdge)
{
    AddBand(kSectionPageHeader, false, "'ШапкаСнаружи'", 0);
    AddBand(kSectionPageHeader, true, "'ШапкаВнутри'", 500);
    SectionSpec data;
    AddSpecSection(*design, data);
    AddSpecCell(*design, {{10000, 1000, 14000, 1500}, "'Тело'"});
    AddBand(kSectionPageFooter, true, "'ПодвалВнутри'", 1500);
    AddBand(kSectionPageFooter, false, "'ПодвалСнаружи'", 2000);
    const std::string file = RunAndPrint();
    ASSERT_FALSE(file.empty());
    const auto words = PrintedWords(file);
    auto only = [&](const char* text) {
        const auto range = words.equal_range(U(text));
        EXPECT_EQ(std::distance(range.first, range.second), 1) << text << ": drawn once, by its own hook";
        return range.first == range.second ? Word{-1, 0, 0} : range.first->second;
    };
    const Word outsideHeader = only("ШапкаСнаружи"), insideHeader = only("ШапкаВнутри"), body = only("Тело"),
               insideFooter = only("ПодвалВнутри"), outsideFooter = only("ПодвалСнаружи");
    const CCListView::PageSettings& page = view->Doc().m_page;
    const double top = Points(page.margins[1]), bottom = Points(page.paperHeight - page.margins[3]);
    const double band = Points(500), slack = 2;
    // A header outside the margins stands on the top margin's edge; one
    // inside hangs from it, level with the first row of the report.
    EXPECT_LE(outsideHeader.bottom, top + slack);
    EXPECT_GE(outsideHeader.top, top - band - slack);
    EXPECT_GE(insideHeader.top, top - slack);
    EXPECT_LE(insideHeader.bottom, top + band + slack);
    EXPECT_NEAR(insideHeader.top, body.top, slack);
    // A footer inside the margins stands on the bottom margin's edge; one
    // outside hangs from it.
    EXPECT_LE(insideFooter.bottom, bottom + slack);
    EXPECT_GE(insideFooter.top, bottom - band - slack);
    EXPECT_GE(outsideFooter.top, bottom - slack);
    EXPECT_LE(outsideFooter.bottom, bottom + band + slack);
}

TEST_F(PageBands, ABandWithTheNewPageFlagLeavesTheReportsBreaksAlone)
{
    SectionSpec header;
    header.kind = kSectionPageHeader;
    header.newPage = true;
    AddSpecSection(*design, header);
    AddSpecCell(*design, {{0, 0, 9000, 500}, "'Шапка' + ALLTRIM(STR(__PAGENO))"});
    SectionSpec data;
    data.mainContext = "GEN_SALES";
    data.newPage = true;
    data.newPageCond = "id == 4";
    AddSpecSection(*design, data);
    AddSpecCell(*design, {{10000, 500, 14000, 1000}, "note"});
    const std::string file = RunAndPrint();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(testsupport::PdfPageCount(file), 2);
    EXPECT_EQ(ProducedBreaks(*view), (std::vector<std::string>{"H 1500"}));
    const std::string text = testsupport::PdfText(file);
    EXPECT_NE(text.find(U("Шапка2")), std::string::npos) << text;
}

TEST_F(PageBands, FailingBandTextsAreLoggedAndTheFalseEntryConditionSkipsTheBand)
{
    AddBand(kSectionPageHeader, false, "'Видна' + ALLTRIM(STR(__PAGENO))", 0);
    SectionSpec hidden;
    hidden.kind = kSectionPageFooter;
    hidden.condIn = "__PAGENO > 1";
    AddSpecSection(*design, hidden);
    AddSpecCell(*design, {{0, 500, 9000, 1000}, "'Скрыта'"});
    SectionSpec data;
    AddSpecSection(*design, data);
    AddSpecCell(*design, {{10000, 1000, 14000, 1500}, "'Тело'"});
    // The page break's own text runs before the bands of its pages; a
    // broken one is logged and the bands are still drawn.
    design->Doc().m_pageBreaks.Insert(false, 1000, -1, 0, nullptr, -1, -1, nullptr, "ПЕРЕМЕННАЯ_СТРАНИЦЫ = 7 +", "");
    const std::string file = RunAndPrint();
    ASSERT_FALSE(file.empty());
    const std::string text = testsupport::PdfText(file);
    EXPECT_NE(text.find(U("Видна1")), std::string::npos) << text;
    EXPECT_EQ(text.find(U("Скрыта")), std::string::npos) << text;
    bool logged = false;
    for (int i = 0; i < view->Report().m_errorLog->GetCount(); ++i)
        logged |=
            std::string(view->Report().m_errorLog->GetAt(i)->module.GetText()).find("Колонтитул") != std::string::npos;
    EXPECT_TRUE(logged);
}
