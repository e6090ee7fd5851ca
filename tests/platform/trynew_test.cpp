/*
 * Checks that TryNew and TryNewArray answer a failed allocation with null, both for an impossible
 * size and for failures injected through testsupport::FailingAllocation. Counted tallies its live
 * objects, which shows whether constructors and destructors ran.
 */
#include "platform/kernel/trynew.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "support/alloc_fail.h"

namespace {

struct Counted {
    explicit Counted(std::string text) : text(std::move(text)) { ++alive; }
    ~Counted() { --alive; }
    std::string text;
    static int alive;
};
int Counted::alive = 0;

TEST(TryNew, MakesObjectsAndArrays)
{
    std::unique_ptr<Counted> made(TryNew<Counted>("abc"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text, "abc");
    EXPECT_EQ(Counted::alive, 1);
    made.reset();
    EXPECT_EQ(Counted::alive, 0);

    std::unique_ptr<int[]> zeroed(TryNewArray<int>(64, true));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(zeroed[i], 0) << i;
}

TEST(TryNew, TheNthAllocationOfTheThreadFailsOnce)
{
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // The index counts from 0: with n = 1, made[0] succeeds, made[1] is null, and made[2] and
        // made[3] succeed again.
        testsupport::FailingAllocation fail(n);
        std::unique_ptr<Counted> made[4];
        for (int i = 0; i < 4; ++i) {
            if (i == n) {
                EXPECT_FALSE(fail.Fired());
            }
            made[i].reset(TryNew<Counted>("x"));
            EXPECT_EQ(made[i] == nullptr, i == n) << i;
        }
        EXPECT_TRUE(fail.Fired());
        EXPECT_EQ(Counted::alive, 3);  // the failed one never constructed
    }
    EXPECT_EQ(Counted::alive, 0);

    // Arrays count as well; another thread is not touched.
    testsupport::FailingAllocation fail(0);
    bool otherMade = false;
    // The join comes before otherMade is read, so the write is complete. The failure armed on this
    // thread is still pending afterwards and hits its next allocation.
    std::thread([&] { otherMade = std::unique_ptr<char[]>(TryNewArray<char>(8)) != nullptr; }).join();
    EXPECT_TRUE(otherMade);
    EXPECT_FALSE(fail.Fired());
    EXPECT_EQ(TryNewArray<char>(8), nullptr);
    EXPECT_TRUE(fail.Fired());
    // The failure is used up by now, so the same request succeeds.
    std::unique_ptr<char[]> after(TryNewArray<char>(8));
    EXPECT_NE(after, nullptr);
}

TEST(TryNew, MoreThanMemoryHoldsGivesNull)
{
    // More than any address space: null, never std::bad_alloc.
    EXPECT_EQ(TryNewArray<char>(SIZE_MAX / 2), nullptr);
}

}  // namespace
