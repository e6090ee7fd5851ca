// Construction, copying, setters, numeric reads, truth, formatting and
// comparison of values.
#include "core/text/conversions.h"
#include "core/value/evalvalue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text/charclass.h"
#include "core/text/textutil.h"

namespace {

// Returns a new upper-cased copy that the caller owns, or null for a null or empty name, so an
// unnamed value has a null m_name and not an empty string.
CString* NewUpperName(const char* name)
{
    if (!name || !*name)
        return nullptr;
    CString* s = new CString(name);
    // The cast to unsigned char keeps letters above 0x7F from reaching ToUpperChar as negative
    // numbers where char is signed.
    for (int i = 0; i < s->GetLength(); ++i)
        s->GetData()[i] = ToUpperChar(static_cast<unsigned char>(s->GetData()[i]));
    return s;
}

const CEvalValue* Follow(const CEvalValue* v)
{
    return FollowEvalReference(v);
}

}  // namespace

// Follows one step only: an object reference gives its instance's Referent, or null when there is
// no instance, and any other value gives itself. Callers must therefore test the result for null
// even when they passed a valid pointer.
const CEvalValue* FollowEvalReference(const CEvalValue* v)
{
    if (v && v->m_type == kEvalObject)
        return v->m_value.object ? v->m_value.object->Referent() : nullptr;
    return v;
}

CEvalValue::CEvalValue(const char* name) : m_name(NewUpperName(name)) {}

CEvalValue::CEvalValue(const char* name, const char* text) : m_name(NewUpperName(name))
{
    SetString(text);
}

CEvalValue::CEvalValue(const CString& text)
{
    SetCString(text);
}

CEvalValue::CEvalValue(const CBinary& data)
{
    SetBinary(data);
}

CEvalValue::CEvalValue(CDateTime date)
{
    SetDate(date.date, date.time);
}

// Makes a separate copy of the name, since each value has its own. m_byRef is copied after Assign
// so that the copy ends with the source's flag, whatever Assign leaves there.
CEvalValue::CEvalValue(const CEvalValue& other)
{
    if (other.m_name)
        m_name = new CString(*other.m_name);
    Assign(other);
    m_byRef = other.m_byRef;
}

CEvalValue CEvalValue::FromInt(int n, int32_t type)
{
    return FromNamedInt(nullptr, n, type);
}

// Knows only the short, long and logical types. With any other type no setter runs, and the value
// keeps just its name and the state the constructor gave it.
CEvalValue CEvalValue::FromNamedInt(const char* name, int n, int32_t type)
{
    CEvalValue v(name);
    if (type == kEvalShort)
        v.SetShort(n);
    else if (type == kEvalLong)
        v.SetInt(n);
    else if (type == kEvalLogical)
        v.SetLogical(n != 0);
    return v;
}

// Gives up whatever the payload owns: a reference to a text or object, or the whole binary block,
// which has a single owner. Resetting the type and the raw bits afterwards makes a second call
// harmless; name and m_byRef are left as they are.
void CEvalValue::ClearPayload()
{
    switch (m_type) {
    case kEvalString:
        if (m_value.str)
            CEvalText::Of(m_value.str)->Release();
        break;
    case kEvalBinary: delete m_value.bin; break;
    case kEvalDispatch:
    case kEvalObject:
        if (m_value.object)
            m_value.object->Release();
        break;
    default: break;
    }
    m_type = kEvalEmpty;
    m_value.raw = 0;
}

// Texts that allow it and objects are shared by adding a reference, while a binary block is
// duplicated because ClearPayload deletes it outright. The self check must come first: Clear would
// otherwise destroy the content about to be copied. The name is not taken from the other value.
CEvalValue& CEvalValue::AssignDeep(const CEvalValue& other)
{
    if (&other == this)
        return *this;
    Clear();
    switch (other.m_type) {
    case kEvalString:
        if (CEvalText* text = other.m_value.str ? CEvalText::Of(other.m_value.str) : nullptr) {
            if (text->IsShareable()) {
                text->AddRef();
                m_value.str = text;
            } else {
                // A text that must not be shared gets its own copy, so later writes to the
                // source's text don't show up here.
                m_value.str = CEvalText::Make(*text);
            }
        }
        break;
    case kEvalBinary: m_value.bin = other.m_value.bin ? new CBinary(*other.m_value.bin) : nullptr; break;
    case kEvalDispatch:
    case kEvalObject:
        m_value.object = other.m_value.object;
        if (m_value.object)
            m_value.object->AddRef();
        break;
    default: m_value.raw = other.m_value.raw; break;
    }
    m_type = other.m_type;
    return *this;
}

