// The print-setup window run modally on a record, against a private cupsd:
// what it shows for the record's flags, what OK and Cancel leave in the
// record, the view it was opened for hearing of every change (and
// re-paginating before the message returns), and its failure box.
#include "platform/kernel/globalmem.h"
#include "platform/print/printdc.h"
#include "platform/print/propsheet.h"
#include "platform/print/winspool.h"
#include "support/cups_server.h"
#include "support/pdf_tools.h"
#include "tests/ui/controls/scripted_setup.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/button/button.h"
#include "ui/controls/printsetup/printsetup.h"
#include "ui/controls/printsetup/printsetup_preview.h"
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"
#include "ui/framework/view.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A view that lays its 120 rows out on pages of the sheet it is told, as
// the report view does on "PRINTSETUP_INFOMSG".
class PagingView : public CGView {
public:
    // Looked up by name, so the view gets the same message number the window registered for that
    // string.
    UINT message = RegisterWindowMessageA("PRINTSETUP_INFOMSG");
    int received = 0;
    bool insideCall = false;
    int pages = 0;
    int lastScaleMode = -1;
    std::vector<CGPageRange> lastPages;

    // Sets `pages` from the sheet height and margins, all in hundredths of a millimetre. For a
    // portrait sheet of 29700 with margins of 1910 and 1910, 25880 / 700 gives 36 rows a page, and
    // (120 + 35) / 36 gives 4 pages.
    void Paginate(HGLOBAL devMode, int paperHeight, int marginTop, int marginBottom)
    {
        // Rows of 7 mm on what the sheet leaves between the margins.
        const bool landscape = GetDevModeField(devMode, DM_ORIENTATION) == DMORIENT_LANDSCAPE;
        // The caller's height holds for portrait only. Landscape replaces it with a fixed 21000,
        // the short side of A4, whatever paper was passed in.
        int sheet = paperHeight;  // hundredths of a millimetre
        if (landscape)
            sheet = 21000;
        // Margins larger than the sheet would give zero or a negative row count. The floor of one
        // row keeps the division below valid.
        const int perPage = std::max(1, (sheet - marginTop - marginBottom) / 700);
        // Rounds up, so a last page that is only partly filled still counts.
        pages = (120 + perPage - 1) / perPage;
    }

protected:
    // Does the whole job inside the call: by the time the sender's SendMessage returns, `pages` is
    // already new and can be read through FakePreview::LastPage. The record is only read here, and
    // what the tests check later is copied into members.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // A message without a record carries nothing to lay out and goes on to the base class.
        if (msg == message && lParam) {
            const auto* p = reinterpret_cast<const PrintParams*>(lParam);
            ++received;
            lastScaleMode = p->scaleMode;
            // Takes a copy, so the checks made after the window has closed do not depend on the
            // record's own array.
            lastPages.assign(p->pageRanges, p->pageRanges + p->pageRangeCount);
            Paginate(p->hDevMode, p->paperHeight, p->marginTop, p->marginBottom);
            return 0;
        }
        return CGView::WindowProc(msg, wParam, lParam);
    }
};

// The embedded preview standing in for the print preview: a bordered child
// that reads the page count of the view it was opened on.
class FakePreview : public CPrintSetupPreview {
public:
    // Static because the window makes the preview through a plain function and the tests hold no
    // instance. SetUp sets the count back to zero before each test.
    static inline int made = 0;
    static inline HGLOBAL openedMode = nullptr;
    // Fails when the view is not a PagingView or the child window could not be created. The cast
    // gives null for any other view, and the returned value covers both cases.
    bool Open(CGWnd* parent, CGView* view, HGLOBAL, HGLOBAL devMode) override
    {
        view_ = dynamic_cast<PagingView*>(view);
        openedMode = devMode;
        // The child must carry IDC_PS_PREVIEW as its id. Its 10 by 10 size is only a starting
        // value.
        window_.CreateEx(0, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 10, parent, IDC_PS_PREVIEW);
        return view_ && window_.m_hWnd;
    }
    void Close() override { window_.DestroyWindow(); }
    HWND Window() const override { return window_.m_hWnd; }
    CGView* View() override { return nullptr; }
    // Reads the view's count at the time of the call instead of keeping a copy, so a repagination
    // shows up without opening the preview again. Without a view it answers 0xFFFF.
    unsigned LastPage() const override { return view_ ? static_cast<unsigned>(view_->pages) : 0xFFFF; }
    unsigned CurrentPage() const override { return current_; }
    void ShowPage(unsigned page) override { current_ = page; }

private:
    PagingView* view_ = nullptr;
    CGWnd window_;
    unsigned current_ = 1;
};

// Has the signature the factory hook takes. The new object is handed to the caller and no pointer
// to it is kept here; only the count remains for the tests.
CPrintSetupPreview* MakeFakePreview()
{
    ++FakePreview::made;
    return new FakePreview;
}

