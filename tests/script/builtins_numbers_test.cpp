// The number built-ins, run through scripts: results as "type:text".
#include <gtest/gtest.h>

#include <thread>

#include "interp_helpers.h"
#include "platform/kernel/timeapi.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtins_numbers.h"
#include "script/builtins/builtins_registry.h"

namespace {

// Every built-in of the package answers to its Russian name as well.
TEST(NumberBuiltins, RussianNamesCallTheSameCode)
{
    // Each row holds one call in both spellings and the single result both must give. The number
    // before the colon is the value's type: 3 a 32-bit integer, 5 a double, 11 a logical, 20 a
    // 64-bit integer, 30 a text.
    const struct {
        const char* english;
        const char* russian;
        const char* expected;
    } cases[] = {
        {"ABS(-3)", "АБСОЛЮТНОЕЗНАЧЕНИЕ(-3)", "3:3"},
        {"INT(-2.7)", "ЦЕЛОЕ(-2.7)", "3:-2"},
        {"ROUND(2.5, 0)", "ОКРУГЛИТЬ(2.5, 0)", "5:3.00000000"},
        {"SIGN(-4)", "ЗНАК(-4)", "3:-1"},
        {"MAX(1, 3, 2)", "МАКС(1, 3, 2)", "3:3"},
        {"MIN(4, 2)", "МИН(4, 2)", "3:2"},
        {"BETWEEN(2, 1, 3)", "МЕЖДУ(2, 1, 3)", "11:Истина"},
        {"INLIST(2, 1, 2)", "ВСПИСКЕ(2, 1, 2)", "11:Истина"},
        {"EMPTY('')", "ПУСТО('')", "11:Истина"},
        {"RAND(1)", "СЛУЧАЙНОЕЧИСЛО(1)", "3:41"},
        {"VAL('12')", "ЧИСЛО('12')", "3:12"},
        {"VAL64('12')", "ЧИСЛО64('12')", "20:12"},
        {"STR(12.345, 10, 2)", "СТРОКА(12.345, 10, 2)", "30:12.35"},
        {"TEXT(1.5)", "ТЕКСТ(1.5)", "30:1.50000000"},
        {"FORMAT('%03d', 7)", "ФОРМАТ('%03d', 7)", "30:007"},
        {"TRANSLATENUMBER(2, 'штука', 'штуки', 'штук', 0, 1)", "ПРОПИСЬ(2, 'штука', 'штуки', 'штук', 0, 1)",
         "30:две штуки "},
        {"TRANSLATENUMBERRUR(2.03)", "ПРОПИСЬРУБ(2.03)", "30:Два рубля 03 копейки"},
    };
    // One evaluator serves all rows, so a row must not depend on what an earlier one left behind.
    // RAND qualifies because it is given its seed: 1 * 214013 + 2531011 = 2745024, and shifted
    // right by 16 bits that is 41, both times.
    CEvaluate ev;
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(ev, c.english), c.expected) << c.english;
        EXPECT_EQ(Eval(ev, c.russian), c.expected) << c.russian;
    }
}

