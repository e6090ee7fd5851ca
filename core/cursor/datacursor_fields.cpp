// Data cursor fields: the typed setters and readers of the current row,
// bound variables, and the field-name and value texts of INSERT exports.
//
// Setters convert to the field's kind:
//   char(n)   decimal digits (n '*' when too long), doubles with up to 30
//             significant digits, texts and date texts cut to n
//   int       integers, doubles truncated, the leading integer of a text, the
//             Julian day number of a date
//   float     numbers, texts read as decimal numbers ('.' or ','), Julian day
//             number + fraction of the day
//   datetime  date word of an integer, Julian day + fraction of a double,
//             texts parsed in the cursor's date order
//   logical   nonzero numbers, texts starting with 1 T Y Д И, dates with
//             both a date and a time of day; stored as 0xFF / 0
//   text      like char, uncut, in the blob file with the terminating zero
//   binary(n) the first bytes of the value's own bytes, or of hex text
//   longbinary the same, whole, in the blob file
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/binary.h"
#include "core/cursor/datacursor.h"
#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldbind.h"

namespace {

// Zero bytes that stand for the row at the end position.
const uint8_t kZeroRow[CDataCursor::kMaxFieldWidth + 1] = {};

// Whether the cursor keeps a value of the type in its blob file.
bool OutOfLine(int type)
{
    return FieldTraits(type).outOfLine;
}

// Up to 30 significant digits, with trailing zeros dropped by %g: 0.5 gives "0.5", while 0.1 gives
// "0.100000000000000005551115123126". The longest result, with sign, point and exponent, stays
// well under the 64 bytes.
CString DoubleText(double d)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.30g", d);
    // snprintf takes the decimal sign from the C locale, so a comma is turned back into a point to
    // keep the stored text the same under every locale.
    for (char* p = text; *p; ++p)
        if (*p == ',')
            *p = '.';
    return CString(text);
}

// The cursor's date texts: empty for the empty date.
CString DateText(const CDateTime& t, int order, char separator)
{
    return DateTimeToString(t.date, t.time, order, separator);
}

// The whole part is the Julian day number, the fraction is the time in milliseconds, cut and not
// rounded: 2451545.25 gives day 2451545 and 0.25 * 86400000 = 21600000 ms, which is 06:00. Values
// out of range return a default CDateTime.
CDateTime DateFromDouble(double d)
{
    CDateTime t;
    // Must come before the cast below, because converting a NaN or an out-of-range double to
    // int32_t is undefined. isfinite is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(d) || d < 0 || d >= 2147483647.0)
        return t;
    double whole = std::floor(d);
    t.date = JulianToDate(static_cast<int32_t>(whole));
    // A day number that converts to date 0 gets no time, so a fraction cannot produce a time of
    // day without a date.
    if (t.date != 0)
        t.time = static_cast<int32_t>((d - whole) * 86400000.0);
    return t;
}

// Reverse of DateFromDouble. The divisor is a double, so 21600000 ms adds 0.25; an integer
// division would lose the time of day. As the way back truncates, a round trip may come out a
// millisecond lower.
double DateToDouble(const CDateTime& t)
{
    return static_cast<double>(DateToJulian(t.date)) + t.time / 86400000.0;
}

// The length without the part before the start offset. WriteFieldFrom needs it because a bound
// CString may carry such an offset, which GetLength() still counts.
int TextLength(const CString& s)
{
    return s.GetLength() - s.GetStartOffset();
}

}  // namespace

// ---- Writing ----

uint8_t* CDataCursor::BeginWrite(int i)
{
    // The setters and WriteFieldFrom all get their target here. A null return means that nothing
    // was changed; otherwise the old value is already gone, and a caller that stops afterwards
    // leaves the field cleared.
    if (!ValidField(i))
        return nullptr;
    uint8_t* row = CurrentRow(true);
    if (!row)
        return nullptr;
    uint8_t* field = row + m_fields[i].offset;
    // Clearing first lets the callers copy just the bytes they have: "abc" in a char(8) is
    // followed by five zeros, where the readers stop. For a field in the blob file the zeros form
    // a reference of length 0, which reads as empty.
    std::memset(field, 0, static_cast<size_t>(m_fields[i].width));
    // A new key value may put the row out of its sorted place, so the order is marked as no longer
    // valid. This happens even when the value written equals the old one; the order arrays
    // themselves stay.
    if (i == m_orderKeyField)
        m_orderValid = 0;
    return field;
}

