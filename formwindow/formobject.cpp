/*
 * Exposes a form to scripts as an automation object: names are turned into DISPIDs, and DISPIDs
 * into work on the wrapped CForm, its control list and its layout. GetIDsOfNames and InvokeMember
 * share one numbering: fixed ids for the form's own members, a range starting at kControlBase for
 * controls by list index, and the base class for the rest. InvokeMember puts the arguments in
 * script order and checks them before it hands over to the member methods, which therefore index
 * rgvarg from the first argument and repeat few of those checks. The modal value set through the
 * modalresult member is kept in the object and becomes the answer of domodal.
 */
#include "formwindow/formobject.h"

#include <new>
#include <string>
#include <vector>

#include "automation/controlobject.h"
#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/variantout.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "core/value/variantconv.h"
#include "forms/vocabulary.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layout.h"
#include "formwindow/separatorobject.h"

namespace {

// The form's own names, in the order they are compared.
const DispatchName kFormNames[] = {
    {"autocenter", 100},
    {"caption", 101},
    {"closeable", 102},
    {"sizeable", 103},
    {"maxbutton", 104},
    {"minbutton", 105},
    {"titlebar", 106},
    {"ontop", 107},
    {"docked", 108},
    {"modalresult", 109},
    {"keypreview", 110},
    {"loadform", 1100},
    {"loadchildform", 1101},
    {"createform", 1102},
    {"createsimple", 1114},
    {"destroyform", 1103},
    {"releaseform", 1104},
    {"addobject", 1105},
    {"addobjectindirect", 1106},
    {"getobject", 1107},
    {"removeobject", 1108},
    {"removeobjectbyname", 1115},
    {"createlayout", 1112},
    {"recalclayout", 1113},
    {"runmodalloop", 1109},
    {"endmodalloop", 1110},
    {"domodal", 1111},
    {"refresh", 1116},
};

struct TypeName {
    const char* name;
    int32_t code;
};

// Several names may share a code, so the mapping cannot be reversed: LABEL and STATIC both give 5,
// PAGEFRAME and TAB both give 8. The scan takes the first match, and a name that is not listed
// gives 0, which AddObject treats as no control.
const TypeName kTypeNames[] = {
    {"BUTTON", 1},    {"TEXTBOX", 2},  {"EDITBOX", 15},     {"SELECTBOX", 16}, {"SPINNER", 17},
    {"LISTBOX", 3},   {"COMBOBOX", 4}, {"GROUPBOX", 6},     {"SHAPE", 6},      {"LABEL", 5},
    {"STATIC", 5},    {"TREEVIEW", 7}, {"PAGEFRAME", 8},    {"TAB", 8},        {"GRID", 9},
    {"SCILEXER", 10}, {"WIDGET", 11},  {"PROGRESSBAR", 18}, {"IMAGE", 12},     {"FORMSEPARATOR", 13},
};

// VT_BOOL, VT_EMPTY and by-reference variants are not numbers here, so InvokeMember turns them
// into type code 0 and rejects them.
bool IsNumber(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL: return true;
    default: return false;
    }
}

// The fallback stands in only for an argument that was not passed. One that is present is
// converted whatever its type, so callers that care about the type must test it first.
int32_t IntArgument(const DISPPARAMS* params, UINT at, int32_t fallback)
{
    return at < params->cArgs ? VariantToInt(&params->rgvarg[at]) : fallback;
}

bool IsText(const DISPPARAMS* params, UINT at)
{
    return at < params->cArgs && params->rgvarg[at].vt == VT_BSTR;
}

// A missing argument reads as empty text, which lets the member methods read optional texts
// without testing cArgs.
std::string TextArgument(const DISPPARAMS* params, UINT at)
{
    return at < params->cArgs ? TextOfVariant(params->rgvarg[at]) : std::string();
}

// The IWindow face of a dispatch, with the wrapped window; null when it is
// not a window object of ours.
CGWnd* WindowOfObject(IDispatch* object)
{
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IWindow, &found)) || !found)
        return nullptr;
    // The void pointer is first taken back as the IDispatch it was handed out as and only then
    // cast down, so that the compiler can apply any base offset.
    auto* window = static_cast<IObject*>(static_cast<IDispatch*>(found));
    CGWnd* wnd = window->GetWindow();
    // Drops the reference the query added. The window pointer returned carries no reference, so it
    // is good only while something else keeps the object alive.
    window->Release();
    return wnd;
}

