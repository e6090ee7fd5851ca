// IObject: name resolution and the call of the base members.
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/nameindex.h"
#include "automation/object.h"
#include "core/value/variantconv.h"
#include "forms/functionslibs.h"
#include "forms/metadata.h"

namespace {

// The base members in dispid order (8 has no member).
const char* const kBaseNames[] = {"objectid",  "classid",     "name",         "errordescription",
                                  "errorcode", "ownlocals",   "addmethod",    "addproperty",
                                  nullptr,     "getresource", "createobject", "loadfunctionslib"};
// Must equal the number of slots in kBaseNames, the empty one included: the loops below read every
// slot under it, and a slot's position is its dispid.
constexpr DISPID kBaseCount = 12;

// Frees what the variant held before overwriting it. A failed allocation throws, and Invoke turns
// that into a failed call instead of handing the script a null string.
void SetBstr(VARIANT* out, const char* text)
{
    VariantClear(out);
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocStringFromAnsi(text);
    if (!out->bstrVal)
        throw std::bad_alloc();
}

// The value of a put, read as a boolean: a real truncated, its low 16 bits
// deciding; anything else through the evaluator's conversion.
bool PutValueIsTrue(const VARIANT& v)
{
    // Only the low word counts, so 65536.0 (0x10000) reads as false and 65537.0 as true; 0.5
    // truncates to 0 and is false.
    if (v.vt == VT_R4 || v.vt == VT_R8)
        return (VariantToInt(&v) & 0xFFFF) != 0;
    return VariantToBool(&v) != VARIANT_FALSE;
}

const DispatchNameIndex& BaseNameIndex()
{
    // Built on the first call and shared by all objects from then on, since the base names never
    // change.
    static const DispatchNameIndex index{IObject::AddBaseNames};
    return index;
}

}  // namespace

void IObject::AddBaseNames(DispatchNameIndex* index)
{
    for (DISPID i = 0; i < kBaseCount; ++i)
        if (kBaseNames[i])
            index->Add(kBaseNames[i], i);
}

// Tries base names, then the functions of loaded libraries, then dynamic names. The caller must
// set *id to DISPID_UNKNOWN first: the tests further down read it to learn whether a step found
// anything.
HRESULT IObject::ResolveBaseName(const char* name, DISPID* id)
{
    // The base names, compared as the dynamic names are: one table in
    // upper case.
    static const CDispatchNames base = [] {
        CDispatchNames names;
        // The slot without a name still takes an entry, so that index and dispid stay equal;
        // skipping it would give getresource 8 instead of 9. The lookup below rejects that
        // placeholder.
        for (DISPID i = 0; i < kBaseCount; ++i)
            names.AddOrFind(kBaseNames[i] ? kBaseNames[i] : "");
        return names;
    }();
    if (const int32_t found = base.Find(name); found >= 0 && kBaseNames[found]) {
        *id = found;
        return S_OK;
    }
    if (m_metadata && m_metadata->GetFunctionsLibs()) {
        CFunctionsLibs* libraries = m_metadata->GetFunctionsLibs();
        for (const CString& library : m_libraries) {
            if (library.IsEmpty() || !libraries->HasFunction(library, name, false))
                continue;
            // The library is part of the key, so the same function name in two libraries gets two
            // ids, and an id handed out earlier keeps its meaning when another library is loaded.
            const int32_t index = m_libraryFunctions.AddOrFind(library + "." + name);
            if (index >= 0)
                *id = kLibraryBase + index;  // the last library that has it wins
        }
        // DISPID_UNKNOWN is -1, so this holds only when a library supplied an id.
        if (*id >= kLibraryBase)
            return S_OK;
    }
    // A name found nowhere else is added here, so it resolves too: the first one gets 200000, the
    // next new one 200001. DISP_E_UNKNOWNNAME is left for a null name.
    const int32_t index = m_dynamicNames.AddOrFind(name);
    if (index >= 0)
        *id = kDynamicBase + index;
    return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

bool IObject::KeepsDispatchIds() const
{
    // Compares the exact dynamic type, so a derived class that doesn't override this answers false
    // and its ids are not remembered by mistake.
    return typeid(*this) == typeid(IObject);
}

uint32_t IObject::NamesVersion()
{
    const CFunctionsLibs* libraries = m_metadata ? m_metadata->GetFunctionsLibs() : nullptr;
    const uint32_t generation = libraries ? libraries->GetGeneration() : 0;
    if (libraries != m_seenLibraries) {
        // Other libraries: the version goes on from the last one given.
        m_seenLibraries = libraries;
        // Chosen so that the sum below is exactly one past the last version given: after 7, with
        // new libraries at generation 3, this becomes 5 and the answer is 8. Unsigned wraparound
        // in the subtraction cancels out in the sum.
        m_namesVersion = m_lastNamesVersion + 1 - generation;
    }
    m_lastNamesVersion = m_namesVersion + generation;
    return m_lastNamesVersion;
}

HRESULT IObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        // ResolveBaseName relies on this preset.
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        // The base names without converting the name; library functions
        // and dynamic members by the converted name.
        if (const DISPID base = BaseNameIndex().Find(names[0]); base != DISPID_UNKNOWN) {
            ids[0] = base;
            return S_OK;
        }
        const std::string name = AnsiFromBSTR(names[0]);
        return ResolveBaseName(name.c_str(), &ids[0]);
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT IObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                        UINT*)
{
    // VariantClear's work, inline for the usual empty result.
    VARIANT local{};
    VARIANT* out = result ? result : &local;
    if (out->vt != VT_EMPTY)
        VariantClear(out);
    else
        *out = VARIANT{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Members read the argument count without testing for null, so a missing list becomes an empty
    // one.
    if (!params)
        params = &none;
    HRESULT hr = S_OK;
    try {
        // No C++ exception may cross the COM boundary; whatever a member throws is recorded and
        // reported as a failed call.
        hr = InvokeMember(id, flags, params, out);
    } catch (...) {
        hr = FailWithException(exception);
    }
    // Without a result from the caller the value landed in the local variant, and its string or
    // object reference is released here.
    if (local.vt != VT_EMPTY)
        VariantClear(&local);
    return hr;
}

HRESULT IObject::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Ranges are tested from the highest base down, because a library id also passes the dynamic
    // test. Library calls leave before the reversal and get the arguments in the order they
    // arrived.
    if (id >= kLibraryBase)
        return InvokeLibraryFunction(id - kLibraryBase, flags, params, result);
    // IDispatch passes arguments last first; from here on args[0] is the script's first argument.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    if (id >= kDynamicBase)
        return InvokeDynamicMember(id - kDynamicBase, flags, params, result);
    return InvokeBaseMember(id, flags, params, result);
}

