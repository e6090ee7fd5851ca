/*
 * Resolves member names and prepares calls for the automation objects of form controls.
 * GetIDsOfNames searches an index shared by all objects of a class and falls back to IObject for
 * other names. Invoke hands window ids to IWindow and the rest to IObject::Invoke, which comes
 * back through InvokeMember; there the arguments are put in order and a put is decoded before the
 * class's InvokeOwn runs. The remaining helpers translate image sets and fire control events on
 * the owning form.
 */
#include "automation/controlobject.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "automation/dispargs.h"
#include "automation/nameindex.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "forms/automationtext.h"
#include "forms/events.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "ui/framework/wnd.h"

const DispatchNameIndex& CoIControlObject::BuildFixedNames() const
{
    // One index per own table, kept for the process.
    static std::mutex lock;
    // Keyed by the address of the class's static table. Entries are not removed, and the
    // unique_ptr keeps an index in place when the map grows, so the plain pointer in m_fixedNames
    // stays valid.
    static std::unordered_map<const MemberName*, std::unique_ptr<DispatchNameIndex>> indexes;
    int32_t n = 0;
    const MemberName* table = OwnNames(&n);
    const std::lock_guard<std::mutex> hold(lock);
    // A new entry starts out null and is filled only after Build, so if building throws, the next
    // call tries again.
    std::unique_ptr<DispatchNameIndex>& index = indexes[table];
    if (!index) {
        auto built = std::make_unique<DispatchNameIndex>();
        for (int32_t i = 0; i < n; ++i)
            built->Add(table[i].name, table[i].id);
        AddSharedNames(built.get());
        AddBaseNames(built.get());
        built->Build();
        index = std::move(built);
    }
    m_fixedNames = index.get();
    return *m_fixedNames;
}

HRESULT CoIControlObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        const DISPID fixed = m_nameMemo.Find(FixedNames(), names[0]);
        if (fixed == DISPID_UNKNOWN)
            return IObject::GetIDsOfNames(iid, names, count, lcid, ids);  // libraries, dynamic members
        // Only the first name is a member; any further ones name its arguments and stay
        // unresolved. A count of 3 gives the member's id followed by two DISPID_UNKNOWN, and the
        // call succeeds.
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        ids[0] = fixed;
        return S_OK;
    } catch (...) {
        // A C++ exception must not cross the COM boundary.
        return E_INVALIDARG;
    }
}

HRESULT CoIControlObject::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* exception, UINT* argError)
{
    if (IsWindowDispid(id))
        return IWindow::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    // IObject::Invoke clears the result, catches what a member throws and
    // calls InvokeMember.
    return IObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
}

HRESULT CoIControlObject::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // The window object's Invoke reaches here for the base members.
    if (IsWindowDispid(id))
        return IWindow::InvokeMember(id, flags, params, result);
    // The window test above needs the full id; from here on only the low 16 bits count, so 65948
    // (0x1019C) becomes 412.
    id &= 0xFFFF;
    // COM passes arguments last to first, while the members read slot 0 as the first.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    if (!GetWrapped())
        return SetError(OLE_E_BLANK);
    ControlPut put;
    put.put = (flags & DISPATCH_PROPERTYPUT) != 0;
    if (put.put) {
        int32_t at = -1;
        for (UINT i = 0; params->rgdispidNamedArgs && i < params->cNamedArgs; ++i)
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
                at = static_cast<int32_t>(i);
                break;
            }
        // The index found among the named ids is also the value's slot in rgvarg, so it has to lie
        // below cArgs; a put that names no value fails here too.
        if (at < 0 || at >= static_cast<int32_t>(params->cArgs))
            return SetError(E_INVALIDARG);
        // IndexPositions() must not exceed the three slots of ControlPut::positions.
        if (IndexPositions() > 0)
            ListNamedArgs(params, IndexPositions(), put.positions, &put.positionCount);
        put.value = &params->rgvarg[at];
        if (TakesText(id)) {
            if (put.value->vt != VT_BSTR)
                return SetError(E_INVALIDARG);
        } else if (put.value->vt == VT_R4 || put.value->vt == VT_R8) {
            // The boolean comes from the low 16 bits of the truncated number: 1.5 gives 1 and
            // true, 0.5 gives 0 and false, and 65536.0 is false as well.
            put.integer = TruncatedInteger(*put.value);
            put.boolean = (put.integer & 0xFFFF) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            put.integer = VariantToInt(put.value);
            put.boolean = VariantToBool(put.value);
        }
    }
    SetError(S_OK);
    return InvokeOwn(id, flags, params, put, result);
}

int32_t CoIControlObject::ImageSetOfArgument(const VARIANT& value)
{
    if (value.vt == VT_BSTR)
        return LoadImageSet(AnsiFromBSTR(value.bstrVal).c_str());
    return VariantToInt(&value);
}

HRESULT CoIControlObject::ImageSetNameResult(int32_t set, VARIANT* result)
{
    CString name;
    CGWnd* window = GetWindow();
    // If any link from window to resources is missing, the name simply stays empty.
    CFormResources* resources = window && window->m_metadata ? window->m_metadata->GetResources() : nullptr;
    if (resources)
        resources->GetImageSetName(set, &name);
    // Without resources the result is an empty text, never an unset one.
    VariantClear(result);
    result->vt = VT_BSTR;
    return AnsiToBstr(&result->bstrVal, name.GetText());
}

HRESULT CoIControlObject::FireForResult(int event, VARIANT* result)
{
    return FireForResult(event, result, -1, nullptr);
}

HRESULT CoIControlObject::FireForResult(int event, VARIANT* result, int32_t argument, const char* text)
{
    CGWnd* control = GetWindow();
    CGWnd* receiver = control && IsLiveObject(control->m_ownerForm) ? control->m_ownerForm : nullptr;
    if (!receiver)
        return S_FALSE;
    // An event that does not run leaves no result, not an earlier one.
    receiver->m_eventResult.Clear();
    // A text takes precedence over the number. A negative argument means there is none, which is
    // how the short overload, passing -1 and null, reaches the plain event.
    if (text)
        FireTextEvent(receiver, event, control->GetWindowObject(), control->m_objectName.GetText(), text);
    else if (argument >= 0)
        FireEventArg1(receiver, event, control->GetWindowObject(), control->m_objectName.GetText(), argument);
    else
        FireWindowEvent(receiver, event, control);
    // The handler may have destroyed the form, so it is checked again before its event result is
    // read.
    if (IsLiveObject(receiver))
        EvalValueToVariant(&receiver->m_eventResult, result);
    return S_OK;
}
