/*
 * Turns a report template held in memory into table rows, each with an object type, a number that
 * may be left out and a property text of name=value pairs. The RowText functions build the
 * property text of one object. The Write functions walk the grid or the template and pass each row
 * through Put to a TemplateRowSink, while TemplateRowInsert renders a finished row as an SQL
 * INSERT statement. WriteTemplateRows runs the whole sequence. The first row that the sink refuses
 * ends it, and nothing here takes back the rows delivered before.
 */
#include "report/row_writers.h"

#include <cstdlib>

#include "core/base/btree.h"
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"
#include "platform/kernel/muldiv.h"
#include "report/link_text.h"
#include "report/property_builder.h"
#include "ui/listview/document.h"

namespace {
// The cell's content as text, formatted without any data format.
CString ContentText(const CBTreeNode* value)
{
    // The formatter may return null, which becomes an empty string. A returned buffer belongs to
    // this function, so its text is taken into the CString first and the buffer is then released
    // by resizing it to 0.
    char* text = FormatTypedValue(value, nullptr, nullptr, nullptr);
    CString out(text ? text : "");
    if (text)
        MemRealloc(text, 0, false);
    return out;
}

// Works on a copy and leaves the caller's text as it was. Every '#' is dropped and nothing put in
// its place, so "lo#go#" gives "logo".
CString WithoutHashes(const CString& text)
{
    CString out(text);
    out.Replace("#", "");
    return out;
}
}  // namespace

// Merges two sources into one text: page setup, zoom, print options and the template's file and
// sheet come from the grid, while the report's name, main view, connection and texts come from the
// properties object.
std::string ReportPropertiesText(const CLVDocument& grid, const ReportProperties& properties)
{
    const CLVDocument::PageSettings& page = grid.m_page;
    PropertyTextBuilder b;
    b.Num("gridscale", grid.m_gridStep);
    b.Num("needgrid", grid.m_showGrid);
    b.Num("orientation", page.orientation);
    b.Num("pagetype", page.paperType);
    b.Num("pagesinprintjob", page.pagesInPrintJob);
    b.Esc("name", properties.name);
    b.Esc("filename", grid.m_templateFile);
    b.Esc("sheetname", grid.m_templateSheet);
    b.Esc("mainview", properties.mainView);
    b.Esc("connection", properties.connection);
    b.Num("metric", grid.m_metric);
    b.Num("scale", grid.GetZoom());
    b.Bool("autoscaleprint", grid.m_scaledPrinting != 0);
    b.Bool("printaspicture", grid.m_printAsPicture != 0);
    b.Num("horizontalpages", grid.m_pagesAcross);
    b.Num("verticalpages", grid.m_pagesDown);
    b.Num("printpagetype", page.printerPaper);
    b.Num("sizePagecx", page.paperWidth);
    b.Num("sizePagecy", page.paperHeight);
    b.Bool("saveprint", page.savePrint != 0);
    // The grid keeps its margins left, top, right, bottom.
    b.Num("leftMargin", page.margins[0]);
    b.Num("rightMargin", page.margins[2]);
    b.Num("topMargin", page.margins[1]);
    b.Num("bottomMargin", page.margins[3]);
    // The borders are stored left, right, top, bottom, so they are read 0, 1, 2, 3, while the
    // margins above are read 0, 2, 1, 3. Using one index pattern for both would swap right and
    // top.
    b.Num("leftBorder", page.borders[0]);
    b.Num("rightBorder", page.borders[1]);
    b.Num("topBorder", page.borders[2]);
    b.Num("bottomBorder", page.borders[3]);
    b.Esc("text", properties.text);
    b.Esc("text_exit", properties.textExit);
    b.Esc("interactivetext", properties.interactiveText);
    return b.Take();
}

