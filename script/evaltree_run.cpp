// Running a tree: runs and blocks as CEvaluate::Run runs programs, the
// statements through the executors both ways of running share, calls of
// built-ins and script functions, and the token loop a block goes on with
// when a value it expected does not come.
#include <atomic>
#include <cstring>
#include <functional>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "script/evaltree.h"
#include "script/evaltree_inline.h"
#include "script/evaltree_lean.h"
#include "script/evaltree_numbers.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/statement_exec.h"
#include "script/unwind.h"
#include "script/variables.h"

using evaltree::Block;
using evaltree::Item;
using evaltree::Kind;
using evaltree::Node;

namespace {

// The parts of a statement node: its blocks.
class CBlockParts {
public:
    CBlockParts(CTreeRunner& runner, Node* node) : m_runner(runner), m_node(node) {}
    bool Has(int i) const { return m_node->token->m_sub[i] != nullptr; }
    int32_t Run(int i, CEvalValue* result, bool keepCache)
    {
        return m_runner.RunBlock(m_node->parts[i], result, keepCache);
    }
    int Condition(int i, bool keepCache) { return m_runner.Condition(m_node->parts[i], keepCache); }
    const CEvalProgram* Sub(int i) const { return m_node->token->m_sub[i]; }
    bool HasValue(int i) const { return m_node->parts[i] && m_node->parts[i]->valueTokens; }
    // The program's stop flag counts only token by token.
    void NoteReturn() {}
    LoopAt QuickPasses(CEvalValue* slot, int32_t& bodyStatus)
    {
        return m_node->quickLoop ? static_cast<LoopAt>(m_runner.QuickLoop(m_node, slot, bodyStatus))
                                 : LoopAt::kCondition;
    }

private:
    CTreeRunner& m_runner;
    Node* m_node;
};

}  // namespace

CTreeRunner::CTreeRunner(CEvaluate& ev, CEvalTree& tree)
    : m_ev(ev),
      m_tree(tree),
      m_locals(ev.m_locals),
      m_globals(ev.m_globals),
      m_arrays(ev.m_arrays)
{}

bool CTreeRunner::StoreKeyValid() const
{
    return m_tree.m_keyStoresValid && m_tree.m_keyEvaluator == &m_ev && m_tree.m_keyLocals == m_ev.m_locals &&
           m_tree.m_keyGlobals == m_ev.m_globals && m_tree.m_keyArrays == m_ev.m_arrays && NamesHold() &&
           m_tree.m_keyGeneration == m_ev.m_generation && CursorHolds() && !m_ev.m_walkThrough;
}

bool CTreeRunner::CursorHolds() const
{
    const CDataCursor* cursor = m_ev.m_contexts.objectCursor;
    return m_tree.m_keyCursor == cursor && (!cursor || m_tree.m_keyFieldsStamp == cursor->GetFieldsStamp());
}

bool CTreeRunner::NamesHold() const
{
    if (m_tree.m_keyVersion == EvalNamesVersion())
        return true;
    // A current object's properties come before the variables; a shared
    // dictionary changes under other threads.
    return !m_ev.m_currentObject && !m_ev.m_locals->IsShared() && !m_ev.m_globals->IsShared() &&
           m_tree.m_keyLocalsStamp == m_ev.m_locals->GetStamp() &&
           m_tree.m_keyGlobalsStamp == m_ev.m_globals->GetStamp() &&
           m_tree.m_keyArraysStamp == m_ev.m_arrays->GetStamp();
}

bool CTreeRunner::KeyValid() const
{
    return m_tree.m_keyValid && m_ev.m_contexts.current < 0 && StoreKeyValid();
}

void CTreeRunner::RecordKey()
{
    m_tree.m_keyEvaluator = &m_ev;
    m_tree.m_keyLocals = m_ev.m_locals;
    m_tree.m_keyGlobals = m_ev.m_globals;
    m_tree.m_keyArrays = m_ev.m_arrays;
    m_tree.m_keyVersion = EvalNamesVersion();
    m_tree.m_keyLocalsStamp = m_ev.m_locals->GetStamp();
    m_tree.m_keyGlobalsStamp = m_ev.m_globals->GetStamp();
    m_tree.m_keyArraysStamp = m_ev.m_arrays->GetStamp();
    m_tree.m_keyGeneration = m_ev.m_generation;
    const CDataCursor* cursor = m_ev.m_contexts.objectCursor;
    m_tree.m_keyCursor = cursor;
    m_tree.m_keyFieldsStamp = cursor ? cursor->GetFieldsStamp() : 0;
    m_tree.m_keyStoresValid = !m_ev.m_walkThrough;
    m_tree.m_keyValid = m_ev.m_contexts.current < 0 && m_tree.m_keyStoresValid;
}

