/*
 * Finds a script by walking from an object up its parents, keeps it in a cache and runs it with
 * its arguments bound as local variables. RunScript goes through FindOrLoadScript, which tries the
 * cache along the whole chain before LoadScript queries the table. Both walks take the next key
 * from the metadata's parentKey and stop at a key met twice. The cache owns the records, so a
 * returned pointer is good only until its entry is removed.
 */
#include "forms/scriptdepo.h"

#include <new>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/formsquery.h"
#include "forms/metadata.h"
#include "forms/namelist.h"
#include "script/evaluate.h"
#include "script/variables.h"

namespace {

const char kScriptModule[] = "CScriptDepo";

CString ScriptKey(const char* owner, const char* name)
{
    CString key = owner;
    key += "::";
    key += name;
    return key;
}

CString ScriptQuery(const CString& key, const char* name)
{
    CString sql = "SELECT script, parameters\t\t\t\t\t\t\tFROM scriptdepository\t\t\t\t\t\t\t\tWHERE objectid = '";
    sql += SqlLiteralText(key.GetText());
    sql += "' AND\t\t\t\t\tscriptname= '";
    sql += SqlLiteralText(name);
    sql += "'";
    return sql;
}

bool Blank(const char* text)
{
    return !text || CString(text).IsBlank();
}

void LogCycle(CDataSource* source, const CString& key)
{
    FormsLogError(source, kScriptModule, "Цикл в цепочке родителей объекта: " + key);
}

}  // namespace

CScriptDepo::CScriptDepo(CMetaData* metadata, CDataSource* source, const char* branch)
    : m_cache(DeleteCachedValue<ScriptRecord>),
      m_metadata(metadata),
      m_source(source),
      m_branch(branch ? branch : "")
{}

CScriptDepo::~CScriptDepo()
{
    m_cache.RemoveAll();
}

// An object without a record gives a blank key, which ends the walks just as the top of the chain
// does.
CString CScriptDepo::ParentOf(const CString& key)
{
    MetadataRecord* record = m_metadata ? m_metadata->GetObject(key.GetText()) : nullptr;
    return record ? record->parentKey : CString();
}

ScriptRecord* CScriptDepo::FindScript(const char* owner, const char* name, bool thisOwnerOnly)
{
    if (Blank(owner) || Blank(name))
        return nullptr;
    CKeyChainGuard guard;
    CString key = owner;
    for (;;) {
        if (!guard.Visit(key.GetText())) {
            LogCycle(m_source, key);
            return nullptr;
        }
        if (void* hit = m_cache.Find(ScriptKey(key.GetText(), name).GetText()))
            return static_cast<ScriptRecord*>(hit);
        // Leaving before ParentOf also means that no parent is loaded for a question about this
        // owner alone.
        if (thisOwnerOnly)
            return nullptr;
        key = ParentOf(key);
        if (key.IsBlank())
            return nullptr;
    }
}

ScriptRecord* CScriptDepo::LoadScript(const char* owner, const char* name)
{
    if (!m_source || Blank(owner) || Blank(name))
        return nullptr;
    CString found = owner;
    CKeyChainGuard guard;
    // A run-time instance's name keeps no scripts of its own: they are its
    // object's. A stored object (a form named as its object id, say) is
    // asked first for its own.
    const MetadataRecord* own = m_metadata ? m_metadata->GetObject(owner) : nullptr;
    CString key = owner;
    if (!own || own->instance) {
        // The owner is marked as visited although it is not queried, so a chain that leads back to
        // it is still caught.
        guard.Visit(owner);
        key = ParentOf(found);
    }
    CDataCursor rows;
    bool haveRow = false;
    while (!key.IsBlank() && !haveRow) {
        if (!guard.Visit(key.GetText())) {
            LogCycle(m_source, key);
            break;
        }
        rows.Close();
        // A failed query caches nothing, so a later call asks the table again.
        if (!FormsQuery(m_source, m_branch, ScriptQuery(key, name).GetText(), &rows))
            return nullptr;
        // The last key queried becomes the cache key. For FORM with parent BASE and the script
        // stored at BASE, the record goes under BASE::name, where FindScript reaches it from both.
        // If neither has it, an empty record at BASE spares later calls the queries.
        found = key;
        rows.Go(0);
        haveRow = !rows.IsEof();
        if (!haveRow)
            key = ParentOf(key);
    }
    CString text, parameters;
    if (haveRow) {
        text = rows.GetText(0);
        parameters = rows.GetText(1);
    }
    return AddScript(found.GetText(), name, text.GetText(), parameters.GetText());
}

ScriptRecord* CScriptDepo::FindOrLoadScript(const char* owner, const char* name)
{
    ScriptRecord* script = FindScript(owner, name, false);
    return script ? script : LoadScript(owner, name);
}

ScriptRecord* CScriptDepo::AddScript(const char* owner, const char* name, const char* text, const char* parameters)
{
    if (Blank(owner) || Blank(name))
        return nullptr;
    ScriptRecord* record = new (std::nothrow) ScriptRecord;
    if (!record)
        return nullptr;
    record->text = text ? text : "";
    record->parameters = ReadNameList(parameters);
    // The cache takes over the record only when Insert succeeds; a refused one must be deleted
    // here.
    if (!m_cache.Insert(ScriptKey(owner, name).GetText(), record)) {
        delete record;
        return nullptr;
    }
    return record;
}

void CScriptDepo::RemoveScripts(const char* key)
{
    if (Blank(key))
        return;
    // The prefix ends in the separator: for F1 it is F1::, which does not match the scripts of
    // F10.
    m_cache.RemovePrefix(ScriptKey(key, "").GetText());
}

bool CScriptDepo::RunScript(const char* owner, const char* name, CEvaluate* evaluator, const ScriptArguments* named,
                            CEvalValue* result, const ScriptArguments* extra)
{
    if (!evaluator)
        return false;
    ScriptRecord* script = FindOrLoadScript(owner, name);
    if (!script)
        return false;
    // Tested before any state is pushed, so a blank script succeeds and leaves result untouched.
    if (script->text.IsBlank())
        return true;
    if (!evaluator->PushState(true))
        return false;
    if (named) {
        CVariableDict* locals = evaluator->GetLocals();
        const std::vector<CString>& declared = script->parameters;
        CEvalValue no;
        no.SetLogical(0);
        // The defaults go in first, so that the entries below overwrite them.
        for (const CString& parameter : declared)
            locals->Set(parameter.GetText(), &no);
        size_t nextUnnamed = 0;
        for (const ScriptArgument& entry : *named) {
            // An entry without a value is skipped before nextUnnamed moves, so it uses up no
            // parameter.
            if (!entry.value)
                continue;
            if (!entry.name.IsEmpty()) {
                locals->Set(entry.name.GetText(), entry.value);
            } else if (nextUnnamed < declared.size()) {
                locals->Set(declared[nextUnnamed++].GetText(), entry.value);
            }
        }
        if (extra) {
            size_t position = nextUnnamed;
            for (const ScriptArgument& entry : *extra) {
                // Here an entry without a value does use up its place. With A, B and C declared,
                // one unnamed 5 and the extras null and 7, A is 5, B stays false and C is 7.
                const size_t slot = position++;
                if (!entry.value)
                    continue;
                if (slot >= declared.size()) {
                    // The state pushed above has to be popped on this early exit too.
                    evaluator->PopState(true);
                    return false;
                }
                locals->Set(declared[slot].GetText(), entry.value);
            }
        }
    }
    const bool ran = evaluator->Evaluate(script->text.GetText(), result);
    evaluator->PopState(true);
    return ran;
}
