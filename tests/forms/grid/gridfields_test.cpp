// Field values through the real forms engine: the VALID and WHEN checks
// with the columns' scripts and the form's event scripts stored in
// scriptdepository, the field-value and requestor variables, the cell
// accessors' neutral answers, the restored evaluator on every path, a grid
// a script destroys, and a caption read through the form's resources.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/form_windows.h"
#include "forms/grid/gridctrl.h"
#include "grid_testing.h"
#include "script/evaluate.h"

namespace {

using gridtest::Text;

// Fixture with a live grid over three records: "g0" to "g2" in name, 10, 20 and 30 in qty. Its one
// column has id 4 at position 0; subrow 0 shows the field qty, subrow 1 the expression name and so
// no field. Scripts report by writing THISFORM.Seen, which the tests read back with Seen().
class GridFields : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        // The base runs first because the metadata, the control object and the form object used
        // below come from it. A fatal failure in there returns only from the base's function, so
        // it has to be asked for here before going on.
        FormEventsPg::SetUp();
        if (HasFatalFailure())
            return;
        // Made on the heap so that a script can destroy the grid in the middle of a call; TearDown
        // deletes it otherwise.
        m_grid = new CGridCtrl;
        m_grid->m_metadata = m_metadata.get();
        m_grid->m_evaluator = &m_eval;
        m_grid->m_objectId = "CTL";
        m_grid->m_objectName = "Ctl1";
        m_grid->SetWindowObject(m_controlObject);
        m_grid->SetForm(&m_form);
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(10), qty int)"), 0);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(i);
            cursor->SetText(0, ("g" + std::to_string(i)).c_str());
            // Record positions count from 0, so record 1 holds 20.
            cursor->SetInt(1, 10 * (i + 1));
        }
        m_grid->SetDataCursor(cursor, true);
        m_grid->SetDisplayedRowCount(3);
        // The id 4 differs from the column's position 0, so a call that mixes up the two finds no
        // column. ValidateFieldValue takes the position, CanEditCell and GetCellValue take the id.
        m_column = m_grid->AddColumn(
            "<C><Id>4</Id><RowCount>2</RowCount><Cell><FieldName>qty</FieldName></Cell><Cell><Expression>name"
            "</Expression></Cell></C>");
        ASSERT_TRUE(m_grid->FillDisplayedRows(nullptr, -1));
        // Seen() looks the key up with at(), which throws when it is absent, so it must exist
        // before any test asks. The appending scripts also need a string to start from.
        m_formObject->m_values["SEEN"].SetString("");
    }

    void TearDown() override
    {
        // One test lets a script delete the grid; m_grid then still holds the old address, and a
        // second delete must not happen.
        if (IsLiveObject(m_grid)) {
            m_grid->SetWindowObject(nullptr);
            delete m_grid;
        }
        // Last, after the grid that was given pointers to the base's metadata, form and evaluator
        // is gone.
        FormEventsPg::TearDown();
    }

    std::string Seen() const
    {
        CString text;
        m_formObject->m_values.at("SEEN").Format(text);
        return text.GetText();
    }

    // THIS, the current table and its alias as a script sees them now.
    std::string Context()
    {
        CEvalValue result;
        if (!m_eval.Evaluate("THIS", &result))
            return "no THIS";
        CString text;
        result.Format(text);
        CString alias;
        // The current table is read by exchanging it for null and is put back at once under the
        // same alias; between the two calls the evaluator has no current table. After
        // UseOtherTable the result is "7/other/OTHER", and any table but m_other shows as "?".
        CDataCursor* table = m_eval.ExchangeCurrentTable(nullptr, nullptr, &alias);
        m_eval.ExchangeCurrentTable(table, alias.GetText());
        return std::string(text.GetText()) + "/" + (table == &m_other ? "other" : "?") + "/" + alias.GetText();
    }

    // Gives the evaluator a table and a THIS of its own, so that a grid which leaves its own
    // behind is noticed. The table is created once only: a field count of 0 means it does not
    // exist yet. A test that calls this takes the table away again at its end, since m_other is
    // destroyed before the evaluator in the base.
    void UseOtherTable()
    {
        if (m_other.GetFieldCount() == 0) {
            ASSERT_EQ(m_other.Create("other(x int)"), 0);
        }
        m_eval.SetObjectCursor(&m_other, "OTHER");
        m_eval.SetVariableInt("THIS", 7);
    }

    // Keeps its address after a script has deleted the grid, so test it with IsLiveObject before
    // use.
    CGridCtrl* m_grid = nullptr;
    GridColumn* m_column = nullptr;
    CDataCursor m_other;
};

