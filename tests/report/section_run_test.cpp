// Section run records and the removal of empty bands.
#include <gtest/gtest.h>

#include <vector>

#include "fake_views.h"
#include "report/reportview.h"
#include "report/section_run.h"
#include "script/evaluate.h"

namespace {

// Reset clears the counters, the flags, the cell list and the section, but leaves the two integers
// and the context name for the next use of the same record.
TEST(SectionRun, ResetKeepsTheIntegersAndTexts)
{
    SectionRunState s;
    s.counters[0] = 3;
    s.values[0] = 7;
    s.values[1] = 8;
    s.firstText = "a";
    s.contextName = "ctx";
    s.flags[1] = true;
    s.section = std::make_unique<LVSection>();
    // After 25 ids the capacity is 30, so the array has spare entries. Those must be zero, as
    // cells[25] shows.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(s.AddCellId(i + 1));
    EXPECT_EQ(s.cellCapacity, 30);
    EXPECT_EQ(s.cells[24], 25);
    EXPECT_EQ(s.cells[25], 0) << "new entries are zeroed";
    s.Reset();
    EXPECT_EQ(s.counters[0], 0);
    EXPECT_EQ(s.cellCount, 0);
    EXPECT_EQ(s.cells, nullptr);
    EXPECT_EQ(s.section, nullptr);
    EXPECT_FALSE(s.flags[1]);
    EXPECT_EQ(s.values[0], 7);
    EXPECT_EQ(s.values[1], 8);
    EXPECT_STREQ(s.contextName.GetText(), "ctx");

    CellId ids[3] = {4, 5, 6};
    int32_t count = 3;
    // Returns the old count of 3, zeroes the entries and sets the caller's count to 0.
    EXPECT_EQ(ClearIntArray(ids, count), 3);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ids[2], 0);
}

// A missing rectangle records nothing, and a missing list is skipped without affecting the other.
// Equal rectangles are not merged, so the first list holds the same one twice; overlaps are left
// to RemoveEmptyBands.
TEST(SectionRun, RecordRemovableArea)
{
    RemovableAreaList a, b;
    const RECT r{1, 2, 3, 4};
    RecordRemovableArea(nullptr, &a, &b);
    RecordRemovableArea(&r, nullptr, nullptr);
    EXPECT_TRUE(a.empty() && b.empty());
    RecordRemovableArea(&r, &a, nullptr);
    RecordRemovableArea(&r, &a, &b);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].right, 3);
}

// A view whose cells and breaks are laid out in rows of 100 units.
struct BandView : TestTemplateView {
    BandView()
    {
        ResetDocument(true, false);
        Doc().m_gridStep = 0;
    }
    // Ids in the order the cells were added. RemoveEmptyBands may rewrite them, so Rect takes an
    // index and looks up the current id.
    std::vector<CellId> cells;
    CellId Add(int l, int t, int r, int b)
    {
        cells.push_back(AddCell(RECT{l, t, r, b}));
        return cells.back();
    }
    RECT Rect(size_t i)
    {
        RECT r{};
        GetCellDocRect(cells[i], &r);
        return r;
    }
};

