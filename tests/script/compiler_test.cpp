// The statement compiler: token chains in execution order and compile errors.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "program_dump.h"
#include "script/compiler.h"

namespace {
// Compiles short script texts and compares what comes out with tables written as text. CompileText
// runs the compiler and keeps the program, its dump and the error data together; ExpectChains
// checks the dumps, while the error tests check key, position and length. In a dump the tokens
// stand in execution order, operands before their operator, as text/class with an argument count
// after a comma, and a statement's four sub-programs stand in braces, divided by |. The remaining
// tests call the compiler's bracket, argument and SQL helpers directly or walk the tokens.
struct Compiled {
    bool ok;
    std::string chain;
    int code, position, length, end;
    std::unique_ptr<CEvalProgram> program;
};

Compiled CompileText(const char* text)
{
    // One compiler serves all calls, so anything that a failed text left behind would disturb the
    // next one.
    static CEvalCompiler compiler;
    Compiled c{};
    // The result owns the program, so token pointers taken from it hold as long as the Compiled
    // does.
    c.program = std::make_unique<CEvalProgram>();
    c.ok = compiler.Compile(text, c.program.get(), c.code, c.position, c.length, c.end);
    c.chain = DumpProgram(c.program.get());
    EXPECT_EQ(compiler.GetDepth(), -1) << text;  // the operator stack is left empty
    return c;
}

// In a chain "-/2,1" is a minus with one operand and "-/2,2" one with two. A "-" in the place of a
// sub-program means that there is none.
struct ChainCase {
    const char* text;
    const char* chain;
};

// The range is half open. The checks do not stop at a failure, so one run shows each row that
// differs.
void ExpectChains(const ChainCase* begin, const ChainCase* end)
{
    for (const ChainCase* c = begin; c != end; ++c) {
        Compiled r = CompileText(c->text);
        EXPECT_TRUE(r.ok) << c->text << " -> " << CEvalCompiler::ErrorKey(r.code) << " at " << r.position;
        EXPECT_EQ(r.chain, c->chain) << c->text;
    }
}

TEST(CompilerTest, ExampleChains)
{
    // A leading minus binds more loosely than the product: -a * b is -(a * b), so the minus comes
    // last. In the IF the slots are condition, then branch, else branch and one left unused.
    const ChainCase cases[] = {
        {"x = a + b * 2;", "X/7 A/1 B/1 2/6 */2,2 +/2,2 =/2,2 ;/14"},
        {"LEN(s) + 1", "S/1 LEN/3,1 1/6 +/2,2"},
        {"-a * b", "A/1 B/1 */2,2 -/2,1"},
        {"IF (a > 1) b = 1; ELSE b = 2;", "IF/15{A/1 1/6 >/2,2|B/7 1/6 =/2,2 ;/14|B/7 2/6 =/2,2 ;/14|-}"},
    };
    ExpectChains(std::begin(cases), std::end(cases));
    Compiled len = CompileText("LEN(s) + 1");
    // The first token is the argument S, so the one after it is the call of LEN, which carries the
    // id of the built-in function.
    EXPECT_EQ(len.program->GetToken(len.program->GetToken(len.program->m_first)->m_next)->m_id, 124);
}

TEST(CompilerTest, OperatorsAndOperands)
{
    // A minus is unary at the start, after an operator or after an opening bracket, but after a
    // semicolon it counts as binary. Unlike the minus, ! binds tighter than a comparison. An empty
    // argument ends the list, so f(a,,b) is a call with one argument and b is not compiled. An
    // array element has class 18 when read and 19 as the target of an assignment.
    const ChainCase cases[] = {
        // Assignments are left-associative; a name left of one becomes a string.
        {"a = b = c", "A/7 B/7 =/2,2 C/1 =/2,2"},
        {"!a == b", "A/1 !/2,1 B/1 ==/2,2"},
        {"NOT a AND b", "A/1 NOT/2,1 B/1 AND/2,2"},
        {"x = -1", "X/7 1/6 -/2,1 =/2,2"},
        {"f(-1)", "1/6 -/2,1 F/13,1"},
        {"a; -1", "A/1 ;/14 1/6 -/2,2"},
        {"a - -b", "A/1 B/1 -/2,1 -/2,2"},
        // Operator runs split only at a final minus or exclamation mark.
        {"x=-1", "X/7 1/6 -/2,1 =/2,2"},
        {"a>=-1", "A/1 1/6 -/2,1 >=/2,2"},
        {"a==!b", "A/1 B/1 !/2,1 ==/2,2"},
        {"a&&!b", "A/1 B/1 !/2,1 &&/2,2"},
        {"a или b и c", "A/1 B/1 C/1 И/2,2 ИЛИ/2,2"},
        {"(a + b) * c", "A/1 B/1 +/2,2 C/1 */2,2"},
        {"a - b - c", "A/1 B/1 -/2,2 C/1 -/2,2"},
        {"x += 1; y $ 'abc'", "X/7 1/6 +=/2,2 ;/14 Y/1 abc/7 $/2,2"},
        // Literals of every class.
        {"0x1F + 0x123456789 + {01.01.2024} + TRUE + __null + 1.5",
         "0X1F/5 0X123456789/4 +/2,2 01.01.2024/8 +/2,2 1/9 +/2,2 __NULL/10 +/2,2 1.5/6 +/2,2"},
        // Calls and array elements: arguments first, the stack untouched.
        {"f(a,,b)", "A/1 F/13,1"},
        {"f()", "F/13,0"},
        {"f( )", "F/13,0"},
        {"abs (x) * 2", "X/1 ABS/3,1 2/6 */2,2"},
        {"f(a, g(b, c) + 1)", "A/1 B/1 C/1 G/13,2 1/6 +/2,2 F/13,2"},
        {"m[i + 1]", "I/1 1/6 +/2,2 M/18,1"},
        {"m[1] = 2", "1/6 M/19,1 2/6 =/2,2"},
        {":F(1)", "1/6 :F/13,1"},
        {"f('a,b', \"(\")", "a,b/7 (/7 F/13,2"},
        // x-- is the name x followed by a comment.
        {"x--\ny", "X/1 Y/1"},
    };
    ExpectChains(std::begin(cases), std::end(cases));
}

TEST(CompilerTest, Statements)
{
    // The slots are not in source order. FOR keeps condition, body, step and start, so i = 0 comes
    // last, and TRY keeps its body second, the handler third and the error variable fourth. A
    // keyword must be a whole word: ELSEX and CATCHER are plain names. A body that holds just a
    // comment gives an empty slot, which differs from "-".
    const ChainCase cases[] = {
        {"IIF(c, 1, 2) + 3", "IF/15{C/1|1/6|2/6|-} 3/6 +/2,2"},
        {"ЕСЛИ(c, 1, 2)", "IF/15{C/1|1/6|2/6|-}"},
        {"IF (a) b; ELSEX c;", "IF/15{A/1|B/1 ;/14|-|-} ELSEX/1 C/1 ;/14"},
        {"IF (a) b; ELSE{c;}", "IF/15{A/1|B/1 ;/14|C/1 ;/14|-}"},
        {"IF (a) { b; c; } d;", "IF/15{A/1|B/1 ;/14 C/1 ;/14|-|-} D/1 ;/14"},
        {"WHILE (i < 3) i += 1;", "WHILE/15{I/1 3/6 </2,2|I/7 1/6 +=/2,2 ;/14|-|-}"},
        {"ПОКА (a) b;", "WHILE/15{A/1|B/1 ;/14|-|-}"},
        {"FOR (i = 0; i < 3; i += 1) s += i;",
         "FOR/15{I/1 3/6 </2,2 ;/14|S/7 I/1 +=/2,2 ;/14|I/7 1/6 +=/2,2|I/7 0/6 =/2,2 ;/14}"},
        {"ЦИКЛ (i = 0; i < 3;) i += 1;", "FOR/15{I/1 3/6 </2,2 ;/14|I/7 1/6 +=/2,2 ;/14|-|I/7 0/6 =/2,2 ;/14}"},
        {"FOR (;;) BREAK;", "FOR/15{;/14|BREAK/15{;/14|-|-|-}|-|;/14}"},
        {"TRY x = 1; y = 2;", "TRY/15{-|X/7 1/6 =/2,2 ;/14|-|-} Y/7 2/6 =/2,2 ;/14"},
        {"TRY x; CATCH (e) y = e;", "TRY/15{-|X/1 ;/14|Y/7 E/1 =/2,2 ;/14|E/1}"},
        {"ПОПЫТКА { x; } ИСКЛЮЧЕНИЕ y;", "TRY/15{-|X/1 ;/14|Y/1 ;/14|-}"},
        {"TRY x; CATCHER;", "TRY/15{-|X/1 ;/14|-|-} CATCHER/1 ;/14"},
        {"THROW 5;", "THROW/15{5/6 ;/14|-|-|-}"},
        {"RETURN;", "RETURN/15{;/14|-|-|-}"},
        {"RETURN", "RETURN/15{-|-|-|-}"},
        {"ПРЕРВАТЬ;", "BREAK/15{;/14|-|-|-}"},
        {"ПРОДОЛЖИТЬ;", "CONTINUE/15{;/14|-|-|-}"},
        {"BREAKPOINT;", "BREAKPOINT/15{;/14|-|-|-}"},
        {"PUBLIC a, Ёж_1;  x", "PUBLIC/15{ a, Ёж_1/7|-|-|-} X/1"},
        {"FUNCTION F(a) ;", "F(a)/15{-|-|-|-} ;/14"},
        {"FUNCTION F(a) { RETURN a; }", "F(a)/15{-|RETURN/15{A/1 ;/14|-|-|-}|-|-}"},
        {"ФУНКЦИЯ G() { // c\n }", "G()/15{-||-|-}"},
        // "{}" and "{ }" are empty date literals, not blocks.
        {"FUNCTION G() {}", "G()/15{-|/8|-|-}"},
        // The outermost block stops the compile; BEGIN and END are a block too.
        {"{ a = 1; } b = 2;", "A/7 1/6 =/2,2 ;/14"},
        {"BEGIN a; END b;", "A/1 ;/14"},
    };
    ExpectChains(std::begin(cases), std::end(cases));
}

TEST(CompilerTest, SqlBlocks)
{
    // Text outside [[ ]] becomes string operands and the inside is compiled as an expression, the
    // parts being joined with +. This also happens between SQL quotes: '[[k]]' gives a quote, K
    // and a quote. Comments are cut out, but the line break after them stays. Arguments in round
    // brackets come before the statement and are counted in it, as in __SQL/15,2. The slots are
    // the SQL, the aggregate and the error branch.
    const ChainCase cases[] = {
        {"__sql { select * from t where id = [[x]] }",
         "__SQL/15{ select * from t where id = /7 X/1 +/2,2  /7 +/2,2|-|-|-}"},
        {"__sql {where n = '[[k]]'}", "__SQL/15{where n = '/7 K/1 +/2,2 '/7 +/2,2|-|-|-}"},
        {"__sql {a \"b\" -- note\n}", "__SQL/15{a \"b\" \n/7|-|-|-}"},
        {"__sql {x {fn y()} z}", "__SQL/15{x {fn y()} z/7|-|-|-}"},
        {"__sql(c, 1) { x } SQLAGGREGATE { y } SQLERROR e = 1;",
         "C/1 1/6 __SQL/15,2{ x /7| y /7|E/7 1/6 =/2,2 ;/14|-}"},
        {"__sql {x} sqlerror{ e; } a;", "__SQL/15{x/7|-|E/1 ;/14|-} A/1 ;/14"},
    };
    ExpectChains(std::begin(cases), std::end(cases));
}

TEST(CompilerTest, SqlTextToExpression)
{
    const struct {
        const char* sql;  // behind "{"
        const char* expression;
        // Counts the source up to and including the closing brace, comments too: "select 1}" is 8
        // + 1 = 9, and what follows the brace is left unread. A brace inside quotes or a comment
        // does not close the block, nor does a quoted ]] end an expression.
        int consumed;
    } cases[] = {
        {"select 1}", "\"select 1\"", 9},
        {"id = [[x]]}rest", "\"id = \"+x+\"\"", 11},
        {"n = '[[a]]' and m = 'it''s'}", "\"n = '\"+a+\"' and m = 'it''s'\"", 28},
        {"q = '}' /* } */ // }\n}", "\"q = '}'  \n\"", 22},
        {"[[f({d}, \"]]\")]]}", "\"\"+f(d, \"]]\")+\"\"", 17},
    };
    for (const auto& c : cases) {
        std::string out;
        int consumed = 0;
        EXPECT_TRUE(SqlTextToExpression(c.sql, out, consumed)) << c.sql;
        EXPECT_EQ(out, c.expression) << c.sql;
        EXPECT_EQ(consumed, c.consumed) << c.sql;
    }
    std::string out;
    int consumed = 0;
    // In turn: no closing brace, an open [[, a brace that is only quoted text, and an inner brace
    // left open.
    for (const char* unterminated : {"select 1", "a = [[x}", "'}'", "[[x]] {"})
        EXPECT_FALSE(SqlTextToExpression(unterminated, out, consumed)) << unterminated;
}

TEST(CompilerTest, BracketsAndArguments)
{
    char out[64];
    // The result is the length consumed with both brackets, or 0 on failure. The ) in quotes and
    // the one in braces are passed over, so the bracket that closes is the 18th character.
    EXPECT_EQ(CEvalCompiler::ExtractParenthesized(out, "(a, (b), ')', {)}) x"), 18);
    EXPECT_STREQ(out, "a, (b), ')', {)}");
    // The comment is missing from the output but counts in the length, which must lead to the
    // right place in the source.
    EXPECT_EQ(CEvalCompiler::ExtractParenthesized(out, "(a // c\n b)"), 11);
    EXPECT_STREQ(out, "a \n b");
    // A semicolon means that the bracket was not closed in its statement. A FOR header needs
    // semicolons, hence its own function below.
    EXPECT_EQ(CEvalCompiler::ExtractParenthesized(out, "(a; b)"), 0);
    EXPECT_EQ(CEvalCompiler::ExtractParenthesized(out, "(a"), 0);
    EXPECT_EQ(CEvalCompiler::ExtractParenthesized(out, "('a)"), 0);
    EXPECT_EQ(CEvalCompiler::ExtractForHeader(out, "(i = 0; i < 3;) x"), 15);
    EXPECT_STREQ(out, "i = 0; i < 3;");
    EXPECT_EQ(CEvalCompiler::ExtractBracketed(out, "[a[1]]"), 6);
    EXPECT_STREQ(out, "a[1]");

    int start = 0;
    // Two blanks and the seven characters of f(a, b) make 9. The comma is not counted, and start
    // gives the offset of the first character that is not blank.
    EXPECT_EQ(CEvalCompiler::NextArgument(out, "  f(a, b), c", &start), 9);
    EXPECT_STREQ(out, "f(a, b)");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(CEvalCompiler::NextArgument(out, "'a,b' + m[1,2], x"), 14);
    EXPECT_STREQ(out, "'a,b' + m[1,2]");
    // An empty argument gives 0 and clears the buffer, so no text of the previous one remains.
    EXPECT_EQ(CEvalCompiler::NextArgument(out, ", x"), 0);
    EXPECT_STREQ(out, "");
}

// The position counts from 0 in the whole text. A Cyrillic letter counts as one: ПОНЯТИЕ has
// length 7.
struct ErrorCase {
    const char* text;
    const char* key;
    int position;
    int length;
};

TEST(CompilerTest, ErrorsCarryKeyAndPosition)
{
    // An error points at its cause and not at where the compiler noticed it: an open bracket is
    // reported at the bracket, a malformed statement at its keyword. Nested texts are compiled
    // apart, yet positions refer to the outer text, so in f(g(a +*+ b)) the run is at 6. In the
    // FOR with four parts the range 26, 2 is " j", all that follows the third semicolon. A missing
    // block end lies at the end of the text with length 0.
    const ErrorCase cases[] = {
        // F001: an operator run that cannot be split.
        {"+++", "F001", 0, 3},
        {"a +*+ b", "F001", 2, 3},
        {"f(g(a +*+ b))", "F001", 6, 3},
        // "--" starts a comment, also inside brackets.
        {"f(a --b)", "F002", 1, 1},
        // F002: brackets not closed.
        {"f(a", "F002", 1, 1},
        {"x = (a", "F002", 4, 1},
        {"f(a; b)", "F002", 1, 1},
        {"m[1", "F002", 1, 1},
        {"IF (a b;", "F002", 3, 1},
        {"FOR (i = 0; i < 3", "F002", 4, 1},
        // F004: scanner failures and empty expressions.
        {"x = 'abc", "F004", 4, 4},
        {"x = {01.01.2024", "F004", 4, 11},
        {"x = 1x", "F004", 4, 2},
        {"x = 0x1G", "F004", 4, 4},
        {"x = 4294967296", "F004", 4, 10},
        {"a = )", "F004", 4, 1},
        {"x = ()", "F004", 4, 2},
        {"IF () x;", "F004", 3, 2},
        {"FOR (i = 0; i < 3; i += 1; j) x;", "F004", 26, 2},
        // F005: malformed statement forms and reserved keywords.
        {"IF a > 1 b;", "F005", 0, 2},
        {"IF (a)", "F005", 0, 2},
        {"IF (a) b; ELSE ", "F005", 10, 4},
        {"WHILE x", "F005", 0, 5},
        {"FOR i", "F005", 0, 3},
        {"FOR (i = 0) x;", "F005", 0, 3},
        {"IIF(a, b)", "F005", 0, 3},
        {"y = ЕСЛИ(a, , c)", "F005", 4, 4},
        {"TRY", "F005", 0, 3},
        {"TRY x; CATCH (e y;", "F005", 0, 3},
        {"TRY x; CATCH () y;", "F005", 0, 3},
        {"FUNCTION ;", "F005", 0, 8},
        {"FUNCTION f(a)", "F005", 0, 8},
        {"__sql(a) select", "F005", 0, 5},
        {"__sql { select", "F005", 0, 5},
        {"__sql {x} SQLAGGREGATE y", "F005", 0, 5},
        {"CONCEPT x", "F005", 0, 7},
        {"a; ПОНЯТИЕ x", "F005", 3, 7},
        {"CONSTANT x", "F005", 0, 8},
        {"ОБЪЕКТ x", "F005", 0, 6},
        {"PUBLIC a, b-c;", "F005", 11, 1},
        // F006 and F007: blocks.
        {"END", "F006", 0, 3},
        {"a; }", "F006", 3, 1},
        {"{ IF (a) b }", "F006", 11, 1},
        {"BEGIN a;", "F007", 8, 0},
        {"{ a; { b; }", "F007", 11, 0},
    };
    for (const ErrorCase& c : cases) {
        Compiled r = CompileText(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_STREQ(CEvalCompiler::ErrorKey(r.code), c.key) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
        EXPECT_EQ(r.length, c.length) << c.text;
        EXPECT_EQ(r.end, -1) << c.text;
        // A failed compile leaves no tokens, so a half-built chain cannot be run.
        EXPECT_EQ(r.program->m_first, -1) << c.text;
    }
}

TEST(CompilerTest, OnlyTheFirstErrorIsReported)
{
    // Each text has something else wrong after or around the first error, and that must not
    // replace it. The open string in the first text swallows END and runs to the end, hence length
    // 9. Positions run on across lines: in the last text the operators start at 10.
    const ErrorCase cases[] = {
        {"x = 'abc; END", "F004", 4, 9},       {"f(g(+++)); }", "F001", 4, 3},
        {"IF (a) { b = 'x; }", "F004", 13, 5}, {"WHILE (f(a) { x; }", "F002", 6, 1},
        {"a;\nb;\n  c +++ d", "F001", 10, 3},
    };
    for (const ErrorCase& c : cases) {
        Compiled r = CompileText(c.text);
        EXPECT_STREQ(CEvalCompiler::ErrorKey(r.code), c.key) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
        EXPECT_EQ(r.length, c.length) << c.text;
    }
}

TEST(CompilerTest, EveryPrefixOfAScriptCompilesOrFailsCleanly)
{
    // Cut anywhere, a script either compiles or reports a key; nothing is
    // read past its end and the operator stack is left empty.
    const std::string script =
        "PUBLIC a, b;\r\n"
        "FUNCTION Sum(x, y) { RETURN x + y; }\n"
        "x = -Sum(1, 2) * 3 /* note */ + ЕСЛИ(a > 0x1F, 'a''b', {01.01.2024});\n"
        "FOR (i = 0; i < m[2]; i += 1) { IF (i == 5) BREAK; ELSE CONTINUE; } // tail\n"
        "TRY { THROW \"e\"; } CATCH (err) y = err;\n"
        "WHILE (!done && n <> 0) n -= 1;\n"
        "__sql(c) { select * from t where id = [[x]] and s = '[[y]]' } SQLAGGREGATE { sum } SQLERROR z = 1;";
    // The bounds take in both the empty text and the whole script.
    for (size_t n = 0; n <= script.size(); ++n) {
        // The copy ends exactly at the cut, so a read beyond it would leave the string and not
        // just find more script.
        const std::string prefix = script.substr(0, n);
        Compiled r = CompileText(prefix.c_str());
        if (r.ok) {
            // Success means that the whole prefix was used; no text was silently left over.
            EXPECT_EQ(r.end, static_cast<int>(n)) << prefix;
        } else {
            EXPECT_STRNE(CEvalCompiler::ErrorKey(r.code), "") << prefix;
            EXPECT_GE(r.position, 0) << prefix;
            // Equality is allowed, since an error may lie at the very end.
            EXPECT_LE(r.position + r.length, static_cast<int>(n)) << prefix;
        }
    }
}

TEST(CompilerTest, DeepNestingIsAnErrorNotACrash)
{
    // Nesting is compiled by recursion, so without a limit such a text would exhaust the stack.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    Compiled r = CompileText(deep.c_str());
    EXPECT_STREQ(CEvalCompiler::ErrorKey(r.code), "F003");
    std::string ifs;
    // Statements nest without brackets too, so they need the same limit: each IF is the body of
    // the one before.
    for (int i = 0; i < 20000; ++i)
        ifs += "IF (a) ";
    r = CompileText((ifs + "b;").c_str());
    EXPECT_STREQ(CEvalCompiler::ErrorKey(r.code), "F003");
    // Ordinary depths compile.
    const std::string fine = std::string(100, '(') + "1" + std::string(100, ')');
    EXPECT_TRUE(CompileText(fine.c_str()).ok);
}

TEST(CompilerTest, EmptyAndMissingInput)
{
    for (const char* text : {"", "  /* c */ // d\n -- e"}) {
        // Nothing to run is no error: the program stays empty and the end is still the end of the
        // text.
        Compiled r = CompileText(text);
        EXPECT_TRUE(r.ok) << text;
        EXPECT_EQ(r.program->m_first, -1) << text;
        EXPECT_EQ(r.end, static_cast<int>(std::strlen(text))) << text;
    }
    // CompileText supplies a program of its own, so the null cases need a direct call.
    CEvalCompiler compiler;
    CEvalProgram program;
    int code = 0, position = 0, length = 0, end = 0;
    // A null text counts as an empty one, whereas a null program is refused with an error code.
    EXPECT_TRUE(compiler.Compile(nullptr, &program, code, position, length, end));
    EXPECT_EQ(program.m_first, -1);
    EXPECT_FALSE(compiler.Compile("x", nullptr, code, position, length, end));
    EXPECT_STREQ(CEvalCompiler::ErrorKey(code), "F003");
}

TEST(CompilerTest, ErrorKeys)
{
    // The index is the code. Codes 4 and 5 share F004, so from there on the digit lags by one:
    // code 6 is F005. Codes outside the list, negative ones included, give an empty key.
    const char* keys[] = {"", "F001", "F002", "F003", "F004", "F004", "F005", "F006", "F007", ""};
    for (int code = 0; code < 10; ++code)
        EXPECT_STREQ(CEvalCompiler::ErrorKey(code), keys[code]) << code;
    EXPECT_STREQ(CEvalCompiler::ErrorKey(-1), "");
}

TEST(CompilerTest, OffsetsLinesAndEnd)
{
    Compiled r = CompileText("a;\r\n  b = 'x\ny' +\n\n c; /* 1\n2 */ IF (d)\n e;");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.end, 43);
    // Tokens in execution order: offset and line of each.
    const struct {
        const char* text;
        int offset;
        int line;
    } expected[] = {
        {"A", 0, 1},  {"", 0, 1},  {"B", 6, 2}, {"x\ny", 10, 2}, {"C", 20, 5},
        {"+", 16, 3}, {"=", 8, 2}, {"", 0, 5},  {"IF", 35, 6},
    };
    const CEvalProgram* p = r.program.get();
    int i = p->m_first;
    for (const auto& e : expected) {
        const CEvalToken* t = p->GetToken(i);
        ASSERT_NE(t, nullptr) << e.text;
        EXPECT_STREQ(t->m_text, e.text);
        EXPECT_EQ(t->m_sourceOffset, e.offset) << e.text;
        EXPECT_EQ(t->m_line, e.line) << e.text;
        // Tokens are linked by index, and -1 ends the chain.
        i = t->m_next;
    }
    EXPECT_EQ(i, -1);
    const CEvalToken* statement = p->GetToken(p->m_first);
    // Goes to the last token, the IF, whose sub-programs are checked next.
    while (statement->m_next >= 0)
        statement = p->GetToken(statement->m_next);
    const CEvalToken* condition = statement->m_sub[0]->GetToken(statement->m_sub[0]->m_first);
    // Offsets and lines inside a sub-program count from the start of the whole script, not of the
    // condition, which would give 0.
    EXPECT_EQ(condition->m_sourceOffset, 37);
    EXPECT_EQ(condition->m_line, 6);
    const CEvalToken* then = statement->m_sub[1]->GetToken(statement->m_sub[1]->m_first);
    EXPECT_EQ(then->m_sourceOffset, 41);
    EXPECT_EQ(then->m_line, 7);
}
}  // namespace
