// The scheduler against PostgreSQL: runs recorded in jobslist, result codes
// and texts, parallel and busy jobs, jobs made inactive, the period of a
// named instance, a stop that interrupts running jobs, and bad settings.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../service_process.h"
#include "host_test_util.h"
#include "service/host/tshedule.h"

namespace {

using hosttest::Query;
using hosttest::Value;
using hosttest::WaitFor;

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Query("DELETE FROM sprschedule; DELETE FROM jobslist; DELETE FROM param; DELETE FROM errorlog");
        m_log = testsupport::TempDir() + "/scheduler.log";
    }
    void TearDown() override { m_scheduler.reset(); }

    static void Job(const std::string& code, int startType, int interval, const std::string& script,
                    const std::string& times = "")
    {
        Query("INSERT INTO sprschedule (code, name, startdatetime, starttype, interval, interval_mul, timelist, "
              "text_) VALUES ('" +
              code + "', 'job " + code + "', '2020-01-01', " + std::to_string(startType) + ", " +
              std::to_string(interval) + ", 1, '" + times + "', '" + hosttest::Doubled(script) + "')");
    }
    void Period(const char* value, const char* instance = "")
    {
        Query(std::string("INSERT INTO param VALUES ('") + instance + (*instance ? "$" : "") +
              "TDMSUPLOAD_TIMEOUTDPRC', '" + value + "')");
    }
    CTShedule& Start(const char* instance = "", int64_t reloadMs = 10000)
    {
        m_scheduler = std::make_unique<CTShedule>();
        m_scheduler->m_connect = testsupport::PgServiceConnect().c_str();
        m_scheduler->SetInstance(instance);
        m_scheduler->m_reloadMs = reloadMs;
        m_scheduler->Start(m_log.c_str());
        return *m_scheduler;
    }
    static int Ended(const std::string& code)
    {
        return std::stoi(
            Value("SELECT count(*) FROM jobslist WHERE code = '" + code + "' AND enddatetime IS NOT NULL"));
    }
    std::string Log() const { return servicetest::ReadFile(m_log); }

    std::string m_log;
    std::unique_ptr<CTShedule> m_scheduler;
};

TEST_F(SchedulerTest, JobsRunOnceAndTheirRowsKeepCodeAndText)
{
    Period("1");
    // 300 characters with apostrophes: the first 250 are stored.
    std::string description;
    while (description.size() < 300)
        description += "it's ";
    Job("ONCE", 0, 0, "x = 1");
    Job("CODE2", 0, 0, "RESULT_CODE = 2; RESULT_DESCRIPTION = \"" + description + "\"");
    Job("BROKEN", 0, 0, "x = (1 +");
    Job("FALSE", 0, 0, "RESULT_CODE = 0; y = UNKNOWNFUNCTION(1)");
    Start();
    ASSERT_TRUE(WaitFor([] { return Value("SELECT count(*) FROM jobslist WHERE enddatetime IS NOT NULL") == "4"; }))
        << Log();
    EXPECT_EQ(Query("SELECT resultcode, resulttext, serviceid FROM jobslist WHERE code = 'ONCE'"),
              (testsupport::Rows{{"0", "", "TDMSUPLOAD"}}));
    EXPECT_EQ(Query("SELECT resultcode, resulttext FROM jobslist WHERE code = 'CODE2'"),
              (testsupport::Rows{{"2", description.substr(0, 250)}}));
    // A script that fails is recorded as failed, with the evaluator's text;
    // the error also reached the log file and errorlog.
    const auto broken = Query("SELECT resultcode, resulttext FROM jobslist WHERE code = 'BROKEN'");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0][0], "1");
    EXPECT_FALSE(broken[0][1].empty());
    EXPECT_EQ(Value("SELECT resultcode FROM jobslist WHERE code = 'FALSE'"), "1");
    EXPECT_NE(Value("SELECT count(*) FROM errorlog"), "0");
    // The preset variables make an empty text of a script that sets none.
    EXPECT_NE(Log().find("Задание ONCE job ONCE выполнено. \r\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Запуск задания на выполнение 'CODE2 job CODE2'."), std::string::npos);
    // Once completed, a start-type 0 job is not due again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Value("SELECT count(*) FROM jobslist WHERE code = 'ONCE'"), "1");
}

