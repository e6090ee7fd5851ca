// Scripts of a form stored in PostgreSQL drive its button through the
// window object: size, visibility and font, a popup menu built item by
// item and read back, and the button's click fired by name; the form's
// own window members and events from a script.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/factory.h"
#include "automation/object.h"
#include "core/value/oleobject.h"
#include "forms/forms_fixture.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wndclass.h"

namespace {

class StoredFormDrivenByScripts : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        if (HasFatalFailure())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        m_eval.EnsureErrorLog();
        m_eval.m_database = m_source->GetDatabase();
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 1, 0);
        StoreEnvironment(m_source.get(), m_metadata.get(), &m_eval, nullptr, nullptr, nullptr);
        m_eval.Execute("PUBLIC trace, clicks, keys");
        m_eval.Execute("trace = ''");
        m_eval.Execute("clicks = ''");
        m_eval.Execute("keys = ''");
    }
    void TearDown() override
    {
        m_eval.RemoveVariable("B");
        m_eval.RemoveVariable("F");
        m_form.reset();
        m_owner.DestroyWindow();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // The order form with its Drive button, from the database.
    void OpenStoredForm()
    {
        AddObjectRow("DRIVEFORM", "", 0,
                     "<Form><Caption>Заказ</Caption><Width>500</Width><Height>200</Height>"
                     "<FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType><ClassID>DRIVEBTN</ClassID>"
                     "<ObjectName>Drive</ObjectName></ObjectDefinition><Left>20</Left><Top>40</Top><Width>90</Width>"
                     "<Height>24</Height><TabIndex>1</TabIndex></FormControl></Form>");
        AddObjectRow("DRIVEBTN", "", 0, "", "button");
        ASSERT_TRUE(m_owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        m_form = std::make_unique<CForm>(m_source.get(), m_metadata.get(), &m_eval);
        m_form->m_objectName = "Order1";
        ASSERT_TRUE(m_form->CreateAutomationObject());
        ASSERT_TRUE(m_form->LoadByObjectId(&m_owner, "", "DRIVEFORM", "Order1"));
        ASSERT_TRUE(
            m_form->CreateWithParentObject(&m_owner, "", nullptr, 0, WS_POPUP, static_cast<DWORD>(-1), nullptr));
        CFormControl* drive = m_form->FindControl("Drive");
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(drive->IsValidWindow());
        m_button = drive->GetWindow();
        CEvalValue value;
        SetEvalDispatch(&value, m_button->GetWindowObject());
        m_eval.SetVariable("B", &value);
        SetEvalDispatch(&value, m_form->GetWindowObject());
        m_eval.SetVariable("F", &value);
    }

    // Input injected reaches the key state as its messages are taken.
    static void PumpQueue()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }

    std::string Value(const char* expression) { return Eval(m_eval, expression); }

    CEvaluate m_eval;
    std::unique_ptr<CMetaData> m_metadata;
    CGWnd m_owner;
    std::unique_ptr<CForm> m_form;
    CGWnd* m_button = nullptr;
};

TEST_F(StoredFormDrivenByScripts, AStoredScriptDrivesTheButton)
{
    // The button's right click runs the stored script that drives it.
    AddScriptRow("DRIVEBTN", "EVENT_RIGHTCLICK",
                 "THIS.Width = 400; THIS.Visible = false; THIS.FontName = 'Courier New'; "
                 "THIS.addmenuitem('Печать', 10); THIS.addmenuitem('Экспорт', 20); THIS.addmenuitem('Выход', 30); "
                 "trace = THIS.menutext[1] + '/' + THIS.menutext + '/' + STR(THIS.menucount, 1); "
                 "trace = trace + '/' + THIS.onclick(); THIS.width");
    AddScriptRow("DRIVEBTN", "EVENT_CLICK", "clicks = clicks + THIS.name; 'нажата'");
    OpenStoredForm();
    ASSERT_NE(m_button, nullptr);
    const HWND button = m_button->GetSafeHwnd();
    SendMessageA(button, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageA(button, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(m_form->m_eventResult.IsEmpty() ? "" : Shown(m_form->m_eventResult), "3:400") << LastText(m_eval);
    // What the script left on the window.
    EXPECT_EQ(m_button->m_width, 400);
    RECT r{};
    GetWindowRect(m_button->GetSafeHwnd(), &r);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_FALSE(GetWindowLongA(m_button->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(m_button->m_textFont.GetFaceName(), "Courier New");
    ASSERT_EQ(m_button->MenuItems().GetCount(), 3);
    EXPECT_EQ(m_button->MenuItems().GetItem(2)->m_id, 30);
    // The menu read back (the last item added is the current one), and the
    // click's script ran once with its result returned.
    EXPECT_EQ(Str(m_eval.EvaluateString("trace")), "Экспорт/Выход/3/нажата");
    EXPECT_EQ(Str(m_eval.EvaluateString("clicks")), "Drive");
    EXPECT_EQ(Value("B.errorcode"), "3:0");
    // Shown again through the form's record of it.
    m_eval.Execute("B.visible = true");
    EXPECT_EQ(Value("B.visible"), Value("true"));
    EXPECT_TRUE(GetWindowLongA(m_button->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(StoredFormDrivenByScripts, EventMethodsPassTheirArgumentsOrTheCurrentInput)
{
    AddScriptRow("DRIVEBTN", "EVENT_MOUSEDOWN",
                 "keys = keys + STR(nctrlshiftalt, 1) + ':' + STR(x, 3) + ',' + STR(y, 3) + ' '", "");
    AddScriptRow("DRIVEBTN", "EVENT_KEYPRESS", "keys = keys + 'k' + STR(nctrlshiftalt, 1) + ' '", "");
    AddScriptRow("DRIVEBTN", "EVENT_ACTIVATE", "keys = keys + 'a '", "");
    OpenStoredForm();
    ASSERT_NE(m_button, nullptr);
    // The cursor over the button's client point 7, 5; Ctrl held.
    POINT screen{7, 5};
    ClientToScreen(m_button->GetSafeHwnd(), &screen);
    InjectMouse(WM_MOUSEMOVE, screen);
    InjectKey(VK_CONTROL, true);
    PumpQueue();
    m_eval.Execute("B.onmousedown()");
    m_eval.Execute("B.onmousedown(0)");
    m_eval.Execute("B.onmousedown(2, 40, 50)");
    m_eval.Execute("B.onkeypress(13)");
    InjectKey(VK_CONTROL, false);
    PumpQueue();
    m_eval.Execute("B.onkeypress(13)");
    EXPECT_EQ(Str(m_eval.EvaluateString("keys")), "1:7,5 0:7,5 2:40,50 k1 k0 ") << LastText(m_eval);
    // A fixed-count event method with no argument fails and says so.
    m_eval.Execute("B.onactivate()");
    EXPECT_EQ(Value("B.errorcode"), "3:" + std::to_string(E_INVALIDARG)) << LastText(m_eval);
    EXPECT_EQ(Str(m_eval.EvaluateString("B.errordescription")), "Ошибка в параметрах.");
}

}  // namespace
