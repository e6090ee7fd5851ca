// The statements the loader and unloader of exchange packages send, and
// those of a package written by them, rendered and run on the PostgreSQL
// test cluster.
#include <memory>

#include <gtest/gtest.h>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;
using tsql::Dialect;

namespace {

class TsqlPackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<OdbcSession>(testsupport::PgConnect());
        ASSERT_TRUE(session->connected()) << session->error();
    }

    // Renders and runs; the rows of its first result.
    Rows Run(const std::string& tsql, bool ok = true)
    {
        const std::string rendered = tsql::Render(tsql, Dialect::PostgreSQL);
        const auto r = session->Run(rendered);
        EXPECT_EQ(r.ok, ok) << r.error << "\n" << rendered;
        return r.rows;
    }
    std::string Rendered(const std::string& tsql) { return tsql::Render(tsql, Dialect::PostgreSQL); }

    std::unique_ptr<OdbcSession> session;
};

// The loader drops its two work tables in one batch whether or not they
// exist; the connection stays usable.
TEST_F(TsqlPackages, DropsOfMissingTablesInOneBatch)
{
    EXPECT_EQ(Rendered("DROP TABLE #ex_err_log DROP TABLE #doc_ins_log"),
              "DROP TABLE IF EXISTS \"#ex_err_log\"; DROP TABLE IF EXISTS \"#doc_ins_log\"");
    Run("DROP TABLE #ex_err_log DROP TABLE #doc_ins_log");
    // ALTER TABLE ... DROP COLUMN is one statement.
    EXPECT_EQ(Rendered("ALTER TABLE wares DROP COLUMN value"), "ALTER TABLE wares DROP COLUMN value");
    Run("CREATE TABLE #ex_err_log (\t\t\t\tdocument varchar( 512 ) COLLATE DATABASE_DEFAULT,\t\t\t\tnote varchar( 512 "
        ") "
        "COLLATE DATABASE_DEFAULT )");
    Run("CREATE TABLE #doc_ins_log (\t\t\t\tic int, code char( 3 ) COLLATE DATABASE_DEFAULT,\t\t\t\tdbase char( 3 ) "
        "COLLATE DATABASE_DEFAULT,\t\t\t\tdb_ic int)");
    Run("INSERT INTO #ex_err_log (document, note) VALUES ('d', 'n')");
    // Both exist now; dropped together they are gone.
    Run("DROP TABLE #ex_err_log DROP TABLE #doc_ins_log");
    EXPECT_EQ(Run("SELECT count(*) FROM pg_tables WHERE tablename IN ('#ex_err_log', '#doc_ins_log')"), (Rows{{"0"}}));
    EXPECT_EQ(Run("SELECT 1"), (Rows{{"1"}}));
}

TEST_F(TsqlPackages, ServerTimeInStyle20)
{
    const Rows rows = Run("SELECT CONVERT(char(20), GETDATE(), 20) AS currentdatetime");
    ASSERT_EQ(rows.size(), 1u);
    const std::string& t = rows[0][0];
    ASSERT_GE(t.size(), 19u) << t;
    // yyyy-mm-dd hh:mi:ss
    for (size_t i : {4u, 7u})
        EXPECT_EQ(t[i], '-') << t;
    EXPECT_EQ(t[10], ' ') << t;
    EXPECT_EQ(t[13], ':') << t;
    EXPECT_EQ(t[16], ':') << t;
}

TEST_F(TsqlPackages, DeleteAndInsertWithoutFromAndInto)
{
    EXPECT_EQ(Rendered("DELETE param WHERE param = 'DATABASETYPE'"), "DELETE FROM param WHERE param = 'DATABASETYPE'");
    EXPECT_EQ(Rendered("INSERT param ( param, value ) VALUES  ( 'x', 'y' ) "),
              "INSERT INTO param ( param, value ) VALUES  ( 'x', 'y' ) ");
    // The forms with FROM and INTO, and an aliased delete, stay.
    for (const char* same : {"DELETE FROM param WHERE param = 'a'", "INSERT INTO param (param) VALUES ('a')",
                             "DELETE t FROM param t WHERE t.param = 'a'"})
        EXPECT_EQ(Rendered(same), same);
    Run("DELETE param WHERE param = 'pkgtest'");
    Run("INSERT param ( param, value ) VALUES  ( 'pkgtest', 'branch_copy' ) ");
    EXPECT_EQ(Run("SELECT value FROM param WHERE param = 'pkgtest'"), (Rows{{"branch_copy"}}));
    Run("DELETE param WHERE param = 'pkgtest'");
    EXPECT_EQ(Run("SELECT count(*) FROM param WHERE param = 'pkgtest'"), (Rows{{"0"}}));
}

