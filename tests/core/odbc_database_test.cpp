// CDatabase on real drivers: PostgreSQL (the test cluster) and SQLite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/odbc/connectstring.h"
#include "core/odbc/database.h"
#include "core/odbc/odbcdiag.h"
#include "core/odbc/odbcenv.h"
#include "core/odbc/recordset.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/odbc.h"
#include "platform/kernel/sync.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;

// Searches byte by byte and is case-sensitive. An empty part is found in every text, which the
// batch test relies on: its successful cases carry "" as the expected error and so pass whatever
// the text holds.
bool Contains(const CString& text, const char* part)
{
    return std::strstr(text.GetText(), part) != nullptr;
}

// The path is put together on the first call and kept for the life of the process, so the tests
// that call this share one database file. A table left by one test is still there for the next,
// hence the IF NOT EXISTS in the batch test.
std::string SqliteFile()
{
    static const std::string file = testsupport::TempDir() + "/db.sqlite";
    return file;
}

TEST(OdbcDatabase, EnvironmentIsSharedAndFreedWithTheLastConnection)
{
    // Counts are compared with this starting value and not with zero, because connections held
    // elsewhere in the process may already be counted.
    const int32_t before = OdbcEnvironment::UserCount();
    {
        // Only a is closed by hand; b gives up its use in its destructor. The count goes from
        // before + 2 to before + 1 at a.Close() and to before at the closing brace. The destructor
        // of a must not release a second time, or the count would end one too low.
        CDatabase a, b;
        ASSERT_TRUE(a.OpenEx(testsupport::SqliteConnect(SqliteFile()).c_str(), kOpenNoOdbcDialog))
            << a.GetErrorText().GetText();
        ASSERT_TRUE(b.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << b.GetErrorText().GetText();
        EXPECT_EQ(OdbcEnvironment::UserCount(), before + 2);
        EXPECT_NE(OdbcEnvironment::Handle(), nullptr);
        a.Close();
        EXPECT_EQ(OdbcEnvironment::UserCount(), before + 1);
    }
    EXPECT_EQ(OdbcEnvironment::UserCount(), before);
    // With other users left the handle rightly stays alive, so it is expected to be null only when
    // the test started from zero.
    if (before == 0) {
        EXPECT_EQ(OdbcEnvironment::Handle(), nullptr);
    }
}

// What an unloaded library does last: the bookkeeping goes only when
// nobody uses the environment, and a later user makes it anew.
TEST(OdbcDatabase, UnusedEnvironmentBookkeepingIsFreedAndMadeAnew)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(SqliteFile()).c_str(), kOpenNoOdbcDialog));
    EXPECT_FALSE(OdbcEnvironment::FreeUnused()) << "a connection uses it";
    EXPECT_NE(OdbcEnvironment::Handle(), nullptr);
    db.Close();
    // GTEST_SKIP returns from the test. With another user left, FreeUnused would answer false as
    // it did above while db was open, and the checks below would fail for a reason that has
    // nothing to do with them.
    if (OdbcEnvironment::UserCount() != 0)
        GTEST_SKIP() << "another connection of the process still uses the environment";
    EXPECT_TRUE(OdbcEnvironment::FreeUnused());
    EXPECT_TRUE(OdbcEnvironment::FreeUnused()) << "nothing left to free";
    EXPECT_EQ(OdbcEnvironment::UserCount(), 0);
    // The same object is opened again after the bookkeeping went, so CDatabase must not hold on to
    // anything of the old environment. The count can be compared with a plain 1 because it was
    // just seen to be 0.
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(SqliteFile()).c_str(), kOpenNoOdbcDialog));
    EXPECT_EQ(OdbcEnvironment::UserCount(), 1);
    EXPECT_TRUE(db.ExecuteSQL("SELECT 1"));
}

