// The grid printed through the framework's printing loop onto the PDF
// printer (a private cupsd keeps the machine's printers out): pages, text
// and line breaks read back with pdfinfo and pdftotext, each page's paper
// on the printer, long reports split into several documents, the print
// dialog's answer (selection, page ranges, scale), and a stored DEVMODE
// merged with the printer's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fakeview.h"
#include "pdf_printing.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/print/printdc.h"
#include "platform/window/display.h"
#include "support/cups_server.h"
#include "support/folder_files.h"
#include "support/pdf_tools.h"
#include "ui/framework/app.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"
#include "ui/framework/wndclass.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPage = 24700;  // printable height of A4 with the default margins

// Program text (code page 1251) as pdftotext writes it.
std::string U(const char* text)
{
    return Cp1251ToUtf8(text);
}

// A grid printing on a printer of its own, answering the scale question
// as told.
struct PrintingGrid : FakeView {
    bool answer = false;
    int asked = 0;
    bool AskScaledPrint() override
    {
        ++asked;
        return answer;
    }
    // One text cell at the top of each of `pages` page rows.
    std::vector<CellId> FillPages(int pages)
    {
        std::vector<CellId> ids;
        for (int page = 0; page < pages; ++page) {
            ids.push_back(Add(0, page * kPage + 1000, 9000, page * kPage + 1500));
            SetCellText(ids.back(), ("Строка страницы " + std::to_string(page + 1)).c_str(), false);
        }
        RecalcExtents();
        return ids;
    }
};

// The print dialog as a function: it answers with what the test sets.
struct DialogAnswer {
    int result = 1;
    UINT addFlags = 0;
    std::vector<CGPageRange> ranges;
    int32_t scaleMode = -1, scale = 0;
    UINT seenFlags = 0;
};
DialogAnswer* g_answer = nullptr;

int RunDialog(PrintParams& params, CGWnd*)
{
    g_answer->seenFlags = params.flags;
    params.flags |= g_answer->addFlags;
    if (!g_answer->ranges.empty())
        params.SetPageRanges(g_answer->ranges.data(), static_cast<int>(g_answer->ranges.size()));
    if (g_answer->scaleMode >= 0) {
        params.scaleMode = g_answer->scaleMode;
        params.scale = g_answer->scale;
    }
    return g_answer->result;
}

class GridPrinting : public PdfPrintingTest {
protected:
    void SetUp() override
    {
        PdfPrintingTest::SetUp();
        if (IsSkipped())
            return;
        grid = std::make_unique<PrintingGrid>();
        auto params = std::make_shared<PrintParams>();
        ASSERT_TRUE(GetPrinterDevice("PDF", &params->hDevNames, &params->hDevMode));
        grid->m_printParams = params;
        g_answer = &answer;
    }
    void TearDown() override
    {
        SetPrintSetupRunner(nullptr);
        g_answer = nullptr;
        grid.reset();
        PdfPrintingTest::TearDown();
    }
    // pdfinfo's "Page    n size:" lines of every page.
    static std::vector<std::string> PageSizes(const std::string& path, int pages)
    {
        const std::string out =
            testsupport::CommandOutput("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + path + "' 2>/dev/null");
        std::vector<std::string> sizes;
        const std::regex line(R"(Page +[0-9]+ size: +([0-9.]+ x [0-9.]+) pts)");
        for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
            sizes.push_back((*it)[1].str());
        return sizes;
    }

    std::unique_ptr<PrintingGrid> grid;
    DialogAnswer answer;
};

}  // namespace

TEST_F(GridPrinting, ThreePagesReachThePdfWithTheirTextInOrder)
{
    grid->FillPages(3);
    // A second line below the first on page 2: its own line in the text.
    const CellId below = grid->Add(0, kPage + 2000, 9000, kPage + 2500);
    grid->SetCellText(below, "Вторая строка", false);
    grid->RecalcExtents();
    ASSERT_TRUE(grid->PrintReport(true));
    const std::string file = OnlyFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(testsupport::PdfPageCount(file), 3);
    const std::string text = testsupport::PdfText(file);
    const size_t one = text.find(U("Строка страницы 1")), two = text.find(U("Строка страницы 2")),
                 three = text.find(U("Строка страницы 3")), second = text.find(U("Вторая строка"));
    ASSERT_NE(one, std::string::npos) << text;
    ASSERT_NE(three, std::string::npos) << text;
    EXPECT_LT(one, two);
    EXPECT_LT(two, second);
    EXPECT_LT(second, three);
    // Each page is a page of its own (form feeds) and the two lines of
    // page 2 are two lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    EXPECT_NE(text.substr(two, second - two).find('\n'), std::string::npos);
    EXPECT_EQ(grid->GetPrintPageCount(), 0);  // freed at the end of the job
}

TEST_F(GridPrinting, PagesPerJobSpoolSeveralDocuments)
{
    grid->FillPages(25);
    grid->Doc().m_page.pagesInPrintJob = 10;
    ASSERT_TRUE(grid->PrintReport(true));
    const auto files = Files();
    ASSERT_EQ(files.size(), 3u);
    std::vector<int> pages;
    for (const auto& f : files)
        pages.push_back(testsupport::PdfPageCount(f));
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<int>{5, 10, 10}));
}

