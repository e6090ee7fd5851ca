/*
 * Loads one generated set of rows into a cursor and a SQLite table, then times the same work on
 * both. Row k of the vector is expected back as physical row k from the cursor and as rowid k + 1
 * from SQLite, so results compare as plain lists of row numbers. SQLite's collation and LIKE and
 * the std::stable_sort comparisons all fold case through g_upperCaseMap. The cursor keeps its sort
 * and filter from one step to the next, so each result must be read back before the next step
 * changes them.
 */
#pragma once
// Orders, filters and index searches of the data cursor beside SQLite's
// in-memory database on the same 1,000,000 rows of (int, char(30), double),
// texts of Latin and Cyrillic letters in both cases:
//  - a sort on the char field without case and one on three fields
//    (int, char(30) without case descending, double), beside ORDER BY with a
//    code page 1251 case-folding collation (the row number last, as the
//    cursor keeps equal keys in order) and beside std::stable_sort of an
//    index array over the same values;
//  - a contains filter without case beside LIKE '%...%' through a LIKE that
//    folds code page 1251 case;
//  - 100,000 FindIndexInt beside lookups through an index on the column.
// Each figure is the median of three runs; the goals count by the medians.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "core/cursor/datacursor.h"
#include "core/text/charclass.h"

namespace orders {

constexpr int kRows = 1000000;
constexpr int kLookups = 100000;

struct Row {
    int32_t i;
    std::string s;
    double d;
};

std::vector<Row> MakeRows()
{
    // The fixed seed gives the same rows on every run, so timings of different runs compare like
    // with like.
    std::mt19937 random(73);
    const std::string letters = "abcdxyzABCDXYZабвгдяАБВГДЯёЁ";
    std::vector<Row> rows(kRows);
    for (Row& r : rows) {
        // A million rows share 200,000 possible values, about five rows each, so the later sort
        // fields and the row number really decide the order.
        r.i = static_cast<int32_t>(random() % 200000);
        // The length runs from 5 to 30 bytes, so the longest text just fills the char(30) field.
        const int n = 5 + static_cast<int>(random() % 26);
        for (int k = 0; k < n; ++k)
            r.s += letters[random() % letters.size()];
        // Eighths are exact in binary, for example 99999 / 8 = 12499.875, so both engines hold
        // identical values.
        r.d = static_cast<double>(random() % 100000) / 8.0;
    }
    return rows;
}

// Compares byte by byte after folding case and lets the length decide when one text is a prefix of
// the other. "ab" against "ABC" matches on two bytes, then 2 < 3 gives -1.
int FoldCompare(const void* a, int na, const void* b, int nb)
{
    // Bytes above 127 must stay positive because they index g_upperCaseMap.
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    const int n = std::min(na, nb);
    for (int k = 0; k < n; ++k) {
        const unsigned char ca = g_upperCaseMap[pa[k]];
        const unsigned char cb = g_upperCaseMap[pb[k]];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : na < nb ? -1 : 1;
}

// SQLite passes each length before its pointer and doesn't promise a terminating zero, so the
// lengths must go through to FoldCompare.
int Collate(void*, int na, const void* a, int nb, const void* b)
{
    return FoldCompare(a, na, b, nb);
}

// LIKE with % and _ and code page 1251 case folded.
bool LikeFold(const unsigned char* p, const unsigned char* s)
{
    for (; *p; ++p, ++s) {
        // The percent sign is tested before the end of the text, so a trailing one also matches an
        // empty rest.
        if (*p == '%') {
            while (*p == '%')
                ++p;
            if (!*p)
                return true;
            // Tries the rest of the pattern at each remaining position. For "%b%" on "aBc" it
            // fails at "a", then succeeds at "B". The empty end needs no try, since the rest
            // starts with something that consumes a byte.
            for (; *s; ++s)
                if (LikeFold(p, s))
                    return true;
            return false;
        }
        if (!*s || (*p != '_' && g_upperCaseMap[*p] != g_upperCaseMap[*s]))
            return false;
    }
    // With the pattern used up, the match holds only if the text ended too.
    return *s == 0;
}

// SQLite turns "X LIKE Y" into like(Y, X), so the pattern is the first argument. A NULL on either
// side gives 0 here.
void Like(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* pattern = sqlite3_value_text(argv[0]);
    const auto* text = sqlite3_value_text(argv[1]);
    sqlite3_result_int(context, pattern && text && LikeFold(pattern, text) ? 1 : 0);
}

sqlite3* MakeSqlite(const std::vector<Row>& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_create_collation(db, "CP1251", SQLITE_UTF8, nullptr, Collate);
    // Registering "like" with two arguments replaces the built-in operator on this connection.
    sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Like, nullptr, nullptr);
    // One transaction spans all the inserts, which spares a commit per row. Rowids of the new
    // table count from 1 in insertion order.
    sqlite3_exec(db, "CREATE TABLE t (i INTEGER, s TEXT, d REAL); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (const Row& r : rows) {
        sqlite3_bind_int(insert, 1, r.i);
        // SQLITE_STATIC makes SQLite use the string in place, so rows must stay unchanged while
        // the statement runs.
        sqlite3_bind_text(insert, 2, r.s.c_str(), static_cast<int>(r.s.size()), SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, r.d);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return db;
}

// The rowids (from 0) of a query's rows in order.
std::vector<int> SqliteRows(sqlite3* db, const char* sql)
{
    std::vector<int> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // Any result but a row ends the loop, so a failed query yields a short list that the
    // comparison with the cursor can catch.
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back(sqlite3_column_int(st, 0) - 1);
    sqlite3_finalize(st);
    return out;
}

// Walks the cursor in its current order and filter, so it must run before either changes. It also
// moves the current record.
std::vector<int> CursorRows(CDataCursor& c)
{
    std::vector<int> out;
    out.reserve(static_cast<size_t>(c.GetRecordCount()));
    for (int k = 0; k < c.GetRecordCount(); ++k) {
        c.Go(k, false);
        out.push_back(c.GetPhysicalRow());
    }
    return out;
}

// Ratios are cursor time over peer time, so below 1 the cursor is faster. A zero stl leaves out
// the third column, and the goal of 2 applies to SQLite alone.
void Line(const char* what, double cursor, double sqlite, double stl)
{
    std::printf("    %-34s cursor %7.3f s   SQLite :memory: %7.3f s  %5.2f x", what, cursor, sqlite, cursor / sqlite);
    if (stl > 0)
        std::printf("   std::stable_sort %7.3f s  %5.2f x", stl, cursor / stl);
    std::printf("\n");
    bench::GoalAtMost((std::string("cursor ") + what + " / SQLite").c_str(), cursor / sqlite, 2);
}

// False when the cursor and SQLite disagree on a result.
bool Run()
{
    const char* program = "cursor_bench";
    const std::vector<Row> rows = MakeRows();
    CDataCursor c;
    if (c.Create("t(i int, s char(30), d double)") != 0)
        bench::Fail(program, "create failed");
    // Appending in vector order keeps the cursor's row numbers equal to the vector's indexes.
    for (const Row& r : rows) {
        c.AppendBlank();
        c.SetInt(0, r.i);
        c.SetText(1, r.s.c_str());
        c.SetDouble(2, r.d);
    }
    sqlite3* db = MakeSqlite(rows);
    std::printf("  orders, filters and index search on %d rows of (int, char(30), double), medians of 3\n", kRows);

    // One field: the char field without case.
    std::vector<int> cursorOrder, sqliteOrder;
    const double sortOne = bench::Median(3, [&] { c.Sort(1); });
    cursorOrder = CursorRows(c);
    // This time includes stepping through the result and collecting the rowids, while the cursor's
    // covers Sort alone.
    const double sqliteOne =
        bench::Median(3, [&] { sqliteOrder = SqliteRows(db, "SELECT rowid FROM t ORDER BY s COLLATE CP1251, rowid"); });
    std::vector<int> index(kRows);
    const double stlOne = bench::Median(3, [&] {
        // Refilled in each run so that every sort starts from row order, which is also the order
        // equal keys must keep.
        std::iota(index.begin(), index.end(), 0);
        std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
            const std::string& x = rows[static_cast<size_t>(a)].s;
            const std::string& y = rows[static_cast<size_t>(b)].s;
            return FoldCompare(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size())) < 0;
        });
    });
    bool same = cursorOrder == sqliteOrder && cursorOrder == index;
    Line("sort char(30) without case", sortOne, sqliteOne, stlOne);

    // Three fields.
    CursorSortSpec specs[3];
    specs[0].fieldName = "i";
    specs[1].fieldName = "s";
    specs[1].ascending = 0;
    specs[1].ignoreCase = 1;
    specs[2].fieldName = "d";
    const double sortThree = bench::Median(3, [&] { c.SortByFields(specs, 3); });
    cursorOrder = CursorRows(c);
    const double sqliteThree = bench::Median(
        3, [&] { sqliteOrder = SqliteRows(db, "SELECT rowid FROM t ORDER BY i, s COLLATE CP1251 DESC, d, rowid"); });
    const double stlThree = bench::Median(3, [&] {
        std::iota(index.begin(), index.end(), 0);
        std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
            const Row& x = rows[static_cast<size_t>(a)];
            const Row& y = rows[static_cast<size_t>(b)];
            if (x.i != y.i)
                return x.i < y.i;
            const int t =
                FoldCompare(x.s.data(), static_cast<int>(x.s.size()), y.s.data(), static_cast<int>(y.s.size()));
            // Swapping the sign reverses the text key only; rows equal in all three fields still
            // stay in ascending row order.
            if (t != 0)
                return t > 0;
            return x.d < y.d;
        });
    });
    same = same && cursorOrder == sqliteOrder && cursorOrder == index;
    Line("sort (int, char(30) desc, double)", sortThree, sqliteThree, stlThree);

    // A contains filter without case.
    c.Sort(-1);
    DataCursorFilter filter;
    filter.fieldName = "s";
    filter.conditionFrom = kFilterContains;
    // The mixed case makes the filter depend on folding.
    filter.valueFrom = "яБ";
    std::vector<double> filterTimes;
    for (int run = 0; run < 3; ++run) {
        // Cleared outside the timed call, so each run filters all the rows afresh.
        c.ClearFilter();
        filterTimes.push_back(bench::WallSeconds([&] { c.ApplyFilter(&filter); }));
    }
    bench::RecordRuns(filterTimes);
    const double filterTime = bench::SpreadOf(filterTimes).median;
    cursorOrder = CursorRows(c);
    // The index searches below need the whole set again.
    c.ClearFilter();
    const double sqliteFilter =
        bench::Median(3, [&] { sqliteOrder = SqliteRows(db, "SELECT rowid FROM t WHERE s LIKE '%яБ%'"); });
    same = same && cursorOrder == sqliteOrder;
    Line("contains filter without case", filterTime, sqliteFilter, 0);

    // Index searches of integer keys.
    std::mt19937 random(7);
    std::vector<int32_t> keys(kLookups);
    // Keys are drawn from existing rows, so every lookup has a match.
    for (int32_t& k : keys)
        k = rows[random() % rows.size()].i;
    // FindIndexInt searches the current order, so the cursor is sorted on the int field first,
    // outside the timing.
    c.Sort(0);
    // The sums check the found rows cheaply. 100,000 row numbers of up to 999,999 can reach about
    // 10^11, beyond 32 bits.
    long long cursorSum = 0, sqliteSum = 0;
    const double find = bench::Median(3, [&] {
        cursorSum = 0;
        for (const int32_t k : keys)
            if (c.FindIndexInt(k))
                cursorSum += c.GetPhysicalRow();
    });
    // Built only now, so the earlier queries ran without it, and its cost stays out of the lookup
    // time.
    sqlite3_exec(db, "CREATE INDEX ti ON t (i)", nullptr, nullptr, nullptr);
    sqlite3_stmt* lookup = nullptr;
    // Several rows can share a key; the lowest rowid is taken to match the first of the equal keys
    // in the cursor.
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE i = ? ORDER BY rowid LIMIT 1", -1, &lookup, nullptr);
    const double indexed = bench::Median(3, [&] {
        sqliteSum = 0;
        for (const int32_t k : keys) {
            sqlite3_bind_int(lookup, 1, k);
            if (sqlite3_step(lookup) == SQLITE_ROW)
                sqliteSum += sqlite3_column_int(lookup, 0) - 1;
            sqlite3_reset(lookup);
        }
    });
    // The statement must be finalized before sqlite3_close, which otherwise refuses to close the
    // connection.
    sqlite3_finalize(lookup);
    same = same && cursorSum == sqliteSum;
    Line("100,000 FindIndexInt / indexed", find, indexed, 0);
    sqlite3_close(db);
    if (!same)
        std::fprintf(stderr, "cursor_bench: the cursor and its peers disagree on an order or a filter\n");
    return same;
}

}  // namespace orders
