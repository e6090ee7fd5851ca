// The grid's document model and geometry: reset, pages and cell slots,
// page breaks, paper, coordinates with section strips, snapping, tiles,
// scroll bars and zoom.
#include <gtest/gtest.h>

#include "fakeview.h"

// Checks the grid's model and geometry through FakeView, a view whose client size, scroll bars and
// ruler messages are plain fields a test can set or read. Lengths are hundredths of a millimetre,
// 2540 to the inch, and become pixels through m_zoomX and m_zoomY. Cells live in slots of page
// tiles, and a cell id joins a page number and a slot index. Tests that set view fields directly
// then call the matching recalculation, such as UpdateScrollBars, before they read results.
// Expected values are mostly worked out from paper, margins, grid step and zoom.
TEST(ListViewModel, NewGridHasDefaults)
{
    FakeView v;
    EXPECT_EQ(v.Doc().m_fontCount, 1);
    EXPECT_EQ(v.Doc().m_colorCount, 1);
    EXPECT_EQ(v.Doc().m_colors[0].color, RGB(0, 0, 0));
    EXPECT_EQ(v.GetPageCount(), 0);
    EXPECT_EQ(v.GetSelectionCount(), 0);
    EXPECT_EQ(v.GetFocusCell(), kNoCell);
    EXPECT_EQ(v.Doc().m_page.paperWidth, 21000);
    EXPECT_EQ(v.Doc().m_page.paperHeight, 29700);
    EXPECT_EQ(v.Doc().m_page.margins[0], 2000);
    EXPECT_EQ(v.Doc().m_page.margins[1], 2500);
    EXPECT_EQ(v.Doc().m_page.margins[2], 2000);
    EXPECT_EQ(v.Doc().m_page.margins[3], 2500);
    EXPECT_EQ(v.Doc().m_metric, 1);
    EXPECT_EQ(v.Doc().m_stripHeight, 381);
    EXPECT_EQ(v.Doc().m_zoomX, 120);
    EXPECT_EQ(v.Doc().m_zoomY, 120);
    // The tile that holds cells is not the paper less its margins: that is 21000 - 2 * 2000 =
    // 17000 by 29700 - 2 * 2500 = 24700, the size the scroll and zoom tests use.
    EXPECT_EQ(v.GetPrintableSize().cx, 26000);
    EXPECT_EQ(v.GetPrintableSize().cy, 25000);
    // A reset that does not clear all adds the default entries once more.
    v.ResetDocument(false, false);
    EXPECT_EQ(v.Doc().m_fontCount, 2);
    v.ResetDocument(true, false);
    EXPECT_EQ(v.Doc().m_fontCount, 1);
    // A light reset keeps the settings and only renews the pool and focus.
    v.Doc().m_gridStep = 50;
    v.ResetDocument(false, true);
    EXPECT_EQ(v.Doc().m_gridStep, 50);
}

TEST(ListViewModel, PageReusesEmptySlots)
{
    CLVPage page;
    RECT r{100, 100, 200, 200};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(page.TakeFreeCell(), i);
        page.m_cells[i].SetRect(&r);
    }
    // With false the slot is only emptied: the count stays 5, other cells keep their indexes, and
    // the next request gets slot 2 instead of a sixth.
    page.RemoveCell(2, false);
    EXPECT_EQ(page.m_count, 5);
    EXPECT_EQ(page.TakeFreeCell(), 2);
    EXPECT_EQ(page.m_capacity, 101);
    page.m_cells[2].SetRect(&r);
    // With true the count drops and the record freed is the last one, so a cell index held from
    // before may no longer name the same cell.
    page.RemoveCell(0, true);
    EXPECT_EQ(page.m_count, 4);
    EXPECT_FALSE(page.m_cells[3].IsEmpty());
    EXPECT_TRUE(page.m_cells[4].IsEmpty());  // the freed last record
}

