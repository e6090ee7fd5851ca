// Keys, incremental search, hit zones, column widths, dragging and
// dropping, headless: the handlers are driven directly.
#include <gtest/gtest.h>

#include "platform/ole/dataobj.h"
#include "platform/window/scrollinfo.h"
#include "tree_testing.h"

namespace {

using treetest::Add;
using treetest::Fired;
using treetest::RecordingTree;
using treetest::Rows;

class TreeInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree.SetClientSizeForTest(300, 200);
        m_a = Add(m_tree, 0, "Apples");
        m_a1 = Add(m_tree, m_a, "Antonovka");
        m_b = Add(m_tree, 0, "Bananas");
        m_c = Add(m_tree, 0, "Abricots");
    }
    CTreeNode* Node(int32_t id) { return m_tree.FindNodeById(id); }
    int32_t Current() { return m_tree.GetCurrentNode() ? m_tree.GetCurrentNode()->GetId() : -1; }
    // A point inside the text of a shown node's row.
    POINT RowPoint(int32_t id)
    {
        RECT r{};
        m_tree.GetRowRect(Node(id), &r);
        return POINT{r.left + 3 - m_tree.GetScrollX(), r.top + 2 - m_tree.GetScrollY()};
    }

    RecordingTree m_tree;
    int32_t m_a = 0;
    int32_t m_a1 = 0;
    int32_t m_b = 0;
    int32_t m_c = 0;
};

TEST_F(TreeInput, MovingByKeysFiresClickThenChange)
{
    m_tree.HandleKey(VK_DOWN, false);
    EXPECT_EQ(Current(), m_a);
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"click", m_a}, {"change", -1}}));
    m_tree.fired.clear();
    m_tree.HandleKey(VK_END, false);
    EXPECT_EQ(Current(), m_c);
    // Down on the last row fires nothing.
    m_tree.fired.clear();
    m_tree.HandleKey(VK_DOWN, false);
    EXPECT_EQ(Current(), m_c);
    EXPECT_TRUE(m_tree.fired.empty());
    m_tree.HandleKey(VK_HOME, false);
    EXPECT_EQ(Current(), m_a);
    // A page past the last row moves nothing; a page up from the first
    // row stays on it.
    m_tree.fired.clear();
    m_tree.HandleKey(VK_NEXT, false);
    m_tree.HandleKey(VK_PRIOR, false);
    EXPECT_EQ(Current(), m_a);
    EXPECT_TRUE(m_tree.fired.empty());
    // Without IChangeByKeys no interactive change.
    m_tree.m_changeByKeys = false;
    m_tree.fired.clear();
    m_tree.HandleKey(VK_DOWN, false);
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"click", m_b}}));
}

TEST_F(TreeInput, AVetoedClickKeepsTheCurrentNode)
{
    m_tree.HandleKey(VK_DOWN, false);
    m_tree.vetoes = {{"click", m_b}};
    m_tree.fired.clear();
    m_tree.HandleKey(VK_DOWN, false);
    EXPECT_EQ(Current(), m_a);
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"click", m_b}}));
}

TEST_F(TreeInput, LeftAndRightExpandCollapseAndClimb)
{
    m_tree.HandleKey(VK_DOWN, false);
    m_tree.fired.clear();
    m_tree.HandleKey(VK_RIGHT, false);
    EXPECT_TRUE(Node(m_a)->IsExpanded());
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"expanding", m_a}, {"expanded", m_a}}));
    m_tree.HandleKey(VK_RIGHT, false);
    EXPECT_EQ(Current(), m_a1);
    // Left on a leaf selects its parent; again on the expanded parent
    // collapses it.
    m_tree.HandleKey(VK_LEFT, false);
    EXPECT_EQ(Current(), m_a);
    m_tree.fired.clear();
    m_tree.HandleKey(VK_LEFT, false);
    EXPECT_FALSE(Node(m_a)->IsExpanded());
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"collapsing", m_a}, {"collapsed", m_a}}));
    // Left on a top-level node: it stays current, nothing fires.
    m_tree.fired.clear();
    m_tree.HandleKey(VK_LEFT, false);
    EXPECT_EQ(Current(), m_a);
    EXPECT_TRUE(m_tree.fired.empty());
    // A vetoed expanding leaves the node collapsed.
    m_tree.vetoes = {{"expanding", 0}};
    m_tree.HandleKey(VK_RIGHT, false);
    EXPECT_FALSE(Node(m_a)->IsExpanded());
}

