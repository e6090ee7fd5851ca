// Reading a column description into a column.
#include "forms/grid/columndesc.h"

#include <cstdlib>
#include <string>

#include "core/formats/tagparser.h"
#include "core/text/textutil.h"
#include "forms/formatspec.h"
#include "forms/formresources.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridprogram.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"

namespace {

bool Is(const char* a, const char* b)
{
    return SameTextNoCase(a, b);
}

// Every tag event of the parser to the reader; attributes carry nothing.
void ColumnDescriptionEvent(void* userData, const char*, const char* kind, const char* name, const char* text,
                            int32_t end, CTagTextParser*)
{
    // Events of other kinds are dropped. For a tag, a nonzero end marks the closing one, which is
    // the one that brings the text.
    if (std::string(kind) != kTagEventTag)
        return;
    static_cast<ColumnDescriptionReader*>(userData)->OnElement(name, text, end != 0);
}

// "clip" 0, "isometric" 1, "stretch" 2 by the first letter; else the number.
int32_t StretchFromText(const char* value)
{
    // Only the first character decides, so any word starting with C gives 0, while a leading blank
    // leads to the number branch. The cast keeps characters above 127 from being passed as
    // negative numbers.
    switch (ToUpperChar(static_cast<unsigned char>(value[0]))) {
    case 'C': return 0;
    case 'I': return 1;
    case 'S': return 2;
    default: return DescriptionInt(value);
    }
}

// Gives -2, -3 or -1 for the three words; any other text yields the color that the caller has
// already worked out from it.
int32_t TransparentColorFromText(const char* value, int32_t color)
{
    const std::string word(TrimBlanks(value));
    if (Is(word.c_str(), "DEFAULT"))
        return -2;
    if (Is(word.c_str(), "ALPHA"))
        return -3;
    if (Is(word.c_str(), "WHITE"))
        return -1;
    return color;
}

int32_t AlignmentFromText(const char* value)
{
    // A nonzero number is taken as the code. On 0 the text is tried as a name instead, so a
    // written 0 goes through the name lookup as well.
    const int32_t code = DescriptionInt(value);
    return code != 0 ? code : AlignmentFromName(std::string(TrimBlanks(value)).c_str());
}

}  // namespace

// A null column is accepted here: OnElement ignores every event until BeginColumn supplies one.
ColumnDescriptionReader::ColumnDescriptionReader(GridColumn* column, CMetaData* metadata)
    : m_column(column),
      m_metadata(metadata)
{
    ClearPending();
}

// Starts a column with an empty context stack and with header and cell rows counted from 0 again.
// A row of -1 means that there is none, and End and ApplyKey then store nothing that belongs to a
// row.
void ColumnDescriptionReader::BeginColumn(GridColumn* column)
{
    m_column = column;
    m_stack.clear();
    m_headerElements = m_cellElements = 0;
    m_row = -1;
    ClearPending();
}

bool ColumnDescriptionReader::Read(const char* text)
{
    if (!text)
        return false;
    // The stack and the row counters are not reset here, so they carry over from an earlier text.
    // BeginColumn has to be called first when another column is to be read.
    CTagTextParser parser(ColumnDescriptionEvent, this, false);
    return parser.Parse(text);
}

void ColumnDescriptionReader::ClearPending()
{
    // Most numbers start at -1, so that a key that was never read can be told from one that gave
    // 0. The transparent color starts at -2, the code that the word DEFAULT gives.
    m_foreColor = m_backColor = m_alignment = m_cellType = m_readOnly = -1;
    m_transparentColor = -2;
    m_transparent = 0;
    m_imageSet = m_image = -1;
    m_imageWidth = m_imageHeight = -1;
    m_sourceType = 0;
    m_condition.Empty();
    m_sourceDescr.Empty();
    m_sourceResult.Empty();
    m_format.DeleteAll();
    m_font = PendingFont();
}

void ColumnDescriptionReader::Enter(Context context, const char* element)
{
    // The element's name is kept beside its context so that End can recognise the closing tag that
    // leaves it.
    m_stack.push_back(Entered{context, CString(element)});
}

bool ColumnDescriptionReader::InHeaderContexts() const
{
    const Context c = GetContext();
    return c == kHeader || c == kHeaderStyle || c == kHeaderFont || c == kHeaderImage;
}

bool ColumnDescriptionReader::InCellContexts() const
{
    // Defined by exclusion: class, image list and dynamic contexts count as cell contexts, and so
    // would any new context that is not added to InHeaderContexts.
    const Context c = GetContext();
    return c != kColumn && !InHeaderContexts();
}

