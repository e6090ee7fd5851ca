// Expressions of a tree: values computed straight from their operands,
// with typed paths for the common kinds of values and the operators' own
// routines for the rest, so that every result is the one the token loop
// gives.
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

#include "core/cursor/datacursor.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/valuearith.h"
#include "script/evaltree.h"
#include "script/evaltree_inline.h"
#include "script/evaltree_numbers.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/unwind.h"
#include "script/variables.h"

using evaltree::AddOrSubtractLong;
using evaltree::IsLongOrDouble;
using evaltree::Kind;
using evaltree::Node;
using evaltree::WrapAdd;
using evaltree::WrapMul;
using evaltree::WrapSub;

namespace {

double NumberOf(const CEvalValue* v)
{
    return v->m_type == kEvalLong ? static_cast<double>(v->m_value.i) : v->m_value.d;
}

// A text followed by a text or a long, written straight into the result's
// own buffer: the bytes the "+" operator gives (the left text whole, the
// right one from its start with any NULs, a long in decimal digits)
// without the temporaries. False, with nothing done, where that road
// differs or the result is an operand or a text bound elsewhere.
bool JoinText(const CEvalValue& l, const CEvalValue& r, CEvalValue* out)
{
    const CString* left = l.m_value.str;
    if (!left || left->GetStartOffset() != 0 || out == &l || out == &r)
        return false;
    if (out->m_type == kEvalString && out->m_value.str && !CEvalText::Of(out->m_value.str)->IsShareable())
        return false;
    char digits[16];
    const char* tail = nullptr;
    size_t tailLength = 0;
    if (r.m_type == kEvalString && r.m_value.str) {
        const CString* right = r.m_value.str;
        tail = right->GetText();
        tailLength = right->GetData() ? static_cast<size_t>(right->GetData() + right->GetLength() - tail) : 0;
    } else if (r.m_type == kEvalLong) {
        tail = digits;
        tailLength = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, r.m_value.i).ptr - digits);
    } else {
        return false;
    }
    const char* head = left->GetData() ? left->GetData() : "";
    out->SetStringBytes(head, left->GetLength());
    if (out->m_value.str)
        out->m_value.str->Append(tail, static_cast<int>(tailLength));
    return true;
}

// The largest text a worked-out value keeps for its next pass.
constexpr int kKeptScratchText = 256;

// A small plain text that no other value holds.
[[gnu::always_inline]] inline bool KeptForNextPass(const CEvalValue& value)
{
    if (value.m_type != kEvalString || !value.m_value.str)
        return false;
    const CEvalText* text = CEvalText::Of(value.m_value.str);
    return !text->IsShared() && text->IsShareable() && text->GetCapacity() <= kKeptScratchText;
}

