// Expressions of the language translated into T-SQL expressions: texts of
// operators and generators, grouping, names, statements before the last,
// references in SQL texts, and what does not translate.
#include <gtest/gtest.h>

#include <string>

#include "core/value/evalvalue.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/variables.h"

namespace {

struct Case {
    const char* expression;
    const char* sql;
};

std::string Translate(CEvaluate& e, const char* text, const char* alias = "s")
{
    CString out("unchanged");
    if (!e.TranslateToSql(text, alias, out))
        return "<fails:" + std::string(out.GetText()) + ">";
    return out.GetText();
}

TEST(SqlTranslate, OperatorsAndGrouping)
{
    const Case cases[] = {
        {"A > 5", "A>5"},
        {"NAME == 'abc'", "NAME='abc'"},
        {"A >= 1 AND B <> 2", "A>=1 AND B<>2"},
        {"A <= 1 OR B != 2 OR C < 3", "A<=1 OR B<>2 OR C<3"},
        {"A =< 1 AND B => 2", "A<=1 AND B>=2"},
        {"(A + B) > C", "A+B>C"},
        {"A + B - C", "A+B-C"},
        // NOT binds tighter than a comparison in the language.
        {"NOT A > 5", "( NOT A)>5"},
        {"NOT (A > 5)", " NOT A>5"},
        {"!(A == 1)", " NOT A=1"},
        {"NOT (A OR B)", " NOT (A OR B)"},
        {"NOT (A AND B)", " NOT (A AND B)"},
        {"(A OR B) AND C", "(A OR B) AND C"},
        {"A AND (B OR C)", "A AND (B OR C)"},
        {"A OR B AND C", "A OR B AND C"},
        {"(A AND B) OR C", "A AND B OR C"},
        {"A - (B - C)", "A-(B-C)"},
        {"A - (B + C)", "A-(B+C)"},
        {"(A - B) - C", "A-B-C"},
        {"-(A + B) > 0", "-(A+B)>0"},
        {"A - -B", "A-(-B)"},
        {"-(-A)", "-(-A)"},
        {"(A > B) == (C > D)", "(A>B)=(C>D)"},
        {"A И B ИЛИ НЕ C", "A AND B OR  NOT C"},
        {"A && B || C", "A AND B OR C"},
        // Literals.
        {"A == \"O'Brien\"", "A='O''Brien'"},
        {"A == true OR B == ложь", "A=1 OR B=0"},
        {"D > {01.02.2024}", "D>'01.02.2024'"},
        {"A == 0x1F", "A=0X1F"},
        {"A == 2.50", "A=2.50"},
    };
    CEvaluate e;
    for (const Case& c : cases)
        EXPECT_EQ(Translate(e, c.expression), c.sql) << c.expression;
    EXPECT_EQ(Translate(e, ""), "");
    EXPECT_EQ(Translate(e, "  \t"), "");
}

TEST(SqlTranslate, GeneratorTexts)
{
    const Case cases[] = {
        {"ABS(A)", "ABS(A)"},
        {"ALLTRIM(N)", "RTRIM(LTRIM(N))"},
        {"AT(N, 'x')", "CHARINDEX('x',N)"},  // AT(where, what)
        {"ATC(N, 'x')", "CHARINDEX('x',N)"},
        {"DATE()", "GETDATE()"},
        {"DATETIME()", "GETDATE()"},
        {"TIME()", "GETDATE()"},
        {"DAY(D)", "DATEPART(day, D)"},
        {"DOW(D)", "DATEPART(weekday, D)"},
        {"DTOC(D)", "CONVERT(char(8), D, 4)"},
        {"GODAY(D, 3)", "DATEADD(day, 3, D)"},
        {"GOMONTH(D, -1)", "DATEADD(month, -1, D)"},
        {"GOYEAR(D, N)", "DATEADD(year, N, D)"},
        {"HOUR(D)", "DATEPART(hour, D)"},
        {"LEFT(N, 2)", "SUBSTRING(N, 1, 2)"},
        {"LEN(N)", "DATALENGTH(N)"},
        {"LOWER(N)", "LOWER(N)"},
        {"LTRIM(N)", "LTRIM(N)"},
        {"MAX(A, B)", "(CASE WHEN A > B THEN A ELSE B END)"},
        {"MIN(A, B + 1)", "(CASE WHEN A < B+1 THEN A ELSE B+1 END)"},
        {"MINUTE(D)", "DATEPART(minute, D)"},
        {"MONTH(D)", "DATEPART(month, D)"},
        {"MONTHFIRSTDATE(D)",
         "CONVERT(datetime, '01/'+CONVERT(char(2), DATEPART(month, D))+'/'+CONVERT(char(4), DATEPART(year, D)))"},
        {"MONTHLASTDATE(D)",
         "DATEADD(day, -1, DATEADD(month, 1, CONVERT(datetime, '01/'+CONVERT(char(2), DATEPART(month, D))+'/'+"
         "CONVERT(char(4), DATEPART(year, D)))))"},
        {"PADL(N, 5)",
         "(CASE WHEN 5 <= DATALENGTH(LTRIM(N)) THEN N ELSE SPACE(5 - DATALENGTH(LTRIM(N))) + LTRIM(N) END)"},
        {"PADR(N, 5)",
         "(CASE WHEN 5 <= DATALENGTH(LTRIM(N)) THEN N ELSE LTRIM(N) + SPACE(5 - DATALENGTH(LTRIM(N))) END)"},
        {"QUARTER(D)", "DATEPART(quarter, D)"},
        // A quoted argument keeps its quotes: QUERY is for query texts in
        // variables and concepts, TEXT for raw SQL.
        {"QUERY('SELECT 1')", "(('SELECT 1'))"},
        {"RAND()", "RAND()"},
        {"REPLICATE(N, 3)", "REPLICATE(N,3)"},
        {"RIGHT(N, 3)", "RIGHT(N,3)"},
        {"ROUND(A, 2)", "ROUND(A,2)"},
        {"RTRIM(N)", "RTRIM(N)"},
        {"SIGN(A)", "(CASE WHEN A < 0 THEN -1 ELSE CASE WHEN A > 0 THEN 1 ELSE 0 END END)"},
        {"SPACE(3)", "SPACE(3)"},
        {"SUBSTR(N, 2, 3)", "SUBSTRING(N,2,3)"},
        {"TEXT('a + b')", "a + b"},
        {"TEXT(\"it's\")", "it's"},
        {"TEXT(N)", "N"},
        {"TTOC(D)", "(CONVERT(char(8), D, 4)+' '+CONVERT(char(8), D, 108))"},
        {"UPPER(N)", "UPPER(N)"},
        {"WEEK(D)", "DATEPART(week, D)"},
        {"YEAR(D)", "DATEPART(year, D)"},
        // Russian names of the same built-ins.
        {"ПРОПИСНЫЕ(N) == 'А'", "UPPER(N)='А'"},
        {"ГОД(D) > 2000", "DATEPART(year, D)>2000"},
    };
    CEvaluate e;
    for (const Case& c : cases)
        EXPECT_EQ(Translate(e, c.expression), c.sql) << c.expression;
    const std::string unique = Translate(e, "UNIQUENAME()");
    EXPECT_FALSE(unique.empty());
    EXPECT_EQ(unique.find('\''), std::string::npos);
    EXPECT_NE(Translate(e, "UNIQUENAME()"), unique);
}

TEST(SqlTranslate, GeneratorIdsAreTheLanguageTables)
{
    const struct {
        const char* name;
        int32_t id;
    } ids[] = {{"ABS", 32},
               {"ALLTRIM", 34},
               {"AT", 39},
               {"ATC", 40},
               {"DATE", 69},
               {"DATETIME", 71},
               {"TIME", 216},
               {"DAY", 72},
               {"DOW", 77},
               {"DTOC", 79},
               {"GODAY", 110},
               {"GOMONTH", 111},
               {"GOYEAR", 113},
               {"HOUR", 122},
               {"LEFT", 123},
               {"LEN", 124},
               {"LOWER", 128},
               {"LTRIM", 129},
               {"MAX", 130},
               {"MIN", 134},
               {"MINUTE", 135},
               {"MONTH", 136},
               {"MONTHFIRSTDATE", 137},
               {"MONTHLASTDATE", 138},
               {"PADL", 141},
               {"PADR", 142},
               {"QUARTER", 150},
               {"QUERY", 151},
               {"RAND", 152},
               {"REPLICATE", 159},
               {"RIGHT", 160},
               {"ROUND", 161},
               {"RTRIM", 162},
               {"SIGN", 169},
               {"SPACE", 172},
               {"SUBSTR", 184},
               {"TEXT", 214},
               {"TTOC", 220},
               {"UNIQUENAME", 223},
               {"UPPER", 226},
               {"WEEK", 230},
               {"YEAR", 233}};
    for (const auto& c : ids)
        EXPECT_EQ(CBuiltinNameTable::Lookup(c.name), c.id) << c.name;
}

TEST(SqlTranslate, WhatDoesNotTranslateFailsAndLeavesTheOutput)
{
    const char* failing[] = {
        "A * 2",         "A / 2", "A % 2",    "A XOR B",      "X = 5",        "X += 1",        "A $ B", "A & B",
        "A | B",         "A ^ B", "GODAY(D)", "SUBSTR(N, 2)", "MAX(1, 2, 3)", "AT('x', N, 2)", "ABS()", "DATE(1)",
        "STR(A)",         // a built-in without an SQL form
        "MYFUNCTION(1)",  // a user function
        "A >",            // does not compile
        "A == 1; B >",    // the last statement does not compile
        "1 +; A > 1",     // nor the first
    };
    CEvaluate e;
    for (const char* text : failing)
        EXPECT_EQ(Translate(e, text), "<fails:unchanged>") << text;
}

TEST(SqlTranslate, VariablesStatementsAndAlias)
{
    CEvaluate e;
    CVariableDict globals;
    CEvaluate withGlobals(&globals);
    // Statements before the last run, each from where the previous ended.
    EXPECT_EQ(Translate(e, "X = 5; FIELD > X"), "FIELD>5");
    EXPECT_EQ(Translate(e, "X = 1; Y = X + 1; Z = Y * 10; FIELD > Z"), "FIELD>20");
    // A variable hides a column of the same name, and keeps its effects.
    EXPECT_EQ(Translate(e, "FIELD = 'x'; FIELD == 1"), "x=1");
    EXPECT_NE(e.GetLocals()->Find("Z"), nullptr);
    EXPECT_EQ(Translate(e, "L = true; M = false; A == L OR A == M"), "A=Истина OR A=Ложь");
    // Globals after locals.
    CEvalValue g;
    g.SetString("G_VALUE");
    globals.Set("GV", &g);
    EXPECT_EQ(Translate(withGlobals, "C == GV"), "C=G_VALUE");
    // A failing statement before the last fails the translation.
    EXPECT_EQ(Translate(e, "NOSUCHFUNCTION(); A > 1"), "<fails:unchanged>");
    // The alias is kept until the next call.
    Translate(e, "A > 1", "sprTable");
    EXPECT_EQ(std::string(e.GetTranslationAlias().GetText()), "sprTable");
    // The evaluator's stack and saved states are as they were.
    EXPECT_EQ(e.GetSavedStateCount(), 0);
}

TEST(SqlTranslate, ReferencesInSqlTexts)
{
    CEvaluate e;
    EXPECT_EQ(Translate(e, "V = 7; Q = 'SELECT x FROM t WHERE n = @@V'; A == QUERY(Q)"),
              "A=((SELECT x FROM t WHERE n = 7))");
    // "@name" that is neither variable nor concept stays, upper-cased; a
    // marker between quotes is left alone; '#' is a space.
    EXPECT_EQ(Translate(e, "Q = \"SELECT @tsqlvar, '@in' FROM#t\"; QUERY(Q)"), "((SELECT @TSQLVAR, '@in' FROM t))");
    // "@W" names a concept (or a variable of that very name), not W.
    EXPECT_EQ(Translate(e, "W = 'abc'; Q = 'SELECT 1 WHERE n = @w'; QUERY(Q)"), "((SELECT 1 WHERE n = @W))");
    // A value that refers to itself: the expansion stops and the argument
    // stays as it was.
    EXPECT_EQ(Translate(e, "R = '@@R'; QUERY(R)"), "@@R");
    // A reference inside a substituted value is expanded too.
    EXPECT_EQ(Translate(e, "P = 'q'; S = '@@P'; Q = 'x @@S'; QUERY(Q)"), "((x q))");
    // An unknown name in "@@" fails the expansion: the text stays.
    EXPECT_EQ(Translate(e, "Q = 'SELECT @@NOSUCHNAME'; QUERY(Q)"), "SELECT @@NOSUCHNAME");
    // References in a quoted argument are expanded inside its quotes.
    EXPECT_EQ(Translate(e, "V = 7; QUERY('n = @@V')"), "(('n = 7'))");
    // A variable holding a query.
    EXPECT_EQ(Translate(e, "Q = 'SELECT MAX(n) FROM t'; A == QUERY(Q)"), "A=((SELECT MAX(n) FROM t))");
}

}  // namespace