TEST(NumberBuiltins, AbsIntRoundSign)
{
    // ABS hands a text back unchanged, and INT cuts toward zero. ROUND sends halves upward, not
    // away from zero: 2.5 gives 3 but -2.5 gives -2, while -2.6 gives -3. An integer stays an
    // integer for decimals of zero or more, but a negative count turns it into a double, as 7 with
    // -1 gives 10.0. SIGN also reads numbers from text, with a decimal comma and leading blanks,
    // and takes unreadable text as 0.
    ExpectAll({
        {"ABS('x')", "30:x"},
        {"ABS(-3)", "3:3"},
        {"ABS(-2.5)", "5:2.50000000"},
        {"ABS(4)", "3:4"},
        {"ABS(0.0)", "5:0.00000000"},
        {"ABS(-2147483647 - 1)", "3:-2147483648"},  // the 32-bit negation wraps
        {"ABS(VAL64('-9000000000'))", "20:9000000000"},
        {"ABS({07.03.2024}) == {07.03.2024}", "11:Истина"},
        {"INT(2.7)", "3:2"},
        {"INT(-2.7)", "3:-2"},
        {"INT(7)", "3:7"},
        {"ROUND(1234.5678, 2)", "5:1234.57000000"},
        {"ROUND(1234.5678, -2)", "5:1200.00000000"},
        {"ROUND(7, 2)", "3:7"},
        {"ROUND(7, -1)", "5:10.00000000"},
        {"ROUND(2.5, 0)", "5:3.00000000"},
        {"ROUND(-2.5, 0)", "5:-2.00000000"},
        {"ROUND(-2.6, 0)", "5:-3.00000000"},
        {"ROUND(1250, -2)", "5:1300.00000000"},
        {"ROUND(2.55, 1.9)", "5:2.60000000"},  // decimals cut toward zero
        {"SIGN(5)", "3:1"},
        {"SIGN(-0.1)", "3:-1"},
        {"SIGN(0)", "3:0"},
        {"SIGN('-12,5')", "3:-1"},
        {"SIGN('  3')", "3:1"},
        {"SIGN('abc')", "3:0"},
    });
}

// Built-ins that overwrite their first argument work on its temporary copy.
TEST(NumberBuiltins, VariablesPassedAsArgumentsStayUnchanged)
{
    // Each script shows the variable next to the result, so an overwritten argument would be
    // visible: the first would give 3/3 instead of -3/3.
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "x = -3; y = ABS(x); STR(x) + '/' + STR(y)"), "30:-3/3");
    EXPECT_EQ(Eval(ev, "s = '0x1F'; n = VAL(s); s + '/' + STR(n)"), "30:0x1F/31");
    EXPECT_EQ(Eval(ev, "r = 2.345; q = ROUND(r, 2); TEXT(r) + '/' + TEXT(q)"), "30:2.34500000/2.35000000");
}

// Another built-in turns a number into text by pushing STR's arguments and
// calling it with its own result slot (as PADL does).
bool PaddedThroughStr(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // Takes the caller's argument off the stack before STR's own four are pushed, so that funcSTR
    // finds exactly those four on top.
    if (argCount != 1 || !slot || !args.Pop(ev, 1))
        return false;
    CEvalValue* length = ev.AllocTemporary();
    CEvalValue* decimals = ev.AllocTemporary();
    CEvalValue* trim = ev.AllocTemporary();
    if (!length || !decimals || !trim)
        return false;
    // Length 6, no decimals and no trimming: 255 becomes three blanks and three digits.
    length->SetInt(6);
    decimals->SetInt(0);
    trim->SetLogical(0);
    // Pushed in the order a script would write them: value, length, decimals, trim. The chain
    // stops at the first failed push, so funcSTR never runs with fewer than the four arguments it
    // is told of. It writes straight into the caller's slot, which makes its result the result of
    // this built-in.
    return ev.m_stack.Push(args[0]) && ev.m_stack.Push(length) && ev.m_stack.Push(decimals) && ev.m_stack.Push(trim) &&
           funcSTR(ev, 4, slot);
}

TEST(NumberBuiltins, StrCalledByAnotherBuiltin)
{
    // Borrows the entry of an existing built-in, so the script can call the function above by a
    // known name. The previous handler must go back at the end, or later tests would get this one
    // under that name.
    BuiltinHandler previous = RegisterBuiltin(kTableDownloadId, PaddedThroughStr);
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "'[' + TABLEDOWNLOAD(255) + ']'"), "30:[   255]");
    // A text that is no number becomes 0, and unlike a number it is padded on the right.
    EXPECT_EQ(Eval(ev, "'[' + TABLEDOWNLOAD('x') + ']'"), "30:[0     ]");
    RegisterBuiltin(kTableDownloadId, previous);
}

