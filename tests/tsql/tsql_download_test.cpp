// The statements of the equipment download rendered and run on the
// PostgreSQL test cluster: one-table UPDATE and DELETE through an alias,
// the folder-pruning loop, the batch that evaluates a discount into a new
// rate row, the placeholder insert behind a count, and the small functions
// of the goods and barcode reads.
#include <memory>

#include <gtest/gtest.h>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;
using tsql::Dialect;

namespace {

// Gives each test its own connection and newly created tables. The tables are ordinary ones
// despite the '##' in their names, so they outlive the connection and have to be dropped
// explicitly.
class TsqlDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<OdbcSession>(testsupport::PgConnect());
        ASSERT_TRUE(session->connected()) << session->error();
        // Dropping first removes tables left by a run that stopped before its TearDown. The names
        // are quoted because this text goes to PostgreSQL unrendered. The char(10) columns pad
        // values with blanks, which the expected rows show unless the query trims them.
        const auto r = session->Run(
            "DROP TABLE IF EXISTS \"##dlfolders\", \"##dlitems\", \"##dlrates\", \"##dlobjects\";"
            "CREATE TABLE \"##dlfolders\" (ic int, parent int, f_used smallint DEFAULT 0);"
            "CREATE TABLE \"##dlitems\" (code char(10) DEFAULT '', parent int DEFAULT 0, currentschem char(10) DEFAULT "
            "'', f_used smallint DEFAULT 0);"
            "CREATE TABLE \"##dlrates\" (code char(10), value varchar(100), f_evaluate smallint, identity_column int);"
            "CREATE TABLE \"##dlobjects\" (discount char(10), identity_column int)");
        ASSERT_TRUE(r.ok) << r.error;
    }
    void TearDown() override
    {
        session->Run("DROP TABLE IF EXISTS \"##dlfolders\", \"##dlitems\", \"##dlrates\", \"##dlobjects\"");
    }

    // Renders and runs; the rows of its first result.
    Rows Run(const std::string& tsql)
    {
        const std::string rendered = tsql::Render(tsql, Dialect::PostgreSQL);
        const auto r = session->Run(rendered);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The test goes on after a failure here.
        EXPECT_TRUE(r.ok) << r.error << "\n" << rendered;
        return r.rows;
    }
    // Skips rendering, so the text must already be PostgreSQL with quoted table names. It does not
    // check for an error; the caller's comparison of rows has to reveal one.
    Rows Query(const std::string& sql) { return session->Run(sql).rows; }

    std::unique_ptr<OdbcSession> session;
};

TEST_F(TsqlDownload, OneTableUpdateAndDeleteThroughAnAlias)
{
    Run("INSERT INTO ##dlitems (code, parent) VALUES ('A', 1), ('B', 2), ('C', 3)");
    // The name after UPDATE is the alias declared in FROM, not a table. The doubled apostrophe
    // must survive rendering as one character of data.
    Run("UPDATE list SET currentSchem= 'S''1', f_used = 1 FROM ##dlitems list WHERE code IN ('A', 'B')");
    // Without a WHERE every row changes; a sub-select reads the row by its alias.
    Run("UPDATE wares SET parent = (SELECT COUNT(*) FROM ##dlitems WHERE code <= wares.code ) FROM ##dlitems wares");
    // C is outside the IN list and keeps its defaults. The second update changes parent to a
    // running count: one code is <= 'A', two are <= 'B' and three are <= 'C'.
    EXPECT_EQ(Query("SELECT code, parent, currentschem, f_used FROM \"##dlitems\" ORDER BY code"),
              (Rows{{"A         ", "1", "S'1       ", "1"},
                    {"B         ", "2", "S'1       ", "1"},
                    {"C         ", "3", "          ", "0"}}));
    // Deletes rows that have no successor in parent. A finds 2 and B finds 3, but C finds no 4.
    // The condition sees the table as it was when the statement began, so B does not follow C.
    Run("DELETE FROM dsc FROM ##dlitems dsc WHERE NOT EXISTS( SELECT * FROM ##dlitems x WHERE x.parent = dsc.parent + "
        "1 )");
    EXPECT_EQ(Query("SELECT code FROM \"##dlitems\" ORDER BY code"), (Rows{{"A         "}, {"B         "}}));
    // PostgreSQL wants a real table after UPDATE, so the table moves there with its alias and the
    // FROM disappears.
    EXPECT_EQ(tsql::Render("UPDATE list SET cena= 1 FROM ##x list", Dialect::PostgreSQL),
              "UPDATE \"##x\" list SET cena= 1");
    // A FROM of another alias is not this shape.
    const char* other = "UPDATE a SET x = 1 FROM t b WHERE b.y = 1";
    // The target a is not the alias b of the FROM, so the text must come back untouched.
    EXPECT_EQ(tsql::Render(other, Dialect::PostgreSQL), other);
}

