// Translated conditions run on PostgreSQL in a WHERE over a small table:
// each selects the rows the evaluator accepts testing them one by one.
// Every text the translator writes parses as T-SQL (python3-sqlglot).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// Checks the SQL conditions that CEvaluate::TranslateToSql writes by what they select. The rows of
// kRows go both into a PostgreSQL table and, one at a time, into evaluator variables, and the ids
// accepted on each side are compared as text. Failures on either side come back as text too, so
// they break the comparison with a readable message. Other tests compare with ids or SQL written
// out by hand, and the last one needs no server: it passes its translated texts to sqlglot in one
// Python run.
struct Row {
    int id, a, b;
    const char* n;
    uint32_t date;  // year << 16 | month << 8 | day
    // Milliseconds since midnight: 10:20:30 is 37230000.
    int32_t ms;
};

// The year is in the highest bits, so later dates are larger numbers: Day(2024, 3, 5) is
// 0x07E80305. Nothing is range-checked; a month above 255 would spill into the year.
constexpr uint32_t Day(int y, int m, int d)
{
    return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(m) << 8) | static_cast<uint32_t>(d);
}

// Ids must ascend, because EvaluatorIds follows this order while the server sorts by id. The
// blanks around some names give the trim functions work, and 31 January and 29 February are days
// that a step of one month or one year cannot keep.
const Row kRows[] = {
    {1, 1, 5, "abc", Day(2024, 3, 5), (10 * 3600 + 20 * 60 + 30) * 1000},
    {2, 4, 2, "  xbz", Day(2024, 1, 31), (23 * 3600 + 59 * 60) * 1000},
    {3, 7, 7, "Abc ", Day(2023, 12, 31), 0},
    {4, -3, 0, "b", Day(2024, 6, 15), 12 * 3600 * 1000},
    {5, 10, -8, "ABCDEF", Day(2024, 2, 29), (6 * 3600 + 7 * 60 + 8) * 1000},
};

// Undoes the packing of Day and writes a timestamp literal, "2024-03-05 10:20:30" for the first
// row. Fractions of a second are dropped, so ms in kRows has to be whole seconds, or the two sides
// would hold different times.
std::string DateText(const Row& r)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02d:%02d:%02d", r.date >> 16, (r.date >> 8) & 0xFF, r.date & 0xFF,
                  r.ms / 3600000, r.ms / 60000 % 60, r.ms / 1000 % 60);
    return text;
}

// GoogleTest makes a new fixture object for each test, so each one starts with a rebuilt table, no
// concepts and its own connection.
class SqlTranslatePg : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        testsupport::Postgres();
        testsupport::OdbcSession admin(testsupport::PgConnect());
        ASSERT_TRUE(admin.connected()) << admin.error();
        admin.Run("DROP TABLE IF EXISTS tr_items");
        // varchar keeps "Abc " with its one trailing blank; char(20) would pad the names and
        // change what the trim, length and right-end conditions select.
        ASSERT_TRUE(admin.Run("CREATE TABLE tr_items (id int, a int, b int, n varchar(20), d timestamp)").ok);
        // The name goes between quotes as it is, so a name in kRows must not contain an
        // apostrophe.
        for (const Row& r : kRows)
            ASSERT_TRUE(admin
                            .Run("INSERT INTO tr_items VALUES (" + std::to_string(r.id) + ", " + std::to_string(r.a) +
                                 ", " + std::to_string(r.b) + ", '" + r.n + "', '" + DateText(r) + "')")
                            .ok);
        admin.Run("DELETE FROM sprconcepts");
        ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    }

    // The ids the evaluator accepts, testing each row with its columns as
    // variables.
    std::string EvaluatorIds(const char* expression)
    {
        std::string ids;
        for (const Row& r : kRows) {
            // A new evaluator for each row, so that no variable carries over from the row before.
            CEvaluate checker;
            CEvalValue v;
            // Variables are set in upper case because the scanner upper-cases names. On the server
            // the same unquoted names fold to lower case and find the columns.
            checker.GetLocals()->Set("A", &v.SetInt(r.a));
            checker.GetLocals()->Set("B", &v.SetInt(r.b));
            checker.GetLocals()->Set("N", &v.SetString(r.n));
            checker.GetLocals()->Set("D", &v.SetDate(r.date, r.ms));
            CEvalValue result;
            // One failing row makes the whole answer a failure; a partial list could look like a
            // valid one.
            if (!checker.Evaluate(expression, &result))
                return "<evaluator failed>";
            // Anything but 1 leaves the row out, as WHERE drops a row whose condition is not true.
            if (CEvaluate::ConditionHolds(result) == 1)
                ids += std::to_string(r.id) + " ";
        }
        return ids;
    }

    // The ids the condition selects on the server.
    std::string ServerIds(const std::string& condition)
    {
        CDataCursor rows;
        // The order matches kRows, so that equal sets of ids give equal texts.
        const std::string sql = "SELECT id FROM tr_items WHERE " + condition + " ORDER BY id";
        if (!rows.CreateFromQuery(sql.c_str(), &db))
            return "<query failed: " + std::string(rows.GetErrorText().GetText()) + ">";
        std::string ids;
        // When nothing is selected the loop ends at once and the result is an empty text.
        for (rows.Go(0); !rows.IsEof(); rows.Skip(1))
            ids += std::to_string(rows.GetInt(0)) + " ";
        return ids;
    }

    CDatabase db;
};

