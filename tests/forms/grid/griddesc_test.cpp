// The grid's own description: defaults, the keys and their readings, the
// permanent filters, the print page blocks, the paper table (against
// paperconf and the print layer), the end of a description and a nested
// column description.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "forms/grid/grid_testing.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/muldiv.h"
#include "platform/print/papers.h"
#include "platform/window/winuser.h"
#include "ui/framework/fontinfo.h"

namespace {

using gridtest::Text;

// Wraps grid keys in the XML declaration and the root element, so a test writes just the keys it
// is about. The result is a temporary string: the tests take c_str() inside the ApplyDescription
// call itself, because the pointer dies at the end of that full expression.
std::string Describe(const std::string& body)
{
    // The texts of this file are in the system code page.
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?><GridDescription>" + body + "</GridDescription>";
}

// Pins the state of a grid that has read no description. Later tests lean on these numbers: a left
// margin still at 2 is how they show that a key was ignored or not reached.
TEST(GridDescription, ConstructorDefaults)
{
    CGridCtrl grid;
    EXPECT_EQ(grid.m_gridLineColor, RGB(192, 192, 192));
    // Three of the colours come from the system palette, so they are compared with GetSysColor and
    // not with fixed numbers that would hold under one colour scheme.
    EXPECT_EQ(grid.m_headerForeColor, GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(grid.m_headerBackColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(grid.m_currentLineColor, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(grid.GetLeftMargin(), 2);
    EXPECT_EQ(grid.GetTopMargin(), 2);
    EXPECT_EQ(grid.m_horzStep, 20);
    EXPECT_EQ(grid.m_vertStep, 20);
    EXPECT_EQ(grid.GetFixedColumnWidth(), 10);
    // Zero stands for a height not computed yet; the end of the first description fills in both
    // heights from the font and the columns.
    EXPECT_EQ(grid.GetRowHeight(), 0);
    EXPECT_EQ(grid.GetHeaderHeight(), 0);
    EXPECT_EQ(grid.m_gridStyle, 3u);
    EXPECT_EQ(grid.m_gridLinesMode, 3);
    EXPECT_TRUE(grid.m_listMode);
    EXPECT_TRUE(grid.m_paintEnabled);
    EXPECT_FALSE(grid.m_hideSelection);
    EXPECT_FALSE(grid.m_autoFitOnSize);
    EXPECT_EQ(grid.GetAutoUpdateInterval(), 0);
    EXPECT_EQ(grid.m_print.copies, 1);
    // Margins are held in hundredths of a millimetre, so 1000 is 10 mm, while the description
    // gives them in whole millimetres.
    EXPECT_EQ(grid.m_print.marginLeft, 1000);
    EXPECT_EQ(grid.m_print.marginBottom, 1000);
    EXPECT_DOUBLE_EQ(grid.m_print.scale, 1.0);
    EXPECT_TRUE(grid.m_print.header);
    EXPECT_EQ(grid.m_print.autoScaleHPages, 1);
    // The whole text is compared, so a reordered tag or a changed default in it fails here even if
    // columns still come out the same.
    EXPECT_EQ(Text(grid.GetDefaultColumnDescription()),
              "<ColumnDescription><RowCount>1</RowCount><Header><Caption>Колонка</Caption><Style><Alignment>0"
              "</Alignment></Style></Header><Cell><Style><Alignment>1</Alignment></Style><Class><CellType>TEXTBOX"
              "</CellType></Class></Cell><Width>100</Width></ColumnDescription>");
    // A column made without a description of its own reads it.
    GridColumn* column = grid.AddColumn(nullptr);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(Text(column->GetHeaderText(0)), "Колонка");
    EXPECT_EQ(column->m_width, 100);
}

// Runs each description fragment through a grid of its own and asks a predicate about the result.
// To cover a new key, add a row to the table; the loop needs no change.
TEST(GridDescription, KeysSetTheirSettings)
{
    struct Case {
        const char* element;
        std::function<bool(const CGridCtrl&)> holds;
    };
    // Several rows check limits and not plain storage: scroll steps of 0 and -4 both become 1, and
    // a fixed column width of -5 becomes 0. Flags are read from 1, yes, True and the Russian
    // words, and a colour may be a plain number or an RGB(r,g,b) text.
    const Case cases[] = {
        {"<LeftMargin>7</LeftMargin>", [](const CGridCtrl& g) { return g.GetLeftMargin() == 7; }},
        {"<TopMargin>5</TopMargin>", [](const CGridCtrl& g) { return g.GetTopMargin() == 5; }},
        {"<HorzScrollStep>0</HorzScrollStep>", [](const CGridCtrl& g) { return g.m_horzStep == 1; }},
        {"<VertScrollStep>-4</VertScrollStep>", [](const CGridCtrl& g) { return g.m_vertStep == 1; }},
        {"<FixedColumnWidth>-5</FixedColumnWidth>", [](const CGridCtrl& g) { return g.GetFixedColumnWidth() == 0; }},
        {"<FixedColumnWidth>33</FixedColumnWidth>", [](const CGridCtrl& g) { return g.GetFixedColumnWidth() == 33; }},
        {"<RowHeight>0</RowHeight><RowHeight>-3</RowHeight>",
         [](const CGridCtrl& g) { return g.GetRowHeight() > 0; }},  // computed, not 0 or -3
        {"<RowHeight>31</RowHeight>", [](const CGridCtrl& g) { return g.GetRowHeight() == 31; }},
        {"<HeaderHeight>44</HeaderHeight>", [](const CGridCtrl& g) { return g.GetHeaderHeight() == 44; }},
        {"<GridLines>1</GridLines><GridLinesWidth>2</GridLinesWidth>",
         [](const CGridCtrl& g) { return g.m_gridLinesMode == 1 && g.m_gridLineWidth == 2; }},
        {"<HideSelection>Да</HideSelection>", [](const CGridCtrl& g) { return g.m_hideSelection; }},
        {"<ListMode>нет</ListMode>", [](const CGridCtrl& g) { return !g.m_listMode; }},
        {"<ReadOnly>yes</ReadOnly>", [](const CGridCtrl& g) { return g.IsReadOnly(); }},
        {"<AllowAppend>1</AllowAppend>", [](const CGridCtrl& g) { return g.m_allowAppend; }},
        {"<AutoFitOnSize>True</AutoFitOnSize>", [](const CGridCtrl& g) { return g.m_autoFitOnSize; }},
        {"<GridLineColor>255</GridLineColor>", [](const CGridCtrl& g) { return g.m_gridLineColor == 255u; }},
        {"<HeaderBackColor>RGB(1,2,3)</HeaderBackColor>",
         [](const CGridCtrl& g) { return g.m_headerBackColor == RGB(1, 2, 3); }},
        {"<CurrentLineColor>65280</CurrentLineColor>",
         [](const CGridCtrl& g) { return g.m_currentLineColor == 65280u; }},
        {"<SQLStatement>SELECT 1</SQLStatement><SQLWhereClause>a = 1</SQLWhereClause>"
         "<SQLGroupClause>g</SQLGroupClause><SQLOrderClause>o</SQLOrderClause><SQLHavingClause>h</SQLHavingClause>",
         [](const CGridCtrl& g) {
             // The clauses stay apart as separate texts, without their SQL keywords;
             // AssembleGridSql is what joins them and adds WHERE, GROUP BY and the rest.
             return Text(g.m_sql.statement) == "SELECT 1" && Text(g.m_sql.where) == "a = 1" &&
                    Text(g.m_sql.group) == "g" && Text(g.m_sql.order) == "o" && Text(g.m_sql.having) == "h";
         }},
        {"<SQLAggregate>SELECT * FROM $$TEMPTABLE$$</SQLAggregate><TempTableStructure>CREATE TABLE $$TEMPTABLE$$ "
         "(a int)</TempTableStructure><RefreshDataCond>.T.</RefreshDataCond><BranchList>A, B</BranchList>",
         [](const CGridCtrl& g) {
             // The $$TEMPTABLE$$ mark must come through the reading unchanged in both texts;
             // applying a description does not replace it.
             return Text(g.m_sqlAggregate) == "SELECT * FROM $$TEMPTABLE$$" &&
                    Text(g.m_tempTableStructure) == "CREATE TABLE $$TEMPTABLE$$ (a int)" &&
                    Text(g.m_refreshDataCond) == ".T." && Text(g.m_branchList) == "A, B";
         }},
        {"<PrintCopies>3</PrintCopies><PrintMarginLeft>15</PrintMarginLeft><PrintPageWidth>100</PrintPageWidth>",
         [](const CGridCtrl& g) {
             // Print lengths are multiplied by 100 on reading, from millimetres to hundredths: 15
             // becomes 1500 and 100 becomes 10000. The number of copies is taken as it is.
             return g.m_print.copies == 3 && g.m_print.marginLeft == 1500 && g.m_print.pageWidth == 10000;
         }},
        {"<PrintScale>0.75</PrintScale><PrintAutoScale>1</PrintAutoScale><PrintHeader>Нет</PrintHeader>",
         [](const CGridCtrl& g) { return g.m_print.scale == 0.75 && g.m_print.autoScale && !g.m_print.header; }},
        // A print flag is true only for "1" or a true word: 2 is false.
        {"<PrintPagesNum>2</PrintPagesNum>", [](const CGridCtrl& g) { return !g.m_print.pageNumbers; }},
        {"<FontName>Liberation Serif</FontName><FontSize>12</FontSize><FontBold>1</FontBold>",
         [](const CGridCtrl& g) {
             // Points become pixels at 120 dots per inch: 12 * 120 / 72 = 20, stored as -20. A
             // negative lfHeight asks for the character height and not the cell height. Weight 700
             // is the usual bold.
             return std::string(g.m_font.lfFaceName) == "Liberation Serif" && g.m_font.lfWeight == 700 &&
                    g.m_font.lfHeight == -MulDiv(12, 120, 72);
         }},
        // Blank closing values and attributes change nothing.
        {"<LeftMargin>  </LeftMargin><TopMargin value=\"9\"/>",
         [](const CGridCtrl& g) { return g.GetLeftMargin() == 2 && g.GetTopMargin() == 2; }},
        // An unknown key is ignored; a window style key goes to the window.
        {"<NoSuchKey>5</NoSuchKey>", [](const CGridCtrl& g) { return g.GetLeftMargin() == 2; }},
    };
    for (const Case& c : cases) {
        // A new grid for each row keeps settings from leaking between cases; heights in particular
        // are computed once and would carry over.
        CGridCtrl grid;
        // Success is expected for the blank values and the unknown key too: ignoring a key is not
        // a failure. The element is streamed out because a failed predicate alone would not tell
        // which row it was.
        EXPECT_TRUE(grid.ApplyDescription(Describe(c.element).c_str(), 0)) << c.element;
        EXPECT_TRUE(c.holds(grid)) << c.element;
        EXPECT_TRUE(grid.WasDescribed()) << c.element;
    }
}

TEST(GridDescription, EndSetsHeightsOnceAndResetsGridLines)
{
    CGridCtrl grid;
    ASSERT_TRUE(
        grid.ApplyDescription(Describe("<GridLines>0</GridLines><ColumnDescription><RowCount>2</RowCount><HeaderCount>3"
                                       "</HeaderCount></ColumnDescription>")
                                  .c_str(),
                              0));
    // The line height is measured with the grid's own font after the description is applied, so
    // the expected heights follow the fonts of the machine and not fixed pixel counts.
    const int line = static_cast<int>(MeasureTextWithFont(&grid.m_font, nullptr, "Xy").cy);
    ASSERT_EQ(grid.GetColumnCount(), 1);
    // The counts are read back from the column, so this test ties the heights to whatever the
    // column holds and does not itself prove that 2 and 3 were read.
    const int rows = grid.GetColumnAt(0)->GetSubrowCount();
    const int headers = grid.GetColumnAt(0)->GetHeaderCount();
    // A height is the number of lines times the line height plus a quarter. The product is taken
    // before the integer division: two rows of 15 pixels give 2 * 15 * 5 / 4 = 37, where rounding
    // each row first would give 36. At least one line is counted, so a column without subrows
    // still has a height.
    EXPECT_EQ(grid.GetRowHeight(), std::max(1, rows) * line * 5 / 4);
    EXPECT_EQ(grid.GetHeaderHeight(), std::max(1, headers) * line * 5 / 4);
    EXPECT_EQ(grid.m_gridLinesMode, 0);
    // A later description keeps the heights but, not naming the grid
    // lines, sets them back to 3 and 1.
    const int rowHeight = grid.GetRowHeight();
    // Applied to the same grid on purpose: what is checked next is which settings survive a second
    // description and which fall back.
    ASSERT_TRUE(grid.ApplyDescription(Describe("<LeftMargin>4</LeftMargin>").c_str(), 0));
    EXPECT_EQ(grid.GetRowHeight(), rowHeight);
    EXPECT_EQ(grid.m_gridLinesMode, 3);
    EXPECT_EQ(grid.m_gridLineWidth, 1);
}

// Follows column ids through a description with a repeated id and a column nested in another. The
// ids 4, 4 and 9 come out as 4, 5 and 9, because the repeat is renumbered while 4 is the largest
// id so far.
TEST(GridDescription, ColumnsTheirIdsAndANestedDescription)
{
    CGridCtrl grid;
    ASSERT_TRUE(grid.ApplyDescription(
        Describe("<ColumnDescription><Id>4</Id><Width>70</Width><Header><Caption>Код</Caption></Header>"
                 "</ColumnDescription><ColumnDescription><Id>4</Id></ColumnDescription>"
                 "<ColumnDescription><Id>9</Id><ColumnDescription><Id>11</Id></ColumnDescription></ColumnDescription>"
                 "<LeftMargin>30</LeftMargin>")
            .c_str(),
        0));
    // Three and not four: the nested description with id 11 adds no column, though the column
    // around it is kept.
    ASSERT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetColumnAt(0)->m_id, 4);
    EXPECT_EQ(grid.GetColumnAt(0)->m_width, 70);
    EXPECT_EQ(Text(grid.GetColumnAt(0)->GetHeaderText(0)), "Код");
    EXPECT_EQ(grid.GetColumnAt(1)->m_id, 5) << "the same id again: the largest + 1";
    EXPECT_EQ(grid.GetColumnAt(2)->m_id, 9);
    // The nested description ended the reading: what followed is not read.
    EXPECT_EQ(grid.GetLeftMargin(), 2);
}

TEST(GridDescription, PermanentFiltersReadTheirConditionsAndOperations)
{
    CGridCtrl grid;
    ASSERT_TRUE(grid.ApplyDescription(
        Describe("<PermanentFilter><FieldName>name</FieldName><ConditionFrom>BEGINS</ConditionFrom><ValueFrom>Т"
                 "</ValueFrom><ConditionTo>eqgreat</ConditionTo><ValueTo>x</ValueTo><Operation>or</Operation>"
                 "<IgnoreCase>1</IgnoreCase></PermanentFilter>"
                 "<PermanentFilter><FieldName>qty</FieldName><ConditionFrom>6</ConditionFrom><ValueFrom>10"
                 "</ValueFrom><Operation>AND</Operation><LeftMargin>9</LeftMargin></PermanentFilter>")
            .c_str(),
        0));
    ASSERT_EQ(grid.m_permanentFilters.size(), 2u);
    // A reference into the grid's vector, good as long as no further description is applied to
    // this grid, since adding filters may move the elements.
    const DataCursorFilter& a = grid.m_permanentFilters[0];
    EXPECT_EQ(Text(a.fieldName), "name");
    // Conditions are numbered from 1 in the order of the names array below, so BEGINS is 2 and
    // EQGREAT, here in small letters, is 8.
    EXPECT_EQ(a.conditionFrom, 2);
    EXPECT_EQ(a.conditionTo, 8);
    EXPECT_EQ(Text(a.valueFrom), "Т");
    EXPECT_EQ(Text(a.valueTo), "x");
    // The operation is stored as 1 for AND and 2 for OR, again whatever the case of the letters.
    EXPECT_EQ(a.andor, 2);
    EXPECT_TRUE(a.ignoreCase);
    const DataCursorFilter& b = grid.m_permanentFilters[1];
    // A condition may be given by its number as well as by its name; 6 is taken directly.
    EXPECT_EQ(b.conditionFrom, 6);
    EXPECT_EQ(b.andor, 1);
    EXPECT_FALSE(b.ignoreCase) << "a filter starts with ignore-case 0";
    EXPECT_EQ(grid.GetLeftMargin(), 9) << "a key no filter knows is a grid key";
    // Every condition name.
    const char* names[] = {"CONTAINS", "BEGINS", "ENDS", "EQUAL", "LESS", "GREAT", "EQLESS", "EQGREAT", "OTHER"};
    // The last name is a deliberate stranger: the first eight give 1 to 8, and OTHER gives 0 while
    // its filter is still added.
    for (int i = 0; i < 9; ++i) {
        CGridCtrl g;
        ASSERT_TRUE(g.ApplyDescription(
            Describe(std::string("<PermanentFilter><ConditionFrom>") + names[i] + "</ConditionFrom></PermanentFilter>")
                .c_str(),
            0));
        ASSERT_EQ(g.m_permanentFilters.size(), 1u);
        EXPECT_EQ(g.m_permanentFilters[0].conditionFrom, i < 8 ? i + 1 : 0) << names[i];
    }
}

// Checks that the header and footer blocks fill two separate styles though they share key names,
// and that keys after the blocks go to the grid again.
TEST(GridDescription, PrintPageHeaderAndFooterBlocks)
{
    CGridCtrl grid;
    ASSERT_TRUE(grid.ApplyDescription(
        Describe("<PrintPageHeader><Expression>'Остатки'</Expression><ForeColor>255</ForeColor><Alignment>RIGHT"
                 "</Alignment><Font><Name>Liberation Sans</Name><Size>14</Size><Bold>1</Bold><Italic>Да</Italic>"
                 "</Font><Image><ImageNumber>3</ImageNumber><Stretch>isometric</Stretch><TransparentColor>ALPHA"
                 "</TransparentColor></Image></PrintPageHeader>"
                 "<PrintPageFooter><Expression>'Стр.'</Expression><BackColor>65280</BackColor><Font><Size>8</Size>"
                 "</Font></PrintPageFooter><LeftMargin>6</LeftMargin>")
            .c_str(),
        0));
    // The expression is kept as source text with its quotes; reading the description does not
    // evaluate it.
    EXPECT_EQ(Text(grid.m_print.headerText), "'Остатки'");
    EXPECT_EQ(grid.m_print.headerStyle.foreColor, 255);
    EXPECT_EQ(grid.m_print.headerStyle.alignment, 2);
    EXPECT_EQ(std::string(grid.m_print.headerStyle.font.lfFaceName), "Liberation Sans");
    // 14 points at 120 dots per inch are 23.33 pixels, rounded by MulDiv to 23 and stored as -23;
    // the footer's 8 points give -13 in the same way.
    EXPECT_EQ(grid.m_print.headerStyle.font.lfHeight, -MulDiv(14, 120, 72));
    EXPECT_EQ(grid.m_print.headerStyle.font.lfWeight, 700);
    EXPECT_EQ(grid.m_print.headerStyle.font.lfItalic, 1);
    EXPECT_EQ(grid.m_print.headerStyle.image, 3);
    EXPECT_EQ(grid.m_print.headerStyle.stretch, 1);
    // The word ALPHA is stored as the negative mark -3, which cannot be mistaken for an RGB
    // colour.
    EXPECT_EQ(grid.m_print.headerStyle.transparentColor, -3);
    EXPECT_EQ(Text(grid.m_print.footerText), "'Стр.'");
    EXPECT_EQ(grid.m_print.footerStyle.backColor, 65280);
    EXPECT_EQ(grid.m_print.footerStyle.font.lfHeight, -MulDiv(8, 120, 72));
    EXPECT_EQ(grid.m_print.footerStyle.foreColor, -1) << "the header's keys stay the header's";
    EXPECT_EQ(grid.GetLeftMargin(), 6) << "the blocks end with their closing tags";
    // The cell style accessor answers the page styles for any address.
    GridCellAddress nowhere;
    // This grid has no columns at all, so a style found for this address can come from the page
    // blocks alone.
    nowhere.columnId = 99;
    CellStyle style;
    ASSERT_TRUE(grid.GetCellStyle(nowhere, true, false, &style));
    EXPECT_EQ(style.foreColor, 255);
    EXPECT_EQ(style.image, 3);
    // The same style object is filled again: its foreColor going from 255 to -1 shows that the
    // footer's style replaces the whole content and is not merged into the header's.
    ASSERT_TRUE(grid.GetCellStyle(nowhere, false, true, &style));
    EXPECT_EQ(style.backColor, 65280);
    EXPECT_EQ(style.foreColor, -1);
    EXPECT_FALSE(grid.GetCellStyle(nowhere, false, false, &style)) << "no cell at that address";
    // A null target is answered with false, even where the header style exists.
    EXPECT_FALSE(grid.GetCellStyle(nowhere, true, false, nullptr));
}

// The size paperconf gives a paper, in hundredths of a millimetre.
bool PaperconfSize(const char* name, int* width, int* height)
{
    const std::string command = std::string("paperconf -p ") + name + " -m -s";
    // popen starts a shell, so the pipe usually opens even where paperconf is not installed; that
    // case shows up below as a scan that reads fewer than two numbers.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    // Zeroed because both are converted after the scan whether or not it succeeded; a failed scan
    // then yields 0 and not an undefined value.
    double w = 0, h = 0;
    const int read = std::fscanf(pipe, "%lf mm %lf mm", &w, &h);
    pclose(pipe);
    *width = static_cast<int>(w * 100 + 0.5);
    *height = static_cast<int>(h * 100 + 0.5);
    // The sizes are written even when this is false, so a caller has to test the result before
    // using them.
    return read == 2;
}

// Compares the grid's paper sizes with two independent sources, then uses one more grid to follow
// the paper and orientation keys through a chain of descriptions.
TEST(GridDescription, PaperTableAgreesWithPaperconfAndThePrintLayer)
{
    struct Case {
        const char* name;
        int index;
        const char* paperconf;  // null: not a paperconf size
        int dmpaper;
    };
    const Case cases[] = {
        {"A4", 0, "A4", 9},     {"A3", 1, "A3", 8},         {"A5", 2, "A5", 11},      {"A6", 3, "A6", 70},
        {"B5", 4, nullptr, 13}, {"Letter", 8, "Letter", 1}, {"Legal", 9, "Legal", 5}, {"Executive", 10, "Executive", 7},
    };
    for (const Case& c : cases) {
        CGridCtrl grid;
        ASSERT_TRUE(
            grid.ApplyDescription(Describe(std::string("<PrintPageType>") + c.name + "</PrintPageType>").c_str(), 0));
        EXPECT_EQ(grid.m_print.paperIndex, c.index) << c.name;
        // B5 is left out of this comparison because the name also stands for the ISO size of 176
        // by 250 mm, while the grid means the JIS one; it is still held against the print layer.
        if (c.paperconf) {
            int w = 0, h = 0;
            ASSERT_TRUE(PaperconfSize(c.paperconf, &w, &h)) << c.name;
            // The tolerance of 10 is a tenth of a millimetre, room for the rounding of inch-based
            // papers.
            EXPECT_NEAR(grid.m_print.pageWidth, w, 10) << c.name;
            EXPECT_NEAR(grid.m_print.pageHeight, h, 10) << c.name;
        }
        const print::Paper* paper = print::PaperByCode(c.dmpaper);
        ASSERT_NE(paper, nullptr) << c.name;
        // The print layer keeps tenths of a millimetre (Executive 184.2).
        EXPECT_NEAR(grid.m_print.pageWidth, paper->width * 10, 10) << c.name;
        // Tenths times 10 give the grid's hundredths: 184.2 mm is kept as 1842 and compared as
        // 18420.
        EXPECT_NEAR(grid.m_print.pageHeight, paper->height * 10, 10) << c.name;
    }
    // B5 is the JIS size.
    EXPECT_EQ(GetGridPaper(4).width, 18200);
    EXPECT_EQ(GetGridPaper(4).height, 25700);
    // "letter" in any case; a number stores the index and, beyond the
    // table, keeps the size.
    CGridCtrl grid;
    // From here on the steps share one grid and their order matters: each starts from the paper,
    // size and orientation the previous one left.
    ASSERT_TRUE(grid.ApplyDescription(Describe("<PrintPageType>letter</PrintPageType>").c_str(), 0));
    EXPECT_EQ(grid.m_print.paperIndex, 8);
    EXPECT_EQ(grid.m_print.pageWidth, 21590);
    EXPECT_EQ(grid.m_print.pageHeight, 27940);
    ASSERT_TRUE(grid.ApplyDescription(Describe("<PrintPageType>12</PrintPageType>").c_str(), 0));
    EXPECT_EQ(grid.m_print.paperIndex, 12);
    // Index 12 has no size of its own, so the width is still Letter's, 215.9 mm.
    EXPECT_EQ(grid.m_print.pageWidth, 21590);
    // Orientation: a change swaps the size, the same one again does not,
    // an unknown word is ignored.
    ASSERT_TRUE(grid.ApplyDescription(Describe("<PrintOrientation>LandScape</PrintOrientation>").c_str(), 0));
    EXPECT_EQ(grid.m_print.orientation, 1);
    // Width and height have changed places: 21590 by 27940 is now 27940 by 21590.
    EXPECT_EQ(grid.m_print.pageWidth, 27940);
    // The Russian word for landscape names the orientation already set; swapping on every key
    // instead of on a change would bring the width back to 21590 here.
    ASSERT_TRUE(grid.ApplyDescription(Describe("<PrintOrientation>альбомная</PrintOrientation>").c_str(), 0));
    EXPECT_EQ(grid.m_print.pageWidth, 27940);
    ASSERT_TRUE(grid.ApplyDescription(Describe("<PrintOrientation>sideways</PrintOrientation>").c_str(), 0));
    EXPECT_EQ(grid.m_print.orientation, 1);
    ASSERT_TRUE(grid.ApplyDescription(Describe("<PrintOrientation>portrait</PrintOrientation>").c_str(), 0));
    EXPECT_EQ(grid.m_print.orientation, 0);
    // Returning to portrait swaps once more, which restores the original width exactly.
    EXPECT_EQ(grid.m_print.pageWidth, 21590);
}

// The extra texts are passed in the order where, group, order, having, but the statement is built
// in SQL's order, with HAVING before ORDER BY. A null extra adds nothing.
TEST(GridDescription, StatementAssemblyJoinsClausesAndExtras)
{
    GridSqlTexts t;
    t.statement = "SELECT code, name FROM goods";
    t.where = "deleted = 0";
    t.order = "name";
    EXPECT_EQ(Text(AssembleGridSql(t, nullptr, nullptr, nullptr, nullptr)),
              "SELECT code, name FROM goods WHERE deleted = 0 ORDER BY name");
    // An extra condition is put in brackets before it is joined with AND, so an OR inside it could
    // not loosen the grid's own condition. Extra sort fields follow the grid's own after a comma.
    EXPECT_EQ(Text(AssembleGridSql(t, "price > 10", nullptr, "code", nullptr)),
              "SELECT code, name FROM goods WHERE deleted = 0 AND (price > 10) ORDER BY name, code");
    GridSqlTexts bare;
    bare.statement = "SELECT code FROM goods";
    // With no clauses of its own the statement still gets the keywords, brought in by the extras;
    // a lone extra condition keeps its brackets.
    EXPECT_EQ(Text(AssembleGridSql(bare, "x = 1", "code", "code DESC", "COUNT(*) > 1")),
              "SELECT code FROM goods WHERE (x = 1) GROUP BY code HAVING (COUNT(*) > 1) ORDER BY code DESC");
    GridSqlTexts all = bare;
    all.group = "code";
    all.having = "SUM(qty) > 0";
    // A where text of spaces counts as none, otherwise an empty WHERE () would result. The extra
    // group field joins the list after a comma, and the two HAVING conditions are combined as
    // WHERE conditions are.
    EXPECT_EQ(Text(AssembleGridSql(all, "  ", "name", nullptr, "MIN(qty) < 5")),
              "SELECT code FROM goods GROUP BY code, name HAVING SUM(qty) > 0 AND (MIN(qty) < 5)");
}

}  // namespace
