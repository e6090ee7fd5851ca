// The forms operations of windows that need the forms engine: description
// chains applied root-most first, the script context of a window, the
// form's popup menu between its two events, and a script that destroys
// the window whose message fired it.
#include "forms/formwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "form_windows.h"
#include "forms/events.h"
#include "forms/formresources.h"
#include "ui/framework/control.h"
#include "ui/framework/menuitems.h"

namespace {

using formstest::CMemberObject;
using formstest::FormEventsPg;

// Records the descriptions applied to it.
struct DescribedWindow : CGWnd {
    // One "text@layer" entry for each call, in call order.
    std::vector<std::string> applied;
    // The base class is not called, so the texts are free to be plain markers such as "g" and need
    // not be real descriptions.
    BOOL ApplyDescription(const char* text, int layer) override
    {
        applied.push_back(std::string(text ? text : "(null)") + "@" + std::to_string(layer));
        return TRUE;
    }
};

TEST_F(FormEventsPg, DescriptionsAreAppliedRootMostFirst)
{
    // A chain of three, with descriptions short enough to show the order in which they arrive.
    AddObjectRow("GRAND", "", 0, "g");
    AddObjectRow("PARENT", "GRAND", 0, "p");
    AddObjectRow("OBJ", "PARENT", 0, "o");
    // No window is created: the metadata, the object id and the name are all that the operation
    // needs here.
    DescribedWindow wnd;
    wnd.m_metadata = m_metadata.get();
    wnd.m_objectId = "OBJ";
    // No name: nothing is applied.
    EXPECT_FALSE(wnd.ApplyObjectDescriptions());
    EXPECT_TRUE(wnd.applied.empty());
    // The image list becomes the form resources' one all the same.
    EXPECT_EQ(wnd.m_imageList, &m_metadata->GetResources()->GetImageList());
    wnd.m_objectName = "Obj1";
    EXPECT_TRUE(wnd.ApplyObjectDescriptions());
    // The layer is the distance from the object itself, so the root has 2 and OBJ has 0. The
    // object's own description comes last and can override what it inherits.
    EXPECT_EQ(wnd.applied, (std::vector<std::string>{"g@2", "p@1", "o@0"}));
    // Registered under its name: its scripts are found through the chain.
    AddScriptRow("GRAND", "EVENT_CLICK", "'grand'");
    // The script is stored for GRAND but asked for by instance name, so the lookup has to go from
    // Obj1 to OBJ, PARENT and GRAND. It succeeds only if the call above registered Obj1.
    ASSERT_NE(m_metadata->GetScriptDepo()->FindOrLoadScript("Obj1", "EVENT_CLICK"), nullptr);
    DescribedWindow unbound;
    // A name without metadata is not enough either.
    unbound.m_objectName = "X";
    EXPECT_FALSE(unbound.ApplyObjectDescriptions());
}

TEST_F(FormEventsPg, TheScriptContextOfAWindow)
{
    // Set by hand because this test creates no windows; CreateInForm is not called.
    m_control.m_ownerForm = &m_form;
    CEvalValue result;
    // A value of THIS from before the run, so the checks below can tell whether it is put back.
    m_eval.SetVariableInt("THIS", 5);
    // THIS is the control's object and ЭТАФОРМА the form's, so the result is 1 * 10 + 2 = 12.
    ASSERT_TRUE(RunInFormContext(&m_form, m_controlObject, "THIS.Number * 10 + ЭТАФОРМА.Number", &result));
    EXPECT_EQ(result.GetInt(), 12);
    // A name that had a value gets it back, and a name that had none is removed again.
    EXPECT_EQ(m_eval.LookupVariable("THIS")->GetInt(), 5);
    EXPECT_EQ(m_eval.LookupVariable("ЭТАФОРМА"), nullptr);
    EXPECT_FALSE(RunInFormContext(&m_form, m_controlObject, nullptr, &result));
    EXPECT_FALSE(RunInFormContext(&m_form, m_controlObject, "1", nullptr));

    // Saving and restoring is a pair around a script the caller evaluates itself. In between,
    // THISFORM and ЭТОТОБЪЕКТ are bound, giving 2 * 10 + 1 = 21; the same saved record must be
    // handed back afterwards.
    SavedScriptObjects saved;
    SaveAndBindScriptObjects(&m_control, &saved);
    ASSERT_TRUE(m_eval.Evaluate("THISFORM.Number * 10 + ЭТОТОБЪЕКТ.Number", &result));
    EXPECT_EQ(result.GetInt(), 21);
    RestoreScriptObjects(&m_control, saved);
    EXPECT_EQ(m_eval.LookupVariable("THIS")->GetInt(), 5);
    EXPECT_EQ(m_eval.LookupVariable("THISFORM"), nullptr);

    CEvalValue number;
    // False stands both for a property the object does not have and for a window that has no
    // object at all.
    EXPECT_TRUE(GetDynamicProperty(&m_control, "Number", &number));
    EXPECT_EQ(number.GetInt(), 1);
    EXPECT_FALSE(GetDynamicProperty(&m_control, "Nothing", &number));
    CGWnd bare;
    EXPECT_FALSE(GetDynamicProperty(&bare, "Number", &number));

    // The assignment reaches the evaluator's own THIS, which changes from 5 to 9: nothing is
    // restored after this call.
    m_control.RunExpression(0, "THIS = 9");
    EXPECT_EQ(m_eval.LookupVariable("THIS")->GetInt(), 9);

    // The names are the window style constants without their prefix: 0x40000000 for CHILD,
    // 0x10000000 for VISIBLE and 0x00010000 for TABSTOP. Commas and bars both separate them, and
    // the property name is matched without regard to case.
    EXPECT_TRUE(ParseWindowStyleProperty("WindowStyle", "CHILD, VISIBLE, TABSTOP", &m_control));
    EXPECT_EQ(m_control.m_windowStyle, 0x50010000u);
    EXPECT_TRUE(ParseWindowStyleProperty("windowstyleex", "TOPMOST|TOOLWINDOW", &m_control));
    EXPECT_EQ(m_control.m_windowExStyle, 0x88u);
    // A plain number is accepted too, and it replaces the earlier flags: the result is 512, not
    // 512 combined with 0x88.
    EXPECT_TRUE(ParseWindowStyleProperty("WindowStyleEx", "512", &m_control));
    EXPECT_EQ(m_control.m_windowExStyle, 512u);
    // False tells the caller that the property is not a style property.
    EXPECT_FALSE(ParseWindowStyleProperty("Caption", "x", &m_control));
}

// Plays the keys when the menu loop idles.
struct MenuControl : CGWnd {
    std::deque<UINT> keys;
    // A popup menu runs its own message loop and returns only when it closes, so the keys have to
    // come from inside it. One key is sent each time the loop runs out of messages, which lets the
    // menu handle it before the next.
    void OnEnterIdle(WPARAM w, LPARAM) override
    {
        if (w == MSGF_MENU && !keys.empty()) {
            const UINT next = keys.front();
            keys.pop_front();
            InjectKeyPress(next);
        }
    }
};

TEST_F(FormEventsPg, ThePopupMenuBetweenItsTwoEvents)
{
    AddObjectRow("MENUCTL", "", 0, "");
    // The value of the last expression is the script's answer, so the form's Allow decides whether
    // the menu opens.
    AddScriptRow("MENUCTL", "EVENT_BEFOREACTIVATEPOPUP", "THISFORM.Log = THISFORM.Log + 'before '; THISFORM.Allow");
    AddScriptRow("MENUCTL", "EVENT_AFTERDEACTIVATEPOPUP", "THISFORM.Log = THISFORM.Log + 'after '");
    AddScriptRow("MENUCTL", "EVENT_MENUSELECTED", "THISFORM.Log = THISFORM.Log + param + ' '");
    m_metadata->AddObject("MENUCTL", "Menu1");
    ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    MenuControl ctl;
    ctl.m_objectName = "Menu1";
    // The control's object is borrowed from the fixture; m_control has no window in this test.
    ctl.SetWindowObject(m_controlObject);
    ASSERT_TRUE(ctl.CreateInForm(&m_form, &m_form, TRUE));
    CGMenuItemSpec open;
    open.text = "Открыть";
    open.id = 501;
    open.hintText = "open";
    ctl.MenuItems().AddItem(open);
    ctl.SetMenuPosition(20, 20);
    // The scripts append to Log, so it has to hold a string before the first one runs.
    m_formObject->m_values["LOG"].SetString("");
    m_formObject->m_values["ALLOW"].SetLogical(1);
    // Down highlights the single item and Return chooses it.
    ctl.keys = {VK_DOWN, VK_RETURN};
    EXPECT_TRUE(ctl.TrackFormPopupMenu());
    // Whatever the choice left in the queue is delivered before the log is read. The selection is
    // reported after the closing event, and its param is the item's hint text, "open", not the id
    // 501 or the caption.
    Drain();
    CString log;
    m_formObject->m_values["LOG"].Format(log);
    EXPECT_EQ(std::string(log.GetText()), "before after open ");

    // A veto before the menu: no menu, no second event.
    m_formObject->m_values["LOG"].SetString("");
    m_formObject->m_values["ALLOW"].SetLogical(0);
    // Escape would close the menu if it did open, so a failure here cannot hang. The key still
    // being in the queue afterwards shows that no loop asked for it.
    ctl.keys = {VK_ESCAPE};
    EXPECT_FALSE(ctl.TrackFormPopupMenu());
    m_formObject->m_values["LOG"].Format(log);
    EXPECT_EQ(std::string(log.GetText()), "before ");
    EXPECT_EQ(ctl.keys.size(), 1u) << "no menu loop ran";

    // Nothing to show: false after the first event.
    m_formObject->m_values["ALLOW"].SetLogical(1);
    ctl.MenuItems().Clear();
    EXPECT_FALSE(ctl.TrackFormPopupMenu());
    // ctl is destroyed at the end of the test, before TearDown releases the object, so it lets go
    // of it here.
    ctl.SetWindowObject(nullptr);
}

// Deletes itself when its window goes, as forms' windows do.
struct SelfDeletingControl : CGWnd {
    // The object must come from new, and no pointer to it may be followed once its window has been
    // destroyed.
    void PostNcDestroy() override { delete this; }
};

TEST_F(FormEventsPg, AScriptThatDestroysItsOwnWindowStopsTheMessage)
{
    AddObjectRow("DOOMED", "", 0, "");
    // The key script ends with the call that closes the window. The mouse script closes it and
    // then answers true, so a click would follow if the message went on, and the click script
    // would leave 99 in Number.
    AddScriptRow("DOOMED", "EVENT_KEYPRESS", "THIS.CloseWindow()");
    AddScriptRow("DOOMED", "EVENT_MOUSEUP", "THIS.CloseWindow(); true");
    AddScriptRow("DOOMED", "EVENT_CLICK", "THISFORM.Number = 99");
    m_metadata->AddObject("DOOMED", "Doomed1");
    ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    for (UINT message : {WM_KEYDOWN, WM_LBUTTONUP}) {
        auto* ctl = new SelfDeletingControl;
        ctl->m_objectName = "Doomed1";
        ctl->SetWindowObject(m_controlObject);
        ASSERT_TRUE(ctl->CreateInForm(&m_form, &m_form, TRUE));
        // Copied because ctl deletes itself during the message; the later checks need a handle
        // that outlives it.
        const HWND h = ctl->m_hWnd;
        // Destroys the window at once, while the script is still running and the window's message
        // handler is still on the stack. That is the hard case: the handler must not touch its
        // object after the script returns.
        m_controlObject->m_onClose = [h] { ::DestroyWindow(h); };
        m_formObject->m_values["NUMBER"].SetInt(0);
        EXPECT_EQ(SendMessageA(h, message, 'A', MAKELPARAM(5, 5)), 0);
        EXPECT_FALSE(IsWindow(h));
        // ctl points to a deleted object by now. Its address is passed on as a question and is not
        // followed.
        EXPECT_FALSE(IsLiveObject(ctl));
        EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 0) << "no click after the window went";
    }
    // The last closure holds the handle of a window that is gone, while the object lives on until
    // TearDown.
    m_controlObject->m_onClose = nullptr;
}

}  // namespace

