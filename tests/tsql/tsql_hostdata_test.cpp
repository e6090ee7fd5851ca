// The statements of the extension library's XML import on PostgreSQL: a
// temporary table dropped before it exists, made with its identity and bit
// columns, filled row by row with the identity of each new row read back.
#include <gtest/gtest.h>

#include <string>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using tsql::Dialect;

TEST(TsqlHostData, TemporaryDropsAndTheLastIdentityRender)
{
    const struct {
        const char* tsql;
        const char* rendered;
    } cases[] = {
        {"DROP TABLE #xml1", "DROP TABLE IF EXISTS \"#xml1\""},
        {"DROP TABLE #a DROP TABLE #B", "DROP TABLE IF EXISTS \"#a\"; DROP TABLE IF EXISTS \"#b\""},
        {"DROP TABLE param", "DROP TABLE param"},
        {"SELECT @@IDENTITY AS ic", "SELECT lastval() AS ic"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsql::Render(c.tsql, Dialect::PostgreSQL), c.rendered) << c.tsql;
    EXPECT_EQ(tsql::Render(cases[0].tsql, Dialect::SqlServer), cases[0].tsql);
    // A drop an IF guards keeps its text.
    for (const char* guarded :
         {"IF OBJECT_ID('tempdb..#a') IS NOT NULL DROP TABLE #a", "IF EXISTS (SELECT 1) DROP TABLE #a"}) {
        SCOPED_TRACE(guarded);
        EXPECT_EQ(tsql::Render(guarded, Dialect::PostgreSQL).find("IF EXISTS \"#a\""), std::string::npos);
        EXPECT_NE(tsql::Render(guarded, Dialect::PostgreSQL).find("DROP TABLE \"#a\""), std::string::npos);
    }
}

TEST(TsqlHostData, XmlTableStatementsRunOnPostgres)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    auto run = [&](const std::string& sql) { return session.Run(tsql::Render(sql, Dialect::PostgreSQL)); };
    // Dropping a table that does not exist is no error, also twice.
    ASSERT_TRUE(run("DROP TABLE #hx").ok);
    ASSERT_TRUE(run("DROP TABLE #hx").ok);
    const std::string create = "CREATE TABLE #hx (parent int DEFAULT 0, type char(10), object varchar(128) DEFAULT "
                               "'', value text DEFAULT '', fclose bit DEFAULT 0,identity_column int IDENTITY(1,1))";
    auto made = run(create);
    ASSERT_TRUE(made.ok) << made.error;
    std::string last;
    for (int i = 1; i <= 3; ++i) {
        const auto inserted = run("INSERT INTO #hx (parent, type, object, value, fclose) VALUES ('" + last +
                                  (last.empty() ? "0" : "") + "','\xD2\xDD\xC3','a''b','',1)");
        ASSERT_TRUE(inserted.ok) << inserted.error;
        const auto identity = run("SELECT @@IDENTITY AS ic");
        ASSERT_TRUE(identity.ok) << identity.error;
        ASSERT_EQ(identity.rows.size(), 1u);
        EXPECT_EQ(identity.rows[0][0], std::to_string(i));
        last = identity.rows[0][0];
    }
    ASSERT_TRUE(run("UPDATE #hx SET value='it''s' WHERE identity_column=2").ok);
    const auto rows = run("SELECT parent, rtrim(type), object, value, fclose FROM #hx ORDER BY identity_column");
    ASSERT_TRUE(rows.ok) << rows.error;
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[1], (std::vector<std::string>{"1", "\xD2\xDD\xC3", "a'b", "it's", "1"}));
    EXPECT_EQ(rows.rows[2][0], "2");
    // Made again after a drop, the identities start over.
    ASSERT_TRUE(run("DROP TABLE #hx").ok);
    ASSERT_TRUE(run(create).ok);
    ASSERT_TRUE(run("INSERT INTO #hx (parent, type, object, value, fclose) VALUES ('0','t','x','',0)").ok);
    EXPECT_EQ(run("SELECT @@IDENTITY AS ic").rows.at(0).at(0), "1");
}

}  // namespace
