// CRecordset on real drivers: PostgreSQL (the test cluster) and SQLite.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/odbc/sqlerror.h"
#include "core/text/datetime.h"
#include "core/value/fieldtype.h"
#include "support/pg_cluster.h"

namespace {

bool Contains(const CString& text, const char* part)
{
    return std::strstr(text.GetText(), part) != nullptr;
}

// Collects the SQL error reports of the record sets.
struct ReportLog : CSQLErrorSink {
    // Entries are appended without a separator, so tests search in this text and do not compare it
    // as a whole. SetUp empties it before each test.
    std::string entries;
    // Not reset by SetUp: it counts over the whole suite, so a message box shown by an earlier
    // test would also be noticed where it is checked.
    int shown = 0;
    void ShowMessage(const char*, const char*) override { ++shown; }
    void WriteLogEntry(const char* entry) override { entries += entry; }
};

// A connection per driver, with a table of every column type the system reads.
class RecordsetTest : public ::testing::TestWithParam<const char*> {
protected:
    // Runs once for the suite, so both connections exist whichever driver a test is run with. The
    // tables hold the same three rows: ordinary values, NULL in each column but id, and zeros with
    // empty texts. Tests pick a row by its id.
    static void SetUpTestSuite()
    {
        pg = new CDatabase;
        ASSERT_TRUE(pg->OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << pg->GetErrorText().GetText();
        ASSERT_TRUE(pg->ExecuteSQL(
            "DROP TABLE IF EXISTS typed;"
            "CREATE TABLE typed (id int, i2 int2, i4 int4, i8 int8, n numeric(19,4), f8 float8, b bool, by bytea,"
            " t text, vc varchar(10), ts timestamp, d date);"
            "INSERT INTO typed VALUES (1, -12, 123456, 9000000000, 12.5, 2.25, true, '\\xffff01',"
            " 'Привет', 'abc', '2024-01-02 03:04:05', '2024-01-02'),"
            " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            " (3, 0, 0, 0, 0, 0, false, '', '', '', '1999-12-31 23:59:59', '1999-12-31');"))
            << pg->GetErrorText().GetText();
        sqlite = new CDatabase;
        const std::string file = testsupport::TempDir() + "/rs.sqlite";
        ASSERT_TRUE(sqlite->OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog));
        // Sent one by one because the SQLite driver refuses several statements in one call, while
        // PostgreSQL above takes them as a batch.
        for (const char* sql : {
                 "CREATE TABLE typed (id int, i2 smallint, i4 integer, i8 bigint, n numeric(19,4), f8 float, b bit,"
                 " by blob, t text, vc varchar(10), ts timestamp, d date)",
                 "INSERT INTO typed VALUES (1, -12, 123456, 9000000000, 12.5, 2.25, 1, x'ffff01', 'Привет', 'abc',"
                 " '2024-01-02 03:04:05', '2024-01-02')",
                 "INSERT INTO typed VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
                 "INSERT INTO typed VALUES (3, 0, 0, 0, 0, 0, 0, x'', '', '', '1999-12-31 23:59:59', '1999-12-31')",
             })
            ASSERT_TRUE(sqlite->ExecuteSQL(sql)) << sqlite->GetErrorText().GetText();
        // Installed after the tables are made, so the log starts with the reports of the tests.
        log = new ReportLog;
        SetSQLErrorSink(log);
    }
    static void TearDownTestSuite()
    {
        // The sink is taken out before the log is deleted, so a late report cannot reach a deleted
        // object.
        SetSQLErrorSink(nullptr);
        delete log;
        delete pg;
        delete sqlite;
    }
    void SetUp() override { log->entries.clear(); }
    // Any parameter other than "pg" selects SQLite, so a further driver needs a branch here as
    // well as an entry in the instantiation.
    CDatabase& db() { return std::string(GetParam()) == "pg" ? *pg : *sqlite; }

    static CDatabase* pg;
    static CDatabase* sqlite;
    static ReportLog* log;
};

CDatabase* RecordsetTest::pg = nullptr;
CDatabase* RecordsetTest::sqlite = nullptr;
ReportLog* RecordsetTest::log = nullptr;

// Each TEST_P body runs twice, once per name. Where the drivers differ, the test asks GetParam or
// the column description for the expected value.
INSTANTIATE_TEST_SUITE_P(Drivers, RecordsetTest, ::testing::Values("pg", "sqlite"));

// Reads from the current row, since a null SQL text runs no query. The starting value "unset"
// tells a call that stored nothing from one that stored an empty text.
CString Text(CRecordset& rs, const char* column)
{
    CString s("unset");
    EXPECT_TRUE(rs.GetFieldValue(nullptr, &s, FIELD_TEXT, column)) << column << ": " << rs.GetErrorText().GetText();
    return s;
}

TEST_P(RecordsetTest, ReadsEveryColumnTypeAsText)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT * FROM typed ORDER BY id")) << rs.GetErrorText().GetText();
    ASSERT_EQ(rs.GetColumnCount(), 12);
    // Open does not fetch: the record set stands before the first row until the first Move.
    rs.Move();
    ASSERT_FALSE(rs.IsEOF());
    // The expected texts come from the program's own formatter, so this test checks the value that
    // was read and not the date format. The time is counted in milliseconds: three hours, four
    // minutes and 5000 for the five seconds.
    const CString stamp = DateTimeToString(MakeDate(2024, 1, 2), 3 * kMsPerHour + 4 * kMsPerMinute + 5000, 0, '.');
    const CString day = DateTimeToString(MakeDate(2024, 1, 2), 0, 0, '.');
    const struct {
        const char* column;
        CString text;
    } row1[] = {
        {"i2", "-12"},        {"i4", "123456"},     {"i8", "9000000000.00000000"},  // big integers read as real numbers
        {"n", "12.50000000"}, {"f8", "2.25000000"}, {"b", "1"},
        {"by", "0xFFFF01"},   {"t", "Привет"},      {"vc", "abc"},
        {"ts", stamp},        {"d", day},
    };
    for (const auto& c : row1)
        EXPECT_STREQ(Text(rs, c.column).GetText(), c.text.GetText()) << c.column;

    rs.Move();  // the row of NULLs: zero values and empty texts
    for (const char* column : {"i2", "i4"})
        EXPECT_STREQ(Text(rs, column).GetText(), "0") << column;
    // psqlODBC describes bool as a character column, SQLite's bit is a logical one.
    const bool logical = rs.GetColumnInfo(rs.FindColumn("b"))->sqlType == SQL_BIT;
    EXPECT_STREQ(Text(rs, "b").GetText(), logical ? "0" : "");
    for (const char* column : {"by", "t", "vc"})
        EXPECT_STREQ(Text(rs, column).GetText(), "") << column;
    // Starts at 77 to show that GetFieldValue overwrites its target with zero for a NULL and still
    // returns true. The GetColumn readers do the opposite, see
    // ColumnReadersLeaveTargetsOfNullsAlone.
    int32_t number = 77;
    EXPECT_TRUE(rs.GetFieldValue(nullptr, &number, FIELD_INT, "i4"));
    EXPECT_EQ(number, 0);
}

TEST_P(RecordsetTest, ConvertsValuesToFieldTypes)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT * FROM typed WHERE id = 1")) << rs.GetErrorText().GetText();
    rs.Move();
    int32_t i = 0;
    double d = 0;
    uint8_t b = 9;
    CDateTime t;
    CBinary bytes;
    // A 3-byte binary read as an integer takes its first two bytes, signed.
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &i, FIELD_INT, "by"));
    // The bytes are FF FF 01. The first two form 0xFFFF, which is -1 as a signed 16-bit number;
    // the 01 is ignored. Reading as a double gives the same number.
    EXPECT_EQ(i, -1);
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &d, FIELD_DOUBLE, "by"));
    EXPECT_EQ(d, -1.0);
    // A date-time is a date word as a number and always true as a logical.
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &i, FIELD_INT, "ts"));
    EXPECT_EQ(static_cast<uint32_t>(i), MakeDate(2024, 1, 2));
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &b, FIELD_LOGICAL, "ts"));
    EXPECT_EQ(b, 1);
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &t, FIELD_DATETIME, "ts"));
    EXPECT_EQ(t.date, MakeDate(2024, 1, 2));
    EXPECT_EQ(t.time, 3 * kMsPerHour + 4 * kMsPerMinute + 5000);
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &bytes, FIELD_BINARY, "ts"));
    ASSERT_EQ(bytes.GetLength(), 8);
    // Real numbers: truncated toward zero, lowest byte as a logical.
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &i, FIELD_INT, "f8"));
    // The stored value is 2.25, so the fraction is dropped.
    EXPECT_EQ(i, 2);
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &d, FIELD_FLOAT, "n"));
    EXPECT_EQ(d, 12.5);
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &b, FIELD_LOGICAL, "i4"));
    // 123456 is 0x1E240, so the logical receives 0x40 and not 1. Code that uses such a value
    // should test for nonzero.
    EXPECT_EQ(b, 123456 & 0xFF);
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &bytes, FIELD_BINARY, "i4"));
    // The four bytes of 0x0001E240 with the lowest first: 40 E2 01 00.
    EXPECT_EQ(bytes.ToHexString(), "0x40E20100");
    // Text: leading integer, number, date-time.
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &i, FIELD_INT, "vc"));
    // "abc" does not start with a digit. That gives 0 and still counts as a successful read.
    EXPECT_EQ(i, 0);
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &bytes, FIELD_BINARY, "vc"));
    EXPECT_EQ(bytes.ToHexString(), "0x616263");
    // By index as well as by name; an unknown code stores nothing.
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &i, FIELD_INT, nullptr, 2));
    EXPECT_EQ(i, 123456);
    i = 5;
    // The call returns true although nothing is stored, so the return value alone does not tell
    // the caller that the target was filled.
    EXPECT_TRUE(rs.GetFieldValue(nullptr, &i, 99, "i4"));
    EXPECT_EQ(i, 5);
}

