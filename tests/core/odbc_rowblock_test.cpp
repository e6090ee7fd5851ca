// Rows fetched in blocks of bound columns come back exactly as rows read one
// value at a time with SQLGetData: the same queries over every column type,
// NULLs, texts and binaries longer than a block's element, and results
// longer than one block, through record sets, tables and data cursors, on
// PostgreSQL and SQLite.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "support/pg_cluster.h"

namespace {

// Fills one table of 1300 rows in each of two databases, then reads it back through three kinds of
// reader. Each test hands ExpectSameBothWays a function that turns everything it reads into one
// string; the function runs with m_rowBlocks off, then on, and the two strings must match.
// RowValues derives a row from its number alone, so both databases start from the same pattern.
// The two connections are static and shared by the tests, which only read the table once the
// suite's setup has changed it.
constexpr int kRows = 1300;  // more than one block of the narrowest rows

// A long text of n characters, Cyrillic and digits, different per row.
std::string LongText(int row, int n)
{
    std::string s;
    while (static_cast<int>(s.size()) < n)
        s += "Строка " + std::to_string(row) + "; ";
    s.resize(static_cast<size_t>(n));
    return s;
}

// Two hex digits for each of n bytes, so row 1 with n = 3 gives "1f262d" (31, 38, 45). The mask
// keeps each value within two digits, which with the terminator just fill b. With n = 0 the result
// is empty, which RowValues uses for zero-length binaries.
std::string Hex(int row, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", (row * 31 + i * 7) & 0xFF);
        s += b;
    }
    return s;
}

// One row's VALUES item: every column type, NULLs by pattern, long values
// now and then.
std::string RowValues(int g, bool pg)
{
    // The divisors used below (6, 7, 11, 13, 17, 19, 23, 29, 31) share no factors, and the largest
    // product of two is 899. Within 1300 rows every pair of nullable columns is therefore inserted
    // as NULL together at least once; row 77, for one, has both i2 and i8 NULL.
    auto nullOr = [&](int every, const std::string& value) { return g % every == 0 ? std::string("NULL") : value; };
    // The test for 97 comes first, so row 485, divisible by both 97 and 5, gets the long text. The
    // empty strings are there to be told apart from NULL.
    std::string text = g % 97 == 0 ? LongText(g, 5000 + g) : g % 5 == 0 ? std::string() : "текст " + std::to_string(g);
    std::string shortText = "v" + std::to_string(g % 1000);
    // Rows divisible by 89 get 6000 bytes, the others 0 to 3, so row 4 holds an empty binary
    // rather than a NULL.
    const int blobBytes = g % 89 == 0 ? 6000 : g % 4;
    const std::string blob = pg ? "'\\x" + Hex(g, blobBytes) + "'::bytea" : "x'" + Hex(g, blobBytes) + "'";
    char stamp[40];
    // The day stops at 28, which keeps the date valid in every month. Row 1 gives '2001-02-02
    // 01:01:07'; the quotes are already in the buffer, so none are added below.
    std::snprintf(stamp, sizeof stamp, "'20%02d-%02d-%02d %02d:%02d:%02d'", g % 50, g % 12 + 1, g % 28 + 1, g % 24,
                  g % 60, (g * 7) % 60);
    // The order must follow CREATE TABLE, because the INSERT names no columns. i2 stays within
    // -150 to 149, while i8 passes the 32-bit range from row 307 on. PostgreSQL does not take a
    // bare 1 or 0 for a bool column, hence true and false there.
    return "(" + std::to_string(g) + "," + nullOr(7, std::to_string(g % 300 - 150)) + "," +
           nullOr(11, std::to_string(static_cast<long long>(g) * 7000003LL)) + "," +
           nullOr(6, std::to_string(g) + "." + std::to_string(g % 10000)) + "," + nullOr(13, std::to_string(g * 0.37)) +
           "," + nullOr(17, pg ? (g % 2 ? "true" : "false") : (g % 2 ? "1" : "0")) + "," + nullOr(19, blob) + "," +
           nullOr(23, "'" + text + "'") + "," + nullOr(29, "'" + shortText + "'") + "," + nullOr(31, stamp) + ")";
}

