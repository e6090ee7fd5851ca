// Remote queries against the data-management service on loopback.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../service/service_run.h"
#include "calvex_host.h"
#include "core/text/datetime.h"
#include "platform/kernel/thread.h"
#include "platform/window/winuser.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using calvextest::Library;

// Runs SQL through the library's exported functions against a real service process and a
// PostgreSQL table, and checks results, error texts and the ways a wait can end. The fixture
// writes the branch rows, starts the service and gives the library its connect string; each test
// then sends by branch code and reads through the client pointer it gets back. That pointer is
// opaque here, so it is only passed on or compared. A send answers 0 for a finished wait, 1 for a
// request not waited for, -1 without a connection and -2 when the SQL fails.
class CTDMClient;

struct Remote {
    // Each export is looked up by its name as a string, so the compiler cannot compare the
    // signature given here with the library's. A change to an export's parameters has to be made
    // by hand both here and in the member's type.
    explicit Remote(const Library& lib)
        : setConnect(lib.Function<void(const char*)>("kz_remoteSetConnectString")),
          connect(lib.Function<bool(const char*, const char*)>("kz_remoteConnect")),
          send(lib.Function<int32_t(const char*, const char*, bool, bool, CTDMClient**, char*, int32_t)>(
              "kz_remoteSendSQL")),
          recCount(lib.Function<int32_t(CTDMClient*)>("kz_remoteRecCount")),
          fieldNum(lib.Function<int32_t(CTDMClient*, const char*)>("kz_remoteFieldNum")),
          eof(lib.Function<bool(CTDMClient*)>("kz_remoteEOF")),
          skip(lib.Function<int32_t(CTDMClient*, int32_t)>("kz_remoteSkip")),
          goTop(lib.Function<bool(CTDMClient*)>("kz_remoteGoTop")),
          fieldType(lib.Function<int32_t(CTDMClient*, int32_t)>("kz_remoteGetFieldType")),
          getString(lib.Function<bool(CTDMClient*, int32_t, char*, int32_t)>("kz_remoteGetString")),
          getStringLen(lib.Function<int32_t(CTDMClient*, int32_t)>("kz_remoteGetStringLen")),
          getDateTime(lib.Function<bool(CTDMClient*, int32_t, double*)>("kz_remoteGetDateTime")),
          getDate(lib.Function<bool(CTDMClient*, int32_t, double*)>("kz_remoteGetDate")),
          getDouble(lib.Function<bool(CTDMClient*, int32_t, double*)>("kz_remoteGetDouble")),
          getInt(lib.Function<bool(CTDMClient*, int32_t, int32_t*)>("kz_remoteGetInt")),
          getBool(lib.Function<bool(CTDMClient*, int32_t, uint32_t*)>("kz_remoteGetBool")),
          varGetString(lib.Function<bool(CTDMClient*, char*, int32_t)>("kz_remoteVarGetString")),
          varGetInt(lib.Function<bool(CTDMClient*, int32_t*)>("kz_remoteVarGetInt")),
          disconnect(lib.Function<void()>("kz_remoteDisconnect")),
          cleanUp(lib.Function<void()>("kz_remoteCleanUp"))
    {}
    void (*setConnect)(const char*);
    bool (*connect)(const char*, const char*);
    // In order: branch code, SQL, wait for the answer, send ROLLBACK after a failure, where to put
    // the client, error buffer and its size.
    int32_t (*send)(const char*, const char*, bool, bool, CTDMClient**, char*, int32_t);
    int32_t (*recCount)(CTDMClient*);
    int32_t (*fieldNum)(CTDMClient*, const char*);
    bool (*eof)(CTDMClient*);
    int32_t (*skip)(CTDMClient*, int32_t);
    bool (*goTop)(CTDMClient*);
    int32_t (*fieldType)(CTDMClient*, int32_t);
    bool (*getString)(CTDMClient*, int32_t, char*, int32_t);
    int32_t (*getStringLen)(CTDMClient*, int32_t);
    bool (*getDateTime)(CTDMClient*, int32_t, double*);
    bool (*getDate)(CTDMClient*, int32_t, double*);
    bool (*getDouble)(CTDMClient*, int32_t, double*);
    bool (*getInt)(CTDMClient*, int32_t, int32_t*);
    bool (*getBool)(CTDMClient*, int32_t, uint32_t*);
    bool (*varGetString)(CTDMClient*, char*, int32_t);
    bool (*varGetInt)(CTDMClient*, int32_t*);
    void (*disconnect)();
    void (*cleanUp)();
};

// Both texts are compared in full with what the library writes, so a change of wording there has
// to be repeated here.
const char* const kConnectFailed = "Не удалось подключиться к удаленному серверу.";
const char* const kConnectionLost = "Произошел разрыв соединения с удаленным сервером.";

