// Data cursor: creation from a definition, closing, rows, positions, the
// order arrays' upkeep, errors and the open state.
#include "core/cursor/datacursor.h"

#include "core/cursor/datacursor_order.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/base/opengate.h"
#include "core/text/charclass.h"
#include "platform/kernel/bigblock.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/trynew.h"

CG_IMPLEMENT_DYNAMIC(CDataCursor, CObject)

namespace {

const char* const kSyntaxErrorText = "Синтаксическая ошибка";
const char* const kDuplicateNameText = "Имена полей курсора должны быть уникальными";

const char* SkipBlanks(const char* p)
{
    while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The terminating zero counts as an end, so ReadWord stops there. A word that starts on one of
// these characters comes out empty, which ParseFieldList refuses.
bool EndsWord(char c)
{
    return c == 0 || c == ',' || c == '(' || c == ')' || IsBlankChar(static_cast<unsigned char>(c));
}

// A word at p (up to a blank, ',', '(' or ')'); p moves past it.
CString ReadWord(const char*& p)
{
    const char* start = p;
    while (!EndsWord(*p))
        ++p;
    return CString(start, static_cast<int>(p - start));
}

struct TypeWord {
    const char* word;
    int16_t type;
    int16_t width;  // 0: the declared width (1 without one)
};

// Matched in this order.
const TypeWord kTypeWords[] = {
    {"char", FIELD_CHAR, 0},       {"int", FIELD_INT, 4},
    {"float", FIELD_FLOAT, 8},     {"datetime", FIELD_DATETIME, 8},
    {"logical", FIELD_LOGICAL, 1}, {"text", FIELD_TEXT, 12},
    {"binary", FIELD_BINARY, 0},   {"longbinary", FIELD_LONGBINARY, 12},
    {"double", FIELD_DOUBLE, 8},
};

// The result points into the static table, so ParseFieldList can keep it as the type of the next
// field.
const TypeWord* FindTypeWord(const CString& word)
{
    for (const TypeWord& t : kTypeWords)
        if (word.CompareNoCase(t.word) == 0)
            return &t;
    return nullptr;
}

}  // namespace

CDataCursor::CDataCursor()
{
    m_dateOrder = GetLocaleDateOrder(&m_dateSeparator);
    m_blobs.Open();
    InitializeCriticalSection(&m_lock);
    // Manual reset: one SetEvent releases all waiting threads, and later ones pass at once until
    // ResetEvent.
    m_openEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    GrowLogical(1);
    m_logical[0] = 0;
}

CDataCursor::~CDataCursor()
{
    Close();
    DropOrder(true);
    delete m_search;
    // Close has just allocated a new list for the empty cursor, so the list is freed once more
    // here.
    std::free(m_logical);
    m_logical = nullptr;
    DeleteCriticalSection(&m_lock);
    if (m_openEvent)
        CloseHandle(m_openEvent);
    m_rows.Reset(false);
    m_blobs.Close();
}

// One counter serves all cursors, which keeps stamps of different cursors apart. Relaxed order is
// enough: the number must be unique but publishes no other data.
uint32_t CDataCursor::NewFieldsStamp()
{
    static std::atomic<uint32_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CDataCursor::FreeFields()
{
    delete[] m_fields;
    m_fields = nullptr;
    delete[] m_variables;
    m_variables = nullptr;
    m_fieldCount = 0;
    // A field index remembered under the old stamp must not be taken for a field of the next list.
    m_fieldsStamp = NewFieldsStamp();
}

// Create runs this both before parsing and after a failed parse, so it must cope with a cursor
// that is closed or half built. The deleted-rows setting and the loader flag are kept.
void CDataCursor::Close()
{
    UnbindAll();
    DropOrder(true);
    m_filterActive = 0;
    m_rows.Reset(true);
    m_errorText.Empty();
    m_lastSQL.Empty();
    m_errorCode = 0;
    m_rowSize = 0;
    m_physicalCount = 0;
    m_physicalRow = 0;
    m_logicalPosition = 0;
    m_logicalCount = 0;
    m_visibleInPlace = 1;
    m_scanStarted = 0;
    SetOpen(false);
    FreeFields();
    m_includeList.Empty();
    m_excludeList.Empty();
    std::free(m_logical);
    m_logical = nullptr;
    // The capacity must be zeroed along with the pointer: GrowLogical trusts it and would
    // otherwise report success without a list.
    m_logicalCapacity = 0;
    if (GrowLogical(1))
        m_logical[0] = 0;
    // An order or separator set by the caller does not outlast a close.
    m_dateOrder = GetLocaleDateOrder(&m_dateSeparator);
}

// A code other than the two tested here is stored, but the previous error text stays.
void CDataCursor::SetError(int code)
{
    m_errorCode = code;
    if (code == kCursorDuplicateField)
        m_errorText = kDuplicateNameText;
    else if (code == kCursorSyntaxError)
        m_errorText = kSyntaxErrorText;
}

void CDataCursor::SetOpen(bool open)
{
    m_open = open ? 1 : 0;
    // The state is written before the event is signalled, so a thread woken by the event finds the
    // cursor already marked open.
    m_openState = open ? 1 : 0;
    if (!m_openEvent)
        return;
    if (open)
        SetEvent(m_openEvent);
    else
        ResetEvent(m_openEvent);
}

bool CDataCursor::WaitUntilOpen(CString* failText)
{
    // Without an event there is nothing to wait on: the present state is the answer and failText
    // is left alone.
    if (!m_openEvent)
        return IsOpen();
    return WaitOpenGate(m_openEvent, m_openState, m_lock, m_openFailText, failText);
}

void CDataCursor::PublishOpenFailure(const char* text)
{
    PublishOpenGateFailure(m_openEvent, m_openState, m_lock, m_openFailText, text);
}

// ---- Creation ----

int CDataCursor::Create(const char* definition)
{
    // Example: "c(id int, name char(20))" puts id at offset 1 and name at offset 5, and the row
    // size is 25. Text after the closing bracket is not looked at.
    Close();
    int32_t rowSize = 0;
    int result = kCursorSyntaxError;
    // A null definition is treated as empty text and ends as a syntax error, since no "(" follows.
    const char* p = definition ? SkipBlanks(definition) : "";
    while (*p && *p != '(' && !IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;  // the cursor's name is not kept
    p = SkipBlanks(p);
    if (*p == '(') {
        result = ParseFieldList(p + 1, &rowSize);
        m_fieldsStamp = NewFieldsStamp();
        // ParseFieldList returns a field count, which becomes 0 for success. A count of 0 means
        // the text ended right after the bracket, as in "c(", and is a syntax error.
        if (result > 0)
            result = 0;
        else if (result == 0)
            result = kCursorSyntaxError;
    }
    if (result != 0) {
        // Close frees the partly filled field list. It also clears the error code and text, so
        // SetError has to come after it.
        Close();
        SetError(result);
        return result;
    }
    m_rowSize = rowSize;
    m_rows.SetRowSize(rowSize);
    // A parsed row has the deletion byte and at least one field byte, so rowSize is at least 2 and
    // the division is defined.
    m_rows.SetRowLimit(CursorRowStore::kMemoryBytes / rowSize);
    // Cleared before SetOpen wakes the waiters, so the text of an earlier failure does not remain
    // beside an open cursor.
    m_openFailText.Empty();
    SetOpen(true);
    return 0;
}

// Fills the descriptors from the text after "("; the number of fields, or
// a negative error code.
int CDataCursor::ParseFieldList(const char* text, int32_t* rowSize)
{
    // An upper bound: n fields need n - 1 commas before the closing bracket, and later commas
    // merely make the arrays larger. It keeps m_fields[n] inside the array.
    int count = 1;
    for (const char* q = text; *q; ++q)
        if (*q == ',')
            ++count;
    m_fields = TryNewArray<CursorFieldDescriptor>(count);
    m_variables = TryNewArray<void*>(count);
    // If one of the two allocations succeeded, Create's Close frees it.
    if (!m_fields || !m_variables)
        return kCursorSyntaxError;
    std::memset(m_fields, 0, sizeof(CursorFieldDescriptor) * count);
    std::memset(m_variables, 0, sizeof(void*) * count);

    const TypeWord* previous = nullptr;
    int64_t offset = 1;  // after the deletion byte
    int n = 0;
    const char* p = text;
    while (n < count) {
        p = SkipBlanks(p);
        if (*p == 0)
            break;
        CString name = ReadWord(p);
        if (name.IsEmpty())
            return kCursorSyntaxError;
        p = SkipBlanks(p);
        // A field without a type word takes the type of the field before it, but not its width: in
        // "a char(20), b" the field b is a char of width 1.
        const TypeWord* type = previous;
        if (*p != ',' && *p != ')') {
            CString word = ReadWord(p);
            type = FindTypeWord(word);
            if (!type)
                return kCursorSyntaxError;
            p = SkipBlanks(p);
        }
        if (!type)
            return kCursorSyntaxError;  // the first field needs a type word
        int64_t width = 1;
        if (*p == '(') {
            p = SkipBlanks(p + 1);
            CString digits = ReadWord(p);
            char* end = nullptr;
            errno = 0;
            long long w = std::strtoll(digits, &end, 10);
            // Rejects an empty width, trailing characters such as "12x", and numbers beyond 64
            // bits. A negative number passes here and is left to the range test below.
            if (digits.IsEmpty() || *end != 0 || errno == ERANGE)
                return kCursorSyntaxError;
            width = w;
            p = SkipBlanks(p);
            if (*p != ')')
                return kCursorSyntaxError;
            p = SkipBlanks(p + 1);
        }
        if (type->width == 0) {
            // Script-supplied widths must fit the 16-bit width of the row.
            if (width < 1 || width > kMaxFieldWidth)
                return kCursorSyntaxError;
        } else {
            // A width written for a fixed-size type is parsed but has no effect: "int(2)" still
            // takes 4 bytes.
            width = type->width;
        }
        if (*p != ',' && *p != ')')
            return kCursorSyntaxError;

        // Names are cut before the comparison, so two names that differ only after character 127
        // count as repeated.
        CString stored = name.GetLength() > kMaxNameLength ? name.Left(kMaxNameLength) : name;
        for (int j = 0; j < n; ++j)
            if (stored.CompareNoCase(m_fields[j].name) == 0)
                return kCursorDuplicateField;
        CursorFieldDescriptor& d = m_fields[n];
        // No terminator is copied: the array was zeroed and the name has at most 127 of its 128
        // bytes, so a zero always follows.
        std::memcpy(d.name, stored.GetText(), static_cast<size_t>(stored.GetLength()));
        d.type = type->type;
        d.width = static_cast<int16_t>(width);
        if (offset > INT32_MAX)
            return kCursorSyntaxError;
        d.offset = static_cast<int32_t>(offset);
        // Summed in 64 bits so that many wide fields cannot wrap round before the limit test.
        offset += width;
        if (offset > INT32_MAX)
            return kCursorSyntaxError;
        previous = type;
        // Raised once the descriptor is complete, so the count never covers a half-filled field.
        m_fieldCount = ++n;
        if (*p == ')')
            break;
        ++p;  // past ','
    }
    *rowSize = static_cast<int32_t>(offset);
    return n;
}

namespace {

// A field's name and a name equal through the upper-case map, compared in
// place: scripts look names up here on every read of a field.
bool SameFieldName(const char* field, const char* name)
{
    const auto* held = reinterpret_cast<const unsigned char*>(field);
    const auto* wanted = reinterpret_cast<const unsigned char*>(name);
    size_t k = 0;
    while (held[k] && SameCharNoCase(held[k], wanted[k]))
        ++k;
    // Both names must end together: field "na" against "name" stops at index 2, where the wanted
    // name still has "m", and is refused.
    return !held[k] && !wanted[k];
}

}  // namespace

int CDataCursor::FindField(const char* name) const
{
    if (!name || m_fieldCount == 0)
        return -1;
    for (int i = 0; i < m_fieldCount; ++i)
        if (SameFieldName(m_fields[i].name, name))
            return i;
    return -1;
}

int CDataCursor::FindField(const char* name, int hint) const
{
    // Names are unique (Create refuses a repeated one): the field at the
    // hint is the one the search would find.
    if (name && hint >= 0 && hint < m_fieldCount && SameFieldName(m_fields[hint].name, name))
        return hint;
    // A stale or out-of-range hint costs no more than this full search.
    return FindField(name);
}

// ---- Rows and positions ----

bool CDataCursor::GrowLogical(int32_t entries)
{
    if (entries <= m_logicalCapacity)
        return true;
    // Whole steps, at least half as many again as now: appending a million
    // rows then moves the list a few dozen times instead of a thousand.
    const int64_t wanted = std::max<int64_t>(entries, int64_t{m_logicalCapacity} + m_logicalCapacity / 2);
    // Rounded up to whole steps: with a capacity of 1000, a request for 1001 entries wants 1500
    // and gets 2000.
    int64_t capacity = (wanted + kLogicalStep - 1) / kLogicalStep * kLogicalStep;
    // Near the limit the spare half is given up and just the requested entries are rounded up. The
    // limit keeps the list's byte size within 31 bits.
    if (capacity > INT32_MAX / 4)
        capacity = (int64_t{entries} + kLogicalStep - 1) / kLogicalStep * kLogicalStep;
    if (capacity > INT32_MAX / 4)
        return false;
    auto* grown = static_cast<int32_t*>(std::realloc(m_logical, static_cast<size_t>(capacity) * 4));
    // A failed realloc leaves the old block intact, so the present list and capacity stay valid.
    if (!grown)
        return false;
    m_logical = grown;
    m_logicalCapacity = static_cast<int32_t>(capacity);
    return true;
}

bool CDataCursor::GrowOrder(int32_t entries)
{
    int64_t needed = int64_t{entries} * 4;
    if (needed <= m_orderCapacity && m_order && m_orderInverse)
        return true;
    // Whole steps, at least half as much again as now (see GrowLogical).
    const int64_t wanted = std::max<int64_t>(needed, int64_t{m_orderCapacity} + m_orderCapacity / 2);
    // Capacity is in bytes here. With a shift of 16, row 16385 needs 65540 bytes; a present
    // capacity of 65536 wants 98304 and gets 131072.
    int64_t capacity = ((wanted >> m_orderShift) + 1) << m_orderShift;
    if (capacity > INT32_MAX)
        capacity = ((needed >> m_orderShift) + 1) << m_orderShift;
    if (capacity > INT32_MAX)
        return false;
    // On big pages: a sort of millions of rows writes both arrays at once.
    const size_t size = static_cast<size_t>(capacity);
    auto* order = static_cast<int32_t*>(BigPagesAllocate(size));
    auto* inverse = static_cast<int32_t*>(BigPagesAllocate(size));
    // Both new arrays must exist before either old one is released, so a failure leaves the
    // present order usable and the two arrays equal in size.
    if (!order || !inverse) {
        BigPagesFree(order, size);
        BigPagesFree(inverse, size);
        return false;
    }
    const size_t kept = static_cast<size_t>(m_orderCapacity);
    if (m_order && m_orderInverse && kept > 0) {
        std::memcpy(order, m_order, kept);
        std::memcpy(inverse, m_orderInverse, kept);
    }
    BigPagesFree(m_order, kept);
    BigPagesFree(m_orderInverse, kept);
    m_order = order;
    m_orderInverse = inverse;
    m_orderCapacity = static_cast<int32_t>(capacity);
    return true;
}

bool CDataCursor::AppendBlank()
{
    if (!m_open)
        return false;
    uint8_t* row = m_rows.GetRow(m_physicalCount, true);
    // Two more entries than visible rows: one for the new row and one for the end entry behind it.
    // The counts are still unchanged here, so on failure Go just restores the current row, without
    // touching bound variables.
    if (!row || !GrowLogical(m_logicalCount + 2)) {
        Go(GetPosition(), false);
        return false;
    }
    int32_t physical = m_physicalCount++;
    int32_t logical = m_logicalCount++;
    // The numbers differ when some stored row is not visible, and Go must then use the map.
    if (logical != physical)
        m_visibleInPlace = 0;
    m_logical[logical] = physical;
    // The end entry names the row after the last stored one, so CurrentRow returns null at the end
    // position.
    m_logical[logical + 1] = m_physicalCount;
    m_logicalPosition = logical;
    m_physicalRow = physical;
    // A row of the store may hold bytes of rows removed before.
    std::memset(row, 0, static_cast<size_t>(m_rowSize));
    row[0] = kLiveMark;
    if (m_orderActive) {
        // m_logicalCount already includes the new row. It is placed last in the order, not at its
        // sorted place; if the arrays cannot grow, the order is dropped but the append still
        // succeeds.
        if (GrowOrder(m_logicalCount)) {
            m_order[logical] = logical;
            m_orderInverse[logical] = logical;
            m_orderPosition = logical;
            m_orderValid = 0;
        } else {
            DropOrder(true);
        }
    }
    return true;
}

int CDataCursor::Go(int position, bool copy)
{
    if (!m_open)
        return 0;
    if (position < 0)
        position = 0;
    if (position > m_logicalCount)
        position = m_logicalCount;
    bool ordered = m_orderActive && m_order && m_orderInverse;
    int logical = position;
    // With m_order {2, 0, 1}, Go(0) selects logical row 2, and m_orderInverse[2] gives back
    // ordered position 0. The end position has no entry in m_order and is used as it is.
    if (ordered && position < m_logicalCount)
        logical = m_order[position];
    // An order entry outside the visible rows leads to the end instead of an index beyond the map.
    if (logical < 0 || logical > m_logicalCount)
        logical = m_logicalCount;
    m_logicalPosition = logical;
    // Rows in place are their own stored rows: no look into the map, which
    // for millions of rows would cost a cache miss of its own.
    m_physicalRow = m_visibleInPlace ? logical : m_logical[logical];
    if (ordered)
        m_orderPosition = logical < m_logicalCount ? m_orderInverse[logical] : m_logicalCount;
    if (copy)
        CopyFieldsToVariables();
    return ordered ? m_orderPosition : m_logicalPosition;
}

int CDataCursor::Skip(int n, bool copy)
{
    // Added in 64 bits, so a huge n cannot overflow. From position 4 of 10 rows, Skip(-100) gives
    // 0 and Skip(1000) gives 10, the upper bound coming from Go.
    int64_t target = int64_t{GetPosition()} + n;
    if (target < 0)
        target = 0;
    if (target > INT32_MAX)
        target = INT32_MAX;
    return Go(static_cast<int>(target), copy);
}

bool CDataCursor::ScanNext()
{
    if (!m_open)
        return false;
    // The flag is used up by the first call, so a loop on ScanNext also sees the starting row:
    // with 3 rows from position 0 it returns true at 0, 1 and 2, then false. That first call
    // copies nothing to bound variables.
    if (m_scanStarted)
        m_scanStarted = 0;
    else
        Skip(1, true);
    // Go sets the logical position to the count at the end under a sort too, so this test holds
    // for any order.
    return m_logicalPosition < m_logicalCount;
}
