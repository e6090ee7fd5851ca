/*
 * Checks a doubly linked list of raw pointers whose nodes are carved out of blocks. Positions
 * returned by the add calls are kept and later used to remove nodes, to start searches and to see
 * which node was reused. Walking the list both ways verifies the next and the previous links
 * separately. Blocks are released together when the list becomes empty, which ends the life of
 * every position taken before.
 */
#include "core/base/ptrlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void* P(intptr_t v)
{
    // The numbers only serve as recognisable pointer values and are never dereferenced.
    return reinterpret_cast<void*>(v);
}

std::vector<intptr_t> Forward(const CPtrList& list)
{
    std::vector<intptr_t> out;
    // GetNext returns the item at pos and moves pos on, so it becomes null after the tail.
    for (CPtrList::POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(reinterpret_cast<intptr_t>(list.GetNext(pos)));
    return out;
}

std::vector<intptr_t> Backward(const CPtrList& list)
{
    std::vector<intptr_t> out;
    for (CPtrList::POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(reinterpret_cast<intptr_t>(list.GetPrev(pos)));
    return out;
}

TEST(PtrList, LinksStayConsistentThroughAddAndRemove)
{
    CPtrList list;
    CPtrList::POSITION two = list.AddTail(P(2));
    list.AddTail(P(3));
    list.AddHead(P(1));
    CPtrList::POSITION four = list.AddTail(P(4));
    EXPECT_EQ(Forward(list), (std::vector<intptr_t>{1, 2, 3, 4}));
    EXPECT_EQ(Backward(list), (std::vector<intptr_t>{4, 3, 2, 1}));

    // Removes one node from the middle and then the tail, so both the relinking of neighbours and
    // the update of the tail are exercised.
    list.RemoveAt(two);
    list.RemoveAt(four);
    EXPECT_EQ(Forward(list), (std::vector<intptr_t>{1, 3}));
    EXPECT_EQ(Backward(list), (std::vector<intptr_t>{3, 1}));
    EXPECT_EQ(list.RemoveHead(), P(1));
    // The one node left must be head and tail at once.
    EXPECT_EQ(list.GetHead(), P(3));
    EXPECT_EQ(list.GetTail(), P(3));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(PtrList, NodesComeFromBlocksAndTheLastRemovalFreesThem)
{
    CPtrList list(3);
    CPtrList::POSITION a = list.AddTail(P(1));
    CPtrList::POSITION b = list.AddTail(P(2));
    CPtrList::POSITION c = list.AddTail(P(3));
    EXPECT_EQ(list.GetBlockCount(), 1);
    // Handed out in address order within a block.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);

    // The block of three is full, so the fourth node needs a second one.
    list.AddTail(P(4));
    EXPECT_EQ(list.GetBlockCount(), 2);

    // A freed node is reused before any new block.
    list.RemoveAt(b);
    // The second block still has two unused nodes, but the one just freed goes first.
    EXPECT_EQ(list.AddHead(P(5)), b);
    EXPECT_EQ(list.GetBlockCount(), 2);

    while (!list.IsEmpty())
        list.RemoveTail();
    EXPECT_EQ(list.GetBlockCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);

    // The emptied list stays usable and starts again with a fresh block.
    list.AddTail(P(6));
    EXPECT_EQ(list.GetBlockCount(), 1);
    EXPECT_EQ(Forward(list), (std::vector<intptr_t>{6}));
}

TEST(PtrList, FindSearchesAfterTheGivenNode)
{
    CPtrList list;
    CPtrList::POSITION first = list.AddTail(P(7));
    CPtrList::POSITION other = list.AddTail(P(8));
    CPtrList::POSITION second = list.AddTail(P(7));

    EXPECT_EQ(list.Find(P(7)), first);
    // The search starts after the given node, so passing in the last result steps through
    // duplicates: first, second, then null.
    EXPECT_EQ(list.Find(P(7), first), second);
    EXPECT_EQ(list.Find(P(7), second), nullptr);
    EXPECT_EQ(list.Find(P(8), other), nullptr);  // the node itself is not considered
    EXPECT_EQ(list.Find(P(9)), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
}

TEST(PtrList, BadArguments)
{
    CPtrList zero(0), negative(-5);
    // A block size of zero or less falls back to 10.
    EXPECT_EQ(zero.GetBlockSize(), 10);
    EXPECT_EQ(negative.GetBlockSize(), 10);
    negative.AddTail(P(1));
    negative.RemoveAt(nullptr);
    EXPECT_EQ(negative.GetCount(), 1);

    CPtrList empty;
    empty.RemoveAt(nullptr);
    // Null here means an empty list, but a stored null pointer would look the same; the count
    // tells them apart.
    EXPECT_EQ(empty.RemoveHead(), nullptr);
    EXPECT_EQ(empty.RemoveTail(), nullptr);
    EXPECT_EQ(empty.GetHead(), nullptr);
    EXPECT_EQ(empty.GetCount(), 0);
}

}  // namespace
