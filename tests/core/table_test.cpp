// CTable on real files: creation from field lists, the file and ".rno"
// bytes, rewriting, navigation over deleted records, bindings, saved
// states, errors and closing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "support/pg_cluster.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, so the size checks in the tests catch it.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True for a folder as well as for a file.
bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A range past the end gives an empty result, so a short file shows as a mismatch and not as a
// read out of bounds.
Bytes Slice(const Bytes& b, size_t at, size_t n)
{
    return at + n <= b.size() ? Bytes(b.begin() + at, b.begin() + at + n) : Bytes();
}

// Copies the bytes because the offset may not be aligned for an int. Past the end it gives 0, so a
// test expecting 0 needs the file size checked first.
int32_t Int32At(const Bytes& b, size_t at)
{
    int32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string NewPath(const char* name)
{
    static int counter = 0;
    return testsupport::TempDir() + "/" + name + std::to_string(++counter);
}

// Create takes the path and the field list as one string.
std::string Spec(const std::string& path, const char* fields)
{
    return path + fields;
}

TEST(Table, ParsesFieldLists)
{
    // A field without a type takes the type of the field before it, and NULL carries over as well:
    // in "(a int null, b text, c)" field c becomes text, and all three flags are 1. The first
    // field has nothing to take over, so "(a)" is a syntax error.
    struct Case {
        const char* fields;
        int result;
        std::vector<std::pair<const char*, int>> expect;  // name, type
        std::vector<int> nullFlags;
    } cases[] = {
        {"(a int, b char null)", 0, {{"a", FIELD_INT}, {"b", FIELD_CHAR}}, {0, 1}},
        {" ( a INT NULL ,b )", 0, {{"a", FIELD_INT}, {"b", FIELD_INT}}, {1, 1}},
        {"(a int null, b text, c)", 0, {{"a", 2}, {"b", 6}, {"c", 6}}, {1, 1, 1}},
        {"(f1 float, f2 datetime, f3 logical, f4 binary, f5 double, f6 Char)",
         0,
         {{"f1", 3}, {"f2", 4}, {"f3", 5}, {"f4", 7}, {"f5", 11}, {"f6", 1}},
         {0, 0, 0, 0, 0, 0}},
        {"(Имя char, Сумма double)", 0, {{"Имя", 1}, {"Сумма", 11}}, {0, 0}},
        {" a int", kTableSyntaxError, {}, {}},
        {"(a money)", kTableSyntaxError, {}, {}},
        // Sizes after type words and the SQL type words of local tables.
        {"(a char(10), b int)", 0, {{"a", FIELD_CHAR}, {"b", FIELD_INT}}, {0, 0}},
        {"(a varchar( 30 ) null, b numeric(15, 2), c decimal (5,0), d bit, e binary(16))",
         0,
         {{"a", FIELD_CHAR}, {"b", FIELD_FLOAT}, {"c", FIELD_FLOAT}, {"d", FIELD_LOGICAL}, {"e", FIELD_BINARY}},
         {1, 1, 1, 1, 1}},
        {"(a char(10), b, c int)", 0, {{"a", FIELD_CHAR}, {"b", FIELD_CHAR}, {"c", FIELD_INT}}, {0, 0, 0}},
        {"(a char(10))", 0, {{"a", FIELD_CHAR}}, {0}},
        {"(a char(), b int)", kTableSyntaxError, {}, {}},
        {"(a char(x), b int)", kTableSyntaxError, {}, {}},
        {"(a char(10, b int)", kTableSyntaxError, {}, {}},
        {"(a numeric(15,), b int)", kTableSyntaxError, {}, {}},
        {"(a numeric(1,2,3))", kTableSyntaxError, {}, {}},
        {"(a(10) int)", kTableSyntaxError, {}, {}},
        {"(a int null(10))", kTableSyntaxError, {}, {}},
        {"(a)", kTableSyntaxError, {}, {}},
        {"(a int", kTableSyntaxError, {}, {}},
        {"(a int null junk)", kTableSyntaxError, {}, {}},
        {"()", kTableSyntaxError, {}, {}},
        {"(a int,)", kTableSyntaxError, {}, {}},
        {"(a int, A text)", kTableDuplicateField, {}, {}},
        {"(имя int, ИМЯ text)", kTableDuplicateField, {}, {}},
    };
    for (const Case& c : cases) {
        CTable t;
        std::string path = NewPath("parse");
        int result = t.Create(Spec(path, c.fields).c_str());
        EXPECT_EQ(result, c.result) << c.fields;
        EXPECT_EQ(t.GetErrorCode(), c.result) << c.fields;
        EXPECT_STREQ(t.GetErrorText(), CTable::ErrorText(c.result)) << c.fields;
        // An ASSERT, because the loop below reads the expected entries by index. For a refused
        // list the count must be 0.
        ASSERT_EQ(t.GetFieldCount(), static_cast<int>(c.expect.size())) << c.fields;
        for (size_t i = 0; i < c.expect.size(); ++i) {
            EXPECT_STREQ(t.GetFieldName(static_cast<int>(i)), c.expect[i].first) << c.fields;
            EXPECT_EQ(t.GetFieldInfo(static_cast<int>(i))->type, c.expect[i].second) << c.fields;
            EXPECT_EQ(t.GetFieldInfo(static_cast<int>(i))->nullFlag, c.nullFlags[i]) << c.fields;
        }
        // The list is checked before the file is made, so a refused one leaves nothing on disk.
        if (c.result < 0) {
            EXPECT_FALSE(Exists(path)) << c.fields;
        }
    }
    EXPECT_STREQ(CTable::ErrorText(kTableSyntaxError), "Синтаксическая ошибка");
    EXPECT_STREQ(CTable::ErrorText(kTableDuplicateField), "Имена полей таблицы должны быть уникальными");
}

TEST(Table, CutsLongNamesTo127Characters)
{
    CTable t;
    std::string name(200, 'n');
    // A name has 128 bytes in the file, and one of them is the ending zero, so 127 of the 200
    // letters remain.
    ASSERT_EQ(t.Create(Spec(NewPath("long"), ("(" + name + " int)").c_str()).c_str()), 0);
    EXPECT_EQ(std::string(t.GetFieldName(0).GetText()), std::string(127, 'n'));
}

TEST(Table, FileAndOffsetBytes)
{
    std::string path = NewPath("bytes");
    {
        CTable t;
        ASSERT_EQ(t.Create(Spec(path, "(a int, b text)").c_str()), 0);
        Bytes file = ReadFile(path);
        // The header takes 34 bytes and each field description 138, of which 128 hold the name.
        // Two fields end at 34 + 276 = 310, where the first record starts.
        ASSERT_EQ(file.size(), 34u + 276u);
        EXPECT_EQ(Slice(file, 0, 4), (Bytes{'S', 'T', 'B', 'V'}));
        EXPECT_EQ(Slice(file, 4, 8), Slice(file, 22, 8));  // both times equal
        EXPECT_EQ(Int32At(file, 12), 0);
        // The offset of the first record is stored in the header, followed by the field count at
        // byte 20.
        EXPECT_EQ(Int32At(file, 16), 310);
        EXPECT_EQ(Slice(file, 20, 2), (Bytes{2, 0}));
        EXPECT_EQ(Int32At(file, 30), 0);
        EXPECT_EQ(file[34], 'a');
        // The type code follows the name: 2 is the int type, and 6 in the next description is
        // text.
        EXPECT_EQ(Slice(file, 34 + 128, 10), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(file[172], 'b');
        EXPECT_EQ(Slice(file, 172 + 128, 2), (Bytes{6, 0}));
        int64_t created = 0;
        std::memcpy(&created, file.data() + 4, 8);
        // The time is kept in seconds since 1970; two minutes of tolerance allow for a slow run.
        EXPECT_NEAR(static_cast<double>(created), static_cast<double>(time(nullptr)), 120);

        // Append (5, "xy").
        int32_t a = 5;
        CString b = "xy";
        // The table keeps these addresses, and Append(true) takes the field values from the
        // variables behind them.
        t.SetFieldVariablePointer(0, &a, false);
        t.SetFieldVariablePointer(1, &b, false);
        ASSERT_EQ(t.Append(true), 0);
        EXPECT_EQ(t.GetRecCount(), 1);
        // The table is still open, so the record must have reached the file by the time Append
        // returned.
        file = ReadFile(path);
        EXPECT_EQ(file.size(), 318u);
        // One mark byte, a space for a live record, then four bytes of the int with the lowest
        // first, then the text with its ending zero: 1 + 4 + 3 = 8 bytes.
        EXPECT_EQ(Slice(file, 310, 8), (Bytes{0x20, 5, 0, 0, 0, 'x', 'y', 0}));
    }
    // One entry per record: the offset 0x136 = 310 and the length 8, four bytes each. It is read
    // after the table is gone.
    EXPECT_EQ(ReadFile(path + ".rno"), (Bytes{0x36, 1, 0, 0, 8, 0, 0, 0}));
}

TEST(Table, ShorterRewriteStaysLongerMovesToTheEnd)
{
    std::string path = NewPath("rewrite");
    CTable t;
    ASSERT_EQ(t.Create(Spec(path, "(a int, b text)").c_str()), 0);
    int a = 5;
    CString b = "xy";
    t.SetFieldVariablePointer(0, &a, false);
    t.SetFieldVariablePointer(1, &b, false);
    ASSERT_EQ(t.Append(true), 0);
    int32_t len = 0;
    // Get returns the record's offset and puts its length into the second argument.
    EXPECT_EQ(t.GetOffsets().Get(0, &len), 310);
    EXPECT_EQ(len, 8);
    EXPECT_EQ(Slice(ReadFile(path), 310, 8), (Bytes{0x20, 5, 0, 0, 0, 'x', 'y', 0}));

    // The new record needs 7 bytes and fits into the old 8, so it is written in place. The stored
    // length stays 8, which keeps the room for later rewrites.
    ASSERT_EQ(t.SetFieldText(1, "z"), 0);
    Bytes file = ReadFile(path);
    EXPECT_EQ(file.size(), 318u);
    EXPECT_EQ(Slice(file, 310, 7), (Bytes{0x20, 5, 0, 0, 0, 'z', 0}));
    EXPECT_EQ(t.GetOffsets().Get(0, &len), 310);
    EXPECT_EQ(len, 8);

    // "four" needs 1 + 4 + 5 = 10 bytes, more than the 8 there are. The record moves to the end at
    // 318, its offset entry follows, and the old bytes stay behind, so the file grows to 328.
    ASSERT_EQ(t.SetFieldText(1, "four"), 0);
    file = ReadFile(path);
    EXPECT_EQ(file.size(), 328u);
    EXPECT_EQ(Slice(file, 318, 10), (Bytes{0x20, 5, 0, 0, 0, 'f', 'o', 'u', 'r', 0}));
    EXPECT_EQ(t.GetOffsets().Get(0, &len), 318);
    EXPECT_EQ(len, 10);
    // Reloads the record through its new offset into the bound variables; the int moved along with
    // the text.
    t.Go(0);
    EXPECT_STREQ(b, "four");
    EXPECT_EQ(a, 5);
}

// A table of five records 0..4 with a = the record number; records 0 and 2
// are deleted when asked.
void FillFive(CTable& t, bool inMemory, bool deleteSome)
{
    ASSERT_EQ(t.Create(Spec(NewPath("five"), "(a int, s char)").c_str(), inMemory), 0);
    // Record i gets a text of i letters, so a number and a text can each identify a record.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(t.AppendBlank(), 0);
        ASSERT_EQ(t.SetFieldInt(0, i), 0);
        ASSERT_EQ(t.SetFieldText(1, std::string(i, 's').c_str()), 0);
    }
    if (deleteSome) {
        // Deletion only marks a record: the others keep their numbers and the count stays 5.
        t.Go(0);
        ASSERT_EQ(t.Delete(), 0);
        t.Go(2);
        ASSERT_EQ(t.Delete(), 0);
    }
}

// The parameter is the inMemory argument of Create, so each test runs on a disk table and on a
// memory table.
class TableModes : public testing::TestWithParam<bool> {};

TEST_P(TableModes, GoClampsAndClearsAtTheEnd)
{
    CTable t;
    FillFive(t, GetParam(), false);
    int32_t a = -1;
    CString s;
    t.SetFieldVariablePointer(0, &a);
    t.SetFieldVariablePointer(1, &s);
    // Go returns the position it reached and fills the bound variables from that record.
    EXPECT_EQ(t.Go(3), 3);
    EXPECT_EQ(a, 3);
    EXPECT_STREQ(s, "sss");
    EXPECT_EQ(t.Go(-5), 0);
    EXPECT_EQ(a, 0);
    // Anything past the end stops at 5, one behind the last record. No record is there, so the
    // bound variables are cleared and do not keep the previous values.
    EXPECT_EQ(t.Go(t.GetRecCount() + 3), 5);
    EXPECT_TRUE(t.IsEof());
    EXPECT_EQ(a, 0);
    EXPECT_STREQ(s, "");
    // Setting a field at the end position writes nothing.
    EXPECT_EQ(t.SetFieldInt(0, 77), 0);
    EXPECT_EQ(t.GetRecCount(), 5);
}

TEST_P(TableModes, NavigationPassesDeletedRecordsForwards)
{
    CTable t;
    FillFive(t, GetParam(), true);
    std::vector<int> seen;
    // ScanNext moves before it answers, so the loop starts at the first live record and needs no
    // GoTop.
    t.BeginScan();
    while (t.ScanNext())
        seen.push_back(t.GetRecNo());
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(t.GoTop(), 1);
    EXPECT_EQ(t.Go(3), 3);
    EXPECT_EQ(t.Skip(-1), 3);  // onto deleted 2: forwards to 3
    // 3 - 5 is held at 0, which is deleted, so the position goes forwards to 1.
    EXPECT_EQ(t.Skip(-5), 1);
    // Steps count deleted records too: 1 + 2 is 3. Counting live records only would give 4.
    EXPECT_EQ(t.Skip(2), 3);
    // Go, unlike Skip, stays on a deleted record, so the mark can be read there.
    t.Go(2);
    EXPECT_TRUE(t.IsDeleted());
    EXPECT_EQ(t.Skip(10), 5);
}

TEST_P(TableModes, LocateFindsLiveRecordsByValue)
{
    CTable t;
    FillFive(t, GetParam(), true);
    int32_t bound = -1;
    t.SetFieldVariablePointer(0, &bound);
    CEvalValue three = CEvalValue::FromInt(3);
    // Searches by comparing the field with the value, whatever the current position is.
    EXPECT_TRUE(t.LocateFirst(0, three));
    EXPECT_EQ(t.GetRecNo(), 3);
    EXPECT_EQ(bound, 3);  // the previous binding is restored and filled
    CEvalValue deleted = CEvalValue::FromInt(2);
    // The value 2 exists only in a deleted record, so the search runs through to the end position.
    EXPECT_FALSE(t.LocateFirst(0, deleted));
    EXPECT_TRUE(t.IsEof());

    CEvalValue s;
    s.SetString("s");  // record 1 only: texts compare whole
    // LocateByName goes on from the scan position. The second call therefore looks behind record 1
    // and finds nothing, although the same text was found before.
    t.BeginScan();
    EXPECT_TRUE(t.LocateByName("S", s));
    EXPECT_EQ(t.GetRecNo(), 1);
    EXPECT_FALSE(t.LocateByName("S", s));
    s.SetString("ssss");
    // The failed search left the table at its end, so it has to be moved back before looking
    // onwards.
    t.Go(0);
    EXPECT_TRUE(t.LocateNextByName("s", s));
    EXPECT_EQ(t.GetRecNo(), 4);
    // An unknown field index finds nothing and does no harm to the search value.
    EXPECT_FALSE(t.LocateFirst(9, s));
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, TableModes, testing::Bool());

TEST_P(TableModes, RewritesDuringAScanAreReadBack)
{
    // Enough records for reads to come from a read-ahead window.
    CTable t;
    ASSERT_EQ(t.Create(Spec(NewPath("scan"), "(n int, s text)").c_str(), GetParam()), 0);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(t.AppendBlank(), 0);
        ASSERT_EQ(t.SetFieldInt(0, i), 0);
    }
    int32_t n = 0;
    CString text;
    t.SetFieldVariablePointer(0, &n);
    t.SetFieldVariablePointer(1, &text);
    t.BeginScan();
    while (t.ScanNext()) {
        // Taken before the write, because n is bound to the field and changes with the record.
        int32_t want = n * 2;
        ASSERT_EQ(t.SetFieldInt(0, want), 0);  // in place, inside the window
        // A number and its double are multiples of three together, so the choice is the same
        // whether n already holds the new value or not.
        if (n % 3 == 0) {
            ASSERT_EQ(t.SetFieldText(1, "grown"), 0);  // moved to the end
        }
        int here = t.GetRecNo();
        // The jump reads from another part of the table, so the next read has to find this record
        // again after the window may have moved.
        if (here % 7 == 0)
            t.Go(here / 2);  // a jump back, then on from here
        // Reloads the record just changed; an outdated window would bring back the old number.
        t.Go(here);
        ASSERT_EQ(n, want) << here;
    }
    int seen = 0;
    t.BeginScan();
    while (t.ScanNext()) {
        EXPECT_EQ(n, t.GetRecNo() * 2) << t.GetRecNo();
        EXPECT_STREQ(text, t.GetRecNo() * 2 % 3 == 0 ? "grown" : "") << t.GetRecNo();
        ++seen;
    }
    // The checks in the loop prove nothing if the scan ends early, so the records are counted too.
    // Records moved to the end must appear once, in their old place.
    EXPECT_EQ(seen, 3000);

    // A write through the file interface is seen by the next read.
    t.Go(5);
    int32_t length = 0;
    int32_t offset = t.GetOffsets().Get(5, &length);
    int32_t forged = -1;
    // The int field starts one byte into the record, behind the mark.
    ASSERT_EQ(t.Seek(offset + 1, CFile::begin), offset + 1);
    ASSERT_EQ(t.Write(&forged, 4), 4u);
    // Leaves the record first, so that the return has to load it again.
    t.Go(4);
    t.Go(5);
    EXPECT_EQ(n, -1);
}

