// Functions written in the language: a function declared in a script with
// FUNCTION, or read from the database (script/userfunctions.h), and the
// lists that hold them by name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"

class CEvalProgram;
class CEvalValue;
class CVariableDict;

// A function declared in a script with FUNCTION: its declaration and a
// copy of its compiled body.
class CLeanFunction;
// Deletes a lean form where its type is known.
struct CLeanFunctionDelete {
    void operator()(CLeanFunction* lean) const;
};
class CLeanValueFunction;
struct CLeanValueFunctionDelete {
    void operator()(CLeanValueFunction* lean) const;
};

struct CScriptFunction {
    CString name;                        // upper-case
    CString declaration;                 // trimmed
    std::vector<CString> params;         // upper-case parameter names
    bool errorNamedParam = false;        // a parameter's name begins with '_' (as the error variables' do)
    bool local = false;                  // LOCAL: runs in the caller's variables
    bool loaded = false;                 // read from the database (read again on reload)
    CString exportName;                  // the name as written (a library's export)
    CString library;                     // "IN library": an external function
    std::unique_ptr<CEvalProgram> body;  // null until compiled
    CVariableDict* callScope = nullptr;  // variables of the call in progress
    CString sourceText;                  // the text the body was compiled from
    int32_t activeCalls = 0;             // calls in progress (a busy body is kept)
    // Scopes of finished calls holding just the (cleared) parameters, one
    // per depth of recursion (null when none is kept), for the next call at
    // that depth: the body run there then finds the same variables again
    // and keeps its lookups.
    std::vector<std::unique_ptr<CVariableDict>> spareScopes;
    // The parameter values of each spare scope, in parameter order
    // (params.size() of them per depth); not owned.
    std::vector<CEvalValue*> spareParams;
    // Copies of body for calls made while it runs (recursion), one per
    // depth, so that each depth keeps its own token caches.
    std::vector<std::unique_ptr<CEvalProgram>> nestedBodies;
    // The body compiled for a frame of numbers (see CLeanFunction), made
    // on the first direct call; being made while leanBuilding.
    std::unique_ptr<CLeanFunction, CLeanFunctionDelete> lean;
    bool leanBuilding = false;
    // The body compiled for a frame of values (see CLeanValueFunction),
    // made on the first direct call the frame of numbers cannot take.
    std::unique_ptr<CLeanValueFunction, CLeanValueFunctionDelete> leanValue;
    bool leanValueBuilding = false;

    CScriptFunction();
    ~CScriptFunction();
    CScriptFunction(const CScriptFunction&) = delete;
    CScriptFunction& operator=(const CScriptFunction&) = delete;
    // Parses "[LOCAL|NATIVE] NAME(a, b TYPE, ...) [IN library]"; false for
    // a malformed header or a type word outside INT, LONG, FLOAT, DOUBLE
    // and STRING.
    bool ParseDeclaration(const char* text);
};

// Functions by name (ignoring case), owned. A function replaced or removed
// while calls of it are in progress is kept aside until they have ended
// (the next replacement deletes those whose calls ended).
class CScriptFunctionList {
public:
    CScriptFunctionList();
    ~CScriptFunctionList();
    CScriptFunctionList(const CScriptFunctionList&) = delete;
    CScriptFunctionList& operator=(const CScriptFunctionList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    CScriptFunction* At(int32_t index) const { return m_items[static_cast<size_t>(index)].get(); }
    // Index of the function of that name, else -1.
    int32_t IndexOf(const char* name) const;
    CScriptFunction* Find(const char* name) const
    {
        const int32_t index = IndexOf(name);
        return index < 0 ? nullptr : At(index);
    }
    // Puts the function in place of the one of the same name (set aside)
    // or appends it; true when it replaced one.
    bool Put(std::unique_ptr<CScriptFunction> function);
    // Replaces the function at the index (set aside).
    void ReplaceAt(int32_t index, std::unique_ptr<CScriptFunction> function);
    // Removes the function at the index (set aside).
    void RemoveAt(int32_t index);
    // Deletes every function, those set aside too.
    void Clear();

private:
    void Retire(std::unique_ptr<CScriptFunction> function);

    std::vector<std::unique_ptr<CScriptFunction>> m_items;
    std::vector<std::unique_ptr<CScriptFunction>> m_retired;  // replaced while running
};
