// The statements of the cash-register posting and of the upload by profile
// rendered and run on the PostgreSQL test cluster: the document procedure
// with its ident row, line inserts that answer the line's identity, styled
// CONVERT of dates as text and written back, DATEDIFF and DATEPART, string
// concatenation, joined DELETE and UPDATE of a temporary table, explicit
// transactions and day-first date literals.
#include <memory>

#include <gtest/gtest.h>

#include "platform/tsql/tsql.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

using testsupport::OdbcSession;
using testsupport::Rows;
using tsql::Dialect;

namespace {

// Checks T-SQL statements by rendering them for PostgreSQL and running the result in an ODBC
// session. The fixture connects, sets day-first dates and rebuilds a two-row table; the tests then
// pass most statements through Run, which renders, compares the text if one is given, executes and
// hands back the rows. Within a test the order matters, because later statements read what earlier
// ones wrote. Statements expected to fail go straight to the session, since Run reports an error
// as a test failure.
std::string Rendered(const std::string& sql)
{
    return tsql::Render(sql, Dialect::PostgreSQL);
}

// GoogleTest builds a new fixture object for each test, so no test depends on rows or settings
// another one left in the session.
class TsqlPosting : public ::testing::Test {
protected:
    // A fatal failure in here keeps GoogleTest from running the test body, so the tests use the
    // session without checking it again.
    void SetUp() override
    {
        session = std::make_unique<OdbcSession>(testsupport::PgConnect());
        ASSERT_TRUE(session->connected()) << session->error();
        // Without DMY the server could take '05.12.26' for 12 May; the day-first literals in the
        // tests rely on this setting, and the expected rows on the ISO output.
        ASSERT_TRUE(session->Run("SET DateStyle = 'ISO, DMY'").ok);
        // The drop comes first because the table may still exist. The insert below leaves out
        // z_date, type and note, so both rows hold the defaults that tests later find by comparing
        // with ''.
        const auto r = session->Run(Rendered(
            "DROP TABLE IF EXISTS ##t_posting_shapes; CREATE TABLE ##t_posting_shapes (date datetime DEFAULT '', "
            "z_date datetime DEFAULT '', chequetype int DEFAULT 0, type char(3) DEFAULT '', note varchar(30) "
            "DEFAULT '');"));
        ASSERT_TRUE(r.ok) << r.error;
        // This text bypasses the renderer, so the ## name has to be quoted by hand. The values are
        // picked for later tests: .250 shows up as milliseconds in style 109, and 3 needs zero
        // padding to three digits while 103 does not.
        ASSERT_TRUE(
            session
                ->Run("INSERT INTO \"##t_posting_shapes\" (date, chequetype) VALUES ('2026-12-05 14:35:07.250', "
                      "3), ('2026-12-04 09:00:00', 103)")
                .ok);
    }

    // Renders, checks the text when one is expected, runs it; the rows of
    // its first result.
    Rows Run(const std::string& sql, const std::string& expected = std::string())
    {
        const std::string rendered = Rendered(sql);
        if (!expected.empty()) {
            EXPECT_EQ(rendered, expected);
        }
        const auto r = session->Run(rendered);
        // A fatal assertion cannot be used in a function that returns a value, so the test goes on
        // after an error; callers that index the rows check their number first.
        EXPECT_TRUE(r.ok) << r.error << "\n" << rendered;
        return r.rows;
    }