// Starts a print server for each test and swaps the preview factory for the fake one while the
// test runs. The tests rely on this server's queues, with "pdfq" as the default printer and
// "offline" and "PDF" as others to choose.
class PrintSetupWindowTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        // Without a server there are no printers to show. The skip returns from SetUp, so the test
        // body does not run.
        if (!cups.Start())
            GTEST_SKIP() << cups.Error();
        FrameworkWindowTest::SetUp();
        // The hook is global to the process, so the former factory is kept and TearDown puts it
        // back; otherwise later tests would get the fake preview.
        previousFactory = SetPrintSetupPreviewFactory(&MakeFakePreview);
        FakePreview::made = 0;
    }
    void TearDown() override
    {
        SetPrintSetupPreviewFactory(previousFactory);
        FrameworkWindowTest::TearDown();
    }
    // A member of the fixture, so it lives until after TearDown and the server object outlasts the
    // window cleanup.
    testsupport::CupsServer cups;
    PrintSetupPreviewFactory previousFactory = nullptr;
};

}  // namespace

// Set-up mode has no range, page list or print-to-file controls, and the rows below the missing
// pages row move up by its 89 pixels: collate from 384 to 295, scale from 794 to 705, and the
// panel ends at 736 instead of 825.
TEST_F(PrintSetupWindowTest, PrintSetupModeShowsSaveAndMovesTheRowsUp)
{
    ScriptedSetup setup;
    setup.m_params.flags = PD_PRINTSETUP | PD_SHOWMARGINS | PD_SHOWSCALE;
    std::string caption;
    // These start with the opposite of the expected values, so the checks fail if the script never
    // ran.
    bool range = true, pages = true, toFile = true;
    RECT collate{}, scale{};
    int panel = 0;
    setup.script = [&](ScriptedSetup& s) {
        caption = dynamic_cast<CCButton*>(s.Control(IDC_PS_PRINT))->GetCaption().GetText();
        range = s.Control(IDC_PS_RANGE) != nullptr;
        // The pages row counts as gone only when both its box and its label are missing.
        pages = s.Control(IDC_PS_PAGES) != nullptr || s.LabelRect("Страницы:").right != 0;
        toFile = s.Control(IDC_PS_TOFILE) != nullptr;
        // Scrolled to the top: rows at their panel places.
        collate = s.Placed(IDC_PS_COLLATE);
        scale = s.Placed(IDC_PS_SCALEBOX);
        panel = s.PanelHeight();
        s.Click(IDC_PS_CANCEL);
    };
    // The modal result is 2 for Cancel and 1 for the OK button, here and in the tests below.
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_EQ(caption, "Сохранить");
    EXPECT_FALSE(range);
    EXPECT_FALSE(pages);
    EXPECT_FALSE(toFile);
    EXPECT_EQ(collate.top, 384 - 89);
    EXPECT_EQ(scale.top, 794 - 89);
    EXPECT_EQ(panel, 825 - 89);
}

