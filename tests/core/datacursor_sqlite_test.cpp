// Orders, index searches and filters of the data cursor on generated rows,
// against SQLite's ORDER BY and WHERE on the same rows (Python's sqlite3,
// with a code page 1251 case-folding collation; the row number is the last
// sort key, so equal keys keep their order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/text/datetime.h"
#include "cursor_sqlite_py.h"
#include "python_peer.h"

namespace {

// The count is the first line of the text for the peer, which marks where the row lines end and
// the query lines begin.
constexpr int kRows = 10000;
// Field numbers in the order of the definition given to Create in SetUp, matched by kFieldNames.
// The text field m is number 6, behind kB, so a test of field > kB picks it out.
enum { kI, kC, kD, kW, kL, kB };

// Two lower-case digits for each byte, high half first: 0x7F gives "7f". Sending values this way
// keeps Cyrillic letters, tabs and line breaks out of a text that is split at tabs and lines.
std::string Hex(const void* data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a byte of 0x80 or more read as a signed char would shift to a negative
    // index into digits.
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// An empty date gives an empty text, which the condition ? <> '' relies on. Each part is padded
// with zeros to a fixed width, so comparing two texts in SQL gives the order of the two moments,
// and the empty text sorts before them.
std::string DateText(const CDateTime& t)
{
    if (t.IsEmpty())
        return "";
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.GetYear(), t.GetMonth(), t.GetDay(),
                  t.GetHour(), t.GetMinute(), t.GetSecond(), t.GetMillisecond());
    return text;
}

// 10,000 rows of int, char with Cyrillic and Latin case variants, double,
// date-time, logical and binary, with duplicates; every tenth row or so
// marked deleted.
class CursorVsSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(c.Create("t(i int, c char(8), d double, w datetime, l logical, b binary(2), m text)"), 0);
        // A fixed seed, so that a failure comes back with the same rows on the next run.
        std::mt19937 random(20261216);
        // Pairs of one letter in both cases, few enough that many rows hold the same text or
        // differ in case alone.
        const std::string letters = "aAbBzZаАбБяЯёЁжЖ";
        // 0x7F and 0x80 lie on both sides of the sign bit: a comparison of signed bytes would put
        // them in the wrong order.
        const uint8_t bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
        std::ostringstream rows;
        rows << kRows << "\n";
        for (int r = 0; r < kRows; ++r) {
            ASSERT_TRUE(c.AppendBlank());
            // From -50 to 50, so with 10,000 rows each value comes about a hundred times. The cast
            // comes before the subtraction, which would wrap in unsigned arithmetic.
            const int32_t i = static_cast<int32_t>(random() % 101) - 50;
            std::string s;
            // Zero to three letters. The rows without a letter are the blank texts that condition
            // 9 must leave out.
            for (int n = static_cast<int>(random() % 4); n > 0; --n)
                s += letters[random() % letters.size()];
            const double d = static_cast<double>(static_cast<int>(random() % 201) - 100) / 10.0;
            CDateTime w;
            // About one row in twenty keeps an empty date.
            if (random() % 20 != 0) {
                // The year stands in the upper 16 bits, then 8 bits of month and 8 of day:
                // 2021-03-05 is 2021 << 16 | 3 << 8 | 5. Days stop at 28, so the date exists in
                // each month.
                const uint32_t date = (2020u + random() % 2) << 16 | (1u + random() % 12) << 8 | (1u + random() % 28);
                // Milliseconds since midnight, in whole hours. The extra share of midnights gives
                // the filters and searches by a bare date rows to match.
                const int32_t time = random() % 3 == 0 ? 0 : static_cast<int32_t>(random() % 24) * 3600000;
                w = CDateTime(date, time);
            }
            const bool l = random() % 2 != 0;
            const uint8_t b[2] = {bytes[random() % 5], bytes[random() % 5]};
            c.SetInt(kI, i);
            c.SetText(kC, s.c_str());
            c.SetDouble(kD, d);
            c.SetDateTime(kW, w);
            c.SetInt(kL, l ? 1 : 0);
            c.SetBinary(kB, b, 2);
            const bool deleted = random() % 10 == 0;
            deletedRows.push_back(deleted);
            char dtext[40];
            // Seventeen significant digits bring a double back exactly, so a test such as d <= 1.1
            // meets the same value on both sides.
            std::snprintf(dtext, sizeof dtext, "%.17g", d);
            rows << r << '\t' << (deleted ? 1 : 0) << '\t' << i << '\t' << Hex(s.data(), s.size()) << '\t' << dtext
                 << '\t' << DateText(w) << '\t' << (l ? 1 : 0) << '\t' << Hex(b, 2) << "\n";
        }
        input = rows.str();
        // Marked with every row visible, then hidden.
        c.SetProcessDeleted(true);
        // No order is set and no row is hidden, so position r is stored row r and Go can take the
        // row number. With deleted rows hidden, the positions behind each one would move up.
        for (int r = 0; r < kRows; ++r) {
            if (!deletedRows[static_cast<size_t>(r)])
                continue;
            c.Go(r, false);
            c.DeleteCurrent();
        }
        c.SetProcessDeleted(false);
    }

    // The rows of each query, by SQLite.
    std::vector<std::vector<int>> Reference(const std::vector<std::string>& queries)
    {
        // The rows first, then each query as one line of hex, so its quotes and Cyrillic letters
        // need no escaping.
        std::string text = input;
        for (const std::string& q : queries)
            text += Hex(q.data(), q.size()) + "\n";
        std::string output;
        // EXPECT and not ASSERT here, since an ASSERT can't return from a function that has a
        // result.
        EXPECT_TRUE(python_peer::Run(kCursorSqlitePy, text, output)) << output;
        std::vector<std::vector<int>> result;
        std::istringstream lines(output);
        std::string line;
        // One line holds the row numbers of one query. An empty line adds an empty list, so a
        // query without rows keeps its place.
        while (std::getline(lines, line)) {
            std::istringstream numbers(line);
            std::vector<int> rows;
            for (int r; numbers >> r;)
                rows.push_back(r);
            result.push_back(rows);
        }
        EXPECT_EQ(result.size(), queries.size());
        // After a failed run the missing results become empty lists, and the callers can still
        // index by query number.
        result.resize(queries.size());
        return result;
    }

    // The stored rows in the cursor's visible order.
    std::vector<int> Visible()
    {
        std::vector<int> rows;
        // The count covers the visible rows alone. Stored row numbers are collected because they
        // are the rowno that SQLite returns.
        for (int k = 0; k < c.GetRecordCount(); ++k) {
            c.Go(k, false);
            rows.push_back(c.GetPhysicalRow());
        }
        return rows;
    }

    CDataCursor c;
    // Indexed by stored row number. The filter test counts the marks to know how many rows must
    // stay visible.
    std::vector<bool> deletedRows;
    // The row part of the peer's text, built once in SetUp and put before the queries of each
    // Reference call.
    std::string input;
};

