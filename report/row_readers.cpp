/*
 * Turns the stored rows of a report template into live objects. ReadTemplateRows walks the
 * recordset and hands each row to ReadTemplateRow, which picks a reader by object type; the reader
 * goes through the row's property text key by key and stores the result in the target's grid or
 * template. Several readers branch on IsReportView, because a computed report collects template
 * parts while a plain grid gets finished cells and sections. Row order matters, since data formats
 * are addressed by their position and a format's lines need its header first. Unknown keys are
 * ignored, and rows with an unusable slot or group are skipped without an error.
 */
#include "report/row_readers.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/btree.h"
#include "core/odbc/recordset.h"
#include "core/text/conversions.h"
#include "core/text/datetime.h"
#include "platform/kernel/muldiv.h"
#include "report/link_text.h"
#include "report/property_builder.h"
#include "ui/listview/document.h"

namespace {
// Stricter than the other flags in these readers: 2 or -1 counts as false here, whereas they
// accept any number but zero.
bool IsTrueOne(const PropertyTextReader& r)
{
    return r.Int() == 1;
}

// Slot numbers come from stored text and index fixed arrays, so anything outside 0 to limit - 1
// becomes -1, which the callers treat as a row to skip.
int32_t BoundedSlot(int32_t slot, int32_t limit)
{
    return slot >= 0 && slot < limit ? slot : -1;
}

// Ties a key to the place its value goes to. The table holds bare pointers, so it must not outlive
// the object it points into.
template <typename T>
struct KeyField {
    const char* key;
    T* field;
};

// The item's number into the field of its key; false when no key matches.
template <typename T, size_t N>
bool TakeNumber(const PropertyTextReader& r, const KeyField<T> (&keys)[N])
{
    // The first matching key wins and ends the search, so a key should stand in a table once.
    for (const KeyField<T>& k : keys)
        if (r.Is(k.key)) {
            *k.field = static_cast<T>(r.Int());
            return true;
        }
    return false;
}

// The item's text into the field of its key; false when no key matches.
template <size_t N>
bool TakeText(const PropertyTextReader& r, const KeyField<CString> (&keys)[N])
{
    for (const KeyField<CString>& k : keys)
        if (r.Is(k.key)) {
            *k.field = r.Value();
            return true;
        }
    return false;
}
}  // namespace

// Spreads one row over three places: the grid, its page settings and the template's properties.
// Keys that do not occur leave the present values alone, so defaults have to be set beforehand.
bool ReadReportProperties(TemplateReadTarget& target, const char* text)
{
    CLVDocument& grid = target.Grid();
    ReportProperties& props = target.Template().properties;
    CLVDocument::PageSettings& page = grid.m_page;
    const bool report = target.IsReportView();
    // The two arrays are ordered differently: margins run left, top, right, bottom, but borders
    // run left, right, top, bottom. ReadSection and ReadPageBreak use the second order for their
    // margins too.
    const KeyField<int32_t> ints[] = {
        {"gridscale", &grid.m_gridStep},
        {"orientation", &page.orientation},
        {"pagesinprintjob", &page.pagesInPrintJob},
        {"horizontalpages", &grid.m_pagesAcross},
        {"verticalpages", &grid.m_pagesDown},
        {"printpagetype", &page.printerPaper},
        {"sizePagecx", &page.paperWidth},
        {"sizePagecy", &page.paperHeight},
        {"leftMargin", &page.margins[0]},
        {"topMargin", &page.margins[1]},
        {"rightMargin", &page.margins[2]},
        {"bottomMargin", &page.margins[3]},
        {"leftBorder", &page.borders[0]},
        {"rightBorder", &page.borders[1]},
        {"topBorder", &page.borders[2]},
        {"bottomBorder", &page.borders[3]},
        {"scale", &props.scale},
    };
    const KeyField<CString> texts[] = {
        {"filename", &grid.m_templateFile},
        {"sheetname", &grid.m_templateSheet},
        {"mainview", &props.mainView},
        {"connection", &props.connection},
        {"text", &props.text},
        {"text_exit", &props.textExit},
        {"interactivetext", &props.interactiveText},
    };
    PropertyTextReader r(text);
    while (r.Next()) {
        if (TakeNumber(r, ints) || TakeText(r, texts))
            continue;
        // A computed report consumes this key without changing its grid display.
        if (r.Is("needgrid")) {
            if (!report)
                grid.m_showGrid = r.Int();
        } else if (r.Is("pagetype")) {
            // Goes through a setter instead of the table, because the table can do no more than
            // store the number.
            grid.SetPaperType(r.Int());
        } else if (r.Is("metric")) {
            grid.SetMetric(r.Int());
        } else if (r.Is("autoscaleprint")) {
            grid.m_scaledPrinting = IsTrueOne(r);
        } else if (r.Is("printaspicture")) {
            grid.m_printAsPicture = IsTrueOne(r);
        } else if (r.Is("saveprint")) {
            page.savePrint = IsTrueOne(r);
        }
    }
    return true;
}

