/*
 * Checks the handle-based memory calls from allocation through lock, resize and free, and the ways
 * they refuse bad input. GlobalBlockCount is compared with a value taken at the start of a test,
 * so blocks that exist already do not matter. Error codes are read right after the failing call,
 * before another call can replace them.
 */
#include "platform/kernel/globalmem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/winerror.h"
#include "support/alloc_fail.h"

// The tests ask for more memory than exists on purpose: the allocation must
// fail softly under AddressSanitizer too.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

TEST(GlobalMemory, AllocLockGrowFree)
{
    size_t before = GlobalBlockCount();
    HGLOBAL h = GlobalAlloc(GHND, 4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 4u);
    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "\0\0\0\0", 4), 0);
    // The low byte of the flags is the lock count, 1 after a single GlobalLock.
    EXPECT_EQ(GlobalFlags(h) & 0xFF, 1u);
    EXPECT_EQ(GlobalHandle(p), h);
    std::memcpy(p, "abcd", 4);
    // FALSE here means that the lock count reached zero, not that the call failed.
    EXPECT_FALSE(GlobalUnlock(h));

    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 8u);
    // The handle stays the same, but the data may have moved, so the address must be fetched
    // again.
    p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd\0\0\0\0", 8), 0);
    GlobalUnlock(h);

    // Resizing must not add a second record: the count is still one above the start.
    EXPECT_EQ(GlobalBlockCount(), before + 1);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(GlobalMemory, StaleAndForgedHandlesAreRejected)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(h), nullptr);
    int forged = 0;
    for (HGLOBAL bad : {h, static_cast<HGLOBAL>(&forged), static_cast<HGLOBAL>(nullptr)}) {
        // Cleared on each pass, so that an error left by the previous handle cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalReAlloc(bad, 32, 0), nullptr);
        EXPECT_EQ(GlobalFree(bad), bad);
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
    }
}

TEST(GlobalMemory, ZeroSizeBlockHasAnAddress)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    GlobalFree(h);
}

TEST(GlobalMemory, ABlockWhoseRecordCannotBeMadeIsNotHandedOut)
{
    const size_t before = GlobalBlockCount();
    testsupport::FailingAllocation fail(0);
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GHND, 16), nullptr);
    // Shows that the injected failure was really reached; the count below then proves that no
    // half-made block stays registered.
    EXPECT_TRUE(fail.Fired());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalBlockCount(), before);
}

}  // namespace
