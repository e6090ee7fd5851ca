// The designer's looks at the server: whether a table exists (sysobjects),
// the databases of the server (sysdatabases) and the binary(16) of the
// concepts list's blank row, each rendered and run on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using tsql::Dialect;

namespace {

testsupport::QueryResult RunRendered(testsupport::OdbcSession& session, const std::string& sql)
{
    return session.Run(tsql::Render(sql, Dialect::PostgreSQL));
}

}  // namespace

TEST(TsqlCatalog, SysobjectsFindsTablesAndViewsByName)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    ASSERT_TRUE(session.Run("CREATE OR REPLACE VIEW catalog_test_view AS SELECT 1 AS x").ok);
    const struct {
        const char* sql;
        testsupport::Rows rows;
    } cases[] = {
        {"SELECT name FROM sysobjects WHERE name='sprconcepts' AND xtype='U'", {{"sprconcepts"}}},
        {"SELECT name FROM sysobjects WHERE name='no_such_table' AND xtype='U'", {}},
        // A view is no user table.
        {"SELECT name FROM sysobjects WHERE name='catalog_test_view' AND xtype='U'", {}},
        {"SELECT xtype FROM sysobjects WHERE name='catalog_test_view'", {{"V"}}},
        // An alias of the statement's own stays.
        {"SELECT o.name FROM sysobjects o WHERE o.name='param'", {{"param"}}},
        // Indexes and sequences are not objects of the list.
        {"SELECT name FROM sysobjects WHERE name='param_pkey'", {}},
    };
    for (const auto& c : cases) {
        const auto result = RunRendered(session, c.sql);
        ASSERT_TRUE(result.ok) << c.sql << "\n" << tsql::Render(c.sql, Dialect::PostgreSQL) << "\n" << result.error;
        EXPECT_EQ(result.rows, c.rows) << c.sql;
    }
    session.Run("DROP VIEW catalog_test_view");
    // Other dialects and other uses of the word are left alone.
    const char* sql = "SELECT name FROM sysobjects WHERE name='x'";
    EXPECT_EQ(tsql::Render(sql, Dialect::SqlServer), sql);
    EXPECT_EQ(tsql::Render("SELECT sysobjects FROM t", Dialect::PostgreSQL), "SELECT sysobjects FROM t");
}

TEST(TsqlCatalog, SysdatabasesListsTheDatabasesThatTakeConnections)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    std::string error;
    ASSERT_FALSE(testsupport::PgDatabaseConnect("catalog_second", &error).empty()) << error;
    const auto result =
        RunRendered(session, "SELECT name FROM sysdatabases WHERE NOT name IN ( 'master', 'model', 'msdb', 'tempdb' )");
    ASSERT_TRUE(result.ok) << result.error;
    std::vector<std::string> names;
    for (const auto& row : result.rows)
        names.push_back(row[0]);
    const auto has = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has(testsupport::Postgres().database));
    EXPECT_TRUE(has("catalog_second"));
    // The templates take no connections.
    EXPECT_FALSE(has("template0"));
    EXPECT_FALSE(has("template1"));
}

TEST(TsqlCatalog, BinaryConvertsAreBytea)
{
    const struct {
        const char* tsql;
        const char* rendered;
    } cases[] = {
        {"SELECT CONVERT(binary(16), '') AS t", "SELECT '\\x00000000000000000000000000000000'::bytea AS t"},
        {"SELECT CONVERT(binary(4), 'ab''c') AS t", "SELECT '\\x61622763'::bytea AS t"},
        {"SELECT CONVERT(binary(2), 'abc') AS t", "SELECT '\\x6162'::bytea AS t"},
        {"SELECT CONVERT(varbinary(16), 'ab') AS t", "SELECT CAST( 'ab' AS bytea) AS t"},
        {"SELECT CONVERT(binary(8), x) FROM t", "SELECT CAST( x AS bytea) FROM t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsql::Render(c.tsql, Dialect::PostgreSQL), c.rendered) << c.tsql;

    // The blank row of the concepts list, as the designer asks for it.
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    const auto result =
        RunRendered(session, "SELECT ' ' AS name, CONVERT(int, 0) AS parent, CONVERT(int, 0) AS ic, CONVERT(int, "
                             "0) AS folder, CONVERT(int, 0) as hitem, ' ' AS expr_, CONVERT(binary(16), '') AS "
                             "timestamp_column ");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0][0], " ");
    const auto length =
        RunRendered(session, "SELECT length(CONVERT(binary(16), '')), length(CONVERT(binary(3), 'ab'))");
    EXPECT_EQ(length.rows, (testsupport::Rows{{"16", "3"}})) << length.error;
}
