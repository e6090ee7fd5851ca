// Numeric expressions and loops of numeric stores of a tree laid out flat
// (see FlatCode and FlatLoop) and worked out by the tree runner.
#include "script/evaltree_flat.h"

#include <memory>
#include <utility>

#include "script/evaltree_numbers.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/statement_exec.h"
#include "script/variables.h"

using evaltree::FlatCode;
using evaltree::FlatLoop;
using evaltree::IsLongOrDouble;
using evaltree::Kind;
using evaltree::Node;

namespace {

class CFlatBuilder {
public:
    explicit CFlatBuilder(FlatCode& code) : m_code(code) {}

    // Constants, names and arrays first: their places come before the steps.
    bool Collect(Node* node)
    {
        switch (node->kind) {
        case Kind::kConst:
            m_leaves.emplace_back(node, static_cast<int32_t>(m_code.constants.size()));
            m_code.constants.push_back({node->literal.m_type, node->literal.m_value.i, node->literal.m_value.d});
            break;
        case Kind::kName: m_names.push_back(node); break;
        case Kind::kElement:
            m_arrays.push_back(node);
            ++m_stepCount;
            break;
        case Kind::kArith:
        case Kind::kMinus: ++m_stepCount; break;
        default: return false;
        }
        for (Node* kid : node->kids)
            if (!Collect(kid))
                return false;
        return true;
    }

    bool Finish(Node* root)
    {
        const auto count = m_code.constants.size() + m_names.size() + m_stepCount;
        if (count > static_cast<size_t>(FlatCode::kMaxValues))
            return false;
        m_constantCount = static_cast<int32_t>(m_code.constants.size());
        m_code.nameCount = static_cast<int32_t>(m_names.size());
        for (size_t i = 0; i < m_names.size(); ++i)
            m_leaves.emplace_back(m_names[i], m_constantCount + static_cast<int32_t>(i));
        m_code.sources = m_names;
        m_code.sources.insert(m_code.sources.end(), m_arrays.begin(), m_arrays.end());
        m_code.places.assign(m_code.sources.size(), nullptr);
        m_firstStep = m_constantCount + m_code.nameCount;
        m_code.result = Lay(root);
        return m_code.result >= 0;
    }

private:
    // The table place of a node's value, its steps laid out first.
    int32_t Lay(Node* node)
    {
        if (node->kind == Kind::kConst || node->kind == Kind::kName) {
            for (const auto& [leaf, place] : m_leaves)
                if (leaf == node)
                    return place;
            return -1;
        }
        FlatCode::Step step;
        step.a = Lay(node->kids[0]);
        if (step.a < 0)
            return -1;
        switch (node->kind) {
        case Kind::kMinus: step.op = FlatCode::Op::kNegate; break;
        case Kind::kElement:
            step.op = FlatCode::Op::kElement;
            step.node = node;
            for (size_t i = 0; i < m_arrays.size(); ++i)
                if (m_arrays[i] == node)
                    step.array = m_code.nameCount + static_cast<int32_t>(i);
            break;
        default:
            step.op = FlatCode::Op::kArith;
            step.arith = node->op;
            step.b = Lay(node->kids[1]);
            if (step.b < 0)
                return -1;
            break;
        }
        m_code.steps.push_back(step);
        return m_firstStep + static_cast<int32_t>(m_code.steps.size() - 1);
    }

    FlatCode& m_code;
    std::vector<std::pair<const Node*, int32_t>> m_leaves;
    std::vector<Node*> m_names;
    std::vector<Node*> m_arrays;
    size_t m_stepCount = 0;
    int32_t m_constantCount = 0;
    int32_t m_firstStep = 0;
};

}  // namespace

bool FlatCode::Build(Node* root)
{
    if (root->kind == Kind::kConst || root->kind == Kind::kName)
        return false;
    CFlatBuilder builder(*this);
    return !root->kids.empty() && builder.Collect(root) && builder.Finish(root);
}

bool CTreeRunner::FastNumberTree(Node* node, Number& out)
{
    if (node->leafArith)
        return LeafArithNumber(node, out);
    if (!node->flat && !node->flatTried) {
        node->flatTried = true;
        // One operation on names and constants: walked, which costs less
        // than setting a table up.
        bool leaves = true;
        for (const Node* kid : node->kids)
            leaves = leaves && (kid->kind == Kind::kConst || kid->kind == Kind::kName);
        if (leaves) {
            node->leafArith = node->kind == Kind::kArith && node->kids.size() == 2;
            return WalkNumber(node, out);
        }
        auto code = std::make_unique<FlatCode>();
        if (code->Build(node)) {
            node->flat = code.get();
            m_tree.m_flats.push_back(std::move(code));
        }
    }
    return node->flat ? RunFlat(*node->flat, out) : WalkNumber(node, out);
}

