// The panel's cells without a window: the array, refreshing from
// expressions, layout, the font setters, the kind words, commands and a
// barcode cell read back by zbarimg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/base/btree.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "widget_testing.h"

namespace {

using widgettest::MeasuredPanel;

// Exercises the widget panel's cells with no window behind them. A cell is added and given an
// expression, RefreshCell or RefreshAllCells turns that into the shown value, CalcOptimalRect or
// AdjustSize measures and places the cells, and PaintBody draws them. That order matters:
// measuring and painting work with the refreshed value and the placed rectangles.
// m_bodyWidthForTest supplies the width a window would have, and MeasuredPanel supplies fixed cell
// sizes where exact positions are checked. The painted results are judged by zbarimg and by
// counting pixels on a Canvas.
TEST(WidgetCells, ArrayGrowsByFiveAndReusesTheFreedSlot)
{
    CWidgetCtrl panel;
    EXPECT_EQ(panel.GetCellCapacity(), 0);
    EXPECT_EQ(panel.AddCell(), 0);
    EXPECT_EQ(panel.GetCellCapacity(), 5);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(panel.AddCell(), i);
    EXPECT_EQ(panel.GetCellCapacity(), 5);
    EXPECT_EQ(panel.AddCell(), 5);
    EXPECT_EQ(panel.GetCellCapacity(), 10);
    // A new cell carries the defaults.
    CWidgetCell* cell = panel.GetCell(5);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_commandId, -1);
    EXPECT_EQ(cell->m_interval, 0);
    EXPECT_TRUE(cell->m_visible);
    EXPECT_EQ(cell->m_style.foreColor, -1);
    // Removing moves the later cells down and clears the last slot.
    panel.SetCellExpression(2, "two");
    panel.SetCellExpression(3, "three");
    panel.RemoveCell(2);
    EXPECT_EQ(panel.GetCellCount(), 5);
    EXPECT_EQ(std::string(panel.GetCell(2)->m_expression.GetText()), "three");
    EXPECT_EQ(panel.GetCell(5), nullptr);
    EXPECT_EQ(panel.AddCell(), 5);
    EXPECT_EQ(panel.GetCellCapacity(), 10);
    // Out of range does nothing.
    panel.RemoveCell(-1);
    panel.RemoveCell(6);
    EXPECT_EQ(panel.GetCellCount(), 6);
    panel.ClearCells();
    EXPECT_EQ(panel.GetCellCount(), 0);
    EXPECT_EQ(panel.GetCellCapacity(), 10);
    EXPECT_EQ(panel.AddCell(), 0);
}

// A failed AddCell returns -1 and leaves the count as it was, so the caller can go on with the
// cells it has.
TEST(WidgetCells, AddCellOutOfMemoryLeavesTheCellsUnchanged)
{
    CWidgetCtrl panel;
    panel.AddCell();
    // Zero makes the next allocation fail and -1 turns this off again. The first AddCell already
    // made room for five, so it is the new cell and not the growing array that fails here.
    FailNthAllocation(0);
    EXPECT_EQ(panel.AddCell(), -1);
    FailNthAllocation(-1);
    EXPECT_EQ(panel.GetCellCount(), 1);
    EXPECT_EQ(panel.AddCell(), 1);
}

// Only an "=" as the very first character starts an evaluation; a blank before it makes the whole
// text literal. The result is always stored as text, also for numbers: 5/2.0 is shown as
// 2.50000000.
TEST(WidgetCells, RefreshEvaluatesOnlyALeadingEquals)
{
    CEvaluate eval;
    CWidgetCtrl panel;
    // The panel is only lent the evaluator. It is declared before the panel, so it is destroyed
    // after it.
    panel.m_evaluator = &eval;
    struct Case {
        const char* expression;
        const char* shown;
    };
    const Case cases[] = {
        {"=2+3", "5"},
        {"=5/2.0", "2.50000000"},
        {"=\"Итого: \" + STR(7)", "Итого: 7"},
        {"2+3", "2+3"},      // no "=": literal, though it looks like one
        {" =2+3", " =2+3"},  // the "=" must lead
        {"Выручка", "Выручка"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Clearing first gives each case a new cell at index 0, free of the value left by the case
        // before.
        panel.ClearCells();
        const int32_t i = panel.AddCell();
        panel.SetCellExpression(i, c.expression);
        ASSERT_TRUE(panel.RefreshCell(i, true));
        EXPECT_EQ(std::string(panel.GetCell(i)->GetTextValue()), c.shown) << c.expression;
        // The value record: a text, size length + 1.
        const CBTreeNode* value = panel.GetCell(i)->GetContent();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, CBTreeNode::kText);
        // The size includes the closing zero byte: "5" has size 2 and the empty text size 1.
        EXPECT_EQ(value->size, static_cast<int32_t>(std::string(c.shown).size() + 1));
    }
    // Only one cell is left after the loop, so index 5 does not exist and the refresh reports
    // false.
    EXPECT_FALSE(panel.RefreshCell(5, false));
}

