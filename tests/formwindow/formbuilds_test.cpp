// Buttons and combo boxes of a form read from PostgreSQL: their own keys
// inside FormControlDescription, combo boxes filled from a query and from
// a reference book, and the events scripts see when the user clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/object.h"
#include "core/value/oleobject.h"
#include "forms/controls/formbutton.h"
#include "forms/controls/formcombobox.h"
#include "forms/controls/listboxform.h"
#include "forms/forms_fixture.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndclass.h"

namespace {

// Gives a test a database with known rows, an evaluator and an owner window, but no form. The test
// stores its object and script rows first and then calls Open, which reads the form from the
// database and creates its window.
class FormBuildsPg : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        // A fatal failure in the base SetUp returns from that method alone. Without this check the
        // rest would go on with a database that may not be there.
        if (HasFatalFailure())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        m_eval.EnsureErrorLog();
        m_eval.m_database = m_source->GetDatabase();
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 1, 0);
        StoreEnvironment(m_source.get(), m_metadata.get(), &m_eval, nullptr, nullptr, nullptr);
        // Written by the event scripts and read by the tests, so they have to be visible outside
        // the script that sets them.
        m_eval.Execute("PUBLIC trace, changes, lastcode, lastid, lasthwnd");
        m_eval.Execute("trace = ''");
        // A number from the start, because the handlers add 1 to it.
        m_eval.Execute("changes = 0");
        // Rebuilt for every test, so earlier rows can't change the counts. The sprtabs row makes
        // f71_dict a reference book with the code F71. The book holds one folder and two goods,
        // and the goods are inserted against their name order, so both the leaving out of folders
        // and the sorting can be seen.
        for (const char* sql : {
                 "DROP TABLE IF EXISTS f71_groups",
                 "CREATE TABLE f71_groups (code varchar(10), name varchar(40))",
                 "INSERT INTO f71_groups VALUES ('G1', 'Овощи'), ('G2', 'Фрукты'), ('G3', 'Хлеб')",
                 "DROP TABLE IF EXISTS f71_dict",
                 "CREATE TABLE f71_dict (identity_column serial, code varchar(10), name varchar(50), "
                 "folder integer NOT NULL DEFAULT 0, notavail integer NOT NULL DEFAULT 0)",
                 "INSERT INTO f71_dict (code, name, folder) VALUES ('F', 'Папка', 1), ('A1', 'Яблоки', 0), "
                 "('B1', 'Бананы', 0)",
                 "DELETE FROM sprtabs WHERE code = 'F71'",
                 "INSERT INTO sprtabs (code, header, t_key) VALUES ('F71', 'f71_dict', 'code')",
                 "DELETE FROM userprop",
                 "DELETE FROM param WHERE param IN ('DEFAULTVIEWPOINT', 'CONTEXT_F71', 'TREE_F71')",
             })
            Sql(sql);
        // Deleted before it is inserted, so there is one row for the connected user however often
        // the tests have run.
        Sql("DELETE FROM username WHERE code = '" + testsupport::Postgres().user + "'");
        Sql("INSERT INTO username (code, group_) VALUES ('" + testsupport::Postgres().user + "', 'G')");
        ASSERT_TRUE(m_owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
    }
    void TearDown() override
    {
        // The bound variables hold objects of the form's controls, so they are removed while the
        // controls still exist.
        for (const std::string& name : m_bound)
            m_eval.RemoveVariable(name.c_str());
        m_form.reset();
        // After the form, since destroying an owner takes its owned windows along.
        m_owner.DestroyWindow();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        // The global environment points at members of this fixture and must not outlive them.
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    static std::string Control(const char* type, const char* classId, const char* name, int left, int top,
                               const char* keys)
    {
        // Builds the XML of one control of 120 by 24. The keys are inserted as they are, because
        // they are markup themselves, so a caller has to pass well-formed elements.
        return std::string("<FormControl><ObjectDefinition><ObjectType>") + type + "</ObjectType><ClassID>" + classId +
               "</ClassID><ObjectName>" + name + "</ObjectName></ObjectDefinition><Left>" + std::to_string(left) +
               "</Left><Top>" + std::to_string(top) +
               "</Top><Width>120</Width><Height>24</Height><FormControlDescription>" + keys +
               "</FormControlDescription></FormControl>";
    }

    // Stores the form's description, loads it and creates the window. Controls and their events
    // are live when it returns. The ASSERTs leave just this method on failure, which is why the
    // tests check the controls they look up.
    void Open(const std::string& controls, const char* name = "Form71")
    {
        AddObjectRow("F71", "", 0, "<Form><Width>500</Width><Height>300</Height>" + controls + "</Form>");
        m_form = std::make_unique<CForm>(m_source.get(), m_metadata.get(), &m_eval);
        // Named before the automation object is made. By default the name differs from the object
        // id F71, and one test passes the id as the name to cover the other case.
        m_form->m_objectName = name;
        ASSERT_TRUE(m_form->CreateAutomationObject());
        // Loading builds the controls from the description; the next call gives the form and the
        // controls their windows.
        ASSERT_TRUE(m_form->LoadByObjectId(&m_owner, "", "F71", name));
        ASSERT_TRUE(
            m_form->CreateWithParentObject(&m_owner, "", nullptr, 0, WS_POPUP, static_cast<DWORD>(-1), nullptr));
    }

    template <class T>
    T* Find(const char* name)
    {
        CFormControl* entry = m_form->FindControl(name);
        // Null both when there is no such control and when its window is of another class, so one
        // check in the test covers both.
        return entry ? dynamic_cast<T*>(entry->GetWindow()) : nullptr;
    }

    // Sent and not posted, so the handlers have finished when it returns and no pumping is needed.
    // The point 5, 5 lies in the main part of a control.
    static void Click(CGWnd* wnd)
    {
        ::SendMessageA(wnd->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::SendMessageA(wnd->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }

    std::string Trace() { return Str(m_eval.EvaluateString("trace")); }

    // A script variable holding the control's object.
    void Bind(const char* name, CGWnd* wnd)
    {
        // Lets a script call the control's methods. Script names ignore case, so an object bound
        // as G is used as g in the expressions.
        CEvalValue object;
        SetEvalDispatch(&object, wnd->GetWindowObject());
        m_eval.SetVariable(name, &object);
        // Remembered for TearDown, which removes the variable before the form is destroyed.
        m_bound.push_back(name);
    }

    CEvaluate m_eval;
    std::unique_ptr<CMetaData> m_metadata;
    CGWnd m_owner;
    std::unique_ptr<CForm> m_form;
    std::vector<std::string> m_bound;
};

}  // namespace

// The first box is filled by its own query and the second from the reference book. The scripts
// count changes under the class GRP alone, so the second box adds nothing to the counter.
TEST_F(FormBuildsPg, CombosFillFromAQueryAndAReferenceBook)
{
    AddObjectRow("GRP", "", 0, "", "combobox");
    AddScriptRow("GRP", "EVENT_PROGRAMMATICCHANGE", "changes = changes + 1");
    Open(Control("COMBOBOX", "GRP", "Groups", 10, 10,
                 "<SourceType>QUERY</SourceType><Source>SELECT code, name FROM f71_groups ORDER BY code</Source>"
                 "<SourceEmptyText>(все)</SourceEmptyText><SourceEmptyCode>0</SourceEmptyCode>"
                 "<ColumnCount>2</ColumnCount><ColumnWidths>90;30</ColumnWidths><Value>G2</Value>") +
         Control("COMBOBOX", "SPRC", "Goods", 10, 50,
                 "<SourceType>SPR</SourceType><Source>F71</Source><SourceContext>01</SourceContext>"
                 "<SourceContextType>SPR</SourceContextType><Value>B1</Value>"));
    auto* groups = Find<CFormComboBox>("Groups");
    ASSERT_NE(groups, nullptr);
    // The rows of the query, then the empty row last.
    ASSERT_EQ(groups->GetCount(), 4);
    // The query selects code before name, but the list shows the name in column 0 and keeps the
    // code in column 1.
    EXPECT_EQ(Str(groups->GetItemText(0, 0)), "Овощи");
    EXPECT_EQ(Str(groups->GetItemText(2, 1)), "G3");
    EXPECT_EQ(Str(groups->GetItemText(3, 0)), "(все)");
    EXPECT_EQ(Str(groups->GetItemText(3, 1)), "0");
    // The value selects by the code column; the box shows the name.
    EXPECT_EQ(groups->GetCurSel(), 1);
    // The text of the box is the code of the current row, while the display text is its name.
    EXPECT_EQ(Str(groups->GetText()), "G2");
    EXPECT_EQ(Str(groups->GetDisplayText()), "Фрукты");
    EXPECT_EQ(groups->GetList()->GetColumnWidth(0), 90);
    EXPECT_EQ(groups->GetList()->GetColumnWidth(1), 30);
    // The value's selection told the form once.
    EXPECT_EQ(m_eval.EvaluateInt("changes"), 1) << LastText(m_eval);

    auto* goods = Find<CFormComboBox>("Goods");
    ASSERT_NE(goods, nullptr);
    // The book has three rows, and the one with folder = 1 is skipped.
    ASSERT_EQ(goods->GetCount(), 2) << "the folder is left out";
    EXPECT_EQ(Str(goods->GetItemText(0, 0)), "Бананы");  // ordered by name
    // Sorted by name, the goods with code B1 come first, so the value B1 selects row 0.
    EXPECT_EQ(goods->GetCurSel(), 0);
    EXPECT_EQ(Str(goods->GetText()), "B1");

    // A script fills again through the object: the rows are appended.
    Bind("G", groups);
    // The expected texts put a type number before the value: 11 with a logical, 3 with a number,
    // 30 with a string.
    EXPECT_EQ(Eval(m_eval, "g.filllistfromquery('', 'SELECT code, name FROM f71_groups')"), "11:Истина")
        << LastText(m_eval);
    // The four rows that were there, with the empty row among them, and three new ones. No empty
    // text is passed this time, so no second empty row is added.
    EXPECT_EQ(Eval(m_eval, "g.listcount"), "3:7");
    EXPECT_EQ(Eval(m_eval, "g.filllistfromquery('', 'SELECT nothing FROM nowhere')"), "11:Ложь");
    // A failing query answers false and leaves the list as it was.
    EXPECT_EQ(Eval(m_eval, "g.listcount"), "3:7");
}

TEST_F(FormBuildsPg, ClicksRadioGroupsAndTheFormsCommand)
{
    AddObjectRow("OKBTN", "", 0, "", "button");
    AddObjectRow("R1", "", 0, "", "button");
    AddObjectRow("R2", "", 0, "", "button");
    AddScriptRow("OKBTN", "EVENT_CLICK", "trace = trace + 'click;'");
    // The form's own script, stored under the form's object id. Its parameters are copied to
    // globals so that the test can look at them after the call.
    AddScriptRow("F71", "EVENT_COMMAND",
                 "trace = trace + 'command;'; lastcode = ncode; lastid = commandid; lasthwnd = hwnd",
                 "ncode, commandid, hwnd");
    AddScriptRow("R2", "EVENT_INTERACTIVECHANGE", "trace = trace + 'r2 changed;'");
    Open(Control("BUTTON", "OKBTN", "Ok", 10, 10, "<Text>OK</Text><CommandID>55</CommandID>") +
         Control("BUTTON", "R1", "Radio1", 10, 50, "<Text>Один</Text><Group>3</Group><Type>RADIOBUTTON</Type>") +
         Control("BUTTON", "R2", "Radio2", 10, 80, "<Text>Два</Text><Group>3</Group><Type>RADIOBUTTON</Type>"));
    auto* ok = Find<CFormButton>("Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(Str(ok->GetCaption()), "OK");
    Click(ok);
    // The button's own event runs before the form is told of the command.
    EXPECT_EQ(Trace(), "click;command;") << LastText(m_eval);
    EXPECT_EQ(m_eval.EvaluateInt("lastcode"), 0);
    EXPECT_EQ(m_eval.EvaluateInt("lastid"), 55);
    // Both sides are cut to their low 32 bits, so the width and the sign of the script's integer
    // don't matter.
    EXPECT_EQ(static_cast<uint32_t>(m_eval.EvaluateInt("lasthwnd")),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ok->GetSafeHwnd())));

    auto* r1 = Find<CFormButton>("Radio1");
    auto* r2 = Find<CFormButton>("Radio2");
    ASSERT_TRUE(r1 && r2);
    // The group comes from the description, and sharing it is what links the two radio buttons.
    EXPECT_EQ(r1->m_radioGroup, 3);
    Click(r1);
    EXPECT_EQ(r1->GetValue(), 1);
    // Emptied so that the trace below starts with what the second click caused.
    m_eval.Execute("trace = ''");
    Click(r2);
    EXPECT_EQ(r2->GetValue(), 1);
    EXPECT_EQ(r1->GetValue(), 0) << "the other radio button of the group is cleared";
    // Tests that the trace begins with this text. Later events of the same click may follow it.
    EXPECT_EQ(Trace().rfind("r2 changed;", 0), 0u) << Trace();
}

