// The designer's windows in the test process on the headless display,
// against the test cluster: the main frame's tool bars, zoom box and error
// list, the document windows with their rulers, splitters and the question
// on closing, the file commands, the template dialog's table and the
// per-workstation print record.
#include "windows_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "designer/childframe.h"
#include "designer/errorlist.h"
#include "designer/mainframe.h"
#include "designer/message_windows.h"
#include "designer/panes.h"
#include "designer/printsettings.h"
#include "designer/saveopen.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/commctrl.h"
#include "report/reportview.h"
#include "report/templateview.h"
#include "support/odbc_query.h"
#include "tests/ui/framework/scripted_dialog.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/statusbar.h"

using namespace designertest;

TEST_F(Windows, TheMainFrameHasItsBarsAndTheZoomBoxFollowsTheView)
{
    // The floating palette is made once the window is up.
    EXPECT_TRUE(PumpUntil([&] { return frame->ToolBar(3) != nullptr; }));
    for (int bar = 1; bar <= 4; ++bar)
        EXPECT_NE(frame->ToolBar(bar), nullptr) << bar;
    // The objects bar ends with the keep button; the standard bar has the
    // zoom box last.
    // The status bar's pictures come from the standard strip.
    EXPECT_EQ(frame->StatusBar()->GetImageResource(), CBv_MainFrame::kStatusBarStrip);
    CToolBar* objects = frame->ToolBar(2);
    EXPECT_EQ(objects->GetItem(objects->GetItemCount() - 1).id, 40073);
    CToolBar* standard = frame->ToolBar(1);
    EXPECT_EQ(standard->GetItem(standard->GetItemCount() - 1).id, static_cast<int>(CBv_MainFrame::kZoomBoxId));
    CCComboBox* zoom = frame->ZoomBox();
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetCount(), 10);
    // A listed zoom selects its entry, another is added and selected.
    frame->SetZoomText(75);
    EXPECT_STREQ(zoom->GetItemText(zoom->GetCurSel(), 0), "75 %");
    frame->SetZoomText(80);
    EXPECT_EQ(zoom->GetCount(), 11);
    EXPECT_STREQ(zoom->GetItemText(zoom->GetCurSel(), 0), "80 %");
    // Choosing "50 %" zooms the view and then the frame's rulers.
    app.OnFileNew();
    CBv_ChildFrame* child = frame->ActiveDocument();
    ASSERT_NE(child, nullptr);
    zoom->SetCurSel(7);
    frame->OnZoomChosen();
    EXPECT_EQ(child->View()->Doc().GetZoom(), 50);
    EXPECT_EQ(child->HorizontalRuler()->FontScale(), 50);
    EXPECT_STREQ(zoom->GetItemText(zoom->GetCurSel(), 0), "50 %");
    // Above 100 % the rulers keep their 100 % font.
    zoom->SetCurSel(2);
    frame->OnZoomChosen();
    EXPECT_EQ(child->View()->Doc().GetZoom(), 200);
    EXPECT_EQ(child->VerticalRuler()->FontScale(), 100);
}

TEST_F(Windows, ToolBarButtonsAskTheActiveView)
{
    CToolBar* layout = frame->ToolBar(4);
    ASSERT_NE(layout, nullptr);
    CGWnd* alignLeft = layout->GetItemControl(40023);
    ASSERT_NE(alignLeft, nullptr);
    frame->UpdateToolBarButtons();
    EXPECT_FALSE(IsWindowEnabled(alignLeft->GetSafeHwnd()));
    // Bar 1 before "Сохранить" is the frame's own: "Новый отчет" stays.
    frame->UpdateToolBarButtons();
    EXPECT_TRUE(IsWindowEnabled(frame->ToolBar(1)->GetItemControl(57600)->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowEnabled(frame->ToolBar(1)->GetItemControl(57603)->GetSafeHwnd()));
    app.OnFileNew();
    frame->UpdateToolBarButtons();
    EXPECT_TRUE(IsWindowEnabled(frame->ToolBar(1)->GetItemControl(57603)->GetSafeHwnd()));
}

TEST_F(Windows, ExportsWithoutAReportSayWhy)
{
    frame->OnExportCommand(40094);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0], "Запуск Excel/Internet explorer: Нет активного отчета");
    // The about command opens the about box (closed here by a message
    // taken in its loop).
    struct Closer : CGWnd {
        std::string seen;
        int tries = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_APP + 7) {
                if (auto* about = dynamic_cast<CR_DemoInfo*>(CGWnd::FromHandle(FindWindowA(nullptr, "О программе")))) {
                    seen = about->Values()[3].GetText();
                    about->EndDialog(IDOK);
                } else if (++tries < 200) {
                    PostMessageA(m_hWnd, message, wParam, lParam);
                }
                return 0;
            }
            return CGWnd::WindowProc(message, wParam, lParam);
        }
    } closer;
    ASSERT_TRUE(closer.CreateEx(0, "closer", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr));
    PostMessageA(closer.m_hWnd, WM_APP + 7, 0, 0);
    SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, 57664, 0);
    EXPECT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(closer.seen, "designer_windows");
    closer.DestroyWindow();
}

