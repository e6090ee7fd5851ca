// Data cursor orders: sorting the visible rows by one field or by several,
// the direction, keeping an order aside while a filter is active, and the
// search of the last single-field order's keys.
//
// An order is two arrays over the n visible rows: O (sort position ->
// logical index) and R (logical index -> sort position), each with the
// sentinel N (stored rows) at index n. Equal keys keep the order the rows
// had (the logical index decides between them).
//
// A sort by several fields packs one key per row: the row's logical index
// (32 bits), one descriptor byte per field (its key kind, 0xFF for a field
// without key, plus 0x80 for a descending field), a NUL, then the parts in
// field order: integer 4 bytes, real 8, date-time 8 (CDateTime), logical 1,
// text its characters and a NUL, binary a 32-bit length and the bytes.
#include "core/cursor/datacursor_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/text/charclass.h"
#include "platform/kernel/bigblock.h"

namespace {

template <class T>
int KeyOrder(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// A field may hold NaN: it sorts after every number and equal to another
// NaN, so that the comparison stays a total order the sort can rely on.
template <>
int KeyOrder<double>(double a, double b)
{
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return static_cast<int>(nanA) - static_cast<int>(nanB);
    return a < b ? -1 : b < a ? 1 : 0;
}

template <class T>
T ReadRaw(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int64_t DateKey(const CDateTime& t)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(DateToJulian(t.date))) << 32 |
                                static_cast<uint32_t>(t.time));
}

// Texts up to their NUL, optionally through the upper-case table; when
// they are equal *length receives their length.
int CompareTexts(const uint8_t* a, const uint8_t* b, bool noCase, size_t* length)
{
    for (size_t i = 0;; ++i) {
        const uint8_t ca = noCase ? g_upperCaseMap[a[i]] : a[i];
        const uint8_t cb = noCase ? g_upperCaseMap[b[i]] : b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0) {
            *length = i;
            return 0;
        }
    }
}

// The key kind of a field in a sort by several fields (0: no key part).
uint8_t MultiKeyKind(int type, bool ignoreCase)
{
    if (type == FIELD_CHAR)
        return ignoreCase ? kValueTextNoCase : kValueText;
    const int32_t kind = CursorSortKind(type);
    return kind == kValueTextNoCase ? 0 : static_cast<uint8_t>(kind);
}