TEST_F(TsqlDownload, FolderPruningLoop)
{
    // root 1 -> 2 -> 3 -> 4 (an item in 4), a lone root 5, and 6 under 5.
    Run("INSERT INTO ##dlfolders (ic, parent) VALUES (1, 0), (2, 1), (3, 2), (4, 3), (5, 0), (6, 5)");
    // A lies deep in the chain and B directly in a root, which covers both an item that keeps its
    // folder and one that loses it.
    Run("INSERT INTO ##dlitems (code, parent) VALUES ('A', 4), ('B', 1)");
    const std::string f = "##dlfolders", i = "##dlitems";
    // Folders 4 and 1 are marked for their items. In the join prnt is the child row, so marks
    // climb from 4 to 3 and then to 2; each pass marks at least one folder, so the loop ends. B
    // moves to 0 while root 1 can still be found. Roots are then unmarked and 1, 5 and 6 deleted,
    // and folder 2, now without its parent, becomes a root.
    Run("UPDATE dscfld SET f_used = 1 FROM " + f + " dscfld WHERE EXISTS( SELECT * FROM " + i +
        " WHERE parent= dscfld.ic ); WHILE EXISTS( SELECT dscfld.* FROM " + f + " dscfld INNER JOIN " + f +
        " prnt ON dscfld.ic = prnt.parent WHERE dscfld.f_used = 0 AND prnt.f_used = 1 ) UPDATE dscfld SET f_used = 1 "
        "FROM " +
        f + " dscfld INNER JOIN " + f +
        " prnt ON dscfld.ic = prnt.parent WHERE dscfld.f_used = 0 AND prnt.f_used = 1; UPDATE dsc SET parent = 0 "
        "FROM " +
        i + " dsc WHERE parent IN ( SELECT ic FROM " + f + " WHERE parent = 0 ); UPDATE " + f +
        " SET f_used = 0 WHERE parent = 0; DELETE FROM " + f +
        " WHERE f_used = 0; UPDATE folders SET parent = 0 FROM " + f + " folders WHERE NOT EXISTS( SELECT * FROM " + f +
        " WHERE ic= folders.parent )");
    EXPECT_EQ(Query("SELECT ic, parent FROM \"##dlfolders\" ORDER BY ic"), (Rows{{"2", "0"}, {"3", "2"}, {"4", "3"}}));
    EXPECT_EQ(Query("SELECT code, parent FROM \"##dlitems\" ORDER BY code"),
              (Rows{{"A         ", "4"}, {"B         ", "0"}}));
}

