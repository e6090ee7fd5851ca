// A script that queries 1,000,000 rows of an SQLite file into a data
// context (ADDCONTEXT, through unixODBC and the SQLite ODBC driver) and
// walks them, reading three fields and summing, beside Python's sqlite3
// module doing the same query and walk over the same file (python3 run from
// here, timing itself), kRuns runs each: min, median and max. Both sums are
// compared first. An optional argument sets the row count.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

constexpr const char* kProgram = "bench_context_walk";
constexpr int kRuns = 3;

std::string RunPython(const std::string& code)
{
    return bench::CommandOutput(kProgram, "python3 -c '" + code + "'");
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string file = testsupport::TempDir() + "/walk.sqlite";
    RunPython("import sqlite3\n"
              "con = sqlite3.connect(\"" +
              file +
              "\")\n"
              "con.execute(\"CREATE TABLE items (id integer, qty integer, price float)\")\n"
              "con.executemany(\"INSERT INTO items VALUES (?, ?, ?)\", ((i, i % 7, (i % 100) / 4.0) for i in range(" +
              std::to_string(rows) +
              ")))\n"
              "con.commit()\n");

    CDatabase db;
    if (!db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, std::string("ODBC: ") + db.GetErrorText().GetText());
    const char* script = "ADDCONTEXT('SELECT id, qty, price FROM items', 'items', 2); s = 0.0;"
                         "WHILE (!ENDOFVIEW()) { s += ID + QTY + PRICE; SKIP(); }"
                         "REMOVECONTEXT('items'); s";
    // The query alone, into a context, for the share the walk leaves: rows
    // fetched in blocks of bound columns, and value by value with SQLGetData.
    auto load = [&] {
        CEvaluate ev;
        ev.m_database = &db;
        if (!ev.Evaluate("ADDCONTEXT('SELECT id, qty, price FROM items', 'items', 2)"))
            bench::Fail(kProgram, "the query failed");
    };
    db.m_rowBlocks = false;
    const double loadByValue = bench::Median(kRuns, load);
    db.m_rowBlocks = true;
    const double loadBlocks = bench::Median(kRuns, load);
    std::string ownSum;
    std::vector<double> own;
    for (int run = 0; run < kRuns; ++run) {
        CEvaluate ev;
        ev.m_database = &db;
        CEvalValue result;
        own.push_back(bench::WallSeconds([&] {
            if (!ev.Evaluate(script, &result))
                bench::Fail(kProgram, "the script failed");
        }));
        CString text;
        result.Format(text, 2);
        ownSum = text.GetText();
    }
    bench::RecordRuns(own);

    // Python prints its sum and then the time of each run.
    const std::string python = RunPython("import sqlite3, time\n"
                                         "times = []\n"
                                         "for run in range(" +
                                         std::to_string(kRuns) +
                                         "):\n"
                                         "    start = time.perf_counter()\n"
                                         "    con = sqlite3.connect(\"" +
                                         file +
                                         "\")\n"
                                         "    s = 0.0\n"
                                         "    for i, q, p in con.execute(\"SELECT id, qty, price FROM items\"):\n"
                                         "        s += i + q + p\n"
                                         "    con.close()\n"
                                         "    times.append(time.perf_counter() - start)\n"
                                         "print(\"%.2f\" % s, *(\"%.6f\" % t for t in times))\n");
    std::istringstream pyOut(python);
    std::string pySum;
    std::vector<double> py;
    pyOut >> pySum;
    for (double t = 0; pyOut >> t;)
        py.push_back(t);
    if (pySum.empty() || py.size() != static_cast<size_t>(kRuns))
        bench::Fail(kProgram, "python3 printed " + python);
    bench::RecordRuns(py, true);
    if (ownSum != pySum)
        bench::Fail(kProgram, "sums differ: " + ownSum + " and " + pySum);
    std::printf("context walk: %d rows, three fields summed (sum %s), %d runs (min, median, max), load average %s\n",
                rows, pySum.c_str(), kRuns, bench::LoadAverage().c_str());
    bench::PrintSpread("ADDCONTEXT + WHILE/SKIP script", bench::SpreadOf(own));
    std::printf("    of which the query into the context %8.3f s (median)\n", loadBlocks);
    std::printf("    the same query read value by value    %8.3f s (median)\n", loadByValue);
    bench::PrintSpread("Python sqlite3 query + for loop", bench::SpreadOf(py));
    bench::NoGoal("context walk script / Python sqlite3", bench::MedianRatio(own, py));
    return 0;
}
