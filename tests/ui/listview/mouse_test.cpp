// The grid's mouse editing driven by synthetic button and move events on a
// view without a window: selecting by click, Shift and rubber band, moving
// and resizing with the grid, page-break marking, the locked layout of the
// computed report, automatic scrolling and painting a copied style.
#include <gtest/gtest.h>

#include <cstring>

#include "fakeview.h"
#include "platform/window/winuser.h"

namespace {

// 254 pixels per inch: one pixel is ten document units, a grid step ten
// pixels.
struct MouseView : FakeView {
    MouseView()
    {
        Doc().m_zoomX = Doc().m_zoomY = 254;
        a = Add(1000, 1000, 3000, 2000);  // pixels 100,100 - 300,200
        b = Add(4000, 1000, 6000, 2000);  // pixels 400,100 - 600,200
    }
    void Down(int x, int y, UINT flags = 0) { OnLButtonDown(flags | MK_LBUTTON, x, y); }
    void Move(int x, int y, UINT flags = 0) { OnMouseMove(flags | MK_LBUTTON, x, y); }
    void Up(int x, int y, UINT flags = 0) { OnLButtonUp(flags, x, y); }
    void Click(int x, int y, UINT flags = 0)
    {
        Down(x, y, flags);
        Up(x, y, flags);
    }
    bool ShowCellMenu(CellId id) override
    {
        menuFor = id;
        return false;
    }
    CellId a, b;
    CellId menuFor = kNoCell - 1;
};

bool SameRect(const RECT& r, LONG l, LONG t, LONG rr, LONG bb)
{
    return r.left == l && r.top == t && r.right == rr && r.bottom == bb;
}

}  // namespace

TEST(ListViewMouse, HitTestsFindCellsHandlesAndBreaks)
{
    MouseView v;
    EXPECT_EQ(v.HitTestCell(200, 150), v.a);
    EXPECT_EQ(v.HitTestCell(101, 101), v.a);
    EXPECT_EQ(v.HitTestCell(98, 150), v.a);  // the 5x5 probe reaches the edge
    EXPECT_EQ(v.HitTestCell(350, 150), kNoCell);
    EXPECT_EQ(v.FindCellInPage(7, RECT{0, 0, 100000, 100000}), kNoCell);
    // Handles in the order top-left, bottom-left, top-right, bottom-right,
    // top, bottom, left, right.
    const struct {
        int x, y, handle;
    } handles[] = {{101, 101, 0}, {101, 199, 2}, {299, 101, 1}, {299, 199, 3},  {200, 101, 4},
                   {200, 199, 5}, {101, 150, 6}, {299, 150, 7}, {200, 150, -1}, {350, 150, -1}};
    for (const auto& h : handles)
        EXPECT_EQ(v.HitTestCellHandle(v.a, h.x, h.y), h.handle) << h.x << "," << h.y;
    EXPECT_EQ(v.HitTestCellHandle(kNoCell, 101, 101), -1);
    v.Doc().m_pageBreaks.Insert(false, 5000, -1, 0, nullptr, -1, -1, nullptr, "", "");
    EXPECT_EQ(v.HitTestPageBreak(700, 496), 0);   // within half a grid step
    EXPECT_EQ(v.HitTestPageBreak(700, 490), -1);  // a whole step away
    const std::vector<CellId> band = v.CellsInScreenRect(RECT{300, 200, 400, 250});
    EXPECT_EQ(band, (std::vector<CellId>{v.a, v.b}));  // edges touching count
}

