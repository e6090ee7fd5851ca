// Operators through the evaluator: one table per family of operators.
#include <gtest/gtest.h>

#include "interp_helpers.h"

namespace {

// One script text and the value it must leave, written as a type number and the value's text. In
// these tables 3 marks integers, 5 doubles, 11 booleans, 30 texts and 0 no value, so a result of
// the right amount but the wrong type still fails.
struct Case {
    const char* text;
    const char* value;  // "type:text" or "fail"
};

// Each case gets its own evaluator, so variables and logged messages cannot carry over. A mismatch
// does not stop the loop, and the streamed text tells which case failed.
void ExpectValues(std::initializer_list<Case> cases)
{
    for (const Case& c : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, c.text), c.value) << c.text;
    }
}

TEST(InterpOperatorsTest, Arithmetic)
{
    // The left operand mostly picks the kind of result: 'a' + 1 joins to a1, while 1 + '2' adds to
    // 3. A double on the right still turns an integer result into a double. Division and remainder
    // by zero keep the left operand, integer overflow wraps, and % drops fractions first, so 7.9 %
    // 3 is 7 % 3 = 1.
    ExpectValues({
        {"1 + 2", "3:3"},
        {"1 + 2.0", "5:3.00000000"},
        {"1.5 + 1.5", "5:3.00000000"},
        {"'a' + 'b'", "30:ab"},
        {"'a' + 1", "30:a1"},
        {"'a' + 1.5", "30:a1.5000"},
        {"1 + '2'", "3:3"},
        {"1.5 + '2.5'", "5:4.00000000"},
        {"'a' + TRUE", "30:aИстина"},
        {"__null + 5", "30:5"},
        {"2147483647 + 1", "3:-2147483648"},
        {"5 - 2.0", "5:3.00000000"},
        {"5 - 7", "3:-2"},
        {"'abc' - 5", "30:abc-5"},
        {"6 * 7", "3:42"},
        {"7 / 2", "3:3"},
        {"7 / 2.0", "5:3.50000000"},
        {"7 / 0", "3:7"},
        {"(-2147483647 - 1) / -1", "3:-2147483648"},
        {"7 % 3", "3:1"},
        {"-7 % 3", "3:-1"},
        {"7.9 % 3", "3:1"},
        {"7 % 0", "3:7"},
        {"(-2147483647 - 1) % -1", "3:0"},
        {"-5", "3:-5"},
        {"-'a'", "0:"},
        {"6 & 3", "3:2"},
        {"6 | 3", "3:7"},
        {"6 ^ 3", "3:5"},
        {"0xFFFFFFFF", "3:-1"},
        {"0x7FFFFFFF", "3:2147483647"},
    });
}

TEST(InterpOperatorsTest, ComparisonsAndLogic)
{
    // $ asks whether the left text occurs in the right one, with case counting. 65536 negates to
    // true like zero does: its low 16 bits are all clear. 1 XOR 2 is true although both operands
    // are non-zero, as their bits differ (1 ^ 2 = 3).
    ExpectValues({
        {"1 == 1.5", "11:Истина"},  // an integer left operand compares by integer value
        {"1.5 == 1", "11:Ложь"},
        {"1 == 1.0", "11:Истина"},
        {"'abc' == 'ABC'", "11:Ложь"},
        {"'a' == 'a '", "11:Ложь"},
        {"1 == '1'", "11:Ложь"},
        {"__null == __null", "11:Истина"},
        {"1 != 2", "11:Истина"},
        {"'b' > 'a'", "11:Истина"},
        {"5 > ''", "11:Истина"},
        {"2 < 3", "11:Истина"},
        {"3 <= 3", "11:Истина"},
        {"2 >= 3", "11:Ложь"},
        {"'bc' $ 'abc'", "11:Истина"},
        {"'' $ 'x'", "11:Истина"},
        {"'A' $ 'abc'", "11:Ложь"},
        {"!65536", "11:Истина"},
        {"NOT '0'", "11:Истина"},
        {"!'abc'", "11:Истина"},
        {"!2", "11:Ложь"},
        {"!FALSE", "11:Истина"},
        {"TRUE XOR TRUE", "11:Ложь"},
        {"1 XOR 2", "11:Истина"},
        {"1 AND 0", "11:Ложь"},
        {"1 OR 0", "11:Истина"},
        {"'1' AND 1", "11:Ложь"},  // a text left operand is never true
        {"1 и 1", "11:Истина"},
    });
}