// Both scripts would leave a mark in Seen, so an empty Seen proves that the refusal came before
// either ran.
TEST_F(GridFields, ValidateRefusesASubrowWithoutFieldNameBeforeAnyScript)
{
    AddScriptRow("CTL", "EVENT_GRIDVALID", "THISFORM.Seen = 'event'");
    m_column->SetExpressionText(kTextValidEvent, 1, "THISFORM.Seen = 'valid'");
    EXPECT_FALSE(m_grid->ValidateFieldValue(0, 0, 1, CEvalValue::FromInt(5)));
    EXPECT_EQ(Seen(), "");
    EXPECT_FALSE(m_grid->ValidateFieldValue(3, 0, 0, CEvalValue::FromInt(5))) << "no column at that position";
    EXPECT_EQ(Seen(), "");
}

TEST_F(GridFields, ValidateSetsTheFieldValueVariablesAndFiresTheEventWithRequestorZero)
{
    // The last part of the script, value > 5, is the event's verdict; the part before it only
    // records what the script was given. For 4 in row 2 it writes "qty|4|2|0|4|0|4" and then
    // vetoes, since 4 is not above 5.
    AddScriptRow("CTL", "EVENT_GRIDVALID",
                 "THISFORM.Seen = fieldName + '|' + ALLTRIM(STR(columnid)) + '|' + ALLTRIM(STR(row)) + '|' + "
                 "ALLTRIM(STR(subrow)) + '|' + ALLTRIM(STR(value)) + '|' + ALLTRIM(STR(requestor)) + '|' + "
                 "ALLTRIM(STR(_FIELDVALUE)); value > 5");
    // One condition reads each spelling of the variable, so both must be set before the column's
    // script runs. 1 fails the first half and 200 the second, and neither reaches the event; 4 and
    // 9 pass both.
    m_column->SetExpressionText(kTextValidEvent, 0, "_ЗНАЧЕНИЕПОЛЯ > 2 AND _FIELDVALUE < 100");
    const struct {
        int32_t value;
        bool accepted;
        std::string seen;
    } kCases[] = {
        {1, false, ""},                 // the column's script refuses; no event
        {4, false, "qty|4|2|0|4|0|4"},  // the event's script vetoes
        {9, true, "qty|4|2|0|9|0|9"},
        {200, false, ""},
    };
    for (const auto& c : kCases) {
        // Cleared for each case, or a case that fires no event would show the text of the one
        // before.
        m_formObject->m_values["SEEN"].SetString("");
        EXPECT_EQ(m_grid->ValidateFieldValue(0, 2, 0, CEvalValue::FromInt(c.value)), c.accepted) << c.value;
        EXPECT_EQ(Seen(), c.seen) << c.value;
        CEvalValue kept;
        // Checked after refusals too: the variables are set before the scripts run and are not
        // taken back when one says no.
        ASSERT_TRUE(m_eval.GetVariable("_FIELDVALUE", &kept));
        EXPECT_EQ(kept.GetInt(), c.value) << "the variables keep the value afterwards";
        ASSERT_TRUE(m_eval.GetVariable("_ЗНАЧЕНИЕПОЛЯ", &kept));
        EXPECT_EQ(kept.GetInt(), c.value);
    }
}

// A script of nothing but white space, the byte 0xA0 included, must not run and so cannot refuse.
// The event alone decides: 6 > 5 is accepted and 5 > 5 is not.
TEST_F(GridFields, ABlankValidEventCountsAsAbsent)
{
    AddScriptRow("CTL", "EVENT_GRIDVALID", "value > 5");
    m_column->SetExpressionText(kTextValidEvent, 0, " \t\r\n\v\f\xA0");
    EXPECT_TRUE(m_grid->ValidateFieldValue(0, 0, 0, CEvalValue::FromInt(6)));
    EXPECT_FALSE(m_grid->ValidateFieldValue(0, 0, 0, CEvalValue::FromInt(5)));
}

