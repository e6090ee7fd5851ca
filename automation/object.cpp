// IObject: construction, references, the error state, the own variables
// and arrays, the evaluator and the wrapped native object.
#include "automation/object.h"

#include "automation/dragdropobject.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "automation/catalogue.h"
#include "automation/dispargs.h"
#include "automation/dragdropobject.h"
#include "automation/factory.h"
#include "core/base/object.h"
#include "core/text/charclass.h"
#include "datasource/datasource.h"
#include "forms/automationtext.h"
#include "forms/controls/formcontrolfactory.h"
#include "forms/events.h"
#include "forms/formresources.h"
#include "forms/formwnd.h"
#include "forms/grid/newgrid.h"
#include "forms/metadata.h"
#include "forms/namelist.h"
#include "forms/scriptdepo.h"
#include "forms/select/gridselection.h"
#include "forms/select/selectbox.h"
#include "forms/tree/treectrl.h"
#include "forms/widget/widgetctrl.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/spinner/spinnerbox.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/wnd.h"

// ---- CDispatchNames ----

std::string CDispatchNames::Key(const char* name)
{
    std::string key(name);
    for (char& c : key)
        c = ToUpperChar(static_cast<unsigned char>(c));
    return key;
}

// Names differing only in case share one index, and the spelling given first is the one kept. Into
// an empty table "Size" gets 0, "Name" gets 1, and a later "SIZE" gets 0 again. A null name gives
// -1.
int32_t CDispatchNames::AddOrFind(const char* name)
{
    if (!name)
        return -1;
    std::string key = Key(name);
    if (const auto found = m_index.find(key); found != m_index.end())
        return found->second;
    const int32_t index = GetCount();
    m_names.emplace_back(name);
    // The key is copied here before the next line moves it into the map; after the move its text
    // can't be relied on.
    m_upper.emplace_back(key.c_str());
    m_index.emplace(std::move(key), index);
    return index;
}

int32_t CDispatchNames::Find(const char* name) const
{
    if (!name)
        return -1;
    const auto found = m_index.find(Key(name));
    return found == m_index.end() ? -1 : found->second;
}

CString CDispatchNames::GetAt(int32_t i) const
{
    return i >= 0 && i < GetCount() ? m_names[static_cast<size_t>(i)] : CString();
}

// Gives a pointer into the table rather than a copy as GetAt does, and null rather than an empty
// string when the index is out of range.
const CString* CDispatchNames::UpperAt(int32_t i) const
{
    return i >= 0 && i < GetCount() ? &m_upper[static_cast<size_t>(i)] : nullptr;
}

// ---- back references ----

