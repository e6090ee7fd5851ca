// Plain values: expressions over the object cursor's fields and constants
// that a condition or a cell of a list repeats for every row. Reading
// them needs none of a run's saving and restoring, token caches or value
// stack: nothing in them can fail, call out or change a variable.
#include "script/evaltree_plain.h"

#include <cstring>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "script/evaltree.h"
#include "script/evaltree_numbers.h"
#include "script/evaluate.h"
#include "script/tokens.h"

using evaltree::Kind;
using evaltree::Node;

namespace {

// Deeper expressions take the full road.
constexpr int kMaxPlainDepth = 32;

bool IsPlainNode(const Node* node, int depth)
{
    if (!node || depth > kMaxPlainDepth || node->canUnwind || !node->pure)
        return false;
    switch (node->kind) {
    case Kind::kConst: return true;
    // A plain name is read from the object cursor's fields first, as
    // CTreeRunner::EvalName reads it; a dotted or "_"/"@" name is not.
    case Kind::kName: return node->cacheableName && !node->memberName && node->token && node->token->m_text;
    case Kind::kPlus:
    case Kind::kMinus:
    case Kind::kNot: return node->kids.size() == 1 && IsPlainNode(node->kids[0], depth + 1);
    case Kind::kArith:
    case Kind::kCompare:
        return node->kids.size() == 2 && IsPlainNode(node->kids[0], depth + 1) && IsPlainNode(node->kids[1], depth + 1);
    default: return false;
    }
}

class CPlainValue {
public:
    explicit CPlainValue(CDataCursor* cursor) : m_cursor(cursor) {}

    // The node's value into out, as CTreeRunner::EvalTo works it out; false
    // when a name is no field now, out then untouched.
    bool Eval(Node* node, CEvalValue* out)
    {
        switch (node->kind) {
        case Kind::kConst: out->Assign(node->literal); return true;
        case Kind::kName: return ReadField(node, out);
        case Kind::kPlus: return Eval(node->kids[0], out);
        case Kind::kMinus: {
            if (!Eval(node->kids[0], out))
                return false;
            if (out->m_type == kEvalLong) {
                out->m_value.i = evaltree::WrapSub(0, out->m_value.i);
            } else {
                const CEvalValue negated = -*out;
                out->Assign(negated);
            }
            return true;
        }
        case Kind::kNot: {
            CEvalValue scratch;
            const CEvalValue* value = Operand(node->kids[0], &scratch);
            if (!value)
                return false;
            const bool result = value->IsLogical() ? value->m_value.b == 0 : static_cast<int16_t>(value->AsInt()) == 0;
            out->SetLogical(result ? 1 : 0);
            return true;
        }
        case Kind::kArith: {
            // Two numbers as the typed paths work them out.
            CTreeRunner::Number a;
            CTreeRunner::Number b;
            const int got = Numbers(node, a, b);
            if (got < 0)
                return false;
            if (got > 0 && node->op <= kOpModulo) {
                CTreeRunner::Number number;
                CTreeRunner::ArithNumbers(node->op, a, b, number);
                if (number.type == kEvalLong)
                    out->SetInt(number.i);
                else
                    out->SetDouble(number.d);
                return true;
            }
            CEvalValue values[2];
            const CEvalValue* operands[2];
            if (!Operands(node, values, operands))
                return false;
            evaltree::Arithmetic(node->op, *operands[0], *operands[1], out);
            return true;
        }
        case Kind::kCompare: {
            CTreeRunner::Number a;
            CTreeRunner::Number b;
            const int got = Numbers(node, a, b);
            if (got < 0)
                return false;
            if (got > 0) {
                const int holds = CTreeRunner::CompareNumbers(node->op, a, b);
                if (holds >= 0) {
                    out->SetLogical(static_cast<uint8_t>(holds));
                    return true;
                }
            }
            CEvalValue values[2];
            const CEvalValue* operands[2];
            if (!Operands(node, values, operands))
                return false;
            out->SetLogical(evaltree::Compares(node->op, *operands[0], *operands[1]) ? 1 : 0);
            return true;
        }
        default: return false;
        }
    }

    // The node's truth as a condition takes it: 1 or 0, -1 when a name is
    // no field now. A comparison of two numbers is worked out without a
    // value being made.
    int Condition(Node* node)
    {
        if (node->kind == Kind::kCompare) {
            CTreeRunner::Number a;
            CTreeRunner::Number b;
            const int got = Numbers(node, a, b);
            if (got < 0)
                return -1;
            if (got > 0) {
                const int holds = CTreeRunner::CompareNumbers(node->op, a, b);
                if (holds >= 0)
                    return holds;
            }
        }
        CEvalValue value;
        if (!Eval(node, &value))
            return -1;
        return ConditionTruth(value) ? 1 : 0;
    }

private:
    // A constant where it lies, anything else worked out into scratch.
    const CEvalValue* Operand(Node* node, CEvalValue* scratch)
    {
        if (node->kind == Kind::kConst)
            return &node->literal;
        return Eval(node, scratch) ? scratch : nullptr;
    }

    // Both operands of a binary node as values (constants where they lie).
    bool Operands(Node* node, CEvalValue* values, const CEvalValue** operands)
    {
        operands[0] = Operand(node->kids[0], &values[0]);
        operands[1] = operands[0] ? Operand(node->kids[1], &values[1]) : nullptr;
        return operands[1] != nullptr;
    }