// Builds a row or column section from its texts, flags and page settings. The direction is
// collected separately, as it selects the list the section goes into and is not passed on as part
// of it.
bool ReadSection(TemplateReadTarget& target, const char* text)
{
    auto section = std::make_unique<LVSection>();
    // Every text slot gets an empty string first, so keys absent from the row still leave a text
    // that can be read.
    for (int32_t i = 0; i < LVSection::kTexts; ++i)
        section->SetText(i, "");
    bool vertical = false;
    struct TextKey {
        const char* key;
        int32_t slot;
    } const slots[] = {
        {"name", SectionText::kName},
        {"cond_in", SectionText::kCondIn},
        {"cond_out", SectionText::kCondOut},
        {"text_in", SectionText::kTextIn},
        {"text_before", SectionText::kTextBefore},
        {"text_after", SectionText::kTextAfter},
        {"text_out", SectionText::kTextOut},
        {"npcond", SectionText::kNewPageCond},
        {"groupby", SectionText::kGroupBy},
        {"maincnt", SectionText::kMainContext},
        {"linkeds", SectionText::kLinked},
    };
    LVPageBreak& p = section->pageSettings;
    // The pointers lead into the heap object, so they stay good while the keys are read; the
    // section is handed over only after the loop.
    const KeyField<int32_t> ints[] = {
        {"xy", &section->size},         {"width", &section->stripHeight}, {"type", &section->kind},
        {"pagetype", &p.paperType},     {"orientation", &p.orientation},  {"pagesizecx", &p.paperWidth},
        {"pagesizecy", &p.paperHeight}, {"leftborder", &p.borders[0]},    {"rightborder", &p.borders[1]},
        {"topborder", &p.borders[2]},   {"bottomborder", &p.borders[3]},  {"leftmargin", &p.margins[0]},
        {"rightmargin", &p.margins[1]}, {"topmargin", &p.margins[2]},     {"bottommargin", &p.margins[3]},
    };
    PropertyTextReader r(text);
    while (r.Next()) {
        // Once a key has been taken, the flag keeps it from being tried against the text slots and
        // the remaining keys.
        bool done = TakeNumber(r, ints);
        for (const TextKey& k : slots)
            if (!done && r.Is(k.key)) {
                section->SetText(k.slot, r.Value());
                done = true;
            }
        if (done)
            continue;
        if (r.Is("vert"))
            vertical = r.Int() != 0;
        else if (r.Is("newpage"))
            section->flags[SectionText::kNewPageFlag] = r.Int() != 0;
        else if (r.Is("inside"))
            section->flags[SectionText::kInsideFlag] = r.Int() != 0;
        else if (r.Is("pb_text"))
            p.text = r.Value();
        else if (r.Is("pb_cond"))
            p.condition = r.Value();
    }
    // The report takes over the section object itself. The grid receives a reference to one that
    // is destroyed on return, so AddSection must not keep its address.
    if (target.IsReportView())
        return target.AddTemplateSection(std::move(section), vertical);
    return target.Grid().AddSection(*section, vertical);
}

