// The scanner: token classes, texts, consumed counts and line counting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/compiler.h"
#include "script/scanner.h"

namespace {
struct ScanCase {
    const char* input;
    int tokenClass;
    const char* text;
    int extra;
    int id;
};

struct Scanned {
    int tokenClass;
    std::string text;
    int extra, precedence, id, tableIndex, length, lines;
};

Scanned Scan(const char* input)
{
    std::vector<char> out(std::strlen(input) + 1);
    Scanned s{};
    int line = 0;
    s.tokenClass =
        CEvalCompiler::ScanToken(out.data(), input, s.extra, s.precedence, s.id, s.tableIndex, s.length, &line);
    s.text = out.data();
    s.lines = line;
    return s;
}

TEST(ScannerTest, TokenClassesTextsAndConsumedCounts)
{
    const ScanCase cases[] = {
        // Names: upper-cased, dotted and @ forms; "--" after a name is a comment.
        {"a.b@c", 1, "A.B@C", 0, 0},
        {"x--", 1, "X", 2, 0},
        {"x -- note\n", 1, "X", 9, 0},
        {"ёлка_1#", 1, "ЁЛКА_1#", 0, 0},
        {"a:b", 1, "A:B", 0, 0},
        {"trueX", 1, "TRUEX", 0, 0},
        {"__sqlx", 1, "__SQLX", 0, 0},
        // Calls: built-in by name, user function otherwise; blanks before "(".
        {"abs (x)", 3, "ABS", 1, 32},
        {"длина(s)", 3, "ДЛИНА", 0, 124},
        {":F(1)", 13, ":F", 0, 31},
        {":abs(1)", 13, ":ABS", 0, 31},
        {"myfunc(", 13, "MYFUNC", 0, 31},
        {"m [1]", 18, "M", 1, 0},
        // Numbers.
        {"1E5", 6, "1E5", 0, 0},
        {"1d5", 6, "1D5", 0, 0},
        {"1E-5", 6, "1E", 0, 0},
        {"1.2.3", 6, "1.2.3", 0, 0},
        {".5", 6, ".5", 0, 0},
        {"2147483647", 6, "2147483647", 0, 0},
        {"0x", 5, "0X", 0, 0},
        {"0xFFFFFFFF", 5, "0XFFFFFFFF", 0, 0},
        {"0x123456789", 4, "0X123456789", 0, 0},
        // Strings: doubled quotes collapse; the other quote needs no escape.
        {"'it''s'", 7, "it's", 3, 0},
        {"''", 7, "", 2, 0},
        {"\"\"\"\"", 7, "\"", 3, 0},
        {"'say \"hi\"'", 7, "say \"hi\"", 2, 0},
        // Dates: "{" then spaces and a digit or "}".
        {"{01.02.2024}", 8, "01.02.2024", 2, 0},
        {"{ 5}", 8, " 5", 2, 0},
        {"{}", 8, "", 2, 0},
        {"{x}", 15, "{", 0, 260},
        // Logical literals in both languages and any case.
        {"TRUE", 9, "1", 3, 0},
        {"false", 9, "0", 4, 0},
        {"Истина", 9, "1", 5, 0},
        {"ЛОЖЬ;", 9, "0", 3, 0},
        {"__null", 10, "__NULL", 0, 0},
        {"__NULL ", 10, "__NULL", 0, 0},
        // Brackets, separators, SQL blocks.
        {"(", 11, "", 0, 0},
        {";", 14, "", 0, 0},
        {"  ", 12, "", 2, 0},
        {"// only a comment", 12, "", 17, 0},
        {"__sql {", 16, "__SQL", 1, 275},
        {"__SQL(", 17, "__SQL", 0, 275},
        // Keywords: the first character decides whether the table is searched.
        {"END", 15, "END", 0, 262},
        {"цикл", 15, "ЦИКЛ", 0, 276},
        {"еСлИ", 15, "ЕСЛИ", 0, 264},
        {"ПРЕРВАТЬ", 15, "ПРЕРВАТЬ", 0, 267},
        {"ENDX", 1, "ENDX", 0, 0},
        {"ТОЧКАОСТАНОВКИ", 1, "ТОЧКАОСТАНОВКИ", 0, 0},  // Т starts no keyword
        {"ELSE", 1, "ELSE", 0, 0},
        // Operators, word operators in both languages.
        {"+=", 2, "+=", 0, 17},
        {"ИЛИ", 2, "ИЛИ", 0, 14},
        {"not", 2, "NOT", 0, 12},
        {"и", 2, "И", 0, 13},
        {"=-", 2, "=-", 0, 0},
    };
    for (const ScanCase& c : cases) {
        const Scanned s = Scan(c.input);
        EXPECT_EQ(s.tokenClass, c.tokenClass) << c.input;
        EXPECT_EQ(s.text, c.text) << c.input;
        EXPECT_EQ(s.extra, c.extra) << c.input;
        EXPECT_EQ(s.id, c.id) << c.input;
        EXPECT_EQ(s.length, static_cast<int>(std::strlen(c.text))) << c.input;
    }
}

TEST(ScannerTest, OperatorPrecedenceAndTableIndex)
{
    Scanned s = Scan("ИЛИ");
    EXPECT_EQ(s.precedence, 1);
    EXPECT_EQ(s.tableIndex, 28);
    s = Scan("=-");
    EXPECT_EQ(s.tableIndex, -1);
    EXPECT_EQ(s.precedence, 0);
    s = Scan("FOR");
    EXPECT_EQ(s.tableIndex, 5);
}

TEST(ScannerTest, MalformedInputIsClassZero)
{
    const struct {
        const char* input;
        int spanLength;
    } cases[] = {
        {"'abc", 4}, {"\"abc\nx", 4}, {"{5", 2}, {"{ 01.01.2024", 12}, {"0x1G", 4},        {"1x", 2},
        {"12a5", 4}, {")", 1},        {",", 1},  {"4294967296", 10},   {"2147483648", 10}, {"99999999999999999999", 20},
    };
    for (const auto& c : cases) {
        const Scanned s = Scan(c.input);
        EXPECT_EQ(s.tokenClass, 0) << c.input;
        EXPECT_EQ(s.length, c.spanLength) << c.input;
    }
}

TEST(ScannerTest, CountsLineBreaks)
{
    const struct {
        const char* input;
        int lines;
    } cases[] = {
        {"\r\n\n  x", 2},          // CR LF is one line, LF another
        {"\n\r x", 2},             // LF then a lone CR
        {"/* a\nb\r\nc */ x", 2},  // inside a block comment
        {"// c\r\nx", 1},          // the line break ending a comment
        {"-- c\nx", 1},
        {"'a\r\nb'", 1},        // copied into the string
        {"x\n\n(", 2},          // blanks after a word before a call
        {"{01.01\n 2024}", 1},  // line breaks in a date are skipped
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.input).lines, c.lines) << c.input;
    EXPECT_EQ(Scan("'a\r\nb'").text, "a\r\nb");
    EXPECT_EQ(Scan("{01.01\n 2024}").text, "01.012024");
}

