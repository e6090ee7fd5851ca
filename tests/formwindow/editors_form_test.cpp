// A form read from PostgreSQL with an edit box and a script editor: scripts
// drive the edit box through its object, the script editor takes its keys
// from the description, fires its events on the form and answers its keys
// (find next, replace next, Esc, Tab), and comments lines in one undo step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/factory.h"
#include "core/value/oleobject.h"
#include "forms/controls/editboxform.h"
#include "forms/controls/scilexerform.h"
#include "forms/forms_fixture.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"
#include "ui/editor/editor.h"
#include "ui/framework/wndclass.h"

namespace {

// Each test starts from a live form that SetUp builds from stored rows and from the XML made by
// Control(). m_note and m_code are borrowed pointers to windows the form owns, so they must not be
// used once TearDown has reset m_form.
class EditorsFormPg : public FormsPg {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp only returns from that function, so the fatal state
        // has to be tested here before m_source is used.
        FormsPg::SetUp();
        if (HasFatalFailure())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        m_eval.EnsureErrorLog();
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 1, 0);
        // The environment receives raw pointers to this fixture's members. TearDown therefore
        // stores nulls again before those members are destroyed.
        StoreEnvironment(m_source.get(), m_metadata.get(), &m_eval, nullptr, nullptr, nullptr);
        // The event scripts append to this one public variable and Trace() reads it back. Tests
        // empty it before an action, so a comparison sees only the events of that action, in
        // order.
        m_eval.Execute("PUBLIC trace");
        m_eval.Execute("trace = ''");
        ASSERT_TRUE(m_owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        // The ids NOTE and CODE are the ClassID values written into the description below, and the
        // script rows hang on the CODE id.
        AddObjectRow("NOTE", "", 0, "", "editbox");
        AddObjectRow("CODE", "", 0, "", "scilexer");
        AddScriptRow("CODE", "EVENT_INTERACTIVECHANGE", "trace = trace + 'change;'");
        // The last argument declares the parameter name under which the script receives the
        // event's value. A width of 1 in str() keeps the number to one digit, giving for example
        // "esc 2;".
        AddScriptRow("CODE", "EVENT_SCIESC", "trace = trace + 'esc ' + str(nctrlshiftalt, 1) + ';'", "nctrlshiftalt");
        AddScriptRow("CODE", "EVENT_SCINOTFOUND", "trace = trace + 'notfound ' + fieldname + ';'", "fieldname");
        AddScriptRow("CODE", "EVENT_SCIFINDREPLACE", "trace = trace + 'replace;'");
        // The tests rely on these values: the edit box must report 8 and 3 back to scripts, and
        // alpha and beta are the texts that F3 and Ctrl+L work with.
        const std::string controls =
            Control("EDITBOX", "NOTE", "Note", 10, 10,
                    "<Text>Заказ 12</Text><CueBanner>Комментарий</CueBanner><TabToSpace>8</TabToSpace>"
                    "<LeftMargin>3</LeftMargin>") +
            Control("SCILEXER", "CODE", "Code", 10, 120,
                    "<LinesNumber>1</LinesNumber><FindString>alpha</FindString><ReplaceString>beta</ReplaceString>"
                    "<Constants>PI</Constants><Functions>SIN</Functions>");
        AddObjectRow("F75", "", 0, "<Form><Width>500</Width><Height>300</Height>" + controls + "</Form>");
        // The form is built in steps: automation object, description, then windows. Find() can
        // succeed only after the last step, because it casts the window behind a control entry.
        m_form = std::make_unique<CForm>(m_source.get(), m_metadata.get(), &m_eval);
        m_form->m_objectName = "Form75";
        ASSERT_TRUE(m_form->CreateAutomationObject());
        ASSERT_TRUE(m_form->LoadByObjectId(&m_owner, "", "F75", "Form75"));
        ASSERT_TRUE(
            m_form->CreateWithParentObject(&m_owner, "", nullptr, 0, WS_POPUP, static_cast<DWORD>(-1), nullptr));
        m_note = Find<CEdit>("Note");
        m_code = Find<CSciLexerCtrl>("Code");
        ASSERT_TRUE(m_note && m_code);
        // Scripts reach the edit box as n, since variable names ignore case. The variable refers
        // to an object of the form's window, so TearDown removes it before destroying the form.
        CEvalValue object;
        SetEvalDispatch(&object, m_note->GetWindowObject());
        m_eval.SetVariable("N", &object);
    }
    // The order runs from users to what they use: the script variable, the form, its owner window,
    // the messages still queued, and last the environment. Draining the queue keeps leftover
    // messages from reaching the next test.
    void TearDown() override
    {
        m_eval.RemoveVariable("N");
        m_form.reset();
        m_owner.DestroyWindow();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // Builds one FormControl element with a fixed size of 300 by 100. The keys are inserted
    // unescaped, so they must already be XML. With tops of 10 and 120, the first control ends at
    // 110 and the two do not overlap.
    static std::string Control(const char* type, const char* classId, const char* name, int left, int top,
                               const char* keys)
    {
        return std::string("<FormControl><ObjectDefinition><ObjectType>") + type + "</ObjectType><ClassID>" + classId +
               "</ClassID><ObjectName>" + name + "</ObjectName></ObjectDefinition><Left>" + std::to_string(left) +
               "</Left><Top>" + std::to_string(top) +
               "</Top><Width>300</Width><Height>100</Height><FormControlDescription>" + keys +
               "</FormControlDescription></FormControl>";
    }
    // Returns null both for an unknown name and for a window of another class, so the single
    // assertion in SetUp covers both cases.
    template <class T>
    T* Find(const char* name)
    {
        CFormControl* entry = m_form->FindControl(name);
        return entry ? dynamic_cast<T*>(entry->GetWindow()) : nullptr;
    }
    std::string Trace() { return Str(m_eval.EvaluateString("trace")); }
    // SendMessage returns after the editor has handled the message, so the next line of a test can
    // check the effect without pumping.
    LRESULT Code(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(m_code->GetSafeHwnd(), msg, w, l); }
    void SetCode(const char* text) { Code(SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    std::string CodeText()
    {
        CString text;
        m_code->GetText(&text);
        return text.GetText();
    }
    // A key down with a modifier held (the injected modifier is pumped so
    // the key state knows it).
    void Key(UINT vk, UINT modifier = 0)
    {
        if (modifier) {
            InjectKey(modifier, true);
            Pump();
        }
        // The key goes straight to the window procedure and not through the queue, so no WM_CHAR
        // follows it. Only the modifier needs the queue, since the editor reads it from the key
        // state.
        SendMessageA(m_code->GetSafeHwnd(), WM_KEYDOWN, vk, 0);
        if (modifier) {
            InjectKey(modifier, false);
            Pump();
        }
    }
    // Taking input messages out of the queue is what updates this thread's key state, so an
    // injected key counts as held or released only after this loop.
    static void Pump()
    {
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&m);
    }

    CEvaluate m_eval;
    std::unique_ptr<CMetaData> m_metadata;
    CGWnd m_owner;
    std::unique_ptr<CForm> m_form;
    CEdit* m_note = nullptr;
    CSciLexerCtrl* m_code = nullptr;
};

}  // namespace

TEST_F(EditorsFormPg, ScriptsDriveTheEditBox)
{
    char className[32] = {};
    GetClassNameA(m_note->GetSafeHwnd(), className, sizeof className);
    EXPECT_STREQ(className, "SCINTILLA_A");
    // Eval gives a result as a type number, a colon and the value: 30 marks text, 3 a whole number
    // and 11 a logical, written Истина or Ложь.
    EXPECT_EQ(Eval(m_eval, "n.text"), "30:Заказ 12") << LastText(m_eval);
    EXPECT_EQ(Eval(m_eval, "n.tabstospaces"), "3:8");
    EXPECT_EQ(Eval(m_eval, "n.leftmargin"), "3:3");
    EXPECT_EQ(Eval(m_eval, "n.cuebanner"), "30:Комментарий");
    EXPECT_EQ(Eval(m_eval, "n.modified"), "11:Ложь");
    // Selects the five letters of "Заказ". The insert that follows replaces this selection, which
    // turns "Заказ 12" into "Счёт 12".
    EXPECT_TRUE(m_eval.Execute("n.select(0, 5)")) << LastText(m_eval);
    EXPECT_EQ(Eval(m_eval, "n.selection"), "30:Заказ");
    EXPECT_TRUE(m_eval.Execute("n.insert('Счёт')")) << LastText(m_eval);
    EXPECT_EQ(Eval(m_eval, "n.text"), "30:Счёт 12");
    EXPECT_EQ(Eval(m_eval, "n.modified"), "11:Истина");
    // One undo must take back both the removal of the selected word and the insertion, or the
    // original text would not return.
    EXPECT_TRUE(m_eval.Execute("n.undo()"));
    EXPECT_EQ(Eval(m_eval, "n.text"), "30:Заказ 12");
    // The caret has to be at the end with nothing selected, so that the next insert appends a
    // second line and leaves "Заказ 12" whole.
    EXPECT_TRUE(m_eval.Execute("n.end()"));
    EXPECT_TRUE(m_eval.Execute("n.insert(chr(13) + chr(10) + 'вторая')"));
    EXPECT_EQ(Eval(m_eval, "n.linescount"), "3:2");
    EXPECT_EQ(Eval(m_eval, "n.linefromchar"), "3:1");
    EXPECT_EQ(Eval(m_eval, "n.line(1)"), "30:вторая");
    EXPECT_EQ(Eval(m_eval, "n.type"), "3:2");
}

TEST_F(EditorsFormPg, TheScriptEditorTakesItsKeysAndFiresItsEvents)
{
    HWND hwnd = m_code->GetSafeHwnd();
    char className[32] = {};
    GetClassNameA(hwnd, className, sizeof className);
    EXPECT_STREQ(className, "Scintilla");
    // Only the high half of the style is compared, where the general window styles are. The low
    // half belongs to the control class.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & 0xFFFF0000u, 0x52310000u & 0xFFFF0000u);
    EXPECT_EQ(Code(SCI_GETLEXER), kLexerTavro);
    EXPECT_EQ(Code(SCI_GETMARGINWIDTHN, 0), 40);
    // Without this answer a dialog's keyboard handling would keep Tab, Esc and Enter for itself.
    // The mask lets the editor return further flags.
    EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    // Typing is a change the form hears.
    SendMessageA(hwnd, WM_CHAR, 'x', 0);
    EXPECT_EQ(Trace(), "change;") << LastText(m_eval);
    // Ctrl+L replaces the next occurrence of the find text.
    SetCode("one alpha two alpha");
    // The search runs forward from the caret, so it must start at 0 to meet the first alpha, at
    // position 4. The second Ctrl+L continues from there and finds the other one.
    Code(SCI_GOTOPOS, 0);
    m_eval.Execute("trace = ''");
    Key('L', VK_CONTROL);
    EXPECT_EQ(CodeText(), "one beta two alpha");
    Key('L', VK_CONTROL);
    EXPECT_EQ(CodeText(), "one beta two beta");
    // Nothing left: the not-found event with the find text.
    m_eval.Execute("trace = ''");
    Key(VK_F3);
    EXPECT_EQ(Trace(), "notfound alpha;");
    // Ctrl+L without a replace text asks the form.
    m_code->m_replaceString = "";
    m_eval.Execute("trace = ''");
    // The whole trace is compared, so a not-found event for alpha, which is no longer in the text,
    // would fail the check as well.
    Key('L', VK_CONTROL);
    EXPECT_EQ(Trace(), "replace;");
    // Esc with nothing open: the event, 0; Shift+Esc: 2.
    m_eval.Execute("trace = ''");
    Key(VK_ESCAPE);
    Key(VK_ESCAPE, VK_SHIFT);
    EXPECT_EQ(Trace(), "esc 0;esc 2;");
    // Tab over two selected lines indents both.
    SetCode("a\r\nb");
    // The text is four characters long, counting the line break as two, so 0 to 4 covers both
    // lines. The same selection must survive the indent, because Shift+Tab follows without
    // selecting again.
    Code(SCI_SETSEL, 0, 4);
    Key(VK_TAB);
    EXPECT_EQ(CodeText(), "\ta\r\n\tb");
    Key(VK_TAB, VK_SHIFT);
    EXPECT_EQ(CodeText(), "a\r\nb");
}

TEST_F(EditorsFormPg, CommentAndUncommentInOneUndoStep)
{
    SetCode("x = 1\r\n/y = 2\r\nz = 3");
    // Empties the history so that SCI_UNDO below can only meet the commenting. If each line were
    // its own step, one undo would leave one of them commented.
    Code(SCI_EMPTYUNDOBUFFER);
    // Position 2 is inside "x = 1" and 10 is inside the second line, which starts at 7. The
    // slashes still go to the line starts, and "/y" becomes "///y".
    Code(SCI_SETSEL, 2, 10);  // the first two lines
    m_code->CommentLines();
    EXPECT_EQ(CodeText(), "//x = 1\r\n///y = 2\r\nz = 3");
    Code(SCI_UNDO);
    EXPECT_EQ(CodeText(), "x = 1\r\n/y = 2\r\nz = 3");
    // A single slash stays.
    Code(SCI_SETSEL, 0, 10);
    m_code->UncommentLines();
    EXPECT_EQ(CodeText(), "x = 1\r\n/y = 2\r\nz = 3");
    SetCode("//a\r\n//b");
    // The text has eight characters, so the selection stops just before the final b. A partly
    // selected last line is uncommented too.
    Code(SCI_SETSEL, 0, 7);
    m_code->UncommentLines();
    EXPECT_EQ(CodeText(), "a\r\nb");
    CString selected;
    Code(SCI_SETSEL, 0, 1);
    EXPECT_EQ(m_code->GetSelectedText(&selected), 1);
    EXPECT_EQ(Str(selected), "a");
}

TEST_F(EditorsFormPg, ScriptsDriveTheCodeEditorObjectAndItsEvents)
{
    CEvalValue object;
    SetEvalDispatch(&object, m_code->GetWindowObject());
    m_eval.SetVariable("C", &object);
    m_eval.Execute("PUBLIC r");
    EXPECT_TRUE(m_eval.Execute("c.text = 'alpha gamma'")) << LastText(m_eval);
    EXPECT_EQ(CodeText(), "alpha gamma");
    // Nothing found: the not-found event with the searched text, false.
    m_eval.Execute("trace = ''");
    EXPECT_EQ(Eval(m_eval, "c.find('delta')"), "11:Ложь") << LastText(m_eval);
    EXPECT_EQ(Trace(), "notfound delta;");
    // An empty text: false without an event.
    m_eval.Execute("trace = ''");
    EXPECT_EQ(Eval(m_eval, "c.find('')"), "11:Ложь");
    EXPECT_EQ(Trace(), "");
    // The search ignores case here, and the match becomes the selection, so selection() returns
    // "gamma" as spelled in the text.
    EXPECT_EQ(Eval(m_eval, "c.find('GAMMA')"), "11:Истина");
    EXPECT_EQ(Eval(m_eval, "c.selection()"), "30:gamma");
    // The event methods fire on the form with their arguments.
    m_eval.Execute("trace = ''");
    EXPECT_TRUE(m_eval.Execute("r = c.onscinotfound('beta')")) << LastText(m_eval);
    EXPECT_TRUE(m_eval.Execute("r = c.onsciesc(4)")) << LastText(m_eval);
    EXPECT_TRUE(m_eval.Execute("r = c.onscifindreplace()")) << LastText(m_eval);
    EXPECT_EQ(Trace(), "notfound beta;esc 4;replace;");
    // Without an argument the keys are the modifiers held now.
    m_eval.Execute("trace = ''");
    // The key must be pumped in before the call for the method to see it, and pumped out
    // afterwards so that later calls do not see Ctrl as held.
    InjectKey(VK_CONTROL, true);
    Pump();
    EXPECT_TRUE(m_eval.Execute("r = c.onsciesc()")) << LastText(m_eval);
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Trace(), "esc 1;");
    // The window's modified and the method agree after savepoint.
    EXPECT_TRUE(m_eval.Execute("c.savepoint()"));
    EXPECT_EQ(Eval(m_eval, "c.modified()"), "11:Ложь");
    // TearDown knows only N, so this reference to the editor's object is dropped here while the
    // form still exists.
    m_eval.RemoveVariable("C");
}
