/*
 * Checks the text helpers on single-byte Cyrillic text: character classes and case maps, LIKE
 * patterns, search, replacement, number conversion, extraction of words and fields, and conversion
 * to and from UTF-16. Many of the tests are tables of arguments and expected results run through
 * one loop. Results allocated on the heap mostly go through Take, which copies and frees them and
 * makes a null result comparable as "<null>". Allocation failure is simulated with a global hook,
 * which has to be cleared again before other code allocates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/text/alloc.h"
#include "core/text/textutil.h"

namespace {

// Takes a heap text result: its contents, or "<null>".
std::string Take(char* text)
{
    // The marker keeps a null result distinct from an empty text, which many cases depend on.
    std::string r = text ? text : "<null>";
    // A size of 0 frees the block, so the copy above has to come first.
    MemRealloc(text, 0, false);
    return r;
}

TEST(CharClass, ClassesAndCaseMaps)
{
    for (int c : {9, 10, 11, 12, 13, 32, 160})
        EXPECT_TRUE(IsBlankChar(static_cast<unsigned char>(c))) << c;
    // 8 and 14 lie just outside the blank range 9 to 13, and 31 and 33 on either side of the
    // space.
    for (int c : {0, 8, 14, 31, 33, 0x98})
        EXPECT_FALSE(IsBlankChar(static_cast<unsigned char>(c))) << c;
    for (int c : std::initializer_list<int>{'A', 'z', '0', '_', '#', '@', '.', 0xC0, 0xFF, 0xA8, 0xB8})
        EXPECT_TRUE(IsNameChar(static_cast<unsigned char>(c))) << c;
    // 0x80 and 0xBF are letters in code page 1251, yet they do not count as name characters; of
    // the upper half, the class test above accepts 0xC0, 0xFF, 0xA8 and 0xB8.
    for (int c : std::initializer_list<int>{'-', ' ', '$', 0xA0, 0xBF, 0x80})
        EXPECT_FALSE(IsNameChar(static_cast<unsigned char>(c))) << c;

    InitCaseMaps();
    // Upper case lies 32 below for a-z and for 0xE0-0xFF, so 0xE0 gives 0xC0. The pair 0xB8 and
    // 0xA8 is only 16 apart and needs its own case. Other codes must map to themselves.
    for (int c = 0; c < 256; ++c) {
        int up = c;
        if (c >= 'a' && c <= 'z')
            up = c - 32;
        else if (c >= 0xE0)
            up = c - 32;
        else if (c == 0xB8)
            up = 0xA8;
        EXPECT_EQ(g_upperCaseMap[c], up) << c;
        // The lower map inverts the upper one on every letter.
        EXPECT_EQ(g_lowerCaseMap[g_upperCaseMap[c]], up == c ? g_lowerCaseMap[c] : c) << c;
    }
    EXPECT_EQ(g_lowerCaseMap[0xA8], 0xB8);
    EXPECT_EQ(g_lowerCaseMap[0xC0], 0xE0);
    // Zero has to stay zero, or a mapped string would lose its terminator.
    EXPECT_EQ(g_lowerCaseMap[0], 0);
}

TEST(TextLike, Patterns)
{
    // A pattern has to use up the whole text: "abc" does not fit "ab". A % may stand for nothing,
    // so "abc" fits "a%%c", while _ needs exactly one character, so "b" does not fit "%_b". A set
    // with no closing bracket still works as a set: "b" fits "[abc" and "q" does not.
    struct Case {
        const char* text;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"abc", "abc", true},     {"abc", "ab", false},     {"abcdef", "abc%", true}, {"xabc", "abc%", false},
        {"xxabc", "%abc", true},  {"abcx", "%abc", false},  {"abc", "a_c", true},     {"ac", "a_c", false},
        {"b1", "[a-c]%", true},   {"d1", "[a-c]%", false},  {"d1", "[^a-c]%", true},  {"b1", "[^a-c]%", false},
        {"", "%", true},          {"", "abc", false},       {"", "%a%", false},       {"abc", "ABC", false},
        {"a-b", "a[-]b", true},   {"a]", "a[x]", false},    {"xaybz", "%a%b%", true}, {"xbya", "%a%b%", false},
        {"abab", "%ab%ab", true}, {"aXbYc", "a%b%c", true}, {"ab", "a%b%b", false},   {"abc", "a%%c", true},
        {"a%", "a%", true},       {"q", "[abc", false},     {"b", "[abc", true},      {"bc", "%[abc", true},
        {"ab", "%_b", true},      {"b", "%_b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrLike(c.text, c.pattern, false), c.expected) << c.text << " LIKE " << c.pattern;

    EXPECT_TRUE(StrLikeNoCase("АБВ", "абв"));
    // Ё is outside the run of letters 32 apart, so this fails if case is folded by a plain offset.
    EXPECT_TRUE(StrLikeNoCase("ЁЖИК", "ёж%"));
    // Case is ignored inside a set as well as for literal characters.
    EXPECT_TRUE(StrLikeNoCase("ABC", "[a-c]_c"));
    // A null text fits nothing, not even "%", although an empty text does.
    EXPECT_FALSE(StrLike(nullptr, "%", false));
    EXPECT_FALSE(StrLike("a", nullptr, false));
}

TEST(TextLike, SetRangesUseSignedBytes)
{
    // A range from below 0x80 to above it is empty: only its first character counts.
    EXPECT_TRUE(StrLike("z", "[z-\xE0]", false));
    // As unsigned bytes 0xC0 would lie between 'z' (0x7A) and 0xE0. As signed ones the range runs
    // from 122 down to -32 and holds nothing.
    EXPECT_FALSE(StrLike("\xC0", "[z-\xE0]", false));
    // Both ends are negative here, -64 to -33, so the order holds: 0xD0 is -48 and inside, 0xE0 is
    // -32 and just past the end.
    EXPECT_TRUE(StrLike("\xD0", "[\xC0-\xDF]", false));
    EXPECT_FALSE(StrLike("\xE0", "[\xC0-\xDF]", false));

    // A set keeps its first 256 characters.
    std::string pattern = "[";
    // These fill the set, so the "b" after them is dropped. The rest is still skipped up to the
    // bracket, or "a" would not fit the whole pattern.
    pattern += std::string(256, 'a');
    pattern += "b]";
    EXPECT_FALSE(StrLike("b", pattern.c_str(), false));
    EXPECT_TRUE(StrLike("a", pattern.c_str(), false));
}

TEST(TextSearch, Positions)
{
    // Positions count from 1 and 0 means not found. Occurrences do not overlap: the second "aa" in
    // "aaaa" is at 3, not 2, and there is no third.
    EXPECT_EQ(StrAt("aa", "aaaa", 2), 3);
    EXPECT_EQ(StrAt("aa", "aaaa", 3), 0);
    // An occurrence number below 1 acts as 1.
    EXPECT_EQ(StrAt("b", "abcb", 0), 2);
    EXPECT_EQ(StrAt(nullptr, "abc", 1), 0);
    EXPECT_EQ(StrAt("a", nullptr, 1), 0);
    EXPECT_EQ(StrAtNoCase("Б", "абвБ", 2), 4);
    EXPECT_EQ(StrAtChar('b', "abcb", 2), 4);
    EXPECT_EQ(StrAtChar('b', "abcb", -1), 2);
    EXPECT_EQ(StrAtChar('z', "abcb", 1), 0);
    EXPECT_EQ(StrAtCharNoCase('B', "abcb", 2), 2);

    // An empty text to find is found at once, in either case mode and for
    // any occurrence, as strstr finds it; only a missing text finds nothing.
    for (int n : {-1, 0, 1, 2, 5}) {
        EXPECT_EQ(StrAt("", "abc", n), 1) << n;
        EXPECT_EQ(StrAt("", "", n), 1) << n;
        EXPECT_EQ(StrAtNoCase("", "abc", n), 1) << n;
        EXPECT_EQ(StrAtNoCase("", "", n), 1) << n;
    }
    EXPECT_EQ(StrAt("", nullptr, 1), 0);
    EXPECT_EQ(StrAtNoCase("", nullptr, 1), 0);

    const char* text = "Hello Мир";
    // The result points into the text passed in, not into a copy; "Hello " takes six bytes.
    EXPECT_EQ(StrStrNoCase(text, "мИР"), text + 6);
    EXPECT_EQ(StrStrNoCase(text, ""), text);
    EXPECT_EQ(StrStrNoCase(text, "world"), nullptr);
    EXPECT_EQ(StrStrNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(StrStrNoCase("ab", "abc"), nullptr);
}

TEST(TextReplace, FirstAndCount)
{
    // "first" is the number of the first occurrence to replace, with 0 acting as 1, and a count of
    // 0 means no limit. So "a;b;c" from occurrence 2 gives "a;b,c", and from occurrence 3 it comes
    // back unchanged. An empty search text also gives an unchanged copy, but a null text or search
    // text gives null.
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int first, count;
        const char* expected;
    } cases[] = {
        {"a;b;c", ";", ",", 2, 0, "a;b,c"},  {"a;b;c", ";", ",", 1, 1, "a,b;c"},
        {"a;b;c", ";", "", 0, 0, "abc"},     {"aaaa", "aa", "b", 1, 0, "bb"},
        {"abc", "", "x", 1, 0, "abc"},       {"abc", "z", "x", 1, 0, "abc"},
        {"a;b;c", ";", "<>", 3, 0, "a;b;c"}, {"x", "x", "long text", 1, 0, "long text"},
        {nullptr, "a", "b", 1, 0, "<null>"}, {"a", nullptr, "b", 1, 0, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(StrReplace(c.text, c.from, c.to, c.first, c.count)), c.expected);
    // Occurrences are counted without regard to case, so "Да" is number one and is kept.
    EXPECT_EQ(Take(StrReplaceNoCase("Да да ДА", "да", "нет", 2, 0)), "Да нет нет");

    // These helpers edit the caller's buffer, so they get writable arrays and their results are
    // not freed.
    char buf[] = "a.b.c  \t";
    EXPECT_STREQ(StrTrimRight(StrReplaceChar(buf, '.', '-')), "a-b-c");
    char cut[] = "abc   def";
    // The cut leaves "abc" and two blanks, which the trim then removes.
    EXPECT_STREQ(StrCutTrimRight(cut, 5), "abc");
    char keep[] = "abc  ";
    // A length of -1 cuts nothing and only trims, but not every negative length does: -7 below
    // empties the text.
    EXPECT_STREQ(StrCutTrimRight(keep, -1), "abc");
    char none[] = "abc";
    EXPECT_STREQ(StrCutTrimRight(none, -7), "");
}

TEST(TextNumbers, StrToDouble)
{
    // The number ends at the first character that cannot continue it, so "12abc" is 12 and "1e" is
    // 1. Comma and point both work as the decimal mark, D works like E, and blanks may follow the
    // E or its sign: "  -1,5e 2" is -1.5 times 100. Overflow gives HUGE_VAL and underflow 0.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"  -1,5e 2", -150}, {"12abc", 12},       {"abc", 0},    {"+3.25", 3.25}, {"1.5D+ 3", 1500},
        {"2e-3", 0.002},     {".5", 0.5},         {"7.", 7},     {"", 0},         {"1e", 1},
        {"\t\xA0 9", 9},     {"1e400", HUGE_VAL}, {"1e-400", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StrToDouble(c.text), c.expected) << c.text;
    // Null gives 0, as do "" and "abc", so a caller cannot tell a missing number from a zero.
    EXPECT_EQ(StrToDouble(nullptr), 0);
}

TEST(TextNumbers, FixedToText)
{
    // A point of 0 means '.', and a negative n acts as 0. The point is written even with no digits
    // after it, so 2.7 with n = -3 gives "3.", but nan and inf get none. Rounding can carry:
    // 0.0999 with two digits is "0.10".
    struct Case {
        double x;
        int n;
        char point;
        const char* expected;
    } cases[] = {
        {0.05, 2, 0, "0.05"},
        {7, 0, 0, "7."},
        {0, 2, 0, "0.00"},
        {0.001, 2, 0, "0.00"},
        {1.5, 2, ',', "1,50"},
        {-12.345, 1, 0, "-12.3"},
        {0.5, 2, 0, "0.50"},
        {123456789.0, 2, 0, "123456789.00"},
        {0.0999, 2, 0, "0.10"},
        {0.0012, 4, 0, "0.0012"},
        {-0.25, 2, 0, "-0.25"},
        {2.7, -3, 0, "3."},
        {1.5, 20, 0, "1.50000000000000000000"},
        {NAN, 2, 0, "nan"},
        {-HUGE_VAL, 2, 0, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(FixedToText(c.x, c.n, c.point)), c.expected) << c.x << " n=" << c.n;
    // Every value and width as the C library's printf rounds it.
    const double values[] = {0.125,
                             2.675,
                             -0.0,
                             -0.004,
                             1e-9,
                             5e-324,
                             1.7976931348623157e308,
                             123456.789,
                             0.1 + 0.2,
                             1.0 / 3,
                             -2.5,
                             999999.995,
                             4503599627370497.0};
    for (const double x : values)
        for (const int n : {0, 1, 2, 3, 8, 17, 40}) {
            // The largest double has 309 digits before the point; 400 characters beyond n hold
            // those, a sign, the point and the terminator.
            std::vector<char> expected(static_cast<size_t>(n) + 400);
            std::snprintf(expected.data(), expected.size(), "%.*f", n, x);
            std::string text = expected.data();
            // With "%.0f" printf writes no point, while FixedToText does.
            if (n == 0)
                text += '.';
            EXPECT_EQ(Take(FixedToText(x, n, '.')), text) << x << " n=" << n;
        }
    EXPECT_EQ(Take(DoubleToText(1.26, 1)), "1.3");
    EXPECT_EQ(Take(IntToText(-17)), "-17");
    // The value does not fit in 32 bits.
    EXPECT_EQ(Take(Int64ToText(12345678901LL)), "12345678901");
}

TEST(TextTests, IdentifiersAndBlanks)
{
    // A digit cannot come first. The point is refused here although IsNameChar accepts it, so the
    // identifier test is stricter than a check of each character's class.
    struct Case {
        const char* text;
        bool identifier;
    } cases[] = {
        {"1abc", false}, {"a.b", false}, {"   ", false}, {"", false},  {nullptr, false},
        {"_x1", true},   {"Имя", true},  {"#tmp", true}, {"@v", true}, {"a b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIdentifier(c.text), c.identifier) << (c.text ? c.text : "null");
    // A missing text counts as blank, the same as an empty one.
    EXPECT_TRUE(IsBlankText(nullptr));
    EXPECT_TRUE(IsBlankText(""));
    EXPECT_TRUE(IsBlankText(" \r\n\xA0"));
    EXPECT_FALSE(IsBlankText(" x"));

    char text[] = "Ёлка abc";
    EXPECT_STREQ(StrUpper(text), "ЁЛКА ABC");
    // Works on the buffer that StrUpper has just changed, so it also shows the way back from upper
    // case.
    EXPECT_STREQ(StrLower(text), "ёлка abc");
}

TEST(TextCopies, DupAndField)
{
    EXPECT_EQ(Take(StrDup("abc")), "abc");
    EXPECT_EQ(StrDup(nullptr), nullptr);
    EXPECT_EQ(Take(StrDupN("abcdef", 2)), "ab");
    char* field = nullptr;
    CopyStringField(&field, "one");
    EXPECT_STREQ(field, "one");
    CopyStringField(&field, "two");
    EXPECT_STREQ(field, "two");
    // Copying null clears the field, so nothing is left to free at the end of the test.
    EXPECT_EQ(CopyStringField(&field, nullptr), nullptr);
    EXPECT_EQ(field, nullptr);
}

TEST(TextCopies, OutOfMemoryGivesNull)
{
    // Allocated before the hook is set, so that the failed copy below has an old value to keep.
    char* field = StrDup("kept");
    SetMemFailHook([](size_t) { return true; });
    char* results[] = {
        StrDup("a"),
        StrReplace("a;b", ";", ","),
        FixedToText(1.5, 2, 0),
        GetWordText("ab", nullptr, 1),
        CopyStringField(&field, "new"),
    };
    SetMemFailHook(nullptr);
    for (char* r : results)
        EXPECT_EQ(r, nullptr);
    // A copy that cannot be allocated leaves the field's old text in place and still valid.
    EXPECT_STREQ(field, "kept");
    MemRealloc(field, 0, false);
}

// GetFieldText counts from the start of the text: field 1 of "a,,b" is "a" and field 2 is empty.
// GetWordText with separators counts from the first separator: word 1 of "lead,x,,y" is "x". With
// null or empty separators it splits at characters that do not belong to names, so "cd-ef" is two
// words.
TEST(TextExtract, WordsAndFields)
{
    // GetWordBetweenSets accepts the end of the text as an end mark, so "f(a" gives "a";
    // StrExtractText requires the mark and gives null for the unclosed "{b". StrExtractText also
    // moves past the end mark, so in "'a' 'b'" the second item is "b" and not the blank between
    // the quotes.
    struct Case {
        // The calls run while the table is being built, and each result stays allocated until Take
        // frees it in the loop.
        char* got;
        // "" means the item exists but is empty; "<null>" means there is no such item. A separator
        // at the end opens no further field: "a,b," has no field 3.
        const char* expected;
    } cases[] = {
        {GetWordText("ab, cd-ef", nullptr, 2), "cd"},
        {GetWordText("ab, cd-ef", "", 3), "ef"},
        {GetWordText("ab, cd-ef", nullptr, 4), "<null>"},
        {GetWordText("lead,x,,y", ",", 1), "x"},
        {GetWordText("lead,x,,y", ",", 2), ""},
        {GetWordText("lead,x,,y", ",", 3), "y"},
        {GetWordText("lead", ",", 1), "<null>"},
        {GetWordText("ab cd", nullptr, 1, 2), "cd"},
        {GetWordText("ab", nullptr, 1, 9), "<null>"},
        {GetWordText("ab", nullptr, 0), "<null>"},
        {GetFieldText("a,,b", ",", 1), "a"},
        {GetFieldText("a,,b", ",", 2), ""},
        {GetFieldText("a,,b", ",", 3), "b"},
        {GetFieldText("a,,b", ",", 4), "<null>"},
        {GetFieldText("a,b,", ",", 3), "<null>"},
        {GetFieldText("a;b,c", ",;", 3), "c"},
        {GetFieldText("x y", nullptr, 2), "y"},
        {GetWordByTextSep("a :p1 b :p2", ":", 2), ":p2"},
        {GetWordByTextSep("a :p1", "", 1), "<null>"},
        {GetWordByTextSep("a :p1", nullptr, 2), "p1"},
        {GetWordBetweenSets("f(a) g(b c)", "(", ")", 2), "b c"},
        // The search for the next item starts at the end character itself,
        // which begins it when it is in the start set as well.
        {GetWordBetweenSets("a|b|c", "|", "|", 1), "b"},
        {GetWordBetweenSets("a|b|c", "|", "|", 2), "c"},
        {GetWordBetweenSets("a|b|c", "|", "|", 3), "<null>"},
        {GetWordBetweenSets("x [y] z [w]", "[", "]", 2), "w"},
        {GetWordBetweenSets("[a][b]", "[", "]", 2), "b"},
        {GetWordBetweenSets("a|b|c", "|", "|", 1, 2), "c"},
        {GetWordBetweenSets("a|b|c", "|", "|", 1, 5), "<null>"},
        {GetWordBetweenSets("one two", "", "", 2), "two"},
        {GetWordBetweenSets("f(a", "(", ")", 1), "a"},
        {GetWordBetweenSets("x|a|b", "|", "", 2), "b"},
        {GetWordBetweenSets("a|b|c", "", "|", 1), "b"},
        {StrExtractText("{a} {b}", "{", "}", 2), "b"},
        {StrExtractText("{a} {b", "{", "}", 2), "<null>"},
        {StrExtractText(" key = v", "", "=", 1), "key "},
        {StrExtractText("$name, $other", "$", "", 2), "other"},
        {StrExtractText("'a' 'b'", "'", "'", 2), "b"},
        {StrExtractText("abc", "a", "c", 1, 3), "<null>"},
    };
    for (Case& c : cases)
        EXPECT_EQ(Take(c.got), c.expected);
}

TEST(TextExtract, PositionOutputs)
{
    int pos = -1, len = -1;
    // Positions count from 0 here, unlike those of StrAt: "cd" starts after the four characters
    // "ab, ".
    Take(GetWordText("ab, cd-ef", nullptr, 2, 0, &pos, &len));
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(len, 2);
    Take(GetFieldText("a,,bb", ",", 1, 0, &pos, &len));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(len, 2);  // the separator that ended the field counts
    // The last field ends with the text, so its length has no separator in it.
    Take(GetFieldText("a,,bb", ",", 3, 0, &pos, &len));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(len, 2);
    // The search starts at "b;c", but the position is still measured from the start of the whole
    // text, so "c" is at 4.
    Take(GetFieldText("a,b;c", ",;", 2, 2, &pos, &len));  // counting starts at the offset
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(len, 1);
    // The separator belongs to the word here: ":p1" starts at 2 and has length 3.
    Take(GetWordByTextSep("a :p1 b", ":", 1, 0, &pos, &len));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 3);
    // The marks are left out of both position and length.
    Take(StrExtractText("<<k>>", "<<", ">>", 1, 0, &pos, &len));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 1);
}

TEST(TextConvert, AnsiAndUtf16)
{
    char16_t wide[16];
    // With no buffer the call returns the size needed, terminator included: two letters and one
    // more.
    EXPECT_EQ(AnsiToWideCP(nullptr, "Ёж", 0), 3);
    // A buffer of size 0 gives 0, not the size needed.
    EXPECT_EQ(AnsiToWideCP(wide, "Ёж", 0), 0);
    EXPECT_EQ(AnsiToWideCP(wide, "Ёж", 16), 3);
    EXPECT_EQ(wide[0], u'Ё');
    EXPECT_EQ(wide[1], u'ж');
    EXPECT_EQ(wide[2], 0);
    // Too small: what fits, then the terminator.
    EXPECT_EQ(AnsiToWideCP(wide, "abcdef", 3), 3);
    EXPECT_EQ(std::u16string(wide), u"ab");

    char ansi[16];
    EXPECT_EQ(WideToAnsiCP(ansi, u"Привет", 16), 7);
    EXPECT_STREQ(ansi, "Привет");
    // A character that the code page lacks becomes '?', so the length stays three plus the
    // terminator.
    EXPECT_EQ(WideToAnsiCP(ansi, u"a\u4E2Db", 16), 4);
    EXPECT_STREQ(ansi, "a?b");
    EXPECT_EQ(WideToAnsiCP(nullptr, u"abc", 0), 4);
    EXPECT_EQ(WideToAnsiCP(ansi, nullptr, 16), 0);

    AnsiToWide(wide, "№5", 2);
    EXPECT_EQ(wide[0], u'№');
    EXPECT_EQ(wide[2], 0);
    // The count here is of characters, with the terminator written after them, so three gives
    // "abc". In AnsiToWideCP and WideToAnsiCP the size includes the terminator.
    WideToAnsi(ansi, u"abcdef", 3);
    EXPECT_STREQ(ansi, "abc");
    // A null on either side has to be tolerated; these two calls pass by returning.
    AnsiToWide(nullptr, "x", 1);
    WideToAnsi(ansi, nullptr, 1);
}

}  // namespace