// Decimals far beyond what a double holds are capped: the call returns
// at once with the value a sensible count gives.
TEST(NumberBuiltins, RoundCapsHugeDecimalCounts)
{
    // Rounding to a unit far larger than the value gives 0, as for 12345.5. Scaling 1.0e300 by ten
    // decimals would need 1.0e310, beyond a double's range of about 1.8e308, so the value comes
    // back as it was. The last two rows compare inside the script, because the printed text would
    // not show the whole value.
    ExpectAll({
        {"ROUND(2.5, 2000000000)", "5:2.50000000"},
        {"ROUND(12345.5, -2000000000)", "5:0.00000000"},
        {"ROUND(1.5, 400) == 1.5", "11:Истина"},
        {"ROUND(VAL('1.0e300'), 10) == VAL('1.0e300')", "11:Истина"},  // too large to scale: unchanged, not infinite
    });
}

TEST(NumberBuiltins, Comparisons)
{
    // When values are equal, the type prefix tells which argument was returned. MAX takes a long
    // list, here 72 values with the largest next to last, while MIN takes exactly two. BETWEEN
    // includes both ends. INLIST looks for its first argument among the others and compares across
    // types, so 1 matches 1.0 and true matches 1.
    ExpectAll({
        {"MAX(1, 2, 3)", "3:3"},
        {"MAX(3, 2)", "3:3"},
        {"MAX(1, 1.0)", "5:1.00000000"},  // the rightmost of equal values, with its type
        {"MAX(1.0, 1)", "3:1"},
        {"MAX('b', 'a', 'c', 'b')", "30:c"},
        {"MAX({07.03.2024}, {01.01.2025}, {31.12.2024}) == {01.01.2025}", "11:Истина"},
        {"MAX(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, "
         "28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, "
         "54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 99, 71)",
         "3:99"},
        {"MIN(4, 2)", "3:2"},
        {"MIN(2, 4)", "3:2"},
        {"MIN(1, 1.0)", "5:1.00000000"},  // the second stays unless it is greater
        {"MIN('a', 'b')", "30:a"},
        {"BETWEEN(5, 1, 10)", "11:Истина"},
        {"BETWEEN(1, 1, 10)", "11:Истина"},
        {"BETWEEN(10, 1, 10)", "11:Истина"},
        {"BETWEEN(11, 1, 10)", "11:Ложь"},
        {"BETWEEN('b', 'a', 'c')", "11:Истина"},
        {"INLIST('b', 'a', 'b')", "11:Истина"},
        {"INLIST(1, 1.0)", "11:Истина"},
        {"INLIST('x', 'a', 'b')", "11:Ложь"},
        {"INLIST(3, 1, 2, 3)", "11:Истина"},
        {"INLIST(true, 1)", "11:Истина"},
    });
}

TEST(NumberBuiltins, Empty)
{
    CEvaluate ev;
    // These two values are set from C++, so that EMPTY meets a zero held as a float and a byte
    // value of length zero.
    CEvalValue floatZero;
    floatZero.SetFloat(0.0f);
    ev.SetVariable("FZERO", &floatZero);
    CEvalValue noBytes;
    noBytes.SetBytes("", 0);
    ev.SetVariable("NOBYTES", &noBytes);
    const EvalCase cases[] = {
        {"EMPTY('  ')", "11:Истина"},       {"EMPTY(CHR(9) + CHR(160) + CHR(13))", "11:Истина"},
        {"EMPTY(' x ')", "11:Ложь"},        {"EMPTY(0.0)", "11:Истина"},
        {"EMPTY(0.5)", "11:Ложь"},          {"EMPTY(FZERO)", "11:Истина"},
        {"EMPTY(0)", "11:Истина"},          {"EMPTY(-1)", "11:Ложь"},
        {"EMPTY(VAL64('0'))", "11:Истина"}, {"EMPTY(VAL64('9000000000'))", "11:Ложь"},
        {"EMPTY(false)", "11:Истина"},      {"EMPTY(true)", "11:Ложь"},
        {"EMPTY({})", "11:Истина"},         {"EMPTY({07.03.2024})", "11:Ложь"},
        {"EMPTY(__null)", "11:Истина"},     {"EMPTY(NOBYTES)", "11:Истина"},
        {"EMPTY(0x0102030405)", "11:Ложь"},
    };
    // Blank text may consist of spaces, tabs, carriage returns and character 160; one other
    // character makes it non-empty. Zero of any numeric type used here, false, a date without a
    // value and null are empty, while -1 is not.
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(ev, c.text), c.expected) << c.text;
}