// CanEditCell takes row, subrow and column id, with the requestor last. The column's WHEN script
// is asked first and the event only if that agrees, as in validation.
TEST_F(GridFields, CanEditCellGivesRequestorAsAnIntegerAndTheValueBeforeTheEdit)
{
    AddScriptRow("CTL", "EVENT_GRIDWHEN",
                 "THISFORM.Seen = fieldName + '|' + ALLTRIM(STR(value)) + '|' + ALLTRIM(STR(requestor)); row <> 1");
    // Arithmetic on the requestor shows that it arrives as a number: 1 + 1 is not above 2, so
    // requestor 1 is refused, while 2 + 1 is.
    m_column->SetExpressionText(kTextWhenEvent, 0, "requestor + 1 > 2");
    EXPECT_FALSE(m_grid->CanEditCell(0, 0, 4, false, false, 1)) << "the WHEN script refuses requestor 1";
    EXPECT_EQ(Seen(), "");
    EXPECT_TRUE(m_grid->CanEditCell(0, 0, 4, false, false, 2));
    // The value is the one the cell shows now, 10 in row 0 and 20 in row 1, as no new one has been
    // entered yet.
    EXPECT_EQ(Seen(), "qty|10|2");
    EXPECT_FALSE(m_grid->CanEditCell(1, 0, 4, false, false, 2)) << "the event vetoes row 1";
    EXPECT_EQ(Seen(), "qty|20|2");
    CEvalValue requestor;
    // The variable outlives the call, so its type can be looked at afterwards.
    ASSERT_TRUE(m_eval.GetVariable("requestor", &requestor));
    EXPECT_TRUE(requestor.IsInteger());
    EXPECT_FALSE(m_grid->CanEditCell(0, 0, 99, false, false, 2)) << "no such column";
    EXPECT_FALSE(m_grid->CanEditCell(7, 0, 4, false, false, 2)) << "no such cell";
}

// Each step ends a call in another way: acceptance, refusal by the column's script, a syntax
// error, a WHEN refusal and an unknown name. Context() must give the same text after each, or
// later scripts would run against the grid's table and THIS.
TEST_F(GridFields, TheCurrentTableAndTheScriptObjectsComeBackOnEveryPath)
{
    AddScriptRow("CTL", "EVENT_GRIDVALID", "THISFORM.Seen = ALLTRIM(STR(THIS.Number)) + ALLTRIM(name); TRUE");
    UseOtherTable();
    const std::string before = Context();
    // Pins the starting state, so that the later comparisons cannot pass on two equally wrong
    // texts.
    ASSERT_EQ(before, "7/other/OTHER");
    // Can hold only while the grid's context is in force: THIS must be an object with a Number,
    // not the 7 set before, and qty is a field of the grid's cursor, not of the other table. With
    // -3 only the last condition fails, so the refusal comes after the switch was made.
    m_column->SetExpressionText(kTextValidEvent, 0, "THIS.Number < 2 AND qty > 0 AND _FIELDVALUE > 0");
    // name in the event's script is read from the current record, hence "g0" in what it reports.
    m_grid->GetDataCursor()->Go(0);
    EXPECT_TRUE(m_grid->ValidateFieldValue(0, 0, 0, CEvalValue::FromInt(3)));
    EXPECT_EQ(Seen(), "1g0") << "the event saw the grid and its cursor";
    EXPECT_EQ(Context(), before);
    EXPECT_FALSE(m_grid->ValidateFieldValue(0, 0, 0, CEvalValue::FromInt(-3)));
    EXPECT_EQ(Context(), before) << "after a refusal";
    m_column->SetExpressionText(kTextValidEvent, 0, "1 +* 2");
    EXPECT_FALSE(m_grid->ValidateFieldValue(0, 0, 0, CEvalValue::FromInt(3))) << "an error refuses";
    EXPECT_EQ(Context(), before) << "after an error";
    m_column->SetExpressionText(kTextWhenEvent, 0, "qty < 0");
    // Row 0 holds 10, so qty < 0 refuses.
    EXPECT_FALSE(m_grid->CanEditCell(0, 0, 4, false, false, 1));
    EXPECT_EQ(Context(), before);
    CEvalValue result;
    EXPECT_FALSE(m_grid->EvaluateExpression("nosuchname + 1", &result));
    EXPECT_EQ(Context(), before);
    // Taken away before m_other goes, as the evaluator lives on in the base.
    m_eval.SetObjectCursor(nullptr, nullptr);
}

