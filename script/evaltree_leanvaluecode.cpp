// The steps of a lean value form: its nodes laid out once as steps over a
// table of values per call (the frame's places, then one for each value
// worked out), run with one jump from each step to the next one's code.
// The steps do what the nodes say in the order the tree would: operands
// left to right, each worked-out value used once and then used up.
#include <cstring>
#include <new>
#include <utility>

#include "script/builtins/builtins_registry.h"
#include "script/builtins/builtins_strings.h"
#include "script/evaltree_leanvalue.h"
#include "script/evaltree_numbers.h"
#include "script/langtables.h"
#include "script/scriptfunction.h"

namespace {

using ValueForm = CLeanValueFunction;
using ValueStep = ValueForm::Step;
using StepOp = ValueStep::Op;

class CStepBuilder {
public:
    explicit CStepBuilder(ValueForm& lean) : m_lean(lean) {}

    bool Build()
    {
        m_lean.places = m_lean.slotCount;
        if (!Statements(m_lean.statements))
            return false;
        // Ran to the end without a RETURN: given back.
        m_lean.steps.push_back(ValueStep{});
        return m_lean.places <= ValueForm::kMaxPlaces;
    }

private:
    bool Worked(int32_t place) const { return place >= m_lean.slotCount; }

    // A place for a value worked out: one given back by a step that used
    // its value up (such a place holds no payload), else a new one.
    int32_t Take()
    {
        if (!m_free.empty()) {
            const int32_t place = m_free.back();
            m_free.pop_back();
            return place;
        }
        return m_lean.places++;
    }
    // Gives back the worked-out places among a step's operands (after its
    // own place was taken: it writes while it reads them).
    void GiveBack(const std::vector<int32_t>& in, size_t from = 0)
    {
        for (size_t i = from; i < in.size(); ++i)
            if (Worked(in[i]))
                m_free.push_back(in[i]);
    }

    // A step over the operand places; bit i of used set for each worked-out
    // one (the caller clears those the step does not use up).
    ValueStep& Add(StepOp op, const std::vector<int32_t>& in, int32_t to)
    {
        ValueStep step;
        step.op = op;
        step.to = to;
        step.count = static_cast<uint8_t>(in.size());
        step.first = static_cast<int32_t>(m_lean.operands.size());
        for (size_t i = 0; i < in.size(); ++i) {
            m_lean.operands.push_back(in[i]);
            if (Worked(in[i]))
                step.used = static_cast<uint16_t>(step.used | (1u << i));
        }
        m_lean.steps.push_back(step);
        return m_lean.steps.back();
    }

    // The operand places of a node's kids, each worked out in turn; false
    // when one does not fit.
    bool Kids(const ValueForm::Node& node, std::vector<int32_t>& in)
    {
        for (const int32_t kid : node.kids) {
            in.push_back(Value(kid));
            if (in.back() == kNone)
                return false;
        }
        return true;
    }

    // The place that holds the node's value once its steps have run (a
    // constant's is ~its index); kNone when it does not fit.
    int32_t Value(int32_t index)
    {
        const ValueForm::Node& node = m_lean.nodes[static_cast<size_t>(index)];
        if (node.kind == ValueForm::Kind::kConst) {
            m_lean.constants.push_back(node.constant);
            return ~static_cast<int32_t>(m_lean.constants.size() - 1);
        }
        if (node.kind == ValueForm::Kind::kSlot)
            return node.slot;
        std::vector<int32_t> in;
        if (!Kids(node, in))
            return kNone;
        StepOp op = StepOp::kEnd;
        switch (node.kind) {
        case ValueForm::Kind::kMinus: op = StepOp::kMinus; break;
        case ValueForm::Kind::kArith:
            if (node.op == kOpAdd && Worked(in[0])) {
                // The left value worked out takes the right one appended
                // where it lies.
                Add(StepOp::kJoin, in, in[0]).used &= 2;
                GiveBack(in, 1);
                return in[0];
            }
            op = StepOp::kArith;
            break;
        case ValueForm::Kind::kDirect:
            if (in.size() > static_cast<size_t>(evaltree::kDirectBuiltinArguments))
                return kNone;
            op = StepOp::kDirect;
            break;
        case ValueForm::Kind::kCall:
            if (in.size() > static_cast<size_t>(ValueForm::kMaxSlots))
                return kNone;
            op = StepOp::kCall;
            break;
        default: return kNone;
        }
        const int32_t to = Take();
        ValueStep& step = Add(op, in, to);
        step.code = node.op;
        step.direct = node.direct;
        step.callee = node.callee;
        // A minus reads a number: nothing to clear.
        if (op == StepOp::kMinus)
            step.used = 0;
        GiveBack(in);
        return to;
    }

