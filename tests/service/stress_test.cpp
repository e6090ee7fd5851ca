// The service program under a crowd: 200 clients at once against its own
// cluster, of which some query, some stop in the middle of a header, some
// send images whose unpacked length is a lie, some leave in the middle of
// an answer, some ask for branches nobody knows and some send nothing but
// keep-alives. Every client is greeted at once, every query is
// answered, the sessions hold no database connections they do not use,
// waiting sessions cost no processor time, the service's memory stays
// bounded, and the service still serves and stops cleanly afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/tables/table.h"
#include "net/tdmpacket.h"
#include "service_run.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "tdm_wire.h"

namespace {

using namespace servicetest;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

using servicetest::kStarted;

// A kind-3 packet of 90-odd bytes whose bzip2 stream unpacks to 300,000
// bytes but that declares 400 MB.
std::string LyingImage()
{
    std::string image(300000, 'a');
    CTDMPacket p;
    p.SetImageData(image.data(), static_cast<int32_t>(image.size()), kTdmTableImage);
    p.m_unpackedLength = 400 << 20;
    p.m_header.headerKind = kTdmTableImage;
    p.m_header.totalLength = p.BodyLength() + kTdmHeaderSize;
    return Wire(p);
}

std::string ForBranch(const char* sql, const char* branch)
{
    CTDMPacket p(0, 0, kTdmSqlRequest, 0, nullptr);
    p.SetTextData(sql, kTdmSqlRequest);
    p.m_recipient = branch;
    p.m_header.headerKind = kTdmSqlRequest;
    p.m_header.totalLength = p.BodyLength() + kTdmHeaderSize;
    return Wire(p);
}

// One line of /proc/<pid>/status in kB ("VmHWM", "VmRSS").
long long StatusKb(pid_t pid, const char* key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(key) + 1);
    return -1;
}

// Processor time of a process in clock ticks (user + system).
long long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= stat.size(); ++i) {
        if (i == stat.size() || stat[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += stat[i];
        }
    }
    // After the name: state is field 0, utime field 11, stime field 12.
    return fields.size() > 12 ? std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str()) : -1;
}

int BackendCount()
{
    testsupport::OdbcSession pg(testsupport::PgConnect());
    const auto r = pg.Run("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'");
    return r.ok && !r.rows.empty() ? std::atoi(r.rows[0][0].c_str()) : -1;
}

// The service program on the port with the session limit, started.
bool StartService(ServiceRun& run, int port, int32_t maxSessions)
{
    run.DatabaseSettings("", port, "", {{"MAXSESSIONS", maxSessions}});
    run.Start({"-s"});
    return WaitForText(run.Path("service.log"), kStarted);
}

enum Kind { kQuery, kHalfHeader, kLyingImage, kLeaveMidAnswer, kUnknownBranch, kKeepAliveFlood, kKinds };

struct Outcome {
    double greetingSeconds = -1;
    bool ok = false;
    std::string problem;
};

