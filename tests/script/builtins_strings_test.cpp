// The string built-ins, run through scripts: results as "type:text".
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "core/text/alloc.h"
#include "interp_helpers.h"
#include "script/builtins/builtins_registry.h"
#include "script/builtins/builtins_strings.h"
#include "script/langtables.h"

namespace {

// The bytes of a string result (Eval shows texts, which hides zero bytes).
std::string ResultBytes(CEvaluate& ev, const char* text)
{
    CEvalValue value;
    // A failed run and a result that is no string give the same "fail", so a caller comparing
    // bytes needs no separate check.
    if (!ev.Evaluate(text, &value) || !value.IsString())
        return "fail";
    // The string is built from the value's bytes and not from a zero-terminated text, so CHR(256)
    // gives one zero byte instead of nothing.
    return std::string(StringBytes(&value));
}

// Every built-in of the package answers to its Russian name as well (STDF,
// STDA and STDE have none), and each name reaches this package's code.
TEST(StringBuiltins, RussianNamesCallTheSameCode)
{
    // One expected text serves both names, so a Russian name bound to another function shows up as
    // a different result. UNIQUENAME gives a new text on each call and is therefore compared by
    // its length, 17.
    const struct {
        const char* english;
        const char* russian;
        const char* expected;
    } cases[] = {
        {"ALLTRIM(' a ')", "СЖАТЬПРОБЕЛЫ(' a ')", "30:a"},
        {"LTRIM(' a ')", "СЖАТЬПРОБЕЛЫЛЕВ(' a ')", "30:a "},
        {"RTRIM(' a ')", "СЖАТЬПРОБЕЛЫПРАВ(' a ')", "30: a"},
        {"LEFT('abc', 2)", "ЛЕВСИМВ('abc', 2)", "30:ab"},
        {"RIGHT('abc', 2)", "ПРАВСИМВ('abc', 2)", "30:bc"},
        {"SUBSTR('abc', 2)", "ПОДСТРОКА('abc', 2)", "30:bc"},
        {"LEN('abc')", "ДЛИНА('abc')", "3:3"},
        {"UPPER('аб')", "ПРОПИСНЫЕ('аб')", "30:АБ"},
        {"LOWER('АБ')", "СТРОЧНЫЕ('АБ')", "30:аб"},
        {"AT('abc', 'c')", "ПОЗИЦИЯ('abc', 'c')", "3:3"},
        {"ATC('abc', 'C')", "ПОЗИЦИЯР('abc', 'C')", "3:3"},
        {"RAT('aba', 'a')", "ОБРАТНЫЙПОИСК('aba', 'a')", "3:3"},
        {"STRTRAN('aa', 'a', 'b')", "ЗАМЕНИТЬ('aa', 'a', 'b')", "30:bb"},
        {"STRTRANC('aA', 'a', 'b')", "ЗАМЕНИТЬР('aA', 'a', 'b')", "30:bb"},
        {"REPLICATE('ab', 2)", "КОПИРОВАТЬ('ab', 2)", "30:abab"},
        {"SPACE(2)", "ПРОБЕЛЫ(2)", "30:  "},
        {"PADL('a', 2)", "ДОБАВИТЬПРОБЕЛЫЛЕВ('a', 2)", "30: a"},
        {"PADR('a', 2)", "ДОБАВИТЬПРОБЕЛЫПРАВ('a', 2)", "30:a "},
        {"ASC('A')", "КОДСИМВОЛА('A')", "3:65"},
        {"CHR(66)", "СИМВОЛПОКОДУ(66)", "30:B"},
        {"ISDIGIT('1')", "ЯВЛЯЕТСЯЦИФРОЙ('1')", "11:Истина"},
        {"ISSYMBOL('x')", "ЯВЛЯЕТСЯСИМВОЛОМ('x')", "11:Истина"},
        {"ISIDENTIFIER('x1')", "ЯВЛЯЕТСЯИДЕНТИФИКАТОРОМ('x1')", "11:Истина"},
        {"GETWORD('a b', '', '', 2)", "ПОЛУЧИТЬСЛОВО('a b', '', '', 2)", "30:b"},
        {"GETWORDPS('<a>', '<', '>')", "ПОЛУЧИТЬСЛОВОПС('<a>', '<', '>')", "30:a"},
        {"STRINGTOARRAY('ab')", "МАССИВИЗСТРОКИ('ab')", "65:0x6162"},
        {"ARRAYTOSTRING(0x616263646566)", "СТРОКАИЗМАССИВА(0x616263646566)", "30:abcdef"},
        {"TOARRAY(2)", "ВМАССИВ(2)", "65:0x02000000"},
        {"ENVVAR('TAVRO_TEST_SURELY_UNSET_VARIABLE')", "ПОКРУЖЕНИЯ('TAVRO_TEST_SURELY_UNSET_VARIABLE')", "30:"},
        {"LEN(UNIQUENAME())", "LEN(УНИКАЛЬНОЕИМЯ())", "3:17"},
    };
    CEvaluate ev;
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(ev, c.english), c.expected) << c.english;
        EXPECT_EQ(Eval(ev, c.russian), c.expected) << c.russian;
    }
    // Without a Russian name there is no pair to compare, so these are only checked for having a
    // handler.
    for (const char* name : {"STDF", "STDA", "STDE"})
        EXPECT_NE(FindBuiltinHandler(CBuiltinNameTable::Lookup(name)), nullptr) << name;
    // The addresses are compared, not the results: another function with the same behaviour under
    // this name would fail here.
    EXPECT_EQ(FindBuiltinHandler(CBuiltinNameTable::Lookup("ALLTRIM")), &funcALLTRIM);
    EXPECT_EQ(FindBuiltinHandler(CBuiltinNameTable::Lookup("UNIQUENAME")), &funcUNIQUENAME);
}

