// Several threads appending query results into one local table or one data
// cursor, each over its own connection (PostgreSQL, a second PostgreSQL
// database and SQLite): exactly one of them creates the fields, the others
// wait for it and then append their rows in one block each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "platform/kernel/sync.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;

std::string SqliteFile()
{
    static const std::string file = testsupport::TempDir() + "/threads.sqlite";
    return file;
}

std::string BranchDatabase()
{
    return testsupport::PgConnect(nullptr, "DATABASE=qt_branch");
}

// qt_people (id, name, amount): ids 1 and 2 (2 without a name) and 101 to
// 3100 in the main database, -1 to -1000 in qt_branch; people on SQLite:
// ids 7 and 8 (8 without a name).
void PrepareSources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    OdbcSession pg(testsupport::PgConnect());
    ASSERT_TRUE(pg.connected()) << pg.error();
    for (const char* sql : {
             "DROP TABLE IF EXISTS qt_people",
             "CREATE TABLE qt_people (id integer, name varchar(20), amount double precision)",
             "INSERT INTO qt_people VALUES (1, 'one', 1.5), (2, NULL, NULL)",
             "INSERT INTO qt_people SELECT g + 100, 'row' || g, g * 0.5 FROM generate_series(1, 3000) g",
             "DROP DATABASE IF EXISTS qt_branch",
             "CREATE DATABASE qt_branch",
         }) {
        auto r = pg.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
    OdbcSession branch(BranchDatabase());
    ASSERT_TRUE(branch.connected()) << branch.error();
    for (const char* sql : {
             "CREATE TABLE qt_people (id integer, name varchar(20), amount double precision)",
             "INSERT INTO qt_people SELECT -g, 'branch', g FROM generate_series(1, 1000) g",
         }) {
        auto r = branch.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
    OdbcSession lite(testsupport::SqliteConnect(SqliteFile()));
    ASSERT_TRUE(lite.connected()) << lite.error();
    for (const char* sql : {
             "DROP TABLE IF EXISTS people",
             "CREATE TABLE people (id integer, name varchar(20), amount double)",
             "INSERT INTO people VALUES (7, 'Иванов', 2.25)",
             "INSERT INTO people VALUES (8, NULL, NULL)",
         }) {
        auto r = lite.Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
}

// One row as the scenarios read it back.
struct Row {
    int id;
    std::string name;
};

// What the scenarios need of a local table.
struct TableTarget {
    using Type = CTable;
    static bool Create(CTable& t, const char* sql, CDatabase* db) { return t.CreateFromQuery(sql, db, nullptr, true); }
    static bool IsOpen(CTable& t) { return t.IsTableOpen(); }
    static int Count(CTable& t) { return t.GetRecCount(); }
    static int Fields(CTable& t) { return t.GetFieldCount(); }
    static std::vector<Row> Rows(CTable& t)
    {
        std::vector<Row> rows;
        const int id = t.GetFieldIndex("id");
        const int name = t.GetFieldIndex("name");
        for (t.BeginScan(); t.ScanNext();)
            rows.push_back({std::atoi(t.GetFieldText(id)), t.GetFieldText(name).GetText()});
        return rows;
    }
};

// The same of a data cursor.
struct CursorTarget {
    using Type = CDataCursor;
    static bool Create(CDataCursor& c, const char* sql, CDatabase* db) { return c.CreateFromQuery(sql, db); }
    static bool IsOpen(CDataCursor& c) { return c.IsOpen(); }
    static int Count(CDataCursor& c) { return c.GetRecordCount(); }
    static int Fields(CDataCursor& c) { return c.GetFieldCount(); }
    static std::vector<Row> Rows(CDataCursor& c)
    {
        std::vector<Row> rows;
        const int id = c.FindField("id");
        const int name = c.FindField("name");
        c.Go(0);
        c.SetScanStarted(true);
        while (c.ScanNext())
            rows.push_back({c.GetInt(id), c.GetText(name).GetText()});
        return rows;
    }
};

// A thread that appends one query's rows to the target over its own
// connection.
template <class Target>
struct Appender {
    std::string connect;
    std::string sql;
    Target* target = nullptr;
    CDatabase db;
    bool opened = false;
    bool result = false;
    std::thread thread;

    void Start()
    {
        opened = db.OpenEx(connect.c_str(), kOpenNoOdbcDialog);
        thread = std::thread([this] { result = opened && target->AppendFromQuery(sql.c_str(), &db); });
    }
    // True once the thread is past its first look at the target (it has
    // made its record set).
    bool Started() const { return db.GetRecordsetCount() > 0; }
};

template <class Traits>
class QueryThreads : public ::testing::Test {
protected:
    using Target = typename Traits::Type;
    void SetUp() override
    {
        PrepareSources();
        ASSERT_TRUE(pg.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << pg.GetErrorText().GetText();
    }
    CDatabase pg;
};

using Targets = ::testing::Types<TableTarget, CursorTarget>;
TYPED_TEST_SUITE(QueryThreads, Targets);

TYPED_TEST(QueryThreads, ThreeSourcesAppendOneCreates)
{
    using Target = typename TestFixture::Target;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Target target;
        Appender<Target> a[3];
        a[0].connect = testsupport::PgConnect();
        a[0].sql = "SELECT id, name, amount FROM qt_people WHERE id > 100 ORDER BY id";
        a[1].connect = BranchDatabase();
        a[1].sql = "SELECT id, name, amount FROM qt_people ORDER BY id DESC";
        a[2].connect = testsupport::SqliteConnect(SqliteFile());
        a[2].sql = "SELECT id, name, amount FROM people ORDER BY id";
        for (auto& x : a) {
            x.target = &target;
            x.Start();
        }
        for (auto& x : a) {
            x.thread.join();
            ASSERT_TRUE(x.opened);
            EXPECT_TRUE(x.result) << target.GetErrorText().GetText();
        }
        ASSERT_EQ(TypeParam::Count(target), 3000 + 1000 + 2);
        ASSERT_EQ(TypeParam::Fields(target), 3) << "one creator made the fields";
        // Each thread's rows arrive in one block, in their order.
        std::vector<int> blocks;
        int previous = -1;
        int unnamed = 0;
        std::vector<int> lastId(3, 0);
        for (const Row& row : TypeParam::Rows(target)) {
            const int source = row.id < 0 ? 1 : row.id > 100 ? 0 : 2;
            if (source != previous)
                blocks.push_back(source);
            previous = source;
            unnamed += row.name.empty();
            EXPECT_GT(std::abs(row.id), lastId[source]) << row.id;
            lastId[source] = std::abs(row.id);
        }
        EXPECT_EQ(blocks.size(), 3u);
        EXPECT_EQ(unnamed, 1) << "only the SQLite row whose name is NULL";
    }
}

// The thread that creates the target holds its lock; the others wait. When
// the creation fails they give up with the creator's text; when it works
// they bind to the fields it made (in its order of columns).
TYPED_TEST(QueryThreads, WaitersFollowTheCreatorsResult)
{
    using Target = typename TestFixture::Target;
    for (bool creatorFails : {true, false}) {
        SCOPED_TRACE(creatorFails);
        Target target;
        target.Lock();
        Appender<Target> a[2];
        for (auto& x : a) {
            x.connect = testsupport::SqliteConnect(SqliteFile());
            x.sql = "SELECT id, name FROM people";
            x.target = &target;
            x.Start();
        }
        for (auto& x : a)
            while (!x.Started())
                Sleep(1);
        const bool created = TypeParam::Create(
            target, creatorFails ? "SELECT broken FROM nowhere" : "SELECT name, id FROM qt_people", &this->pg);
        EXPECT_EQ(created, !creatorFails);
        target.Unlock();
        for (auto& x : a) {
            x.thread.join();
            EXPECT_EQ(x.result, !creatorFails);
        }
        if (creatorFails) {
            EXPECT_FALSE(TypeParam::IsOpen(target));
            EXPECT_NE(std::strstr(target.GetErrorText().GetText(), "nowhere"), nullptr)
                << target.GetErrorText().GetText();
        } else {
            ASSERT_EQ(TypeParam::Count(target), 3002 + 2 * 2);
            int zero = 0;
            for (const Row& row : TypeParam::Rows(target))
                zero += row.id == 0;
            EXPECT_EQ(zero, 0) << "every row has its id";
        }
    }
}

}  // namespace
