// One table of texts and doubles run through every place that turns them
// into integers, numbers and logical values: the conversions themselves,
// local table records, data cursors, record sets on SQLite and the
// language's values. Out-of-range texts are held to the 32-bit range
// everywhere.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/record.h"
#include "core/text/conversions.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "support/pg_cluster.h"

namespace {

// One text and what each kind of conversion must make of it. The two logical columns follow
// different rules: "42" is false in a logical field, because its first character is 4, but true as
// a value of the language.
struct TextCase {
    const char* text;
    // The leading whole number, held to the 32-bit range: "2147483648" gives INT32_MAX.
    int32_t integer;
    double number;
    bool fieldTrue;  // stored into a logical field: the first character decides
    bool valueTrue;  // a text value of the language
};

// Leading blanks are skipped and a tail that is no number is ignored, so "  -17abc" gives -17. The
// integer and the double may stop at different places: "1e3" is 1 as an integer and 1000 as a
// double, and "1,5" is 1 and 1.5, the comma serving as a decimal point.
const TextCase kTexts[] = {
    {"42", 42, 42, false, true},
    {"  -17abc", -17, -17, false, true},
    {"+5", 5, 5, false, true},
    {"1", 1, 1, true, true},
    {"12abc", 12, 12, true, true},
    {" 1", 1, 1, false, true},
    {"0", 0, 0, false, false},
    {"", 0, 0, false, false},
    {"abc", 0, 0, false, false},
    {"Yes", 0, 0, true, true},
    {"true", 0, 0, true, true},
    {"false", 0, 0, false, false},
    {"да", 0, 0, true, true},
    {"Истина", 0, 0, true, true},
    {"0.5", 0, 0.5, false, false},
    {"1,5", 1, 1.5, true, true},
    {"1e3", 1, 1000, true, true},
    {"2147483647", INT32_MAX, 2147483647.0, false, true},
    {"2147483648", INT32_MAX, 2147483648.0, false, true},
    {"4294967296", INT32_MAX, 4294967296.0, false, true},
    {"99999999999", INT32_MAX, 99999999999.0, false, true},
    {"-2147483648", INT32_MIN, -2147483648.0, false, true},
    {"-99999999999", INT32_MIN, -99999999999.0, false, true},
};

// A double and the integer expected from it: the fraction is dropped, and what lies outside the
// range goes to the nearest limit.
struct DoubleCase {
    double x;
    int32_t integer;
};

// 2.9 and -2.9 together rule out both rounding and flooring. The large values, infinities and NaN
// need rows of their own because a plain C++ cast of them to int32_t is undefined.
const DoubleCase kDoubles[] = {
    {2.9, 2},
    {-2.9, -2},
    {0.0, 0},
    {2147483647.5, INT32_MAX},
    {1e10, INT32_MAX},
    {-1e10, INT32_MIN},
    {std::numeric_limits<double>::infinity(), INT32_MAX},
    {-std::numeric_limits<double>::infinity(), INT32_MIN},
    {std::numeric_limits<double>::quiet_NaN(), 0},
};

TableFieldDescriptor Field(const char* name, int type)
{
    TableFieldDescriptor d;
    // Init comes first, as the name and type set below must stand over what it fills in.
    d.Init();
    std::strcpy(d.name, name);
    d.type = static_cast<int16_t>(type);
    return d;
}

// Copies the field's stored bytes, so T must be the type the field is kept in: int32_t, double, or
// uint8_t for a logical. memcpy asks no alignment of the buffer.
template <typename T>
T Read(CRecord& r, int i)
{
    T v{};
    std::memcpy(&v, r.GetValueBuffer(i, -1), sizeof v);
    return v;
}

// An SQL literal of a text.
std::string Quoted(const char* text)
{
    // A quote inside the text is doubled, as SQL requires: it's becomes 'it''s'.
    std::string s = "'";
    for (const char* p = text; *p; ++p) {
        s += *p;
        if (*p == '\'')
            s += '\'';
    }
    return s + "'";
}

TEST(Conversions, TextsGiveTheSameValuesEverywhere)
{
    CRecord record;
    // The order here and in the cursor's definition below gives the indexes 0, 1 and 2 that the
    // loop uses.
    const TableFieldDescriptor fields[] = {Field("i", FIELD_INT), Field("d", FIELD_DOUBLE), Field("l", FIELD_LOGICAL)};
    ASSERT_TRUE(record.SetDescriptors(fields, 3));
    CDataCursor cursor;
    ASSERT_EQ(cursor.Create("c(i int, d double, l logical)"), 0);
    ASSERT_TRUE(cursor.AppendBlank());
    CDatabase lite;
    ASSERT_TRUE(
        lite.OpenEx(testsupport::SqliteConnect(testsupport::TempDir() + "/c.sqlite").c_str(), kOpenNoOdbcDialog));
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.text);
        // The bare functions are checked first: if they pass and a later check fails, the fault
        // lies in the container and not in the conversion.
        EXPECT_EQ(TextToInt(c.text), c.integer);
        EXPECT_EQ(StrToDouble(c.text), c.number);
        EXPECT_EQ(FieldTextIsTrue(c.text), c.fieldTrue);
        EXPECT_EQ(IsTrueText(c.text), c.valueTrue);