std::string SectionRowText(const LVSection& s, bool vertical)
{
    // A section need not have a text in every slot. A null slot is written as an empty text
    // instead of being dereferenced.
    auto text = [&s](int32_t slot) { return s.Text(slot) ? s.Text(slot)->GetText() : ""; };
    PropertyTextBuilder b;
    b.Bool("vert", vertical);
    b.Num("xy", s.size);
    b.Bool("newpage", s.flags[SectionText::kNewPageFlag] != 0);
    b.Num("width", s.stripHeight);
    b.Esc("name", text(SectionText::kName));
    b.Esc("cond_in", text(SectionText::kCondIn));
    b.Esc("cond_out", text(SectionText::kCondOut));
    b.Esc("text_in", text(SectionText::kTextIn));
    b.Esc("text_before", text(SectionText::kTextBefore));
    b.Esc("text_after", text(SectionText::kTextAfter));
    b.Esc("text_out", text(SectionText::kTextOut));
    b.Esc("npcond", text(SectionText::kNewPageCond));
    b.Esc("groupby", text(SectionText::kGroupBy));
    b.Esc("maincnt", text(SectionText::kMainContext));
    b.Esc("linkeds", text(SectionText::kLinked));
    b.Num("type", s.kind);
    // These margins come from an LVPageBreak, whose order is left, right, top, bottom like its
    // borders. The page margins of the grid are ordered differently, so the two arrays can't be
    // copied into each other index by index.
    const LVPageBreak& p = s.pageSettings;
    b.Num("pagetype", p.paperType);
    b.Num("orientation", p.orientation);
    b.Num("pagesizecx", p.paperWidth);
    b.Num("pagesizecy", p.paperHeight);
    b.Num("leftborder", p.borders[0]);
    b.Num("rightborder", p.borders[1]);
    b.Num("topborder", p.borders[2]);
    b.Num("bottomborder", p.borders[3]);
    b.Num("leftmargin", p.margins[0]);
    b.Num("rightmargin", p.margins[1]);
    b.Num("topmargin", p.margins[2]);
    b.Num("bottommargin", p.margins[3]);
    b.Bool("inside", s.flags[SectionText::kInsideFlag] != 0);
    b.Esc("pb_text", p.text);
    b.Esc("pb_cond", p.condition);
    return b.Take();
}

std::string CellRowText(const CCell& cell)
{
    PropertyTextBuilder b(true);
    b.Num("left", cell.GetLeft());
    b.Num("top", cell.GetTop());
    b.Num("width", cell.GetWidth());
    b.Num("height", cell.GetHeight());
    // The selection mark is a state of the view, not of the template.
    b.Num("misc", static_cast<int32_t>(cell.m_format & ~1u));
    // The cast keeps the 32 bits rather than the unsigned value: a word of 0x80000001 is written
    // as -2147483647. Whoever reads the number has to turn it back into 32 bits before testing
    // flags or colours.
    b.Num("misc1", static_cast<int32_t>(cell.m_colorsA));
    b.Num("misc2", static_cast<int32_t>(cell.m_colorsB));
    b.Num("misc3", static_cast<int32_t>(cell.m_flags));
    // A cell without content gets neither a type nor a value, which keeps it distinct from a cell
    // whose content formats to an empty text. The type has to be stored beside the value because
    // the value itself is written as plain text.
    if (const CBTreeNode* value = cell.GetContent()) {
        b.Num("type", TypedValueGetType(value));
        b.Esc("value", ContentText(value));
    }
    // Each link item is added under the same name "report", so a cell with two items carries that
    // property twice, in list order. A reader has to collect them all instead of stopping at the
    // first. Null entries are passed over.
    if (const CCellExtList* list = cell.GetExtList()) {
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (const CCellExtItem* item = list->GetAt(i))
                b.Esc("report", EncodeLinkItem(*item).c_str());
    }
    return b.Take();
}

// The slot is written into the text as well as into the row number, because other objects refer to
// a colour by its position in the table. The reference count travels with it.
std::string ColorRowText(int32_t slot, COLORREF color, int32_t references)
{
    PropertyTextBuilder b(true);
    b.Num("inum", slot);
    b.Num("iref", references);
    b.Num("color", static_cast<int32_t>(color));
    return b.Take();
}