TEST_F(FormBuildsPg, ScriptsSetValuesAndAskForTheirEvents)
{
    AddObjectRow("OKBTN", "", 0, "", "button");
    AddObjectRow("GRP", "", 0, "", "combobox");
    AddScriptRow("OKBTN", "EVENT_PROGRAMMATICCHANGE", "changes = changes + 1");
    // A script that is a bare value, so its answer can be recognised when a method call returns
    // it.
    AddScriptRow("OKBTN", "EVENT_EXCLICK", "7");
    // Writes its mark first and answers false last; the last expression is what decides about the
    // opening.
    AddScriptRow("GRP", "EVENT_DOWNCLICK", "trace = trace + 'down;'; false");
    Open(Control("BUTTON", "OKBTN", "Ok", 10, 10, "<Type>CHECKBOX</Type>") +
         Control("COMBOBOX", "GRP", "Groups", 10, 50,
                 "<SourceType>LIST</SourceType><Source>CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;</Source>"));
    // Counting starts here, so a change raised while the form was being opened is not included.
    m_eval.Execute("changes = 0");
    Bind("B", Find<CFormButton>("Ok"));
    // Setting the value from a script counts as a change by the program and raises the event once.
    EXPECT_TRUE(m_eval.Execute("b.value = true")) << LastText(m_eval);
    EXPECT_EQ(m_eval.EvaluateInt("changes"), 1) << LastText(m_eval);
    EXPECT_EQ(Find<CFormButton>("Ok")->GetValue(), 1);
    // Calling the event's method runs the stored script and returns its answer, without any mouse
    // message.
    EXPECT_EQ(Eval(m_eval, "b.onexclick()"), "3:7") << LastText(m_eval);
    // A false EVENT_DOWNCLICK keeps the list closed.
    auto* groups = Find<CFormComboBox>("Groups");
    ASSERT_NE(groups, nullptr);
    Click(groups);
    EXPECT_EQ(Trace(), "down;");
    EXPECT_FALSE(groups->IsOpen());
    Bind("G", groups);
    // Rows and columns count from 0, so row 1, column 0 is the name in the second entry of the
    // source list.
    EXPECT_EQ(Eval(m_eval, "g.list(1, 0)"), "30:Beta") << LastText(m_eval);
}

