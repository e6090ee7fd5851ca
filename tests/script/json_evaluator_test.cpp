// The JSON import through the evaluator: values become script variables,
// row scripts and field expressions run in the evaluator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/json.h"
#include "core/tables/table.h"
#include "interp_helpers.h"
#include "script/evaluate.h"
#include "script/json_evaluator.h"
#include "script/variables.h"

namespace {

std::vector<std::string> Column(CTable& t, int field)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.GetRecCount(); ++i) {
        t.Go(i);
        out.push_back(t.GetFieldText(field).GetText());
    }
    return out;
}

}  // namespace

TEST(JsonEvaluatorTest, ImportSetsVariablesAndRunsTheRowScript)
{
    CEvaluate ev;
    CJsonScriptEvaluator json(ev);
    CTable t;
    ASSERT_EQ(t.Create("rows(name text, qty text, n int)", true), 0);
    ev.Execute("N = 0; SEEN = ''");
    // The row script runs as each row begins; fields take the variables of
    // their names when the row ends.
    const char* text = "{\"items\": [{\"name\": \"Анна\", \"qty\": 2}, {\"name\": \"Борис\", \"qty\": 5}],"
                       " \"total-sum\": 7}";
    ASSERT_TRUE(JsonImport(&t, text, "N = N + 1; SEEN = SEEN + '|'", nullptr, "items", nullptr, &json))
        << JsonLastError();
    ASSERT_EQ(t.GetRecCount(), 2);
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"Анна", "Борис"}));
    EXPECT_EQ(Column(t, 1), (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(Column(t, 2), (std::vector<std::string>{"1", "2"}));
    // Every value is a script variable, "-" and ":" of keys made "_".
    EXPECT_EQ(Eval(ev, "NAME + ':' + QTY"), "30:Борис:5");
    EXPECT_EQ(Eval(ev, "TOTAL_SUM"), "30:7");
    EXPECT_EQ(Var(ev, "SEEN"), "30:||");

    // A field expression computes every stored value in the evaluator.
    CTable u;
    ASSERT_EQ(u.Create("rows(name text)", true), 0);
    ASSERT_TRUE(JsonImport(&u, "{\"name\": \"abc\"}", nullptr, "FieldName + '=' + FieldValue + '!'", nullptr, nullptr,
                           &json, "root"));
    EXPECT_EQ(Column(u, 0), (std::vector<std::string>{"name=abc!"}));
    // A failing expression or script is the evaluator's own message.
    CEvalValue result;
    EXPECT_FALSE(json.Evaluate("NOSUCH", result));
    EXPECT_EQ(LastCode(ev), "E001");
    EXPECT_FALSE(json.Execute("x = "));
}

TEST(JsonEvaluatorTest, DictionaryViewsOfTheVariables)
{
    CVariableDict globals;
    CEvaluate ev(&globals);
    CJsonScriptEvaluator json(ev);
    CEvalValue g;
    g.SetInt(3);
    globals.Set("G", &g);
    ev.Execute("L = 1");
    // Names are found as scripts find them and set as a script assigns
    // them: an existing global changes, a new name is a current variable.
    // Clear empties the current variables only.
    ASSERT_NE(json.FindVariable("g"), nullptr);
    EXPECT_EQ(Shown(*json.FindVariable("l")), "3:1");
    EXPECT_TRUE(json.SetVariable("g", MakeNamedText("g", "changed")));
    EXPECT_EQ(Shown(*globals.Find("G")), "30:changed");
    EXPECT_TRUE(json.SetVariable("fresh", MakeNamedText("fresh", "new")));
    EXPECT_EQ(globals.Find("FRESH"), nullptr);
    EXPECT_EQ(Var(ev, "FRESH"), "30:new");
    json.Clear();
    EXPECT_EQ(json.FindVariable("L"), nullptr);
    EXPECT_EQ(json.FindVariable("FRESH"), nullptr);
    EXPECT_EQ(Var(ev, "G"), "30:changed");

    // JsonParseObject into the evaluator's current variables.
    CJsonVariables locals(ev.GetLocals());
    ASSERT_TRUE(JsonParseObject(&locals, "{\"a\": 5, \"b\": {\"x\": [1, 2]}, \"Имя\": \"Ёж\"}"));
    EXPECT_EQ(Eval(ev, "A + '|' + B + '|' + имя"), "30:5|{\"x\": [1, 2]}|Ёж");
}
