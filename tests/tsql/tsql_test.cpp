// Each T-SQL shape is rendered and then run on the PostgreSQL test cluster:
// the rendered text is checked, and so is what the server answers.
#include <gtest/gtest.h>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;
using tsql::Dialect;

namespace {

// Renders T-SQL for PostgreSQL, compares the text exactly, then runs the rendered text over ODBC
// and compares the rows the server returns. One session is opened for the whole suite, so SET
// options, TEMP tables, inserted rows and an open transaction carry over from one statement to the
// next and from one test to the next. The case tables are walked in order, and some cases need
// rows left by earlier ones. The TsqlRender tests at the end check text alone and need no server.
class TsqlOnPostgres : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. A failed ASSERT returns from
    // here at once, so without a connection the shapes table is not created.
    static void SetUpTestSuite()
    {
        session = new OdbcSession(testsupport::PgConnect());
        ASSERT_TRUE(session->connected()) << session->error();
        // The DROP lets the suite run again on a database that still holds the table. The name
        // 'two' occurs twice and note is NULL for codes 1 and 3; the DISTINCT, ISNULL, LEFT and
        // trimming cases take their expected rows from this, so a changed row changes answers in
        // several tests.
        const auto r = session->Run(
            "DROP TABLE IF EXISTS shapes; CREATE TABLE shapes (code int, name varchar(20), note varchar(20));"
            "INSERT INTO shapes VALUES (1, 'one', NULL), (2, 'two', 'x'), (3, 'three', NULL), (4, 'two', 'y');");
        ASSERT_TRUE(r.ok) << r.error;
    }
    // Runs once after the last test of the suite. The pointer is cleared so that nothing keeps the
    // deleted session; SetUpTestSuite makes a new one if the suite is repeated in the same
    // process.
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }
    // Static because GoogleTest builds a new fixture object for each test, while temporary tables
    // and settings last only as long as their connection.
    static OdbcSession* session;
};

OdbcSession* TsqlOnPostgres::session = nullptr;

// Row values are compared as text, so a number is written with the scale the server gives it, as
// in 12.5000. Empty rows stand for a statement that returns none, as the column probe does.
struct ShapeCase {
    const char* name;
    const char* tsql;
    const char* rendered;  // expected text for PostgreSQL
    Rows rows;             // expected first result
};