bool CTreeRunner::RunFlat(FlatCode& code, Number& out)
{
    // Names and elements read through the caches of their nodes: looked
    // up again when the epoch moved on (a cache that holds nothing yet is
    // filled by the full road).
    const uint32_t epoch = m_tree.m_epoch;
    if (code.epoch != epoch) {
        for (size_t i = 0; i < code.sources.size(); ++i) {
            void* place = Shadow(code.sources[i])->m_cachedValue;
            if (!place)
                return false;
            code.places[i] = place;
        }
        code.epoch = epoch;
    }
    Number values[FlatCode::kMaxValues];
    const auto constantCount = static_cast<int32_t>(code.constants.size());
    for (int32_t i = 0; i < constantCount; ++i)
        values[i] = code.constants[static_cast<size_t>(i)];
    Number* at = values + constantCount;
    for (int32_t i = 0; i < code.nameCount; ++i, ++at) {
        const auto* value = static_cast<const CEvalValue*>(code.places[static_cast<size_t>(i)]);
        if (!IsLongOrDouble(value->m_type))
            return false;
        at->type = value->m_type;
        at->i = value->m_value.i;
        at->d = value->m_value.d;
    }
    for (const FlatCode::Step& step : code.steps) {
        Number& result = *at++;
        const Number& a = values[step.a];
        switch (step.op) {
        case FlatCode::Op::kArith: {
            const Number& b = values[step.b];
            if (a.type == kEvalDouble && b.type == kEvalDouble && step.arith != kOpModulo) {
                // Two doubles, the float loops' case, without the kinds' checks.
                result.type = kEvalDouble;
                switch (step.arith) {
                case kOpAdd: result.d = b.d + a.d; break;
                case kOpSubtract: result.d = a.d - b.d; break;
                case kOpMultiply: result.d = a.d * b.d; break;
                default: result.d = b.d == 0 ? a.d : a.d / b.d; break;
                }
            } else if (a.type == kEvalLong && b.type == kEvalLong && step.arith <= kOpMultiply) {
                result.type = kEvalLong;
                result.i = step.arith == kOpAdd        ? evaltree::WrapAdd(a.i, b.i)
                           : step.arith == kOpSubtract ? evaltree::WrapSub(a.i, b.i)
                                                       : evaltree::WrapMul(a.i, b.i);
            } else {
                ArithNumbers(step.arith, a, b, result);
            }
            break;
        }
        case FlatCode::Op::kNegate:
            if (a.type == kEvalLong) {
                result.type = kEvalLong;
                result.i = evaltree::WrapSub(0, a.i);
            } else {
                result.type = kEvalDouble;
                result.d = -a.d;
            }
            break;
        case FlatCode::Op::kElement: {
            auto* array = static_cast<CEvalArray*>(code.places[static_cast<size_t>(step.array)]);
            if (!evaltree::ElementNumber(step.node, array, a, result))
                return false;
            break;
        }
        }
    }
    // Only the field of its kind: a copy of the whole (or of type and
    // long in one read) would wait for the separate stores to land.
    const Number& value = values[code.result];
    if (value.type == kEvalLong) {
        out.type = kEvalLong;
        out.i = value.i;
    } else {
        out.type = kEvalDouble;
        out.d = value.d;
    }
    return true;
}

namespace {

class CLoopBuilder {
public:
    explicit CLoopBuilder(FlatLoop& loop) : m_loop(loop) {}

    bool Build(Node* node)
    {
        const Node* condition = node->parts[0] ? node->parts[0]->single : nullptr;
        if (!condition || condition->kind != Kind::kCompare || condition->op < kOpGreater ||
            condition->op > kOpNotEqual || condition->kids.size() != 2 || !node->parts[1])
            return false;
        // The places of the names and constants come first: collected
        // before any step is laid.
        m_elements = true;
        if (!CollectExpression(condition->kids[0]) || !CollectExpression(condition->kids[1]) ||
            !CollectStores(node->parts[1], false) || (node->parts[2] && !CollectStores(node->parts[2], true)))
            return false;
        m_loop.firstVariable = static_cast<int32_t>(m_loop.table.size());
        m_loop.table.resize(m_loop.table.size() + m_names.size(), {kEvalLong, 0, 0});
        m_loop.variables.resize(m_names.size());
        for (const auto& [place, nodeOf] : m_uses)
            m_loop.variables[static_cast<size_t>(place)].push_back(nodeOf);
        FlatLoop::Step test;
        test.op = FlatLoop::Op::kTest;
        test.code = condition->op;
        test.a = Lay(condition->kids[0]);
        test.b = Lay(condition->kids[1]);
        if (test.a < 0 || test.b < 0)
            return false;
        m_loop.steps.push_back(test);
        if (!LayStores(node->parts[1]))
            return false;
        if (node->parts[2] && !LayStores(node->parts[2]))
            return false;
        FlatLoop::Step mark;
        mark.op = FlatLoop::Op::kRepeat;
        m_loop.steps.push_back(mark);
        return m_loop.table.size() <= static_cast<size_t>(FlatLoop::kMaxValues);
    }

private:
    // An IF without ELSE at a body's start whose condition is one
    // comparison: while it does not hold it does nothing, and when it
    // holds the pass is handed back before anything of it was done, and
    // its part (a BREAK, RETURN or any block) runs on the node-by-node road.
    static const Node* GuardCondition(const Node* node)
    {
        if (node->kind != Kind::kStatement || node->op != kKwIf || !node->kids.empty() || !node->parts[0] ||
            !node->parts[1] || node->parts[2] || node->parts[3])
            return nullptr;
        const Node* condition = node->parts[0]->single;
        if (!condition || condition->kind != Kind::kCompare || condition->op < kOpGreater ||
            condition->op > kOpNotEqual || condition->kids.size() != 2)
            return nullptr;
        return condition;
    }

