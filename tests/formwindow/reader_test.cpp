// The form's description reader: descriptions written with Python's
// xml.etree (UTF-8 and a declared windows-1251 text) stored in
// metadatadepository with two customization layers and a parent object,
// loaded by object id and by identity; the keys by level; the bad input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/factory.h"
#include "automation/object.h"
#include "core/python_peer.h"
#include "forms/forms_fixture.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layout.h"
#include "platform/kernel/codepage.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wndclass.h"

namespace {

// The three descriptions of the order card: its parent object's (UTF-8
// without declaration), its level-0 layer (windows-1251, declared) and its
// level-1 layer (UTF-8, declared), separated by NUL bytes.
const char* const kDescriptionsPy = R"PY(# -*- coding: cp1251 -*-
import sys
import xml.etree.ElementTree as ET

def sub(parent, tag, text=None):
    e = ET.SubElement(parent, tag)
    if text is not None:
        e.text = text
    return e

def control(root, kind, name, keys):
    fc = sub(root, 'FormControl')
    od = sub(fc, 'ObjectDefinition')
    if kind:
        sub(od, 'ObjectType', kind)
    sub(od, 'ObjectName', name)
    for k, v in keys:
        sub(fc, k, str(v))
    return fc

base = ET.Element('Form')
sub(base, 'Caption', 'Базовая форма')
sub(base, 'Width', '400')
sub(base, 'Height', '300')
sub(base, 'Closable', 'Да')
sub(base, 'MinWidth', '120')
control(base, 'BUTTON', 'OkButton', [('Left', 10), ('Top', 250), ('Width', 80), ('Height', 24),
                                     ('TabIndex', 2), ('Anchor', 'ABSOLUTE_LEFT ABSOLUTE_TOP')])
p = sub(base, 'Property')
sub(p, 'Name', 'Total')
sub(p, 'Value', '=2*3')
menu = sub(base, 'Menu')
item = sub(menu, 'MenuItem')
sub(item, 'Text', 'Печать')
sub(item, 'ID', '7')
sub(item, 'Parameter', 'print')
sub(item, 'Checked', '0')
sub(item, 'Default', 'Истина')

layer0 = ET.Element('Form')
sub(layer0, 'caption', 'Карточка заказа')
control(layer0, 'BUTTON', 'CancelButton', [('Left', 100), ('Top', 250), ('Width', 80), ('Height', 24),
                                           ('TabIndex', 1), ('Visible', 'Нет')])
control(layer0, 'BUTTON', 'OkButton', [('Left', 200), ('TabIndex', 2)])
control(layer0, None, 'CancelButton', [('Left', 999)])

layer1 = ET.Element('Form')
sub(layer1, 'WIDTH', '500')
notes = control(layer1, 'TEXTBOX', 'Notes', [('Left', 10), ('Top', 10), ('Width', 300), ('Height', 200),
                                             ('TabIndex', 3), ('TabStop', 'False')])
own = sub(notes, 'FormControlDescription')
sub(own, 'Text', 'Примечание')
a = sub(layer1, 'Array')
sub(a, 'Name', 'Cells')
sub(a, 'Count', '3')
m = sub(layer1, 'Method')
sub(m, 'Name', 'Twice')
sub(m, 'Parameters', 'x')
sub(m, 'Script', 'x * 2')

out = sys.stdout.buffer
out.write(ET.tostring(base, encoding='unicode').encode('utf-8'))
out.write(b'\0')
out.write(ET.tostring(layer0, encoding='windows-1251'))
out.write(b'\0')
out.write(ET.tostring(layer1, encoding='utf-8'))
)PY";

