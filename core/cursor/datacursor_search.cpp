// Data cursor filters and searches: the condition test of a filter,
// narrowing the visible rows and clearing the filter, and Locate with its
// scan forms.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/binary.h"
#include "core/cursor/datacursor.h"
#include "core/cursor/datacursor_order.h"
#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "platform/kernel/hexdigit.h"

namespace {

// A field value as the tests read it: a number, a date or the bytes of a
// text or binary value.
struct CursorFieldView {
    int32_t i = 0;
    double d = 0;
    bool b = false;
    CDateTime t;
    // Points into the row itself or into the holder of a long value, and is not owned by the view.
    // Test it before the next row is read into the same holder.
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

// Bytes of a hexadecimal text: an optional "0x", two digits a byte, a last
// single digit the high half of a byte. False for any other character.
bool ParseHexBytes(const char* text, std::vector<uint8_t>* out)
{
    out->clear();
    // After the prefix nothing need follow: "0x" alone, like an empty text, gives no bytes and
    // still succeeds.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    for (; *text; text += 2) {
        const int high = HexDigitValue(text[0]);
        // A missing last digit counts as 0, so "ABC" gives the two bytes AB and C0.
        const int low = text[1] ? HexDigitValue(text[1]) : 0;
        if (high < 0 || low < 0)
            return false;
        out->push_back(static_cast<uint8_t>(high << 4 | low));
        // After a lone last digit the loop's step of two would jump over the terminating zero, so
        // it ends here.
        if (!text[1])
            break;
    }
    return true;
}

// Compares exactly n bytes and knows no lengths: callers must first make sure that both sides hold
// that many. With noCase both bytes go through the upper-case map, so neither side has to be
// folded beforehand.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n, bool noCase)
{
    if (!noCase)
        return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (g_upperCaseMap[a[i]] != g_upperCaseMap[b[i]])
            return false;
    return true;
}

// Tries each start at which the whole value still fits and compares the rest only where the first
// byte agrees. An empty value is contained in any field, even an empty one.
bool ContainsBytes(const uint8_t* field, size_t length, const uint8_t* value, size_t n, bool noCase)
{
    if (n == 0)
        return true;
    if (n > length)
        return false;
    const uint8_t first = noCase ? g_upperCaseMap[value[0]] : value[0];
    // With a field of 5 bytes and a value of 3 the starts are 0, 1 and 2, so SameBytes never reads
    // past the field.
    for (size_t i = 0; i + n <= length; ++i) {
        const uint8_t c = noCase ? g_upperCaseMap[field[i]] : field[i];
        if (c == first && SameBytes(field + i + 1, value + 1, n - 1, noCase))
            return true;
    }
    return false;
}

// Whole values compared, a prefix before the longer value.
int CompareWhole(const uint8_t* a, size_t la, const uint8_t* b, size_t lb, bool noCase)
{
    const size_t common = la < lb ? la : lb;
    for (size_t i = 0; i < common; ++i) {
        const uint8_t ca = noCase ? g_upperCaseMap[a[i]] : a[i];
        const uint8_t cb = noCase ? g_upperCaseMap[b[i]] : b[i];
        // The bytes are unsigned, so values from 128 up sort after the ASCII characters.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The shared part agrees, so the length decides: "AB" against "ABC" gives -1.
    return la == lb ? 0 : la < lb ? -1 : 1;
}

// Codes 5-8 on a comparison result.
bool OrderHolds(int code, int c)
{
    switch (code) {
    case kFilterLess: return c < 0;
    case kFilterGreater: return c > 0;
    case kFilterLessOrEqual: return c <= 0;
    default: return c >= 0;
    }
}

// A filter condition with its value read once.
struct CursorCondition {
    int kind = kValueNone;
    int code = 0;
    bool noCase = false;
    // While this is false, Test fails for whatever field value it gets. It stays false for a null
    // text, for a kind without a case in the constructor and for binary text that does not parse.
    bool usable = false;
    int32_t i = 0;
    double d = 0;
    bool b = false;
    CDateTime t;
    std::vector<uint8_t> bytes;  // text or binary value

    // Converts the text once according to the kind, so that a filter over many rows does not parse
    // it again for each of them. Only the member that belongs to the kind is filled; the others
    // keep their defaults.
    CursorCondition(int valueKind, const char* text, int condition, bool ignoreCase)
        : kind(valueKind),
          code(condition),
          noCase(ignoreCase)
    {
        if (!text)
            return;
        usable = true;
        switch (kind) {
        case kValueInt: i = TextToInt(text); break;
        case kValueReal: d = StrToDouble(text); break;
        case kValueLogical: b = IsTrueText(text); break;
        case kValueDateTime: ParseDateTime(&t, text, -1); break;
        case kValueBinary: usable = code >= 1 && code <= 9 && ParseHexBytes(text, &bytes); break;
        case kValueText:
        case kValueTextNoCase:
            // Without this range check a code unknown to TestBytes would fall into its last branch
            // and be tested as greater-or-equal.
            usable = code >= 1 && code <= 9;
            bytes.assign(text, text + std::strlen(text));
            // For text the kind alone decides about case and overrides ignoreCase; FilterKindOf
            // turns the filter's ignoreCase into the matching kind.
            noCase = kind == kValueTextNoCase;
            break;
        default: usable = false; break;
        }
    }

    template <class T>
    bool Ordered(T field, T value) const
    {
        switch (code) {
        // T{} is zero, so a number counts as empty when it is 0.
        case kFilterNotEmpty: return field != T{};
        case kFilterEqual: return field == value;
        case kFilterLess: return field < value;
        case kFilterGreater: return field > value;
        case kFilterLessOrEqual: return field <= value;
        default: return field >= value;
        }
    }

    bool Test(const CursorFieldView& f) const
    {
        if (!usable)
            return false;
        switch (kind) {
        case kValueInt: return Ordered(f.i, i);
        case kValueReal: return Ordered(f.d, d);
        case kValueLogical:
            // False sorts before true: "less" holds only for a false field against a true value,
            // and the two "or equal" codes are written as the negation of the opposite order.
            switch (code) {
            case kFilterNotEmpty: return f.b;
            case kFilterLess: return !f.b && b;
            case kFilterGreater: return f.b && !b;
            case kFilterLessOrEqual: return !(f.b && !b);
            case kFilterGreaterOrEqual: return !(!f.b && b);
            default: return f.b == b;
            }
        case kValueDateTime:
            switch (code) {
            // A date is empty only when both parts are zero; midnight on a real day still counts
            // as filled.
            case kFilterNotEmpty: return f.t.date != 0 || f.t.time != 0;
            case kFilterEqual: return f.t.IsEqual(t);
            case kFilterLess: return f.t.IsLess(t);
            // IsLess is the only order test used here: "greater" swaps its sides, and the "or
            // equal" codes negate it.
            case kFilterGreater: return t.IsLess(f.t);
            case kFilterLessOrEqual: return !t.IsLess(f.t);
            default: return !f.t.IsLess(t);
            }
        case kValueBinary:
        case kValueText:
        case kValueTextNoCase: return TestBytes(f);
        default: return false;
        }
    }

    bool TestBytes(const CursorFieldView& f) const
    {
        const size_t n = bytes.size();
        // Binary values are compared byte for byte even if the filter asks to ignore case.
        const bool fold = kind != kValueBinary && noCase;
        switch (code) {
        case kFilterContains: return ContainsBytes(f.bytes, f.length, bytes.data(), n, fold);
        case kFilterBeginsWith: return f.length >= n && SameBytes(f.bytes, bytes.data(), n, fold);
        // The length test comes first because the start is counted back from the end: with 7 bytes
        // and a value of 3 the comparison begins at byte 4.
        case kFilterEndsWith: return f.length >= n && SameBytes(f.bytes + f.length - n, bytes.data(), n, fold);
        case kFilterEqual: return f.length == n && SameBytes(f.bytes, bytes.data(), n, fold);
        case kFilterNotEmpty:
            if (kind == kValueBinary)
                return f.length >= 1;
            // Text made up only of blanks counts as empty, while for a binary value a single byte
            // of any content is enough.
            for (size_t j = 0; j < f.length; ++j)
                if (!IsBlankChar(f.bytes[j]))
                    return true;
            return false;
        default: return OrderHolds(code, CompareWhole(f.bytes, f.length, bytes.data(), n, fold));
        }
    }
};

// The value kind a filter tests a field as.
int FilterKindOf(int fieldType, bool ignoreCase)
{
    switch (fieldType) {
    case FIELD_CHAR:
    case FIELD_TEXT: return ignoreCase ? kValueTextNoCase : kValueText;
    // No condition is usable with this kind, so a filter on such a field keeps no row.
    case FIELD_LONGBINARY: return kValueNone;
    default: return CursorSortKind(fieldType);
    }
}

}  // namespace

// Tests one value outside any row, with the same CursorCondition that ApplyFilter uses. The kind
// must describe what value points to: a 4-byte integer, a double, one byte for a logical, or a
// CDateTime, CBinary or CString object. A wrong kind would read the memory as another type.
bool CDataCursor::FilterTest(int kind, const char* text, const void* value, int code, bool ignoreCase)
{
    if (!value || !text)
        return false;
    CursorCondition condition(kind, text, code, ignoreCase);
    CursorFieldView f;
    switch (kind) {
    case kValueInt: f.i = *static_cast<const int32_t*>(value); break;
    case kValueReal: f.d = *static_cast<const double*>(value); break;
    case kValueLogical: f.b = *static_cast<const uint8_t*>(value) != 0; break;
    case kValueDateTime: f.t = *static_cast<const CDateTime*>(value); break;
    case kValueBinary: {
        const auto* b = static_cast<const CBinary*>(value);
        f.bytes = b->GetData();
        f.length = static_cast<size_t>(b->GetLength());
        break;
    }
    case kValueText:
    case kValueTextNoCase: {
        const auto* s = static_cast<const CString*>(value);
        f.bytes = reinterpret_cast<const uint8_t*>(s->GetText());
        f.length = std::strlen(s->GetText());
        break;
    }
    default: return false;
    }
    return condition.Test(f);
}

// Fills a view of field i of a row; long values are read into holder.
static bool CursorViewField(CDataCursor& cursor, const CursorFieldDescriptor& d, const uint8_t* row, CBinary& holder,
                            CursorFieldView* f, bool (CDataCursor::*readBlob)(const uint8_t*, CBinary&))
{
    const uint8_t* field = row + d.offset;
    switch (d.type) {
    case FIELD_CHAR:
        f->bytes = field;
        // A value that fills the whole width has no terminator, so the width bounds the search for
        // one.
        f->length = strnlen(reinterpret_cast<const char*>(field), static_cast<size_t>(d.width));
        return true;
    case FIELD_TEXT:
    case FIELD_LONGBINARY:
        // One holder serves all rows of a scan, so a failed read must not leave the bytes of an
        // earlier row to be tested as this one's.
        if (!(cursor.*readBlob)(field, holder))
            holder.ReleaseBuffer(0);
        f->bytes = holder.GetData();
        f->length = static_cast<size_t>(holder.GetLength());
        // Stored text may carry a terminator inside its length; the value ends at the first one.
        if (d.type == FIELD_TEXT && f->bytes)
            f->length = strnlen(reinterpret_cast<const char*>(f->bytes), f->length);
        return true;
    case FIELD_BINARY:
        f->bytes = field;
        f->length = static_cast<size_t>(d.width);
        return true;
    // Copied with memcpy because a field's offset in the row need not suit the alignment of its
    // type.
    case FIELD_INT: std::memcpy(&f->i, field, 4); return true;
    case FIELD_FLOAT:
    case FIELD_DOUBLE: std::memcpy(&f->d, field, 8); return true;
    case FIELD_LOGICAL: f->b = field[0] != 0; return true;
    case FIELD_DATETIME:
    case FIELD_DATETIME2: std::memcpy(&f->t, field, 8); return true;
    default: return false;
    }
}

// Before the first filter the active order is kept aside (for the rows it
// was made for); a later filter drops an order made since, which spoke of
// the rows before.
void CDataCursor::KeepOrderForFilter()
{
    if (!m_filterActive) {
        SaveOrder();
        m_filterActive = 1;
    } else {
        DropOrder(false);
    }
}

// Walks the rows now visible and builds a new map of stored row numbers from those that pass.
// Since it starts from the current map, filters add up: if one leaves rows 2, 5 and 7, the next
// can only choose among these. A field name that is not found lets no row pass and leaves the
// cursor with none.
bool CDataCursor::ApplyFilter(DataCursorFilter* filter)
{
    if (!filter || m_logicalCount == 0 || !m_open)
        return true;
    // The stored row number survives the renumbering of the visible rows, so the cursor can find
    // its row again. If that row is filtered out, the position becomes 0.
    const int32_t remembered = m_physicalRow;
    int32_t position = 0;
    filter->fieldIndex = FindField(filter->fieldName);
    filter->valueKind =
        filter->fieldIndex >= 0 ? FilterKindOf(m_fields[filter->fieldIndex].type, filter->ignoreCase) : kValueNone;
    const int32_t n = m_logicalCount;
    auto* map = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (static_cast<size_t>(m_physicalCount) + 1)));
    if (map) {
        const CursorCondition first(filter->valueKind, filter->valueFrom, filter->conditionFrom, filter->ignoreCase);
        const CursorCondition second(filter->valueKind, filter->valueTo, filter->conditionTo, filter->ignoreCase);
        // The second condition counts only with both a code and a link: 1 joins the two with
        // "and", any other nonzero link with "or".
        const bool both = filter->conditionTo != 0 && filter->andor != 0;
        const bool all = filter->andor == 1;
        const bool ordered = m_orderActive && m_order;
        CBinary holder;
        int32_t kept = 0;
        for (int32_t k = 0; k < n; ++k) {
            // With an active order the rows are taken in its sequence, which the new map then
            // holds by itself. Order entries are indexes into the old map, not stored row numbers,
            // hence the two steps.
            const int32_t logical = ordered ? m_order[k] : k;
            const int32_t stored = m_logical[logical];
            const uint8_t* row = m_rows.GetRow(stored, false);
            CursorFieldView f;
            bool pass = false;
            if (row && filter->fieldIndex >= 0 &&
                CursorViewField(*this, m_fields[filter->fieldIndex], row, holder, &f, &CDataCursor::ReadBlob)) {
                pass = first.Test(f);
                if (both)
                    pass = all ? pass && second.Test(f) : pass || second.Test(f);
            }
            if (!pass)
                continue;
            if (stored == remembered)
                position = kept;
            map[kept++] = stored;
        }
        // The entry after the last kept row holds the physical row count, a number no stored row
        // has; the extra element in the allocation leaves room for it.
        map[kept] = m_physicalCount;
        // Must wait until the loop is done, because the loop reads m_order and this call puts the
        // active order away or drops it.
        KeepOrderForFilter();
        std::free(m_logical);
        m_logical = map;
        m_logicalCapacity = m_physicalCount + 1;
        m_logicalCount = kept;
        // Rows left out, or the rows taken in the order's sequence.
        if (kept != m_physicalCount || ordered)
            m_visibleInPlace = 0;
    } else {
        KeepOrderForFilter();
    }
    m_logicalPosition = position;
    ClampPosition(true);
    return true;
}

