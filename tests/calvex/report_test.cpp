// The report entry points through a host that loads the library: the host
// owns a top-level window of the shared window layer, runs reports into
// slots under it, pumps its messages and destroys a view's window when the
// library posts 1167.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "calvex_host.h"
#include "core/odbc/database.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "report/template_document.h"
#include "report/template_model.h"
#include "support/cups_server.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using calvextest::Library;
using Clock = std::chrono::steady_clock;

constexpr UINT kDestroyedMessage = 1167;
// The host's numbers for the redirected progress and wait windows.
constexpr UINT kProgressOpen = WM_APP + 1, kProgressStep = WM_APP + 2, kProgressClose = WM_APP + 3;
constexpr UINT kWaitShow = WM_APP + 4, kWaitSecond = WM_APP + 5, kWaitClose = WM_APP + 6;
// Posted to the host before it asks for a preview: answers the print-setup
// window with the button in lParam once the window is up.
constexpr UINT kAnswerSetup = WM_APP + 20;
constexpr int kSetupPreviewId = 0xE900;
// The window's print and cancel buttons.
constexpr LPARAM kSetupPrint = 1, kSetupCancel = 2;

// What the host window was told.
struct HostLog {
    std::vector<HWND> destroyed;  // wParam of each 1167
    std::vector<UINT> forwarded;  // keys that reached the host window
    // "open 10 Загрузка" ... of the redirected messages.
    std::vector<std::string> redirected;
    // The print-setup window that a preview opened: answered, and whether
    // it showed the report's preview.
    bool setupAnswered = false, setupHadPreview = false;
};
HostLog g_host;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kDestroyedMessage) {
        g_host.destroyed.push_back(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    if (message == kAnswerSetup) {
        HWND setup = FindWindowA(nullptr, "Праметры печати");
        if (!setup) {
            if (wParam < 400) {
                Sleep(5);
                PostMessageA(window, kAnswerSetup, wParam + 1, lParam);
            }
            return 0;
        }
        g_host.setupHadPreview = GetDlgItem(setup, kSetupPreviewId) != nullptr;
        g_host.setupAnswered = true;
        SendMessageA(setup, WM_COMMAND, static_cast<WPARAM>(lParam), 0);
        return 0;
    }
    if (message == WM_KEYDOWN)
        g_host.forwarded.push_back(static_cast<UINT>(wParam));
    if (message >= kProgressOpen && message <= kWaitClose) {
        static const char* const kinds[] = {"open", "step", "close", "show", "second", "hide"};
        std::string line = kinds[message - kProgressOpen];
        line += " " + std::to_string(static_cast<int>(wParam));
        if (lParam)
            line += " " + std::string(reinterpret_cast<const char*>(lParam));
        g_host.redirected.push_back(line);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeHostWindow()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &HostProc;
        wc.lpszClassName = "CalvexTestHost";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "CalvexTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                           nullptr, nullptr, nullptr);
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps the host's messages until `done` or the time is up.
template <typename Done>
bool PumpUntil(Done done, int ms = 30000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        Pump();
        Sleep(5);
    }
    return true;
}

// A row section over the context CALVEX_ROWS with two cells: the row's
// number and the host's global REPTITLE. On entry it opens a progress
// window; before each row the report counts it in the host's global
// REPCOUNT; after it it waits REPWAIT ms.
CString SaveRowsTemplate(CDatabase& db)
{
    CTemplateDocument design(&db);
    design.ResetDocument(true, false);
    design.m_gridStep = 100;
    LVSection s;
    s.SetText(SectionText::kName, "DATA");
    s.SetText(SectionText::kMainContext, "CALVEX_ROWS");
    s.SetText(SectionText::kTextIn, "PROGRESSBAR('Отчет', 200)");
    s.SetText(SectionText::kTextBefore, "REPCOUNT = REPCOUNT + 1");
    s.SetText(SectionText::kTextAfter, "WAIT(REPWAIT)");
    s.size = 500;
    s.stripHeight = 381;
    EXPECT_TRUE(design.AddSection(s, false));
    const CellId number = design.AddCell(RECT{0, 0, 3000, 500});
    design.SetCellText(number, "'Строка ' + ALLTRIM(STR(id))", false);
    const CellId title = design.AddCell(RECT{3000, 0, 6000, 500});
    design.SetCellText(title, "REPTITLE", false);
    return design.SaveTemplate("Отчет хоста", "");
}

// The texts of the table cells of an HTML page as python's html.parser
// reads them, one a line (UTF-8).
std::string HtmlCellTexts(const std::string& file)
{
    const std::string command = "python3 -c \"import html.parser,sys\n"
                                "class P(html.parser.HTMLParser):\n"
                                "  cell=None\n"
                                "  def handle_starttag(s,t,a):\n"
                                "    if t=='td': s.cell=''\n"
                                "  def handle_endtag(s,t):\n"
                                "    if t=='td' and s.cell is not None: print(s.cell.strip()); s.cell=None\n"
                                "  def handle_data(s,d):\n"
                                "    if s.cell is not None: s.cell+=d\n"
                                "P().feed(open(sys.argv[1],encoding='cp1251').read())\" '" +
                                file + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

class CalvexReports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        s_connect = testsupport::PgDatabaseConnect("calvex_reports", &error);
        ASSERT_FALSE(s_connect.empty()) << error;
        testsupport::OdbcSession session(s_connect);
        for (const char* sql : {"DROP TABLE IF EXISTS calvex_rows", "CREATE TABLE calvex_rows (id int)",
                                "INSERT INTO calvex_rows SELECT generate_series(1, 200)",
                                "DELETE FROM spr_v000 WHERE name = 'CALVEX_ROWS'",
                                "INSERT INTO spr_v000 (code, name, sql_text) VALUES "
                                "('CVX1', 'CALVEX_ROWS', '''SELECT id FROM calvex_rows ORDER BY id''')"})
            ASSERT_TRUE(session.Run(sql).ok) << sql;
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(s_connect.c_str(), kOpenNoOdbcDialog));
        s_code = SaveRowsTemplate(db);
        ASSERT_FALSE(s_code.IsBlank());
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_code.IsBlank());
        lib = std::make_unique<Library>();
        ASSERT_TRUE(lib->Loaded()) << Library::LoadError();
        host = MakeHostWindow();
        ASSERT_NE(host, nullptr);
        g_host = HostLog{};
        run = lib->Function<int32_t(const char*, const char*, const char*, HWND, bool)>("kz_report_run");
        checkrun = lib->Function<int32_t(int32_t)>("kz_report_checkrun");
        destroy = lib->Function<void(int32_t)>("kz_report_destroy");
        destroyWindow = lib->Function<int32_t(HWND)>("kz_report_destroywindow");
        hwnd = lib->Function<HWND(int32_t)>("kz_report_hwnd");
        stopexec = lib->Function<int32_t(int32_t)>("kz_report_stopexec");
    }
    void TearDown() override
    {
        // The host destroys what the library asked it to, then unloads.
        Pump();
        for (HWND w : g_host.destroyed)
            if (IsWindow(w))
                destroyWindow(w);
        lib.reset();
        if (host)
            DestroyWindow(host);
        Pump();
    }

    // Sets the host's globals the template reads.
    void Globals(int waitMs)
    {
        lib->Calvex("PUBLIC REPTITLE, REPCOUNT, REPWAIT");
        ASSERT_NE(lib->Calvex("REPTITLE = 'Из хоста'"), 0);
        ASSERT_NE(lib->Calvex("REPCOUNT = 0"), 0);
        ASSERT_NE(lib->Calvex(("REPWAIT = " + std::to_string(waitMs)).c_str()), 0);
    }
    int32_t Count()
    {
        EXPECT_EQ(lib->Calvex("REPCOUNT"), 2);
        return static_cast<int32_t>(lib->Dbt());
    }
    // Destroys the slot's view as a host does: kz_report_destroy, then
    // the window when 1167 names it.
    void DestroyAndWait(int32_t slot)
    {
        HWND view = hwnd(slot);
        const size_t before = g_host.destroyed.size();
        destroy(slot);
        ASSERT_TRUE(PumpUntil([&] { return g_host.destroyed.size() > before; }));
        EXPECT_EQ(g_host.destroyed.back(), view);
        EXPECT_EQ(destroyWindow(view), 1);
    }

    static std::string s_connect;
    static CString s_code;
    std::unique_ptr<Library> lib;
    HWND host = nullptr;
    int32_t (*run)(const char*, const char*, const char*, HWND, bool) = nullptr;
    int32_t (*checkrun)(int32_t) = nullptr;
    void (*destroy)(int32_t) = nullptr;
    int32_t (*destroyWindow)(HWND) = nullptr;
    HWND (*hwnd)(int32_t) = nullptr;
    int32_t (*stopexec)(int32_t) = nullptr;
};