// Cuts at NUL bytes, which a std::string can hold because it knows its length. The list starts
// with one empty part, so a text without NUL gives one part and the script's two NULs give three.
// Neighbouring NULs leave an empty part between them.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\0')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Fixture for forms whose descriptions come from the database. The forms made by NewForm belong to
// their automation objects, which m_objects keeps; the repository, the evaluator and the metadata
// are shared by all forms of a test.
class FormReaderPg : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        // An ASSERT that fails in the base's SetUp returns from that function alone. Without this
        // check the lines below would go on to use a data source that may not be there.
        if (HasFatalFailure())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        m_eval.EnsureErrorLog();
        // The evaluator works on the same database connection as the data source, so both see the
        // rows a test has added.
        m_eval.m_database = m_source->GetDatabase();
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 1, 0);
        // The environment holds plain pointers to the fixture's members. It is set last, when all
        // of them are ready, and cleared in TearDown before they are destroyed.
        StoreEnvironment(m_source.get(), m_metadata.get(), &m_eval, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The forms go first, while the environment, the metadata and the evaluator they were
        // built with still exist.
        for (IObject* object : m_objects)
            object->Release();  // each form goes with its object
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // A new form with its automation object (named as the form).
    CForm* NewForm(const char* name)
    {
        // The form is not deleted by hand. Once the automation object is attached, releasing that
        // object deletes the form, so a test must not delete it or put it into a smart pointer.
        auto* form = new CForm(m_source.get(), m_metadata.get(), &m_eval);
        form->m_objectName = name;
        IObject* object = AttachAutomationObject(form, kControlForm, "", name, name);
        m_objects.push_back(object);
        return form;
    }

    // Returns a borrowed pointer. QueryInterface has added a reference, which is given back at
    // once; the pointer stays good because m_objects holds a reference of its own until TearDown.
    // The caller must not release it.
    IObject* ObjectOf(CForm* form)
    {
        void* found = nullptr;
        form->GetWindowObject()->QueryInterface(IID_IObject, &found);
        // A void pointer has to be cast back to the type it was stored as. That is IDispatch here,
        // and the step down to IObject follows from there.
        auto* object = static_cast<IObject*>(static_cast<IDispatch*>(found));
        object->Release();
        return object;
    }

    // Writes the order card into the repository as three rows: the parent object and two layers of
    // the card. A failed ASSERT leaves just this helper, so a test that calls it notices the
    // missing rows when its load gives the wrong form.
    void StoreOrderCard()
    {
        std::string output;
        // The script writes raw bytes, the three texts in two encodings, so the output is split
        // first and each part converted by itself.
        ASSERT_TRUE(python_peer::Run(kDescriptionsPy, "", output)) << output;
        const std::vector<std::string> texts = Split(output);
        ASSERT_EQ(texts.size(), 3u);
        // The session speaks code page 1251: UTF-8 texts are stored as
        // their characters, the windows-1251 one as it is.
        ASSERT_NE(texts[1].find("encoding='windows-1251'"), std::string::npos);
        // The arguments are the object's id, its parent's id, the level and the text. The parent
        // is named in the level 0 row alone; the level 1 row leaves it blank and the parent is
        // found all the same.
        AddObjectRow("BASEFORM", "", 0, Utf8ToCp1251(texts[0]));
        AddObjectRow("ORDERCARD", "BASEFORM", 0, texts[1]);
        AddObjectRow("ORDERCARD", "", 1, Utf8ToCp1251(texts[2]));
    }

    CEvaluate m_eval;
    std::unique_ptr<CMetaData> m_metadata;
    std::vector<IObject*> m_objects;
};

