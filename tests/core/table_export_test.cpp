// ExportToDatabase on real drivers: the INSERT texts, batches, lists and
// failures, read back through a plain ODBC session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;
using testsupport::Rows;

bool Contains(const CString& text, const char* part)
{
    return std::strstr(text.GetText(), part) != nullptr;
}

// The counter keeps paths apart within the process, so tables made by different tests do not share
// a file.
std::string NewPath(const char* name)
{
    static int counter = 0;
    return testsupport::TempDir() + "/" + name + std::to_string(++counter);
}

struct Target {
    const char* name;
    std::string connect;
};

// (id int, name char, amount double, born datetime, flag logical) with
// three rows; the second one deleted.
void MakeSource(CTable& t)
{
    // The path and the field list travel in one string; true asks for a memory table. A failed
    // ASSERT here leaves only this helper, and the calling test runs on with the failure recorded.
    ASSERT_EQ(
        t.Create((NewPath("export") + "(id int, name char, amount double, born datetime, flag logical)").c_str(), true),
        0);
    // The values cover an apostrophe, Cyrillic text, a negative fraction, an empty date and years
    // on both sides of 2000.
    struct {
        int id;
        const char* name;
        double amount;
        CDateTime born;
        int flag;
    } rows[] = {
        {1, "O'Neil", 12.5, CDateTime(MakeDate(1945, 3, 5), 10 * kMsPerHour + 20 * kMsPerMinute + 30 * kMsPerSecond),
         1},
        {2, "deleted", 0, CDateTime(), 0},
        {3, "Иванов", -0.25, CDateTime(MakeDate(2049, 12, 31), 0), 0},
    };
    for (auto& r : rows) {
        // The new blank record becomes the current one, and the setters below write into it.
        ASSERT_EQ(t.AppendBlank(), 0);
        t.SetFieldInt(0, r.id);
        t.SetFieldText(1, r.name);
        t.SetFieldDouble(2, r.amount);
        t.SetFieldDateTime(3, r.born);
        t.SetFieldInt(4, r.flag);
    }
    // Records count from 0, so this is the row with id 2. A deleted record keeps its place in the
    // table, and the export has to pass over it.
    t.Go(1);
    ASSERT_EQ(t.Delete(), 0);
}

