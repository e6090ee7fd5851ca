// The grid's own description: the grid keys, its permanent filters, the
// print page header and footer blocks and its column descriptions, read
// element by element, and the heights and grid lines set when a
// description ends.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/formats/tagparser.h"
#include "core/text/textutil.h"
#include "datasource/datasource.h"
#include "forms/descreader.h"
#include "forms/elements.h"
#include "forms/formatspec.h"
#include "forms/formresources.h"
#include "forms/formwnd.h"
#include "forms/grid/columndesc.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/griddesccontext.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/framework/fontinfo.h"

// Delegates to the default constructor, so the members have their defaults before the arguments
// are laid over them. The source and the metadata are kept as plain pointers and must outlive the
// grid's use of them.
CGridCtrl::CGridCtrl(CDataSource* source, const char* branchList, const char* objectName, const char* objectId,
                     CMetaData* metadata, CEvaluate* evaluator)
    : CGridCtrl()
{
    m_dataSource = source;
    m_branchList = branchList ? branchList : "";
    if (objectName)
        m_objectName = objectName;
    // A null or blank id leaves the default id in place.
    if (objectId && !IsBlankText(objectId))
        m_objectId = objectId;
    m_metadata = metadata;
    // A passed evaluator is only borrowed. Without one the grid creates its own, held by
    // m_ownEvaluator and tied to the source's database. Either way m_evaluator is the pointer to
    // use.
    if (evaluator) {
        m_evaluator = evaluator;
    } else {
        m_ownEvaluator = std::make_unique<CEvaluate>();
        m_ownEvaluator->m_database = source ? source->GetDatabase() : nullptr;
        m_evaluator = m_ownEvaluator.get();
    }
    m_windowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
    m_windowClassName = kGridWindowClass;
    // Stays last, so that the names, metadata, evaluator and window style are set by the time it
    // runs.
    ApplyObjectDescriptions();
}

namespace {

// Sizes are upright, in hundredths of a millimetre: A4 is 210 by 297 mm, hence 21000 by 29700. The
// order matters, because a numeric PrintPageType is an index into this table and is stored as
// such; new papers belong at the end.
const GridPaper kGridPapers[kGridPaperCount] = {
    {"A4", 21000, 29700},           {"A3", 29700, 42000},        {"A5", 14800, 21000},
    {"A6", 10500, 14800},           {"B5", 18200, 25700},        {"Envelope Monarch", 9840, 19050},
    {"Envelope #10", 10480, 24130}, {"Note", 21590, 27940},      {"Letter", 21590, 27940},
    {"Legal", 21590, 35560},        {"Executive", 18410, 26670},
};

bool GridKeyIs(const char* key, const char* name)
{
    return SameTextNoCase(key, name);
}

// Tells a number from a name where a key accepts both. Leading blanks and tabs are skipped. A sign
// is not a digit, so "-1" is treated as a name. The pointer must not be null.
bool StartsWithDigit(const char* value)
{
    while (*value == ' ' || *value == '\t')
        ++value;
    return *value >= '0' && *value <= '9';
}

// A print flag: "1" or a true word's first letter.
bool DescriptionFlag(const char* value)
{
    // The unsigned cast is needed for the Cyrillic letters: as a signed char 0xC4 would be
    // negative and match nothing. Leading blanks are not skipped, and an empty value reads as
    // false.
    const unsigned char c = static_cast<unsigned char>(*value);
    // T, Y, Д (0xC4/0xE4) and И (0xC8/0xE8) in code page 1251.
    return c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 0xC4 || c == 0xE4 || c == 0xC8 || c == 0xE8;
}

// A nonzero number is returned as it is, without a range check. Otherwise the name's place in the
// list, counted from 1, is the code: "BEGINS" gives 2 and "EQGREAT" gives 8. Unknown text gives 0.
int32_t FilterConditionCode(const char* value)
{
    const int32_t number = DescriptionInt(value);
    if (number != 0)
        return number;
    static const char* const kNames[] = {"CONTAINS", "BEGINS", "ENDS", "EQUAL", "LESS", "GREAT", "EQLESS", "EQGREAT"};
    for (int32_t i = 0; i < 8; ++i)
        if (SameTextNoCase(value, kNames[i]))
            return i + 1;
    return 0;
}

// The sample pairs a capital with a descending letter, so the measured height covers both extremes
// of a line.
int32_t LineHeightOf(const LOGFONTA& font)
{
    return static_cast<int32_t>(MeasureTextWithFont(&font, nullptr, "Xy").cy);
}

// Without metadata the expression is parsed with no resources and locale 0.
COLORREF GridColorValue(const char* value, CMetaData* metadata)
{
    CFormResources* resources = metadata ? metadata->GetResources() : nullptr;
    return ParseColorExpression(value, resources, metadata ? metadata->GetLocale() : 0);
}

}  // namespace