CEvalValue& CEvalValue::SetInt64(int64_t n)
{
    Clear();
    m_type = kEvalInt64;
    m_value.raw = n;
    return *this;
}

// Keeps the low 16 bits without their sign: -1 is stored as 65535, and GetInt and Format then give
// 65535. EvalValueToVariant turns the same bits back into -1.
CEvalValue& CEvalValue::SetShort(int n)
{
    Clear();
    m_type = kEvalShort;
    m_value.i = n & 0xFFFF;
    return *this;
}

CEvalValue& CEvalValue::SetFloat(float x)
{
    Clear();
    m_type = kEvalFloat;
    m_value.f = x;
    return *this;
}

CEvalValue& CEvalValue::SetDate(uint32_t date, int32_t ms)
{
    Clear();
    m_type = kEvalDate;
    m_value.date = CDateTime(date, ms);  // validated by the constructor
    return *this;
}

CEvalValue& CEvalValue::SetChar(int n)
{
    Clear();
    m_type = kEvalChar;
    m_value.b = static_cast<uint8_t>(n);
    return *this;
}

CEvalValue& CEvalValue::SetByte(int n)
{
    Clear();
    m_type = kEvalByte;
    m_value.b = static_cast<uint8_t>(n);
    return *this;
}

// Null text counts as an empty string. An unshared string is rewritten in place, while a shared
// one is left to its other holders and replaced by a new text.
CEvalValue& CEvalValue::SetString(const char* text)
{
    if (m_type == kEvalString && m_value.str && !CEvalText::Of(m_value.str)->IsShared()) {
        // Reused, so that a field bound to this string keeps its variable.
        *m_value.str = text ? text : "";
        m_byRef = 0;
        return *this;
    }
    // Made before Clear, because the text passed in may point into the payload that Clear gives
    // up.
    CEvalText* made = CEvalText::Make(text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0);
    Clear();
    m_type = kEvalString;
    m_value.str = made;
    return *this;
}

CEvalValue& CEvalValue::SetCString(const CString& text)
{
    if (m_type == kEvalString && m_value.str && !CEvalText::Of(m_value.str)->IsShared()) {
        // Assigning a value's own string to itself is skipped; only m_byRef is reset then.
        if (m_value.str != &text)
            *m_value.str = text;
        m_byRef = 0;
        return *this;
    }
    CEvalText* made = CEvalText::Make(text);
    Clear();
    m_type = kEvalString;
    m_value.str = made;
    return *this;
}

// Takes an explicit length, so the bytes need no terminator; a negative length counts as 0. As in
// SetString, only an unshared text is reused, and a new one is made before the old payload goes.
CEvalValue& CEvalValue::SetStringBytes(const char* bytes, int n)
{
    if (n < 0)
        n = 0;
    if (m_type == kEvalString && m_value.str && !CEvalText::Of(m_value.str)->IsShared()) {
        // Reused in place; AssignBytes moves bytes taken from its own buffer.
        m_value.str->AssignBytes(bytes, n);
        m_value.str->ResetStart();
        m_byRef = 0;
        return *this;
    }
    CEvalText* made = CEvalText::Make(bytes, n);
    Clear();
    m_type = kEvalString;
    m_value.str = made;
    return *this;
}

CEvalValue& CEvalValue::SetSharedText(CEvalText* text)
{
    if (!text)
        return SetString("");
    // The reference is added before Clear: if the value already holds this text as its last owner,
    // Clear would destroy it first.
    text->AddRef();
    Clear();
    m_type = kEvalString;
    m_value.str = text;
    return *this;
}

// Gives a string that can be changed without other values noticing: a shared text is first
// replaced by a private copy. The copy is made before Release, while this value's reference still
// keeps the source alive. Returns null for anything but a string with a text.
CString* CEvalValue::MutableText()
{
    if (m_type != kEvalString || !m_value.str)
        return nullptr;
    CEvalText* text = CEvalText::Of(m_value.str);
    if (text->IsShared()) {
        CEvalText* own = CEvalText::Make(*text);
        text->Release();
        m_value.str = own;
    }
    return m_value.str;
}

// Empties the string and returns its storage for outside code to write into. A shared text can't
// be used, since such writes would change its other holders, so SetString replaces it with a new
// one. The text is then marked as pinned.
CString* CEvalValue::BindText()
{
    if (m_type != kEvalString || !m_value.str || CEvalText::Of(m_value.str)->IsShared())
        SetString("");
    else
        m_value.str->Clear();
    CEvalText::Of(m_value.str)->m_pinned = true;
    m_byRef = 0;
    return m_value.str;
}

