// The automation half of the platform's object model: VARIANTs, BSTRs,
// SAFEARRAYs, IDispatch with GetIDsOfNames/Invoke, the thread's error
// information and the dispatch result codes. IUnknown, GUIDs and the common
// result codes are in platform/kernel/stream.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/stream.h"

// ---- Result codes of automation ----

#define DISP_E_UNKNOWNINTERFACE MakeHResult(0x80020001u)
#define DISP_E_MEMBERNOTFOUND MakeHResult(0x80020003u)
#define DISP_E_PARAMNOTFOUND MakeHResult(0x80020004u)
#define DISP_E_TYPEMISMATCH MakeHResult(0x80020005u)
#define DISP_E_UNKNOWNNAME MakeHResult(0x80020006u)
#define DISP_E_NONAMEDARGS MakeHResult(0x80020007u)
#define DISP_E_BADVARTYPE MakeHResult(0x80020008u)
#define DISP_E_EXCEPTION MakeHResult(0x80020009u)
#define DISP_E_OVERFLOW MakeHResult(0x8002000Au)
#define DISP_E_BADINDEX MakeHResult(0x8002000Bu)
#define DISP_E_UNKNOWNLCID MakeHResult(0x8002000Cu)
#define DISP_E_ARRAYISLOCKED MakeHResult(0x8002000Du)
#define DISP_E_BADPARAMCOUNT MakeHResult(0x8002000Eu)
#define DISP_E_PARAMNOTOPTIONAL MakeHResult(0x8002000Fu)
#define CLASS_E_NOAGGREGATION MakeHResult(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE MakeHResult(0x80040111u)
#define REGDB_E_CLASSNOTREG MakeHResult(0x80040154u)
#define CO_E_NOTINITIALIZED MakeHResult(0x800401F0u)
#define CO_E_CLASSSTRING MakeHResult(0x800401F3u)
#define CO_E_DLLNOTFOUND MakeHResult(0x800401F8u)
#define CO_E_ERRORINDLL MakeHResult(0x800401F9u)
#define OLE_E_BLANK MakeHResult(0x80040007u)
#define OLE_E_INVALIDHWND MakeHResult(0x8004000Fu)
#define TYPE_E_CANTLOADLIBRARY MakeHResult(0x80029C4Au)

// ---- Types ----

using BSTR = WCHAR*;
using LPOLESTR = WCHAR*;
using DISPID = int32_t;
using LCID = DWORD;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;
using SCODE = int32_t;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u

#define DISPATCH_METHOD 1u
#define DISPATCH_PROPERTYGET 2u
#define DISPATCH_PROPERTYPUT 4u
#define DISPATCH_PROPERTYPUTREF 8u

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_ALL 0x17u

// A fixed-point number of 96 bits with a scale and a sign (0x80 negative).
struct DECIMAL {
    uint16_t wReserved;
    uint8_t scale;
    uint8_t sign;
    uint32_t Hi32;
    uint64_t Lo64;
};

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// An array of cDims dimensions; rgsabound holds cDims bounds, the first
// being the rightmost (slowest-changing) dimension as on the original.
struct SAFEARRAY {
    uint16_t cDims;
    uint16_t fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    VARTYPE vt;
    SAFEARRAYBOUND rgsabound[1];
};

struct IDispatch;
struct ITypeInfo;  // platform/ole/typeinfo.h

struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int64_t llVal;
        LONG lVal;
        uint8_t bVal;
        int16_t iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        char cVal;
        uint16_t uiVal;
        ULONG ulVal;
        uint8_t* pbVal;
        int16_t* piVal;
        LONG* plVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        char* pcVal;
        void* byref;
        DECIMAL decVal;
    };
};
using VARIANTARG = VARIANT;

struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    uint16_t wCode;
    uint16_t wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

extern const IID IID_NULL;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
extern const IID IID_IErrorInfo;

// ---- Interfaces ----

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    // The object's type information (platform/ole/typeinfo.h), one
    // reference for the caller; E_NOTIMPL from an object without any
    // (GetTypeInfoCount answers 0 then).
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    // rgvarg[0] holds the last positional argument; named arguments come
    // first in rgvarg, their ids in rgdispidNamedArgs.
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;

protected:
    ~IErrorInfo() = default;
};

// ---- BSTR ----

// Length-prefixed UTF-16 texts; null is the empty text.
BSTR SysAllocString(const WCHAR* text);
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
// Code page 1251 text to a new BSTR, and a BSTR's text in code page 1251
// (characters the code page lacks become '?'); null or empty input gives
// an empty result.
BSTR SysAllocStringFromAnsi(const char* text);
std::string AnsiFromBSTR(const WCHAR* text);

// ---- VARIANT ----

void VariantInit(VARIANT* v);
// Frees what the VARIANT owns (BSTR, interface reference, SAFEARRAY; not
// what a by-reference VARIANT points at) and makes it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
HRESULT VarR8FromDec(const DECIMAL* in, double* out);

// ---- SAFEARRAY ----

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
// dim is 1-based, as on the original.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

// ---- The thread's error information ----

// Takes a reference to info (null clears); GetErrorInfo hands the
// thread's object over to the caller (S_FALSE and null when none).
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info);
// A new error information object holding a description (code page 1251).
IErrorInfo* CreateErrorInfoText(const char* description, const char* source = nullptr);

// The system's text for a result code: the Win32 text of a FACILITY_WIN32
// code, the texts of the object model's own codes; empty when unknown.
// Line breaks are kept as FormatMessageA gives them.
std::string SystemTextOfResult(HRESULT hr);