TEST(StringBuiltins, TrimmingTakesTheTextOfAnyValue)
{
    // Text is made before trimming, so numbers and dates come out in their display form, 1.5 with
    // eight decimals. A short hexadecimal literal is a number (0x0A gives 10), while the five-byte
    // one is a byte array and keeps its 0x form. CHR(8) lies just below the blank set and stays.
    ExpectAll({
        {"ALLTRIM(12)", "30:12"},
        {"ALLTRIM(1.5)", "30:1.50000000"},
        {"ALLTRIM(true)", "30:Истина"},
        {"ALLTRIM({07.03.2024})", "30:07.03.24 00:00:00"},
        {"ALLTRIM(0x0A)", "30:10"},
        {"ALLTRIM(0x0A0B0C0D0E)", "30:0x0A0B0C0D0E"},
        {"LTRIM(CHR(9) + 'x ')", "30:x "},
        {"RTRIM(CHR(9) + 'x ')", "30:\tx"},
        // The blank set: 9 to 13, space and the no-break space.
        {"ALLTRIM(CHR(13) + CHR(10) + CHR(11) + CHR(12) + CHR(160) + 'x' + CHR(160) + ' ')", "30:x"},
        {"ALLTRIM(CHR(8) + 'x')", "30:\bx"},
        {"ALLTRIM('   ')", "30:"},
    });
}

TEST(StringBuiltins, LeftRightAndSubstrBoundaries)
{
    // Positions count from 1. A start below 1 is moved to 1 without shortening the piece:
    // SUBSTR('abcdef', -5, 2) is 'ab', not empty. A length of -1 means up to the end, but -5 gives
    // an empty text. Fractions are cut, so 1.9 takes one character, and lengths past the end stop
    // at the end.
    ExpectAll({
        {"LEFT('abc', 5)", "30:abc"},
        {"LEFT('abc', 0)", "30:"},
        {"LEFT('abc', -1)", "30:"},
        {"LEFT(123, 2)", "30:12"},
        {"LEFT('abc', 1.9)", "30:a"},
        {"RIGHT('abc', -1)", "30:"},
        {"RIGHT('abc', 2)", "30:bc"},
        {"RIGHT('abc', 9)", "30:abc"},
        {"SUBSTR('abcdef', 3)", "30:cdef"},
        {"SUBSTR('abcdef', 3, 2)", "30:cd"},
        {"SUBSTR('abcdef', 0, 2)", "30:ab"},
        {"SUBSTR('abcdef', -5, 2)", "30:ab"},
        {"SUBSTR('abcdef', 7)", "30:"},
        {"SUBSTR('abcdef', 6)", "30:f"},
        {"SUBSTR('abcdef', 2, -1)", "30:bcdef"},
        {"SUBSTR('abcdef', 2, -5)", "30:"},
        {"SUBSTR('abcdef', 2, 0)", "30:"},
        {"SUBSTR('abcdef', 5, 100)", "30:ef"},
        {"SUBSTR(12345, 2, 2)", "30:23"},
    });
}