namespace {

// A control that always takes the hover entry, as a button does.
struct HoverControl : CGControl {
    // Counts the entries that reach the control itself, as opposed to those its script refuses.
    int entries = 0;
    BOOL OnMouseEnter(UINT, int, int) override
    {
        ++entries;
        return TRUE;
    }
};

TEST_F(FormEventsPg, HoverEntryAndExitOnTheForm)
{
    AddObjectRow("HOVER", "", 0, "");
    // The x in the log is relative to the control, and STR pads with blanks, hence ALLTRIM. The
    // last expression again decides whether the entry is taken.
    AddScriptRow("HOVER", "EVENT_MOUSEENTER",
                 "THISFORM.Log = THISFORM.Log + 'enter' + ALLTRIM(STR(x)) + ' '; THISFORM.Allow");
    AddScriptRow("HOVER", "EVENT_MOUSELEAVE", "THISFORM.Log = THISFORM.Log + 'leave' + ALLTRIM(STR(x)) + ' '; false");
    m_metadata->AddObject("HOVER", "Hover1");
    ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    HoverControl ctl;
    ctl.m_objectName = "Hover1";
    ctl.SetWindowObject(m_controlObject);
    // The control covers x from 10 to 59 and y from 10 to 39, so the point 20,20 is inside and
    // 100,20 is outside.
    ctl.m_createLeft = 10;
    ctl.m_createTop = 10;
    ctl.m_createWidth = 50;
    ctl.m_createHeight = 30;
    ASSERT_TRUE(ctl.CreateInForm(&m_form, &m_form, TRUE));
    auto log = [&] {
        CString text;
        m_formObject->m_values["LOG"].Format(text);
        return std::string(text.GetText());
    };
    // The form is a popup without a frame at 0,0, so these coordinates are the same on the screen
    // and in the form.
    auto moveTo = [&](int x, int y) {
        InjectMouse(WM_MOUSEMOVE, POINT{x, y});
        Drain();
    };
    // Moves the virtual clock instead of sleeping, then delivers the timers that have become due.
    auto wait = [&] {
        AdvanceVirtualClock(60);
        Drain();
    };

    // Refused by the script: the control keeps its look, the entry is
    // reported again at the next move, and no exit follows.
    m_formObject->m_values["LOG"].SetString("");
    m_formObject->m_values["ALLOW"].SetLogical(0);
    moveTo(20, 20);
    moveTo(22, 20);
    // With the control's left edge at 10, the moves to 20 and 22 are reported as 10 and 12.
    EXPECT_EQ(log(), "enter10 enter12 ");
    EXPECT_EQ(ctl.entries, 0);
    EXPECT_FALSE(ctl.IsHovering());
    // Moves out and lets time pass, so an exit that was wrongly pending would appear in the log.
    moveTo(200, 150);
    wait();
    EXPECT_EQ(log(), "enter10 enter12 ");

    // Taken: one entry, then the exit with the cursor's client position.
    m_formObject->m_values["LOG"].SetString("");
    m_formObject->m_values["ALLOW"].SetLogical(1);
    moveTo(20, 20);
    // A second move inside is not a new entry once the first has been taken.
    moveTo(25, 20);
    EXPECT_EQ(ctl.entries, 1);
    EXPECT_TRUE(ctl.IsHovering());
    // Time alone must not end the hover while the cursor is still inside; the exit comes after the
    // move below.
    wait();
    moveTo(100, 20);
    wait();
    EXPECT_FALSE(ctl.IsHovering());
    // 100 - 10 = 90, which lies outside the control's width of 50: the exit reports where the
    // cursor is, not where it crossed the edge.
    EXPECT_EQ(log(), "enter10 leave90 ");
    ctl.SetWindowObject(nullptr);
}

}  // namespace

