// Induced sorting (SA-IS). The suffixes are typed S (smaller than the
// suffix after it) or L (larger); an S suffix after an L one is LMS. The
// LMS suffixes, placed roughly at their buckets' ends, order every L suffix
// in a pass up the array and every S suffix in a pass down; that orders the
// LMS substrings, which are named by rank; the text of their names, sorted
// the same way (recursively when names repeat), gives the LMS suffixes'
// true order, from which two more passes order all suffixes. The end of the
// text is a virtual sentinel smaller than every character.
#include "core/files/suffixarray.h"

#include "platform/kernel/bigblock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

struct SuffixSorter::Room {
    // Bucket counts and pointers of every level, and the LMS bits of every
    // level, each taken as a stack while the levels nest.
    BigPagesArray<int32_t> ints;
    BigPagesArray<uint64_t> bits;
    size_t intSize = 0, bitSize = 0;
    size_t intUsed = 0, bitUsed = 0;

    // Room for a text of n characters: every level has at most half the
    // characters of the one above, and its alphabet no more than its length.
    void Reserve(size_t n)
    {
        const size_t intNeed = 2 * 256 + 2 * n + 64;
        const size_t bitNeed = n / 32 + 2 * 64;
        if (intSize < intNeed) {
            ints = MakeBigPagesArray<int32_t>(intNeed);
            intSize = intNeed;
        }
        if (bitSize < bitNeed) {
            bits = MakeBigPagesArray<uint64_t>(bitNeed);
            bitSize = bitNeed;
        }
    }
};