TEST(ListViewMouse, ClickSelectsShiftTogglesEmptySpaceClears)
{
    MouseView v;
    v.Click(200, 150);
    EXPECT_EQ(v.GetSelectionCount(), 1);
    EXPECT_EQ(v.GetSelected(0), v.a);
    EXPECT_EQ(v.GetFocusCell(), v.a);
    v.Click(500, 150, MK_SHIFT);
    ASSERT_EQ(v.GetSelectionCount(), 2);
    EXPECT_TRUE(v.IsCellSelected(v.b));
    // A click on a selected cell keeps the selection, so both can be dragged.
    v.Click(200, 150);
    EXPECT_EQ(v.GetSelectionCount(), 2);
    v.Click(500, 150, MK_SHIFT);
    EXPECT_EQ(v.GetSelectionCount(), 1);
    EXPECT_FALSE(v.IsCellSelected(v.b));
    v.Click(700, 500);
    EXPECT_EQ(v.GetSelectionCount(), 0);
    EXPECT_EQ(v.GetFocusCell(), kNoCell);
    EXPECT_FALSE(v.DragState().rubberBand);
}

TEST(ListViewMouse, SmallDragMovesNothingALongerOneSnapsAndUndoes)
{
    MouseView v;
    v.Down(200, 150);
    v.Move(203, 154);
    EXPECT_FALSE(v.DragState().moving);
    v.Up(203, 154);
    EXPECT_TRUE(SameRect(v.Rect(v.a), 1000, 1000, 3000, 2000));
    EXPECT_EQ(v.UndoStack().GetTop(), -1);

    v.Down(200, 150);
    v.Move(207, 150);  // more than five pixels: the move begins at the press point
    EXPECT_TRUE(v.DragState().moving);
    EXPECT_EQ(v.GetTrackCursor(), 30989);
    v.Move(264, 173);
    EXPECT_TRUE(SameRect(v.DragState().shown, 160, 120, 360, 220)) << v.DragState().shown.left;
    v.Up(264, 173);
    EXPECT_TRUE(SameRect(v.Rect(v.a), 1600, 1200, 3600, 2200));
    EXPECT_EQ(v.GetTrackCursor(), -1);
    ASSERT_TRUE(v.Undo());
    EXPECT_TRUE(SameRect(v.Rect(v.a), 1000, 1000, 3000, 2000));
}