TEST(Table, DeleteWritesTheMarkInTheFile)
{
    std::string path = NewPath("del");
    CTable t;
    ASSERT_EQ(t.Create(Spec(path, "(a int)").c_str()), 0);
    t.AppendBlank();
    t.AppendBlank();
    t.Go(1);
    EXPECT_EQ(t.Delete(), 0);
    Bytes file = ReadFile(path);
    // Each record is 5 bytes, a mark and an int. The first starts at 34 + 138 = 172, so the mark
    // of the second is at 177.
    EXPECT_EQ(file[34 + 138 + 5], '*');
    EXPECT_EQ(file[34 + 138], ' ');
    // The mark survives a rewrite of the record.
    EXPECT_EQ(t.SetFieldInt(0, 1), 0);
    // Moving away and back loads the mark from storage again.
    t.Go(0);
    t.Go(1);
    EXPECT_TRUE(t.IsDeleted());
}

TEST(Table, FieldTexts)
{
    CTable t;
    ASSERT_EQ(
        t.Create(Spec(NewPath("texts"), "(c char, i int, f float, d datetime, l logical, b binary, x text)").c_str()),
        0);
    t.AppendBlank();
    t.SetFieldText(0, "abc");
    t.SetFieldInt(1, -12);
    // Setters convert to the field's type: 1.005e3 prints as 1005.00, "Y" becomes the logical 1,
    // and the time of day does not appear in the date's text. Field x is never set and reads as
    // empty.
    t.SetFieldDouble(2, 1.005e3);
    t.SetFieldDateTime(3, CDateTime(MakeDate(1945, 3, 5), 36000000));
    t.SetFieldText(4, "Y");
    t.SetFieldBinary(5, CBinary("\x01\xFE", 2));
    const char* expect[] = {"abc", "-12", "1005.00", "05.03.45", "1", "0x01FE", ""};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(t.GetFieldText(i), expect[i]) << i;
    // An index on either side of the fields gives an empty text.
    EXPECT_STREQ(t.GetFieldText(7), "");
    EXPECT_STREQ(t.GetFieldText(-1), "");
}

