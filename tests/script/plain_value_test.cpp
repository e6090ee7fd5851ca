// Programs that are one plain value over the object cursor's fields (the
// conditions and cell expressions of a list, run for every row) are worked
// out without a run being set up. Each must give what the same text gives
// through Evaluate in the same state: value, success, messages and error
// variables; whatever is not such a value (a call, a variable, a dotted
// name, a store) takes the full road with the same results.
#include <gtest/gtest.h>

#include <string>

#include "core/cursor/datacursor.h"
#include "interp_helpers.h"
#include "script/evaltree_plain.h"
#include "script/tokens.h"

namespace {

void FillGoods(CDataCursor& c)
{
    ASSERT_EQ(c.Create("goods(name char(20), qty int, price double, done logical)"), 0);
    const struct {
        const char* name;
        int qty;
        double price;
        bool done;
    } rows[] = {{"first", 10, 2.5, true}, {"second", 0, 0, false}, {"", -7, 1e9, true}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.AppendBlank());
        c.Go(i);
        c.SetText(0, rows[i].name);
        c.SetInt(1, rows[i].qty);
        c.SetDouble(2, rows[i].price);
        CEvalValue done;
        done.SetLogical(rows[i].done ? 1 : 0);
        c.SetValue(3, done);
    }
    c.Go(0);
}

// The value (or "fail") and the last message of one run of a text: through
// its compiled program when given (RunProgram), else through Evaluate.
std::string RunOnce(CEvaluate& ev, CEvalProgram* compiled, const char* text)
{
    CEvalValue value;
    const bool ok = compiled ? ev.RunProgram(&value, compiled, text) : ev.Evaluate(text, &value);
    return (ok ? Shown(value) : std::string("fail")) + " " + LastCode(ev);
}

// Outcome, value, last message and error description of a text on every
// row of the cursor and at its end (empty values): through a compiled
// program (RunProgram) or through Evaluate.
std::string RunRows(bool program, const char* text)
{
    CEvaluate ev;
    ev.Execute("limit = 5; _hidden = 1");
    CDataCursor goods;
    FillGoods(goods);
    ev.SetObjectCursor(&goods, "G");
    CEvalProgram compiled;
    const bool compiles = ev.TryCompile(text, &compiled);
    std::string out;
    for (int row = 0; row <= 3; ++row) {
        goods.Go(row);
        out +=
            RunOnce(ev, program && compiles ? &compiled : nullptr, text) + " " + Var(ev, "_ERRORDESCRIPTION") + " | ";
    }
    return out;
}

TEST(PlainValueTest, ProgramsGiveWhatEvaluateGivesOnEveryRow)
{
    const char* texts[] = {
        "qty > 5",
        "qty * price > 100",
        "price < 5 AND done",
        "NOT done OR qty = 0",
        "-qty + 3",
        "+price / qty",  // a zero divisor on the second row
        "qty % 3",
        "name = 'first'",
        "'ir' $ name",
        "name + 'x'",
        "qty + name",  // operands of two kinds
        "QTY >= -7",   // names in any letter case
        "42",
        "'constant'",
        "qty > limit",    // a variable: the full road
        "nosuch > 1",     // an unknown name: its message on every row
        "G.qty > 5",      // dotted: the full road
        "_hidden + qty",  // "_" names: the full road
        "STR(qty) + name",
        "limit = qty",  // a store
        "qty > ",       // does not compile
    };
    for (const char* text : texts)
        EXPECT_EQ(RunRows(true, text), RunRows(false, text)) << text;
}

TEST(PlainValueTest, OnlyPlainValuesOfFieldsAreWorkedOutStraight)
{
    CEvaluate ev;
    ev.Execute("limit = 5");
    CDataCursor goods;
    FillGoods(goods);
    ev.SetObjectCursor(&goods, "G");
    const struct {
        const char* text;
        bool plain;
    } cases[] = {
        {"qty > 5", true},       {"qty * price > 100 OR NOT done", true},
        {"-price", true},        {"'a' + name", true},
        {"qty > limit", false},  {"G.qty", false},
        {"STR(qty)", false},     {"limit = qty", false},
        {"qty > 1; qty", false}, {"IIF(done, 1, 2)", false},
    };
    for (const auto& c : cases) {
        CEvalProgram program;
        ASSERT_TRUE(ev.Compile(c.text, &program)) << c.text;
        CEvalValue value;
        EXPECT_EQ(RunPlainValue(ev, &program, &value), c.plain) << c.text;
    }
    // Without the object cursor a name is no field.
    ev.SetObjectCursor(nullptr, nullptr);
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile("qty > 5", &program));
    EXPECT_FALSE(RunPlainValue(ev, &program, nullptr));
}

