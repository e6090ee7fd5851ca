// Worker threads: start and cooperative stop on real threads, a stop that
// cancels a running statement on PostgreSQL, the destructor's join, log
// lines, and connecting with a time limit (a socket that never answers
// stands for a hanging server).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/odbc/database.h"
#include "core/workers/basethread.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/timeapi.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "test_clock.h"

namespace {

// Binary mode keeps the "\r\n" line ends as they are in the file, which the exact comparisons
// below rely on. A file that cannot be opened gives an empty string, so a missing log shows up as
// a failed comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a worker reports, kept outside the worker so that it can be read
// after the worker is gone.
struct Probe {
    // Atomics, because the worker thread writes these while the test thread reads them.
    std::atomic<int> runs{0};
    std::atomic<bool> exited{false};
    std::atomic<DWORD> lastThread{0};
    std::atomic<int> stopFromInside{0};
    // Auto-reset and initially unset: a successful wait consumes the signal. After a restart the
    // second wait therefore needs a signal from the new thread and cannot pass on the first one's.
    HANDLE started = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ~Probe() { CloseHandle(started); }
};

// A worker that does nothing but wait for its stop request. With stopSelf it first calls Stop from
// its own thread and records the answer. It declares no destructor, so deleting one leaves the
// join to the base class, and by then m_probe is already destroyed.
class Waiter : public CBaseThread {
public:
    explicit Waiter(std::shared_ptr<Probe> probe, bool stopSelf = false)
        : m_probe(std::move(probe)),
          m_stopSelf(stopSelf)
    {}
    DWORD Run() override
    {
        auto probe = m_probe;  // the worker object may be going away
        // A restarted worker reuses the probe, so the flag of the previous run has to be taken
        // back before this run reports itself.
        probe->exited = false;
        ++probe->runs;
        probe->lastThread = GetCurrentThreadId();
        // This comes before SetEvent so that the answer is already stored when the test wakes up
        // and reads it.
        if (m_stopSelf)
            probe->stopFromInside = Stop(true);
        SetEvent(probe->started);
        // A wait that ends without a stop request goes round again, so exited becomes true only
        // after a stop was asked for.
        while (!WaitForStop(INFINITE)) {
        }
        probe->exited = true;
        return 7;
    }

private:
    std::shared_ptr<Probe> m_probe;
    bool m_stopSelf;
};

TEST(BaseThread, StartStopAndRestart)
{
    auto probe = std::make_shared<Probe>();
    Waiter w(probe);
    EXPECT_EQ(w.Stop(false), -1);  // no thread yet
    const DWORD first = w.Start();
    ASSERT_NE(first, 0u);
    ASSERT_EQ(WaitForSingleObject(probe->started, 10000), WAIT_OBJECT_0);
    // The thread stores its id before it sets the event, so the value is there once the wait has
    // succeeded.
    EXPECT_EQ(probe->lastThread.load(), first);

    // Starting a running worker stops it first and runs a new thread.
    const DWORD second = w.Start();
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    ASSERT_EQ(WaitForSingleObject(probe->started, 10000), WAIT_OBJECT_0);
    // Two runs in all: one per Start, with no extra run caused by the stop in between.
    EXPECT_EQ(probe->runs.load(), 2);
    EXPECT_EQ(probe->lastThread.load(), second);

    // Stop returns 1 after ending a running thread. Since exited is already true on the next line,
    // Stop must have waited for Run to finish. Afterwards the handle is null and a further Stop
    // gives -1, as before the first Start.
    EXPECT_EQ(w.Stop(false), 1);
    EXPECT_TRUE(probe->exited.load());
    EXPECT_EQ(w.GetThreadHandle(), nullptr);
    EXPECT_EQ(w.Stop(true), -1);
}

TEST(BaseThread, StopFromTheWorkerItselfIsRefused)
{
    auto probe = std::make_shared<Probe>();
    Waiter w(probe, true);
    w.Start();
    ASSERT_EQ(WaitForSingleObject(probe->started, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(probe->stopFromInside.load(), -1);
    EXPECT_FALSE(probe->exited.load());  // still running: nothing changed
    EXPECT_NE(w.GetThreadHandle(), nullptr);
    EXPECT_EQ(w.Stop(false), 1);
}

TEST(BaseThread, DestructorJoinsTheThread)
{
    auto probe = std::make_shared<Probe>();
    {
        auto* w = new Waiter(probe);
        w->Start();
        ASSERT_EQ(WaitForSingleObject(probe->started, 10000), WAIT_OBJECT_0);
        delete w;
    }
    // Run sets the flag after its wait loop, so finding it set right after delete shows that the
    // destructor asked for the stop and waited for the thread.
    EXPECT_TRUE(probe->exited.load());
}

// A worker whose body runs one long statement on its own connection.
class SleepyWorker : public CBaseProcessing {
public:
    DWORD Run() override
    {
        if (!EnsureConnected())
            return 1;
        // Set before the statement is sent, so the event proves a connection but not that the
        // server is already executing. Without a connection Run returns early and the event stays
        // unset.
        SetEvent(started);
        finished = m_database->ExecuteSQL("SELECT pg_sleep(60)") ? 1 : 2;
        return 0;
    }
    // The thread uses started, finished and m_database, so it must be ended here, while the
    // members of this class still exist. The base destructor would run too late for that, and the
    // handle may be closed only after the join.
    ~SleepyWorker() override
    {
        Stop(true);
        CloseHandle(started);
    }
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // 0 while the statement has not returned, 1 when it succeeded, 2 when it failed.
    std::atomic<int> finished{0};
};

TEST(BaseProcessing, StopCancelsTheRunningStatement)
{
    SleepyWorker w;
    w.m_connect = testsupport::PgConnect().c_str();
    w.m_serviceName = "sleepy";
    w.m_logFileName = (testsupport::TempDir() + "/sleepy.log").c_str();
    w.Start();
    ASSERT_EQ(WaitForSingleObject(w.started, 30000), WAIT_OBJECT_0);
    // Stop once the server runs the statement.
    testsupport::OdbcSession watcher(testsupport::PgConnect());
    ASSERT_TRUE(watcher.connected()) << watcher.error();
    // Polls from a second session, because the worker's own connection is busy. The LIKE pattern
    // is anchored at its start, so this counting query, which begins with SELECT count, does not
    // count itself.
    for (;;) {
        const auto r = watcher.Run(
            "SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND query LIKE 'SELECT pg_sleep(60)%'");
        ASSERT_TRUE(r.ok) << r.error;
        if (r.rows[0][0] != "0")
            break;
        std::this_thread::yield();
    }
    EXPECT_EQ(w.Stop(true), 1);
    // Without the cancel, Stop would have had to sit out the 60 seconds and the value would be 1.
    EXPECT_EQ(w.finished.load(), 2);  // cancelled, not completed
}

class LogLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set before the stamp is taken, since the expected log lines are built from
        // that one stamp.
        SetTestClock(MakeSystemTime(2022, 11, 30, 23, 59, 58));
        stamp = LogTimeStamp().GetText();
        log = testsupport::TempDir() + "/worker.log";
        worker.m_serviceName = "svc";
        worker.m_logFileName = log.c_str();
    }
    // The test clock outlives the fixture object, so it is cleared for the tests that follow.
    void TearDown() override { ClearTestClock(); }

    // Run is overridden just to make the class usable. These tests never start the worker and call
    // its methods from their own threads.
    class Idle : public CBaseProcessing {
    public:
        DWORD Run() override { return 0; }
    };
    Idle worker;
    std::string stamp;
    std::string log;
};

TEST_F(LogLines, ErrorMessageAndSystemCode)
{
    ASSERT_EQ(stamp.size(), 17u);
    EXPECT_FALSE(worker.LogError("disk full"));
    EXPECT_STREQ(worker.GetLastErrorText().GetText(), "disk full");
    EXPECT_TRUE(worker.LogMessage("started"));
    EXPECT_STREQ(worker.GetLastMessage().GetText(), "started");
    EXPECT_FALSE(worker.LogErrorCode(2));
    EXPECT_EQ(worker.m_lastSystemError, 2u);
    const std::string text = ReadAll(log);
    const std::string expected = stamp + " svc Ошибка: disk full\r\n" + stamp + " svc Сообщение: started\r\n" + stamp +
                                 " svc Ошибка: Код ошибки:2 ";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // The 2 stands for the closing "\r\n", so at least one character of system text must precede
    // it. The wording itself is left open.
    EXPECT_GT(text.size(), expected.size() + 2);  // the system's text follows
}

TEST_F(LogLines, ThreadsLogAtOnce)
{
    // Workers log from their own threads and from the service's; every line
    // lands whole and the last texts stay readable.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 100; ++i) {
                const std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i);
                if (i % 2)
                    worker.LogError(text.c_str());
                else
                    worker.LogMessage(text.c_str());
                (void)worker.GetLastMessage();
            }
        });
    for (std::thread& t : threads)
        t.join();
    const std::string text = ReadAll(log);
    for (int t = 0; t < 4; ++t)
        EXPECT_NE(text.find("thread " + std::to_string(t) + " line 99"), std::string::npos);
    // Which thread logged last is not fixed, so only the common beginning is compared. A text torn
    // by a concurrent write could fail here.
    EXPECT_EQ(std::string(worker.GetLastErrorText().GetText()).substr(0, 7), "thread ");
}