TEST(StringBuiltins, LengthAndCase)
{
    // Length is counted in bytes of a one-byte code page, so 'Привет' is 6. Zero bytes count as
    // well: CHR(0) has length 1, and the seven-byte array keeps its leading zero.
    ExpectAll({
        {"LEN('')", "3:0"},
        {"LEN('Привет')", "3:6"},
        {"LEN(0x00010203040506)", "3:7"},
        {"LEN(CHR(0))", "3:1"},
        {"UPPER('abc Привет ёЁ 1_')", "30:ABC ПРИВЕТ ЁЁ 1_"},
        {"LOWER('ABC ПРИВЕТ ЁЁ 1_')", "30:abc привет ёё 1_"},
        {"UPPER('')", "30:"},
        // Bytes outside the case pairs stay: ў (0xA2), № (0xB9), ђ (0x90).
        {"UPPER('ў№ђ')", "30:ў№ђ"},
    });
}

TEST(StringBuiltins, SearchFindsNonOverlappingOccurrences)
{
    // The search goes on behind a whole match: in 'aaaa' the second 'aa' is at 3 and there is no
    // third, although overlapping ones would exist. Occurrences below 1 count as 1. An empty
    // pattern is found at 1 by AT and one past the end by RAT. RAT looks for a single character:
    // 'cb' is not in 'abc', yet its 'c' gives 3, and 353 is 0x161, whose low byte is 'a'.
    ExpectAll({
        {"AT('abcabc', 'c', 2)", "3:6"}, {"AT('abcabc', 'c', 3)", "3:0"}, {"AT('aaaa', 'aa', 2)", "3:3"},
        {"AT('aaaa', 'aa', 3)", "3:0"},  {"AT('abc', 'c', 0)", "3:3"},    {"AT('abc', 'c', -4)", "3:3"},
        {"AT('abc', 'C')", "3:0"},       {"AT('abc', '')", "3:1"},        {"AT('', '')", "3:1"},
        {"AT('', 'a')", "3:0"},          {"AT('a.b', '.', '1')", "3:2"},  {"ATC('Привет', 'ПРИ')", "3:1"},
        {"ATC('ёЁё', 'Ё', 3)", "3:3"},   {"ATC('abAB', 'ab', 2)", "3:3"}, {"RAT('a.b.c', '.')", "3:4"},
        {"RAT('abc', 0)", "3:4"},        {"RAT('abc', '')", "3:4"},       {"RAT('abc', 'x')", "3:0"},
        {"RAT('abc', 'cb')", "3:3"},     {"RAT('abc', 353)", "3:1"},  // low byte 0x61
    });
}

TEST(StringBuiltins, ReplacementFromOccurrenceWithCount)
{
    // The fourth argument is the first occurrence to replace, the fifth how many; zero in both
    // behaves as if they were left out. Inserted text is not searched again, otherwise 'a' to 'aa'
    // would not end: 'aaa' becomes six letters. An empty pattern changes nothing. The number 1.5
    // is first the text 1.50000000, and removing its zeros leaves 1.5.
    ExpectAll({
        {"STRTRAN('aXbXcX', 'X', '-', 2)", "30:aXb-c-"},
        {"STRTRAN('aXbXcX', 'X', '-', 2, 1)", "30:aXb-cX"},
        {"STRTRAN('aXbXcX', 'X', '-')", "30:a-b-c-"},
        {"STRTRAN('aXbXcX', 'X', '-', 0, 0)", "30:a-b-c-"},
        {"STRTRAN('aXbXcX', 'X', '-', 4)", "30:aXbXcX"},
        {"STRTRAN('aXbXcX', 'x', '-')", "30:aXbXcX"},
        {"STRTRAN('abc', '', '-')", "30:abc"},
        {"STRTRAN('aaaa', 'aa', 'b')", "30:bb"},
        {"STRTRAN('aaa', 'a', 'aa')", "30:aaaaaa"},
        {"STRTRAN(1.5, '0', '')", "30:1.5"},
        {"STRTRAN('x1y', 1, 2)", "30:x2y"},
        {"STRTRANC('AbAB', 'ab', '')", "30:"},
        {"STRTRANC('Ёлка ёлка', 'ЁЛ', 'Ел')", "30:Елка Елка"},
    });
}

TEST(StringBuiltins, ReplicateAndSpace)
{
    // The count may be a text or a fraction, which is cut: 2.9 copies twice. Counts of zero or
    // less give an empty text. The long cases check that the copies join without a gap: 1001 times
    // 'abc' is 3003 bytes, and the last four are the end of one copy and a whole one, 'cabc'.
    ExpectAll({
        {"REPLICATE('ab', 3)", "30:ababab"},
        {"REPLICATE('x', 5)", "30:xxxxx"},
        {"REPLICATE('abc', 0)", "30:"},
        {"REPLICATE('abc', -2)", "30:"},
        {"REPLICATE('', 10)", "30:"},
        {"REPLICATE('ab', '2')", "30:abab"},
        {"REPLICATE('ab', 2.9)", "30:abab"},
        {"SPACE(3)", "30:   "},
        {"SPACE(0)", "30:"},
        {"SPACE(-3)", "30:"},
        {"SPACE('2')", "30:  "},
        {"LEN(REPLICATE('abc', 100000))", "3:300000"},
        {"RIGHT(REPLICATE('abc', 1001), 4)", "30:cabc"},
    });
}