// The event's script closes the window, and the handler deletes the grid while ValidateFieldValue
// is still running. The script ends in TRUE, yet the answer is false, because no grid is left to
// take the value. After a script returns, the grid must be known to be alive before any member is
// touched.
TEST_F(GridFields, AScriptThatDestroysTheGridStopsTheOperation)
{
    m_controlObject->m_onClose = [this] {
        // The same order as in TearDown: the window object is detached before the grid is deleted.
        m_grid->SetWindowObject(nullptr);
        delete m_grid;
    };
    AddScriptRow("CTL", "EVENT_GRIDVALID", "THIS.CloseWindow(); TRUE");
    UseOtherTable();
    const std::string before = Context();
    EXPECT_FALSE(m_grid->ValidateFieldValue(0, 0, 0, CEvalValue::FromInt(3)));
    // Only the address is tested here; the object behind it is gone.
    EXPECT_FALSE(IsLiveObject(m_grid));
    // The evaluator is not the grid's own and outlives it, so it must get its table and THIS back
    // even when the grid does not survive the script.
    EXPECT_EQ(Context(), before);
    m_eval.SetObjectCursor(nullptr, nullptr);
}

// Row 9 lies past the three displayed rows. An accessor must answer without a cell, since callers
// may ask for any address; the second half asks the same accessors about a real cell to show that
// the neutral answers are not their only ones.
TEST_F(GridFields, CellAccessorsAnswerNeutrallyWithoutACell)
{
    GridCellAddress none;
    none.row = 9;
    none.columnId = 4;
    EXPECT_EQ(m_grid->GetCellType(none), 240);
    EXPECT_EQ(m_grid->GetCellBackColor(none), -1);
    EXPECT_FALSE(m_grid->IsCellEditing(none));
    EXPECT_FALSE(m_grid->IsCellShown(none));
    EXPECT_FALSE(m_grid->IsCellEditable(none));
    CellStyle style;
    EXPECT_FALSE(m_grid->GetCellStyle(none, false, false, &style));
    EXPECT_EQ(Text(m_grid->GetCellText(m_column, 9, 0, false)), "");
    // The one question answered with true: a cell that is not there must not be offered for
    // editing.
    EXPECT_TRUE(m_grid->IsCellReadOnly(m_column, 9, 0));
    CEvalValue value;
    EXPECT_FALSE(m_grid->GetCellValue(9, 0, 4, false, &value));
    GridCellAddress cell;
    cell.row = 1;
    cell.columnId = 4;
    EXPECT_EQ(m_grid->GetCellType(cell), 16);
    EXPECT_TRUE(m_grid->IsCellShown(cell));
    ASSERT_TRUE(m_grid->GetCellValue(1, 0, 4, false, &value));
    EXPECT_EQ(value.GetInt(), 20);
    // Subrow 1 has no field; its text comes from the expression name in record 1.
    EXPECT_EQ(Text(m_grid->GetCellText(m_column, 1, 1, false)), "g1");
    // Fields count from 0, so index 1 is qty. An unknown name gives 0.
    EXPECT_EQ(m_grid->GetFieldTypeCode("qty"), m_grid->GetDataCursor()->GetFieldType(1));
    EXPECT_EQ(m_grid->GetFieldTypeCode("nosuch"), 0);
    // Without a window there is nothing to edit in.
    EXPECT_FALSE(m_grid->BeginEdit(cell));
    EXPECT_FALSE(m_grid->IsCellEditing(cell));
}

