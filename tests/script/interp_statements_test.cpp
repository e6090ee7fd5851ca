// Statements, arrays and script functions through the evaluator.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "interp_helpers.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "script/builtins/builtins_registry.h"
#include "script/langtables.h"
#include "script/variables.h"

namespace {

struct Case {
    const char* text;
    const char* value;     // "type:text" or "fail"
    const char* variable;  // checked afterwards when not null
    const char* variableValue;
};

void ExpectCases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, c.text), c.value) << c.text;
        if (c.variable) {
            EXPECT_EQ(Var(ev, c.variable), c.variableValue) << c.text;
        }
    }
}

TEST(InterpStatementsTest, ConditionsAndLoops)
{
    ExpectCases({
        // A branch that leaves no value gives none: the program's value is true.
        {"IF (1) x = 1; ELSE x = 2;", "11:Истина", "X", "3:1"},
        {"IF (0) x = 1; ELSE x = 2;", "11:Истина", "X", "3:2"},
        {"IF (0) x = 1;", "11:Истина", "X", "none"},
        // The whole value decides: 256 and 1.0 hold.
        {"IF (256) 'yes'; ELSE 'no';", "30:yes", nullptr, nullptr},
        {"IF (1.0) 'yes'; ELSE 'no';", "30:yes", nullptr, nullptr},
        {"IF (0.0) 'yes'; ELSE 'no';", "30:no", nullptr, nullptr},
        {"IIF(2 > 1, 'a', 'b') + 'c'", "30:ac", nullptr, nullptr},
        {"i = 0; WHILE (i < 10) i += 1; i", "3:10", nullptr, nullptr},
        {"i = 0; WHILE (1) { i += 1; IF (i == 3) BREAK; } i", "3:3", nullptr, nullptr},
        // The step runs after BREAK.
        {"FOR (i = 0; i < 10; i += 1) { IF (i == 5) BREAK; } i", "3:6", nullptr, nullptr},
        {"s = 0; FOR (i = 0; i < 5; i += 1) { IF (i == 2) CONTINUE; s += i; } s", "3:8", nullptr, nullptr},
        {"n = 0; FOR (;;) { n += 1; IF (n > 4) BREAK; } n", "3:5", nullptr, nullptr},
        {"ЦИКЛ (i = 0; i < 3; i += 1) ПОКА (0) 1; i", "3:3", nullptr, nullptr},
        {"x = 1; RETURN x + 1; x = 5", "3:2", "X", "3:1"},
        {"i = 0; WHILE (1) { i += 1; IF (i == 4) RETURN i * 10; } 99", "3:40", nullptr, nullptr},
    });
}

TEST(InterpStatementsTest, WrongConditionFailsSilentlyAndRunsNoBranch)
{
    for (const char* text :
         {"IF ('a') x = 1; ELSE x = 2;", "WHILE ({01.01.2024}) x = 1;", "FOR (i = 0; 'a'; i += 1) x = 1;"}) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, text), "fail") << text;
        EXPECT_EQ(Var(ev, "X"), "none") << text;
        EXPECT_EQ(LogCount(ev), 0) << text;
    }
}

TEST(InterpStatementsTest, TryCatchAndThrow)
{
    ExpectCases({
        {"TRY THROW 5; CATCH (e) x = e; x", "3:5", "E", "3:5"},
        {"TRY { THROW 'boom'; x = 1; } CATCH (e) y = e; y", "30:boom", "X", "none"},
        {"TRY x = 1; CATCH (e) x = 2; x", "3:1", "E", "none"},
        // A failing step gives the handler an empty thrown value.
        {"TRY nosuchfn(1); CATCH (e) r = 1; r", "3:1", "E", "0:"},
        {"TRY TRY THROW 1; CATCH (e) THROW e + 1; CATCH (f) r = f; r", "3:2", nullptr, nullptr},
        {"FOR (i = 0; i < 3; i += 1) { TRY THROW i; CATCH (e) s = e; } s", "3:2", nullptr, nullptr},
        // ПРЕРВАТЬ always leaves the loop; it never throws.
        {"i = 0; WHILE (1) { i += 1; ПРЕРВАТЬ; } i", "3:1", nullptr, nullptr},
    });
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "THROW 5;"), "fail");
    EXPECT_EQ(LogCount(ev), 0);
    // Messages reported inside TRY stay in the list.
    EXPECT_EQ(Eval(ev, "TRY q + 1; CATCH r = 1; r"), "3:1");
    EXPECT_EQ(LastCode(ev), "E001");
}

