// The data-management service under a crowd, beside its peer:
//  - the service program (dunvane) against a PostgreSQL cluster of its own:
//    200 clients connect at once, each waits for its greeting and sends 20
//    queries of the kind the designer and the branches send (a page of
//    goods by code range, now and then a larger one), loading every answer
//    into a table;
//  - the same 20 queries sent directly through psqlODBC from 200 threads,
//    each with a connection of its own, loading every result into a table.
// Figures: the greeting latency (median, slowest) and the total time of
// each side. Goals: total within 2x of direct, no greeting over 1 s.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "net/tdmclient.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "platform/kernel/winsock.h"
#include "service/password.h"
#include "service/settings.h"
#include "support/pg_cluster.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 200;
constexpr int kQueries = 20;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "service_bench: %s %s\n", what, detail);
    std::exit(1);
}

// Query q of client c: 50 goods from a code that depends on both; every
// fifth query asks for 1000.
std::string Query(int c, int q)
{
    const int from = (c * 389 + q * 1543) % 99000 + 1;
    const int count = q % 5 == 4 ? 1000 : 50;
    return "SELECT id, code, name, price, stamp FROM bench_goods WHERE id BETWEEN " + std::to_string(from) + " AND " +
           std::to_string(from + count - 1) + " ORDER BY id";
}

int FreePort()
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    closesocket(s);
    return ntohs(a.sin_port);
}

void PrepareData(const std::string& connect)
{
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
        Fail("cannot connect", db.GetErrorText().GetText());
    db.ExecuteSQL("DROP TABLE IF EXISTS bench_goods");
    if (!db.ExecuteSQL("CREATE TABLE bench_goods AS SELECT g AS id, lpad(g::text, 13, '0') AS code, "
                       "'товар номер ' || g AS name, (g % 997) * 1.25 AS price, now() AS stamp "
                       "FROM generate_series(1, 100000) g") ||
        !db.ExecuteSQL("ALTER TABLE bench_goods ADD PRIMARY KEY (id)") || !db.ExecuteSQL("ANALYZE bench_goods"))
        Fail("cannot fill bench_goods", db.GetErrorText().GetText());
}

// Writes the service's registry key in a folder of its own and starts the
// program; returns its process id.
pid_t StartService(const std::string& dir, int port)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    setenv("TAVRO_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDunvaneRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        Fail("cannot write the registry key");
    auto text = [&](const char* name, const std::string& value) {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    };
    auto number = [&](const char* name, int32_t value) {
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    };
    text("SQLDRIVER", testsupport::kPgDriverAlias);
    text("SERVERNAME", pg.host + ";PORT=" + pg.port);
    text("DATABASENAME", pg.database);
    text("USERNAME", pg.user);
    const std::string password = ScramblePassword(pg.password, 777);
    RegSetValueExA(key, "PASSWORD", 0, REG_BINARY, reinterpret_cast<const BYTE*>(password.data()),
                   static_cast<DWORD>(password.size()));
    text("LOGFILENAME", dir + "/service.log");
    number("PORT", port);
    number("MAXSESSIONS", kClients + 50);
    RegCloseKey(key);

    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string program = (self.parent_path().parent_path() / "service" / "dunvane").string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execl(program.c_str(), program.c_str(), "-s", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

struct Side {
    double total = 0;
    std::vector<double> greetings;
    std::atomic<long long> rows{0};
    std::atomic<int> failures{0};
};

void ThroughTheService(int port, Side& side)
{
    side.greetings.assign(kClients, 0);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            CTDMClient client(nullptr, nullptr);
            client.m_logFileName = "/dev/null";
            client.m_host = "127.0.0.1";
            client.m_port = static_cast<uint16_t>(port);
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            const auto begin = Clock::now();
            if (!client.Connect() ||
                WaitForSingleObject(client.GetEvent(CTDMClient::kEventGreeting), 30000) != WAIT_OBJECT_0) {
                ++side.failures;
                return;
            }
            side.greetings[static_cast<size_t>(c)] = Seconds(begin);
            for (int q = 0; q < kQueries; ++q) {
                CTable result;
                client.ResetEvents();
                client.SetTargetTable(&result);
                if (!client.SendSQL(Query(c, q).c_str(), "") ||
                    client.WaitForReply(60000) != CTDMClient::kReplyTable) {
                    client.SetTargetTable(nullptr);
                    ++side.failures;
                    return;
                }
                client.SetTargetTable(nullptr);
                side.rows += result.GetRecCount();
            }
            client.Disconnect();
        });
    }
    while (ready.load() < kClients)
        std::this_thread::yield();
    const auto begin = Clock::now();
    go = true;
    for (std::thread& t : threads)
        t.join();
    side.total = Seconds(begin);
    (void)start;
}

void Directly(const std::string& connect, Side& side)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            CDatabase db;
            if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
                ++side.failures;
                return;
            }
            for (int q = 0; q < kQueries; ++q) {
                CTable result;
                if (!result.CreateFromQuery(Query(c, q).c_str(), &db, nullptr, true)) {
                    ++side.failures;
                    return;
                }
                side.rows += result.GetRecCount();
            }
        });
    }
    while (ready.load() < kClients)
        std::this_thread::yield();
    const auto begin = Clock::now();
    go = true;
    for (std::thread& t : threads)
        t.join();
    side.total = Seconds(begin);
}

}  // namespace

int main()
{
    // Both sides hold 200 connections at once.
    setenv("TAVRO_PG_MAX_CONNECTIONS", "300", 1);
    testsupport::UseTestOdbcIni();
    const std::string connect = testsupport::PgConnect();
    PrepareData(connect);

    const std::string dir = testsupport::TempDir();
    const int port = FreePort();
    const pid_t service = StartService(dir, port);
    // Ready once it accepts.
    for (int i = 0;; ++i) {
        const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        closesocket(s);
        if (up)
            break;
        if (i > 400)
            Fail("the service did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    Side direct, served;
    Directly(connect, direct);
    ThroughTheService(port, served);
    kill(service, SIGTERM);
    int status = 0;
    waitpid(service, &status, 0);

    if (direct.failures || served.failures)
        std::fprintf(stderr, "service_bench: failures: direct %d, through the service %d\n", direct.failures.load(),
                     served.failures.load());
    std::vector<double> g = served.greetings;
    std::sort(g.begin(), g.end());
    const double median = g[g.size() / 2];
    const double slowest = g.back();
    std::printf("%d clients x %d queries (%lld rows each side)\n", kClients, kQueries, served.rows.load());
    std::printf("  direct psqlODBC, %d threads:  %.2f s\n", kClients, direct.total);
    std::printf("  through the service:         %.2f s   ratio %.2fx (goal <= 2x)\n", served.total,
                served.total / direct.total);
    std::printf("  greeting latency: median %.3f s, slowest %.3f s (goal <= 1 s)\n", median, slowest);
    return direct.failures || served.failures ? 1 : 0;
}
