// The grid column object: its members over the column record found by
// identifier before every call.
#include "automation/gridcolumnobject.h"

#include <algorithm>
#include <string>

#include "automation/dispargs.h"
#include "automation/gridcellobject.h"
#include "automation/variantout.h"
#include "core/text/charclass.h"
#include "core/value/variantconv.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"

// Lets a script read and change one grid column, known by its identifier and not by its position.
// Bind looks the column up again and InvokePart works on the record it found, so no member may run
// unless Bind succeeded. Expressions, field names, sources and the select and source types exist
// once per subrow and go through SubrowMember; the rest concern the whole column. The header and
// cell members hand out new grid cell objects that carry the address on.
const IID IID_IGridColumn = {0x95A8CD53, 0x9C7D, 0x4240, {0x81, 0x4C, 0x29, 0x4C, 0x5D, 0x3B, 0xDE, 0x74}};

namespace {

// Ids have meaning only within one object type: 930 is id here but selectonenter on a cell object.
// The table's address also serves as the key of the shared names.
const DispatchName kColumnNames[] = {
    {"id", 930},
    {"order", 931},
    {"width", 932},
    {"readonly", 933},
    {"visible", 934},
    {"resizable", 935},
    {"autofitpercent", 936},
    {"headercount", 955},
    {"rowcount", 937},
    {"expression", 938},
    {"printexpression", 939},
    {"textexpression", 940},
    {"updateexpression", 941},
    {"selectfilter", 942},
    {"fieldname", 943},
    {"textfieldname", 944},
    {"whenevent", 945},
    {"validevent", 946},
    {"selecttype", 947},
    {"sourcetype", 948},
    {"source", 949},
    {"sourceresult", 950},
    {"sourcedescr", 951},
    {"header", 952},
    {"cell", 953},
    {"columndescription", 954},
    {"hittest", 1930},
    {"getdatalinetext", 1931},
};

// The text kind of a subrow member, 0 for another one.
int32_t TextKindOf(DISPID id)
{
    // Zero marks a member that is no text, so the kind constants must all differ from 0.
    // InvokePart and SubrowMember both rely on this to tell texts from the two number members 947
    // and 948.
    switch (id) {
    case 938: return kTextExpression;
    case 939: return kTextPrintExpression;
    case 940: return kTextTextExpression;
    case 941: return kTextUpdateExpression;
    case 942: return kTextSelectFilter;
    case 943: return kTextFieldName;
    case 944: return kTextTextFieldName;
    case 945: return kTextWhenEvent;
    case 946: return kTextValidEvent;
    case 949: return kTextSource;
    case 950: return kTextSourceResult;
    case 951: return kTextSourceDescr;
    default: return 0;
    }
}

// A source type by the first letter of its name: S/С select 1, Q/З
// query 2, L/П list 3, anything else 0.
int32_t SourceTypeOfName(const std::string& text)
{
    if (text.empty())
        return 0;
    // The casts matter for the Cyrillic letters. Where char is signed, the byte 0xD1 is -47, while
    // the plain constant 0xD1 would be 209 and never match.
    switch (ToUpperChar(static_cast<unsigned char>(text[0]))) {
    case 'S':
    case static_cast<char>(0xD1): return 1;  // С
    case 'Q':
    case static_cast<char>(0xC7): return 2;  // З
    case 'L':
    case static_cast<char>(0xCF): return 3;  // П
    default: return 0;
    }
}

// The subrow under an offset from the top of a set of subrows, or -1
// beyond the last.
int32_t SubrowAtOffset(const GridCellSet& set, int32_t offset)
{
    int32_t bottom = 0;
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        bottom += set.GetHeight(i);
        // With heights 20 and 30, offset 19 gives subrow 0, 20 gives 1 and 50 gives -1. The second
        // test lets the first subrow take offsets of 0 or less even when its height is 0. An empty
        // set gives -1.
        if (offset < bottom || (i == 0 && offset <= 0))
            return i;
    }
    return -1;
}

}  // namespace

CoIGridColumn::CoIGridColumn()
{
    m_classIID = IID_IGridColumn;
}

bool CoIGridColumn::Answers(REFIID iid) const
{
    return iid == IID_IGridColumn;
}

void CoIGridColumn::SetAddress(CGridCtrl* grid, int32_t columnId)
{
    m_grid = grid;
    m_columnId = columnId;
}