// The reference reaches the field only when Append succeeds. On failure the field keeps the zeros
// from BeginWrite and reads as empty, and the caller is not told. For texts n has to include the
// terminating zero.
void CDataCursor::WriteBlob(uint8_t* field, const void* data, uint32_t n)
{
    m_blobWork.offset = 0;
    m_blobWork.length = n;
    if (m_blobs.Append(m_blobWork, data))
        std::memcpy(field, &m_blobWork, sizeof m_blobWork);
}

// Returns true for an empty value and false for a length beyond an int or a failed read. In each
// of these cases out is released at length 0, so no partly read bytes are handed on.
bool CDataCursor::ReadBlob(const uint8_t* field, CBinary& out)
{
    CursorBlobRef ref;
    // Copied and not cast, since nothing here guarantees that the field's offset in the row is
    // aligned for the structure. The same holds for the numbers and dates copied with memcpy
    // below.
    std::memcpy(&ref, field, sizeof ref);
    if (ref.length == 0 || ref.length > INT32_MAX) {
        out.ReleaseBuffer(0);
        return ref.length == 0;
    }
    uint8_t* data = out.GetBufferSetLength(static_cast<int>(ref.length));
    if (!data || !m_blobs.Read(ref, data)) {
        out.ReleaseBuffer(0);
        return false;
    }
    return true;
}

// Like the other setters, this chooses the conversion by the field's kind, not the value's, and
// relies on BeginWrite for the padding. 12345 in a char(4) becomes "****", because cut digits
// would read as another number; in a char(8) it is followed by three zeros.
void CDataCursor::SetInt(int i, int32_t v)
{
    uint8_t* f = BeginWrite(i);
    if (!f)
        return;
    const int width = m_fields[i].width;
    const int type = m_fields[i].type;
    switch (FieldKindOf(type)) {
    case FieldKind::kText: {
        CString s = IntToString(v);
        if (OutOfLine(type))
            WriteBlob(f, s.GetText(), static_cast<uint32_t>(s.GetLength() + 1));
        else if (s.GetLength() > width)
            std::memset(f, '*', static_cast<size_t>(width));
        else
            std::memcpy(f, s.GetText(), static_cast<size_t>(s.GetLength()));
        break;
    }
    case FieldKind::kInt: std::memcpy(f, &v, 4); break;
    case FieldKind::kDouble: {
        double d = v;
        std::memcpy(f, &d, 8);
        break;
    }
    case FieldKind::kDateTime: std::memcpy(f, &v, 4); break;  // the date word, time 0
    case FieldKind::kLogical: f[0] = v != 0 ? 0xFF : 0; break;
    // The bytes are taken in memory order: a binary(2) keeps the first two of the four, a
    // binary(8) gets all four and then four zeros.
    case FieldKind::kBinary:
        if (OutOfLine(type))
            WriteBlob(f, &v, 4);
        else
            std::memcpy(f, &v, static_cast<size_t>(width < 4 ? width : 4));
        break;
    case FieldKind::kNone: break;
    }
}

void CDataCursor::SetDouble(int i, double d)
{
    uint8_t* f = BeginWrite(i);
    if (!f)
        return;
    const int width = m_fields[i].width;
    const int type = m_fields[i].type;
    switch (FieldKindOf(type)) {
    case FieldKind::kText: {
        CString s = DoubleText(d);
        if (OutOfLine(type)) {
            WriteBlob(f, s.GetText(), static_cast<uint32_t>(s.GetLength() + 1));
        } else {
            // Unlike in SetInt a text that is too long is cut, not replaced by '*': 1234.5 in a
            // char(5) is stored as "1234.".
            int n = s.GetLength() < width ? s.GetLength() : width;
            std::memcpy(f, s.GetText(), static_cast<size_t>(n));
        }
        break;
    }
    case FieldKind::kInt: {
        int32_t v = DoubleToInt(d);
        std::memcpy(f, &v, 4);
        break;
    }
    case FieldKind::kDouble: std::memcpy(f, &d, 8); break;
    case FieldKind::kDateTime: {
        CDateTime t = DateFromDouble(d);
        std::memcpy(f, &t, 8);
        break;
    }
    // NaN differs from 0 and so counts as true; negative zero equals 0 and counts as false.
    case FieldKind::kLogical: f[0] = d != 0 ? 0xFF : 0; break;
    case FieldKind::kBinary:
        if (OutOfLine(type))
            WriteBlob(f, &d, 8);
        else
            std::memcpy(f, &d, static_cast<size_t>(width < 8 ? width : 8));
        break;
    case FieldKind::kNone: break;
    }
}

