// Undo and redo of whole-document snapshots, and the selection commands
// that editing pushes them for.
#include <gtest/gtest.h>

#include "fakeview.h"

namespace {

// Deleting a cell leaves its slot in the page as an empty cell, so m_count alone would overstate
// the total. Only slots whose IsEmpty() is false are counted, over all pages.
int32_t LiveCells(const CCListView& v)
{
    int32_t n = 0;
    for (int32_t p = 0; p < v.GetPageCount(); ++p)
        for (int32_t i = 0; i < v.GetPage(p)->m_count; ++i)
            n += v.GetPage(p)->m_cells[i].IsEmpty() ? 0 : 1;
    return n;
}

}  // namespace

TEST(ListViewUndo, UndoRedoExchangeStates)
{
    FakeView v;
    const CellId a = v.Add(0, 0, 100, 100);
    v.Doc().m_pageBreaks.Insert(false, 5000, -1, 0, nullptr, -1, -1, nullptr, "", "");
    LVSection s;
    MakeSection(s, 1000, kSectionPlain, "Шапка");
    v.AddSection(s, false);
    // Cleared before the push so that the snapshot holds an unmodified document. Undo must then
    // bring the flag back to false, and Redo to true.
    v.SetModified(false);
    EXPECT_FALSE(v.Undo());  // empty stack
    ASSERT_TRUE(v.PushUndo());
    EXPECT_FALSE(v.Redo());  // nothing undone yet
    v.Add(200, 0, 300, 100);
    v.DeleteCell(a);
    v.Doc().m_pageBreaks.Insert(true, 300, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.DeleteSection(false, 0);
    ASSERT_TRUE(v.Undo());
    // Both states hold one live cell: here it is a, and after the Redo it is the cell added at
    // 200. The count cannot tell them apart, so the IsEmpty checks on a do.
    EXPECT_EQ(LiveCells(v), 1);
    EXPECT_FALSE(v.GetCell(a)->IsEmpty());
    EXPECT_EQ(v.Doc().m_pageBreaks.GetCount(), 1);
    ASSERT_EQ(v.GetSectionCount(false), 1);
    EXPECT_EQ(std::string(*v.GetSection(false, 0)->Text(1)), "Шапка");
    EXPECT_FALSE(v.IsModified());
    ASSERT_TRUE(v.Redo());
    EXPECT_EQ(LiveCells(v), 1);
    EXPECT_TRUE(v.GetCell(a)->IsEmpty());
    EXPECT_EQ(v.Doc().m_pageBreaks.GetCount(), 2);
    EXPECT_EQ(v.GetSectionCount(false), 0);
    EXPECT_TRUE(v.IsModified());
}

TEST(ListViewUndo, PushDiscardsTheRedoSide)
{
    FakeView v;
    // Each push comes before its Add, so the three snapshots hold 0, 1 and 2 cells.
    for (int i = 0; i < 3; ++i) {
        v.PushUndo();
        v.Add(i * 200, 0, i * 200 + 100, 100);
    }
    EXPECT_TRUE(v.Undo());
    EXPECT_TRUE(v.Undo());
    EXPECT_EQ(LiveCells(v), 1);
    // Undo keeps its entries on the stack for Redo; going from 3 cells to 1 leaves the count at 3.
    EXPECT_EQ(v.UndoStack().GetCount(), 3);
    v.PushUndo();
    // One entry lies before the current position. The push drops the two undone ones and adds its
    // own, which makes 2.
    EXPECT_EQ(v.UndoStack().GetCount(), 2);
    EXPECT_FALSE(v.Redo());
}

TEST(ListViewUndo, FailedCaptureIsNeverRestored)
{
    FakeView v;
    v.Add(0, 0, 100, 100);
    v.Add(200, 0, 300, 100);
    ASSERT_TRUE(v.PushUndo());  // two cells
    v.Add(400, 0, 500, 100);
    // The forced failure lasts for one capture only; the second Undo below succeeds without any
    // reset.
    LVUndoStack::FailNextCaptureForTesting();
    EXPECT_FALSE(v.PushUndo());  // three cells: not kept
    EXPECT_EQ(v.UndoStack().GetCount(), 1);
    v.Add(600, 0, 700, 100);
    // Undo cannot capture the current state: it refuses and changes nothing.
    LVUndoStack::FailNextCaptureForTesting();
    EXPECT_FALSE(v.Undo());
    EXPECT_EQ(LiveCells(v), 4);
    // A whole snapshot is still there and restores both cells.
    ASSERT_TRUE(v.Undo());
    // The three-cell state was never stored, so one Undo goes from four cells straight to two.
    EXPECT_EQ(LiveCells(v), 2);
    ASSERT_TRUE(v.Redo());
    EXPECT_EQ(LiveCells(v), 4);
}

TEST(ListViewUndo, UndoAfterFontChangeGivesTheOldIndex)
{
    FakeView v;
    const CellId a = v.Add(0, 0, 100, 100);
    v.PushUndo();
    CGFontInfo font;
    font.Set("Arial", 14, true, false, false, false, -1);
    v.SetCellFont(a, font);
    EXPECT_EQ(v.GetCellFontIndex(a), 1);
    v.Undo();
    EXPECT_EQ(v.GetCellFontIndex(a), 0);
    // The entry keeps its count though the cell is back on index 0, so after an Undo the count may
    // exceed the real number of users.
    EXPECT_EQ(v.Doc().m_fonts[1].count, 1);  // the table is not rolled back
}

TEST(ListViewSelection, AlignEqualizeColourAndDelete)
{
    FakeView v;
    const CellId a = v.Add(1000, 1000, 2000, 1500);
    const CellId b = v.Add(3000, 2000, 3500, 3000);
    const CellId c = v.Add(500, 4000, 900, 4200);
    for (CellId id : {a, b, c})
        v.SelectCell(id, false, true);
    // Each expected value is the outermost edge among the cells: left 500 and bottom 4200 come
    // from c, right 3500 from b, top 1000 from a.
    struct Case {
        int type;
        LONG RECT::*edge;
        int32_t value;
    } cases[] = {{1, &RECT::left, 500}, {2, &RECT::right, 3500}, {3, &RECT::top, 1000}, {4, &RECT::bottom, 4200}};
    for (const Case& k : cases) {
        // Push and Undo give each case the original rectangles; otherwise one alignment would
        // shift the edges that the next is measured from.
        v.PushUndo();
        v.AlignSelectedCells(k.type);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v.Rect(v.GetSelected(i)).*k.edge, k.value) << k.type << " " << i;
        v.Undo();
    }
    v.AlignSelectedCells(5);  // vertical centres to the first cell's (1250)
    for (int i = 0; i < 3; ++i) {
        const RECT r = v.Rect(v.GetSelected(i));
        EXPECT_EQ(r.top + (r.bottom - r.top) / 2, 1250);
    }
    // Width and height both grow to the largest in the selection: the width 1000 of a and the
    // height 1000 of b.
    v.EqualizeSelectedCells(9);
    for (int i = 0; i < 3; ++i) {
        const RECT r = v.Rect(v.GetSelected(i));
        EXPECT_EQ(r.right - r.left, 1000);
        EXPECT_EQ(r.bottom - r.top, 1000);
    }
    v.ColorSelection(13, RGB(200, 0, 0));
    // The cells share one colour table entry and store its index; its count rises by one for each
    // of the three.
    EXPECT_EQ(v.Doc().m_colors[1].count, 3);
    EXPECT_EQ(v.GetCell(v.GetSelected(2))->GetColorIndex(4), 1);

    // An invalid id in the list ends the command at once.
    const RECT before = v.Rect(v.GetSelected(0));
    v.DeleteCell(v.GetSelected(1));
    v.AddToSelectionList(MakeCellId(9, 9));
    v.AlignSelectedCells(1);
    // The first selected cell comes before the bad id in the list, yet it has not moved either.
    EXPECT_EQ(v.Rect(v.GetSelected(0)).left, before.left);

    v.Doc().m_pageBreaks.Insert(false, 100, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.Doc().m_pageBreaks.Insert(false, 200, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.Doc().m_pageBreaks.Insert(false, 300, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.SetPageBreakMarked(0, true);
    v.SetPageBreakMarked(1, true);
    EXPECT_EQ(v.CountMarkedPageBreaks(), 2);
    // Removes marked page breaks along with the selected cells, even after a bad id was put in the
    // list. The unmarked break at 300 moves down to index 0.
    v.DeleteSelection();
    EXPECT_EQ(v.GetSelectionCount(), 0);
    EXPECT_EQ(v.Doc().m_pageBreaks.GetCount(), 1);
    EXPECT_EQ(v.Doc().m_pageBreaks.GetAt(0)->position, 300);
    EXPECT_EQ(LiveCells(v), 0);
}

TEST(ListViewSelection, ClearSelectionKeepsOneEntry)
{
    FakeView v;
    const CellId a = v.Add(0, 0, 100, 100), b = v.Add(200, 0, 300, 100);
    v.SelectCell(a, false, true);
    v.SelectCell(b, false, true);
    // Selecting a cell that is already selected adds no second entry.
    v.SelectCell(b, false, true);
    EXPECT_EQ(v.GetSelectionCount(), 2);
    v.ClearSelection(b);
    EXPECT_EQ(v.GetSelectionCount(), 1);
    EXPECT_EQ(v.GetSelected(0), b);
    EXPECT_FALSE(v.IsCellSelected(a));
    v.DeselectCell(b, false);
    EXPECT_EQ(v.GetSelectionCount(), 0);
    // An id that names no cell is not stored as the focus.
    v.SetFocusCell(MakeCellId(4, 4));
    EXPECT_EQ(v.GetFocusCell(), kNoCell);
    // Focus does not depend on selection: a was deselected above.
    v.SetFocusCell(a);
    EXPECT_EQ(v.GetFocusCell(), a);
}
