// Finding what a name denotes for reading and assignment, and assigning.
#include <cstdlib>
#include <cstring>

#include "core/charclass.h"
#include "script/evaluate.h"
#include "script/tokens.h"
#include "script/variables.h"

namespace {

bool IsReloadFlagName(const char* name)
{
    const CString n(name);
    return n.CompareNoCase("_RELOADFUNCTIONS") == 0 || n.CompareNoCase("_ВСЕГДАЗАГРУЖАТЬФУНКЦИИ") == 0;
}

}  // namespace

CEvalValue* CEvaluate::FindVariable(const char* name, CEvalToken* token, bool* isProperty, bool* isTemporary,
                                    bool forAssignment, int32_t* indexCount)
{
    (void)forAssignment;
    if (isProperty)
        *isProperty = false;
    if (isTemporary)
        *isTemporary = false;
    if (!name || !*name)
        return nullptr;
    const bool dotted = std::strchr(name, '.') != nullptr;
    if (name[0] == '[') {
        const int32_t n = std::atoi(name + 1);
        const char* close = std::strchr(name, ']');
        if (!close)
            return nullptr;
        if (dotted) {
            // Indexed members of objects: no objects are attached here.
            if (indexCount)
                *indexCount = n;
            return nullptr;
        }
        if (n != 1)
            return nullptr;
        CEvalValue* indexValue = nullptr;
        if (!m_stack.Pop(&indexValue))
            return nullptr;
        const int32_t index = indexValue->GetInt();
        if (index < 0)
            return nullptr;
        CEvalArray* array = token ? static_cast<CEvalArray*>(token->m_cachedValue) : nullptr;
        if (!array) {
            const char* arrayName = close + 1;
            array = m_arrays->Find(arrayName);
            if (!array)
                array = m_arrays->Add(arrayName, index + 1);
            if (!array)
                return nullptr;
            if (token)
                token->m_cachedValue = array;
        }
        return array->GetOrGrow(index);
    }
    if (token && token->m_cachedValue && !dotted)
        return static_cast<CEvalValue*>(token->m_cachedValue);
    if (dotted)
        return nullptr;  // object paths: no objects are attached here
    CEvalValue* found = LookupVariable(name);
    if (found && token)
        token->m_cachedValue = found;
    return found;
}

bool CEvaluate::SetVariable(const char* name, const CEvalValue* value, CEvalToken* token)
{
    if (!name || !*name)
        return true;
    if (IsReloadFlagName(name))
        m_reloadFunctions = value && value->IsTrue();
    bool isProperty = false;
    bool isTemporary = false;
    int32_t indexCount = 0;
    CEvalValue* target = FindVariable(name, token, &isProperty, &isTemporary, true, &indexCount);
    if (target) {
        if (!value) {
            target->Clear();
        } else if (target->IsReference()) {
            if (CEvalValue* inner = const_cast<CEvalValue*>(FollowEvalReference(target)))
                inner->Assign(*value);
        } else {
            target->Assign(*value);
        }
        if (isTemporary) {
            delete target;
            if (token)
                token->ClearCache();
        }
        return true;
    }
    if (name[0] == '[') {
        // No element: a negative index, no index value or a bad target.
        ReportErrorAt("E012", false, name, token);
        return false;
    }
    if (const char* dot = std::strchr(name, '.'); dot && dot != name) {
        // ALIAS.FIELD: no object cursor or data context is attached.
        ReportErrorAt("E007", false, name, token);
        return true;
    }
    CEvalValue* created = m_locals->Set(name, value);
    if (created && token)
        token->m_cachedValue = created;
    return true;
}

bool CEvaluate::GetVariable(const char* name, CEvalValue* out, CEvalToken* token)
{
    bool isProperty = false;
    bool isTemporary = false;
    int32_t indexCount = 0;
    CEvalValue* found = FindVariable(name, token, &isProperty, &isTemporary, false, &indexCount);
    if (!found)
        return false;
    if (out)
        out->Assign(*found);
    if (isTemporary) {
        delete found;
        if (token)
            token->ClearCache();
    }
    return true;
}

bool CEvaluate::ExecName(const char* name, CEvalValue** slot, CEvalToken* token)
{
    if (token && token->m_cachedValue) {
        (*slot)->Assign(*static_cast<CEvalValue*>(token->m_cachedValue));
        return true;
    }
    if (std::strchr(name, '.')) {
        // Data contexts, the object cursor and object members are not
        // attached to this evaluator: the alias is unknown.
        ReportErrorAt("E005", false, name, token);
        return false;
    }
    return ResolveName(-1, name, slot, token);
}

bool CEvaluate::ResolveName(int32_t contextIndex, const char* name, CEvalValue** slot, CEvalToken* token)
{
    (void)contextIndex;
    if (name[0] == '@' && name[1]) {
        // A variable passed by reference: the value carries its name.
        if (CEvalValue* found = LookupVariable(name + 1)) {
            CEvalValue* out = *slot;
            out->Assign(*found);
            delete out->m_name;
            out->m_name = found->m_name ? new CString(*found->m_name) : new CString(name + 1);
            out->m_byRef = 1;
            return true;
        }
    } else if (CEvalValue* found = LookupVariable(name)) {
        (*slot)->Assign(*found);
        if (token)
            token->m_cachedValue = found;
        return true;
    }
    ReportErrorAt("E001", false, name, token);
    return false;
}

CEvalValue* CEvaluate::LookupVariable(const char* name)
{
    if (CEvalValue* v = m_locals->Find(name))
        return v;
    return m_globals->Find(name);
}

CEvalArray* CEvaluate::FindArray(const char* name) { return m_arrays->Find(name); }