namespace {

// A form whose controls may not take or leave the focus while it says so.
struct GuardingForm : CGWnd {
    // The answers given to the next questions; a test switches them between focus changes.
    BOOL enter = TRUE;
    BOOL leave = TRUE;
    std::vector<std::string> asked;
    BOOL AllowControlFocus(CGWnd* control, HWND) override
    {
        // Recorded before the answer, so refused requests are listed as well.
        asked.push_back("when " + std::string(control->m_objectName.GetText()));
        // A refusal also takes the focus to the form, but only if the control has it already, so
        // focus that is elsewhere is left alone.
        if (!enter && GetFocus() == control->m_hWnd)
            ::SetFocus(m_hWnd);
        return enter;
    }
    BOOL AllowControlFocusLeave(CGWnd* control, HWND) override
    {
        // Refusing to let go just returns the answer; bringing the focus back is left to the
        // framework, unlike in AllowControlFocus.
        asked.push_back("valid " + std::string(control->m_objectName.GetText()));
        return leave;
    }
};

TEST_F(FormEventsPg, TheFormDecidesWhereTheFocusMayGo)
{
    // The fixture's m_form gives no such answers, so this test brings its own form. The controls
    // are declared after it and are therefore destroyed first.
    GuardingForm form;
    ASSERT_TRUE(form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    CGWnd first;
    CGWnd second;
    first.m_objectName = "First";
    second.m_objectName = "Second";
    second.m_createLeft = 100;
    ASSERT_TRUE(first.CreateInForm(&form, &form, TRUE));
    ASSERT_TRUE(second.CreateInForm(&form, &form, TRUE));
    first.SetFocus();
    EXPECT_EQ(GetFocus(), first.m_hWnd);
    // Leaving is refused: the focus comes back.
    form.leave = FALSE;
    second.SetFocus();
    EXPECT_EQ(GetFocus(), first.m_hWnd);
    // Entering is refused: the form keeps it.
    form.leave = TRUE;
    form.enter = FALSE;
    second.SetFocus();
    EXPECT_EQ(GetFocus(), form.m_hWnd);
    form.enter = TRUE;
    second.SetFocus();
    EXPECT_EQ(GetFocus(), second.m_hWnd);
    // Searched for rather than compared as a list, since a refused move brings the focus back and
    // can raise further questions.
    EXPECT_NE(std::find(form.asked.begin(), form.asked.end(), "valid First"), form.asked.end());
    EXPECT_NE(std::find(form.asked.begin(), form.asked.end(), "when Second"), form.asked.end());
}

}  // namespace

namespace {

// A global, because the callback below captures nothing and has no other place to record to.
std::vector<std::pair<IDispatch*, CGWnd*>> g_detached;

TEST_F(FormEventsPg, AGoingWindowTellsItsObjectOrLeavesTheMetadata)
{
    // The callback is set for the whole program, not for this test's windows, so it must be taken
    // out again at the end.
    SetWindowObjectDetach([](IDispatch* object, CGWnd* wnd) { g_detached.emplace_back(object, wnd); });
    g_detached.clear();
    // Keeps the address for comparison after wnd is gone; it is not followed.
    CGWnd* seen = nullptr;
    {
        CGWnd wnd;
        seen = &wnd;
        wnd.m_metadata = m_metadata.get();
        wnd.m_objectName = "Ctl1";
        wnd.SetWindowObject(m_controlObject);
        ASSERT_TRUE(wnd.CreateEx(0, "w", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    }
    // Leaving the block destroyed wnd, which gave exactly one call with the object and the window
    // it belonged to.
    ASSERT_EQ(g_detached.size(), 1u);
    EXPECT_EQ(g_detached[0].first, static_cast<IDispatch*>(m_controlObject));
    EXPECT_EQ(g_detached[0].second, seen);
    // Without an object the name leaves the metadata: the record goes.
    m_metadata->AddObject("CTL", "Temp1");
    ASSERT_NE(m_metadata->GetObject("Temp1"), nullptr);
    // As an instance of CTL the record names that object as its parent.
    EXPECT_EQ(Str(m_metadata->GetObject("Temp1")->parentKey), "CTL");
    {
        // This one has neither a window handle nor an object, so the cleanup is done by the
        // destructor alone.
        CGWnd wnd;
        wnd.m_metadata = m_metadata.get();
        wnd.m_objectName = "Temp1";
    }
    // Still one entry: a window without an object does not use the callback.
    EXPECT_EQ(g_detached.size(), 1u);
    // Asked again, the name is no instance of CTL any more.
    const MetadataRecord* after = m_metadata->GetObject("Temp1");
    // No record and a record without a parent are both accepted, as either shows that the tie to
    // CTL is gone.
    EXPECT_TRUE(!after || after->parentKey.IsEmpty());
    // The fixture's own windows are destroyed after this test and must not report to the list.
    SetWindowObjectDetach(nullptr);
}

TEST_F(FormEventsPg, AWindowWithoutFormClosesByItsOwnScript)
{
    // The script counts its runs and answers whether there has been more than one: the first close
    // gives 1 > 1, false, and is refused; the second gives 2 > 1, true, and goes through.
    AddScriptRow("FORM", "EVENT_CLOSE", "THISFORM.Number = THISFORM.Number + 1; THISFORM.Number > 1");
    ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    // SetUp left 2 here, which would let the first close succeed.
    m_formObject->m_values["NUMBER"].SetInt(0);
    SendMessageA(m_form.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(m_form.m_hWnd));
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 1) << "run once";
    // Copied first, because the check after the second close needs the handle of a window that no
    // longer exists.
    const HWND h = m_form.m_hWnd;
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(m_formObject->m_values["NUMBER"].GetInt(), 2);
}

}  // namespace