// '03.04.2024' is 3 April under DMY and 4 March under MDY, so the date shows that each SET took
// effect before the SELECT of its batch. A LIMIT goes to the end of the SELECT that held the TOP:
// inside the closing parenthesis of a subquery, before the next statement, and before a trailing
// comment, since after "--" it would be part of the comment. A declared variable disappears, and
// its expression is put in at each use with a CAST to the declared type; the text for @b therefore
// contains the CAST of @a.
const ShapeCase kShapes[] = {
    // Session options of the worker connection, with and without semicolons.
    {"options with semicolons",
     "SET NOCOUNT ON; SET DATEFIRST 1; SET DATEFORMAT DMY; "
     "SELECT current_setting('tavro.nocount'), current_setting('tavro.datefirst'), CAST('03.04.2024' AS date)",
     "SET tavro.nocount = 'on'; SET tavro.datefirst = '1'; SET DateStyle = 'ISO, DMY'; "
     "SELECT current_setting('tavro.nocount'), current_setting('tavro.datefirst'), CAST('03.04.2024' AS date)",
     {{"on", "1", "2024-04-03"}}},
    {"options without semicolons",
     "SET NOCOUNT ON SET DATEFIRST 7 SET DATEFORMAT mdy SELECT CAST('03.04.2024' AS date)",
     "SET tavro.nocount = 'on'; SET tavro.datefirst = '7'; SET DateStyle = 'ISO, MDY'; SELECT CAST('03.04.2024' AS "
     "date)",
     {{"2024-03-04"}}},
    // Bracketed names, the doubled closing bracket, and the double-quoted names
    // that ReplaceBrackets leaves for this server; all fold to lower case.
    {"bracketed names",
     "SELECT [Name] FROM [dbo].[Shapes] WHERE [code] = 2",
     "SELECT \"name\" FROM \"dbo\".\"shapes\" WHERE \"code\" = 2",
     {{"two"}}},
    {"doubled bracket",
     "SELECT [a]]b] FROM (SELECT 5 AS [A]]B]) t",
     "SELECT \"a]b\" FROM (SELECT 5 AS \"a]b\") t",
     {{"5"}}},
    {"double-quoted names",
     "SELECT \"NAME\" FROM \"SHAPES\" WHERE code = 1",
     "SELECT \"name\" FROM \"shapes\" WHERE code = 1",
     {{"one"}}},
    {"literal keeps brackets",
     "SELECT '[x] \"y\"' FROM shapes WHERE code = 1",
     "SELECT '[x] \"y\"' FROM shapes WHERE code = 1",
     {{"[x] \"y\""}}},
    // TOP in its forms.
    {"top n",
     "SELECT TOP 2 name FROM shapes ORDER BY code",
     "SELECT name FROM shapes ORDER BY code LIMIT 2",
     {{"one"}, {"two"}}},
    {"top (n) and trailing blanks",
     "SELECT TOP (1) code FROM shapes ORDER BY code DESC \r\n",
     "SELECT code FROM shapes ORDER BY code DESC LIMIT 1 \r\n",
     {{"4"}}},
    {"distinct top",
     "SELECT DISTINCT TOP 1 name FROM shapes WHERE name = 'two'",
     "SELECT DISTINCT name FROM shapes WHERE name = 'two' LIMIT 1",
     {{"two"}}},
    {"top in a subquery",
     "SELECT (SELECT TOP 1 name FROM shapes ORDER BY code DESC) AS last, 7",
     "SELECT (SELECT name FROM shapes ORDER BY code DESC LIMIT 1) AS last, 7",
     {{"two", "7"}}},
    {"top before a statement without semicolon",
     "SELECT TOP 1 CASE WHEN code > 1 THEN 'big' ELSE 'small' END FROM shapes ORDER BY code SET NOCOUNT OFF",
     "SELECT CASE WHEN code > 1 THEN 'big' ELSE 'small' END FROM shapes ORDER BY code LIMIT 1; SET tavro.nocount = "
     "'off'",
     {{"small"}}},
    {"top before a semicolon and comment",
     "SELECT TOP 3 code FROM shapes -- first three\n;",
     "SELECT code FROM shapes LIMIT 3 -- first three\n;",
     {{"1"}, {"2"}, {"3"}}},
    // Functions.
    {"isnull",
     "SELECT ISNULL(note, '-'), isnull(NULL, code) FROM shapes WHERE code = 1",
     "SELECT COALESCE(note, '-'), COALESCE(NULL, code) FROM shapes WHERE code = 1",
     {{"-", "1"}}},
    {"getdate",
     "SELECT CASE WHEN CAST(GETDATE( ) AS date) = CURRENT_DATE THEN 1 ELSE 0 END",
     "SELECT CASE WHEN CAST(LOCALTIMESTAMP(3) AS date) = CURRENT_DATE THEN 1 ELSE 0 END",
     {{"1"}}},
    // Binary constants.
    {"binary constant",
     "SELECT encode(0x00AB27, 'hex'), length(0x)",
     "SELECT encode('\\x00AB27'::bytea, 'hex'), length('\\x'::bytea)",
     {{"00ab27", "0"}}},
    // Transaction statements, with or without a name.
    {"transaction words", "BEGIN TRANSACTION; SELECT 1; COMMIT TRANSACTION", "BEGIN; SELECT 1; COMMIT", {{"1"}}},
    {"named transaction", "BEGIN TRAN save1; SELECT 2; ROLLBACK TRAN save1", "BEGIN; SELECT 2; ROLLBACK", {{"2"}}},
    // Column probes, declared constants and CONVERT of the node exchange.
    {"column probe",
     "SET FMTONLY ON; SELECT * FROM shapes; SET FMTONLY OFF",
     "SELECT * FROM (SELECT * FROM shapes) fmtonly WHERE 1 = 0",
     {}},
    {"declared constant",
     "DECLARE @f_all int; SELECT @f_all = 0;\t\tSELECT code FROM shapes WHERE name = 'one' OR @f_all=1",
     "SELECT code FROM shapes WHERE name = 'one' OR (CAST(( 0) AS int))=1",
     {{"1"}}},
    {"declared pair",
     "DECLARE @b varchar( 10 ), @a char( 3 );SELECT @a= 'ab';SELECT @b= upper( @a ); SELECT code FROM shapes "
     "WHERE @b = 'AB' AND code = 1",
     "SELECT code FROM shapes WHERE (CAST(( upper( (CAST(( 'ab') AS char( 3 ))) )) AS varchar( 10 ))) = 'AB' AND "
     "code = 1",
     {{"1"}}},
    {"convert to varchar inside isnull",
     "SELECT ISNULL( (SELECT CONVERT( varchar( 50 ), code ) FROM shapes p WHERE p.code = 9 ), '' ), "
     "CONVERT(varchar(50), code) FROM shapes WHERE code = 2",
     "SELECT COALESCE( (SELECT CAST( code  AS  varchar( 50 )) FROM shapes p WHERE p.code = 9 ), '' ), "
     "CAST( code AS varchar(50)) FROM shapes WHERE code = 2",
     {{"", "2"}}},
    // Shapes inside literals and comments stay as they are.
    {"literal and comment untouched",
     "-- SELECT TOP 1 GETDATE()\nSELECT 'TOP 1 ISNULL(a) GETDATE()'",
     "-- SELECT TOP 1 GETDATE()\nSELECT 'TOP 1 ISNULL(a) GETDATE()'",
     {{"TOP 1 ISNULL(a) GETDATE()"}}},
};