// Any one of several flags is enough to make a cell read-only. The grid's, the subrow's and the
// column's are set and cleared in turn, with all others off, so each refusal has one cause.
TEST_F(GridFields, ReadOnlyGridColumnSubrowAndDynamicFlags)
{
    GridCellAddress cell;
    cell.row = 0;
    cell.columnId = 4;
    EXPECT_TRUE(m_grid->IsCellEditable(cell));
    m_grid->SetReadOnly(true);
    // The grid's flag has to cover all six cells, the subrow without a field included.
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t subrow = 0; subrow < 2; ++subrow) {
            cell.row = row;
            cell.subrow = subrow;
            EXPECT_FALSE(m_grid->IsCellEditable(cell)) << row << subrow;
        }
    m_grid->SetReadOnly(false);
    // The loops left the address at row 2, subrow 1.
    cell.row = 0;
    cell.subrow = 0;
    m_column->Data().SetReadOnly(0, true);
    EXPECT_FALSE(m_grid->IsCellEditable(cell)) << "the subrow's template";
    m_column->Data().SetReadOnly(0, false);
    m_column->m_readOnly = 1;
    EXPECT_FALSE(m_grid->IsCellEditable(cell)) << "the column";
    m_column->m_readOnly = 0;
    DynamicFormatValues readOnly;
    // Holds for row 1 with 20 but not for row 0 with 10, so the same template gives one editable
    // and one read-only cell.
    readOnly.condition = "qty > 15";
    readOnly.readOnly = 1;
    ASSERT_TRUE(m_column->Data().AddDynamicFormat(0, readOnly));
    // Filled again before the flags are read, as the format was added after the last fill.
    ASSERT_TRUE(m_grid->FillDisplayedRows(nullptr, -1));
    EXPECT_TRUE(m_grid->IsCellEditable(cell));
    cell.row = 1;
    EXPECT_FALSE(m_grid->IsCellEditable(cell)) << "the dynamic format's flag";
    cell.fixed = true;
    EXPECT_FALSE(m_grid->IsCellEditable(cell));
}

// The word is matched in any case and with blanks around it: " Date " gives 6. Note the order of
// arguments: GetSubrowSelectType takes the subrow first and the column id second.
TEST_F(GridFields, SelectTypesBySubrowInAnyCase)
{
    const struct {
        const char* word;
        int32_t code;
    } kWords[] = {{"float", 3}, {"DOUBLE", 3}, {"Double", 3}, {"charnd", 254}, {" Date ", 6}, {"list", 0}};
    for (const auto& w : kWords) {
        ASSERT_TRUE(m_grid->SetSubrowSelectType(m_column, 1, w.word));
        EXPECT_EQ(m_grid->GetSubrowSelectType(1, 4), w.code) << w.word;
    }
    // The column has two subrows, so index 2 is the first one out of range.
    EXPECT_FALSE(m_grid->SetSubrowSelectType(m_column, 2, "CHAR"));
    EXPECT_FALSE(m_grid->SetSubrowSelectType(nullptr, 0, "CHAR"));
    EXPECT_EQ(m_grid->GetSubrowSelectType(1, 4, true), 0) << "a header cell";
    // An unknown column or subrow gives 0, the same code as "list", so 0 alone does not tell that
    // the subrow exists.
    EXPECT_EQ(m_grid->GetSubrowSelectType(1, 99), 0);
    EXPECT_EQ(m_grid->GetSubrowSelectType(5, 4), 0);
}

// A caption that starts with "@" names a text resource. The row is stored before the column is
// added, and its three bytes come back as "Da!".
TEST_F(GridFields, ACaptionNamingATextResourceIsReadThroughTheResources)
{
    Sql("INSERT INTO resourcedepository (type, name, locale, resource_data, imagetype, imagewidth, imageheight) "
        "VALUES (4, 'Sys_ButtonYes', 0, decode('" +
        std::string("446121") + "', 'hex'), 0, 0, 0)");
    GridColumn* column = m_grid->AddColumn("<C><Header><Caption>@Sys_ButtonYes</Caption></Header></C>");
    EXPECT_EQ(Text(column->GetHeaderText(0)), "Da!");
    GridColumn* unknown = m_grid->AddColumn("<C><Header><Caption>@NoSuchText</Caption></Header></C>");
    // With no such resource the caption is shown as written, "@" included.
    EXPECT_EQ(Text(unknown->GetHeaderText(0)), "@NoSuchText");
}

}  // namespace