TEST_P(RecordsetTest, ColumnReadersLeaveTargetsOfNullsAlone)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT i4, f8, b, t, by, ts FROM typed WHERE id = 2"));
    rs.Move();
    // The starting values all differ from what a NULL would convert to, so an overwritten target
    // would show.
    int32_t i = 77;
    double d = 7.5;
    uint8_t b = 3;
    CString s("kept");
    CBinary bytes("0x01");
    CDateTime t(MakeDate(2000, 1, 1), 0);
    EXPECT_FALSE(rs.GetColumnLong(0, i));
    EXPECT_FALSE(rs.GetColumnDouble(1, d));
    EXPECT_FALSE(rs.GetColumnBool(2, b));
    EXPECT_FALSE(rs.GetColumnText(3, s));
    EXPECT_FALSE(rs.GetColumnBinary(4, bytes));
    EXPECT_FALSE(rs.GetColumnDateTime(5, t));
    EXPECT_EQ(i, 77);
    EXPECT_EQ(d, 7.5);
    EXPECT_EQ(b, 3);
    EXPECT_STREQ(s.GetText(), "kept");
    EXPECT_EQ(bytes.GetLength(), 1);
    EXPECT_EQ(t.date, MakeDate(2000, 1, 1));
    // The query has six columns, 0 to 5. An index beyond them gives the same false as a NULL does.
    EXPECT_FALSE(rs.GetColumnLong(6, i));  // out of range
}