const char* const kFieldNames[] = {"i", "c", "d", "w", "l", "b"};

// The case flag matters for c alone. OrderTerm(kC, true, false) gives "c COLLATE NOCASE1251 DESC",
// and OrderTerm(kI, true, true) gives "i ASC".
std::string OrderTerm(int field, bool noCase, bool ascending)
{
    std::string term = kFieldNames[field];
    if (field == kC)
        term += noCase ? " COLLATE NOCASE1251" : " COLLATE BINARY";
    return term + (ascending ? " ASC" : " DESC");
}

TEST_F(CursorVsSqlite, SortsEqualOrderByWithTheRowNumberLast)
{
    struct Case {
        bool showDeleted;
        std::vector<CursorSortSpec> specs;  // one spec and no flags: Sort
    };
    auto spec = [](const char* name, bool ascending, bool noCase) {
        CursorSortSpec s;
        s.fieldName = name;
        s.ascending = ascending ? 1 : 0;
        s.ignoreCase = noCase ? 1 : 0;
        return s;
    };
    std::vector<Case> cases;
    // Twelve single-field cases: six fields, with deleted rows hidden and then shown.
    for (bool shown : {false, true})
        for (const char* name : kFieldNames)
            cases.push_back({shown, {spec(name, true, true)}});
    cases.push_back({false, {spec("c", false, true), spec("i", true, false)}});
    cases.push_back({false, {spec("l", false, false), spec("w", true, false), spec("d", false, false)}});
    cases.push_back({true, {spec("c", true, false), spec("b", false, false)}});
    // The text field m and the unknown name are passed over as keys, so the rows must come by b,
    // then c descending without case, then i descending.
    cases.push_back({false,
                     {spec("b", true, false), spec("c", false, true), spec("m", true, false),
                      spec("nosuch", true, false), spec("i", false, false)}});

    std::vector<std::string> queries;
    for (const Case& k : cases) {
        std::string order;
        for (const CursorSortSpec& s : k.specs) {
            const int field = c.FindField(s.fieldName);
            if (field < 0 || field > kB)
                continue;  // no key part
            // Sort takes no case flag and folds case, so a single spec is compared with the
            // folding collation whatever it says.
            order += OrderTerm(field, k.specs.size() == 1 || s.ignoreCase, s.ascending) + ", ";
        }
        // rowno stays ascending even behind descending keys: rows with equal keys keep their
        // stored order in both directions.
        queries.push_back("SELECT rowno FROM t" + std::string(k.showDeleted ? "" : " WHERE del = 0") + " ORDER BY " +
                          order + "rowno");
    }
    const auto expected = Reference(queries);
    for (size_t n = 0; n < cases.size(); ++n) {
        // Not const, because SortByFields writes the field number it found into each spec.
        Case& k = cases[n];
        c.SetProcessDeleted(k.showDeleted);
        if (k.specs.size() == 1) {
            ASSERT_TRUE(c.Sort(c.FindField(k.specs[0].fieldName)));
        } else {
            ASSERT_TRUE(c.SortByFields(k.specs.data(), static_cast<int>(k.specs.size())));
            // The index 3 % size picks spec 1 of two, 0 of three and 3 of five. The last is
            // "nosuch", whose fieldIndex must be the -1 that FindField gives.
            EXPECT_EQ(k.specs[3 % k.specs.size()].fieldIndex, c.FindField(k.specs[3 % k.specs.size()].fieldName));
        }
        EXPECT_TRUE(c.IsSorted());
        EXPECT_EQ(Visible(), expected[n]) << queries[n];
    }
}

