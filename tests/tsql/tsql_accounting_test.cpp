// The shapes of the accounting statements, rendered and run on one session
// of the PostgreSQL test cluster, so that temporary tables live from one
// statement to the next as they do on a connection of the system.
#include <gtest/gtest.h>

#include <string>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;
using tsql::Dialect;

namespace {

std::string Render(const std::string& sql)
{
    return tsql::Render(sql, Dialect::PostgreSQL);
}

// Checks both the rendered text and its result on the server. The steps share one session because
// a temporary table is visible only on the connection that made it.
TEST(TsqlAccounting, WorkTablesAliasesAndDayFunctionsRun)
{
    OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    // The dates lie around March 2024: one inside it, late in the evening, one on the last day
    // before it and one on the first day after it. There is no row with code 3, so a lookup of
    // code + 1 finds nothing for code 2.
    ASSERT_TRUE(session
                    .Run("DROP TABLE IF EXISTS acc_shapes; CREATE TABLE acc_shapes (code int, name char(13), d "
                         "timestamp); INSERT INTO acc_shapes VALUES (1, 'ТОВ1', '2024-03-05 23:00'), (2, '', "
                         "'2024-02-29'), (4, 'СКЛ4', '2024-04-01')")
                    .ok);
    // The work table gets the codes 1, 2 and 4, so total is 7; blanks is 2 + 2 + 1 = 5, and m is 1
    // from the second SELECT. Code 2 finds no next row and gets "-", the greatest t. #Work and
    // #WORK must both become "#work" to name one table. DATEDIFF turns into a subtraction of
    // dates, end minus start: 31 - 1 = 30, and the time 23:00 does not matter. The drop step also
    // names a table that does not exist and must still succeed.
    const struct {
        const char* name;
        std::string tsql;
        std::string rendered;
        Rows rows;
    } steps[] = {
        {"select into a work table with aliases and UNION",
         "SELECT code, n= SPACE(2), m=CONVERT(float,0), t= ISNULL((SELECT name FROM acc_shapes s WHERE s.code = "
         "r.code + 1),'-') INTO #Work FROM acc_shapes r WHERE code < 3 UNION ALL SELECT code, SPACE(1), 1, '' FROM "
         "acc_shapes WHERE code = 4",
         "SELECT code, repeat(' ', 2) AS n, CAST(0 AS float) AS m, COALESCE((SELECT name FROM acc_shapes s WHERE "
         "s.code = r.code + 1),'-') AS t INTO TEMP \"#work\" FROM acc_shapes r WHERE code < 3 UNION ALL SELECT code, "
         "repeat(' ', 1), 1, '' FROM acc_shapes WHERE code = 4",
         {}},
        {"the work table read back",
         "SELECT total= SUM(code), blanks=SUM(LENGTH(n)), m=MAX(m), t=MAX(t) FROM #WORK",
         "SELECT SUM(code) AS total, SUM(LENGTH(n)) AS blanks, MAX(m) AS m, MAX(t) AS t FROM \"#work\"",
         {{"7", "5", "1", "-"}}},
        {"days between dates, the four-digit literals of the statements",
         "SELECT DATEDIFF(day, '20240301 00:00:00', '20240331 00:00:00'), d=SUM(CASE WHEN DATEDIFF(day, d, "
         "'20240301 00:00:00') <= 0 AND DATEDIFF(day, d, '20240331 00:00:00') >= 0 THEN 1 ELSE 0 END) FROM acc_shapes",
         "SELECT (CAST('20240331 00:00:00' AS date) - CAST('20240301 00:00:00' AS date)), SUM(CASE WHEN "
         "(CAST('20240301 "
         "00:00:00' AS date) - CAST(d AS date)) <= 0 AND (CAST('20240331 00:00:00' AS date) - CAST(d AS date)) >= 0 "
         "THEN 1 ELSE 0 END) AS d FROM acc_shapes",
         {{"30", "1"}}},
        {"drop of the work tables that exist",
         "IF OBJECT_ID('tempdb..#work') IS NOT NULL DROP TABLE #work IF OBJECT_ID('tempdb..#none') IS NOT NULL DROP "
         "TABLE #none",
         "DO $tavro$ BEGIN IF to_regclass('pg_temp.\"#work\"') IS NOT NULL THEN DROP TABLE \"#work\"; END IF; END "
         "$tavro$;DO $tavro$ BEGIN IF to_regclass('pg_temp.\"#none\"') IS NOT NULL THEN DROP TABLE \"#none\"; END IF; "
         "END $tavro$;",
         {}},
        {"the work table is gone",
         "SELECT OBJECT_ID('tempdb..#work')",
         "SELECT to_regclass('pg_temp.\"#work\"')",
         {{"<null>"}}},
    };
    // The order counts, since later steps read or drop what the first one made. A different
    // rendering is reported and the step still runs, but a failed statement ends the test.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string rendered = Render(step.tsql);
        EXPECT_EQ(rendered, step.rendered);
        const auto r = session.Run(rendered);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows, step.rows);
    }
}