TEST_F(LogLines, ConnectDatabaseOutcomes)
{
    EXPECT_EQ(ConnectDatabase("svc", log.c_str(), ""), nullptr);
    EXPECT_EQ(ReadAll(log), stamp + " Ошибка: Не указана информация для подключения к серверу базы данных\r\n");

    // Starts the log afresh, so that the next read holds nothing but the line of the failed login.
    std::remove(log.c_str());
    // Receives the text that follows the prefix in the log line. It is searched for at
    // stamp.size() + 10: one blank, six letters, a colon and two blanks, which adds up when a
    // Cyrillic letter takes one byte.
    CString reason;
    EXPECT_EQ(ConnectDatabase("svc", log.c_str(), testsupport::PgConnect("wrong-password").c_str(), kConnectTimeoutMs,
                              &reason),
              nullptr);
    const std::string failed = ReadAll(log);
    EXPECT_EQ(failed.rfind(stamp + " Ошибка:  Ошибка соединения с сервером (", 0), 0u) << failed;
    EXPECT_GT(failed.size(), 70u);  // the driver's text is inside the parentheses
    // The caller gets the same reason, for the client that asked.
    EXPECT_EQ(failed.find(reason.GetText()), stamp.size() + 10) << reason.GetText();
    EXPECT_GT(reason.GetLength(), 40);

    // The caller owns the returned connection.
    std::unique_ptr<CDatabase> db(ConnectDatabase("svc", log.c_str(), testsupport::PgConnect().c_str()));
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->IsOpen());
    EXPECT_TRUE(db->ExecuteSQL("SELECT 1"));
}

