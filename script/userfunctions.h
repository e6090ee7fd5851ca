// The evaluator's library of user functions read from the database:
// blankovar_functions by name, and function libraries (sprfunctionslib,
// specfunctionslib) for names of the form ALIAS.NAME. Call tokens keep the
// function they called together with the library's generation; every
// replacement of a function (a new declaration, a reload that changed it,
// a function that went away) moves the generation on, so no token calls a
// function that is gone.
#pragma once

#include <cstdint>
#include <vector>

#include <memory>

#include "core/text/cstring.h"
#include "script/scriptfunction.h"

class CDatabase;

class CUserFunctionLibrary {
public:
    CUserFunctionLibrary() = default;
    CUserFunctionLibrary(const CUserFunctionLibrary&) = delete;
    CUserFunctionLibrary& operator=(const CUserFunctionLibrary&) = delete;

    // The function of that name (ignoring case), read from the database
    // when not held yet; with reload a held function is read again (and
    // dropped when its row is gone). Null when the database has none.
    CScriptFunction* FindOrLoad(const char* name, bool reload, CDatabase* database);
    // Puts the function in place of one of the same name, or appends it.
    void Add(std::unique_ptr<CScriptFunction> function);
    // A function of a report template made of its declaration, body and
    // optional library; false when the declaration names no function.
    bool AddLocalFunction(const char* declaration, const char* body, const char* library);
    uint32_t GetGeneration() const { return m_generation; }
    // Tells the call tokens that a function they may hold went away.
    void Bump() { ++m_generation; }
    int32_t GetCount() const { return m_functions.Count(); }

    // Reads the declaration and body of a function from the database into
    // a new record (null when there is none).
    static std::unique_ptr<CScriptFunction> Load(const char* name, CDatabase* database);

private:
    CScriptFunctionList m_functions;
    uint32_t m_generation = 1;
};