TEST_F(GridPrinting, ABreakWithA3LandscapeSwitchesThePrinterForItsPages)
{
    grid->FillPages(1);
    const CellId below = grid->Add(0, 50500, 9000, 51000);
    grid->SetCellText(below, "После разрыва", false);
    const int32_t borders[4] = {0, 0, 0, 0}, margins[4] = {1000, 1000, 1000, 1000};
    grid->Doc().m_pageBreaks.Insert(false, 50000, 1, 1, borders, 42000, 29700, margins, "A3", "");
    grid->RecalcExtents();
    ASSERT_TRUE(grid->PrintReport(true));
    const std::string file = OnlyFile();
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(testsupport::PdfPageCount(file), 2);
    const auto sizes = PageSizes(file, 2);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], "595.2 x 841.92");    // A4 portrait
    EXPECT_EQ(sizes[1], "1190.64 x 841.92");  // A3 landscape
    const std::string text = testsupport::PdfText(file);
    EXPECT_LT(text.find(U("Строка страницы 1")), text.find(U("После разрыва")));
}

TEST_F(GridPrinting, TheDialogGetsTheSelectionFlagsAndItsAnswerIsPrinted)
{
    SetPrintSetupRunner(&RunDialog);
    const std::vector<CellId> ids = grid->FillPages(3);
    // One cell selected: the dialog gets PD_NOSELECTION.
    grid->SelectCell(ids[0], false, true);
    grid->PrintAll();
    EXPECT_TRUE(answer.seenFlags & PD_NOSELECTION);
    EXPECT_FALSE(answer.seenFlags & PD_SELECTION);
    EXPECT_TRUE(answer.seenFlags & (1u << 23));
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(testsupport::PdfPageCount(Files()[0]), 3);
    fs::remove(Files()[0]);

    // Two selected and "Selection" chosen: only their pages.
    grid->SelectCell(ids[2], false, true);
    answer.addFlags = PD_SELECTION;
    grid->PrintAll();
    EXPECT_TRUE(answer.seenFlags & PD_SELECTION);
    ASSERT_EQ(Files().size(), 1u);
    std::string text = testsupport::PdfText(Files()[0]);
    EXPECT_EQ(testsupport::PdfPageCount(Files()[0]), 2);
    EXPECT_EQ(text.find(U("Строка страницы 2")), std::string::npos);
    fs::remove(Files()[0]);

    // Pages 2-3 of the whole report.
    answer.addFlags = PD_PAGENUMS;
    answer.ranges = {{2, 3}};
    grid->ClearSelection();
    grid->PrintAll();
    ASSERT_EQ(Files().size(), 1u);
    text = testsupport::PdfText(Files()[0]);
    EXPECT_EQ(testsupport::PdfPageCount(Files()[0]), 2);
    EXPECT_EQ(text.find(U("Строка страницы 1")), std::string::npos);
    EXPECT_NE(text.find(U("Строка страницы 3")), std::string::npos);
}

// The scale chosen in the dialog is printed without a question (the
// question belongs to a zoom that comes from elsewhere).
TEST_F(GridPrinting, TheDialogsScaleAndFitArePrinted)
{
    SetPrintSetupRunner(&RunDialog);
    grid->FillPages(3);
    struct Case {
        int32_t mode, scale;
        int pages;
    } cases[] = {
        {0, 100, 3},  // 100 %
        {4, 50, 2},   // half size: two page rows on one page
        {1, 0, 1},    // one page wide and tall
        {3, 0, 1},    // one page tall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const int32_t zoom = grid->GetZoom();
        answer.scaleMode = c.mode;
        answer.scale = c.scale;
        grid->PrintAll();
        ASSERT_EQ(Files().size(), 1u);
        EXPECT_EQ(testsupport::PdfPageCount(Files()[0]), c.pages);
        fs::remove(Files()[0]);
        EXPECT_EQ(grid->asked, 0);
        EXPECT_EQ(grid->Doc().m_scaledPrinting, 0);
        if (c.mode == 1 || c.mode == 3) {
            EXPECT_EQ(grid->GetZoom(), zoom);  // the fit's zoom is undone after printing
        }
    }
}

TEST_F(GridPrinting, WithoutAPrintSetupWindowTheDialogPathSaysSo)
{
    grid->FillPages(1);
    std::vector<std::string> texts;
    static std::vector<std::string>* seen = nullptr;
    seen = &texts;
    const MessageBoxHandler previous = SetMessageBoxHandler([](HWND, const char* text, const char*, UINT) {
        seen->push_back(text ? text : "");
        return IDOK;
    });
    EXPECT_FALSE(grid->PrintReport(false));
    SetMessageBoxHandler(previous);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], kNoPrintSetup);
    EXPECT_TRUE(Files().empty());
}

