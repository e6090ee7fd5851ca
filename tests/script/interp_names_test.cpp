// Name resolution beyond plain variables: the object cursor, data
// contexts, ALIAS.FIELD reads and writes, @NAME, query parameters and the
// values of queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "interp_helpers.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/tokens.h"
#include "script/variables.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// A data cursor "doc" of two rows: (NAME 'first', QTY 10), ('second', 20).
void FillDocCursor(CDataCursor& c)
{
    ASSERT_EQ(c.Create("doc(name char(20), qty int)"), 0);
    ASSERT_TRUE(c.AppendBlank());
    c.Go(0);
    c.SetText(0, "first");
    c.SetInt(1, 10);
    ASSERT_TRUE(c.AppendBlank());
    c.Go(1);
    c.SetText(0, "second");
    c.SetInt(1, 20);
    c.Go(0);
}

// A context of that name with one in-memory cursor of the given fields and
// rows (each row a list of field values in field order, as script texts).
CEvalContext* AddLocalContext(CEvaluate& ev, const char* name, const char* fields,
                              const std::vector<std::vector<std::string>>& rows)
{
    int32_t number = 0;
    const int32_t index = ev.AddContext(name, (std::string("local: ") + fields).c_str(), nullptr, &number);
    EXPECT_GE(index, 0);
    EXPECT_GE(number, 1);
    CEvalContext* context = ev.GetContextAt(index);
    CTable* table = context->GetCurrentCursor()->m_table;
    EXPECT_TRUE(table && table->IsTableOpen());
    for (const auto& row : rows) {
        EXPECT_EQ(table->AppendBlank(), 0);
        for (size_t i = 0; i < row.size(); ++i) {
            CEvalValue value;
            EXPECT_TRUE(ev.Evaluate(row[i].c_str(), &value));
            EXPECT_EQ(table->SetFieldValue(static_cast<int>(i), value), 0);
        }
    }
    table->Go(0);
    return context;
}

}  // namespace

TEST(InterpNamesTest, ObjectCursorFieldsComeFirstAndFollowTheRow)
{
    CEvaluate ev;
    CDataCursor doc;
    FillDocCursor(doc);
    ev.Execute("QTY = 99; OTHER = 5");
    AddLocalContext(ev, "T", "QTY int", {{"77"}});
    ev.SetObjectCursor(&doc, "Doc");

    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"QTY", "3:10"},                                     // beats the current context and the variable
        {"qty + 1", "3:11"},      {"DOC.NAME", "30:first"},  // alias compared ignoring case
        {"doc.name", "30:first"}, {"T.QTY", "3:77"},         // the context is still reachable by its name
        {"OTHER", "3:5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.text), c.want) << c.text;

    // Fields are read from the current row each time, also by a loop whose
    // tokens keep their lookups.
    doc.Go(1);
    EXPECT_EQ(Eval(ev, "s = 0; FOR (i = 0; i < 3; i++) s += QTY; s"), "3:60");
    EXPECT_EQ(Eval(ev, "DOC.NAME"), "30:second");

    // Without the cursor the context's field and then the variable show.
    ev.SetObjectCursor(nullptr, nullptr);
    EXPECT_EQ(Eval(ev, "QTY"), "3:77");
    ev.SelectContext("");
    EXPECT_EQ(Eval(ev, "QTY"), "3:99");
}

// A program kept and run again finds a field where it was last time: it
// still reads the field of the name when another cursor holds it elsewhere
// or not at all (the variable then), or the cursor goes.
TEST(InterpNamesTest, AKeptProgramFollowsTheObjectCursorsFields)
{
    CEvaluate ev;
    ev.Execute("QTY = 99; NAME = 'variable'");
    CDataCursor doc;
    FillDocCursor(doc);
    CDataCursor swapped;
    ASSERT_EQ(swapped.Create("other(qty int, extra int, name char(20))"), 0);
    ASSERT_TRUE(swapped.AppendBlank());
    swapped.Go(0);
    swapped.SetInt(0, 3);
    swapped.SetText(2, "third");
    CDataCursor without;
    ASSERT_EQ(without.Create("bare(extra int)"), 0);
    ASSERT_TRUE(without.AppendBlank());
    without.Go(0);

    CEvalProgram program;
    const char* text = "name + STR(qty * 2 + 1)";
    ASSERT_TRUE(ev.Compile(text, &program));
    const auto run = [&](CDataCursor* cursor) {
        ev.SetObjectCursor(cursor, cursor ? "T" : nullptr);
        CEvalValue value;
        EXPECT_TRUE(ev.RunProgram(&value, &program, text));
        return Shown(value);
    };
    EXPECT_EQ(run(&doc), "30:first21");
    doc.Go(1);
    EXPECT_EQ(run(&doc), "30:second41");
    EXPECT_EQ(run(&swapped), "30:third7");
    EXPECT_EQ(run(&without), "30:variable199");
    EXPECT_EQ(run(&doc), "30:second41");
    EXPECT_EQ(run(nullptr), "30:variable199");
}

