// Data cursor figures beside SQLite's in-memory database, in the same run:
//  - appending rows of (int, char(20), double), then random positioning with
//    three field reads per row, for a cursor that stays in memory (500,000
//    rows) and for one of 5,000,000 rows that spills to its file;
//  - loading 1,000,000 rows of (int, varchar(20), float8) from PostgreSQL
//    with CDataCursor::CreateFromQuery, beside a plain SQLFetch/SQLGetData
//    loop on the same driver and psql's \copy to stdout;
//  - sorts, a filter and index searches (cursor_orders_bench.h).
// "cursor_bench orders" runs the sorts alone, "cursor_bench random" the
// appends and random reads alone.
// Each figure is the median of three runs (one run for the 5,000,000 rows);
// the goals count by the medians.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/peer_launcher.h"
#include "bench/cursor_orders_bench.h"
#include "bench/plain_odbc.h"
#include "core/cursor/datacursor.h"
#include "core/cursor/rowstore.h"
#include "core/odbc/database.h"
#include "platform/kernel/odbc.h"
#include "support/pg_cluster.h"

namespace {

constexpr int kQueryRows = 1000000;
// The count stays the same for both table sizes: on average each of 500,000 rows is read twice,
// while of 5,000,000 rows at most a fifth is touched.
constexpr int kRandomReads = 1000000;
// All three readers use this text. psql gets it in parentheses inside a single-quoted argument, so
// it can have neither a closing semicolon nor a single quote.
const char kQuery[] = "SELECT i, s, f FROM bench_cursor_rows";

double Seconds(const std::function<void()>& run)
{
    return bench::WallSeconds(run);
}

// out must hold 21 bytes: the 20 characters of the char(20) field and the closing zero.
void RowText(char* out, int i)
{
    std::snprintf(out, 21, "row %d", i);
}

// The fixed seed gives the same order on every call with the same row count, so main can make the
// 5,000,000-row order again and compare its runs with the earlier one. rows must be at least 1, or
// the range 0 to rows - 1 is not valid.
std::vector<int> RandomRows(int rows)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    std::vector<int> order(kRandomReads);
    for (int& r : order)
        r = pick(random);
    return order;
}

struct Figures {
    double append = 0;
    double read = 0;
    // The sum over all reads of the integer, the text's length and the double cut to a whole
    // number. Row 3 holds 3, "row 3" and 1.5, so it adds 3 + 5 + 1 = 9. Cursor and SQLite must
    // reach the same sum.
    long long check = 0;
};

// setUp, when given, adjusts the new cursor's row store before the rows go in.
Figures CursorRun(int rows, const std::vector<int>& order, const std::function<void(CursorRowStore&)>& setUp = nullptr)
{
    Figures f;
    CDataCursor c;
    // Creating the cursor is part of the append time, just as CREATE TABLE is on the SQLite side.
    f.append = Seconds([&] {
        if (c.Create("bench(i int, s char(20), f double)") != 0)
            std::exit(1);
        if (setUp)
            setUp(c.GetRowStore());
        char text[21];
        for (int i = 0; i < rows; ++i) {
            c.AppendBlank();
            RowText(text, i);
            c.SetInt(0, i);
            c.SetText(1, text);
            c.SetDouble(2, i * 0.5);
        }
    });
    CString s;
    // Ties field 1 to s; in the loop CopyFieldToVariable(1) then brings s up to date for the row
    // just reached, before its length is taken.
    c.SetFieldVariable(1, &s, false);
    f.read = Seconds([&] {
        long long sum = 0;
        for (int r : order) {
            c.Go(r, false);
            c.CopyFieldToVariable(1);
            sum += c.GetInt(0) + s.GetLength() + static_cast<long long>(c.GetDouble(2));
        }
        // Keeping the sum also keeps the reads: a loop whose result nobody used could be dropped
        // by the compiler.
        f.check = sum;
    });
    return f;
}

