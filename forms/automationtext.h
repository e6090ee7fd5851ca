// Small pieces the automation objects of forms share: texts as automation
// strings, the type information lookup and the error texts of result codes.
#pragma once

#include "core/text/cstring.h"
#include "platform/ole/oleauto.h"

// A code page 1251 text as a new BSTR (null: an empty one); E_POINTER
// without an output, E_OUTOFMEMORY when no string could be made.
HRESULT AnsiToBstr(BSTR* out, const char* text);
// The type information of an interface from the host's type library. No
// executable here carries one: the loader's failure is returned
// (TYPE_E_CANTLOADLIBRARY); E_INVALIDARG without an output.
HRESULT GetFormsTypeInfo(ITypeInfo** out, REFIID iid);
// Stores the code and its description: the fixed texts of the common
// codes; any other code takes `ownText` when it is not blank, else
// "Сообщение об ошибке: " and the system's text of the code. Answers the
// code.
HRESULT HresultToText(HRESULT hr, const char* ownText, HRESULT* code, CString* description);
