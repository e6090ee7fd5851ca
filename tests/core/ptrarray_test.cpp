#include "core/base/ptrarray.h"

#include <gtest/gtest.h>

namespace {

void* P(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

TEST(PtrArray, GrowthStepFollowsSizeOrFixedStep)
{
    struct Case {
        int from, growBy, to, capacity;
    } cases[] = {
        {40, 0, 41, 45},           // an eighth of the size
        {4, 0, 5, 8},              // at least 4
        {10000, 0, 10001, 11024},  // at most 1024
        {5, 10, 6, 15},            // fixed step
        {4, 0, 100, 100},          // larger than one step: exactly the size
        {0, 0, 7, 7},              // first block: exactly the size
    };
    for (const Case& c : cases) {
        CPtrArray a;
        a.SetSize(c.from, c.growBy);
        a.SetSize(c.to);
        EXPECT_EQ(a.GetCapacity(), c.capacity) << c.from << " -> " << c.to;
        EXPECT_EQ(a.GetSize(), c.to);
    }
}

TEST(PtrArray, ElementsSurviveGrowthAndNewOnesAreNull)
{
    CPtrArray a;
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(a.Add(P(i + 1)), i);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a[i], P(i + 1));

    // Shrinking and growing again inside the capacity must not bring back
    // the old pointers.
    a.SetSize(10);
    a.SetSize(20);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(a[i], nullptr);
    EXPECT_EQ(a[9], P(10));

    a.SetAtGrow(30, P(99));
    EXPECT_EQ(a.GetSize(), 31);
    for (int i = 20; i < 30; ++i)
        EXPECT_EQ(a[i], nullptr);
    EXPECT_EQ(a[30], P(99));
}

TEST(PtrArray, InsertAndRemoveMoveTheRest)
{
    CPtrArray a;
    for (int i = 1; i <= 5; ++i)
        a.Add(P(i));
    a.InsertAt(1, P(7), 2);  // 1 7 7 2 3 4 5
    ASSERT_EQ(a.GetSize(), 7);
    intptr_t want1[] = {1, 7, 7, 2, 3, 4, 5};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a[i], P(want1[i]));

    a.InsertAt(9, P(8), 2);  // past the end: size 11, gap null
    ASSERT_EQ(a.GetSize(), 11);
    EXPECT_EQ(a[7], nullptr);
    EXPECT_EQ(a[8], nullptr);
    EXPECT_EQ(a[9], P(8));
    EXPECT_EQ(a[10], P(8));

    a.RemoveAt(1, 3);  // 1 3 4 5 null null 8 8
    ASSERT_EQ(a.GetSize(), 8);
    intptr_t want2[] = {1, 3, 4, 5, 0, 0, 8, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], P(want2[i]));

    a.RemoveAt(6, 100);  // clipped to the end
    EXPECT_EQ(a.GetSize(), 6);
}

TEST(PtrArray, BadArgumentsChangeNothing)
{
    CPtrArray a;
    a.Add(P(1));
    a.Add(P(2));
    a.SetSize(-1);
    a.SetAtGrow(-1, P(5));
    a.InsertAt(-1, P(5));
    a.InsertAt(0, P(5), 0);
    a.InsertAt(0, P(5), -3);
    a.RemoveAt(-1);
    a.RemoveAt(2);
    a.RemoveAt(0, 0);
    a.SetAt(5, P(5));
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[0], P(1));
    EXPECT_EQ(a[1], P(2));
    EXPECT_EQ(a.GetAt(2), nullptr);
    EXPECT_EQ(a.GetAt(-1), nullptr);

    a.SetSize(2, -5);  // a negative step means automatic
    EXPECT_EQ(a.GetGrowBy(), 0);
}

TEST(PtrArray, SizeZeroFreesStorage)
{
    CPtrArray a;
    a.SetSize(50);
    a.SetSize(0);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.IsKindOf(&CObject::classCObject));
}

}  // namespace
