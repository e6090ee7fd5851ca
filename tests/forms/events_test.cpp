// Form events: scripts stored in scriptdepository run with the context
// objects and the named arguments of each firing operation; only a logical
// false vetoes; the window messages and commands that fire them, injected
// as a user's would arrive.
#include "forms/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_windows.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

using formstest::CMemberObject;
using formstest::FormEventsPg;

// Stores scripts for events, fires them and judges by the result or by the veto. A firing
// operation takes the form, an event number, the sending object and its name; the name leads
// through the metadata to the script, which runs on the form's evaluator with the arguments under
// the names of that event. The result is kept in the form's m_eventResult, and the answer is false
// when the script forbids what is going on. The first tests call the operations directly. The
// later ones create windows and send messages, and their scripts report back through the Number of
// the form's or control's object.
TEST_F(FormEventsPg, EveryFiringOperationPassesItsNamedArguments)
{
    // Most scripts give each argument a decimal place of its own, so that a swapped or missing
    // argument changes the result. A key press with 65 and 5, for example, must give 65 x 10 + 5 =
    // 655.
    AddScriptRow("CTL", "EVENT_TIMER", "timerid * 2");
    AddScriptRow("CTL", "EVENT_KEYPRESS", "keycode * 10 + nctrlshiftalt");
    // With 1, 65537 and 7 this gives 1000 + 65537 - 7 = 66530.
    AddScriptRow("CTL", "EVENT_COMMAND", "ncode * 1000 + commandid - hwnd");
    // With -120, 4, 7 and 8 this gives -120 + 4000 + 70 + 8 = 3958.
    AddScriptRow("CTL", "EVENT_MOUSEWHEEL", "ndirection + nctrlshiftalt * 1000 + x * 10 + y");
    AddScriptRow("CTL", "EVENT_PRINT", "pagescount * 1000 + currentpage * 100 + firstline * 10 + linesonpage");
    AddScriptRow("CTL", "EVENT_MENUSELECTED", "param + ALLTRIM(STR(id))");
    AddScriptRow("CTL", "EVENT_TREEVALID", "value + ALLTRIM(STR(id * 10 + column))");
    // The value comes in as the VARIANT 4, between subrow 3 and requestor 5, which makes "F12345".
    AddScriptRow("CTL", "EVENT_GRIDWHEN",
                 "fieldName + ALLTRIM(STR(columnid * 10000 + row * 1000 + subrow * 100 + value * 10 + requestor))");
    AddScriptRow("CTL", "EVENT_BARCODE", "barcode + '!'");
    AddScriptRow("CTL", "EVENT_SCINOTFOUND", "fieldName + '?'");
    AddScriptRow("CTL", "EVENT_MOUSELEAVE", "x * 10 + y");
    AddScriptRow("CTL", "EVENT_MOUSEENTER", "nctrlshiftalt * 100 + x * 10 + y");
    // The control's Number is 1 and the form's is 2, so 1 + 20 + 100 + 2000 = 2121 shows that the
    // Russian and Latin names lead to the same two objects.
    AddScriptRow("CTL", "EVENT_CLICK",
                 "THIS.Number + ЭТАФОРМА.Number * 10 + ЭТОТОБЪЕКТ.Number * 100 + THISFORM.Number * 1000");
    AddScriptRow("CTL", "EVENT_FILLPOPUP", "item");
    AddScriptRow("CTL", "EVENT_HIDECOLUMN", "columnid * 10 + hide");
    CGWnd* f = &m_form;
    IDispatch* s = m_controlObject;
    const char* n = "Ctl1";
    VARIANT four;
    VariantInit(&four);
    four.vt = VT_I4;
    four.lVal = 4;
    // The lambdas capture nothing so that they convert to plain function pointers. That is why the
    // form, sender, name and variant are handed in as parameters.
    const struct {
        const char* label;
        bool (*fire)(CGWnd*, IDispatch*, const char*, const VARIANT*);
        std::string result;
    } kCases[] = {
        {"timer", [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArg1(f, 70, s, n, 5); },
         "10"},
        {"keypress",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArgs2(f, 26, s, n, 65, 5); },
         "655"},
        {"command",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArgs3(f, 12, s, n, 1, 65537, 7); },
         "66530"},
        {"wheel",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) {
             return FireEventArgs4(f, 36, s, n, -120, 4, 7, 8);
         },
         "3958"},
        {"print",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArgs4(f, 59, s, n, 1, 2, 3, 4); },
         "1234"},
        {"menu",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) {
             return FireMenuSelectedEvent(f, 28, s, n, 5, "p");
         },
         "p5"},
        {"treevalid",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) {
             return FireTreeValidEvent(f, 78, s, n, 1, 2, "v");
         },
         "v12"},
        {"gridwhen",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT* v) {
             return FireGridCellEvent(f, 57, s, n, 1, 2, 3, "F", v, 5);
         },
         "F12345"},
        {"barcode",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireTextEvent(f, 79, s, n, "4600"); },
         "4600!"},
        {"notfound",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireTextEvent(f, 73, s, n, "word"); },
         "word?"},
        // A control's EVENT_MOUSELEAVE gets x and y; the same event raised
        // with three integers gets nctrlshiftalt too.
        {"leave2",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArgs2(f, 33, s, n, 3, 4); }, "34"},
        {"enter3",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArgs3(f, 32, s, n, 1, 2, 3); },
         "123"},
        // The context objects; a text event other than 73 and 79 runs with
        // them alone.
        {"click", [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEvent(f, 7, s, n); }, "2121"},
        {"clicktext",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireTextEvent(f, 7, s, n, "x"); }, "2121"},
        // An event under two operations takes the arguments of the one used.
        {"fillpopup1",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArg1(f, 69, s, n, 9); }, "9"},
        {"hidecolumn",
         [](CGWnd* f, IDispatch* s, const char* n, const VARIANT*) { return FireEventArgs2(f, 50, s, n, 3, 1); }, "31"},
    };
    for (const auto& c : kCases) {
        // Numbers and texts are no veto, so each of these answers true.
        EXPECT_TRUE(c.fire(f, s, n, &four)) << c.label;
        EXPECT_EQ(Result(), c.result) << c.label;
    }
    // An operation that does not serve the event runs nothing.
    m_form.m_eventResult.SetInt(99);
    EXPECT_TRUE(FireEventArgs2(f, 7, s, n, 1, 2));
    // The 99 put there beforehand is untouched: the operation turns back before it clears the
    // result.
    EXPECT_EQ(Result(), "99");
    EXPECT_TRUE(FireEventArg1(f, 26, s, n, 1));
    EXPECT_TRUE(FireMenuSelectedEvent(f, 7, s, n, 1, "p"));
    EXPECT_EQ(Result(), "99");
    // The four names are not left behind.
    EXPECT_EQ(m_eval.LookupVariable("THISFORM"), nullptr);
    // The names of the arguments are taken away again as well, not just those of the context
    // objects.
    EXPECT_EQ(m_eval.LookupVariable("timerid"), nullptr);
}