void CDataCursor::ClearFilter()
{
    if (!m_open)
        return;
    // The rows are rebuilt first, because the order restored below was made for the rows before
    // the first filter.
    BuildVisibleRows(m_processDeleted != 0);
    m_filterActive = 0;
    RestoreOrder();
    ClampPosition(true);
}

// Searches forward from the current row and stops on the first match, which becomes the current
// row. With oneRow it tests just one row and does not move on. Unusable text for the field type
// ends the call before the position changes.
bool CDataCursor::Locate(int i, const char* text, int flags, bool skipFirst, bool oneRow)
{
    if (!m_open || !ValidField(i) || !text)
        return false;
    if (!m_search)
        m_search = new SearchState;
    // Remembered before the text is checked against the field, so LocateNext repeats the latest
    // search even if that one failed.
    m_search->field = i;
    m_search->text = text;
    m_search->flags = flags;

    const CursorFieldDescriptor& d = m_fields[i];
    const size_t length = std::strlen(text);
    // No flags at all means a plain test for equality.
    const bool equal = flags == 0 || (flags & kSearchEqual);
    std::vector<uint8_t> bytes;
    int32_t number = 0;
    double real = 0;
    double tolerance = 0.5;
    CDateTime when;
    bool dateOnly = false;
    bool truth = false;
    switch (d.type) {
    case FIELD_CHAR:
        if (length > static_cast<size_t>(d.width))
            return false;
        break;
    case FIELD_INT: number = TextToInt(text); break;
    case FIELD_FLOAT:
    case FIELD_DOUBLE:
        // Flags of 2 give a tolerance of 0.005, 0 gives 0.5 and -1 gives 5; searching 12 with
        // flags 0 therefore finds 11.5 to 12.5.
        real = StrToDouble(text);
        // The flags carry decimals (F > 0: F places; F < 0: tens): the
        // equal test within half a unit of the last one.
        tolerance = 0.5 * std::pow(10.0, -flags);
        break;
    case FIELD_DATETIME:
    case FIELD_DATETIME2:
        ParseDateTime(&when, text, -1);
        // A search value without a time of day is compared by date only, so it equals any time on
        // that day and "greater" starts with the next day.
        dateOnly = when.time == 0;
        break;
    case FIELD_LOGICAL: truth = IsTrueText(text); break;
    case FIELD_BINARY:
        // A fixed binary field always has its full width, so a value of another size could match
        // no row.
        if (!ParseHexBytes(text, &bytes) || bytes.size() != static_cast<size_t>(d.width))
            return false;
        break;
    case FIELD_LONGBINARY:
        if (!ParseHexBytes(text, &bytes))
            return false;
        break;
    default: break;
    }
    const auto* value = reinterpret_cast<const uint8_t*>(text);
    auto matches = [&](const CursorFieldView& f) {
        switch (d.type) {
        case FIELD_CHAR:
        case FIELD_TEXT:
            // The flags are alternatives: one test that holds is enough. Text is always compared
            // without regard to case here.
            return (equal && f.length == length && SameBytes(f.bytes, value, length, true)) ||
                   ((flags & kSearchBeginsWith) && f.length >= length && SameBytes(f.bytes, value, length, true)) ||
                   ((flags & kSearchContains) && ContainsBytes(f.bytes, f.length, value, length, true)) ||
                   ((flags & kSearchEndsWith) && f.length >= length &&
                    SameBytes(f.bytes + f.length - length, value, length, true));
        case FIELD_INT:
            return (equal && f.i == number) || ((flags & kSearchGreater) && f.i > number) ||
                   ((flags & kSearchLess) && f.i < number);
        case FIELD_FLOAT:
        case FIELD_DOUBLE: return std::fabs(f.d - real) <= tolerance;
        case FIELD_DATETIME:
        case FIELD_DATETIME2: {
            CDateTime a = f.t;
            CDateTime b = when;
            if (dateOnly)
                a.time = b.time = 0;
            return (equal && a.IsEqual(b)) || ((flags & kSearchGreater) && b.IsLess(a)) ||
                   ((flags & kSearchLess) && a.IsLess(b));
        }
        case FIELD_LOGICAL: return f.b == truth;
        case FIELD_BINARY:
        case FIELD_LONGBINARY: {
            // Values of different length never match, not even for greater or less.
            if (f.length != bytes.size())
                return false;
            // An empty vector may have a null data pointer, which memcmp must not be given.
            const int c = bytes.empty() ? 0 : std::memcmp(f.bytes, bytes.data(), bytes.size());
            return (equal && c == 0) || ((flags & kSearchGreater) && c > 0) || ((flags & kSearchLess) && c < 0);
        }
        default: return false;
        }
    };

    if (skipFirst)
        Skip(1, true);
    bool found = false;
    CBinary holder;
    while (m_logicalPosition < m_logicalCount) {
        const uint8_t* row = CurrentRow(false);
        CursorFieldView f;
        found = row && CursorViewField(*this, d, row, holder, &f, &CDataCursor::ReadBlob) && matches(f);
        // Leaves before the Skip below, so that the cursor stays on the row just tested.
        if (found || oneRow)
            break;
        Skip(1, false);
    }
    ClampPosition(true);
    return found;
}

