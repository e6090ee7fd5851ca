// Lean value functions: bodies of IF, RETURN and stores to locals over
// values, made from their trees once per function library generation, and
// run on frames of values by the tree runner's direct calls.
#include "script/evaltree_leanvalue.h"

#include <cstring>

#include "platform/kernel/stackspace.h"
#include "script/builtins/builtins_registry.h"
#include "script/evaltree_leanforms.h"
#include "script/langtables.h"
#include "script/tokens.h"
#include "script/variables.h"

using evaltree::Block;
using evaltree::Node;
using evaltree::OnlyExpression;
using LeanKind = CLeanValueFunction::Kind;
using TreeKind = evaltree::Kind;

namespace {

// A function a lean body may call: declared in the script with a scope of
// its own, a compiled body and no parameter named as an error variable.
bool CallableLeanValue(const CScriptFunction* function)
{
    return function && !function->local && !function->errorNamedParam && function->name.GetText()[0] != '@' &&
           function->library.IsEmpty() && function->body &&
           function->params.size() <= static_cast<size_t>(CLeanValueFunction::kMaxSlots);
}

// A name a store may write as a local: no error variable (nor the reload
// flag, which begins as they do), no reference,
// no element, member or path.
bool PlainLocalName(const char* name)
{
    return name && name[0] && name[0] != '_' && name[0] != '@' && name[0] != '[' && !std::strchr(name, '.') &&
           !std::strchr(name, ':');
}

class CLeanValueBuilder {
public:
    CLeanValueBuilder(CEvaluate& ev, CScriptFunction* function, CLeanValueFunction& lean)
        : m_ev(ev),
          m_function(function),
          m_lean(lean)
    {}

    bool Build()
    {
        CEvalTree* tree = CEvalTree::Of(m_function->body.get());
        uint32_t assigned = (1u << m_function->params.size()) - 1;
        if (!tree || !Statements(tree->Root(), m_lean.statements, assigned) || m_lean.statements.empty())
            return false;
        m_lean.slotCount = static_cast<int32_t>(m_function->params.size() + m_lean.locals.size());
        // The last statement returns: the body never runs to its end.
        return m_lean.nodes[static_cast<size_t>(m_lean.statements.back())].kind == LeanKind::kReturn &&
               m_lean.LayOutSteps();
    }

private:
    int32_t Add(CLeanValueFunction::Node node)
    {
        m_lean.nodes.push_back(std::move(node));
        return static_cast<int32_t>(m_lean.nodes.size() - 1);
    }

    // The frame place of a name: a parameter's, else a local's (made when
    // asked for); -1 when there is no room.
    int32_t SlotOf(const char* name, bool make)
    {
        for (size_t i = 0; i < m_function->params.size(); ++i)
            if (m_function->params[i].CompareNoCase(name) == 0)
                return static_cast<int32_t>(i);
        const auto params = static_cast<int32_t>(m_function->params.size());
        for (size_t i = 0; i < m_lean.locals.size(); ++i)
            if (m_lean.locals[i].CompareNoCase(name) == 0)
                return params + static_cast<int32_t>(i);
        if (!make || params + static_cast<int32_t>(m_lean.locals.size()) >= CLeanValueFunction::kMaxSlots)
            return -1;
        m_lean.locals.emplace_back(CString(name).Upper());
        return params + static_cast<int32_t>(m_lean.locals.size() - 1);
    }

    // assigned: one bit per frame place that holds a value on every road
    // to here (the parameters, and the locals stored before).
    bool Statements(const Block* block, std::vector<int32_t>& out, uint32_t& assigned)
    {
        if (!block || block->tokens)
            return false;
        for (const evaltree::Item& item : block->items) {
            if (!item.node)
                continue;
            const int32_t statement = Statement(item.node, assigned);
            if (statement < 0)
                return false;
            out.push_back(statement);
        }
        return true;
    }