// The generator: state * 214013 + 2531011, bits 16 to 30 of the new state.
int NextRand(uint32_t& state)
{
    // Unsigned arithmetic makes the overflow wrap at 32 bits, which the sequence relies on; signed
    // overflow would be undefined. From state 0 the new state is 2531011, and the number returned
    // is 2531011 >> 16 = 38. The state is passed by reference, so each call continues where the
    // last one ended.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

TEST(NumberBuiltins, RandFollowsTheLinearCongruentialSequence)
{
    CEvaluate ev;
    for (int seed : {0, 1, 12345, -7}) {
        // A negative seed wraps into the unsigned range: -7 becomes 4294967289.
        uint32_t state = static_cast<uint32_t>(seed);
        // Seeding already returns the first number of the sequence, so the model advances here
        // too; without that step the five calls below would all be compared one place off.
        EXPECT_EQ(Eval(ev, ("RAND(" + std::to_string(seed) + ")").c_str()), "3:" + std::to_string(NextRand(state)));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Eval(ev, "RAND()"), "3:" + std::to_string(NextRand(state))) << seed;
    }
    // A seed that is no number seeds with the clock's seconds.
    SetTestClock(SYSTEMTIME{2024, 3, 0, 7, 12, 0, 0, 0});
    // The test clock's time as Unix seconds, with the clock read as UTC.
    uint32_t state = 1709812800u;
    EXPECT_EQ(Eval(ev, "RAND('now')"), "3:" + std::to_string(NextRand(state)));
    // The test clock would otherwise stay set for the tests that follow.
    ClearTestClock();
}

TEST(NumberBuiltins, RandStateBelongsToTheThread)
{
    CEvaluate ev;
    EXPECT_EQ(
        Eval(ev, "RAND(100)"), "3:" + [] {
            // A separate state computes only the expected first number; the sequence is rebuilt
            // below for the second.
            uint32_t s = 100;
            return std::to_string(NextRand(s));
        }());
    std::thread other([] {
        CEvaluate ev2;
        Eval(ev2, "RAND(999)");
        Eval(ev2, "RAND()");
    });
    // Joined before the next RAND, so that the other thread's seeding and drawing have certainly
    // happened when this thread's state is checked.
    other.join();
    uint32_t state = 100;
    // Skips the number that RAND(100) already returned. The next one must be the second of seed
    // 100, whatever the other thread drew from seed 999.
    NextRand(state);
    EXPECT_EQ(Eval(ev, "RAND()"), "3:" + std::to_string(NextRand(state)));
}

TEST(NumberBuiltins, ValAndVal64)
{
    // Reading stops at the first character that does not fit, so '12abc' gives 12 and '0x1G2'
    // gives 1. A fraction or exponent makes the result a double. Decimal integers beyond the range
    // stop at its limit, but hexadecimal ones wrap: 0x123456789 keeps its low 32 bits, 0x23456789,
    // which is 591751049. Numbers pass through with their type, so VAL64(7) stays a 32-bit
    // integer, and logicals and dates give 0.
    ExpectAll({
        {"VAL('12,5')", "5:12.50000000"},
        {"VAL(' -3.25e2')", "5:-325.00000000"},
        {"VAL('1.5D1')", "5:15.00000000"},
        {"VAL(' 0x1F ')", "3:31"},
        {"VAL('0XfF')", "3:255"},
        {"VAL('0x')", "3:0"},
        {"VAL('0x1G2')", "3:1"},
        {"VAL('0xFFFFFFFF')", "3:-1"},
        {"VAL('0x123456789')", "3:591751049"},  // wraps in 32 bits
        {"VAL('12abc')", "3:12"},
        {"VAL('  -42 ')", "3:-42"},
        {"VAL('+7')", "3:7"},
        {"VAL('abc')", "3:0"},
        {"VAL('')", "3:0"},
        {"VAL('99999999999')", "3:2147483647"},
        {"VAL('-99999999999')", "3:-2147483648"},
        {"VAL(5.5)", "5:5.50000000"},
        {"VAL(7)", "3:7"},
        {"VAL(true)", "3:0"},
        {"VAL({07.03.2024})", "3:0"},
        {"VAL64('9000000000')", "20:9000000000"},
        {"VAL64('-9223372036854775808')", "20:-9223372036854775808"},
        {"VAL64('99999999999999999999')", "20:9223372036854775807"},
        {"VAL64('0x7FFFFFFFFFFFFFFF')", "20:9223372036854775807"},
        {"VAL64('0xFFFFFFFFFFFFFFFF')", "20:-1"},
        {"VAL64('1,5')", "5:1.50000000"},
        {"VAL64('x')", "20:0"},
        {"VAL64(7)", "3:7"},
        {"VAL64(true)", "3:0"},
    });
}