// As a condition, a plain value gives the truth of what Evaluate gives on
// every row (a comparison of numbers without a value being made); what
// RunPlainValue leaves to the full road, RunPlainCondition leaves too.
TEST(PlainValueTest, ConditionsHoldWhereTheirValuesAreTrue)
{
    const char* texts[] = {
        "qty > 5", "qty * price > 100", "price < 5 AND done", "NOT done OR qty = 0", "-qty + 3",     "price / qty",
        "qty % 3", "name = 'first'",    "name + 'x'",         "qty + name",          "price >= 2.5", "qty <> 10",
        "0.4",     "qty > limit",       "nosuch > 1",
    };
    CEvaluate ev;
    ev.Execute("limit = 5");
    CDataCursor goods;
    FillGoods(goods);
    ev.SetObjectCursor(&goods, "G");
    for (const char* text : texts) {
        CEvalProgram program;
        ASSERT_TRUE(ev.Compile(text, &program)) << text;
        for (int row = 0; row <= 3; ++row) {
            goods.Go(row);
            CEvalValue plain;
            const bool isPlain = RunPlainValue(ev, &program, &plain);
            const int holds = RunPlainCondition(ev, &program);
            EXPECT_EQ(holds >= 0, isPlain) << text << " row " << row;
            if (holds < 0)
                continue;
            CEvalValue value;
            ASSERT_TRUE(ev.Evaluate(text, &value)) << text;
            EXPECT_EQ(holds, ConditionTruth(value) ? 1 : 0) << text << " row " << row;
        }
    }
}

// A kept program reads the field of its name wherever the cursor in place
// holds it, and the variable when it holds none; it is run again in full
// when the name is no field.
TEST(PlainValueTest, FieldsFollowTheCursorInPlace)
{
    CEvaluate ev;
    ev.Execute("qty = 99");
    CDataCursor goods;
    FillGoods(goods);
    CDataCursor other;
    ASSERT_EQ(other.Create("other(extra int, qty int)"), 0);
    ASSERT_TRUE(other.AppendBlank());
    other.Go(0);
    other.SetInt(1, 3);
    CDataCursor bare;
    ASSERT_EQ(bare.Create("bare(extra int)"), 0);
    ASSERT_TRUE(bare.AppendBlank());
    bare.Go(0);

    const char* text = "qty * 2 + 1";
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile(text, &program));
    const auto run = [&](CDataCursor* cursor) {
        ev.SetObjectCursor(cursor, cursor ? "T" : nullptr);
        CEvalValue value;
        EXPECT_TRUE(ev.RunProgram(&value, &program, text));
        return Shown(value);
    };
    EXPECT_EQ(run(&goods), "3:21");
    EXPECT_EQ(run(&other), "3:7");
    EXPECT_EQ(run(&bare), "3:199");
    EXPECT_EQ(run(&goods), "3:21");
    EXPECT_EQ(run(nullptr), "3:199");

    // The same cursor made again with its fields in another order, or
    // without the name.
    ASSERT_EQ(goods.Create("again(qty double, extra int)"), 0);
    ASSERT_TRUE(goods.AppendBlank());
    goods.Go(0);
    goods.SetDouble(0, 1.5);
    EXPECT_EQ(run(&goods), "5:4.00000000");
    // A full run in between finds the name in another cursor at another
    // place; the next plain run still reads this cursor's field.
    ++program.m_activeRuns;
    EXPECT_EQ(run(&other), "3:7");
    --program.m_activeRuns;
    EXPECT_EQ(run(&goods), "5:4.00000000");
    ASSERT_EQ(goods.Create("again(name char(5))"), 0);
    ASSERT_TRUE(goods.AppendBlank());
    goods.Go(0);
    EXPECT_EQ(run(&goods), "3:199");
}

// A stop request is answered as a run answers it, and a program running
// already (a condition whose script fills the list again) is run in full.
TEST(PlainValueTest, WatchedRunsTakeTheFullRoad)
{
    CEvaluate ev;
    CDataCursor goods;
    FillGoods(goods);
    ev.SetObjectCursor(&goods, "G");
    const char* text = "qty > 5";
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile(text, &program));
    CEvalValue value;
    EXPECT_TRUE(ev.RunProgram(&value, &program, text));
    EXPECT_EQ(Shown(value), "11:Истина");

    ev.RequestStop();
    EXPECT_ANY_THROW(ev.RunProgram(&value, &program, text));
    ev.ClearStop();

    ++program.m_activeRuns;
    value.Clear();
    EXPECT_TRUE(ev.RunProgram(&value, &program, text));
    EXPECT_EQ(Shown(value), "11:Истина");
    --program.m_activeRuns;
}

// Pure values: variables, "_" names and built-ins that never fail are
// read without a run being set up. On every row, each text must give
// through its kept program what Evaluate (the full road) gives in the same
// state: value, success, messages and error variables, with the error
// variables holding a failure's values before each run (a call resets
// them, and a "_" name read after the call sees them reset).
// The goods as the object cursor "G", under the variables a script sets.
void SetUpGoods(CEvaluate& ev, CDataCursor& goods, const char* script)
{
    ev.Execute(script);
    FillGoods(goods);
    ev.SetObjectCursor(&goods, "G");
}

