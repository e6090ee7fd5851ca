// The grid object's names, and its properties, records, lines, marks and
// selection members. A name of the table without code behind it would
// answer E_NOTIMPL with a text naming the member.
#include <algorithm>
#include <string>

#include "automation/dispargs.h"
#include "automation/gridobject.h"
#include "automation/variantout.h"
#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "forms/automationtext.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/sortedintset.h"

namespace {

// Sets the type before the text is made and hands on the result of the conversion, so a failed
// allocation reaches the script's caller as the member's own HRESULT. By the rules of COM the
// receiver of the VARIANT frees the string.
HRESULT TextResult(VARIANT* result, const char* text)
{
    result->vt = VT_BSTR;
    return AnsiToBstr(&result->bstrVal, text);
}

// The record members take index 0 as their first argument, for example field, then expression,
// then flags, so the array has to arrive here in that order. Arguments left out at the end give
// the default.
int32_t IntAt(const DISPPARAMS* params, UINT i, int32_t missing)
{
    return i < params->cArgs ? VariantToInt(&params->rgvarg[i]) : missing;
}

// The default differs by member: a missing redraw argument counts as true for deleterecord,
// exchange and the line moves, while gotop and gobottom take their missing argument as false.
bool TrueAt(const DISPPARAMS* params, UINT i, bool missing)
{
    return i < params->cArgs ? VariantToBool(&params->rgvarg[i]) == VARIANT_TRUE : missing;
}

// A field named by text (without regard to case) or by index; -1 when the
// cursor has no such field.
int FieldOfArgument(CDataCursor* cursor, const VARIANT& v)
{
    // The variant's type decides, not its content: the text "3" is looked up as a field name,
    // whereas the number 3 is an index.
    if (v.vt == VT_BSTR)
        return cursor->FindField(AnsiFromBSTR(v.bstrVal).c_str());
    const int index = VariantToInt(&v);
    // The bounds are checked here because the callers test for a negative result alone before they
    // pass the field on.
    return index >= 0 && index < cursor->GetFieldCount() ? index : -1;
}

// The settings a member only stores or reads, by dispid (null for any
// other member): the text settings the grid builds its query from,
CString* TextSetting(CGridCtrl& grid, DISPID id)
{
    // The result points into the grid itself, so the same lookup serves reading, writing and the
    // test in IsStoredSetting. It must not be kept beyond the grid's life. Property reads a put to
    // these members as a BSTR, so an id added here belongs in TakesText too.
    switch (id) {
    case 1203: return &grid.m_branchList;
    case 1204: return &grid.m_sql.statement;
    case 1205: return &grid.m_sql.where;
    case 1206: return &grid.m_sql.group;
    case 1207: return &grid.m_sql.order;
    case 1208: return &grid.m_sql.having;
    case 1209: return &grid.m_sqlAggregate;
    case 1210: return &grid.m_tempTableStructure;
    case 1248: return &grid.m_refreshDataCond;
    default: return nullptr;
    }
}

// the colours (stored as given, the grid repainted),
COLORREF* ColourSetting(CGridCtrl& grid, DISPID id)
{
    // A colour that needs more than a plain repaint when it changes does not belong here, as
    // Property does nothing else after storing it.
    switch (id) {
    case 968: return &grid.m_gridLineColor;
    case 969: return &grid.m_currentLineColor;
    case 970: return &grid.m_selectedLinesColor;
    case 971: return &grid.m_selectedColumnsColor;
    case 972: return &grid.m_dropHighlightColor;
    case 973: return &grid.m_headerForeColor;
    case 974: return &grid.m_headerBackColor;
    default: return nullptr;
    }
}

// and the plain flags of the grid's behaviour.
bool* FlagSetting(CGridCtrl& grid, DISPID id)
{
    // A put to one of these changes the flag and nothing more. Flags whose change has a
    // consequence have their own case in Property, such as allowselection, which drops the
    // selection when turned off.
    switch (id) {
    case 981: return &grid.m_allowAppend;
    case 985: return &grid.m_allowDragAndDrop;
    case 986: return &grid.m_allowDragRows;
    case 987: return &grid.m_allowRowResize;
    case 988: return &grid.m_allowColumnResize;
    case 962: return &grid.m_allowReorderColumn;
    case 989: return &grid.m_allowHeaderSort;
    case 993: return &grid.m_allowMarkBySpace;
    case 990: return &grid.m_allowUnhide;
    case 991: return &grid.m_allowHideColumn;
    case 994: return &grid.m_handleTab;
    case 1202: return &grid.m_hideSelection;
    case 1246: return &grid.m_autoFitOnSize;
    default: return nullptr;
    }
}

}  // namespace