TEST_F(TreeInput, SpaceMarksAndEnterDoubleClicks)
{
    m_tree.HandleKey(VK_SPACE, false);
    EXPECT_TRUE(m_tree.fired.empty());
    m_tree.m_mark = true;
    m_tree.HandleKey(VK_DOWN, false);
    m_tree.HandleKey(VK_SPACE, false);
    EXPECT_TRUE(Node(m_a)->IsMarked());
    m_tree.fired.clear();
    m_tree.HandleKey(VK_RETURN, false);
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"dblclick", m_a}}));
}

TEST_F(TreeInput, CellCursorMovesBetweenEditableColumns)
{
    m_tree.m_editable = true;
    m_tree.SetColumnCount(3);
    m_tree.GetColumnAt(2)->editable = true;
    m_tree.HandleKey(VK_DOWN, false);
    m_tree.SetCurrentColumn(2);
    m_tree.fired.clear();
    // Column 2 is the only editable one: Right stays, fires nothing.
    m_tree.HandleKey(VK_RIGHT, false);
    EXPECT_EQ(m_tree.GetCurrentColumn(), 2);
    EXPECT_TRUE(m_tree.fired.empty());
    m_tree.GetColumnAt(0)->editable = true;
    m_tree.HandleKey(VK_RIGHT, false);
    EXPECT_EQ(m_tree.GetCurrentColumn(), 0);
    m_tree.HandleKey(VK_LEFT, false);
    EXPECT_EQ(m_tree.GetCurrentColumn(), 2);
    // Ctrl+Left works the tree instead.
    m_tree.HandleKey(VK_LEFT, true);
    EXPECT_EQ(m_tree.GetCurrentColumn(), 2);
    // Editing on a column that is not editable opens nothing.
    m_tree.GetColumnAt(1)->editable = false;
    EXPECT_FALSE(m_tree.BeginEdit(Node(m_a), 1, 0));
}

TEST_F(TreeInput, IncrementalSearch)
{
    m_tree.m_incrementalSearch = true;
    m_tree.HandleKey(VK_DOWN, false);  // Apples
    m_tree.fired.clear();
    // "ab" after the current row: Abricots, any case.
    EXPECT_TRUE(m_tree.HandleChar('a'));
    EXPECT_TRUE(m_tree.HandleChar('B'));
    EXPECT_EQ(Current(), m_c);
    EXPECT_EQ(m_tree.GetSearchText(), CString("aB"));
    EXPECT_EQ(m_tree.fired.front(), (Fired{"click", m_c}));
    // Timer 4 clears the text: "b" starts anew.
    m_tree.Tick(kTreeSearchTimer);
    EXPECT_TRUE(m_tree.GetSearchText().IsEmpty());
    m_tree.HandleChar('b');
    EXPECT_EQ(Current(), m_b);
    // Other characters are dropped.
    EXPECT_TRUE(m_tree.HandleChar('!'));
    EXPECT_EQ(m_tree.GetSearchText(), CString("b"));
}