// Sizes are computed in 64 bits: a count whose product overflows 32 bits,
// or a size above the limit, fails the call instead of writing past a
// buffer.
TEST(StringBuiltins, OversizedResultsFailCleanly)
{
    // The calls fail for different reasons. Four times 1073741825 is 4294967300, that is 2^32 + 4,
    // so a 32-bit product would ask for four bytes. 300000000 fits in 32 bits and runs into the
    // limit alone. In the STRTRAN call both inputs are moderate, but 100000 replacements of 10000
    // bytes make a billion.
    const char* calls[] = {
        "REPLICATE('ab', 2147483647)",
        "REPLICATE('abcd', 1073741825)",  // 4 * n wraps to 4 in 32 bits
        "REPLICATE('x', 300000000)",
        "SPACE(2147483647)",
        "PADL('a', 2147483647)",
        "PADR('a', 300000000)",
        "STRTRAN(REPLICATE('a', 100000), 'a', REPLICATE('b', 10000))",
    };
    // A new evaluator for each call, so an E003 left by the call before cannot pass for this
    // one's.
    for (const char* call : calls) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, call), "fail") << call;
        EXPECT_EQ(LastCode(ev), "E003") << call;
    }
}

// A buffer that cannot be had fails the call; nothing is written.
TEST(StringBuiltins, AllocationFailureFailsTheCall)
{
    CEvaluate ev;
    // Requests above 100000 bytes are refused from here on. The evaluator was built before, and
    // the sizes asked for below, about 200000 bytes, are far under the general limit, so a failure
    // comes from the hook.
    SetMemFailHook([](size_t n) { return n > 100000; });
    const char* calls[] = {
        "REPLICATE('ab', 100000)", "REPLICATE('a', 200000)", "SPACE(200000)", "PADR('a', 200000)", "PADL('a', 200000)",
    };
    // The results are only collected while the hook is set; the checks follow after its removal,
    // so no assertion runs while memory is being refused.
    std::string results[std::size(calls)];
    for (size_t i = 0; i < std::size(calls); ++i)
        results[i] = Eval(ev, calls[i]);
    // The hook is not tied to this evaluator; left in place it would make later tests fail.
    SetMemFailHook(nullptr);
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(results[i], "fail") << calls[i];
}

TEST(StringBuiltins, PaddingTextsLogicalsAndDates)
{
    // The width is also a maximum, and both functions cut at the right: PADL('abcdef', 3) is
    // 'abc', not 'def'. Zero or a negative width gives an empty text. A date shows its time only
    // where the width has room: at 10 the text is 07.03.24 with two blanks in front, without
    // 13:05:09.
    ExpectAll({
        {"PADR('ab', 4)", "30:ab  "},
        {"PADL('ab', 4)", "30:  ab"},
        {"PADL('abcdef', 3)", "30:abc"},
        {"PADR('abcdef', 3)", "30:abc"},
        {"PADL('ab', 0)", "30:"},
        {"PADR('ab', -3)", "30:"},
        {"PADL(true, 8)", "30:  Истина"},
        {"PADR(false, 6)", "30:Ложь  "},
        {"PADL({07.03.2024 13:05:09}, 10)", "30:  07.03.24"},
        {"PADR({07.03.2024}, 4)", "30:07.0"},
        {"PADL('a', '3')", "30:  a"},
    });
}

// Numbers go through STR with the length: PADL pads its trimmed text,
// PADR returns STR's text as it is.
TEST(StringBuiltins, PaddingNumbersGoesThroughStr)
{
    // No decimals are asked for, and the fraction is cut toward zero: 2.7 gives 2 and -2.7 gives
    // -2. A number too wide for the field keeps its first digits, so 123456 in three places is
    // 123. The eleven-digit case needs more than 32 bits, so it shows that the value is not
    // narrowed on the way.
    ExpectAll({
        {"PADL(5, 4)", "30:   5"},
        {"PADR(5, 4)", "30:5"},
        {"PADL(2.7, 3)", "30:  2"},
        {"PADL(-2.7, 4)", "30:  -2"},
        {"PADL(123456, 3)", "30:123"},
        {"PADL(VAL64('12345678901'), 12)", "30: 12345678901"},
        {"PADL(5, 0)", "30:"},
    });
}

