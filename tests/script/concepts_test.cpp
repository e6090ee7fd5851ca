// Concepts, constants and views read from the directory tables, on SQLite
// and on PostgreSQL.
#include <gtest/gtest.h>

#include <string>

#include "directory_fixture.h"
#include "platform/kernel/timeapi.h"
#include "script/concepts.h"
#include "script/evalcontext.h"
#include "script/views.h"

namespace {

// Checks how the evaluator turns rows of sprconcepts, sprconstants, specconstants and spr_v000
// into values and open cursors. Each test inserts its own rows, then runs script text through Eval
// and compares the result with a string of type number and value, such as 3:42, or asks the
// evaluator's objects directly. Codes and texts are read right after the call that caused them,
// since the next call may log its own. Both suites run once on SQLite and once on PostgreSQL.
class ConceptTest : public DirectoryFixture {
protected:
    // A concept row: name, kind, fname, expr_, r_name, default_, type_.
    void AddConcept(int id, const char* name, int kind, const char* field, const char* expr, const char* result,
                    const char* fallback, const char* type)
    {
        // The arguments are pasted between apostrophes as they are, so callers double any
        // apostrophe inside them: ''кг'' is stored as 'кг', a string literal of the script
        // language. The id gives both the code and identity_column, so each row of a test takes
        // its own.
        RunOne(std::string("INSERT INTO sprconcepts (code, name, e_type, fname, expr_, r_name, default_, type_, "
                           "identity_column, edit_dat) VALUES ('c") +
               std::to_string(id) + "', '" + name + "', " + std::to_string(kind) + ", '" + field + "', '" + expr +
               "', '" + result + "', '" + fallback + "', '" + type + "', " + std::to_string(id) +
               ", '2026-01-01 10:00:00')");
    }
    void AddConstant(int id, const char* name, const char* type, const char* columns, const char* values,
                     int periodic = 0)
    {
        // Unlike the text arguments of AddConcept, values goes in without added quotes: a number
        // is passed as 12.7, a text as 'Омск' with its apostrophes. The code 'k' plus id is what
        // specconstants rows refer to.
        RunOne(std::string("INSERT INTO sprconstants (code, name, type_, f_periodic, identity_column, edit_dat, ") +
               columns + ") VALUES ('k" + std::to_string(id) + "', '" + name + "', '" + type + "', " +
               std::to_string(periodic) + ", " + std::to_string(id) + ", '2026-01-01 10:00:00', " + values + ")");
    }
    static void SetClock(int minute, int second)
    {
        // Zeroed first, so the milliseconds stay 0 and two calls differ by exactly the minutes and
        // seconds given.
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 3;
        t.wDay = 1;
        t.wHour = 12;
        t.wMinute = static_cast<WORD>(minute);
        t.wSecond = static_cast<WORD>(second);
        SetTestClock(t);
    }
    // Runs after a failed assertion too, so a pinned time does not reach the next test.
    void TearDown() override { ClearTestClock(); }
};

TEST_P(ConceptTest, KindsGiveFieldQueryAndExpressionValues)
{
    AddConcept(1, "@QTY", 0, "qty", "", "", "", "int");
    // @LIMIT inside the query is no concept here; it takes the script variable LIMIT, which the
    // test sets to 20 in the same script.
    AddConcept(2, "@COUNTQ", 1, "", "SELECT COUNT(*) AS n FROM ctx_items WHERE qty = @LIMIT", "n", "", "int");
    AddConcept(3, "@TWICE", 2, "", "2 * 21", "", "", "int");
    AddConcept(4, "@NOFIELD", 0, "", "", "", "", "int");
    AddConcept(5, "@WITHDEFAULT", 0, "", "", "", "''кг''", "char");
    // This text is a script expression, not SQL: joining its two strings gives SELECT name FROM
    // ctx_items WHERE id = 2, whose name is milk.
    AddConcept(6, "@QUOTEDSQL", 1, "", "\"SELECT name FROM ctx_items WHERE id = \" + \"2\"", "name", "", "char");
    AddConcept(7, "@BADSQL", 1, "", "SELECT nothing FROM no_such_table", "", "", "int");
    AddConcept(8, "@BADCOLUMN", 1, "", "SELECT id FROM ctx_items", "nope", "", "int");

    EXPECT_EQ(Eval(ev, "@QTY"), "3:10") << LastText(ev);
    // The count is 3 on both drivers, but PostgreSQL's COUNT(*) is a bigint and arrives as the
    // floating type 5 instead of the integer type 3.
    EXPECT_EQ(Eval(ev, "LIMIT = 20; @COUNTQ"), GetParam() == ContextDriver::kSqlite ? "3:3" : "5:3.00000000")
        << LastText(ev);
    EXPECT_EQ(Eval(ev, "@TWICE + 0"), "3:42");
    EXPECT_EQ(Eval(ev, "@QUOTEDSQL"), "30:milk") << LastText(ev);
    // A concept without a value of its own gives its default and W002.
    EXPECT_EQ(Eval(ev, "@NOFIELD"), "3:0");
    EXPECT_EQ(LastCode(ev), "W002");
    EXPECT_EQ(LastText(ev), "Использовано значение по умолчанию для понятия '@NOFIELD'");
    EXPECT_EQ(Eval(ev, "@WITHDEFAULT"), "30:кг");
    // A failing query gives false after E004; an unknown column fails.
    EXPECT_EQ(Eval(ev, "@BADSQL"), "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E004");
    EXPECT_EQ(Eval(ev, "@BADCOLUMN"), "fail");
    EXPECT_EQ(LastCode(ev), "E008");
    // A name that is no concept either is E001; a variable comes first.
    EXPECT_EQ(Eval(ev, "@NOSUCH"), "fail");
    EXPECT_EQ(LastCode(ev), "E001");
    EXPECT_EQ(Eval(ev, "_ABSENT"), "fail");
    EXPECT_EQ(LastCode(ev), "E001");
}

TEST_P(ConceptTest, ConceptComesBeforeTheVariablePassedByReference)
{
    AddConcept(1, "@X", 2, "", "''concept''", "", "", "char");
    // The variable X holds 5, so a result of 5 would mean that @X was taken as a reference to it
    // before the concept was looked up.
    EXPECT_EQ(Eval(ev, "FUNCTION F(a) { RETURN a; } X = 5; F(@X)"), "30:concept");
    EXPECT_EQ(Eval(ev, "F(@Y)"), "fail");  // neither a concept nor a variable
}

TEST_P(ConceptTest, FieldConceptNamingItselfEndsInItsDefault)
{
    AddConcept(1, "@LOOP", 0, "@LOOP", "", "", "", "int");
    // With no context selected no cursor can supply a field, so the name leads back to the concept
    // itself. The lookup has to stop there and give the int default 0.
    EXPECT_EQ(Eval(ev, "SELECTCONTEXT(''); @LOOP"), "3:0");
    EXPECT_EQ(LastCode(ev), "W002");
}

TEST_P(ConceptTest, ConstantsBecomeLiteralsByTheirType)
{
    // The fraction is cut, not rounded: 12.7 gives 12.
    AddConstant(1, "_RATE", "int", "flt", "12.7");
    // A bit constant becomes a comparison, 1 == 1 here, so that evaluating it gives a logical
    // value and not a number.
    AddConstant(2, "_FLAG", "bit", "flt", "1");
    AddConstant(3, "_PRICE", "float", "flt", "2.5");
    AddConstant(4, "_CITY", "char", "txt", "'Омск'");
    AddConstant(5, "_KIND", "analit", "analit", "'A1'");
    AddConstant(6, "_START", "datetime", "dt", "'2026-02-03 00:00:00'");
    // A type outside the handled ones gives an empty string, even though flt holds 1.
    AddConstant(7, "_ODD", "money", "flt", "1");
    for (const EvalCase& c :
         {EvalCase{"_RATE", "3:12"}, EvalCase{"_FLAG", "11:Истина"}, EvalCase{"_PRICE", "5:2.50000000"},
          EvalCase{"_CITY", "30:Омск"}, EvalCase{"_KIND", "30:A1"}, EvalCase{"_START", "7:03.02.26 00:00:00"},
          EvalCase{"_ODD", "30:"}})
        EXPECT_EQ(Eval(ev, c.text), c.expected) << c.text;
    EXPECT_EQ(ev.Concepts().GetConcept("_RATE")->expression, CString("12"));
    EXPECT_EQ(ev.Concepts().GetConcept("_FLAG")->expression, CString("1 == 1"));
}

TEST_P(ConceptTest, PeriodicConstantFollowsTheConstantsDate)
{
    // The 0 in the constant's own row must not show up: the periodic flag sends the lookup to the
    // specconstants rows with code k1.
    AddConstant(1, "_VAT", "int", "flt", "0", 1);
    RunSql({"INSERT INTO specconstants (code, date, flt, type_, identity_column) VALUES ('k1', '2026-01-01 00:00:00', "
            "18, 'int', 1)",
            "INSERT INTO specconstants (code, date, flt, type_, identity_column) VALUES ('k1', '2026-06-01 00:00:00', "
            "20, 'int', 2)"});
    EXPECT_EQ(Eval(ev, "_VAT"), "3:20") << LastText(ev);
    // A new date reads the constant again at that date; concepts stay.
    EXPECT_EQ(Eval(ev, "CONSTANTSDATE({15.03.26}); _VAT"), "3:18") << LastText(ev);
    // A value counts from its own date on: 1 June already gives 20, while 15 March still falls
    // under the January row.
    EXPECT_EQ(Eval(ev, "CONSTANTSDATE({01.06.26}); _VAT"), "3:20") << LastText(ev);
}

TEST_P(ConceptTest, CachedRecordIsCheckedAgainAfter29Seconds)
{
    // Pinned before the first read, so the age of the cached record counts from 12:00:00.
    SetClock(0, 0);
    AddConcept(1, "@TWICE", 2, "", "2 * 21", "", "", "int");
    EXPECT_EQ(Eval(ev, "@TWICE"), "3:42");
    RunOne("UPDATE sprconcepts SET expr_ = '2 * 50', edit_dat = '2026-02-01 10:00:00'");
    // Exactly 29 seconds is still within the limit; the 45 seconds below are past it.
    SetClock(0, 29);
    EXPECT_EQ(Eval(ev, "@twice"), "3:42");  // cached, in any case
    SetClock(0, 45);
    EXPECT_EQ(Eval(ev, "@TWICE"), "3:100");  // its row changed since
    EXPECT_EQ(ev.Concepts().GetConcept("@TWICE")->expression, CString("2 * 50"));
    // A name the tables lack is asked again only after the same time.
    EXPECT_EQ(ev.Concepts().GetConcept("@LATER"), nullptr);
    AddConcept(2, "@LATER", 2, "", "7", "", "", "int");
    EXPECT_EQ(ev.Concepts().GetConcept("@LATER"), nullptr);
    // The miss was noted at 12:00:45, so 75 seconds have passed and the tables are asked again.
    SetClock(2, 0);
    EXPECT_NE(ev.Concepts().GetConcept("@LATER"), nullptr);
}

TEST_P(ConceptTest, NamesInSqlHaveTheirApostrophesDoubled)
{
    // The doubled apostrophe is for the INSERT only; the stored name is @O'NEIL, as the lookup
    // below writes it.
    AddConcept(1, "@O''NEIL", 2, "", "5", "", "", "int");
    const CConcept* found = ev.Concepts().GetConcept("@O'NEIL");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->expression, CString("5"));
    // Pasted in undoubled, this name would turn the condition into one that holds for every row
    // and would find the concept added above.
    EXPECT_EQ(ev.Concepts().GetConcept("@X' OR '1'='1"), nullptr);
    RunOne("INSERT INTO spr_v000 (code, name, sql_text, identity_column) VALUES ('v', 'O''VIEW', "
           "'\"SELECT id FROM ctx_items\"', 1)");
    EXPECT_TRUE(ev.OpenView("O'VIEW", "OV")) << LastText(ev);
    EXPECT_EQ(LogCodes(ev), "");
}

