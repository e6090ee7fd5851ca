// Scripts driving automation objects: CREATEOBJECT, member reads, calls and
// assignments, argument order, by-reference arguments, and the reports of
// failures (E013, E014, E015 and the OLE error variables).
#include <gtest/gtest.h>

#include <string>

#include "interp_helpers.h"
#include "script/objects/automation.h"
#include "support/pg_cluster.h"
#include "support/test_dispatch.h"
#include "support/test_server.h"

namespace {

// Runs scripts against a test COM object and compares each outcome as text: a type number, a colon
// and the value (3 for whole numbers, 5 for fractions, 11 for logicals, 30 for strings), or "fail"
// when the run stops. The fixture puts the object in the script variable o, so variables and
// settings made by one Eval on ev last into the next within a test. Two tables use a new evaluator
// per script and run everything twice, with m_tokensOnly off and on. The server's call list is
// static and outlives each evaluator, so it is emptied around the setup.
class AutomationTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs without o. The second
    // clear drops whatever the creation and TYPE left in the list, so a test's first entry is its
    // own call.
    void SetUp() override
    {
        testsupport::CTestDispatch::Calls().clear();
        ev.EnsureErrorLog();
        ASSERT_EQ(Eval(ev, "o = CREATEOBJECT(\"Tavro.TestObject\"); TYPE(\"o\")"), "30:O");
        testsupport::CTestDispatch::Calls().clear();
    }

    std::string Codes() { return LogCodes(ev); }

    // Members are destroyed in reverse order: the evaluator goes first, with the object its
    // variable o holds, while the class registration and the environment setting are still in
    // place. Keep ev last.
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
    testsupport::CScopedTestClass registered;
    CEvaluate ev;
};

TEST_F(AutomationTest, MethodsPropertiesAndObjectResults)
{
    EXPECT_EQ(Eval(ev, "o.Add(2, 3)"), "3:5");
    EXPECT_EQ(Eval(ev, "o.Nothing()"), "11:Истина");
    EXPECT_EQ(Eval(ev, "o.NothingFalse()"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "o.Name = \"Касса 1\"; o.Name"), "30:Касса 1");
    EXPECT_EQ(Eval(ev, "o.Echo(2.5)"), "5:2.50000000");
    EXPECT_EQ(Eval(ev, "LEN(o.Bytes())"), "3:6");
    // An object result is an object of its own; paths walk through it.
    EXPECT_EQ(Eval(ev, "c = o.Child; c.Name = 7; c.Name"), "3:7");
    EXPECT_EQ(Eval(ev, "o.Child.Add(1, 1)"), "3:2");
    EXPECT_EQ(Codes(), "");
    // Compound assignments read the property and put the result back.
    EXPECT_EQ(Eval(ev, "o.Name = 5; o.Name += 1; o.Name *= 3; o.Name"), "3:18") << LastText(ev);
    // The same += joins strings here, while with numbers it adds: above, (5 + 1) * 3 gives 18.
    EXPECT_EQ(Eval(ev, "o.Name = 'a'; o.Name += 'b'; o.Name"), "30:ab") << LastText(ev);
}

// A member of the object a method or indexed property gives is read and
// written in the same expression, at any depth, on both roads.
TEST_F(AutomationTest, MembersOfACallsResultInOneExpression)
{
    // The cases rely on Item(n) reaching the same state each time it is called with the same n: a
    // name put through one call is read back through another, through a variable or through a
    // script function's result. The loop writes 0, 10 and 20 and sums what it reads back, 30.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"o.Item(1).Name = 'чай'; o.Item(1).Name", "30:чай"},
        {"o.Item(2).Name = 5; x = o.Item(2).Name; x", "3:5"},
        {"o.Item(2).Name = 5; o.Item(2).Name * 2 + 1", "3:11"},
        {"o.Item(3).Name = 'ab'; LEN(o.Item(3).Name) + LEN(o.Item(3).Name)", "3:4"},
        {"o.Item(1).Item(2).Item(3).Name = 7; o.Item(1).Item(2).Item(3).Name", "3:7"},
        {"o.Item(1).Item(2).Name = 1; o.Item(1).Item(2).Name += 2; o.Item(1).Item(2).Name", "3:3"},
        {"o.Item(4).Name = 'a'; o.Item(4).Name += 'b'; o.Item(4).Name", "30:ab"},
        {"o.Item(1).Add(2, 3)", "3:5"},
        {"o.Item(1).Item(2).Add(o.Item(5).Add(1, 1), 3)", "3:5"},
        {"o.Child.Item(1).Name = 9; o.Child.Item(1).Name == o.Child.Name", "11:Истина"},
        {"o.Item(1).Name = 1; o.Item(1).Name++; o.Item(1).Name--; o.Item(1).Name++; o.Item(1).Name", "3:2"},
        {"o.Item(1).Child.Name = 3; o.Item(2).Name = 4; o.Item(2).Name", "3:4"},
        {"FUNCTION F(x, n) { RETURN x.Item(n); } F(o, 3).Name = 'f'; F(o, 3).Name + o.Item(3).Name", "30:ff"},
        {"a[0] = o; a[0].Item(1).Name = 6; o.Item(1).Name", "3:6"},
        {"c = o.Item(6); c.Name = 'x'; o.Item(6).Name", "30:x"},
        {"i = 0; s = 0; WHILE (i < 3) { o.Item(i).Name = i * 10; s += o.Item(i).Name; i += 1; } s", "3:30"},
        {"o.Item(7).Cell[1, 2] = 4; o.Item(7).Cell[1, 2]", "3:4"},
    };
    // Both settings must give the same answers. A new evaluator per case keeps variables and log
    // entries of one script out of the next.
    for (bool tokens : {false, true}) {
        for (const auto& c : cases) {
            CEvaluate fresh;
            fresh.m_tokensOnly = tokens;
            fresh.EnsureErrorLog();
            ASSERT_EQ(Eval(fresh, "o = CREATEOBJECT('Tavro.TestObject'); 1"), "3:1");
            EXPECT_EQ(Eval(fresh, c.text), c.expected) << tokens << " " << c.text << " " << LastText(fresh);
            EXPECT_EQ(LogCodes(fresh), "") << tokens << " " << c.text;
        }
    }
}

