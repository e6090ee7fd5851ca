#include "automation/nameindex.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

inline uint64_t Mix(uint64_t h)
{
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

inline char UpperAscii(uint32_t c)
{
    return static_cast<char>(c - 'a' < 26u ? c - 'a' + 'A' : c);
}

// Eight ASCII characters (bytes below 0x80) of a word in upper case at
// once: a byte from 'a' to 'z' loses 0x20. No byte carries into the next.
inline uint64_t UpperWord(uint64_t word)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t fromA = word + (0x80 - 'a') * kOnes;      // high bit: at least 'a'
    const uint64_t pastZ = word + (0x80 - 'z' - 1) * kOnes;  // high bit: past 'z'
    return word - (((fromA & ~pastZ) & kHigh) >> 2);
}

// The hash of a folded name as little-endian words, padded with zeros.
uint64_t HashFolded(const uint64_t* words, size_t n, uint64_t seed)
{
    uint64_t h = seed ^ (n * kMultiplier);
    for (size_t w = 0; w * 8 < n; ++w) {
        h = (h ^ words[w]) * kMultiplier;
        h ^= h >> 32;
    }
    return h ^ (h >> 29);
}

// The little-endian words of a folded name padded with zeros to whole
// words.
std::vector<uint64_t> WordsOf(const std::string& padded)
{
    std::vector<uint64_t> words(padded.size() / 8);
    for (size_t w = 0; w < words.size(); ++w) {
        uint64_t word = 0;
        for (size_t b = 0; b < 8; ++b)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(padded[w * 8 + b])) << (b * 8);
        words[w] = word;
    }
    return words;
}

}  // namespace

DispatchNameIndex::DispatchNameIndex(std::initializer_list<void (*)(DispatchNameIndex*)> adders)
{
    for (const auto add : adders)
        add(this);
    Build();
}

void DispatchNameIndex::Add(const char* name, DISPID id)
{
    if (!name)
        return;
    std::string upper;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80 || upper.size() >= kMaxName - 4)
            throw std::logic_error("a member name the fixed index cannot hold");
        upper += UpperAscii(c);
    }
    for (const Name& held : m_names)
        if (held.upper == upper)
            return;
    std::string padded = upper;
    padded.resize((upper.size() + 7) / 8 * 8, '\0');
    std::vector<uint64_t> words = WordsOf(padded);
    m_names.push_back({std::move(upper), std::move(words), id, 0});
}

inline size_t DispatchNameIndex::BucketOf(uint64_t hash, size_t buckets)
{
    return static_cast<size_t>(((hash >> 32) * buckets) >> 32);
}

inline size_t DispatchNameIndex::SlotOf(uint64_t hash) const
{
    const size_t bucket = BucketOf(hash, m_displacement.size());
    return static_cast<size_t>(Mix(hash + m_displacement[bucket] * kMultiplier)) & (m_slots.size() - 1);
}

void DispatchNameIndex::Build()
{
    const size_t n = m_names.size();
    if (n == 0)
        return;
    size_t size = 8;
    while (size < 2 * n)
        size *= 2;
    const size_t buckets = std::max<size_t>(1, n / 2);
    // Hash and displace: the largest buckets are placed first, each with
    // the first displacement whose slots are free; a seed that gives two
    // names one hash, or a bucket no displacement places, is replaced.
    for (uint64_t seed = 1; seed <= 1000; ++seed) {
        for (Name& name : m_names)
            name.hash = HashFolded(name.words.data(), name.upper.size(), seed);
        std::vector<std::vector<int32_t>> members(buckets);
        for (size_t i = 0; i < n; ++i)
            members[BucketOf(m_names[i].hash, buckets)].push_back(static_cast<int32_t>(i));
        std::vector<size_t> order(buckets);
        for (size_t b = 0; b < buckets; ++b)
            order[b] = b;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return members[a].size() > members[b].size(); });
        m_seed = seed;
        m_slots.assign(size, Slot{});
        m_displacement.assign(buckets, 0);
        bool placed = true;
        for (const size_t b : order) {
            if (members[b].empty())
                break;
            bool found = false;
            for (uint32_t d = 0; d < 100000 && !found; ++d) {
                m_displacement[b] = d;
                std::vector<size_t> taken;
                found = true;
                for (const int32_t entry : members[b]) {
                    const size_t slot = SlotOf(m_names[entry].hash);
                    if (m_slots[slot].entry >= 0 || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                        found = false;
                        break;
                    }
                    taken.push_back(slot);
                }
            }
            if (!found) {
                placed = false;
                break;
            }
            for (const int32_t entry : members[b])
                m_slots[SlotOf(m_names[entry].hash)].entry = entry;
        }
        if (placed)
            return;
    }
    throw std::logic_error("no perfect hash for a member table");
}

