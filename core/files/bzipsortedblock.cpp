// The block coder follows libbz2's steps: the first run-length step with
// the block CRC, the rotation sort, move-to-front with zero runs, the
// choice of coding tables over groups of 50 symbols in four passes, and
// the bit layout of the block. Only the sort differs: the rotations are
// ordered as the suffixes of the block followed by its first kWrap bytes
// again, which orders two rotations as libbz2 does whenever they differ
// within those bytes; a block where two neighbours in that order share a
// whole window of kWrap + 1 bytes is left to libbz2.
#include "core/files/bzipsortedblock.h"

#include "core/files/suffixarray.h"

#include "platform/kernel/bigblock.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kGroupSize = 50;
constexpr int kPasses = 4;
constexpr int kMaxGroups = 6;
constexpr int kMaxAlpha = 258;
constexpr int kMaxCodeLength = 17;
constexpr int kLesserCost = 0;
constexpr int kGreaterCost = 15;
constexpr size_t kWrap = 16384;
// Every kSample-th suffix is compared with the one before it in the order
// over kWrap - kSample + 2 bytes; only when one shares that much are all
// neighbours checked over the whole window.
constexpr size_t kSample = 4096;
constexpr uint64_t kHashPrime = (uint64_t{1} << 61) - 1;
constexpr uint64_t kHashBase = 1000003;

// bzip2's CRC (most significant bit first), eight bytes a step: table k
// gives what a byte adds when k more bytes follow it in the step.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        tables[0][i] = c;
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
    return tables;
}

const CrcTables kCrc = MakeCrcTables();

uint32_t BlockCrc(const unsigned char* p, size_t size)
{
    uint32_t c = 0xffffffffu;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint32_t high =
            c ^ (uint32_t{p[i]} << 24 | uint32_t{p[i + 1]} << 16 | uint32_t{p[i + 2]} << 8 | p[i + 3]);
        c = kCrc[7][high >> 24] ^ kCrc[6][(high >> 16) & 0xff] ^ kCrc[5][(high >> 8) & 0xff] ^ kCrc[4][high & 0xff] ^
            kCrc[3][p[i + 4]] ^ kCrc[2][p[i + 5]] ^ kCrc[1][p[i + 6]] ^ kCrc[0][p[i + 7]];
    }
    for (; i < size; ++i)
        c = (c << 8) ^ kCrc[0][(c >> 24) ^ p[i]];
    return ~c;
}

uint64_t MulMod(uint64_t a, uint64_t b)
{
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    uint64_t r = static_cast<uint64_t>(p & kHashPrime) + static_cast<uint64_t>(p >> 61);
    if (r >= kHashPrime)
        r -= kHashPrime;
    return r;
}

// Both below the prime.
uint64_t AddMod(uint64_t a, uint64_t b)
{
    const uint64_t r = a + b;
    return r >= kHashPrime ? r - kHashPrime : r;
}

// Bits written most significant first after what out holds.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : m_out(out) {}

    void Put(int n, uint32_t value)
    {
        m_acc = (m_acc << n) | value;
        m_count += n;
        m_total += static_cast<uint64_t>(n);
        while (m_count >= 8) {
            m_count -= 8;
            m_out.push_back(static_cast<char>(m_acc >> m_count));
        }
    }

    // The last bits padded with zeros to a byte.
    void Close()
    {
        if (m_count)
            m_out.push_back(static_cast<char>(m_acc << (8 - m_count)));
        m_count = 0;
    }

    uint64_t Total() const { return m_total; }

private:
    std::string& m_out;
    uint64_t m_acc = 0;
    int m_count = 0;
    uint64_t m_total = 0;
};

