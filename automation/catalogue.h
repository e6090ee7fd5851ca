// The member catalogue: the automation model's description of the
// interfaces scripts drive. For each interface, records of its properties
// and of its methods (the base object's first, then the window object's
// shared ones for window-like interfaces, then the interface's own), each
// member with its dispid, name, value type, the interface of a returned
// object and its parameters. It serves introspection (the debugger's value
// tree); names are resolved and members called by each class's own tables.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ole/oleauto.h"

struct ITypeInfo;

struct MemberCatalogueParam {
    const char* name;
    VARTYPE type;
};

struct MemberCatalogueEntry {
    static constexpr int32_t kMaxParams = 15;

    DISPID dispid;
    const char* name;
    VARTYPE type;  // VT_EMPTY: a method without a result
    IID returned;  // of a VT_DISPATCH value; all zero otherwise
    int32_t kind;  // 1 property, 2 method
    int32_t paramCount;
    MemberCatalogueParam params[kMaxParams];
};

struct MemberCatalogueRecord {
    const MemberCatalogueEntry* members;  // shared, never owned
    IID iid;
    int32_t count;
    int32_t kind;
};

constexpr int32_t kMemberCatalogueRecords = 97;
// Kinds, and the bits of a kind mask asking for them.
constexpr int32_t kCatalogueProperties = 1;
constexpr int32_t kCatalogueMethods = 2;

// The records in listing order.
const MemberCatalogueRecord* MemberCatalogue();

// The entries of the records of the interface and of the base object whose
// kind the mask asks for, base first. A null buffer: their number (the
// capacity is not looked at); else at most `capacity` of them copied, and
// how many. A null identifier lists nothing.
int32_t ListCatalogue(const IID* iid, MemberCatalogueEntry* buffer, int32_t capacity, int32_t kinds);

// The window object's shared properties (kind 1) or methods (kind 2).
const MemberCatalogueEntry* WindowCatalogueTable(int32_t kind, int32_t* count);

// The name, "[", a letter per parameter ("n" VT_I4, "s" VT_BSTR, "x" any
// other) separated by ",", and "]": how the debugger shows an indexed
// property.
std::string CatalogueSignature(const MemberCatalogueEntry& entry);

// Type information listing the interface's catalogued members: properties
// as property-get functions (with their index count; an indexed one
// documented by its signature), methods as functions. One reference for the caller; null when out of memory.
ITypeInfo* CreateCatalogueTypeInfo(const IID& iid);
