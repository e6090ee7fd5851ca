// Data cursor rows and searches: deleted marks and the visible rows,
// deleting under an order, swapping, copying and bulk writes, sort
// refusals, Locate with its flags and tolerances, and the scan loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"

namespace {

// n rows: k = 0 ... n-1, name "row k", x = k / 2.
void Fill(CDataCursor& c, int n)
{
    ASSERT_EQ(c.Create("t(k int, name char(10), x double)"), 0);
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(c.AppendBlank());
        c.SetInt(0, i);
        c.SetText(1, ("row " + std::to_string(i)).c_str());
        c.SetDouble(2, i / 2.0);
    }
}

std::vector<int> Keys(CDataCursor& c)
{
    std::vector<int> keys;
    for (int k = 0; k < c.GetRecordCount(); ++k) {
        c.Go(k, false);
        keys.push_back(c.GetInt(0));
    }
    return keys;
}

TEST(CursorRows, DeletingHidesTheRowOrKeepsItMarked)
{
    CDataCursor c;
    Fill(c, 5);
    c.Go(1);
    c.DeleteCurrent();
    EXPECT_EQ(c.GetRecordCount(), 4);
    EXPECT_EQ(c.GetInt(0), 2) << "the next row takes the position";
    EXPECT_EQ(c.GetPosition(), 1);
    EXPECT_EQ(Keys(c), (std::vector<int>{0, 2, 3, 4}));

    c.SetProcessDeleted(true);
    EXPECT_EQ(c.GetRecordCount(), 5);
    c.Go(3);
    c.DeleteCurrent();
    EXPECT_TRUE(c.IsCurrentDeleted()) << "stays visible, marked";
    EXPECT_EQ(c.GetRecordCount(), 5);
    c.RecallCurrent();
    EXPECT_FALSE(c.IsCurrentDeleted());
    c.SetProcessDeleted(false);
    EXPECT_EQ(Keys(c), (std::vector<int>{0, 2, 3, 4}));

    // The last row deleted: the end.
    c.Go(3);
    c.DeleteCurrent();
    EXPECT_TRUE(c.IsEof());
    EXPECT_FALSE(c.IsCurrentDeleted());
}

TEST(CursorRows, DeletingUnderAnOrderKeepsTheOrderInsideTheRows)
{
    CDataCursor c;
    Fill(c, 200);
    ASSERT_TRUE(c.Sort(0));
    c.SetAscending(false);
    c.Go(10);
    EXPECT_EQ(c.GetInt(0), 189);
    for (int i = 0; i < 50; ++i)
        c.DeleteCurrent();
    EXPECT_EQ(c.GetRecordCount(), 150);
    EXPECT_TRUE(c.IsSorted());
    EXPECT_EQ(c.GetInt(0), 139) << "the next row of the order";
    const std::vector<int> keys = Keys(c);
    ASSERT_EQ(keys.size(), 150u);
    for (size_t i = 1; i < keys.size(); ++i)
        ASSERT_GT(keys[i - 1], keys[i]);
    EXPECT_EQ(std::set<int>(keys.begin(), keys.end()).size(), 150u) << "no row twice, none past the end";
    EXPECT_TRUE(c.FindIndexInt(5));
    EXPECT_EQ(c.GetInt(0), 5);
    EXPECT_FALSE(c.FindIndexInt(150)) << "deleted";

    // Deleting every row drops the order.
    c.Go(0);
    while (c.GetRecordCount() > 0)
        c.DeleteCurrent();
    EXPECT_FALSE(c.IsSorted());
    EXPECT_TRUE(c.IsEof());
}

