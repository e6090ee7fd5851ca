// Reading 1,000,000 rows of (int, varchar(20), float8) from PostgreSQL:
// through CRecordset (rows fetched in blocks, and value by value), through a
// plain SQLFetch/SQLGetData loop on the same driver, and by psql's \copy to
// stdout. Each figure is the median of three runs. The first argument sets
// the rows (1,000,000 by default).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "bench/common/peer_launcher.h"
#include "bench/plain_odbc.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "platform/kernel/odbc.h"
#include "support/pg_cluster.h"

namespace {

// The rows read: the first argument.
int g_rows = 1000000;
const char kQuery[] = "SELECT i, s, f FROM bench_rows";

// Each run overwrites *check, so the caller compares the value of the last of the three runs only.
double MedianOf3(const std::function<long long()>& run, long long* check)
{
    return bench::Median(3, [&] { *check = run(); });
}

// Each call opens its own recordset, so the time of the query itself is part of every run. The sum
// must be formed just as the plain loop forms its own, since main compares the two exactly: row 3
// holds 3, "row 3" and 1.5 and adds 3 + 5 + 1 = 9.
long long ReadWithRecordset(CDatabase& db)
{
    CRecordset rs(&db);
    if (!rs.Open(kQuery)) {
        std::fprintf(stderr, "open failed: %s\n", rs.GetErrorText().GetText());
        std::exit(1);
    }
    long long sum = 0;
    int32_t i = 0;
    CString s;
    double f = 0;
    // The first Move comes before any read, because Open is not taken to have read a row yet. With
    // an empty table this Move reaches the end and the sum stays 0.
    for (rs.Move(); !rs.IsEOF(); rs.Move()) {
        rs.GetColumnLong(0, i);
        rs.GetColumnText(1, s);
        rs.GetColumnDouble(2, f);
        // The cast drops the half of odd rows, which keeps the sum a whole number that can be
        // compared without rounding error.
        sum += i + s.GetLength() + static_cast<long long>(f);
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    g_rows = static_cast<int>(bench::SizeArgument(argc, argv, g_rows));
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string connect = testsupport::PgConnect();
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
        std::fprintf(stderr, "connect failed: %s\n", db.GetErrorText().GetText());
        return 1;
    }
    // The table is rebuilt on every start, so rows left by an earlier run with another count
    // cannot change the sums.
    const std::string fill =
        "DROP TABLE IF EXISTS bench_rows; CREATE TABLE bench_rows (i int, s varchar(20), f float8);"
        "INSERT INTO bench_rows SELECT g, 'row ' || g, g * 0.5 FROM generate_series(1, " +
        std::to_string(g_rows) + ") g; ANALYZE bench_rows;";
    if (!db.ExecuteSQL(fill.c_str())) {
        std::fprintf(stderr, "fill failed: %s\n", db.GetErrorText().GetText());
        return 1;
    }

    // The plain loop runs on a connection of its own, set up like the system's.
    PlainOdbcConnection plainConnection(connect);
    SQLHDBC dbc = plainConnection.Handle();

    long long recordsetCheck = 0, plainCheck = 0, copyCheck = 0;
    long long byValueCheck = 0;
    // The switch is set on the database before each group of runs; ReadWithRecordset makes a new
    // recordset every time, so none opened under the other setting is reused.
    db.m_rowBlocks = false;
    const double byValue = MedianOf3([&] { return ReadWithRecordset(db); }, &byValueCheck);
    db.m_rowBlocks = true;
    const double recordset = MedianOf3([&] { return ReadWithRecordset(db); }, &recordsetCheck);
    const double plain = MedianOf3([&] { return ReadWithPlainOdbc(dbc, kQuery); }, &plainCheck);
    // -X keeps a personal psqlrc from changing the run, and the single quotes hand \copy and its
    // parentheses to psql untouched by the shell.
    const std::string psql = "PGPASSWORD='" + pg.password + "' /usr/lib/postgresql/15/bin/psql -X -q -h " + pg.host +
                             " -p " + pg.port + " -U " + pg.user + " -d " + pg.database + " -c '\\copy (" + kQuery +
                             ") to stdout' > /dev/null";
    const double copy = MedianOf3([&] { return static_cast<long long>(bench::System(psql)); }, &copyCheck);

    // The plain loop's sum is the reference for both recordset figures. copyCheck is no sum but
    // the status of the psql command, so it must be 0.
    if (recordsetCheck != plainCheck || byValueCheck != plainCheck || copyCheck != 0) {
        std::fprintf(stderr, "the readers disagree (%lld, %lld) or psql failed (%lld)\n", recordsetCheck, plainCheck,
                     copyCheck);
        return 1;
    }
    std::printf("odbc_read: %d rows of (int, varchar(20), float8) from PostgreSQL, medians of 3\n", g_rows);
    std::printf("  CRecordset (0x2400)         %8.3f s  %10.0f rows/s\n", recordset, g_rows / recordset);
    std::printf("  CRecordset value by value   %8.3f s  %10.0f rows/s\n", byValue, g_rows / byValue);
    std::printf("  plain SQLFetch/SQLGetData   %8.3f s  %10.0f rows/s\n", plain, g_rows / plain);
    std::printf("  psql \\copy to stdout        %8.3f s  %10.0f rows/s\n", copy, g_rows / copy);
    // Only reading in blocks has a goal: 0.6 s against 0.5 s gives 1.2 and meets it.
    bench::GoalAtMost("CRecordset / plain ODBC", recordset / plain, 1.5);
    return 0;
}