    // The items of a part: guards at the body's start, then stores, each an
    // assignment, compound assignment (+= -= *= /=) or, as the step's only
    // store, an increment of a plain name, followed by a ";" or ending the
    // part; the body's first store may write an element of an array.
    // Elements are read only before the first store.
    bool CollectStores(const evaltree::Block* part, bool step)
    {
        if (part->tokens)
            return false;
        size_t stores = 0;
        bool increment = false;
        for (size_t i = 0; i < part->items.size(); ++i) {
            const Node* store = part->items[i].node;
            if (!store)
                continue;
            m_elements = !step && stores == 0;
            if (const Node* guard = m_elements ? GuardCondition(store) : nullptr) {
                if (!CollectExpression(guard->kids[0]) || !CollectExpression(guard->kids[1]))
                    return false;
                continue;
            }
            if (i + 1 < part->items.size() && part->items[i + 1].node)
                return false;
            const Node* target = store->kids.empty() ? nullptr : store->kids[0];
            ++stores;
            if (target && target->kind == Kind::kTarget && m_elements && store->kind == Kind::kAssign &&
                store->kids.size() == 2 && target->kids.size() == 1) {
                // An element of an array: its index, then its value.
                if (!CollectExpression(target->kids[0]) || !CollectExpression(store->kids[1]) ||
                    m_loop.arrays.size() >= static_cast<size_t>(FlatLoop::kMaxArrays))
                    return false;
                m_loop.arrays.push_back(const_cast<Node*>(store));
                continue;
            }
            if (!target || target->kind != Kind::kConst || !target->plainTarget || target->memberName)
                return false;
            if (store->kind == Kind::kIncrement) {
                increment = true;
                if (!step || store->kids.size() != 1)
                    return false;
            } else if ((store->kind != Kind::kAssign && store->kind != Kind::kCompound) || store->kids.size() != 2 ||
                       (store->kind == Kind::kCompound && (store->op < kOpAddAssign || store->op > kOpDivideAssign)) ||
                       !CollectExpression(store->kids[1])) {
                return false;
            }
            Use(target->literal.GetText(), const_cast<Node*>(store));
        }
        m_elements = false;
        // An increment may find a value that is not a long: it is then
        // left to the step's own road, which nothing before it has changed.
        return !increment || stores == 1;
    }

    bool CollectExpression(Node* node)
    {
        switch (node->kind) {
        case Kind::kConst:
            if (node->literal.m_type != kEvalLong && node->literal.m_type != kEvalDouble)
                return false;
            m_constants.emplace_back(node, static_cast<int32_t>(m_loop.table.size()));
            m_loop.table.push_back({node->literal.m_type, node->literal.m_value.i, node->literal.m_value.d});
            return true;
        case Kind::kName:
            if (!node->cacheableName || node->memberName || !node->token->m_text)
                return false;
            Use(node->token->m_text, node);
            return true;
        case Kind::kArith:
            if (node->op < kOpAdd || node->op > kOpModulo || node->kids.size() != 2)
                return false;
            return CollectExpression(node->kids[0]) && CollectExpression(node->kids[1]);
        case Kind::kMinus: return node->kids.size() == 1 && CollectExpression(node->kids[0]);
        case Kind::kElement:
            if (!m_elements || node->argCount != 1 || node->kids.size() != 1 ||
                m_loop.arrays.size() >= static_cast<size_t>(FlatLoop::kMaxArrays))
                return false;
            m_loop.arrays.push_back(node);
            return CollectExpression(node->kids[0]);
        default: return false;
        }
    }

    int32_t ArrayOf(const Node* node) const
    {
        for (size_t i = 0; i < m_loop.arrays.size(); ++i)
            if (m_loop.arrays[i] == node)
                return static_cast<int32_t>(i);
        return -1;
    }

    // The variable of a name (the same for every spelling of it).
    void Use(const char* name, Node* node)
    {
        int32_t index = -1;
        for (size_t i = 0; i < m_names.size() && index < 0; ++i)
            if (m_names[i].CompareNoCase(name) == 0)
                index = static_cast<int32_t>(i);
        if (index < 0) {
            index = static_cast<int32_t>(m_names.size());
            m_names.emplace_back(name);
        }
        m_uses.emplace_back(index, node);
    }

    int32_t VariableOf(const Node* node) const
    {
        for (const auto& [index, user] : m_uses)
            if (user == node)
                return m_loop.firstVariable + index;
        return -1;
    }

