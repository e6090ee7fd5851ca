// Translated conditions of plain operators and the functions SQLite has too,
// run in a WHERE on SQLite: each selects the rows the evaluator accepts.
#include <gtest/gtest.h>

#include <string>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "support/pg_cluster.h"

namespace {

// Fills an SQLite table from kSqliteRows and checks each condition in two ways: translated to SQL
// and run as a WHERE, and evaluated once per row with A, B and N set as local variables. Either
// way gives a string of row ids, each followed by a space, and the two must be equal. The table
// and the evaluator read the same array, so an edited row reaches both.
struct SqliteRow {
    int id, a, b;
    const char* n;
};

const SqliteRow kSqliteRows[] = {
    {1, 1, 5, "abc"}, {2, 4, 2, "  xbz"}, {3, 7, 7, "O'Brien"}, {4, -3, 0, "b"}, {5, 10, -8, "ABCDEF"},
};

TEST(SqlTranslateSqlite, TranslatedConditionsSelectTheRowsTheEvaluatorAccepts)
{
    testsupport::UseTestOdbcIni();
    const std::string file = testsupport::TempDir() + "/translate.db";
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog));
    ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE tr_items (id int, a int, b int, n varchar(20))"));
    for (const SqliteRow& r : kSqliteRows) {
        std::string name;
        // Doubles each apostrophe for the SQL literal, so O'Brien is sent as O''Brien and stored
        // with one. The evaluator gets r.n as it stands.
        for (const char* p = r.n; *p; ++p)
            name += *p == '\'' ? std::string("''") : std::string(1, *p);
        ASSERT_TRUE(db.ExecuteSQL(("INSERT INTO tr_items VALUES (" + std::to_string(r.id) + ", " + std::to_string(r.a) +
                                   ", " + std::to_string(r.b) + ", '" + name + "')")
                                      .c_str()));
    }
    // The rows tell a right grouping from a wrong one. For A - (B - 1) > 2, row 2 gives 4 - 1 = 3
    // and is selected; without the parentheses it would give 4 - 2 - 1 = 1 and be lost.
    const char* conditions[] = {
        "A > 5",
        "A >= 1 AND B <> 2",
        "NOT (A > 3 OR B < 2)",
        "(A > 3 OR B < 2) AND A < 9",
        "A - (B - 1) > 2",
        "-(A + B) < 0",
        "A - -B > 5",
        "N == \"O'Brien\"",
        "ABS(B - A) > 2",
        "UPPER(N) == 'ABC'",
        "LOWER(N) == 'abcdef'",
        "LTRIM(N) == 'xbz'",
        "RTRIM(LTRIM(N)) == 'b'",
        "MAX(A, B) > 4",
        "SIGN(A - 3) == 1",
    };
    // This evaluator must not hold A, B or N: a variable hides a column of the same name, and its
    // value would be written into the SQL. The row values go into a separate checker.
    CEvaluate e;
    for (const char* condition : conditions) {
        SCOPED_TRACE(condition);
        CString sql;
        ASSERT_TRUE(e.TranslateToSql(condition, "", sql));
        std::string expected;
        for (const SqliteRow& r : kSqliteRows) {
            CEvaluate checker;
            CEvalValue v;
            checker.GetLocals()->Set("A", &v.SetInt(r.a));
            checker.GetLocals()->Set("B", &v.SetInt(r.b));
            checker.GetLocals()->Set("N", &v.SetString(r.n));
            CEvalValue result;
            ASSERT_TRUE(checker.Evaluate(condition, &result));
            if (CEvaluate::ConditionHolds(result) == 1)
                expected += std::to_string(r.id) + " ";
        }
        CDataCursor rows;
        // Ordered by id because expected is built in array order, where the ids ascend.
        const std::string query = "SELECT id FROM tr_items WHERE " + std::string(sql.GetText()) + " ORDER BY id";
        ASSERT_TRUE(rows.CreateFromQuery(query.c_str(), &db)) << query << ": " << rows.GetErrorText().GetText();
        std::string got;
        for (rows.Go(0); !rows.IsEof(); rows.Skip(1))
            got += std::to_string(rows.GetInt(0)) + " ";
        EXPECT_EQ(got, expected) << sql.GetText();
    }
}

}  // namespace
