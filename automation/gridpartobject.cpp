#include "automation/gridpartobject.h"

#include "automation/dispargs.h"
#include "core/base/object.h"
#include "core/text/textutil.h"
#include "forms/grid/gridctrl.h"

CGridCtrl* CoIGridPart::LiveGrid() const
{
    return m_grid && IsLiveObject(m_grid) ? m_grid : nullptr;
}

HRESULT CoIGridPart::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if ((id >= 0 && id <= 11) || id >= kDynamicBase)
        return IObject::InvokeMember(id, flags, params, result);
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    const VARIANT* value = nullptr;
    if (flags & DISPATCH_PROPERTYPUT) {
        value = PutValueOf(params);
        if (!value)
            return SetError(E_INVALIDARG);
    }
    if (!Bind())
        return SetError(0x80040007);
    SetError(S_OK);
    return InvokePart(id & 0xFFFF, value, params, result);
}

void CoIGridPart::IndexArguments(const DISPPARAMS* params, const VARIANT* value, const VARIANT** out, int32_t* count)
{
    *count = 0;
    for (UINT i = 0; i < params->cArgs; ++i) {
        if (&params->rgvarg[i] == value)
            continue;
        if (*count < 2)
            out[*count] = &params->rgvarg[i];
        ++*count;
    }
}

int32_t GridCellTypeOfName(const char* name)
{
    static const struct {
        const char* name;
        int32_t type;
    } kTypes[] = {{"TEXTBOX", 16}, {"IMAGETEXTBOX", 32}, {"IMAGE", 48}, {"SELECTBOX", 64}};
    for (const auto& entry : kTypes)
        if (SameTextNoCase(name, entry.name))
            return entry.type;
    return -1;
}

int32_t GridStretchOfName(const char* name)
{
    static const char* const kModes[] = {"clip", "isometric", "stretch"};
    for (int32_t i = 0; i < 3; ++i)
        if (SameTextNoCase(name, kModes[i]))
            return i;
    return -1;
}