    int32_t Statement(const Node* node, uint32_t& assigned)
    {
        CLeanValueFunction::Node lean;
        if (node->kind == TreeKind::kAssign) {
            const Node* target = node->kids.size() == 2 ? node->kids[0] : nullptr;
            if (!target || target->kind != TreeKind::kConst || !target->plainTarget || target->memberName ||
                !PlainLocalName(target->literal.GetText()))
                return -1;
            const int32_t value = Value(node->kids[1], assigned);
            const int32_t slot = value >= 0 ? SlotOf(target->literal.GetText(), true) : -1;
            if (slot < 0)
                return -1;
            assigned |= 1u << slot;
            lean.kind = LeanKind::kStore;
            lean.slot = slot;
            lean.kids.push_back(value);
            return Add(std::move(lean));
        }
        if (node->kind != TreeKind::kStatement || !node->kids.empty() || node->parts[3])
            return -1;
        if (node->op == kKwReturn) {
            const Node* value = OnlyExpression(node->parts[0]);
            const int32_t index = value && !node->parts[1] && !node->parts[2] ? Value(value, assigned) : -1;
            if (index < 0)
                return -1;
            lean.kind = LeanKind::kReturn;
            lean.kids.push_back(index);
            return Add(std::move(lean));
        }
        if (node->op != kKwIf)
            return -1;
        const Node* condition = OnlyExpression(node->parts[0]);
        if (!condition || condition->kind != TreeKind::kCompare || condition->op < kOpGreater ||
            condition->op > kOpNotEqual || condition->kids.size() != 2)
            return -1;
        const int32_t left = Value(condition->kids[0], assigned);
        const int32_t right = left >= 0 ? Value(condition->kids[1], assigned) : -1;
        // A store in a part counts only within it.
        uint32_t inThen = assigned;
        uint32_t inOther = assigned;
        if (right < 0 || !Statements(node->parts[1], lean.thenPart, inThen) ||
            (node->parts[2] && !Statements(node->parts[2], lean.otherwise, inOther)))
            return -1;
        lean.kind = LeanKind::kIf;
        lean.op = condition->op;
        lean.kids = {left, right};
        return Add(std::move(lean));
    }

    int32_t Value(const Node* node, uint32_t assigned)
    {
        CLeanValueFunction::Node lean;
        lean.op = node->op;
        switch (node->kind) {
        case TreeKind::kConst:
            lean.kind = LeanKind::kConst;
            lean.constant.Assign(node->literal);
            return Add(std::move(lean));
        case TreeKind::kName: {
            // Parameters and locals stored before only: any other name is a
            // variable outside.
            const char* text = node->token->m_text;
            if (!node->cacheableName || node->memberName || !text)
                return -1;
            const int32_t slot = SlotOf(text, false);
            if (slot < 0 || !(assigned & (1u << slot)))
                return -1;
            lean.kind = LeanKind::kSlot;
            lean.slot = slot;
            return Add(std::move(lean));
        }
        case TreeKind::kMinus: lean.kind = LeanKind::kMinus; break;
        case TreeKind::kArith:
            if (node->op < kOpAdd || node->op > kOpModulo)
                return -1;
            lean.kind = LeanKind::kArith;
            break;
        case TreeKind::kBuiltin:
            if (!node->direct || node->argCount != static_cast<int32_t>(node->kids.size()) ||
                node->argCount > evaltree::kDirectBuiltinArguments)
                return -1;
            lean.kind = LeanKind::kDirect;
            lean.direct = node->direct;
            break;
        case TreeKind::kUserCall: {
            CScriptFunction* callee = evaltree::PlainCallee(m_ev, node);
            // Every parameter gets a value: a missing one would be empty.
            if (!CallableLeanValue(callee) || node->argCount != static_cast<int32_t>(callee->params.size()) ||
                !CLeanValueFunction::Of(m_ev, callee))
                return -1;
            lean.kind = LeanKind::kCall;
            lean.callee = callee;
            break;
        }
        default: return -1;
        }
        for (const Node* kid : node->kids) {
            const int32_t index = Value(kid, assigned);
            if (index < 0)
                return -1;
            lean.kids.push_back(index);
        }
        const size_t expected = lean.kind == LeanKind::kMinus   ? 1
                                : lean.kind == LeanKind::kArith ? 2
                                                                : lean.kids.size();
        if (lean.kids.size() != expected)
            return -1;
        return Add(std::move(lean));
    }