    int32_t Lay(Node* node)
    {
        if (node->kind == Kind::kConst) {
            for (const auto& [constant, place] : m_constants)
                if (constant == node)
                    return place;
            return -1;
        }
        if (node->kind == Kind::kName)
            return VariableOf(node);
        FlatLoop::Step step;
        step.a = Lay(node->kids[0]);
        if (step.a < 0)
            return -1;
        if (node->kind == Kind::kMinus) {
            step.op = FlatLoop::Op::kNegate;
        } else if (node->kind == Kind::kElement) {
            step.op = FlatLoop::Op::kElement;
            step.array = ArrayOf(node);
            if (step.array < 0)
                return -1;
        } else {
            // + - * / each a step of its own: one dispatch a step.
            switch (node->op) {
            case kOpAdd: step.op = FlatLoop::Op::kAdd; break;
            case kOpSubtract: step.op = FlatLoop::Op::kSubtract; break;
            case kOpMultiply: step.op = FlatLoop::Op::kMultiply; break;
            case kOpDivide: step.op = FlatLoop::Op::kDivide; break;
            default: step.op = FlatLoop::Op::kArith; break;
            }
            step.code = node->op;
            step.b = Lay(node->kids[1]);
            if (step.b < 0)
                return -1;
        }
        step.to = static_cast<int32_t>(m_loop.table.size());
        m_loop.table.push_back({kEvalLong, 0, 0});
        m_loop.steps.push_back(step);
        return step.to;
    }

    bool LayStores(const evaltree::Block* part)
    {
        bool stored = false;
        for (const evaltree::Item& item : part->items) {
            Node* store = item.node;
            if (!store)
                continue;
            FlatLoop::Step step;
            if (const Node* guard = stored ? nullptr : GuardCondition(store)) {
                step.op = FlatLoop::Op::kGuard;
                step.code = guard->op;
                step.a = Lay(guard->kids[0]);
                step.b = Lay(guard->kids[1]);
                if (step.a < 0 || step.b < 0)
                    return false;
                m_loop.steps.push_back(step);
                continue;
            }
            stored = true;
            step.code = store->op;
            if (store->kids[0]->kind == Kind::kTarget) {
                step.op = FlatLoop::Op::kStoreElement;
                step.array = ArrayOf(store);
                step.a = Lay(store->kids[0]->kids[0]);
                step.b = step.a >= 0 ? Lay(store->kids[1]) : -1;
                if (step.array < 0 || step.b < 0)
                    return false;
                m_loop.steps.push_back(step);
                continue;
            }
            step.to = VariableOf(store);
            if (store->kind == Kind::kIncrement) {
                step.op = FlatLoop::Op::kIncrement;
            } else {
                step.op = store->kind == Kind::kAssign ? FlatLoop::Op::kStore : FlatLoop::Op::kCompound;
                step.a = Lay(store->kids[1]);
                if (step.a < 0)
                    return false;
            }
            if (step.to < 0)
                return false;
            m_loop.steps.push_back(step);
        }
        return true;
    }

    FlatLoop& m_loop;
    // Elements may be read in the expression collected now.
    bool m_elements = false;
    std::vector<CString> m_names;
    std::vector<std::pair<int32_t, Node*>> m_uses;
    std::vector<std::pair<const Node*, int32_t>> m_constants;
};

}  // namespace

bool FlatLoop::Build(Node* loop)
{
    return CLoopBuilder(*this).Build(loop);
}

namespace {

enum class Kind3 : uint8_t { kLong, kDouble, kUnknown };

Kind3 KindOf(int32_t type)
{
    return type == kEvalLong ? Kind3::kLong : Kind3::kDouble;
}

// The kind of + - * / of two kinds, as ArithNumbers makes it.
Kind3 ArithKind(Kind3 a, Kind3 b)
{
    if (a == Kind3::kUnknown || b == Kind3::kUnknown)
        return Kind3::kUnknown;
    return a == Kind3::kLong && b == Kind3::kLong ? Kind3::kLong : Kind3::kDouble;
}

}  // namespace

