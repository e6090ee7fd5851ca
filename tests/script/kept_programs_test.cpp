// Texts run through the evaluator's kept programs: compiled on the first
// run, run again from the kept program. Every run must give what Evaluate
// gives for the same text in the same state: value, variables, messages
// and error variables; a changed text is compiled anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interp_helpers.h"
#include "script/keptprograms.h"
#include "script/tokens.h"

namespace {

// Value, last message code and error description after each of three runs
// of the text, the state set up by setup and changed between the runs by
// between.
std::string Runs(bool kept, const char* setup, const char* text, const char* between)
{
    CEvaluate ev;
    EXPECT_TRUE(ev.Execute(setup)) << setup;
    std::string out;
    for (int run = 0; run < 3; ++run) {
        CEvalValue value;
        const bool ok = kept ? ev.EvaluateKept(text, &value) : ev.Evaluate(text, &value);
        out += (ok ? Shown(value) : std::string("fail")) + " " + LastCode(ev) + " " + Var(ev, "_ERRORDESCRIPTION") +
               " " + Var(ev, "total") + " | ";
        ev.Execute(between);
    }
    return out;
}

TEST(KeptProgramsTest, RunsGiveWhatEvaluateGives)
{
    struct Case {
        const char* setup;
        const char* text;
        const char* between;
    };
    const Case cases[] = {
        {"total = 0; x = 2", "total = total + x; STR(total, 10, 2)", "x = x + 1"},
        {"total = ''; name = 'Товар'", "total = total + ALLTRIM(name) + ';'", "name = name + ' 1'"},
        {"x = 1", "IF (x > 1) { total = 'big'; } ELSE { total = 'small'; } total", "x = 5"},
        {"total = 0", "FOR (i = 0; i < 3; i += 1) total += i; total", "total = 10"},
        {"x = 1", "y = x * 2; y", "x = 'a'"},                         // a name changes its type
        {"x = 1", "total = undefinedname + 1", "undefinedname = 4"},  // a name that appears later
        {"x = 1", "total = NOSUCHFUNCTION(x)", "x = 2"},              // E002 on every run
        {"x = 1", "this is ( not a script", "x = 2"},                 // compile error on every run
        {"x = 1", "TRY { THROW 'bad'; } CATCH { total = 'caught'; } total", "x = 2"},
        {"x = 1", "FUNCTION F(n) { RETURN n * 10; } total = F(x)", "x = x + 1"},
        {"x = 1", "   ", "x = 2"},  // blank
        {"_ERROR = false; _ОШИБКАВЫПОЛНЕНИЯ = false", "_ERROR || _ОШИБКАВЫПОЛНЕНИЯ", "_ERROR = true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runs(true, c.setup, c.text, c.between), Runs(false, c.setup, c.text, c.between)) << c.text;
}

TEST(KeptProgramsTest, EachTextIsCompiledOnceAndChangedTextsAnew)
{
    CEvaluate ev;
    EXPECT_EQ(ev.GetKeptProgramCount(), 0u);
    ev.Execute("n = 0");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ev.EvaluateKept("n = n + 1"));
    EXPECT_EQ(ev.GetKeptProgramCount(), 1u);
    EXPECT_EQ(Var(ev, "n"), "3:5");
    // An edited text is another text: compiled and run as written now.
    EXPECT_TRUE(ev.EvaluateKept("n = n + 100"));
    EXPECT_EQ(ev.GetKeptProgramCount(), 2u);
    EXPECT_EQ(Var(ev, "n"), "3:105");
    // A text that does not compile is not kept, and fails every time.
    const int before = LogCount(ev);
    EXPECT_FALSE(ev.EvaluateKept("n = ("));
    EXPECT_FALSE(ev.EvaluateKept("n = ("));
    EXPECT_EQ(LogCount(ev), before + 2);
    EXPECT_EQ(ev.GetKeptProgramCount(), 2u);
    EXPECT_TRUE(ev.EvaluateKeptBool("n > 100"));
    EXPECT_FALSE(ev.EvaluateKeptBool("n > 1000"));
    EXPECT_FALSE(ev.EvaluateKeptBool("'text'"));
    EXPECT_TRUE(ev.EvaluateKeptBool(""));  // as EvaluateBool
}

TEST(KeptProgramsTest, FullStoreLetsTheLeastRecentlyUsedGo)
{
    CEvaluate ev;
    ev.Execute("n = 0");
    const std::string first = "n = n + 1";
    EXPECT_TRUE(ev.EvaluateKept(first.c_str()));
    for (size_t i = 0; i < CKeptPrograms::kCapacity + 20; ++i) {
        const std::string text = "m" + std::to_string(i) + " = " + std::to_string(i);
        EXPECT_TRUE(ev.EvaluateKept(text.c_str()));
        if (i % 10 == 0) {
            EXPECT_TRUE(ev.EvaluateKept(first.c_str()));  // used often: stays
        }
    }
    EXPECT_EQ(ev.GetKeptProgramCount(), CKeptPrograms::kCapacity);
    EXPECT_EQ(Var(ev, "n"), "3:16");
    EXPECT_EQ(Var(ev, "m147"), "3:147");
    // A text whose program went is compiled anew.
    EXPECT_TRUE(ev.EvaluateKept("m0 = 'again'"));
    EXPECT_EQ(Var(ev, "m0"), "30:again");
    EXPECT_EQ(ev.GetKeptProgramCount(), CKeptPrograms::kCapacity);
}

TEST(KeptProgramsTest, StoreKeepsTheRecentlyUsedAndRunningPrograms)
{
    CEvaluate ev;
    CKeptPrograms store;
    auto add = [&](const std::string& text) {
        auto program = std::make_unique<CEvalProgram>();
        EXPECT_TRUE(ev.Compile(text.c_str(), program.get()));
        return &store.Add(text, std::move(program));
    };
    CKeptPrograms::Kept* running = add("a = 1");
    running->program->m_activeRuns = 1;  // as while it runs
    add("b = 1");
    for (size_t i = 2; i < CKeptPrograms::kCapacity; ++i)
        add("c = " + std::to_string(i));
    EXPECT_EQ(store.GetCount(), CKeptPrograms::kCapacity);
    EXPECT_NE(store.Find("b = 1"), nullptr);  // now the most recently used
    add("d = 1");
    add("e = 1");
    EXPECT_EQ(store.GetCount(), CKeptPrograms::kCapacity);
    EXPECT_EQ(store.Find("a = 1"), running);  // running: stays
    EXPECT_NE(store.Find("b = 1"), nullptr);
    EXPECT_EQ(store.Find("c = 2"), nullptr);  // the two least recently used went
    EXPECT_EQ(store.Find("c = 3"), nullptr);
    EXPECT_NE(store.Find("c = 4"), nullptr);
    EXPECT_STREQ(store.Find("e = 1")->text.c_str(), "e = 1");
    running->program->m_activeRuns = 0;
}

}  // namespace

namespace {

// The error variables a built-in call resets, as "code|key|description".
std::string ErrorVariables(CEvaluate& ev)
{
    return Var(ev, "_ERRORCODE") + "|" + Var(ev, "_ERRORKEY") + "|" + Var(ev, "_ERRORDESCRIPTION") + "|" +
           Var(ev, "_RESPONSECODE");
}

TEST(KeptProgramsTest, ErrorVariablesAreResetAfterEveryBuiltIn)
{
    CEvaluate ev;
    const std::string reset = "3:0|30:|30:Нет ошибок|3:-1";
    EXPECT_TRUE(ev.EvaluateKept("x = ALLTRIM(' a ')"));
    EXPECT_EQ(ErrorVariables(ev), reset);
    EXPECT_FALSE(ev.EvaluateKept("x = NOSUCHFUNCTION(1)"));
    EXPECT_NE(ErrorVariables(ev), reset);
    EXPECT_TRUE(ev.EvaluateKept("x = ALLTRIM(' a ')"));
    EXPECT_EQ(ErrorVariables(ev), reset);
    // A script's own values, a removed variable, new dictionaries: the
    // next built-in call resets them all the same.
    EXPECT_TRUE(ev.Execute("_ERRORKEY = 'mine'; _RESPONSECODE = 200"));
    EXPECT_TRUE(ev.EvaluateKept("x = ALLTRIM(' a ')"));
    EXPECT_EQ(ErrorVariables(ev), reset);
    ev.RemoveVariable("_ERRORDESCRIPTION");
    EXPECT_TRUE(ev.EvaluateKept("x = ALLTRIM(' a ')"));
    EXPECT_EQ(ErrorVariables(ev), reset);
    ev.ResetVariables();
    EXPECT_TRUE(ev.EvaluateKept("x = ALLTRIM(' a ')"));
    EXPECT_EQ(ErrorVariables(ev), reset);
    EXPECT_EQ(Var(ev, "x"), "30:a");
    // Values near the reset ones (another type, a longer text) are reset.
    for (const char* near : {"_ERRORCODE = 0.0", "_ERRORCODE = '0'", "_ERRORKEY = ' '",
                             "_ERRORDESCRIPTION = 'Нет ошибок '", "_RESPONSECODE = -1.0"}) {
        EXPECT_TRUE(ev.Execute(near));
        EXPECT_TRUE(ev.EvaluateKept("x = ALLTRIM(' a ')"));
        EXPECT_EQ(ErrorVariables(ev), reset) << near;
    }
}

TEST(KeptProgramsTest, AnErrorVariableSetAfterABuiltInKeepsItsValue)
{
    // The reset a built-in leaves pending comes before the script's own
    // assignment, on every run of the kept program.
    CEvaluate ev;
    const char* text = "x = ALLTRIM(' a '); _ERRORKEY = 'mine'; _ERRORCODE = x + '!'; _ERRORCODE";
    for (int run = 0; run < 3; ++run) {
        CEvalValue value;
        EXPECT_TRUE(ev.EvaluateKept(text, &value));
        EXPECT_EQ(Shown(value), "30:a!") << run;
        EXPECT_EQ(ErrorVariables(ev), "30:a!|30:mine|30:Нет ошибок|3:-1") << run;
    }
    // The reload flag is still noted when a kept program sets it.
    EXPECT_TRUE(ev.EvaluateKept("_RELOADFUNCTIONS = true"));
    EXPECT_TRUE(ev.EvaluateKept("_RELOADFUNCTIONS = true"));
    EXPECT_EQ(Var(ev, "_RELOADFUNCTIONS"), "11:Истина");
}

TEST(KeptProgramsTest, VariableFlagsReadAsTheirTextsEvaluate)
{
    const char* const setups[] = {
        "_ERROR = true", "_ERROR = false", "_ERROR = 1",      "_ERROR = 0",
        "_ERROR = 0.5",  "_ERROR = 'yes'", "_ERROR = DATE()", "x = 1",  // the last: no such variable
    };
    for (const char* setup : setups) {
        CEvaluate flag;
        CEvaluate text;
        EXPECT_TRUE(flag.Execute(setup));
        EXPECT_TRUE(text.Execute(setup));
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(flag.EvaluateVariableBool("_ERROR"), text.EvaluateKeptBool("_ERROR")) << setup;
            EXPECT_EQ(LastCode(flag), LastCode(text)) << setup;
        }
    }
    CEvaluate ev;
    EXPECT_TRUE(ev.EvaluateVariableBool(""));  // as EvaluateKeptBool
}

}  // namespace