class ViewTest : public DirectoryFixture {
protected:
    void AddView(int id, const char* name, const char* sqlText)
    {
        // sql_text holds a script expression whose value is the query: a variable name, a number
        // or a quoted SELECT, as the tests below pass it.
        RunOne(std::string("INSERT INTO spr_v000 (code, name, sql_text, identity_column) VALUES ('v") +
               std::to_string(id) + "', '" + name + "', '" + sqlText + "', " + std::to_string(id) + ")");
    }
};

TEST_P(ViewTest, SecondOpenRunsTheQueryAgainIntoTheSameCursor)
{
    // The view's text is the variable SQLTEXT, so the test changes the query between openings
    // without touching the view's row.
    AddView(1, "GOODS", "SQLTEXT");
    Eval(ev, "SQLTEXT = 'SELECT id, qty FROM ctx_items WHERE qty >= 20'");
    ASSERT_TRUE(ev.OpenView("GOODS", nullptr)) << LastText(ev);
    EXPECT_EQ(Eval(ev, "RECCOUNT('GOODS')"), "3:3");
    // Kept across the later openings: the cursor counts below are read from this same context
    // object.
    CEvalContext* context = ev.GetContext("GOODS", nullptr);
    ASSERT_NE(context, nullptr);
    Eval(ev, "SQLTEXT = 'SELECT id, qty FROM ctx_items WHERE qty > 100'");
    EXPECT_TRUE(ev.OpenView("GOODS", nullptr));
    // Opening an open view again still succeeds; W001 only reports it.
    EXPECT_EQ(LastCode(ev), "W001");
    EXPECT_EQ(context->GetCursorCount(), 1);
    EXPECT_EQ(Eval(ev, "RECCOUNT('GOODS')"), "3:0");
    // A failing re-run reports E004 and keeps the cursor.
    Eval(ev, "SQLTEXT = 'SELECT id FROM no_such_table'");
    EXPECT_FALSE(ev.OpenView("GOODS", nullptr));
    EXPECT_EQ(LastCode(ev), "E004");
    EXPECT_EQ(context->GetCursorCount(), 1);
}