namespace {
// Holds a parsed cell row until the whole text is read, because the rectangle is needed to create
// the cell before its words, links and value can be applied.
struct CellFields {
    int32_t left = 0, top = 0, width = 0, height = 0;
    uint32_t words[4] = {};
    int32_t type = 0;
    bool hasValue = false;
    CString value;
    std::vector<CCellExtItem> links;
};

// Parses without touching the target. A repeated key overwrites the earlier value, except for
// links, which add up.
CellFields ParseCell(const char* text)
{
    CellFields f;
    PropertyTextReader r(text);
    const char* const words[] = {"misc", "misc1", "misc2", "misc3"};
    while (r.Next()) {
        if (r.Is("left"))
            f.left = r.Int();
        else if (r.Is("top"))
            f.top = r.Int();
        else if (r.Is("width"))
            f.width = r.Int();
        else if (r.Is("height"))
            f.height = r.Int();
        else if (r.Is("type"))
            f.type = r.Int();
        else if (r.Is("value")) {
            // The text stays unconverted here, since the type that decides its meaning may follow
            // later in the row.
            f.value = r.Value();
            f.hasValue = true;
        } else if (r.Is("report")) {
            // Each such item appends a link, so a cell can carry several, in the order of the
            // text.
            f.links.emplace_back();
            DecodeLinkItem(r.Value(), f.links.back());
        } else {
            for (int i = 0; i < 4; ++i)
                if (r.Is(words[i]))
                    f.words[i] = static_cast<uint32_t>(r.Int());
        }
    }
    // Only the corner is moved, the size is kept: left -5 with width 20 becomes a cell from 0 to
    // 20, not from 0 to 15.
    if (f.left < 0)
        f.left = 0;
    if (f.top < 0)
        f.top = 0;
    return f;
}

// The four words as stored, except the marks that describe the record in
// memory: selection and the link-list bit, which follows the items.
void ApplyWords(CCell& cell, const CellFields& f)
{
    // Clears the lowest bit and keeps the rest, so a stored 0x13 becomes 0x12.
    cell.m_format = f.words[0] & ~1u;
    cell.m_colorsA = f.words[1];
    cell.m_colorsB = f.words[2];
    // Replaces the whole flag word, so the links have to be added after this; otherwise the mark
    // that goes with them would be lost.
    cell.m_flags = f.words[3] & ~CCell::kFlagExtList;
}

void AddLinks(CCell& cell, const CellFields& f)
{
    for (const CCellExtItem& item : f.links)
        cell.AddExtItem(item.kind, item.text[0], item.text[1], item.text[2], item.text[3]);
}

// Converts the value text by the cell's type and stores it in the grid. An absent or blank value,
// or a type not listed, leaves the cell without a value.
void SetTemplateValue(CLVDocument& grid, CellId id, const CellFields& f)
{
    if (!f.hasValue || f.value.IsBlank())
        return;
    switch (f.type) {
    case CBTreeNode::kInt: grid.SetCellIntValue(id, TextToInt(f.value), false); break;
    case CBTreeNode::kText:
    case CBTreeNode::kTextNoCase: grid.SetCellText(id, f.value, false); break;
    case CBTreeNode::kDouble:
    case 4: grid.SetCellDoubleValue(id, StrToDouble(f.value), false); break;
    // Only this one word, in any letter case, means true; every other text, including "1", is
    // stored as 0.
    case CBTreeNode::kLogical: grid.SetCellIntValue(id, f.value.CompareNoCase("Истина") == 0 ? 1 : 0, false); break;
    case CBTreeNode::kDateTime: {
        // Written in the locale's date order by the value formatter.
        CDateTime when;
        ParseDateTime(&when, f.value, GetLocaleDateOrder(nullptr));
        grid.SetCellDateTimeValue(id, when, false);
        break;
    }
    default: break;
    }
}
}  // namespace

// Makes one cell in either of two ways. A computed report gets a free-standing template cell plus
// its raw text, with the type left unused; a grid creates the cell in itself and stores a typed
// value.
bool ReadCell(TemplateReadTarget& target, const char* text)
{
    const CellFields f = ParseCell(text);
    // Uses the corner after clamping, so the right and bottom edges follow from the corrected
    // position: left 10 and width 30 give right 40.
    RECT rect{f.left, f.top, f.left + f.width, f.top + f.height};
    if (target.IsReportView()) {
        auto cell = std::make_unique<CCell>();
        cell->SetRect(&rect);
        ApplyWords(*cell, f);
        AddLinks(*cell, f);
        CString value = f.value;
        // Trailing blanks are cut for the template only; the grid path stores the value text as
        // read.
        value.TrimRight();
        target.AddTemplateCell(std::move(cell), value);
        return true;
    }
    CLVDocument& grid = target.Grid();
    CellId id = grid.AddCell(rect);
    // Work goes on through the grid's own cell. If the grid yields none for the new id, the row is
    // skipped and loading continues.
    CCell* cell = grid.GetCell(id);
    if (!cell)
        return true;
    ApplyWords(*cell, f);
    AddLinks(*cell, f);
    SetTemplateValue(grid, id, f);
    return true;
}

