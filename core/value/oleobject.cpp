/*
 * Wraps a COM IDispatch pointer so that expression values can hold, call and convert automation
 * objects. Calls by name first turn the name into a DISPID in IdOfName, which may answer from a
 * per-thread or a per-wrapper cache, and then reach the object through Invoke. Failures and
 * results of these calls pass through Keep, and a C++ exception thrown by the called object is
 * turned into DISP_E_EXCEPTION. Property access with CEvalValue goes through the two VARIANT
 * converters near the end. References are counted at two levels: values count the wrapper, and the
 * wrapper holds one reference to the object.
 */
#include "core/value/oleobject.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/value/valueimage.h"
#include "platform/ole/comclass.h"

// Takes its own reference, so the caller keeps and must still release the one it had. A null
// pointer is allowed and gives a wrapper that CreateFromProgID can fill later.
CEvalOleObject::CEvalOleObject(IDispatch* dispatch) : m_dispatch(dispatch)
{
    if (m_dispatch)
        m_dispatch->AddRef();
}

CEvalOleObject::~CEvalOleObject()
{
    if (m_dispatch)
        m_dispatch->Release();
}

// The new wrapper's first reference belongs to the caller; SetEvalDispatch hands it on to a value
// without another AddRef.
CEvalOleObject* CEvalOleObject::FromDispatch(IDispatch* dispatch)
{
    return new CEvalOleObject(dispatch);
}

void CEvalOleObject::Release()
{
    if (--m_refs == 0)
        delete this;
}

// Works only on a wrapper without an object: creating a second one would overwrite m_dispatch and
// lose the reference to the first.
HRESULT CEvalOleObject::CreateFromProgID(const char* progId, IUnknown* outer, DWORD context)
{
    if (!progId || m_dispatch)
        return Keep(E_INVALIDARG);
    BSTR wide = SysAllocStringFromAnsi(progId);
    if (!wide)
        return Keep(E_OUTOFMEMORY);
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(wide, &clsid);
    SysFreeString(wide);
    // CoCreateInstance returns the pointer with a reference already counted, so no AddRef follows;
    // the destructor's Release matches it.
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, outer, context, IID_IDispatch, reinterpret_cast<void**>(&m_dispatch));
    return Keep(hr);
}

HRESULT CEvalOleObject::GetIDsOfNames(const WCHAR* name, DISPID* id)
{
    if (!m_dispatch)
        return Keep(E_POINTER);
    if (!name || !id)
        return Keep(E_INVALIDARG);
    LPOLESTR names[1] = {const_cast<WCHAR*>(name)};
    try {
        return Keep(m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id));
    } catch (...) {
        return Keep(DISP_E_EXCEPTION);
    }
}

// Doesn't test m_dispatch, so each caller must have ruled out null, by its own check or by a
// successful IdOfName. No EXCEPINFO is requested, so a failing call reports only its HRESULT.
HRESULT CEvalOleObject::SafeInvoke(DISPID id, WORD kind, DISPPARAMS* params, VARIANT* result)
{
    try {
        return Keep(m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, params, result, nullptr, nullptr));
    } catch (...) {
        return Keep(DISP_E_EXCEPTION);
    }
}

HRESULT CEvalOleObject::InvokeMethod0(DISPID id, VARIANT* result)
{
    if (!m_dispatch)
        return Keep(E_POINTER);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return SafeInvoke(id, DISPATCH_METHOD, &none, result);
}

HRESULT CEvalOleObject::CallMethod0(const char* name, VARIANT* result)
{
    return InvokeByName(name, nullptr, 0, result, DISPATCH_METHOD);
}

// Passes the arguments on as they stand, so the caller must supply them in IDispatch order, last
// argument first. All of them are positional, which is why property writes don't come through
// here.
HRESULT CEvalOleObject::InvokeWithArgs(DISPID id, VARIANT* args, UINT count, VARIANT* result, WORD kind)
{
    if (!m_dispatch)
        return Keep(E_POINTER);
    DISPPARAMS params{count ? args : nullptr, nullptr, count, 0};
    return SafeInvoke(id, kind, &params, result);
}

