// The grid cell image info object: the conditional pictures of a column's
// subrow.
#include <string>

#include "automation/dispargs.h"
#include "automation/gridcellinfoobjects.h"
#include "automation/variantout.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridlists.h"

// Gives scripts access to the conditional pictures of one subrow of a grid column. As with the
// dynamic styles, the object holds an address, Bind resolves it to m_list, and InvokePart uses
// that list unchecked, so Bind must have succeeded first. InvokePart serves the members of the
// whole list and then those of a single entry. ListIndexArgument, which reads the index for such
// an entry, is shared with the dynamic info object.
const IID IID_IGridCellImageInfo = {0xAAEFAC70, 0x925B, 0x4FE3, {0x9F, 0xCF, 0x69, 0x10, 0x0B, 0xAF, 0xA0, 0x48}};

namespace {

// 180 to 185 belong to one entry and take an index; InvokePart tests for exactly that range, and
// handles the other ids before it.
const DispatchName kImageInfoNames[] = {
    {"image", 180},     {"imageset", 181}, {"imagesetname", 182}, {"transparent", 183}, {"transparentcolor", 184},
    {"condition", 185}, {"count", 186},    {"currentimage", 187}, {"addimage", 1180},   {"removeimage", 1181},
};

}  // namespace

// Reads the entry index from the arguments, where a put also carries its value. A get may omit the
// index and then means entry 0; a put must name it. So a get with no arguments gives 0, a put with
// two gives the one that is not the value, and a put with the value alone is refused, as is a get
// with two. On false, index is left unwritten.
bool ListIndexArgument(const DISPPARAMS* params, const VARIANT* value, int32_t* index)
{
    const UINT given = params->cArgs - (value ? 1 : 0);
    if (value ? given != 1 : given > 1)
        return false;
    *index = 0;
    // The value is recognised by its address, not its position, so value must point into
    // params->rgvarg; a copy of it would be taken for an index.
    for (UINT i = 0; i < params->cArgs; ++i)
        if (&params->rgvarg[i] != value)
            *index = VariantToInt(&params->rgvarg[i]);
    return true;
}

CoIGridCellImageInfo::CoIGridCellImageInfo()
{
    m_classIID = IID_IGridCellImageInfo;
}

bool CoIGridCellImageInfo::Answers(REFIID iid) const
{
    return iid == IID_IGridCellImageInfo;
}

HRESULT CoIGridCellImageInfo::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    if (FindOwnDispatchIds(kImageInfoNames, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

// Nothing is checked here; whether the column and subrow have a list is settled by Bind.
void CoIGridCellImageInfo::SetAddress(CGridCtrl* grid, int32_t columnId, int32_t subrow)
{
    m_grid = grid;
    m_columnId = columnId;
    m_subrow = subrow;
    AdoptGridEnvironment(false);
}

// Looks the list up anew from the stored ids, and leaves m_list null when the grid, the column or
// its list is missing.
bool CoIGridCellImageInfo::Bind()
{
    CGridCtrl* grid = LiveGrid();
    const GridColumn* column = grid ? grid->FindColumn(m_columnId) : nullptr;
    m_list = column ? column->Data().GetImageList(m_subrow) : nullptr;
    if (!m_list)
        return false;
    AdoptGridEnvironment(true);
    return true;
}

HRESULT CoIGridCellImageInfo::InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result)
{
    CellImageList& list = *m_list;
    switch (id) {
    // A negative count is skipped without an error, and 0 is a valid count.
    case 186:
        if (!value)
            SetVariantLong(result, list.GetCount());
        else if (const int32_t n = VariantToInt(value); n >= 0)
            list.SetCount(n);
        return S_OK;
    case 187: {
        if (params->cArgs > 1)
            return SetError(E_INVALIDARG);
        // Must be open while FindMatch evaluates the conditions with the evaluator.
        GridExpressionScope scope(m_grid, true);
        SetVariantLong(result, list.FindMatch(GetEvaluator()));
        return S_OK;
    }
    case 1180: {
        // imageSetName (a name or a number), image, condition (a text),
        // transparent, transparentColor.
        if (params->cArgs != 5 || params->rgvarg[2].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        // Append takes the condition first, then set, image, transparency and colour, which is not
        // the order of the script's arguments. A call with (set, 3, "x > 1", True, 255) passes "x
        // > 1", the set's number, 3, 1 and 255.
        const bool added = list.Append(AnsiFromBSTR(params->rgvarg[2].bstrVal).c_str(),
                                       ImageSetOfValue(params->rgvarg[0]), VariantToInt(&params->rgvarg[1]),
                                       PutIsTrue(&params->rgvarg[3]) ? 1 : 0, VariantToInt(&params->rgvarg[4]));
        SetVariantBool(result, added);
        return S_OK;
    }
    case 1181:
        if (params->cArgs != 1)
            return SetError(E_INVALIDARG);
        list.RemoveAt(VariantToInt(&params->rgvarg[0]));
        return S_OK;
    default: break;
    }
    if (id < 180 || id > 185)
        return S_OK;
    int32_t index = 0;
    if (!ListIndexArgument(params, value, &index))
        return SetError(E_INVALIDARG);
    // imagesetname insists on a text, while imageset (181) lets a name or a number through; both
    // end in the same ImageSetOfValue call.
    if (value && id == 182 && value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    // The put further down reads bstrVal directly, so another type has to be stopped here, whether
    // or not the entry exists.
    if (value && id == 185 && value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    CellImageEntry* entry = list.GetEntry(index);
    if (!entry) {
        // Outside the list: a get reads 0 or an empty text, a put nothing.
        if (!value) {
            if (id == 182 || id == 185)
                SetVariantText(result, "");
            else if (id == 183)
                SetVariantBool(result, false);
            else
                SetVariantLong(result, 0);
        }
        return S_OK;
    }
    switch (id) {
    case 180:
        if (value)
            entry->image = VariantToInt(value);
        else
            SetVariantLong(result, entry->image);
        return S_OK;
    // Two views of one field: a put through either replaces entry->imageSet, and a get returns it
    // as the stored number for 181 or as a name for 182.
    case 181:
    case 182:
        if (value)
            entry->imageSet = ImageSetOfValue(*value);
        else if (id == 181)
            SetVariantLong(result, entry->imageSet);
        else
            ImageSetNameResult(entry->imageSet, result);
        return S_OK;
    // Stored as 1 or 0 by a put, and a get reports True for anything but 0.
    case 183:
        if (value)
            entry->transparent = PutIsTrue(value) ? 1 : 0;
        else
            SetVariantBool(result, entry->transparent != 0);
        return S_OK;
    case 184:
        if (value)
            entry->transparentColor = VariantToInt(value);
        else
            SetVariantLong(result, entry->transparentColor);
        return S_OK;
    case 185:
        if (value)
            entry->condition.Set(AnsiFromBSTR(value->bstrVal).c_str());
        else
            SetVariantText(result, entry->condition.Text().GetText());
        return S_OK;
    default: return S_OK;
    }
}
