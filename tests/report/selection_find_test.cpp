// Reading a finished report: the sum of the selected cells in the status
// line, the hints over cells and finding displayed texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/cell_flags.h"
#include "report/link_text.h"
#include "report/reportview.h"

namespace {

// A ready report window without a window: records the status texts and
// answers the find dialog as told.
struct ReadingView : CBlankovarView {
    // The report is marked ready because selecting everything and finding do nothing before that;
    // the tests that need the other state clear m_ready themselves. The row height of 500 is a
    // multiple of the grid step 100, so the cells' edges lie on the grid.
    ReadingView() : CBlankovarView("")
    {
        ResetDocument(true, false);
        Doc().m_gridStep = 100;
        Report().m_ready = true;
    }
    std::vector<std::string> status;
    std::string findText;
    bool findAll = false;
    bool findCancelled = false;
    int asked = 0;
    void SendStatusText(const char* text) override { status.push_back(text); }
    // The call is counted before the cancel check, so a cancelled dialog counts as asked too. On
    // cancel both outputs stay as the caller passed them, and the false result is what tells the
    // caller to stop.
    bool AskFindText(CString* text, bool* selectAll) override
    {
        ++asked;
        if (findCancelled)
            return false;
        *text = findText.c_str();
        *selectAll = findAll;
        return true;
    }
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}

    // Rows are stacked without gaps: row 0 covers y 0..500 and row 1 covers 500..1000, each 2000
    // wide. The tests create them from the top down, so creation order and reading order are the
    // same.
    CellId Row(int32_t row) { return AddCell(RECT{0, row * 500, 2000, row * 500 + 500}); }
    CellId Int(int32_t row, int32_t n)
    {
        const CellId id = Row(row);
        SetCellIntValue(id, n, false);
        return id;
    }
    CellId Double(int32_t row, double x)
    {
        const CellId id = Row(row);
        SetCellDoubleValue(id, x, false);
        return id;
    }
    CellId Text(int32_t row, const char* text)
    {
        const CellId id = Row(row);
        SetCellText(id, text, false);
        return id;
    }
    std::string LastStatus() const { return status.empty() ? "<none>" : status.back(); }
};

}  // namespace

// Follows a running sum through selecting and deselecting: 7, then 7 + 5 = 12, then 12 + 2.25 =
// 14.25, and after the 7 is taken away 7.25. The status text appears from two cells on; one cell
// or none sends an empty text.
TEST(SelectionSum, OneCellReplacesTheSumAndTwoShowIt)
{
    ReadingView v;
    const CellId a = v.Int(0, 7), b = v.Int(1, 5), c = v.Double(2, 2.25);
    v.SelectCell(a, false, false);
    EXPECT_EQ(v.m_selectionSum.GetInt(), 7) << "one selected cell replaces the sum";
    EXPECT_EQ(v.LastStatus(), "") << "no text for a single cell";
    v.SelectCell(b, false, false);
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 2      Сумма 12");
    v.SelectCell(c, false, false);
    EXPECT_TRUE(v.m_selectionSum.IsFloat()) << "a double makes the sum a double";
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 3      Сумма 14.25");
    v.DeselectCell(a, false);
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 2      Сумма 7.25");
    v.ClearSelection();
    EXPECT_EQ(v.m_selectionSum.GetInt(), 0);
    EXPECT_EQ(v.LastStatus(), "");
}