const void* CoIGridColumn::FixedNamesKey() const
{
    return kColumnNames;
}

bool CoIGridColumn::IsFixedNameId(DISPID id) const
{
    // Base members, dynamic members and library functions resolve per object.
    return id > 11 && id < kDynamicBase;
}

HRESULT CoIGridColumn::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    if (FindOwnDispatchIds(kColumnNames, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

// A missing grid and a missing column both leave m_column null, so no pointer from an earlier call
// survives.
bool CoIGridColumn::Bind()
{
    CGridCtrl* grid = LiveGrid();
    m_column = grid ? grid->FindColumn(m_columnId) : nullptr;
    return m_column != nullptr;
}

// Returns the row in the upper 16 bits and the subrow in the lower 16, or -1 for a miss. A hit in
// the header has 0xFFFF as its row.
int32_t CoIGridColumn::HitTest(int32_t y) const
{
    const int32_t headerHeight = m_column->Header().GetTotalHeight();
    int32_t row = 0xFFFF;
    int32_t subrow;
    if (y <= headerHeight) {
        subrow = SubrowAtOffset(m_column->Header(), y);
    } else {
        // At least 1, because the height is a divisor in the next step.
        const int32_t rowHeight = std::max(1, m_grid->GetRowHeight());
        // With a header of 40 and rows of 20, y 95 gives (95 - 40) / 20 = row 2, and 55 - 40 = 15
        // remains as the offset within that row.
        row = (y - headerHeight) / rowHeight;
        if (row >= m_column->GetDisplayedRowCount())
            return -1;
        subrow = SubrowAtOffset(m_column->Data(), y - headerHeight - row * rowHeight);
    }
    if (subrow < 0)
        return -1;
    // Row 2 with subrow 0 becomes 0x00020000, or 131072. Header hits come out negative as well:
    // subrow 1 is 0xFFFF0001, or -65535, so a caller must compare with -1 and not test for below
    // 0. Shifting unsigned values keeps 0xFFFF from overflowing a signed int.
    return static_cast<int32_t>((static_cast<uint32_t>(row) << 16) | static_cast<uint32_t>(subrow));
}

HRESULT CoIGridColumn::InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result)
{
    GridColumn& column = *m_column;
    const bool put = value != nullptr;
    // Sent on first, because these members take a subrow index.
    if (TextKindOf(id) || id == 947 || id == 948)
        return SubrowMember(id, value, params, result);
    switch (id) {
    case 930:
        // The object keeps the identifier it was made for.
        if (put)
            column.m_id = VariantToInt(value);
        else
            SetVariantLong(result, column.m_id);
        return S_OK;
    case 931:
        if (put)
            m_grid->MoveColumn(m_columnId, VariantToInt(value));
        else
            SetVariantLong(result, m_grid->GetColumnIndexById(m_columnId));
        return S_OK;
    case 932:
        // The width is set by position, which moves with the column order, so the index is looked
        // up from the identifier at each call.
        if (put)
            m_grid->SetColumnWidth(m_grid->GetColumnIndexById(m_columnId), VariantToInt(value), false);
        else
            SetVariantLong(result, column.m_width);
        return S_OK;
    case 933:
    case 934:
    case 935: {
        // One reference picks the flag, so the three members share the put and the get. The flag
        // is stored as 1 or 0.
        uint8_t& flag = id == 933 ? column.m_readOnly : id == 934 ? column.m_visible : column.m_resizable;
        if (put)
            flag = VariantToBool(value) == VARIANT_TRUE ? 1 : 0;
        else
            SetVariantBool(result, flag != 0);
        return S_OK;
    }
    case 936:
        if (put) {
            // Only the two floating types keep a fraction, so 12.5 stays 12.5; other types pass
            // through VariantToInt.
            column.m_autoFitPercent = value->vt == VT_R8   ? value->dblVal
                                      : value->vt == VT_R4 ? value->fltVal
                                                           : VariantToInt(value);
        } else {
            VariantClear(result);
            result->vt = VT_R8;
            result->dblVal = column.m_autoFitPercent;
        }
        return S_OK;
    case 955:
    case 937:
        if (!put) {
            // Both counts ignore a put below 1 without an error. A valid one needs the refill,
            // since the number of subrows has changed.
            SetVariantLong(result, id == 955 ? column.GetHeaderCount() : column.GetSubrowCount());
        } else if (const int32_t n = VariantToInt(value); n >= 1) {
            if (id == 955)
                column.SetHeaderCount(n);
            else
                column.SetRowCount(n);
            m_grid->RequestRefill();
        }
        return S_OK;
    case 952:
    case 953: {
        // A put does nothing.
        if (put)
            return S_OK;
        // The header is row -1, and cell without an argument means row 0. A negative argument to
        // cell also yields the header cell, because the cell object takes every negative row as
        // -1.
        const int32_t row = id == 952 ? -1 : (params->cArgs > 0 ? VariantToInt(&params->rgvarg[0]) : 0);
        HRESULT hr = S_OK;
        IObject* cell = MakeGridCellObject(m_grid, m_columnId, row, GetEvaluator(), &hr);
        if (!cell)
            return SetError(hr);
        // The result is cleared before the new object goes in, and the object's one reference
        // passes to the caller, so it isn't released here.
        VariantClear(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = cell;
        return S_OK;
    }
    case 954:
        // Can only be written: a get returns S_OK and leaves result as it was.
        if (put) {
            if (value->vt != VT_BSTR)
                return SetError(E_INVALIDARG);
            column.ApplyDescription(AnsiFromBSTR(value->bstrVal).c_str(), m_grid->m_metadata);
            m_grid->RequestRefill();
        }
        return S_OK;
    case 1930:
        if (params->cArgs != 1)
            return SetError(E_INVALIDARG);
        SetVariantLong(result, HitTest(VariantToInt(&params->rgvarg[0])));
        return S_OK;
    case 1931:
        if (params->cArgs != 1)
            return SetError(E_INVALIDARG);
        {
            // The line's text comes with one leading space.
            CEvaluate* evaluator = m_grid->m_evaluator ? m_grid->m_evaluator : GetEvaluator();
            // Without an evaluator the line can't be built; the call still succeeds, with result
            // untouched.
            if (!evaluator)
                return S_OK;
            // Must be declared before BuildRowText and stay alive while it runs, since the
            // expressions are evaluated inside this scope.
            GridExpressionScope scope(m_grid, true);
            const CString text = column.BuildRowText(evaluator, VariantToInt(&params->rgvarg[0]));
            const char* shown = text.GetText();
            // One space at most is skipped, so further leading spaces belong to the text. The
            // pointer leads into the local text, which must live until SetVariantText returns.
            SetVariantText(result, *shown == ' ' ? shown + 1 : shown);
            return S_OK;
        }
    default: return S_OK;
    }
}

// Serves the texts and the two number members of a subrow. InvokePart passes no other ids, so
// whatever is not a text here is 947 or 948.
HRESULT CoIGridColumn::SubrowMember(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result)
{
    const VARIANT* index[2] = {nullptr, nullptr};
    int32_t count = 0;
    // Separates the index from the value of a put, so both directions count alike: none means
    // subrow 0, one is the subrow, more are refused.
    IndexArguments(params, value, index, &count);
    if (count > 1)
        return SetError(E_INVALIDARG);
    const int32_t subrow = count == 1 ? VariantToInt(index[0]) : 0;
    GridColumn& column = *m_column;
    if (const int32_t kind = TextKindOf(id)) {
        if (!value) {
            SetVariantText(result, column.GetExpressionText(kind, subrow).GetText());
            return S_OK;
        }
        // Tested before bstrVal is read; a number is refused and not converted to text.
        if (value->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        column.SetExpressionText(kind, subrow, AnsiFromBSTR(value->bstrVal).c_str());
        m_grid->RequestRefill();
        return S_OK;
    }
    const int32_t kind = id == 948 ? kIntSourceType : kIntSelectType;
    if (!value) {
        SetVariantLong(result, column.GetSubrowInt(kind, subrow));
        return S_OK;
    }
    // Only sourcetype accepts a name: "Query" gives 2, and a name with an unknown first letter
    // gives 0. For selecttype even a string goes through VariantToInt.
    const int32_t number =
        id == 948 && value->vt == VT_BSTR ? SourceTypeOfName(AnsiFromBSTR(value->bstrVal)) : VariantToInt(value);
    column.SetSubrowInt(kind, subrow, number);
    return S_OK;
}
