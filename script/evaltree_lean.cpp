// Lean functions: bodies of IF and RETURN over numbers, made from their
// trees once per function library generation, and run on frames of
// numbers by the tree runner's direct calls.
#include "script/evaltree_lean.h"

#include "platform/kernel/stackspace.h"
#include "script/evaltree_leanforms.h"
#include "script/evaltree_numbers.h"
#include "script/evaluate.h"
#include "script/langtables.h"

using evaltree::Block;
using evaltree::Kind;
using evaltree::Node;
using evaltree::OnlyExpression;

namespace {

// Turns the tree of a script function into a flat array of nodes that refer to each other by
// index, and runs that array on frames of numbers. CLeanFunction::Of finds or makes the form
// through LeanFormOf, and CLeanBuilder gives up at the first part that does not fit. CallLean
// checks the evaluator's state and the arguments, fills a frame and enters LeanCall, which guards
// depth and stack and runs either the laid-out steps or the nodes. A call inside a body goes
// through LeanCall again, so the guards apply at each level. The caller's slot is written only
// after a run has reached its RETURN.
constexpr int32_t kMaxLeanParams = evaltree::kDirectArguments;

// A function a lean body may call: declared in the script with a scope of
// its own and a compiled body.
bool CallableLean(const CScriptFunction* function)
{
    // The parameter limit matches the fixed arrays in CallLean and LeanValue, which are filled by
    // argument index with no further test.
    return function && !function->local && function->name.GetText()[0] != '@' && function->library.IsEmpty() &&
           function->body && function->params.size() <= static_cast<size_t>(kMaxLeanParams);
}

// Works bottom up: a node is added after the nodes it refers to, so its kids have lower indexes.
// RETURN n - 1 becomes 0 = parameter n, 1 = constant 1, 2 = arithmetic on {0, 1}, 3 = RETURN of
// {2}, and the body's statement list is {3}. A refused body may leave nodes behind; LeanFormOf
// clears them.
class CLeanBuilder {
public:
    CLeanBuilder(CEvaluate& ev, CScriptFunction* function, CLeanFunction& lean)
        : m_ev(ev),
          m_function(function),
          m_lean(lean)
    {}

    bool Build()
    {
        CEvalTree* tree = CEvalTree::Of(m_function->body.get());
        if (!tree || !Statements(tree->Root(), m_lean.statements) || m_lean.statements.empty())
            return false;
        // The last statement returns: the body never runs to its end.
        return m_lean.nodes[static_cast<size_t>(m_lean.statements.back())].kind == CLeanFunction::Kind::kReturn;
    }

private:
    // Gives an index and not a pointer, because the array may move when it grows.
    int32_t Add(CLeanFunction::Node node)
    {
        m_lean.nodes.push_back(std::move(node));
        return static_cast<int32_t>(m_lean.nodes.size() - 1);
    }

    // An empty block succeeds with an empty list, which is fine for a part of an IF; Build itself
    // turns away an empty body.
    bool Statements(const Block* block, std::vector<int32_t>& out)
    {
        if (!block || block->tokens)
            return false;
        for (const evaltree::Item& item : block->items) {
            if (!item.node)
                continue;
            const int32_t statement = Statement(item.node);
            if (statement < 0)
                return false;
            out.push_back(statement);
        }
        return true;
    }