// A put or read that cannot reach its object fails the run with a message.
TEST_F(AutomationTest, AMemberOfACallsResultThatCannotBeReachedFails)
{
    // The kinds of failure differ: a member missing on the last object, a number where an object
    // is needed (Add gives 3, which has no Name), an index of the wrong type, a missing method,
    // and a built-in's result. Only the presence of a code is checked, not which one.
    const char* const scripts[] = {
        "o.Item(1).Missing = 5", "o.Item(1).Item(2).Missing = 5", "x = o.Item(1).Missing",
        "o.Item(1).Missing + 1", "o.Item(1).Missing += 1",        "o.Add(1, 2).Name = 5",
        "x = o.Add(1, 2).Name",  "o.Item('a').Name = 5",          "o.Missing(1).Name = 5",
        "LEN('a').Name = 5",
    };
    for (bool tokens : {false, true}) {
        for (const char* script : scripts) {
            CEvaluate fresh;
            fresh.m_tokensOnly = tokens;
            fresh.EnsureErrorLog();
            ASSERT_EQ(Eval(fresh, "o = CREATEOBJECT('Tavro.TestObject'); 1"), "3:1");
            EXPECT_EQ(Eval(fresh, script), "fail") << tokens << " " << script;
            EXPECT_NE(LogCodes(fresh), "") << tokens << " " << script;
        }
    }
}

TEST_F(AutomationTest, ArgumentOrderFollowsComParamOrder)
{
    // By default the last script argument stands first in the passed list, as the logged 3=2,3=1
    // shows, and First answers 2. The order set by COMPARAMORDER lasts beyond its script, so the
    // Russian-named call passes false to turn it back.
    EXPECT_EQ(Eval(ev, "o.First(1, 2)"), "3:2");
    EXPECT_EQ(testsupport::CTestDispatch::Calls(), "1:3=2,3=1");
    EXPECT_EQ(Eval(ev, "COMPARAMORDER(Истина); o.First(1, 2)"), "3:1");
    EXPECT_EQ(Eval(ev, "ПОРЯДОКПАРАМЕТРОВ(Ложь); o.First(1, 2)"), "3:2");
}

TEST_F(AutomationTest, IndexedPutPassesTheValueFirstThenTheIndexesReversed)
{
    EXPECT_EQ(Eval(ev, "o.Cell[1, 2] = 5; o.Cell[1, 2]"), "3:5");
    // The script makes two calls, a put and a read, and '|' parts their entries. Only the text
    // before the first '|' belongs to the put: value 5, then index 2, then index 1.
    const std::string calls = testsupport::CTestDispatch::Calls();
    EXPECT_EQ(calls.substr(0, calls.find('|')), "4:3=5,3=2,3=1");
    // Swapped indexes reach another cell, one never written, which reads as 0.
    EXPECT_EQ(Eval(ev, "o.Cell[2, 1]"), "3:0");
    EXPECT_EQ(Codes(), "");
}

TEST_F(AutomationTest, ByReferenceArgumentsAreWrittenBack)
{
    EXPECT_EQ(Eval(ev, "x = 21; o.Twice(@x); x"), "3:42");
    EXPECT_EQ(Eval(ev, "t = \"да\"; o.Twice(@t); t"), "30:да!");
    // Passed by value the variable stays, and the server refuses the call.
    EXPECT_EQ(Eval(ev, "x = 21; o.Twice(x); x"), "fail");
    // The failed run keeps the assignment made before the call, so x is still 21.
    EXPECT_EQ(Var(ev, "x"), "3:21");
}

