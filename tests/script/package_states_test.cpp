// What built-in packages keep in an evaluator: one object per type, made
// on the first ask, gone with the evaluator before its variables.
#include <gtest/gtest.h>

#include <string>

#include "interp_helpers.h"
#include "script/packagestates.h"
#include "support/alloc_fail.h"

namespace {

struct Noted {
    static std::string log;
};
std::string Noted::log;

struct FirstState {
    int calls = 0;
    ~FirstState() { Noted::log += "first;"; }
};

// Reads a variable of its evaluator as it goes: the variables are still there.
struct VariableReader {
    CEvaluate* ev = nullptr;
    ~VariableReader()
    {
        CEvalValue value;
        Noted::log += ev && ev->GetVariable("X", &value) ? "x seen;" : "x gone;";
    }
};

TEST(PackageStatesTest, OneStatePerTypeMadeOnFirstUseAndGoneFirst)
{
    Noted::log.clear();
    {
        CEvaluate ev;
        EXPECT_EQ(ev.PackageState<FirstState>().calls, 0);
        ev.PackageState<FirstState>().calls += 2;
        EXPECT_EQ(ev.PackageState<FirstState>().calls, 2);
        ev.PackageState<VariableReader>().ev = &ev;
        EXPECT_EQ(Eval(ev, "x = 5; x"), "3:5");

        CEvaluate other;
        EXPECT_EQ(other.PackageState<FirstState>().calls, 0);  // each evaluator its own
    }
    // "other" went first; the reader saw the variables still in place.
    EXPECT_EQ(Noted::log, "first;x seen;first;");
}

TEST(PackageStatesTest, TryGetAnswersNullWhenMemoryRunsOut)
{
    CEvalPackageStates states;
    EXPECT_EQ(states.Find<FirstState>(), nullptr);
    {
        testsupport::FailingAllocation fail(0);
        EXPECT_EQ(states.TryGet<FirstState>(), nullptr);
        EXPECT_TRUE(fail.Fired());
    }
    FirstState* made = states.TryGet<FirstState>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(states.Find<FirstState>(), made);
    EXPECT_EQ(&states.Get<FirstState>(), made);
    Noted::log.clear();
    states.Clear();
    EXPECT_EQ(Noted::log, "first;");
    EXPECT_EQ(states.Find<FirstState>(), nullptr);
}

}  // namespace