    std::unique_ptr<OdbcSession> session;
};

TEST_F(TsqlPosting, DocumentProcedureAnswersIdent)
{
    // Only the call form changes; the tab between arguments and the trailing tabs must come
    // through as they are.
    const Rows rows = Run(
        "EXECUTE sp_insertdoc '008', '', '05.12.26 23:59:59', '',\t'F1', '', '', '', '', '', 0, ''\t\t\t\t\t",
        "SELECT * FROM sp_insertdoc('008', '', '05.12.26 23:59:59', '',\t'F1', '', '', '', '', '', 0, '')\t\t\t\t\t");
    // Stops before rows[0][0] is read below, where the ident selects the row the procedure
    // inserted.
    ASSERT_EQ(rows.size(), 1u);
    // The answer's column is named ident.
    const auto named = session->Run("SELECT ident FROM (" +
                                    Rendered("EXECUTE sp_insertdoc '001', '', '05.12.26 00:00:00', '', 'F1', '', '', "
                                             "'', '', '', 0, ''") +
                                    ") answer");
    ASSERT_TRUE(named.ok) << named.error;
    EXPECT_EQ(named.rows.size(), 1u);
    // The date literal is read day first.
    EXPECT_EQ(session->Run("SELECT date, firm FROM spr008 WHERE identity_column = " + rows[0][0]).rows,
              (Rows{{"2026-12-05 23:59:59", "F1"}}));
    // An unknown kind is an error, not an identity.
    EXPECT_FALSE(session
                     ->Run(Rendered("EXECUTE sp_insertdoc '999', '', '05.12.26', '', '', '', '', '', '', '', 0, "
                                    "''"))
                     .ok);
}

TEST_F(TsqlPosting, LineInsertAnswersTheLineIdentity)
{
    // Tabs, Cyrillic text and a doubled quote must all pass unchanged, with only the RETURNING
    // clause added at the end.
    const std::string sql = "INSERT INTO spec001 \t(ic, nn, s_code, ed, kodn, kolp, cena, summa,\t sklad, nnname, "
                            "alcocode)\tVALUES (\t7, 'N1', '', 'шт', '', 2.00000, \t1.50000000, 3.00000000,\t'S1', "
                            "'Д''Артаньян',\t'')";
    const Rows first = Run(sql, sql + " RETURNING identity_column");
    const Rows second = Run(sql);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Holds only while no other session inserts into spec001 between the two statements.
    EXPECT_EQ(std::stoi(second[0][0]), std::stoi(first[0][0]) + 1);
    EXPECT_EQ(session->Run("SELECT nnname FROM spec001 WHERE identity_column = " + first[0][0]).rows,
              (Rows{{"Д'Артаньян"}}));
    // Several lines in one insert: one identity per line, in their order.
    const std::string rows = "INSERT INTO spec001 (ic, nn, nnname) VALUES (7, 'N2', 'a'), (7, 'N3', '(b)'), (7, "
                             "'N4', 'c')";
    // The parentheses inside '(b)' must not be mistaken for the end of a value list; the clause
    // belongs after the last list.
    const Rows three = Run(rows, rows + " RETURNING identity_column");
    ASSERT_EQ(three.size(), 3u);
    for (size_t i = 0; i < three.size(); ++i) {
        // If the second insert got 8, these lines get 9, 10 and 11, and the query below finds N2,
        // N3 and N4 under them.
        EXPECT_EQ(std::stoi(three[i][0]), std::stoi(second[0][0]) + 1 + static_cast<int>(i));
        EXPECT_EQ(session->Run("SELECT nn FROM spec001 WHERE identity_column = " + three[i][0]).rows,
                  (Rows{{"N" + std::to_string(i + 2)}}));
    }
    // Other tables, and inserts that already say what they return, stay.
    const char* other = "INSERT INTO barcodes (code, ic) VALUES ('001', 7)";
    EXPECT_EQ(Rendered(other), other);
    // The name begins with the same letters as spec001, so matching on that prefix alone would
    // wrongly add a RETURNING clause.
    const char* specs = "INSERT INTO specimens (a) VALUES (1)";
    EXPECT_EQ(Rendered(specs), specs);
}

TEST_F(TsqlPosting, StyledConvertAsTextAndWrittenBack)
{
    // As text.
    EXPECT_EQ(Run("SELECT CONVERT( char( 10 ), date, 104 ) FROM ##t_posting_shapes ORDER BY date"),
              (Rows{{"04.12.2026"}, {"05.12.2026"}}));
    // Style 109 has a 12-hour clock and a colon before the milliseconds, so 14:35:07.250 becomes
    // 02:35:07:250PM.
    EXPECT_EQ(Run("SELECT RTRIM( CONVERT( char(30), date, 109 ) ) FROM ##t_posting_shapes WHERE chequetype = 3"),
              (Rows{{"Dec 05 2026 02:35:07:250PM"}}));
    // Written back: the empty z_date takes the day, then date takes z_date.
    Run("UPDATE ##t_posting_shapes SET z_date = CONVERT( char( 10 ), date, 104 ) WHERE z_date = ''",
        "UPDATE \"##t_posting_shapes\" SET z_date = CAST(CAST(date AS date) AS timestamp) WHERE z_date = "
        "'1900-01-01'");
    // The update before this filled z_date in both rows, so both match and lose their time of day;
    // the checks below therefore expect midnight.
    Run("UPDATE ##t_posting_shapes SET date= z_date WHERE z_date <> ''");
    EXPECT_EQ(Run("SELECT date, z_date FROM ##t_posting_shapes ORDER BY date"),
              (Rows{{"2026-12-04 00:00:00", "2026-12-04 00:00:00"}, {"2026-12-05 00:00:00", "2026-12-05 00:00:00"}}));
    // Into the datetime columns of an INSERT ... SELECT.
    Run("INSERT INTO ##t_posting_shapes (date, z_date, note) SELECT CONVERT( char(30), date, 109 ), CONVERT( char( 10 "
        "), date, 104 ), CONVERT( char( 10 ), date, 104 ) FROM ##t_posting_shapes WHERE chequetype = 3");
    // The two rows of the set-up still have an empty note, so this condition picks just the
    // inserted one.
    EXPECT_EQ(Run("SELECT date, z_date FROM ##t_posting_shapes WHERE note <> ''"),
              (Rows{{"2026-12-05 00:00:00", "2026-12-05 00:00:00"}}));
    // Other styles are not among these shapes.
    const char* other = "SELECT CONVERT(char(8), date, 112)";
    EXPECT_EQ(Rendered(other), other);
}

TEST_F(TsqlPosting, DateDifferencesPartsAndConcatenation)
{
    // DATEDIFF counts the boundaries crossed, not the time elapsed: one second from 14:35:59 to
    // 14:36:00 is 1 minute, yet 58 seconds within 14:35 are 0. From 14:59:59 to 01:00 the next day
    // the hour changes 11 times.
    struct Case {
        const char* tsql;
        const char* value;
    } cases[] = {
        {"SELECT DATEDIFF( minute, '05.12.26 14:35:59', '05.12.26 14:36:00' )", "1"},
        {"SELECT DATEDIFF( minute, '05.12.26 14:35:01', '05.12.26 14:35:59' )", "0"},
        {"SELECT DATEDIFF( minute, '05.12.26 14:36:00', '05.12.26 14:35:00' )", "-1"},
        {"SELECT DATEDIFF( hour, '05.12.26 14:59:59', '06.12.26 01:00:00' )", "11"},
        {"SELECT DATEDIFF(day, '05.12.26 23:59:59', '06.12.26') ", "1"},
        {"SELECT DATEPART( hour, '05.12.26 14:35:07' )", "14"},
        {"SELECT DATEPART( minute, '05.12.26 14:35:07' )", "35"},
        {"SELECT RIGHT( '000' + CONVERT( varchar(3), 7 ), 3 )", "007"},
        {"SELECT 'a' + N'б' + 'c'", "aбc"},
        {"SELECT 2 + 3", "5"},
        {"SELECT '5' + 1", "6"},  // a number on the other side adds
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.tsql), (Rows{{c.value}})) << c.tsql << "\n" << Rendered(c.tsql);
    // For 3 the joined text is '0003' and its last three characters are '003'; for 103 it is
    // '000103', which gives '103'.
    Run("UPDATE ##t_posting_shapes SET type= RIGHT( '000' + CONVERT( varchar(3), chequetype ), 3 ) WHERE type=''");
    EXPECT_EQ(Run("SELECT type FROM ##t_posting_shapes ORDER BY date"), (Rows{{"103"}, {"003"}}));
}