TEST_P(RecordsetTest, ColumnReadersReadTheRow)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT i4, f8, b, t, by, ts FROM typed WHERE id = 1"));
    rs.Move();
    int32_t i = 0;
    double d = 0;
    uint8_t b = 0;
    CString s;
    CBinary bytes;
    CDateTime t;
    // The readers take the position in the SELECT list, not in the table: i4 is column 0 here.
    EXPECT_TRUE(rs.GetColumnLong(0, i));
    EXPECT_TRUE(rs.GetColumnDouble(1, d));
    EXPECT_TRUE(rs.GetColumnBool(2, b));
    EXPECT_TRUE(rs.GetColumnText(3, s));
    EXPECT_TRUE(rs.GetColumnBinary(4, bytes));
    EXPECT_TRUE(rs.GetColumnDateTime(5, t));
    EXPECT_EQ(i, 123456);
    EXPECT_EQ(d, 2.25);
    EXPECT_EQ(b, 1);
    EXPECT_STREQ(s.GetText(), "Привет");
    EXPECT_EQ(bytes.ToHexString(), "0xFFFF01");
    EXPECT_EQ(t.date, MakeDate(2024, 1, 2));
}

TEST_P(RecordsetTest, LongValuesAreReadInPieces)
{
    const std::string big(10000, 'x');
    ASSERT_TRUE(db().ExecuteSQL(std::string(GetParam()) == "pg"
                                    ? "CREATE TABLE IF NOT EXISTS longs (t text, by bytea)"
                                    : "CREATE TABLE IF NOT EXISTS longs (t text, by blob)"));
    // The table may remain from an earlier run, so it is emptied to make sure that the query below
    // finds exactly one row.
    ASSERT_TRUE(db().ExecuteSQL("DELETE FROM longs"));
    // Two hex digits make one byte, so 20000 times "a" gives 10000 bytes of 0xAA, as long as the
    // text column.
    const std::string hex =
        std::string(GetParam()) == "pg" ? "'\\x" + std::string(20000, 'a') + "'" : "x'" + std::string(20000, 'a') + "'";
    ASSERT_TRUE(db().ExecuteSQL(("INSERT INTO longs VALUES ('" + big + "', " + hex + ")").c_str()))
        << db().GetErrorText().GetText();
    // None of the sizes holds the value in one piece, and 10000 is no multiple of 4096 or of 7, so
    // the end of the value does not fall on a multiple of the piece size. Size 1 is the smallest
    // possible step.
    for (int chunk : {4096, 7, 1}) {
        SCOPED_TRACE(chunk);
        CRecordset rs(&db());
        // Set before Open, so that the whole life of the result set uses this size.
        rs.m_chunkSize = chunk;
        ASSERT_TRUE(rs.Open("SELECT t, by FROM longs"));
        rs.Move();
        CString s;
        CBinary bytes;
        ASSERT_TRUE(rs.GetFieldValue(nullptr, &s, FIELD_TEXT, "t"));
        ASSERT_TRUE(rs.GetFieldValue(nullptr, &bytes, FIELD_BINARY, "by"));
        // Length and content are checked apart. A terminator left between two pieces would be
        // counted in the length, but would cut short the text compared on the next line.
        EXPECT_EQ(s.GetLength(), 10000);
        EXPECT_EQ(std::string(s.GetText()), big);
        ASSERT_EQ(bytes.GetLength(), 10000);
        EXPECT_EQ(bytes.GetByteAt(0), 0xAA);
        EXPECT_EQ(bytes.GetByteAt(9999), 0xAA);
    }
}

