// The interpreter loop of the evaluator, the built-in dispatcher and calls
// of functions declared in scripts.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"
#include "core/value/evaltext.h"
#include "core/value/valuearith.h"
#include "platform/kernel/stackspace.h"
#include "script/builtins/builtins_registry.h"
#include "script/evaltree.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/objects/automation.h"
#include "script/objects/dllcall.h"
#include "script/tokens.h"
#include "script/unwind.h"
#include "script/variables.h"

namespace {

bool HasFloatMark(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (*p == '.' || *p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')
            return true;
    return false;
}

// Decimal digits as a 32-bit integer, wrapping like the accumulation of
// hex literals; stops at the first non-digit.
int32_t DecimalValue(const char* text)
{
    uint32_t value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    return static_cast<int32_t>(value);
}

int32_t HexValue(const char* text)
{
    uint32_t value = 0;
    for (const char* p = text + 2; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const uint32_t digit = c < 'A' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(c - 'A' + 10);
        value = value * 16 + digit;
    }
    return static_cast<int32_t>(value);
}

// Works out the value of a number, hex or logical constant once; the token
// keeps its type and payload bytes.
void PrepareLiteral(CEvalToken* token)
{
    CEvalValue value;
    LiteralValue(token, value);
    token->m_literalType = value.m_type;
    token->m_literalRaw = value.m_value.raw;
    token->m_literalReady = true;
}

}  // namespace

void LiteralValue(const CEvalToken* token, CEvalValue& out)
{
    const char* text = token->m_text ? token->m_text : "";
    switch (token->m_class) {
    case kTokHex: out.SetInt(HexValue(text)); break;
    case kTokNumber:
        if (HasFloatMark(text))
            out.SetDouble(StrToDouble(text));
        else
            out.SetInt(DecimalValue(text));
        break;
    case kTokLogical: out.SetLogical(std::strcmp(text, "1") == 0 ? 1 : 0); break;
    case kTokString: out.SetString(text); break;
    case kTokDate: {
        CDateTime date;
        ParseDateTime(&date, text, -1);
        out.SetDate(date);
        break;
    }
    case kTokBinary: out.SetBinaryFromHex(text + (text[0] && text[1] ? 2 : 0)); break;
    default: out.Clear(); break;
    }
}

void CEvaluate::CheckCacheGeneration()
{
    if (m_generation != m_rootGeneration) {
        CEvalProgram::ClearCachedValues(m_rootProgram);
        m_rootGeneration = m_generation;
    }
}

// Inline: asked at the start and end of every run.
inline bool CEvaluate::CachesStillValid(const CEvalProgram* program) const
{
    return program->m_keyValid && program->m_keyEvaluator == this && program->m_keyLocals == m_locals &&
           program->m_keyGlobals == m_globals && program->m_keyArrays == m_arrays &&
           program->m_keyVersion == EvalNamesVersion() && program->m_keyGeneration == m_generation &&
           m_contexts.current < 0 && !m_contexts.objectCursor && !m_walkThrough;
}

void CEvaluate::RecordCacheKey(CEvalProgram* program) const
{
    program->m_keyEvaluator = this;
    program->m_keyLocals = m_locals;
    program->m_keyGlobals = m_globals;
    program->m_keyArrays = m_arrays;
    program->m_keyVersion = EvalNamesVersion();
    program->m_keyGeneration = m_generation;
    program->m_keyValid = m_contexts.current < 0 && !m_contexts.objectCursor && !m_walkThrough;
}

int32_t CEvaluate::Run(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache, bool countsFrame)
{
    if (!program)
        return kRunNormal;
    // Under a debugger every run goes token by token and counts its frame.
    if (m_debug.on) [[unlikely]]
        return RunDebugged(result, program, start, keepCache, countsFrame);
    if (start == -1 && !m_walkThrough && !m_tokensOnly) {
        if (CEvalTree* tree = CEvalTree::Of(program))
            return CTreeRunner(*this, *tree).Run(result, keepCache);
    }
    return RunTokens(result, program, start, keepCache);
}

int32_t CEvaluate::RunTokens(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache)
{
    // A run that would clear the caches it starts with keeps them while
    // what they were filled under still holds (the next call of a
    // function, a condition run again), unless the program is running
    // already (recursion: the caches are the outer run's).
    const bool cachesHold = keepCache || (program->m_activeRuns == 0 && CachesStillValid(program));
    const int32_t savedCurrent = program->m_current;
    const uint8_t savedStop = program->m_stop;
    CEvalToken* const savedToken = m_currentToken;
    CEvalProgram* const savedProgram = m_currentProgram;
    const int32_t poolCount = m_pool.GetUsed();
    const int32_t stackTop = m_stack.GetCount();
    if (!cachesHold) {
        CEvalProgram::ClearCachedValues(program);
        if (program->m_activeRuns == 0)
            RecordCacheKey(program);
    }
    ++program->m_activeRuns;

    if (start == -1)
        program->m_current = program->m_first;
    else
        program->m_current = program->GetToken(start) ? start : -1;
    program->m_stop = 0;
    m_currentToken = nullptr;
    m_currentProgram = program;

    const int32_t status = RunTokenLoop(program, stackTop);
    if (result && !IsRunFailure(status)) {
        CEvalValue* top = nullptr;
        if (m_stack.GetCount() > stackTop && m_stack.PeekFromTop(0, &top) && top)
            result->Assign(*top);
        else
            result->SetLogical(1);
    }

    // The program's position, the current token and program, the pool and
    // the stack go back. The caches stay for the next run only when what
    // they were filled under held through this whole run.
    program->m_current = savedCurrent;
    program->m_stop = savedStop;
    m_currentToken = savedToken;
    m_currentProgram = savedProgram;
    --program->m_activeRuns;
    if (!keepCache && (program->m_activeRuns > 0 || !CachesStillValid(program))) {
        CEvalProgram::ClearCachedValues(program);
        if (program->m_activeRuns == 0)
            program->m_keyValid = false;
    }
    m_pool.Release(poolCount);
    m_stack.CutTo(stackTop);
    return status;
}

int32_t CEvaluate::RunTokenLoop(CEvalProgram* program, int32_t stackTop)
{
    // What a failing token ends the run with: inside TRY the failure goes
    // on to the TRY statement.
    const auto failed = [this] { return m_errors.insideTry ? kRunRaise : kRunError; };
    int32_t status = kRunNormal;
    while (!program->m_stop && status == kRunNormal) {
        // ---- The debugger's per-token check: the one place where a run
        // asks whether to stop. Without a debugger it is one predictable
        // branch on a flag. ----
        if (m_debug.on) [[unlikely]] {
            const int32_t action = DebugBeforeToken(program, stackTop);
            if (action == kDebugSkip)
                continue;
            if (action != kRunNormal)
                return action;
        }
        CEvalToken* token = program->NextToken();
        if (!token)
            break;
        if (m_stopRequest.load(std::memory_order_relaxed)) {
            // Ends this run; an enclosing run takes it as a failure, an
            // entry operation hands it to the owner.
            m_inEvaluation = false;
            return kRunStop;
        }
        if (m_generation != m_rootGeneration)
            CheckCacheGeneration();
        m_currentToken = token;
        m_currentProgram = program;
        if (m_errors.resetPending && token->m_class == kTokName && token->m_text && token->m_text[0] == '_')
            FlushErrorReset();
        bool ok = true;
        // A failure handed on by an entry operation that a built-in called
        // comes as an unwind through the built-in's code.
        ok = CallOutOfRun([&] {
            switch (token->m_class) {
            case kTokName: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot) {
                    ok = false;
                    break;
                }
                if (token->m_cachedValue)
                    slot->Assign(*static_cast<const CEvalValue*>(token->m_cachedValue));
                else
                    ok = ExecName(token->m_text ? token->m_text : "", &slot, token);
                if (ok)
                    m_stack.Push(slot);
                break;
            }
            case kTokOperator: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot && ApplyOperator(token->m_id, token->m_argCount, &slot, token);
                if (ok)
                    m_stack.Push(slot);
                break;
            }
            case kTokNumber:
            case kTokHex:
            case kTokLogical: {
                CEvalValue* slot = m_pool.Alloc();
                if (!slot) {
                    ok = false;
                    break;
                }
                if (!token->m_literalReady)
                    PrepareLiteral(token);
                slot->m_type = token->m_literalType;
                slot->m_value.raw = token->m_literalRaw;
                m_stack.Push(slot);
                break;
            }
            case kTokString: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot != nullptr;
                if (ok)
                    m_stack.Push(&slot->SetString(token->m_text));
                break;
            }
            case kTokSemicolon:
                if (token->m_next >= 0)
                    m_stack.CutTo(stackTop);
                break;
            case kTokKeyword:
                status = ExecKeyword(token->m_id, program, token);
                ok = !IsRunFailure(status);
                break;
            case kTokArrayElement: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot && ExecArrayElement(token->m_text ? token->m_text : "", token->m_argCount, &slot, token);
                if (ok)
                    m_stack.Push(slot);
                break;
            }
            case kTokArrayTarget: {
                // The "[n]NAME" text is built on the first run only.
                CEvalValue* slot = m_pool.Alloc();
                ok = slot != nullptr;
                if (ok && token->m_targetText)
                    slot->SetString(token->m_targetText);
                else if (ok)
                    ok = PushArrayElementName(token->m_text ? token->m_text : "", token->m_argCount, &slot, token);
                if (ok)
                    m_stack.Push(slot);
                break;
            }
            case kTokMember: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot && ExecMember(token, &slot);
                if (ok)
                    m_stack.Push(slot);
                break;
            }
            case kTokMemberTarget: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot && PushMemberTarget(token, slot);
                if (ok)
                    m_stack.Push(slot);
                break;
            }
            case kTokUserCall: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot && ExecUserFunctionCall(token->m_text ? token->m_text : "", token->m_argCount, &slot, token);
                // The call's value, also the empty value of a bare RETURN.
                if (ok)
                    m_stack.Push(slot);
                break;
            }
            case kTokBuiltin: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot && CallBuiltin(token->m_id, token->m_argCount, &slot, token->m_text ? token->m_text : "");
                if (ok && slot) {
                    bool push = true;
                    if (slot->IsEmpty())
                        ok = PushNoValue(ValueTaker(program, token), push);
                    if (push)
                        m_stack.Push(slot);
                }
                break;
            }
            case kTokBinary:
            case kTokDate:
            case kTokNull: {
                CEvalValue* slot = m_pool.Alloc();
                ok = slot != nullptr;
                if (ok) {
                    LiteralValue(token, *slot);
                    m_stack.Push(slot);
                }
                break;
            }
            default: ok = m_pool.Alloc() != nullptr; break;
            }
            return ok;
        });
        if (!ok) {
            // The debugger may restart the statement or pass over the token.
            if (m_debug.on && DebugAfterFailure(program, token, stackTop) == kDebugSkip) [[unlikely]]
                continue;
            return failed();
        }
    }
    return status;
}

