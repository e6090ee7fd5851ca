// Measuring, the scroll layout and painting on an off-screen surface, with
// pixel probes: lines, buttons, mark boxes, the first-column limit,
// separators, highlight alphas and bringing rows into view.
#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"
#include "platform/window/scrollinfo.h"
#include "tree_testing.h"

namespace {

using treetest::Add;

// A memory DC over a bitmap of the tree's client size.
struct Surface {
    Surface(int width, int height)
    {
        screen = CreateCompatibleDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        DeleteDC(screen);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HDC screen;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);

class TreeDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree.m_colors.SetColor(1, static_cast<CGColorValue>(kWhite));
        m_tree.m_colors.SetColor(2, 0);
        m_tree.SetClientSizeForTest(300, 200);
    }
    // The row origin of a shown node in client coordinates.
    POINT Origin(CTreeNode* node)
    {
        return POINT{CTreeCtrl::kMargin - m_tree.GetScrollX(), CTreeCtrl::kMargin + m_tree.m_headerHeight +
                                                                   m_tree.GetRowEntry(node->GetRow()).top -
                                                                   m_tree.GetScrollY()};
    }
    CTreeCtrl m_tree;
};

TEST_F(TreeDraw, MeasuringRules)
{
    const int32_t a = Add(m_tree, 0, "Apples");
    const int32_t e = Add(m_tree, 0, "");
    CTreeNode* na = m_tree.FindNodeById(a);
    CTreeNode* ne = m_tree.FindNodeById(e);
    const CTreeNodeItem* item = na->FindItem(0);
    ASSERT_GT(item->textHeight, 0);
    // Row height: the even part of the largest cell (text + 4, borders of
    // -1 each) plus 2; an empty text measures as "A".
    EXPECT_EQ(na->GetRowHeight(), ((item->textHeight + 2) & ~1) + 2);
    EXPECT_EQ(ne->GetRowHeight(), na->GetRowHeight());
    EXPECT_GT(ne->FindItem(0)->textWidth, 0);
    // A width of -1: content + borders + 6.
    EXPECT_EQ(na->GetWidth(), item->textWidth - 2 + 6);
    // Borders of 1 and 2 count in.
    na->SetColumnBorder(0, kTreeBorderLeft | kTreeBorderTop, 2);
    na->RecalcExtent(true, false);
    EXPECT_EQ(na->GetWidth(), item->textWidth + 2 - 1 + 6);
    // Word break makes a fixed-width row taller; without it one line stays.
    CTreeCtrl narrow;
    narrow.SetColumnWidth(0, 40);
    const int32_t w = Add(narrow, 0, "many words that never fit in forty pixels");
    CTreeNode* nw = narrow.FindNodeById(w);
    const int32_t oneLine = nw->GetRowHeight();
    EXPECT_TRUE(nw->SetColumnFormatFlags(0, DT_WORDBREAK));
    EXPECT_GT(nw->GetRowHeight(), oneLine);
    EXPECT_EQ(nw->GetWidth(), 40);
}

TEST_F(TreeDraw, ImagesWidenAndHeightenTheCell)
{
    const int32_t a = Add(m_tree, 0, "x");
    CTreeNode* node = m_tree.FindNodeById(a);
    const int32_t textOnly = node->GetWidth();
    const int32_t images[5] = {0, 0, -1, -1, -1};
    node->SetItemImages(0, images);
    EXPECT_EQ(node->GetWidth(), textOnly + 17 + 3);
    EXPECT_EQ(node->GetRowHeight(), ((std::max(node->FindItem(0)->textHeight, 17) + 2) & ~1) + 2);
    node->SetColumnAlignment(0, 3);
    node->RecalcExtent(true, false);
    EXPECT_EQ(node->GetWidth(), textOnly + 17);
    EXPECT_EQ(node->GetRowHeight(), ((node->FindItem(0)->textHeight + 17 + 2) & ~1) + 2);
}

TEST_F(TreeDraw, ScrollLayoutAndSteps)
{
    for (int i = 0; i < 40; ++i)
        Add(m_tree, 0, "row");
    const int32_t h = m_tree.GetRowEntry(1).node->GetRowHeight();
    const int32_t bottom = 40 * h;
    EXPECT_EQ(m_tree.GetContentHeight(), bottom);
    EXPECT_EQ(m_tree.GetVertStep(), bottom / 41);
    EXPECT_EQ(m_tree.GetHorzStep(), 10);
    EXPECT_TRUE(m_tree.IsVertBarShown());
    EXPECT_FALSE(m_tree.IsHorzBarShown());
    // Scrolling: a line, a page, clamped at the end.
    m_tree.ScrollVertical(SB_LINEDOWN, 0);
    EXPECT_EQ(m_tree.GetScrollY(), bottom / 41);
    m_tree.ScrollVertical(SB_BOTTOM, 0);
    const int32_t end = m_tree.GetScrollY();
    m_tree.ScrollVertical(SB_PAGEDOWN, 0);
    EXPECT_EQ(m_tree.GetScrollY(), end);
    m_tree.ScrollVertical(SB_TOP, 0);
    EXPECT_EQ(m_tree.GetScrollY(), 0);
    // A step set by a key holds until the next layout.
    m_tree.SetScrollStep(true, 3);
    m_tree.ScrollVertical(SB_LINEDOWN, 0);
    EXPECT_EQ(m_tree.GetScrollY(), 3);
    m_tree.ClearNodes();
    EXPECT_FALSE(m_tree.IsVertBarShown());
    EXPECT_EQ(m_tree.GetScrollY(), 0);
}

