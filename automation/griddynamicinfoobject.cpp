// The grid cell dynamic info object: the conditional styles of a column's
// subrow.
#include <string>

#include "automation/dispargs.h"
#include "automation/gridcellinfoobjects.h"
#include "automation/variantout.h"
#include "forms/formatspec.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridlists.h"

// Lets a script read and change the list of conditional styles kept for one subrow of a grid
// column. The object stores an address (grid, column id, subrow) rather than the list itself; Bind
// turns that address into m_list, and InvokePart and AddStyle work on m_list without testing it,
// so they depend on a Bind that succeeded. Names become ids through a local table, and InvokePart
// then splits the ids into members of the whole list, methods, and members of one entry picked by
// an index.
const IID IID_IGridCellDynamicInfo = {0x108F6074, 0xB6DE, 0x4EE9, {0x9E, 0xC6, 0x10, 0x89, 0x57, 0xF7, 0xE8, 0x5C}};

namespace {

// The numbers matter beyond this table: InvokePart takes 188 to 198 as members of one entry and
// 190 to 193 as its flags, while 199, 200 and the ids from 1188 on are handled before any index is
// read. A new member of an entry therefore has to fit those range tests as well as IntegerField.
const DispatchName kDynamicInfoNames[] = {
    {"fontname", 188},      {"fontsize", 189},      {"fontbold", 190},    {"fontitalic", 191},
    {"fontunderline", 192}, {"fontstrikeout", 193}, {"fontcharset", 194}, {"backcolor", 195},
    {"forecolor", 196},     {"alignment", 197},     {"condition", 198},   {"count", 199},
    {"suitablestyle", 200}, {"addstyle", 1188},     {"addformat", 1190},  {"removeformat", 1191},
};

// The integer field of an entry a member reads and writes; null for the
// others.
int32_t* IntegerField(DynamicFormatEntry* entry, DISPID id)
{
    // 188 and 198 are absent because fontName and condition are texts; InvokePart deals with both
    // before it asks for a field here.
    switch (id) {
    case 189: return &entry->fontSize;
    case 190: return &entry->bold;
    case 191: return &entry->italic;
    case 192: return &entry->underline;
    case 193: return &entry->strikeOut;
    case 194: return &entry->charSet;
    case 195: return &entry->backColor;
    case 196: return &entry->foreColor;
    case 197: return &entry->alignment;
    default: return nullptr;
    }
}

}  // namespace

CoIGridCellDynamicInfo::CoIGridCellDynamicInfo()
{
    m_classIID = IID_IGridCellDynamicInfo;
}

bool CoIGridCellDynamicInfo::Answers(REFIID iid) const
{
    return iid == IID_IGridCellDynamicInfo;
}