// The tree's value of the next nesting depth (null past the last), for a
// value worked out and dropped again; afterwards only a small plain text
// that no other value holds stays in it.
struct CScratch {
    CEvalTree& tree;
    CEvalValue* value;
    explicit CScratch(CEvalTree& t)
        : tree(t),
          value(t.m_scratchDepth < CEvalTree::kScratchValues ? &t.m_scratch[t.m_scratchDepth] : nullptr)
    {
        ++tree.m_scratchDepth;
    }
    ~CScratch()
    {
        --tree.m_scratchDepth;
        if (value && !KeptForNextPass(*value))
            value->Clear();
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
};

// place.Assign(from) for a value worked out for it alone: the payload
// moves over without a reference of its own (from takes place's old one
// and frees it), except a text that a copy would not share.
void TakeValue(CEvalValue& place, CEvalValue& from)
{
    if (from.m_type == kEvalString && from.m_value.str && !CEvalText::Of(from.m_value.str)->IsShareable()) {
        place.Assign(from);
        return;
    }
    std::swap(place.m_type, from.m_type);
    std::swap(place.m_value, from.m_value);
    place.m_byRef = 0;
}

// The order of two texts as strcmp gives it (bytes unsigned, up to the
// first NUL): the first bytes compared in place, which decides most
// comparisons of short texts without a call.
inline int TextOrder(const char* a, const char* b)
{
    constexpr int kInPlace = 16;
    for (int i = 0; i < kInPlace; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
    return std::strcmp(a + kInPlace, b + kInPlace);
}

// A comparison of two texts decided byte by byte in place: ordering as
// IsGreater takes it (a text without a buffer reads as "", never the
// greater), equality as EvalValuesEqual; -1 when the operands are not two
// texts or the operator is not an ordering or equality.
inline int ComparesTexts(int32_t op, const CEvalValue& l, const CEvalValue& r)
{
    if (l.m_type != kEvalString || r.m_type != kEvalString || !l.m_value.str || !r.m_value.str || op > kOpNotEqual ||
        op < kOpGreater)
        return -1;
    const int order = TextOrder(l.m_value.str->GetText(), r.m_value.str->GetText());
    switch (op) {
    case kOpGreater: return order > 0;
    case kOpLess: return order < 0;
    case kOpNotGreater: return order <= 0;
    case kOpNotLess: return order >= 0;
    case kOpEqual: return order == 0;
    default: return order != 0;
    }
}

}  // namespace

namespace evaltree {

// + - * / % & | ^ of two values, as the operators compute them: longs and
// doubles on the spot, anything else through the value arithmetic.
void Arithmetic(int32_t op, const CEvalValue& l, const CEvalValue& r, CEvalValue* out)
{
    const int32_t lt = l.m_type;
    const int32_t rt = r.m_type;
    if (lt == kEvalLong && rt == kEvalLong) {
        const int32_t a = l.m_value.i;
        const int32_t b = r.m_value.i;
        switch (op) {
        case kOpAdd: out->SetInt(WrapAdd(a, b)); return;
        case kOpSubtract: out->SetInt(WrapSub(a, b)); return;
        case kOpMultiply: out->SetInt(WrapMul(a, b)); return;
        case kOpDivide: out->SetInt(EvalIntDivide(a, b)); return;
        case kOpModulo: out->SetInt(EvalIntModulo(a, b)); return;
        default: break;
        }
    } else if (IsLongOrDouble(lt) && IsLongOrDouble(rt) && op <= kOpDivide) {
        // At least one double: the left operand widened to double first
        // (for - * /), the right one taken as its type reads.
        const double a = NumberOf(&l);
        const double b = NumberOf(&r);
        switch (op) {
        case kOpAdd: out->SetDouble(b + a); return;
        case kOpSubtract:
            // A long subtrahend is negated in 32 bits first.
            out->SetDouble(rt == kEvalLong ? a + static_cast<double>(WrapSub(0, r.m_value.i)) : a - b);
            return;
        case kOpMultiply: out->SetDouble(a * b); return;
        default:
            // A zero divisor leaves the (widened) left operand.
            if (rt == kEvalLong ? r.m_value.i == 0 : b == 0)
                out->SetDouble(a);
            else
                out->SetDouble(a / b);
            return;
        }
    }
    if (op == kOpAdd && lt == kEvalString && JoinText(l, r, out))
        return;
    switch (op) {
    case kOpAdd: out->Assign(l + r); break;
    case kOpSubtract: out->Assign(l - r); break;
    case kOpMultiply: out->Assign(l * r); break;
    case kOpDivide: out->Assign(l / r); break;
    case kOpModulo: out->SetInt(EvalIntModulo(l.GetInt(), r.GetInt())); break;
    case kOpBitAnd:
        out->Assign(l);
        out->AndValue(r);
        break;
    case kOpBitOr:
        out->Assign(l);
        out->OrValue(r);
        break;
    default:
        out->Assign(l);
        out->XorValue(r);
        break;
    }
}

// A comparison or logical operator of two values, as OpCompare decides it.
bool Compares(int32_t op, const CEvalValue& l, const CEvalValue& r)
{
    const int32_t lt = l.m_type;
    const int32_t rt = r.m_type;
    if (lt == kEvalLong && rt == kEvalLong) {
        const int32_t a = l.m_value.i;
        const int32_t b = r.m_value.i;
        switch (op) {
        case kOpGreater: return a > b;
        case kOpLess: return a < b;
        case kOpNotGreater: return a <= b;
        case kOpNotLess: return a >= b;
        case kOpEqual: return a == b;
        case kOpNotEqual: return a != b;
        default: break;
        }
    } else if (IsLongOrDouble(lt) && IsLongOrDouble(rt) && op <= kOpNotLess) {
        // Ordering reads both sides as doubles.
        const double a = NumberOf(&l);
        const double b = NumberOf(&r);
        switch (op) {
        case kOpGreater: return b < a;
        case kOpLess: return a < b;
        case kOpNotGreater: return !(b < a);
        default: return !(a < b);
        }
    } else if (const int holds = ComparesTexts(op, l, r); holds >= 0) {
        return holds != 0;
    }
    switch (op) {
    case kOpGreater: return l.IsGreater(r);
    case kOpLess: return l.IsLess(r);
    case kOpNotGreater: return l.IsNotGreater(r);
    case kOpNotLess: return l.IsNotLess(r);
    case kOpEqual: return EvalValuesEqual(&l, &r);
    case kOpNotEqual: return EvalValuesDiffer(&l, &r);
    case kOpAnd: return EvalValuesBothTrue(&l, &r);
    case kOpOr: return EvalValuesEitherTrue(&l, &r);
    case kOpXor: {
        CEvalValue combined;
        combined.Assign(l);
        combined.XorValue(r);
        return combined.IsTrue();
    }
    default: {
        CString needle;
        CString haystack;
        l.Format(needle, 8);
        r.Format(haystack, 8);
        return needle.IsEmpty() || StrAt(needle.GetText(), haystack.GetText(), 1) > 0;
    }
    }
}

}  // namespace evaltree

using evaltree::Arithmetic;
using evaltree::Compares;

bool CTreeRunner::LeafArithNumber(Node* node, Number& out)
{
    // One operation on two names or constants (i % 4, p + 1): their values
    // read where they lie.
    const CEvalValue* a = Peek(node->kids[0]);
    const CEvalValue* b = Peek(node->kids[1]);
    if (!a || !b || !IsLongOrDouble(a->m_type) || !IsLongOrDouble(b->m_type))
        return false;
    const Number x{a->m_type, a->m_value.i, a->m_value.d};
    const Number y{b->m_type, b->m_value.i, b->m_value.d};
    ArithNumbers(node->op, x, y, out);
    return true;
}

bool CTreeRunner::WalkNumber(Node* node, Number& out)
{
    switch (node->kind) {
    case Kind::kElement: {
        auto* array = static_cast<CEvalArray*>(Shadow(node)->m_cachedValue);
        Number index;
        return array && FastNumber(node->kids[0], index) && evaltree::ElementNumber(node, array, index, out);
    }
    case Kind::kMinus:
        if (!FastNumber(node->kids[0], out))
            return false;
        NegateNumber(out);
        return true;
    case Kind::kArith: {
        Number a;
        Number b;
        if (!FastNumber(node->kids[0], a) || !FastNumber(node->kids[1], b))
            return false;
        if (a.type == kEvalDouble && b.type == kEvalDouble) {
            // Two doubles, the float loops' case, without the kinds' checks.
            out.type = kEvalDouble;
            switch (node->op) {
            case kOpAdd: out.d = b.d + a.d; return true;
            case kOpSubtract: out.d = a.d - b.d; return true;
            case kOpMultiply: out.d = a.d * b.d; return true;
            case kOpDivide: out.d = b.d == 0 ? a.d : a.d / b.d; return true;
            default: break;
            }
        }
        ArithNumbers(node->op, a, b, out);
        return true;
    }
    default: return false;
    }
}

bool CTreeRunner::FastAssignRest(Node* node, CEvalValue* out)
{
    // A value that is neither a number nor a name's or constant's own
    // (a call, say) takes the full road; known before any look-up.
    if (node->kind != Kind::kIncrement) {
        const Node* source = node->kids[1];
        if (!source->numeric && source->kind != Kind::kConst && source->kind != Kind::kName)
            return false;
    }
    Node* target = node->kids[0];
    if (target->kind == Kind::kConst) {
        if (!target->plainTarget)
            return false;
        CEvalValue* place = static_cast<CEvalValue*>(Shadow(node)->m_cachedValue);
        // (A long counter moved on by a long constant was done in line by
        // FastAssign.)
        if (!place)
            return false;
        return FastChange(node, place, nullptr, 0, out);
    }
    if (target->kind != Kind::kTarget)
        return false;
    CEvalArray* array = static_cast<CEvalArray*>(Shadow(node)->m_cachedValue);
    Number at;
    if (!array || !target->kids[0]->numeric || !FastNumber(target->kids[0], at) || at.type != kEvalLong || at.i < 0)
        return false;
    if (node->kind == Kind::kAssign && array->IsCompact()) {
        // A long into an array of longs, as it is.
        Node* source = node->kids[1];
        Number number;
        if (source->numeric && FastNumber(source, number) && number.type == kEvalLong &&
            array->StoreLong(at.i, number.i)) {
            if (out)
                out->Clear();
            return true;
        }
    }
    return FastChange(node, nullptr, array, at.i, out);
}

bool CTreeRunner::FastChange(Node* node, CEvalValue* place, CEvalArray* array, int32_t index, CEvalValue* out)
{
    // An element of a compact array is changed in a copy that goes back
    // at the end (made only then: a variable's change needs none).
    std::optional<CEvalValue> element;
    const auto elementPlace = [&]() -> CEvalValue* {
        if (!array->IsCompact())
            return array->GetOrGrow(index);
        return array->Reserve(index + 1) && array->Read(index, element.emplace()) ? &*element : nullptr;
    };
    if (node->kind == Kind::kIncrement) {
        if (array)
            place = elementPlace();
        if (!place || place->m_type != kEvalLong)
            return false;
        place->m_value.i = node->op == kOpIncrement ? WrapAdd(place->m_value.i, 1) : WrapSub(place->m_value.i, 1);
        if (element && !array->Put(index, *element))
            return false;
        if (out)
            out->Assign(*place);
        return true;
    }
    Node* source = node->kids[1];
    Number number;
    const CEvalValue* value = nullptr;
    const bool isNumber = source->numeric && FastNumber(source, number);
    if (!isNumber && !(value = Peek(source)))
        return false;
    // The value is a number or a variable's or constant's own, so growing
    // the array cannot move it.
    if (array && !(place = elementPlace()))
        return false;
    if (node->kind == Kind::kAssign) {
        if (place->m_type == kEvalObject)
            return false;  // a reference: the instance takes the value
        if (!isNumber)
            place->Assign(*value);
        else if (number.type == kEvalLong)
            place->SetInt(number.i);
        else
            place->SetDouble(number.d);
    } else if (isNumber && number.type == kEvalLong && place->m_type == kEvalLong && node->op <= kOpSubtractAssign) {
        AddOrSubtractLong(node->op, place->m_value.i, number.i);
    } else {
        CEvalValue operand;
        if (isNumber) {
            if (number.type == kEvalLong)
                operand.SetInt(number.i);
            else
                operand.SetDouble(number.d);
            value = &operand;
        } else if (value == place) {
            // x += x: the operand as it was, not as it grows.
            operand.Assign(*value);
            value = &operand;
        }
        CEvaluate::ApplyCompound(node->op, place, *value);
    }
    if (element && !array->Put(index, *element))
        return false;
    if (out)
        out->Clear();
    return true;
}

CTreeRunner::Outcome CTreeRunner::Push(Node* node)
{
    switch (node->kind) {
    case Kind::kBuiltin:
        if (node->direct)
            break;
        return PushCall(node);
    case Kind::kUserCall: return PushCall(node);
    case Kind::kStatement:
    case Kind::kDelegated: return PushStatement(node);
    default: break;
    }
    if (node->canUnwind || node->kind == Kind::kTarget)
        return PushOperator(node);
    CEvalValue* temporary = m_ev.m_pool.Alloc();
    if (!temporary)
        return kFail;
    const Outcome outcome = EvalTo(node, temporary);
    if (outcome == kOk)
        m_ev.m_stack.Push(temporary);
    return outcome;
}

CTreeRunner::Outcome CTreeRunner::StorePushed(Node* node, int32_t pushed)
{
    if ((node->kind != Kind::kAssign && node->kind != Kind::kCompound) || node->kids[0]->kind != Kind::kConst ||
        !node->kids[0]->plainTarget)
        return kNothing;
    CEvalValue* place = static_cast<CEvalValue*>(Shadow(node)->m_cachedValue);
    CEvalValue* value = nullptr;
    const int32_t count = m_ev.m_stack.GetCount();
    if (!place || count < pushed || !m_ev.m_stack.PeekFromTop(0, &value) || !value)
        return kNothing;
    if (node->kind == Kind::kAssign) {
        if (place->m_type == kEvalObject)
            return kNothing;  // a reference: the instance takes the value
        place->Assign(*value);
    } else if (place->m_type == kEvalLong && value->m_type == kEvalLong && node->op <= kOpSubtractAssign) {
        AddOrSubtractLong(node->op, place->m_value.i, value->m_value.i);
    } else if (value == place) {
        // x += x: the operand as it was, not as it grows.
        CEvalValue operand;
        operand.Assign(*value);
        CEvaluate::ApplyCompound(node->op, place, operand);
    } else {
        CEvaluate::ApplyCompound(node->op, place, *value);
    }
    // The target and the value leave the stack; an assignment leaves an
    // empty value.
    m_ev.m_stack.CutTo(count - pushed);
    CEvalValue* slot = m_ev.m_pool.Alloc();
    if (!slot)
        return kFail;
    m_ev.m_stack.Push(slot);
    return kOk;
}

CTreeRunner::Outcome CTreeRunner::PushOperator(Node* node)
{
    if (node->kids.size() == 2) {
        const Kind kind = node->kind;
        if ((kind == Kind::kArith || kind == Kind::kCompare) && node->kids[1]->kind == Kind::kConst)
            return PushWithConstant(node);
        if ((kind == Kind::kAssign || kind == Kind::kCompound) && node->kids[0]->kind == Kind::kConst &&
            node->kids[0]->plainTarget)
            return PushStore(node);
    }
    const Outcome kids = PushKids(node);
    if (kids != kOk)
        return kids;
    const Outcome stored = StorePushed(node);
    if (stored != kNothing)
        return stored;
    if ((node->kind == Kind::kArith || node->kind == Kind::kCompare) && node->kids.size() == 2) {
        // Two values from the stack (one of them a call's, say): the typed
        // paths the operands read in place take.
        CEvalValue* l = nullptr;
        CEvalValue* r = nullptr;
        const int32_t count = m_ev.m_stack.GetCount();
        if (m_ev.m_stack.PeekFromTop(1, &l) && m_ev.m_stack.PeekFromTop(0, &r) && l && r) {
            CEvalValue* slot = m_ev.m_pool.Alloc();
            if (!slot)
                return kFail;
            if (node->kind == Kind::kArith)
                Arithmetic(node->op, *l, *r, slot);
            else
                slot->SetLogical(Compares(node->op, *l, *r) ? 1 : 0);
            m_ev.m_stack.CutTo(count - 2);
            m_ev.m_stack.Push(slot);
            return kOk;
        }
    }
    CEvalValue* slot = m_ev.m_pool.Alloc();
    if (!slot)
        return kFail;
    bool ok = true;
    switch (node->kind) {
    case Kind::kTarget: slot->Assign(node->literal); break;
    case Kind::kElement: {
        const char* text = node->token->m_text ? node->token->m_text : "";
        ok = m_ev.ExecArrayElement(text, node->argCount, &slot, Shadow(node));
        break;
    }
    default: ok = m_ev.ApplyOperator(node->op, node->argCount, &slot, Shadow(node)); break;
    }
    if (!ok)
        return kFail;
    m_ev.m_stack.Push(slot);
    return kOk;
}

CTreeRunner::Outcome CTreeRunner::PushWithConstant(Node* node)
{
    // The left operand onto the stack; the constant is read where it lies
    // (nothing runs after it, so it needs no place on the stack).
    Node* left = node->kids[0];
    const Outcome outcome = Push(left);
    if (outcome == kNothing) {
        m_resume = left->token->m_next;
        m_endStatus = 0;
        return kUnwind;
    }
    if (outcome != kOk)
        return outcome;
    CEvalValue* l = nullptr;
    CEvalValue* slot = nullptr;
    const int32_t count = m_ev.m_stack.GetCount();
    if (!m_ev.m_stack.PeekFromTop(0, &l) || !l || !(slot = m_ev.m_pool.Alloc()))
        return kFail;
    if (node->kind == Kind::kArith)
        Arithmetic(node->op, *l, node->kids[1]->literal, slot);
    else
        slot->SetLogical(Compares(node->op, *l, node->kids[1]->literal) ? 1 : 0);
    m_ev.m_stack.CutTo(count - 1);
    m_ev.m_stack.Push(slot);
    return kOk;
}

CTreeRunner::Outcome CTreeRunner::PushStore(Node* node)
{
    // The value first: the target is a constant, so it is put beneath the
    // value only when the store goes the operator's way (or the token loop
    // takes over), where the stack must hold it.
    const int32_t base = m_ev.m_stack.GetCount();
    Node* source = node->kids[1];
    const Outcome outcome = Push(source);
    if (outcome == kFail || outcome == kStop)
        return outcome;
    if (outcome == kOk) {
        const Outcome stored = StorePushed(node, 1);
        if (stored != kNothing)
            return stored;
    }
    CEvalValue* target = m_ev.m_pool.Alloc();
    if (!target)
        return kFail;
    target->Assign(node->kids[0]->literal);
    if (!m_ev.m_stack.InsertAt(base, target))
        return kFail;
    if (outcome == kNothing) {
        m_resume = source->token->m_next;
        m_endStatus = 0;
        return kUnwind;
    }
    if (outcome == kUnwind)
        return kUnwind;
    CEvalValue* slot = m_ev.m_pool.Alloc();
    if (!slot || !m_ev.ApplyOperator(node->op, node->argCount, &slot, Shadow(node)))
        return kFail;
    m_ev.m_stack.Push(slot);
    return kOk;
}

bool CTreeRunner::PushCopies(const CEvalValue* const* values, int count)
{
    for (int i = 0; i < count; ++i) {
        CEvalValue* temporary = m_ev.m_pool.Alloc();
        if (!temporary)
            return false;
        temporary->Assign(*values[i]);
        m_ev.m_stack.Push(temporary);
    }
    return true;
}

CTreeRunner::Outcome CTreeRunner::ApplyGeneric(Node* node, const CEvalValue* const* operands, int count,
                                               CEvalValue* out)
{
    if (!PushCopies(operands, count))
        return kFail;
    CEvalValue* slot = m_ev.m_pool.Alloc();
    if (!slot || !m_ev.ApplyOperator(node->op, node->argCount, &slot, Shadow(node)))
        return kFail;
    out->Assign(*slot);
    return kOk;
}

CTreeRunner::Outcome CTreeRunner::EvalTo(Node* node, CEvalValue* out)
{
    if (node->numeric) {
        Number number;
        if (FastNumber(node, number)) {
            if (number.type == kEvalLong)
                out->SetInt(number.i);
            else
                out->SetDouble(number.d);
            return kOk;
        }
    }
    switch (node->kind) {
    case Kind::kConst: out->Assign(node->literal); return kOk;
    case Kind::kName: return EvalName(node, out);
    case Kind::kPlus: return EvalTo(node->kids[0], out);
    case Kind::kMinus: {
        const Outcome outcome = EvalTo(node->kids[0], out);
        if (outcome != kOk)
            return outcome;
        if (out->m_type == kEvalLong) {
            out->m_value.i = WrapSub(0, out->m_value.i);
        } else {
            const CEvalValue negated = -*out;
            out->Assign(negated);
        }
        return kOk;
    }
    case Kind::kNot: {
        CEvalValue scratch;
        const CEvalValue* value = Peek(node->kids[0]);
        if (!value) {
            const Outcome outcome = EvalTo(node->kids[0], &scratch);
            if (outcome != kOk)
                return outcome;
            value = &scratch;
        }
        const bool result = value->IsLogical() ? value->m_value.b == 0 : static_cast<int16_t>(value->AsInt()) == 0;
        out->SetLogical(result ? 1 : 0);
        return kOk;
    }
    case Kind::kArith: return EvalBinary(node, out);
    case Kind::kCompare: {
        Outcome outcome = kOk;
        const int holds = EvalCompare(node, outcome);
        if (holds < 0)
            return outcome;
        out->SetLogical(static_cast<uint8_t>(holds));
        return kOk;
    }
    case Kind::kEmptyOp: out->Clear(); return kOk;
    case Kind::kAssign:
    case Kind::kCompound:
    case Kind::kIncrement: return FastAssign(node, out) ? kOk : EvalAssign(node, out);
    case Kind::kElement: return EvalElement(node, out);
    case Kind::kFailOp: {
        // The operands are worked out, then the operator fails.
        CEvalValue values[2];
        const CEvalValue* operands[2] = {&values[0], &values[1]};
        const int count = static_cast<int>(node->kids.size());
        for (int i = 0; i < count; ++i) {
            const Outcome outcome = EvalTo(node->kids[static_cast<size_t>(i)], &values[i]);
            if (outcome != kOk)
                return outcome;
        }
        return ApplyGeneric(node, operands, count, out);
    }
    case Kind::kBuiltin:
        if (node->direct)
            return EvalDirect(node, out);
        [[fallthrough]];
    default: {
        // Calls and statements leave their value on the stack.
        const int32_t stackTop = m_ev.m_stack.GetCount();
        const Outcome outcome = Push(node);
        CEvalValue* top = nullptr;
        if (outcome == kOk && m_ev.m_stack.GetCount() > stackTop && m_ev.m_stack.Pop(&top))
            out->Assign(*top);
        return outcome;
    }
    }
}

CTreeRunner::Outcome CTreeRunner::EvalName(Node* node, CEvalValue* out)
{
    if (node->cacheableName) {
        if (const void* cached = Shadow(node)->m_cachedValue) {
            out->Assign(*static_cast<const CEvalValue*>(cached));
            return kOk;
        }
    }
    if (node->memberName) {
        if (const Outcome outcome = ReadMember(node, out); outcome != kNothing)
            return outcome;
    }
    bool fieldsSearched = false;
    if (node->cacheableName && m_ev.m_contexts.objectCursor) {
        // The object cursor's fields come first, read from its current row
        // (as the full road reads them); the field found at once where it
        // was last time.
        CDataCursor* cursor = m_ev.m_contexts.objectCursor;
        const int field = cursor->FindField(node->token->m_text, node->fieldHint);
        if (field >= 0) {
            node->fieldHint = field;
            cursor->GetFieldValue(field, *out);
            return StopAfter(node);
        }
        fieldsSearched = true;
    }
    m_ev.m_currentToken = node->token;
    CEvalValue* slot = out;
    const char* text = node->token->m_text ? node->token->m_text : "";
    // A plain name (no dot, nothing cached) whose fields were searched
    // goes on with the data context and the variables.
    const bool ok = CallOutOfRun([&] {
        return fieldsSearched ? m_ev.ResolveName(-1, text, &slot, Shadow(node), true)
                              : m_ev.ExecName(text, &slot, Shadow(node));
    });
    if (!ok)
        return kFail;
    if (slot != out)
        out->Assign(*slot);
    return AfterCallOut(node);
}

CTreeRunner::Outcome CTreeRunner::EvalBinary(Node* node, CEvalValue* out)
{
    Node* left = node->kids[0];
    Node* right = node->kids[1];
    // Operands read in place when both are at hand (nothing runs between
    // the reads); otherwise the left one is copied before the right one
    // is worked out.
    const CEvalValue* l = Peek(left);
    const CEvalValue* r = l ? Peek(right) : nullptr;
    CEvalValue leftValue;
    CEvalValue rightValue;
    if (!l || !r) {
        Outcome outcome = EvalTo(left, &leftValue);
        if (outcome != kOk)
            return outcome;
        l = &leftValue;
        r = Peek(right);
        if (!r) {
            outcome = EvalTo(right, &rightValue);
            if (outcome != kOk)
                return outcome;
            r = &rightValue;
        }
    }
    Arithmetic(node->op, *l, *r, out);
    return kOk;
}

int CTreeRunner::EvalCompare(Node* node, Outcome& fail)
{
    Node* left = node->kids[0];
    Node* right = node->kids[1];
    if (left->numeric && right->numeric) {
        Number a;
        Number b;
        if (FastNumber(left, a) && FastNumber(right, b)) {
            const int holds = CompareNumbers(node->op, a, b);
            if (holds >= 0)
                return holds;
        }
    }
    const CEvalValue* l = Peek(left);
    const CEvalValue* r = l ? Peek(right) : nullptr;
    if (!l || !r)
        return EvalCompareWorkedOut(node, fail);
    if (const int holds = ComparesTexts(node->op, *l, *r); holds >= 0)
        return holds;
    return Compares(node->op, *l, *r) ? 1 : 0;
}

CTreeRunner::Outcome CTreeRunner::EvalStoreWorkedOut(Node* node, CEvalValue* out)
{
    // As EvalAssign: the value first, then the variable through the
    // operator token's cache. The variable's former value goes to the
    // scratch value, whose text the next pass makes its value in.
    CScratch scratch(m_tree);
    std::optional<CEvalValue> local;
    CEvalValue& value = scratch.value ? *scratch.value : local.emplace();
    Node* source = node->kids[1];
    const Outcome outcome = source->direct ? EvalDirect(source, &value) : EvalTo(source, &value);
    if (outcome != kOk)
        return outcome;
    if (CEvalValue* place = static_cast<CEvalValue*>(Shadow(node)->m_cachedValue)) {
        if (!place->IsReference())
            TakeValue(*place, value);
        else if (CEvalValue* inner = const_cast<CEvalValue*>(FollowEvalReference(place)))
            inner->Assign(value);
        out->Clear();
        return kOk;
    }
    const CEvalValue* operands[2] = {&node->kids[0]->literal, &value};
    return ApplyGeneric(node, operands, 2, out);
}

CTreeRunner::Outcome CTreeRunner::EvalCompoundWorkedOut(Node* node, CEvalValue* out)
{
    // As EvalAssign: the value first, then the variable through the
    // operator token's cache, changed as the operator changes it.
    CEvalValue value;
    Node* source = node->kids[1];
    const Outcome outcome = source->direct ? EvalDirect(source, &value) : EvalTo(source, &value);
    if (outcome != kOk)
        return outcome;
    CEvalValue* place = static_cast<CEvalValue*>(Shadow(node)->m_cachedValue);
    if (!place) {
        const CEvalValue* operands[2] = {&node->kids[0]->literal, &value};
        return ApplyGeneric(node, operands, 2, out);
    }
    if (place->m_type == kEvalLong && value.m_type == kEvalLong && node->op <= kOpSubtractAssign)
        AddOrSubtractLong(node->op, place->m_value.i, value.m_value.i);
    else
        CEvaluate::ApplyCompound(node->op, place, value);
    out->Clear();
    return kOk;
}

int CTreeRunner::EvalCompareWorkedOut(Node* node, Outcome& fail)
{
    // The left operand is copied before the right one is worked out.
    // Values of their own are made only where needed.
    CScratch scratch(m_tree);
    std::optional<CEvalValue> leftLocal;
    std::optional<CEvalValue> rightValue;
    CEvalValue* left = scratch.value ? scratch.value : &leftLocal.emplace();
    Node* leftNode = node->kids[0];
    fail = leftNode->direct ? EvalDirect(leftNode, left) : EvalTo(leftNode, left);
    if (fail != kOk)
        return -1;
    const CEvalValue* r = Peek(node->kids[1]);
    if (!r) {
        fail = EvalTo(node->kids[1], &rightValue.emplace());
        if (fail != kOk)
            return -1;
        r = &*rightValue;
    }
    if (const int holds = ComparesTexts(node->op, *left, *r); holds >= 0)
        return holds;
    return Compares(node->op, *left, *r) ? 1 : 0;
}

CTreeRunner::Outcome CTreeRunner::EvalAssign(Node* node, CEvalValue* out)
{
    Node* target = node->kids[0];
    if (target->kind == Kind::kConst && target->plainTarget && node->kind != Kind::kIncrement && !Peek(node->kids[1]))
        return node->kind == Kind::kAssign ? EvalStoreWorkedOut(node, out) : EvalCompoundWorkedOut(node, out);
    const bool increment = node->kind == Kind::kIncrement;
    CEvalValue indexValue;
    const CEvalValue* index = nullptr;
    const CEvalValue* targetName = nullptr;
    CEvalValue targetValue;
    if (target->kind == Kind::kTarget) {
        // The index first, as the token loop pushes it.
        index = Peek(target->kids[0]);
        if (!index) {
            const Outcome outcome = EvalTo(target->kids[0], &indexValue);
            if (outcome != kOk)
                return outcome;
            index = &indexValue;
        }
        targetName = &target->literal;
    } else if (target->kind == Kind::kConst) {
        targetName = &target->literal;
    } else {
        const Outcome outcome = EvalTo(target, &targetValue);
        if (outcome != kOk)
            return outcome;
        targetName = &targetValue;
    }
    CEvalValue valueCopy;
    const CEvalValue* value = nullptr;
    if (!increment) {
        value = Peek(node->kids[1]);
        if (!value) {
            const Outcome outcome = EvalTo(node->kids[1], &valueCopy);
            if (outcome != kOk)
                return outcome;
            value = &valueCopy;
        }
    }

    // The target through the operator token's cache: a plain name's
    // variable, or the array of "[1]NAME" with a long index at or above 0.
    CEvalValue* place = nullptr;
    // An element of a compact array is changed in a copy that goes back.
    CEvalArray* array = nullptr;
    CEvalValue element;
    int32_t at = 0;
    if (target->kind == Kind::kTarget) {
        array = static_cast<CEvalArray*>(Shadow(node)->m_cachedValue);
        at = index->m_value.i;
        if (array && index->m_type == kEvalLong && at >= 0) {
            if (!array->IsCompact())
                place = array->GetOrGrow(at);
            else if (array->Reserve(at + 1) && array->Read(at, element))
                place = &element;
        }
    } else if (target->plainTarget) {
        place = static_cast<CEvalValue*>(Shadow(node)->m_cachedValue);
    }
    const auto stored = [&] { return place != &element || array->Put(at, element) ? kOk : kFail; };
    if (place) {
        switch (node->kind) {
        case Kind::kAssign:
            if (place->IsReference()) {
                if (CEvalValue* inner = const_cast<CEvalValue*>(FollowEvalReference(place)))
                    inner->Assign(*value);
            } else if (value == &valueCopy) {
                TakeValue(*place, valueCopy);
            } else {
                place->Assign(*value);
            }
            out->Clear();
            return stored();
        case Kind::kCompound:
            if (value == place) {
                // x += x: the operand as it was, not as it grows.
                valueCopy.Assign(*value);
                value = &valueCopy;
            }
            CEvaluate::ApplyCompound(node->op, place, *value);
            out->Clear();
            return stored();
        default:
            if (place->m_type == kEvalLong) {
                place->m_value.i =
                    node->op == kOpIncrement ? WrapAdd(place->m_value.i, 1) : WrapSub(place->m_value.i, 1);
                out->Assign(*place);
                return stored();
            }
            break;
        }
    }
    if (node->kind == Kind::kAssign && target->memberName) {
        if (const Outcome outcome = WriteMember(node, *value, out); outcome != kNothing)
            return outcome;
    }
    // Everything else as the token loop does it, from the values already
    // worked out.
    const CEvalValue* operands[3];
    int count = 0;
    if (index)
        operands[count++] = index;
    operands[count++] = targetName;
    if (value)
        operands[count++] = value;
    return ApplyGeneric(node, operands, count, out);
}

CTreeRunner::Outcome CTreeRunner::EvalElement(Node* node, CEvalValue* out)
{
    const char* text = node->token->m_text ? node->token->m_text : "";
    if (node->argCount == 1) {
        CEvalValue indexValue;
        const CEvalValue* index = Peek(node->kids[0]);
        if (!index) {
            const Outcome outcome = EvalTo(node->kids[0], &indexValue);
            if (outcome != kOk)
                return outcome;
            index = &indexValue;
        }
        const CEvalArray* array = static_cast<const CEvalArray*>(Shadow(node)->m_cachedValue);
        if (array && index->IsNumeric() &&
            array->Read(index->m_type == kEvalLong ? index->m_value.i : index->GetInt(), *out)) {
            if (!node->numeric && node->numericShape && IsLongOrDouble(out->m_type))
                node->numeric = true;
            return kOk;
        }
        CEvalValue* temporary = m_ev.m_pool.Alloc();
        if (!temporary)
            return kFail;
        temporary->Assign(*index);
        m_ev.m_stack.Push(temporary);
    }
    CEvalValue* slot = out;
    return m_ev.ExecArrayElement(text, node->argCount, &slot, Shadow(node)) ? kOk : kFail;
}
