// CScriptDepo: the event and method scripts of the forms engine (table
// scriptdepository), found along an object's chain of parents (nearest
// definition first), cached under owner + "::" + name without regard to
// case, and run in an evaluator with their arguments bound as locals.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/textcache.h"

class CDataSource;
class CEvalValue;
class CEvaluate;
class CMetaData;

struct ScriptRecord {
    CString text;
    std::vector<CString> parameters;
};

// An argument of RunScript: a name (empty for an unnamed one) and a value
// (null: the entry carries none).
struct ScriptArgument {
    CString name;
    const CEvalValue* value = nullptr;
};
using ScriptArguments = std::vector<ScriptArgument>;

class CScriptDepo : public CObject {
public:
    CScriptDepo(CMetaData* metadata, CDataSource* source, const char* branch);
    ~CScriptDepo() override;
    CScriptDepo(const CScriptDepo&) = delete;
    CScriptDepo& operator=(const CScriptDepo&) = delete;

    // The cached script of the owner or, unless thisOwnerOnly, of the
    // nearest parent that has one; null otherwise.
    ScriptRecord* FindScript(const char* owner, const char* name, bool thisOwnerOnly);
    // Reads the script from the table, starting at the owner's parent; a
    // script found nowhere is cached empty at the root-most key tried.
    // Null without a data source or when a query fails (nothing cached).
    ScriptRecord* LoadScript(const char* owner, const char* name);
    ScriptRecord* FindOrLoadScript(const char* owner, const char* name);
    // Caches a script under owner + "::" + name; null when that key is
    // cached already (the first stays) or memory runs out.
    ScriptRecord* AddScript(const char* owner, const char* name, const char* text, const char* parameters);
    // Drops every script cached under key + "::".
    void RemoveScripts(const char* key);

    // Runs the script with the evaluator's state saved and restored: true
    // when a blank script was found or the script ran without error. With
    // a named list the declared parameters start as logical false, named
    // entries set their variable, unnamed ones and then the extra entries
    // take the declared parameters in order; an extra value without a
    // parameter left fails before anything runs.
    bool RunScript(const char* owner, const char* name, CEvaluate* evaluator, const ScriptArguments* named,
                   CEvalValue* result, const ScriptArguments* extra);

private:
    CString ParentOf(const CString& key);

    CTextKeyCache m_cache;
    CMetaData* m_metadata = nullptr;
    CDataSource* m_source = nullptr;
    CString m_branch;
};
