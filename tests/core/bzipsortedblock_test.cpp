// The suffix-sorted block coder writes libbz2's block bit for bit, and
// leaves to libbz2 the blocks whose rotations it cannot order.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/files/bzipsortedblock.h"

namespace {

struct BlockRandom {
    unsigned x;
    unsigned Next()
    {
        x = x * 1103515245u + 12345u;
        return x >> 8;
    }
};

std::string RandomBytes(size_t n, unsigned seed, unsigned alphabet = 256)
{
    std::string s(n, '\0');
    std::mt19937 r(seed);
    for (char& c : s)
        c = static_cast<char>(r() % alphabet);
    return s;
}

// Exchange package lines: the same statement again and again with other
// numbers, rotations that share thousands of bytes.
std::string PackageLines(size_t n)
{
    std::string s;
    BlockRandom r{5};
    while (s.size() < n) {
        const std::string doc = std::to_string(r.Next() % 100000);
        for (int line = 1; line <= 10; ++line)
            s += "#REQ IF dbo.fn_exchangecondition ( 1) > 0 BEGIN INSERT INTO benchline ( ic, nn, goods, qty ) "
                 "SELECT benchdoc.identity_column, " +
                 std::to_string(line) + ", 'G" + std::to_string(line) + "', " + doc +
                 " FROM benchdoc WHERE benchdoc.identity_column = dbo.fn_exchangevarint('@itm', 0 ) END \r\n";
    }
    s.resize(n);
    return s;
}

std::string RepeatedUnit(const std::string& unit, size_t n)
{
    std::string s;
    while (s.size() < n)
        s += unit;
    s.resize(n);
    return s;
}

// libbz2's stream of one block: its header, then the block's bits, the end
// marker, the stream CRC (the block's own) and zero bits to the byte.
std::string OneBlockStream(int blockSize, const std::string& out, uint64_t bits, uint32_t crc)
{
    std::string stream = "BZh" + std::to_string(blockSize);
    uint64_t acc = 0;
    int count = 0;
    auto put = [&](int n, uint64_t value) {
        for (int k = n - 1; k >= 0; --k) {
            acc = (acc << 1) | ((value >> k) & 1u);
            if (++count == 8) {
                stream.push_back(static_cast<char>(acc));
                count = 0;
            }
        }
    };
    for (uint64_t at = 0; at < bits; ++at)
        put(1, (static_cast<unsigned char>(out[4 + at / 8]) >> (7 - at % 8)) & 1u);
    put(48, 0x177245385090ull);
    put(32, crc);
    while (count)
        put(1, 0);
    return stream;
}

std::string Libbz2Stream(int blockSize, const std::string& data)
{
    std::string out(data.size() + data.size() / 100 + 600, '\0');
    unsigned size = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                       static_cast<unsigned>(data.size()), blockSize, 0, 30),
              BZ_OK);
    out.resize(size);
    return out;
}

TEST(BzipSortedBlock, CodesLibbz2sBlockOrLeavesItToLibbz2)
{
    std::string longRepeat = RepeatedUnit(RandomBytes(20000, 9), 800000);
    longRepeat.back() = static_cast<char>(longRepeat.back() + 1);
    // One stretch of 14,000 bytes again and again, each copy after a mark
    // of its own: neighbours share up to 14,003 bytes, more than the
    // sampled check lets pass and less than the window.
    std::string markedRepeat;
    const std::string stretch = RandomBytes(14000, 10);
    for (unsigned copy = 0; markedRepeat.size() < 800000; ++copy)
        markedRepeat += std::string{static_cast<char>(copy), static_cast<char>(copy >> 8), '#', '#'} + stretch;
    const struct {
        const char* name;
        int blockSize;
        std::string data;
        bool coded;
    } cases[] = {
        {"one byte", 9, "x", true},
        {"two bytes", 9, "ab", true},
        {"package lines", 9, PackageLines(880000), true},
        {"package lines in a small block", 1, PackageLines(95000), true},
        {"noise", 9, RandomBytes(880000, 3), true},
        {"two symbols", 9, RandomBytes(600000, 4, 2), true},
        {"few symbols, short", 9, RandomBytes(150, 6, 3), true},
        {"runs of every length", 9,
         [] {
             std::string s;
             BlockRandom r{8};
             while (s.size() < 500000)
                 s.append(1 + r.Next() % 300, static_cast<char>('a' + r.Next() % 4));
             return s;
         }(),
         true},
        // Rotations equal in full: libbz2's own order of ties stands.
        {"a block that repeats itself", 9, RepeatedUnit("abc", 600000), false},
        {"long runs of one byte", 9, std::string(255 * 1000, 'z'), false},
        {"one run", 9, std::string(200, 'z'), true},
        // Neighbours that share more than the window: left to libbz2.
        {"a stretch repeated past the window", 9, longRepeat, false},
        {"a stretch repeated within the window", 9, markedRepeat, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        uint64_t bits = 0;
        uint32_t crc = 0;
        const bool coded = CodeBzipBlock(c.data.data(), c.data.size(), c.blockSize, out, bits, crc);
        EXPECT_EQ(coded, c.coded);
        if (coded) {
            EXPECT_TRUE(OneBlockStream(c.blockSize, out, bits, crc) == Libbz2Stream(c.blockSize, c.data));
        }
    }
}

TEST(BzipSortedBlock, RefusesMoreThanOneBlock)
{
    std::string out;
    uint64_t bits = 0;
    uint32_t crc = 0;
    EXPECT_FALSE(CodeBzipBlock("", 0, 9, out, bits, crc));
    const std::string twoBlocks = RandomBytes(100000, 2);
    EXPECT_FALSE(CodeBzipBlock(twoBlocks.data(), twoBlocks.size(), 1, out, bits, crc));
    EXPECT_TRUE(CodeBzipBlock(twoBlocks.data(), 99981, 1, out, bits, crc));
}

}  // namespace