TEST(OdbcDatabase, NoConnectionAfterShutDown)
{
    // The threadsafe style runs the test binary again for the child instead of carrying on in a
    // plain fork. The shutdown cannot be undone here, so it has to happen in a process of its own
    // and leave the other tests their environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string connect = testsupport::SqliteConnect(SqliteFile());
    // The child answers by exit code: 2 when even the first connection cannot be opened, 1 when an
    // expectation fails, 0 when all hold. The expected count of 1 has two parts: closing after the
    // shutdown no longer takes the first connection's use away, and the refused second open adds
    // none. _Exit skips the destructors of static objects.
    EXPECT_EXIT(
        {
            CDatabase open;
            if (!open.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
                std::_Exit(2);
            OdbcEnvironment::ShutDown();
            open.Close();  // releasing does nothing any more
            CDatabase db;
            const bool opened = db.OpenEx(connect.c_str(), kOpenNoOdbcDialog);
            std::_Exit(!opened && OdbcEnvironment::IsShutDown() && OdbcEnvironment::UserCount() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The PostgreSQL driver sets the locale while it connects; under a UTF-8
// locale connects made at once from several threads must not overlap there
// (the sanitized build reports a read of freed memory when they do).
TEST(OdbcDatabase, ConnectsFromManyThreadsAtOnceUnderAUtf8Locale)
{
    // Built before any thread starts, so the workers share one finished string and only read it.
    const std::string connect = testsupport::PgConnect();
    const char* old = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards old serves only
    // to tell a variable that was unset from one that was empty.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            // Each round destroys its CDatabase at the end of the loop body, so disconnects mix
            // with the connects of other threads. At most 16 of these connections exist at one
            // time.
            for (int i = 0; i < 12; ++i) {
                CDatabase db;
                if (db.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
                    ++opened;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Restored only after every thread has been joined: changing the environment while another
    // thread reads it is a data race.
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // Workers do not report a failed connect themselves; it shows here as a sum below 16 * 12 =
    // 192.
    EXPECT_EQ(opened.load(), 16 * 12);
}

// The PostgreSQL driver sets the process's LC_CTYPE from the environment
// while it connects unless the connect names the client encoding; that call
// frees memory other connects may be reading, so connects named by driver
// must not make it (and may then run side by side).
TEST(OdbcDatabase, APostgresConnectLeavesTheProcessLocaleAlone)
{
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    // A known starting point: if the connect applied LC_ALL to the process, the name read
    // afterwards would be C.UTF-8 and no longer C.
    std::setlocale(LC_CTYPE, "C");
    CDatabase db;
    const bool opened = db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog);
    // With a null locale setlocale only reports the current name. The result is copied at once
    // because the next setlocale call may overwrite the storage it points to.
    const std::string after = std::setlocale(LC_CTYPE, nullptr);
    // Locale and environment are put back before the first ASSERT. A failing ASSERT leaves the
    // test at once, and later tests would then run with the changed LC_ALL.
    std::setlocale(LC_CTYPE, "C");
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    ASSERT_TRUE(opened) << db.GetErrorText().GetText();
    EXPECT_EQ(after, "C");
    CRecordset rs(&db);
    CString encoding;
    // Asks the session itself, so the answer shows the encoding in force on the connection. It is
    // not the UTF-8 that LC_ALL named during the connect.
    ASSERT_TRUE(rs.GetFieldValue("SHOW client_encoding", &encoding, FIELD_CHAR)) << rs.GetErrorText().GetText();
    EXPECT_STREQ(encoding.GetText(), "WIN1251");
}

TEST(OdbcDatabase, OpenMovesTheDataSourceLast)
{
    testsupport::UseTestOdbcIni();
    CDatabase db;
    // The expected string shows how Open builds its connect text: the leading "odbc;" is dropped,
    // the rest is kept, and the data source argument is appended as the last DSN item. The text
    // can still be read after the connect has failed.
    EXPECT_FALSE(db.Open("y", false, "odbc;DSN=x"));  // neither source exists
    EXPECT_STREQ(db.GetConnect().GetText(), "DSN=x;DSN=y");
    EXPECT_FALSE(db.IsOpen());
}

TEST(OdbcDatabase, RefusedOpensLeaveTheDriverAlone)
{
    const int32_t before = OdbcEnvironment::UserCount();
    CDatabase db;
    // Three ways to be refused early: flags that forbid and force the dialog at once, an empty
    // connect string, and a null one. The empty error text at the end tells this apart from a
    // connect the driver turned down, which leaves a message as the next test shows.
    EXPECT_FALSE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog | kOpenForceOdbcDialog));
    EXPECT_FALSE(db.OpenEx("", 0));
    EXPECT_FALSE(db.OpenEx(nullptr, 0));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(OdbcEnvironment::UserCount(), before);
    EXPECT_TRUE(db.GetErrorText().IsEmpty());
}

TEST(OdbcDatabase, FailedConnectsGiveTheDriverTextWithoutPrefixes)
{
    // A connect that fails must hand back the use of the environment it took, so the count after
    // both cases equals this one.
    const int32_t before = OdbcEnvironment::UserCount();
    struct Case {
        std::string connect;
        const char* expected;
    } cases[] = {
        {testsupport::PgConnect("wrong password"), "password authentication failed"},
        {"DRIVER={No Such Driver};SERVER=x", "Can't open lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        CDatabase db;
        EXPECT_FALSE(db.OpenEx(c.connect.c_str(), kOpenNoOdbcDialog));
        // Read through the static accessor, the same one that has to accept a null connection in
        // NullConnectionServices.
        const CString error = CDatabase::GetLastErrorText(&db);
        EXPECT_TRUE(Contains(error, c.expected)) << error.GetText();
        EXPECT_NE(error.GetText()[0], '[') << error.GetText();
        // Each diagnostic text ends in a line feed, also when there is just one; other tests
        // compare whole texts such as "WARNING: careful\n" for this reason.
        EXPECT_EQ(error.GetText()[error.GetLength() - 1], '\n');
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_EQ(OdbcEnvironment::UserCount(), before);
}

TEST(OdbcDatabase, ConnectReadsTheServerDescription)
{
    struct Case {
        std::string connect;
        tsql::Dialect dialect;
    } cases[] = {
        {testsupport::PgConnect(), tsql::Dialect::PostgreSQL},
        {testsupport::SqliteConnect(SqliteFile()), tsql::Dialect::SQLite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        CDatabase db;
        // Option 0x10 has no dialog here and completes like the default.
        ASSERT_TRUE(db.OpenEx(c.connect.c_str(), kOpenForceOdbcDialog)) << db.GetErrorText().GetText();
        EXPECT_EQ(db.GetQuoteChar(), '"');
        EXPECT_EQ(db.GetDialect(), c.dialect);
        EXPECT_TRUE(db.CanUpdate());
        EXPECT_FALSE(CDatabase::GetConnectString(&db).IsEmpty());
    }
    // The loop got true from CanUpdate on the same server, so the false here comes from the
    // read-only flag and not from what the server reports.
    CDatabase readOnly;
    ASSERT_TRUE(readOnly.OpenEx(testsupport::PgConnect().c_str(), kOpenReadOnly | kOpenNoOdbcDialog));
    EXPECT_FALSE(readOnly.CanUpdate());
}

TEST(OdbcDatabase, NullConnectionServices)
{
    EXPECT_TRUE(CDatabase::GetConnectString(nullptr).IsEmpty());
    EXPECT_TRUE(CDatabase::GetLastErrorText(nullptr).IsEmpty());
    EXPECT_FALSE(CDatabase::CheckConnection(nullptr));
    // The thread procedure answers 0 for null parameters just as it does after a good or a failed
    // reconnect, so its exit code says nothing about the outcome.
    EXPECT_EQ(ReconnectThreadProc(nullptr), 0u);
    CDatabase closed;
    EXPECT_FALSE(closed.ExecuteSQL("SELECT 1"));
    EXPECT_FALSE(closed.ExecuteSQL(nullptr));
    EXPECT_NE(closed.Cancel(), SQL_SUCCESS);  // nothing running: no crash, no success
}

TEST(OdbcDatabase, DiagnosticPrefixesAreStripped)
{
    // Bracketed groups are taken from the front one after another, together with the blanks behind
    // them, until the text no longer starts with a closed group. In "[a] [b" the first group goes,
    // its blank lands in neither result, and the unclosed "[b" stays as message text.
    struct Case {
        const char* message;
        const char* text;
        const char* prefixes;
    } cases[] = {
        {"[unixODBC][Driver Manager][x] Data source not found", "Data source not found",
         "[unixODBC][Driver Manager][x]"},
        {"[SQLite]near \"x\": syntax error (1)", "near \"x\": syntax error (1)", "[SQLite]"},
        {"[unclosed message", "[unclosed message", ""},
        {"[a] [b", "[b", "[a]"},
        {"ERROR: relation \"t\" does not exist", "ERROR: relation \"t\" does not exist", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CString prefixes;
        EXPECT_STREQ(StripDiagPrefixes(c.message, &prefixes), c.text);
        EXPECT_STREQ(prefixes.GetText(), c.prefixes);
    }
}

TEST(OdbcDatabase, CheckJudgesReturnCodes)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    SQLHSTMT s = nullptr;
    // The statement is allocated straight from the ODBC handle, so the test controls which return
    // code is paired with which diagnostic records.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.GetHandle(), &s)));
    // A server warning comes back as success with info: true, with its text.
    SQLRETURN rc = SQLExecDirect(s, (SQLCHAR*)"DO $$BEGIN RAISE WARNING 'careful'; END$$", SQL_NTS);
    ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(db.Check(rc, s));
    EXPECT_STREQ(db.GetErrorText().GetText(), "WARNING: careful\n");
    // No data: true with the text emptied.
    EXPECT_TRUE(db.Check(SQL_NO_DATA, s));
    EXPECT_TRUE(db.GetErrorText().IsEmpty());
    rc = SQLExecDirect(s, (SQLCHAR*)"SELECT * FROM no_such_table", SQL_NTS);
    EXPECT_FALSE(db.Check(rc, s));
    EXPECT_TRUE(Contains(db.GetErrorText(), "no_such_table")) << db.GetErrorText().GetText();
    SQLFreeHandle(SQL_HANDLE_STMT, s);
}

TEST(OdbcDatabase, ExecuteSQLDrainsBatchesAndKeepsTheFailedSQL)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    // The cases run one after another on one connection, so each failure must also replace the
    // error and the SQL kept from the one before. In the last case the first statement has already
    // succeeded: the failure is found only if the later results of the batch are read too.
    struct Case {
        const char* sql;
        bool ok;
        const char* error;
    } cases[] = {
        {"SELECT 1; SELECT 2", true, ""},
        {"SET NOCOUNT ON; SET DATEFIRST 1; SET DATEFORMAT DMY;", true, ""},
        {"SELECT nosuch FROM param", false, "nosuch"},
        {"SELEC 1", false, "syntax error"},
        {"SELECT 1; SELECT 1/0; SELECT 2", false, "division by zero"},  // a later statement fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db.ExecuteSQL(c.sql), c.ok);
        EXPECT_TRUE(Contains(db.GetErrorText(), c.error)) << db.GetErrorText().GetText();
        // The failed SQL is kept whole, the complete batch and not just the statement at fault.
        // After a success it is empty.
        EXPECT_STREQ(db.GetLastSQL().GetText(), c.ok ? "" : c.sql);
    }
}

TEST(OdbcDatabase, ExecuteSQLFailsWhenReadingAResultFails)
{
    // With cursor fetching the server meets the error only while the rows
    // are drained, after the execution itself succeeded.
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect(nullptr, "UseDeclareFetch=1;Fetch=1").c_str(), kOpenNoOdbcDialog));
    // For g = 1 the value is 1 / 1 = 1, for g = 2 it is 1 / 0. With one row per fetch the first
    // row arrives normally and the error comes with the second, so ExecuteSQL must check the
    // return code of its fetches as well as that of the execution.
    const char* sql = "SELECT 1 / (2 - g) FROM generate_series(1, 3) g";
    EXPECT_FALSE(db.ExecuteSQL(sql));
    EXPECT_TRUE(Contains(db.GetErrorText(), "division by zero")) << db.GetErrorText().GetText();
    EXPECT_STREQ(db.GetLastSQL().GetText(), sql);
}

TEST(OdbcDatabase, SqliteRefusesBatchesWithItsOwnText)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(SqliteFile()).c_str(), kOpenNoOdbcDialog));
    EXPECT_TRUE(db.ExecuteSQL("CREATE TABLE IF NOT EXISTS batch_t (a int)"));
    EXPECT_TRUE(db.ExecuteSQL("SELECT a FROM batch_t"));
    // PostgreSQL accepts such a batch in the tests above. Here the driver refuses it, and its
    // message must come through unchanged except for the stripped prefix and the added line feed.
    EXPECT_FALSE(db.ExecuteSQL("INSERT INTO batch_t VALUES (1); INSERT INTO batch_t VALUES (2)"));
    EXPECT_STREQ(db.GetErrorText().GetText(), "only one SQL statement allowed\n");
    EXPECT_FALSE(db.ExecuteSQL("selectx 1"));
    EXPECT_STREQ(db.GetErrorText().GetText(), "near \"selectx\": syntax error (1)\n");
}

TEST(OdbcDatabase, ReplaceBrackets)
{
    CDatabase sqlite;
    ASSERT_TRUE(sqlite.OpenEx(testsupport::SqliteConnect(SqliteFile()).c_str(), kOpenNoOdbcDialog));
    // Never opened, so no driver has supplied a quote character. Brackets then turn into blanks,
    // and "[a]" becomes " a ".
    CDatabase closed;  // quote character still the default blank
    // A single bracket becomes the quote character, a doubled one stands for itself: "[a]]b]"
    // gives "a]b" in quotes, and "[[z]" gives "[z" followed by a quote. Text inside single quotes
    // is left alone. A doubled quote does not end a literal, while the empty literal '' must not
    // leave one open, or [a] behind it would stay as it is.
    struct Case {
        const CDatabase* db;
        const char* in;
        const char* out;
    } cases[] = {
        {&sqlite, "SELECT [a]]b] FROM [t] WHERE x='[y]'", "SELECT \"a]b\" FROM \"t\" WHERE x='[y]'"},
        {&sqlite, "SELECT 'it''s [x]', [[z]", "SELECT 'it''s [x]', [z\""},
        {&sqlite, "SELECT '' + [a]", "SELECT '' + \"a\""},
        {&closed, "SELECT [a] FROM [t]", "SELECT  a  FROM  t "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        // Rewritten in place in a copy, since the cases are string literals. The buffer is large
        // enough because the text cannot grow: a bracket is replaced by one character, and a
        // doubled bracket shrinks to one.
        c.db->ReplaceBrackets(text.data());
        EXPECT_STREQ(text.c_str(), c.out);
        CString s(c.in);
        c.db->ReplaceBrackets(s);
        EXPECT_STREQ(s.GetText(), c.out);
    }
}

TEST(OdbcDatabase, LockIsReentrantOnOneThread)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    db.Lock();
    db.Lock();
    // Runs while this thread holds the lock twice, so a lock that is not reentrant would block
    // here as soon as ExecuteSQL took it.
    EXPECT_TRUE(db.ExecuteSQL("SELECT 1"));
    db.Unlock();
    db.Unlock();
    // Two Lock calls need two Unlock calls. If a level were still held, a statement waiting for
    // the lock in this thread would keep join from returning.
    std::thread other([&] { EXPECT_TRUE(db.ExecuteSQL("SELECT 2")); });
    other.join();
}

TEST(OdbcDatabase, CancelReachesTheRunningStatement)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    // A second connection is needed to look at the server, because db is busy with the sleeping
    // statement.
    OdbcSession watcher(testsupport::PgConnect());
    ASSERT_TRUE(watcher.connected()) << watcher.error();
    CRecordset rs(&db);
    const struct {
        const char* name;
        std::function<bool()> run;
        std::function<CString()> error;
    } paths[] = {
        {"ExecuteSQL", [&] { return db.ExecuteSQL("SELECT pg_sleep(30)"); }, [&] { return db.GetErrorText(); }},
        {"CRecordset::Open", [&] { return rs.Open("SELECT pg_sleep(30)"); }, [&] { return rs.GetErrorText(); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        // Starts as true, so the false expected below can only have been stored by the worker.
        std::atomic<bool> result{true};
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] { result = path.run(); });
        // Wait until the server runs it, then cancel from this thread.
        for (;;) {
            // A cancel sent before the statement has started would find nothing to stop, so the
            // server's own list of active queries is polled first. The LIKE pattern is anchored at
            // the start, and the watcher's query begins with "SELECT count", so it does not count
            // itself.
            const auto r = watcher.Run(
                "SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND query LIKE 'SELECT pg_sleep(30)%'");
            ASSERT_TRUE(r.ok) << r.error;
            if (r.rows[0][0] == "1")
                break;
            std::this_thread::yield();
        }
        EXPECT_EQ(db.Cancel(), SQL_SUCCESS);
        worker.join();
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(result);
        EXPECT_TRUE(Contains(path.error(), "canceling statement due to user request")) << path.error().GetText();
        EXPECT_LT(seconds, 25.0);  // far from the 30 seconds the statement asked for
        // The cancel must end the statement and not the connection. The second path also depends
        // on this, because it uses the same db.
        EXPECT_TRUE(db.ExecuteSQL("SELECT 1"));
    }
}

