// Data contexts from scripts: ADDCONTEXT, moving through a context and
// reading its position, searching it, naming and removing it, on SQLite and
// on PostgreSQL through their ODBC drivers.
#include "context_fixture.h"
#include "script/evalcontext.h"
#include "script/waitnotice.h"

namespace {

class ContextBuiltinsTest : public ContextFixture {};

TEST_P(ContextBuiltinsTest, MovesThroughTheContextAndReadsItsPosition)
{
    // Each step runs in order; "script => value".
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        {"CONTEXTNAME()", "30:ITEMS"},
        {"RECCOUNT()", "3:4"},
        {"RECNO()", "3:0"},
        {"ENDOFVIEW()", "11:Ложь"},
        {"NAME", "30:хлеб"},
        {"SKIP()", "11:Истина"},
        {"RECNO('items')", "3:1"},
        {"ID + QTY", "3:22"},
        {"SKIP(2, 'ITEMS'); ITEMS.NAME", "30:tea"},
        {"SKIP()", "11:Ложь"},
        {"ENDOFVIEW('Items')", "11:Истина"},
        // Back from the end to the last record; then to the first, which a
        // move reports as false.
        {"SKIP(-1)", "11:Истина"},
        {"GO(1); SKIP(-1)", "11:Ложь"},
        {"RECNO()", "3:0"},
        {"GOBOTTOM(); ID", "3:4"},
        {"GOTOP('items'); ID", "3:1"},
        {"GO(2); NAME", "30:salt"},
        {"GO(100); ENDOFVIEW()", "11:Истина"},
        {"GO(-5); RECNO()", "3:0"},
        // A loop over every record, reading three fields.
        {"GOTOP(); s = 0.0; WHILE (!ENDOFVIEW()) { s += ID + QTY + PRICE; SKIP(); } s", "5:88.25000000"},
        // Blank records: at most 1000, none for a negative count.
        {"APPEND(5000); RECCOUNT()", "3:1004"},
        {"APPEND(-3, 'items'); RECCOUNT()", "3:1004"},
        // A name of no context moves nothing.
        {"ENDOFVIEW('nosuch')", "11:Истина"},
        {"RECCOUNT('nosuch') + RECNO('nosuch')", "3:0"},
        {"SKIP(1, 'nosuch')", "11:Ложь"},
        {"REMOVECONTEXT('items'); CONTEXTNAME()", "30:"},
        {"RECCOUNT()", "3:0"},
        {"ENDOFVIEW()", "11:Истина"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
}

TEST_P(ContextBuiltinsTest, FindsByExpressionAndByFieldAndContinues)
{
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        {"FINDCONTINUE('items')", "11:Ложь"},  // no search yet
        // True on the first record: found there.
        {"FIND('items', 'ID > 0'); RECNO()", "3:0"},
        {"FIND('items', 'QTY == 20'); ID", "3:2"},
        {"FINDCONTINUE('items'); ID", "3:3"},
        {"FINDCONTINUE('items'); ID", "3:4"},
        {"FINDCONTINUE('items')", "11:Ложь"},
        {"ENDOFVIEW()", "11:Истина"},
        // By a field's value; a later move does not forget the search.
        {"FIND('items', 'qty', 20); ID", "3:2"},
        {"GO(2); FINDCONTINUE('items'); ID", "3:4"},
        {"FIND('items', 'name', 'хлеб'); RECNO()", "3:0"},
        {"FIND('items', 'name', 'coffee')", "11:Ложь"},
        // An unset third argument searches by the expression.
        {"FUNCTION none() { RETURN; } FIND('items', 'NAME == ''salt''', none()); ID", "3:3"},
        {"FIND('nosuch', 'ID > 0')", "11:Ложь"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);

    // An expression that fails stops the search on the record it failed on.
    EXPECT_EQ(Eval(ev, "FIND('items', 'IF (ID == 3) { nosuchfunc(); } ID > 10')"), "11:Ложь");
    EXPECT_NE(LastCode(ev), "");
    EXPECT_EQ(Eval(ev, "RECNO()"), "3:2");
}

TEST_P(ContextBuiltinsTest, ReportsQueriesThatFailOrReturnNothing)
{
    // A second query into the same context adds a cursor: the newest is read.
    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT id FROM ctx_items WHERE id > 2 ORDER BY id', 'items'); RECCOUNT()"), "3:2");
    EXPECT_EQ(Eval(ev, "ID"), "3:3");
    EXPECT_EQ(LogCount(ev), 0);

    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT id FROM ctx_items WHERE id > 99', 'empty')"), "11:Истина");
    EXPECT_EQ(LastCode(ev), "W001");
    EXPECT_EQ(LastText(ev), "Запрос вернул 0 строк результата");
    const int before = LogCount(ev);
    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT id FROM ctx_items WHERE id > 99', 'quiet', 2)"), "11:Истина");
    EXPECT_EQ(LogCount(ev), before);
    EXPECT_FALSE(ev.m_contexts.quietQuery);

    // A failed query: E004, false, and the context's failed cursor is absent.
    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT nosuch FROM nowhere', 'broken', 'Подождите...')"), "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E004");
    // The message holds the server's own text and the statement.
    const std::string server = GetParam() == ContextDriver::kSqlite ? "no such table" : "does not exist";
    const std::string description = Var(ev, "_ERRORDESCRIPTION");
    EXPECT_NE(description.find(server), std::string::npos) << description;
    EXPECT_NE(description.find("SELECT nosuch FROM nowhere"), std::string::npos) << description;
    EXPECT_EQ(Eval(ev, "ENDOFVIEW('broken')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "RECCOUNT('broken')"), "3:0");
    EXPECT_EQ(Eval(ev, "SKIP(1, 'broken')"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "FIND('broken', 'ID > 0')"), "11:Ложь");
}

// Records what ADDCONTEXT asks of the program's wait window.
class CRecordingNotice : public CQueryWaitNotice {
public:
    void Begin(const char* text) override { log += std::string("begin:") + text + ";"; }
    void End() override { log += "end;"; }
    std::string log;
};

TEST_P(ContextBuiltinsTest, ShowsTheWaitMessageAndDownloadsIntoATable)
{
    auto owned = std::make_unique<CRecordingNotice>();
    const CRecordingNotice& notice = *owned;
    ev.m_waitNotice = std::move(owned);
    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT id FROM ctx_items', 'w', 'Подождите...')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT id FROM ctx_items', 'w', 2)"), "11:Истина");
    EXPECT_EQ(Eval(ev, "ADDCONTEXT('SELECT nosuch FROM nowhere', 'w', 'Ждите')"), "11:Ложь");
    EXPECT_EQ(notice.log, "begin:Подождите...;end;begin:Ждите;end;");
    ev.m_waitNotice.reset();

    // Written on both drivers (SQLite's takes one statement per call).
    RunSql({"DROP TABLE IF EXISTS ctx_copy", "CREATE TABLE ctx_copy (id integer, name varchar(20), qty integer)"});
    EXPECT_EQ(Eval(ev, "DOWNLOAD('ctx_copy', '', 'price', 'items')"), "11:Истина") << LastText(ev);
    EXPECT_EQ(Eval(ev, "QUERY('SELECT name FROM ctx_copy WHERE id = 1')"), "30:хлеб");
    EXPECT_EQ(Eval(ev, "QUERY('SELECT qty FROM ctx_copy WHERE id = 4')"), "3:20");
    // Unknown context: E005; a table the rows do not fit: E004.
    EXPECT_EQ(Eval(ev, "DOWNLOAD('ctx_copy', '', '', 'nosuch')"), "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E005");
    EXPECT_EQ(Eval(ev, "DOWNLOAD('nowhere', '', '', 'items')"), "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E004");
    for (const char* script : {"DOWNLOAD()", "DOWNLOAD(1)", "DOWNLOAD('t', '', '', 'items', 'x')"}) {
        EXPECT_EQ(Eval(ev, script), "fail") << script;
        EXPECT_EQ(LastCode(ev), "E003") << script;
    }
}

TEST_P(ContextBuiltinsTest, AFieldOfTheCurrentContextComesBeforeAVariableFlag)
{
    // QTY is 10 in the current row, the variable QTY false: the flag reads
    // as the text does, from the field.
    EXPECT_TRUE(ev.Execute("qty = false; other = false"));
    EXPECT_TRUE(ev.EvaluateKeptBool("qty"));
    EXPECT_TRUE(ev.EvaluateVariableBool("qty"));
    EXPECT_FALSE(ev.EvaluateVariableBool("other"));
}

TEST_P(ContextBuiltinsTest, WrongArgumentsFailTheCall)
{
    for (const char* script : {
             "ADDCONTEXT('SELECT 1')",
             "ADDCONTEXT(1, 'x')",
             "ADDCONTEXT('SELECT 1', 'x', 0, 0, 0)",
             "SKIP('a')",
             "SKIP(1, 2)",
             "SKIP(1, 'items', 3)",
             "GO()",
             "GO('a')",
             "APPEND()",
             "RECNO(1)",
             "ENDOFVIEW('a', 'b')",
             "FIND('items')",
             "FIND(1, 'ID > 0')",
             "FINDCONTINUE()",
             "FINDCONTINUE('')",
             "CONTEXTNAME(1)",
             "REMOVECONTEXT()",
         }) {
        EXPECT_EQ(Eval(ev, script), "fail") << script;
        EXPECT_EQ(LastCode(ev), "E003") << script;
    }
}

INSTANTIATE_CONTEXT_TESTS(ContextBuiltinsTest);

}  // namespace