// A NaN among the keys used to break the sort's ordering rule (undefined
// behaviour: a crash or rows lost). NaN sorts after every number, and rows
// with equal keys keep their order, by one field and by several.
TEST(CursorRows, NotANumberSortsLastAndKeepsTheSortSound)
{
    CDataCursor c;
    const int n = 3000;
    ASSERT_EQ(c.Create("t(k int, x double)"), 0);
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(c.AppendBlank());
        c.SetInt(0, i);
        c.SetDouble(1, i % 3 == 0 ? std::nan("") : static_cast<double>((i * 7919) % 1000) - 500.0);
    }
    auto check = [&](const char* how) {
        std::vector<int> numbers, nans;
        for (int k = 0; k < c.GetRecordCount(); ++k) {
            c.Go(k, false);
            (std::isnan(c.GetDouble(1)) ? nans : numbers).push_back(c.GetInt(0));
        }
        ASSERT_EQ(c.GetRecordCount(), n) << how;
        ASSERT_EQ(static_cast<int>(nans.size()), n / 3) << how;
        // Every NaN row stands after every number row, in stored order.
        for (int k = 0; k < static_cast<int>(numbers.size()); ++k) {
            c.Go(k, false);
            ASSERT_FALSE(std::isnan(c.GetDouble(1))) << how << " row " << k;
        }
        EXPECT_TRUE(std::is_sorted(nans.begin(), nans.end())) << how;
        for (size_t k = 1; k < numbers.size(); ++k) {
            const double a = (numbers[k - 1] * 7919) % 1000 - 500.0, b = (numbers[k] * 7919) % 1000 - 500.0;
            ASSERT_TRUE(a < b || (a == b && numbers[k - 1] < numbers[k])) << how << " at " << k;
        }
    };
    ASSERT_TRUE(c.Sort(1));
    check("one field");
    CursorSortSpec spec;
    spec.fieldName = "x";
    ASSERT_TRUE(c.SortByFields(&spec, 1));
    check("several fields");
}

TEST(CursorRows, DeleteAllMarksOrZaps)
{
    CDataCursor c;
    Fill(c, 4);
    ASSERT_TRUE(c.Sort(1));
    c.DeleteAll(false);
    EXPECT_EQ(c.GetRecordCount(), 0);
    EXPECT_EQ(c.GetPosition(), 0);
    EXPECT_FALSE(c.IsSorted());
    c.SetProcessDeleted(true);
    EXPECT_EQ(c.GetRecordCount(), 4);
    c.Go(2);
    EXPECT_TRUE(c.IsCurrentDeleted());

    c.DeleteAll(true);
    EXPECT_EQ(c.GetPhysicalCount(), 0);
    EXPECT_EQ(c.GetRecordCount(), 0);
    ASSERT_TRUE(c.AppendBlank());
    EXPECT_EQ(c.GetInt(0), 0) << "a new row holds nothing of the rows before";
    EXPECT_EQ(c.GetText(1), "");
    EXPECT_FALSE(c.IsCurrentDeleted());
}

TEST(CursorRows, ExchangeSwapsStoredRowsWithTheirMarks)
{
    CDataCursor c;
    Fill(c, 3);
    c.Go(0);
    c.SetProcessDeleted(true);
    c.DeleteCurrent();
    EXPECT_TRUE(c.ExchangeRows(0, 2));
    EXPECT_FALSE(c.ExchangeRows(0, 3)) << "N is no row";
    EXPECT_FALSE(c.ExchangeRows(-1, 1));
    c.Go(0);
    EXPECT_EQ(c.GetInt(0), 2);
    EXPECT_FALSE(c.IsCurrentDeleted());
    c.Go(2);
    EXPECT_EQ(c.GetText(1), "row 0");
    EXPECT_TRUE(c.IsCurrentDeleted());
    EXPECT_EQ(c.GoStored(1), 1);
    EXPECT_EQ(c.GetInt(0), 1);
    EXPECT_EQ(c.GetLogicalPosition(), 2) << "the visible position stays";
}