TEST_F(TsqlOnPostgres, KnownShapesRenderAndRun)
{
    for (const ShapeCase& c : kShapes) {
        // The trace adds the case name to each failure reported in this pass of the loop, since
        // all cases share the same assertion lines.
        SCOPED_TRACE(c.name);
        const std::string rendered = tsql::Render(c.tsql, Dialect::PostgreSQL);
        // EXPECT lets the statement run even when the text differs, so one run shows both the
        // changed text and what the server makes of it.
        EXPECT_EQ(rendered, c.rendered);
        const auto r = session->Run(rendered);
        // A refused statement ends the test, and the cases after it are not run.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows, c.rows);
    }
}

// The service's statements on the tables of db/: the job list with its
// correlated last end, the run record read back as one value, the barcode
// template filter, the four barcode sources and the goods batch with its
// declared account.
const ShapeCase kServiceShapes[] = {
    {"insert read as its new key",
     "INSERT INTO jobslist ( code, serviceid ) OUTPUT INSERTED.identity_column VALUES\t( 'J1', 'TDMSUPLOAD' )",
     "INSERT INTO jobslist ( code, serviceid ) VALUES\t( 'J1', 'TDMSUPLOAD' ) RETURNING identity_column",
     {{"2"}}},  // the row of J0 came first
    {"job list with the correlated last end",
     "SELECT code, starttype, interval,\t(SELECT MAX(enddatetime)\tFROM jobslist\tWHERE code = s.code AND\t"
     "serviceid= 'TDMSUPLOAD')\tAS enddatetime\tFROM sprschedule s\tWHERE startdatetime <= GETDATE( ) AND active = 1",
     "SELECT code, starttype, interval,\t(SELECT MAX(enddatetime)\tFROM jobslist\tWHERE code = s.code AND\t"
     "serviceid= 'TDMSUPLOAD')\tAS enddatetime\tFROM sprschedule s\tWHERE startdatetime <= LOCALTIMESTAMP(3) AND "
     "active = 1",
     {{"J1", "1", "5", "2024-05-01 10:00:00"}}},
    {"template filter",
     "SELECT bctemplate FROM spredn WHERE bctemplate <> '' AND ((CHARINDEX(SUBSTRING(bctemplate, 1, 1), "
     "'0123456789') = 0) OR (CHARINDEX(SUBSTRING(bctemplate, 2, 1), '0123456789') = 0 AND SUBSTRING(bctemplate, 1, "
     "1) = '2') OR SUBSTRING(bctemplate, 1, 2) = '29') ORDER BY code",
     "SELECT bctemplate FROM spredn WHERE bctemplate <> '' AND ((strpos('0123456789', SUBSTRING(bctemplate, 1, 1)) "
     "= 0) OR (strpos('0123456789', SUBSTRING(bctemplate, 2, 1)) = 0 AND SUBSTRING(bctemplate, 1, 1) = '2') OR "
     "SUBSTRING(bctemplate, 1, 2) = '29') ORDER BY code",
     {{"2KKKKKMMMMMMC"}, {"29AAAM"}, {"AAAA"}}},
    {"four barcode sources",
     "SELECT code FROM sprres_ed WHERE barcode= '444' UNION SELECT nn FROM sprnnbc WHERE bc = '444' UNION SELECT nn "
     "FROM reg006 WHERE bc = '444' UNION SELECT nn FROM reg009 WHERE bc = '444'",
     "SELECT code FROM sprres_ed WHERE barcode= '444' UNION SELECT nn FROM sprnnbc WHERE bc = '444' UNION SELECT nn "
     "FROM reg006 WHERE bc = '444' UNION SELECT nn FROM reg009 WHERE bc = '444'",
     {{"G4"}}},
    {"goods batch with a declared account",
     "DECLARE @account_ char( 3 ); SELECT @account_= dbo.fn_getdefaultaccount(''); SELECT shortname, CASE WHEN "
     "'S1' = '' THEN cena_sale ELSE dbo.fn_calcsklad_cena(s.code, '', 'S1', CASE WHEN @account_ = '' THEN '001' "
     "ELSE @account_ END ) END AS cena FROM sprres s WHERE code= 'G4'",
     "SELECT shortname, CASE WHEN 'S1' = '' THEN cena_sale ELSE dbo.fn_calcsklad_cena(s.code, '', 'S1', CASE WHEN "
     "(CAST(( dbo.fn_getdefaultaccount('')) AS char( 3 ))) = '' THEN '001' ELSE (CAST(( "
     "dbo.fn_getdefaultaccount('')) AS char( 3 ))) END ) END AS cena FROM sprres s WHERE code= 'G4'",
     {{"Tea", "12.5000"}}},
};

