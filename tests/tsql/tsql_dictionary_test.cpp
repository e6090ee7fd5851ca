// The designer's dictionary statements on PostgreSQL: a plain INSERT into a
// dictionary table answers the new row's identity, @@SERVERNAME and the
// about query give values, and the picker's level query with its ORDER BY
// CASE, its escaped LIKE and the folder move with a subquery pass as
// written.
#include <gtest/gtest.h>

#include <string>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using tsql::Dialect;

// Compares rendered text alone and opens no connection, so spacing counts as much as wording. The
// rewrite goes by table name, with or without the dbo prefix.
TEST(TsqlDictionary, InsertsIntoDictionariesReturnTheIdentity)
{
    // The value 'a(b)' puts parentheses inside a string literal, which must not upset the place
    // where RETURNING is added. The OUTPUT case must end with one RETURNING, not two.
    const struct {
        const char* tsql;
        const char* rendered;
    } cases[] = {
        {"INSERT INTO blankovar_functions (parent) VALUES (3)",
         "INSERT INTO blankovar_functions (parent) VALUES (3) RETURNING identity_column"},
        {"INSERT INTO dbo.sprconcepts (name, parent, folder) VALUES ('a(b)',0,1)",
         "INSERT INTO dbo.sprconcepts (name, parent, folder) VALUES ('a(b)',0,1) RETURNING identity_column"},
        // Already returning: left alone; other tables: left alone.
        {"INSERT INTO blankovar_classes (name, parent) OUTPUT INSERTED.identity_column VALUES ('x',0)",
         "INSERT INTO blankovar_classes (name, parent) VALUES ('x',0) RETURNING identity_column"},
        {"INSERT INTO param (param, value) VALUES ('a', 'b')", "INSERT INTO param (param, value) VALUES ('a', 'b')"},
        {"SELECT @@SERVERNAME AS s",
         "SELECT coalesce(nullif(current_setting('cluster_name', true), ''), host(inet_server_addr()), 'localhost') "
         "AS s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsql::Render(c.tsql, Dialect::PostgreSQL), c.rendered) << c.tsql;
    // The same insert rendered for SQL Server comes back unchanged, so the added clause belongs to
    // PostgreSQL.
    EXPECT_EQ(tsql::Render(cases[0].tsql, Dialect::SqlServer), cases[0].tsql);
}

// The inserted rows stay in the tables after the test, so the checks compare identities with each
// other and use a lower bound for the level, not exact values.
TEST(TsqlDictionary, StatementsRunOnPostgres)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    // Takes a C string, so composed statements are passed with c_str() on a temporary, which lives
    // until the call has returned.
    auto run = [&](const char* sql) { return session.Run(tsql::Render(sql, Dialect::PostgreSQL)); };
    for (const char* table : {"blankovar_functions", "sprconcepts", "blankovar_classes"}) {
        // A folder at the top level. The statement asks for no result, so the one row checked
        // below can come only from the RETURNING that rendering adds.
        const auto first =
            run((std::string("INSERT INTO ") + table + " (name, parent, folder) VALUES ('d1',0,1)").c_str());
        ASSERT_TRUE(first.ok) << table << ": " << first.error;
        ASSERT_EQ(first.rows.size(), 1u) << table;
        // A child of that folder. Just the parent is given, so the other columns must accept being
        // left out.
        const auto second =
            run((std::string("INSERT INTO ") + table + " (parent) VALUES (" + first.rows[0][0] + ")").c_str());
        ASSERT_TRUE(second.ok) << second.error;
        ASSERT_EQ(second.rows.size(), 1u);
        // Compared as numbers, because as text "10" would sort before "9".
        EXPECT_GT(std::stoi(second.rows[0][0]), std::stoi(first.rows[0][0])) << table;
        // The move of a folder's content with its subquery, then the level
        // query with its ORDER BY CASE.
        const std::string folder = first.rows[0][0];
        // The subquery reads the folder's own parent, which is 0. With folder 7 and child 8 under
        // it, row 8 goes from parent 7 to parent 0.
        const auto moved = run((std::string("UPDATE ") + table + " SET parent= (SELECT parent FROM " + table +
                                " WHERE identity_column=" + folder + ") WHERE parent=" + folder)
                                   .c_str());
        ASSERT_TRUE(moved.ok) << moved.error;
        // The sort key is -1 for identity 0, 0 for folders and 1 for the rest, with the identity
        // deciding between equals.
        const auto level = run((std::string("SELECT identity_column AS ic,  name, folder FROM ") + table +
                                " WHERE parent=0 OR identity_column=0 ORDER BY CASE WHEN identity_column = 0 THEN -1 "
                                "ELSE CASE WHEN folder = 1 THEN 0 ELSE 1 END END, identity_column")
                                   .c_str());
        ASSERT_TRUE(level.ok) << level.error;
        // The folder was inserted at parent 0 and its child has just moved there, so two rows are
        // the least; earlier rows may add to them.
        EXPECT_GE(level.rows.size(), 2u);
    }
    // ISNULL falls back to the login when username has no name for it, and the last column is
    // expected to equal that login.
    const auto about =
        run("SELECT (SELECT MAX(value) FROM param WHERE param= 'DATABASEVERSION') AS dbversion, @@SERVERNAME AS "
            "servername, DB_NAME() AS db_name, ISNULL((SELECT name FROM username WHERE code= SUSER_SNAME( )), "
            "SUSER_SNAME( ) ) AS username");
    ASSERT_TRUE(about.ok) << about.error;
    ASSERT_EQ(about.rows.size(), 1u);
    // The server name depends on the cluster's settings and the connection, so it is checked just
    // for being filled.
    EXPECT_FALSE(about.rows[0][1].empty());
    EXPECT_EQ(about.rows[0][2], testsupport::Postgres().database);
    EXPECT_EQ(about.rows[0][3], testsupport::Postgres().user);
}

// '%', '_', '[' and apostrophes in a name filter match themselves.
TEST(TsqlDictionary, EscapedLikeMatchesLiterally)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    // Clears what an earlier run left, since the test does not delete its rows at the end and the
    // comparison below expects exactly one row per pattern.
    ASSERT_TRUE(session.Run("DELETE FROM blankovar_functions WHERE name LIKE 'esc%'").ok);
    // Near misses stand beside the targets: 'esc 500' would match an unescaped '%', and 'esc axb'
    // an unescaped '_'.
    ASSERT_TRUE(session
                    .Run("INSERT INTO blankovar_functions (name) VALUES ('esc 50%'), ('esc 500'), ('esc a_b'), "
                         "('esc axb'), ('esc [x]'), ('esc O''Brien')")
                    .ok);
    // In '%0!%%' the outer signs are wildcards and '!%' is a literal percent sign, so a 0 must be
    // followed by '%'. An apostrophe is doubled for the SQL literal, not escaped with '!'.
    const struct {
        const char* pattern;
        const char* found;
    } cases[] = {{"%0!%%", "esc 50%"}, {"%a!_b%", "esc a_b"}, {"%![x]%", "esc [x]"}, {"%O''B%", "esc O'Brien"}};
    for (const auto& c : cases) {
        const auto rows =
            session.Run(tsql::Render(std::string("SELECT name FROM blankovar_functions WHERE name LIKE '") + c.pattern +
                                         "' ESCAPE '!' ORDER BY name",
                                     Dialect::PostgreSQL));
        ASSERT_TRUE(rows.ok) << rows.error;
        EXPECT_EQ(rows.rows, (testsupport::Rows{{c.found}})) << c.pattern;
    }
}
