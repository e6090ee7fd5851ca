// Instances of script classes: their members, their cursor and its
// navigation methods, and how the evaluator creates them, reads and writes
// their members and calls their methods.
#include <atomic>
#include <cstring>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "platform/kernel/trynew.h"
#include "script/classes.h"
#include "script/evaluate.h"
#include "script/objects/dllcall.h"
#include "script/tokens.h"
#include "script/variables.h"

namespace {

// Instances that create instances of their properties' classes nest at
// most this deep (a class with a property of its own class).
constexpr int32_t kMaxInstanceDepth = 8;

// Names are folded to upper case, so "Price" and "PRICE" give one key; a null name gives the empty
// key. SetUp takes its member keys straight from the class's property map, so a lookup works only
// while that map's keys are folded the same way.
std::string Key(const char* name)
{
    const CString upper = CString(name ? name : "").Upper();
    return std::string(upper.GetText(), static_cast<size_t>(upper.GetLength()));
}

// Makes an instance the current object for a scope.
class CCurrentObject {
public:
    // The evaluator is given the address of m_self inside this guard, so the guard must outlive
    // whatever runs under it and cannot be copied. Nested guards put back the earlier object in
    // reverse order.
    CCurrentObject(CEvaluate& ev, CEvalObject* object) : m_ev(ev), m_saved(ev.m_currentObject)
    {
        m_self.SetObject(object);
        ev.m_currentObject = &m_self;
    }
    ~CCurrentObject() { m_ev.m_currentObject = m_saved; }
    CCurrentObject(const CCurrentObject&) = delete;
    CCurrentObject& operator=(const CCurrentObject&) = delete;

private:
    CEvaluate& m_ev;
    CEvalValue* m_saved;
    CEvalValue m_self;
};

}  // namespace

namespace {
std::atomic<int> g_liveInstances{0};
}  // namespace

CEvalObject::CEvalObject(CEvalClass* cls, CEvaluate* evaluator) : m_class(cls), m_evaluator(evaluator)
{
    ++g_liveInstances;
    if (m_evaluator)
        m_evaluator->RegisterInstance(this, true);
}

// After Detach m_evaluator is null, so a detached instance ends without calling back to its
// evaluator. It still counts as live until this point.
CEvalObject::~CEvalObject()
{
    if (m_evaluator)
        m_evaluator->RegisterInstance(this, false);
    delete m_cursor;
    --g_liveInstances;
}

int CEvalObject::LiveCount()
{
    return g_liveInstances.load();
}

void CEvalObject::Detach()
{
    // Cleared through local copies: releasing a member may end other
    // instances, which must find this one in a settled state.
    std::map<std::string, CEvalMemberValue> members, reads;
    members.swap(m_members);
    reads.swap(m_fieldReads);
    // By now both maps are empty in the instance; their old contents are released only when the
    // locals go at the end, after the cursor, evaluator and class pointers are null.
    m_own.Clear();
    delete m_cursor;
    m_cursor = nullptr;
    m_evaluator = nullptr;
    m_class = nullptr;
}

// The class's own connection comes before the evaluator's current database. Null for a detached
// instance.
CDatabase* CEvalObject::GetDatabase() const
{
    if (!m_class)
        return nullptr;
    if (m_class->m_connection)
        return m_class->m_connection.get();
    return m_evaluator ? m_evaluator->CurrentDatabase() : nullptr;
}

// Only sets flags. The instances behind the members are queried again by FindMember when a member
// is next read, so moving over many rows costs no queries by itself.
void CEvalObject::MarkStale()
{
    for (auto& [key, member] : m_members)
        member.stale = true;
}