// The text must not point into the field being written, because BeginWrite zeroes the field before
// the text is read.
void CDataCursor::SetText(int i, const char* s)
{
    uint8_t* f = BeginWrite(i);
    if (!f || !s)
        return;  // a null text leaves the field zeroed
    const int width = m_fields[i].width;
    const int type = m_fields[i].type;
    switch (FieldKindOf(type)) {
    // A text that fills the width is stored without a terminating zero: "abcd" takes all four
    // bytes of a char(4). Readers therefore have to limit their search for the end to the width.
    case FieldKind::kText:
        if (OutOfLine(type))
            WriteBlob(f, s, static_cast<uint32_t>(std::strlen(s) + 1));
        else
            std::memcpy(f, s, strnlen(s, static_cast<size_t>(width)));
        break;
    case FieldKind::kInt: {
        int32_t v = TextToInt(s);
        std::memcpy(f, &v, 4);
        break;
    }
    case FieldKind::kDouble: {
        double d = StrToDouble(s);
        std::memcpy(f, &d, 8);
        break;
    }
    case FieldKind::kDateTime: {
        CDateTime t;
        ParseDateTime(&t, s, m_dateOrder);
        std::memcpy(f, &t, 8);
        break;
    }
    case FieldKind::kLogical: f[0] = FieldTextIsTrue(s) ? 0xFF : 0; break;
    // Bytes beyond the width are dropped, so six bytes in a binary(4) keep the first four. Text
    // that yields no bytes leaves a binary(n) at the zeros from BeginWrite.
    case FieldKind::kBinary: {
        CBinary b;
        b.SetHex(s);
        if (OutOfLine(type))
            WriteBlob(f, b.GetData(), static_cast<uint32_t>(b.GetLength()));
        else if (b.GetLength() > 0)
            std::memcpy(f, b.GetData(), static_cast<size_t>(b.GetLength() < width ? b.GetLength() : width));
        break;
    }
    case FieldKind::kNone: break;
    }
}

void CDataCursor::SetDateTime(int i, const CDateTime& t)
{
    uint8_t* f = BeginWrite(i);
    if (!f)
        return;
    const int width = m_fields[i].width;
    const int type = m_fields[i].type;
    switch (FieldKindOf(type)) {
    case FieldKind::kText: {
        CString s = DateText(t, m_dateOrder, m_dateSeparator);
        if (OutOfLine(type)) {
            WriteBlob(f, s.GetText(), static_cast<uint32_t>(s.GetLength() + 1));
        } else {
            int n = s.GetLength() < width ? s.GetLength() : width;
            std::memcpy(f, s.GetText(), static_cast<size_t>(n));
        }
        break;
    }
    // This is the Julian day number, not the date word that SetInt expects for a datetime field.
    // To turn the number back into a date, pass it to SetDouble.
    case FieldKind::kInt: {
        int32_t v = DateToJulian(t.date);
        std::memcpy(f, &v, 4);
        break;
    }
    case FieldKind::kDouble: {
        double d = DateToDouble(t);
        std::memcpy(f, &d, 8);
        break;
    }
    // Stored as given; ReadFieldInto runs Validate() when the value is read back.
    case FieldKind::kDateTime: std::memcpy(f, &t, 8); break;
    // A date at midnight has time 0 and is therefore stored as false, although the date is set.
    case FieldKind::kLogical: f[0] = t.date != 0 && t.time != 0 ? 0xFF : 0; break;
    case FieldKind::kBinary:
        if (OutOfLine(type))
            WriteBlob(f, &t, 8);
        else
            std::memcpy(f, &t, static_cast<size_t>(width < 8 ? width : 8));
        break;
    case FieldKind::kNone: break;
    }
}

