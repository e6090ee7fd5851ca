// The report grid demo run as a person runs it, on a display of its own:
// the generated three-page report appears in its frame, goes to the PDF
// printer (read back with pdfinfo and pdftotext), into a LibreOffice
// workbook (read back with openpyxl) and to the browser (the page read
// back with Chromium's --dump-dom); Alt+F4 closes it. The programs that
// would show the files to the user are logged instead of started, so that
// no office or browser window outlives the test.
#include "platform/kernel/codepage.h"
#include "support/pdf_tools.h"
#include "support/pg_cluster.h"
#include "support/private_home.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using x11test::U;

class X11ReportGridDemo : public x11test::X11OutputTest {
protected:
    X11ReportGridDemo() : X11OutputTest("out.txt") {}
    void SetUp() override
    {
        X11OutputTest::SetUp();
        if (IsSkipped())
            return;
        if (!testsupport::OnPath("pdfinfo"))
            GTEST_SKIP() << "pdfinfo is not installed (scripts/install-deps.sh installs it)";
    }
    std::optional<RECT> FindFrame(const std::string& title)
    {
        const auto found = FindTitled(title);
        return found ? std::optional<RECT>(found->rect) : std::nullopt;
    }
    std::string Line(const std::string& step) const { return OutputLine(output, step); }
};

}  // namespace

using X11ReportGridDemoBoth = x11test::BothDisplays<X11ReportGridDemo>;
INSTANTIATE_TEST_SUITE_P(, X11ReportGridDemoBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11ReportGridDemoBoth, ThreePagesPrintedCopiedIntoTheOfficeAndShownInTheBrowser)
{
    const std::string pdfFolder = dir + "/pdf", log = dir + "/viewers.txt";
    ASSERT_TRUE(StartProgram("TMPDIR=" + dir + " TAVRO_PDF_FOLDER=" + pdfFolder + " " + TAVRO_REPORTGRID +
                                 " --no-prompts --viewer-log " + log + " --seconds 300",
                             output));
    // The frame shows the report under its caption.
    std::optional<RECT> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindFrame(U("Отчет: Продажи за квартал"))).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    // Every step has reported (the office conversion takes its time).
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready\n") != std::string::npos; }, 180))
        << testsupport::ReadFileBytes(output);
    const std::string out = testsupport::ReadFileBytes(output);
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    Shot("reportgrid_demo");
    // The table's lines are drawn on white paper at 100 %: the line between
    // the first two columns (9000 document units, 425 pixels from the left)
    // runs down from the header row, and the paper beside it is white.
    int black = 0;
    for (int y = frame->top + 70; y < frame->top + 270; ++y) {
        bool line = false;
        for (int x = frame->left + 423; x <= frame->left + 428; ++x)
            line = line || ScreenPixel(x, y) == 0;
        black += line ? 1 : 0;
    }
    EXPECT_EQ(black, 200);
    EXPECT_EQ(ScreenPixel(frame->left + 440, frame->top + 80), 0xFFFFFFu);
    const std::optional<x11test::ScreenWindow> reportFrame = FindTitled(U("Отчет: Продажи за квартал"));
    ASSERT_TRUE(reportFrame);
    ExpectShowsWhatWasDrawn(reportFrame->id);

    // Printed: three pages, the rows in order, one row a line.
    const std::string pdf = Line("printed");
    ASSERT_FALSE(pdf.empty()) << out;
    EXPECT_EQ(pdf.rfind(pdfFolder, 0), 0u) << pdf;
    EXPECT_EQ(testsupport::PdfPageCount(pdf), 3);
    const std::string text = testsupport::PdfText(pdf);
    const size_t title = text.find(U("Продажи за квартал")), first = text.find(U("Товар № 1 ")),
                 last = text.find(U("Товар № 100")), total = text.find(U("Итого"));
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_LT(title, first);
    EXPECT_LT(first, last);
    EXPECT_LT(last, total);
    EXPECT_NE(text.find(U("Товар № 1 ")), std::string::npos);
    const size_t second = text.find(U("Товар № 2 "));
    EXPECT_NE(text.substr(first, second - first).find('\n'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);

    // Copied into the office: a workbook whose sheet is named after the
    // report and holds the rows.
    const std::string workbook = Line("office");
    ASSERT_FALSE(workbook.empty()) << out;
    std::string cells;
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import openpyxl,sys; wb = openpyxl.load_workbook(sys.argv[1]); "
                  "ws = wb.worksheets[0]; print(ws.title); "
                  "print('|'.join(str(c.value) for r in ws.iter_rows() for c in r if c.value is not None))\" '" +
                      workbook + "'",
                  &cells),
              0)
        << cells;
    EXPECT_EQ(cells.substr(0, cells.find('\n')), U("Продажи за квартал"));
    EXPECT_NE(cells.find(U("Товар № 100")), std::string::npos) << cells;
    EXPECT_NE(cells.find(U("Итого")), std::string::npos) << cells;

    // Shown in the browser: the page is a table with every row.
    const std::string page = Line("browser");
    ASSERT_FALSE(page.empty()) << out;
    if (testsupport::OnPath("chromium")) {
        std::string dom;
        testsupport::RunCommand(
            "timeout 120 " + testsupport::HeadlessChromium() + " --dump-dom 'file://" + page + "' 2>/dev/null", &dom);
        EXPECT_NE(dom.find("<table"), std::string::npos) << dom.substr(0, 500);
        EXPECT_NE(dom.find(U("Товар № 100")), std::string::npos);
    }
    // The office and the browser were asked to show those files.
    const std::string shown = testsupport::ReadFileBytes(log);
    EXPECT_NE(shown.find("soffice\t" + workbook + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("chromium\t" + page + "\n"), std::string::npos) << shown;

    // A click on a row's name, then Page Down and the wheel move through
    // the report; Ctrl+C gives another program the current cell's text,
    // one line without the rows above it.
    const RECT upper{frame->left + 10, frame->top + 40, frame->left + 400, frame->top + 120};
    const std::vector<uint32_t> unmoved = ScreenPixels(upper);
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(frame->left + 100) + " " +
                      std::to_string(frame->top + 150) + " sleep 0.2 click 1 sleep 0.3 key Next"));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixels(upper) != unmoved; }, 10)) << "Page Down";
    ExpectShowsWhatWasDrawn(reportFrame->id);
    const std::vector<uint32_t> paged = ScreenPixels(upper);
    ASSERT_TRUE(Shell("xdotool click 5 click 5 click 5"));
    EXPECT_TRUE(WaitFor([&] { return ScreenPixels(upper) != paged; }, 10)) << "the wheel";
    ExpectShowsWhatWasDrawn(reportFrame->id);
    if (testsupport::OnPath("xclip")) {
        ASSERT_TRUE(Shell("xdotool key ctrl+c"));
        std::string clip;
        EXPECT_TRUE(WaitFor(
            [&] {
                testsupport::RunCommand("DISPLAY=" + server.name() + " timeout 5 xclip -o -selection clipboard", &clip);
                return clip.rfind(U("Товар № "), 0) == 0;
            },
            10))
            << clip.substr(0, 200);
        EXPECT_EQ(std::count(clip.begin(), clip.end(), '\n'), 1) << clip.substr(0, 200);
    }

    // Alt+F4 closes the frame and the program ends.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(frame->left + 300) + " " +
                      std::to_string(frame->top + 300) + " click 1 key alt+F4"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
    // The office's profile made for the copy goes with the program.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("tavro-office-", 0), std::string::npos)
            << entry.path() << "\n"
            << testsupport::ReadFileBytes(output);
}