void ColumnDescriptionReader::OnElement(const char* name, const char* text, bool end)
{
    if (!m_column || !name)
        return;
    if (end)
        End(name, text ? text : "");
    else
        Start(name);
}

// Decides whether an opening tag starts a nested element. A name does so only in the contexts
// listed here: Font counts inside a style or a dynamic expression, but not directly inside Header.
// For other names nothing is pushed, and End later treats the closing tag as a key.
void ColumnDescriptionReader::Start(const char* name)
{
    const Context c = GetContext();
    if (c == kColumn && Is(name, "Header")) {
        // The counter moves on for surplus elements too. With two header rows the third Header is
        // numbered 2, which is not below 2, so m_row becomes -1 and its row-bound keys are
        // skipped.
        const int32_t row = m_headerElements++;
        m_row = row < m_column->GetHeaderCount() ? row : -1;
        ClearPending();
        Enter(kHeader, name);
    } else if (c == kColumn && Is(name, "Cell")) {
        const int32_t row = m_cellElements++;
        m_row = row < m_column->GetSubrowCount() ? row : -1;
        ClearPending();
        Enter(kCell, name);
    } else if ((c == kHeader || c == kCell) && Is(name, "Style")) {
        ClearPending();
        Enter(c == kHeader ? kHeaderStyle : kCellStyle, name);
    } else if ((c == kHeaderStyle || c == kCellStyle || c == kDynamicExpression) && Is(name, "Font")) {
        // Only the font is reset. ClearPending would also wipe the condition and colors already
        // read for the dynamic expression around it.
        m_font = PendingFont();
        Enter(c == kHeaderStyle ? kHeaderFont : c == kCellStyle ? kCellFont : kDynamicFont, name);
    } else if ((c == kHeader || c == kCell || c == kImageList) && Is(name, "Image")) {
        // The set and number start anew for each image, while ImageWidth and ImageHeight persist,
        // so sizes given on the image list also reach the sets that its images select by number.
        m_imageSet = m_image = -1;
        Enter(c == kHeader ? kHeaderImage : c == kCell ? kCellImage : kListImage, name);
    } else if (c == kCell && Is(name, "Class")) {
        // Pending values are kept on purpose of use: CellType inside Class takes the image set and
        // number read earlier in the cell, unless a Style or Dynamic in between has cleared them.
        Enter(kClass, name);
    } else if (c == kClass && (Is(name, "SelectSource") || Is(name, "ImageList"))) {
        ClearPending();
        Enter(Is(name, "ImageList") ? kImageList : kSelectSource, name);
    } else if (c == kCell && Is(name, "Dynamic")) {
        ClearPending();
        Enter(kDynamic, name);
    } else if (c == kDynamic && Is(name, "Expression")) {
        // Each Expression is a rule of its own, so the colors, font and condition of the one
        // before must not leak into it.
        ClearPending();
        Enter(kDynamicExpression, name);
    }
}

// A closing tag that matches the innermost entered element leaves it and stores what was
// collected. Any other closing tag is a key with its text: a Width element holding 80 matches no
// entered element and goes to ApplyKey.
void ColumnDescriptionReader::End(const char* name, const char* text)
{
    if (!m_stack.empty() && Is(m_stack.back().element.GetText(), name)) {
        // Read before the pop, because afterwards GetContext gives the enclosing context and the
        // switch would pick the wrong case.
        const Context c = GetContext();
        m_stack.pop_back();
        const int32_t row = m_row;
        // The pop has already happened, so an element past the counts is left properly even though
        // nothing is stored for it.
        if (row < 0)
            return;
        switch (c) {
        case kHeaderFont:
        case kCellFont: {
            GridCellSet& set = c == kHeaderFont ? m_column->Header() : m_column->Data();
            // Bold is reduced to 0 or 1, with -1 kept for a key that was not given: a Bold of 700
            // becomes 1. The other font values are passed on as read.
            set.SetFont(row, m_font.name.GetText(), m_font.size, m_font.bold == -1 ? -1 : (m_font.bold != 0 ? 1 : 0),
                        m_font.italic, m_font.underline, m_font.strikeOut, m_font.charSet);
            break;
        }
        case kSelectSource:
            // The source values are written together once the element is complete, so their keys
            // may come in any order. A missing SourceType is stored as 0 and a missing
            // SourceResult as an empty text.
            m_column->SetSubrowInt(kIntSourceType, row, m_sourceType);
            m_column->SetExpressionText(kTextSource, row, m_source.GetText());
            m_column->SetExpressionText(kTextSourceResult, row, m_sourceResult.GetText());
            m_column->SetExpressionText(kTextSourceDescr, row, m_sourceDescr.GetText());
            break;
        case kListImage:
            // Added at the closing tag, since the condition, set, number and transparency all have
            // to be known for one entry.
            m_column->Data().AddImageEntry(row, m_condition.GetText(), m_imageSet, m_image, m_transparent,
                                           m_transparentColor);
            break;
        case kDynamicExpression:
            // A rule without a condition is dropped, together with the colors, font and format
            // read for it.
            if (!m_condition.IsEmpty()) {
                DynamicFormatValues values;
                values.condition = m_condition.GetText();
                values.backColor = m_backColor;
                values.foreColor = m_foreColor;
                values.alignment = m_alignment;
                values.cellType = m_cellType;
                values.readOnly = m_readOnly;
                values.fontName = m_font.name.GetText();
                values.fontSize = m_font.size;
                values.bold = m_font.bold;
                values.italic = m_font.italic;
                values.underline = m_font.underline;
                values.strikeOut = m_font.strikeOut;
                values.charSet = m_font.charSet;
                values.format = &m_format;
                m_column->Data().AddDynamicFormat(row, values);
            }
            break;
        default: break;
        }
        return;
    }
    // A key: blank values are ignored.
    if (IsAbsentText(text))
        return;
    ApplyKey(name, text);
}

