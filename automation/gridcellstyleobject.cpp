// The grid cell style object: the members of one style record.
#include "automation/gridcellstyleobject.h"

#include "automation/dispargs.h"
#include "core/formats/dataformat.h"
#include "forms/cellstyle.h"
#include "forms/formatspec.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"

// Gives scripts the members of one CellStyle record. SetAddress notes which record is meant, Bind
// turns that into m_style, and InvokePart reads or changes the record in place. InvokePart uses
// m_style without a test, so Bind must have returned true first. Only the display formats are
// handled here; the remaining members go to StyleMember, which the grid cell object uses too.
const IID IID_IGridCellStyle = {0x0E2E6A4E, 0xC991, 0x4383, {0xA4, 0x1E, 0x0E, 0x33, 0x32, 0x96, 0xC2, 0x12}};

namespace {

// The cell object maps its own ids to these numbers for the members both offer. The borders, their
// colours and celltype (237 to 244 and 254) are reached only through this object.
const DispatchName kStyleNames[] = {
    {"fontname", 230},         {"fontsize", 231},      {"fontbold", 232},
    {"fontitalic", 233},       {"fontunderline", 255}, {"fontstrikeout", 256},
    {"fontcharset", 234},      {"alignment", 235},     {"imagealignment", 236},
    {"leftborder", 237},       {"rightborder", 238},   {"topborder", 239},
    {"bottomborder", 240},     {"leftcolor", 241},     {"rightcolor", 242},
    {"topcolor", 243},         {"bottomcolor", 244},   {"image", 245},
    {"imageset", 246},         {"imagesetname", 247},  {"transparent", 248},
    {"transparentcolor", 249}, {"backcolor", 250},     {"forecolor", 251},
    {"tooltip", 252},          {"stretch", 253},       {"celltype", 254},
    {"addformat", 1230},       {"removeformat", 1231}, {"clearformats", 1232},
};

}  // namespace

CoIGridCellStyle::CoIGridCellStyle()
{
    m_classIID = IID_IGridCellStyle;
}

bool CoIGridCellStyle::Answers(REFIID iid) const
{
    return iid == IID_IGridCellStyle;
}

HRESULT CoIGridCellStyle::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    if (FindOwnDispatchIds(kStyleNames, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

// A flag of 1 counts as not set; only -1, the automation value for true, sets it. The row is kept
// as given, and a negative one doesn't select the header without the header flag.
void CoIGridCellStyle::SetAddress(CGridCtrl* grid, int32_t columnId, int32_t row, int32_t subrow, int32_t header,
                                  int32_t pageHeader, int32_t pageFooter)
{
    m_grid = grid;
    m_columnId = columnId;
    m_row = row;
    m_subrow = subrow;
    m_header = header == -1;
    m_pageHeader = pageHeader == -1;
    m_pageFooter = pageFooter == -1;
    if (m_grid && m_grid->m_metadata)
        SetMetaData(m_grid->m_metadata);
}

bool CoIGridCellStyle::Bind()
{
    // Reset first, so that each failing path leaves null and not the record of an earlier call.
    m_style = nullptr;
    CGridCtrl* grid = LiveGrid();
    if (!grid)
        return false;
    // Page styles belong to the grid, so column, row and subrow are ignored. If both flags are
    // set, the page header wins.
    if (m_pageHeader || m_pageFooter) {
        m_style = m_pageHeader ? &grid->m_print.headerStyle : &grid->m_print.footerStyle;
        return true;
    }
    const GridColumn* column = grid->FindColumn(m_columnId);
    if (!column)
        return false;
    CGridCell* cell = nullptr;
    // With the header flag the row is not looked at. Without it the row must be a displayed one:
    // row -1 finds no cell and the call fails, as does a missing subrow.
    if (m_header)
        cell = column->Header().GetTemplate(m_subrow);
    else if (m_row >= 0 && m_row < column->GetDisplayedRowCount())
        cell = column->GetRowCells(m_row) ? column->GetRowCells(m_row)->GetCell(m_subrow) : nullptr;
    if (cell)
        m_style = &cell->m_style;
    return m_style != nullptr;
}

HRESULT CoIGridCellStyle::InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result)
{
    // The style holds its list as const, but the format members below change it, which needs the
    // cast. The list can be null.
    auto* formats = const_cast<DataFormatList*>(m_style->formats);
    switch (id) {
    case 230:
        if (!value && params->cArgs > 1)
            return SetError(E_INVALIDARG);
        return StyleMember(id, m_style, value, result, false);
    case 1230:
        // The type is tested because bstrVal is read next. A style without a format list accepts
        // the call and changes nothing; no list is created.
        if (params->cArgs != 1 || params->rgvarg[0].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        if (formats)
            ParseFormatSpec(formats, AnsiFromBSTR(params->rgvarg[0].bstrVal).c_str());
        return S_OK;
    case 1231:
        if (params->cArgs != 1)
            return SetError(E_INVALIDARG);
        RemoveFormatsOfKind(formats, VariantToInt(&params->rgvarg[0]));
        return S_OK;
    case 1232:
        // Empties the list but leaves the list object in place, so formats can be added again
        // afterwards.
        if (formats)
            formats->DeleteAll();
        return S_OK;
    default: return StyleMember(id, m_style, value, result, false);
    }
}