HRESULT CoIGridCellDynamicInfo::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    // The table is tried first, so a name it holds wins over the same name in IObject, which gets
    // the request when the table has no match.
    if (FindOwnDispatchIds(kDynamicInfoNames, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

// Keeps the address without looking the list up, so a column or subrow that does not exist shows
// up as a failing Bind, not here.
void CoIGridCellDynamicInfo::SetAddress(CGridCtrl* grid, int32_t columnId, int32_t subrow)
{
    m_grid = grid;
    m_columnId = columnId;
    m_subrow = subrow;
    AdoptGridEnvironment(false);
}

// Finds the list again from the address, so no list pointer outlives a change to the columns. A
// missing grid, column or list each ends with m_list null and false; the environment is adopted
// with true only once the list is there.
bool CoIGridCellDynamicInfo::Bind()
{
    CGridCtrl* grid = LiveGrid();
    const GridColumn* column = grid ? grid->FindColumn(m_columnId) : nullptr;
    m_list = column ? column->Data().GetDynamicFormats(m_subrow) : nullptr;
    if (!m_list)
        return false;
    AdoptGridEnvironment(true);
    return true;
}

HRESULT CoIGridCellDynamicInfo::AddStyle(const DISPPARAMS* params, VARIANT* result)
{
    // condition, backColor, foreColor, alignment [, cellType [, readOnly
    // [, fontName [, fontSize [, four flags [, fontCharset]]]]]].
    const UINT n = params->cArgs;
    const VARIANT* args = params->rgvarg;
    // The count is tested first, so args[0] is not touched when fewer than four arguments came,
    // and args[6] is looked at only from seven on. Both texts must really be VT_BSTR because their
    // bstrVal is read directly below; the numbers go through VariantToInt instead.
    if (n < 4 || n > 13 || args[0].vt != VT_BSTR || (n > 6 && args[6].vt != VT_BSTR))
        return SetError(E_INVALIDARG);
    // An argument left out becomes -1, which keeps it apart from a given 0 or False. With n = 9,
    // for example, bold is 1 or 0 from args[8], while italic, underline, strikeOut and charSet are
    // all -1.
    auto number = [&](UINT i) { return i < n ? VariantToInt(&args[i]) : -1; };
    auto flag = [&](UINT i) { return i < n ? (VariantToBool(&args[i]) == VARIANT_TRUE ? 1 : 0) : -1; };
    // The two strings own the characters that values points to through c_str(), so they must stay
    // alive until Append has returned.
    const std::string condition = AnsiFromBSTR(args[0].bstrVal);
    const std::string fontName = n > 6 ? AnsiFromBSTR(args[6].bstrVal) : std::string();
    DynamicFormatValues values;
    values.condition = condition.c_str();
    values.backColor = number(1);
    values.foreColor = number(2);
    values.alignment = number(3);
    values.cellType = number(4);
    values.readOnly = number(5);
    values.fontName = fontName.c_str();
    values.fontSize = number(7);
    values.bold = flag(8);
    values.italic = flag(9);
    values.underline = flag(10);
    values.strikeOut = flag(11);
    values.charSet = number(12);
    SetVariantBool(result, m_list->Append(values));
    return S_OK;
}

HRESULT CoIGridCellDynamicInfo::InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result)
{
    DynamicFormatList& list = *m_list;
    switch (id) {
    // A negative count is ignored and still succeeds; 0 is accepted and passed on.
    case 199:
        if (!value)
            SetVariantLong(result, list.GetCount());
        else if (const int32_t n = VariantToInt(value); n >= 0)
            list.SetCount(n);
        return S_OK;
    case 200: {
        if (value)
            return S_OK;
        // The conditions are evaluated while this scope is alive, so it has to be opened before
        // the loop. The first condition that holds wins, which makes the order of the entries
        // significant: with results false, true, true the answer is 1, and with none holding or an
        // empty list it is -1.
        GridExpressionScope scope(m_grid, true);
        int32_t found = -1;
        for (int32_t i = 0; i < list.GetCount() && found < 0; ++i)
            if (list.GetEntry(i)->condition.Holds(GetEvaluator()))
                found = i;
        SetVariantLong(result, found);
        return S_OK;
    }
    case 1188: return AddStyle(params, result);
    // Takes the index of an entry and then the format text. An index without an entry changes
    // nothing and is not reported as an error.
    case 1190:
        if (params->cArgs != 2 || params->rgvarg[1].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        if (DynamicFormatEntry* entry = list.GetEntry(VariantToInt(&params->rgvarg[0])))
            ParseFormatSpec(&entry->format, AnsiFromBSTR(params->rgvarg[1].bstrVal).c_str());
        return S_OK;
    case 1191:
        if (params->cArgs < 1 || params->cArgs > 2)
            return SetError(E_INVALIDARG);
        // The second argument narrows the removal to one kind; without it -1 is passed as the
        // kind.
        if (DynamicFormatEntry* entry = list.GetEntry(VariantToInt(&params->rgvarg[0])))
            RemoveFormatsOfKind(&entry->format, params->cArgs == 2 ? VariantToInt(&params->rgvarg[1]) : -1);
        return S_OK;
    default: break;
    }
    if (id < 188 || id > 198)
        return S_OK;
    int32_t index = 0;
    if (!ListIndexArgument(params, value, &index))
        return SetError(E_INVALIDARG);
    // Checked before the entry is fetched, so a put of the wrong type fails even when the index
    // has no entry. The code below relies on it when it reads bstrVal.
    if (value && (id == 188 || id == 198) && value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    DynamicFormatEntry* entry = list.GetEntry(index);
    const bool isFlag = id >= 190 && id <= 193;
    // Without an entry a put is dropped, and a get still yields a value of the member's usual
    // type: an empty text, False or 0.
    if (!entry) {
        if (!value) {
            if (id == 188 || id == 198)
                SetVariantText(result, "");
            else if (isFlag)
                SetVariantBool(result, false);
            else
                SetVariantLong(result, 0);
        }
        return S_OK;
    }
    if (id == 188 || id == 198) {
        if (value && id == 188)
            entry->fontName = AnsiFromBSTR(value->bstrVal).c_str();
        else if (value)
            entry->condition.Set(AnsiFromBSTR(value->bstrVal).c_str());
        else
            SetVariantText(result, id == 188 ? entry->fontName.GetText() : entry->condition.Text().GetText());
        return S_OK;
    }
    // Not null here: the range test and the text branch above leave just 189 to 197, and
    // IntegerField has a case for each of them.
    int32_t* field = IntegerField(entry, id);
    if (isFlag) {
        // A put stores 1 or 0, so it cannot bring back the -1 that AddStyle passes for an omitted
        // flag. A get tests for greater than 0, so a stored -1 reads as False, whereas a number
        // member such as fontsize hands its -1 back as it is.
        if (value)
            *field = PutIsTrue(value) ? 1 : 0;
        else
            SetVariantBool(result, *field > 0);
    } else if (value) {
        *field = VariantToInt(value);
    } else {
        SetVariantLong(result, *field);
    }
    return S_OK;
}
