// Local tables beside SQLite, same schema (id int, name text(20), amount
// double, code int), on disk and in memory: appending 1,000,000 rows, a full
// scan summing amount, building the index on id, 100,000 indexed point
// lookups and an ordered traversal through the index; then the same index
// build and traversal on code, a shuffled permutation of the ids, so that
// index order visits the records all over the file. SQLite runs through its
// C API with the inserts in one transaction. Prints the file sizes too.
// Both run kRuns times in turns: min, median and max of each figure, the
// ratio of the medians. The first argument sets the rows (the lookups are
// a tenth of them).
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/tables/table.h"
#include "core/tables/tablendx.h"
#include "support/pg_cluster.h"

namespace {

// Rows appended (the first argument), and the point lookups: a tenth.
int g_rows = 1000000;
int g_lookups = 100000;

constexpr int kRuns = 3;

long long FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

std::string NameOf(int i)
{
    char text[24];
    std::snprintf(text, sizeof text, "name%07d", i);
    return text;
}

// The ids of the lookups: a fixed pseudo-random sample of existing ids.
std::vector<int32_t> LookupIds()
{
    std::mt19937 rng(42);
    std::vector<int32_t> ids(g_lookups);
    for (auto& id : ids)
        id = static_cast<int32_t>(rng() % g_rows);
    return ids;
}

// The code of each row: the ids 0..g_rows-1 shuffled.
const std::vector<int32_t>& Codes()
{
    static const std::vector<int32_t> codes = [] {
        std::vector<int32_t> c(g_rows);
        for (int i = 0; i < g_rows; ++i)
            c[static_cast<size_t>(i)] = i;
        std::shuffle(c.begin(), c.end(), std::mt19937(7));
        return c;
    }();
    return codes;
}

struct Figures {
    double append = 0, scan = 0, index = 0, lookup = 0, ordered = 0, codeIndex = 0, codeOrdered = 0;
    long long bytes = 0;
    double check = 0;
};

void Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail ? detail : "");
    std::exit(1);
}

// The sum of amount over every record, visited in the index's order.
double SumInIndexOrder(CTableNDX& index, CTable& table)
{
    double sum = 0;
    int visited = 0;
    for (int rc = index.GetFirstKey(true); rc == 0; rc = index.GetNextKey(true)) {
        double amount;
        std::memcpy(&amount, table.GetFieldBuffer(2), 8);
        sum += amount;
        ++visited;
    }
    if (visited != g_rows)
        Fail("ordered", "not every record visited");
    return sum;
}

Figures RunTable(const std::string& dir, bool inMemory)
{
    Figures f;
    std::string path = dir + (inMemory ? "/mem_table" : "/disk_table");
    CTable table;
    if (table.Create((path + "(id int, name char, amount double, code int)").c_str(), inMemory) != 0)
        Fail("table", table.GetErrorText());
    table.SetDeleteOnClose(true);
    CRecord& record = table.GetRecord();

    f.append = bench::WallSeconds([&] {
        for (int i = 0; i < g_rows; ++i) {
            record.SetInt(0, i);
            record.SetText(1, NameOf(i).c_str());
            record.SetDouble(2, i * 0.5);
            record.SetInt(3, Codes()[static_cast<size_t>(i)]);
            if (table.Append(false) != 0)
                Fail("append", table.GetErrorText());
        }
    });

    double sum = 0;
    f.scan = bench::WallSeconds([&] {
        table.SetAutoCopy(false);
        for (table.BeginScan(); table.ScanNext();) {
            double amount;
            std::memcpy(&amount, table.GetFieldBuffer(2), 8);
            sum += amount;
        }
    });

    // The index files live on disk in both cases (index files are named files).
    auto create = [&](CTableNDX& index, const char* field) {
        return bench::WallSeconds([&] {
            if (index.Create((path + "_" + field).c_str(), field, false, true) != 1)
                Fail("index", field);
        });
    };
    CTableNDX index(&table);
    f.index = create(index, "id");

    f.lookup = bench::WallSeconds([&] {
        for (int32_t id : LookupIds()) {
            if (index.FindKeyDouble(id) != kNdxKeyFound)
                Fail("lookup", "not found");
            double amount;
            std::memcpy(&amount, table.GetFieldBuffer(2), 8);
            sum += amount;
        }
    });

    f.ordered = bench::WallSeconds([&] { sum += SumInIndexOrder(index, table); });

    CTableNDX codeIndex(&table);
    f.codeIndex = create(codeIndex, "code");

    f.codeOrdered = bench::WallSeconds([&] { sum += SumInIndexOrder(codeIndex, table); });
    codeIndex.Close(true);
    f.check = sum;
    // In memory: the size of the table's image (records, offsets, header) and the index file.
    f.bytes = inMemory ? table.SaveImage(nullptr) + FileSize(path + "_id.ndx")
                       : FileSize(path) + 8LL * table.GetRecCount() + FileSize(path + "_id.ndx");  // .rno: at close
    table.Close();
    index.Close(true);
    return f;
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        Fail(sql, error);
}

// The sum of the amounts a query in index order gives.
double SumInIndexOrder(sqlite3* db, const char* query)
{
    sqlite3_stmt* ordered = nullptr;
    sqlite3_prepare_v2(db, query, -1, &ordered, nullptr);
    double sum = 0;
    int visited = 0;
    while (sqlite3_step(ordered) == SQLITE_ROW) {
        sum += sqlite3_column_double(ordered, 0);
        ++visited;
    }
    sqlite3_finalize(ordered);
    if (visited != g_rows)
        Fail("ordered", "not every row visited");
    return sum;
}