IObject* MakeFormObject()
{
    return CoIForm::MakeWithOwnForm();
}

IObject* MakeSeparatorObject()
{
    return new (std::nothrow) CoIFormSeparator;
}

// The comma expression runs the registration during static initialisation and then yields true, so
// the makers are known without an explicit call at startup.
const bool kRegistered = (RegisterFormObjects(), true);

}  // namespace

void RegisterFormObjects()
{
    // Makes repeated calls harmless. The flag is constant-initialised, so it already holds false
    // when kRegistered triggers the first call during static initialisation.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterObjectMaker(IID_IForm, &MakeFormObject);
    RegisterObjectMaker(IID_IFormSeparator, &MakeSeparatorObject);
}

// Ignores case. 0 means both a null name and an unknown one, and no entry of the table uses it as
// a code.
int32_t ControlTypeOfName(const char* name)
{
    if (!name)
        return 0;
    for (const TypeName& entry : kTypeNames)
        if (SameTextNoCase(entry.name, name))
            return entry.code;
    return 0;
}

CoIForm::CoIForm()
{
    (void)kRegistered;
    m_classIID = IID_IForm;
    m_controlType = kControlForm;
    m_className = "FORM";
}

// The object has to exist before the form because the CForm constructor is given the object's
// evaluator. Null is returned when either allocation fails.
IObject* CoIForm::MakeWithOwnForm()
{
    auto* object = new (std::nothrow) CoIForm;
    if (!object)
        return nullptr;
    const AutomationEnvironment& environment = GetAutomationEnvironment();
    auto* form = new (std::nothrow) CForm(environment.source, environment.metadata, object->GetEvaluator());
    if (!form) {
        // No one holds a reference yet, so one is taken first and then released; that way the
        // object goes through its own reference counting and not through a direct delete.
        object->AddRef();
        object->Release();
        return nullptr;
    }
    // The object owns this form; the form points back without a reference.
    form->m_formObject = object;
    // Marks the back pointer as uncounted. A counted one would make object and form keep each
    // other alive; the destructor relies on this flag to know that the pointer must be cleared.
    form->m_formObjectBorrowed = TRUE;
    object->AttachWrapped(kControlForm, form, "", "", form->m_objectName.GetText());
    return object;
}

// Breaks the uncounted back pointer so that the form is not left pointing at a dead object. It is
// cleared only when it still names this object and is still marked as borrowed; a form that has
// since been tied to another object is left alone.
CoIForm::~CoIForm()
{
    CForm* form = GetForm();
    if (form && form->m_formObject == this && form->m_formObjectBorrowed) {
        form->m_formObject = nullptr;
        form->m_formObjectBorrowed = FALSE;
    }
}

bool CoIForm::Answers(REFIID iid) const
{
    return iid == IID_IForm || IWindow::Answers(iid);
}

// Null when nothing is wrapped or the wrapped object is not a CForm. InvokeMember tests this once
// for the member methods, which then use the result unchecked.
CForm* CoIForm::GetForm() const
{
    return dynamic_cast<CForm*>(GetWrapped());
}

// Resolves only names[0]; ids for further names, meaning named arguments, stay DISPID_UNKNOWN when
// the form answers itself. The form's own names win over control names, so a control called
// "caption" cannot be reached as a member, only through getobject.
HRESULT CoIForm::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        const std::string name = AnsiFromBSTR(names[0]);
        if (const DISPID own = FindDispatchName(kFormNames, name.c_str()); own != DISPID_UNKNOWN) {
            ids[0] = own;
            return S_OK;
        }
        if (CForm* form = GetForm(); form && form->GetControls()) {
            const int32_t index = form->GetControls()->IndexByName(name.c_str());
            if (index >= 0) {
                // The id encodes the position in the control list, not the control. With three
                // controls the ids are kControlBase to kControlBase + 2; inserting or removing an
                // entry shifts the later ones, so an id that was kept may then mean another
                // control.
                ids[0] = kControlBase + index;
                return S_OK;
            }
        }
        return IWindow::GetIDsOfNames(iid, names, count, lcid, ids);
    } catch (...) {
        // Text conversion and the lookups may throw, for instance when memory runs out, and a C++
        // exception must not cross the COM boundary.
        return E_INVALIDARG;
    }
}