TEST_F(TsqlPosting, JoinedChangesOfATemporaryTable)
{
    ASSERT_TRUE(session
                    ->Run(Rendered("CREATE TABLE #local_shapes (id int DEFAULT 0, date datetime DEFAULT '', "
                                   "equipment varchar(10) DEFAULT '', frontol_ic int DEFAULT 0, identity_column int "
                                   "IDENTITY( 1, 1 ));"
                                   "CREATE TABLE ##t_frontol_shapes (identity_column serial, equipment varchar(10), "
                                   "tranzcount int, tranztime timestamp)"))
                    .ok);
    // The row with id -1 has no matching tranzcount and stands for a line the update must leave
    // alone.
    Run("INSERT INTO #local_shapes (id, date, equipment) VALUES (1, '05.12.26 10:00:30', 'K1'), (2, '05.12.26 "
        "10:01:00', 'K1'), (-1, '05.12.26 10:02:00', 'K1')");
    // Against the local rows, K1/1 falls in the same minute, K1/2 is one minute late and K2
    // differs in equipment, so the join finds only the first.
    Run("INSERT INTO ##t_frontol_shapes (equipment, tranzcount, tranztime) VALUES ('K1', 1, '05.12.26 10:00:01'), "
        "('K1', 2, '05.12.26 10:02:00'), ('K2', 1, '05.12.26 10:00:01')");
    // Shared by the DELETE and the UPDATE, which list the two tables in opposite order, so the
    // aliases must resolve either way.
    const std::string on = "ON frontol.equipment = local.equipment AND frontol.tranzcount = local.id AND DATEDIFF( "
                           "minute, frontol.tranztime, local.date ) = 0";
    // Copies within the same minute go; the one a minute off stays.
    Run("DELETE FROM frontol FROM ##t_frontol_shapes frontol\t\t\t\t\t\tINNER JOIN #local_shapes local " + on);
    EXPECT_EQ(Run("SELECT equipment, tranzcount FROM ##t_frontol_shapes ORDER BY identity_column"),
              (Rows{{"K1", "2"}, {"K2", "1"}}));
    // The delete took the only row that joined, so a new one is needed for the update to have a
    // match.
    Run("INSERT INTO ##t_frontol_shapes (equipment, tranzcount, tranztime) VALUES ('K1', 1, '05.12.26 10:00:30')");
    Run("UPDATE local SET frontol_ic = frontol.identity_column\t\t\t\tFROM #local_shapes local INNER JOIN "
        "##t_frontol_shapes frontol " +
        on + " WHERE local.id <> -1");
    // Comparing with 0 keeps the serial number out of the expectation: deleted rows do not give
    // theirs back, so the new row has 4, not 1.
    EXPECT_EQ(Run("SELECT id, frontol_ic > 0 FROM #local_shapes ORDER BY identity_column"),
              (Rows{{"1", "1"}, {"2", "0"}, {"-1", "0"}}));
    // The CREATE statements above have no drop in front of them and would fail if the tables were
    // still there.
    Run("DROP TABLE #local_shapes");
    Run("DROP TABLE ##t_frontol_shapes");
}

