// The equipment-profile script cache and the run of one action against
// PostgreSQL: lookups without regard to case, missing scripts cached as
// none, failed queries not cached, the control variables, the error-text
// action and the typed results.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../host/host_test_util.h"
#include "core/odbc/database.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/workers/basethread.h"
#include "script/evaluate.h"
#include "service/equipment/eqdevice.h"
#include "service/equipment/eqprofiles.h"
#include "service/host/scriptrun.h"
#include "support/pg_cluster.h"

namespace {

using hosttest::Query;

// Gives each test freshly written script rows, its own connection and log, an empty script cache,
// and an evaluator that uses the same connection.
class EQProfilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows are deleted first because tests edit them and the table outlives a test.
        // Actions 203 and 204 raise the error with the Russian and the English variable, and 270
        // builds the error text from ИМЯ. Doubled apostrophes are SQL quoting: the last row has
        // code KKM'2 and script 'ok'.
        Query("DELETE FROM speceqprofiles;"
              "INSERT INTO speceqprofiles (code, action_id, action_script) VALUES"
              " ('KKM1', 200, 'x = 5; x * 2'),"
              " ('KKM1', 201, '   '),"
              " ('KKM1', 202, 'ИМЯ + \"!\"'),"
              " ('KKM1', 203, '_ОШИБКАВЫПОЛНЕНИЯ = true; 1'),"
              " ('KKM1', 204, '_ERROR = true; _DODEFAULT = true'),"
              " ('KKM1', 205, 'this is ( not a script'),"
              " ('KKM1', 206, '2.5'),"
              " ('KKM1', 207, '_ПРОДОЛЖИТЬОБРАБОТКУ = true'),"
              " ('KKM1', 270, '\"касса \" + ИМЯ + \" не ответила\"'),"
              " ('KKM''2', 200, '''ok''')");
        m_log = testsupport::TempDir() + "/eq.log";
        m_db.reset(ConnectDatabase("test", m_log.c_str(), testsupport::PgServiceConnect().c_str()));
        // Has to hold before the cache is made, which gets the raw pointer and runs its queries on
        // it.
        ASSERT_NE(m_db, nullptr);
        m_cache = std::make_unique<CEQProfileScripts>(m_db.get(), m_log.c_str());
        m_eval.m_database = m_db.get();
    }
    void TearDown() override
    {
        // The cache goes before the connection it was given, and the evaluator, which only borrows
        // the pointer, lets go of it. m_db still owns the connection at this point.
        m_cache.reset();
        m_eval.m_database = nullptr;
    }
    std::string Log() const
    {
        // The file is opened anew on each call, so the result holds what has been written up to
        // then.
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_log;
    // Declared before the cache and the evaluator: members are destroyed in reverse order, so the
    // connection outlives both users of its pointer.
    std::unique_ptr<CDatabase> m_db;
    std::unique_ptr<CEQProfileScripts> m_cache;
    CEvaluate m_eval;
};

// The entry count shows what was cached. Both spellings of KKM1 share one entry for action 200;
// actions 201 and 299 and the code KKM'2 add one each, which makes 4, although two of the entries
// hold no script.
TEST_F(EQProfilesTest, LookupIgnoresCaseAndCachesMissingScripts)
{
    EXPECT_STREQ(m_cache->GetScript("KKM1", 200), "x = 5; x * 2");
    EXPECT_STREQ(m_cache->GetScript("kkm1", 200), "x = 5; x * 2");
    EXPECT_EQ(m_cache->GetCount(), 1);
    // A script of spaces counts as none, just like an absent row.
    EXPECT_FALSE(m_cache->HasScript("KKM1", 201));  // blank
    EXPECT_FALSE(m_cache->HasScript("KKM1", 299));  // no row
    EXPECT_TRUE(m_cache->HasScript("KKM'2", 200));  // apostrophe in the code
    EXPECT_EQ(m_cache->GetCount(), 4);
    // Entries never change: a script edited later is not read again.
    Query("UPDATE speceqprofiles SET action_script = '1' WHERE action_id = 200");
    EXPECT_STREQ(m_cache->GetScript("KKM1", 200), "x = 5; x * 2");
    // A repeated question about an absent script is answered from its entry, so the count stays at
    // 4.
    EXPECT_FALSE(m_cache->HasScript("KKM1", 299));
    EXPECT_EQ(m_cache->GetCount(), 4);
}