TEST_P(RecordsetTest, MovePastTheEndSetsEofAndIsThenRefused)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT id FROM typed ORDER BY id"));
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_FALSE(rs.IsEOF());
    for (int row = 0; row < 3; ++row) {
        rs.Move();
        // The current record counts from zero and the record count is the number of rows read so
        // far, so after the second Move they are 1 and 2.
        EXPECT_EQ(rs.GetCurrentRecord(), row);
        EXPECT_EQ(rs.GetRecordCount(), row + 1);
        EXPECT_FALSE(rs.IsEOF());
    }
    // The fourth Move finds no row. It sets EOF but leaves the count at 3 and the current record
    // on the last row, index 2.
    rs.Move();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEndSeen());
    EXPECT_EQ(rs.GetRecordCount(), 3);
    // Once the cursor is closed under it, a call reaching the driver would fail.
    SQLCloseCursor(rs.GetHandle());
    rs.Move();
    EXPECT_TRUE(rs.GetErrorText().IsEmpty()) << rs.GetErrorText().GetText();
    EXPECT_EQ(rs.GetCurrentRecord(), 2);
}

TEST_P(RecordsetTest, ForwardOnlyRefusesOtherFetchTypes)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT id FROM typed ORDER BY id"));
    // The refused Move must not use up a row. The position stays at -1, before the first row, and
    // the plain Move that follows still delivers row 0.
    rs.Move(1, SQL_FETCH_FIRST);
    EXPECT_EQ(rs.GetCurrentRecord(), -1);
    rs.Move();
    EXPECT_EQ(rs.GetCurrentRecord(), 0);
}

TEST_P(RecordsetTest, CallerBindingsWithoutHolders)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT i4, t, f8, ts, b, by FROM typed ORDER BY id", kOpenForwardOnly, kRsExecuteDirect));
    int32_t i = 0;
    CString s;
    double d = 0;
    SQL_TIMESTAMP_STRUCT ts{};
    uint8_t b = 0;
    CBinary bytes;
    // Bound after Open and before the first Move, so the columns are known and the targets are
    // filled by the fetch.
    rs.BindColumnLong(0, &i);
    rs.BindColumnText(1, &s);
    rs.BindColumnDouble(2, &d);
    rs.BindColumnTimestamp(3, &ts);
    rs.BindColumnBool(4, &b);
    rs.BindColumnBinary(5, &bytes);
    rs.BindColumnLong(99, &i);  // ignored
    rs.Move();
    // Six and not seven: the binding for column 99 was dropped without an error and without
    // touching i.
    EXPECT_EQ(rs.GetBoundCount(), 6);
    EXPECT_EQ(i, 123456);
    EXPECT_STREQ(s.GetText(), "Привет");
    EXPECT_EQ(d, 2.25);
    EXPECT_EQ(ts.year, 2024);
    EXPECT_EQ(ts.second, 5);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(bytes.ToHexString(), "0xFFFF01");
    // The bound string and binary still hold the values of row 1, so a NULL must empty them;
    // otherwise the old values would seem to belong to this row.
    rs.Move();  // NULL text: the fixed-up string is empty
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(bytes.GetLength(), 0);
}

