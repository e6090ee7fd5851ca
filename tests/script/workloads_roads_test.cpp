// The benchmarks' script workloads (bench/interp/*.tav) give the same value
// on the plain road (token by token) and on the fast one (trees, flat
// loops, lean functions), at sizes small enough for a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "interp_helpers.h"

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of the workload's script run with SIZE on one road, or
// "fail".
std::string RunWorkload(const std::string& script, int size, bool tokens)
{
    CEvaluate ev;
    ev.m_tokensOnly = tokens;
    ev.SetVariableInt("SIZE", size);
    return Eval(ev, script.c_str());
}

// Each script gives on the fast road, in two runs of one evaluator (the
// second with its caches filled), what the token road gives.
template <size_t N>
void ExpectTheTokenRoadsValues(const char* const (&scripts)[N])
{
    for (const char* script : scripts) {
        CEvaluate plain;
        plain.m_tokensOnly = true;
        const std::string expected = Eval(plain, script);
        CEvaluate fast;
        for (int run = 0; run < 2; ++run)
            EXPECT_EQ(Eval(fast, script), expected) << script << " run " << run;
    }
}

}  // namespace

TEST(WorkloadRoads, EveryBenchmarkScriptGivesOneValueOnBothRoads)
{
    // Sizes that reach every loop's and function's fast form more than
    // once (a run of the fast road takes a loop flat from its second pass).
    const std::map<std::string, int> sizes = {
        {"loop", 3000},  {"array", 700},  {"float", 40}, {"fib", 16},   {"recurse", 300}, {"sort", 70},
        {"sieve", 3000}, {"concat", 600}, {"text", 300}, {"trim", 700}, {"dates", 700},   {"try", 400},
    };
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TAVRO_BENCH_SCRIPTS)) {
        if (entry.path().extension() != ".tav")
            continue;
        const std::string name = entry.path().stem().string();
        const auto size = sizes.find(name);
        ASSERT_NE(size, sizes.end()) << "no test size for the workload " << name;
        const std::string script = ReadText(entry.path());
        for (const int n : {1, 2, size->second}) {
            const std::string plain = RunWorkload(script, n, true);
            EXPECT_NE(plain, "fail") << name << " " << n;
            EXPECT_EQ(RunWorkload(script, n, false), plain) << name << " SIZE=" << n;
        }
        ++seen;
    }
    EXPECT_EQ(seen, static_cast<int>(sizes.size()));
}

// Functions of numbers run on their steps give what the token road gives,
// through IFs with and without ELSE, calls, every operator, mixed kinds,
// a body that ends without RETURN and a call given back half-way.
TEST(WorkloadRoads, NumberFunctionsGiveTheTokenRoadsValues)
{
    const char* const scripts[] = {
        "FUNCTION F(n) { IF (n < 2) RETURN n; RETURN F(n - 1) + F(n - 2); } F(20) + F(12.5)",
        "FUNCTION G(a, b) { IF (a > b) RETURN a - b; ELSE RETURN -(b - a) * 2; } G(3, 10) + G(10, 3) + G(2.5, 1)",
        "FUNCTION H(n) { IF (n > 0) { IF (n > 5) RETURN 1; } } x = H(3); TYPE('x')",
        "FUNCTION K(n) { RETURN n % 3 + n / 2 - n * 3; } K(7) + K(7.0) + K(-7) + K(0)",
        "FUNCTION D(a, b) { RETURN a / b + b / a; } D(0, 3) + D(2.0, 0.0) + D(5, 2)",
        "FUNCTION M(a, b, c) { IF (a == b) RETURN c; IF (a != c) RETURN M(b, b, a + c); RETURN 9; } M(1, 2, 3)",
        "FUNCTION A(n) { IF (n <= 0) RETURN 0; RETURN n + A(n - 1); } A(200) + A(-1) + A(30.5)",
        "FUNCTION W(n) { RETURN 2147483647 + n - (-2147483647 - 1) * n; } W(1) + W(2)",
        "FUNCTION E(n) { IF (n >= 3) RETURN 'text'; RETURN E(n + 1); } E(0)",
        "FUNCTION P(x) { RETURN -x; } FUNCTION Q(x) { RETURN P(x) * P(-x); } Q(3) + Q(1.5)",
    };
    ExpectTheTokenRoadsValues(scripts);
}