namespace {

// Which automation object wraps which native object: the wrapped kinds
// have no member of their own for it yet.
struct WrappedRegistry {
    std::mutex lock;
    std::unordered_map<const CObject*, IObject*> owners;
};

// Never deleted, so an object released while the process's statics are being destroyed can still
// lock the registry and look itself up.
WrappedRegistry& Registry()
{
    static WrappedRegistry* registry = new WrappedRegistry;  // lives to the end of the process
    return *registry;
}

void ForgetOwner(const CObject* wrapped, const IObject* owner)
{
    WrappedRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.owners.find(wrapped);
    // The entry goes only while it still names this owner. If A wrapped a control and B then
    // registered the same one, A's detaching must leave B's entry in place.
    if (found != r.owners.end() && found->second == owner)
        r.owners.erase(found);
}

// A wrapped object destroyed first: its automation object forgets it.
void OnWrappedDestroyed(const void* wrapped)
{
    // FromWrapped has released the registry lock when it returns. DetachWrapped takes the same
    // non-recursive lock through ForgetOwner, so calling it with the lock held would deadlock.
    if (IObject* owner = IObject::FromWrapped(static_cast<const CObject*>(wrapped)))
        owner->DetachWrapped();
}

// The forms engine's answer to a window going away: the object that wraps
// it forgets it.
void DetachWindowObject(IDispatch*, CGWnd* wnd)
{
    NotifyWrappedDestroyed(wnd);
}

// A drag event's data object, made by the factory (a failure vetoes the
// event).
HRESULT MakeDragDataObject(void*, IDispatch** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    void* made = nullptr;
    const HRESULT hr = ObjectFactory(IID_IDragDropDataObject, &made);
    if (SUCCEEDED(hr))
        *object = static_cast<IDispatch*>(made);
    return hr;
}

// The names source of a system object whose ids keep (see
// DispatchNamesHandlers): the object itself.
void* DispatchNamesSourceOf(IDispatch* dispatch)
{
    void* found = nullptr;
    if (!dispatch || FAILED(dispatch->QueryInterface(IID_IObject, &found)) || !found)
        return nullptr;
    // The pointer was stored as an IDispatch*, so it has to go back through that type. IObject has
    // another interface base as well, and a cast straight from void* would adjust nothing.
    auto* object = static_cast<IObject*>(static_cast<IDispatch*>(found));
    // An object whose ids don't all keep still qualifies when it has a fixed table, as a list box
    // object has: IsFixedNameId then tells which of its ids the class shares.
    const bool keeps = object->KeepsDispatchIds() || object->FixedNamesKey();
    object->Release();
    // What goes out is an IObject* turned into void*, which is why the handlers below cast it
    // straight back. No reference goes with it: the caller's own must keep the object alive.
    return keeps ? object : nullptr;
}

uint32_t DispatchNamesVersionOf(void* source)
{
    return static_cast<IObject*>(source)->NamesVersion();
}

bool DispatchNamesKeepsId(void* source, DISPID)
{
    return static_cast<IObject*>(source)->KeepsDispatchIds();
}

bool DispatchNamesSharedId(void* source, DISPID id)
{
    return static_cast<IObject*>(source)->IsFixedNameId(id);
}

const void* DispatchNamesClassKey(void* source)
{
    return static_cast<IObject*>(source)->FixedNamesKey();
}

// SetWrapped relies on this before it casts a native object to CGWnd. Types 5, 6 and 12 are drawn
// items that a window hosts, so answering true for them would make that cast invalid.
bool IsWindowType(int32_t type)
{
    return type != 5 && type != 6 && type != 12 && type != 13;
}

}  // namespace

// The owner comes back without an added reference, and the lock covers only the lookup, not the
// use of the pointer afterwards.
IObject* IObject::FromWrapped(const CObject* wrapped)
{
    if (!wrapped)
        return nullptr;
    WrappedRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.owners.find(wrapped);
    return found == r.owners.end() ? nullptr : found->second;
}

void IObject::SetBackReference(CObject* wrapped)
{
    WrappedRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // A later owner replaces an earlier one without telling it; ForgetOwner's comparison keeps the
    // earlier one from erasing this entry.
    r.owners[wrapped] = this;
}

// ---- construction and references ----

IObject::IObject() : m_classIID(IID_IObject)
{
    // Each construction sets the same three functions again, which changes nothing, and they are
    // in place before the object can wrap anything.
    SetWrappedDestroyedHandler(OnWrappedDestroyed);
    SetWindowObjectDetach(DetachWindowObject);
    SetDragDataObjectMaker(MakeDragDataObject);
    // Nobody replaces the names handlers: the first object installs them.
    static const bool namesInstalled = [] {
        SetDispatchNamesHandlers({DispatchNamesSourceOf, DispatchNamesVersionOf, DispatchNamesKeepsId,
                                  DispatchNamesSharedId, DispatchNamesClassKey});
        return true;
    }();
    (void)namesInstalled;
    const AutomationEnvironment& environment = GetAutomationEnvironment();
    m_source = environment.source;
    m_metadata = environment.metadata;
    // Comes after m_source is set: with no evaluator in the environment, SetEvaluator builds one
    // and takes its database from m_source.
    SetEvaluator(environment.evaluator);
}

IObject::~IObject()
{
    // A borrowed evaluator came from outside and is left alone; only one built by SetEvaluator is
    // deleted here.
    if (!m_evaluatorBorrowed)
        delete m_evaluator;
    m_evaluator = nullptr;
    DeleteWrapped();
    if (m_metadata && !m_objectId.empty())
        m_metadata->RemoveObject(m_objectId.c_str());
}

HRESULT IObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // This interface is a separate base of the object, so its pointer must be converted before it
    // is stored as void*; the IDispatch pointer given below would not do for it.
    if (iid == IID_IFormMembers) {
        *object = static_cast<IFormMembers*>(this);
        AddRef();
        return S_OK;
    }
    // An interface that a subclass adds through Answers is given the same IDispatch pointer as the
    // general ones, so a caller must cast from IDispatch* to reach the class.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IObject && !Answers(iid))
        return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
}

