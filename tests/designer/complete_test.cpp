// The completion step of a computed report (command 1165): an unattended
// run saves or exports the report and ends; the view is one made without
// a frame, as the document windows will hand it over.
#include "designer_fixture.h"

#include <string>
#include <vector>

#include <unistd.h>

#include "platform/kernel/codepage.h"
#include "report/reportview.h"
#include "support/pg_cluster.h"

using namespace designertest;

namespace {

// The main window's commands, recorded.
class CommandRecorder : public CGWnd {
public:
    BOOL OnCmdMsg(UINT id, int, void*, CGHandlerInfo*) override
    {
        commands.push_back(id);
        return TRUE;
    }
    std::vector<UINT> commands;
};

class Completion : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        connect = Database("designer_start");
        view = new CBlankovarView(connect.c_str());
        app.m_startupReportView = view;
        QuitPosted();
    }
    void TearDown() override
    {
        app.m_startupReportView = nullptr;
        delete view;
        DesignerTest::TearDown();
    }
    std::string connect;
    TestApp app;
    CBlankovarView* view = nullptr;
};

}  // namespace

TEST_F(Completion, HiddenRunSavesTheReportAndEnds)
{
    StartupSwitches& s = app.Switches();
    s.hidden = true;
    s.outputFile = (dir + "/report.htm").c_str();
    app.OnThreadCommand(CBlankovarApp::kReportComputedCommand, 0);
    EXPECT_EQ(view->Doc().m_noPrompts, 1);
    EXPECT_EQ(access((dir + "/report.htm").c_str(), F_OK), 0);
    EXPECT_TRUE(QuitPosted());
}

// An unattended run ends with 1 and the reason on standard error when the
// report failed or one of its cells could not be computed; else with 0.
TEST_F(Completion, AFailedCellOrRunEndsTheUnattendedRunWithOne)
{
    CommandRecorder frame;
    app.m_pMainWnd = &frame;
    app.Switches().exportSheet = true;
    struct Case {
        int failedCells;
        bool failed;
        int code;
        const char* said;
    };
    for (const Case& c : {Case{0, false, 0, ""}, Case{2, false, 1, "2 cell(s) of the report could not be computed"},
                          Case{0, true, 1, "the report failed: Нет соединения"}}) {
        view->Report().m_failedCells = c.failedCells;
        view->Report().m_firstCellError = "Ошибка: Неизвестная переменная 'PAR1'";
        view->Report().m_failed = c.failed;
        view->Report().m_lastError = "Нет соединения с базой данных отчетов.";
        testing::internal::CaptureStderr();
        app.OnReportComputed(nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        int code = -1;
        EXPECT_TRUE(QuitPosted(&code));
        EXPECT_EQ(code, c.code) << c.said;
        if (*c.said)
            EXPECT_NE(said.find(Cp1251ToUtf8(c.said)), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
    }
    app.m_pMainWnd = nullptr;
}

TEST_F(Completion, TheOutputNameIsAnExpressionWhenItEvaluates)
{
    StartupSwitches& s = app.Switches();
    s.hidden = true;
    s.outputFile = ("'" + dir + "/sales_' + '2024' + '.htm'").c_str();
    app.OnReportComputed(nullptr);
    EXPECT_EQ(access((dir + "/sales_2024.htm").c_str(), F_OK), 0);
    EXPECT_TRUE(QuitPosted());
}

TEST_F(Completion, SpreadsheetExportIsOpenOfficesAndEnds)
{
    CommandRecorder frame;
    app.m_pMainWnd = &frame;
    app.Switches().exportSheet = true;
    app.Switches().copies = 3;
    app.OnReportComputed(nullptr);
    app.m_pMainWnd = nullptr;
    EXPECT_EQ(frame.commands, std::vector<UINT>{40210});
    EXPECT_TRUE(QuitPosted());
    // The export ends the run before the copies are set.
    EXPECT_EQ(view->Doc().m_page.copies, 1);
}

TEST_F(Completion, NothingHappensWithoutAnUnattendedSwitchOrAView)
{
    app.OnReportComputed(nullptr);
    EXPECT_EQ(view->Doc().m_noPrompts, 0);
    EXPECT_FALSE(QuitPosted());
    app.m_startupReportView = nullptr;
    app.Switches().hidden = true;
    app.OnReportComputed(nullptr);
    EXPECT_FALSE(QuitPosted());
    app.m_startupReportView = view;
    // Another command goes on to the framework.
    EXPECT_FALSE(app.OnThreadCommand(40001, 0));
    EXPECT_FALSE(QuitPosted());
}
