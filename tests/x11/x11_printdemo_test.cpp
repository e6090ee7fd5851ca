// The printing demo run as a person runs it, on a display of its own and
// against a private cupsd whose default queue is not the PDF printer:
// Ctrl+Shift+P opens the print-setup window, the mouse opens the printer
// selector and picks "PDF", "Сохранить" keeps it; Ctrl+F2 opens the print
// preview, its tool bar goes to page 2 and prints; the print-setup window
// comes up to print and "Печать" sends the document to the PDF printer.
// The PDF is read back with pdfinfo and pdftotext. TAVRO_SHOTS names a
// folder for pictures of each step.
#include "platform/kernel/codepage.h"
#include "support/cups_server.h"
#include "support/pdf_tools.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11PrintDemo : public x11test::X11OutputTest {
protected:
    X11PrintDemo() : X11OutputTest("out.txt") {}
    void SetUp() override
    {
        X11OutputTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"pdfinfo", "pdftotext"})
            if (!testsupport::OnPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
    }
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    bool Click(int x, int y) { return Shell("xdotool mousemove " + At(x, y) + " click 1"); }
    void Shot(const std::string& name) { X11ProgramTest::Shot("printdemo-" + name); }
    // The dark pixels of a screen rectangle, one character a pixel ("#"
    // dark, "." light); empty when it cannot be read.
    std::string Dark(int left, int top, int right, int bottom)
    {
        std::string out;
        for (uint32_t p : ScreenPixels(RECT{left, top, right, bottom}))
            out += ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100 ? '#' : '.';
        return out;
    }
    std::string Line(const std::string& step) const { return OutputLine(output, step); }

    testsupport::CupsServer cups;
};

}  // namespace

using X11PrintDemoBoth = x11test::BothDisplays<X11PrintDemo>;
INSTANTIATE_TEST_SUITE_P(, X11PrintDemoBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11PrintDemoBoth, PrintsTwoPagesToPdfThroughTheSetupWindowAndThePreview)
{
    const std::string pdfFolder = dir + "/pdf";
    ASSERT_TRUE(StartProgram("HOME=" + dir + " TMPDIR=" + dir + " TAVRO_PDF_FOLDER=" + pdfFolder + " " +
                                 TAVRO_PRINTDEMO + " --seconds 300",
                             output));
    const std::string title = U("Печать документа");
    std::optional<x11test::ScreenWindow> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled(title)).has_value(); })) << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready\n") != std::string::npos; }));
    const RECT f = frame->rect;
    Shot("frame");
    ExpectShowsWhatWasDrawn(frame->id);

    // Ctrl+Shift+P: the print-setup window, with the default queue chosen.
    ASSERT_TRUE(Click((f.left + f.right) / 2, (f.top + f.bottom) / 2));
    ASSERT_TRUE(Shell("xdotool key ctrl+shift+p"));
    // The window keeps the record's own title.
    const std::string setupTitle = U("Праметры печати");
    std::optional<x11test::ScreenWindow> setup;
    ASSERT_TRUE(WaitFor([&] { return (setup = FindTitled(setupTitle)).has_value(); })) << "the setup window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("setup");
    ExpectShowsWhatWasDrawn(setup->id);
    // Clicks land on the window's client area, below the caption the
    // layer draws.
    const POINT sc{setup->rect.left + 4, setup->rect.top + 23};
    // The selector shows the default queue "pdfq". A click opens its
    // list, rows of 52 pixels: the PDF printer, then the CUPS queues
    // "pdfq" and "offline"; all three are in view, though the chosen
    // queue is the second.
    ASSERT_TRUE(Click(sc.x + 230, sc.y + 175 + 26));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("selector");
    ASSERT_TRUE(Click(sc.x + 230, sc.y + 175 + 52 + 3 + 26));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("chosen");
    ExpectShowsWhatWasDrawn(setup->id);
    // "Сохранить" keeps the choice and closes the window.
    ASSERT_TRUE(Click(sc.x + 80, sc.y + 70));
    ASSERT_TRUE(WaitFor([&] { return !FindTitled(setupTitle); })) << "the setup window closed";

    // Ctrl+F2: the preview in a frame of its own (under the document's
    // title), page 1 of 2 shown.
    ASSERT_TRUE(Click((f.left + f.right) / 2, (f.top + f.bottom) / 2));
    ASSERT_TRUE(Shell("xdotool key ctrl+F2"));
    std::optional<x11test::ScreenWindow> preview;
    ASSERT_TRUE(WaitFor([&] { return (preview = FindTitled(title, frame->id)).has_value(); })) << "the preview";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("preview1");
    ExpectShowsWhatWasDrawn(preview->id);
    const RECT p = preview->rect;
    // The page: white paper with the lines of text at its top left.
    const std::string lines = Dark(p.left + 230, p.top + 80, p.left + 430, p.top + 260);
    EXPECT_GT(std::count(lines.begin(), lines.end(), '#'), 200);
    EXPECT_EQ(ScreenPixel(p.left + 400, p.top + 500), 0xFFFFFFu);
    // The tool bar's buttons, 24 pixels each after the gripper: first,
    // previous, one/two pages, next, last, close, print. "Next" pages on:
    // the heading ("... страница 2 из 2") and the lines change, the paper
    // stays where it was.
    const auto button = [&](int i) { return POINT{p.left + 10 + 24 * i + 12, p.top + 14}; };
    const auto heading = [&] { return Dark(p.left + 230, p.top + 80, p.left + 430, p.top + 100); };
    const std::string first = heading();
    ASSERT_NE(first.find('#'), std::string::npos);
    ASSERT_TRUE(Click(button(3).x, button(3).y));
    EXPECT_TRUE(WaitFor([&] {
        const std::string now = heading();
        return now != first && now.find('#') != std::string::npos;
    })) << "page 2";
    EXPECT_EQ(ScreenPixel(p.left + 400, p.top + 500), 0xFFFFFFu);
    Shot("preview2");
    ExpectShowsWhatWasDrawn(preview->id);
    // Print: the preview closes and the print-setup window comes up to
    // print, on the PDF printer chosen before.
    ASSERT_TRUE(Click(button(6).x, button(6).y));
    ASSERT_TRUE(WaitFor([&] { return !FindTitled(title, frame->id); })) << "the preview closed";
    ASSERT_TRUE(WaitFor([&] { return (setup = FindTitled(setupTitle)).has_value(); })) << "the print window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("print");
    // "Печать". A window shown a moment ago on a busy machine may not take
    // the first click yet: the hands click again while it stays.
    bool printWindowClosed = false;
    for (int i = 0; i < 5 && !printWindowClosed; ++i) {
        if (const auto now = FindTitled(setupTitle)) {
            ASSERT_TRUE(Click(now->rect.left + 3 + 80, now->rect.top + 22 + 70));
        }
        printWindowClosed = WaitFor([&] { return !FindTitled(setupTitle); }, 4);
    }
    ASSERT_TRUE(printWindowClosed) << "the print window closed";

    // Both pages went to the PDF printer, none to the default queue.
    ASSERT_TRUE(WaitFor([&] { return !Line("printed").empty(); })) << testsupport::ReadFileBytes(output);
    const std::string pdf = Line("printed");
    EXPECT_EQ(pdf.rfind(pdfFolder + "/", 0), 0u) << pdf;
    EXPECT_EQ(testsupport::PdfPageCount(pdf), 2);
    const std::string text = testsupport::PdfText(pdf);
    const size_t one = text.find(U("Акт сверки: страница 1 из 2")),
                 second = text.find(U("Акт сверки: страница 2 из 2"));
    ASSERT_NE(one, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(text.find(U("Страница 1, строка 12: получено 1300 руб.")), text.find('\f'));
    EXPECT_GT(second, text.find('\f'));
    EXPECT_NE(text.find(U("Страница 2, строка 12: получено 2300 руб.")), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);
    EXPECT_TRUE(cups.JobFiles().empty());

    // Alt+F4 closes the frame and the program ends.
    ASSERT_TRUE(Click((f.left + f.right) / 2, (f.top + f.bottom) / 2));
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }));
}