// The order of the cases matters. J0 takes the first key of jobslist, so the first case answers 2,
// which needs a table whose numbering has not yet started; that case also creates the J1 run whose
// end the job list reads. The goods case expects 12.5 from sklad_cena and not the 9 of cena_sale,
// because 'S1' is not empty and the ELSE branch calls the price function.
TEST_F(TsqlOnPostgres, ServiceShapesRunOnTheSchema)
{
    // J2 starts in 2999, so the comparison with the current time drops it. Of the templates,
    // 'AAAA' passes because its first character is no digit, '2KKKKKMMMMMMC' because a 2 is
    // followed by a non-digit, and '29AAAM' by its first two characters. '12345' is dropped:
    // strpos('0123456789', '1') is 2, not 0, and it does not begin with 2. Barcode 444 is put only
    // into reg009, so the answer G4 comes from the last branch of the UNION.
    const auto setup = session->Run(
        "INSERT INTO sprschedule (code, name, startdatetime, starttype, interval) VALUES "
        "('J1', 'job', '2020-01-01', 1, 5), ('J2', 'later', '2999-01-01', 1, 5);"
        "INSERT INTO jobslist (code, serviceid, enddatetime) VALUES ('J0', 'TDMSUPLOAD', '2024-01-01');"
        "INSERT INTO spredn (code, bctemplate) VALUES ('1', '2KKKKKMMMMMMC'), ('2', '29AAAM'), ('3', 'AAAA'),"
        " ('4', '12345'), ('5', '');"
        "INSERT INTO sprres (code, shortname, cena_sale) VALUES ('G4', 'Tea', 9);"
        "INSERT INTO reg009 VALUES ('G4', '444');"
        "INSERT INTO sklad_cena VALUES ('G4', 'S1', '001', 12.5);");
    ASSERT_TRUE(setup.ok) << setup.error;
    for (const ShapeCase& c : kServiceShapes) {
        SCOPED_TRACE(c.name);
        const std::string rendered = tsql::Render(c.tsql, Dialect::PostgreSQL);
        EXPECT_EQ(rendered, c.rendered);
        // The case is found by its name, so renaming it in the table also means renaming it here;
        // otherwise J1 keeps no end time and the expected row does not match. The std::string
        // makes this a comparison of characters and not of pointers.
        if (std::string(c.name) == "job list with the correlated last end") {
            // The insert above gave J1 a run; its end makes the last end.
            ASSERT_TRUE(session->Run("UPDATE jobslist SET enddatetime = '2024-05-01 10:00:00' WHERE code = 'J1'").ok);
        }
        const auto r = session->Run(rendered);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows, c.rows);
    }
}