TEST(NumberBuiltins, StrDecimalText)
{
    // The arguments are value, length, decimals, trim, dropping of trailing zeros, and radix. The
    // length is also a limit that cuts from the right: 12.3456 with length 4 is first rounded to
    // 12.35 and then becomes 12.3. Without positive decimals a floating value is cut toward zero,
    // not rounded, so 2.9 gives 2. A negative value that rounds to zero keeps its sign, as -0.001
    // gives -0.00.
    ExpectAll({
        {"STR(12.3456, 8, 2)", "30:12.35"},
        {"STR(12.3456, 8, 2, false)", "30:   12.35"},
        {"STR(-0.05, 10, 2)", "30:-0.05"},
        {"STR(0.5, 10, 3, true, true)", "30:0.5"},
        {"STR(2.50, 10, 2, true, true)", "30:2.5"},
        {"STR(3.00, 10, 2, true, true)", "30:3"},
        {"STR(100.0, 10, 2, true, true)", "30:100"},
        {"STR(0.001, 10, 2)", "30:0.00"},
        {"STR(0.0, 10, 2)", "30:0.00"},
        {"STR(-0.001, 10, 2)", "30:-0.00"},
        {"STR(0.0049, 10, 4)", "30:0.0049"},
        {"STR(0.996, 10, 2)", "30:1.00"},
        {"STR(VAL('1.0e20'), 30, 1)", "30:100000000000000000000.0"},
        // Rounding of the exact binary value, ties to even: 0.125 and 0.375
        // are exact, 2.675 lies just below its decimal text.
        {"STR(0.125, 10, 2)", "30:0.12"},
        {"STR(0.375, 10, 2)", "30:0.38"},
        {"STR(2.675, 10, 2)", "30:2.67"},
        {"STR(-0.125, 10, 2)", "30:-0.12"},
        // At most 17 places are written, however many are asked for.
        {"STR(0.1, 30, 20)", "30:0.10000000000000001"},
        {"STR(1.5, 30, 25)", "30:1.50000000000000000"},
        {"STR(-0.0, 10, 2)", "30:0.00"},
        {"STR(VAL('1.0e-10'), 30, 12)", "30:0.000000000100"},
        {"STR(2.9)", "30:2"},
        {"STR(-2.9)", "30:-2"},
        {"STR(2.9, 10, -1)", "30:2"},
        {"STR(123456, 3)", "30:123"},
        {"STR(12.3456, 4, 2)", "30:12.3"},
        {"STR(42)", "30:42"},
        {"STR(7, 10, 2)", "30:7"},  // decimals apply to floating values only
        {"STR(7, 10, 2, false, true)", "30:         7"},
        {"STR(42, 5, 0, false)", "30:   42"},
        {"STR(-42, 5, 0, false)", "30:  -42"},
        {"STR(true)", "30:1"},
        {"STR(false, 3, 0, false)", "30:  0"},
        {"STR(VAL64('9000000000'), 12)", "30:9000000000"},
        {"STR('abc')", "30:0"},
        {"STR({07.03.2024}, 4, 0, false)", "30:0   "},  // a non-number is left-aligned
        {"STR('abc', 4, 0, true)", "30:0"},
        {"STR(12, 0)", "30:"},
        {"STR(12, -5, 0, false)", "30:"},
        {"STR(7, 10, 2, true, false, 16)", "30:7"},  // decimals: the radix plays no part
        {"STR(7.26, 10, 1, true, false, 99)", "30:7.3"},
    });
}