TEST_F(FormBuildsPg, AFormNamedAsItsObjectIdRunsItsScripts)
{
    AddObjectRow("OKBTN", "", 0, "", "button");
    AddScriptRow("OKBTN", "EVENT_CLICK", "trace = trace + 'click;'");
    AddScriptRow("F71", "EVENT_COMMAND", "trace = trace + 'command;'", "ncode, commandid, hwnd");
    // The same string is the object id and the name here. The command script has to be found under
    // it and run once, so the trace is the same as for a form with a name of its own.
    Open(Control("BUTTON", "OKBTN", "Ok", 10, 10, "<Text>OK</Text><CommandID>55</CommandID>"), "F71");
    auto* ok = Find<CFormButton>("Ok");
    ASSERT_NE(ok, nullptr);
    Click(ok);
    EXPECT_EQ(Trace(), "click;command;") << LastText(m_eval);
}

TEST_F(FormBuildsPg, EscAndCtrlEnterPressTheButtonsMarkedByTheirKeys)
{
    AddObjectRow("OKBTN", "", 0, "", "button");
    AddObjectRow("CANBTN", "", 0, "", "button");
    AddScriptRow("OKBTN", "EVENT_CLICK", "trace = trace + 'ok;'");
    AddScriptRow("CANBTN", "EVENT_CLICK", "trace = trace + 'cancel;'");
    // Two spellings of true are used on purpose: the word in one key and the digit 1 in the other.
    Open(Control("BUTTON", "OKBTN", "Ok", 10, 10, "<Text>OK</Text><Default>Да</Default>") +
         Control("BUTTON", "CANBTN", "Cancel", 150, 10, "<Text>Отмена</Text><Cancel>1</Cancel>"));
    // One message serves both calls, because the key is passed separately.
    MSG message{};
    message.message = WM_KEYDOWN;
    // Called directly, without the form's window tree, so the result says whether the key was
    // taken as a navigation key.
    EXPECT_TRUE(m_form->GetControls()->HandleNavigationKey(VK_ESCAPE, &message));
    // Ctrl has to be held when Return is looked at. The queue is emptied in between so that the
    // press has been taken in by then.
    InjectKey(VK_CONTROL, true);
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    EXPECT_TRUE(m_form->GetControls()->HandleNavigationKey(VK_RETURN, &message));
    InjectKey(VK_CONTROL, false);
    EXPECT_EQ(Trace(), "cancel;ok;");
}