// Whether sqlglot reads every text as T-SQL; the texts it refuses.
std::string SqlglotRefusals(const std::vector<std::string>& texts)
{
    const std::string dir = testsupport::TempDir();
    FILE* f = std::fopen((dir + "/texts.txt").c_str(), "w");
    // One text per line is the format the script reads, so a translated text must not contain a
    // line break.
    for (const std::string& t : texts)
        std::fprintf(f, "%s\n", t.c_str());
    // Closing writes out the buffered texts before Python opens the file.
    std::fclose(f);
    FILE* s = std::fopen((dir + "/check.py").c_str(), "w");
    // DONE comes last, after one line for each refused text. A missing sqlglot or an unreadable
    // file ends the script earlier, and its error message, caught through 2>&1, takes the place of
    // DONE.
    std::fputs("import sys, sqlglot\n"
               "for line in open(sys.argv[1], encoding='cp1251'):\n"
               "    text = line.rstrip('\\n')\n"
               "    try:\n"
               "        sqlglot.parse_one(text, read='tsql')\n"
               "    except Exception as e:\n"
               "        print('REFUSED: ' + text + ' : ' + str(e).splitlines()[0])\n"
               "print('DONE')\n",
               s);
    std::fclose(s);
    FILE* p = popen(("/usr/bin/python3 " + dir + "/check.py " + dir + "/texts.txt 2>&1").c_str(), "r");
    std::string out;
    char line[512];
    // Output lines longer than the buffer arrive in pieces and are joined again. If the process
    // could not be started the result stays empty, which also differs from "DONE\n".
    while (p && std::fgets(line, sizeof line, p))
        out += line;
    if (p)
        pclose(p);
    return out;
}

TEST_F(SqlTranslatePg, TranslatedConditionsSelectTheRowsTheEvaluatorAccepts)
{
    // Several conditions select other rows if grouping is lost. Without its brackets, "(A > 3 OR B
    // < 2) AND A < 9" would also take row 5, where A is 10. In "A - (B - 1) > 2" row 2 gives 4 - 1
    // = 3 and is accepted, but 4 - 2 - 1 = 1 would not be. RAND() differs between the two sides,
    // so it is compared with a bound and not with a value.
    const char* conditions[] = {
        "A > 5",
        "A >= 1 AND B <> 2",
        "NOT (A > 3 OR B < 2)",
        "(A > 3 OR B < 2) AND A < 9",
        "A - (B - 1) > 2",
        "-(A + B) < 0",
        "A == 7 OR A == -3",
        "ABS(B - A) > 2",
        "ALLTRIM(N) == 'abc'",
        "AT(N, 'b') == 2",
        "LEN(N) > 3",
        "LEFT(N, 2) == 'ab'",
        "RIGHT(N, 1) == 'c'",
        "UPPER(N) == 'ABC'",
        "LOWER(N) == 'abcdef'",
        "LTRIM(N) == 'xbz'",
        "RTRIM(N) == 'Abc'",
        "MAX(A, B) > 4",
        "MIN(A, B) < 2",
        "SIGN(A - 3) == 1",
        "ROUND(A, 0) == 7",
        "DAY(D) == 5",
        "MONTH(D) == 3",
        "YEAR(D) == 2024",
        "QUARTER(D) == 1",
        "HOUR(D) == 23",
        "MINUTE(D) == 7",
        "DAY(GODAY(D, 1)) == 1",
        "MONTH(GOMONTH(D, 1)) == 4",
        "YEAR(GOYEAR(D, 1)) == 2025",
        "DAY(MONTHFIRSTDATE(D)) == 1",
        "DAY(MONTHLASTDATE(D)) == 31",
        "MONTH(MONTHLASTDATE(D)) == 2",
        "REPLICATE(N, 2) == 'bb'",
        "SPACE(2) + N == '  b'",
        "SUBSTR(N, 2, 2) == 'bc'",
        "RAND() >= 0",
        "DATE() > D",
        "PADL(N, 4) == '   b'",
        "PADR(N, 4) == 'b   '",
    };
    CEvaluate e;
    for (const char* condition : conditions) {
        SCOPED_TRACE(condition);
        CString sql;
        ASSERT_TRUE(e.TranslateToSql(condition, "", sql));
        const std::string expected = EvaluatorIds(condition);
        // Reports a failure of the evaluator as such, apart from a difference in the selected
        // rows.
        EXPECT_NE(expected, "<evaluator failed>");
        EXPECT_EQ(ServerIds(sql.GetText()), expected) << sql.GetText();
    }
}