// Renaming the column makes the lookup's query fail while the row itself stays in place.
TEST_F(EQProfilesTest, FailedQueryCachesNothing)
{
    Query("ALTER TABLE speceqprofiles RENAME COLUMN action_script TO action_script_x");
    EXPECT_FALSE(m_cache->HasScript("KKM1", 200));
    // An entry lasts as long as the cache, so storing a failure as "no script" would hide the
    // script even after the database recovers. The lookup after the rename back proves that it is
    // queried again.
    EXPECT_EQ(m_cache->GetCount(), 0);
    EXPECT_NE(Log().find("Ошибка: Не достаточно памяти для чтения текста обработки"), std::string::npos);
    // The name must be restored for later tests too: SetUp deletes rows only, and its INSERT names
    // this column.
    Query("ALTER TABLE speceqprofiles RENAME COLUMN action_script_x TO action_script");
    EXPECT_TRUE(m_cache->HasScript("KKM1", 200));
    EXPECT_EQ(m_cache->GetCount(), 1);
}

// RunAction returns true whenever it has an evaluator, even without a script or with a script
// error. What happened is told by the record alone.
TEST_F(EQProfilesTest, RunActionReportsThroughTheRecord)
{
    struct Case {
        int action;
        bool found, error, doDefault;
        const char* errorText;
    };
    // Without a script the default handling is asked for; with one, only if the script sets the
    // variable. Action 203 therefore gives an error without the default, and 204 gives both.
    const Case cases[] = {
        {299, false, false, true, ""},                            // no script
        {201, false, false, true, ""},                            // blank script
        {200, true, false, false, ""},                            // plain run
        {207, true, false, true, ""},                             // Russian default request
        {203, true, true, false, "касса Касса 'А' не ответила"},  // error, text by 270
        {204, true, true, true, "касса Касса 'А' не ответила"},
    };
    for (const Case& c : cases) {
        EQActionResult r;
        // Stale text shows that the record is reset by the run: cases without an error must end
        // with an empty text.
        r.errorText = "stale";
        // In the script language too an apostrophe in a literal is doubled, so ИМЯ becomes Касса
        // 'А', and action 270 makes the expected text of it.
        EXPECT_TRUE(m_cache->RunAction(&m_eval, "KKM1", c.action, "ИМЯ = 'Касса ''А'''", nullptr, &r,
                                       kEQActionRegisterErrorText))
            << c.action;
        EXPECT_EQ(r.found, c.found) << c.action;
        EXPECT_EQ(r.error, c.error) << c.action;
        EXPECT_EQ(r.doDefault, c.doDefault) << c.action;
        EXPECT_STREQ(r.errorText, c.errorText) << c.action;
    }
    // Without an error-text action the text stays empty.
    EQActionResult r;
    m_cache->RunAction(&m_eval, "KKM1", 203, "", nullptr, &r, kEQActionNone);
    EXPECT_TRUE(r.error);
    EXPECT_STREQ(r.errorText, "");
    // A script that does not compile: the evaluator's description, no text action.
    m_cache->RunAction(&m_eval, "KKM1", 205, "", nullptr, &r, kEQActionRegisterErrorText);
    EXPECT_TRUE(r.error);
    EXPECT_TRUE(r.doDefault);
    EXPECT_FALSE(r.errorText.IsEmpty());
    EXPECT_EQ(CString(r.errorText).Find("не ответила"), -1);
    // No evaluator: false, the record untouched.
    r.errorText = "kept";
    EXPECT_FALSE(m_cache->RunAction(nullptr, "KKM1", 200, "", nullptr, &r, -1));
    EXPECT_STREQ(r.errorText, "kept");
}

// Variables live in the evaluator and outlast a run, so an _ERROR left by one action would mark
// the next one as failed if it were not cleared.
TEST_F(EQProfilesTest, ControlVariablesAreResetBeforeEveryAction)
{
    EQActionResult r;
    m_cache->RunAction(&m_eval, "KKM1", 204, "", nullptr, &r, -1);
    EXPECT_TRUE(r.error);
    // A blank context gets no leading ';', a given one keeps its variables.
    m_cache->RunAction(&m_eval, "KKM1", 200, "  ", nullptr, &r, -1);
    EXPECT_FALSE(r.error);
    // Reads the variable itself, which shows that the evaluator's state was cleared and not only
    // the record.
    EXPECT_FALSE(m_eval.EvaluateBool("_ERROR"));
    m_cache->RunAction(&m_eval, "KKM1", 200, "КОД = 'K1'", nullptr, &r, -1);
    EXPECT_STREQ(m_eval.EvaluateString("КОД"), "K1");
    // Each run takes its own context, also when the previous one comes back.
    for (const char* code : {"K2", "K1", "K1", "K2"}) {
        m_cache->RunAction(&m_eval, "KKM1", 200, CString("КОД = '") + code + "'", nullptr, &r, -1);
        EXPECT_STREQ(m_eval.EvaluateString("КОД"), code);
    }
    m_cache->RunAction(&m_eval, "KKM1", 204, "", nullptr, &r, -1);
    // The empty context assigns nothing, so КОД keeps K2 from the last pass of the loop. Only the
    // control variables are reset.
    EXPECT_STREQ(m_eval.EvaluateString("КОД"), "K2");
}

