// The base object and the window object's seam through IDispatch as
// callers use it: names, the calling convention, bad input, the error
// state, references and the wrapped native object.
#include "automation/object.h"

#include <stdexcept>
#include <string>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/window.h"
#include "automation_fixture.h"
#include "core/value/evalvalue.h"
#include "forms/controls/commonprogress.h"
#include "forms/controls/editboxform.h"
#include "forms/controls/scilexerform.h"
#include "forms/select/selectbox.h"
#include "forms/tree/treectrl.h"
#include "forms/widget/widgetctrl.h"
#include "platform/ole/typeinfo.h"
#include "script/evaluate.h"
#include "ui/controls/button/button.h"
#include "ui/framework/wnd.h"

using namespace automationtest;

namespace {

template <typename T = IObject>
T* Make(REFIID iid = IID_IObject)
{
    void* made = nullptr;
    EXPECT_EQ(ObjectFactory(iid, &made), S_OK);
    return static_cast<T*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
}

TEST(AutomationObject, BaseNamesThenDynamicNames)
{
    IObject* o = Make();
    EXPECT_EQ(IdOf(o, "ObjectID"), 0);
    EXPECT_EQ(IdOf(o, "ERRORCODE"), 4);
    EXPECT_EQ(IdOf(o, "loadfunctionslib"), 11);
    EXPECT_EQ(IdOf(o, "Total"), 200000);
    EXPECT_EQ(IdOf(o, "TOTAL"), 200000);
    EXPECT_EQ(IdOf(o, "итог"), 200001);
    EXPECT_EQ(IdOf(o, "ИТОГ"), 200001);
    // Only the first of several names is resolved.
    BSTR names[3] = {SysAllocStringFromAnsi("name"), SysAllocStringFromAnsi("a"), SysAllocStringFromAnsi("b")};
    DISPID ids[3] = {7, 7, 7};
    EXPECT_EQ(o->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], -1);
    EXPECT_EQ(ids[2], -1);
    // Null names or outputs.
    EXPECT_EQ(o->GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_INVALIDARG);
    EXPECT_EQ(o->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr), E_INVALIDARG);
    BSTR none[1] = {nullptr};
    EXPECT_EQ(o->GetIDsOfNames(IID_NULL, none, 1, 0, ids), E_INVALIDARG);
    for (BSTR name : names)
        SysFreeString(name);
    UINT count = 0;
    EXPECT_EQ(o->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(o->GetTypeInfoCount(nullptr), E_INVALIDARG);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(o->GetTypeInfo(0, 0, &info), S_OK);
    info->Release();
    o->Release();
}