class CalvexRemote : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        testsupport::UseTestOdbcIni();
        // The port is chosen first because the same number goes into the R01 row, where the
        // library finds the server, and into the settings the service listens with.
        m_port = testsupport::FreePort();
        testsupport::OdbcSession admin(testsupport::PgConnect());
        ASSERT_TRUE(admin.connected()) << admin.error();
        // Matching in upper case removes the row however its name was spelled, so that the insert
        // below leaves a single branch code.
        admin.Run("DELETE FROM param WHERE upper(param) = 'BRANCHCODE'");
        admin.Run("INSERT INTO param (param, value) VALUES ('branchcode', 'R01')");
        admin.Run("DELETE FROM sprbranch WHERE code IN ('R01', 'R02', 'R03')");
        const std::string server = "127.0.0.1:" + std::to_string(m_port);
        ASSERT_TRUE(admin
                        .Run("INSERT INTO sprbranch (code, remoteserver, remotebase, f_online) VALUES ('R01', '" +
                             server + "', 'db', 1)")
                        .ok);
        // A branch whose server does not answer, and one without a port.
        admin.Run("INSERT INTO sprbranch (code, remoteserver, remotebase, f_online) VALUES ('R02', '127.0.0.1:" +
                  std::to_string(testsupport::FreePort()) + "', 'db', 1)");
        admin.Run("INSERT INTO sprbranch (code, remoteserver, remotebase, f_online) VALUES ('R03', '127.0.0.1:0', "
                  "'db', 1)");
        admin.Run("DROP TABLE IF EXISTS calvex_remote");
        ASSERT_TRUE(admin.Run("CREATE TABLE calvex_remote (n int, s varchar(20), d timestamp, f float8)").ok);
        ASSERT_TRUE(admin
                        .Run("INSERT INTO calvex_remote VALUES (7, 'abc', '2000-01-01 12:00:00', 2.5), "
                             "(8, 'Привет', '2000-01-02 00:00:00', 0.5)")
                        .ok);
        // The table has just been dropped and created anew, which loses earlier grants, and the
        // service reads it as a database user of its own.
        admin.Run("GRANT SELECT ON calvex_remote TO " + testsupport::Postgres().serviceUser);
        // The service knows its own branch code from its start on: requests
        // for R01 are its own.
        m_run.DatabaseSettings("", m_port, "127.0.0.1");
        m_run.Start({"-s"});
        // Waiting for the start line keeps the first request from racing the service to its port.
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(servicetest::WaitForText(m_run.Path("service.log"), servicetest::kStarted))
            << m_run.Process().Stderr();
        Remote r(m_lib);
        r.setConnect(testsupport::PgConnect().c_str());
    }
    // The library stays loaded between the tests of the program: each test
    // starts from a fresh state, as after a new load.
    void TearDown() override
    {
        // SetUp may have stopped at its first assertion, and then there is no function to call.
        if (!m_lib.Loaded())
            return;
        m_lib.Function<int32_t()>("calvex_cleanup")();
        m_lib.Function<int32_t(void*)>("calvex_init")(nullptr);
    }

    // Members are destroyed in reverse order after TearDown: the library's cleanup runs while the
    // service object still exists, and m_run goes before m_lib.
    Library m_lib;
    servicetest::ServiceRun m_run;
    int m_port = 0;
};