// Action 299 has no script and yields the empty value of each type. Action 200 yields its last
// expression, 5 * 2 = 10, which is true as a bool.
TEST_F(EQProfilesTest, TypedResults)
{
    CString text;
    EXPECT_STREQ(m_cache->RunActionText(text, &m_eval, "KKM1", 299, nullptr, nullptr, -1), "");
    EXPECT_EQ(m_cache->RunActionInt(&m_eval, "KKM1", 299, nullptr, nullptr, -1), 0);
    EXPECT_FALSE(m_cache->RunActionBool(&m_eval, "KKM1", 299, nullptr, nullptr, -1));
    EXPECT_EQ(m_cache->RunActionInt(&m_eval, "KKM1", 200, "", nullptr, -1), 10);
    EXPECT_TRUE(m_cache->RunActionBool(&m_eval, "KKM1", 200, "", nullptr, -1));
    // A number turned into text gets eight decimals. The text is both returned and left in the
    // buffer passed in.
    EXPECT_STREQ(m_cache->RunActionText(text, &m_eval, "KKM1", 206, "", nullptr, -1), "2.50000000");
    EXPECT_STREQ(text, "2.50000000");
    EXPECT_STREQ(m_cache->RunActionText(text, &m_eval, "KKM1", 202, "ИМЯ = 'Весы'", nullptr, -1), "Весы!");
}

// The run of an action written out with one-off evaluations: the context
// with the control resets, the script, the control reads, the error text.
void RunUncached(CEvaluate& ev, const char* script, const char* errorScript, CString context, CEvalValue* result,
                 EQActionResult* record)
{
    *record = EQActionResult{true, false, false, ""};
    // The record already says "default handling, nothing found" here, and for a blank script that
    // is the final outcome.
    if (IsBlankText(script))
        return;
    record->found = true;
    if (!IsBlankText(context))
        context += ";";
    // The resets stand after the caller's context, so a control variable set there is cleared
    // again before the script starts.
    context += "_ПРОДОЛЖИТЬОБРАБОТКУ= false; _DODEFAULT= false; _ERROR= false; _ОШИБКАВЫПОЛНЕНИЯ= false;";
    ev.Execute(context);
    // On failure the control variables are not read: the default request set at the start stays,
    // and the error text is the evaluator's own.
    if (!ev.Evaluate(script, result)) {
        record->error = true;
        record->errorText = ScriptErrorText(ev);
        return;
    }
    // Read before the error script runs, so nothing that script assigns can change the outcome.
    record->doDefault = ev.EvaluateBool("_DODEFAULT") || ev.EvaluateBool("_ПРОДОЛЖИТЬОБРАБОТКУ");
    record->error = ev.EvaluateBool("_ERROR") || ev.EvaluateBool("_ОШИБКАВЫПОЛНЕНИЯ");
    if (record->error && !IsBlankText(errorScript))
        record->errorText = ev.EvaluateString(errorScript);
}

// Packs the value's type and text, the three flags, the error text and the variables x and n into
// one string, so one comparison covers side effects as well. A plain successful run shows its
// flags as 100: found, no error, no default.
std::string Outcome(const CEvalValue& value, const EQActionResult& r, CEvaluate& ev)
{
    CString shown;
    value.Format(shown, 8);
    return std::to_string(value.GetType()) + ":" + shown.GetText() + " " + std::to_string(r.found) +
           std::to_string(r.error) + std::to_string(r.doDefault) + " " + r.errorText.GetText() +
           " x=" + ev.EvaluateString("x").GetText() + " n=" + ev.EvaluateString("n").GetText();
}