// Ids outside the window range go straight to IObject and bypass IWindow. InvokeMember makes the
// same split, so the two tests have to stay in step.
HRESULT CoIForm::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError)
{
    if (IsWindowDispid(id))
        return IWindow::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    return IObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
}

HRESULT CoIForm::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Must come before the arguments are reversed: the base method gets them in the order the
    // caller passed them.
    if (IsWindowDispid(id))
        return IWindow::InvokeMember(id, flags, params, result);
    // COM passes arguments last first. From here on rgvarg[0] is the script's first argument,
    // which the checks below and all member methods depend on.
    ReverseVariantArgs(params);
    CForm* form = GetForm();
    if (!form)
        return SetError(OLE_E_BLANK);
    // A control named as a member of the form. An index with no entry still succeeds and yields a
    // null dispatch, unlike getobject, which reports a missing control with S_FALSE.
    if (id >= kControlBase && id < kDynamicBase) {
        if (result) {
            CFormControl* entry = form->GetControls() ? form->GetControls()->GetAt(id - kControlBase) : nullptr;
            IDispatch* object = entry ? entry->GetAutomationObject() : nullptr;
            VariantClear(result);
            result->vt = VT_DISPATCH;
            result->pdispVal = object;
            if (object)
                object->AddRef();
        }
        return S_OK;
    }
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    const VARIANT* value = nullptr;
    if (put) {
        value = PutValueOf(params);
        if (!value)
            return SetError(E_INVALIDARG);
        if (id == 101 && value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
    }
    // The argument checks come before the error state is reset.
    static const VARTYPE kThreeTexts[] = {VT_BSTR, VT_BSTR, VT_BSTR};
    // The parent object comes first, then the same three texts that loadform takes. LoadForm reads
    // the dispatch pointer without testing its type and relies on this check.
    static const VARTYPE kChild[] = {VT_DISPATCH, VT_BSTR, VT_BSTR, VT_BSTR};
    switch (id) {
    case 1100:
        if (!CheckArgTypes(params, 3, kThreeTexts))
            return SetError(E_INVALIDARG);
        break;
    case 1101:
        if (!CheckArgTypes(params, 4, kChild))
            return SetError(E_INVALIDARG);
        break;
    case 1105:
    case 1106: {
        const bool indirect = id == 1106;
        // The direct form needs type, id and name; the indirect one needs only type and id, with
        // name and description optional but required to be text when given. So (5, "a") passes for
        // 1106 and fails for 1105.
        if (params->cArgs < (indirect ? 2u : 3u) || !IsText(params, 1) || (!indirect && !IsText(params, 2)))
            return SetError(E_INVALIDARG);
        if (indirect && ((params->cArgs > 2 && !IsText(params, 2)) || (params->cArgs > 3 && !IsText(params, 3))))
            return SetError(E_INVALIDARG);
        const VARIANT& type = params->rgvarg[0];
        // Only a numeric type is range-checked here. A type given as text passes, and an unknown
        // name ends later in AddObject as S_FALSE instead of an error.
        if (type.vt != VT_BSTR) {
            const int32_t code = IsNumber(type) ? VariantToInt(&type) : 0;
            if (code < 1 || code > 18)
                return SetError(E_INVALIDARG);
        }
        break;
    }
    case 1107:
    case 1108:
    case 1115:
        if (params->cArgs < 1 || !IsText(params, 0))
            return SetError(E_INVALIDARG);
        break;
    default: break;
    }
    SetError(S_OK);
    switch (id) {
    case 100:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
    case 107:
    case 108:
    case 110: return BoolProperty(id, put, value, result);
    case 101:
        if (put) {
            // The caption is stored even without a window, and reading the property returns this
            // stored text, not the window's.
            form->m_caption = TextOfVariant(*value).c_str();
            if (form->GetSafeHwnd())
                SetWindowTextA(form->GetSafeHwnd(), form->m_caption.GetText());
            return S_OK;
        }
        if (result)
            SetVariantText(result, form->m_caption.GetText());
        return S_OK;
    case 109:
        if (put)
            return EvalValueFromVariant(&m_modalValue, value) ? S_OK : SetError(E_OUTOFMEMORY);
        if (result) {
            VariantClear(result);
            EvalValueToVariant(&m_modalValue, result);
        }
        return S_OK;
    case 1100: return LoadForm(params, false);
    case 1101: return LoadForm(params, true);
    case 1102: return CreateForm(params, result);
    case 1114: return CreateSimple(params);
    case 1105:
    case 1106: return AddObject(id, params, result);
    case 1107: {
        CFormControl* entry =
            form->GetControls() ? form->GetControls()->FindByName(TextArgument(params, 0).c_str()) : nullptr;
        IDispatch* object = entry ? entry->GetAutomationObject() : nullptr;
        if (result) {
            VariantClear(result);
            result->vt = VT_DISPATCH;
            result->pdispVal = object;
            if (object)
                object->AddRef();
        }
        return object ? S_OK : S_FALSE;
    }
    case 1108:
    case 1115: return RemoveObject(id, params);
    case 1112:
        // The layout windows are created only after a build that did not report a negative result.
        if (form->GetLayout() && form->GetLayout()->Build() >= 0)
            form->GetLayout()->CreateWindows();
        return S_OK;
    case 1113:
        if (form->GetLayout() && form->GetSafeHwnd()) {
            RECT r{};
            GetClientRect(form->GetSafeHwnd(), &r);
            form->GetLayout()->Recalculate(r.right - r.left, r.bottom - r.top);
        }
        return S_OK;
    case 1116:
        form->RedrawLayoutWindows();
        if (result)
            SetVariantLong(result, 0);
        return S_OK;
    case 1103:
    case 1104:
    case 1109:
    case 1110:
    case 1111: return ModalMember(id, params, result);
    default: return S_OK;
    }
}

