// Key comparison of NDX indexes and their in-memory page nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/tables/table.h"
#include "core/tables/tablendx.h"
#include "support/pg_cluster.h"

namespace {

std::string NodeTestPath(const char* name)
{
    // Static, so the directory is requested once and all tests here share it.
    static const std::string dir = testsupport::TempDir();
    return dir + "/" + name;
}

TEST(NdxNodes, CompareKeys)
{
    CTable table;
    std::string spec = NodeTestPath("cmp") + "(a int, b char)";
    ASSERT_EQ(table.Create(spec.c_str()), 0);
    table.SetDeleteOnClose(true);
    // Both indexes get pointers to the table and this evaluator, so those are declared first and
    // destroyed last.
    CSimpleKeyEvaluator evaluator;

    CTableNDX numeric(&table, &evaluator);
    // Adding 0 makes the key a numeric expression, so keys are compared as 8-byte doubles. Index
    // creation reports success as 1, while table creation above reports it as 0.
    ASSERT_EQ(numeric.Create(NodeTestPath("cmp_num").c_str(), "a + 0", false, true), 1);
    ASSERT_TRUE(numeric.IsNumeric());
    double one5 = 1.5, two = 2.0;
    // The result is a code and not a sign: 2 means the first key is smaller, 1 that it is greater,
    // 0 that they are equal, and -1 that a key is null.
    EXPECT_EQ(numeric.CompareKeys(&one5, &two, 8), 2);
    EXPECT_EQ(numeric.CompareKeys(&two, &one5, 8), 1);
    EXPECT_EQ(numeric.CompareKeys(&two, &two, 8), 0);
    EXPECT_EQ(numeric.CompareKeys(nullptr, &two, 8), -1);
    EXPECT_EQ(numeric.CompareKeys(&two, nullptr, 8), -1);

    CTableNDX text(&table, &evaluator);
    ASSERT_EQ(text.Create(NodeTestPath("cmp_text").c_str(), "b", false, true, 4), 1);
    EXPECT_EQ(text.CompareKeys("abcd", "abcdXYZ", 7), 0);  // only the key length counts
    EXPECT_EQ(text.CompareKeys("abce", "abcd", 4), 1);
    // As signed characters 0x80 would be -128 and sort below 0x7F. The index order needs it above.
    EXPECT_EQ(text.CompareKeys("ab\x80", "ab\x7F", 3), 1);  // unsigned bytes
    EXPECT_EQ(text.CompareKeys("abzz", "abcd", 2), 0);
}

TEST(NdxNodes, FreedNodesAreReusedZeroed)
{
    CTableNDX index(nullptr);
    CTableNDX::MemNode* a = index.AllocNode();
    CTableNDX::MemNode* b = index.AllocNode();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(index.GetNodeAllocations(), 2);
    a->next = b;
    a->count = 3;
    // Dirties the page so that the zero check after reuse means something.
    std::memset(a->page, 0x5A, sizeof a->page);
    EXPECT_EQ(index.FreeNodeChain(a, false), b);  // the last node of the chain
    CTableNDX::MemNode* again = index.AllocNode();
    EXPECT_EQ(again, a);
    EXPECT_EQ(index.GetNodeReuses(), 1);
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(again->count, 0);
    EXPECT_EQ(again->page[100], 0);
    // The second freed node comes back too, so the allocation count stays at 2.
    EXPECT_EQ(index.AllocNode(), b);
    EXPECT_EQ(index.GetNodeAllocations(), 2);
    EXPECT_EQ(index.FreeNodeChain(nullptr, false), nullptr);
    index.FreeNodeChain(a, false);
    index.FreeNodeChain(b, true);  // released at once; a stays listed until the index goes
}

TEST(NdxNodes, ChildOfAnEntry)
{
    CTableNDX index(nullptr);  // key length 0: entries are 8 bytes apart
    CTableNDX::MemNode* node = index.AllocNode();
    node->count = 2;
    int32_t child = 77;
    // Four bytes precede the first entry, so entry 1 starts at 4 + 8 = 12, and its first field is
    // the child block number. Entry 0 was left zeroed and reads as no child.
    std::memcpy(node->page + 4 + 8, &child, 4);
    EXPECT_EQ(index.GetNodeChild(1, node), 77);
    EXPECT_EQ(index.GetNodeChild(0, node), 0);
    EXPECT_EQ(index.GetNodeChild(2, node), 0);
    // An index below the first entry or a null node also gives 0, the same answer as no child.
    EXPECT_EQ(index.GetNodeChild(-1, node), 0);
    EXPECT_EQ(index.GetNodeChild(0, nullptr), 0);
    index.FreeNodeChain(node, true);
}

}  // namespace
