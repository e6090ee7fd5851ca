// A form run modally on the headless backend, driven by injected keys and
// clicks: EVENT_INIT with parameters, Tab and Shift+Tab, EVENT_WHEN and
// EVENT_VALID, Esc and Ctrl+Enter, EVENT_CLOSE, the close button, the
// owner; the host's private messages; the frame and separator dragging.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../forms/forms_fixture.h"
#include "automation/factory.h"
#include "forms/events.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layout.h"
#include "formwindow/separator.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndclass.h"

namespace {

// The user's actions, one each time the modal loop finds its queue empty;
// when they have run out the run is ended with -99.
struct ScriptedUser {
    // Run in order, one per empty queue. The messages a step posts or injects are therefore
    // handled before the next step looks at the outcome.
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    // The form whose window gets the first look at messages and whose run is ended when the steps
    // are used up. Its handle is asked for at every use, because a step may have destroyed the
    // window.
    CForm* form = nullptr;
    // The pump reads into this message and ScriptedCurrent hands out its address, so the framework
    // sees the message being handled and not a copy.
    MSG current{};
};
// The thread link takes plain functions without a context argument, so the hooks reach the running
// fixture's script through this pointer. SetUp fills it and TearDown clears it; calling either
// hook outside that span would dereference null.
ScriptedUser* g_user = nullptr;

// Takes one message off the queue and handles it, running steps for as long as the queue is empty.
// It peeks instead of waiting, since a blocking read would never notice that the queue has run dry
// and the next step is due.
BOOL ScriptedPump()
{
    MSG& m = g_user->current;
    while (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A step that queues nothing, such as one that just records the focus, leads straight back
        // to the peek and on to the next step. The index moves on before the step runs.
        if (g_user->next < g_user->steps.size()) {
            g_user->steps[g_user->next++]();
            continue;
        }
        // The posted WM_NULL gives the next peek something to return, so control gets back to the
        // modal loop, which can then see that it was ended. With an empty queue this inner loop
        // could go round without end.
        if (g_user->form && g_user->form->GetSafeHwnd()) {
            g_user->form->EndModalLoop(-99);
            PostMessageA(g_user->form->GetSafeHwnd(), WM_NULL, 0, 0);
        } else {
            // With the window gone there is no loop to end by handle. A thread message still gets
            // the pump to return, and the modal loop finds out for itself that its window no
            // longer exists.
            PostMessageA(nullptr, WM_NULL, 0, 0);
        }
    }
    // WM_QUIT is reported to the caller by the FALSE result and is not dispatched.
    if (m.message == WM_QUIT)
        return FALSE;
    // Read after the steps have run, so that a window destroyed by the last one is not walked.
    HWND top = g_user->form ? g_user->form->GetSafeHwnd() : nullptr;
    // The form's window tree looks at the message before the window it is addressed to. A message
    // consumed there is neither translated nor dispatched.
    if (!top || !WalkPreTranslateTree(top, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return TRUE;
}

MSG* ScriptedCurrent()
{
    // Valid between pump calls too: it is the last message read, because the next peek overwrites
    // it in place.
    return &g_user->current;
}

// Gives a test a form of 300 by 200 that has no window yet, an owner window and a pump driven by
// m_user. Controls and frame flags are set on m_form first, then Create makes the window, then the
// steps are filled in and Run plays them.
class FormRunPg : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        // The object row that m_objectId names below; the form's own scripts are stored under the
        // same id.
        AddObjectRow("FORM", "", 0, "");
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 0, 0);
        StoreEnvironment(m_source.get(), m_metadata.get(), &m_eval, nullptr, nullptr, nullptr);
        // Globals the scripts write and the test reads.
        m_eval.Execute("PUBLIC trace, skip2, keep1, mayclose");
        // An empty string from the start, because the handlers append with trace = trace +
        // something.
        m_eval.Execute("trace = ''");
        // A real, visible window, since the tests check that it is disabled during a run and let
        // it take the mouse capture from the form.
        ASSERT_TRUE(m_owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        m_form = std::make_unique<CForm>(m_source.get(), m_metadata.get(), &m_eval);
        m_form->m_objectId = "FORM";
        m_form->m_designWidth = 300;
        m_form->m_designHeight = 200;
        m_form->m_designLeft = 100;
        m_form->m_designTop = 100;
        // Centring would move the form away from the design position 100, 100, which the host
        // message test reads back.
        m_form->m_autoCenter = FALSE;
        m_user.form = m_form.get();
        g_user = &m_user;
        // Hooked in before any test can start a modal loop. The link is a member of this fixture,
        // so TearDown has to unhook it before the fixture goes away.
        m_link.pumpMessage = &ScriptedPump;
        m_link.currentMessage = &ScriptedCurrent;
        SetWndThreadLink(&m_link);
    }

    void TearDown() override
    {
        // First of all, so that nothing done by the destruction below can enter the scripted pump.
        SetWndThreadLink(nullptr);
        // The form goes before its owner, because destroying an owner window also destroys the
        // windows it owns, and the CForm object would lose its window from outside.
        m_form.reset();
        m_owner.DestroyWindow();
        MSG m;
        // The queue belongs to the thread and outlives the test. Leftover messages would be the
        // first thing the next test's pump reads, ahead of its first step.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        g_user = nullptr;
        // The environment is global and points at members of this fixture, so it is emptied before
        // they are destroyed.
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // A button of layout 0 whose scripts are stored under its class id.
    CFormControl* AddButton(const char* classId, int tabIndex, int left)
    {
        AddObjectRow(classId, "", 0, "", "button");
        CFormControl* entry =
            m_form->GetControls()->CreateControlEntry(kControlButton, 0, classId, classId, tabIndex, true);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return one. Hence the null test that follows.
        EXPECT_NE(nullptr, entry);
        if (entry) {
            // With a width of 60, the lefts 10, 80 and 150 used by the tests give 10 to 70, 80 to
            // 140 and 150 to 210, so the buttons don't overlap.
            entry->m_designLeft = left;
            entry->m_designTop = 10;
            entry->m_designWidth = 60;
            entry->m_designHeight = 24;
        }
        return entry;
    }

    // Makes the window of m_form under m_owner, passing params on to EVENT_INIT. The result is
    // false when the automation object can't be made or when the creation fails, which includes a
    // veto by that event.
    bool Create(DWORD style, const CEvalValue* params = nullptr)
    {
        m_form->m_caption = "Заказ";
        // What loading by object id does: the form's name under its object
        // id, and its object.
        m_metadata->AddObject("FORM", m_form->m_objectName.GetText());
        // An object made earlier is kept. If one can't be made, the method gives up before there
        // is a window.
        if (!m_form->GetWindowObject() && !m_form->CreateAutomationObject())
            return false;
        return m_form->CreateWithParentObject(&m_owner, "", nullptr, 0, style, static_cast<DWORD>(-1), params);
    }

    std::string Trace() { return Str(m_eval.EvaluateString("trace")); }

    // Finds the button whose window has the focus. When it is none of them the answer is a
    // question mark, so a lost focus shows up as a mismatch in the compared list and doesn't stop
    // the test.
    static std::string NameOfFocus(const std::vector<CFormControl*>& buttons)
    {
        HWND focus = GetFocus();
        for (CFormControl* b : buttons)
            if (b && b->GetWindow() && b->GetWindow()->GetSafeHwnd() == focus)
                return Str(b->m_classId);
        return "?";
    }

    // Declared ahead of m_form, which is constructed with its address. Members are destroyed in
    // reverse order, so the evaluator outlives the form even if TearDown did not reset it.
    CEvaluate m_eval;
    std::unique_ptr<CMetaData> m_metadata;
    CGWnd m_owner;
    std::unique_ptr<CForm> m_form;
    ScriptedUser m_user;
    CGWndThreadLink m_link{};
};

TEST_F(FormRunPg, InitGetsItsParametersAndAVetoDestroys)
{
    // The last expression of a script is its answer. With p1 = '42' the comparison is true and the
    // window stays; with p1 = 'no' it is false and the creation is undone.
    AddScriptRow("FORM", "EVENT_INIT", "trace = trace + 'init' + p1; p1 <> 'no'", "p1");
    CEvalValue yes;
    yes.SetString("42");
    ASSERT_TRUE(Create(WS_POPUP, &yes));
    EXPECT_EQ("init42", Trace());
    EXPECT_TRUE(IsWindow(m_form->GetSafeHwnd()));
    m_form->DestroyWindow();

    // A second form of the same object id runs the same EVENT_INIT. Its own object name is
    // registered again, as Create does for the first form.
    CForm second(m_source.get(), m_metadata.get(), &m_eval);
    second.m_objectId = "FORM";
    m_metadata->AddObject("FORM", second.m_objectName.GetText());
    ASSERT_TRUE(second.CreateAutomationObject());
    CEvalValue no;
    no.SetString("no");
    EXPECT_FALSE(second.CreateWithParentObject(&m_owner, "", nullptr, 0, WS_POPUP, static_cast<DWORD>(-1), &no));
    EXPECT_EQ(nullptr, second.GetSafeHwnd()) << "the veto destroyed the window";
}

// The expected focus list follows from two flags that start false. The first Tab finds keep1 false
// and stays on B1. The second leaves B1, finds skip2 false and lands on B3, and the third wraps to
// B1. Shift+Tab then wraps back to B3, and the next one enters B2, whose flag became true when it
// was first asked.
TEST_F(FormRunPg, TabWrapsWhenSkipsAndValidKeeps)
{
    // Both flags must exist with a logical value before the first event, since the scripts read
    // them before they write them.
    m_eval.Execute("skip2 = false");
    m_eval.Execute("keep1 = false");
    // WHEN answers skip2's old value, so the first answer is false; VALID
    // likewise keep1's.
    AddScriptRow("B2", "EVENT_WHEN", "w = skip2; skip2 = true; w", "");
    AddScriptRow("B1", "EVENT_VALID", "v = keep1; keep1 = true; v", "");
    std::vector<CFormControl*> b = {AddButton("B1", 1, 10), AddButton("B2", 2, 80), AddButton("B3", 3, 150)};
    ASSERT_TRUE(Create(WS_POPUP));
    std::vector<std::string> seen;
    // Captures by reference, which is fine because the list and the buttons live until after Run
    // has returned.
    auto note = [&] { seen.push_back(NameOfFocus(b)); };
    m_user.steps = {
        note,                            // B1 first
        [] { InjectKeyPress(VK_TAB); },  // VALID of B1 refuses
        note,                            // still B1
        [] { InjectKeyPress(VK_TAB); },  // B2's WHEN refuses: B3
        note,
        [] { InjectKeyPress(VK_TAB); },  // wraps to B1
        note,
        [] {
            // Shift goes down and up within one step, so a later step's Tab is a plain one again.
            InjectKey(VK_SHIFT, true);
            InjectKeyPress(VK_TAB);  // backward wraps to B3
            InjectKey(VK_SHIFT, false);
        },
        note,
        [] {
            // This time WHEN of B2 answers true, the value it stored when the forward Tab was
            // refused.
            InjectKey(VK_SHIFT, true);
            InjectKeyPress(VK_TAB);  // B2 enters now
            InjectKey(VK_SHIFT, false);
        },
        note,
    };
    // The value the pump ends the run with, so nothing among the keys closed the form before the
    // steps were used up.
    EXPECT_EQ(-99, m_form->Run(TRUE));
    EXPECT_EQ((std::vector<std::string>{"B1", "B1", "B3", "B1", "B3", "B2"}), seen);
}

TEST_F(FormRunPg, EscAndCtrlEnterPressTheCancelAndDefaultButtons)
{
    AddScriptRow("OK", "EVENT_CLICK", "trace = trace + 'ok'", "");
    AddScriptRow("CANCEL", "EVENT_CLICK", "trace = trace + 'cancel'", "");
    CFormControl* first = AddButton("FIRST", 1, 10);
    CFormControl* ok = AddButton("OK", 2, 80);
    CFormControl* cancel = AddButton("CANCEL", 3, 150);
    ASSERT_TRUE(first && ok && cancel);
    // The keys find their buttons by these flags. FIRST has the lowest tab index and neither flag,
    // so having the focus is not what gets a button pressed.
    ok->m_default = true;
    cancel->m_cancel = true;
    ASSERT_TRUE(Create(WS_POPUP));
    m_user.steps = {
        [] { InjectKeyPress(VK_ESCAPE); },
        [] {
            InjectKey(VK_CONTROL, true);
            InjectKeyPress(VK_RETURN);
            InjectKey(VK_CONTROL, false);
        },
    };
    m_form->Run(TRUE);
    // Esc came first and Ctrl+Enter second, so the trace has the cancel button's text in front.
    // FIRST has no script and would add nothing.
    EXPECT_EQ("cancelok", Trace());
}

TEST_F(FormRunPg, CloseVetoKeepsTheFormAndTheOwnerIsDisabledDuringTheRun)
{
    // The answer is the current value of mayclose, so the same script first refuses and later
    // allows the closing.
    AddScriptRow("FORM", "EVENT_CLOSE", "trace = trace + 'close'; mayclose", "");
    m_eval.Execute("mayclose = false");
    AddButton("B1", 1, 10);
    ASSERT_TRUE(Create(WS_POPUP));
    // Kept in a local because the form's own handle is gone after the second close request, while
    // the steps still need a value to post to and ask about.
    HWND form = m_form->GetSafeHwnd();
    // Recorded inside the run and compared after it, because the owner is enabled again by the
    // time Run returns.
    bool ownerDisabled = false;
    bool stillOpen = false;
    m_user.steps = {
        [&] { ownerDisabled = !IsWindowEnabled(m_owner.GetSafeHwnd()); },
        [&] { PostMessageA(form, WM_CLOSE, 0, 0); },
        [&] { stillOpen = IsWindow(form) && IsWindowVisible(form); },
        [&] {
            m_eval.Execute("mayclose = true");
            PostMessageA(form, WM_CLOSE, 0, 0);
        },
    };
    // The steps are used up at the same moment, but the pump would have returned -99 if the window
    // had still been there, so 0 proves that the second request destroyed it.
    EXPECT_EQ(0, m_form->Run(TRUE)) << "a destroyed window ends the run with 0";
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ("closeclose", Trace()) << "once per close request";
    EXPECT_TRUE(IsWindowEnabled(m_owner.GetSafeHwnd()));
    EXPECT_TRUE(m_form->IsClosed());
}

TEST_F(FormRunPg, CloseButtonEndsTheRunWithoutEventClose)
{
    // Stored just to prove that it does not run: the trace has to be empty at the end although the
    // form closes.
    AddScriptRow("FORM", "EVENT_CLOSE", "trace = trace + 'close'", "");
    m_form->m_titlebar = TRUE;
    m_form->m_closable = TRUE;
    ASSERT_TRUE(Create(WS_POPUP));
    HWND form = m_form->GetSafeHwnd();
    // The button's rectangle is relative to the outer corner of the window, frame included, while
    // the mouse is injected in screen coordinates. The sum is worked out at each call, so it holds
    // wherever the window stands.
    auto closeCentre = [this, form] {
        RECT outer{};
        GetWindowRect(form, &outer);
        const RECT r = m_form->GetCaptionButtonRect(3);
        return POINT{outer.left + (r.left + r.right) / 2, outer.top + (r.top + r.bottom) / 2};
    };
    m_user.steps = {
        // Pressed, moved off and released: nothing.
        [&] {
            InjectMouse(WM_MOUSEMOVE, closeCentre());
            InjectMouse(WM_LBUTTONDOWN, closeCentre());
        },
        [&] {
            // The release happens 100 pixels to the left of the button. A press counts as a click
            // when it is let go over the button itself, so the form has to be visible in the next
            // step.
            POINT away = closeCentre();
            away.x -= 100;
            InjectMouse(WM_MOUSEMOVE, away);
            InjectMouse(WM_LBUTTONUP, away);
        },
        [&] { EXPECT_TRUE(IsWindowVisible(form)); },
        [&] {
            // The pointer is moved onto the button before the press, because the previous step
            // left it elsewhere.
            InjectMouse(WM_MOUSEMOVE, closeCentre());
            InjectMouse(WM_LBUTTONDOWN, closeCentre());
        },
        [&] {
            // Press and release are in separate steps, so the pump has handled the press by now.
            // The pressed state and the capture exist just between the two.
            EXPECT_TRUE(m_form->m_closePressed);
            EXPECT_EQ(form, GetCapture());
            InjectMouse(WM_LBUTTONUP, closeCentre());
        },
    };
    // Not -99, so the click ended the run and the pump did not have to.
    EXPECT_EQ(0, m_form->Run(TRUE));
    EXPECT_EQ("", Trace());
}

TEST_F(FormRunPg, ShowModalAndGetPropertyGivesTheModalResult)
{
    AddButton("B1", 1, 10);
    // The handle is asked for inside the step, because the window does not exist until
    // ShowModalAndGetProperty creates it.
    m_user.steps = {[this] { PostMessageA(m_form->GetSafeHwnd(), WM_CLOSE, 0, 0); }};
    CEvalValue value;
    // Creates the window, runs it and reads the named property in one call, so the test does not
    // go through Create. The plain close gives 0.
    EXPECT_EQ(0, m_form->ShowModalAndGetProperty(nullptr, WS_POPUP, static_cast<DWORD>(-1), 0, &m_owner,
                                                 "MessageBoxResult", &value));
    // The call has also destroyed the window, so there is nothing left for the test to clean up.
    EXPECT_EQ(nullptr, m_form->GetSafeHwnd());
    EXPECT_TRUE(IsWindowEnabled(m_owner.GetSafeHwnd()));
}

TEST_F(FormRunPg, NoWindowRunsWithMinusOne)
{
    // Create was not called, so there is no window to run and the result differs from both a
    // normal close (0) and the scripted end (-99).
    EXPECT_EQ(-1, m_form->Run(FALSE));
}

TEST_F(FormRunPg, HostMessages)
{
    m_form->m_maxButton = TRUE;
    ASSERT_TRUE(Create(WS_POPUP));
    HWND h = m_form->GetSafeHwnd();
    // 161 stores a number and 162 reads it back.
    SendMessageA(h, WM_USER + 161, 77, 0);
    EXPECT_EQ(77, SendMessageA(h, WM_USER + 162, 0, 0));
    EXPECT_EQ(1, SendMessageA(h, WM_USER + 163, 0, 0));
    EXPECT_EQ(0, SendMessageA(h, WM_USER + 164, 0, 0));
    EXPECT_EQ(0, SendMessageA(h, WM_USER + 165, 0, 0));
    // The design rectangle in the order 166 to 169: two coordinates, both 100 here, then the
    // height 200 and after it the width 300.
    EXPECT_EQ(100, SendMessageA(h, WM_USER + 166, 0, 0));
    EXPECT_EQ(100, SendMessageA(h, WM_USER + 167, 0, 0));
    EXPECT_EQ(200, SendMessageA(h, WM_USER + 168, 0, 0));
    EXPECT_EQ(300, SendMessageA(h, WM_USER + 169, 0, 0));
    // 172 sets a flag and 173 reads it; the flag is put back to 0 before the text messages are
    // tried.
    SendMessageA(h, WM_USER + 172, 1, 0);
    EXPECT_EQ(1, SendMessageA(h, WM_USER + 173, 0, 0));
    SendMessageA(h, WM_USER + 172, 0, 0);
    // 174 stores a text and 176 answers its length. The five letters count as 5, so a letter is
    // one byte here, and the buffer sizes below are both bytes and letters.
    SendMessageA(h, WM_USER + 174, 0, reinterpret_cast<LPARAM>("Склад"));
    EXPECT_EQ(5, SendMessageA(h, WM_USER + 176, 0, 0));
    // 177 compares the whole stored text without regard to case: capitals match, one letter more
    // does not.
    EXPECT_EQ(1, SendMessageA(h, WM_USER + 177, 0, reinterpret_cast<LPARAM>("СКЛАД")));
    EXPECT_EQ(0, SendMessageA(h, WM_USER + 177, 0, reinterpret_cast<LPARAM>("Склады")));
    // The host text copied within the buffer's size, always terminated;
    // sizes 0 and 1 copy nothing.
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // With size 0 not even the terminator is written, so the filler is still there. With size 1
    // the terminator is all that fits.
    EXPECT_EQ(0, SendMessageA(h, WM_USER + 175, 0, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ('x', buffer[0]);
    EXPECT_EQ(0, SendMessageA(h, WM_USER + 175, 1, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ('\0', buffer[0]);
    std::memset(buffer, 'x', sizeof buffer);
    // Size 4 leaves room for three letters and the terminator. The result counts the letters
    // without the terminator, and the filler at index 4 shows that nothing was written beyond the
    // size.
    EXPECT_EQ(3, SendMessageA(h, WM_USER + 175, 4, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ(std::string("Скл"), std::string(buffer));
    EXPECT_EQ('x', buffer[4]);
    // Five letters and the terminator need 6 of the 8 bytes, so the text arrives whole.
    EXPECT_EQ(5, SendMessageA(h, WM_USER + 175, sizeof buffer, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ(std::string("Склад"), std::string(buffer));
    // The script is declared without parameters and reads the scanned text by the name barcode.
    AddScriptRow("FORM", "EVENT_BARCODE", "trace = trace + barcode", "");
    SendMessageA(h, WM_USER + 178, 0, reinterpret_cast<LPARAM>("4600"));
    EXPECT_EQ("4600", Trace());
    // Activation look and showing without activation.
    SendMessageA(h, WM_USER + 170, 1, 0);
    EXPECT_TRUE(m_form->m_active);
    // Hidden first, so that the visibility checked below can come from message 171 alone.
    ShowWindow(h, SW_HIDE);
    SendMessageA(h, WM_USER + 171, 0, 0);
    EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(FormRunPg, SystemFrameAndOwnFrameStyles)
{
    m_form->m_maxButton = TRUE;
    // WS_OVERLAPPED keeps the system's frame. The form's m_maxButton is then turned into the
    // window style, together with the system menu.
    ASSERT_TRUE(Create(WS_OVERLAPPED));
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_form->GetSafeHwnd(), GWL_STYLE));
    EXPECT_TRUE(m_form->m_systemFrame);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    m_form->DestroyWindow();

    // A popup is the opposite case: the caption, frame and menu styles are taken out of the window
    // style and become the flags m_titlebar, m_sizable and m_closable.
    CForm popup(m_source.get(), m_metadata.get(), &m_eval);
    popup.m_designWidth = 300;
    popup.m_designHeight = 200;
    ASSERT_TRUE(popup.CreateWithParentObject(
        &m_owner, "", nullptr, 0, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, static_cast<DWORD>(-1), nullptr));
    const DWORD own = static_cast<DWORD>(GetWindowLongA(popup.GetSafeHwnd(), GWL_STYLE));
    EXPECT_FALSE(popup.m_systemFrame);
    // The mask is tested as a whole, so a single leftover bit is enough to fail. WS_CAPTION itself
    // contains WS_BORDER, so a plain border is ruled out too.
    EXPECT_FALSE(own & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) << "the form draws its frame itself";
    EXPECT_TRUE(popup.m_titlebar && popup.m_sizable && popup.m_closable);
    // The description's size is the client size.
    RECT client{};
    // The window itself is larger than 300 by 200, because the frame the form draws is added
    // around the description's size.
    GetClientRect(popup.GetSafeHwnd(), &client);
    EXPECT_EQ(300, client.right);
    EXPECT_EQ(200, client.bottom);
    // Minimum size: 50 + one button + two frames wide.
    EXPECT_EQ(50 + 18 + 8, popup.m_minWidth);
    // A proposed width of 20 is below the minimum 50 + 18 + 8 = 76. As the right edge is being
    // dragged, that edge is moved out to 76 and the left one stays at 0.
    RECT sizing{0, 0, 20, 10};
    SendMessageA(popup.GetSafeHwnd(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&sizing));
    EXPECT_EQ(76, sizing.right);
    // Hit testing by the frame: the caption, a sizing edge, the close button.
    RECT outer{};
    GetWindowRect(popup.GetSafeHwnd(), &outer);
    // Takes a point relative to the window's outer corner and adds the corner, because
    // WM_NCHITTEST expects screen coordinates.
    auto hit = [&](int x, int y) {
        return SendMessageA(popup.GetSafeHwnd(), WM_NCHITTEST, 0, MAKELPARAM(outer.left + x, outer.top + y));
    };
    EXPECT_EQ(HTCAPTION, hit(60, 8));
    EXPECT_EQ(HTLEFT, hit(1, 100));
    // Three pixels inside the button's corner, so the point is clear of the neighbouring caption
    // and of the sizing edge.
    const RECT close = popup.GetCaptionButtonRect(3);
    EXPECT_EQ(HTCLOSE, hit(close.left + 3, close.top + 3));
    EXPECT_EQ(HTCLIENT, hit(150, 100));
}

TEST_F(FormRunPg, SeparatorDragByThirtyAndCancelled)
{
    CFormControl* entry = m_form->GetControls()->CreateControlEntryWithDescription(
        kControlFormSeparator, 0, "<d><Vertical>1</Vertical></d>", "", "", 0, true);
    ASSERT_TRUE(entry && entry->GetSeparator());
    CFormSeparator* s = entry->GetSeparator();
    // The first argument picks the direction: 1 for vertical separators as here, 0 for horizontal
    // ones.
    ASSERT_EQ(1, m_form->GetControls()->GetSeparatorCount(1));
    entry->m_designWidth = 100;  // the pane left of it
    entry->m_designHeight = 200;
    ASSERT_TRUE(Create(WS_POPUP | WS_VISIBLE));
    // One vertical separator across the whole form cuts it into two layout windows, 0 on its left
    // and 1 on its right.
    ASSERT_EQ(2, m_form->GetLayout()->GetCount());
    EXPECT_EQ(100, s->m_left);
    EXPECT_EQ(200, s->m_height) << "it spans the client height";
    CFormLayoutWindow* right = m_form->GetLayoutWindow(1);
    ASSERT_TRUE(right);
    // The left pane takes 100 and the separator 5, so the right pane starts at 105.
    EXPECT_EQ(105, right->m_left);
    HWND h = m_form->GetSafeHwnd();
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    // Turns client coordinates into the screen coordinates the injected mouse uses.
    auto at = [&](int x, int y) { return POINT{origin.x + x, origin.y + y}; };
    // Plays a whole mouse gesture without the modal loop, pumping by hand: press, move to the
    // target, optionally Esc, release.
    auto drag = [&](int to, bool escape) {
        InjectMouse(WM_MOUSEMOVE, at(102, 50));
        InjectMouse(WM_LBUTTONDOWN, at(102, 50));
        MSG m;
        // The press is handled before the move is queued, so the state it sets up is in place when
        // the pointer moves.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!WalkPreTranslateTree(h, &m))
                DispatchMessageA(&m);
        }
        InjectMouse(WM_MOUSEMOVE, at(to, 50));
        if (escape)
            InjectKeyPress(VK_ESCAPE);
        InjectMouse(WM_LBUTTONUP, at(to, 50));
        // The rest of the gesture goes through in the order it was injected, so an Esc is handled
        // ahead of the release.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!WalkPreTranslateTree(h, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    };
    EXPECT_EQ(0, m_form->HitTestSeparator(102, 50, nullptr));
    // The press at 102 is 2 pixels into the separator, which starts at 100, and the release is at
    // 132. The difference of 30 makes the pane 130 wide, and the right pane then starts at 130 + 5
    // = 135.
    drag(132, false);
    EXPECT_EQ(130, s->m_width) << "the pane left of it grows by 30";
    EXPECT_EQ(130, s->m_left);
    EXPECT_EQ(135, right->m_left);
    EXPECT_EQ(130, entry->m_width) << "its entry keeps the pane size";
    drag(162, true);
    EXPECT_EQ(130, s->m_width) << "Esc cancels";
    // A drag whose capture is taken away is cancelled.
    InjectMouse(WM_MOUSEMOVE, at(132, 50));
    // Started directly and not by a mouse press, because this part is about the loss of the
    // capture.
    ASSERT_TRUE(m_form->BeginSeparatorDrag(1, 0));
    // Taking the capture notifies the window that had it. The drag state is already 0 on the next
    // line without any pumping, so the form drops the drag within this call.
    SetCapture(m_owner.GetSafeHwnd());
    EXPECT_EQ(0, m_form->m_drag.state);
    ReleaseCapture();
    EXPECT_EQ(130, s->m_width);
}

TEST_F(FormRunPg, TwoHorizontalSeparatorsFollowTheirPanes)
{
    // Added from top to bottom; a separator's design height is the height of the pane above it.
    // The 200 of the form is shared out as 100, 5, 50, 5 and what remains.
    for (int pane : {100, 50}) {
        CFormControl* e = m_form->GetControls()->CreateControlEntry(kControlFormSeparator, 0, "", "", 0, true);
        ASSERT_TRUE(e && e->GetSeparator());
        e->m_designHeight = pane;
        e->m_designWidth = 300;
    }
    ASSERT_TRUE(Create(WS_POPUP));
    EXPECT_EQ(100, m_form->GetControls()->GetSeparator(0, 0)->GetSeparator()->m_top);
    // The first pane and separator end at 105, and 50 more for the second pane gives 155.
    EXPECT_EQ(155, m_form->GetControls()->GetSeparator(0, 1)->GetSeparator()->m_top);
    EXPECT_EQ(3, m_form->GetLayout()->GetCount());
    // The last pane has no separator of its own. It starts after the second one at 155 + 5 = 160
    // and gets the remaining 200 - 160 = 40.
    EXPECT_EQ(160, m_form->GetLayoutWindow(2)->m_top);
    EXPECT_EQ(40, m_form->GetLayoutWindow(2)->m_height);
}

TEST_F(FormRunPg, PaintedFormProbes)
{
    m_form->m_titlebar = TRUE;
    m_form->m_closable = TRUE;
    m_form->m_border = TRUE;
    // Colour 1 is the form's background, set explicitly so that the pixels can be compared with a
    // known value.
    m_form->m_colors.SetColor(1, static_cast<CGColorValue>(RGB(240, 240, 240)));
    ASSERT_TRUE(Create(WS_POPUP | WS_VISIBLE));
    HWND h = m_form->GetSafeHwnd();
    // RDW_UPDATENOW paints before the call returns and RDW_FRAME includes the frame, so the pixels
    // can be read without pumping messages.
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::string path = testing::TempDir() + "form_probe.png";
    ASSERT_TRUE(WriteWindowToPng(h, path.c_str()));
    // The window's own device context starts at the outer corner and includes the caption; a
    // client one could not reach it.
    HDC dc = GetWindowDC(h);
    // The caption of a light form is darker than its background; the
    // client is the background.
    const COLORREF caption = GetPixel(dc, 30, 10);
    EXPECT_LT(GetRValue(caption), 240);
    EXPECT_EQ(RGB(240, 240, 240), GetPixel(dc, 150, 150));
    ReleaseDC(h, dc);
    std::remove(path.c_str());
}

}  // namespace

namespace {

TEST_F(FormRunPg, SeparatorAnchorsNamingMissingSeparatorsTakeTheEdges)
{
    // The anchors name horizontal separators by number. This form has none at all, so both ends
    // fall back to the form's edges, 0 and 200.
    CFormControl* entry = m_form->GetControls()->CreateControlEntryWithDescription(
        kControlFormSeparator, 0, "<d><Vertical>1</Vertical><StartAnchor>4</StartAnchor><EndAnchor>9</EndAnchor></d>",
        "", "", 0, true);
    ASSERT_TRUE(entry && entry->GetSeparator());
    entry->m_designWidth = 120;
    ASSERT_TRUE(Create(WS_POPUP));
    CFormSeparator* s = entry->GetSeparator();
    EXPECT_EQ(0, s->m_top) << "no horizontal separator 4: the form's top";
    EXPECT_EQ(200, s->m_height) << "no horizontal separator 9: the form's bottom";
    EXPECT_EQ(120, s->m_left);
    // It spans no row of its own anchors, so it cuts no region.
    EXPECT_EQ(1, m_form->GetLayout()->GetCount());
}

}  // namespace

namespace {

// The pixels of a rectangle of the window's frame.
std::vector<COLORREF> FramePixels(HWND window, const RECT& r)
{
    std::vector<COLORREF> pixels;
    HDC dc = GetWindowDC(window);
    // Row by row, with the right and bottom edges left out. Two readings of the same rectangle
    // therefore match index by index and can be compared pixel for pixel.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return pixels;
}

}  // namespace

TEST_F(FormRunPg, TheCaptionShowsThePictureTheDescriptionNames)
{
    // The picture keys of a description, the two numbers the form has to read from them, with -1
    // for a missing key, and whether a picture then appears.
    struct Case {
        const char* keys;
        int32_t set, image;
        bool drawn;
    } cases[] = {
        {"<ImageSet>135</ImageSet><ImageNumber>3</ImageNumber>", 135, 3, true},
        {"<ImageSet>200</ImageSet><ImageNumber>0</ImageNumber>", 200, 0, true},
        {"<ImageNumber>3</ImageNumber>", -1, 3, false},                           // no set
        {"<ImageSet>135</ImageSet>", 135, -1, false},                             // no picture
        {"<ImageSet>132</ImageSet><ImageNumber>3</ImageNumber>", 132, 3, false},  // no such strip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A new form for each case, so that a number read for an earlier one can't stand in for a
        // missing key.
        CForm popup(m_source.get(), m_metadata.get(), &m_eval);
        popup.m_designWidth = 300;
        popup.m_designHeight = 200;
        ASSERT_TRUE(
            popup.ApplyDescription((std::string("<Form><Titlebar>true</Titlebar>") + c.keys + "</Form>").c_str(), 0));
        // The numbers are kept as written even when they lead to no picture: set 132 is stored
        // although nothing is drawn from it.
        EXPECT_EQ(popup.m_captionImageSet, c.set);
        EXPECT_EQ(popup.m_captionImage, c.image);
        popup.m_caption = "Заказ";
        ASSERT_TRUE(popup.CreateWithParentObject(&m_owner, "", nullptr, 0, WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                                 static_cast<DWORD>(-1), nullptr));
        // The caption's left corner with the picture and without it.
        const RECT corner = popup.GetCaptionButtonRect(0);
        // Painted twice, with the picture and with its number set to -1. Everything else stays the
        // same, so a pixel that differs between the two readings comes from the picture.
        popup.PaintActiveFrame();
        const std::vector<COLORREF> with = FramePixels(popup.GetSafeHwnd(), corner);
        const int32_t image = popup.m_captionImage;
        popup.m_captionImage = -1;
        popup.PaintActiveFrame();
        const std::vector<COLORREF> without = FramePixels(popup.GetSafeHwnd(), corner);
        // Put back so that the form is destroyed in the state its description gave it.
        popup.m_captionImage = image;
        int differing = 0;
        for (size_t i = 0; i < with.size() && i < without.size(); ++i)
            differing += with[i] != without[i] ? 1 : 0;
        // More than 10 differing pixels are asked for, so a stray dot does not pass as a picture.
        // Without one the two paintings have to be identical.
        if (c.drawn)
            EXPECT_GT(differing, 10) << "the picture left of the caption text";
        else
            EXPECT_EQ(differing, 0);
        popup.DestroyWindow();
    }
}
