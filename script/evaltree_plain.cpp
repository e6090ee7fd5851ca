// Plain values: expressions over the object cursor's fields and constants
// that a condition or a cell of a list repeats for every row. Reading
// them needs none of a run's saving and restoring, token caches or value
// stack: nothing in them can fail, call out or change a variable. Pure
// values add the variables and the built-ins that never fail (a check of
// the value a grid cell is given, run for every cell pasted): their names
// are all found before anything is worked out, so that once it starts
// nothing can fail.
#include "script/evaltree_plain.h"

#include <cstring>
#include <optional>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "script/builtins/builtins_registry.h"
#include "script/evaltree.h"
#include "script/evaltree_numbers.h"
#include "script/evaluate.h"
#include "script/tokens.h"
#include "script/variables.h"

using evaltree::Kind;
using evaltree::Node;

namespace {

// Deeper expressions take the full road.
constexpr int kMaxPlainDepth = 32;

// Whether a name is read as the pure road reads it: a field of the object
// cursor, else a variable; not dotted, not "@NAME".
bool IsPureName(const Node* node)
{
    const char* text = node->token ? node->token->m_text : nullptr;
    return text && !node->memberName && (node->cacheableName || (text[0] == '_' && !std::strchr(text, '.')));
}

// A built-in of a direct form that never fails, on at most
// kDirectBuiltinArguments operands.
bool IsTotalBuiltin(const Node* node)
{
    return node->direct && node->direct->total && node->argCount >= 1 &&
           node->argCount <= evaltree::kDirectBuiltinArguments &&
           node->kids.size() == static_cast<size_t>(node->argCount);
}

// pure: the wider set of RunPureValue.
bool IsPlainNode(const Node* node, int depth, bool pure)
{
    if (!node || depth > kMaxPlainDepth || node->canUnwind || !node->pure)
        return false;
    switch (node->kind) {
    case Kind::kConst: return true;
    // A plain name is read from the object cursor's fields first, as
    // CTreeRunner::EvalName reads it; a dotted or "_"/"@" name is not.
    case Kind::kName:
        return pure ? IsPureName(node) : node->cacheableName && !node->memberName && node->token && node->token->m_text;
    case Kind::kPlus:
    case Kind::kMinus:
    case Kind::kNot: return node->kids.size() == 1 && IsPlainNode(node->kids[0], depth + 1, pure);
    case Kind::kArith:
    case Kind::kCompare:
        return node->kids.size() == 2 && IsPlainNode(node->kids[0], depth + 1, pure) &&
               IsPlainNode(node->kids[1], depth + 1, pure);
    case Kind::kBuiltin: {
        if (!pure || !IsTotalBuiltin(node))
            return false;
        for (const Node* kid : node->kids)
            if (!IsPlainNode(kid, depth + 1, pure))
                return false;
        return true;
    }
    default: return false;
    }
}

class CPlainValue {
public:
    // pure: the names were found by FindNames, and the evaluator is the
    // one the built-ins and "_" names answer to.
    explicit CPlainValue(CDataCursor* cursor, CEvaluate* pure = nullptr) : m_cursor(cursor), m_pure(pure) {}

    // The pure road's lookup of every name below the node, as the full
    // road would find it now: a field of the object cursor, else a
    // variable of the current or the global variables (no current object
    // or data context may come between: the caller sees to that). False
    // for a name that is neither, or whose variable is a reference.
    bool FindNames(Node* node, const CVariableDict& locals, const CVariableDict& globals)
    {
        if (node->kind == Kind::kName) {
            if (FindField(node)) {
                node->pureVariable = nullptr;
                return true;
            }
            const char* text = node->token->m_text;
            CEvalValue* variable = locals.Find(text);
            if (!variable)
                variable = globals.Find(text);
            if (!variable || variable->IsReference() || variable->m_byRef != 0)
                return false;
            node->pureVariable = variable;
            return true;
        }
        for (Node* kid : node->kids)
            if (!FindNames(kid, locals, globals))
                return false;
        return true;
    }