TEST(DunvaneStress, TwoHundredClientsOfEveryKindAtOnce)
{
    const int port = FreePort();
    ServiceRun run;
    ASSERT_TRUE(StartService(run, port, 400)) << run.Process().Stderr();
    const pid_t service = run.Process().Pid();
    const int backendsBefore = BackendCount();

    constexpr int kClients = 200;
    const Kind plan[kKinds] = {kQuery, kHalfHeader, kLyingImage, kLeaveMidAnswer, kUnknownBranch, kKeepAliveFlood};
    std::vector<Outcome> outcomes(kClients);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> release{false};  // ends the clients that hold their sessions
    std::atomic<int> holding{0};
    std::atomic<int> finished{0};  // clients that do not stay, done
    const std::string lying = LyingImage();

    auto client = [&](int index) {
        const Kind kind = plan[index % kKinds];
        struct Done {
            std::atomic<int>& count;
            bool stays;
            ~Done()
            {
                if (!stays)
                    ++count;
            }
        } done{finished, kind == kHalfHeader || kind == kKeepAliveFlood};
        Outcome& out = outcomes[static_cast<size_t>(index)];
        ++ready;
        while (!go.load())
            std::this_thread::yield();
        const auto start = Clock::now();
        Client c(port);
        CTDMPacket packet;
        if (!c.Connected() || !ReadPacket(c, packet) || packet.m_kind != kTdmGreeting) {
            out.problem = "no greeting";
            return;
        }
        out.greetingSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        auto hold = [&] {
            ++holding;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        // Waits for the answer as a real client does: the server's
        // keep-alives are answered meanwhile, so a slow answer on a busy
        // machine never makes the client look silent.
        auto answered = [&](const std::string& request, int8_t kind) {
            if (!c.Send(request))
                return false;
            while (ReadPacket(c, packet, false)) {
                if (packet.m_kind != kTdmKeepAlive)
                    return packet.m_kind == kind;
                if (!c.Send(KeepAlive()))
                    return false;
            }
            return false;
        };
        switch (kind) {
        case kQuery:
            for (int q = 0; q < 3; ++q) {
                if (!answered(
                        SqlRequest(
                            ("SELECT n FROM generate_series(1, " + std::to_string(100 + index) + ") AS n").c_str()),
                        kTdmTableImage)) {
                    out.problem = "query " + std::to_string(q) + " not answered (kind " +
                                  std::to_string(packet.m_kind) + ": " + packet.GetDataText().GetText() + ")";
                    return;
                }
                CTable t;
                if (!packet.LoadTable(&t) || t.GetRecCount() != 100 + index) {
                    out.problem = "wrong table";
                    return;
                }
            }
            break;
        case kHalfHeader:
            c.Send(SqlRequest("SELECT 1").substr(0, 11));
            hold();
            break;
        case kLyingImage:
            for (int i = 0; i < 4; ++i)
                c.Send(lying);
            // The session goes on: a query after the images is answered.
            if (!answered(SqlRequest("SELECT 7 AS seven"), kTdmTableImage)) {
                out.problem = "no answer after the images";
                return;
            }
            break;
        case kLeaveMidAnswer:
            // About a megabyte that bzip2 cannot shrink: more than the
            // socket takes before the client is gone.
            c.Send(SqlRequest("SELECT n, md5(n::text) AS h FROM generate_series(1, 20000) AS n"));
            c.Receive(3000);
            c.Close();
            break;
        case kUnknownBranch:
            if (!answered(ForBranch("SELECT 1", "ZZ9"), kTdmBye)) {
                out.problem = "no bye for an unknown branch";
                return;
            }
            break;
        case kKeepAliveFlood: {
            std::string burst;
            for (int i = 0; i < 300; ++i)
                burst += KeepAlive();
            if (!c.Send(burst)) {
                out.problem = "flood not taken";
                return;
            }
            // From here on, keep-alives once a second as clients do.
            ++holding;
            while (!release.load()) {
                c.Send(KeepAlive());
                for (int i = 0; i < 25 && !release.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
            break;
        }
        default: break;
        }
        out.ok = true;
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back(client, i);
    while (ready.load() < kClients)
        std::this_thread::yield();
    go = true;

    // The crowd that stays: half headers and keep-alive clients.
    int stayers = 0;
    for (int i = 0; i < kClients; ++i)
        stayers += plan[i % kKinds] == kHalfHeader || plan[i % kKinds] == kKeepAliveFlood;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while ((holding.load() < stayers - 2 || finished.load() < kClients - stayers) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The service works off what the others sent (the floods are logged
    // packet by packet); then, while the stayers wait, it burns no
    // processor time on them and holds no database connection for them.
    // (Half headers are given up after ten silent keep-alive cycles.)
    auto ticksOver = [&](int ms) {
        const long long before = CpuTicks(service);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return CpuTicks(service) - before;
    };
    // Working off the floods' log lines takes long under the sanitizers on
    // a busy machine: the wait is generous, and says when it ran out.
    int quiet = 0;
    for (int i = 0; quiet < 2 && i < 240; ++i)
        quiet = ticksOver(250) <= 3 ? quiet + 1 : 0;
    EXPECT_EQ(quiet, 2) << "the service never became quiet within a minute after the crowd";
    const long long ticks = ticksOver(2000);
    const int backends = BackendCount();
    release = true;
    for (std::thread& t : threads)
        t.join();

    double slowest = 0;
    int failed = 0;
    for (int i = 0; i < kClients; ++i) {
        const Outcome& o = outcomes[static_cast<size_t>(i)];
        if (!o.ok) {
            ++failed;
            ADD_FAILURE() << "client " << i << " (kind " << i % kKinds << "): " << o.problem;
        }
        slowest = std::max(slowest, o.greetingSeconds);
    }
    EXPECT_EQ(failed, 0);
    // Greeting each client costs the accepting thread a send, nothing more
    // (one client after another, at a few hundred clients a second on an
    // idle machine; bench/service_bench.cpp shows the figures). The bound
    // leaves room for a busy test machine (the whole suite at once put the
    // slowest at 2.2 s); the old way of greeting, a database login per
    // client in turn, took 0.2 s and more per client, 40 s for the crowd.
    EXPECT_LT(slowest, 5.0) << "the slowest greeting";
    // Two seconds of 70 waiting sessions: a few keep-alives each, nothing more
    // (clock ticks are hundredths of a second). The bound leaves room for a
    // busy machine, where switching threads costs more, and still catches a
    // session that polls (hundreds).
    EXPECT_LT(ticks, kSanitized ? 80 : 40) << "ticks";
    EXPECT_LE(backends - backendsBefore, 5) << "database connections of waiting sessions";
    // 120 images that declare 400 MB each were never unpacked.
    EXPECT_LT(StatusKb(service, "VmHWM"), (kSanitized ? 2048 : 512) * 1024) << "peak resident kB";

    // The service still serves, and stops cleanly.
    Client after(port);
    CTDMPacket packet;
    ASSERT_TRUE(ReadPacket(after, packet));
    ASSERT_TRUE(after.Send(SqlRequest("SELECT 42 AS answer")));
    ASSERT_TRUE(ReadPacket(after, packet));
    EXPECT_EQ(packet.m_kind, kTdmTableImage);
    run.Process().Signal(SIGTERM);
    EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
    const std::string log = run.Log();
    EXPECT_EQ(log.find("Отказано в соединении"), std::string::npos);
    EXPECT_NE(log.find("Модуль Tavro служба управления данными остановлен."), std::string::npos);
}

// Beyond MAXSESSIONS a client is told why and let go; the sessions already
// running go on, and a place that frees up is taken again.
TEST(DunvaneStress, ClientsBeyondTheSessionLimitAreRefused)
{
    const int port = FreePort();
    ServiceRun run;
    ASSERT_TRUE(StartService(run, port, 3)) << run.Process().Stderr();

    std::vector<std::unique_ptr<Client>> held;
    CTDMPacket packet;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<Client>(port));
        ASSERT_TRUE(ReadPacket(*held.back(), packet));
        EXPECT_EQ(packet.m_kind, kTdmGreeting);
    }
    {
        Client refused(port);
        ASSERT_TRUE(ReadPacket(refused, packet));
        EXPECT_EQ(packet.m_kind, kTdmErrorText);
        EXPECT_EQ(std::string(packet.GetDataText().GetText()),
                  "Ошибка подключения к серверу базы данных. Превышено допустимое число сеансов: 3.");
        ASSERT_TRUE(ReadPacket(refused, packet));
        EXPECT_EQ(packet.m_kind, kTdmBye);
        EXPECT_TRUE(refused.WaitClosed());
    }
    // The sessions that run still answer.
    ASSERT_TRUE(held[0]->Send(SqlRequest("SELECT 1 AS one")));
    ASSERT_TRUE(ReadPacket(*held[0], packet));
    EXPECT_EQ(packet.m_kind, kTdmTableImage);
    // A session that ends makes room.
    held.pop_back();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    bool greeted = false;
    while (!greeted && Clock::now() < deadline) {
        Client next(port);
        greeted = ReadPacket(next, packet) && packet.m_kind == kTdmGreeting;
        if (!greeted)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(greeted);
    run.Process().Signal(SIGTERM);
    EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
    const std::string log = run.Log();
    EXPECT_NE(log.find(" Ошибка: Отказано в соединении с удаленным адресом 127.0.0.1: превышено допустимое число "
                       "сеансов (3)."),
              std::string::npos)
        << log;
}

}  // namespace