void CDataCursor::SetBinary(int i, const void* data, int n)
{
    // The kind is tested before BeginWrite, so that a call on a field of another kind leaves its
    // value and the order untouched.
    if (!ValidField(i) || FieldKindOf(m_fields[i].type) != FieldKind::kBinary)
        return;
    // From here on the old value is gone: null data or a length of 0 or less clears the field. The
    // data must not lie in the field itself.
    uint8_t* f = BeginWrite(i);
    if (!f || !data || n <= 0)
        return;
    if (OutOfLine(m_fields[i].type))
        WriteBlob(f, data, static_cast<uint32_t>(n));
    else
        std::memcpy(f, data, static_cast<size_t>(n < m_fields[i].width ? n : m_fields[i].width));
}

void CDataCursor::SetBinary(int i, const CBinary& b)
{
    SetBinary(i, b.GetData(), b.GetLength());
}

// Picks the setter by the value's type; that setter then converts to the field's kind. A string
// therefore reaches a binary field as hex text, while a binary value given to a non-binary field
// changes nothing.
void CDataCursor::SetValue(int i, const CEvalValue& v)
{
    switch (v.GetType()) {
    case kEvalShort:
    case kEvalLong: SetInt(i, v.m_value.i); break;
    // These types go through SetInt as numbers, so a text field receives decimal digits and not a
    // letter.
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte: SetInt(i, v.m_value.b); break;
    case kEvalFloat: SetDouble(i, v.m_value.f); break;
    case kEvalDouble: SetDouble(i, v.m_value.d); break;
    case kEvalDate:
        if (v.IsDate())
            SetDateTime(i, v.m_value.date);
        break;
    // IsString() has to hold before m_value.str is followed. When it does not, the field keeps its
    // value, as no setter and hence no BeginWrite has run.
    case kEvalString:
        if (v.IsString())
            SetText(i, v.m_value.str->GetText());
        break;
    case kEvalBinary:
        if (v.IsBinary())
            SetBinary(i, *v.m_value.bin);
        break;
    default: break;  // other kinds leave the field as it is
    }
}

// ---- Reading ----

// The field's bytes in the current row; zero bytes at the end position.
void CDataCursor::ReadFieldInto(int i, void* variable)
{
    // The caller must pass a variable that fits the field's kind, as the pointer is cast
    // unchecked: CString, CBinary, CDateTime, int32_t, double, or one byte for a logical. No
    // conversion takes place.
    if (!ValidField(i) || !variable)
        return;
    const CursorFieldDescriptor& d = m_fields[i];
    uint8_t* row = CurrentRow(false);
    // The zero bytes are used from their start, without the field's offset, so they need to cover
    // just one field and not a whole row. They read as an empty text, 0 or false, but a binary(n)
    // still yields n zero bytes.
    const uint8_t* f = row ? row + d.offset : kZeroRow;
    switch (FieldKindOf(d.type)) {
    case FieldKind::kText: {
        auto* s = static_cast<CString*>(variable);
        s->ResetStart();
        if (!OutOfLine(d.type)) {
            s->AssignBytes(reinterpret_cast<const char*>(f),
                           static_cast<int>(strnlen(reinterpret_cast<const char*>(f), static_cast<size_t>(d.width))));
            break;
        }
        CursorBlobRef ref;
        std::memcpy(&ref, f, sizeof ref);
        if (ref.length == 0 || ref.length > INT32_MAX) {
            s->Empty();
            break;
        }
        char* buffer = s->GetBufferSetLength(static_cast<int>(ref.length));
        if (!buffer || !m_blobs.Read(ref, buffer)) {
            s->Empty();
            break;
        }
        // The stored length counts the terminating zero: "abc" is kept with length 4, read into a
        // buffer of 4 and released at 3.
        s->ReleaseBuffer(static_cast<int>(strnlen(buffer, ref.length)));
        break;
    }
    // A binary(n) comes back at its full width with the padding: three bytes written to a
    // binary(5) are read as five. A long binary keeps its exact length, and a failed read leaves
    // it empty.
    case FieldKind::kBinary:
        if (OutOfLine(d.type))
            ReadBlob(f, *static_cast<CBinary*>(variable));
        else
            static_cast<CBinary*>(variable)->Assign(f, d.width);
        break;
    case FieldKind::kDateTime: {
        CDateTime t;
        std::memcpy(&t, f, 8);
        // Works on the local copy, so the bytes in the row stay as they are.
        t.Validate();
        *static_cast<CDateTime*>(variable) = t;
        break;
    }
    case FieldKind::kInt: std::memcpy(variable, f, 4); break;
    case FieldKind::kDouble: std::memcpy(variable, f, 8); break;
    case FieldKind::kLogical: std::memcpy(variable, f, 1); break;
    case FieldKind::kNone: break;
    }
}