std::string CalvexReports::s_connect;
CString CalvexReports::s_code;

TEST_F(CalvexReports, RunsIntoSlotZeroUnderTheHostWindowAndSavesTheGridAsHtml)
{
    Globals(0);
    const int32_t slot = run(s_code, "", s_connect.c_str(), host, true);
    ASSERT_EQ(slot, 0);
    HWND view = hwnd(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetParent(view), host) << "a child of the host's window";
    EXPECT_EQ(GetDlgCtrlID(view), 0);
    EXPECT_EQ(GetWindowLongA(view, GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(lib->Function<int32_t(HWND)>("kz_report_getindex")(view), 0);
    ASSERT_TRUE(PumpUntil([&] { return checkrun(0) == 1; }));
    // The run's sections counted their rows in the host's global variable.
    EXPECT_EQ(Count(), 200);

    // Embedded: a key typed into the view reaches the host window.
    PostMessageA(view, WM_KEYDOWN, VK_F5, 0);
    Pump();
    ASSERT_EQ(g_host.forwarded.size(), 1u);
    EXPECT_EQ(g_host.forwarded[0], static_cast<UINT>(VK_F5));

    const std::string file = testsupport::TempDir() + "/calvex_report.html";
    lib->Function<void(int32_t, const char*)>("kz_report_save")(0, file.c_str());
    const std::string cells = HtmlCellTexts(file);
    for (const char* text : {"Строка 1\n", "Строка 200\n", "Из хоста\n"})
        EXPECT_NE(cells.find(Cp1251ToUtf8(text)), std::string::npos) << text << cells.substr(0, 300);

    // A rerun counts again; a finished report does not stop.
    EXPECT_EQ(lib->Function<int32_t(int32_t, const char*)>("kz_report_rerun")(0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return checkrun(0) == 1; }));
    EXPECT_EQ(Count(), 400);
    EXPECT_EQ(stopexec(0), 1);

    DestroyAndWait(0);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(hwnd(0), nullptr);
    EXPECT_EQ(checkrun(0), 1);
}

TEST_F(CalvexReports, DestroyingARunningReportPostsItsMessageOnlyAfterTheRunStopped)
{
    Globals(20);  // 200 rows of 20 ms: four seconds
    ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, false), 0);
    ASSERT_TRUE(PumpUntil([&] { return Count() >= 3; }));
    EXPECT_EQ(checkrun(0), 0);
    HWND view = hwnd(0);
    destroy(0);
    EXPECT_EQ(hwnd(0), nullptr) << "the slot is free at once";
    EXPECT_FALSE(IsWindowVisible(view));
    ASSERT_TRUE(PumpUntil([&] { return !g_host.destroyed.empty(); }));
    const int32_t counted = Count();
    EXPECT_LT(counted, 200) << "stopped early";
    Sleep(100);
    EXPECT_EQ(Count(), counted) << "no row was computed after 1167";
    EXPECT_EQ(g_host.destroyed[0], view);
    EXPECT_EQ(destroyWindow(view), 1);
}

