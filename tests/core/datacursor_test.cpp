// Data cursors: definitions, rows and positions, the typed setters, bound
// variables, value texts, INSERT exports read back from PostgreSQL, loading
// queries and local tables, and a spill of millions of rows to disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/binary.h"
#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/odbc.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;

// Upper-case digits without a prefix, two for each byte; an empty value gives an empty text.
std::string Hex(const CBinary& b)
{
    std::string s;
    char two[3];
    for (int i = 0; i < b.GetLength(); ++i) {
        std::snprintf(two, sizeof two, "%02X", b.GetData()[i]);
        s += two;
    }
    return s;
}

// The raw byte of a field in the current row.
uint8_t RawByte(CDataCursor& c, int field)
{
    // The row store is addressed by stored row number and not by the visible position. 0xEE stands
    // for "no row" and can't be mistaken for the 00 and FF of a logical field.
    const uint8_t* row = c.GetRowStore().GetRow(c.GetPhysicalRow(), false);
    return row ? row[c.GetFieldInfo(field)->offset] : 0xEE;
}

CursorBlobRef RawRef(CDataCursor& c, int field)
{
    CursorBlobRef ref;
    // Copied and not read through a pointer, because field offsets start at 1 behind the row's
    // mark byte and the reference may be unaligned. Its 12 bytes are the width of a text or
    // longbinary field.
    std::memcpy(&ref, c.GetRowStore().GetRow(c.GetPhysicalRow(), false) + c.GetFieldInfo(field)->offset, 12);
    return ref;
}

// A field shown as text: its own text for char and text, numbers in
// decimal, dates as yyyy-mm-dd hh:mm:ss.mmm, logical and binary fields as
// the hex of their stored bytes.
std::string Show(CDataCursor& c, int i)
{
    char buffer[64];
    switch (c.GetFieldType(i)) {
    case FIELD_CHAR:
    case FIELD_TEXT: return c.GetText(i).GetText();
    case FIELD_INT: return std::to_string(c.GetInt(i));
    case FIELD_FLOAT:
    // Fifteen digits hide the rounding of binary fractions: 0.1 shows as 0.1, where seventeen
    // would show 0.10000000000000001.
    case FIELD_DOUBLE: std::snprintf(buffer, sizeof buffer, "%.15g", c.GetDouble(i)); return buffer;
    case FIELD_DATETIME: {
        CDateTime t = c.GetDateTime(i);
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.GetYear(), t.GetMonth(),
                      t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond(), t.GetMillisecond());
        return buffer;
    }
    // The stored byte itself, so that a true kept as 01 instead of FF would fail the comparison.
    case FIELD_LOGICAL: std::snprintf(buffer, sizeof buffer, "%02X", RawByte(c, i)); return buffer;
    default: return Hex(c.GetBinary(i));
    }
}

// The narrow fields c2 and b4 are there to show what happens to a value that does not fit.
const char* kAllTypes =
    "all(c2 char(2), c10 char(10), i int, f float, dt datetime, l logical, t text, b4 binary(4), lb longbinary,"
    " d double)";

// The process's own resident memory: the pages of a mapped spill file are
// the system's file cache (written back and dropped when memory is short)
// and are not counted.
int64_t ResidentBytes()
{
    // The line reads like "RssAnon:  1234 kB". The number starts behind the 8 characters of the
    // label, atoll skips the blanks and stops at the unit, and 1234 becomes 1263616 bytes. Without
    // such a line the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::atoll(line.c_str() + 8) * 1024;
    return -1;
}

}  // namespace

// ---- Definitions ----

TEST(DataCursor, CreateParsesDefinitions)
{
    struct Field {
        const char* name;
        // The stored type numbers, written out so that a change of the constants shows: 1 char, 2
        // int, 3 float, 4 datetime, 5 logical, 6 text, 7 binary, 11 double, 12 longbinary.
        int type;
        // Bytes taken in the row. Text and longbinary fields take 12 whatever they hold, because
        // their values lie in the blob file.
        int width;
    };
    struct {
        const char* definition;
        // 0 for success, -5 for a syntax error, -11 for two fields with the same name.
        int result;
        std::vector<Field> fields;
    } cases[] = {
        {"c(a int, b char(10), c text)", 0, {{"a", 2, 4}, {"b", 1, 10}, {"c", 6, 12}}},
        {"  c ( A INT , b )", 0, {{"A", 2, 4}, {"b", 2, 4}}},  // b takes the type word before it
        {"c(x char, y binary, z char(2), w)", 0, {{"x", 1, 1}, {"y", 7, 1}, {"z", 1, 2}, {"w", 1, 1}}},
        {"(f float, d double, t datetime, l logical, lb longbinary, b binary(16))",
         0,
         {{"f", 3, 8}, {"d", 11, 8}, {"t", 4, 8}, {"l", 5, 1}, {"lb", 12, 12}, {"b", 7, 16}}},
        {"c(a int, b char(32767))", 0, {{"a", 2, 4}, {"b", 1, 32767}}},
        {"c(a int, A char)", -11, {}},
        {"c(Имя int, имя int)", -11, {}},
        {"c(a int b int)", -5, {}},  // no comma between two fields
        {"c(a)", -5, {}},            // the first field needs a type
        {"c(a varchar(5))", -5, {}},
        {"c a int", -5, {}},
        {"", -5, {}},
        {"c()", -5, {}},
        {"c(a char(0))", -5, {}},
        {"c(a char(-1))", -5, {}},
        {"c(a binary(32768))", -5, {}},
        {"c(a char(99999999999999999999))", -5, {}},
        {"c(a char(x))", -5, {}},
        {"c(a char(5)", -5, {}},
        {"c(a char(5) b)", -5, {}},
    };
    for (const auto& c : cases) {
        CDataCursor cur;
        EXPECT_EQ(cur.Create(c.definition), c.result) << c.definition;
        EXPECT_EQ(cur.GetErrorCode(), c.result) << c.definition;
        EXPECT_EQ(cur.IsOpen(), c.result == 0);
        if (c.result == -5) {
            EXPECT_EQ(cur.GetErrorText(), CString("Синтаксическая ошибка"));
        }
        if (c.result == -11) {
            EXPECT_EQ(cur.GetErrorText(), CString("Имена полей курсора должны быть уникальными"));
        }
        // The failing cases list no fields: a definition that breaks off halfway must leave none
        // behind.
        ASSERT_EQ(cur.GetFieldCount(), static_cast<int>(c.fields.size())) << c.definition;
        // Fields follow each other without gaps behind byte 0, which marks the row as live or
        // deleted. In the first case a is at 1, b at 5 and c at 15, and the row takes 27 bytes.
        int offset = 1;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            const CursorFieldDescriptor* d = cur.GetFieldInfo(static_cast<int>(i));
            EXPECT_STREQ(d->name, c.fields[i].name);
            EXPECT_EQ(d->type, c.fields[i].type) << c.definition << " " << i;
            EXPECT_EQ(d->width, c.fields[i].width) << c.definition << " " << i;
            EXPECT_EQ(d->offset, offset);
            offset += d->width;
        }
        if (c.result == 0) {
            EXPECT_EQ(cur.GetRowSize(), offset);
            // The rows held before paging starts: 27,000,000 bytes over 27 for each row of the
            // first case are 1,000,000 rows.
            EXPECT_EQ(cur.GetRowStore().GetRowLimit(), 27000000 / offset);
            // A timeout of 0 polls the event: it must be signalled by the time Create returns.
            EXPECT_EQ(WaitForSingleObject(cur.GetOpenEvent(), 0), WAIT_OBJECT_0);
        }
    }
}