// Does the same work as CursorRun, with the same values, read order and sum, so that the two times
// can be set against each other.
Figures SqliteRun(int rows, const std::vector<int>& order)
{
    Figures f;
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    f.append = Seconds([&] {
        // One transaction spans all the inserts; otherwise each row would be committed by itself
        // and the append time would mostly show that.
        sqlite3_exec(db, "CREATE TABLE t (i INTEGER, s TEXT, f REAL); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
        char text[21];
        for (int i = 0; i < rows; ++i) {
            RowText(text, i);
            sqlite3_bind_int(insert, 1, i);
            // SQLITE_STATIC makes SQLite use the buffer in place without a copy. That holds
            // because text is rewritten only after the step and reset below.
            sqlite3_bind_text(insert, 2, text, -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, i * 0.5);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT i, s, f FROM t WHERE rowid = ?", -1, &select, nullptr);
    f.read = Seconds([&] {
        long long sum = 0;
        for (int r : order) {
            // The rowids of a new table start at 1 and the cursor's rows at 0, so cursor row 0 is
            // rowid 1.
            sqlite3_bind_int(select, 1, r + 1);
            // A row that is not found adds nothing, which shows as a differing sum in
            // CompareInMemory.
            if (sqlite3_step(select) == SQLITE_ROW)
                sum += sqlite3_column_int(select, 0) + sqlite3_column_bytes(select, 1) +
                       static_cast<long long>(sqlite3_column_double(select, 2));
            sqlite3_reset(select);
        }
        f.check = sum;
    });
    sqlite3_finalize(select);
    sqlite3_close(db);
    return f;
}

// The last column is the cursor's seconds divided by SQLite's, so below 1 the cursor is faster:
// 0.5 s beside 1.0 s prints 0.50 x.
void Print(const char* what, const Figures& cursor, const Figures& sqlite, int rows)
{
    std::printf("  %s\n", what);
    std::printf("    append  cursor %7.3f s  %10.0f rows/s   SQLite :memory: %7.3f s  %10.0f rows/s   %5.2f x\n",
                cursor.append, rows / cursor.append, sqlite.append, rows / sqlite.append,
                cursor.append / sqlite.append);
    std::printf("    random  cursor %7.3f s  %10.0f reads/s  SQLite :memory: %7.3f s  %10.0f reads/s  %5.2f x\n",
                cursor.read, kRandomReads / cursor.read, sqlite.read, kRandomReads / sqlite.read,
                cursor.read / sqlite.read);
}

// Runs cursor and SQLite alternately over one read order and reports the medians. randomRead, when
// given, receives the cursor's median read time in seconds, but only on success; after a failure
// it keeps its old value.
bool CompareInMemory(int rows, int runs, const char* what, double* randomRead = nullptr)
{
    std::vector<int> order = RandomRows(rows);
    std::vector<double> cursorAppend, sqliteAppend, cursorRead, sqliteRead;
    for (int i = 0; i < runs; ++i) {
        Figures c = CursorRun(rows, order);
        Figures s = SqliteRun(rows, order);
        if (c.check != s.check) {
            std::fprintf(stderr, "cursor and SQLite disagree (%lld, %lld)\n", c.check, s.check);
            return false;
        }
        cursorAppend.push_back(c.append);
        sqliteAppend.push_back(s.append);
        cursorRead.push_back(c.read);
        sqliteRead.push_back(s.read);
    }
    // The order of these four calls matters: each SQLite timing is marked as the peer of the one
    // recorded just before it.
    bench::RecordRuns(cursorAppend);
    bench::RecordRuns(sqliteAppend, true);
    bench::RecordRuns(cursorRead);
    bench::RecordRuns(sqliteRead, true);
    const Figures cursor{bench::SpreadOf(cursorAppend).median, bench::SpreadOf(cursorRead).median, 0};
    const Figures sqlite{bench::SpreadOf(sqliteAppend).median, bench::SpreadOf(sqliteRead).median, 0};
    Print(what, cursor, sqlite, rows);
    if (randomRead)
        *randomRead = cursor.read;
    return true;
}

void LoadCursor(CDataCursor& c, CDatabase& db)
{
    if (!c.CreateFromQuery(kQuery, &db)) {
        std::fprintf(stderr, "load failed: %s\n", c.GetErrorText().GetText());
        std::exit(1);
    }
}

// Adds up the fields by the same rule as the random reads, but over every row in order. The result
// is compared with the plain ODBC loop's, so both must count alike.
long long CursorChecksum(CDataCursor& c)
{
    long long sum = 0;
    for (int r = 0; r < c.GetRecordCount(); ++r) {
        c.Go(r, false);
        sum += c.GetInt(0) + c.GetText(1).GetLength() + static_cast<long long>(c.GetDouble(2));
    }
    return sum;
}

bool CompareQueryLoad()
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string connect = testsupport::PgConnect();
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
        std::fprintf(stderr, "connect failed: %s\n", db.GetErrorText().GetText());
        return false;
    }
    // Dropping the table first lets the fill run again on a database that still has it. The values
    // start at 1 here, not at 0 as in the in-memory runs.
    const std::string fill =
        "DROP TABLE IF EXISTS bench_cursor_rows; CREATE TABLE bench_cursor_rows (i int, s varchar(20), f float8);"
        "INSERT INTO bench_cursor_rows SELECT g, 'row ' || g, g * 0.5 FROM generate_series(1, " +
        std::to_string(kQueryRows) + ") g; ANALYZE bench_cursor_rows;";
    if (!db.ExecuteSQL(fill.c_str())) {
        std::fprintf(stderr, "fill failed: %s\n", db.GetErrorText().GetText());
        return false;
    }
    // The plain loop runs on a connection of its own, set up like the system's.
    PlainOdbcConnection plainConnection(connect);
    SQLHDBC dbc = plainConnection.Handle();

    long long cursorCheck = 0, plainCheck = 0;
    int copyStatus = 0;
    // The two readers take turns, so that both see the same machine.
    std::vector<double> loads, plains;
    for (int round = 0; round < 3; ++round) {
        plains.push_back(Seconds([&] { plainCheck = ReadWithPlainOdbc(dbc, kQuery); }));
        CDataCursor cursor;
        // Only the load is timed. The checksum walk comes after it, outside the clock, and the
        // next round starts with a new cursor.
        loads.push_back(Seconds([&] { LoadCursor(cursor, db); }));
        cursorCheck = CursorChecksum(cursor);
    }
    bench::RecordRuns(loads);
    bench::RecordRuns(plains, true);
    const double load = bench::SpreadOf(loads).median, plain = bench::SpreadOf(plains).median;
    // psql runs as a process of its own, so its start and its connection are part of the time. Its
    // rows go to /dev/null, which keeps the cost of a terminal or a file out. The password travels
    // in the environment, so psql does not stop to ask for it.
    const std::string psql = "PGPASSWORD='" + pg.password + "' /usr/lib/postgresql/15/bin/psql -X -q -h " + pg.host +
                             " -p " + pg.port + " -U " + pg.user + " -d " + pg.database + " -c '\\copy (" + kQuery +
                             ") to stdout' > /dev/null";
    const double copy = bench::Median(3, [&] { copyStatus = bench::System(psql); });
    // The checksums and the psql status are those of the last run of each. On a mismatch the
    // function returns before it prints its figures or checks the goal.
    if (cursorCheck != plainCheck || copyStatus != 0) {
        std::fprintf(stderr, "the readers disagree (%lld, %lld) or psql failed (%d)\n", cursorCheck, plainCheck,
                     copyStatus);
        return false;
    }
    std::printf("  CreateFromQuery of %d rows of (int, varchar(20), float8) from PostgreSQL, medians of 3\n",
                kQueryRows);
    std::printf("    CDataCursor::CreateFromQuery                      %7.3f s  %10.0f rows/s\n", load,
                kQueryRows / load);
    std::printf("    plain SQLFetch/SQLGetData                         %7.3f s  %10.0f rows/s\n", plain,
                kQueryRows / plain);
    std::printf("    psql \\copy to stdout                              %7.3f s  %10.0f rows/s\n", copy,
                kQueryRows / copy);
    // The ratio is of seconds: a load of 1.2 s beside a plain loop of 1.0 s gives 1.2, within the
    // limit of 1.5.
    bench::GoalAtMost("cursor load / plain ODBC", load / plain, 1.5);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "orders") == 0)
        return orders::Run() ? 0 : 1;
    // "random" does not change the parts below, it only stops after them; an argument that is
    // neither word runs everything.
    const bool randomOnly = argc > 1 && std::strcmp(argv[1], "random") == 0;
    std::printf("cursor_bench: rows of (int, char(20), double); %d random positionings with 3 field reads\n",
                kRandomReads);
    double inMemory = 0, spilled = 0;
    bool ok = CompareInMemory(500000, 3, "500,000 rows (the cursor stays in memory), medians of 3", &inMemory);
    // The && chain skips each later part once one has failed, and the exit code is then 1.
    ok = ok && CompareInMemory(5000000, 1, "5,000,000 rows (the cursor spills to its file), one run", &spilled);
    if (ok) {
        // The same 5,000,000 rows in a cursor whose row limit lies above
        // them, so that it stays in memory, and in one whose spill file goes
        // through the page cache instead of a mapping: the spilled figure
        // beside the same work at the same size.
        const std::vector<int> order = RandomRows(5000000);
        const Figures held = CursorRun(5000000, order, [](CursorRowStore& s) { s.SetRowLimit(5000000); });
        const Figures paged = CursorRun(5000000, order, [](CursorRowStore& s) { s.SetSpillMapping(false); });
        std::printf("    random  cursor held in memory (row limit raised)  %7.3f s  %10.0f reads/s\n", held.read,
                    kRandomReads / held.read);
        std::printf("    random  cursor spilled through the page cache      %7.3f s  %10.0f reads/s\n", paged.read,
                    kRandomReads / paged.read);
        // Both times cover the same number of reads, so they divide directly. This ratio also
        // carries the cost of a table ten times larger; the next one compares equal sizes and so
        // shows the spilling alone.
        bench::GoalAtMost("cursor random reads spilled / in memory, 500,000 rows", spilled / inMemory, 3);
        bench::GoalAtMost("cursor random reads spilled / in memory, same 5,000,000", spilled / held.read, 3);
        // Above 1, the mapped file is the faster of the two.
        std::printf("    page cache / mapped spill file                      %7.2f x\n", paged.read / spilled);
    }
    // Leaving here means that a "random" run needs no PostgreSQL server.
    if (randomOnly)
        return ok ? 0 : 1;
    ok = ok && orders::Run();
    ok = ok && CompareQueryLoad();
    return ok ? 0 : 1;
}