TEST(SelectionSum, SmallValuesAreNotSnappedToZero)
{
    // Three cells of 0.005, 0.001 and 0.001: their sum is kept (only
    // floating noise is snapped), so the status line shows 0.01.
    ReadingView v;
    const CellId a = v.Double(0, 0.005), b = v.Double(1, 0.001), c = v.Double(2, 0.001);
    // 0.005 + 0.001 + 0.001 is 0.007, which two decimals show as 0.01. If small sums were snapped
    // to zero along the way, the line would show zero instead.
    for (CellId id : {a, b, c})
        v.SelectCell(id, false, false);
    EXPECT_NEAR(v.m_selectionSum.AsDouble(), 0.007, 1e-12);
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 3      Сумма 0.01");
    // Taking away what was added leaves no noise.
    const CellId d = v.Double(3, 0.1), e = v.Double(4, 0.2);
    v.ClearSelection();
    // The sum goes 0.1, 0.3, 0.305; then 0.005 and 0.2 are taken away, and 0.005 is added and
    // taken away once more. These fractions have no exact binary form, so the result is compared
    // with 0.1 within 1e-12 and not for equality.
    for (CellId id : {d, e, a})
        v.SelectCell(id, false, false);
    v.DeselectCell(a, false);
    v.DeselectCell(e, false);
    v.SelectCell(a, false, false);
    v.DeselectCell(a, false);
    EXPECT_NEAR(v.m_selectionSum.AsDouble(), 0.1, 1e-12);
}

// The text "12" looks like a number but still adds nothing, since the kind of the content decides
// and not its characters. The count takes in each selected cell, so two texts and the integer 3
// give three cells with the sum 3.
TEST(SelectionSum, TextCellsCountButDoNotAdd)
{
    ReadingView v;
    const CellId a = v.Text(0, "Итого"), b = v.Text(1, "12"), c = v.Int(2, 3);
    v.SelectCell(a, false, false);
    v.SelectCell(b, false, false);
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 2      Сумма 0");
    v.SelectCell(c, false, false);
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 3      Сумма 3");
}

TEST(SelectionSum, SelectAllRecomputesAndANotReadyReportCountsNothing)
{
    ReadingView v;
    v.Int(0, 1);
    v.Int(1, 2);
    v.Double(2, 0.5);
    v.Text(3, "x");
    // 1 + 2 + 0.5 makes 3.50: the one double gives the whole sum two decimals, while sums of
    // integers are shown without any. The text cell raises the count to 4.
    v.SelectAll();
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 4      Сумма 3.50");
    v.ClearSelection();
    // Clearing the selection may itself send a text, so the record is emptied first; after that
    // any entry would have come from SelectAll on the report that is not ready.
    v.status.clear();
    v.Report().m_ready = false;
    v.SelectAll();
    EXPECT_TRUE(v.status.empty());
}

// Two cells of 2,000,000,000 each fit a signed 32-bit integer, whose limit is 2,147,483,647, but
// their sum 4,000,000,000 does not. The sum must therefore be kept in something wider than the
// cells' own values.
TEST(SelectionSum, IntegerSumsLeaveThe32BitRange)
{
    ReadingView v;
    const CellId a = v.Int(0, 2000000000), b = v.Int(1, 2000000000);
    v.SelectCell(a, false, false);
    v.SelectCell(b, false, false);
    EXPECT_EQ(v.LastStatus(), "Выделено ячеек 2      Сумма 4000000000");
}

// The hint is put together from the cell's flags, the expression of its entry in the report's
// interactive list and its link item. The dependent flag changes the first word from "Влияющая" to
// "Зависимая", and a link's name is appended directly after the closing bracket.
TEST(CellHints, InteractiveAndLinkItems)
{
    ReadingView v;
    const CellId influencing = v.Int(0, 5), dependent = v.Int(1, 6), linked = v.Text(2, "x"), plain = v.Int(3, 1);
    v.GetCell(influencing)->m_flags |= CellFlag::kInteractive;
    v.GetCell(dependent)->m_flags |= CellFlag::kInteractive | CellFlag::kDependent;
    v.Report().m_interactive.items.push_back(std::make_unique<CellLinkItem>(influencing, "X", 0));
    v.Report().m_interactive.items.push_back(std::make_unique<CellLinkItem>(dependent, "X+Y", 1));
    v.GetCell(dependent)->AddExtItem(kLinkLink, "Итоги", "C1", "", "");
    // This cell gets a report item and a link item. The hint names the link and leaves the report
    // out, while CountLinkItems does the reverse and counts the report alone, which gives 1. A
    // null list counts as 0.
    v.GetCell(linked)->AddExtItem(kLinkReport, "Отчет", "0001", "", "");
    v.GetCell(linked)->AddExtItem(kLinkLink, "Лист2", "", "", "");
    EXPECT_EQ(std::string(v.GetCellHint(influencing).GetText()), "Влияющая(X)");
    EXPECT_EQ(std::string(v.GetCellHint(dependent).GetText()), "Зависимая(X+Y)Ссылка: Итоги");
    EXPECT_EQ(std::string(v.GetCellHint(linked).GetText()), "Ссылка: Лист2");
    EXPECT_EQ(std::string(v.GetCellHint(plain).GetText()), "");
    EXPECT_EQ(std::string(v.GetCellHint(kNoCell).GetText()), "");
    EXPECT_EQ(CBlankovarView::CountLinkItems(v.GetCell(linked)->GetExtList()), 1) << "links (kind 2) do not count";
    EXPECT_EQ(CBlankovarView::CountLinkItems(nullptr), 0);
}