// Counterpart of ReadFieldInto with the same variable types and no conversion. A null variable is
// turned away before BeginWrite and so leaves the field as it is, whereas an empty text or binary
// clears it.
void CDataCursor::WriteFieldFrom(int i, const void* variable)
{
    if (!ValidField(i) || !variable)
        return;
    uint8_t* f = BeginWrite(i);
    if (!f)
        return;
    const CursorFieldDescriptor& d = m_fields[i];
    switch (FieldKindOf(d.type)) {
    case FieldKind::kText: {
        auto* s = static_cast<const CString*>(variable);
        const int n = TextLength(*s);
        if (OutOfLine(d.type))
            WriteBlob(f, s->GetText(), static_cast<uint32_t>(n + 1));
        else
            std::memcpy(f, s->GetText(), static_cast<size_t>(n < d.width ? n : d.width));
        break;
    }
    case FieldKind::kBinary: {
        auto* b = static_cast<const CBinary*>(variable);
        const int n = b->GetLength();
        if (OutOfLine(d.type))
            WriteBlob(f, b->GetData(), static_cast<uint32_t>(n));
        else if (n > 0)
            std::memcpy(f, b->GetData(), static_cast<size_t>(n < d.width ? n : d.width));
        break;
    }
    case FieldKind::kDateTime: {
        // A copy is validated, because the caller's variable is const and must not change.
        CDateTime t = *static_cast<const CDateTime*>(variable);
        t.Validate();
        std::memcpy(f, &t, 8);
        break;
    }
    case FieldKind::kInt: std::memcpy(f, variable, 4); break;
    case FieldKind::kDouble: std::memcpy(f, variable, 8); break;
    // Any nonzero byte is stored as 0xFF, so the field holds one form of true whatever the
    // variable contains.
    case FieldKind::kLogical: f[0] = *static_cast<const uint8_t*>(variable) != 0 ? 0xFF : 0; break;
    case FieldKind::kNone: break;
    }
}

// An invalid index leaves out cleared. Texts, binaries and dates go through ReadFieldInto and a
// temporary of their own type.
void CDataCursor::GetFieldValue(int i, CEvalValue& out)
{
    out.Clear();
    if (!ValidField(i))
        return;
    const CursorFieldDescriptor& d = m_fields[i];
    const FieldKind kind = FieldKindOf(d.type);
    // Numbers and logicals straight from the row: every name a script reads
    // from its current table comes this way.
    if (kind == FieldKind::kInt || kind == FieldKind::kDouble || kind == FieldKind::kLogical) {
        const uint8_t* row = CurrentRow(false);
        const uint8_t* f = row ? row + d.offset : kZeroRow;
        if (kind == FieldKind::kInt) {
            int32_t v;
            std::memcpy(&v, f, 4);
            out.SetInt(v);
        } else if (kind == FieldKind::kDouble) {
            double v;
            std::memcpy(&v, f, 8);
            out.SetDouble(v);
        } else {
            out.SetLogical(f[0] != 0);
        }
        return;
    }
    switch (kind) {
    case FieldKind::kText: {
        CString s;
        ReadFieldInto(i, &s);
        out.SetCString(s);
        break;
    }
    case FieldKind::kBinary: {
        CBinary b;
        ReadFieldInto(i, &b);
        out.SetBinary(b);
        break;
    }
    case FieldKind::kDateTime: {
        CDateTime t;
        ReadFieldInto(i, &t);
        out.SetDate(t);
        break;
    }
    case FieldKind::kInt: {
        int32_t v = 0;
        ReadFieldInto(i, &v);
        out.SetInt(v);
        break;
    }
    case FieldKind::kDouble: {
        double d = 0;
        ReadFieldInto(i, &d);
        out.SetDouble(d);
        break;
    }
    case FieldKind::kLogical: {
        uint8_t b = 0;
        ReadFieldInto(i, &b);
        out.SetLogical(b != 0);
        break;
    }
    case FieldKind::kNone: break;
    }
}