TEST(DataCursor, LongNamesAreCutAndFoundWithoutCase)
{
    std::string longName(200, 'n');
    CDataCursor c;
    ASSERT_EQ(c.Create(("c(" + longName + " int, Поле char(3))").c_str()), 0);
    // Names are cut to 127 bytes.
    EXPECT_EQ(std::strlen(c.GetFieldInfo(0)->name), 127u);
    EXPECT_EQ(c.FindField("ПОЛЕ"), 1);
    // The beginning of a name is no match.
    EXPECT_EQ(c.FindField("пол"), -1);
    EXPECT_EQ(c.FindField(longName.substr(0, 127).c_str()), 0);
    // Names equal once cut are one name.
    CDataCursor d;
    // The two names differ in their last byte, which the cut removes.
    EXPECT_EQ(d.Create(("c(" + longName + "a int, " + longName + "b int)").c_str()), -11);
}

TEST(DataCursor, RowsPositionsAndScans)
{
    CDataCursor c;
    EXPECT_FALSE(c.AppendBlank()) << "closed";
    // Moving in a closed cursor gives position 0 and does not fail.
    EXPECT_EQ(c.Go(3), 0);
    ASSERT_EQ(c.Create("c(n int)"), 0);
    EXPECT_FALSE(c.ScanNext()) << "empty";
    const int rows = 2500;  // past two steps of the logical list
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(c.AppendBlank());
        EXPECT_EQ(c.GetPosition(), i);
        // Byte 0 of a row is its deletion mark, a blank for a live row.
        EXPECT_EQ(c.GetRowStore().GetRow(i, false)[0], ' ') << "a live row";
        EXPECT_EQ(c.GetInt(0), 0) << "a new row is zeroed";
        c.SetInt(0, i * 2);
    }
    EXPECT_EQ(c.GetRecordCount(), rows);
    EXPECT_EQ(c.Go(-5), 0);
    // Positions are held between 0 and the row count. The count itself is one past the last row,
    // and there reads give blanks and writes are dropped.
    EXPECT_EQ(c.Go(rows + 10), rows) << "the end position";
    EXPECT_TRUE(c.IsEof());
    EXPECT_EQ(c.GetInt(0), 0) << "the end reads as blank";
    c.SetInt(0, 77);  // nothing at the end
    EXPECT_EQ(c.GetPhysicalCount(), rows);
    EXPECT_EQ(c.Go(1000), 1000);
    EXPECT_EQ(c.GetInt(0), 2000);
    EXPECT_EQ(c.Skip(-3), 997);
    EXPECT_EQ(c.Skip(-5000), 0);

    int32_t bound = -1;
    c.SetFieldVariable(0, &bound, false);
    c.Go(0);
    // With the scan marked as started here, the first ScanNext gives row 0 itself and does not
    // step over it, so seen runs from 0 and ends at the row count.
    c.SetScanStarted(true);
    int seen = 0;
    while (c.ScanNext()) {
        EXPECT_EQ(bound, seen * 2);
        ++seen;
    }
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(bound, 0) << "the end copies blank values";
}

// ---- Setters ----

