// Arithmetic of CEvalValue: the in-place family, the forms that take their
// argument's type from another value, widening, and the binary operators.
#include "core/value/valuearith.h"

#include <climits>

#include "core/text/conversions.h"
#include "core/text/textutil.h"

namespace {

// 32-bit arithmetic that wraps instead of overflowing.
int32_t Wrap(int64_t x)
{
    // Going through unsigned keeps just the low 32 bits: 2147483647 + 1 becomes 0x80000000, read
    // back as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
}
int32_t WrapAdd(int32_t a, int32_t b)
{
    return Wrap(static_cast<int64_t>(a) + b);
}
int32_t WrapMul(int32_t a, int32_t b)
{
    return Wrap(static_cast<int64_t>(a) * b);
}
int32_t WrapNeg(int32_t a)
{
    return Wrap(-static_cast<int64_t>(a));
}

// The value an in-place operation works on: the value, or the one its
// reference leads to.
CEvalValue* Target(CEvalValue* v)
{
    return const_cast<CEvalValue*>(FollowEvalReference(v));
}

void SetLogicalByte(CEvalValue* v, bool flag)
{
    // The logical cases below read the whole p.i, not just the byte, so stale upper bytes would
    // turn a false into a non-zero number.
    v->m_value.raw = 0;
    v->m_value.b = flag ? 1 : 0;
}

bool IsIntegerCode(int32_t t)
{
    return t == kEvalShort || t == kEvalLong || t == kEvalChar || t == kEvalByte;
}
bool IsFloatCode(int32_t t)
{
    return t == kEvalFloat || t == kEvalDouble;
}

// A copy without the name of the source.
CEvalValue Copy(const CEvalValue* v)
{
    CEvalValue out;
    if (v)
        out.Assign(*v);
    return out;
}

CEvalValue Text(const CString& text)
{
    CEvalValue out;
    out.SetCString(text);
    return out;
}

}  // namespace

int32_t EvalIntDivide(int32_t a, int32_t b)
{
    if (b == 0)
        return a;
    // INT_MIN / -1 doesn't fit in 32 bits and traps on common processors, so this divisor takes
    // the wrapping negation instead.
    if (b == -1)
        return WrapNeg(a);
    return a / b;
}

int32_t EvalIntModulo(int32_t a, int32_t b)
{
    if (b == 0)
        return a;
    if (b == -1)
        return 0;
    return a % b;
}

CEvalValue& CEvalValue::AddInt(int32_t n)
{
    // The change lands on the value a reference leads to, yet the method returns *this, so chained
    // calls go through the reference again. Adding 0 changes nothing at all: a string gets no "0"
    // appended, unlike in operator+ of two values.
    CEvalValue* v = Target(this);
    if (!v || n == 0)
        return *this;
    Payload& p = v->m_value;
    switch (v->m_type) {
    case kEvalShort:
    case kEvalLong: p.i = WrapAdd(p.i, n); break;
    case kEvalFloat: p.f += static_cast<float>(n); break;
    case kEvalDouble: p.d += n; break;
    case kEvalDate: p.date.AddSeconds(n); break;
    // The number is computed first and then reduced to true or false: true plus -1 is 0, so false.
    case kEvalLogical: SetLogicalByte(v, WrapAdd(p.i, n) != 0); break;
    case kEvalChar:
    // Chars and bytes wrap at 8 bits: 250 + 10 is stored as 4.
    case kEvalByte: p.b = static_cast<uint8_t>(p.b + n); break;
    case kEvalString: v->AppendText(IntToString(n).GetText()); break;
    default: break;
    }
    return *this;
}

CEvalValue& CEvalValue::AddDouble(double x)
{
    CEvalValue* v = Target(this);
    if (!v)
        return *this;
    Payload& p = v->m_value;
    switch (v->m_type) {
    case kEvalShort:
    // The sum is formed in double and converted afterwards, so the type stays and the fraction is
    // lost only at the end: a long 5 plus 2.5 is 7.5, stored as 7.
    case kEvalLong: p.i = DoubleToInt(p.i + x); break;
    case kEvalFloat: p.f = static_cast<float>(p.f + x); break;
    case kEvalDouble: p.d += x; break;
    case kEvalDate: p.date.AddSeconds(DoubleToInt(x)); break;
    case kEvalLogical: SetLogicalByte(v, DoubleToInt(p.i + x) != 0); break;
    case kEvalString: v->AppendText(DoubleToString(x, 8).GetText()); break;
    default: break;
    }
    return *this;
}