// Runs once for each instance, from RunConstructor. The flag is set before anything else because
// the base's constructor also goes through RunConstructor and comes back here; it must find the
// work taken and go on to its body. An instance whose class has no constructor does not get here
// through ConstructInstance, so it has no members.
void CEvalObject::SetUp(int32_t depth)
{
    if (m_setUp || !m_class || !m_evaluator)
        return;
    m_setUp = true;
    CCurrentObject current(*m_evaluator, this);
    // The base part first: the base's constructor, without arguments.
    if (CEvalClass* base = m_class->m_base; base && base->m_constructor)
        m_evaluator->RunConstructor(this, base->m_constructor, 0, &m_own, depth);
    for (const auto& [key, property] : m_class->m_properties) {
        CEvalMemberValue& member = m_members[key];
        member.source = property->expression;
        // Where the value comes from when read: 0 is the stored value alone, 1 a field of the
        // cursor, 2 an expression. A field name, when there is one, replaces the expression.
        member.sourceKind = IsBlankText(property->expression) ? 0 : 2;
        if (!IsBlankText(property->field)) {
            member.source = property->field;
            member.sourceKind = 1;
        }
        if (!IsBlankText(property->initialValue)) {
            CEvalValue* slot = &member.value;
            m_evaluator->EvaluateTo(property->initialValue, &slot);
            if (property->propertyClass && member.value.IsReference()) {
                auto* referenced = dynamic_cast<CEvalObject*>(member.value.GetObject());
                // An initial value that is an instance of the property's own class, matched by
                // name, becomes the member's object, and no inner one is made below. The value is
                // then emptied, since for such a member it holds the key passed to LoadReferenced.
                if (referenced && referenced->m_class &&
                    referenced->m_class->m_name.CompareNoCase(property->propertyClass->m_name) == 0) {
                    member.objectSlot.Assign(member.value);
                    member.value.Clear();
                }
            }
        }
        // Stops a class with a property of its own class from nesting without end. The outermost
        // instance has depth 0; one at depth 7 still makes an inner one at depth 8, and that one
        // makes none.
        if (property->propertyClass && !member.objectSlot.IsReference() && depth < kMaxInstanceDepth) {
            auto* inner = TryNew<CEvalObject>(property->propertyClass, m_evaluator);
            if (inner) {
                // The slot takes the reference before the construction, so the inner instance is
                // held while its constructor and query run.
                member.objectSlot.SetObject(inner);
                m_evaluator->ConstructInstance(inner, 0, depth + 1);
            }
        }
        member.stale = true;
    }
}

// The class's main query is an expression that yields the SQL text. If it fails or yields no
// string, the old cursor stays; once there is a text the old cursor is deleted first, so a query
// that does not open leaves the instance without one.
void CEvalObject::RunMainQuery()
{
    if (!m_class || !m_evaluator || IsBlankText(m_class->m_mainQuery))
        return;
    CEvalValue sql;
    {
        // The braces end this scope before the query is opened: the instance is the current object
        // only while the text is worked out.
        CCurrentObject current(*m_evaluator, this);
        CEvalValue* slot = &sql;
        if (!m_evaluator->EvaluateTo(m_class->m_mainQuery, &slot) || !sql.IsString())
            return;
    }
    delete m_cursor;
    m_cursor = nullptr;
    auto* table = TryNew<CTable>();
    if (!table)
        return;
    if (!table->CreateFromQuery(sql.GetText(), GetDatabase(), nullptr, true) || !table->IsTableOpen()) {
        delete table;
        return;
    }
    table->GoTop();
    m_cursor = table;
    MarkStale();
}

void CEvalObject::LoadReferenced(const CEvalValue& key)
{
    // m_busy stops a query whose text reads its way back to this same instance from starting it
    // again.
    if (m_busy || !m_evaluator || !m_class || IsBlankText(m_class->m_mainQuery))
        return;
    m_busy = true;
    // The main query sees the owner's key in fresh local variables, and in
    // the key members of a set-up instance, which come before them.
    CVariableDict keys;
    for (const char* name : {"_КЛЮЧЕВОЕЗНАЧЕНИЕОБЪЕКТА", "_OBJECTKEYVALUE"}) {
        keys.Set(name, &key);
        if (auto member = m_members.find(Key(name)); member != m_members.end())
            member->second.value.Assign(key);
    }
    // The evaluator now points at keys, a local of this method, so the caller's variables must be
    // put back before it returns.
    CVariableDict* saved = m_evaluator->SwapLocals(&keys);
    RunMainQuery();
    m_evaluator->SwapLocals(saved);
    m_busy = false;
}

