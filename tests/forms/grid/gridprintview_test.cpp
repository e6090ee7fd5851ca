// The grid in the framework's print loop and preview: direct printing onto
// the PDF printer, the print dialog's choices taken back (selection, page
// range), the preview's page count and the view state afterwards.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridprintview.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "support/pdf_tools.h"
#include "ui/framework/app.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"
#include "ui/framework/wndclass.h"

namespace {

// What the played print dialog saw and answers.
struct DialogPlay {
    // The runner is installed as a plain function and carries no object, so what it sees and
    // answers is kept in static members. SetUp resets the call count and the answer for each test.
    static inline int calls = 0;
    static inline UINT seenFlags = 0;
    static inline UINT answerFlags = 0;  // PD_SELECTION or PD_PAGENUMS
    static inline CGPageRange range{0, 0};
    // Takes the place of the print dialog: it notes the flags it was offered, puts the test's
    // answer into them and returns 1, as if the user had accepted.
    static int Run(PrintParams& params, CGWnd*)
    {
        ++calls;
        seenFlags = params.flags;
        // Both choices are cleared before the answer goes in, so a selection or page range from an
        // earlier print cannot carry over into this one.
        params.flags = (params.flags & ~(PD_SELECTION | PD_PAGENUMS)) | answerFlags;
        if (answerFlags & PD_PAGENUMS)
            params.SetPageRanges(&range, 1);
        // A printer already present in the parameters is kept; the PDF printer is filled in only
        // when there is no device mode.
        if (!params.hDevMode)
            GetPrinterDevice("PDF", &params.hDevNames, &params.hDevMode);
        return 1;
    }
};

// Sets up the framework, an application object and a 60-row grid whose print view already has the
// PDF printer. Tests then print or preview through the grid's commands, with DialogPlay answering
// for the dialog, and check through ExpectViewStateBack that the grid looks as it did before.
class GridPrintView : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        UseVirtualClock(true);
        ResetInputState();
        char folder[] = "/tmp/gridprintview-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        setenv("TAVRO_PDF_FOLDER", m_folder.c_str(), 1);
        m_ini = m_folder + "/app.ini";
        m_app = std::make_unique<CGWinApp>();
        // Points the application's profile at a file in the temporary folder, so settings saved
        // during a test vanish along with it.
        m_app->m_strProfileName = m_ini.c_str();
        // This pair of handles belongs to the fixture: OpenPreview passes it on and TearDown frees
        // it. The view's parameters get a pair of their own further down.
        ASSERT_TRUE(GetPrinterDevice("PDF", &m_devNames, &m_devMode));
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
        // 100 x 100 mm pages: two strips of four pages.
        m_grid.m_print.pageWidth = m_grid.m_print.pageHeight = 10000;
        m_grid.m_print.headerText = "\"head \" + ALLTRIM(STR(__PAGENO))";
        // These values, like the five displayed rows above, are the ones ExpectViewStateBack looks
        // for after a run.
        m_grid.SetTopRow(3);
        m_grid.GetDataCursor()->Go(7, true);
        auto params = std::make_shared<PrintParams>();
        ASSERT_TRUE(GetPrinterDevice("PDF", &params->hDevNames, &params->hDevMode));
        m_grid.GetPrintView()->m_printParams = params;
        DialogPlay::calls = 0;
        DialogPlay::answerFlags = 0;
        // The runner is global to the process, so the previous one is kept and put back in
        // TearDown; otherwise later tests would get this dialog.
        m_previousRunner = GetPrintSetupRunner();
        SetPrintSetupRunner(&DialogPlay::Run);
    }
    void TearDown() override
    {
        SetPrintSetupRunner(m_previousRunner);
        // Closing a preview can destroy its object, so the pointer is checked for life before its
        // window handle is read.
        if (m_preview && IsLiveObject(m_preview) && m_preview->m_hWnd)
            m_preview->DestroyWindow();
        if (m_owner.m_hWnd)
            m_owner.DestroyWindow();
        MSG m;
        // Drains messages left by the destroyed windows before the application object goes. The
        // limit of 1000 ends the loop even if new messages keep arriving.
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
            DispatchMessageA(&m);
        FreeGlobalBlock(m_devNames);
        FreeGlobalBlock(m_devMode);
        m_app.reset();
        UseVirtualClock(false);
        unsetenv("TAVRO_PDF_FOLDER");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::vector<std::string> Pdfs() const
    {
        std::vector<std::string> out;
        // The profile may lie in the same folder, so files are picked by extension; counting
        // everything would give wrong totals.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            if (entry.path().extension() == ".pdf")
                out.push_back(entry.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Holds once a run has ended or its preview has closed. While a preview is open the view still
    // counts as running.
    void ExpectViewStateBack()
    {
        EXPECT_FALSE(m_grid.GetPrintView()->IsRunning());
        EXPECT_EQ(m_grid.GetDisplayedRowCount(), 5);
        EXPECT_EQ(m_grid.GetTopRow(), 3);
        EXPECT_EQ(m_grid.GetDataCursor()->GetPosition(), 7);
    }
    // A preview pane in a plain owner window, opened on the grid's view.
    bool OpenPreview()
    {
        if (!m_owner.m_hWnd && !m_owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 520, nullptr, 0))
            return false;
        // The pointer is stored in the fixture before the window is created, so TearDown can reach
        // the pane even if a later step fails.
        m_preview = new CGPreviewView;
        if (!m_preview->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 620, 500, &m_owner,
                                 CG_ID_CLIENT))
            return false;
        m_preview->SetOwner(&m_owner);
        return m_preview->OpenPreview(m_grid.GetPrintView(), m_devMode, m_devNames, 1);
    }

    std::string m_folder, m_ini;
    std::unique_ptr<CGWinApp> m_app;
    HGLOBAL m_devNames = nullptr, m_devMode = nullptr;
    PrintSetupRunner m_previousRunner = nullptr;
    CEvaluate m_eval;
    CGridCtrl m_grid;
    CGWnd m_owner;
    CGPreviewView* m_preview = nullptr;
};