bool IObject::Answers(REFIID) const
{
    return false;
}

ULONG IObject::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG IObject::Release()
{
    if (--m_refs > 0)
        return static_cast<ULONG>(m_refs);
    // No member may be touched after this, so the count returned is a literal zero.
    delete this;
    return 0;
}

HRESULT IObject::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_INVALIDARG;
    *count = 1;
    return S_OK;
}

HRESULT IObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    // GetTypeInfoCount reports one type info, so zero is the only valid index.
    if (index != 0)
        return DISP_E_BADINDEX;
    *info = CreateCatalogueTypeInfo(m_classIID);
    return *info ? S_OK : E_OUTOFMEMORY;
}

// ---- error state ----

HRESULT IObject::RecordError(HRESULT hr, const char* text)
{
    // Only S_OK itself counts as cleared. S_FALSE, though a success code, is recorded with a
    // description like an error.
    m_errorCleared = hr == S_OK;
    m_errorCode = hr;
    // Every new object's first call clears its state: the text of success
    // is worked out once.
    static const std::string kSuccessText = [] {
        CString description;
        HresultToText(S_OK, nullptr, nullptr, &description);
        return std::string(description.GetText());
    }();
    // Declared outside the condition because the pointer taken below may point into its text and
    // is read until the copy is done.
    CString description;
    if (hr != S_OK)
        HresultToText(hr, text, nullptr, &description);
    const char* described = hr == S_OK ? kSuccessText.c_str() : description.GetText();
    // The description may be any text: the buffer keeps its first 250
    // bytes and always ends in a zero.
    const size_t n = std::min(std::strlen(described), kErrorSize - 1);
    std::memcpy(m_errorText, described, n);
    m_errorText[n] = '\0';
    return hr;
}

// Keeps the caller's text as it stands, where RecordError passes it through HresultToText. Null or
// blank text falls back to the description of the code.
HRESULT IObject::SetErrorWithText(HRESULT hr, const char* text)
{
    if (!text || CString(text).IsBlank())
        return SetError(hr);
    m_errorCleared = false;
    m_errorCode = hr;
    const size_t n = std::min(std::strlen(text), kErrorSize - 1);
    std::memcpy(m_errorText, text, n);
    m_errorText[n] = '\0';
    return hr;
}

HRESULT IObject::GetErrorDescription(BSTR* out) const
{
    return AnsiToBstr(out, m_errorText);
}

HRESULT IObject::FailWithException(EXCEPINFO* exception)
{
    // The object's own error state is set even when the caller passes no EXCEPINFO to fill.
    SetError(DISP_E_EXCEPTION);
    if (exception) {
        // Every field is written, since the caller's structure may hold anything. wCode stays zero
        // because the error is given in scode, and the strings become the caller's to free.
        exception->wCode = 0;
        exception->wReserved = 0;
        exception->bstrSource = SysAllocStringFromAnsi(ExceptionSource());
        exception->bstrDescription = SysAllocStringFromAnsi("Неизвестное исключение.");
        exception->bstrHelpFile = nullptr;
        exception->dwHelpContext = 0;
        exception->pvReserved = nullptr;
        exception->pfnDeferredFillIn = nullptr;
        exception->scode = DISP_E_EXCEPTION;
    }
    return DISP_E_EXCEPTION;
}

// ---- evaluator ----

void IObject::SetEvaluator(CEvaluate* evaluator)
{
    // Null asks for an evaluator of the object's own. When it has one already, that one stays,
    // with whatever state it has gathered.
    if (!evaluator && m_evaluator && !m_evaluatorBorrowed)
        return;
    if (m_evaluator && !m_evaluatorBorrowed)
        delete m_evaluator;
    m_evaluator = nullptr;
    if (evaluator) {
        m_evaluator = evaluator;
        m_evaluatorBorrowed = true;
        return;
    }
    const AutomationEnvironment& environment = GetAutomationEnvironment();
    // The new evaluator works on the environment's variables, not on the object's own dictionary;
    // without a source its database is left unset.
    m_evaluator = new CEvaluate(environment.variables, nullptr, nullptr);
    if (m_source)
        m_evaluator->m_database = m_source->GetDatabase();
    m_evaluatorBorrowed = false;
}

// ---- own variables and arrays ----