namespace {

// Set once, by the automation model's first object, before any wrapper
// of such an object asks.
std::atomic<void* (*)(IDispatch*)> g_namesSource{nullptr};
// Gives the current version of an object's names; a cached id counts only while this number is
// unchanged.
std::atomic<uint32_t (*)(void*)> g_namesVersion{nullptr};
// Decides whether a wrapper may remember an id. When it is null, each id found is remembered.
std::atomic<bool (*)(void*, DISPID)> g_namesKeeps{nullptr};
// Decides whether an id may go into the cache that all wrappers of the thread use; without it
// nothing is stored there.
std::atomic<bool (*)(void*, DISPID)> g_namesShared{nullptr};
// Gives the key that objects of one class have in common, or null when the object can't use the
// thread's cache.
std::atomic<const void* (*)(void*)> g_namesClassKey{nullptr};

// Ids of fixed class names, shared by every wrapper of the thread: the
// last few (class, name) pairs resolved.
struct SharedId {
    // Null marks an unused slot. Such a slot can't match, because the search runs only with a
    // non-null key.
    const void* key = nullptr;
    std::string name;
    DISPID id = DISPID_UNKNOWN;
};
// Slots are filled in turn, so the ninth stored id replaces the first.
constexpr int kSharedIds = 8;
thread_local SharedId t_sharedIds[kSharedIds];
thread_local int t_sharedNext = 0;

}  // namespace

void SetDispatchNamesHandlers(const DispatchNamesHandlers& handlers)
{
    g_namesVersion.store(handlers.version);
    g_namesKeeps.store(handlers.keeps);
    g_namesShared.store(handlers.shared);
    g_namesClassKey.store(handlers.classKey);
    // Stored last on purpose: NamesVersion reads the source first, so a thread that sees it also
    // sees the other handlers, which are read with relaxed loads.
    g_namesSource.store(handlers.source);
}

// Asks the source handler once per wrapper and remembers the answer, even a null one. False means
// the object has no versioned names, so its ids must not be cached; the version is then left
// untouched.
bool CEvalOleObject::NamesVersion(uint32_t* version)
{
    if (!m_namesAsked) {
        m_namesAsked = true;
        const auto source = g_namesSource.load();
        m_namesSource = source && m_dispatch ? source(m_dispatch) : nullptr;
    }
    if (!m_namesSource)
        return false;
    *version = g_namesVersion.load(std::memory_order_relaxed)(m_namesSource);
    return true;
}

// Looks in the thread's cache by class and name, then in the wrapper's own by version and name,
// and only then asks the object. Both caches are used only if NamesVersion succeeds; other objects
// are asked again on each call.
HRESULT CEvalOleObject::IdOfName(const char* name, DISPID* id)
{
    if (!name)
        return Keep(E_INVALIDARG);
    if (!m_dispatch)
        return Keep(E_POINTER);
    uint32_t version = 0;
    const bool keeps = NamesVersion(&version);
    const void* classKey = nullptr;
    if (keeps) {
        if (const auto keyOf = g_namesClassKey.load(std::memory_order_relaxed))
            classKey = keyOf(m_namesSource);
        if (classKey) {
            for (const SharedId& known : t_sharedIds) {
                // The comparison is exact, so a name in different letter case misses here and goes
                // on to the object.
                if (known.key == classKey && known.name == name) {
                    *id = known.id;
                    return Keep(S_OK);
                }
            }
        }
        for (const KnownId& known : m_known) {
            // An id stored under version 3 is ignored once the object reports version 4; the name
            // is then resolved anew.
            if (known.id != DISPID_UNKNOWN && known.version == version && known.name == name) {
                *id = known.id;
                return Keep(S_OK);
            }
        }
    }
    BSTR wide = SysAllocStringFromAnsi(name);
    if (!wide)
        return Keep(E_OUTOFMEMORY);
    const HRESULT hr = GetIDsOfNames(wide, id);
    SysFreeString(wide);
    // Resolving may itself change the names (a name becomes a member): the
    // id counts under the version after the call.
    if (keeps && hr == S_OK && classKey) {
        const auto shared = g_namesShared.load(std::memory_order_relaxed);
        // Shared entries carry no version and the search above doesn't check one, so the handler
        // may approve only ids that hold for the whole class for good.
        if (shared && shared(m_namesSource, *id)) {
            SharedId& entry = t_sharedIds[t_sharedNext];
            t_sharedNext = (t_sharedNext + 1) % kSharedIds;
            entry.key = classKey;
            entry.name = name;
            entry.id = *id;
            return hr;
        }
    }
    const auto keepsId = g_namesKeeps.load(std::memory_order_relaxed);
    // NamesVersion is called again here to replace the version read at the start.
    if (keeps && hr == S_OK && (!keepsId || keepsId(m_namesSource, *id)) && NamesVersion(&version)) {
        KnownId& entry = m_known[m_knownNext];
        m_knownNext = (m_knownNext + 1) % kKnownIds;
        entry.name = name;
        entry.id = *id;
        entry.version = version;
    }
    return hr;
}

