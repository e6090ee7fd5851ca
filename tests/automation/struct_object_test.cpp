// The struct object: its count, value, add, clear and copy from scripts,
// any other name a named value, and the failures a caller can cause.
#include <gtest/gtest.h>

#include "automation/factory.h"
#include "automation/object.h"
#include "automation/structobject.h"
#include "automation_fixture.h"
#include "core/value/oleobject.h"
#include "script/interp_helpers.h"
#include "script/variables.h"

namespace {

using automationtest::Call;
using automationtest::IdOf;
using automationtest::Long;
using automationtest::Text;

class ScriptedStruct : public ::testing::Test {
protected:
    void SetUp() override
    {
        ev.EnsureErrorLog();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IStruct, &made), S_OK);
        object = static_cast<CoIStruct*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        CEvalValue value;
        SetEvalDispatch(&value, object);
        ev.SetVariable("S", &value);
    }
    void TearDown() override { object->Release(); }

    CEvaluate ev;
    CoIStruct* object = nullptr;
};

TEST_F(ScriptedStruct, AddCountsNamesOfTheAlphabetDuplicatesToo)
{
    EXPECT_EQ(Eval(ev, "s.count"), "3:0");
    EXPECT_EQ(Eval(ev, "s.add('a, b;c')"), "11:Ложь") << "add answers false";
    EXPECT_EQ(Eval(ev, "s.count"), "3:3");
    EXPECT_EQ(Eval(ev, "EMPTY(s.a) AND EMPTY(s.b) AND EMPTY(s.c)"), "11:Истина");
    // A name held already counts again; the dictionary keeps one value.
    EXPECT_EQ(Eval(ev, "s.add('a a'); s.count"), "3:5");
    EXPECT_EQ(object->GetVariables()->GetCount(), 3);
    // Cyrillic letters (Ё too), digits, # . @ _ belong to a name; other
    // bytes separate.
    EXPECT_EQ(Eval(ev, "s.clear(); s.add('Ёлка_1#.@x+цена-2'); s.count"), "3:3");
    EXPECT_TRUE(object->HasVariable("Ёлка_1#.@x"));
    EXPECT_TRUE(object->HasVariable("цена"));
    EXPECT_TRUE(object->HasVariable("2"));
    EXPECT_FALSE(object->HasVariable("x+цена"));
}

TEST_F(ScriptedStruct, ValuesByMemberAndByPropertyAreOne)
{
    // A name never seen is created by a put and not counted.
    EXPECT_EQ(Eval(ev, "s.price = 12.5; s.price"), "5:12.50000000");
    EXPECT_EQ(Eval(ev, "s.count"), "3:0");
    EXPECT_EQ(Eval(ev, "s.value('PRICE')"), "5:12.50000000");
    EXPECT_EQ(Eval(ev, "s.value['note'] = 'текст'; s.note"), "30:текст");
    EXPECT_EQ(Eval(ev, "s.count"), "3:0");
    // Base member names of other objects are plain values here.
    EXPECT_EQ(Eval(ev, "s.name = 'x'; s.errorcode = 7; s.name + STR(s.errorcode, 1)"), "30:x7");
    // A name not there reads empty.
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(Call(object, 901, DISPATCH_PROPERTYGET, {Text("nothing")}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // After clear every name reads empty and the count is 0.
    EXPECT_EQ(Eval(ev, "s.add('k'); s.clear(); STR(s.count, 1) + IIF(EMPTY(s.price), 'e', 'f')"), "30:0e");
}

TEST_F(ScriptedStruct, CopyNeedsEveryValueCounted)
{
    EXPECT_EQ(Eval(ev, "s.add('a,b'); s.a = 1; s.b = 'два'; c = s.copy(); STR(c.count, 1) + STR(c.a, 1) + c.b"),
              "30:21два");
    EXPECT_EQ(Eval(ev, "c.a = 5; s.a"), "3:1") << "the copy is apart";
    // Values made by puts only: the copy fails with no object.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Eval(ev, "s.clear(); s.z = 1; 1"), "3:1");
    EXPECT_EQ(Call(object, 1502, DISPATCH_METHOD, {}, &result), S_FALSE);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST_F(ScriptedStruct, BadArgumentsAnswerInvalidArg)
{
    VARIANT result;
    VariantInit(&result);
    const DISPID value = IdOf(object, "VALUE");
    ASSERT_EQ(value, 901);
    struct Case {
        DISPID id;
        WORD flags;
        std::vector<VARIANT> (*args)();
        std::vector<DISPID> named;
    };
    const Case cases[] = {
        {901, DISPATCH_PROPERTYGET, [] { return std::vector<VARIANT>{}; }, {}},
        {901,
         DISPATCH_PROPERTYGET,
         [] {
             return std::vector<VARIANT>{Text("a"), Text("b")};
         },
         {}},
        {901, DISPATCH_PROPERTYGET, [] { return std::vector<VARIANT>{Long(1)}; }, {}},
        {901,
         DISPATCH_PROPERTYPUT,
         [] {
             return std::vector<VARIANT>{Long(1), Long(2)};
         },
         {DISPID_PROPERTYPUT}},
        {901, DISPATCH_PROPERTYPUT, [] { return std::vector<VARIANT>{Long(2)}; }, {DISPID_PROPERTYPUT}},
        {901,
         DISPATCH_PROPERTYPUT,
         [] {
             return std::vector<VARIANT>{Text("a"), Long(2)};
         },
         {}},
        {901,
         DISPATCH_PROPERTYPUTREF,
         [] {
             return std::vector<VARIANT>{Text("a"), Long(2)};
         },
         {DISPID_PROPERTYPUT}},
        {1500, DISPATCH_METHOD, [] { return std::vector<VARIANT>{Long(3)}; }, {}},
        {1500, DISPATCH_METHOD, [] { return std::vector<VARIANT>{}; }, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(object, c.id, c.flags, c.args(), &result, c.named), E_INVALIDARG) << c.id;
        EXPECT_EQ(object->GetErrorCode(), E_INVALIDARG);
        VariantClear(&result);
    }
    EXPECT_EQ(object->GetCount(), 0);
    EXPECT_EQ(object->GetVariables()->GetCount(), 0) << "nothing added";
    // count answers only a property get.
    EXPECT_EQ(Call(object, 900, DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_EMPTY);
    // Only IStruct besides the base interfaces.
    void* other = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IStruct, &other), S_OK);
    static_cast<IDispatch*>(other)->Release();
    EXPECT_EQ(object->QueryInterface(IID_IWindow, &other), E_NOINTERFACE);
}

TEST(StructObject, MadeByClassWordInEitherLanguage)
{
    for (const char* word : {"STRUCT", "структура"}) {
        BSTR wide = SysAllocStringFromAnsi(word);
        IDispatch* made = nullptr;
        EXPECT_EQ(CreateObjectByName(wide, &made), S_OK) << word;
        ASSERT_NE(made, nullptr);
        EXPECT_NE(StructOfObject(made), nullptr);
        made->Release();
        made->Release();
        SysFreeString(wide);
    }
}

}  // namespace