TEST(ListViewModel, PageBreakOrderAndReadsOutsideTheList)
{
    LVPageBreakList list;
    list.Insert(false, 500, -1, 0, nullptr, -1, -1, nullptr, "", "");
    list.Insert(true, 300, -1, 0, nullptr, -1, -1, nullptr, "", "");
    list.Insert(false, 200, -1, 0, nullptr, -1, -1, nullptr, "", "");
    list.Insert(false, 600, -1, 0, nullptr, -1, -1, nullptr, "", "");
    // Order holds within one direction only: 200 goes in front of 500, the first horizontal break
    // beyond it, while the vertical 300 stays behind 500 because the two are not compared.
    const struct {
        int vertical, position;
    } expected[] = {{0, 200}, {0, 500}, {1, 300}, {0, 600}};
    ASSERT_EQ(list.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.GetAt(i)->vertical, expected[i].vertical) << i;
        EXPECT_EQ(list.GetAt(i)->position, expected[i].position) << i;
        EXPECT_EQ(list.GetAt(i)->paperType, -1);
    }
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(4), nullptr);
    // A vertical break is compared with x and a horizontal one with y; both probes lie 10 units
    // off, inside the tolerance of 20.
    EXPECT_EQ(list.HitTest(310, 0, 20, 20), 2);  // vertical at 300
    EXPECT_EQ(list.HitTest(0, 490, 20, 20), 1);  // horizontal at 500
    EXPECT_EQ(list.HitTest(1000, 1000, 5, 5), -1);
    // An index past the end is ignored, so the count stays 4.
    list.RemoveAt(9);
    EXPECT_EQ(list.GetCount(), 4);
    list.RemoveAt(0);
    EXPECT_EQ(list.GetAt(0)->position, 500);
}

TEST(ListViewModel, PaperTable)
{
    const int codes[] = {9, 8, 11, 70, 13, 37, 20, 18, 1, 5, 7, 0};
    for (int type = 0; type < 12; ++type)
        EXPECT_EQ(PaperTypeToDmPaper(type), codes[type]) << type;
    // Types run from 0 to 11. Type 11 has code 0, which a type out of range also gets, and unknown
    // codes such as 999 map back to 11.
    EXPECT_EQ(PaperTypeToDmPaper(12), 0);
    EXPECT_EQ(DmPaperToPaperType(8), 1);
    EXPECT_EQ(DmPaperToPaperType(5), 9);
    EXPECT_EQ(DmPaperToPaperType(999), 11);
    EXPECT_EQ(PaperInfo(1).width, 29700);
    EXPECT_EQ(PaperInfo(1).height, 42000);
}

TEST(ListViewModel, InvalidCellIdsChangeAndReadNothing)
{
    FakeView v;
    const CellId id = v.Add(0, 0, 1000, 500);
    ASSERT_TRUE(v.IsValidCell(id));
    // In turn: the no-cell id, a slot index of 0xFFFF, a page that does not exist, the slot just
    // past the only cell, and a page number far out of range.
    const CellId bad[] = {kNoCell, MakeCellId(0, 0xFFFF), MakeCellId(1, 0), MakeCellId(0, 1), MakeCellId(0x7FFF, 3)};
    for (CellId b : bad) {
        EXPECT_FALSE(v.IsValidCell(b));
        v.SetCellText(b, "x", false);
        v.SetCellColor(b, 4, RGB(1, 2, 3));
        v.SetCellAlignment(b, 2);
        v.DeleteCell(b);
        CellId moved = b;
        // The id goes in by pointer because a new rectangle can give the cell another id; a bad id
        // must come back unchanged.
        v.SetCellRect(&moved, RECT{0, 0, 10, 10}, false);
        EXPECT_EQ(moved, b);
        EXPECT_EQ(v.MoveCellToPage(b, 0), b);
        EXPECT_EQ(v.GetCellValueNode(b), nullptr);
        // Index 0 is also the default font's entry, so this result alone does not tell a bad id
        // from a cell with the default font.
        EXPECT_EQ(v.GetCellFontIndex(b), 0);
        RECT out{7, 7, 7, 7};
        EXPECT_FALSE(v.GetCellDocRect(b, &out));
        EXPECT_EQ(out.left, 7);
    }
    // The colour set on bad ids must not leave an entry in the table, so the id has to be checked
    // before the colour is added.
    EXPECT_EQ(v.Doc().m_colorCount, 1);
    EXPECT_EQ(v.GetPage(0)->m_count, 1);
    EXPECT_EQ(v.AllocCell(5), 0xFFFF);
}