TEST_F(TreeInput, HitZones)
{
    m_tree.m_mark = true;
    m_tree.RebuildRows(false);
    CTreeNode* a = Node(m_a);
    const int32_t h = a->GetRowHeight();
    const int32_t top = CTreeCtrl::kMargin + m_tree.GetRowEntry(a->GetRow()).top;
    CTreeNode* hit = nullptr;
    // Button: content x L + 12 .. L + 23 (L = 0), for a node with children.
    EXPECT_EQ(m_tree.HitTest(POINT{15, top + (h - 11) / 2 + 3}, &hit), kTreeHitButton);
    EXPECT_EQ(hit, a);
    // Mark box: L + 28 .. L + 44.
    EXPECT_EQ(m_tree.HitTest(POINT{30, top + (h - 16) / 2 + 3}, &hit), kTreeHitMark);
    // The row: within the row rectangle.
    const POINT text = RowPoint(m_a);
    EXPECT_EQ(m_tree.HitTest(POINT{text.x + 30, text.y}, &hit), kTreeHitRow);
    // Outside the body band and past the last row: nothing.
    EXPECT_EQ(m_tree.HitTest(POINT{2, text.y}, &hit), kTreeHitNothing);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(m_tree.HitTest(POINT{text.x, 190}, &hit), kTreeHitNothing);
    // A leaf has no button zone.
    const int32_t btop = CTreeCtrl::kMargin + m_tree.GetRowEntry(Node(m_b)->GetRow()).top;
    EXPECT_NE(m_tree.HitTest(POINT{15, btop + (h - 11) / 2 + 3}, &hit), kTreeHitButton);
}

TEST_F(TreeInput, ClicksSelectToggleAndMark)
{
    m_tree.m_mark = true;
    m_tree.RebuildRows(false);
    const int32_t h = Node(m_a)->GetRowHeight();
    const int32_t top = CTreeCtrl::kMargin + m_tree.GetRowEntry(Node(m_a)->GetRow()).top;
    m_tree.HandleLButtonDown(15, top + (h - 11) / 2 + 3, false);
    EXPECT_TRUE(Node(m_a)->IsExpanded());
    m_tree.HandleLButtonDown(30, top + (h - 16) / 2 + 3, false);
    EXPECT_TRUE(Node(m_a)->IsMarked());
    const POINT p = RowPoint(m_b);
    m_tree.fired.clear();
    m_tree.HandleLButtonDown(p.x + 40, p.y, false);
    EXPECT_EQ(Current(), m_b);
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"click", m_b}, {"change", -1}}));
    // A vetoed click changes nothing and fires no change.
    m_tree.vetoes = {{"click", m_c}};
    m_tree.fired.clear();
    const POINT q = RowPoint(m_c);
    m_tree.HandleLButtonDown(q.x + 40, q.y, false);
    EXPECT_EQ(Current(), m_b);
    EXPECT_EQ(m_tree.fired, (std::vector<Fired>{{"click", m_c}}));
}

TEST_F(TreeInput, BestWidthAndDividerResize)
{
    m_tree.SetColumnCount(3);
    m_tree.SetColumnWidth(0, 120);
    m_tree.SetColumnWidth(1, 30);
    m_tree.SetColumnWidth(2, 30);
    Node(m_a)->SetColumnText(1, "short");
    Node(m_b)->SetColumnText(1, "a longer text");
    const int32_t wide = Node(m_b)->FindItem(1)->textWidth;
    ASSERT_GT(wide, Node(m_a)->FindItem(1)->textWidth);
    // A middle column: the widest text + 6; the first and last add 5.
    EXPECT_EQ(m_tree.BestColumnWidth(1), wide + 6);
    Node(m_c)->SetColumnText(2, "a longer text");
    EXPECT_EQ(m_tree.BestColumnWidth(2), wide + 6 + 5);
    const int32_t first = std::max(Node(m_a)->FindItem(0)->textWidth, Node(m_b)->FindItem(0)->textWidth);
    EXPECT_GE(m_tree.BestColumnWidth(0), first + 6 + m_tree.FirstCellOffset(1) + 11 + 5);
    // Dividers live in the header band only.
    m_tree.m_headerHeight = 20;
    m_tree.RebuildRows(false);
    EXPECT_EQ(m_tree.DividerAtX(5 + 120, 10), 0);
    EXPECT_EQ(m_tree.DividerAtX(5 + 122, 10), 0);
    EXPECT_EQ(m_tree.DividerAtX(5 + 150, 10), 1);
    EXPECT_EQ(m_tree.DividerAtX(5 + 135, 10), -1);
    EXPECT_EQ(m_tree.DividerAtX(5 + 120, 40), -1);
    // Resizing keeps at least 6 pixels.
    m_tree.HandleMouseMove(0, 5 + 150, 10);
    EXPECT_EQ(m_tree.GetHeaderState(), 1);
    m_tree.HandleLButtonDown(5 + 150, 10, true);
    EXPECT_EQ(m_tree.GetHeaderState(), 2);
    m_tree.HandleMouseMove(MK_LBUTTON, 5 + 121, 10);
    EXPECT_EQ(m_tree.GetColumnWidth(1), 6);
    m_tree.HandleMouseMove(MK_LBUTTON, 5 + 170, 10);
    EXPECT_EQ(m_tree.GetColumnWidth(1), 50);
    EXPECT_EQ(m_tree.ColumnAtX(5 + 100), 0);
    EXPECT_EQ(m_tree.ColumnAtX(5 + 130), 1);
}