TEST_F(FormBuildsPg, TheExtendedPartAndItsMenuReachTheForm)
{
    AddObjectRow("MENUBTN", "", 0, "", "button");
    AddScriptRow("MENUBTN", "EVENT_CLICK", "trace = trace + 'click;'");
    AddScriptRow("MENUBTN", "EVENT_EXCLICK", "trace = trace + 'ex;'");
    AddScriptRow("MENUBTN", "EVENT_MENUSELECTED", "trace = trace + 'menu ' + param + ';'; lastid = id");
    // The extended part opens the menu described here. The parameter of an item is handed to the
    // script as param and its number as id.
    Open(Control("BUTTON", "MENUBTN", "Actions", 10, 10,
                 "<Text>Действия</Text><Extended>1</Extended><Menu>"
                 "<MenuItem><ID>31</ID><Text>Открыть</Text><Parameter>open</Parameter></MenuItem>"
                 "<MenuItem><ID>32</ID><Text>Печать</Text><Parameter>print</Parameter></MenuItem></Menu>"));
    auto* button = Find<CFormButton>("Actions");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->HasDropDownPart());
    // The button is 120 wide and the drop-down part takes 15 of it. A click at x = 110 therefore
    // falls on that part and one at x = 5 on the main part.
    ASSERT_EQ(button->GetMainWidth(), 105);
    // The menu that opens takes Down, Down, Return from the queue: the
    // second item.
    ::SetFocus(button->GetSafeHwnd());
    // Queued before the click, because the menu runs its own loop inside the sent mouse message.
    // The test gets control back when the menu has closed, too late to press anything.
    InjectKeyPress(VK_DOWN);
    InjectKeyPress(VK_DOWN);
    InjectKeyPress(VK_RETURN);
    ::SendMessageA(button->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 5));
    ::SendMessageA(button->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(110, 5));
    // Clears what the menu left in the queue before the results are read.
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    // EVENT_EXCLICK runs before the menu's choice is reported, and the click event does not run at
    // all for this part of the button.
    EXPECT_EQ(Trace(), "ex;menu print;") << LastText(m_eval);
    EXPECT_EQ(m_eval.EvaluateInt("lastid"), 32);
    // The main part still clicks.
    m_eval.Execute("trace = ''");
    // At x = 5 the same button raises its ordinary click and no menu opens.
    Click(button);
    EXPECT_EQ(Trace(), "click;");
}

