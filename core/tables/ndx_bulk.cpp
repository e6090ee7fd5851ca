// CTableNDX: the keys of a whole table added at once. The keys are read in
// record order, sorted, and the tree is built bottom-up: leaves filled
// evenly from the sorted entries, then each level of interior nodes over the
// one below it, the root last. The nodes go to the file in one pass.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/tables/table.h"
#include "core/tables/tablendx.h"

namespace {

void WriteInt(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

// Splits n items into `parts` runs whose sizes differ by at most one.
int32_t RunLength(int64_t n, int64_t parts, int64_t part)
{
    return static_cast<int32_t>(n / parts + (part < n % parts ? 1 : 0));
}

// The first eight bytes of a text key as a number that orders like the bytes.
uint64_t Prefix(const uint8_t* key, size_t length)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = (v << 8) | (i < length ? key[i] : 0);
    return v;
}

}  // namespace

// The entries' numbers in key order, equal keys in entry (record) order.
// The sort moves small items that carry the key or its first bytes, so
// that most comparisons do not reach into the entries.
std::vector<uint32_t> CTableNDX::SortedOrder(const uint8_t* entries, size_t n, size_t stride) const
{
    std::vector<uint32_t> order(n);
    if (m_keyType == kKeyTypeNumeric) {
        struct Item {
            double key;
            uint32_t entry;
        };
        std::vector<Item> items(n);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(&items[i].key, entries + i * stride + 8, 8);
            items[i].entry = static_cast<uint32_t>(i);
        }
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a.key < b.key || (a.key == b.key && a.entry < b.entry); });
        for (size_t i = 0; i < n; ++i)
            order[i] = items[i].entry;
        return order;
    }
    struct Item {
        uint64_t prefix;
        uint32_t entry;
    };
    const size_t length = static_cast<size_t>(m_keyLength);
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {Prefix(entries + i * stride + 8, length), static_cast<uint32_t>(i)};
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (length > 8) {
            const int c = std::memcmp(entries + a.entry * stride + 16, entries + b.entry * stride + 16, length - 8);
            if (c != 0)
                return c < 0;
        }
        return a.entry < b.entry;
    });
    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].entry;
    return order;
}

int CTableNDX::AddTableKeys()
{
    const int count = m_table->GetRecCount();
    const size_t stride = static_cast<size_t>(m_stride);
    std::vector<uint8_t> entries;
    entries.reserve(static_cast<size_t>(count) * stride);
    bool orderable = true;
    for (int r = 0; r < count; ++r) {
        m_table->Go(r);
        if (m_table->IsDeleted())
            continue;
        int rc = BuildKey(false);
        if (rc != 0)
            return rc;
        if (m_keyType == kKeyTypeNumeric) {
            double x;
            std::memcpy(&x, m_key.data(), 8);
            orderable = orderable && !std::isnan(x);
        }
        size_t at = entries.size();
        entries.resize(at + stride);
        WriteInt(entries.data() + at + 4, r);
        std::memcpy(entries.data() + at + 8, m_key.data(), static_cast<size_t>(m_keyLength));
    }
    const size_t n = entries.size() / stride;
    if (!orderable) {
        // A NaN key has no place in a sort: the keys go in one by one.
        m_deferWrites = true;
        int rc = 0;
        for (size_t i = 0; i < n && rc == 0; ++i) {
            const uint8_t* e = entries.data() + i * stride;
            SetKey(e + 8, m_keyLength);
            int32_t record;
            std::memcpy(&record, e + 4, 4);
            rc = AddKey(record);
        }
        if (rc == 0)
            rc = FlushDeferred();
        m_deferWrites = false;
        m_dirty.clear();
        return rc;
    }
    std::vector<uint32_t> order = SortedOrder(entries.data(), n, stride);
    if (m_unique)
        for (size_t i = 1; i < n; ++i)
            if (CompareKeys(entries.data() + order[i - 1] * stride + 8, entries.data() + order[i] * stride + 8,
                            m_keyLength) == 0)
                return kNdxDuplicateKey;
    return BulkLoad(entries, order);
}