// Only the parts of an area that no cell covers are taken out, and what lies beyond them moves up
// or left. For the band 100-300 the cells at 300 and 600 go to 100 and 400. The area 50-350 is cut
// down by the cells at 0-100 and 300-400 to the same 100-300.
TEST(SectionRun, RemoveEmptyBands)
{
    struct Case {
        const char* name;
        std::vector<RECT> areas;
        bool columns;
        // The total size removed, with overlapping areas counted once: 100-250 and 150-300 give
        // 200, not 300.
        int32_t removed;
        std::vector<LONG> starts;  // the cells' tops (rows) or lefts (columns) afterwards
        // With two bands the break at 500 lies inside the second one and moves by the full size of
        // both, 500 - 400 = 100.
        LONG horizontalBreak, verticalBreak;
    } const cases[] = {
        // Cells at rows 0-100, 300-400, 600-700; breaks at y 500 and x 500.
        {"one empty band", {{0, 100, 1000, 300}}, false, 200, {0, 100, 400}, 300, 500},
        {"overlapping bands are removed once",
         {{0, 100, 1000, 250}, {0, 150, 1000, 300}},
         false,
         200,
         {0, 100, 400},
         300,
         500},
        {"band covered by a cell removes nothing", {{0, 300, 1000, 400}}, false, 0, {0, 300, 600}, 500, 500},
        {"band shrinks to the part without cells", {{0, 50, 1000, 350}}, false, 200, {0, 100, 400}, 300, 500},
        {"two separate bands", {{0, 100, 1000, 300}, {0, 400, 1000, 600}}, false, 400, {0, 100, 200}, 100, 500},
        // Columns move vertical breaks and left edges only.
        {"column band", {{100, 0, 300, 1000}}, true, 200, {0, 100, 0}, 500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BandView view;
        // In the column layout the third cell starts at left 0, in front of the band, so it keeps
        // its place while the second moves from 300 to 100.
        if (c.columns) {
            view.Add(0, 0, 100, 100);
            view.Add(300, 0, 400, 100);
            view.Add(0, 300, 100, 400);
        } else {
            view.Add(0, 0, 100, 100);
            view.Add(0, 300, 100, 400);
            view.Add(0, 600, 100, 700);
        }
        view.Doc().m_pageBreaks.Insert(false, 500, -1, -1, nullptr, -1, -1, nullptr, "", "");
        view.Doc().m_pageBreaks.Insert(true, 500, -1, -1, nullptr, -1, -1, nullptr, "", "");
        // The call empties the list it is given, so each case hands over a copy.
        RemovableAreaList areas(c.areas.begin(), c.areas.end());
        // A second array with the same ids. Moving cells may give them new ids, and both arrays
        // have to follow; they are compared below.
        CellId renumber[3] = {view.cells[0], view.cells[1], view.cells[2]};
        EXPECT_EQ(RemoveEmptyBands(view.Doc(), areas, view.cells.data(), 3, c.columns, renumber, 3), c.removed);
        EXPECT_TRUE(areas.empty());
        for (size_t i = 0; i < 3; ++i) {
            const RECT r = view.Rect(i);
            EXPECT_EQ(c.columns ? r.left : r.top, c.starts[i]) << i;
            EXPECT_EQ(view.cells[i], renumber[i]);
        }
        for (int32_t i = 0; i < view.Doc().m_pageBreaks.GetCount(); ++i) {
            const LVPageBreak* b = view.Doc().m_pageBreaks.GetAt(i);
            EXPECT_EQ(b->position, b->vertical ? c.verticalBreak : c.horizontalBreak) << int(b->vertical);
        }
    }
}

// The previous context is named by its section's main context and the next one by contextName. The
// lower-case "первый" finds "ПЕРВЫЙ", so case does not matter.
TEST(SectionRun, SwitchSectionContext)
{
    CBlankovarView view("");
    CEvaluate& e = *view.Report().m_evaluator;
    ASSERT_GE(e.AddContext("ПЕРВЫЙ", "LOCAL: a N(5)", nullptr, nullptr), 0);
    ASSERT_GE(e.AddContext("ВТОРОЙ", "LOCAL: b N(5)", nullptr, nullptr), 0);
    SectionRunState previous, next;
    previous.section = std::make_unique<LVSection>();
    previous.section->SetText(SectionText::kMainContext, "первый");
    next.contextName = "ВТОРОЙ";
    EXPECT_TRUE(view.Report().SwitchSectionContext(&previous, &next));
    EXPECT_EQ(e.FindContext("ПЕРВЫЙ"), -1) << "the previous section's context is removed";
    // The index is looked up again because removing a context may shift the ones behind it.
    EXPECT_EQ(e.m_contexts.current, e.FindContext("ВТОРОЙ"));
    next.contextName = "НЕТ";
    // An unknown name is reported with false, and there may be no previous section at all.
    EXPECT_FALSE(view.Report().SwitchSectionContext(nullptr, &next));
}

}  // namespace
