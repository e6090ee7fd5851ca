// Value arithmetic: the sum rules, -, *, / with widening, the in-place
// family, negation, and the text of values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/value/valuearith.h"

namespace {

// Checks how CEvalValue computes and what type each result takes. Small builders make one operand
// per type, the tests apply operators or in-place calls to them, and most results pass through
// Check, which compares the type tag and then the text that Format writes. Those rows therefore
// rest on the default formatting as well as on the arithmetic, while the in-place and promotion
// tests read the numbers directly. Table rows carry a label so that a failure names its case.
CEvalValue Int(int n)
{
    return CEvalValue::FromInt(n);
}
// The tag makes FromInt build a short instead of a long. Short(-1) prints as 65535 but widens to
// the double -1.
CEvalValue Short(int n)
{
    return CEvalValue::FromInt(n, kEvalShort);
}
CEvalValue Dbl(double x)
{
    CEvalValue v;
    v.SetDouble(x);
    return v;
}
CEvalValue Text(const char* s)
{
    return CEvalValue(nullptr, s);
}
CEvalValue Logical(bool b)
{
    CEvalValue v;
    v.SetLogical(b);
    return v;
}
CEvalValue Char(int n)
{
    CEvalValue v;
    v.SetChar(n);
    return v;
}
CEvalValue Byte(int n)
{
    CEvalValue v;
    v.SetByte(n);
    return v;
}
CEvalValue Bin(const char* hex)
{
    return CEvalValue(CBinary(hex));
}

std::string TextOf(const CEvalValue& v)
{
    CString out;
    v.Format(out);
    return out.GetText();
}

// The wanted type tag and formatted text. Both are needed because 5 as a long and 5 as a string
// print alike.
struct Expect {
    int32_t type;
    const char* text;
};

// Both expectations are non-fatal, so a row with a wrong type still shows its text.
void Check(const CEvalValue& v, Expect e, const char* what)
{
    EXPECT_EQ(v.GetType(), e.type) << what;
    EXPECT_EQ(TextOf(v), e.text) << what;
}

TEST(ValueArith, SumRules)
{
    // The time part is in milliseconds but an added number counts seconds, so 10:00:00 plus 60
    // gives 10:01:00.
    CEvalValue stamp(CDateTime(MakeDate(2020, 5, 6), 10 * kMsPerHour));
    CEvalValue empty;
    // The result type depends on the order of the operands. Logical + 1.9 cuts the double to 1 and
    // gives the long 2, text + date appends only the day, and an empty value on either side turns
    // the sum into a string. A double joined to text gets four decimals here, not the eight of a
    // plain double.
    struct {
        const char* what;
        CEvalValue l, r;
        Expect result;
    } cases[] = {
        {"int + double", Int(2), Dbl(3.5), {kEvalDouble, "5.50000000"}},
        {"short + short", Short(2), Short(3), {kEvalLong, "5"}},
        {"char + char", Char(2), Char(3), {kEvalLong, "5"}},
        {"wraps", Int(INT_MAX), Int(1), {kEvalLong, "-2147483648"}},
        {"text + text", Text("ab"), Text("cd"), {kEvalString, "abcd"}},
        {"text + int", Text("abc"), Int(1), {kEvalString, "abc1"}},
        {"text + 0", Text("abc"), Int(0), {kEvalString, "abc0"}},
        {"text + double", Text("abc"), Dbl(1.5), {kEvalString, "abc1.5000"}},
        {"double + comma text", Dbl(1.5), Text("2,5"), {kEvalDouble, "4.00000000"}},
        {"int + text prefix", Int(3), Text("4x"), {kEvalLong, "7"}},
        {"text + date", Text("d "), stamp, {kEvalString, "d 06.05.20"}},
        {"seconds + date", Int(60), stamp, {kEvalDate, "06.05.20 10:01:00"}},
        {"date + seconds", stamp, Int(60), {kEvalDate, "06.05.20 10:01:00"}},
        {"binary + binary", Bin("0A"), Bin("FF"), {kEvalBinary, "0x0AFF"}},
        {"logical + int", Logical(true), Int(1), {kEvalLong, "2"}},
        {"logical + double truncates", Logical(true), Dbl(1.9), {kEvalLong, "2"}},
        {"int + logical", Int(1), Logical(true), {kEvalLong, "2"}},
        {"short + logical keeps short", Short(1), Logical(true), {kEvalShort, "2"}},
        {"empty + int", empty, Int(5), {kEvalString, "5"}},
        {"int + empty", Int(5), empty, {kEvalString, "5"}},
        {"text + logical", Text("abc"), Logical(true), {kEvalString, "abcИстина"}},
        {"binary + text", Bin("0A"), Text("x"), {kEvalString, "0x0Ax"}},
    };
    for (auto& c : cases)
        Check(c.l + c.r, c.result, c.what);
    // An int on the left makes the sum a long, so the fraction of 2.9 is lost. With the value on
    // the left the double survives.
    Check(5 + Dbl(2.9), {kEvalLong, "7"}, "int + value truncates into the long");
    Check(Dbl(1.5) + 2, {kEvalDouble, "3.50000000"}, "value + int");
}

TEST(ValueArith, DifferenceProductQuotient)
{
    // From 23:00 on 1 January to 01:00 on 1 March is under 60 full days, yet the difference is 60,
    // because only the dates count (31 + 29 in a leap year).
    CEvalValue early(CDateTime(MakeDate(2020, 1, 1), 23 * kMsPerHour));
    CEvalValue late(CDateTime(MakeDate(2020, 3, 1), kMsPerHour));
    // A zero divisor returns the dividend, so 7 / 0 is 7. Overflow wraps to the width of the type:
    // 16 * 32 is 512, whose low byte is 0. Text minus 1 appends the negated number, giving "a-1".
    struct {
        const char* what;
        CEvalValue result;
        Expect expect;
    } cases[] = {
        {"7 / 2", Int(7) / Int(2), {kEvalLong, "3"}},
        {"7 / 2.0", Int(7) / Dbl(2), {kEvalDouble, "3.50000000"}},
        {"7.5 / 2", Dbl(7.5) / Int(2), {kEvalDouble, "3.75000000"}},
        {"x / 0", Int(7) / Int(0), {kEvalLong, "7"}},
        {"x / 0.0", Dbl(7) / Dbl(0), {kEvalDouble, "7.00000000"}},
        {"int / fraction", Int(7) / Dbl(0.5), {kEvalDouble, "14.00000000"}},
        {"INT_MIN / -1", Int(INT_MIN) / Int(-1), {kEvalLong, "-2147483648"}},
        {"member / int", Int(INT_MIN) / -1, {kEvalLong, "-2147483648"}},
        {"2 - 3.5", Int(2) - Dbl(3.5), {kEvalDouble, "-1.50000000"}},
        {"3.5 - 2", Dbl(3.5) - Int(2), {kEvalDouble, "1.50000000"}},
        {"short - long", Short(5) - Int(7), {kEvalLong, "-2"}},
        {"byte - long", Byte(5) - Int(7), {kEvalLong, "-2"}},
        {"date - date", late - early, {kEvalLong, "60"}},
        {"3 * 2.5", Int(3) * Dbl(2.5), {kEvalDouble, "7.50000000"}},
        {"2.5 * 3", Dbl(2.5) * Int(3), {kEvalDouble, "7.50000000"}},
        {"product wraps", Int(0x10000) * Int(0x10000), {kEvalLong, "0"}},
        {"byte * byte keeps 8 bits", Byte(16) * Byte(32), {kEvalByte, "0"}},
        {"text - int appends", Text("a") - Int(1), {kEvalString, "a-1"}},
        {"and", Int(6) & Int(3), {kEvalLong, "2"}},
        {"or", Int(6) | Int(3), {kEvalLong, "7"}},
        {"xor", Int(6) ^ Int(3), {kEvalLong, "5"}},
        {"logical xor", Logical(true) ^ Int(1), {kEvalLogical, "Ложь"}},
    };
    // The operators already ran while the table was being built, so this loop only compares.
    for (auto& c : cases)
        Check(c.result, c.expect, c.what);
    // INT_MIN / -1 does not fit an int and is undefined in plain C++, for the remainder as well,
    // so the helpers must give defined answers.
    EXPECT_EQ(EvalIntModulo(INT_MIN, -1), 0);
    EXPECT_EQ(EvalIntDivide(INT_MIN, -1), INT_MIN);
    // The remainder takes the sign of the dividend: -7 is -3 * 2 - 1.
    EXPECT_EQ(EvalIntModulo(-7, 2), -1);
    EXPECT_EQ(EvalIntDivide(7, 0), 7);
}

TEST(ValueArith, InPlace)
{
    CEvalValue s = Text("s");
    s.AddValue(Int(0));  // in place, 0 changes nothing
    EXPECT_STREQ(s.GetText(), "s");
    // Calls chain on the same value. The in-place form writes the double with eight decimals,
    // where operator + writes four.
    s.AddValue(Text("t")).AddValue(Dbl(0.5));
    EXPECT_STREQ(s.GetText(), "st0.50000000");

    CEvalValue x = Int(9);
    x.DivValue(Int(0)).DivValue(Dbl(0.0)).DivDouble(0.4);  // zero and truncated-zero divisors
    EXPECT_EQ(x.GetInt(), 9);
    // 9 / -1 is -9, then 2.9 is cut to 2 before the product, giving -18. Cutting the product -26.1
    // afterwards would give -26.
    x.DivInt(-1).MulDouble(2.9);
    EXPECT_EQ(x.GetInt(), -18);
    x.SetInt(INT_MIN).DivInt(-1);
    EXPECT_EQ(x.GetInt(), INT_MIN);

    CEvalValue c = Char(-6);
    c.DivInt(4);
    EXPECT_EQ(c.GetInt(), -1);  // signed char division
    CEvalValue b = Byte(250);
    // 260 keeps only its low eight bits, which leaves 4.
    b.AddInt(10);
    EXPECT_EQ(b.AsInt(), 4);
    b.SetByte(200).DivDouble(256.0);  // low byte of 256 is 0: unchanged
    EXPECT_EQ(b.AsInt(), 200);

    CEvalValue flag = Logical(true);
    // A logical goes through the integer result and is then reduced to 0 or 1: 1 - 1 is false, 0 |
    // 4 is stored as 1, and 1 ^ 1 is false again.
    flag.AddInt(-1);
    EXPECT_FALSE(flag.IsTrue());
    flag.OrInt(4);
    EXPECT_EQ(flag.AsInt(), 1);
    flag.XorInt(1);
    EXPECT_FALSE(flag.IsTrue());

    CEvalValue date(CDateTime(MakeDate(2020, 1, 31), kMsPerHour));
    // Subtracting a date in place turns the value into a long count of days. The earlier hour of
    // the first date does not shorten the 30 days.
    date.SubDateTime(CDateTime(MakeDate(2020, 1, 1), 5 * kMsPerHour));
    EXPECT_EQ(date.GetType(), kEvalLong);
    EXPECT_EQ(date.GetInt(), 30);

    CEvalValue f;
    f.SetFloat(1.5f);
    f.AddInt(1).MulInt(2);
    EXPECT_FLOAT_EQ(f.m_value.f, 5.0f);
}

TEST(ValueArith, PromoteTo)
{
    // Promotion goes only towards the wider type, so 70000 stays a long beside a short. Short to
    // long keeps the stored 65535, while short to double reads the sign and gives -1.
    struct {
        const char* what;
        CEvalValue left, right;
        int32_t type;
        double value;
    } cases[] = {
        {"short to long relabels", Short(-1), Int(0), kEvalLong, 65535},
        {"short to double is signed", Short(-1), Dbl(0), kEvalDouble, -1},
        {"long to float", Int(3), CEvalValue().SetFloat(0), kEvalFloat, 3},
        {"logical to double", Logical(true), Dbl(0), kEvalDouble, 1},
        {"char to byte", Char(-1), Byte(0), kEvalByte, 255},
        {"char to double is signed", Char(-1), Dbl(0), kEvalDouble, -1},
        {"byte to short", Byte(200), Short(0), kEvalShort, 200},
        {"long stays for short", Int(70000), Short(0), kEvalLong, 70000},
        {"double stays for long", Dbl(2.5), Int(0), kEvalDouble, 2.5},
        {"text stays", Text("7"), Dbl(0), kEvalString, 7},
    };
    for (auto& c : cases) {
        // The right operand only supplies the target type; the left one is changed in place.
        c.left.PromoteTo(c.right);
        EXPECT_EQ(c.left.GetType(), c.type) << c.what;
        EXPECT_EQ(c.left.AsDouble(), c.value) << c.what;
    }
}

TEST(ValueArith, Negation)
{
    Check(-Int(5), {kEvalLong, "-5"}, "long");
    Check(-Int(INT_MIN), {kEvalLong, "-2147483648"}, "INT_MIN wraps");
    Check(-Dbl(1.5), {kEvalDouble, "-1.50000000"}, "double");
    // Compared as a number because Format writes a char as a character, not as digits.
    EXPECT_EQ((-Char(5)).GetInt(), -5);
    // Types without a negation give an empty value; the text "5" is not parsed into a number.
    EXPECT_TRUE((-CEvalValue()).IsEmpty());
    EXPECT_TRUE((-Text("5")).IsEmpty());
    EXPECT_TRUE((-Logical(true)).IsEmpty());
}

TEST(ValueArith, Format)
{
    const double inf = std::numeric_limits<double>::infinity();
    // With zero decimals the point stays, as in "13.". Infinities and NaN print as "0.00" whatever
    // number of decimals is asked for.
    struct {
        double x;
        int decimals;
        const char* text;
    } numbers[] = {{12.7, 0, "13."}, {0.3, 0, "0."},    {-0.05, 2, "-0.05"},       {0.001, 2, "0.00"},
                   {inf, 8, "0.00"}, {-inf, 2, "0.00"}, {std::nan(""), 8, "0.00"}, {1234.5, 1, "1234.5"}};
    for (auto c : numbers) {
        CString out;
        Dbl(c.x).Format(out, c.decimals);
        EXPECT_STREQ(out, c.text) << c.x << " " << c.decimals;
    }
    CString out;
    Logical(false).Format(out);
    EXPECT_STREQ(out, "Ложь");
    // The last argument switches a logical from its word to a digit.
    Logical(false).Format(out, 8, 0, true);
    EXPECT_STREQ(out, "0");
    EXPECT_EQ(TextOf(Byte(255)), "255");
    EXPECT_EQ(TextOf(Char(65)), "A");
    // A short prints its stored 16 bits without the sign.
    EXPECT_EQ(TextOf(Short(-1)), "65535");
    EXPECT_EQ(TextOf(Bin("0AFF")), "0x0AFF");
    EXPECT_EQ(TextOf(CEvalValue(CDateTime())), "");
}

}  // namespace