TEST(CellCursor, WaitWhileNotReadyAndHintCellOverCells)
{
    ReadingView v;
    const CellId a = v.Int(0, 5);
    RECT r{};
    v.GetCellDocRect(a, &r);
    // The middle of the cell, converted from document to view coordinates, so the point lies
    // inside the cell whatever the zoom or scroll position is.
    const POINT inside{(v.DocToViewX(r.left) + v.DocToViewX(r.right)) / 2,
                       (v.DocToViewY(r.top) + v.DocToViewY(r.bottom)) / 2};
    CellId hint = kNoCell;
    v.Report().m_ready = false;
    EXPECT_EQ(v.CursorAt(inside, true, &hint), v.m_waitCursor);
    EXPECT_EQ(hint, kNoCell);
    v.Report().m_ready = true;
    v.CursorAt(inside, true, &hint);
    EXPECT_EQ(hint, a);
    // The variable still holds the cell from the call before, so this also shows that CursorAt
    // writes kNoCell itself and does not leave an old value behind.
    v.CursorAt(inside, false, &hint);
    EXPECT_EQ(hint, kNoCell) << "outside the client area no cell counts";
    v.m_tool = kToolBarcode;
    v.CursorAt(inside, true, &hint);
    EXPECT_EQ(hint, kNoCell) << "a tool shows no hints";
}

// MakeFindPattern puts % at both ends and turns each asterisk into %, so "а*б" becomes "%а%б%" and
// an empty text becomes "%%". "С*б" then hits "сумма по Банку", an s followed later by a b in any
// letter case; "Склад" and "Касса" have no b.
TEST(FindInReport, PatternsMatchWithoutCaseAndAsteriskIsAnyRun)
{
    EXPECT_EQ(std::string(CBlankovarView::MakeFindPattern("а*б").GetText()), "%а%б%");
    EXPECT_EQ(std::string(CBlankovarView::MakeFindPattern("").GetText()), "%%");
    ReadingView v;
    v.Text(0, "Склад");
    const CellId hit = v.Text(1, "сумма по Банку");
    v.Text(2, "Касса");
    v.findText = "С*б";
    v.OnFind();
    EXPECT_EQ(v.GetFocusCell(), hit) << "a letter, an asterisk and a letter: the first followed by the second";
    EXPECT_EQ(v.GetSelectionCount(), 0) << "find without the option only moves the focus";
}

// A text of exactly 30 characters is shown whole; one of 32 is cut to its first 30 with three dots
// added before the closing quote.
TEST(FindInReport, TheStatusPaneShowsThirtyCharacters)
{
    EXPECT_EQ(std::string(CBlankovarView::FindPaneText("касса").GetText()), "Поиск строки 'касса'");
    const std::string thirty(30, 'x');
    EXPECT_EQ(std::string(CBlankovarView::FindPaneText(thirty.c_str()).GetText()), "Поиск строки '" + thirty + "'");
    EXPECT_EQ(std::string(CBlankovarView::FindPaneText((thirty + "yz").c_str()).GetText()),
              "Поиск строки '" + thirty + "...'");
}