TEST_F(CursorVsSqlite, DescendingKeepsTheCurrentRowAndIndexSearchFindsTheFirstEqualKey)
{
    ASSERT_TRUE(c.Sort(kI));
    const auto ascending = Visible();
    c.Go(1234);
    const int row = c.GetPhysicalRow();
    EXPECT_TRUE(c.SetAscending(false)) << "the previous direction";
    EXPECT_EQ(c.GetPhysicalRow(), row);
    // Reversing mirrors the positions: with N rows, the row at 1234 moves to N - 1 - 1234.
    EXPECT_EQ(c.GetPosition(), c.GetRecordCount() - 1 - 1234);
    EXPECT_FALSE(c.SetAscending(false));
    EXPECT_EQ(c.GetPhysicalRow(), row);
    // The descending order is the exact reverse of the ascending one, so here equal keys run from
    // the highest row number down, unlike the descending keys of SortByFields.
    auto descending = Visible();
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(descending, ascending);

    const auto expected = Reference({
        "SELECT rowno FROM t WHERE del = 0 AND i = 7 ORDER BY rowno LIMIT 1",
        "SELECT rowno FROM t WHERE del = 0 AND d = -2.5 ORDER BY rowno LIMIT 1",
        "SELECT rowno FROM t WHERE del = 0 AND F(c) LIKE 'ЯЁ%' ORDER BY F(c), rowno LIMIT 1",
        "SELECT rowno FROM t WHERE del = 0 AND w = '2021-03-05 00:00:00.000' ORDER BY rowno LIMIT 1",
    });
    // The order on i is still descending, yet the search must land on the lowest row number among
    // the rows with 7.
    EXPECT_TRUE(c.FindIndexInt(7));
    EXPECT_EQ(c.GetPhysicalRow(), expected[0].at(0));
    // The generated values end at 50, so 51 can't be found.
    EXPECT_FALSE(c.FindIndexInt(51));
    EXPECT_FALSE(c.FindIndexReal(-2.5)) << "the keys are integers";
    EXPECT_FALSE(c.FindIndexText("a", false));

    ASSERT_TRUE(c.Sort(kD));
    EXPECT_TRUE(c.FindIndexReal(-2.5));
    EXPECT_EQ(c.GetPhysicalRow(), expected[1].at(0));
    ASSERT_TRUE(c.Sort(kC));
    EXPECT_TRUE(c.FindIndexText("яё", false)) << "by prefix, without case";
    EXPECT_EQ(c.GetPhysicalRow(), expected[2].at(0));
    const int before = c.GetPosition();
    EXPECT_FALSE(c.FindIndexText("яё", true)) << "shorter than the width";
    // A search that fails leaves the current position alone.
    EXPECT_EQ(c.GetPosition(), before);
    ASSERT_TRUE(c.Sort(kW));
    // The random rows may hold no midnight of this date, and then there is nothing to compare.
    if (!expected[3].empty()) {
        EXPECT_TRUE(c.FindIndexDate(CDateTime(2021u << 16 | 3 << 8 | 5, 0)));
        EXPECT_EQ(c.GetPhysicalRow(), expected[3].at(0));
    }

    // An order made by SortByFields has no single key to search, even when it was given one spec.
    CursorSortSpec one;
    one.fieldName = "i";
    ASSERT_TRUE(c.SortByFields(&one, 1));
    EXPECT_TRUE(c.IsSorted());
    EXPECT_FALSE(c.FindIndexInt(7)) << "no single-field order";
}

