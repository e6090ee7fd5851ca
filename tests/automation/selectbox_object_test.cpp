// The selection box object over the forms' selection box: renumbered text
// box members, settings stored without touching the text, date kinds,
// the choice forgotten by clearing and by text assignments.
#include "automation/selectboxobject.h"

#include "automation/factory.h"
#include "automation_fixture.h"
#include "forms/select/selectbox.h"

using namespace automationtest;

namespace {

// The tests put and read selection box members by name and check the outcome both through the
// object and in the control's own fields. SetUp gets the object from the factory and has it create
// the box as control type 16. The state under test is the shown text and, beside it, the stored
// choice: code, name and codes list. Putting a choice leaves the text alone, but putting the text
// or value drops the choice, so the order of puts matters.
class SelectboxObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        VariantInit(&v);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_ISelectbox, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        box = dynamic_cast<CSelectBox*>(o->CreateWrapped(16, "", "", "S1", nullptr));
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        VariantClear(&v);
        // TearDown also runs when SetUp stops at a failed assertion, and o is still null if the
        // factory gave no object.
        if (o)
            o->Release();
    }
    std::string Read(const char* name)
    {
        VariantClear(&v);
        Get(o, name, &v);
        return TextOf(v);
    }

    IObject* o = nullptr;
    CSelectBox* box = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(SelectboxObject, FactoryMakesItForTheSelectionBoxType)
{
    EXPECT_TRUE(InterfaceOfControlType(16) == IID_ISelectbox);
    // This second object is attached to the box that o already wraps. It is detached before its
    // release, so that it has let go of the box the fixture goes on using.
    IObject* attached = AttachAutomationObject(box, 16, "", "S2", "S2");
    ASSERT_NE(attached, nullptr);
    IDispatch* typed = nullptr;
    EXPECT_EQ(attached->QueryInterface(IID_ISelectbox, reinterpret_cast<void**>(&typed)), S_OK);
    if (typed)
        typed->Release();
    attached->DetachWrapped();
    attached->Release();
}

TEST_F(SelectboxObject, RenumberedMembers)
{
    EXPECT_EQ(IdOf(o, "code"), 319);
    EXPECT_EQ(IdOf(o, "name"), 320);
    EXPECT_EQ(IdOf(o, "selectonentry"), 351);
    EXPECT_EQ(IdOf(o, "emptyvalue"), 352);
    EXPECT_EQ(Put(o, "emptyvalue", Text("-")), S_OK);
    EXPECT_EQ(box->m_emptyValueText, "-");
    EXPECT_EQ(Put(o, "emptyvalue", Long(1)), E_INVALIDARG);
}

