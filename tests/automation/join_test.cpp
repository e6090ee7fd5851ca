// The automation object and the window it wraps: the window holds its
// object while it exists, the two free each other in either order, the
// object takes the members descriptions add and finds its form's object,
// and a drag event's data object comes from the factory.
#include <gtest/gtest.h>

#include "automation/factory.h"
#include "automation/object.h"
#include "automation_fixture.h"
#include "forms/elements.h"
#include "forms/events.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "ui/controls/items/static.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

// A window that counts its deletions.
struct CCountedWindow : CGWnd {
    static int s_deleted;
    ~CCountedWindow() override { ++s_deleted; }
};
int CCountedWindow::s_deleted = 0;

// A form for the form-object lookups.
struct CFormLike : CGWnd {
    BOOL IsForm() const override { return TRUE; }
};

class WindowAndObject : public testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        CCountedWindow::s_deleted = 0;
    }

    static bool Create(CGWnd* w) { return w->CreateEx(0, "", WS_POPUP, 0, 0, 40, 20, nullptr, 0) != FALSE; }

    static ULONG References(IObject* o)
    {
        o->AddRef();
        return o->Release();
    }
};

TEST_F(WindowAndObject, AWindowKeepsItsObjectUntilItsWindowIsDestroyed)
{
    auto* w = new CCountedWindow;
    IObject* o = AttachAutomationObject(w, 1, "Cls", "Cls", "Button1");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(w->GetWindowObject(), static_cast<IDispatch*>(o));
    EXPECT_EQ(References(o), 1u);  // a window object without window only points at it
    ASSERT_TRUE(Create(w));
    EXPECT_EQ(References(o), 2u);
    o->Release();  // the caller lets go: the window on screen keeps it
    EXPECT_EQ(IObject::FromWrapped(w), o);
    EXPECT_EQ(CCountedWindow::s_deleted, 0);
    // Its window destroyed, the window object lets go; the object was the
    // last holder of the window object and deletes it with itself.
    w->DestroyWindow();
    EXPECT_EQ(CCountedWindow::s_deleted, 1);
}

TEST_F(WindowAndObject, AnObjectKeptElsewhereOutlivesItsWindowAndForgetsIt)
{
    auto* w = new CCountedWindow;
    IObject* o = AttachAutomationObject(w, 1, "", "", "Button1");
    ASSERT_TRUE(Create(w));
    w->DestroyWindow();  // the caller still holds the object
    EXPECT_EQ(CCountedWindow::s_deleted, 0);
    EXPECT_EQ(References(o), 1u);
    EXPECT_EQ(o->GetWindow(), w);  // the window object stays the object's
    EXPECT_EQ(w->GetWindowObject(), static_cast<IDispatch*>(o));
    o->Release();
    EXPECT_EQ(CCountedWindow::s_deleted, 1);
}

TEST_F(WindowAndObject, AWindowDeletedFirstIsNotDeletedAgain)
{
    // Held elsewhere: the object forgets the window and lives on.
    auto* w = new CCountedWindow;
    IObject* o = AttachAutomationObject(w, 1, "", "", "Button1");
    ASSERT_TRUE(Create(w));
    delete w;
    EXPECT_EQ(CCountedWindow::s_deleted, 1);
    EXPECT_EQ(o->GetWrapped(), nullptr);
    EXPECT_EQ(References(o), 1u);
    o->Release();
    EXPECT_EQ(CCountedWindow::s_deleted, 1);

    // Held only by the window: deleting the window frees the object too,
    // once it has let go of the window (no second deletion).
    auto* lone = new CCountedWindow;
    IObject* only = AttachAutomationObject(lone, 2, "", "", "Text1");
    ASSERT_TRUE(Create(lone));
    only->Release();
    delete lone;
    EXPECT_EQ(CCountedWindow::s_deleted, 2);
}

TEST_F(WindowAndObject, MadeWindowsKnowTheirObject)
{
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IWindow, &made), S_OK);
    auto* o = static_cast<IObject*>(static_cast<IDispatch*>(made));
    auto* button = static_cast<CGWnd*>(o->CreateWrapped(1, "", "", "Button1", ""));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWindowObject(), static_cast<IDispatch*>(o));
    // Detached by hand, a window that holds nothing forgets the object.
    o->DetachWrapped();
    EXPECT_EQ(button->GetWindowObject(), nullptr);
    delete button;
    o->Release();
}