// A name that can't be resolved ends the call before anything is invoked, and the lookup's own
// error is returned.
HRESULT CEvalOleObject::InvokeByName(const char* name, VARIANT* args, UINT count, VARIANT* result, WORD kind)
{
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = IdOfName(name, &id);
    return FAILED(hr) ? hr : InvokeWithArgs(id, args, count, result, kind);
}

// DispatchGetProperty lets exceptions through, so they are caught here.
HRESULT CEvalOleObject::GetPropertyById(DISPID id, VARIANT* result)
{
    if (!m_dispatch || !result)
        return Keep(E_POINTER);
    try {
        return Keep(DispatchGetProperty(m_dispatch, id, result));
    } catch (...) {
        return Keep(DISP_E_EXCEPTION);
    }
}

HRESULT CEvalOleObject::PutPropertyById(DISPID id, VARIANT* value)
{
    if (!m_dispatch || !value)
        return Keep(E_POINTER);
    try {
        return Keep(DispatchPutProperty(m_dispatch, id, value));
    } catch (...) {
        return Keep(DISP_E_EXCEPTION);
    }
}

HRESULT CEvalOleObject::GetPropertyByName(const char* name, VARIANT* result)
{
    if (!result)
        return Keep(E_INVALIDARG);
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = IdOfName(name, &id);
    return SUCCEEDED(hr) ? GetPropertyById(id, result) : hr;
}

HRESULT CEvalOleObject::PutPropertyByName(const char* name, VARIANT* value)
{
    if (!value)
        return Keep(E_INVALIDARG);
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = IdOfName(name, &id);
    return SUCCEEDED(hr) ? PutPropertyById(id, value) : hr;
}

const IID IID_IObject = {0x1E4D476B, 0x542E, 0x41D4, {0xAE, 0x2D, 0x1C, 0x17, 0xFF, 0xB9, 0x26, 0x8D}};

namespace {

std::atomic<WrappedDestroyedHandler> g_wrappedDestroyed{nullptr};

// Tells whether the object supports IID_IObject. QueryInterface adds a reference on success, which
// is given back at once since only the answer matters.
bool IsSystemObject(IDispatch* dispatch)
{
    void* object = nullptr;
    if (FAILED(dispatch->QueryInterface(IID_IObject, &object)) || !object)
        return false;
    static_cast<IUnknown*>(object)->Release();
    return true;
}

}  // namespace

void SetWrappedDestroyedHandler(WrappedDestroyedHandler handler)
{
    g_wrappedDestroyed.store(handler);
}

void NotifyWrappedDestroyed(const void* wrapped)
{
    // The handler is read once into a local, so the null test and the call use the same pointer
    // even if another thread replaces it meanwhile.
    if (const WrappedDestroyedHandler handler = g_wrappedDestroyed.load(); handler && wrapped)
        handler(wrapped);
}

// Expects the new value in args[0] and the indexes after it. With more than one argument on a
// system object, the caller's array is reordered in place.
HRESULT CEvalOleObject::PutPropertyWithArgs(const char* name, VARIANT* args, UINT count)
{
    if (!args || !count)
        return Keep(E_INVALIDARG);
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = IdOfName(name, &id);
    if (FAILED(hr))
        return hr;
    if (count > 1 && m_dispatch && IsSystemObject(m_dispatch)) {
        // The value moves to the end, the indexes keep their order.
        VARIANT value = args[0];
        for (UINT i = 0; i + 1 < count; ++i)
            args[i] = args[i + 1];
        args[count - 1] = value;
        // Here all arguments are named: [value, b, a] has become [b, a, value], with ids 0, 0 and
        // DISPID_PROPERTYPUT. The bits of the VARIANTs are only moved, so ownership doesn't
        // change.
        std::vector<DISPID> names(count, 0);
        names[count - 1] = DISPID_PROPERTYPUT;
        DISPPARAMS params{args, names.data(), count, count};
        return SafeInvoke(id, DISPATCH_PROPERTYPUT, &params, nullptr);
    }
    // The usual IDispatch form: only the value, first in the array, is named, and the indexes stay
    // positional.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args, &named, count, 1};
    return SafeInvoke(id, DISPATCH_PROPERTYPUT, &params, nullptr);
}