// Huffman code lengths as libbz2 makes them: a heap of weights that carry
// their tree depth, halved frequencies until no code is longer than
// maxLength.
void MakeCodeLengths(unsigned char* length, const int32_t* freq, int alphaSize, int maxLength)
{
    int32_t heap[kMaxAlpha + 2];
    int32_t weight[kMaxAlpha * 2];
    int32_t parent[kMaxAlpha * 2];
    auto weightOf = [](int32_t w) { return w & static_cast<int32_t>(0xffffff00); };
    auto depthOf = [](int32_t w) { return w & 0xff; };
    for (int i = 0; i < alphaSize; ++i)
        weight[i + 1] = (freq[i] == 0 ? 1 : freq[i]) << 8;
    for (;;) {
        int nodes = alphaSize;
        int heapSize = 0;
        heap[0] = 0;
        weight[0] = 0;
        parent[0] = -2;
        auto up = [&](int z) {
            const int32_t tmp = heap[z];
            while (weight[tmp] < weight[heap[z >> 1]]) {
                heap[z] = heap[z >> 1];
                z >>= 1;
            }
            heap[z] = tmp;
        };
        auto down = [&](int z) {
            const int32_t tmp = heap[z];
            for (;;) {
                int y = z << 1;
                if (y > heapSize)
                    break;
                if (y < heapSize && weight[heap[y + 1]] < weight[heap[y]])
                    ++y;
                if (weight[tmp] < weight[heap[y]])
                    break;
                heap[z] = heap[y];
                z = y;
            }
            heap[z] = tmp;
        };
        for (int i = 1; i <= alphaSize; ++i) {
            parent[i] = -1;
            heap[++heapSize] = i;
            up(heapSize);
        }
        while (heapSize > 1) {
            const int n1 = heap[1];
            heap[1] = heap[heapSize--];
            down(1);
            const int n2 = heap[1];
            heap[1] = heap[heapSize--];
            down(1);
            ++nodes;
            parent[n1] = parent[n2] = nodes;
            const int32_t d1 = depthOf(weight[n1]), d2 = depthOf(weight[n2]);
            weight[nodes] = (weightOf(weight[n1]) + weightOf(weight[n2])) | (1 + (d1 > d2 ? d1 : d2));
            parent[nodes] = -1;
            heap[++heapSize] = nodes;
            up(heapSize);
        }
        bool tooLong = false;
        for (int i = 1; i <= alphaSize; ++i) {
            int j = 0;
            for (int k = i; parent[k] >= 0; k = parent[k])
                ++j;
            length[i - 1] = static_cast<unsigned char>(j);
            if (j > maxLength)
                tooLong = true;
        }
        if (!tooLong)
            return;
        for (int i = 1; i <= alphaSize; ++i)
            weight[i] = (1 + (weight[i] >> 8) / 2) << 8;
    }
}

// Room for the largest block, kept by each packing thread from block to
// block and never cleared: every byte read is written first.
struct Scratch {
    size_t capacity = 0;  // the largest block length
    // On big pages: a packing thread's first block would otherwise fault
    // in every 4 KB page of some ten megabytes.
    BigPagesArray<unsigned char> block;  // the block, then kWrap bytes of it again
    BigPagesArray<int32_t> order;        // rotation starts in sorted order
    BigPagesArray<uint32_t> hash;        // low bits of each window's hash: an equal one is checked
    BigPagesArray<uint16_t> mtf;
    SuffixSorter sorter;

    void Reserve(size_t largest)
    {
        if (capacity >= largest)
            return;
        block = MakeBigPagesArray<unsigned char>(largest + kWrap);
        order = MakeBigPagesArray<int32_t>(largest + kWrap);
        hash = MakeBigPagesArray<uint32_t>(largest);
        mtf = MakeBigPagesArray<uint16_t>(largest + 1);
        capacity = largest;
    }
};

// The first run-length step of libbz2: runs of 4 to 255 equal bytes as
// four bytes and the count past four. libbz2 ends a block once it holds
// its limit, so every run but the last enters below the limit; false when
// one does not (the input is more than one block). n is the block length.
bool RunLengthStep(const unsigned char* p, size_t size, size_t limit, unsigned char* block, bool* inUse, uint32_t& crc,
                   size_t& n)
{
    size_t out = 0;
    for (size_t i = 0; i < size;) {
        if (out >= limit)
            return false;
        const unsigned char c = p[i];
        size_t len = 1;
        while (i + len < size && p[i + len] == c && len < 255)
            ++len;
        inUse[c] = true;
        const size_t literal = len < 4 ? len : 4;
        for (size_t k = 0; k < literal; ++k)
            block[out++] = c;
        if (len >= 4) {
            block[out++] = static_cast<unsigned char>(len - 4);
            inUse[len - 4] = true;
        }
        i += len;
    }
    crc = BlockCrc(p, size);
    n = out;
    return true;
}