TEST_F(CalvexReports, StopExecStopsARunWithinItsWait)
{
    Globals(20);
    ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, true), 0);
    ASSERT_TRUE(PumpUntil([&] { return Count() >= 2; }));
    // The run stops between two rows (20 ms) or is handed to destroy.
    EXPECT_EQ(stopexec(0), 0);
    if (hwnd(0)) {
        EXPECT_EQ(checkrun(0), 1);
        const int32_t counted = Count();
        Sleep(100);
        EXPECT_EQ(Count(), counted);
        DestroyAndWait(0);
    }
}

TEST_F(CalvexReports, SlotsAndWindowsOutOfRangeAnswerTheirFailureValues)
{
    auto command = lib->Function<intptr_t(int32_t, int32_t)>("kz_report_command");
    auto getindex = lib->Function<int32_t(HWND)>("kz_report_getindex");
    auto rerun = lib->Function<int32_t(int32_t, const char*)>("kz_report_rerun");
    auto moveAny = lib->Function<int32_t(HWND, int32_t, int32_t, int32_t, int32_t)>("kz_report_movewindow_any");
    auto previewClose = lib->Function<int32_t(HWND)>("kz_report_previewclose");
    auto previewNext = lib->Function<intptr_t(HWND)>("kz_report_previewnext");
    for (int32_t slot : {-1, 1000, 5}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(checkrun(slot), 1);
        EXPECT_EQ(stopexec(slot), 0);
        EXPECT_EQ(rerun(slot, ""), -1);
        EXPECT_EQ(hwnd(slot), nullptr);
        EXPECT_EQ(command(slot, 57607), slot == 5 ? 0 : slot) << "out of range: the slot itself";
        destroy(slot);
        lib->Function<void(int32_t)>("kz_report_clear")(slot);
        lib->Function<void(int32_t, const char*)>("kz_report_save")(slot, "/nonexistent/x.html");
    }
    HWND dead = MakeHostWindow();
    DestroyWindow(dead);
    for (HWND w : {static_cast<HWND>(nullptr), dead}) {
        EXPECT_EQ(getindex(w), -1);
        EXPECT_EQ(destroyWindow(w), 0);
        EXPECT_EQ(moveAny(w, 0, 0, 10, 10), 0);
        EXPECT_EQ(previewClose(w), 0);
        EXPECT_EQ(previewNext(w), 0);
        EXPECT_EQ(run(s_code, "", s_connect.c_str(), w, true), -1) << "no parent, no view";
    }
    EXPECT_EQ(getindex(host), -1);
    EXPECT_EQ(moveAny(host, 10, 10, 700, 500), 1);
}

