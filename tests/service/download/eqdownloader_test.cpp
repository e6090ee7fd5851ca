// The download worker against PostgreSQL: the cycle's selection and job
// tables, the event script's choice of devices, switches read before the
// cycle takes them, a failed event script, the per-device jobs on their own
// connections (actions recorded by the profile scripts into a table), scales
// and registers, the fiscal-register table, and a stop while an action
// loops.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../host/host_test_util.h"
#include "core/odbc/database.h"
#include "service/download/eqdownloader.h"
#include "service/download/eqjob.h"
#include "service/equipment/eqprofiles.h"
#include "shop_fixture.h"
#include "support/pg_cluster.h"

namespace {

using dltest::SqlText;
using hosttest::Query;
using hosttest::Value;
using hosttest::WaitFor;

// A script that records its action for the device into eqtrace.
std::string TraceScript(int action)
{
    // The script doubles apostrophes in the device code when it runs, since the code ends up in an
    // SQL literal. For K'2 and action 200 the statement becomes INSERT INTO eqtrace (code, action)
    // VALUES ('K''2', 200).
    return "QUERY('INSERT INTO eqtrace (code, action) VALUES (''' + STRTRAN(equipment, \"'\", \"''\") + ''', " +
           std::to_string(action) + ")')";
}

// Preparation and steps of the tests: preparation succeeds and notes what
// the cycle had; goods and scales record an action of their own.
class TestSteps : public EQDownloadSteps {
public:
    bool PrepareData(CEQDownloader& worker, const EQSelectionNames& selection) override
    {
        // The worker calls this during its cycle while a test may be reading the records. The
        // switches and table names are copied here because the next cycle changes them.
        std::lock_guard<std::mutex> guard(lock);
        switches.push_back(worker.Switches()[kSwitchZeroPrice]);
        tables.push_back(worker.JobTables());
        selections.push_back(selection);
        return prepare;
    }
    // The two steps use different action numbers, so a trace row tells which step a device's job
    // went through. They touch none of the records above and need no lock.
    bool DownloadGoods(CEQProcessDL& job) override { return job.RunProfileAction(204, kEQActionRegisterErrorText); }
    bool DownloadScales(CEQProcessDL& job) override { return job.RunProfileAction(41, kEQActionScaleErrorText); }
    // Guards the three vectors below. One PrepareData call adds one entry to each, so the same
    // index in all of them means the same cycle.
    std::mutex lock;
    std::vector<int32_t> switches;
    std::vector<std::array<CString, kJobTableCount>> tables;
    std::vector<EQSelectionNames> selections;
    bool prepare = true;
};

// Runs a whole worker with TestSteps in place of the real steps. A test writes its event script,
// starts the worker, waits for a number of ended cycles and usually destroys the worker before it
// looks at the trace, so that no job is still adding rows.
class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The devices cover the choices the worker makes: two registers with a profile, one with
        // an apostrophe in its code, a scale, a register without a profile and a device of a type
        // that is neither. The serial column of eqtrace keeps the order in which actions were
        // recorded.
        Query("DELETE FROM sprequipment; DELETE FROM speceqprofiles; DELETE FROM param; DELETE FROM param_ex;"
              "DROP TABLE IF EXISTS eqtrace; CREATE TABLE eqtrace (n serial, code varchar(20), action int);"
              "INSERT INTO param VALUES ('TDMSUPLOAD_TIMEOUTDOWNLOAD', '1');"
              "INSERT INTO sprequipment (code, name, type, profile) VALUES"
              " ('K1', 'Касса 1', 'ККМ', 'P1'), ('K''2', 'Касса ''2''', 'ККМ', 'P1'), ('S1', 'Весы', 'ВЕСЫ', 'P1'),"
              " ('X1', 'Без профиля', 'ККМ', ''), ('PC', 'Прайс', 'ПРАЙС', 'P1')");
        for (int action : {200, 201, 204, 41})
            Query("INSERT INTO speceqprofiles (code, action_id, action_script) VALUES ('P1', " +
                  std::to_string(action) + ", '" + SqlText(TraceScript(action)) + "')");
        m_log = testsupport::TempDir() + "/dl.log";
        // The fixture keeps its own reference, so the records can still be read once the worker is
        // gone.
        m_steps = std::make_shared<TestSteps>();
    }
    // Ends a worker that a failed ASSERT left running, before the next test clears the tables it
    // works on.
    void TearDown() override { m_worker.reset(); }
    void SetEvent(const std::string& script)
    {
        // Doubles each apostrophe for the SQL literal, so the script is stored exactly as written.
        // The DELETE removes an event script set earlier, which lets a test call this repeatedly.
        std::string quoted;
        for (char c : script)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        Query("DELETE FROM param_ex; INSERT INTO param_ex VALUES ('TDMSUPLOAD_DOWNLOADEVENT', '" + quoted + "')");
    }
    void StartWorker(const char* instance = "")
    {
        // The connection, instance and steps must be set before Start, because the first cycle
        // already uses them. A failed ASSERT here returns from this helper only, and the calling
        // test goes on to its own waits.
        m_worker = std::make_unique<CEQDownloader>();
        m_worker->m_connect = testsupport::PgServiceConnect().c_str();
        m_worker->SetInstance(instance);
        m_worker->SetSteps(m_steps);
        ASSERT_TRUE(m_worker->Start(m_log.c_str()));
    }
    // Waits until n cycles have ended.
    bool WaitCycles(int n)
    {
        // The worker keeps cycling, so more than n cycles may have ended on return. Tests
        // therefore check for at least n records, not exactly n.
        return WaitFor([&] { return m_worker->GetCyclesDone() >= n; }, 20000);
    }
    std::string Log() const
    {
        // The file is read anew on each call; a log not yet created gives an empty text.
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> out;
        for (const auto& row : Query("SELECT code || ':' || action FROM eqtrace ORDER BY n"))
            out.push_back(row[0]);
        return out;
    }
    std::string m_log;
    std::shared_ptr<TestSteps> m_steps;
    std::unique_ptr<CEQDownloader> m_worker;
};