// Whether two rotations that are neighbours in the order may share a
// window of kWrap + 1 bytes. If rotations a and b do, take the first
// sampled start x at or after b (x < n: the samples are the starts n - 1,
// n - 1 - kSample, ...), d = x - b < kSample: the suffix a + d comes before
// x and shares window - d bytes with it, so the suffix just before x in the
// order shares at least window - kSample + 1, unless that is x's own copy
// in the repeated bytes, x + n, and then the one before it does. No sampled
// suffix sharing that much rules every such pair out.
bool MayShareWindow(const unsigned char* t, const int32_t* order, size_t n, size_t total)
{
    constexpr size_t shared = kWrap + 1 - kSample + 1;
    static_assert((kSample & (kSample - 1)) == 0, "samples are picked by a mask");
    const size_t residue = (n - 1) & (kSample - 1);
    for (size_t r = 1; r < total; ++r) {
        const auto x = static_cast<size_t>(order[r]);
        if (x >= n || (x & (kSample - 1)) != residue)
            continue;
        auto y = static_cast<size_t>(order[r - 1]);
        if (y == x + n) {
            if (r < 2)
                continue;
            y = static_cast<size_t>(order[r - 2]);
        }
        if (total - x >= shared && total - y >= shared && std::memcmp(t + x, t + y, shared) == 0)
            return true;
    }
    return false;
}

// A hash of the window of kWrap + 1 bytes at each rotation start.
void HashWindows(const unsigned char* t, size_t n, uint32_t* hash)
{
    constexpr size_t window = kWrap + 1;
    uint64_t top = 1;
    for (size_t k = 1; k < window; ++k)
        top = MulMod(top, kHashBase);
    uint64_t h = 0;
    for (size_t k = 0; k < window; ++k)
        h = AddMod(MulMod(h, kHashBase), t[k] + 1u);
    // What each byte adds once it is kWrap bytes before the window's end.
    uint64_t leaving[256];
    for (unsigned c = 0; c < 256; ++c)
        leaving[c] = kHashPrime - MulMod(c + 1u, top);
    for (size_t i = 0;; ++i) {
        hash[i] = static_cast<uint32_t>(h);
        if (i + 1 == n)
            break;
        h = AddMod(MulMod(AddMod(h, leaving[t[i]]), kHashBase), t[i + window] + 1u);
    }
}

// Orders the rotations of block[0, n) into order[0, n); false when two
// neighbours cannot be told apart within the repeated window.
bool SortRotations(Scratch& s, size_t n, int32_t& origin)
{
    const size_t total = n + kWrap;
    unsigned char* t = s.block.get();
    for (size_t k = 0; k < kWrap; ++k)
        t[n + k] = t[k % n];
    int32_t* order = s.order.get();
    if (!s.sorter.Sort(t, order, static_cast<int32_t>(total)))
        return false;
    const bool check = MayShareWindow(t, order, n, total);
    uint32_t* hash = s.hash.get();
    if (check)
        HashWindows(t, n, hash);
    constexpr size_t window = kWrap + 1;
    size_t kept = 0;
    int32_t previous = -1;
    origin = -1;
    for (size_t r = 0; r < total; ++r) {
        const int32_t start = order[r];
        if (static_cast<size_t>(start) >= n)
            continue;
        if (check && previous >= 0 && hash[start] == hash[previous] &&
            std::memcmp(t + start, t + previous, window) == 0)
            return false;
        if (start == 0)
            origin = static_cast<int32_t>(kept);
        order[kept++] = start;
        previous = start;
    }
    return origin >= 0;
}

// Moves the value to the front of the list; returns where it was.
int MoveToFront(unsigned char* list, unsigned char value)
{
    unsigned char held = list[0];
    int j = 0;
    while (value != held) {
        ++j;
        const unsigned char next = list[j];
        list[j] = held;
        held = next;
    }
    list[0] = held;
    return j;
}