// ---- built-ins ----

const CEvalToken* CEvaluate::ValueTaker(CEvalProgram* program, const CEvalToken* token)
{
    // Values pushed since the call, above its own.
    int32_t above = 0;
    for (const CEvalToken* next = token->m_next >= 0 ? program->GetToken(token->m_next) : nullptr; next;
         next = next->m_next >= 0 ? program->GetToken(next->m_next) : nullptr) {
        switch (next->m_class) {
        case kTokSemicolon:
        case kTokEnd: return nullptr;
        case kTokKeyword: return next;
        case kTokOperator:
        case kTokBuiltin:
        case kTokUserCall:
        case kTokArrayElement:
        case kTokArrayTarget:
            if (next->m_argCount > above)
                return next;
            above -= next->m_argCount;
            break;
        case kTokMember:
        case kTokMemberTarget:
            // The object under its arguments.
            if (next->m_argCount >= above)
                return next;
            above -= next->m_argCount + 1;
            break;
        default: break;
        }
        ++above;
    }
    return nullptr;
}

bool CEvaluate::PushNoValue(const CEvalToken* taker, bool& push)
{
    push = taker != nullptr;
    if (taker && taker->m_class == kTokOperator && taker->m_id != kOpAssign) {
        push = false;
        return SetPendingError("F004", taker);
    }
    return true;
}