const std::vector<FlatLoop::Step>& FlatLoop::Typed(const Number* values) const
{
    const auto count = static_cast<int32_t>(variables.size());
    uint64_t kinds = 0;
    for (int32_t v = 0; v < count; ++v)
        if (values[firstVariable + v].type != kEvalLong)
            kinds |= uint64_t{1} << v;
    if (typedBuilt && kinds == typedKinds)
        return typed;
    std::vector<Kind3> kind(table.size(), Kind3::kUnknown);
    for (int32_t i = 0; i < firstVariable; ++i)
        kind[static_cast<size_t>(i)] = KindOf(table[static_cast<size_t>(i)].type);
    std::vector<Kind3> start(static_cast<size_t>(count));
    for (int32_t v = 0; v < count; ++v)
        start[static_cast<size_t>(v)] = KindOf(values[firstVariable + v].type);
    const auto at = [&kind](int32_t place) { return kind[static_cast<size_t>(place)]; };
    // One pass over the kinds: each step's result, the stores' variables.
    // With `out`, each step is written in its typed form where it has one.
    const auto pass = [&](std::vector<Step>* out) {
        for (int32_t v = 0; v < count; ++v)
            kind[static_cast<size_t>(firstVariable + v)] = start[static_cast<size_t>(v)];
        for (const Step& step : steps) {
            Step typedStep = step;
            const bool longs = step.op != Op::kElement && step.op != Op::kNegate && step.op != Op::kIncrement &&
                               step.op != Op::kRepeat && at(step.a) == Kind3::kLong && at(step.b) == Kind3::kLong;
            const bool doubles = at(step.a) == Kind3::kDouble && at(step.b) == Kind3::kDouble;
            switch (step.op) {
            case Op::kArith: kind[static_cast<size_t>(step.to)] = Kind3::kLong; break;  // %
            case Op::kAdd:
            case Op::kSubtract:
            case Op::kMultiply:
            case Op::kDivide:
                kind[static_cast<size_t>(step.to)] = ArithKind(at(step.a), at(step.b));
                if (longs && step.op != Op::kDivide)
                    typedStep.op = step.op == Op::kAdd        ? Op::kAddLongs
                                   : step.op == Op::kSubtract ? Op::kSubtractLongs
                                                              : Op::kMultiplyLongs;
                else if (doubles)
                    typedStep.op = step.op == Op::kAdd        ? Op::kAddDoubles
                                   : step.op == Op::kSubtract ? Op::kSubtractDoubles
                                   : step.op == Op::kMultiply ? Op::kMultiplyDoubles
                                                              : Op::kDivideDoubles;
                else if (step.op == Op::kDivide && at(step.a) == Kind3::kLong && at(step.b) == Kind3::kDouble)
                    typedStep.op = Op::kDivideLongByDouble;
                break;
            case Op::kNegate: kind[static_cast<size_t>(step.to)] = at(step.a); break;
            case Op::kElement: kind[static_cast<size_t>(step.to)] = Kind3::kUnknown; break;
            case Op::kStore:
                kind[static_cast<size_t>(step.to)] = at(step.a);
                if (at(step.a) != Kind3::kUnknown)
                    typedStep.op = at(step.a) == Kind3::kLong ? Op::kStoreLong : Op::kStoreDouble;
                break;
            case Op::kCompound:
                if (at(step.to) == Kind3::kLong && at(step.a) == Kind3::kLong &&
                    (step.code == kOpAddAssign || step.code == kOpSubtractAssign)) {
                    typedStep.op = Op::kCompoundLongs;
                } else {
                    kind[static_cast<size_t>(step.to)] = Kind3::kUnknown;
                }
                break;
            case Op::kTest:
            case Op::kGuard:
                if (longs) {
                    typedStep.op = step.op == Op::kTest ? Op::kTestLongs : Op::kGuardLongs;
                    typedStep.mask = evaltree::CompareMask(step.code);
                }
                break;
            default: break;  // kIncrement keeps its kind or hands the pass back
            }
            if (out)
                out->push_back(typedStep);
        }
    };
    // Until the kinds a pass ends with are the ones it starts with: a
    // variable whose kind changes is unknown from the start.
    for (bool settled = false; !settled;) {
        pass(nullptr);
        settled = true;
        for (int32_t v = 0; v < count; ++v) {
            Kind3& first = start[static_cast<size_t>(v)];
            if (first != Kind3::kUnknown && at(firstVariable + v) != first) {
                first = Kind3::kUnknown;
                settled = false;
            }
        }
    }
    typed.clear();
    pass(&typed);
    // A typed store of the step just before it (its only reader): that
    // step works its number out in the variable's place, which it reads
    // only before it writes, and the store writes it through.
    for (size_t k = 1; k < typed.size(); ++k) {
        Step& store = typed[k];
        Step& before = typed[k - 1];
        if ((store.op == Op::kStoreLong || store.op == Op::kStoreDouble) && before.to == store.a &&
            before.op >= Op::kAddLongs && before.op <= Op::kDivideLongByDouble) {
            before.to = store.to;
            store.op = store.op == Op::kStoreLong ? Op::kWriteLong : Op::kWriteDouble;
        }
    }
    typedKinds = kinds;
    typedBuilt = true;
    return typed;
}

namespace {

// A number written into a variable whose value is a long or a double, as
// an assignment worked out through the caches writes it.
inline void WriteNumber(CEvalValue* place, const CTreeRunner::Number& number)
{
    if (number.type == kEvalLong)
        place->SetInt(number.i);
    else
        place->SetDouble(number.d);
}

}  // namespace