TEST(StringBuiltins, CharacterCodes)
{
    // Numbers are reduced to their low byte: 321 is 256 + 65 and gives 65, and -1 gives 255. The
    // two hexadecimal cases look alike but differ: 0xFF01 is a number, whose low byte is 1, while
    // the longer literal is a byte array, whose first byte is 255. CHR reduces its code in the
    // same way, so CHR(256) is a zero byte of length 1.
    ExpectAll({
        {"ASC('')", "3:0"},
        {"ASC('A')", "3:65"},
        {"ASC('Я')", "3:223"},
        {"ASC(321)", "3:65"},
        {"ASC(-1)", "3:255"},
        {"ASC(65.9)", "3:65"},
        {"ASC(0xFF01)", "3:1"},
        {"ASC(0xFF0102030405)", "3:255"},
        {"ASC(STRINGTOARRAY(''))", "3:0"},
        {"CHR(65)", "30:A"},
        {"CHR(223)", "30:Я"},
        {"CHR(321)", "30:A"},
        {"LEN(CHR(256))", "3:1"},
        {"ASC(CHR(256))", "3:0"},
        {"LEN(CHR(0) + 'a')", "3:2"},
    });
    CEvaluate ev;
    // Compared as bytes, because the text of this result would look the same as an empty one.
    EXPECT_EQ(ResultBytes(ev, "CHR(256)"), std::string(1, '\0'));
    EXPECT_EQ(ResultBytes(ev, "CHR(-1)"), "\xFF");
}

TEST(StringBuiltins, CharacterTests)
{
    // The second argument is a position counted from 1, with 1 as the default; a position outside
    // the text gives false, not an error. A symbol is a letter of either alphabet or one of _ # @,
    // so digits are not symbols. An identifier may contain digits but not begin with one, and an
    // empty or blank text is not an identifier.
    ExpectAll({
        {"ISDIGIT('a1', 2)", "11:Истина"},     {"ISDIGIT('a1')", "11:Ложь"},
        {"ISDIGIT('a1', 5)", "11:Ложь"},       {"ISDIGIT('1', 0)", "11:Ложь"},
        {"ISDIGIT('1', -1)", "11:Ложь"},       {"ISDIGIT('')", "11:Ложь"},
        {"ISSYMBOL('_x')", "11:Истина"},       {"ISSYMBOL('#')", "11:Истина"},
        {"ISSYMBOL('@')", "11:Истина"},        {"ISSYMBOL('ё')", "11:Истина"},
        {"ISSYMBOL('Ё')", "11:Истина"},        {"ISSYMBOL('Я')", "11:Истина"},
        {"ISSYMBOL('.')", "11:Ложь"},          {"ISSYMBOL('5')", "11:Ложь"},
        {"ISSYMBOL('-')", "11:Ложь"},          {"ISSYMBOL('a b', 2)", "11:Ложь"},
        {"ISSYMBOL('a b', 3)", "11:Истина"},   {"ISIDENTIFIER('a.b')", "11:Ложь"},
        {"ISIDENTIFIER('Имя1')", "11:Истина"}, {"ISIDENTIFIER('1a')", "11:Ложь"},
        {"ISIDENTIFIER('_#@x')", "11:Истина"}, {"ISIDENTIFIER('a b')", "11:Ложь"},
        {"ISIDENTIFIER('')", "11:Ложь"},       {"ISIDENTIFIER('  ')", "11:Ложь"},
    });
}

