// Price-checker lookups through the service, beside pgbench:
//  - the price-checker server (CEQSimplerequest, in process) on a PostgreSQL
//    cluster of its own with 20000 goods, their barcodes spread over the
//    four barcode sources, a weight template and a price checker with a
//    warehouse; 1, 10 and 50 clients each connect, send a text-mode request
//    for a random barcode and read the answer, over and over for a few
//    seconds;
//  - pgbench with the same statements per lookup (template filter, the
//    four-way barcode UNION, the device, the goods with their warehouse
//    price, as the renderer sends them) and the same client counts, each
//    client on a connection of its own.
// Figures: lookups per second of each (kRuns runs in turns: min, median
// and max), and the service's p50 and p99 in its median run.
// The first argument sets the goods (20000 by default).
// Goals: at 1 client at least half of pgbench's rate; at 50 clients p99
// under 100 ms and throughput not below the 1-client figure.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench_timing.h"
#include "platform/kernel/winsock.h"
#include "platform/tsql/tsql.h"
#include "service/equipment/pricechecker.h"
#include "service/service_process.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using Clock = std::chrono::steady_clock;

// The goods of the cluster: the first argument.
int g_goods = 20000;
constexpr double kSeconds = 4;
constexpr int kRuns = 3;
const char* const kProgram = "pricecheck_bench";

std::string Barcode(int i)
{
    return std::to_string(4600000000000LL + i);
}

void Seed()
{
    testsupport::OdbcSession s(testsupport::PgConnect());
    if (!s.connected())
        bench::Fail(kProgram, s.error());
    const std::string sql =
        "INSERT INTO sprres (code, maincode, a_code, shortname, cena_sale) SELECT 'G' || i, i::text, 'A' || i, "
        "'Goods number ' || i, i % 1000 + 0.5 FROM generate_series(1, " +
        std::to_string(g_goods) +
        ") i;"
        "INSERT INTO sprres_ed SELECT 'G' || i, (4600000000000 + i)::text FROM generate_series(1, " +
        std::to_string(g_goods) +
        ") i WHERE i % 4 = 0;"
        "INSERT INTO sprnnbc SELECT 'G' || i, (4600000000000 + i)::text FROM generate_series(1, " +
        std::to_string(g_goods) +
        ") i WHERE i % 4 = 1;"
        "INSERT INTO reg006 SELECT 'G' || i, (4600000000000 + i)::text FROM generate_series(1, " +
        std::to_string(g_goods) +
        ") i WHERE i % 4 = 2;"
        "INSERT INTO reg009 SELECT 'G' || i, (4600000000000 + i)::text FROM generate_series(1, " +
        std::to_string(g_goods) +
        ") i WHERE i % 4 = 3;"
        "INSERT INTO sklad_cena SELECT 'G' || i, 'S1', '001', i % 700 + 0.25 FROM generate_series(1, " +
        std::to_string(g_goods) +
        ") i;"
        "INSERT INTO spredn (code, bctemplate) VALUES ('kg', '2КККККММММММС');"
        "INSERT INTO sprequipment (code, type, ip_addr, sklad) VALUES ('PC1', 'ПРАЙС', '127.0.0.1', 'S1');"
        "CREATE INDEX ON sprres (code); ANALYZE;";
    const auto r = s.Run(sql);
    if (!r.ok)
        bench::Fail(kProgram, r.error);
}

