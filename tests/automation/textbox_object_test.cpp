// The text box and spinner objects over the forms' boxes: typed values and
// types, puts of the read-only members, editing commands on read-only
// boxes, argument counts and a destroyed control.
#include "automation/spinnerobject.h"
#include "automation/textboxobject.h"

#include "automation/factory.h"
#include "automation_fixture.h"
#include "forms/controls/textboxform.h"

using namespace automationtest;

namespace {

// Tests the text box and spinner objects over a bare control with no form or window made here.
// SetUp makes a text box; the spinner test swaps it for a spinner through the same Make. Put and
// Method go through the object by member name, and Read returns a member as text, so most checks
// are short string comparisons; where the VARIANT's own type matters, the tests call Get and look
// at v directly. box points at the wrapped control for checks behind the object's back.
class TextboxObject : public ::testing::Test {
protected:
    void Make(const IID& iid, int type)
    {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(iid, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        box = dynamic_cast<CCTextBox*>(o->CreateWrapped(type, "", "", "T1", nullptr));
        ASSERT_NE(box, nullptr);
    }
    void SetUp() override
    {
        VariantInit(&v);
        Make(IID_ITextbox, 2);
    }
    void TearDown() override
    {
        VariantClear(&v);
        if (o)
            o->Release();
    }
    std::string Read(const char* name)
    {
        // v is shared by Read, Method and direct Gets, so it is cleared before each reuse; a
        // string left in it would leak.
        VariantClear(&v);
        Get(o, name, &v);
        return TextOf(v);
    }
    HRESULT Method(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }

    IObject* o = nullptr;
    CCTextBox* box = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(TextboxObject, ValueTakesItsTypeFromTheVariant)
{
    // The type follows the last value put: text gives 2, a whole number 1, a logical 5 and a real
    // 3.
    EXPECT_EQ(Put(o, "value", Text("abc")), S_OK);
    EXPECT_EQ(Read("type"), "2");
    EXPECT_EQ(Read("value"), "abc");
    EXPECT_EQ(Put(o, "value", Long(5)), S_OK);
    EXPECT_EQ(Read("type"), "1");
    // Read would turn the number into text, so the VARIANT is fetched directly to see that it is a
    // VT_I4.
    VariantClear(&v);
    Get(o, "value", &v);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 5);
    EXPECT_EQ(Put(o, "value", Bool(true)), S_OK);
    EXPECT_EQ(Read("type"), "5");
    EXPECT_EQ(Read("text"), "Истина");
    // A VT_BOOL reads as "true" in these tests, as readonly shows below, so this word means a
    // logical box hands out its value as text.
    EXPECT_EQ(Read("value"), "Истина");
    EXPECT_EQ(Put(o, "value", Real(2.5)), S_OK);
    EXPECT_EQ(Read("type"), "3");
    VariantClear(&v);
    Get(o, "value", &v);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(v.dblVal, 2.5);
    // A date without a time of day makes a DATE box, read as its text.
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    date.date = 45000.0;  // 15.03.2023
    EXPECT_EQ(Put(o, "value", date), S_OK);
    EXPECT_EQ(Read("type"), "9");
    EXPECT_EQ(Read("value"), "15.03.2023");
    // With a time it is a DATETIME box and reads as a VT_DATE.
    EXPECT_EQ(Put(o, "type", Long(6)), S_OK);
    // The fraction is the time of day: .5 of a day is noon on the same date.
    date.date = 45000.5;
    EXPECT_EQ(Put(o, "value", date), S_OK);
    VariantClear(&v);
    Get(o, "value", &v);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_DOUBLE_EQ(v.date, 45000.5);
    // Empty or object values change nothing.
    VARIANT empty;
    VariantInit(&empty);
    // The put answers S_OK although nothing is stored; the type left at 6 is what shows it.
    EXPECT_EQ(Put(o, "value", empty), S_OK);
    EXPECT_EQ(Read("type"), "6");
}

TEST_F(TextboxObject, TypeByNameAndNumber)
{
    struct Case {
        VARIANT value;
        const char* type;
    };
    // Names are taken in lower, upper and mixed case. DATE and BOOL give 0, while the number 9 and
    // the name "logical" select the types that date and logical values get in the test above.
    const Case cases[] = {{Text("int"), "1"},  {Text("CHAR_IC"), "8"}, {Text("Float"), "3"}, {Text("DATE"), "0"},
                          {Text("BOOL"), "0"}, {Text("logical"), "5"}, {Long(9), "9"},       {Text("DATETIME"), "6"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Put(o, "type", c.value), S_OK);
        EXPECT_EQ(Read("type"), c.type) << TextOf(c.value);
    }
}

TEST_F(TextboxObject, ReadOnlyMembersAndPlainSettings)
{
    EXPECT_EQ(Put(o, "text", Text("12345")), S_OK);
    // A put on a read-only member answers S_OK and is dropped: the length stays 5, that of
    // "12345".
    EXPECT_EQ(Put(o, "textlength", Long(2)), S_OK);
    EXPECT_EQ(Read("textlength"), "5");
    EXPECT_EQ(Put(o, "tabstospaces", Long(-4)), S_OK);
    EXPECT_EQ(Read("tabstospaces"), "0");
    // Unlike value, text takes only a string; a number is refused and the old text stays.
    EXPECT_EQ(Put(o, "text", Long(5)), E_INVALIDARG);
    EXPECT_EQ(Read("text"), "12345");
    EXPECT_EQ(Put(o, "cuebanner", Text("введите")), S_OK);
    EXPECT_EQ(Read("cuebanner"), "введите");
    EXPECT_EQ(Put(o, "emptyvalue", Text("-")), S_OK);
    EXPECT_EQ(Read("emptyvalue"), "-");
    EXPECT_EQ(Put(o, "dpoint", Long('.')), S_OK);
    EXPECT_EQ(Read("dpoint"), "46");
    // Lowering the limit cuts text already in the box, and the two positions read below depend on
    // this shorter text.
    EXPECT_EQ(Put(o, "maxtextsize", Long(3)), S_OK);
    EXPECT_EQ(Read("text"), "123");
    // A negative position reads back as 3, the end of "123".
    EXPECT_EQ(Put(o, "textpos", Long(-2)), S_OK);
    EXPECT_EQ(Read("textpos"), "3");
    EXPECT_EQ(Read("pointpos"), "3");
    EXPECT_EQ(Put(o, "selectonentry", Long(1)), S_OK);  // a non-zero number converts to VARIANT_TRUE
    EXPECT_EQ(Read("selectonentry"), "true");
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_BOOL;
    one.boolVal = 1;  // a VT_BOOL holding 1 is not VARIANT_TRUE
    EXPECT_EQ(Put(o, "selectonentry", one), S_OK);
    EXPECT_EQ(Read("selectonentry"), "false");
}

TEST_F(TextboxObject, SelectionCaretAndArgumentCounts)
{
    Put(o, "text", Text("слово два"));
    EXPECT_EQ(Method("select", {Long(2)}), E_INVALIDARG);
    EXPECT_EQ(o->GetErrorCode(), E_INVALIDARG);
    EXPECT_EQ(Method("select", {Long(2), Long(3)}), S_OK);
    EXPECT_EQ(box->SelStart(), 2);
    EXPECT_EQ(box->SelLength(), 3);
    EXPECT_EQ(Method("calcsymbolpos", {Long(1), Long(1), Long(1)}), E_INVALIDARG);
    EXPECT_EQ(Method("calcx", {}), E_INVALIDARG);
    EXPECT_EQ(Method("skip", {}), E_INVALIDARG);
    // Puts the caret at 0 with nothing selected, so skipping 3 lands at 3: three letters of the
    // first word are to its left and two to its right.
    EXPECT_EQ(Method("select", {Long(0), Long(0)}), S_OK);
    EXPECT_EQ(Method("skip", {Long(3)}), S_OK);
    EXPECT_EQ(Read("textpos"), "3");
    EXPECT_EQ(Read("leftwordlen"), "3");
    EXPECT_EQ(Read("rightwordlen"), "2");
    EXPECT_EQ(Method("insert", {Long(1)}), E_INVALIDARG);
    EXPECT_EQ(Method("insert", {Text("++")}), S_OK);
    EXPECT_EQ(Read("text"), "сло++во два");
    // One undo takes back both inserted characters, so an insert is a single step.
    EXPECT_EQ(Method("undo"), S_OK);
    EXPECT_EQ(Read("text"), "слово два");
    EXPECT_EQ(Method("redo"), S_OK);
    EXPECT_EQ(Read("text"), "сло++во два");
    EXPECT_EQ(Method("selectall"), S_OK);
    EXPECT_EQ(Method("replacesel", {Text("x\ty")}), S_OK);
    EXPECT_EQ(Read("text"), "xy");  // no tab width: the tab goes
}

TEST_F(TextboxObject, ReadOnlyBoxRefusesEditsButTakesTextAndValue)
{
    Put(o, "text", Text("abcdef"));
    EXPECT_EQ(Put(o, "readonly", Bool(true)), S_OK);
    EXPECT_EQ(Read("readonly"), "true");
    EXPECT_TRUE(box->m_readOnly);
    Method("select", {Long(0), Long(2)});
    // A refused edit still answers S_OK, so only the unchanged text afterwards proves the refusal.
    for (const char* edit : {"delete", "deletechar", "cut", "paste"})
        EXPECT_EQ(Method(edit), S_OK) << edit;
    EXPECT_EQ(Method("insert", {Text("zz")}), S_OK);
    EXPECT_EQ(Method("replacesel", {Text("zz")}), S_OK);
    EXPECT_EQ(Read("text"), "abcdef");
    EXPECT_EQ(Put(o, "text", Text("новый")), S_OK);
    EXPECT_EQ(Read("text"), "новый");
    EXPECT_EQ(Put(o, "value", Long(7)), S_OK);
    EXPECT_EQ(Read("text"), "7");
}

TEST_F(TextboxObject, ADestroyedControlAnswersNotInitialised)
{
    // The object is parted from the control before the control is deleted. TearDown still releases
    // the object, and box must not be used from here on.
    o->DetachWrapped();
    delete box;
    for (const char* name : {"text", "value", "textlength", "select"})
        EXPECT_EQ(Get(o, name, &v), static_cast<HRESULT>(0x80040007)) << name;
    EXPECT_EQ(Read("errordescription"), "Объект не был корректно инициализирован.");
}

TEST_F(TextboxObject, SpinnerNamesRangeAndChangeAndSetValue)
{
    // Gives up the text box object from SetUp. Clearing the pointer keeps TearDown from releasing
    // it twice should Make fail before it sets a new one.
    o->Release();
    o = nullptr;
    Make(IID_ISpinner, 17);
    EXPECT_EQ(IdOf(o, "emptyvalue"), 326);
    EXPECT_EQ(IdOf(o, "BUTTONCOLOR"), 320);
    EXPECT_EQ(IdOf(o, "Horizontal"), 327);
    EXPECT_EQ(Put(o, "value", Long(9)), S_OK);
    Put(o, "minvalue", Long(0));
    Put(o, "maxvalue", Long(10));
    // 9 + 5 = 14 is cut to the maximum, 10.
    EXPECT_EQ(Method("changeandsetvalue", {Long(5)}), S_OK);
    EXPECT_EQ(Read("value"), "10");
    Put(o, "minvalue", Long(5));
    Put(o, "maxvalue", Long(1));
    // 10 + 0 is above the maximum of 1 and below no limit but the minimum of 5, which is applied
    // last and decides the result.
    EXPECT_EQ(Method("changeandsetvalue", {Long(0)}), S_OK);
    EXPECT_EQ(Read("value"), "5");  // the minimum wins
    Put(o, "minvalue", Long(0));
    Put(o, "maxvalue", Long(0));
    Put(o, "value", Long(1));
    // With both limits 0 there is no range, so 1 - 3 gives -2 instead of being held at 0.
    EXPECT_EQ(Method("changeandsetvalue", {Long(-3)}), S_OK);
    EXPECT_EQ(Read("value"), "-2");
    EXPECT_EQ(Method("changeandsetvalue"), E_INVALIDARG);
    EXPECT_EQ(Method("changeandsetvalue", {Long(1), Long(2)}), E_INVALIDARG);
    // Given as text, the step loses its fraction and becomes 2; given as a real number it keeps
    // 2.5.
    EXPECT_EQ(Put(o, "step", Text("2.5")), S_OK);
    EXPECT_EQ(Read("step"), std::to_string(2.0));
    EXPECT_EQ(Put(o, "step", Real(2.5)), S_OK);
    EXPECT_EQ(Read("step"), std::to_string(2.5));
    EXPECT_EQ(Method("checkvalue"), S_OK);
    EXPECT_EQ(TextOf(v), "false");
    // The put is accepted, but the member still reads false.
    EXPECT_EQ(Put(o, "timerstarted", Bool(true)), S_OK);
    EXPECT_EQ(Read("timerstarted"), "false");
    EXPECT_EQ(Put(o, "emptyvalue", Text("нет")), S_OK);
    EXPECT_EQ(Read("emptyvalue"), "нет");
    EXPECT_EQ(Put(o, "buttoncolor", Long(255)), S_OK);
    EXPECT_EQ(Read("buttoncolor"), "255");
    EXPECT_EQ(Put(o, "horizontal", Bool(false)), S_OK);
    EXPECT_EQ(box->m_marginX, 3);
}