TEST(DataCursor, SettersConvertToTheFieldKind)
{
    CDataCursor c;
    ASSERT_EQ(c.Create(kAllTypes), 0);
    auto field = [&](const char* name) { return c.FindField(name); };
    uint32_t may1 = MakeDate(2020, 5, 1);
    // Dates go into numeric fields as day numbers, so the expected texts are built from this one.
    int32_t julian = DateToJulian(may1);
    // Each case sets one field of the shared row. An int too wide for char(2) becomes "**", while
    // doubles and texts are cut: 1.5 gives "1." and "abc" gives "ab". Going to int, -2.9 drops its
    // fraction and 1e300 stops at 2147483647. Half a day is noon, so the day number plus 0.5 reads
    // as 12:00.
    struct {
        const char* field;
        // Called with the number of the field named beside it, so the cases do not depend on the
        // order of the fields.
        std::function<void(int)> set;
        // The text that Show gives. Binary fields show the value's bytes in memory, low byte
        // first: 0x01020304 is 04030201. A double has eight, and b4 keeps the first four, which
        // are zeros for 1.0. A date-time is the packed date and then the milliseconds: 2020-05-01
        // at midnight is 0105E407 00000000.
        std::string expected;
    } cases[] = {
        {"c2", [&](int i) { c.SetInt(i, 123); }, "**"},
        {"c2", [&](int i) { c.SetInt(i, 12); }, "12"},
        {"c10", [&](int i) { c.SetInt(i, -5); }, "-5"},
        {"i", [&](int i) { c.SetInt(i, 7); }, "7"},
        {"f", [&](int i) { c.SetInt(i, 3); }, "3"},
        {"dt", [&](int i) { c.SetInt(i, static_cast<int32_t>(may1)); }, "2020-05-01 00:00:00.000"},
        {"l", [&](int i) { c.SetInt(i, 2); }, "FF"},
        {"l", [&](int i) { c.SetInt(i, 0); }, "00"},
        {"t", [&](int i) { c.SetInt(i, 42); }, "42"},
        {"b4", [&](int i) { c.SetInt(i, 0x01020304); }, "04030201"},
        {"lb", [&](int i) { c.SetInt(i, 1); }, "01000000"},

        {"c2", [&](int i) { c.SetDouble(i, 1.5); }, "1."},
        {"c10", [&](int i) { c.SetDouble(i, 0.1); }, "0.10000000"},
        {"i", [&](int i) { c.SetDouble(i, -2.9); }, "-2"},
        {"i", [&](int i) { c.SetDouble(i, 1e300); }, "2147483647"},
        {"dt", [&](int i) { c.SetDouble(i, julian + 0.5); }, "2020-05-01 12:00:00.000"},
        {"l", [&](int i) { c.SetDouble(i, 0.0); }, "00"},
        {"l", [&](int i) { c.SetDouble(i, -0.5); }, "FF"},
        {"t", [&](int i) { c.SetDouble(i, 2.5); }, "2.5"},
        {"b4", [&](int i) { c.SetDouble(i, 1.0); }, "00000000"},
        {"lb", [&](int i) { c.SetDouble(i, 1.0); }, "000000000000F03F"},
        {"d", [&](int i) { c.SetDouble(i, 0.25); }, "0.25"},

        {"c2", [&](int i) { c.SetText(i, "abc"); }, "ab"},
        {"i", [&](int i) { c.SetText(i, "  42xyz"); }, "42"},
        {"f", [&](int i) { c.SetText(i, "3,25"); }, "3.25"},
        {"d", [&](int i) { c.SetText(i, "-1.5"); }, "-1.5"},
        {"dt", [&](int i) { c.SetText(i, "01.05.2020 10:11:12"); }, "2020-05-01 10:11:12.000"},
        {"l", [&](int i) { c.SetText(i, "да"); }, "FF"},
        {"l", [&](int i) { c.SetText(i, "истина"); }, "FF"},
        {"l", [&](int i) { c.SetText(i, "y"); }, "FF"},
        {"l", [&](int i) { c.SetText(i, "no"); }, "00"},
        {"l", [&](int i) { c.SetText(i, ""); }, "00"},
        {"t", [&](int i) { c.SetText(i, "Длинный текст"); }, "Длинный текст"},
        {"t", [&](int i) { c.SetText(i, nullptr); }, ""},
        {"b4", [&](int i) { c.SetText(i, "0x0A0B0C0D0E"); }, "0A0B0C0D"},
        {"lb", [&](int i) { c.SetText(i, "ABCD"); }, "ABCD"},

        {"l", [&](int i) { c.SetDateTime(i, CDateTime(may1, 0)); }, "00"},
        {"l", [&](int i) { c.SetDateTime(i, CDateTime(may1, 1000)); }, "FF"},
        {"i", [&](int i) { c.SetDateTime(i, CDateTime(may1, 1000)); }, std::to_string(julian)},
        {"f", [&](int i) { c.SetDateTime(i, CDateTime(may1, 43200000)); }, std::to_string(julian) + ".5"},
        {"c10", [&](int i) { c.SetDateTime(i, CDateTime(may1, 43200000)); }, "01.05.2020"},
        {"t", [&](int i) { c.SetDateTime(i, CDateTime(may1, 43200000)); }, "01.05.2020 12:00:00"},
        {"dt", [&](int i) { c.SetDateTime(i, CDateTime(may1, 5)); }, "2020-05-01 00:00:00.005"},
        {"lb", [&](int i) { c.SetDateTime(i, CDateTime(may1, 0)); }, "0105E40700000000"},

        {"b4", [&](int i) { c.SetBinary(i, CBinary("0x0102")); }, "01020000"},
        {"lb", [&](int i) { c.SetBinary(i, CBinary("0x010203040506")); }, "010203040506"},
        {"i",
         [&](int i) {
             // A known value goes in first; that it is still there proves the binary value was
             // ignored.
             c.SetInt(i, 9);
             c.SetBinary(i, CBinary("0x01"));
         },
         "9"},  // ignored

        {"i", [&](int i) { c.SetValue(i, CEvalValue(CString("17"))); }, "17"},
        {"t", [&](int i) { c.SetValue(i, CEvalValue::FromInt(5)); }, "5"},
        {"dt", [&](int i) { c.SetValue(i, CEvalValue(CDateTime(may1, 0))); }, "2020-05-01 00:00:00.000"},
        {"lb", [&](int i) { c.SetValue(i, CEvalValue(CBinary("0xFF"))); }, "FF"},
        {"d",
         [&](int i) {
             CEvalValue v;
             v.SetDouble(2.75);
             c.SetValue(i, v);
         },
         "2.75"},
        {"l",
         [&](int i) {
             CEvalValue v;
             v.SetLogical(1);
             c.SetValue(i, v);
         },
         "FF"},
        {"i",
         [&](int i) {
             // Written first, so that an empty value leaving the field alone can be told from one
             // that stores 0.
             c.SetInt(i, 3);
             c.SetValue(i, CEvalValue());
         },
         "3"},  // empty: unchanged
    };
    ASSERT_TRUE(c.AppendBlank());
    for (const auto& k : cases) {
        int i = field(k.field);
        // A mistyped field name would give -1; stop before it is used as a field number.
        ASSERT_GE(i, 0) << k.field;
        k.set(i);
        EXPECT_EQ(Show(c, i), k.expected) << k.field << " -> " << k.expected;
    }
}

TEST(DataCursor, TextsGoToTheBlobFileWithTheirTerminator)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("c(t text, lb longbinary)"), 0);
    ASSERT_TRUE(c.AppendBlank());
    c.SetText(0, "");
    CursorBlobRef ref = RawRef(c, 0);
    EXPECT_EQ(ref.length, 1u) << "an empty text takes one byte";
    // A new text is not written over the old one. It goes to the end of the blob file, one byte
    // on, and takes three letters and a terminator.
    c.SetText(0, "abc");
    CursorBlobRef second = RawRef(c, 0);
    EXPECT_EQ(second.length, 4u);
    EXPECT_EQ(second.offset, ref.offset + 1);
    c.SetBinary(1, CBinary());
    EXPECT_EQ(RawRef(c, 1).length, 0u) << "no bytes, no blob";
    EXPECT_EQ(c.GetBinary(1).GetLength(), 0);

    // Closing keeps the blob file; its values stay until the cursor goes.
    std::string name = c.GetBlobFile().GetFileName().GetText();
    c.Close();
    EXPECT_TRUE(c.GetBlobFile().IsOpen());
    ASSERT_EQ(c.Create("c(t text)"), 0);
    ASSERT_TRUE(c.AppendBlank());
    c.SetText(0, "x");
    // The first texts took 1 and 4 bytes and the empty binary value none, so the next free offset
    // is 5, although the cursor was closed and created again in between.
    EXPECT_EQ(RawRef(c, 0).offset, 5) << "appended behind the earlier values";
}

