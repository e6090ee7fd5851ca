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

}  // namespace
