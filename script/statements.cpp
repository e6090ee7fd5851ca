// Executors of the statement tokens and of the array element tokens.
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/text/charclass.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/objects/automation.h"
#include "script/statement_exec.h"
#include "script/tokens.h"
#include "script/variables.h"

// Routes a statement token to its executor and returns the run status. In walk-through mode
// ExecWalkThrough takes over before any executor is chosen, and an id without a case is a run
// error.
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

// Answers 1, 0 or -1, where -1 covers both a failed run and a value that cannot be a condition. IF
// and the loops turn -1 into kRunError, so it must not be read as true.
int CEvaluate::CheckCondition(CEvalProgram* condition, bool keepCache)
{
    CEvalValue value;
    if (IsRunFailure(Run(&value, condition, -1, keepCache, false)))
        return -1;
    return ConditionHolds(value);
}

int CEvaluate::ConditionHolds(const CEvalValue& value)
{
    if (value.m_type == kEvalLogical)
        return value.m_value.b != 0 ? 1 : 0;
    // A value that is neither logical nor numeric is refused, not taken as false.
    if (!value.IsNumeric())
        return -1;
    // The whole value decides, as for the logical operators.
    return value.IsTrue() ? 1 : 0;
}

namespace {

// The parts of a statement token run token by token.
class CTokenParts {
public:
    CTokenParts(CEvaluate& ev, CEvalProgram* program, CEvalToken* token) : m_ev(ev), m_program(program), m_token(token)
    {}
    // The index has a fixed meaning: 0 is the condition or the written value, 1 the body, 2 the
    // ELSE, step or handler, and 3 the loop start or the catch variable.
    bool Has(int i) const { return m_token->m_sub[i] != nullptr; }
    int32_t Run(int i, CEvalValue* result, bool keepCache)
    {
        return m_ev.Run(result, m_token->m_sub[i], -1, keepCache, false);
    }
    int Condition(int i, bool keepCache) { return m_ev.CheckCondition(m_token->m_sub[i], keepCache); }
    const CEvalProgram* Sub(int i) const { return m_token->m_sub[i]; }
    bool HasValue(int i) const { return HasValueTokens(m_token->m_sub[i]); }
    void NoteReturn()
    {
        // The flag goes on the program that holds the RETURN, not on the sub-program that worked
        // out its value. There may be no such program.
        if (m_program)
            m_program->m_stop = 1;
    }
    // Tokens have no faster way to run a pass, so the loop executor does each one itself:
    // condition, body, step.
    LoopAt QuickPasses(CEvalValue*, int32_t&) { return LoopAt::kCondition; }

private:
    // All three are borrowed. The object lives only for the duration of one Exec call.
    CEvaluate& m_ev;
    CEvalProgram* m_program;
    CEvalToken* m_token;
};

}  // namespace

// Runs part 1 when the condition holds and part 2 when it does not. A missing part is a normal
// end, and a value the chosen part leaves is pushed.
int32_t CEvaluate::ExecIf(CEvalProgram* program, CEvalToken* token)
{
    CTokenParts parts(*this, program, token);
    return ExecIfWith(*this, parts);
}

// A WHILE token holds only the condition and the body: it runs as a FOR
// without the start and step parts (running a missing part does nothing).
int32_t CEvaluate::ExecWhile(CEvalProgram* program, CEvalToken* token)
{
    return ExecFor(program, token);
}

// BREAK and CONTINUE are used up by the loop, which then reports a normal end, while RETURN is
// passed on to the enclosing run.
int32_t CEvaluate::ExecFor(CEvalProgram* program, CEvalToken* token)
{
    CTokenParts parts(*this, program, token);
    return ExecLoopWith(*this, parts);
}

// The inside-TRY mark covers the body only. It is put back before the handler runs, so a failure
// in the handler belongs to the next TRY outside, if there is one.
int32_t CEvaluate::ExecTry(CEvalProgram* program, CEvalToken* token)
{
    CTokenParts parts(*this, program, token);
    return ExecTryWith(*this, parts);
}

int32_t CEvaluate::ExecThrow(CEvalProgram* program, CEvalToken* token)
{
    CTokenParts parts(*this, program, token);
    return ExecThrowWith(*this, parts);
}

// The status to return is passed in. A value written after the keyword is pushed first, and if
// working it out fails, kRunError replaces that status.
int32_t CEvaluate::ExecBreakContinue(CEvalProgram* program, CEvalToken* token, int32_t status)
{
    CTokenParts parts(*this, program, token);
    return ExecBreakContinueWith(*this, parts, status);
}