TEST_F(GridPrintView, DirectPrintRunsEveryPageThroughTheFrameworkLoop)
{
    m_grid.m_printSelected = true;  // the direct command prints everything
    m_grid.SelectedColumnSet().Insert(2);
    // The direct command opens no dialog and clears the selection flag itself, so the selected
    // column has no effect and both columns print on eight pages.
    ASSERT_TRUE(m_grid.PrintCommand(true));
    EXPECT_EQ(DialogPlay::calls, 0);
    EXPECT_FALSE(m_grid.m_printSelected);
    const std::vector<std::string> files = Pdfs();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testsupport::PdfPageCount(files[0]), 8);
    const std::string text = testsupport::PdfText(files[0]);
    EXPECT_NE(text.find("head 8"), std::string::npos) << text;
    EXPECT_NE(text.find("item59"), std::string::npos);
    EXPECT_NE(text.find("C59"), std::string::npos);
    ExpectViewStateBack();
}

TEST_F(GridPrintView, DialogChoicesDecideWhatPrints)
{
    // The second case halves the pages because the 100 px code column needs one strip of four
    // instead of two. The last prints pages 2 and 3 of the full eight.
    struct Case {
        const char* name;
        bool selectColumn;
        UINT answer;
        CGPageRange range;
        int pages;
        bool offeredSelection;
    } const cases[] = {
        {"all, no selection offered", false, 0, {0, 0}, 8, false},
        {"the selected column only", true, PD_SELECTION, {0, 0}, 4, true},
        {"pages 2 to 3 of the range", false, PD_PAGENUMS, {2, 3}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop shares one folder and one grid, so the files and the column selection of the
        // previous case are cleared first.
        for (const std::string& f : Pdfs())
            std::filesystem::remove(f);
        m_grid.SelectedColumnSet().Clear();
        if (c.selectColumn)
            m_grid.SelectedColumnSet().Insert(2);
        DialogPlay::answerFlags = c.answer;
        DialogPlay::range = c.range;
        ASSERT_TRUE(m_grid.PrintAll());
        EXPECT_NE(DialogPlay::seenFlags & PD_NOCURRENTPAGE, 0u);
        // The flag works in reverse: PD_NOSELECTION is set when there is nothing to select from,
        // so its absence means the choice was offered.
        EXPECT_EQ((DialogPlay::seenFlags & PD_NOSELECTION) == 0, c.offeredSelection);
        const std::vector<std::string> files = Pdfs();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(testsupport::PdfPageCount(files[0]), c.pages);
        const std::string text = testsupport::PdfText(files[0]);
        if (c.answer == PD_SELECTION) {
            EXPECT_EQ(text.find("item"), std::string::npos) << text;
        }
        if (c.answer == PD_PAGENUMS) {
            // Pages keep their numbers from the whole run: a range of 2 to 3 starts with "head 2"
            // and is not numbered again from 1.
            EXPECT_NE(text.find("head 2"), std::string::npos) << text;
            EXPECT_EQ(text.find("head 1"), std::string::npos) << text;
        }
        ExpectViewStateBack();
    }
}

TEST_F(GridPrintView, PreviewCountsThePagesAndGivesTheViewBack)
{
    ASSERT_TRUE(OpenPreview());
    // The run stays active for as long as the preview is open, and the page total is known before
    // the last page is asked for.
    EXPECT_TRUE(m_grid.GetPrintView()->IsRunning());
    EXPECT_EQ(m_grid.GetPrintPageCount(), 8);
    m_preview->OnLastPage();
    EXPECT_EQ(m_preview->GetCurrentPage(), 8);
    m_preview->OnNextPage();  // no ninth page
    EXPECT_EQ(m_preview->GetCurrentPage(), 8);
    m_preview->Invalidate(TRUE);
    // UpdateWindow paints at once instead of waiting for the message loop, so the page is really
    // drawn within the test.
    UpdateWindow(m_preview->m_hWnd);
    // While the preview is open the grid takes no second print command.
    EXPECT_FALSE(m_grid.PrintCommand(true));
    // The searched words are Russian for "already in progress": the refusal must give its reason
    // as well as return false.
    EXPECT_NE(std::string(m_grid.GetErrorText()).find("уже идёт"), std::string::npos);
    m_preview->ClosePreview();
    // The closed pane is no longer ours to touch; with a null pointer TearDown passes it by.
    m_preview = nullptr;
    ExpectViewStateBack();
    EXPECT_TRUE(Pdfs().empty());  // the preview printed nothing
}

TEST_F(GridPrintView, PreviewCommandPrintsTheSelectionInItsOwnFrame)
{
    HGLOBAL names = nullptr, mode = nullptr;
    ASSERT_TRUE(GetPrinterDevice("PDF", &names, &mode));
    // The preview command opens its own frame, so the printer is given to the application here and
    // not to a pane as in OpenPreview.
    m_app->SetPrinterHandles(names, mode, TRUE);
    m_grid.SelectedColumnSet().Insert(2);
    for (int32_t line : {3, 11, 40})
        m_grid.SelectedLineSet().Insert(line);
    ASSERT_TRUE(m_grid.PrintPreview());
    // The test never sets this flag: the preview command turns it on because lines and a column
    // are selected. Three rows of one column then make a single page.
    EXPECT_TRUE(m_grid.m_printSelected);
    EXPECT_EQ(m_grid.GetPrintPageCount(), 1);
    CGPreviewView* preview = m_grid.GetPrintView()->GetOpenPreview();
    ASSERT_NE(preview, nullptr);
    preview->ClosePreview();
    // After closing, the view must forget the pane, or it would hand out a pointer to a window
    // that is gone.
    EXPECT_EQ(m_grid.GetPrintView()->GetOpenPreview(), nullptr);
    ExpectViewStateBack();
    EXPECT_EQ(std::string(CGridPrintView::PageStatusText(2, 5)), "Страница 2 из 5");
}

TEST_F(GridPrintView, AGridGoingAwayClosesItsPreview)
{
    HGLOBAL names = nullptr, mode = nullptr;
    ASSERT_TRUE(GetPrinterDevice("PDF", &names, &mode));
    m_app->SetPrinterHandles(names, mode, TRUE);
    // The grid lives on the heap, apart from the fixture's own, so that it can be destroyed in the
    // middle of the test while its preview is open.
    auto grid = std::make_unique<CGridCtrl>();
    auto* cursor = new CDataCursor;
    ASSERT_EQ(cursor->Create("t(a char(10))"), 0);
    cursor->AppendBlank();
    grid->SetDataCursor(cursor, true);
    grid->m_print.pageWidth = grid->m_print.pageHeight = 10000;
    grid->SetRowHeight(20);
    grid->SetHeaderHeight(20);
    ASSERT_NE(grid->AddColumn("<C><Id>1</Id><Width>100</Width><Cell><FieldName>a</FieldName></Cell></C>"), nullptr);
    ASSERT_TRUE(grid->PrintPreview()) << grid->GetErrorText().GetText() << " " << grid->GetPrintPageCount();
    CGPreviewView* preview = grid->GetPrintView()->GetOpenPreview();
    ASSERT_NE(preview, nullptr);
    grid.reset();
    // The pane may be gone altogether or remain without a window; either will do. The life check
    // comes first, so a deleted pane is not dereferenced.
    EXPECT_FALSE(IsLiveObject(preview) && preview->m_hWnd);
}

}  // namespace