TEST(NumberBuiltins, StrRadixDigits)
{
    // Digits are padded with zeros up to the length, unless the fifth argument drops them; then 0
    // leaves no digit at all. Where decimal text loses its right end, too long a number here loses
    // its left one: 4095 is FFF, and length 2 keeps FF. Negative values and a radix of 1 or 37
    // give an empty text, not an error, and a fraction is cut first, so 255.9 counts as 255.
    ExpectAll({
        {"STR(255, 4, 0, true, false, 16)", "30:00FF"},
        {"STR(0, 4, 0, true, false, 2)", "30:0000"},
        {"STR(5, 8, 0, false, false, 2)", "30:00000101"},
        {"STR(255, 4, 0, true, true, 16)", "30:FF"},
        {"STR(0, 4, 0, true, true, 2)", "30:"},
        {"STR(4095, 2, 0, true, false, 16)", "30:FF"},  // the rightmost digits remain
        {"STR(4095, 2, 0, true, true, 16)", "30:FF"},
        {"STR(35, 1, 0, true, true, 36)", "30:Z"},
        {"STR(2147483647, 10, 0, true, true, 36)", "30:ZIK0ZJ"},
        {"STR(-1, 4, 0, true, false, 16)", "30:"},
        {"STR(5, 10, 0, true, false, 1)", "30:"},
        {"STR(5, 10, 0, true, false, 37)", "30:"},
        {"STR(255.9, 4, 0, true, false, 16)", "30:00FF"},
    });
}

// Padding that would need an absurd buffer fails instead of allocating it;
// a long length without padding costs nothing.
TEST(NumberBuiltins, StrRefusesAbsurdPadding)
{
    // The same evaluator goes on after each failed run, so the last two checks also show that a
    // failure does not spoil the next script.
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "STR(5, 2000000000, 0, false)"), "fail");
    EXPECT_EQ(LastCode(ev), "E003");
    EXPECT_EQ(Eval(ev, "STR(5, 2000000000, 0, true, false, 2)"), "fail");
    EXPECT_EQ(Eval(ev, "STR(1.5, 10, 2000000000)"), "fail");
    // With trimming on, the length is only an upper limit, so two billion costs nothing; in the
    // call below, dropping the zeros has the same effect.
    EXPECT_EQ(Eval(ev, "STR(5, 2000000000)"), "30:5");
    EXPECT_EQ(Eval(ev, "STR(5, 2000000000, 0, true, true, 2)"), "30:101");
}

TEST(NumberBuiltins, Text)
{
    // A double gets eight decimals, whereas STR lets the caller choose. A date is written with a
    // two-digit year, and bytes as hexadecimal digits after 0x.
    ExpectAll({
        {"TEXT(1.5)", "30:1.50000000"},
        {"TEXT(-0.25)", "30:-0.25000000"},
        {"TEXT(42)", "30:42"},
        {"TEXT(true)", "30:Истина"},
        {"TEXT({07.03.2024 13:05:09})", "30:07.03.24 13:05:09"},
        {"TEXT('x')", "30:x"},
        {"TEXT(0x0A0B0C0D0E)", "30:0x0A0B0C0D0E"},
    });
}

