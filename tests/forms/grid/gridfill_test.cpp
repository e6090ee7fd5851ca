// Displayed rows filled from a cursor read from SQLite through ODBC, with
// the real evaluator: where values come from, failing expressions, print
// expressions, clipping, row states, row numbers, the evaluator's current
// table and script objects, and the text of a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/btree.h"
#include "core/cursor/datacursor.h"
#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridctrl.h"
#include "forms/member_object.h"
#include "grid_testing.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"

namespace {

using gridtest::Text;

// goods(name, price, qty, photo) with ten rows: "g0".."g9", price i + 1,
// qty 2 * i, a three-byte photo.
class GridFill : public ::testing::Test {
protected:
    // Runs once for all tests and writes the records to a SQLite file; each test then opens its
    // own connection to it.
    static void SetUpTestSuite()
    {
        // Must come before the first connection, which looks the ODBC settings up.
        testsupport::UseTestOdbcIni();
        const std::string file = testsupport::TempDir() + "/grid_goods.sqlite";
        // A file left by an earlier run would already have the table, and CREATE TABLE would fail.
        std::remove(file.c_str());
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog));
        ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE goods (name VARCHAR(20), price DOUBLE, qty INTEGER, photo BLOB)"));
        for (int i = 0; i < 10; ++i) {
            // Record 3, for example, is 'g3' with price 4 and qty 6.
            const std::string sql = "INSERT INTO goods VALUES ('g" + std::to_string(i) + "', " + std::to_string(i + 1) +
                                    ", " + std::to_string(2 * i) + ", X'010203')";
            ASSERT_TRUE(db.ExecuteSQL(sql.c_str()));
        }
        s_file = new std::string(file);
    }
    static void TearDownTestSuite()
    {
        delete s_file;
        s_file = nullptr;
    }

    // No window is made: the client size is set by hand and the grid lays out and fills without
    // one. Four rows of 18 under a header of 20 take 92 of the 400 pixels.
    void SetUp() override
    {
        ASSERT_TRUE(m_db.OpenEx(testsupport::SqliteConnect(*s_file).c_str(), kOpenNoOdbcDialog));
        auto* cursor = new CDataCursor;
        // The order by qty makes position i hold record i, which every expected value below builds
        // on.
        ASSERT_TRUE(cursor->CreateFromQuery("SELECT name, price, qty, photo FROM goods ORDER BY qty", &m_db))
            << cursor->GetErrorText().GetText();
        m_grid.m_evaluator = &m_eval;
        m_grid.SetDataCursor(cursor, true);
        m_grid.SetHeaderHeight(20);
        m_grid.SetRowHeight(18);
        m_grid.SetClientSize(2000, 400);
        m_grid.SetDisplayedRowCount(4);
    }

    // Wraps the cells in a column description. No id is given, so the tests work with the returned
    // pointer.
    GridColumn* Add(const std::string& cells, int width = 80)
    {
        const std::string text =
            "<ColumnDescription><Width>" + std::to_string(width) + "</Width>" + cells + "</ColumnDescription>";
        return m_grid.AddColumn(text.c_str());
    }

    // A missing cell gives "(no cell)", which cannot be mistaken for a cell with empty text.
    static std::string CellText(GridColumn* column, int row, int subrow = 0)
    {
        const CGridCell* cell = column->GetDisplayedCell(row, subrow, false);
        return cell ? Text(cell->GetText()) : "(no cell)";
    }

    static std::string* s_file;
    // Members are destroyed in reverse order, so the grid goes first, then the evaluator and the
    // connection it was given to work with. Keep the grid last.
    CDatabase m_db;
    CEvaluate m_eval;
    CGridCtrl m_grid;
};

std::string* GridFill::s_file = nullptr;

// Three sources for one cell: the field, an expression that takes precedence over it, and a text
// expression that replaces what is shown.
TEST_F(GridFill, ValuesComeFromFieldsExpressionsAndTextExpressions)
{
    GridColumn* field = Add("<Cell><FieldName>name</FieldName></Cell>");
    GridColumn* both = Add("<Cell><FieldName>name</FieldName><Expression>price * qty</Expression></Cell>");
    GridColumn* text =
        Add("<Cell><FieldName>qty</FieldName><Class><SelectSource><TextExpression>'#' + ALLTRIM(STR(qty))"
            "</TextExpression></SelectSource></Class></Cell>");
    // Displayed row 0 now shows record 2, so a fill that took the row for the record position
    // would be caught.
    m_grid.SetTopRow(2);
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    for (int row = 0; row < 4; ++row) {
        const int i = row + 2;
        EXPECT_EQ(CellText(field, row), "g" + std::to_string(i));
        const CBTreeNode* product = both->GetDisplayedCell(row, 0, false)->GetTypedValue();
        ASSERT_NE(product, nullptr);
        // Row 1 shows record 3 with price 4 and qty 6, so the product is 24. The typed value is
        // compared, not the text, to keep number formatting out of it.
        EXPECT_EQ(TypedValueToDouble(product), (i + 1) * 2.0 * i) << "an expression wins over the field name";
        EXPECT_EQ(CellText(text, row), "#" + std::to_string(2 * i)) << "a text expression replaces the value";
        const GridDisplayedRow* record = m_grid.GetDisplayedRow(row);
        EXPECT_TRUE(record->valid);
        EXPECT_EQ(record->position, i);
    }
    EXPECT_FALSE(m_grid.IsRefillPending());
}

