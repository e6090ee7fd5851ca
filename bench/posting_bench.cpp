// The posting of an upload worker's staging table into documents
// (CEQUploader::PostDocuments, in process) on a PostgreSQL cluster of its
// own, beside psql's "\copy" of the same lines into spec008, in the same
// run. The staging table holds 100,000 sales lines of 100 documents of
// code 008 (1,000 lines each, one barcode per line). An optional argument
// sets the line count. Figures: lines per second of each, and the share of
// the posting's time per statement kind (the posting's own clock). Goal:
// the posting within 30 times the copy's time. The two run kRuns times in
// turns: min, median and max; the shares are those of the median posting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "platform/tsql/tsql.h"
#include "psql_command.h"
#include "service/upload/equploader.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr const char* kProgram = "posting_bench";
constexpr int kDocuments = 100;
constexpr int kRuns = 3;

void Run(testsupport::OdbcSession& s, const std::string& sql)
{
    const auto r = s.Run(tsql::Render(sql, tsql::Dialect::PostgreSQL));
    if (!r.ok)
        bench::Fail(kProgram, sql + ": " + r.error);
}

const char* const kClear = "DELETE FROM spr008; DELETE FROM spec008; DELETE FROM barcodes; DELETE FROM spr000; "
                           "DELETE FROM accountlist; UPDATE frontol__tranzt SET code = '', ic = 0";

}  // namespace

int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int perDocument = lines / kDocuments;
    testsupport::UseTestOdbcIni();
    testsupport::OdbcSession s(testsupport::PgConnect());
    if (!s.connected())
        bench::Fail(kProgram, s.error());
    const std::string dir = testsupport::TempDir();

    CEQUploader uploader(false, false);
    uploader.m_connect = testsupport::PgConnect().c_str();
    uploader.m_logFileName = (dir + "/posting.log").c_str();
    if (!uploader.EnsureConnected())
        bench::Fail(kProgram, "no connection; see " + dir + "/posting.log");
    auto stage = [&] {
        if (!uploader.ReadParameters())
            bench::Fail(kProgram, "no staging table; see " + dir + "/posting.log");
        Run(s, "INSERT INTO " + std::string(uploader.GetStagingTable().GetText()) +
                   " (date, doccode, docid, nn, nnname, ed, kkmcode, fr_code, ksnum, firm, sklad, kskod, client, "
                   "kolp, cena, summa, summasale, summabn, type, barcode, identity_column) SELECT '2026-12-05 "
                   "10:00:00', '008', i / " +
                   std::to_string(perDocument) + ", 'N' || (i % " + std::to_string(perDocument) +
                   "), 'Goods ' || (i % " + std::to_string(perDocument) +
                   "), 'pc', 'K1', 1, 1, 'F1', 'S1', 'KS1', '', 2, 10, 20, 18, 0, '001', '46' || lpad(i::text, 11, "
                   "'0'), 0 FROM generate_series(0, " +
                   std::to_string(lines - 1) + ") i");
    };

    // The lines as the copy reads them.
    const std::string body = dir + "/spec008.txt";
    {
        std::ofstream out(body);
        for (int i = 0; i < lines; ++i)
            out << 1 + i / perDocument << "\t001\t000\tN" << i % perDocument << "\tpc\t2\t10\t20\t9\t18\tS1\tGoods "
                << i % perDocument << "\n";
    }

    std::vector<EQPostingTimes> postingTimes;
    const auto [postings, copies] = bench::ReportedRunsInTurns(
        kRuns,
        [&] {
            Run(s, kClear);
            stage();
            EQPostingTimes times;
            uploader.m_postingTimes = &times;
            const double seconds = bench::WallSeconds([&] {
                if (!uploader.PostDocuments())
                    bench::Fail(kProgram, "the posting failed; see " + dir + "/posting.log");
            });
            uploader.m_postingTimes = nullptr;
            postingTimes.push_back(times);
            return seconds;
        },
        [&] {
            Run(s, kClear);
            return bench::WallSeconds([&] {
                bench::CommandOutput(kProgram, bench::PsqlCommand() +
                                                   " -c \"\\copy spec008 (ic, type, paytype, nn, ed, kolp, cena, "
                                                   "summa, cenasale, summasale, sklad, nnname) FROM '" +
                                                   body + "'\"");
            });
        });
    const bench::Spread postingSpread = bench::SpreadOf(postings), copySpread = bench::SpreadOf(copies);
    // The shares of the run nearest the median.
    size_t middle = 0;
    for (size_t i = 1; i < postings.size(); ++i)
        if (std::abs(postings[i] - postingSpread.median) < std::abs(postings[middle] - postingSpread.median))
            middle = i;
    const EQPostingTimes best = postingTimes[middle];
    const double posting = postings[middle];
    const double copy = copySpread.median;
    const double shares[3] = {best.lineInserts, best.barcodeQueries, best.barcodeInserts};
    const double rest = posting - shares[0] - shares[1] - shares[2];
    std::printf("Posting %d staged lines (%d documents of code 008, one barcode per line), %d runs in turns\n", lines,
                kDocuments, kRuns);
    std::printf("%-34s %8s %8s %8s   %12s\n", "", "min", "median", "max", "at the median");
    std::printf("%-34s %8.2f %8.2f %8.2f s %12.0f lines/s\n", "posting (PostDocuments)", postingSpread.min,
                postingSpread.median, postingSpread.max, lines / postingSpread.median);
    std::printf("%-34s %8.2f %8.2f %8.2f s %12.0f lines/s\n", "psql \\copy into spec008", copySpread.min,
                copySpread.median, copySpread.max, lines / copy);
    bench::GoalAtMost("posting / psql \\copy", postingSpread.median / copy, 30);
    std::printf("share of the posting per statement kind (client-side time of each statement):\n");
    const char* names[3] = {"line INSERT ... RETURNING", "barcode query (per document)", "barcode INSERT"};
    for (int i = 0; i < 3; ++i)
        std::printf("  %-32s %5.1f %%  (%.3f ms per line)\n", names[i], 100 * shares[i] / posting,
                    1000 * shares[i] / lines);
    std::printf("  %-32s %5.1f %%\n", "per document, reading rows, rest", 100 * (rest > 0 ? rest : 0) / posting);
    return 0;
}