// One lookup through the server: milliseconds, or -1 when no answer came.
double Ask(int port, const std::string& barcode)
{
    const auto start = Clock::now();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    const std::string request = "FF" + barcode;
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[512];
    size_t got = 0;
    bool ended = false;
    while (!ended) {
        const ssize_t n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        ended = buffer[n - 1] == '\x03';
    }
    close(s);
    if (!ended || got == 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double rate = 0;
    double p50 = 0;
    double p99 = 0;
    int failures = 0;
};

Figures Service(int port, int clients)
{
    std::vector<std::vector<double>> times(static_cast<size_t>(clients));
    std::atomic<int> failures{0};
    const auto until = Clock::now() + std::chrono::duration<double>(kSeconds);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            std::mt19937 random(static_cast<unsigned>(c) * 7919u + 1u);
            while (Clock::now() < until) {
                const double ms = Ask(port, Barcode(static_cast<int>(random() % g_goods) + 1));
                if (ms < 0)
                    ++failures;
                else
                    times[static_cast<size_t>(c)].push_back(ms);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& t : times)
        all.insert(all.end(), t.begin(), t.end());
    std::sort(all.begin(), all.end());
    Figures f;
    f.failures = failures;
    if (!all.empty()) {
        f.rate = static_cast<double>(all.size()) / elapsed;
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return f;
}

// The statements of one lookup as the server sends them to PostgreSQL.
std::string PgbenchScript()
{
    std::string script = "\\set n random(1, " + std::to_string(g_goods) + ")\n\\set bc 4600000000000 + :n\n";
    const std::string statements[] = {
        "SELECT 1",
        "SELECT bctemplate FROM spredn WHERE bctemplate <> '' AND ((CHARINDEX(SUBSTRING(bctemplate, 1, 1), "
        "'0123456789') = 0) OR (CHARINDEX(SUBSTRING(bctemplate, 2, 1), '0123456789') = 0 AND SUBSTRING(bctemplate, "
        "1, 1) = '4') OR SUBSTRING(bctemplate, 1, 2) = '46')",
        "SELECT code FROM sprres_ed WHERE barcode= ':bc' UNION SELECT nn FROM sprnnbc WHERE bc = ':bc' UNION SELECT nn "
        "FROM reg006 WHERE bc = ':bc' UNION SELECT nn FROM reg009 WHERE bc = ':bc'",
        "SELECT sklad, expr_, firm FROM sprequipment WHERE type= 'ПРАЙС' AND ip_addr= '127.0.0.1'",
        "DECLARE @account_ char( 3 ); SELECT @account_= dbo.fn_getdefaultaccount(''); SELECT shortname, a_code, CASE "
        "WHEN 'S1' = '' THEN cena_sale ELSE dbo.fn_calcsklad_cena(s.code, '', 'S1', CASE WHEN @account_ = '' THEN "
        "'001' ELSE @account_ END ) END AS cena FROM sprres s WHERE code= 'G' || :n",
    };
    for (const std::string& sql : statements) {
        std::string rendered = tsql::Render(sql, tsql::Dialect::PostgreSQL);
        // pgbench substitutes :name outside literals only.
        for (size_t at = rendered.find("':bc'"); at != std::string::npos; at = rendered.find("':bc'"))
            rendered.replace(at, 5, "(:bc)::text");
        script += rendered + ";\n";
    }
    return script;
}

double Pgbench(const std::string& scriptFile, int clients)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string command =
        "PGPASSWORD='" + pg.password + "' PGCLIENTENCODING=WIN1251 " + "/usr/lib/postgresql/15/bin/pgbench -n -h '" +
        pg.host + "' -p " + pg.port + " -U '" + pg.user + "' -c " + std::to_string(clients) + " -j " +
        std::to_string(std::min(clients, 8)) + " -T " + std::to_string(static_cast<int>(kSeconds)) + " -f '" +
        scriptFile + "' '" + pg.database + "' 2>&1";
    std::string out;
    bench::LaunchReading(command, out);
    const size_t at = out.find("tps = ");
    if (at == std::string::npos)
        bench::Fail(kProgram, "pgbench: " + out);
    return std::atof(out.c_str() + at + 6);
}

}  // namespace

int main(int argc, char** argv)
{
    g_goods = static_cast<int>(bench::SizeArgument(argc, argv, g_goods));
    testsupport::UseTestOdbcIni();
    Seed();
    const std::string dir = testsupport::TempDir();
    const std::string scriptFile = dir + "/lookup.sql";
    {
        std::ofstream out(scriptFile, std::ios::binary);
        out << PgbenchScript();
    }
    const int port = servicetest::FreePort();
    CEQSimplerequest server;
    server.m_connect = testsupport::PgConnect().c_str();
    if (!server.Start((dir + "/pc.log").c_str(), port, 0))
        bench::Fail(kProgram, "the server did not start");
    for (int i = 0; i < 100 && !server.IsListening(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (Ask(port, Barcode(1)) < 0)
        bench::Fail(kProgram, "no answer from the server");

    std::printf("price-checker lookups (%d goods, %.0f s per run, %d runs in turns: min, median and max; the "
                "latencies and the ratio at the median)\n",
                g_goods, kSeconds, kRuns);
    std::printf("%8s %26s %10s %10s %26s %8s\n", "clients", "service /s", "p50 ms", "p99 ms", "pgbench /s", "ratio");
    double oneClient = 0;
    for (int clients : {1, 10, 50}) {
        std::vector<Figures> runs;
        std::vector<double> peerRates;
        // Recorded as seconds per lookup, so that the spreads at the end
        // compare alike.
        bench::ReportedRunsInTurns(
            kRuns,
            [&] {
                runs.push_back(Service(port, clients));
                return runs.back().rate > 0 ? 1 / runs.back().rate : 0;
            },
            [&] {
                peerRates.push_back(Pgbench(scriptFile, clients));
                return peerRates.back() > 0 ? 1 / peerRates.back() : 0;
            });
        std::vector<double> rates;
        int failures = 0;
        for (const Figures& f : runs) {
            rates.push_back(f.rate);
            failures += f.failures;
        }
        const bench::Spread rate = bench::SpreadOf(rates), peer = bench::SpreadOf(peerRates);
        // The latencies of the run nearest the median rate.
        std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.rate < b.rate; });
        const Figures& f = runs[runs.size() / 2];
        if (clients == 1)
            oneClient = rate.median;
        std::printf("%8d %8.0f %8.0f %8.0f %10.2f %10.2f %8.0f %8.0f %8.0f %8.2f%s\n", clients, rate.min, rate.median,
                    rate.max, f.p50, f.p99, peer.min, peer.median, peer.max, rate.median / peer.median,
                    failures ? " (unanswered requests!)" : "");
        if (clients == 1)
            bench::GoalAtLeast("price checks, 1 client, service / pgbench rate", rate.median / peer.median, 0.5);
        if (clients == 50) {
            bench::GoalBelow("price checks, 50 clients, p99 of the median run", f.p99, 100, "ms");
            bench::GoalAtLeast("price checks, 50 clients / 1 client rate", rate.median / oneClient, 1);
        }
    }
    return 0;
}