TEST_F(WindowAndObject, ControlsFindTheirFormsObject)
{
    auto* form = new CFormLike;
    IObject* formObject = AttachAutomationObject(form, 14, "F", "F", "Form1");
    ASSERT_TRUE(Create(form));
    auto* control = new CGWnd;
    IObject* controlObject = AttachAutomationObject(control, 1, "B", "B", "Button1");
    control->m_ownerForm = form;
    EXPECT_EQ(controlObject->GetFormObject(), formObject);
    EXPECT_EQ(formObject->GetFormObject(), formObject);
    // A label drawn on the form finds it through its host window.
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
    auto* labelObject = static_cast<IObject*>(static_cast<IDispatch*>(made));
    auto* label = static_cast<CStatic*>(labelObject->CreateWrapped(5, "", "", "Label1", ""));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(labelObject->GetFormObject(), nullptr);
    label->m_owner = form;
    EXPECT_EQ(labelObject->GetFormObject(), formObject);
    labelObject->Release();
    control->m_ownerForm = nullptr;
    EXPECT_EQ(controlObject->GetFormObject(), nullptr);
    controlObject->Release();
    formObject->Release();
    form->DestroyWindow();  // the form's object goes, and the form with it
}

TEST_F(WindowAndObject, DescriptionsAddMembersToTheObject)
{
    CEvaluate ev;
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
    auto* o = static_cast<IObject*>(static_cast<IDispatch*>(made));
    MemberTarget target;
    target.object = o;
    target.evaluator = &ev;
    MemberState state;
    // <Property><Name>Total</Name><Value>=2*3</Value></Property>
    EXPECT_TRUE(ParseMemberElement("Property", "", 0, &state, target));
    EXPECT_TRUE(ParseMemberElement("Name", "Total", 1, &state, target));
    EXPECT_TRUE(ParseMemberElement("Value", "=2*3", 1, &state, target));
    EXPECT_TRUE(ParseMemberElement("Property", "", 1, &state, target));
    CEvalValue value;
    ASSERT_TRUE(o->GetVariable("TOTAL", &value));
    EXPECT_EQ(value.GetInt(), 6);
    // A later layer gives the held property a new value.
    CEvalValue seven;
    seven.SetInt(7);
    EXPECT_EQ(o->AddDynamicProperty("total", seven), S_OK);
    ASSERT_TRUE(o->GetVariable("Total", &value));
    EXPECT_EQ(value.GetInt(), 7);
    // <Array><Name>Cells</Name><Count>3</Count></Array>
    EXPECT_TRUE(ParseMemberElement("Array", "", 0, &state, target));
    EXPECT_TRUE(ParseMemberElement("Name", "Cells", 1, &state, target));
    EXPECT_TRUE(ParseMemberElement("Count", "3", 1, &state, target));
    EXPECT_TRUE(ParseMemberElement("Array", "", 1, &state, target));
    EXPECT_TRUE(o->SetArrayElement("Cells", 3, seven));
    ASSERT_TRUE(o->GetArrayElement("cells", 3, &value));
    EXPECT_EQ(value.GetInt(), 7);
    // Without metadata a method cannot be stored.
    EXPECT_EQ(o->AddScriptMethod("Run", "1", ""), S_FALSE);
    EXPECT_EQ(o->AddDynamicProperty("", seven), S_FALSE);
    o->Release();
}

// A data object for the drag maker of the test.
HRESULT FailingDragObjectMaker(void*, IDispatch** object)
{
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

TEST_F(WindowAndObject, DragEventsRunWithTheirDataObjectAndAreVetoedWithout)
{
    CEvaluate ev;
    CGWnd receiver;
    receiver.m_evaluator = &ev;
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IWindow, &made), S_OK);  // installs the model's maker
    auto* sender = static_cast<IObject*>(static_cast<IDispatch*>(made));
    DragEventRecord record;
    record.event = kEventDragDrop;
    record.sender = sender;
    record.senderName = "Grid1";
    // The model makes the drag-and-drop data object: with no script the
    // events are not vetoed.
    EXPECT_TRUE(FireDragDropEvent(&receiver, record));
    record.event = kEventBeginDrag;
    EXPECT_TRUE(FireBeginDragEvent(&receiver, record));
    // A data object that cannot be made vetoes the event.
    SetDragDataObjectMaker(FailingDragObjectMaker);
    EXPECT_FALSE(FireBeginDragEvent(&receiver, record));
    record.event = kEventDragDrop;
    EXPECT_FALSE(FireDragDropEvent(&receiver, record));
    ASSERT_EQ(ObjectFactory(IID_IWindow, &made), S_OK);  // the model's maker again
    static_cast<IDispatch*>(made)->Release();
    sender->Release();
}

}  // namespace
