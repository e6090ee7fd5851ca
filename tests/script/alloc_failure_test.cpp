// Allocations that fail inside the evaluator: every failure point of a
// script's compilation and run is taken in turn (tests/support/alloc_fail.h),
// and each must end in a failed evaluation or the right value, never a
// wrong value, a crash or a leak, and leave an evaluator that works.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interp_helpers.h"
#include "support/alloc_fail.h"

namespace {

struct Outcome {
    std::string shown;  // the value, or "fail"
    std::string code;   // the last message's code ("" for none)
    std::string text;   // and its text
    // Every message of the run, code and text: a built-in's own message
    // comes before the E003 its failure adds.
    std::vector<std::pair<std::string, std::string>> messages;
};

// Runs the text once for every allocation it makes, that allocation
// failing, on a fresh evaluator each time; the last run (no failure left)
// comes last. Each evaluator must evaluate "1 + 2" afterwards.
std::vector<Outcome> EveryFailure(const char* text, void (*prepare)(CEvaluate&) = nullptr)
{
    std::vector<Outcome> outcomes;
    for (int n = 0; n < 5000; ++n) {
        CEvaluate ev;
        if (prepare)
            prepare(ev);
        bool fired = false;
        Outcome outcome;
        {
            testsupport::FailingAllocation fail(n);
            outcome.shown = Eval(ev, text);
            fired = fail.Fired();
        }
        outcome.code = LastCode(ev);
        outcome.text = LastText(ev);
        if (CErrorLog* log = ev.GetErrorLog())
            for (int i = 0; i < log->GetCount(); ++i)
                outcome.messages.emplace_back(log->GetAt(i)->code.GetText(), log->GetAt(i)->text.GetText());
        EXPECT_EQ(Eval(ev, "1 + 2"), "3:3") << "after failure " << n;
        outcomes.push_back(outcome);
        if (!fired)
            return outcomes;
    }
    ADD_FAILURE() << "the text never ran without a failure";
    return outcomes;
}

// Whether one outcome has a message with the code and text.
bool Seen(const std::vector<Outcome>& outcomes, const std::string& code, const std::string& text)
{
    for (const Outcome& o : outcomes)
        for (const auto& [c, t] : o.messages)
            if (c == code && t == text)
                return true;
    return false;
}

TEST(AllocFailureTest, EachFailurePointOfARunEndsCleanly)
{
    const char* script = "FUNCTION twice(n) { RETURN n * 2; } "
                         "s = ''; "
                         "FOR (i = 0; i < 3; i += 1) { a[i] = twice(i); s += STR(a[i], 2); } "
                         "TRY { THROW 1; } CATCH (e) { s += 'c'; } "
                         "LEFT(s + ALLTRIM('  x '), 10)";
    const std::vector<Outcome> outcomes = EveryFailure(script);
    ASSERT_GT(outcomes.size(), 10u);
    const std::string expected = Eval(*std::make_unique<CEvaluate>(), script);
    ASSERT_NE(expected, "fail");
    EXPECT_EQ(outcomes.back().shown, expected);
    size_t failed = 0;
    for (size_t n = 0; n + 1 < outcomes.size(); ++n) {
        // A failure never passes for a value, and never a different one.
        if (outcomes[n].shown != expected) {
            EXPECT_EQ(outcomes[n].shown, "fail") << n;
            ++failed;
        }
    }
    EXPECT_GT(failed, 0u);
    // The compiler reports its lack of memory as F003.
    EXPECT_EQ(outcomes.front().shown, "fail");
    EXPECT_EQ(outcomes.front().code, "F003");
}

TEST(AllocFailureTest, BuiltInsReportF003WhenTheirObjectsCannotBeMade)
{
    // THREAD's evaluator or task.
    EXPECT_TRUE(Seen(EveryFailure("THREAD('x = 1', 1)"), "F003", "Недостаточно памяти 'funcTHREAD( )'")) << "THREAD";
    // A saved state that cannot be made is a false result, not a failure.
    const std::vector<Outcome> saves = EveryFailure("EVALUATESAVE()");
    bool falseSeen = false;
    for (const Outcome& o : saves)
        falseSeen = falseSeen || o.shown == "11:Ложь";
    EXPECT_TRUE(falseSeen);
    EXPECT_EQ(saves.back().shown, "11:Истина");
}

}  // namespace
