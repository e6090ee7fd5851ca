// The grid cell object: its members over the header store or the row's
// cells, found again before every call.
#include "automation/gridcellobject.h"

#include <string>

#include "automation/dispargs.h"
#include "automation/gridcellinfoobjects.h"
#include "automation/gridcellstyleobject.h"
#include "automation/variantout.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"

// Lets a script read and change one grid cell, either a header cell or the cell of a displayed
// row. GetIDsOfNames turns a name into an id, Bind finds the column, its store and the row's cells
// again, and InvokePart then carries out the call. InvokePart answers the members of the whole
// cell itself, checks the arguments of the others and passes them to SubrowMember, which sends
// style members on to StyleMember and object members to PartObject. These methods use m_column and
// m_store without a null test, so they may run only after Bind has returned true.
const IID IID_IGridCell = {0xD231AAD8, 0xDCAB, 0x4020, {0xB2, 0xEE, 0x34, 0xE4, 0x01, 0x74, 0x9E, 0xA2}};

namespace {

// The ids are the contract between this table and the switches below. They don't follow the order
// of the names: fontunderline and fontstrikeout are 931 and 932, away from the other font members
// at 917 to 921, so range tests on ids must name them separately.
const DispatchName kCellNames[] = {
    {"count", 900},
    {"left", 901},
    {"top", 902},
    {"width", 903},
    {"height", 904},
    {"fixedheight", 905},
    {"type", 906},
    {"text", 907},
    {"tooltip", 908},
    {"readonly", 909},
    {"alignment", 910},
    {"imagealignment", 911},
    {"imageset", 912},
    {"imagesetname", 913},
    {"image", 914},
    {"transparent", 915},
    {"transparentcolor", 916},
    {"stretch", 929},
    {"fontname", 917},
    {"fontsize", 918},
    {"fontbold", 919},
    {"fontitalic", 920},
    {"fontunderline", 931},
    {"fontstrikeout", 932},
    {"fontcharset", 921},
    {"backcolor", 922},
    {"forecolor", 923},
    {"visible", 924},
    {"value", 925},
    {"style", 926},
    {"imageinfo", 927},
    {"dynamicstyleinfo", 928},
    {"selectonenter", 930},
    {"addcellformat", 1900},
    {"removecellformat", 1901},
    {"hittest", 1902},
};

// The member of the style object a cell member reads and writes; 0 for
// the cell's own members.
DISPID StyleIdOf(DISPID id)
{
    // The returned ids are those the style object's own table gives the same names: fontbold is
    // 919 here and 232 there. A number changed in one table must be changed in this switch too.
    switch (id) {
    case 908: return 252;
    case 910: return 235;
    case 911: return 236;
    case 912: return 246;
    case 913: return 247;
    case 914: return 245;
    case 915: return 248;
    case 916: return 249;
    case 929: return 253;
    case 917: return 230;
    case 918: return 231;
    case 919: return 232;
    case 920: return 233;
    case 931: return 255;
    case 932: return 256;
    case 921: return 234;
    case 922: return 250;
    case 923: return 251;
    default: return 0;
    }
}

bool IsFontMember(DISPID id)
{
    return (id >= 917 && id <= 921) || id == 931 || id == 932;
}

// Members whose put must be a string, because later code reads bstrVal directly. On a missing
// subrow they read as an empty text instead of 0.
bool IsTextMember(DISPID id)
{
    return id == 907 || id == 908 || id == 913 || id == 917;
}

void SetDispatchResult(VARIANT* result, IObject* object)
{
    // Clearing first releases whatever the variant still held; writing the pointer over it would
    // leak that.
    VariantClear(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = object;  // the one reference goes to the caller
}

}  // namespace

// The factory's failure stays in *hr and nothing is left to release. On success the caller owns
// the one reference. The cast holds because the object was asked for by IID_IGridCell.
IObject* MakeGridCellObject(CGridCtrl* grid, int32_t columnId, int32_t row, CEvaluate* evaluator, HRESULT* hr)
{
    IObject* made = MakePartObject(IID_IGridCell, evaluator, hr);
    if (!made)
        return nullptr;
    static_cast<CoIGridCell*>(made)->SetAddress(grid, columnId, row);
    made->SetEvaluator(evaluator);
    return made;
}

CoIGridCell::CoIGridCell()
{
    m_classIID = IID_IGridCell;
}

bool CoIGridCell::Answers(REFIID iid) const
{
    return iid == IID_IGridCell;
}

// The table's address is the same for all cell objects, so it can stand as the key of their shared
// names.
const void* CoIGridCell::FixedNamesKey() const
{
    return kCellNames;
}

bool CoIGridCell::IsFixedNameId(DISPID id) const
{
    // Base members, dynamic members and library functions resolve per object.
    return id > 11 && id < kDynamicBase;
}

HRESULT CoIGridCell::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    // The own table comes first, so an own name wins over a name the base class would also
    // resolve.
    if (FindOwnDispatchIds(kCellNames, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

// Stores only the address; the column and row need not exist yet, since Bind looks them up. Every
// negative row becomes -1, the header: a row of -5 addresses the same cell as -1.
void CoIGridCell::SetAddress(CGridCtrl* grid, int32_t columnId, int32_t row)
{
    m_grid = grid;
    m_columnId = columnId;
    m_row = row < 0 ? -1 : row;
    AdoptGridEnvironment(false);
}

// Fails when the grid is gone, the column can't be found or a data row has no cells. After success
// m_rowCells is null exactly for a header cell, and the other methods use that to choose between
// row and store.
bool CoIGridCell::Bind()
{
    // Cleared before the search so that a failed call leaves no pointer from an earlier one, which
    // may belong to a column or row that has since been deleted.
    m_column = nullptr;
    m_store = nullptr;
    m_rowCells = nullptr;
    CGridCtrl* grid = LiveGrid();
    GridColumn* column = grid ? grid->FindColumn(m_columnId) : nullptr;
    if (!column)
        return false;
    if (m_row >= 0) {
        m_rowCells = column->GetRowCells(m_row);
        if (!m_rowCells)
            return false;
    }
    m_column = column;
    // A data cell gets the column's Data store beside its row cells: heights, formats and types
    // come from the store, while texts and visibility belong to the row.
    m_store = m_row < 0 ? &column->Header() : &column->Data();
    AdoptGridEnvironment(true);
    return true;
}

CGridCell* CoIGridCell::CellOf(int32_t subrow) const
{
    return m_rowCells ? m_rowCells->GetCell(subrow) : m_store->GetTemplate(subrow);
}

int32_t CoIGridCell::HitTest(int32_t x, int32_t y) const
{
    // The subrow under y, then the grid's test of the parts of that cell.
    int32_t subrow = -1;
    // With subrow heights 20, 30 and 25, a y of 35 passes the first bottom (20) and stops at the
    // second (50), giving subrow 1. A y of 75 or more lies below the last and ends as -1.
    for (int32_t i = 0, bottom = 0; i < m_store->GetCount(); ++i) {
        bottom += m_store->GetHeight(i);
        if (y < bottom) {
            subrow = i;
            break;
        }
    }
    if (subrow < 0)
        return -1;
    GridCellAddress address{m_row, subrow, m_columnId, m_row < 0, false};
    RECT rect{};
    if (!m_grid->GetCellClientRect(address, &rect))
        return -1;
    // The heights above the subrow are taken off y, since rect is that of the subrow alone: in the
    // example above 35 - 20 puts the point 15 below rect.top.
    int32_t above = 0;
    for (int32_t i = 0; i < subrow; ++i)
        above += m_store->GetHeight(i);
    return m_grid->HitCellPart(address, POINT{rect.left + x, rect.top + (y - above)});
}

// Makes the object behind style (926), imageinfo (927) or dynamicstyleinfo (928). Each gets the
// address and not a pointer to the cell, so it can find its data again after the grid has changed.
HRESULT CoIGridCell::PartObject(DISPID id, int32_t subrow, VARIANT* result)
{
    HRESULT hr = S_OK;
    IObject* made = nullptr;
    if (id == 926) {
        // SetAddress takes a flag as set only when it is -1, hence -1 and not 1 for a header cell.
        // The two zeros keep it from addressing a print page style.
        made = MakePartObject(IID_IGridCellStyle, GetEvaluator(), &hr);
        if (made)
            static_cast<CoIGridCellStyle*>(made)->SetAddress(m_grid, m_columnId, m_row, subrow, m_row < 0 ? -1 : 0, 0,
                                                             0);
    } else if (id == 927) {
        // The picture list is addressed by column and subrow alone; the row of this cell plays no
        // part.
        made = MakePartObject(IID_IGridCellImageInfo, GetEvaluator(), &hr);
        if (made)
            static_cast<CoIGridCellImageInfo*>(made)->SetAddress(m_grid, m_columnId, subrow);
    } else {
        made = MakePartObject(IID_IGridCellDynamicInfo, GetEvaluator(), &hr);
        if (made)
            static_cast<CoIGridCellDynamicInfo*>(made)->SetAddress(m_grid, m_columnId, subrow);
    }
    if (!made)
        return SetError(hr);
    made->SetEvaluator(GetEvaluator());
    SetDispatchResult(result, made);
    return S_OK;
}

// A null value means a get, otherwise a put. Members handled in this switch return from it; the
// rest share the index and type checks below it.
HRESULT CoIGridCell::InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result)
{
    switch (id) {
    case 900:
        if (!value) {
            // A put below 1 is ignored without an error, so a script can't leave the column with
            // no subrows.
            SetVariantLong(result, m_column->GetSubrowCount());
        } else if (const int32_t n = VariantToInt(value); n >= 1) {
            m_column->SetRowCount(n);
            m_grid->RequestRefill();
        }
        return S_OK;
    case 924: {
        // The header store's shown flags, or the row's cells.
        const int32_t n = m_rowCells ? m_rowCells->GetCount() : m_store->GetCount();
        if (!value) {
            // The first subrow answers for the whole cell, while a put writes all subrows. A row
            // without a first cell reads as not visible.
            const CGridCell* first = CellOf(0);
            SetVariantBool(result, m_rowCells ? first && first->m_visible : m_store->IsVisible(0));
            return S_OK;
        }
        const bool on = PutIsTrue(value);
        for (int32_t i = 0; i < n; ++i) {
            if (m_rowCells)
                CellOf(i)->m_visible = on ? 1 : 0;
            else
                m_store->SetVisible(i, on);
        }
        return S_OK;
    }
    case 1900:
    case 1901: {
        // Automation passes arguments in reverse, so rgvarg[0] is the last one. In
        // addcellformat(1, spec) the spec is rgvarg[0] and the subrow rgvarg[1]; with one argument
        // the subrow is 0. The string test must come before bstrVal is read.
        if (params->cArgs < 1 || params->cArgs > 2 || (id == 1900 && params->rgvarg[0].vt != VT_BSTR))
            return SetError(E_INVALIDARG);
        const int32_t subrow = params->cArgs == 2 ? VariantToInt(&params->rgvarg[1]) : 0;
        // Formats are changed in the store even for a data cell, not in m_rowCells.
        if (id == 1900)
            m_store->AddFormat(subrow, AnsiFromBSTR(params->rgvarg[0].bstrVal).c_str());
        else
            RemoveFormatsOfKind(m_store->GetFormatList(subrow), VariantToInt(&params->rgvarg[0]));
        m_grid->RequestRefill();
        return S_OK;
    }
    case 1902:
        if (params->cArgs != 2)
            return SetError(E_INVALIDARG);
        SetVariantLong(result, HitTest(VariantToInt(&params->rgvarg[0]), VariantToInt(&params->rgvarg[1])));
        return S_OK;
    default: break;
    }
    if ((id >= 901 && id <= 903) || id == 926 || id == 927 || id == 928) {
        // Read-only: a put does nothing.
        if (value)
            return S_OK;
    }
    int32_t subrow = 0;
    if (!ListIndexArgument(params, value, &subrow))
        return SetError(E_INVALIDARG);
    // SubrowMember reads bstrVal from these puts without looking at the type again, so a number
    // put into text must be refused here.
    if (value && (IsTextMember(id) || id == 925) && value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    return SubrowMember(id, subrow, value, result);
}

HRESULT CoIGridCell::SubrowMember(DISPID id, int32_t subrow, const VARIANT* value, VARIANT* result)
{
    // May be null for a missing subrow. The members served by the store or the grid don't depend
    // on it; value and the style members test it before use.
    CGridCell* cell = CellOf(subrow);
    switch (id) {
    case 901:
    case 902:
    case 903:
    case 904: {
        // Height is the one of the four geometry members that can be put. The put sets a share in
        // the store, whereas the get measures the cell's rectangle.
        if (id == 904 && value) {
            m_store->SetHeightShare(subrow, VariantToInt(value));
            m_grid->RequestRefill();
            return S_OK;
        }
        RECT rect{};
        const bool found =
            m_rowCells ? m_column->GetCellRect(m_row, subrow, &rect) : m_column->GetHeaderCellRect(subrow, &rect);
        // A cell without a rectangle reads 0 for all four. With left 10 and right 110 the width is
        // 100.
        const int32_t n = !found      ? 0
                          : id == 901 ? rect.left
                          : id == 902 ? rect.top
                          : id == 903 ? rect.right - rect.left
                                      : rect.bottom - rect.top;
        SetVariantLong(result, n);
        return S_OK;
    }
    case 905:
        if (value)
            m_store->SetFixedHeight(subrow, VariantToInt(value));
        else
            SetVariantLong(result, m_store->GetFixedHeight(subrow));
        return S_OK;
    case 930:
        if (value) {
            if (PutIsTrue(value))
                m_store->SetSelectOnEnter(subrow, true);
        } else {
            // The stored byte as the logical: 1, not -1.
            VariantClear(result);
            result->vt = VT_BOOL;
            result->boolVal = m_store->GetSelectOnEnter(subrow) ? 1 : 0;
        }
        return S_OK;
    case 906:
        if (!value) {
            const CGridCell* type = m_store->GetTemplate(subrow);
            SetVariantLong(result, type ? type->GetCellType() : 0xF0);
        } else {
            // The picture of the store's last subrow goes with the change.
            const CGridCell* last = m_store->GetTemplate(-1);
            // Copied out before SetCellType changes the store. Each is -1 when the store has no
            // last subrow.
            const int32_t image = last ? last->m_style.image : -1;
            const int32_t set = last ? last->m_style.imageSet : -1;
            const int32_t align = last ? last->m_style.imageAlignment : -1;
            // A string is taken as the name of a type, anything else as its number.
            const int32_t type =
                value->vt == VT_BSTR ? CellTypeFromName(AnsiFromBSTR(value->bstrVal).c_str()) : VariantToInt(value);
            m_store->SetCellType(subrow, type, image, set, align);
            m_grid->RequestRefill();
        }
        return S_OK;
    case 907:
        // A data cell's text goes into its own row, so other rows keep theirs; a header's text
        // goes into the store.
        if (value) {
            const std::string text = AnsiFromBSTR(value->bstrVal);
            if (m_rowCells)
                m_rowCells->SetText(subrow, text.c_str());
            else
                m_store->SetText(subrow, text.c_str());
        } else {
            SetVariantText(result, (m_rowCells ? m_rowCells->GetText(subrow) : m_store->GetText(subrow)).GetText());
        }
        return S_OK;
    case 909:
        if (value) {
            // Only a true put acts; a false one returns S_OK and leaves the flag as it was.
            if (PutIsTrue(value))
                m_store->SetReadOnly(subrow, true);
        } else {
            // A data cell asks the grid about this very row, so the answer can differ from the
            // store's flag.
            SetVariantBool(result,
                           m_rowCells ? m_grid->IsCellReadOnly(m_column, m_row, subrow) : m_store->IsReadOnly(subrow));
        }
        return S_OK;
    case 925:
        if (value) {
            // Stored as a script's edit of the cell; the grid's refusal is
            // no error of the call.
            const GridCellAddress address{m_row, subrow < 0 ? m_store->GetCount() - 1 : subrow, m_columnId, m_row < 0,
                                          false};
            m_grid->SetCellText(address, AnsiFromBSTR(value->bstrVal).c_str());
            return S_OK;
        }
        // When the cell is missing or the grid has no value for it, result stays as the caller
        // passed it.
        if (CEvalValue shown; cell && m_grid->GetCellValue(m_row, subrow < 0 ? m_store->GetCount() - 1 : subrow,
                                                           m_columnId, m_row < 0, &shown))
            EvalValueToVariant(&shown, result);
        return S_OK;
    case 926:
    case 927:
    case 928: return PartObject(id, subrow, result);
    default: break;
    }
    const DISPID styleId = StyleIdOf(id);
    // An id known to neither switch ends here as success, with result untouched.
    if (!styleId)
        return S_OK;
    if (!cell) {
        // A missing subrow: gets read 0 or an empty text, puts nothing; the
        // font getters also say so in the error state.
        if (value)
            return S_OK;
        if (IsFontMember(id))
            SetError(E_INVALIDARG);
        if (IsTextMember(id))
            SetVariantText(result, "");
        else
            SetVariantLong(result, 0);
        return S_OK;
    }
    // Works directly on the cell's own style record, under the style object's id for the member.
    return StyleMember(styleId, &cell->m_style, value, result, true);
}