// Leaving out the margins and scale groups takes 119 and 89 off the full panel height of 825,
// which leaves 617. The rows above them keep their places.
TEST_F(PrintSetupWindowTest, HiddenGroupsShortenThePanel)
{
    // Printing (not set-up) with the pages row, without margins and scale.
    ScriptedSetup setup;
    setup.m_params.flags = PD_NOSELECTION | PD_NOCURRENTPAGE;
    RECT paper{}, pagesBox{};
    int panel = 0;
    bool margins = true;
    setup.script = [&](ScriptedSetup& s) {
        paper = s.Placed(IDC_PS_PAPER);
        pagesBox = s.Placed(IDC_PS_PAGES);
        margins = s.Control(IDC_PS_MARGINS) != nullptr;
        panel = s.PanelHeight();
        s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_EQ(pagesBox.top, 355);
    EXPECT_EQ(paper.top, 498);
    EXPECT_FALSE(margins);
    EXPECT_EQ(panel, 825 - 119 - 89);
}

// With no owner view there is no preview, so the window opens at its small size and the panel,
// being taller than the client area, has to scroll.
TEST_F(PrintSetupWindowTest, WithoutAViewTheWindowIsSmallAndSendsNothing)
{
    ScriptedSetup setup;
    setup.m_params.flags = PD_SHOWMARGINS;
    RECT client{};
    bool scrollable = false;
    setup.script = [&](ScriptedSetup& s) {
        GetClientRect(s.m_hWnd, &client);
        scrollable = s.PanelHeight() > client.bottom;
        // A change of orientation would be sent to a view. Here it has to pass without one.
        s.Choose(IDC_PS_ORIENTATION, "2");
        s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_EQ(client.right, 490);
    EXPECT_EQ(client.bottom, 540);
    EXPECT_TRUE(scrollable);
    EXPECT_EQ(FakePreview::made, 0);
    EXPECT_EQ(setup.Preview(), nullptr);
}

TEST_F(PrintSetupWindowTest, OkHandsTheChosenPrinterAndSettingsToTheCaller)
{
    ScriptedSetup setup;
    setup.m_params.flags = PD_SHOWMARGINS | PD_SHOWSCALE;
    setup.m_params.marginPreset = 1;
    setup.script = [&](ScriptedSetup& s) {
        s.Choose(IDC_PS_PRINTER, "offline");
        // Covers the odd forms of a page list in one string: 5-3 is turned round to 3-5, the empty
        // entry between the two semicolons is dropped, and 9- without an end becomes the single
        // page 9.
        s.Type(IDC_PS_PAGES, "5-3, 7;;9-");
        s.Type(IDC_PS_COPIES, "3");
        s.Choose(IDC_PS_COLLATE, "1");
        s.Choose(IDC_PS_ORIENTATION, "2");
        s.Choose(IDC_PS_MARGINS, "0");  // the user's values: the preset's so far
        // The box takes centimetres with a decimal comma, and the record keeps hundredths of a
        // millimetre: 1,5 becomes 1500.
        s.Type(IDC_PS_MARGINLEFT, "1,5");
        s.Choose(IDC_PS_SCALE, "4");
        s.Type(IDC_PS_SCALEBOX, "150");
        s.Click(IDC_PS_PRINT);
    };
    // Stops the test on any other result, because the checks below only make sense for a record
    // that OK has filled in.
    ASSERT_EQ(setup.DoModal(), 1);
    const PrintParams& p = setup.m_params;
    EXPECT_EQ(GetDevNamesDevice(p.hDevNames), CString("offline"));
    // Zero means the record now owns its blocks, and the next check shows that the dialog's own
    // handle is the same block and not a second copy.
    EXPECT_EQ(p.borrowedHandles, 0);
    EXPECT_EQ(setup.m_hDevMode, p.hDevMode);
    EXPECT_EQ(GetDevModeField(p.hDevMode, DM_COPIES), 3);
    EXPECT_EQ(GetDevModeField(p.hDevMode, DM_ORIENTATION), DMORIENT_LANDSCAPE);
    EXPECT_EQ(GetDevModeField(p.hDevMode, DM_COLLATE), 1);
    // Neither flag was set on the way in. They come from the typed page list and the collate
    // choice.
    EXPECT_TRUE(p.flags & PD_PAGENUMS);
    EXPECT_TRUE(p.flags & PD_COLLATE);
    EXPECT_EQ(PagePairs(p), (Pairs{{3, 5}, {7, 7}, {9, 9}}));
    EXPECT_EQ(p.marginPreset, 0);
    EXPECT_EQ(p.marginLeft, 1500);
    EXPECT_EQ(p.marginRight, 0);  // the user's stored value
    EXPECT_EQ(p.scaleMode, 4);
    EXPECT_EQ(p.scale, 150);
}

// Changes the printer, orientation, copies, pages and margins before cancelling. The checks look
// at the handles and also inside the blocks, since an edit made in place would leave the handles
// equal.
TEST_F(PrintSetupWindowTest, CancelLeavesTheRecordAsGiven)
{
    ScriptedSetup setup;
    HGLOBAL names = nullptr, mode = nullptr;
    ASSERT_TRUE(GetPrinterDevice("pdfq", &names, &mode));
    setup.m_params.hDevNames = names;
    setup.m_params.hDevMode = mode;
    const CGPageRange given[2] = {{1, 3}, {5, 5}};
    setup.m_params.SetPageRanges(given, 2);
    setup.m_params.flags = PD_PAGENUMS | PD_SHOWMARGINS;
    setup.m_params.marginPreset = 2;
    // Read before the window opens, because the queue's default number of copies is not assumed.
    const int copiesGiven = GetDevModeField(mode, DM_COPIES);
    std::string shownPages;
    setup.script = [&](ScriptedSetup& s) {
        shownPages = dynamic_cast<CCTextBox*>(s.Control(IDC_PS_PAGES))->GetText().GetText();
        s.Choose(IDC_PS_PRINTER, "offline");
        s.Choose(IDC_PS_ORIENTATION, "2");
        s.Type(IDC_PS_COPIES, "7");
        s.Type(IDC_PS_PAGES, "2");
        s.Choose(IDC_PS_MARGINS, "3");
        s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_EQ(shownPages, "1-3,5");
    EXPECT_EQ(setup.m_params.hDevNames, names);
    EXPECT_EQ(setup.m_params.hDevMode, mode);
    EXPECT_EQ(GetDevModeField(mode, DM_COPIES), copiesGiven);
    EXPECT_NE(GetDevModeField(mode, DM_ORIENTATION), DMORIENT_LANDSCAPE);
    EXPECT_EQ(PagePairs(setup.m_params), (Pairs{{1, 3}, {5, 5}}));
    EXPECT_EQ(setup.m_params.flags, PD_PAGENUMS | PD_SHOWMARGINS);
    EXPECT_EQ(setup.m_params.marginPreset, 2);
    // The per-printer blocks went with the window; the caller's are intact.
    EXPECT_NE(GlobalSize(names), 0u);
    EXPECT_EQ(GetDevNamesDevice(names), CString("pdfq"));
}

// The device names come from one printer and the settings from another. Such a pair is not used
// even in part: the window opens on the default printer, and OK returns that printer's names.
TEST_F(PrintSetupWindowTest, BlocksThatDoNotBelongTogetherFallBackToTheDefaultPrinter)
{
    ScriptedSetup setup;
    HGLOBAL names = nullptr, mode = nullptr;
    // A null output pointer asks for one of the two blocks only, which is how the mismatched pair
    // is built.
    ASSERT_TRUE(GetPrinterDevice("offline", &names, nullptr));
    ASSERT_TRUE(GetPrinterDevice("PDF", nullptr, &mode));
    setup.m_params.hDevNames = names;
    setup.m_params.hDevMode = mode;
    // Zero gives both blocks to the record, so the test does not free them itself.
    setup.m_params.borrowedHandles = 0;
    std::string chosen;
    setup.script = [&](ScriptedSetup& s) {
        chosen = s.m_printerSelector->GetText().GetText();
        s.Click(IDC_PS_PRINT);
    };
    ASSERT_EQ(setup.DoModal(), 1);
    EXPECT_EQ(chosen, "pdfq");
    EXPECT_EQ(GetDevNamesDevice(setup.m_params.hDevNames), CString("pdfq"));
}

TEST_F(PrintSetupWindowTest, TheViewHearsEveryChangeAndRepaginatesBeforeTheMessageReturns)
{
    CGWnd top;
    ASSERT_TRUE(CreateTop(top, WS_POPUP | WS_VISIBLE));
    // A view deletes itself with its window.
    auto* owned = new PagingView;
    // The reference is good only until `top` is destroyed, so the checks that use it come before
    // that call.
    PagingView& view = *owned;
    ASSERT_TRUE(view.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80, &top, 0xE900));
    ScriptedSetup setup;
    setup.m_params.owner = &view;
    setup.m_params.flags = PD_SHOWMARGINS | PD_SHOWSCALE | PD_NOSELECTION;
    setup.m_params.marginPreset = 1;
    // Opening the window sends no message, so the view needs a page count beforehand. Without this
    // call the first text read would not be "из 4". The null block counts as portrait.
    view.Paginate(nullptr, 29700, 1910, 1910);
    std::string before, afterLandscape, afterMargins;
    int sentByOpening = -1, sentByCollate = -1, sentByOrientation = -1;
    bool rowShown = false, rowHiddenWhenNarrow = true;
    int previewPage = 0;
    setup.script = [&](ScriptedSetup& s) {
        // The counters are read straight after each step, which ties a message to the choice that
        // caused it. A message that was only posted would not be counted yet.
        sentByOpening = view.received;
        before = s.PageCountText().GetText();
        rowShown = s.PageRowShown();
        s.Choose(IDC_PS_COLLATE, "1");  // a change the view does not hear of
        sentByCollate = view.received;
        s.Choose(IDC_PS_ORIENTATION, "2");
        sentByOrientation = view.received;
        afterLandscape = s.PageCountText().GetText();
        s.Choose(IDC_PS_MARGINS, "2");
        afterMargins = s.PageCountText().GetText();
        s.Choose(IDC_PS_SCALE, "2");
        s.Type(IDC_PS_PAGES, "2-3");
        // The page box shows that page in the preview.
        CGWnd* box = s.Control(IDC_PS_PREVIEWPAGE);
        dynamic_cast<CSpinnerBox*>(box)->SetIntegerValue(2, true);
        // The spin notification is built and sent by hand, with the box as its source, so that the
        // window reacts as it does to a user turning the pages.
        NMHDR note{box->m_hWnd, IDC_PS_PREVIEWPAGE, static_cast<UINT>(CGN_SPINCHANGED)};
        SendMessageA(s.m_hWnd, WM_NOTIFY, IDC_PS_PREVIEWPAGE, reinterpret_cast<LPARAM>(&note));
        previewPage = static_cast<int>(s.Preview()->CurrentPage());
        // A window narrower than 700 hides the page row.
        SetWindowPos(s.m_hWnd, nullptr, 0, 0, 650, 600, SWP_NOMOVE | SWP_NOZORDER);
        rowHiddenWhenNarrow = !s.PageRowShown() && !IsWindowVisible(box->m_hWnd);
        s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_EQ(FakePreview::made, 1);
    EXPECT_EQ(sentByOpening, 0);  // filling the selectors sends nothing
    EXPECT_EQ(sentByCollate, 0);
    EXPECT_EQ(sentByOrientation, 1);
    EXPECT_EQ(before, "из 4");  // portrait A4, normal margins: 36 rows a page
    // Landscape with the normal margins: 21 cm less 3.82 cm of margins
    // holds 24 rows of 7 mm, so 120 rows take 5 pages.
    EXPECT_EQ(afterLandscape, "из 5");
    EXPECT_EQ(afterMargins, "из 6");  // wide margins: 22 rows a page
    EXPECT_EQ(view.lastScaleMode, 2);
    EXPECT_TRUE(view.lastPages.empty());  // a typed page list alone sends nothing
    EXPECT_TRUE(rowShown);
    EXPECT_TRUE(rowHiddenWhenNarrow);
    EXPECT_EQ(previewPage, 2);
    // Destroys the child view along with its parent, and the view then deletes itself. It must not
    // be touched after this.
    top.DestroyWindow();
}

// Two ways of having no properties to show: no entry selected in the list, and a queue removed
// from the server while the window still lists it. Each must give exactly one error box and leave
// the window usable, so Cancel still ends it with 2.
TEST_F(PrintSetupWindowTest, PropertiesThatCannotBeShownShowTheFailureBox)
{
    const struct {
        const char* what;
        std::function<void(ScriptedSetup&)> fail;
    } cases[] = {
        {"no printer chosen", [](ScriptedSetup& s) { s.m_printerSelector->ResetContent(); }},
        {"the printer gone from the list",
         [this](ScriptedSetup& s) {
             // A failed ASSERT inside a lambda leaves only that lambda. The script carries on with
             // its clicks, and the window still closes.
             ASSERT_EQ(std::string(s.m_printerSelector->GetText().GetText()), "pdfq");
             ASSERT_TRUE(cups.Admin({"lpadmin", "-x", "pdfq"}));
         }},
    };
    for (const auto& c : cases) {
        MessageBoxRecorder boxes;
        ScriptedSetup setup;
        setup.script = [&](ScriptedSetup& s) {
            c.fail(s);
            s.Click(IDC_PS_PROPERTIES);
            s.Click(IDC_PS_CANCEL);
        };
        EXPECT_EQ(setup.DoModal(), 2) << c.what;
        ASSERT_EQ(MessageBoxRecorder::boxes.size(), 1u) << c.what;
        EXPECT_EQ(MessageBoxRecorder::boxes[0].text, "Не удалось отобразить страницу свойств принтера.");
        EXPECT_EQ(MessageBoxRecorder::boxes[0].caption, "Свойства принтера.");
        EXPECT_TRUE(MessageBoxRecorder::boxes[0].type & MB_ICONERROR);
    }
}

// Follows copies, orientation and paper from the printer's own sheet into the window's fields,
// then into the visible boxes, and after OK into the record's block.
TEST_F(PrintSetupWindowTest, ThePrinterPropertiesComeBackIntoTheSettings)
{
    MessageBoxRecorder boxes;
    ScriptedSetup setup;
    int copies = 0, orientation = 0, paper = 0, width = 0, height = 0;
    std::string copiesShown, paperChosen;
    setup.script = [&](ScriptedSetup& s) {
        // What the user does in the printer's sheet.
        s.dialogSteps.push_back([](HWND sheet) {
            SetDlgItemTextA(sheet, print::kSheetCopies, "4");
            SendDlgItemMessageA(sheet, print::kSheetLandscape, BM_CLICK, 0, 0);
            // Starting at -1 searches the list from its first item, and the index found is what
            // CB_SETCURSEL needs.
            const auto letter = SendDlgItemMessageA(sheet, print::kSheetPaper, CB_FINDSTRINGEXACT,
                                                    static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Letter"));
            SendDlgItemMessageA(sheet, print::kSheetPaper, CB_SETCURSEL, static_cast<WPARAM>(letter), 0);
            SendDlgItemMessageA(sheet, IDOK, BM_CLICK, 0, 0);
        });
        s.Click(IDC_PS_PROPERTIES);
        copies = s.m_copies;
        orientation = s.m_orientation;
        paper = s.m_paperCode;
        width = s.m_paperWidth;
        height = s.m_paperHeight;
        copiesShown = s.Box(IDC_PS_COPIES)->GetText().GetText();
        paperChosen = s.Selector(IDC_PS_PAPER)->GetText().GetText();
        s.Click(IDC_PS_PRINT);
    };
    ASSERT_EQ(setup.DoModal(), 1);
    EXPECT_TRUE(MessageBoxRecorder::boxes.empty());
    EXPECT_EQ(copies, 4);
    EXPECT_EQ(copiesShown, "4");
    EXPECT_EQ(orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(paper, DMPAPER_LETTER);
    EXPECT_EQ(paperChosen, std::to_string(DMPAPER_LETTER));
    // The sheet's size, not one the window's own events cleared on the way.
    EXPECT_EQ(width, 2159);
    EXPECT_EQ(height, 2794);
    EXPECT_EQ(GetDevModeField(setup.m_params.hDevMode, DM_COPIES), 4);
    EXPECT_EQ(GetDevModeField(setup.m_params.hDevMode, DM_ORIENTATION), DMORIENT_LANDSCAPE);
    EXPECT_EQ(GetDevModeField(setup.m_params.hDevMode, DM_PAPERSIZE), DMPAPER_LETTER);
}

TEST_F(PrintSetupWindowTest, CancelInThePrinterPropertiesChangesNothing)
{
    MessageBoxRecorder boxes;
    ScriptedSetup setup;
    int orientation = 0, copies = 0;
    bool blockKept = false;
    setup.script = [&](ScriptedSetup& s) {
        // The window keeps one settings block per printer, found by the position of the printer in
        // the list.
        HGLOBAL mode = s.m_printers[static_cast<size_t>(s.m_printerSelector->GetCurSel())]->hDevMode;
        const size_t size = GlobalSize(mode);
        // Copies the full size of the block, not just the named DEVMODE fields, so that a change
        // in driver data behind them is noticed as well.
        std::vector<BYTE> before(size);
        std::memcpy(before.data(), GlobalLock(mode), size);
        GlobalUnlock(mode);
        s.dialogSteps.push_back([](HWND sheet) {
            SetDlgItemTextA(sheet, print::kSheetCopies, "8");
            SendDlgItemMessageA(sheet, print::kSheetLandscape, BM_CLICK, 0, 0);
            SendDlgItemMessageA(sheet, IDCANCEL, BM_CLICK, 0, 0);
        });
        s.Click(IDC_PS_PROPERTIES);
        // Locks the block again for a current pointer, as the earlier one is not valid after the
        // unlock.
        blockKept = std::memcmp(before.data(), GlobalLock(mode), size) == 0;
        GlobalUnlock(mode);
        orientation = s.m_orientation;
        copies = s.m_copies;
        s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    EXPECT_TRUE(MessageBoxRecorder::boxes.empty());
    EXPECT_TRUE(blockKept);
    EXPECT_EQ(orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(copies, 1);
}

// A queue may offer paper with codes that only it knows. Checks that such a code can be chosen,
// brings its real size with it, and still gives that size when a device context is made from the
// returned block.
TEST_F(PrintSetupWindowTest, AQueuesOwnPaperSizesWhatIsPrinted)
{
    if (!cups.AddCupsPdfQueue("cpdf"))
        GTEST_SKIP() << cups.Error();
    ScriptedSetup setup;
    int offered = 0, listed = 0, width = 0, height = 0;
    std::string ra4;
    setup.script = [&](ScriptedSetup& s) {
        s.Choose(IDC_PS_PRINTER, "cpdf");
        // With no output buffer the call returns just the number of papers.
        offered = DeviceCapabilitiesA("cpdf", "", DC_PAPERS, nullptr, nullptr);
        CPSComboBox* paper = s.Selector(IDC_PS_PAPER);
        listed = paper->GetList()->GetCount();
        // The queue's RA4 has a code of the queue's own.
        for (int i = 0; i < listed; ++i)
            if (std::string(paper->GetItemText(i, 0).GetText()).rfind("RA4\r\n", 0) == 0)
                ra4 = paper->GetItemText(i, 1).GetText();
        ASSERT_FALSE(ra4.empty());
        s.Choose(IDC_PS_PAPER, ra4.c_str());
        width = s.m_paperWidth;
        height = s.m_paperHeight;
        s.Click(IDC_PS_PRINT);
    };
    ASSERT_EQ(setup.DoModal(), 1);
    EXPECT_EQ(listed, offered + 1);  // and the custom size
    EXPECT_GE(std::stoi(ra4), DMPAPER_USER);
    EXPECT_EQ(width, 2150);
    EXPECT_EQ(height, 3050);
    // The chosen settings give pages of that size.
    auto* mode = static_cast<DEVMODEA*>(GlobalLock(setup.m_params.hDevMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->dmPaperSize, std::stoi(ra4));
    // The block must stay locked while the device context is made from it, so the unlock comes
    // after this call.
    HDC dc = CreateICA(nullptr, "cpdf", nullptr, mode);
    GlobalUnlock(setup.m_params.hDevMode);
    ASSERT_NE(dc, nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    // Converts tenths of a millimetre to pixels at 254 tenths to the inch. At 300 dpi, 2150 would
    // give about 2539.4, so one pixel is allowed for rounding.
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), 2150 * dpi / 254.0, 1.0);
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), 3050 * dpi / 254.0, 1.0);
    DeleteDC(dc);
}

TEST_F(PrintSetupWindowTest, OkWithoutAPrinterEntryFails)
{
    ScriptedSetup setup;
    setup.script = [&](ScriptedSetup& s) {
        s.m_printerSelector->ResetContent();
        s.Click(IDC_PS_PRINT);
    };
    // An OK that has no printer to hand over ends with an error code instead of 1 or 2, and the
    // record's names stay null.
    EXPECT_EQ(setup.DoModal(), static_cast<int>(E_FAIL));
    EXPECT_EQ(setup.m_params.hDevNames, nullptr);
}

namespace {

// Presses a button of the print-setup window titled "Выбор" once the
// window is up: the message waits in the queue until the modal loop runs.
class Presser : public CGWnd {
public:
    static constexpr UINT kPress = WM_USER + 501;
    std::string printer;
    std::string title = "Выбор";

protected:
    // wParam carries the id of the button to press. If no print-setup window has the wanted title,
    // nothing is pressed and the message still counts as handled.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kPress) {
            HWND setup = FindWindowA(nullptr, title.c_str());
            if (auto* window = dynamic_cast<CPrintSetup*>(CGWnd::FromHandle(setup))) {
                // An empty name leaves the window's own selection alone. A name that has been set
                // stays in force for later presses.
                if (!printer.empty() && window->m_printerSelector) {
                    window->m_printerSelector->SelectString(printer.c_str());
                    // Tells the window about the new selection as the list itself would, so that
                    // it switches to that printer before the button is pressed.
                    SendMessageA(setup, WM_COMMAND, MAKEWPARAM(IDC_PS_PRINTER, CBN_SELENDOK), 0);
                }
                SendMessageA(setup, WM_COMMAND, MAKEWPARAM(static_cast<UINT>(wParam), 0), 0);
            }
            return 0;
        }
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

// Runs the same record twice, first cancelled and then saved, to show when its blocks change and
// who owns them afterwards.
TEST_F(PrintSetupWindowTest, TheRunnerHandsTheChosenBlocksToTheCallersRecord)
{
    Presser presser;
    ASSERT_TRUE(CreateTop(presser));
    HGLOBAL appNames = nullptr, appMode = nullptr;
    ASSERT_TRUE(GetPrinterDevice("pdfq", &appNames, &appMode));
    {
        // Cancel: the record keeps the application's borrowed blocks.
        PrintParams params;
        params.title = "Выбор";
        params.flags = PD_PRINTSETUP;
        params.hDevNames = appNames;
        params.hDevMode = appMode;
        params.borrowedHandles = 1;
        // Posted before the window is run, since RunPrintSetup returns only once the window has
        // closed.
        PostMessageA(presser.m_hWnd, Presser::kPress, IDC_PS_CANCEL, 0);
        EXPECT_EQ(RunPrintSetup(params, &presser), 2);
        EXPECT_EQ(params.hDevNames, appNames);
        // Save on another printer: the record owns that printer's blocks.
        presser.printer = "offline";
        PostMessageA(presser.m_hWnd, Presser::kPress, IDC_PS_PRINT, 0);
        EXPECT_EQ(RunPrintSetup(params, &presser), 1);
        EXPECT_EQ(GetDevNamesDevice(params.hDevNames), CString("offline"));
        EXPECT_EQ(params.borrowedHandles, 0);
        EXPECT_EQ(params.title, CString("Выбор"));
        // The window disabled its owner only while it ran.
        EXPECT_TRUE(IsWindowEnabled(presser.m_hWnd));
    }
    // The caller's old blocks were only borrowed and are still there.
    EXPECT_EQ(GetDevNamesDevice(appNames), CString("pdfq"));
    // The test made these blocks and only lent them. They are freed here, after the record has
    // gone out of scope.
    FreeGlobalBlock(appNames);
    FreeGlobalBlock(appMode);
    presser.DestroyWindow();
}

namespace {

// A view that prints one line of text on a page.
class OneLineView : public CGView {
public:
    // Hands the job to the print-setup window. A cancelled window makes this false, and the view
    // then prints nothing.
    BOOL OnPreparePrinting(CGPrintInfo* info) override { return PrintSetupFromInfo(info); }
    void OnPrint(CGDC* dc, CGPrintInfo*) override
    {
        HFONT font = CreateFontA(-60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Liberation Sans");
        HGDIOBJ old = SelectObject(dc->m_hDC, font);
        TextOutA(dc->m_hDC, 200, 200, "Chosen in the window", 20);
        // The old font goes back first, because GDI does not delete an object that is still
        // selected into a device context.
        SelectObject(dc->m_hDC, old);
        DeleteObject(font);
    }
};

}  // namespace

TEST_F(PrintSetupWindowTest, ViewPrintSetupAndPrintingGoThroughTheWindow)
{
    // mkdtemp writes the final name into this array, so it must be writable and cannot be a string
    // literal.
    char folder[] = "/tmp/printsetup-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("TAVRO_PDF_FOLDER", folder, 1);
    InstallPrintSetupWindow();
    CGWinApp app;
    Presser presser;
    ASSERT_TRUE(CreateTop(presser));
    // FindWindowA compares the full title, so this text must stay equal to the one the window
    // shows.
    presser.title = "Праметры печати";  // the record's own title
    auto view = std::make_unique<OneLineView>();
    // The unique_ptr owns this view, so it must not delete itself as well.
    view->m_autoDelete = FALSE;

    // Print setup: the application takes the printer chosen in the window.
    presser.printer = "offline";
    PostMessageA(presser.m_hWnd, Presser::kPress, IDC_PS_PRINT, 0);
    EXPECT_TRUE(view->DoPrintSetup());
    EXPECT_EQ(GetDevNamesDevice(app.m_hDevNames), CString("offline"));

    // Printing through the window onto the PDF printer.
    presser.printer = "PDF";
    PostMessageA(presser.m_hWnd, Presser::kPress, IDC_PS_PRINT, 0);
    EXPECT_TRUE(view->DoFilePrint(FALSE));
    std::string pdf;
    // The folder is new, so what is found in it is the job just printed.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        pdf = e.path().string();
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(testsupport::PdfPageCount(pdf), 1);
    EXPECT_NE(testsupport::PdfText(pdf).find("Chosen in the window"), std::string::npos);

    // Cancelled in the window: nothing is printed.
    std::filesystem::remove(pdf);
    PostMessageA(presser.m_hWnd, Presser::kPress, IDC_PS_CANCEL, 0);
    EXPECT_FALSE(view->DoFilePrint(FALSE));
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    view.reset();
    presser.DestroyWindow();
    // The runner and the environment variable last for the whole process. Both are cleared so that
    // later tests do not open this window or print into a removed folder.
    SetPrintSetupRunner(nullptr);
    unsetenv("TAVRO_PDF_FOLDER");
    std::filesystem::remove_all(folder);
}

namespace {

// A view of three printed pages.
class ThreePageView : public CGView {
public:
    BOOL OnPreparePrinting(CGPrintInfo* info) override { return PrintSetupFromInfo(info); }
    // The count the embedded preview is expected to report as its last page.
    int32_t GetLastPage(CGPrintInfo*) override { return 3; }
    void OnPrint(CGDC*, CGPrintInfo*) override {}
};

}  // namespace

// With the framework's print preview installed, the window shows the view's
// pages in a bordered child and the page box turns them.
TEST_F(PrintSetupWindowTest, TheEmbeddedPreviewIsTheFrameworksPrintPreview)
{
    // Takes the place of the fake factory set in SetUp. TearDown puts back the one from before
    // both.
    InstallPrintSetupPreview();
    CGWnd top;
    ASSERT_TRUE(CreateTop(top, WS_POPUP | WS_VISIBLE));
    auto* view = new ThreePageView;  // deletes itself with its window
    // The view is 0xE901 here because the preview pane is expected to carry 0xE900.
    ASSERT_TRUE(view->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80, &top, 0xE901));
    ScriptedSetup setup;
    setup.m_params.owner = view;
    HWND pane = nullptr;
    unsigned last = 0, shown = 0;
    bool isPreview = false;
    int id = 0;
    setup.script = [&](ScriptedSetup& s) {
        ASSERT_NE(s.Preview(), nullptr);
        // Kept outside the script so that the handle can be tested again once the window has
        // closed.
        pane = s.Preview()->Window();
        id = GetDlgCtrlID(pane);
        isPreview = dynamic_cast<CGPreviewView*>(CGWnd::FromHandle(pane)) != nullptr;
        last = s.Preview()->LastPage();
        CGWnd* box = s.Control(IDC_PS_PREVIEWPAGE);
        dynamic_cast<CSpinnerBox*>(box)->SetIntegerValue(3, true);
        NMHDR note{box->m_hWnd, IDC_PS_PREVIEWPAGE, static_cast<UINT>(CGN_SPINCHANGED)};
        SendMessageA(s.m_hWnd, WM_NOTIFY, IDC_PS_PREVIEWPAGE, reinterpret_cast<LPARAM>(&note));
        shown = s.Preview()->CurrentPage();
        s.Click(IDC_PS_CANCEL);
    };
    EXPECT_EQ(setup.DoModal(), 2);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(isPreview);
    EXPECT_EQ(id, 0xE900);
    EXPECT_FALSE(IsWindow(pane));  // closed with the window
    EXPECT_EQ(last, 3u);
    EXPECT_EQ(shown, 3u);
    // Also ends the view, which goes with its parent window.
    top.DestroyWindow();
}