namespace {

// The new width is offered to the event first and stored only if the script agrees.
TEST_F(GridFields, AutoFitFiresColumnResizingAndAVetoKeepsTheWidth)
{
    // The form is the grid's parent and needs its window before the grid can be created in it.
    CreateWindows();
    ASSERT_TRUE(m_grid->CreateEx(0, "grid", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, &m_form, 0));
    AddScriptRow("CTL", "EVENT_COLUMNRESIZING",
                 "THISFORM.Seen = ALLTRIM(STR(columnid)) + ':' + ALLTRIM(STR(width)); width < 60");
    // Far wider than the text needs, so a changed width can only come from the measuring.
    m_column->m_width = 300;
    EXPECT_TRUE(m_grid->AutoFitColumn(0, 0, false));
    const std::string seen = Seen();
    // rfind from position 0 asks whether the text starts with "4:", the column's id; the rest is
    // the offered width.
    ASSERT_EQ(seen.rfind("4:", 0), 0u) << seen;
    // Read back from the script rather than written down here, as the measured width depends on
    // the font.
    const int measured = std::stoi(seen.substr(2));
    EXPECT_LT(measured, 60);
    EXPECT_EQ(m_column->m_width, measured) << "the handler allowed it";
    // 300 extra percent makes it wider than the handler allows.
    EXPECT_TRUE(m_grid->AutoFitColumn(0, 300, false));
    // 300 percent extra means the measured width plus three times itself. If 20 were measured, 80
    // would be offered, and width < 60 vetoes it. The call still returns true, so its result does
    // not tell whether the width changed.
    EXPECT_EQ(Seen(), "4:" + std::to_string(measured * 4));
    EXPECT_EQ(m_column->m_width, measured) << "a veto keeps the width";
    // The window goes before TearDown deletes the grid object.
    m_grid->DestroyWindow();
}

}  // namespace