TEST_F(TreeDraw, DottedLinesButtonsAndMarkBoxes)
{
    m_tree.m_mark = true;
    const int32_t a = Add(m_tree, 0, "a");
    const int32_t a1 = Add(m_tree, a, "a1");
    Add(m_tree, 0, "b");
    m_tree.FindNodeById(a1)->SetMarkedBit(true);
    m_tree.FindNodeById(a)->Expand();
    Surface s(300, 200);
    m_tree.PaintTree(s.dc);
    CTreeNode* na = m_tree.FindNodeById(a);
    const POINT o = Origin(na);
    const int32_t h = na->GetRowHeight();
    // The expanded button at (L + 7, (h - 11) / 2 + 1), L = 0: minus, no plus.
    const int bx = o.x + 7;
    const int by = o.y + (h - 11) / 2 + 1;
    EXPECT_EQ(s.At(bx + 5, by + 5), RGB(0, 0, 0));
    EXPECT_EQ(s.At(bx + 5, by + 3), kWhite);
    // Collapsed: the plus has its vertical bar.
    m_tree.FindNodeById(a)->Collapse();
    m_tree.PaintTree(s.dc);
    EXPECT_EQ(s.At(bx + 5, by + 3), RGB(0, 0, 0));
    m_tree.FindNodeById(a)->Expand();
    m_tree.PaintTree(s.dc);
    // The child's vertical connector at x L + 12 = 27 is dotted.
    CTreeNode* child = m_tree.FindNodeById(a1);
    const POINT c = Origin(child);
    const COLORREF line = m_tree.GridColor();
    int dots = 0;
    int gaps = 0;
    for (int y = c.y; y < c.y + child->GetRowHeight() / 2; ++y)
        (s.At(c.x + 27, y) == line ? dots : gaps)++;
    EXPECT_GT(dots, 2);
    EXPECT_GE(gaps, dots - 1);
    // Mark boxes: marked child has its tick, the unmarked top node none.
    const int mx = c.x + 15 + 23;
    const int my = c.y + (child->GetRowHeight() - 16) / 2 + 1;
    bool tick = false;
    for (int y = my + 2; y < my + 14; ++y)
        for (int x = mx + 2; x < mx + 14; ++x)
            tick = tick || s.At(x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(tick);
    EXPECT_EQ(s.At(o.x + 23 + 8, o.y + (h - 16) / 2 + 1 + 8), kWhite);
    // Without parent lines the buttons come from cells 2 and 3 (a plain
    // frame) and no dotted line is drawn.
    m_tree.m_drawParentLines = false;
    m_tree.PaintTree(s.dc);
    EXPECT_EQ(s.At(bx, by), RGB(0, 0, 0));
    for (int y = c.y; y < c.y + child->GetRowHeight(); ++y)
        EXPECT_NE(s.At(c.x + 27, y), line);
}

TEST_F(TreeDraw, FirstColumnLimitHidesTheButtonOfDeepNodes)
{
    m_tree.SetColumnWidth(0, 40);
    const int32_t a = Add(m_tree, 0, "a");
    const int32_t b = Add(m_tree, a, "b");
    const int32_t c = Add(m_tree, b, "c");  // depth 3: L = 30
    Add(m_tree, c, "d");
    m_tree.SelectNode(m_tree.FindNodeById(c), false, false, 0);
    m_tree.SelectNode(nullptr, false, false, 0);
    m_tree.FindNodeById(c)->Collapse();
    Surface s(300, 200);
    m_tree.PaintTree(s.dc);
    CTreeNode* nc = m_tree.FindNodeById(c);
    const POINT o = Origin(nc);
    const int32_t h = nc->GetRowHeight();
    // 30 + 17 is not less than 40: no button at x L + 7.
    for (int x = o.x + 37; x < o.x + 48; ++x)
        EXPECT_NE(s.At(x, o.y + (h - 11) / 2 + 1 + 5), RGB(0, 0, 0)) << x;
    // The depth-1 node keeps its button.
    CTreeNode* na = m_tree.FindNodeById(a);
    const POINT oa = Origin(na);
    EXPECT_EQ(s.At(oa.x + 7 + 5, oa.y + (na->GetRowHeight() - 11) / 2 + 1 + 5), RGB(0, 0, 0));
}

TEST_F(TreeDraw, HighlightAlphaOnDarkBackgrounds)
{
    EXPECT_EQ(m_tree.HighlightAlpha(40), 40);
    m_tree.m_colors.SetColor(1, static_cast<CGColorValue>(RGB(245, 245, 240)));  // 730
    EXPECT_EQ(m_tree.HighlightAlpha(40), 20);
    m_tree.m_colors.SetColor(1, static_cast<CGColorValue>(RGB(30, 30, 30)));
    EXPECT_EQ(m_tree.HighlightAlpha(40), 10);
    EXPECT_EQ(m_tree.HighlightAlpha(20), 10);
}

TEST_F(TreeDraw, CurrentNodeHighlightIsTinted)
{
    m_tree.m_colors.SetColor(4, static_cast<CGColorValue>(RGB(0, 0, 255)));
    const int32_t a = Add(m_tree, 0, "a");
    Add(m_tree, 0, "b");
    Surface s(300, 200);
    m_tree.PaintTree(s.dc);
    CTreeNode* node = m_tree.FindNodeById(a);
    RECT r{};
    ASSERT_TRUE(m_tree.GetRowRect(node, &r));
    const COLORREF before = s.At(r.right - 2, r.top + 1);
    m_tree.SelectNode(node, false, false, 0);
    m_tree.PaintTree(s.dc);
    const COLORREF after = s.At(r.right - 2, r.top + 1);
    EXPECT_NE(before, after);
    EXPECT_GT(GetBValue(after), GetRValue(after));
    // HideSelection without the focus: nothing.
    m_tree.m_hideSelection = true;
    m_tree.PaintTree(s.dc);
    EXPECT_EQ(s.At(r.right - 2, r.top + 1), before);
}

TEST_F(TreeDraw, SeparatorRowsDrawALine)
{
    const int32_t a = Add(m_tree, 0, "a");
    const int32_t sep = Add(m_tree, 0, "");
    m_tree.FindNodeById(sep)->SetSeparator(true);
    (void)a;
    Surface s(300, 200);
    m_tree.PaintTree(s.dc);
    CTreeNode* node = m_tree.FindNodeById(sep);
    const POINT o = Origin(node);
    const int y = o.y + node->GetRowHeight() / 2;
    bool line = false;
    for (int x = 20; x < 100; ++x)
        line = line || s.At(x, y) != kWhite;
    EXPECT_TRUE(line);
}

TEST_F(TreeDraw, BringingRowsIntoView)
{
    for (int i = 0; i < 60; ++i)
        Add(m_tree, 0, "row");
    const int32_t h = m_tree.GetRowEntry(1).node->GetRowHeight();
    CTreeNode* row30 = m_tree.GetRowEntry(30).node;
    // Mode 4: the row at the top of the band.
    m_tree.EnsureNodeVisible(row30, 4);
    EXPECT_EQ(m_tree.GetScrollY(), 29 * h);
    EXPECT_EQ(m_tree.IsNodeVisible(row30), 1);
    // Already inside: nothing moves.
    m_tree.EnsureNodeVisible(m_tree.GetRowEntry(31).node, 8);
    EXPECT_EQ(m_tree.GetScrollY(), 29 * h);
    // Mode 8: at the bottom.
    CTreeNode* row50 = m_tree.GetRowEntry(50).node;
    m_tree.EnsureNodeVisible(row50, 8);
    EXPECT_EQ(m_tree.GetScrollY() + 200 - 5, 50 * h + 5);
    // Centre for other modes.
    m_tree.ScrollVertical(SB_TOP, 0);
    m_tree.EnsureNodeVisible(row30, 0);
    EXPECT_EQ(m_tree.GetScrollY(), 29 * h - 100);
    // Partly visible (top inside, bottom out): scrolled until its bottom
    // meets the band's end.
    m_tree.ScrollVertical(SB_TOP, 0);
    const int32_t bandEnd = 200 - 5;
    int32_t partial = 1;
    while (m_tree.GetRowEntry(partial).top + h + 5 <= bandEnd)
        ++partial;
    CTreeNode* cut = m_tree.GetRowEntry(partial).node;
    ASSERT_EQ(m_tree.IsNodeVisible(cut), 2);
    m_tree.EnsureNodeVisible(cut, 4);
    RECT r{};
    m_tree.GetRowRect(cut, &r);
    EXPECT_EQ(r.bottom - m_tree.GetScrollY(), bandEnd);
}

}  // namespace
