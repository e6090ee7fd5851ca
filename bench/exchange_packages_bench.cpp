// Exchange packages beside their peers in the same run: loading a package
// of 100,000 #REQ INSERT statements into PostgreSQL (unpacking, reading,
// running each statement through the connection) beside psql -f of the same
// statements as the renderer sends them, on the same database; packing and
// unpacking a 200 MB package beside bzip2 -9 and bunzip2 of the same file.
// Arguments: the statement count and the package size in MB.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_timing.h"
#include "core/odbc/database.h"
#include "exchange/exchangein.h"
#include "exchange/package.h"
#include "platform/tsql/tsql.h"
#include "psql_command.h"
#include "support/pg_cluster.h"

namespace {

constexpr const char* kProgram = "bench_exchange_packages";

// Both the package and the psql script are built from this, so the two sides load identical rows.
// Statement(1000) gives n 1000, code 'A1000', a name ending in 23 (1000 - 977) and qty 1 (1000 -
// 999). The name holds Windows-1251 bytes, and the space after the last escape ends it.
std::string Statement(int i)
{
    return "INSERT INTO benchpkg (n, code, name, qty) VALUES (" + std::to_string(i) + ", 'A" + std::to_string(i) +
           "', '\xD2\xEE\xE2\xE0\xF0 " + std::to_string(i % 977) + "', " + std::to_string(i % 37) + ")";
}

// Compares block by block, so large packages need only two 1 MiB buffers. Files of 2.5 MiB take
// two full blocks, a half block and a last empty read that ends the loop.
bool SameFiles(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::string bx(1 << 20, '\0'), by(1 << 20, '\0');
    for (;;) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        // The lengths are compared first, and then only the bytes just read, because after a short
        // read the rest of each buffer still holds the previous block.
        if (x.gcount() != y.gcount() ||
            bx.compare(0, static_cast<size_t>(x.gcount()), by, 0, static_cast<size_t>(y.gcount())) != 0)
            return false;
        if (x.gcount() == 0)
            return true;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int statements = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 200;
    testsupport::UseTestOdbcIni();
    const std::string dir = testsupport::TempDir();
    // The loader writes its log file "inex.log" into the current folder.
    if (chdir(dir.c_str()) != 0)
        bench::Fail(kProgram, "cannot enter " + dir);
    const std::string psql = bench::PsqlCommand();
    CDatabase db;
    if (!db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, "cannot connect");
    // Branch B1 and version 1 are the same values that the package header below carries as
    // DESTINATION and BASEVER.
    db.ExecuteSQL("DELETE FROM param WHERE param IN ('branchcode', 'DATABASEVERSION')");
    db.ExecuteSQL("INSERT INTO param (param, value) VALUES ('branchcode', 'B1'), ('DATABASEVERSION', '1')");
    db.ExecuteSQL("DROP TABLE IF EXISTS benchpkg");
    if (!db.ExecuteSQL("CREATE TABLE benchpkg (n integer, code varchar(20), name varchar(100), qty integer)"))
        bench::Fail(kProgram, "cannot create the table");

    // The package: an SQL request section of INSERT statements.
    const std::string text = dir + "/load.txt";
    const std::string rendered = dir + "/load.sql";
    {
        // The block closes both streams, so the files are complete on disk before they are packed
        // or given to psql.
        std::ofstream out(text, std::ios::binary);
        std::ofstream sql(rendered, std::ios::binary);
        out << PackageLine("TIME", "2026-06-01 10:00:00") << PackageLine("SOURCE", "HO")
            << PackageLine("DESTINATION", "B1") << PackageLine("PERIOD", "") << PackageLine("BASEVER", "1")
            << PackageLine("RULE_CODE", "") << PackageLine("TYPE", "SQLREQ");
        // The statements contain Windows-1251 bytes, which the server must be told to convert.
        sql << "SET client_encoding = 'WIN1251';\n";
        for (int i = 0; i < statements; ++i) {
            out << PackageLine("REQ", Statement(i));
            // Rendering happens here, while the file is prepared, so it is not part of psql's
            // time.
            sql << tsql::Render(Statement(i), tsql::Dialect::PostgreSQL) << ";\n";
        }
    }
    const std::string packed = dir + "/load.zip";
    if (PackPackageFile(text.c_str(), packed.c_str(), nullptr, nullptr) != 0)
        bench::Fail(kProgram, "cannot pack the package");
    // Each run loads a fresh copy, so the packed original is there for the next run whatever
    // becomes of the loaded file.
    const std::string copy = dir + "/received.zip";
    const std::string count = "SELECT count(*) FROM benchpkg";
    // The two loads alternate, so a slow spell of the machine or server touches both sides. Each
    // turn empties the table first and therefore inserts into the same starting state.
    const auto [load, psqlLoad] = bench::MedianInTurns(
        3,
        [&] {
            db.ExecuteSQL("TRUNCATE benchpkg");
            bench::CommandOutput(kProgram, "cp '" + packed + "' '" + copy + "'");
            CExchangeIN in(&db, testsupport::Postgres().database.c_str(), 1);
            if (!in.LoadFile(copy.c_str(), false))
                bench::Fail(kProgram, std::string("load failed: ") + in.GetMessage().GetText());
        },
        [&] {
            bench::CommandOutput(kProgram, psql + " -c 'TRUNCATE benchpkg'");
            // Without ON_ERROR_STOP psql would go on past a failed statement and still exit with
            // success.
            bench::CommandOutput(kProgram, psql + " -v ON_ERROR_STOP=1 -f '" + rendered + "'");
        });
    // The options -t and -A strip headings and padding, leaving a bare number for atoi. As every
    // turn truncates, the count covers the last load alone.
    const std::string rows = bench::CommandOutput(kProgram, psql + " -t -A -c '" + count + "'");
    if (std::atoi(rows.c_str()) != statements)
        bench::Fail(kProgram, "psql loaded " + rows);

    std::printf("(medians of 3 runs in turns)\n");
    std::printf("load of %d #REQ INSERT statements (CExchangeIN::LoadFile): %8.3f s\n", statements, load);
    std::printf("psql -f of the same rendered statements:               %8.3f s\n", psqlLoad);
    // The limit allows half as much time again as psql: 4.5 s against 3.0 s just meets it.
    bench::GoalAtMost("package load / psql -f", load / psqlLoad, 1.5);
    // Puts the load results out before the long second half, even when stdout is a buffered pipe.
    std::fflush(stdout);

    // A large package: the same kind of lines up to the size asked for.
    const std::string big = dir + "/big.txt";
    {
        std::ofstream out(big, std::ios::binary);
        // Widened before multiplying, since 2048 MB is already one more than a 32-bit int can
        // hold. The default 200 gives 209,715,200 bytes, and the file passes the target by less
        // than one line.
        const long long target = static_cast<long long>(megabytes) * 1024 * 1024;
        long long written = 0;
        for (int i = 0; written < target; ++i) {
            const std::string line = PackageLine("REQ", Statement(i * 7919 % 1000003));
            out << line;
            written += static_cast<long long>(line.size());
        }
    }
    const std::string ours = dir + "/big.zip";
    const std::string theirs = dir + "/big.bz2";
    const auto [pack, bzip2] = bench::MedianInTurns(
        3,
        [&] {
            if (PackPackageFile(big.c_str(), ours.c_str(), nullptr, nullptr) != 0)
                bench::Fail(kProgram, "packing failed");
        },
        [&] { bench::CommandOutput(kProgram, "bzip2 -9 -c '" + big + "' > '" + theirs + "'"); });
    const std::string oursOut = dir + "/big.ours";
    const std::string theirsOut = dir + "/big.theirs";
    // The inputs are crossed on purpose: our unpacker reads the file made by bzip2, and bunzip2
    // reads the file made by our packer. This shows that the two formats are interchangeable as
    // well as timing them. bunzip2 takes its input from stdin, so the .zip suffix does not matter
    // to it.
    const auto [unpack, bunzip2] = bench::MedianInTurns(
        3,
        [&] {
            if (UnpackPackageFile(theirs.c_str(), oursOut.c_str(), nullptr, nullptr) != 0)
                bench::Fail(kProgram, "unpacking failed");
        },
        [&] { bench::CommandOutput(kProgram, "bunzip2 -c < '" + ours + "' > '" + theirsOut + "'"); });
    // Checked after the timing, so the comparison costs neither side anything.
    if (!SameFiles(big, oursOut) || !SameFiles(big, theirsOut))
        bench::Fail(kProgram, "an unpacked file differs from the package");

    std::printf("pack %d MB package (PackPackageFile):                   %8.3f s\n", megabytes, pack);
    std::printf("bzip2 -9 of the same file:                             %8.3f s\n", bzip2);
    std::printf("unpack (UnpackPackageFile):                            %8.3f s\n", unpack);
    std::printf("bunzip2 of the same package:                           %8.3f s\n", bunzip2);
    // Both limits allow ten percent over the tool: 11 s against 10 s passes, 12 s does not.
    bench::GoalAtMost("package pack / bzip2 -9", pack / bzip2, 1.10);
    bench::GoalAtMost("package unpack / bunzip2", unpack / bunzip2, 1.10);
    // Only the five large files are deleted here; each may be as big as the requested package.
    std::remove(big.c_str());
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    std::remove(oursOut.c_str());
    std::remove(theirsOut.c_str());
    return 0;
}