TEST(Table, EvalValueBindingsFollowTheRecord)
{
    CTable t;
    ASSERT_EQ(t.Create(Spec(NewPath("bind"), "(n int, s text, d double)").c_str()), 0);
    CEvalValue n, s, d;
    // Field names are matched without regard to case.
    t.BindFieldByName("N", &n);
    t.BindField(1, &s);
    t.BindField(2, &d);
    for (int i = 1; i <= 2; ++i) {
        n.SetInt(i);
        s.SetString(std::string(i, 'z').c_str());
        d.SetDouble(i / 4.0);
        // The bound values are the source here; after a Go the same objects receive the record's
        // values.
        ASSERT_EQ(t.Append(true), 0);
    }
    t.Go(0);
    EXPECT_EQ(n.GetInt(), 1);
    EXPECT_STREQ(s.GetText(), "z");
    EXPECT_EQ(d.GetDouble(), 0.25);
    CEvalValue copy;
    t.Go(1);
    // Fetching into another object must not replace the binding of that field, which the Go(0)
    // below relies on.
    t.GetFieldAsValue(1, &copy);
    EXPECT_STREQ(copy.GetText(), "zz");
    int32_t raw = 0;
    t.GetFieldInto(0, &raw);
    EXPECT_EQ(raw, 2);
    // The earlier bindings are still in place.
    t.Go(0);
    EXPECT_EQ(n.GetInt(), 1);
    n.SetInt(10);
    // Writes all bound variables to the current record, so s and d must still hold the values
    // loaded with it.
    EXPECT_EQ(t.UpdateFromVariables(), 0);
    t.Go(1);
    // The record is left and loaded again, so the 10 comes from the table and not from the
    // variable set above.
    t.Go(0);
    EXPECT_EQ(n.GetInt(), 10);
}

