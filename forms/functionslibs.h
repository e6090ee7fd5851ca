// Function libraries of scripts (tables sprfunctionslib and
// specfunctionslib): the names of a library's functions, read once, and
// the set of libraries that scripts have loaded. A library is named by its
// alias, the name under which the evaluator calls its functions
// (ALIAS.NAME), so a name listed here is one a call can reach.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/textcache.h"

class CDataSource;

class CFunctionsLib : public CObject {
public:
    // Reads the function names; a failed query leaves the library empty.
    CFunctionsLib(CDataSource* source, const CString& branch, const char* name);
    ~CFunctionsLib() override = default;
    CFunctionsLib(const CFunctionsLib&) = delete;
    CFunctionsLib& operator=(const CFunctionsLib&) = delete;

    bool IsNamed(const char* text) const;
    bool HasFunction(const char* name) const;
    const CString& GetName() const { return m_name; }
    int32_t GetFunctionCount() const { return m_functions.GetCount(); }

private:
    CString m_name;
    CTextKeyCache m_functions{nullptr};
};

class CFunctionsLibs : public CObject {
public:
    CFunctionsLibs(CDataSource* source, const char* branch);
    ~CFunctionsLibs() override;
    CFunctionsLibs(const CFunctionsLibs&) = delete;
    CFunctionsLibs& operator=(const CFunctionsLibs&) = delete;

    // The library of that name, read once; with reload read again in its
    // place. True when the library exists afterwards (an empty one counts).
    bool LoadLibrary(const char* name, bool reload);
    // Whether the library lists the function; with loadIfMissing a missing
    // library is added, and one without the function read again first.
    bool HasFunction(const char* library, const char* function, bool loadIfMissing);
    // Reads a library and appends it; null when memory runs out.
    CFunctionsLib* AddLibrary(const char* name);
    int32_t GetCount() const { return static_cast<int32_t>(m_libraries.size()); }
    CFunctionsLib* GetAt(int32_t i) const;
    // Moves on whenever a library is added or read again, so that what
    // was worked out from the lists can tell it may be stale.
    uint32_t GetGeneration() const { return m_generation; }

private:
    int32_t IndexOf(const char* name) const;
    bool Reload(int32_t index);

    std::vector<CFunctionsLib*> m_libraries;
    CDataSource* m_source = nullptr;
    CString m_branch;
    uint32_t m_generation = 0;
};