// Writes a colour straight into its numbered slot, reference count included. A missing or
// out-of-range number leaves the table unchanged.
bool ReadColorRow(CLVDocument& grid, const char* text)
{
    int32_t slot = -1, references = 0, color = 0;
    PropertyTextReader r(text);
    while (r.Next()) {
        if (r.Is("inum"))
            slot = r.Int();
        else if (r.Is("iref"))
            references = r.Int();
        else if (r.Is("color"))
            color = r.Int();
    }
    slot = BoundedSlot(slot, CLVDocument::kMaxColors);
    if (slot < 0)
        return true;
    grid.m_colors[slot].color = static_cast<COLORREF>(color);
    grid.m_colors[slot].count = references;
    // The count is the highest filled slot plus one, not the number of rows: slot 5 after a count
    // of 3 makes it 6. Rows may thus come in any slot order.
    if (grid.m_colorCount < slot + 1)
        grid.m_colorCount = slot + 1;
    return true;
}

// Fills one font slot. Reports and plain grids differ in three points: whether the version key is
// heeded, what reference count is stored, and whether an unreferenced font is still created.
bool ReadFont(TemplateReadTarget& target, const char* text)
{
    CLVDocument& grid = target.Grid();
    const bool report = target.IsReportView();
    // The version starts at 1, so a row without that key is scaled like a version 1 row.
    int32_t slot = -1, references = 0, version = 1;
    // Zeroing matters for the face name: at most 31 characters are copied into its 32, so the last
    // one stays the terminator.
    LOGFONTA lf{};
    const KeyField<LONG> longs[] = {
        {"lfHeight", &lf.lfHeight},           {"lfWidth", &lf.lfWidth},   {"lfEscapement", &lf.lfEscapement},
        {"lfOrientation", &lf.lfOrientation}, {"lfWeight", &lf.lfWeight},
    };
    const KeyField<BYTE> bytes[] = {
        {"lfItalic", &lf.lfItalic},
        {"lfUnderline", &lf.lfUnderline},
        {"lfStrikeOut", &lf.lfStrikeOut},
        {"lfCharSet", &lf.lfCharSet},
        {"lfOutPrecision", &lf.lfOutPrecision},
        {"lfClipPrecision", &lf.lfClipPrecision},
        {"lfQuality", &lf.lfQuality},
        {"lfPitchAndFamily", &lf.lfPitchAndFamily},
    };
    PropertyTextReader r(text);
    while (r.Next()) {
        if (TakeNumber(r, longs) || TakeNumber(r, bytes))
            continue;
        if (r.Is("inum"))
            slot = r.Int();
        else if (r.Is("iref"))
            references = r.Int();
        else if (r.Is("version") && !report)
            version = r.Int();
        else if (r.Is("lfFaceName"))
            std::strncpy(lf.lfFaceName, r.Value(), 31);
    }
    slot = BoundedSlot(slot, CLVDocument::kMaxFonts);
    if (slot < 0)
        return true;
    // Reports and version 1 rows hold sizes in document units, converted here at the current zoom.
    // For example, height -240 with a zoom value of 96 and 1440 units per inch becomes -16. Other
    // versions are taken as they are.
    if (report || version == 1) {
        const int32_t units = grid.UnitsPerInch();
        lf.lfHeight = MulDiv(lf.lfHeight, grid.m_zoomY, units);
        lf.lfWidth = MulDiv(lf.lfWidth, grid.m_zoomX, units);
    }
    CLVDocument::FontEntry& entry = grid.m_fonts[slot];
    // A slot that is read twice frees its earlier font, and the null below keeps an unreferenced
    // slot from pointing at it.
    delete entry.font;
    entry.font = nullptr;
    // A report starts counting from zero and gets its font in any case; a grid creates the font
    // only when the stored count is not zero.
    entry.count = report ? 0 : references;
    if (report || references != 0) {
        entry.font = new CGFontInfo;
        entry.font->SetLogFont(&lf);
    }
    if (grid.m_fontCount < slot + 1)
        grid.m_fontCount = slot + 1;
    return true;
}