CEvalValue& CEvalValue::MulInt(int32_t n)
{
    CEvalValue* v = Target(this);
    if (!v)
        return *this;
    Payload& p = v->m_value;
    switch (v->m_type) {
    case kEvalShort:
    case kEvalLong: p.i = WrapMul(p.i, n); break;
    case kEvalFloat: p.f *= static_cast<float>(n); break;
    case kEvalDouble: p.d *= n; break;
    case kEvalLogical: SetLogicalByte(v, WrapMul(p.i, n) != 0); break;
    case kEvalChar:
    case kEvalByte: p.b = static_cast<uint8_t>(p.b * n); break;
    default: break;
    }
    return *this;
}

CEvalValue& CEvalValue::MulDouble(double x)
{
    CEvalValue* v = Target(this);
    if (!v)
        return *this;
    Payload& p = v->m_value;
    switch (v->m_type) {
    case kEvalShort:
    // Unlike in AddDouble, the double is truncated before the operation: 10 times 2.5 gives 20,
    // and a factor of 0.5 gives 0. operator* widens the left value to double first and so gets 25.
    case kEvalLong: p.i = WrapMul(p.i, DoubleToInt(x)); break;
    case kEvalFloat: p.f = static_cast<float>(p.f * x); break;
    case kEvalDouble: p.d *= x; break;
    case kEvalLogical: SetLogicalByte(v, WrapMul(DoubleToInt(x), p.i) != 0); break;
    case kEvalChar:
    case kEvalByte: p.b = static_cast<uint8_t>(p.b * DoubleToInt(x)); break;
    default: break;
    }
    return *this;
}

CEvalValue& CEvalValue::DivInt(int32_t n)
{
    CEvalValue* v = Target(this);
    if (!v || n == 0)
        return *this;
    Payload& p = v->m_value;
    switch (v->m_type) {
    case kEvalShort:
    case kEvalLong: p.i = EvalIntDivide(p.i, n); break;
    case kEvalFloat: p.f /= static_cast<float>(n); break;
    case kEvalDouble: p.d /= n; break;
    case kEvalLogical: SetLogicalByte(v, EvalIntDivide(p.i, n) != 0); break;
    // p.b is unsigned storage, so a char is read back as signed before dividing: 0xF6 is -10 and
    // gives -5 for n = 2, where a byte with the same bits gives 246 / 2 = 123.
    case kEvalChar: p.b = static_cast<uint8_t>(EvalIntDivide(static_cast<int8_t>(p.b), n)); break;
    case kEvalByte: p.b = static_cast<uint8_t>(EvalIntDivide(p.b, n)); break;
    default: break;
    }
    return *this;
}

CEvalValue& CEvalValue::DivDouble(double x)
{
    CEvalValue* v = Target(this);
    if (!v || x == 0)
        return *this;
    Payload& p = v->m_value;
    // Integer kinds divide by the truncated divisor; a divisor that
    // truncates to 0 leaves them unchanged, as an exact zero does.
    int32_t n = DoubleToInt(x);
    switch (v->m_type) {
    case kEvalShort:
    case kEvalLong:
        if (n)
            p.i = EvalIntDivide(p.i, n);
        break;
    case kEvalFloat: p.f = static_cast<float>(p.f / x); break;
    case kEvalDouble: p.d /= x; break;
    case kEvalLogical:
        if (n)
            SetLogicalByte(v, EvalIntDivide(p.i, n) != 0);
        break;
    case kEvalChar:
        if (n)
            p.b = static_cast<uint8_t>(EvalIntDivide(static_cast<int8_t>(p.b), n));
        break;
    case kEvalByte:
        // A byte divides by the low 8 bits of n, and the guard tests those same bits: 256 is
        // non-zero but masks to 0 and would otherwise divide by zero. A divisor of 300 acts as 44.
        if (n & 0xFF)
            p.b = static_cast<uint8_t>(p.b / (n & 0xFF));
        break;
    default: break;
    }
    return *this;
}

namespace {

enum class BitOp { Or, And, Xor };

void ApplyBits(CEvalValue* v, int32_t n, BitOp op)
{
    // The callers pass on what Target returned without checking it, so null ends here.
    if (!v)
        return;
    auto apply = [op](int32_t a, int32_t b) {
        return op == BitOp::Or ? (a | b) : op == BitOp::And ? (a & b) : (a ^ b);
    };
    CEvalValue::Payload& p = v->m_value;
    switch (v->m_type) {
    case kEvalShort:
    case kEvalLong: p.i = apply(p.i, n); break;
    // Bits, not truth values, are combined: true AND 2 is 1 & 2 = 0, so false. For Xor, p.i != n
    // is the same as a non-zero p.i ^ n.
    case kEvalLogical: SetLogicalByte(v, op == BitOp::Xor ? p.i != n : apply(p.i, n) != 0); break;
    case kEvalChar:
    case kEvalByte: p.b = static_cast<uint8_t>(apply(p.b, n)); break;
    default: break;
    }
}

}  // namespace