// The batches of the node exchange: IF NOT EXISTS ... INSERT ... ELSE
// UPDATE, and transactions ended by @@TRANCOUNT tests, run twice so that
// both branches are taken.
TEST_F(TsqlOnPostgres, ConditionalBatchesAndTransactionsRun)
{
    // The table is made anew so that the first pass below finds no n1 and takes the INSERT branch.
    ASSERT_TRUE(session->Run("DROP TABLE IF EXISTS upserts; CREATE TABLE upserts (node varchar(20), d timestamp)").ok);
    // The batch has neither semicolons nor BEGIN and END, so the renderer has only the ELSE to
    // tell it where the INSERT stops and the other branch starts.
    const std::string batch = "IF NOT EXISTS( SELECT * FROM upserts WHERE node= 'n1' )\t"
                              "INSERT INTO upserts ( node, d )\t\tVALUES( 'n1', GETDATE( ) )\t\tELSE\t\t"
                              "UPDATE upserts SET\t\td= '2024-05-05 10:00:00'  \t\tWHERE node= 'n1'";
    const std::string rendered = tsql::Render(batch, Dialect::PostgreSQL);
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the rest of the block to the run below. The DO block is needed because PostgreSQL knows IF
    // as a statement only in PL/pgSQL, not in plain SQL.
    EXPECT_EQ(rendered.rfind("DO $tavro$ BEGIN IF NOT EXISTS(", 0), 0u) << rendered;
    // The first pass inserts n1 with the current time; the second finds the row and sets the fixed
    // date.
    for (int pass = 0; pass < 2; ++pass) {
        const auto r = session->Run(rendered);
        ASSERT_TRUE(r.ok) << r.error << "\n" << rendered;
    }
    // IF inside a statement is the statement's own.
    const std::string drop = "DROP TABLE IF EXISTS gone; CREATE TABLE IF NOT EXISTS upserts (node varchar(20))";
    EXPECT_EQ(tsql::Render(drop, Dialect::PostgreSQL), drop);
    // upserts already exists, so CREATE TABLE IF NOT EXISTS leaves it alone, with its column d and
    // the row n1 that the next query reads.
    ASSERT_TRUE(session->Run(drop).ok);
    // One row with the fixed date proves both branches: two inserts would count 2, and a missing
    // UPDATE would leave the time of the first pass.
    auto rows = session->Run("SELECT count(*), max(d) FROM upserts");
    EXPECT_EQ(rows.rows, (Rows{{"1", "2024-05-05 10:00:00"}}));

    const std::string commit = tsql::Render(
        "BEGIN TRANSACTION; INSERT INTO upserts (node) VALUES ('n2'); IF @@TRANCOUNT > 0 COMMIT;", Dialect::PostgreSQL);
    // The @@TRANCOUNT test is dropped and a bare COMMIT remains. A DO block would not serve here,
    // since PostgreSQL refuses transaction control in a DO block that runs inside an open
    // transaction.
    EXPECT_EQ(commit, "BEGIN; INSERT INTO upserts (node) VALUES ('n2'); COMMIT;");
    ASSERT_TRUE(session->Run(commit).ok);
    const std::string rollback = tsql::Render("IF @@TRANCOUNT>0 ROLLBACK TRANSACTION", Dialect::PostgreSQL);
    EXPECT_EQ(rollback, "ROLLBACK");
    // The transaction is left open on purpose across two calls of Run; this works because both go
    // through the same session. PostgreSQL accepts BEGIN TRANSACTION as written, so the text is
    // not rendered first.
    ASSERT_TRUE(session->Run("BEGIN TRANSACTION; INSERT INTO upserts (node) VALUES ('n3')").ok);
    ASSERT_TRUE(session->Run(rollback).ok);
    // Outside a transaction both only warn.
    ASSERT_TRUE(session->Run(rollback).ok);
    // n1 comes from the conditional batch and n2 from the committed one, while n3 is gone with the
    // rollback.
    rows = session->Run("SELECT node FROM upserts ORDER BY node");
    EXPECT_EQ(rows.rows, (Rows{{"n1"}, {"n2"}}));
}

// A "#" table lives in the session as a TEMP table; the file listing's
// column types and day-first dates are taken as SQL Server takes them.
TEST_F(TsqlOnPostgres, TemporaryTablesLiveInTheSession)
{
    // A name with "#" has to be quoted in PostgreSQL, and quoted names are case-sensitive, so it
    // is also folded to lower case; #FL1 here and #fl1 in the INSERT then mean the same table. bit
    // becomes smallint because PostgreSQL's own bit is a bit string and does not take the integer
    // 1.
    const std::string create = tsql::Render(
        "CREATE TABLE #FL1 (name varchar( 250 ), folder bit, created datetime, n int)", Dialect::PostgreSQL);
    EXPECT_EQ(create, "CREATE TEMP TABLE \"#fl1\" (name varchar( 250 ), folder smallint, created timestamp, n int)");
    ASSERT_TRUE(session->Run(create).ok) << create;
    // The date is rewritten in the text itself: 05/03/2024 becomes 2024-03-05, the fifth of March,
    // so the result does not depend on the DateStyle an earlier test has left in the session. The
    // doubled quote in 'a''b' must survive the rewriting.
    const std::string insert =
        tsql::Render("INSERT INTO #fl1 (name, folder, created, n) VALUES('a''b', 1, '05/03/2024  14:07:09', 2)",
                     Dialect::PostgreSQL);
    EXPECT_EQ(insert, "INSERT INTO \"#fl1\" (name, folder, created, n) VALUES('a''b', 1, '2024-03-05 14:07:09', 2)");
    ASSERT_TRUE(session->Run(insert).ok) << insert;
    // The folder comes back as 1 and the doubled quote as a single one. The table is not dropped
    // here; as a TEMP table it goes when the session ends.
    const auto rows = session->Run(tsql::Render("SELECT name, folder, created FROM #FL1", Dialect::PostgreSQL));
    EXPECT_EQ(rows.rows, (Rows{{"a'b", "1", "2024-03-05 14:07:09"}}));
    // Other statements keep their literals as written.
    EXPECT_EQ(tsql::Render("UPDATE t SET d = '05/03/2024  14:07:09'", Dialect::PostgreSQL),
              "UPDATE t SET d = '05/03/2024  14:07:09'");
}