// Fills one image slot from the row's text and, if present, its binary column. The picture bytes
// are separate from the properties, so a slot may have a name and settings but no picture.
bool ReadImageRow(CLVDocument& grid, const char* text, const CBinary* image)
{
    int32_t slot = -1, references = 0, stretch = 0;
    bool fromCell = false;
    CString name;
    PropertyTextReader r(text);
    while (r.Next()) {
        if (r.Is("inum"))
            slot = r.Int();
        else if (r.Is("iref"))
            references = r.Int();
        else if (r.Is("name"))
            name = r.Value();
        else if (r.Is("stretch"))
            stretch = r.Int();
        else if (r.Is("imagefromcell"))
            fromCell = r.Int() != 0;
    }
    slot = BoundedSlot(slot, CLVDocument::kMaxImages);
    if (slot < 0)
        return true;
    LVImage& entry = grid.m_images[slot];
    entry.reference = references;
    entry.name = name;
    // Cleared even when no new data follows, so a picture from an earlier use of the slot cannot
    // remain.
    entry.picture.Clear();
    if (image && !image->IsEmpty())
        entry.picture.SetData(image->GetData(), image->GetLength());
    entry.stretch = stretch;
    entry.pictureFromCell = fromCell;
    return true;
}

// Reads a parameter and its source, including the fixed list of choices. The parameter is appended
// even when its name is blank; ApplyParameterDefaults passes over those.
bool ReadParameter(TemplateReadTarget& target, const char* text)
{
    auto param = std::make_unique<ReportParam>();
    // The list is itself property text stored as a value, so it is set aside and read with a
    // second reader after the outer loop.
    CString list;
    PropertyTextReader r(text);
    while (r.Next()) {
        if (r.Is("param_type"))
            param->paramType = r.Int();
        else if (r.Is("name"))
            param->name = r.Value();
        else if (r.Is("type"))
            param->type = r.Value();
        else if (r.Is("analit"))
            param->analit = r.Value();
        else if (r.Is("initval"))
            param->initval = r.Value();
        else if (r.Is("page"))
            param->page = r.Int();
        else if (r.Is("width"))
            param->width = r.Int();
        else if (r.Is("source_type"))
            param->source.type = r.Int();
        else if (r.Is("source_code"))
            param->source.code = r.Value();
        else if (r.Is("source"))
            list = r.Value();
    }
    // Each pair of items of the list is a code and a name, whatever keys.
    PropertyTextReader items(list);
    while (items.Next()) {
        auto value = std::make_unique<ReportParamValue>();
        value->code = items.Value();
        // With an odd number of items the last code has no partner and keeps a blank name: three
        // items give two values.
        if (items.Next())
            value->name = items.Value();
        param->source.items.push_back(std::move(value));
    }
    target.Template().params.push_back(std::move(param));
    return true;
}

