// Built-ins of a direct form in a tree: the operands read where they lie
// and the value made straight in its place, without the value stack, the
// pool or the handler's popping. A call that fails goes the handler's way
// with the same operands, so that its message is the one the token loop
// gives.
#include <optional>

#include "script/builtins/builtins_registry.h"
#include "script/evaltree.h"
#include "script/evaltree_inline.h"
#include "script/evaluate.h"
#include "script/tokens.h"
#include "script/unwind.h"
#include "script/variables.h"

using evaltree::Kind;
using evaltree::Node;

namespace {

// An operand read where it lies reads as its copy would, except a text
// that is not shared on copy (a copy takes it from its buffer's start).
bool ReadsAsCopy(const CEvalValue* value)
{
    return value->m_type != kEvalString || !value->m_value.str || CEvalText::Of(value->m_value.str)->IsShareable();
}

}  // namespace

// Inline in both callers: three calls of a direct built-in are a few
// instructions each.
[[gnu::always_inline]] inline CTreeRunner::Outcome
CTreeRunner::CallDirectBuiltin(Node* node, const CEvalValue* const* args, CEvalValue* out)
{
    const DirectBuiltinRow* row = node->direct;
    m_ev.m_currentToken = node->token;
    // Before every built-in the error variables are reset (lazily).
    m_ev.m_errors.resetPending = true;
    // The handler is the direct form's unless the registry changed since
    // the tree was built (which builds new trees for later runs).
    const bool registered = g_tokenTextVersion.load(std::memory_order_relaxed) == m_tree.TextVersion() ||
                            FindBuiltinHandler(node->op) == row->handler;
    if (registered && row->direct(args, node->argCount, out))
        return StopAfter(node);
    return CallBuiltinOnStack(node, args, out);
}

[[gnu::always_inline]] inline const CEvalValue* CTreeRunner::PeekOperand(Node* kid)
{
    if (kid->kind != Kind::kElement)
        return Peek(kid);
    // An element of a cached array at a long index that its cached values
    // give, as EvalElement finds it.
    Number index;
    auto* array = static_cast<CEvalArray*>(Shadow(kid)->m_cachedValue);
    if (!array || array->IsCompact() || kid->argCount != 1 || !kid->kids[0]->numeric ||
        !FastNumber(kid->kids[0], index) || index.type != kEvalLong)
        return nullptr;  // longs of a compact array are read as copies
    return array->GetAt(index.i);
}

CTreeRunner::Outcome CTreeRunner::EvalDirect(Node* node, CEvalValue* out)
{
    if (node->argCount != 1)
        return EvalDirectOperands(node, out);
    // One operand: read where it lies, or computed into the result, where
    // the value is then made in place.
    Node* kid = node->kids[0];
    const CEvalValue* arg = (node->directInPlace & 1) ? PeekOperand(kid) : nullptr;
    if (!arg || !ReadsAsCopy(arg)) {
        // A built-in of a direct form below (UPPER(ALLTRIM(x))) straight.
        const Outcome outcome = kid->direct ? EvalDirect(kid, out) : EvalTo(kid, out);
        if (outcome != kOk)
            return outcome;
        arg = out;
    }
    return CallDirectBuiltin(node, &arg, out);
}

CTreeRunner::Outcome CTreeRunner::EvalDirectOperands(Node* node, CEvalValue* out)
{
    const int32_t count = node->argCount;
    const CEvalValue* args[evaltree::kDirectBuiltinArguments];
    std::optional<CEvalValue> copies[evaltree::kDirectBuiltinArguments];
    for (int32_t i = 0; i < count; ++i) {
        Node* kid = node->kids[static_cast<size_t>(i)];
        const CEvalValue* value = ((node->directInPlace >> i) & 1) ? PeekOperand(kid) : nullptr;
        if (value && ReadsAsCopy(value)) {
            args[i] = value;
            continue;
        }
        // The first operand is computed into the result, the others into
        // copies of their own.
        CEvalValue* place = i == 0 ? out : &copies[i].emplace();
        // A count or place worked out from numbers (SUBSTR(s, p + 1, 8))
        // without EvalTo's call.
        Number number;
        if (kid->numeric && FastNumber(kid, number)) {
            if (number.type == kEvalLong)
                place->SetInt(number.i);
            else
                place->SetDouble(number.d);
        } else if (const Outcome outcome = EvalTo(kid, place); outcome != kOk) {
            return outcome;
        }
        args[i] = place;
    }
    return CallDirectBuiltin(node, args, out);
}

CTreeRunner::Outcome CTreeRunner::CallBuiltinOnStack(Node* node, const CEvalValue* const* args, CEvalValue* out)
{
    // A failure (or a handler replaced while the tree runs): the operands
    // onto the stack and the call made there.
    const int32_t count = node->argCount;
    const int32_t base = m_ev.m_stack.GetCount();
    if (!PushCopies(args, count))
        return kFail;
    CEvalValue* slot = m_ev.m_pool.Alloc();
    if (!slot)
        return kFail;
    const char* text = node->token->m_text ? node->token->m_text : "";
    const bool ok = CallOutOfRun([&] { return m_ev.CallBuiltin(node->op, count, &slot, text); });
    if (!ok)
        return kFail;
    const Outcome after = AfterCallOut(node);
    if (after != kOk)
        return after;
    // A replaced handler that took another number of values has nothing
    // this node can give.
    if (!slot || m_ev.m_stack.GetCount() != base)
        return kFail;
    out->Assign(*slot);
    return kOk;
}
