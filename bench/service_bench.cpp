// The data-management service under a crowd, beside its peer:
//  - the service program (dunvane) against a PostgreSQL cluster of its own:
//    200 clients connect at once, each waits for its greeting and sends 20
//    queries of the kind the designer and the branches send (a page of
//    goods by code range, now and then a larger one), loading every answer
//    into a table;
//  - the same 20 queries sent directly through psqlODBC from 200 threads,
//    each with a connection of its own, loading every result into a table.
// The two sides run in turns, kRuns each. Figures: min, median and max of
// the total time of each side and of each run's greeting latency (median,
// slowest). Goals, by the medians: total within 2x of direct, no greeting
// over 1 s. The first argument sets the clients (200 by default).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "net/tdmclient.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "platform/kernel/winsock.h"
#include "service/password.h"
#include "service/service_process.h"
#include "service/settings.h"
#include "support/pg_cluster.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clients at once: the first argument.
int g_clients = 200;
constexpr int kQueries = 20;
constexpr int kRuns = 3;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    bench::Fail("service_bench", std::string(what) + " " + detail);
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
// program.
std::unique_ptr<servicetest::Child> StartService(const std::string& dir, int port)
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
    number("MAXSESSIONS", g_clients + 50);
    RegCloseKey(key);

    return std::make_unique<servicetest::Child>(servicetest::ProgramPath("dunvane"), std::vector<std::string>{"-s"},
                                                dir, std::vector<std::string>{});
}

struct Side {
    std::vector<double> greetings;
    std::atomic<long long> rows{0};
    std::atomic<int> failures{0};
    std::mutex lock;
    // Failures by kind, each with the first text of its kind.
    std::map<std::string, std::pair<int, std::string>> kinds;

    void Failed(const std::string& kind, const std::string& why = "")
    {
        ++failures;
        std::lock_guard<std::mutex> guard(lock);
        auto& [count, first] = kinds[kind];
        if (count++ == 0)
            first = why;
    }

    std::string Summary() const
    {
        std::string text;
        for (const auto& [kind, seen] : kinds)
            text +=
                "\n    " + std::to_string(seen.first) + " x " + kind + (seen.second.empty() ? "" : ": ") + seen.second;
        return text;
    }
};

// Runs body(i) on n threads that start together.
template <class Body>
void RunTogether(int n, Body body)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            body(i);
        });
    }
    while (ready.load() < n)
        std::this_thread::yield();
    go = true;
    for (std::thread& t : threads)
        t.join();
}

void ThroughTheService(int port, Side& side)
{
    side.greetings.assign(g_clients, 0);
    RunTogether(g_clients, [&](int c) {
        CTDMClient client(nullptr, nullptr);
        client.m_logFileName = "/dev/null";
        client.m_host = "127.0.0.1";
        client.m_port = static_cast<uint16_t>(port);
        const auto begin = Clock::now();
        if (!client.Connect()) {
            side.Failed("connect", client.GetLastErrorText().GetText());
            return;
        }
        if (WaitForSingleObject(client.GetEvent(CTDMClient::kEventGreeting), 30000) != WAIT_OBJECT_0) {
            side.Failed("no greeting within 30 s");
            return;
        }
        side.greetings[static_cast<size_t>(c)] = Seconds(begin);
        for (int q = 0; q < kQueries; ++q) {
            CTable result;
            const auto sent = Clock::now();
            client.ResetEvents();
            client.SetTargetTable(&result);
            const int reply = client.SendSQL(Query(c, q).c_str(), "") ? client.WaitForReply(60000) : -2;
            client.SetTargetTable(nullptr);
            if (reply != CTDMClient::kReplyTable) {
                side.Failed("reply " + std::to_string(reply), "after " + std::to_string(Seconds(sent)) +
                                                                  " s to query " + std::to_string(q) + " " +
                                                                  client.GetErrorText().GetText());
                return;
            }
            side.rows += result.GetRecCount();
        }
        client.Disconnect();
    });
}

void Directly(const std::string& connect, Side& side)
{
    RunTogether(g_clients, [&](int c) {
        CDatabase db;
        if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
            side.Failed("connect", db.GetErrorText().GetText());
            return;
        }
        for (int q = 0; q < kQueries; ++q) {
            CTable result;
            if (!result.CreateFromQuery(Query(c, q).c_str(), &db, nullptr, true)) {
                side.Failed("query", result.GetErrorText().GetText());
                return;
            }
            side.rows += result.GetRecCount();
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    g_clients = static_cast<int>(bench::SizeArgument(argc, argv, g_clients));
    // Both sides hold 200 connections at once.
    setenv("TAVRO_PG_MAX_CONNECTIONS", "300", 1);
    testsupport::UseTestOdbcIni();
    const std::string connect = testsupport::PgConnect();
    PrepareData(connect);

    const std::string dir = testsupport::TempDir();
    const int port = servicetest::FreePort();
    auto service = StartService(dir, port);
    // Ready once it accepts.
    for (int i = 0; !servicetest::Client(port).Connected(); ++i) {
        if (i > 400)
            Fail("the service did not start", service->Stderr().c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Each run's greeting figures: the median and the slowest greeting.
    std::vector<double> greetingMedians, slowestGreetings;
    Side direct, served;
    long long rowsPerRun = 0;
    const auto [servedTimes, directTimes] = bench::RunsInTurns(
        kRuns,
        [&] {
            served.rows = 0;
            ThroughTheService(port, served);
            rowsPerRun = served.rows.load();
            const bench::Spread g = bench::SpreadOf(served.greetings);
            greetingMedians.push_back(g.median);
            slowestGreetings.push_back(g.max);
        },
        [&] { Directly(connect, direct); });
    service->Signal(SIGTERM);
    service->Wait();

    if (served.failures) {
        // The service's side of the story outlives the run.
        const std::string kept = std::filesystem::temp_directory_path() / "service_bench.log";
        std::filesystem::copy_file(dir + "/service.log", kept, std::filesystem::copy_options::overwrite_existing);
        std::fprintf(stderr, "service_bench: the service's log is kept in %s\n", kept.c_str());
    }
    if (direct.failures || served.failures)
        std::fprintf(stderr, "service_bench: failures: direct %d%s\n  through the service %d%s\n",
                     direct.failures.load(), direct.Summary().c_str(), served.failures.load(),
                     served.Summary().c_str());
    std::printf("%d clients x %d queries (%lld rows each side), %d runs in turns (min, median, max), load average %s\n",
                g_clients, kQueries, rowsPerRun, kRuns, bench::LoadAverage().c_str());
    bench::PrintSpread(("direct psqlODBC, " + std::to_string(g_clients) + " threads").c_str(),
                       bench::SpreadOf(directTimes));
    bench::PrintSpread("through the service", bench::SpreadOf(servedTimes));
    bench::PrintSpread("greeting latency: each run's median", bench::SpreadOf(greetingMedians));
    bench::PrintSpread("greeting latency: each run's slowest", bench::SpreadOf(slowestGreetings));
    bench::GoalAtMost("through the service / direct psqlODBC", bench::MedianRatio(servedTimes, directTimes), 2);
    bench::GoalAtMost("slowest greeting of a run", bench::SpreadOf(slowestGreetings).median, 1, "s");
    return direct.failures || served.failures ? 1 : 0;
}