// One row is either the header that opens a data format or a line of an existing one. Keys may
// come in any order, so both sets are collected and the choice is made after the loop.
bool ReadDataFormatRow(ReportTemplate& tmpl, const char* text)
{
    bool header = false;
    int32_t group = -1, groupType = 0;
    CString name;
    auto line = std::make_unique<DataFormatItem>();
    const KeyField<int32_t> ints[] = {
        {"type", &line->kind},
        {"cond_type", &line->condition},
        {"precision", &line->precision},
        {"fore_color", &line->foreColor},
        {"back_color", &line->backColor},
        {"date1", &line->dateParts[0]},
        {"date2", &line->dateParts[1]},
        {"date3", &line->dateParts[2]},
        {"date4", &line->dateParts[3]},
    };
    PropertyTextReader r(text);
    while (r.Next()) {
        if (TakeNumber(r, ints))
            continue;
        // The date separator keys end in their number, which picks the array place: the character
        // at index 6 of "date_d2" is '2', and '2' - '1' gives 1.
        if (r.Is("f_arr"))
            header = r.Int() != 0;
        else if (r.Is("anum"))
            group = r.Int();
        else if (r.Is("name"))
            name = r.Value();
        else if (r.Is("g_type"))
            groupType = r.Int();
        else if (r.Is("cond_number"))
            line->operandNumber = r.Double();
        else if (r.Is("triads"))
            line->grouping = r.Int() != 0;
        else if (r.Is("sign"))
            line->noSign = r.Int() != 0;
        else if (r.Is("comma"))
            line->SetDecimalSeparator(r.Value());
        else if (r.Is("special"))
            line->SetSpecial(r.Value());
        else if (r.Is("text_before"))
            line->SetTextBefore(r.Value());
        else if (r.Is("text_after"))
            line->SetTextAfter(r.Value());
        else if (r.Is("date_d1") || r.Is("date_d2") || r.Is("date_d3"))
            line->dateSeparators[r.Key().GetText()[6] - '1'] = r.Value().GetText()[0];
    }
    if (header) {
        // A header's position in the vector is the number by which its lines refer to it, counted
        // from zero. The line object built alongside is discarded.
        auto format = std::make_unique<ReportDataFormat>();
        format->name = name;
        format->groupType = groupType;
        tmpl.dataFormats.push_back(std::move(format));
        return true;
    }
    if (group < 0 || group >= static_cast<int32_t>(tmpl.dataFormats.size()))
        return true;  // no such group (yet)
    // Kind 4 is folded into kind 3 on loading, so lines read here never carry a 4.
    if (line->kind == 4)
        line->kind = 3;
    // Ownership passes on only if the list accepts the line; if it refuses, the smart pointer
    // still deletes it.
    if (tmpl.dataFormats[static_cast<size_t>(group)]->lines.Add(line.get()))
        line.release();
    return true;
}

// Appends to the same list that InternGroupExpression searches. Duplicates are not looked for
// here, so that search returns the first of them; blank expressions are left out and take up no
// index.
bool ReadGroupingExpression(TemplateReadTarget& target, const char* text)
{
    PropertyTextReader r(text);
    CString expression;
    while (r.Next())
        if (r.Is("expression"))
            expression = r.Value();
    if (!expression.IsBlank()) {
        auto record = std::make_unique<ReportExpression>();
        record->expression = expression;
        target.Template().groupings.push_back(std::move(record));
    }
    return true;
}

// Appends one variable exactly as stored, without testing its name or expression; unlike the
// expression readers it also keeps blank ones.
bool ReadVariable(TemplateReadTarget& target, const char* text)
{
    auto v = std::make_unique<ReportVariable>();
    PropertyTextReader r(text);
    while (r.Next()) {
        if (r.Is("calc"))
            v->calc = r.Int();
        else if (r.Is("group"))
            v->group = r.Int();
        else if (r.Is("initval"))
            v->initval = r.Value();
        else if (r.Is("name"))
            v->name = r.Value();
        else if (r.Is("type"))
            v->type = r.Int();
        else if (r.Is("width"))
            v->width = r.Int();
        else if (r.Is("expression"))
            v->expression = r.Value();
        else if (r.Is("condition"))
            v->condition = r.Value();
    }
    target.Template().variables.push_back(std::move(v));
    return true;
}

bool ReadExpression(TemplateReadTarget& target, const char* text)
{
    PropertyTextReader r(text);
    CString expression;
    while (r.Next())
        if (r.Is("expression"))
            expression = r.Value();
    // Blank expressions are dropped, so positions in the list count only the rows that had text.
    if (!expression.IsBlank())
        target.Template().expressions.push_back(expression);
    return true;
}