int32_t ColumnDescriptionReader::ReadColor(const char* value) const
{
    // Without metadata the color is parsed with no resources and with locale 0.
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;
    return static_cast<int32_t>(ParseColorExpression(value, resources, m_metadata ? m_metadata->GetLocale() : 0));
}

void ColumnDescriptionReader::StoreImageSet(int32_t set)
{
    // Remembered in every context, because list images, CellType and later size keys use it. Only
    // a header or cell image also writes it to the style at once.
    m_imageSet = set;
    const Context c = GetContext();
    if ((c == kHeaderImage || c == kCellImage) && m_row >= 0)
        (c == kHeaderImage ? m_column->Header() : m_column->Data()).SetStyleValue(m_row, kStyleImageSet, set);
}

// Fills the pending font only. The column receives it when End leaves the Font element, or, for a
// dynamic rule, the Expression around it.
bool ColumnDescriptionReader::ApplyFontKey(const char* key, const char* value)
{
    if (Is(key, "Name"))
        m_font.name = value;
    else if (Is(key, "Size"))
        m_font.size = DescriptionInt(value);
    else if (Is(key, "Bold"))
        m_font.bold = DescriptionInt(value);
    else if (Is(key, "Italic"))
        m_font.italic = DescriptionInt(value);
    else if (Is(key, "Underline"))
        m_font.underline = DescriptionInt(value);
    else if (Is(key, "Strikeout"))
        m_font.strikeOut = DescriptionInt(value);
    else if (Is(key, "CharSet"))
        m_font.charSet = DescriptionInt(value);
    else
        return false;
    return true;
}

