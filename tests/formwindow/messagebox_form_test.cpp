// The forms engine's message box: its description, and the box run
// modally on the headless backend with the user's clicks and keys.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../forms/forms_fixture.h"
#include "automation/factory.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/messageboxform.h"
#include "idle_step.h"
#include "platform/ole/oleauto.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "ui/controls/button/button.h"
#include "ui/controls/items/static.h"
#include "ui/framework/wndclass.h"

namespace {

// The form of the box that is up: the active window's.
CForm* BoxUp()
{
    // GetActiveWindow may name a window that is no form. The dynamic_cast then gives null, so the
    // callers check the result before they use it.
    return dynamic_cast<CForm*>(CGWnd::FromHandle(GetActiveWindow()));
}

// Passes InjectMouse a screen point, not a window: the centre of the rectangle from GetWindowRect.
// A window from 100 to 170 across and 40 to 64 down is clicked at (135, 52). The move comes first,
// and press and release share the point.
void ClickWindow(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    InjectMouse(WM_MOUSEMOVE, at);
    InjectMouse(WM_LBUTTONDOWN, at);
    InjectMouse(WM_LBUTTONUP, at);
}

// Gives the boxes a metadata repository, an evaluator and a thread link for the modal loop. A test
// puts its user's actions into idlestep::g_step before it calls ShowMessageBoxForm, because that
// call returns only when the box is closed.
class MessageBoxForm : public FormsPg {
protected:
    void SetUp() override
    {
        // The base goes first: m_source, used below, comes from it.
        FormsPg::SetUp();
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 0, 0);
        m_eval.EnsureErrorLog();
        // The environment gets plain pointers to objects this fixture owns, so TearDown has to
        // take them out again before the members are destroyed.
        StoreEnvironment(m_source.get(), m_metadata.get(), &m_eval, nullptr, nullptr, nullptr);
        m_link = idlestep::Link();
        // The link is handed over by address. It is a member, not a local, so that it outlives
        // SetUp and stays valid until TearDown sets the link back to null.
        SetWndThreadLink(&m_link);
    }
    void TearDown() override
    {
        // Draining comes first, while the link and the environment are still in place.
        idlestep::Drain();
        SetWndThreadLink(nullptr);
        // The step is a global that can hold references to a test's locals, so it must not stay
        // set for the next test.
        idlestep::g_step = nullptr;
        idlestep::g_preTranslate = false;
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    std::unique_ptr<CMetaData> m_metadata;
    CEvaluate m_eval;
    CGWndThreadLink m_link{};
};

// Works on the description's text alone, so it needs neither the fixture nor a window.
TEST(MessageBoxDescription, ButtonsTextsAndPlaces)
{
    MessageBoxButtons yesNo;
    // Codes 6 and 7 come out below as the Yes and No texts. The slots left unset make no button,
    // hence no Button3 in the description.
    yesNo.codes[0] = 6;
    yesNo.codes[1] = 7;
    const std::string d = BuildMessageBoxForm("Вопрос", "Удалить?", "Строка 3", yesNo);
    struct Want {
        const char* text;
        bool present;
    };
    // Rows with false are texts that must be missing. With two buttons neither is marked as
    // default or cancel. The Left values 305 and 380 are the described places; the script lines
    // then reckon each place from the button to its right.
    const Want wants[] = {
        {"<Caption>Вопрос</Caption>", true},
        {"<WindowStyle>POPUPWINDOW,CAPTION,CLIPCHILDREN,CLIPSIBLINGS</WindowStyle>", true},
        {"<Name>MessageBoxResult</Name>", true},
        {"<ObjectType>FORMSEPARATOR</ObjectType>", true},
        {"<![CDATA[Удалить?\r\nСтрока 3]]>", true},
        {"<ObjectName>Button1</ObjectName>", true},
        {"<ObjectName>Button2</ObjectName>", true},
        {"<ObjectName>Button3</ObjectName>", false},
        {"<Text>@Sys_ButtonYes</Text>", true},
        {"<Text>@Sys_ButtonNo</Text>", true},
        {"<ImageNumber>14</ImageNumber>", true},
        {"<Cancel>1</Cancel>", false},
        {"<Default>1</Default>", false},
        {"THISFORM.MessageBoxResult= 7;", true},
        {"<Left>305</Left>", true},
        {"<Left>380</Left>", true},
        {"<Anchor>ABSOLUT_LEFT</Anchor>", true},
        {"THIS.Button1.Left = button2Left - THIS.Button1.Width - 2;", true},
        {"THIS.Button4.Left", false},
    };
    // Comparing the search result with the flag lets one loop check both presence and absence, and
    // the streamed text names the row that failed.
    for (const Want& w : wants)
        EXPECT_EQ(d.find(w.text) != std::string::npos, w.present) << w.text;
    // A single OK button is default and cancel; a blank detail adds nothing.
    MessageBoxButtons ok;
    ok.codes[0] = 1;
    // The detail holds just spaces. The CDATA text checked below ends right after the message, so
    // no line break was added for it.
    const std::string single = BuildMessageBoxForm("", "Готово", "  ", ok);
    EXPECT_NE(single.find("<Default>1</Default>"), std::string::npos);
    EXPECT_NE(single.find("<Cancel>1</Cancel>"), std::string::npos);
    EXPECT_NE(single.find("<![CDATA[Готово]]>"), std::string::npos);
    // Code 9 with a text: centred, no image.
    MessageBoxButtons nine;
    nine.codes[0] = 9;
    // A text given with the code is shown as it is, in place of a @Sys_ name.
    nine.texts[0] = "Девять";
    const std::string other = BuildMessageBoxForm("", "?", nullptr, nine);
    EXPECT_NE(other.find("<Text>Девять</Text>"), std::string::npos);
    EXPECT_NE(other.find("<Alignment>CENTERCENTER</Alignment>"), std::string::npos);
    EXPECT_NE(other.find("<ImageNumber>-1</ImageNumber>"), std::string::npos);
    // Texts cannot break out of the description.
    const std::string hostile = BuildMessageBoxForm("a</Caption><X>", "]]><Form>", nullptr, ok);
    // The caption stands in an element, so its angle brackets become entities. The message stands
    // in a CDATA section, where the sequence to keep out is the closing ]]>.
    EXPECT_NE(hostile.find("<Caption>a&lt;/Caption&gt;&lt;X&gt;</Caption>"), std::string::npos);
    EXPECT_EQ(hostile.find("<![CDATA[]]><Form>"), std::string::npos);
}

TEST_F(MessageBoxForm, TheCloseBoxGivesZero)
{
    bool seen = false;
    // The lambda refers to the test's locals. That holds because the modal call below returns
    // before they go out of scope.
    idlestep::g_step = [&] {
        CForm* box = BoxUp();
        // A failed ASSERT leaves just the lambda, not the test. As seen is set after it, the check
        // at the end also tells that a box was found.
        ASSERT_NE(box, nullptr);
        seen = true;
        // The box is up with its message and both buttons.
        EXPECT_NE(box->FindControl("MESSAGE"), nullptr);
        EXPECT_NE(box->FindControl("Button1"), nullptr);
        EXPECT_NE(box->FindControl("Button2"), nullptr);
        EXPECT_EQ(box->FindControl("Button3"), nullptr);
        char title[64] = {};
        GetWindowTextA(box->GetSafeHwnd(), title, sizeof title);
        EXPECT_STREQ(title, "Вопрос");
        // Posted, not sent: the box's own loop handles the close after this step has returned,
        // instead of destroying the box in the middle of it.
        PostMessageA(box->GetSafeHwnd(), WM_CLOSE, 0, 0);
    };
    MessageBoxButtons yesNo;
    yesNo.codes[0] = 6;
    yesNo.codes[1] = 7;
    // Zero is neither of the two codes, so the caller can tell a closed box from a pressed button.
    EXPECT_EQ(ShowMessageBoxForm(nullptr, "Вопрос", "Удалить?", "", yesNo), 0);
    EXPECT_TRUE(seen);
}

// A click runs the button's script, which puts the code into the form's MessageBoxResult;
// ShowMessageBoxForm hands that back. Button2 with codes 6 and 7 therefore gives 7.
TEST_F(MessageBoxForm, ClicksGiveTheButtonsCodes)
{
    struct Case {
        int32_t codes[2];
        const char* text;    // of the first button
        const char* button;  // clicked
        int32_t expected;
    };
    // A zero in the second slot means there is no second button. The row with code 9 brings its
    // own text, the others leave it null.
    const Case cases[] = {
        {{6, 7}, nullptr, "Button1", 6},
        {{6, 7}, nullptr, "Button2", 7},
        {{9, 0}, "Девять", "Button1", 9},
        {{1, 0}, nullptr, "Button1", 1},
    };
    for (const Case& c : cases) {
        idlestep::g_step = [&c] {
            CForm* box = BoxUp();
            ASSERT_NE(box, nullptr);
            CFormControl* entry = box->FindControl(c.button);
            ASSERT_NE(entry, nullptr);
            // A control's entry can exist without a window, and the click needs the window's
            // handle.
            ASSERT_NE(entry->GetWindow(), nullptr);
            ClickWindow(entry->GetWindow()->GetSafeHwnd());
        };
        MessageBoxButtons buttons;
        buttons.codes[0] = c.codes[0];
        buttons.codes[1] = c.codes[1];
        buttons.texts[0] = c.text;
        EXPECT_EQ(ShowMessageBoxForm(nullptr, "Вопрос", "Удалить?", "", buttons), c.expected)
            << c.button << " " << c.codes[0];
        // Each case shows a box of its own, so the loop drains between them; TearDown would do it
        // once, after the last.
        idlestep::Drain();
    }
}

// The value of a member of a control's object read through IDispatch.
VARIANT GetMember(IDispatch* object, const char* name)
{
    // The caller owns the result: one that holds a BSTR has to go through VariantClear. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    VARIANT result;
    VariantInit(&result);
    BSTR wide = SysAllocStringFromAnsi(name);
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id), S_OK) << name;
    SysFreeString(wide);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK) << name;
    return result;
}