TEST(StringBuiltins, GetWordDelimiterRules)
{
    // With a start set, word 1 begins behind the first delimiter, so 'a,b,c' gives 'b' and not
    // 'a'; without sets, words are counted from the start of the text and runs of blanks and
    // punctuation separate once. A word with no closing delimiter runs to the end: 'x [y' gives
    // 'y'. For the start offset, position 3 of 'a,b,c,d' is the second comma, so word 1 from there
    // is 'c'. Negative offsets act as 0.
    ExpectAll({
        {"GETWORD('a,b,c', ',')", "30:b"},
        {"GETWORD('a,b,c', ',', 2)", "30:c"},
        {"GETWORD('a,b,c', ',', 3)", "30:"},
        {"GETWORD(',a,,b', ',', '', 2)", "30:"},  // the empty word between two commas
        {"GETWORD(',a,,b', ',', '', 3)", "30:b"},
        {"GETWORD(',a,,b', '', ',', 1)", "30:a"},  // the end set alone serves as both
        {"GETWORD('one two', '', '', 2)", "30:two"},
        {"GETWORD('one two')", "30:one"},
        {"GETWORD('  one, two-three', '', '', 3)", "30:three"},
        {"GETWORD('x [y] z [w]', '[', ']', 2)", "30:w"},
        {"GETWORD('x [y] z [w]', '[', ']', 1)", "30:y"},
        {"GETWORD('x [y', '[', ']')", "30:y"},
        {"GETWORD('a|b|c', '|', '|', 2)", "30:c"},
        {"GETWORD('a|b|c', '|', '|', 1)", "30:b"},
        {"GETWORD('a,b,c', ',', 0)", "30:"},
        {"GETWORD('a,b,c', ',', -1)", "30:"},
        // A number in third place is the word number and wins over the fourth.
        {"GETWORD('a,b,c', ',', 2, 1)", "30:c"},
        // The start offset is 0-based.
        {"GETWORD('a,b,c,d', ',', '', 1, 3)", "30:c"},
        {"GETWORD('a,b,c', ',', '', 1, 5)", "30:"},
        {"GETWORD('a,b,c', ',', '', 1, 50)", "30:"},
        {"GETWORD('a,b,c', ',', '', 1, -5)", "30:b"},
        {"GETWORD('ab cd', '', '', 1, 1)", "30:b"},
    });
}

TEST(StringBuiltins, GetWordByPrefixAndSuffix)
{
    // Here prefix and suffix are whole texts, not sets of characters. A suffix that was asked for
    // must be found: 'id=5' with ';' gives an empty text, where GETWORD would take the rest.
    // Without a suffix the word ends by the ordinary word rules. The offset counts from 0:
    // starting at 3 in 'k=1;k=2;' skips the first prefix, so word 1 is '2'. A number in third
    // place is the word number again.
    ExpectAll({
        {"GETWORDPS('<a>1</a><a>2</a>', '<a>', '</a>', 2)", "30:2"},
        {"GETWORDPS('<a>1</a><a>2</a>', '<a>', '</a>', 3)", "30:"},
        {"GETWORDPS('id=5;', 'id=', ';')", "30:5"},
        {"GETWORDPS('id=5', 'id=', ';')", "30:"},
        {"GETWORDPS('id=5 x', 'id=')", "30:5"},
        {"GETWORDPS('id=5 x', 'id=', '', 1)", "30:5"},
        {"GETWORDPS('--ab cd', '', '', 2)", "30:cd"},
        {"GETWORDPS('k=1;k=2;', 'k=', ';', 1, 3)", "30:2"},
        {"GETWORDPS('k=1;', 'k=', ';', 1, 4)", "30:"},
        {"GETWORDPS('k=1;', 'k=', ';', 0)", "30:"},
        {"GETWORDPS('k=1;k=2;', 'k=', 2)", "30:2"},
    });
}

TEST(StringBuiltins, ByteArrays)
{
    // TOARRAY gives the value's memory form, lowest byte first: 4 bytes for an integer, 8 for a
    // double or a 64-bit number, 1 for a logical. A date is day, month, a two-byte year (2024 is
    // 0x07E8) and four bytes of milliseconds, so one second is 1000, or E8 03 00 00. ARRAYTOSTRING
    // stops at the first zero byte, so 0x616200636465 is only 'ab'.
    ExpectAll({
        {"ARRAYTOSTRING(STRINGTOARRAY('abc'))", "30:abc"},
        {"STRINGTOARRAY('')", "65:"},
        {"ARRAYTOSTRING(0x616200636465)", "30:ab"},
        {"ARRAYTOSTRING(STRINGTOARRAY(''))", "30:"},
        {"TOARRAY(1)", "65:0x01000000"},
        {"TOARRAY(-2)", "65:0xFEFFFFFF"},
        {"TOARRAY(1.5)", "65:0x000000000000F83F"},
        {"TOARRAY(VAL64('4294967297'))", "65:0x0100000001000000"},
        {"TOARRAY({07.03.2024})", "65:0x0703E80700000000"},
        {"TOARRAY({07.03.2024 00:00:01})", "65:0x0703E807E8030000"},
        {"TOARRAY(true)", "65:0x01"},
        {"TOARRAY(false)", "65:0x00"},
        {"TOARRAY('ab')", "65:0x6162"},
        {"TOARRAY(0x0102)", "65:0x02010000"},
        {"TOARRAY(0x010203040506)", "65:0x010203040506"},
        {"LEN(TOARRAY(__null))", "3:0"},
    });
}