// The descriptions are applied from the general to the special: BASEFORM, then level 0 of the
// card, then level 1. Each one changes the keys it gives and leaves the others as they were, which
// the checks below follow key by key.
TEST_F(FormReaderPg, LayersAndTheParentBuildTheForm)
{
    StoreOrderCard();
    CForm* form = NewForm("Order1");
    ASSERT_TRUE(form->LoadByObjectId(nullptr, "", "ORDERCARD", "Order1"));
    EXPECT_EQ(form->m_objectId, CString("ORDERCARD"));
    EXPECT_EQ(form->GetParseState(), nullptr);  // every description ended
    // Later layers override keys: the caption of layer 0, the width of
    // layer 1, the rest of the parent.
    EXPECT_EQ(form->m_caption, CString("Карточка заказа"));
    // The parent says 400 and layer 1 says 500, under the key WIDTH in capitals. The height of 300
    // is given by the parent alone and stays.
    EXPECT_EQ(form->GetDescriptionWidth(), 500);
    EXPECT_EQ(form->GetDescriptionHeight(), 300);
    // Yes and no may be written as Russian words: Да in the parent's description counts as true.
    // Sizable is given in none of the three texts and stays false.
    EXPECT_TRUE(form->m_closable);
    EXPECT_FALSE(form->m_sizable);
    EXPECT_EQ(form->m_minWidth, 120);

    // Three controls in tab order; the repeated OkButton moved, no second
    // one made; a FormControl without ObjectType changed nothing.
    CFormControlsArray* controls = form->GetControls();
    // The order is that of the TabIndex values 1, 2 and 3, not that of reading: OkButton was read
    // first, from the parent, and still stands second.
    ASSERT_EQ(controls->GetCount(), 3);
    EXPECT_EQ(controls->GetAt(0)->m_objectName, CString("CancelButton"));
    EXPECT_EQ(controls->GetAt(1)->m_objectName, CString("OkButton"));
    EXPECT_EQ(controls->GetAt(2)->m_objectName, CString("Notes"));
    // Names of controls are looked up whatever their case, which is also how a later layer finds
    // the control it changes.
    CFormControl* ok = form->FindControl("okbutton");
    // Left was 10 in the parent and 200 in layer 0. Top was not repeated there, so the parent's
    // 250 remains.
    EXPECT_EQ(ok->m_designLeft, 200);
    EXPECT_EQ(ok->m_designTop, 250);
    EXPECT_EQ(ok->m_left, 200);
    EXPECT_EQ(ok->m_width, 80);
    EXPECT_EQ(ok->m_anchor, 0u);  // the last layer's FormControl gave no anchor
    CFormControl* cancel = form->FindControl("CancelButton");
    // The second FormControl for this name has a Left of 999 but no ObjectType, so it does not
    // reach the control and the first value stays.
    EXPECT_EQ(cancel->m_designLeft, 100);
    EXPECT_FALSE(cancel->IsVisible());  // Visible Нет
    EXPECT_TRUE(ok->IsVisible());       // not given: visible
    CFormControl* notes = form->FindControl("Notes");
    EXPECT_EQ(notes->GetType(), kControlTextBox);
    EXPECT_FALSE(notes->m_tabStop);
    EXPECT_EQ(notes->m_designWidth, 300);
    // The controls' windows carry their identity in the form.
    CGWnd* okWindow = ok->GetWindow();
    ASSERT_NE(okWindow, nullptr);
    // The window is named by the entry's internal name, not by the object name from the
    // description. Code that goes from a window back to its control has to compare that one.
    EXPECT_EQ(okWindow->m_objectName, ok->m_internalName);
    EXPECT_EQ(okWindow->m_ownerForm, form);
    EXPECT_EQ(okWindow->m_metadata, m_metadata.get());

    // Members reach the form's object: Total evaluated at once (=2*3 gives
    // 6), the array, the method run by a script.
    IObject* object = ObjectOf(form);
    CEvalValue value;
    ASSERT_TRUE(object->GetVariable("Total", &value));
    EXPECT_EQ(value.GetInt(), 6);
    // Cells was described with a Count of 3, and index 3 is accepted: the count itself is a valid
    // index.
    EXPECT_TRUE(object->SetArrayElement("Cells", 3, value));
    CEvalValue self;
    SetEvalDispatch(&self, object);
    // The form's object is published to the evaluator as F, so that the script can call the
    // described method on it. The call below writes the name in lower case.
    m_eval.SetVariable("F", &self);
    // Twice was described with the parameter x and the script x * 2, so 21 gives 42, the part
    // after the colon.
    EXPECT_EQ(Eval(m_eval, "f.Twice(21)"), "3:42") << LastText(m_eval);
    // The variable would otherwise go on naming the form's object after TearDown has released it.
    m_eval.RemoveVariable("F");

    // The menu: text, parameter, Default set, Checked 0 not.
    const CGMenuItem* item = form->MenuItems().FindItemById(7);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_text, CString("Печать"));
    // The item's Parameter is kept in the member for its hint text, so that is the place to look
    // for it.
    EXPECT_EQ(item->m_hintText, CString("print"));
    EXPECT_TRUE(item->m_default);
    EXPECT_FALSE(item->m_checkMark);
}