TEST(NumberBuiltins, Format)
{
    // Length modifiers narrow the value as in C: 70000 with %hd leaves 70000 - 65536 = 4464, and
    // 257 with %hhu leaves 1. For %d, 9000000000 keeps its low 32 bits, 410065408. An asterisk
    // takes its width or precision from the values before the one it formats, so 4, 7, 3, 8 fill
    // two fields of widths 4 and 3.
    ExpectAll({
        {"FORMAT('%d-%s', 5, 'x')", "30:5-x"},
        {"FORMAT('abc')", "30:abc"},
        {"FORMAT('%5.1f|', 2.5)", "30:  2.5|"},
        {"FORMAT('%-6s|%6s|', 'ab', 'cd')", "30:ab    |    cd|"},
        {"FORMAT('100%% %c', 65)", "30:100% A"},
        {"FORMAT('%x %X %o %u', 255, 255, 8, -1)", "30:ff FF 10 4294967295"},
        {"FORMAT('%+d % d %05d', 3, 3, -42)", "30:+3  3 -0042"},
        {"FORMAT('%.3e %g %G', 1234.56, 0.0001, VAL('1.0e-10'))", "30:1.235e+03 0.0001 1E-10"},
        {"FORMAT('%*d|%-*d|', 4, 7, 3, 8)", "30:   7|8  |"},
        {"FORMAT('%.*f', 2, 3.14159)", "30:3.14"},
        {"FORMAT('%hd %hhu %ld', 70000, 257, 5)", "30:4464 1 5"},
        {"FORMAT('%lld', VAL64('9000000000'))", "30:9000000000"},
        {"FORMAT('%d', VAL64('9000000000'))", "30:410065408"},  // int is 32 bits
        {"FORMAT('%.2s', 'abcdef')", "30:ab"},
        {"FORMAT('%s', 'один')", "30:один"},
        {"FORMAT('%d', 1, 2, 3)", "30:1"},                           // values left over are ignored
        {"FORMAT('%ls|%lc|%Lf', 'x', 66, 0.5)", "30:x|B|0.500000"},  // no wide texts: modifiers ignored
    });
}

// Bad calls end the run with E003 naming the call between doubled
// apostrophes; nothing is read or written beyond the values given.
TEST(NumberBuiltins, BadCallsReportE003)
{
    // The rows cover wrong argument counts, wrong types and format texts that cannot be served.
    // FORMAT does not convert between kinds, so %f refuses the integer 5 and %d refuses 5.5. Also
    // refused are %n and %p, huge widths and precisions, a lone % at the end, and more fields than
    // values.
    const char* calls[] = {
        "MIN(1, 2, 3)",
        "MIN(1)",
        "MAX(1)",
        "ABS(1, 2)",
        "INT('3')",
        "INT()",
        "ROUND(1.5)",
        "ROUND('1.5', 0)",
        "ROUND(1.5, '0')",
        "SIGN({07.03.2024})",
        "SIGN(true)",
        "BETWEEN(1, 2)",
        "INLIST(1)",
        "EMPTY()",
        "RAND(1, 2)",
        "VAL()",
        "VAL64('1', '2')",
        "STR()",
        "STR(1, 2, 3, 4, 5, 6, 7)",
        "TEXT(1, 2)",
        "FORMAT()",
        "FORMAT(5)",
        "FORMAT('%d')",
        "FORMAT('%d', 'x')",
        "FORMAT('%s', 5)",
        "FORMAT('%f', 5)",
        "FORMAT('%d', 5.5)",
        "FORMAT('%n', 5)",
        "FORMAT('%p', 5)",
        "FORMAT('%s %s %s %s', 'a')",
        "FORMAT('%d', true)",
        "FORMAT('%s', {07.03.2024})",
        "FORMAT('%*d', 'x', 5)",
        "FORMAT('%2000000000d', 5)",
        "FORMAT('%.2000000000f', 5.0)",
        "FORMAT('abc %')",
        "TRANSLATENUMBER(1, 'a', 'b')",
        "TRANSLATENUMBER('1', 'a', 'b', 'c')",
        "TRANSLATENUMBER(1, 'a', 2, 'c')",
        "TRANSLATENUMBER(1, 'a', 'b', 'c', '2')",
        "TRANSLATENUMBER(1, 'a', 'b', 'c', 0, 1.5)",
        "TRANSLATENUMBERRUR()",
        "TRANSLATENUMBERRUR('5')",
        "TRANSLATENUMBERRUR(5, '2')",
    };
    ExpectE003(calls);
    CEvaluate ev;
    // The name as written, upper-cased, between doubled apostrophes.
    EXPECT_EQ(Eval(ev, "мин(1, 2, 3)"), "fail");
    EXPECT_EQ(LastText(ev), E003Text("МИН"));
    EXPECT_EQ(Eval(ev, "format('%d', 'x')"), "fail");
    EXPECT_EQ(LastText(ev), E003Text("FORMAT"));
}

