// CRecord: descriptors, value buffers, bindings, packing and unpacking.
#include "core/tables/record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldbind.h"
#include "platform/kernel/odbc.h"

// Holds one table row as an array of typed fields, each with a descriptor, an owned value buffer
// and an optional pointer to a variable of the caller. A row to be read goes into the buffer that
// GetImage supplies, Unpack splits it into values, and CopyAllToVariables hands them to the bound
// variables. Writing runs the other way: CopyAllFromVariables, then GetImage packs the values
// behind a one-byte deleted mark. Neither GetImage nor Unpack touches the variables on success, so
// the caller must make those copy calls. Setters convert to the field's own type, and the SQL
// lists are built from the values, not from the variables.
CG_IMPLEMENT_DYNAMIC(CRecord, CObject)

void TableFieldDescriptor::Init()
{
    // The count is that of the whole descriptor, not of the name alone, so the clearing runs on
    // past the name.
    std::memset(name, 0, kFieldDescriptorSize);
    length = kFieldDescriptorSize;
}

namespace {

bool IsTableTextType(int type)
{
    return TableFieldKind(type) == FieldKind::kText;
}

// Copying the bytes lets p have any alignment; in a packed image a number can start at any offset.
int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

CRecord::CRecord()
{
    // The locale's order and separator are kept in the record and used when dates are converted to
    // and from text.
    m_dateOrder = GetLocaleDateOrder(&m_dateSeparator);
    if (!m_dateSeparator)
        m_dateSeparator = '.';
}

CRecord::~CRecord()
{
    FreeFields();
    std::free(m_buffer);
    std::free(m_excludeList);
    std::free(m_includeList);
}

// Frees the values and the array of bindings, but not the variables the bindings point to. The
// image buffer and the name lists survive, so the destructor and Assign deal with the buffer
// themselves.
void CRecord::FreeFields()
{
    for (int i = 0; i < m_fieldCount; ++i)
        std::free(m_values[i]);
    std::free(m_values);
    std::free(m_bindings);
    std::free(m_valueCapacity);
    std::free(m_descriptors);
    m_values = nullptr;
    m_bindings = nullptr;
    m_valueCapacity = nullptr;
    m_descriptors = nullptr;
    m_fieldCount = 0;
    m_imageLength = 0;
    m_deleted = false;
}

// Drops the old fields, values and bindings first, so variables must be bound again afterwards.
// Zero is a valid count and leaves an empty record; a negative count also empties it but returns
// false.
bool CRecord::SetFieldCount(int n)
{
    FreeFields();
    if (n <= 0)
        return n == 0;
    // The zeroed arrays matter: a null value with capacity 0 is what ReserveValue expects of a
    // field that has no buffer yet.
    m_values = static_cast<uint8_t**>(std::calloc(n, sizeof(uint8_t*)));
    m_bindings = static_cast<void**>(std::calloc(n, sizeof(void*)));
    m_valueCapacity = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    m_descriptors = static_cast<TableFieldDescriptor*>(std::calloc(n, sizeof(TableFieldDescriptor)));
    if (!m_values || !m_bindings || !m_valueCapacity || !m_descriptors) {
        m_fieldCount = n;  // so that FreeFields frees what was allocated
        FreeFields();
        return false;
    }
    m_fieldCount = n;
    for (int i = 0; i < n; ++i)
        m_descriptors[i].Init();
    return true;
}

// A result of 0 tells callers that the size must be measured from the value, as for text and
// binary, or that the type has no value.
int CRecord::FixedValueSize(int type)
{
    return FieldTraits(type).fixedSize;
}

// Besides copying the descriptor, this reserves the smallest buffer for the type. The setters
// write numbers, dates and logicals straight into m_values without a null check, so they depend on
// this call having succeeded.
bool CRecord::SetFieldDescriptor(const void* descriptor138, int i)
{
    if (!ValidIndex(i) || !descriptor138)
        return false;
    std::memcpy(m_descriptors[i].Bytes(), descriptor138, kFieldDescriptorSize);
    m_descriptors[i].length = kFieldDescriptorSize;
    // The copied name may fill its whole array, so the last byte is forced to 0 for the string
    // loops that read it.
    m_descriptors[i].name[kFieldNameSize - 1] = 0;
    int type = m_descriptors[i].type;
    int n = FixedValueSize(type);
    // An empty binary value is just its 4-byte length, and an empty text is just its NUL, hence 4
    // and 1.
    if (TableFieldKind(type) == FieldKind::kBinary)
        n = 4;
    else if (n == 0)
        n = 1;
    return ReserveValue(i, n);
}

// The array must not be this record's own descriptors, because SetFieldCount frees those before
// the copying starts. A failure part of the way leaves the record with n fields, of which only the
// first ones are set up.
bool CRecord::SetDescriptors(const TableFieldDescriptor* array, int n)
{
    if (!SetFieldCount(n))
        return false;
    for (int i = 0; i < n; ++i)
        if (!SetFieldDescriptor(array[i].Bytes(), i))
            return false;
    return true;
}

// The pointer is good until the fields are next freed. Changing the type through it does not
// resize the value buffer; SetFieldDescriptor does both.
TableFieldDescriptor* CRecord::GetFieldInfo(int i) const
{
    return ValidIndex(i) ? &m_descriptors[i] : nullptr;
}

int CRecord::GetFieldType(int i) const
{
    return ValidIndex(i) ? m_descriptors[i].type : 0;
}

// Ignores case and returns the first match, so a later field of the same name can't be found this
// way.
int CRecord::FindField(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < m_fieldCount; ++i) {
        const char* a = m_descriptors[i].name;
        const char* b = name;
        while (*a && *b && SameCharNoCase(static_cast<unsigned char>(*a), static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        // Both strings must end together, otherwise "ID" would match "IDX".
        if (!*a && !*b)
            return i;
    }
    return -1;
}

// Gives the bytes the value takes in an image, not its capacity. Text counts its NUL and binary
// its 4-byte length, so "abc" gives 4 and three binary bytes give 7.
int CRecord::GetValueSize(int i) const
{
    if (!ValidIndex(i))
        return 0;
    int type = m_descriptors[i].type;
    int fixed = FixedValueSize(type);
    if (fixed)
        return fixed;
    const uint8_t* v = m_values[i];
    int cap = m_valueCapacity[i];
    if (!v || cap <= 0)
        return 0;
    // The search stops at cap - 1, so the result never exceeds cap even if no NUL is found.
    if (IsTableTextType(type))
        return static_cast<int>(strnlen(reinterpret_cast<const char*>(v), cap - 1)) + 1;
    if (TableFieldKind(type) == FieldKind::kBinary) {
        if (cap < 4)
            return 0;
        int32_t n = ReadInt32(v);
        if (n < 0)
            n = 0;
        // The stored length is held to what the buffer can contain: with a capacity of 10 and a
        // stored length of 20, n becomes 6 and the result 10.
        if (n > cap - 4)
            n = cap - 4;
        return n + 4;
    }
    return 0;
}

// Buffers only grow here, and the old contents are kept. Growth may move the block, so pointers
// obtained earlier must be fetched again. If realloc fails, the old block and capacity remain
// valid.
bool CRecord::ReserveValue(int i, int n)
{
    if (!ValidIndex(i) || n < 0)
        return false;
    if (n <= m_valueCapacity[i])
        return true;
    // Texts keep one spare byte so that a NUL always fits.
    auto* p = static_cast<uint8_t*>(std::realloc(m_values[i], static_cast<size_t>(n) + 1));
    if (!p)
        return false;
    // Clearing starts at the old spare byte. Growing from 4 to 10 allocates 11 bytes and zeroes
    // the 7 at offsets 4 to 10; the spare byte is not counted in the capacity.
    std::memset(p + m_valueCapacity[i], 0, static_cast<size_t>(n + 1 - m_valueCapacity[i]));
    m_values[i] = p;
    m_valueCapacity[i] = n;
    return true;
}

uint8_t* CRecord::GetValueBuffer(int i, int n)
{
    if (!ValidIndex(i))
        return nullptr;
    // A negative n asks for the buffer at its present size.
    if (n < 0)
        n = GetValueSize(i);
    if (!ReserveValue(i, n))
        return nullptr;
    return m_values[i];
}

// Stores a 4-byte length followed by the data. With null data the length is still set, and the
// bytes after it stay as they were.
bool CRecord::SetBinaryBytes(int i, const void* data, int n)
{
    if (n < 0)
        n = 0;
    // Leaves room for the 4 length bytes and the spare byte that ReserveValue adds, so that n + 5
    // still fits an int.
    if (n > INT32_MAX - 5)
        return false;
    uint8_t* v = GetValueBuffer(i, n + 4);
    if (!v)
        return false;
    std::memcpy(v, &n, 4);
    if (n && data)
        std::memcpy(v + 4, data, n);
    return true;
}

// For a field that isn't text, the string is parsed and passed to the setter for that type. Those
// setters call back here only for text fields, so the mutual calls end after one step.
bool CRecord::SetText(int i, const char* text)
{
    if (!ValidIndex(i))
        return false;
    if (!text)
        text = "";
    int type = m_descriptors[i].type;
    if (IsTableTextType(type)) {
        int n = static_cast<int>(std::strlen(text));
        uint8_t* v = GetValueBuffer(i, n + 1);
        if (!v)
            return false;
        std::memcpy(v, text, static_cast<size_t>(n) + 1);
        return true;
    }
    switch (TableFieldKind(type)) {
    case FieldKind::kInt: return SetInt(i, TextToInt(text));
    case FieldKind::kDouble: return SetDouble(i, StrToDouble(text));
    case FieldKind::kDateTime: {
        CDateTime value;
        ParseDateTime(&value, text, m_dateOrder);
        return SetDateTime(i, value);
    }
    case FieldKind::kLogical: m_values[i][0] = FieldTextIsTrue(text) ? 1 : 0; return true;
    case FieldKind::kBinary: {
        // Text given to a binary field is stored as the 4 bytes of the parsed integer, not as its
        // characters.
        int32_t n = TextToInt(text);
        return SetBinaryBytes(i, &n, 4);
    }
    default: return false;
    }
}

bool CRecord::SetInt(int i, int32_t n)
{
    if (!ValidIndex(i))
        return false;
    int type = m_descriptors[i].type;
    if (IsTableTextType(type))
        return SetText(i, IntToString(n));
    uint8_t* v = m_values[i];
    switch (TableFieldKind(type)) {
    case FieldKind::kInt: std::memcpy(v, &n, 4); return true;
    case FieldKind::kDouble: {
        double x = n;
        std::memcpy(v, &x, 8);
        return true;
    }
    case FieldKind::kDateTime: std::memcpy(v, &n, 4); return true;  // the date word; time unchanged
    case FieldKind::kLogical: v[0] = n != 0; return true;
    case FieldKind::kBinary: return SetBinaryBytes(i, &n, 4);
    default: return false;
    }
}

bool CRecord::SetDouble(int i, double x)
{
    if (!ValidIndex(i))
        return false;
    int type = m_descriptors[i].type;
    if (IsTableTextType(type)) {
        char text[64];
        // Thirty significant digits are more than a double needs to be read back exactly, and the
        // result fits well within 64 bytes.
        std::snprintf(text, sizeof text, "%.30g", x);
        // snprintf uses the decimal sign of the C locale; a comma becomes a point so the stored
        // text doesn't depend on it.
        for (char* p = text; *p; ++p)
            if (*p == ',')
                *p = '.';
        return SetText(i, text);
    }
    uint8_t* v = m_values[i];
    switch (TableFieldKind(type)) {
    case FieldKind::kInt: {
        int32_t n = DoubleToInt(x);
        std::memcpy(v, &n, 4);
        return true;
    }
    case FieldKind::kDouble: std::memcpy(v, &x, 8); return true;
    case FieldKind::kDateTime: {
        // Julian day number plus the fraction of the day.
        CDateTime value;
        // The upper bound keeps the cast to int32_t in range; NaN, infinities and negative numbers
        // skip the conversion and store the value as constructed.
        if (std::isfinite(x) && x >= 0 && x < 2147483647.0) {
            double whole = std::floor(x);
            value.date = JulianToDate(static_cast<int32_t>(whole));
            // The fraction is scaled to milliseconds and truncated: 2460000.25 gives day 2460000
            // and 0.25 * 86400000 = 21600000, which is six hours.
            value.time = static_cast<int32_t>((x - whole) * 86400000.0);
            // If the day has no date, its time is dropped too, so that no time stands without a
            // date.
            if (!value.date)
                value.time = 0;
        }
        std::memcpy(v, &value, 8);
        return true;
    }
    case FieldKind::kLogical: v[0] = x != 0; return true;
    case FieldKind::kBinary: return SetBinaryBytes(i, &x, 8);
    default: return false;
    }
}

bool CRecord::SetDateTime(int i, const CDateTime& value)
{
    if (!ValidIndex(i))
        return false;
    int type = m_descriptors[i].type;
    if (IsTableTextType(type))
        return SetText(i, DateTimeToString(value.date, value.time, m_dateOrder, m_dateSeparator));
    uint8_t* v = m_values[i];
    switch (TableFieldKind(type)) {
    // Integer, double and binary fields take only the date word; the time is lost.
    case FieldKind::kInt: std::memcpy(v, &value.date, 4); return true;
    case FieldKind::kDouble: {
        double x = value.date;
        std::memcpy(v, &x, 8);
        return true;
    }
    case FieldKind::kDateTime: std::memcpy(v, &value, 8); return true;
    case FieldKind::kLogical: v[0] = value.date != 0 && value.time != 0; return true;
    case FieldKind::kBinary: return SetBinaryBytes(i, &value.date, 4);
    default: return false;
    }
}

bool CRecord::SetTimestamp(int i, const tagTIMESTAMP_STRUCT& ts)
{
    CDateTime value;
    value.FromTimestamp(ts);
    return SetDateTime(i, value);
}

bool CRecord::SetBinary(int i, const CBinary& data)
{
    if (!ValidIndex(i) || TableFieldKind(m_descriptors[i].type) != FieldKind::kBinary)
        return false;
    return SetBinaryBytes(i, data.GetData(), data.GetLength());
}

// Picks the setter by the type of the value; that setter then converts to the type of the field.
// Types not listed return false and leave the field alone.
bool CRecord::SetFromValue(int i, const CEvalValue& value)
{
    switch (value.m_type) {
    case kEvalShort:
    case kEvalLong:
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte: return SetInt(i, value.GetInt());
    case kEvalFloat:
    case kEvalDouble: return SetDouble(i, value.GetDouble());
    case kEvalDate: return SetDateTime(i, value.GetDate());
    case kEvalString: {
        CString text;
        value.Format(text, 8);
        return SetText(i, text);
    }
    // IsBinary is tested first because the bin pointer is dereferenced to make the argument.
    case kEvalBinary: return value.IsBinary() && SetBinary(i, *value.m_value.bin);
    default: return false;
    }
}

// The record does not own the variable, which must outlive the binding. It must also match the
// field: a CString for text, a CBinary for binary, one byte for a logical, and otherwise as many
// bytes as the type's fixed size. The former pointer is returned so that a caller can restore it.
void* CRecord::SetVariablePointer(int i, void* pointer)
{
    if (!ValidIndex(i))
        return nullptr;
    void* old = m_bindings[i];
    m_bindings[i] = pointer;
    return old;
}

void* CRecord::GetVariablePointer(int i) const
{
    return ValidIndex(i) ? m_bindings[i] : nullptr;
}

// A null value removes the binding. As with SetVariablePointer, the result is the previous
// pointer, so null may mean a bad index or simply no earlier binding.
void* CRecord::BindValue(int i, CEvalValue* value)
{
    if (!ValidIndex(i))
        return nullptr;
    void* storage = value ? BindFieldStorage(*value, TableFieldKind(m_descriptors[i].type)) : nullptr;
    return SetVariablePointer(i, storage);
}

void CRecord::UnbindAll()
{
    for (int i = 0; i < m_fieldCount; ++i)
        m_bindings[i] = nullptr;
}

void CRecord::CopyToVariable(int i)
{
    if (!ValidIndex(i) || !m_bindings[i] || !m_values[i])
        return;
    void* var = m_bindings[i];
    const uint8_t* v = m_values[i];
    int type = m_descriptors[i].type;
    if (IsTableTextType(type)) {
        const int n = GetValueSize(i);
        // The measured size includes the NUL, which is not part of the string.
        static_cast<CString*>(var)->SetString(reinterpret_cast<const char*>(v), n > 0 ? n - 1 : 0);
    } else if (TableFieldKind(type) == FieldKind::kBinary) {
        int n = GetValueSize(i) - 4;
        static_cast<CBinary*>(var)->Assign(v + 4, n > 0 ? n : 0);
    } else if (TableFieldKind(type) == FieldKind::kLogical) {
        *static_cast<uint8_t*>(var) = v[0] != 0;
    } else if (int n = FixedValueSize(type)) {
        std::memcpy(var, v, n);
    }
}

void CRecord::CopyAllToVariables()
{
    for (int i = 0; i < m_fieldCount; ++i)
        CopyToVariable(i);
}

void CRecord::CopyFromVariable(int i)
{
    if (!ValidIndex(i) || !m_bindings[i])
        return;
    const void* var = m_bindings[i];
    int type = m_descriptors[i].type;
    if (IsTableTextType(type)) {
        // Going through SetText grows the buffer when the variable's string has become longer.
        SetText(i, static_cast<const CString*>(var)->GetText());
    } else if (TableFieldKind(type) == FieldKind::kBinary) {
        const auto* b = static_cast<const CBinary*>(var);
        SetBinaryBytes(i, b->GetData(), b->GetLength());
    } else if (TableFieldKind(type) == FieldKind::kLogical) {
        if (uint8_t* v = GetValueBuffer(i, 1))
            v[0] = *static_cast<const uint8_t*>(var) != 0;
    } else if (int n = FixedValueSize(type)) {
        if (uint8_t* v = GetValueBuffer(i, n))
            std::memcpy(v, var, n);
    }
}

void CRecord::CopyAllFromVariables()
{
    for (int i = 0; i < m_fieldCount; ++i)
        CopyFromVariable(i);
}

void CRecord::ClearValues()
{
    // Only the used bytes are zeroed, which is enough: a text then starts with a NUL and a binary
    // value has length 0.
    for (int i = 0; i < m_fieldCount; ++i)
        if (m_values[i])
            std::memset(m_values[i], 0, GetValueSize(i));
    if (m_buffer)
        std::memset(m_buffer, 0, m_bufferCapacity);
    m_deleted = false;
    // Bound variables are overwritten with the empty values as well; use ClearUnboundValues to
    // leave them alone.
    CopyAllToVariables();
}

// Keeps the values of bound fields and the variables themselves. The image buffer and the deleted
// mark are reset for the whole record.
void CRecord::ClearUnboundValues()
{
    for (int i = 0; i < m_fieldCount; ++i)
        if (m_values[i] && !m_bindings[i])
            std::memset(m_values[i], 0, m_valueCapacity[i]);
    if (m_buffer)
        std::memset(m_buffer, 0, m_bufferCapacity);
    m_deleted = false;
}

// For reading, length is an input: the buffer is made large enough and returned for the caller to
// fill before Unpack. For writing, length is an output and the values are packed. The record owns
// the buffer, and a later call may move it.
uint8_t* CRecord::GetImage(bool forReading, int& length)
{
    // Each value is measured once (a text's size is its length).
    constexpr int kSizesOnStack = 64;
    int sizesOnStack[kSizesOnStack];
    std::vector<int> sizesOnHeap;
    int* sizes = sizesOnStack;
    if (!forReading) {
        if (m_fieldCount > kSizesOnStack) {
            sizesOnHeap.resize(static_cast<size_t>(m_fieldCount));
            sizes = sizesOnHeap.data();
        }
        // One byte for the deleted mark, then the fields without padding. An integer and the text
        // "abc" give 1 + 4 + 4 = 9.
        length = 1;
        for (int i = 0; i < m_fieldCount; ++i) {
            sizes[i] = GetValueSize(i);
            // A field with no size still takes one 0 byte, and Unpack steps over it in the same
            // way.
            length += sizes[i] ? sizes[i] : 1;
        }
    }
    if (length < 0)
        return nullptr;
    // One byte beyond the image is kept in the buffer, and newly gained space is zeroed.
    if (length + 1 > m_bufferCapacity) {
        auto* p = static_cast<uint8_t*>(std::realloc(m_buffer, static_cast<size_t>(length) + 1));
        if (!p)
            return nullptr;
        std::memset(p + m_bufferCapacity, 0, static_cast<size_t>(length + 1 - m_bufferCapacity));
        m_buffer = p;
        m_bufferCapacity = length + 1;
    }
    if (forReading)
        return m_buffer;
    uint8_t* p = m_buffer;
    *p++ = m_deleted ? '*' : ' ';
    for (int i = 0; i < m_fieldCount; ++i) {
        const int n = sizes[i];
        if (n == 0)
            *p++ = 0;
        else if (m_values[i])
            std::memcpy(p, m_values[i], n), p += n;
        else
            std::memset(p, 0, n), p += n;
    }
    m_imageLength = length;
    return m_buffer;
}

// Reads the image in m_buffer, using the descriptors to find where each value ends, so they must
// match those it was packed with. Any failure clears the whole record, including values already
// unpacked, the buffer and the bound variables.
bool CRecord::Unpack(int length)
{
    if (!m_buffer || length < 1 || length > m_bufferCapacity) {
        ClearValues();
        return false;
    }
    const uint8_t* p = m_buffer;
    const uint8_t* end = m_buffer + length;
    m_deleted = *p++ == '*';
    for (int i = 0; i < m_fieldCount; ++i) {
        const int type = m_descriptors[i].type;
        const int fixed = FixedValueSize(type);
        int n = fixed;
        bool ok = true;
        if (IsTableTextType(type)) {
            // A text must have its NUL within the image; the search can't run past the given
            // length.
            const void* zero = std::memchr(p, 0, end - p);
            ok = zero != nullptr;
            if (ok)
                n = static_cast<int>(static_cast<const uint8_t*>(zero) - p) + 1;
        } else if (TableFieldKind(type) == FieldKind::kBinary) {
            ok = end - p >= 4;
            if (ok) {
                const int32_t len = ReadInt32(p);
                // The range is checked before the length is used: a stored
                // length near the int limit must not overflow.
                ok = len >= 0 && len <= end - p - 4;
                if (ok)
                    n = len + 4;
            }
        } else if (n == 0) {
            n = 1;  // a type without a value takes one 0 byte
        }
        // This also catches fixed-size values cut off by the end of the image.
        if (!ok || n > end - p) {
            ClearValues();
            return false;
        }
        if (fixed || IsTableTextType(type) || TableFieldKind(type) == FieldKind::kBinary) {
            // A value that fits the place it had keeps it.
            uint8_t* v = n <= m_valueCapacity[i] ? m_values[i] : GetValueBuffer(i, n);
            if (!v) {
                ClearValues();
                return false;
            }
            std::memcpy(v, p, n);
        }
        p += n;
    }
    m_imageLength = length;
    return true;
}

// Copies fields, values and image buffer, but not the include and exclude lists. Bindings are
// copied as pointers, so both records then refer to the same variables.
void CRecord::Assign(const CRecord& other)
{
    // Without this test, assigning a record to itself would free the data about to be copied.
    if (&other == this)
        return;
    FreeFields();
    std::free(m_buffer);
    m_buffer = nullptr;
    m_bufferCapacity = 0;
    if (other.m_fieldCount > 0 && !SetFieldCount(other.m_fieldCount))
        return;
    m_imageLength = other.m_imageLength;
    m_dateOrder = other.m_dateOrder;
    m_dateSeparator = other.m_dateSeparator;
    m_deleted = other.m_deleted;
    for (int i = 0; i < m_fieldCount; ++i) {
        m_descriptors[i] = other.m_descriptors[i];
        m_bindings[i] = other.m_bindings[i];
        int n = other.GetValueSize(i);
        // Only the used bytes are reserved, not the other's capacity; a value of size 0 still gets
        // a buffer of 1.
        if (other.m_values[i] && ReserveValue(i, n > 0 ? n : 1))
            std::memcpy(m_values[i], other.m_values[i], n);
    }
    if (other.m_buffer && other.m_bufferCapacity > 0) {
        m_buffer = static_cast<uint8_t*>(std::malloc(other.m_bufferCapacity));
        if (m_buffer) {
            std::memcpy(m_buffer, other.m_buffer, other.m_bufferCapacity);
            m_bufferCapacity = other.m_bufferCapacity;
        }
    }
}

namespace {

// A null or blank text leaves the list null, which PassesLists takes as no restriction. The old
// list is freed before text is read, so text must not point into it.
void SetList(char** list, const char* text)
{
    std::free(*list);
    *list = nullptr;
    if (text && !IsBlankText(text))
        *list = StrDup(text);
}

bool NameInList(const char* name, const char* list)
{
    // Blank-separated words, compared without regard to case.
    const char* p = list;
    while (*p) {
        while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
            ++p;
        const char* w = p;
        while (*p && !IsBlankChar(static_cast<unsigned char>(*p)))
            ++p;
        if (p > w) {
            const char* a = name;
            const char* b = w;
            while (*a && b < p && SameCharNoCase(static_cast<unsigned char>(*a), static_cast<unsigned char>(*b))) {
                ++a;
                ++b;
            }
            // The name and the word must both be used up: "id" does not match the word "idx".
            if (!*a && b == p)
                return true;
        }
    }
    return false;
}

}  // namespace

void CRecord::SetExcludeFields(const char* text)
{
    SetList(&m_excludeList, text);
}

void CRecord::SetIncludeFields(const char* text)
{
    SetList(&m_includeList, text);
}

// Exclusion wins when a name is in both lists. Without an include list, every field that isn't
// excluded passes.
bool CRecord::PassesLists(int i) const
{
    if (!ValidIndex(i))
        return false;
    const char* name = m_descriptors[i].name;
    if (m_excludeList && NameInList(name, m_excludeList))
        return false;
    if (m_includeList && !NameInList(name, m_includeList))
        return false;
    return true;
}

// Text and dates get their quotes here, while numbers and logicals go without. An index or field
// without a value gives an empty quoted string.
CString CRecord::GetSqlValue(int i) const
{
    if (!ValidIndex(i) || !m_values[i])
        return CString("''");
    const uint8_t* v = m_values[i];
    switch (TableFieldKind(m_descriptors[i].type)) {
    case FieldKind::kText: return "'" + SqlEscapeText(reinterpret_cast<const char*>(v)) + "'";
    case FieldKind::kInt: return IntToString(ReadInt32(v));
    case FieldKind::kDouble: {
        double x;
        std::memcpy(&x, v, 8);
        return FixedToString(x, 8, '.');
    }
    case FieldKind::kDateTime: {
        // Four-digit years, so that no server moves a date to another century.
        CDateTime d;
        std::memcpy(&d, v, 8);
        // The order and separator are fixed here, unlike in SetDateTime, so the SQL text doesn't
        // change with the record's locale settings.
        return "'" + DateTimeToString(d.date, d.time, 4, '.') + "'";
    }
    case FieldKind::kLogical: return CString(v[0] ? "1" : "0");
    case FieldKind::kBinary: {
        // The length prefix is left out; only the data bytes become hex.
        int n = GetValueSize(i) - 4;
        return BytesToHexString(v + 4, n > 0 ? n : 0);
    }
    default: return CString("''");
    }
}

namespace {

// Joins with commas what appendField writes for each of the first count
// fields that passes.
template <class Passes, class AppendField>
CString JoinFields(int count, Passes passes, AppendField appendField)
{
    CString out;
    // A flag is used rather than a test for empty output, because a field may append nothing and
    // must still be followed by a comma.
    bool first = true;
    for (int i = 0; i < count; ++i) {
        if (!passes(i))
            continue;
        if (!first)
            out += ",";
        first = false;
        appendField(out, i);
    }
    return out;
}

}  // namespace

// With names, an integer field id and a text field name give id=7,name='Ann'; without names,
// 7,'Ann'.
CString CRecord::GetValueList(bool withNames) const
{
    return JoinFields(
        m_fieldCount, [this](int i) { return PassesLists(i); },
        [&](CString& out, int i) {
            if (withNames) {
                out += m_descriptors[i].name;
                out += "=";
            }
            out += GetSqlValue(i);
        });
}

// Uses the same filter and order as GetValueList, so the names line up with the values listed
// without names, as long as the lists aren't changed between the two calls.
CString CRecord::GetFieldNameList() const
{
    return JoinFields(
        m_fieldCount, [this](int i) { return PassesLists(i); },
        [this](CString& out, int i) { out += m_descriptors[i].name; });
}