TEST(TsqlAccounting, TheConnectionsDatabaseByName)
{
    OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    // The name comes from the test cluster's settings, so the expected rows and the USE statements
    // below fit whatever database it uses.
    const std::string database = testsupport::Postgres().database;

    auto r = session.Run(Render("SELECT db_name() AS dbname"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, (Rows{{database}}));
    EXPECT_EQ(Render("SELECT db_name() AS dbname"), "SELECT current_database() AS dbname");

    // USE of the connection's own database does nothing; another one fails,
    // since a connection to this server cannot change its database.
    r = session.Run(Render("USE " + database + " SELECT 5"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, (Rows{{"5"}}));
    r = session.Run(Render("USE [" + database + "]"));
    EXPECT_TRUE(r.ok) << r.error;
    r = session.Run(Render("USE other_base"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("other_base"), std::string::npos) << r.error;
    // An apostrophe in the name must reach the error message intact. If it were put unescaped into
    // an SQL string, the server would report a syntax error instead of the name.
    r = session.Run(Render("USE \"it's\""));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("it's"), std::string::npos) << r.error;

    // db..table is the table of the database's default schema.
    ASSERT_TRUE(session
                    .Run("DROP TABLE IF EXISTS acc_names; CREATE TABLE acc_names (code int, name varchar(9));"
                         "INSERT INTO acc_names VALUES (1, 'one')")
                    .ok);
    // The empty middle part is rendered as dbo. PostgreSQL accepts a three-part name if its first
    // part is the current database, so the statement is also run to show that the table, created
    // without a schema, is found through dbo.
    const std::string sql = "SELECT name FROM " + database + "..acc_names WHERE code = 1";
    EXPECT_EQ(Render(sql), "SELECT name FROM " + database + ".dbo.acc_names WHERE code = 1");
    r = session.Run(Render(sql));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, (Rows{{"one"}}));
}

// Compares text only, without a server. "name = expression" is an alias just at the start of an
// item in a select list, and is then moved behind the expression with AS. A nested SELECT has a
// list of its own, so x=1 inside the brackets becomes 1 AS x, while the assignment in UPDATE and
// an alias already written with AS stay as they are.
TEST(TsqlAccounting, AliasesOnlyInSelectLists)
{
    const struct {
        const char* tsql;
        const char* rendered;
    } cases[] = {
        // comparisons of WHERE, CASE and sub-selects stay comparisons
        {"SELECT a= CASE WHEN b=1 THEN 2 ELSE 3 END, c FROM t WHERE d=1",
         "SELECT CASE WHEN b=1 THEN 2 ELSE 3 END AS a, c FROM t WHERE d=1"},
        {"SELECT (SELECT x=1) AS y, z", "SELECT (SELECT 1 AS x) AS y, z"},
        {"UPDATE t SET a= 1 WHERE b= 2", "UPDATE t SET a= 1 WHERE b= 2"},
        {"SELECT a FROM t WHERE b IN (SELECT c FROM u WHERE d= 1)",
         "SELECT a FROM t WHERE b IN (SELECT c FROM u WHERE d= 1)"},
        {"SELECT 1 AS one", "SELECT 1 AS one"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Render(c.tsql), c.rendered) << c.tsql;
}

}  // namespace