TEST(CursorRows, GoToRecordFindsThePositionUnderSortAndFilter)
{
    CDataCursor c;
    Fill(c, 6);
    c.Go(2);
    c.DeleteCurrent();  // record 2 hidden
    EXPECT_EQ(c.GoToRecord(4), 3);
    EXPECT_EQ(c.GetInt(0), 4);
    EXPECT_EQ(c.GoToRecord(2), -1) << "deleted and hidden";
    EXPECT_EQ(c.GetInt(0), 4) << "the position stays";
    EXPECT_EQ(c.GoToRecord(6), -1);
    EXPECT_EQ(c.GoToRecord(-1), -1);

    ASSERT_TRUE(c.Sort(0));
    ASSERT_TRUE(c.SetAscending(false));
    EXPECT_EQ(Keys(c), (std::vector<int>{5, 4, 3, 1, 0}));
    EXPECT_EQ(c.GoToRecord(1), 3);
    EXPECT_EQ(c.GetInt(0), 1);

    DataCursorFilter f;
    f.fieldName = "k";
    f.conditionFrom = kFilterGreater;
    f.valueFrom = "1";
    ASSERT_TRUE(c.ApplyFilter(&f));
    EXPECT_EQ(Keys(c), (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(c.GoToRecord(3), 2);
    EXPECT_EQ(c.GoToRecord(1), -1) << "filtered out";
    EXPECT_EQ(c.GetInt(0), 3);
}

TEST(CursorRows, MoveRowShiftsTheRowsBetweenAndRenumbersThem)
{
    struct Case {
        int from;
        int to;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        {1, 4, {0, 2, 3, 4, 1, 5}}, {4, 1, {0, 4, 1, 2, 3, 5}}, {0, 5, {1, 2, 3, 4, 5, 0}},
        {5, 0, {5, 0, 1, 2, 3, 4}}, {3, 3, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& m : cases) {
        CDataCursor c;
        Fill(c, 6);
        ASSERT_TRUE(c.MoveRow(m.from, m.to)) << m.from << "->" << m.to;
        EXPECT_EQ(Keys(c), m.keys) << m.from << "->" << m.to;
        c.Go(m.to);
        EXPECT_EQ(c.GetPhysicalRow(), m.to) << "the stored rows moved";
    }
    CDataCursor c;
    Fill(c, 4);
    EXPECT_FALSE(c.MoveRow(0, 4));
    EXPECT_FALSE(c.MoveRow(-1, 2));
    ASSERT_TRUE(c.Sort(0));
    EXPECT_FALSE(c.MoveRow(0, 2)) << "the order decides the places";
    EXPECT_EQ(Keys(c), (std::vector<int>{0, 1, 2, 3}));

    EXPECT_EQ(CDataCursor::MovedRecordNumber(1, 1, 4), 4);
    EXPECT_EQ(CDataCursor::MovedRecordNumber(3, 1, 4), 2);
    EXPECT_EQ(CDataCursor::MovedRecordNumber(5, 1, 4), 5);
    EXPECT_EQ(CDataCursor::MovedRecordNumber(2, 4, 1), 3);
    EXPECT_EQ(CDataCursor::MovedRecordNumber(0, 4, 1), 0);
}

TEST(CursorRows, MoveRowUnderAFilterKeepsTheHiddenRowsAroundIt)
{
    CDataCursor c;
    Fill(c, 7);
    c.Go(5);
    c.DeleteCurrent();  // deleted rows move with the others
    DataCursorFilter f;
    f.fieldName = "k";
    f.conditionFrom = kFilterGreater;
    f.valueFrom = "1";
    ASSERT_TRUE(c.ApplyFilter(&f));
    EXPECT_EQ(Keys(c), (std::vector<int>{2, 3, 4, 6}));
    ASSERT_TRUE(c.MoveRow(3, 0));
    EXPECT_EQ(c.GetInt(0), 6) << "the moved row is current";
    EXPECT_EQ(c.GetPosition(), 0);
    EXPECT_EQ(Keys(c), (std::vector<int>{6, 2, 3, 4}));
    c.ClearFilter();
    EXPECT_EQ(Keys(c), (std::vector<int>{0, 1, 6, 2, 3, 4})) << "the move stays without the filter";
    c.SetProcessDeleted(true);
    EXPECT_EQ(Keys(c), (std::vector<int>{0, 1, 6, 2, 3, 4, 5}));
}

TEST(CursorRows, AppendFromCursorCopiesVisibleRowsInOrderByFieldName)
{
    CDataCursor source;
    Fill(source, 6);
    ASSERT_TRUE(source.Sort(0));
    source.SetAscending(false);
    source.Go(4);
    CDataCursor target;
    ASSERT_EQ(target.Create("u(name char(20), k double, extra int)"), 0);
    ASSERT_TRUE(target.AppendFromCursor(source, false));
    EXPECT_EQ(target.GetRecordCount(), 6);
    target.Go(0);
    EXPECT_EQ(target.GetText(0), "row 5");
    EXPECT_EQ(target.GetDouble(1), 5.0);
    EXPECT_EQ(target.GetInt(2), 0);
    EXPECT_EQ(source.GetPosition(), 4) << "the source stays where it was";
    ASSERT_TRUE(target.AppendFromCursor(source, true));
    EXPECT_EQ(target.GetText(0), "row 1");

    // A cursor appending its own rows copies each once.
    ASSERT_TRUE(source.AppendFromCursor(source, false));
    EXPECT_EQ(source.GetRecordCount(), 12);
    CDataCursor closed;
    EXPECT_FALSE(target.AppendFromCursor(closed, false));
}

TEST(CursorRows, ReplaceAllWritesEveryVisibleRowAndKeepsThePosition)
{
    CDataCursor c;
    Fill(c, 5);
    c.Go(2);
    c.DeleteCurrent();
    c.Go(1);
    CEvalValue v;
    v.SetInt(9);
    c.ReplaceAll(2, v);
    EXPECT_EQ(c.GetPosition(), 1);
    for (int k = 0; k < 4; ++k) {
        c.Go(k);
        EXPECT_EQ(c.GetDouble(2), 9.0);
    }
    c.SetProcessDeleted(true);
    c.Go(2);
    EXPECT_EQ(c.GetDouble(2), 1.0) << "a hidden row is not written";
    c.ReplaceAll(7, v);
    c.ReplaceAll(-1, v);
}

TEST(CursorRows, SortRefusesTextFieldsAndKeepsEqualKeysInOrder)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("t(s char(4), memo text, blob longbinary, n int)"), 0);
    const char* const names[] = {"b", "A", "B", "a", "Б", "б"};
    for (int i = 0; i < 6; ++i) {
        c.AppendBlank();
        c.SetText(0, names[i]);
        c.SetInt(3, i);
    }
    EXPECT_FALSE(c.Sort(1));
    EXPECT_FALSE(c.IsSorted());
    EXPECT_FALSE(c.Sort(2));
    EXPECT_FALSE(c.Sort(4));
    ASSERT_TRUE(c.Sort(0));
    std::vector<int> order;
    for (int k = 0; k < 6; ++k) {
        c.Go(k);
        order.push_back(c.GetInt(3));
    }
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2, 4, 5})) << "without case, equal keys in row order";
    EXPECT_TRUE(c.Sort(-1));
    EXPECT_FALSE(c.IsSorted());
    EXPECT_FALSE(c.SetAscending(false)) << "no order";
    EXPECT_TRUE(c.IsAscending());
    EXPECT_TRUE(c.Sort(0));
    EXPECT_TRUE(c.FindIndexText("Б", false));
    EXPECT_EQ(c.GetInt(3), 4);
    EXPECT_FALSE(c.FindIndexText("Б", true)) << "shorter than the width";
    c.SetText(0, "БАЗА");
    c.Sort(0);
    EXPECT_TRUE(c.FindIndexText("база", true));
    EXPECT_FALSE(c.FindIndexText(nullptr, false));
}