// Asks the same three lookups that Property uses, so the two cannot disagree about which members
// are plain settings.
bool CoIGridCtrl::IsStoredSetting(CGridCtrl& grid, DISPID id)
{
    return TextSetting(grid, id) || ColourSetting(grid, id) || FlagSetting(grid, id);
}

// The table is static, so the returned pointer stays valid after the call; the number of rows goes
// out through count.
const CoIControlObject::MemberName* CoIGridCtrl::OwnNames(int32_t* count) const
{
    // Two names may share one dispid, as ensurevisible and adjustvisible share 1947 and
    // movelinedown and moveline share 2019. The row count is computed from the array's size, so a
    // new row needs no other change here. Names without code behind them stay in the table because
    // NotBuilt takes the name for its error text from it.
    static const MemberName kNames[] = {
        {"columncount", 961},
        {"allowreordercolumn", 962},
        {"rowheight", 963},
        {"defaultcolumndescription", 964},
        {"headerheight", 965},
        {"fixedcolumnwidth", 966},
        {"nonfixedtop", 967},
        {"gridlinecolor", 968},
        {"currentlinecolor", 969},
        {"selectedlinescolor", 970},
        {"selectedcolumnscolor", 971},
        {"drophighlitecolor", 972},
        {"headerforecolor", 973},
        {"headerbackcolor", 974},
        {"imageset", 975},
        {"imagesetname", 976},
        {"gridlines", 978},
        {"gridlineswidth", 979},
        {"readonly", 980},
        {"allowappend", 981},
        {"listmode", 982},
        {"singlerowmark", 983},
        {"allowselection", 984},
        {"allowdraganddrop", 985},
        {"allowdraganddroprow", 986},
        {"allowrowresize", 987},
        {"allowcolumnresize", 988},
        {"allowheadersort", 989},
        {"allowhiddencolunhide", 990},
        {"allowhidecolumn", 991},
        {"allowmark", 992},
        {"allowmarkbyspace", 993},
        {"handletabkey", 994},
        {"autosizestyle", 995},
        {"drawlinenumbers", 996},
        {"scrollbars", 997},
        {"scrollstep", 998},
        {"modified", 999},
        {"topmargin", 1200},
        {"leftmargin", 1201},
        {"hideselection", 1202},
        {"branchlist", 1203},
        {"sqlstatement", 1204},
        {"sqlwhereclause", 1205},
        {"sqlgroupclause", 1206},
        {"sqlorderclause", 1207},
        {"sqlhavingclause", 1208},
        {"sqlaggregate", 1209},
        {"temptablestructure", 1210},
        {"rowvisible", 1214},
        {"rowstates", 1215},
        {"rowstatesscript", 1216},
        {"rowstateindentsscript", 1217},
        {"printpageheadertext", 1219},
        {"printpageheaderstyle", 1220},
        {"printpagefootertext", 1221},
        {"printpagefooterstyle", 1222},
        {"printpagewidth", 1223},
        {"printpageheight", 1224},
        {"printpagetype", 1225},
        {"printorientation", 1226},
        {"printcopies", 1227},
        {"printmarginleft", 1228},
        {"printmarginright", 1229},
        {"printmargintop", 1230},
        {"printmarginbottom", 1231},
        {"printpagesinjob", 1232},
        {"printscale", 1233},
        {"printautoscale", 1234},
        {"printautoscalehpages", 1235},
        {"printautoscalevpages", 1236},
        {"printpagesnum", 1237},
        {"printheader", 1238},
        {"printfixedcol", 1239},
        {"printpagecount", 1240},
        {"printselected", 1241},
        {"printxpages", 1242},
        {"printypages", 1243},
        {"errormessage", 1244},
        {"error", 1245},
        {"autofitonsize", 1246},
        {"autoupdateinterval", 1247},
        {"refreshdatacond", 1248},
        {"locate", 1515},
        {"locatenext", 1516},
        {"fullvisiblelines", 1914},
        {"getrowline", 1918},
        {"getlinerow", 1919},
        {"markcount", 1920},
        {"markbegin", 1921},
        {"markend", 1922},
        {"marknext", 1923},
        {"markprev", 1924},
        {"markskip", 1925},
        {"markgo", 1926},
        {"selectedcount", 1927},
        {"selectedbegin", 1928},
        {"selectedend", 1929},
        {"selectednext", 1930},
        {"selectedprev", 1931},
        {"selectedskip", 1932},
        {"selectedgo", 1933},
        {"gotop", 1934},
        {"gobottom", 1935},
        {"go", 1936},
        {"skip", 1937},
        {"appendrecord", 1938},
        {"replace", 1939},
        {"ensurevisible", 1947},
        {"adjustvisible", 1947},
        {"selectline", 1961},
        {"selectalllines", 1962},
        {"selectedlinescount", 1963},
        {"islineselected", 1964},
        {"unselectline", 1965},
        {"unselectalllines", 1966},
        {"deleteselectedlines", 1967},
        {"selectcolumn", 1968},
        {"selectallcolumns", 1969},
        {"iscolumnselected", 1970},
        {"unselectcolumn", 1971},
        {"unselectallcolumns", 1972},
        {"selectedcolumnscount", 1973},
        {"reccount", 2007},
        {"eof", 2008},
        {"bof", 2009},
        {"recno", 2010},
        {"replaceall", 2012},
        {"exchange", 2017},
        {"movelineup", 2018},
        {"movelinedown", 2019},
        {"moveline", 2019},
        {"deleterecord", 2020},
        {"mark", 2021},
        {"unmark", 2022},
        {"ismarked", 2023},
        {"markall", 2024},
        {"unmarkall", 2025},
        // Columns, cells, filters, sorting, popup menus, printing, data,
        // context and the event methods.
        {"column", 960},
        {"currentcell", 977},
        {"cell", 1211},
        {"cellvalue", 1212},
        {"editmode", 1213},
        {"sortcolumn", 1218},
        {"evaluate", 1910},
        {"columnfrompoint", 1911},
        {"cellfrompoint", 1912},
        {"cellidfrompoint", 1913},
        {"addcolumn", 1915},
        {"removecolumn", 1916},
        {"clearsorting", 1917},
        {"getdatacursor", 1940},
        {"releasecursor", 1941},
        {"refreshgrid", 1942},
        {"autosizecolumn", 1943},
        {"autosizecolumns", 1944},
        {"expandcolumnstofit", 1945},
        {"expandlastcolumn", 1946},
        {"iscellvisible", 1948},
        {"iscelleditable", 1949},
        {"setredraw", 1950},
        {"resetscrollbars", 1951},
        {"refreshdata", 1952},
        {"setfilter", 1953},
        {"addfilter", 1954},
        {"clearfilter", 1955},
        {"addpermanentfilter", 1956},
        {"clearpermanentfilter", 1957},
        {"resetfilters", 1958},
        {"isfiltercolumn", 1959},
        {"showfilter", 1960},
        {"gettopleftcell", 1974},
        {"activatecellpopup", 1975},
        {"fillcellpopup", 1976},
        {"print", 1977},
        {"printall", 1978},
        {"printselection", 1979},
        {"printpreviewall", 1980},
        {"printpreviewselection", 1981},
        {"onappend", 1982},
        {"oncolumnmoved", 1983},
        {"oncolumnresizing", 1984},
        {"oncolumnhide", 1985},
        {"onsorted", 1986},
        {"onbeforesetfilter", 1987},
        {"onsetfilter", 1988},
        {"onbeforesort", 1989},
        {"onmark", 1990},
        {"onrowstate", 1991},
        {"onfillpopup", 1992},
        {"onafterrowcolchanged", 1993},
        {"onbeforerowcolchanged", 1994},
        {"onprint", 1995},
        {"onprintprepare", 1996},
        {"onprintbegin", 1997},
        {"onprintcheckpage", 1998},
        {"onprintstartpage", 1999},
        {"onprintpageheader", 2000},
        {"onprintpage", 2001},
        {"onprintpagefooter", 2002},
        {"onprintend", 2003},
        {"onprintpreview", 2004},
        {"ongridwhen", 2005},
        {"ongridvalid", 2006},
        {"expandcollapse", 2011},
        {"expandcollapseall", 2013},
        {"showcolumn", 2014},
        {"setcontext", 2015},
        {"removecontext", 2016},
        {"onselect", 2026},
    };
    *count = static_cast<int32_t>(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

// Tells which members have text as their value. Property takes bstrVal straight from the put value
// for 964, 1216, 1217, 1248 and 1203 to 1210, all of them answered true here; a new member that is
// read in this way has to join the list.
bool CoIGridCtrl::TakesText(DISPID id) const
{
    switch (id) {
    case 964:
    case 976:
    case 1212:
    case 1216:
    case 1217:
    case 1219:
    case 1221:
    case 1248: return true;
    // The range 1203 to 1210 is unbroken in TextSetting; its remaining id, 1248, stands apart and
    // has its own case above.
    default: return id >= 1203 && id <= 1210;
    }
}

// The common answer for a dispid that a member group does not handle. It searches the name table
// by id, so where names share a dispid the first row gives the name in the text.
HRESULT CoIGridCtrl::NotBuilt(DISPID id)
{
    int32_t n = 0;
    const MemberName* table = OwnNames(&n);
    for (int32_t i = 0; i < n; ++i)
        if (table[i].id == id) {
            const std::string text = std::string("Член \"") + table[i].name + "\" объекта GRID ещё не реализован.";
            return SetErrorWithText(E_NOTIMPL, text.c_str());
        }
    return S_OK;  // a dispid of the class's ranges without a member: nothing
}

// A null put means that the property is being read; otherwise its flag is the new value.
HRESULT CoIGridCtrl::WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result)
{
    // The window's read-only flag is the grid's own.
    CGridCtrl* grid = id == 76 ? Grid() : nullptr;
    if (grid) {
        if (put)
            grid->SetReadOnly(put->flag);
        else
            SetVariantBool(result, grid->IsReadOnly());
        return S_OK;
    }
    // Other window properties, and the read-only flag when there is no grid, are left to the base
    // class.
    return IWindow::WindowProperty(id, put, item, result);
}

// Reads or writes one property, with put.put telling which. The lookups for stored settings come
// first, then the print range, then the members that need work of their own. The grid is used
// without a null test, so the caller must have made certain that it exists.
HRESULT CoIGridCtrl::Property(DISPID id, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CGridCtrl* grid = Grid();
    if (CString* text = TextSetting(*grid, id)) {
        // A new text is just stored: no query is run and nothing is redrawn at this point.
        if (put.put)
            *text = AnsiFromBSTR(put.value->bstrVal).c_str();
        else
            return TextResult(result, text->GetText());
        return S_OK;
    }
    // Passes the whole range on unread, so a print member is added in PrintProperty and a case for
    // it in the switch below would not be reached.
    if (id >= 1219 && id <= 1243)
        return PrintProperty(id, put, result);
    if (COLORREF* colour = ColourSetting(*grid, id)) {
        if (!put.put) {
            SetVariantLong(result, static_cast<int32_t>(*colour));
        } else {
            *colour = static_cast<COLORREF>(put.integer);
            // A grid without a window has nothing to invalidate, but the colour is stored all the
            // same. FALSE leaves the background unerased, which avoids flicker.
            if (grid->GetSafeHwnd())
                grid->Invalidate(FALSE);
        }
        return S_OK;
    }
    if (bool* flag = FlagSetting(*grid, id)) {
        if (!put.put)
            SetVariantBool(result, *flag);
        else
            *flag = put.IsTrue();
        return S_OK;
    }
    // Sizes below zero count as zero, so a put of -5 sets 0. The margins, grid lines and other
    // numbers use put.integer directly and are not limited by this.
    const int32_t size = std::max(put.integer, 0);
    switch (id) {
    // A negative count is ignored without an error, and so is the present one, which spares the
    // grid a needless change of its columns.
    case 961:
        if (!put.put)
            SetVariantLong(result, grid->GetColumnCount());
        else if (put.integer >= 0 && put.integer != grid->GetColumnCount())
            grid->SetColumnCount(put.integer);
        return S_OK;
    case 963:
        if (!put.put) {
            SetVariantLong(result, grid->GetRowHeight());
        } else {
            int32_t height = size;
            RECT client{0, 0, 0, 0};
            if (grid->GetSafeHwnd())
                grid->GetClientRect(&client);
            // The row may not be taller than the space under the header: with a client height of
            // 300 and data starting at 40, a put of 500 gives 260. The inner maximum covers a
            // header that fills the window. Without a window, or with one of no height, the
            // rectangle stays zero and the height is taken as asked.
            if (client.bottom > 0)
                height = std::min(height, std::max<int32_t>(0, client.bottom - grid->GetDataTop()));
            grid->SetRowHeight(height);
            // The layout depends on the row height, so it is computed again after the new height
            // is in place; the header height and the margins do the same.
            grid->RecalcColumnLayout(true, false);
        }
        return S_OK;
    case 964:
        if (put.put)
            grid->SetDefaultColumnDescription(AnsiFromBSTR(put.value->bstrVal).c_str());
        else
            return TextResult(result, grid->GetDefaultColumnDescription().GetText());
        return S_OK;
    case 965:
        if (!put.put) {
            SetVariantLong(result, grid->GetHeaderHeight());
        } else {
            grid->SetHeaderHeight(size);
            grid->RecalcColumnLayout(true, false);
        }
        return S_OK;
    case 966:
        if (!put.put)
            SetVariantLong(result, grid->GetFixedColumnWidth());
        else
            grid->SetFixedColumnWidth(size);
        return S_OK;
    // Can be read but not set: a put changes nothing and still answers S_OK, as with errormessage
    // and error.
    case 967:
        if (!put.put)
            SetVariantLong(result, grid->GetDataTop());
        return S_OK;
    case 980:
        if (!put.put)
            SetVariantBool(result, grid->IsReadOnly());
        else
            grid->SetReadOnly(put.IsTrue());
        return S_OK;
    case 1200:
    case 1201:
        if (!put.put) {
            SetVariantLong(result, id == 1200 ? grid->GetTopMargin() : grid->GetLeftMargin());
        } else {
            // SetMargins takes left and top together, so the margin not being set is passed with
            // its present value. Setting topmargin to 7 while the left margin is 3 calls it with 3
            // and 7.
            grid->SetMargins(id == 1201 ? put.integer : grid->GetLeftMargin(),
                             id == 1200 ? put.integer : grid->GetTopMargin());
            grid->RecalcColumnLayout(true, false);
        }
        return S_OK;
    // Both names stand for the one stored image set. A put goes the same way for either, through
    // ImageSetOfArgument; on reading, one gives the number and the other the name.
    case 975:
    case 976:
        if (put.put)
            grid->m_imageSet = ImageSetOfArgument(*put.value);
        else if (id == 975)
            SetVariantLong(result, grid->m_imageSet);
        else
            return ImageSetNameResult(grid->m_imageSet, result);
        return S_OK;
    case 998: {
        // The bar: 0 horizontal, another number vertical; a step of at
        // least 1.
        if (!put.put && params->cArgs != 1)
            return SetError(E_INVALIDARG);
        // When reading, the bar is the sole argument. In a put the array also carries the new
        // value, so the index has to be found through put.positions; a put without an index means
        // the horizontal bar.
        const int32_t bar = !put.put                ? VariantToInt(&params->rgvarg[0])
                            : put.positionCount > 0 ? VariantToInt(&params->rgvarg[put.positions[0]])
                                                    : 0;
        // Held by reference so that the choice of bar is made once for both the read and the write
        // below.
        int32_t& step = bar == 0 ? grid->m_horzStep : grid->m_vertStep;
        if (!put.put)
            SetVariantLong(result, step);
        else
            step = std::max(put.integer, 1);
        return S_OK;
    }
    // The grid takes mode and width in one call, so the one not being set is handed back
    // unchanged.
    case 978:
    case 979:
        if (!put.put)
            SetVariantLong(result, id == 978 ? grid->m_gridLinesMode : grid->m_gridLineWidth);
        else
            grid->SetGridLines(id == 978 ? put.integer : grid->m_gridLinesMode,
                               id == 979 ? put.integer : grid->m_gridLineWidth);
        return S_OK;
    // The clearing happens on each put, even one that gives the mode already in force, so a script
    // loses selection and sort order by setting the same value again.
    case 982:
        if (!put.put) {
            SetVariantBool(result, grid->m_listMode);
        } else {
            // A change of mode starts without selection and sort order.
            grid->ClearSelection();
            grid->ClearSorting();
            grid->m_listMode = put.IsTrue();
        }
        return S_OK;
    // Turning this on does not thin out marks already made; SetRowMark clears them when the next
    // record is marked.
    case 983:
        if (!put.put)
            SetVariantBool(result, grid->m_singleRowMark);
        else
            grid->m_singleRowMark = put.IsTrue();
        return S_OK;
    case 984:
        if (!put.put) {
            SetVariantBool(result, grid->m_allowSelection);
        } else {
            // Turning selection off also drops what is selected, so that no selection remains
            // which the user could no longer change. Turning it on leaves the set as it is.
            grid->m_allowSelection = put.IsTrue();
            if (!put.IsTrue())
                grid->ClearSelection();
        }
        return S_OK;
    // While marking is off, SetRowMark returns at once, so mark and unmark have no effect and fire
    // no event.
    case 992:
        if (!put.put)
            SetVariantBool(result, grid->IsMarking());
        else
            grid->SetMarking(put.IsTrue());
        return S_OK;
    case 1244:
        if (!put.put)
            return TextResult(result, grid->GetErrorText().GetText());
        return S_OK;
    case 1245:
        if (!put.put)
            SetVariantBool(result, grid->HasError());
        return S_OK;
    case 995:
        // The number is the grid's; passed through unchecked.
        if (!put.put)
            SetVariantLong(result, static_cast<int32_t>(grid->m_gridStyle));
        else
            grid->m_gridStyle = static_cast<uint32_t>(put.integer);
        return S_OK;
    // Line numbers change what is drawn, so a put repaints, even with the value unchanged; row
    // states and their scripts do likewise.
    case 996:
        if (!put.put) {
            SetVariantBool(result, grid->GetShowRowNumbers());
        } else {
            grid->SetShowRowNumbers(put.IsTrue());
            Repaint(grid);
        }
        return S_OK;
    case 997:
        if (!put.put)
            SetVariantLong(result, grid->GetScrollBarBits());
        else
            grid->SetScrollBarBits(put.integer);
        return S_OK;
    case 1215:
        if (!put.put) {
            SetVariantBool(result, grid->GetRowStates());
        } else {
            grid->SetRowStates(put.IsTrue());
            Repaint(grid);
        }
        return S_OK;
    // The two scripts share their handling, and the repaint after the put serves both.
    case 1216:
    case 1217:
        if (!put.put)
            return TextResult(result,
                              (id == 1216 ? grid->GetRowStatesScript() : grid->GetRowStateIndentsScript()).GetText());
        if (id == 1216)
            grid->SetRowStatesScript(AnsiFromBSTR(put.value->bstrVal).c_str());
        else
            grid->SetRowStateIndentsScript(AnsiFromBSTR(put.value->bstrVal).c_str());
        Repaint(grid);
        return S_OK;
    case 999:
        if (!put.put)
            SetVariantBool(result, grid->IsModified());
        else
            grid->SetModified(put.IsTrue());
        return S_OK;
    case 1214:
        // The line's flag as stored: 1 or 0, not a VARIANT_BOOL. The put
        // gives the line as its one index; no redraw.
        if (!put.put) {
            // The read takes exactly the line number; rgvarg[0] must not be touched before this
            // check.
            if (params->cArgs != 1)
                return SetError(E_INVALIDARG);
            SetVariantLong(result, grid->IsLineVisible(VariantToInt(&params->rgvarg[0])) ? 1 : 0);
            return S_OK;
        }
        // In a put the array counts the new value as well, so one index makes two arguments.
        // positionCount must be tested before positions[0] is used.
        if (params->cArgs != 2 || put.positionCount < 1)
            return SetError(E_INVALIDARG);
        grid->SetLineVisible(VariantToInt(&params->rgvarg[put.positions[0]]), put.IsTrue());
        return S_OK;
    case 1247:
        if (!put.put)
            SetVariantLong(result, grid->GetAutoUpdateInterval());
        else
            grid->SetAutoUpdateInterval(put.integer);
        return S_OK;
    default: return NotBuilt(id);
    }
}

// Runs the members that move the cursor, change records or translate between lines and positions.
// Too many arguments give E_INVALIDARG in the cases that count them, while a field that does not
// exist is no error: the writing members then do nothing and the search members answer false.
HRESULT CoIGridCtrl::Record(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CGridCtrl* grid = Grid();
    CDataCursor* cursor = grid->GetDataCursor();
    const UINT args = params->cArgs;
    // Without data the record members do nothing and give nothing; the
    // line members answer from the lines.
    if (!cursor && id != 1914 && id != 1918 && id != 1919)
        return S_OK;
    switch (id) {
    case 2007: SetVariantLong(result, cursor->GetRecordCount()); return S_OK;
    case 2010: SetVariantLong(result, cursor->GetPosition()); return S_OK;
    // Positions count from 0, so the end is reached at the record count itself: with three
    // records, eof is true from position 3 on.
    case 2008: SetVariantBool(result, cursor->GetPosition() >= cursor->GetRecordCount()); return S_OK;
    // This is true on the first record already, position 0, and not just before it. In an empty
    // cursor standing at 0, both bof and eof hold.
    case 2009: SetVariantBool(result, cursor->GetPosition() < 1); return S_OK;
    case 1934: grid->GoTop(TrueAt(params, 0, false)); return S_OK;
    case 1935: grid->GoBottom(TrueAt(params, 0, false)); return S_OK;
    case 1936:
    case 1937:
        if (args > 1)
            return SetError(E_INVALIDARG);
        // Without an argument, go moves to the first record and skip moves one forward. The answer
        // is true wherever the cursor lands, so a script has to ask eof or recno to learn whether
        // it moved.
        if (id == 1936)
            cursor->Go(IntAt(params, 0, 0));
        else
            cursor->Skip(IntAt(params, 0, 1));
        SetVariantBool(result, true);
        return S_OK;
    case 1939: {
        if (args != 2)
            return SetError(E_INVALIDARG);
        const int field = FieldOfArgument(cursor, params->rgvarg[0]);
        // An unknown field leaves the record unchanged and still gives S_OK.
        if (field >= 0) {
            CEvalValue value;
            EvalValueFromVariant(&value, &params->rgvarg[1]);
            cursor->SetValue(field, value);
        }
        return S_OK;
    }
    case 2020: {
        if (args > 3)
            return SetError(E_INVALIDARG);
        const int32_t recno = IntAt(params, 0, -1);
        // A negative or missing number means the current record. For a given number the cursor
        // must land exactly there; otherwise another record would be deleted in its place.
        if (recno >= 0 && cursor->Go(recno) != recno)
            return S_FALSE;
        // Past the last record there is nothing to delete. S_FALSE still counts as success in COM,
        // so the script gets no error.
        if (cursor->GetPosition() >= cursor->GetRecordCount())
            return S_FALSE;
        cursor->DeleteCurrent();
        // The refill is asked for whether or not a redraw is wanted, since the displayed lines
        // still describe the records from before the deletion.
        grid->RequestRefill();
        if (TrueAt(params, 1, true) && grid->GetSafeHwnd())
            grid->Invalidate(FALSE);
        return S_OK;
    }
    case 1515:
    case 1516: {
        // Without arguments, locatenext repeats the search the cursor remembers. With arguments it
        // falls through and is read like locate, with a field and an expression of its own.
        if (id == 1516 && args == 0) {
            SetVariantBool(result, cursor->LocateNext());
            return S_OK;
        }
        // field, expression (a text), flags.
        if (args < 2 || args > 3 || params->rgvarg[1].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        const int field = FieldOfArgument(cursor, params->rgvarg[0]);
        // Decided before the expression is read: a field that does not exist is answered like a
        // search that found nothing.
        if (field < 0) {
            SetVariantBool(result, false);
            return S_OK;
        }
        const std::string text = AnsiFromBSTR(params->rgvarg[1].bstrVal);
        const int flags = IntAt(params, 2, 0);
        // Missing flags count as 0. A first search starts from the top through LocateFromTop,
        // while locatenext goes through Locate.
        SetVariantBool(result, id == 1515 ? cursor->LocateFromTop(field, text.c_str(), flags)
                                          : cursor->Locate(field, text.c_str(), flags, true));
        return S_OK;
    }
    case 1938: grid->AppendRow(TrueAt(params, 0, true)); return S_OK;
    case 2012: {
        if (args != 2)
            return SetError(E_INVALIDARG);
        const int field = FieldOfArgument(cursor, params->rgvarg[0]);
        if (field < 0)
            return S_OK;
        CEvalValue value;
        // Converted once, ahead of the loop, since each record gets the same value.
        EvalValueFromVariant(&value, &params->rgvarg[1]);
        // The loop has to move the cursor to each record to write it, so the position is kept here
        // and restored at the end.
        const int keep = cursor->GetPosition();
        for (int p = 0; p < cursor->GetRecordCount(); ++p) {
            cursor->Go(p, false);
            cursor->SetValue(field, value);
        }
        cursor->Go(keep);
        return S_OK;
    }
    case 2017: {
        if (args < 2 || args > 3)
            return SetError(E_INVALIDARG);
        const int32_t a = VariantToInt(&params->rgvarg[0]);
        const int32_t b = VariantToInt(&params->rgvarg[1]);
        const int32_t count = cursor->GetRecordCount();
        // Both positions must lie within the records and differ; otherwise the call does nothing
        // and still succeeds.
        if (a >= 0 && b >= 0 && a < count && b < count && a != b) {
            // Scripts give positions in the grid's current order, while the cursor exchanges
            // records, so each position is translated first. In a sorted grid the two numbers can
            // differ.
            cursor->ExchangeRows(grid->RecordAtPosition(a), grid->RecordAtPosition(b));
            // Goes again to the position it already holds, because another record may stand there
            // after the exchange.
            cursor->Go(cursor->GetPosition());
            if (TrueAt(params, 2, true))
                Repaint(grid);
        }
        return S_OK;
    }
    // Exchanges a line with the one the cursor reaches by skipping. From position 5, movelineup
    // with a count of 2 skips to 3, exchanges 5 and 3 and stays at 3; the line at 4 keeps its
    // place, so this is an exchange and not a shift.
    case 2018:
    case 2019: {
        if (args > 3)
            return SetError(E_INVALIDARG);
        const int32_t from = cursor->GetPosition();
        int32_t line = IntAt(params, 0, -1);
        // Without a line number the record that was current before the skip is the one to move, so
        // its position has to be read beforehand.
        if (line < 0)
            line = from;
        const int32_t count = IntAt(params, 1, 1);
        // The sign carries the direction, so a negative count turns either member into the other.
        cursor->Skip(id == 2018 ? -count : count);
        const int32_t to = cursor->GetPosition();
        // At the first record the skip up may not move, which makes both positions equal, and a
        // skip down may end past the last record. In both cases there is no partner for the
        // exchange.
        if (to < cursor->GetRecordCount() && line < cursor->GetRecordCount() && to != line) {
            cursor->ExchangeRows(grid->RecordAtPosition(line), grid->RecordAtPosition(to));
            cursor->Go(to);
            if (TrueAt(params, 2, true))
                Repaint(grid);
        }
        return S_OK;
    }
    case 1947:
        if (args > 2)
            return SetError(E_INVALIDARG);
        // A missing or negative position stands for the current record; a missing column is passed
        // on as -1, as GoToEntry does when it shows an entry.
        grid->EnsureCellVisible(IntAt(params, 0, -1) < 0 ? cursor->GetPosition() : IntAt(params, 0, -1),
                                IntAt(params, 1, -1), false);
        return S_OK;
    // This member and the two below ask the grid alone, which is why the check at the top lets
    // them through without a cursor.
    case 1914: SetVariantLong(result, grid->GetFullyVisibleRowCount()); return S_OK;
    // The two are counterparts: getrowline turns a displayed line into a position, and getlinerow
    // turns a position into a displayed line.
    case 1918:
    case 1919:
        if (args != 1)
            return SetError(E_INVALIDARG);
        SetVariantLong(result, id == 1918 ? grid->GetLinePosition(VariantToInt(&params->rgvarg[0]))
                                          : grid->GetLineOfPosition(VariantToInt(&params->rgvarg[0])));
        return S_OK;
    default: return NotBuilt(id);
    }
}