struct FilterCase {
    int field;
    // By the table in the test, 4 to 8 are =, <, >, <= and >=, and 9 is "not blank". For char and
    // binary fields 1, 2 and 3 mean contains, begins with and ends with; for numbers they act as
    // >=.
    int code;
    const char* value;
    const char* where;  // the SQL condition, ? standing for the field
};

std::string Condition(const FilterCase& f)
{
    std::string where = f.where;
    // A condition may name its field twice, as "length(?) >= 1 AND substr(F(?), -1) = F('ё')"
    // does, so the loop goes on until no ? is left. It ends because the field names hold none.
    for (size_t at; (at = where.find('?')) != std::string::npos;)
        where.replace(at, 1, kFieldNames[f.field]);
    return where;
}

TEST_F(CursorVsSqlite, FiltersEqualWhereForEveryConditionCode)
{
    // The values also cover how a filter reads its text: "-1,5" with a decimal comma is -1.5, "Да"
    // and "y" are true, "нет" and "n" are false, and the single digit of "0x8" is taken as the
    // byte 80. Text that is no hex ("0G") and codes without a meaning for the field (10 for
    // binary, 0 for char) must match no row.
    const std::vector<FilterCase> cases = {
        {kI, 1, "10", "? >= 10"},
        {kI, 2, "-3", "? >= -3"},
        {kI, 3, "0", "? >= 0"},
        {kI, 4, "7", "? = 7"},
        {kI, 5, "7", "? < 7"},
        {kI, 6, "7", "? > 7"},
        {kI, 7, "7", "? <= 7"},
        {kI, 8, "7", "? >= 7"},
        {kI, 9, "", "? <> 0"},
        {kD, 4, "2.5", "? = 2.5"},
        {kD, 5, "-1,5", "? < -1.5"},
        {kD, 6, "0", "? > 0"},
        {kD, 7, "1.1", "? <= 1.1"},
        {kD, 8, "1.1", "? >= 1.1"},
        {kD, 9, "", "? <> 0"},
        {kD, 1, "3", "? >= 3"},
        {kL, 4, "Да", "? = 1"},
        {kL, 4, "0", "? = 0"},
        {kL, 5, "1", "? = 0"},
        {kL, 6, "нет", "? = 1"},
        {kL, 7, "n", "? = 0"},
        {kL, 8, "y", "? = 1"},
        {kL, 9, "", "? = 1"},
        {kW, 4, "2020-06-15", "? = '2020-06-15 00:00:00.000'"},
        {kW, 5, "2020-06-15 10:00:00", "? < '2020-06-15 10:00:00.000'"},
        {kW, 6, "2021-01-01", "? > '2021-01-01 00:00:00.000'"},
        {kW, 7, "2020-12-31 23:00:00", "? <= '2020-12-31 23:00:00.000'"},
        {kW, 8, "2021-06-01", "? >= '2021-06-01 00:00:00.000'"},
        {kW, 9, "", "? <> ''"},
        {kB, 1, "80", "instr(?, X'80') > 0"},
        {kB, 2, "0x7f", "substr(?, 1, 1) = X'7F'"},
        {kB, 3, "FF", "substr(?, 2, 1) = X'FF'"},
        {kB, 4, "0180", "? = X'0180'"},
        {kB, 5, "7F", "? < X'7F'"},
        {kB, 6, "7F01", "? > X'7F01'"},
        {kB, 7, "0x8", "? <= X'80'"},
        {kB, 8, "80FF", "? >= X'80FF'"},
        {kB, 9, "", "length(?) >= 1"},
        {kB, 10, "80", "0"},
        {kB, 4, "0G", "0"},
        {kC, 1, "аб", "instr(F(?), F('аб')) > 0"},
        {kC, 2, "Я", "substr(F(?), 1, 1) = F('Я')"},
        {kC, 3, "ё", "length(?) >= 1 AND substr(F(?), -1) = F('ё')"},
        {kC, 4, "ЁЖ", "F(?) = F('ЁЖ')"},
        {kC, 5, "Б", "F(?) < F('Б')"},
        {kC, 6, "Б", "F(?) > F('Б')"},
        {kC, 7, "zA", "F(?) <= F('zA')"},
        {kC, 8, "zA", "F(?) >= F('zA')"},
        {kC, 9, "", "trim(?) <> ''"},
        {kC, 0, "a", "0"},
    };
    // Query n belongs to case n. The five queries added behind them are used in the same order by
    // the check calls below.
    std::vector<std::string> queries;
    for (const FilterCase& f : cases)
        queries.push_back("SELECT rowno FROM t WHERE del = 0 AND (" + Condition(f) + ") ORDER BY rowno");
    // With case: byte for byte.
    queries.push_back("SELECT rowno FROM t WHERE del = 0 AND instr(c, 'аБ') > 0 ORDER BY rowno");
    queries.push_back("SELECT rowno FROM t WHERE del = 0 AND c < 'Б' ORDER BY rowno");
    // Two conditions.
    queries.push_back("SELECT rowno FROM t WHERE del = 0 AND i >= -5 AND i <= 5 ORDER BY rowno");
    queries.push_back("SELECT rowno FROM t WHERE del = 0 AND (d < -5 OR d > 5) ORDER BY rowno");
    queries.push_back("SELECT rowno FROM t WHERE del = 0 AND i < -5 ORDER BY rowno");
    const auto expected = Reference(queries);

    for (size_t n = 0; n < cases.size(); ++n) {
        DataCursorFilter f;
        f.fieldName = kFieldNames[cases[n].field];
        f.conditionFrom = cases[n].code;
        f.valueFrom = cases[n].value;
        ASSERT_TRUE(c.ApplyFilter(&f));
        // ApplyFilter looks the field up by name and writes its number into the filter.
        EXPECT_EQ(f.fieldIndex, cases[n].field);
        EXPECT_EQ(Visible(), expected[n]) << queries[n];
        // A filter applied on top of another narrows it, so each case has to clear its own before
        // the next.
        c.ClearFilter();
    }
    size_t n = cases.size();
    // The filter is passed by value, so what ApplyFilter writes into it stays in the copy. Each
    // call uses one expected list and moves n to the next.
    auto check = [&](DataCursorFilter f) {
        ASSERT_TRUE(c.ApplyFilter(&f));
        EXPECT_EQ(Visible(), expected[n]) << queries[n];
        c.ClearFilter();
        ++n;
    };
    DataCursorFilter f;
    f.fieldName = "c";
    f.ignoreCase = false;
    f.conditionFrom = 1;
    f.valueFrom = "аБ";
    check(f);
    f.conditionFrom = 5;
    f.valueFrom = "Б";
    check(f);
    // Back to the defaults, which drops the case flag and the values of the char filters.
    f = DataCursorFilter();
    f.fieldName = "i";
    f.conditionFrom = 8;
    f.valueFrom = "-5";
    f.conditionTo = 7;
    f.valueTo = "5";
    // 1 joins the two tests with AND: i >= -5 and i <= 5.
    f.andor = 1;
    check(f);
    // The values "-5" and "5" are kept from the filter before. With the codes 5 and 6 and andor 2,
    // an OR, this is d < -5 or d > 5.
    f.fieldName = "d";
    f.conditionFrom = 5;
    f.conditionTo = 6;
    f.andor = 2;
    check(f);
    f.fieldName = "i";
    f.andor = 0;  // the second test is not made
    check(f);
    EXPECT_EQ(c.GetRecordCount(), kRows - static_cast<int>(std::count(deletedRows.begin(), deletedRows.end(), true)));
}