std::string FontRowText(int32_t slot, const CGFontInfo& font, int32_t references, int32_t unitsPerInch,
                        int32_t pixelsPerInch)
{
    const LOGFONTA& lf = font.m_logFont;
    // The height at 100 %, as SetScale(100) makes it.
    int32_t height = CGFontInfo::HeightFor(font.m_points, 100);
    // In a LOGFONT, height 0 asks for a default size instead of giving one, so a small negative
    // height takes its place before the conversion.
    if (height == 0)
        height = -3;
    PropertyTextBuilder b(true);
    b.Fixed("version= 1;");
    b.Num("inum", slot);
    b.Num("iref", references);
    // Height and width are converted from pixels to the grid's own units, so the stored size
    // doesn't depend on the pixel density it was computed with. With a height of -16, 96 pixels
    // and 254 units per inch, -16 * 254 / 96 is about -42.3 and -42 is written. The sign survives,
    // and it matters: a negative LOGFONT height means character height, a positive one cell
    // height.
    b.Num("lfHeight", MulDiv(height, unitsPerInch, pixelsPerInch));
    b.Num("lfWidth", MulDiv(lf.lfWidth, unitsPerInch, pixelsPerInch));
    b.Num("lfEscapement", lf.lfEscapement);
    b.Num("lfOrientation", lf.lfOrientation);
    b.Num("lfWeight", lf.lfWeight);
    b.Num("lfItalic", lf.lfItalic);
    b.Num("lfUnderline", lf.lfUnderline);
    b.Num("lfStrikeOut", lf.lfStrikeOut);
    b.Num("lfCharSet", lf.lfCharSet);
    b.Num("lfOutPrecision", lf.lfOutPrecision);
    b.Num("lfClipPrecision", lf.lfClipPrecision);
    b.Num("lfQuality", lf.lfQuality);
    b.Num("lfPitchAndFamily", lf.lfPitchAndFamily);
    b.EscNoBlank("lfFaceName", font.GetFaceName().c_str());
    return b.Take();
}

// Holds only the description of the image. The picture bytes travel separately, in the row's image
// field, which WriteImageRows fills.
std::string ImageRowText(int32_t slot, const LVImage& image)
{
    PropertyTextBuilder b(true);
    b.Num("inum", slot);
    b.Num("iref", image.reference);
    b.Esc("name", WithoutHashes(image.name));
    b.Num("stretch", image.stretch);
    b.Bool("imagefromcell", image.pictureFromCell != 0);
    return b.Take();
}

std::string ParameterRowText(const ReportParam& param)
{
    PropertyTextBuilder b;
    b.Num("param_type", param.paramType);
    b.Esc("name", param.name);
    b.Esc("type", param.type);
    b.Fixed("analit=##;");
    b.Num("width", param.width);
    b.Esc("initval", param.initval);
    b.Num("page", param.page);
    b.Num("source_type", param.source.type);
    if (!param.source.items.empty()) {
        // The list is a property text of its own; ';' cannot live in it.
        CString list;
        // Items coded 1 and 2 and named "A;B" and "C" become "code=1;name=A B;code=2;name=C;". The
        // replacement is made on copies, so the parameter keeps its semicolons, but the stored
        // text doesn't and they can't be recovered from it. The finished list is then escaped as a
        // single value of the outer text. With no items the property is left out altogether.
        for (const auto& item : param.source.items) {
            CString code(item->code), name(item->name);
            code.ReplaceChar(';', ' ');
            name.ReplaceChar(';', ' ');
            list += "code=";
            list += code;
            list += ";name=";
            list += name;
            list += ";";
        }
        b.Esc("source", list);
    }
    b.Esc("source_code", param.source.code);
    return b.Take();
}

std::string DataFormatHeaderText(const ReportDataFormat& format, int32_t index)
{
    PropertyTextBuilder b;
    b.Esc("name", format.name);
    b.Num("g_type", format.groupType);
    // The fixed f_arr=1 marks a group header and f_arr=0 marks a line, as both kinds share one
    // object type. The index in anum ties the lines to their header, so both builders must be
    // given the same one.
    b.Fixed("f_arr=1;");
    b.Num("anum", index);
    return b.Take();
}

std::string DataFormatLineText(const ReportDataFormat& format, int32_t index, const DataFormatItem& line)
{
    PropertyTextBuilder b;
    b.Num("g_type", format.groupType);
    b.Fixed("f_arr=0;");
    b.Num("anum", index);
    b.Num("type", line.kind);
    b.Num("cond_type", line.condition);
    b.Dbl("cond_number", line.operandNumber);
    b.Num("precision", line.precision);
    b.Bool("triads", line.grouping != 0);
    b.Bool("sign", line.noSign != 0);
    b.Num("fore_color", line.foreColor);
    b.Num("back_color", line.backColor);
    b.Esc("comma", line.decimalSeparator);
    b.Esc("special", line.special);
    b.Esc("text_before", line.textBefore);
    b.Esc("text_after", line.textAfter);
    b.Num("date1", line.dateParts[0]);
    b.Num("date2", line.dateParts[1]);
    b.Num("date3", line.dateParts[2]);
    b.Num("date4", line.dateParts[3]);
    b.Char("date_d1", line.dateSeparators[0]);
    b.Char("date_d2", line.dateSeparators[1]);
    b.Char("date_d3", line.dateSeparators[2]);
    return b.Take();
}

