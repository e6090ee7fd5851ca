// Finding what a name denotes for reading and assignment, and assigning.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "script/classes.h"
#include "script/concepts.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/objects/automation.h"
#include "script/tokens.h"
#include "script/variables.h"

bool CEvaluate::IsReloadFlagName(const char* name)
{
    return name[0] == '_' &&
           (SameTextNoCase(name, "_RELOADFUNCTIONS") || SameTextNoCase(name, "_ВСЕГДАЗАГРУЖАТЬФУНКЦИИ"));
}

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
    if (name[0] == '_')
        FlushErrorReset();
    const bool dotted = std::strchr(name, '.') != nullptr;
    if (name[0] == '[') {
        const int32_t n = std::atoi(name + 1);
        const char* close = std::strchr(name, ']');
        if (!close)
            return nullptr;
        if (dotted) {
            // [n]OBJECT.MEMBER: an indexed member; the indexes stay on the
            // stack for the property write.
            // Objects with members join the evaluator later
            // (ResolveObjectPath); until then no such target exists.
            if (indexCount)
                *indexCount = n;
            return nullptr;
        }
        int32_t index = 0;
        CEvalArray* array = PopIndexedArray(name, token, &index);
        return array ? array->GetOrGrow(index) : nullptr;
    }
    if (token && token->m_cachedValue && !dotted)
        return static_cast<CEvalValue*>(token->m_cachedValue);
    if (dotted) {
        // OBJECT.MEMBER: the member of an instance or automation object
        // found by ResolveObjectPath; neither kind of object has members to
        // offer in this build, so the name denotes nothing.
        return nullptr;
    }
    CEvalValue* found = LookupVariable(name);
    // An instance's member is looked up anew every time.
    if (found && token && !m_memberFound)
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
    CEvalValue* target = nullptr;
    if (name[0] == '[' && !std::strchr(name, '.')) {
        // An element of a compact array takes a long or empty value as it is.
        int32_t index = 0;
        CEvalArray* array = PopIndexedArray(name, token, &index);
        if (array && array->StoreCompact(index, value ? *value : CEvalValue()))
            return true;
        target = array ? array->GetOrGrow(index) : nullptr;
    } else {
        target = FindVariable(name, token, &isProperty, &isTemporary, true, &indexCount);
    }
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
    if (name[0] == '[' && !std::strchr(name, '.')) {
        // No element: a negative index, no index value or a bad target.
        ReportErrorAt("E012", false, name, token);
        return false;
    }
    if (std::strchr(name, '.') && name[0] != '[') {
        if (const int32_t written = WriteInstanceMember(name, value); written != 0) {
            if (written < 0)
                ReportErrorAt("E006", false, name, token);
            return written > 0;
        }
    }
    if (std::strchr(name, '.')) {
        if (const int32_t written = WriteAutomationMember(*this, name, value, token); written != 0)
            return written > 0;
    }
    if (const char* dot = std::strchr(name, '.'); dot && dot != name) {
        // ALIAS.FIELD: a field of the object cursor's current row, else of
        // the named context's newest cursor.
        const CString alias(name, static_cast<int>(dot - name));
        const char* field = dot + 1;
        if (m_contexts.objectCursor && alias.CompareNoCase(m_contexts.objectAlias) == 0) {
            const int i = m_contexts.objectCursor->FindField(field);
            if (i < 0)
                ReportErrorAt("E007", false, name, token);
            else if (value)
                m_contexts.objectCursor->SetValue(i, *value);
            return true;
        }
        // A field the cursor lacks is reported, not dropped in silence.
        int32_t cursorNumber = -1;
        CEvalContext* context = GetContext(alias, &cursorNumber);
        CContextCursor* cursor = context ? context->GetCursor(cursorNumber) : nullptr;
        if (!cursor || cursor->GetFieldType(field) == 0)
            ReportErrorAt("E007", false, name, token);
        else
            context->PutFieldValue(cursorNumber, field, value);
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

void CEvaluate::SetObjectCursor(CDataCursor* cursor, const char* alias)
{
    m_contexts.objectCursor = cursor;
    m_contexts.objectAlias = alias ? alias : "";
    // Names cached as variables may now be fields of the cursor.
    InvalidateCaches();
}

CDataCursor* CEvaluate::ExchangeCurrentTable(CDataCursor* table, const char* alias, CString* previousAlias)
{
    CDataCursor* previous = m_contexts.objectCursor;
    if (previousAlias)
        *previousAlias = m_contexts.objectAlias;
    const char* name = alias ? alias : "";
    // The same table under the same alias keeps the names cached meanwhile.
    if (previous != table || std::strcmp(m_contexts.objectAlias.GetText(), name) != 0)
        SetObjectCursor(table, name);
    return previous;
}

bool CEvaluate::ExecName(const char* name, CEvalValue** slot, CEvalToken* token)
{
    if (name[0] == '_')
        FlushErrorReset();
    if (token && token->m_cachedValue) {
        (*slot)->Assign(*static_cast<CEvalValue*>(token->m_cachedValue));
        return true;
    }
    const char* dot = std::strchr(name, '.');
    if (!dot || dot == name)
        return ResolveName(-1, name, slot, token);
    // ALIAS.FIELD: the object cursor, a data context, or an object's member.
    const CString alias(name, static_cast<int>(dot - name));
    const char* field = dot + 1;
    if (m_contexts.objectCursor && alias.CompareNoCase(m_contexts.objectAlias) == 0) {
        const int i = m_contexts.objectCursor->FindField(field);
        if (i >= 0) {
            m_contexts.objectCursor->GetFieldValue(i, **slot);
            return true;
        }
    }
    const int32_t index = FindContext(alias);
    if (index < 0) {
        const int32_t read = ReadObjectMember(name, slot);
        if (read > 0)
            return true;
        if (read == 0)
            ReportErrorAt("E005", false, name, token);
        return false;
    }
    return ResolveName(index, field, slot, token);
}

bool CEvaluate::ResolveName(int32_t contextIndex, const char* name, CEvalValue** slot, CEvalToken* token,
                            bool fieldsSearched)
{
    CEvalValue* out = *slot;
    const bool named = contextIndex >= 0;
    const int32_t givenIndex = contextIndex;
    if (!named) {
        // The object cursor's fields come first, read from its current row
        // every time (never cached).
        if (m_contexts.objectCursor && !fieldsSearched) {
            const int i = m_contexts.objectCursor->FindField(name);
            if (i >= 0) {
                m_contexts.objectCursor->GetFieldValue(i, *out);
                return true;
            }
        }
        contextIndex = m_contexts.current;
    }
    if (contextIndex >= 0) {
        CEvalContext* context = m_contexts.At(contextIndex);
        if (!context)
            return false;
        if (context->GetFieldValue(name, out))
            return true;
        if (named) {
            CString text = context->GetName();
            text += ".";
            text += name;
            ReportErrorAt("E007", false, text, token);
            return false;
        }
    }
    if (LookupVariable(name, out, token))
        return true;
    // Concepts and constants come after the variables (never cached).
    if (const int32_t read = ResolveConcept(givenIndex, name, slot); read >= 0)
        return read > 0;
    ReportErrorAt("E001", false, name, token);
    return false;
}

bool CEvaluate::LookupVariable(const char* name, CEvalValue* out, CEvalToken* token)
{
    if (!name || !out)
        return false;
    if (CEvalValue* found = LookupVariable(name)) {
        out->Assign(*found);
        if (token && !m_memberFound)
            token->m_cachedValue = found;
        return true;
    }
    if (name[0] != '@' || !name[1])
        return false;
    // A concept of that name comes before the variable.
    if (m_database && Concepts().GetConcept(name))
        return false;
    // @NAME: the variable NAME passed by reference; the value carries the
    // variable's name. Not cached: a cached read would lose both marks.
    CEvalValue* found = LookupVariable(name + 1);
    if (!found)
        return false;
    out->Assign(*found);
    delete out->m_name;
    out->m_name = found->m_name ? new CString(*found->m_name) : new CString(CString(name + 1).Upper());
    out->m_byRef = 1;
    return true;
}

CEvalValue* CEvaluate::LookupVariable(const char* name)
{
    if (name && name[0] == '_')
        FlushErrorReset();
    // Properties of the current object come first, then the current and
    // the global variables.
    m_memberFound = false;
    if (m_currentObject) {
        if (CEvalValue* member = CurrentObjectMember(name)) {
            m_memberFound = true;
            return member;
        }
    }
    if (CEvalValue* v = m_locals->Find(name))
        return v;
    return m_globals->Find(name);
}

CEvalArray* CEvaluate::PopIndexedArray(const char* name, CEvalToken* token, int32_t* index)
{
    const char* close = std::strchr(name, ']');
    if (name[0] != '[' || !close || std::atoi(name + 1) != 1)
        return nullptr;
    CEvalValue* indexValue = nullptr;
    if (!m_stack.Pop(&indexValue))
        return nullptr;
    *index = indexValue->GetInt();
    if (*index < 0)
        return nullptr;
    CEvalArray* array = token ? static_cast<CEvalArray*>(token->m_cachedValue) : nullptr;
    if (!array) {
        const char* arrayName = close + 1;
        array = m_arrays->Find(arrayName);
        if (!array)
            array = m_arrays->Add(arrayName, *index + 1);
        if (!array)
            return nullptr;
        if (token)
            token->m_cachedValue = array;
    }
    return array;
}

CEvalArray* CEvaluate::FindArray(const char* name)
{
    return m_arrays->Find(name);
}

namespace {

// An instance reference with an instance, or an automation object.
bool IsObjectValue(const CEvalValue* value)
{
    return value && ((value->IsReference() && value->GetObject()) || value->IsDispatch());
}

}  // namespace

int32_t CEvaluate::ResolveObjectPath(const char* path, CEvalValue* out, CString* member, int32_t argCount)
{
    if (member)
        member->Empty();
    if (!path)
        return 0;
    const CEvalValue* object = m_currentObject && IsObjectValue(m_currentObject) ? m_currentObject : nullptr;
    if (*path == '.') {
        // The object lies on the value stack under the member's arguments
        // (a member token takes it off when done).
        CEvalValue* stacked = nullptr;
        if (!m_stack.PeekFromTop(argCount, &stacked) || !IsObjectValue(stacked))
            return 0;
        object = stacked;
        ++path;
    }
    const char* part = path;
    CEvalValue walked;  // the object a property along the path gave
    // Each part's name in a buffer of its own (names are short: no
    // allocation for them).
    std::string name;
    for (const char* dot = std::strchr(part, '.'); dot; dot = std::strchr(part, '.')) {
        name.assign(part, static_cast<size_t>(dot - part));
        if (object && object->IsReference()) {
            // A member of an instance that holds an object.
            auto* instance = dynamic_cast<CEvalObject*>(object->GetObject());
            const CEvalValue* next = instance ? instance->FindMember(name.c_str(), false) : nullptr;
            if (!IsObjectValue(next))
                return 0;
            CEvalValue copy;  // keeps the next object while walked lets the last go
            copy.Assign(*next);
            walked = copy;
            object = &walked;
        } else if (object) {
            // A property of an automation object.
            CEvalOleObject* wrapper = EvalOleObjectOf(object);
            if (!wrapper)
                return 0;
            CEvalValue next;
            if (!wrapper->GetPropertySimple(name.c_str(), &next)) {
                ReportErrorAt("E013", false, FormatDispatchError(name.c_str(), wrapper->GetLastResult()), nullptr);
                return -1;
            }
            if (!IsObjectValue(&next))
                return 0;
            walked = next;
            object = &walked;
        } else {
            const CEvalValue* next = LookupVariable(name.c_str());
            if (!IsObjectValue(next))
                return 0;
            object = next;
        }
        part = dot + 1;
    }
    if (member)
        *member = part;
    if (!object || !out)
        return 0;
    out->Assign(*object);
    return object->m_type == kEvalDispatch ? 2 : 1;
}

int32_t CEvaluate::ReadObjectMember(const char* name, CEvalValue** slot)
{
    // A path ending at an instance reads its member, one ending at an
    // automation object the property.
    if (const int32_t read = ReadInstanceMember(name, *slot); read != 0) {
        if (read < 0)
            ReportErrorAt("E006", false, name, nullptr);
        return read;
    }
    return ReadAutomationMember(*this, name, *slot, nullptr);
}