TEST(Table, PushAndPopState)
{
    CTable t;
    FillFive(t, true, false);
    t.Go(3);
    // States are kept as a stack: the last one pushed, at record 1, comes back first.
    t.PushState();
    t.Go(1);
    t.PushState();
    t.Go(4);
    t.PopState();
    EXPECT_EQ(t.GetRecNo(), 1);
    // The field text shows that PopState loads the record and does not just set its number.
    EXPECT_STREQ(t.GetFieldText(1), "s");
    t.PopState();
    EXPECT_EQ(t.GetRecNo(), 3);
    EXPECT_STREQ(t.GetFieldText(1), "sss");
    t.PopState();  // nothing saved: no change
    EXPECT_EQ(t.GetRecNo(), 3);
}

TEST(Table, ClosedTableRefusesWrites)
{
    CTable t;
    int32_t n = 5;
    // Binding is allowed before the table is open and must not hide the errors below.
    t.SetFieldVariablePointer(0, &n);
    // Each call returns the error code itself, and none of them needs a file or a field to do so.
    int results[] = {t.SetFieldInt(0, 1),     t.SetFieldText(0, "1"),
                     t.SetFieldDouble(0, 1),  t.AppendBlank(),
                     t.Append(true),          t.Update(),
                     t.UpdateFromVariables(), t.Delete()};
    for (int r : results)
        EXPECT_EQ(r, kTableNotOpen);
    EXPECT_STREQ(t.GetErrorText(), "Таблица не открыта");
    EXPECT_EQ(t.GetFieldCount(), 0);
    EXPECT_EQ(t.GetRecCount(), 0);
    EXPECT_TRUE(t.IsEof());
}

