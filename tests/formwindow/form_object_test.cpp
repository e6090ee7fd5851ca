// The form object driven by scripts: descriptions stored in PostgreSQL
// loaded by object id, controls reached by name, added and removed while
// the form exists, forms built from XML text, modal runs for a result, and
// the separator object of a form.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../automation/automation_fixture.h"
#include "../forms/forms_fixture.h"
#include "../script/interp_helpers.h"
#include "automation/factory.h"
#include "automation/object.h"
#include "core/value/oleobject.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/formobject.h"
#include "formwindow/separator.h"
#include "formwindow/separatorobject.h"
#include "idle_step.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "ui/framework/wndclass.h"

namespace {

// What a method without a value of its own gives the script.
const char* const kDone = "11:Истина";

// The label is deliberately named Caption, like a member of the form itself, so that a lookup of
// that name has two candidates. Button1 comes first and so has control index 0.
const char* const kOrderForm = R"(<Form>
  <Caption>Заказ</Caption>
  <WindowStyle>POPUP</WindowStyle>
  <Width>300</Width>
  <Height>200</Height>
  <FormControl>
    <ObjectDefinition><ObjectType>BUTTON</ObjectType><ObjectName>Button1</ObjectName></ObjectDefinition>
    <Left>10</Left><Top>10</Top><Width>80</Width><Height>24</Height><TabIndex>1</TabIndex>
    <FormControlDescription><Text>Принять</Text></FormControlDescription>
  </FormControl>
  <FormControl>
    <ObjectDefinition><ObjectType>LABEL</ObjectType><ObjectName>Caption</ObjectName></ObjectDefinition>
    <Left>10</Left><Top>40</Top><Width>80</Width><Height>20</Height><TabIndex>2</TabIndex>
  </FormControl>
</Form>)";

// Holds a form object made by the factory and offers it to scripts as F. The tests load or create
// the form's content through script calls and then compare the script's answers with the C++
// objects behind them.
class FormObject : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 0, 0);
        m_eval.EnsureErrorLog();
        StoreEnvironment(m_source.get(), m_metadata.get(), &m_eval, nullptr, nullptr, nullptr);
        // Registration comes before the ObjectFactory call below, which can make a form only when
        // the forms library has been made known to it.
        RegisterFormObjects();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IForm, &made), S_OK);
        // The factory returns an IDispatch pointer as void*, so it must be cast back to exactly
        // that type before going down to IObject. A direct cast from void* would skip any pointer
        // adjustment between the two.
        m_object = static_cast<IObject*>(static_cast<IDispatch*>(made));
        CEvalValue value;
        SetEvalDispatch(&value, m_object);
        m_eval.SetVariable("F", &value);
    }

    void TearDown() override
    {
        // B and G may hold objects of controls on the form, so the script's references go before
        // the fixture's own. Not each test sets them, and removing an absent name is harmless
        // here.
        m_eval.RemoveVariable("F");
        m_eval.RemoveVariable("B");
        m_eval.RemoveVariable("G");
        // TearDown also runs after a failed assertion in SetUp, when the factory may not have
        // delivered an object.
        if (m_object)
            m_object->Release();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // The cast relies on m_object having been made for IID_IForm. The form is asked for at each
    // use and not kept, since scripts create and release its window between checks.
    CForm* Form() { return static_cast<CoIForm*>(m_object)->GetForm(); }
    // Several statements may be joined with semicolons, and the result is that of the last one.
    // "f.caption = 'Счёт'; f.caption" therefore writes the caption and returns what was stored. A
    // script that fails gives "fail".
    std::string E(const char* text) { return Eval(m_eval, text); }

    std::unique_ptr<CMetaData> m_metadata;
    CEvaluate m_eval;
    IObject* m_object = nullptr;
};