TEST(InterpOperatorsTest, AssignmentsChangeVariables)
{
    // The third row runs 5 - 7 = -2, then -4, then -4 / 3 = -1, cut toward zero. ++ gives the new
    // value and keeps a text a text: '5' becomes '6', and 'x' stays as it is.
    const struct {
        const char* text;
        const char* value;
        // Looked up in upper case, whatever case the script used; an array such as x has no plain
        // variable, hence "none".
        const char* variable;
        const char* variableValue;
    } cases[] = {
        {"x = 5", "0:", "X", "3:5"},  // an assignment leaves no value
        {"x = 5; x += 1; x", "3:6", "X", "3:6"},
        {"x = 5; x -= 7; x *= 2; x /= 3", "0:", "X", "3:-1"},
        {"x = 6; x &= 3; x |= 8; x ^= 1", "0:", "X", "3:11"},
        {"s = 'a'; s += 'b'", "0:", "S", "30:ab"},
        {"d = 1.5; d *= 2", "0:", "D", "5:3.00000000"},
        {"n = '5'; n++", "30:6", "N", "30:6"},
        {"n = '1.5'; n++", "30:2.50", "N", "30:2.50"},
        {"n = 'x'; n++", "30:x", "N", "30:x"},
        {"c = 5; c++", "3:6", "C", "3:6"},
        {"b = FALSE; b++", "11:Истина", "B", "11:Истина"},
        {"x[1] = 'a'; x[1] += 'b'; x[1]++; x[1]", "30:ab", "X", "none"},
        {"Итог = 1; ИТОГ += 1; итог", "3:2", "ИТОГ", "3:2"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, c.text), c.value) << c.text;
        EXPECT_EQ(Var(ev, c.variable), c.variableValue) << c.text;
    }
}

TEST(InterpOperatorsTest, FailuresReportTheirMessage)
{
    // Compound assignment and ++ need an existing variable; they do not create one.
    const struct {
        const char* text;
        const char* code;
        const char* message;
    } cases[] = {
        {"y += 1", "E001", "Неизвестная переменная, массив или понятие 'Y'"},
        {"y++", "E001", "Неизвестная переменная, массив или понятие 'Y'"},
        {"1 ^^ 2", "F004", "Синтаксическая ошибка около '^^'"},
        {"zz + 1", "E001", "Неизвестная переменная, массив или понятие 'ZZ'"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        // Must run before the log checks below, which read what this evaluation reported.
        EXPECT_EQ(Eval(ev, c.text), "fail") << c.text;
        EXPECT_EQ(LastCode(ev), c.code) << c.text;
        EXPECT_EQ(LastText(ev), c.message) << c.text;
        // A failure is logged once, not again by each level it passes through.
        EXPECT_EQ(LogCount(ev), 1) << c.text;
    }
}

// "--" starts a comment in scripts, so decrement is applied directly.
TEST(InterpOperatorsTest, DecrementOfEachKind)
{
    const struct {
        const char* setup;
        const char* result;
    } cases[] = {
        {"v = 5", "3:4"},        {"v = '10'", "30:9"},        {"v = '1.5'", "30:0.50"},
        {"v = TRUE", "11:Ложь"}, {"v = 2.5", "5:1.50000000"}, {"v = 'abc'", "30:abc"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        ASSERT_TRUE(ev.Evaluate(c.setup)) << c.setup;
        // The operand carries the variable's name, which lets the operator write the new value
        // back to V.
        CEvalValue target("", "V");
        ASSERT_TRUE(ev.m_stack.Push(&target));
        CEvalValue result;
        CEvalValue* slot = &result;
        ASSERT_TRUE(ev.ApplyOperator(23, 1, &slot, nullptr)) << c.setup;
        // Read through the slot, not from result, because the operator receives the slot's address
        // and can point it elsewhere.
        EXPECT_EQ(Shown(*slot), c.result) << c.setup;
        EXPECT_EQ(Var(ev, "V"), c.result) << c.setup;
        // The operator must take its operand off the stack.
        EXPECT_EQ(ev.m_stack.GetCount(), 0);
    }
}

TEST(InterpOperatorsTest, OperandsAreEvaluatedWithoutShortCircuit)
{
    CEvaluate ev;
    ev.Evaluate("a = 0; b = 0");
    // The left side already settles AND, yet the assignment on the right must still run and turn B
    // from 0 to 1.
    EXPECT_EQ(Eval(ev, "0 AND (b = 1) == __null"), "11:Ложь");
    EXPECT_EQ(Var(ev, "B"), "3:1");
}

}  // namespace