// The expression is evaluated anew at each refresh. A changed variable shows only after the next
// one: 100 * 2 gives 200, then 150 * 2 gives 300.
TEST(WidgetCells, RefreshFollowsTheVariables)
{
    CEvaluate eval;
    ASSERT_TRUE(eval.Execute("Takings = 100"));
    CWidgetCtrl panel;
    panel.m_evaluator = &eval;
    panel.AddCell();
    panel.SetCellExpression(0, "=Takings * 2");
    ASSERT_TRUE(panel.RefreshAllCells());
    EXPECT_EQ(std::string(panel.GetCell(0)->GetTextValue()), "200");
    ASSERT_TRUE(eval.Execute("Takings = 150"));
    ASSERT_TRUE(panel.RefreshAllCells());
    EXPECT_EQ(std::string(panel.GetCell(0)->GetTextValue()), "300");
}

TEST(WidgetCells, AFailingExpressionKeepsWhatTheEvaluatorGave)
{
    CEvaluate eval;
    CWidgetCtrl panel;
    panel.m_evaluator = &eval;
    panel.AddCell();
    panel.SetCellExpression(0, "=NoSuchVariable + 1");
    // The refresh reports success even though the variable is unknown, so its return value says
    // that the cell exists and has a value, not that the expression was valid.
    EXPECT_TRUE(panel.RefreshCell(0, false));
    EXPECT_NE(panel.GetCell(0)->GetContent(), nullptr);
    // Without an evaluator the text is shown as it stands.
    CWidgetCtrl bare;
    bare.AddCell();
    bare.SetCellExpression(0, "=1+1");
    EXPECT_TRUE(bare.RefreshCell(0, false));
    EXPECT_EQ(std::string(bare.GetCell(0)->GetTextValue()), "=1+1");
}

// Cells are stacked downwards, each with its interval above it. Cells narrower than the body are
// stretched to its width less the margin of 2, while a wider cell keeps its own width and makes
// the panel ask for more.
TEST(WidgetCells, LayoutPlacesCellsWithTheirIntervals)
{
    MeasuredPanel panel;
    panel.m_bodyWidthForTest = 200;
    for (int i = 0; i < 3; ++i) {
        panel.AddCell();
        panel.SetCellInterval(i, 5);
    }
    // The sizes are keyed by cell index and have to be set before the layout runs; a cell missing
    // from the map would be measured by the real painter.
    panel.sizes[0] = SIZE{50, 10};
    panel.sizes[1] = SIZE{120, 20};
    panel.sizes[2] = SIZE{300, 30};
    RECT out{};
    ASSERT_TRUE(panel.CalcOptimalRect(&out, true));
    // The height is 2 at the top, three intervals of 5, cells of 10 + 20 + 30, and 2 at the
    // bottom: 2 + 15 + 60 + 2 = 79.
    EXPECT_EQ(out.bottom - out.top, 79);
    EXPECT_EQ(out.right - out.left, 306);
    // The first top is 2 + 5 = 7 and its bottom 17; the next starts at 17 + 5 = 22, the third at
    // 42 + 5 = 47. The right edges are 200 - 2 = 198 for the two narrow cells and 2 + 300 = 302
    // for the wide one.
    const int tops[3] = {7, 22, 47}, bottoms[3] = {17, 42, 77};
    const int rights[3] = {198, 198, 302};
    for (int i = 0; i < 3; ++i) {
        RECT r{};
        panel.GetCell(i)->GetRect(&r);
        EXPECT_EQ(r.left, 2) << i;
        EXPECT_EQ(r.top, tops[i]) << i;
        EXPECT_EQ(r.bottom, bottoms[i]) << i;
        EXPECT_EQ(r.right, rights[i]) << i;
    }
    // Hit by point: the first cell holding it.
    EXPECT_EQ(panel.CellFromPoint(POINT{10, 30}), 1);
    // Row 19 lies in the interval between the first cell's bottom at 17 and the second's top at
    // 22, and an interval belongs to no cell.
    EXPECT_EQ(panel.CellFromPoint(POINT{10, 19}), -1);
    // Fitting: the panel's size from the cells, the borders and the caption.
    ASSERT_TRUE(panel.AdjustSize(false));
    // The border of 3 is added on both sides, and the caption height only vertically.
    EXPECT_EQ(panel.m_floating.right, 306 + 2 * 3);
    EXPECT_EQ(panel.m_floating.bottom, panel.m_captionHeight + 2 * 3 + 79);
    // Without cells there is nothing to measure.
    MeasuredPanel empty;
    EXPECT_FALSE(empty.CalcOptimalRect(&out, true));
}

