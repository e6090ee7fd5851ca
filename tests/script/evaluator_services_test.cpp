// Services the automation objects take from the evaluator: other variable
// and array dictionaries installed with an ownership mark, a user function
// called by name with an argument list, and the kept system error.
#include <gtest/gtest.h>

#include "interp_helpers.h"
#include "script/variables.h"

namespace {

TEST(EvaluatorServices, OtherDictionariesAreInstalledAndPutBack)
{
    CEvaluate ev;
    ASSERT_TRUE(ev.Execute("shared = 1"));
    CVariableDict* saved = ev.GetLocals();
    CArrayDict* savedArrays = ev.GetArrays();
    const bool owned = ev.LocalsOwned();
    const bool arraysOwned = ev.ArraysOwned();
    EXPECT_TRUE(owned);

    CVariableDict mine;
    CArrayDict myArrays;
    CEvalValue five;
    five.SetInt(5);
    mine.Add("MINE", &five);
    ev.SetVariables(&mine, false, false);
    ev.SetArrays(&myArrays, false, false);
    EXPECT_FALSE(ev.LocalsOwned());
    EXPECT_EQ(Eval(ev, "mine + 1"), "3:6");
    EXPECT_EQ(Eval(ev, "TYPE('shared')"), "30:U");
    ASSERT_TRUE(ev.Execute("made = 2; list[3] = 1"));
    EXPECT_NE(mine.Find("MADE"), nullptr);
    EXPECT_NE(myArrays.Find("LIST"), nullptr);

    // Put back as they were read: the evaluator owns its own again.
    ev.SetVariables(saved, owned, false);
    ev.SetArrays(savedArrays, arraysOwned, false);
    EXPECT_TRUE(ev.LocalsOwned());
    EXPECT_EQ(Eval(ev, "shared"), "3:1");
    EXPECT_EQ(Eval(ev, "TYPE('made')"), "30:U");

    // Null installs a new empty dictionary the evaluator owns; delete-old
    // frees an owned one.
    ev.SetVariables(nullptr, false, true);
    EXPECT_TRUE(ev.LocalsOwned());
    EXPECT_EQ(Eval(ev, "TYPE('shared')"), "30:U");
    auto* given = new CVariableDict;
    ev.SetVariables(given, true, true);
    EXPECT_TRUE(ev.LocalsOwned());
    EXPECT_EQ(ev.GetLocals(), given);  // freed with the evaluator
}

TEST(EvaluatorServices, CallFunctionByName)
{
    CEvaluate ev;
    ev.EnsureErrorLog();
    ASSERT_TRUE(ev.Execute("FUNCTION Add3(a, b, c) { RETURN a + b * 10 + c * 100; }"));
    CEvalValue one, two, three;
    one.SetInt(1);
    two.SetInt(2);
    three.SetInt(3);
    CEvalValue* args[] = {&one, &two, &three};
    CEvalValue out;
    ASSERT_TRUE(ev.CallFunctionByName("ADD3", args, 3, &out)) << LastText(ev);
    EXPECT_EQ(Shown(out), "3:321");
    EXPECT_FALSE(ev.CallFunctionByName("NOSUCH", args, 1, &out));
    EXPECT_EQ(LastCode(ev), "E002");
}

TEST(EvaluatorServices, SystemErrorIsKept)
{
    CEvaluate ev;
    EXPECT_EQ(ev.GetSystemErrorCode(), 0);
    EXPECT_FALSE(ev.SetSystemError(-2147024809, "Ошибка в параметрах."));
    EXPECT_EQ(ev.GetSystemErrorCode(), -2147024809);
    EXPECT_EQ(ev.GetSystemErrorText(), CString("Ошибка в параметрах."));
    ev.SetSystemError(0, nullptr);
    EXPECT_TRUE(ev.GetSystemErrorText().IsEmpty());
}

}  // namespace
