// Lean value functions: bodies of IF, RETURN and stores to locals over
// values, made from their trees once per function library generation, and
// run on frames of values by the tree runner's direct calls.
#include "script/evaltree_leanvalue.h"

#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "platform/kernel/stackspace.h"
#include "script/builtins/builtins_registry.h"
#include "script/builtins/builtins_strings.h"
#include "script/evaltree_leanforms.h"
#include "script/evaltree_numbers.h"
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
        return m_lean.nodes[static_cast<size_t>(m_lean.statements.back())].kind == LeanKind::kReturn;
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

// A constant's or frame place's value where it lies, when it reads as its
// copy would (a text that is not shared on copy is copied); null for other
// nodes.
[[gnu::always_inline]] inline const CEvalValue* PeekValue(const CLeanValueFunction::Node& node, const CEvalValue* frame)
{
    const CEvalValue* value = node.kind == LeanKind::kSlot    ? &frame[node.slot]
                              : node.kind == LeanKind::kConst ? &node.constant
                                                              : nullptr;
    if (value && value->m_type == kEvalString && value->m_value.str &&
        !CEvalText::Of(value->m_value.str)->IsShareable())
        return nullptr;
    return value;
}

// The values of a call frame, made for the places a form has (and no more:
// each is made and destroyed on every call).
class CValueFrame {
public:
    explicit CValueFrame(int32_t count) : m_count(count)
    {
        for (int32_t i = 0; i < m_count; ++i)
            new (&m_values[i]) CEvalValue();
    }
    ~CValueFrame()
    {
        for (int32_t i = 0; i < m_count; ++i)
            Get()[i].~CEvalValue();
    }
    CValueFrame(const CValueFrame&) = delete;
    CValueFrame& operator=(const CValueFrame&) = delete;
    CEvalValue* Get() { return std::launder(reinterpret_cast<CEvalValue*>(m_values)); }

private:
    struct alignas(CEvalValue) Room {
        unsigned char bytes[sizeof(CEvalValue)];
    };
    Room m_values[CLeanValueFunction::kMaxSlots];
    int32_t m_count;
};

// Values for up to N operands worked out, each made only when asked for
// (a node whose operands all lie at hand makes none).
template <size_t N>
class COperandRooms {
public:
    COperandRooms() = default;
    ~COperandRooms()
    {
        for (size_t i = 0; i < m_count; ++i)
            m_made[i]->~CEvalValue();
    }
    COperandRooms(const COperandRooms&) = delete;
    COperandRooms& operator=(const COperandRooms&) = delete;
    CEvalValue* Make()
    {
        CEvalValue* value = new (&m_rooms[m_count]) CEvalValue();
        m_made[m_count++] = value;
        return value;
    }

private:
    struct alignas(CEvalValue) Room {
        unsigned char bytes[sizeof(CEvalValue)];
    };
    Room m_rooms[N];
    CEvalValue* m_made[N];
    size_t m_count = 0;
};

// use(operands) on the first count operands of a node where they lie, or
// worked out by compute(kid, value) into values made only then; false
// when one is given back.
template <size_t N, class Compute, class Use>
bool WithOperands(const CLeanValueFunction::Node* nodes, const CLeanValueFunction::Node& node, const CEvalValue* frame,
                  size_t count, Compute compute, Use use)
{
    const CEvalValue* operands[N];
    bool atHand = true;
    for (size_t i = 0; i < count; ++i) {
        operands[i] = PeekValue(nodes[node.kids[i]], frame);
        atHand = atHand && operands[i];
    }
    if (atHand)
        return use(operands);
    COperandRooms<N> rooms;
    for (size_t i = 0; i < count; ++i) {
        if (operands[i])
            continue;
        CEvalValue* room = rooms.Make();
        if (!compute(node.kids[i], *room))
            return false;
        operands[i] = room;
    }
    return use(operands);
}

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
    CValueFrame values(lean->slotCount);
    CEvalValue* frame = values.Get();
    for (int32_t i = 0; i < count; ++i)
        frame[i].Assign(*args[i]);
    // As a call with a scope of its own does first.
    m_ev.FlushErrorReset();
    m_leanBuiltins = false;
    CEvalValue out;
    if (!LeanValueCall(*lean, frame, out))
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

bool CTreeRunner::LeanValueCall(const CLeanValueFunction& function, CEvalValue* frame, CEvalValue& out)
{
    // Where the general road would fail or hand over, it takes the call.
    const int32_t depth = m_ev.m_callDepth;
    if (depth >= CEvaluate::kMaxCallDepth || m_ev.m_stopRequest.load(std::memory_order_relaxed) || m_ev.m_debug.on ||
        ((depth & 7) == 0 && StackSpaceLeft() < CEvaluate::kCallStackReserve))
        return false;
    m_ev.m_callDepth = depth + 1;
    const int done = LeanValueStatements(function, function.statements, frame, out);
    m_ev.m_callDepth = depth;
    return done == 1;
}