CEvalValue& CEvalValue::SetBinary(const CBinary& data)
{
    // Copied before Clear, since data may be the very block this value holds.
    CBinary* copy = new CBinary(data);
    Clear();
    m_type = kEvalBinary;
    m_value.bin = copy;
    return *this;
}

// An existing block is refilled and not replaced, so pointers to the CBinary object stay valid. A
// negative length counts as 0.
CEvalValue& CEvalValue::SetBytes(const void* data, int n)
{
    if (m_type == kEvalBinary && m_value.bin) {
        m_value.bin->Assign(data, n < 0 ? 0 : n);
        return *this;
    }
    Clear();
    m_type = kEvalBinary;
    m_value.bin = new CBinary();
    m_value.bin->Assign(data, n < 0 ? 0 : n);
    return *this;
}

// The value becomes binary before the text is parsed, so it has lost its earlier content of
// another type even when SetHex returns false.
bool CEvalValue::SetBinaryFromHex(const char* hex)
{
    if (!(m_type == kEvalBinary && m_value.bin)) {
        Clear();
        m_type = kEvalBinary;
        m_value.bin = new CBinary();
    }
    return m_value.bin->SetHex(hex);
}

// Looks through an object reference and returns null for anything but a string. The pointer leads
// into the value's own storage and must not be kept across a change of the value.
const char* CEvalValue::GetText() const
{
    const CEvalValue* v = Follow(this);
    return v && v->m_type == kEvalString && v->m_value.str ? v->m_value.str->GetText() : nullptr;
}

CBinary* CEvalValue::GetBinary() const
{
    const CEvalValue* v = Follow(this);
    return v && v->m_type == kEvalBinary ? v->m_value.bin : nullptr;
}

namespace {

// signedChar matters only for kEvalChar: a stored 0xFF reads as -1 when set and as 255 when not.
// An int64 loses its upper half, so 0x100000005 reads as 5. Dates, binaries and empty values give
// 0.
int32_t IntOf(const CEvalValue* v, bool signedChar)
{
    v = Follow(v);
    if (!v)
        return 0;
    switch (v->m_type) {
    case kEvalShort:
    case kEvalLong: return v->m_value.i;
    case kEvalFloat: return DoubleToInt(v->m_value.f);
    case kEvalDouble: return DoubleToInt(v->m_value.d);
    case kEvalLogical:
    case kEvalByte: return v->m_value.b;
    case kEvalChar: return signedChar ? static_cast<int8_t>(v->m_value.b) : v->m_value.b;
    case kEvalString: return v->m_value.str ? TextToInt(v->m_value.str->GetText()) : 0;
    case kEvalInt64: return static_cast<int32_t>(v->m_value.raw);
    default: return 0;
    }
}

double DoubleOf(const CEvalValue* v, bool signedChar)
{
    v = Follow(v);
    if (!v)
        return 0;
    switch (v->m_type) {
    case kEvalFloat: return v->m_value.f;
    case kEvalDouble: return v->m_value.d;
    case kEvalString: return v->m_value.str ? StrToDouble(v->m_value.str->GetText()) : 0;
    case kEvalInt64: return static_cast<double>(v->m_value.raw);
    // The remaining types go through IntOf, which keeps the signedChar choice for characters.
    default: return IntOf(v, signedChar);
    }
}

}  // namespace

int32_t CEvalValue::AsInt() const
{
    return IntOf(this, false);
}
int32_t CEvalValue::GetInt() const
{
    return IntOf(this, true);
}
double CEvalValue::AsDouble() const
{
    return DoubleOf(this, false);
}
double CEvalValue::GetDouble() const
{
    return DoubleOf(this, true);
}

// Only a stored int64 is read at full width. Other types pass through GetInt, so a large double is
// limited to what a 32-bit conversion gives.
int64_t CEvalValue::GetInt64() const
{
    const CEvalValue* v = Follow(this);
    return v && v->m_type == kEvalInt64 ? v->m_value.raw : GetInt();
}

// Dates, binaries, empty values and references that lead nowhere are false. A string is judged by
// IsTrueText, not by whether it has characters.
bool CEvalValue::IsTrue() const
{
    const CEvalValue* v = Follow(this);
    if (!v)
        return false;
    switch (v->m_type) {
    case kEvalShort:
    case kEvalLong: return v->m_value.i != 0;
    case kEvalFloat: return v->m_value.f != 0;  // NaN counts as true
    case kEvalDouble: return v->m_value.d != 0;
    case kEvalInt64: return v->m_value.raw != 0;
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte: return v->m_value.b != 0;
    case kEvalString: return v->m_value.str && IsTrueText(v->m_value.str->GetText());
    default: return false;
    }
}

