// The grid object's members over its columns and cells, filters and
// sorting, popup menus, printing, data reloads and the expression
// context.
#include <algorithm>
#include <string>

#include "automation/datacursorobject.h"
#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/gridcellidobject.h"
#include "automation/gridcellobject.h"
#include "automation/gridcellstyleobject.h"
#include "automation/gridcolumnobject.h"
#include "automation/gridobject.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "core/value/variantconv.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"
#include "ui/framework/menuitems.h"

namespace {

// An argument that is present goes through VariantToBool whatever its type, even an empty one;
// `missing` applies only when the call is too short to reach index i. Here and in the helpers
// below, rgvarg[0] is read as the first argument of the call, so indexes run in call order.
bool FlagAt(const DISPPARAMS* params, UINT i, bool missing)
{
    return i < params->cArgs ? VariantToBool(&params->rgvarg[i]) == VARIANT_TRUE : missing;
}

int32_t NumberAt(const DISPPARAMS* params, UINT i, int32_t missing)
{
    return i < params->cArgs ? VariantToInt(&params->rgvarg[i]) : missing;
}

// Looks only at the type tag, so a number is not text here even though it could be converted. An
// index past the end answers false, which lets callers use this as a presence test before reading
// rgvarg.
bool IsTextAt(const DISPPARAMS* params, UINT i)
{
    return i < params->cArgs && params->rgvarg[i].vt == VT_BSTR;
}

std::string TextAt(const DISPPARAMS* params, UINT i)
{
    return i < params->cArgs ? TextOfVariant(params->rgvarg[i]) : std::string();
}

// Clearing first releases a string or object that result already holds. The result must therefore
// be an initialised VARIANT, and no AddRef is made, so the caller must not release `object`
// afterwards.
void SetDispatchResult(VARIANT* result, IDispatch* object)
{
    VariantClear(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = object;  // the one reference goes to the caller
}

// The cell a cell-address argument names: a cell-address object at
// argument `first`, or row, subrow and column identifier from there.
// *used tells how many arguments the address took; false when neither.
bool CellAddressAt(const DISPPARAMS* params, UINT first, GridCellAddress* out, UINT* used)
{
    // The type of the first argument alone picks the form. Once it is an object, the three-number
    // form is not tried, even if the object turns out not to be a cell address.
    if (first < params->cArgs && params->rgvarg[first].vt == VT_DISPATCH) {
        *used = 1;
        return CellAddressOfObject(params->rgvarg[first].pdispVal, out);
    }
    // Tests the count before the three reads: with first 0 and two arguments, 3 > 2 refuses the
    // address.
    if (first + 3 > params->cArgs)
        return false;
    *used = 3;
    out->row = VariantToInt(&params->rgvarg[first]);
    out->subrow = VariantToInt(&params->rgvarg[first + 1]);
    out->columnId = VariantToInt(&params->rgvarg[first + 2]);
    // The flags follow from the signs: row -1 with column 5 gives a header cell that is not fixed,
    // and row 4 with column -1 gives a fixed cell that is not a header.
    out->header = out->row < 0;
    out->fixed = out->columnId < 0;
    return true;
}

// A filter condition from the arguments from `first` on: valueFrom (a
// text), condFrom opt 4, valueTo opt (a text), condTo opt 4, andor opt 1,
// ignorecase opt true. Without an upper value there is no second test.
bool FilterFrom(const DISPPARAMS* params, UINT first, DataCursorFilter* out)
{
    // Only the two values must be texts; the conditions and flags are converted from whatever type
    // they have. The upper value is checked only when given, so a short call stays valid.
    if (!IsTextAt(params, first) || (first + 2 < params->cArgs && !IsTextAt(params, first + 2)))
        return false;
    out->valueFrom = TextAt(params, first).c_str();
    out->conditionFrom = NumberAt(params, first + 1, 4);
    // Presence counts, not content: an empty text passed as the upper value still sets conditionTo
    // to 4 by default. With the lower value alone the result is conditions 4 and 0, andor 1, and
    // case ignored.
    const bool upper = first + 2 < params->cArgs;
    out->valueTo = TextAt(params, first + 2).c_str();
    out->conditionTo = upper ? NumberAt(params, first + 3, 4) : 0;
    out->andor = NumberAt(params, first + 4, 1);
    out->ignoreCase = FlagAt(params, first + 5, true);
    return true;
}

}  // namespace

// Tells which ids PartMember answers, and must stay in step with the switch there: an id accepted
// here without a case ends in NotBuilt. The ranges also cover the event ids 1982 to 2006, which
// have no case of their own because PartMember hands them to EventMethod first.
bool CoIGridCtrl::IsPartMember(DISPID id)
{
    switch (id) {
    case 960:
    case 977:
    case 1211:
    case 1212:
    case 1213:
    case 1218: return true;
    default:
        // fullvisiblelines (1914) and ensurevisible (1947) are record members.
        return (id >= 1910 && id <= 1917 && id != 1914) || (id >= 1940 && id <= 1960 && id != 1947) ||
               (id >= 1974 && id <= 2006) || id == 2011 || id == 2013 || id == 2014 || id == 2015 || id == 2016 ||
               id == 2026;
    }
}

// Event ids leave before the grid is fetched; the rest go through one switch. Each case checks the
// argument count before it reads rgvarg, as nothing else guards the array. Malformed calls answer
// through SetError, while some well-formed calls that achieve nothing answer S_FALSE. In a
// property put, params also counts the assigned value, and put.positions tells where the indexes
// lie in rgvarg.
HRESULT CoIGridCtrl::PartMember(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    if (id >= 1982 && id <= 2006)
        return EventMethod(id, params, result);
    if (id == 2026)
        return EventMethod(id, params, result);
    CGridCtrl* grid = Grid();
    const UINT args = params->cArgs;
    switch (id) {
    case 960: {
        // A put is accepted and ignored, so assigning to this member raises no error in the
        // script.
        if (put.put)
            return S_OK;
        if (args != 1)
            return SetError(E_INVALIDARG);
        void* made = nullptr;
        const HRESULT hr = ObjectFactoryBorrowing(IID_IGridColumn, GetEvaluator(), &made);
        if (FAILED(hr))
            return SetError(hr);
        // The void pointer must first be cast back to IDispatch, the type it is taken to hold, and
        // only then down to the class. A direct cast from void* would skip the pointer adjustment
        // that base classes may need.
        auto* column = static_cast<CoIGridColumn*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        // The object is told its grid and column identifier after creation. The identifier is not
        // checked here, so a wrong one raises no error at this point.
        column->SetAddress(grid, VariantToInt(&params->rgvarg[0]));
        column->SetEvaluator(GetEvaluator());
        SetDispatchResult(result, column);
        return S_OK;
    }
    case 1915: {
        if (args != 2 || !IsTextAt(params, 0))
            return SetError(E_INVALIDARG);
        // The text falls back in two steps: an empty argument takes the grid's default column
        // description, and if that is empty too, AddColumn gets a null pointer instead of an empty
        // string.
        std::string description = TextAt(params, 0);
        if (description.empty())
            description = grid->GetDefaultColumnDescription().GetText();
        grid->AddColumn(description.empty() ? nullptr : description.c_str(), VariantToInt(&params->rgvarg[1]));
        // The layout is recalculated after the column is in, so that the new column is part of it.
        grid->RecalcColumnLayout(true, false);
        return S_OK;
    }
    case 1916:
        if (args != 1)
            return SetError(E_INVALIDARG);
        // Scroll bars and drawing are touched only when a column really went. A refusal still
        // answers S_OK, so a script cannot tell the two apart from the return code.
        if (grid->RemoveColumn(VariantToInt(&params->rgvarg[0]))) {
            grid->UpdateScrollBars();
            Repaint(grid);
        }
        return S_OK;
    case 2014: {
        if (args < 1 || args > 3)
            return SetError(E_INVALIDARG);
        // The grid asks EVENT_HIDECOLUMN itself, once.
        const int32_t index = grid->GetColumnIndexById(VariantToInt(&params->rgvarg[0]));
        // GetColumnIndexById turns the identifier into a position, and a negative one stops the
        // work before the grid is changed. With the identifier alone the call passes true and
        // false, which shows the column. The third argument goes both to SetColumnVisible and to
        // the layout, so the two steps agree.
        if (index >= 0 && grid->SetColumnVisible(index, FlagAt(params, 1, true), FlagAt(params, 2, false))) {
            grid->RecalcColumnLayout(FlagAt(params, 2, false), false);
            grid->UpdateScrollBars();
        }
        return S_OK;
    }
    case 1943: {
        if (args != 1)
            return SetError(E_INVALIDARG);
        const int32_t index = grid->GetColumnIndexById(VariantToInt(&params->rgvarg[0]));
        // An identifier without a column is passed over silently and answers S_OK, as does a fit
        // that changed nothing.
        if (index >= 0 && grid->AutoFitColumn(index, 1, false))
            grid->UpdateScrollBars();
        return S_OK;
    }
    case 1944:
        if (args > 1)
            return SetError(E_INVALIDARG);
        // The clamp must come before the cast: -1 turned straight into an unsigned number would be
        // 4294967295, while here it becomes 0, the same as no argument.
        grid->FitColumns(static_cast<uint32_t>(std::max(0, NumberAt(params, 0, 0))));
        return S_OK;
    case 1945: grid->FitColumnsToWidth(); return S_OK;
    case 1946: grid->ExpandLastColumn(); return S_OK;
    case 1911: {
        if (args != 1)
            return SetError(E_INVALIDARG);
        // Only a horizontal position is given, so the hit is taken at vertical position 0. A hit
        // in the fixed part is reported as -1 whatever column the address holds.
        const GridCellAddress hit = grid->HitTest(VariantToInt(&params->rgvarg[0]), 0);
        SetVariantLong(result, hit.fixed ? -1 : hit.columnId);
        return S_OK;
    }
    case 1913: {
        if (args != 2)
            return SetError(E_INVALIDARG);
        const GridCellAddress hit = grid->HitTest(VariantToInt(&params->rgvarg[0]), VariantToInt(&params->rgvarg[1]));
        IDispatch* cell = MakeCellAddressObject(hit);
        if (!cell)
            return SetError(E_OUTOFMEMORY);
        SetDispatchResult(result, cell);
        return S_OK;
    }
    case 977: return CurrentCell(params, put, result);
    // The put has its own argument layout, with the value among the arguments, so it must leave
    // before the shared address parsing below. The read falls through to it.
    case 1212:
        if (put.put)
            return PutCellValue(params, put);
        [[fallthrough]];
    case 1213:
    case 1948:
    case 1949: {
        GridCellAddress cell;
        UINT used = 0;
        // The address must use up the arguments exactly. An object followed by one more argument
        // gives used 1 against args 2 and is refused; three numbers give 3 against 3 and pass.
        if (!CellAddressAt(params, 0, &cell, &used) || used != args)
            return SetError(E_INVALIDARG);
        if (id == 1212) {
            CEvalValue value;
            // When the grid has no value for the cell, result keeps what it held on entry and the
            // call still succeeds.
            if (grid->GetCellValue(cell.row, cell.subrow, cell.columnId, cell.header, &value))
                EvalValueToVariant(&value, result);
        } else if (id == 1213) {
            SetVariantBool(result, grid->IsCellEditing(cell));
        } else if (id == 1948) {
            // Header and fixed cells answer false without asking the grid, because a negative row
            // or column ends the test first.
            SetVariantBool(result, cell.row >= 0 && cell.columnId >= 0 && grid->IsCellShown(cell));
        } else {
            SetVariantBool(result, grid->IsCellEditable(cell));
        }
        return S_OK;
    }
    case 1953:
    case 1954: {
        DataCursorFilter filter;
        // These stay -1 when the filter names its field by text, and the grid and the event then
        // get -1 for all three.
        int32_t columnId = -1, subrow = -1, headerRow = -1;
        // A text in first place is a field name followed by up to six filter arguments, hence 2 to
        // 7 in all. Otherwise three numbers come first, hence 4 to 9. A call without arguments
        // takes the second branch and fails its count check before rgvarg is read.
        if (IsTextAt(params, 0)) {
            if (args < 2 || args > 7 || !FilterFrom(params, 1, &filter))
                return SetError(E_INVALIDARG);
            filter.fieldName = TextAt(params, 0).c_str();
        } else {
            if (args < 4 || args > 9 || !FilterFrom(params, 3, &filter))
                return SetError(E_INVALIDARG);
            columnId = VariantToInt(&params->rgvarg[0]);
            subrow = VariantToInt(&params->rgvarg[1]);
            headerRow = VariantToInt(&params->rgvarg[2]);
        }
        // Both ids add the filter, but only 1953 passes true as the last argument and goes on to
        // redraw and fire the event. With 1954 a script can add several filters without an event
        // for each.
        if (grid->AddFilter(&filter, columnId, subrow, headerRow, id == 1953) && id == 1953) {
            Repaint(grid);
            grid->UpdateScrollBars();
            // The scope object lives to the end of this block, so it is in place while the event
            // handler runs. Moving the event call outside the block would lose it.
            GridExpressionScope scope(grid, false);
            FireEventArgs3(grid->m_ownerForm, kGridEventSetFilter, grid->GetWindowObject(),
                           grid->m_objectName.GetText(), columnId, subrow, headerRow);
        }
        return S_OK;
    }
    case 1955: grid->ClearFilter(true); return S_OK;
    case 1956: {
        DataCursorFilter filter;
        // A permanent filter is named only by field text; there is no form with column numbers, so
        // the condition starts at argument 1.
        if (args < 2 || args > 7 || !IsTextAt(params, 0) || !FilterFrom(params, 1, &filter))
            return SetError(E_INVALIDARG);
        filter.fieldName = TextAt(params, 0).c_str();
        grid->AddPermanentFilter(filter, false);
        return S_OK;
    }
    case 1957:
        if (args > 1)
            return SetError(E_INVALIDARG);
        // Without an argument the flag is true.
        grid->ClearPermanentFilters(FlagAt(params, 0, true));
        return S_OK;
    case 1958: grid->ReapplyFilters(); return S_OK;
    case 1959:
        // Exactly the subrow and the column: nothing read that was not given.
        if (args != 2)
            return SetError(E_INVALIDARG);
        SetVariantBool(result,
                       grid->IsFilterColumn(VariantToInt(&params->rgvarg[0]), VariantToInt(&params->rgvarg[1])));
        return S_OK;
    case 1960: return ShowFilter(params);
    case 1917: grid->ClearSorting(); return S_OK;
    case 1218:
        if (!put.put) {
            if (args != 2)
                return SetError(E_INVALIDARG);
            SetVariantBool(result,
                           grid->IsSortColumn(VariantToInt(&params->rgvarg[1]), VariantToInt(&params->rgvarg[0])));
            return S_OK;
        }
        // The value is the column; the first index the subrow, the second
        // the header row.
        if (args != 4 || put.positionCount < 2)
            return SetError(E_INVALIDARG);
        // The subrow and header row are found through put.positions because their place in rgvarg
        // is not fixed, while the assigned value arrives already converted in put.integer.
        grid->SortByColumn(VariantToInt(&params->rgvarg[put.positions[0]]),
                           VariantToInt(&params->rgvarg[put.positions[1]]), put.integer);
        return S_OK;
    case 2011: {
        if (args < 3 || args > 5 || !IsTextAt(params, 0) || !IsTextAt(params, 1) || !IsTextAt(params, 2) ||
            (args > 4 && !IsTextAt(params, 4)))
            return SetError(E_INVALIDARG);
        // The call order differs from the order the grid wants: the optional fourth argument is
        // the number and the optional fifth a text, yet the text is passed before the number. Left
        // out, they become 0 and an empty text.
        const bool done =
            grid->ExpandCollapse(TextAt(params, 0).c_str(), TextAt(params, 1).c_str(), TextAt(params, 2).c_str(),
                                 TextAt(params, 4).c_str(), NumberAt(params, 3, 0));
        return done ? S_OK : S_FALSE;
    }
    case 2013: {
        if (args < 1 || args > 2 || !IsTextAt(params, 0))
            return SetError(E_INVALIDARG);
        CDataCursor* cursor = grid->GetDataCursor();
        // The field is looked up first, so a missing cursor or an unknown field name answers
        // S_FALSE and leaves the grid as it was.
        if (!cursor || cursor->FindField(TextAt(params, 0).c_str()) < 0)
            return S_FALSE;
        grid->ExpandCollapseAll(TextAt(params, 0).c_str(), FlagAt(params, 1, false));
        return S_OK;
    }
    case 1975:
    case 1976: return CellPopup(id, params);
    case 1977:
    case 1978:
    case 1979: return Print(id);
    case 1980:
    case 1981:
        // The selection when there is one; the grid's error text says why
        // a preview did not open.
        return grid->PrintPreview() ? S_OK : S_FALSE;
    case 1910: {
        if (args != 1 || !IsTextAt(params, 0))
            return SetError(E_INVALIDARG);
        CEvalValue value;
        grid->EvaluateExpression(TextAt(params, 0).c_str(), &value);
        EvalValueToVariant(&value, result);
        return S_OK;
    }
    case 1952: {
        if (args > 4)
            return SetError(E_INVALIDARG);
        // Every argument given must be a text, and those left out become empty strings. The grid
        // therefore gets four strings whatever the count.
        for (UINT i = 0; i < args; ++i)
            if (!IsTextAt(params, i))
                return SetError(E_INVALIDARG);
        const std::string where = TextAt(params, 0), group = TextAt(params, 1), order = TextAt(params, 2),
                          having = TextAt(params, 3);
        grid->BuildSqlStatement(where.c_str(), group.c_str(), order.c_str(), having.c_str(), true);
        return S_OK;
    }
    // This id works both as a property and as a method. Assigning true asks for a refill and
    // assigning false does nothing. Called as a method it also invalidates the window, and its
    // flag decides both the refill and whether the background is erased.
    case 1942:
        if (put.put) {
            if (put.IsTrue())
                grid->RequestRefill();
            return S_OK;
        }
        if (args > 1)
            return SetError(E_INVALIDARG);
        if (FlagAt(params, 0, false))
            grid->RequestRefill();
        // A grid without a window has nothing to invalidate, but the refill request above is still
        // made.
        if (grid->GetSafeHwnd())
            grid->Invalidate(FlagAt(params, 0, false));
        return S_OK;
    case 1950:
        if (args > 1)
            return SetError(E_INVALIDARG);
        // No argument means true, so a script switches drawing off by passing false and back on
        // with a bare call.
        grid->SetRedraw(FlagAt(params, 0, true), true);
        return S_OK;
    case 1951: grid->UpdateScrollBars(); return S_OK;
    case 1940: {
        void* made = nullptr;
        const HRESULT hr = ObjectFactory(IID_IDataCursorBorrowed, &made);
        if (FAILED(hr))
            return SetError(hr);
        // The cast goes through IDispatch for the same reason as for the column object. Each call
        // makes a new object around the cursor the grid has at that moment.
        auto* cursor = static_cast<CoIDataCursor*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        cursor->AttachCursor(grid->GetDataCursor());
        SetDispatchResult(result, cursor);
        return S_OK;
    }
    case 1941:
        grid->RequestRefill();
        grid->ShowCurrentRow();
        grid->UpdateScrollBars();
        return S_OK;
    // Only records the wish: the cursor is remembered and the action set to 1, and the evaluator
    // is not touched in this call. The remembered cursor is what RemoveContext later compares
    // with.
    case 2015:
        m_contextCursor = grid->GetDataCursor();
        m_contextAction = 1;
        return S_OK;
    // m_contextCursor is left alone on purpose of the removal: RemoveContext needs it and clears
    // it itself.
    case 2016: m_contextAction = 2; return S_OK;
    case 1912:
    case 1211:
    case 1974: return CellObject(id, params, put, result);
    default: return NotBuilt(id);
    }
}

// Three ids find a cell in different ways, but all reduce it to a row and a column identifier and
// share the creation at the end. Row -1 stands for the header, and the subrow of an address is
// dropped.
HRESULT CoIGridCtrl::CellObject(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CGridCtrl* grid = Grid();
    const UINT args = params->cArgs;
    int32_t row = 0, columnId = -1;
    if (id == 1211) {
        // A cell-address object, or row and column identifier.
        if (put.put)
            return S_OK;
        GridCellAddress address;
        // The conversion is part of the condition, so a single argument that is not a cell address
        // falls through to the argument error.
        if (args == 1 && params->rgvarg[0].vt == VT_DISPATCH &&
            CellAddressOfObject(params->rgvarg[0].pdispVal, &address)) {
            // The header flag wins over the stored row, so that a header address always becomes
            // row -1.
            row = address.header ? -1 : address.row;
            columnId = address.columnId;
        } else if (args == 2) {
            row = VariantToInt(&params->rgvarg[0]);
            columnId = VariantToInt(&params->rgvarg[1]);
        } else {
            return SetError(E_INVALIDARG);
        }
    } else if (id == 1912) {
        if (args != 2)
            return SetError(E_INVALIDARG);
        const GridCellAddress hit = grid->HitTest(VariantToInt(&params->rgvarg[0]), VariantToInt(&params->rgvarg[1]));
        row = hit.header ? -1 : hit.row;
        columnId = hit.columnId;
    } else {
        // Only the column comes from the top left cell; the row keeps its initial 0.
        columnId = grid->GetTopLeftCell().columnId;
    }
    HRESULT hr = S_OK;
    IObject* cell = MakeGridCellObject(grid, columnId, row, GetEvaluator(), &hr);
    if (!cell)
        return SetError(hr);
    SetDispatchResult(result, cell);
    return S_OK;
}

HRESULT CoIGridCtrl::PageStyle(DISPID id, const ControlPut& put, VARIANT* result)
{
    // Read only: the object reaches the grid's print page header or footer
    // style.
    if (put.put)
        return S_OK;
    HRESULT hr = S_OK;
    IObject* made = MakePartObject(IID_IGridCellStyle, GetEvaluator(), &hr);
    if (!made)
        return SetError(hr);
    // The last two arguments select the style: 1220 passes -1 and 0, 1222 passes 0 and -1. Exactly
    // one is -1 because PrintProperty sends only these two ids here.
    static_cast<CoIGridCellStyle*>(made)->SetAddress(Grid(), -1, -1, -1, 0, id == 1220 ? -1 : 0, id == 1222 ? -1 : 0);
    made->SetEvaluator(GetEvaluator());
    SetDispatchResult(result, made);
    return S_OK;
}

// A read wraps the grid's current cell in a new address object. A put takes the cell either as an
// object or as numbers, and both forms end in the same SetCurrentCell call.
HRESULT CoIGridCtrl::CurrentCell(DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CGridCtrl* grid = Grid();
    if (!put.put) {
        IDispatch* cell = MakeCellAddressObject(grid->GetCurrentCell());
        if (!cell)
            return SetError(E_OUTOFMEMORY);
        SetDispatchResult(result, cell);
        return S_OK;
    }
    GridCellAddress cell;
    bool moveCursor = false;
    const UINT args = params->cArgs;
    if (put.value->vt == VT_DISPATCH) {
        // The count includes the assigned object itself, so two arguments mean one index, the
        // optional moveCursor flag.
        if (args > 2 || !CellAddressOfObject(put.value->pdispVal, &cell))
            return SetError(E_INVALIDARG);
        if (args == 2)
            moveCursor = put.positionCount > 0 && VariantToBool(&params->rgvarg[put.positions[0]]) == VARIANT_TRUE;
    } else {
        // The value is the row; the indexes subrow, column and moveCursor.
        if ((args != 3 && args != 4) || put.positionCount < static_cast<int32_t>(args) - 1)
            return SetError(E_INVALIDARG);
        cell.row = put.integer;
        cell.subrow = VariantToInt(&params->rgvarg[put.positions[0]]);
        cell.columnId = VariantToInt(&params->rgvarg[put.positions[1]]);
        // Unlike in PutCellValue, a negative row does not turn the address into a header cell
        // here; only the fixed flag follows from the sign.
        cell.header = false;
        cell.fixed = cell.columnId < 0;
        if (args == 4)
            moveCursor = VariantToBool(&params->rgvarg[put.positions[2]]) == VARIANT_TRUE;
    }
    grid->SetCurrentCell(cell, true, moveCursor);
    return S_OK;
}

// Accepts only text as the new value; a number is refused before the address is looked at. The
// argument count, value included, tells the address form: two for a cell-address object, four for
// row, subrow and column.
HRESULT CoIGridCtrl::PutCellValue(DISPPARAMS* params, const ControlPut& put)
{
    if (!put.value || put.value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    GridCellAddress cell;
    const UINT args = params->cArgs;
    if (args == 2 && put.positionCount >= 1) {
        const VARIANT& address = params->rgvarg[put.positions[0]];
        if (address.vt != VT_DISPATCH || !CellAddressOfObject(address.pdispVal, &cell))
            return SetError(E_INVALIDARG);
    } else if (args == 4 && put.positionCount >= 3) {
        cell.row = VariantToInt(&params->rgvarg[put.positions[0]]);
        cell.subrow = VariantToInt(&params->rgvarg[put.positions[1]]);
        cell.columnId = VariantToInt(&params->rgvarg[put.positions[2]]);
        // Negative numbers reach the header and fixed cells, by the same rule as in CellAddressAt,
        // so a cell is written under the address it is read by.
        cell.header = cell.row < 0;
        cell.fixed = cell.columnId < 0;
    } else {
        return SetError(E_INVALIDARG);
    }
    // The grid's refusal (read-only, validation, field type) is no error
    // of the call.
    Grid()->SetCellText(cell, AnsiFromBSTR(put.value->bstrVal).c_str());
    return S_OK;
}

// Builds the menu that fits the cell. Id 1976 stops there and leaves the items in the grid, while
// 1975 goes on to show the menu and waits for the choice.
HRESULT CoIGridCtrl::CellPopup(DISPID id, DISPPARAMS* params)
{
    CGridCtrl* grid = Grid();
    GridCellAddress cell;
    UINT used = 0;
    const UINT args = params->cArgs;
    // Id 1976 takes the address alone. Id 1975 may add x and y: three address numbers and a point
    // make 5, which equals used + 2.
    if (!CellAddressAt(params, 0, &cell, &used) || (id == 1976 && args != used) || args > used + 2)
        return SetError(E_INVALIDARG);
    bool filled;
    // The row is tested first, so a cell with both row and column negative gets the header menu.
    if (cell.row < 0)
        filled = grid->AddHeaderMenuItems(cell);
    else if (cell.columnId < 0)
        filled = grid->FillPopupMenu(cell);
    else
        filled = grid->FillCellPopupMenu(cell);
    // The liveness test must stay first: filling the menu may end the grid's life, and MenuItems
    // may be called only on a grid that still exists.
    if (!IsLiveObject(grid) || !filled || grid->MenuItems().GetCount() == 0 || id == 1976)
        return S_OK;
    // A coordinate left out becomes -1, and one negative coordinate is enough to drop both and use
    // the cell's position. Coordinates given are taken as screen positions and are not converted.
    POINT at{NumberAt(params, used, -1), NumberAt(params, used + 1, -1)};
    if (at.x < 0 || at.y < 0) {
        // The cell's own point, on the screen.
        RECT rect{};
        // The menu opens at the lower left corner of the cell. A cell without a rectangle falls
        // back to the corner of the client area, and either point is then converted from client to
        // screen.
        if (grid->GetCellClientRect(cell, &rect))
            at = POINT{rect.left, rect.bottom};
        else
            at = POINT{0, 0};
        if (grid->GetSafeHwnd())
            ClientToScreen(grid->GetSafeHwnd(), &at);
    }
    // The position is stored in the grid before the menu is tracked and set back to -1, -1
    // afterwards, so it does not carry over to the next menu. A chosen command can destroy the
    // grid, hence the second liveness test.
    grid->SetMenuPosition(at.x, at.y);
    grid->TrackFormPopupMenu();
    if (IsLiveObject(grid))
        grid->SetMenuPosition(-1, -1);
    return S_OK;
}

HRESULT CoIGridCtrl::ShowFilter(DISPPARAMS* params)
{
    // A cell-address object with the header row (-1: the address's
    // subrow), or subrow, header row and column id.
    const UINT args = params->cArgs;
    // The number form overwrites only the subrow and column, so the row and both flags keep these
    // initial values; an object replaces the whole address.
    GridCellAddress cell{-1, 0, -1, true, false};
    int32_t headerRow = -1;
    if (args >= 1 && args <= 2 && params->rgvarg[0].vt == VT_DISPATCH) {
        if (!CellAddressOfObject(params->rgvarg[0].pdispVal, &cell))
            return SetError(E_INVALIDARG);
        headerRow = NumberAt(params, 1, -1);
    } else if (args == 3 && params->rgvarg[0].vt != VT_DISPATCH) {
        cell.subrow = VariantToInt(&params->rgvarg[0]);
        headerRow = VariantToInt(&params->rgvarg[1]);
        cell.columnId = VariantToInt(&params->rgvarg[2]);
    } else {
        return SetError(E_INVALIDARG);
    }
    // Applies to both forms: the numbers 2, -1 and 7 open the filter of column 7 with header row
    // 2, taken from the subrow.
    if (headerRow < 0)
        headerRow = cell.subrow;
    // The grid's error text tells why no window opened (no column, no
    // field, a veto of EVENT_BEFORESETFILTER, no window).
    CGridCtrl* grid = Grid();
    return grid->OpenColumnFilter(cell.row, cell.subrow, headerRow, cell.columnId, cell.header, cell.fixed) ? S_OK
                                                                                                            : S_FALSE;
}

HRESULT CoIGridCtrl::Print(DISPID id)
{
    // The grid's print command, with the print dialog: `printall` and
    // `printselection` set the selection flag first. A cancelled dialog,
    // a vetoed EVENT_PRINT or a failed run answers S_FALSE; the grid's
    // error text says why a run failed.
    CGridCtrl* grid = Grid();
    // Id 1977 is the last branch, the plain print command that leaves the choice of what to print
    // unset here.
    bool done;
    if (id == 1978)
        done = grid->PrintAll();
    else if (id == 1979)
        done = grid->PrintSelection();
    else
        done = grid->PrintCommand(false);
    return done ? S_OK : S_FALSE;
}

// Takes the grid's cursor out of the evaluator, but only if it is still the current table. The
// remembered pointer is compared and not followed, so the comparison works even if that cursor is
// gone.
void CoIGridCtrl::RemoveContext()
{
    // Leaving here keeps m_contextCursor as it is. The liveness test covers an evaluator that was
    // destroyed before this object.
    CEvaluate* evaluator = GetEvaluator();
    if (!m_contextCursor || !evaluator || !IsLiveObject(evaluator))
        return;
    CString alias;
    // There is no call that just looks at the current table, so it is swapped out for none and its
    // alias kept. If another cursor was made current since, it differs from the remembered one and
    // goes back under the same alias.
    CDataCursor* current = evaluator->ExchangeCurrentTable(nullptr, "", &alias);
    if (current != m_contextCursor)
        evaluator->ExchangeCurrentTable(current, alias.GetText());
    // Makes a second call do nothing.
    m_contextCursor = nullptr;
}
