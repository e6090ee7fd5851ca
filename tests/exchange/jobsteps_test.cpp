// The exchange job steps as a script calls them: argument records, the
// result text, the caller's connection, and the progress of the caller's
// `jobslist` row (every UPDATE of it is recorded by a trigger), on the
// PostgreSQL test cluster; the shared ticker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "exchange/jobsteps.h"
#include "exchange_test_util.h"
#include "step_records.h"

using exchangetest::ExchangeDatabases;
using exchangetest::Sent;
using namespace steptest;

namespace {

// Calls the exchange steps through their entry points and checks the returned text, the code and
// the trace each call leaves in the caller's jobslist row. The plain tests need no database and
// cover argument reading, the result text, the UPDATE text and the ticker. The fixture adds a
// trigger to both databases that copies every UPDATE of jobslist into jobsupdates, so progress
// writes can be counted after a step has returned. JobRow gives the identity a step takes as its
// first argument, and the connection passed to Call must belong to the database holding that row.
// The tick interval is shared by all tests, so whoever changes it must see it put back to 2000.
class JobStepsTest : public ExchangeDatabases {
protected:
    void SetUp() override
    {
        ExchangeDatabases::SetUp();
        // Loads run on the branch and unloads on the head, so both get the log. Dropping
        // jobsupdates starts each count at zero, and emptying jobslist lets later queries omit the
        // WHERE. The trigger fires after UPDATE only, so the INSERT of JobRow is not logged.
        for (testsupport::OdbcSession* s : {m_headSql.get(), m_branchSql.get()})
            Sql(*s, "DELETE FROM jobslist; DROP TABLE IF EXISTS jobsupdates; CREATE TABLE jobsupdates (n serial, "
                    "status text, t1 integer, c1 integer, t2 integer, c2 integer);"
                    "CREATE OR REPLACE FUNCTION jobsupdates_f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                    "INSERT INTO jobsupdates (status, t1, c1, t2, c2) VALUES (NEW.currentstatus, NEW.total1, "
                    "NEW.current1, NEW.total2, NEW.current2); RETURN NEW; END $$;"
                    "DROP TRIGGER IF EXISTS jobsupdates_t ON jobslist; CREATE TRIGGER jobsupdates_t AFTER UPDATE "
                    "ON jobslist FOR EACH ROW EXECUTE FUNCTION jobsupdates_f();");
    }
    void TearDown() override
    {
        // Done here because a test may leave early on a failed ASSERT, and
        // FailedLoadAndProgressRows relies on it to undo its 100.
        jobsteps::SetTickInterval(2000);
        ExchangeDatabases::TearDown();
    }
    // Adds a row with only its code set and returns its identity, which the steps use to find the
    // row they update.
    int32_t JobRow(testsupport::OdbcSession& s)
    {
        return std::stoi(One(s, "INSERT INTO jobslist (code) VALUES ('EXCH') RETURNING identity_column"));
    }
};

TEST(JobStepArguments, TypesPositionsAndResults)
{
    // Positions are counted from 1, so these are positions 1 to 4, and the null text added below
    // becomes position 5.
    std::vector<TavroDllRecord> records = {Int(7), Text("B1"), Int(5), Logical(true)};
    TavroDllRecord nullText = Text("x");
    // The record keeps its text type and loses only its pointer, so IsText has to look at both.
    nullText.value.pointer = nullptr;
    records.push_back(nullText);
    const jobsteps::StepArguments a(records.data(), static_cast<int32_t>(records.size()));
    EXPECT_EQ(a.Integer(1), 7);
    EXPECT_STREQ(a.Text(2).GetText(), "B1");
    EXPECT_TRUE(a.Text(3).IsEmpty()) << "an integer is not a text";
    // Position 2 holds the text "B1". No particular number can be expected from it, so only its
    // being non-zero is checked.
    EXPECT_EQ(a.Integer(2) == 0, false) << "integers are read whatever the type";
    EXPECT_TRUE(a.Logical(4));
    EXPECT_TRUE(a.IsLogical(4));
    EXPECT_FALSE(a.IsText(5)) << "a null text is absent";
    EXPECT_EQ(a.Integer(6), 0) << "past the count";
    // Zero and negative positions lie before the first record and must give 0 or an empty text, as
    // a position past the count does.
    EXPECT_EQ(a.Integer(0), 0);
    EXPECT_TRUE(a.Text(-1).IsEmpty());

    // A new result text replaces the last one, which is freed.
    TavroDllRecord result{};
    // The record starts zeroed, so the first call finds no earlier text to free; the second call
    // does.
    jobsteps::SetStepResult(&result, "first");
    jobsteps::SetStepResult(&result, "второй");
    EXPECT_STREQ(static_cast<const char*>(result.value.pointer), "второй");
    EXPECT_EQ(result.length, std::string("второй").size());
    // The text is the caller's to release, and with free, not delete. Its length above is in
    // bytes, without the closing null.
    std::free(result.value.pointer);
    jobsteps::SetStepResult(nullptr, "ignored");
}

TEST(JobStepArguments, JobsListUpdateText)
{
    // The status loses its outer spaces and its apostrophe is doubled, so "  It's done " becomes
    // 'It''s done'. The clauses are separated by tabs.
    EXPECT_STREQ(jobsteps::JobsListUpdate(12, "  It's done ", 1, 2, 3, 4).GetText(),
                 "UPDATE\tjobslist\tSET\tcurrentstatus = 'It''s done',\ttotal1 = 1,\tcurrent1 = 2,\ttotal2 = "
                 "3,\tcurrent2 = 4\tWHERE\tidentity_column = 12");
    const std::string longText(3000, 'a');
    const std::string sql = jobsteps::JobsListUpdate(1, longText.c_str(), 0, 0, 0, 0).GetText();
    // The quotes on both sides make this an exact length check: 3000 letters are cut to 2048, and
    // a status of 2049 would not match.
    EXPECT_NE(sql.find("'" + std::string(2048, 'a') + "'"), std::string::npos);
}

// Two steps at once share one ticker thread; it ends when both have left.
TEST(JobStepTicker, SharedByRunningSteps)
{
    // At 20 ms a tick, the sleep of 200 ms below spans about ten ticks, while the check asks for
    // just one.
    jobsteps::SetTickInterval(20);
    EXPECT_FALSE(jobsteps::TickerRunning());
    // Each join stands for one running step, so two leaves are needed before the ticker ends.
    jobsteps::JoinTicker();
    jobsteps::JoinTicker();
    EXPECT_TRUE(jobsteps::TickerRunning());
    const uint32_t before = jobsteps::CurrentTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(jobsteps::CurrentTick(), before);
    jobsteps::LeaveTicker();
    EXPECT_TRUE(jobsteps::TickerRunning()) << "one step still runs";
    jobsteps::LeaveTicker();
    EXPECT_FALSE(jobsteps::TickerRunning());
    // Read after the last leave; a thread still alive would move it during the next 100 ms, which
    // is five intervals.
    const uint32_t stopped = jobsteps::CurrentTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(jobsteps::CurrentTick(), stopped);
    jobsteps::LeaveTicker();  // one leave too many changes nothing
    EXPECT_FALSE(jobsteps::TickerRunning());
    // This test does not use the fixture, so no TearDown restores the interval.
    jobsteps::SetTickInterval(2000);
}

TEST_F(JobStepsTest, MissingArgumentsGiveTheirTexts)
{
    void* hdbc = m_head.GetHandle();
    EXPECT_EQ(Call(&EV_EXCHANGEOUT, {Int(1)}, hdbc).result,
              "Ошибка. Необходимо указать код филиала получателя данных. Выгрузка данных отменена.");
    EXPECT_EQ(Call(&EV_EXCHANGEOUT, {Int(1), Int(5)}, hdbc).result,
              "Ошибка. Необходимо указать код филиала получателя данных. Выгрузка данных отменена.")
        << "a branch of the wrong type is absent";
    EXPECT_EQ(Call(&EV_EXCHANGEIN, {Int(1)}, hdbc).result,
              "Ошибка. Необходимо указать имя файла для загрузки данных. Загрузка данных отменена.");
    // Without any records there is not even a job identity, and the answer is still the one for
    // the missing file name.
    EXPECT_EQ(Call(&EV_EXCHANGEIN, {}, hdbc).result,
              "Ошибка. Необходимо указать имя файла для загрузки данных. Загрузка данных отменена.");
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM jobsupdates"), "0");
}

// A load with an empty database argument goes into the caller's current
// database; a step shorter than a tick writes only its final row, with
// zero counters; an apostrophe of the status is kept.
TEST_F(JobStepsTest, LoadIntoTheCurrentDatabase)
{
    // The REQ after TYPE COMMAND is SQL that the load executes. Its doubled apostrophe is SQL
    // quoting, so the stored name is O'Hara.
    const std::string file = PackByHand("in1", {{"TIME", "2026-06-01 10:00:00"},
                                                {"SOURCE", "HO"},
                                                {"DESTINATION", "B1"},
                                                {"PERIOD", ""},
                                                {"BASEVER", "7.1"},
                                                {"RULE_CODE", "R1"},
                                                {"TYPE", "COMMAND"},
                                                {"REQ", "INSERT INTO pkgitems (code, name) VALUES ('K1', 'O''Hara')"}});
    const int32_t row = JobRow(*m_branchSql);
    const Outcome o = Call(&EV_EXCHANGEIN, {Int(row), Text(file.c_str()), Text("")}, m_branch.GetHandle());
    // rfind from position 0 tests for a prefix: it gives 0 only when the text begins with this
    // sentence, and the rest of the result stays open.
    EXPECT_EQ(o.result.rfind("Загрузка данных завершилась успешно. ", 0), 0u) << o.result;
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(One(*m_branchSql, "SELECT code || ':' || name FROM pkgitems"), "K1:O'Hara");
    // The interval is 2000 ms here and the load ends sooner, so the single UPDATE is the final
    // one.
    EXPECT_EQ(One(*m_branchSql, "SELECT count(*) FROM jobsupdates"), "1");
    EXPECT_EQ(One(*m_branchSql,
                  "SELECT concat_ws(',', total1, current1, total2, current2) FROM jobslist WHERE identity_column = " +
                      std::to_string(row)),
              "0,0,0,0");
    EXPECT_FALSE(One(*m_branchSql, "SELECT currentstatus FROM jobslist").empty());
    // The step must have left the ticker by the time it returns.
    EXPECT_FALSE(jobsteps::TickerRunning());
}

// A load that fails leaves the counters of the moment and the loader's
// error code; progress rows come at most once per tick.
TEST_F(JobStepsTest, FailedLoadAndProgressRows)
{
    jobsteps::SetTickInterval(100);
    // The two sleeps take about 0.8 s, or eight ticks of 100 ms, before the third command fails on
    // a missing table. Progress is thus written before the error.
    const std::string file = PackByHand("slow", {{"TIME", "2026-06-01 10:00:00"},
                                                 {"SOURCE", "HO"},
                                                 {"DESTINATION", "B1"},
                                                 {"PERIOD", ""},
                                                 {"BASEVER", "7.1"},
                                                 {"RULE_CODE", "R1"},
                                                 {"TYPE", "COMMAND"},
                                                 {"REQ", "SELECT pg_sleep(0.4)"},
                                                 {"REQ", "SELECT pg_sleep(0.4)"},
                                                 {"REQ", "INSERT INTO nosuchtable VALUES (1)"}});
    const int32_t row = JobRow(*m_branchSql);
    // The database argument is left out altogether here, where the previous test passes it empty.
    const Outcome o = Call(&EV_EXCHANGEIN, {Int(row), Text(file.c_str())}, m_branch.GetHandle());
    EXPECT_EQ(o.result.rfind("Загрузка данных завершилась с ошибкой. Код ошибки -", 0), 0u) << o.result;
    const int updates = std::stoi(One(*m_branchSql, "SELECT count(*) FROM jobsupdates"));
    EXPECT_GE(updates, 2) << "progress rows during a run of several ticks";
    // About eight progress rows and the final one are expected; 12 leaves some room yet still
    // catches a write for every small advance.
    EXPECT_LE(updates, 12);
    EXPECT_FALSE(One(*m_branchSql, "SELECT currentstatus FROM jobslist").empty());
}

// The rule's unload for branch B1 through the step: the package is made,
// handed to delivery with "send now", and the row shows the final status.
TEST_F(JobStepsTest, UnloadByRule)
{
    // Links B1 to rule R1 through group G1: the branch names its group, and the group's exchange
    // column names the rule.
    Sql(*m_headSql, "DELETE FROM exchange_table; DELETE FROM sprbranchgroups; DELETE FROM docstab;"
                    "INSERT INTO sprbranchgroups (code, exchange) VALUES ('G1', 'R1');"
                    "UPDATE sprbranch SET group_ = 'G1' WHERE code = 'B1';");
    const int32_t row = JobRow(*m_headSql);
    const std::string file = Path("rule.dat");
    const Outcome o =
        Call(&EV_EXCHANGEOUT,
             {Int(row), Text("B1"), Text(file.c_str()), Logical(false), Int(0), Text(""), Text(""), Text("")},
             m_head.GetHandle());
    // The step is asked for rule.dat but reports rule.zip, the packed file. This is an ASSERT,
    // since the checks below make sense only after a successful unload.
    ASSERT_EQ(o.result.rfind("Выгрузка данных завершилась успешно. Создан файл с данными: " + Path("rule.zip"), 0), 0u)
        << o.result;
    // Must stop the test on failure, because the next lines index the first element.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(Sent()[0].allowMail) << "a step sends at once";
    EXPECT_EQ(Sent()[0].jobId, row);
    EXPECT_EQ(One(*m_headSql, "SELECT concat_ws(',', total1, current1, total2, current2) FROM jobslist"), "0,0,0,0");

    // A package that cannot be written fails with the unloader's code.
    const Outcome bad =
        Call(&EV_EXCHANGEOUT, {Int(row), Text("B1"), Text("/nonexistent/folder/x.dat")}, m_head.GetHandle());
    // The folder does not exist, so writing fails. The arguments after the file name are omitted
    // and do not prevent the step from getting that far.
    EXPECT_EQ(bad.result.rfind("Выгрузка данных завершилась с ошибкой. Код ошибки -", 0), 0u) << bad.result;
}

}  // namespace