TEST_F(SchedulerTest, JobsRunInParallelAndABusyJobIsNotStartedAgain)
{
    Period("1");
    const std::string slow = "c = ADDCONTEXT(\"SELECT pg_sleep(2) IS NULL AS x\", \"c\")";
    Job("A", 0, 0, slow);
    Job("B", 0, 0, slow);
    CTShedule& scheduler = Start();
    ASSERT_TRUE(WaitFor([] { return Ended("A") == 1 && Ended("B") == 1; })) << Log();
    // Each started before the other ended.
    EXPECT_EQ(Value("SELECT count(*) FROM jobslist a JOIN jobslist b ON a.code = 'A' AND b.code = 'B' "
                    "WHERE a.startdatetime < b.enddatetime AND b.startdatetime < a.enddatetime"),
              "1");
    scheduler.Stop(false);

    // A run still going on is not started a second time.
    Query("DELETE FROM jobslist");
    CTShedule direct;
    direct.m_connect = testsupport::PgServiceConnect().c_str();
    direct.m_logFileName = m_log.c_str();
    ASSERT_TRUE(direct.Connect(direct.m_database));
    direct.LoadJobs();
    ASSERT_EQ(direct.Jobs().size(), 2u);
    direct.RunJob(0);
    direct.RunJob(0);
    EXPECT_NE(Log().find("Выполнение задания 'A job A' еще не завершено."), std::string::npos) << Log();
    ASSERT_TRUE(WaitFor([] { return Ended("A") == 1; }));
    EXPECT_EQ(Value("SELECT count(*) FROM jobslist"), "1");
}

TEST_F(SchedulerTest, InactiveOrDeletedJobsStopBeingStarted)
{
    Period("1");
    Job("TICK", 1, 1, "x = 1");
    Job("GONE", 1, 1, "x = 2");
    Start("", 2000);
    ASSERT_TRUE(WaitFor([] { return Ended("TICK") >= 2 && Ended("GONE") >= 2; })) << Log();
    Query("UPDATE sprschedule SET active = 0 WHERE code = 'TICK'; DELETE FROM sprschedule WHERE code = 'GONE'");
    // Read again within the reload period, plus a run that may be going on.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    const std::string tick = Value("SELECT count(*) FROM jobslist WHERE code = 'TICK'");
    const std::string gone = Value("SELECT count(*) FROM jobslist WHERE code = 'GONE'");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Value("SELECT count(*) FROM jobslist WHERE code = 'TICK'"), tick);
    EXPECT_EQ(Value("SELECT count(*) FROM jobslist WHERE code = 'GONE'"), gone);
}

TEST_F(SchedulerTest, ANamedInstanceReadsItsOwnPeriodAndMarksItsRows)
{
    Period("1", "SHOP1");
    Job("J", 0, 0, "RESULT_CODE = taskID - ИДЗадачи + 7; RESULT_DESCRIPTION = taskID");
    CTShedule& scheduler = Start("shop1");
    EXPECT_EQ(scheduler.GetServiceId(), "SHOP1$TDMSUPLOAD");
    ASSERT_TRUE(WaitFor([] { return Ended("J") == 1; })) << Log();
    // The script saw its row's number under both names.
    const auto rows = Query("SELECT serviceid, resultcode, resulttext = identity_column::text FROM jobslist");
    EXPECT_EQ(rows, (testsupport::Rows{{"SHOP1$TDMSUPLOAD", "7", "1"}}));
}