// Picks the form's flag for the id, then reads or writes it through one pointer. A put counts as
// true only for a VT_BOOL holding VARIANT_TRUE, so the number 1 stores FALSE. Only the field
// changes here; an existing window is not touched.
HRESULT CoIForm::BoolProperty(DISPID id, bool put, const VARIANT* value, VARIANT* result)
{
    CForm* form = GetForm();
    BOOL docked = FALSE;
    BOOL* setting = nullptr;
    switch (id) {
    case 100: setting = &form->m_autoCenter; break;
    case 102: setting = &form->m_closable; break;
    case 103: setting = &form->m_sizable; break;
    case 104: setting = &form->m_maxButton; break;
    case 105: setting = &form->m_minButton; break;
    case 106: setting = &form->m_titlebar; break;
    case 107: setting = &form->m_onTop; break;
    case 110: setting = &form->m_keyPreview; break;
    default: setting = &docked; break;  // the form is never docked here
    }
    if (put) {
        // A put of docked is accepted and changes nothing.
        if (setting != &docked)
            *setting = value->vt == VT_BOOL && value->boolVal == VARIANT_TRUE ? TRUE : FALSE;
        return S_OK;
    }
    if (result)
        SetVariantBool(result, *setting != FALSE);
    return S_OK;
}

// For a child the first argument is the parent form and the texts start at index 1, otherwise at
// 0. The object id is recorded before loading and stays recorded when the load fails, which is
// reported as S_FALSE.
HRESULT CoIForm::LoadForm(DISPPARAMS* params, bool child)
{
    CForm* form = GetForm();
    CGWnd* parent = nullptr;
    UINT first = 0;
    if (child) {
        void* found = nullptr;
        IDispatch* parentObject = params->rgvarg[0].pdispVal;
        if (!parentObject || FAILED(parentObject->QueryInterface(IID_IForm, &found)) || !found)
            return SetError(E_INVALIDARG);
        auto* parentForm = static_cast<CoIForm*>(static_cast<IObject*>(static_cast<IDispatch*>(found)));
        parent = parentForm->GetForm();
        // Gives back the query's reference; the argument itself still holds the parent object for
        // the length of the call.
        parentForm->Release();
        first = 1;
    }
    const std::string classId = TextArgument(params, first);
    const std::string objectId = TextArgument(params, first + 1);
    const std::string branches = TextArgument(params, first + 2);
    SetObjectId(objectId.c_str());
    return form->LoadByObjectId(parent, branches.c_str(), classId.c_str(), objectId.c_str()) ? S_OK : S_FALSE;
}