TEST_F(FormObject, LoadsByObjectIdAndReachesControlsByName)
{
    AddObjectRow("ORDERFORM", "", 0, kOrderForm);
    EXPECT_EQ(E("f.loadform('ORDERFORM', 'Заказ1', '')"), kDone) << LastText(m_eval);
    ASSERT_NE(Form(), nullptr);
    ASSERT_EQ(Form()->GetControls()->GetCount(), 2);
    // A control by its name: 100000 + its index; the same object getobject finds.
    EXPECT_EQ(automationtest::IdOf(m_object, "button1"), CoIForm::kControlBase + 0);
    EXPECT_EQ(E("f.Button1.text"), "30:Принять") << LastText(m_eval);
    EXPECT_EQ(E("b = f.getobject('BUTTON1'); b.text"), "30:Принять") << LastText(m_eval);
    // A form member wins over a control of the same name.
    EXPECT_EQ(automationtest::IdOf(m_object, "Caption"), 101);
    // The answer is the form's title from the description, not anything of the label with the same
    // name.
    EXPECT_EQ(E("f.caption"), "30:Заказ");
    EXPECT_EQ(E("f.caption = 'Счёт'; f.caption"), "30:Счёт");
    // Booleans: only a true logical sets them.
    EXPECT_EQ(E("f.ontop = true; f.ontop"), "11:Истина");
    // The property was true just before, so reading false shows that the number 1 is stored as
    // false and not merely ignored.
    EXPECT_EQ(E("f.ontop = 1; f.ontop"), "11:Ложь");
    // The write does not fail, yet docked still reads as false on this loaded form.
    EXPECT_EQ(E("f.docked = true; f.docked"), "11:Ложь");
    // The object id is the second argument of loadform, not the id of the database row in the
    // first.
    EXPECT_EQ(m_object->GetObjectId().GetText(), std::string("Заказ1"));
}

TEST_F(FormObject, AddsFindsAndRemovesControls)
{
    // Everything below needs a window, so a failure here ends the test.
    ASSERT_EQ(E("f.createform(0, '', '<Form><Width>200</Width><Height>100</Height></Form>', 'POPUP')"), kDone)
        << LastText(m_eval);
    ASSERT_NE(Form()->GetSafeHwnd(), nullptr);
    // The object id OK1 and the name Ok differ on purpose: the form reaches a control by its name.
    // Text written through b and read through f.Ok shows that both lead to the same control.
    EXPECT_EQ(E("b = f.addobject('button', 'OK1', 'Ok', 0, 1, true); b.text = 'Да'; f.Ok.text"), "30:Да")
        << LastText(m_eval);
    // The type may also be a number: 6 gives a group box, and the word 'shape' below ends in the
    // same control type.
    EXPECT_EQ(E("g = f.addobject(6, 'BOX1', 'Box'); f.errorcode"), "3:0") << LastText(m_eval);
    EXPECT_EQ(Form()->GetControls()->FindByName("Box")->m_type, kControlGroupBox);
    EXPECT_EQ(E("f.addobject('shape', 'SH1', 'Shape1'); g = f.addobjectindirect('LABEL', 'L1', 'Note', "
                "'<FormControlDescription><Text>Примечание</Text></FormControlDescription>'); f.errorcode"),
              "3:0")
        << LastText(m_eval);
    EXPECT_EQ(Form()->GetControls()->FindByName("Shape1")->m_type, kControlGroupBox);
    // The four are Ok, Box, Shape1 and Note.
    EXPECT_EQ(Form()->GetControls()->GetCount(), 4);
    // Removal by object id and by name.
    EXPECT_EQ(E("f.removeobject('sh1'); f.removeobjectbyname('note'); f.errorcode"), "3:0") << LastText(m_eval);
    // Both lookups ignore case: 'sh1' removes SH1 and 'note' removes Note, which leaves Ok and
    // Box.
    EXPECT_EQ(Form()->GetControls()->GetCount(), 2);
    EXPECT_EQ(Form()->GetControls()->FindByName("Note"), nullptr);
    m_eval.RemoveVariable("B");
    m_eval.RemoveVariable("G");
}