bool CEvaluate::CallBuiltin(int32_t id, int32_t argCount, CEvalValue** slot, const char* name)
{
    // The error variables are reset before every built-in; the reset is
    // made when something reads or changes them (a message, a name
    // beginning with "_", a change of scope, the end of the evaluation), so
    // that a built-in that succeeds costs nothing here.
    m_errors.resetPending = true;
    BuiltinHandler handler = FindBuiltinHandler(id);
    if (handler && handler(*this, argCount, slot))
        return true;
    // A built-in without code yet fails like an unknown function.
    CString argument = "'";
    argument += name ? name : "";
    argument += "'";
    ReportErrorAt(handler ? "E003" : "E002", false, argument, nullptr);
    return false;
}

// ---- functions declared in scripts ----

CScriptFunction* CEvaluate::FindScriptFunction(const char* name) const
{
    return m_functions.Find(name);
}

CScriptFunction* CEvaluate::CachedUserFunction(const CEvalToken* token) const
{
    if (token && token->m_cachedValue && token->m_cachedGeneration == FunctionGeneration() && !m_reloadFunctions)
        return static_cast<CScriptFunction*>(token->m_cachedValue);
    return nullptr;
}

bool CEvaluate::CallUserFunctionWith(const char* name, CEvalValue* const* args, int32_t argCount, CEvalValue** slot,
                                     CEvalToken* token)
{
    // A script function the token found before takes its arguments as
    // they are; anything else is called the general way, through the stack.
    if (CScriptFunction* function = CachedUserFunction(token); function && function->library.IsEmpty())
        return !IsRunFailure(CallScriptFunction(function, args, argCount, *slot));
    const int32_t depth = m_stack.GetCount();
    for (int32_t i = 0; i < argCount; ++i)
        m_stack.Push(args[i]);
    const bool ok = ExecUserFunctionCall(name, argCount, slot, token);
    m_stack.CutTo(depth);
    return ok;
}