int32_t CTreeRunner::Run(CEvalValue* result, bool keepCache)
{
    Block* root = m_tree.Root();
    CEvalProgram* program = root->program;
    // The caches of the last run stay while what they were filled under
    // still holds, unless the program runs already (recursion: they are
    // the outer run's); as in CEvaluate::RunTokens.
    const bool cachesHold = keepCache || (program->m_activeRuns == 0 && KeyValid());
    if (!cachesHold) {
        // Under a current data context a name read may be one of its
        // fields next time; the variables and arrays written stay found.
        if (program->m_activeRuns == 0 && StoreKeyValid())
            ++m_tree.m_epoch;
        else
            m_tree.NewEpoch();
        if (program->m_activeRuns == 0)
            RecordKey();
    }
    if (!keepCache && program->m_activeRuns == 0 && m_tree.m_keyVersion != EvalNamesVersion()) {
        // The key held through the dictionaries' stamps: names left vacant
        // since (the locals of the last call at this depth) are not found
        // again.
        m_tree.ForgetVacant(*m_ev.m_locals, *m_ev.m_globals);
        m_tree.m_keyVersion = EvalNamesVersion();
    }
    m_tree.m_seenGeneration = m_ev.m_generation;
    CEvalToken* const savedToken = m_ev.m_currentToken;
    CEvalProgram* const savedProgram = m_ev.m_currentProgram;
    ++program->m_activeRuns;
    m_ev.m_currentToken = nullptr;
    m_ev.m_currentProgram = program;

    const int32_t status = RunBlock(root, result, keepCache);

    m_ev.m_currentToken = savedToken;
    m_ev.m_currentProgram = savedProgram;
    --program->m_activeRuns;
    // A run nested in another of the same program (recursion) leaves its
    // lookups, made under its own variables, to nobody. Whatever else
    // changed the next run sees in the key; the epoch already moved for
    // changes within this one.
    if (!keepCache && program->m_activeRuns > 0)
        m_tree.NewEpoch();
    return status;
}

int32_t CTreeRunner::RunBlock(Block* block, CEvalValue* result, bool keepCache)
{
    if (!block)
        return kRunNormal;  // a missing part: nothing runs, the result stays
    if (block->tokens)
        return m_ev.RunTokens(result, block->program, -1, keepCache);
    if (m_ev.m_stopRequest.load(std::memory_order_relaxed)) {
        m_ev.m_inEvaluation = false;
        return kRunStop;
    }
    Node* single = block->single;
    if (single &&
        (single->kind == Kind::kAssign || single->kind == Kind::kCompound || single->kind == Kind::kIncrement) &&
        FastAssign(single, result))
        return kRunNormal;
    const int32_t poolCount = m_ev.m_pool.GetUsed();
    const int32_t stackTop = m_ev.m_stack.GetCount();
    int32_t status = kRunNormal;
    if (single) {
        // One expression: its value is the run's value.
        CEvalValue value;
        const Outcome outcome = EvalTo(single, &value);
        if (outcome == kOk) {
            if (result)
                result->Assign(value);
        } else {
            status = outcome == kStop ? kRunStop : m_ev.m_errors.insideTry ? kRunRaise : kRunError;
        }
    } else {
        status = RunItems(block, result, stackTop);
    }
    m_ev.m_pool.Release(poolCount);
    m_ev.m_stack.CutTo(stackTop);
    return status;
}

[[gnu::always_inline]] inline bool CTreeRunner::QuickIf(const Node* node) const
{
    const Block* condition = node->parts[0];
    return condition && condition->single && condition->single->kind == Kind::kCompare;
}