template <typename Char>
DISPID DispatchNameIndex::Lookup(const Char* name, char* ascii, int32_t* found) const
{
    if (ascii)
        ascii[0] = '\0';
    if (found)
        *found = -1;
    if (!name)
        return DISPID_UNKNOWN;
    // Read eight characters to a word as written, the word folded whole
    // (and copied out as written when asked), then hashed and compared a
    // word a step.
    constexpr size_t kWords = 8;
    static_assert(kMaxName <= kWords * 8);
    uint64_t words[kWords] = {};
    size_t n = 0;
    for (size_t w = 0;; ++w) {
        if (n >= kMaxName - 4) {
            if (ascii)
                ascii[0] = '\0';
            return DISPID_UNKNOWN;  // longer than any name held
        }
        uint64_t word = 0;
        uint32_t seen = 0;  // every character's bits: non-ASCII shows above 0x7F
        size_t b = 0;
        for (; b < 8; ++b) {
            const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(name[n + b]));
            if (c == 0)
                break;
            seen |= c;
            word |= static_cast<uint64_t>(c) << (b * 8);
        }
        if (seen > 0x7F) {
            if (ascii)
                ascii[0] = '\0';
            return DISPID_UNKNOWN;  // not ASCII: no name held is
        }
        if (ascii)
            std::memcpy(ascii + n, &word, 8);
        words[w] = UpperWord(word);
        n += b;
        if (b < 8)
            break;
    }
    if (ascii)
        ascii[n] = '\0';
    if (m_slots.empty())
        return DISPID_UNKNOWN;
    const int32_t entry = m_slots[SlotOf(HashFolded(words, n, m_seed))].entry;
    if (entry < 0)
        return DISPID_UNKNOWN;
    const Name& held = m_names[static_cast<size_t>(entry)];
    if (held.upper.size() != n)
        return DISPID_UNKNOWN;
    for (size_t w = 0; w * 8 < n; ++w)
        if (words[w] != held.words[w])
            return DISPID_UNKNOWN;
    if (found)
        *found = entry;
    return held.id;
}

DISPID DispatchNameIndex::Find(const WCHAR* name) const
{
    return Lookup(name, nullptr, nullptr);
}

DISPID DispatchNameIndex::Find(const char* name) const
{
    return Lookup(name, nullptr, nullptr);
}

DISPID DispatchNameIndex::Find(const WCHAR* name, char* ascii, int32_t* entry) const
{
    return Lookup(name, ascii, entry);
}

DISPID DispatchNameMemo::FindAndKeep(const DispatchNameIndex& index, const WCHAR* name, char* ascii, int32_t* entry)
{
    char local[DispatchNameIndex::kMaxName];
    char* copy = ascii ? ascii : local;
    int32_t found = -1;
    const DISPID id = index.Find(name, copy, &found);
    if (entry)
        *entry = found;
    if (!name)
        return id;
    // A name found is as long as the one held; one not found is kept when
    // it is ASCII (copied whole), as its copy.
    Slot& slot = m_slots[SlotOf(name)];
    const size_t length = std::strlen(found >= 0 ? index.NameAt(found) : copy);
    if (length > kLongest || (found < 0 && length == 0)) {
        slot.index = nullptr;
        return id;
    }
    if (found < 0)
        std::memcpy(slot.ascii, copy, length + 1);
    std::copy(name, name + length, slot.text);
    slot.length = static_cast<uint32_t>(length);
    slot.kept = Kept{id, found, DISPID_UNKNOWN, 0};
    slot.index = &index;
    return id;
}