int CTreeRunner::LeanValueStatements(const CLeanValueFunction& function, const std::vector<int32_t>& list,
                                     CEvalValue* frame, CEvalValue& out)
{
    const CLeanValueFunction::Node* nodes = function.nodes.data();
    const auto compute = [&](int32_t kid, CEvalValue& value) { return LeanValueOf(function, kid, frame, value); };
    for (const int32_t index : list) {
        const CLeanValueFunction::Node& node = nodes[index];
        switch (node.kind) {
        case LeanKind::kReturn: {
            // The frame ends with the call: a place returned whose copy would
            // share its text is moved out of it instead, and no reference is
            // taken and given back.
            const CLeanValueFunction::Node& value = nodes[node.kids[0]];
            if (value.kind == LeanKind::kSlot && PeekValue(value, frame)) {
                CEvalValue& place = frame[value.slot];
                std::swap(out.m_type, place.m_type);
                std::swap(out.m_value, place.m_value);
                out.m_byRef = 0;
                return 1;
            }
            return LeanValueOf(function, node.kids[0], frame, out) ? 1 : -1;
        }
        case LeanKind::kStore: {
            CEvalValue value;
            if (!LeanValueOf(function, node.kids[0], frame, value))
                return -1;
            CEvalValue& place = frame[node.slot];
            std::swap(place.m_type, value.m_type);
            std::swap(place.m_value, value.m_value);
            place.m_byRef = 0;
            break;
        }
        default: {
            // As the tree decides a comparison: numbers by their values,
            // anything else as the operator does.
            int holds = -1;
            const bool decided = WithOperands<2>(nodes, node, frame, 2, compute, [&](const CEvalValue* const* values) {
                const CEvalValue* a = values[0];
                const CEvalValue* b = values[1];
                if (evaltree::IsLongOrDouble(a->m_type) && evaltree::IsLongOrDouble(b->m_type))
                    holds = CompareNumbers(node.op, {a->m_type, a->m_value.i, a->m_value.d},
                                           {b->m_type, b->m_value.i, b->m_value.d});
                if (holds < 0)
                    holds = evaltree::Compares(node.op, *a, *b) ? 1 : 0;
                return true;
            });
            if (!decided)
                return -1;
            const std::vector<int32_t>& part = holds ? node.thenPart : node.otherwise;
            if (part.empty())
                continue;
            const int done = LeanValueStatements(function, part, frame, out);
            if (done != 0)
                return done;
            break;
        }
        }
    }
    return 0;
}

bool CTreeRunner::LeanValueOf(const CLeanValueFunction& function, int32_t index, CEvalValue* frame, CEvalValue& out)
{
    const CLeanValueFunction::Node* nodes = function.nodes.data();
    const CLeanValueFunction::Node& node = nodes[index];
    const auto compute = [&](int32_t kid, CEvalValue& value) { return LeanValueOf(function, kid, frame, value); };
    switch (node.kind) {
    case LeanKind::kConst: out.Assign(node.constant); return true;
    case LeanKind::kSlot: out.Assign(frame[node.slot]); return true;
    case LeanKind::kMinus:
        if (!LeanValueOf(function, node.kids[0], frame, out) || !evaltree::IsLongOrDouble(out.m_type))
            return false;
        if (out.m_type == kEvalLong)
            out.m_value.i = evaltree::WrapSub(0, out.m_value.i);
        else
            out.m_value.d = -out.m_value.d;
        return true;
    case LeanKind::kArith: {
        if (node.op == kOpAdd && !PeekValue(nodes[node.kids[0]], frame))
            return LeanValueJoin(function, index, frame, out);
        return WithOperands<2>(nodes, node, frame, 2, compute, [&](const CEvalValue* const* values) {
            evaltree::Arithmetic(node.op, *values[0], *values[1], &out);
            return true;
        });
    }
    case LeanKind::kDirect: {
        const auto count = static_cast<int32_t>(node.kids.size());
        return WithOperands<evaltree::kDirectBuiltinArguments>(nodes, node, frame, node.kids.size(), compute,
                                                               [&](const CEvalValue* const* args) {
                                                                   // A failure gives the call back: the general road
                                                                   // reports it.
                                                                   m_leanBuiltins = true;
                                                                   return node.direct->direct(args, count, &out);
                                                               });
    }
    case LeanKind::kCall: {
        const CLeanValueFunction* callee = node.callee->leanValue.get();
        if (!callee || !callee->fits || !callee->Current(m_ev, node.callee) || !callee->LocalsFree(*m_ev.m_globals))
            return false;
        CValueFrame values(callee->slotCount);
        CEvalValue* args = values.Get();
        const size_t count = node.kids.size();
        for (size_t i = 0; i < count; ++i)
            if (!LeanValueOf(function, node.kids[i], frame, args[i]))
                return false;
        return LeanValueCall(*callee, args, out);
    }
    default: return false;
    }
}

bool CTreeRunner::LeanValueJoin(const CLeanValueFunction& function, int32_t index, CEvalValue* frame, CEvalValue& out)
{
    const CLeanValueFunction::Node& node = function.nodes[static_cast<size_t>(index)];
    // The left operand is worked out straight into the result; a text of
    // its own there takes the right one's text appended in place, with no
    // copy of its own bytes.
    if (!LeanValueOf(function, node.kids[0], frame, out))
        return false;
    const CEvalValue* right = PeekValue(function.nodes[static_cast<size_t>(node.kids[1])], frame);
    std::optional<CEvalValue> worked;
    if (!right) {
        if (!LeanValueOf(function, node.kids[1], frame, worked.emplace()))
            return false;
        right = &*worked;
    }
    if (out.m_type == kEvalString && out.m_value.str && right->m_type == kEvalString && right->m_value.str) {
        const CEvalText* text = CEvalText::Of(out.m_value.str);
        if (!text->IsShared() && text->IsShareable()) {
            const std::string_view tail = StringBytes(right);
            out.m_byRef = 0;
            return out.m_value.str->Append(tail.data(), static_cast<int>(tail.size()));
        }
    }
    CEvalValue left;
    std::swap(left.m_type, out.m_type);
    std::swap(left.m_value, out.m_value);
    evaltree::Arithmetic(kOpAdd, left, *right, &out);
    return true;
}