CEvalValue& CEvalValue::OrInt(int32_t n)
{
    ApplyBits(Target(this), n, BitOp::Or);
    return *this;
}

CEvalValue& CEvalValue::AndInt(int32_t n)
{
    ApplyBits(Target(this), n, BitOp::And);
    return *this;
}

CEvalValue& CEvalValue::XorInt(int32_t n)
{
    ApplyBits(Target(this), n, BitOp::Xor);
    return *this;
}

CEvalValue& CEvalValue::AddDateTime(const CDateTime& interval)
{
    CEvalValue* v = Target(this);
    if (!v)
        return *this;
    if (v->m_type == kEvalDate)
        v->m_value.date.AddDateTime(interval.date, interval.time);
    else if (v->m_type == kEvalString)
        v->AppendText(DateTimeToString(interval.date, interval.time, 0, '.').GetText());
    return *this;
}

CEvalValue& CEvalValue::SubDateTime(const CDateTime& other)
{
    CEvalValue* v = Target(this);
    if (v && v->m_type == kEvalDate) {
        // Only the date halves are compared, so the times of day don't count, and the value itself
        // turns from a date into an integer number of days.
        const uint32_t date = v->m_value.date.date;
        v->SetInt(DateDiffDays(date, other.date));
    }
    return *this;
}

namespace {

// The argument's integer as its type reads it: a char signed, others by
// AsInt (a logical gives its byte).
int32_t ArgInt(const CEvalValue* a)
{
    return a->m_type == kEvalChar ? a->GetInt() : a->AsInt();
}

// Logicals count here, unlike in IsIntegerCode, so a true adds, multiplies or masks as its byte,
// normally 1.
bool IsIntArgument(int32_t t)
{
    return t == kEvalShort || t == kEvalLong || t == kEvalLogical || t == kEvalChar || t == kEvalByte;
}

// Multiplies or divides value by other's number: an integer argument goes to
// byInt, a float or double to byDouble; any other argument leaves value as is.
CEvalValue& ScaleBy(CEvalValue& value, const CEvalValue& other, CEvalValue& (CEvalValue::*byInt)(int32_t),
                    CEvalValue& (CEvalValue::*byDouble)(double))
{
    const CEvalValue* a = FollowEvalReference(&other);
    if (!a)
        return value;
    if (IsIntArgument(a->m_type))
        return (value.*byInt)(ArgInt(a));
    if (a->m_type == kEvalFloat)
        return (value.*byDouble)(a->m_value.f);
    if (a->m_type == kEvalDouble)
        return (value.*byDouble)(a->m_value.d);
    return value;
}

}  // namespace

// The argument's type picks the in-place method here, and that method then switches on the type of
// this value. A string plus a long 5 thus goes to AddInt, which appends "5".
CEvalValue& CEvalValue::AddValue(const CEvalValue& other)
{
    const CEvalValue* a = FollowEvalReference(&other);
    if (!a)
        return *this;
    if (IsIntArgument(a->m_type))
        return AddInt(ArgInt(a));
    switch (a->m_type) {
    case kEvalFloat: return AddDouble(a->m_value.f);
    case kEvalDouble: return AddDouble(a->m_value.d);
    case kEvalDate: return AddDateTime(CDateTime(a->m_value.date));
    case kEvalString: return AppendText(a->GetText());
    case kEvalBinary: return a->m_value.bin ? AppendBinary(*a->m_value.bin) : *this;
    default: return *this;
    }
}

CEvalValue& CEvalValue::SubValue(const CEvalValue& other)
{
    const CEvalValue* a = FollowEvalReference(&other);
    if (!a)
        return *this;
    // Subtraction is addition of the negated number; wrapping keeps the result right modulo 2^32
    // even for INT_MIN. A string gets the negated number as text: taking 5 from "a" gives "a-5".
    if (IsIntArgument(a->m_type))
        return AddInt(WrapNeg(ArgInt(a)));
    switch (a->m_type) {
    case kEvalFloat: return AddDouble(-a->m_value.f);
    case kEvalDouble: return AddDouble(-a->m_value.d);
    case kEvalDate: return SubDateTime(a->GetDate());
    default: return *this;
    }
}

CEvalValue& CEvalValue::MulValue(const CEvalValue& other)
{
    return ScaleBy(*this, other, &CEvalValue::MulInt, &CEvalValue::MulDouble);
}

