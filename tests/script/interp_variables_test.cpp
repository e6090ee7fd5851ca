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

// An array keeps longs and empty elements four bytes each; the first value
// of another kind, or a request for an element's record, makes records of
// them all, with the same values.
TEST(InterpVariablesTest, ArraysOfLongsStayCompactUntilAnotherValue)
{
    CEvalArray array("a", 3);
    EXPECT_TRUE(array.IsCompact());
    EXPECT_EQ(array.GetAllocated(), 768);
    CEvalValue element;
    ASSERT_TRUE(array.Read(2, element));
    EXPECT_TRUE(element.IsEmpty());
    EXPECT_FALSE(array.Read(3, element));
    EXPECT_FALSE(array.Read(-1, element));

    // Longs of every size, growth with empty elements in between.
    EXPECT_FALSE(array.StoreLong(-1, 1));
    const int32_t longs[] = {0, 1, -1, 1000, INT32_MAX, INT32_MIN + 1};
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_TRUE(array.StoreLong(i * 200, longs[i])) << i;
    EXPECT_EQ(array.GetCount(), 1001);
    EXPECT_EQ(array.GetAllocated(), 1536);
    ASSERT_TRUE(array.StoreCompact(5, CEvalValue()));
    ASSERT_TRUE(array.StoreLong(40000, 9));
    EXPECT_EQ(array.GetCount(), 40001);
    EXPECT_EQ(array.GetAllocated() % 768, 0);
    EXPECT_TRUE(array.IsCompact());
    const auto expectValues = [&](const char* form) {
        for (int32_t i = 0; i < 6; ++i) {
            ASSERT_TRUE(array.Read(i * 200, element));
            EXPECT_EQ(Shown(element), Shown(CEvalValue::FromInt(longs[i]))) << form << " " << i;
        }
        for (int32_t i : {1, 5, 199, 39999}) {
            ASSERT_TRUE(array.Read(i, element));
            EXPECT_TRUE(element.IsEmpty()) << form << " " << i;
        }
        ASSERT_TRUE(array.Read(40000, element));
        EXPECT_EQ(Shown(element), "3:9") << form;
    };
    expectValues("compact");
    int32_t n = 0;
    EXPECT_TRUE(array.CompactLong(200, n));
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(array.CompactLong(1, n));

    // The one long the compact form cannot hold, and a text: records.
    EXPECT_FALSE(array.StoreLong(7, INT32_MIN));
    const CEvalValue text(CString("t"));
    EXPECT_FALSE(array.StoreCompact(7, text));
    EXPECT_TRUE(array.IsCompact());
    ASSERT_TRUE(array.Put(7, CEvalValue::FromInt(INT32_MIN)));
    EXPECT_FALSE(array.IsCompact());
    expectValues("general");
    ASSERT_TRUE(array.Read(7, element));
    EXPECT_EQ(element.GetType(), kEvalLong);
    EXPECT_EQ(element.m_value.i, INT32_MIN);
    ASSERT_TRUE(array.Put(8, text));
    EXPECT_STREQ(array.GetAt(8)->GetText(), "t");
    EXPECT_FALSE(array.StoreLong(9, 1));
    ASSERT_TRUE(array.Put(50000, CEvalValue::FromInt(3)));
    EXPECT_EQ(array.GetCount(), 50001);
    EXPECT_EQ(Shown(*array.GetAt(50000)), "3:3");

    // A record asked for turns the array general at once.
    CEvalArray other("b", 1);
    ASSERT_TRUE(other.StoreLong(0, 4));
    ASSERT_NE(other.GetAt(0), nullptr);
    EXPECT_FALSE(other.IsCompact());
    EXPECT_EQ(Shown(*other.GetAt(0)), "3:4");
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