TEST(InterpStatementsTest, PublicMovesLocalsToGlobals)
{
    CEvaluate ev;
    ASSERT_TRUE(ev.Evaluate("a = 7; PUBLIC a, b;"));
    EXPECT_EQ(ev.GetLocals()->Find("A"), nullptr);
    ASSERT_NE(ev.GetGlobals()->Find("A"), nullptr);
    EXPECT_EQ(Shown(*ev.GetGlobals()->Find("A")), "3:7");
    ASSERT_NE(ev.GetGlobals()->Find("B"), nullptr);
    EXPECT_TRUE(ev.GetGlobals()->Find("B")->IsEmpty());
    // A second PUBLIC keeps the global and drops the local.
    CEvalValue one = CEvalValue::FromInt(1);
    ev.GetLocals()->Set("A", &one);
    ASSERT_TRUE(ev.Evaluate("PUBLIC a;"));
    EXPECT_EQ(Var(ev, "A"), "3:7");
    EXPECT_EQ(ev.GetLocals()->Find("A"), nullptr);
    // Assignment changes the global in place; it never creates one.
    ASSERT_TRUE(ev.Evaluate("a = 8; c = 1"));
    EXPECT_EQ(Shown(*ev.GetGlobals()->Find("A")), "3:8");
    EXPECT_EQ(ev.GetGlobals()->Find("C"), nullptr);
}

TEST(InterpStatementsTest, ArrayElements)
{
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "x[5] = 1; x[5] + x[0]"), "30:1");  // x[0] is empty: 1 + empty is text
    ASSERT_NE(ev.FindArray("X"), nullptr);
    EXPECT_EQ(ev.FindArray("X")->GetCount(), 6);
    EXPECT_EQ(Eval(ev, "x[0]"), "0:");
    EXPECT_EQ(Eval(ev, "i = 2; x[i] = 'b'; x[i + 0]"), "30:b");
    EXPECT_EQ(Eval(ev, "x[1] = 10; x[1] += 5; x[1]"), "3:15");

    const struct {
        const char* text;
        const char* code;
        const char* message;
    } failures[] = {
        {"x[6]", "E001", "Неизвестная переменная, массив или понятие 'x'"},
        {"y[0]", "E001", "Неизвестная переменная, массив или понятие 'y'"},
        {"x['a']", "E012", "Указан неправильный номер элемента массива 'a'"},
        {"x[-1] = 1", "E012", "Указан неправильный номер элемента массива '[1]X'"},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(Eval(ev, f.text), "fail") << f.text;
        EXPECT_EQ(LastCode(ev), f.code) << f.text;
        EXPECT_EQ(LastText(ev), f.message) << f.text;
    }
    EXPECT_EQ(ev.FindArray("X")->GetCount(), 6);
}

TEST(InterpStatementsTest, ScriptFunctions)
{
    ExpectCases({
        {"FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } F(15)", "3:610", nullptr, nullptr},
        {"FUNCTION G() { RETURN 1; } FUNCTION G() { RETURN 2; } G()", "3:2", nullptr, nullptr},
        {"FUNCTION H(a, b) { RETURN IIF(b == __null, 'no b', b); } H(1)", "30:no b", nullptr, nullptr},
        // Each call has its own variables; the caller's stay.
        {"n = 5; FUNCTION K(n) { n += 1; RETURN n; } K(1) + n", "3:7", "N", "3:5"},
        {"ФУНКЦИЯ Сумма(а, б) { RETURN а + б; } сумма(2, 3)", "3:5", nullptr, nullptr},
        {"FUNCTION W(n) { i = 0; WHILE (1) { i += 1; IF (i == n) RETURN i * 7; } } W(3)", "3:21", nullptr, nullptr},
        // A LOCAL function works in its caller's variables.
        {"t = 1; FUNCTION LOCAL L() { t += 10; } L(); t", "3:11", "T", "3:11"},
    });
}

// An argument written "@NAME" gives the caller's variable the parameter's
// value when the call ends, also when the body fails.
TEST(InterpStatementsTest, ByReferenceArgumentsAreWrittenBack)
{
    ExpectCases({
        {"FUNCTION f(p) { p = 5; } x = 1; f(@x); x", "3:5", nullptr, nullptr},
        {"FUNCTION f(p) { p += 5; } x = 1; f(@x); x", "3:6", nullptr, nullptr},
        {"FUNCTION LOCAL f(p) { p = 5; } x = 1; f(@x); x", "3:5", nullptr, nullptr},
        {"FUNCTION f(p) { p = 5; } PUBLIC x; x = 1; f(@x); x", "3:5", nullptr, nullptr},
        {"ФУНКЦИЯ ф(п) { п = п * 10; } икс = 2; ф(@икс); икс", "3:20", nullptr, nullptr},
        // By value the caller's variable stays.
        {"FUNCTION f(p) { p = 5; } x = 1; f(x); x", "3:1", nullptr, nullptr},
        {"FUNCTION f(a, p) { p = a * 2; a = 0; } x = 1; y = 4; f(y, @x); x + y", "3:12", nullptr, nullptr},
        // Through two calls, and into a function's own variable.
        {"FUNCTION g(q) { q += 'b'; } FUNCTION f(p) { g(@p); p += 'c'; } x = 'a'; f(@x); x", "30:abc", nullptr,
         nullptr},
        {"FUNCTION g(q) { q = 7; } FUNCTION f() { y = 1; g(@y); RETURN y; } y = 0; f() * 10 + y", "3:70", nullptr,
         nullptr},
        {"FUNCTION f(p) { p = 5; nosuch(); } x = 1; TRY { f(@x); } CATCH (e) { 0; } x", "3:5", nullptr, nullptr},
    });
}

