// The statements whose parts are sub-programs (IF and IIF, WHILE and FOR,
// TRY, THROW, BREAK, CONTINUE, RETURN), written once for both ways a
// program runs: token by token (the parts are CEvalPrograms run through
// CEvaluate::Run) and as a tree of nodes (the parts are its blocks). Parts
// supply:
//   bool Has(int i)                       the statement has part i
//   int32_t Run(int i, CEvalValue* result, bool keepCache)
//                                         a run of part i (a missing part
//                                         ends normally, result untouched)
//   int Condition(int i, bool keepCache)  1 holds, 0 does not, -1 failed
//                                         or a value of the wrong type
//   const CEvalProgram* Sub(int i)        the part's program
//   bool HasValue(int i)                  part i holds a token other than ";"
//   void NoteReturn()                     RETURN ran in the statement's program
//   LoopAt QuickPasses(CEvalValue* slot, int32_t& bodyStatus)
//                                         passes of a loop the parts run on
//                                         their own (see below)
// Each executor returns a run status; any failure is kRunError, which the
// enclosing run ends with (or, inside TRY, hands to the TRY statement).
#pragma once

#include <cstdint>

#include "script/evaluate.h"
#include "script/tokens.h"

// Where passes a loop's parts ran on their own left it: at the condition
// (nothing of the pass done yet), at the step (the condition held and the
// body ran, its status given), at the end (the condition did not hold), or
// failed.
enum class LoopAt { kCondition, kStep, kEnd, kFailed };

// True when a part holds a token other than ";" (a value was written).
inline bool HasValueTokens(const CEvalProgram* program)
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

template <class Parts>
int32_t ExecIfWith(CEvaluate& ev, Parts& parts)
{
    CEvalValue* slot = ev.m_pool.Alloc();
    if (!slot)
        return kRunError;
    const int holds = parts.Condition(0, false);
    if (holds < 0)
        return kRunError;
    const int part = holds ? 1 : 2;
    int32_t status = kRunNormal;
    if (parts.Has(part))
        status = parts.Run(part, slot, false);
    if (IsRunFailure(status))
        return kRunError;
    if (!slot->IsEmpty() || status == kRunReturn)
        ev.m_stack.Push(slot);
    return status;
}

// FOR, and WHILE, which has neither start nor step part. The step runs
// after every body run, BREAK and RETURN included.
template <class Parts>
int32_t ExecLoopWith(CEvaluate& ev, Parts& parts)
{
    CEvalValue* slot = ev.m_pool.Alloc();
    if (!slot)
        return kRunError;
    if (IsRunFailure(parts.Run(3, nullptr, true)))
        return kRunError;
    int32_t status = kRunNormal;
    for (;;) {
        int32_t body = kRunNormal;
        const LoopAt at = parts.QuickPasses(slot, body);
        if (at == LoopAt::kFailed)
            return kRunError;
        if (at == LoopAt::kEnd)
            break;
        if (at == LoopAt::kCondition) {
            const int holds = parts.Condition(0, true);
            // A stop that landed while the condition was worked out wins
            // over its value.
            if (ev.IsStopRequested()) {
                ev.m_inEvaluation = false;
                return kRunStop;
            }
            if (holds < 0)
                return kRunError;
            if (!holds)
                break;
            body = parts.Run(1, slot, true);
            if (IsRunFailure(body))
                return kRunError;
        }
        if (IsRunFailure(parts.Run(2, nullptr, true)))
            return kRunError;
        if (body != kRunNormal && body != kRunContinue) {
            status = body;
            break;
        }
    }
    if (!slot->IsEmpty() || status == kRunReturn)
        ev.m_stack.Push(slot);
    return status == kRunBreak || status == kRunContinue ? kRunNormal : status;
}

// The body raises when a failure or a stop request ends it (it always runs
// inside TRY) or THROW ran in it; the handler then runs with the thrown
// value in the catch variable.
template <class Parts>
int32_t ExecTryWith(CEvaluate& ev, Parts& parts)
{
    CEvalValue* slot = ev.m_pool.Alloc();
    if (!slot)
        return kRunError;
    const bool wasInsideTry = ev.m_errors.insideTry;
    ev.m_errors.thrownValue.Clear();
    ev.m_errors.insideTry = true;
    int32_t status = parts.Run(1, slot, false);
    ev.m_errors.insideTry = wasInsideTry;
    if (status == kRunRaise || status == kRunStop) {
        const CEvalProgram* catchVariable = parts.Sub(3);
        const CEvalToken* first = catchVariable ? catchVariable->GetToken(catchVariable->m_first) : nullptr;
        if (first && first->m_class == kTokName && first->m_text)
            ev.SetVariable(first->m_text, &ev.m_errors.thrownValue, nullptr);
        slot->Clear();
        status = parts.Has(2) ? parts.Run(2, slot, false) : kRunNormal;
        // A handler that raises hands its thrown value on to the next TRY.
        if (status != kRunRaise && status != kRunStop)
            ev.m_errors.thrownValue.Clear();
    }
    if (IsRunFailure(status))
        return kRunError;
    if (!slot->IsEmpty() || status == kRunReturn)
        ev.m_stack.Push(slot);
    return status;
}

// THROW ends the run as failed, without a message; inside TRY the failure
// reaches the handler with the thrown value.
template <class Parts>
int32_t ExecThrowWith(CEvaluate& ev, Parts& parts)
{
    CEvalValue value;
    if (parts.Has(0) && IsRunFailure(parts.Run(0, &value, false)))
        return kRunError;
    ev.m_errors.thrownValue.Assign(value);
    return kRunError;
}

// BREAK (status 3) and CONTINUE (4).
template <class Parts>
int32_t ExecBreakContinueWith(CEvaluate& ev, Parts& parts, int32_t status)
{
    if (parts.Has(0)) {
        CEvalValue* slot = ev.m_pool.Alloc();
        if (!slot || IsRunFailure(parts.Run(0, slot, false)))
            return kRunError;
        if (!slot->IsEmpty())
            ev.m_stack.Push(slot);
    }
    return status;
}

// RETURN pushes its value, the empty value when none was written, and
// ends the program.
template <class Parts>
int32_t ExecReturnWith(CEvaluate& ev, Parts& parts)
{
    CEvalValue* slot = ev.m_pool.Alloc();
    if (!slot)
        return kRunError;
    if (parts.HasValue(0) && IsRunFailure(parts.Run(0, slot, false)))
        return kRunError;
    ev.m_stack.Push(slot);
    parts.NoteReturn();
    return kRunReturn;
}
