// Reading and changing the rows of data contexts: SELECTCONTEXT,
// LOADRECORD, FIELDVALUE, FIELDVALUETYPE, DELETE and REPLACE, on SQLite and
// on PostgreSQL.
#include "context_fixture.h"
#include "script/evalcontext.h"

namespace {

class ContextRowsTest : public ContextFixture {
protected:
    // The ids of the rows a walk from the top passes, as "1,2,".
    std::string Ids(const char* context)
    {
        const std::string script = std::string("GOTOP('") + context + "'); s = ''; WHILE (!ENDOFVIEW('" + context +
                                   "')) { s += STR(" + context + ".ID) + ','; SKIP(1, '" + context + "'); } s";
        return Eval(ev, script.c_str());
    }
};

TEST_P(ContextRowsTest, ReadsFieldsByNameNumberAndType)
{
    ASSERT_EQ(Eval(ev, "ADDCONTEXT('SELECT id, qty * 2 AS twice FROM ctx_items ORDER BY id', 'items')"), "11:Истина");
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        // The newest cursor first, then the older ones.
        {"FIELDVALUE('TWICE')", "3:20"},
        {"FIELDVALUE('items', 'name')", "30:хлеб"},
        {"FIELDVALUE('items', 1)", "3:20"},  // field 1 of the current (newest) cursor
        {"FIELDVALUE('items', 'nosuch')", "11:Ложь"},
        {"FIELDVALUE('items', 'nosuch', 'none')", "30:none"},
        {"FIELDVALUE('items', 7, 0)", "3:0"},
        {"FIELDVALUE('nosuch', 'ID', 5)", "3:5"},
        {"FIELDVALUETYPE('name')", "30:C"},
        {"FIELDVALUETYPE('items', 'ID')", "30:I"},
        {"FIELDVALUETYPE('items', 'PRICE')", "30:B"},
        {"FIELDVALUETYPE('items', 'nosuch')", "30:U"},
        {"FIELDVALUETYPE('nosuch', 'ID')", "11:Ложь"},
        // Every field of every cursor becomes a variable; SKIP moved only the
        // newest cursor.
        {"SKIP(1); LOADRECORD(); STR(ID) + NAME + STR(TWICE)", "30:2хлеб40"},
        {"LOADRECORD('nosuch')", "11:Ложь"},
        {"SELECTCONTEXT('nosuch')", "11:Ложь"},
        {"CONTEXTNAME()", "30:ITEMS"},
        {"SELECTCONTEXT(''); CONTEXTNAME()", "30:"},
        {"FIELDVALUE('ID')", "11:Ложь"},
        {"SELECTCONTEXT('Items'); CONTEXTNAME()", "30:ITEMS"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
}

TEST_P(ContextRowsTest, DeletesEveryRowRowsByConditionOrTheCurrentRow)
{
    EXPECT_EQ(Eval(ev, "DELETE('QTY == 20 && ID != 3')"), "11:Истина");
    EXPECT_EQ(Ids("items"), "30:1,3,");
    EXPECT_EQ(Eval(ev, "GOTOP(); DELETE(); ID"), "3:3");  // the next row is current
    EXPECT_EQ(Ids("items"), "30:3,");
    // A context named for the call; the current one comes back afterwards.
    ASSERT_EQ(Eval(ev, "ADDCONTEXT('SELECT id FROM ctx_items', 'other'); SELECTCONTEXT('items')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "DELETE('Все', 'other'); CONTEXTNAME()"), "30:ITEMS");
    EXPECT_EQ(Ids("other"), "30:");
    EXPECT_EQ(Ids("items"), "30:3,");
    // An unknown name works on the current context; a leading blank makes
    // " all" an expression (which does not compile: nothing is deleted).
    EXPECT_EQ(Eval(ev, "DELETE(' all', 'nosuch')"), "11:Истина");
    EXPECT_EQ(LastCode(ev), "E001") << LastText(ev);
    EXPECT_EQ(Ids("items"), "30:3,");
    EXPECT_EQ(Eval(ev, "DELETE('ALL', 'nosuch')"), "11:Истина");
    EXPECT_EQ(Ids("items"), "30:");
    // No current context.
    EXPECT_EQ(Eval(ev, "SELECTCONTEXT(''); DELETE('all')"), "11:Ложь");
}

TEST_P(ContextRowsTest, ReplacesFieldsInTheRowsOfEveryCursorThatHasThem)
{
    // Rows by condition, every row, the current row.
    EXPECT_EQ(Eval(ev, "REPLACE('items', 'qty', 7, 'ID > 2')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "GOTOP(); s = 0; WHILE (!ENDOFVIEW()) { s += QTY; SKIP(); } s"), "3:44");
    EXPECT_EQ(Eval(ev, "REPLACE('items', 'NAME', 'x', 'all'); GOBOTTOM(); NAME"), "30:x");
    EXPECT_EQ(Eval(ev, "GOTOP(); REPLACE('items', 'price', 9); SUBTOTAL('PRICE', '1', 'SUM')"), "5:15.75000000");

    // A second cursor whose field 0 is another field and which lacks QTY.
    ASSERT_EQ(Eval(ev, "ADDCONTEXT('SELECT name AS label, id FROM ctx_items ORDER BY id', 'items')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "REPLACE('items', 0, 5); REPLACE('items', 'QTY', 1); LABEL"), "30:5");
    CEvalValue value;
    CContextCursor* first = ev.GetContext("items", nullptr)->GetCursorAt(0);
    ASSERT_TRUE(first->GetFieldValue("ID", &value));
    EXPECT_EQ(Shown(value), "3:5");
    ASSERT_TRUE(first->GetFieldValue("QTY", &value));
    EXPECT_EQ(Shown(value), "3:1");

    EXPECT_EQ(Eval(ev, "REPLACE('nosuch', 'LABEL', 'y'); LABEL"), "30:y");  // the current context
    EXPECT_EQ(Eval(ev, "SELECTCONTEXT(''); REPLACE('nosuch', 'NAME', 'y')"), "11:Ложь");

    for (const char* script : {
             "REPLACE('items', 'ID')",
             "REPLACE(1, 'ID', 2)",
             "REPLACE('items', 'ID', 2, 3)",
             "DELETE(1)",
             "DELETE('all', 2)",
             "DELETE('all', 'items', 3)",
             "FIELDVALUE()",
             "FIELDVALUE(1, 'ID')",
             "FIELDVALUETYPE('a', 'b', 'c')",
             "SELECTCONTEXT()",
             "SELECTCONTEXT(1)",
             "LOADRECORD(1)",
         }) {
        EXPECT_EQ(Eval(ev, script), "fail") << script;
        EXPECT_EQ(LastCode(ev), "E003") << script;
    }
}

INSTANTIATE_CONTEXT_TESTS(ContextRowsTest);

}  // namespace