// The answer of a member read, its value into *result.
HRESULT GetMemberResult(IDispatch* object, const char* name, VARIANT* result)
{
    // Unlike GetMember this expects nothing itself, so a test can check for a failure. The answer
    // is that of Invoke; the lookup's own is not looked at.
    BSTR wide = SysAllocStringFromAnsi(name);
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id);
    SysFreeString(wide);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

// A control's object kept past its form.
IDispatch* g_kept = nullptr;

// The VARIANT is copied with its pointer, not its string, so a BSTR in it still belongs to the
// caller.
HRESULT PutMember(IDispatch* object, const char* name, VARIANT value)
{
    BSTR wide = SysAllocStringFromAnsi(name);
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id);
    SysFreeString(wide);
    // Automation wants the new value of a property put as a named argument with this id, hence one
    // argument and one name in the parameters.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// The control's rectangle in the form's client coordinates. A control that is missing or has no
// window gives an empty rectangle of zeros.
RECT ChildRect(CForm* box, const char* name)
{
    RECT r{};
    CFormControl* entry = box->FindControl(name);
    if (entry && entry->GetWindow()) {
        GetWindowRect(entry->GetWindow()->GetSafeHwnd(), &r);
        // A RECT is laid out as two POINTs, so a count of 2 converts both corners. The null source
        // window stands for the screen.
        MapWindowPoints(nullptr, box->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

TEST_F(MessageBoxForm, TheInitScriptLaysTheBoxOut)
{
    // Three buttons: the script reads the message label's height for the
    // client area and puts the row at the right edge, 2 apart.
    idlestep::g_step = [] {
        CForm* box = BoxUp();
        ASSERT_NE(box, nullptr);
        IDispatch* message = box->FindControl("MESSAGE")->GetAutomationObject();
        ASSERT_NE(message, nullptr);
        const VARIANT height = GetMember(message, "Height");
        ASSERT_EQ(height.vt, VT_I4);
        RECT client{};
        GetClientRect(box->GetSafeHwnd(), &client);
        // The script adds 50 to the label's height: a label 40 high makes a client area of 90.
        EXPECT_EQ(client.bottom, height.lVal + 50);
        EXPECT_GT(height.lVal, 0);
        const RECT b1 = ChildRect(box, "Button1"), b2 = ChildRect(box, "Button2"), b3 = ChildRect(box, "Button3");
        EXPECT_EQ(b3.right, 450 - 5);  // the form's width less 5
        // The places follow from the right edge leftwards: if Button3 starts at 380, Button2 ends
        // at 378.
        EXPECT_EQ(b2.right + 2, b3.left);
        EXPECT_EQ(b1.right + 2, b2.left);
        // The row lies inside the client area.
        EXPECT_LE(b1.bottom, client.bottom);
        // Without text resources the buttons show the words of the
        // system's message boxes.
        auto caption = [box](const char* name) {
            // Another window class gives null here, and the text returned then fails the
            // comparison instead of crashing the run.
            auto* button = dynamic_cast<CCButton*>(box->FindControl(name)->GetWindow());
            return button ? std::string(button->GetCaption().GetText()) : std::string("(no button)");
        };
        EXPECT_EQ(caption("Button1"), "Да");
        EXPECT_EQ(caption("Button2"), "Нет");
        EXPECT_EQ(caption("Button3"), "Отмена");
        PostMessageA(box->GetSafeHwnd(), WM_CLOSE, 0, 0);
    };
    MessageBoxButtons three;
    three.codes[0] = 6;
    three.codes[1] = 7;
    three.codes[2] = 2;
    // The detail brings a line break of its own, so the label has three lines of text for the
    // script to measure.
    EXPECT_EQ(ShowMessageBoxForm(nullptr, "Вопрос", "Удалить строку?", "Строка 3\r\nСтрока 4", three), 0);
}

TEST_F(MessageBoxForm, TheLabelObjectAnswersItsMembers)
{
    idlestep::g_step = [] {
        CForm* box = BoxUp();
        ASSERT_NE(box, nullptr);
        IDispatch* message = box->FindControl("MESSAGE")->GetAutomationObject();
        ASSERT_NE(message, nullptr);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        struct Move {
            const char* name;
            int32_t value;
        };
        // The last name is written in lower case on purpose: members are found whatever their
        // case.
        for (const Move& m : {Move{"Left", 7}, Move{"Top", 9}, Move{"Width", 300}, Move{"height", 40}}) {
            value.lVal = m.value;
            EXPECT_EQ(PutMember(message, m.name, value), S_OK) << m.name;
            const VARIANT read = GetMember(message, m.name);
            EXPECT_EQ(read.vt, VT_I4) << m.name;
            EXPECT_EQ(read.lVal, m.value) << m.name;
        }
        VARIANT caption = GetMember(message, "Caption");
        ASSERT_EQ(caption.vt, VT_BSTR);
        EXPECT_EQ(AnsiFromBSTR(caption.bstrVal), "Удалить?");
        VariantClear(&caption);
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocStringFromAnsi("Готово");
        // The test frees its string before it reads the caption back, so the object has to hold a
        // copy.
        EXPECT_EQ(PutMember(message, "text", text), S_OK);
        VariantClear(&text);
        caption = GetMember(message, "caption");
        EXPECT_EQ(AnsiFromBSTR(caption.bstrVal), "Готово");
        VariantClear(&caption);
        // A caption takes a text only.
        value.lVal = 3;
        // The variant is still a VT_I4 from the moves above. The refusal is also kept in the
        // object's ErrorCode, read next.
        EXPECT_EQ(PutMember(message, "Caption", value), E_INVALIDARG);
        const VARIANT code = GetMember(message, "ErrorCode");
        EXPECT_EQ(code.lVal, static_cast<int32_t>(E_INVALIDARG));
        value.lVal = 14;
        EXPECT_EQ(PutMember(message, "FontSize", value), S_OK);
        EXPECT_EQ(GetMember(message, "fontsize").lVal, 14);
        // Visibility and anchors go through the form's entry of the label.
        CStatic* label = box->FindControl("MESSAGE")->GetLabel();
        ASSERT_NE(label, nullptr);
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_FALSE;
        EXPECT_EQ(PutMember(message, "visible", value), S_OK);
        EXPECT_FALSE(label->m_visible);
        value.boolVal = VARIANT_TRUE;
        EXPECT_EQ(PutMember(message, "visible", value), S_OK);
        EXPECT_TRUE(label->m_visible);
        value.vt = VT_I4;
        value.lVal = 5;
        EXPECT_EQ(PutMember(message, "anchor", value), S_OK);
        EXPECT_EQ(GetMember(message, "anchor").lVal, 5);
        EXPECT_EQ(static_cast<int32_t>(box->FindControl("MESSAGE")->m_anchor), 5);
        // The entry follows a move.
        value.lVal = 11;
        EXPECT_EQ(PutMember(message, "left", value), S_OK);
        EXPECT_EQ(box->FindControl("MESSAGE")->m_left, 11);
        g_kept = message;
        // The reference taken here keeps the object alive after the form is gone; the test gives
        // it back at the end.
        g_kept->AddRef();
        PostMessageA(box->GetSafeHwnd(), WM_CLOSE, 0, 0);
    };
    MessageBoxButtons ok;
    ok.codes[0] = 1;
    EXPECT_EQ(ShowMessageBoxForm(nullptr, "Вопрос", "Удалить?", "", ok), 0);
    // The form deleted the label: its object, kept alive, answers blank.
    ASSERT_NE(g_kept, nullptr);
    VARIANT after;
    VariantInit(&after);
    // The member's name is still known, but there is no label behind the object to read from.
    EXPECT_EQ(GetMemberResult(g_kept, "caption", &after), OLE_E_BLANK);
    g_kept->Release();
    g_kept = nullptr;
}

TEST_F(MessageBoxForm, EscPressesTheSingleOkButton)
{
    // This is the one test here that turns the flag on, for the sake of a key; TearDown turns it
    // off again.
    idlestep::g_preTranslate = true;
    idlestep::g_step = [] {
        CForm* box = BoxUp();
        ASSERT_NE(box, nullptr);
        InjectKeyPress(VK_ESCAPE);
    };
    MessageBoxButtons ok;
    ok.codes[0] = 1;
    // A lone OK button is also the cancel button, so Esc gives its code 1 and not the 0 of the
    // close box.
    EXPECT_EQ(ShowMessageBoxForm(nullptr, "Готово", "Строка сохранена", "", ok), 1);
}

TEST_F(MessageBoxForm, WithoutAnEnvironmentTheButtonsStillAnswer)
{
    // A host that never set the forms engine up: the box runs its buttons'
    // scripts with a repository and an evaluator of its own.
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    idlestep::g_step = [] {
        CForm* box = BoxUp();
        ASSERT_NE(box, nullptr);
        // Button2 is clicked because its 7 can come only from its script having run; a box closed
        // without one gives 0.
        ClickWindow(box->FindControl("Button2")->GetWindow()->GetSafeHwnd());
    };
    MessageBoxButtons yesNo;
    yesNo.codes[0] = 6;
    yesNo.codes[1] = 7;
    EXPECT_EQ(ShowMessageBoxForm(nullptr, "Вопрос", "Удалить?", "", yesNo), 7);
}

}  // namespace