// Loops taken flat past an IF at their body's start (its part run on the
// node-by-node road when it holds) and counting loops give what the token
// road gives: parts that change the loop's variables, their kinds or the
// loop's counter, BREAK and RETURN inside the part, elements that are not
// numbers, wrapping longs, and the loop's own value as the script's.
TEST(WorkloadRoads, GuardedAndCountingLoopsGiveTheTokenRoadsValues)
{
    const char* const scripts[] = {
        // An IF at the body's start with a block for its part.
        "FOR (i = 0; i < 50; i += 1) f[i] = i % 3; n = 0; m = 0;"
        " FOR (i = 0; i < 50; i += 1) { IF (f[i] == 1) { n += i; m = i; } n += 1; } n * 1000 + m",
        "FOR (i = 0; i <= 300; i += 1) f[i] = 1; c = 0; FOR (i = 2; i <= 300; i += 1) {"
        " IF (f[i] == 1) { c += 1; FOR (j = i + i; j <= 300; j += i) f[j] = 0; } } c",
        "s = 0; FOR (i = 0; i < 30; i += 1) { IF (i == 10) s = 0.5; s += i; } s",
        "n = 0; FOR (i = 0; i < 100; i += 1) { IF (i % 7 == 3) i += 5; n += 1; } n * 1000 + i",
        "s = 0; k = 0; FOR (i = 0; i < 100; i += 1) { IF (i * i > 50) { k = i; BREAK; } s += i; } k * 1000 + s",
        "FUNCTION F(n) { s = 0; FOR (i = 0; i < n; i += 1) { IF (i == 7) RETURN s; s += i; } RETURN -1; } F(20) + F(5)",
        "a[0] = 1; a[1] = 'x'; a[2] = 1; a[3] = 2.5; n = 0;"
        " FOR (i = 0; i < 4; i += 1) { IF (a[i] == 1) n += 10; n += 1; } n",
        "i = 0; n = 0; WHILE (i < 40) { IF (i % 5 == 0) { n += 100; } i += 1; n += 1; } n",
        "FOR (i = 0; i < 10; i += 1) { IF (i == 100) x = 1; }",
        "n = 0; FOR (i = 0; i < 10; i += 1) { IF (i == 4) n = 'text'; IF (i > 100) BREAK; } n",
        // Counting loops.
        "s = 0; FOR (i = 10; i > 0; i -= 1) s += i; s",
        "s = 0; FOR (i = 0; i != 10; i += 1) s -= 3; s",
        "s = 2147483600; FOR (i = 0; i < 100; i += 1) s += 1; s",
        "s = 0; FOR (i = 0; i <= 5; i += 1) s += 1.5; s",
        "s = 0; FOR (i = 0; i < 10; i += 1) i += 1; i",
        "s = 0; FOR (i = 0; i == 0; i += 1) s += 1; s * 100 + i",
        "s = 0; FOR (i = 0; i >= -5; i -= 1) s += i; s",
        "s = 0; n = 7; FOR (i = 0; i < n; i += 2) s += n; s",
        "s = 0; FOR (i = 0; i < 10; i += 1) s += 1",
        "s = 0; FOR (i = 0; i < 0; i += 1) s += 1; s",
    };
    ExpectTheTokenRoadsValues(scripts);
}

// Flat loops whose steps are typed by the kinds their variables start
// with give what the token road gives: every comparison of longs in the
// condition and in an IF at the body's start, + - * / of longs, of doubles
// and of a long by a double, division by zero, longs that wrap, and
// variables whose kind changes in a pass (a long given a double, a double
// given a long, a compound assignment of another kind), from the loop's
// first pass or later.
TEST(WorkloadRoads, TypedFlatLoopsGiveTheTokenRoadsValues)
{
    const char* const scripts[] = {
        "s = 0; FOR (i = 0; i < 20; i += 1) s = s + i * 3 - i / 4; s",
        "s = 0.5; FOR (i = 0; i < 20; i += 1) s = s + i * 1.5 - i / 4.0; s",
        "s = 0; x = 2.5; FOR (i = 0; i <= 20; i += 1) s = s * 0.5 + x / i - x / 0.0; s",
        "s = 1; FOR (i = 0; i < 40; i += 1) s = s * 3 + 7; s",
        "s = 0; FOR (i = 0; i < 30; i += 1) { IF (i > 25) BREAK; s = s + i; } s * 100 + i",
        "s = 0; FOR (i = 30; i >= 0; i -= 1) { IF (i == 3) BREAK; s = s + i; } s * 100 + i",
        "s = 0; FOR (i = 0; i != 17; i += 1) { IF (i != i) BREAK; s = s - i; } s",
        "s = 0; FOR (i = 0; i < 30; i += 1) { IF (i >= 28) BREAK; s = s + i; } s * 100 + i",
        "s = 0; FOR (i = 0; i < 30; i += 1) { IF (i <= -1) BREAK; s = s + i; } s * 100 + i",
        "s = 0; FOR (i = 9; i > 0; i -= 1) s = s + i; s",
        "s = 0; FOR (i = 0; i < 20; i += 1) s = i * 0.5 + s; s",
        "s = 0; FOR (i = 0; i < 20; i += 1) { s = s + 1; s = s / 2; } s",
        "s = 7; FOR (i = 0; i < 20; i += 1) { t = s; s = i * 0.25; } t + s",
        "s = 0.5; FOR (i = 0; i < 20; i += 1) s = i * 2; s",
        "s = 0; FOR (i = 0; i < 20; i += 1) { s += 1.5; t = s * 2; } t",
        "s = 0.5; FOR (i = 0; i < 20; i += 1) { s *= 2; t = -s; } t",
        "s = 0; FOR (i = 0; i < 20; i += 1) { s = s + i % 7; t = -s; } t * 1000 + s",
        "s = 0; FOR (i = 0; i < 20; i += 1) s = s + (i - 10) / (i - 10); s",
        // Stores of the step just before them, into a variable the step reads.
        "a = 1; b = 2; FOR (i = 0; i < 60; i += 1) { a = a + b; b = a - b; } a * 3 + b",
        "x = 1.0; y = 0.0; FOR (i = 0; i < 30; i += 1) { x = x / 3.0; y = y * 0.5 + x; } y * 1000000",
        "x = 5; FOR (i = 0; i < 30; i += 1) { x = x * x; y = -x; } x + y",
    };
    ExpectTheTokenRoadsValues(scripts);
}