HRESULT IObject::InvokeBaseMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    bool putValue = false;
    if (put) {
        int32_t at = -1;
        for (UINT i = 0; params->rgdispidNamedArgs && i < params->cNamedArgs; ++i) {
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
                at = static_cast<int32_t>(i);
                break;
            }
        }
        // A put without a value marked DISPID_PROPERTYPUT is refused before any member runs.
        if (at < 0 || static_cast<UINT>(at) >= params->cArgs)
            return SetError(E_INVALIDARG);
        putValue = PutValueIsTrue(params->rgvarg[at]);
    }
    if (id != 3 && id != 4)
        SetError(S_OK);  // errorcode and errordescription tell of the previous call
    static const VARTYPE kTexts[] = {VT_BSTR, VT_BSTR, VT_BSTR};
    VARIANT* args = params->rgvarg;
    switch (id) {
    case 0:
        if (!put)
            SetBstr(result, m_objectId.c_str());
        return S_OK;
    case 1:
        if (!put)
            SetBstr(result, m_classId.c_str());
        return S_OK;
    case 2:
        if (!put)
            SetBstr(result, m_name.c_str());
        return S_OK;
    case 3:
        if (!put)
            SetBstr(result, m_errorText);
        return S_OK;
    case 4:
        if (!put) {
            result->vt = VT_I4;
            // A failure code reads as a negative number in scripts: E_INVALIDARG (0x80070057)
            // gives -2147024809.
            result->lVal = m_errorCode;
        }
        return S_OK;
    case 5:
        if (put) {
            m_ownLocals = putValue;
        } else {
            result->vt = VT_BOOL;
            result->boolVal = m_ownLocals ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    case 6: {
        if (!CheckArgTypes(params, 2, kTexts))
            return SetError(E_INVALIDARG);
        const std::string name = AnsiFromBSTR(args[0].bstrVal);
        const std::string script = AnsiFromBSTR(args[1].bstrVal);
        // The parameter list is optional; a third argument that isn't a string counts as none.
        const std::string parameters =
            params->cArgs > 2 && args[2].vt == VT_BSTR ? AnsiFromBSTR(args[2].bstrVal) : std::string();
        return AddMethod(name.c_str(), script.c_str(), parameters.c_str());
    }
    case 7:
        if (!CheckArgTypes(params, 1, kTexts))
            return SetError(E_INVALIDARG);
        return AddProperty(AnsiFromBSTR(args[0].bstrVal).c_str());
    case 9: {
        if (!CheckArgTypes(params, 2, kTexts))
            return SetError(E_INVALIDARG);
        const int32_t image = params->cArgs > 2 ? VariantToInt(&args[2]) : -1;
        // The default of -1 is below 1, which GetResource takes as the thread's language.
        const int32_t language = params->cArgs > 3 ? VariantToInt(&args[3]) : -1;
        return GetResource(AnsiFromBSTR(args[0].bstrVal).c_str(), AnsiFromBSTR(args[1].bstrVal).c_str(), image,
                           language, result);
    }
    case 10: {
        if (!CheckArgTypes(params, 1, kTexts))
            return SetError(E_INVALIDARG);
        IDispatch* made = nullptr;
        const HRESULT hr = CreateObjectByName(args[0].bstrVal, &made);
        // Set on failure as well, so the script then gets a null object rather than an empty
        // value.
        result->vt = VT_DISPATCH;
        result->pdispVal = made;  // the reference goes to the caller
        if (hr == CLASS_E_CLASSNOTAVAILABLE)
            return SetErrorWithText(hr, (CString("Класс объектов \"") + AnsiFromBSTR(args[0].bstrVal).c_str() +
                                         "\" не входит в эту сборку.")
                                            .GetText());
        return hr;
    }
    case 11: {
        if (!CheckArgTypes(params, 1, kTexts))
            return SetError(E_INVALIDARG);
        const std::string library = AnsiFromBSTR(args[0].bstrVal);
        const bool reload = params->cArgs > 1 && VariantToBool(&args[1]) == VARIANT_TRUE;
        m_libraries.emplace_back(library.c_str());
        // A name remembered as a dynamic member may now belong to this library, so callers must
        // drop the ids they kept.
        ++m_namesVersion;
        if (m_metadata && m_metadata->GetFunctionsLibs())
            m_metadata->GetFunctionsLibs()->LoadLibrary(library.c_str(), reload);
        return S_OK;
    }
    default: return S_OK;  // 8 and 12-199999: no member
    }
}
