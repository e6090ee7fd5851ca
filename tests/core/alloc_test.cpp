/*
 * Pins down how MemRealloc and GrowArray grow, zero-fill and fail. The hook set through
 * SetMemFailHook stays in force until replaced, so each test that installs one clears it before
 * going on.
 */
#include "core/text/alloc.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(MemRealloc, GrowsZeroFillsAndNeverShrinks)
{
    auto* p = static_cast<unsigned char*>(MemRealloc(nullptr, 64, true));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 64);
    EXPECT_EQ(MemRealloc(p, 16, true), p);  // kept, tail zeroed
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], 0xAB);
    for (int i = 16; i < 64; ++i)
        EXPECT_EQ(p[i], 0);

    std::memset(p, 0x11, 64);
    auto* q = static_cast<unsigned char*>(MemRealloc(p, 4096, true));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[63], 0x11);
    EXPECT_EQ(q[4095], 0);
    // Size 0 gives null; the tests release their blocks this way.
    EXPECT_EQ(MemRealloc(q, 0, false), nullptr);
}

TEST(MemRealloc, FailureKeepsTheOldBlock)
{
    auto* p = static_cast<char*>(MemRealloc(nullptr, 16, true));
    std::strcpy(p, "keep");
    SetMemFailHook([](size_t) { return true; });
    // Null here leaves p valid, so a caller must not overwrite its only pointer with the result.
    EXPECT_EQ(MemRealloc(p, 100000, true), nullptr);
    SetMemFailHook(nullptr);
    EXPECT_STREQ(p, "keep");
    MemRealloc(p, 0, false);
}

TEST(GrowArray, CapacityIsNextStepAboveIndex)
{
    int* a = nullptr;
    int cap = 0;
    ASSERT_TRUE(GrowArray(&a, 0, &cap, 100, true));
    EXPECT_EQ(cap, 100);
    ASSERT_TRUE(GrowArray(&a, 99, &cap, 100, true));
    EXPECT_EQ(cap, 100);
    // Index 99 fits in 100 elements; index 100 does not, so capacity moves to the next multiple of
    // the step, 200.
    ASSERT_TRUE(GrowArray(&a, 100, &cap, 100, true));
    EXPECT_EQ(cap, 200);
    EXPECT_EQ(a[150], 0);
    SetMemFailHook([](size_t) { return true; });
    EXPECT_FALSE(GrowArray(&a, 500, &cap, 100, true));
    SetMemFailHook(nullptr);
    EXPECT_EQ(cap, 200);
    MemRealloc(a, 0, false);
}