CEvalValue& CEvalValue::DivValue(const CEvalValue& other)
{
    // DivInt skips a zero divisor.
    return ScaleBy(*this, other, &CEvalValue::DivInt, &CEvalValue::DivDouble);
}

CEvalValue& CEvalValue::OrValue(const CEvalValue& other)
{
    const CEvalValue* a = FollowEvalReference(&other);
    // Only integer kinds and logicals act as masks; a float or string isn't converted and leaves
    // the value as it is.
    return a && IsIntArgument(a->m_type) ? OrInt(ArgInt(a)) : *this;
}

CEvalValue& CEvalValue::AndValue(const CEvalValue& other)
{
    const CEvalValue* a = FollowEvalReference(&other);
    return a && IsIntArgument(a->m_type) ? AndInt(ArgInt(a)) : *this;
}

CEvalValue& CEvalValue::XorValue(const CEvalValue& other)
{
    const CEvalValue* a = FollowEvalReference(&other);
    return a && IsIntArgument(a->m_type) ? XorInt(ArgInt(a)) : *this;
}

CEvalValue& CEvalValue::PromoteTo(const CEvalValue& other)
{
    const CEvalValue* r = FollowEvalReference(&other);
    // The method looks at its own m_type without following a reference, so a caller must follow it
    // first, as WidenedCopy does.
    if (!r || r->m_type == m_type)
        return *this;
    const int32_t to = r->m_type;
    // The number this value widens from: a short as its signed 16 bits, a
    // char signed, a long or logical its 32-bit slot, a byte unsigned.
    double x = 0;
    switch (m_type) {
    case kEvalShort: x = static_cast<int16_t>(m_value.i & 0xFFFF); break;
    case kEvalLong:
    case kEvalLogical: x = m_value.i; break;
    case kEvalFloat: x = m_value.f; break;
    case kEvalChar: x = static_cast<int8_t>(m_value.b); break;
    case kEvalByte: x = m_value.b; break;
    default: return *this;
    }
    const bool fromByte = m_type == kEvalChar || m_type == kEvalByte;
    // Types only widen, so a float beside a long stays a float. A logical goes to float or double
    // only: true * 2.5 becomes 2.5, while true * 5 stays logical and gives true.
    if (to == kEvalFloat && m_type != kEvalFloat) {
        SetFloat(static_cast<float>(x));
    } else if (to == kEvalDouble) {
        SetDouble(x);
    } else if (to == kEvalLong && (m_type == kEvalShort || fromByte)) {
        m_type = kEvalLong;  // relabelled: the slot keeps its bits
    } else if (to == kEvalShort && fromByte) {
        m_type = kEvalShort;
    } else if (to == kEvalByte && m_type == kEvalChar) {
        m_type = kEvalByte;
    }
    return *this;
}

CEvalValue CEvalValue::operator/(int32_t n) const
{
    CEvalValue out = Copy(this);
    out.DivInt(n);
    return out;
}

CEvalValue CEvalValue::operator^(const CEvalValue& other) const
{
    CEvalValue out = Copy(this);
    out.XorValue(other);
    return out;
}

