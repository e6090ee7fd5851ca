// The printing loop of a view, printing to the PDF printer and to a queue
// of a private cupsd: pages and ranges, backwards printing, cancel, a
// split job, and the failures of a queue that is gone.
#include "wnd_fixture.h"

#include "platform/kernel/globalmem.h"
#include "platform/print/printdc.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"
#include "support/cups_server.h"
#include "support/folder_files.h"
#include "support/pdf_tools.h"
#include "ui/framework/dc.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"
#include "ui/framework/view.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

// The buffer starts zeroed, so a control that is missing or has no text gives an empty string.
// Text beyond 255 characters is cut.
std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The printing dialog: the top-level window with the page line 204.
HWND FindPrintingDialog()
{
    HWND found = nullptr;
    // The callback stops the search at the first match by returning FALSE, which makes EnumWindows
    // itself return FALSE. The result is therefore taken from `found`; null means no printing
    // dialog is visible.
    EnumWindows(
        [](HWND w, LPARAM out) -> BOOL {
            if (GetDlgItem(w, IDC_PRINT_PAGENUM) && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Stands between the printing loop and the tests. The loop asks ContinuePrinting about a page and
// then calls OnPrint for it, and the two lists keep these apart. The switches and hooks must be
// set before DoFilePrint, which runs the whole job before it returns.
class PrintProbeView : public CGView {
public:
    BOOL OnPreparePrinting(CGPrintInfo* info) override { return PrintSetupFromInfo(info); }
    BOOL ContinuePrinting(CGPrintInfo* info) override
    {
        offered.push_back(info->m_currentPage);
        // With ranges {3,5} and {8,9}, page 6 lands in `offered` but is refused, so it never
        // reaches `printed`. Without useRanges each offered page is accepted.
        return !useRanges || PageSelected(info->m_pageRanges, info->m_pageRangeCount, info->m_currentPage);
    }
    void OnPrepareDC(CGDC* dc, CGPrintInfo* info) override
    {
        CGView::OnPrepareDC(dc, info);
        // Set after the base call, so this value is the one that stands. Tests that print more
        // than one page need it.
        if (info && knownLastPage)
            info->m_continuePrinting = true;
    }
    void OnPrint(CGDC* dc, CGPrintInfo* info) override
    {
        printed.push_back(info->m_currentPage);
        drawRect = info->m_drawRect;
        CString text;
        text.Format("Page %d", info->m_currentPage);
        HFONT font = CreateFontA(-60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
        HGDIOBJ old = SelectObject(dc->m_hDC, font);
        TextOutA(dc->m_hDC, 200, 200, text, text.GetLength());
        // The font must leave the DC before it is deleted, since a GDI object may not be deleted
        // while selected.
        SelectObject(dc->m_hDC, old);
        DeleteObject(font);
        // The hook runs after the page is recorded and its text drawn. A test that cancels or
        // splits the job on page 2 therefore still finds 2 in `printed`.
        if (onPrint)
            onPrint(dc, info);
    }
    // Zero means "not set" here and in GetLastPage, and leaves the choice to the base class.
    int32_t GetFirstPage(CGPrintInfo* info) override { return first ? first : CGView::GetFirstPage(info); }
    int32_t GetLastPage(CGPrintInfo* info) override { return last ? last : CGView::GetLastPage(info); }
    // A count rather than a flag, so the tests can tell that the call comes exactly once, also
    // after a cancel or a failed start.
    void OnEndPrinting(CGDC*, CGPrintInfo*) override { ++endPrinting; }
    void OnBeginPrinting(CGDC*, CGPrintInfo*) override
    {
        if (onBegin)
            onBegin();
    }

    bool useRanges = false;
    bool knownLastPage = false;
    int32_t first = 0, last = 0;
    std::vector<int32_t> offered, printed;
    RECT drawRect{};
    int endPrinting = 0;
    std::function<void(CGDC*, CGPrintInfo*)> onPrint;
    std::function<void()> onBegin;
};

// Gives each test its own output folder, print server and view. A test picks the printer with
// UsePrinter, adjusts the view, runs DoFilePrint and then looks at the folder or at the server's
// jobs.
class PrintLoop : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // mkdtemp writes the final name into this array, so it can't be a string literal.
        char tmpl[] = "/tmp/printloop-XXXXXX";
        folder = mkdtemp(tmpl);
        setenv("TAVRO_PDF_FOLDER", folder.c_str(), 1);
        // The skip leaves SetUp before the view is made. The test body does not run then, but
        // TearDown does, and resetting the null view there does nothing.
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
        view = std::make_unique<PrintProbeView>();
        // The unique_ptr owns the view, so the view must not delete itself along with its window.
        view->m_autoDelete = FALSE;
    }
    void TearDown() override
    {
        view.reset();
        unsetenv("TAVRO_PDF_FOLDER");
        // The error_code form doesn't throw, so a folder that can't be removed doesn't keep the
        // base TearDown from running.
        std::error_code ec;
        fs::remove_all(folder, ec);
        FrameworkWindowTest::TearDown();
    }
    // The view prints on `printer` with these page ranges.
    void UsePrinter(const char* printer, std::vector<CGPageRange> ranges = {})
    {
        auto params = std::make_shared<PrintParams>();
        ASSERT_TRUE(GetPrinterDevice(printer, &params->hDevNames, &params->hDevMode));
        params->SetPageRanges(ranges.data(), static_cast<int>(ranges.size()));
        view->m_printParams = params;
    }
    std::vector<std::string> Files() const { return testsupport::FilesIn(folder); }

    std::string folder;
    testsupport::CupsServer cups;
    std::unique_ptr<PrintProbeView> view;
};

}  // namespace

TEST_F(PrintLoop, WithoutPageRangesOnePageIsPrinted)
{
    UsePrinter("PDF");
    std::vector<std::string> lines;
    view->onPrint = [&](CGDC*, CGPrintInfo*) {
        HWND dialog = FindPrintingDialog();
        // A failed assertion only leaves the lambda, not the test. `lines` then stays empty and
        // the comparison after the job fails as well.
        ASSERT_NE(dialog, nullptr);
        for (int id : {IDC_PRINT_DOCNAME, IDC_PRINT_PRINTERNAME, IDC_PRINT_PORTNAME, IDC_PRINT_PAGENUM})
            lines.push_back(ItemText(dialog, id));
        // The dialog must accept input while a page is drawn, or Cancel could not be pressed. The
        // comparison is with FALSE because any nonzero result means enabled.
        EXPECT_FALSE(IsWindowEnabled(dialog) == FALSE);
    };
    EXPECT_TRUE(view->DoFilePrint(TRUE));
    EXPECT_EQ(lines, (std::vector<std::string>{"", "PDF", "на PDF:", "Страница 1"}));
    EXPECT_EQ(FindPrintingDialog(), nullptr);  // gone with the job
    EXPECT_EQ(view->printed, (std::vector<int32_t>{1}));
    EXPECT_EQ(view->endPrinting, 1);
    // The drawing rectangle is the printable page in logical units.
    EXPECT_EQ(view->drawRect.right, 2480);
    EXPECT_EQ(view->drawRect.bottom, 3508);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testsupport::PdfPageCount(files[0]), 1);
    EXPECT_NE(testsupport::PdfText(files[0]).find("Page 1"), std::string::npos);
}

TEST_F(PrintLoop, RangesOfferEveryPageBetweenAndPrintTheChosenOnes)
{
    UsePrinter("pdfq", {{3, 5}, {8, 9}});
    view->useRanges = true;
    view->knownLastPage = true;
    EXPECT_TRUE(view->DoFilePrint(TRUE));
    // The loop runs from the start of the first range to the end of the last, 3 to 9. Pages 6 and
    // 7 are offered and refused, which leaves 3 + 2 = 5 printed pages.
    EXPECT_EQ(view->offered, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(view->printed, (std::vector<int32_t>{3, 4, 5, 8, 9}));
    EXPECT_EQ(view->m_printedPages, 5);
    // The queue delivers on its own time, so the job file may be read only after this wait.
    ASSERT_TRUE(cups.WaitForJobs(1, 10000));
    const std::string job = cups.JobFiles()[0];
    EXPECT_EQ(testsupport::PdfPageCount(job), 5);
    const std::string text = testsupport::PdfText(job);
    EXPECT_LT(text.find("Page 5"), text.find("Page 8"));
    // The queue's printable area is the page less its edges.
    EXPECT_EQ(view->drawRect.right, 2480 - 100);
}

TEST_F(PrintLoop, FirstPageAfterTheLastPrintsBackwards)
{
    UsePrinter("PDF");
    // A first page above the last turns the step around: 5, 4, 3, 2, with both ends included.
    view->first = 5;
    view->last = 2;
    view->knownLastPage = true;
    EXPECT_TRUE(view->DoFilePrint(TRUE));
    EXPECT_EQ(view->printed, (std::vector<int32_t>{5, 4, 3, 2}));
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = testsupport::PdfText(files[0]);
    EXPECT_LT(text.find("Page 5"), text.find("Page 2"));
}

TEST_F(PrintLoop, CancelAbortsTheDocumentAfterThePageInProgress)
{
    UsePrinter("PDF", {{1, 6}});
    view->knownLastPage = true;
    view->onPrint = [](CGDC*, CGPrintInfo* info) {
        if (info->m_currentPage != 2)
            return;
        HWND dialog = FindPrintingDialog();
        ASSERT_NE(dialog, nullptr);
        // The user presses "Отмена".
        EXPECT_EQ(ItemText(dialog, IDCANCEL), "Отмена");
        // SendMessage returns only when the dialog has handled the click, so the cancel is already
        // known when OnPrint returns to the loop. Page 2 is recorded by then, and pages 3 to 6 are
        // not printed.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    };
    EXPECT_FALSE(view->DoFilePrint(TRUE));
    EXPECT_EQ(view->printed, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(view->endPrinting, 1);
    // Page 1 was complete, yet no file remains: the abort drops the whole document.
    EXPECT_TRUE(Files().empty());
}

TEST_F(PrintLoop, ANewDocumentRestartsTheCounterAndTheLoopLeavesThatPageAlone)
{
    UsePrinter("PDF", {{1, 3}});
    view->knownLastPage = true;
    // Stays -1 if the hook never gets to the split, which the expected 0 would reveal.
    int counterAfterSplit = -1;
    view->onPrint = [&](CGDC* dc, CGPrintInfo* info) {
        if (info->m_currentPage != 2)
            return;
        ASSERT_TRUE(view->StartNewPrintDocument(dc, info));
        counterAfterSplit = view->m_printedPages;
        // The view prints this page into the new document itself.
        ASSERT_GT(StartPage(dc->m_hDC), 0);
        TextOutA(dc->m_hDC, 200, 200, "Second document", 15);
        ASSERT_GT(EndPage(dc->m_hDC), 0);
    };
    EXPECT_TRUE(view->DoFilePrint(TRUE));
    EXPECT_EQ(counterAfterSplit, 0);
    // The counter goes to 1 after page 1, to 0 at the split and to 1 after page 3. The view's own
    // page is not counted.
    EXPECT_EQ(view->m_printedPages, 1);  // page 3, counted in the new document
    // The first document ends with page 2 as far as it was drawn; the
    // second holds the view's own page and page 3.
    const auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    // The order of the files is not relied on; the text inside tells the two documents apart.
    for (const auto& f : files) {
        EXPECT_EQ(testsupport::PdfPageCount(f), 2);
        const std::string text = testsupport::PdfText(f);
        if (text.find("Second document") != std::string::npos)
            EXPECT_NE(text.find("Page 3"), std::string::npos);
        else
            EXPECT_NE(text.find("Page 2"), std::string::npos);
    }
}

TEST_F(PrintLoop, StartDocFailureIsReportedWithTheSystemCode)
{
    UsePrinter("pdfq");
    // The queue goes after the printer DC was made.
    view->onBegin = [&] { cups.Admin({"lpadmin", "-x", "pdfq"}); };
    MessageBoxRecorder boxes;
    EXPECT_FALSE(view->DoFilePrint(TRUE));
    ASSERT_EQ(MessageBoxRecorder::boxes.size(), 1u);
    // 1801 is the Windows error for an invalid printer name.
    EXPECT_EQ(MessageBoxRecorder::boxes[0].text, "Ошибка запуска задания на печать 1801");
    EXPECT_TRUE(view->printed.empty());
    // OnEndPrinting is called even though the document never started, so cleanup placed there also
    // runs on this path.
    EXPECT_EQ(view->endPrinting, 1);
}

TEST_F(PrintLoop, QueueGoneMidJobEndsTheJobWithTheFailureAndDeliversNothing)
{
    UsePrinter("pdfq", {{1, 3}});
    view->knownLastPage = true;
    view->onPrint = [&](CGDC*, CGPrintInfo* info) {
        if (info->m_currentPage == 2)
            cups.Admin({"lpadmin", "-x", "pdfq"});
    };
    MessageBoxRecorder boxes;
    EXPECT_FALSE(view->DoFilePrint(TRUE));
    // Page 2 is in the list because it was recorded before its hook removed the queue. The failure
    // shows when that page is finished, and page 3 is not drawn.
    EXPECT_EQ(view->printed, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(MessageBoxRecorder::boxes.size(), 1u);
    // rfind from position 0 tests for a prefix; the code after it is left open.
    EXPECT_EQ(MessageBoxRecorder::boxes[0].text.rfind("Ошибка запуска задания на печать ", 0), 0u);
    EXPECT_FALSE(cups.WaitForJobs(1, 500));
}

TEST_F(PrintLoop, PrintSetupAndTheDialogPathSayTheWindowIsMissing)
{
    UsePrinter("PDF");
    MessageBoxRecorder boxes;
    EXPECT_FALSE(view->DoPrintSetup());
    // FALSE asks for the print dialog first, where TRUE prints directly with the parameters
    // already set. Each of the two calls shows one message box.
    EXPECT_FALSE(view->DoFilePrint(FALSE));
    ASSERT_EQ(MessageBoxRecorder::boxes.size(), 2u);
    EXPECT_EQ(MessageBoxRecorder::boxes[0].text, kNoPrintSetup);
    EXPECT_TRUE(Files().empty());
}

namespace {

// A frame that answers the modal file dialog it owns once it is idle.
class AnsweringFrame : public CGWnd {
public:
    std::string answer;

private:
    void OnEnterIdle(WPARAM, LPARAM dialog) override
    {
        auto d = reinterpret_cast<HWND>(dialog);
        // Idle messages keep coming while the dialog waits. An empty answer means there is nothing
        // left to type, and a dialog without control 302 is left alone.
        if (answer.empty() || !GetDlgItem(d, 302))
            return;
        SetDlgItemTextA(d, 302, answer.c_str());
        answer.clear();
        // Posted and not sent, so that the dialog closes from its own message loop after this
        // handler has returned.
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
    }
};

}  // namespace

TEST_F(PrintLoop, PrintToFileWritesTheChosenFileAndShowsItsTitle)
{
    AnsweringFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    ASSERT_TRUE(view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, &frame, 1));
    UsePrinter("pdfq");
    // Must follow UsePrinter, which puts a fresh parameter object into the view.
    view->m_printParams->flags |= PD_PRINTTOFILE;
    const std::string path = folder + "/out.prn";
    frame.answer = path;
    std::string portLine;
    view->onPrint = [&](CGDC*, CGPrintInfo*) {
        if (HWND dialog = FindPrintingDialog())
            portLine = ItemText(dialog, IDC_PRINT_PORTNAME);
    };
    EXPECT_TRUE(view->DoFilePrint(TRUE));
    // The dialog shows only the file's title, without its folder.
    EXPECT_EQ(portLine, "в out.prn");
    ASSERT_TRUE(fs::exists(path));
    std::ifstream f(path, std::ios::binary);
    std::string head(4, '\0');
    f.read(head.data(), 4);
    EXPECT_EQ(head, "%!PS");  // the queue's printer language, not sent to the queue
    EXPECT_FALSE(cups.WaitForJobs(1, 300));
    // The view's window is a child of the frame's, so it goes first, while both objects still
    // exist.
    view->DestroyWindow();
    frame.DestroyWindow();
}

namespace {

// Counts the WM_USER messages it is sent.
class CountingWnd : public CGWnd {
public:
    int seen = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER)
            ++seen;
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST_F(PrintLoop, MessagesWaitingBetweenPagesAreHandled)
{
    // This window has no part in the printing. It shows that the loop serves the other windows of
    // the thread too, not just its own dialog.
    CountingWnd other;
    ASSERT_TRUE(CreateTop(other));
    UsePrinter("PDF", {{1, 2}});
    view->knownLastPage = true;
    // -1 means page 2 was never drawn, 0 that the message was still waiting then.
    int seenOnPage2 = -1;
    view->onPrint = [&](CGDC*, CGPrintInfo* info) {
        // A posted message stays in the queue until something pumps it, so it can't be counted
        // during page 1 itself.
        if (info->m_currentPage == 1)
            PostMessageA(other.m_hWnd, WM_USER, 0, 0);
        else
            seenOnPage2 = other.seen;
    };
    EXPECT_TRUE(view->DoFilePrint(TRUE));
    // The abort procedure pumped the message after page 1 was ended.
    EXPECT_EQ(seenOnPage2, 1);
    other.DestroyWindow();
}

TEST(PrintRanges, SingleRangeAndSelection)
{
    PrintParams p;
    SetSingleRange(&p, 7, true);
    ASSERT_EQ(p.pageRangeCount, 1);
    EXPECT_EQ(p.pageRanges[0].from, 0);
    EXPECT_EQ(p.pageRanges[0].to, 7);
    const CGPageRange kept[2] = {{2, 3}, {9, 9}};
    p.SetPageRanges(kept, 2);
    // With true, ranges already present are kept, and 0 to 4 would be set only if there were none.
    // With false the single range replaces them, and the count drops from 2 to 1.
    SetSingleRange(&p, 4, true);
    EXPECT_EQ(p.pageRangeCount, 2);
    SetSingleRange(&p, 4, false);
    EXPECT_EQ(p.pageRangeCount, 1);
    // Both ends of a range belong to it, so {9,9} selects page 9, while 5 lies in the gap between
    // the ranges. An empty list selects nothing, even with a null pointer.
    EXPECT_TRUE(PageSelected(kept, 2, 9));
    EXPECT_FALSE(PageSelected(kept, 2, 5));
    EXPECT_FALSE(PageSelected(nullptr, 0, 1));
}

TEST_F(PrintLoop, AJobWithoutAnyPageDeliversNothing)
{
    UsePrinter("PDF", {{5, 6}});
    view->useRanges = true;
    view->knownLastPage = true;
    // The view's own first and last page override the bounds of the ranges. The loop offers 1 and
    // 2, and the range 5 to 6 refuses both.
    view->first = 1;
    view->last = 2;
    MessageBoxRecorder boxes;
    EXPECT_FALSE(view->DoFilePrint(TRUE));
    EXPECT_EQ(view->offered, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(view->printed.empty());
    EXPECT_EQ(view->endPrinting, 1);
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(MessageBoxRecorder::boxes.empty());  // nothing to print is no error
}
