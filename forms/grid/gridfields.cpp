// Field values of the grid: expressions run with the grid's cursor as the
// current table, the VALID and WHEN checks with their scripts and events,
// and the accessors of cells by address.
#include <cstring>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"
#include "script/variables.h"

namespace {

// The value as an automation argument of an event.
struct EventValue {
    // Owned by this object: filled in the constructor and released in the destructor, so it must
    // outlive the event call that gets its address.
    VARIANT variant;
    explicit EventValue(const CEvalValue& value)
    {
        // The variant must be in a defined state before it is filled, and for VariantClear later.
        VariantInit(&variant);
        EvalValueToVariant(&value, &variant);
    }
    ~EventValue() { VariantClear(&variant); }
    // A copy would release the same contents a second time.
    EventValue(const EventValue&) = delete;
    EventValue& operator=(const EventValue&) = delete;
};

}  // namespace

// Without an evaluator it returns false and leaves result untouched. The scope lasts until the
// evaluation has returned.
bool CGridCtrl::EvaluateExpression(const char* text, CEvalValue* result)
{
    if (!m_evaluator)
        return false;
    GridExpressionScope scope(this, true);
    return m_evaluator->Evaluate(text, result);
}

// Asks twice whether a new value may be stored: first the column's own check, then the grid's
// event. A refusal by either gives false, and the event is not fired after the check has refused.
// position picks the column, while row is merely passed on to the event.
bool CGridCtrl::ValidateFieldValue(int32_t position, int32_t row, int32_t subrow, const CEvalValue& value)
{
    CEvaluate* evaluator = m_evaluator;
    GridColumn* column = GetColumnAt(position);
    if (!evaluator || !column)
        return false;
    const CString field = column->GetFieldName(subrow);
    // A subrow without a field name has nothing to store into, so the value is refused.
    if (IsAbsentText(field.GetText()))
        return false;
    // Set where the column's script runs and among the globals, where the
    // event's script (which runs with variables of its own) finds them.
    for (const char* name : {"_ЗНАЧЕНИЕПОЛЯ", "_FIELDVALUE"}) {
        // The value is set under both names, so scripts may use either one.
        evaluator->SetVariable(name, &value);
        if (CVariableDict* globals = evaluator->GetGlobals())
            globals->Set(name, &value);
    }
    GridCheck* valid = column->GetValidCheck(subrow);
    // Copied before any script runs. The code after the check uses this id and the field text, not
    // the column pointer, which a script could have made invalid.
    const int32_t columnId = column->m_id;
    if (valid && !valid->IsBlank()) {
        bool holds;
        {
            GridExpressionScope scope(this, true);
            holds = valid->Holds(evaluator);
        }
        // A script may destroy the grid, so the object is tested before any member is used again.
        if (!holds || !IsLiveObject(this))
            return false;
    }
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        EventValue argument(value);
        allowed = FireGridCellEvent(m_ownerForm, kEventGridValid, GetWindowObject(), m_objectName.GetText(), columnId,
                                    row, subrow, field.GetText(), &argument.variant, 0);
    }
    // A grid destroyed during the event counts as a refusal, so a caller that gets true can go on
    // using it.
    return allowed && IsLiveObject(this);
}

// Decides whether editing may begin, in the same two steps as ValidateFieldValue: the column's
// expression, then the event. The event gets the cell's value from before the edit and the
// requestor.
bool CGridCtrl::CanEditCell(int32_t row, int32_t subrow, int32_t columnId, bool header, bool fixed, int32_t requestor)
{
    CEvaluate* evaluator = m_evaluator;
    const CGridCell* cell = GetCell(row, subrow, columnId, header, fixed);
    if (!evaluator || !cell)
        return false;
    // If the cell has no value this stays as constructed, and the event is still fired with it.
    CEvalValue before;
    cell->GetValue(&before);
    GridColumn* column = FindColumn(columnId);
    if (!column)
        return false;
    // Both texts are fetched before any script runs, since the column might not outlive it.
    const CString when = column->GetExpressionText(kTextWhenEvent, subrow);
    const CString field = column->GetFieldName(subrow);
    if (!IsAbsentText(when.GetText())) {
        // Set before the evaluation so that the expression can read who asks for the edit.
        evaluator->SetVariableInt("requestor", requestor);
        bool holds;
        {
            GridExpressionScope scope(this, true);
            holds = evaluator->EvaluateKeptBool(when.GetText());
        }
        if (!holds || !IsLiveObject(this))
            return false;
    }
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        EventValue argument(before);
        allowed = FireGridCellEvent(m_ownerForm, kEventGridWhen, GetWindowObject(), m_objectName.GetText(), columnId,
                                    row, subrow, field.GetText(), &argument.variant, requestor);
    }
    return allowed && IsLiveObject(this);
}

