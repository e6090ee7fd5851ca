// Measuring, the scroll layout and painting on an off-screen surface, with
// pixel probes: lines, buttons, mark boxes, the first-column limit,
// separators, highlight alphas and bringing rows into view.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dib_image.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/scrollinfo.h"
#include "tree_testing.h"
#include "ui/framework/imagelist.h"

namespace {

using treetest::Add;

// A memory DC over a bitmap of the tree's client size.
struct Surface {
    Surface(int width, int height)
    {
        screen = CreateScreenDC();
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

TEST_F(TreeDraw, TheTextRectangleHoldsTheTextItWasMeasuredFor)
{
    // The editor and the tips stand on the text rectangle: in an auto-width
    // first column it starts after the first-cell offset and holds the text,
    // at any depth and with mark boxes.
    const int32_t a = Add(m_tree, 0, "Молочные продукты");
    const int32_t b = Add(m_tree, a, "Сыры твёрдые");
    m_tree.ExpandNode(m_tree.FindNodeById(a));
    for (bool marks : {false, true}) {
        m_tree.m_mark = marks;
        for (int32_t id : {a, b}) {
            CTreeNode* node = m_tree.FindNodeById(id);
            node->RecalcExtent(true, true);
            const CTreeNodeItem* item = node->FindItem(0);
            EXPECT_EQ(item->textRect.left, m_tree.FirstCellOffset(node->GetDepth()) + 3) << id << marks;
            // The cell's full width after the offset (no borders: content
            // + 6 - 2), one pixel short of the text at most.
            EXPECT_EQ(item->textRect.right, m_tree.FirstCellOffset(node->GetDepth()) + node->GetWidth() - 2)
                << id << marks;
            EXPECT_GE(item->textRect.right - item->textRect.left, item->textWidth - 1) << id << marks;
        }
    }
    // A fixed first column is narrowed by the offset.
    m_tree.m_mark = false;
    m_tree.SetColumnWidth(0, 120);
    CTreeNode* deep = m_tree.FindNodeById(b);
    deep->RecalcExtent(true, true);
    EXPECT_EQ(deep->FindItem(0)->textRect.right, 120 - 2);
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

TEST_F(TreeDraw, LineSelectBlendsAGradientOverTheWholeLine)
{
    m_tree.m_colors.SetColor(4, static_cast<CGColorValue>(RGB(0, 0, 255)));
    const int32_t a = Add(m_tree, 0, "a");
    Add(m_tree, 0, "b");
    CTreeNode* node = m_tree.FindNodeById(a);
    m_tree.SelectNode(node, false, false, 0);
    RECT r{};
    ASSERT_TRUE(m_tree.GetRowRect(node, &r));
    const int mid = (r.top + r.bottom) / 2;
    Surface s(300, 200);
    // Without LineSelect the band left of the row and past its text stays
    // white.
    m_tree.PaintTree(s.dc);
    EXPECT_EQ(s.At(8, mid), kWhite);
    EXPECT_EQ(s.At(250, mid), kWhite);
    m_tree.m_lineSelect = true;
    m_tree.PaintTree(s.dc);
    // From x 5 to the client width - 5, tinted blue at alpha 30 over
    // white: red and green keep about 225 of 255.
    for (int x : {6, 150, 293}) {
        const COLORREF c = s.At(x, mid);
        EXPECT_EQ(GetBValue(c), 255) << x;
        EXPECT_GE(GetRValue(c), 220) << x;
        EXPECT_LE(GetRValue(c), 232) << x;
    }
    EXPECT_EQ(s.At(3, mid), kWhite);
    EXPECT_EQ(s.At(297, mid), kWhite);
    // The gradient: lighter at the top of the row than at its bottom.
    const COLORREF top = s.At(150, r.top + 2);
    const COLORREF bottom = s.At(150, r.bottom - 2);
    EXPECT_GT(GetRValue(top), GetRValue(bottom));
    // The frame (alpha 255 before the blend) darkens the edge more than the
    // fill.
    EXPECT_LT(GetRValue(s.At(150, r.top)), GetRValue(s.At(150, r.top + 2)));
    // On a dark window the highlight is fainter (alpha 10).
    m_tree.m_colors.SetColor(1, static_cast<CGColorValue>(RGB(40, 40, 40)));
    m_tree.PaintTree(s.dc);
    const COLORREF dark = s.At(150, mid);
    EXPECT_LE(GetBValue(dark), 40 + (255 - 40) * 12 / 255);
    EXPECT_GT(GetBValue(dark), 40);
}

// A 17 x 17 image with its alpha: a green ground (the first pixel) with
// alpha 0 around a red opaque square, and a white stripe.
std::vector<uint8_t> KeyedImage()
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 17;
    header.biHeight = 17;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::vector<uint8_t> out(sizeof header + 17 * 17 * 4);
    std::memcpy(out.data(), &header, sizeof header);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            uint8_t* p = out.data() + sizeof header + static_cast<size_t>((16 - y) * 17 + x) * 4;
            const bool square = x >= 5 && x < 12 && y >= 5 && y < 12;
            const bool stripe = y == 1;
            p[0] = stripe ? 255 : 0;            // blue
            p[1] = square ? 0 : 255;            // green
            p[2] = square || stripe ? 255 : 0;  // red
            p[3] = square || stripe ? 255 : 0;  // alpha
        }
    return out;
}

TEST_F(TreeDraw, NodeImagesAreKeyedByTheTransparentColour)
{
    m_tree.DefaultFormat().Colors().SetColor(1, static_cast<CGColorValue>(RGB(200, 200, 200)));
    CGImageList images;
    const std::vector<uint8_t> dib = KeyedImage();
    // Added as a DIB strip, which keeps the alpha bytes.
    ASSERT_TRUE(images.AddDibStrip(dib.data(), dib.size(), "keyed", true, 17, 17));
    m_tree.m_imageList = &images;
    m_tree.m_imageSet = images.GetStrip(0)->id;
    m_tree.SetColumnWidth(0, 200);
    const int32_t a = Add(m_tree, 0, "a");
    CTreeNode* node = m_tree.FindNodeById(a);
    const int32_t chosen[5] = {0, 0, 0, 0, 0};
    node->SetItemImages(0, chosen);
    const COLORREF grey = RGB(200, 200, 200), green = RGB(0, 255, 0), red = RGB(255, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    struct Case {
        int32_t key;
        COLORREF ground, square, stripe;
    };
    const Case cases[] = {
        {-2, grey, red, white},                                      // the first pixel's colour (the default)
        {-1, green, red, grey},                                      // white
        {static_cast<int32_t>(RGB(255, 0, 0)), green, grey, white},  // a colour
        {-3, grey, red, white},                                      // the alpha channel
    };
    for (const Case& c : cases) {
        m_tree.m_imageTransparency = c.key;
        Surface s(300, 200);
        m_tree.PaintTree(s.dc);
        const RECT image = node->FindItem(0)->imageRect;
        ASSERT_EQ(image.right - image.left, 17);
        const POINT o = Origin(node);
        const int x = o.x + image.left;
        const int y = o.y + image.top;
        EXPECT_EQ(s.At(x + 1, y + 15), c.ground) << c.key;
        EXPECT_EQ(s.At(x + 8, y + 8), c.square) << c.key;
        EXPECT_EQ(s.At(x + 8, y + 1), c.stripe) << c.key;
    }
    // An image the set does not have is not drawn and takes no room.
    const int32_t missing[5] = {4, 4, 4, 4, 4};
    node->SetItemImages(0, missing);
    Surface s(300, 200);
    m_tree.PaintTree(s.dc);
    EXPECT_EQ(node->FindItem(0)->imageRect.right, 0);
    // The size comes from the list: a set of 9 x 9 images.
    const std::vector<uint8_t> small = Dib24(
        9, 9, [](int, int) { return RGB(255, 0, 0); }, false);
    ASSERT_TRUE(images.AddDibStrip(small.data(), small.size(), "small", true, 9, 9));
    m_tree.m_imageSet = images.GetStrip(1)->id;
    m_tree.m_imageTransparency = -1;
    node->SetItemImages(0, chosen);
    m_tree.PaintTree(s.dc);
    const RECT placed = node->FindItem(0)->imageRect;
    EXPECT_EQ(placed.right - placed.left, 9);
    EXPECT_EQ(placed.bottom - placed.top, 9);
    EXPECT_EQ(s.At(Origin(node).x + placed.left + 4, Origin(node).y + placed.top + 4), RGB(255, 0, 0));
    m_tree.m_imageList = nullptr;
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
