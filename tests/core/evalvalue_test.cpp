// CEvalValue: setters, reads, truth, equality, texts and the payload
// storage that table fields bind to.
#include <gtest/gtest.h>

#include "core/value/evalvalue.h"
#include "core/value/valuearith.h"

namespace {

TEST(EvalValue, ConstructionNamesAndAssign)
{
    // A lone character literal is taken as the name, which is kept in upper case, Cyrillic letters
    // included, and the value stays empty. A CString argument, as used further down, sets the
    // value instead.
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
    // The second argument picks the type of the integer. 99 is not a type FromInt accepts, and the
    // result is an empty value rather than an integer of an unknown kind.
    EXPECT_EQ(CEvalValue::FromInt(7, kEvalLogical).GetType(), kEvalLogical);
    EXPECT_TRUE(CEvalValue::FromInt(1, 99).IsEmpty());

    CEvalValue s(CString("text"));
    CEvalValue t;
    t = s;
    s.SetString("changed");
    EXPECT_STREQ(t.GetText(), "text");  // copies never share their string
}

TEST(EvalValue, PayloadStaysInPlaceWhileTheTypeStays)
{
    CEvalValue v;
    v.SetString("a");
    // The address is kept, not the text. Code that binds to the payload holds such a pointer, so
    // later writes of the same type must refill this object and not replace it.
    const CString* str = v.m_value.str;
    v.SetString("longer text that needs more room");
    v.SetCString(CString("again"));
    EXPECT_EQ(v.m_value.str, str);
    EXPECT_STREQ(v.GetText(), "again");
    // The type changes from string to binary here, so str is no longer compared. The promise of a
    // fixed address starts afresh with the binary payload.
    v.SetBytes("\x01\x02", 2);
    const CBinary* bin = v.m_value.bin;
    v.SetBytes("\x03\x04\x05", 3);
    EXPECT_EQ(v.m_value.bin, bin);
    EXPECT_EQ(v.GetBinary()->GetLength(), 3);
    // GetIntPtr hands out the storage itself, so a write through the pointer must show in the next
    // GetInt without any setter call.
    int32_t* slot = v.SetInt(1).GetIntPtr();
    *slot = 42;
    EXPECT_EQ(v.GetInt(), 42);
}

TEST(EvalValue, NumericReads)
{
    CEvalValue v;
    // A short is widened without its sign: -1 is stored as 0xFFFF and reads back as 65535, as an
    // integer and as a double.
    v.SetShort(-1);
    EXPECT_EQ(v.GetInt(), 65535);
    EXPECT_EQ(v.GetDouble(), 65535.0);
    // The two integer reads differ for a char: AsInt gives the unsigned byte 255, while GetInt
    // extends the sign and gives -1.
    v.SetChar(0xFF);
    EXPECT_EQ(v.AsInt(), 255);
    EXPECT_EQ(v.GetInt(), -1);
    // Conversion cuts toward zero, so -2.9 becomes -2; rounding down or to the nearest would both
    // give -3.
    v.SetDouble(-2.9);
    EXPECT_EQ(v.GetInt(), -2);
    // Leading spaces are skipped and reading stops at the first character that cannot belong to
    // the number, so "abc" is ignored. GetInt then drops the fraction of 12.5.
    v.SetString("  12.5abc");
    EXPECT_EQ(v.GetInt(), 12);
    EXPECT_EQ(v.GetDouble(), 12.5);
    // A date has no numeric reading: GetInt answers 0 even for a valid date, which only GetDate
    // returns.
    v.SetDate(MakeDate(2020, 1, 2), 0);
    EXPECT_EQ(v.GetInt(), 0);
    EXPECT_EQ(v.GetDate().date, MakeDate(2020, 1, 2));
    v.SetDate(MakeDate(2020, 2, 30), 0);  // impossible: the empty date
    EXPECT_EQ(v.GetDate().date, 0u);
    v.SetString("2021-03-04T05:06:07");
    EXPECT_EQ(v.GetDate().date, MakeDate(2021, 3, 4));
}

TEST(EvalValue, Truth)
{
    // Text is true as one of the yes-words or as a number whose whole part is not zero. "0.9" is
    // therefore false, although the double 0.1 below is true.
    struct {
        const char* text;
        bool truth;
    } texts[] = {{"Да", true}, {"истина", true}, {"Yes", true}, {"t", true},    {"2", true},     {" 1", true},
                 {"0", false}, {"нет", false},   {"", false},   {"0.9", false}, {"false", false}};
    CEvalValue v;
    for (auto c : texts)
        EXPECT_EQ(v.SetString(c.text).IsTrue(), c.truth) << c.text;
    EXPECT_TRUE(v.SetDouble(0.1).IsTrue());
    EXPECT_FALSE(v.SetLogical(0).IsTrue());
    // A date that is set still counts as false, just like an empty value.
    EXPECT_FALSE(v.SetDate(MakeDate(2020, 1, 1), 0).IsTrue());
    EXPECT_FALSE(CEvalValue().IsTrue());
}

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
    CEvalValue shortBin(CBinary("\x01\x02", 2)), longBin(CBinary("\x01\x02\x03\x04", 4));
    CEvalValue empty, null;
    // The type is written directly, so the payload stays as the default constructor left it.
    null.m_type = kEvalNull;
    // The left operand decides how the pair is compared, so order matters. With 1 on the left, 1.5
    // is read as the integer 1 and the pair is equal; with 1.5 on the left, 1 becomes 1.0 and it
    // is not. Text and number differ both ways, even "5" and 5. Binaries are compared over the
    // shorter length, so 01 02 equals 01 02 03 04.
    struct {
        const CEvalValue *x, *y;
        bool equal;
    } cases[] = {
        {&one, &oneHalf, true},      {&oneHalf, &one, false},     {&fiveText, &five, false}, {&five, &fiveText, false},
        {&yes, &one, true},          {&one, &yes, false},         {&a, &upperA, false},      {&a, &a, true},
        {&shortBin, &longBin, true}, {&longBin, &shortBin, true}, {&empty, &empty, true},    {&null, &null, true},
        {&empty, &null, false},      {&one, &empty, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(EvalValuesEqual(c.x, c.y), c.equal) << (c.x - &one) << " " << (c.y - &one);
        EXPECT_EQ(EvalValuesDiffer(c.x, c.y), !c.equal);
    }
    CEvalValue d1, d2;
    // Same day, different milliseconds: the time part takes part in the comparison, so the values
    // become equal only when both parts match.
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
    // Zero decimals still leave the decimal point, so 12.7 is rounded and printed as "13.". Values
    // below one keep their leading zero, as in "-0.05".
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
    // The last argument switches a logical from its word to a digit, so false prints as "0".
    v.SetLogical(0).Format(out, 8, 0, true);
    EXPECT_STREQ(out, "0");
    v.SetDate(MakeDate(1945, 3, 5), 10 * kMsPerHour).Format(out, 8, 4);
    EXPECT_STREQ(out, "05.03.1945 10:00:00");
    v.SetBytes("\xAB", 1).Format(out);
    EXPECT_STREQ(out, "0xAB");
    // The byte is printed unsigned: 200, not -56.
    v.SetByte(200).Format(out);
    EXPECT_STREQ(out, "200");
    CEvalValue().Format(out);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(TypeCodeLetter(kEvalString), "C");
    EXPECT_STREQ(TypeCodeLetter(kEvalBinary), "G");
    EXPECT_STREQ(TypeCodeLetter(0), "U");
}

TEST(EvalValue, NamedAndAnonymousTextConstructors)
{
    // With two arguments the first is the name and the second the text value. A null name is
    // allowed and leaves the value anonymous.
    CEvalValue named("итог", "abc");
    EXPECT_STREQ(named.GetName()->GetText(), "ИТОГ");
    EXPECT_STREQ(named.GetText(), "abc");
    CEvalValue anonymous(nullptr, "x");
    EXPECT_TRUE(anonymous.HasNoName());
    EXPECT_STREQ(anonymous.GetText(), "x");
    EXPECT_TRUE(CEvalValue("name only").IsEmpty());
}

TEST(EvalValue, Ordering)
{
    // The byte 0xC0 is 192 unsigned but -64 as a signed char. It must sort after "a", which is 97,
    // whatever the sign of char on the platform.
    CEvalValue a(nullptr, "a"), b(nullptr, "b"), upperB(nullptr, "B"), high(nullptr, "\xC0");
    CEvalValue two = CEvalValue::FromInt(2), twoHalf, empty, null, yes;
    twoHalf.SetDouble(2.5);
    null.m_type = kEvalNull;
    yes.SetLogical(1);
    CEvalValue shortBin(CBinary("\x01\x02", 2)), longBin(CBinary("\x01\x02\x03", 3)), otherBin(CBinary("\x01\x03", 2));
    CEvalValue early(CDateTime(MakeDate(2020, 1, 1), 1000)), late(CDateTime(MakeDate(2020, 1, 1), 2000));
    CEvalValue dateText(nullptr, "02.01.2020");
    CEvalValue numberText(nullptr, "3");
    // As with equality, the left operand picks the comparison. Binaries are ordered by their
    // common length: 01 03 is greater than 01 02 03 at the second byte, while 01 02 and 01 02 03
    // are not greater than each other. An empty or null value on either side makes the answer
    // false.
    struct {
        const CEvalValue *x, *y;
        bool greater;
    } cases[] = {
        {&b, &a, true},
        {&a, &b, false},
        {&b, &upperB, true},
        {&high, &a, true},  // unsigned bytes
        {&twoHalf, &two, true},
        {&two, &twoHalf, false},
        {&two, &yes, true},
        {&yes, &two, false},
        {&numberText, &two, true},   // the number formatted: "3" > "2"
        {&two, &numberText, false},  // the text read as a number
        {&late, &early, true},
        {&early, &late, false},
        {&dateText, &late, true},
        {&otherBin, &longBin, true},
        {&longBin, &shortBin, false},
        {&shortBin, &longBin, false},
        {&empty, &two, false},
        {&two, &empty, false},
        {&null, &two, false},
        {&two, &null, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(c.x->IsGreater(*c.y), c.greater) << (c.x - &a) << " > " << (c.y - &a);
        // Swapping the operands must turn "greater" into "less". IsNotGreater is the plain
        // negation, so it is true for pairs with an empty or null side, which have no order at
        // all.
        EXPECT_EQ(c.y->IsLess(*c.x), c.greater);
        EXPECT_EQ(c.x->IsNotGreater(*c.y), !c.greater);
    }
    EXPECT_TRUE(a.IsLess(b));
    EXPECT_FALSE(empty.IsLess(two));
    EXPECT_FALSE(empty.IsGreater(empty));
}

TEST(EvalValue, LogicalPairs)
{
    CEvalValue yes, no, text(nullptr, "да"), empty;
    yes.SetLogical(1);
    no.SetLogical(0);
    CEvalValue one = CEvalValue::FromInt(1);
    // The right side may be text, read by its truth, as 1 with "да" shows. An empty or missing
    // operand makes even the "either" answer false, although the other side is true.
    struct {
        const CEvalValue *x, *y;
        bool both, either;
    } cases[] = {
        {&yes, &yes, true, true},     {&yes, &no, false, true},     {&no, &no, false, false},
        {&one, &text, true, true},    {&text, &yes, false, false},  // a string on the left: false
        {&yes, &empty, false, false}, {&empty, &yes, false, false}, {&yes, nullptr, false, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(EvalValuesBothTrue(c.x, c.y), c.both);
        EXPECT_EQ(EvalValuesEitherTrue(c.x, c.y), c.either);
    }
}

TEST(EvalValue, Bytes)
{
    CEvalValue s;
    // GetBytes returns the bytes of the declared type, two for a short. GetRawBytes returns the
    // whole four-byte slot, where the upper half is zero because the short was widened without its
    // sign.
    s.SetShort(-1);
    EXPECT_STREQ(s.GetBytes().ToHexString(), "0xFFFF");
    EXPECT_STREQ(s.GetRawBytes().ToHexString(), "0xFFFF0000");
    // Bytes come out in memory order, lowest first.
    s.SetInt(0x01020304);
    EXPECT_STREQ(s.GetBytes().ToHexString(), "0x04030201");
    s.SetDouble(1.0);
    EXPECT_EQ(s.GetBytes().GetLength(), 8);
    // GetBytes reduces any non-zero logical to 01, while the raw slot keeps the 7 that was stored.
    s.SetLogical(7);
    EXPECT_STREQ(s.GetBytes().ToHexString(), "0x01");
    EXPECT_STREQ(s.GetRawBytes().ToHexString(), "0x07");
    // The date part is day 06, month 05 and year 2020 = 0x07E4 with its low byte first. The time
    // follows as four bytes: 1000 = 0x3E8 gives E8 03 00 00.
    s.SetDate(MakeDate(2020, 5, 6), 1000);
    EXPECT_STREQ(s.GetBytes().ToHexString(), "0x0605E407E8030000");
    s.SetString("ab");
    EXPECT_STREQ(s.GetBytes().ToHexString(), "0x6162");
    EXPECT_EQ(CEvalValue().GetBytes().GetLength(), 0);
    EXPECT_STREQ(s.GetTypeLetter(), "C");
}

TEST(EvalValue, TypeLetters)
{
    // Several type codes share one letter. A code without a letter of its own, negative ones
    // included, must give "U" rather than fail.
    struct {
        int32_t type;
        const char* letter;
    } cases[] = {{2, "I"},  {3, "I"},    {16, "I"}, {17, "I"}, {25, "I"},  {4, "B"},  {5, "B"},
                 {7, "D"},  {8, "C"},    {30, "C"}, {9, "O"},  {100, "O"}, {11, "L"}, {12, "V"},
                 {20, "M"}, {8192, "A"}, {65, "G"}, {0, "U"},  {1, "U"},   {14, "U"}, {-1, "U"}};
    for (auto c : cases)
        EXPECT_STREQ(TypeCodeLetter(c.type), c.letter) << c.type;
}

// Stand-in for script-class instances: the "instance" is the value it holds.
int g_addRefs = 0;
int g_releases = 0;

// An instance that reads as the value it holds and counts its references.
struct TestInstance : CEvalShared {
    // The held value is not owned or copied, so it has to outlive the instance.
    explicit TestInstance(const CEvalValue* held) : held(held) {}
    // Counting is all that happens: no count ever deletes the object, which lets the tests keep it
    // on the stack.
    void AddRef() override { ++g_addRefs; }
    void Release() override { ++g_releases; }
    const CEvalValue* Referent() const override { return held; }
    const CEvalValue* held;
};

// Declared first in a test, it clears both global counters, so counts left by an earlier test
// cannot leak in.
struct ReferenceCounts {
    ReferenceCounts() { g_addRefs = g_releases = 0; }
};

TEST(EvalValue, ReferencesReadTheirInstanceValue)
{
    ReferenceCounts counts;
    CEvalValue held = CEvalValue::FromInt(7);
    TestInstance instance(&held);
    {
        // The inner scope ends the life of ref, so that its destructor's Release can be counted
        // afterwards.
        CEvalValue ref;
        ref.SetObject(&instance);
        EXPECT_EQ(g_addRefs, 1);
        EXPECT_TRUE(ref.IsReference());
        EXPECT_EQ(ref.GetInt(), 7);
        EXPECT_TRUE(ref.IsTrue());
        EXPECT_STREQ(ref.GetTypeLetter(), "O");
        CString text;
        // The two decimals asked for do not show, because the value behind the reference is an
        // integer.
        ref.Format(text, 2);
        EXPECT_STREQ(text, "7");
        CEvalValue seven = CEvalValue::FromInt(7);
        EXPECT_TRUE(EvalValuesEqual(&seven, &ref));
        EXPECT_TRUE(EvalValuesEqual(&ref, &seven));
        EXPECT_TRUE(ref.IsGreater(CEvalValue::FromInt(6)));
        EXPECT_TRUE(CEvalValue::FromInt(8).IsGreater(ref));

        CEvalValue difference = ref - CEvalValue::FromInt(2);
        EXPECT_EQ(difference.GetType(), kEvalLong);
        EXPECT_EQ(difference.GetInt(), 5);
        EXPECT_EQ(held.GetInt(), 7);  // operators leave the instance alone
        ref.AddInt(1);                // in place: the instance's value changes
        EXPECT_EQ(held.GetInt(), 8);
    }
    // One SetObject, one Release: reading, comparing and subtracting through the reference left no
    // extra count behind.
    EXPECT_EQ(g_releases, 1);

    CEvalValue none;
    // A null object takes no reference and does not make the value a reference. It reads as 0 and
    // false, equals another null object and is not greater than it.
    none.SetObject(nullptr);
    EXPECT_EQ(g_addRefs, 1);
    EXPECT_FALSE(none.IsReference());
    EXPECT_EQ(none.GetInt(), 0);
    EXPECT_FALSE(none.IsTrue());
    CEvalValue otherNone;
    otherNone.SetObject(nullptr);
    EXPECT_TRUE(EvalValuesEqual(&none, &otherNone));
    EXPECT_FALSE(none.IsGreater(otherNone));
}

}  // namespace