TEST_F(TsqlDownload, DiscountEvaluationBatch)
{
    // Here identity_column is a plain int, so an evaluated row can carry the same number as the
    // rate it came from.
    Run("INSERT INTO ##dlrates VALUES ('42', '5+5', 1, 7), ('77', 'x', 1, 8)");
    Run("INSERT INTO ##dlobjects VALUES ('42', 1), ('42', 2), ('42', 3), ('99', 4)");
    // The batch as the worker sends it, for an object, its rate and a result.
    auto batch = [](const char* discount, int object, const char* result) {
        // The result is pasted in as given, so the caller doubles apostrophes and passes capitals,
        // because the stored value is compared in upper case. An unknown discount leaves
        // @identity_column null and skips the block. New codes start at 1100000000 and then go up
        // by one. ELSE covers just the SELECT that fetches an existing code, so the final UPDATE
        // runs on both paths.
        const std::string r = "##dlrates";
        return std::string("DECLARE @identity_column int SELECT @identity_column= MAX( identity_column ) FROM ") + r +
               " WHERE code = '" + discount +
               "' IF ISNULL( @identity_column, 0 ) <> 0 BEGIN DECLARE @code int SELECT @code = MAX( "
               "dbo.fn_chartoint( code ) ) FROM " +
               r +
               " SELECT @code = CASE WHEN @code < 1100000000 THEN 1100000000 ELSE @code + 1 END IF NOT EXISTS( SELECT "
               "* FROM " +
               r +
               " WHERE identity_column = @identity_column AND f_evaluate = 0 AND UPPER( RTRIM( LTRIM( value ) ) ) = '" +
               result + "' ) INSERT INTO " + r +
               " ( code, value, f_evaluate, identity_column ) SELECT CONVERT( char( 10 ), @code ), '" + result +
               "', 0, identity_column FROM " + r + " WHERE code = '" + discount +
               "' ELSE SELECT @code = MAX( dbo.fn_chartoint( code ) ) FROM " + r +
               " WHERE identity_column = @identity_column AND f_evaluate = 0 AND UPPER( RTRIM( LTRIM( value ) ) ) = '" +
               result + "' UPDATE ##dlobjects SET discount = CONVERT( char( 10 ), @code ) WHERE identity_column = " +
               std::to_string(object) + " END";
    };
    // The largest code is 77, below the starting number, so the new row gets 1100000000.
    Run(batch("42", 1, "5"));
    // The same result for the same rate finds that row and reuses its code without a second
    // insert.
    Run(batch("42", 2, "5"));
    // A new result takes the largest code plus one, 1100000001.
    Run(batch("42", 3, "O''K"));
    Run(batch("99", 4, "1"));  // no such rate: nothing changes
    // The codes sort as text, which puts 1100000000 before 42.
    EXPECT_EQ(Query("SELECT trim(code), value, f_evaluate FROM \"##dlrates\" ORDER BY code"),
              (Rows{{"1100000000", "5", "0"}, {"1100000001", "O'K", "0"}, {"42", "5+5", "1"}, {"77", "x", "1"}}));
    EXPECT_EQ(Query("SELECT trim(discount) FROM \"##dlobjects\" ORDER BY identity_column"),
              (Rows{{"1100000000"}, {"1100000000"}, {"1100000001"}, {"99"}}));
}

TEST_F(TsqlDownload, PlaceholderBehindACount)
{
    // A scalar subquery compared with 0 serves as the condition of the IF, with a single INSERT
    // and no BEGIN block under it.
    const std::string add = "IF ( SELECT COUNT(*) FROM ##dlitems WHERE currentSchem = 'S1' AND f_used = 1 ) = 0 "
                            "INSERT INTO ##dlitems( currentSchem, f_used ) VALUES ( 'S1', 1 )";
    // The first run counts 0 and inserts; the second counts 1 and must leave the table alone.
    Run(add);
    Run(add);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM \"##dlitems\""), (Rows{{"1"}}));
}

TEST_F(TsqlDownload, SmallFunctions)
{
    // The bit must become a type that can be added to, giving 1 + 1 = 2. PostgreSQL rounds to a
    // number of places for numeric but not for double precision, so 2 / 3 to three places checks
    // that conversion as well.
    EXPECT_EQ(Run("SELECT SPACE( 3 ), CONVERT( float, 1 ) / 4, CONVERT( int, 0 ) + 1, CONVERT( bit, 1 ) "
                  "+ 1, ROUND( CONVERT( float, 2 ) / 3, 3 ), LEFT( 'abcdef', 3 ), DATEDIFF( day, '20261201', "
                  "'20261215' )"),
              (Rows{{"   ", "0.25", "1", "2", "0.667", "abc", "14"}}));
}

}  // namespace