const GridPaper& GetGridPaper(int32_t index)
{
    // Clamping keeps the reference valid for every index: -5 yields the first paper and an index
    // past the end yields the last. A caller that must tell a bad index apart has to test it
    // beforehand.
    return kGridPapers[std::clamp(index, 0, kGridPaperCount - 1)];
}

// Letter case is ignored. A null or unknown name gives -1, which must be tested before use, since
// GetGridPaper would turn it into the first paper.
int32_t FindGridPaper(const char* name)
{
    for (int32_t i = 0; name && i < kGridPaperCount; ++i)
        if (SameTextNoCase(name, kGridPapers[i].name))
            return i;
    return -1;
}

// Empty text counts as success and leaves the grid as it was.
BOOL CGridCtrl::ApplyDescription(const char* text, int layer)
{
    if (!text || !*text)
        return TRUE;
    return ApplyWindowDescription(this, text, layer);
}

// A fresh context replaces one left from an earlier description. Until it exists SetProperty
// ignores what it receives.
BOOL CGridCtrl::BeginDescription(int)
{
    m_description = std::make_unique<GridDescriptionContext>(this, m_metadata);
    return TRUE;
}

// The heights wait until here because they depend on the font and on all columns, whatever order
// the description gave them in.
BOOL CGridCtrl::EndDescription(int)
{
    if (!m_description)
        return TRUE;
    GridDescriptionContext& d = *m_description;
    // Starting from 1 gives a grid without columns room for one line.
    int32_t subrows = 1, headers = 1;
    for (const auto& column : m_columns) {
        subrows = std::max(subrows, column->GetSubrowCount());
        headers = std::max(headers, column->GetHeaderCount());
    }
    const int32_t line = LineHeightOf(m_font);
    // A described height wins. A computed one is used only while the grid has none, so a later
    // description does not overwrite a height already set. Two subrows of a 16-pixel line give 2 *
    // 16 * 5 / 4 = 40, a quarter more than the text needs.
    if (d.rowHeight > 0)
        SetRowHeight(d.rowHeight);
    else if (m_rowHeight == 0)
        SetRowHeight(subrows * line * 5 / 4);
    // Unlike the row height, a described header height of 0 is accepted, hence the different
    // comparison.
    if (d.headerHeight >= 0)
        SetHeaderHeight(d.headerHeight);
    else if (m_headerHeight == 0)
        SetHeaderHeight(std::max(0, headers * line * 5 / 4));
    RecalcColumnLayout(false, false);
    SetGridLines(d.gridLines, d.gridLineWidth);
    // The reference d points into this context, so it must not be used after the reset.
    m_description.reset();
    return TRUE;
}