int CTreeRunner::FlatPasses(const FlatLoop& loop, const void* steps, Number* values, CEvalValue* const* places,
                            CEvalArray* const* arrays, uint32_t& passes)
{
    // One pass: the condition's steps and test, the body's steps, the
    // step part's, and back to the first. A stop request is seen between
    // passes (nothing in a pass can make one). Each kind of step ends in
    // a jump of its own to the next step's code (one indirect branch a
    // step, each predicted apart).
    using Op = FlatLoop::Op;
    static constexpr void* kCode[] = {
        [static_cast<int>(Op::kArith)] = &&arith,
        [static_cast<int>(Op::kAdd)] = &&add,
        [static_cast<int>(Op::kSubtract)] = &&subtract,
        [static_cast<int>(Op::kMultiply)] = &&multiply,
        [static_cast<int>(Op::kDivide)] = &&divide,
        [static_cast<int>(Op::kNegate)] = &&negate,
        [static_cast<int>(Op::kElement)] = &&element,
        [static_cast<int>(Op::kStore)] = &&store,
        [static_cast<int>(Op::kCompound)] = &&compound,
        [static_cast<int>(Op::kIncrement)] = &&increment,
        [static_cast<int>(Op::kStoreElement)] = &&storeElement,
        [static_cast<int>(Op::kTest)] = &&test,
        [static_cast<int>(Op::kGuard)] = &&guard,
        [static_cast<int>(Op::kRepeat)] = &&repeat,
        [static_cast<int>(Op::kAddLongs)] = &&addLongs,
        [static_cast<int>(Op::kAddDoubles)] = &&addDoubles,
        [static_cast<int>(Op::kSubtractLongs)] = &&subtractLongs,
        [static_cast<int>(Op::kSubtractDoubles)] = &&subtractDoubles,
        [static_cast<int>(Op::kMultiplyLongs)] = &&multiplyLongs,
        [static_cast<int>(Op::kMultiplyDoubles)] = &&multiplyDoubles,
        [static_cast<int>(Op::kDivideDoubles)] = &&divideDoubles,
        [static_cast<int>(Op::kDivideLongByDouble)] = &&divideLongByDouble,
        [static_cast<int>(Op::kCompoundLongs)] = &&compoundLongs,
        [static_cast<int>(Op::kStoreLong)] = &&storeLong,
        [static_cast<int>(Op::kStoreDouble)] = &&storeDouble,
        [static_cast<int>(Op::kWriteLong)] = &&writeLong,
        [static_cast<int>(Op::kWriteDouble)] = &&writeDouble,
        [static_cast<int>(Op::kTestLongs)] = &&testLongs,
        [static_cast<int>(Op::kGuardLongs)] = &&guardLongs,
    };
    const auto* const first = static_cast<const FlatLoop::Step*>(steps);
    const int32_t firstVariable = loop.firstVariable;
    if (m_ev.m_stopRequest.load(std::memory_order_relaxed))
        return static_cast<int>(LoopAt::kCondition);
    const FlatLoop::Step* step = first;
#define TAVRO_FLAT_NEXT goto* kCode[static_cast<int>((++step)->op)]
    goto* kCode[static_cast<int>(step->op)];

    // Two numbers of one kind in line; a long and a double as the
    // operators widen them (ArithNumbers).
arith:
    ArithNumbers(step->code, values[step->a], values[step->b], values[step->to]);
    TAVRO_FLAT_NEXT;
add : {
    const Number& a = values[step->a];
    const Number& b = values[step->b];
    Number& result = values[step->to];
    if (a.type == kEvalDouble && b.type == kEvalDouble) {
        result.type = kEvalDouble;
        result.d = b.d + a.d;
    } else if (a.type == kEvalLong && b.type == kEvalLong) {
        result.type = kEvalLong;
        result.i = evaltree::WrapAdd(a.i, b.i);
    } else {
        ArithNumbers(kOpAdd, a, b, result);
    }
    TAVRO_FLAT_NEXT;
}
subtract : {
    const Number& a = values[step->a];
    const Number& b = values[step->b];
    Number& result = values[step->to];
    if (a.type == kEvalDouble && b.type == kEvalDouble) {
        result.type = kEvalDouble;
        result.d = a.d - b.d;
    } else if (a.type == kEvalLong && b.type == kEvalLong) {
        result.type = kEvalLong;
        result.i = evaltree::WrapSub(a.i, b.i);
    } else {
        ArithNumbers(kOpSubtract, a, b, result);
    }
    TAVRO_FLAT_NEXT;
}
multiply : {
    const Number& a = values[step->a];
    const Number& b = values[step->b];
    Number& result = values[step->to];
    if (a.type == kEvalDouble && b.type == kEvalDouble) {
        result.type = kEvalDouble;
        result.d = a.d * b.d;
    } else if (a.type == kEvalLong && b.type == kEvalLong) {
        result.type = kEvalLong;
        result.i = evaltree::WrapMul(a.i, b.i);
    } else {
        ArithNumbers(kOpMultiply, a, b, result);
    }
    TAVRO_FLAT_NEXT;
}
divide : {
    const Number& a = values[step->a];
    const Number& b = values[step->b];
    Number& result = values[step->to];
    if (a.type == kEvalDouble && b.type == kEvalDouble) {
        result.type = kEvalDouble;
        result.d = b.d == 0 ? a.d : a.d / b.d;
    } else if (a.type == kEvalLong && b.type == kEvalDouble) {
        // A long counter over a double constant, the loops' usual mix.
        result.type = kEvalDouble;
        result.d = b.d == 0 ? static_cast<double>(a.i) : static_cast<double>(a.i) / b.d;
    } else {
        ArithNumbers(kOpDivide, a, b, result);
    }
    TAVRO_FLAT_NEXT;
}
negate:
    evaltree::CopyNumber(values[step->to], values[step->a]);
    NegateNumber(values[step->to]);
    TAVRO_FLAT_NEXT;
element:
    // Before the pass's first store: an element that is not a number
    // hands the pass back unchanged.
    if (!evaltree::ElementNumber(loop.arrays[static_cast<size_t>(step->array)], arrays[step->array], values[step->a],
                                 values[step->to])) {
        ++loop.misses;
        return static_cast<int>(LoopAt::kCondition);
    }
    TAVRO_FLAT_NEXT;
storeElement : {
    // The pass's first store: a long into a compact array, as an
    // assignment through the caches makes it, or the pass handed back
    // unchanged.
    const Number& a = values[step->a];
    const Number& value = values[step->b];
    if (a.type != kEvalLong || a.i < 0 || value.type != kEvalLong || !arrays[step->array]->StoreLong(a.i, value.i)) {
        ++loop.misses;
        return static_cast<int>(LoopAt::kCondition);
    }
    TAVRO_FLAT_NEXT;
}
store:
    evaltree::CopyNumber(values[step->to], values[step->a]);
    WriteNumber(places[step->to - firstVariable], values[step->a]);
    TAVRO_FLAT_NEXT;
compound : {
    const Number& a = values[step->a];
    Number& result = values[step->to];
    CEvalValue* place = places[step->to - firstVariable];
    if (a.type == kEvalLong && result.type == kEvalLong && step->code <= kOpSubtractAssign) {
        result.i = step->code == kOpAddAssign ? evaltree::WrapAdd(result.i, a.i) : evaltree::WrapSub(result.i, a.i);
        place->m_value.i = result.i;
        TAVRO_FLAT_NEXT;
    }
    // The operator's own arithmetic, which keeps the variable's kind (a
    // long or a double).
    CEvalValue operand;
    if (a.type == kEvalLong)
        operand.SetInt(a.i);
    else
        operand.SetDouble(a.d);
    CEvaluate::ApplyCompound(step->code, place, operand);
    result.type = place->m_type;
    result.i = place->m_value.i;
    result.d = place->m_value.d;
    TAVRO_FLAT_NEXT;
}
increment : {
    // The step's only store: left to its own road, unchanged, when the
    // value is not a long.
    Number& result = values[step->to];
    if (result.type != kEvalLong)
        return static_cast<int>(LoopAt::kStep);
    result.i = step->code == kOpIncrement ? evaltree::WrapAdd(result.i, 1) : evaltree::WrapSub(result.i, 1);
    places[step->to - firstVariable]->m_value.i = result.i;
    TAVRO_FLAT_NEXT;
}
test:
    if (CompareNumbers(step->code, values[step->a], values[step->b]) == 0)
        return static_cast<int>(LoopAt::kEnd);
    TAVRO_FLAT_NEXT;
guard:
    if (CompareNumbers(step->code, values[step->a], values[step->b]) != 0)
        return static_cast<int>(LoopAt::kCondition);
    TAVRO_FLAT_NEXT;
    // The typed forms: the kinds were worked out before the pass (Typed),
    // each the same operation as above.
#define TAVRO_FLAT_LONGS(label, expression)                                                                            \
    label : {                                                                                                          \
        const int32_t x = values[step->a].i;                                                                           \
        const int32_t y = values[step->b].i;                                                                           \
        values[step->to].type = kEvalLong;                                                                             \
        values[step->to].i = (expression);                                                                             \
        TAVRO_FLAT_NEXT;                                                                                               \
    }
#define TAVRO_FLAT_DOUBLES(label, left, expression)                                                                    \
    label : {                                                                                                          \
        const double x = (left);                                                                                       \
        const double y = values[step->b].d;                                                                            \
        values[step->to].type = kEvalDouble;                                                                           \
        values[step->to].d = (expression);                                                                             \
        TAVRO_FLAT_NEXT;                                                                                               \
    }
    TAVRO_FLAT_LONGS(addLongs, evaltree::WrapAdd(x, y))
    TAVRO_FLAT_LONGS(subtractLongs, evaltree::WrapSub(x, y))
    TAVRO_FLAT_LONGS(multiplyLongs, evaltree::WrapMul(x, y))
    TAVRO_FLAT_DOUBLES(addDoubles, values[step->a].d, y + x)
    TAVRO_FLAT_DOUBLES(subtractDoubles, values[step->a].d, x - y)
    TAVRO_FLAT_DOUBLES(multiplyDoubles, values[step->a].d, x * y)
    TAVRO_FLAT_DOUBLES(divideDoubles, values[step->a].d, y == 0 ? x : x / y)
    TAVRO_FLAT_DOUBLES(divideLongByDouble, static_cast<double>(values[step->a].i), y == 0 ? x : x / y)
    // A store of a known kind reads the one field it copies: a copy of
    // the whole number would wait for the two stores that wrote it.
#define TAVRO_FLAT_STORE(label, field, kind, Set)                                                                      \
    label : {                                                                                                          \
        const auto number = values[step->a].field;                                                                     \
        values[step->to].type = (kind);                                                                                \
        values[step->to].field = number;                                                                               \
        places[step->to - firstVariable]->Set(number);                                                                 \
        TAVRO_FLAT_NEXT;                                                                                               \
    }
    TAVRO_FLAT_STORE(storeLong, i, kEvalLong, SetInt)
    TAVRO_FLAT_STORE(storeDouble, d, kEvalDouble, SetDouble)
    // The variable's number, which the step before worked out in its
    // place, written through to the variable.
writeLong:
    places[step->to - firstVariable]->SetInt(values[step->to].i);
    TAVRO_FLAT_NEXT;
writeDouble:
    places[step->to - firstVariable]->SetDouble(values[step->to].d);
    TAVRO_FLAT_NEXT;
#undef TAVRO_FLAT_LONGS
#undef TAVRO_FLAT_DOUBLES
#undef TAVRO_FLAT_STORE
compoundLongs : {
    Number& result = values[step->to];
    const int32_t a = values[step->a].i;
    result.i = step->code == kOpAddAssign ? evaltree::WrapAdd(result.i, a) : evaltree::WrapSub(result.i, a);
    places[step->to - firstVariable]->m_value.i = result.i;
    TAVRO_FLAT_NEXT;
}
testLongs : {
    const int32_t a = values[step->a].i;
    const int32_t b = values[step->b].i;
    if (!evaltree::HoldsForLongs(step->mask, a, b))
        return static_cast<int>(LoopAt::kEnd);
    TAVRO_FLAT_NEXT;
}
guardLongs : {
    const int32_t a = values[step->a].i;
    const int32_t b = values[step->b].i;
    if (evaltree::HoldsForLongs(step->mask, a, b))
        return static_cast<int>(LoopAt::kCondition);
    TAVRO_FLAT_NEXT;
}
repeat:
    ++passes;
    if (m_ev.m_stopRequest.load(std::memory_order_relaxed))
        return static_cast<int>(LoopAt::kCondition);
    step = first;
    goto* kCode[static_cast<int>(step->op)];
#undef TAVRO_FLAT_NEXT
}

