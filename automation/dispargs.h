// Small helpers on DISPPARAMS that every Invoke of the object model uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/cstring.h"
#include "platform/ole/oleauto.h"

// Reverses in place the cArgs arguments and, separately, the cNamedArgs
// named-argument ids; nothing for null.
void ReverseVariantArgs(DISPPARAMS* params);
// The positions (increasing) of the named arguments other than
// DISPID_PROPERTYPUT, at most `maximum` of them; *count their number.
void ListNamedArgs(const DISPPARAMS* params, int32_t maximum, int32_t* positions, int32_t* count);
// One entry of a class's table of member names.
struct DispatchName {
    const char* name;
    DISPID id;
};
// The id of the name in the table (compared without regard to case);
// DISPID_UNKNOWN when it is not there.
DISPID FindDispatchName(const DispatchName* table, size_t count, const char* name);
template <size_t N>
DISPID FindDispatchName(const DispatchName (&table)[N], const char* name)
{
    return FindDispatchName(table, N, name);
}
// GetIDsOfNames over a class's own table: when the first name is there,
// ids[0] is its id, the argument names are unknown and the answer is true;
// false (ids untouched) when it is not there.
bool FindOwnDispatchIds(const DispatchName* table, size_t count, LPOLESTR* names, UINT nameCount, DISPID* ids);
template <size_t N>
bool FindOwnDispatchIds(const DispatchName (&table)[N], LPOLESTR* names, UINT nameCount, DISPID* ids)
{
    return FindOwnDispatchIds(table, N, names, nameCount, ids);
}
// The value of a put: the argument named DISPID_PROPERTYPUT; null when
// none is named or the name points past the arguments.
const VARIANT* PutValueOf(const DISPPARAMS* params);
// True when at least n arguments are given and argument k (rgvarg[k - 1],
// after ReverseVariantArgs) has type types[k - 1] for k up to n (at most
// 10); extra arguments are allowed.
bool CheckArgTypes(const DISPPARAMS* params, int32_t n, const VARTYPE* types);
