// Node data on the PostgreSQL cluster of the benchmark, each beside psql in
// the same run:
//  - unloading N rows of a 20-column exchanged table (sprres) into a ".dex"
//    file, beside psql \copy of row_to_json of the same rows piped through
//    bzip2 -2 (goal: within 2x); the compression alone, beside bzip2 -2 on
//    the same text (goal: within 1.2x);
//  - loading the same rows (a first exchange: the table sent whole) from
//    that file, beside psql \copy FROM of the same rows as CSV into a table
//    of the same columns, defaults and indexes (goal: within 30x).
// N is TAVRO_NODEDATA_ROWS (default 1,000,000). Each side runs in a process
// of its own (this program, started again), started by the small launcher
// so that its peak memory is its own. Each pair runs kRuns times in turns;
// the figures are min, median and max, the rates at the median and the
// largest peak.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "core/odbc/database.h"
#include "service/nodes/catalogue.h"
#include "service/nodes/datareader.h"
#include "service/nodes/ioclient.h"
#include "service/nodes/ulclient.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr int kRuns = 3;

[[noreturn]] void Fail(const std::string& what)
{
    bench::Fail("nodedata_bench", what);
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
};

// The runs of one side: their times and the largest peak.
struct Runs {
    std::vector<double> seconds;
    long peakKb = 0;
    // Times the run and keeps its peak.
    std::function<double()> Timed(const std::function<Run()>& run)
    {
        return [this, run] {
            const Run r = run();
            peakKb = std::max(peakKb, r.peakKb);
            return r.seconds;
        };
    }
};

// Each side kRuns times in turns (recorded, the second as the peer); the
// preparation, untimed, before each turn.
std::pair<Runs, Runs> InTurns(
    const std::function<Run()>& ours, const std::function<Run()>& peer, const std::function<void()>& prepare = [] {})
{
    std::pair<Runs, Runs> runs;
    const std::function<double()> oursTimed = runs.first.Timed(ours), peerTimed = runs.second.Timed(peer);
    auto times = bench::ReportedRunsInTurns(
        kRuns,
        [&] {
            prepare();
            return oursTimed();
        },
        peerTimed);
    runs.first.seconds = std::move(times.first);
    runs.second.seconds = std::move(times.second);
    return runs;
}

// A word for the shell, quoted.
std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (const char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command in a process of its own, started by the small
// launcher (bench/common/peer_launcher.h) so that its peak is its own: its
// time and peak resident memory.
Run Shell(const std::string& command)
{
    bench::LaunchedRun run;
    const double seconds = bench::WallSeconds([&] { run = bench::Launch(command); });
    if (run.status != 0)
        Fail("a measured run failed: " + command);
    return {seconds, run.peakKb};
}

// Runs a program (no shell between): as Shell.
Run Process(const std::vector<std::string>& arguments)
{
    std::string command = "exec";
    for (const std::string& a : arguments)
        command += " " + Quoted(a);
    return Shell(command);
}

// The measured work of this program, each run as its own process.
bool UnloadFor(const char* connect, const std::string& folder)
{
    CRMKNodeRecord record;
    record.connect = connect;
    record.ownCode = "0002";
    record.peerCode = "0001";
    record.folder = folder.c_str();
    record.logFileName = (folder + "unload.log").c_str();
    CString path;
    if (!CTRMKIOClient::UnloadNow(record, &path))
        return false;
    return std::rename(path.GetText(), (folder + "data.dex").c_str()) == 0;
}

bool CompressFile(const std::string& folder)
{
    CFile out;
    FILE* in = std::fopen((folder + "data.txt").c_str(), "rb");
    if (!in || !out.Open((folder + "ours.bz2").c_str(), CFile::modeCreate | CFile::modeWrite))
        return false;
    CRMKUnloadContext context;
    context.output = &out;
    if (BZ2_bzCompressInit(&context.compressor, 2, 0, 30) != BZ_OK)
        return false;
    context.compressorOpen = true;
    std::string slice(2000000, '\0');
    size_t n;
    while ((n = std::fread(slice.data(), 1, slice.size(), in)) > 0)
        if (!CompressText(context, slice.data(), n, false))
            return false;
    std::fclose(in);
    return CompressText(context, "", 0, true);
}

bool LoadFile(const char* connect, const std::string& folder)
{
    CDatabase db;
    if (!db.OpenEx(connect))
        return false;
    CRMKLoadRecord record;
    record.database = &db;
    record.ownCode = "0001";
    record.path = (folder + "data.dex").c_str();
    record.logFileName = (folder + "load.log").c_str();
    CTRMKULClient loader(record);
    const bool ok = loader.Load();
    if (!ok)
        std::fprintf(stderr, "%s\n", loader.GetErrorText().GetText());
    return ok;
}

void Sql(const std::string& statement)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    const auto r = session.Run(statement);
    if (!r.ok)
        Fail(r.error + "\n" + statement);
}

long FileSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// The figures of a pair and its goal (the ratio of the medians at most
// goal).
void Report(const char* what, long rows, double mb, const Runs& ours, const char* peerName, const Runs& peer,
            double goal)
{
    const bench::Spread o = bench::SpreadOf(ours.seconds), p = bench::SpreadOf(peer.seconds);
    std::printf("%-12s tavro %7.2f %7.2f %7.2f s %9.0f rows/s %6.1f MB/s peak %6ld MB | %-16s %7.2f %7.2f %7.2f s "
                "%9.0f rows/s %6.1f MB/s peak %5ld MB | ratio %.2f\n",
                what, o.min, o.median, o.max, rows / o.median, mb / o.median, ours.peakKb / 1024, peerName, p.min,
                p.median, p.max, rows / p.median, mb / p.median, peer.peakKb / 1024, o.median / p.median);
    bench::GoalAtMost((std::string("node data ") + what + " / " + peerName).c_str(), o.median / p.median, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--unload")
        return UnloadFor(argv[2], argv[3]) ? 0 : 1;
    if (argc == 3 && std::string(argv[1]) == "--compress")
        return CompressFile(argv[2]) ? 0 : 1;
    if (argc == 4 && std::string(argv[1]) == "--load")
        return LoadFile(argv[2], argv[3]) ? 0 : 1;
    const std::string self = "/proc/self/exe";
    char selfPath[4096] = {};
    if (readlink(self.c_str(), selfPath, sizeof selfPath - 1) <= 0)
        Fail("cannot find this program");
    const char* env = std::getenv("TAVRO_NODEDATA_ROWS");
    const long rows = env && std::atol(env) > 0 ? std::atol(env) : 1000000;
    const std::string folder = testsupport::TempDir() + "/";
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string psql = "PGPASSWORD='" + pg.password + "' /usr/lib/postgresql/15/bin/psql -q -X -h " + pg.host +
                             " -p " + pg.port + " -U " + pg.user + " -d " + pg.database;

    // 20-odd columns: those of sprres and eight more.
    Sql("ALTER TABLE sprres ADD COLUMN c1 varchar(40) NOT NULL DEFAULT '', ADD COLUMN c2 varchar(40) NOT NULL "
        "DEFAULT '', ADD COLUMN c3 integer NOT NULL DEFAULT 0, ADD COLUMN c4 integer NOT NULL DEFAULT 0, ADD COLUMN "
        "c5 numeric(15, 2) NOT NULL DEFAULT 0, ADD COLUMN c6 timestamp(3), ADD COLUMN c7 varchar(100) NOT NULL "
        "DEFAULT '', ADD COLUMN c8 integer NOT NULL DEFAULT 0;"
        "INSERT INTO sprexchangenodes (code, hlevel) VALUES ('0001', 1), ('0002', 2);"
        "INSERT INTO exchangenodesinfo (node) VALUES ('0001');"
        "INSERT INTO stoptriggers VALUES (1);"
        "INSERT INTO sprres (rid, code, name, price, quantity, c1, c2, c3, c4, c5, c6, c7, c8) SELECT 'r' || i, 'r' || "
        "i, 'Goods "
        "number ' || i, i % 1000 + 0.99, i % 17, 'code' || i, 'AB-' || (i % 97), i, i % 7, i * 0.5, "
        "TIMESTAMP '2024-01-01' + i * interval '1 minute', repeat('x', 20 + i % 30), i % 3 FROM generate_series(1, " +
        std::to_string(rows) +
        ") i;"
        "DELETE FROM stoptriggers; ANALYZE sprres;");

    std::printf("%ld rows, %d runs of each in turns: min, median and max seconds; rates at the median; the "
                "largest peak; the ratio of the medians\n",
                rows, kRuns);
    // Unload.
    const std::string connect = testsupport::PgConnect();
    const std::string dex = folder + "data.dex";
    const auto [unload, jsonPeer] = InTurns(
        [&] {
            const Run run = Process({selfPath, "--unload", connect, folder});
            if (FileSize(dex) == 0)
                Fail("no node file: " + testsupport::ReadFileBytes(folder + "unload.log"));
            return run;
        },
        [&] {
            return Shell(psql + " -c \"\\copy (SELECT row_to_json(t) FROM sprres t) TO STDOUT\" | bzip2 -2 > '" +
                         folder + "peer.json.bz2'");
        },
        [&] { std::remove(dex.c_str()); });
    if (DecompressNodeFile((folder + "data.txt").c_str(), dex.c_str()) != 0)
        Fail("the node file does not decompress");
    const double textMb = static_cast<double>(FileSize(folder + "data.txt")) / (1024 * 1024);
    Report("unload", rows, textMb, unload, "psql|bzip2 -2", jsonPeer, 2);

    // The compression alone, on the same text.
    const auto [compress, bzip] = InTurns(
        [&] {
            return Process({selfPath, "--compress", folder});
        },
        [&] { return Shell("bzip2 -2 < '" + folder + "data.txt' > '" + folder + "peer.bz2'"); });
    Report("compress", rows, textMb, compress, "bzip2 -2", bzip, 1.2);

    // Load: a first exchange into an emptied table, beside \copy FROM CSV
    // into an emptied copy of it.
    Sql("CREATE TABLE sprres_copy (LIKE sprres INCLUDING ALL)");
    std::string output;
    if (testsupport::RunCommand(psql + " -c \"\\copy sprres TO '" + folder + "rows.csv' CSV\"", &output) != 0)
        Fail(output);
    const auto [load, csvPeer] = InTurns(
        [&] {
            const Run run = Process({selfPath, "--load", connect, folder});
            testsupport::OdbcSession session(testsupport::PgConnect());
            const auto loaded = session.Run("SELECT count(*) FROM sprres");
            if (!loaded.ok || loaded.rows.empty() || std::atol(loaded.rows[0][0].c_str()) != rows)
                Fail("the load did not bring back every row");
            return run;
        },
        [&] { return Shell(psql + " -c \"\\copy sprres_copy FROM '" + folder + "rows.csv' CSV\""); },
        [&] {
            Sql("INSERT INTO stoptriggers VALUES (1); DELETE FROM sprres; DELETE FROM stoptriggers; DELETE FROM "
                "delspr; DELETE FROM exchangenodesinfo WHERE node <> '0001'; TRUNCATE sprres_copy");
        });
    Report("load", rows, textMb, load, "psql \\copy FROM", csvPeer, 30);
    return 0;
}
