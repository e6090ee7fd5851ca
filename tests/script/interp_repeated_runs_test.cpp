// Statements run again and again: from the second run of a loop body on the
// interpreter reads names from the token caches, keeps constants and target
// texts worked out, reuses the strings of its temporaries and runs
// "operand operand operator" as one step. Whatever it takes, a repeated
// statement must give what the same statement gives when run once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "interp_helpers.h"
#include "script/tokens.h"
#include "script/valuestack.h"

namespace {

// The value of expr (and the code of the last message) run once, and run
// as the last of three loop passes. Every setup also fills v[0..2].
std::string Once(const char* setup, const char* expr)
{
    CEvaluate ev;
    EXPECT_TRUE(ev.Execute(setup)) << setup;
    EXPECT_TRUE(ev.Execute("v[0] = 10; v[1] = 11; v[2] = 12"));
    const std::string value = Eval(ev, expr);
    return value + " " + LastCode(ev);
}

std::string Repeated(const char* setup, const char* expr)
{
    CEvaluate ev;
    EXPECT_TRUE(ev.Execute(setup)) << setup;
    EXPECT_TRUE(ev.Execute("v[0] = 10; v[1] = 11; v[2] = 12"));
    const std::string loop = std::string("FOR (k = 0; k < 3; k += 1) r = ") + expr + "; r";
    const std::string value = Eval(ev, loop.c_str());
    return value + " " + LastCode(ev);
}

TEST(InterpRepeatedRunsTest, ExpressionsGiveTheSameValueInEveryPass)
{
    const char* setups[] = {
        "a = 7; b = 2",
        "a = 4; b = 4",
        "a = -7; b = 2",
        "a = 7; b = 0",                 // division and remainder by zero keep the left operand
        "a = 2147483647; b = 1",        // wraps
        "a = -2147483647 - 1; b = -1",  // INT_MIN / -1 must not trap
        "a = 1.5; b = 2",               // double with long: the long road
        "a = 2; b = 1.5",               // long with double (1 == 1.5 is true)
        "a = 'x'; b = 2",
        "a = 3; b = '3'",
    };
    const char* exprs[] =
        {
            "a + b",  "a - b",  "a * b",  "a / b", "a % b",       "a > b", "a < b",    "a >= b",
            "a <= b", "a == b", "a != b", "a",     "a + 1",       "1 - a", "a * 0x10", "b < 5",
            "a == 7", "v[a]",   "v[b]",   "v[1]",  "v[a] + v[b]",  // elements past the end, non-numeric indexes
        };
    for (const char* setup : setups)
        for (const char* expr : exprs)
            EXPECT_EQ(Repeated(setup, expr), Once(setup, expr)) << setup << " | " << expr;
}

TEST(InterpRepeatedRunsTest, AssignmentsRepeatedMatchSeparateRuns)
{
    const struct {
        const char* setup;
        const char* statement;
    } cases[] = {
        {"t = 5; b = 2", "t += 1"},
        {"t = 5; b = 2", "t -= b"},
        {"t = 2147483647; b = 1", "t += b"},
        {"t = 1.5; b = 2", "t += b"},   // double target
        {"t = 5; b = 0.25", "t -= b"},  // double operand
        {"t = 'ab'; b = 3", "t += b"},  // text target
        {"t = 'ab'; b = 'cd'", "t += b"},
        {"t = 5; b = 'text'", "t = b"},  // a long variable takes a text
        {"t = 'text'; b = 9", "t = b"},
        {"t = 1; b = 2", "t = 0x1F"},
        {"t = 1; b = 2", "t = 2.5"},
        {"t = 5; b = 1; w[1] = 4", "t += w[b]"},  // an element as the operand
        {"t = 'x'; b = 1; w[1] = 4", "t += w[b]"},
        {"t = 5; b = 1; w[1] = 'q'", "t = w[b]"},
        {"t = 5; b = 1; w[1] = 2.5", "t -= w[b]"},
        {"t = 5; b = 1; w[1] = 3", "t = w[1]"},
    };
    for (const auto& c : cases) {
        CEvaluate separate;
        ASSERT_TRUE(separate.Execute(c.setup));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(separate.Execute(c.statement)) << c.statement;
        CEvaluate looped;
        ASSERT_TRUE(looped.Execute(c.setup));
        const std::string loop = std::string("FOR (k = 0; k < 3; k += 1) ") + c.statement;
        ASSERT_TRUE(looped.Execute(loop.c_str())) << loop;
        EXPECT_EQ(Var(looped, "T"), Var(separate, "T")) << c.setup << " | " << c.statement;
        EXPECT_EQ(Var(looped, "B"), Var(separate, "B")) << c.setup << " | " << c.statement;
    }
}

TEST(InterpRepeatedRunsTest, ReloadFlagFollowsEveryAssignment)
{
    CEvaluate ev;
    EXPECT_TRUE(ev.Execute("FOR (k = 0; k < 3; k += 1) _RELOADFUNCTIONS = k"));
    EXPECT_TRUE(ev.m_reloadFunctions);
    EXPECT_TRUE(ev.Execute("FOR (k = 0; k < 3; k += 1) _RELOADFUNCTIONS = 2 - k"));
    EXPECT_FALSE(ev.m_reloadFunctions);
}

TEST(InterpRepeatedRunsTest, ArrayTargetsInLoops)
{
    CEvaluate ev;
    // Elements written in later passes grow the array; a negative index
    // in a later pass fails as it does on the first.
    EXPECT_EQ(Eval(ev, "FOR (i = 0; i < 5; i += 1) a[i] = i * 10; a[4] + a[1]"), "3:50");
    EXPECT_EQ(Eval(ev, "FOR (i = 2; i > -3; i -= 1) c[i] = i; 1"), "fail");
    EXPECT_EQ(LastCode(ev), "E012");
    EXPECT_EQ(Eval(ev, "c[0] + c[1] + c[2]"), "3:3");
    EXPECT_EQ(Eval(ev, "s = 0; FOR (i = 0; i < 5; i += 1) { a[i] += 1; s += a[i]; } s"), "3:105");
    const struct {
        const char* script;
        const char* shown;
    } stores[] = {
        {"FOR (i = 0; i < 3; i += 1) d[i] = 'x'; d[2]", "30:x"},
        {"FOR (i = 0; i < 3; i += 1) d[i] = i / 0; d[2]", "3:2"},
        {"t = 1.5; FOR (i = 0; i < 3; i += 1) d[i] = t; d[2]", "5:1.50000000"},
        {"FOR (i = 0; i < 3; i += 1) d[i] = i < 1; d[0]", "11:Истина"},
        {"FOR (i = 4; i < 7; i += 1) d[i] = i; d[6] + d[2]", "3:6"},  // d[2] is i < 1 (false): 6 + false
        {"FOR (i = 0; i < 3; i += 1) d[0x1] = 0x10; d[1]", "3:16"},
    };
    CEvaluate stored;
    for (const auto& c : stores)
        EXPECT_EQ(Eval(stored, c.script), c.shown) << c.script;

    // Reads that go wrong only in a later pass report what a first pass
    // would: past the end E001, a text index E012.
    const struct {
        const char* script;
        const char* code;
    } late[] = {
        {"FOR (i = 0; i < 9; i += 1) r = c[i]; 1", "E001"},
        {"FOR (i = 0; i < 3; i += 1) { IF (i == 2) j = 'x'; ELSE j = i; r = c[j]; } 1", "E012"},
        {"FOR (i = 0; i < 3; i += 1) { IF (i == 2) j = -1; ELSE j = i; r = c[j]; } 1", "E001"},
    };
    for (const auto& c : late) {
        EXPECT_EQ(Eval(ev, c.script), "fail") << c.script;
        EXPECT_EQ(LastCode(ev), c.code) << c.script;
    }
    EXPECT_EQ(Eval(ev, "r = 0; FOR (i = 0; i < 3; i += 1) r += c[i * 1.0]; r"), "3:3");
}

// A loop whose condition, body and step are each one step runs its later
// passes in a quick form that leaves it as soon as a value is not a long.
// "+ 0" in the condition makes the same loop take the long road: both must
// give the same value and the same message.
TEST(InterpRepeatedRunsTest, QuickLoopsMatchTheLongRoad)
{
    const struct {
        const char* quick;
        const char* slow;
    } cases[] = {
        {"s = 0; FOR (i = 0; i < 10; i += 1) s += i; s", "s = 0; FOR (i = 0; i < 10 + 0; i += 1) s += i; s"},
        {"n = 0; WHILE (n < 100) n += 3; n", "n = 0; WHILE (n < 100 + 0) n += 3; n"},
        {"s = 2147483640; FOR (i = 0; i < 20; i += 1) s += 1; s",  // wraps
         "s = 2147483640; FOR (i = 0; i < 20 + 0; i += 1) s += 1; s"},
        {"s = 0; FOR (i = 10; i >= 0; i -= 2) s -= i; s", "s = 0; FOR (i = 10; i >= 0 + 0; i -= 2) s -= i; s"},
        {"k = 0; n = 0; FOR (i = 5; i % k; i -= 1) n += 1; n",  // a remainder by zero keeps i
         "k = 0; n = 0; FOR (i = 5; i % (k + 0); i -= 1) n += 1; n"},
        // The body's value turns double: the body leaves the quick form.
        {"d = 2.5; k = 0; FOR (i = 0; i < 4; i += 1) k = d; k",
         "d = 2.5; k = 0; FOR (i = 0; i < 4 + 0; i += 1) k = d; k"},
        {"s = 'a'; FOR (i = 0; i < 3; i += 1) s += 1; s", "s = 'a'; FOR (i = 0; i < 3 + 0; i += 1) s += 1; s"},
        {"s = 0; FOR (i = 0; i < 3; i += 1) s = i; s", "s = 0; FOR (i = 0; i < 3 + 0; i += 1) s = i; s"},
        // The step turns double after some passes: the step leaves it.
        {"w[0] = 1; w[1] = 1; w[2] = 2.5; st = 0; FOR (i = 0; i < 4; i += st) st = w[i]; i",
         "w[0] = 1; w[1] = 1; w[2] = 2.5; st = 0; FOR (i = 0; i < 4 + 0; i += st) st = w[i]; i"},
        // Bodies of other kinds; the last element read is the loop's value.
        {"FOR (i = 0; i < 5; i += 1) a[i] = i * 2; a[4] + a[0]",
         "FOR (i = 0; i < 5 + 0; i += 1) a[i] = i * 2; a[4] + a[0]"},
        {"v[0] = 1; v[1] = 'x'; v[2] = 3; FOR (i = 0; i < 3; i += 1) v[i]",
         "v[0] = 1; v[1] = 'x'; v[2] = 3; FOR (i = 0; i < 3 + 0; i += 1) v[i]"},
        // Past the end in a later pass: E001 as on the long road.
        {"v[2] = 1; s = 0; FOR (i = 0; i < 5; i += 1) s += v[i]; s",
         "v[2] = 1; s = 0; FOR (i = 0; i < 5 + 0; i += 1) s += v[i]; s"},
        {"t = 0; FOR (i = 0; i < 3; i += 1) FOR (j = 0; j < 4; j += 1) t += j; t",
         "t = 0; FOR (i = 0; i < 3 + 0; i += 1) FOR (j = 0; j < 4 + 0; j += 1) t += j; t"},
        // The condition's operand turns double in the body.
        {"x = 0; FOR (i = 0; x < 3; i += 1) x = w[i]; x", "x = 0; FOR (i = 0; x < 3 + 0; i += 1) x = w[i]; x"},
        {"n = 0; FOR (i = 0; i < 6; i += 1) n = n; n", "n = 0; FOR (i = 0; i < 6 + 0; i += 1) n = n; n"},
    };
    for (const auto& c : cases) {
        CEvaluate quickEv;
        ASSERT_TRUE(quickEv.Execute("w[0] = 1; w[1] = 2.5; w[2] = 4"));
        const std::string quick = Eval(quickEv, c.quick);
        CEvaluate slowEv;
        ASSERT_TRUE(slowEv.Execute("w[0] = 1; w[1] = 2.5; w[2] = 4"));
        const std::string slow = Eval(slowEv, c.slow);
        EXPECT_EQ(quick + " " + LastCode(quickEv), slow + " " + LastCode(slowEv)) << c.quick;
    }
    // The figures themselves, for a few of them.
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "s = 0; FOR (i = 0; i < 10; i += 1) s += i; s"), "3:45");
    EXPECT_EQ(Eval(ev, "s = 2147483640; FOR (i = 0; i < 20; i += 1) s += 1; s"), "3:-2147483636");
    // A long target keeps its type: 2 + 2.5 leaves 4.
    EXPECT_EQ(Eval(ev, "w[0] = 1; w[1] = 1; w[2] = 2.5; st = 0; FOR (i = 0; i < 4; i += st) st = w[i]; i"), "3:4");
}