// A kept program run again and again under the same object cursor keeps
// what its names found only while that still holds: a field of the name
// that appears or goes when the cursor is made again, or a variable that
// comes before the one found or goes, shows at the next run, on the tree
// road and token by token.
TEST(InterpNamesTest, AKeptProgramSeesFieldsAndVariablesChangeUnderOneCursor)
{
    const char* texts[] = {"PRICE * 2", "x = PRICE; x * 2", "STR(PRICE * 2, 2)", "IIF(PRICE > 0, PRICE * 2, 0)"};
    for (const bool tokensOnly : {false, true}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + (tokensOnly ? " token by token" : ""));
            CEvaluate ev;
            ev.m_tokensOnly = tokensOnly;
            CEvalValue one;
            one.SetInt(1);
            ev.GetGlobals()->Set("PRICE", &one);
            CDataCursor table;
            // The cursor made again with or without a field PRICE (7).
            const auto make = [&](bool withPrice) {
                ASSERT_EQ(table.Create(withPrice ? "t(qty int, price int)" : "t(qty int)"), 0);
                ASSERT_TRUE(table.AppendBlank());
                table.Go(0);
                if (withPrice)
                    table.SetInt(1, 7);
            };
            make(false);
            ev.SetObjectCursor(&table, "T");
            CEvalProgram program;
            ASSERT_TRUE(ev.Compile(text, &program));
            const auto run = [&] {
                CEvalValue value;
                if (!ev.RunProgram(&value, &program, text))
                    return std::string("fail");
                std::string shown = Shown(value);
                // STR's text without its padding.
                shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
                return shown.substr(shown.find(':') + 1);
            };
            EXPECT_EQ(run(), "2");
            EXPECT_EQ(run(), "2");
            make(true);  // a field shadows the variable
            EXPECT_EQ(run(), "14");
            make(false);  // the field goes
            EXPECT_EQ(run(), "2");
            EXPECT_EQ(run(), "2");
            CEvalValue five;
            five.SetInt(5);
            ev.GetLocals()->Set("PRICE", &five);  // a local before the global
            EXPECT_EQ(run(), "10");
            make(true);
            EXPECT_EQ(run(), "14");
            make(false);
            EXPECT_EQ(run(), "10");
            EXPECT_TRUE(ev.GetLocals()->Remove("PRICE"));
            EXPECT_EQ(run(), "2");
            EXPECT_TRUE(ev.GetGlobals()->Remove("PRICE"));
            EXPECT_EQ(run(), "fail");
            make(true);
            EXPECT_EQ(run(), "14");
        }
    }
}

TEST(InterpNamesTest, ObjectCursorWrites)
{
    CEvaluate ev;
    CDataCursor doc;
    FillDocCursor(doc);
    // A context of the alias's name exists: the object cursor still wins.
    CEvalContext* context = AddLocalContext(ev, "DOC", "QTY int", {{"1"}});
    ev.SetObjectCursor(&doc, "DOC");

    EXPECT_TRUE(ev.Evaluate("DOC.QTY = 7; DOC.NAME = 'changed'"));
    EXPECT_EQ(doc.GetInt(1), 7);
    EXPECT_EQ(std::string(doc.GetText(0).GetText()), "changed");
    CEvalValue inContext;
    ASSERT_TRUE(context->GetFieldValue("QTY", &inContext));
    EXPECT_EQ(Shown(inContext), "3:1");

    // An unknown field of the object cursor: E007, and the script goes on.
    EXPECT_EQ(Eval(ev, "DOC.NOSUCH = 1; 2"), "3:2");
    EXPECT_EQ(LastCode(ev), "E007");
    EXPECT_EQ(LastText(ev), "Неправильное имя поля 'DOC.NOSUCH'");
    // A plain name is never a cursor field on assignment: a variable.
    EXPECT_TRUE(ev.Evaluate("QTY = 3"));
    EXPECT_EQ(doc.GetInt(1), 7);
    EXPECT_EQ(Shown(*ev.GetLocals()->Find("QTY")), "3:3");
}