[[gnu::always_inline]] inline CTreeRunner::Outcome CTreeRunner::RunIf(Node* node)
{
    // As PushStatement with ExecIfWith, the comparison decided in place.
    const int32_t stackBefore = m_ev.m_stack.GetCount();
    m_ev.m_currentToken = node->token;
    // The condition is one comparison (QuickIf): decided here as
    // Condition decides it, without the call.
    int holds = -1;
    if (m_ev.m_stopRequest.load(std::memory_order_relaxed)) {
        m_ev.m_inEvaluation = false;
    } else {
        const int32_t poolCount = m_ev.m_pool.GetUsed();
        Outcome outcome = kOk;
        holds = EvalCompare(node->parts[0]->single, outcome);
        m_ev.m_pool.Release(poolCount);
        m_ev.m_stack.CutTo(stackBefore);
    }
    int32_t status = holds < 0 ? kRunError : kRunNormal;
    Block* part = holds < 0 ? nullptr : node->parts[holds ? 1 : 2];
    Node* single = part && !part->tokens ? part->single : nullptr;
    if (single && (single->kind == Kind::kAssign || single->kind == Kind::kCompound) &&
        !m_ev.m_stopRequest.load(std::memory_order_relaxed) && FastAssign(single, nullptr)) {
        // As RunBlock runs a part of one assignment done through the
        // caches: its value is empty, so nothing is pushed.
    } else if (part) {
        CEvalValue* slot = m_ev.m_pool.Alloc();
        status = slot ? RunBlock(part, slot, false) : kRunError;
        if (!IsRunFailure(status) && (!slot->IsEmpty() || status == kRunReturn))
            m_ev.m_stack.Push(slot);
    }
    m_ev.m_currentToken = node->token;
    if (IsRunFailure(status))
        return kFail;
    if (StopAfter(node) == kStop)
        return kStop;
    if (status != kRunNormal) {
        m_endStatus = status;
        return kUnwind;
    }
    return m_ev.m_stack.GetCount() > stackBefore ? kOk : kNothing;
}

int32_t CTreeRunner::RunItems(Block* block, CEvalValue* result, int32_t stackTop, size_t first)
{
    const auto failed = [this] { return m_ev.m_errors.insideTry ? kRunRaise : kRunError; };
    int32_t status = kRunNormal;
    const size_t count = block->items.size();
    for (size_t i = first; i < count && status == kRunNormal; ++i) {
        // Each item begins with a token, where the token loop would see a
        // stop request (the first item's was seen by RunBlock).
        if (i > 0 && m_ev.m_stopRequest.load(std::memory_order_relaxed)) {
            m_ev.m_inEvaluation = false;
            return kRunStop;
        }
        const Item& item = block->items[i];
        if (!item.node) {
            if (!item.last)
                m_ev.m_stack.CutTo(stackTop);
            // A debugger attached by the statement just run: the token loop
            // takes over at the next statement, where it can stop.
            if (m_ev.m_debug.on && item.next >= 0) [[unlikely]] {
                status = Continue(block, item.next, stackTop);
                if (IsRunFailure(status))
                    return status;
                break;
            }
            continue;
        }
        // An assignment whose value the next ";" drops is done in place
        // through the caches, without a temporary on the stack; one before
        // the program's last ";" gives its (empty) value to the result.
        const Kind kind = item.node->kind;
        bool dropped = false;  // by a ";" that is not the last
        if ((kind == Kind::kAssign || kind == Kind::kCompound || kind == Kind::kIncrement) && i + 1 < count &&
            !block->items[i + 1].node) {
            if (!block->items[i + 1].last) {
                if (FastAssign(item.node, nullptr))
                    continue;
                dropped = true;
            } else if (m_ev.m_stack.GetCount() == stackTop) {
                // The program's last value: worked out for the result, not
                // pushed (a value that may unwind takes the stack's road).
                bool done = FastAssign(item.node, result);
                if (!done && !item.node->canUnwind) {
                    CEvalValue value;
                    const Outcome outcome = EvalAssign(item.node, &value);
                    // A value that cannot unwind gives one or fails, or
                    // a stop was seen inside it.
                    if (outcome == kFail)
                        return failed();
                    if (outcome != kOk)
                        return kRunStop;
                    if (result)
                        result->Assign(value);
                    done = true;
                }
                if (done) {
                    // The last ";" is where the token loop would see a stop.
                    if (m_ev.m_stopRequest.load(std::memory_order_relaxed)) {
                        m_ev.m_inEvaluation = false;
                        return kRunStop;
                    }
                    return kRunNormal;
                }
            }
        }
        Outcome outcome;
        if (dropped && !item.node->canUnwind) {
            // Its value is dropped at the ";": worked out into a local, not
            // pushed (FastAssign above did nothing).
            CEvalValue value;
            outcome = EvalAssign(item.node, &value);
        } else if (kind != Kind::kStatement || m_ev.m_walkThrough || !item.node->kids.empty())
            outcome = Push(item.node);
        else if (item.node->op == kKwIf && QuickIf(item.node))
            outcome = RunIf(item.node);
        else if (item.node->op == kKwReturn)
            outcome = RunReturn(item.node);
        else
            outcome = Push(item.node);
        switch (outcome) {
        case kOk:
            // A built-in without a value that ends its statement leaves
            // nothing, as the token loop does.
            if (kind == Kind::kBuiltin)
                DropEmptyTop(stackTop);
            break;
        case kNothing: break;
        case kFail: return failed();
        case kStop: return kRunStop;
        case kUnwind:
            if (m_endStatus != 0) {
                status = m_endStatus;
                m_endStatus = 0;
            } else {
                status = Continue(block, m_resume, stackTop);
                if (IsRunFailure(status))
                    return status;
            }
            break;
        }
    }
    if (result) {
        CEvalValue* top = nullptr;
        if (m_ev.m_stack.GetCount() > stackTop && m_ev.m_stack.PeekFromTop(0, &top) && top)
            result->Assign(*top);
        else
            result->SetLogical(1);
    }
    return status;
}