TEST(InterpRepeatedRunsTest, TextsOfTemporariesStayApart)
{
    CEvaluate ev;
    // Texts pushed again and again in the same places, one of them grown
    // in place by + before it goes back to the pool.
    EXPECT_EQ(Eval(ev, "s = ''; FOR (i = 0; i < 3; i += 1) { t = 'ab'; u = 'abc'; s += t + u + 'd'; } s"),
              "30:ababcdababcdababcd");
    EXPECT_EQ(Eval(ev, "n = 0; FOR (i = 0; i < 4; i += 1) { IF (i % 2 == 0) x = 'even'; ELSE x = 'odd'; "
                       "n += LEN(x); } n"),
              "3:14");
}

TEST(InterpRepeatedRunsTest, RecursionKeepsEachCallsVariablesApart)
{
    // Each call loops over cached names of its own variables while deeper
    // calls of the same body run and clear the caches in between.
    const char* script =
        "FUNCTION F(n) { FOR (i = 0; i < 2; i += 1) { IF (n > 0) F(n - 1); x = n; total += x; } RETURN x; }"
        "total = 0; PUBLIC total; a = F(3); b = F(2); total * 100 + a * 10 + b";
    CEvaluate ev;
    // F(n) adds 2 * F(n - 1)'s sum + 2n: 22 for F(3), 8 for F(2).
    EXPECT_EQ(Eval(ev, script), "3:3032");
    EXPECT_EQ(Eval(ev, "FUNCTION FIB(n) { IF (n < 2) RETURN n; RETURN FIB(n - 1) + FIB(n - 2); } FIB(15)"), "3:610");
    // Deep enough for the calls beyond the kept copies of the body to share one.
    EXPECT_EQ(Eval(ev, "FUNCTION D(n) { s = 0; FOR (i = 0; i < 3; i += 1) s += i; IF (n > 0) RETURN D(n - 1) + s;"
                       " RETURN s; } D(150)"),
              "3:453");
}