TEST_P(ViewTest, UnknownOrNonTextViewsAreNotOpened)
{
    // 42 evaluates to a number, which cannot serve as query text. The view is found all the same
    // and stays known, unlike ABSENT.
    AddView(1, "NUMBER", "42");
    EXPECT_FALSE(ev.OpenView("NUMBER", nullptr));
    EXPECT_FALSE(ev.OpenView("ABSENT", nullptr));
    EXPECT_EQ(ev.FindView("ABSENT"), nullptr);  // not kept
    EXPECT_NE(ev.FindView("NUMBER"), nullptr);
}

TEST_P(ViewTest, RemovingAContextDropsItsViewsAndKeepsTheOthers)
{
    AddView(1, "A1", "\"SELECT id FROM ctx_items WHERE id = 1\"");
    AddView(2, "A2", "\"SELECT id FROM ctx_items WHERE id <= 2\"");
    AddView(3, "B", "\"SELECT id, name FROM ctx_items WHERE id = 3\"");
    ASSERT_TRUE(ev.OpenView("A1", "A"));
    // Shares context A with A1, so removing A has to drop two views at once.
    ASSERT_TRUE(ev.OpenView("A2", "A"));
    ASSERT_TRUE(ev.OpenView("B", nullptr));
    EXPECT_EQ(Eval(ev, "RECCOUNT('A2')"), "3:2");
    EXPECT_TRUE(ev.RemoveContext("A"));
    EXPECT_EQ(ev.FindView("A1"), nullptr);
    EXPECT_EQ(ev.FindView("A2"), nullptr);
    // B's context moved down one place; its view still reads it.
    EXPECT_EQ(Eval(ev, "B.NAME"), "30:salt");
    int32_t cursor = 0;
    // After the removal the lookup by name and the lookup by position must agree on B's context.
    EXPECT_EQ(ev.GetContext("B", &cursor), ev.GetContextAt(ev.FindContext("B")));
    EXPECT_EQ(Eval(ev, "RECCOUNT('B')"), "3:1");
}

TEST_P(ViewTest, SavedStateTakesTheViewsAlong)
{
    AddView(1, "GOODS", "\"SELECT id FROM ctx_items\"");
    ASSERT_TRUE(ev.OpenView("GOODS", nullptr));
    ASSERT_TRUE(ev.PushState(false));
    // Saving hides the open views; restoring brings them back with their cursors, so the four rows
    // are there without another OpenView.
    EXPECT_EQ(ev.FindView("GOODS"), nullptr);
    EXPECT_TRUE(ev.PopState(false));
    EXPECT_NE(ev.FindView("GOODS"), nullptr);
    EXPECT_EQ(Eval(ev, "RECCOUNT('GOODS')"), "3:4");
}

// A TEST_P suite has no tests to run until it is instantiated, so each suite needs its own line.
INSTANTIATE_CONTEXT_TESTS(ConceptTest);
INSTANTIATE_CONTEXT_TESTS(ViewTest);

}  // namespace
