// Executors of the statement tokens and of the array element tokens.
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/text/charclass.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"
#include "script/variables.h"

namespace {

// True when a program holds a token other than ";" (a value part that was
// written).
bool HasValueTokens(const CEvalProgram* program)
{
    if (!program)
        return false;
    for (int32_t i = 0; i < program->GetCount(); ++i) {
        const CEvalToken* token = program->GetToken(i);
        if (token && token->m_class != kTokSemicolon)
            return true;
    }
    return false;
}

}  // namespace

int32_t CEvaluate::ExecKeyword(int32_t id, CEvalProgram* program, CEvalToken* token)
{
    if (m_walkThrough)
        return ExecWalkThrough(id, program, token);
    switch (id) {
    case kKwBreakpoint: return ExecBreakpoint(program, token);
    case kKwIf: return ExecIf(program, token);
    case kKwWhile: return ExecWhile(program, token);
    case kKwTry: return ExecTry(program, token);
    case kKwBreak: return ExecBreakContinue(program, token, kRunBreak);
    case kKwContinue: return ExecBreakContinue(program, token, kRunContinue);
    case kKwReturn: return ExecReturn(program, token);
    case kKwPublic: return ExecPublic(program, token);
    case kKwFunction: return ExecFunctionDecl(program, token);
    case kKwFor: return ExecFor(program, token);
    case kKwThrow: return ExecThrow(program, token);
    case kKwSqlBlock: return ExecSqlBlock(program, token);
    default: return kRunError;
    }
}

int CEvaluate::CheckCondition(CEvalProgram* condition, bool keepCache)
{
    CEvalValue value;
    if (Run(&value, condition, -1, keepCache, false) == kRunError)
        return -1;
    if (value.m_type == kEvalLogical)
        return value.m_value.b != 0 ? 1 : 0;
    if (!value.IsNumeric())
        return -1;
    // The whole value decides, as for the logical operators.
    return value.IsTrue() ? 1 : 0;
}

int32_t CEvaluate::ExecIf(CEvalProgram*, CEvalToken* token)
{
    CEvalValue* slot = m_pool.Alloc();
    if (!slot)
        return kRunError;
    const int holds = CheckCondition(token->m_sub[0], false);
    if (holds < 0)
        return kRunError;
    CEvalProgram* part = token->m_sub[holds ? 1 : 2];
    int32_t status = kRunNormal;
    if (part)
        status = Run(slot, part, -1, false, false);
    if (status == kRunError)
        return kRunError;
    if (!slot->IsEmpty() || status == kRunReturn)
        m_stack.Push(slot);
    return status;
}

// A WHILE token holds only the condition and the body: it runs as a FOR
// without the start and step parts (running a missing part does nothing).
int32_t CEvaluate::ExecWhile(CEvalProgram* program, CEvalToken* token)
{
    return ExecFor(program, token);
}

int32_t CEvaluate::ExecFor(CEvalProgram*, CEvalToken* token)
{
    CEvalValue* slot = m_pool.Alloc();
    if (!slot)
        return kRunError;
    if (Run(nullptr, token->m_sub[3], -1, true, false) == kRunError)
        return kRunError;
    int32_t status = kRunNormal;
    // After a pass the remaining passes may run in the quick form; when it
    // twice does no pass at all it is not tried again.
    int quickTries = 2;
    bool atStep = false;
    for (;;) {
        int32_t body = kRunNormal;
        if (!atStep) {
            const int holds = CheckCondition(token->m_sub[0], true);
            if (holds < 0)
                return kRunError;
            if (!holds)
                break;
            body = Run(slot, token->m_sub[1], -1, true, false);
            if (body == kRunError)
                return kRunError;
        }
        atStep = false;
        // The step runs after every body run, BREAK and RETURN included.
        if (Run(nullptr, token->m_sub[2], -1, true, false) == kRunError)
            return kRunError;
        if (body != kRunNormal && body != kRunContinue) {
            status = body;
            break;
        }
        if (quickTries > 0) {
            int64_t passes = 0;
            const int32_t quick = RunLoopQuick(token, slot, passes);
            if (quick == kQuickEnd)
                break;
            atStep = quick == kQuickStep;
            if (passes == 0)
                --quickTries;
        }
    }
    if (!slot->IsEmpty() || status == kRunReturn)
        m_stack.Push(slot);
    return status == kRunBreak || status == kRunContinue ? kRunNormal : status;
}

int32_t CEvaluate::ExecTry(CEvalProgram*, CEvalToken* token)
{
    CEvalValue* slot = m_pool.Alloc();
    if (!slot)
        return kRunError;
    const bool wasInsideTry = m_insideTry;
    m_thrownValue.Clear();
    m_insideTry = true;
    int32_t status = kRunNormal;
    try {
        status = Run(slot, token->m_sub[1], -1, false, false);
        m_insideTry = wasInsideTry;
    } catch (int) {
        m_insideTry = wasInsideTry;
        const CEvalProgram* catchVariable = token->m_sub[3];
        const CEvalToken* first = catchVariable ? catchVariable->GetToken(catchVariable->m_first) : nullptr;
        if (first && first->m_class == kTokName && first->m_text)
            SetVariable(first->m_text, &m_thrownValue, nullptr);
        slot->Clear();
        status = token->m_sub[2] ? Run(slot, token->m_sub[2], -1, false, false) : kRunNormal;
        m_thrownValue.Clear();
    }
    if (status == kRunError)
        return kRunError;
    if (!slot->IsEmpty() || status == kRunReturn)
        m_stack.Push(slot);
    return status;
}