TEST_F(TreeInput, DragStartsAfterTwoPixels)
{
    m_tree.m_allowDragDrop = true;
    const POINT p = RowPoint(m_b);
    m_tree.HandleLButtonDown(p.x, p.y, true);
    m_tree.HandleMouseMove(MK_LBUTTON, p.x + 1, p.y + 1);
    EXPECT_FALSE(m_tree.IsDragging());
    m_tree.HandleMouseMove(MK_LBUTTON, p.x + 2, p.y);
    EXPECT_TRUE(m_tree.IsDragging());
    EXPECT_EQ(m_tree.GetDragText(), CString("Bananas"));
}

TEST_F(TreeInput, DropHighlightExpandsAndDragScrollDirections)
{
    const POINT p = RowPoint(m_a);
    EXPECT_EQ(m_tree.DragOverAt(nullptr, p), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(m_tree.GetDropHighlightNode(), Node(m_a));
    // Timer 10 expands the drop-highlight node.
    m_tree.Tick(kTreeDropExpandTimer);
    EXPECT_TRUE(Node(m_a)->IsExpanded());
    EXPECT_TRUE(m_tree.DropAt(nullptr, p));
    EXPECT_EQ(m_tree.GetDropHighlightNode(), nullptr);
    // Scrolling bands: the top scrolls up, the bottom down.
    for (int i = 0; i < 40; ++i)
        Add(m_tree, 0, "more");
    m_tree.ScrollVertical(SB_THUMBPOSITION, 60);
    const int32_t y0 = m_tree.GetScrollY();
    EXPECT_EQ(m_tree.DragScrollAt(nullptr, POINT{50, 2}), static_cast<DWORD>(DROPEFFECT_SCROLL));
    EXPECT_LT(m_tree.GetScrollY(), y0);
    const int32_t y1 = m_tree.GetScrollY();
    EXPECT_EQ(m_tree.DragScrollAt(nullptr, POINT{50, 197}), static_cast<DWORD>(DROPEFFECT_SCROLL));
    EXPECT_GT(m_tree.GetScrollY(), y1);
    EXPECT_EQ(m_tree.DragScrollAt(nullptr, POINT{50, 100}), static_cast<DWORD>(DROPEFFECT_NONE));
}

TEST_F(TreeInput, TipsOnlyForCutTexts)
{
    m_tree.m_showItemTips = true;
    Node(m_b)->SetColumnText(0, "a text much longer than the three hundred pixels of this client area, cut");
    EXPECT_FALSE(m_tree.TipTextFor(Node(m_b)).IsEmpty());
    EXPECT_TRUE(m_tree.TipTextFor(Node(m_c)).IsEmpty());
    const POINT p = RowPoint(m_b);
    m_tree.HandleMouseMove(0, p.x, p.y);
    EXPECT_EQ(m_tree.GetHotNode(), Node(m_b));
    EXPECT_FALSE(m_tree.GetTipText().IsEmpty());
    const POINT q = RowPoint(m_c);
    m_tree.HandleMouseMove(0, q.x, q.y);
    EXPECT_TRUE(m_tree.GetTipText().IsEmpty());
}

}  // namespace