TEST_F(CalvexRemote, AWaitedSelectIsReadRecordByRecord)
{
    Remote r(m_lib);
    CTDMClient* client = nullptr;
    char error[256] = "untouched";
    ASSERT_EQ(
        r.send("R01", "SELECT n, s, d, f FROM calvex_remote ORDER BY n", true, false, &client, error, sizeof error), 0)
        << error;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(r.recCount(client), 2);
    // Fields count from 0 in the order of the SELECT: n is 0, s is 1, d is 2 and f is 3.
    EXPECT_EQ(r.fieldNum(client, "s"), 1);
    EXPECT_EQ(r.fieldType(client, 0), 'I');
    EXPECT_EQ(r.fieldType(client, 1), 'C');
    EXPECT_EQ(r.fieldType(client, 2), 'T');
    EXPECT_EQ(r.fieldType(client, 3), 'B');
    // With four fields, 4 is one past the last and -1 is before the first; both give 0 instead of
    // a type letter.
    EXPECT_EQ(r.fieldType(client, 4), 0);
    EXPECT_EQ(r.fieldType(client, -1), 0);
    ASSERT_TRUE(r.goTop(client));
    EXPECT_FALSE(r.eof(client));
    int32_t n = 0;
    uint32_t b = 0;
    ASSERT_TRUE(r.getInt(client, 0, &n));
    ASSERT_TRUE(r.getBool(client, 0, &b));
    EXPECT_EQ(n, 7);
    // The value is passed through as a number and not reduced to 0 or 1, so the 7 in the column
    // stays 7.
    EXPECT_EQ(b, 7u);
    char text[8] = {};
    // The length leaves out the terminator: 7 characters at most, plus one byte, fill the 8 of
    // text.
    ASSERT_TRUE(r.getString(client, 1, text, 7));
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(r.getStringLen(client, 1), 3);
    // The terminator goes at buffer[length].
    char cut[4] = {'x', 'x', 'x', 'x'};
    // Length 2 puts 'a' and 'b' in the first two bytes and the terminator in cut[2], so the 4-byte
    // array is large enough.
    ASSERT_TRUE(r.getString(client, 1, cut, 2));
    EXPECT_STREQ(cut, "ab");
    EXPECT_FALSE(r.getString(client, 1, nullptr, 7));
    double day = 0, dayTime = 0, f = 0;
    ASSERT_TRUE(r.getDate(client, 2, &day));
    ASSERT_TRUE(r.getDateTime(client, 2, &dayTime));
    // The date is packed as year, month and day from the high bits down, here 2000, 1 and 1.
    // getDate drops the time of day, while getDateTime keeps it as a fraction: 12:00 is half a
    // day, hence day + 0.5. Halves are exact in binary, so plain equality works.
    EXPECT_EQ(day, DateToJulian((2000u << 16) | (1u << 8) | 1u));
    EXPECT_EQ(dayTime, day + 0.5);
    ASSERT_TRUE(r.getDouble(client, 3, &f));
    EXPECT_EQ(f, 2.5);
    EXPECT_FALSE(r.getInt(client, 9, &n));
    // Moves from the record with n = 7 to the one with n = 8. The next skip goes past the last
    // record, and only then does eof turn true.
    r.skip(client, 1);
    ASSERT_TRUE(r.getString(client, 1, text, 7));
    // Six letters fit the limit of 7 only at one byte each, so this literal relies on a
    // single-byte code page.
    EXPECT_STREQ(text, "Привет");
    r.skip(client, 1);
    EXPECT_TRUE(r.eof(client));

    // A second connect reuses the pooled client.
    EXPECT_TRUE(r.connect("r01", nullptr));
    CTDMClient* again = nullptr;
    ASSERT_EQ(r.send("R01", "SELECT 1 AS one", true, false, &again, nullptr, 0), 0);
    // The pointer stands for the branch's connection and not for one result, so two sends to R01
    // yield the same one.
    EXPECT_EQ(again, client);
}