TEST(CursorRows, KnowsWhenTheVisibleRowsAreEveryStoredRowInPlace)
{
    CDataCursor c;
    Fill(c, 6);
    // Whether visible row i is stored row i for every stored row.
    auto inPlace = [&c] {
        const int32_t* records = c.GetVisibleRecords();
        if (c.GetRecordCount() != c.GetPhysicalCount())
            return false;
        for (int i = 0; i < c.GetRecordCount(); ++i)
            if (!records || records[i] != i)
                return false;
        return true;
    };
    // x is 0, 0.5, 1, ...: x >= 1 leaves rows out, x >= -1 keeps them all.
    DataCursorFilter some;
    some.fieldName = "x";
    some.valueFrom = "1";
    some.conditionFrom = kFilterGreaterOrEqual;
    DataCursorFilter all = some;
    all.valueFrom = "-1";
    struct Step {
        const char* name;
        std::function<void()> run;
        bool expected;
    } steps[] = {
        {"filled", [] {}, true},
        {"sorted descending",
         [&] {
             c.Sort(1);
             c.SetAscending(false);
         },
         true},
        {"a filter keeping every row, in the order's sequence", [&] { c.ApplyFilter(&all); }, false},
        {"filter cleared", [&] { c.ClearFilter(); }, true},
        {"unsorted", [&] { c.Sort(-1); }, true},
        {"a filter keeping every row", [&] { c.ApplyFilter(&all); }, true},
        {"a filter leaving rows out", [&] { c.ApplyFilter(&some); }, false},
        {"filter cleared again", [&] { c.ClearFilter(); }, true},
        {"a row moved", [&] { c.MoveRow(4, 1); }, true},
        {"a row appended", [&] { c.AppendBlank(); }, true},
        {"a row deleted and hidden",
         [&] {
             c.Go(2);
             c.DeleteCurrent();
         },
         false},
        {"a row appended after the gap", [&] { c.AppendBlank(); }, false},
        {"deleted rows shown", [&] { c.SetProcessDeleted(true); }, true},
        {"deleted rows hidden", [&] { c.SetProcessDeleted(false); }, false},
        {"every row deleted", [&] { c.DeleteAll(false); }, false},
        {"zapped", [&] { c.DeleteAll(true); }, true},
        {"appended after zap",
         [&] {
             c.AppendBlank();
             c.AppendBlank();
         },
         true},
    };
    // Go reaches the stored rows of the visible ones, each once, and the
    // end position stands past the stored rows; a cursor that trusts the
    // flag too far would land on a hidden row.
    auto reachedRows = [&c] {
        std::vector<int32_t> reached;
        for (int i = 0; i < c.GetRecordCount(); ++i) {
            c.Go(i, false);
            reached.push_back(c.GetPhysicalRow());
        }
        std::sort(reached.begin(), reached.end());
        c.Go(c.GetRecordCount(), false);
        reached.push_back(c.GetPhysicalRow());
        return reached;
    };
    auto visibleRows = [&c] {
        const int32_t* records = c.GetVisibleRecords();
        std::vector<int32_t> rows(records, records + c.GetRecordCount());
        std::sort(rows.begin(), rows.end());
        rows.push_back(c.GetPhysicalCount());
        return rows;
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(c.VisibleRowsAreStoredRows(), step.expected) << step.name;
        if (c.VisibleRowsAreStoredRows()) {
            EXPECT_TRUE(inPlace()) << step.name;
        }
        EXPECT_EQ(reachedRows(), visibleRows()) << step.name;
    }
}