// Arguments are parent, branch list, description, then the styles, then any number of initial
// values for the form. The styles take one place when given as text and two when given as numbers,
// which decides where the initial values begin: index 4 or index 5.
HRESULT CoIForm::CreateForm(DISPPARAMS* params, VARIANT*)
{
    CForm* form = GetForm();
    uint32_t style = static_cast<uint32_t>(-1);
    uint32_t exStyle = static_cast<uint32_t>(-1);
    UINT extra = 0;
    if (params->cArgs > 3 && IsText(params, 3)) {
        if (!IsText(params, 1) || !IsText(params, 2))
            return SetError(E_INVALIDARG);
        const std::string names = TextArgument(params, 3);
        if (!IsBlankText(names.c_str())) {
            // Both start from zero because the -1 default has every bit set, and names could add
            // nothing to it. Blank text skips this and keeps -1, the same value as leaving the
            // styles out.
            style = 0;
            exStyle = 0;
            ParseWindowStyleNames(names.c_str(), &style, &exStyle, false);
        }
        extra = 4;
    } else {
        if ((params->cArgs > 1 && !IsText(params, 1)) || (params->cArgs > 2 && !IsText(params, 2)))
            return SetError(E_INVALIDARG);
        style = static_cast<uint32_t>(IntArgument(params, 3, -1));
        exStyle = static_cast<uint32_t>(IntArgument(params, 4, -1));
        extra = 5;
    }
    // The values are parked on the form only for the duration of the creation; leftovers of an
    // earlier call are dropped first.
    form->m_initArguments.clear();
    for (UINT i = extra; i < params->cArgs; ++i) {
        CEvalValue value;
        EvalValueFromVariant(&value, &params->rgvarg[i]);
        form->m_initArguments.push_back(value);
    }
    const std::string branches = TextArgument(params, 1);
    const std::string description = TextArgument(params, 2);
    BOOL made = FALSE;
    if (params->cArgs > 0 && params->rgvarg[0].vt == VT_DISPATCH) {
        made = form->CreateWithParentObject(WindowOfObject(params->rgvarg[0].pdispVal), branches.c_str(),
                                            description.c_str(), 0, style, exStyle, nullptr);
    } else {
        // Window handles have 32 significant bits, so the integer is widened through intptr_t,
        // which sign-extends it to pointer size. Zero or a missing argument means no parent.
        const auto handle = reinterpret_cast<HWND>(static_cast<intptr_t>(IntArgument(params, 0, 0)));
        made = form->CreateFormWindow(handle ? CGWnd::FromHandle(handle) : nullptr, branches.c_str(),
                                      description.c_str(), 0, style, exStyle, nullptr);
    }
    // The form may be gone by the time the creation call returns, so it is touched again only if
    // it is still alive.
    if (IsLiveObject(form))
        form->m_initArguments.clear();
    return made ? S_OK : S_FALSE;
}

// Every argument is an initial value: the form gets no parent, empty texts and the default styles,
// as createform does when those are left out.
HRESULT CoIForm::CreateSimple(DISPPARAMS* params)
{
    CForm* form = GetForm();
    form->m_initArguments.clear();
    for (UINT i = 0; i < params->cArgs; ++i) {
        CEvalValue value;
        EvalValueFromVariant(&value, &params->rgvarg[i]);
        form->m_initArguments.push_back(value);
    }
    const BOOL made =
        form->CreateFormWindow(nullptr, "", "", 0, static_cast<DWORD>(-1), static_cast<DWORD>(-1), nullptr);
    if (IsLiveObject(form))
        form->m_initArguments.clear();
    return made ? S_OK : S_FALSE;
}