bool CGridCtrl::SetSubrowSelectType(GridColumn* column, int32_t subrow, const char* type)
{
    // A null column or one without subrows is refused. The subrow number itself is passed on
    // unchecked.
    if (!column || column->GetSubrowCount() <= 0)
        return false;
    return column->SetSubrowInt(kIntSelectType, subrow, SelectTypeFromName(type));
}

int32_t CGridCtrl::GetSubrowSelectType(int32_t subrow, int32_t columnId, bool header) const
{
    // Header cells have no select type, so they give 0, the same as an unknown column.
    const GridColumn* column = header ? nullptr : FindColumn(columnId);
    return column ? column->GetSelectType(subrow) : 0;
}

// The lookup behind most of the accessors here. With fixed set, the column id is ignored and the
// fixed column is used. The result is null when there is no such column or cell, and callers must
// test for it.
CGridCell* CGridCtrl::GetCell(int32_t row, int32_t subrow, int32_t columnId, bool header, bool fixed) const
{
    const GridColumn* column = fixed ? m_fixedColumn.get() : FindColumn(columnId);
    return column ? column->GetDisplayedCell(row, subrow, header) : nullptr;
}

bool CGridCtrl::GetCellValue(int32_t row, int32_t subrow, int32_t columnId, bool header, CEvalValue* out) const
{
    // Fixed cells cannot be reached this way, as the flag is passed as false.
    const CGridCell* cell = GetCell(row, subrow, columnId, header, false);
    return cell && cell->GetValue(out);
}

bool CGridCtrl::GetCellStyle(const GridCellAddress& address, bool pageHeader, bool pageFooter, CellStyle* out) const
{
    // The page flags go before the address, and the header wins when both are set. A null out
    // skips this branch and returns false further down.
    if (out && (pageHeader || pageFooter)) {
        *out = pageHeader ? m_print.headerStyle : m_print.footerStyle;
        return true;
    }
    const CGridCell* cell = GetCell(address);
    if (!cell || !out)
        return false;
    *out = cell->m_style;
    return true;
}

int32_t CGridCtrl::GetCellBackColor(const GridCellAddress& address) const
{
    const CGridCell* cell = GetCell(address);
    // -1 stands for a missing cell. A negative colour in a style also means that no colour is set,
    // so callers can treat both alike.
    return cell ? cell->m_style.backColor : -1;
}

bool CGridCtrl::IsCellEditing(const GridCellAddress& address) const
{
    const CGridCell* cell = GetCell(address);
    return cell && cell->m_editing;
}

int32_t CGridCtrl::GetCellType(const GridCellAddress& address) const
{
    const CGridCell* cell = GetCell(address);
    return cell ? cell->GetCellType() : kGridCellNone;
}

bool CGridCtrl::IsCellShown(const GridCellAddress& address) const
{
    const CGridCell* cell = GetCell(address);
    return cell && cell->m_visible;
}

CString CGridCtrl::GetCellText(GridColumn* column, int32_t row, int32_t subrow, bool header) const
{
    const CGridCell* cell = column ? column->GetDisplayedCell(row, subrow, header) : nullptr;
    // An empty text can mean a missing column, a missing cell or a cell that shows nothing.
    return cell ? cell->GetText() : CString();
}

// Being read-only at any one level is enough: the column, its subrow or the cell. A missing cell
// counts as read-only. The grid's own flag is not looked at here; IsCellEditable adds it.
bool CGridCtrl::IsCellReadOnly(GridColumn* column, int32_t row, int32_t subrow) const
{
    const CGridCell* cell = column ? column->GetDisplayedCell(row, subrow, false) : nullptr;
    if (!cell)
        return true;
    return column->m_readOnly || column->Data().IsReadOnly(subrow) || cell->m_readOnly;
}

bool CGridCtrl::IsCellEditable(const GridCellAddress& address) const
{
    // Cells of the fixed column are not editable, whatever their own flags say.
    GridColumn* column = address.fixed ? nullptr : FindColumn(address.columnId);
    if (!column || m_readOnly)
        return false;
    return !IsCellReadOnly(column, address.row, address.subrow);
}