TEST(CursorRows, SortOrdersLongKeysThatAgreeInTheirFirstBytes)
{
    // Texts and binaries of 20 and 12 bytes built from a few stems, so that
    // keys tie over 0, 8, 16 and 19 bytes, differ only in case, or repeat.
    CDataCursor c;
    ASSERT_EQ(c.Create("t(s char(20), b binary(12), n int)"), 0);
    const std::string stems[] = {"", "ABCDEFGH", "abcdefghIJKLMNOP", "ABCDEFGHijklmnopQRS"};
    const char tails[] = {'a', 'B', 'b', 'A', 'z'};
    std::vector<std::string> texts;
    std::vector<std::vector<unsigned char>> binaries;
    unsigned seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 600; ++i) {
        std::string text = stems[next() % 4];
        const size_t extra = next() % 3;
        for (size_t j = 0; j < extra && text.size() < 20; ++j)
            text += tails[next() % 5];
        std::vector<unsigned char> binary(12, 0);
        for (size_t j = next() % 12; j < 12; ++j)
            binary[j] = static_cast<unsigned char>(next() % 3 == 0 ? 0xFF : next() % 2);
        ASSERT_TRUE(c.AppendBlank());
        c.SetText(0, text.c_str());
        c.SetBinary(1, binary.data(), 12);
        c.SetInt(2, i);
        texts.push_back(text);
        binaries.push_back(binary);
    }
    auto upper = [](std::string t) {
        for (char& ch : t)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return t;
    };
    std::vector<int> byText(600), byBinary(600);
    for (int i = 0; i < 600; ++i)
        byText[i] = byBinary[i] = i;
    std::stable_sort(byText.begin(), byText.end(), [&](int a, int b) { return upper(texts[a]) < upper(texts[b]); });
    std::stable_sort(byBinary.begin(), byBinary.end(), [&](int a, int b) { return binaries[a] < binaries[b]; });
    struct Case {
        int field;
        const std::vector<int>& expected;
    } cases[] = {{0, byText}, {1, byBinary}};
    for (const Case& k : cases) {
        ASSERT_TRUE(c.Sort(k.field));
        std::vector<int> order;
        for (int p = 0; p < 600; ++p) {
            c.Go(p);
            order.push_back(c.GetInt(2));
        }
        EXPECT_EQ(order, k.expected) << "field " << k.field;
    }
    ASSERT_TRUE(c.Sort(0));
    EXPECT_TRUE(c.FindIndexText("abcdefghijklmnopqrs", false));
    EXPECT_EQ(upper(texts[static_cast<size_t>(c.GetInt(2))]).substr(0, 19), "ABCDEFGHIJKLMNOPQRS");
}