TEST_F(FormBuildsPg, AKeyboardChoiceInTheOpenListShowsTheNewTextAndCloses)
{
    AddObjectRow("GRP", "", 0, "", "combobox");
    AddObjectRow("OKBTN", "", 0, "", "button");
    AddScriptRow("GRP", "EVENT_INTERACTIVECHANGE", "changes = changes + 1");
    AddScriptRow("OKBTN", "EVENT_CLICK", "trace = trace + 'ok;'");
    // The button below is marked as the cancel button, so an Esc that gets past the open list
    // leaves a mark in the trace.
    Open(Control("COMBOBOX", "GRP", "Groups", 10, 10,
                 "<SourceType>LIST</SourceType><Source>CODE=A1;NAME=Alpha;CODE=B2;NAME=Beta;CODE=C3;NAME=Gamma;"
                 "</Source><Value>A1</Value>") +
         Control("BUTTON", "OKBTN", "Ok", 10, 50, "<Text>OK</Text><Cancel>1</Cancel>"));
    auto* box = Find<CFormComboBox>("Groups");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Str(box->GetDisplayText()), "Alpha");
    // Counting starts after the value A1 has been set, so what follows is the user's doing.
    m_eval.Execute("changes = 0");
    ::SetFocus(box->GetSafeHwnd());
    // Keys as the program's loop hands them on: the form looks at each
    // before the focused box does.
    const auto key = [&](UINT vk) {
        MSG m{};
        // Asked for at each key, since opening or closing the list could move the focus.
        m.hwnd = ::GetFocus();
        m.message = WM_KEYDOWN;
        m.wParam = vk;
        // A key the form consumes does not reach the focused box, as in the scripted pump of a
        // modal run.
        if (!WalkPreTranslateTree(m_form->GetSafeHwnd(), &m))
            DispatchMessageA(&m);
    };
    ::SendMessageA(box->GetSafeHwnd(), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(box->IsOpen());
    key(VK_DOWN);
    // Down moves the selection from Alpha to Beta inside the open list and does not close it.
    EXPECT_TRUE(box->IsOpen());
    key(VK_RETURN);
    EXPECT_FALSE(box->IsOpen()) << "Return chooses and closes the list";
    EXPECT_EQ(Str(box->GetDisplayText()), "Beta");
    EXPECT_EQ(Str(box->GetText()), "B2");
    EXPECT_EQ(::GetFocus(), box->GetSafeHwnd()) << "the focus stays on the box";
    // Moving to the row and confirming it with Return count as one change.
    EXPECT_EQ(m_eval.EvaluateInt("changes"), 1) << LastText(m_eval);
    // Escape in an open list leaves the value and closes it, without
    // pressing the cancel button.
    ::SendMessageA(box->GetSafeHwnd(), CB_SHOWDROPDOWN, TRUE, 0);
    // Moves on to Gamma, so that Escape has something to undo; the text afterwards is Beta again.
    key(VK_DOWN);
    key(VK_ESCAPE);
    EXPECT_FALSE(box->IsOpen());
    EXPECT_EQ(Str(box->GetDisplayText()), "Beta");
    // The open list kept the Escape for itself, so the cancel button was not pressed.
    EXPECT_EQ(Trace(), "");
    // Closed, Escape is the form's again.
    key(VK_ESCAPE);
    EXPECT_EQ(Trace(), "ok;");
}