TEST(NumberBuiltins, FailureIsCaughtByTry)
{
    CEvaluate ev;
    // The starting 'none' separates the outcomes: it would remain if the failure were swallowed
    // without running CATCH, and an uncaught failure would end the run as "fail".
    EXPECT_EQ(Eval(ev, "r = 'none'; TRY { r = FORMAT('%d'); } CATCH { r = 'caught'; } r"), "30:caught");
}

TEST(NumberBuiltins, AmountsInWords)
{
    // The noun follows the last two digits: 1 and 21 take the first form, 2 and 22 the second, 5,
    // 11 and 15 the third. The sixth argument of TRANSLATENUMBER sets the gender of the final one
    // or two: 0 masculine, 1 feminine, 2 neuter. Thousands are feminine whatever it says. The
    // minus is kept even when the whole part is zero, as for -0.5. With one decimal, 5.5 gives 05,
    // because the single digit is padded to two places.
    ExpectAll({
        {"TRANSLATENUMBERRUR(1234.5)", "30:Одна тысяча двести тридцать четыре рубля 50 копеек"},
        {"TRANSLATENUMBERRUR(21.01)", "30:Двадцать один рубль 01 копейка"},
        {"TRANSLATENUMBERRUR(0)", "30:Ноль рублей 00 копеек"},
        {"TRANSLATENUMBERRUR(11.12)", "30:Одиннадцать рублей 12 копеек"},
        {"TRANSLATENUMBERRUR(2.03)", "30:Два рубля 03 копейки"},
        {"TRANSLATENUMBERRUR(5.15)", "30:Пять рублей 15 копеек"},
        {"TRANSLATENUMBERRUR(5.25)", "30:Пять рублей 25 копеек"},
        {"TRANSLATENUMBERRUR(5.22)", "30:Пять рублей 22 копейки"},
        {"TRANSLATENUMBERRUR(5, 0)", "30:Пять рублей 00"},
        {"TRANSLATENUMBERRUR(5.5, 1)", "30:Пять рублей 05"},
        {"TRANSLATENUMBERRUR(-1.5)", "30:Минус один рубль 50 копеек"},
        {"TRANSLATENUMBER(1000000, 'штука', 'штуки', 'штук')", "30:один миллион штук "},
        {"TRANSLATENUMBER(1000000, 'штука', 'штуки', 'штук', 0, 1)", "30:один миллион штук "},
        {"TRANSLATENUMBER(1000000, 'окно', 'окна', 'окон', 0, 2)", "30:один миллион окон "},
        {"TRANSLATENUMBER(2001, 'штука', 'штуки', 'штук', 0, 1)", "30:две тысячи одна штука "},
        {"TRANSLATENUMBER(2001, 'штука', 'штуки', 'штук', 0, true)", "30:две тысячи одна штука "},
        {"TRANSLATENUMBER(1, 'окно', 'окна', 'окон', 0, 2)", "30:одно окно "},
        {"TRANSLATENUMBER(22, 'окно', 'окна', 'окон', 0, 2)", "30:двадцать два окна "},
        {"TRANSLATENUMBER(115, 'день', 'дня', 'дней', 2)", "30:сто пятнадцать дней 00"},
        {"TRANSLATENUMBER(-3.25, 'рубль', 'рубля', 'рублей', 2)", "30:минус три рубля 25"},
        {"TRANSLATENUMBER(-0.5, 'рубль', 'рубля', 'рублей', 2)", "30:минус ноль рублей 50"},
        {"TRANSLATENUMBER(100000, 'рубль', 'рубля', 'рублей')", "30:сто тысяч рублей "},
        {"TRANSLATENUMBER(1000001, 'рубль', 'рубля', 'рублей')", "30:один миллион один рубль "},
        {"TRANSLATENUMBER(2.5, 'рубль', 'рубля', 'рублей', 2.9)", "30:два рубля 50"},  // decimals cut to 2
    });
}

}  // namespace
