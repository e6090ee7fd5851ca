// Small helpers on DISPPARAMS that every Invoke of the object model uses,
// the texts of the result codes its objects record, and the conversion of
// code page 1251 texts to automation strings.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/ole/oleauto.h"

// Result codes of the object model that the platform layer lacks.
#ifndef OLE_E_BLANK
#define OLE_E_BLANK MakeHResult(0x80040007u)
#endif
#ifndef OLE_E_INVALIDHWND
#define OLE_E_INVALIDHWND MakeHResult(0x8004000Fu)
#endif
#ifndef TYPE_E_CANTLOADLIBRARY
#define TYPE_E_CANTLOADLIBRARY MakeHResult(0x80029C4Au)
#endif

// Reverses in place the cArgs arguments and, separately, the cNamedArgs
// named-argument ids; nothing for null.
void ReverseVariantArgs(DISPPARAMS* params);
// The positions (increasing) of the named arguments other than
// DISPID_PROPERTYPUT, at most `maximum` of them; *count their number.
void ListNamedArgs(const DISPPARAMS* params, int32_t maximum, int32_t* positions, int32_t* count);
// True when at least n arguments are given and argument k (rgvarg[k - 1],
// after ReverseVariantArgs) has type types[k - 1] for k up to n (at most
// 10); extra arguments are allowed.
bool CheckArgTypes(const DISPPARAMS* params, int32_t n, const VARTYPE* types);

// The description an object records for a result code: the fixed texts of
// S_OK, DISP_E_EXCEPTION, OLE_E_BLANK, OLE_E_INVALIDHWND, E_OUTOFMEMORY and
// E_INVALIDARG; else the given text when not blank; else the system's text.
CString ResultDescription(HRESULT hr, const char* text);
// A new automation string of a code page 1251 text (null gives an empty
// one); E_OUTOFMEMORY when it cannot be made.
HRESULT AnsiToBstr(const char* text, BSTR* out);