TEST(FindInReport, SelectAllMatchesFormatsNumbersAndLeavesNothingWhenNoneMatch)
{
    ReadingView v;
    const CellId a = v.Text(0, "Итого за май");
    v.Text(1, "Май");
    const CellId c = v.Int(2, 125), d = v.Double(3, 1.5);
    const CellId e = v.Text(4, "итоговая");
    v.findAll = true;
    v.findText = "итог";
    // With findAll set each search replaces the former selection, so the counts go 2, 1, 1 and 0.
    // Numbers are searched by their shown text: "12" hits 125 and "1.5" hits the double.
    v.OnFind();
    ASSERT_EQ(v.GetSelectionCount(), 2);
    EXPECT_EQ(v.GetSelected(0), a);
    EXPECT_EQ(v.GetSelected(1), e);
    EXPECT_EQ(v.GetFocusCell(), a) << "the first match is the focus";
    v.findText = "12";
    v.OnFind();
    ASSERT_EQ(v.GetSelectionCount(), 1);
    EXPECT_EQ(v.GetSelected(0), c);
    v.findText = "1.5";
    v.OnFind();
    ASSERT_EQ(v.GetSelectionCount(), 1);
    EXPECT_EQ(v.GetSelected(0), d);
    v.findText = "нет такого";
    v.OnFind();
    EXPECT_EQ(v.GetSelectionCount(), 0);
    EXPECT_EQ(std::string(v.m_searchText.GetText()), "нет такого") << "the text is kept for find next";
}

TEST(FindInReport, FindNextWrapsRoundAndFindsTheSameCellAgain)
{
    ReadingView v;
    v.Text(0, "один");
    const CellId only = v.Text(1, "два");
    v.Text(2, "три");
    // Setting m_searchText directly stands in for an earlier search, and FindNext then works
    // without the dialog. The walk starts behind the focus cell and comes round to it last, which
    // is why a single match is found again.
    v.m_searchText = "дв";
    ASSERT_TRUE(v.FindNext());
    EXPECT_EQ(v.GetFocusCell(), only);
    ASSERT_TRUE(v.FindNext()) << "from the only match round to itself";
    EXPECT_EQ(v.GetFocusCell(), only);
    v.m_searchText = "ноль";
    EXPECT_FALSE(v.FindNext());
    EXPECT_EQ(v.GetFocusCell(), only) << "no match leaves the focus";
    // Two matches: the focus moves on and wraps to the first.
    const CellId second = v.Text(3, "два два");
    v.m_searchText = "два";
    ASSERT_TRUE(v.FindNext());
    EXPECT_EQ(v.GetFocusCell(), second);
    ASSERT_TRUE(v.FindNext());
    EXPECT_EQ(v.GetFocusCell(), only);
}

TEST(FindInReport, KeysAndCancelAndNotReady)
{
    ReadingView v;
    const CellId hit = v.Text(0, "Касса");
    v.findCancelled = true;
    v.OnKeyDown(VK_F3, 0);
    EXPECT_EQ(v.asked, 1) << "F3 with nothing searched yet opens the dialog";
    EXPECT_TRUE(v.m_searchText.IsEmpty()) << "cancel keeps no text";
    v.findCancelled = false;
    v.findText = "касс";
    v.OnFind();
    EXPECT_EQ(v.GetFocusCell(), hit);
    // The focus is taken away so that the next check proves F3 found the cell; otherwise the focus
    // left by OnFind would pass for it.
    v.SetFocusCell(kNoCell);
    v.OnKeyDown(VK_F3, 0);
    EXPECT_EQ(v.asked, 2) << "F3 with a text searches without asking";
    EXPECT_EQ(v.GetFocusCell(), hit);
    v.Report().m_ready = false;
    v.OnFind();
    EXPECT_EQ(v.asked, 2) << "nothing while the report is computed";
    EXPECT_FALSE(v.FindNext());
}
