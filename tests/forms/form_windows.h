// A form and a control on it, bound to metadata on the test cluster, each
// with a small automation object, for the tests of form events and of the
// forms operations of windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/metadata.h"
#include "forms_fixture.h"
#include "member_object.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace formstest {

// A control that records which of its framework handlers ran.
struct RecordingControl : CGWnd {
    // Entries are added in the order the handlers run, and nothing here clears them, so a test
    // that looks at one step must clear the list first.
    std::vector<std::string> handled;
    // The key is recorded and then still handled by the base class, whose result is returned.
    // OnLButtonUp, OnTimer and OnCommand stop at the record instead.
    LRESULT OnKeyDown(WPARAM w, LPARAM l) override
    {
        handled.push_back("keydown");
        return CGWnd::OnKeyDown(w, l);
    }
    void OnLButtonUp(UINT, int, int) override { handled.push_back("lbuttonup"); }
    void OnTimer(WPARAM, LPARAM) override { handled.push_back("timer"); }
    void OnClose() override
    {
        // Recorded before the base call, so the entry exists even if closing goes on to destroy
        // the window.
        handled.push_back("close");
        CGWnd::OnClose();
    }
    // Only the low word, the command id, is kept: MAKEWPARAM(501, 1) is recorded as "command 501".
    BOOL OnCommand(WPARAM w, LPARAM) override
    {
        handled.push_back("command " + std::to_string(LOWORD(w)));
        return TRUE;
    }
};

class FormEventsPg : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        UseVirtualClock(true);
        ResetInputState();
        AddObjectRow("FORM", "", 0, "");
        AddObjectRow("CTL", "", 0, "");
        // The metadata works on m_source, which the base SetUp has to open first.
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 0, 0);
        m_formObject = new CMemberObject;
        // The two numbers differ so that a script's result shows which object each name was bound
        // to: control * 10 + form gives 12, form * 10 + control gives 21.
        m_formObject->m_values["NUMBER"].SetInt(2);
        m_controlObject = new CMemberObject;
        m_controlObject->m_values["NUMBER"].SetInt(1);
        m_form.m_evaluator = &m_eval;
        m_form.m_metadata = m_metadata.get();
        m_form.m_objectId = "FORM";
        m_form.m_objectName = "Form1";
        m_form.SetWindowObject(m_formObject);
        m_control.m_metadata = m_metadata.get();
        m_control.m_evaluator = &m_eval;
        m_control.m_objectId = "CTL";
        m_control.m_objectName = "Ctl1";
        m_control.SetWindowObject(m_controlObject);
        // Ties the instance name to the object id, so that scripts stored for "FORM" and "CTL" are
        // found for Form1 and Ctl1.
        m_metadata->AddObject("FORM", "Form1");
        m_metadata->AddObject("CTL", "Ctl1");
    }

    // Delivers what is queued, at most 1000 messages, so a window that keeps posting to itself
    // cannot hang the test.
    static void Drain()
    {
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n)
            DispatchMessageA(&m);
    }

    void TearDown() override
    {
        // Queued messages are delivered while the windows still have their objects. The objects
        // are then detached before the fixture releases its references, because m_form and
        // m_control outlive TearDown.
        Drain();
        UseVirtualClock(false);
        m_control.SetWindowObject(nullptr);
        m_form.SetWindowObject(nullptr);
        m_controlObject->Release();
        m_formObject->Release();
    }

    // The form and the control as windows, the control on the form.
    void CreateWindows()
    {
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
        m_control.m_createWidth = 100;
        m_control.m_createHeight = 50;
        m_control.m_createLeft = 10;
        m_control.m_createTop = 10;
        ASSERT_TRUE(m_control.CreateInForm(&m_form, &m_form, TRUE));
    }

    std::string Result() const
    {
        CString out;
        m_form.m_eventResult.Format(out);
        return out.GetText();
    }

    CEvaluate m_eval;
    // Declared before the windows and so destroyed after them: a window with a name and no object
    // removes that name from the metadata when it goes.
    std::unique_ptr<CMetaData> m_metadata;
    CGWnd m_form;
    RecordingControl m_control;
    CMemberObject* m_formObject = nullptr;
    CMemberObject* m_controlObject = nullptr;
};

}  // namespace formstest
