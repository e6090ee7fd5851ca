/*
 * Prepares the arguments of an Invoke call and looks up member names in per-class tables.
 * Automation passes arguments last first; ReverseVariantArgs turns them round in the caller's own
 * arrays, so a second call would undo the first. The other argument helpers read the arrays in
 * whatever order they find them, so a member must reverse before it relies on positions.
 */
#include "automation/dispargs.h"

#include <algorithm>
#include <cstring>

#include "core/text/charclass.h"
#include "core/text/textutil.h"

void ReverseVariantArgs(DISPPARAMS* params)
{
    if (!params)
        return;
    if (params->rgvarg && params->cArgs > 1)
        std::reverse(params->rgvarg, params->rgvarg + params->cArgs);
    if (params->rgdispidNamedArgs && params->cNamedArgs > 1)
        std::reverse(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
}

void ListNamedArgs(const DISPPARAMS* params, int32_t maximum, int32_t* positions, int32_t* count)
{
    *count = 0;
    if (!params || !params->rgdispidNamedArgs || maximum <= 0)
        return;
    for (UINT i = 0; i < params->cNamedArgs && *count < maximum; ++i)
        if (params->rgdispidNamedArgs[i] != DISPID_PROPERTYPUT)
            positions[(*count)++] = static_cast<int32_t>(i);
}

bool CheckArgTypes(const DISPPARAMS* params, int32_t n, const VARTYPE* types)
{
    // Widening the count to 64 bits keeps a negative n negative, so it passes instead of becoming
    // a huge unsigned number. Past ten arguments only the count is checked.
    if (!params || static_cast<int64_t>(params->cArgs) < n)
        return false;
    for (int32_t k = 0; k < std::min(n, 10); ++k)
        if (params->rgvarg[k].vt != types[k])
            return false;
    return true;
}

const VARIANT* PutValueOf(const DISPPARAMS* params)
{
    for (UINT i = 0; params && params->rgdispidNamedArgs && i < params->cNamedArgs; ++i)
        if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT)
            return i < params->cArgs ? &params->rgvarg[i] : nullptr;
    return nullptr;
}

DISPID FindDispatchName(const DispatchName* table, size_t count, const char* name)
{
    if (!name)
        return DISPID_UNKNOWN;
    // The first letter and the length rule out most entries before the
    // full comparison.
    const size_t length = std::strlen(name);
    const auto first = static_cast<unsigned char>(name[0]);
    for (size_t i = 0; i < count; ++i) {
        const char* entry = table[i].name;
        // Equal lengths turn the prefix test into a full match, so "text" can't match a longer
        // entry that begins with it.
        if (SameCharNoCase(static_cast<unsigned char>(entry[0]), first) && std::strlen(entry) == length &&
            StrStartsNoCase(entry, name))
            return table[i].id;
    }
    return DISPID_UNKNOWN;
}

bool FindOwnDispatchIds(const DispatchName* table, size_t count, LPOLESTR* names, UINT nameCount, DISPID* ids)
{
    // Callers must pass at least one name and room for one id: both are used whatever nameCount
    // says.
    const DISPID own = FindDispatchName(table, count, AnsiFromBSTR(names[0]).c_str());
    if (own == DISPID_UNKNOWN)
        return false;
    for (UINT i = 0; i < nameCount; ++i)
        ids[i] = DISPID_UNKNOWN;
    ids[0] = own;
    return true;
}