TEST(InterpRepeatedRunsTest, CallsStartWithFreshVariables)
{
    const char* decl =
        "FUNCTION G(a, b) { RETURN a + b; } FUNCTION H(a) { IF (a == 1) c = 7; ELSE RETURN c; RETURN a; }";
    const struct {
        const char* before;  // calls made first
        const char* call;
    } cases[] = {
        {"G(1, 2); G('x', 'y');", "G(10)"},  // a missing argument is empty, not the last call's
        {"G(1, 2);", "G()"},
        {"H(1); H(1);", "H(2)"},  // a local of an earlier call is gone
        {"G(1, 2); H(1);", "H(3)"},
    };
    for (const auto& c : cases) {
        CEvaluate fresh;
        ASSERT_TRUE(fresh.Execute(decl));
        // Each value is taken before its log is read.
        const std::string freshValue = Eval(fresh, c.call);
        const std::string expected = freshValue + " " + LastCode(fresh);
        CEvaluate used;
        ASSERT_TRUE(used.Execute(decl));
        ASSERT_TRUE(used.Execute(c.before)) << c.before;
        const std::string usedValue = Eval(used, c.call);
        EXPECT_EQ(usedValue + " " + LastCode(used), expected) << c.before << c.call;
    }
}

// A function's body keeps the names it looked up from one call to the
// next; whatever changes the variables, arrays or functions in between must
// make the next call look them up again.
TEST(InterpRepeatedRunsTest, CallsSeeWhatChangedBetweenThem)
{
    const auto none = [](CEvaluate&) {};
    const auto removeG = [](CEvaluate& ev) { ev.RemoveVariable("G"); };
    const struct {
        const char* decl;
        const char* before;  // calls made first, twice or more
        std::function<void(CEvaluate&)> between;
        const char* call;
        const char* expected;  // value and code of the last message
    } cases[] = {
        {"FUNCTION F() { RETURN g; }", "g = 1; PUBLIC g; F(); F();", removeG, "F()", "fail E001"},
        {"FUNCTION F() { RETURN g; }", "g = 1; PUBLIC g; F(); F();",
         [](CEvaluate& ev) {
             ev.RemoveVariable("G");
             ev.Execute("g = 5; PUBLIC g");
         },
         "F()", "3:5 "},
        {"FUNCTION F() { RETURN g; }", "g = 1; F();", none, "g = 2; PUBLIC g; F()", "3:2 E001"},
        // The condition runs as one step on the kept name.
        {"FUNCTION C(n) { IF (n < g) RETURN 1; RETURN 0; }", "g = 5; PUBLIC g; C(1); C(9);",
         [](CEvaluate& ev) {
             ev.RemoveVariable("G");
             ev.Execute("g = 20; PUBLIC g");
         },
         "C(9)", "3:1 "},
        {"FUNCTION A(i) { RETURN w[i]; }", "w[2] = 7; A(2); A(2);", [](CEvaluate& ev) { ev.ResetVariables(); }, "A(2)",
         "fail E001"},
        {"FUNCTION A(i) { RETURN w[i]; }", "w[2] = 7; A(2); A(2);",
         [](CEvaluate& ev) {
             ev.ResetVariables();
             ev.Execute("w[0] = 1; w[1] = 2; w[2] = 9");
         },
         "A(2)", "3:9 "},
        // A LOCAL function reads the variables of whoever calls it; M's
        // scope is a new one on every call.
        {"FUNCTION LOCAL L() { RETURN x; } FUNCTION M(k) { x = k; RETURN L(); }", "x = 1; L(); M(2); L(); M(3);", none,
         "M(4) * 100 + L() * 10 + M(5)", "3:415 "},
        {"FUNCTION F() { RETURN 1; }", "F(); F();", none, "FUNCTION F() { RETURN 2; } F()", "3:2 "},
        {"FUNCTION S(n) { t = 0; FOR (i = 0; i < n; i += 1) t += i; RETURN t; }", "S(3); S(4);", none,
         "S(5) * 100 + S(2)", "3:1001 "},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        ASSERT_TRUE(ev.Execute(c.decl)) << c.decl;
        Eval(ev, c.before);
        c.between(ev);
        const std::string value = Eval(ev, c.call);  // before the log is read
        EXPECT_EQ(value + " " + LastCode(ev), c.expected) << c.decl << " | " << c.before << " | " << c.call;
    }
}