    // Both operands of a binary node as numbers: 1, 0 when one is of
    // another kind (the values then), -1 when a name is no field.
    int Numbers(Node* node, CTreeRunner::Number& a, CTreeRunner::Number& b)
    {
        const int left = Number(node->kids[0], a);
        if (left <= 0)
            return left;
        return Number(node->kids[1], b);
    }

    // A long or double worked out without a value being made: 1, 0 for a
    // value or operator of another kind, -1 when a name is no field.
    int Number(Node* node, CTreeRunner::Number& out)
    {
        if (node->kind == Kind::kConst)
            return Take(node->literal, out);
        if (node->kind == Kind::kName)
            return ReadNumber(node, out);
        return NumberTree(node, out);
    }

    // Number of an operator node.
    int NumberTree(Node* node, CTreeRunner::Number& out)
    {
        switch (node->kind) {
        case Kind::kPlus: return Number(node->kids[0], out);
        case Kind::kMinus: {
            const int got = Number(node->kids[0], out);
            if (got > 0)
                CTreeRunner::NegateNumber(out);
            return got;
        }
        case Kind::kArith: {
            if (node->op > kOpModulo)
                return 0;
            CTreeRunner::Number a;
            CTreeRunner::Number b;
            const int got = Numbers(node, a, b);
            if (got > 0)
                CTreeRunner::ArithNumbers(node->op, a, b, out);
            return got;
        }
        default: return 0;
        }
    }

    static int Take(const CEvalValue& value, CTreeRunner::Number& out)
    {
        if (!evaltree::IsLongOrDouble(value.m_type))
            return 0;
        out.type = value.m_type;
        out.i = value.m_value.i;
        out.d = value.m_value.d;
        return 1;
    }

    // The field a name reads, null when it is no field: found by name once
    // for the cursor's fields, then taken from the node while they stay.
    const CursorFieldDescriptor* FindField(Node* node)
    {
        if (!m_cursor)
            return nullptr;
        const uint32_t stamp = m_cursor->GetFieldsStamp();
        if (node->fieldStamp != stamp) {
            const int field = m_cursor->FindField(node->token->m_text, node->fieldHint);
            if (field < 0)
                return nullptr;
            node->fieldHint = field;
            node->stampedField = field;
            node->fieldStamp = stamp;
        }
        return m_cursor->GetFieldInfo(node->stampedField);
    }

    bool ReadField(Node* node, CEvalValue* out)
    {
        const CursorFieldDescriptor* field = FindField(node);
        if (!field)
            return false;
        m_cursor->GetFieldValue(node->stampedField, *out);
        // The row is looked up again after another kind of read.
        m_row = nullptr;
        m_rowRead = false;
        return true;
    }

    // A field of a numeric kind read in place from the row, as
    // GetFieldValue reads it: 1, 0 for another kind, -1 no field.
    int ReadNumber(Node* node, CTreeRunner::Number& out)
    {
        const CursorFieldDescriptor* field = FindField(node);
        if (!field)
            return -1;
        const FieldKind kind = FieldKindOf(field->type);
        if (kind != FieldKind::kInt && kind != FieldKind::kDouble)
            return 0;
        if (!m_rowRead) {
            m_row = m_cursor->GetCurrentRowBytes();
            m_rowRead = true;
        }
        static constexpr uint8_t kZeros[8] = {};
        const uint8_t* bytes = m_row ? m_row + field->offset : kZeros;
        if (kind == FieldKind::kInt) {
            out.type = kEvalLong;
            std::memcpy(&out.i, bytes, 4);
        } else {
            out.type = kEvalDouble;
            std::memcpy(&out.d, bytes, 8);
        }
        return 1;
    }

    CDataCursor* m_cursor;
    const uint8_t* m_row = nullptr;
    bool m_rowRead = false;
};

// The plain root of a program that may be worked out now, else null.
Node* PlainRoot(CEvaluate& ev, CEvalProgram* program)
{
    if (!program || program->m_activeRuns > 0 || ev.m_debug.on || ev.m_walkThrough || ev.m_tokensOnly ||
        ev.IsStopRequested())
        return nullptr;
    CEvalTree* tree = CEvalTree::Of(program);
    evaltree::Block* root = tree ? tree->Root() : nullptr;
    if (!root || root->tokens || !root->single)
        return nullptr;
    if (root->plainValue < 0)
        root->plainValue = IsPlainNode(root->single, 0) ? 1 : 0;
    return root->plainValue ? root->single : nullptr;
}

}  // namespace

bool ConditionTruth(const CEvalValue& value)
{
    if (value.IsLogical())
        return value.IsTrue();
    if (value.IsNumeric())
        return value.GetInt() != 0;
    return false;
}

bool RunPlainValue(CEvaluate& ev, CEvalProgram* program, CEvalValue* result)
{
    Node* node = PlainRoot(ev, program);
    if (!node)
        return false;
    // A failed Eval leaves its value untouched: the result is worked out
    // in place.
    CPlainValue plain(ev.m_contexts.objectCursor);
    if (result) {
        if (!plain.Eval(node, result))
            return false;
    } else {
        CEvalValue unused;
        if (!plain.Eval(node, &unused))
            return false;
    }
    // The end of an outermost evaluation, as a run ends it.
    if (!ev.m_inEvaluation)
        ev.FlushErrorReset();
    return true;
}

int RunPlainCondition(CEvaluate& ev, CEvalProgram* program)
{
    Node* node = PlainRoot(ev, program);
    if (!node)
        return -1;
    const int holds = CPlainValue(ev.m_contexts.objectCursor).Condition(node);
    if (holds < 0)
        return -1;
    if (!ev.m_inEvaluation)
        ev.FlushErrorReset();
    return holds;
}