// A measured size may be kept only while text and font stay the same. The checks compare sizes
// with each other and not with fixed numbers, since those depend on the fonts installed.
TEST(WidgetCells, ALineIsMeasuredAgainWhenItsTextOrLookChanges)
{
    CWidgetCtrl panel;
    panel.m_bodyWidthForTest = 400;
    panel.AddCell();
    panel.SetCellExpression(0, "short");
    panel.RefreshAllCells();
    RECT first{};
    ASSERT_TRUE(panel.CalcOptimalRect(&first, true));
    panel.SetCellExpression(0, "a much longer line of text than before");
    // A new expression needs a refresh before it is measured, because the shown value comes from
    // the refresh. The font change further down needs none.
    panel.RefreshAllCells();
    RECT longer{};
    ASSERT_TRUE(panel.CalcOptimalRect(&longer, true));
    EXPECT_GT(longer.right, first.right);
    // A bigger font: taller.
    panel.SetCellFontSize(0, 20);
    RECT bigger{};
    ASSERT_TRUE(panel.CalcOptimalRect(&bigger, true));
    EXPECT_GT(bigger.bottom, longer.bottom);
    EXPECT_GT(bigger.right, longer.right);
    // Unchanged: the same size again.
    RECT again{};
    ASSERT_TRUE(panel.CalcOptimalRect(&again, true));
    EXPECT_EQ(again.right, bigger.right);
    EXPECT_EQ(again.bottom, bigger.bottom);
}

TEST(WidgetCells, FontNameSetter)
{
    CWidgetCtrl panel;
    panel.AddCell();
    panel.SetCellFontName(0, "DejaVu Sans");
    EXPECT_STREQ(panel.GetCellStyle(0)->font.lfFaceName, "DejaVu Sans");
    // A blank name is ignored and the previous font stays.
    panel.SetCellFontName(0, "   ");
    EXPECT_STREQ(panel.GetCellStyle(0)->font.lfFaceName, "DejaVu Sans");
    const std::string forty(40, 'F');
    panel.SetCellFontName(0, forty.c_str());
    // lfFaceName has room for 32 characters with the closing zero, so a name of 40 is cut to 31.
    EXPECT_EQ(std::string(panel.GetCellStyle(0)->font.lfFaceName), std::string(31, 'F'));
    panel.SetCellFontSize(0, 12);
    // A negative lfHeight asks GDI for a character height and not a cell height, so the sign must
    // be kept.
    EXPECT_EQ(panel.GetCellStyle(0)->font.lfHeight, -20);
    panel.SetCellFontBold(0, true);
    EXPECT_EQ(panel.GetCellStyle(0)->font.lfWeight, 700);
    // A missing cell is left alone.
    panel.SetCellFontName(3, "X");
    // Setters accept an index without a cell, but GetCellStyle returns null for it, so its result
    // has to be checked before use.
    EXPECT_EQ(panel.GetCellStyle(3), nullptr);
}