Figures RunSqlite(const std::string& dir, bool inMemory)
{
    Figures f;
    std::string path = dir + "/bench.sqlite";
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(inMemory ? ":memory:" : path.c_str(), &db) != SQLITE_OK)
        Fail("sqlite", "open");
    Exec(db, "CREATE TABLE t (id int, name text(20), amount double, code int)");

    f.append = bench::WallSeconds([&] {
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < g_rows; ++i) {
            std::string name = NameOf(i);
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i * 0.5);
            sqlite3_bind_int(insert, 4, Codes()[static_cast<size_t>(i)]);
            if (sqlite3_step(insert) != SQLITE_DONE)
                Fail("insert", sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
    });

    double sum = 0;
    f.scan = bench::WallSeconds([&] {
        sqlite3_stmt* scan = nullptr;
        sqlite3_prepare_v2(db, "SELECT amount FROM t", -1, &scan, nullptr);
        while (sqlite3_step(scan) == SQLITE_ROW)
            sum += sqlite3_column_double(scan, 0);
        sqlite3_finalize(scan);
    });

    f.index = bench::WallSeconds([&] { Exec(db, "CREATE INDEX t_id ON t(id)"); });

    f.lookup = bench::WallSeconds([&] {
        sqlite3_stmt* lookup = nullptr;
        sqlite3_prepare_v2(db, "SELECT amount FROM t WHERE id = ?", -1, &lookup, nullptr);
        for (int32_t id : LookupIds()) {
            sqlite3_bind_int(lookup, 1, id);
            if (sqlite3_step(lookup) != SQLITE_ROW)
                Fail("lookup", sqlite3_errmsg(db));
            sum += sqlite3_column_double(lookup, 0);
            sqlite3_reset(lookup);
        }
        sqlite3_finalize(lookup);
    });

    f.ordered =
        bench::WallSeconds([&] { sum += SumInIndexOrder(db, "SELECT amount FROM t INDEXED BY t_id ORDER BY id"); });

    f.codeIndex = bench::WallSeconds([&] { Exec(db, "CREATE INDEX t_code ON t(code)"); });

    f.codeOrdered =
        bench::WallSeconds([&] { sum += SumInIndexOrder(db, "SELECT amount FROM t INDEXED BY t_code ORDER BY code"); });
    f.check = sum;
    if (inMemory) {
        sqlite3_stmt* size = nullptr;
        sqlite3_prepare_v2(db, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", -1, &size,
                           nullptr);
        if (sqlite3_step(size) == SQLITE_ROW)
            f.bytes = sqlite3_column_int64(size, 0);
        sqlite3_finalize(size);
    }
    sqlite3_close(db);
    if (!inMemory)
        f.bytes = FileSize(path);
    std::remove(path.c_str());
    return f;
}

// The runs of each figure, ours and the peer's, printed and recorded.
void Print(const char* what, const std::vector<Figures>& ours, const std::vector<Figures>& peer)
{
    std::printf("  %s (min, median, max s; the ratio of the medians)\n", what);
    std::printf("    %-34s %26s %26s %7s\n", "", "table", "SQLite", "ratio");
    // goal > 0: the ratio of the medians at most goal.
    auto line = [&](const char* name, double Figures::*figure, int n, double goal = 0) {
        std::vector<double> a, b;
        for (const Figures& f : ours)
            a.push_back(f.*figure);
        for (const Figures& f : peer)
            b.push_back(f.*figure);
        bench::RecordRuns(a);
        bench::RecordRuns(b, true);
        const bench::Spread sa = bench::SpreadOf(a), sb = bench::SpreadOf(b);
        std::printf("    %-34s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %6.2fx", name, sa.min, sa.median, sa.max, sb.min,
                    sb.median, sb.max, sa.median / sb.median);
        if (n > 0)
            std::printf("  (%.0f vs %.0f per s)", n / sa.median, n / sb.median);
        std::printf("\n");
        if (goal > 0)
            bench::GoalAtMost((std::string("table ") + what + ": " + name + " / SQLite").c_str(), sa.median / sb.median,
                              goal);
    };
    const std::string append = "append " + std::to_string(g_rows) + " rows";
    const std::string lookups = std::to_string(g_lookups) + " indexed point lookups";
    line(append.c_str(), &Figures::append, g_rows, 1);
    line("full scan summing amount", &Figures::scan, g_rows);
    line("build the index on id", &Figures::index, 0);
    line(lookups.c_str(), &Figures::lookup, g_lookups, 1);
    line("ordered traversal through the index", &Figures::ordered, g_rows);
    line("build the index on code (shuffled)", &Figures::codeIndex, 0);
    line("traversal in code order", &Figures::codeOrdered, g_rows);
    std::printf("    %-34s %25.1fM %25.1fM\n", "bytes (table + .rno or image, .ndx)", ours.back().bytes / 1e6,
                peer.back().bytes / 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    g_rows = static_cast<int>(bench::SizeArgument(argc, argv, g_rows));
    g_lookups = std::max(1, g_rows / 10);
    std::string dir = testsupport::TempDir();
    std::printf("table_bench: local tables and SQLite %s, (id int, name text(20), amount double, code int), %d runs "
                "in turns\n",
                sqlite3_libversion(), kRuns);
    for (bool inMemory : {false, true}) {
        std::vector<Figures> ours, peer;
        for (int run = 0; run < kRuns; ++run) {
            ours.push_back(RunTable(dir, inMemory));
            peer.push_back(RunSqlite(dir, inMemory));
            if (ours.back().check != peer.back().check)
                Fail("checksums differ", "");
        }
        Print(inMemory ? "in memory (the index file stays on disk)" : "on disk", ours, peer);
    }
    std::printf("  goal: appends and indexed lookups no slower than SQLite (ratio <= 1)\n");
    return 0;
}