TEST(ListViewMouse, MovingPastTheLeftStopsAtZeroKeepingTheLayout)
{
    MouseView v;
    v.Click(200, 150);
    v.Click(500, 150, MK_SHIFT);
    v.Doc().m_pageBreaks.Insert(true, 8000, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.SetPageBreakMarked(0, true);
    v.Down(200, 150);
    v.Move(100, 150);
    v.Move(-250, 150);
    v.Up(-250, 150);
    EXPECT_TRUE(SameRect(v.Rect(v.GetSelected(0)), 0, 1000, 2000, 2000));
    EXPECT_TRUE(SameRect(v.Rect(v.GetSelected(1)), 3000, 1000, 5000, 2000));
    EXPECT_EQ(v.Doc().m_pageBreaks.GetAt(0)->position, 7000);  // moved by the same offset
}

TEST(ListViewMouse, ResizeByAHandleSnapsAndKeepsNearEdges)
{
    MouseView v;
    v.Click(200, 150);
    v.Down(299, 199);  // bottom-right handle
    EXPECT_TRUE(v.DragState().resizing);
    EXPECT_EQ(v.DragState().mode, 3);
    EXPECT_EQ(v.GetTrackCursor(), 30987);
    v.Move(352, 263);
    EXPECT_TRUE(SameRect(v.DragState().shown, 100, 100, 350, 260)) << v.DragState().shown.right;
    v.Up(352, 263);
    EXPECT_TRUE(SameRect(v.Rect(v.GetSelected(0)), 1000, 1000, 3500, 2600));
    EXPECT_EQ(v.UndoStack().GetTop(), 0);
    // A left edge dragged by less than half a grid step stays where it was.
    v.Down(101, 180);
    EXPECT_EQ(v.DragState().mode, 6);
    v.Move(104, 180);
    v.Up(104, 180);
    EXPECT_EQ(v.Rect(v.GetSelected(0)).left, 1000);
    ASSERT_TRUE(v.Undo());
    ASSERT_TRUE(v.Undo());
    EXPECT_TRUE(SameRect(v.Rect(v.a), 1000, 1000, 3000, 2000));
}

TEST(ListViewMouse, RubberBandSelectsCellsAndMarksBreaksInside)
{
    MouseView v;
    v.Doc().m_pageBreaks.Insert(false, 2500, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.Doc().m_pageBreaks.Insert(false, 2600, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.Doc().m_pageBreaks.Insert(true, 7000, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.Down(50, 50);
    EXPECT_TRUE(v.DragState().rubberBand);
    v.Move(350, 300);
    EXPECT_TRUE(v.IsCellSelected(v.a));
    EXPECT_FALSE(v.IsCellSelected(v.b));
    v.Move(650, 300);
    EXPECT_TRUE(v.IsCellSelected(v.b));
    v.Move(350, 300);  // b leaves the band again
    EXPECT_FALSE(v.IsCellSelected(v.b));
    v.Move(650, 300);
    v.Up(650, 300);
    EXPECT_EQ(v.GetSelectionCount(), 2);
    EXPECT_EQ(v.CountMarkedPageBreaks(), 2);
    // Both adjacent marked breaks go with the cells.
    v.DeleteSelection();
    EXPECT_EQ(v.Doc().m_pageBreaks.GetCount(), 1);
    EXPECT_TRUE(v.Doc().m_pageBreaks.GetAt(0)->vertical);
    EXPECT_TRUE(v.GetCell(v.a)->IsEmpty());
    // A band from the origin does not pick up the deleted records.
    v.Down(0, 0);
    v.Move(700, 400);
    v.Up(700, 400);
    EXPECT_EQ(v.GetSelectionCount(), 0);
}

TEST(ListViewMouse, ClickOnABreakMarksItShiftTogglesIt)
{
    MouseView v;
    v.Doc().m_pageBreaks.Insert(false, 5000, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.Click(200, 150);
    v.Click(700, 500);
    EXPECT_TRUE(v.Doc().m_pageBreaks.GetAt(0)->marked);
    EXPECT_EQ(v.GetSelectionCount(), 0);
    // Dragging a marked break moves it along y.
    v.Down(700, 500);
    v.Move(700, 530);
    v.Move(700, 540);
    v.Up(700, 540);
    EXPECT_EQ(v.Doc().m_pageBreaks.GetAt(0)->position, 5400);
    v.Click(700, 540, MK_SHIFT);
    EXPECT_FALSE(v.Doc().m_pageBreaks.GetAt(0)->marked);
}

TEST(ListViewMouse, LockedLayoutSelectsButNeverMoves)
{
    MouseView v;
    v.SetLockedLayout(true);
    v.Down(200, 150);
    EXPECT_TRUE(v.DragState().rubberBand);
    EXPECT_FALSE(v.DragState().movePending);
    EXPECT_FALSE(v.DragState().frameShown);
    v.Move(450, 170);
    v.Up(450, 170);
    EXPECT_TRUE(SameRect(v.Rect(v.a), 1000, 1000, 3000, 2000));
    EXPECT_EQ(v.GetSelectionCount(), 2);  // counted during the band, listed at its end
    // No resize on a handle of a selected cell either.
    v.Down(299, 199);
    EXPECT_FALSE(v.DragState().resizing);
    v.Up(299, 199);
}

TEST(ListViewMouse, AutoScrollTakesOneTwoOrThreeSteps)
{
    MouseView v;
    v.Add(200000, 200000, 201000, 201000);
    v.RecalcExtents();
    const struct {
        int x, steps;
    } cases[] = {{795, 1}, {805, 2}, {820, 3}};
    for (const auto& c : cases) {
        v.m_scrollX = 0;
        v.Down(700, 500);
        v.Move(c.x, 300);
        EXPECT_EQ(v.m_scrollX, c.steps * CCListView::kScrollStep) << c.x;
        EXPECT_EQ(v.m_scrollY, 0);
        v.Up(c.x, 300);
    }
    // Resizing never scrolls.
    v.m_scrollX = 0;
    v.Click(200, 150);
    v.Down(299, 199);
    v.Move(820, 199);
    EXPECT_EQ(v.m_scrollX, 0);
    v.Up(820, 199);
}

TEST(ListViewMouse, RightClickSelectsTheCellForItsMenu)
{
    MouseView v;
    v.Click(500, 150);
    v.OnRButtonDown(0, 200, 150);
    EXPECT_EQ(v.menuFor, v.a);
    EXPECT_EQ(v.GetSelectionCount(), 1);
    EXPECT_EQ(v.GetFocusCell(), v.a);
    v.OnRButtonDown(0, 700, 500);
    EXPECT_EQ(v.GetSelectionCount(), 0);
    EXPECT_EQ(v.GetFocusCell(), kNoCell);
}

TEST(ListViewMouse, CopiedStyleIsPaintedOntoTheClickedCell)
{
    MouseView v;
    CGFontInfo font;
    font.Set("Arial", 14, true, false, false, false, 204);
    v.SetCellFont(v.a, font);
    v.SetCellColor(v.a, 5, RGB(200, 0, 0));
    v.SetCellColor(v.a, 4, RGB(0, 0, 200));
    v.SetCellBorderStyle(v.a, 2, 3);
    v.SetCellAlignment(v.a, 5);
    v.SetCellFormatIndex(v.b, 3);
    v.SetCellColor(v.b, 4, RGB(1, 2, 3));

    const std::string block = v.BuildStyleClipBlock(v.a);
    ASSERT_EQ(block.size(), 116u);
    auto at = [&](size_t offset) {
        uint32_t v;
        std::memcpy(&v, block.data() + offset, 4);
        return v;
    };
    EXPECT_EQ(at(0), 0u);                              // data format
    EXPECT_EQ(at(20), RGB(200, 0, 0));                 // text colour
    EXPECT_EQ(at(24), RGB(0, 0, 200));                 // background
    EXPECT_EQ(at(28 + 2 * 4), 3u);                     // border style of side 2
    EXPECT_EQ(at(44), 5u);                             // alignment
    EXPECT_EQ(block.compare(48 + 28, 5, "Arial"), 0);  // LOGFONTA face name
    EXPECT_EQ(at(108), 14u);                           // points
    EXPECT_EQ(at(112), 100u);                          // scale

    v.Click(200, 150);
    v.CopyStyle();
    ASSERT_TRUE(v.IsStylePasteMode());
    v.Click(500, 150);
    EXPECT_FALSE(v.IsStylePasteMode());
    EXPECT_EQ(v.GetCellAlignment(v.b), 5);
    EXPECT_EQ(v.GetCellBorderStyle(v.b, 2), 3);
    EXPECT_EQ(v.GetCellFontIndex(v.b), v.GetCellFontIndex(v.a));
    const CCell* target = v.GetCell(v.b);
    EXPECT_EQ(v.Doc().m_colors[target->GetColorIndex(5)].color, RGB(200, 0, 0));
    EXPECT_EQ(v.Doc().m_colors[target->GetColorIndex(4)].color, RGB(0, 0, 200));
    EXPECT_EQ(v.GetCellFormatIndex(v.b), 0);  // a's 0 fits the grid's 0 formats

    // A copied cell without background leaves the target without one; a
    // format number beyond the grid's formats is not applied.
    std::string none = block;
    std::memset(&none[24], 0xFF, 4);
    none[0] = 9;
    v.SetCellFormatIndex(v.b, 3);
    ASSERT_TRUE(v.ApplyStyleClipBlock(reinterpret_cast<const uint8_t*>(none.data()), none.size(), v.b));
    EXPECT_EQ(v.GetCell(v.b)->GetColorIndex(4), CCListView::kNoColor);
    EXPECT_EQ(v.GetCellFormatIndex(v.b), 3);
    EXPECT_FALSE(v.ApplyStyleClipBlock(reinterpret_cast<const uint8_t*>(none.data()), 100, v.b));
}