TEST_F(FormEventsPg, OnlyALogicalFalseVetoes)
{
    // Each script is nothing but the argument's name, so the answer of the firing is the logical
    // value the argument was turned into.
    AddScriptRow("CTL", "EVENT_ACTIVATE", "activate");
    AddScriptRow("CTL", "EVENT_NODECLICK", "bykeyboard");
    CGWnd* f = &m_form;
    IDispatch* s = m_controlObject;
    // Logical arguments are true only for 1.
    EXPECT_TRUE(FireEventArg1(f, 0, s, "Ctl1", 1));
    EXPECT_FALSE(FireEventArg1(f, 0, s, "Ctl1", 2));
    EXPECT_FALSE(FireEventArg1(f, 0, s, "Ctl1", 0));
    EXPECT_TRUE(FireEventArgs2(f, 38, s, "Ctl1", 4, 1));
    EXPECT_FALSE(FireEventArgs2(f, 38, s, "Ctl1", 4, -1));

    // The type of the result counts, not how it looks: 0, the text 'false' and the empty text all
    // pass, while the comparison 1 == 2 is a logical false and vetoes.
    const struct {
        const char* script;
        bool passes;
    } kResults[] = {{"false", false}, {"true", true}, {"0", true}, {"'false'", true}, {"''", true}, {"1 == 2", false}};
    int i = 0;
    for (const auto& r : kResults) {
        // Each result gets an object and a window name of its own, so no row can meet the script
        // of an earlier one.
        const std::string name = "CTL" + std::to_string(++i);
        AddObjectRow(name, "", 0, "");
        AddScriptRow(name, "EVENT_CLOSE", r.script);
        m_metadata->AddObject(name.c_str(), ("C" + std::to_string(i)).c_str());
        EXPECT_EQ(FireEvent(f, kEventClose, s, ("C" + std::to_string(i)).c_str()), r.passes) << r.script;
    }
    // Nothing runs, true: no script, bad numbers, no sender, receiver or
    // evaluator.
    m_form.m_eventResult.SetInt(5);
    EXPECT_TRUE(FireEvent(f, kEventKeyPress, s, "Ctl1"));
    // The old 5 is gone. An operation that finds no script still empties the result, unlike one
    // that does not serve the event, which leaves it as it was.
    EXPECT_TRUE(m_form.m_eventResult.IsEmpty());
    // The valid numbers run from 0 to 80, and these two lie just outside. The plus signs turn the
    // lambdas into function pointers, giving the braced list a single element type.
    for (int bad : {-1, 81})
        for (auto fire : {+[](CGWnd*f, int e, IDispatch*s) { return FireEvent(f, e, s, "Ctl1"); },
                          +[](CGWnd*f, int e, IDispatch*s) { return FireEventArg1(f, e, s, "Ctl1", 0); },
                          +[](CGWnd*f, int e, IDispatch*s) { return FireTextEvent(f, e, s, "Ctl1", ""); }})
            EXPECT_TRUE(fire(f, bad, s)) << bad;
    EXPECT_TRUE(FireEventArg1(f, 0, nullptr, "Ctl1", 0));
    EXPECT_TRUE(FireEventArg1(nullptr, 0, s, "Ctl1", 0));
    m_form.m_evaluator = nullptr;
    EXPECT_TRUE(FireEventArg1(f, 0, s, "Ctl1", 0));
    m_form.m_evaluator = &m_eval;
    // Outside the range the answer is null, so a caller must check it before using the name as
    // text.
    EXPECT_EQ(FormEventName(-1), nullptr);
    EXPECT_EQ(FormEventName(81), nullptr);
    EXPECT_STREQ(FormEventName(0), "EVENT_ACTIVATE");
    EXPECT_STREQ(FormEventName(49), "EVENT_UNLOAD");
    EXPECT_STREQ(FormEventName(80), "EVENT_SELECTED");
}