TEST_F(Windows, NewTemplateIsSavedUnderTheAskedNameAndKeepsItsCode)
{
    CBv_ChildFrame* child = NewModifiedTemplate();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsTemplateWindow());
    EXPECT_NE(child->HorizontalRuler(), nullptr);
    EXPECT_EQ(child->Splitter(true), nullptr);
    // The window says whose template it is: the program's title, then the
    // template's name once it has one.
    const auto caption = [&] {
        char text[100] = {};
        GetWindowTextA(child->GetSafeHwnd(), text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(caption(), "Генератор отчетных форм Tavro: Без имени");
    // Cancel in the dialog saves nothing.
    app.templateAnswer = false;
    app.OnFileSave();
    EXPECT_EQ(Count("SELECT count(*) FROM blankovar_templates"), 0);
    app.templateAnswer = true;
    app.templateName = "Продажи за день";
    app.OnFileSave();
    EXPECT_EQ(Query("SELECT name FROM blankovar_templates"), "Продажи за день\n");
    const std::string code = Query("SELECT code FROM blankovar_templates");
    EXPECT_EQ(std::string(child->m_templateCode.GetText()) + "\n", code);
    EXPECT_FALSE(child->View()->IsModified());
    EXPECT_EQ(caption(), "Генератор отчетных форм Tavro: Продажи за день");
    // Saving again asks nothing and keeps the code.
    child->TemplateView()->Doc().m_modified = 1;
    app.OnFileSave();
    EXPECT_EQ(app.templateAsks.size(), 2u);
    EXPECT_EQ(Count("SELECT count(*) FROM blankovar_templates"), 1);
    // Open of the same code (another letter case) activates the window.
    app.OnFileNew();
    const int windows = frame->GetChildCount();
    app.templateName = "Продажи за день";
    std::string lower = code.substr(0, code.size() - 1);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    app.templateCode = lower;
    app.OnFileOpen();
    EXPECT_EQ(frame->GetChildCount(), windows);
    EXPECT_EQ(frame->ActiveDocument(), child);
    // Another designer's start asks for it the same way.
    EXPECT_EQ(frame->FindTemplateWindow(lower.c_str()), child->GetSafeHwnd());
    EXPECT_EQ(SendMessageA(child->GetSafeHwnd(), CBv_MainFrame::kHoldsTemplateMessage, 0, 0), 0);
}

TEST_F(Windows, OpenReadsTheStoredTemplateIntoItsWindow)
{
    CBv_ChildFrame* first = NewModifiedTemplate();
    ASSERT_NE(first, nullptr);
    app.templateName = "Остатки";
    app.OnFileSave();
    const std::string code = first->m_templateCode.GetText();
    SendMessageA(first->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(frame->GetChildCount(), 0);
    app.templateCode = code;
    app.OnFileOpen();
    CBv_ChildFrame* opened = frame->ActiveDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened->m_templateCode, code.c_str());
    EXPECT_STREQ(opened->m_templateName, "Остатки");
    char title[100] = {};
    GetWindowTextA(opened->GetSafeHwnd(), title, sizeof title);
    EXPECT_STREQ(title, "Генератор отчетных форм Tavro: Остатки") << "the program's title, then the template's";
    // A template that cannot be read says so and opens nothing.
    Exec(connect, "ALTER TABLE blankovar_templates RENAME TO blankovar_templates_away");
    app.templateCode = "NOSUCH";
    app.OnFileOpen();
    Exec(connect, "ALTER TABLE blankovar_templates_away RENAME TO blankovar_templates");
    EXPECT_EQ(frame->GetChildCount(), 1);
    ASSERT_FALSE(app.messages.empty());
    EXPECT_NE(app.messages.back().find("NOSUCH"), std::string::npos);
}

TEST_F(Windows, ClosingAModifiedTemplateAsksAndAFailedSaveKeepsTheWindow)
{
    CBv_ChildFrame* child = NewModifiedTemplate();
    ASSERT_NE(child, nullptr);
    SetWindowTextA(child->GetSafeHwnd(), "Шаблон");
    // Cancel keeps it; the question names the window.
    app.answers = {IDCANCEL};
    EXPECT_EQ(child->QueryClose(), 0);
    ASSERT_EQ(app.questions.size(), 1u);
    EXPECT_EQ(app.questions[0], "Сохранение Шаблон: Сохранить изменения?");
    // Yes with a failing save: the edits stay, the view is shown again.
    app.answers = {IDYES};
    app.templateName = "Не сохранится";
    Exec(connect, "ALTER TABLE blankovar_templates RENAME TO blankovar_templates_away");
    EXPECT_EQ(child->QueryClose(), 0);
    Exec(connect, "ALTER TABLE blankovar_templates_away RENAME TO blankovar_templates");
    EXPECT_TRUE(child->View()->IsModified());
    EXPECT_TRUE(IsWindowVisible(child->View()->GetSafeHwnd()));
    // No closes without saving.
    app.answers = {IDNO};
    EXPECT_EQ(child->QueryClose(), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM blankovar_templates"), 0);
}

TEST_F(Windows, ClosingTheDesignerAsksOncePerModifiedTemplate)
{
    ASSERT_NE(NewModifiedTemplate(), nullptr);
    ASSERT_NE(NewModifiedTemplate(), nullptr);
    app.OnFileNew();  // unmodified: no question
    app.answers = {IDNO, IDCANCEL};
    SendMessageA(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(app.questions.size(), 2u);
    EXPECT_TRUE(IsWindow(frame->GetSafeHwnd()));
    EXPECT_EQ(frame->GetChildCount(), 3);
}

TEST_F(Windows, RulersKeepSixtyFourBandsAndLabelTheA4Page)
{
    app.OnFileNew();
    CBv_ChildFrame* child = frame->ActiveDocument();
    ASSERT_NE(child, nullptr);
    CBlankovarRuler* ruler = child->HorizontalRuler();
    ASSERT_NE(ruler, nullptr);
    ruler->ClearBands();
    for (int i = 0; i < CBlankovarRuler::kMaxBands; ++i)
        ASSERT_TRUE(ruler->InsertBand(i, 100, 50)) << i;
    EXPECT_FALSE(ruler->InsertBand(0, 100, 50));
    // The flag of 1144 and 1145 is the section's: vertical sections (bands
    // of columns) go to the horizontal ruler.
    int32_t band[3] = {0, 100, 50};
    EXPECT_EQ(SendMessageA(child->GetSafeHwnd(), 1144, 1, reinterpret_cast<LPARAM>(band)), 0);
    EXPECT_EQ(ruler->BandCount(), 64);
    SendMessageA(child->GetSafeHwnd(), 1145, 0, 0);
    EXPECT_EQ(ruler->BandCount(), 64);
    SendMessageA(child->GetSafeHwnd(), 1145, 1, 0);
    EXPECT_EQ(ruler->BandCount(), 0);
    EXPECT_EQ(SendMessageA(child->GetSafeHwnd(), 1144, 1, reinterpret_cast<LPARAM>(band)), 1);
    EXPECT_EQ(child->VerticalRuler()->BandCount(), 0);
    ruler->ClearBands();

    struct Marks {
        std::vector<int32_t> labels, ticks;
    };
    auto collect = [](CBlankovarRuler* r, int32_t length) {
        Marks m;
        r->CollectMarks(
            length,
            [](void* arg, const CBlankovarRuler::Mark& mark) {
                auto* out = static_cast<Marks*>(arg);
                (mark.kind ? out->ticks : out->labels).push_back(mark.position);
            },
            &m);
        return m;
    };
    // Across an A4 page: labels 0 to 21 (and the step before the start).
    const int32_t width = ruler->PositionToPixel(21000);
    Marks across = collect(ruler, width);
    ASSERT_GE(across.labels.size(), 22u);
    EXPECT_EQ(across.labels.front(), -1000);
    EXPECT_EQ(across.labels.back(), 21000);
    for (const int32_t t : across.ticks)
        EXPECT_NE(t % 1000, 0) << t;
    // The vertical ruler leaves out the tick at the paper's height.
    CBlankovarRuler* down = child->VerticalRuler();
    Marks page = collect(down, down->PositionToPixel(30000));
    EXPECT_EQ(std::count(page.ticks.begin(), page.ticks.end(), 29700), 0);
    EXPECT_EQ(std::count(page.ticks.begin(), page.ticks.end(), 29750), 1);
    EXPECT_EQ(std::count(page.ticks.begin(), page.ticks.end(), 29500), 1);
    // A band's strip pushes the scale on: 1000 lies a strip further.
    const int32_t plain = down->PositionToPixel(1000);
    down->InsertBand(0, 500, 400);
    EXPECT_GT(down->PositionToPixel(1000), plain);
    EXPECT_EQ(down->PositionToPixel(400), ruler->PositionToPixel(400));
}

// Sections of both kinds added in the view: each ruler's scale stays over
// the cells it measures, the strips of the other kind leave it alone.
TEST_F(Windows, EachRulerFollowsTheSectionsOfItsAxis)
{
    app.OnFileNew();
    CBv_ChildFrame* child = frame->ActiveDocument();
    ASSERT_NE(child, nullptr);
    CBlankovarTemplateView* view = child->TemplateView();
    ASSERT_NE(view, nullptr);
    CBlankovarRuler* across = child->HorizontalRuler();
    CBlankovarRuler* down = child->VerticalRuler();
    const int32_t positions[] = {500, 1500, 2500, 3100, 4000, 9000};
    auto pixels = [](CBlankovarRuler* r, int32_t p) { return r->PositionToPixel(p) - r->PositionToPixel(0); };
    std::vector<int32_t> acrossBefore, downBefore;
    for (const int32_t p : positions) {
        acrossBefore.push_back(pixels(across, p));
        downBefore.push_back(pixels(down, p));
    }
    auto insert = [&](bool vertical, int32_t size) {
        LVSection record;
        record.size = size;
        const int32_t last = view->GetSectionCount(vertical) - 1;
        return SendMessageA(view->GetSafeHwnd(), 1144, MAKEWPARAM(vertical ? 1 : 0, static_cast<WORD>(last)),
                            reinterpret_cast<LPARAM>(&record));
    };
    // Two bands of rows (the answer is the new section's index): the left
    // ruler gets them, the top one is untouched.
    ASSERT_EQ(insert(false, 1000), 0);
    ASSERT_EQ(insert(false, 2000), 1);
    EXPECT_EQ(down->BandCount(), 2);
    EXPECT_EQ(across->BandCount(), 0);
    for (size_t i = 0; i < std::size(positions); ++i) {
        const int32_t p = positions[i];
        EXPECT_EQ(pixels(across, p), acrossBefore[i]) << p;
        EXPECT_EQ(pixels(down, p),
                  view->Doc().DocToScreen(false, p, 0, false) - view->Doc().DocToScreen(false, 0, 0, false))
            << p;
    }
    EXPECT_GT(pixels(down, 4000), downBefore[4]);
    // A band of columns: the top ruler now, and the left one keeps its two.
    ASSERT_EQ(insert(true, 3000), 0);
    EXPECT_EQ(across->BandCount(), 1);
    EXPECT_EQ(down->BandCount(), 2);
    for (size_t i = 0; i < std::size(positions); ++i) {
        const int32_t p = positions[i];
        EXPECT_EQ(pixels(across, p),
                  view->Doc().DocToScreen(true, p, 0, false) - view->Doc().DocToScreen(true, 0, 0, false))
            << p;
        EXPECT_EQ(pixels(down, p),
                  view->Doc().DocToScreen(false, p, 0, false) - view->Doc().DocToScreen(false, 0, 0, false))
            << p;
    }
    EXPECT_EQ(pixels(across, 2500), acrossBefore[2]);
    EXPECT_GT(pixels(across, 4000), acrossBefore[4]);
}

TEST_F(Windows, SplittersOfAReportWindowFreezeAndStopAtHalf)
{
    const uint32_t window = app.ReceiveHandOver(handover::kNewReportWindow, "");
    ASSERT_NE(window, 0u);
    auto* child = dynamic_cast<CBv_ChildFrame*>(CGWnd::FromHandle(reinterpret_cast<HWND>(window)));
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->Splitter(true), nullptr);
    ASSERT_NE(child->FixedPane(true), nullptr);
    CBlankovarView* view = child->ReportView();
    ASSERT_NE(view, nullptr);
    // The empty window says what it waits for.
    EXPECT_STREQ(view->m_waitText, CBlankovarApp::kWaitingForCaller);
    MoveWindow(child->GetSafeHwnd(), 0, 0, 600, 400, TRUE);
    RECT client{};
    GetClientRect(child->GetSafeHwnd(), &client);
    POINT origin{0, 0};
    ClientToScreen(child->GetSafeHwnd(), &origin);
    view->m_scrollX = 1234;
    // The first drag freezes the current scroll position (1178).
    SendMessageA(child->GetSafeHwnd(), 1176, static_cast<WPARAM>(origin.x + 100), 0);
    EXPECT_EQ(child->SplitX(), 100);
    EXPECT_EQ(view->m_frozenScrollX, 1234);
    view->m_scrollX = 99;
    SendMessageA(child->GetSafeHwnd(), 1176, static_cast<WPARAM>(origin.x + 150), 0);
    EXPECT_EQ(view->m_frozenScrollX, 1234);
    // Past half the window it stops at half; outside the client too.
    SendMessageA(child->GetSafeHwnd(), 1176, static_cast<WPARAM>(origin.x + 5000), 0);
    EXPECT_EQ(child->SplitX(), client.right / 2);
    SendMessageA(child->GetSafeHwnd(), 1177, static_cast<WPARAM>(origin.y + 5000), 0);
    EXPECT_EQ(child->SplitY(), client.bottom / 2);
    // Five pixels or less remove the pane.
    SendMessageA(child->GetSafeHwnd(), 1176, static_cast<WPARAM>(origin.x + 5), 0);
    EXPECT_EQ(child->SplitX(), 0);
    SendMessageA(child->GetSafeHwnd(), 1177, static_cast<WPARAM>(origin.y - 300), 0);
    EXPECT_EQ(child->SplitY(), 0);
    // The view sits right of and below the bars.
    SendMessageA(child->GetSafeHwnd(), 1176, static_cast<WPARAM>(origin.x + 120), 0);
    RECT viewRect{};
    GetWindowRect(view->GetSafeHwnd(), &viewRect);
    EXPECT_EQ(viewRect.left - origin.x, 120 + CBv_ChildFrame::kSplitterThickness);
    // The report window answers the frame's questions as one.
    EXPECT_EQ(SendMessageA(child->GetSafeHwnd(), CBv_ChildFrame::kIsTemplateWindowMessage, 0, 0), 0);
    EXPECT_EQ(child->QueryClose(), 1);
}

TEST_F(Windows, TheErrorListFollowsTheActiveReportWindow)
{
    const uint32_t window = app.ReceiveHandOver(handover::kNewReportWindow, "");
    ASSERT_NE(window, 0u);
    auto* child = dynamic_cast<CBv_ChildFrame*>(CGWnd::FromHandle(reinterpret_cast<HWND>(window)));
    ASSERT_NE(child, nullptr);
    CBlankovarView* view = child->ReportView();
    CErrorLog log;
    log.AddError("E001", "Отчет", 0, "a = 1 +");
    ASSERT_EQ(log.GetCount(), 1);
    // The report's own log comes back when the test ends: the report
    // deletes it.
    struct KeepLog {
        CErrorLog*& slot;
        CErrorLog* own;
        ~KeepLog() { slot = own; }
    } keep{view->Report().m_errorLog, view->Report().m_errorLog};
    view->Report().m_errorLog = &log;
    frame->OnReportFinished(view->GetSafeHwnd());
    CBv_DockErrorList* list = frame->ErrorList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Log(), &log);
    EXPECT_STREQ(CBv_DockErrorList::RowText(log, 0), "Отчет\\a = 1 +");
    EXPECT_EQ(list->RowPicture(0), 2);
    EXPECT_TRUE(frame->IsButtonChecked(40097));
    // Turning the button off removes the pane, on brings it back.
    frame->SetButtonChecked(40097, false);
    frame->OnToggleErrorList();
    EXPECT_EQ(frame->ErrorList(), nullptr);
    frame->SetButtonChecked(40097, true);
    frame->OnToggleErrorList();
    EXPECT_NE(frame->ErrorList(), nullptr);
    // A template window removes it and unchecks both buttons.
    app.OnFileNew();
    EXPECT_EQ(frame->ErrorList(), nullptr);
    EXPECT_FALSE(frame->IsButtonChecked(40097));
    EXPECT_FALSE(frame->IsButtonChecked(40199));
}

TEST_F(Windows, ADocumentWindowThatCannotBeMadeLeavesNothingBehind)
{
    // A main frame without its window has no MDI client to make a document
    // window in.
    CBv_MainFrame windowless;
    EXPECT_EQ(windowless.OpenDocument(CBv_MainFrame::kTemplateDocument, nullptr, nullptr), nullptr);
    EXPECT_EQ(windowless.LastOpenError(), CString("the document window could not be made"));
    EXPECT_EQ(windowless.OpenDocument(CBv_MainFrame::kReportDocument, nullptr, nullptr), nullptr);
}

TEST(SaveOpenTable, NamesAreFoundWithoutCaseFirstRowWinsFoldersNever)
{
    CR_SaveOpenReport dialog(nullptr, nullptr);
    dialog.SetRows({
        {"Склад", true, 0, 1, ""},
        {"ОСТАТКИ", true, 0, 2, ""},
        {"Остатки", false, 1, 3, "T03"},
        {"остатки", false, 0, 4, "T04"},
        {"Продажи", false, 0, 5, "T05"},
        {"Вложенная", true, 1, 6, ""},
        {"Сама в себе", true, 7, 7, ""},
    });
    EXPECT_EQ(dialog.FindTemplate("остатки"), 2);
    EXPECT_EQ(dialog.FindTemplate("Склад"), -1);
    EXPECT_EQ(dialog.FindTemplate("Нет такого"), -1);
    EXPECT_EQ(dialog.SubFolders(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(dialog.SubFolders(1), (std::vector<int>{5}));
    // A folder that is its own parent is not its own child.
    EXPECT_TRUE(dialog.SubFolders(7).empty());
    EXPECT_EQ(dialog.TemplatesIn(0), (std::vector<int>{3, 4}));
    EXPECT_EQ(dialog.TemplatesIn(1), (std::vector<int>{2}));
}

TEST_F(Windows, TheTemplateTableIsReadFromTheDatabaseOrLeftEmpty)
{
    Exec(connect, "INSERT INTO blankovar_templates (code, name, folder, parent) VALUES "
                  "('', 'Папка', 1, 0), ('R1', 'Отчет', 0, 1), ('R2', 'Верхний', 0, 0)");
    CR_SaveOpenReport dialog(frame);
    ASSERT_TRUE(dialog.LoadRows());
    ASSERT_EQ(dialog.Rows().size(), 3u);
    const int found = dialog.FindTemplate("ВЕРХНИЙ");
    ASSERT_GE(found, 0);
    EXPECT_STREQ(dialog.Rows()[static_cast<size_t>(found)].code, "R2");
    EXPECT_TRUE(dialog.Rows()[0].folder || dialog.Rows()[1].folder || dialog.Rows()[2].folder);
    Exec(connect, "ALTER TABLE blankovar_templates RENAME TO blankovar_templates_away");
    EXPECT_FALSE(dialog.LoadRows());
    EXPECT_TRUE(dialog.Rows().empty());
    Exec(connect, "ALTER TABLE blankovar_templates_away RENAME TO blankovar_templates");
}

// The dialog opens on the top folder with its templates listed, its buttons
// say what they do in their tips, and its face is the labels' grey.
TEST_F(Windows, TheOpenDialogListsTheTopFolderAtOnceAndItsButtonsHaveTips)
{
    Exec(connect, "INSERT INTO blankovar_templates (code, name, folder, parent) VALUES "
                  "('', 'Папка', 1, 0), ('R1', 'Отчет', 0, 1), ('R2', 'Верхний', 0, 0)");
    for (const uint8_t mode : {CR_SaveOpenReport::kOpen, CR_SaveOpenReport::kSave}) {
        ScriptedDialog<CR_SaveOpenReport> dialog(frame, &app.Database());
        dialog.m_mode = mode;
        int listed = -1;
        CString okTip, cancelTip;
        COLORREF face = 0;
        dialog.step = [&](ScriptedDialog<CR_SaveOpenReport>& d) {
            listed = static_cast<int>(
                SendMessageA(GetDlgItem(d.m_hWnd, CR_SaveOpenReport::kListId), LVM_GETITEMCOUNT, 0, 0));
            if (CGWnd* ok = CGWnd::FromHandle(GetDlgItem(d.m_hWnd, IDOK)))
                okTip = ok->m_toolTipText;
            if (CGWnd* cancel = CGWnd::FromHandle(GetDlgItem(d.m_hWnd, IDCANCEL)))
                cancelTip = cancel->m_toolTipText;
            face = d.m_colors.GetBackColorFor(true);
            d.EndDialog(IDCANCEL);
        };
        dialog.DoModal();
        EXPECT_EQ(listed, 1) << "\"Верхний\" at once";
        EXPECT_STREQ(okTip, mode == CR_SaveOpenReport::kOpen ? "Открыть шаблон" : "Сохранить шаблон");
        EXPECT_STREQ(cancelTip, "Выйти");
        EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));
    }
}

TEST(PrintRecord, PaperCodesNamesAndEscapes)
{
    const int32_t cases[][2] = {{9, 0},  {10, 0}, {77, 0}, {8, 1},  {76, 1}, {11, 2}, {78, 2}, {70, 3},
                                {13, 4}, {37, 5}, {20, 6}, {18, 7}, {1, 8},  {5, 9},  {7, 10}, {2, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(printrecord::PaperTypeOfCode(c[0]), c[1]) << c[0];
    EXPECT_STREQ(printrecord::ReportNameLiteral("  Отчет 'Итоги'  "), "Отчет ''Итоги''");
    const std::string longName = "  " + std::string(300, 'x') + "  ";
    EXPECT_EQ(std::string(printrecord::ReportNameLiteral(longName.c_str())), std::string(230, 'x'));
    EXPECT_STREQ(printrecord::EscapeValue("\\\\srv\\HP #2 'A'"), "\\\\\\\\srv\\\\HP \\#2 ''A''");
    const uint8_t block[3] = {0x00, 0xAB, 0x7F};
    EXPECT_STREQ(printrecord::SettingsText("drv", "PDF", "port", block, 3),
                 "DR=#drv#;\r\nPN=#PDF#;\r\nPT=#port#;\r\nDB=#0x00AB7F#;\r\n");
}

TEST_F(Windows, TheStoredRecordReadsBackAndABadBlockIsIgnored)
{
    // A DEVMODEA of 156 bytes: landscape A3, 2 copies.
    std::vector<uint8_t> mode(156, 0);
    std::memcpy(mode.data(), "PDF", 3);
    mode[36] = 156;  // dmSize
    mode[44] = 2;    // dmOrientation
    mode[46] = 8;    // dmPaperSize
    mode[54] = 2;    // dmCopies
    const char* printer = "\\\\server\\Печать #1";
    ASSERT_TRUE(
        printrecord::Store(&app.Database(), "Отчет 'Итоги'", "winspool", printer, "Ne00:", mode.data(), mode.size()));
    EXPECT_EQ(Count("SELECT count(*) FROM userpropex WHERE prop_ = 'RPTPRNPARAMS:Отчет ''Итоги'''"), 1);
    EXPECT_EQ(Query("SELECT user_ FROM userpropex"), Query("SELECT HOST_NAME() + '\\ANYUSER'"));
    // An older record of the login goes too.
    Exec(connect, "INSERT INTO userpropex (user_, prop_, value_) VALUES (SESSION_USER, 'RPTPRNPARAMS:Отчет ''Итоги''', "
                  "'old')");
    ASSERT_TRUE(
        printrecord::Store(&app.Database(), "Отчет 'Итоги'", "winspool", printer, "Ne00:", mode.data(), mode.size()));
    EXPECT_EQ(Count("SELECT count(*) FROM userpropex"), 1);

    CCListView view;
    view.Doc().m_documentName = "Отчет 'Итоги'";
    HGLOBAL names = nullptr, devMode = nullptr;
    ASSERT_TRUE(view.LoadUserPrintSettings(&devMode, &names, &app.Database()));
    ASSERT_NE(names, nullptr);
    const auto* bytes = static_cast<const char*>(GlobalLock(names));
    const auto at = [&](int field) {
        return std::string(bytes +
                           (static_cast<uint8_t>(bytes[field]) | (static_cast<uint8_t>(bytes[field + 1]) << 8)));
    };
    EXPECT_EQ(at(0), "winspool");
    EXPECT_EQ(at(2), printer);
    EXPECT_EQ(at(4), "Ne00:");
    GlobalUnlock(names);
    GlobalFree(names);
    if (devMode)
        GlobalFree(devMode);

    // A block with an odd count of digits, shorter than its dmSize, or not
    // hex is ignored.
    for (const char* db : {"0x123", "0x9C00", "0xZZ"}) {
        Exec(connect,
             std::string("UPDATE userpropex SET value_ = 'DR=#d#;\r\nPN=#p#;\r\nPT=#t#;\r\nDB=#") + db + "#;\r\n'");
        HGLOBAL n = nullptr, m = nullptr;
        EXPECT_FALSE(view.LoadUserPrintSettings(&m, &n, &app.Database())) << db;
        EXPECT_EQ(n, nullptr) << db;
        EXPECT_EQ(m, nullptr) << db;
    }
}

TEST_F(Windows, TheDesignersTablesRouteByKindAndSource)
{
    app.OnFileNew();
    CBv_ChildFrame* child = frame->ActiveDocument();
    ASSERT_NE(child, nullptr);
    CBlankovarTemplateView* view = child->TemplateView();
    CLVDocument& doc = view->Doc();
    const CellId a = doc.AddCell(RECT{1000, 1000, 3000, 2000});
    doc.AddCell(RECT{2000, 3000, 5000, 4000});
    view->SelectCell(a, false, true);
    ASSERT_EQ(view->GetSelectionCount(), 1);
    HWND viewWnd = view->GetSafeHwnd();
    const int32_t undo = view->UndoStack().GetCount();
    // "Левые стороны" from the menu with one cell selected: its update
    // handler disables it, and the command is dropped (handled, nothing
    // done). The same id from a button is routed to its handler.
    EXPECT_NE(SendMessageA(viewWnd, WM_COMMAND, 40023, 0), 0);
    EXPECT_EQ(view->UndoStack().GetCount(), undo);
    HWND button = frame->ToolBar(4)->GetItemControl(40023)->GetSafeHwnd();
    SendMessageA(viewWnd, WM_COMMAND, MAKEWPARAM(40023, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(view->UndoStack().GetCount(), undo + 1);
    // A colour command's handler answers the dispatch: no palette yet, no
    // colour and false; with the palette, true.
    ASSERT_EQ(frame->ToolBar(3), nullptr);
    EXPECT_FALSE(view->OnCmdMsg(40045, 0, nullptr, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return frame->ToolBar(3) != nullptr; }));
    EXPECT_TRUE(view->OnCmdMsg(40045, 0, nullptr, nullptr));
    // Messages of the kind without arguments answer 1: the idle update the
    // template view ignores, and select all from the frame's corner button.
    EXPECT_EQ(SendMessageA(viewWnd, 0x363, 0, 0), 1);
    EXPECT_EQ(SendMessageA(viewWnd, CCListView::kSelectAllMessage, 0, 0), 1);
    EXPECT_EQ(view->GetSelectionCount(), 2);
    view->SelectCell(a, false, true);
    SendMessageA(child->GetSafeHwnd(), WM_COMMAND, CBv_ChildFrame::kCornerButtonId, 0);
    EXPECT_EQ(view->GetSelectionCount(), 2);
    // The zoom box's choice comes as its notification 9 to the main frame.
    CCComboBox* zoom = frame->ZoomBox();
    zoom->SetCurSel(6);
    SendMessageA(frame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CBv_MainFrame::kZoomBoxId, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(zoom->GetSafeHwnd()));
    EXPECT_EQ(doc.GetZoom(), 75);
}

TEST_F(Windows, OpenDocumentReturnsOnceTheEntryTextDecidedWhileTheQueryWaits)
{
    Exec(connect, "DROP TABLE IF EXISTS lock_rows; CREATE TABLE lock_rows (id int); "
                  "INSERT INTO lock_rows VALUES (1), (2), (3); DELETE FROM spr_v000 WHERE name = 'LOCKED_ROWS'; "
                  "INSERT INTO spr_v000 (code, name, sql_text) VALUES "
                  "('LCK1', 'LOCKED_ROWS', '''SELECT id FROM lock_rows ORDER BY id''')");
    // A template whose rows come from the table, and whose entry text
    // takes a moment before it lets the run go on.
    CBv_ChildFrame* child = NewModifiedTemplate();
    ASSERT_NE(child, nullptr);
    CBlankovarTemplateView* design = child->TemplateView();
    CLVDocument& doc = design->Doc();
    LVSection rows;
    rows.SetText(SectionText::kName, "Строки");
    rows.SetText(SectionText::kMainContext, "LOCKED_ROWS");
    rows.size = 500;
    rows.stripHeight = 381;
    ASSERT_TRUE(doc.AddSection(rows, false));
    const int32_t top = design->GetSectionStart(false, doc.GetSectionCount(false) - 1);
    doc.SetCellText(doc.AddCell(RECT{1000, top + 100, 5000, top + 400}), "Строка", false);
    design->TemplateDoc().m_template.properties.text = "ОЖИДАНИЕ(400)";
    app.templateName = "Ждет блокировки";
    app.OnFileSave();
    const std::string code = child->m_templateCode.GetText();
    ASSERT_FALSE(code.empty());

    // Another session holds the table: the report's query waits for it.
    testsupport::OdbcSession locker(connect);
    ASSERT_TRUE(locker.Run("BEGIN; LOCK TABLE lock_rows IN ACCESS EXCLUSIVE MODE").ok);
    struct Release {
        testsupport::OdbcSession& session;
        ~Release() { session.Run("COMMIT"); }
    } release{locker};
    // A message waiting when the report is opened is handled during the
    // wait for the entry text.
    PostMessageA(frame->GetSafeHwnd(), CBv_MainFrame::kZoomMessage, 80, 0);
    CGMDIChild* window = frame->OpenDocument(CBv_MainFrame::kReportDocument, code.c_str(), nullptr);
    ASSERT_NE(window, nullptr);
    CBlankovarView* report = dynamic_cast<CBv_ChildFrame*>(window)->ReportView();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetGenerationState(), 0);
    EXPECT_FALSE(report->HasGenerationEnded());
    CCComboBox* zoom = frame->ZoomBox();
    EXPECT_STREQ(zoom->GetItemText(zoom->GetCurSel(), 0), "80 %");
    // Released, the report runs to its end with the table's rows.
    locker.Run("COMMIT");
    ASSERT_TRUE(PumpUntil([&] { return report->HasGenerationEnded(); }));
    EXPECT_GT(report->Doc().GetPageCount(), 0);
}