// A field of the same kind is read directly, others go through GetFieldValue and the conversions
// of CEvalValue, which are separate from those of the setters above. GetDouble, GetText and
// GetDateTime follow the same pattern.
int32_t CDataCursor::GetInt(int i)
{
    if (FieldKindOf(GetFieldType(i)) == FieldKind::kInt) {
        int32_t v = 0;
        ReadFieldInto(i, &v);
        return v;
    }
    CEvalValue v;
    GetFieldValue(i, v);
    return v.GetInt();
}

double CDataCursor::GetDouble(int i)
{
    if (FieldKindOf(GetFieldType(i)) == FieldKind::kDouble) {
        double d = 0;
        ReadFieldInto(i, &d);
        return d;
    }
    CEvalValue v;
    GetFieldValue(i, v);
    return v.GetDouble();
}

CString CDataCursor::GetText(int i)
{
    CString s;
    if (FieldKindOf(GetFieldType(i)) == FieldKind::kText) {
        ReadFieldInto(i, &s);
        return s;
    }
    CEvalValue v;
    GetFieldValue(i, v);
    v.Format(s, 8, m_dateOrder, true);
    return s;
}

CDateTime CDataCursor::GetDateTime(int i)
{
    CDateTime t;
    if (FieldKindOf(GetFieldType(i)) == FieldKind::kDateTime) {
        ReadFieldInto(i, &t);
        return t;
    }
    CEvalValue v;
    GetFieldValue(i, v);
    return v.GetDate();
}

// Truth is decided by CEvalValue::IsTrue() for every kind of field, not by FieldTextIsTrue as in
// SetText.
bool CDataCursor::GetLogical(int i)
{
    CEvalValue v;
    GetFieldValue(i, v);
    return v.IsTrue();
}

// There is no conversion here: a field of another kind gives an empty result.
CBinary CDataCursor::GetBinary(int i)
{
    CBinary b;
    if (FieldKindOf(GetFieldType(i)) == FieldKind::kBinary)
        ReadFieldInto(i, &b);
    return b;
}

// ---- Variables ----

void* CDataCursor::SetFieldVariable(int i, void* variable, bool copy)
{
    // The cursor keeps the bare pointer and does not own it, so the variable must outlive the
    // binding and fit the field's kind. A null variable unbinds. The previous pointer is returned
    // so that a caller can put it back; null may also mean that nothing was bound.
    if (!ValidField(i) || !m_variables)
        return nullptr;
    void* previous = m_variables[i];
    m_variables[i] = variable;
    if (copy && variable)
        ReadFieldInto(i, variable);
    return previous;
}

// The storage is prepared for the field's kind, which is what ReadFieldInto and WriteFieldFrom
// demand. The value must stay alive as long as the binding and should not change its type
// meanwhile.
void* CDataCursor::BindField(int i, CEvalValue* value, bool copy)
{
    if (!ValidField(i) || !m_variables || !value)
        return nullptr;
    return SetFieldVariable(i, BindFieldStorage(*value, FieldKindOf(m_fields[i].type)), copy);
}

// Forgets the pointers without freeing or altering the variables.
void CDataCursor::UnbindAll()
{
    if (!m_variables)
        return;
    for (int i = 0; i < m_fieldCount; ++i)
        m_variables[i] = nullptr;
}