void CTreeRunner::DropEmptyTop(int32_t stackTop)
{
    CEvalValue* top = nullptr;
    const int32_t count = m_ev.m_stack.GetCount();
    if (count > stackTop && m_ev.m_stack.PeekFromTop(0, &top) && top && top->IsEmpty())
        m_ev.m_stack.CutTo(count - 1);
}

int32_t CTreeRunner::LoopPass(Block* block, CEvalValue* result, bool& usable)
{
    const size_t count = block->items.size();
    size_t i = 0;
    for (; i < count; ++i) {
        const Item& item = block->items[i];
        if (!item.node)
            continue;  // nothing was pushed: nothing to cut
        Node* node = item.node;
        const Kind kind = node->kind;
        if ((kind == Kind::kAssign || kind == Kind::kCompound || kind == Kind::kIncrement) && i + 1 < count &&
            !block->items[i + 1].node) {
            if (!block->items[i + 1].last) {
                if (FastAssign(node, nullptr))
                    continue;
            } else if (FastAssign(node, result)) {
                // As RunItems ends a block at an assignment before its last ";".
                if (m_ev.m_stopRequest.load(std::memory_order_relaxed)) {
                    m_ev.m_inEvaluation = false;
                    return kRunStop;
                }
                return kRunNormal;
            }
            usable = false;
            break;
        }
        if (kind != Kind::kStatement || node->op != kKwIf || !node->kids.empty() || m_ev.m_walkThrough ||
            !QuickIf(node))
            break;
        // An IF whose comparison of numbers does not hold, without ELSE,
        // does nothing; any other goes RunIf's way.
        const Node* condition = node->parts[0]->single;
        Number a;
        Number b;
        if (node->parts[2] || !condition->kids[0]->numeric || !condition->kids[1]->numeric ||
            condition->op > kOpNotEqual || !FastNumber(condition->kids[0], a) || !FastNumber(condition->kids[1], b))
            break;
        if (CompareNumbers(condition->op, a, b) != 0 || m_ev.m_stopRequest.load(std::memory_order_relaxed))
            break;
        m_ev.m_currentToken = node->token;
    }
    if (i == count) {
        // As RunItems ends a block that left no value.
        if (result)
            result->SetLogical(1);
        return kRunNormal;
    }
    const int32_t poolCount = m_ev.m_pool.GetUsed();
    const int32_t stackTop = m_ev.m_stack.GetCount();
    const int32_t status = RunItems(block, result, stackTop, i);
    m_ev.m_pool.Release(poolCount);
    m_ev.m_stack.CutTo(stackTop);
    return status;
}

CTreeRunner::Outcome CTreeRunner::RunReturn(Node* node)
{
    // As PushStatement with ExecReturnWith.
    m_ev.m_currentToken = node->token;
    CEvalValue* slot = m_ev.m_pool.Alloc();
    int32_t status = slot ? kRunReturn : kRunError;
    if (slot && node->parts[0] && node->parts[0]->valueTokens && IsRunFailure(RunBlock(node->parts[0], slot, false)))
        status = kRunError;
    m_ev.m_currentToken = node->token;
    if (IsRunFailure(status))
        return kFail;
    m_ev.m_stack.Push(slot);
    if (StopAfter(node) == kStop)
        return kStop;
    m_endStatus = kRunReturn;
    return kUnwind;
}

int32_t CTreeRunner::Continue(Block* block, int32_t resume, int32_t stackTop)
{
    // The token loop fills the tokens' own caches, which the tree never
    // keeps: they start and end empty.
    CEvalProgram* program = block->program;
    const int32_t savedCurrent = program->m_current;
    const uint8_t savedStop = program->m_stop;
    CEvalProgram::ClearCachedValues(program);
    program->m_current = resume;
    program->m_stop = 0;
    const int32_t status = m_ev.RunTokenLoop(program, stackTop);
    program->m_current = savedCurrent;
    program->m_stop = savedStop;
    CEvalProgram::ClearCachedValues(program);
    program->m_keyValid = false;
    m_tree.NewEpoch();  // anything may have changed on the way
    return status;
}