// Move-to-front over the bytes in use of the sorted block's last column,
// runs of front hits as RUNA and RUNB digits, then the end of block, into
// s.mtf; returns their count.
size_t MakeSymbols(Scratch& s, size_t nblock, const bool* inUse, int32_t* mtfFreq, int& alphaSize)
{
    unsigned char seq[256];
    int inUseCount = 0;
    for (int i = 0; i < 256; ++i)
        if (inUse[i])
            seq[i] = static_cast<unsigned char>(inUseCount++);
    const int endOfBlock = inUseCount + 1;
    alphaSize = inUseCount + 2;
    unsigned char yy[256];
    for (int i = 0; i < inUseCount; ++i)
        yy[i] = static_cast<unsigned char>(i);
    uint16_t* mtfv = s.mtf.get();
    size_t count = 0;
    uint32_t zeros = 0;
    auto flushZeros = [&] {
        if (zeros == 0)
            return;
        --zeros;
        for (;;) {
            const uint16_t digit = zeros & 1;
            mtfv[count++] = digit;
            ++mtfFreq[digit];
            if (zeros < 2)
                break;
            zeros = (zeros - 2) / 2;
        }
        zeros = 0;
    };
    const unsigned char* block = s.block.get();
    const int32_t* order = s.order.get();
    for (size_t i = 0; i < nblock; ++i) {
        const int32_t before = order[i] == 0 ? static_cast<int32_t>(nblock) - 1 : order[i] - 1;
        const unsigned char symbol = seq[block[before]];
        if (yy[0] == symbol) {
            ++zeros;
            continue;
        }
        flushZeros();
        const int j = MoveToFront(yy, symbol);
        mtfv[count++] = static_cast<uint16_t>(j + 1);
        ++mtfFreq[j + 1];
    }
    flushZeros();
    mtfv[count++] = static_cast<uint16_t>(endOfBlock);
    ++mtfFreq[endOfBlock];
    return count;
}

// Coding tables: a first guess from the frequencies, then four passes
// that give each group of 50 symbols the cheapest table and remake the
// tables from what they coded.
void ChooseTables(const uint16_t* mtfv, size_t count, const int32_t* mtfFreq, int alphaSize, int groups,
                  unsigned char (&len)[kMaxGroups][kMaxAlpha], std::vector<unsigned char>& selector)
{
    for (auto& row : len)
        std::memset(row, kGreaterCost, sizeof row);
    int parts = groups;
    int64_t remaining = static_cast<int64_t>(count);
    int first = 0;
    while (parts > 0) {
        const int64_t target = remaining / parts;
        int last = first - 1;
        int64_t got = 0;
        while (got < target && last < alphaSize - 1)
            got += mtfFreq[++last];
        if (last > first && parts != groups && parts != 1 && ((groups - parts) % 2 == 1))
            got -= mtfFreq[last--];
        for (int v = 0; v < alphaSize; ++v)
            len[parts - 1][v] = (v >= first && v <= last) ? kLesserCost : kGreaterCost;
        --parts;
        first = last + 1;
        remaining -= got;
    }
    int32_t rfreq[kMaxGroups][kMaxAlpha];
    for (int pass = 0; pass < kPasses; ++pass) {
        std::memset(rfreq, 0, sizeof rfreq);
        selector.clear();
        for (size_t gs = 0; gs < count; gs += kGroupSize) {
            const size_t ge = gs + kGroupSize < count ? gs + kGroupSize : count;
            uint32_t cost[kMaxGroups] = {};
            for (size_t i = gs; i < ge; ++i) {
                const uint16_t v = mtfv[i];
                for (int t = 0; t < groups; ++t)
                    cost[t] += len[t][v];
            }
            int best = 0;
            for (int t = 1; t < groups; ++t)
                if (cost[t] < cost[best])
                    best = t;
            selector.push_back(static_cast<unsigned char>(best));
            for (size_t i = gs; i < ge; ++i)
                ++rfreq[best][mtfv[i]];
        }
        for (int t = 0; t < groups; ++t)
            MakeCodeLengths(len[t], rfreq[t], alphaSize, kMaxCodeLength);
    }
}

}  // namespace

