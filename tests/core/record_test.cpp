// CRecord: descriptors, conversions of the setters, packing, unpacking of
// damaged images, bindings and SQL value lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/tables/record.h"
#include "core/value/evalvalue.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one column descriptor. Init() runs first, so the name and type set afterwards are what
// remain. strcpy has no bound, so the name with its NUL must fit the descriptor's name array.
TableFieldDescriptor Field(const char* name, int type)
{
    TableFieldDescriptor d;
    d.Init();
    std::strcpy(d.name, name);
    d.type = static_cast<int16_t>(type);
    return d;
}

// The assertion leaves only this helper when the descriptors are refused, and the calling test
// carries on. The record takes its field order from the vector, so index 0 in the tests is the
// first Field() listed.
void MakeRecord(CRecord& r, const std::vector<TableFieldDescriptor>& fields)
{
    ASSERT_TRUE(r.SetDescriptors(fields.data(), static_cast<int>(fields.size())));
}

// GetImage(false, n) packs the current values and reports the length through n. The bytes are
// copied out, so the result can be compared whatever the record does later.
Bytes Image(CRecord& r)
{
    int n = 0;
    const uint8_t* p = r.GetImage(false, n);
    return Bytes(p, p + n);
}

// Returns the stored bytes of one field. For a binary field they start with a four-byte length,
// low byte first, so two bytes 5, 6 read as 2, 0, 0, 0, 5, 6.
Bytes Value(CRecord& r, int i)
{
    const uint8_t* p = r.GetValueBuffer(i, -1);
    return Bytes(p, p + r.GetValueSize(i));
}

// Reads up to the first NUL, so it suits only character and text fields.
std::string Text(CRecord& r, int i)
{
    return reinterpret_cast<const char*>(r.GetValueBuffer(i, -1));
}

TEST(Record, DescriptorLayoutAndFixedSizes)
{
    EXPECT_EQ(sizeof(TableFieldDescriptor), 140u);
    TableFieldDescriptor d = Field("abc", FIELD_BINARY);
    d.nullFlag = 1;
    const uint8_t* b = d.Bytes();
    // The stored length is 138, two less than the structure's 140 bytes. Bytes() starts at the
    // name, and the offsets checked below count from there.
    EXPECT_EQ(d.length, 138);
    EXPECT_EQ(b[0], 'a');
    // The type is a 16-bit word, so its low byte, here 7 for FIELD_BINARY, comes first.
    EXPECT_EQ(b[128], 7);  // type at 128
    EXPECT_EQ(b[133], 1);  // null flag at 133
    // A size of 0 marks the types whose values vary in length: character, text and both binary
    // types.
    struct {
        int type, size;
    } cases[] = {{FIELD_CHAR, 0},
                 {FIELD_INT, 4},
                 {FIELD_FLOAT, 8},
                 {FIELD_DATETIME, 8},
                 {FIELD_LOGICAL, 1},
                 {FIELD_TEXT, 0},
                 {FIELD_BINARY, 0},
                 {8, 8},
                 {9, 4},
                 {FIELD_DATETIME2, 8},
                 {FIELD_DOUBLE, 8},
                 {FIELD_LONGBINARY, 0}};
    for (auto c : cases)
        EXPECT_EQ(CRecord::FixedValueSize(c.type), c.size) << c.type;
}

