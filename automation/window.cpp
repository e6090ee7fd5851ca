// IWindow: name lookup and the dispatch of the shared members (the
// members themselves are in window_properties.cpp and window_methods.cpp).
#include "automation/window.h"

#include <cmath>
#include <typeinfo>

#include "automation/catalogue.h"
#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/nameindex.h"
#include "automation/variantout.h"

namespace {

// The window object's fixed names: the shared members, then the base
// object's, in the order lookup tries them.
const DispatchNameIndex& WindowNameIndex()
{
    static const DispatchNameIndex index{IWindow::AddSharedNames, IObject::AddBaseNames};
    return index;
}

// The shared members alone, for SharedMemberId.
const DispatchNameIndex& SharedNameIndex()
{
    static const DispatchNameIndex index{IWindow::AddSharedNames};
    return index;
}

bool IsSharedProperty(DISPID id)
{
    return IWindow::IsSharedPropertyId(id);
}

// A put to one of these ids must carry a BSTR, which arrives in PutValue::text. The menu texts 53
// and 54 are not in the list: MenuProperty checks and reads them through put->raw.
bool IsTextProperty(DISPID id)
{
    return id == 22 || id == 32 || id == 34 || id == 61;
}

// These ids accept an optional item index beside the value; without one, DispatchShared leaves the
// index at -1, the scratch item.
bool IsMenuItemProperty(DISPID id)
{
    return id >= 52 && id <= 65;
}

}  // namespace

IWindow::IWindow()
{
    m_menuItem.Reset();
    m_classIID = IID_IWindow;
}

bool IWindow::Answers(REFIID iid) const
{
    return iid == IID_IWindow;
}

DISPID IWindow::SharedMemberId(const char* name)
{
    return SharedNameIndex().Find(name);
}

void IWindow::AddSharedNames(DispatchNameIndex* index)
{
    for (int32_t kind : {kCatalogueProperties, kCatalogueMethods}) {
        int32_t count = 0;
        const MemberCatalogueEntry* table = WindowCatalogueTable(kind, &count);
        for (int32_t i = 0; i < count; ++i)
            index->Add(table[i].name, table[i].dispid);
    }
}

// Compares the exact type, so an object of a derived class gets false here even if it adds no
// names, unless its class overrides this.
bool IWindow::KeepsDispatchIds() const
{
    return typeid(*this) == typeid(IWindow);
}

// Looks up the member name in names[0] among the fixed names first and leaves the rest to the base
// object. Argument names are not resolved: a fixed member asked for with count 3 gives its id and
// two DISPID_UNKNOWN, still with S_OK.
HRESULT IWindow::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        const DISPID fixed = m_nameMemo.Find(WindowNameIndex(), names[0]);
        if (fixed == DISPID_UNKNOWN)
            return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        ids[0] = fixed;
        return S_OK;
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT IWindow::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError)
{
    if (id < 20 || id >= kDynamicBase)
        return IObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    // VariantClear's work, inline for the usual empty result.
    VARIANT local{};
    // Members can write their result without a null test: when the caller wants none it goes into
    // the local, which is cleared at the end so that a string or object in it is released.
    VARIANT* out = result ? result : &local;
    if (out->vt != VT_EMPTY)
        VariantClear(out);
    else
        *out = VARIANT{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    HRESULT hr = S_OK;
    try {
        ReverseVariantArgs(params);
        // The mask keeps the low 16 bits, so an id with higher bits set reaches the same member:
        // 66537 (65536 + 1001) runs method 1001.
        hr = DispatchShared(id & 0xFFFF, flags, params, out);
    } catch (...) {
        // Turns a C++ exception from a member into a failure code, since none may cross the COM
        // boundary.
        hr = FailWithException(exception);
    }
    if (local.vt != VT_EMPTY)
        VariantClear(&local);
    return hr;
}

HRESULT IWindow::DispatchShared(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    // The property and method handlers below use GetWindow() without a test and rely on this
    // check.
    if (!GetWindow())
        return SetError(kNotInitialised);
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    const UINT argc = params->cArgs;
    PutValue value;
    int32_t item = -1;
    if (IsSharedProperty(id) && put) {
        // The value is the argument named DISPID_PROPERTYPUT.
        int32_t at = -1;
        for (UINT i = 0; params->rgdispidNamedArgs && i < params->cNamedArgs; ++i) {
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
                at = static_cast<int32_t>(i);
                break;
            }
        }
        // Also catches a missing list of named arguments, which leaves `at` at -1, and a position
        // past the arguments given.
        if (at < 0 || static_cast<UINT>(at) >= argc)
            return SetError(E_INVALIDARG);
        const VARIANT& v = params->rgvarg[at];
        // Borrowed from the caller's arguments, like the text below, so both hold for this call
        // only.
        value.raw = &v;
        if (IsTextProperty(id)) {
            if (v.vt != VT_BSTR)
                return SetError(E_INVALIDARG);
            value.text = v.bstrVal;
        } else if (v.vt == VT_R4 || v.vt == VT_R8) {
            value.number = SaturatedInteger(v.vt == VT_R4 ? v.fltVal : v.dblVal);
            // The logical comes from the low 16 bits of the integer: 65537.0 gives true, 65536.0
            // gives false.
            value.flag = (value.number & 0xFFFF) != 0;
        } else {
            value.number = VariantToInt(&v);
            value.flag = VariantToBool(&v) != VARIANT_FALSE;
        }
        if (IsMenuItemProperty(id)) {
            int32_t positions[3] = {};
            int32_t named = 0;
            ListNamedArgs(params, 3, positions, &named);
            if (named > 1)
                return SetError(E_INVALIDARG);
            if (named == 1)
                item = VariantToInt(&params->rgvarg[positions[0]]);
        }
    } else if (IsMenuItemProperty(id)) {
        if (argc > 1)
            return SetError(E_INVALIDARG);
        if (argc == 1)
            item = VariantToInt(&params->rgvarg[0]);
    }
    SetError(S_OK);
    if (IsSharedProperty(id)) {
        // Anchor called as a method: neither a put nor a get.
        if (id == 78 && !put && !(flags & DISPATCH_PROPERTYGET))
            return WindowMethod(id, flags, params, result);
        // Whatever is not a put reads the value, so a property called as a method acts as a get;
        // only anchor, above, differs. The call is virtual, which lets a derived class replace
        // single properties.
        return WindowProperty(id, put ? &value : nullptr, item, result);
    }
    if (id >= 1001 && id <= 1058)
        return WindowMethod(id, flags, params, result);
    return S_OK;  // no member has this dispid
}
