// The computed report window as an object: construction, progress and
// waiting messages, the animation, stopping a run (also one that does not
// reach a stop point), deferred deletion, and LoadAndRun on PostgreSQL.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "fake_views.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "report/reportview.h"
#include "script/evaluate.h"
#include "script/unwind.h"
#include "script/variables.h"
#include "support/alloc_fail.h"
#include "support/pg_cluster.h"
#include "template_databases.h"
#include "template_fixture.h"

namespace {

// A report whose generation only tells the test that it ran.
struct WatchedReport : CBlankovarDocument {
    using CBlankovarDocument::CBlankovarDocument;
    // Has to be set before Generate runs, because calling an empty std::function throws. The
    // TestReportView constructor sets it.
    std::function<void()> onGenerate;
    bool Generate() override
    {
        onGenerate();
        // The state goes from -1, the value of a new report, to 0 once generation has run.
        // GenerationThreadEndsWithTheCompletionCommand reads that 0 back through
        // GetGenerationState.
        m_generationState = 0;
        return true;
    }
};

// A report window without a window: answers the stop question as told,
// counts the completion commands and watches generation.
struct TestReportView : CBlankovarView {
    // The base class takes over the WatchedReport through the unique_ptr, and Report() later hands
    // it out again as a reference. An empty connect string makes a view without a database.
    explicit TestReportView(const char* connect) : CBlankovarView(std::make_unique<WatchedReport>(connect))
    {
        // The cast holds because the base was given a WatchedReport one line up. The lambda keeps
        // this, so the view must stay at the same address for as long as its report can generate.
        static_cast<WatchedReport&>(Report()).onGenerate = [this] {
            generated = true;
            // The timer and ready flags are sampled inside Generate, because LoadAndRun has
            // stopped the timer and made the report ready again by the time it returns.
            timerDuringRun = m_timerRunning;
            readyDuringRun = Report().m_ready;
        };
    }
    // With No as the default answer, Esc leaves the run going until a test sets IDYES.
    int answer = IDNO;
    int asked = 0;
    int posted = 0;
    bool generated = false;
    bool timerDuringRun = false;
    // Starts as true, the opposite of what the tests expect, so a false here proves that
    // generation ran and sampled the flag.
    bool readyDuringRun = true;
    std::string caption;
    // Differs from an empty string, so a test can tell a caption set to "" (an unknown report
    // code) from a caption that was never set.
    std::string reportCaption = "<none>";
    void SetReportCaption(const char* text) override { reportCaption = text; }
    int AskStop() override
    {
        ++asked;
        return answer;
    }
    // Reports success without posting anything, since there is no window to receive the command.
    // The DWORD argument is left unwritten.
    bool PostCompletion(DWORD*) override
    {
        ++posted;
        return true;
    }
    // A fixed client size stands in for the one a real window would give.
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char* text) override { caption = text; }
};

TEST(ReportView, ConstructionWithoutADatabase)
{
    TestReportView view("");
    EXPECT_EQ(view.GetGenerationState(), -1);
    EXPECT_EQ(GetGenerationState(&view), -1);
    // The free function accepts a null view and answers 1 for it, a value that differs from the -1
    // of a new view and the 0 after a run.
    EXPECT_EQ(GetGenerationState(nullptr), 1);
    EXPECT_STREQ(view.Doc().m_documentName.GetText(), "Без имени");
    EXPECT_FALSE(view.IsReady());
    ASSERT_NE(view.Report().m_evaluator, nullptr);
    EXPECT_EQ(view.Report().m_evaluator->GetErrorLog(), view.Report().m_errorLog);
    for (const char* name : {"_SECTION_X", "_SECTION_Y", "_PAGEBREAK_X", "_PAGEBREAK_Y"})
        EXPECT_EQ(view.Report().m_evaluator->EvaluateInt(name), 0) << name;
    // The counter must exist before the parameters below can add 1 to it.
    view.Report().m_evaluator->Execute("ВЫЗОВЫ = 0");
    // The parameters are executed first, then the absence of a database ends the call with false.
    // So the counter ends at 1, not at the 2 of a full run, and neither generation nor the
    // completion command follows.
    EXPECT_FALSE(view.LoadAndRun("0000000001", "ВЫЗОВЫ = ВЫЗОВЫ + 1", false));
    EXPECT_EQ(view.posted, 0) << "no completion without a database";
    EXPECT_FALSE(view.generated);
    EXPECT_EQ(view.Report().m_evaluator->EvaluateInt("ВЫЗОВЫ"), 1)
        << "the parameters ran before the database was needed";
}