TEST_F(TsqlPosting, ExplicitTransactionsAllOrNothing)
{
    Run("BEGIN TRANSACTION", "BEGIN");
    Run("UPDATE ##t_posting_shapes SET note = 'one'");
    Run("ROLLBACK TRANSACTION", "ROLLBACK");
    EXPECT_EQ(Run("SELECT count(*) FROM ##t_posting_shapes WHERE note = 'one'"), (Rows{{"0"}}));
    Run("BEGIN TRANSACTION");
    Run("UPDATE ##t_posting_shapes SET note = 'two'");
    Run("COMMIT TRANSACTION", "COMMIT");
    // Both rows of the set-up carry the note, so the committed update counts 2.
    EXPECT_EQ(Run("SELECT count(*) FROM ##t_posting_shapes WHERE note = 'two'"), (Rows{{"2"}}));
    // A failed statement inside: the rollback after it takes back what
    // came before it too.
    Run("BEGIN TRANSACTION");
    Run("UPDATE ##t_posting_shapes SET note = 'three'");
    // Sent directly because Run would report the error. PostgreSQL then refuses further statements
    // in this transaction until the rollback.
    EXPECT_FALSE(session->Run("SELECT 1 / 0").ok);
    Run("ROLLBACK TRANSACTION");
    // A single distinct value shows that both rows are back at the last committed note.
    EXPECT_EQ(Run("SELECT DISTINCT note FROM ##t_posting_shapes"), (Rows{{"two"}}));
}

}  // namespace