TEST_F(CalvexRemote, UnwaitedRequestsAnswerAtOnceAndFailuresSaySo)
{
    Remote r(m_lib);
    CTDMClient* client = nullptr;
    // 1 means sent but not yet answered; the record count shows when the answer is in.
    ASSERT_EQ(r.send("R01", "SELECT 5 AS n", false, false, &client, nullptr, 0), 1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop sleeps without pumping messages, so the answer has to arrive without help from this
    // thread's queue. It also ends after 20 seconds, which is why the count is checked again
    // below.
    while (r.recCount(client) != 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(r.recCount(client), 1);

    char error[512] = {};
    EXPECT_EQ(r.send("R01", "SELECT nothing FROM no_such_table", true, true, &client, error, sizeof error), -2);
    EXPECT_NE(std::string(error).find("no_such_table"), std::string::npos) << error;

    // Unknown branch, no server, port 0: connection failures.
    for (const char* branch : {"ZZZ", "R02", "R03", "", "R0'1"}) {
        SCOPED_TRACE(branch);
        // Filling the buffer each time means the comparison also proves that the text was written
        // anew with its terminator.
        std::memset(error, 'x', sizeof error);
        EXPECT_EQ(r.send(branch, "SELECT 1", true, false, nullptr, error, sizeof error), -1);
        EXPECT_STREQ(error, kConnectFailed);
    }
    // A short buffer gets what fits and its terminator.
    char small[10];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(r.send("ZZZ", "SELECT 1", true, false, nullptr, small, sizeof small), -1);
    // Of the 10 bytes, 9 hold text and the last holds the terminator.
    EXPECT_EQ(std::string(small), std::string(kConnectFailed).substr(0, 9));
    // Null and zero-length buffers are left alone.
    EXPECT_EQ(r.send("ZZZ", "SELECT 1", true, false, nullptr, nullptr, 100), -1);
    EXPECT_EQ(r.send("ZZZ", "SELECT 1", true, false, nullptr, small, 0), -1);
    // R01 can be reached, yet a null statement gives the same -1 as a failed connection.
    EXPECT_EQ(r.send("R01", nullptr, true, false, nullptr, nullptr, 0), -1);

    // Null clients answer their failure values.
    EXPECT_EQ(r.recCount(nullptr), 0);
    // 0 is also the number of the first field, so this result alone does not tell a missing client
    // from a found field.
    EXPECT_EQ(r.fieldNum(nullptr, "n"), 0);
    // With eof true for null, a loop that reads until the end stops at once.
    EXPECT_TRUE(r.eof(nullptr));
    EXPECT_EQ(r.skip(nullptr, 1), -1);
    EXPECT_FALSE(r.goTop(nullptr));
    int32_t n = 0;
    EXPECT_FALSE(r.getInt(nullptr, 0, &n));
    EXPECT_FALSE(r.varGetInt(nullptr, &n));
    // A null buffer is refused, as the field reader refuses it.
    EXPECT_FALSE(r.varGetString(client, nullptr, 10));
}

TEST_F(CalvexRemote, AServerThatStopsWhileWaitedForEndsTheWait)
{
    Remote r(m_lib);
    // This brings the connection up first, so that the kill below breaks a working connection and
    // the error is the lost one, not the failed connect.
    ASSERT_EQ(r.send("R01", "SELECT 1 AS one", true, false, nullptr, nullptr, 0), 0);
    std::thread stopper([this] {
        // The delay lets the 30-second query get under way before the service is killed; SIGKILL
        // leaves it no chance to answer or close down in order.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        m_run.Process().Signal(SIGKILL);
    });
    char error[256] = {};
    // This has to stay an EXPECT: an ASSERT would return before the join, and destroying a thread
    // that is still joinable ends the program.
    EXPECT_EQ(r.send("R01", "SELECT pg_sleep(30)", true, false, nullptr, error, sizeof error), -1);
    stopper.join();
    EXPECT_STREQ(error, kConnectionLost);
    // Both calls have to cope with a connection that is already gone.
    r.disconnect();
    r.cleanUp();
}

}  // namespace

namespace {

// After a failed request the library sends ROLLBACK when asked (the
// service logs each statement it gets) and takes its answer, so that the
// next request gets its own.
TEST_F(CalvexRemote, AFailedRequestIsRolledBackWhenAsked)
{
    Remote r(m_lib);
    // Counts the matching lines in the whole log. The log grows over the test, so only the
    // difference between two counts says anything.
    auto rollbacks = [this] {
        const std::string log = testsupport::ReadFileBytes(m_run.Path("service.log"));
        const std::string line = "Получен SQL запрос ROLLBACK";
        int count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    };
    char error[512] = {};
    for (bool rollback : {false, true}) {
        SCOPED_TRACE(rollback);
        const int before = rollbacks();
        ASSERT_EQ(r.send("R01", "SELECT nothing FROM no_such_table", true, rollback, nullptr, error, sizeof error), -2);
        EXPECT_NE(std::string(error).find("no_such_table"), std::string::npos) << error;
        CTDMClient* client = nullptr;
        // If the answer to ROLLBACK were left unread, this request would pick it up and not find
        // its 3.
        ASSERT_EQ(r.send("R01", "SELECT 3 AS n", true, false, &client, error, sizeof error), 0) << error;
        int32_t n = 0;
        ASSERT_TRUE(r.goTop(client));
        ASSERT_TRUE(r.getInt(client, 0, &n));
        EXPECT_EQ(n, 3);
        // The later SELECT has been answered by now, so a ROLLBACK sent before it is already in
        // the log. The first pass expects no new line, the second exactly one.
        EXPECT_EQ(rollbacks(), before + (rollback ? 1 : 0));
    }
}

// Esc typed while a request is waited for ends the wait: the key-down is
// in the host thread's queue, which the wait pumps.
TEST_F(CalvexRemote, EscapeEndsTheWait)
{
    Remote r(m_lib);
    // Connects beforehand, so that the keys below meet the wait for an answer and not the
    // connecting.
    ASSERT_EQ(r.send("R01", "SELECT 1 AS one", true, false, nullptr, nullptr, 0), 0);
    // The keys are posted before the send because that call holds this thread until the wait ends.
    // The 'A' comes first to show that another key is taken without ending the wait.
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    char error[256] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(r.send("R01", "SELECT pg_sleep(30)", true, false, nullptr, error, sizeof error), -1);
    // The query alone would take 30 seconds, so less than 10 shows that the key ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // A wait ended by the user reports the same text as a broken connection.
    EXPECT_STREQ(error, kConnectionLost);
    MSG msg;
    // Looks without removing; both keys must be gone, the 'A' as well as Esc.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "the key-downs were taken";
    r.disconnect();
}

}  // namespace