TEST(ListViewModel, CoordinatesWithSectionStrips)
{
    FakeView v;
    // No sections: a plain scale and its inverse.
    EXPECT_EQ(v.DocToViewX(2540), 120);
    EXPECT_EQ(v.ViewToDocX(120), 2540);
    v.m_scrollX = 254;
    // Scrolling is subtracted in document units before scaling: (2540 - 254) * 120 / 2540 = 108.
    EXPECT_EQ(v.DocToViewX(2540), 108);
    v.m_scrollX = 0;

    LVSection a, b;
    MakeSection(a, 1000);
    MakeSection(b, 2000);
    ASSERT_TRUE(v.AddSection(a, true));
    ASSERT_TRUE(v.AddSection(b, true));
    v.RecalcSectionPixels();
    // 1000 lies past the first band: one strip; end-inclusive: none.
    EXPECT_EQ(v.DocToViewX(1000), MulDiv(1000 + 381, 120, 2540));
    // As a right or bottom edge, 1000 still belongs to the first band and gives pixel 47; as a
    // starting point it opens the second band, behind the strip, at pixel 65.
    EXPECT_EQ(v.DocToViewX(1000, true), MulDiv(1000, 120, 2540));
    EXPECT_EQ(v.DocToViewX(500), MulDiv(500, 120, 2540));
    // A click inside the first strip goes back to the end of the band.
    const int32_t band = MulDiv(1000, 120, 2540), strip = MulDiv(381, 120, 2540);
    // The band is 47 pixels and the strip 18, so pixel 56 is held to 47 and yields 995, not 1000,
    // because the band's end was rounded to whole pixels.
    EXPECT_EQ(v.ViewToDocX(band + strip / 2), MulDiv(band, 2540, 120));
    // One pixel covers about 21 units at this zoom, so a round trip can miss by about that much.
    EXPECT_NEAR(v.ViewToDocX(v.DocToViewX(2000)), 2000, 25);
    RECT r{1500, 0, 1600, 10};
    // The high word is the section along x, counted from 0; the low word is the one along y,
    // 0xFFFF here as no such section was added.
    EXPECT_EQ(static_cast<uint32_t>(v.GetSectionsAt(r)) >> 16, 1u);
    EXPECT_EQ(v.GetSectionsAt(r) & 0xFFFF, 0xFFFF);
}

TEST(ListViewModel, SnapToGrid)
{
    FakeView v;
    // The step is 100 and an exact half rounds down: 150 gives 100, 151 gives 200.
    const int cases[][2] = {{149, 100}, {150, 100}, {151, 200}, {0, 0}, {250, 200}, {251, 300}};
    for (auto& c : cases)
        EXPECT_EQ(v.SnapToGrid(c[0]), c[1]) << c[0];
    // The corner and the size snap separately: left 149 becomes 100 and width 249 becomes 200, so
    // right is 300, although 398 snapped by itself would be 400.
    RECT r{149, 151, 149 + 249, 151 + 251};
    EXPECT_EQ(v.SnapRectToGrid(&r), 500);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 300);
    // A step of 0 turns snapping off, and values pass through unchanged.
    v.Doc().m_gridStep = 0;
    EXPECT_EQ(v.SnapToGrid(149), 149);
    EXPECT_EQ(v.SnapRectToGrid(&r), 0);
}