// Sorts logical indexes by (key, index) pairs: a stable order of the keys.
template <class T, class Read>
BigPageVector<int32_t> SortPairs(int32_t n, Read read)
{
    BigPageVector<std::pair<T, int32_t>> pairs(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        pairs[static_cast<size_t>(i)] = {read(i), i};
    std::sort(pairs.begin(), pairs.end(), [](const std::pair<T, int32_t>& a, const std::pair<T, int32_t>& b) {
        const int r = KeyOrder(a.first, b.first);
        return r != 0 ? r < 0 : a.second < b.second;
    });
    BigPageVector<int32_t> sorted(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        sorted[static_cast<size_t>(i)] = pairs[static_cast<size_t>(i)].second;
    return sorted;
}

// Up to 8 bytes of a key from `offset` as a big-endian number, zeros
// after the key's end: numbers compare as the bytes do.
uint64_t KeyChunk(const uint8_t* key, size_t offset, size_t width)
{
    const size_t available = width - offset;
    if (available >= 8) {
        uint64_t v;
        std::memcpy(&v, key + offset, 8);
        return __builtin_bswap64(v);
    }
    uint64_t v = 0;
    for (size_t j = 0; j < 8; ++j)
        v = v << 8 | (j < available ? key[offset + j] : 0);
    return v;
}

// Sorts logical indexes by keys of `width` bytes compared as memcmp does,
// equal keys in index order. The keys are compared 8 bytes at a time,
// each held beside its index, so the sort runs over one compact array (on
// big pages, which do not fault in 4 KB at a time); only rows whose
// first chunks tie read their next chunk, once per row.
template <class KeyOf>
BigPageVector<int32_t> SortByteKeys(int32_t n, size_t width, KeyOf keyOf)
{
    struct Item {
        uint64_t chunk;
        int32_t logical;
    };
    const size_t count = static_cast<size_t>(n);
    BigPageVector<Item> items(count);
    for (int32_t l = 0; l < n; ++l)
        items[static_cast<size_t>(l)] = {KeyChunk(keyOf(l), 0, width), l};
    const auto byChunk = [](const Item& a, const Item& b) {
        return a.chunk != b.chunk ? a.chunk < b.chunk : a.logical < b.logical;
    };
    // Ranges whose keys agree in their first `offset` bytes, still to sort.
    struct Range {
        size_t begin, end, offset;
    };
    std::vector<Range> pending{{0, count, 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        Item* const first = items.data() + range.begin;
        Item* const last = items.data() + range.end;
        if (range.offset > 0)
            for (Item* it = first; it != last; ++it)
                it->chunk = KeyChunk(keyOf(it->logical), range.offset, width);
        std::sort(first, last, byChunk);
        const size_t next = range.offset + 8;
        if (next >= width)
            continue;
        // Runs of one chunk go on by the next; single rows are in place.
        for (size_t b = range.begin; b < range.end;) {
            size_t e = b + 1;
            while (e < range.end && items[e].chunk == items[b].chunk)
                ++e;
            if (e - b > 1)
                pending.push_back({b, e, next});
            b = e;
        }
    }
    BigPageVector<int32_t> sorted(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = items[i].logical;
    return sorted;
}

}  // namespace

int32_t CursorSortKind(int fieldType)
{
    switch (fieldType) {
    case FIELD_CHAR: return kValueTextNoCase;
    case FIELD_INT: return kValueInt;
    case FIELD_FLOAT:
    case FIELD_DOUBLE: return kValueReal;
    case FIELD_DATETIME:
    case FIELD_DATETIME2: return kValueDateTime;
    case FIELD_LOGICAL: return kValueLogical;
    case FIELD_BINARY: return kValueBinary;
    default: return kValueNone;  // text, long binary and others
    }
}

int CompareCursorKeys(int32_t kind, const uint8_t* a, const uint8_t* b, int32_t width)
{
    switch (kind) {
    case kValueInt: return KeyOrder(ReadRaw<int32_t>(a), ReadRaw<int32_t>(b));
    case kValueReal: return KeyOrder(ReadRaw<double>(a), ReadRaw<double>(b));
    case kValueLogical: return KeyOrder(*a, *b);
    case kValueDateTime: return KeyOrder(ReadRaw<int64_t>(a), ReadRaw<int64_t>(b));
    default: {
        const int r = std::memcmp(a, b, static_cast<size_t>(width));
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    }
}

void CDataCursor::SortKeys::RemoveLogical(int32_t p)
{
    if (p < 0 || static_cast<size_t>(p) * width >= bytes.size())
        return;
    bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(p) * width,
                bytes.begin() + static_cast<ptrdiff_t>(p + 1) * width);
    size_t k = 0;
    for (const int32_t logical : sorted)
        if (logical != p)
            sorted[k++] = logical > p ? logical - 1 : logical;
    sorted.resize(k);
}

void CDataCursor::DropOrder(bool withSaved)
{
    BigPagesFree(m_order, static_cast<size_t>(m_orderCapacity));
    BigPagesFree(m_orderInverse, static_cast<size_t>(m_orderCapacity));
    m_order = nullptr;
    m_orderInverse = nullptr;
    m_orderCapacity = 0;
    m_orderActive = 0;
    m_orderValid = 0;
    m_orderAscending = 1;
    m_orderKeyField = -1;
    m_orderPosition = 0;
    m_index.RemoveAll();
    m_searchPosition = -1;
    delete m_sortKeys;
    m_sortKeys = nullptr;
    if (withSaved)
        FreeSavedOrder();
}

bool CDataCursor::InstallOrder(const int32_t* sorted, int32_t count)
{
    if (!GrowOrder(count + 1))
        return false;
    for (int32_t k = 0; k < count; ++k) {
        m_order[k] = sorted[k];
        m_orderInverse[sorted[k]] = k;
    }
    m_order[count] = m_physicalCount;
    m_orderInverse[count] = m_physicalCount;
    m_orderActive = 1;
    m_orderValid = 1;
    m_orderAscending = 1;
    return true;
}

bool CDataCursor::Sort(int i)
{
    DropOrder(true);
    if (i < 0) {
        ClampPosition(false);
        return true;
    }
    if (!m_open || !ValidField(i))
        return false;
    const int32_t kind = CursorSortKind(m_fields[i].type);
    if (kind == kValueNone)
        return false;
    const int32_t n = m_logicalCount;
    const int32_t offset = m_fields[i].offset;
    const int32_t fieldWidth = m_fields[i].width;
    try {
        auto keys = std::make_unique<SortKeys>();
        keys->kind = kind;
        keys->width = kind == kValueInt        ? 4
                      : kind == kValueLogical  ? 1
                      : kind == kValueReal     ? 8
                      : kind == kValueDateTime ? 8
                                               : fieldWidth;
        const size_t width = static_cast<size_t>(keys->width);
        keys->bytes.assign(static_cast<size_t>(n) * width, 0);
        for (int32_t l = 0; l < n; ++l) {
            const uint8_t* row = VisibleRow(l);
            if (!row)
                return false;
            const uint8_t* field = row + offset;
            uint8_t* key = keys->bytes.data() + static_cast<size_t>(l) * width;
            if (kind == kValueDateTime) {
                CDateTime t;
                std::memcpy(&t, field, sizeof t);
                const int64_t k = DateKey(t);
                std::memcpy(key, &k, 8);
            } else if (kind == kValueTextNoCase) {
                for (size_t j = 0; j < width && field[j]; ++j)
                    key[j] = g_upperCaseMap[field[j]];
            } else {
                std::memcpy(key, field, width);
            }
        }
        const SortKeys& k = *keys;
        switch (kind) {
        case kValueInt:
            keys->sorted = SortPairs<int32_t>(n, [&](int32_t l) { return ReadRaw<int32_t>(k.Key(l)); });
            break;
        case kValueReal:
            keys->sorted = SortPairs<double>(n, [&](int32_t l) { return ReadRaw<double>(k.Key(l)); });
            break;
        case kValueLogical: keys->sorted = SortPairs<uint8_t>(n, [&](int32_t l) { return *k.Key(l); }); break;
        case kValueDateTime:
            keys->sorted = SortPairs<int64_t>(n, [&](int32_t l) { return ReadRaw<int64_t>(k.Key(l)); });
            break;
        default: keys->sorted = SortByteKeys(n, width, [&](int32_t l) { return k.Key(l); }); break;
        }
        if (!InstallOrder(keys->sorted.data(), n)) {
            DropOrder(true);
            return false;
        }
        m_orderKeyField = i;
        m_sortKeys = keys.release();
    } catch (const std::bad_alloc&) {
        DropOrder(true);
        return false;
    }
    ClampPosition(false);
    return true;
}

int CDataCursor::CompareSortKeys(const uint8_t* a, const uint8_t* b)
{
    const size_t parts = std::strlen(reinterpret_cast<const char*>(a + 4));
    return ComparePackedKeys(a, b, parts);
}

// CompareSortKeys with the number of descriptor bytes known.
int ComparePackedKeys(const uint8_t* a, const uint8_t* b, size_t parts)
{
    const uint8_t* descriptor = a + 4;
    const uint8_t* da = descriptor + parts + 1;
    const uint8_t* db = b + 4 + parts + 1;
    for (size_t i = 0; i < parts; ++i) {
        const uint8_t byte = descriptor[i];
        int r = 0;
        switch (byte & 0x7F) {
        case kValueInt:
            r = KeyOrder(ReadRaw<int32_t>(da), ReadRaw<int32_t>(db));
            da += 4;
            db += 4;
            break;
        case kValueReal:
            r = KeyOrder(ReadRaw<double>(da), ReadRaw<double>(db));
            da += 8;
            db += 8;
            break;
        case kValueLogical:
            r = KeyOrder(*da, *db);
            da += 1;
            db += 1;
            break;
        case kValueDateTime: {
            const CDateTime ta = ReadRaw<CDateTime>(da);
            const CDateTime tb = ReadRaw<CDateTime>(db);
            r = ta.IsEqual(tb) ? 0 : ta.IsLess(tb) ? -1 : 1;
            da += 8;
            db += 8;
            break;
        }
        case kValueText:
        case kValueTextNoCase: {
            size_t length = 0;
            r = CompareTexts(da, db, (byte & 0x7F) == kValueTextNoCase, &length);
            da += length + 1;
            db += length + 1;
            break;
        }
        case kValueBinary: {
            const uint32_t la = ReadRaw<uint32_t>(da);
            const uint32_t lb = ReadRaw<uint32_t>(db);
            const uint32_t common = la < lb ? la : lb;
            const int c = common ? std::memcmp(da + 4, db + 4, common) : 0;
            // Equal bytes of equal length compare equal: rows with the same
            // binary value keep their order.
            r = c < 0 ? -1 : c > 0 ? 1 : KeyOrder(la, lb);
            da += 4 + la;
            db += 4 + lb;
            break;
        }
        default: break;  // a field without key
        }
        if (r != 0)
            return (byte & 0x80) ? -r : r;
    }
    return 0;
}

bool CDataCursor::SortByFields(CursorSortSpec* specs, int count)
{
    DropOrder(true);
    if (!m_open)
        return false;
    if (!specs || count <= 0 || m_logicalCount == 0)
        return true;
    const int saved = GetPosition();
    std::vector<uint8_t> descriptor;
    for (int s = 0; s < count; ++s) {
        CursorSortSpec& spec = specs[s];
        spec.fieldIndex = FindField(spec.fieldName);
        spec.keyType = spec.fieldIndex >= 0 ? MultiKeyKind(m_fields[spec.fieldIndex].type, spec.ignoreCase != 0) : 0;
        uint8_t byte = spec.keyType ? spec.keyType : 0xFF;
        if (!spec.ascending)
            byte |= 0x80;
        descriptor.push_back(byte);
    }
    descriptor.push_back(0);
    const int32_t n = m_logicalCount;
    try {
        // Each key packed at the end of one buffer: its index, the
        // descriptor, then the parts.
        size_t fixed = 4 + descriptor.size();
        for (int s = 0; s < count; ++s) {
            const CursorSortSpec& spec = specs[s];
            if (spec.keyType)
                fixed += spec.keyType == kValueText || spec.keyType == kValueTextNoCase
                             ? static_cast<size_t>(m_fields[spec.fieldIndex].width) + 1
                         : spec.keyType == kValueBinary  ? 4 + static_cast<size_t>(m_fields[spec.fieldIndex].width)
                         : spec.keyType == kValueInt     ? 4
                         : spec.keyType == kValueLogical ? 1
                                                         : 8;
        }
        std::unique_ptr<uint8_t[]> keys(new uint8_t[fixed * static_cast<size_t>(n)]);
        std::vector<const uint8_t*> sortedKeys(static_cast<size_t>(n));
        uint8_t* out = keys.get();
        for (int32_t l = 0; l < n; ++l) {
            const uint8_t* row = VisibleRow(l);
            if (!row) {
                DropOrder(true);
                Go(saved, true);
                return true;
            }
            sortedKeys[static_cast<size_t>(l)] = out;
            std::memcpy(out, &l, 4);
            std::memcpy(out + 4, descriptor.data(), descriptor.size());
            out += 4 + descriptor.size();
            for (int s = 0; s < count; ++s) {
                const CursorSortSpec& spec = specs[s];
                if (!spec.keyType)
                    continue;
                const CursorFieldDescriptor& f = m_fields[spec.fieldIndex];
                const uint8_t* field = row + f.offset;
                switch (spec.keyType) {
                case kValueText:
                case kValueTextNoCase: {
                    const size_t length = strnlen(reinterpret_cast<const char*>(field), static_cast<size_t>(f.width));
                    std::memcpy(out, field, length);
                    out[length] = 0;
                    out += length + 1;
                    break;
                }
                case kValueBinary: {
                    const uint32_t length = static_cast<uint32_t>(f.width);
                    std::memcpy(out, &length, 4);
                    std::memcpy(out + 4, field, length);
                    out += 4 + length;
                    break;
                }
                case kValueLogical: *out++ = field[0] ? 0xFF : 0; break;
                default: {
                    const size_t size = spec.keyType == kValueInt ? 4 : 8;
                    std::memcpy(out, field, size);
                    out += size;
                    break;
                }
                }
            }
        }
        // Equal keys keep the order of their logical indexes.
        const size_t parts = descriptor.size() - 1;
        std::sort(sortedKeys.begin(), sortedKeys.end(), [parts](const uint8_t* a, const uint8_t* b) {
            const int r = ComparePackedKeys(a, b, parts);
            return r != 0 ? r < 0 : ReadRaw<int32_t>(a) < ReadRaw<int32_t>(b);
        });
        std::vector<int32_t> sorted(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k)
            sorted[static_cast<size_t>(k)] = ReadRaw<int32_t>(sortedKeys[static_cast<size_t>(k)]);
        if (!InstallOrder(sorted.data(), n))
            DropOrder(true);
    } catch (const std::bad_alloc&) {
        DropOrder(true);
    }
    Go(saved, true);
    return true;
}

bool CDataCursor::SetAscending(bool ascending)
{
    if (!m_orderActive || !m_order || !m_orderInverse)
        return false;
    const bool previous = m_orderAscending != 0;
    if (previous != ascending) {
        m_orderAscending = ascending ? 1 : 0;
        const int32_t n = m_logicalCount;
        std::reverse(m_order, m_order + n);
        for (int32_t i = 0; i < n; ++i)
            m_orderInverse[i] = n - 1 - m_orderInverse[i];
        m_order[n] = m_physicalCount;
        m_orderInverse[n] = m_physicalCount;
        ClampPosition(false);
    }
    return previous;
}

void CDataCursor::FreeSavedOrder()
{
    delete m_savedOrder;
    m_savedOrder = nullptr;
}

void CDataCursor::SaveOrder()
{
    FreeSavedOrder();
    if (m_open && m_orderActive && m_order && m_orderInverse) {
        try {
            auto kept = std::make_unique<SavedOrder>();
            const size_t entries = static_cast<size_t>(m_logicalCount) + 1;
            kept->order.assign(m_order, m_order + entries);
            kept->inverse.assign(m_orderInverse, m_orderInverse + entries);
            kept->count = m_logicalCount;
            kept->valid = m_orderValid;
            kept->ascending = m_orderAscending;
            kept->keyField = m_orderKeyField;
            kept->keys.reset(m_sortKeys);
            m_sortKeys = nullptr;
            m_savedOrder = kept.release();
        } catch (const std::bad_alloc&) {
            m_savedOrder = nullptr;
        }
    }
    DropOrder(false);
    ClampPosition(false);
}

void CDataCursor::RestoreOrder()
{
    DropOrder(false);
    // A kept order fits only the rows it was made for: when rows left the
    // visible set since, its indexes would point past them.
    if (m_open && m_savedOrder && m_savedOrder->count == m_logicalCount && GrowOrder(m_logicalCount + 1)) {
        const SavedOrder& kept = *m_savedOrder;
        std::memcpy(m_order, kept.order.data(), kept.order.size() * sizeof(int32_t));
        std::memcpy(m_orderInverse, kept.inverse.data(), kept.inverse.size() * sizeof(int32_t));
        m_order[m_logicalCount] = m_physicalCount;
        m_orderInverse[m_logicalCount] = m_physicalCount;
        m_orderActive = 1;
        m_orderValid = kept.valid;
        m_orderAscending = kept.ascending;
        m_orderKeyField = kept.keyField;
        m_sortKeys = m_savedOrder->keys.release();
    }
    FreeSavedOrder();
    ClampPosition(false);
}

bool CDataCursor::FindIndexKey(int kind, const void* key, int size, bool exact)
{
    if (!m_open || !m_orderActive || !m_sortKeys || m_sortKeys->kind != kind || !m_orderInverse)
        return false;
    const SortKeys& keys = *m_sortKeys;
    const auto* search = static_cast<const uint8_t*>(key);
    int32_t common = keys.width;
    if (kind == kValueTextNoCase) {
        // A prefix matches over its own length; an exact text must fill
        // the field's width.
        if (exact && size != keys.width)
            return false;
        common = size < keys.width ? size : keys.width;
    }
    auto compare = [&](int32_t logical) {
        const uint8_t* k = keys.Key(logical);
        if (kind != kValueTextNoCase)
            return CompareCursorKeys(kind, k, search, keys.width);
        for (int32_t j = 0; j < common; ++j) {
            if (k[j] != search[j])
                return k[j] < search[j] ? -1 : 1;
            if (k[j] == 0)
                break;
        }
        return 0;
    };
    const auto found = std::lower_bound(keys.sorted.begin(), keys.sorted.end(), 0,
                                        [&](int32_t logical, int) { return compare(logical) < 0; });
    if (found == keys.sorted.end() || compare(*found) != 0 || *found >= m_logicalCount)
        return false;
    Go(m_orderInverse[*found], true);
    return true;
}

bool CDataCursor::FindIndexText(const char* text, bool exact)
{
    if (!text)
        return false;
    std::vector<uint8_t> upper(std::strlen(text) + 1, 0);
    for (size_t i = 0; text[i]; ++i)
        upper[i] = g_upperCaseMap[static_cast<uint8_t>(text[i])];
    return FindIndexKey(kValueTextNoCase, upper.data(), static_cast<int>(upper.size() - 1), exact);
}

bool CDataCursor::FindIndexInt(int32_t v)
{
    return FindIndexKey(kValueInt, &v, 4, false);
}

bool CDataCursor::FindIndexReal(double v)
{
    return FindIndexKey(kValueReal, &v, 8, false);
}

bool CDataCursor::FindIndexDate(const CDateTime& v)
{
    const int64_t key = DateKey(v);
    return FindIndexKey(kValueDateTime, &key, 8, false);
}