int CTreeRunner::Condition(Block* block, bool keepCache)
{
    if (block && block->single && block->single->kind == Kind::kCompare) {
        // A comparison decides without a value being made.
        if (m_ev.m_stopRequest.load(std::memory_order_relaxed)) {
            m_ev.m_inEvaluation = false;
            return -1;
        }
        const int32_t poolCount = m_ev.m_pool.GetUsed();
        const int32_t stackTop = m_ev.m_stack.GetCount();
        Outcome outcome = kOk;
        const int holds = EvalCompare(block->single, outcome);
        m_ev.m_pool.Release(poolCount);
        m_ev.m_stack.CutTo(stackTop);
        return holds;
    }
    CEvalValue value;
    if (IsRunFailure(RunBlock(block, &value, keepCache)))
        return -1;
    return CEvaluate::ConditionHolds(value);
}

void CTreeRunner::EpochAfterCallOut()
{
    if (m_ev.m_generation != m_tree.m_seenGeneration || m_ev.m_locals != m_locals || m_ev.m_globals != m_globals ||
        m_ev.m_arrays != m_arrays) {
        m_tree.NewEpoch();
        m_tree.m_seenGeneration = m_ev.m_generation;
        m_locals = m_ev.m_locals;
        m_globals = m_ev.m_globals;
        m_arrays = m_ev.m_arrays;
    }
}

CTreeRunner::Outcome CTreeRunner::AfterCallOut(const Node* node)
{
    EpochAfterCallOut();
    if (node->token->m_next >= 0 && m_ev.m_stopRequest.load(std::memory_order_relaxed)) {
        m_ev.m_inEvaluation = false;
        return kStop;
    }
    return kOk;
}

CTreeRunner::Outcome CTreeRunner::PushKids(Node* node)
{
    for (Node* kid : node->kids) {
        const Outcome outcome = Push(kid);
        if (outcome == kOk)
            continue;
        if (outcome == kNothing) {
            // The parent would take a value from further down: the token
            // loop goes on from the token after the silent one.
            m_resume = kid->token->m_next;
            m_endStatus = 0;
            return kUnwind;
        }
        return outcome;
    }
    return kOk;
}

CTreeRunner::Outcome CTreeRunner::CallDirect(Node* node)
{
    CEvalToken* shadow = Shadow(node);
    auto* function = static_cast<CScriptFunction*>(shadow->m_cachedValue);
    if (!function && !m_ev.m_reloadFunctions) {
        // A plain name of a function the script declared (with a body) is
        // what the full road would find first: it fills the cache here.
        const char* text = node->token->m_text;
        CScriptFunction* declared =
            text && !std::strchr(text, ':') && !std::strchr(text, '.') ? m_ev.FindScriptFunction(text) : nullptr;
        if (declared && declared->body) {
            shadow->m_cachedValue = declared;
            shadow->m_cachedGeneration = m_ev.FunctionGeneration();
            function = declared;
        }
    }
    // Looked up by the full road, which fills the cache, also when a
    // function was replaced since or functions are read at every call.
    if (!function || shadow->m_cachedGeneration != m_ev.FunctionGeneration() || m_ev.m_reloadFunctions ||
        !function->library.IsEmpty())
        return kNothing;
    // The operands into temporaries, as pushing them would make them.
    CEvalValue* args[evaltree::kDirectArguments];
    const int32_t count = node->argCount;
    for (int32_t i = 0; i < count; ++i) {
        args[i] = m_ev.m_pool.Alloc();
        if (!args[i])
            return kFail;
        const Outcome outcome = EvalTo(node->kids[static_cast<size_t>(i)], args[i]);
        if (outcome == kOk)
            continue;
        if (outcome == kNothing) {
            // As PushKids: the operands so far on the stack, the token loop
            // goes on from the token after the silent one.
            for (int32_t j = 0; j < i; ++j)
                m_ev.m_stack.Push(args[j]);
            m_resume = node->kids[static_cast<size_t>(i)]->token->m_next;
            m_endStatus = 0;
            return kUnwind;
        }
        return outcome;
    }
    CEvalValue* slot = m_ev.m_pool.Alloc();
    if (!slot)
        return kFail;
    const int32_t expected = m_ev.m_stack.GetCount();
    m_ev.m_currentToken = node->token;
    const int lean = CallLean(function, args, count, slot);
    // A call a lean run gave back runs the general way, and so does every
    // call below it (they would give it back again).
    struct CLeanOff {
        int32_t& off;
        bool on;
        ~CLeanOff()
        {
            if (on)
                --off;
        }
    } leanOff{m_ev.m_leanOff, lean < 0};
    if (lean < 0)
        ++m_ev.m_leanOff;
    const bool ok =
        lean > 0 || CallOutOfRun([&] { return !IsRunFailure(m_ev.CallScriptFunction(function, args, count, slot)); });
    if (!ok)
        return kFail;
    const Outcome after = AfterCallOut(node);
    if (after != kOk)
        return after;
    // A script function's value is pushed also when empty (a bare RETURN).
    m_ev.m_stack.Push(slot);
    if (m_ev.m_stack.GetCount() != expected + 1) {
        m_resume = node->token->m_next;
        m_endStatus = 0;
        return kUnwind;
    }
    return kOk;
}