// Two evaluators start with the same variables and go through the same actions in the same order,
// one by RunAction and one by RunUncached. Their variables build up over the rows, so a single
// difference would carry on into later comparisons.
TEST_F(EQProfilesTest, KeptRunsGiveWhatOneOffRunsGive)
{
    // Action 209 counts its runs in n and raises the error on each even one. Action 211 asks for
    // the default once n exceeds 2, so from the third row on. Action 210 calls a function that
    // does not exist.
    Query("INSERT INTO speceqprofiles (code, action_id, action_script) VALUES"
          " ('KKM1', 209, 'n = n + 1; IF (n % 2 == 0) { _ERROR = true; } STR(n * ЦЕНА, 10, 2)'),"
          " ('KKM1', 210, 'x = NOSUCHFUNCTION(n)'),"
          " ('KKM1', 211, 'x = ИМЯ + \";\" + n; _DODEFAULT = n > 2')");
    CEvaluate reference;
    reference.m_database = m_db.get();
    m_eval.Execute("n = 0; x = ''");
    reference.Execute("n = 0; x = ''");
    const char* prices[] = {"1.5", "2", "0", "17.25"};
    for (int row = 0; row < 4; ++row) {
        const CString context = CString("ИМЯ = 'Товар ''") + IntToString(row) + "'''; ЦЕНА = " + prices[row];
        for (const int action : {200, 202, 203, 204, 205, 206, 207, 209, 210, 211, 299}) {
            CEvalValue kept;
            // Both results start as empty strings, so a run that leaves its result alone still
            // compares equal.
            kept.SetString("");
            EQActionResult keptRecord;
            m_cache->RunAction(&m_eval, "KKM1", action, context, &kept, &keptRecord, kEQActionRegisterErrorText);
            CEvalValue once;
            once.SetString("");
            EQActionResult onceRecord;
            RunUncached(reference, m_cache->GetScript("KKM1", action), m_cache->GetScript("KKM1", 270), context, &once,
                        &onceRecord);
            EXPECT_EQ(Outcome(kept, keptRecord, m_eval), Outcome(once, onceRecord, reference))
                << "row " << row << " action " << action;
        }
    }
    // Action 209 runs once in each of the 4 rows, so n ends at 4. Agreement alone would not show
    // that the script ran just once per call.
    EXPECT_STREQ(m_eval.EvaluateString("n"), "4");
    // The local evaluator is destroyed at the end of this body, before TearDown, and only borrows
    // the connection.
    reference.m_database = nullptr;
}

// Two things are kept apart here: the cache holds the script's text, the evaluator its compiled
// program. An edited row takes effect only through a new cache.
TEST_F(EQProfilesTest, ReloadedProfileRunsItsChangedScript)
{
    EXPECT_EQ(m_cache->RunActionInt(&m_eval, "KKM1", 200, "", nullptr, -1), 10);
    // Taken after the first run, so it already includes what that run compiled.
    const size_t kept = m_eval.GetKeptProgramCount();
    EXPECT_EQ(m_cache->RunActionInt(&m_eval, "KKM1", 200, "", nullptr, -1), 10);
    EXPECT_EQ(m_eval.GetKeptProgramCount(), kept);  // nothing compiled again
    Query("UPDATE speceqprofiles SET action_script = 'x = 7; x * 3' WHERE code = 'KKM1' AND action_id = 200");
    // The worker's cache keeps what it read until it is made anew.
    EXPECT_EQ(m_cache->RunActionInt(&m_eval, "KKM1", 200, "", nullptr, -1), 10);
    m_cache = std::make_unique<CEQProfileScripts>(m_db.get(), m_log.c_str());
    EXPECT_EQ(m_cache->RunActionInt(&m_eval, "KKM1", 200, "", nullptr, -1), 21);
    // The evaluator was not replaced, so the old program is still kept and the changed text adds
    // exactly one. The context is the same and adds none.
    EXPECT_EQ(m_eval.GetKeptProgramCount(), kept + 1);
}

// A completion belongs to one entry and reports to the shared counter, whose Wait succeeds when no
// job is pending.
TEST(EQDeviceEntryTest, CompletionsCountDownTheJobs)
{
    EQJobCounter counter;
    // All 3 jobs are added before any can signal, so the count cannot touch zero while work is
    // still to come.
    counter.Add(3);
    std::vector<std::unique_ptr<EQDeviceEntry>> entries;
    for (int i = 0; i < 3; ++i) {
        entries.push_back(std::make_unique<EQDeviceEntry>());
        // The completion is given the counter's address, so the counter is declared before the
        // entries and outlives them.
        entries.back()->completion = std::make_unique<EQCompletion>(&counter);
        EXPECT_FALSE(entries.back()->profileMode);
        EXPECT_FALSE(entries.back()->downloadJob);
    }
    // A wait of 0 only polls: with 3 jobs pending it returns false at once.
    EXPECT_FALSE(counter.Wait(0));
    entries[0]->completion->Signal();
    entries[0]->completion->Signal();  // a second signal changes nothing
    // The count is 3 - 1 = 2. Counting the second signal too would give 1 and let a waiter go
    // before the last job is done.
    EXPECT_EQ(counter.GetPending(), 2);
    std::thread other([&] {
        entries[1]->completion->Signal();
        entries[2]->completion->Signal();
    });
    EXPECT_TRUE(counter.Wait(INFINITE));
    // The wait can return before the thread function has ended. Joining first keeps the entries
    // alive while that thread uses them.
    other.join();
    // A completion stays signalled, so a wait that comes after the signal still succeeds.
    EXPECT_TRUE(entries[2]->completion->Wait(0));
    entries.clear();  // entries without jobs only drop their texts
}

}  // namespace