// RETURN without a value makes the empty value the function's or the
// script's value.
TEST(InterpStatementsTest, ReturnWithoutAValueGivesTheEmptyValue)
{
    ExpectCases({
        {"RETURN; 5", "0:", nullptr, nullptr},
        {"FUNCTION f() { RETURN; } '[' + f() + ']'", "30:[]", nullptr, nullptr},
        {"FUNCTION f(n) { IF (n > 0) RETURN; RETURN 7; } x = f(0); f(1)", "0:", "X", "3:7"},
        {"WHILE (1) { RETURN; } 5", "0:", nullptr, nullptr},
        {"RETURN 5; 6", "3:5", nullptr, nullptr},
    });
}

// A call's value and the last message code in a fresh evaluator.
void ExpectCalls(std::initializer_list<std::array<const char*, 3>> cases)
{
    for (const auto& [text, value, code] : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, text), value) << text;
        EXPECT_EQ(LastCode(ev), code) << text;
    }
}

// Built-ins whose code is not written yet fail like an unknown function
// instead of giving a value nobody computed.
TEST(InterpStatementsTest, BuiltinsWithoutCodeFailLikeUnknownFunctions)
{
    ExpectCalls({
        {"x = nosuchbuiltin(1, 'a.ndx'); 'after'", "fail", "E002"},
        {"TRY { nosuchbuiltin(1, 0); } CATCH (e) { 'caught'; }", "30:caught", "E002"},
        {"TABLEDOWNLOAD(); 'after'", "30:after", ""},
    });
    // Every named built-in either has code or fails this way.
    for (int i = 0; i < kBuiltinNameCount; ++i) {
        const BuiltinNameRow& row = kBuiltinNames[i];
        if (FindBuiltinHandler(row.id))
            continue;
        const std::string call = std::string(row.english) + "()";
        ExpectCalls({{call.c_str(), "fail", "E002"}});
    }
}

TEST(InterpStatementsTest, CallFailures)
{
    ExpectCalls({
        {"nosuch(1)", "fail", "E002"},
        {"FUNCTION R(n) { RETURN R(n + 1); } R(0)", "fail", "E009"},  // runaway recursion ends with a message
        {"FUNCTION T(a) { RETURN a; } T(1, 2)", "fail", "E003"},
        {"a.b(1)", "fail", "E006"},
        {"a.b + 1", "fail", "E005"},
    });
}

// Runaway recursion ends with E009 before the thread's stack runs out,
// however small the stack; recursion that fits still runs.
TEST(InterpStatementsTest, RecursionStopsBeforeTheStackEnds)
{
    struct Run {
        const char* text;
        std::string value;
        std::string code;
    };
    auto onThread = [](size_t stackSize, const char* text) {
        Run run{text, "", ""};
        HANDLE thread = CreateThread(
            nullptr, stackSize,
            [](LPVOID p) -> DWORD {
                auto* r = static_cast<Run*>(p);
                CEvaluate ev;
                r->value = Eval(ev, r->text);
                r->code = LastCode(ev);
                return 0;
            },
            &run, 0, nullptr);
        EXPECT_NE(thread, nullptr);
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        return run;
    };
    const size_t reserve = CEvaluate::kCallStackReserve;
    for (size_t stack : {reserve + 512 * 1024, 4 * reserve, size_t{64} * 1024 * 1024}) {
        Run runaway = onThread(stack, "FUNCTION R(n) { RETURN R(n + 1); } R(0)");
        EXPECT_EQ(runaway.value, "fail") << stack;
        EXPECT_EQ(runaway.code, "E009") << stack;
        Run deep = onThread(stack, "FUNCTION D(n) { IF (n == 0) { RETURN 0; } RETURN D(n - 1) + 1; } D(30)");
        EXPECT_EQ(deep.value, "3:30") << stack;
    }
}

}  // namespace