TEST_F(FormEventsPg, UnloadKeepsItsResultAndDragEventsNeedTheirDataObject)
{
    AddScriptRow("FORM", "EVENT_UNLOAD", "p1 * 3", "p1");
    AddScriptRow("CTL", "EVENT_DRAGDROP", "true");
    CEvalValue five;
    five.SetInt(5);
    // The value has no name here; it is matched by position with the script's own parameter p1,
    // giving 5 x 3 = 15.
    const ScriptArguments params{{"", &five}};
    EXPECT_TRUE(FireEventWithParams(&m_form, kEventUnload, m_formObject, "Form1", &params));
    // For the unload event the result is also kept in a field of its own, where later firings do
    // not overwrite it.
    EXPECT_EQ(m_form.m_unloadResult.GetInt(), 15);
    // Another operation leaves the unload result alone.
    FireTextEvent(&m_form, kEventUnload, m_formObject, "Form1", "");
    EXPECT_EQ(m_form.m_unloadResult.GetInt(), 15);

    // The drag-and-drop data object cannot be made yet: a veto.
    DragEventRecord drag;
    drag.event = kEventDragDrop;
    drag.sender = m_controlObject;
    drag.senderName = "Ctl1";
    EXPECT_FALSE(FireDragDropEvent(&m_form, drag));
    drag.event = kEventBeginDrag;
    EXPECT_FALSE(FireBeginDragEvent(&m_form, drag));
    EXPECT_TRUE(FireDragDropEvent(&m_form, drag)) << "not an event of that operation";
}

