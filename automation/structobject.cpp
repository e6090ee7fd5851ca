// The struct object: named values in the object's own variables, the
// count of names added, and its copy.
#include "automation/structobject.h"

#include <string>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/variantout.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "script/variables.h"

namespace {

// Fixed ids stay below kDynamicBase, which is how InvokeMember tells them from named values. A
// value that shares one of these names is reached only through value("count"), never as a
// property.
const DispatchName kStructNames[] = {
    {"count", 900}, {"value", 901}, {"add", 1500}, {"clear", 1501}, {"copy", 1502},
};

// Bytes a name is made of: Latin and Cyrillic letters (Ё and ё too),
// digits and # . @ _.
bool IsNameByte(unsigned char c)
{
    // The upper ranges are Windows-1251: 0xC0 and above are the letters А to я, with Ё and ё apart
    // at 0xA8 and 0xB8. The byte must come in unsigned, since a negative char would fail the 0xC0
    // test.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 || c == 0xB8 ||
           (c >= '0' && c <= '9') || c == '#' || c == '.' || c == '@' || c == '_';
}

}  // namespace

CoIStruct::CoIStruct()
{
    m_classIID = IID_IStruct;
}

bool CoIStruct::Answers(REFIID iid) const
{
    return iid == IID_IStruct;
}

CoIStruct* StructOfObject(IDispatch* object)
{
    void* answered = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IStruct, &answered)) || !answered)
        return nullptr;
    // The void pointer holds an IDispatch, so it has to become that type first; casting it
    // straight to CoIStruct would skip the pointer adjustment between base and derived class.
    return static_cast<CoIStruct*>(static_cast<IObject*>(static_cast<IDispatch*>(answered)));
}

HRESULT CoIStruct::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        if (FindOwnDispatchIds(kStructNames, names, count, ids))
            return S_OK;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        // Any other name is a named value, the base members' names too.
        const int32_t index = AddDynamicName(AnsiFromBSTR(names[0]).c_str());
        // Only the first name gets an id here; the others keep DISPID_UNKNOWN.
        if (index < 0)
            return DISP_E_UNKNOWNNAME;
        ids[0] = kDynamicBase + index;
        return S_OK;
    } catch (...) {
        return E_INVALIDARG;
    }
}

bool CoIStruct::AddNamedValue(const char* name, const CEvalValue& value)
{
    if (!name || !*name || !SetVariable(name, value))
        return false;
    ++m_count;
    return true;
}

// Splits the text at each byte that is not a name byte. "a, b;a" sets a, b and a again, so the
// count grows by 3 while two values are held, and a value already held is overwritten with an
// empty one.
void CoIStruct::AddNames(const char* text)
{
    std::string name;
    const CEvalValue empty;
    for (const char* p = text;; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c && IsNameByte(c)) {
            name.push_back(static_cast<char>(c));
            continue;
        }
        if (!name.empty()) {
            SetVariable(name.c_str(), empty);
            ++m_count;  // a name held already counts again
            name.clear();
        }
        // The end is tested after the flush, so a name that runs up to the terminator is still
        // added.
        if (!c)
            break;
    }
}

void CoIStruct::Clear()
{
    GetVariables()->Reset();
    m_count = 0;
}

HRESULT CoIStruct::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Named values leave before the arguments are reversed, so IObject gets them in the order they
    // came.
    if (id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    if ((flags & DISPATCH_PROPERTYPUT) && !PutValueOf(params))
        return SetError(E_INVALIDARG);
    SetError(S_OK);
    switch (id) {
    case 900:
        if (flags & DISPATCH_PROPERTYGET)
            SetVariantLong(result, m_count);
        return S_OK;
    case 901: return Value(flags, params, result);
    case 1500:
        if (params->cArgs < 1 || params->rgvarg[0].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        AddNames(AnsiFromBSTR(params->rgvarg[0].bstrVal).c_str());
        SetVariantBool(result, false);
        return S_OK;
    case 1501: Clear(); return S_OK;
    case 1502: return Copy(result);
    default: return S_OK;
    }
}

HRESULT CoIStruct::Value(WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (flags & DISPATCH_PROPERTYPUT) {
        // The name is the one argument beside the put's value.
        const VARIANT* value = PutValueOf(params);
        if (params->cArgs != 2)
            return SetError(E_INVALIDARG);
        // The name is whichever of the two arguments is not the put's value: if the value is at 0,
        // the name is at 1. A put here does not change the count.
        const UINT at = &params->rgvarg[0] == value ? 1 : 0;
        const VARIANT& name = params->rgvarg[at];
        if (name.vt != VT_BSTR || !name.bstrVal)
            return SetError(E_INVALIDARG);
        CEvalValue stored;
        EvalValueFromVariant(&stored, value);
        if (!SetVariable(AnsiFromBSTR(name.bstrVal).c_str(), stored))
            return SetError(E_INVALIDARG);
        return S_OK;
    }
    if (params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    CEvalValue value;
    // An unknown name is no error: the result stays as it was and the call succeeds.
    if (GetVariable(AnsiFromBSTR(params->rgvarg[0].bstrVal).c_str(), &value))
        EvalValueToVariant(&value, result);
    return S_OK;
}

HRESULT CoIStruct::Copy(VARIANT* result)
{
    void* made = nullptr;
    if (FAILED(ObjectFactory(IID_IStruct, &made)) || !made)
        return S_FALSE;
    auto* copy = static_cast<CoIStruct*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    for (const CEvalValue* value : GetVariables()->ListValues()) {
        const CString* name = value->GetName();
        if (!name)
            continue;
        // AddNames is used for its counting; the value it leaves is empty, so the real one is set
        // right after.
        copy->AddNames(name->GetText());
        copy->SetVariable(name->GetText(), *value);
    }
    // Only a struct whose every value was counted copies whole.
    if (copy->GetCount() != m_count) {
        // After adding "a b a" the count is 3 but the list yields two values, so the copy counts 2
        // and is given up. A value set without being counted also makes the numbers differ.
        copy->Release();
        return S_FALSE;
    }
    VariantClear(result);
    result->vt = VT_DISPATCH;
    // The reference from the factory passes to the result, so there is no Release on this path.
    result->pdispVal = copy;
    return S_OK;
}