CVariableDict* IObject::GetVariables() const
{
    // Made on first use, even by a const query such as HasVariable, so callers in this class use
    // the result without a null check.
    if (!m_variables)
        m_variables = std::make_unique<CVariableDict>();
    return m_variables.get();
}

CArrayDict* IObject::GetArrays() const
{
    if (!m_arrays)
        m_arrays = std::make_unique<CArrayDict>();
    return m_arrays.get();
}

bool IObject::HasVariable(const char* name) const
{
    return name && GetVariables()->Find(CString(name).Upper()) != nullptr;
}

bool IObject::GetVariable(const char* name, CEvalValue* out) const
{
    const CEvalValue* found = name ? GetVariables()->Find(CString(name).Upper()) : nullptr;
    // A null out gives false even when the variable exists; HasVariable is the call that only
    // asks.
    if (!found || !out)
        return false;
    out->Assign(*found);
    return true;
}

bool IObject::SetVariable(const char* name, const CEvalValue& value)
{
    return name && GetVariables()->Set(CString(name).Upper(), &value) != nullptr;
}

bool IObject::AddVariable(const char* name, const CEvalValue& value)
{
    // A name held already keeps its value.
    return name && *name && !HasVariable(name) && GetVariables()->Add(name, &value) != nullptr;
}

bool IObject::DeclareArray(const char* name, int32_t size)
{
    if (!name)
        return false;
    // An array already declared counts as success and keeps its size: declaring 10 elements and
    // then 50 under one name doesn't enlarge it.
    if (GetArrays()->Find(CString(name).Upper()))
        return true;
    return GetArrays()->Add(CString(name).Upper(), size) != nullptr;
}

bool IObject::GetArrayElement(const char* name, int32_t index, CEvalValue* out) const
{
    // Reading never creates the array, unlike SetArrayElement; whether the index is in range is
    // left to Read.
    CEvalArray* array = name ? GetArrays()->Find(CString(name).Upper()) : nullptr;
    return array && out && array->Read(index, *out);
}

bool IObject::SetArrayElement(const char* name, int32_t index, const CEvalValue& value)
{
    // Negative indexes are refused before the size is worked out from the index below.
    if (!name || index < 0)
        return false;
    const CString key = CString(name).Upper();
    CEvalArray* array = GetArrays()->Find(key);
    // A missing array is made just large enough for the element: writing index 4 creates five. An
    // array already there is left to GetOrGrow.
    if (!array)
        array = GetArrays()->Add(key, index + 1);
    CEvalValue* element = array ? array->GetOrGrow(index) : nullptr;
    if (!element)
        return false;
    element->Assign(value);
    return true;
}

CString IObject::ScriptOwner() const
{
    // An object without an object id keeps its scripts under its window's
    // name, the name its events are run under; else every such object
    // would share one set of scripts.
    CString objectId(m_objectId.c_str());
    if (objectId.IsBlank())
        if (CGWnd* wnd = GetWindow(); wnd && !wnd->m_objectName.IsBlank())
            return wnd->m_objectName;
    return objectId;
}

bool IObject::SetMethodScript(const char* name, const char* script, const char* parameters)
{
    if (!m_metadata || !name || !*name)
        return false;
    CScriptDepo* scripts = m_metadata->GetScriptDepo();
    if (!scripts)
        return false;
    // Worked out once, so that the script is added and looked for under the same owner.
    const CString owner = ScriptOwner();
    if (scripts->AddScript(owner, name, script ? script : "", parameters ? parameters : ""))
        return true;
    // Cached already: the new text and parameters replace the old.
    ScriptRecord* record = scripts->FindScript(owner, name, true);
    // AddScript's refusal was taken to mean a script of that name exists; finding none means it
    // failed for another reason.
    if (!record)
        return false;
    record->text = script ? script : "";
    record->parameters = ReadNameList(parameters ? parameters : "");
    return true;
}

HRESULT IObject::AddMethod(const char* name, const char* script, const char* parameters)
{
    // S_FALSE passes the SUCCEEDED test, so a caller that needs to know whether the script was
    // stored must compare with S_OK.
    return SetMethodScript(name, script, parameters) ? S_OK : S_FALSE;
}

HRESULT IObject::AddProperty(const char* name)
{
    // Declaring a name again gives S_FALSE and leaves its value, whereas AddDynamicProperty
    // overwrites it.
    return AddVariable(name, CEvalValue()) ? S_OK : S_FALSE;
}