TEST(StringBuiltins, EscapingForSqlScriptsAndExchangeFiles)
{
    // Texts are trimmed before they are cut: STDE(' abc ', 2) is 'ab'. A negative length is
    // ignored by STDF but empties the result of STDE, which also turns a line break of two
    // characters into the one byte A6. STDA takes its quote as a text or as a code, 39 being the
    // apostrophe. The expected literals are split after the escapes because C++ would read a
    // following 'b' as another hexadecimal digit.
    ExpectAll({
        {"STDF(\" O'Brien \")", "30:O''Brien"},
        {"STDF('abcdef', 3)", "30:abc"},
        {"STDF('abcdef', -3)", "30:abcdef"},
        {"STDF(1.5)", "30:1.50000000"},
        {"STDE('a;b')", "30:a\xA4"
                        "b"},
        {"STDE('abc', -1)", "30:"},
        {"STDE(' abc ', 2)", "30:ab"},
        {"STDE('a' + CHR(13) + CHR(10) + 'b')", "30:a\xA6"
                                                "b"},
        {"STDA('say \"hi\"', '\"')", "30:say \"+'\"'+\"hi\"+'\"'+\""},
        {"STDA(\"it's\", \"'\")", "30:it'+\"'\"+'s"},
        {"STDA(\"it's\", 39)", "30:it'+\"'\"+'s"},
        {"STDA(\"it's\", '\"')", "30:it's"},
        {"STDA(\" it's \", 'x')", "30:it's"},
    });
    // The quoted text rebuilds the original through the language's own
    // concatenation.
    const std::string original = "it's \"quoted\"";
    // The original holds both kinds of quote, so each round has one kind to escape and one to
    // leave alone.
    for (char quote : {'\'', '"'}) {
        CEvaluate ev;
        // The text goes in as a variable; written into the script it would itself need the quoting
        // that is being tested.
        CEvalValue text(nullptr, original.c_str());
        ev.SetVariable("T", &text);
        // The quote argument is written inside quotes of the other kind.
        std::string call = std::string("STDA(T, ") + (quote == '"' ? "'\"'" : "\"'\"") + ")";
        CEvalValue quoted;
        ASSERT_TRUE(ev.Evaluate(call.c_str(), &quoted)) << call;
        // With the apostrophe the literal becomes 'it'+"'"+'s "quoted"', an expression whose three
        // parts join to the original text. It works only when the outer quotes are the ones STDA
        // was told about.
        std::string literal = quote + std::string(quoted.GetText()) + quote;
        EXPECT_EQ(Eval(ev, literal.c_str()), "30:" + original) << literal;
    }
}

TEST(StringBuiltins, EnvironmentVariables)
{
    ASSERT_EQ(setenv("TAVRO_STRINGS_TEST_VAR", "value 1", 1), 0);
    ASSERT_EQ(setenv("TAVRO_STRINGS_TEST_CYR", "\xD0\x9F\xD1\x80\xD0\xB8", 1), 0);  // UTF-8 "При"
    ASSERT_EQ(setenv("TAVRO_STRINGS_TEST_EMPTY", "", 1), 0);
    // A value inherited from the shell would spoil the unset case.
    unsetenv("TAVRO_STRINGS_TEST_UNSET");
    // The name is used as given: leading blanks are not trimmed, so that variable is not found. An
    // empty variable, an unset one and a number as the name all give an empty text, which a script
    // cannot tell apart.
    ExpectAll({
        {"ENVVAR('TAVRO_STRINGS_TEST_VAR')", "30:value 1"},
        {"ENVVAR('  TAVRO_STRINGS_TEST_VAR')", "30:"},
        {"ENVVAR('TAVRO_STRINGS_TEST_CYR')", "30:При"},
        {"ENVVAR('TAVRO_STRINGS_TEST_EMPTY')", "30:"},
        {"ENVVAR('TAVRO_STRINGS_TEST_UNSET')", "30:"},
        {"ENVVAR(5)", "30:"},
    });
    // The environment is shared by the whole process, so the variables are taken out again for the
    // tests that follow.
    unsetenv("TAVRO_STRINGS_TEST_VAR");
    unsetenv("TAVRO_STRINGS_TEST_CYR");
    unsetenv("TAVRO_STRINGS_TEST_EMPTY");
}

TEST(StringBuiltins, UniqueNamesDiffer)
{
    CEvaluate ev;
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        std::string shown = Eval(ev, "UNIQUENAME()");
        // Three characters for the type prefix "30:" and 17 for the name; the ASSERT also guards
        // the access to name[0] below.
        ASSERT_EQ(shown.size(), 3u + 17u) << shown;
        std::string name = shown.substr(3);
        EXPECT_EQ(name[0], '_');
        // The search starts at index 1, behind the underscore, so the other 16 characters have to
        // be upper-case hexadecimal digits.
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 1), std::string::npos) << name;
        names.insert(name);
    }
    // The set drops repeats, so a single duplicate would leave fewer than 200.
    EXPECT_EQ(names.size(), 200u);
}