// Here the expected ids are written out, and EvaluatorIds is not used. An assignment before ";"
// only supplies a value: Q becomes the subquery that yields 7, which is row 3, and NAME leaves no
// trace in the condition. TEXT passes its argument on as SQL, so a + b is 6, 6, 14, -3 and 2 over
// the rows and the first three exceed 5. The apostrophe in O'Brien has to be escaped for the query
// to run at all.
TEST_F(SqlTranslatePg, TextsQueriesAndDateTextsRunOnTheServer)
{
    CEvaluate e;
    const struct {
        const char* expression;
        const char* ids;
    } cases[] = {
        {"Q = 'SELECT 7'; A == QUERY(Q)", "3 "},
        {"TEXT('a + b') > 5", "1 2 3 "},
        {"TEXT('n') == 'b'", "4 "},
        {"N == \"O'Brien\" OR A == 1", "1 "},
        {"DTOC(D) == '05.03.24'", "1 "},
        {"TTOC(D) == '29.02.24 06:07:08'", "5 "},
        {"NAME = 'x'; A > 5", "3 5 "},
    };
    for (const auto& c : cases) {
        CString sql;
        ASSERT_TRUE(e.TranslateToSql(c.expression, "", sql)) << c.expression;
        EXPECT_EQ(ServerIds(sql.GetText()), c.ids) << c.expression << " -> " << sql.GetText();
    }
}