TEST_F(LogLines, ConnectToAServerThatNeverAnswersIsAbandoned)
{
    // A listening socket whose connections are never served.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the system picks a free one; getsockname below reads it back for the
    // connect string.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes TCP connections for a listening socket without accept being called. The
    // driver therefore gets through and then waits for a reply, which is the case under test, and
    // not a refused connection.
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string connect = std::string("DRIVER={") + testsupport::kPgDriverAlias +
                                "};SERVER=127.0.0.1;PORT=" + std::to_string(ntohs(addr.sin_port)) +
                                ";DATABASE=x;UID=u;PWD=p";

    // A limit of 300 ms keeps the test short; the call has to come back with null although the
    // driver is still waiting.
    EXPECT_EQ(ConnectDatabase("svc", log.c_str(), connect.c_str(), 300), nullptr);
    EXPECT_EQ(ReadAll(log), stamp + " Ошибка:  Истекло время ожидания ответа от сервера.\r\n");
    // The abandoned connect thread ends by itself once the socket goes.
    close(listener);
}

TEST_F(LogLines, ConnectAndCheckConnection)
{
    worker.m_connect = testsupport::PgConnect().c_str();
    CDatabase* slot = nullptr;
    // The SET statements fail on PostgreSQL; the connection counts.
    ASSERT_TRUE(worker.Connect(slot));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ReadAll(log), stamp + " svc Сообщение:  Установка соединения с сервером базы данных.\r\n" + stamp +
                                " svc Сообщение:  Соединение с сервером базы данных установлено.\r\n");
    CDatabase* same = slot;
    EXPECT_TRUE(worker.CheckConnection(slot));
    EXPECT_EQ(slot, same);  // a live connection is kept

    worker.m_connect = "";
    CDatabase* empty = nullptr;
    // A null slot makes CheckConnection try to connect. With an empty connect string that fails,
    // and the slot stays null.
    EXPECT_FALSE(worker.CheckConnection(empty));
    EXPECT_EQ(empty, nullptr);
    delete slot;

    // The failed attempt must not spoil the worker: with a usable connect string the next call on
    // the same object succeeds and fills m_database.
    EXPECT_TRUE(worker.EnsureConnected() == false);
    worker.m_connect = testsupport::PgConnect().c_str();
    EXPECT_TRUE(worker.EnsureConnected());
    EXPECT_NE(worker.m_database, nullptr);
}

}  // namespace