// A type that is neither a date nor a string, or a reference that leads nowhere, gives a
// default-constructed date.
CDateTime CEvalValue::GetDate() const
{
    const CEvalValue* v = Follow(this);
    CDateTime out;
    if (!v)
        return out;
    if (v->m_type == kEvalDate)
        out = v->m_value.date;
    else if (v->m_type == kEvalString && v->m_value.str)
        ParseDateTime(&out, v->m_value.str->GetText(), -1);
    return out;
}

void CEvalValue::Format(CString& out, int decimals, int dateOrder, bool logicalAsDigit) const
{
    out.Empty();
    switch (m_type) {
    case kEvalShort:
    case kEvalLong: out = IntToString(m_value.i); break;
    case kEvalFloat:
    case kEvalDouble: {
        double x = m_type == kEvalFloat ? m_value.f : m_value.d;
        out = FixedToString(x, decimals, '.');
        // NaN, infinity and output with a '#' are replaced by the fixed text "0.00", whatever
        // number of decimals was asked for.
        if (out.Find("#") >= 0 || std::isnan(x) || std::isinf(x))
            out = "0.00";
        break;
    }
    case kEvalDate: out = DateTimeToString(m_value.date.date, m_value.date.time, dateOrder, '.'); break;
    case kEvalLogical: out = logicalAsDigit ? (m_value.b ? "1" : "0") : (m_value.b ? "Истина" : "Ложь"); break;
    case kEvalChar: out = CString(static_cast<char>(m_value.b)); break;
    case kEvalByte: out = IntToString(m_value.b); break;
    case kEvalInt64: {
        // The longest result is the smallest int64: 19 digits and a minus sign, 21 bytes with the
        // terminator.
        char digits[24];
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(m_value.raw));
        out = digits;
        break;
    }
    case kEvalString:
        if (m_value.str)
            out = *m_value.str;
        break;
    case kEvalBinary:
        if (m_value.bin)
            out = m_value.bin->ToHexString();
        break;
    case kEvalObject:
        // The instance's value is formatted with fixed settings: 8 decimals, date order 0 and
        // logicals as words. The caller's own settings are not passed on.
        if (const CEvalValue* v = Follow(this))
            v->Format(out, 8, 0, false);
        break;
    default: break;
    }
}

// The left value's type picks the comparison, so swapping the operands can change the answer: an
// integer on the left converts the right side to a 32-bit integer, a double on the left compares
// both as doubles. Null pointers are unequal even to each other, and an empty or null value equals
// only its own type.
bool EvalValuesEqual(const CEvalValue* a, const CEvalValue* b)
{
    if (!a || !b)
        return false;
    if (a->m_type == kEvalEmpty || a->m_type == kEvalNull)
        return b->m_type == a->m_type;
    if (b->m_type == kEvalEmpty || b->m_type == kEvalNull)
        return false;
    // A right-hand reference without an instance is not followed: it stays an object so that the
    // kEvalObject case can match it with another such reference.
    if (b->m_type == kEvalObject && b->m_value.object) {
        b = Follow(b);
        if (!b)
            return false;
    }
    switch (a->m_type) {
    case kEvalShort:
    case kEvalLong:
    case kEvalChar:
    case kEvalByte: return b->IsNumeric() && a->GetInt() == b->GetInt();
    case kEvalFloat:
    case kEvalDouble: return b->IsNumeric() && a->GetDouble() == b->GetDouble();
    case kEvalInt64:
        // Two int64 values are compared exactly. Against other numbers both sides become doubles,
        // which hold integers exactly only up to 2^53.
        return b->IsInt64() ? a->m_value.raw == b->m_value.raw : b->IsNumeric() && a->GetDouble() == b->GetDouble();
    case kEvalDate: return b->IsDate() && a->m_value.date.IsEqual(b->m_value.date);
    case kEvalLogical: return (b->IsNumeric() || b->IsLogical()) && a->IsTrue() == b->IsTrue();
    case kEvalString:
        return b->IsString() && a->m_value.str &&
               std::strcmp(a->m_value.str->GetText(), b->m_value.str->GetText()) == 0;
    case kEvalBinary:
        return b->IsBinary() && a->m_value.bin && a->m_value.bin->CompareCommonPrefix(*b->m_value.bin) == 0;
    case kEvalObject: {
        // Two references without an instance are equal; otherwise the
        // instance's value is compared.
        if (!a->m_value.object)
            return b->m_type == kEvalObject && !b->m_value.object;
        const CEvalValue* fa = Follow(a);
        return fa && EvalValuesEqual(fa, b);
    }
    default: return false;
    }
}
