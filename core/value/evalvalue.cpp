// Type letters, object references and appending to values.
#include "core/value/evalvalue.h"

#include <cstring>

// Letter of a type code (also VARIANT type codes) for TYPE and JSON output.
const char* TypeCodeLetter(int32_t type)
{
    // Several codes share a letter: kEvalChar (16) and kEvalByte (17) give "I" like a long.
    // kEvalNull has no case and gives "U".
    switch (type) {
    case 2:
    case 3:
    case 6:
    case 10:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22:
    case 23:
    case 25: return "I";
    case 4:
    case 5: return "B";
    case 7: return "D";
    case 8:
    case 30:
    case 31: return "C";
    case 9:
    case 100: return "O";
    case 11: return "L";
    case 12: return "V";
    case 20:
    case 21: return "M";
    case 27:
    case 28:
    case 8192: return "A";
    case 65: return "G";
    default: return "U";
    }
}

const char* CEvalValue::GetTypeLetter() const
{
    return TypeCodeLetter(m_type);
}

void FreeEvalValue(CEvalValue* value)
{
    delete value;
}

CEvalValue& CEvalValue::SetObject(CEvalShared* instance)
{
    // Must run before m_type changes, because Clear goes by the old type to decide whether a
    // payload has to be released.
    Clear();
    m_type = kEvalObject;
    m_value.object = instance;
    if (instance)
        instance->AddRef();
    return *this;
}

CEvalValue& CEvalValue::AppendText(const char* text)
{
    // The const is cast away because the append must change the referenced instance's own value,
    // while the caller still gets this value back.
    CEvalValue* v = const_cast<CEvalValue*>(FollowEvalReference(this));
    if (!v || !text)
        return *this;
    // MutableText separates a shared text first, so other values holding it don't see the append.
    // It gives null for other types, which leads on to the binary case.
    if (CString* own = v->MutableText())
        *own += text;
    else if (v->m_type == kEvalBinary && v->m_value.bin)
        v->m_value.bin->Append(text, static_cast<int>(std::strlen(text)));
    return *this;
}

CEvalValue& CEvalValue::AppendBinary(const CBinary& data)
{
    CEvalValue* v = const_cast<CEvalValue*>(FollowEvalReference(this));
    // Unlike AppendText, this leaves strings alone and appends only to a binary value.
    if (v && v->m_type == kEvalBinary && v->m_value.bin)
        v->m_value.bin->Append(data.GetData(), data.GetLength());
    return *this;
}

namespace {

// With raw set, short and logical values give their stored bytes. A short of -1, zero-extended in
// its slot, gives FF FF normally and FF FF 00 00 raw.
CBinary BytesOf(const CEvalValue* v, bool raw)
{
    CBinary out;
    v = FollowEvalReference(v);
    if (!v)
        return out;
    const CEvalValue::Payload& p = v->m_value;
    switch (v->m_type) {
    case kEvalShort: out.Assign(&p.i, raw ? 4 : 2); break;
    case kEvalLong:
    // The float shares its address with p.i in the union, so its four bytes are copied without
    // conversion.
    case kEvalFloat: out.Assign(&p.i, 4); break;
    case kEvalDouble: out.Assign(&p.d, 8); break;
    case kEvalDate: {
        uint32_t words[2] = {p.date.date, static_cast<uint32_t>(p.date.time)};
        out.Assign(words, 8);
        break;
    }
    case kEvalLogical: {
        // A stored 5 gives 1, or 5 when raw.
        uint8_t b = raw ? p.b : (p.b ? 1 : 0);
        out.Assign(&b, 1);
        break;
    }
    case kEvalChar:
    case kEvalByte: out.Assign(&p.b, 1); break;
    case kEvalString:
        if (p.str)
            out.Assign(p.str->GetText(), p.str->GetLength());
        break;
    case kEvalBinary:
        if (p.bin)
            out.Assign(p.bin->GetData(), p.bin->GetLength());
        break;
    default: break;
    }
    return out;
}

bool IsNumericOrLogical(const CEvalValue* v)
{
    // Dates, strings and type 20 count as neither.
    return v->IsNumeric() || v->IsLogical();
}

bool IsEmptyOrNull(const CEvalValue* v)
{
    // Goes by type alone: a string of length zero is not empty here.
    return v->m_type == kEvalEmpty || v->m_type == kEvalNull;
}

}  // namespace

CBinary CEvalValue::GetBytes() const
{
    return BytesOf(this, false);
}
CBinary CEvalValue::GetRawBytes() const
{
    return BytesOf(this, true);
}

// This value's type decides how the other one is read. An empty or null value on either side gives
// false both ways round, so IsNotLess and IsNotGreater are then both true.
bool CEvalValue::IsGreater(const CEvalValue& other) const
{
    const CEvalValue* o = &other;
    if (IsEmptyOrNull(this) || IsEmptyOrNull(o))
        return false;
    if (o->IsReference())
        if (const CEvalValue* inner = FollowEvalReference(o))
            o = inner;
    // The other side is read as a number whatever its type: against a string "9 pcs", 10 is
    // compared with 9 and is greater. A date there counts as 0.
    if (IsNumericOrLogical(this))
        return o->GetDouble() < AsDouble();
    switch (m_type) {
    case kEvalDate: {
        const CDateTime d = o->GetDate();
        // The time decides only when the date words are equal.
        return d.date < m_value.date.date || (d.date == m_value.date.date && d.time < m_value.date.time);
    }
    case kEvalString: {
        if (!m_value.str)
            return false;
        if (o->IsString())
            return m_value.str->CompareExact(o->m_value.str->GetText()) > 0;
        // Anything but a string is formatted first, so the two sides are compared as text, not as
        // numbers.
        CString text;
        o->Format(text, 8, 0, false);
        return m_value.str->CompareExact(text.GetText()) > 0;
    }
    case kEvalBinary: return m_value.bin && o->IsBinary() && m_value.bin->CompareCommonPrefix(*o->m_value.bin) > 0;
    case kEvalObject: {
        // The other side's reference was followed above. The recursive call repeats the empty and
        // null test for the instance's value, and a missing one gives false.
        const CEvalValue* inner = IsReference() ? FollowEvalReference(this) : nullptr;
        return inner && inner->IsGreater(*o);
    }
    default: return false;
    }
}

namespace {

// The truth of a and b, combined, for the logical operators.
bool LogicalPair(const CEvalValue* a, const CEvalValue* b, bool both)
{
    // The pointers are tested first because IsEmptyOrNull reads through them. Only a must be
    // numeric or logical. A missing or empty b gives false even for "either" with a true a.
    if (!a || !b || IsEmptyOrNull(a) || IsEmptyOrNull(b) || !IsNumericOrLogical(a))
        return false;
    return both ? a->IsTrue() && b->IsTrue() : a->IsTrue() || b->IsTrue();
}

}  // namespace

bool EvalValuesBothTrue(const CEvalValue* a, const CEvalValue* b)
{
    return LogicalPair(a, b, true);
}
bool EvalValuesEitherTrue(const CEvalValue* a, const CEvalValue* b)
{
    return LogicalPair(a, b, false);
}