CEvalValue operator+(const CEvalValue& left, const CEvalValue& right)
{
    const CEvalValue* l = FollowEvalReference(&left);
    const CEvalValue* r = FollowEvalReference(&right);
    CEvalValue out;
    const int32_t lt = l ? l->m_type : kEvalEmpty;
    const int32_t rt = r ? r->m_type : kEvalEmpty;
    const bool lNum = l && l->IsNumeric(), rNum = r && r->IsNumeric();
    // The result depends on the order of these branches and on which operand is on the left. Two
    // numbers give a double if either is floating, otherwise an integer made with SetInt, so bytes
    // 200 and 100 give 300, where AddInt on a byte would wrap to 44.
    if (lNum && rNum) {
        if (IsFloatCode(lt) || IsFloatCode(rt))
            out.SetDouble(r->AsDouble() + l->AsDouble());
        else
            out.SetInt(WrapAdd(r->AsInt(), l->AsInt()));
    } else if (l && l->IsString() && r && r->IsString()) {
        out = Text(*l->m_value.str);
        out.AppendText(r->GetText());
    } else if (lNum && r && r->IsDate()) {
        out.SetDate(r->m_value.date.PlusSeconds(l->AsInt()));
    } else if (IsIntegerCode(lt) && r && r->IsString()) {
        // The left operand decides: 5 + "7" is the number 12, while "7" + 5, in a later branch, is
        // the text "75".
        out.SetInt(WrapAdd(r->AsInt(), l->AsInt()));
    } else if (IsFloatCode(lt) && r && r->IsString()) {
        out.SetDouble(r->AsDouble() + l->AsDouble());
    } else if (l && l->IsString() && IsIntegerCode(rt)) {
        out = Text(*l->m_value.str + IntToString(r->AsInt()));
    } else if (l && l->IsString() && IsFloatCode(rt)) {
        out = Text(*l->m_value.str + DoubleToString(r->AsDouble(), 4));
    } else if (l && l->IsString() && r && r->IsDate()) {
        // The time of day is left out of the text; only the date part is formatted.
        out = Text(*l->m_value.str + DateToString(r->m_value.date.date, 0, 0, '.'));
    } else if (l && l->IsDate() && rNum) {
        out.SetDate(l->m_value.date.PlusSeconds(r->AsInt()));
    } else if (l && l->IsBinary() && r && r->IsBinary()) {
        out.SetBinary(*l->m_value.bin);
        out.AppendBinary(*r->m_value.bin);
    } else if (lNum && rt == kEvalLogical) {
        // The left type is kept, so AddInt's limits apply: a byte 255 plus true wraps to 0.
        out = Copy(l);
        out.AddInt(r->GetInt());
    } else if (lt == kEvalLogical && rNum) {
        // The result starts as an integer and stays one: true + 2.5 gives 3, while 2.5 + true, in
        // the branch above, gives 3.5.
        out.SetInt(l->GetInt());
        out.AddValue(*r);
    } else {
        // Pairs without a rule of their own, such as a string with a logical, become text. A null
        // operand contributes an empty text.
        CString a, b;
        if (l)
            l->Format(a, 8, 0, false);
        if (r)
            r->Format(b, 8, 0, false);
        out = Text(a + b);
    }
    return out;
}

CEvalValue operator+(int left, const CEvalValue& right)
{
    CEvalValue out;
    // The result keeps the integer type of the left side, so 1 + 2.5 gives 3 here, not the 3.5
    // that two values give.
    out.SetInt(left);
    out.AddValue(right);
    return out;
}

CEvalValue operator+(const CEvalValue& left, int right)
{
    CEvalValue out = Copy(&left);
    out.AddInt(right);
    return out;
}

namespace {

// The left operand of -, * and /, as a copy (its reference followed, so
// that the instance it leads to is never changed) widened to the right's
// type.
CEvalValue WidenedCopy(const CEvalValue& left, const CEvalValue& right)
{
    CEvalValue out = Copy(FollowEvalReference(&left));
    out.PromoteTo(right);
    return out;
}

}  // namespace

CEvalValue operator-(const CEvalValue& left, const CEvalValue& right)
{
    // Widening first keeps the fraction: a long 10 minus 2.5 becomes 10.0 - 2.5 = 7.5, where
    // AddDouble on a long would store 7. Two dates aren't widened, and SubDateTime gives the days
    // between them.
    CEvalValue out = WidenedCopy(left, right);
    out.SubValue(right);
    return out;
}

CEvalValue operator*(const CEvalValue& left, const CEvalValue& right)
{
    CEvalValue out = WidenedCopy(left, right);
    out.MulValue(right);
    return out;
}

CEvalValue operator/(const CEvalValue& left, const CEvalValue& right)
{
    // Two longs divide as integers, 7 / 2 = 3, while 7 / 2.0 is widened and gives 3.5. For 7 / 0.0
    // the result is 7 as a double, since the widening comes before the zero divisor is skipped.
    CEvalValue out = WidenedCopy(left, right);
    out.DivValue(right);
    return out;
}

CEvalValue operator&(const CEvalValue& left, const CEvalValue& right)
{
    CEvalValue out = Copy(FollowEvalReference(&left));
    out.AndValue(right);
    return out;
}

CEvalValue operator|(const CEvalValue& left, const CEvalValue& right)
{
    CEvalValue out = Copy(FollowEvalReference(&left));
    out.OrValue(right);
    return out;
}

CEvalValue operator-(const CEvalValue& value)
{
    const CEvalValue* v = FollowEvalReference(&value);
    CEvalValue out;
    if (!v || !v->IsNumeric())
        return out;
    out.Assign(*v);
    // The number is read from v, not from out, so clearing out first loses nothing. The type is
    // kept, so a byte 1 becomes the low byte of -1, which reads as 255.
    if (v->IsInteger()) {
        out.m_value.raw = 0;
        out.m_value.i = WrapNeg(v->AsInt());
    } else if (v->m_type == kEvalFloat) {
        out.m_value.f = -v->m_value.f;
    } else {
        out.m_value.d = -v->m_value.d;
    }
    return out;
}