// Returns a pointer into the instance's own storage, or null for an unknown name. A read first
// brings the value up to date from its field or expression; an assignment skips that, since the
// value is about to be replaced.
CEvalValue* CEvalObject::FindMember(const char* name, bool forAssignment)
{
    const std::string key = Key(name);
    auto found = m_members.find(key);
    if (found != m_members.end()) {
        CEvalMemberValue& member = found->second;
        if (forAssignment) {
            // Makes the next read query the referenced instance again, with the key just written.
            member.stale = true;
            return member.objectSlot.IsReference() ? &member.objectSlot : &member.value;
        }
        if (member.sourceKind == 1 && m_cursor) {
            const int i = m_cursor->GetFieldIndex(member.source);
            // Past the last row, or when the cursor lacks the field, the member keeps its last
            // value. A field that no property names reads as empty past the end instead.
            if (i >= 0 && !m_cursor->IsEof()) {
                member.value.Clear();
                m_cursor->GetFieldAsValue(i, &member.value);
            }
        } else if (member.sourceKind == 2 && m_evaluator && !member.evaluating) {
            // An expression naming its own member reads the last value.
            member.evaluating = true;
            CCurrentObject current(*m_evaluator, this);
            CEvalValue* slot = &member.value;
            m_evaluator->EvaluateTo(member.source, &slot);
            member.evaluating = false;
        }
        if (member.objectSlot.IsReference()) {
            // The instance of the property, queried again for the key its
            // owner's current row holds.
            auto* referenced = dynamic_cast<CEvalObject*>(member.objectSlot.GetObject());
            // Queried only after set-up, an assignment or a move of the owner's cursor; repeated
            // reads on one row reuse the loaded instance.
            if (member.stale && referenced)
                referenced->LoadReferenced(member.value);
            member.stale = false;
            return &member.objectSlot;
        }
        member.stale = false;
        return &member.value;
    }
    // A field of the cursor that no property names.
    if (m_cursor) {
        const int i = m_cursor->GetFieldIndex(name);
        if (i >= 0) {
            // Each field name has a slot of its own, so a pointer returned for one field is not
            // overwritten by reading another. The slot is filled anew at every lookup.
            CEvalMemberValue& field = m_fieldReads[key];
            field.value.Clear();
            if (!m_cursor->IsEof())
                m_cursor->GetFieldAsValue(i, &field.value);
            return &field.value;
        }
    }
    return nullptr;
}

// False only for wrong arguments to Skip: more than one, or one that is not a number. Without a
// cursor, Bof and Eof are both true and the other kinds leave the result untouched.
bool CEvalObject::CallNavigation(int32_t kind, int32_t argCount, CEvalValue* const* args, CEvalValue* result)
{
    if (kind == kNavSkip && (argCount > 1 || (argCount == 1 && (!args[0] || !args[0]->IsNumeric()))))
        return false;
    if (!m_cursor) {
        if (kind == kNavBof || kind == kNavEof)
            result->SetLogical(1);
        return true;
    }
    const int before = m_cursor->GetRecNo();
    switch (kind) {
    // Rows count from 0, so standing on the first row already counts as the beginning: with three
    // rows, row 0 gives 1 and row 1 gives 0.
    case kNavBof: result->SetLogical(m_cursor->GetRecNo() <= 0 || m_cursor->GetRecCount() == 0 ? 1 : 0); break;
    case kNavEof: result->SetLogical(m_cursor->IsEof() ? 1 : 0); break;
    case kNavGoTop: m_cursor->GoTop(); break;
    case kNavGoBottom: m_cursor->Go(m_cursor->GetRecCount() - 1); break;
    case kNavSkip: result->SetInt(m_cursor->Skip(argCount == 1 ? args[0]->GetInt() : 1)); break;
    case kNavRecNo: result->SetInt(m_cursor->GetRecNo()); break;
    case kNavRecCount: result->SetInt(m_cursor->GetRecCount()); break;
    default: break;
    }
    // Kinds that only ask for a position, and moves that end on the same row, leave the members as
    // they are and cause no new queries.
    if (m_cursor->GetRecNo() != before)
        MarkStale();
    return true;
}

// ---- the evaluator's side ----

