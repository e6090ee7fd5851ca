// Value stack and pool of temporaries.
#include <gtest/gtest.h>

#include "script/valuestack.h"

namespace {

// Pins down the limits of two growing stores. CValueStack keeps pointers to the caller's values,
// returns them last in, first out, and answers false to a call it cannot serve. CValuePool hands
// out its own values and takes them back by lowering a used count, so a pointer kept after a
// release may later show another user's data.
TEST(ValueStack, ReserveRoundsToEight)
{
    // The capacity becomes the next multiple of 8 strictly above n: 7 gives 8, but 8 gives 16. A
    // negative n is refused and allocates nothing.
    struct {
        int32_t n;
        bool ok;
        int32_t capacity;
    } cases[] = {{0, true, 8}, {7, true, 8}, {8, true, 16}, {1, true, 8}, {-1, false, 0}};
    for (auto c : cases) {
        CValueStack stack;
        EXPECT_EQ(stack.Reserve(c.n), c.ok) << c.n;
        EXPECT_EQ(stack.GetCapacity(), c.capacity) << c.n;
    }
    CValueStack stack;
    stack.Reserve(20);
    EXPECT_TRUE(stack.Reserve(3));  // never shrinks
    EXPECT_EQ(stack.GetCapacity(), 24);
}

TEST(ValueStack, PushPopPeek)
{
    CValueStack stack;
    CEvalValue values[20];
    CEvalValue* out = &values[0];
    EXPECT_FALSE(stack.Pop(&out));
    EXPECT_EQ(out, &values[0]);  // untouched
    EXPECT_FALSE(stack.Push(nullptr));
    for (CEvalValue& v : values)
        ASSERT_TRUE(stack.Push(&v));
    EXPECT_EQ(stack.GetCount(), 20);
    EXPECT_EQ(stack.GetCapacity(), 24);
    // Positions count down from the top, so with 20 values 0 is the last pushed and 19 the first.
    // Peeking removes nothing.
    EXPECT_TRUE(stack.PeekFromTop(0, &out));
    EXPECT_EQ(out, &values[19]);
    EXPECT_TRUE(stack.PeekFromTop(19, &out));
    EXPECT_EQ(out, &values[0]);
    EXPECT_FALSE(stack.PeekFromTop(20, &out));
    EXPECT_FALSE(stack.PeekFromTop(-1, &out));
    EXPECT_EQ(stack.GetCount(), 20);
    for (int i = 19; i >= 0; --i) {
        ASSERT_TRUE(stack.Pop(&out));
        EXPECT_EQ(out, &values[i]);
    }
    EXPECT_TRUE(stack.Push(&values[3]));
    // A null target discards the top value; the second call fails because the stack is then empty.
    EXPECT_TRUE(stack.Pop(nullptr));
    EXPECT_FALSE(stack.Pop(nullptr));
}

TEST(ValuePool, AllocReleaseAndReuse)
{
    CValuePool pool;
    EXPECT_EQ(pool.GetCapacity(), 0);
    CEvalValue* first = pool.Alloc();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pool.GetCapacity(), 32);
    first->m_name = new CString("TMP");
    first->SetString("kept?");
    CEvalValue* second = pool.Alloc();
    second->SetInt(2);
    EXPECT_EQ(pool.GetUsed(), 2);

    // The argument is the used count to return to, not how many values to free.
    pool.Release(1);  // clears the second only
    EXPECT_EQ(pool.GetUsed(), 1);
    EXPECT_TRUE(second->IsEmpty());
    EXPECT_STREQ(first->GetText(), "kept?");
    // A negative level is taken as 0.
    pool.Release(-1);
    EXPECT_EQ(pool.GetUsed(), 0);
    EXPECT_TRUE(first->IsEmpty());

    CEvalValue* again = pool.Alloc();
    EXPECT_EQ(again, first);  // same object, cleared, name kept
    EXPECT_TRUE(again->IsEmpty());
    EXPECT_STREQ(again->GetName()->GetText(), "TMP");

    again->SetInt(5);
    pool.Release(10);  // above used: used becomes 10, nothing cleared
    EXPECT_EQ(pool.GetUsed(), 10);
    EXPECT_EQ(again->GetInt(), 5);
    pool.Release(1000);
    EXPECT_EQ(pool.GetUsed(), 32);  // at most the capacity
    // Drop takes a number of values instead of a level, and 40 out of 32 stops at 0.
    pool.Drop(40);
    EXPECT_EQ(pool.GetUsed(), 0);
    EXPECT_EQ(again->GetInt(), 5);  // dropping does not clear
    // Clears values beyond the used count too, which is 0 by now, and keeps the capacity.
    pool.ClearAll();
    EXPECT_TRUE(again->IsEmpty());
    EXPECT_EQ(pool.GetCapacity(), 32);
}

TEST(ValuePool, GrowsInStepsOf32)
{
    CValuePool pool;
    CEvalValue* values[33];
    for (CEvalValue*& v : values)
        v = pool.Alloc();
    // The 33rd value is one more than the first step holds, so a second step of 32 is added.
    EXPECT_EQ(pool.GetCapacity(), 64);
    EXPECT_EQ(pool.GetUsed(), 33);
    for (int i = 1; i < 33; ++i)
        EXPECT_NE(values[i], values[i - 1]);
    CValuePool empty;
    empty.Release(5);  // no array: used only goes to 0
    EXPECT_EQ(empty.GetUsed(), 0);
}

}  // namespace