// Gives the same property text as ExpressionRowText for the same expression. Only the object type
// of the row tells a grouping from a plain expression.
std::string GroupingRowText(const ReportExpression& expression)
{
    PropertyTextBuilder b;
    b.Esc("expression", expression.expression);
    return b.Take();
}

std::string VariableRowText(const ReportVariable& v)
{
    PropertyTextBuilder b;
    b.Num("calc", v.calc);
    b.Num("group", v.group);
    b.Esc("initval", v.initval);
    b.Esc("name", v.name);
    b.Num("type", v.type);
    b.Num("width", v.width);
    b.Esc("expression", v.expression);
    b.Esc("condition", v.condition);
    return b.Take();
}

std::string ExpressionRowText(const char* expression)
{
    PropertyTextBuilder b;
    b.Esc("expression", expression);
    return b.Take();
}

std::string PageBreakRowText(const LVPageBreak& p)
{
    PropertyTextBuilder b;
    // The direction is the sign: '-' before a horizontal break, also at 0.
    std::string position = p.vertical ? "" : "-";
    // The absolute value drops any sign the position already has, so the vertical flag alone
    // decides. A vertical break at 5 gives "pagebreak=5;", a horizontal one at 5 gives
    // "pagebreak=-5;" and a horizontal one at 0 gives "pagebreak=-0;". An integer can't hold that
    // last case, which is why the text is assembled here rather than passed as a number; a reader
    // has to look at the '-' character itself.
    position += std::to_string(std::abs(p.position));
    b.Fixed(("pagebreak=" + position + ";").c_str());
    b.Num("pagetype", p.paperType);
    b.Num("orientation", p.orientation);
    b.Num("leftborder", p.borders[0]);
    b.Num("rightborder", p.borders[1]);
    b.Num("topborder", p.borders[2]);
    b.Num("bottomborder", p.borders[3]);
    b.Num("sizepagecx", p.paperWidth);
    b.Num("sizepagecy", p.paperHeight);
    b.Num("leftMargin", p.margins[0]);
    b.Num("rightMargin", p.margins[1]);
    b.Num("topMargin", p.margins[2]);
    b.Num("bottomMargin", p.margins[3]);
    b.Esc("text", p.text);
    b.Esc("cond", p.condition);
    return b.Take();
}

std::string LocalFunctionRowText(const CLocalUserFunction& function)
{
    PropertyTextBuilder b;
    b.Esc("description", function.m_declaration);
    b.Esc("text", function.m_body);
    b.Esc("dllname", function.m_library);
    return b.Take();
}

std::string TemplateRowInsert(const std::string& code, const TemplateRow& row)
{
    const bool image = row.objtype == kObjImage;
    std::string sql;
    sql.reserve(row.properties.size() + code.size() + 160);
    sql += "INSERT INTO blankovar_temp_inter (code, objtype, properties";
    // The optional columns are tested twice, here and in the value list below, in the same order.
    // Both places must change together or values land under the wrong columns. With rnum 0 and no
    // image the lists end in "properties, rnum" and "'...',0"; a negative rnum leaves the column
    // out, so the table decides what it holds.
    if (row.rnum >= 0)
        sql += ", rnum";
    if (image)
        sql += ", image_";
    sql += ") VALUES ('";
    sql += code;
    sql += "',";
    sql += std::to_string(row.objtype);
    sql += ", '";
    // An apostrophe inside an SQL literal is written twice, so "it's" goes out as "it''s" and
    // doesn't end the literal early.
    for (char c : row.properties) {
        sql += c;
        if (c == '\'')
            sql += '\'';
    }
    sql += '\'';
    if (row.rnum >= 0) {
        sql += ',';
        sql += std::to_string(row.rnum);
    }
    if (image) {
        sql += ',';
        // The hex text goes in without quotes, so ToHexString has to deliver a complete SQL
        // literal. An image row with no bytes still names the image_ column and therefore needs a
        // value, an empty string.
        if (row.image && !row.image->IsEmpty())
            sql += row.image->ToHexString().GetText();
        else
            sql += "''";
    }
    sql += ')';
    return sql;
}