CTreeRunner::Outcome CTreeRunner::PushCall(Node* node)
{
    if (node->directCall) {
        const Outcome direct = CallDirect(node);
        if (direct != kNothing)
            return direct;
    }
    const Outcome args = PushKids(node);
    if (args != kOk)
        return args;
    CEvalValue* slot = m_ev.m_pool.Alloc();
    if (!slot)
        return kFail;
    const int32_t expected = m_ev.m_stack.GetCount() - node->argCount;
    m_ev.m_currentToken = node->token;
    const char* text = node->token->m_text ? node->token->m_text : "";
    const bool ok = CallOutOfRun([&] {
        return node->kind == Kind::kBuiltin ? m_ev.CallBuiltin(node->op, node->argCount, &slot, text)
                                            : m_ev.ExecUserFunctionCall(text, node->argCount, &slot, Shadow(node));
    });
    if (!ok)
        return kFail;
    const Outcome after = AfterCallOut(node);
    if (after != kOk)
        return after;
    // A script function's value is pushed also when empty (a bare
    // RETURN); a built-in's empty value as the token loop does.
    bool pushed = slot != nullptr;
    if (pushed && node->kind == Kind::kBuiltin && slot->IsEmpty() && !m_ev.PushNoValue(node->emptyTaker, pushed))
        return kFail;
    if (pushed)
        m_ev.m_stack.Push(slot);
    if (m_ev.m_stack.GetCount() != expected + (pushed ? 1 : 0)) {
        // The call took another number of values than it was given: the
        // stack is no longer the tree's, the token loop goes on.
        m_resume = node->token->m_next;
        m_endStatus = 0;
        return kUnwind;
    }
    return pushed ? kOk : kNothing;
}

CTreeRunner::Outcome CTreeRunner::PushStatement(Node* node)
{
    const Outcome args = PushKids(node);
    if (args != kOk)
        return args;
    const int32_t stackBefore = m_ev.m_stack.GetCount();
    m_ev.m_currentToken = node->token;
    int32_t status = kRunNormal;
    if (node->kind == Kind::kDelegated || m_ev.m_walkThrough) {
        CEvalProgram* program = m_ev.m_currentProgram;
        status = kRunError;
        CallOutOfRun([&] {
            status = m_ev.ExecKeyword(node->op, program, node->token);
            return true;
        });
    } else {
        CBlockParts parts(*this, node);
        switch (node->op) {
        case kKwIf: status = ExecIfWith(m_ev, parts); break;
        case kKwWhile:
        case kKwFor: status = ExecLoopWith(m_ev, parts); break;
        case kKwTry: status = ExecTryWith(m_ev, parts); break;
        case kKwThrow: status = ExecThrowWith(m_ev, parts); break;
        case kKwBreak: status = ExecBreakContinueWith(m_ev, parts, kRunBreak); break;
        case kKwContinue: status = ExecBreakContinueWith(m_ev, parts, kRunContinue); break;
        default: status = ExecReturnWith(m_ev, parts); break;
        }
    }
    m_ev.m_currentToken = node->token;
    if (IsRunFailure(status))
        return kFail;
    // A statement of the tree looked after its own parts' lookups.
    const Outcome after = node->kind == Kind::kStatement ? StopAfter(node) : AfterCallOut(node);
    if (after != kOk)
        return after;
    if (status != kRunNormal) {
        m_endStatus = status;
        return kUnwind;
    }
    return m_ev.m_stack.GetCount() > stackBefore ? kOk : kNothing;
}