CClassLibrary& CEvaluate::Classes()
{
    if (!m_classLibrary)
        m_classLibrary = std::make_unique<CClassLibrary>(*this);
    return *m_classLibrary;
}

// Takes no ownership: the caller keeps both dictionaries alive and puts the previous one back. The
// caches are dropped because they may hold values read from the other dictionary.
CVariableDict* CEvaluate::SwapLocals(CVariableDict* locals)
{
    CVariableDict* previous = m_locals;
    m_locals = locals;
    InvalidateCaches();
    return previous;
}

void CEvaluate::SetVariables(CVariableDict* variables, bool owned, bool deleteOld)
{
    // Must come before the reset below, which would delete the old dictionary. A null argument
    // gives the evaluator a fresh dictionary of its own, so m_locals is not left null.
    if (m_ownLocals && !deleteOld)
        (void)m_ownLocals.release();  // the caller read it and puts it back
    m_ownLocals.reset(owned ? variables : nullptr);
    m_locals = variables;
    if (!m_locals) {
        m_ownLocals = std::make_unique<CVariableDict>();
        m_locals = m_ownLocals.get();
    }
    InvalidateCaches();
}

void CEvaluate::SetArrays(CArrayDict* arrays, bool owned, bool deleteOld)
{
    if (m_ownArrays && !deleteOld)
        (void)m_ownArrays.release();
    m_ownArrays.reset(owned ? arrays : nullptr);
    m_arrays = arrays;
    if (!m_arrays) {
        m_ownArrays = std::make_unique<CArrayDict>();
        m_arrays = m_ownArrays.get();
    }
    InvalidateCaches();
}

bool CEvaluate::CallFunctionByName(const char* name, CEvalValue* const* args, int32_t argCount, CEvalValue* out)
{
    if (!name || !*name || !FindUserFunction(name)) {
        CString argument = "'";
        argument += name ? name : "";
        argument += "'";
        ReportErrorAt("E002", false, argument, nullptr);
        return false;
    }
    // Takes the value when the caller passes no out. The call may also leave its value in another
    // slot, which is then copied to out.
    CEvalValue scratch;
    CEvalValue* slot = out ? out : &scratch;
    const bool ok = CallUserFunctionWith(name, args, argCount, &slot, nullptr);
    if (ok && out && slot != out)
        out->Assign(*slot);
    return ok;
}

// Always returns false, so that a failing operation can record its error and return in one
// statement.
bool CEvaluate::SetSystemError(int32_t code, const char* text)
{
    m_systemErrorCode = code;
    m_systemErrorText = text ? text : "";
    return false;
}

int32_t CEvaluate::RunConstructor(CEvalObject* object, CScriptFunction* constructor, int32_t argCount,
                                  CEvalValue* result, int32_t depth)
{
    std::vector<CEvalValue*> args(static_cast<size_t>(argCount), nullptr);
    // The last argument is on top: with two, args[1] is popped first. They leave the stack before
    // SetUp, which may evaluate initial values and run other constructors.
    for (int32_t i = argCount - 1; i >= 0; --i)
        m_stack.Pop(&args[static_cast<size_t>(i)]);
    CCurrentObject current(*this, object);
    // The instance is set up right before the constructor's body runs.
    object->SetUp(depth);
    if (!constructor->body && !CompileFunctionBody(constructor))
        return kRunError;
    return CallScriptFunction(constructor, args.data(), argCount, result);
}

// The result tells only whether the constructor succeeded; the main query runs either way, after
// it, so its text can use what the constructor set.
bool CEvaluate::ConstructInstance(CEvalObject* object, int32_t argCount, int32_t depth)
{
    CEvalClass* cls = object->m_class;
    bool ok = true;
    if (cls->m_constructor)
        ok = !IsRunFailure(RunConstructor(object, cls->m_constructor, argCount, &object->m_own, depth));
    else
        CutStack(m_stack.GetCount() - argCount);
    object->RunMainQuery();
    return ok;
}