TEST_P(RecordsetTest, CallerBindingsAsHolders)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT t, i4 FROM typed WHERE id = 1"));
    CString s;
    int32_t i = 0;
    rs.BindColumnText(0, &s);
    rs.BindColumnLong(1, &i);
    rs.Move();
    // In holder mode the bound count is -1 and not the number of bindings, yet the caller's
    // variables are filled by Move all the same.
    EXPECT_EQ(rs.GetBoundCount(), -1);
    EXPECT_STREQ(s.GetText(), "Привет");
    EXPECT_EQ(i, 123456);
}

TEST_P(RecordsetTest, AutomaticBindingWithoutHolders)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT i4, t, by FROM typed ORDER BY id", kOpenForwardOnly, kRsAutoBind | kRsExecuteDirect));
    rs.Move();
    // The test binds nothing itself; the count of 3 shows that each selected column was bound
    // automatically. The values are then fetched with the ordinary readers.
    EXPECT_EQ(rs.GetBoundCount(), 3);
    int32_t i = 0;
    CString s;
    EXPECT_TRUE(rs.GetColumnLong(0, i));
    EXPECT_TRUE(rs.GetColumnText(1, s));
    EXPECT_EQ(i, 123456);
    EXPECT_STREQ(s.GetText(), "Привет");
    EXPECT_STREQ(Text(rs, "by").GetText(), "0xFFFF01");
}

TEST_P(RecordsetTest, CommentsAreBlankedToTheEndOfTheLine)
{
    // Line ends of either kind end a comment; hyphens inside a literal stay.
    for (const char* sql : {"SELECT 'a' AS x -- first\n, '--kept' AS y FROM typed WHERE id = 1",
                            "SELECT 'a' AS x -- first\r\n, '--kept' AS y FROM typed WHERE id = 1",
                            "SELECT 'a' AS x -- first\r, '--kept' AS y FROM typed WHERE id = 1 -- last"}) {
        SCOPED_TRACE(sql);
        CRecordset rs(&db());
        ASSERT_TRUE(rs.Open(sql)) << rs.GetErrorText().GetText();
        // Two columns prove that the text after the comment survived. If a lone carriage return
        // did not end the comment, the second column and the FROM clause would be blanked with it.
        // The comment at the end of the last case has no line end at all and runs to the end of
        // the text.
        ASSERT_EQ(rs.GetColumnCount(), 2);
        rs.Move();
        EXPECT_STREQ(Text(rs, "y").GetText(), "--kept");
    }
}

TEST_P(RecordsetTest, BracketedNamesAndFindColumn)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT [vc] AS [Сумма], [i4] FROM [typed] WHERE [id] = 1")) << rs.GetErrorText().GetText();
    // Names are compared without regard to case, for Cyrillic letters as well as Latin ones. The
    // alias was written "Сумма" and is found as "СУММА" here and as "сумма" below.
    EXPECT_EQ(rs.FindColumn("СУММА"), 0);
    EXPECT_EQ(rs.FindColumn("I4"), 1);
    EXPECT_EQ(rs.FindColumn("nosuch"), -1);
    ASSERT_NE(rs.GetColumnInfo(1), nullptr);
    EXPECT_EQ(rs.GetColumnInfo(2), nullptr);
    EXPECT_EQ(rs.GetColumnInfo(-1), nullptr);
    rs.Move();
    EXPECT_STREQ(Text(rs, "сумма").GetText(), "abc");
}