TEST_F(FormObject, BadArgumentsAndUnknownTypes)
{
    struct Case {
        const char* script;
        HRESULT code;
    };
    // The cases cover a type number that is not accepted, arguments of the wrong type and too few
    // arguments. None gets the OLE_E_BLANK of an object without a form, so the factory's object
    // has a form before any description is loaded.
    const Case cases[] = {
        {"f.addobject(19, 'X', 'X')", E_INVALIDARG},
        {"f.addobject('BUTTON', 5, 'X')", E_INVALIDARG},
        {"f.addobject('BUTTON', 'X')", E_INVALIDARG},
        {"f.addobjectindirect('BUTTON')", E_INVALIDARG},
        {"f.loadform('A', 'B')", E_INVALIDARG},
        {"f.loadchildform(5, 'A', 'B', '')", E_INVALIDARG},
        {"f.getobject(1)", E_INVALIDARG},
        {"f.removeobject()", E_INVALIDARG},
        {"f.caption = 5", E_INVALIDARG},
        {"f.createform(0, 1, 'x', 'POPUP')", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        VARIANT v{};
        (void)E(c.script);
        // The value of the script is dropped because the failure is recorded in the object. It is
        // read once directly and once through errorcode, so both views must agree.
        EXPECT_EQ(m_object->GetErrorCode(), c.code) << c.script;
        // Scripts see the code as a signed 32-bit number: E_INVALIDARG, 0x80070057, is expected as
        // "3:-2147024809".
        EXPECT_EQ(E("f.errorcode"), "3:" + std::to_string(static_cast<int32_t>(c.code))) << c.script;
        VariantClear(&v);
    }
    // An unknown type name: S_FALSE, no object, the error state reset.
    EXPECT_NE(E("p = f.addobject('panel', 'P', 'P')"), "fail") << LastText(m_eval);
    // The last case of the table left E_INVALIDARG behind, so S_OK can only come from the call
    // with the unknown type.
    EXPECT_EQ(m_object->GetErrorCode(), S_OK);
    CEvalValue panel;
    ASSERT_TRUE(m_eval.GetVariable("P", &panel));
    CEvalOleObject* wrapper = EvalOleObjectOf(&panel);
    // The variable may hold no object value at all or a wrapper around a null pointer. Both count
    // as no object.
    EXPECT_TRUE(!wrapper || !wrapper->GetDispatch());
    m_eval.RemoveVariable("P");
    // A parent that is not a form.
    (void)E("w = f.createobject('WINDOW'); f.loadchildform(w, 'A', 'B', '')");
    // Unlike the 5 in the table, this argument is a real object, so the refusal depends on what
    // the object is and not just on the type of the value.
    EXPECT_EQ(m_object->GetErrorCode(), E_INVALIDARG);
    m_eval.RemoveVariable("W");
}

TEST_F(FormObject, WithoutAFormEveryOwnMemberIsBlank)
{
    // Created with new and not through the factory, so no form is attached to it. The reference
    // taken next is the one that Release gives back at the end.
    auto* bare = new CoIForm;
    bare->AddRef();
    for (const char* name : {"caption", "autocenter", "loadform", "addobject", "getobject", "domodal", "refresh"}) {
        VARIANT v{};
        // The list mixes properties and methods, so both flags are passed. Names still resolve to
        // ids without a form, and even calls lacking their arguments report the missing form
        // first.
        EXPECT_EQ(automationtest::Call(bare, automationtest::IdOf(bare, name), DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                       {}, &v),
                  OLE_E_BLANK)
            << name;
        VariantClear(&v);
    }
    bare->Release();
}

TEST_F(FormObject, ModalResultWrittenBeforeReleaseIsWhatDoModalReturns)
{
    // The user's action writes the result and releases the form during
    // the modal run; the loop itself ends with close reason 1.
    const char* description = "<Form><Width>200</Width><Height>100</Height></Form>";
    // The link is a local object installed by address, so it must be taken out with
    // SetWndThreadLink(nullptr) before the test returns.
    const CGWndThreadLink link = idlestep::Link();
    SetWndThreadLink(&link);
    // The step has to be set before domodal, which does not return until the loop ends. It runs
    // inside that loop and stands in for the user.
    idlestep::g_step = [this] { EXPECT_EQ(E("f.modalresult = 42; f.releaseform(); f.errorcode"), "3:0"); };
    CEvalValue text;
    text.SetString(description);
    m_eval.SetVariable("DESC", &text);
    EXPECT_EQ(E("f.createform(0, '', desc, 0, -1)"), kDone) << LastText(m_eval);
    ASSERT_NE(Form()->GetSafeHwnd(), nullptr);
    // The answer is the 42 written by the step, not the close reason 1.
    EXPECT_EQ(E("f.domodal()"), "3:42") << LastText(m_eval);
    SetWndThreadLink(nullptr);
    // An empty step shows that it really ran during the modal loop. Without this check a loop that
    // ended by itself could go unnoticed.
    EXPECT_FALSE(idlestep::g_step);
    idlestep::Drain();
    // domodal without arguments destroys the window afterwards.
    EXPECT_EQ(Form()->GetSafeHwnd(), nullptr);
    m_eval.RemoveVariable("DESC");
}

TEST_F(FormObject, CreateFormHandsItsExtraArgumentsToTheInitScript)
{
    // The arguments after the style names (or after the two style numbers)
    // reach EVENT_INIT in order, under the names its script declares.
    CEvalValue text;
    // The property Got starts at 0 and EVENT_INIT stores a + b in it, so reading f.got afterwards
    // shows whether both arguments arrived.
    text.SetString("<Form><Width>200</Width><Height>100</Height>"
                   "<Property><Name>Got</Name><Value>0</Value></Property>"
                   "<Method><Name>EVENT_INIT</Name><Parameters>a, b</Parameters>"
                   "<Script>THIS.Got = a + b; RETURN true</Script></Method></Form>");
    m_eval.SetVariable("DESC", &text);
    struct Case {
        const char* script;
        const char* got;
    };
    // The first case adds 2 + 3 to 5. In the second, 0 and -1 are both style numbers and must not
    // reach a or b, while joining texts also shows the order: "ДаНет", not "НетДа". In the third,
    // a list of style names is still one argument, and 40 + 2 gives 42.
    const Case cases[] = {
        {"f.createform(0, '', desc, 'POPUP', 2, 3)", "3:5"},
        {"f.createform(0, '', desc, 0, -1, 'Да', 'Нет')", "30:ДаНет"},
        {"f.createform(0, '', desc, 'POPUP,CAPTION', 40, 2)", "3:42"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(E(c.script), kDone) << c.script << " " << LastText(m_eval);
        EXPECT_EQ(E("f.got"), c.got) << c.script << " " << LastText(m_eval);
        // All cases use the same form object, so each one releases its form and drains what is
        // pending before the next createform.
        EXPECT_EQ(E("f.releaseform(); f.errorcode"), "3:0") << c.script;
        idlestep::Drain();
    }
    m_eval.RemoveVariable("DESC");
}

TEST_F(FormObject, SeparatorObjectThroughTheForm)
{
    ASSERT_EQ(E("f.createform(0, '', '<Form><Width>300</Width><Height>200</Height></Form>', 'POPUP')"), kDone);
    EXPECT_EQ(E("g = f.addobject('FORMSEPARATOR', 'SEP1', 'Sep'); g.orientation = 1; g.orientation"), "3:1")
        << LastText(m_eval);
    // This is the form's own entry, so the checks on it show that values set by the script reach
    // the separator itself.
    CFormControl* entry = Form()->GetControls()->GetSeparator(0, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->GetSeparator()->m_vertical);
    // Negative anchors are replaced, not refused: -7 as a start reads back as -1, and -1 as an end
    // reads back as 32767. An ordinary value such as 3 is kept.
    EXPECT_EQ(E("g.startanchor = -7; g.startanchor"), "3:-1");
    EXPECT_EQ(E("g.endanchor = -1; g.endanchor"), "3:32767");
    EXPECT_EQ(E("g.endanchor = 3; g.endanchor"), "3:3");
    EXPECT_EQ(E("g.visible"), kDone);
    EXPECT_EQ(E("g.visible = false; g.visible"), "11:Ложь") << LastText(m_eval);
    EXPECT_FALSE(entry->GetSeparator()->m_visible);
    EXPECT_NE(E("g.refresh()"), "fail");
    // The base members answer nothing on a separator.
    EXPECT_EQ(E("g.objectid"), "11:Ложь");
    m_eval.RemoveVariable("G");
}

TEST_F(FormObject, SeparatorOrientationSetsItsThickness)
{
    auto* object = new CoIFormSeparator;
    object->AddRef();
    // The separator belongs to no form, so the test is its owner and deletes it further down.
    object->AttachSeparator(new CFormSeparator("", "S", nullptr));
    CFormSeparator* separator = object->GetSeparatorObject();
    // Both sides start at 40 so that a change to 5 stands out. Orientation 1 makes the separator
    // vertical and sets its width, and orientation 0 makes it horizontal and sets its height.
    separator->m_width = separator->m_height = 40;
    VARIANT v{};
    EXPECT_EQ(automationtest::Put(object, "orientation", automationtest::Long(1)), S_OK);
    EXPECT_TRUE(separator->m_vertical);
    EXPECT_EQ(separator->m_width, 5);
    // The real number is converted to a whole one first, so 0.4 counts as 0 and turns the
    // separator horizontal.
    EXPECT_EQ(automationtest::Put(object, "orientation", automationtest::Real(0.4)), S_OK);
    EXPECT_FALSE(separator->m_vertical);
    EXPECT_EQ(separator->m_height, 5);
    EXPECT_EQ(automationtest::Put(object, "backcolor", automationtest::Long(255)), S_OK);
    EXPECT_EQ(automationtest::Get(object, "backcolor", &v), S_OK);
    EXPECT_EQ(v.lVal, 255);
    // PUTREF is refused.
    VARIANT value = automationtest::Long(1);
    // The call carries one value under DISPID_PROPERTYPUT, the form a property write requires, so
    // the refusal is due to the PUTREF flag.
    EXPECT_EQ(automationtest::Call(object, 254, DISPATCH_PROPERTYPUTREF, {value}, nullptr, {DISPID_PROPERTYPUT}),
              E_INVALIDARG);
    // Its owner deletes the separator, which lets its object go.
    delete separator;
    // The object outlives its separator because the test holds a reference, and it must have
    // dropped its pointer by now.
    EXPECT_EQ(object->GetSeparatorObject(), nullptr);
    object->Release();
    // A separator object that wraps nothing.
    auto* bare = new CoIFormSeparator;
    bare->AddRef();
    EXPECT_EQ(automationtest::Call(bare, 254, DISPATCH_PROPERTYGET, {}, &v), OLE_E_BLANK);
    bare->Release();
}

// With the forms library in the program, the factory makes the form and the
// separator by identifier and by either class word, and a script's
// createobject gets a separator object that wraps nothing, so every member
// of it fails.
TEST_F(FormObject, TheFactoryMakesFormsAndSeparatorsByIdentifierAndWord)
{
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IFormSeparator, &made), S_OK);
    auto* separator = static_cast<IObject*>(static_cast<IDispatch*>(made));
    ASSERT_NE(dynamic_cast<CoIFormSeparator*>(separator), nullptr);
    // A count of 0 shows that the factory hands over exactly one reference, which the caller must
    // release.
    EXPECT_EQ(separator->Release(), 0u);
    EXPECT_EQ(InterfaceOfControlType(13), IID_IFormSeparator);
    EXPECT_EQ(InterfaceOfControlType(14), IID_IForm);
    for (const char* word : {"SEPARATOR", "Разделитель", "FORM", "форма"}) {
        // CreateObjectByName takes a wide string, so each word is converted first and freed at the
        // end of the round. The words differ in language and in letter case.
        BSTR wide = SysAllocStringFromAnsi(word);
        IDispatch* object = nullptr;
        EXPECT_EQ(CreateObjectByName(wide, &object), S_OK) << word;
        ASSERT_NE(object, nullptr) << word;
        object->Release();
        SysFreeString(wide);
    }
    ASSERT_NE(E("s = f.createobject('РАЗДЕЛИТЕЛЬ')"), "fail") << LastText(m_eval);
    // Wrapping nothing, every member fails, the base's too.
    for (const char* member : {"s.startanchor = -7", "s.orientation", "s.refresh()", "s.errorcode"})
        EXPECT_EQ(E(member), "fail") << member;
    // TearDown does not remove S, so the test drops it itself.
    m_eval.RemoveVariable("S");
}

}  // namespace
