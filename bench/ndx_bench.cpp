// NDX indexes of a 1,000,000-record dBASE table built by a script: the
// index on a numeric code and on a 40-character name made with
// TABLECREATEINDEX, then 100,000 key searches with TABLEFINDINDEX, beside
// sqlite3's CREATE INDEX on the same rows and 100,000 indexed SELECTs from
// Python's sqlite3 module, in the same run. Counts are compared first. An
// optional argument sets the record count. Each pair runs kRuns times in
// turns: min, median and max.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_script.h"
#include "bench_timing.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr const char* kProgram = "bench_ndx";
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
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int seeks = records / 7 < 100000 ? records / 7 : 100000;
    const std::string dir = testsupport::TempDir();
    const std::string csv = dir + "/goods.csv";
    {
        FILE* f = std::fopen(csv.c_str(), "wb");
        if (!f)
            bench::Fail(kProgram, "cannot write " + csv);
        // Codes in a scrambled order, so that the index has work to do.
        for (int i = 0; i < records; ++i)
            std::fprintf(f, "%lld,Товар %d\r\n", (static_cast<long long>(i) * 7919) % records + 1000000, i);
        std::fclose(f);
    }
    const std::string dbf = dir + "/goods.dbf";
    const std::string sqlite = dir + "/goods.sqlite";
    CEvaluate ev;
    const int t = RunInt(ev, "TABLECREATE('" + dbf + "', 'CODE N(13), NAME C(40)')");
    if (RunInt(ev, "TABLEUPLOAD(" + std::to_string(t) + ", 'csv', '" + csv + "', ',') AND TABLERECCOUNT(" +
                       std::to_string(t) + ") == " + std::to_string(records)) != 1)
        bench::Fail(kProgram, "the table did not get every record");
    Shell("sqlite3 " + sqlite + " 'CREATE TABLE goods (code integer, name text)' '.mode csv' '.import " + csv +
          " goods'");
    const std::string table = std::to_string(t);
    const auto [ndxCreate, sqliteCreate] = bench::SpreadsInTurns(
        kRuns,
        [&] {
            for (const char* key : {"CODE", "NAME"})
                if (RunInt(ev, "i = TABLECREATEINDEX(" + table + ", '" + key + "', '" + dir + "/" + key +
                                   ".ndx'); TABLECLOSEINDEX(i) AND i >= 0") != 1)
                    bench::Fail(kProgram, std::string("no index on ") + key);
        },
        [&] {
            Shell("sqlite3 " + sqlite +
                  " 'DROP INDEX IF EXISTS bycode' 'DROP INDEX IF EXISTS byname'"
                  " 'CREATE INDEX bycode ON goods(code)' 'CREATE INDEX byname ON goods(name)'");
        });
    RunInt(ev, "TABLEOPENINDEX(" + table + ", '" + dir + "/CODE.ndx')");
    const std::string python = testsupport::PythonInterpreter();
    const auto [ndxSeek, sqliteSeek] = bench::SpreadsInTurns(
        kRuns,
        [&] {
            const std::string found = std::to_string(RunInt(
                ev, "n = 0; FOR (i = 0; i < " + std::to_string(seeks) +
                        "; i += 1) { k = 1000000 + i * 7; IF (TABLEFINDINDEX(" + table + ", 'k')) { n += 1; } } n"));
            if (std::atoi(found.c_str()) != seeks)
                bench::Fail(kProgram, "the index found " + found);
        },
        [&] {
            const std::string n = Shell(python +
                                        " -c \"import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\n"
                                        "print(sum(1 for i in range(" +
                                        std::to_string(seeks) +
                                        ") if c.execute('SELECT rowid FROM goods WHERE code=?', (1000000 + i * 7,))"
                                        ".fetchone()))\" " +
                                        sqlite);
            if (std::atoi(n.c_str()) != seeks)
                bench::Fail(kProgram, "sqlite found " + n);
        });
    std::printf("dBASE table of %d records, %d runs in turns (min, median, max), load average %s\n", records, kRuns,
                bench::LoadAverage().c_str());
    bench::PrintSpread("TABLECREATEINDEX code and name", ndxCreate);
    bench::PrintSpread("sqlite3 CREATE INDEX code and name", sqliteCreate);
    bench::PrintSpread((std::to_string(seeks) + " TABLEFINDINDEX in a script").c_str(), ndxSeek);
    bench::PrintSpread("Python sqlite3 indexed SELECTs", sqliteSeek);
    bench::NoGoal("TABLECREATEINDEX / sqlite3 CREATE INDEX", ndxCreate.median / sqliteCreate.median);
    bench::NoGoal("TABLEFINDINDEX / Python sqlite3 SELECTs", ndxSeek.median / sqliteSeek.median);
    return 0;
}