// Works as a small state machine. Opening elements start blocks, and plain values are applied when
// their element closes. In d.block 0 is the grid itself, 1 a permanent filter, 2 and 3 the page
// header and footer, 4 and 5 their fonts, 6 and 7 their images. Even numbers from 2 up mean
// header, odd ones from 3 up mean footer, and the code relies on this parity.
void CGridCtrl::SetProperty(DescriptionRecord*, const char*, int kind, const char* key, const char* value, int end,
                            CTagTextParser* reader)
{
    if (!m_description || !key)
        return;
    GridDescriptionContext& d = *m_description;
    m_described = true;
    if (!value)
        value = "";
    const bool element = kind == kDescriptionElement;
    // Column descriptions.
    if (element && GridKeyIs(key, "ColumnDescription")) {
        if (end) {
            if (d.column) {
                // An id another column has, or none, becomes the largest + 1.
                int32_t largest = 0;
                bool taken = false;
                for (const auto& other : m_columns) {
                    if (other.get() == d.column)
                        continue;
                    largest = std::max(largest, other->m_id);
                    taken = taken || other->m_id == d.column->m_id;
                }
                // Ids must differ between columns. If the others have 3 and 7, a column that also
                // says 3, or has 0, becomes 8. This waits for the closing element because the id
                // is known only after the column's own keys are read.
                if (d.column->m_id == 0 || taken)
                    d.column->m_id = largest + 1;
            }
            // Leaving column mode lets the following keys reach the grid again.
            d.columnMode = false;
            d.column = nullptr;
            return;
        }
        // Columns do not nest: a second opening inside a column asks the reader to stop and adds
        // nothing.
        if (d.columnMode) {
            if (reader)
                reader->StopQuietly();
            return;
        }
        GridColumn* column = AddColumn(nullptr);
        if (!column) {
            if (reader)
                reader->StopQuietly();
            return;
        }
        // The pointer is compared with the entries of m_columns when the element closes, so the
        // column has to stay in that list until then.
        d.columnMode = true;
        d.column = column;
        d.columnReader.BeginColumn(column);
        return;
    }
    // Everything inside a column ends here. Without this return a key such as Width would go on to
    // change the grid's own width.
    if (d.columnMode) {
        if (element)
            d.columnReader.OnElement(key, value, end != 0);
        return;
    }
    // Members and menus.
    const MemberTarget target = ControlMemberTarget(*this);
    // Both parsers report whether they took the element, and a taken one must not be tried as a
    // grid key as well.
    if (element && ParseMemberElement(key, value, end, &d.members, target))
        return;
    if (element && ParseMenuElement(key, value, end, &d.menu, this, m_metadata, false))
        return;
    if (!element)
        return;  // attributes change no setting
    if (end) {
        // The list receives a copy, so d.filter can be reused for the next filter.
        if (d.block == 1 && GridKeyIs(key, "PermanentFilter")) {
            m_permanentFilters.push_back(d.filter);
            d.block = 0;
            return;
        }
        if (d.block >= 2) {
            // Closing a font or image returns to the block around it: 4 and 6 go back to 2, 5 and
            // 7 to 3.
            if (d.block >= 4 && (GridKeyIs(key, "Font") || GridKeyIs(key, "Image"))) {
                d.block = d.block % 2 == 0 ? 2 : 3;
                return;
            }
            if (GridKeyIs(key, "PrintPageHeader") || GridKeyIs(key, "PrintPageFooter")) {
                d.block = 0;
                return;
            }
        }
        // A blank value is never applied, so it cannot clear a setting or turn a number into 0.
        if (!IsBlankText(value)) {
            if (d.block == 0)
                ApplyGridKey(key, value);
            else if (d.block == 1) {
                // Keys the filter does not know are still tried as grid keys.
                if (!ApplyFilterKey(key, value))
                    ApplyGridKey(key, value);
            } else {
                ApplyPrintBlockKey(key, value);
            }
            return;
        }
    }
    // Block openings.
    if (d.block == 0 && GridKeyIs(key, "PrintPageHeader"))
        d.block = 2;
    else if (d.block == 0 && GridKeyIs(key, "PrintPageFooter"))
        d.block = 3;
    else if ((d.block == 2 || d.block == 3) && GridKeyIs(key, "Font"))
        d.block += 2;
    else if ((d.block == 2 || d.block == 3) && GridKeyIs(key, "Image"))
        d.block += 4;
    else if (d.block == 0 && GridKeyIs(key, "PermanentFilter")) {
        // The filter starts from defaults, so nothing carries over from the one before. Case
        // matters unless IgnoreCase says otherwise.
        d.block = 1;
        d.filter = DataCursorFilter();
        d.filter.ignoreCase = false;
    }
}

