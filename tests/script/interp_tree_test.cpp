// Programs run as trees of nodes against the same programs run token by
// token: values, messages (with their positions), variables, arrays, the
// error variables and what is left on the stack and in the pool must be
// the same, on a first run and on runs with the caches of earlier ones.
#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "interp_helpers.h"
#include "script/tokens.h"
#include "script/unwind.h"
#include "script/valuestack.h"
#include "script/variables.h"

namespace {

// MESSAGEBOX(...): takes its arguments and leaves no value.
bool TestSilent(CEvaluate& ev, int32_t argCount, CEvalValue**)
{
    for (int32_t i = 0; i < argCount; ++i)
        ev.PopArgument(nullptr);
    return true;
}

// WAIT(...): takes none of its arguments and gives 7.
bool TestGreedyless(CEvaluate&, int32_t, CEvalValue** slot)
{
    (*slot)->SetInt(7);
    return true;
}

// SHELLEXECUTE(): asks for a stop and gives 1.
bool TestStop(CEvaluate& ev, int32_t, CEvalValue** slot)
{
    ev.RequestStop();
    (*slot)->SetInt(1);
    return true;
}

// EVALUATE(text): a nested evaluation into the result.
bool TestEvaluate(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* text = nullptr;
    if (argCount != 1 || !ev.PopArgument(&text) || !text->IsString())
        return false;
    const CString copy(text->GetText());
    return ev.Evaluate(copy, *slot);
}

// DELETE(name): removes a variable.
bool TestRemove(CEvaluate& ev, int32_t argCount, CEvalValue**)
{
    CEvalValue* name = nullptr;
    if (argCount != 1 || !ev.PopArgument(&name) || !name->IsString())
        return false;
    return ev.RemoveVariable(name->GetText());
}

const char* const kNames[] = {"A",
                              "B",
                              "C",
                              "D",
                              "E",
                              "F",
                              "G",
                              "I",
                              "J",
                              "K",
                              "N",
                              "P",
                              "R",
                              "S",
                              "T",
                              "U",
                              "X",
                              "Y",
                              "Z",
                              "_ERRORCODE",
                              "_ERRORKEY",
                              "_ERRORDESCRIPTION",
                              "_WARNINGDESCRIPTION"};

std::string Observe(CEvaluate& ev, const char* script, int runs)
{
    std::string seen;
    for (int i = 0; i < runs; ++i) {
        try {
            seen += Eval(ev, script);
        } catch (const CScriptUnwind& unwind) {
            seen += unwind.IsStop() ? "threw stop" : "threw";
            ev.ClearStop();
        }
        seen += " stack " + std::to_string(ev.m_stack.GetCount()) + " pool " + std::to_string(ev.m_pool.GetUsed());
        seen += " | ";
    }
    if (CErrorLog* log = ev.GetErrorLog())
        for (int i = 0; i < log->GetCount(); ++i) {
            const CErrorLogEntry* entry = log->GetAt(i);
            seen += std::string(entry->code.GetText()) + " " + entry->text.GetText() + " @" +
                    std::to_string(entry->position) + " " + entry->module.GetText() + "; ";
        }
    for (const char* name : kNames)
        seen += std::string(" ") + name + "=" + Var(ev, name);
    for (const char* array : {"W", "V", "Q"}) {
        CEvalArray* found = ev.FindArray(array);
        seen += std::string(" ") + array + "[" + (found ? std::to_string(found->GetCount()) : "none") + "]";
        for (int32_t i = 0; found && i < found->GetCount() && i < 8; ++i) {
            CEvalValue element;
            found->Read(i, element);
            seen += " " + Shown(element);
        }
    }
    return seen;
}

// generalArrays: the array V exists beforehand (one element) in the form
// of records, which a script whose first use of V writes an element sees as
// the compact array it would make itself.
std::string RunBoth(bool tokens, const char* setup, const char* script, int runs, bool generalArrays = false)
{
    CEvaluate ev;
    ev.m_tokensOnly = tokens;
    ev.m_errors.sourceLabel = "test";
    if (setup)
        ev.Execute(setup);
    if (generalArrays) {
        CEvalArray* array = ev.GetArrays()->Add("V", 1);
        EXPECT_TRUE(array && array->GetAt(0) && !array->IsCompact());
    }
    return Observe(ev, script, runs);
}

// The script after the setup, once and three times in one evaluator, and
// as the body of a loop (whose later passes find the names cached).
void ExpectSame(const char* setup, const char* script)
{
    const std::string looped = std::string("FOR (kk = 0; kk < 3; kk += 1) { ") + script + " }";
    for (const std::string& text : {std::string(script), looped}) {
        for (int runs : {1, 3}) {
            const std::string tokens = RunBoth(true, setup, text.c_str(), runs);
            const std::string tree = RunBoth(false, setup, text.c_str(), runs);
            EXPECT_EQ(tree, tokens) << (setup ? setup : "") << " || " << text;
        }
    }
}

const char* const kSetup = "a = 7; b = 2; d = 2.5; s = 'ab'; t = {15.06.2024 10:30:00}; g = TRUE; "
                           "w[0] = 1; w[1] = 2.5; w[2] = 'x'; w[3] = 4";

// Each script the same both ways while two built-ins run test handlers.
void ExpectSameWith(std::span<const char* const> scripts, std::pair<const char*, BuiltinHandler> first,
                    std::pair<const char*, BuiltinHandler> second)
{
    BuiltinDouble one(first.first, first.second);
    BuiltinDouble two(second.first, second.second);
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

TEST(InterpTreeTest, OperatorsOnEveryKindOfValue)
{
    const char* const operands[] = {
        "a",  "b",    "d", "s",    "t",    "g",    "0",    "-3",           "1.5",    "0.0",
        "''", "'12'", "u", "w[1]", "w[2]", "w[9]", "0xFF", "0x0102030405", "__null", "{01.01.2024}"};
    const char* const operators[] = {
        "+", "-", "*", "/", "%", ">", "<", ">=", "<=", "==", "!=", "AND", "OR", "XOR", "$", "&", "|", "^", "^^"};
    for (const char* op : operators) {
        for (const char* left : operands) {
            std::string lines;
            for (const char* right : operands)
                lines += std::string("r = ") + left + " " + op + " " + right + "; ";
            ExpectSame(kSetup, lines.c_str());
        }
    }
    for (const char* operand : operands) {
        const std::string unary = std::string("r = -") + operand + "; p = +" + operand + "; n = NOT " + operand +
                                  "; n2 = !" + operand + "; r";
        ExpectSame(kSetup, unary.c_str());
    }
}

TEST(InterpTreeTest, AssignmentsAndElements)
{
    const char* const scripts[] = {
        "x = a; x += b; x -= 1; x *= d; x /= 0; x /= 2; x",
        "x = s; x += s; x += 1; x += d; x += t; x",
        "x = t; x += 60; x -= 1; y = x - t; y",
        "x = 5; x &= 3; x |= 8; x ^= 1; x",
        "x = a; x++; x--; x++; y = x++; y",
        "x = '9'; x++; y = '1.5'; y++; g++; x + y",
        "x = t; x++; x",
        "x += 1",
        "nosuch",
        "nosuch + 1",
        "_errorcode = 5; _ERRORCODE",
        "_RELOADFUNCTIONS = 1; _RELOADFUNCTIONS",
        "w[4] = 5; w[4] += 1; w[4]++; w[4] + w[0]",
        "w[a] = 1; w[a]",
        "w[-1] = 1",
        "w['x'] = 1; 1",
        "r = w['x']",
        "r = w[1.9]",
        "r = w[-1]",
        "r = w[100]",
        "v[2] = 'q'; v[0] + v[2]",
        "w[w[0]] = w[w[0] + 1] + 1; w[1]",
        "w[0] = w[0]; w[0]",
        "q[3] += 1",
        "x = 1 2",
        "1 2 3",
        "x = (a = 3)",
        "@a",
        "x = @a; x",
        "s = s + s; s",
        "s += s; s",
        "a = a; a",
        "x = -(-a); y = -d; z = -s; x + y",
        "x = {31.12.2023} + 86400; x",
        "x = 0x7FFFFFFF + 1; x",
        "x = 10 / 0; y = 10 % 0; z = -2147483647 - 1; z / -1",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

TEST(InterpTreeTest, StatementsAndTheirValues)
{
    const char* const scripts[] = {
        "IF (a > b) 'yes'; ELSE 'no';",
        "IF (a < b) x = 1;",
        "IF (s) x = 1;",
        "IF (d) 5 7",
        "IIF(a > b, 'a', 'b') + 'c'",
        "IIF(a > b, x = 1, 2) + 'c'",
        "i = 0; WHILE (i < 5) i += 1; i",
        "i = 0; WHILE (i < 5) { i += 1; IF (i == 3) BREAK; } i",
        "s = 0; FOR (i = 0; i < 10; i += 1) { IF (i % 3 == 0) CONTINUE; s += i; } s",
        "FOR (i = 0; i < 10; i += 1) { IF (i == 5) BREAK; } i",
        "FOR (i = 0; i < 4; i += 1) i * 10",
        "n = 0; FOR (;;) { n += 1; IF (n > 4) BREAK; } n",
        "FOR (i = 0.5; i < 3; i += 1) x = i; x",
        "FOR (i = 0; i < 3; i += 1.5) x = i; x",
        "FOR (i = 0; i < '3'; i += 1) x = i; x",
        "FOR (i = '1'; i < 5; i += 1) x = i; x",
        "k = 0; FOR (i = 10; i >= 0; i -= 3) k += i; k",
        "k = 0; FOR (i = 0; i != 10; i += 2) k += i; k",
        "k = 0; FOR (i = 0; i <= 2.5; i += 1) k += d; k",
        "t2 = t; n = 0; WHILE (t2 < {16.06.2024}) { t2 += 3600; n += 1; } n",
        "x = 1; RETURN x + 1; x = 5",
        "i = 0; WHILE (1) { i += 1; IF (i == 4) RETURN i * 10; } 99",
        "RETURN;",
        "BREAK; 5",
        "CONTINUE 7; 5",
        "TRY THROW 5; CATCH (e) x = e; x",
        "TRY { THROW 'boom'; x = 1; } CATCH (e) y = e; y",
        "TRY nosuch(1); CATCH (e) r = 1; r",
        "TRY TRY THROW 1; CATCH (e) THROW e + 1; CATCH (f) r = f; r",
        "FOR (i = 0; i < 3; i += 1) { TRY THROW i; CATCH (e) s = e; } s",
        "c = 0; FOR (i = 0; i < 9; i += 1) { TRY { IF (i % 3 == 0) THROW i; c += 1; } CATCH (e) { c += e % 7; } } c",
        "THROW 5;",
        "TRY q + 1; CATCH r = 1; r",
        "TRY w[99]; CATCH r = 2; r",
        "TRY { x = 1; } CATCH (e) { x = 2; } x",
        "TRY RETURN 4; CATCH (e) 5",
        "PUBLIC a, zz; a = 9; a",
        "IF ('a') x = 1; ELSE x = 2;",
        "WHILE ({01.01.2024}) x = 1;",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

TEST(InterpTreeTest, FunctionsAndCalls)
{
    const char* const scripts[] = {
        "FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } F(12)",
        "FUNCTION G(x, y) { RETURN x + y; } G(1) + G(1, 2) + G('a', 'b')",
        "FUNCTION G(x, y) { RETURN x + y; } G(1, 2, 3)",
        "FUNCTION E() { x = 1; } r = E(); r",
        "FUNCTION E() { x = 1; } r = 1 + E() + 2",
        "FUNCTION E() { x = 1; } E() E()",
        "FUNCTION E() { x = 1; } 5 E() 1 +",
        "FUNCTION H(x) { x = x * 2; RETURN x; } y = 3; z = H(@y); y * 100 + z",
        "FUNCTION LOCAL L() { RETURN a + 1; } L()",
        "FUNCTION D(n) { s = 0; FOR (i = 0; i < 3; i += 1) s += i; IF (n > 0) RETURN D(n - 1) + s; RETURN s; } D(70)",
        "FUNCTION T() { THROW 3; } TRY T(); CATCH (e) r = e; r",
        "FUNCTION T() { RETURN nosuch; } TRY T(); CATCH (e) r = 1; r",
        "FUNCTION T() { RETURN w[99]; } r = T()",
        "FUNCTION K() { FOR (i = 0; i < 3; i += 1) IF (i == 1) RETURN i * 7; } K()",
        "FUNCTION F() { RETURN 1; } x = F(); FUNCTION F() { RETURN 2; } x + F()",
        // Calls whose operands bind the parameters directly (the function
        // found in the call's cache on later passes and runs), beside calls
        // that go through the value stack.
        "FUNCTION G(x, y) { RETURN x + y; } r = 0; FOR (i = 0; i < 3; i += 1) r += G(i, 1, 2); r",
        "FUNCTION G(x, y) { RETURN x + y; } r = ''; FOR (i = 0; i < 3; i += 1) r += G('a') + G('b', 'c'); r",
        "FUNCTION H(x) { x = x * 2; RETURN x; } y = 1; FOR (i = 0; i < 3; i += 1) z = H(@y); y * 100 + z",
        "FUNCTION H(x, y) { x += y; y = 0; RETURN x; } p = 1; q = 5; FOR (i = 0; i < 3; i += 1) z = H(@p, @q); "
        "p * 100 + q * 10 + z",
        "FUNCTION V(n) { IF (n) RETURN; RETURN n + 1; } FOR (i = 0; i < 3; i += 1) { x = V(0) + 1; y = V(1); } x",
        "FUNCTION V(n) { IF (n) RETURN; RETURN n + 1; } s = ''; FOR (i = 0; i < 3; i += 1) s += V(1) + 'x'; s",
        "FUNCTION T(n) { IF (n > 1) THROW n * 10; RETURN n; } s = 0; FOR (i = 0; i < 4; i += 1) { TRY s += T(i); "
        "CATCH (e) s += e; } s",
        "FUNCTION T(n) { IF (n > 1) THROW n * 10; RETURN n; } s = 0; FOR (i = 0; i < 4; i += 1) s += T(i); s",
        "FUNCTION R(n) { RETURN R(n + 1); } TRY R(0); CATCH (e) r = e; r",
        "FUNCTION R(n) { RETURN R(n + 1); } R(0)",
        "FUNCTION I(n) { RETURN n; } s = 0; FOR (i = 0; i < 3; i += 1) s += I(nosuch + i); s",
        "FUNCTION I(n) { RETURN n * 2; } s = 0; FOR (i = 0; i < 4; i += 1) s += I(w[i]); s",
        "FUNCTION I(n) { RETURN n; } s = 0; FOR (i = 0; i < 3; i += 1) s += I(i, MESSAGEBOX(1)); s",
        "FUNCTION I(n) { RETURN n; } s = 0; FOR (i = 0; i < 3; i += 1) s += I(ABS(-i) + 1) + I(i + 1); s",
        "FUNCTION N(a1, a2, a3, a4, a5, a6, a7, a8, a9) { RETURN a1 + a8 * 10 + a9 * 100; } s = 0; "
        "FOR (i = 0; i < 3; i += 1) s += N(1, 2, 3, 4, 5, 6, 7, 8, i) + N(i, 2, 3, 4, 5, 6, 7, 8); s",
        "FUNCTION C(n) { RETURN n + 1; } s = 0; FOR (i = 0; i < 3; i += 1) { s += C(i); FUNCTION C(n) { RETURN n "
        "+ 10; } } s",
        "nosuch(1, 2)",
        "x.y(1)",
        "ABS(-3) + LEN(s) + LEN(UPPER(s))",
        "ABS('x')",
        "r = 1 + ABS('x')",
        "TRY ABS('x'); CATCH (e) r = _ERRORCODE; r",
        "TRY ABS('x'); CATCH (e) r = 0; q = ABS(-1); _ERRORCODE",
        "x = 0; FOR (i = 0; i < 3; i += 1) { TRY ABS('x'); CATCH r = 1; y = _ERRORCODE; ABS(1); z = _ERRORCODE; } y * "
        "10 + z",
        "_errorcode = 5; PUBLIC _errorcode; FUNCTION F() { RETURN ABS(1); } F(); _ERRORCODE",
        "FUNCTION F() { RETURN ABS(1); } _errorcode = 5; F(); _ERRORCODE",
        "ABS(1); _ERRORDESCRIPTION",
        "SUBSTR(s, 2) + LEFT(s, 1) + ALLTRIM('  x ') + PADL(1, 3)",
        "MESSAGEBOX('a'); 5",
        "x = MESSAGEBOX('a')",
        "x = 1 + MESSAGEBOX('a')",
        "x = 2; x + MESSAGEBOX(9) * 3",
        "ABS(MESSAGEBOX(1))",
        "5 MESSAGEBOX(1) 1 +",
        "WAIT(1, 2) + 1",
        "x = 3 + WAIT(1)",
        "r = EVALUATE('1 + 2') * 2",
        "TRY EVALUATE('nosuch + 1'); CATCH (e) r = 2; r",
        "EVALUATE('nosuch + 1')",
        "TRY r = EVALUATE('THROW 4'); CATCH (e) r = e; r",
        "x = 0; FOR (i = 0; i < 3; i += 1) { x += 1; DELETE('X'); x = i * 10; } x",
        "y = 1; WHILE (y < 5) { DELETE('Y'); y = 7; } y",
        "SHELLEXECUTE(); x = 1",
        "x = SHELLEXECUTE()",
        "IF (1) SHELLEXECUTE(); x = 2",
        "IF (1) x = IIF(1, SHELLEXECUTE(), 2); y = 3",
        "n = 0; WHILE (1) { n += 1; IF (n == 3) SHELLEXECUTE(); }",
        "TRY { SHELLEXECUTE(); x = 1; } CATCH (e) y = 2; y",
        "IF (a > b) SHELLEXECUTE(); x = 2",
        "IF (a > b) { x = 1; SHELLEXECUTE(); } ELSE x = 3; y = 4",
        "n = 0; WHILE (n < 9) { n += 1; IF (n == 3) SHELLEXECUTE(); n += 0; }",
        "n = 0; FOR (i = 0; i < 9; i += 1) { IF (i == 2) SHELLEXECUTE(); n++; } n",
        // A call's value with a constant on the right, and a call's value
        // stored to a plain name: calls that leave nothing, leave their
        // operands, fail, stop, or change or remove the target.
        "ABS(-3) * 2 + (LEN(s) == 2)",
        "MESSAGEBOX(1) + 5",
        "MESSAGEBOX(1) == 5",
        "WAIT(1, 2) + 5",
        "WAIT(1, 2) > 5",
        "(ABS('x') + 1) * 2",
        "TRY r = ABS('x') + 1; CATCH (e) r = 0; r",
        "SHELLEXECUTE() + 1; x = 2",
        "x = SHELLEXECUTE() + 1; y = 2",
        "x = WAIT(1, 2); x",
        "x = 1; x += WAIT(1); x",
        "x = 1; x += MESSAGEBOX(1); x",
        "x = 'a'; x += UPPER('b'); x += LEN(x); x",
        "x = 1; x = DELETE('X'); x",
        "FUNCTION F() { x = 5; RETURN 2; } x = 1; x += F(); x",
        "FUNCTION F() { x = 5; RETURN 2; } x = 1; FOR (i = 0; i < 3; i += 1) x = F() + x; x",
        "FUNCTION Z() { DELETE('X'); RETURN 2; } x = 1; x = Z(); x",
        "FUNCTION H(x) { x = x * 2; RETURN x; } y = 3; y = H(@y); y",
        "x = 1; x = EVALUATE('x = 4') + x; x",
        "TRY x = EVALUATE('THROW 4'); CATCH (e) x = e * 2; x",
        "_a = 1; _a = ABS(-5); _a",
        "x = 0; FOR (i = 0; i < 5; i += 1) x = LEN(s) + x; x",
        // RETURN with values that fail, stop or leave nothing.
        "RETURN SHELLEXECUTE() + 1; 5",
        "FUNCTION S() { RETURN SHELLEXECUTE(); } x = S(); y = 2",
        "FUNCTION M() { RETURN MESSAGEBOX(1); } x = M(); x",
        "FUNCTION W() { RETURN WAIT(1, 2); } W() + 1",
        "FUNCTION B() { RETURN ABS('x'); } TRY B(); CATCH (e) r = _ERRORCODE; r",
        "FUNCTION E() { RETURN ; } x = E(); 5",
    };
    BuiltinDouble silent("MESSAGEBOX", TestSilent);
    BuiltinDouble greedyless("WAIT", TestGreedyless);
    BuiltinDouble stop("SHELLEXECUTE", TestStop);
    BuiltinDouble evaluate("EVALUATE", TestEvaluate);
    BuiltinDouble remove("DELETE", TestRemove);
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Calls run again and again reuse the scope of an earlier call at the same
// depth: what one call leaves in its scope, its parameters and the globals
// it reaches must not show in the next.
TEST(InterpTreeTest, CallScopesReusedFromCallToCall)
{
    const char* const scripts[] = {
        // Recursion: each depth its own scope, texts passed down and changed.
        "FUNCTION R(t, n) { IF (n == 0) RETURN t; t += 'a'; RETURN R(t, n - 1) + t; } R('x', 3) + R('y', 2)",
        "FUNCTION A(n) { IF (n <= 0) RETURN 'a'; RETURN B(n - 1) + 'a'; } FUNCTION B(n) { IF (n <= 0) RETURN 'b'; "
        "RETURN A(n - 1) + 'b'; } s = ''; FOR (i = 0; i < 3; i += 1) s += A(i) + '|'; s",
        // A parameter or a local variable named like a PUBLIC one hides it;
        // the PUBLIC one keeps its value.
        "PUBLIC c; c = 1; FUNCTION F(c) { c += 1; RETURN c; } s = 0; FOR (i = 0; i < 3; i += 1) s += F(i) * 10 + c; "
        "s * 100 + c",
        "PUBLIC g; g = 5; FUNCTION F(n) { g = n; RETURN g; } s = 0; FOR (i = 0; i < 3; i += 1) s += F(i); s * 10 + g",
        "PUBLIC c; c = 0; FUNCTION F(p, k) { c += 1; } FOR (i = 0; i < 4; i += 1) F('x', i); c",
        "PUBLIC c; c = 0; FUNCTION F(p, k) { c += LEN(p); p = p + 'x'; RETURN p; } s = ''; "
        "FOR (i = 0; i < 3; i += 1) s += F('ab', i); LEN(s) * 100 + c",
        // A variable made in a call stays in that call (the next one does not
        // see it); one declared PUBLIC there is seen by the caller.
        "FUNCTION F(a) { IF (a) x = a; RETURN x; } s = 0; FOR (i = 0; i < 4; i += 1) TRY s += F(i % 2); CATCH (e) "
        "s += 100; s",
        "FUNCTION F(n) { v = n; RETURN n; } F(1); TRY r = v; CATCH (e) r = -1; r",
        "FUNCTION F(n) { PUBLIC u; u = n; RETURN 0; } F(4); F(5); u",
        // Fewer arguments than the last call: the missing parameters are
        // empty again.
        "FUNCTION F(a, b) { RETURN EMPTY(b); } x = F(1, 'b'); y = F(2); z = F(3, 0); x * 100 + y * 10 + z",
        // Parameters changed inside, given by reference or removed.
        "FUNCTION H(t) { t += '!'; } s = 'a'; FOR (i = 0; i < 3; i += 1) H(@s); s",
        "FUNCTION H(t, n) { t = n; n = 0; RETURN t; } x = 0; FOR (i = 0; i < 3; i += 1) x += H(@y, i); x * 10 + y",
        "FUNCTION F(a, b) { DELETE('A'); RETURN b; } s = 0; FOR (i = 0; i < 3; i += 1) s += F(i, i); s",
        "FUNCTION F(a, b) { DELETE('A'); a = b * 2; RETURN a; } s = 0; FOR (i = 0; i < 3; i += 1) s += F(i, i); s",
    };
    BuiltinDouble remove("DELETE", TestRemove);
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// A kept scope's local variables are left vacant between calls: to the
// next call they are not there. Read before they are set again they fail
// (also where an earlier call's read was cached, in numbers or in texts), a
// PUBLIC variable of the name made meanwhile is the one read and written,
// and removing one answers as for a missing variable.
TEST(InterpTreeTest, LocalVariablesOfAnEarlierCallAreGone)
{
    const struct {
        const char* script;
        const char* value;
    } cases[] = {
        {"FUNCTION F(a) { IF (a) x = a * 2; RETURN x + 1; } s = 0; FOR (i = 1; i >= 0; i -= 1) TRY s += F(i); "
         "CATCH (e) s += 100; s",
         "3:103"},
        {"FUNCTION F(a) { IF (a) x = 'v' + 'w'; RETURN x; } s = ''; FOR (i = 0; i < 4; i += 1) TRY s += F(i % 2); "
         "CATCH (e) s += '-'; s",
         "30:-vw-vw"},
        {"FUNCTION F(a) { IF (a) x = a; RETURN x; } r = F(1); PUBLIC x; x = 7; r * 100 + F(0) * 10 + x", "3:177"},
        {"FUNCTION F(a) { x = a; RETURN x; } r = F(1); PUBLIC x; x = 7; s = F(2); r * 100 + s * 10 + x", "3:122"},
        {"FUNCTION F(a) { IF (a) x = a; TRY DELETE('X'); CATCH (e) RETURN -1; RETURN 1; } r = F(1); s = F(0); "
         "r * 10 + s",
         "3:11"},
        // R(0) under R(2) runs at the depth where R(1) under R(3) set k.
        {"FUNCTION R(n) { IF (n > 0) { k = n; RETURN R(n - 1) * 10 + k; } TRY RETURN k; CATCH (e) RETURN 0; } "
         "R(3) * 10000 + R(2) * 100 + R(4)",
         "3:1232434"},
        // The same with the local read in a longer sum (worked out flat) and
        // changed in place: calls at one depth keep their lookups from call
        // to call, except those of the variables left vacant.
        {"FUNCTION F(a) { IF (a) x = a; RETURN x * 2 + a * 3; } s = 0; FOR (i = 1; i >= 0; i -= 1) TRY s += F(i); "
         "CATCH (e) s += 100; s",
         "3:105"},
        {"FUNCTION F(a) { IF (a) x = a; x += 1; RETURN x; } s = 0; FOR (i = 2; i >= 0; i -= 1) TRY s += F(i); "
         "CATCH (e) s += 100; s",
         "3:105"},
        {"FUNCTION R(n) { IF (n > 0) { k = n; RETURN R(n - 1) * 10 + k * 2 + n; } TRY RETURN k * 2 + n; CATCH (e) "
         "RETURN 0; } R(3) * 10000 + R(2) * 100 + R(4)",
         "3:3697302"},
    };
    BuiltinDouble remove("DELETE", TestRemove);
    for (const auto& c : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, c.script), c.value) << c.script;
        ExpectSame(nullptr, c.script);
    }
}

// With a data context current, a name read may be a field of it, so the
// reads are looked up again in every run; the variables and arrays a call
// writes are kept found from call to call. Fields named like them, a
// context chosen between calls, a variable made or removed there.
TEST(InterpTreeTest, CallsWritingVariablesUnderACurrentContext)
{
    const std::string setup = std::string(kSetup) +
                              "; ADDCONTEXT('LOCAL: c int, n int', 'ctx'); ADDCONTEXT('LOCAL: x int, y int', 'other'); "
                              "SELECTCONTEXT('ctx')";
    const char* const scripts[] = {
        "PUBLIC c; c = 0; FUNCTION F(p) { c += 1; n = c + p; RETURN n; } s = 0; FOR (i = 0; i < 4; i += 1) "
        "s += F(i); s * 100 + c",
        "PUBLIC x; x = 1; FUNCTION G(k) { IF (k == 2) SELECTCONTEXT('other'); x += k; y = x; RETURN x + y; } "
        "s = 0; FOR (i = 0; i < 4; i += 1) s += G(i); SELECTCONTEXT('ctx'); s * 100 + x",
        "FUNCTION H(i) { q[i] = i * 2; w[i] = q[i] + 1; RETURN q[i]; } s = 0; FOR (i = 0; i < 4; i += 1) "
        "s += H(i); s",
        "PUBLIC u; u = 0; FUNCTION K(k) { IF (k == 1) { PUBLIC z; z = 5; } IF (k == 2) DELETE('Z'); u += 1; "
        "z += 1; RETURN u; } s = 0; FOR (i = 0; i < 4; i += 1) TRY s += K(i); CATCH (e) s += 100; s * 10 + u",
        "PUBLIC c; c = 0; FUNCTION F(p) { c++; c += p; RETURN c; } F(0); F(1); REMOVECONTEXT('ctx'); F(2) + c",
    };
    BuiltinDouble remove("DELETE", TestRemove);
    for (const char* script : scripts)
        ExpectSame(setup.c_str(), script);
}

// A built-in called in a function resets the error variables: those that
// are global take the reset when the call ends; those the reset would make
// in the call's own variables, which go with the call, are not made, and
// the call's scope is kept for the next call. Error variables made by a
// message in the call, and a parameter named like one, stay the call's own.
TEST(InterpTreeTest, ErrorVariablesResetInCalls)
{
    const struct {
        const char* script;
        const char* value;
    } cases[] = {
        {"PUBLIC _ERRORCODE; _ERRORCODE = 5; FUNCTION F(x) { RETURN LEN(x); } F('ab'); _ERRORCODE", "3:0"},
        {"PUBLIC c, _ERRORKEY; c = 0; _ERRORKEY = 'k'; FUNCTION F(x) { c += LEN(x); } FOR (i = 0; i < 3; i += 1) "
         "F('ab'); c + 100 * LEN(_ERRORKEY)",
         "3:6"},
        {"PUBLIC c; c = 0; FUNCTION F(x) { c += LEN(x); } FOR (i = 0; i < 3; i += 1) F('ab'); TRY r = _ERRORCODE; "
         "CATCH (e) r = 'none'; r + c",
         "30:none6"},
        {"PUBLIC c; c = 0; FUNCTION F(x) { TRY ABS('q'); CATCH (e) c += 1; c += LEN(x); RETURN _ERRORCODE; } s = ''; "
         "FOR (i = 0; i < 3; i += 1) s += STR(F('ab')); s + '|' + c",
         "30:000|6"},
        {"PUBLIC c; c = 0; FUNCTION F(_ERRORCODE) { c += LEN('ab'); RETURN _ERRORCODE; } s = F(7); STR(s) + '|' + c",
         "30:0|2"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, c.script), c.value) << c.script;
        ExpectSame(nullptr, c.script);
    }
}

// A built-in's reset of the error variables noted in a call that then calls
// a function of its own scope belongs to the caller's variables: the
// caller reads the reset values after the call, whatever the callee did to
// its own error variables or to PUBLIC ones it made meanwhile, and a PUBLIC
// one keeps the callee's value.
TEST(InterpTreeTest, ErrorVariablesOfACallerAfterItsCalls)
{
    const struct {
        const char* script;
        const char* value;
    } cases[] = {
        {"FUNCTION G() { TRY ABS('q'); CATCH (e) k = 1; RETURN _ERRORCODE; } FUNCTION H(t) { n = LEN(t); "
         "x = G(); RETURN STR(x) + '|' + STR(_ERRORCODE) + _ERRORKEY; } H('ab')",
         "30:0|0"},
        {"FUNCTION G() { PUBLIC _ERRORCODE; _ERRORCODE = 5; RETURN 0; } FUNCTION H(t) { n = LEN(t); x = G(); "
         "RETURN STR(_ERRORCODE) + '|'; } r = H('ab'); r + STR(_ERRORCODE)",
         "30:0|5"},
        {"FUNCTION G() { PUBLIC _ERRORKEY; _ERRORKEY = 'g'; RETURN 0; } FUNCTION H(t) { n = LEN(t); x = G(); "
         "RETURN _ERRORKEY + '|'; } r = H('ab'); r + _ERRORKEY",
         "30:|g"},
        {"FUNCTION G() { THROW 'x'; } FUNCTION H(t) { n = LEN(t); TRY G(); CATCH (e) n = 0; RETURN _ERRORCODE; } "
         "H('ab')",
         "3:0"},
        {"FUNCTION R(t) { IF (LEN(t) < 2) RETURN t + _ERRORKEY; h = LEN(t) / 2; "
         "RETURN R(SUBSTR(t, h + 1)) + R(SUBSTR(t, 1, h)) + STR(_ERRORCODE); } R('abcd')",
         "30:dc0ba00"},
        {"FUNCTION G(n) { IF (n > 0) RETURN G(n - 1); RETURN ABS('q'); } FUNCTION H(t) { n = LEN(t); TRY G(3); "
         "CATCH (e) n = 1; RETURN STR(n) + STR(_ERRORCODE); } H('ab')",
         "30:20"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, c.script), c.value) << c.script;
        ExpectSame(nullptr, c.script);
    }
}

TEST(InterpTreeTest, LoopsOnValuesThatChangeKind)
{
    const char* const scripts[] = {
        "s = 0; FOR (i = 0; i < 10; i += 1) s += i; s",
        "s = 2147483640; FOR (i = 0; i < 20; i += 1) s += 1; s",
        "d = 2.5; k = 0; FOR (i = 0; i < 4; i += 1) k = d; k",
        "s = 'a'; FOR (i = 0; i < 3; i += 1) s += 1; s",
        "w[0] = 1; w[1] = 1; w[2] = 2.5; st = 0; FOR (i = 0; i < 4; i += st) st = w[i]; i",
        "x = 0; FOR (i = 0; x < 3; i += 1) x = w[i]; x",
        "n = 0; FOR (i = 0; i < 6; i += 1) n = n; n",
        "x = 0; FOR (i = 0; i < 5; i += 1) { x += i; IF (i == 2) x = 'now text'; } x",
        "x = 0; FOR (i = 0; i < 5; i += 1) { IF (i == 3) i = 2.5; x += 1; } x",
        "s = 0; FOR (i = 0; i < 3; i += 1) FOR (j = 0; j < 4; j += 1) s += j; s",
        "FOR (i = 0; i < 5; i += 1) a[i] = i * 2; a[4] + a[0]",
        "FOR (i = 0; i < 2000; i += 1) f[i] = 1; c = 0; FOR (i = 2; i < 2000; i += 1) IF (f[i] == 1) "
        "{ c += 1; FOR (j = i + i; j < 2000; j += i) f[j] = 0; } c",
        "seed = 7; FOR (i = 0; i < 50; i += 1) { seed = (seed * 75 + 74) % 65537; q[i] = seed; } "
        "FOR (i = 1; i < 50; i += 1) { v = q[i]; j = i - 1; WHILE (j >= 0) { IF (q[j] <= v) BREAK; "
        "q[j + 1] = q[j]; j -= 1; } q[j + 1] = v; } q[0] + q[49]",
        "s = ''; FOR (i = 0; i < 5; i += 1) s += 'ab' + i + ';'; s",
        "e = t; FOR (i = 0; i < 5; i += 1) e = e + 86400 * i; e - t",
        "x = 0.0; FOR (i = 0; i < 100; i += 1) x = x + i * 0.5 - i / 3.0; x",
        "x = 0; FOR (i = 0; i < 10; i += 1) x = x + i % 3 - -i; x",
        "k = 0; FOR (i = 0; i < 3; i += 1) { k += 1; nosuch; } k",
        "k = 0; FOR (i = 0; i < 5; i += 1) { k += 1; IF (k == 3) k = 'x'; } k",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Numeric expressions worked out as flat steps: longs that wrap, longs and
// doubles mixed, zero divisors, empty elements and values of other kinds
// (dates, texts) met in the middle of a loop, names whose variables change
// from call to call, indexes that are doubles or fall outside, and an
// expression too large for the flat form.
TEST(InterpTreeTest, NumericExpressionsOverNamesAndElements)
{
    const char* const scripts[] = {
        "x = 2147483647; r = 0; FOR (i = 0; i < 4; i += 1) r = x + i * 2 - 1; r",
        "x = -2147483647 - 1; r = 0; FOR (i = 0; i < 3; i += 1) r = -x - i * x; r",
        "r = 0; FOR (i = 0; i < 6; i += 1) r = r + i / 2 + i % 4 * 1.5 - -i - i / 4.0; r",
        "r = 0; FOR (i = 0; i < 4; i += 1) r = a / (i - i) + d / (b - 2) + d % (i - i) + 7.5 % b; r",
        "r = 0; FOR (i = 0; i < 4; i += 1) r = i * 46341 * 46341 + i * 1.5 * 2147483647; r",
        "z[3] = 1; r = 0; FOR (i = 0; i < 4; i += 1) r = z[i] * 2 + 1; r",
        "r = 0; FOR (i = 0; i < 5; i += 1) r = w[i % 4] * 2 + i; r",
        "r = 0; FOR (i = 0; i < 5; i += 1) r = w[i - 2] + 1; r",
        "r = 0; FOR (i = 0; i < 3; i += 1) r = w[d - 1.5] * i + w[d - 2.4]; r",
        "e = 0; FOR (i = 0; i < 4; i += 1) { e = e * 2 + i; IF (i == 1) e = t; } e",
        "x = 1; r = 0; FOR (i = 0; i < 4; i += 1) { r = x * 2 + i; IF (i == 1) x = 'a'; IF (i == 2) x = 2.5; } r",
        "x = 1; r = 0; FOR (i = 0; i < 4; i += 1) { r = x * 2 + i; IF (i == 1) x = __null; } r",
        "FUNCTION G(k) { RETURN k * 2 + a - k % 3; } r = 0; FOR (i = 0; i < 5; i += 1) r = r + G(i) * 2 - i; r",
        "FUNCTION H(n) { m = n * 2 - 1; IF (n < 1) RETURN m; RETURN H(n - 1) + m % 7 - n / 2.0; } H(30)",
        "FUNCTION K(n) { PUBLIC a; a = n * 3; RETURN a - 1; } r = 0; FOR (i = 0; i < 4; i += 1) r = K(i) + a * 2; r",
        "r = 0; FOR (i = 0; i < 3; i += 1) r = i + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 "
        "+ 16 + 17 + 18 + 19 + 20 - i * 2; r",
        "FOR (i = 0; i < 4; i += 1) q[i] = i * 3; r = 0; FOR (i = 1; i < 4; i += 1) r = q[i - 1] + q[q[i] / 3] * 2; r",
        "FUNCTION A(x, y) { RETURN x + y - 1; } A(2147483647, 1) + A(-2147483647, -5) + A(1.5, 2)",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Arrays keep longs compactly until another value comes: every kind of
// value, the compound operators and increments written into an array of
// longs, empty elements (never written, or given an empty value), growth
// far past the end, and the one long the compact form cannot hold.
TEST(InterpTreeTest, ArraysOfLongsThatTakeOtherValues)
{
    const char* const scripts[] = {
        "FOR (i = 0; i < 5; i += 1) v[i] = i; v[2] = 'x'; v[2] + v[3]",
        "FOR (i = 0; i < 5; i += 1) v[i] = i; FOR (i = 0; i < 5; i += 2) v[i] = i * 1.5; v[4] + v[3]",
        "v[1] = 7; v[1] = d; v[0] = s; v[2] = t; v[3] = g; v[4] = 0x0102030405; v[5] = __null; v[1]",
        "v[1] = 7; v[1] += 1.5; v[1]",
        "v[1] = 7; v[1] *= 3; v[1] /= 2; v[1] -= 1; v[1] &= 6; v[1] |= 9; v[1] ^= 3; v[1]",
        "v[1] = 7; v[1] /= 0; v[1]",
        "v[1] = 7; v[1] += 'a'; v[1]",
        "v[1] = 7; v[1] += v[1]; v[1]++; v[1]--; x = v[1]++; x + v[1]",
        "v[3] = 1; r = v[0]; v[1]++; v[2] += 1; v[1]",
        "v[3] = 1; v[1] = 5; v[1] = v[0]; v[1]",
        "v[3] = 1; x = v[0] + 1",
        "v[0] = 1; v[2000] = 2; r = v[1999]; v[2000] + v[0]",
        "v[0] = 1; v[300000] = 3; v[299999] = 4; v[300000] + v[299999] + v[0]",
        "v[0] = 1; r = v[1]",
        "v[0] = 1; v[-1] = 2",
        "v[0] = 1; v[1.7] = 2; v[1]",
        "v[0] = -2147483647 - 1; v[1] = 5; v[0] + v[1]",
        "v[0] = 2147483647; v[0]++; v[0]",
        "v[0] = 2147483647; v[0] += 1; v[1] = v[0]; v[1]",
        "v[0] = -2147483647; v[0] -= 1; v[0]",
        "v[0] = 1; v[0] = v[0] + 0.5; v[1] = v[0] * 2; v[1]",
        "FOR (i = 0; i < 8; i += 1) v[i] = i; FOR (i = 0; i < 8; i += 1) v[i] += v[7 - i] * 2; v[1]",
        "FOR (i = 0; i < 8; i += 1) { v[i] = i; IF (i == 5) v[i] = 'five'; } v[5] + v[6]",
        "FOR (i = 0; i < 8; i += 1) v[i] = i; s = 0; FOR (i = 0; i < 10; i += 1) s += v[i]; s",
        "FOR (i = 10; i >= 0; i -= 2) v[i] = i; s = 0; FOR (i = 0; i < 11; i += 1) IF (v[i] == i) s += 1; s",
        "FOR (i = 0; i < 6; i += 1) v[i] = i; FOR (i = 0; i < 6; i += 1) v[i]++; FOR (i = 0; i < 6; i += 1) "
        "v[i] -= 1; v[5] * 10 + v[0]",
        "FOR (i = 0; i < 4; i += 1) v[i] = i; v[2] = w[1]; FOR (i = 0; i < 4; i += 1) v[i] += 1; v[2] + v[3]",
    };
    for (const char* script : scripts) {
        ExpectSame(kSetup, script);
        // The compact form against records from the start.
        for (bool tokens : {true, false})
            EXPECT_EQ(RunBoth(tokens, kSetup, script, 3, true), RunBoth(tokens, kSetup, script, 3)) << script;
    }
}

// Functions whose bodies are IF and RETURN over numbers run on a frame of
// numbers: longs, doubles and their mixes, wrapping, zero divisors,
// branches that run to their end, mutual recursion, and everything that
// sends a call the general way (other kinds of argument, "@NAME", names
// outside the parameters, a replaced function, the depth limit).
TEST(InterpTreeTest, FunctionsOverNumbersOnly)
{
    const char* const scripts[] = {
        "FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } F(18) + F(2.5) + F(-1)",
        "FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } F('a')",
        "FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } F(t)",
        "FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } F()",
        "FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } x = 9; F(@x) + x",
        "FUNCTION W(x) { RETURN x * 2147483647 + 1; } W(3) + W(1.5)",
        "FUNCTION Q(x, y) { RETURN x / y + x % y - -x; } Q(7, 0) + Q(7, 2) + Q(7.5, 0) + Q(-7, 2.5) + Q(1, -3)",
        "FUNCTION S(x) { IF (x > 0) { IF (x > 10) RETURN 2; } ELSE RETURN -1; RETURN 1; } S(-5) * 100 + S(5) * 10 + "
        "S(50)",
        "FUNCTION C(x) { IF (x == 2.0) RETURN 1; IF (x != 3) RETURN 2; IF (x >= 3) RETURN 3; RETURN 4; } "
        "C(2) + C(2.5) * 10 + C(3) * 100",
        "FUNCTION EV(n) { IF (n == 0) RETURN 1; RETURN OD(n - 1); } FUNCTION OD(n) { IF (n == 0) RETURN 0; "
        "RETURN EV(n - 1); } EV(10) * 10 + OD(7)",
        "FUNCTION EV(n) { IF (n == 0) RETURN 1; RETURN OD(n - 1); } FUNCTION OD(n) { IF (n == 0) RETURN a; "
        "RETURN EV(n - 1); } EV(10) * 10 + OD(7)",
        "FUNCTION P(a) { RETURN a * 2; } P(3) + a",
        "FUNCTION P(N) { RETURN n + 1; } P(3)",
        "FUNCTION G(n) { RETURN n + a; } G(1)",
        "FUNCTION G(n) { RETURN n + nosuch; } G(1)",
        "FUNCTION G(n) { RETURN n + w[1]; } G(1)",
        "FUNCTION G(n) { x = n; RETURN x; } G(1)",
        "FUNCTION G(n) { RETURN ABS(n); } G(-1)",
        "FUNCTION G(n) { IF (n > 1) RETURN n; } G(5) + G(0)",
        "FUNCTION H(n) { RETURN n + 1; } FUNCTION G(n) { RETURN H(n) * 2; } x = G(1); FUNCTION H(n) { RETURN n - 1; } "
        "x * 10 + G(1)",
        "FUNCTION H(n) { RETURN n + 1; } FUNCTION G(n) { RETURN H(n, 1); } G(1)",
        "FUNCTION H(n, m) { RETURN n + m; } FUNCTION G(n) { RETURN H(n); } G(1)",
        "FUNCTION LOCAL L(n) { RETURN n + 1; } FUNCTION G(n) { RETURN L(n); } G(1) + n",
        "FUNCTION N8(a1, a2, a3, a4, a5, a6, a7, a8) { RETURN a1 - a8; } s = 0; FOR (i = 0; i < 3; i += 1) "
        "s += N8(i, 2, 3, 4, 5, 6, 7, 8); s",
        "FUNCTION D(n) { IF (n > 0) RETURN D(n - 1) + 1; RETURN 0; } D(1990)",
        "FUNCTION D(n) { IF (n > 0) RETURN D(n - 1) + 1; RETURN 0; } D(2500)",
        "FUNCTION D(n) { IF (n > 0) RETURN D(n - 1) + 1; RETURN 0; } TRY D(2500); CATCH (e) r = _ERRORCODE; r",
        "FUNCTION D(n) { IF (n > 0) RETURN D(n - 1) + 1; RETURN 0; } FUNCTION T(n) { RETURN D(n) + 1; } "
        "T(1000) + D(5)",
        "FUNCTION I(n) { RETURN n; } ABS(1); x = I(1); _ERRORCODE",
        "FUNCTION I(n) { RETURN n; } _errorcode = 5; ABS(1); x = I(1); _ERRORCODE",
        "FUNCTION I(n) { RETURN n; } s = 0; FOR (i = 0; i < 4; i += 1) s += I(w[i]); s",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Loop bodies of several items whose assignments and IFs that do not hold
// are done in place, pass after pass: an IF that holds (BREAK, CONTINUE,
// a block, RETURN, THROW), an ELSE, values of other kinds, a failure, and
// the body's value where the loop gives it.
TEST(InterpTreeTest, LoopBodiesDoneInPlace)
{
    const char* const scripts[] = {
        "seed = 7; FOR (i = 0; i < 40; i += 1) { seed = (seed * 75 + 74) % 65537; q[i] = seed; } "
        "FOR (i = 1; i < 40; i += 1) { v = q[i]; j = i - 1; WHILE (j >= 0) { IF (q[j] <= v) BREAK; "
        "q[j + 1] = q[j]; j -= 1; } q[j + 1] = v; } q[0] * 1000 + q[39]",
        "n = 0; k = 0; FOR (i = 0; i < 20; i += 1) { IF (i % 3 == 0) CONTINUE; n += i; k++; } n * 100 + k",
        "n = 0; FOR (i = 0; i < 20; i += 1) { n += i; IF (n > 50) BREAK; } n",
        "n = 0; FOR (i = 0; i < 20; i += 1) { IF (i > 5) { n += 100; } n += 1; } n",
        "n = 0; FOR (i = 0; i < 20; i += 1) { IF (i > 5) n += 100; ELSE n -= 1; n += 1; } n",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += d; IF (n > 12.4) BREAK; } n",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; IF (i == 4) n = 'x'; } n",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; IF (s > 'a') n += 1; } n",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; m = n * 2 }",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; m = n * 2; }",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; IF (n > 100) BREAK; }",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; IF (i == 7) BREAK; }",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; IF (i == 7) CONTINUE 5; }",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; n * 3 }",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += w[i]; q[i] = n; } q[3]",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; IF (nosuch > 1) BREAK; } n",
        "n = 0; TRY { FOR (i = 0; i < 10; i += 1) { n += 1; IF (i == 3) THROW n; } } CATCH (e) n = e * 10; n",
        "FUNCTION L(m) { n = 0; FOR (i = 0; i < 10; i += 1) { n += m; IF (n > 20) RETURN n * 10; } RETURN n; } "
        "L(1) + L(3)",
        "n = 0; i = 0; WHILE (i < 10) { i += 1; IF (i % 2 == 0) CONTINUE; n += i; } n",
        "n = 0; FOR (i = 0; i < 10; i += 1) { n += 1; IF (i == 4) i = 'x'; IF (n > 20) BREAK; } i + n",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Loops whose body or step is one assignment of a computed value: done
// through the assignment's caches pass after pass, until a value of
// another kind or a failure sends the pass the full way.
TEST(InterpTreeTest, LoopsWhosePartsAreOneComputedAssignment)
{
    const char* const scripts[] = {
        "x = 0.0; FOR (i = 0; i < 50; i += 1) x = x * 1.01 + i; x",
        "x = 1; FOR (i = 0; i < 10; i = i + 2) x = x * 3; x",
        "n = 0; FOR (i = 0; i < 9; i = i + 1.5) n++; n",
        "i = 0; WHILE (i < 10) i = i + 3; i",
        "x = 0; FOR (i = 0; i < 4; i += 1) x = x + w[i]; x",
        "x = 0; FOR (i = 0; i < 4; i += 1) x = s + i; x",
        "x = t; FOR (i = 0; i < 3; i += 1) x = x + 3600; x - t",
        "k = 0; FOR (i = 0; i < 5; i = i + nosuch) k = 1; i",
        "k = 0; FOR (i = 0; i < 5; i += 1) k = k + nosuch; k",
        "FOR (i = 0; i < 6; i += 1) q[i % 2] = i * i; q[0] + q[1]",
        "q[0] = 0; q[1] = 0; FOR (i = 0; i < 6; i += 1) q[i % 2]++; q[1]",
        "x = 2147483000; FOR (i = 0; i < 5; i = i + 1) x = x + 300; x",
        "x = 5; FOR (i = 0; i < 4; i = i - -1) x -= d; x",
        "x = 0; FOR (i = 0; i < 7; i += 1) x = w[i % 4] + x; x",
        "s2 = ''; FOR (i = 0; i < 4; i = i + 1) s2 += 'ab' + i; s2",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Functions over texts and other values whose bodies are IFs, stores to
// their own locals and RETURNs of constants, names, arithmetic, built-ins
// of a direct form and calls of such functions run on frames of values:
// the same values, messages and variables as the general road, also where
// the frame gives the call back (a local a global variable holds, a local
// not stored on every road, a built-in that fails, a by-reference
// argument, the depth limit, a function replaced between calls) and for
// the error variables the built-ins reset.
TEST(InterpTreeTest, FunctionsOverValuesOnFramesOfValues)
{
    const char* const scripts[] = {
        "FUNCTION REV(t) { IF (LEN(t) < 2) RETURN t; h = LEN(t) / 2; RETURN REV(SUBSTR(t, h + 1)) + "
        "REV(SUBSTR(t, 1, h)); } REV('abcdefghijk') + REV(s) + REV('')",
        "FUNCTION G(t) { a = LEN(t); RETURN a * 2; } G('xyz') + a",
        "FUNCTION G(t) { IF (LEN(t) > 2) h = 1; RETURN h; } G('abc')",
        "FUNCTION G(t) { IF (LEN(t) > 2) h = 1; RETURN h; } G('ab')",
        "FUNCTION G(t) { IF (LEN(t) > 2) { h = 1; RETURN h; } RETURN 0; } G('abc') + G('a')",
        "FUNCTION G(t) { RETURN SUBSTR(t, 'x'); } G('abc')",
        "FUNCTION G(t) { RETURN UPPER(t) + LOWER(t); } G('aB')",
        "_errorcode = 5; FUNCTION G(t) { RETURN UPPER(t); } x = G('ab'); x + _ERRORCODE",
        "_errordescription = 'x'; FUNCTION G(t) { RETURN G2(t) + 1; } FUNCTION G2(t) { RETURN LEN(t); } G('ab')",
        "FUNCTION G(x) { RETURN DAY(x) + MONTH(x) * 100; } G(t)",
        "FUNCTION G(x) { RETURN x + 1; } G('ab') + G(2) + G(d)",
        "FUNCTION G(x) { x = x + 'z'; RETURN LEN(x); } y = 'ab'; G(@y) + LEN(y)",
        "FUNCTION G(x) { x = UPPER(x); RETURN x + x; } G(s) + s",
        "FUNCTION G(x, y) { IF (x == y) RETURN 'same'; IF (x > y) RETURN 'more'; RETURN 'less'; } "
        "G('a', 'a') + G('b', 'a') + G(s, 'b') + G(t, t)",
        "FUNCTION G(x) { RETURN -x; } G(d) + G(a)",
        "FUNCTION G(x) { RETURN -x; } G(s)",
        "FUNCTION D(t) { IF (LEN(t) > 2100) RETURN 0; RETURN D(t + 'a') + 1; } D('')",
        "FUNCTION H(t) { RETURN t + '1'; } FUNCTION G(t) { RETURN H(t) + '2'; } x = G('a'); "
        "FUNCTION H(t) { RETURN t + '3'; } x + G('a')",
        "FUNCTION G(t) { h = t + 1; h = h * 2; RETURN h; } G(3) + G(1.5)",
        "FUNCTION G(t) { RETURN nosuch + t; } G('a')",
        "FUNCTION G(t, u) { RETURN t + u; } G('a')",
        "FUNCTION G(t) { RETURN ALLTRIM(t) + RIGHT(t, 2) + LEFT(t, 1); } s2 = ''; "
        "FOR (i = 0; i < 4; i += 1) s2 += G(' ab' + i + ' '); s2",
        "FUNCTION G(t) { IF (AT('b', t) > 0) RETURN SUBSTR(t, AT('b', t)); RETURN t; } G('abc') + G('xyz')",
        // A + whose left text is worked out takes the right one appended in
        // place; any other right operand as + gives it.
        "FUNCTION G(t, u) { RETURN UPPER(t) + u; } G('ab', 'cd') + G('', '') + G('ab', SUBSTR('xyz', 2)) + "
        "G('ab', 5) + G('ab', -1) + G('ab', d)",
        "FUNCTION G(t, u) { RETURN UPPER(t) + u; } G('ab', t)",
        "FUNCTION G(t, u) { RETURN UPPER(t) + u; } G('ab', g)",
        "FUNCTION G(t, u) { RETURN UPPER(t) + u; } G('ab', nosuch)",
        "FUNCTION G(t, u) { RETURN LEN(t) + u; } G('ab', 3) + G('abc', 0.5)",
        "FUNCTION G(t, u) { RETURN LEN(t) + u; } G('ab', 'x')",
        "FUNCTION G(t, u) { RETURN UPPER(t) + LOWER(u) + UPPER(t); } G('ab', 'CD') + G(s, s)",
        "FUNCTION G(t) { RETURN G2(t) + G2(t); } FUNCTION G2(t) { RETURN t + CHR(0) + t; } LEN(G('ab'))",
        // Places of values worked out and used up, taken again by texts
        // and numbers in turn; stores and arguments moved out of them.
        "FUNCTION G(t) { a = UPPER(t); b = LOWER(t) + a; IF (LEN(b) > LEN(UPPER(a) + 'x')) "
        "RETURN b + LEN(a + b) + -LEN(b); RETURN a + UPPER(b) + LEN(a); } G('aB') + G('') + G(s)",
        "FUNCTION G(t, n) { IF (n > 0) RETURN G(SUBSTR(t + t, 2), n - 1) + LEN(t) + G2(UPPER(t), LEN(t)); "
        "RETURN UPPER(t); } FUNCTION G2(u, k) { IF (UPPER(u) == u) RETURN k * 2; RETURN u; } G('ab', 4)",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
    // A body whose values worked out at once need more places than a
    // frame has goes the general road.
    std::string deep = "FUNCTION G(t) { RETURN ";
    for (int i = 0; i < 45; ++i)
        deep += "LEN(t) + (";
    deep += "UPPER(t)" + std::string(45, ')') + "; } G('ab') + G(s)";
    ExpectSame(kSetup, deep.c_str());
}

// UPPER(text): its argument taken, "X" given.
bool TestShout(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    for (int32_t i = 0; i < argCount; ++i)
        ev.PopArgument(nullptr);
    (*slot)->SetString("X");
    return true;
}

// A built-in replaced between two calls of a function that calls it: the
// replacement answers the second call, as it does token by token.
TEST(InterpTreeTest, FunctionsOnFramesOfValuesSeeReplacedBuiltins)
{
    std::string seen[2];
    for (bool tokens : {true, false}) {
        CEvaluate ev;
        ev.m_tokensOnly = tokens;
        std::string& out = seen[tokens ? 0 : 1];
        out += Eval(ev, "FUNCTION G(t) { h = LEN(t); RETURN UPPER(t) + h; } G('ab')") + " ";
        {
            BuiltinDouble upper("UPPER", TestShout);
            out += Eval(ev, "G('ab')") + " ";
        }
        out += Eval(ev, "G('ab')");
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(seen[0].find("AB2 "), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("X2 "), std::string::npos) << seen[0];
}

// Loops whose body and step only store numbers into names run as one flat
// list of steps: doubles and longs mixed, compound assignments that keep
// the variable's kind, several stores a pass, ++ and -- steps (of a double
// too, which goes the step's own road), wrap-around, zero divisors, names
// spelt two ways, variables made by the loop's first pass, and values of
// other kinds that keep the loop on the node-by-node road.
TEST(InterpTreeTest, LoopsOfNumericStoresRunFlat)
{
    const char* const scripts[] = {
        "s2 = 0.0; FOR (j = 0; j < 100; j += 1) s2 = s2 + d * 1.5 - j / 4.0; INT(s2 * 1000)",
        "x = 0; y = 1.5; FOR (i = 0; i < 30; i += 1) { x = x + i * y; y = -y / 2 + 1; } x * 1000 + y",
        "x = 1; y = 2.5; FOR (i = 0; i < 10; i += 1) { x += y; y *= 1.5; x -= i % 3; x /= 2; } x * 1000 + y",
        "x = 1.5; FOR (i = 0; i < 10; i += 1) { x *= b; x /= 3; x -= a; } x",
        "n = 0.5; FOR (i = 0; i < 10; i++) n = n + i; n + i",
        "n = 0; FOR (i = 0.5; i < 10; i++) n = n + i; n + i",
        "n = 0; FOR (i = 10; i > 0; i--) n = n * 2 + i; n + i",
        "x = 0; FOR (i = 0; i < 5; i += 1) X = x + I; x",
        "x = 2147483000; FOR (i = 0; i < 5; i += 1) x += 300; x",
        "x = 2147483000; FOR (i = 0; i < 5; i += 1) x = x * 3 + -i; x",
        "x = 5.0; k = 3; FOR (i = 0; i < 3; i += 1) { x = x / 0 + i % 0; k /= 0; k += i / 0; } x + k",
        "FOR (i = 0; i < 5; i += 1) yy = i * 2.5; yy + i",
        "n = 's'; FOR (i = 0; i < 3; i += 1) n = n + 1; n",
        "n = 0; FOR (i = 0; i < 5; i += 1) { n = n + 1; IF (i == 2) n = 'x'; } n",
        "n = 1; FOR (i = 0; i < 3; i += 1) { n += 1; m = n * 2 } m",
        "i = 0; n = 0.0; WHILE (i < 10) { n = n + i / 3; i = i + 1; } n * 3",
        "i = 0; WHILE (i < a) i = i + 0.75; i",
        "n = 0; FOR (i = 0; i < 4; i += 1) { n = n + 1; a = a + n; } a + n",
        "n = 0; FOR (i = 0; i <= b * 3; i += 1) n = n - i; n",
        "q[0] = 2; n = 0; FOR (i = 0; i < 4; i += 1) n = n + q[0]; n",
        "n = 0; i = 0; WHILE (i < 4) { IF (w[i] > 100) BREAK; n = n + w[i]; i += 1; } n + i",
        "n = 0; FOR (i = 0; i < 10; i += 1) n = n + w[i]; n + i",
        "FOR (i = 0; i < 5; i += 1) { q[i] = i * 3; k = i; } q[4] + k",
        "FOR (i = 0; i < 5; i += 1) { q[i] = i * 1.5; k = i; } q[4] + k",
        "k = 0; FOR (i = 0; i < 3; i += 1) { q[i - 1] = i; k += 1; } k",
        "FOR (i = 0; i < 2; i += 1) { q[i] = -2147483647 - 1; k = i; } q[1] + k",
        "FOR (i = 0; i < 3; i += 1) { q[i * 2] = q[i] + 1; k = i; } q[4] + k",
        "FUNCTION F(m) { n = 0; WHILE (n < 100) { IF (n >= m) RETURN n * 10; n = n + 3; } RETURN -1; } "
        "F(10) + F(1000)",
        "n = 0; FOR (i = 0; i < 8; i += 1) { IF (i > 5) BREAK; IF (n > 100) BREAK; n = n * 2 + i; } n + i",
        "n = 0; FOR (i = 0; i < 8; i += 1) { IF (i > 5) CONTINUE; n = n * 2 + i; } n + i",
        "n = 0; FOR (i = 0; i < 8; i += 1) { n = n + 1; IF (i > 5) BREAK; } n + i",
        "FOR (i = 0; i < 30; i += 1) { q[i] = w[i % 4] + 1; k = i; } k",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// IF statements whose condition is one comparison, decided where the
// values lie: parts that hold or not, with and without ELSE, values left
// or not, comparisons that change a variable, fail, or compare texts, and
// BREAK, CONTINUE, RETURN and THROW in the part that runs.
TEST(InterpTreeTest, IfStatementsOnOneComparison)
{
    const char* const scripts[] = {
        "IF (a > b) 5; 7",
        "IF (a < b) 5; 7",
        "IF (a < b) 5;",
        "IF (a > b) 5;",
        "IF (a > b) 5",
        "IF (a < b) x = 1; ELSE x = 2; x",
        "IF (a > b) { x = 1; y = 2; } x + y",
        "k = 0; IF ((k += 1) > 0) k += 10; k",
        "k = 0; IF ((k += 1) > 5) k += 10; k",
        "IF (s == 'ab') x = 1; x",
        "IF (s > 'b') x = 1; ELSE x = 3; x",
        "IF (t > {01.01.2024}) x = 1; x",
        "IF (d > 2) x = d; x",
        "IF (nosuch > 1) x = 1; 5",
        "IF (w[9] > 1) x = 1; 5",
        "TRY { IF (nosuch > 1) x = 1; } CATCH (e) x = 2; x",
        "n = 0; FOR (i = 0; i < 9; i += 1) { IF (i > 5) BREAK; IF (i % 2 == 1) CONTINUE; n += i; } n",
        "FUNCTION FQ(n) { IF (n < 2) RETURN n; RETURN FQ(n - 1) + FQ(n - 2); } FQ(12)",
        "FUNCTION FR(n) { IF (n > 0) RETURN; 9 } FR(1)",
        "TRY { IF (a > 1) THROW a * 2; x = 1; } CATCH (e) x = e; x",
        "IF (a > b) IF (b > a) 1; ELSE 2;",
        "x = 0; y = 0; FOR (i = 0; i < 6; i += 1) { x += i; y++; } x * 100 + y",
        "FOR (i = 0; i < 3; i += 1) { x = i; y = 2; }",
        "FOR (i = 0; i < 3; i += 1) { x = i; y++; }",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Assignments between ";" whose values nobody reads, among other items:
// the last one of a program gives the program's value, the others none.
TEST(InterpTreeTest, AssignmentsWhoseValuesAreDropped)
{
    const char* const scripts[] = {
        "x = 1; y = 2; x + y",
        "x = 1; y = 2;",
        "x = 1; y = 2",
        "x = 1; x += x; x *= 2.5; x",
        "x = a; x++; x--; x++; x",
        "s2 = s; s2 += 'cd'; s2 += 5; s2",
        "t2 = t; t2 += 60; t2",
        "q[0] = 1; q[1] = q[0] + 1; q[5] = 2.5; q[1] + q[5]",
        "w[1] = 9; w[1] += w[1]; w[2] += 'y'; w[1]",
        "z = nosuch; 5",
        "v[-1] = 1; 5",
        "i = 0; j = 0; WHILE (i < 6) { i += 1; IF (i % 2 == 0) CONTINUE; j += i; } j",
        "FOR (i = 0; i < 4; i += 1) { q[i] = i * 2; k = q[i]; k -= 1; } k",
        "FOR (i = 0; i < 3; i += 1) { x = i; y = x + 0.5; } y",
        "n = 0; FOR (i = 0; i < 5; i += 1) { n += i; x = g; } n",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

TEST(InterpTreeTest, TextsJoinedWithTextsAndNumbers)
{
    const char* const scripts[] = {
        "x = s + s + 'c' + a + -5 + 2147483647 + (0 - 2147483647 - 1); x + LEN(x)",
        "x = '' + ''; y = '' + 0; x + '|' + y",
        "x = s; x = x + 'q'; x = 'p' + x; y = x; x = x + x; x + y",
        "z = CHR(0) + 'x'; y = s + z; LEN(y) + LEN(z + s)",
        "x = s + 1.5; y = s + b; z = s + t; u = s + g; x + y + z + u",
        "w[5] = 'e'; x = w[2] + w[5] + w[0]; x",
        "x = ''; FOR (i = -3; i < 3; i += 1) x = x + i + ','; x",
        "x = SUBSTR('abcdef', 3) + 'z'; y = x + 1; x + y",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Text built-ins computed straight from their operands: every kind of
// operand, operands read in place or changed by a later one, nested calls
// made in place, failures (their messages and the error variables) and
// calls whose operands are themselves calls of other kinds.
TEST(InterpTreeTest, TextBuiltinsComputedFromTheirOperands)
{
    const char* const scripts[] = {
        "x = ALLTRIM('  a b  ') + '|' + LTRIM('  a ') + '|' + RTRIM('  a  ') + '|'; x",
        "ALLTRIM(a) + ALLTRIM(d) + ALLTRIM(t) + ALLTRIM(g) + '|' + ALLTRIM(nosuch) + '|'",
        "x = 'ab'; y = ALLTRIM(x); y += 'c'; x + y",
        "x = '  ab '; y = ALLTRIM(x); x = 'q'; y + x",
        "z = CHR(0) + ' x '; y = ALLTRIM(z); LEN(y) + LEN(UPPER(z)) + LEN(LOWER(y))",
        "x = UPPER(ALLTRIM(w[2] + ' ')); y = LOWER(UPPER(s)); x + y + s",
        "x = UPPER('абв') + LOWER('ЁЖZ') + UPPER(''); x",
        "t2 = 'Aa'; t2 = UPPER(t2); t3 = t2; t3 = LOWER(t3); t2 + t3",
        "UPPER(a)",
        "TRY x = LOWER(t); CATCH (e) x = _ERRORCODE; y = UPPER('b'); x + y + _ERRORCODE",
        "TRY x = LEN(a); CATCH (e) x = _ERRORDESCRIPTION; x",
        "x = UPPER('a', 'b'); 5",
        "x = ALLTRIM(); 5",
        "LEN(s) + LEN('') + LEN(CHR(0)) + LEN(ALLTRIM(' ab '))",
        "SUBSTR(s, 2) + SUBSTR('abcdef', 2, 3) + SUBSTR('abc', 0, 9) + SUBSTR('abc', 5) + SUBSTR(a, 1, 1)",
        "SUBSTR('abc', 2, 0) + SUBSTR('abc', 2, -1) + SUBSTR('abc', 2, -2) + SUBSTR('abc', 2.7, 1.9) + '|'",
        "x = SUBSTR('abc', 'x'); 5",
        "x = SUBSTR('abc', 1, 'x'); 5",
        "LEFT('abcdef', 2) + RIGHT('abcdef', 2) + LEFT('ab', -1) + RIGHT('ab', 9) + LEFT(d, 2) + '|'",
        "x = LEFT('ab', 'c'); 5",
        "AT('c', 'abcabc') + AT('c', 'abcabc', 2) + AT('z', 'abc') + ATC('B', 'abcabc', 2) + ATC('', 'a')",
        "x = AT(1, 'abc'); 5",
        "x = 'abcabc'; p = 1; k = 0; FOR (i = 0; i < 5; i += 1) { k += AT('c', SUBSTR(x, p, 4)); p += 1; } k",
        // Operands that a later one changes, and operands that are calls.
        "x = 'abcdef'; SUBSTR(x, LEN(x = 'zz'))",
        "x = 'abcdef'; y = SUBSTR(x, (x = 'qq') == 'qq'); y + x",
        "x = 'abc'; AT(x, x += 'abc')",
        "FUNCTION F(v) { RETURN v + 1; } SUBSTR('abcdef', F(1), F(0)) + UPPER(ALLTRIM(' ' + F(2) + ' '))",
        "x = UPPER(MESSAGEBOX(1)); 5",
        "x = LEN(WAIT(1, 2)); x",
        "IF (UPPER(s) == 'AB') x = 1; ELSE x = 2; x",
        "IF (LOWER(s) > 'b') x = 1; ELSE x = 2; x",
        "n = 0; FOR (i = 0; i < 8; i += 1) { u = UPPER(ALLTRIM(w[i % 4])); IF (u == 'X') n += 1; } n",
        "w[5] = ' Ab '; n = 0; FOR (i = 0; i < 6; i += 1) { v = LOWER(ALLTRIM(w[5])); IF (LOWER(v) > 'a') n += 2; } n "
        "+ v",
        // Comparisons whose left operand is worked out, nested, and texts
        // that the variable they came from goes on changing.
        "IF ((LOWER(s) > 'a') == (UPPER(s) > 'a')) x = 1; ELSE x = 2; x",
        "x = ((((LOWER(s) > 'a') == (s > 'a')) == (UPPER(s) < 'b')) == (LEN(s) > 1)) == (w[0] + 1 > 1); x",
        "w[5] = 'ab'; n = 0; FOR (i = 0; i < 4; i += 1) { IF (w[5] > 'ab') n += 1; w[5] += 'c'; } n + w[5]",
        "n = 0; FOR (i = 0; i < 4; i += 1) { IF (ALLTRIM(w[i]) == 'x') n += 1; IF (SUBSTR(s, i) < 'b') n += 10; } n",
        "x = REPLICATE('a', 300); n = 0; FOR (i = 0; i < 3; i += 1) { IF (UPPER(x) > 'A') n += LEN(x); x += 'b'; } n",
    };
    ExpectSameWith(scripts, {"MESSAGEBOX", TestSilent}, {"WAIT", TestGreedyless});
}

// Comparisons of texts decided in place, byte by byte up to the first NUL
// (long texts whose first difference lies far in, bytes above 127, texts
// that begin alike), case built-ins whose operand other values share, and
// counters moved by IFs (overflow, a double or a text among them).
TEST(InterpTreeTest, TextComparisonsAndCountersInIfs)
{
    const char* const scripts[] = {
        "x = REPLICATE('a', 20) + 'b'; y = REPLICATE('a', 20) + 'c'; n = 0; IF (x < y) n += 1; IF (x == y) n += 10; "
        "IF (y > x) n += 100; IF (x >= x + '') n += 1000; n",
        "x = REPLICATE('q', 16); y = x + 'r'; n = 0; IF (x < y) n += 1; IF (y != x) n += 2; IF (x <= y) n += 4; n",
        "x = REPLICATE('z', 15); y = x + 'z'; n = 0; IF (x < y) n += 1; IF (y > x) n += 2; n",
        "x = 'абв'; y = 'abc'; n = 0; IF (x > y) n += 1; IF (LOWER(x) < 'я') n += 10; IF (UPPER(y) > x) n += 100; n",
        "x = 'ab' + CHR(0) + 'z'; y = 'ab' + CHR(0) + 'a'; n = 0; IF (x == y) n += 1; IF (x > y) n += 2; n",
        "x = ''; n = 0; IF (x < 'a') n += 1; IF ('' == x) n += 2; IF (LOWER(x) >= '') n += 4; n",
        "n = 2147483647; IF (a > b) n += 1; IF (a > b) n -= 3; n",
        "n = 1; IF (a > b) n += d; IF (a > b) n -= 1; n",
        "n = 'x'; IF (a > b) n += 1; n",
        "n = 5; IF (a > b) n += b; IF (a > b) n -= a; n",
        "x = 'Ab'; y = x; z = UPPER(y); z + y + x",
        "x = ' Ab '; FOR (i = 0; i < 3; i += 1) { y = LOWER(x); z = UPPER(ALLTRIM(y)); } x + y + z + LEN(y)",
        "x = REPLICATE(' a', 200); FOR (i = 0; i < 3; i += 1) { y = ALLTRIM(x); z = LOWER(y); x = UPPER(x); } LEN(y) + "
        "z",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// Date built-ins computed from their operands, as the handlers compute
// them: parts of dates and of other values, dates moved, failures.
TEST(InterpTreeTest, DateBuiltinsComputedFromTheirOperands)
{
    const char* const scripts[] = {
        "DAY(t) * 10000 + MONTH(t) * 100 + DOW(t) + YEAR(t)",
        "MONTH(a) + YEAR(s) + MONTH({}) + YEAR({})",
        "TRY x = DAY(a); CATCH (e) x = _ERRORCODE; x",
        "TRY x = DOW('x'); CATCH (e) x = _ERRORDESCRIPTION; x",
        "x = GODAY(t, 3); y = GODAY(t); z = GOMONTH({31.01.2024}, 1); u = GOYEAR({29.02.2024}, -1); x + '|' + y + '|' "
        "+ "
        "z + '|' + u + '|' + t",
        "x = GODAY(t, 2.9); y = GODAY(t, -40); x + '|' + y",
        "x = GODAY(t, 'x'); 5",
        "x = GODAY(5, 1); 5",
        "x = GODAY(); 5",
        "x = DAY(t, 1); 5",
        "e = t; e = GODAY(e, 1); f = e; f = GODAY(f, 1); e + '|' + f",
        "s2 = 0; FOR (i = 0; i < 40; i += 1) { e = GODAY(t, i % 30); s2 += DAY(e) + MONTH(e) * 31 + DOW(e) + (e - t); "
        "} s2",
        "w[6] = t; DAY(GODAY(w[6], 20)) + DOW(w[6])",
    };
    for (const char* script : scripts)
        ExpectSame(kSetup, script);
}

// A text built-in replaced by another handler takes that handler's road in
// programs built after the change, the same way token by token.
TEST(InterpTreeTest, ReplacedTextBuiltinsTakeTheirHandlersRoad)
{
    const char* const scripts[] = {
        "x = 1; x = UPPER('a'); x",
        "y = 'q'; y += LEN('abc'); y",
        "IF (UPPER(s) == 'AB') x = 1; ELSE x = 2; x",
    };
    ExpectSameWith(scripts, {"UPPER", TestSilent}, {"LEN", TestGreedyless});
}

// A loop run flat (its second time, when its names are found) that would
// not end by itself ends at a stop request made by another thread, as it
// does token by token.
TEST(InterpTreeTest, AFlatLoopStopsAtARequestFromAnotherThread)
{
    std::string seen[2];
    for (bool tokens : {true, false}) {
        CEvaluate ev;
        ev.m_tokensOnly = tokens;
        std::thread stopper([&ev] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ev.RequestStop();
        });
        std::string& out = seen[tokens ? 0 : 1];
        try {
            out = ev.Evaluate("k = 0.0; FOR (r = 0; r < 2; r += 1) { lim = 10 + r * 99999999.0 * 99999999.0 * "
                              "99999999.0; WHILE (k < lim) k = k + 1.5; }")
                      ? "ended"
                      : "failed";
        } catch (const CScriptUnwind& unwind) {
            out = unwind.IsStop() ? "threw stop" : "threw";
        }
        stopper.join();
        ev.ClearStop();
        out += " " + LastCode(ev) + " r=" + Var(ev, "R");
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(seen[0].find("r=3:1"), std::string::npos) << seen[0];
}

TEST(InterpTreeTest, AStopRequestMadeBeforehandLeavesAtTheFirstToken)
{
    for (bool tokens : {true, false}) {
        CEvaluate ev;
        ev.m_tokensOnly = tokens;
        ev.RequestStop();
        bool caught = false;
        try {
            ev.Evaluate("x = 1");
        } catch (const CScriptUnwind& unwind) {
            caught = unwind.IsStop();
            ev.ClearStop();
        }
        EXPECT_TRUE(caught);
        EXPECT_EQ(Var(ev, "X"), "none");
        EXPECT_EQ(Eval(ev, "x = 1; x"), "3:1");
    }
}

}  // namespace