// Words are tried first, then numbers from the known range, and whatever is left becomes 0, plain
// text. "Yes" and "Истина" therefore give 0, although DescriptionInt would read them as 1 and turn
// the cell into a barcode. "7" is out of range and also gives 0.
TEST(WidgetCells, KindWordsAreComparedBeforeNumbers)
{
    struct Case {
        const char* value;
        int32_t kind;
    };
    const Case cases[] = {
        {"TEXT", 0}, {"text", 0}, {"BARCODE", 1}, {"Chart", 2}, {"SEPARATOR", 3}, {"1", 1},
        {"3", 3},    {" 2 ", 2},  {"", 0},        {"Yes", 0},   {"Истина", 0},    {"7", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetCellKindFromText(c.value), c.kind) << c.value;
}

// A cell can run when it has a command number above zero or a command text. A separator never
// runs, even with a command set, as cell 3 shows.
TEST(WidgetCells, OnlyCommandCellsCanRun)
{
    CWidgetCtrl panel;
    for (int i = 0; i < 4; ++i)
        panel.AddCell();
    panel.SetCellCommandID(1, 100);
    panel.SetCellCommand(2, "x = 1");
    panel.SetCellCommand(3, "x = 1");
    panel.SetCellKind(3, kWidgetCellSeparator);
    EXPECT_FALSE(panel.GetCell(0)->CanRunCommand());
    EXPECT_TRUE(panel.GetCell(1)->CanRunCommand());
    EXPECT_TRUE(panel.GetCell(2)->CanRunCommand());
    EXPECT_FALSE(panel.GetCell(3)->CanRunCommand());
    // Zero takes the command away again, so both 0 and the default -1 mean that there is no
    // number.
    panel.SetCellCommandID(1, 0);
    EXPECT_FALSE(panel.GetCell(1)->CanRunCommand());
}

// NextHotIndex only works out the next index; SetHotIndex makes the move. Two calls in a row from
// 3 therefore both start at 3.
TEST(WidgetCells, ArrowsSkipSeparatorsAndWrap)
{
    CWidgetCtrl panel;
    for (int i = 0; i < 5; ++i)
        panel.AddCell();
    panel.SetCellKind(0, kWidgetCellSeparator);
    panel.SetCellKind(2, kWidgetCellSeparator);
    panel.SetCellKind(4, kWidgetCellSeparator);
    // Down from nothing: 1, then 3, then around to 1.
    EXPECT_EQ(panel.NextHotIndex(true), 1);
    panel.SetHotIndex(1);
    EXPECT_EQ(panel.NextHotIndex(true), 3);
    panel.SetHotIndex(3);
    EXPECT_EQ(panel.NextHotIndex(true), 1);
    EXPECT_EQ(panel.NextHotIndex(false), 1);
    panel.SetHotIndex(1);
    // Up from 1 passes separator 0, wraps to separator 4 and stops at 3.
    EXPECT_EQ(panel.NextHotIndex(false), 3);
    // Only separators: -1 both ways.
    panel.SetCellKind(1, kWidgetCellSeparator);
    panel.SetCellKind(3, kWidgetCellSeparator);
    // The hot cell 1 is itself a separator by now. The search has to end after one round rather
    // than run on for ever.
    EXPECT_EQ(panel.NextHotIndex(true), -1);
    EXPECT_EQ(panel.NextHotIndex(false), -1);
}

TEST(WidgetCells, ABarcodeCellReadsBackInZbar)
{
    CWidgetCtrl panel;
    panel.m_bodyWidthForTest = 240;
    panel.AddCell();
    panel.SetCellKind(0, kWidgetCellBarcode);
    // The check digit follows from the others: the first digit 4 counts once and the second digit
    // 6 three times, 4 + 18 = 22, and 8 more make 30. With a wrong digit the code would not be a
    // valid EAN-13.
    panel.SetCellExpression(0, "4600000000008");  // EAN-13 with its check digit
    panel.AddCell();
    panel.SetCellExpression(1, "text line");
    ASSERT_TRUE(panel.RefreshAllCells());
    ASSERT_TRUE(panel.AdjustSize(true));
    Canvas s(240, 120);
    panel.PaintBody(s.dc, 240, 120);
    // With the variable set, the picture is kept in that directory for viewing; otherwise it goes
    // to the test's temporary one.
    const char* keep = getenv("TAVRO_TEST_PNG_DIR");
    const std::string png = (keep ? std::string(keep) : testsupport::TempDir()) + "/widget_ean13.png";
    ASSERT_TRUE(WriteDCToPng(s.dc, png.c_str()));
    // With --raw, zbarimg prints the data without the name of the code type, followed by a line
    // end that is stripped below. Its error output is dropped, so a missing program shows up as an
    // empty result.
    std::string read = testsupport::CommandOutput("zbarimg -q --raw '" + png + "' 2>/dev/null");
    while (!read.empty() && (read.back() == '\n' || read.back() == '\r'))
        read.pop_back();
    EXPECT_EQ(read, "4600000000008") << png;
    // The body is filled with the cell background.
    EXPECT_EQ(s.At(239, 119), RGB(252, 250, 235));
}

}  // namespace