namespace {

using Room = SuffixSorter::Room;

void BucketStarts(const int32_t* count, int32_t k, int32_t* bucket)
{
    int32_t sum = 0;
    for (int32_t c = 0; c < k; ++c) {
        bucket[c] = sum;
        sum += count[c];
    }
}

void BucketEnds(const int32_t* count, int32_t k, int32_t* bucket)
{
    int32_t sum = 0;
    for (int32_t c = 0; c < k; ++c) {
        sum += count[c];
        bucket[c] = sum;
    }
}

// LMS substrings are mostly a few characters long: a loop beats a call,
// bytes eight at a time.
template <typename Char>
bool SameCharacters(const Char* a, const Char* b, int32_t length)
{
    int32_t k = 0;
    if constexpr (sizeof(Char) == 1) {
        for (; k + 8 <= length; k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            if (x != y)
                return false;
        }
    }
    for (; k < length; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Calls visit(i) for every LMS position, rising.
template <typename Visit>
void ForEachLms(const uint64_t* lms, size_t words, Visit visit)
{
    for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = lms[w]; bits; bits &= bits - 1)
            visit(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
}

bool IsLms(const uint64_t* lms, int32_t i)
{
    return (lms[static_cast<uint32_t>(i) >> 6] >> (i & 63)) & 1u;
}

// Up the array, every suffix met is LMS or an L suffix placed by this pass.
// For an L suffix p, p - 1 is L exactly when its character is not smaller;
// for an LMS suffix p, p - 1 is L and its character larger. The last suffix
// comes first: it is L and follows only the sentinel.
template <typename Char>
void InduceL(const Char* s, int32_t* sa, int32_t n, int32_t* bucket)
{
    sa[bucket[s[n - 1]]++] = n - 1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = sa[i];
        if (p > 0 && s[p - 1] >= s[p])
            sa[bucket[s[p - 1]]++] = p - 1;
    }
}

// Down the array, the S suffixes of a bucket fill it from its end, so the
// suffix at i is S when i is at or past its bucket's fill pointer; p - 1 is
// S when its character is smaller, or equal and p is S.
template <typename Char>
void InduceS(const Char* s, int32_t* sa, int32_t n, int32_t* bucket)
{
    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t p = sa[i];
        if (p <= 0)
            continue;
        const auto before = s[p - 1], at = s[p];
        if (before < at || (before == at && i >= bucket[at]))
            sa[--bucket[before]] = p - 1;
    }
}

template <typename Char>
void SortLevel(Room& room, const Char* s, int32_t* sa, int32_t n, int32_t k)
{
    if (n == 1) {
        sa[0] = 0;
        return;
    }
    const size_t intMark = room.intUsed, bitMark = room.bitUsed;
    int32_t* count = room.ints.get() + room.intUsed;
    int32_t* bucket = count + k;
    room.intUsed += 2 * static_cast<size_t>(k);
    const size_t words = static_cast<size_t>(n) / 64 + 1;
    uint64_t* lms = room.bits.get() + room.bitUsed;
    room.bitUsed += words;
    std::fill(count, count + k, 0);
    std::fill(lms, lms + words, 0);

    for (int32_t i = 0; i < n; ++i)
        ++count[s[i]];
    int32_t n1 = 0;
    bool afterS = false;  // the last suffix is L
    for (int32_t i = n - 2; i >= 0; --i) {
        const bool isS = s[i] < s[i + 1] || (s[i] == s[i + 1] && afterS);
        if (afterS && !isS) {
            lms[static_cast<uint32_t>(i + 1) >> 6] |= uint64_t{1} << ((i + 1) & 63);
            ++n1;
        }
        afterS = isS;
    }

    // The LMS substrings in order.
    BucketEnds(count, k, bucket);
    std::fill(sa, sa + n, -1);
    ForEachLms(lms, words, [&](int32_t i) { sa[--bucket[s[i]]] = i; });
    BucketStarts(count, k, bucket);
    InduceL(s, sa, n, bucket);
    BucketEnds(count, k, bucket);
    InduceS(s, sa, n, bucket);

    // Named by rank: equal substrings (same length, same characters) share
    // a name. A start's length and then its name are kept at n1 + start / 2
    // (LMS starts are at least two apart); the last substring reaches the
    // sentinel and equals no other.
    int32_t found = 0;
    for (int32_t i = 0; i < n; ++i)
        if (sa[i] > 0 && IsLms(lms, sa[i]))
            sa[found++] = sa[i];
    std::fill(sa + n1, sa + n, -1);
    int32_t last = -1;
    ForEachLms(lms, words, [&](int32_t i) {
        if (last >= 0)
            sa[n1 + last / 2] = i - last + 1;
        last = i;
    });
    if (last >= 0)
        sa[n1 + last / 2] = n - last + 1;
    int32_t names = 0, previous = -1, previousLength = 0;
    for (int32_t i = 0; i < n1; ++i) {
        const int32_t start = sa[i];
        const int32_t length = sa[n1 + start / 2];
        if (previous < 0 || length != previousLength || start + length > n || previous + previousLength > n ||
            !SameCharacters(s + start, s + previous, length)) {
            ++names;
            previous = start;
            previousLength = length;
        }
        sa[n1 + start / 2] = names - 1;
    }
    for (int32_t i = n - 1, j = n - 1; i >= n1; --i)
        if (sa[i] >= 0)
            sa[j--] = sa[i];

    // The LMS suffixes in order: from the names' own suffix order.
    int32_t* reduced = sa + n - n1;
    if (names < n1) {
        SortLevel<int32_t>(room, reduced, sa, n1, names);
    } else {
        for (int32_t i = 0; i < n1; ++i)
            sa[reduced[i]] = i;
    }
    int32_t listed = 0;
    ForEachLms(lms, words, [&](int32_t i) { reduced[listed++] = i; });
    for (int32_t i = 0; i < n1; ++i)
        sa[i] = reduced[sa[i]];
    std::fill(sa + n1, sa + n, -1);
    BucketEnds(count, k, bucket);
    for (int32_t i = n1 - 1; i >= 0; --i) {
        const int32_t start = sa[i];
        sa[i] = -1;
        sa[--bucket[s[start]]] = start;
    }
    BucketStarts(count, k, bucket);
    InduceL(s, sa, n, bucket);
    BucketEnds(count, k, bucket);
    InduceS(s, sa, n, bucket);

    room.intUsed = intMark;
    room.bitUsed = bitMark;
}

}  // namespace

SuffixSorter::SuffixSorter() = default;
SuffixSorter::~SuffixSorter() = default;

bool SuffixSorter::Sort(const unsigned char* text, int32_t* sa, int32_t n)
{
    if (n <= 0)
        return n == 0;
    if (n >= (int32_t{1} << 30))
        return false;
    try {
        if (!m_room)
            m_room = std::make_unique<Room>();
        m_room->Reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_room->intUsed = m_room->bitUsed = 0;
    SortLevel<unsigned char>(*m_room, text, sa, n, 256);
    return true;
}