TEST_F(DownloaderTest, EventScriptChoosesDevicesAndJobsRunTheirActions)
{
    // The script's last value is a text, which the worker takes as an SQL condition on the
    // devices. It leaves out K'2, which would otherwise qualify as a register with a profile.
    SetEvent("_DOWNLOADWARE = true; \"code IN ('K1', 'S1')\"");
    StartWorker();
    ASSERT_TRUE(WaitCycles(1));
    m_worker.reset();
    // One job per device on its own connection: the register runs 200, 201
    // and the goods step, the scale (type in lower case) its scale step only.
    std::vector<std::string> trace = Trace();
    std::vector<std::string> k1, s1;
    // The jobs run side by side, so rows of different devices may interleave and only the order
    // within one device is fixed. Whatever is not K1 lands in s1, so a row of an unexpected device
    // makes the second comparison fail.
    for (const auto& t : trace)
        (t.rfind("K1:", 0) == 0 ? k1 : s1).push_back(t);
    EXPECT_EQ(k1, (std::vector<std::string>{"K1:200", "K1:201", "K1:204"}));
    EXPECT_EQ(s1, (std::vector<std::string>{"S1:41"}));
}

TEST_F(DownloaderTest, EventScriptResults)
{
    struct Case {
        const char* script;
        size_t jobs;  // devices whose jobs ran 200
    };
    const Case cases[] = {
        {"_ВЫГРУЖАТЬКАССИРОВ = true; false", 0},   // logical false: no cycle
        {"_DOWNLOADCASHIER = true; true", 2},      // every register with a profile
        {"_DOWNLOADCASHIER = true; '  '", 2},      // a blank text: every device
        {"_DOWNLOADCLIENTCARDS = true; true", 0},  // client cards alone start nothing
        {"_DOWNLOADCASHIER = true; \"code = 'K''2'\"", 1},
    };
    for (const Case& c : cases) {
        // Each case counts from an empty trace; the previous case's worker is already destroyed
        // and adds nothing to it.
        Query("DELETE FROM eqtrace");
        SetEvent(c.script);
        StartWorker();
        ASSERT_TRUE(WaitCycles(1)) << c.script;
        m_worker.reset();
        // Action 200 belongs to registers, so the scale does not count even when every device is
        // chosen. With true the count is 2, for K1 and K'2: X1 has no profile and PC is not a
        // register.
        EXPECT_EQ(std::stoul(Value("SELECT count(*) FROM eqtrace WHERE action = 200")), c.jobs) << c.script;
    }
}