// Applies one key according to the current context. The keys of any context are tested first, so a
// Width inside a Cell still sets the column's width. False means that the context does not know
// the key or that the key needs a row and there is none; End ignores the result.
bool ColumnDescriptionReader::ApplyKey(const char* key, const char* value)
{
    GridColumn& column = *m_column;
    const Context c = GetContext();
    const int32_t row = m_row;
    CFormResources* resources = m_metadata ? m_metadata->GetResources() : nullptr;

    // Keys of any context.
    if (Is(key, "Id")) {
        column.m_id = DescriptionInt(value);
    } else if (Is(key, "Order")) {
        column.m_order = DescriptionInt(value);
    } else if (Is(key, "AutoFitPercent")) {
        // Fractions are kept; std::atof gives 0 for text that does not start with a number.
        column.m_autoFitPercent = std::atof(value);
    } else if (Is(key, "Width")) {
        column.m_width = DescriptionInt(value);
    } else if (Is(key, "Resizable")) {
        column.m_resizable = DescriptionBool(value);
    } else if (Is(key, "RowCount")) {
        // Zero and negative counts are ignored. The count has to precede the Cell elements, since
        // Start compares each one with it on opening; the same holds for HeaderCount and Header.
        if (DescriptionInt(value) > 0)
            column.SetRowCount(DescriptionInt(value));
    } else if (Is(key, "HeaderCount")) {
        if (DescriptionInt(value) > 0)
            column.SetHeaderCount(DescriptionInt(value));
    } else if (Is(key, "ImageSet")) {
        // Set and size may come in either order. An ImageWidth of 16 followed by ImageSet 3 gives
        // set 3 that width here; when the set comes first, the ImageWidth branch below does it.
        const int32_t set = DescriptionInt(value);
        if (resources) {
            CGImageList& list = resources->GetImageList();
            if (m_imageWidth > 0)
                list.SetCellWidth(m_imageWidth, set);
            if (m_imageHeight > 0)
                list.SetCellHeight(m_imageHeight, set);
        }
        StoreImageSet(set);
    } else if (Is(key, "ImageSetName")) {
        int32_t set = -1;
        // On failure -1 is put back, whatever the call left in set.
        if (!resources || !resources->LoadImageSet(value, &set))
            set = -1;
        StoreImageSet(set);
    } else if (Is(key, "ImageWidth") || Is(key, "ImageHeight")) {
        const bool width = Is(key, "ImageWidth");
        (width ? m_imageWidth : m_imageHeight) = DescriptionInt(value);
        if (resources && m_imageSet >= 0) {
            if (width)
                resources->GetImageList().SetCellWidth(m_imageWidth, m_imageSet);
            else
                resources->GetImageList().SetCellHeight(m_imageHeight, m_imageSet);
        }
    } else if (Is(key, "ImageNumber")) {
        // Outside a header or cell image the number is only remembered, for the closing tag of a
        // list image or for CellType.
        m_image = DescriptionInt(value);
        if ((c == kHeaderImage || c == kCellImage) && row >= 0)
            (c == kHeaderImage ? column.Header() : column.Data()).SetStyleValue(row, kStyleImage, m_image);
    } else if (c == kColumn) {
        if (Is(key, "Visible"))
            column.m_visible = DescriptionBool(value);
        else if (Is(key, "ReadOnly"))
            column.m_readOnly = DescriptionBool(value);
        else
            return false;
    } else if (c == kHeaderFont || c == kCellFont || c == kDynamicFont) {
        // Font and dynamic expression keys touch only pending members, so they are handled ahead
        // of the row check; End tests the row before it stores them.
        return ApplyFontKey(key, value);
    } else if (c == kDynamicExpression) {
        // Turned into 0 or 1, so that -1 remains for a rule that does not mention ReadOnly.
        if (Is(key, "ReadOnly"))
            m_readOnly = DescriptionBool(value) ? 1 : 0;
        else if (Is(key, "Alignment"))
            m_alignment = AlignmentFromText(value);
        else if (Is(key, "ForeColor"))
            m_foreColor = ReadColor(value);
        else if (Is(key, "BackColor"))
            m_backColor = ReadColor(value);
        else if (Is(key, "Format"))
            ParseFormatSpec(&m_format, value);
        else if (Is(key, "CellType"))
            m_cellType = CellTypeFromName(std::string(TrimBlanks(value)).c_str());
        else if (Is(key, "Condition"))
            m_condition = value;
        else
            return false;
    } else if (row < 0) {
        // A header or cell past the counts.
        return false;
    } else if (c == kHeader || c == kCell) {
        // Header and Cell share the first keys. The tests on c keep one-sided keys apart: Caption
        // in a Cell or Expression in a Header ends in false.
        GridCellSet& set = c == kHeader ? column.Header() : column.Data();
        if (Is(key, "Visible"))
            set.SetVisible(row, DescriptionBool(value));
        else if (Is(key, "ToolTip"))
            set.SetToolTip(row, value);
        else if (Is(key, "Alignment"))
            set.SetStyleValue(row, kStyleAlignment, AlignmentFromText(value));
        else if (Is(key, "Height"))
            set.SetHeightShare(row, DescriptionInt(value));
        else if (Is(key, "FixedHeight"))
            set.SetFixedHeight(row, DescriptionInt(value));
        else if (Is(key, "Merge"))
            set.SetSpan(row, DescriptionInt(value));
        else if (c == kHeader && Is(key, "Caption"))
            set.SetText(row, ResourceText(value, m_metadata, true).GetText());
        else if (c == kCell && Is(key, "ReadOnly"))
            set.SetReadOnly(row, DescriptionBool(value));
        else if (c == kCell && Is(key, "Expression"))
            column.SetExpressionText(kTextExpression, row, value);
        else if (c == kCell && Is(key, "PrintExpression"))
            column.SetExpressionText(kTextPrintExpression, row, value);
        else if (c == kCell && Is(key, "FieldName"))
            column.SetExpressionText(kTextFieldName, row, value);
        else if (c == kCell && Is(key, "Precition"))
            column.SetPrecision(row, DescriptionInt(value));
        else if (c == kCell && Is(key, "WhenEvent"))
            column.SetExpressionText(kTextWhenEvent, row, value);
        else if (c == kCell && Is(key, "ValidEvent"))
            column.SetExpressionText(kTextValidEvent, row, value);
        else if (c == kCell && Is(key, "Format"))
            set.AddFormat(row, value);
        else
            return false;
    } else if (c == kHeaderStyle || c == kCellStyle) {
        // Both styles write straight to their cell set, with no pending step. Stretch is accepted
        // for cells only.
        GridCellSet& set = c == kHeaderStyle ? column.Header() : column.Data();
        if (Is(key, "Alignment"))
            set.SetStyleValue(row, kStyleAlignment, AlignmentFromText(value));
        else if (Is(key, "ForeColor"))
            set.SetStyleValue(row, kStyleForeColor, ReadColor(value));
        else if (Is(key, "BackColor"))
            set.SetStyleValue(row, kStyleBackColor, ReadColor(value));
        else if (c == kCellStyle && Is(key, "Stretch"))
            set.SetStyleValue(row, kStyleStretch, StretchFromText(value));
        else
            return false;
    } else if (c == kHeaderImage || c == kCellImage) {
        // For TransparentColor, ReadColor runs on the text in any case, but its result is used
        // only when the text is not DEFAULT, ALPHA or WHITE.
        GridCellSet& set = c == kHeaderImage ? column.Header() : column.Data();
        if (Is(key, "Transparent"))
            set.SetStyleValue(row, kStyleTransparent, DescriptionBool(value) ? 1 : 0);
        else if (Is(key, "TransparentColor"))
            set.SetStyleValue(row, kStyleTransparentColor, TransparentColorFromText(value, ReadColor(value)));
        else
            return false;
    } else if (c == kListImage) {
        // Unlike a header or cell image, a list image has no style slot to write to, so its values
        // wait for AddImageEntry in End.
        if (Is(key, "Transparent"))
            m_transparent = DescriptionBool(value) ? 1 : 0;
        else if (Is(key, "TransparentColor"))
            m_transparentColor = TransparentColorFromText(value, ReadColor(value));
        else if (Is(key, "Condition"))
            m_condition = value;
        else
            return false;
    } else if (c == kClass) {
        // The type is stored with the image number and set as they stand now, so an Image element
        // has to come before this key to count. Without one both are -1.
        if (Is(key, "CellType"))
            column.Data().SetCellType(row, CellTypeFromName(std::string(TrimBlanks(value)).c_str()), m_image,
                                      m_imageSet, -1);
        else if (Is(key, "SelectType"))
            column.SetSubrowInt(kIntSelectType, row, SelectTypeFromName(value));
        else if (Is(key, "SelectOnEnter"))
            column.Data().SetSelectOnEnter(row, DescriptionBool(value));
        else
            return false;
    } else if (c == kSelectSource) {
        // Field names and expressions go straight into the column, while SourceType, Source,
        // SourceDescr and SourceResult wait for End. SourceType is tried as a number first: 2 is
        // kept as 2, and a text that gives 0 is looked up as a name.
        if (Is(key, "TextFieldName"))
            column.SetExpressionText(kTextTextFieldName, row, value);
        else if (Is(key, "TextExpression"))
            column.SetExpressionText(kTextTextExpression, row, value);
        else if (Is(key, "UpdateExpression"))
            column.SetExpressionText(kTextUpdateExpression, row, value);
        else if (Is(key, "SelectFilter"))
            column.SetExpressionText(kTextSelectFilter, row, value);
        else if (Is(key, "SourceType"))
            m_sourceType =
                DescriptionInt(value) != 0 ? DescriptionInt(value) : static_cast<int32_t>(SourceTypeFromName(value));
        else if (Is(key, "Source"))
            m_source = value;
        else if (Is(key, "SourceDescr"))
            m_sourceDescr = value;
        else if (Is(key, "SourceResult"))
            m_sourceResult = value;
        else
            return false;
    } else if (c == kImageList) {
        // The count is written at once, whereas the images themselves are added one by one as each
        // Image element closes.
        if (Is(key, "ImageCount"))
            column.Data().SetImageCount(row, DescriptionInt(value));
        else
            return false;
    } else {
        // A key directly inside Dynamic ends up here, since its settings are read within the
        // Expression elements.
        return false;
    }
    // True means that the key was recognised, not that something changed: a RowCount of 0 is
    // ignored and still gets here.
    return true;
}