TEST_F(FormReaderPg, LoadByIdentityFindsTheRowsObject)
{
    StoreOrderCard();
    // The identity is given out by the database, so it is asked for rather than assumed. The row
    // picked is the level 1 layer, which by itself describes just the Notes control.
    testsupport::QueryResult row = m_admin->Run(
        "SELECT identity_column FROM metadatadepository WHERE objectid = 'ORDERCARD' AND customizationlevel = 1");
    // The first row is read next, so an empty answer has to end the test here.
    ASSERT_TRUE(row.ok && !row.rows.empty()) << row.error;
    const int identity = std::stoi(row.rows[0][0]);
    CForm* form = NewForm("Order2");
    ASSERT_TRUE(form->LoadByIdentity(nullptr, "", identity, "Order2"));
    EXPECT_EQ(form->m_objectId, CString("ORDERCARD"));
    // Three controls show that the identity served to find the object id, and that the whole
    // object was then loaded with its other layer and its parent. The row alone would have given
    // one control.
    EXPECT_EQ(form->GetControls()->GetCount(), 3);

    // An identity that matches no row: false, error -1 with the data
    // source's text, in the form's object too.
    CForm* none = NewForm("Order3");
    // The number is taken to be far above any identity this small table has given out.
    EXPECT_FALSE(none->LoadByIdentity(nullptr, "", 987654, "Order3"));
    EXPECT_EQ(none->GetErrorCode(), -1);
    EXPECT_FALSE(none->GetErrorText().IsBlank());
    // The error is asked for twice, from the form and from its automation object, since scripts
    // see the second.
    EXPECT_EQ(ObjectOf(none)->GetErrorCode(), -1);
    EXPECT_EQ(none->GetControls()->GetCount(), 0);
}

