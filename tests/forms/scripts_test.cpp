// Scripts found along an object's chain, loaded once, run with their
// arguments bound; function libraries.
#include "forms/scriptdepo.h"

#include "core/value/evalvalue.h"
#include "forms/functionslibs.h"
#include "forms/metadata.h"
#include "forms_fixture.h"
#include "script/evaluate.h"
#include "script/variables.h"

namespace {

using ScriptsPg = FormsPg;

CEvalValue Int(int32_t v)
{
    CEvalValue value;
    value.SetInt(v);
    return value;
}

std::string Text(const CEvalValue& v)
{
    CString out;
    v.Format(out);
    return out.GetText();
}

TEST_F(ScriptsPg, TheNearestDefinitionWinsWithoutRegardToCase)
{
    AddObjectRow("BASE", "", 0, "");
    AddObjectRow("CHILD", "BASE", 0, "");
    AddObjectRow("OTHER", "BASE", 0, "");
    AddScriptRow("BASE", "EVENT_CLICK", "'base'");
    AddScriptRow("BASE", "EVENT_INIT", "'base init'");
    AddScriptRow("CHILD", "EVENT_CLICK", "'child'");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    ASSERT_NE(metadata.AddObject("CHILD", "Win1"), nullptr);
    ASSERT_NE(metadata.AddObject("OTHER", "Win2"), nullptr);
    CScriptDepo* scripts = metadata.GetScriptDepo();

    ScriptRecord* click = scripts->FindOrLoadScript("Win1", "event_click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(Str(click->text), "'child'");
    EXPECT_EQ(Str(scripts->FindOrLoadScript("WIN1", "Event_Init")->text), "'base init'");
    EXPECT_EQ(Str(scripts->FindOrLoadScript("Win2", "EVENT_CLICK")->text), "'base'");
    // Cached where it was found: the owner alone does not have it.
    EXPECT_EQ(scripts->FindScript("Win1", "EVENT_CLICK", true), nullptr);
    EXPECT_EQ(scripts->FindScript("child", "Event_Click", true), click);

    // A script nowhere in the chain runs nothing, is true, and is asked for
    // once.
    CEvaluate e;
    int64_t mark = FormsQueryCount();
    EXPECT_TRUE(scripts->RunScript("Win1", "EVENT_NONE", &e, nullptr, nullptr, nullptr));
    EXPECT_EQ(QueriesSince(mark), 2);  // CHILD, then BASE
    mark = FormsQueryCount();
    EXPECT_TRUE(scripts->RunScript("Win1", "EVENT_NONE", &e, nullptr, nullptr, nullptr));
    EXPECT_TRUE(scripts->RunScript("Win2", "EVENT_NONE", &e, nullptr, nullptr, nullptr));
    // The empty script cached at BASE serves every descendant.
    EXPECT_EQ(QueriesSince(mark), 0);
    EXPECT_NE(scripts->FindScript("BASE", "EVENT_NONE", true), nullptr);
}

TEST_F(ScriptsPg, BadNamesFailedQueriesAndApostrophes)
{
    AddObjectRow("O'K", "", 0, "");
    AddScriptRow("O'K", "EV'T", "'found'");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    ASSERT_NE(metadata.AddObject("O'K", "W"), nullptr);
    CScriptDepo* scripts = metadata.GetScriptDepo();
    const int64_t mark = FormsQueryCount();
    EXPECT_EQ(scripts->FindOrLoadScript("", "X"), nullptr);
    EXPECT_EQ(scripts->FindOrLoadScript("W", nullptr), nullptr);
    EXPECT_EQ(scripts->LoadScript(" ", "X"), nullptr);
    EXPECT_EQ(QueriesSince(mark), 0);
    ASSERT_NE(scripts->FindOrLoadScript("W", "EV'T"), nullptr);
    EXPECT_EQ(Str(scripts->FindOrLoadScript("W", "EV'T")->text), "'found'");

    // A failed query caches nothing.
    Sql("ALTER TABLE scriptdepository RENAME TO scriptdepository_away");
    EXPECT_EQ(scripts->FindOrLoadScript("W", "EVENT_A"), nullptr);
    CEvaluate e;
    EXPECT_FALSE(scripts->RunScript("W", "EVENT_A", &e, nullptr, nullptr, nullptr));
    Sql("ALTER TABLE scriptdepository_away RENAME TO scriptdepository");
    AddScriptRow("O'K", "EVENT_A", "'later'");
    ASSERT_NE(scripts->FindOrLoadScript("W", "EVENT_A"), nullptr);
    EXPECT_EQ(Str(scripts->FindOrLoadScript("W", "EVENT_A")->text), "'later'");

    // No data source: nothing loads, so nothing runs.
    CMetaData unbound(nullptr, "T01", 0, 0);
    EXPECT_EQ(unbound.GetScriptDepo()->LoadScript("W", "EVENT_A"), nullptr);
    EXPECT_FALSE(unbound.GetScriptDepo()->RunScript("W", "EVENT_A", &e, nullptr, nullptr, nullptr));
}

TEST_F(ScriptsPg, AddScriptKeepsTheFirstAndReadsItsParameterNames)
{
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    CScriptDepo* scripts = metadata.GetScriptDepo();
    ScriptRecord* first = scripts->AddScript("F", "M", "1", "a, b;Сумма_1 #x.y @z");
    ASSERT_NE(first, nullptr);
    std::vector<std::string> names;
    for (const CString& n : first->parameters)
        names.push_back(n.GetText());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "Сумма_1", "#x.y", "@z"}));
    EXPECT_EQ(scripts->AddScript("f", "m", "2", ""), nullptr);
    EXPECT_EQ(Str(scripts->FindScript("F", "M", true)->text), "1");
}