TEST(ReportView, AnEvaluatorThatCannotBeMadeEndsTheConstructionAsAFatalUnwind)
{
    // Each allocation of the construction fails in turn (the grid's own
    // come before the evaluator): a view is made, or its making ends as
    // the fatal unwind once the evaluator is the one that failed.
    bool thrown = false;
    // Each round makes a later allocation fail. A round that still yields a view goes on to the
    // next n, and the loop ends at the first fatal unwind. An exception of another type is not
    // caught here and fails the test.
    for (int n = 0; n < 100 && !thrown; ++n) {
        testsupport::FailingAllocation fail(n);
        try {
            TestReportView view("");
        } catch (const CScriptUnwind& unwind) {
            EXPECT_EQ(unwind.kind, CScriptUnwind::Kind::kFatal) << n;
            EXPECT_STREQ(unwind.code.GetText(), "F003") << n;
            thrown = true;
        }
        // If the failure was never reached, the construction makes too few allocations for this n,
        // and a larger n would change nothing.
        if (!fail.Fired())
            break;
    }
    EXPECT_TRUE(thrown);
}

TEST(ReportView, ProgressMessages)
{
    TestReportView view("");
    // The rows run in order on one view, so the repaint counts add up. With a total of 200, step
    // 50 gives 25 percent; step 51 gives 25.5, cut to 25, so the bar is not repainted; step 52
    // gives 26 and repaints it. A total of 0 keeps the percentage at 0 whatever step follows.
    struct Step {
        UINT message;
        WPARAM w;
        const char* text;
        int32_t percent;
        int barRepaints;
        int captionRepaints;
    } const steps[] = {
        {kMsgProgressBegin, 200, "Формирование данных. (A).", 0, 1, 1},
        {kMsgProgressStep, 50, nullptr, 25, 2, 1},
        {kMsgProgressStep, 51, nullptr, 25, 2, 1},
        {kMsgProgressStep, 51, "Формирование данных. (A).", 25, 2, 1},
        {kMsgProgressStep, 52, "Обработано строк 52 из 200", 26, 3, 2},
        {kMsgProgressStep, 200, nullptr, 100, 4, 2},
        {kMsgProgressBegin, 0, nullptr, 0, 5, 3},
        {kMsgProgressStep, 17, nullptr, 0, 5, 3},
    };
    for (const Step& s : steps) {
        // The text travels as a pointer in the LPARAM. In a step message, a null pointer or the
        // text already shown leaves the caption alone; a begin message with a null pointer still
        // repaints it, as the count going from 2 to 3 shows.
        view.Report().Notify(s.message, s.w, reinterpret_cast<LPARAM>(s.text));
        SCOPED_TRACE(s.w);
        EXPECT_TRUE(view.m_progressOn);
        EXPECT_EQ(view.m_progressPercent, s.percent);
        EXPECT_EQ(view.m_barRepaints, s.barRepaints);
        EXPECT_EQ(view.m_captionRepaints, s.captionRepaints);
    }
    view.Report().Notify(kMsgProgressEnd, 0, 0);
    EXPECT_FALSE(view.m_progressOn);
    view.Report().Notify(kMsgWaitText, 0, reinterpret_cast<LPARAM>("Пожалуйста, подождите."));
    EXPECT_STREQ(view.m_waitText.GetText(), "Пожалуйста, подождите.");
    // A wait step replaces the whole text and does not append to it.
    view.Report().Notify(kMsgWaitStep, 0, reinterpret_cast<LPARAM>("ещё"));
    EXPECT_STREQ(view.m_waitText.GetText(), "ещё");
    view.Report().Notify(kMsgWaitEnd, 0, 0);
    EXPECT_TRUE(view.m_waitText.IsEmpty());

    // There are twelve frames, 0 to 11. A new view starts at frame 0, so the eleventh step reaches
    // 11, the twelfth wraps to 0 and the thirteenth shows 1 again.
    std::vector<int32_t> frames;
    for (int i = 0; i < 13; ++i) {
        view.Report().Notify(kMsgAnimationStep, 0, 0);
        frames.push_back(view.m_animationFrame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
}

// A generation thread that reaches no stop point until it is let go.
struct StuckGeneration {
    // A manual-reset event that starts unset. Once set it stays set, so the thread gets through
    // whether it begins waiting before or after the release.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    static DWORD Run(LPVOID p)
    {
        WaitForSingleObject(static_cast<StuckGeneration*>(p)->release, INFINITE);
        return 0;
    }
    // The thread receives this and reads release from it, so the struct must not move or go away
    // before the thread has ended.
    void Start(CBlankovarView& view)
    {
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        view.SetGenerationThread(thread);
    }
    // By now the test must have set release and seen the thread end, since the thread waits on
    // this very handle.
    ~StuckGeneration() { CloseHandle(release); }
};

TEST(ReportView, EscapeStopsButStaysNotReadyUntilTheThreadEnded)
{
    TestReportView view("");
    StuckGeneration stuck;
    stuck.Start(view);
    // The default answer is No: the question is asked once and no stop is requested.
    view.OnKeyDown(VK_ESCAPE, 0);
    EXPECT_EQ(view.asked, 1);
    EXPECT_FALSE(view.Report().m_stopRequested) << "No leaves the run going";
    EXPECT_FALSE(view.IsReady());

    view.answer = IDYES;
    // Yes raises the stop flag in the report and in its evaluator. It does not end the thread,
    // which is still blocked on release, so the view is stopping but not ready.
    view.OnKeyDown(VK_ESCAPE, 0);
    EXPECT_EQ(view.asked, 2);
    EXPECT_TRUE(view.Report().m_stopRequested);
    EXPECT_TRUE(view.Report().m_evaluator->IsStopRequested());
    EXPECT_TRUE(view.IsStopping());
    EXPECT_FALSE(view.IsReady()) << "the thread may still write into the grid";
    view.OnKeyDown(VK_ESCAPE, 0);
    EXPECT_EQ(view.asked, 2) << "no second question while stopping";
    SetEvent(stuck.release);
    // Only the end of the thread makes the view ready. The limit of 5000 ms keeps a hanging thread
    // from blocking the test run.
    EXPECT_TRUE(view.WaitForGeneration(5000));
    EXPECT_TRUE(view.IsReady());
}

TEST(ReportView, DeferredDeletionWaitsForTheThreadToEnd)
{
    // Made with new because DeleteViewWhenStopped takes over the view and deletes it. The test
    // must not use the pointer after release is set.
    auto* view = new TestReportView("");
    StuckGeneration stuck;
    stuck.Start(*view);
    // Static, so that the lambda below can reach it without a capture. It is set to 0 on each run
    // because a static keeps its value when the test is repeated in one process.
    static std::atomic<int> calls;
    static int one = 1;
    calls = 0;
    // Adding the value behind the argument, here 1, shows both that the callback ran once and that
    // m_ownerArgument was passed to it.
    view->m_ownerCallback = [](void* argument, CBlankovarView*) { calls += *static_cast<int*>(argument); };
    view->m_ownerArgument = &one;
    HANDLE done = DeleteViewWhenStopped(view);
    ASSERT_NE(done, nullptr);
    // The wait has to time out: while the thread is blocked, neither the deletion nor the owner's
    // callback may happen.
    EXPECT_EQ(WaitForSingleObject(done, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(calls.load(), 0);
    SetEvent(stuck.release);
    EXPECT_EQ(WaitForSingleObject(done, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(calls.load(), 1);
    // The returned event belongs to the caller, who closes it.
    CloseHandle(done);
}

TEST(ReportView, StatusTextsAndUnits)
{
    struct Case {
        // Metrics 0 and 1 show hundredths with two decimals, so 1234 becomes "12.34"; metrics 2
        // and 3 show the plain number. The value -5 checks that the minus sign is kept although
        // the whole part is 0.
        int32_t metric, value;
        const char* text;
    } const cases[] = {
        {1, 5, "0.05"},   {1, 1234, "12.34"}, {0, 0, "0.00"}, {0, 100, "1.00"},
        {1, -5, "-0.05"}, {2, 1234, "1234"},  {3, 7, "7"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatUnits(c.metric, c.value).GetText(), c.text) << c.metric << " " << c.value;
    TestReportView view("");
    // Position and size are both in hundredths: the width is 350 - 100 = 250, shown as 2.50, and
    // the height is 1200 - 200 = 1000, shown as 10.00.
    EXPECT_STREQ(view.GeometryText(false, RECT{100, 200, 350, 1200}).GetText(),
                 "Координаты области (1.00, 2.00) - (3.50, 12.00) , Ширина: 2.50, Высота: 10.00");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // alone.
    EXPECT_EQ(std::string(view.GeometryText(true, RECT{}).GetText()).rfind("Координаты объекта: (", 0), 0u);
}

TEST(ReportView, InsertionToolsOfAReadyReport)
{
    TestReportView view("");
    view.ResetDocument(true, false);
    // Set by hand, because no run takes place here that would make the report ready.
    view.Report().m_ready = true;
    view.FinishToolDrag(kToolPlainText, RECT{0, 0, 3, 3});
    EXPECT_EQ(view.GetPageCount(), 0) << "less than 4 pixels adds nothing";
    // This drag covers 108 by 48 pixels. The new cell is left as the only selected one, which is
    // how the test finds its id.
    view.FinishToolDrag(kToolPlainText, RECT{12, 12, 120, 60});
    ASSERT_EQ(view.GetSelectionCount(), 1);
    const CellId id = view.GetSelected(0);
    EXPECT_NE(view.GetCell(id)->m_flags & (1u << 27), 0u);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(view.GetCellBorderStyle(id, side), 1);
    EXPECT_TRUE(view.IsModified());
    view.FinishToolDrag(kToolPageBreak, RECT{0, 240, 100, 300});
    ASSERT_EQ(view.Doc().m_pageBreaks.GetCount(), 1);
    EXPECT_EQ(view.Doc().m_pageBreaks.GetAt(0)->vertical, 0);
    EXPECT_EQ(view.Doc().m_pageBreaks.GetAt(0)->paperType, -1);
}

TEST(ReportView, MeasuringACell)
{
    TestReportView view("");
    view.ResetDocument(true, false);
    // The grid step equals the side of the tight cell below, so a grown size can only be a
    // multiple of 100.
    view.Doc().m_gridStep = 100;
    const CellId roomy = view.AddCell(RECT{0, 0, 5000, 2000});
    view.SetCellText(roomy, "1", false);
    const SIZE kept = view.Report().MeasureCellContent(roomy);
    EXPECT_EQ(kept.cx, 5000) << "text that fits keeps the cell's own size";
    EXPECT_EQ(kept.cy, 2000);
    const CellId tight = view.AddCell(RECT{0, 3000, 100, 3100});
    view.SetCellText(tight, "Длинный текст, которому мала ячейка", false);
    const SIZE grown = view.Report().MeasureCellContent(tight);
    // The tight cell starts at 100 by 100, a sum of 200. The sum is compared because the font
    // decides whether the width or the height grows.
    EXPECT_GT(grown.cx + grown.cy, 200) << "the text wraps into a taller cell or widens it";
    // Neither remainder is negative for a positive size, so their sum is 0 only if both sides lie
    // on the grid.
    EXPECT_EQ(grown.cx % 100 + grown.cy % 100, 0) << "snapped to the grid";
    EXPECT_EQ(view.Report().MeasureCellContent(kNoCell).cx, 0);
}

TEST(ReportView, RequestStopSetsBothFlags)
{
    TestReportView view("");
    // A direct request works without a running thread and without asking the user.
    view.RequestStop();
    EXPECT_TRUE(view.Report().m_stopRequested);
    EXPECT_TRUE(view.Report().m_evaluator->IsStopRequested());
}

// ---- on PostgreSQL ----

class ReportRun : public ::testing::Test {
protected:
    // Saves a fresh template before each test and keeps its code, which is what LoadAndRun looks
    // it up by. If the database cannot be opened, the assertion ends the setup before anything is
    // saved.
    void SetUp() override
    {
        m_connect = TemplateDatabase(TemplateDriver::Postgres);
        ASSERT_TRUE(m_db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog));
        TestTemplateView tmpl(&m_db);
        FillFixtureTemplate(tmpl);
        // The load test expects exactly four groupings numbered from 0, so the template is saved
        // with none of its own.
        tmpl.TemplateDoc().m_template.groupings.clear();
        m_code = tmpl.SaveTemplate("Продажи", "").GetText();
        ASSERT_FALSE(m_code.empty());
    }
    std::string m_connect;
    CDatabase m_db;
    std::string m_code;
};

TEST_F(ReportRun, LoadsTheTemplateAndRunsTheParametersTwice)
{
    TestReportView view(m_connect.c_str());
    EXPECT_TRUE(view.Report().m_database->GetErrorText().IsEmpty()) << "the session settings ran";
    // A global counter survives the reset of the run's variables.
    const CEvalValue zero = CEvalValue::FromInt(0);
    ASSERT_NE(view.Report().m_evaluator->GetGlobals()->Add("ВЫЗОВЫ", &zero), nullptr);
    // The parameters run once before the load and again after the variables were reset, so the
    // global counter goes from 0 to 1 to 2. Without the second run ПАРАМЕТР5 would be lost with
    // the other variables.
    ASSERT_TRUE(view.LoadAndRun(m_code.c_str(), "ПАРАМЕТР5 = 5; ВЫЗОВЫ = ВЫЗОВЫ + 1", false));
    EXPECT_EQ(view.Report().m_evaluator->EvaluateInt("ВЫЗОВЫ"), 2) << "before the load and after the reset";
    EXPECT_TRUE(view.generated);
    EXPECT_TRUE(view.timerDuringRun);
    EXPECT_FALSE(view.readyDuringRun);
    EXPECT_FALSE(view.m_timerRunning);
    EXPECT_TRUE(view.IsReady());
    EXPECT_EQ(view.posted, 1);
    EXPECT_EQ(view.reportCaption, "Продажи");
    EXPECT_STREQ(view.Doc().m_documentName.GetText(), "Продажи");
    EXPECT_EQ(view.Report().m_evaluator->EvaluateInt("ПАРАМЕТР5"), 5) << "the parameters stay defined after the run";

    // Two column and two row sections, their starts the sums of the sizes.
    ASSERT_EQ(view.Report().m_columnSectionCount, 2);
    ASSERT_EQ(view.Report().m_rowSectionCount, 2);
    EXPECT_EQ(view.Report().m_columnSlots[0].counters[0], 0);
    // The first column section is 3000 wide, so the second starts there. The last slot holds the
    // total, 5000, which leaves 2000 for the second section.
    EXPECT_EQ(view.Report().m_columnSlots[1].counters[0], 3000);
    EXPECT_EQ(view.Report().m_columnSlots[CBlankovarView::kSectionSlots - 1].counters[0], 5000);
    EXPECT_EQ(view.Report().m_rowSlots[CBlankovarView::kSectionSlots - 1].counters[0], 5500);
    // Grouping texts are interned without regard to case: columns first.
    EXPECT_EQ(view.Report().m_columnSlots[1].counters[1], 1);
    EXPECT_EQ(view.Report().m_rowSlots[0].counters[1], 2);
    EXPECT_EQ(view.Report().m_rowSlots[1].counters[1], 3);
    // Interning a text that is already known returns its number, the same 2 as in the first row
    // slot. The size checked next stays at 4, so nothing was added.
    EXPECT_EQ(view.Report().InternGroupExpression("H1-8"), 2);
    EXPECT_EQ(view.Report().m_template.groupings.size(), 4u);

    // The report view keeps every cell as text, with bit 29 for link items.
    ASSERT_EQ(view.Report().m_templateCells.size(), 5u);
    EXPECT_NE(view.Report().m_templateCells[0]->m_flags & CCell::kFlagExtList, 0u);
    EXPECT_EQ(view.Report().m_templateCells[1]->GetContent()->type, CBTreeNode::kText);
    // The data may be read as characters because the content type is kText; the negative number
    // has become its text.
    EXPECT_STREQ(static_cast<const char*>(view.Report().m_templateCells[1]->GetContent()->data), "-42");
    EXPECT_STREQ(view.Report().m_workingInteractiveText.GetText(),
                 view.Report().m_template.properties.interactiveText.GetText());
    EXPECT_NE(view.Doc().m_fonts[1].font, nullptr);
    EXPECT_EQ(view.Doc().m_fonts[1].count, 0);
    // Local functions went to the evaluator.
    EXPECT_EQ(view.Report().m_evaluator->EvaluateInt("ДВАЖДЫ(21)"), 42);
}

TEST_F(ReportRun, UnknownCodeAndQuotedCode)
{
    TestReportView view(m_connect.c_str());
    // A code that matches no template is not a failure: the run goes through with an empty
    // caption, no sections and a total size of 0.
    ASSERT_TRUE(view.LoadAndRun("нет такого", nullptr, false));
    EXPECT_EQ(view.reportCaption, "");
    EXPECT_EQ(view.Report().m_rowSectionCount + view.Report().m_columnSectionCount, 0);
    EXPECT_EQ(view.Report().m_rowSlots[CBlankovarView::kSectionSlots - 1].counters[0], 0);
    TestReportView quoted(m_connect.c_str());
    // If the apostrophes were not doubled, the literal would end after x and the OR would match
    // every template. No loaded cells means the whole string was compared as one code.
    ASSERT_TRUE(quoted.LoadAndRun("x' OR '1'='1", nullptr, false)) << "the code's apostrophes are doubled";
    EXPECT_EQ(quoted.Report().m_templateCells.size(), 0u);
}

TEST_F(ReportRun, RerunReadsNoDatabase)
{
    TestReportView view(m_connect.c_str());
    ASSERT_TRUE(view.LoadAndRun(m_code.c_str(), nullptr, false));
    // Every statement of the window's session goes to the server's log.
    ASSERT_TRUE(view.Report().m_database->ExecuteSQL("SET log_statement = 'all'"));
    // The server's log is shared by all sessions, so the process id of this one is needed to pick
    // out its lines.
    CRecordset rs(view.Report().m_database);
    ASSERT_TRUE(rs.Open("SELECT pg_backend_pid()"));
    rs.Move();
    int32_t pid = 0;
    ASSERT_TRUE(rs.GetColumnLong(0, pid));
    rs.Close();
    const std::string log = testsupport::Postgres().dir + "/server.log";
    // Counts the lines after the given byte offset that hold both this session's id in brackets
    // and the word "statement:". It relies on the server writing the process id in that form at
    // each line.
    auto statements = [&](std::streamoff from) {
        std::ifstream in(log);
        in.seekg(from);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.find("[" + std::to_string(pid) + "]") != std::string::npos &&
                 line.find("statement:") != std::string::npos;
        return n;
    };
    // The file is opened at its end, so the read position is its current size.
    auto size = [&]() {
        std::ifstream in(log, std::ios::ate);
        return static_cast<std::streamoff>(in.tellg());
    };
    // Stops here and names the path if the log cannot be opened, rather than failing later with a
    // puzzling count.
    std::ifstream probe(log);
    ASSERT_TRUE(probe.good()) << log;

    // Still true from the first run, so it is cleared to show that the rerun generates again.
    view.generated = false;
    // Taken after the SET and the process id query, so that what is already in the log is not
    // counted.
    const std::streamoff before = size();
    // The last argument asks for a rerun: the loaded template and sections are used again and only
    // the parameters and the generation run.
    ASSERT_TRUE(view.LoadAndRun(m_code.c_str(), "X = 1", true));
    EXPECT_TRUE(view.generated);
    EXPECT_FALSE(view.timerDuringRun) << "a rerun does not restart the animation";
    EXPECT_EQ(view.Report().m_rowSectionCount, 2) << "the template is kept";
    EXPECT_EQ(view.Report().m_templateCells.size(), 5u);
    // A statement run now shows that the log is read.
    ASSERT_TRUE(view.Report().m_database->ExecuteSQL("SELECT 'marker'"));
    // The server writes its log in its own process, so the marker's line may arrive a little after
    // the call returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(statements(before), 1) << "only the marker: the rerun sent nothing";
}

TEST_F(ReportRun, GenerationThreadEndsWithTheCompletionCommand)
{
    TestReportView view(m_connect.c_str());
    // Generation runs on its own thread and uses the view, so the view must outlive it; the wait
    // below sees to that.
    ASSERT_TRUE(StartReportGeneration(&view, m_code.c_str(), "A = 1"));
    ASSERT_TRUE(view.WaitForGeneration(10000));
    EXPECT_TRUE(view.IsReady());
    EXPECT_EQ(view.posted, 1);
    EXPECT_EQ(GetGenerationState(&view), 0);
}

}  // namespace