TEST_F(CursorVsSqlite, AFilterKeepsTheSortedSequenceAndClearingBringsTheOrderBack)
{
    const auto expected = Reference({
        "SELECT rowno FROM t WHERE del = 0 AND i > 20 ORDER BY c COLLATE NOCASE1251, rowno",
        "SELECT rowno FROM t WHERE del = 0 AND i > 20 AND l = 1 ORDER BY c COLLATE NOCASE1251, rowno",
        "SELECT rowno FROM t WHERE i > 20 ORDER BY rowno",
        "SELECT rowno FROM t WHERE del = 0 ORDER BY c COLLATE NOCASE1251, rowno",
    });
    ASSERT_TRUE(c.Sort(kC));
    const auto sorted = Visible();
    c.Go(100);
    const int row = c.GetPhysicalRow();

    DataCursorFilter f;
    // The filter runs on another field than the sort, so the rows that pass must still come in the
    // order of c.
    f.fieldName = "i";
    f.conditionFrom = 6;
    f.valueFrom = "20";
    ASSERT_TRUE(c.ApplyFilter(&f));
    EXPECT_FALSE(c.IsSorted()) << "kept aside";
    EXPECT_TRUE(c.IsFiltered());
    EXPECT_EQ(Visible(), expected[0]);
    DataCursorFilter g;
    g.fieldName = "l";
    g.conditionFrom = 4;
    g.valueFrom = "T";
    ASSERT_TRUE(c.ApplyFilter(&g));
    EXPECT_EQ(Visible(), expected[1]) << "narrows the filtered rows";

    // One call drops both filters and brings the sorted order back.
    c.ClearFilter();
    c.Go(100);
    EXPECT_TRUE(c.IsSorted());
    EXPECT_EQ(Visible(), expected[3]);
    EXPECT_EQ(Visible(), sorted);

    // The current row stays current through a filter it passes and back.
    c.Go(100);
    ASSERT_EQ(c.GetPhysicalRow(), row);
    // No generated i is below -50, so each visible row passes and the current one has no reason to
    // move.
    DataCursorFilter all;
    all.fieldName = "i";
    all.conditionFrom = 8;
    all.valueFrom = "-1000";
    ASSERT_TRUE(c.ApplyFilter(&all));
    EXPECT_EQ(c.GetPhysicalRow(), row);
    c.ClearFilter();
    EXPECT_EQ(c.GetPhysicalRow(), row);
    EXPECT_EQ(c.GetPosition(), 100);

    // Deleted rows shown under a filter: every row is visible again.
    ASSERT_TRUE(c.ApplyFilter(&f));
    // Changing which rows are visible drops the filter. The sort goes too: applied again, the same
    // filter must give the rows by row number, deleted ones included.
    c.SetProcessDeleted(true);
    EXPECT_FALSE(c.IsFiltered());
    EXPECT_EQ(c.GetRecordCount(), kRows);
    ASSERT_TRUE(c.ApplyFilter(&f));
    EXPECT_EQ(Visible(), expected[2]);
    c.ClearFilter();
    EXPECT_EQ(c.GetRecordCount(), kRows);
}

}  // namespace
