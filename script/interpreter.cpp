// The interpreter loop of the evaluator, the built-in dispatcher and calls
// of functions declared in scripts.
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/charclass.h"
#include "core/datetime.h"
#include "core/textutil.h"
#include "script/builtins_registry.h"
#include "script/evaluate.h"
#include "script/tokens.h"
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

// Puts a program's position and the evaluator's current token and program
// back when a run ends, also by an exception.
struct ProgramPosition {
    CEvalProgram* program;
    int32_t current;
    uint8_t stop;
};

}  // namespace

void CEvaluate::CheckCacheGeneration()
{
    if (m_generation != m_rootGeneration) {
        CEvalProgram::ClearCachedValues(m_rootProgram);
        m_rootGeneration = m_generation;
    }
}

int32_t CEvaluate::Run(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache, bool countsFrame)
{
    (void)countsFrame;  // frames are counted for a debugger only
    if (!program)
        return kRunNormal;
    const ProgramPosition saved{program, program->m_current, program->m_stop};
    CEvalToken* const savedToken = m_currentToken;
    CEvalProgram* const savedProgram = m_currentProgram;
    const int32_t poolCount = m_pool.GetUsed();
    const int32_t stackTop = m_stack.GetCount();
    if (!keepCache)
        CEvalProgram::ClearCachedValues(program);

    auto restore = [&] {
        program->m_current = saved.current;
        program->m_stop = saved.stop;
        m_currentToken = savedToken;
        m_currentProgram = savedProgram;
        if (!keepCache)
            CEvalProgram::ClearCachedValues(program);
        m_pool.Release(poolCount);
        CutStack(stackTop);
    };

    if (start == -1)
        program->m_current = program->m_first;
    else
        program->m_current = program->GetToken(start) ? start : -1;
    program->m_stop = 0;
    m_currentToken = nullptr;
    m_currentProgram = program;

    int32_t status = kRunNormal;
    while (!program->m_stop && status == kRunNormal) {
        CEvalToken* token = program->NextToken();
        if (!token)
            break;
        if (m_stopRequest.load(std::memory_order_relaxed)) {
            // Leaves this run; an enclosing run takes it as a failure, an
            // entry operation hands it to the owner.
            m_inEvaluation = false;
            restore();
            throw static_cast<int>(kRunThrowStop);
        }
        CheckCacheGeneration();
        m_currentToken = token;
        m_currentProgram = program;
        try {
            if (token->m_class == kTokKeyword) {
                status = ExecKeyword(token->m_id, program, token);
                if (status == kRunError)
                    throw static_cast<int>(kRunThrowFailure);
                continue;
            }
            if (token->m_class == kTokSemicolon) {
                if (token->m_next >= 0)
                    CutStack(stackTop);
                continue;
            }
            CEvalValue* slot = m_pool.Alloc();
            if (!slot)
                throw static_cast<int>(kRunThrowFailure);
            const char* text = token->m_text ? token->m_text : "";
            switch (token->m_class) {
            case kTokName:
                if (!ExecName(text, &slot, token))
                    throw static_cast<int>(kRunThrowFailure);
                m_stack.Push(slot);
                break;
            case kTokOperator:
                if (!ApplyOperator(token->m_id, token->m_argCount, &slot, token))
                    throw static_cast<int>(kRunThrowFailure);
                m_stack.Push(slot);
                break;
            case kTokBuiltin:
                if (!CallBuiltin(token->m_id, token->m_argCount, &slot, text))
                    throw static_cast<int>(kRunThrowFailure);
                if (slot && !slot->IsEmpty())
                    m_stack.Push(slot);
                break;
            case kTokBinary:
                slot->SetBinaryFromHex(text + (text[0] && text[1] ? 2 : 0));
                m_stack.Push(slot);
                break;
            case kTokHex:
                slot->SetInt(HexValue(text));
                m_stack.Push(slot);
                break;
            case kTokNumber:
                if (HasFloatMark(text))
                    slot->SetDouble(StrToDouble(text));
                else
                    slot->SetInt(DecimalValue(text));
                m_stack.Push(slot);
                break;
            case kTokString:
                slot->SetString(text);
                m_stack.Push(slot);
                break;
            case kTokDate: {
                CDateTime date;
                ParseDateTime(&date, text, -1);
                slot->SetDate(date);
                m_stack.Push(slot);
                break;
            }
            case kTokLogical:
                slot->SetLogical(std::strcmp(text, "1") == 0 ? 1 : 0);
                m_stack.Push(slot);
                break;
            case kTokNull:
                m_stack.Push(slot);
                break;
            case kTokUserCall:
                if (!ExecUserFunctionCall(text, token->m_argCount, &slot, token))
                    throw static_cast<int>(kRunThrowFailure);
                if (slot && !slot->IsEmpty())
                    m_stack.Push(slot);
                break;
            case kTokArrayElement:
                if (!ExecArrayElement(text, token->m_argCount, &slot, token))
                    throw static_cast<int>(kRunThrowFailure);
                m_stack.Push(slot);
                break;
            case kTokArrayTarget:
                if (!PushArrayElementName(text, token->m_argCount, &slot, token))
                    throw static_cast<int>(kRunThrowFailure);
                m_stack.Push(slot);
                break;
            default:
                break;
            }
        } catch (int) {
            restore();
            if (m_insideTry)
                throw static_cast<int>(kRunThrowToTry);
            return kRunError;
        }
    }

    if (result) {
        CEvalValue* top = nullptr;
        if (m_stack.GetCount() > stackTop && m_stack.PeekFromTop(0, &top) && top)
            result->Assign(*top);
        else
            result->SetLogical(status != kRunError ? 1 : 0);
    }
    restore();
    return status;
}