int CTreeRunner::FlatLoopPasses(Node* node, CEvalValue* slot, int32_t& bodyStatus)
{
    if (!node->flatLoopTried) {
        node->flatLoopTried = true;
        auto loop = std::make_unique<FlatLoop>();
        if (loop->Build(node)) {
            node->flatLoop = loop.get();
            m_tree.m_flatLoops.push_back(std::move(loop));
        }
    }
    const FlatLoop* loop = node->flatLoop;
    if (!loop || m_ev.m_debug.on || (loop->misses >= 16 && (++loop->skipped & 63) != 0))
        return -1;
    // The variables through their nodes' caches: every node of a name
    // must hold the same one, each a long or double, no two names one
    // variable (else the node-by-node road, which fills the caches).
    Number values[FlatLoop::kMaxValues];
    CEvalValue* places[FlatLoop::kMaxValues];
    const auto count = static_cast<int32_t>(loop->variables.size());
    for (int32_t v = 0; v < count; ++v) {
        CEvalValue* place = nullptr;
        for (Node* user : loop->variables[static_cast<size_t>(v)]) {
            auto* cached = static_cast<CEvalValue*>(Shadow(user)->m_cachedValue);
            if (!cached || (place && cached != place))
                return -1;
            place = cached;
        }
        if (!IsLongOrDouble(place->m_type))
            return -1;
        for (int32_t w = 0; w < v; ++w)
            if (places[w] == place)
                return -1;
        places[v] = place;
        values[loop->firstVariable + v] = {place->m_type, place->m_value.i, place->m_value.d};
    }
    CEvalArray* arrays[FlatLoop::kMaxArrays];
    for (size_t i = 0; i < loop->arrays.size(); ++i) {
        arrays[i] = static_cast<CEvalArray*>(Shadow(loop->arrays[i])->m_cachedValue);
        if (!arrays[i])
            return -1;
    }
    for (int32_t i = 0; i < loop->firstVariable; ++i)
        values[i] = loop->table[static_cast<size_t>(i)];
    uint32_t passes = 0;
    const int at = FlatPasses(*loop, loop->Typed(values).data(), values, places, arrays, passes);
    if (passes > 0)
        loop->misses = 0;
    if (passes > 0 || at == static_cast<int>(LoopAt::kStep)) {
        // A body run: its stores leave no value.
        slot->Clear();
        bodyStatus = kRunNormal;
    }
    return at;
}
