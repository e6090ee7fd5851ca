// The base object driven by scripts of the evaluator: the test puts a
// first object into a variable; others come from its createobject.
#include <gtest/gtest.h>

#include "automation/factory.h"
#include "automation/object.h"
#include "automation_fixture.h"
#include "core/value/oleobject.h"
#include "script/interp_helpers.h"
#include "support/pg_cluster.h"
#include "support/test_dispatch.h"
#include "support/test_server.h"

namespace {

class ScriptedObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        ev.EnsureErrorLog();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
        object = static_cast<IObject*>(static_cast<IDispatch*>(made));
        CEvalValue value;
        SetEvalDispatch(&value, object);
        ev.SetVariable("O", &value);
    }
    void TearDown() override
    {
        ev.RemoveVariable("O");
        object->Release();
    }

    std::string Codes() { return LogCodes(ev); }

    CEvaluate ev;
    IObject* object = nullptr;
};

TEST_F(ScriptedObject, DynamicPropertiesScalarAndIndexed)
{
    EXPECT_EQ(Eval(ev, "o.n = 1; o.n = o.n + 1; o.N"), "3:2") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.Имя = 'Касса'; o.ИМЯ"), "30:Касса");
    // Never written: S_OK and empty (which the evaluator reads as false).
    VARIANT never;
    EXPECT_EQ(automationtest::Get(object, "nothing", &never), S_OK);
    EXPECT_EQ(never.vt, VT_EMPTY);
    // Indexed: element 3 of the object's own array of that name.
    EXPECT_EQ(Eval(ev, "o.cells[3] = 'три'; o.cells[3]"), "30:три") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.cells[2] = 20; o.cells[3] + STR(o.cells[2], 2)"), "30:три20") << LastText(ev);
    CEvalValue element;
    ASSERT_TRUE(object->GetArrayElement("CELLS", 3, &element));
    EXPECT_EQ(Shown(element), "30:три");
    EXPECT_FALSE(object->GetArrayElement("CELLS", 4, &element));
    // The scalar and the array of one name are apart.
    EXPECT_FALSE(object->HasVariable("cells"));
    EXPECT_EQ(Codes(), "");
}

TEST_F(ScriptedObject, OtherObjectsComeFromCreateObject)
{
    EXPECT_EQ(Eval(ev, "b = o.createobject('ОБЪЕКТ'); b.x = 5; b.x + 1"), "3:6") << LastText(ev);
    EXPECT_EQ(Eval(ev, "w = o.createobject('окно'); w.y = 'окно'; w.y"), "30:окно") << LastText(ev);
    // Each object keeps its own members.
    EXPECT_EQ(Eval(ev, "o.x = 1; b.x"), "3:5");
    // A word of a class not built yet: S_FALSE and no object.
    EXPECT_EQ(Eval(ev, "c = o.createobject('РАЗДЕЛИТЕЛЬ'); c.errorcode"), "fail");
    ev.RemoveVariable("B");
    ev.RemoveVariable("W");
    ev.RemoveVariable("C");
}

TEST_F(ScriptedObject, MembersInALoopFollowWhatTheVariableHolds)
{
    // The member of the object the variable holds at each pass: another
    // object from the fourth pass on.
    EXPECT_EQ(Eval(ev, "b = o.createobject('ОБЪЕКТ'); a = o; o.n = 0; b.n = 10; "
                       "FOR (i = 0; i < 6; i += 1) { IF (i == 3) o = b; o.n = o.n + 1; } a.n * 100 + b.n"),
              "3:313")
        << LastText(ev);
    // A value that is no object: the member is reported missing.
    EXPECT_EQ(Eval(ev, "a.n = 0; FOR (i = 0; i < 4; i += 1) { IF (i == 2) a = 5; a.n = a.n + 1; }"), "fail");
    EXPECT_NE(Codes().find("E005"), std::string::npos) << Codes();
    // Names of other cases and the object's base members in one loop.
    EXPECT_EQ(Eval(ev, "b.Cnt = 0; FOR (i = 0; i < 3; i += 1) { b.cnt = b.CNT + 1; x = b.errorcode; } b.cnt * 10 + x"),
              "3:30")
        << LastText(ev);
    ev.RemoveVariable("A");
    ev.RemoveVariable("B");
}

TEST_F(ScriptedObject, ErrorStateAfterGoodAndBadCalls)
{
    EXPECT_EQ(Eval(ev, "o.addproperty('Итог')"), "11:Истина") << LastText(ev);
    EXPECT_EQ(Eval(ev, "o.errorcode"), "3:0");
    EXPECT_EQ(Eval(ev, "o.errordescription"), "30:Нет ошибок.");
    // A wrong argument type: E_INVALIDARG recorded and returned.
    EXPECT_EQ(Eval(ev, "o.addproperty(5)"), "fail");
    EXPECT_EQ(Eval(ev, "o.errorcode"), "3:-2147024809");
    // Reading them does not reset them.
    EXPECT_EQ(Eval(ev, "o.errordescription"), "30:Ошибка в параметрах.");
    EXPECT_EQ(Eval(ev, "o.errorcode"), "3:-2147024809");
    // Any other call does.
    EXPECT_EQ(Eval(ev, "o.objectid"), "30:");
    EXPECT_EQ(Eval(ev, "o.errorcode"), "3:0");
    // Puts of the read-only base properties are accepted and ignored.
    EXPECT_EQ(Eval(ev, "o.name = 'x'; o.name"), "30:");
}

TEST_F(ScriptedObject, OwnLocalsIsAFlag)
{
    EXPECT_EQ(Eval(ev, "o.ownlocals"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "o.ownlocals = 1; o.ownlocals"), "11:Истина");
    EXPECT_EQ(Eval(ev, "o.ownlocals = 0.5; o.ownlocals"), "11:Ложь");  // a real is truncated
    EXPECT_EQ(Eval(ev, "o.ownlocals = 'да'; o.ownlocals"), "11:Истина");
}

TEST_F(ScriptedObject, OutsideClassesKeepTheirIndexedPuts)
{
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
    testsupport::CScopedTestClass registered;
    testsupport::CTestDispatch::Calls().clear();
    EXPECT_EQ(Eval(ev, "t = CREATEOBJECT('Tavro.TestObject'); t.Cell[1, 2] = 5; t.Cell[1, 2]"), "3:5") << LastText(ev);
    const std::string calls = testsupport::CTestDispatch::Calls();
    EXPECT_EQ(calls.substr(0, calls.find('|')), "4:3=5,3=2,3=1");
    // The system's own object in the same script takes every argument named.
    EXPECT_EQ(Eval(ev, "o.grid[7] = t.Cell[1, 2]; o.grid[7]"), "3:5") << LastText(ev);
    ev.RemoveVariable("T");
}

}  // namespace