// Makes a control in the form's list and returns its automation object. A result variant is
// required, and it holds a null dispatch from the start, so that the S_FALSE exits leave it well
// defined.
HRESULT CoIForm::AddObject(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    if (!result)
        return SetError(E_INVALIDARG);
    VariantClear(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = nullptr;
    const VARIANT& typeArg = params->rgvarg[0];
    const int32_t type =
        typeArg.vt == VT_BSTR ? ControlTypeOfName(TextOfVariant(typeArg).c_str()) : VariantToInt(&typeArg);
    if (type == 0)
        return S_FALSE;
    const bool indirect = id == 1106;
    const std::string objectId = TextArgument(params, 1);
    const std::string objectName = TextArgument(params, 2);
    // The description takes index 3 in the indirect call and pushes the rest up by one. Layout,
    // tab index and tab stop are thus at 3, 4, 5 for addobject and at 4, 5, 6 for
    // addobjectindirect.
    const UINT rest = indirect ? 4 : 3;
    const int32_t layout = IntArgument(params, rest, 0);
    const int32_t tabIndex = IntArgument(params, rest + 1, 0);
    // Leaving the argument out means no tab stop, although a CFormControl by itself starts with
    // its tab stop on.
    const bool tabStop = rest + 2 < params->cArgs && VariantToBool(&params->rgvarg[rest + 2]) == VARIANT_TRUE;
    CFormControlsArray* controls = GetForm()->GetControls();
    CFormControl* entry = nullptr;
    if (controls) {
        if (indirect)
            entry = controls->CreateControlEntryWithDescription(
                type, layout, TextArgument(params, 3).c_str(), objectId.c_str(), objectName.c_str(), tabIndex, tabStop);
        else
            entry = controls->CreateControlEntry(type, layout, objectId.c_str(), objectName.c_str(), tabIndex, tabStop);
    }
    IDispatch* object = entry ? entry->GetAutomationObject() : nullptr;
    if (!object)
        return S_FALSE;
    // The entry keeps its own reference, so the caller needs a separate one to release.
    object->AddRef();
    result->pdispVal = object;
    return S_OK;
}

// Id 1115 removes by object name. Id 1108 takes the key as a class id and removes only the first
// entry that matches, in list order; further controls of the same class stay.
HRESULT CoIForm::RemoveObject(DISPID id, DISPPARAMS* params)
{
    CFormControlsArray* controls = GetForm()->GetControls();
    if (!controls)
        return S_FALSE;
    const std::string key = TextArgument(params, 0);
    if (id == 1115)
        return controls->RemoveByName(key.c_str()) ? S_OK : S_FALSE;
    for (int32_t i = 0; i < controls->GetCount(); ++i) {
        CFormControl* entry = controls->GetAt(i);
        if (entry && SameTextNoCase(entry->m_classId.GetText(), key.c_str())) {
            // A copy, because the removal deletes the entry and its strings while the name is
            // still in use as the search key.
            const CString internal = entry->m_internalName;
            return controls->RemoveByInternalName(internal.GetText()) ? S_OK : S_FALSE;
        }
    }
    return S_FALSE;
}

HRESULT CoIForm::ModalMember(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CForm* form = GetForm();
    switch (id) {
    case 1103:
        // Close reason 3: destroyed by the script.
        form->m_modalResult = 3;
        // The result is set before this so that code running while the window is destroyed already
        // sees it.
        if (form->GetSafeHwnd())
            form->DestroyWindow();
        return S_OK;
    case 1104:
        if (form->GetSafeHwnd()) {
            // A running modal loop is told to end with 1. Otherwise the close is posted, not sent,
            // so this script call returns before the window handles it. Without a window nothing
            // happens.
            if (form->ContinueModal())
                form->EndModalLoop(1);
            else
                PostMessageA(form->GetSafeHwnd(), WM_CLOSE, 0, 0);
        }
        return S_OK;
    case 1109: {
        // Does not return until the loop ends; -1 tells the script that there was no window to run
        // it for.
        const int loop = form->GetSafeHwnd() ? form->RunModalLoop(static_cast<DWORD>(IntArgument(params, 0, 0))) : -1;
        if (result)
            SetVariantLong(result, loop);
        return S_OK;
    }
    case 1110: form->EndModalLoop(IntArgument(params, 0, 0)); return S_OK;
    case 1111: {
        // Called without an argument, domodal passes TRUE; an explicit argument has to convert to
        // true for the same effect.
        const bool destroy = params->cArgs == 0 || VariantToBool(&params->rgvarg[0]) == VARIANT_TRUE;
        const int run = form->Run(destroy ? TRUE : FALSE);
        if (result) {
            VariantClear(result);
            // Looked at after the run, so a value the script assigned to modalresult meanwhile
            // takes precedence. With modalresult set to "ok" the caller gets "ok"; with nothing
            // set it gets the number that Run returned.
            if (m_modalValue.GetType() != VT_EMPTY)
                EvalValueToVariant(&m_modalValue, result);
            else
                SetVariantLong(result, run);
        }
        return S_OK;
    }
    default: return S_OK;
    }
}