namespace {

// A function called in a scope of its own, not in its caller's variables.
bool HasOwnScope(const CScriptFunction* function)
{
    return !function->local && function->name.GetText()[0] != '@';
}

}  // namespace

bool CEvaluate::CallUserFunctionWriting(const char* name, CArgumentWriter& writer, CEvalValue* const* spare,
                                        int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    if (CScriptFunction* function = CachedUserFunction(token);
        function && function->library.IsEmpty() && HasOwnScope(function)) {
        if (!CanCallScriptFunction(function, argCount, argCount))
            return false;
        return !IsRunFailure(EnterScriptFunction(function, nullptr, argCount, *slot, &writer));
    }
    writer.Write(spare, argCount);
    return CallUserFunctionWith(name, spare, argCount, slot, token);
}

bool CEvaluate::ExecUserFunctionCall(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    // A token's function stands while no function was replaced since it
    // was cached; always-reload asks the library at every call.
    CScriptFunction* function = CachedUserFunction(token);
    if (!function) {
        const char* lookup = name;
        if (lookup[0] == ':' && lookup[1] == ':')
            lookup += 2;
        else if (lookup[0] == ':')
            lookup += 1;
        const bool dotted = std::strchr(lookup, '.') != nullptr;
        if (lookup != name && name[1] == ':' && !dotted) {
            // ::NAME: the constructor of the class NAME.
            if (const int32_t made = NewClassInstance(lookup, argCount, slot); made >= 0)
                return made > 0;
        }
        if (dotted && !FindScriptFunction(lookup)) {
            // A method of an instance or of an automation object, the
            // path walked once.
            CEvalValue owner;
            CString member;
            const int32_t found = ResolveObjectPath(lookup, &owner, &member, argCount);
            int32_t called = found < 0 ? -1 : 0;
            if (found == 1)
                called = CallInstanceMemberOf(owner, member, argCount, slot);
            else if (found == 2)
                called = CallAutomationMethod(*this, EvalOleObjectOf(&owner), member, argCount, *slot, token);
            if (called > 0)
                return true;
            if (called < 0) {
                ReportErrorAt("E006", false, name, token);
                return false;
            }
        }
        function = FindUserFunction(lookup);
        if (!function) {
            // ALIAS.NAME that is neither a member nor a library function.
            if (dotted) {
                ReportErrorAt("E006", false, name, token);
                return false;
            }
            // The name of a class makes an instance.
            if (const int32_t made = NewClassInstance(lookup, argCount, slot); made >= 0)
                return made > 0;
            CString argument = "'";
            argument += name;
            argument += "'";
            ReportErrorAt("E002", false, argument, token);
            return false;
        }
        if (!function->body && function->library.IsEmpty())
            return false;  // its body did not compile (reported)
        if (token) {
            token->m_cachedValue = function;
            token->m_cachedGeneration = FunctionGeneration();
        }
    }
    if (!function->library.IsEmpty())
        return CallDllFunction(*this, function->library, function->exportName, argCount, *slot);
    return !IsRunFailure(CallScriptFunction(function, argCount, *slot));
}

