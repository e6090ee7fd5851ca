// HOST_NAME() is the workstation the client named when it connected; joined
// to a text with '+' as in the printer-settings query.
#include <gtest/gtest.h>

#include <string>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using tsql::Dialect;

TEST(TsqlHostName, RenderedAndJoinedToText)
{
    const struct {
        const char* tsql;
        const char* rendered;
    } cases[] = {
        {"SELECT HOST_NAME()+'\\ANYUSER'", "SELECT host_name()||'\\ANYUSER'"},
        {"SELECT 'at ' + HOST_NAME ( )", "SELECT 'at ' || host_name()"},
        {"SELECT dbo.HOST_NAME()", "SELECT dbo.HOST_NAME()"},
        {"SELECT HOST_NAME", "SELECT HOST_NAME"},
        {"SELECT 1 + 2", "SELECT 1 + 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsql::Render(c.tsql, Dialect::PostgreSQL), c.rendered) << c.tsql;
    EXPECT_EQ(tsql::Render(cases[0].tsql, Dialect::SqlServer), cases[0].tsql);
}

// The session setting the system's connections make (core/odbc), else the
// client's address.
TEST(TsqlHostName, TheSessionsWorkstationOrItsAddress)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    const std::string sql = tsql::Render("SELECT HOST_NAME()+'\\ANYUSER'", Dialect::PostgreSQL);
    auto rows = session.Run(sql);
    ASSERT_TRUE(rows.ok) << rows.error;
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_NE(rows.rows[0][0].find("\\ANYUSER"), std::string::npos);
    ASSERT_TRUE(session.Run("SELECT set_config('tavro.host_name', 'ws-7', false)").ok);
    rows = session.Run(sql);
    EXPECT_EQ(rows.rows, (testsupport::Rows{{"ws-7\\ANYUSER"}})) << rows.error;
}
