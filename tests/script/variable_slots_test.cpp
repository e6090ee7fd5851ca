// Variables set again and again through kept slots: every write must land
// where SetVariable would put it, also after a name was removed, the
// variables were replaced, or a script made a name local.
#include <gtest/gtest.h>

#include <string>

#include "interp_helpers.h"
#include "script/variableslots.h"

namespace {

void SetAll(CEvaluate& ev, CVariableSlots& slots, int round)
{
    for (size_t i = 0; i < slots.GetCount(); ++i) {
        CEvalValue v;
        v.SetInt(round * 10 + static_cast<int>(i));
        slots.Set(ev, i, v);
    }
}

TEST(VariableSlotsTest, WritesLandWhereSetVariableWould)
{
    CEvaluate ev;
    CVariableSlots slots({"A", "Б", "_RELOADFUNCTIONS"});
    SetAll(ev, slots, 1);
    EXPECT_EQ(Eval(ev, "A + Б"), "3:21");
    SetAll(ev, slots, 2);  // now in place
    EXPECT_EQ(Eval(ev, "A + Б"), "3:41");
    // A script's own assignment and a later slot write see each other.
    EXPECT_TRUE(ev.Execute("a = a + 100"));
    EXPECT_EQ(Var(ev, "a"), "3:120");
    SetAll(ev, slots, 3);
    EXPECT_EQ(Var(ev, "a"), "3:30");
    // A removed name comes back as a new variable.
    ev.RemoveVariable("Б");
    SetAll(ev, slots, 4);
    EXPECT_EQ(Var(ev, "Б"), "3:41");
    SetAll(ev, slots, 5);
    EXPECT_EQ(Var(ev, "Б"), "3:51");
    // New dictionaries.
    ev.ResetVariables();
    SetAll(ev, slots, 6);
    EXPECT_EQ(Eval(ev, "A + Б"), "3:121");
    // Another evaluator.
    CEvaluate other;
    SetAll(other, slots, 7);
    EXPECT_EQ(Eval(other, "A + Б"), "3:141");
    EXPECT_EQ(Var(ev, "a"), "3:60");
}

TEST(VariableSlotsTest, AFunctionsLocalNameTakesTheWrite)
{
    // Inside a function's run a name of its scope hides the global one, as
    // for SetVariable.
    CEvaluate ev;
    CVariableSlots slots({"X"});
    CEvalValue v;
    v.SetInt(1);
    slots.Set(ev, 0, v);
    slots.Set(ev, 0, v);
    CEvaluate reference;
    reference.SetVariable("X", &v);
    reference.SetVariable("X", &v);
    const char* script = "FUNCTION F() { LOCAL x; x = 5; RETURN x; } F() * 10 + x";
    EXPECT_EQ(Eval(ev, script), Eval(reference, script));
}

TEST(VariableSlotsTest, ReadsAndInPlaceWritesFollowTheNames)
{
    CEvaluate ev;
    CVariableSlots slots({"A", "_ERRORKEY"});
    // Nothing to read or write in place before the variable exists and Set
    // has found it.
    EXPECT_EQ(slots.Get(ev, 0), nullptr);
    EXPECT_EQ(slots.Place(ev, 0), nullptr);
    EXPECT_TRUE(ev.Execute("a = 5"));
    ASSERT_NE(slots.Get(ev, 0), nullptr);
    EXPECT_EQ(Shown(*slots.Get(ev, 0)), "3:5");
    EXPECT_TRUE(ev.Execute("a = 'five'"));
    EXPECT_EQ(Shown(*slots.Get(ev, 0)), "30:five");
    CEvalValue v;
    v.SetInt(7);
    slots.Set(ev, 0, v);
    ASSERT_NE(slots.Place(ev, 0), nullptr);
    slots.Place(ev, 0)->SetInt(8);
    EXPECT_EQ(Var(ev, "a"), "3:8");
    // Gone, replaced or made anew: found again, or nothing.
    ev.RemoveVariable("A");
    EXPECT_EQ(slots.Place(ev, 0), nullptr);
    EXPECT_EQ(slots.Get(ev, 0), nullptr);
    EXPECT_TRUE(ev.Execute("a = 9"));
    EXPECT_EQ(Shown(*slots.Get(ev, 0)), "3:9");
    ev.ResetVariables();
    EXPECT_EQ(slots.Get(ev, 0), nullptr);
    // An error variable is read after the reset a built-in left pending.
    EXPECT_TRUE(ev.Execute("_ERRORKEY = 'mine'"));
    EXPECT_EQ(Shown(*slots.Get(ev, 1)), "30:mine");
    EXPECT_TRUE(ev.EvaluateKept("x = ALLTRIM(' a ')"));
    EXPECT_EQ(Shown(*slots.Get(ev, 1)), "30:");
}

TEST(VariableSlotsTest, ManyFlagNamesReadAsTheirTexts)
{
    // More names than the evaluator keeps found: the rest are read by name.
    CEvaluate ev;
    std::string setup;
    for (int i = 0; i < 40; ++i)
        setup += "f" + std::to_string(i) + " = " + (i % 3 == 0 ? "true" : "false") + "; ";
    EXPECT_TRUE(ev.Execute(setup.c_str()));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i) {
            const std::string name = "F" + std::to_string(i);
            EXPECT_EQ(ev.EvaluateVariableBool(name.c_str()), i % 3 == 0) << name;
        }
        EXPECT_TRUE(ev.Execute("f1 = true; f3 = false"));
        EXPECT_TRUE(ev.EvaluateVariableBool("F1"));
        EXPECT_FALSE(ev.EvaluateVariableBool("F3"));
        EXPECT_TRUE(ev.Execute("f1 = false; f3 = true"));
    }
}

}  // namespace