TEST(DataCursor, OrderStateFollowsAppendsAndKeyWrites)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("c(k int, v int)"), 0);
    for (int i = 0; i < 3; ++i) {
        c.AppendBlank();
        // The keys are 10, 9 and 8, so their ascending order is the stored order reversed.
        c.SetInt(0, 10 - i);
    }
    // An order as the expression language builds it: keys ascending.
    c.m_order = static_cast<int32_t*>(std::malloc(65536));
    c.m_orderInverse = static_cast<int32_t*>(std::malloc(65536));
    c.m_orderCapacity = 65536;
    for (int i = 0; i < 3; ++i) {
        // m_order leads from an ordered position to the stored row, and m_orderInverse back from
        // the row to the position. Both have to be filled together: position 0 is row 2, and row 2
        // is position 0.
        c.m_order[i] = 2 - i;
        c.m_orderInverse[2 - i] = i;
    }
    c.m_orderActive = 1;
    c.m_orderValid = 1;
    c.m_orderKeyField = 0;

    EXPECT_EQ(c.Go(0), 0);
    EXPECT_EQ(c.GetInt(0), 8) << "ordered position 0 is the smallest key";
    // The logical position does not follow the order: the row shown at ordered position 0 is still
    // the third one stored.
    EXPECT_EQ(c.GetLogicalPosition(), 2);
    c.SetInt(1, 5);
    EXPECT_EQ(c.m_orderValid, 1) << "not the key field";
    c.SetInt(0, 20);
    EXPECT_EQ(c.m_orderValid, 0) << "the key changed";

    // Set again by hand, so that the append below is what clears it.
    c.m_orderValid = 1;
    ASSERT_TRUE(c.AppendBlank());
    EXPECT_EQ(c.m_order[3], 3) << "the new row maps to itself";
    EXPECT_EQ(c.m_orderInverse[3], 3);
    EXPECT_EQ(c.m_orderValid, 0);
    EXPECT_EQ(c.GetPosition(), 3);
    // 20,000 row numbers take 80,000 bytes, more than the first block holds, so one more step of
    // 65536 is needed.
    for (int i = 4; i < 20000; ++i)
        ASSERT_TRUE(c.AppendBlank());
    EXPECT_EQ(c.m_orderCapacity, 131072) << "grown by 64 KB";
    EXPECT_EQ(c.m_order[19999], 19999);
    c.Close();
    EXPECT_EQ(c.m_order, nullptr);
    EXPECT_EQ(c.m_orderActive, 0);
}

// ---- Variables ----

TEST(DataCursor, BoundVariablesCarryValuesBothWays)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("c(name char(5), note text, n int, x double, when datetime, ok logical, b binary(3), "
                       "lb longbinary)"),
              0);
    // One variable for each field, used under the same number.
    CEvalValue v[8];
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c.BindField(i, &v[i], false), nullptr);
    EXPECT_EQ(v[0].GetType(), kEvalString);
    EXPECT_EQ(v[2].GetType(), kEvalLong);
    EXPECT_EQ(v[3].GetType(), kEvalDouble);
    EXPECT_EQ(v[4].GetType(), kEvalDate);
    EXPECT_EQ(v[5].GetType(), kEvalLogical);
    EXPECT_EQ(v[6].GetType(), kEvalBinary);

    // Six letters for a char(5) field. The variable keeps them until a move copies the shortened
    // field back.
    v[0].m_value.str->SetString("Иванов");  // cut to 5
    v[1].m_value.str->SetString("примечание");
    *v[2].GetIntPtr() = -12;
    *v[3].GetDoublePtr() = 2.5;
    // 3,600,000 milliseconds are one hour, shown below as 01:00:00.
    v[4].m_value.date = CDateTime(MakeDate(1945, 5, 9), 3600000);
    *v[5].GetLogicalPtr() = 1;
    v[6].m_value.bin->SetHex("0xABCD");
    v[7].m_value.bin->SetHex("0x0102030405");
    // With true the new row takes the values of the variables; with false it stays blank.
    ASSERT_TRUE(c.AppendWithVariables(true));
    ASSERT_TRUE(c.AppendWithVariables(false));

    EXPECT_EQ(Show(c, 0), "") << "the second row is blank";
    c.Go(0);
    EXPECT_EQ(Show(c, 0), "Ивано");
    EXPECT_EQ(Show(c, 1), "примечание");
    EXPECT_EQ(Show(c, 2), "-12");
    EXPECT_EQ(Show(c, 4), "1945-05-09 01:00:00.000");
    EXPECT_EQ(Show(c, 5), "FF") << "true is stored as 0xFF";
    // The two bytes given are filled up with a zero byte to the width of binary(3).
    EXPECT_EQ(Show(c, 6), "ABCD00");
    EXPECT_EQ(Show(c, 7), "0102030405");

    // Field to variable on moving.
    c.Go(1);
    // Moving to the blank row overwrites the variables with blanks. The values checked after the
    // next move must therefore come from the stored row and can't be left over from the
    // assignments above.
    EXPECT_EQ(*v[0].m_value.str, CString(""));
    EXPECT_EQ(*v[2].GetIntPtr(), 0);
    EXPECT_EQ(v[6].m_value.bin->GetLength(), 3) << "all bytes of binary(3)";
    c.Go(0);
    EXPECT_EQ(*v[0].m_value.str, CString("Ивано"));
    EXPECT_EQ(*v[1].m_value.str, CString("примечание")) << "without the terminator";
    EXPECT_EQ(*v[2].GetIntPtr(), -12);
    EXPECT_EQ(*v[3].GetDoublePtr(), 2.5);
    // The first date is the struct member, the second its packed year, month and day.
    EXPECT_EQ(v[4].m_value.date.date, MakeDate(1945, 5, 9));
    EXPECT_NE(*v[5].GetLogicalPtr(), 0);
    EXPECT_EQ(Hex(*v[7].m_value.bin), "0102030405");

    // A variable written and copied to its field; unbinding stops copying.
    *v[2].GetIntPtr() = 99;
    // Writing to a bound variable does not change the row; this call stores it.
    c.CopyVariableToField(2);
    EXPECT_EQ(c.GetInt(2), 99);
    int32_t raw = 5;
    // The new variable takes the place of the old one, whose address is returned. With true as the
    // last argument the field's current value is copied to it at once, so raw becomes 99.
    EXPECT_EQ(c.SetFieldVariable(2, &raw, true), v[2].GetIntPtr());
    EXPECT_EQ(raw, 99);
    c.UnbindAll();
    // The field n is 0 in row 1, so raw would change here if it were still bound.
    c.Go(1);
    EXPECT_EQ(raw, 99);
    EXPECT_EQ(c.BindField(42, &v[0]), nullptr) << "out of range";
}