TEST_F(DownloaderTest, FailedEventScriptSkipsTheCycle)
{
    // The switch is set ahead of the broken text, so the test also shows that a half-written
    // choice does not start a download. The failed cycle still counts as done, otherwise the wait
    // below would time out.
    SetEvent("_DOWNLOADWARE = true; this is ( not a script");
    StartWorker();
    ASSERT_TRUE(WaitCycles(1));
    m_worker.reset();
    EXPECT_NE(Log().find("Ошибка выполнения скрипта события выгрузки данных. "), std::string::npos);
    EXPECT_EQ(Log().find("Ошибка чтения списка ККМ"), std::string::npos);
    EXPECT_TRUE(Trace().empty());
    // No recorded tables means PrepareData was not called: the cycle ended before its preparation,
    // not merely before its jobs.
    EXPECT_TRUE(m_steps->tables.empty());
}

TEST_F(DownloaderTest, SwitchesApplyToTheCycleThatReadsThem)
{
    // The instance name and a $ prefix the parameters of one instance. The unprefixed value 7 is
    // there to be ignored: if the worker read it instead of its own, the first recorded switch
    // would be 7 and not 1.
    Query("INSERT INTO param VALUES ('SHOP1$TDMSUPLOAD_TIMEOUTDOWNLOAD', '1'), ('SHOP1$TDMSUPLOAD_ZEROCENA', '1'),"
          " ('TDMSUPLOAD_ZEROCENA', '7');"
          "INSERT INTO param_ex VALUES ('SHOP1$TDMSUPLOAD_DOWNLOADEVENT', '_DOWNLOADWARE = true; true')");
    StartWorker("SHOP1");
    ASSERT_TRUE(WaitCycles(1));
    Query("UPDATE param SET value = '0' WHERE param = 'SHOP1$TDMSUPLOAD_ZEROCENA'");
    ASSERT_TRUE(WaitCycles(2));
    m_worker.reset();
    std::lock_guard<std::mutex> guard(m_steps->lock);
    // Entry 0 comes from the cycle before the UPDATE and entry 1 from the one after it; later
    // cycles may have added more.
    ASSERT_GE(m_steps->switches.size(), 2u);
    EXPECT_EQ(m_steps->switches[0], 1);
    EXPECT_EQ(m_steps->switches[1], 0);
}

