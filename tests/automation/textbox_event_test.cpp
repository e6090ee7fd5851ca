// The change events the text box and list box objects raise on their form,
// counted by the form's EVENT_PROGRAMMATICCHANGE and
// EVENT_INTERACTIVECHANGE scripts from the script store; and the results
// of the event members (the window's on... methods and a control's own
// event methods): none when the event does not run.
#include <gtest/gtest.h>

#include <string>

#include "automation/buttonobject.h"
#include "automation/factory.h"
#include "automation/listboxobject.h"
#include "automation/textboxobject.h"
#include "automation_fixture.h"
#include "forms/controls/textboxform.h"
#include "forms/form_windows.h"
#include "ui/controls/listbox/listbox.h"

using namespace automationtest;

namespace {

// Drives text box, list box and button objects by name as a script would and checks which events
// reach the form. Make ties a control to the form, the evaluator and the script rows filed under
// CTL. Those rows append 'p' for a programmatic change and 'i' for an interactive one to SEEN, and
// Seen() hands back the letters and empties them, so one string tells both the kind and the number
// of events since the last look. The last test reads the result left in v instead.
class ChangeEvents : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked
        // again before the form is touched.
        if (HasFatalFailure())
            return;
        // The scripts append to SEEN and Seen() reads it with at(), so the entry has to exist
        // before the first event.
        m_formObject->m_values["SEEN"].SetString("");
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
        AddScriptRow("CTL", "EVENT_PROGRAMMATICCHANGE", "THISFORM.Seen = THISFORM.Seen + 'p'");
        AddScriptRow("CTL", "EVENT_INTERACTIVECHANGE", "THISFORM.Seen = THISFORM.Seen + 'i'");
        VariantInit(&v);
    }
    void TearDown() override
    {
        VariantClear(&v);
        if (object)
            object->Release();
        if (m_form.GetSafeHwnd())
            m_form.DestroyWindow();
        FormEventsPg::TearDown();
    }
    CGWnd* Make(const IID& iid, int type)
    {
        void* made = nullptr;
        EXPECT_EQ(ObjectFactory(iid, &made), S_OK);
        // The factory's void pointer is an IDispatch, so it is cast back to that type before
        // stepping to IObject.
        object = static_cast<IObject*>(static_cast<IDispatch*>(made));
        auto* wnd = dynamic_cast<CGWnd*>(object->CreateWrapped(type, "", "CTL", "Ctl1", nullptr));
        wnd->m_metadata = m_metadata.get();
        wnd->m_evaluator = &m_eval;
        wnd->m_objectId = "CTL";
        wnd->m_objectName = "Ctl1";
        wnd->m_ownerForm = &m_form;
        return wnd;
    }
    std::string Seen()
    {
        CString text;
        m_formObject->m_values.at("SEEN").Format(text);
        m_formObject->m_values["SEEN"].SetString("");
        return text.GetText();
    }
    HRESULT Method(const char* name, std::vector<VARIANT> args = {})
    {
        // Clearing first makes VT_EMPTY after the call mean that the member gave no value, not
        // that an old one was left.
        VariantClear(&v);
        return Call(object, IdOf(object, name), DISPATCH_METHOD, std::move(args), &v);
    }

    IObject* object = nullptr;
    VARIANT v;
};

}  // namespace

TEST_F(ChangeEvents, TextBoxValueTwiceTextOnceEditsInteractive)
{
    auto* box = dynamic_cast<CCTextBox*>(Make(IID_ITextbox, 2));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->CreateInForm(&m_form, &m_form, TRUE));
    // Drops any letters raised while the window was created, so counting starts at the first put.
    Seen();
    EXPECT_EQ(Put(object, "value", Long(5)), S_OK);
    EXPECT_EQ(Seen(), "pp");
    EXPECT_EQ(Put(object, "value", Text("abc")), S_OK);
    EXPECT_EQ(Seen(), "pp");
    // The text is "abc" already, yet the put still raises its one event.
    EXPECT_EQ(Put(object, "text", Text("abc")), S_OK);
    EXPECT_EQ(Seen(), "p");
    // Selects the "a", so cut leaves "bc" with the caret at 0 and paste restores "abc".
    Method("select", {Long(0), Long(1)});
    EXPECT_EQ(Method("cut"), S_OK);
    EXPECT_EQ(Seen(), "i");
    EXPECT_EQ(box->GetText(), "bc");
    EXPECT_EQ(Method("paste"), S_OK);
    EXPECT_EQ(Seen(), "i");
    EXPECT_EQ(box->GetText(), "abc");
    EXPECT_EQ(Method("undo"), S_OK);
    EXPECT_EQ(Seen(), "i");
    // Seen() is read once for both commands: neither insert nor deletechar raises a change.
    EXPECT_EQ(Method("insert", {Text("x")}), S_OK);
    EXPECT_EQ(Method("deletechar"), S_OK);
    EXPECT_EQ(Seen(), "");
}

TEST_F(ChangeEvents, ListBoxSelectionMovesAreProgrammatic)
{
    auto* list = dynamic_cast<CCListBox*>(Make(IID_IListbox, 3));
    ASSERT_NE(list, nullptr);
    for (const char* row : {"a", "b", "c"})
        ASSERT_EQ(Method("additem", {Text(row)}), S_OK);
    EXPECT_EQ(Seen(), "");  // additem without flagRefresh is silent
    EXPECT_EQ(Method("additem", {Text("d"), Long(0), Long(-1)}), S_OK);
    EXPECT_EQ(Seen(), "p");
    EXPECT_EQ(Put(object, "index", Long(1)), S_OK);
    EXPECT_EQ(Seen(), "p");
    EXPECT_EQ(Method("skipnline"), S_OK);
    EXPECT_EQ(Seen(), "p");
    EXPECT_EQ(Method("moveitemup"), S_OK);
    EXPECT_EQ(Seen(), "p");
    EXPECT_EQ(Method("search", {Text("d")}), S_OK);
    EXPECT_EQ(Seen(), "p");
    EXPECT_EQ(Method("clear"), S_OK);
    EXPECT_EQ(Seen(), "p");
}

TEST_F(ChangeEvents, EventMembersGiveNoResultWhenTheirEventDoesNotRunNotAnEarlierOne)
{
    AddScriptRow("CTL", "EVENT_CLICK", "'click'");
    // With key code 65 the script gives "key65"; ALLTRIM removes the padding STR adds.
    AddScriptRow("CTL", "EVENT_KEYPRESS", "'key' + ALLTRIM(STR(keycode))");
    AddScriptRow("CTL", "EVENT_EXCLICK", "'exclick'");
    ASSERT_NE(Make(IID_IButton, 1), nullptr);
    struct Case {
        const char* member;  // a window member or the button's own
        std::vector<VARIANT> args;
        const char* result;
    };
    const Case cases[] = {
        {"onclick", {}, "click"},
        {"onkeypress", {Long(65), Long(0)}, "key65"},
        {"onexclick", {}, "exclick"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Method(c.member, c.args), S_OK) << c.member;
        EXPECT_EQ(TextOf(v), c.result) << c.member;
        // Without the form's evaluator the event does not run: no value,
        // not the one the form kept from the event before.
        m_form.m_evaluator = nullptr;
        EXPECT_EQ(Method(c.member, c.args), S_OK) << c.member;
        EXPECT_EQ(v.vt, VT_EMPTY) << c.member << " gave " << TextOf(v);
        // The next case needs its event to run again. The checks above are EXPECT, so a failing
        // one still reaches this line.
        m_form.m_evaluator = &m_eval;
    }
}
