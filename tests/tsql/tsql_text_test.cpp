// Text expressions of T-SQL on the PostgreSQL test cluster: '+' between
// texts, CHAR(n) as a function beside char(n) as a type, and collations.
#include <gtest/gtest.h>

#include <string>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;

namespace {

// Renders text expressions for PostgreSQL and runs them in a session of its own, checking both
// text and rows. The '+' stays in the rendered text; stock PostgreSQL has no such operator for
// texts, so the run relies on the test database to supply it. CHAR( becomes chr( only as a
// function and stays char( as a type.
TEST(TsqlText, ConcatenationCharCodesAndCollations)
{
    OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    // The sort case first orders by the bytes of the upper-cased text: A, Z, then "_", then
    // Cyrillic. Б and б tie there, and the second key, left to the default collation, puts Б
    // first.
    const struct {
        std::string tsql;
        std::string rendered;
        Rows rows;
    } cases[] = {
        {"SELECT 'a' + CHAR(65) + 'b' + CHAR( 10 ), CONVERT( char(3), 'abcdef' ) + '|', NULL + 'x'",
         "SELECT 'a' + chr(65) + 'b' + chr( 10 ), CAST( 'abcdef'  AS  char(3)) + '|', NULL + 'x'",
         {{"aAb\n", "abc|", "<null>"}}},
        {"SELECT REPLACE( 'x' + CHAR(13) + CHAR(10) + 'y', CHAR(13), '' ) AS v",
         "SELECT REPLACE( 'x' + chr(13) + chr(10) + 'y', chr(13), '' ) AS v",
         {{"x\ny"}}},
        {"CREATE TABLE #codes (c char(10), v varchar(5)); INSERT INTO #codes VALUES ('b', 'x'); SELECT c + v FROM "
         "#codes",
         "CREATE TEMP TABLE \"#codes\" (c char(10), v varchar(5)); INSERT INTO \"#codes\" VALUES ('b', 'x'); SELECT c "
         "+ v "
         "FROM \"#codes\"",
         {{"bx"}}},
        {"SELECT n FROM (SELECT 'б' AS n UNION SELECT 'Б' UNION SELECT 'a' UNION SELECT '_x' UNION SELECT 'Z') AS t "
         "ORDER BY UPPER( n ) COLLATE Cyrillic_General_BIN, n COLLATE Cyrillic_General_CI_AS",
         "SELECT n FROM (SELECT 'б' AS n UNION SELECT 'Б' UNION SELECT 'a' UNION SELECT '_x' UNION SELECT 'Z') AS t "
         "ORDER BY UPPER( n ) COLLATE \"C\", n",
         {{"a"}, {"Z"}, {"_x"}, {"Б"}, {"б"}}},
    };
    for (const auto& c : cases) {
        const std::string rendered = tsql::Render(c.tsql, tsql::Dialect::PostgreSQL);
        EXPECT_EQ(rendered, c.rendered);
        const auto result = session.Run(rendered);
        ASSERT_TRUE(result.ok) << rendered << ": " << result.error;
        EXPECT_EQ(result.rows, c.rows) << rendered;
    }
}

}  // namespace