    // The index of the node made for a RETURN of one expression or an IF on one comparison; -1 for
    // anything else, which makes the whole body unfit.
    int32_t Statement(const Node* node)
    {
        if (node->kind != Kind::kStatement || !node->kids.empty() || node->parts[3])
            return -1;
        CLeanFunction::Node lean;
        if (node->op == kKwReturn) {
            const Node* value = OnlyExpression(node->parts[0]);
            const int32_t index = value && !node->parts[1] && !node->parts[2] ? Value(value) : -1;
            if (index < 0)
                return -1;
            lean.kind = CLeanFunction::Kind::kReturn;
            lean.kids.push_back(index);
            return Add(std::move(lean));
        }
        if (node->op != kKwIf)
            return -1;
        const Node* condition = OnlyExpression(node->parts[0]);
        // LeanStatements reads exactly two operands and hands the operator to CompareNumbers, so
        // the operator range and the operand count are settled here.
        if (!condition || condition->kind != Kind::kCompare || condition->op < kOpGreater ||
            condition->op > kOpNotEqual || condition->kids.size() != 2)
            return -1;
        const int32_t left = Value(condition->kids[0]);
        const int32_t right = left >= 0 ? Value(condition->kids[1]) : -1;
        // The parts are gathered in the local node, not in one already added: the nested Add calls
        // can move the array under a reference into it.
        if (right < 0 || !Statements(node->parts[1], lean.thenPart) ||
            (node->parts[2] && !Statements(node->parts[2], lean.otherwise)))
            return -1;
        lean.kind = CLeanFunction::Kind::kIf;
        lean.op = condition->op;
        lean.kids = {left, right};
        return Add(std::move(lean));
    }

    // The index of the node that yields the expression's value, or -1. Leaves return from the
    // switch at once; kinds with operands break out of it to the shared loop below.
    int32_t Value(const Node* node)
    {
        CLeanFunction::Node lean;
        lean.op = node->op;
        switch (node->kind) {
        case Kind::kConst:
            if (node->literal.m_type != kEvalLong && node->literal.m_type != kEvalDouble)
                return -1;
            lean.kind = CLeanFunction::Kind::kConst;
            lean.constant = {node->literal.m_type, node->literal.m_value.i, node->literal.m_value.d};
            return Add(std::move(lean));
        case Kind::kName: {
            // Only the parameters: any other name is a variable outside.
            const char* text = node->token->m_text;
            if (!node->cacheableName || !text)
                return -1;
            // Names match without regard to case, and the first match wins: with parameters A and
            // B, the name b gets slot 1.
            for (size_t i = 0; i < m_function->params.size(); ++i)
                if (m_function->params[i].CompareNoCase(text) == 0) {
                    lean.kind = CLeanFunction::Kind::kParam;
                    lean.slot = static_cast<int32_t>(i);
                    return Add(std::move(lean));
                }
            return -1;
        }
        case Kind::kMinus: lean.kind = CLeanFunction::Kind::kMinus; break;
        case Kind::kArith:
            if (node->op < kOpAdd || node->op > kOpModulo)
                return -1;
            lean.kind = CLeanFunction::Kind::kArith;
            break;
        case Kind::kUserCall: {
            // Of makes the callee's form first if need be. When a function calls itself, its form
            // is still being made, and LeanFormOf hands that unfinished form back, so the
            // recursion ends and the call is accepted.
            CScriptFunction* callee = evaltree::PlainCallee(m_ev, node);
            // Every parameter gets a number: a missing one would be empty.
            if (!CallableLean(callee) || node->argCount != static_cast<int32_t>(callee->params.size()) ||
                !CLeanFunction::Of(m_ev, callee))
                return -1;
            lean.kind = CLeanFunction::Kind::kCall;
            lean.callee = callee;
            break;
        }
        default: return -1;
        }
        for (const Node* kid : node->kids) {
            const int32_t index = Value(kid);
            if (index < 0)
                return -1;
            lean.kids.push_back(index);
        }
        // Only unary minus and arithmetic have a fixed count; a call's operands were already
        // matched with the callee's parameters above.
        const size_t expected = lean.kind == CLeanFunction::Kind::kMinus   ? 1
                                : lean.kind == CLeanFunction::Kind::kArith ? 2
                                                                           : lean.kids.size();
        if (lean.kids.size() != expected)
            return -1;
        return Add(std::move(lean));
    }

    CEvaluate& m_ev;
    CScriptFunction* m_function;
    CLeanFunction& m_lean;
};

}  // namespace

void CLeanFunctionDelete::operator()(CLeanFunction* lean) const
{
    // Deleting needs the complete type, which is known here; code that only holds the pointer can
    // do with the deleter's declaration.
    delete lean;
}