void CDataCursor::CopyFieldToVariable(int i)
{
    if (ValidField(i) && m_variables && m_variables[i])
        ReadFieldInto(i, m_variables[i]);
}

void CDataCursor::CopyFieldsToVariables()
{
    for (int i = 0; i < m_fieldCount; ++i)
        CopyFieldToVariable(i);
}

void CDataCursor::CopyVariableToField(int i)
{
    if (ValidField(i) && m_variables && m_variables[i])
        WriteFieldFrom(i, m_variables[i]);
}

// Fields without a variable are skipped and keep their values. Each bound field is rewritten even
// if unchanged, so a bound key field marks the order as not valid.
void CDataCursor::CopyVariablesToFields()
{
    for (int i = 0; i < m_fieldCount; ++i)
        CopyVariableToField(i);
}

// The variables are written to the current row, so this relies on AppendBlank() having made the
// new row current. Without copy the row stays as AppendBlank() left it.
bool CDataCursor::AppendWithVariables(bool copy)
{
    if (!AppendBlank())
        return false;
    if (copy)
        CopyVariablesToFields();
    return true;
}

// ---- Field lists and value texts ----

void CDataCursor::SetIncludeList(const char* list)
{
    m_includeList = list;
}

void CDataCursor::SetExcludeList(const char* list)
{
    m_excludeList = list;
}

// A blank list sets no limit, and exclusion wins over inclusion: with the fields id, name and
// note, the include list "id name" and the exclude list "name" let only id pass.
bool CDataCursor::FieldPassesLists(int i) const
{
    if (!ValidField(i))
        return false;
    CString name(m_fields[i].name);
    if (!m_excludeList.IsBlank() && name.FindInList(' ', m_excludeList, true) >= 0)
        return false;
    if (!m_includeList.IsBlank() && name.FindInList(' ', m_includeList, true) < 0)
        return false;
    return true;
}

// Walks the fields in the same order and with the same filter as GetValuesText, so that names and
// values match one to one as long as the lists do not change between the two calls.
CString CDataCursor::GetFieldNamesText() const
{
    CString out;
    for (int i = 0; i < m_fieldCount; ++i) {
        if (!FieldPassesLists(i))
            continue;
        if (!out.IsEmpty())
            out += ",";
        out += m_fields[i].name;
    }
    return out;
}

CString CDataCursor::GetValuesText(bool withNames)
{
    CString out;
    bool first = true;
    for (int i = 0; i < m_fieldCount; ++i) {
        if (!FieldPassesLists(i))
            continue;
        if (!first)
            out += ",";
        first = false;
        if (withNames) {
            out += m_fields[i].name;
            out += "=";
        }
        switch (FieldKindOf(m_fields[i].type)) {
        case FieldKind::kInt: out += IntToString(GetInt(i)); break;
        // The point is fixed, because a decimal comma would read as a separator between two
        // values.
        case FieldKind::kDouble: out += FixedToString(GetDouble(i), 8, '.'); break;
        case FieldKind::kDateTime: {
            // Four-digit years, so that no server moves a date to another century.
            CDateTime t = GetDateTime(i);
            // The order and separator are fixed too, so the output does not depend on the cursor's
            // own date settings. An empty date gives ''.
            out += "'" + DateTimeToString(t.date, t.time, 4, '.') + "'";
            break;
        }
        case FieldKind::kLogical: {
            uint8_t b = 0;
            ReadFieldInto(i, &b);
            out += b != 0 ? "1" : "0";
            break;
        }
        // Escaped before the quotes are added, since a quote within the text would otherwise end
        // the literal early.
        case FieldKind::kText: out += "'" + SqlEscapeText(GetText(i)) + "'"; break;
        case FieldKind::kBinary: {
            CBinary b = GetBinary(i);
            // The bare "0x" concerns long binaries, as a binary(n) yields its n bytes even when
            // they are all zero.
            out += b.GetLength() > 0 ? BytesToHexString(b.GetData(), b.GetLength()) : CString("0x");
            break;
        }
        // A placeholder keeps the number of values equal to the number of names.
        case FieldKind::kNone: out += "''"; break;
        }
    }
    return out;
}