// Only S_OK and S_FALSE count as success. With a null result the property is still read, and the
// return value tells whether that worked.
bool CEvalOleObject::GetPropertySimple(const char* name, CEvalValue* result)
{
    if (!m_dispatch || !name) {
        Keep(m_dispatch ? E_INVALIDARG : E_POINTER);
        return false;
    }
    VARIANT v;
    VariantInit(&v);
    const HRESULT hr = GetPropertyByName(name, &v);
    bool ok = hr == S_OK || hr == S_FALSE;
    if (ok && result)
        ok = EvalValueFromVariant(result, &v);
    VariantClear(&v);
    return ok;
}

bool CEvalOleObject::SetPropertySimple(const char* name, const CEvalValue& value)
{
    if (!m_dispatch || !name) {
        Keep(m_dispatch ? E_INVALIDARG : E_POINTER);
        return false;
    }
    VARIANT v;
    // A failed conversion leaves the VARIANT as VT_EMPTY, so there is nothing to clear on this
    // path.
    if (!EvalValueToVariant(&value, &v)) {
        Keep(DISP_E_TYPEMISMATCH);
        return false;
    }
    const HRESULT hr = PutPropertyByName(name, &v);
    VariantClear(&v);
    return hr == S_OK || hr == S_FALSE;
}

HRESULT DispatchGetProperty(IDispatch* dispatch, DISPID id, VARIANT* result)
{
    if (!dispatch || !result)
        return E_POINTER;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

// Objects, arrays and by-reference values are first offered as a reference assignment; if the
// object refuses, the same parameters go out as a plain put. Other types go straight to the plain
// put.
HRESULT DispatchPutProperty(IDispatch* dispatch, DISPID id, VARIANT* value)
{
    if (!dispatch || !value)
        return E_POINTER;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{value, &named, 1, 1};
    const VARTYPE vt = value->vt;
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH || (vt & VT_ARRAY) || (vt & VT_BYREF)) {
        const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUTREF, &params,
                                            nullptr, nullptr, nullptr);
        if (SUCCEEDED(hr))
            return hr;
    }
    return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                            nullptr);
}

// The cast relies on kEvalDispatch values holding a CEvalOleObject, as SetEvalDispatch sets them
// up. The pointer is borrowed: no reference is added.
CEvalOleObject* EvalOleObjectOf(const CEvalValue* value)
{
    if (!value || value->m_type != kEvalDispatch)
        return nullptr;
    return static_cast<CEvalOleObject*>(value->m_value.object);
}

void SetEvalDispatch(CEvalValue* value, IDispatch* dispatch)
{
    if (!value)
        return;
    // The wrapper takes its reference before Clear, because the value's old content may be what
    // keeps this object alive.
    CEvalOleObject* wrapper = CEvalOleObject::FromDispatch(dispatch);
    value->Clear();
    value->m_type = kEvalDispatch;
    value->m_value.object = wrapper;
}

// VariantInit doesn't free earlier content, so out must not own anything on entry. After success
// the caller owns the VARIANT and must clear it. The type is set only once the content exists, so
// a failure leaves VT_EMPTY.
bool EvalValueToVariant(const CEvalValue* value, VARIANT* out)
{
    if (!out)
        return false;
    VariantInit(out);
    if (!value)
        return false;
    const CEvalValue::Payload& p = value->m_value;
    switch (value->m_type) {
    case kEvalShort:
        out->vt = VT_I2;
        // Restores the sign that SetShort dropped: a stored 65535 goes out as -1.
        out->iVal = static_cast<int16_t>(p.i & 0xFFFF);
        return true;
    case kEvalLong:
        out->vt = VT_I4;
        out->lVal = p.i;
        return true;
    case kEvalFloat:
        out->vt = VT_R4;
        out->fltVal = p.f;
        return true;
    case kEvalDouble:
        out->vt = VT_R8;
        out->dblVal = p.d;
        return true;
    case kEvalDate: {
        // The empty date (month 0) has no OLE number: it goes as 0.0.
        double d = 0.0;
        if (!DateTimeToOleDate(p.date, &d))
            d = 0.0;
        out->vt = VT_DATE;
        out->date = d;
        return true;
    }
    case kEvalDispatch: {
        CEvalOleObject* wrapper = EvalOleObjectOf(value);
        // A wrapper without an object makes the conversion fail; no null pointer is sent.
        if (!wrapper || !wrapper->GetDispatch())
            return false;
        out->vt = VT_DISPATCH;
        out->pdispVal = wrapper->GetDispatch();
        out->pdispVal->AddRef();
        return true;
    }
    case kEvalLogical:
        out->vt = VT_BOOL;
        // Automation's true is -1, not 1, so the stored byte can't be copied directly.
        out->boolVal = p.b ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    case kEvalChar:
        out->vt = VT_I1;
        out->cVal = static_cast<char>(p.b);
        return true;
    case kEvalByte:
        out->vt = VT_UI1;
        out->bVal = p.b;
        return true;
    case kEvalString: {
        if (!value->IsString())
            return false;
        BSTR text = SysAllocStringFromAnsi(value->GetText());
        if (!text)
            return false;
        out->vt = VT_BSTR;
        out->bstrVal = text;
        return true;
    }
    case kEvalBinary: {
        const CBinary* data = value->GetBinary();
        if (!data)
            return false;
        // An empty block still becomes an array, with no elements; only the copy is skipped.
        SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(data->GetLength()));
        if (!array)
            return false;
        if (data->GetLength())
            std::memcpy(array->pvData, data->GetData(), static_cast<size_t>(data->GetLength()));
        out->vt = VT_ARRAY | VT_UI1;
        out->parray = array;
        return true;
    }
    default: return true;  // empty, null, instances: VT_EMPTY
    }
}