const CLeanFunction* CLeanFunction::Of(CEvaluate& ev, CScriptFunction* function)
{
    // Tested first because LeanFormOf reads the function's body and parameters without a test for
    // null.
    if (!CallableLean(function))
        return nullptr;
    // The start step has nothing to add, since LeanFormOf notes the generation, body and parameter
    // count itself. The last callback only looks up the form a callee already holds and makes
    // none.
    return evaltree::LeanFormOf(
        ev, function, function->lean, function->leanBuilding, [](CLeanFunction&) {},
        [&](CLeanFunction& lean) { return CLeanBuilder(ev, function, lean).Build(); },
        [](const CScriptFunction* callee) { return static_cast<const CLeanFunction*>(callee->lean.get()); });
}

// Answers 1 with the result in slot, 0 when the call was not taken, and -1 when it was begun and
// given up. After -1 the slot is untouched, but the error reset has been flushed.
int CTreeRunner::CallLean(CScriptFunction* function, CEvalValue* const* args, int32_t count, CEvalValue* slot)
{
    // Names of a current object, object cursor or context come before the
    // parameters; a debugger and a walk-through see each statement.
    if (m_ev.m_leanOff > 0 || m_ev.m_debug.on || m_ev.m_walkThrough || m_ev.m_currentObject ||
        m_ev.m_contexts.objectCursor || m_ev.m_contexts.current >= 0 || m_ev.m_reloadFunctions)
        return 0;
    // A body or arguments a frame of numbers cannot take: a frame of values.
    const CLeanFunction* lean = CLeanFunction::Of(m_ev, function);
    if (!lean || count != lean->paramCount)
        return CallLeanValue(function, args, count, slot);
    // Large enough: count equals paramCount here, and Of refuses functions with more parameters
    // than this.
    Number frame[kMaxLeanParams];
    // All arguments are checked before FlushErrorReset, so a call passed on to CallLeanValue has
    // changed nothing yet.
    for (int32_t i = 0; i < count; ++i) {
        const CEvalValue* arg = args[i];
        // "@NAME" arguments write their parameter back to the caller.
        if ((arg->m_type != kEvalLong && arg->m_type != kEvalDouble) || arg->m_byRef)
            return CallLeanValue(function, args, count, slot);
        frame[i] = {arg->m_type, arg->m_value.i, arg->m_value.d};
    }
    // As a call with a scope of its own does first.
    m_ev.FlushErrorReset();
    Number out;
    if (!LeanCall(*lean, frame, out))
        return -1;
    if (out.type == kEvalLong)
        slot->SetInt(out.i);
    else
        slot->SetDouble(out.d);
    return 1;
}

// True only when a RETURN was reached; otherwise out means nothing. The depth read on entry is put
// back on success and failure alike, so a failure far down unwinds the count level by level.
bool CTreeRunner::LeanCall(const CLeanFunction& function, const Number* frame, Number& out)
{
    // Where the general road would fail or hand over, it takes the call.
    // The stack is measured every few calls: a lean call takes far less
    // of it than the reserve.
    const int32_t depth = m_ev.m_callDepth;
    // The stack is measured at depths 0, 8, 16 and so on; a call at depth 13 skips it. Bodies have
    // no loops, so a stop request waits at most for the steps up to the next call or the end.
    if (depth >= CEvaluate::kMaxCallDepth || m_ev.m_stopRequest.load(std::memory_order_relaxed) || m_ev.m_debug.on ||
        ((depth & 7) == 0 && StackSpaceLeft() < CEvaluate::kCallStackReserve))
        return false;
    m_ev.m_callDepth = depth + 1;
    const CLeanCode* code = function.Code();
    const int done = code ? LeanRun(*code, frame, function.paramCount, out)
                          : LeanStatements(function, function.statements, frame, out);
    m_ev.m_callDepth = depth;
    return done == 1;
}