// ---- Value texts ----

TEST(DataCursor, FieldAndValueTextsFollowTheLists)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("c(id int, name char(10), x double, d datetime, ok logical, b binary(2), lb longbinary, "
                       "t text)"),
              0);
    ASSERT_TRUE(c.AppendBlank());
    c.SetInt(0, 7);
    // Blanks on both sides and a quote: the value text drops the outer blanks and doubles the
    // quote.
    c.SetText(1, "  O'Neil ");
    c.SetDouble(2, 1.0 / 3);
    c.SetDateTime(3, CDateTime(MakeDate(1945, 5, 9), (10 * 3600 + 20 * 60 + 30) * 1000));
    c.SetInt(4, 1);
    c.SetText(5, "0x0A");
    c.SetText(7, "it's");
    // A null list sets no limit. Names are matched without case, and the exclude list wins over
    // the include list: "ok x t" without "t" leaves x and ok, in the order of the fields and not
    // of the list. The value 1/3 comes with eight decimals, and an empty longbinary as a bare 0x.
    struct {
        const char* include;
        const char* exclude;
        bool withNames;
        const char* names;
        const char* values;
    } cases[] = {
        {nullptr, nullptr, false, "id,name,x,d,ok,b,lb,t",
         "7,'O''Neil',0.33333333,'09.05.1945 10:20:30',1,0x0A00,0x,'it''s'"},
        {nullptr, "T", false, "id,name,x,d,ok,b,lb", "7,'O''Neil',0.33333333,'09.05.1945 10:20:30',1,0x0A00,0x"},
        {"id  name", nullptr, true, "id,name", "id=7,name='O''Neil'"},
        {"ok x t", "t", true, "x,ok", "x=0.33333333,ok=1"},
        {"nothing", nullptr, false, "", ""},
    };
    for (const auto& k : cases) {
        c.SetIncludeList(k.include);
        c.SetExcludeList(k.exclude);
        EXPECT_EQ(CString(c.GetFieldNamesText()), CString(k.names)) << (k.include ? k.include : "-");
        // withNames changes the values text alone; the list of names is the same either way.
        EXPECT_EQ(CString(c.GetValuesText(k.withNames)), CString(k.values)) << (k.include ? k.include : "-");
    }
}

// ---- A store that fails ----

TEST(DataCursor, AStoreThatFailsChangesNothing)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("c(n int)"), 0);
    c.GetRowStore().SetRowLimit(9);  // 100 rows resident: 6 a page in 17 slots
    const char* old = std::getenv("TMPDIR");
    // A copy, because setenv may make the pointer from getenv invalid.
    std::string saved = old ? old : "";
    // The spill file can't be created in a folder that does not exist, so the store fails once it
    // needs one.
    setenv("TMPDIR", "/nonexistent-folder-for-tests/", 1);
    int appended = 0;
    // The bound of 200 ends the loop even if the store never fails.
    while (appended < 200 && c.AppendBlank()) {
        c.SetInt(0, appended + 1);
        ++appended;
    }
    // 17 pages of 6 rows hold 102 rows, and row 103 is the first that would push a page out.
    EXPECT_EQ(appended, 102) << "the row past the resident pages needs the spill file";
    EXPECT_EQ(c.GetRecordCount(), 102);
    // The failed append leaves the cursor on the last good row, with its value readable.
    EXPECT_EQ(c.GetPosition(), 101);
    EXPECT_EQ(c.GetInt(0), 102);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // The failure is not final: with the folder back, the same append creates the spill file and
    // goes through.
    EXPECT_TRUE(c.AppendBlank());
    c.SetInt(0, 103);
    for (int i = 0; i < 103; ++i) {
        // Walking from the start needs the page that was pushed out, so this also reads back from
        // the file.
        c.Go(i);
        ASSERT_EQ(c.GetInt(0), i + 1);
    }
}

// ---- Millions of rows ----

// 400,000 rows of 100 bytes pass the 27,000,000-byte limit into paged mode;
// every row reads back and the resident memory stays near the limit (the
// 5,000,000-row case is in bench/cursor_bench.cpp).
TEST(DataCursor, RowsPastTheLimitSpillToDisk)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("big(n int, s char(95))"), 0);
    // The mark byte, 4 bytes of int and 95 of char. At 100 bytes a row the limit of 27,000,000 is
    // reached at 270,000 rows, which leaves about 130,000 for the file.
    ASSERT_EQ(c.GetRowSize(), 100);
    const int rows = 400000;
    int64_t before = ResidentBytes();
    int64_t peak = before;
    for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(c.AppendBlank()) << i;
        c.SetInt(0, i);
        c.SetInt(1, i * 7);
        // The memory is sampled once in 50,000 rows, since each sample opens and reads a file in
        // /proc.
        if (i % 50000 == 0) {
            int64_t now = ResidentBytes();
            peak = now > peak ? now : peak;
        }
    }
    EXPECT_TRUE(c.GetRowStore().IsPaged());
    // The rows that no longer fit the pages are in the spill file.
    const int64_t resident = int64_t{c.GetRowStore().GetPageCount()} * c.GetRowStore().GetRowsPerPage();
    // At least the rows beyond the resident ones, at 100 bytes each: about 13 MB.
    EXPECT_GE(c.GetRowStore().GetSpillHighWater(), (rows - resident) * 100);
    for (int i = 0; i < rows; ++i) {
        c.Go(i, false);
        ASSERT_EQ(c.GetInt(0), i);
        // The number is checked in each row and the text in eleven of them, which keeps the loop
        // short.
        if (i % 39999 == 0) {
            ASSERT_EQ(c.GetText(1), IntToString(i * 7)) << i;
        }
    }
    // Taken again after the read pass, which had to bring pages back from the file.
    int64_t after = ResidentBytes();
    peak = after > peak ? after : peak;
    std::printf("[ rss      ] before %lld MB, peak %lld MB, after %lld MB; spill file %lld MB\n",
                static_cast<long long>(before >> 20), static_cast<long long>(peak >> 20),
                static_cast<long long>(after >> 20), static_cast<long long>(c.GetRowStore().GetSpillHighWater() >> 20));
    // The pages hold as many rows as the block of 27 MB did; at most both
    // live at once, while the block is copied into the pages. (AddressSanitizer
    // keeps freed memory in quarantine and shadows all of it: the resident
    // size says nothing there.)
    const CursorRowStore& store = c.GetRowStore();
    EXPECT_LE(int64_t{store.GetPageCount()} * store.GetRowsPerPage() * 100, 27010000 + 4096);