std::string RunPureRows(bool program, const char* text)
{
    CEvaluate ev;
    CDataCursor goods;
    SetUpGoods(ev, goods,
               "limit = 5; _hidden = 1; qty = 99; word = 'abc'; blank = '  '; _FIELDVALUE = 'item 7'; "
               "_ЗНАЧЕНИЕПОЛЯ = 3; day = {05.01.2024}");
    CEvalProgram compiled;
    const bool compiles = ev.TryCompile(text, &compiled);
    std::string out;
    for (int row = 0; row <= 3; ++row) {
        goods.Go(row);
        // A failed call leaves its code and description in the error
        // variables.
        ev.Evaluate("VAL(1, 2, 3)");
        out += RunOnce(ev, program && compiles ? &compiled : nullptr, text) + " " + Var(ev, "_ERRORCODE") + " " +
               Var(ev, "_ERRORDESCRIPTION") + " | ";
    }
    return out;
}

TEST(PureValueTest, ProgramsGiveWhatEvaluateGivesOnEveryRow)
{
    const char* texts[] = {
        "!EMPTY(_FIELDVALUE) OR _FIELDVALUE == _FIELDVALUE",
        "qty > limit",  // the field comes before the variable of its name
        "_hidden + qty",
        "_ЗНАЧЕНИЕПОЛЯ > 2 AND _FIELDVALUE <> 'bad'",
        "EMPTY(name)",
        "EMPTY(blank) AND NOT EMPTY(word)",
        "EMPTY(day) OR EMPTY(price) OR EMPTY(done)",
        "EMPTY(EMPTY(qty))",
        "_ERRORCODE",                     // read before any call: the failure's code
        "_ERRORCODE == 0 OR EMPTY(qty)",  // read, then a call
        "EMPTY(qty) OR _ERRORCODE == 0",  // a call, then read: reset
        "EMPTY(_ERRORDESCRIPTION) + 0",   // a logical and a number
        "NOT EMPTY(word) AND EMPTY(_ERRORKEY)",
        "word + name",
        "limit * price - _hidden",
        "-limit",
        "word $ 'xabcx'",
        "nosuch > 1",     // an unknown name: its message on every row
        "EMPTY(nosuch)",  // the same inside a call
        "_nosuch == 1",
        "G.qty > limit",    // dotted: the full road
        "LEN(word) > qty",  // a call that can fail: the full road
        "STR(qty)",
        "limit = qty",  // a store
        "EMPTY()",      // no operand: EMPTY's message
        "EMPTY(1, 2)",
    };
    for (const char* text : texts)
        EXPECT_EQ(RunPureRows(true, text), RunPureRows(false, text)) << text;
}

TEST(PureValueTest, OnlyNamesFoundAndCallsThatCannotFailTakeThePureRoad)
{
    CEvaluate ev;
    CDataCursor goods;
    SetUpGoods(ev, goods, "limit = 5; _FIELDVALUE = 'x'");
    const auto pure = [&](const char* text) {
        CEvalProgram program;
        EXPECT_TRUE(ev.Compile(text, &program)) << text;
        CEvalValue value;
        return RunPureValue(ev, &program, &value);
    };
    for (const char* text :
         {"!EMPTY(_FIELDVALUE) OR _FIELDVALUE == _FIELDVALUE", "qty > limit", "EMPTY(name) AND price > 1"})
        EXPECT_TRUE(pure(text)) << text;
    for (const char* text : {"qty > nosuch", "G.qty", "LEN(name)", "limit = qty", "IIF(done, 1, 2)", "limit; qty"})
        EXPECT_FALSE(pure(text)) << text;
}

// The names a kept program found follow what they would find now: a
// variable gone, a variable of the name made again, a field of the name in
// another cursor.
TEST(PureValueTest, NamesFoundFollowTheVariablesAndTheCursor)
{
    CEvaluate ev;
    CDataCursor goods;
    SetUpGoods(ev, goods, "extra = 4");
    const char* text = "extra * 2 + qty";
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile(text, &program));
    // Through the kept program, and through the full road.
    const auto run = [&](bool kept) {
        CEvalValue value;
        const bool ok = kept ? ev.RunProgram(&value, &program, text) : ev.Evaluate(text, &value);
        return ok ? Shown(value) : std::string("fail ") + LastCode(ev);
    };
    EXPECT_EQ(run(true), "3:18");
    ev.RemoveVariable("extra");
    EXPECT_EQ(run(true), "fail E001");
    ev.Execute("extra = 'a'");
    EXPECT_EQ(run(true), run(false));
    ev.Execute("extra = 1.5");
    EXPECT_EQ(run(true), "5:13.00000000");
    CDataCursor other;
    ASSERT_EQ(other.Create("other(extra int, qty int)"), 0);
    ASSERT_TRUE(other.AppendBlank());
    other.Go(0);
    other.SetInt(0, 20);
    other.SetInt(1, 1);
    ev.SetObjectCursor(&other, "O");
    EXPECT_EQ(run(true), "3:41");
    ev.SetObjectCursor(&goods, "G");
    EXPECT_EQ(run(true), "5:13.00000000");
    EXPECT_EQ(run(false), "5:13.00000000");
}

}  // namespace