TEST_F(ScriptsPg, RunScriptBindsArgumentsAndRestoresTheEvaluator)
{
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    CScriptDepo* scripts = metadata.GetScriptDepo();
    ASSERT_NE(scripts->AddScript("F", "SUM", "a + b * 10", "a, b"), nullptr);
    ASSERT_NE(scripts->AddScript("F", "FLAGS", "IIF(b, 1, 2)", "a, b"), nullptr);
    ASSERT_NE(scripts->AddScript("F", "NAMED", "extra_one + a", "a"), nullptr);
    ASSERT_NE(scripts->AddScript("F", "FAILS", "1 +", "a"), nullptr);
    ASSERT_NE(scripts->AddScript("F", "BLANK", "  ", "a"), nullptr);

    CEvaluate e;
    e.GetLocals()->Set("KEEP", nullptr);
    const CEvalValue one = Int(1), two = Int(2), three = Int(3), fifty = Int(50);
    CEvalValue result;

    // Two unnamed values bind a and b in order.
    ScriptArguments named{{CString(), &one}, {CString(), &two}};
    ASSERT_TRUE(scripts->RunScript("F", "SUM", &e, &named, &result, nullptr));
    EXPECT_EQ(Text(result), "21");
    // Unnamed ones, then the extra list, take the parameters in order.
    ScriptArguments first{{CString(), &three}};
    ScriptArguments extra{{CString(), &two}};
    ASSERT_TRUE(scripts->RunScript("F", "SUM", &e, &first, &result, &extra));
    EXPECT_EQ(Text(result), "23");
    // A third value finds no parameter: the call fails before running.
    ScriptArguments third{{CString(), &three}};
    EXPECT_FALSE(scripts->RunScript("F", "SUM", &e, &named, &result, &third));
    EXPECT_EQ(e.GetSavedStateCount(), 0);
    // An extra entry without a value only moves on.
    ScriptArguments gap{{CString(), nullptr}, {CString(), &two}};
    ScriptArguments none;
    ASSERT_TRUE(scripts->RunScript("F", "SUM", &e, &none, &result, &gap));
    EXPECT_EQ(Text(result), "20");  // a stays false (0), b = 2

    // Declared parameters start as logical false.
    ASSERT_TRUE(scripts->RunScript("F", "FLAGS", &e, &none, &result, nullptr));
    EXPECT_EQ(Text(result), "2");
    // A named entry that is no parameter still becomes a local variable.
    ScriptArguments byName{{CString("extra_one"), &fifty}, {CString("A"), &one}};
    ASSERT_TRUE(scripts->RunScript("F", "NAMED", &e, &byName, &result, nullptr));
    EXPECT_EQ(Text(result), "51");

    // Without a named list nothing is bound.
    EXPECT_FALSE(scripts->RunScript("F", "SUM", &e, nullptr, &result, nullptr));
    // A blank script is true and runs nothing; a failing one is false.
    EXPECT_TRUE(scripts->RunScript("F", "BLANK", &e, &named, &result, nullptr));
    EXPECT_FALSE(scripts->RunScript("F", "FAILS", &e, &named, &result, nullptr));
    EXPECT_FALSE(scripts->RunScript("F", "SUM", nullptr, &named, &result, nullptr));

    // The caller's variables are back, the script's are gone.
    EXPECT_EQ(e.GetSavedStateCount(), 0);
    EXPECT_NE(e.GetLocals()->Find("KEEP"), nullptr);
    EXPECT_EQ(e.GetLocals()->Find("A"), nullptr);
    EXPECT_EQ(e.GetLocals()->Find("EXTRA_ONE"), nullptr);
}