TEST(Table, CloseResetsAndDeleteOnCloseRemovesBothFiles)
{
    std::string keep = NewPath("keep");
    std::string gone = NewPath("gone");
    CTable t;
    // The same object is created twice in this test, so Close has to leave it ready for another
    // Create.
    ASSERT_EQ(t.Create(Spec(keep, "(a int)").c_str()), 0);
    t.AppendBlank();
    t.Close();
    EXPECT_TRUE(Exists(keep));
    EXPECT_TRUE(Exists(keep + ".rno"));
    EXPECT_FALSE(t.IsTableOpen());
    EXPECT_EQ(t.GetFieldCount(), 0);
    EXPECT_EQ(t.GetRecCount(), 0);
    // Copies: the header's fields are packed and may sit at any address.
    const int fieldCount = t.GetHeader().fieldCount;
    const int firstRecord = t.GetHeader().firstRecord;
    EXPECT_EQ(fieldCount, 0);
    // With no fields the records would start right behind the 34-byte header.
    EXPECT_EQ(firstRecord, 34);
    EXPECT_TRUE(t.GetAutoCopy());
    // A wait of 0 ms only asks for the state: the event is not set while the table is closed, and
    // Create sets it.
    EXPECT_EQ(WaitForSingleObject(t.GetOpenEvent(), 0), WAIT_TIMEOUT);

    ASSERT_EQ(t.Create(Spec(gone, "(a int)").c_str()), 0);
    EXPECT_EQ(WaitForSingleObject(t.GetOpenEvent(), 0), WAIT_OBJECT_0);
    // The setting counts at Close, so it can be made after the files exist.
    t.SetDeleteOnClose(true);
    t.AppendBlank();
    t.Close();
    EXPECT_FALSE(Exists(gone));
    EXPECT_FALSE(Exists(gone + ".rno"));
}