// Values of built-ins stored and combined give what the token road gives:
// a compound assignment of a call's value (longs, doubles, texts, an
// operator other than + and -), an assignment that ends the script and so
// gives its value, one that fails inside TRY, one operation on two names
// or constants (zero divisors, wrapping, doubles, an index), and short and
// long texts that ALLTRIM leaves as they are before a change of case.
TEST(WorkloadRoads, StoresOfBuiltInValuesGiveTheTokenRoadsValues)
{
    const char* const scripts[] = {
        "s = 'abc'; n = 1; FOR (i = 0; i < 5; i += 1) { n += LEN(s); n -= AT('c', s); } n",
        "d = 1.5; d += LEN('ab'); n = 2; n *= LEN('abc'); m = 7; m ^= LEN('abcd'); d * 100 + n * 10 + m",
        "t = 'x'; FOR (i = 0; i < 4; i += 1) t += SUBSTR('abcdef', i + 1, 2); t",
        "n = 5; n += LEN('abc')",
        "t = 'q'; t = UPPER('ab')",
        "n = 5; IF (n > 0) { n += LEN('abc'); } t = 'q'; IF (n > 0) { t = UPPER('ab'); } t + STR(n)",
        "s = 'ab'; n = 0; t = SUBSTR(s, 2)",
        "n = 1; TRY { n += SUBSTR(1, 'x'); } CATCH { n = -1; } n",
        "n = 1; TRY { n = 2; n += LEN(5); } CATCH { n = n * 10; } n",
        "a = 7; b = 0; x = a % b; y = a / b; z = 2147483647; w = z + 1; x * 1000 + y * 10 + w",
        "a = -7; b = 2; c = 7.5; x = a % b; y = c % b; z = c / b; u = a * c; x + y * 10 + z * 100 + u",
        "w[0] = ' a '; w[1] = 'b'; w[2] = 'c  '; s = ''; FOR (i = 0; i < 9; i += 1) s += ALLTRIM(w[i % 3]); s",
        "w = 'APPLE'; t = UPPER(ALLTRIM(w)); u = LOWER(ALLTRIM(w)); w + t + u",
        "w = REPLICATE('a', 100); t = UPPER(ALLTRIM(w)); LEN(t) * 1000 + AT('A', t) * 10 + AT('A', w)",
        "w = 'ab' + CHR(0) + 'c'; t = UPPER(RTRIM(w)); LEN(t) * 10 + LEN(w)",
    };
    ExpectTheTokenRoadsValues(scripts);
}

TEST(WorkloadRoads, FunctionsReturningTheirOwnValuesGiveTheTokenRoadsValues)
{
    // A RETURN of a parameter or a local hands over the frame's value: the
    // caller's variables that the value shares a text with stay as they were.
    const char* const scripts[] = {
        "FUNCTION ID(t) { RETURN t; } s = 'abc'; r = ID(s); r += 'x'; s + '|' + r",
        "FUNCTION TWICE(t) { u = t + t; RETURN u; } s = 'ab'; r = TWICE(s) + TWICE(s); r += '!'; s + '|' + r",
        "FUNCTION PICK(a, b) { IF (LEN(a) > LEN(b)) RETURN a; RETURN b; } x = 'long'; y = 'no'; "
        "z = PICK(x, y) + PICK(y, x); z += '?'; x + y + z",
        "FUNCTION N(n) { IF (n < 1) RETURN n; RETURN N(n - 1); } N(5) * 10 + N(-3)",
        "FUNCTION REV(t) { IF (LEN(t) < 2) RETURN t; h = LEN(t) / 2; "
        "RETURN REV(SUBSTR(t, h + 1)) + REV(SUBSTR(t, 1, h)); } "
        "s = 'abcdefg'; r = REV(s); r += REV(r); s + '|' + r",
    };
    ExpectTheTokenRoadsValues(scripts);
}