// Returns -1 when there is no database or no such class, with the arguments still on the stack so
// that the caller can try another meaning of the name; 0 when memory or the constructor fails; 1
// on success. After a failed constructor the slot still receives the instance.
int32_t CEvaluate::NewClassInstance(const char* name, int32_t argCount, CEvalValue** slot)
{
    if (!m_database)
        return -1;
    CEvalClass* cls = Classes().GetClass(name);
    if (!cls)
        return -1;
    auto* object = TryNew<CEvalObject>(cls, this);
    if (!object)
        return 0;
    CEvalValue reference;
    reference.SetObject(object);  // holds it through the construction
    const bool ok = ConstructInstance(object, argCount, 0);
    (*slot)->Assign(reference);
    return ok ? 1 : 0;
}

CEvalObject* CEvalObject::Of(const CEvalValue* value)
{
    return value && value->IsReference() ? dynamic_cast<CEvalObject*>(value->GetObject()) : nullptr;
}

CEvalValue* CEvaluate::CurrentObjectMember(const char* name)
{
    CEvalObject* object = CEvalObject::Of(m_currentObject);
    return object ? object->FindMember(name, false) : nullptr;
}

int32_t CEvaluate::CallInstanceMember(const char* path, int32_t argCount, CEvalValue** slot)
{
    CEvalValue owner;
    CString member;
    if (ResolveObjectPath(path, &owner, &member, argCount) != 1)
        return 0;
    return CallInstanceMemberOf(owner, member, argCount, slot);
}

// Returns 0 when the owner is not a script instance, -1 when the member is unknown or its call
// fails, and 1 on success. In a set-up instance the navigation names come before methods of the
// same name.
int32_t CEvaluate::CallInstanceMemberOf(const CEvalValue& owner, const char* member, int32_t argCount,
                                        CEvalValue** slot)
{
    CEvalObject* object = CEvalObject::Of(&owner);
    if (!object)
        return 0;
    if (object->m_setUp) {
        if (const int32_t kind = NavigationKind(member); kind > 0) {
            std::vector<CEvalValue*> args(static_cast<size_t>(argCount), nullptr);
            for (int32_t i = argCount - 1; i >= 0; --i)
                m_stack.Pop(&args[static_cast<size_t>(i)]);
            return object->CallNavigation(kind, argCount, args.data(), *slot) ? 1 : -1;
        }
    }
    CScriptFunction* method = object->m_class ? object->m_class->FindMethod(member) : nullptr;
    if (!method)
        return -1;
    if (!method->library.IsEmpty())
        return CallDllFunction(*this, method->library, method->exportName, argCount, *slot) ? 1 : -1;
    if (!method->body && !CompileFunctionBody(method))
        return -1;
    CCurrentObject current(*this, object);
    return IsRunFailure(CallScriptFunction(method, argCount, *slot)) ? -1 : 1;
}

int32_t CEvaluate::ReadInstanceMember(const char* path, CEvalValue* out)
{
    CEvalValue owner;
    CString member;
    if (ResolveObjectPath(path, &owner, &member, 0) != 1)
        return 0;
    CEvalObject* object = CEvalObject::Of(&owner);
    if (!object)
        return 0;
    if (object->m_setUp) {
        // A navigation name read without parentheses runs as a call without arguments, so reading
        // Skip moves the cursor one row on.
        if (const int32_t kind = NavigationKind(member); kind > 0)
            return object->CallNavigation(kind, 0, nullptr, out) ? 1 : -1;
    }
    const CEvalValue* value = object->FindMember(member, false);
    if (!value)
        return -1;
    // A copy, because the value lies inside the instance and owner, a local, may hold the last
    // reference to it.
    out->Assign(*value);
    return 1;
}

int32_t CEvaluate::WriteInstanceMember(const char* path, const CEvalValue* value)
{
    CEvalValue owner;
    CString member;
    if (ResolveObjectPath(path, &owner, &member, 0) != 1)
        return 0;
    CEvalObject* object = CEvalObject::Of(&owner);
    // Asked for assignment, so a member holding an instance has that reference replaced, not its
    // key value. Navigation names get no special treatment here.
    CEvalValue* target = object ? object->FindMember(member, true) : nullptr;
    if (!target)
        return -1;
    if (value)
        target->Assign(*value);
    else
        target->Clear();
    return 1;
}