TEST(Table, WaitersLearnWhetherTheCreatorSucceeded)
{
    CTable t;
    bool opened = true;
    CString text;
    // The thread may start before or after the failure is published. Both work, because the event
    // stays set until Close.
    std::thread failed([&] { opened = t.WaitUntilOpen(&text); });
    t.PublishOpenFailure("Ошибка создания файла");
    // The thread writes opened and text, so they may be read only after the join.
    failed.join();
    EXPECT_FALSE(opened);
    EXPECT_STREQ(text, "Ошибка создания файла");

    // Closing resets the event, so the next waiter blocks until the next
    // creation instead of seeing the old failure.
    t.Close();
    EXPECT_EQ(WaitForSingleObject(t.GetOpenEvent(), 0), WAIT_TIMEOUT);
    // Here too the waiter may come late: Create leaves the event set, and the answer is true
    // either way.
    std::thread waiter([&] { opened = t.WaitUntilOpen(&text); });
    ASSERT_EQ(t.Create(Spec(NewPath("wait"), "(a int)").c_str()), 0);
    waiter.join();
    EXPECT_TRUE(opened);
    t.Close();
    EXPECT_EQ(WaitForSingleObject(t.GetOpenEvent(), 0), WAIT_TIMEOUT);
}

TEST(Table, CreateFailsWhereNoFileCanBeMade)
{
    std::string plainFile = NewPath("plain");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is used as a path.
    std::ofstream(plainFile) << "x";
    // A folder that does not exist, a plain file in the place of a folder, and a path that is
    // itself a folder.
    const std::string paths[] = {testsupport::TempDir() + "/no/such/folder/t", plainFile + "/t",
                                 testsupport::TempDir()};
    for (const std::string& path : paths) {
        CTable t;
        EXPECT_EQ(t.Create(Spec(path, "(a int)").c_str()), kTableCreateError) << path;
        EXPECT_STREQ(t.GetErrorText(), "Ошибка создания файла");
        EXPECT_FALSE(t.IsTableOpen());
        EXPECT_EQ(t.GetFieldCount(), 0);
        // The cause of the file error, on request.
        int cause = t.SetError(0);
        EXPECT_GT(cause, 0) << path;
        EXPECT_STREQ(t.GetErrorText(), CTable::FileCauseText(cause));
        EXPECT_FALSE(t.GetErrorText().IsEmpty());
    }
    EXPECT_FALSE(Exists(plainFile + ".rno"));
}

