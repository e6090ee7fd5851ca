// CEvalValue: one value of the expression language.
//
// A value is a small plain record: an optional upper-cased name, a type code
// (OLE VARIANT numbers plus 100), a by-reference flag and an 8-byte payload.
// Integers, floats, doubles, logical bytes and dates (the two words of a
// CDateTime) live inline in the payload; strings point at a CEvalText that
// copies of the value share until one of them changes it, binary values at
// an owned CBinary. While a value keeps its type its payload stays at the
// same address, so a table or cursor field bound to a value (GetIntPtr,
// GetDoublePtr, GetLogicalPtr, GetDatePtr, BindText, or the binary object)
// reads and writes it in place.
//
#pragma once

#include <cstdint>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "core/value/evaltext.h"

enum EvalType : int32_t {
    kEvalEmpty = 0,
    kEvalNull = 1,
    kEvalShort = 2,
    kEvalLong = 3,
    kEvalFloat = 4,
    kEvalDouble = 5,
    kEvalDate = 7,
    kEvalDispatch = 9,
    kEvalLogical = 11,
    kEvalChar = 16,
    kEvalByte = 17,
    kEvalInt64 = 20,  // made by VAL64 and by DATETIME past 2038
    kEvalString = 30,
    kEvalBinary = 65,
    kEvalObject = 100,
};

class CEvalValue;

// What a value of type 9 (an automation object) or 100 (a reference to a
// script-class instance) points at: an object shared by reference counts.
// The language's object kinds derive from it; a value holding one takes a
// reference when it is set or copied and gives it back when it is cleared.
class CEvalShared {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // The value a type 100 reference reads as (the instance's value); null
    // for objects that have none.
    virtual const CEvalValue* Referent() const { return nullptr; }

protected:
    ~CEvalShared() = default;
};

class CEvalValue {
public:
    union Payload {
        int32_t i;  // 2, 3 (a short is zero-extended)
        float f;    // 4
        double d;   // 5
        uint8_t b;  // 11, 16, 17
        CDateTime date;
        CString* str;  // a CEvalText
        CBinary* bin;
        CEvalShared* object;  // 9, 100
        int64_t raw;

        Payload() : raw(0) {}
    };

    // A C text given alone is a name: CEvalValue("x") is an empty value
    // named X, the form every variable scope uses. A string value from a C
    // text is CEvalValue(name, text), with a null name for an anonymous one,
    // or CEvalValue(CString(text)).
    CEvalValue() = default;
    explicit CEvalValue(const char* name);
    CEvalValue(const char* name, const char* text);
    explicit CEvalValue(const CString& text);
    explicit CEvalValue(const CBinary& data);
    explicit CEvalValue(CDateTime date);
    CEvalValue(const CEvalValue& other);
    CEvalValue& operator=(const CEvalValue& other) { return Assign(other); }
    ~CEvalValue()
    {
        if (OwnsPayload(m_type))
            ClearPayload();
        delete m_name;
    }

    static CEvalValue FromInt(int n, int32_t type = kEvalLong);
    static CEvalValue FromNamedInt(const char* name, int n, int32_t type = kEvalLong);

    // Frees the payload: type 0, payload 0, flag 0; the name stays.
    void Clear()
    {
        if (OwnsPayload(m_type)) {
            ClearPayload();
        } else {
            m_type = kEvalEmpty;
            m_value.raw = 0;
        }
        m_byRef = 0;
    }
    // Type and payload copied deeply; this value's name stays, flag 0.
    CEvalValue& Assign(const CEvalValue& other)
    {
        if (!OwnsPayload(m_type) && !OwnsPayload(other.m_type) && &other != this) {
            m_value.raw = other.m_value.raw;
            m_type = other.m_type;
            m_byRef = 0;
            return *this;
        }
        return AssignDeep(other);
    }
    // Types whose payload is an owned or shared object (string, binary) or
    // an object reference; the others are copied as the 8 payload bytes.
    static bool OwnsPayload(int32_t type)
    {
        return type == kEvalString || type == kEvalBinary || type == kEvalDispatch || type == kEvalObject;
    }

