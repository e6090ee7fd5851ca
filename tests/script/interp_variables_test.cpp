// Variable dictionaries and arrays.
#include <gtest/gtest.h>

#include "interp_helpers.h"
#include "script/variables.h"

namespace {

TEST(InterpVariablesTest, NamesIgnoreCase)
{
    CVariableDict dict;
    CEvalValue one = CEvalValue::FromInt(1);
    CEvalValue* v = dict.Set("Итог", &one);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(dict.Find("ИТОГ"), v);
    EXPECT_EQ(dict.Find("итог"), v);
    EXPECT_STREQ(v->GetName()->GetText(), "ИТОГ");
    EXPECT_EQ(dict.Find("ИТО"), nullptr);
    EXPECT_EQ(dict.Find("ИТОГИ"), nullptr);
    // A second Set assigns into the same variable; none clears it in place.
    CEvalValue two = CEvalValue::FromInt(2);
    EXPECT_EQ(dict.Set("итог", &two), v);
    EXPECT_EQ(Shown(*v), "3:2");
    EXPECT_EQ(dict.Set("ИТОГ", nullptr), v);
    EXPECT_TRUE(v->IsEmpty());
    EXPECT_TRUE(dict.Remove("Итог"));
    EXPECT_FALSE(dict.Remove("Итог"));
    EXPECT_EQ(dict.Find(nullptr), nullptr);
    EXPECT_EQ(dict.Add("", &one), nullptr);
}

TEST(InterpVariablesTest, ArraysGrowInSteps)
{
    CEvalArray small("a", 0);
    EXPECT_EQ(small.GetCount(), 1);
    CEvalArray array("a", 3);
    EXPECT_EQ(array.GetAllocated(), 768);
    EXPECT_EQ(array.GetAt(3), nullptr);
    EXPECT_EQ(array.GetAt(-1), nullptr);
    EXPECT_EQ(array.GetOrGrow(-1), nullptr);
    array.GetOrGrow(1)->SetString("keep");
    ASSERT_NE(array.GetOrGrow(1000), nullptr);
    EXPECT_EQ(array.GetCount(), 1001);
    EXPECT_EQ(array.GetAllocated(), 1536);
    EXPECT_STREQ(array.GetAt(1)->GetText(), "keep");
    EXPECT_TRUE(array.GetAt(999)->IsEmpty());
    ASSERT_NE(array.GetOrGrow(5), nullptr);
    EXPECT_EQ(array.GetCount(), 1001);

    CArrayDict dict;
    CEvalArray* x = dict.Add("Массив", 2);
    EXPECT_EQ(dict.Find("МАССИВ"), x);
    EXPECT_TRUE(dict.Remove("массив"));
    EXPECT_EQ(dict.Find("Массив"), nullptr);
}

TEST(InterpVariablesTest, EvaluatorScopes)
{
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "total"), "fail");  // reading before assigning
    EXPECT_TRUE(ev.SetVariableDouble("Total", 1.5));
    EXPECT_EQ(Eval(ev, "TOTAL * 2"), "5:3.00000000");
    EXPECT_TRUE(ev.SetVariableBool("flag", true));
    EXPECT_EQ(Var(ev, "FLAG"), "11:Истина");
    EXPECT_TRUE(ev.RemoveVariable("total"));
    EXPECT_EQ(Var(ev, "TOTAL"), "none");
    // A shared global dictionary stays with its owner.
    CVariableDict globals;
    {
        CEvaluate shared(&globals);
        shared.Evaluate("x = 1; PUBLIC x;");
    }
    ASSERT_NE(globals.Find("X"), nullptr);
    EXPECT_EQ(Shown(*globals.Find("X")), "3:1");
    // The reload flag of functions follows the variable.
    EXPECT_TRUE(ev.Evaluate("_ВСЕГДАЗАГРУЖАТЬФУНКЦИИ = 1"));
    EXPECT_TRUE(ev.m_reloadFunctions);
    EXPECT_TRUE(ev.Evaluate("_RELOADFUNCTIONS = FALSE"));
    EXPECT_FALSE(ev.m_reloadFunctions);
}

}  // namespace