    bool Statements(const std::vector<int32_t>& list)
    {
        for (const int32_t index : list) {
            const ValueForm::Node& node = m_lean.nodes[static_cast<size_t>(index)];
            std::vector<int32_t> in;
            if (!Kids(node, in))
                return false;
            if (node.kind == ValueForm::Kind::kReturn || node.kind == ValueForm::Kind::kStore) {
                Add(node.kind == ValueForm::Kind::kReturn ? StepOp::kReturn : StepOp::kStore, in, node.slot);
                GiveBack(in);
                continue;
            }
            if (node.kind != ValueForm::Kind::kIf || in.size() != 2)
                return false;
            const size_t test = m_lean.steps.size();
            ValueStep& unless = Add(StepOp::kUnless, in, 0);
            unless.code = node.op;
            unless.mask = evaltree::CompareMask(node.op);
            GiveBack(in);
            if (!Statements(node.thenPart))
                return false;
            if (node.otherwise.empty()) {
                m_lean.steps[test].to = static_cast<int32_t>(m_lean.steps.size());
                continue;
            }
            const size_t jump = m_lean.steps.size();
            Add(StepOp::kJump, {}, 0);
            m_lean.steps[test].to = static_cast<int32_t>(m_lean.steps.size());
            if (!Statements(node.otherwise))
                return false;
            m_lean.steps[jump].to = static_cast<int32_t>(m_lean.steps.size());
        }
        return true;
    }

    static constexpr int32_t kNone = INT32_MIN;
    ValueForm& m_lean;
    std::vector<int32_t> m_free;
};

// The values of a call's table: as many made as the form has places (each
// is made and cleared on every call).
class CValueTable {
public:
    explicit CValueTable(int32_t count) : m_count(count)
    {
        for (int32_t i = 0; i < m_count; ++i)
            new (&m_values[i]) CEvalValue();
    }
    ~CValueTable()
    {
        // No place has a name: a value without a payload leaves nothing.
        CEvalValue* values = Get();
        for (int32_t i = 0; i < m_count; ++i)
            if (CEvalValue::OwnsPayload(values[i].m_type))
                values[i].~CEvalValue();
    }
    CValueTable(const CValueTable&) = delete;
    CValueTable& operator=(const CValueTable&) = delete;
    CEvalValue* Get() { return std::launder(reinterpret_cast<CEvalValue*>(m_values)); }

private:
    struct alignas(CEvalValue) Room {
        unsigned char bytes[sizeof(CEvalValue)];
    };
    Room m_values[ValueForm::kMaxPlaces];
    int32_t m_count;
};

// Moves a value's type and payload into place (whose own go where the
// value was).
inline void MoveInto(CEvalValue& place, CEvalValue& value)
{
    std::swap(place.m_type, value.m_type);
    std::swap(place.m_value, value.m_value);
    place.m_byRef = 0;
}

// A text that would not be shared on copy (pinned, of fixed length, read
// from an offset) replaced by its copy, which reads the same: a place is
// then read where it lies as its copy would be.
[[gnu::noinline]] void MakeShareable(CEvalValue& value)
{
    CEvalValue copy;
    copy.Assign(value);
    MoveInto(value, copy);
}

[[gnu::always_inline]] inline const CEvalValue* Read(CEvalValue* table, const CEvalValue* constants, int32_t place)
{
    if (place < 0)
        return &constants[~place];
    CEvalValue& value = table[place];
    if (value.m_type == kEvalString && value.m_value.str && !CEvalText::Of(value.m_value.str)->IsShareable())
        MakeShareable(value);
    return &value;
}

// Clears the worked-out operands a step has used.
[[gnu::always_inline]] inline void UseUp(CEvalValue* table, const int32_t* in, uint32_t used)
{
    for (; used; used &= used - 1) {
        CEvalValue& value = table[in[__builtin_ctz(used)]];
        if (CEvalValue::OwnsPayload(value.m_type))
            value.Clear();
    }
}

}  // namespace

bool CLeanValueFunction::LayOutSteps()
{
    return CStepBuilder(*this).Build();
}