// Needs an open description. Returns false for an unknown key, which lets the caller try it
// elsewhere. Conditions may be given as numbers or names.
bool CGridCtrl::ApplyFilterKey(const char* key, const char* value)
{
    DataCursorFilter& f = m_description->filter;
    if (GridKeyIs(key, "FieldName"))
        f.fieldName = value;
    else if (GridKeyIs(key, "ValueFrom"))
        f.valueFrom = value;
    else if (GridKeyIs(key, "ValueTo"))
        f.valueTo = value;
    else if (GridKeyIs(key, "ConditionFrom"))
        f.conditionFrom = FilterConditionCode(value);
    else if (GridKeyIs(key, "ConditionTo"))
        f.conditionTo = FilterConditionCode(value);
    else if (GridKeyIs(key, "Operation")) {
        // A nonzero number is taken directly. Otherwise "AND" becomes 1, "OR" becomes 2 and other
        // text stays 0.
        f.andor = DescriptionInt(value);
        if (f.andor == 0)
            f.andor = SameTextNoCase(value, "AND") ? 1 : SameTextNoCase(value, "OR") ? 2 : 0;
    } else if (GridKeyIs(key, "IgnoreCase"))
        f.ignoreCase = DescriptionBool(value);
    else
        return false;
    return true;
}

// The parity of the block picks the header or footer style, and its range picks the set of keys:
// up to 3 for text and colours, 4 and 5 for the font, above that for the image.
void CGridCtrl::ApplyPrintBlockKey(const char* key, const char* value)
{
    const int32_t block = m_description->block;
    const bool header = block % 2 == 0;
    CellStyle& style = header ? m_print.headerStyle : m_print.footerStyle;
    // Zero doubles as "not a number" for the alignment keys, which then try the value as a name.
    const int32_t number = DescriptionInt(value);
    if (block <= 3) {
        if (GridKeyIs(key, "Expression"))
            (header ? m_print.headerText : m_print.footerText) = value;
        else if (GridKeyIs(key, "ForeColor"))
            style.foreColor = static_cast<int32_t>(GridColorValue(value, m_metadata));
        else if (GridKeyIs(key, "BackColor"))
            style.backColor = static_cast<int32_t>(GridColorValue(value, m_metadata));
        else if (GridKeyIs(key, "Alignment"))
            style.alignment = static_cast<uint8_t>(number != 0 ? number : AlignmentFromName(value));
        else if (GridKeyIs(key, "CellType"))
            SetCellStyleValue(&style, kStyleCellType, CellTypeFromName(std::string(TrimBlanks(value)).c_str()));
        else if (GridKeyIs(key, "Format")) {
            // The style keeps only a pointer to the list, so the list is a member of the grid and
            // not a local. Header and footer have one each, so their formats stay apart.
            DataFormatList& list = header ? m_printHeaderFormats : m_printFooterFormats;
            ParseFormatSpec(&list, value);
            style.formats = &list;
        }
    } else if (block <= 5) {
        // Each call passes the one attribute being set, with null or -1 in the other places.
        if (GridKeyIs(key, "Name"))
            SetCellFont(&style.font, value, -1, -1, -1, -1, -1, -1);
        else if (GridKeyIs(key, "Size"))
            SetCellFont(&style.font, nullptr, number, -1, -1, -1, -1, -1);
        else if (GridKeyIs(key, "Bold"))
            SetCellFont(&style.font, nullptr, -1, DescriptionBool(value) ? 1 : 0, -1, -1, -1, -1);
        else if (GridKeyIs(key, "Italic"))
            style.font.lfItalic = DescriptionBool(value) ? 1 : 0;
        else if (GridKeyIs(key, "Underline"))
            style.font.lfUnderline = DescriptionBool(value) ? 1 : 0;
        else if (GridKeyIs(key, "Strikeout"))
            style.font.lfStrikeOut = DescriptionBool(value) ? 1 : 0;
        else if (GridKeyIs(key, "Charset"))
            style.font.lfCharSet = static_cast<BYTE>(number);
    } else {
        // Stretch accepts the words clip, isometric and stretch as 0, 1 and 2, or a number.
        // TransparentColor uses negative codes for its special words, -1 for WHITE, -2 for DEFAULT
        // and -3 for ALPHA; other text is parsed as a colour.
        if (GridKeyIs(key, "ImageSetName")) {
            // Loading goes into a local, so a name that cannot be loaded leaves the style's image
            // set unchanged.
            int32_t set = -1;
            if (m_metadata && m_metadata->GetResources() && m_metadata->GetResources()->LoadImageSet(value, &set))
                style.imageSet = set;
        } else if (GridKeyIs(key, "ImageSet"))
            style.imageSet = number;
        else if (GridKeyIs(key, "ImageNumber"))
            style.image = number;
        else if (GridKeyIs(key, "Stretch"))
            style.stretch = static_cast<uint8_t>(SameTextNoCase(value, "clip")        ? 0
                                                 : SameTextNoCase(value, "isometric") ? 1
                                                 : SameTextNoCase(value, "stretch")   ? 2
                                                                                      : number);
        else if (GridKeyIs(key, "TransparentColor"))
            style.transparentColor = SameTextNoCase(value, "DEFAULT") ? -2
                                     : SameTextNoCase(value, "ALPHA") ? -3
                                     : SameTextNoCase(value, "WHITE")
                                         ? -1
                                         : static_cast<int32_t>(GridColorValue(value, m_metadata));
        else if (GridKeyIs(key, "Transparent"))
            style.transparent = DescriptionBool(value) ? 1 : 0;
        else if (GridKeyIs(key, "Alignment"))
            style.imageAlignment = static_cast<uint8_t>(number != 0 ? number : AlignmentFromName(value));
    }
}