TEST(InterpRepeatedRunsTest, ChangedConstantTextIsRead)
{
    CEvaluate ev;
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile("5 + x", &program));
    ev.SetVariableInt("X", 1);
    CEvalValue result;
    ASSERT_TRUE(ev.RunProgram(&result, &program, "5 + x"));
    EXPECT_EQ(Shown(result), "3:6");
    CEvalToken* constant = program.GetToken(program.m_first);
    ASSERT_EQ(constant->m_class, kTokNumber);
    ASSERT_TRUE(constant->SetText("2.5"));
    ASSERT_TRUE(ev.RunProgram(&result, &program, "5 + x"));
    EXPECT_EQ(Shown(result), "5:3.50000000");
}

TEST(InterpRepeatedRunsTest, PoolTextsAreFreshCopies)
{
    CValuePool pool;
    CEvalValue* first = pool.AllocText("abc");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetText(), "abc");
    *first->m_value.str += "d";  // an operator grows its left operand in place
    pool.Release(0);
    EXPECT_TRUE(first->IsEmpty());

    const char* texts[] = {"abc", "abc", "", "a much longer text than the one before", nullptr, "abc"};
    for (const char* text : texts) {
        CEvalValue* value = pool.AllocText(text);
        ASSERT_EQ(value, first);
        EXPECT_EQ(value->GetType(), kEvalString);
        EXPECT_STREQ(value->GetText(), text ? text : "");
        pool.Release(0);
    }
    // A plain Alloc after a text is empty, not a text.
    pool.AllocText("kept");
    pool.Release(0);
    EXPECT_TRUE(pool.Alloc()->IsEmpty());
    // A text far above the kept size is freed on release and still works.
    pool.Release(0);
    const std::string big(5000, 'z');
    EXPECT_EQ(pool.AllocText(big.c_str())->GetText(), big);
    pool.Release(0);
    EXPECT_STREQ(pool.AllocText("y")->GetText(), "y");
}

TEST(InterpRepeatedRunsTest, StackCutTo)
{
    CValueStack stack;
    CEvalValue values[5];
    for (CEvalValue& v : values)
        ASSERT_TRUE(stack.Push(&v));
    const struct {
        int32_t to;
        int32_t count;
    } cases[] = {{7, 5}, {5, 5}, {-1, 5}, {3, 3}, {4, 3}, {0, 0}};
    for (auto c : cases) {
        stack.CutTo(c.to);
        EXPECT_EQ(stack.GetCount(), c.count) << c.to;
    }
}

}  // namespace