// ---- writers ----

namespace {
bool Put(TemplateRowSink& sink, int32_t objtype, int32_t rnum, std::string text, const CBinary* image = nullptr)
{
    TemplateRow row;
    row.objtype = objtype;
    row.rnum = rnum;
    row.properties = std::move(text);
    // The row only borrows the bytes. A sink that keeps rows after Write returns has to copy them,
    // since the pointer leads into the grid's image table.
    row.image = image;
    return sink.Write(row);
}

// One row per element in order, numbered from 0.
template <typename List, typename Text>
bool PutEach(TemplateRowSink& sink, int32_t objtype, const List& list, Text text)
{
    // The number counts elements, so it records the list order that the reader gets back by
    // sorting on it. An empty list writes nothing and counts as success.
    int32_t n = 0;
    for (const auto& item : list)
        if (!Put(sink, objtype, n++, text(item)))
            return false;
    return true;
}
}  // namespace

bool WritePropertiesRow(TemplateRowSink& sink, const CLVDocument& grid, const ReportProperties& properties)
{
    // There is one such row per template, so it needs no order: -1 makes TemplateRowInsert leave
    // out the number column.
    return Put(sink, kObjProperties, -1, ReportPropertiesText(grid, properties));
}

bool WriteSectionRows(TemplateRowSink& sink, bool vertical, const LVSection* sections, int32_t count)
{
    // Vertical and horizontal sections are written by separate calls that both number from 0 under
    // the same object type. Row numbers therefore repeat between them, and the "vert" property is
    // what tells the two lists apart.
    for (int32_t i = 0; i < count; ++i)
        if (!Put(sink, kObjSection, i, SectionRowText(sections[i], vertical)))
            return false;
    return true;
}

bool WriteCellRows(TemplateRowSink& sink, const CLVDocument& grid)
{
    for (int32_t p = 0; p < grid.GetPageCount(); ++p) {
        const CLVPage* page = grid.GetPage(p);
        // The page pointer is tested in the loop condition, so a missing page contributes no rows.
        for (int32_t i = 0; page && i < page->m_count; ++i) {
            const CCell& cell = page->m_cells[i];
            if (cell.IsEmpty())
                continue;
            // The number is made from the page and the cell's index in it instead of being
            // counted. Skipped empty cells leave gaps, and the remaining cells keep their
            // identity.
            if (!Put(sink, kObjCell, MakeCellId(p, i), CellRowText(cell)))
                return false;
        }
    }
    return true;
}

bool WriteFontRows(TemplateRowSink& sink, CLVDocument& grid)
{
    // This value is the divisor when font sizes are converted, so a zoom that is zero or negative
    // is replaced by the base resolution.
    const int32_t pixels = grid.m_zoomY > 0 ? grid.m_zoomY : CLVDocument::kBasePixelsPerInch;
    for (int32_t i = 0; i < grid.m_fontCount && i < CLVDocument::kMaxFonts; ++i) {
        const CLVDocument::FontEntry& entry = grid.m_fonts[i];
        // Free slots are skipped without renumbering: fonts in slots 0 and 2 give rows 0 and 2.
        // Closing the gap would make references by slot point to another font.
        if (!entry.font)
            continue;
        if (!Put(sink, kObjFont, i, FontRowText(i, *entry.font, entry.count, grid.UnitsPerInch(), pixels)))
            return false;
    }
    return true;
}

bool WriteColorRows(TemplateRowSink& sink, const CLVDocument& grid)
{
    // Unlike fonts, colours have no test for a free slot: each entry below the count is written,
    // even with a reference count of 0, so the slot numbers run without gaps.
    for (int32_t i = 0; i < grid.m_colorCount && i < CLVDocument::kMaxColors; ++i)
        if (!Put(sink, kObjColor, i, ColorRowText(i, grid.m_colors[i].color, grid.m_colors[i].count)))
            return false;
    return true;
}