#if !defined(__SANITIZE_ADDRESS__)
    // The block and the pages together come to about 54 MB; 80 MB leaves room for the rest of the
    // process.
    EXPECT_LT(peak - before, int64_t{80} << 20);
#endif
}

// ---- Databases ----

namespace {

void PrepareCursorSources()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a server that can't be reached is tried once and not again for each
    // test.
    done = true;
    OdbcSession pg(testsupport::PgConnect());
    ASSERT_TRUE(pg.connected()) << pg.error();
    // Row 1 has a value in each column and row 2 has NULL in each but the id. The 3,000 generated
    // rows have ids from 101, so a condition of id < 100 picks the first two alone. Dropping the
    // tables first lets the tests run again on the same server.
    for (const char* sql : {
             "DROP TABLE IF EXISTS dc_people",
             "CREATE TABLE dc_people (id integer, name varchar(20), note varchar(2000), memo text,"
             " amount double precision, big bigint, price numeric(10,2), small smallint, born timestamp,"
             " photo bytea, ok boolean)",
             "INSERT INTO dc_people VALUES (1, 'O''Neil', 'long note', 'memo', 1.5, 10000000000, 12.34, 3,"
             " '1945-05-09 10:20:30', '\\x0102ff', true)",
             "INSERT INTO dc_people VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
             "INSERT INTO dc_people SELECT g + 100, 'row' || g, NULL, NULL, g * 0.5, g, g, 1,"
             " timestamp '2020-01-01' + g * interval '1 minute', NULL, g % 2 = 0"
             " FROM generate_series(1, 3000) g",
             "DROP TABLE IF EXISTS dc_export",
             "CREATE TABLE dc_export (id integer, name varchar(20), x double precision, d timestamp,"
             " ok integer, b bytea, t text)",
         }) {
        auto r = pg.Run(sql);
        // An ASSERT leaves this function alone; SetUp goes on to open its connection.
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }
}

std::string SqliteFile()
{
    // One path for the whole run, so the cursor's connection and the plain ODBC session of a test
    // open the same file.
    static const std::string file = testsupport::TempDir() + "/cursor.sqlite";
    return file;
}

class DataCursorDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are made through a session of their own, before the connection under test is
        // opened.
        PrepareCursorSources();
        ASSERT_TRUE(pg.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << pg.GetErrorText().GetText();
    }
    CDatabase pg;
};

}  // namespace