namespace {

// A constant's or parameter's number where it lies; false for other nodes.
inline bool LeafNumber(const CLeanFunction::Node& node, const CLeanFunction::Number* frame, CLeanFunction::Number& out)
{
    if (node.kind == CLeanFunction::Kind::kParam) {
        out = frame[node.slot];
        return true;
    }
    if (node.kind == CLeanFunction::Kind::kConst) {
        out = node.constant;
        return true;
    }
    return false;
}

}  // namespace

// Answers 1 when a RETURN gave out its value, -1 when the run must be given up, and 0 when the
// list ended without a RETURN, so that the caller goes on after its IF.
int CTreeRunner::LeanStatements(const CLeanFunction& function, const std::vector<int32_t>& list, const Number* frame,
                                Number& out)
{
    const CLeanFunction::Node* nodes = function.nodes.data();
    for (const int32_t index : list) {
        const CLeanFunction::Node& node = nodes[index];
        // The builder puts only RETURN and IF nodes into statement lists, so whatever is not a
        // RETURN has two operands to compare.
        if (node.kind == CLeanFunction::Kind::kReturn)
            return LeanValue(function, node.kids[0], frame, out) ? 1 : -1;
        Number a;
        Number b;
        if ((!LeafNumber(nodes[node.kids[0]], frame, a) && !LeanValue(function, node.kids[0], frame, a)) ||
            (!LeafNumber(nodes[node.kids[1]], frame, b) && !LeanValue(function, node.kids[1], frame, b)))
            return -1;
        // For IF n < 2 with n = 5 the comparison fails and the other part is chosen; if there is
        // none, its list is empty and the loop goes on.
        const std::vector<int32_t>& part = CompareNumbers(node.op, a, b) ? node.thenPart : node.otherwise;
        if (part.empty())
            continue;
        const int done = LeanStatements(function, part, frame, out);
        if (done != 0)
            return done;
    }
    return 0;
}

// Within one body the recursion ends because kids have lower indexes than their parent. Only a
// call can go deeper, and LeanCall bounds that.
bool CTreeRunner::LeanValue(const CLeanFunction& function, int32_t index, const Number* frame, Number& out)
{
    const CLeanFunction::Node* nodes = function.nodes.data();
    const CLeanFunction::Node& node = nodes[index];
    const auto operand = [&](int32_t kid, Number& value) {
        return LeafNumber(nodes[kid], frame, value) || LeanValue(function, kid, frame, value);
    };
    switch (node.kind) {
    case CLeanFunction::Kind::kConst: out = node.constant; return true;
    case CLeanFunction::Kind::kParam: out = frame[node.slot]; return true;
    case CLeanFunction::Kind::kMinus:
        // The operand is worked out in out itself and negated there, so out may be overwritten
        // even when this fails.
        if (!operand(node.kids[0], out))
            return false;
        NegateNumber(out);
        return true;
    case CLeanFunction::Kind::kArith: {
        Number a;
        Number b;
        if (!operand(node.kids[0], a) || !operand(node.kids[1], b))
            return false;
        if (a.type == kEvalLong && b.type == kEvalLong && node.op <= kOpSubtract) {
            // Sums and differences of longs, the recursions' case, in line.
            out.type = kEvalLong;
            out.i = node.op == kOpAdd ? evaltree::WrapAdd(a.i, b.i) : evaltree::WrapSub(a.i, b.i);
            return true;
        }
        ArithNumbers(node.op, a, b, out);
        return true;
    }
    case CLeanFunction::Kind::kCall: {
        // The form is taken as it stands and not remade through Of, since remaking would delete a
        // form that may be running further up the stack. Its fitness is tested again because, with
        // functions that call each other, a caller can be accepted while its callee is still being
        // made and is refused later.
        const CLeanFunction* callee = node.callee->lean.get();
        if (!callee || !callee->fits || !callee->Current(m_ev, node.callee))
            return false;
        // The arguments get an array of their own, so this call's frame stays whole for the
        // operands still to be read.
        Number args[kMaxLeanParams];
        const size_t count = node.kids.size();
        for (size_t i = 0; i < count; ++i)
            if (!operand(node.kids[i], args[i]))
                return false;
        return LeanCall(*callee, args, out);
    }
    default: return false;
    }
}