TEST_F(DownloaderTest, JobTablesAreRenamedEveryCycleAndDroppedAtStop)
{
    SetEvent("_DOWNLOADWARE = true; \"code = 'nothing'\"");  // zero devices still prepare
    // A table that a killed worker left behind (the service login's own)
    // is swept at start.
    testsupport::OdbcSession service(testsupport::PgServiceConnect());
    ASSERT_TRUE(service.Run("CREATE TABLE \"##0123456789abcdef\" (x int)").ok);
    StartWorker();
    ASSERT_TRUE(WaitCycles(2));
    {
        // The worker is left running, since stopping it would drop the very tables looked up here.
        // That is why the records are read under the lock.
        std::lock_guard<std::mutex> guard(m_steps->lock);
        ASSERT_GE(m_steps->tables.size(), 2u);
        const auto& first = m_steps->tables[0];
        const auto& second = m_steps->tables[1];
        for (int t = 0; t < kJobTableCount; ++t) {
            // The name is ## and 16 more characters, the same form as the leftover table created
            // above.
            EXPECT_EQ(first[t].GetLength(), 18);
            EXPECT_EQ(std::string(first[t].GetText()).substr(0, 2), "##");
            EXPECT_STRNE(first[t], second[t]);
        }
        // The first cycle's tables are gone, the second's are there and
        // their defaults are the server's 0 and base date.
        EXPECT_EQ(
            Value("SELECT count(*) FROM pg_tables WHERE tablename = lower('" + std::string(first[0].GetText()) + "')"),
            "0");
        EXPECT_EQ(
            Value("SELECT count(*) FROM pg_tables WHERE tablename = lower('" + std::string(second[0].GetText()) + "')"),
            "1");
        // PostgreSQL does not fold a quoted name, so the test has to lower the case itself to
        // match the stored table name before it uses it in quotes.
        std::string cards = second[kJobCards].GetText();
        for (char& c : cards)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only the code is given, so the columns read next show the defaults of the table.
        Query("INSERT INTO \"" + std::string(cards.c_str()) + "\" (code) VALUES ('C1')");
        EXPECT_EQ(Value("SELECT f_evaluate || ' ' || folder || ' ' || str_date FROM \"" + cards + "\""),
                  "0 0 1900-01-01 00:00:00");
        // Selection tables of a cycle live only in the worker's session.
        EXPECT_EQ(Value("SELECT count(*) FROM pg_tables WHERE tablename = lower('" +
                        std::string(m_steps->selections[0][0].GetText()) + "')"),
                  "0");
    }
    EXPECT_EQ(Value("SELECT count(*) FROM pg_tables WHERE tablename = '##0123456789abcdef'"), "0");
    m_worker.reset();
    EXPECT_EQ(Value("SELECT count(*) FROM pg_tables WHERE tablename LIKE '##%'"), "0");
}

TEST_F(DownloaderTest, StopEndsALoopingActionAndJoinsTheJobs)
{
    // Action 201 runs between 200 and the goods step 204. A trace row for 200 therefore tells that
    // the job is at the endless loop or about to enter it, which is the moment to stop.
    Query("UPDATE speceqprofiles SET action_script = 'WHILE true; ENDWHILE' WHERE action_id = 201");
    SetEvent("_DOWNLOADWARE = true; \"code = 'K1'\"");
    StartWorker();
    ASSERT_TRUE(WaitFor([&] { return Value("SELECT count(*) FROM eqtrace WHERE action = 200") == "1"; }, 20000));
    const auto started = std::chrono::steady_clock::now();
    // Destroying the worker has to break the script's loop and wait for the job. If the stop did
    // not reach the script, this call would not return.
    m_worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // The job must not go on to its goods step after the interrupted action.
    EXPECT_EQ(Value("SELECT count(*) FROM eqtrace WHERE action = 204"), "0");
}

// A job's own pieces on a connection of the test: the device context of a
// code with apostrophes, the fiscal-register table, a job that cannot start.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = testsupport::TempDir() + "/job.log";
        // Script 202 gives back the device code, which shows how the context quotes it. Script 203
        // raises _ERROR without setting a description, so the log has to fall back to its own
        // wording.
        Query("DELETE FROM speceqprofiles; INSERT INTO speceqprofiles (code, action_id, action_script) VALUES"
              " ('P1', 202, 'КОДОБОРУДОВАНИЯ'), ('P1', 203, 'QUERY(''SELECT 1'') + 1; _ERROR = true'),"
              " ('P1', 270, '\"\"')");
    }
    std::string m_log;
};