TEST_F(SchedulerTest, AStopInterruptsRunningJobsAndClosesTheirRows)
{
    Period("1");
    Job("LOOP", 0, 0, "WHILE (1) { }");
    Job("SQL", 0, 0, "c = ADDCONTEXT(\"SELECT pg_sleep(60) IS NULL AS x\", \"c\")");
    CTShedule& scheduler = Start();
    ASSERT_TRUE(WaitFor([] { return Value("SELECT count(*) FROM jobslist") == "2"; })) << Log();
    ASSERT_TRUE(WaitFor(
        [&] { return scheduler.Jobs().size() == 2 && scheduler.Jobs()[0]->running && scheduler.Jobs()[1]->running; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    scheduler.Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
    EXPECT_EQ(Query("SELECT code, resultcode, resulttext FROM jobslist WHERE enddatetime IS NOT NULL ORDER BY code"),
              (testsupport::Rows{{"LOOP", "-1", kJobInterruptedText}, {"SQL", "-1", kJobInterruptedText}}));
}

// A run whose own connection cannot be made is not left open: stopped while
// it waits to connect again, its row is closed as interrupted.
TEST_F(SchedulerTest, ARunThatCannotConnectIsClosedWhenStopped)
{
    const std::string role = testsupport::Postgres().serviceUser;
    Period("1");
    Job("NOCONN", 0, 0, "x = 1");
    // The scheduler's own session takes the role's one connection.
    Query("ALTER ROLE " + role + " CONNECTION LIMIT 1");
    m_scheduler = std::make_unique<CTShedule>();
    m_scheduler->m_connect = testsupport::PgServiceConnect().c_str();
    m_scheduler->m_connectPauseMs = 60000;
    m_scheduler->Start(m_log.c_str());
    const bool refused = WaitFor([&] { return Log().find("too many connections") != std::string::npos; });
    Query("ALTER ROLE " + role + " CONNECTION LIMIT -1");
    ASSERT_TRUE(refused) << Log();
    m_scheduler->Stop(false);
    EXPECT_EQ(Query("SELECT resultcode, resulttext FROM jobslist WHERE code = 'NOCONN' AND enddatetime IS NOT NULL"),
              (testsupport::Rows{{"-1", kJobInterruptedText}}))
        << Log();
}

// Rows that a killed process left open are closed when the scheduler of
// the same service id starts, as a stop would have closed them; rows of
// another service id are not its to close.
TEST_F(SchedulerTest, AStartClosesTheRunsItsServiceLeftOpen)
{
    Period("1", "SHOP1");
    Job("ONCE", 0, 0, "x = 1");
    Query("INSERT INTO jobslist (code, serviceid) VALUES ('ONCE', 'SHOP1$TDMSUPLOAD'), ('ONCE', 'SHOP1$TDMSUPLOAD'),"
          " ('ONCE', 'TDMSUPLOAD'), ('ONCE', 'SHOP2$TDMSUPLOAD');"
          "INSERT INTO jobslist (code, serviceid, enddatetime, resultcode, resulttext) VALUES ('OLD', "
          "'SHOP1$TDMSUPLOAD', '2024-01-01', 0, 'done')");
    Start("shop1");
    ASSERT_TRUE(WaitFor([&] { return Log().find("аварийной остановкой службы: 2") != std::string::npos; })) << Log();
    EXPECT_EQ(Query("SELECT serviceid, resultcode, resulttext, enddatetime > LOCALTIMESTAMP - interval '1 minute' "
                    "FROM jobslist WHERE code = 'ONCE' AND enddatetime IS NOT NULL"),
              (testsupport::Rows{{"SHOP1$TDMSUPLOAD", "-1", kJobInterruptedText, "1"},
                                 {"SHOP1$TDMSUPLOAD", "-1", kJobInterruptedText, "1"}}));
    EXPECT_EQ(Query("SELECT serviceid FROM jobslist WHERE enddatetime IS NULL ORDER BY serviceid"),
              (testsupport::Rows{{"SHOP2$TDMSUPLOAD"}, {"TDMSUPLOAD"}}));
    EXPECT_EQ(Query("SELECT resultcode, resulttext FROM jobslist WHERE code = 'OLD'"),
              (testsupport::Rows{{"0", "done"}}));
    // An interrupted once-job counts as ended, as after a stop: not run again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Value("SELECT count(*) FROM jobslist WHERE serviceid = 'SHOP1$TDMSUPLOAD'"), "3");
}

// A job whose session the server ends (its own statement here) still gets
// its row completed with its result, through a new connection.
TEST_F(SchedulerTest, ARunWhoseSessionEndsIsStillCompleted)
{
    Period("1");
    Job("KILLED", 0, 0,
        "c = ADDCONTEXT(\"SELECT pg_terminate_backend(pg_backend_pid()) AS x\", \"c\"); RESULT_CODE = 7; "
        "RESULT_DESCRIPTION = \"after\"");
    Start();
    ASSERT_TRUE(WaitFor([] { return Ended("KILLED") == 1; })) << Log();
    EXPECT_EQ(Query("SELECT resultcode, resulttext FROM jobslist WHERE code = 'KILLED'"),
              (testsupport::Rows{{"7", "after"}}));
    // The first connection could not write it.
    EXPECT_NE(Log().find("UPDATE jobslist SET"), std::string::npos) << Log();
}

TEST_F(SchedulerTest, BadSettingsAndJobsAreReported)
{
    struct Case {
        const char* period;  // null: no row
        bool runs;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"abc", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.period ? c.period : "no row");
        Query("DELETE FROM param; DELETE FROM sprschedule; DELETE FROM jobslist");
        if (c.period)
            Period(c.period);
        // Neither interval nor times: an error line at every tick.
        Job("EMPTY", 1, 0, "x = 1");
        std::remove(m_log.c_str());
        CTShedule& scheduler = Start();
        if (!c.runs) {
            ASSERT_TRUE(WaitFor([&] {
                return Log().find("Интервал обработки расписания не задан. Работа службы завершена.") !=
                       std::string::npos;
            })) << Log();
            continue;
        }
        ASSERT_TRUE(WaitFor([&] {
            return hosttest::CountOf(Log(), "Найдено задание ('job EMPTY') с не указанным интервалом и временем "
                                            "запуска.") >= 2;
        })) << Log();
        EXPECT_EQ(scheduler.GetPeriodMs(), 1000);
        EXPECT_EQ(Value("SELECT count(*) FROM jobslist"), "0");
    }
}

}  // namespace