    // Setters: each clears the value first, except where an existing string
    // or binary object is reused.
    CEvalValue& SetShort(int n);
    CEvalValue& SetInt(int32_t n)
    {
        Clear();
        m_type = kEvalLong;
        m_value.i = n;
        return *this;
    }
    CEvalValue& SetFloat(float x);
    CEvalValue& SetDouble(double x)
    {
        Clear();
        m_type = kEvalDouble;
        m_value.d = x;
        return *this;
    }
    // The date validated (an impossible date becomes the empty date).
    CEvalValue& SetDate(uint32_t date, int32_t ms);
    CEvalValue& SetDate(const CDateTime& date) { return SetDate(date.date, date.time); }
    CEvalValue& SetLogical(uint8_t flag)
    {
        Clear();
        m_type = kEvalLogical;
        m_value.b = flag;
        return *this;
    }
    CEvalValue& SetChar(int n);
    CEvalValue& SetByte(int n);
    CEvalValue& SetInt64(int64_t n);
    CEvalValue& SetString(const char* text);
    CEvalValue& SetCString(const CString& text);
    // A string of n bytes (NULs included); the bytes may lie in this
    // value's own text.
    CEvalValue& SetStringBytes(const char* bytes, int n);
    // A string sharing the given text (one more reference to it).
    CEvalValue& SetSharedText(CEvalText* text);
    // The value becomes a string whose text it alone holds, pinned so that
    // copies never share it, and returns that text for a field binding to
    // write into.
    CString* BindText();
    // The text of a string value, made the value's own first when other
    // values share it; null for other types. For changes in place.
    CString* MutableText();
    CEvalValue& SetBinary(const CBinary& data);
    CEvalValue& SetBytes(const void* data, int n);
    CEvalValue& SetBinaryData(const CBinary& data) { return SetBytes(data.GetData(), data.GetLength()); }
    bool SetBinaryFromHex(const char* hex);
    // Type 100: the instance with one more reference (a null instance is
    // stored without one).
    CEvalValue& SetObject(CEvalShared* instance);

    // Appends to a string, or the text's bytes to a binary value; other
    // types are left alone. A reference is followed.
    CEvalValue& AppendText(const char* text);
    CEvalValue& AppendBinary(const CBinary& data);

    // Checks (see the type table above).
    int32_t GetType() const { return m_type; }
    bool IsEmpty() const { return m_type == kEvalEmpty; }
    bool HasNoName() const { return m_name == nullptr || m_name->IsBlank(); }
    bool IsString() const { return m_type == kEvalString && m_value.str != nullptr; }
    bool IsBinary() const { return m_type == kEvalBinary && m_value.bin != nullptr; }
    bool IsDate() const { return m_type == kEvalDate; }
    bool IsLogical() const { return m_type == kEvalLogical; }
    bool IsDispatch() const { return m_type == kEvalDispatch && m_value.object != nullptr; }
    bool IsReference() const { return m_type == kEvalObject && m_value.object != nullptr; }
    bool IsNumeric() const { return IsInteger() || IsFloat(); }
    bool IsInteger() const
    {
        return m_type == kEvalShort || m_type == kEvalLong || m_type == kEvalChar || m_type == kEvalByte;
    }
    bool IsFloat() const { return m_type == kEvalFloat || m_type == kEvalDouble; }
    bool IsInt64() const { return m_type == kEvalInt64; }

    // Accessors.
    const CString* GetName() const { return m_name; }
    const char* GetText() const;
    CBinary* GetBinary() const;
    CEvalShared* GetObject() const { return m_type == kEvalObject ? m_value.object : nullptr; }
    const char* GetTypeLetter() const;
    // Numeric reads: AsInt and AsDouble read a char (16) unsigned, GetInt and
    // GetDouble signed; floats truncate toward zero; strings by their leading
    // number; dates, binary values and empty values give 0.
    int32_t AsInt() const;
    int32_t GetInt() const;
    double AsDouble() const;
    double GetDouble() const;
    // The 64-bit number of type 20, else GetInt widened.
    int64_t GetInt64() const;
    bool IsTrue() const;
    // A date's copy, a string parsed as a date, else the empty date.
    CDateTime GetDate() const;
    // The value as text (decimals for floats, a date order code for dates,
    // "1"/"0" instead of "Истина"/"Ложь" when logicalAsDigit is set).
    void Format(CString& out, int decimals = 8, int dateOrder = 0, bool logicalAsDigit = false) const;
    // Bytes of the value: short 2 (low half), long and float 4, double 8,
    // date 8 (date word, time word), logical 1 (0 or 1), char and byte 1,
    // string its characters, binary a copy; other types none. GetRawBytes
    // gives the 4 slot bytes for 2, 3 and 4 and a logical's stored byte.
    CBinary GetBytes() const;
    CBinary GetRawBytes() const;