TEST(ScannerTest, SkipRoutines)
{
    const char* text = "  /* unterminated";
    int extra = 0;
    int line = 0;
    const char* p = text;
    SkipBlanksAndComments(p, extra, &line);
    EXPECT_EQ(*p, 0);
    EXPECT_EQ(extra, 17);

    p = "\r\n\r\nx";
    extra = 0;
    EXPECT_TRUE(SkipLineBreaks(p, extra, &line));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(extra, 4);
    EXPECT_FALSE(SkipLineBreaks(p, extra, &line));

    EXPECT_TRUE(CEvalCompiler::IsInCharSet('ф', "IWBE{}PRCFTФПКOОЦЕ"));
    EXPECT_TRUE(CEvalCompiler::IsInCharSet('o', "IWBE{}PRCFTФПКOОЦЕ"));
    EXPECT_FALSE(CEvalCompiler::IsInCharSet('x', "IWBE{}PRCFTФПКOОЦЕ"));
    EXPECT_FALSE(CEvalCompiler::IsInCharSet(0, "IWBE"));
    for (char c : std::string("!$%&*+-/<=>^|"))
        EXPECT_TRUE(CEvalCompiler::IsOperatorChar(c)) << c;
    for (char c : std::string("#@.:;,(){}[]'\"~?"))
        EXPECT_FALSE(CEvalCompiler::IsOperatorChar(c)) << c;
}
}  // namespace