TEST(DataCursorColumns, FieldWordsFollowTheSqlType)
{
    // Up to 1024, a char or binary column keeps its width in the row. Longer ones, and those
    // reported with size 0, become text or longbinary, whose values lie in the blob file. A bigint
    // becomes a double because an int field has just four bytes.
    struct {
        int sqlType;
        int32_t size;
        const char* word;
    } cases[] = {
        {SQL_NUMERIC, 10, "double"},
        {SQL_DECIMAL, 10, "double"},
        {SQL_FLOAT, 15, "double"},
        {SQL_REAL, 7, "double"},
        {SQL_DOUBLE, 15, "double"},
        {SQL_BIGINT, 19, "double"},
        {SQL_INTEGER, 10, "int"},
        {SQL_SMALLINT, 5, "int"},
        {SQL_TINYINT, 3, "int"},
        {9, 10, "datetime"},
        {SQL_TYPE_TIME, 8, "datetime"},
        {SQL_TYPE_TIMESTAMP, 23, "datetime"},
        {SQL_BIT, 1, "logical"},
        {SQL_LONGVARBINARY, 16, "longbinary"},
        {SQL_VARBINARY, 16, "binary(16)"},
        {SQL_BINARY, 1024, "binary(1024)"},
        {SQL_VARBINARY, 1025, "longbinary"},
        {SQL_VARBINARY, 0, "longbinary"},
        {SQL_LONGVARCHAR, 10, "text"},
        {SQL_VARCHAR, 2000, "text"},
        {SQL_VARCHAR, 1024, "char(1024)"},
        {SQL_CHAR, 1, "char(1)"},
        {SQL_WVARCHAR, 40, "char(40)"},
        {SQL_VARCHAR, 0, "text"},
        {-150, 20, "char(20)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CursorFieldWordForColumn(c.sqlType, c.size), CString(c.word)) << c.sqlType << " " << c.size;
}

TEST_F(DataCursorDb, QueryFieldsFollowTheColumns)
{
    CDataCursor c;
    ASSERT_TRUE(c.CreateFromQuery("SELECT id, name, note, memo, amount, big, price, small, born, photo, ok"
                                  " FROM dc_people WHERE id < 100 ORDER BY id",
                                  &pg))
        << c.GetErrorText().GetText();
    ASSERT_TRUE(c.IsOpen());
    ASSERT_EQ(c.GetRecordCount(), 2);
    // Loading leaves the cursor on the first row, not behind the last one appended.
    EXPECT_EQ(c.GetPosition(), 0);
    // A cursor field has no NULL: row 2 must read as an empty text, 0 or an empty date.
    struct {
        const char* name;
        int type;
        const char* first;
        const char* second;  // the NULL row
    } cases[] = {
        {"id", FIELD_INT, "1", "2"},
        {"name", FIELD_CHAR, "O'Neil", ""},
        {"note", FIELD_TEXT, "long note", ""},  // varchar(2000)
        {"memo", FIELD_TEXT, "memo", ""},
        {"amount", FIELD_DOUBLE, "1.5", "0"},
        {"big", FIELD_DOUBLE, "10000000000", "0"},
        {"price", FIELD_DOUBLE, "12.34", "0"},
        {"small", FIELD_INT, "3", "0"},
        {"born", FIELD_DATETIME, "1945-05-09 10:20:30.000", "0000-00-00 00:00:00.000"},
        {"photo", FIELD_LONGBINARY, "0102FF", ""},
    };
    for (const auto& k : cases) {
        int i = c.FindField(k.name);
        ASSERT_GE(i, 0) << k.name;
        EXPECT_EQ(c.GetFieldType(i), k.type) << k.name;
        c.Go(0);
        EXPECT_EQ(Show(c, i), k.first) << k.name;
        c.Go(1);
        EXPECT_EQ(Show(c, i), k.second) << k.name;
    }
    EXPECT_EQ(c.GetFieldWidth(c.FindField("name")), 20);
    // A boolean comes as a bit or as a char column, by the driver's settings.
    int ok = c.FindField("ok");
    c.Go(0);
    if (c.GetFieldType(ok) == FIELD_LOGICAL) {
        EXPECT_EQ(Show(c, ok), "FF");
    }
    // Room for the two rows and one more; what was reserved beyond that while loading is given
    // back.
    EXPECT_EQ(c.GetRowStore().GetBlockSize(), int64_t{3} * c.GetRowSize()) << "shrunk to fit";
}

TEST_F(DataCursorDb, NamelessAndRepeatedColumns)
{
    CDatabase lite;
    ASSERT_TRUE(lite.OpenEx(testsupport::SqliteConnect(SqliteFile()).c_str(), kOpenNoOdbcDialog));
    CDataCursor c;
    // A column without a name takes the name Expr, and its values must still reach that field.
    ASSERT_TRUE(c.CreateFromQuery("SELECT 5 AS \"\", 'x' AS b", &lite)) << c.GetErrorText().GetText();
    EXPECT_EQ(c.FindField("Expr"), 0);
    EXPECT_EQ(c.GetInt(0), 5) << "the column without a name fills Expr";

    // Both columns would be called Expr, so the check for unique names refuses the query. The
    // cursor, open until now, is left closed.
    EXPECT_FALSE(c.CreateFromQuery("SELECT 5 AS \"\", 6 AS \"\"", &lite));
    EXPECT_EQ(c.GetErrorCode(), -11);
    EXPECT_FALSE(c.IsOpen());
    // Field names are compared without case. PostgreSQL also folds the unquoted A to a, so both
    // columns arrive under one name.
    EXPECT_FALSE(c.CreateFromQuery("SELECT 1 AS a, 2 AS A", &pg));
    EXPECT_EQ(c.GetErrorCode(), -11);
    EXPECT_EQ(c.GetErrorText(), CString("Имена полей курсора должны быть уникальными"));

    // A varbinary(16) column becomes binary(16) where the driver reports it so.
    OdbcSession raw(testsupport::SqliteConnect(SqliteFile()));
    raw.Run("DROP TABLE IF EXISTS vb");
    ASSERT_TRUE(raw.Run("CREATE TABLE vb (v varbinary(16))").ok);
    ASSERT_TRUE(raw.Run("INSERT INTO vb VALUES (x'00ff')").ok);
    ASSERT_TRUE(c.CreateFromQuery("SELECT v FROM vb", &lite)) << c.GetErrorText().GetText();
    EXPECT_EQ(c.GetFieldType(0), FIELD_BINARY);
    EXPECT_EQ(c.GetFieldWidth(0), 16);
    // Two bytes of data and 14 zero bytes fill the 16, which makes 28 zero digits.
    EXPECT_EQ(Show(c, 0), "00FF" + std::string(28, '0'));
}

TEST_F(DataCursorDb, ListsAndEmptyResults)
{
    CDataCursor c;
    // The include list chooses columns without setting their order: id stays first, as in the
    // query.
    EXPECT_TRUE(c.CreateFromQuery("SELECT id, name, amount FROM dc_people WHERE id = 1", &pg, "amount ID", "name"));
    ASSERT_EQ(c.GetFieldCount(), 2);
    EXPECT_STREQ(c.GetFieldInfo(0)->name, "id");
    EXPECT_STREQ(c.GetFieldInfo(1)->name, "amount");
    // Leaving out the single column is no error: the call succeeds but creates no cursor.
    EXPECT_TRUE(c.CreateFromQuery("SELECT id FROM dc_people", &pg, nullptr, "id"));
    EXPECT_FALSE(c.IsOpen()) << "no column takes part";
    // A query without rows still describes its columns, so the cursor opens with no records.
    EXPECT_TRUE(c.CreateFromQuery("SELECT id FROM dc_people WHERE id < 0", &pg));
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(c.GetRecordCount(), 0);
}

TEST_F(DataCursorDb, FailingQueriesKeepTheTextAndTheSql)
{
    CDataCursor c;
    EXPECT_FALSE(c.CreateFromQuery("SELECT nothing FROM dc_missing", &pg));
    EXPECT_FALSE(c.IsOpen());
    // The driver's own message is kept, and it names the missing table.
    EXPECT_NE(std::strstr(c.GetErrorText().GetText(), "dc_missing"), nullptr) << c.GetErrorText().GetText();
    EXPECT_EQ(c.GetLastSQL(), CString("SELECT nothing FROM dc_missing"));
    EXPECT_FALSE(c.CreateFromQuery("SELECT 1", nullptr));

    // A load that succeeds starts the kept texts afresh: the SQL checked below holds the two
    // failed appends and nothing of the queries above.
    ASSERT_TRUE(c.CreateFromQuery("SELECT id FROM dc_people WHERE id = 1", &pg));
    EXPECT_FALSE(c.AppendFromQuery("SELECT nope1 FROM dc_people", &pg));
    EXPECT_FALSE(c.AppendFromQuery("SELECT nope2 FROM dc_people", &pg));
    std::string error = c.GetErrorText().GetText();
    // Each failed append adds a line to the error text and to the SQL, so the first failure can
    // still be read after the second.
    EXPECT_NE(error.find("nope1"), std::string::npos) << error;
    EXPECT_NE(error.find("\r\n"), std::string::npos) << "a second line";
    EXPECT_NE(error.find("nope2"), std::string::npos) << error;
    EXPECT_EQ(c.GetLastSQL(), CString("SELECT nope1 FROM dc_people\r\nSELECT nope2 FROM dc_people"));
    EXPECT_EQ(c.GetRecordCount(), 1) << "nothing lost";
}

TEST_F(DataCursorDb, AppendCarriesDatesAndLeavesMissingColumnsBlank)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("c(id int, born datetime, extra char(3))"), 0);
    // The columns come in another order than the cursor's fields, so they have to be matched by
    // name.
    ASSERT_TRUE(c.AppendFromQuery("SELECT born, id FROM dc_people WHERE id IN (1, 101) ORDER BY id", &pg));
    ASSERT_EQ(c.GetRecordCount(), 2);
    c.Go(0);
    EXPECT_EQ(Show(c, 1), "1945-05-09 10:20:30.000");
    EXPECT_EQ(Show(c, 2), "");
    c.Go(1);
    EXPECT_EQ(Show(c, 0), "101");
    // Id 101 is the first generated row, one minute after the start of 2020.
    EXPECT_EQ(Show(c, 1), "2020-01-01 00:01:00.000");
}