namespace {

// A simple store of a loop's body or step, looked up once.
struct CQuickStore {
    CEvalValue* place = nullptr;
    const CEvalValue* value = nullptr;
    int32_t op = 0;

    // A plain assignment into a reference goes to its instance (done by the
    // full road); everything else as the operators do it.
    void Run() const
    {
        if (op == kOpAssign) {
            if (place->IsReference()) {
                if (CEvalValue* inner = const_cast<CEvalValue*>(FollowEvalReference(place)))
                    inner->Assign(*value);
            } else {
                place->Assign(*value);
            }
            return;
        }
        if (place->m_type == kEvalLong && value->m_type == kEvalLong && op <= kOpSubtractAssign) {
            const uint32_t a = static_cast<uint32_t>(place->m_value.i);
            const uint32_t b = static_cast<uint32_t>(value->m_value.i);
            place->m_value.i = static_cast<int32_t>(op == kOpAddAssign ? a + b : a - b);
            return;
        }
        if (value == place) {
            // x += x: the operand as it was, not as it grows.
            const CEvalValue operand(*value);
            CEvaluate::ApplyCompound(op, place, operand);
            return;
        }
        CEvaluate::ApplyCompound(op, place, *value);
    }
    // A += or -= of a long value into a long variable: Run keeps both longs.
    bool AddsLong() const
    {
        return (op == kOpAddAssign || op == kOpSubtractAssign) && place->m_type == kEvalLong &&
               value->m_type == kEvalLong;
    }
    void AddLong() const
    {
        const uint32_t a = static_cast<uint32_t>(place->m_value.i);
        const uint32_t b = static_cast<uint32_t>(value->m_value.i);
        place->m_value.i = static_cast<int32_t>(op == kOpAddAssign ? a + b : a - b);
    }
};

// The passes of a counting loop (see QuickLoop) while its long comparison
// holds, as QuickLoop's own passes make them.
template <class Compare>
int CountingLoop(const std::atomic<bool>& stop, Compare holds, const CEvalValue* left, const CEvalValue* right,
                 const CQuickStore& body, const CQuickStore& step, CEvalValue* slot)
{
    bool cleared = false;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return static_cast<int>(LoopAt::kCondition);
        if (!holds(left->m_value.i, right->m_value.i))
            return static_cast<int>(LoopAt::kEnd);
        body.AddLong();
        if (!cleared) {
            slot->Clear();  // an assignment leaves no value
            cleared = true;
        }
        if (stop.load(std::memory_order_relaxed))
            return static_cast<int>(LoopAt::kStep);
        step.AddLong();
    }
}

int CountingPasses(const std::atomic<bool>& stop, int32_t op, const CEvalValue* left, const CEvalValue* right,
                   const CQuickStore& body, const CQuickStore& step, CEvalValue* slot)
{
    switch (op) {
    case kOpGreater: return CountingLoop(stop, std::greater<int32_t>(), left, right, body, step, slot);
    case kOpLess: return CountingLoop(stop, std::less<int32_t>(), left, right, body, step, slot);
    case kOpNotGreater: return CountingLoop(stop, std::less_equal<int32_t>(), left, right, body, step, slot);
    case kOpNotLess: return CountingLoop(stop, std::greater_equal<int32_t>(), left, right, body, step, slot);
    case kOpEqual: return CountingLoop(stop, std::equal_to<int32_t>(), left, right, body, step, slot);
    default: return CountingLoop(stop, std::not_equal_to<int32_t>(), left, right, body, step, slot);
    }
}

}  // namespace

