// A 1,000,000-line CSV file (code, name, quantity, price, date; quoted
// names with separators and doubled quotes) loaded by scripts with UPLOAD
// into a data context and with TABLEUPLOAD into a dBASE table, beside
// Python's csv module reading the same file into a list of rows and the
// sqlite3 program's ".import" into a table, all in the same run. The record
// counts are compared first. An optional argument sets the line count.
// Each pair runs kRuns times in turns: min, median and max.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_script.h"
#include "bench_timing.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr const char* kProgram = "bench_upload";
constexpr int kRuns = 3;

// A shell command's output with its errors; a failing command ends the run.
std::string Shell(const std::string& command)
{
    return bench::CommandOutput(kProgram, command + " 2>&1");
}

int32_t RunInt(CEvaluate& ev, const std::string& text)
{
    return bench::ScriptInt(kProgram, ev, text);
}

}  // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string dir = testsupport::TempDir();
    const std::string csv = dir + "/goods.csv";
    {
        FILE* f = std::fopen(csv.c_str(), "wb");
        if (!f)
            bench::Fail(kProgram, "cannot write " + csv);
        for (int i = 0; i < lines; ++i)
            std::fprintf(f, "%d,\"Товар \"\"%d\"\", упаковка\",%d,%d.%02d,%02d.%02d.2024\r\n", 4600000 + i, i, i % 50,
                         i % 1000, i % 100, i % 28 + 1, i % 12 + 1);
        std::fclose(f);
    }
    const std::string python = testsupport::PythonInterpreter();

    CEvaluate ev;
    const auto [context, pythonCsv] = bench::SpreadsInTurns(
        kRuns,
        [&] {
            ev.Evaluate("REMOVECONTEXT('Goods')");
            RunInt(ev, "ADDCONTEXT('local: code int, name char(40), qty int, price numeric(10,2), d datetime',"
                       " 'Goods')");
            if (RunInt(ev, "UPLOAD('Goods', 'csv', '" + csv +
                               "', ',') AND RECCOUNT('Goods') == " + std::to_string(lines)) != 1)
                bench::Fail(kProgram, "the context did not get every line");
        },
        [&] {
            const std::string n = Shell(python +
                                        " -c \"import csv,sys\nrows=list(csv.reader(open(sys.argv[1], newline='', "
                                        "encoding='cp1251')))\nprint(len(rows))\" " +
                                        csv);
            if (std::atoi(n.c_str()) != lines)
                bench::Fail(kProgram, "python read " + n);
        });
    const std::string dbf = dir + "/goods.dbf";
    const std::string sqlite = dir + "/goods.sqlite";
    const auto [table, sqliteImport] = bench::SpreadsInTurns(
        kRuns,
        [&] {
            const std::string t = std::to_string(
                RunInt(ev, "TABLECREATE('" + dbf + "', 'CODE N(10), NAME C(40), QTY N(5), PRICE N(10,2), D D')"));
            if (RunInt(ev, "TABLEUPLOAD(" + t + ", 'csv', '" + csv + "', ',') AND TABLERECCOUNT(" + t +
                               ") == " + std::to_string(lines) + " AND TABLECLOSE(" + t + ")") != 1)
                bench::Fail(kProgram, "the dBASE table did not get every line");
        },
        [&] {
            std::remove(sqlite.c_str());
            const std::string n =
                Shell("sqlite3 " + sqlite + " 'CREATE TABLE goods (code, name, qty, price, d)' '.mode csv' '.import " +
                      csv + " goods' 'SELECT count(*) FROM goods'");
            if (std::atoi(n.c_str()) != lines)
                bench::Fail(kProgram, "sqlite3 imported " + n);
        });
    std::printf("CSV of %d lines (%.1f MB), %d runs in turns (min, median, max), load average %s\n", lines,
                static_cast<double>(lines) * 52 / 1e6, kRuns, bench::LoadAverage().c_str());
    bench::PrintSpread("UPLOAD into a context", context);
    bench::PrintSpread("Python csv.reader into a list", pythonCsv);
    bench::PrintSpread("TABLEUPLOAD into dBASE (.dbf)", table);
    bench::PrintSpread("sqlite3 .import into a table", sqliteImport);
    bench::NoGoal("UPLOAD / Python csv.reader", context.median / pythonCsv.median);
    bench::NoGoal("TABLEUPLOAD / sqlite3 .import", table.median / sqliteImport.median);
    return 0;
}
