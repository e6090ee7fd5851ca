// The node store, headless: insertion positions and the last-child flag,
// ids, moves, removal, expand and collapse with the rows and subtree
// heights, the row search, selection, marking, formats, the searches, the
// scan, the node cursor and nodes that share a key.
#include <gtest/gtest.h>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "tree_testing.h"

namespace {

using treetest::Add;
using treetest::Children;
using treetest::Fired;
using treetest::RecordingTree;
using treetest::Rows;

// Gives one digit per direct child, in child order, so comparing with "0001" checks the child
// count and the place of the flag in one step. A parent without children gives an empty string.
std::string LastChildFlags(CTreeNode* parent)
{
    std::string out;
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
        out += parent->GetChild(i)->IsLastChild() ? '1' : '0';
    return out;
}

TEST(TreeStore, InsertionPositions)
{
    struct Case {
        const char* name;
        // The key of an existing child, not its id. Ids come from a counter shared by all trees
        // and keep growing from case to case, so a fixed table can only name siblings by key. -1
        // names none.
        int32_t sibling;
        bool after;
        bool first;
        const char* order;
    };
    // Children a(key 1) b(2) c(3) first; then x goes where the flags say.
    const Case cases[] = {
        {"append", -1, true, false, "a b c x"},
        {"no sibling, not after: first", -1, false, false, "x a b c"},
        {"first flag wins", 3, true, true, "x a b c"},
        {"before sibling 2", 2, false, false, "a x b c"},
        {"after sibling 2", 2, true, false, "a b x c"},
        {"unknown sibling: end", 9, false, false, "a b c x"},
        // With the after flag the last child is not examined.
        {"after the last child's key: end", 3, true, false, "a b c x"},
        {"before the last child", 3, false, false, "a b x c"},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, since the inserted x would otherwise shift the positions for
        // the next one.
        CTreeCtrl tree;
        Add(tree, 0, "a", 1);
        Add(tree, 0, "b", 2);
        Add(tree, 0, "c", 3);
        ASSERT_GT(tree.AddNode(0, "x", 7, "", c.sibling, c.after, c.first), 0) << c.name;
        // The child list and the row list are checked separately. They agree here because the
        // root's children are all leaves; the root itself is not part of either text.
        EXPECT_EQ(Children(tree.GetRoot()), c.order) << c.name;
        EXPECT_EQ(Rows(tree), c.order) << c.name;
        // Only the last child carries the flag.
        EXPECT_EQ(LastChildFlags(tree.GetRoot()), "0001") << c.name;
    }
}

TEST(TreeStore, RemovingTheLastChildPassesTheFlagOn)
{
    CTreeCtrl tree;
    Add(tree, 0, "a");
    const int32_t b = Add(tree, 0, "b");
    const int32_t c = Add(tree, 0, "c");
    EXPECT_EQ(LastChildFlags(tree.GetRoot()), "001");
    EXPECT_TRUE(tree.RemoveNode(tree.FindNodeById(c), false));
    // The flag has to move from c to b when c goes. If it stayed unset, the result would be "00"
    // and no child would count as last.
    EXPECT_EQ(LastChildFlags(tree.GetRoot()), "01");
    EXPECT_TRUE(tree.FindNodeById(b)->IsLastChild());
    EXPECT_EQ(tree.FindNodeById(c), nullptr);
    EXPECT_EQ(tree.GetNodeCount(), 2);
}

// The counter's value depends on the tests that ran earlier in the process, so only differences
// are compared. If a gets n, then b in the other tree gets n + 1 and the later c gets n + 2.
TEST(TreeStore, IdsComeFromOneCounterAndAreNeverReused)
{
    CTreeCtrl one;
    CTreeCtrl two;
    const int32_t a = Add(one, 0, "a");
    const int32_t b = Add(two, 0, "b");
    EXPECT_EQ(b, a + 1);
    // Neither removing a node nor clearing the tree gives a number back, so an id kept after its
    // node is gone cannot come to name a different node.
    one.RemoveNode(one.FindNodeById(a), false);
    one.ClearNodes();
    const int32_t c = Add(one, 0, "c");
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(CTreeNode::LastIssuedId(), c);
    // Id 0 is the root in every tree and lies outside the counter, which is why the other tests
    // pass 0 as the parent for top-level nodes.
    EXPECT_EQ(one.FindNodeById(0), one.GetRoot());
    EXPECT_EQ(one.GetRoot()->GetId(), 0);
}

TEST(TreeStore, BadParentsAndNullsChangeNothing)
{
    CTreeCtrl tree;
    const int32_t a = Add(tree, 0, "a");
    // 999999 serves as an id that no node has, so it must stay above what the counter reaches in
    // one run. An unknown parent gives -1 instead of an id.
    EXPECT_EQ(tree.AddNode(999999, "x", 0, "", -1, true, false), -1);
    EXPECT_EQ(tree.AddNode(-1, "top", 0, "", -1, true, false) > 0, true);  // -1 names the root
    EXPECT_FALSE(tree.MoveNode(a, 999999, -1, true, false));
    EXPECT_FALSE(tree.MoveNode(999999, 0, -1, true, false));
    EXPECT_FALSE(tree.RemoveNode(nullptr, false));
    EXPECT_FALSE(tree.RemoveNode(tree.GetRoot(), false));
    EXPECT_EQ(tree.FindNodeByParameter(nullptr, -1, 0, false), nullptr);
    EXPECT_EQ(tree.FindNodeByParameter("x", 999999, 0, false), nullptr);
    // Of all the calls above, only the one with parent -1 added something, so its node is the only
    // new row.
    EXPECT_EQ(Rows(tree), "a top");
}

TEST(TreeStore, MoveUnderOwnGrandchildIsRefused)
{
    CTreeCtrl tree;
    const int32_t a = Add(tree, 0, "a");
    const int32_t b = Add(tree, a, "b");
    const int32_t c = Add(tree, b, "c");
    const int32_t d = Add(tree, 0, "d");
    // With a expanded the rows read "a b d", so the snapshot would also show a refused move that
    // had disturbed the nested level.
    tree.FindNodeById(a)->Expand();
    const std::string before = Rows(tree);
    // c lies in the subtree of a. Linking a below it would make a ring that can no longer be
    // reached from the root, so the move must fail before any link is changed.
    EXPECT_FALSE(tree.MoveNode(a, c, -1, true, false));
    EXPECT_FALSE(tree.MoveNode(a, a, -1, true, false));
    EXPECT_EQ(Rows(tree), before);
    EXPECT_EQ(tree.FindNodeById(c)->GetParent()->GetId(), b);
    // A legal move keeps the subtree and its rows.
    EXPECT_TRUE(tree.MoveNode(a, d, -1, true, false));
    EXPECT_EQ(Children(tree.GetRoot()), "d");
    tree.FindNodeById(d)->Expand();
    // The moved a is still expanded and shows b at once, while b was never expanded and keeps c
    // hidden. d itself had to be expanded first.
    EXPECT_EQ(Rows(tree), "d a b");
}

TEST(TreeStore, RemovingTheCurrentNodeSelectsTheNodeAtItsRow)
{
    RecordingTree tree;
    tree.m_nodeClickOnDelete = true;
    Add(tree, 0, "a");
    const int32_t b = Add(tree, 0, "b");
    const int32_t c = Add(tree, 0, "c");
    // Selecting by code fires nothing, so the single click expected after the removal can only
    // come from the removal.
    tree.SelectNode(tree.FindNodeById(b), false, false, 0);
    EXPECT_TRUE(tree.RemoveNode(tree.FindNodeById(b), false));
    ASSERT_NE(tree.GetCurrentNode(), nullptr);
    // The root is row 0, so b is row 2. After its removal c moves up from row 3 to row 2 and
    // becomes the current node.
    EXPECT_EQ(tree.GetCurrentNode()->GetId(), c);
    ASSERT_EQ(tree.fired.size(), 1u);
    EXPECT_EQ(tree.fired[0], (Fired{"click", c}));
    // The last row: the index is clamped to the new last row.
    tree.fired.clear();
    // c was at row 2, but only the root and a remain, so the index 2 is clamped to 1, which is a.
    tree.RemoveNode(tree.FindNodeById(c), false);
    EXPECT_EQ(tree.GetCurrentNode()->GetColumnText(0), CString("a"));
    // Without the setting nothing is fired.
    tree.m_nodeClickOnDelete = false;
    tree.fired.clear();
    // a was the only node left, so there is no row to pass the selection to and the current node
    // becomes null.
    tree.RemoveNode(tree.GetCurrentNode(), false);
    EXPECT_TRUE(tree.fired.empty());
    EXPECT_EQ(tree.GetCurrentNode(), nullptr);
}

TEST(TreeStore, ExpandAndCollapseKeepHeightsAndRows)
{
    CTreeCtrl tree;
    const int32_t a = Add(tree, 0, "a");
    const int32_t b = Add(tree, a, "b");
    Add(tree, b, "c");
    Add(tree, 0, "z");
    CTreeNode* na = tree.FindNodeById(a);
    CTreeNode* nb = tree.FindNodeById(b);
    const int32_t h = na->GetRowHeight();
    // All later heights are multiples of h. With h at 0 they would be equal whatever the code did,
    // so the test stops here in that case.
    ASSERT_GT(h, 0);
    EXPECT_EQ(Rows(tree), "a z");
    EXPECT_EQ(tree.GetRoot()->GetSubtreeHeight(), 2 * h);
    // The child expands under a collapsed parent: no row changes.
    EXPECT_TRUE(nb->Expand());
    // The result tells whether the state changed, so a second call on an expanded node gives
    // false.
    EXPECT_FALSE(nb->Expand());
    EXPECT_EQ(Rows(tree), "a z");
    // A collapsed node still keeps the height it would show when expanded: a, b and c make 3 * h.
    // The root counts only one row for it, plus one for z, hence 2 * h in the next check.
    EXPECT_EQ(na->GetSubtreeHeight(), 3 * h);
    EXPECT_EQ(tree.GetRoot()->GetSubtreeHeight(), 2 * h);
    // Expanding the parent shows both levels.
    EXPECT_TRUE(na->Expand());
    EXPECT_EQ(Rows(tree), "a b c z");
    EXPECT_EQ(tree.GetRoot()->GetSubtreeHeight(), 4 * h);
    // Starts at 1 because row 0 is the root, which takes no height. The four nodes have their tops
    // at 0, h, 2 * h and 3 * h.
    for (int32_t i = 1; i < tree.GetRowCount(); ++i) {
        EXPECT_EQ(tree.GetRowEntry(i).top, (i - 1) * h);
        EXPECT_EQ(tree.GetRowEntry(i).node->GetRow(), i);
    }
    EXPECT_TRUE(na->Collapse());
    EXPECT_EQ(Rows(tree), "a z");
    // A node hidden by a collapsed ancestor must lose its row number, or it would point at a row
    // that now belongs to another node.
    EXPECT_EQ(nb->GetRow(), -1);
    EXPECT_EQ(tree.GetRowEntry(2).top, h);
    EXPECT_EQ(tree.GetRoot()->GetSubtreeHeight(), 2 * h);
    // Collapsing a leaves the state of b alone, so expanding a again would bring back both levels.
    EXPECT_TRUE(nb->IsExpanded());
}

TEST(TreeStore, RowAtYBoundaries)
{
    CTreeCtrl tree;
    // An empty tree has only the root's row without height: a y below it finds nothing, a negative
    // y gives row 0. Once there are nodes, a negative y gives row 1 instead.
    EXPECT_EQ(tree.RowAtY(5), -1);
    EXPECT_EQ(tree.RowAtY(-3), 0);
    Add(tree, 0, "a");
    Add(tree, 0, "b");
    Add(tree, 0, "c");
    const int32_t h = tree.GetRowEntry(1).node->GetRowHeight();
    EXPECT_EQ(tree.RowAtY(-1), 1);
    EXPECT_EQ(tree.RowAtY(0), 1);
    EXPECT_EQ(tree.RowAtY(1), 1);
    // y equal to a row's top belongs to the row before it.
    EXPECT_EQ(tree.RowAtY(h), 1);
    // Row i covers the y values above its top up to and including its bottom. With h = 16, y = 16
    // is still row 1, 17 is row 2, 48 is row 3 and 49 is past the end.
    EXPECT_EQ(tree.RowAtY(h + 1), 2);
    // y equal to the last bottom gives the last row, beyond it nothing.
    EXPECT_EQ(tree.RowAtY(3 * h), 3);
    EXPECT_EQ(tree.RowAtY(3 * h + 1), -1);
}

TEST(TreeStore, SelectNodeExpandsEveryAncestor)
{
    RecordingTree tree;
    const int32_t a = Add(tree, 0, "a");
    const int32_t b = Add(tree, a, "b");
    const int32_t c = Add(tree, b, "c");
    tree.SelectNode(tree.FindNodeById(c), false, false, 0);
    EXPECT_EQ(Rows(tree), "a b c");
    EXPECT_EQ(tree.GetCurrentNode()->GetId(), c);
    EXPECT_TRUE(tree.fired.empty());
    // Collapsing the parent leaves the current node without a row.
    tree.FindNodeById(b)->Collapse();
    EXPECT_EQ(tree.GetCurrentNode()->GetRow(), -1);
    // Selecting the node that is already current must still expand its ancestors; an early return
    // for an unchanged node would leave it at row -1. The rows are then root 0, a 1, b 2 and c 3.
    tree.SelectNode(tree.GetCurrentNode(), false, false, 0);
    EXPECT_EQ(tree.GetCurrentNode()->GetRow(), 3);
}

TEST(TreeStore, MarkWithSubtreeAndVetoedChildEvents)
{
    RecordingTree tree;
    const int32_t a = Add(tree, 0, "a");
    const int32_t b = Add(tree, a, "b");
    const int32_t b1 = Add(tree, b, "b1");
    const int32_t c = Add(tree, a, "c");
    const int32_t c1 = Add(tree, c, "c1");
    auto marked = [&](int32_t id) { return tree.FindNodeById(id)->IsMarked(); };
    // The toggle without subtree touches the node alone.
    tree.MarkNode(tree.FindNodeById(a), -1, 0, false);
    EXPECT_TRUE(marked(a));
    EXPECT_FALSE(marked(b));
    // MarkSubTree decides for -1; child events off: every descendant.
    tree.m_markSubTree = true;
    tree.MarkNode(tree.FindNodeById(a), 1, -1, false);
    EXPECT_TRUE(marked(b) && marked(b1) && marked(c) && marked(c1));
    // The list has not been cleared since the start, so the count covers both calls on a.
    EXPECT_EQ(tree.fired.size(), 2u);  // the node's own events only
    // With child events a veto skips that child and its subtree.
    tree.m_markSubTreeEvent = true;
    // A veto is a pair of event name and node id, so only the mark event of b is refused. The walk
    // goes on with its sibling c, which is unmarked together with c1.
    tree.vetoes = {{"mark", b}};
    tree.fired.clear();
    tree.MarkNode(tree.FindNodeById(a), 0, 1, false);
    EXPECT_FALSE(marked(a));
    EXPECT_TRUE(marked(b) && marked(b1));
    EXPECT_FALSE(marked(c) || marked(c1));
    // A veto on the node itself changes nothing.
    tree.vetoes = {{"mark", a}};
    tree.MarkNode(tree.FindNodeById(a), 1, 1, false);
    // The previous call left a and c unmarked, so they show that the veto on a also kept the call
    // from its descendants.
    EXPECT_FALSE(marked(a) || marked(c));
}

TEST(TreeStore, SharedAndOwnColumnFormats)
{
    CTreeFontValues bold;
    bold.bold = true;
    {
        CTreeCtrl tree;
        const int32_t a = Add(tree, 0, "a");
        const int32_t b = Add(tree, 0, "b");
        // The mask names the members of the values that apply. Without own records the write goes
        // to the column's record, which all nodes of the tree read. 700 is the weight of FW_BOLD.
        tree.FindNodeById(a)->SetColumnFont(0, kTreeFontBold, bold);
        // The record is the tree's: the other node is bold too.
        EXPECT_GE(tree.FindNodeById(b)->EffectiveFormat(0).font->m_logFont.lfWeight, 700);
        EXPECT_GE(tree.GetColumnAt(0)->Format().font->m_logFont.lfWeight, 700);
    }
    {
        CTreeCtrl tree;
        tree.m_columnsOwnedItems = true;
        const int32_t a = Add(tree, 0, "a");
        const int32_t b = Add(tree, 0, "b");
        tree.FindNodeById(a)->SetColumnFont(0, kTreeFontBold, bold);
        EXPECT_GE(tree.FindNodeById(a)->EffectiveFormat(0).font->m_logFont.lfWeight, 700);
        EXPECT_LT(tree.FindNodeById(b)->EffectiveFormat(0).font->m_logFont.lfWeight, 700);
    }
    {
        // Strike-out alone leaves underline; the effective format takes
        // the record's alignment always and its text flags unless -1.
        CTreeCtrl tree;
        tree.m_columnsOwnedItems = true;
        const int32_t a = Add(tree, 0, "a");
        CTreeNode* node = tree.FindNodeById(a);
        CTreeFontValues v;
        v.underline = true;
        node->SetColumnFont(0, kTreeFontUnderline, v);
        // Set to false although the mask passes only strike-out: the underline must survive
        // because its bit is missing, not because the value happens to agree.
        v.underline = false;
        v.strikeOut = true;
        node->SetColumnFont(0, kTreeFontStrikeOut, v);
        const CTreeFormat f = node->EffectiveFormat(0);
        EXPECT_EQ(f.font->m_logFont.lfUnderline, 1);
        EXPECT_EQ(f.font->m_logFont.lfStrikeOut, 1);
        tree.DefaultFormat().textFormat = DT_WORDBREAK;
        // -1 means that the record has no text flags of its own, so the effective format falls
        // back to the tree's default set just above.
        node->GetColumnFormat(0)->Format().textFormat = -1;
        node->GetColumnFormat(0)->Format().alignment = 5;
        EXPECT_EQ(node->EffectiveFormat(0).textFormat, DT_WORDBREAK);
        EXPECT_EQ(node->EffectiveFormat(0).alignment, 5);
        // Own records start not editable even when the tree's is.
        tree.GetColumnAt(1)->editable = true;
        // Gives the node a second record, index 1. It is not a copy of the tree's column, which
        // was made editable just before.
        node->SetOwnColumnCount(2);
        EXPECT_FALSE(node->GetColumnFormat(1)->editable);
    }
}

TEST(TreeStore, SelectedImageOnlyWhileCurrent)
{
    CTreeCtrl tree;
    const int32_t a = Add(tree, 0, "a");
    CTreeNode* node = tree.FindNodeById(a);
    // Of the five images the first is the normal one, the third is for an inactive collapsed node,
    // the fourth for an inactive expanded one and the fifth for the current node.
    const int32_t images[5] = {1, 2, 3, 4, 5};
    node->SetItemImages(0, images);
    EXPECT_EQ(node->ChooseImage(0), 1);
    tree.SelectNode(node, false, false, 0);
    EXPECT_EQ(node->ChooseImage(0), 5);
    // A null node clears the selection. Otherwise the current node's image would hide the choice
    // between the inactive ones.
    tree.SelectNode(nullptr, false, false, 0);
    node->SetInactive(true);
    EXPECT_EQ(node->ChooseImage(0), 3);
    node->Expand();
    EXPECT_EQ(node->ChooseImage(0), 4);
}

TEST(TreeStore, ParameterSearchAndPreOrderScan)
{
    CTreeCtrl tree;
    const int32_t a = Add(tree, 0, "a", 0, "P-A");
    const int32_t a1 = Add(tree, a, "a1", 0, "p-a1");
    Add(tree, a1, "a11", 0, "deep");
    Add(tree, 0, "b", 0, "P-B");
    EXPECT_EQ(tree.FindNodeByParameter("P-a1", -1, 0, false)->GetId(), a1);
    // The text is the stored one letter for letter, so the last argument is not about case: with
    // true, a node two levels below the root is not found.
    EXPECT_EQ(tree.FindNodeByParameter("p-a1", -1, 0, true), nullptr);
    // The search starts at a given node's id here, and ignores case; -1 starts at the root.
    EXPECT_EQ(tree.FindNodeByParameter("DEEP", a, 0, false)->GetColumnText(0), CString("a11"));
    // Below depth 100 the search gives up.
    EXPECT_EQ(tree.FindNodeByParameter("deep", -1, 100, false), nullptr);
    // Starting at depth 100, the top level is still compared, so "P-B" is found, while "deep" two
    // levels further down is out of reach.
    EXPECT_NE(tree.FindNodeByParameter("p-b", -1, 100, false), nullptr);
    std::string order;
    tree.BeginScan();
    while (CTreeNode* n = tree.Scan())
        order += n->GetColumnText(0).GetText() + std::string(" ");
    // A parent comes before its children and a whole subtree before the next sibling. The root is
    // not returned, and null ends the loop.
    EXPECT_EQ(order, "a a1 a11 b ");
    // A removal ends a scan in progress.
    tree.BeginScan();
    tree.Scan();
    // The scan has returned a and would go on to a1, the node removed here. b is still in the
    // tree, so the null shows that the scan was ended, not that it ran out of nodes.
    tree.RemoveNode(tree.FindNodeById(a1), false);
    EXPECT_EQ(tree.Scan(), nullptr);
}

TEST(TreeStore, NodeCursor)
{
    CTreeCtrl tree;
    const int32_t a = Add(tree, 0, "alpha", 10, "PA");
    const int32_t b = Add(tree, a, "beta", 20, "PB");
    const int32_t c = Add(tree, b, "gamma", 30, "PC");
    tree.FindNodeById(c)->SetMarkedBit(true);
    tree.SelectNode(tree.FindNodeById(c), false, false, 0);
    CDataCursor cursor;
    // The two lengths at the end add two fields when they are not zero: 9 here against 7 in the
    // second cursor. Starting from the root, the records come as a, b, c.
    ASSERT_TRUE(tree.FillNodeCursor(false, 0, &cursor, 4, 8));
    ASSERT_EQ(cursor.GetRecordCount(), 3);
    EXPECT_EQ(cursor.GetFieldCount(), 9);
    // Records count from 0, so this is the second one, b.
    cursor.Go(1);
    EXPECT_EQ(cursor.GetInt(cursor.FindField("id")), b);
    EXPECT_EQ(cursor.GetInt(cursor.FindField("key")), 20);
    EXPECT_EQ(cursor.GetInt(cursor.FindField("parent")), a);
    EXPECT_EQ(cursor.GetInt(cursor.FindField("childcount")), 1);
    EXPECT_EQ(treetest::Text(cursor.GetText(cursor.FindField("text"))).substr(0, 4), "beta");
    // Marked only: the marked grandchild with its real parent; the start
    // node itself is never listed.
    CDataCursor marked;
    ASSERT_TRUE(tree.FillNodeCursor(true, a, &marked, 0, 0));
    ASSERT_EQ(marked.GetRecordCount(), 1);
    EXPECT_EQ(marked.GetFieldCount(), 7);
    marked.Go(0);
    EXPECT_EQ(marked.GetInt(0), c);
    // The parent is b although b is not marked and has no record in this cursor.
    EXPECT_EQ(marked.GetInt(2), b);
    EXPECT_TRUE(marked.GetLogical(marked.FindField("mark")));
    EXPECT_TRUE(marked.GetLogical(marked.FindField("selected")));
    EXPECT_FALSE(marked.GetLogical(marked.FindField("drophilight")));
    EXPECT_FALSE(tree.FillNodeCursor(false, 0, nullptr, 0, 0));
}

TEST(TreeStore, NodesSharingAKey)
{
    CTreeCtrl tree;
    const int32_t first = Add(tree, 0, "first", 5);
    const int32_t second = Add(tree, 0, "second", 5);
    const int32_t third = Add(tree, 0, "third", 5);
    // Among nodes with the same key the lookup gives the earliest one still in the tree.
    EXPECT_EQ(tree.FindNodeByKey(5)->GetId(), first);
    // Removing one node takes out its own entry only.
    tree.RemoveNode(tree.FindNodeById(first), false);
    EXPECT_EQ(tree.FindNodeByKey(5)->GetId(), second);
    // Second must still be found after this. Removing by key alone would drop the entries of all
    // nodes with key 5.
    tree.RemoveNode(tree.FindNodeById(third), false);
    EXPECT_EQ(tree.FindNodeByKey(5)->GetId(), second);
    // A key change moves the entry.
    tree.FindNodeById(second)->SetKey(6);
    // Second was the last node with key 5, so nothing is left under the old key once it has moved
    // to 6.
    EXPECT_EQ(tree.FindNodeByKey(5), nullptr);
    EXPECT_EQ(tree.FindNodeByKey(6)->GetId(), second);
    tree.ClearNodes();
    EXPECT_EQ(tree.FindNodeByKey(6), nullptr);
    // Clearing keeps the root, which still has its row 0.
    EXPECT_EQ(tree.GetRowCount(), 1);
}

TEST(TreeStore, LockedRefreshRebuildsOnce)
{
    CTreeCtrl tree;
    tree.LockRefresh(true);
    const int32_t a = Add(tree, 0, "a");
    Add(tree, a, "b");
    tree.FindNodeById(a)->Expand();
    // While locked, adding and expanding change only the nodes; the row list still holds just the
    // root. Code that needs rows has to unlock first, which builds them from the current state.
    EXPECT_EQ(tree.GetRowCount(), 1);
    tree.LockRefresh(false);
    EXPECT_EQ(Rows(tree), "a b");
}

}  // namespace