TEST_F(AutomationTest, FailuresReportTheMemberAndTheResultCode)
{
    EXPECT_EQ(Eval(ev, "o.Missing(1)"), "fail");
    EXPECT_EQ(Codes(), "E014,E006");
    // The member's name is reported in capitals, though the script wrote Missing.
    EXPECT_GE(ev.GetErrorLog()->GetAt(0)->text.Find("'MISSING: 0x80020006 Неизвестное имя или имя параметра.'"), 0)
        << ev.GetErrorLog()->GetAt(0)->text.GetText();

    EXPECT_EQ(Eval(ev, "o.Fail(); 1"), "fail");
    // The result code is shown as a signed 32-bit number: 0x80004005 less 2^32 is -2147467259, and
    // the later -2147352567 is 0x80020009. Read these variables before running another built-in,
    // which would reset them.
    EXPECT_EQ(Var(ev, "_OLEERRORCODE"), "3:-2147467259");
    EXPECT_EQ(Var(ev, "_OLEERRORDESCRIPTION"), "30:Сбой объекта (Неопознанная ошибка)");

    EXPECT_EQ(Eval(ev, "o.Throw(1)"), "fail");
    EXPECT_EQ(Var(ev, "_OLEERRORCODE"), "3:-2147352567");
    EXPECT_EQ(Var(ev, "_OLEERRORDESCRIPTION"), "30:Исключение.");

    // A separate evaluator leaves ev's error variables as Throw set them, so the reset checked at
    // the end has something to clear.
    CEvaluate other;
    other.EnsureErrorLog();
    EXPECT_EQ(Eval(other, "o = CREATEOBJECT(\"Tavro.TestObject\"); x = o.Nope"), "fail");
    EXPECT_EQ(LastCode(other), "E013");
    // The error variables are reset by the next built-in call.
    EXPECT_EQ(Eval(ev, "LEN(\"a\"); _OLEERRORCODE"), "3:0");
}

TEST_F(AutomationTest, CreateObjectRefusesUnknownClassesAndBadContexts)
{
    CEvaluate fresh;
    fresh.EnsureErrorLog();
    EXPECT_EQ(Eval(fresh, "CREATEOBJECT(\"No.Such.Class\")"), "fail");
    CErrorLog* log = fresh.GetErrorLog();
    // The count must hold before the entries are read by index. The specific reason comes first,
    // then the general E003 for the failed call.
    ASSERT_EQ(log->GetCount(), 2);
    EXPECT_EQ(std::string(log->GetAt(0)->code.GetText()), "E015");
    EXPECT_NE(std::string(log->GetAt(0)->text.GetText()).find("No.Such.Class: 0x800401f3 "), std::string::npos)
        << log->GetAt(0)->text.GetText();
    EXPECT_EQ(std::string(log->GetAt(1)->code.GetText()), "E003");

    CEvaluate second;
    second.EnsureErrorLog();
    // A context given as a string is refused as a bad argument: E003 stands alone, with no E015
    // before it.
    EXPECT_EQ(Eval(second, "CREATEOBJECT(\"Tavro.TestObject\", \"4\")"), "fail");
    EXPECT_EQ(second.GetErrorLog()->GetCount(), 1);
    EXPECT_EQ(LastCode(second), "E003");
    // The class object serves the in-process and local contexts only.
    EXPECT_EQ(Eval(second, "TYPE(\"CREATEOBJECT('Tavro.TestObject', 1)\")"), "30:O");
    EXPECT_EQ(Eval(second, "CREATEOBJECT(\"Tavro.TestObject\", 16)"), "fail");
}

TEST(DispatchErrorText, HexadecimalCodeAndTheTextsOfDispatchErrors)
{
    // The code is printed in lowercase hexadecimal without padding. A code with no text of its own
    // still leaves the space after it.
    const struct {
        uint32_t hr;
        const char* text;
    } cases[] = {
        {0x80020003u, "M: 0x80020003 Метод или свойство не найдены."},
        {0x8002000Eu, "M: 0x8002000e Неправильное количество параметров."},
        {0x80004005u, "M: 0x80004005 "},
        {0x1u, "M: 0x1 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FormatDispatchError("M", static_cast<HRESULT>(c.hr)).GetText()), c.text);
    // A member name is cut to its first 100 characters, so 150 letters come out as 100.
    const std::string longName(150, 'N');
    EXPECT_EQ(std::string(FormatDispatchError(longName.c_str(), 0).GetText()), std::string(100, 'N') + ": 0x0 ");
}

}  // namespace