TEST_P(RecordsetTest, ReopenWithoutTextRunsTheStoredSql)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT id FROM typed WHERE id = 3"));
    rs.Move();
    // Only one row matches, so the second Move reaches the end.
    rs.Move();
    ASSERT_TRUE(rs.IsEOF());
    // A null text repeats the SQL stored by the first Open. The EOF state of the finished run must
    // be cleared, since a Move at EOF is refused and would not fetch the row again.
    ASSERT_TRUE(rs.Open(nullptr)) << rs.GetErrorText().GetText();
    rs.Move();
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_STREQ(Text(rs, "id").GetText(), "3");
}

TEST_P(RecordsetTest, MissingColumn)
{
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT id FROM typed WHERE id = 1"));
    rs.Move();
    CString s;
    EXPECT_FALSE(rs.GetFieldValue(nullptr, &s, FIELD_TEXT, "x"));
    EXPECT_STREQ(rs.GetErrorText().GetText(), "Field 'x' not found");
    // By index there is no name to search for: position 5 lies outside the single column of the
    // result.
    EXPECT_FALSE(rs.GetFieldValue(nullptr, &s, FIELD_TEXT, nullptr, 5));
}

TEST_P(RecordsetTest, SyntaxErrorIsReportedToTheLog)
{
    CRecordset rs(&db());
    const char* sql = "SELEC id FROM typed";
    EXPECT_FALSE(rs.Open(sql));
    EXPECT_TRUE(Contains(rs.GetErrorText(), "syntax error")) << rs.GetErrorText().GetText();
    EXPECT_STREQ(rs.GetSQL().GetText(), sql);
    // One state line per diagnostic record, the message's bracketed prefixes as its origin.
    if (std::string(GetParam()) == "sqlite") {
        EXPECT_STREQ(rs.GetStateText().GetText(), "State:HY000,Native:1,Origin:[SQLite]\n");
        EXPECT_STREQ(rs.GetErrorText().GetText(), "near \"SELEC\": syntax error (1)\n");
    } else {
        // Messages of this driver carry no bracketed prefixes, so the origin is empty. The state
        // is the server's own code for a syntax error.
        EXPECT_STREQ(rs.GetStateText().GetText(), "State:42601,Native:1,Origin:\n");
    }
    EXPECT_FALSE(rs.IsExecuted());
    // A failed Open leaves no statement handle behind, but the SQL and both texts stay readable
    // for the caller.
    EXPECT_EQ(rs.GetHandle(), nullptr);
    EXPECT_NE(log->entries.find("Ошибка открытия набора данных\r\n"), std::string::npos);
    EXPECT_NE(log->entries.find(std::string("SQL предложение:\r\n") + sql + "\r\n"), std::string::npos);
    EXPECT_EQ(log->shown, 0);  // quiet: no message box
}

TEST_P(RecordsetTest, ExecuteNoResult)
{
    CRecordset rs(&db());
    ASSERT_TRUE(db().ExecuteSQL("CREATE TABLE IF NOT EXISTS noresult (a int)"));
    EXPECT_TRUE(rs.ExecuteNoResult("INSERT INTO noresult VALUES (1)", "title"));
    EXPECT_TRUE(rs.IsExecuted());
    // A statement without a result set sets BOF and EOF together, which is how an empty record set
    // is told from one standing on a row.
    EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
    EXPECT_TRUE(log->entries.empty());

    EXPECT_FALSE(rs.ExecuteNoResult("INSERT INTO nosuch_table VALUES (1)", "Запись не удалась"));
    EXPECT_NE(log->entries.find("Запись не удалась\r\n"), std::string::npos);
    EXPECT_NE(log->entries.find("nosuch_table"), std::string::npos);
    log->entries.clear();
    // With the last argument true the failure goes only to the caller: the return value is false
    // and nothing is written to the log.
    EXPECT_FALSE(rs.ExecuteNoResult("INSERT INTO nosuch_table VALUES (1)", "title", false, true));
    EXPECT_TRUE(log->entries.empty());
    // The record set opens normally afterwards.
    ASSERT_TRUE(rs.Open("SELECT count(*) AS n FROM noresult"));
}