    CEvaluate& m_ev;
    CScriptFunction* m_function;
    CLeanValueFunction& m_lean;
};

}  // namespace

void CLeanValueFunctionDelete::operator()(CLeanValueFunction* lean) const
{
    delete lean;
}

bool CLeanValueFunction::Current(const CEvaluate& ev, const CScriptFunction* function) const
{
    return generation == ev.FunctionGeneration() && body == function->body.get() &&
           textVersion == g_tokenTextVersion.load(std::memory_order_relaxed);
}

bool CLeanValueFunction::LookUpLocals(const CVariableDict& globals) const
{
    for (const CString& name : locals)
        if (globals.Find(name))
            return false;
    freeOf = &globals;
    freeStamp = globals.GetStamp();
    return true;
}

const CLeanValueFunction* CLeanValueFunction::Of(CEvaluate& ev, CScriptFunction* function)
{
    if (!CallableLeanValue(function))
        return nullptr;
    return evaltree::LeanFormOf(
        ev, function, function->leanValue, function->leanValueBuilding,
        [](CLeanValueFunction& lean) { lean.textVersion = g_tokenTextVersion.load(std::memory_order_relaxed); },
        [&](CLeanValueFunction& lean) { return CLeanValueBuilder(ev, function, lean).Build(); },
        [](const CScriptFunction* callee) { return static_cast<const CLeanValueFunction*>(callee->leanValue.get()); });
}

int CTreeRunner::CallLeanValue(CScriptFunction* function, CEvalValue* const* args, int32_t count, CEvalValue* slot)
{
    // CallLean has checked the evaluator's state.
    const CLeanValueFunction* lean = CLeanValueFunction::Of(m_ev, function);
    if (!lean || count != lean->paramCount || !lean->LocalsFree(*m_ev.m_globals))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        // "@NAME" arguments write their parameter back to the caller; an
        // object's reference takes what is stored into it.
        if (args[i]->m_byRef || args[i]->m_type == kEvalObject || args[i]->m_type == kEvalDispatch)
            return 0;
    }
    // As a call with a scope of its own does first.
    m_ev.FlushErrorReset();
    m_leanBuiltins = false;
    CEvalValue out;
    if (!LeanValueCall(*lean, args, 0, out))
        return -1;
    if (m_leanBuiltins) {
        // Before every built-in the error variables are reset, and each
        // call made that reset at its end in its own variables: those of
        // the global ones that the calls saw.
        CVariableDict callScope;
        CVariableDict* const callerLocals = m_ev.m_locals;
        m_ev.m_locals = &callScope;
        m_ev.m_errors.resetPending = !m_ev.m_globals->IsEmpty();
        m_ev.FlushErrorReset();
        m_ev.m_locals = callerLocals;
    }
    slot->Assign(out);
    return 1;
}

bool CTreeRunner::LeanValueCall(const CLeanValueFunction& function, const CEvalValue* const* args, uint32_t moves,
                                CEvalValue& out)
{
    // Where the general road would fail or hand over, it takes the call.
    const int32_t depth = m_ev.m_callDepth;
    if (depth >= CEvaluate::kMaxCallDepth || m_ev.m_stopRequest.load(std::memory_order_relaxed) || m_ev.m_debug.on ||
        ((depth & 7) == 0 && StackSpaceLeft() < CEvaluate::kCallStackReserve))
        return false;
    m_ev.m_callDepth = depth + 1;
    const int done = LeanValueRun(function, args, moves, out);
    m_ev.m_callDepth = depth;
    return done == 1;
}
