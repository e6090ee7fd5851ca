// The steps of a lean form: its nodes laid out once as steps over a table
// of numbers per call (parameters, constants, then the values worked out),
// run with one jump from each step to the next one's code. The steps do
// what the nodes do (LeanStatements, LeanValue) in the same order.
#include <memory>

#include "script/evaltree_lean.h"
#include "script/evaltree_numbers.h"
#include "script/langtables.h"
#include "script/scriptfunction.h"

namespace {

using Code = CLeanCode;
using Lean = CLeanFunction;

// Lays the nodes of a lean form out as a list of steps and runs that list. CCodeBuilder gives each
// parameter, constant and worked-out value its own place in one table, puts the steps of operands
// before the step that uses them, and fills in jump targets once the skipped steps are laid out.
// MakeCode does this once per form and remembers a failure too. LeanRun fills a new table for each
// call and goes from step to step until a RETURN, the end step or a nested call that was given
// back.
class CCodeBuilder {
public:
    CCodeBuilder(const Lean& lean, Code& code) : m_lean(lean), m_code(code) {}

    bool Build()
    {
        // Places: the parameters, the constants, then one for each value.
        m_code.places = m_lean.paramCount;
        // All constants must be counted before the first NewPlace. With 2 parameters and the
        // constants 1 and 10, the parameters take places 0 and 1, the constants 2 and 3, and the
        // first worked-out value goes to 4.
        for (const Lean::Node& node : m_lean.nodes) {
            if (node.kind == Lean::Kind::kConst) {
                m_code.constants.push_back(node.constant);
                ++m_code.places;
            }
        }
        if (!Statements(m_lean.statements))
            return false;
        // Ran to the end without a RETURN: given back, as LeanStatements
        // answers 0.
        m_code.steps.push_back(Code::Step{});
        // The limit is tested once, at the end: until then places are only numbers, and no table
        // exists.
        return m_code.places <= Code::kMaxPlaces;
    }

private:
    // Places are not reused, so an operand worked out early is still there when its step runs.
    int32_t NewPlace() { return m_code.places++; }

    // Counts the constants before this node, in the order Build gathered them. For nodes
    // parameter, constant, parameter, constant and one parameter, index 3 gives 1 + 1 = 2.
    int32_t ConstantPlace(int32_t index) const
    {
        int32_t place = m_lean.paramCount;
        for (int32_t i = 0; i < index; ++i)
            if (m_lean.nodes[static_cast<size_t>(i)].kind == Lean::Kind::kConst)
                ++place;
        return place;
    }

    // The place holding the node's value once its steps have run; -1 when
    // it does not fit.
    int32_t Value(int32_t index)
    {
        const Lean::Node& node = m_lean.nodes[static_cast<size_t>(index)];
        Code::Step step;
        switch (node.kind) {
        // Constants and parameters need no step: LeanRun puts them into the table before the first
        // one.
        case Lean::Kind::kConst: return ConstantPlace(index);
        case Lean::Kind::kParam: return node.slot;
        case Lean::Kind::kMinus:
            step.op = Code::Op::kMinus;
            step.a = Value(node.kids[0]);
            if (step.a < 0)
                return -1;
            break;
        case Lean::Kind::kArith:
            step.op = node.op == kOpAdd        ? Code::Op::kAdd
                      : node.op == kOpSubtract ? Code::Op::kSubtract
                                               : Code::Op::kArith;
            step.code = node.op;
            step.a = Value(node.kids[0]);
            step.b = step.a >= 0 ? Value(node.kids[1]) : -1;
            if (step.b < 0)
                return -1;
            break;
        case Lean::Kind::kCall: {
            // The arguments side by side: the callee's parameters.
            step.op = Code::Op::kCall;
            step.callee = node.callee;
            step.count = static_cast<int32_t>(node.kids.size());
            // All arguments are worked out before any is copied; otherwise the places of a nested
            // call would fall between them. For F(n, 1) in a function with one parameter and one
            // constant, values is {0, 1}, the copies go to 2 and 3, a is 2 and the result goes to
            // 4.
            std::vector<int32_t> values;
            for (const int32_t kid : node.kids) {
                values.push_back(Value(kid));
                if (values.back() < 0)
                    return -1;
            }
            step.a = m_code.places;
            for (int32_t i = 0; i < step.count; ++i) {
                Code::Step copy;
                copy.op = Code::Op::kCopy;
                copy.to = NewPlace();
                copy.a = values[static_cast<size_t>(i)];
                m_code.steps.push_back(copy);
            }
            break;
        }
        default: return -1;
        }
        step.to = NewPlace();
        m_code.steps.push_back(step);
        return step.to;
    }