// Checks its arguments before Go, so that a bad call does not move the cursor. If Locate then
// refuses the text, the cursor is already on the first row.
bool CDataCursor::LocateFromTop(int i, const char* text, int flags)
{
    if (!m_open || !ValidField(i) || !text)
        return false;
    Go(0, false);
    return Locate(i, text, flags, false, false);
}

bool CDataCursor::LocateByName(const char* name, const char* text, int flags)
{
    const int i = FindField(name);
    if (i < 0)
        return false;
    return LocateFromTop(i, text, flags);
}

bool CDataCursor::LocateNext()
{
    if (!m_search)
        return false;
    // A copy is needed because Locate assigns its arguments to m_search; passing the text held
    // there would assign it from itself.
    const SearchState kept = *m_search;
    return Locate(kept.field, kept.text, kept.flags, true, false);
}

// One step of a scan loop. The first call after m_scanStarted is set searches from the top and
// uses up the mark; later calls go on after the current row. The result is read from the position,
// not from Locate.
bool CDataCursor::ScanFor(const char* name, const char* text, int flags)
{
    if (!m_open)
        return false;
    if (m_scanStarted) {
        m_scanStarted = 0;
        LocateByName(name, text, flags);
    } else {
        const int i = FindField(name);
        if (i >= 0)
            Locate(i, text, flags, true, false);
    }
    return m_logicalPosition < m_logicalCount && FindField(name) >= 0;
}

// Tests the current row alone and so tells whether a scan may continue. Unless this is the first
// call, kSearchSkipFirst moves to the next row before the test.
bool CDataCursor::ScanWhile(int i, const char* text, int flags)
{
    const bool started = m_scanStarted != 0;
    m_scanStarted = 0;
    const bool skip = !started && (flags & kSearchSkipFirst);
    // Both bits are removed because Locate reads the flags of a real field as decimals. With
    // kSearchEqual alone the flags become 0, which Locate takes as equality.
    return Locate(i, text, flags & ~(kSearchSkipFirst | kSearchEqual), skip, true);
}
