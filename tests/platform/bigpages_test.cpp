// Blocks on big pages: sizes on both sides of the big-block threshold are
// writable over their whole length, large ones start on a 2 MB boundary,
// vectors using the allocator keep their values through growth, and
// self-freeing arrays hold what is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>

#include "platform/kernel/bigblock.h"

namespace {

TEST(BigPages, BlocksOnBothSidesOfTheThresholdAreWritableAndFreed)
{
    const size_t sizes[] = {0, 1, 4096, kBigBlockThreshold - 1, kBigBlockThreshold, (size_t{5} << 20) + 123};
    for (const size_t size : sizes) {
        auto* block = static_cast<unsigned char*>(BigPagesAllocate(size));
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, 0xA5, size);
        if (size > 0) {
            EXPECT_EQ(block[0], 0xA5) << size;
            EXPECT_EQ(block[size - 1], 0xA5) << size;
        }
        if (size >= kBigBlockThreshold) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t{2} << 20), 0u) << size;
        }
        BigPagesFree(block, size);
    }
    BigPagesFree(nullptr, 0);
    BigPagesFree(nullptr, kBigBlockThreshold);
}

TEST(BigPages, AVectorKeepsItsValuesAcrossTheThreshold)
{
    BigPageVector<int32_t> values;
    for (int32_t i = 0; i < 1000000; ++i)
        values.push_back(i);
    int64_t sum = std::accumulate(values.begin(), values.end(), int64_t{0});
    EXPECT_EQ(sum, int64_t{999999} * 1000000 / 2);
    values.erase(values.begin(), values.begin() + 999990);
    values.shrink_to_fit();
    EXPECT_EQ(values.front(), 999990);
    EXPECT_EQ(values.size(), 10u);
}

TEST(BigPages, AnArrayOnEitherSideOfTheThresholdHoldsWhatIsWrittenAndRefusesTooMuch)
{
    for (const size_t count : {size_t{3}, kBigBlockThreshold / sizeof(int32_t) + 1}) {
        SCOPED_TRACE(count);
        BigPagesArray<int32_t> values = MakeBigPagesArray<int32_t>(count);
        ASSERT_NE(values.get(), nullptr);
        EXPECT_EQ(values.get_deleter().count, count);
        std::iota(values.get(), values.get() + count, 7);
        EXPECT_EQ(values[0], 7);
        EXPECT_EQ(values[count - 1], static_cast<int32_t>(count) + 6);
    }
    EXPECT_THROW(MakeBigPagesArray<int32_t>(SIZE_MAX / 2), std::bad_alloc);
}

}  // namespace
