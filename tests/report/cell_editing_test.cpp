// Editing a computed report's cells and settings: the format of several
// selected cells (what they share, what differs, what OK writes back), the
// report settings and the dialog this build does not have.
#include <gtest/gtest.h>

#include "fake_dialogs.h"
#include "generation_fixture.h"
#include "report/cell_flags.h"
#include "template_fixture.h"

namespace {

// Counts what the window would repaint.
struct CountingView : GenerationView {
    CountingView() : GenerationView("") {}
    int whole = 0, parts = 0;
    // A null rectangle means the whole client area. The base method is not called, so the requests
    // are only counted.
    void InvalidateClientRect(const RECT* rect, bool) override { ++(rect ? parts : whole); }
};

// Two neighbouring cells that agree in some properties and differ in others, both selected, with
// scripted dialogs in place of real ones. The tests read their expectations off this set-up, so
// changing a property here changes what counts as shared.
class CellEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.Doc().m_noPrompts = 1;
        view.ResetDocument(true, false);
        view.Report().m_ready = true;
        // Both cells have top 0 and height 500, while left (0 and 1000) and width (1000 and 2000)
        // differ.
        a = view.AddCell(RECT{0, 0, 1000, 500});
        b = view.AddCell(RECT{1000, 0, 3000, 500});
        // Everything set in this loop is the same for both cells: value, link item, the border of
        // side 3 and colour 4, the background.
        for (CellId id : {a, b}) {
            view.SetCellText(id, "значение", false);
            view.GetCell(id)->AddExtItem(3, "Команда", "Q = 1", "", "");
            view.SetCellBorderStyle(id, 3, 2);
            view.SetCellColor(id, 4, RGB(1, 2, 3));
        }
        CGFontInfo font;
        font.Set("Arial", 10, false, false, false, false, 204);
        view.SetCellFont(a, font);
        view.SetCellFont(b, font);
        // From here on the cells differ on purpose in side 0 and in the grow flag; the text
        // colour, number 5, is still shared.
        view.SetCellBorderStyle(b, 0, 1);
        view.SetCellColor(a, 5, RGB(200, 0, 0));
        view.SetCellColor(b, 5, RGB(200, 0, 0));
        view.GetCell(b)->m_flags |= CellFlag::kGrowToText;
        view.SelectCell(a, false, true);
        view.SelectCell(b, false, true);
        view.m_dialogs = &dialogs;
    }
    // The view keeps a pointer to dialogs, which is declared after it and therefore destroyed
    // first. Clearing the pointer keeps the view from holding a dangling one during its own
    // destruction.
    void TearDown() override { view.m_dialogs = nullptr; }

    CountingView view;
    ScriptedDialogs dialogs;
    CellId a = kNoCell, b = kNoCell;
};

// ReadSelectionFormat compares the selected cells property by property: a value they share is
// returned as it is, a differing one as -1.
TEST_F(CellEditing, SharedPropertiesAreShownAndDifferingOnesUndetermined)
{
    const CellFormatState state = view.ReadSelectionFormat();
    EXPECT_EQ(state.borderStyles[3], 2);
    EXPECT_EQ(state.borderStyles[0], -1) << "only the second cell has a left border";
    EXPECT_EQ(state.textColor, RGB(200, 0, 0));
    EXPECT_EQ(state.top, 0);
    EXPECT_EQ(state.left, -1);
    EXPECT_EQ(state.height, 500);
    EXPECT_EQ(state.width, -1);
    EXPECT_TRUE(state.fontDetermined);
    EXPECT_EQ(state.font.m_points, 10);
    // The options are reported as one value, so a single differing flag makes the whole of it
    // undetermined.
    EXPECT_EQ(state.optionBits, -1) << "grow-to-text differs";
    EXPECT_EQ(state.dataFormat, 0);
}

