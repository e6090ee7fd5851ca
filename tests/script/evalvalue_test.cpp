// CEvalValue: setters, reads, truth, equality, texts and the payload
// storage that table fields bind to.
#include <gtest/gtest.h>

#include "script/evalvalue.h"

namespace {

// A name is stored in capitals, Cyrillic letters included. Assign takes over only the value, so
// "СУММА" survives an assignment from "X", while the copy constructor takes the name along with
// the value.
TEST(EvalValue, ConstructionNamesAndAssign)
{
    CEvalValue named("сумма");
    EXPECT_STREQ(named.GetName()->GetText(), "СУММА");
    EXPECT_TRUE(named.IsEmpty());
    EXPECT_TRUE(CEvalValue("").HasNoName());
    CEvalValue source = CEvalValue::FromNamedInt("x", 5);
    EXPECT_STREQ(source.GetName()->GetText(), "X");
    named.Assign(source);
    EXPECT_STREQ(named.GetName()->GetText(), "СУММА");  // the target keeps its name
    EXPECT_EQ(named.GetInt(), 5);
    CEvalValue copy(named);
    EXPECT_STREQ(copy.GetName()->GetText(), "СУММА");
    EXPECT_EQ(CEvalValue::FromInt(7, kEvalLogical).GetType(), kEvalLogical);
    // 99 is no known type code; the result is an empty value, not an integer 1 with an odd type.
    EXPECT_TRUE(CEvalValue::FromInt(1, 99).IsEmpty());

    CEvalValue s(CString("text"));
    CEvalValue t;
    t = s;
    s.SetString("changed");
    EXPECT_STREQ(t.GetText(), "text");  // copies never share their string
}

// Addresses are compared as well as contents. A bound field keeps a raw pointer, so a setter of
// the type already held must refill the existing string or binary object, even when the new text
// is longer, and not replace it.
TEST(EvalValue, PayloadStaysInPlaceWhileTheTypeStays)
{
    CEvalValue v;
    v.SetString("a");
    const CString* str = v.m_value.str;
    v.SetString("longer text that needs more room");
    v.SetCString(CString("again"));
    EXPECT_EQ(v.m_value.str, str);
    EXPECT_STREQ(v.GetText(), "again");
    v.SetBytes("\x01\x02", 2);
    const CBinary* bin = v.m_value.bin;
    v.SetBytes("\x03\x04\x05", 3);
    EXPECT_EQ(v.m_value.bin, bin);
    EXPECT_EQ(v.GetBinary()->GetLength(), 3);
    // A write through this pointer reaches the value without any setter, which is how a bound
    // field delivers its data.
    int32_t* slot = v.SetInt(1).GetIntPtr();
    *slot = 42;
    EXPECT_EQ(v.GetInt(), 42);
}

TEST(EvalValue, NumericReads)
{
    CEvalValue v;
    // A short is read as unsigned: the bits of -1 are 0xFFFF, so both reads give 65535.
    v.SetShort(-1);
    EXPECT_EQ(v.GetInt(), 65535);
    EXPECT_EQ(v.GetDouble(), 65535.0);
    // The two integer reads differ on a character: AsInt takes the byte as unsigned, 255, while
    // GetInt extends its sign, giving -1.
    v.SetChar(0xFF);
    EXPECT_EQ(v.AsInt(), 255);
    EXPECT_EQ(v.GetInt(), -1);
    // The fraction is cut towards zero; rounding down would give -3.
    v.SetDouble(-2.9);
    EXPECT_EQ(v.GetInt(), -2);
    // Leading blanks are skipped and reading stops at the first character that cannot belong to
    // the number. GetInt then drops the fraction of 12.5.
    v.SetString("  12.5abc");
    EXPECT_EQ(v.GetInt(), 12);
    EXPECT_EQ(v.GetDouble(), 12.5);
    v.SetDate(MakeDate(2020, 1, 2), 0);
    EXPECT_EQ(v.GetInt(), 0);
    EXPECT_EQ(v.GetDate().date, MakeDate(2020, 1, 2));
    v.SetDate(MakeDate(2020, 2, 30), 0);  // impossible: the empty date
    EXPECT_EQ(v.GetDate().date, 0u);
    v.SetString("2021-03-04T05:06:07");
    EXPECT_EQ(v.GetDate().date, MakeDate(2021, 3, 4));
}

// A text is true as one of the words for yes or by its whole part, so "0.9" is false although the
// double 0.1 is true. A date is false even when it is set.
TEST(EvalValue, Truth)
{
    struct {
        const char* text;
        bool truth;
    } texts[] = {{"Да", true},  {"истина", true}, {"Yes", true}, {"t", true},    {"2", true},     {" 1", true},
                 {"0", false},  {"нет", false},   {"", false},   {"0.9", false}, {"false", false}};
    CEvalValue v;
    for (auto c : texts)
        EXPECT_EQ(v.SetString(c.text).IsTrue(), c.truth) << c.text;
    EXPECT_TRUE(v.SetDouble(0.1).IsTrue());
    EXPECT_FALSE(v.SetLogical(0).IsTrue());
    EXPECT_FALSE(v.SetDate(MakeDate(2020, 1, 1), 0).IsTrue());
    EXPECT_FALSE(CEvalValue().IsTrue());
}

// The order of the operands matters: the second is read in the type of the first. With 1 on the
// left, 1.5 is cut to 1 and matches; with 1.5 on the left, 1 stays 1.0 and does not. A text and a
// number differ in either order.
TEST(EvalValue, Equality)
{
    CEvalValue one = CEvalValue::FromInt(1);
    CEvalValue oneHalf;
    oneHalf.SetDouble(1.5);
    CEvalValue five = CEvalValue::FromInt(5);
    CEvalValue fiveText(CString("5"));
    CEvalValue yes;
    yes.SetLogical(1);
    CEvalValue a(CString("a")), upperA(CString("A"));
    // The longer binary begins with the bytes of the shorter one. The table expects them to be
    // equal in both orders, so only the common length counts.
    CEvalValue shortBin(CBinary("\x01\x02", 2)), longBin(CBinary("\x01\x02\x03\x04", 4));
    CEvalValue empty, null;
    null.m_type = kEvalNull;
    struct {
        const CEvalValue *x, *y;
        bool equal;
    } cases[] = {
        {&one, &oneHalf, true},     {&oneHalf, &one, false},   {&fiveText, &five, false}, {&five, &fiveText, false},
        {&yes, &one, true},         {&one, &yes, false},       {&a, &upperA, false},      {&a, &a, true},
        {&shortBin, &longBin, true}, {&longBin, &shortBin, true}, {&empty, &empty, true}, {&null, &null, true},
        {&empty, &null, false},     {&one, &empty, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(EvalValuesEqual(c.x, c.y), c.equal) << (c.x - &one) << " " << (c.y - &one);
        EXPECT_EQ(EvalValuesDiffer(c.x, c.y), !c.equal);
    }
    CEvalValue d1, d2;
    d1.SetDate(MakeDate(2020, 1, 1), 1000);
    d2.SetDate(MakeDate(2020, 1, 1), 2000);
    EXPECT_FALSE(EvalValuesEqual(&d1, &d2));
    d2.SetDate(MakeDate(2020, 1, 1), 1000);
    EXPECT_TRUE(EvalValuesEqual(&d1, &d2));
    EXPECT_FALSE(IsBinaryValue(&one));
    EXPECT_TRUE(IsBinaryValue(&shortBin));
    EXPECT_FALSE(IsBinaryValue(nullptr));
}

TEST(EvalValue, Texts)
{
    CEvalValue v;
    CString out;
    struct {
        double x;
        int decimals;
        const char* text;
    } numbers[] = {{1.5, 8, "1.50000000"}, {-0.05, 2, "-0.05"}, {0, 8, "0.00000000"}, {12.7, 0, "13."}};
    for (auto c : numbers) {
        v.SetDouble(c.x).Format(out, c.decimals);
        EXPECT_STREQ(out, c.text);
    }
    v.SetInt(-12).Format(out);
    EXPECT_STREQ(out, "-12");
    v.SetLogical(1).Format(out);
    EXPECT_STREQ(out, "Истина");
    v.SetLogical(0).Format(out, 8, 0, true);
    EXPECT_STREQ(out, "0");
    v.SetDate(MakeDate(1945, 3, 5), 10 * kMsPerHour).Format(out, 8, 4);
    EXPECT_STREQ(out, "05.03.1945 10:00:00");
    v.SetBytes("\xAB", 1).Format(out);
    EXPECT_STREQ(out, "0xAB");
    v.SetByte(200).Format(out);
    EXPECT_STREQ(out, "200");
    // The buffer still holds "200" here, so this also shows that an empty value clears the output.
    CEvalValue().Format(out);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(TypeCodeLetter(kEvalString), "C");
    EXPECT_STREQ(TypeCodeLetter(kEvalBinary), "G");
    EXPECT_STREQ(TypeCodeLetter(0), "U");
}

}  // namespace