TEST_P(RecordsetTest, GetFieldValueRunsItsOwnQuery)
{
    CRecordset rs(&db());
    CString s;
    int32_t n = 0;
    ASSERT_TRUE(rs.GetFieldValue("SELECT vc, i4 FROM typed WHERE id = 1", &s, FIELD_CHAR, "vc"));
    EXPECT_STREQ(s.GetText(), "abc");
    EXPECT_EQ(rs.GetHandle(), nullptr);  // the row stays in the holders
    // A null SQL text reads on from the row of the previous query, although its statement is
    // already freed, so one query can serve several columns.
    ASSERT_TRUE(rs.GetFieldValue(nullptr, &n, FIELD_INT, "i4"));
    EXPECT_EQ(n, 123456);
    EXPECT_FALSE(rs.GetFieldValue("SELECT nosuch FROM typed", &s, FIELD_TEXT));
    CRecordset fresh(&db());
    // This record set has no row kept from an earlier query, so there is nothing to read from and
    // the call fails.
    EXPECT_FALSE(fresh.GetFieldValue(nullptr, &s, FIELD_TEXT));  // nothing executed
}

TEST_P(RecordsetTest, TruncationWarningFailsTheCall)
{
    // Only general warnings pass; a value cut to its bound buffer (01004) fails the fetch.
    CRecordset rs(&db());
    ASSERT_TRUE(rs.Open("SELECT vc FROM typed WHERE id = 1", kOpenForwardOnly, kRsExecuteDirect));
    // "abc" needs four bytes with its terminator. Three bytes hold only "ab", so the driver cuts
    // the value and answers success with info.
    char buffer[3] = {};
    rs.BindColumnChars(0, buffer, sizeof buffer);
    rs.Move();
    // The failed fetch leaves BOF and EOF both set, so a loop that runs until EOF ends instead of
    // working with the shortened value.
    EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
    EXPECT_NE(std::string(rs.GetStateText().GetText()).find("State:01004"), std::string::npos)
        << rs.GetStateText().GetText();
}

TEST(RecordsetPostgres, InsertThenSelectOpensOnTheSelect)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    CRecordset rs(&db);
    // The first two statements return no columns, so Open has to step over their results to reach
    // the SELECT. Deleting the row first lets the test run again on a table that already holds it.
    ASSERT_TRUE(rs.Open("DELETE FROM param WHERE param = 'k1'; INSERT INTO param VALUES ('k1', 'v1');"
                        " SELECT value, param FROM param WHERE param = 'k1'"))
        << rs.GetErrorText().GetText();
    ASSERT_EQ(rs.GetColumnCount(), 2);
    EXPECT_STREQ(rs.GetColumnInfo(0)->name.GetText(), "value");
    rs.Move();
    EXPECT_STREQ(Text(rs, "value").GetText(), "v1");
}

// An UPDATE that touches no row answers SQL_NO_DATA: the open succeeds with
// nothing to read, also when the statement returns columns, and a batch
// still opens on its later SELECT.
TEST(RecordsetPostgres, UpdateOfNoRowOpensEmpty)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    for (const char* sql : {"UPDATE param SET value = 'x' WHERE param = 'no such'",
                            "UPDATE param SET value = 'x' OUTPUT INSERTED.value WHERE param = 'no such'"}) {
        CRecordset rs(&db);
        ASSERT_TRUE(rs.Open(sql)) << sql << ": " << rs.GetErrorText().GetText();
        // The second statement would return a column through its OUTPUT clause, but the column
        // count is 0 there too. Callers cannot count on column descriptions after an update that
        // matched nothing.
        EXPECT_EQ(rs.GetColumnCount(), 0) << sql;
    }
    CRecordset rs(&db);
    ASSERT_TRUE(rs.Open("UPDATE param SET value = 'x' WHERE param = 'no such'; SELECT 5 AS five"))
        << rs.GetErrorText().GetText();
    ASSERT_EQ(rs.GetColumnCount(), 1);
    rs.Move();
    EXPECT_STREQ(Text(rs, "five").GetText(), "5");
}