TEST_F(ScriptsPg, FunctionLibrariesLoadOnceAndReloadInPlace)
{
    // The library's alias differs from its name: the alias names it, as in
    // a call ALIAS.FUNCTION.
    Sql("INSERT INTO sprfunctionslib (code, alias, name) VALUES ('L1', 'TOOLS', 'Tools of the shop')");
    Sql("INSERT INTO sprfunctionslib (code, alias, name) VALUES ('L2', 'O''NEIL', 'quoted')");
    Sql("INSERT INTO specfunctionslib (code, name) VALUES ('L1', 'Twice'), ('L2', 'Q')");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    CFunctionsLibs* libs = metadata.GetFunctionsLibs();

    int64_t mark = FormsQueryCount();
    EXPECT_TRUE(libs->LoadLibrary("tools", false));
    EXPECT_EQ(QueriesSince(mark), 1);
    EXPECT_TRUE(libs->HasFunction("TOOLS", "TWICE", false));
    EXPECT_FALSE(libs->HasFunction("Tools of the shop", "TWICE", false));
    mark = FormsQueryCount();
    EXPECT_TRUE(libs->LoadLibrary("TOOLS", false));
    EXPECT_EQ(QueriesSince(mark), 0);
    EXPECT_FALSE(libs->HasFunction("TOOLS", "HALF", false));
    EXPECT_EQ(QueriesSince(mark), 0);

    // A function added later is found by reloading in place.
    Sql("INSERT INTO specfunctionslib (code, name) VALUES ('L1', 'Half')");
    EXPECT_TRUE(libs->HasFunction("TOOLS", "HALF", true));
    EXPECT_TRUE(libs->LoadLibrary("O'Neil", false));
    EXPECT_TRUE(libs->HasFunction("o'neil", "q", false));
    EXPECT_TRUE(libs->LoadLibrary("TOOLS", true));
    ASSERT_EQ(libs->GetCount(), 2);
    EXPECT_TRUE(libs->GetAt(0)->IsNamed("Tools"));
    EXPECT_EQ(libs->GetAt(0)->GetFunctionCount(), 2);

    // Unknown libraries: added when asked to load (an empty one counts).
    EXPECT_FALSE(libs->HasFunction("NONE", "X", false));
    EXPECT_EQ(libs->GetCount(), 2);
    EXPECT_FALSE(libs->HasFunction("NONE", "X", true));
    EXPECT_EQ(libs->GetCount(), 3);
    EXPECT_TRUE(libs->LoadLibrary("NONE", false));

    // The evaluator reaches the functions listed under the same name.
    Sql("UPDATE specfunctionslib SET description_ = 'Twice(x)', text_ = 'RETURN 2 * x' WHERE name = 'Twice'");
    CEvaluate e;
    e.m_database = m_source->GetDatabase();
    CEvalValue result;
    ASSERT_TRUE(e.Evaluate("TOOLS.TWICE(21)", &result));
    EXPECT_EQ(Text(result), "42");
}

}  // namespace