TEST_F(FormBuildsPg, TheDropDownListIsTheFormsListBoxAndFillsFromItsElement)
{
    AddObjectRow("GRP", "", 0, "", "combobox");
    // The source is given inside a ListBox element and not among the box's own keys. There is no
    // empty text, so the three groups are all the rows.
    Open(Control("COMBOBOX", "GRP", "Groups", 10, 10,
                 "<ListBox><SourceType>QUERY</SourceType>"
                 "<Source>SELECT code, name FROM f71_groups ORDER BY code</Source><BoundColumn>1</BoundColumn>"
                 "<MaxItemsCount>500</MaxItemsCount></ListBox><Value>G3</Value>"));
    auto* box = Find<CFormComboBox>("Groups");
    ASSERT_NE(box, nullptr);
    // The cast succeeds if the drop-down list is the same class that serves as a list box on
    // forms.
    auto* list = dynamic_cast<CFormListBox*>(box->GetList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(box->GetCount(), 3);
    EXPECT_EQ(Str(box->GetItemText(2, 1)), "G3");
    // The value G3 is matched against the code column and picks the third row, index 2.
    EXPECT_EQ(box->GetCurSel(), 2);
    EXPECT_EQ(Str(box->GetDisplayText()), "Хлеб");
    // The list opens as the box's own drop-down window.
    ::SetFocus(box->GetSafeHwnd());
    ::SendMessageA(box->GetSafeHwnd(), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(box->IsOpen());
    EXPECT_TRUE(::IsWindowVisible(list->GetSafeHwnd()));
    ::SendMessageA(box->GetSafeHwnd(), CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(box->IsOpen());
}

// One list is filled three times in a row and the fills add up: 2 rows from the book, 1 from the
// source list, then 3 groups and the empty row, 7 in all.
TEST_F(FormBuildsPg, AListBoxObjectFillsFromAReferenceBookASourceListAndAQuery)
{
    AddObjectRow("LST", "", 0, "", "listbox");
    AddScriptRow("LST", "EVENT_PROGRAMMATICCHANGE", "changes = changes + 1");
    Open(Control("LISTBOX", "LST", "Goods", 10, 10, "<ColumnCount>1</ColumnCount>"));
    auto* list = Find<CFormListBox>("Goods");
    ASSERT_NE(list, nullptr);
    Bind("L", list);
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IDataSource, &made), S_OK);
    // The factory returns an untyped pointer, so it is first cast back to the interface that was
    // asked for and then step by step down to the class. A direct cast from void could give a
    // wrong address.
    auto* sourceObject = static_cast<CoIDataSource*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    sourceObject->AttachDataSource(m_source.get());
    CEvalValue source;
    SetEvalDispatch(&source, sourceObject);
    m_eval.SetVariable("D", &source);
    m_bound.push_back("D");
    // Gives up the reference from the creation. From here on the script values keep the object
    // alive, and TearDown removes the variable.
    sourceObject->Release();
    // Opening the form with an empty list raises no change.
    EXPECT_EQ(m_eval.EvaluateInt("changes"), 0);

    // The reference book: folders left out, ordered by name, the code in
    // column 1 and the first row current.
    EXPECT_EQ(Eval(m_eval, "IIF(l.filllistfromspr('', 'F71', '', 0), 'yes', 'no')"), "30:yes") << LastText(m_eval);
    ASSERT_EQ(list->GetCount(), 2);
    // The form asked for one column; filling from the book adds the second one for the code.
    EXPECT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(Str(list->GetItemText(0, 0)), "Бананы");
    EXPECT_EQ(Str(list->GetItemText(1, 1)), "A1");
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(m_eval.EvaluateInt("changes"), 1) << LastText(m_eval);

    // A source list appends.
    EXPECT_EQ(Eval(m_eval, "IIF(l.fillsourcelist('', 2, 'CODE=X1;NAME=Икс;'), 'yes', 'no')"), "30:yes")
        << LastText(m_eval);
    // The two goods stay and the new row goes to index 2.
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(Str(list->GetItemText(2, 0)), "Икс");
    EXPECT_EQ(Str(list->GetItemText(2, 1)), "X1");

    // A query through a data source object appends its rows, then the
    // empty row; the value picks a row by the code column.
    EXPECT_EQ(Eval(m_eval, "l.filllistfromquery('', 'SELECT code, name FROM f71_groups ORDER BY code', d, '', '', "
                           "'(нет)', '-')"),
              "11:Истина")
        << LastText(m_eval);
    // The groups take rows 3 to 5 and the empty row is last, at index 6.
    ASSERT_EQ(list->GetCount(), 7);
    EXPECT_EQ(Str(list->GetItemText(3, 0)), "Овощи");
    EXPECT_EQ(Str(list->GetItemText(6, 0)), "(нет)");
    EXPECT_EQ(Str(list->GetItemText(6, 1)), "-");
    // Each fill told the form once that the program moved the selection.
    EXPECT_EQ(m_eval.EvaluateInt("changes"), 3);
    m_eval.Execute("l.value = 'G2'");
    // The groups start at row 3 and G2 is the second of them, so the value selects row 4.
    EXPECT_EQ(list->GetCurSel(), 4);
    EXPECT_EQ(m_eval.EvaluateInt("changes"), 4);

    // A failing query leaves the rows; a data source that is a number is
    // refused before anything is read.
    EXPECT_EQ(Eval(m_eval, "l.filllistfromquery('', 'SELECT nothing FROM nowhere', d)"), "11:Ложь");
    EXPECT_EQ(list->GetCount(), 7);
    // A data source of the wrong type makes the call itself fail, while a bad query is an ordinary
    // false answer. The seven rows survive both.
    EXPECT_EQ(Eval(m_eval, "l.filllistfromquery('', 'SELECT code, name FROM f71_groups', 5)"), "fail");
    EXPECT_EQ(list->GetCount(), 7);
}