HRESULT IObject::AddDynamicProperty(const char* name, const CEvalValue& value)
{
    if (!name || !*name)
        return S_FALSE;
    const bool stored = HasVariable(name) ? SetVariable(name, value) : AddVariable(name, value);
    return stored ? S_OK : S_FALSE;
}

HRESULT IObject::AddArrayProperty(const char* name, int32_t count)
{
    // A count of zero is accepted, and an array declared earlier gives S_OK again, unlike a
    // property added twice.
    return name && *name && count >= 0 && DeclareArray(name, count) ? S_OK : S_FALSE;
}

HRESULT IObject::AddScriptMethod(const char* name, const char* script, const char* parameters)
{
    return AddMethod(name, script, parameters);
}

int32_t IObject::ListCatalogueMembers(const IID* iid, MemberCatalogueEntry* buffer, int32_t capacity, int32_t kinds)
{
    return ListCatalogue(iid, buffer, capacity, kinds);
}

// ---- the wrapped object ----

CObject* IObject::FindWrappedLive() const
{
    if (!m_wrapped)
        return nullptr;
    // Read before the liveness check, so that an object removed in between leaves the stamp behind
    // the current count instead of vouching for a dead object.
    const uint64_t removals = LiveObjectRemovals();
    if (!IsLiveObject(m_wrapped))
        return nullptr;
    // One more than the count, because SetWrapped uses zero for "not checked": with no removals
    // yet the stamp is 1, after seven it is 8.
    m_wrappedLiveAt = removals + 1;
    return m_wrapped;
}

// Neither deletes the previous object nor takes it out of the registry; DetachWrapped or
// DeleteWrapped must have run first. The type must match the object's real class, since the window
// cast depends on it. Zeroing the stamp keeps the previous object's liveness check from applying
// to the new one.
void IObject::SetWrapped(CObject* wrapped, int32_t type)
{
    m_wrapped = wrapped;
    m_wrappedWindow = wrapped && IsWindowType(type) ? static_cast<CGWnd*>(wrapped) : nullptr;
    m_wrappedLiveAt = 0;
    m_controlType = type;
}

// Null for any other type, so a caller may cast the result to the class of the type it asked for.
CObject* IObject::WrappedOfType(int32_t type) const
{
    return m_controlType == type ? GetWrapped() : nullptr;
}

IObject* IObject::GetFormObject()
{
    CObject* wrapped = GetWrapped();
    if (!wrapped)
        return nullptr;
    if (m_controlType == 14)
        return this;
    // The window the control stands in: its own window, or the one that
    // hosts a drawn item; then up to the form that owns it.
    CGWnd* at = GetWindow();
    // A drawn item has no window, so the search starts at its host, which may itself be the form.
    // A control with a window starts at its owner form instead.
    if (!at) {
        if (m_controlType == 5)
            at = static_cast<CStatic*>(wrapped)->m_owner;
        else if (m_controlType == 6)
            at = static_cast<CGroupBox*>(wrapped)->m_owner;
        else if (m_controlType == 12)
            at = static_cast<CImageCtrl*>(wrapped)->m_owner;
    } else {
        at = at->m_ownerForm;
    }
    // Liveness is checked before the window is used, as the owner pointers may outlast their
    // windows. The limit of 64 steps ends the walk if the links form a loop.
    for (int depth = 0; at && IsLiveObject(at) && depth < 64; ++depth) {
        if (at->IsForm()) {
            void* found = nullptr;
            IDispatch* object = at->GetWindowObject();
            if (!object || FAILED(object->QueryInterface(IID_IObject, &found)) || !found)
                return nullptr;
            auto* form = static_cast<IObject*>(static_cast<IDispatch*>(found));
            form->Release();  // the form's window holds it
            return form;
        }
        // The owner form is preferred to the parent window, which is followed only where no owner
        // is set.
        at = at->m_ownerForm ? at->m_ownerForm : at->GetParentWnd();
    }
    return nullptr;
}

void IObject::BindWrappedWindow()
{
    if (CGWnd* wnd = GetWindow())
        wnd->SetWindowObject(this);
}