// An expression that fails in one column must not stop the fill: the cell shows the message after
// "#", and the other column still gets its names.
TEST_F(GridFill, ABadExpressionShowsTheErrorInEveryRowAndFillingGoesOn)
{
    GridColumn* bad = Add("<Cell><Expression>price *</Expression></Cell>");
    GridColumn* good = Add("<Cell><FieldName>name</FieldName></Cell>");
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    std::string first;
    for (int row = 0; row < 4; ++row) {
        const std::string shown = CellText(bad, row);
        // Stops here if the text is too short, as shown[0] is read next; it also demands a message
        // behind the "#".
        ASSERT_GE(shown.size(), 2u) << row;
        EXPECT_EQ(shown[0], '#');
        if (row == 0)
            first = shown;
        EXPECT_EQ(shown, first);
        EXPECT_EQ(CellText(good, row), "g" + std::to_string(row));
    }
    // The text after "#" is the evaluator's last message: its code and text.
    const CErrorLogEntry& last = m_eval.GetErrorLog()->GetTemplate();
    EXPECT_EQ(first, "#" + Text(last.code) + " " + Text(last.text));
    EXPECT_NE(first.find("'*'"), std::string::npos) << "the syntax error names the token";
}

TEST_F(GridFill, PrintExpressionsRunOnlyWhenPrintingAndClippedCellsAreSkipped)
{
    GridColumn* column = Add("<Cell><FieldName>name</FieldName><PrintExpression>'P' + name</PrintExpression></Cell>");
    GridColumn* far = Add("<Cell><FieldName>name</FieldName></Cell>");
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    EXPECT_EQ(CellText(column, 1), "g1");
    // FillRowCells is called directly here, so the test itself puts the cursor on the record that
    // belongs to row 1.
    m_grid.GetDataCursor()->Go(1);
    {
        // Puts the grid's context in force for the direct call. The braces end it before the
        // ordinary fills below.
        GridExpressionScope scope(&m_grid, true);
        ASSERT_TRUE(column->FillRowCells(1, &m_eval, true, nullptr, 0, 0));
    }
    EXPECT_EQ(CellText(column, 1), "Pg1");
    // A clip region that covers the first column only: the second keeps
    // what it had.
    ASSERT_TRUE(far->GetDisplayedCell(0, 0, false)->SetText("kept"));
    // Gives the columns the positions from which the clip region is worked out.
    m_grid.LayoutColumns();
    HRGN clip = CreateRectRgn(0, 0, column->m_x + column->m_width, 400);
    ASSERT_TRUE(m_grid.FillDisplayedRows(clip, -1));
    // The region stays the caller's to delete after the fill.
    DeleteObject(clip);
    EXPECT_EQ(CellText(far, 0), "kept");
    EXPECT_EQ(CellText(column, 0), "g0");
    // One row only.
    ASSERT_TRUE(far->GetDisplayedCell(2, 0, false)->SetText("kept"));
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, 3));
    // The marker text shows that row 2 was not touched; only the row named by the second argument
    // was filled, where -1 would mean all.
    EXPECT_EQ(CellText(far, 2), "kept");
    EXPECT_EQ(CellText(far, 3), "g3");
}

// With ten records and top row 8, rows 0 and 1 show records 8 and 9 and row 2 has none, so its
// position is -1.
TEST_F(GridFill, RowsPastTheRecordsAreInvalidAndTheCursorComesBack)
{
    Add("<Cell><FieldName>name</FieldName></Cell>");
    m_grid.SetTopRow(8);
    m_grid.GetDataCursor()->Go(9);
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    EXPECT_TRUE(m_grid.GetDisplayedRow(1)->valid);
    EXPECT_FALSE(m_grid.GetDisplayedRow(2)->valid);
    EXPECT_EQ(m_grid.GetDisplayedRow(2)->position, -1);
    // The fill moves through the records but must put the cursor back on 9. That is displayed row
    // 1, as 9 - 8 = 1.
    EXPECT_EQ(m_grid.GetDataCursor()->GetPosition(), 9);
    EXPECT_EQ(m_grid.GetCurrentRow(), 1);
}