TEST_F(DataCursorDb, ExportWritesInsertBatches)
{
    CDataCursor c;
    ASSERT_EQ(c.Create("c(id int, name char(20), x double, d datetime, ok logical, b binary(2), t text, skip int)"), 0);
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(c.AppendBlank());
        c.SetInt(0, i);
        c.SetText(1, i == 0 ? "O'Neil" : "Иванов");
        // Eighths are exact in binary, so the sum below can be compared as text: 300 + 25 * 0.125
        // = 303.125.
        c.SetDouble(2, i + 0.125);
        // The minutes come from the row number: row 1 holds 00:01:30.
        c.SetDateTime(3, CDateTime(MakeDate(1945, 5, 9), (i * 60 + 30) * 1000));
        c.SetInt(4, i % 2);
        c.SetText(5, "0xAB01");
        c.SetText(6, "текст");
    }
    // The system's connections read dates day first.
    ASSERT_TRUE(pg.ExecuteSQL("SET DATEFORMAT dmy")) << pg.GetErrorText().GetText();
    // A second connection, which sees the exported rows only once they are committed.
    OdbcSession check(testsupport::PgConnect());
    // The size of a batch must not change what arrives, from the smallest to one far above the 25
    // rows.
    for (int batch : {1, 300, 100000}) {
        ASSERT_TRUE(check.Run("DELETE FROM dc_export").ok);
        // The table has no column named skip, so that field has to be left out. The binary field b
        // is left out as well.
        ASSERT_TRUE(c.ExportToDatabase("dc_export", &pg, batch, nullptr, "skip b")) << c.GetErrorText().GetText();
        auto r = check.Run("SELECT count(*), sum(id), min(name), sum(x), sum(ok) FROM dc_export");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.rows[0][0], "25");
        // The numbers 0 to 24 add up to 300, and twelve of them are odd, which gives the sum of
        // ok.
        EXPECT_EQ(r.rows[0][1], "300");
        EXPECT_EQ(r.rows[0][2], "O'Neil");
        EXPECT_EQ(r.rows[0][3], "303.125");
        EXPECT_EQ(r.rows[0][4], "12");
    }
    auto r = check.Run("SELECT d, t FROM dc_export WHERE id = 1");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows[0][0], "1945-05-09 00:01:30");
    EXPECT_EQ(r.rows[0][1], "текст");

    EXPECT_FALSE(c.ExportToDatabase("dc_no_such_table", &pg, 100, nullptr, "b"));
    EXPECT_NE(std::strstr(c.GetErrorText().GetText(), "dc_no_such_table"), nullptr) << c.GetErrorText().GetText();
    // The failed statement is kept. Its column list follows the fields and leaves out b, the one
    // excluded here.
    EXPECT_NE(std::strstr(c.GetLastSQL().GetText(), "INSERT INTO dc_no_such_table(id,name,x,d,ok,t,skip)"), nullptr);
    CDataCursor closed;
    EXPECT_FALSE(closed.ExportToDatabase("dc_export", &pg, 100));
}

// ---- Local tables ----

TEST(DataCursorTable, CreateFromTableSizesFieldsByTheLongestValue)
{
    std::string path = testsupport::TempDir() + "/source";
    CTable t;
    ASSERT_EQ(
        t.Create((path + "(name char, note text, n int, x double, d datetime, ok logical, b binary)").c_str(), true),
        0);
    // Much longer than the 12 bytes of a text field, so it has to come back whole from the blob
    // file.
    std::string longText(1500, 'z');
    struct {
        const char* name;
        const char* note;
        int n;
        const char* bytes;
    } rows[] = {{"ab", "", 1, "0x01"}, {"abcdef", longText.c_str(), 2, "0x010203"}, {"", "x", 3, ""}};
    for (const auto& r : rows) {
        CRecord& rec = t.GetRecord();
        // The table has one record buffer for all its rows; clearing it keeps the values of the
        // row before out of the next.
        rec.ClearValues();
        rec.SetText(0, r.name);
        rec.SetText(1, r.note);
        rec.SetInt(2, r.n);
        rec.SetDouble(3, r.n + 0.5);
        rec.SetDateTime(4, CDateTime(MakeDate(2000, 1, r.n), 0));
        rec.SetInt(5, r.n == 2);
        CBinary b(r.bytes);
        rec.SetBinary(6, b);
        ASSERT_GE(t.Append(false), 0);
    }
    CDataCursor c;
    ASSERT_TRUE(c.CreateFromTable(t)) << c.GetErrorText().GetText();
    EXPECT_EQ(WaitForSingleObject(c.GetOpenEvent(), 0), WAIT_OBJECT_0);
    // The table's char and binary fields were defined without a width, so the longest stored value
    // sets it: "abcdef" gives 6 and 0x010203 gives 3. The other types have fixed widths.
    struct {
        int type;
        int width;
    } fields[] = {{FIELD_CHAR, 6},     {FIELD_TEXT, 12},   {FIELD_INT, 4},   {FIELD_DOUBLE, 8},
                  {FIELD_DATETIME, 8}, {FIELD_LOGICAL, 1}, {FIELD_BINARY, 3}};
    ASSERT_EQ(c.GetFieldCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(c.GetFieldType(i), fields[i].type) << i;
        EXPECT_EQ(c.GetFieldWidth(i), fields[i].width) << i;
    }
    ASSERT_EQ(c.GetRecordCount(), 3);
    c.Go(1);
    EXPECT_EQ(Show(c, 0), "abcdef");
    EXPECT_EQ(Show(c, 1), longText);
    EXPECT_EQ(Show(c, 2), "2");
    EXPECT_EQ(Show(c, 3), "2.5");
    EXPECT_EQ(Show(c, 4), "2000-01-02 00:00:00.000");
    EXPECT_EQ(Show(c, 5), "FF");
    EXPECT_EQ(Show(c, 6), "010203");

    // Appending matches fields by name.
    CDataCursor d;
    // Names match without case and in any order. The field other has no partner and stays blank,
    // and "abcdef" is cut to the three letters of NAME.
    ASSERT_EQ(d.Create("c(N int, other char(3), NAME char(3))"), 0);
    ASSERT_TRUE(d.AppendFromTable(t));
    ASSERT_EQ(d.GetRecordCount(), 3);
    d.Go(1);
    EXPECT_EQ(Show(d, 0), "2");
    EXPECT_EQ(Show(d, 1), "");
    EXPECT_EQ(Show(d, 2), "abc");

    CDataCursor closed;
    EXPECT_FALSE(closed.AppendFromTable(t));
    CTable notOpen;
    // A table that is not open makes the call fail, and the cursor, open until now, is left
    // closed.
    EXPECT_FALSE(c.CreateFromTable(notOpen));
    EXPECT_FALSE(c.IsOpen());
}
