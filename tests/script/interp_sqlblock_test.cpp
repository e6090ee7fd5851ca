// The SQL block statement on a real database: its value, its context, its
// error part and its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

std::string BlockSqliteFile()
{
    static const std::string file = testsupport::TempDir() + "/sqlblock.sqlite";
    return file;
}

class InterpSqlBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::OdbcSession raw(testsupport::SqliteConnect(BlockSqliteFile()));
        ASSERT_TRUE(raw.connected()) << raw.error();
        for (const char* sql : {
                 "DROP TABLE IF EXISTS sb_items",
                 "CREATE TABLE sb_items (id integer, name varchar(20), qty integer)",
                 "INSERT INTO sb_items VALUES (1, 'one', 10)",
                 "INSERT INTO sb_items VALUES (2, 'two', 20)",
             }) {
            auto r = raw.Run(sql);
            ASSERT_TRUE(r.ok) << sql << ": " << r.error;
        }
        ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(BlockSqliteFile()).c_str(), kOpenNoOdbcDialog))
            << db.GetErrorText().GetText();
        ev.m_database = &db;
    }

    // Runs the SQL block "__sql(args) body" as the interpreter does: the
    // arguments (script texts) are evaluated onto the value stack, then the
    // statement runs. "type:text" of the value it leaves, "none" for no
    // value, "fail" for a failed statement.
    std::string Block(const std::vector<const char*>& args, const char* body, bool stackArgs = true)
    {
        std::string text = "__sql";
        if (!args.empty()) {
            text += "(";
            for (size_t i = 0; i < args.size(); ++i)
                text += (i ? ", " : "") + std::string(args[i]);
            text += ")";
        }
        text += body;
        CEvalProgram program;
        if (!ev.Compile(text.c_str(), &program))
            return "compile";
        CEvalToken* block = nullptr;
        for (int32_t i = 0; i < program.GetCount(); ++i)
            if (program.GetToken(i)->m_class == kTokKeyword && program.GetToken(i)->m_id == kKwSqlBlock)
                block = program.GetToken(i);
        if (!block)
            return "no block";
        const int32_t top = ev.m_stack.GetCount();
        std::vector<CEvalValue> values(args.size());
        for (size_t i = 0; stackArgs && i < args.size(); ++i) {
            EXPECT_TRUE(ev.Evaluate(args[i], &values[i])) << args[i];
            ev.m_stack.Push(&values[i]);
        }
        const int32_t status = ev.ExecSqlBlock(&program, block);
        std::string out = status == kRunError ? "fail" : "none";
        CEvalValue* value = nullptr;
        if (ev.m_stack.GetCount() > top && ev.m_stack.Pop(&value))
            out = status == kRunError ? "fail" : Shown(*value);
        while (ev.m_stack.GetCount() > top)
            ev.m_stack.Pop(nullptr);
        return out;
    }

    CDatabase db;
    CEvaluate ev;
};

}  // namespace