namespace {

// The cursor's qty values in its present order.
std::string Order(CDataCursor* cursor)
{
    std::string out;
    for (int i = 0; i < cursor->GetRecordCount(); ++i) {
        // Moves the cursor and leaves it on the last record, so a caller that needs a position
        // must set it again.
        cursor->Go(i);
        out += std::to_string(cursor->GetInt(1)) + " ";
    }
    return out;
}

TEST_F(GridFields, SortingOrdersTheCursorFlipsAndHearsItsEvents)
{
    // Appends to Seen, so the text keeps every event in order. The verdict headerrow < 1 vetoes a
    // click in header row 1.
    AddScriptRow("CTL", "EVENT_BEFORESORT",
                 "THISFORM.Seen = THISFORM.Seen + 'B' + ALLTRIM(STR(columnid)) + ALLTRIM(STR(subrow)) + "
                 "ALLTRIM(STR(headerrow)); headerrow < 1");
    AddScriptRow("CTL", "EVENT_SORTED", "THISFORM.Seen = THISFORM.Seen + 'S'; TRUE");
    m_grid->AddColumn("<C><Id>5</Id><Cell><FieldName>name</FieldName></Cell></C>");
    CDataCursor* cursor = m_grid->GetDataCursor();
    // The arguments are subrow, header row and column id; the event writes them as id, subrow,
    // header row, here "B400".
    ASSERT_TRUE(m_grid->SortByColumn(0, 0, 4));
    EXPECT_EQ(Order(cursor), "10 20 30 ");
    ASSERT_TRUE(m_grid->SortByColumn(0, 0, 4));
    EXPECT_EQ(Order(cursor), "30 20 10 ") << "the same column again flips the direction";
    ASSERT_EQ(m_grid->GetSortList().size(), 1u);
    EXPECT_FALSE(m_grid->GetSortList()[0].ascending);
    // Subrow 1 shows an expression and names no field; header row 1 is vetoed.
    EXPECT_FALSE(m_grid->SortByColumn(1, 0, 4));
    EXPECT_FALSE(m_grid->SortByColumn(0, 1, 4));
    EXPECT_FALSE(m_grid->SortByColumn(0, 0, 99));
    // Two sorts give "B400S" each. The three refusals give "B410", "B401" and "B9900" with no "S":
    // the first event comes before the field or even the column is looked up, the second only
    // after a sort was done.
    EXPECT_EQ(Seen(), "B400SB400SB410B401B9900");
    ASSERT_EQ(m_grid->GetSortList().size(), 1u) << "refusals leave the sort as it was";
    EXPECT_EQ(Order(cursor), "30 20 10 ");
    // A second key, then the first one flipped: ordered by both in turn.
    ASSERT_TRUE(m_grid->AddSortColumn(0, 0, 5));
    EXPECT_TRUE(m_grid->IsSortColumn(0, 5));
    // Unchanged, because no two records share a qty and the second key never has to decide.
    EXPECT_EQ(Order(cursor), "30 20 10 ");
    ASSERT_TRUE(m_grid->AddSortColumn(0, 0, 4));
    // Column 4 is already a key, so it is turned round in its place instead of being added a third
    // time; the list stays at two with qty still first.
    EXPECT_EQ(Order(cursor), "10 20 30 ");
    ASSERT_EQ(m_grid->GetSortList().size(), 2u);
    EXPECT_TRUE(m_grid->GetSortList()[0].ascending);
    m_grid->ClearSorting();
    EXPECT_TRUE(m_grid->GetSortList().empty());
    EXPECT_FALSE(m_grid->IsSortColumn(0, 4));
    // Clearing must reach the cursor as well as the grid's own list.
    EXPECT_FALSE(cursor->IsSorted());
}

// The event is heard when the filters are applied as a whole, with columnid -1 as no single column
// is meant.
TEST_F(GridFields, FiltersNarrowTheCursorAndAReplacedOneReappliesThemAll)
{
    AddScriptRow("CTL", "EVENT_SETFILTER", "THISFORM.Seen = THISFORM.Seen + 'F' + ALLTRIM(STR(columnid)); TRUE");
    CDataCursor* cursor = m_grid->GetDataCursor();
    DataCursorFilter above;
    above.conditionFrom = kFilterGreater;
    above.valueFrom = "10";
    // The field comes from the column's subrow; a new filter narrows at once
    // without the event.
    ASSERT_TRUE(m_grid->AddFilter(&above, 4, 0, 0, true));
    // Greater than "10" leaves out the record that holds 10 itself.
    EXPECT_EQ(Order(cursor), "20 30 ");
    EXPECT_EQ(Seen(), "");
    EXPECT_TRUE(m_grid->IsFilterColumn(0, 4));
    EXPECT_EQ(Text(m_grid->GetFilterList()[0].condition.fieldName), "qty");
    // The same column and subrow again: replaced, every filter applied anew.
    above.valueFrom = "20";
    ASSERT_TRUE(m_grid->AddFilter(&above, 4, 0, 0, true));
    EXPECT_EQ(Order(cursor), "30 ");
    // The order alone would not show this: both filters together would also leave just 30. One
    // entry in the list proves that the old one is gone.
    EXPECT_EQ(m_grid->GetFilterList().size(), 1u);
    EXPECT_EQ(Seen(), "F-1");
    // No field to test: refused; no condition: nothing to do.
    EXPECT_FALSE(m_grid->AddFilter(&above, 4, 1, 0, true));
    EXPECT_FALSE(m_grid->AddFilter(&above, 99, 0, 0, true));
    EXPECT_TRUE(m_grid->AddFilter(nullptr, 4, 0, 0, true));
    EXPECT_EQ(m_grid->GetFilterList().size(), 1u);
    ASSERT_TRUE(m_grid->ClearFilter(true));
    EXPECT_EQ(Order(cursor), "10 20 30 ");
    EXPECT_FALSE(m_grid->IsFilterColumn(0, 4));
    // Clearing applies the now empty list and fires the event once more, again with -1.
    EXPECT_EQ(Seen(), "F-1F-1");
}

// Each column is asked about separately: the veto for column 5 must not stop column 4 from being
// fitted.
TEST_F(GridFields, FittingEveryColumnFiresResizingPerColumn)
{
    CreateWindows();
    m_grid->AddColumn("<C><Id>5</Id><Width>300</Width><Cell><FieldName>name</FieldName></Cell></C>");
    ASSERT_TRUE(m_grid->CreateEx(0, "grid", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, &m_form, 0));
    ASSERT_TRUE(m_grid->FillDisplayedRows(nullptr, -1));
    AddScriptRow("CTL", "EVENT_COLUMNRESIZING",
                 "THISFORM.Seen = THISFORM.Seen + ALLTRIM(STR(columnid)) + ';'; "
                 "columnid <> 5");
    HDC dc = CreateCompatibleDC(nullptr);
    // Measured with the grid's own style and image list, so that FitColumns must come to the same
    // number before it adds its percentage.
    const int measured = m_column->MeasureWidth(dc, m_grid->m_gridStyle, m_grid->GetImageList());
    DeleteDC(dc);
    m_column->m_width = 500;
    m_grid->FitColumns(20);
    EXPECT_EQ(Seen(), "4;5;");
    // Whole-number division drops the fraction: for a measured width of 33 the extra is 6 and the
    // result 39.
    EXPECT_EQ(m_column->m_width, measured + measured * 20 / 100);
    EXPECT_EQ(m_grid->GetColumnAt(1)->m_width, 300) << "vetoed";
    // Column 5 keeps its width but still moves, since its left edge follows the new width of the
    // column before it.
    EXPECT_EQ(m_grid->GetColumnAt(1)->m_x, m_column->m_x + m_column->m_width) << "laid out again";
    m_grid->DestroyWindow();
}

// The marked area is one pixel larger to the right and at the bottom: a cell whose right edge is
// at 80 gives an update rectangle that ends at 81.
TEST_F(GridFields, InvalidatingACellMarksItsRectangleAndOnePixelMore)
{
    m_grid->SetRowHeight(20);
    m_grid->SetHeaderHeight(20);
    GridCellAddress cell;
    cell.row = 1;
    cell.subrow = 0;
    cell.columnId = 4;
    // Asked before CreateEx, while there is no window to mark.
    EXPECT_FALSE(m_grid->InvalidateCell(cell)) << "no window";
    CreateWindows();
    ASSERT_TRUE(m_grid->CreateEx(0, "grid", WS_CHILD | WS_VISIBLE, 0, 0, 250, 150, &m_form, 0));
    ASSERT_TRUE(m_grid->FillDisplayedRows(nullptr, -1));
    m_grid->LayoutColumns();
    // Pending painting is done and the rest declared valid, so that the update rectangle read
    // below holds nothing but what InvalidateCell adds.
    UpdateWindow(m_grid->GetSafeHwnd());
    ValidateRect(m_grid->GetSafeHwnd(), nullptr);
    RECT expected{};
    ASSERT_TRUE(m_grid->GetCellClientRect(cell, &expected));
    ASSERT_TRUE(m_grid->InvalidateCell(cell));
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(m_grid->GetSafeHwnd(), &update, FALSE));
    EXPECT_EQ(update.left, expected.left);
    EXPECT_EQ(update.top, expected.top);
    EXPECT_EQ(update.right, expected.right + 1);
    EXPECT_EQ(update.bottom, expected.bottom + 1);
    // Emptied again, or the last check could not show that the refused calls marked nothing.
    ValidateRect(m_grid->GetSafeHwnd(), nullptr);
    // A hidden cell or an unknown column marks nothing.
    m_grid->GetCell(cell)->m_visible = 0;
    EXPECT_FALSE(m_grid->InvalidateCell(cell));
    // Shown again, so that the next refusal can only be due to the unknown column.
    m_grid->GetCell(cell)->m_visible = 1;
    cell.columnId = 99;
    EXPECT_FALSE(m_grid->InvalidateCell(cell));
    EXPECT_FALSE(GetUpdateRect(m_grid->GetSafeHwnd(), &update, FALSE));
    m_grid->DestroyWindow();
}

}  // namespace