TEST_F(SelectboxObject, SettingsAreStoredWithoutTouchingTheText)
{
    ASSERT_EQ(Put(o, "text", Text("shown")), S_OK);
    struct Case {
        const char* name;
        VARIANT value;
        const char* read;
    };
    // Numbers are expected as texts because Read turns every result into text. The shown text is
    // read again after each put, so a setting that leaked into it would be caught at its own row.
    const Case cases[] = {
        {"code", Text("5"), "5"},
        {"name", Text("Five"), "Five"},
        {"codeslist", Text("'1','2'"), "'1','2'"},
        {"folderslist", Text("3"), "3"},
        {"source", Text("select 1"), "select 1"},
        {"sourcetype", Long(4), "4"},
        {"acsourcetype", Long(2), "2"},
        {"codefield", Text("id"), "id"},
        {"namefield", Text("title"), "title"},
        {"buttoncolor", Long(255), "255"},
        {"fileflags", Long(6), "6"},
        {"filedefext", Text("txt"), "txt"},
        {"imagesetid", Long(3), "3"},
        {"imagewidth", Long(16), "16"},
        {"imageheight", Long(20), "20"},
        {"selecttype", Long(6), "6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Put(o, c.name, c.value), S_OK) << c.name;
        EXPECT_EQ(Read(c.name), c.read) << c.name;
        EXPECT_EQ(Read("text"), "shown") << c.name;
    }
    EXPECT_EQ(box->m_codeText, "5");
    EXPECT_EQ(box->m_fileDefExt, "txt");
}

TEST_F(SelectboxObject, TextSettingsRefuseNumbersAndFlagsNeedTrue)
{
    for (const char* name : {"code", "filedefext", "filedefname", "filefilter", "imagesetname"}) {
        EXPECT_EQ(Put(o, name, Long(5)), E_INVALIDARG) << name;
        EXPECT_EQ(Read(name), "") << name;
    }
    EXPECT_EQ(box->m_codeText, "");
    // VARIANT_TRUE is -1, so a boolVal of 1 is neither of the two standard values. The put is
    // accepted, but the flag stays off.
    VARIANT one = Bool(false);
    one.boolVal = 1;
    EXPECT_EQ(Put(o, "multiselect", one), S_OK);  // only VARIANT_TRUE is true
    EXPECT_FALSE(box->m_multiSelect);
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    EXPECT_EQ(Put(o, "multiselect", on), S_OK);
    EXPECT_TRUE(box->m_multiSelect);
    // A plain number is accepted for this flag, and 0 turns it off.
    EXPECT_EQ(Put(o, "deletebutton", Long(0)), S_OK);
    EXPECT_FALSE(box->m_clearButton);
}

TEST_F(SelectboxObject, DateKindsReformatTheBoxAndReadAsDates)
{
    // Select types 4 and 5 also switch the box's text format, to date and to date with time.
    EXPECT_EQ(Put(o, "selecttype", Long(4)), S_OK);
    EXPECT_EQ(box->m_formatType, kTextBoxDate);
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    date.date = 45000.0;
    EXPECT_EQ(Put(o, "value", date), S_OK);
    // The value is fetched without Read, which would turn it into text and hide whether it came
    // back as VT_DATE.
    VariantClear(&v);
    Get(o, "value", &v);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_DOUBLE_EQ(v.date, 45000.0);
    EXPECT_EQ(Put(o, "selecttype", Long(5)), S_OK);
    EXPECT_EQ(box->m_formatType, kTextBoxDateTime);
    EXPECT_EQ(Read("selecttype"), "5");
}

TEST_F(SelectboxObject, ClearingAndTextAssignmentsForgetTheChoice)
{
    // The text goes in first: put after the code, name and list, it would wipe them before the
    // checks begin.
    ASSERT_EQ(Put(o, "text", Text("Five")), S_OK);
    ASSERT_EQ(Put(o, "code", Text("5")), S_OK);
    ASSERT_EQ(Put(o, "name", Text("Five")), S_OK);
    ASSERT_EQ(Put(o, "codeslist", Text("'5'")), S_OK);
    EXPECT_EQ(Read("code"), "5");
    EXPECT_EQ(Read("text"), "Five");
    // The same text again still forgets the choice.
    EXPECT_EQ(Put(o, "text", Text("Five")), S_OK);
    EXPECT_EQ(Read("code"), "");
    EXPECT_EQ(Read("name"), "");
    ASSERT_EQ(Put(o, "code", Text("6")), S_OK);
    // Assigning the value counts as a text assignment too, so the code 6 just stored is forgotten.
    EXPECT_EQ(Put(o, "value", Text("Six")), S_OK);
    EXPECT_EQ(Read("code"), "");
    ASSERT_EQ(Put(o, "code", Text("7")), S_OK);
    ASSERT_EQ(Put(o, "codeslist", Text("'7'")), S_OK);
    VariantClear(&v);
    // The clear method empties the choice and the shown text together, the codes list included.
    EXPECT_EQ(Call(o, IdOf(o, "clear"), DISPATCH_METHOD, {}, &v), S_OK);
    EXPECT_EQ(Read("code"), "");
    EXPECT_EQ(Read("codeslist"), "");
    EXPECT_EQ(Read("text"), "");
}

TEST_F(SelectboxObject, DestroyedControlFailsEveryMember)
{
    // Detaching before the delete keeps the object from holding a pointer to a destroyed box. The
    // calls that follow try a get and a put of box settings and a get of the text, and each must
    // return OLE_E_BLANK.
    o->DetachWrapped();
    delete box;
    box = nullptr;
    VariantClear(&v);
    EXPECT_EQ(Get(o, "code", &v), OLE_E_BLANK);
    EXPECT_EQ(Put(o, "source", Text("x")), OLE_E_BLANK);
    EXPECT_EQ(Get(o, "text", &v), OLE_E_BLANK);
}