bool WriteImageRows(TemplateRowSink& sink, const CLVDocument& grid)
{
    for (int32_t i = 0; i < CLVDocument::kMaxImages; ++i) {
        const LVImage& image = grid.m_images[i];
        // The image table is scanned to its full size, and a slot counts as free only when it has
        // neither picture bytes nor a name. An image known by name alone still gets its row.
        if (image.picture.IsEmpty() && image.name.IsBlank())
            continue;
        // A picture taken from a cell is stored without its bytes, even if some are loaded at the
        // moment; the "imagefromcell" property records where it comes from. The null pointer makes
        // TemplateRowInsert write an empty image value.
        const CBinary* bytes = !image.picture.IsEmpty() && !image.pictureFromCell ? &image.picture : nullptr;
        if (!Put(sink, kObjImage, i, ImageRowText(i, image), bytes))
            return false;
    }
    return true;
}

bool WriteParameterRows(TemplateRowSink& sink, const ReportTemplate& tmpl)
{
    // The lists of parameters, groupings and variables hold pointers that are dereferenced without
    // a test, so they must not contain null entries.
    return PutEach(sink, kObjParameter, tmpl.params, [](const auto& p) { return ParameterRowText(*p); });
}

bool WriteGroupingRows(TemplateRowSink& sink, const ReportTemplate& tmpl)
{
    return PutEach(sink, kObjGrouping, tmpl.groupings, [](const auto& e) { return GroupingRowText(*e); });
}

bool WriteDataFormatRows(TemplateRowSink& sink, const ReportTemplate& tmpl)
{
    // One running number over header and line rows, so that a group's
    // header comes back before its lines.
    int32_t rnum = 0;
    // Two groups with two lines and one line are numbered 1 (header), 2, 3, then 4 (header), 5,
    // with anum 0 for the first three rows and 1 for the rest. The count starts at 1 here because
    // it is raised before use.
    for (size_t g = 0; g < tmpl.dataFormats.size(); ++g) {
        const ReportDataFormat& format = *tmpl.dataFormats[g];
        const auto index = static_cast<int32_t>(g);
        if (!Put(sink, kObjDataFormat, ++rnum, DataFormatHeaderText(format, index)))
            return false;
        for (int i = 0; i < format.lines.GetCount(); ++i)
            if (!Put(sink, kObjDataFormat, ++rnum, DataFormatLineText(format, index, *format.lines.GetAt(i))))
                return false;
    }
    return true;
}

bool WriteVariableRows(TemplateRowSink& sink, const ReportTemplate& tmpl)
{
    return PutEach(sink, kObjVariable, tmpl.variables, [](const auto& v) { return VariableRowText(*v); });
}

bool WriteExpressionRows(TemplateRowSink& sink, const ReportTemplate& tmpl)
{
    return PutEach(sink, kObjExpression, tmpl.expressions, [](const CString& e) { return ExpressionRowText(e); });
}

bool WritePageBreakRows(TemplateRowSink& sink, const CLVDocument& grid)
{
    for (int32_t i = 0; i < grid.m_pageBreaks.GetCount(); ++i)
        if (!Put(sink, kObjPageBreak, i, PageBreakRowText(*grid.m_pageBreaks.GetAt(i))))
            return false;
    return true;
}

bool WriteLocalFunctionRows(TemplateRowSink& sink, const ReportTemplate& tmpl)
{
    for (int32_t i = 0; i < tmpl.localFunctions.GetCount(); ++i)
        if (!Put(sink, kObjLocalFunction, i, LocalFunctionRowText(*tmpl.localFunctions.GetAt(i))))
            return false;
    return true;
}

bool WriteTemplateRows(TemplateRowSink& sink, CLVDocument& grid, const ReportTemplate& tmpl)
{
    // The && chain stops at the first writer that fails, so later kinds of rows are not attempted.
    // A false result can leave a partly written template behind, and the caller has to discard or
    // roll back those rows. The order of the calls is not the order of reading, which goes by
    // object type and row number.
    return WritePropertiesRow(sink, grid, tmpl.properties) &&
           WriteSectionRows(sink, true, grid.m_vSections, grid.m_vSectionCount) &&
           WriteSectionRows(sink, false, grid.m_hSections, grid.m_hSectionCount) && WriteFontRows(sink, grid) &&
           WriteColorRows(sink, grid) && WriteImageRows(sink, grid) && WriteCellRows(sink, grid) &&
           WriteParameterRows(sink, tmpl) && WriteGroupingRows(sink, tmpl) && WriteDataFormatRows(sink, tmpl) &&
           WriteVariableRows(sink, tmpl) && WriteExpressionRows(sink, tmpl) && WritePageBreakRows(sink, grid) &&
           WriteLocalFunctionRows(sink, tmpl);
}