// Tries the key against tables grouped by value type, then against the keys that need extra work,
// and finally as a window style. The first match ends the search. Needs an open description, since
// some values are parked in its context.
void CGridCtrl::ApplyGridKey(const char* key, const char* value)
{
    GridDescriptionContext& d = *m_description;
    const int32_t number = DescriptionInt(value);
    const bool flag = DescriptionBool(value);
    // A lambda, so the colour parser runs only for colour keys and not for every value.
    auto color = [&] { return GridColorValue(value, m_metadata); };
    struct TextKey {
        const char* name;
        CString* text;
    };
    // The tables hold addresses of this grid's members and are therefore built on each call;
    // making them static would tie them to the first grid. The two page texts can also come from
    // Expression in the print blocks, and the later one wins.
    const TextKey texts[] = {
        {"SQLStatement", &m_sql.statement},
        {"SQLWhereClause", &m_sql.where},
        {"SQLGroupClause", &m_sql.group},
        {"SQLOrderClause", &m_sql.order},
        {"SQLHavingClause", &m_sql.having},
        {"SQLAggregate", &m_sqlAggregate},
        {"TempTableStructure", &m_tempTableStructure},
        {"RefreshDataCond", &m_refreshDataCond},
        {"BranchList", &m_branchList},
        {"RowStatesScript", &m_rowStatesScript},
        {"RowStateIndentsScript", &m_indentsScript},
        {"PrintPageHeaderText", &m_print.headerText},
        {"PrintPageFooterText", &m_print.footerText},
    };
    for (const TextKey& t : texts)
        if (GridKeyIs(key, t.name)) {
            *t.text = value;
            return;
        }
    struct BoolKey {
        const char* name;
        bool* flag;
    };
    const BoolKey bools[] = {
        {"HideSelection", &m_hideSelection},
        {"AllowMark", &m_marking},
        {"AllowDragAndDrop", &m_allowDragAndDrop},
        {"AllowDragAndDropRow", &m_allowDragRows},
        {"AllowHideColumn", &m_allowHideColumn},
        {"AllowHiddenColumnUnhide", &m_allowUnhide},
        {"AutoFitOnSize", &m_autoFitOnSize},
        {"ShowLineNumbers", &m_rowNumbers},
        {"ReadOnly", &m_readOnly},
        {"AllowAppend", &m_allowAppend},
        {"RowStates", &m_rowStates},
    };
    for (const BoolKey& b : bools)
        if (GridKeyIs(key, b.name)) {
            *b.flag = flag;
            return;
        }
    struct PrintFlag {
        const char* name;
        bool* flag;
    };
    // These go through DescriptionFlag, which judges by the first character, while the switches
    // above use DescriptionBool.
    const PrintFlag printFlags[] = {
        {"PrintAutoScale", &m_print.autoScale},
        {"PrintPagesNum", &m_print.pageNumbers},
        {"PrintHeader", &m_print.header},
        {"PrintFixedColumn", &m_print.fixedColumn},
    };
    for (const PrintFlag& p : printFlags)
        if (GridKeyIs(key, p.name)) {
            *p.flag = DescriptionFlag(value);
            return;
        }
    struct IntKey {
        const char* name;
        int32_t* value;
        int32_t scale;
    };
    // Page sizes and margins are multiplied by 100 to match the paper table: a width of 210 is
    // stored as 21000. The grid line settings and the header height go to the context instead, for
    // EndDescription to apply.
    const IntKey ints[] = {
        {"PrintCopies", &m_print.copies, 1},
        {"PrintPagesInJob", &m_print.pagesInJob, 1},
        {"PrintAutoScaleHPages", &m_print.autoScaleHPages, 1},
        {"PrintAutoScaleVPages", &m_print.autoScaleVPages, 1},
        {"PrintPageWidth", &m_print.pageWidth, 100},
        {"PrintPageHeight", &m_print.pageHeight, 100},
        {"PrintMarginLeft", &m_print.marginLeft, 100},
        {"PrintMarginRight", &m_print.marginRight, 100},
        {"PrintMarginTop", &m_print.marginTop, 100},
        {"PrintMarginBottom", &m_print.marginBottom, 100},
        {"GridLines", &d.gridLines, 1},
        {"GridLinesWidth", &d.gridLineWidth, 1},
        {"HeaderHeight", &d.headerHeight, 1},
        {"Left", &m_left, 1},
        {"Top", &m_top, 1},
        {"Width", &m_width, 1},
        {"Height", &m_height, 1},
    };
    for (const IntKey& i : ints)
        if (GridKeyIs(key, i.name)) {
            *i.value = number * i.scale;
            return;
        }
    // Font keys change m_font directly, and EndDescription measures it later, so they may stand
    // before or after the columns. Bold is chosen by number, giving weight 700 or 400. ForeColor
    // and BackColor are also copied to the colour table, in slots 2 and 1.
    if (GridKeyIs(key, "FontName"))
        SetCellFont(&m_font, value, -1, -1, -1, -1, -1, -1);
    else if (GridKeyIs(key, "FontSize"))
        SetCellFont(&m_font, nullptr, number, -1, -1, -1, -1, -1);
    else if (GridKeyIs(key, "FontCharSet"))
        m_font.lfCharSet = static_cast<BYTE>(number);
    else if (GridKeyIs(key, "FontBold"))
        m_font.lfWeight = number != 0 ? 700 : 400;
    else if (GridKeyIs(key, "FontItalic"))
        m_font.lfItalic = number != 0;
    else if (GridKeyIs(key, "FontUnderline"))
        m_font.lfUnderline = number != 0;
    else if (GridKeyIs(key, "FontStrikeout"))
        m_font.lfStrikeOut = number != 0;
    else if (GridKeyIs(key, "ForeColor"))
        m_rowForeColor = color(), m_colors.SetColor(2, static_cast<CGColorValue>(m_rowForeColor));
    else if (GridKeyIs(key, "BackColor"))
        m_rowBackColor = color(), m_colors.SetColor(1, static_cast<CGColorValue>(m_rowBackColor));
    else if (GridKeyIs(key, "HeaderForeColor"))
        m_headerForeColor = color();
    else if (GridKeyIs(key, "HeaderBackColor"))
        m_headerBackColor = color();
    else if (GridKeyIs(key, "GridLineColor"))
        m_gridLineColor = color();
    else if (GridKeyIs(key, "CurrentLineColor"))
        m_currentLineColor = color();
    else if (GridKeyIs(key, "SelectedLinesColor"))
        m_selectedLinesColor = color();
    else if (GridKeyIs(key, "SelectedColumnsColor"))
        m_selectedColumnsColor = color();
    else if (GridKeyIs(key, "DropHighLiteColor"))
        m_dropHighlightColor = color();
    else if (GridKeyIs(key, "LeftMargin")) {
        // Column positions depend on the margins, so the layout is recalculated at once.
        m_leftMargin = number;
        RecalcColumnLayout(false, false);
    } else if (GridKeyIs(key, "TopMargin")) {
        m_topMargin = number;
        RecalcColumnLayout(false, false);
    } else if (GridKeyIs(key, "HorzScrollStep"))
        m_horzStep = std::max(1, number);
    else if (GridKeyIs(key, "VertScrollStep"))
        m_vertStep = std::max(1, number);
    else if (GridKeyIs(key, "ListMode")) {
        // The selection is cleared while the old mode is still in force, before the flag changes.
        // A repaint is requested only if the window exists.
        ClearSelection();
        if (GetSafeHwnd())
            Invalidate(FALSE);
        m_listMode = flag;
    } else if (GridKeyIs(key, "AllowSelection")) {
        // Switching selection off also drops what is selected, so no selection is left that the
        // user could not change.
        m_allowSelection = flag;
        if (!flag)
            ClearSelection();
    } else if (GridKeyIs(key, "AutoUpdateInterval"))
        SetAutoUpdateInterval(number);
    else if (GridKeyIs(key, "FixedColumnWidth"))
        SetFixedColumnWidth(number);
    else if (GridKeyIs(key, "ScrollBars")) {
        // Only the two low bits are kept: 7 becomes 3 and 4 becomes 0.
        m_scrollBars = number & 3;
        UpdateScrollBars();
    } else if (GridKeyIs(key, "RowHeight")) {
        // Zero and negative heights are ignored, which leaves the choice to EndDescription.
        if (number > 0)
            d.rowHeight = number;
    } else if (GridKeyIs(key, "PrintScale"))
        m_print.scale = std::strtod(value, nullptr);
    else if (GridKeyIs(key, "PrintPageType")) {
        // Both "0" and "A4" select the first paper. An unknown name gives -1 and changes nothing.
        const int32_t index = StartsWithDigit(value) ? number : FindGridPaper(value);
        if (index >= 0) {
            m_print.paperIndex = index;
            // An index past the table is stored, but the page size stays as it was. Without this
            // test GetGridPaper would clamp the index and impose the size of the last paper.
            if (index < kGridPaperCount) {
                m_print.pageWidth = GetGridPaper(index).width;
                m_print.pageHeight = GetGridPaper(index).height;
            }
        }
    } else if (GridKeyIs(key, "PrintOrientation")) {
        int32_t orientation = -1;
        if (StartsWithDigit(value))
            orientation = number;
        else if (SameTextNoCase(value, "PORTRAIT") || SameTextNoCase(value, "КНИЖНАЯ"))
            orientation = 0;
        else if (SameTextNoCase(value, "LANDSCAPE") || SameTextNoCase(value, "АЛЬБОМНАЯ"))
            orientation = 1;
        // The sides are swapped only on a real change: going from 0 to 1 turns 21000 by 29700 into
        // 29700 by 21000, and repeating the same value does not turn it back. Unrecognised words
        // leave -1 and are ignored.
        if (orientation >= 0 && orientation != m_print.orientation) {
            std::swap(m_print.pageWidth, m_print.pageHeight);
            m_print.orientation = orientation;
        }
    } else {
        // Whatever matched nothing above is offered as a window style property.
        ParseWindowStyleProperty(key, value, this);
    }
}
