// The functions that translated expressions of the language use, and the
// text of a binary column, on the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <string>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;

namespace {

// Runs a table of T-SQL SELECTs through tsql::Render for PostgreSQL, compares each text with the
// expected one where given, then executes it on the test cluster and compares the rows. The text
// pins the exact spelling, while the rows prove that the server computes the value from it. One
// session serves the whole table, and the cases only select, so their order does not matter. Two
// calls that must come back unchanged are checked last, by text alone.
TEST(TsqlExpressions, FunctionsOfTranslatedConditions)
{
    OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    // 29 February makes the year step clamp: one year on gives 2025-02-28, while one month back
    // keeps the day, 2024-01-29. The cast is valid in both dialects, so it is spliced into the
    // source and the expected text alike.
    const std::string d = "CAST('2024-02-29 06:07:08' AS timestamp)";
    const struct {
        std::string tsql;
        // Left empty where only the rows count, as in the nested month-end case.
        std::string rendered;
        Rows rows;
    } cases[] = {
        {"SELECT DATALENGTH('abc  '), REPLICATE('ab',3)", "SELECT length('abc  '), repeat('ab', 3)", {{"5", "ababab"}}},
        {"SELECT CASE WHEN RAND() < 1 THEN 1 ELSE 0 END", "SELECT CASE WHEN random() < 1 THEN 1 ELSE 0 END", {{"1"}}},
        {"SELECT DATEADD(day, 1, " + d + "), DATEADD(month, -1, " + d + "), DATEADD(year, 1, " + d + ")",
         "SELECT (CAST(" + d + " AS timestamp) + (1) * interval '1 day'), (CAST(" + d +
             " AS timestamp) + (-1) * interval '1 month'), (CAST(" + d + " AS timestamp) + (1) * interval '1 year')",
         {{"2024-03-01 06:07:08", "2024-01-29 06:07:08", "2025-02-28 06:07:08"}}},
        {"SELECT CONVERT(char(8), " + d + ", 4), CONVERT(char(8), " + d + ", 108)",
         "SELECT CAST(to_char(" + d + ", 'DD.MM.YY') AS char(8)), CAST(to_char(" + d + ", 'HH24:MI:SS') AS char(8))",
         {{"29.02.24", "06:07:08"}}},
        {"SELECT DATEPART(quarter, " + d + ")",
         "SELECT CAST(EXTRACT(quarter FROM CAST(" + d + " AS timestamp)) AS integer)",
         {{"1"}}},
        // The first and the last day of a month, from day, month and year texts.
        {"SELECT DATEADD(day, -1, DATEADD(month, 1, CONVERT(datetime, '01/'+CONVERT(char(2), DATEPART(month, " + d +
             "))+'/'+CONVERT(char(4), DATEPART(year, " + d + ")))))",
         "",
         {{"2024-02-29 00:00:00"}}},
        {"SELECT CAST( x AS varchar( max ) ) FROM (SELECT decode('cff0e8e2e5f2', 'hex') AS x) AS t",
         "SELECT convert_from(x, 'WIN1251') FROM (SELECT decode('cff0e8e2e5f2', 'hex') AS x) AS t",
         {{"Привет"}}},
    };
    for (const auto& c : cases) {
        const std::string rendered = tsql::Render(c.tsql, tsql::Dialect::PostgreSQL);
        if (!c.rendered.empty()) {
            EXPECT_EQ(rendered, c.rendered);
        }
        // Runs even when no text was compared, so such a case must still render to valid
        // PostgreSQL.
        const auto result = session.Run(rendered);
        ASSERT_TRUE(result.ok) << rendered << ": " << result.error;
        EXPECT_EQ(result.rows, c.rows) << rendered;
    }
    // Other casts and parts stay as they were.
    EXPECT_EQ(tsql::Render("SELECT CAST( a AS varchar( 10 ) ), DATEADD(week, 1, d)", tsql::Dialect::PostgreSQL),
              "SELECT CAST( a AS varchar( 10 ) ), DATEADD(week, 1, d)");
}

}  // namespace