// Returns 0 when the query fails: EXPECT records the failure without leaving the function. That is
// why the caller checks for a positive number before it uses the result.
int BackendPid(CDatabase& db)
{
    CRecordset rs(&db);
    int32_t pid = 0;
    EXPECT_TRUE(rs.GetFieldValue("SELECT pg_backend_pid()", &pid, FIELD_INT)) << rs.GetErrorText().GetText();
    return pid;
}

TEST(OdbcDatabase, CheckConnectionReconnectsAfterTheBackendIsKilled)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    EXPECT_TRUE(CDatabase::CheckConnection(&db));
    const int pid = BackendPid(db);
    ASSERT_GT(pid, 0);
    // The backend is ended from another session, so db gets no notice of it and still counts
    // itself as open until CheckConnection tries it.
    OdbcSession killer(testsupport::PgConnect());
    const auto r = killer.Run("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    ASSERT_TRUE(r.ok) << r.error;

    EXPECT_TRUE(CDatabase::CheckConnection(&db)) << db.GetErrorText().GetText();
    EXPECT_TRUE(db.IsOpen());
    // A different process number proves that a new session was opened; the other checks alone
    // would also pass if the old backend had survived.
    EXPECT_NE(BackendPid(db), pid);
    EXPECT_TRUE(db.ExecuteSQL("SELECT 1"));
}