TEST_F(CellEditing, OkWritesBackOnlyWhatChanged)
{
    dialogs.cellFormat = [](CellFormatState& state) {
        state.textColor = RGB(0, 0, 255);
        state.horizontal = 2;
        state.height = 800;
        state.borderStyles[0] = 3;
        // Only parts named in this mask are written back. The width is not named, so its
        // undetermined -1 must not reach the cells.
        state.changed = CellFormatState::kTextColor | CellFormatState::kHorizontal | CellFormatState::kHeight |
                        CellFormatState::kBorderStyles;
        return true;
    };
    // The set-up has already edited the document, so the mark is cleared for the later check to
    // prove that OK sets it.
    view.SetModified(false);
    view.OnCellFormat();
    EXPECT_EQ(dialogs.asked, 1);
    for (CellId id : {a, b}) {
        const CCell& cell = *view.GetCell(id);
        EXPECT_EQ(view.Doc().m_colors[cell.GetColorIndex(5)].color, RGB(0, 0, 255));
        // The horizontal alignment is held in the top two bits, 30 and 31, of m_colorsB.
        EXPECT_EQ((cell.m_colorsB >> 30) & 3, 2u);
        EXPECT_EQ(cell.GetHeight(), 800);
        EXPECT_EQ(cell.GetBorderStyle(0), 3);
        EXPECT_EQ(cell.GetBorderStyle(3), 2) << "an unchanged side stays";
        // Neither values, links nor the background are edited here.
        EXPECT_EQ(CellValue(view, id).second, "значение");
        ASSERT_NE(cell.GetExtList(), nullptr);
        EXPECT_EQ(cell.GetExtList()->GetCount(), 1);
        EXPECT_EQ(view.Doc().m_colors[cell.GetColorIndex(4)].color, RGB(1, 2, 3));
    }
    EXPECT_EQ(view.GetCell(a)->GetWidth(), 1000) << "widths differed and stay each its own";
    EXPECT_EQ(view.GetCell(b)->GetWidth(), 2000);
    EXPECT_TRUE(view.IsModified());
    EXPECT_TRUE(view.UndoStack().GetCount() > 0);

    // Cancel changes nothing.
    dialogs.cellFormat = nullptr;
    // Now both cells grow to their text, and the height of 800 must still survive a dialog that
    // was not confirmed.
    view.GetCell(a)->m_flags |= CellFlag::kGrowToText;
    view.OnCellFormat();
    EXPECT_EQ(view.GetCell(a)->GetHeight(), 800);
}

TEST_F(CellEditing, AReportWithoutInteractiveCellsRepaintsOnlyTheEditedCells)
{
    dialogs.enter = [](CString& text) {
        text = "правка";
        return true;
    };
    // The set-up may have asked for repaints, so counting starts here.
    view.whole = view.parts = 0;
    view.OnEnterValue();
    EXPECT_EQ(dialogs.shownText, "") << "several cells: the entry starts empty";
    EXPECT_EQ(CellValue(view, a).second, "правка");
    EXPECT_EQ(CellValue(view, b).second, "правка");
    EXPECT_EQ(view.whole, 0);
    // Each of the two edited cells needs at least one partial repaint; more are allowed, a whole
    // one is not.
    EXPECT_GE(view.parts, 2);
    EXPECT_TRUE(view.IsModified());
}

TEST_F(CellEditing, ReportSettingsRelayTheirChanges)
{
    dialogs.settings = [](ReportSettingsValues& values) {
        // The dialog must be given the current settings, here portrait, before it changes them;
        // landscape arrives in the page as orientation 1.
        EXPECT_FALSE(values.landscape);
        values.landscape = true;
        values.margins[0] = 1500;
        values.templateFile = "шаблон.xls";
        values.sizeChanged = true;
        return true;
    };
    view.OnReportSettings();
    EXPECT_EQ(view.Doc().m_page.orientation, 1);
    EXPECT_EQ(view.Doc().m_page.margins[0], 1500);
    EXPECT_STREQ(view.Doc().m_templateFile.GetText(), "шаблон.xls");
}

}  // namespace
