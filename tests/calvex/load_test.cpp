// Loading and unloading the library, and binding the host's connection.
#include <string>

#include "calvex_host.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;

// The tests' ODBC drivers are registered before anything loads the driver
// manager.
class OdbcEnvironment : public ::testing::Environment {
public:
    void SetUp() override { testsupport::UseTestOdbcIni(); }
};
const ::testing::Environment* const g_odbcEnvironment = ::testing::AddGlobalTestEnvironment(new OdbcEnvironment);

// Run as a test of its own (a process of its own): load, unload, nothing
// called. The sanitized build checks that nothing leaks.
TEST(CalvexLoad, LoadsEmptyAndUnloadsWithNothingCalled)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    EXPECT_EQ(lib.Dbt(), 0.0);
    EXPECT_EQ(lib.Str(), nullptr);
}

TEST(CalvexLoad, CleanupLeavesEveryExportFailingUntilTheNextInit)
{
    Library lib;
    ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
    auto init = lib.Function<int32_t(void*)>("calvex_init");
    auto cleanup = lib.Function<int32_t()>("calvex_cleanup");
    EXPECT_EQ(lib.Calvex("'before'"), 5);
    EXPECT_EQ(cleanup(), 1);
    EXPECT_EQ(cleanup(), 1);
    EXPECT_EQ(lib.Str(), nullptr);
    EXPECT_EQ(lib.Calvex("2+3"), 0);
    EXPECT_EQ(lib.Calvex("'abc'"), 0);
    EXPECT_FALSE(lib.Function<bool(void*)>("kz_sethdbc")(nullptr));
    EXPECT_EQ(lib.Function<int32_t(const char*)>("calvex_compile")("A = 1"), 0);
    EXPECT_STREQ(lib.Function<const char*(int32_t)>("calvex_errormessage")(0), "");
    ASSERT_EQ(init(nullptr), 1);
    EXPECT_EQ(lib.Calvex("2+3"), 2);
    EXPECT_EQ(lib.Dbt(), 5.0);
    // The text buffer freed by the cleanup is made anew.
    ASSERT_EQ(lib.Calvex("'abc'"), 5);
    EXPECT_STREQ(lib.Str(), "abc");
}

TEST(CalvexHostConnection, SqlRunsOnTheBoundHandleAndTheHandleOutlivesTheLibrary)
{
    testsupport::UseTestOdbcIni();
    const std::string connect = testsupport::PgConnect();
    HostConnection first(connect), second(connect);
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(second.Ok());
    const std::string firstPid = first.Value("SELECT pg_backend_pid()");
    const std::string secondPid = second.Value("SELECT pg_backend_pid()");
    ASSERT_NE(firstPid, secondPid);
    {
        Library lib;
        ASSERT_TRUE(lib.Loaded()) << Library::LoadError();
        auto sethdbc = lib.Function<bool(void*)>("kz_sethdbc");
        // No handle: the unconnected database exists, nothing is bound.
        EXPECT_TRUE(sethdbc(nullptr));
        EXPECT_NE(lib.Calvex("QUERY('SELECT 1')"), 2);

        ASSERT_TRUE(sethdbc(first.Handle()));
        ASSERT_EQ(lib.Calvex("QUERY('SELECT pg_backend_pid()')"), 2) << firstPid;
        EXPECT_EQ(std::to_string(static_cast<long>(lib.Dbt())), firstPid);
        // A SQL block runs on the host's own session: the temporary table it
        // makes is the host's.
        EXPECT_NE(lib.Calvex("__sql { CREATE TEMPORARY TABLE calvex_probe (n int) }"), 0);
        EXPECT_NE(lib.Calvex("__sql { INSERT INTO calvex_probe VALUES (7) }"), 0);
        EXPECT_EQ(first.Value("SELECT n FROM calvex_probe"), "7");

        // A second handle rebinds the same database object.
        ASSERT_TRUE(sethdbc(second.Handle()));
        ASSERT_EQ(lib.Calvex("QUERY('SELECT pg_backend_pid()')"), 2);
        EXPECT_EQ(std::to_string(static_cast<long>(lib.Dbt())), secondPid);
        // Unloading runs the cleanup (the library itself stays mapped while
        // threads it served keep their thread-local objects; the cleanup is
        // what matters to the handles).
        EXPECT_EQ(lib.Function<int32_t()>("calvex_cleanup")(), 1);
        EXPECT_EQ(lib.Function<int32_t(void*)>("calvex_init")(nullptr), 1);
    }
    // The library only borrowed the handles.
    EXPECT_TRUE(first.Answers());
    EXPECT_TRUE(second.Answers());
    EXPECT_EQ(first.Value("SELECT n FROM calvex_probe"), "7");
}

}  // namespace