TEST_F(SqlTranslatePg, ConceptsTranslateByKind)
{
    testsupport::OdbcSession admin(testsupport::PgConnect());
    // With f_field 1, fname names a column (@FLD) or a variable whose value is put in (@BYVAR).
    // With e_type 1 the text is a query, put in as a bracketed subquery; @QUOTED first has to be
    // evaluated from its two quoted parts to "SELECT 7". With e_type 2 it is a script expression,
    // which may set its own variable P before the condition.
    ASSERT_TRUE(admin
                    .Run("INSERT INTO sprconcepts (code, name, f_field, fname, e_type, expr_) VALUES "
                         "('1', '@FLD', 1, 'a', 0, ''), ('2', '@QRY', 0, '', 1, 'SELECT MAX(a) FROM tr_items'), "
                         "('3', '@EXPR', 0, '', 2, 'A > 5 OR B > 4'), ('4', '@EMPTY', 1, '', 0, ''), "
                         "('5', '@QUOTED', 0, '', 1, '\"SELECT \" + \"7\"'), ('6', '@BYVAR', 1, 'LIMIT', 0, ''), "
                         "('7', '@BYCONTEXT', 0, '', 2, 'P = LIMITS.TOP; A > P'), "
                         "('8', '@BYFIELD', 0, '', 2, 'P = TOP + 1; A > P')")
                    .ok);
    CEvaluate e;
    // The other tests leave the evaluator without a database; the concept rows and the context
    // query are in this one.
    e.m_database = &db;
    // The caller's data context, current: expression concepts read it.
    ASSERT_GE(e.AddContext("LIMITS", "SELECT 6 AS top", &db, nullptr), 0);
    // @BYFIELD names TOP without a context, so it depends on this selection: P = 6 + 1 = 7 gives
    // "A>7". @BYCONTEXT writes LIMITS.TOP in full.
    ASSERT_TRUE(e.SelectContext("LIMITS"));
    // The SQL must match to the character. ids is null where only the text is checked; the alias
    // s, for example, is not in the FROM clause of ServerIds, and an empty condition cannot follow
    // WHERE.
    const struct {
        const char* expression;
        const char* alias;
        const char* sql;
        const char* ids;
    } cases[] = {
        {"@FLD > 5", "s", "s.a>5", nullptr},
        {"@FLD > 5", "", ".a>5", nullptr},
        {"@FLD > 5", "tr_items", "tr_items.a>5", "3 5 "},
        {"A == @QRY", "", "A=(SELECT MAX(a) FROM tr_items)", "5 "},
        {"A == @QUOTED", "", "A=(SELECT 7)", "3 "},
        // The expression concept is grouped where its OR would regroup.
        {"@EXPR AND A < 9", "", "(A>5 OR B>4) AND A<9", "1 3 "},
        {"@EMPTY", "", "", nullptr},
        {"LIMIT = 6; A > @BYVAR", "", "A>6", "3 5 "},
        {"@BYCONTEXT", "", "A>6", "3 5 "},
        {"@BYFIELD AND A < 9", "", "A>7 AND A<9", nullptr},
    };
    for (const auto& c : cases) {
        CString sql;
        ASSERT_TRUE(e.TranslateToSql(c.expression, c.alias, sql)) << c.expression;
        EXPECT_EQ(std::string(sql.GetText()), c.sql) << c.expression;
        // Null skips the server, whereas an empty text would demand that no row is selected.
        if (c.ids) {
            EXPECT_EQ(ServerIds(sql.GetText()), c.ids) << c.expression;
        }
    }
}

// A plain TEST without the fixture: the texts are only parsed, so functions and columns that the
// small table could not serve may appear too.
TEST(SqlTranslateTexts, EveryTextParsesAsTsql)
{
    // Some entries are about syntax alone. "A - -B" needs its two minus signs kept apart, because
    // "--" starts a comment in SQL and would swallow B. "(A > B) == (C > D)" compares two
    // conditions, which T-SQL cannot do directly with "=".
    const char* expressions[] = {
        "A > 5",
        "NOT (A OR B)",
        "(A OR B) AND C",
        "A - (B - C)",
        "-(A + B) > 0",
        "A - -B",
        "(A > B) == (C > D)",
        "N == \"O'Brien\"",
        "D > {01.02.2024}",
        "ABS(A)",
        "ALLTRIM(N)",
        "AT(N, 'x')",
        "DATE()",
        "DAY(D)",
        "DOW(D)",
        "DTOC(D)",
        "GODAY(D, 3)",
        "GOMONTH(D, -1)",
        "GOYEAR(D, N)",
        "HOUR(D)",
        "LEFT(N, 2)",
        "LEN(N)",
        "LOWER(N)",
        "LTRIM(N)",
        "MAX(A, B)",
        "MIN(A, B + 1)",
        "MINUTE(D)",
        "MONTH(D)",
        "MONTHFIRSTDATE(D)",
        "MONTHLASTDATE(D)",
        "PADL(N, 5)",
        "PADR(N, 5)",
        "QUARTER(D)",
        "RAND()",
        "REPLICATE(N, 3)",
        "RIGHT(N, 3)",
        "ROUND(A, 2)",
        "RTRIM(N)",
        "SIGN(A)",
        "SPACE(3)",
        "SUBSTR(N, 2, 3)",
        "TTOC(D)",
        "UPPER(N)",
        "WEEK(D)",
        "YEAR(D)",
        "Q = 'SELECT 1'; A == QUERY(Q)",
        "UNIQUENAME() == N",
    };
    CEvaluate e;
    std::vector<std::string> texts;
    for (const char* x : expressions) {
        CString sql;
        // Stops at the first expression that does not translate, so sqlglot is run only on a
        // complete list.
        ASSERT_TRUE(e.TranslateToSql(x, "s", sql)) << x;
        texts.push_back(sql.GetText());
    }
    const std::string out = SqlglotRefusals(texts);
    // A single comparison covers all the texts, and on failure the output lists each refused text
    // with the first line of its error.
    EXPECT_EQ(out, "DONE\n");
}

}  // namespace
