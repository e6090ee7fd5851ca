/*
 * Exercises CBTree, a balanced binary tree of typed keys with attached values, through its public
 * calls and the links of its nodes. Small builders wrap local variables as key nodes, the tests
 * pass these to Insert, Find and Remove, and CheckAvl then walks the tree from the root to
 * recompute heights, balances and order. Each test builds its own trees and sets the compare or
 * duplicate mode before the inserts that depend on it. The last tests compare a long random run
 * with std::map and check how typed values convert to numbers.
 */
#include "core/base/btree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "core/text/alloc.h"
#include "core/text/datetime.h"
#include "support/alloc_fail.h"

namespace {

// Turns a small integer into a recognisable value pointer. Such pointers are only compared here
// and must not be dereferenced.
void* P(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

// The node points at the caller's variable, so v must outlive it and a later change to v changes
// the key. Taking a non-const reference keeps literals and temporaries out.
CBTreeNode IntKey(int32_t& v, void* value = nullptr)
{
    return CBTreeNode{.type = CBTreeNode::kInt, .data = &v, .size = 4, .value = value};
}

// The size comes from strlen, so it leaves out the closing NUL and stops at an embedded one. Tests
// that need bytes beyond a NUL set size by hand afterwards.
CBTreeNode TextKey(const char* text, int32_t type = CBTreeNode::kText, void* value = nullptr)
{
    return CBTreeNode{
        .type = type, .data = const_cast<char*>(text), .size = static_cast<int32_t>(std::strlen(text)), .value = value};
}

// Checks links, balances and key order below n; returns the height.
int CheckAvl(const CBTree& tree, const CBTreeNode* n, const CBTreeNode** previous, int* count)
{
    if (!n)
        return 0;
    // The walk is in order: left subtree, node, right subtree. Sharing previous and count through
    // pointers lets a node be compared with its predecessor even when that one lies in another
    // subtree.
    int left = CheckAvl(tree, n->left, previous, count);
    if (*previous) {
        // Strictly less, so two nodes with equal keys count as an error too; equal keys have to
        // share one node.
        EXPECT_LT(tree.CompareKeys(*previous, n), 0) << "keys out of order";
    }
    *previous = n;
    ++*count;
    int right = CheckAvl(tree, n->right, previous, count);
    // The stored balance is right height minus left height: a node whose only child is a right
    // leaf must hold 1. Both heights are recounted from the links, so a balance missed during an
    // insert or removal shows up here.
    EXPECT_EQ(n->balance, right - left) << "stale balance";
    EXPECT_LE(std::abs(right - left), 1) << "unbalanced";
    return 1 + std::max(left, right);
}

// Returns the number of nodes, unlike the recursive overload, which returns the height. Order is
// judged by the tree's current compare mode, so call it under the mode the tree was filled with.
int CheckAvl(const CBTree& tree)
{
    const CBTreeNode* previous = nullptr;
    int count = 0;
    CheckAvl(tree, tree.GetRoot(), &previous, &count);
    return count;
}

// Collects keys in the order Traverse visits them; only for trees whose keys are all 4-byte
// integers. The lambda captures nothing, so the vector travels through the user pointer.
std::vector<int32_t> IntKeys(const CBTree& tree)
{
    std::vector<int32_t> keys;
    tree.Traverse(
        [](CBTreeNode* n, void* user) {
            int32_t v;
            // Copying the bytes makes no assumption about the alignment of the stored key.
            std::memcpy(&v, n->data, 4);
            static_cast<std::vector<int32_t>*>(user)->push_back(v);
            return 1;
        },
        &keys);
    return keys;
}

// Later tests lean on these defaults: one that sets no mode runs with duplicate mode 1 and compare
// mode 0.
TEST(BTree, ConstructionDefaults)
{
    CBTree tree;
    ASSERT_NE(tree.GetHead(), nullptr);
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(tree.GetDuplicateMode(), 1);
    EXPECT_EQ(tree.GetCompareMode(), 0);
}

TEST(BTree, KeyComparisonByMode)
{
    int32_t minus5 = -5, three = 3;
    double half = 0.5, two = 2.0;
    uint8_t yes = 1, no = 0;
    CDateTime early(MakeDate(2024, 3, 1), 5000), late(MakeDate(2024, 3, 1), 6000), nextDay(MakeDate(2024, 3, 2), 0);
    auto Num = [](int32_t type, void* p, int32_t size) { return CBTreeNode{.type = type, .data = p, .size = size}; };
    struct Case {
        const char* what;
        int32_t mode;
        CBTreeNode a, b;
        int result;
    };
    // In mode 0 an integer is just its bytes: on a little-endian machine -5 begins with FB and 3
    // with 03, so -5 comes out greater, while mode 2 compares the numbers. Differing types decide
    // before the content does, which is why "a" of type 8 follows "z" of type 2.
    Case cases[] = {
        {"prefix equal in mode 0", 0, TextKey("abc"), TextKey("abcd"), 0},
        {"mode 0 compares raw bytes", 0, IntKey(minus5), IntKey(three), 1},
        {"shorter text first in mode 2", 2, TextKey("ab"), TextKey("abc"), -1},
        {"prefix equal in mode 1", 1, TextKey("ab"), TextKey("abc"), 0},
        {"case counts for type 2", 2, TextKey("ABC"), TextKey("abc"), -1},
        {"no case for type 8", 2, TextKey("ABC", 8), TextKey("abc", 8), 0},
        {"no case for Cyrillic", 2, TextKey("ЯБЛОКО Ё", 8), TextKey("яблоко ё", 8), 0},
        {"type 8 still orders", 2, TextKey("abd", 8), TextKey("ABC", 8), 1},
        {"type order first", 2, IntKey(three), TextKey("a"), -1},
        {"type order in mode 0", 0, TextKey("a", 8), TextKey("z", 2), 1},
        {"signed integers", 2, IntKey(minus5), IntKey(three), -1},
        {"doubles", 2, Num(3, &two, 8), Num(3, &half, 8), 1},
        {"logicals", 2, Num(5, &no, 1), Num(5, &yes, 1), -1},
        {"date-times by time", 2, Num(6, &late, 8), Num(6, &early, 8), 1},
        {"date-times by day", 2, Num(6, &nextDay, 8), Num(6, &late, 8), 1},
        {"equal date-times", 2, Num(6, &early, 8), Num(6, &early, 8), 0},
        {"binary shorter first", 2, TextKey("ab", 7), TextKey("abc", 7), -1},
        {"binary shorter first in mode 1", 1, TextKey("ab", 7), TextKey("abc", 7), -1},
        {"unsigned binary bytes", 2, TextKey("\x80", 7), TextKey("\x7F", 7), 1},
    };
    for (const Case& c : cases) {
        CBTree tree;
        tree.SetCompareMode(c.mode);
        EXPECT_EQ(tree.CompareKeys(&c.a, &c.b), c.result) << c.what;
        // Swapping the operands must flip the sign and leave 0 as it is; otherwise the order would
        // depend on which key is already in the tree.
        EXPECT_EQ(tree.CompareKeys(&c.b, &c.a), -c.result) << c.what << " (reversed)";
    }

    // Same bytes and size: equal in every mode.
    for (int mode : {0, 1, 2}) {
        CBTree tree;
        tree.SetCompareMode(mode);
        CBTreeNode a = TextKey("\x01\x00\x02", 7), b = TextKey("\x01\x00\x02", 7);
        // strlen saw only the first byte, so the size is set to 3 to bring the zero and the byte
        // after it into the comparison.
        a.size = b.size = 3;
        EXPECT_EQ(tree.CompareKeys(&a, &b), 0) << mode;
    }

    // Texts compare as C strings (bytes after a NUL do not count); binary
    // keys compare every byte.
    CBTree tree;
    tree.SetCompareMode(2);
    CBTreeNode text1 = TextKey("ab\0x"), text2 = TextKey("ab\0y");
    CBTreeNode bin1 = TextKey("ab\0x", 7), bin2 = TextKey("ab\0y", 7);
    text1.size = text2.size = bin1.size = bin2.size = 4;
    EXPECT_EQ(tree.CompareKeys(&text1, &text2), 0);
    EXPECT_EQ(tree.CompareKeys(&bin1, &bin2), -1);
}

TEST(BTree, PrefixKeyReturnsTheExistingNodeInMode0)
{
    CBTree tree;
    CBTreeNode abc = TextKey("abc", CBTreeNode::kText, P(1));
    CBTreeNode abcd = TextKey("abcd", CBTreeNode::kText, P(2));
    CBTreeNode* first = tree.Insert(&abc);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->data, abc.data);  // the key bytes are copied
    // Mode 0 compares only the common length, so "abcd" equals the stored "abc" and no second node
    // is made. The node keeps its first value.
    EXPECT_EQ(tree.Insert(&abcd), first);
    EXPECT_EQ(first->value, P(1));
    EXPECT_EQ(CheckAvl(tree), 1);

    // With mode 2 the longer text sorts after its prefix, so the same key is no longer found.
    // Switching the mode of a filled tree does no harm here because a single node has no order to
    // upset.
    tree.SetCompareMode(2);
    CBTreeNode* found = nullptr;
    EXPECT_FALSE(tree.Find(&abcd, nullptr, &found));
    EXPECT_EQ(found, nullptr);
}

TEST(BTree, EqualKeysKeepFurtherValuesByDuplicateMode)
{
    // The first value stays in node->value in both modes. Inserting 1, 2, 3 leaves the extras 2, 3
    // in mode 0, while mode 1 keeps just the latest extra, 3.
    struct Case {
        uint8_t mode;
        std::vector<void*> extras;
    } cases[] = {{0, {P(2), P(3)}}, {1, {P(3)}}};
    for (const Case& c : cases) {
        CBTree tree;
        tree.SetDuplicateMode(c.mode);
        int32_t k = 42;
        CBTreeNode* node = nullptr;
        for (intptr_t v = 1; v <= 3; ++v) {
            CBTreeNode key = IntKey(k, P(v));
            CBTreeNode* got = tree.Insert(&key);
            ASSERT_NE(got, nullptr);
            if (!node)
                node = got;
            EXPECT_EQ(got, node);
        }
        EXPECT_EQ(node->value, P(1));
        EXPECT_EQ(std::vector<void*>(node->extraValues, node->extraValues + node->extraCount), c.extras) << int(c.mode);
        EXPECT_EQ(CheckAvl(tree), 1);
    }
}

TEST(BTree, ManyEqualKeysInDuplicateMode0)
{
    CBTree tree;
    tree.SetDuplicateMode(0);
    int32_t k = 1;
    for (intptr_t v = 0; v < 10000; ++v) {
        CBTreeNode key = IntKey(k, P(v));
        ASSERT_NE(tree.Insert(&key), nullptr);
    }
    CBTreeNode* node = tree.GetRoot();
    // Of 10000 values the first, a null pointer, sits in node->value, so extraValues[i] holds the
    // value i + 1.
    ASSERT_EQ(node->extraCount, 9999);
    for (int i = 0; i < node->extraCount; ++i)
        ASSERT_EQ(node->extraValues[i], P(i + 1));
}

TEST(BTree, RemovingTheRootOfThreeLeavesTheLeftChild)
{
    CBTree tree;
    tree.SetCompareMode(2);
    int32_t keys[] = {2, 1, 3};
    CBTreeNode* nodes[3];
    for (int i = 0; i < 3; ++i) {
        CBTreeNode key = IntKey(keys[i]);
        nodes[i] = tree.Insert(&key);
    }
    ASSERT_EQ(tree.GetRoot(), nodes[0]);
    CBTreeNode root = IntKey(keys[0]);
    EXPECT_TRUE(tree.Remove(&root));
    // The pointers returned by Insert still identify the nodes after the removal: 1 moves up and
    // takes 3 as its right child, which leaves a balance of 1.
    EXPECT_EQ(tree.GetRoot(), nodes[1]);
    EXPECT_EQ(tree.GetRoot()->right, nodes[2]);
    EXPECT_EQ(CheckAvl(tree), 2);
    EXPECT_FALSE(tree.Remove(&root));
}

TEST(BTree, FindReportsNodeAndParent)
{
    CBTree tree;
    tree.SetCompareMode(2);
    // This order needs no rotation: 5 and 15 hang below 10, and 3 below 5. The parents in the
    // table depend on it.
    for (int32_t k : {10, 5, 15, 3}) {
        CBTreeNode key = IntKey(k, P(k));
        tree.Insert(&key);
    }
    struct Case {
        int32_t key;
        bool found;
        int32_t parent;  // 0: the head node
    } cases[] = {{10, true, 0}, {5, true, 10}, {3, true, 5}, {15, true, 10}, {4, false, 0}};
    for (const Case& c : cases) {
        int32_t k = c.key;
        CBTreeNode key = IntKey(k);
        CBTreeNode *node = nullptr, *parent = nullptr;
        ASSERT_EQ(tree.Find(&key, nullptr, &node, &parent), c.found) << c.key;
        // For a missing key only the null node is checked; the parent is left open.
        if (!c.found) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        EXPECT_EQ(node->value, P(c.key));
        ASSERT_NE(parent, nullptr);
        // The root hangs below the head node, so a found key has a parent even at the top.
        if (c.parent == 0) {
            EXPECT_EQ(parent, tree.GetHead());
        } else {
            EXPECT_EQ(parent->value, P(c.parent));
        }
    }
}

// Records the values handed to the free callback instead of freeing them, since they are made-up
// pointers. The log itself arrives as the user pointer.
struct FreeLog {
    std::vector<void*> freed;
    static void Free(void* value, void* user) { static_cast<FreeLog*>(user)->freed.push_back(value); }
};

TEST(BTree, FreeCallbackReceivesValues)
{
    // Declared outside the inner block because the tree's destructor still calls back into the
    // log.
    FreeLog log;
    {
        CBTree tree;
        tree.SetCompareMode(2);
        tree.SetDuplicateMode(0);
        tree.SetFreeCallback(&FreeLog::Free, &log);
        int32_t a = 1, b = 2;
        CBTreeNode ka1 = IntKey(a, P(11)), ka2 = IntKey(a, P(12)), kb = IntKey(b, P(21));
        tree.Insert(&ka1);
        tree.Insert(&ka2);
        tree.Insert(&kb);

        // Remove hands over the node's own value only.
        EXPECT_TRUE(tree.Remove(&ka1));
        EXPECT_EQ(log.freed, (std::vector<void*>{P(11)}));

        tree.Insert(&ka1);
        tree.Insert(&ka2);
        log.freed.clear();
        tree.RemoveAll();
        // Sorted so that the check does not depend on the order in which RemoveAll visits the
        // nodes.
        std::sort(log.freed.begin(), log.freed.end());
        EXPECT_EQ(log.freed, (std::vector<void*>{P(11), P(12), P(21)}));
        EXPECT_TRUE(tree.IsEmpty());
        ASSERT_NE(tree.GetHead(), nullptr);

        // The tree is usable again, and its destructor frees what is left.
        log.freed.clear();
        ASSERT_NE(tree.Insert(&kb), nullptr);
    }
    EXPECT_EQ(log.freed, (std::vector<void*>{P(21)}));
}

TEST(BTree, TraverseWalksAscendingAndSkipsFlaggedNodes)
{
    CBTree tree;
    tree.SetCompareMode(2);
    for (int32_t k : {5, 1, 4, 2, 3}) {
        CBTreeNode key = IntKey(k);
        tree.Insert(&key);
    }
    EXPECT_EQ(IntKeys(tree), (std::vector<int32_t>{1, 2, 3, 4, 5}));

    int32_t three = 3;
    CBTreeNode key = IntKey(three);
    CBTreeNode* node = nullptr;
    ASSERT_TRUE(tree.Find(&key, nullptr, &node));
    // The flag is set on the stored node itself, which stays linked in the tree; Traverse merely
    // passes over it.
    node->type |= CBTreeNode::kSkipFlag;
    EXPECT_EQ(IntKeys(tree), (std::vector<int32_t>{1, 2, 4, 5}));

    int calls = 0;
    // The callback returns its running count and Traverse hands back the last result, so 4 means
    // four visits. On an empty tree the result is 0, not the callback's 7.
    int last = tree.Traverse([](CBTreeNode*, void* user) { return ++*static_cast<int*>(user); }, &calls);
    EXPECT_EQ(last, 4);
    CBTree empty;
    EXPECT_EQ(empty.Traverse([](CBTreeNode*, void*) { return 7; }, nullptr), 0);
}

// Swaps the usual signs: for 1 and 2 it returns 1, so the larger key goes first.
int Descending(const CBTreeNode* a, const CBTreeNode* b)
{
    int32_t x, y;
    std::memcpy(&x, a->data, 4);
    std::memcpy(&y, b->data, 4);
    return x < y ? 1 : x > y ? -1 : 0;
}

// Returns a value outside -1, 0 and 1, which the tree has to refuse rather than follow.
int Broken(const CBTreeNode*, const CBTreeNode*)
{
    return 2;
}

TEST(BTree, ComparatorReplacesTheOwnComparison)
{
    CBTree tree;
    for (int32_t k : {1, 2, 3, 4}) {
        CBTreeNode key = IntKey(k);
        // The comparator is given with each call. CheckAvl is no use on this tree, as it asks
        // CompareKeys, which takes no comparator.
        ASSERT_NE(tree.Insert(&key, Descending), nullptr);
    }
    EXPECT_EQ(IntKeys(tree), (std::vector<int32_t>{4, 3, 2, 1}));

    int32_t k = 9;
    CBTreeNode key = IntKey(k);
    EXPECT_EQ(tree.Insert(&key, Broken), nullptr);
    EXPECT_FALSE(tree.Find(&key, Broken));
    EXPECT_FALSE(tree.Remove(&key, Broken));
    EXPECT_EQ(IntKeys(tree).size(), 4u);
}

TEST(BTree, BadKeysAreRefused)
{
    CBTree tree;
    int32_t k = 7;
    CBTreeNode good = IntKey(k);
    ASSERT_NE(tree.Insert(&good), nullptr);

    CBTreeNode noData{.type = 1, .data = nullptr, .size = 4};
    // Both carry the same data as the stored key, so only their size can get them refused.
    CBTreeNode zero = IntKey(k), negative = IntKey(k);
    zero.size = 0;
    negative.size = -4;
    for (CBTreeNode* bad : {static_cast<CBTreeNode*>(nullptr), &noData, &zero, &negative})
        EXPECT_EQ(tree.Insert(bad), nullptr);
    // A key that would compare equal to everything must not hit the root.
    EXPECT_FALSE(tree.Find(nullptr));
    EXPECT_FALSE(tree.Find(&noData));
    EXPECT_FALSE(tree.Remove(nullptr));
    EXPECT_FALSE(tree.Remove(&noData));
    EXPECT_EQ(CheckAvl(tree), 1);
}

TEST(BTree, OutOfMemoryOnInsertLeavesTheTreeUnchanged)
{
    CBTree tree;
    tree.SetCompareMode(2);
    int32_t k = 1;
    CBTreeNode key = IntKey(k);
    tree.Insert(&key);
    // From here the hook refuses every allocation it is asked about. Results are kept in locals
    // and checked once it is cleared.
    SetMemFailHook([](size_t) { return true; });
    int32_t other = 2;
    CBTreeNode key2 = IntKey(other);
    CBTreeNode* got = tree.Insert(&key2);
    // Mode 0 makes the equal key ask for room for an extra value, a different path from adding a
    // node. Its failure must leave extraCount at 0.
    tree.SetDuplicateMode(0);
    CBTreeNode* dup = tree.Insert(&key);
    SetMemFailHook(nullptr);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(dup, nullptr);
    EXPECT_EQ(CheckAvl(tree), 1);
    EXPECT_EQ(tree.GetRoot()->extraCount, 0);

    // The node itself cannot be made.
    {
        testsupport::FailingAllocation fail(0);
        EXPECT_EQ(tree.Insert(&key2), nullptr);
        // Shows that the insert really reached the refused allocation and did not return null for
        // another reason.
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(CheckAvl(tree), 1);
    EXPECT_FALSE(tree.Find(&key2));
    EXPECT_NE(tree.Insert(&key2), nullptr);
    EXPECT_EQ(CheckAvl(tree), 2);
}

TEST(BTree, BehavesLikeAnOrderedMapUnderRandomOperations)
{
    CBTree tree;
    tree.SetCompareMode(2);
    std::map<int32_t, void*> model;
    // The fixed seed repeats the same sequence on each run, so a reported step number can be
    // reproduced.
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int32_t> keyOf(-30000, 30000);
    std::uniform_int_distribution<int> opOf(0, 9);

    const int kSteps = 1000000;
    for (int step = 1; step <= kSteps; ++step) {
        int32_t k = keyOf(rng);
        CBTreeNode key = IntKey(k, P(step));
        int op = opOf(rng);
        // Out of ten draws four insert, three find and three remove. With 60001 possible keys and
        // a million steps, keys keep returning, so repeated inserts and removals of absent keys
        // occur as well.
        if (op < 4) {
            CBTreeNode* node = tree.Insert(&key);
            ASSERT_NE(node, nullptr);
            // emplace keeps the value already there, just as the tree keeps a node's first value,
            // so both must agree for new and repeated keys alike.
            auto [it, added] = model.emplace(k, P(step));
            ASSERT_EQ(node->value, it->second) << "step " << step;
        } else if (op < 7) {
            CBTreeNode* node = nullptr;
            bool found = tree.Find(&key, nullptr, &node);
            auto it = model.find(k);
            ASSERT_EQ(found, it != model.end()) << "step " << step;
            if (found) {
                ASSERT_EQ(node->value, it->second);
            }
        } else {
            ASSERT_EQ(tree.Remove(&key), model.erase(k) == 1) << "step " << step;
        }
        // The full walk visits every node, so it runs only ten times over the whole test.
        if (step % 100000 == 0) {
            ASSERT_EQ(CheckAvl(tree), static_cast<int>(model.size())) << "step " << step;
        }
    }

    std::vector<int32_t> expected;
    for (const auto& [k, v] : model)
        expected.push_back(k);
    EXPECT_EQ(IntKeys(tree), expected);

    // Draining the tree in key order exercises removal at the left edge.
    for (int32_t k : expected) {
        CBTreeNode key = IntKey(k);
        ASSERT_TRUE(tree.Remove(&key));
    }
    EXPECT_TRUE(tree.IsEmpty());
}

TEST(BTree, TypedValueConversions)
{
    int32_t i = -42;
    double d = -3.99, big = 1e20;
    uint8_t t = 1;
    CDateTime dt(MakeDate(2024, 1, 1), 0);
    // Doubles lose their fraction towards zero (-3.99 gives -3) and stop at the integer limit
    // (1e20 gives INT32_MAX). Texts yield their leading number, with a comma accepted as the
    // decimal sign; date-times and binary keys yield 0.
    struct Case {
        CBTreeNode v;
        int32_t asInt;
        double asDouble;
    } cases[] = {
        {IntKey(i), -42, -42.0},
        {TextKey("  17abc"), 17, 17.0},
        {TextKey("2,5", 8), 2, 2.5},
        {{.type = 3, .data = &d, .size = 8}, -3, -3.99},
        {{.type = 3, .data = &big, .size = 8}, INT32_MAX, 1e20},
        {{.type = 5, .data = &t, .size = 1}, 1, 1.0},
        {{.type = 6, .data = &dt, .size = 8}, 0, 0.0},
        {TextKey("\x05", 7), 0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypedValueGetType(&c.v), c.v.type);
        EXPECT_EQ(TypedValueToInt(&c.v), c.asInt) << c.v.type;
        EXPECT_DOUBLE_EQ(TypedValueToDouble(&c.v), c.asDouble) << c.v.type;
    }
    EXPECT_EQ(TypedValueGetType(nullptr), 0);
    EXPECT_EQ(TypedValueToInt(nullptr), 0);
    EXPECT_EQ(TypedValueToDouble(nullptr), 0.0);

    // A text key without its NUL is read only up to its size.
    char digits[] = {'1', '2', '3'};
    CBTreeNode partial{.type = 2, .data = digits, .size = 2};
    // Size 2 covers only '1' and '2', so the result is 12 and not 123.
    EXPECT_EQ(TypedValueToInt(&partial), 12);
}

}  // namespace