    bool Statements(const std::vector<int32_t>& list)
    {
        for (const int32_t index : list) {
            const Lean::Node& node = m_lean.nodes[static_cast<size_t>(index)];
            if (node.kind == Lean::Kind::kReturn) {
                Code::Step step;
                step.op = Code::Op::kReturn;
                step.a = Value(node.kids[0]);
                if (step.a < 0)
                    return false;
                m_code.steps.push_back(step);
                continue;
            }
            if (node.kind != Lean::Kind::kIf || node.kids.size() != 2)
                return false;
            // Here b is the step to go on at, so the second operand's place is kept in to, which
            // this step reads and does not write.
            Code::Step unless;
            unless.op = Code::Op::kUnless;
            unless.code = node.op;
            // The mask serves two longs; the operator in code serves all other pairs.
            unless.count = evaltree::CompareMask(node.op);
            unless.a = Value(node.kids[0]);
            unless.to = unless.a >= 0 ? Value(node.kids[1]) : -1;
            if (unless.to < 0)
                return false;
            // Kept as an index, since the list may move while the parts are laid out.
            const size_t test = m_code.steps.size();
            m_code.steps.push_back(unless);
            if (!Statements(node.thenPart))
                return false;
            if (node.otherwise.empty()) {
                m_code.steps[test].b = static_cast<int32_t>(m_code.steps.size());
                continue;
            }
            // With the test at step 4, its part at 5 and 6 and this jump at 7, the other part
            // starts at 8, which becomes the test's b. If that part ends at 9, the jump's b is 10.
            const size_t jump = m_code.steps.size();
            Code::Step over;
            over.op = Code::Op::kJump;
            m_code.steps.push_back(over);
            m_code.steps[test].b = static_cast<int32_t>(m_code.steps.size());
            if (!Statements(node.otherwise))
                return false;
            m_code.steps[jump].b = static_cast<int32_t>(m_code.steps.size());
        }
        return true;
    }

    const Lean& m_lean;
    Code& m_code;
};

}  // namespace

const CLeanCode* CLeanFunction::MakeCode() const
{
    // Set whatever the outcome: after a failure Code() answers null without another try, and
    // LeanCall walks the nodes. A remade form is a new object and starts untried.
    codeTried = true;
    auto made = std::make_unique<CLeanCode>();
    if (fits && CCodeBuilder(*this, *made).Build())
        code = std::move(made);
    return code.get();
}

int CTreeRunner::LeanRun(const CLeanCode& code, const Number* frame, int32_t paramCount, Number& out)
{
    using Op = CLeanCode::Op;
    // Indexed by Op, so a new Op needs both an entry and a label here.
    static constexpr void* kStepCode[] = {
        [static_cast<int>(Op::kEnd)] = &&end,           [static_cast<int>(Op::kUnless)] = &&unless,
        [static_cast<int>(Op::kJump)] = &&jump,         [static_cast<int>(Op::kAdd)] = &&add,
        [static_cast<int>(Op::kSubtract)] = &&subtract, [static_cast<int>(Op::kArith)] = &&arith,
        [static_cast<int>(Op::kMinus)] = &&minus,       [static_cast<int>(Op::kCopy)] = &&copy,
        [static_cast<int>(Op::kCall)] = &&call,         [static_cast<int>(Op::kReturn)] = &&ret,
    };
    // Build refuses code with more places than this, so the places in its steps lie within the
    // table.
    Number table[CLeanCode::kMaxPlaces];
    for (int32_t i = 0; i < paramCount; ++i)
        evaltree::CopyNumber(table[i], frame[i]);
    const size_t constants = code.constants.size();
    for (size_t i = 0; i < constants; ++i)
        table[static_cast<size_t>(paramCount) + i] = code.constants[i];
    const CLeanCode::Step* const steps = code.steps.data();
    const CLeanCode::Step* step = steps;
// Moves on to the following step before jumping; steps that set their own target must not use it.
#define TAVRO_LEAN_NEXT goto* kStepCode[static_cast<int>((++step)->op)]
    goto* kStepCode[static_cast<int>(step->op)];

unless:
    // An IF: its statements when the comparison holds, else on at b.
    if (table[step->a].type == kEvalLong && table[step->to].type == kEvalLong
            ? !evaltree::HoldsForLongs(step->count, table[step->a].i, table[step->to].i)
            : CompareNumbers(step->code, table[step->a], table[step->to]) == 0) {
        step = steps + step->b;
        goto* kStepCode[static_cast<int>(step->op)];
    }
    TAVRO_LEAN_NEXT;
jump:
    step = steps + step->b;
    goto* kStepCode[static_cast<int>(step->op)];
add:
    evaltree::AddOrSubtractLongs(kOpAdd, table[step->a], table[step->b], table[step->to]);
    TAVRO_LEAN_NEXT;
subtract:
    evaltree::AddOrSubtractLongs(kOpSubtract, table[step->a], table[step->b], table[step->to]);
    TAVRO_LEAN_NEXT;
arith:
    ArithNumbers(step->code, table[step->a], table[step->b], table[step->to]);
    TAVRO_LEAN_NEXT;
minus:
    // Negated in the copy, because the operand's place may be a parameter or constant that later
    // steps read again.
    evaltree::CopyNumber(table[step->to], table[step->a]);
    NegateNumber(table[step->to]);
    TAVRO_LEAN_NEXT;
copy:
    evaltree::CopyNumber(table[step->to], table[step->a]);
    TAVRO_LEAN_NEXT;
call : {
    // As LeanValue's call: a callee whose form is not current gives the
    // call back.
    CScriptFunction* callee = step->callee;
    // The argument places serve directly as the callee's frame, which it only reads, and the
    // result goes straight into this call's own place.
    const CLeanFunction* form = callee->lean.get();
    if (!form || !form->fits || !form->Current(m_ev, callee) || !LeanCall(*form, table + step->a, table[step->to]))
        return -1;
    TAVRO_LEAN_NEXT;
}
ret:
    evaltree::CopyNumber(out, table[step->a]);
    return 1;
// LeanCall takes 0 as a call given back, just like -1. CLeanBuilder accepts only bodies whose last
// statement is a RETURN.
end:
    return 0;
#undef TAVRO_LEAN_NEXT
}
