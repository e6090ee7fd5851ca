// The statements of the exchange loading (LOADDATA) rendered and run on the
// PostgreSQL test cluster: the column probe, the new row's identity read
// through RETURNING, DELETE and UPDATE of a child table joined to its
// parent, EXECUTE of a procedure and four-digit date literals.
#include <memory>

#include <gtest/gtest.h>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;
using tsql::Dialect;

namespace {

class TsqlExchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<OdbcSession>(testsupport::PgConnect());
        ASSERT_TRUE(session->connected()) << session->error();
        const auto r =
            session->Run("DROP TABLE IF EXISTS xparent, xchild;"
                         "CREATE TABLE xparent (identity_column serial, code varchar(10), d timestamp);"
                         "CREATE TABLE xchild (identity_column serial, owner varchar(10), line int, qty numeric(10,2));"
                         "INSERT INTO xparent (code) VALUES ('P1'), ('P2');"
                         "INSERT INTO xchild (owner, line, qty) VALUES ('P1', 1, 5), ('P1', 2, 6), ('P2', 1, 7);");
        ASSERT_TRUE(r.ok) << r.error;
    }

    // Renders, checks the text and runs it; the rows of its first result.
    Rows Run(const std::string& tsql, const std::string& expected)
    {
        const std::string rendered = tsql::Render(tsql, Dialect::PostgreSQL);
        EXPECT_EQ(rendered, expected);
        const auto r = session->Run(rendered);
        EXPECT_TRUE(r.ok) << r.error << "\n" << rendered;
        return r.rows;
    }

    std::unique_ptr<OdbcSession> session;
};

TEST_F(TsqlExchange, ColumnProbeWithoutSemicolons)
{
    EXPECT_EQ(Run("SET FMTONLY ON SELECT * FROM XPARENT SET FMTONLY OFF ",
                  "SELECT * FROM (SELECT * FROM XPARENT) fmtonly WHERE 1 = 0"),
              Rows{});
}

TEST_F(TsqlExchange, NewIdentityComesBackAsIdent)
{
    EXPECT_EQ(Run("INSERT INTO XPARENT (CODE,D) OUTPUT INSERTED.identity_column AS ident VALUES ('P3','20200819 "
                  "16:20:51')",
                  "INSERT INTO XPARENT (CODE,D) VALUES ('P3','20200819 16:20:51') RETURNING identity_column AS ident"),
              (Rows{{"3"}}));
    // The child row's insert selects from the parent row.
    EXPECT_EQ(Run("INSERT INTO XCHILD (OWNER,LINE) OUTPUT INSERTED.identity_column AS ident SELECT parentTable.CODE,3 "
                  "FROM XPARENT parentTable WHERE parentTable.identity_column= 3",
                  "INSERT INTO XCHILD (OWNER,LINE) SELECT parentTable.CODE,3 FROM XPARENT parentTable WHERE "
                  "parentTable.identity_column= 3 RETURNING identity_column AS ident"),
              (Rows{{"4"}}));
    // Four-digit date literals read the same under any date style.
    ASSERT_TRUE(session->Run("SET DateStyle = 'ISO, DMY'").ok);
    EXPECT_EQ(Run("SELECT code, d FROM xparent WHERE d = '19450509 00:00:00' OR d = '20200819 16:20:51'",
                  "SELECT code, d FROM xparent WHERE d = '19450509 00:00:00' OR d = '20200819 16:20:51'"),
              (Rows{{"P3", "2020-08-19 16:20:51"}}));
}

TEST_F(TsqlExchange, JoinedDeleteAndUpdate)
{
    const std::string from = " FROM XCHILD currentTable INNER JOIN XPARENT parentTable ON "
                             "currentTable.OWNER= parentTable.CODE  WHERE parentTable.identity_column= 1 AND "
                             "(currentTable.LINE=2) ";
    Run("UPDATE currentTable SET  QTY=parentTable.identity_column + 40" + from,
        "UPDATE XCHILD currentTable SET  QTY=parentTable.identity_column + 40 FROM XPARENT parentTable WHERE "
        "(currentTable.OWNER= parentTable.CODE) AND parentTable.identity_column= 1 AND (currentTable.LINE=2)");
    EXPECT_EQ(session->Run("SELECT owner, line, qty FROM xchild ORDER BY identity_column").rows,
              (Rows{{"P1", "1", "5.00"}, {"P1", "2", "41.00"}, {"P2", "1", "7.00"}}));
    Run("DELETE FROM currentTable" + from,
        "DELETE FROM XCHILD currentTable USING XPARENT parentTable WHERE (currentTable.OWNER= parentTable.CODE) AND "
        "parentTable.identity_column= 1 AND (currentTable.LINE=2)");
    EXPECT_EQ(session->Run("SELECT owner, line FROM xchild ORDER BY identity_column").rows,
              (Rows{{"P1", "1"}, {"P2", "1"}}));
    // A join without a condition fails at the server, as it does on SQL Server.
    const std::string empty =
        tsql::Render("DELETE FROM currentTable FROM XCHILD currentTable INNER JOIN XPARENT parentTable ON   WHERE "
                     "parentTable.identity_column= 1",
                     Dialect::PostgreSQL);
    EXPECT_FALSE(session->Run(empty).ok) << empty;
    // Plain statements stay as written.
    const char* plain = "DELETE FROM xchild WHERE identity_column= 1";
    EXPECT_EQ(tsql::Render(plain, Dialect::PostgreSQL), plain);
    const char* update = "UPDATE xchild SET qty = 1 WHERE identity_column= 1";
    EXPECT_EQ(tsql::Render(update, Dialect::PostgreSQL), update);
}