class RowBlockTest : public ::testing::TestWithParam<const char*> {
protected:
    // Runs once for the whole suite, so both tables are built whichever driver a test is about to
    // use.
    static void SetUpTestSuite()
    {
        pg = new CDatabase;
        ASSERT_TRUE(pg->OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << pg->GetErrorText().GetText();
        sqlite = new CDatabase;
        ASSERT_TRUE(sqlite->OpenEx(testsupport::SqliteConnect(testsupport::TempDir() + "/blocks.sqlite").c_str(),
                                   kOpenNoOdbcDialog));
        for (CDatabase* db : {pg, sqlite}) {
            const bool isPg = db == pg;
            ASSERT_TRUE(db->ExecuteSQL("DROP TABLE IF EXISTS blocks")) << db->GetErrorText().GetText();
            ASSERT_TRUE(db->ExecuteSQL(
                isPg ? "CREATE TABLE blocks (id int, i2 int2, i8 int8, n numeric(19,4), f8 float8, b bool, by bytea,"
                       " t text, vc varchar(10), ts timestamp)"
                     : "CREATE TABLE blocks (id int, i2 smallint, i8 bigint, n numeric(19,4), f8 float, b bit,"
                       " by blob, t text, vc varchar(10), ts timestamp)"))
                << db->GetErrorText().GetText();
            // Thirteen INSERT statements of 100 rows each. The second condition of the inner loop
            // matters if kRows stops being a multiple of 100.
            for (int first = 1; first <= kRows; first += 100) {
                std::string sql = "INSERT INTO blocks VALUES ";
                for (int g = first; g < first + 100 && g <= kRows; ++g)
                    sql += (g == first ? "" : ",") + RowValues(g, isPg);
                ASSERT_TRUE(db->ExecuteSQL(sql.c_str())) << db->GetErrorText().GetText();
            }
        }
        // SQLite keeps what it is given: texts longer than the declared
        // width, and texts and reals in integer columns.
        ASSERT_TRUE(sqlite->ExecuteSQL("UPDATE blocks SET vc = 'longer than ten ' || id WHERE id % 37 = 0"));
        // SQLite's integer affinity converts only what it can without loss, so 'abc' stays text
        // and the 2.75 below stays a real. No id up to 1300 divides by both 41 and 43, so neither
        // update overwrites the other.
        ASSERT_TRUE(sqlite->ExecuteSQL("UPDATE blocks SET i2 = 'abc' WHERE id % 41 = 0"));
        ASSERT_TRUE(sqlite->ExecuteSQL("UPDATE blocks SET i2 = 2.75 WHERE id % 43 = 0"));
        // Too big for 32 bits in a column declared int. The row also moves from the middle of the
        // ORDER BY id result to its very end; the row count stays the same.
        ASSERT_TRUE(sqlite->ExecuteSQL("UPDATE blocks SET id = 9000000000 WHERE id = 600"));
    }
    static void TearDownTestSuite()
    {
        // Deleting a null pointer does nothing, so this also works if setup stopped before sqlite
        // was created.
        delete pg;
        delete sqlite;
    }
    CDatabase& db() { return std::string(GetParam()) == "pg" ? *pg : *sqlite; }

    // What a reader renders, with blocks off and on.
    void ExpectSameBothWays(const std::function<std::string(CDatabase&)>& read, size_t atLeast = 100000)
    {
        // The flag lives on the shared connection and stays true after a test, so it is set before
        // each read rather than assumed.
        db().m_rowBlocks = false;
        const std::string single = read(db());
        db().m_rowBlocks = true;
        const std::string blocks = read(db());
        // Two empty or cut-off results would also be equal; the minimum length rules that out.
        ASSERT_GT(single.size(), atLeast);
        EXPECT_EQ(single, blocks);
    }

    static CDatabase* pg;
    static CDatabase* sqlite;
};

CDatabase* RowBlockTest::pg = nullptr;
CDatabase* RowBlockTest::sqlite = nullptr;

INSTANTIATE_TEST_SUITE_P(Drivers, RowBlockTest, ::testing::Values("pg", "sqlite"));

// Without ORDER BY a server may return rows in another order on each run, and the two strings
// could differ for that reason alone.
constexpr const char* kQuery = "SELECT id, i2, i8, n, f8, b, by, t, vc, ts FROM blocks ORDER BY id";
// Fixed-size values only: blocks of many rows on every driver.
constexpr const char* kNumbersQuery = "SELECT id, i2, i8, n, f8, b, ts FROM blocks ORDER BY id";

// The type number is put in front so that values of different types that print alike still count
// as different. Binaries are written as hex, which shows every byte.
std::string Render(const CEvalValue& v)
{
    CString text;
    if (v.GetType() == kEvalBinary)
        text = v.m_value.bin->ToHexString();
    else
        v.Format(text, 8);
    return std::to_string(v.GetType()) + ":" + text.GetText();
}

TEST_P(RowBlockTest, RecordsetValuesAreTheSame)
{
    ExpectSameBothWays([](CDatabase& db) {
        CRecordset rs(&db);
        EXPECT_TRUE(rs.Open(kQuery)) << rs.GetErrorText().GetText();
        std::string out;
        int rows = 0;
        for (rs.Move(); !rs.IsEOF(); rs.Move()) {
            ++rows;
            for (int i = 0; i < rs.GetColumnCount(); ++i) {
                // Outputs start from recognisable values, so a getter that leaves its output alone
                // one way and clears it the other shows up in the string. Each column is read nine
                // times in several types, fitting or not, which compares the conversions too.
                CString text("unset");
                int32_t integer = -1;
                double real = -1;
                CDateTime when;
                CBinary bytes;
                const bool hasText = rs.GetColumnText(i, text);
                const bool hasReal = rs.GetColumnDouble(i, real);
                rs.GetFieldValue(nullptr, &integer, FIELD_INT, nullptr, i);
                rs.GetFieldValue(nullptr, &when, FIELD_DATETIME, nullptr, i);
                rs.GetFieldValue(nullptr, &bytes, FIELD_BINARY, nullptr, i);
                // Neither 0 nor 1, so an untouched flag cannot pass for a real one.
                uint8_t flag = 9;
                int32_t whole = -7;
                CDateTime stamp(2000u << 16 | 1u << 8 | 1u, 5);
                CBinary blob;
                blob.Assign("unset", 5);
                const bool hasFlag = rs.GetColumnBool(i, flag);
                const bool hasWhole = rs.GetColumnLong(i, whole);
                const bool hasStamp = rs.GetColumnDateTime(i, stamp);
                const bool hasBlob = rs.GetColumnBinary(i, blob);
                out += std::to_string(hasFlag) + std::to_string(flag) + "|" + std::to_string(hasWhole) +
                       std::to_string(whole) + "|" + std::to_string(hasStamp) + std::to_string(stamp.date) + "." +
                       std::to_string(stamp.time) + "|" + std::to_string(hasBlob) + blob.ToHexString().GetText() + "|";
                out += std::to_string(hasText) + text.GetText() + "|" + std::to_string(hasReal) + std::to_string(real) +
                       "|" + std::to_string(integer) + "|" + std::to_string(when.date) + "." +
                       std::to_string(when.time) + "|" + bytes.ToHexString().GetText() + "\n";
            }
        }
        EXPECT_EQ(rows, kRows);
        // The state left after the last row is compared as well, both return code and error text.
        out += "last " + std::to_string(rs.GetLastReturn()) + " " + rs.GetErrorText().GetText();
        return out;
    });
}

TEST_P(RowBlockTest, ContextTablesAreTheSame)
{
    for (const char* query : {kQuery, kNumbersQuery})
        ExpectSameBothWays([&](CDatabase& db) {
            CTable table;
            EXPECT_TRUE(table.CreateFromQuery(query, &db, nullptr, true)) << table.GetErrorText().GetText();
            std::string out;
            // Field names go first, so a difference in the columns themselves is also caught.
            for (int i = 0; i < table.GetFieldCount(); ++i)
                out += std::string(table.GetFieldName(i).GetText()) + " ";
            out += "\n";
            table.BeginScan();
            int rows = 0;
            while (table.ScanNext()) {
                ++rows;
                for (int i = 0; i < table.GetFieldCount(); ++i) {
                    CEvalValue v;
                    table.GetFieldAsValue(i, &v);
                    out += Render(v) + "|";
                }
                out += "\n";
            }
            EXPECT_EQ(rows, kRows);
            return out;
        });
}

TEST_P(RowBlockTest, DataCursorsAreTheSame)
{
    ExpectSameBothWays([](CDatabase& db) {
        CDataCursor cursor;
        EXPECT_TRUE(cursor.CreateFromQuery(kQuery, &db)) << cursor.GetErrorText().GetText();
        std::string out = std::string(cursor.GetFieldNamesText().GetText()) + "\n";
        EXPECT_EQ(cursor.GetRecordCount(), kRows);
        // Rows are reached by position here, counting from 0, instead of by stepping to the end.
        for (int r = 0; r < cursor.GetRecordCount(); ++r) {
            cursor.Go(r, false);
            for (int i = 0; i < cursor.GetFieldCount(); ++i) {
                CEvalValue v;
                cursor.GetFieldValue(i, v);
                out += Render(v) + "|";
            }
            out += "\n";
        }
        return out;
    });
}

// A query that fails while its rows are made: the load fails with the
// server's text, whichever way the rows come.
TEST_P(RowBlockTest, FailingRowFailsTheLoad)
{
    // Row 700 lies well inside the result. PostgreSQL fails on casting 'x' to int, SQLite on abs
    // of the smallest 64-bit integer, whose positive does not fit. That number is written as a
    // subtraction because SQLite would read 9223372036854775808 as a real.
    const char* query =
        std::string(GetParam()) == "pg"
            ? "SELECT id, CAST(CASE WHEN id = 700 THEN 'x' ELSE '1' END AS int) AS k FROM blocks ORDER BY id"
            : "SELECT id, CASE WHEN id = 700 THEN abs(-9223372036854775807 - 1) ELSE id END AS k FROM blocks "
              "ORDER BY id";
    // The output is one short line, so the minimum length is lowered to 10. It includes the record
    // count, so whatever a failed load leaves in the table must also agree both ways.
    ExpectSameBothWays(
        [&](CDatabase& db) {
            CTable table;
            const bool ok = table.CreateFromQuery(query, &db, nullptr, true);
            std::string out =
                std::to_string(ok) + " " + std::to_string(table.GetRecCount()) + " " + table.GetErrorText().GetText();
            EXPECT_FALSE(ok);
            return out;
        },
        10);
}

}  // namespace