// A "##" table is shared by the connections of a worker and its passes:
// an ordinary table, with SQL Server's column defaults ('' as a date is the
// base date) and varchar(max) as text.
TEST_F(TsqlOnPostgres, SharedTablesAreSeenByEveryConnection)
{
    // A TEMP table of PostgreSQL is visible only to the session that made it, so "##" must not be
    // rendered as one. PostgreSQL does not accept '' as a timestamp, which is why the defaults of
    // date and z_date are replaced, while barcode, now a text, keeps its ''.
    const std::string create = tsql::Render("CREATE TABLE\t##t_upload_X1 (date datetime DEFAULT '', kkm int DEFAULT 0, "
                                            "barcode varchar(max) DEFAULT '', z_date datetime DEFAULT '', n int)",
                                            Dialect::PostgreSQL);
    EXPECT_EQ(create, "CREATE TABLE\t\"##t_upload_x1\" (date timestamp DEFAULT '1900-01-01', kkm int DEFAULT 0, "
                      "barcode text DEFAULT '', z_date timestamp DEFAULT '1900-01-01', n int)");
    ASSERT_TRUE(session->Run(create).ok) << create;
    // The second connection inserts and the first one reads, so the row is found only if the table
    // is really shared.
    OdbcSession other(testsupport::PgConnect());
    const auto inserted =
        other.Run(tsql::Render("INSERT INTO ##t_upload_X1 (kkm, n) VALUES (1, 2)", Dialect::PostgreSQL));
    ASSERT_TRUE(inserted.ok) << inserted.error;
    // Only kkm was given a value, 1 in place of its default 0; the other three columns show their
    // defaults. The name is spelled in capitals here and still has to reach the same table.
    EXPECT_EQ(
        session->Run(tsql::Render("SELECT date, kkm, barcode, z_date FROM ##T_UPLOAD_X1", Dialect::PostgreSQL)).rows,
        (Rows{{"1900-01-01 00:00:00", "1", "", "1900-01-01 00:00:00"}}));
    // An ordinary table outlives both sessions, so without this DROP the CREATE above would fail
    // on the next run against the same database.
    ASSERT_TRUE(other.Run(tsql::Render("DROP TABLE ##t_upload_X1", Dialect::PostgreSQL)).ok);
}