    // The node's value into out, as CTreeRunner::EvalTo works it out; false
    // when a name is no field now, out then untouched.
    bool Eval(Node* node, CEvalValue* out)
    {
        switch (node->kind) {
        case Kind::kConst: out->Assign(node->literal); return true;
        case Kind::kName: return ReadName(node, out);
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
        case Kind::kBuiltin: return m_pure && CallTotal(node, out);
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
    // A built-in that never fails on its operands worked out in order (a
    // constant read where it lies), as CTreeRunner::EvalDirect calls it:
    // the error variables are to be reset after it, as after every
    // built-in.
    bool CallTotal(Node* node, CEvalValue* out)
    {
        // The tree is of the registry as it is now (CEvalTree::Of builds
        // it again after a handler was replaced): the direct form holds.
        const DirectBuiltinRow* row = node->direct;
        const int32_t count = node->argCount;
        if (count > evaltree::kDirectBuiltinArguments)
            return false;  // never direct; the full road takes it
        const CEvalValue* args[evaltree::kDirectBuiltinArguments];
        std::optional<CEvalValue> values[evaltree::kDirectBuiltinArguments];
        for (int32_t i = 0; i < count; ++i) {
            args[i] = Operand(node->kids[static_cast<size_t>(i)], &values[i].emplace());
            if (!args[i])
                return false;
        }
        m_pure->m_errors.resetPending = true;
        return row->direct(args, count, out);
    }

    // A name's value: a "_" name first resets the error variables when a
    // reset is pending, as every lookup of such a name does.
    bool ReadName(Node* node, CEvalValue* out)
    {
        if (!m_pure)
            return ReadField(node, out);
        if (node->token->m_text[0] == '_')
            m_pure->FlushErrorReset();
        if (const CEvalValue* variable = node->pureVariable) {
            out->Assign(*variable);
            return true;
        }
        return ReadField(node, out);
    }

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
        if (node->kind == Kind::kName) {
            if (m_pure) {
                if (node->token->m_text[0] == '_')
                    m_pure->FlushErrorReset();
                if (node->pureVariable)
                    return Take(*node->pureVariable, out);
            }
            return ReadNumber(node, out);
        }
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
    CEvaluate* m_pure;
    const uint8_t* m_row = nullptr;
    bool m_rowRead = false;
};

// The tree of a program that may be worked out now, else null.
CEvalTree* UnwatchedTree(CEvaluate& ev, CEvalProgram* program)
{
    if (!program || program->m_activeRuns > 0 || ev.m_debug.on || ev.m_walkThrough || ev.m_tokensOnly ||
        ev.IsStopRequested())
        return nullptr;
    CEvalTree* tree = CEvalTree::Of(program);
    evaltree::Block* root = tree ? tree->Root() : nullptr;
    if (!root || root->tokens || !root->single)
        return nullptr;
    return tree;
}

// The plain root of a program that may be worked out now, else null.
Node* PlainRoot(CEvaluate& ev, CEvalProgram* program)
{
    CEvalTree* tree = UnwatchedTree(ev, program);
    if (!tree)
        return nullptr;
    evaltree::Block* root = tree->Root();
    if (root->plainValue < 0)
        root->plainValue = IsPlainNode(root->single, 0, false) ? 1 : 0;
    return root->plainValue ? root->single : nullptr;
}

// The pure root of a program, its names found, when it may be worked out
// now; else null. No current object or data context may take a name over,
// and no dictionary may be shared with a thread.
Node* PureRoot(CEvaluate& ev, CEvalProgram* program, CPlainValue& pure)
{
    if (ev.m_currentObject || ev.m_contexts.current >= 0)
        return nullptr;
    CEvalTree* tree = UnwatchedTree(ev, program);
    if (!tree)
        return nullptr;
    evaltree::Block* root = tree->Root();
    if (root->pureValue < 0)
        root->pureValue = IsPlainNode(root->single, 0, true) ? 1 : 0;
    const CVariableDict* locals = ev.GetLocals();
    const CVariableDict* globals = ev.GetGlobals();
    if (!root->pureValue || !locals || !globals || locals->IsShared() || globals->IsShared())
        return nullptr;
    CDataCursor* cursor = ev.m_contexts.objectCursor;
    const CEvalTree::PureKey key{
        &ev, locals, globals, cursor, EvalNamesVersion(), ev.CacheGeneration(), cursor ? cursor->GetFieldsStamp() : 0};
    if (!(key == tree->m_pureKey)) {
        tree->m_pureKey = key;
        ++tree->m_pureEpoch;
    }
    if (tree->m_pureFound != tree->m_pureEpoch) {
        if (tree->m_pureMissed == tree->m_pureEpoch || !pure.FindNames(root->single, *locals, *globals)) {
            tree->m_pureMissed = tree->m_pureEpoch;
            return nullptr;
        }
        tree->m_pureFound = tree->m_pureEpoch;
    }
    return root->single;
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

bool RunPureValue(CEvaluate& ev, CEvalProgram* program, CEvalValue* result)
{
    CPlainValue pure(ev.m_contexts.objectCursor, &ev);
    Node* node = PureRoot(ev, program, pure);
    if (!node)
        return false;
    // Every name was found: nothing below can fail, so the value is worked
    // out in place.
    CEvalValue unused;
    if (!pure.Eval(node, result ? result : &unused))
        return false;
    if (!ev.m_inEvaluation)
        ev.FlushErrorReset();
    return true;
}