TEST(ListViewModel, TilesAndNeighbours)
{
    FakeView v;
    RECT wide{100, 100, 40100, 200};
    const int32_t page = v.FindOrAddPage(&wide);
    EXPECT_EQ(page, 0);
    // The caller's rectangle is cut to one unit less than a tile's width, while its left edge
    // stays.
    EXPECT_EQ(wide.right, 100 + 26000 - 1);
    RECT tile;
    ASSERT_TRUE(v.GetPageRect(0, &tile));
    EXPECT_EQ(tile.right, 26000);
    EXPECT_EQ(tile.bottom, 25000);
    RECT below{30000, 26000, 30100, 26100};
    const int32_t second = v.FindOrAddPage(&below);
    RECT r2;
    v.GetPageRect(second, &r2);
    EXPECT_EQ(r2.left, 26000);
    EXPECT_EQ(r2.top, 25000);
    // Tiles are half open, so x = 26000 already lies in the second column. Page numbers follow
    // creation: this tile gets a higher number than the one below it, and neighbours are found by
    // place.
    RECT right{26000, 0, 26100, 100};
    const int32_t third = v.FindOrAddPage(&right);
    EXPECT_EQ(v.GetPageAbove(0), -1);
    EXPECT_EQ(v.GetPageRight(0), third);
    EXPECT_EQ(v.GetPageBelow(third), second);
    EXPECT_EQ(v.GetPageAbove(second), third);
    EXPECT_EQ(v.GetPageLeft(99), -1);
    RECT unchanged{1, 2, 3, 4};
    EXPECT_FALSE(v.GetPageRect(99, &unchanged));
    EXPECT_EQ(unchanged.left, 1);

    // A cell 40000 units wide is held to one tile.
    const CellId id = v.Add(0, 0, 40000, 500);
    // The width is cut to 25999 first and then snapped up to 26000.
    EXPECT_EQ(v.Rect(id).right - v.Rect(id).left, 26000 - 1 + 1 /* snapped */);
}

TEST(ListViewModel, ScrollBarsInSteps)
{
    FakeView v;
    v.Add(0, 0, 1000, 1000);
    v.client = SIZE{4000, 4000};  // larger than the document: no bars
    v.m_scrollY = 800;
    v.RecalcExtents();
    EXPECT_EQ(v.m_hScrollMax, 0);
    EXPECT_EQ(v.m_vScrollMax, 0);
    // When the whole document fits, an old scroll offset must go back to 0, since no bar is left
    // to undo it.
    EXPECT_EQ(v.m_scrollY, 0);
    v.client = SIZE{400, 300};
    v.UpdateScrollBars();
    const int32_t visibleX = 400 * 2540 / 120, visibleY = 300 * 2540 / 120;
    // The range ends where the document's end meets the window's edge.
    const auto steps = [](int32_t over) { return (over + 399) / 400; };
    EXPECT_EQ(v.m_hScrollPage, visibleX / 400);
    // A scroll bar's last reachable position is max - page + 1. Here 8466 units are visible, the
    // page is 21 steps and 8534 units remain, which is 22 steps rounded up, so max is 42.
    EXPECT_EQ(v.m_hScrollMax, steps(17000 - visibleX) + v.m_hScrollPage - 1);
    EXPECT_EQ(v.m_vScrollMax, steps(24700 - visibleY) + v.m_vScrollPage - 1);
    EXPECT_TRUE(v.bars[SB_VERT].shown);
    v.OnVScroll(SB_PAGEDOWN, 0, nullptr);
    EXPECT_EQ(v.m_scrollY, v.m_vScrollPage * 400);
    // Ctrl+End's bottom: the page's end at the window's bottom, not past it.
    v.OnVScroll(SB_BOTTOM, 0, nullptr);
    // The last position is 46 steps: 18400 + 6350 visible = 24750, just past 24700 because the
    // step count is rounded up.
    EXPECT_EQ(v.m_scrollY / 400, v.m_vScrollMax - v.m_vScrollPage + 1);
    EXPECT_GE(v.m_scrollY + visibleY, 24700);
    EXPECT_LT(v.m_scrollY + visibleY, 24700 + 400);
    v.OnHScroll(SB_BOTTOM, 0, nullptr);
    EXPECT_GE(v.m_scrollX + visibleX, 17000);
    EXPECT_LT(v.m_scrollX + visibleX, 17000 + 400);
    // A page a little wider than the window scrolls by that little.
    v.client = SIZE{790, 300};
    v.UpdateScrollBars();
    v.OnHScroll(SB_TOP, 0, nullptr);
    const int32_t wide = 790 * 2540 / 120;
    ASSERT_LT(17000 - wide, 400);
    // 790 pixels show 16721 units, leaving 279; that rounds up to one full step, so the offset
    // ends at 400, not 279.
    EXPECT_EQ(v.m_hScrollMax - v.m_hScrollPage + 1, 1);
    v.OnHScroll(SB_BOTTOM, 0, nullptr);
    EXPECT_EQ(v.m_scrollX, 400);
    ASSERT_FALSE(v.ruler.empty());
    EXPECT_EQ(v.ruler.back().first, 1127u);
    EXPECT_EQ(v.ruler.back().second.second, v.m_scrollY);
    v.OnVScroll(SB_TOP, 0, nullptr);
    EXPECT_EQ(v.m_scrollY, 0);
}