TEST(CursorLocate, FlagsAndTolerancesPerFieldType)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("t(s char(10), x double, ok logical, b binary(2), n int, w datetime, memo text)"), 0);
    const double xs[] = {2.6, 2.4, 6.9, 1.25};
    for (int i = 0; i < 4; ++i) {
        c.AppendBlank();
        c.SetText(0, i == 2 ? "Молоко" : "хлеб");
        c.SetDouble(1, xs[i]);
        c.SetInt(2, i % 2);
        const uint8_t b[2] = {static_cast<uint8_t>(i), 0xAB};
        c.SetBinary(3, b, 2);
        c.SetInt(4, i * 10);
        c.SetDateTime(5, CDateTime(2024u << 16 | 5 << 8 | static_cast<uint32_t>(1 + i), i * 3600000));
        c.SetText(6, i == 3 ? "Длинный текст заметки" : "");
    }
    c.Go(1);
    EXPECT_FALSE(c.Locate(0, "12345678901", 0)) << "longer than the field";
    EXPECT_EQ(c.GetPosition(), 1) << "no move";
    EXPECT_FALSE(c.Locate(3, "0x01", 0)) << "another length";
    EXPECT_FALSE(c.Locate(3, "01zz", 0)) << "bad digits";
    EXPECT_EQ(c.GetPosition(), 1);
    EXPECT_FALSE(c.Locate(9, "x", 0));
    EXPECT_FALSE(c.Locate(0, nullptr, 0));

    struct Case {
        int field;
        const char* text;
        int flags;
        int found;  // position from the top, -1 none
    };
    const Case cases[] = {
        {1, "2", 0, 1},
        {1, "2.58", 1, 0},
        {1, "2", -1, 0},
        {1, "3", -1, 0},
        {1, "6.5", 0, 2},
        {1, "1.27", 1, 3},
        {1, "1.3", 2, -1},
        {0, "МОЛ", 2, 2},
        {0, "ЛОК", 4, 2},
        {0, "око", 8, 2},
        {0, "хлеб", 0, 0},
        {0, "хле", 0, -1},
        {2, "Да", 0, 1},
        {2, "1", 0x20, 1},
        {2, "нет", 0, 0},
        {3, "03AB", 0, 3},
        {3, "01AB", 0x10, 2},
        {3, "01AB", 0x20, 0},
        {4, "10", 0x10, 2},
        {4, "10", 0x30, 0},
        {4, "20", 0x01, 2},
        {5, "2024-05-03", 0, 2},
        {5, "2024-05-03 01:00:00", 0, -1},
        {5, "2024-05-02", 0x10, 2},
        {6, "заметки", 8, 3},
        {6, "ДЛИН", 2, 3},
        {6, "x", 0x10, -1},
    };
    for (const Case& k : cases) {
        const bool found = c.LocateFromTop(k.field, k.text, k.flags);
        EXPECT_EQ(found, k.found >= 0) << k.field << " " << k.text << " " << k.flags;
        EXPECT_EQ(c.GetPosition(), k.found >= 0 ? k.found : 4) << k.field << " " << k.text;
    }
    EXPECT_TRUE(c.LocateByName("S", "хлеб", 0));
    EXPECT_TRUE(c.LocateNext());
    EXPECT_EQ(c.GetPosition(), 1);
    EXPECT_TRUE(c.LocateNext());
    EXPECT_EQ(c.GetPosition(), 3);
    EXPECT_FALSE(c.LocateNext());
    EXPECT_TRUE(c.IsEof());
    c.Go(2);
    EXPECT_FALSE(c.LocateByName("nosuch", "x", 0));
    EXPECT_EQ(c.GetPosition(), 2);
}

TEST(CursorLocate, ScanLoopsVisitEveryMatchOnce)
{
    CDataCursor c;
    Fill(c, 30);
    for (int k = 0; k < 30; k += 3) {
        c.Go(k);
        c.SetText(1, "hit");
    }
    c.BeginScan();
    std::vector<int> seen;
    while (c.ScanFor("name", "HIT", 0))
        seen.push_back(c.GetInt(0));
    EXPECT_EQ(seen, (std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
    EXPECT_TRUE(c.IsEof());
    c.BeginScan();
    EXPECT_FALSE(c.ScanFor("nosuch", "HIT", 0)) << "an unknown field ends the loop";

    // scanwhile: the first call tests the first row, then one row a call.
    c.BeginScan();
    seen.clear();
    while (c.ScanWhile(0, "4", 0x20 | 0x40))
        seen.push_back(c.GetInt(0));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(c.GetPosition(), 4) << "stops on the first row that fails";
    EXPECT_FALSE(c.ScanWhile(0, "4", 0x20 | 0x40));
    EXPECT_EQ(c.GetPosition(), 5);
}

}  // namespace