// The statements of the cash-register upload.
TEST_F(TsqlOnPostgres, UploadShapesRun)
{
    // The first row takes identity 1, so the cases below answer 2 and then 3, 4 and 5. Adding or
    // moving an insert shifts all later numbers.
    ASSERT_TRUE(session
                    ->Run("DROP TABLE IF EXISTS saved; CREATE TABLE saved (identity_column serial, n int);"
                          "INSERT INTO saved (n) VALUES (0)")
                    .ok);
    // RETURNING has to follow the whole VALUES list, so its end must be found past nested
    // parentheses such as ((7)). CHARINDEX takes the sought text first and strpos takes it second,
    // hence the swapped arguments; 'two' does not occur in 'one,three', gives 0 and is left out.
    // The trimming case returns codes 1 and 3, whose NULL notes become ''.
    const ShapeCase cases[] = {
        {"insert answering its identity as ident",
         "INSERT INTO saved (n)\tOUTPUT INSERTED.identity_column AS ident\tVALUES (5)",
         "INSERT INTO saved (n) VALUES (5) RETURNING identity_column AS ident",
         {{"2"}}},
        {"insert of several rows answering their identities in order",
         "INSERT INTO saved (n)\tOUTPUT INSERTED.identity_column AS ident\tVALUES (6), ((7)), (8)",
         "INSERT INTO saved (n) VALUES (6), ((7)), (8) RETURNING identity_column AS ident",
         {{"3"}, {"4"}, {"5"}}},
        {"registers listed in a text",
         "SELECT name FROM shapes WHERE CHARINDEX( name, 'one,three' ) > 0 AND\tcode > 0 ORDER BY code",
         "SELECT name FROM shapes WHERE strpos('one,three', name) > 0 AND\tcode > 0 ORDER BY code",
         {{"one"}, {"three"}}},
        {"parameter names by their beginning",
         "SELECT name FROM shapes WHERE LEFT( name, 2 ) = 'tw' ORDER BY code",
         "SELECT name FROM shapes WHERE LEFT( name, 2 ) = 'tw' ORDER BY code",
         {{"two"}, {"two"}}},
        {"trimmed codes with a default",
         "SELECT code FROM shapes WHERE ISNULL(LTRIM(RTRIM(note)), '') = '' ORDER BY code",
         "SELECT code FROM shapes WHERE COALESCE(LTRIM(RTRIM(note)), '') = '' ORDER BY code",
         {{"1"}, {"3"}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rendered = tsql::Render(c.tsql, Dialect::PostgreSQL);
        EXPECT_EQ(rendered, c.rendered);
        const auto r = session->Run(rendered);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows, c.rows);
    }
}

// The '' default of a bit, int or datetime column of a "##" table is the
// server's 0 or base date, as a second session of the login reads it.
TEST_F(TsqlOnPostgres, GlobalTemporaryTableIsSharedWithItsDefaults)
{
    // What '' turns into depends on the type of its column: it stays '' for varchar, becomes 0 for
    // bit and int, and 1900-01-01 for datetime. Defaults that are not '' pass as written, as with
    // k.
    const std::string create = tsql::Render("CREATE TABLE ##Job1( code varchar( 10 ) DEFAULT '', f bit DEFAULT '', n "
                                            "int DEFAULT '', d datetime DEFAULT '', "
                                            "k float DEFAULT 1, cat char(3) )",
                                            Dialect::PostgreSQL);
    EXPECT_EQ(create, "CREATE TABLE \"##job1\"( code varchar( 10 ) DEFAULT '', f smallint DEFAULT 0, n int DEFAULT 0, "
                      "d timestamp DEFAULT '1900-01-01', k float DEFAULT 1, cat char(3) )");
    ASSERT_TRUE(session->Run(create).ok) << create;
    // Only cat is given, so the five other values read below come from the column defaults.
    ASSERT_TRUE(session->Run(tsql::Render("INSERT INTO ##job1 (cat) VALUES ('001')", Dialect::PostgreSQL)).ok);
    // Reading through a new connection shows that the table and its row are not private to the
    // session that created them.
    OdbcSession other(testsupport::PgConnect());
    const auto rows = other.Run(tsql::Render("SELECT code, f, n, d, k, cat FROM ##JOB1", Dialect::PostgreSQL));
    EXPECT_EQ(rows.rows, (Rows{{"", "0", "0", "1900-01-01 00:00:00", "1", "001"}})) << rows.error;
    // As an ordinary table of the database it has to be dropped by hand, or the next CREATE of the
    // same name fails.
    ASSERT_TRUE(other.Run(tsql::Render("DROP TABLE ##job1", Dialect::PostgreSQL)).ok);
}

// IDENTITY( 1, 1 ) numbers the rows in insertion order.
TEST_F(TsqlOnPostgres, IdentityColumnNumbersRows)
{
    // The seed and step of IDENTITY( 1, 1 ) become START WITH 1 INCREMENT BY 1. BY DEFAULT still
    // lets an INSERT supply its own number, where ALWAYS would refuse it.
    const std::string create = tsql::Render(
        "CREATE TABLE #ids( code varchar( 10 ), identity_column int IDENTITY( 1, 1 ) )", Dialect::PostgreSQL);
    EXPECT_EQ(create, "CREATE TEMP TABLE \"#ids\"( code varchar( 10 ), identity_column int GENERATED BY DEFAULT AS "
                      "IDENTITY (START WITH 1 INCREMENT BY 1) )");
    ASSERT_TRUE(session->Run(create).ok) << create;
    ASSERT_TRUE(
        session->Run(tsql::Render("INSERT INTO #ids (code) VALUES ('a'), ('b'), ('c')", Dialect::PostgreSQL)).ok);
    // ORDER BY 2 sorts by the second column, the identity; without it the server may return the
    // rows in any order.
    const auto rows =
        session->Run(tsql::Render("SELECT code, identity_column FROM #ids ORDER BY 2", Dialect::PostgreSQL));
    EXPECT_EQ(rows.rows, (Rows{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    // The suite's session stays open after this test, so the table is dropped here to free its
    // name.
    ASSERT_TRUE(session->Run(tsql::Render("DROP TABLE #ids", Dialect::PostgreSQL)).ok);
}

// SUSER_SNAME( ) is the session's login, DB_NAME( ) its database.
TEST_F(TsqlOnPostgres, LoginAndDatabaseNames)
{
    // session_user is written without parentheses in PostgreSQL, so the whole call with its blank
    // goes, not just the name.
    EXPECT_EQ(tsql::Render("SELECT SUSER_SNAME( )", Dialect::PostgreSQL), "SELECT session_user");
    const auto rows = session->Run(tsql::Render("SELECT SUSER_SNAME( ), DB_NAME( )", Dialect::PostgreSQL));
    // The expected names come from the settings of the test cluster, so the test holds for
    // whatever login and database it uses.
    const auto& pg = testsupport::Postgres();
    EXPECT_EQ(rows.rows, (Rows{{pg.user, pg.database}})) << rows.error;
}

// A shape the renderer does not know must fail loudly and not run with another meaning. TOP 50
// PERCENT turned into LIMIT 50, or WITH TIES into a plain LIMIT 1, would be valid SQL and could
// answer with the wrong rows.
TEST_F(TsqlOnPostgres, UnknownShapePassesUnchangedAndFailsAtTheServer)
{
    const char* cases[] = {
        "SELECT TOP 50 PERCENT name FROM shapes",
        "SELECT TOP 1 WITH TIES name FROM shapes ORDER BY name",
        "SELECT name FROM shapes WHERE code = @@ROWCOUNTX",
    };
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(tsql::Render(sql, Dialect::PostgreSQL), sql);
        const auto r = session->Run(sql);
        EXPECT_FALSE(r.ok);
        // The server's own error word shows that the message was passed on and is not empty.
        EXPECT_NE(r.error.find("ERROR"), std::string::npos) << r.error;
    }
}

// One statement holds several shapes that the PostgreSQL dialect would change: a SET without a
// semicolon, TOP, ISNULL, GETDATE and brackets. For the other two dialects it has to come back
// character for character.
TEST(TsqlRender, OtherDialectsPassUnchanged)
{
    const char* sql = "SET NOCOUNT ON SELECT TOP 1 ISNULL([a], GETDATE()) FROM [t]";
    EXPECT_EQ(tsql::Render(sql, Dialect::SqlServer), sql);
    EXPECT_EQ(tsql::Render(sql, Dialect::Other), sql);
}

// SQLite reads 0x0A1B as an integer, so a binary constant has to become X'0A1B' to be a blob, and
// the empty 0x becomes X''.
TEST(TsqlRender, SqliteTakesBinaryConstantsAsBlobs)
{
    EXPECT_EQ(tsql::Render("INSERT INTO t (b, c) VALUES (0x0A1B, 0x)", Dialect::SQLite),
              "INSERT INTO t (b, c) VALUES (X'0A1B', X'')");
    // Nothing changes here: 0x1 has an odd number of digits and makes no whole byte, '0x00' is
    // inside a literal, and TOP and ISNULL are not rewritten for this dialect.
    const char* other = "SELECT TOP 1 ISNULL(a, 0x1) FROM t WHERE x = '0x00'";
    EXPECT_EQ(tsql::Render(other, Dialect::SQLite), other);
}

// The letter case of the name does not matter for PostgreSQL. An empty name gives Other, for which
// Render returns its text unchanged.
TEST(TsqlRender, DialectByDbmsName)
{
    EXPECT_EQ(tsql::DialectOfDbms("PostgreSQL"), Dialect::PostgreSQL);
    EXPECT_EQ(tsql::DialectOfDbms("postgresql"), Dialect::PostgreSQL);
    EXPECT_EQ(tsql::DialectOfDbms("Microsoft SQL Server"), Dialect::SqlServer);
    EXPECT_EQ(tsql::DialectOfDbms("SQLite"), Dialect::SQLite);
    EXPECT_EQ(tsql::DialectOfDbms(""), Dialect::Other);
}

// PostgreSQL keeps the case of quoted names, so the Cyrillic letters must be folded by the
// renderer too. Ё lies outside the run from А to Я in code page 1251, so shifting that range alone
// would miss it.
TEST(TsqlRender, CyrillicNamesFoldToLowerCase)
{
    // Code page 1251 letters, as the system sends them.
    EXPECT_EQ(tsql::Render("SELECT 1 AS [СуммаЁ]", Dialect::PostgreSQL), "SELECT 1 AS \"суммаё\"");
}

// Where a name or literal has no end, or TOP has no numeric count, the renderer has nothing
// certain to rewrite, so the whole text passes through and the server reports the error.
TEST(TsqlRender, UnclosedNamesAndLiteralsAreLeftForTheServer)
{
    for (const char* sql : {"SELECT [a FROM t", "SELECT 'abc", "SELECT \"x", "SELECT TOP", "SELECT TOP (x) a"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(tsql::Render(sql, Dialect::PostgreSQL), sql);
    }
}

}  // namespace
