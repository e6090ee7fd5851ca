// The import of one Frontol transaction file by a file pass of the upload
// (CEQProcessKKM, in process) into frontol__tranzt and a staging table on a
// PostgreSQL cluster of its own, beside psql's "\copy" of the same lines
// into a plain table of 28 text columns, in the same run. The file has
// 100,000 lines of a realistic mix for 20 fiscal registers (goods lines,
// payments, cancellations, shift closes), written by the tests' fixture
// generator; 500 goods cards resolve the sold lines. An optional argument
// sets the line count. Figure: lines per second of each; goal: the import
// within 50 times the copy's time, by the medians of three runs in turns.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_timing.h"
#include "core/odbc/database.h"
#include "platform/tsql/tsql.h"
#include "psql_command.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/stagingtable.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr const char* kProgram = "frontol_import_bench";

void Run(testsupport::OdbcSession& s, const std::string& sql)
{
    const auto r = s.Run(sql);
    if (!r.ok)
        bench::Fail(kProgram, sql + ": " + r.error);
}

}  // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    testsupport::UseTestOdbcIni();
    testsupport::OdbcSession s(testsupport::PgConnect());
    if (!s.connected())
        bench::Fail(kProgram, s.error());
    Run(
        s, "INSERT INTO sprres (code, maincode, name, ed) SELECT 'G' || i, i::text, 'Goods ' || i, 'pc' "
           "FROM generate_series(1, 500) i;"
           "INSERT INTO sprequipment (code, name, type) VALUES ('K1', 'Register', 'ККМ');"
           "CREATE TABLE copied (" +
               [] {
                   std::string columns;
                   for (int i = 1; i <= 28; ++i)
                       columns += (i > 1 ? ", f" : "f") + std::to_string(i) + " text";
                   return columns;
               }() +
               ")");

    const std::string dir = testsupport::TempDir();
    const std::string file = dir + "/k1.txt";
    const std::string body = dir + "/body.txt";
    bench::CommandOutput(kProgram, testsupport::PythonInterpreter() + " " +
                                       testsupport::SupportScript("../../service/upload/frontol_fixture.py") + " " +
                                       file + " --generate " + std::to_string(lines) + " --registers 20");
    bench::CommandOutput(kProgram, "tail -n +4 " + file + " > " + body);
    const std::string original = dir + "/k1.orig";
    bench::CommandOutput(kProgram, "cp " + file + " " + original);

    EQDeviceEntry entry;
    entry.code = "K1";
    entry.name = "Register";
    entry.fileFlag = true;
    entry.warehouse = "S1";
    entry.inputFolder = file.c_str();
    std::string frList;
    for (int i = 1; i <= 20; ++i)
        frList += std::to_string(i) + ";F" + std::to_string(i) + ";";
    entry.frList = frList.c_str();
    EQDocCodeTable codes = MakeDocCodeTable();
    EQUploadOptions options;
    options.date61 = true;

    auto ours = [&] {
        bench::CommandOutput(kProgram, "cp " + original + " " + file);
        Run(s, "DELETE FROM frontol__tranzt");
        const std::string staging = MakeStagingTableName(EQUploadMode::Files).GetText();
        // The staging table as its worker makes it.
        for (const CString& sql : {StagingCreateSql(staging.c_str()), StagingIndexSql(staging.c_str()),
                                   StagingChequeIndexSql(staging.c_str()), StagingShiftIndexSql(staging.c_str())})
            Run(s, tsql::Render(sql.GetText(), tsql::Dialect::PostgreSQL));
        {
            CDatabase db;
            if (!db.OpenEx(testsupport::PgConnect().c_str()))
                bench::Fail(kProgram, db.GetErrorText().GetText());
            TuneStagingTable(&db, staging.c_str());
        }
        CEQPassCounter counter;
        counter.Reset(1);
        CEQProcessKKM pass(testsupport::PgConnect().c_str(), entry, &counter, staging.c_str(),
                           (dir + "/pass.log").c_str(), &codes, options);
        pass.m_recentMs = 0;
        pass.Start();
        while (!counter.WaitAll(1000)) {
        }
        if (!pass.HasStagedData())
            bench::Fail(kProgram, "the pass staged nothing; see " + dir + "/pass.log");
        Run(s, tsql::Render("DROP TABLE " + staging, tsql::Dialect::PostgreSQL));
    };
    auto peer = [&] {
        Run(s, "TRUNCATE copied");
        bench::CommandOutput(kProgram, bench::PsqlCommand() + " -c \"\\copy copied FROM '" + body +
                                           "' WITH (FORMAT text, DELIMITER ';', ENCODING 'WIN1251')\"");
    };
    const auto [import, copy] = bench::MedianInTurns(3, ours, peer);
    const testsupport::Rows saved = s.Run("SELECT count(*) FROM frontol__tranzt").rows;
    std::printf("Frontol transaction file, %d lines (%s saved), medians of 3 in turns\n", lines,
                saved.empty() ? "?" : saved[0][0].c_str());
    std::printf("%-28s %10.2f s %12.0f lines/s\n", "import (file pass)", import, lines / import);
    std::printf("%-28s %10.2f s %12.0f lines/s\n", "psql \\copy", copy, lines / copy);
    bench::GoalAtMost("Frontol file import / psql \\copy", import / copy, 50);
    return 0;
}
