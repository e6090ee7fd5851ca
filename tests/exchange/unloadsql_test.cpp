// The unloaders' SQL helpers: literals of column values by type class,
// exchange-variable scripts, rule assignments (tables of cases), and the
// catalogue column lists, the schema's variable list and value literals
// read from rows of the head-office database on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/tables/table.h"
#include "exchange/exchangeout.h"
#include "exchange/unloadsql.h"
#include "exchange_test_util.h"

using exchangetest::ExchangeDatabases;

namespace {

// Built from the pointer and the length, not from a terminated string, so a zero byte inside the
// text would show up in a comparison instead of cutting it short.
std::string S(const CString& text)
{
    return std::string(text.GetData(), static_cast<size_t>(text.GetLength()));
}

// Runs of blanks and TABs as one blank, for texts compared without their
// column layout.
std::string Collapse(const std::string& text)
{
    // Only blanks and TABs are folded. A run at either end shrinks to one blank and is not
    // trimmed, which is why the expected script in the schema test still ends in a blank.
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t';
        // A TAB is stored as a blank, so the last character written is enough to recognise a run,
        // whichever of the two characters began it.
        if (blank && !out.empty() && out.back() == ' ')
            continue;
        out += blank ? ' ' : c;
    }
    return out;
}

}  // namespace