int CTreeRunner::LeanValueRun(const CLeanValueFunction& function, const CEvalValue* const* args, uint32_t moves,
                              CEvalValue& out)
{
    static constexpr void* kStepCode[] = {
        [static_cast<int>(StepOp::kEnd)] = &&end,       [static_cast<int>(StepOp::kUnless)] = &&unless,
        [static_cast<int>(StepOp::kJump)] = &&jump,     [static_cast<int>(StepOp::kArith)] = &&arith,
        [static_cast<int>(StepOp::kJoin)] = &&join,     [static_cast<int>(StepOp::kMinus)] = &&minus,
        [static_cast<int>(StepOp::kDirect)] = &&direct, [static_cast<int>(StepOp::kCall)] = &&call,
        [static_cast<int>(StepOp::kStore)] = &&store,   [static_cast<int>(StepOp::kReturn)] = &&ret,
    };
    CValueTable values(function.places);
    CEvalValue* const table = values.Get();
    for (int32_t i = 0; i < function.paramCount; ++i) {
        if (moves & (1u << i))
            MoveInto(table[i], *const_cast<CEvalValue*>(args[i]));
        else
            table[i].Assign(*args[i]);
    }
    const CEvalValue* const constants = function.constants.data();
    const int32_t* const operands = function.operands.data();
    const ValueStep* const steps = function.steps.data();
    const ValueStep* step = steps;
#define TAVRO_LEAN_NEXT goto* kStepCode[static_cast<int>((++step)->op)]
    goto* kStepCode[static_cast<int>(step->op)];

unless : {
    // An IF: its statements when the comparison holds, else on at to.
    // Numbers by their values, anything else as the operator does.
    const int32_t* in = operands + step->first;
    const CEvalValue* a = Read(table, constants, in[0]);
    const CEvalValue* b = Read(table, constants, in[1]);
    int holds = -1;
    if (a->m_type == kEvalLong && b->m_type == kEvalLong)
        holds = evaltree::HoldsForLongs(step->mask, a->m_value.i, b->m_value.i) ? 1 : 0;
    else if (evaltree::IsLongOrDouble(a->m_type) && evaltree::IsLongOrDouble(b->m_type))
        holds = CompareNumbers(step->code, {a->m_type, a->m_value.i, a->m_value.d},
                               {b->m_type, b->m_value.i, b->m_value.d});
    if (holds < 0)
        holds = evaltree::Compares(step->code, *a, *b) ? 1 : 0;
    UseUp(table, in, step->used);
    if (!holds) {
        step = steps + step->to;
        goto* kStepCode[static_cast<int>(step->op)];
    }
    TAVRO_LEAN_NEXT;
}
jump:
    step = steps + step->to;
    goto* kStepCode[static_cast<int>(step->op)];
arith : {
    const int32_t* in = operands + step->first;
    evaltree::Arithmetic(step->code, *Read(table, constants, in[0]), *Read(table, constants, in[1]), &table[step->to]);
    UseUp(table, in, step->used);
    TAVRO_LEAN_NEXT;
}
join : {
    // A + whose left text, worked out and of its own, takes the right
    // one's text appended in place, with no copy of its own bytes.
    const int32_t* in = operands + step->first;
    CEvalValue& left = table[in[0]];
    const CEvalValue* right = Read(table, constants, in[1]);
    if (left.m_type == kEvalString && left.m_value.str && right->m_type == kEvalString && right->m_value.str &&
        !CEvalText::Of(left.m_value.str)->IsShared() && CEvalText::Of(left.m_value.str)->IsShareable()) {
        const std::string_view tail = StringBytes(right);
        left.m_byRef = 0;
        if (!left.m_value.str->Append(tail.data(), static_cast<int>(tail.size())))
            return -1;
    } else {
        CEvalValue worked;
        MoveInto(worked, left);
        evaltree::Arithmetic(kOpAdd, worked, *right, &left);
    }
    UseUp(table, in, step->used);
    TAVRO_LEAN_NEXT;
}
minus : {
    const CEvalValue* value = Read(table, constants, operands[step->first]);
    if (!evaltree::IsLongOrDouble(value->m_type))
        return -1;
    CEvalValue& place = table[step->to];
    place.m_type = value->m_type;
    if (value->m_type == kEvalLong)
        place.m_value.i = evaltree::WrapSub(0, value->m_value.i);
    else
        place.m_value.d = -value->m_value.d;
    TAVRO_LEAN_NEXT;
}
direct : {
    const int32_t* in = operands + step->first;
    const CEvalValue* given[evaltree::kDirectBuiltinArguments];
    const int32_t count = step->count;
    for (int32_t i = 0; i < count; ++i)
        given[i] = Read(table, constants, in[i]);
    // A failure gives the call back: the general road reports it.
    m_leanBuiltins = true;
    if (!step->direct->direct(given, count, &table[step->to]))
        return -1;
    UseUp(table, in, step->used);
    TAVRO_LEAN_NEXT;
}
call : {
    // A callee whose form is not current gives the call back. Worked-out
    // arguments move into the callee's table.
    const CLeanValueFunction* callee = step->callee->leanValue.get();
    if (!callee || !callee->fits || !callee->Current(m_ev, step->callee) || !callee->LocalsFree(*m_ev.m_globals))
        return -1;
    const int32_t* in = operands + step->first;
    const CEvalValue* given[CLeanValueFunction::kMaxSlots];
    const int32_t count = step->count;
    for (int32_t i = 0; i < count; ++i)
        given[i] = Read(table, constants, in[i]);
    if (!LeanValueCall(*callee, given, step->used, table[step->to]))
        return -1;
    TAVRO_LEAN_NEXT;
}
store : {
    const int32_t place = operands[step->first];
    if (step->used) {
        // The place given back holds no payload.
        MoveInto(table[step->to], table[place]);
        table[place].Clear();
    } else {
        CEvalValue value;
        value.Assign(*Read(table, constants, place));
        MoveInto(table[step->to], value);
    }
    TAVRO_LEAN_NEXT;
}
ret : {
    // The table ends with the call: a place returned is moved out of it.
    const int32_t place = operands[step->first];
    if (place >= 0) {
        Read(table, constants, place);
        MoveInto(out, table[place]);
    } else {
        out.Assign(constants[~place]);
    }
    return 1;
}
end:
    return 0;
#undef TAVRO_LEAN_NEXT
}