// Overwriting the first argument touches only its temporary copy.
TEST(StringBuiltins, VariablesPassedInStayUnchanged)
{
    CEvaluate ev;
    // The blanks around abc are still in s after two nested calls have trimmed and raised its
    // text.
    EXPECT_EQ(Eval(ev, "s = ' abc '; t = UPPER(ALLTRIM(s)); s + '|' + t"), "30: abc |ABC");
    // PADL needs the number as text, but n must keep its type. Comparing with TYPE(5) avoids
    // writing down what TYPE returns for an integer.
    EXPECT_EQ(Eval(ev, "n = 5; p = PADL(n, 3); TYPE(n)"), Eval(ev, "TYPE(5)"));
    // The script wrote n and p in lower case; the variables are found under upper-case names.
    EXPECT_EQ(Var(ev, "N"), "3:5");
    EXPECT_EQ(Var(ev, "P"), "30:  5");
}

// Wrong counts and types end the run with E003 naming the call.
TEST(StringBuiltins, BadCallsReportE003)
{
    // Many of these are near misses of calls accepted above: REPLICATE takes '2' as a count but
    // LEFT does not take '1', ALLTRIM accepts a number but UPPER does not, and PADL pads a date
    // but not a byte array. Loosening the argument check of one function shows up here first.
    const char* calls[] = {
        "ALLTRIM()",
        "ALLTRIM('a', 'b')",
        "LEFT('abc')",
        "LEFT('abc', '1')",
        "RIGHT('abc', {07.03.2024})",
        "SUBSTR('abc')",
        "SUBSTR('abc', '1')",
        "SUBSTR('abc', 1, '1')",
        "SUBSTR('abc', 1, 2, 3)",
        "LEN({07.03.2024})",
        "LEN(5)",
        "LEN()",
        "UPPER(1)",
        "LOWER(0x616263646566)",
        "AT(1, '1')",
        "AT('1', 1)",
        "AT('a')",
        "ATC('a', 'b', 1, 2)",
        "RAT('abc')",
        "RAT(5, 'a')",
        "RAT('abc', 1.5)",
        "RAT('abc', true)",
        "STRTRAN('a', 'b')",
        "STRTRANC('a', 'b', 'c', 1, 2, 3)",
        "REPLICATE(5, 2)",
        "REPLICATE('a')",
        "SPACE()",
        "SPACE(1, 2)",
        "PADL(0x616263646566, 3)",
        "PADR(0x616263646566, 3)",
        "PADL('a')",
        "PADL(__null, 3)",
        "ASC({07.03.2024})",
        "ASC(true)",
        "ASC()",
        "CHR('A')",
        "CHR()",
        "ISDIGIT(1)",
        "ISDIGIT('1', '1')",
        "ISSYMBOL('a', 1, 2)",
        "ISIDENTIFIER(5)",
        "ISIDENTIFIER()",
        "GETWORD()",
        "GETWORD(5)",
        "GETWORD('a', 5)",
        "GETWORD('a', ',', true)",
        "GETWORD('a', ',', ',', '1')",
        "GETWORD('a', ',', ',', 1, '0')",
        "GETWORD('a', ',', ',', 1, 0, 0)",
        "GETWORDPS('a', 1)",
        "STRINGTOARRAY(5)",
        "STRINGTOARRAY(0x616263646566)",
        "ARRAYTOSTRING('a')",
        "TOARRAY()",
        "TOARRAY(1, 2)",
        "STDF()",
        "STDF('a', 1, 2)",
        "STDA('a')",
        "STDA('a', 'b', 'c')",
        "STDE()",
        "ENVVAR()",
        "UNIQUENAME(1)",
    };
    ExpectE003(calls);
    CEvaluate ev;
    // Names are matched without regard to case, and the message gives the Russian name that was
    // called, in upper case, not its English counterpart.
    EXPECT_EQ(Eval(ev, "прописные(1)"), "fail");
    EXPECT_EQ(LastText(ev), E003Text("ПРОПИСНЫЕ"));
    // The script catches the error and goes on to its own result, yet the message is still
    // recorded: CATCH stops the failure, not the logging.
    EXPECT_EQ(Eval(ev, "TRY x = left('a'); CATCH (e) r = 'caught'; r"), "30:caught");
    EXPECT_EQ(LastText(ev), E003Text("LEFT"));
}

}  // namespace
