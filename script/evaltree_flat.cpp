// Numeric expressions of a tree laid out flat (see FlatCode) and worked
// out by the tree runner.
#include "script/evaltree_flat.h"

#include <memory>
#include <utility>

#include "script/evaltree_numbers.h"
#include "script/langtables.h"
#include "script/variables.h"

using evaltree::FlatCode;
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
    if (!node->flat && !node->flatTried) {
        node->flatTried = true;
        // One operation on names and constants: walked, which costs less
        // than setting a table up.
        bool leaves = true;
        for (const Node* kid : node->kids)
            leaves = leaves && (kid->kind == Kind::kConst || kid->kind == Kind::kName);
        if (leaves)
            return WalkNumber(node, out);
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
