// Rows of a selection read as they come give every value as a table
// filled from the same query: same types, same texts, NULLs marked, on
// both database kinds; a broken-off result is a failure, not an end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "exchange/selectedrows.h"
#include "support/pg_cluster.h"

namespace {

struct Source {
    const char* name;
    std::string connect;
    const char* setup;
};

// A value of each kind the selection may hold, NULLs of each among them.
const char kPgSetup[] =
    "DROP TABLE IF EXISTS xrows; CREATE TABLE xrows (id integer, small smallint, big bigint, price numeric(12,2), "
    "ratio double precision, name varchar(20), note text, flag boolean, made timestamp, day date, data bytea);"
    "INSERT INTO xrows VALUES (1, 7, 12345678901, 1.5, 0.125, 'O''Neil', 'long text', true, '2026-03-04 05:06:07', "
    "'2026-12-31', '\\x00ff10'), (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (3, -1, 0, "
    "-0.01, -2.5, '', '', false, '1999-01-01 00:00:00', '2000-02-29', '')";
const char kSqliteSetup[] =
    "DROP TABLE IF EXISTS xrows; CREATE TABLE xrows (id integer, small smallint, big bigint, price numeric(12,2), "
    "ratio double, name varchar(20), note text, flag bit, made timestamp, day date, data blob);"
    "INSERT INTO xrows VALUES (1, 7, 12345678901, 1.5, 0.125, 'O''Neil', 'long text', 1, '2026-03-04 05:06:07', "
    "'2026-12-31', X'00ff10'), (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (3, -1, 0, "
    "-0.01, -2.5, '', '', 0, '1999-01-01 00:00:00', '2000-02-29', X'')";

class SelectedRowsTest : public ::testing::TestWithParam<int> {
protected:
    Source Get()
    {
        testsupport::UseTestOdbcIni();
        if (GetParam() == 0)
            return {"PostgreSQL", testsupport::PgConnect(), kPgSetup};
        return {"SQLite", testsupport::SqliteConnect(testsupport::TempDir() + "/rows.db"), kSqliteSetup};
    }
};

TEST_P(SelectedRowsTest, ValuesAsATableGivesThem)
{
    const Source source = Get();
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(source.connect.c_str(), kOpenNoOdbcDialog)) << source.name;
    for (const std::string& statement : {std::string(source.setup)}) {
        size_t from = 0;
        while (from < statement.size()) {
            const size_t end = statement.find(';', from);
            const std::string one = statement.substr(from, end == std::string::npos ? std::string::npos : end - from);
            ASSERT_TRUE(db.ExecuteSQL(one.c_str())) << source.name << ": " << one;
            from = end == std::string::npos ? statement.size() : end + 1;
        }
    }
    const char sql[] = "SELECT * FROM xrows ORDER BY id";
    CTable table;
    ASSERT_TRUE(table.CreateFromQuery(sql, &db, nullptr, true));
    SelectedRows rows;
    ASSERT_TRUE(rows.Open(&db, sql)) << rows.ErrorText().GetText();
    EXPECT_EQ(rows.GetFieldCount(), table.GetFieldCount());
    int seen = 0;
    for (table.GoTop(); !table.IsEof(); table.Skip()) {
        ASSERT_TRUE(rows.Next()) << source.name << " row " << seen;
        ++seen;
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            const CString name = table.GetFieldName(i);
            const char* field = name.GetText();
            const int j = rows.GetFieldIndex(field);
            ASSERT_EQ(j, i) << field;
            EXPECT_EQ(rows.IsFieldNull(j), table.IsFieldNull(i)) << source.name << " " << field << " row " << seen;
            EXPECT_STREQ(rows.GetFieldText(j).GetText(), table.GetFieldText(i).GetText())
                << source.name << " " << field << " row " << seen;
            CEvalValue ours, theirs;
            rows.GetFieldAsValue(j, &ours);
            table.GetFieldAsValue(i, &theirs);
            EXPECT_EQ(ours.m_type, theirs.m_type) << source.name << " " << field;
            CString a, b;
            ours.Format(a, 8, 4, true);
            theirs.Format(b, 8, 4, true);
            EXPECT_STREQ(a.GetText(), b.GetText()) << source.name << " " << field << " row " << seen;
            CString formatted;
            rows.FormatField(j, formatted);
            EXPECT_STREQ(formatted.GetText(), b.GetText()) << source.name << " " << field << " row " << seen;
            EXPECT_EQ(rows.GetFieldInt(j), std::atoi(table.GetFieldText(i).GetText())) << source.name << " " << field;
        }
    }
    EXPECT_EQ(seen, 3);
    EXPECT_FALSE(rows.Next());
    EXPECT_FALSE(rows.Failed());
    EXPECT_EQ(rows.GetFieldIndex("no_such_column"), -1);
}

TEST_P(SelectedRowsTest, AFailingQueryTellsWhy)
{
    const Source source = Get();
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(source.connect.c_str(), kOpenNoOdbcDialog));
    SelectedRows rows;
    EXPECT_FALSE(rows.Open(&db, "SELECT * FROM no_such_table_here"));
    EXPECT_FALSE(rows.ErrorText().IsBlank());
    EXPECT_FALSE(rows.Next());
}

INSTANTIATE_TEST_SUITE_P(Both, SelectedRowsTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "PostgreSQL" : "SQLite");
                         });

// A result that breaks off midway (a division by zero on the server's
// third row, read through a cursor two rows at a time) ends the rows as
// a failure with the server's text, never as a short but whole result.
// The rows of the failing block before it may or may not come through.
TEST(SelectedRowsPg, ABrokenOffResultIsAFailure)
{
    testsupport::UseTestOdbcIni();
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect(nullptr, "UseDeclareFetch=1;Fetch=2").c_str(), kOpenNoOdbcDialog));
    SelectedRows rows;
    ASSERT_TRUE(rows.Open(&db, "SELECT 10 / (3 - i) AS q FROM generate_series(1, 5) i")) << rows.ErrorText().GetText();
    int seen = 0;
    while (rows.Next())
        ++seen;
    EXPECT_LE(seen, 2);
    EXPECT_TRUE(rows.Failed());
    EXPECT_NE(std::string(rows.ErrorText().GetText()).find("division"), std::string::npos)
        << rows.ErrorText().GetText();
}

}  // namespace