        // The same record and cursor row are written again for each text, so every value must
        // replace the one before it.
        record.SetText(0, c.text);
        record.SetText(1, c.text);
        record.SetText(2, c.text);
        EXPECT_EQ(Read<int32_t>(record, 0), c.integer);
        EXPECT_EQ(Read<double>(record, 1), c.number);
        EXPECT_EQ(Read<uint8_t>(record, 2) != 0, c.fieldTrue);

        cursor.SetText(0, c.text);
        cursor.SetText(1, c.text);
        cursor.SetText(2, c.text);
        EXPECT_EQ(cursor.GetInt(0), c.integer);
        EXPECT_EQ(cursor.GetDouble(1), c.number);
        EXPECT_EQ(cursor.GetLogical(2), c.fieldTrue);

        // A text column read into typed fields: a logical from its integer.
        CRecordset rs(&lite);
        const std::string sql = "SELECT " + Quoted(c.text);
        // No row expects 12345, so a call that reports success without writing its result fails
        // the comparison.
        int32_t i = 12345;
        double d = 12345;
        uint8_t l = 77;
        ASSERT_TRUE(rs.GetFieldValue(sql.c_str(), &i, FIELD_INT)) << rs.GetErrorText().GetText();
        ASSERT_TRUE(rs.GetFieldValue(sql.c_str(), &d, FIELD_DOUBLE));
        ASSERT_TRUE(rs.GetFieldValue(sql.c_str(), &l, FIELD_LOGICAL));
        EXPECT_EQ(i, c.integer);
        EXPECT_EQ(d, c.number);
        // This differs from a logical field set from text: "Yes" is false here because its integer
        // is 0, and "42" is true.
        EXPECT_EQ(l != 0, c.integer != 0);

        const CEvalValue value(nullptr, c.text);
        EXPECT_EQ(value.GetInt(), c.integer);
        EXPECT_EQ(value.GetDouble(), c.number);
        EXPECT_EQ(value.IsTrue(), c.valueTrue);
    }
}

TEST(Conversions, DoublesBecomeIntegersTheSameWayEverywhere)
{
    CRecord record;
    const TableFieldDescriptor fields[] = {Field("i", FIELD_INT)};
    ASSERT_TRUE(record.SetDescriptors(fields, 1));
    CDataCursor cursor;
    ASSERT_EQ(cursor.Create("c(i int)"), 0);
    ASSERT_TRUE(cursor.AppendBlank());
    CDatabase lite;
    ASSERT_TRUE(
        lite.OpenEx(testsupport::SqliteConnect(testsupport::TempDir() + "/d.sqlite").c_str(), kOpenNoOdbcDialog));
    for (const DoubleCase& c : kDoubles) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(DoubleToInt(c.x), c.integer);
        record.SetDouble(0, c.x);
        EXPECT_EQ(Read<int32_t>(record, 0), c.integer);
        cursor.SetDouble(0, c.x);
        EXPECT_EQ(cursor.GetInt(0), c.integer);
        CEvalValue value;
        value.SetDouble(c.x);
        EXPECT_EQ(value.GetInt(), c.integer);
        // SQLite has no NaN (it reads as NULL); 9e999 is its infinity.
        if (std::isnan(c.x))
            continue;
        char sql[64];
        // A finite value leaves only "SELECT " here, and its number is added below.
        std::snprintf(sql, sizeof sql, "SELECT %s", std::isinf(c.x) ? (c.x > 0 ? "9e999" : "-9e999") : "");
        std::string text = sql;
        if (!std::isinf(c.x)) {
            // Seventeen significant digits bring back exactly the same double, so 2147483647.5
            // keeps its half.
            std::snprintf(sql, sizeof sql, "%.17g", c.x);
            // Without the cast SQLite would take 1e10, printed as 10000000000, for an integer, and
            // the conversion from a double would not be tested.
            text += std::string("CAST(") + sql + " AS REAL)";
        }
        CRecordset rs(&lite);
        int32_t i = 12345;
        ASSERT_TRUE(rs.GetFieldValue(text.c_str(), &i, FIELD_INT)) << text << ": " << rs.GetErrorText().GetText();
        EXPECT_EQ(i, c.integer) << text;
    }
}

}  // namespace