int32_t CEvaluate::ExecReturn(CEvalProgram* program, CEvalToken* token)
{
    CTokenParts parts(*this, program, token);
    return ExecReturnWith(*this, parts);
}

// Moves the listed names from the local to the global variables. A failure part of the way through
// leaves the names before it already moved.
int32_t CEvaluate::ExecPublic(CEvalProgram*, CEvalToken* token)
{
    FlushErrorReset();
    const CEvalProgram* list = token->m_sub[0];
    // The whole list is the text of a single token. Every character that cannot be part of a name
    // separates, so "a, b" gives A and B.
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
        // A global that already exists keeps its value. A new one is made from the local variable,
        // or from a null pointer when there is none.
        if (!m_globals->Find(name) && !m_globals->Add(name, local))
            return kRunError;
        // At the outermost level both pointers can name the same table, and removing the local
        // would then delete the global just added. After a real removal, caches that may still
        // refer to the old variable are dropped.
        if (local && m_locals != m_globals) {
            m_locals->Remove(name);
            InvalidateCaches();
        }
    }
    return kRunNormal;
}

int32_t CEvaluate::ExecFunctionDecl(CEvalProgram*, CEvalToken* token)
{
    std::unique_ptr<CScriptFunction> function(TryNew<CScriptFunction>());
    if (!function)
        return kRunError;
    function->ParseDeclaration(token->m_text);
    // The body is cloned because the original belongs to the token, and the function must not
    // depend on it. A declaration without a body gets an empty program.
    function->body.reset(token->m_sub[1] ? CEvalProgram::Clone(token->m_sub[1]) : TryNew<CEvalProgram>());
    if (!function->body || function->name.IsEmpty())
        return kRunError;
    // Filled in before Put takes ownership below; after that the pointer no longer holds the
    // function.
    function->sourceText = m_currentText ? m_currentText : "";
    // A body that is running stays alive until its calls have ended.
    if (m_functions.Put(std::move(function))) {
        InvalidateCaches();
        m_functionLibrary.Bump();  // call tokens let the old one go
        return kRunNormal;
    }
    // Tokens that called a database function of this name call this now.
    if (m_functionLibrary.GetCount() > 0)
        m_functionLibrary.Bump();
    return kRunNormal;
}

// Reads an array element into the value slot points to, taking the index from the evaluator's
// stack. False means that an error was reported or left pending.
bool CEvaluate::ExecArrayElement(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    // A token caches only arrays of plain names.
    CEvalArray* array = static_cast<CEvalArray*>(token ? token->m_cachedValue : nullptr);
    if (!array && std::strchr(name, '.') && slot) {
        // OBJECT.PROPERTY[a, ...]: an indexed property of an automation object.
        const int32_t read = ReadIndexedAutomationMember(*this, name, argCount, *slot, token);
        // A positive result means the property was read and a negative one that it failed. With
        // zero the name goes on to the check below, which refuses names with a dot.
        if (read != 0)
            return read > 0;
    }
    if ((!array && std::strchr(name, '.')) || argCount > 1 || !slot)
        return SetPendingError("F004", token);
    // Without an index, element 0 is read.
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
        // Later runs of this token skip the lookup by name, so the pointer must not be kept once
        // the array is gone.
        if (array && token)
            token->m_cachedValue = array;
    }
    // An unknown array and an element that cannot be read give the same error.
    if (!array || !array->Read(index, **slot))
        return SetPendingError("E001", token);
    return true;
}

// Writes the target as text, [2]NAME for an element of NAME with two indexes, and leaves the
// indexes themselves on the stack. Both slot and the value it points to must exist.
bool CEvaluate::PushArrayElementName(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token)
{
    CString target = "[";
    target += IntToString(argCount);
    target += "]";
    target += name;
    (*slot)->SetCString(target);
    // The token keeps the text for its next runs.
    if (token && !token->m_targetText) {
        // If no memory is left, the call still succeeds, since the text is already in the slot;
        // the token merely has nothing to reuse. The extra byte is for the terminator, which
        // memcpy copies along.
        if (char* copy = TryNewArray<char>(static_cast<size_t>(target.GetLength()) + 1)) {
            std::memcpy(copy, target.GetText(), static_cast<size_t>(target.GetLength()) + 1);
            token->m_targetText = copy;
        }
    }
    return true;
}