TEST(InterpNamesTest, ContextFieldsReadAndWrite)
{
    CEvaluate ev;
    ev.Execute("B = 'variable'");
    CEvalContext* orders = AddLocalContext(ev, "Orders", "A char, B int", {{"'one'", "1"}, {"'two'", "2"}});
    EXPECT_EQ(std::string(orders->GetName().GetText()), "ORDERS");
    EXPECT_EQ(ev.FindContext("orders"), ev.FindContext("ORDERS"));

    // A second cursor in the same context: its fields are asked first.
    int32_t number = 0;
    ASSERT_GE(ev.AddContext("orders", "local: B int, C int", nullptr, &number), 0);
    EXPECT_EQ(number, 2);
    CTable* second = orders->GetCursor(2)->m_table;
    ASSERT_EQ(second->AppendBlank(), 0);
    second->SetFieldInt(0, 50);
    second->SetFieldInt(1, 60);

    const struct {
        const char* text;
        const char* want;
        const char* code;  // message of a failed read
    } cases[] = {
        {"A", "30:one", ""},
        {"B", "3:50", ""},  // the newest cursor has B
        {"ORDERS.A + 'x'", "30:onex", ""},
        {"orders.c", "3:60", ""},
        {"ORDERS.NOSUCH", "fail", "E007"},
        {"NOCONTEXT.A", "fail", "E005"},
        {"NOSUCH", "fail", "E001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(ev, c.text), c.want) << c.text;
        if (*c.code) {
            EXPECT_EQ(LastCode(ev), c.code) << c.text;
        }
    }
    EXPECT_EQ(LastText(ev), "Неизвестная переменная, массив или понятие 'NOSUCH'");
    ASSERT_FALSE(ev.Evaluate("ORDERS.NOSUCH"));
    EXPECT_EQ(LastText(ev), "Неправильное имя поля 'ORDERS.NOSUCH'");

    // Writes go to the newest cursor; an unknown context is E007 and the
    // script goes on.
    EXPECT_EQ(Eval(ev, "ORDERS.C = 61; ORDERS.C"), "3:61");
    // A field the newest cursor lacks, or an unknown context: E007, and the
    // script goes on.
    for (const char* text : {"NOCONTEXT.A = 1; 5", "ORDERS.A = 'x'; 5", "ORDERS.NOSUCH = 1; 5"}) {
        const int before = LogCount(ev);
        EXPECT_EQ(Eval(ev, text), "3:5") << text;
        EXPECT_EQ(LogCount(ev), before + 1) << text;
        EXPECT_EQ(LastCode(ev), "E007") << text;
    }
    EXPECT_EQ(Eval(ev, "ORDERS.A"), "30:one");

    // No current context: the variable; removing the context forgets it.
    ASSERT_TRUE(ev.SelectContext(nullptr));
    EXPECT_EQ(Eval(ev, "B"), "30:variable");
    EXPECT_EQ(Eval(ev, "ORDERS.B"), "3:50");
    EXPECT_FALSE(ev.SelectContext("missing"));
    EXPECT_TRUE(ev.RemoveContext("ORDERS"));
    EXPECT_EQ(ev.FindContext("ORDERS"), -1);
    EXPECT_EQ(Eval(ev, "ORDERS.B"), "fail");
    EXPECT_EQ(LastCode(ev), "E005");
}

TEST(InterpNamesTest, VariablesByReferenceAndAssignment)
{
    CVariableDict globals;
    CEvaluate ev(&globals);
    // Reading before assignment is E001; assignment makes a current variable.
    EXPECT_EQ(Eval(ev, "fresh"), "fail");
    EXPECT_EQ(LastCode(ev), "E001");
    EXPECT_TRUE(ev.Evaluate("fresh = 4"));
    EXPECT_NE(ev.GetLocals()->Find("FRESH"), nullptr);
    EXPECT_EQ(globals.Find("FRESH"), nullptr);

    // @NAME: a copy of the variable, named after it and marked by reference
    // (as a by-reference argument is stacked for a call).
    ev.Execute("x = 'text'");
    for (const char* name : {"@X", "X"}) {
        CEvalValue value;
        CEvalValue* slot = &value;
        ASSERT_TRUE(ev.ExecName(name, &slot, nullptr)) << name;
        EXPECT_EQ(Shown(value), "30:text");
        const bool byRef = name[0] == '@';
        EXPECT_EQ(value.m_byRef, byRef ? 1 : 0) << name;
        EXPECT_EQ(value.GetName() ? std::string(value.GetName()->GetText()) : "", byRef ? "X" : "") << name;
    }
    CEvalValue copy;
    ASSERT_TRUE(ev.LookupVariable("@X", &copy, nullptr));
    EXPECT_EQ(copy.m_byRef, 1);
    EXPECT_EQ(Eval(ev, "@x + '!'"), "30:text!");
    // The variable interface sees the current variables before the global ones.
    CEvalValue g;
    g.SetInt(1);
    globals.Set("SHADOW", &g);
    EXPECT_EQ(Var(ev, "SHADOW"), "3:1");
    CEvalValue l;
    l.SetInt(2);
    ev.GetLocals()->Set("SHADOW", &l);
    EXPECT_EQ(Var(ev, "SHADOW"), "3:2");
    EXPECT_EQ(Eval(ev, "SHADOW = SHADOW + 1; SHADOW"), "3:3");
    EXPECT_EQ(Shown(*globals.Find("SHADOW")), "3:1");
    EXPECT_EQ(Eval(ev, "@NOSUCH"), "fail");
    EXPECT_EQ(LastCode(ev), "E001");
}

TEST(InterpNamesTest, QueryParametersTakeTheValuesOfNames)
{
    CEvaluate ev;
    ev.Execute("N = 5; S = \"O'Brien\"; F = 1.5; D = {01.02.2024}");
    const struct {
        const char* query;
        const char* want;  // "fail" when the substitution fails
    } cases[] = {
        {"SELECT * FROM t WHERE id = @N", "SELECT * FROM t WHERE id = 5"},
        {"WHERE name = @S", "WHERE name = 'O''Brien'"},  // a value never ends the literal
        {"WHERE x = @F", "WHERE x = 1.50000000"},
        {"WHERE '@N' = \"@S\" AND k = @N", "WHERE '@N' = \"@S\" AND k = 5"},
        {"EXEC p @@N, @N", "EXEC p 5, 5"},
        {"SELECT @@N + @@N", "SELECT 5 + 5"},
        {"WHERE id = @MISSING", "fail"},
    };
    for (const auto& c : cases) {
        CString query(c.query);
        const bool ok = ev.SubstituteQueryParameters(query);
        EXPECT_EQ(ok ? std::string(query.GetText()) : "fail", c.want) << c.query;
    }
    CString dated("d = @D");
    ASSERT_TRUE(ev.SubstituteQueryParameters(dated));
    CEvalValue d;
    ASSERT_TRUE(ev.Evaluate("D", &d));
    CString dateText;
    d.Format(dateText, 8);
    EXPECT_EQ(std::string(dated.GetText()), std::string("d = '") + dateText.GetText() + "'");
}

namespace {

std::string ConceptSqliteFile()
{
    static const std::string file = testsupport::TempDir() + "/concepts.sqlite";
    return file;
}

void PrepareConceptTables()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    testsupport::OdbcSession pg(testsupport::PgConnect());
    ASSERT_TRUE(pg.connected()) << pg.error();
    for (const char* sql : {
             "DROP TABLE IF EXISTS nm_values",
             "CREATE TABLE nm_values (i integer, s smallint, b bigint, n numeric(10,2), d double precision,"
             " v varchar(20), t text, ts timestamp, dt date, bin bytea)",
             "INSERT INTO nm_values VALUES (7, 3, 10000000000, 12.34, 0.5, 'варенье', 'long',"
             " '2024-02-01 10:20:30', '2024-03-05', '\\x01ff')",
         }) {
        auto r = pg.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
    testsupport::OdbcSession lite(testsupport::SqliteConnect(ConceptSqliteFile()));
    ASSERT_TRUE(lite.connected()) << lite.error();
    for (const char* sql : {
             "DROP TABLE IF EXISTS nm_items",
             "CREATE TABLE nm_items (id integer, name varchar(20))",
             "INSERT INTO nm_items VALUES (1, 'one')",
             "INSERT INTO nm_items VALUES (2, 'two')",
         }) {
        auto r = lite.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
}

class InterpConceptQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareConceptTables();
        ASSERT_TRUE(pg.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << pg.GetErrorText().GetText();
        ASSERT_TRUE(lite.OpenEx(testsupport::SqliteConnect(ConceptSqliteFile()).c_str(), kOpenNoOdbcDialog))
            << lite.GetErrorText().GetText();
    }
    // "type:text" of a query's value, "false" when the call failed.
    std::string Query(CEvaluate& ev, const char* sql, const char* field, CDatabase* db)
    {
        CEvalValue value;
        CEvalValue* slot = &value;
        if (!ev.QueryConceptValue(sql, field, &slot, db))
            return "false";
        return Shown(value);
    }
    CDatabase pg;
    CDatabase lite;
};

}  // namespace

TEST_F(InterpConceptQueryTest, ColumnTypesBecomeValueTypes)
{
    CEvaluate ev;
    ev.m_database = &pg;
    CEvalValue date;
    const struct {
        const char* field;
        const char* want;
    } cases[] = {
        {"", "3:7"},  // the first column
        {"i", "3:7"},
        {"S", "3:3"},
        {"b", "5:10000000000.00000000"},
        {"n", "5:12.34000000"},
        {"d", "5:0.50000000"},
        {"v", "30:варенье"},
        {"t", "30:long"},
        {"bin", "65:0x01FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query(ev, "SELECT * FROM nm_values", c.field, nullptr), c.want) << c.field;
    for (const char* field : {"ts", "dt"}) {
        CEvalValue value;
        CEvalValue* slot = &value;
        ASSERT_TRUE(ev.QueryConceptValue("SELECT * FROM nm_values", field, &slot, nullptr));
        EXPECT_EQ(value.GetType(), kEvalDate) << field;
    }
    CEvalValue value;
    CEvalValue* slot = &value;
    ASSERT_TRUE(ev.QueryConceptValue("SELECT * FROM nm_values", "ts", &slot, nullptr));
    EXPECT_EQ(value.GetDate().GetYear(), 2024);
}

TEST_F(InterpConceptQueryTest, RowsFailuresAndColumns)
{
    CEvaluate ev;
    // No database at all: false, and the slot is the logical false.
    EXPECT_EQ(Query(ev, "SELECT 1", "", nullptr), "false");

    ev.m_database = &pg;  // the main database; the given one wins
    EXPECT_EQ(Query(ev, "SELECT name FROM nm_items WHERE id = 2", "", &lite), "30:two");
    EXPECT_EQ(Query(ev, "SELECT name FROM nm_items WHERE id = 3", "", &lite), "11:Истина")
        << "no rows: the logical true";
    EXPECT_EQ(Query(ev, "SELECT id, name FROM nm_items WHERE id = 1", "NOCOLUMN", &lite), "false");
    EXPECT_EQ(LastCode(ev), "E008");
    EXPECT_EQ(LastText(ev), "Неправильное имя поля результата 'NOCOLUMN'");

    // A failing query: E004, the value false, and the lookup succeeds.
    const int before = LogCount(ev);
    EXPECT_EQ(Query(ev, "SELECT * FROM nm_no_such_table", "", nullptr), "11:Ложь");
    EXPECT_EQ(LogCount(ev), before + 1);
    EXPECT_EQ(LastCode(ev), "E004");
    EXPECT_EQ(LastText(ev), "Ошибка выполнения SQL запроса.");
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:-4");

    // Parameters first, then the query.
    ev.Execute("WANTED = 1");
    CString sql("SELECT name FROM nm_items WHERE id = @WANTED");
    ASSERT_TRUE(ev.SubstituteQueryParameters(sql));
    EXPECT_EQ(Query(ev, sql, "name", &lite), "30:one");
}

TEST(InterpNamesTest, ObjectPathsFromTheStackLeaveTheStack)
{
    // ".MEMBER" finds its object under the call's arguments and leaves the
    // stack as it was (the member token takes the object off once done).
    CEvaluate ev;
    CEvalValue object, first, second;
    object.SetInt(5);
    first.SetString("a");
    second.SetString("b");
    for (CEvalValue* v : {&object, &first, &second})
        ev.m_stack.Push(v);
    CEvalValue out;
    CString member;
    EXPECT_EQ(ev.ResolveObjectPath(".METHOD", &out, &member, 2), 0) << "a number is no object";
    ASSERT_EQ(ev.m_stack.GetCount(), 3);
    CEvalValue* top = nullptr;
    ASSERT_TRUE(ev.m_stack.PeekFromTop(0, &top));
    EXPECT_EQ(top, &second);
    ASSERT_TRUE(ev.m_stack.PeekFromTop(1, &top));
    EXPECT_EQ(top, &first);
    ASSERT_TRUE(ev.m_stack.PeekFromTop(2, &top));
    EXPECT_EQ(top, &object);

    // A path through a plain variable leads to no object.
    ev.Execute("x = 1");
    EXPECT_EQ(ev.ResolveObjectPath("X.Y", &out, &member, 0), 0);
    EXPECT_EQ(Eval(ev, "x.y"), "fail");
    EXPECT_EQ(LastCode(ev), "E005");
}