TEST_F(FormReaderPg, ACaptionOfAtAndANameIsItsTextResource)
{
    // Resource type 4 (text), the neutral locale serving every language.
    const std::string text = "Заказ покупателя";
    // The text goes into the statement as hex digits and decode turns them back into the same
    // bytes, so no character conversion of the session can touch it.
    std::string hex;
    for (unsigned char c : text) {
        static const char* const kDigits = "0123456789abcdef";
        // The high half of the byte comes first. In code page 1251 the letter З is the byte C7 and
        // becomes c7. The loop variable is unsigned because a negative char would index before the
        // table.
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    Sql("INSERT INTO resourcedepository (type, name, locale, resource_data, imagetype, imagewidth, imageheight) "
        "VALUES (4, '@Title', 0, decode('" +
        hex + "', 'hex'), 0, 0, 0)");
    // Neither row has a parent, so the caption seen in the form can come from this description or
    // its resource and nothing else.
    AddObjectRow("TITLED", "", 0, "<Form><Caption>@Title</Caption></Form>");
    AddObjectRow("UNTITLED", "", 0, "<Form><Caption>@Missing</Caption></Form>");
    CForm* form = NewForm("Titled1");
    ASSERT_TRUE(form->LoadByObjectId(nullptr, "", "TITLED", "Titled1"));
    EXPECT_EQ(form->m_caption, CString(text.c_str()));
    CForm* other = NewForm("Untitled1");
    ASSERT_TRUE(other->LoadByObjectId(nullptr, "", "UNTITLED", "Untitled1"));
    EXPECT_EQ(other->m_caption, CString("@Missing"));  // no such resource: the text stays
}

// Tells three cases apart: a blank id fails, an unknown id succeeds with nothing applied, and a
// parent chain that runs in a circle ends.
TEST_F(FormReaderPg, BlankIdsAndParentCycles)
{
    CForm* form = NewForm("Blank1");
    EXPECT_FALSE(form->LoadByObjectId(nullptr, "", "", "Blank1"));
    // Spaces alone count as blank, just like an empty id.
    EXPECT_FALSE(form->LoadByObjectId(nullptr, "", "   ", "Blank1"));
    // An object id without description: an empty layer, nothing applied.
    EXPECT_TRUE(form->LoadByObjectId(nullptr, "", "NOSUCHFORM", "Blank1"));
    // The same form was refused twice before this load, and it still has no caption and no
    // controls.
    EXPECT_TRUE(form->m_caption.IsEmpty());
    EXPECT_EQ(form->GetControls()->GetCount(), 0);
    // A parentid cycle stops where it returns; what was read stays.
    AddObjectRow("LOOPA", "LOOPB", 0, "<Form><Caption>A</Caption><Height>40</Height></Form>");
    // LOOPA names LOOPB as its parent and LOOPB names LOOPA. Following the parents without a check
    // would not end.
    AddObjectRow("LOOPB", "LOOPA", 0, "<Form><Caption>B</Caption><Width>70</Width></Form>");
    CForm* loop = NewForm("Loop1");
    EXPECT_TRUE(loop->LoadByObjectId(nullptr, "T01", "LOOPA", "Loop1"));
    // LOOPB is applied first, as the parent, and LOOPA over it. The caption B is replaced by A,
    // while the width 70 comes from LOOPB and the height 40 from LOOPA. A wrong order would show
    // as the caption B.
    EXPECT_EQ(loop->m_caption, CString("A"));
    EXPECT_EQ(loop->GetDescriptionWidth(), 70);
    EXPECT_EQ(loop->GetDescriptionHeight(), 40);
    // The list comes from the second argument of the load; neither description has a BranchList
    // key.
    EXPECT_EQ(loop->m_branchList, CString("T01"));
}

// Goes the whole way from rows in the repository to windows on the display: the description is
// loaded, the form and its controls are created, the init script runs, and a click runs a button's
// script.
TEST_F(FormReaderPg, AFormReadFromTheDatabaseIsCreatedWithItsControls)
{
    AddObjectRow("SHORTFORM", "", 0,
                 "<Form><Caption>Short</Caption><Width>300</Width><Height>120</Height>"
                 "<Property><Name>Total</Name><Value>=2*3</Value></Property>"
                 "<FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType><ClassID>OKBTN</ClassID>"
                 "<ObjectName>Ok</ObjectName></ObjectDefinition><Left>20</Left><Top>40</Top><Width>70</Width>"
                 "<Height>24</Height><TabIndex>1</TabIndex></FormControl>"
                 "<FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType><ClassID>NOBTN</ClassID>"
                 "<ObjectName>No</ObjectName></ObjectDefinition><Left>120</Left><Top>40</Top><Width>70</Width>"
                 "<Height>24</Height><TabIndex>2</TabIndex></FormControl></Form>");
    // The two ClassID values of the description name these objects. The scripts of a button are
    // stored under its class, not under the name it has in the form.
    AddObjectRow("OKBTN", "", 0, "", "button");
    AddObjectRow("NOBTN", "", 0, "", "button");
    AddScriptRow("SHORTFORM", "EVENT_INIT", "total = THISFORM.Total + 1");
    AddScriptRow("OKBTN", "EVENT_CLICK", "clicks = clicks + THIS.name");
    // The variables are declared before the scripts run, so that what a script assigns can be read
    // by the test afterwards. The variable clicks also needs a starting value, as the click script
    // adds to the old one.
    m_eval.Execute("PUBLIC total, clicks");
    m_eval.Execute("clicks = ''");
    CGWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
    // Here the test owns the form itself and does not use NewForm, so the form is not in m_objects
    // and can be deleted before its owner window.
    auto form = std::make_unique<CForm>(m_source.get(), m_metadata.get(), &m_eval);
    form->m_objectName = "Short1";
    // The order matters. The object must exist before the load, because the described Total is
    // added to it, and the load must come before the window, because creating the window runs
    // EVENT_INIT, which reads Total.
    ASSERT_TRUE(form->CreateAutomationObject());
    ASSERT_TRUE(form->LoadByObjectId(&owner, "", "SHORTFORM", "Short1"));
    ASSERT_TRUE(form->CreateWithParentObject(&owner, "", nullptr, 0, WS_POPUP, static_cast<DWORD>(-1), nullptr));
    // EVENT_INIT saw the member the description added.
    EXPECT_EQ(Eval(m_eval, "total"), "3:7") << LastText(m_eval);
    RECT client{};
    ::GetClientRect(form->GetSafeHwnd(), &client);
    // The described 300 by 120 is the size of the client area, not of the window with its frame.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 120);
    // The controls stand in the layout window at their design places.
    CFormControl* ok = form->FindControl("Ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ok->IsValidWindow());
    // The controls are children of this layout window and not of the form, so their places are
    // compared in its coordinates.
    CFormLayoutWindow* layout = form->GetLayoutWindow(0);
    ASSERT_NE(layout, nullptr);
    const HWND okWindow = ok->GetWindow()->GetSafeHwnd();
    EXPECT_EQ(::GetParent(okWindow), layout->GetSafeHwnd());
    RECT r{};
    ::GetWindowRect(okWindow, &r);
    ::MapWindowPoints(nullptr, layout->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    // The rectangle has been mapped from the screen to the layout window, which gives back the
    // Left of 20 and the Top of 40 from the description.
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 40);
    EXPECT_TRUE(form->FindControl("No")->IsValidWindow());
    // A click on the button runs its script from the repository.
    ::SendMessageA(okWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageA(okWindow, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // The click at (5, 5) lies inside the 70 by 24 button. Its script adds THIS.name once, so the
    // result is Ok; a script run twice would give OkOk.
    EXPECT_EQ(m_eval.EvaluateString("clicks"), CString("Ok")) << LastText(m_eval);
    // The form goes before the window that owns it, and before the fixture's members it was built
    // with.
    form.reset();
    owner.DestroyWindow();
}

// ---- descriptions applied directly -------------------------------------------

class FormReader : public testing::Test {
protected:
    // The reader needs no repository when a description is handed to it directly, so the form gets
    // null for the data source and the metadata and just an evaluator. These tests run without a
    // database.
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        m_form = new CForm(nullptr, nullptr, &m_eval);
        m_object = AttachAutomationObject(m_form, kControlForm, "", "Form1", "Form1");
    }
    // Releasing the object deletes the form as well, so m_form is not valid after this. The
    // evaluator is a member and outlives both.
    void TearDown() override { m_object->Release(); }

    // Applies a description on top of whatever the form already has. A test can call it more than
    // once to act as several layers; what earlier calls set stays unless it is overridden.
    BOOL Apply(const std::string& xml) { return m_form->ApplyDescription(xml.c_str(), 0); }
    CFormControlsArray& List() { return *m_form->GetControls(); }

    CEvaluate m_eval;
    CForm* m_form = nullptr;
    IObject* m_object = nullptr;
};

TEST_F(FormReader, WidthMeansWhatItsLevelSays)
{
    // Width occurs at three levels with three values: 400 in the form, 77 in ObjectDefinition and
    // 120 in FormControl. Each check below can thus tell which of them was used.
    ASSERT_TRUE(Apply("<Form><Width>400</Width><FormControl><ObjectDefinition><ObjectType>Button</ObjectType>"
                      "<ObjectName>B1</ObjectName><Width>77</Width></ObjectDefinition><Width>120</Width>"
                      "<Left>5</Left></FormControl></Form>"));
    EXPECT_EQ(m_form->GetDescriptionWidth(), 400);  // form level: the form's client width
    CFormControl* b = m_form->FindControl("B1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_designWidth, 120);  // inside FormControl: the control's
    EXPECT_EQ(b->m_designLeft, 5);     // inside ObjectDefinition: ignored
    // The form's anchors take the form's description size as reference.
    EXPECT_EQ(b->m_referenceWidth, 400);
}

TEST_F(FormReader, ValuesKeysAndCase)
{
    m_eval.EnsureErrorLog();
    CEvalValue count;
    count.SetInt(9);
    // The variable has to exist before the description is read, because the property's Value is
    // evaluated during the reading. It is set as NCOUNT and found as nCount.
    m_eval.SetVariable("NCOUNT", &count);
    // The test's texts are code page 1251, as the literals are compiled.
    ASSERT_TRUE(Apply("<?xml version='1.0' encoding='windows-1251'?><form><CAPTION>Заказ</CAPTION><caption>   "
                      "</caption><titlebar>Y</titlebar>"
                      "<Sizable>Нет</Sizable><KeyPreview>1</KeyPreview><OnTop>истина</OnTop>"
                      "<WindowState>7</WindowState><ScrollBars>1</ScrollBars><WindowStyle>POPUP</WindowStyle>"
                      "<Property><Name>N</Name><Value>nCount</Value></Property>"
                      "<BranchList>B02</BranchList><Visible>T</Visible><UnknownKey>1</UnknownKey></form>"));
    EXPECT_EQ(m_form->m_caption, CString("Заказ"));  // a blank value is ignored
    // Four spellings of true are accepted here: Y, 1, истина in lower case and T. The word Нет
    // stands for false.
    EXPECT_TRUE(m_form->m_titlebar);
    EXPECT_FALSE(m_form->m_sizable);
    EXPECT_TRUE(m_form->m_keyPreview);
    EXPECT_TRUE(m_form->m_onTop);
    // The 7 is not stored as given: the state ends up as 2.
    EXPECT_EQ(m_form->m_windowState, 2);
    EXPECT_EQ(m_form->m_scrollBarsMode, 1);
    // Just the one bit is compared, as the style may hold others besides WS_POPUP.
    EXPECT_EQ(m_form->m_windowStyle & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    EXPECT_EQ(m_form->m_branchList, CString("B02"));
    // The list of controls has a branch list of its own, and the form's key has to reach it too.
    EXPECT_EQ(List().GetBranchList(), CString("B02"));
    EXPECT_TRUE(m_form->m_initiallyVisible);
    CEvalValue value;
    ASSERT_TRUE(m_object->GetVariable("N", &value));
    // The Value has no equals sign and is evaluated all the same: N holds the 9 of the variable,
    // not its name.
    EXPECT_EQ(value.GetInt(), 9);
}

// One description and the state it must leave. The flag result stands for two things: what
// ApplyDescription returns, and whether the form's error text is empty afterwards.
struct BadInput {
    const char* what;
    const char* xml;
    bool result;
    int controls;
    const char* caption;  // after reading
    bool ended;           // EndDescription ran
};

// There are two ways to stop early. Malformed text fails, but keeps the control B and the caption
// C read before the wrong tag. A misplaced FormControlDescription stops without an error: the
// result is true, the caption Z after it is not reached, and the control being read is not added.
// The other rows are read to their end and merely ignore what they cannot use.
const BadInput kBadInput[] = {
    {"malformed text: what was read stays, the end is skipped",
     "<Form><Caption>A</Caption><FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType>"
     "<ObjectName>B</ObjectName></ObjectDefinition></FormControl><Caption>C</Caption></Wrong></Form>",
     false, 1, "C", false},
    {"a nested FormControlDescription stops the reading quietly",
     "<Form><Caption>A</Caption><FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType>"
     "<ObjectName>B</ObjectName></ObjectDefinition><FormControlDescription><FormControlDescription/>"
     "</FormControlDescription></FormControl><Caption>Z</Caption></Form>",
     true, 0, "A", true},
    {"a FormControlDescription of an unknown control without type stops quietly",
     "<Form><Caption>A</Caption><FormControl><ObjectDefinition><ObjectName>X</ObjectName></ObjectDefinition>"
     "<FormControlDescription><Text>t</Text></FormControlDescription></FormControl><Caption>Z</Caption></Form>",
     true, 0, "A", true},
    {"FormControl without ObjectType makes nothing",
     "<Form><FormControl><ObjectDefinition><ObjectName>X</ObjectName></ObjectDefinition><Left>1</Left>"
     "</FormControl></Form>",
     true, 0, "", true},
    {"an unknown type word makes nothing",
     "<Form><FormControl><ObjectDefinition><ObjectType>GRIDS</ObjectType><ObjectName>X</ObjectName>"
     "</ObjectDefinition></FormControl></Form>",
     true, 0, "", true},
    {"blank keys and values are ignored",
     "<Form><Caption> </Caption><FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType>"
     "<ObjectName>B</ObjectName></ObjectDefinition><Left></Left></FormControl></Form>",
     true, 1, "", true},
    {"a container with text is no container",
     "<Form><FormControl>text<ObjectDefinition><ObjectType>BUTTON</ObjectType><ObjectName>B</ObjectName>"
     "</ObjectDefinition></FormControl></Form>",
     true, 0, "", true},
};

// Takes the form and the evaluator from FormReader and adds the table row as a parameter, so each
// row starts with a new form.
class FormReaderBadInput : public FormReader, public testing::WithParamInterface<BadInput> {};

TEST_P(FormReaderBadInput, ReadsWhatItCanAndStops)
{
    const BadInput& c = GetParam();
    // ApplyDescription returns a BOOL, where any value but zero means true, so it is compared with
    // FALSE before it is set against the bool of the table.
    EXPECT_EQ(Apply(c.xml) != FALSE, c.result) << c.what;
    EXPECT_EQ(List().GetCount(), c.controls) << c.what;
    EXPECT_EQ(m_form->m_caption, CString(c.caption)) << c.what;
    // Ending a description clears the parse state. After malformed text that step is skipped, and
    // the state is still there.
    EXPECT_EQ(m_form->GetParseState() == nullptr, c.ended) << c.what;
    // An error text exists exactly when the call failed; the quiet stops leave none.
    EXPECT_EQ(m_form->GetDescriptionError().IsEmpty(), c.result) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, FormReaderBadInput, testing::ValuesIn(kBadInput));

// A FormControlDescription is handed on to the control, while the keys around it stay with the
// form's entry of that control. Both descriptions here are applied to the same form.
TEST_F(FormReader, ControlDescriptionsReachTheirControl)
{
    // A delegated description for a control made by it, and one for a
    // control found by name in a later description.
    ASSERT_TRUE(Apply("<Form><FormControl><ObjectDefinition><ObjectType>TEXTBOX</ObjectType>"
                      "<ObjectName>T</ObjectName></ObjectDefinition><FormControlDescription><Left>999</Left>"
                      "</FormControlDescription><TabIndex>4</TabIndex></FormControl></Form>"));
    CFormControl* t = m_form->FindControl("T");
    ASSERT_NE(t, nullptr);
    // TabIndex stands after the nested description, so reading has gone back to the entry's level
    // when it arrives.
    EXPECT_EQ(t->m_tabIndex, 4);
    EXPECT_NE(t->m_designLeft, 999);  // the control's own keys are its own
    // The name is a small t this time and finds the control T. An empty nested description is
    // accepted, and the Top after it is still read.
    ASSERT_TRUE(Apply("<Form><FormControl><ObjectDefinition><ObjectType>TEXTBOX</ObjectType>"
                      "<ObjectName>t</ObjectName></ObjectDefinition><FormControlDescription/>"
                      "<Top>33</Top></FormControl></Form>"));
    // The count of one shows that the control was found again and not made twice. The pointer from
    // the first description therefore still names the entry that gets the Top of 33.
    EXPECT_EQ(List().GetCount(), 1);
    EXPECT_EQ(t->m_designTop, 33);
    // A description cut short leaves no entry behind.
    EXPECT_FALSE(Apply("<Form><FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType>"
                       "<ObjectName>Lost</ObjectName></ObjectDefinition><FormControlDescription></Broken>"));
    // Lost had its type and its name, but the text broke off before its FormControl was closed, so
    // the entry is not in the list.
    EXPECT_EQ(m_form->FindControl("Lost"), nullptr);
}

}  // namespace