TEST_F(InterpSqlBlockTest, ValueOfTheFirstColumnOfTheFirstRow)
{
    ev.Execute("N = 2");
    const struct {
        std::vector<const char*> args;
        const char* body;
        const char* want;
    } cases[] = {
        {{}, "{SELECT name FROM sb_items WHERE id = 1}", "30:one"},
        {{}, "{SELECT qty, name FROM sb_items WHERE id = [[N]]}", "3:20"},     // a spliced expression
        {{}, "{SELECT name FROM sb_items WHERE id = 99}", "none"},             // no row, no value
        {{"''", "-1"}, "{SELECT name FROM sb_items WHERE id = 2}", "30:two"},  // the main connection
        {{}, "{UPDATE sb_items SET qty = 11 WHERE id = 1}", "none"},           // no result at all
        {{}, "{SELECT qty FROM sb_items WHERE id = 1}", "3:11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Block(c.args, c.body), c.want) << c.body;
    EXPECT_EQ(LogCount(ev), 0);
}

TEST_F(InterpSqlBlockTest, QueryIntoANamedContext)
{
    EXPECT_EQ(Block({"'Items'"}, "{SELECT id, name FROM sb_items ORDER BY id}"), "none");
    const int32_t index = ev.FindContext("ITEMS");
    ASSERT_GE(index, 0);
    EXPECT_EQ(ev.m_contexts.current, index);
    EXPECT_EQ(Eval(ev, "NAME"), "30:one");
    EXPECT_EQ(Eval(ev, "items.id + 1"), "3:2");

    // Again, after another context became current: a second cursor, and
    // the context is current again.
    ev.AddContext("OTHER", nullptr, nullptr, nullptr);
    ASSERT_NE(ev.m_contexts.current, index);
    EXPECT_EQ(Block({"'Items'"}, "{SELECT qty AS name FROM sb_items WHERE id = 2}"), "none");
    EXPECT_EQ(ev.m_contexts.current, index);
    EXPECT_EQ(ev.GetContextAt(index)->GetCursorCount(), 2);
    EXPECT_EQ(Eval(ev, "NAME"), "3:20");

    // An empty result is a warning, not an error.
    EXPECT_EQ(Block({"'Empty'"}, "{SELECT id FROM sb_items WHERE id < 0}"), "none");
    EXPECT_EQ(LastCode(ev), "W001");
    EXPECT_EQ(LastText(ev), "Запрос вернул 0 строк результата");
}

TEST_F(InterpSqlBlockTest, FailuresReportE004AndRunTheErrorPart)
{
    const struct {
        std::vector<const char*> args;
        const char* query;
    } cases[] = {
        {{}, "{SELECT * FROM sb_no_such}"},
        {{"''", "-1", "''", "1"}, "{SELECT * FROM sb_no_such}"},  // with the rollback flag
        {{"'Broken'"}, "{SELECT * FROM sb_no_such}"},             // into a context
        {{"''", "'B1 B2'"}, "{SELECT 1}"},                        // branches: no data connection
    };
    for (const auto& c : cases) {
        ev.Execute("failed = 0");
        const int before = LogCount(ev);
        EXPECT_EQ(Block(c.args, (std::string(c.query) + " SQLERROR failed = 1").c_str()), "none") << c.query;
        EXPECT_EQ(Var(ev, "FAILED"), "3:1") << c.query;
        EXPECT_EQ(LogCount(ev), before + 1) << c.query;
        EXPECT_EQ(LastCode(ev), "E004");
        EXPECT_EQ(LastText(ev), "Ошибка выполнения SQL запроса.");
        EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:-4");
    }
    // Branch queries need the data connection the owner attaches; without
    // one the entry says so.
    EXPECT_EQ(std::string(ev.GetErrorLog()->GetAt(LogCount(ev) - 1)->source.GetText()), "Нет соединения с филиалами.");
    // The error part's value is the statement's; without an error part the
    // statement completes after the message.
    EXPECT_EQ(Block({}, "{SELECT * FROM sb_no_such} SQLERROR 'recovered'"), "30:recovered");
    EXPECT_EQ(Block({}, "{SELECT * FROM sb_no_such}"), "none");
    // The error part runs only after an error.
    ev.Execute("failed = 0");
    EXPECT_EQ(Block({}, "{SELECT 1} SQLERROR failed = 1"), "3:1");
    EXPECT_EQ(Var(ev, "FAILED"), "3:0");
}

TEST_F(InterpSqlBlockTest, BadStatementParts)
{
    // No database: the query cannot run, in either form.
    ev.m_database = nullptr;
    for (const std::vector<const char*>& args : {std::vector<const char*>{}, std::vector<const char*>{"'Ctx'"}}) {
        ev.Execute("failed = 0");
        EXPECT_EQ(Block(args, "{SELECT 1} SQLERROR failed = 1"), "none");
        EXPECT_EQ(LastCode(ev), "E004");
        EXPECT_EQ(Var(ev, "FAILED"), "3:1");
    }
    ev.m_database = &db;

    // Fewer stacked values than arguments.
    EXPECT_EQ(Block({"'X'", "1"}, "{SELECT 1}", false), "fail");
    EXPECT_EQ(LastCode(ev), "F005");
    // The SQL text must evaluate to text.
    ev.Execute("EMPTY = ''");
    EXPECT_EQ(Block({}, "{[[EMPTY]]}"), "fail");
    // A failing part of the text fails the statement with its own message.
    EXPECT_EQ(Block({}, "{SELECT [[NOSUCH]]}"), "fail");
    EXPECT_EQ(LastCode(ev), "E001");
}

TEST(InterpSqlBlockPgTest, QueriesRunOnTheServerOfTheMainDatabase)
{
    testsupport::OdbcSession raw(testsupport::PgConnect());
    ASSERT_TRUE(raw.connected()) << raw.error();
    for (const char* sql : {
             "DROP TABLE IF EXISTS sb_orders",
             "CREATE TABLE sb_orders (id integer, amount numeric(10,2), note varchar(20))",
             "INSERT INTO sb_orders VALUES (1, 10.5, 'первый'), (2, 20, 'второй'), (3, 30, 'третий')",
         }) {
        auto r = raw.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
    CDatabase pg;
    ASSERT_TRUE(pg.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << pg.GetErrorText().GetText();
    CEvaluate ev;
    ev.m_database = &pg;
    // The statement's SQL (T-SQL, as the system writes it) reaches the
    // server through the evaluator's connection.
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile("__sql('Orders'){SELECT TOP 2 id, note FROM sb_orders ORDER BY id DESC}", &program));
    CEvalToken* block = nullptr;
    for (int32_t i = 0; i < program.GetCount(); ++i)
        if (program.GetToken(i)->m_class == kTokKeyword && program.GetToken(i)->m_id == kKwSqlBlock)
            block = program.GetToken(i);
    ASSERT_NE(block, nullptr);
    CEvalValue name;
    name.SetString("Orders");
    ev.m_stack.Push(&name);
    ASSERT_EQ(ev.ExecSqlBlock(&program, block), kRunNormal);
    const int32_t index = ev.FindContext("ORDERS");
    ASSERT_GE(index, 0);
    EXPECT_EQ(ev.GetContextAt(index)->GetRecordCount(-1), 2);
    EXPECT_EQ(Eval(ev, "ID"), "3:3");
    EXPECT_EQ(Eval(ev, "ORDERS.NOTE"), "30:третий");
    EXPECT_EQ(LogCount(ev), 0);
}

TEST_F(InterpSqlBlockTest, RunsInsideAScript)
{
    EXPECT_EQ(Eval(ev, "N = 2; x = 0; __sql{SELECT name FROM sb_items WHERE id = [[N]]}"), "30:two");
    // A failed query is reported and the script goes on.
    EXPECT_EQ(Eval(ev, "__sql{SELECT nosuch FROM sb_items}; y = 5; y"), "3:5");
    EXPECT_EQ(LastCode(ev), "E004");
}
