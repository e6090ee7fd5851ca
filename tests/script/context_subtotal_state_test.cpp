// SUBTOTAL over the rows of a context and the saved evaluator states of
// EVALUATESAVE and EVALUATERESTORE with contexts, on SQLite and on
// PostgreSQL.
#include "context_fixture.h"
#include "script/variables.h"

namespace {

class ContextSubtotalStateTest : public ContextFixture {};

TEST_P(ContextSubtotalStateTest, SubtotalsTheRowsThatShareTheGroupKey)
{
    // Group keys by QTY: 10 | 20 20 20.
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        {"SUBTOTAL('ID', 'QTY', 'COUNT')", "3:1"},
        {"GO(1); SUBTOTAL('ID', 'QTY', 'количество')", "3:3"},
        {"SUBTOTAL('ID', 'QTY', 'SUM')", "3:9"},
        {"SUBTOTAL('ID', 'QTY', 'СУММА') + RECNO()", "3:10"},  // the cursor stays on row 1
        {"SUBTOTAL('ID', 'QTY', 'AVG')", "3:3"},
        {"GO(2); SUBTOTAL('ID', 'QTY', 'AVG')", "3:3"},  // (3 + 4) / 2 in integers
        {"SUBTOTAL('PRICE', 'QTY', 'AVG')", "5:2.25000000"},
        {"GO(1); SUBTOTAL('PRICE', 'QTY', 'MIN')", "5:0.50000000"},
        {"SUBTOTAL('NAME', 'QTY', 'MAX')", "30:tea"},
        {"SUBTOTAL('ID', 'QTY', 'MEDIAN')", "11:Ложь"},
        {"GOBOTTOM(); SUBTOTAL('ID', 'QTY', 'SUM')", "3:4"},
        {"SELECTCONTEXT(''); SUBTOTAL('ID', 'QTY', 'COUNT')", "3:0"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);

    // A failing evaluation fails the call; the cursor is back where it was.
    EXPECT_EQ(Eval(ev, "SELECTCONTEXT('items'); GO(1); SUBTOTAL('nosuch', 'QTY', 'SUM')"), "fail");
    EXPECT_EQ(LastCode(ev), "E003");
    EXPECT_EQ(Eval(ev, "SUBTOTAL('ID', 'IIF(ID == 3, nosuch(), QTY)', 'SUM')"), "fail");
    EXPECT_EQ(Eval(ev, "RECNO()"), "3:1");
    for (const char* script : {"SUBTOTAL('ID', 'QTY')", "SUBTOTAL('ID', 1, 'SUM')", "SUBTOTAL('ID', 'QTY', '')"}) {
        EXPECT_EQ(Eval(ev, script), "fail") << script;
        EXPECT_EQ(LastCode(ev), "E003") << script;
    }
}

TEST_P(ContextSubtotalStateTest, SavedStateHidesContextsAndVariablesUntilRestored)
{
    ASSERT_TRUE(ev.GetGlobals()->Add("SHOP", nullptr));
    const struct {
        const char* script;
        const char* expected;
    } steps[] = {
        {"SHOP = 'main'; x = 1; a[1] = 5; GO(2); EVALUATESAVE()", "11:Истина"},
        {"CONTEXTNAME() + '|' + TYPE('x') + TYPE('a[1]') + '|' + SHOP", "30:|UU|main"},
        {"RECCOUNT('items')", "3:0"},
        {"ADDCONTEXT('SELECT id FROM ctx_items', 'inner'); x = 2; EVALUATESAVE()", "11:Истина"},
        {"EVALUATERESTORE(); CONTEXTNAME() + STR(x)", "30:INNER2"},
        {"EVALUATERESTORE(); CONTEXTNAME() + STR(x) + STR(a[1]) + STR(ID)", "30:ITEMS153"},
        {"RECCOUNT('inner')", "3:0"},  // the context made in between is gone
        {"EVALUATERESTORE()", "11:Ложь"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Eval(ev, step.script), step.expected) << step.script;
    EXPECT_EQ(ev.GetSavedStateCount(), 0);

    // States still saved go with the evaluator (the leak checker watches).
    EXPECT_EQ(Eval(ev, "EVALUATESAVE(); ADDCONTEXT('SELECT id FROM ctx_items', 'x'); EVALUATESAVE()"), "11:Истина");
    EXPECT_EQ(ev.GetSavedStateCount(), 2);
}

INSTANTIATE_CONTEXT_TESTS(ContextSubtotalStateTest);

}  // namespace
