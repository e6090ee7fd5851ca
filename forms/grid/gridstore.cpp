// Storing typed text into the fields behind grid cells: the conversion by
// the field's type, the VALID checks, the text field and its update
// expression, the sort a stored key drops; clearing the current cell or
// the selection through the same path.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "forms/grid/gridctrl.h"
#include "forms/vocabulary.h"
#include "script/evaluate.h"
#include "script/variables.h"

namespace {

// The length is compared first, so the loop never reads past the terminator. With length 8,
// "20240131" passes, "2024013" is too short, and "2024-1-3" has eight characters but fails at the
// dash.
bool AllDigits(const char* text, size_t length)
{
    if (std::strlen(text) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

}  // namespace

// The result tells only whether the field's kind has a conversion, not whether the text made
// sense: "abc" for an integer field returns true and stores 0. Null text counts as empty.
bool ConvertTextForField(const char* text, int32_t fieldType, int32_t dateOrder, CEvalValue* out)
{
    if (!text)
        text = "";
    switch (FieldTraits(fieldType).kind) {
    case FieldKind::kText: out->SetString(text); return true;
    case FieldKind::kInt: out->SetInt(static_cast<int32_t>(std::strtol(text, nullptr, 10))); return true;
    case FieldKind::kDouble: {
        // Spreadsheets of this locale write a decimal comma.
        std::string number(text);
        // "3,5" becomes "3.5". Text that already has a point keeps its commas, so "1,234.5" is
        // read by strtod up to the comma and gives 1.
        if (number.find('.') == std::string::npos)
            if (const size_t comma = number.find(','); comma != std::string::npos)
                number[comma] = '.';
        out->SetDouble(std::strtod(number.c_str(), nullptr));
        return true;
    }
    case FieldKind::kDateTime: {
        CDateTime date;
        // Eight digits are the year, month and day the calendar sends.
        ParseDateTime(&date, text, AllDigits(text, 8) ? 9 : dateOrder);
        out->SetDate(date);
        return true;
    }
    case FieldKind::kLogical: out->SetLogical(DescriptionBool(text) ? 1 : 0); return true;
    // The length comes from strlen, so the bytes stored leave out the terminating zero.
    case FieldKind::kBinary: out->SetBytes(text, static_cast<int>(std::strlen(text))); return true;
    default: return false;
    }
}

// Goes from the widest flag to the narrowest. A negative row means the record is not displayed, so
// there is no cell to ask and the grid, column and subrow flags decide alone.
bool CGridCtrl::IsStoreReadOnly(GridColumn* column, int32_t row, int32_t subrow) const
{
    if (m_readOnly || column->m_readOnly || column->Data().IsReadOnly(subrow))
        return true;
    const CGridCell* cell = row >= 0 ? column->GetDisplayedCell(row, subrow, false) : nullptr;
    return cell && cell->m_readOnly;
}

// Returns 0 when stored, -1 for a missing column, subrow, cursor or record, -6 for read-only, -7
// when there is no field or no conversion for it, and -5 when validation refuses. Nothing is
// written until all these checks have passed.
int32_t CGridCtrl::SetCellValueFromText(int32_t position, int32_t columnId, int32_t subrow, const char* text)
{
    GridColumn* column = FindColumn(columnId);
    if (!column || !m_cursor || subrow < 0 || subrow >= column->GetSubrowCount())
        return -1;
    const int32_t row = DisplayedRowOfPosition(position);
    if (IsStoreReadOnly(column, row, subrow))
        return -6;
    const CString field = column->GetFieldName(subrow);
    if (IsAbsentText(field.GetText()))
        return -7;
    const int32_t fieldIndex = m_cursor->FindField(field.GetText());
    if (fieldIndex < 0)
        return -7;
    CEvalValue value;
    if (!ConvertTextForField(text, m_cursor->GetFieldType(fieldIndex), m_cursor->GetDateOrder(), &value))
        return -7;
    if (position < 0 || position >= m_cursor->GetRecordCount())
        return -1;
    const int32_t columnPosition = GetColumnIndexById(columnId);
    // Runs before the cursor is moved to the record for the write, so a refused value leaves the
    // field as it was.
    if (!ValidateFieldValue(columnPosition, row, subrow, value))
        return -5;
    // A script may have moved the cursor or dropped the column.
    column = FindColumn(columnId);
    if (!column || !m_cursor)
        return -1;
    // The position is compared after the move, because writing without having reached the record
    // would change a different one.
    m_cursor->Go(position, true);
    if (m_cursor->GetPosition() != position)
        return -1;
    m_cursor->SetValue(fieldIndex, value);
    StoreTextField(column, subrow, value);
    // The new value may put the record out of order, so the old sort can no longer be claimed for
    // this column.
    if (IsSortColumn(subrow, columnId))
        m_sortList.clear();
    RefreshCurrentRow();
    return 0;
}

// Takes a displayed row and turns it into the cursor position that SetCellValueFromText works
// with, passing that method's result code on.
int32_t CGridCtrl::SetCellText(const GridCellAddress& address, const char* text)
{
    if (address.header || address.fixed || !FindColumn(address.columnId))
        return -1;
    if (!IsCellEditable(address))
        return -6;
    const GridDisplayedRow* displayed = GetDisplayedRow(address.row);
    if (!displayed || !displayed->valid)
        return -1;
    const int32_t result =
        SetCellValueFromText(displayed->position, address.columnId, address.subrow, text ? text : "");
    // Scripts run by the store can destroy the grid, so members are touched only after the live
    // check; the result is a local and can be returned either way.
    if (IsLiveObject(this) && GetSafeHwnd())
        InvalidateRow(address.row);
    return result;
}

// Expects the cursor to stand on the record already, as SetCellValueFromText leaves it. Without an
// update expression the text field gets the same value; with one it gets the expression's result
// formatted as text.
void CGridCtrl::StoreTextField(GridColumn* column, int32_t subrow, const CEvalValue& value)
{
    const CString textField = column->GetTextFieldName(subrow);
    const int32_t index = IsAbsentText(textField.GetText()) ? -1 : m_cursor->FindField(textField.GetText());
    if (index < 0)
        return;
    const CString update = column->GetExpressionText(kTextUpdateExpression, subrow);
    if (IsAbsentText(update.GetText())) {
        m_cursor->SetValue(index, value);
        return;
    }
    if (!m_evaluator)
        return;
    // The expression may read the new value under either spelling, from the evaluator or from its
    // globals, so all of them are set before it runs.
    for (const char* name : {"_ЗНАЧЕНИЕПОЛЯ", "_FIELDVALUE"}) {
        m_evaluator->SetVariable(name, &value);
        if (CVariableDict* globals = m_evaluator->GetGlobals())
            globals->Set(name, &value);
    }
    CEvalValue result;
    bool ran;
    {
        GridExpressionScope scope(this, true);
        ran = m_evaluator->EvaluateKept(update.GetText(), &result);
    }
    if (!ran || !IsLiveObject(this) || !m_cursor)
        return;
    CString text;
    result.Format(text, 8, m_cursor->GetDateOrder());
    m_cursor->SetText(index, text.GetText());
}

void CGridCtrl::RefreshCurrentRow()
{
    // The displayed row showing the cursor's record is filled again at
    // the next paint.
    if (!m_cursor)
        return;
    const int32_t row = DisplayedRowOfPosition(m_cursor->GetPosition());
    if (row < 0)
        return;
    m_refillPending = true;
    InvalidateRow(row);
}

// True means that clearing was attempted, not that each cell was stored: the codes from
// SetCellValueFromText are ignored, so read-only cells are passed over. Empty text goes through
// the normal conversion, which makes a number field 0.
bool CGridCtrl::ClearSelectionValues()
{
    if (m_readOnly || !m_cursor)
        return false;
    const bool rows = m_selectedRows.GetCount() > 0;
    const bool columns = m_selectedColumns.GetCount() > 0;
    if (!rows && !columns) {
        if (m_currentCell.row < 0)
            ShowCurrentRow();
        RefreshCurrentCellRow();
        // A copy, since a script run by the store may change the current cell before its row is
        // invalidated.
        const GridCellAddress cell = m_currentCell;
        if (cell.row < 0 || !FindColumn(cell.columnId) || cell.subrow < 0)
            return false;
        const int32_t position = m_cursor->GetPosition();
        SetCellValueFromText(position, cell.columnId, cell.subrow, "");
        if (IsLiveObject(this))
            InvalidateRow(cell.row);
        return true;
    }
    // The ids first: a script run by a store may change the columns.
    std::vector<int32_t> ids;
    // With no column selected all columns are taken, so selected rows are cleared whole; with both
    // selected, only the cells where they cross are cleared.
    for (const auto& column : m_columns)
        if (!columns || m_selectedColumns.Contains(column->m_id))
            ids.push_back(column->m_id);
    const auto storeEmpty = [&](int32_t position, int32_t id) {
        // The column is looked up again for each record, and one that a script has dropped yields
        // no subrows.
        GridColumn* column = FindColumn(id);
        const int32_t subrows = column ? column->GetSubrowCount() : 0;
        for (int32_t s = 0; s < subrows && IsLiveObject(this); ++s)
            SetCellValueFromText(position, id, s, "");
    };
    if (rows) {
        // A copy of the selection, so that scripts changing it do not disturb the loop.
        const std::vector<int32_t> positions = m_selectedRows.Values();
        for (int32_t position : positions) {
            for (int32_t id : ids) {
                storeEmpty(position, id);
                if (!IsLiveObject(this))
                    return false;
            }
            InvalidateRow(DisplayedRowOfPosition(position));
        }
    } else {
        // Only columns: every record of the cursor, not only those shown.
        for (int32_t id : ids) {
            // The cursor and its record count are read again on each pass, because a store may run
            // scripts that change either.
            for (int32_t position = 0; m_cursor && position < m_cursor->GetRecordCount(); ++position) {
                storeEmpty(position, id);
                if (!IsLiveObject(this))
                    return false;
            }
            InvalidateColumn(GetColumnIndexById(id));
        }
    }
    m_refillPending = true;
    return true;
}

// Selected rows are deleted as records here, so the row branch of ClearSelectionValues is not
// reached through this method.
bool CGridCtrl::DeleteOrClear()
{
    if (m_selectedRows.GetCount() > 0)
        return DeleteSelectedLines();
    return ClearSelectionValues();
}