// ExchangeLiteral gets the text of a value and its type class, and the class alone decides on
// quoting and on what an empty text becomes: '' for texts and dates, 0x00 for binary, the zero
// GUID, or NULL for the rest.
TEST(UnloadSql, LiteralsByTypeClass)
{
    // In a text the outer blanks are trimmed and CR, LF and TAB each become one blank, so "Bolt
    // M8\r\nzinc" has two blanks before zinc. Apostrophes are doubled. Dates keep their format and
    // only gain quotes, while binary and other values are written bare.
    const struct {
        const char* text;
        int typeClass;
        const char* literal;
    } cases[] = {
        {"  Bolt M8\r\nzinc  ", kClassText, "'Bolt M8  zinc'"},
        {"O'Neil's", kClassText, "'O''Neil''s'"},
        {"", kClassText, "''"},
        {"a\tb", kClassText, "'a b'"},
        {"2026.12.16 10:20:30", kClassDate, "'2026.12.16 10:20:30'"},
        {"", kClassDate, "''"},
        {"", kClassBinary, "0x00"},
        {"1", kClassBinary, "1"},
        {"0x0A1B", kClassBinary, "0x0A1B"},
        {"", kClassGuid, "'00000000-0000-0000-0000-000000000000'"},
        {"6f1c2a9e-1111-2222-3333-444455556666", kClassGuid, "'6f1c2a9e-1111-2222-3333-444455556666'"},
        {"12.50000000", kClassOther, "12.50000000"},
        {"-3", kClassOther, "-3"},
        // A NULL number reads as an empty text and is written as NULL, never
        // as nothing between two commas.
        {"", kClassOther, "NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(ExchangeLiteral(c.text, c.typeClass)), c.literal) << c.text << " class " << c.typeClass;
}

// The script declares three fixed variables, then @codedata for object type 1 only, then one
// variable for each field pair. The layout is compared exactly, TABs included; the database test
// further down collapses it.
TEST(UnloadSql, VarScriptTextsAndSubstitutions)
{
    const std::vector<std::pair<CString, CString>> fields = {{"@f1", "barcode"}, {"@f2", "note"}};
    // The 3 passed as the last argument returns as the second argument of every sp_addexchangevar
    // call and inside each field's fn_exchangevarchar. The expression for code has 0 there
    // instead.
    const struct {
        int objectType;
        bool keepCode;
        // Each pair is the variable first and the column it stands for second.
        std::vector<std::pair<CString, CString>> fields;
        const char* script;
        // Here the order is turned round: the column name first, then the expression written in
        // place of its value.
        std::vector<std::pair<std::string, std::string>> substitutions;
    } cases[] = {
        {1,
         false,
         fields,
         "EXECUTE sp_addexchangevar '@in_r', 3, '', 1\tEXECUTE sp_addexchangevar '@itm' , 3, '', 0\t\t\t\t\t"
         "EXECUTE sp_addexchangevar '@ins' , 3, '', 0\t\t\t\t\tEXECUTE sp_addexchangevar '@codedata', 3, '', 0 "
         "EXECUTE sp_addexchangevar '@f1' , 3, '', 0 EXECUTE sp_addexchangevar '@f2' , 3, '', 0 ",
         {{"code", "dbo.fn_exchangevarchar('@codedata', 0)"},
          {"barcode", "dbo.fn_exchangevarchar('@f1', 3)"},
          {"note", "dbo.fn_exchangevarchar('@f2', 3)"}}},
        // A kept code has no substitution, yet its variable is declared.
        {1,
         true,
         {},
         "EXECUTE sp_addexchangevar '@in_r', 3, '', 1\tEXECUTE sp_addexchangevar '@itm' , 3, '', 0\t\t\t\t\t"
         "EXECUTE sp_addexchangevar '@ins' , 3, '', 0\t\t\t\t\tEXECUTE sp_addexchangevar '@codedata', 3, '', 0 ",
         {}},
        // Documents and messages have no code variable.
        {0,
         false,
         {{"@f1", "summa"}},
         "EXECUTE sp_addexchangevar '@in_r', 3, '', 1\tEXECUTE sp_addexchangevar '@itm' , 3, '', 0\t\t\t\t\t"
         "EXECUTE sp_addexchangevar '@ins' , 3, '', 0\t\t\t\t\tEXECUTE sp_addexchangevar '@f1' , 3, '', 0 ",
         {{"summa", "dbo.fn_exchangevarchar('@f1', 3)"}}},
        {2,
         false,
         {},
         "EXECUTE sp_addexchangevar '@in_r', 3, '', 1\tEXECUTE sp_addexchangevar '@itm' , 3, '', 0\t\t\t\t\t"
         "EXECUTE sp_addexchangevar '@ins' , 3, '', 0\t\t\t\t\t",
         {}},
        // A variable name with an apostrophe stays inside its literal.
        {0,
         false,
         {{"@f'1", "x"}},
         "EXECUTE sp_addexchangevar '@in_r', 3, '', 1\tEXECUTE sp_addexchangevar '@itm' , 3, '', 0\t\t\t\t\t"
         "EXECUTE sp_addexchangevar '@ins' , 3, '', 0\t\t\t\t\tEXECUTE sp_addexchangevar '@f''1' , 3, '', 0 ",
         {{"x", "dbo.fn_exchangevarchar('@f''1', 3)"}}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, so a substitution of the case before cannot make this one
        // pass or fail.
        ExchangeVarList substitutions;
        EXPECT_EQ(S(BuildExchangeVarScript(c.objectType, c.fields, substitutions, 1, c.keepCode, 3)), c.script)
            << "type " << c.objectType;
        // The records are flattened to string pairs so that a whole list is compared at once,
        // order included, and printed readably on failure.
        std::vector<std::pair<std::string, std::string>> got;
        for (const ExchangeVarRecord& r : substitutions)
            got.emplace_back(S(r.name), S(r.expression));
        EXPECT_EQ(got, c.substitutions) << "type " << c.objectType;
    }
    // The substitution replaces the column's value whatever its letter case.
    ExchangeVarList substitutions;
    // Type 1 with the code not kept gives three records: code, barcode and note. The script
    // returned is of no interest here, only the lookups in the list.
    BuildExchangeVarScript(1, fields, substitutions, 0, false, 1);
    ASSERT_NE(FindExchangeVar(&substitutions, "BARCODE"), nullptr);
    EXPECT_EQ(S(FindExchangeVar(&substitutions, "Code")->expression), "dbo.fn_exchangevarchar('@codedata', 0)");
    // A column without a record gives null, which tells the caller to write the column's own
    // value.
    EXPECT_EQ(FindExchangeVar(&substitutions, "name"), nullptr);
    // A null list is accepted and finds nothing, so a caller without substitutions need not build
    // an empty one.
    EXPECT_EQ(FindExchangeVar(nullptr, "code"), nullptr);
}

// ParseAssignments splits a rule's text into prefix, name and value, and FindAssignment looks a
// value up by prefix and name. The first table checks the splitting, the second the lookup.
TEST(UnloadSql, AssignmentsParsedAndFound)
{
    using Entry = std::vector<std::string>;
    // Both comma and semicolon end an entry, but not inside single or double quotes, and the
    // quotes stay in the value. Prefix and name are put in upper case and the value is kept as
    // written. Only the first dot separates the prefix, so "a . b.c" gives A and B.C. An entry
    // with no name, such as " =2", is dropped like one with no value.
    const struct {
        const char* text;
        std::vector<Entry> entries;
    } cases[] = {
        {"goods.note = 'a;b', price=2", {{"GOODS", "NOTE", "'a;b'"}, {"", "PRICE", "2"}}},
        {"x = \"p,q\" ; y = 1", {{"", "X", "\"p,q\""}, {"", "Y", "1"}}},
        // Without "=" or with an empty value an entry is dropped.
        {"alone; empty = ; z=3", {{"", "Z", "3"}}},
        {"  \t@var_1 = f(1)", {{"", "@VAR_1", "f(1)"}}},
        {"a . b.c = 5", {{"A", "B.C", "5"}}},
        {"", {}},
        {"#tmp=1,,, =2", {{"", "#TMP", "1"}}},
    };
    for (const auto& c : cases) {
        ExchangeAssignmentList list;
        ParseAssignments(c.text, list);
        std::vector<Entry> got;
        for (const ExchangeAssignment& a : list)
            got.push_back({S(a.prefix), S(a.name), S(a.value)});
        EXPECT_EQ(got, c.entries) << c.text;
    }
    ExchangeAssignmentList list;
    // Two entries share the name note, one under goods and one without a prefix, so the lookups
    // below show which of them is taken.
    ParseAssignments("goods.note = 'a;b', note = plain, units.name = 'pcs'", list);
    // The entry with the matching prefix is taken for goods, and letter case does not matter. A
    // prefixed entry never serves another prefix: GOODS with name gives an empty text although
    // units.name exists. An empty text is also the answer for an unknown name.
    const struct {
        const char* prefix;
        const char* name;
        const char* value;
    } finds[] = {
        {"GOODS", "note", "'a;b'"},
        {"goods", "NOTE", "'a;b'"},
        // An entry without a prefix serves every prefix.
        {"UNITS", "note", "plain"},
        {"", "note", "plain"},
        {"units", "name", "'pcs'"},
        {"GOODS", "name", ""},
        {"", "missing", ""},
    };
    for (const auto& f : finds)
        EXPECT_EQ(S(FindAssignment(f.prefix, f.name, list)), f.value) << f.prefix << "." << f.name;
}

// Gives each test a fresh xgoods table on the head office with one row. Its columns cover the type
// classes, and qty, photo and rid are NULL to show what each class writes for a missing value.
class UnloadSqlDb : public ExchangeDatabases {
protected:
    // The base set-up has to run first, because the statements below go through the inherited
    // m_headSql connection.
    void SetUp() override
    {
        ExchangeDatabases::SetUp();
        // The tfvlist rows are removed as well, since marks left by another test would filter
        // columns or add exchange variables. The code holds an apostrophe and the name a line
        // break with outer blanks, so that quoting and trimming are tested on stored data.
        Sql(*m_headSql,
            "DELETE FROM tfvlist; DROP TABLE IF EXISTS xgoods; CREATE TABLE xgoods (identity_column integer "
            "GENERATED BY DEFAULT AS IDENTITY, code varchar(10), name varchar(100), price numeric(12,2), qty "
            "integer, made timestamp, active boolean, photo bytea, rid uuid, note text);"
            "INSERT INTO xgoods (identity_column, code, name, price, qty, made, active, photo, rid, note) VALUES "
            "(7, 'A''1', '  Bolt\r\nM8 ', 12.5, NULL, '2026-12-16 10:20:30', true, NULL, NULL, 'O''Neil')");
    }
    // Walks the list from its top and leaves the cursor at the end, so a caller that wants to read
    // the list again must call GoTop first.
    std::vector<std::vector<std::string>> Columns(CTable& columns)
    {
        std::vector<std::vector<std::string>> rows;
        for (columns.GoTop(); !columns.IsEof(); columns.Skip())
            rows.push_back({S(columns.GetFieldText(columns.GetFieldIndex("name"))),
                            S(columns.GetFieldText(columns.GetFieldIndex("type"))),
                            S(columns.GetFieldText(columns.GetFieldIndex("typeid")))});
        // The catalogue gives no order; compared by name.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// GetTableColumns is checked first without filters, then with excluded names and with the insert
// and update marks of tfvlist.
TEST_F(UnloadSqlDb, TableColumnsWithTheirClassesAndFilters)
{
    CExchangeOUT out(&m_head, 1);
    CTable columns;
    ASSERT_TRUE(out.GetTableColumns(columns, "xgoods", "", "", "", false, false));
    // Types are reported under names such as datetime, image and uniqueidentifier, not under
    // PostgreSQL's own. The boolean active shares class 3 with the image column photo, so its
    // value is written without quotes.
    const std::vector<std::vector<std::string>> all = {
        {"active", "bit", "3"},           {"code", "varchar", "1"},  {"identity_column", "int4", "0"},
        {"made", "datetime", "2"},        {"name", "varchar", "1"},  {"note", "text", "1"},
        {"photo", "image", "3"},          {"price", "numeric", "0"}, {"qty", "int4", "0"},
        {"rid", "uniqueidentifier", "4"},
    };
    EXPECT_EQ(Columns(columns), all);

    // Marks: 0 leaves a column out, 1 or no row keeps it; the doccode and
    // sprcode narrow the marks read.
    Sql(*m_headSql, "INSERT INTO tfvlist (table_, field, sprcode, f_insert, f_update) VALUES "
                    "('xgoods', 'price', '', false, true), ('xgoods', 'qty', 'G''1', true, false), "
                    "('xgoods', 'note', '', true, true), ('xgoods', 'rid', 'OTHER', false, false)");
    // With a filter off its marks are not read: the first case keeps price although its f_insert
    // is false. In the second case price and rid go, both having f_insert false, while qty stays
    // with true. Excluded names are separated by blanks, and two blanks in a row do no harm.
    const struct {
        const char* excluded;
        const char* sprcode;
        // The insert filter reads f_insert and the update filter f_update. With both on, one false
        // mark is enough: qty has f_insert true and f_update false, and is left out for G'1.
        bool insertFilter, updateFilter;
        std::vector<std::string> names;
    } cases[] = {
        {"identity_column  made", "", false, false, {"active", "code", "name", "note", "photo", "price", "qty", "rid"}},
        {"", "", true, false, {"active", "code", "identity_column", "made", "name", "note", "photo", "qty"}},
        // With a sprcode only its marks count: price's blank sprcode is not
        // read, qty's update mark is.
        {"", "G'1", true, true, {"active", "code", "identity_column", "made", "name", "note", "photo", "price", "rid"}},
        {"",
         "OTHER",
         true,
         false,
         {"active", "code", "identity_column", "made", "name", "note", "photo", "price", "qty"}},
        // Without a sprcode every mark of the column counts.
        {"code", "", false, true, {"active", "identity_column", "made", "name", "note", "photo", "price"}},
    };
    for (const auto& c : cases) {
        CTable filtered;
        ASSERT_TRUE(out.GetTableColumns(filtered, "xgoods", c.excluded, "", c.sprcode, c.insertFilter, c.updateFilter))
            << out.GetMessage().GetText();
        std::vector<std::string> names;
        // Columns sorts by name, so the expected lists above have to be in alphabetical order.
        for (const auto& row : Columns(filtered))
            names.push_back(row[0]);
        EXPECT_EQ(names, c.names) << c.excluded << " / " << c.sprcode;
    }
    // An apostrophe in a table name stays inside its literal.
    CTable none;
    // An unknown table is not an error: the call succeeds with an empty list, so a caller has to
    // look at the record count.
    ASSERT_TRUE(out.GetTableColumns(none, "x'goods", "", "", "", true, true));
    EXPECT_EQ(none.GetRecCount(), 0);
}

// Follows a stored row through the unloader's path: the column list gives name and class,
// SelectRows gives the row, and FormatColumnValue turns each field into its literal.
TEST_F(UnloadSqlDb, ValueLiteralsOfARowReadFromTheDatabase)
{
    CExchangeOUT out(&m_head, 1);
    CTable columns, rows;
    ASSERT_TRUE(out.GetTableColumns(columns, "xgoods", "", "", "", false, false));
    // The condition is passed as SQL text, so the apostrophe in the code is already doubled here
    // by the caller.
    ASSERT_TRUE(out.SelectRows("xgoods", "code = 'A''1'", rows));
    ASSERT_EQ(rows.GetRecCount(), 1);
    // FormatColumnValue gets the table and no row number, so the cursor of rows must stand on the
    // row to be written. The loop below moves only the cursor of columns.
    rows.GoTop();
    std::vector<std::pair<std::string, std::string>> literals;
    for (columns.GoTop(); !columns.IsEof(); columns.Skip()) {
        const CString name = columns.GetFieldText(columns.GetFieldIndex("name"));
        // The class arrives as text in the typeid column and is turned back into the number that
        // FormatColumnValue expects.
        const int typeClass = std::atoi(columns.GetFieldText(columns.GetFieldIndex("typeid")).GetData());
        literals.emplace_back(S(name), S(out.FormatColumnValue(name, typeClass, rows, nullptr)));
    }
    // Sorted by column name for the comparison, because the catalogue returns the columns in no
    // fixed order.
    std::sort(literals.begin(), literals.end());
    // Dates in date order 4 with "."; the NULL integer is written as NULL,
    // not as the 0 it reads as.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"active", "1"},          {"code", "'A''1'"},
        {"identity_column", "7"}, {"made", "'16.12.2026 10:20:30'"},
        {"name", "'Bolt  M8'"},   {"note", "'O''Neil'"},
        {"photo", "0x00"},        {"price", "12.50000000"},
        {"qty", "NULL"},          {"rid", "'00000000-0000-0000-0000-000000000000'"},
    };
    // The price 12.5 is written with eight decimals, and CR and LF in the name become two blanks.
    // The NULL photo and rid become 0x00 and the zero GUID, unlike the NULL qty.
    EXPECT_EQ(literals, expected);
    // A substituted column gives its expression.
    ExchangeVarList substitutions = {{"CODE", "dbo.fn_exchangevarchar('@codedata', 0)"}};
    // The record is stored as CODE and asked for as code. The expression comes back without quotes
    // around it, since it is to be run as SQL and not stored as text.
    EXPECT_EQ(S(out.FormatColumnValue("code", kClassText, rows, &substitutions)),
              "dbo.fn_exchangevarchar('@codedata', 0)");
}

TEST_F(UnloadSqlDb, VarScriptReadsTheSchemasVariableList)
{
    // Reference columns: name and note refer to the units directory; price's
    // mark belongs to another directory and qty refers to nothing.
    Sql(*m_headSql, "DELETE FROM sprtabs WHERE code = 'U1'; INSERT INTO sprtabs (code, tname, table_key) VALUES "
                    "('U1', 'xunits', 'code');"
                    "INSERT INTO tfvlist (table_, field, sprcode, ref_scode) VALUES ('xgoods', 'name', '', 'U1'), "
                    "('xgoods', 'note', 'G1', 'U1'), ('xgoods', 'price', 'G2', 'U1'), ('xgoods', 'qty', '', '')");
    // A tfvlist row counts here when its ref_scode names a directory and its sprcode is blank or
    // the one asked for. That differs from GetTableColumns, which skips blank rows once a sprcode
    // is given.
    CExchangeOUT out(&m_head, 1);
    CTable fields;
    ExchangeVarList substitutions;
    CString script;
    ASSERT_TRUE(out.BuildVarScript(1, "G1", "xgoods", "Goods", fields, substitutions, script, 1, false, 1));
    EXPECT_EQ(Collapse(S(script)),
              "EXECUTE sp_addexchangevar '@in_r', 1, '', 1 EXECUTE sp_addexchangevar '@itm' , 1, '', 0 "
              "EXECUTE sp_addexchangevar '@ins' , 1, '', 0 EXECUTE sp_addexchangevar '@codedata', 1, '', 0 "
              "EXECUTE sp_addexchangevar '@f1' , 1, '', 0 EXECUTE sp_addexchangevar '@f2' , 1, '', 0 ");
    // One record for code and one each for name and note; price and qty must add none. The check
    // is fatal because entries 1 and 2 are indexed below.
    ASSERT_EQ(substitutions.size(), 3U);
    EXPECT_EQ(S(substitutions[1].name), "name");
    EXPECT_EQ(S(substitutions[2].expression), "dbo.fn_exchangevarchar('@f2', 1)");
    // A key text with an apostrophe reaches the procedure as a literal.
    CTable none;
    ExchangeVarList noSubstitutions;
    // The code is kept and no reference column matches, so the list stays empty while the call
    // still succeeds.
    ASSERT_TRUE(out.BuildVarScript(1, "G'1", "x'goods", "", none, noSubstitutions, script, 0, true, 2));
    EXPECT_EQ(noSubstitutions.size(), 0U);
}

TEST_F(UnloadSqlDb, ColumnsOfAnObjectAndFailingQueries)
{
    CExchangeOUT out(&m_head, 1);
    // The cast to regclass turns the table name into its object id, and bigint gives it as plain
    // digits for stoll.
    const std::string id = One(*m_headSql, "SELECT 'xgoods'::regclass::oid::bigint");
    EXPECT_TRUE(out.HasColumn(std::stoll(id), "price"));
    EXPECT_FALSE(out.HasColumn(std::stoll(id), "pri'ce"));
    // Shows that the false for pri'ce was a real answer: a query broken by the apostrophe would
    // have left an error result.
    EXPECT_EQ(out.GetResult(), 0);

    CTable rows;
    EXPECT_FALSE(out.SelectRows("no_such_table", "", rows));
    // A query the database refuses gives false and -4, and its SQL text goes to errorlog, which is
    // checked next.
    EXPECT_EQ(out.GetResult(), -4);
    // The coalesce is needed because joining a NULL errormessage would make the whole text NULL,
    // and LIKE would then miss the row.
    const std::string logged = One(*m_headSql, "SELECT count(*) FROM errorlog WHERE errortext || "
                                               "coalesce(errormessage, '') LIKE '%SELECT * FROM no_such_table%'");
    EXPECT_NE(logged, "0");
}