int CTreeRunner::QuickLoop(Node* node, CEvalValue* slot, int32_t& bodyStatus)
{
    constexpr int kAtCondition = static_cast<int>(LoopAt::kCondition);
    constexpr int kAtStep = static_cast<int>(LoopAt::kStep);
    // A body and step that are each a store of a name or constant run in
    // place below, which costs less than a flat list; any other loop is
    // tried flat first.
    const auto simple = [](const Block* part) { return !part || (part->single && part->single->simpleStore); };
    if ((!node->flatLoopTried || node->flatLoop) && (!simple(node->parts[1]) || !simple(node->parts[2]))) {
        if (const int flat = FlatLoopPasses(node, slot, bodyStatus); flat >= 0)
            return flat;
    }
    Node* condition = node->parts[0]->single;
    const CEvalValue* left = Peek(condition->kids[0]);
    const CEvalValue* right = Peek(condition->kids[1]);
    if (!left || !right)
        return kAtCondition;
    // A part that is a simple store runs in place; a missing step does
    // nothing; any other part runs as a block.
    const auto resolve = [this](Block* part, CQuickStore& store) {
        Node* only = part ? part->single : nullptr;
        if (!only || !only->simpleStore)
            return false;
        store.place = static_cast<CEvalValue*>(Shadow(only)->m_cachedValue);
        store.value = Peek(only->kids[1]);
        store.op = only->op;
        return true;
    };
    CQuickStore body;
    CQuickStore step;
    const bool bodyInline = resolve(node->parts[1], body);
    const bool stepInline = resolve(node->parts[2], step);
    if ((bodyInline && (!body.place || !body.value)) || (stepInline && (!step.place || !step.value)))
        return kAtCondition;
    Block* const bodyBlock = node->parts[1];
    Block* const stepBlock = node->parts[2];
    // A body or step of one assignment: done through its caches, as a run
    // of its block would first try.
    const auto assignment = [](Block* part) -> Node* {
        Node* only = part && !part->tokens ? part->single : nullptr;
        return only && (only->kind == Kind::kAssign || only->kind == Kind::kCompound || only->kind == Kind::kIncrement)
                   ? only
                   : nullptr;
    };
    Node* bodyAssign = bodyInline ? nullptr : assignment(bodyBlock);
    Node* stepAssign = stepInline ? nullptr : assignment(stepBlock);
    // A body of several items: their passes done in place where they can.
    bool bodyPass = !bodyInline && !bodyAssign && bodyBlock && !bodyBlock->tokens && !bodyBlock->single;
    const uint32_t epoch = m_tree.m_epoch;
    const int32_t op = condition->op;
    if (bodyInline && stepInline && body.AddsLong() && step.AddsLong() && left->m_type == kEvalLong &&
        right->m_type == kEvalLong) {
        // A counting loop: stores of += or -= of longs keep every value it
        // reads a long, so the kinds are checked once and each pass is a
        // compare and two additions.
        const int at = CountingPasses(m_ev.m_stopRequest, op, left, right, body, step, slot);
        if (at == kAtStep)
            bodyStatus = kRunNormal;
        if (at != kAtCondition)
            return at;
    }
    for (;;) {
        if (m_ev.m_stopRequest.load(std::memory_order_relaxed) || m_tree.m_epoch != epoch)
            return kAtCondition;
        int holds = -1;
        if (left->m_type == kEvalLong && right->m_type == kEvalLong) {
            const int32_t a = left->m_value.i;
            const int32_t b = right->m_value.i;
            switch (op) {
            case kOpGreater: holds = a > b; break;
            case kOpLess: holds = a < b; break;
            case kOpNotGreater: holds = a <= b; break;
            case kOpNotLess: holds = a >= b; break;
            case kOpEqual: holds = a == b; break;
            default: holds = a != b; break;
            }
        } else {
            Number a;
            Number b;
            Node* kids[2] = {condition->kids[0], condition->kids[1]};
            if (!FastNumber(kids[0], a) || !FastNumber(kids[1], b))
                return kAtCondition;
            holds = CompareNumbers(op, a, b);
        }
        if (!holds)
            return static_cast<int>(LoopAt::kEnd);
        if (bodyInline) {
            body.Run();
            slot->Clear();  // an assignment leaves no value
            bodyStatus = kRunNormal;
        } else if (bodyAssign && FastAssign(bodyAssign, slot)) {
            // As RunBlock would do it, without its checks again.
            bodyStatus = kRunNormal;
        } else {
            // Values the caches cannot take (texts, say): the block's own
            // road from now on, which tries the caches first too.
            bodyAssign = nullptr;
            bodyStatus =
                bodyPass && !m_ev.m_debug.on ? LoopPass(bodyBlock, slot, bodyPass) : RunBlock(bodyBlock, slot, true);
            if (IsRunFailure(bodyStatus))
                return static_cast<int>(LoopAt::kFailed);
            if ((bodyStatus != kRunNormal && bodyStatus != kRunContinue) || m_tree.m_epoch != epoch)
                return kAtStep;
        }
        if (m_ev.m_stopRequest.load(std::memory_order_relaxed))
            return kAtStep;
        if (stepInline) {
            step.Run();
        } else if (stepBlock && !(stepAssign && FastAssign(stepAssign, nullptr))) {
            stepAssign = nullptr;
            const int32_t status = RunBlock(stepBlock, nullptr, true);
            if (IsRunFailure(status))
                return static_cast<int>(LoopAt::kFailed);
        }
    }
}
