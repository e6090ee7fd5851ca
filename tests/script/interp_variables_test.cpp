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

TEST(InterpVariablesTest, ManyNamesFoundIgnoringCase)
{
    // Enough names, added out of order, for lookups to go down both sides
    // of the tree; prefixes of a name and longer names are different names.
    const char* names[] = {"m", "b", "x", "a", "Итог", "итоги", "_z", "ab", "abc", "Ё", "c1", "c10", "c2", "Я"};
    CVariableDict dict;
    int n = 0;
    for (const char* name : names) {
        CEvalValue value = CEvalValue::FromInt(++n);
        ASSERT_NE(dict.Set(name, &value), nullptr) << name;
    }
    EXPECT_EQ(dict.GetCount(), n);
    const struct {
        const char* name;
        const char* shown;  // "none" when absent
    } lookups[] = {
        {"M", "3:1"},      {"B", "3:2"},    {"X", "3:3"},     {"A", "3:4"},   {"ИТОГ", "3:5"},
        {"Итоги", "3:6"},  {"_Z", "3:7"},   {"AB", "3:8"},    {"aBc", "3:9"}, {"ё", "3:10"},
        {"C1", "3:11"},    {"c10", "3:12"}, {"C2", "3:13"},   {"я", "3:14"},  {"abcd", "none"},
        {"итого", "none"}, {"c", "none"},   {"c100", "none"}, {"z", "none"},  {"", "none"},
    };
    for (const auto& l : lookups) {
        const CEvalValue* found = dict.Find(l.name);
        EXPECT_EQ(found ? Shown(*found) : std::string("none"), l.shown) << l.name;
    }
    EXPECT_TRUE(dict.Remove("ab"));
    EXPECT_EQ(dict.Find("AB"), nullptr);
    EXPECT_NE(dict.Find("ABC"), nullptr);
    EXPECT_EQ(dict.GetCount(), n - 1);
    dict.Reset();
    EXPECT_EQ(dict.GetCount(), 0);
    EXPECT_EQ(dict.Find("m"), nullptr);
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

    // Past a megabyte the elements move to a big block and keep growing
    // there: values (a shared text among them) stay, new elements are empty.
    array.GetOrGrow(1000)->SetDouble(7);
    for (int32_t last : {40000, 40001, 200000}) {
        ASSERT_NE(array.GetOrGrow(last), nullptr) << last;
        EXPECT_STREQ(array.GetAt(1)->GetText(), "keep");
        EXPECT_EQ(array.GetAt(1000)->AsDouble(), 7.0);
        EXPECT_TRUE(array.GetAt(last)->IsEmpty());
        EXPECT_TRUE(array.GetAt(last - 700)->IsEmpty());
        array.GetAt(last)->SetString("end");
    }
    EXPECT_EQ(array.GetAllocated() % 768, 0);
    EXPECT_STREQ(array.GetAt(40001)->GetText(), "end");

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