void IObject::DetachWrapped()
{
    // Called while the object is still wrapped, so that the hook can still reach it.
    if (m_wrapped)
        WrappedDetaching();
    // Fetched now because SetWrapped below clears the window, which is still needed for the last
    // step.
    CGWnd* wnd = GetWindow();
    if (m_wrapped)
        ForgetOwner(m_wrapped, this);
    SetWrapped(nullptr, 0);
    // A window that holds no reference would keep pointing at an object
    // that may go; one that holds a reference keeps it until its window is
    // destroyed.
    if (wnd && wnd->GetWindowObject() == this && !wnd->m_windowObjectHeld)
        wnd->SetWindowObject(nullptr);
}

void IObject::DeleteWrapped()
{
    // Kept in a local because detaching clears the member. Detaching comes before the delete so
    // that the object's destruction no longer finds this owner in the registry.
    CObject* wrapped = m_wrapped;
    DetachWrapped();
    // One that was destroyed first (its window closed) is not deleted again.
    if (IsLiveObject(wrapped))
        delete wrapped;
}

CObject* IObject::CreateWrapped(int32_t type, const char* classId, const char* objectId, const char* name,
                                const char* source)
{
    DeleteWrapped();
    SetClassId(classId);
    SetObjectId(objectId);
    SetName(name);
    // The forms build of the control where there is one.
    CObject* made = NewFormControl(type);
    // A control made by NewFormControl turns the switch value into -1 and skips the plain classes,
    // which serve only as a fallback.
    switch (made ? -1 : type) {
    case -1: break;
    case 1: made = new CCButton; break;
    case 2: made = new CCTextBox; break;
    case 3: made = new CCListBox; break;
    case 4: made = new CCComboBox; break;
    case 5: made = new CStatic; break;
    case 6: made = new CGroupBox; break;
    case 8: made = new CTabCtrl; break;
    case 12: made = new CImageCtrl; break;
    case 17: made = new CSpinnerBox; break;
    case 16: made = new CSelectBox; break;
    case 7: made = new CTreeCtrl(m_source, source, objectId, name, m_metadata, m_evaluator, false); break;
    case 9:
        // The grid's reference cells open the selection window.
        InstallGridSelectionWindow();
        made = NewGridControl();
        break;
    case 11: made = new CWidgetCtrl(m_source, source, objectId, name, m_metadata, m_evaluator, false); break;
    // Reached only when NewFormControl made nothing. The previous control is gone by then and the
    // new ids and name are set, but nothing is wrapped.
    case 10:
    case 13:
    case 14:
    case 15:
    case 18: return nullptr;  // their classes come with the control issues
    // A type outside the known ones, such as 0 or 19, gets a plain window, which agrees with
    // IsWindowType calling it a window.
    default: made = new CGWnd; break;
    }
    // SetWrapped comes first because BindWrappedWindow finds the window through it; for a drawn
    // item the registry entry is the only link back.
    SetWrapped(made, type);
    SetBackReference(made);
    BindWrappedWindow();
    return made;
}

CObject* IObject::AttachWrapped(int32_t type, CObject* existing, const char* classId, const char* objectId,
                                const char* name)
{
    // Deleting here would destroy the very object the caller is handing over.
    if (existing && existing == m_wrapped) {
        DetachWrapped();  // the same object again: kept, not deleted
    } else {
        DeleteWrapped();
    }
    SetClassId(classId);
    SetObjectId(objectId);
    SetName(name);
    // Outside types 1 to 18 the object passed in is not used and a new plain window is wrapped
    // instead.
    CObject* wrapped = type >= 1 && type <= 18 ? existing : new CGWnd;
    // With no object given for a known type, the earlier one is already deleted and this object is
    // left wrapping nothing.
    if (!wrapped)
        return nullptr;
    SetWrapped(wrapped, type);
    SetBackReference(wrapped);
    BindWrappedWindow();
    return wrapped;
}

// Gives -1 for a missing name, metadata or resources as well as for a failed load, so callers
// can't tell these apart.
int32_t IObject::LoadImageSet(const char* name)
{
    if (!m_metadata || !m_metadata->GetResources() || !name)
        return -1;
    int32_t set = -1;
    return m_metadata->GetResources()->LoadImageSet(name, &set) ? set : -1;
}

void SetVariantObject(VARIANT* out, IObject* object)
{
    // VariantInit releases nothing, so a VARIANT that already holds a value must be cleared by the
    // caller first.
    VariantInit(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
    // The variant holds a reference of its own, which VariantClear gives back. A null object
    // leaves a VT_DISPATCH variant with a null pointer, not an empty one.
    if (object)
        object->AddRef();
}