bool CodeBzipBlock(const char* data, size_t n, int blockSize, std::string& out, uint64_t& bits, uint32_t& crc)
{
    if (n == 0 || blockSize < 1 || blockSize > 9)
        return false;
    try {
        thread_local Scratch s;
        // The limit, and the five bytes of a run that enters just below it.
        const size_t limit = static_cast<size_t>(blockSize) * 100000u - 19u;
        s.Reserve(limit + 4);
        bool inUse[256] = {};
        size_t nblock = 0;
        if (!RunLengthStep(reinterpret_cast<const unsigned char*>(data), n, limit, s.block.get(), inUse, crc, nblock))
            return false;
        int32_t origin = 0;
        if (!SortRotations(s, nblock, origin))
            return false;

        int32_t mtfFreq[kMaxAlpha] = {};
        int alphaSize = 0;
        const size_t count = MakeSymbols(s, nblock, inUse, mtfFreq, alphaSize);
        const uint16_t* mtfv = s.mtf.get();

        const int groups = count < 200 ? 2 : count < 600 ? 3 : count < 1200 ? 4 : count < 2400 ? 5 : 6;
        unsigned char len[kMaxGroups][kMaxAlpha];
        thread_local std::vector<unsigned char> selector;
        ChooseTables(mtfv, count, mtfFreq, alphaSize, groups, len, selector);
        if (selector.size() > 18002)
            return false;
        uint32_t code[kMaxGroups][kMaxAlpha];
        for (int t = 0; t < groups; ++t) {
            int minLength = 32, maxLength = 0;
            for (int i = 0; i < alphaSize; ++i) {
                maxLength = len[t][i] > maxLength ? len[t][i] : maxLength;
                minLength = len[t][i] < minLength ? len[t][i] : minLength;
            }
            if (maxLength > kMaxCodeLength || minLength < 1)
                return false;
            uint32_t next = 0;
            for (int l = minLength; l <= maxLength; ++l) {
                for (int i = 0; i < alphaSize; ++i)
                    if (len[t][i] == l)
                        code[t][i] = next++;
                next <<= 1;
            }
        }

        out.assign(4, '\0');
        out.reserve(4 + nblock / 8 + 1024);
        BitWriter w(out);
        w.Put(24, 0x314159);
        w.Put(24, 0x265359);
        w.Put(32, crc);
        w.Put(1, 0);  // not randomised
        w.Put(24, static_cast<uint32_t>(origin));
        bool used16[16] = {};
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
                used16[i] = used16[i] || inUse[i * 16 + j];
        for (bool used : used16)
            w.Put(1, used ? 1 : 0);
        for (int i = 0; i < 16; ++i)
            if (used16[i])
                for (int j = 0; j < 16; ++j)
                    w.Put(1, inUse[i * 16 + j] ? 1 : 0);
        w.Put(3, static_cast<uint32_t>(groups));
        w.Put(15, static_cast<uint32_t>(selector.size()));
        unsigned char position[kMaxGroups];
        for (int i = 0; i < groups; ++i)
            position[i] = static_cast<unsigned char>(i);
        for (const unsigned char chosen : selector) {
            const int j = MoveToFront(position, chosen);
            for (int k = 0; k < j; ++k)
                w.Put(1, 1);
            w.Put(1, 0);
        }
        for (int t = 0; t < groups; ++t) {
            int current = len[t][0];
            w.Put(5, static_cast<uint32_t>(current));
            for (int i = 0; i < alphaSize; ++i) {
                for (; current < len[t][i]; ++current)
                    w.Put(2, 2);
                for (; current > len[t][i]; --current)
                    w.Put(2, 3);
                w.Put(1, 0);
            }
        }
        size_t group = 0;
        for (size_t gs = 0; gs < count; gs += kGroupSize, ++group) {
            const size_t ge = gs + kGroupSize < count ? gs + kGroupSize : count;
            const int t = selector[group];
            for (size_t i = gs; i < ge; ++i)
                w.Put(len[t][mtfv[i]], code[t][mtfv[i]]);
        }
        bits = w.Total();
        w.Close();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