TEST_F(TsqlPackages, SentListAcknowledged)
{
    const Rows id = Run("INSERT INTO sentlist (branch, filename) VALUES ('B1', 'x.zip') RETURNING identity_column");
    ASSERT_EQ(id.size(), 1u);
    Run("UPDATE sentlist SET received= 1 WHERE identity_column= " + id[0][0]);
    EXPECT_EQ(Run("SELECT received FROM sentlist WHERE identity_column= " + id[0][0]), (Rows{{"1"}}));
}

// Exchange variables and conditions through the stand-ins, and a statement
// under a condition: run when the condition is set, skipped when not.
TEST_F(TsqlPackages, StatementsUnderExchangeConditions)
{
    Run("DROP TABLE IF EXISTS pkgrows; CREATE TABLE pkgrows (n int, t varchar(20))");
    Run("EXEC sp_addexchangevar 'num', 0, 'text one', 5");
    Run("EXEC sp_addexchangecondition 0, 1");
    Run("EXEC sp_addexchangecondition 1, 0");
    Run("IF dbo.fn_exchangecondition ( 0) > 0 BEGIN INSERT INTO pkgrows (n, t) VALUES "
        "(dbo.fn_exchangevarint('num', 0), dbo.fn_exchangevarchar('num', 0)) END ");
    Run("IF dbo.fn_exchangecondition ( 1) > 0 BEGIN INSERT INTO pkgrows (n, t) VALUES (99, 'skipped') END ");
    Run("IF dbo.fn_exchangecondition ( 0) > 0 BEGIN EXEC sp_addexchangevar 'num', 0, 'two', 6 END ");
    EXPECT_EQ(Run("SELECT n, t FROM pkgrows"), (Rows{{"5", "text one"}}));
    EXPECT_EQ(Run("SELECT dbo.fn_exchangevarint('num', 0)"), (Rows{{"6"}}));
    // A CASE inside the block does not end it.
    Run("IF dbo.fn_exchangecondition ( 0) > 0 BEGIN UPDATE pkgrows SET t = CASE WHEN n = 5 THEN 'five' ELSE t END END");
    EXPECT_EQ(Run("SELECT t FROM pkgrows"), (Rows{{"five"}}));
    Run("DROP TABLE pkgrows");
}

}  // namespace

// A branch copy keeps identity values: IDENTITY_INSERT ON lets them in,
// OFF moves the table's sequence past the largest one.
TEST_F(TsqlPackages, IdentityInsertOnAndOff)
{
    Run("DROP TABLE IF EXISTS xidentity");
    Run("CREATE TABLE xidentity (identity_column integer GENERATED BY DEFAULT AS IDENTITY, name varchar(20))");
    Run("SET IDENTITY_INSERT xidentity ON");
    Run(" INSERT INTO xidentity ( identity_column,name ) VALUES ( 41,'kept' ) ");
    Run("SET IDENTITY_INSERT xidentity OFF");
    Run("INSERT INTO xidentity (name) VALUES ('next')");
    EXPECT_EQ(Run("SELECT identity_column FROM xidentity WHERE name = 'next'"), (Rows{{"42"}}));
    // Anything but a plain table name is left to the server, which refuses it.
    EXPECT_EQ(Rendered("SET IDENTITY_INSERT x; DROP TABLE y ON"), "SET IDENTITY_INSERT x; DROP TABLE y ON");
    Run("DROP TABLE xidentity");
}