namespace {

// Accepts element types that are plain numbers, whose bytes can be copied out. Strings, objects
// and nested VARIANTs hold pointers and are refused. The mask drops the array flag: VT_ARRAY |
// VT_R8 is tested as VT_R8.
bool IsNumericArrayType(VARTYPE vt)
{
    switch (vt & VT_TYPEMASK) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1: return true;
    default: return false;
    }
}

}  // namespace

// Reads the VARIANT without taking anything from it, so the caller still has to clear it. When it
// returns false the value is unchanged.
bool EvalValueFromVariant(CEvalValue* value, const VARIANT* in)
{
    if (!value || !in)
        return false;
    if ((in->vt & VT_ARRAY) && !(in->vt & VT_BYREF) && IsNumericArrayType(in->vt)) {
        SAFEARRAY* array = in->parray;
        if (!array) {
            value->SetBytes("", 0);
            return true;
        }
        // Counts the bytes over all dimensions: a 3 by 4 array of VT_R8 gives 8 * 3 * 4 = 96. The
        // shape and the element type are not kept.
        size_t n = array->cbElements;
        for (UINT d = 1; d <= array->cDims; ++d) {
            LONG lower = 0;
            LONG upper = 0;
            if (FAILED(SafeArrayGetLBound(array, d, &lower)) || FAILED(SafeArrayGetUBound(array, d, &upper)))
                return false;
            n *= upper >= lower ? static_cast<size_t>(upper - lower + 1) : 0;
        }
        // SetBytes takes its length as an int, so larger arrays are refused before the cast.
        if (n > 0x7FFFFFFFu)
            return false;
        value->SetBytes(array->pvData, static_cast<int>(n));
        return true;
    }
    switch (in->vt) {
    case VT_I2: value->SetShort(in->iVal); return true;
    case VT_I4: value->SetInt(in->lVal); return true;
    case VT_R4: value->SetFloat(in->fltVal); return true;
    case VT_R8: value->SetDouble(in->dblVal); return true;
    case VT_DECIMAL: {
        double d = 0.0;
        VarR8FromDec(&in->decVal, &d);
        value->SetDouble(d);
        return true;
    }
    case VT_DATE: {
        CDateTime date;
        // A date that can't be converted becomes the default date, and the call still succeeds.
        if (!OleDateToDateTime(in->date, &date))
            date = CDateTime();
        value->SetDate(date);
        return true;
    }
    case VT_BSTR: value->SetString(AnsiFromBSTR(in->bstrVal).c_str()); return true;
    // The new wrapper adds its own reference, so the value outlives a later VariantClear on the
    // source.
    case VT_DISPATCH: SetEvalDispatch(value, in->pdispVal); return true;
    case VT_BOOL: value->SetLogical(in->boolVal != 0); return true;
    case VT_I1: value->SetChar(static_cast<unsigned char>(in->cVal)); return true;
    case VT_UI1: value->SetByte(in->bVal); return true;
    // Types without a case, such as VT_EMPTY, become logical false and still count as success.
    // By-reference values and arrays of other elements end here too, as their flags keep vt from
    // matching a case.
    default: value->SetLogical(0); return true;
    }
}
