// Helpers of the automation tests: dispatch calls by name as a caller of
// IDispatch makes them, and VARIANT texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ole/oleauto.h"

namespace automationtest {

// The lookup's result code is dropped. The id starts as DISPID_UNKNOWN, so a name the object
// leaves unresolved goes on to Invoke as -1, and the failure shows there.
inline DISPID IdOf(IDispatch* object, const char* name)
{
    BSTR text = SysAllocStringFromAnsi(name);
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames(IID_NULL, &text, 1, 0, &id);
    SysFreeString(text);
    return id;
}

inline VARIANT Long(LONG n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// The VARIANT owns the new BSTR. Passing it to Call, Get or Put hands it over, since Call clears
// its arguments; elsewhere the holder must clear it.
inline VARIANT Text(const char* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringFromAnsi(text);
    return v;
}

inline VARIANT Bool(bool on)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, all 16 bits set, so a plain 1 would not do.
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

inline VARIANT Real(double x)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = x;
    return v;
}

// Arguments in script order; Invoke gets them last first, as IDispatch
// callers pass them.
inline HRESULT Call(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                    std::vector<DISPID> named = {}, EXCEPINFO* exception = nullptr)
{
    // {a, b, c} becomes c, b, a. The copies are shallow and share their BSTRs with the caller's
    // VARIANTs, which must not be cleared or passed again after the loop below has freed them.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), named.empty() ? nullptr : named.data(),
                      static_cast<UINT>(reversed.size()), static_cast<UINT>(named.size())};
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, result, exception, nullptr);
    for (VARIANT& v : reversed)
        VariantClear(&v);
    return hr;
}

inline HRESULT Get(IDispatch* object, const char* name, VARIANT* result, std::vector<VARIANT> args = {})
{
    // Initialising frees nothing: a result that still holds a text must be cleared before it comes
    // here.
    VariantInit(result);
    return Call(object, IdOf(object, name), DISPATCH_PROPERTYGET, std::move(args), result);
}

inline HRESULT Put(IDispatch* object, const char* name, VARIANT value)
{
    // The value of a put travels as a named argument, DISPID_PROPERTYPUT, by the rule of
    // IDispatch.
    return Call(object, IdOf(object, name), DISPATCH_PROPERTYPUT, {value}, nullptr, {DISPID_PROPERTYPUT});
}

inline std::string TextOf(const VARIANT& v)
{
    switch (v.vt) {
    case VT_BSTR: return AnsiFromBSTR(v.bstrVal);
    case VT_I4: return std::to_string(v.lVal);
    case VT_I2: return std::to_string(v.iVal);
    case VT_R8: return std::to_string(v.dblVal);
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_EMPTY: return "(empty)";
    default: return "vt" + std::to_string(v.vt);
    }
}

}  // namespace automationtest
