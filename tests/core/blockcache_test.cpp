// CBlockCache: reads across block edges, the file's end, growth seen
// through a short block, invalidation and least-recently-used eviction.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/tables/blockcache.h"

namespace {

constexpr int32_t kBlock = CBlockCache::kBlockSize;

// An in-memory file that counts how often the cache asks it for a block, which is how the tests
// tell a cached read from a real one.
struct FakeFile {
    std::vector<uint8_t> bytes;
    int reads = 0;
    // The returned function refers to this object, so the file must outlive it, and later changes
    // to bytes are visible to it. It delivers at most one block, fewer bytes at the end and 0
    // beyond it.
    CBlockCache::Reader Reader()
    {
        return [this](int64_t offset, uint8_t* buffer) -> int32_t {
            ++reads;
            if (offset > static_cast<int64_t>(bytes.size()))
                return 0;
            int32_t n = static_cast<int32_t>(std::min<int64_t>(kBlock, static_cast<int64_t>(bytes.size()) - offset));
            std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(n));
            return n;
        };
    }
};

// The i / 251 term shifts the sequence, which would otherwise repeat after 256 bytes, so that data
// from a wrong offset is noticed.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 131 + i / 251);
    return v;
}

TEST(BlockCache, ReadsAcrossBlocksAndStopsAtTheEnd)
{
    FakeFile file{Pattern(3 * kBlock + 100)};
    // Room for eight blocks, more than the file has, so nothing is evicted in this test.
    CBlockCache cache(size_t{8} * kBlock);
    struct {
        // The third case starts on the last byte of block 0 and ends on the first byte of block 3,
        // touching four blocks. The fifth asks for one byte more than the file holds and must fail
        // as a whole.
        int64_t offset;
        int32_t n;
        bool ok;
    } cases[] = {{0, 10, true},           {kBlock - 3, 7, true},        {kBlock - 1, 2 * kBlock + 2, true},
                 {3 * kBlock, 100, true}, {3 * kBlock + 50, 51, false}, {4 * kBlock, 1, false},
                 {-1, 1, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> out(static_cast<size_t>(c.n));
        EXPECT_EQ(cache.Read(c.offset, out.data(), c.n, file.Reader()), c.ok) << c.offset;
        if (c.ok) {
            EXPECT_EQ(0, std::memcmp(out.data(), file.bytes.data() + c.offset, static_cast<size_t>(c.n)));
        }
    }
    int reads = file.reads;
    uint8_t byte;
    EXPECT_TRUE(cache.Read(kBlock + 5, &byte, 1, file.Reader()));
    EXPECT_EQ(file.reads, reads) << "a block read once is served from memory";

    // The file grows: the short last block is read again.
    file.bytes = Pattern(4 * kBlock);
    // Pattern depends on the index alone, so the old bytes are unchanged. Bytes 50 to 249 of block
    // 3 are wanted, but the cached copy ends at 100.
    std::vector<uint8_t> out(200);
    ASSERT_TRUE(cache.Read(3 * kBlock + 50, out.data(), 200, file.Reader()));
    EXPECT_EQ(0, std::memcmp(out.data(), file.bytes.data() + 3 * kBlock + 50, 200));
}

TEST(BlockCache, InvalidatedBlocksAreReadAgainAndTheOldestMakesRoom)
{
    FakeFile file{Pattern(8 * kBlock)};
    CBlockCache cache(size_t{2} * kBlock);
    uint8_t byte;
    ASSERT_TRUE(cache.Read(0, &byte, 1, file.Reader()));
    ASSERT_TRUE(cache.Read(kBlock, &byte, 1, file.Reader()));
    ASSERT_TRUE(cache.Read(0, &byte, 1, file.Reader()));           // block 0 used last
    ASSERT_TRUE(cache.Read(2 * kBlock, &byte, 1, file.Reader()));  // evicts block 1
    EXPECT_EQ(cache.GetBlockCount(), 2u);
    // Block 0 must still be cached, so the count stays. Block 1 was evicted and costs exactly one
    // more read.
    int reads = file.reads;
    ASSERT_TRUE(cache.Read(0, &byte, 1, file.Reader()));
    EXPECT_EQ(file.reads, reads);
    ASSERT_TRUE(cache.Read(kBlock, &byte, 1, file.Reader()));
    EXPECT_EQ(file.reads, reads + 1);

    // The cache cannot see this change by itself. Invalidating a single byte is enough to have its
    // block read again.
    file.bytes[kBlock + 7] = 0xEE;
    cache.Invalidate(kBlock + 7, 1);
    ASSERT_TRUE(cache.Read(kBlock + 7, &byte, 1, file.Reader()));
    EXPECT_EQ(byte, 0xEE);
    cache.Clear();
    EXPECT_EQ(cache.GetBlockCount(), 0u);
}

}  // namespace