int CTableNDX::BulkLoad(const std::vector<uint8_t>& entries, const std::vector<uint32_t>& order)
{
    const int64_t n = static_cast<int64_t>(order.size());
    m_keyCounter = static_cast<int32_t>(1 + n);
    if (n == 0)
        return WriteHeaderCounts();  // the empty root leaf stays
    const size_t stride = static_cast<size_t>(m_stride);
    const int64_t perLeaf = m_keysPerNode;
    const int64_t perInterior = m_keysPerNode + 1;  // children of an interior node

    // Node k of the build lies at (k - 1) * kNodeSize: leaves first, from node 1.
    std::vector<uint8_t> nodes;
    auto newNode = [&]() {
        nodes.resize(nodes.size() + kNodeSize, 0);
        return static_cast<int32_t>(nodes.size() / kNodeSize);
    };
    auto at = [&](int32_t number) { return nodes.data() + static_cast<size_t>(number - 1) * kNodeSize; };

    // Each node of the level being built: its number and its greatest entry.
    struct Built {
        int32_t number;
        uint32_t greatest;
    };
    std::vector<Built> level;
    const int64_t leaves = (n + perLeaf - 1) / perLeaf;
    nodes.reserve(static_cast<size_t>(leaves + leaves / m_keysPerNode + 8) * kNodeSize);
    level.reserve(static_cast<size_t>(leaves));
    int64_t next = 0;
    for (int64_t l = 0; l < leaves; ++l) {
        int32_t count = RunLength(n, leaves, l);
        int32_t number = newNode();
        uint8_t* node = at(number);
        WriteInt(node, count);
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* e = node + 4 + static_cast<size_t>(i) * stride;
            std::memcpy(e, entries.data() + order[static_cast<size_t>(next + i)] * stride, stride);
            WriteInt(e, 0);
        }
        next += count;
        level.push_back({number, order[static_cast<size_t>(next - 1)]});
    }
    while (level.size() > 1) {
        const int64_t children = static_cast<int64_t>(level.size());
        const int64_t parents = (children + perInterior - 1) / perInterior;
        std::vector<Built> upper;
        upper.reserve(static_cast<size_t>(parents));
        int64_t c = 0;
        for (int64_t p = 0; p < parents; ++p) {
            int32_t take = RunLength(children, parents, p);
            int32_t number = newNode();
            uint8_t* node = at(number);
            WriteInt(node, take - 1);
            for (int32_t i = 0; i < take; ++i) {
                const Built& child = level[static_cast<size_t>(c + i)];
                uint8_t* e = node + 4 + static_cast<size_t>(i) * stride;
                if (i + 1 < take)
                    std::memcpy(e, entries.data() + child.greatest * stride, stride);
                WriteInt(e, child.number);
            }
            c += take;
            upper.push_back({number, level[static_cast<size_t>(c - 1)].greatest});
        }
        level.swap(upper);
    }
    const int64_t total = static_cast<int64_t>(nodes.size() / kNodeSize);
    if (total + 1 > INT32_MAX / kNodeSize)
        return kNdxWriteError;
    m_root = level.front().number;
    m_nodesUsed = static_cast<int32_t>(total + 1);
    m_cache.clear();
    m_cached.clear();
    m_chain.clear();
    constexpr size_t kChunk = size_t{1} << 20;
    for (size_t done = 0; done < nodes.size(); done += kChunk) {
        uint32_t size = static_cast<uint32_t>(std::min(kChunk, nodes.size() - done));
        if (!WriteAt(kNodeSize + static_cast<int64_t>(done), nodes.data() + done, size))
            return Fail(kNdxWriteError);
    }
    return WriteHeaderCounts();
}