TEST_F(FormEventsPg, InjectedMessagesFireOnTheOwningForm)
{
    // The script is false, and so a veto, for the letter A and for the modifier state 5. All other
    // keys pass.
    AddScriptRow("CTL", "EVENT_KEYPRESS", "keycode <> 65 AND nctrlshiftalt <> 5");
    AddScriptRow("CTL", "EVENT_MOUSEUP", "x < 50");
    AddScriptRow("CTL", "EVENT_CLICK", "THISFORM.Number = THISFORM.Number + 1");
    AddScriptRow("CTL", "EVENT_TIMER", "timerid <> 3");
    AddScriptRow("CTL", "EVENT_RESIZED", "THISFORM.Number = cx * 1000 + cy");
    AddScriptRow("CTL", "EVENT_CLOSE", "false");
    CreateWindows();
    // Injected keys go to the window with the focus, so the control must have it before the
    // modifiers are pressed below.
    m_control.SetFocus();
    const HWND h = m_control.m_hWnd;

    // A vetoed key is swallowed; others go on; Ctrl and Alt make 5.
    SendMessageA(h, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(m_control.handled.empty());
    SendMessageA(h, WM_KEYDOWN, 'B', 0);
    EXPECT_EQ(m_control.handled, (std::vector<std::string>{"keydown"}));
    // WM_KEYDOWN does not carry the state of Ctrl and Alt, so the keys have to be really down.
    // Drain lets the injected input arrive first.
    InjectKey(VK_CONTROL, true);
    InjectKey(VK_MENU, true);
    Drain();
    // The modifiers are key presses themselves and may have been noted, so the list is emptied
    // before the key that matters.
    m_control.handled.clear();
    SendMessageA(h, WM_KEYDOWN, 'B', 0);
    EXPECT_TRUE(m_control.handled.empty());
    // Let go again, so that the mouse messages that follow do not run with modifiers held.
    InjectKey(VK_MENU, false);
    InjectKey(VK_CONTROL, false);
    Drain();

    // Left button up: EVENT_MOUSEUP, then EVENT_CLICK, then the handler.
    m_control.handled.clear();
    m_formObject->m_values["NUMBER"].SetInt(0);
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 1);
    EXPECT_EQ(m_control.handled, (std::vector<std::string>{"lbuttonup"}));
    // At x = 60 the script x < 50 is false. That stops both the click event and the control's own
    // handler, and the count of handled messages stays at one.
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(60, 10));
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 1) << "vetoed by EVENT_MOUSEUP";
    EXPECT_EQ(m_control.handled.size(), 1u);
    // A push button fires its own click: no generic one.
    m_control.m_noGenericClick = TRUE;
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 1);
    // The handler still ran: the flag suppresses the click event and not the message.
    EXPECT_EQ(m_control.handled.size(), 2u);
    m_control.m_noGenericClick = FALSE;
    // Nor while the window holds the capture.
    SetCapture(h);
    // SetCapture stands for a window in the middle of dragging or selecting, where letting the
    // button go is no click.
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    ReleaseCapture();
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 1);

    m_control.handled.clear();
    SendMessageA(h, WM_TIMER, 3, 0);
    SendMessageA(h, WM_TIMER, 4, 0);
    // Timer 3 was vetoed by its script, so the single entry comes from timer 4.
    EXPECT_EQ(m_control.handled, (std::vector<std::string>{"timer"}));

    // The size after the framework's handling.
    m_control.MoveWindowClamped(10, 10, 120, 40);
    // 120 x 1000 + 40: the script already gets the new width and height.
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 120040);
    EXPECT_EQ(m_control.m_width, 120);

    // A vetoed close keeps the window.
    m_control.handled.clear();
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(m_control.handled.empty());
}

TEST_F(FormEventsPg, CommandsAndMenuCommands)
{
    // One script writes to the form's object and the other to the control's, so the two numbers
    // show which event was fired.
    AddScriptRow("CTL", "EVENT_COMMAND", "THISFORM.Number = commandid");
    AddScriptRow("CTL", "EVENT_MENUSELECTED", "THIS.Number = id * 1000 + LEN(param)");
    CreateWindows();
    CGMenuItemSpec item;
    item.text = "Открыть";
    item.id = 42;
    item.hintText = "файл";
    m_control.MenuItems().AddItem(item);
    const HWND h = m_control.m_hWnd;
    // A notification: commandid = code * 65536 + id.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(7, 3), 0);
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 3 * 65536 + 7);
    EXPECT_EQ(m_control.handled, (std::vector<std::string>{"command 7"}));
    // A menu command of the window's own menu.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(42, 0), 0);
    // 42 x 1000 plus the four letters of the item's hint text, which is what the script gets as
    // param.
    EXPECT_EQ(m_controlObject->m_values["NUMBER"].GetInt(), 42004);
    // The form's number has not moved, so a menu command does not fire EVENT_COMMAND as well.
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 3 * 65536 + 7);
    // Not a menu item: EVENT_COMMAND.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(43, 0), 0);
    // With code 0 the commandid is the bare id.
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 43);
}

TEST_F(FormEventsPg, AnInitVetoDestroysTheNewWindow)
{
    // The last statement gives the script's result, so it can do its work first and still end in a
    // veto.
    AddScriptRow("CTL", "EVENT_INIT", "THISFORM.Number = 77; false");
    // The form alone is created beforehand, because creating the control is the step that is
    // expected to fail.
    ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    EXPECT_FALSE(m_control.CreateInForm(&m_form, &m_form, TRUE));
    // The handle is null again, so the C++ object does not keep pointing at a destroyed window.
    EXPECT_EQ(m_control.m_hWnd, nullptr);
}

}  // namespace
