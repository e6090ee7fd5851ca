// The windowless items headless: the label's alignment flags, auto size,
// limits and drawing at the text's own size; hiding and showing labels,
// group boxes and pictures, which invalidate their owner only while
// visible.
#include <algorithm>

#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/imagectrl.h"
#include "ui/controls/items/static.h"

#include "tests/ui/framework/wnd_fixture.h"

namespace {

// Fixture for items that live inside a window without having windows of their own. Repaints are
// observed on the owner's update region, which each test finds empty, so anything that later shows
// up there came from the step under test.
class ItemsTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the owner
        // without checking it.
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, 0));
        Settle();
    }
    // Draining comes first because the messages handled there may invalidate the owner again;
    // validating then clears what they left. Call it after each check of the update region, since
    // invalid areas add up until they are validated.
    void Settle()
    {
        DrainQueue();
        ValidateRect(owner.m_hWnd, nullptr);
    }
    // The rectangle is in the owner's client coordinates. FALSE keeps the call from erasing the
    // background, and reading does not validate, so a second call sees the same area.
    RECT Dirty() const
    {
        RECT r{};
        GetUpdateRect(owner.m_hWnd, &r, FALSE);
        return r;
    }
    static bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
    CGWnd owner;
};

TEST_F(ItemsTest, LabelAlignmentsAndSizes)
{
    EXPECT_EQ(CStatic::AlignmentFlags(0), static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    EXPECT_EQ(CStatic::AlignmentFlags(2), static_cast<UINT>(DT_RIGHT | DT_VCENTER | DT_SINGLELINE));
    // Zero flags mean DT_LEFT and DT_TOP on possibly several lines. Code 5 gives this, and so does
    // 42, a code without a layout of its own.
    EXPECT_EQ(CStatic::AlignmentFlags(5), 0u);
    EXPECT_EQ(CStatic::AlignmentFlags(8), static_cast<UINT>(DT_RIGHT | DT_BOTTOM));
    EXPECT_EQ(CStatic::AlignmentFlags(42), 0u);

    CStatic label("Счёт", 10, 20, true, 1, 0, 0, nullptr, &owner);
    const SIZE text = MeasureTextWithFont(&label.m_font.m_logFont, nullptr, "Счёт");
    // Width and height were passed as 0 and AutoSize is not called here: the label has its text's
    // extent straight from construction.
    EXPECT_EQ(label.m_width, text.cx);
    EXPECT_EQ(label.m_height, text.cy);
    // A narrower width wraps the words and grows the height.
    CStatic wrapped("первое второе третье", 0, 0, false, 5, 60, 0, nullptr, nullptr);
    wrapped.m_autoSize = true;
    wrapped.AutoSize();
    // Not an exact 60, because lines break between words and the longest line may be narrower than
    // the limit.
    EXPECT_LE(wrapped.m_width, 60);
    EXPECT_GT(wrapped.m_height, text.cy);

    label.m_limits[4] = 50;   // minimum width
    label.m_limits[2] = 100;  // maximum left
    // The last argument applies the limits: left 150 is cut to 100 and width 10 raised to 50,
    // while height -1 still gives the text's height. With false, below, left stays at 150.
    label.SetRect(150, 5, 10, -1, true);
    EXPECT_EQ(label.m_left, 100);
    EXPECT_EQ(label.m_width, 50);
    EXPECT_EQ(label.m_height, text.cy);
    label.SetRect(150, 5, 10, -1, false);
    EXPECT_EQ(label.m_left, 150);
}

TEST_F(ItemsTest, LabelWithoutASizeDrawsAtTheTextsOwnSize)
{
    CStatic label("Итого", 20, 30, false, 5, 0, 0, nullptr, &owner);
    label.m_colors.SetColor(2, static_cast<CGColorValue>(RGB(0, 0, 0)));
    HDC dc = GetDC(owner.m_hWnd);
    RECT all{0, 0, 300, 200};
    // The client area is made white first, so that every other colour found by the scan is ink of
    // the label.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    label.Draw(dc);
    const SIZE text = MeasureTextWithFont(&label.m_font.m_logFont, dc, "Итого");
    int inside = 0, outside = 0;
    // The scan starts 5 pixels before the label's origin (20, 30) and runs 10 past the text's
    // extent, so that ink spilling over any side is counted as outside.
    for (int y = 25; y < 30 + text.cy + 10; ++y)
        for (int x = 15; x < 20 + text.cx + 10; ++x) {
            const bool dark = GetPixel(dc, x, y) != RGB(255, 255, 255);
            const bool in = x >= 20 && x < 20 + text.cx && y >= 30 && y < 30 + text.cy;
            (in ? inside : outside) += dark ? 1 : 0;
        }
    ReleaseDC(owner.m_hWnd, dc);
    // The label's own width and height are 0, so drawing clipped to them would leave no ink here.
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

TEST_F(ItemsTest, LabelMarginsShrinkTheTextAreaAndGrowTheAutoSize)
{
    const char* words = "первое второе третье";
    CStatic plain(words, 0, 0, false, 5, 0, 0, nullptr, nullptr);
    // The same text without margins is the reference, which keeps the expected sizes independent
    // of the font's metrics.
    plain.AutoSize();
    CStatic label(words, 0, 0, false, 5, 0, 0, nullptr, nullptr);
    label.m_offsetLeft = 7;
    label.m_offsetRight = 3;
    label.m_offsetTop = 4;
    label.m_offsetBottom = 2;
    label.AutoSize();
    // The whole text fits: nothing is wrapped or cut by the margins.
    EXPECT_EQ(label.m_width, plain.m_width + 10);
    // The margins add up per direction: 4 + 2 = 6 to the height here, 7 + 3 = 10 to the width
    // above.
    EXPECT_EQ(label.m_height, plain.m_height + 6);
    CStatic empty("", 0, 0, false, 5, 0, 0, nullptr, nullptr);
    empty.m_offsetLeft = 7;
    empty.m_offsetRight = 3;
    empty.AutoSize();
    // Empty text still counts its side margins, 7 + 3 = 10, and adds no line height of its own.
    EXPECT_EQ(empty.m_width, 10);
    EXPECT_EQ(empty.m_height, 0);

    // Drawn: the text starts at the left and top margins and keeps on one
    // line, as wide as without margins.
    label.m_owner = &owner;
    // The position is set directly in the fields after measuring, so the size found by AutoSize
    // stays as it is.
    label.m_left = 20;
    label.m_top = 30;
    label.m_colors.SetColor(2, static_cast<CGColorValue>(RGB(0, 0, 0)));
    HDC dc = GetDC(owner.m_hWnd);
    RECT all{0, 0, 300, 200};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    label.Draw(dc);
    // The start values lie outside the 300 x 200 area, so the first inked pixel replaces all four.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ReleaseDC(owner.m_hWnd, dc);
    // Left 20 plus margin 7 gives 27, and top 30 plus margin 4 gives 34. On the right, the ink
    // must end before the 3 pixels of the right margin.
    EXPECT_GE(minX, 27);
    EXPECT_GE(minY, 34);
    EXPECT_LT(maxX, 20 + label.m_width - 3);
    EXPECT_LT(maxY, 34 + plain.m_height) << "one line: the text is not wrapped";
}

TEST_F(ItemsTest, HiddenItemsNeitherDrawNorInvalidate)
{
    CStatic label("Метка", 10, 10, false, 1, 80, 20, nullptr, &owner);
    CGroupBox group("Группа", RECT{10, 40, 150, 120}, &owner);
    CImageCtrl* picture = CImageCtrl::Create();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Invalidate(true), 0);  // no owner yet
    picture->m_owner = &owner;
    // The picture covers x 200 to 240 and y 50 to 80, which is where the expected left 200 and
    // bottom 80 of the dirty area come from.
    picture->m_x = 200, picture->m_y = 50, picture->m_width = 40, picture->m_height = 30;

    // Hiding repaints the area the item leaves.
    EXPECT_EQ(SetItemVisible(picture, false), 0);
    RECT dirty = Dirty();
    EXPECT_EQ(dirty.left, 200);
    EXPECT_EQ(dirty.bottom, 80);
    Settle();
    // Showing through SetVisible alone repaints nothing until the caller
    // invalidates it.
    EXPECT_EQ(SetItemVisible(picture, true), 1);
    EXPECT_TRUE(Empty(Dirty()));
    EXPECT_EQ(picture->Invalidate(false), 1);
    EXPECT_FALSE(Empty(Dirty()));
    Settle();

    // SetItemVisible returns the state the item ends up in, 0 for hidden and 1 for shown, not
    // whether the call worked.
    EXPECT_EQ(SetItemVisible(&label, false), 0);
    EXPECT_FALSE(Empty(Dirty()));
    Settle();
    // Changing the text of a hidden label must leave the owner clean, as nothing of it is on the
    // screen.
    label.SetText("Другая");
    EXPECT_TRUE(Empty(Dirty()));
    EXPECT_EQ(SetItemVisible(&group, false), 0);
    EXPECT_FALSE(Empty(Dirty()));
    Settle();
    EXPECT_FALSE(group.Invalidate(false));
    // A null item is accepted and reported as hidden, even when asked to show.
    EXPECT_EQ(SetItemVisible(static_cast<CGroupBox*>(nullptr), true), 0);
    delete picture;
}

}  // namespace