int32_t CEvaluate::ExecThrow(CEvalProgram*, CEvalToken* token)
{
    CEvalValue value;
    if (token->m_sub[0] && Run(&value, token->m_sub[0], -1, false, false) == kRunError)
        return kRunError;
    m_thrownValue.Assign(value);
    throw static_cast<int>(kRunThrowToTry);
}

int32_t CEvaluate::ExecBreakContinue(CEvalProgram*, CEvalToken* token, int32_t status)
{
    if (token->m_sub[0]) {
        CEvalValue* slot = m_pool.Alloc();
        if (!slot || Run(slot, token->m_sub[0], -1, false, false) == kRunError)
            return kRunError;
        if (!slot->IsEmpty())
            m_stack.Push(slot);
    }
    return status;
}

int32_t CEvaluate::ExecReturn(CEvalProgram* program, CEvalToken* token)
{
    CEvalValue* slot = m_pool.Alloc();
    if (!slot)
        return kRunError;
    // RETURN without a value returns the empty value.
    if (HasValueTokens(token->m_sub[0]) && Run(slot, token->m_sub[0], -1, false, false) == kRunError)
        return kRunError;
    m_stack.Push(slot);
    if (program)
        program->m_stop = 1;
    return kRunReturn;
}

int32_t CEvaluate::ExecPublic(CEvalProgram*, CEvalToken* token)
{
    const CEvalProgram* list = token->m_sub[0];
    const CEvalToken* names = list ? list->GetToken(list->m_first) : nullptr;
    if (!names || !names->m_text)
        return kRunError;
    const char* p = names->m_text;
    while (*p) {
        if (!IsNameChar(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        CString name;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)))
            name += ToUpperChar(static_cast<unsigned char>(*p++));
        CEvalValue* local = m_locals->Find(name);
        if (!m_globals->Find(name) && !m_globals->Add(name, local))
            return kRunError;
        if (local && m_locals != m_globals) {
            m_locals->Remove(name);
            InvalidateCaches();
        }
    }
    return kRunNormal;
}

int32_t CEvaluate::ExecFunctionDecl(CEvalProgram*, CEvalToken* token)
{
    CScriptFunction* function = new (std::nothrow) CScriptFunction;
    if (!function)
        return kRunError;
    function->ParseDeclaration(token->m_text);
    function->body = token->m_sub[1] ? CEvalProgram::Clone(token->m_sub[1]) : new (std::nothrow) CEvalProgram;
    if (!function->body || function->name.IsEmpty()) {
        delete function;
        return kRunError;
    }
    function->sourceText = m_currentText ? m_currentText : "";
    for (CScriptFunction*& existing : m_functions) {
        if (existing->name.CompareNoCase(function->name) == 0) {
            // A body that is running stays alive until the evaluator goes.
            if (existing->activeCalls > 0)
                m_retired.push_back(existing);
            else
                delete existing;
            existing = function;
            InvalidateCaches();
            return kRunNormal;
        }
    }
    m_functions.push_back(function);
    return kRunNormal;
}

int32_t CEvaluate::ExecBreakpoint(CEvalProgram*, CEvalToken*)
{
    // Without a debugger link a breakpoint does nothing.
    return kRunNormal;
}

bool CEvaluate::ExecArrayElement(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    // A token caches only arrays of plain names.
    CEvalArray* array = static_cast<CEvalArray*>(token ? token->m_cachedValue : nullptr);
    if ((!array && std::strchr(name, '.')) || argCount > 1 || !slot)
        return SetPendingError("F004", token);
    int32_t index = 0;
    if (argCount == 1) {
        CEvalValue* indexValue = nullptr;
        if (!m_stack.Pop(&indexValue))
            return SetPendingError("F004", token);
        if (!indexValue->IsNumeric()) {
            CString text;
            indexValue->Format(text, 8);
            ReportErrorAt("E012", false, text, token);
            return false;
        }
        index = indexValue->GetInt();
    }
    if (!array) {
        array = m_arrays->Find(name);
        if (array && token)
            token->m_cachedValue = array;
    }
    const CEvalValue* element = array ? array->GetAt(index) : nullptr;
    if (!element)
        return SetPendingError("E001", token);
    (*slot)->Assign(*element);
    return true;
}

bool CEvaluate::PushArrayElementName(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CString target = "[";
    target += IntToString(argCount);
    target += "]";
    target += name;
    (*slot)->SetCString(target);
    // The token keeps the text for its next runs.
    if (token && !token->m_targetText) {
        if (char* copy = new (std::nothrow) char[static_cast<size_t>(target.GetLength()) + 1]) {
            std::memcpy(copy, target.GetText(), static_cast<size_t>(target.GetLength()) + 1);
            token->m_targetText = copy;
        }
    }
    return true;
}
