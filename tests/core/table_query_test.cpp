// Tables filled from SQL queries on PostgreSQL and SQLite through ODBC:
// field types from column types, lists, failures and temporary files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;

// The preparation and the fixture must open the same database, so both take the path from here.
std::string SqliteFile()
{
    static const std::string file = testsupport::TempDir() + "/query.sqlite";
    return file;
}

// True when the path can be opened for reading.
bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Source tables on both servers: (id, name, amount, born, photo, flag).
void PrepareSources()
{
    // The sources are built once per process. The flag is set before the work, so a failed
    // preparation is not repeated: later tests go on and fail at their own queries.
    static bool done = false;
    if (done)
        return;
    done = true;
    OdbcSession pg(testsupport::PgConnect());
    ASSERT_TRUE(pg.connected()) << pg.error();
    // Row 1 has a value in every column, and row 2 has NULL everywhere but in id. The 3000
    // generated rows get ids from 101 to 3100, so "id < 100" picks just the first two.
    for (const char* sql : {
             "DROP TABLE IF EXISTS tq_people",
             "CREATE TABLE tq_people (id integer, name varchar(20), note text, amount double precision,"
             " big bigint, price numeric(10,2), born timestamp, photo bytea, flag smallint)",
             "INSERT INTO tq_people VALUES (1, 'O''Neil', 'long note', 1.5, 10000000000, 12.34,"
             " '1945-05-09 10:20:30', '\\x0102ff', 1)",
             "INSERT INTO tq_people VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "INSERT INTO tq_people SELECT g + 100, 'row' || g, NULL, g * 0.5, g, g, NULL, NULL, 0"
             " FROM generate_series(1, 3000) g",
         }) {
        // Each statement is run by itself, so a failure message names the one that broke.
        auto r = pg.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
    OdbcSession lite(testsupport::SqliteConnect(SqliteFile()));
    ASSERT_TRUE(lite.connected()) << lite.error();
    // The same pattern in small: one full row, then one with NULLs beside its id.
    for (const char* sql : {
             "DROP TABLE IF EXISTS people",
             "CREATE TABLE people (id integer, name varchar(20), amount double, photo blob, born timestamp)",
             "INSERT INTO people VALUES (7, 'Иванов', 2.25, x'00ff', '2001-02-03 04:05:06')",
             "INSERT INTO people VALUES (8, NULL, NULL, NULL, NULL)",
         }) {
        auto r = lite.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
}

class TableQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables must exist before any query, and the SQLite file is filled through its own
        // session before the fixture opens it.
        PrepareSources();
        ASSERT_TRUE(pg.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << pg.GetErrorText().GetText();
        ASSERT_TRUE(lite.OpenEx(testsupport::SqliteConnect(SqliteFile()).c_str(), kOpenNoOdbcDialog))
            << lite.GetErrorText().GetText();
    }
    CDatabase pg;
    CDatabase lite;
};

// A missing field gives -1, so the comparison fails with a message instead of reading the
// description of a field that is not there.
int FieldType(CTable& t, const char* name)
{
    int i = t.GetFieldIndex(name);
    return i < 0 ? -1 : t.GetFieldInfo(i)->type;
}

TEST_F(TableQuery, FieldsFollowTheColumnsOnPostgres)
{
    CTable t;
    ASSERT_TRUE(t.CreateFromQuery("SELECT id, name, note, amount, big, price, born, photo, flag"
                                  " FROM tq_people WHERE id < 100 ORDER BY id",
                                  &pg, nullptr, true))
        << t.GetErrorText().GetText();
    // The table remembers the database it was filled from; later calls with a null database rely
    // on that.
    EXPECT_EQ(t.GetDatabase(), &pg);
    ASSERT_EQ(t.GetRecCount(), 2);
    // A null second text skips the check for that column. The note column is tested apart because
    // its type depends on the driver.
    struct {
        const char* name;
        int type;
        const char* first;   // GetFieldText of record 0
        const char* second;  // of record 1 (NULLs)
    } cases[] = {
        {"id", FIELD_INT, "1", "2"},
        {"name", FIELD_CHAR, "O'Neil", ""},
        {"amount", FIELD_FLOAT, "1.50", "0.00"},  // the driver reports float8 as FLOAT
        {"big", FIELD_FLOAT, "10000000000.00", "0.00"},
        {"price", FIELD_FLOAT, "12.34", "0.00"},
        {"born", FIELD_DATETIME, "09.05.45", nullptr},
        {"photo", FIELD_BINARY, "0x0102FF", "0x"},
        {"flag", FIELD_INT, "1", "0"},
    };
    // Go loads a record, and GetFieldText then reads from it, so every read follows its own Go.
    // Float fields print two decimals: 1.5 becomes "1.50". The bigint value does not fit 32 bits
    // and arrives in a float field.
    for (const auto& c : cases) {
        EXPECT_EQ(FieldType(t, c.name), c.type) << c.name;
        t.Go(0);
        EXPECT_STREQ(t.GetFieldText(t.GetFieldIndex(c.name)).GetText(), c.first) << c.name;
        t.Go(1);
        if (c.second) {
            EXPECT_STREQ(t.GetFieldText(t.GetFieldIndex(c.name)).GetText(), c.second) << c.name;
        }
    }
    // The full date and time of 1945 survive.
    t.Go(0);
    // The field's text, 09.05.45, shows neither century nor time, so the value itself is fetched.
    CDateTime born;
    t.GetFieldInto(t.GetFieldIndex("born"), &born);
    EXPECT_EQ(born.date, MakeDate(1945, 5, 9));
    // Milliseconds from midnight: 10:20:30 is 37230 seconds, or 37230000.
    EXPECT_EQ(born.time, (10 * 3600 + 20 * 60 + 30) * 1000);
    t.Go(1);
    // The variable still holds the date of 1945, so a zero proves that the NULL overwrote it.
    t.GetFieldInto(t.GetFieldIndex("born"), &born);
    EXPECT_EQ(born.date, 0u) << "NULL gives the empty date";
    // A text column holds a text field or a char field, by the driver's type.
    EXPECT_TRUE(FieldType(t, "note") == FIELD_TEXT || FieldType(t, "note") == FIELD_CHAR);
    t.Go(0);
    EXPECT_STREQ(t.GetFieldText(t.GetFieldIndex("note")).GetText(), "long note");
}

TEST_F(TableQuery, FieldsFollowTheColumnsOnSqlite)
{
    CTable t;
    // The last column has an empty name, which a field list could not hold; the table calls it
    // Expr.
    ASSERT_TRUE(t.CreateFromQuery("SELECT id, name, amount, photo, born, 5 AS \"\" FROM people ORDER BY id", &lite,
                                  nullptr, false))
        << t.GetErrorText().GetText();
    ASSERT_EQ(t.GetRecCount(), 2);
    EXPECT_EQ(FieldType(t, "id"), FIELD_INT);
    EXPECT_EQ(FieldType(t, "name"), FIELD_CHAR);
    // This driver's double column becomes a double field, while float8 on PostgreSQL becomes a
    // float field.
    EXPECT_EQ(FieldType(t, "amount"), FIELD_DOUBLE);
    EXPECT_EQ(FieldType(t, "photo"), FIELD_BINARY);
    EXPECT_EQ(FieldType(t, "born"), FIELD_DATETIME);
    EXPECT_GE(t.GetFieldIndex("Expr"), 0) << "a column without a name";
    t.Go(0);
    EXPECT_EQ(t.GetFieldText(t.GetFieldIndex("name")), CString("Иванов"));
    EXPECT_EQ(t.GetFieldText(t.GetFieldIndex("photo")), CString("0x00FF"));
    EXPECT_EQ(t.GetFieldText(t.GetFieldIndex("amount")), CString("2.25"));
    t.Go(1);
    EXPECT_EQ(t.GetFieldText(t.GetFieldIndex("name")), CString(""));
}

// NULLs of the query stay known beside the value they read as (0, empty),
// on both servers and in every appended record; a field set afterwards is
// no longer NULL.
TEST_F(TableQuery, NullsOfTheQueryAreKnown)
{
    // Lists for each query the columns that are NULL in its second row; the id column is checked
    // separately.
    struct {
        CDatabase* db;
        const char* sql;
        std::vector<const char*> nullable;
    } cases[] = {
        {&pg,
         "SELECT id, name, amount, price, born, photo, flag FROM tq_people WHERE id < 100 ORDER BY id",
         {"name", "amount", "price", "born", "photo", "flag"}},
        {&lite, "SELECT id, name, amount, photo, born FROM people ORDER BY id", {"name", "amount", "photo", "born"}},
    };
    for (const auto& c : cases) {
        CTable t;
        ASSERT_TRUE(t.CreateFromQuery(c.sql, c.db, nullptr, true)) << t.GetErrorText().GetText();
        ASSERT_EQ(t.GetRecCount(), 2);
        for (const char* name : c.nullable) {
            // The index comes from the name, because the two queries place their columns
            // differently.
            const int i = t.GetFieldIndex(name);
            t.Go(0);
            EXPECT_FALSE(t.IsFieldNull(i)) << name;
            t.Go(1);
            EXPECT_TRUE(t.IsFieldNull(i)) << name;
        }
        t.Go(1);
        EXPECT_FALSE(t.IsFieldNull(t.GetFieldIndex("id")));
        // An index that names no field answers false.
        EXPECT_FALSE(t.IsFieldNull(-1));
        const int amount = t.GetFieldIndex("amount");
        // The new value is 0, the same as the NULL read as, so the answer must come from a
        // separate mark and not from the value. The mark of name in the same record has to
        // survive.
        ASSERT_EQ(t.SetFieldDouble(amount, 0), 0);
        EXPECT_FALSE(t.IsFieldNull(amount));
        EXPECT_TRUE(t.IsFieldNull(t.GetFieldIndex("name")));
    }
    // Rows appended to an open table keep their NULLs at their own records.
    CTable t;
    ASSERT_TRUE(t.CreateFromQuery("SELECT id, price FROM tq_people WHERE id = 1", &pg, nullptr, true));
    // The appended row is row 0 of its own result but record 1 of the table. A mark kept under the
    // result's row number would land on the wrong record.
    ASSERT_TRUE(t.AppendFromQuery("SELECT id, price FROM tq_people WHERE id = 2", &pg));
    ASSERT_EQ(t.GetRecCount(), 2);
    t.Go(0);
    EXPECT_FALSE(t.IsFieldNull(1));
    t.Go(1);
    EXPECT_TRUE(t.IsFieldNull(1));
}

TEST_F(TableQuery, ListsSelectColumns)
{
    // Names are separated by spaces and compared without regard to case. The include list only
    // selects, so "amount  Id" still gives id before amount, the order of the query. The exclude
    // list wins over it, and a blank list counts as none.
    struct {
        const char* include;
        const char* exclude;
        std::vector<std::string> fields;  // empty: no table, and still true
    } cases[] = {
        {nullptr, "NAME", {"id", "amount"}},  {"amount  Id", nullptr, {"id", "amount"}}, {"id name", "name", {"id"}},
        {"  ", "", {"id", "name", "amount"}}, {nullptr, "id name amount", {}},           {"nothing", nullptr, {}},
    };
    for (const auto& c : cases) {
        CTable t;
        // A selection that leaves no column still returns true, but no table is opened.
        EXPECT_TRUE(
            t.CreateFromQuery("SELECT id, name, amount FROM people", &lite, nullptr, true, c.include, c.exclude));
        std::vector<std::string> fields;
        for (int i = 0; i < t.GetFieldCount(); ++i)
            fields.emplace_back(t.GetFieldName(i).GetText());
        EXPECT_EQ(fields, c.fields) << (c.include ? c.include : "-") << " / " << (c.exclude ? c.exclude : "-");
        EXPECT_EQ(t.IsTableOpen(), !c.fields.empty());
    }
}

TEST_F(TableQuery, FailuresKeepTheDriverTextAndTheStatement)
{
    CTable t;
    // Neither a missing statement nor a missing database opens a table; this table has no database
    // yet that could stand in for the null one.
    EXPECT_FALSE(t.CreateFromQuery(nullptr, &pg, nullptr, true));
    EXPECT_FALSE(t.CreateFromQuery("SELECT 1", nullptr, nullptr, true)) << "no database of its own";
    EXPECT_FALSE(t.CreateFromQuery("SELECT nothing FROM tq_missing", &pg, nullptr, true));
    EXPECT_FALSE(t.IsTableOpen());
    // The message comes from the driver, so only the name of the missing table is looked for in
    // it.
    EXPECT_NE(std::strstr(t.GetErrorText().GetText(), "tq_missing"), nullptr) << t.GetErrorText().GetText();
    EXPECT_EQ(t.GetSqlText(), CString("SELECT nothing FROM tq_missing"));

    ASSERT_TRUE(t.CreateFromQuery("SELECT id FROM tq_people WHERE id = 1", &pg, nullptr, true));
    // Error texts and statements add up over failed calls, so the collection starts empty here.
    t.ClearError();
    // With a null database the query runs on the one the table was created from, here PostgreSQL.
    EXPECT_FALSE(t.AppendFromQuery("SELECT nope1 FROM tq_people", nullptr));
    EXPECT_FALSE(t.AppendFromQuery("SELECT nope2 FROM tq_people", nullptr));
    std::string error = t.GetErrorText().GetText();
    EXPECT_NE(error.find("nope1"), std::string::npos) << error;
    EXPECT_NE(error.find("\r\n"), std::string::npos) << "a second line";
    EXPECT_NE(error.find("nope2"), std::string::npos) << error;
    // The statements are kept in the order of the calls, joined by a line break like the error
    // texts.
    EXPECT_EQ(t.GetSqlText(), CString("SELECT nope1 FROM tq_people\r\nSELECT nope2 FROM tq_people"));
    // Failed appends add no records.
    EXPECT_EQ(t.GetRecCount(), 1);

    // Duplicate column names make a field list the table refuses.
    CTable dup;
    EXPECT_FALSE(dup.CreateFromQuery("SELECT id, id AS ID FROM people", &lite, nullptr, true));
    // The query itself runs; it is the table that refuses the names id and ID. The statement is
    // kept for this failure too.
    EXPECT_EQ(dup.GetErrorCode(), kTableDuplicateField);
    EXPECT_EQ(dup.GetSqlText(), CString("SELECT id, id AS ID FROM people"));
}

TEST_F(TableQuery, TemporaryAndNamedFiles)
{
    // The table is closed inside a scope of its own, and its two files, the data and the ".rno"
    // beside it, are looked up on disk.
    std::string named = testsupport::TempDir() + "/named_result";
    {
        CTable t;
        ASSERT_TRUE(t.CreateFromQuery("SELECT id FROM people", &lite, named.c_str(), false));
        EXPECT_TRUE(Exists(named));
        EXPECT_TRUE(Exists(named + ".rno"));
        t.Close();
        EXPECT_TRUE(Exists(named)) << "a named table stays";
    }
    CTable t;
    ASSERT_TRUE(t.CreateFromQuery("SELECT id FROM people", &lite, "  ", false));
    // The path is chosen by the table, so it must be copied before Close resets it.
    std::string temp = t.GetFilePath().GetText();
    EXPECT_FALSE(temp.empty());
    EXPECT_TRUE(Exists(temp));
    t.Close();
    EXPECT_FALSE(Exists(temp)) << "a temporary table is deleted on close";
    EXPECT_FALSE(Exists(temp + ".rno"));
}

TEST_F(TableQuery, AppendFromQueryCreatesAClosedTableAndAppendsToAnOpenOne)
{
    CTable t;
    // On a closed table the call creates the fields from the query, as CreateFromQuery does.
    ASSERT_TRUE(t.AppendFromQuery("SELECT id, name FROM people ORDER BY id", &lite));
    EXPECT_TRUE(t.IsTableOpen());
    ASSERT_EQ(t.GetRecCount(), 2);
    // A result with fewer columns leaves the missing fields empty.
    ASSERT_TRUE(t.AppendFromQuery("SELECT id + 1000 AS id FROM tq_people WHERE id < 3 ORDER BY id", &pg));
    ASSERT_EQ(t.GetRecCount(), 4);
    // Record 2 is the first appended one: id 1 plus 1000 gives 1001. The second result has no name
    // column, so that field reads empty.
    t.Go(2);
    EXPECT_EQ(t.GetFieldText(0), CString("1001"));
    EXPECT_EQ(t.GetFieldText(1), CString(""));
    EXPECT_EQ(t.GetDatabase(), &lite) << "an append does not change the table's database";
}

TEST_F(TableQuery, AppendFromTableCopiesMatchingFields)
{
    CTable source, target;
    // The tables share only the name b, at position 1 as text here and at position 0 as char
    // there. Copying by position would put the number from a into b.
    ASSERT_EQ(source.Create((testsupport::TempDir() + "/src(a int, b text)").c_str(), true), 0);
    ASSERT_EQ(target.Create((testsupport::TempDir() + "/dst(b char, c int)").c_str(), true), 0);
    for (int i = 1; i <= 3; ++i) {
        // The values go straight into the record, and Append(false) stores them as they stand; no
        // variables are bound.
        source.GetRecord().SetInt(0, i);
        source.GetRecord().SetText(1, ("v" + std::to_string(i)).c_str());
        ASSERT_EQ(source.Append(false), 0);
    }
    // Deletes "v2", so two of the three records are copied and "v3" lands in record 1.
    source.Go(1);
    ASSERT_EQ(source.Delete(), 0);
    target.GetRecord().SetInt(1, 99);  // a value left in the record is not carried over
    ASSERT_TRUE(target.AppendFromTable(source));
    ASSERT_EQ(target.GetRecCount(), 2);
    struct {
        int record;
        const char* b;
    } cases[] = {{0, "v1"}, {1, "v3"}};
    for (const auto& c : cases) {
        target.Go(c.record);
        EXPECT_EQ(target.GetFieldText(0), CString(c.b));
        EXPECT_EQ(target.GetFieldText(1), CString("0")) << "c stays empty";
    }
    // Unlike AppendFromQuery, this call does not create the table when it is closed.
    CTable closed;
    EXPECT_FALSE(closed.AppendFromTable(source));
}

}  // namespace