// In the print-setup window the preview follows the settings: choosing
// landscape turns its page on its side, and cancelling leaves the document
// as it was.
TEST_F(X11PrintDemo, ThePreviewInTheSetupWindowTurnsWithTheOrientation)
{
    ASSERT_TRUE(StartProgram("HOME=" + dir + " TMPDIR=" + dir + " " + TAVRO_PRINTDEMO + " --seconds 120", output));
    std::optional<x11test::ScreenWindow> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled(U("Печать документа"))).has_value(); }));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready\n") != std::string::npos; }));
    const RECT f = frame->rect;
    ASSERT_TRUE(Click((f.left + f.right) / 2, (f.top + f.bottom) / 2));
    ASSERT_TRUE(Shell("xdotool key ctrl+shift+p"));
    const std::string setupTitle = U("Праметры печати");
    std::optional<x11test::ScreenWindow> setup;
    ASSERT_TRUE(WaitFor([&] { return (setup = FindTitled(setupTitle)).has_value(); })) << "the setup window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const POINT sc{setup->rect.left + 4, setup->rect.top + 23};
    // The preview lies at (460, 30) of the client area, 480 narrower and 90
    // lower than it. Down a column near its right edge, the first dark
    // pixel below its border is the top of the page's frame.
    const int clientWidth = setup->rect.right - setup->rect.left - 8;
    const int clientHeight = setup->rect.bottom - setup->rect.top - 27;
    const int column = sc.x + 460 + (clientWidth - 480) * 9 / 10;
    const auto pageTop = [&] {
        const std::string dark = Dark(column, sc.y + 36, column + 1, sc.y + 30 + clientHeight - 90);
        return static_cast<int>(dark.find('#'));
    };
    const int portrait = pageTop();
    ASSERT_GE(portrait, 0);
    // The orientation selector (the settings above it move up 89 in
    // print-setup mode) and its second row, "Альбомная ориентация".
    ASSERT_TRUE(Click(sc.x + 230, sc.y + 352 + 26));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Click(sc.x + 200, sc.y + 352 + 52 + 52 + 28));
    EXPECT_TRUE(WaitFor([&] { return pageTop() > portrait + 60; }))
        << "the page still stands upright: its top at " << pageTop() << ", was " << portrait;
    Shot("landscape");
    ASSERT_TRUE(Shell("xdotool key Escape"));
    ASSERT_TRUE(WaitFor([&] { return !FindTitled(setupTitle); })) << "Esc closes the setup window";
    EXPECT_TRUE(ProgramRunning());
}