TEST(Record, PacksEmptyValuesToTheirMinimalImage)
{
    CRecord r;
    MakeRecord(r, {Field("a", FIELD_INT), Field("b", FIELD_TEXT), Field("c", FIELD_BINARY)});
    r.SetInt(0, 7);
    // One mark byte, a blank for a live record, then four bytes of int, a lone NUL for the empty
    // text and a zero length word for the empty binary: 1 + 4 + 1 + 4 = 10 bytes.
    EXPECT_EQ(Image(r), (Bytes{0x20, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
    r.SetDeleted();
    r.SetText(1, "xy");
    r.SetBinary(2, CBinary("\x01\x02", 2));
    // The deletion mark turns the blank into '*' and survives the setters called after it. The
    // text now takes 3 bytes with its NUL and the binary 4 + 2, so the image is 14 bytes long.
    EXPECT_EQ(Image(r), (Bytes{'*', 7, 0, 0, 0, 'x', 'y', 0, 2, 0, 0, 0, 1, 2}));
}

TEST(Record, FindFieldIgnoresCaseOfLatinAndCyrillicNames)
{
    CRecord r;
    MakeRecord(r, {Field("Code", FIELD_INT), Field("СУММА", FIELD_DOUBLE)});
    EXPECT_EQ(r.FindField("сумма"), 1);
    EXPECT_EQ(r.FindField("CODE"), 0);
    // A name must match in full; a leading part of it finds nothing.
    EXPECT_EQ(r.FindField("сумм"), -1);
    EXPECT_EQ(r.FindField(nullptr), -1);
}

TEST(Record, LogicalFromText)
{
    CRecord r;
    MakeRecord(r, {Field("f", FIELD_LOGICAL)});
    const char* truths[] = {"да", "Да", "истина", "Y", "yes", "t", "True", "1"};
    // Text that is not recognised as true counts as false, and so does the empty text. Blanks are
    // not skipped: " 1" is false although "1" is true.
    const char* falsehoods[] = {"J", "0", "нет", "", "false", " 1"};
    for (const char* t : truths) {
        r.SetText(0, t);
        EXPECT_EQ(Value(r, 0), Bytes{1}) << t;
    }
    for (const char* t : falsehoods) {
        r.SetText(0, t);
        EXPECT_EQ(Value(r, 0), Bytes{0}) << t;
    }
}

TEST(Record, SettersConvertToTheFieldType)
{
    CRecord r;
    MakeRecord(r, {Field("c", FIELD_CHAR), Field("i", FIELD_INT), Field("d", FIELD_DOUBLE), Field("b", FIELD_BINARY),
                   Field("t", FIELD_DATETIME), Field("l", FIELD_LOGICAL)});
    r.SetInt(0, 42);
    EXPECT_EQ(Text(r, 0), "42");
    r.SetDouble(0, 1.5);
    EXPECT_EQ(Text(r, 0), "1.5");
    // The fraction is cut off towards zero, not rounded: 2.9 gives 2 and -2.9 gives -2, which is
    // FE FF FF FF in memory.
    r.SetDouble(1, 2.9);
    EXPECT_EQ(Value(r, 1), (Bytes{2, 0, 0, 0}));
    r.SetDouble(1, -2.9);
    EXPECT_EQ(Value(r, 1), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    // Conversion stops at the first character that is not part of the number, so "-17x" stores
    // -17, or EF FF FF FF.
    r.SetText(1, "-17x");
    EXPECT_EQ(Value(r, 1), (Bytes{0xEF, 0xFF, 0xFF, 0xFF}));
    // A comma is accepted as the decimal separator.
    r.SetText(2, "3,25");
    double d;
    std::memcpy(&d, r.GetValueBuffer(2), 8);
    EXPECT_EQ(d, 3.25);
    // Text put into a binary field is stored as an int, not as characters: 258 is 0x102, hence a
    // length of 4 and then 2, 1, 0, 0.
    r.SetText(3, "258");
    EXPECT_EQ(Value(r, 3), (Bytes{4, 0, 0, 0, 2, 1, 0, 0}));
    r.SetInt(3, -1);
    EXPECT_EQ(Value(r, 3), (Bytes{4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    // A double into a binary field keeps all 8 bytes.
    r.SetDouble(3, 1.0);
    EXPECT_EQ(Value(r, 3), (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

    // A double into a date: Julian day number and fraction of the day.
    uint32_t day = MakeDate(1945, 5, 9);
    // The fraction 0.75 of a day is 18 hours, which the time check below expects.
    r.SetDouble(4, DateToJulian(day) + 0.75);
    CDateTime t;
    std::memcpy(&t, r.GetValueBuffer(4), 8);
    EXPECT_EQ(t.date, day);
    EXPECT_EQ(t.time, 18 * kMsPerHour);

    // An int into a date sets the date word and keeps the time.
    r.SetInt(4, static_cast<int32_t>(MakeDate(2001, 2, 3)));
    std::memcpy(&t, r.GetValueBuffer(4), 8);
    EXPECT_EQ(t.date, MakeDate(2001, 2, 3));
    EXPECT_EQ(t.time, 18 * kMsPerHour);

    CDateTime when(MakeDate(2024, 12, 31), 10 * kMsPerHour);
    // An int field receives the date word alone: day 31, month 12, then the year 2024 as 0x07E8,
    // low byte first. The time is lost.
    r.SetDateTime(1, when);
    EXPECT_EQ(Value(r, 1), (Bytes{31, 12, 0xE8, 0x07}));
    // A logical field looks at the time part only: 10 o'clock gives 1, while the same date at
    // midnight gives 0.
    r.SetDateTime(5, when);
    EXPECT_EQ(Value(r, 5), Bytes{1});
    r.SetDateTime(5, CDateTime(MakeDate(2024, 12, 31), 0));
    EXPECT_EQ(Value(r, 5), Bytes{0});

    // A binary value only goes into binary fields.
    EXPECT_FALSE(r.SetBinary(0, CBinary("zz", 2)));
    // The refused call leaves the field as it was, still "1.5" from the earlier SetDouble.
    EXPECT_EQ(Text(r, 0), "1.5");
}

TEST(Record, SetFromValueDispatchesOnTheValueType)
{
    CRecord r;
    MakeRecord(r, {Field("c", FIELD_CHAR), Field("i", FIELD_INT), Field("b", FIELD_BINARY)});
    CEvalValue v;
    // The same value object is reused throughout. Each of its setters changes its type, and that
    // type decides which conversion the record applies.
    r.SetFromValue(0, v.SetDouble(0.5));
    EXPECT_EQ(Text(r, 0), "0.5");
    r.SetFromValue(0, v.SetString("текст"));
    EXPECT_EQ(Text(r, 0), "текст");
    r.SetFromValue(1, v.SetLogical(1));
    EXPECT_EQ(Value(r, 1), (Bytes{1, 0, 0, 0}));
    r.SetFromValue(1, v.SetShort(-1));  // a short reads back zero-extended
    EXPECT_EQ(Value(r, 1), (Bytes{0xFF, 0xFF, 0, 0}));
    r.SetFromValue(2, v.SetBytes("\x05\x06", 2));
    EXPECT_EQ(Value(r, 2), (Bytes{2, 0, 0, 0, 5, 6}));
    CEvalValue empty;
    // A value that was never set is refused, and the field keeps the 65535 stored from the short
    // above.
    EXPECT_FALSE(r.SetFromValue(1, empty));
    EXPECT_EQ(Value(r, 1), (Bytes{0xFF, 0xFF, 0, 0}));
}

TEST(Record, UnpackRoundTripsAndRefusesFieldsPastTheStoredLength)
{
    CRecord r;
    MakeRecord(r, {Field("a", FIELD_INT), Field("b", FIELD_TEXT), Field("c", FIELD_BINARY)});
    // The fields follow the mark byte without gaps, so "whole" is 1 + 4 + 2 + 4 + 1 = 12 bytes.
    // The cut images each end inside a different part. A length word of 0x7FFFFFFF would overflow
    // an int if simply added to the current offset.
    struct Case {
        const char* what;
        Bytes image;
        bool ok;
    } cases[] = {
        {"whole", {' ', 7, 0, 0, 0, 'x', 0, 1, 0, 0, 0, 9}, true},
        {"trailing bytes are insignificant", {'*', 7, 0, 0, 0, 'x', 0, 1, 0, 0, 0, 9, 0xAA}, true},
        {"int cut", {' ', 7, 0}, false},
        {"text without its NUL", {' ', 7, 0, 0, 0, 'x', 'y'}, false},
        {"binary length past the end", {' ', 7, 0, 0, 0, 0, 5, 0, 0, 0, 1}, false},
        {"negative binary length", {' ', 7, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"binary length at the int limit", {' ', 7, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, false},
        {"binary length word cut", {' ', 7, 0, 0, 0, 0, 1, 0}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        // Known old values are set before each image, so that a field left untouched by Unpack
        // would show up as 99 or "old".
        r.SetInt(0, 99);
        r.SetText(1, "old");
        int n = static_cast<int>(c.image.size());
        // With true, GetImage hands out a buffer for n stored bytes, to be filled before Unpack(n)
        // reads it.
        uint8_t* buffer = r.GetImage(true, n);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n)
            std::memcpy(buffer, c.image.data(), n);
        EXPECT_EQ(r.Unpack(n), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(Value(r, 0), (Bytes{7, 0, 0, 0})) << c.what;
            EXPECT_EQ(Text(r, 1), "x") << c.what;
            EXPECT_EQ(Value(r, 2), (Bytes{1, 0, 0, 0, 9})) << c.what;
            EXPECT_EQ(r.IsDeleted(), c.image[0] == '*') << c.what;
        } else {
            // A refused image leaves no partial record: the int reads 0 even where its four bytes
            // were intact, as in the text without its NUL.
            EXPECT_EQ(Value(r, 0), (Bytes{0, 0, 0, 0})) << c.what;
            EXPECT_EQ(Text(r, 1), "") << c.what;
        }
    }
}

TEST(Record, BindingsCopyBothWaysForEveryType)
{
    CRecord r;
    MakeRecord(r, {Field("c", FIELD_CHAR), Field("i", FIELD_INT), Field("d", FIELD_FLOAT), Field("t", FIELD_DATETIME),
                   Field("l", FIELD_LOGICAL), Field("b", FIELD_BINARY)});
    CString c;
    int32_t i = 0;
    double d = 0;
    CDateTime t;
    uint8_t l = 0;
    CBinary b;
    // The pointers are passed as void*, so each variable's type must match the field at the same
    // index.
    void* vars[] = {&c, &i, &d, &t, &l, &b};
    // The call returns the pointer bound before, which is null on the first binding.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.SetVariablePointer(k, vars[k]), nullptr);
    EXPECT_EQ(r.SetVariablePointer(6, &i), nullptr);  // out of range: no change

    r.SetText(0, "abc");
    r.SetInt(1, 5);
    r.SetDouble(2, 2.5);
    r.SetDateTime(3, CDateTime(MakeDate(2020, 2, 29), 1000));
    r.SetInt(4, 1);
    // As in the setter test, text goes into a binary field as an int, so the bound binary gets 4
    // bytes beginning with 7.
    r.SetText(5, "7");
    r.CopyAllToVariables();
    EXPECT_STREQ(c.GetText(), "abc");
    EXPECT_EQ(i, 5);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(t.date, MakeDate(2020, 2, 29));
    EXPECT_EQ(t.time, 1000);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(b.GetLength(), 4);
    EXPECT_EQ(b.GetByteAt(0), 7);

    c = "longer text";
    i = -3;
    d = -0.5;
    t = CDateTime(MakeDate(1999, 1, 2), 0);
    l = 0;
    b.Assign("\x01\x02\x03", 3);
    r.CopyAllFromVariables();
    // The image follows the field order: mark, 12 bytes of text with NUL, -3, -0.5, the date
    // 2.1.1999 (0x07CF) with a zero time, the logical 0, then length 3 and its bytes, 41 in all.
    EXPECT_EQ(Image(r), (Bytes{' ',  'l',  'o',  'n', 'g', 'e', 'r', ' ', 't', 'e',  'x',  't', 0, 0xFD,
                               0xFF, 0xFF, 0xFF, 0,   0,   0,   0,   0,   0,   0xE0, 0xBF, 2,   1, 0xCF,
                               7,    0,    0,    0,   0,   0,   3,   0,   0,   0,    1,    2,   3}));

    r.ClearValues();  // cleared values reach the variables
    EXPECT_STREQ(c.GetText(), "");
    EXPECT_EQ(i, 0);
    EXPECT_EQ(b.GetLength(), 0);
}

TEST(Record, BoundEvalValuesKeepTheirPayloadAddress)
{
    CRecord r;
    MakeRecord(r, {Field("c", FIELD_TEXT), Field("i", FIELD_INT), Field("d", FIELD_DOUBLE), Field("t", FIELD_DATETIME),
                   Field("l", FIELD_LOGICAL), Field("b", FIELD_BINARY)});
    CEvalValue v[6];
    const int32_t types[] = {kEvalString, kEvalLong, kEvalDouble, kEvalDate, kEvalLogical, kEvalBinary};
    void* storage[6];
    for (int k = 0; k < 6; ++k) {
        // BindValue must give the value the type of its field, whatever it held before; the int is
        // there to be replaced.
        v[k].SetInt(123);
        r.BindValue(k, &v[k]);
        EXPECT_EQ(v[k].GetType(), types[k]) << k;
        storage[k] = r.GetVariablePointer(k);
        ASSERT_NE(storage[k], nullptr);
    }
    r.SetText(0, "x");
    r.SetInt(1, 9);
    r.SetDouble(2, 0.25);
    r.SetDateTime(3, CDateTime(MakeDate(2000, 1, 1), 0));
    r.SetInt(4, 1);
    r.SetText(5, "1");
    r.CopyAllToVariables();
    EXPECT_STREQ(v[0].GetText(), "x");
    EXPECT_EQ(v[1].GetInt(), 9);
    EXPECT_EQ(v[2].GetDouble(), 0.25);
    EXPECT_EQ(v[3].GetDate().date, MakeDate(2000, 1, 1));
    EXPECT_TRUE(v[4].IsTrue());
    EXPECT_EQ(v[5].GetBinary()->GetLength(), 4);

    // Setting a value of the same type writes into the bound storage.
    v[0].SetString("через значение");
    v[1].SetInt(-4);
    r.CopyAllFromVariables();
    EXPECT_EQ(Text(r, 0), "через значение");
    EXPECT_EQ(Value(r, 1), (Bytes{0xFC, 0xFF, 0xFF, 0xFF}));
    // The record keeps these raw addresses, so a value that moved its payload would leave it with
    // a stale pointer.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.GetVariablePointer(k), storage[k]);
}

TEST(Record, AssignCopiesDeeplyButNotTheLists)
{
    CRecord a;
    MakeRecord(a, {Field("n", FIELD_INT), Field("s", FIELD_TEXT)});
    a.SetInt(0, 1);
    a.SetText(1, "first");
    a.SetExcludeFields("n");
    CRecord b;
    b.Assign(a);
    // Changing the source after the copy shows that the two records share no text buffer.
    a.SetText(1, "changed");
    EXPECT_EQ(Text(b, 1), "first");
    EXPECT_EQ(b.GetFieldCount(), 2);
    EXPECT_STREQ(b.GetFieldInfo(1)->name, "s");
    // The exclude list stayed with a, so b still names both fields.
    EXPECT_EQ(b.GetFieldNameList(), "n,s");
    EXPECT_EQ(a.GetFieldNameList(), "s");
}

TEST(Record, ValueListsForSql)
{
    CRecord r;
    MakeRecord(r, {Field("a", FIELD_INT), Field("b", FIELD_CHAR), Field("c", FIELD_LOGICAL)});
    r.SetInt(0, 1);
    r.SetText(1, "  O'Neil ");
    r.SetInt(2, 1);
    // Surrounding blanks are trimmed from character values and an inner quote is doubled, so the
    // text stays one SQL literal.
    EXPECT_EQ(r.GetValueList(false), "1,'O''Neil',1");
    EXPECT_EQ(r.GetValueList(true), "a=1,b='O''Neil',c=1");
    EXPECT_EQ(r.GetFieldNameList(), "a,b,c");
    // A null or blank list means no restriction. Names are separated by one or more blanks and
    // compared whole and without case, so "ab" selects neither a nor b. Exclusion wins over
    // inclusion, and output keeps the record's field order: "c a" gives a,c.
    struct {
        const char *include, *exclude, *values, *names;
    } cases[] = {
        {nullptr, "a", "'O''Neil',1", "b,c"},    {nullptr, "A  c", "'O''Neil'", "b"},
        {"c a", nullptr, "1,1", "a,c"},          {"a b", "B", "1", "a"},
        {"  ", "   ", "1,'O''Neil',1", "a,b,c"}, {"ab", nullptr, "", ""},
    };
    for (auto c : cases) {
        r.SetIncludeFields(c.include);
        r.SetExcludeFields(c.exclude);
        EXPECT_EQ(r.GetValueList(false), c.values) << c.values;
        EXPECT_EQ(r.GetFieldNameList(), c.names) << c.names;
    }
}

TEST(Record, SqlTextsOfEveryType)
{
    CRecord r;
    MakeRecord(r, {Field("t", FIELD_DATETIME), Field("d", FIELD_DOUBLE), Field("b", FIELD_BINARY),
                   Field("x", FIELD_LONGBINARY), Field("e", FIELD_TEXT)});
    // Four-digit years, so that 1945 is not read as 2045.
    r.SetDateTime(0, CDateTime(MakeDate(1945, 3, 5), 10 * kMsPerHour + 20 * kMsPerMinute + 30 * kMsPerSecond));
    r.SetDouble(1, -1.5);
    r.SetBinary(2, CBinary("\x00\xAB", 2));
    // Doubles are written with eight decimals and binary data as hex digits after 0x, zero bytes
    // included. An empty binary becomes '' like an empty text.
    EXPECT_EQ(r.GetValueList(false), "'05.03.1945 10:20:30',-1.50000000,0x00AB,'',''");
}

}  // namespace