TEST(Table, DamagedRecordReadsAsClearedWithReadError)
{
    std::string path = NewPath("damaged");
    CTable t;
    ASSERT_EQ(t.Create(Spec(path, "(a int, b text)").c_str()), 0);
    int32_t a = 0;
    t.SetFieldVariablePointer(0, &a);
    t.AppendBlank();
    t.SetFieldText(1, "xy");  // grows from 6 bytes at 310 to 8 bytes at 316
    // The int is rewritten in place, so the record stays at 316 and the next one begins at 324.
    t.SetFieldInt(0, 5);
    t.AppendBlank();
    // Overwrite the text's NUL: the text now runs past the stored length.
    {
        // The scope closes the stream, which puts the byte into the file before the table reads
        // it.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // 1 + 4 + 2 bytes into the record lies the ending zero of "xy". Without it only the stored
        // length shows where the text must stop.
        f.seekp(316 + 7);
        f.put('z');
    }
    t.Go(0);
    EXPECT_EQ(t.GetErrorCode(), kTableReadError);
    EXPECT_STREQ(t.GetErrorText(), "Ошибка чтения файла");
    // The bytes of the int are undamaged, yet the whole record is cleared, so no half-read record
    // is seen.
    EXPECT_EQ(a, 0);
    EXPECT_STREQ(t.GetFieldText(1), "");
    t.Go(1);
    // The error belongs to the last read; a good record resets it.
    EXPECT_EQ(t.GetErrorCode(), 0);
}

