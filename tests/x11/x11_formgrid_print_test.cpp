// formgrid's goods grid printed by hand on a display of its own: Ctrl+P in
// the grid brings the print-setup window, "Печать" sends every page to the
// PDF printer (the only printer: no print server is reachable), and the
// PDF read back with pdfinfo and pdftotext holds the grid's rows across
// its pages. Screenshots go to TAVRO_SHOTS when it is set.
#include "support/pdf_tools.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11test::U;

class X11FormGridPrint : public x11test::X11OutputTest {
protected:
    X11FormGridPrint() : X11OutputTest("formgrid.txt") {}
    void SetUp() override
    {
        X11OutputTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"pdfinfo", "pdftotext"})
            if (!testsupport::OnPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    // formgrid over a demo database of 150 goods, printing into the PDF
    // folder (made here) with no print server reachable.
    bool StartFormGrid(const std::string& pdfFolder, const std::string& options)
    {
        std::filesystem::create_directories(pdfFolder);
        const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
        return StartProgram("HOME=" + dir + " TMPDIR=" + dir + " CUPS_SERVER=" + dir +
                                "/no-cups.sock TAVRO_PDF_FOLDER=" + pdfFolder + " " + TAVRO_FORMGRID + " --connect '" +
                                connect + "' --make-demo --rows 150 " + options,
                            output);
    }
    bool Click(int x, int y)
    {
        return Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    std::string Pdf(const std::string& folder) const
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".pdf")
                return entry.path().string();
        return "";
    }
    // The files under the test's folder, for a failure's message.
    std::string Files() const
    {
        std::string list;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
            list += entry.path().string() + "\n";
        return list;
    }
};

TEST_F(X11FormGridPrint, CtrlPPrintsTheGridThroughThePrintWindowOntoPdfPages)
{
    const std::string pdfFolder = dir + "/pdf";
    ASSERT_TRUE(StartFormGrid(pdfFolder, "--seconds 180"));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары"))).has_value(); }, 30)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Printed("Заголовок 2: "); }, 20)) << Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    form = FindTitled(U("Товары"));
    ASSERT_TRUE(form.has_value());
    // A click into the grid's rows, then Ctrl+P.
    ASSERT_TRUE(Click(form->rect.left + 4 + 8 + 200, form->rect.top + 19 + 8 + 80));
    ASSERT_TRUE(Shell("xdotool sleep 0.4 key ctrl+p"));
    const std::string setupTitle = U("Праметры печати");
    std::optional<x11test::ScreenWindow> setup;
    ASSERT_TRUE(WaitFor([&] { return (setup = FindTitled(setupTitle)).has_value(); })) << Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("formgrid_print_window");
    // "Печать"; a window shown a moment ago on a busy machine may not take
    // the first click yet, so the hands click again while it stays.
    bool closed = false;
    for (int i = 0; i < 5 && !closed; ++i) {
        if (const auto now = FindTitled(setupTitle)) {
            ASSERT_TRUE(Click(now->rect.left + 3 + 80, now->rect.top + 22 + 70));
        }
        closed = WaitFor([&] { return !FindTitled(setupTitle); }, 4);
    }
    ASSERT_TRUE(closed) << "the print window closed";
    std::string pdf;
    ASSERT_TRUE(WaitFor([&] {
        pdf = Pdf(pdfFolder);
        return !pdf.empty() && testsupport::PdfPageCount(pdf) > 1;
    })) << "pdf: "
        << pdf << " pages " << (pdf.empty() ? 0 : testsupport::PdfPageCount(pdf)) << "\n"
        << Files() << Output();
    // 150 rows do not fit one A4 page: the rows run down several pages,
    // the first and the last goods both printed.
    const std::string text = testsupport::PdfText(pdf);
    EXPECT_NE(text.find(U("Товар № 2")), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find(U("Товар № 150")), std::string::npos);
    EXPECT_GT(std::count(text.begin(), text.end(), '\f'), 1);
    Shot("formgrid_print_done");
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

// formgrid --print: every page carries the goods form's page header and
// its footer with the page's number and the page count; the column
// headers stand on the top page of the strip.
TEST_F(X11FormGridPrint, ThePrintOptionGivesEveryPageItsHeaderAndNumberedFooter)
{
    const std::string pdfFolder = dir + "/pdf";
    ASSERT_TRUE(StartFormGrid(pdfFolder, "--print --seconds 5"));
    ASSERT_TRUE(WaitFor([&] { return Printed("Напечатано страниц: "); }, 60)) << Output();
    EXPECT_TRUE(Printed("Напечатано страниц: 3 из 3")) << Output();
    const std::string pdf = Pdf(pdfFolder);
    ASSERT_FALSE(pdf.empty()) << Files() << Output();
    ASSERT_EQ(testsupport::PdfPageCount(pdf), 3);
    const std::string text = testsupport::PdfText(pdf);
    std::vector<std::string> pages;
    for (size_t from = 0, at; (at = text.find('\f', from)) != std::string::npos; from = at + 1)
        pages.push_back(text.substr(from, at - from));
    ASSERT_EQ(pages.size(), 3u) << text.substr(0, 2000);
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string& page = pages[i];
        const std::string footer = "Страница " + std::to_string(i + 1) + " из 3";
        EXPECT_EQ(page.find(U("Товары")), page.find_first_not_of(" \n")) << "page " << i + 1 << ":\n" << page;
        EXPECT_NE(page.find(U(footer.c_str())), std::string::npos) << "page " << i + 1 << ":\n" << page;
        EXPECT_EQ(page.find(U("Наименование")) != std::string::npos, i == 0) << "page " << i + 1 << ":\n" << page;
    }
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 30)) << Output();
}

}  // namespace
