// Member and menu elements of descriptions fed through the tag-text parser;
// script methods stored for an object without an automation object.
#include "forms/elements.h"

#include <gtest/gtest.h>

#include <string>

#include "core/formats/tagparser.h"
#include "forms/metadata.h"
#include "forms/scriptdepo.h"
#include "forms/vocabulary.h"
#include "forms_fixture.h"
#include "member_object.h"
#include "script/evaluate.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"

namespace {

using formstest::CMemberObject;

// Runs XML descriptions through the tag parser and offers each tag first to the member reader,
// then to the menu reader, noting down what neither takes. The record is the parser's user pointer
// and carries both pending states from one callback to the next, because the name, value or script
// of one element arrive in separate tags. Members go to the target's object, or to the script
// store of the metadata when there is no object; menu items go to the window. The tests on the
// database add rows for objects, scripts and text resources and check which of them a name leads
// to.
struct Reader {
    MemberState members;
    MenuState menu;
    MemberTarget target;
    CGWnd* window = nullptr;
    CMetaData* metadata = nullptr;
    bool resourceTexts = true;
    std::string unhandled;
};

// Events of other kinds are ignored. A nonzero end marks a closing tag.
void OnTag(void* user, const char*, const char* kind, const char* name, const char* text, int32_t end, CTagTextParser*)
{
    Reader* r = static_cast<Reader*>(user);
    if (std::string(kind) != kTagEventTag)
        return;
    // A reader answers true for a tag it has used up, so the order of the two calls decides who
    // gets a name that both might know, such as one inside a pending member.
    if (ParseMemberElement(name, text, end, &r->members, r->target))
        return;
    if (ParseMenuElement(name, text, end, &r->menu, r->window, r->metadata, r->resourceTexts))
        return;
    // Starts are noted by name and ends with a slash in front, which lets a test compare the whole
    // run of leftover tags as one string.
    r->unhandled += std::string(end ? "/" : "") + name + " ";
}

// The text must not bring its own XML declaration, since one is put before it. A failed parse ends
// this helper and not the calling test.
void Feed(Reader* r, const char* xml)
{
    // The test's texts are code page 1251, as the literals are compiled.
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") + xml;
    CTagTextParser parser(&OnTag, r, false);
    ASSERT_TRUE(parser.Parse(text.c_str())) << xml;
}

// Compares a value by its text, whichever type it holds.
std::string ValueText(const CEvalValue& v)
{
    CString out;
    v.Format(out);
    return out.GetText();
}

TEST(FormsElements, PropertiesArraysAndMethodsReachTheObject)
{
    CEvaluate e;
    CMemberObject* object = new CMemberObject;
    CMemberObject* form = new CMemberObject;
    form->m_values["NUMBER"].SetInt(21);
    Reader r;
    r.target.object = object;
    r.target.formObject = form;
    r.target.evaluator = &e;
    // THIS gets a value beforehand so that the end of the test can see it restored and not merely
    // removed.
    e.SetVariableInt("THIS", 77);
    Feed(&r, "<Object>"
             "<Property><Name>Sum</Name><Value>=1+2</Value></Property>"
             "<Property><Name>Empty</Name></Property>"
             "<Property><Name>Caption2</Name><Value>=ЭТАФОРМА.Number * 2</Value></Property>"
             "<Property><Name>Doubled</Name><Value>2*21</Value></Property>"
             "<Property><Name> </Name><Value>1</Value></Property>"
             "<Array><Name>Cells</Name><Count>12</Count></Array>"
             "<Method><Name>Go</Name><Parameters>a, b</Parameters><Script>a+b</Script></Method>"
             "<Other>x</Other>"
             "</Object>");
    // Names reach the object in upper case: "Sum" is stored under "SUM".
    ASSERT_EQ(object->m_values.count("SUM"), 1u);
    // The result text 3 is evaluated again: the number 3.
    EXPECT_TRUE(object->m_values["SUM"].IsNumeric());
    EXPECT_EQ(object->m_values["SUM"].GetInt(), 3);
    // A property without a Value element is still set, to an empty value.
    EXPECT_TRUE(object->m_values["EMPTY"].IsEmpty());
    // The form object's 21 is reached through its Russian name and doubled.
    EXPECT_EQ(ValueText(object->m_values["CAPTION2"]), "42");
    // No "=" is needed for a calculation: the plain text 2*21 is evaluated as well.
    EXPECT_EQ(object->m_values["DOUBLED"].GetInt(), 42);
    EXPECT_EQ(object->m_values.size(), 4u);  // the blank name added nothing
    EXPECT_EQ(object->m_arrays["CELLS"], 12);
    // The test object joins the script and its parameter list with a bar.
    EXPECT_EQ(object->m_methods["GO"], "a+b|a, b");
    // Starts inside a pending member are the caller's, ends are handled.
    EXPECT_EQ(r.unhandled,
              "Object Name Value Name Name Value Name Value Name Value Name Count Name Parameters Script Other "
              "/Other /Object ");
    // The four names are set back afterwards.
    CEvalValue self;
    ASSERT_TRUE(e.GetVariable("THIS", &self));
    EXPECT_EQ(self.GetInt(), 77);
    // This name had no value before the reading, so setting it back means that it is gone again.
    EXPECT_EQ(e.LookupVariable("THISFORM"), nullptr);
    // Reference counted objects made with new are let go by Release, not by delete.
    object->Release();
    form->Release();
}

TEST(FormsElements, MenuItemsAndTheirFlags)
{
    // The window is never created; its menu items belong to the C++ object and need no handle.
    CGWnd wnd;
    Reader r;
    r.window = &wnd;
    Feed(&r, "<Form><Menu>"
             "<MenuItem><ID>10</ID><Text>Open</Text><Parameter>open.txt</Parameter><Default>1</Default>"
             "<ImageNumber>3</ImageNumber><InactiveImage>4</InactiveImage></MenuItem>"
             "<MenuItem><ID>11</ID><Parent>10</Parent><Text>Sub</Text><Disabled>0</Disabled><Checked>Да</Checked>"
             "<Grayed>yes</Grayed><Separator>no</Separator><Unknown>1</Unknown></MenuItem>"
             "<MenuItem><ID>12</ID><Separator>1</Separator><ActiveImage>7</ActiveImage></MenuItem>"
             "</Menu><Text>outside</Text></Form>");
    CGMenuItems& items = wnd.MenuItems();
    ASSERT_EQ(items.GetCount(), 3);
    CGMenuItem* open = items.GetItem(0);
    EXPECT_EQ(open->m_id, 10);
    EXPECT_EQ(std::string(open->m_text.GetText()), "Open");
    EXPECT_EQ(std::string(open->m_hintText.GetText()), "open.txt");
    EXPECT_TRUE(open->m_default);
    EXPECT_EQ(open->m_image, 3);
    EXPECT_EQ(open->m_disabledImage, 4);
    // 0 stands for an item without a Parent.
    EXPECT_EQ(open->m_parentId, 0);
    // Items are kept in one flat list in the order read. The nesting is held in the parent's id,
    // so this item comes second even though it belongs under the first.
    CGMenuItem* sub = items.GetItem(1);
    EXPECT_EQ(sub->m_parentId, 10);
    // Flags take "Да" and "yes" as well as 1, and "no" as well as 0.
    EXPECT_TRUE(sub->m_checkMark);
    EXPECT_FALSE(sub->m_disabled);
    EXPECT_TRUE(sub->m_grayed);
    EXPECT_FALSE(sub->m_separator);
    EXPECT_FALSE(sub->m_default);
    CGMenuItem* separator = items.GetItem(2);
    EXPECT_TRUE(separator->m_separator);
    // ActiveImage fills the same field as ImageNumber does in the first item.
    EXPECT_EQ(separator->m_image, 7);
    // Outside the menu, and every start but Menu and MenuItem, are left to
    // the caller; inside the menu every end counts as handled.
    EXPECT_EQ(r.unhandled,
              "Form ID Text Parameter Default ImageNumber InactiveImage ID Parent Text Disabled Checked Grayed "
              "Separator Unknown ID Separator ActiveImage Text /Text /Form ");
    // Without a window nothing is handled.
    MenuState state;
    EXPECT_FALSE(ParseMenuElement("Menu", "", 0, &state, nullptr, nullptr, true));
}

TEST(FormsElements, ParameterNamesOfAScript)
{
    // Commas and semicolons both separate. Separators at the end add one empty name, however many
    // there are: "p1;p2;;" gives three names, not four. Without any name before them they add
    // nothing, so ", " gives an empty list.
    const struct {
        const char* text;
        std::vector<std::string> names;
    } kCases[] = {
        {"a, b, ", {"a", "b", ""}},    {"a, b", {"a", "b"}}, {"x", {"x"}}, {"", {}}, {", ", {}},
        {"p1;p2;;", {"p1", "p2", ""}},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> got;
        for (const CString& name : ReadScriptParameters(c.text))
            got.emplace_back(name.GetText());
        EXPECT_EQ(got, c.names) << c.text;
    }
}

using ElementsPg = FormsPg;

TEST_F(ElementsPg, AMethodWithoutObjectIsStoredAsTheObjectsScript)
{
    // Both windows are made from CHILD, which has no script of its own and takes Go from BASE.
    // That makes it visible whether a change meant for one window reaches the other.
    AddObjectRow("BASE", "", 0, "");
    AddObjectRow("CHILD", "BASE", 0, "");
    AddScriptRow("BASE", "Go", "'base'", "q");
    CMetaData metadata(m_source.get(), "T01", 0, 0);
    ASSERT_NE(metadata.AddObject("CHILD", "Win1"), nullptr);
    ASSERT_NE(metadata.AddObject("CHILD", "Win2"), nullptr);
    CEvaluate e;
    Reader r;
    // With a name but no object in the target, the method is stored in the script depository under
    // that name.
    r.target.objectName = "Win1";
    r.target.metadata = &metadata;
    r.target.evaluator = &e;
    Feed(&r, "<Method><Name>Go</Name><Parameters>a, b, </Parameters><Script>a + b</Script></Method>");
    CScriptDepo* depo = metadata.GetScriptDepo();
    ScriptRecord* own = depo->FindScript("Win1", "GO", true);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Str(own->text), "a + b");
    ASSERT_EQ(own->parameters.size(), 3u);
    // The comma at the end of the parameter list counts as a third, nameless parameter.
    EXPECT_EQ(Str(own->parameters[2]), "");
    // The parent's script still serves the other window.
    EXPECT_EQ(Str(depo->FindOrLoadScript("Win2", "Go")->text), "'base'");
    // A second description replaces the object's own entry.
    EXPECT_TRUE(SetObjectScript(&metadata, "Win1", "go", "a * b", "a b"));
    // The same record is filled anew, so a pointer obtained earlier stays valid and sees the new
    // text.
    EXPECT_EQ(depo->FindScript("Win1", "GO", true), own);
    EXPECT_EQ(Str(own->text), "a * b");
    // A space separates names too: "a b" gives two.
    EXPECT_EQ(own->parameters.size(), 2u);
    CEvalValue result;
    // The arguments carry no names and are matched by position, so a is 6 and b is 7. They are
    // held as pointers, and the two values must outlive the call.
    ScriptArguments args{{"", nullptr}, {"", nullptr}};
    CEvalValue six;
    six.SetInt(6);
    CEvalValue seven;
    seven.SetInt(7);
    args[0].value = &six;
    args[1].value = &seven;
    ASSERT_TRUE(depo->RunScript("Win1", "Go", &e, &args, &result, nullptr));
    EXPECT_EQ(result.GetInt(), 42);
    // Without metadata or with a blank object name there is no place to store the script, and the
    // answer is false.
    EXPECT_FALSE(SetObjectScript(nullptr, "Win1", "go", "", ""));
    EXPECT_FALSE(SetObjectScript(&metadata, " ", "go", "", ""));
}

}  // namespace