// Reads one page break together with the page settings that belong to it, and inserts it into the
// grid's list for both kinds of target.
bool ReadPageBreak(TemplateReadTarget& target, const char* text)
{
    bool vertical = false;
    // Here -1 marks a setting the row does not give; for paper type, sizes, borders and margins it
    // is passed on unchanged.
    int32_t position = 0, paperType = -1, orientation = -1, width = -1, height = -1;
    int32_t borders[4] = {-1, -1, -1, -1}, margins[4] = {-1, -1, -1, -1};
    CString body, condition;
    const KeyField<int32_t> ints[] = {
        {"pagetype", &paperType},     {"orientation", &orientation}, {"sizepagecx", &width},
        {"sizepagecy", &height},      {"leftborder", &borders[0]},   {"rightborder", &borders[1]},
        {"topborder", &borders[2]},   {"bottomborder", &borders[3]}, {"leftMargin", &margins[0]},
        {"rightMargin", &margins[1]}, {"topMargin", &margins[2]},    {"bottomMargin", &margins[3]},
    };
    PropertyTextReader r(text);
    while (r.Next()) {
        if (TakeNumber(r, ints))
            continue;
        if (r.Is("pagebreak")) {
            // The sign carries the direction: '-' (also "-0") horizontal.
            const char* p = r.Value();
            while (*p == ' ' || *p == '\t')
                ++p;
            vertical = *p != '-';
            // The sign has already been used for the direction, so only the distance is kept:
            // "-120" is a horizontal break at 120, "120" a vertical one. Testing the character is
            // what makes "-0" differ from "0".
            position = std::abs(TextToInt(p));
        } else if (r.Is("text")) {
            body = r.Value();
        } else if (r.Is("cond")) {
            condition = r.Value();
        }
    }
    // Orientation is reduced to 0 or 1 here, so a row that does not give it is inserted with 1.
    target.Grid().m_pageBreaks.Insert(vertical, position, paperType, orientation != 0 ? 1 : 0, borders, width, height,
                                      margins, body, condition);
    return true;
}

bool ReadLocalFunction(TemplateReadTarget& target, const char* text)
{
    CString declaration, body, library;
    PropertyTextReader r(text);
    while (r.Next()) {
        if (r.Is("description"))
            declaration = r.Value();
        else if (r.Is("text"))
            body = r.Value();
        else if (r.Is("dllname"))
            library = r.Value();
    }
    // A report takes the function through its own method, while another target just has it added
    // to the template's list.
    if (target.IsReportView())
        target.AddLocalFunction(declaration, body, library);
    else
        target.Template().localFunctions.Add(declaration, body, library);
    return true;
}

// ReadTemplateRows fetches the columns by position, so their order here must stay. Sorting by type
// and then row number keeps equal types together and makes the positions of formats and groupings
// repeatable.
CString TemplateRowsQuery(const char* code)
{
    return CString("SELECT objtype, properties, image_ FROM blankovar_temp_inter WHERE code='") +
           SqlLiteralText(code ? code : "") + "' ORDER BY objtype, rnum";
}

// Reads from the first row to the end. The result of each row is ignored, so an unknown object
// type does not keep the rest of the template from loading.
void ReadTemplateRows(CRecordset& rows, TemplateReadTarget& target)
{
    CString properties;
    CBinary image;
    for (rows.Move(); !rows.IsEOF(); rows.Move()) {
        int32_t objtype = 0;
        // The buffers are shared by all rows, so they are emptied each time; otherwise a column
        // that yields nothing could leave the previous row's content in place.
        properties.Clear();
        image.Clear();
        rows.GetColumnLong(0, objtype);
        rows.GetColumnText(1, properties);
        rows.GetColumnBinary(2, image);
        // The binary column is passed on for image rows only; the other readers do not take it.
        ReadTemplateRow(target, objtype, properties, objtype == kObjImage ? &image : nullptr);
    }
}

// Selects the reader by object type. False comes back for a type not listed, or when adding a
// section reports failure; the other readers return true even for rows they skip.
bool ReadTemplateRow(TemplateReadTarget& target, int32_t objtype, const char* properties, const CBinary* image)
{
    switch (objtype) {
    case kObjProperties: return ReadReportProperties(target, properties);
    case kObjSection: return ReadSection(target, properties);
    case kObjCell: return ReadCell(target, properties);
    case kObjColor: return ReadColorRow(target.Grid(), properties);
    case kObjFont: return ReadFont(target, properties);
    case kObjImage: return ReadImageRow(target.Grid(), properties, image);
    case kObjParameter: return ReadParameter(target, properties);
    case kObjDataFormat: return ReadDataFormatRow(target.Template(), properties);
    case kObjGrouping: return ReadGroupingExpression(target, properties);
    case kObjVariable: return ReadVariable(target, properties);
    case kObjExpression: return ReadExpression(target, properties);
    case kObjPageBreak: return ReadPageBreak(target, properties);
    case kObjLocalFunction: return ReadLocalFunction(target, properties);
    default: return false;
    }
}