TEST(AutomationObject, InterfacesAndReferences)
{
    IObject* o = Make(IID_IDispatch);
    void* other = nullptr;
    EXPECT_EQ(o->QueryInterface(IID_IObject, &other), S_OK);
    EXPECT_EQ(other, static_cast<IDispatch*>(o));
    EXPECT_EQ(o->Release(), 1u);  // the factory's reference is the first
    EXPECT_EQ(o->QueryInterface(IID_IWindow, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    GUID iid{};
    o->GetClassIID(&iid);
    EXPECT_EQ(iid, IID_IObject);
    EXPECT_EQ(o->Release(), 0u);

    IWindow* w = Make<IWindow>(IID_IWindow);
    EXPECT_EQ(w->QueryInterface(IID_IWindow, &other), S_OK);
    w->Release();
    w->GetClassIID(&iid);
    EXPECT_EQ(iid, IID_IWindow);
    EXPECT_EQ(w->Release(), 0u);
}

TEST(AutomationObject, DynamicPropertiesAndTheCallingConvention)
{
    IObject* o = Make();
    const DISPID n = IdOf(o, "n");
    VARIANT v;
    VariantInit(&v);
    // A put names its value DISPID_PROPERTYPUT.
    EXPECT_EQ(Call(o, n, DISPATCH_PROPERTYPUT, {Long(5)}, nullptr, {DISPID_PROPERTYPUT}), S_OK);
    EXPECT_EQ(Get(o, "N", &v), S_OK);
    EXPECT_EQ(TextOf(v), "5");
    // An indexed put names every argument: 0 for the index, the value
    // last in the caller's arrays (first in script order after it).
    const DISPID cells = IdOf(o, "cells");
    {
        VARIANT args[2] = {Long(3), Text("три")};  // as passed: index, then value
        DISPID named[2] = {0, DISPID_PROPERTYPUT};
        DISPPARAMS p{args, named, 2, 2};
        EXPECT_EQ(o->Invoke(cells, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
        for (VARIANT& a : args)
            VariantClear(&a);
    }
    EXPECT_EQ(Get(o, "cells", &v, {Long(3)}), S_OK);
    EXPECT_EQ(TextOf(v), "три");
    VariantClear(&v);
    EXPECT_EQ(Get(o, "cells", &v, {Long(4)}), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // A put without its value, and PROPERTYPUTREF: E_INVALIDARG recorded.
    EXPECT_EQ(Call(o, n, DISPATCH_PROPERTYPUT, {Long(1)}, nullptr), E_INVALIDARG);
    EXPECT_EQ(o->GetErrorCode(), E_INVALIDARG);
    EXPECT_EQ(Call(o, 0, DISPATCH_PROPERTYPUT, {Long(1)}, nullptr), E_INVALIDARG);
    EXPECT_EQ(Call(o, 5, DISPATCH_PROPERTYPUTREF, {Long(1)}, nullptr, {DISPID_PROPERTYPUT}), E_INVALIDARG);
    EXPECT_STREQ(o->GetErrorText(), "Ошибка в параметрах.");
    // A get without a result VARIANT has nowhere to put the value.
    EXPECT_EQ(Call(o, n, DISPATCH_PROPERTYGET, {}, nullptr), S_OK);
    // Dispid 8 and 12-199999 have no member: S_OK and nothing.
    EXPECT_EQ(Call(o, 8, DISPATCH_METHOD, {}, &v), S_OK);
    EXPECT_EQ(Call(o, 150000, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    o->Release();
}

TEST(AutomationObject, BaseMethodsCheckTheirArgumentTypes)
{
    IObject* o = Make();
    VARIANT v;
    VariantInit(&v);
    struct Case {
        DISPID id;
        std::vector<VARIANT> (*args)();
        HRESULT expected;
    };
    const Case cases[] = {
        {6, [] { return std::vector<VARIANT>{Text("m")}; }, E_INVALIDARG},
        {6,
         [] {
             return std::vector<VARIANT>{Text("m"), Long(1)};
         },
         E_INVALIDARG},
        {6,
         [] {
             return std::vector<VARIANT>{Text("m"), Text("1")};
         },
         S_FALSE},  // no metadata
        {7, [] { return std::vector<VARIANT>{Long(1)}; }, E_INVALIDARG},
        {7,
         [] {
             return std::vector<VARIANT>{Text("p"), Long(1)};
         },
         S_OK},                                                        // extra arguments allowed
        {7, [] { return std::vector<VARIANT>{Text("p")}; }, S_FALSE},  // added already
        {9, [] { return std::vector<VARIANT>{Text("FONT")}; }, E_INVALIDARG},
        {10, [] { return std::vector<VARIANT>{}; }, E_INVALIDARG},
        {10, [] { return std::vector<VARIANT>{Text("Buttons")}; }, S_FALSE},
        {11, [] { return std::vector<VARIANT>{Real(1)}; }, E_INVALIDARG},
        {11, [] { return std::vector<VARIANT>{Text("LIB")}; }, S_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(o, c.id, DISPATCH_METHOD, c.args(), &v), c.expected) << c.id;
        EXPECT_EQ(o->GetErrorCode(), c.expected == E_INVALIDARG ? E_INVALIDARG : S_OK) << c.id;
        VariantClear(&v);
    }
    EXPECT_TRUE(o->HasVariable("p"));
    // createobject of an unknown word: a null object.
    EXPECT_EQ(Call(o, 10, DISPATCH_METHOD, {Text("")}, &v), S_FALSE);
    EXPECT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(v.pdispVal, nullptr);
    // A known class word whose class is not in this build fails and says so:
    // the separator's maker comes with the forms library, not linked here.
    EXPECT_EQ(Call(o, 10, DISPATCH_METHOD, {Text("РАЗДЕЛИТЕЛЬ")}, &v), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(v.pdispVal, nullptr);
    EXPECT_STREQ(o->GetErrorText(), "Класс объектов \"РАЗДЕЛИТЕЛЬ\" не входит в эту сборку.");
    o->Release();
}

// An object whose members fail as members can: by throwing.
class CThrowingObject : public IObject {
protected:
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override
    {
        if (id == 300)
            throw std::runtime_error("member failed");
        return IObject::InvokeMember(id, flags, params, result);
    }
    const char* ExceptionSource() const override { return "CoIThrowing"; }
};

TEST(AutomationObject, ExceptionsInsideMembers)
{
    auto* o = new CThrowingObject;
    o->AddRef();
    EXCEPINFO info{};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(Call(o, 300, DISPATCH_METHOD, {}, &v, {}, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 0);
    EXPECT_EQ(AnsiFromBSTR(info.bstrSource), "CoIThrowing");
    EXPECT_EQ(AnsiFromBSTR(info.bstrDescription), "Неизвестное исключение.");
    EXPECT_EQ(info.bstrHelpFile, nullptr);
    EXPECT_EQ(o->GetErrorCode(), DISP_E_EXCEPTION);
    EXPECT_STREQ(o->GetErrorText(), "Исключение.");
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    // Without an exception record only the error is recorded.
    EXPECT_EQ(Call(o, 300, DISPATCH_METHOD, {}, &v), DISP_E_EXCEPTION);
    o->Release();
}

TEST(AutomationObject, ErrorDescriptionKeepsAtMost250Bytes)
{
    IObject* o = Make();
    const std::string long_text(600, 'x');
    o->SetError(E_FAIL, long_text.c_str());
    EXPECT_EQ(std::string(o->GetErrorText()), std::string(250, 'x'));
    o->SetError(E_FAIL, "короткий");
    EXPECT_STREQ(o->GetErrorText(), "короткий");
    // A code without a fixed text and no own text: the system's text.
    o->SetError(DISP_E_UNKNOWNNAME, "  ");
    EXPECT_EQ(std::string(o->GetErrorText()),
              std::string("Сообщение об ошибке: ") + SystemTextOfResult(DISP_E_UNKNOWNNAME) + " ");
    BSTR text = nullptr;
    EXPECT_EQ(o->GetErrorDescription(&text), S_OK);
    EXPECT_EQ(AnsiFromBSTR(text), o->GetErrorText());
    SysFreeString(text);
    // The fixed texts win over a given one.
    struct Fixed {
        HRESULT hr;
        const char* text;
    };
    for (const Fixed& f : {Fixed{S_OK, "Нет ошибок."}, Fixed{DISP_E_EXCEPTION, "Исключение."},
                           Fixed{OLE_E_BLANK, "Объект не был корректно инициализирован."},
                           Fixed{OLE_E_INVALIDHWND, "Неверный дескриптор окна."},
                           Fixed{E_OUTOFMEMORY, "Недостаточно памяти для завершения операции."},
                           Fixed{E_INVALIDARG, "Ошибка в параметрах."}}) {
        EXPECT_EQ(o->SetError(f.hr, "own"), f.hr);
        EXPECT_STREQ(o->GetErrorText(), f.text);
    }
    o->Release();
}

TEST(AutomationObject, WindowObjectWithoutAWindow)
{
    IWindow* w = Make<IWindow>(IID_IWindow);
    EXPECT_EQ(IdOf(w, "name"), 2);
    EXPECT_EQ(IdOf(w, "mine"), 200000);
    VARIANT v;
    VariantInit(&v);
    // Every shared member needs the linked window.
    EXPECT_EQ(Put(w, "visible", Long(1)), IWindow::kNotInitialised);
    EXPECT_EQ(w->GetErrorCode(), IWindow::kNotInitialised);
    EXPECT_STREQ(w->GetErrorText(), "Объект не был корректно инициализирован.");
    EXPECT_EQ(Call(w, 1017, DISPATCH_METHOD, {}, &v), IWindow::kNotInitialised);
    EXPECT_FALSE(w->HasVariable("visible"));
    // Dispids below 20 and from 200000 up are the base object's.
    EXPECT_EQ(Put(w, "mine", Text("x")), S_OK);
    EXPECT_EQ(Get(w, "MINE", &v), S_OK);
    EXPECT_EQ(TextOf(v), "x");
    VariantClear(&v);
    EXPECT_EQ(Get(w, "classid", &v), S_OK);
    EXPECT_EQ(w->GetErrorCode(), S_OK);
    VariantClear(&v);
    w->Release();
}

// A window that tells the automation model when it goes first.
class CClosingWindow : public CGWnd {
public:
    ~CClosingWindow() override { NotifyWrappedDestroyed(this); }
};

TEST(AutomationObject, WrappedObjectsAndTheirAutomationObjectsFreeEachOther)
{
    // The automation object goes first: it deletes what it wraps.
    IObject* o = Make();
    CObject* button = o->CreateWrapped(1, "ButtonClass", "Form.Button1", "Button1", "");
    ASSERT_NE(button, nullptr);
    EXPECT_NE(dynamic_cast<CCButton*>(button), nullptr);
    EXPECT_EQ(o->GetControlType(), 1);
    EXPECT_EQ(o->GetWindow(), static_cast<CGWnd*>(static_cast<CCButton*>(button)));
    EXPECT_EQ(o->GetLabel(), nullptr);
    EXPECT_EQ(IObject::FromWrapped(button), o);
    EXPECT_EQ(o->GetName(), CString("Button1"));
    EXPECT_EQ(o->GetObjectId(), CString("Form.Button1"));
    // Another type replaces it; codes whose class is not built give null.
    EXPECT_NE(o->CreateWrapped(5, "", "", "Label1", ""), nullptr);
    EXPECT_EQ(IObject::FromWrapped(button), nullptr);
    EXPECT_NE(o->GetLabel(), nullptr);
    EXPECT_EQ(o->GetWindow(), nullptr);
    // The progress bar of forms is its own class.
    EXPECT_NE(dynamic_cast<CCommonProgress*>(o->CreateWrapped(18, "", "", "Progress1", "")), nullptr);
    EXPECT_NE(dynamic_cast<CTreeCtrl*>(o->CreateWrapped(7, "", "", "Tree1", "")), nullptr);
    EXPECT_EQ(o->GetControlType(), 7);
    EXPECT_NE(dynamic_cast<CWidgetCtrl*>(o->CreateWrapped(11, "", "", "Widget1", "")), nullptr);
    EXPECT_EQ(o->GetControlType(), 11);
    // The edit box of forms is its own class.
    EXPECT_NE(dynamic_cast<CEdit*>(o->CreateWrapped(15, "", "", "Edit1", "")), nullptr);
    // So is the script editor.
    EXPECT_NE(dynamic_cast<CSciLexerCtrl*>(o->CreateWrapped(10, "", "", "Script1", "")), nullptr);
    // The selection box of forms.
    EXPECT_NE(dynamic_cast<CSelectBox*>(o->CreateWrapped(16, "", "", "Select1", "")), nullptr);
    EXPECT_EQ(o->GetControlType(), 16);
    for (int32_t code : {13, 14}) {
        EXPECT_EQ(o->CreateWrapped(code, "", "", "", ""), nullptr) << code;
        EXPECT_EQ(o->GetControlType(), 0);
    }
    // The grid is built: a window of its own.
    EXPECT_NE(o->CreateWrapped(9, "", "", "Grid1", ""), nullptr);
    EXPECT_EQ(o->GetControlType(), 9);
    EXPECT_NE(o->GetWindow(), nullptr);
    EXPECT_NE(dynamic_cast<CGWnd*>(o->CreateWrapped(40, "", "", "", "")), nullptr);
    o->Release();

    // The window goes first: the automation object forgets it.
    o = Make();
    auto* window = new CClosingWindow;
    EXPECT_EQ(o->AttachWrapped(2, window, "", "", "Text1"), window);
    EXPECT_EQ(o->GetWrapped(), window);
    delete window;
    EXPECT_EQ(o->GetWrapped(), nullptr);
    EXPECT_EQ(o->GetControlType(), 0);
    o->Release();

    // The automation object of an existing window, as the forms engine
    // makes it.
    auto* form = new CClosingWindow;
    IObject* formObject = AttachAutomationObject(form, 14, "FormClass", "Form1", "Form1");
    ASSERT_NE(formObject, nullptr);
    void* asWindow = nullptr;
    EXPECT_EQ(formObject->QueryInterface(IID_IWindow, &asWindow), S_OK);
    formObject->Release();
    EXPECT_EQ(formObject->GetWindow(), form);
    EXPECT_EQ(formObject->GetFormObject(), formObject);
    EXPECT_EQ(IObject::FromWrapped(form), formObject);
    EXPECT_EQ(AttachAutomationObject(nullptr, 1, "", "", ""), nullptr);
    formObject->Release();  // deletes the window with it
    EXPECT_EQ(IObject::FromWrapped(form), nullptr);

    // Detached by hand: the object stays its owner's.
    o = Make();
    auto* kept = new CClosingWindow;
    o->AttachWrapped(1, kept, "", "", "");
    o->DetachWrapped();
    o->Release();
    delete kept;
}

TEST(AutomationObject, EvaluatorBinding)
{
    // With an empty environment each object makes its own evaluator.
    IObject* a = Make();
    IObject* b = Make();
    ASSERT_NE(a->GetEvaluator(), nullptr);
    EXPECT_NE(a->GetEvaluator(), b->GetEvaluator());
    CEvaluate* own = a->GetEvaluator();
    a->SetEvaluator(nullptr);  // it has its own already
    EXPECT_EQ(a->GetEvaluator(), own);
    // After StoreEnvironment new objects share its evaluator; existing
    // ones keep theirs.
    CEvaluate shared;
    StoreEnvironment(nullptr, nullptr, &shared, nullptr, nullptr, nullptr);
    IObject* c = Make();
    EXPECT_EQ(c->GetEvaluator(), &shared);
    EXPECT_EQ(b->GetEvaluator() == &shared, false);
    // A borrowed evaluator replaces an owned one.
    a->SetEvaluator(&shared);
    EXPECT_EQ(a->GetEvaluator(), &shared);
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (IObject* o : {a, b, c})
        o->Release();
}

}  // namespace