// The parameter names the driver, and each TEST_P below runs once for each name in the
// instantiation.
class TableExport : public testing::TestWithParam<const char*> {
protected:
    bool IsPostgres() const { return std::strcmp(GetParam(), "postgres") == 0; }
    std::string Connect() const
    {
        static const std::string sqlite = testsupport::SqliteConnect(testsupport::TempDir() + "/export.sqlite");
        return IsPostgres() ? testsupport::PgConnect() : sqlite;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db.OpenEx(Connect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
        if (IsPostgres()) {
            // The export writes dates with the day first, so the server session must read
            // 05.03.1945 as 5 March and not as 3 May.
            ASSERT_TRUE(db.ExecuteSQL("SET DATEFORMAT dmy")) << db.GetErrorText().GetText();
        }
        // The result is ignored because the table does not exist on a first run.
        db.ExecuteSQL("DROP TABLE export_t");
        // In SQLite the date column is plain text, so it returns the literal exactly as the export
        // sent it. That is why the expected dates differ between the drivers.
        std::string born = IsPostgres() ? "timestamp" : "text";
        ASSERT_TRUE(db.ExecuteSQL(
            ("CREATE TABLE export_t (id int, name varchar(40), amount float, born " + born + ", flag int)").c_str()))
            << db.GetErrorText().GetText();
    }
    // Reads through a second connection, so the rows must really have reached the database and not
    // just the exporting session. ORDER BY id makes the row order fixed.
    Rows Read(const char* columns)
    {
        OdbcSession session(Connect());
        auto result = session.Run(std::string("SELECT ") + columns + " FROM export_t ORDER BY id");
        EXPECT_TRUE(result.ok) << result.error;
        return result.rows;
    }
    CDatabase db;
};

TEST_P(TableExport, WritesLiveRowsThatReadBackEqual)
{
    CTable t;
    MakeSource(t);
    // The SQLite driver takes one statement per call: the batch is split.
    ASSERT_TRUE(t.ExportToDatabase("export_t", &db, 1000)) << t.GetErrorText().GetText();
    // Only ids 1 and 3 may come back, as record 1 is deleted.
    Rows rows = Read("id, name, amount, flag");
    EXPECT_EQ(rows, (Rows{{"1", "O'Neil", "12.5", "1"}, {"3", "Иванов", "-0.25", "0"}}));
    // Dates keep their century.
    rows = Read(IsPostgres() ? "to_char(born, 'YYYY-MM-DD HH24:MI:SS')" : "born");
    Rows expect = IsPostgres() ? Rows{{"1945-03-05 10:20:30"}, {"2049-12-31 00:00:00"}}
                               : Rows{{"05.03.1945 10:20:30"}, {"31.12.2049 00:00:00"}};
    EXPECT_EQ(rows, expect);
}

TEST_P(TableExport, IncludeAndExcludeLists)
{
    CTable t;
    MakeSource(t);
    // The include list leaves id, name and flag; the exclude list then removes flag although it is
    // written in capitals. Amount was not listed either, so both columns stay NULL in the new
    // rows.
    ASSERT_TRUE(t.ExportToDatabase("export_t", &db, 1, "id name flag", "FLAG")) << t.GetErrorText().GetText();
    EXPECT_EQ(Read("id, name, amount, flag"),
              (Rows{{"1", "O'Neil", "<null>", "<null>"}, {"3", "Иванов", "<null>", "<null>"}}));
}

TEST_P(TableExport, FailingBatchStopsWithTheServerText)
{
    CTable t;
    MakeSource(t);
    // Batches of one statement: the failing statement alone is reported.
    EXPECT_FALSE(t.ExportToDatabase("no_such_table", &db, 1));
    EXPECT_FALSE(t.GetErrorText().IsEmpty());
    EXPECT_TRUE(Contains(t.GetErrorText(), "no_such_table")) << t.GetErrorText().GetText();
    // GetSqlText keeps the statement that failed. It shows the literal forms: the apostrophe
    // doubled, eight decimals for a double, the day first in a date, and a semicolon at the end.
    EXPECT_TRUE(Contains(t.GetSqlText(), "VALUES (1,'O''Neil',12.50000000,'05.03.1945 10:20:30',1);"))
        << t.GetSqlText().GetText();
    // The export stops at the first failing batch, so the statement for the third row is not in
    // the text.
    EXPECT_FALSE(Contains(t.GetSqlText(), "VALUES (3,"));

    // One large batch: both statements in one text where the driver takes
    // several per call; SQLite's takes one, so the first fails alone.
    CTable u;
    MakeSource(u);
    EXPECT_FALSE(u.ExportToDatabase("no_such_table", &db, 1 << 20));
    EXPECT_TRUE(Contains(u.GetSqlText(), "(1,'O''Neil'")) << u.GetSqlText().GetText();
    // The two statements follow each other with nothing between them, so finding the joined text
    // proves they went out together. On SQLite it must be absent.
    EXPECT_EQ(Contains(u.GetSqlText(), ");INSERT INTO no_such_table(id,name,amount,born,flag) VALUES (3,"),
              IsPostgres())
        << u.GetSqlText().GetText();

    CTable closed;
    // A table that was never created fails even though the database is open and export_t exists.
    EXPECT_FALSE(closed.ExportToDatabase("export_t", &db, 1));
    EXPECT_FALSE(u.ExportToDatabase("export_t", nullptr, 1));  // no database of its own
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableExport, testing::Values("sqlite", "postgres"));

TEST(TableExport, InsertTextOfTheExample)
{
    // The exact text sent for (id int, name char) = (1, O'Neil).
    CTable t;
    ASSERT_EQ(t.Create((NewPath("example") + "(id int, name char)").c_str(), true), 0);
    t.AppendBlank();
    t.SetFieldInt(0, 1);
    t.SetFieldText(1, "O'Neil");
    CDatabase db;
    ASSERT_TRUE(
        db.OpenEx(testsupport::SqliteConnect(testsupport::TempDir() + "/example.sqlite").c_str(), kOpenNoOdbcDialog));
    // Nothing creates a table t in this database, so the export fails and leaves its statement to
    // be inspected.
    EXPECT_FALSE(t.ExportToDatabase("t", &db, 1));
    EXPECT_STREQ(t.GetSqlText(), "INSERT INTO t(id,name) VALUES (1,'O''Neil');");
    // A null include list means all fields. The statement of the previous call must be gone, since
    // the whole text is compared.
    EXPECT_FALSE(t.ExportToDatabase("t", &db, 1, nullptr, "id"));
    EXPECT_STREQ(t.GetSqlText(), "INSERT INTO t(name) VALUES ('O''Neil');");

    // Binary values are hexadecimal literals.
    CTable b;
    ASSERT_EQ(b.Create((NewPath("example") + "(id int, data binary, empty binary)").c_str(), true), 0);
    b.AppendBlank();
    // The length is passed because the first byte is zero and would end a C string. Fields never
    // set are written as 0 and as 0x, the empty binary.
    b.SetFieldBinary(1, CBinary("\x00\xAB\x27", 3));
    EXPECT_FALSE(b.ExportToDatabase("t", &db, 1));
    EXPECT_STREQ(b.GetSqlText(), "INSERT INTO t(id,data,empty) VALUES (0,0x00AB27,0x);");
}

}  // namespace

namespace {

// Binary values reach PostgreSQL as bytea and read back byte for byte.
TEST(TableExportBinary, ReadsBackEqualOnPostgres)
{
    OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(
        session.Run("DROP TABLE IF EXISTS export_bin; CREATE TABLE export_bin (id int, data bytea, empty bytea)").ok);
    CTable b;
    ASSERT_EQ(b.Create((NewPath("bin") + "(id int, data binary, empty binary)").c_str(), true), 0);
    b.AppendBlank();
    b.SetFieldInt(0, 7);
    // A zero byte, the apostrophe's code 27 and a byte above 127 are the values that careless
    // quoting or text conversion would damage.
    b.SetFieldBinary(1, CBinary("\x00\xAB\x27\xFF", 4));
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    ASSERT_TRUE(b.ExportToDatabase("export_bin", &db, 100)) << b.GetSqlText();
    // Hex text makes the bytes comparable as a string. A length of 0 also tells an empty value
    // from NULL, which would not read as "0".
    const auto r = session.Run("SELECT id, encode(data, 'hex'), length(empty) FROM export_bin");
    ASSERT_TRUE(r.ok) << r.error;
    // An ASSERT, because the next line reads the first row.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], (std::vector<std::string>{"7", "00ab27ff", "0"}));
}

}  // namespace