namespace {

// Room for a number of value pointers, left unset: on the C++ stack for
// most calls.
class CValueRoom {
public:
    explicit CValueRoom(size_t count) : m_more(count > kInline ? new CEvalValue*[count] : nullptr) {}
    CEvalValue** Get() { return m_more ? m_more.get() : m_inline; }

private:
    static constexpr size_t kInline = 8;
    CEvalValue* m_inline[kInline];
    std::unique_ptr<CEvalValue*[]> m_more;
};

// Depths of recursion whose finished scopes are kept.
constexpr size_t kMaxSpareScopes = 64;

// The most bytes of a parameter's text kept from call to call.
constexpr int kKeptParamText = 1024;

// Empties a parameter of a kept scope: a text that is its own and not
// large stays, so that the next call's argument can be written into its
// buffer. Nothing reads a kept scope's values before they are set again.
void EmptyKeptParam(CEvalValue* value)
{
    if (value->m_type == kEvalString && value->m_value.str) {
        const CEvalText* text = CEvalText::Of(value->m_value.str);
        if (!text->IsShared() && text->IsShareable() && !text->m_pinned && text->GetCapacity() <= kKeptParamText) {
            value->m_byRef = 0;
            return;
        }
    }
    value->Clear();
}

// Local variables of a finished call left vacant in its kept scope, at
// most.
constexpr size_t kMaxVacantLocals = 16;

// A finished call's scope is emptied and kept, with its parameter values,
// for the next call at the same depth: its other variables are left vacant
// (not found until set again), so that the next call takes their records
// back instead of making them. A scope with more of them, or one kept
// there already, is deleted. known: the parameter values, when no
// dictionary has changed since they were set (else null: they are looked
// up).
void KeepOrDelete(CScriptFunction* function, size_t depth, CVariableDict* scope, CEvalValue* const* known)
{
    const size_t count = function->params.size();
    if (depth >= kMaxSpareScopes || scope->GetCount() < static_cast<int32_t>(count) ||
        (depth < function->spareScopes.size() && function->spareScopes[depth])) {
        delete scope;
        return;
    }
    if (function->spareScopes.size() <= depth) {
        function->spareScopes.resize(depth + 1);
        function->spareParams.resize((depth + 1) * count, nullptr);
    }
    // The slots of this depth are free: no scope is kept there.
    CEvalValue** kept = function->spareParams.data() + depth * count;
    for (size_t i = 0; i < count; ++i) {
        CEvalValue* value = known ? known[i] : scope->Find(function->params[i]);
        if (!value) {
            delete scope;
            return;
        }
        kept[i] = value;
    }
    if (scope->GetCount() != static_cast<int32_t>(count) && !scope->VacateAllBut(kept, count, kMaxVacantLocals)) {
        delete scope;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        EmptyKeptParam(kept[i]);
    function->spareScopes[depth].reset(scope);
}

// A scope for a call at a depth of recursion: the kept one of an earlier
// call at that depth, with its parameter values written to params (room
// for one per parameter) and reused set, else a new one.
CVariableDict* TakeScope(CScriptFunction* function, size_t depth, CEvalValue** params, bool& reused)
{
    reused = false;
    CVariableDict* scope = depth < function->spareScopes.size() ? function->spareScopes[depth].release() : nullptr;
    if (!scope)
        return TryNew<CVariableDict>();
    const size_t count = function->params.size();
    for (size_t i = 0; i < count; ++i)
        params[i] = function->spareParams[depth * count + i];
    reused = true;
    return scope;
}

// What CVariableDict::Set does to a variable it finds.
void AssignFound(CEvalValue* found, const CEvalValue* value)
{
    if (found->IsReference()) {
        if (CEvalValue* target = const_cast<CEvalValue*>(FollowEvalReference(found))) {
            target->Assign(*value);
            return;
        }
    }
    found->Assign(*value);
}

// Recursion deeper than this runs the function's own body again, whose
// caches each nested run then clears: correct, only slower.
constexpr size_t kMaxBodyCopies = 64;

// The body a new call runs: the function's own when no call of it is in
// progress, else a copy kept for that depth of recursion.
CEvalProgram* NestedBody(CScriptFunction* function)
{
    const auto depth = static_cast<size_t>(function->activeCalls);
    if (depth == 0 || depth > kMaxBodyCopies)
        return function->body.get();
    if (function->nestedBodies.size() < depth)
        function->nestedBodies.resize(depth);
    std::unique_ptr<CEvalProgram>& copy = function->nestedBodies[depth - 1];
    if (!copy)
        copy.reset(CEvalProgram::Clone(function->body.get()));
    return copy ? copy.get() : function->body.get();
}

// Installs the variables of a call and puts the caller's back.
class CCallScope {
public:
    CCallScope(CVariableDict*& locals, CScriptFunction* function, CVariableDict* callDict, int32_t& depth)
        : m_locals(locals),
          m_saved(locals),
          m_function(function),
          m_savedScope(function->callScope),
          m_callDict(callDict),
          m_depth(depth)
    {
        ++m_depth;
        if (callDict) {
            locals = callDict;
            function->callScope = callDict;
        }
    }
    ~CCallScope()
    {
        --m_depth;
        m_locals = m_saved;
        m_function->callScope = m_savedScope;
        if (m_callDict) {
            const bool known = m_params && m_paramsStamp == m_callDict->GetStamp();
            // The call is still counted: its depth is one less.
            KeepOrDelete(m_function, static_cast<size_t>(m_function->activeCalls - 1), m_callDict,
                         known ? m_params : nullptr);
        }
    }
    // The call's parameter values, as set when the call's dictionary had
    // the stamp given (a local taken back since moves no stamp).
    void SetParams(CEvalValue* const* params, uint32_t stamp)
    {
        m_params = params;
        m_paramsStamp = stamp;
    }
    CCallScope(const CCallScope&) = delete;
    CCallScope& operator=(const CCallScope&) = delete;

private:
    CVariableDict*& m_locals;
    CVariableDict* m_saved;
    CScriptFunction* m_function;
    CVariableDict* m_savedScope;
    CVariableDict* m_callDict;
    int32_t& m_depth;
    CEvalValue* const* m_params = nullptr;
    uint32_t m_paramsStamp = 0;
};

// An argument passed by reference: the parameter it binds and the caller's
// variable.
struct CByRefArgument {
    size_t param;
    CString callerName;
};

// Writes each by-reference parameter's value to the caller's variable of
// that name (created in the caller's variables when missing).
class CWriteBack {
public:
    CWriteBack(const std::vector<CByRefArgument>& arguments, const CScriptFunction* function,
               CVariableDict* const& callLocals, CVariableDict* callerLocals)
        : m_arguments(arguments),
          m_function(function),
          m_callLocals(callLocals),
          m_callerLocals(callerLocals)
    {}
    ~CWriteBack()
    {
        for (const CByRefArgument& argument : m_arguments) {
            const CEvalValue* value = m_callLocals->Find(m_function->params[argument.param]);
            if (!value)
                continue;
            // A copy: adding the caller's variable may move the value.
            CEvalValue copy;
            copy.Assign(*value);
            m_callerLocals->Set(argument.callerName, &copy);
        }
    }
    CWriteBack(const CWriteBack&) = delete;
    CWriteBack& operator=(const CWriteBack&) = delete;

private:
    const std::vector<CByRefArgument>& m_arguments;
    const CScriptFunction* m_function;
    CVariableDict* const& m_callLocals;
    CVariableDict* m_callerLocals;
};

}  // namespace

bool CEvaluate::CanCallScriptFunction(const CScriptFunction* function, int32_t argCount, int32_t available)
{
    auto quoted = [function] {
        CString text = "'";
        text += function->name;
        text += "'";
        return text;
    };
    if (m_callDepth >= kMaxCallDepth || StackSpaceLeft() < kCallStackReserve) {
        ReportErrorAt("E009", false, quoted(), nullptr);
        return false;
    }
    if (argCount > static_cast<int32_t>(function->params.size()) || argCount > available) {
        ReportErrorAt("E003", false, quoted(), nullptr);
        return false;
    }
    return true;
}

int32_t CEvaluate::CallScriptFunction(CScriptFunction* function, int32_t argCount, CEvalValue* result)
{
    if (!CanCallScriptFunction(function, argCount, m_stack.GetCount()))
        return kRunError;
    // The arguments leave the stack before the scope changes.
    CValueRoom room(static_cast<size_t>(argCount));
    CEvalValue** args = room.Get();
    for (int32_t i = argCount - 1; i >= 0; --i) {
        args[i] = nullptr;
        m_stack.Pop(&args[i]);
    }
    return EnterScriptFunction(function, args, argCount, result);
}

int32_t CEvaluate::CallScriptFunction(CScriptFunction* function, CEvalValue* const* args, int32_t argCount,
                                      CEvalValue* result)
{
    if (!CanCallScriptFunction(function, argCount, argCount))
        return kRunError;
    return EnterScriptFunction(function, args, argCount, result);
}

int32_t CEvaluate::EnterScriptFunction(CScriptFunction* function, CEvalValue* const* args, int32_t argCount,
                                       CEvalValue* result, CArgumentWriter* writer)
{
    const int32_t paramCount = static_cast<int32_t>(function->params.size());
    // The parameters' variables: a kept scope's are filled in by
    // TakeScope, a new one's as the parameters are set.
    CValueRoom room(static_cast<size_t>(paramCount));
    CEvalValue** paramSlots = room.Get();
    // Arguments written "@NAME" carry the caller's variable name: that
    // variable gets its parameter's value when the call ends.
    std::vector<CByRefArgument> byRef;
    for (int32_t i = 0; args && i < argCount && i < paramCount; ++i)
        if (args[i] && args[i]->m_byRef && args[i]->m_name && !args[i]->m_name->IsEmpty())
            byRef.push_back({static_cast<size_t>(i), *args[i]->m_name});

    bool reused = false;
    const bool ownScope = HasOwnScope(function);
    // A reset of the error variables noted before the call belongs to the
    // caller's variables, which the call cannot see: it stays pending
    // through the call when it would only write them, else it is made now.
    struct CallerReset {
        CEvaluate* ev;
        bool held;
        ~CallerReset()
        {
            if (held)
                ev->TakeBackErrorReset();
        }
    } callerReset{this, false};
    if (ownScope && m_errors.resetPending) {
        if (byRef.empty() && ErrorResetStaysLocal()) {
            m_errors.resetPending = false;
            callerReset.held = true;
        } else {
            FlushErrorResetSlow();
        }
    }
    CVariableDict* callDict =
        ownScope ? TakeScope(function, static_cast<size_t>(function->activeCalls), paramSlots, reused) : nullptr;
    if (ownScope && !callDict)
        return kRunError;
    CEvalProgram* body = NestedBody(function);
    ++function->activeCalls;
    struct ActiveGuard {
        CScriptFunction* f;
        ~ActiveGuard() { --f->activeCalls; }
    } active{function};
    CVariableDict* const callerLocals = m_locals;
    CCallScope scope(m_locals, function, callDict, m_callDepth);
    // Runs before the scope is put back, also when the body fails.
    CWriteBack writeBack(byRef, function, m_locals, callerLocals);
    const CEvalValue empty;
    if (writer) {
        // Made empty first, the arguments then written in: a parameter
        // named twice takes the first one's argument, as below.
        for (int32_t i = paramCount - 1; i >= 0; --i) {
            if (!reused)
                paramSlots[i] = m_locals->Set(function->params[static_cast<size_t>(i)], &empty);
            else if (i >= argCount)
                paramSlots[i]->Clear();
            if (!paramSlots[i])
                return kRunError;  // no memory for the variable
        }
        writer->Write(paramSlots, argCount);
    } else {
        for (int32_t i = paramCount - 1; i >= 0; --i) {
            const CEvalValue* arg = i < argCount ? args[i] : nullptr;
            // A kept scope's parameters are known without looking them up.
            if (reused)
                AssignFound(paramSlots[i], arg ? arg : &empty);
            else
                paramSlots[i] = m_locals->Set(function->params[static_cast<size_t>(i)], arg ? arg : &empty);
        }
    }
    if (callDict)
        scope.SetParams(paramSlots, callDict->GetStamp());
    CEvalValue value;
    const int32_t status = RunBody(&value, body, function->sourceText);
    // One noted in the call would have gone into the call's own variables,
    // which go now, unless the variables are global.
    if (callDict && m_errors.resetPending) {
        if (m_globals->IsEmpty())
            m_errors.resetPending = false;
        else if (callDict->GetCount() == paramCount && !function->errorNamedParam)
            FlushErrorResetLeaving(*callDict);
        else
            FlushErrorReset();
    }
    if (IsRunFailure(status))
        return status;
    if (result)
        result->Assign(value);
    return kRunNormal;
}
