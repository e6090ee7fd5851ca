// Type information of automation objects in the least form its users
// need: one interface's members, properties as variable descriptions and
// methods and property accessors as function descriptions, with their
// names. An object answers it from IDispatch::GetTypeInfo; the table-built
// type information below serves objects that list their members.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ole/oleauto.h"

using MEMBERID = DISPID;
#define MEMBERID_NIL DISPID_UNKNOWN

enum INVOKEKIND : int32_t {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};
enum TYPEKIND : int32_t { TKIND_DISPATCH = 4 };
enum FUNCKIND : int32_t { FUNC_DISPATCH = 4 };
enum VARKIND : int32_t { VAR_DISPATCH = 3 };

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    uint16_t cFuncs;
    uint16_t cVars;
};

struct FUNCDESC {
    MEMBERID memid;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    int16_t cParams;
    VARTYPE vtReturn;
};

struct VARDESC {
    MEMBERID memid;
    VARKIND varkind;
    VARTYPE vt;
};

extern const IID IID_ITypeInfo;

struct ITypeInfo : IUnknown {
    // The descriptions are the type information's until given back with
    // the matching Release call.
    virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** desc) = 0;
    // The member's name (a new BSTR; null output pointers are skipped);
    // TYPE_E_ELEMENTNOTFOUND for an unknown id.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
    virtual void ReleaseVarDesc(VARDESC* desc) = 0;

protected:
    ~ITypeInfo() = default;
};

#define TYPE_E_ELEMENTNOTFOUND MakeHResult(0x8002802Bu)

// One member of a table-built type information: a property held as a
// variable, or a function of the given kind with its parameter count.
struct TypeMember {
    const char* name;  // code page 1251
    MEMBERID id;
    bool variable;
    INVOKEKIND kind;
    int16_t params;
    VARTYPE type;
    // The member's documentation text (GetDocumentation's doc); null: none.
    const char* doc = nullptr;
};

// Type information of a dispatch interface with these members (copied),
// one reference for the caller.
ITypeInfo* CreateTableTypeInfo(const TypeMember* members, size_t count);

// The names (code page 1251) of the members an object reads as properties,
// in the type information's order: its variables, then its property-get
// functions (an indexed one among them fails when read without its
// indexes). Fails with the object's answer when it gives no type
// information.
HRESULT ReadablePropertyNames(IDispatch* dispatch, std::vector<std::string>* names);

// A property an object lists as readable: its name, and for one that takes
// indexes (a property-get function with parameters) its documentation
// text, else the name with "[]" (it cannot be read without them).
struct ReadableProperty {
    std::string name;
    std::string indexedSignature;  // empty: read it by name
};
HRESULT ListReadableProperties(IDispatch* dispatch, std::vector<ReadableProperty>* properties);