TEST(OdbcDatabase, ReconnectThreadSignalsItsOutcome)
{
    struct Case {
        std::string connect;
        bool opens;
    } cases[] = {
        {testsupport::PgConnect(), true},
        {testsupport::PgConnect("wrong password"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        CDatabase db;
        // Both cases start from a working connection. After the wrong password IsOpen must be
        // false, so the thread gives up the old connection and does not fall back to it when the
        // new connect fails.
        ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
        // Manual-reset events that start unsignalled, so the waits with a timeout of 0 below only
        // look at their state. Both are checked in each case: one must be set and the other must
        // not.
        CReconnectParams params{&db, CString(c.connect.c_str()), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                                CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::thread t([&] { EXPECT_EQ(ReconnectThreadProc(&params), 0u); });
        t.join();
        EXPECT_EQ(WaitForSingleObject(params.succeeded, 0), c.opens ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(params.failed, 0), c.opens ? WAIT_TIMEOUT : WAIT_OBJECT_0);
        EXPECT_EQ(db.IsOpen(), c.opens);
        // The events belong to the test. They are closed after the thread has been joined, so
        // nothing can signal a closed handle.
        CloseHandle(params.succeeded);
        CloseHandle(params.failed);
    }
}

TEST(OdbcDatabase, QueryTimeoutReachesTheServer)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    db.m_queryTimeout = 1;
    // The statement would sleep for 10 seconds, so with a limit of one second a failure shows that
    // the timeout was applied.
    EXPECT_FALSE(db.ExecuteSQL("SELECT pg_sleep(10)"));
    EXPECT_EQ(db.m_queryTimeout, 1);  // accepted by the driver, so kept
    EXPECT_FALSE(db.GetErrorText().IsEmpty());
}

TEST(OdbcDatabase, ClosingTheConnectionClosesItsRecordsets)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    CRecordset a(&db), b(&db);
    ASSERT_TRUE(a.Open("SELECT 1 AS x"));
    ASSERT_TRUE(b.Open("SELECT 2 AS y"));
    EXPECT_EQ(db.GetRecordsetCount(), 2);
    db.Close();
    EXPECT_EQ(db.GetRecordsetCount(), 0);
    // The objects themselves survive, but they are detached: no connection, nothing executed, and
    // a new Open is refused instead of using the freed connection handle.
    for (CRecordset* rs : {&a, &b}) {
        EXPECT_EQ(rs->GetDatabase(), nullptr);
        EXPECT_FALSE(rs->IsExecuted());
        EXPECT_FALSE(rs->Open("SELECT 1"));
    }
}

// A record set closed by its owner, then outliving its connection: its end
// must not look for itself in the deleted connection (checked in the
// sanitizer build).
TEST(OdbcDatabase, AClosedRecordsetMayOutliveItsConnection)
{
    // Made with new so that it can be deleted while rs is still in scope. The destructor of rs
    // then runs at the closing brace, after the connection is gone.
    auto* db = new CDatabase;
    ASSERT_TRUE(db->OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    {
        CRecordset rs(db);
        ASSERT_TRUE(rs.Open("SELECT 1 AS x"));
        rs.Close();
        // Close has already taken rs off the connection's list, so deleting db no longer finds rs
        // there to detach.
        EXPECT_EQ(db->GetRecordsetCount(), 0);
        delete db;
    }
}

TEST(OdbcDatabase, ConnectValuesAreQuoted)
{
    // Braces are added for a semicolon, a brace, an equals sign, a tab, or a blank at either end;
    // an inner blank needs none. Within the braces only the closing one is doubled: "a}b" becomes
    // "{a}}b}", while "{x" becomes "{{x}".
    struct Case {
        const char* value;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},    {"", ""},         {"inner space", "inner space"}, {"a;b", "{a;b}"},
        {"a}b", "{a}}b}"},     {"{x", "{{x}"},   {" lead", "{ lead}"},           {"trail ", "{trail }"},
        {"p;w}x", "{p;w}}x}"}, {"a=b", "{a=b}"}, {"tab\t", "{tab\t}"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(QuoteConnectValue(c.value).GetText(), c.quoted) << c.value;
    CConnectString s;
    // The adders treat their input differently. AddServer passes "h;PORT=5433" through, so it can
    // carry a second item, and AddItems takes ready items. Add quotes its value. AddDriver keeps a
    // name that already has braces and quotes a bare one, as "odd}name" shows further down.
    s.AddDriver("{Tavro PostgreSQL}").AddServer("SERVER", "h;PORT=5433").Add("PWD", "x;y").AddItems("APP=T");
    EXPECT_STREQ(s.GetText().GetText(), "DRIVER={Tavro PostgreSQL};SERVER=h;PORT=5433;PWD={x;y};APP=T");
    CConnectString d;
    d.AddDriver("odd}name");
    EXPECT_STREQ(d.GetText().GetText(), "DRIVER={odd}}name}");
}

TEST(OdbcDatabase, ConnectItemsAreReadBackAsQuoted)
{
    const std::string text = "DRIVER={Tavro PostgreSQL};SERVER=h;PORT=5433;PWD={p;w}}x};connsettings = set a=1 ;X=";
    // Keys match without regard to case and only as a whole, so SERVERX finds nothing. The blanks
    // around an unbraced value are kept, and "}}" inside braces reads as "}". The key "w}x}"
    // checks that the reader does not take the semicolon inside the braced password for the start
    // of a new item.
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"driver", "Tavro PostgreSQL"},
        {"PORT", "5433"},
        {"pwd", "p;w}x"},
        {"ConnSettings", " set a=1 "},
        {"x", ""},
        {"SERVERX", ""},
        {"w}x}", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ConnectItemValue(text.c_str(), c.key).GetText(), c.value) << c.key;
    // A round trip through writer and reader. UID is placed after the password on purpose: if the
    // quoting ended too early or too late, the item behind it would be damaged.
    for (const char* password : {"a;b", "a}b", "{x", "p;w}x"}) {
        CConnectString s;
        s.AddDriver("d").Add("PWD", password).Add("UID", "u");
        EXPECT_STREQ(ConnectItemValue(s.GetText().GetText(), "PWD").GetText(), password);
        EXPECT_STREQ(ConnectItemValue(s.GetText().GetText(), "UID").GetText(), "u");
    }
}

TEST(OdbcDatabase, QuotedPasswordsConnectAndCannotAddItems)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    // PWD comes last so that a password, quoted or not, can simply be appended to the shared part.
    const std::string base = std::string("DRIVER={") + testsupport::kPgDriverAlias + "};SERVER=" + pg.host +
                             ";PORT=" + pg.port + ";DATABASE=" + pg.database + ";UID=odd_user;PWD=";
    for (const char* password : testsupport::kAwkwardPasswords) {
        // The role gets the new password before each try, so a successful connect proves that
        // exactly this text reached the server.
        ASSERT_TRUE(testsupport::SetPgRole("odd_user", password));
        CDatabase quoted;
        EXPECT_TRUE(quoted.OpenEx((base + QuoteConnectValue(password).GetText()).c_str(), kOpenNoOdbcDialog))
            << password << ": " << quoted.GetErrorText().GetText();
        // Unquoted, a ';' or a brace cuts the password short.
        CDatabase unquoted;
        // Only passwords holding one of these characters are expected to fail without quotes; for
        // the others the test makes no claim.
        if (std::strpbrk(password, ";{}")) {
            EXPECT_FALSE(unquoted.OpenEx((base + password).c_str(), kOpenNoOdbcDialog)) << password;
        }
    }
}

}  // namespace