// qty is twice the row here, so rows 0 and 1 (0 and 2) get state 2, rows 2 and 3 (4 and 6) state
// 1, and qty / 2 gives the row itself as indent.
TEST_F(GridFill, RowStatesIndentsMarksAndRowNumbers)
{
    Add("<Cell><FieldName>name</FieldName></Cell>");
    m_grid.SetRowStates(true);
    m_grid.SetRowStatesScript("IIF(qty > 2, 1, 2)");
    m_grid.SetRowStateIndentsScript("qty / 2");
    m_grid.SetMarking(true);
    m_grid.MarkRecord(2, true);
    // Taken before the numbers are turned on, to show that they change the width of the fixed
    // column.
    const int32_t narrow = m_grid.GetFixedColumn()->m_width;
    m_grid.SetShowRowNumbers(true);
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    for (int row = 0; row < 4; ++row) {
        const GridDisplayedRow* record = m_grid.GetDisplayedRow(row);
        EXPECT_EQ(record->rowState, 2 * row > 2 ? 1 : 2) << row;
        EXPECT_EQ(record->indent, row) << row;
        EXPECT_EQ(record->marked, row == 2) << row;
        // Row numbers count from 1, record positions from 0.
        EXPECT_EQ(Text(m_grid.GetFixedColumn()->GetRowCells(row)->GetText(0)), std::to_string(row + 1));
    }
    EXPECT_GT(m_grid.GetFixedColumn()->m_width, 20) << "the record count's width plus 20";
    EXPECT_NE(m_grid.GetFixedColumn()->m_width, narrow);
    m_grid.SetShowRowNumbers(false);
    // The numbers leave the cells with the next fill.
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    EXPECT_EQ(Text(m_grid.GetFixedColumn()->GetRowCells(0)->GetText(0)), "");
}

// While it fills, the grid lends the evaluator its own cursor and THIS; both must be exchanged
// back, or the caller's next script would read the wrong record and object.
TEST_F(GridFill, TheCurrentTableAndTheScriptObjectsAreRestored)
{
    auto* self = new formstest::CMemberObject;
    self->m_values["NUMBER"].SetInt(42);
    m_grid.SetWindowObject(self);
    GridColumn* column = Add("<Cell><Expression>THIS.Number + qty</Expression></Cell>"
                             "<Cell><Expression>ALLTRIM(OTHER.code)</Expression></Cell>");
    // Leaves only the first of the two cells in use.
    ASSERT_TRUE(column->SetRowCount(1));
    CDataCursor other;
    ASSERT_EQ(other.Create("other(code char(5))"), 0);
    ASSERT_TRUE(other.AppendBlank());
    other.Go(0);
    other.SetText(0, "X1");
    m_eval.SetObjectCursor(&other, "OTHER");
    m_eval.SetVariableInt("THIS", 7);
    ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
    const CBTreeNode* value = column->GetDisplayedCell(1, 0, false)->GetTypedValue();
    ASSERT_NE(value, nullptr);
    // Row 1 has qty 2, and 42 + 2 = 44. The 7 set as THIS beforehand must not be seen here.
    EXPECT_EQ(TypedValueToInt(value), 44) << "THIS is the grid while it fills";
    // Afterwards the evaluator has its own table and THIS again.
    CEvalValue result;
    ASSERT_TRUE(m_eval.Evaluate("ALLTRIM(OTHER.code)", &result));
    EXPECT_STREQ(result.GetText(), "X1");
    ASSERT_TRUE(m_eval.Evaluate("THIS", &result));
    EXPECT_EQ(result.GetInt(), 7);
    CString alias;
    // Offers the table that should already be current: getting the same one back proves the
    // restoring and leaves the evaluator unchanged.
    EXPECT_EQ(m_eval.ExchangeCurrentTable(&other, "OTHER", &alias), &other);
    EXPECT_EQ(Text(alias), "OTHER");
    // So does an expression a script asks the grid for.
    ASSERT_TRUE(m_grid.EvaluateExpression("THIS.Number * 2 + qty", &result));
    // The cursor is back on record 0, where qty is 0, so only 42 * 2 remains.
    EXPECT_EQ(result.GetInt(), 84 + 0);
    ASSERT_TRUE(m_eval.Evaluate("THIS", &result));
    EXPECT_EQ(result.GetInt(), 7);
    // Detached from the grid before the reference is released, and the local table is taken from
    // the evaluator, which outlives it.
    m_grid.SetWindowObject(nullptr);
    self->Release();
    m_eval.SetObjectCursor(nullptr, nullptr);
}

// Every subrow adds a blank and then its text: " g3", " 4,00" and, for the photo, the blank alone.
TEST_F(GridFill, RowTextIsABlankAndTheDisplayTextOfEachSubrow)
{
    GridColumn* column = Add("<RowCount>3</RowCount><Cell><FieldName>name</FieldName></Cell>"
                             "<Cell><Expression>price</Expression><Format>TYPE=N;PREC=2;</Format></Cell>"
                             "<Cell><FieldName>photo</FieldName></Cell>");
    m_grid.GetDataCursor()->Go(3);
    // Stays open to the end, since both calls evaluate the price expression on the cursor's record
    // 3.
    GridExpressionScope scope(&m_grid, true);
    EXPECT_EQ(Text(column->BuildRowText(&m_eval, -1)), " g3 4,00 ") << "a binary value adds only the blank";
    // -1 asks for all subrows, 1 for the second only.
    EXPECT_EQ(Text(column->BuildRowText(&m_eval, 1)), " 4,00");
}

}  // namespace