TEST(RecordsetPostgres, ScrollingFollowsThePositionTable)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    CRecordset rs(&db);
    ASSERT_TRUE(rs.Open("SELECT g AS id FROM generate_series(1, 3) g", kOpenSnapshot, kRsReadRows))
        << rs.GetErrorText().GetText();
    // Absolute positions count from 1, the current record from 0: ABSOLUTE 2 gives 1. LAST and
    // ABSOLUTE -1 find the row with id 3, but their index is reported as undefined, and a PRIOR
    // from there stays undefined. The second RELATIVE runs past the end: EOF is set and the index
    // stays 2, so the PRIOR after it lands on the last row again with the index unchanged.
    const struct {
        int16_t type;
        int32_t n;
        int32_t current;  // -2: undefined
        int32_t id;       // 0: no row (BOF or EOF)
        bool bof, eof;
    } steps[] = {
        {SQL_FETCH_FIRST, 1, 0, 1, false, false},      {SQL_FETCH_NEXT, 1, 1, 2, false, false},
        {SQL_FETCH_LAST, 1, -2, 3, false, false},  // the end was not seen yet
        {SQL_FETCH_PRIOR, -1, -2, 2, false, false},    {SQL_FETCH_ABSOLUTE, 2, 1, 2, false, false},
        {SQL_FETCH_RELATIVE, 1, 2, 3, false, false},   {SQL_FETCH_RELATIVE, 1, 2, 0, false, true},
        {SQL_FETCH_PRIOR, -1, 2, 3, false, false},  // from EOF the current row stays
        {SQL_FETCH_ABSOLUTE, -1, -2, 3, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << "fetch type " << step.type << " n " << step.n);
        // The steps build on each other, each starting where the last one ended, so their order in
        // the table matters.
        rs.Move(step.n, step.type);
        EXPECT_EQ(rs.GetCurrentRecord(), step.current);
        EXPECT_EQ(rs.IsBOF(), step.bof);
        EXPECT_EQ(rs.IsEOF(), step.eof);
        if (step.id) {
            int32_t id = 0;
            EXPECT_TRUE(rs.GetFieldValue(nullptr, &id, FIELD_INT, "id"));
            EXPECT_EQ(id, step.id);
        }
    }
}

TEST(RecordsetPostgres, GeneralWarningsAndNoticesPass)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    CRecordset rs(&db);
    for (const char* sql : {"DO $$BEGIN RAISE WARNING 'w'; END$$", "DO $$BEGIN RAISE NOTICE 'n'; END$$"}) {
        SCOPED_TRACE(sql);
        EXPECT_TRUE(rs.ExecuteNoResult(sql, "title")) << rs.GetErrorText().GetText();
        // The driver's return code is kept as it came, even though the call counts as a success. A
        // value cut short in TruncationWarningFailsTheCall answers with info too but fails, so the
        // state decides and not the return code.
        EXPECT_EQ(rs.GetLastReturn(), SQL_SUCCESS_WITH_INFO);
    }
}

TEST(RecordsetPostgres, RollbackOnErrorEndsTheTransaction)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    ASSERT_TRUE(db.ExecuteSQL("DROP TABLE IF EXISTS rolled; CREATE TABLE rolled (a int)"));
    // With autocommit off the first INSERT stays in an open transaction, so there is something to
    // roll back when the second one fails.
    SQLSetConnectAttr(db.GetHandle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    CRecordset rs(&db);
    EXPECT_TRUE(rs.ExecuteNoResult("INSERT INTO rolled VALUES (1)", "t"));
    // The third argument asks for the rollback on error, and the fourth keeps the failure out of
    // the log.
    EXPECT_FALSE(rs.ExecuteNoResult("INSERT INTO nosuch VALUES (1)", "t", true, true));
    SQLSetConnectAttr(db.GetHandle(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    // Starts at -1, so the expected 0 must come from the query.
    int32_t n = -1;
    ASSERT_TRUE(rs.GetFieldValue("SELECT count(*) FROM rolled", &n, FIELD_INT)) << rs.GetErrorText().GetText();
    EXPECT_EQ(n, 0);
}

TEST(RecordsetClass, RecordsetsWithoutConnection)
{
    // Created through the class description, which passes no connection. Such an object must
    // refuse each operation that needs one, and must also bear a Move with nothing open.
    CObject* made = CG_RUNTIME_CLASS(CRecordsetEx)->CreateObject();
    ASSERT_NE(made, nullptr);
    auto* rs = static_cast<CRecordsetEx*>(made);
    EXPECT_TRUE(rs->IsKindOf(CG_RUNTIME_CLASS(CRecordset)));
    EXPECT_EQ(rs->GetDatabase(), nullptr);
    EXPECT_FALSE(rs->Open("SELECT 1"));
    EXPECT_FALSE(rs->ExecuteNoResult("SELECT 1", "t", false, true));
    CString s;
    EXPECT_FALSE(rs->GetFieldValue("SELECT 1", &s, FIELD_TEXT));
    rs->Move();
    // CreateObject hands over ownership, so the test deletes the object itself.
    delete rs;
}

}  // namespace