// ---- built-ins ----

bool CEvaluate::CallBuiltin(int32_t id, int32_t argCount, CEvalValue** slot, const char* name)
{
    ResetErrorVariables();
    BuiltinHandler handler = FindBuiltinHandler(id);
    if (!handler)
        return true;
    if (handler(*this, argCount, slot))
        return true;
    CString argument = "'";
    argument += name ? name : "";
    argument += "'";
    ReportErrorAt("E003", false, argument, nullptr);
    return false;
}

// ---- functions declared in scripts ----

CScriptFunction::~CScriptFunction() { delete body; }

bool CScriptFunction::ParseDeclaration(const char* text)
{
    CString decl(text ? text : "");
    decl.TrimLeft();
    decl.TrimRight();
    declaration = decl;
    params.clear();
    local = false;
    const char* p = decl.GetText();
    auto skipBlanks = [&] {
        while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
            ++p;
    };
    auto word = [&] {
        CString w;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)) && *p != '(')
            w += ToUpperChar(static_cast<unsigned char>(*p++));
        return w;
    };
    CString first = word();
    skipBlanks();
    if (*p != '(' && (first == "LOCAL" || first == "ЛОКАЛЬНАЯ" || first == "NATIVE")) {
        local = first != "NATIVE";
        first = word();
        skipBlanks();
    }
    name = first;
    if (name.IsEmpty() || *p != '(')
        return false;
    ++p;
    for (;;) {
        skipBlanks();
        if (*p == ')')
            return true;
        CString param = word();
        if (param.IsEmpty())
            return false;
        params.push_back(param);
        skipBlanks();
        word();  // optional type word
        skipBlanks();
        if (*p == ',') {
            ++p;
            continue;
        }
        return *p == ')';
    }
}

CScriptFunction* CEvaluate::FindScriptFunction(const char* name) const
{
    if (!name)
        return nullptr;
    for (CScriptFunction* f : m_functions)
        if (f->name.CompareNoCase(name) == 0)
            return f;
    return nullptr;
}

bool CEvaluate::ExecUserFunctionCall(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CScriptFunction* function = token ? static_cast<CScriptFunction*>(token->m_cachedValue) : nullptr;
    if (!function) {
        const char* lookup = name;
        if (lookup[0] == ':' && lookup[1] == ':')
            lookup += 2;
        else if (lookup[0] == ':')
            lookup += 1;
        if (std::strchr(lookup, '.') && !FindScriptFunction(lookup)) {
            // Object and automation methods are not attached to this
            // evaluator.
            ReportErrorAt("E006", false, name, token);
            return false;
        }
        function = FindScriptFunction(lookup);
        if (!function) {
            CString argument = "'";
            argument += name;
            argument += "'";
            ReportErrorAt("E002", false, argument, token);
            return false;
        }
        if (token)
            token->m_cachedValue = function;
    }
    return CallScriptFunction(function, argCount, *slot) != kRunError;
}

namespace {

// Installs the variables of a call and puts the caller's back.
class CCallScope {
public:
    CCallScope(CVariableDict*& locals, CScriptFunction* function, CVariableDict* callDict, int32_t& depth)
        : m_locals(locals), m_saved(locals), m_function(function), m_savedScope(function->callScope),
          m_callDict(callDict), m_depth(depth)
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
        delete m_callDict;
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
};

}  // namespace

int32_t CEvaluate::CallScriptFunction(CScriptFunction* function, int32_t argCount, CEvalValue* result)
{
    CString quoted = "'";
    quoted += function->name;
    quoted += "'";
    if (m_callDepth >= kMaxCallDepth) {
        ReportErrorAt("E009", false, quoted, nullptr);
        return kRunError;
    }
    const int32_t paramCount = static_cast<int32_t>(function->params.size());
    if (argCount > paramCount || argCount > m_stack.GetCount()) {
        ReportErrorAt("E003", false, quoted, nullptr);
        return kRunError;
    }
    // The arguments leave the stack before the scope changes.
    std::vector<CEvalValue*> args(static_cast<size_t>(paramCount), nullptr);
    for (int32_t i = paramCount - 1; i >= 0; --i)
        if (i < argCount)
            m_stack.Pop(&args[static_cast<size_t>(i)]);

    const bool ownScope = !function->local && function->name.GetText()[0] != '@';
    CVariableDict* callDict = ownScope ? new (std::nothrow) CVariableDict : nullptr;
    if (ownScope && !callDict)
        return kRunError;
    CEvalProgram* body = function->body;
    ++function->activeCalls;
    struct ActiveGuard {
        CScriptFunction* f;
        ~ActiveGuard() { --f->activeCalls; }
    } active{function};
    CCallScope scope(m_locals, function, callDict, m_callDepth);
    for (int32_t i = paramCount - 1; i >= 0; --i) {
        CEvalValue* arg = args[static_cast<size_t>(i)];
        CEvalValue empty;
        m_locals->Set(function->params[static_cast<size_t>(i)], arg ? arg : &empty);
    }
    CEvalValue value;
    const bool ok = RunProgram(&value, body, function->sourceText);
    if (result)
        result->Assign(value);
    return ok ? kRunNormal : kRunError;
}