TEST_F(CalvexReports, AThousandViewsThenNoSlotAndTheLowestFreeSlotIsTakenAgain)
{
    // Views without a connection: their runs fail at once.
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(run("", "", "", host, false), i);
    EXPECT_EQ(run("", "", "", host, false), -1);
    ASSERT_TRUE(PumpUntil([&] { return checkrun(999) == 1; }));
    DestroyAndWait(7);
    DestroyAndWait(3);
    EXPECT_EQ(run("", "", "", host, false), 3);
    EXPECT_EQ(run("", "", "", host, false), 7);
    EXPECT_EQ(run("", "", "", host, false), -1);
    // Unload destroys the views still in their slots.
}

TEST_F(CalvexReports, CleanUpWaitsForMoreThanSixtyFourPendingDeletions)
{
    Globals(20);
    constexpr int32_t kViews = 66;
    std::vector<HWND> views;
    for (int32_t i = 0; i < kViews; ++i) {
        ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, true), i);
        views.push_back(hwnd(i));
    }
    ASSERT_TRUE(PumpUntil([&] { return Count() >= kViews; }));
    // The host destroys the windows while the runs go: each view's
    // deletion waits for its run on a thread of its own.
    for (HWND w : views)
        EXPECT_EQ(destroyWindow(w), 1);
    EXPECT_EQ(lib->Function<int32_t()>("kz_reportsCleanUp")(), 0);
    for (int32_t i = 0; i < kViews; ++i)
        EXPECT_EQ(checkrun(i), 1) << "the deleted views left their slots";
    const int32_t counted = Count();
    Sleep(100);
    EXPECT_EQ(Count(), counted) << "every run ended before cleanup returned";
    EXPECT_LT(counted, kViews * 200);
}