TEST_F(GridPrinting, AStoredDevModeIsMergedWithThePrinters)
{
    DEVMODEA stored{};
    std::strcpy(reinterpret_cast<char*>(stored.dmDeviceName), "Office Printer");
    stored.dmSize = sizeof stored;
    stored.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    stored.dmOrientation = DMORIENT_LANDSCAPE;
    stored.dmPaperSize = DMPAPER_A3;
    stored.dmCopies = 2;
    HGLOBAL merged = nullptr;
    ASSERT_TRUE(grid->MergePrinterDevMode("PDF", reinterpret_cast<const uint8_t*>(&stored), sizeof stored, &merged));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(GetDevModeField(merged, DM_ORIENTATION), DMORIENT_LANDSCAPE);
    EXPECT_EQ(GetDevModeField(merged, DM_PAPERSIZE), DMPAPER_A3);
    const auto* dm = static_cast<const DEVMODEA*>(GlobalLock(merged));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "PDF");  // the printer's own name
    EXPECT_EQ(dm->dmCopies, 2);
    GlobalUnlock(merged);
    GlobalFree(merged);
    // A short stored block is read only as far as it goes.
    merged = nullptr;
    ASSERT_TRUE(grid->MergePrinterDevMode("PDF", reinterpret_cast<const uint8_t*>(&stored), 20, &merged));
    EXPECT_EQ(GetDevModeField(merged, DM_PAPERSIZE), DMPAPER_A4);
    GlobalFree(merged);
    // A printer that does not exist cannot be opened.
    merged = nullptr;
    EXPECT_FALSE(grid->MergePrinterDevMode("no such printer", reinterpret_cast<const uint8_t*>(&stored), sizeof stored,
                                           &merged));
    EXPECT_EQ(merged, nullptr);
}

TEST_F(GridPrinting, PrintAsPictureSendsThePageAsPixels)
{
    grid->FillPages(2);
    grid->Doc().m_printAsPicture = 1;
    ASSERT_TRUE(grid->PrintReport(true));
    const std::string file = OnlyFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(testsupport::PdfPageCount(file), 2);
    // No text to extract, but the pages carry the cells' ink.
    EXPECT_EQ(testsupport::PdfText(file).find(U("Строка")), std::string::npos);
    const std::string images = testsupport::CommandOutput("pdfimages -list '" + file + "' 2>/dev/null");
    EXPECT_GE(std::count(images.begin(), images.end(), '\n'), 2 + 2) << images;
}

TEST_F(GridPrinting, AnEmptyReportPrintsNothing)
{
    EXPECT_FALSE(grid->PrintReport(true));
    EXPECT_TRUE(Files().empty());
}

// The print-setup window's message while a preview is open: the grid takes
// the settings and the preview opens again on them; settings that change
// nothing leave the preview alone.
TEST_F(GridPrinting, PrintSetupMessageTakesTheSettingsAndReopensThePreview)
{
    grid->FillPages(3);
    CGWnd top;
    ASSERT_TRUE(top.CreateEx(0, "top", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, 0));
    auto* preview = new CGPreviewView;  // deletes itself with its window
    ASSERT_TRUE(preview->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 500, 400, &top, 0xE900, nullptr));
    ASSERT_TRUE(preview->OpenPreview(grid.get(), grid->m_printParams->hDevMode, grid->m_printParams->hDevNames, 1));
    // The preview's printer: portrait until the settings turn it.
    auto wide = [&] {
        HDC printer = preview->GetPrintInfo() ? preview->GetPrintInfo()->m_printerDC : nullptr;
        return printer && GetDeviceCaps(printer, HORZRES) > GetDeviceCaps(printer, VERTRES);
    };
    ASSERT_FALSE(wide());

    PrintParams same;
    grid->FillPrintParams(same, true);
    same.hDevMode = grid->m_printParams->hDevMode;
    same.preview = preview;
    grid->WindowProc(RegisterWindowMessageA("PRINTSETUP_INFOMSG"), 0, reinterpret_cast<LPARAM>(&same));
    EXPECT_FALSE(wide()) << "nothing changed: not reopened";
    same.hDevMode = nullptr;

    HGLOBAL names = nullptr, landscape = nullptr;
    ASSERT_TRUE(GetPrinterDevice("PDF", &names, &landscape));
    SetDevModeField(landscape, DM_ORIENTATION, DMORIENT_LANDSCAPE, false);
    PrintParams turned;
    grid->FillPrintParams(turned, true);
    turned.hDevMode = landscape;
    turned.hDevNames = names;
    turned.paperWidth = turned.paperHeight = 0;
    turned.preview = preview;
    grid->WindowProc(RegisterWindowMessageA("PRINTSETUP_INFOMSG"), 0, reinterpret_cast<LPARAM>(&turned));
    EXPECT_TRUE(grid->GetPrintSetup(false).orientation == 2);
    EXPECT_TRUE(wide()) << "reopened on the new settings";
    EXPECT_EQ(preview->GetCurrentPage(), 1);
    top.DestroyWindow();
    FreeGlobalBlock(names);
    FreeGlobalBlock(landscape);
}
