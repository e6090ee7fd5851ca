// The typed paths' arithmetic and comparisons of longs and doubles, as the
// operators compute them, inline for the tree's and the lean frames' loops.
#pragma once

#include <cstdint>

#include "core/text/conversions.h"
#include "core/value/evalvalue.h"
#include "core/value/valuearith.h"
#include "script/evaltree.h"
#include "script/langtables.h"
#include "script/variables.h"

namespace evaltree {

// + - * / % & | ^ of two values, as the operators compute them (longs and
// doubles on the spot, anything else through the value arithmetic).
void Arithmetic(int32_t op, const CEvalValue& l, const CEvalValue& r, CEvalValue* out);
// A comparison or logical operator of two values, as the operator decides it.
bool Compares(int32_t op, const CEvalValue& l, const CEvalValue& r);

inline bool IsLongOrDouble(int32_t type)
{
    return type == kEvalLong || type == kEvalDouble;
}

// A copy of a number field by field: its kind and long are often written
// by two stores just before, which a load of the whole number would wait
// for, where loads of the fields take them straight from the stores.
inline void CopyNumber(CTreeRunner::Number& to, const CTreeRunner::Number& from)
{
    const int32_t type = from.type;
    const int32_t i = from.i;
    const double d = from.d;
    to.type = type;
    to.i = i;
    to.d = d;
}

// A comparison operator's outcomes as a mask: bit 0 holds for less, 1
// for equal, 2 for greater.
inline int32_t CompareMask(int32_t op)
{
    switch (op) {
    case kOpGreater: return 4;
    case kOpLess: return 1;
    case kOpNotGreater: return 3;
    case kOpNotLess: return 6;
    case kOpEqual: return 2;
    default: return 5;
    }
}

// Whether the comparison of CompareMask holds for two longs.
inline bool HoldsForLongs(int32_t mask, int32_t a, int32_t b)
{
    return ((mask >> (1 + (a > b) - (a < b))) & 1) != 0;
}

inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A long variable moved on by += or -= (op) of a long, wrapping.
inline void AddOrSubtractLong(int32_t op, int32_t& place, int32_t by)
{
    place = op == kOpAddAssign ? WrapAdd(place, by) : WrapSub(place, by);
}

inline int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The element of an array at a long or double index as a number; false
// outside the array, for an empty element, and for a value of another
// kind, which also turns the element's node off the numeric road.
inline bool ElementNumber(Node* node, CEvalArray* array, const CTreeRunner::Number& index, CTreeRunner::Number& out)
{
    const int32_t at = index.type == kEvalLong ? index.i : DoubleToInt(index.d);
    if (at < 0 || at >= array->GetCount())
        return false;
    if (array->IsCompact()) {
        out.type = kEvalLong;
        return array->CompactLong(at, out.i);
    }
    const CEvalValue* value = array->GetAt(at);
    if (!IsLongOrDouble(value->m_type)) {
        node->numeric = false;  // the full road from now on
        return false;
    }
    out.type = value->m_type;
    out.i = value->m_value.i;
    out.d = value->m_value.d;
    return true;
}

}  // namespace evaltree

inline int CTreeRunner::CompareNumbers(int32_t op, const Number& a, const Number& b)
{
    if (a.type == kEvalLong && b.type == kEvalLong) {
        switch (op) {
        case kOpGreater: return a.i > b.i;
        case kOpLess: return a.i < b.i;
        case kOpNotGreater: return a.i <= b.i;
        case kOpNotLess: return a.i >= b.i;
        case kOpEqual: return a.i == b.i;
        case kOpNotEqual: return a.i != b.i;
        default: return -1;
        }
    }
    const double x = a.type == kEvalLong ? a.i : a.d;
    const double y = b.type == kEvalLong ? b.i : b.d;
    // Equality goes by the left operand's kind: a long left compares the
    // right one truncated to an integer.
    const bool equal = a.type == kEvalLong ? a.i == DoubleToInt(y) : x == y;
    switch (op) {
    case kOpGreater: return y < x;
    case kOpLess: return x < y;
    case kOpNotGreater: return !(y < x);
    case kOpNotLess: return !(x < y);
    case kOpEqual: return equal;
    case kOpNotEqual: return !equal;
    default: return -1;
    }
}

inline void CTreeRunner::NegateNumber(Number& value)
{
    if (value.type == kEvalLong)
        value.i = evaltree::WrapSub(0, value.i);
    else
        value.d = -value.d;
}

inline void CTreeRunner::ArithNumbers(int32_t op, const Number& a, const Number& b, Number& out)
{
    if (op == kOpModulo) {
        out.type = kEvalLong;
        out.i =
            EvalIntModulo(a.type == kEvalLong ? a.i : DoubleToInt(a.d), b.type == kEvalLong ? b.i : DoubleToInt(b.d));
        return;
    }
    if (a.type == kEvalLong && b.type == kEvalLong) {
        out.type = kEvalLong;
        switch (op) {
        case kOpAdd: out.i = evaltree::WrapAdd(a.i, b.i); break;
        case kOpSubtract: out.i = evaltree::WrapSub(a.i, b.i); break;
        case kOpMultiply: out.i = evaltree::WrapMul(a.i, b.i); break;
        default: out.i = EvalIntDivide(a.i, b.i); break;
        }
        return;
    }
    // As Arithmetic: the left widened, a long subtrahend negated in 32
    // bits, a zero divisor leaving the left operand.
    const double x = a.type == kEvalLong ? a.i : a.d;
    const double y = b.type == kEvalLong ? b.i : b.d;
    out.type = kEvalDouble;
    switch (op) {
    case kOpAdd: out.d = y + x; break;
    case kOpSubtract: out.d = b.type == kEvalLong ? x + static_cast<double>(evaltree::WrapSub(0, b.i)) : x - y; break;
    case kOpMultiply: out.d = x * y; break;
    default: out.d = (b.type == kEvalLong ? b.i == 0 : y == 0) ? x : x / y; break;
    }
}

namespace evaltree {

// + or - (op) of two numbers: two longs in line, anything else as the
// operators compute it.
inline void AddOrSubtractLongs(int32_t op, const CTreeRunner::Number& a, const CTreeRunner::Number& b,
                               CTreeRunner::Number& out)
{
    if (a.type == kEvalLong && b.type == kEvalLong) {
        out.type = kEvalLong;
        out.i = op == kOpAdd ? WrapAdd(a.i, b.i) : WrapSub(a.i, b.i);
        return;
    }
    CTreeRunner::ArithNumbers(op, a, b, out);
}

}  // namespace evaltree