TEST(ListViewModel, TheEmbeddedLayoutScrollsOverTheCellsAlone)
{
    FakeView v;
    v.Add(0, 0, 1000, 1000);
    v.client = SIZE{400, 300};
    v.RecalcExtents();
    // A plain grid spans at least one printable page.
    EXPECT_EQ(v.Doc().m_docWidth, 17000);
    EXPECT_EQ(v.Doc().m_docHeight, 24700);
    EXPECT_GT(v.m_hScrollMax, 0);
    v.SetEmbeddedLayout(true);
    EXPECT_TRUE(v.IsEmbeddedLayout());
    EXPECT_EQ(v.Doc().m_docWidth, 1000);
    EXPECT_EQ(v.Doc().m_docHeight, 1000);
    EXPECT_EQ(v.m_hScrollMax, 0) << "1000 units fit the pane";
    EXPECT_EQ(v.m_vScrollMax, 0);
    // It grows with the cells added later.
    v.Add(0, 20000, 1000, 21000);
    EXPECT_EQ(v.Doc().m_docHeight, 21000);
    v.SetEmbeddedLayout(false);
    // The cells end at 21000, below the one-page minimum of 24700 that applies again.
    EXPECT_EQ(v.Doc().m_docHeight, 24700);
}

TEST(ListViewModel, ZoomFitModesAndPaper)
{
    FakeView v;
    EXPECT_EQ(v.SetZoom(-1), 100);
    v.Add(0, 0, 1000, 1000);
    // The widest cell must end at 52000: tiles hold 26000, so two cells.
    v.Add(26000, 0, 26000 + 25999, 1000);
    EXPECT_EQ(v.Rect(MakeCellId(1, 0)).right, 52000);
    // The cells' width of 52000 is fitted into the printable 17000: 32.69 is cut to 32 percent,
    // which makes m_zoomX 38.
    EXPECT_EQ(v.SetZoom(-1), 17000 * 100 / 52000);
    EXPECT_EQ(v.Doc().m_zoomX, 120 * 32 / 100);
    EXPECT_EQ(v.SetZoom(50), 50);
    EXPECT_EQ(v.Doc().m_zoomX, 60);
    EXPECT_EQ(v.Doc().m_fonts[0].font->m_scale, 50);
    v.Doc().m_pagesAcross = 1;
    EXPECT_EQ(v.SetZoom(-2), 32);
    // Fit to the window's width.
    v.SetZoom(100);
    v.client.cx = MulDiv(17000, 120, 2540);
    // Zoom 0 fits the printable width of 17000, about 803 pixels at 100 percent, and not the 52000
    // the cells take up.
    EXPECT_EQ(v.SetZoom(0), 100);

    v.SetOrientation(true);
    EXPECT_EQ(v.Doc().m_page.paperWidth, 29700);
    // Sides are passed as for portrait, whatever the current orientation.
    v.SetPaperSize(21000, 29700);
    EXPECT_EQ(v.Doc().m_page.paperWidth, 29700);  // landscape swaps the sides
    EXPECT_EQ(v.Doc().m_page.paperHeight, 21000);
    EXPECT_EQ(v.ruler.back().first, 1129u);
    EXPECT_EQ(v.ruler.back().second.first, 21000);
    // A side of 0 is refused and the previous paper stays.
    v.SetPaperSize(0, 100);
    EXPECT_EQ(v.Doc().m_page.paperWidth, 29700);
    // Back to portrait first, as in landscape the 42000 of type 1 would be the width.
    v.SetOrientation(false);
    v.SetPaperType(1);
    EXPECT_EQ(v.Doc().m_page.paperHeight, 42000);
    EXPECT_EQ(v.Doc().m_page.dmPaper, 8);
}