namespace {

// Writes two digits per byte, the high half first: 'H', 0x48, becomes "48". The bytes are taken as
// unsigned because Cyrillic ones may be negative as char, and the shifted value would index
// outside the digits.
std::string HexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

TEST_F(ElementsPg, TextsBeginningWithAtAreTextResourcesOfTheUsersLocale)
{
    const std::string russian = "Привет";
    // The bytes travel as hex digits and are decoded in the database, so neither quoting nor the
    // connection's character set can change them. The second row has the same name under locale 0
    // and serves as the neutral one.
    Sql("INSERT INTO resourcedepository (type, name, locale, resource_data, imagetype, imagewidth, imageheight) "
        "VALUES (4, 'Greeting', 1049, decode('" +
        HexOf(russian) + "', 'hex'), 0, 0, 0)");
    Sql("INSERT INTO resourcedepository (type, name, locale, resource_data, imagetype, imagewidth, imageheight) "
        "VALUES (4, 'Greeting', 0, decode('" +
        HexOf("Hello") + "', 'hex'), 0, 0, 0)");
    // Two views of the same source that differ in the user's locale alone.
    CMetaData ru(m_source.get(), "T01", 0, 1049);
    CMetaData en(m_source.get(), "T01", 0, 1033);
    DescriptionRecord record;
    record.metadata = &ru;
    int32_t code = 0;
    ASSERT_TRUE(ParseCommonControlProperty("Text", "@Greeting", &record, &code, true));
    EXPECT_EQ(code, 34);
    EXPECT_EQ(Str(record.text), russian);
    // The resource name is found without regard to case, and the "@" is not part of it.
    ASSERT_TRUE(ParseCommonControlProperty("ToolTip", "@greeting", &record, &code, true));
    EXPECT_EQ(Str(record.toolTip), russian);
    // The control's flag off: the text as it stands.
    ASSERT_TRUE(ParseCommonControlProperty("Text", "@Greeting", &record, &code, false));
    EXPECT_EQ(Str(record.text), "@Greeting");
    // No such resource: the text as it stands. Another locale: the neutral row.
    ASSERT_TRUE(ParseCommonControlProperty("Text", "@Nothing", &record, &code, true));
    EXPECT_EQ(Str(record.text), "@Nothing");
    record.metadata = &en;
    ASSERT_TRUE(ParseCommonControlProperty("Text", "@Greeting", &record, &code, true));
    // Locale 1033 has no row of its own, so the one with locale 0 answers and not the Russian one.
    EXPECT_EQ(Str(record.text), "Hello");

    // A menu item's text too.
    CGWnd wnd;
    Reader r;
    r.window = &wnd;
    r.metadata = &ru;
    // The reader's resourceTexts is true by default; that is the menu's counterpart of the last
    // argument used above.
    Feed(&r, "<Menu><MenuItem><ID>1</ID><Text>@Greeting</Text></MenuItem></Menu>");
    ASSERT_EQ(wnd.MenuItems().GetCount(), 1);
    EXPECT_EQ(Str(wnd.MenuItems().GetItem(0)->m_text), russian);
}

}  // namespace