    // Ordering of the language (see the value rules): IsLess(x) is
    // x.IsGreater(*this).
    bool IsGreater(const CEvalValue& other) const;
    bool IsLess(const CEvalValue& other) const { return other.IsGreater(*this); }
    bool IsNotLess(const CEvalValue& other) const { return !IsLess(other); }
    bool IsNotGreater(const CEvalValue& other) const { return !IsGreater(other); }

    // In-place arithmetic (script/valuearith.cpp). Each follows a reference
    // in this value, keeps the type and leaves unlisted types unchanged;
    // integers wrap in 32 bits, char and byte keep 8 bits; a zero divisor
    // changes nothing.
    CEvalValue& AddInt(int32_t n);
    CEvalValue& AddDouble(double x);
    CEvalValue& MulInt(int32_t n);
    CEvalValue& MulDouble(double x);
    CEvalValue& DivInt(int32_t n);
    CEvalValue& DivDouble(double x);
    CEvalValue& OrInt(int32_t n);
    CEvalValue& AndInt(int32_t n);
    CEvalValue& XorInt(int32_t n);
    CEvalValue& AddDateTime(const CDateTime& interval);
    // A date becomes a long: the days from other to this date.
    CEvalValue& SubDateTime(const CDateTime& other);
    // The same by the type of another value (its reference followed).
    CEvalValue& AddValue(const CEvalValue& other);
    CEvalValue& SubValue(const CEvalValue& other);
    CEvalValue& MulValue(const CEvalValue& other);
    CEvalValue& DivValue(const CEvalValue& other);
    CEvalValue& OrValue(const CEvalValue& other);
    CEvalValue& AndValue(const CEvalValue& other);
    CEvalValue& XorValue(const CEvalValue& other);
    // Widens this value to the numeric type of other before -, * and /.
    CEvalValue& PromoteTo(const CEvalValue& other);
    CEvalValue operator/(int32_t n) const;
    CEvalValue operator^(const CEvalValue& other) const;

    // Byte image (script/valueimage.cpp): little-endian, 24 bytes of
    // header, the name and a zero byte, then the date words or a length
    // and the characters of a string or binary value.
    // Serialize: the image size without a destination; 0 for a null
    // destination pointer; else writes the image at *dest (the pointer is
    // not moved) and returns its size.
    static int32_t Serialize(const CEvalValue* value, uint8_t** dest = nullptr);
    // Reads an image of `length` bytes. False, with the value untouched,
    // for a missing value or image and for an image that ends before its
    // name, date or declared text does; bytes after the image are ignored.
    // `used`, when given, receives the image's size.
    static bool Deserialize(CEvalValue* value, const uint8_t* image, int32_t length, int32_t* used = nullptr);

    // Storage of the payload, for bindings of table and cursor fields. Valid
    // while the value keeps its type.
    int32_t* GetIntPtr() { return &m_value.i; }
    double* GetDoublePtr() { return &m_value.d; }
    uint8_t* GetLogicalPtr() { return &m_value.b; }
    CDateTime* GetDatePtr() { return &m_value.date; }

    CString* m_name = nullptr;
    int32_t m_type = kEvalEmpty;
    uint8_t m_byRef = 0;
    Payload m_value{};

private:
    void ClearPayload();
    CEvalValue& AssignDeep(const CEvalValue& other);
};

// Equality of the language, decided by a's type (see the value rules).
bool EvalValuesEqual(const CEvalValue* a, const CEvalValue* b);
inline bool EvalValuesDiffer(const CEvalValue* a, const CEvalValue* b)
{
    return !EvalValuesEqual(a, b);
}
// Not null, type 65 and holding a CBinary.
inline bool IsBinaryValue(const CEvalValue* value)
{
    return value != nullptr && value->IsBinary();
}
// One level of a type 100 reference, or the value itself; null for a
// reference without an instance (and for no value).
const CEvalValue* FollowEvalReference(const CEvalValue* value);
// For the logical operators: false when either is missing, empty or null, or
// when a is not numeric or logical; else the truth of both / either.
bool EvalValuesBothTrue(const CEvalValue* a, const CEvalValue* b);
bool EvalValuesEitherTrue(const CEvalValue* a, const CEvalValue* b);
// Free callback of value dictionaries: destroys and deletes the value.
void FreeEvalValue(CEvalValue* value);
// Letter of a type code for TYPE and JSON output ("U" for unknown codes).
const char* TypeCodeLetter(int32_t type);