// An OR in the WHERE of a joined change stays inside that WHERE: a child
// row without a parent is neither deleted nor updated.
TEST_F(TsqlExchange, JoinedChangeKeepsAnOrOfItsCondition)
{
    const std::string from = " FROM XCHILD currentTable INNER JOIN XPARENT parentTable ON currentTable.OWNER= "
                             "parentTable.CODE WHERE parentTable.CODE = 'P2' OR currentTable.LINE = 2";
    ASSERT_TRUE(session->Run("INSERT INTO xchild (owner, line, qty) VALUES ('P9', 2, 8)").ok);
    const std::string update = tsql::Render("UPDATE currentTable SET QTY = 0" + from, Dialect::PostgreSQL);
    ASSERT_TRUE(session->Run(update).ok) << update;
    EXPECT_EQ(session->Run("SELECT owner, line, qty FROM xchild ORDER BY identity_column").rows,
              (Rows{{"P1", "1", "5.00"}, {"P1", "2", "0.00"}, {"P2", "1", "0.00"}, {"P9", "2", "8.00"}}))
        << update;
    const std::string remove = tsql::Render("DELETE FROM currentTable" + from, Dialect::PostgreSQL);
    ASSERT_TRUE(session->Run(remove).ok) << remove;
    EXPECT_EQ(session->Run("SELECT owner, line FROM xchild ORDER BY identity_column").rows,
              (Rows{{"P1", "1"}, {"P9", "2"}}))
        << remove;
}

TEST_F(TsqlExchange, ExecuteCallsTheProcedureAsAFunction)
{
    ASSERT_TRUE(session->Run("INSERT INTO accountlist (code, ic, transacted) VALUES ('D''1', 7, 1)").ok);
    Run("EXECUTE sp_untrasact_doc 'D''1',7", "SELECT * FROM sp_untrasact_doc('D''1',7)");
    EXPECT_EQ(session->Run("SELECT transacted FROM accountlist WHERE ic = 7").rows, (Rows{{"0"}}));
    // EXECUTE of a text (dynamic SQL) is not a procedure call.
    const char* dynamic = "EXECUTE ('SELECT 1')";
    EXPECT_EQ(tsql::Render(dynamic, Dialect::PostgreSQL), dynamic);
}

// The export by template: its temporary table with an identity column and
// its running number taken in one statement.
TEST_F(TsqlExchange, ExportTemporaryTableAndRunningNumber)
{
    Run("CREATE TABLE #sales_list( local_identity_column int IDENTITY(1,1),code char(10),d datetime)",
        "CREATE TEMP TABLE \"#sales_list\"( local_identity_column int GENERATED BY DEFAULT AS IDENTITY (START WITH 1 "
        "INCREMENT BY 1),code char(10),d timestamp)");
    Run("INSERT INTO #sales_list(code,d) VALUES ('b','20240305 14:07:09'),('a',NULL)",
        "INSERT INTO \"#sales_list\"(code,d) VALUES ('b','20240305 14:07:09'),('a',NULL)");
    EXPECT_EQ(Run("SELECT * FROM #sales_list ORDER BY local_identity_column",
                  "SELECT * FROM \"#sales_list\" ORDER BY local_identity_column"),
              (Rows{{"1", "b         ", "2024-03-05 14:07:09"}, {"2", "a         ", "<null>"}}));
    ASSERT_TRUE(session
                    ->Run("DELETE FROM param WHERE param = 'exportX';"
                          "INSERT INTO param (param, value) VALUES ('exportX', '')")
                    .ok);
    const std::string take = "UPDATE param SET value= CONVERT( int, ISNULL( NULLIF( value, '' ), '0' ) ) + 1 OUTPUT "
                             "INSERTED.value WHERE param= 'exportX'";
    const std::string rendered = "UPDATE param SET value= CAST( COALESCE( NULLIF( value, '' ), '0' )  AS  int) + 1 "
                                 "WHERE param= 'exportX' RETURNING value";
    EXPECT_EQ(Run(take, rendered), (Rows{{"1"}}));
    EXPECT_EQ(Run(take, rendered), (Rows{{"2"}}));
}

}  // namespace