namespace {

// A line's picture comes from the form's image list, where the panel's
// and the line's ImageSet and ImageSetName load their strips; with the
// shared list it painted none.
TEST(WidgetCells, ALinesPictureComesFromTheFormsImageList)
{
    const std::string bmp = testsupport::TempDir() + "/widget_strip.bmp";
    std::string out;
    // Two 16 x 16 pictures: a green and a magenta square on white, whose
    // first pixel (the transparent colour by default) is the white.
    ASSERT_EQ(testsupport::RunCommand("convert -size 32x16 xc:white -fill '#20C040' -draw 'rectangle 2,2 13,13' "
                                      "-fill '#C81EA0' -draw 'rectangle 18,2 29,13' -type truecolor BMP3:'" +
                                          bmp + "'",
                                      &out),
              0)
        << out;
    const std::string bytes = testsupport::ReadFileBytes(bmp);
    // The metadata owns the resources with the image list and is declared before the panel that is
    // given its address, so it outlives the panel.
    CMetaData metadata(nullptr, "", 0, 0);
    ASSERT_NE(metadata.GetResources(), nullptr);
    // The strip of 32 x 16 is cut into pictures of 16 x 16: index 0 is the green square, index 1
    // the magenta one.
    const int32_t set =
        metadata.GetResources()->GetImageList().FindOrAddNamedStrip(bytes.data(), bytes.size(), "LINES", false, 16, 16);
    ASSERT_GE(set, 0);
    CWidgetCtrl panel(nullptr, "", "", "", &metadata, nullptr, false);
    panel.m_bodyWidthForTest = 200;
    // Line 0 names the set itself, line 1 takes the panel's, line 2 has none.
    for (int i = 0; i < 3; ++i) {
        panel.AddCell();
        panel.SetCellExpression(i, "Остаток");
    }
    panel.SetCellImageSet(0, set);
    panel.SetCellImage(0, 1);
    panel.m_imageSetDefault = set;
    panel.SetCellImage(1, 0);
    ASSERT_TRUE(panel.RefreshAllCells());
    ASSERT_TRUE(panel.AdjustSize(true));
    Canvas s(200, 120);
    panel.PaintBody(s.dc, 200, 120);
    // Counts the pixels of exactly one colour inside a line's rectangle. The rectangle comes from
    // AdjustSize, so the count makes sense only after it.
    const auto count = [&](int line, COLORREF colour) {
        RECT r{};
        panel.GetCell(line)->GetRect(&r);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += s.At(x, y) == colour ? 1 : 0;
        return n;
    };
    const COLORREF magenta = RGB(0xC8, 0x1E, 0xA0), green = RGB(0x20, 0xC0, 0x40);
    // The square covers 2 to 13 in both directions, 12 x 12 = 144 pixels, so more than 100 means
    // that it was drawn nearly whole. No green here shows that the neighbour in the strip did not
    // spill over.
    EXPECT_GT(count(0, magenta), 100) << "picture 1 of the line's set";
    EXPECT_EQ(count(0, green), 0);
    EXPECT_GT(count(1, green), 100) << "picture 0 of the panel's set";
    EXPECT_EQ(count(2, green) + count(2, magenta), 0) << "no picture";
    // The line is measured with its picture: taller than the text alone.
    RECT line0{};
    panel.GetCell(0)->GetRect(&line0);
    EXPECT_GE(line0.bottom - line0.top, 16);
}

}  // namespace