// A memory table past the memory file's limit moves to its disk file and
// collects the writes that follow one another: appends, rewrites in place
// and rewrites that move to the end all read back.
TEST(Table, MemoryTablePastTheLimitKeepsEveryRecord)
{
    CTable t;
    ASSERT_EQ(t.Create("spilled(n int, s text)", true), 0);
    const std::string pad(900, 'p');
    // The number in front makes each text unique, so a record read from a wrong offset is noticed.
    auto text = [&](int i) { return std::to_string(i) + pad; };
    const int records = 60000;  // about 55 MB
    for (int i = 0; i < records; ++i) {
        ASSERT_EQ(t.AppendBlank(), 0) << i;
        // The text is converted to the int field. Both setters rewrite a record that AppendBlank
        // has just added, and the second makes it outgrow its place.
        ASSERT_EQ(t.SetFieldText(0, std::to_string(i).c_str()), 0) << i;
        ASSERT_EQ(t.SetFieldText(1, text(i).c_str()), 0) << i;
    }
    EXPECT_FALSE(t.IsMemoryMode());
    EXPECT_TRUE(t.IsSpilled());
    // Shorter texts stay in place, longer ones move to the end.
    for (int i = 0; i < records; i += 997) {
        // Every 997th record is changed: odd numbers get the short text, even ones a text with
        // twice the padding.
        ASSERT_EQ(t.Go(i), i) << i;
        ASSERT_EQ(t.SetFieldText(1, i % 2 ? "short" : (text(i) + pad).c_str()), 0) << i;
    }
    ASSERT_EQ(t.GetRecCount(), records);
    // Reading backwards in steps of 7 works against reading ahead. The steps do meet changed
    // records of both kinds, such as 2991 with the short text and 9970 with the long one.
    for (int i = records - 1; i >= 0; i -= 7) {
        ASSERT_EQ(t.Go(i), i) << i;
        ASSERT_EQ(std::string(t.GetFieldText(0).GetText()), std::to_string(i)) << i;
        const std::string expected = i % 997 ? text(i) : i % 2 ? "short" : text(i) + pad;
        ASSERT_EQ(std::string(t.GetFieldText(1).GetText()), expected) << i;
    }
}

// Once the file may not grow, the append whose write reaches the file fails
// with the write error; none is lost without one. The spill file goes with
// the process even though it ends without closing the table.
TEST(Table, SpilledMemoryTableReportsAFailedWrite)
{
    // The folder is new and used by nothing else, so anything found in it at the end was left by
    // the child.
    std::string folder = NewPath("spill");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // A lowered hard limit cannot be raised again without privileges, so the limit, the signal
    // setting and TMPDIR are confined to a child process.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", folder.c_str(), 1);
        // The default action of SIGXFSZ ends the process; when it is ignored, the write returns an
        // error that the table can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{52000000, 52000000};
        setrlimit(RLIMIT_FSIZE, &limit);
        CTable t;
        if (t.Create("full(s text)", true) != 0)
            _exit(10);
        const std::string text(1000, 'x');
        // A record takes 2 bytes when blank and 1002 after its text moves it, so about 51800 fit
        // below the limit. The loop goes well beyond that.
        for (int i = 0; i < 80000; ++i) {
            int r = t.AppendBlank();
            if (r == 0)
                r = t.SetFieldText(0, text.c_str());
            // Exit code 0 needs the right error, a table that has left memory, and a count below
            // 52000, which an error noticed late would exceed. 10 means creation failed, 11 a
            // wrong or late error, and 12 no error. _exit runs no destructors, so the table is not
            // closed.
            if (r != 0)
                _exit(r == kTableWriteError && t.IsSpilled() && t.GetRecCount() < 52000 ? 0 : 11);
        }
        _exit(12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Table, FailedWriteGivesWriteError)
{
    // A child process whose files may not grow past 400 bytes.
    std::string path = NewPath("full");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        // The header and one field take 172 bytes, and each record adds 2 blank bytes and then 42
        // with its text. Five records end at 392, so the sixth crosses 400, well within the ten
        // rounds.
        rlimit limit{400, 400};
        setrlimit(RLIMIT_FSIZE, &limit);
        CTable t;
        if (t.Create(Spec(path, "(s text)").c_str()) != 0)
            _exit(10);
        std::string text(40, 'x');
        for (int i = 0; i < 10; ++i) {
            int r = t.AppendBlank();
            if (r == 0)
                r = t.SetFieldText(0, text.c_str());
            // _exit keeps the child from running on into the test program's own ending; the code
            // tells the parent which step went wrong.
            if (r != 0)
                _exit(r == kTableWriteError && std::strcmp(t.GetErrorText(), "Ошибка записи в файл") == 0 ? 0 : 11);
        }
        _exit(12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