TEST_F(CalvexReports, ProgressAndWaitWindowsOfTheHostThreadGoToTheHostWindow)
{
    auto progress = lib->Function<int32_t(HWND, uint32_t, uint32_t, uint32_t)>("kz_redirectprogressbar");
    auto wait = lib->Function<int32_t(HWND, uint32_t, uint32_t, uint32_t)>("kz_redirectwaitwindow");
    ASSERT_EQ(progress(host, kProgressOpen, kProgressStep, kProgressClose), 1);
    ASSERT_EQ(wait(host, kWaitShow, kWaitSecond, kWaitClose), 1);
    lib->Calvex("PROGRESSBAR('Загрузка', 10)");
    lib->Calvex("PROGRESSBAR(4, 'шаг')");
    lib->Calvex("PROGRESSBAR()");
    lib->Calvex("SYSTEMMESSAGE('Ждите')");
    lib->Calvex("SYSTEMMESSAGE()");
    const std::vector<std::string> expected = {"open 10 Загрузка", "step 4 шаг", "close 0", "show 0 Ждите", "hide 0"};
    EXPECT_EQ(g_host.redirected, expected);

    // An embedded report's run shows its own progress; one that is not
    // embedded sends it to the host window from its thread.
    Globals(0);
    g_host.redirected.clear();
    ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, true), 0);
    ASSERT_TRUE(PumpUntil([&] { return checkrun(0) == 1; }));
    EXPECT_TRUE(g_host.redirected.empty()) << g_host.redirected[0];
    ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, false), 1);
    ASSERT_TRUE(PumpUntil([&] { return checkrun(1) == 1; }));
    ASSERT_FALSE(g_host.redirected.empty());
    EXPECT_EQ(g_host.redirected[0], "open 200 Отчет");

    // Window 0 switches the redirection off.
    ASSERT_EQ(progress(nullptr, 0, 0, 0), 1);
    g_host.redirected.clear();
    lib->Calvex("PROGRESSBAR('Загрузка', 10)");
    lib->Calvex("PROGRESSBAR()");
    EXPECT_TRUE(g_host.redirected.empty());
    DestroyAndWait(0);
    DestroyAndWait(1);
}

TEST_F(CalvexReports, AnEmbeddedGridScrollsOverItsCellsAlonePlainOnesOverAtLeastAPage)
{
    Globals(0);
    ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, true), 0);
    ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, false), 1);
    ASSERT_TRUE(PumpUntil([&] { return checkrun(0) == 1 && checkrun(1) == 1; }));
    auto move = lib->Function<void(int32_t, int32_t, int32_t, int32_t, int32_t)>("kz_report_movewindow");
    // The two cells of a row are narrower than the pane; a printed page is
    // wider.
    move(0, 0, 0, 500, 300);
    move(1, 0, 300, 500, 300);
    Pump();
    for (int32_t slot : {0, 1}) {
        SCOPED_TRACE(slot);
        const LONG style = GetWindowLongA(hwnd(slot), GWL_STYLE);
        EXPECT_EQ((style & WS_HSCROLL) != 0, slot == 1) << "a horizontal bar only over a page";
        EXPECT_NE(style & WS_VSCROLL, 0) << "200 rows are taller than the pane";
    }
    DestroyAndWait(0);
    DestroyAndWait(1);
}

TEST_F(CalvexReports, PreviewAndPrintGoThroughThePrintSetupWindowToThePrinter)
{
    testsupport::CupsServer cups;
    if (!cups.Start())
        GTEST_SKIP() << cups.Error();
    auto preview = lib->Function<void(int32_t, int32_t)>("kz_report_preview");
    // Nothing for slots without a finished report.
    for (int32_t slot : {-1, 0, 1000}) {
        g_host = HostLog{};
        PostMessageA(host, kAnswerSetup, 390, kSetupCancel);
        preview(slot, 0);
        EXPECT_FALSE(g_host.setupAnswered) << slot;
        Pump();
    }
    Globals(0);
    ASSERT_EQ(run(s_code, "", s_connect.c_str(), host, true), 0);
    ASSERT_TRUE(PumpUntil([&] { return checkrun(0) == 1; }));
    g_host = HostLog{};
    PostMessageA(host, kAnswerSetup, 0, kSetupCancel);
    preview(0, 0);
    EXPECT_TRUE(g_host.setupAnswered) << "the window was open during the call";
    EXPECT_TRUE(g_host.setupHadPreview);
    EXPECT_TRUE(cups.JobFiles().empty()) << "cancelled: nothing printed";

    // Print in the window prints the report.
    g_host = HostLog{};
    PostMessageA(host, kAnswerSetup, 0, kSetupPrint);
    preview(0, 0);
    EXPECT_TRUE(g_host.setupAnswered);
    EXPECT_TRUE(cups.WaitForJobs(1, 30000)) << "the report reached the printer";

    // So do the print commands, through the same window.
    auto print = lib->Function<intptr_t(int32_t)>("kz_report_printall");
    g_host = HostLog{};
    PostMessageA(host, kAnswerSetup, 0, kSetupPrint);
    print(0);
    EXPECT_TRUE(g_host.setupAnswered);
    EXPECT_TRUE(cups.WaitForJobs(2, 30000)) << "printall reached the printer";
    DestroyAndWait(0);
}

}  // namespace