TEST_F(ProcessTest, FiscalRegisterTableAndQuotedContext)
{
    std::unique_ptr<CDatabase> db(ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str()));
    ASSERT_NE(db, nullptr);
    CEQProfileScripts profiles(db.get(), m_log.c_str());
    struct Case {
        const char* list;
        const char* exCode;
        const char* rows;
    };
    // The list is read as pairs of register and firm, split at spaces, commas and semicolons, with
    // a run of separators counting as one. A last register without a partner gets an empty firm,
    // as FR3 does. An empty list gives one row with the device's external code, or 0 when it has
    // none, and the device's firm.
    const Case cases[] = {
        {"FR1 F1 FR2 F2", "", "FR1/F1 FR2/F2"},
        {"FR1,F1;FR2  F2 ; FR3", "", "FR1/F1 FR2/F2 FR3/"},
        {"", "", "0/FIRM"},
        {"", "E7", "E7/FIRM"},
    };
    for (const Case& c : cases) {
        EQDeviceEntry entry;
        entry.code = "K'1";
        entry.name = "Касса";
        entry.profile = "P1";
        entry.frList = c.list;
        entry.externalCode = c.exCode;
        entry.firm = "FIRM";
        EQDownloadJobParams params;
        CEQProcessDL job(testsupport::PgServiceConnect().c_str(), &entry, &profiles, &params, m_log.c_str(), nullptr);
        // Start is not called here, so the test opens the job's connection itself and hands it to
        // the evaluator as well.
        job.m_database = ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str());
        job.Evaluator().m_database = job.m_database;
        ASSERT_TRUE(job.BuildFrTable()) << c.list;
        CDatabase* jdb = job.m_database;
        std::string rows;
        CEvaluate& ev = job.Evaluator();
        // The query goes through the job's own evaluator and connection, so it does not matter
        // whether other sessions could see the table.
        rows = ev.EvaluateString(
            CString("QUERY('SELECT string_agg(trim(fr_code) || ''/'' || trim(firm), '' '' ORDER BY fr_code) FROM ") +
            job.Params().tables[kJobFrList] + "')");
        EXPECT_EQ(rows, c.rows) << c.list;
        (void)jdb;
        // The code's apostrophe stays inside its literal.
        CString text;
        EXPECT_STREQ(profiles.RunActionText(text, &ev, "P1", 202, job.DeviceContext(), nullptr, -1), "K'1");
        job.Evaluator().m_database = nullptr;
    }
}

TEST_F(ProcessTest, ActionErrorsAreLoggedWithTheirFallback)
{
    // Gives a title to action 203 alone; the log line checked below quotes it.
    Query("CREATE OR REPLACE FUNCTION fn_actionname(n integer) RETURNS varchar LANGUAGE sql AS "
          "$$ SELECT CASE WHEN n = 203 THEN 'Проверка' ELSE '' END $$");
    std::unique_ptr<CDatabase> db(ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str()));
    CEQProfileScripts profiles(db.get(), m_log.c_str());
    EQDeviceEntry entry;
    entry.code = "K1";
    entry.name = "Касса 1";
    entry.profile = "P1";
    EQDownloadJobParams params;
    CEQProcessDL job(testsupport::PgServiceConnect().c_str(), &entry, &profiles, &params, m_log.c_str(), nullptr);
    job.m_database = ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str());
    job.m_logFileName = m_log.c_str();
    job.Evaluator().m_database = job.m_database;
    EXPECT_FALSE(job.RunProfileAction(203, kEQActionRegisterErrorText));
    // The profile has no script for 299, and a missing action counts as success, so a profile need
    // not define every action.
    EXPECT_TRUE(job.RunProfileAction(299, kEQActionRegisterErrorText));
    std::ifstream in(m_log);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("Ошибка. Обработка 'Проверка': нет описания ошибки для ККМ Касса 1"), std::string::npos);
    job.Evaluator().m_database = nullptr;
}

TEST_F(ProcessTest, JobThatCannotRunSignalsItsCompletion)
{
    // The counter is declared first so that it outlives the two completions, which point to it.
    EQJobCounter counter;
    counter.Add(2);
    EQDeviceEntry entry;
    entry.completion = std::make_unique<EQCompletion>(&counter);
    EQDeviceEntry other;
    other.completion = std::make_unique<EQCompletion>(&counter);
    EQDownloadJobParams params;
    CEQProcessDL noConnect("", &entry, nullptr, &params, m_log.c_str(), nullptr);
    // Start returns true for this job and false for the next, which has no parameters. Both must
    // still signal their completion, or whoever waits on the counter would miss one of the two it
    // was told to expect.
    EXPECT_TRUE(noConnect.Start());
    CEQProcessDL notReady(testsupport::PgServiceConnect().c_str(), &other, nullptr, nullptr, m_log.c_str(), nullptr);
    EXPECT_FALSE(notReady.Start());
    EXPECT_TRUE(counter.Wait(0));
}

}  // namespace
