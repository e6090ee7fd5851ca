/*
 * Builds a richly filled template, compares two views field by field and offers a row sink that
 * works in memory. A test fills one view with FillFixtureTemplate, has it written, reads the rows
 * into a second view and hands both to ExpectSameTemplate. The sink takes the rows as a writer
 * produces them and replays them sorted through ReadTemplateRow. The fixture and the comparison
 * belong together: a value set in the first is tested only if the second looks at it.
 */
#include "template_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/base/btree.h"
#include "core/formats/dataformat.h"
#include "core/text/alloc.h"

// Accepts each row and returns true, so a refused write cannot be played through this sink. A row
// without an image keeps an empty CBinary.
bool MemoryRowSink::Write(const TemplateRow& row)
{
    Row r{row.objtype, row.rnum, row.properties, CBinary()};
    if (row.image)
        r.image.SetData(row.image->GetData(), row.image->GetLength());
    rows.push_back(std::move(r));
    return true;
}

// Sorts pointers, so rows itself stays in the order of writing. The pointers hold only while rows
// is unchanged, so the target must not write to this sink during the read.
void MemoryRowSink::ReadInto(TemplateReadTarget& target)
{
    std::vector<const Row*> order;
    for (const Row& r : rows)
        order.push_back(&r);
    // The sort is stable because objtype and rnum can be equal for two rows, as for a vertical and
    // a horizontal section of the same number; those keep their order of writing. Rows (6,0),
    // (5,1), (5,0) are read as (5,0), (5,1), (6,0).
    std::stable_sort(order.begin(), order.end(), [](const Row* a, const Row* b) {
        return a->objtype != b->objtype ? a->objtype < b->objtype : a->rnum < b->rnum;
    });
    // An image row passes its CBinary even when it is empty; rows of other types pass null.
    for (const Row* r : order)
        ReadTemplateRow(target, r->objtype, r->properties.c_str(), r->objtype == kObjImage ? &r->image : nullptr);
}

// A cell without a value node gives type 0 and empty text. The type is part of the result so that
// a number and a string which print alike still compare as different.
std::pair<int32_t, std::string> CellValue(const CLVDocument& grid, CellId id)
{
    const CBTreeNode* node = grid.GetCellValueNode(id);
    if (!node)
        return {0, ""};
    // The text is copied into out before the buffer goes to MemRealloc with size 0, and the buffer
    // must not be used after that. A null result counts as empty text.
    char* text = FormatTypedValue(node, nullptr, nullptr, nullptr);
    std::string out = text ? text : "";
    if (text)
        MemRealloc(text, 0, false);
    return {TypedValueGetType(node), out};
}

namespace {
// Adds one section with nearly all its fields set. The ASSERT at the end leaves only this helper
// when adding fails; FillFixtureTemplate carries on, with the failure recorded.
void Section(CBlankovarTemplateView& v, bool vertical, int32_t size, int32_t kind, const char* name, const char* extra)
{
    LVSection s;
    // Each text slot gets its own value, such as v1-0 and v1-1, so a slot that is lost or swapped
    // with another shows up in the comparison.
    for (int32_t i = 0; i < LVSection::kTexts; ++i)
        s.SetText(i, (std::string(extra) + "-" + std::to_string(i)).c_str());
    // The name and the condition replace two of the numbered texts, so these calls must come after
    // the loop.
    s.SetText(SectionText::kName, name);
    s.SetText(SectionText::kCondIn, kAwkwardText);
    s.size = size;
    s.stripHeight = 381;
    s.kind = kind;
    s.flags[SectionText::kNewPageFlag] = 1;
    // Vertical sections set this flag and horizontal ones clear it, so both values go through the
    // stored form.
    s.flags[SectionText::kInsideFlag] = vertical;
    s.pageSettings.paperType = 3;
    s.pageSettings.orientation = 1;
    s.pageSettings.paperWidth = 20000;
    s.pageSettings.paperHeight = 30000;
    // The four sides differ (borders 0, 1, 2, 3 and margins 0, 100, 200, 300), so two sides stored
    // in the wrong order do not compare equal.
    for (int i = 0; i < 4; ++i) {
        s.pageSettings.borders[i] = i;
        s.pageSettings.margins[i] = 100 * i;
    }
    s.pageSettings.text = "PB_TEXT='x'";
    s.pageSettings.condition = kAwkwardText;
    ASSERT_TRUE(v.AddSection(s, vertical));
}

// An index of 0xFFFF is reported as a failure to add the cell, but the id is returned even then
// and the caller goes on to use it.
CellId Cell(CBlankovarTemplateView& v, int l, int t, int r, int b)
{
    const CellId id = v.AddCell(RECT{l, t, r, b});
    EXPECT_NE(CellIndex(id), 0xFFFF);
    return id;
}
}  // namespace

// Fills the view in place, starting with ResetDocument so that what the view held before does not
// mix with the fixture. Other tests rely on details here: the painting test needs four sections
// with the first vertical one 3000 units wide, and the storage tests count on exactly two
// expressions. Adding or resizing objects means checking those numbers too.
void FillFixtureTemplate(CBlankovarTemplateView& v)
{
    v.ResetDocument(true, false);
    v.Doc().m_gridStep = 100;
    v.Doc().m_showGrid = 1;
    v.Doc().m_page.orientation = 1;
    v.SetPaperType(2);
    v.Doc().m_page.pagesInPrintJob = 2;
    // Stored rows write a property as expression=#x#; so a # inside a value would end it early if
    // it were written unchanged. The names here and below mix in #, apostrophes and Cyrillic
    // letters for that reason.
    v.Doc().m_templateFile = "шаблон#1.xls";
    v.Doc().m_templateSheet = "Лист 'один'";
    ReportTemplate& t = v.TemplateDoc().m_template;
    t.properties.mainView = "main#view";
    t.properties.connection = "связь 'один'";
    t.properties.text = kAwkwardText;
    t.properties.textExit = "ВЫХОД = 1\r\n";
    // The single opening quote is deliberate: after a load the text is expected as 'unbalanced'
    // with a closing quote, and ExpectSameTemplate allows for exactly that.
    t.properties.interactiveText = "'unbalanced";
    v.Doc().m_scaledPrinting = 1;
    v.Doc().m_printAsPicture = 1;
    v.Doc().m_pagesAcross = 2;
    v.Doc().m_pagesDown = 3;
    v.Doc().m_page.printerPaper = 9;
    v.Doc().m_page.savePrint = 1;
    // Margins run from 1000 to 1003 and borders from 1 to 4, so no two sides are alike.
    for (int i = 0; i < 4; ++i) {
        v.Doc().m_page.margins[i] = 1000 + i;
        v.Doc().m_page.borders[i] = i + 1;
    }

    // Two sections in each direction, with different sizes and kinds. Numbers restart per
    // direction, so a vertical and a horizontal section share the same number and the loader has
    // to tell them apart by something else.
    Section(v, true, 3000, kSectionPlain, "Колонки", "v1");
    Section(v, true, 2000, kSectionSubtotal, "Итог", "v2");
    Section(v, false, 1500, kSectionPageHeader, "Шапка", "h1");
    Section(v, false, 4000, kSectionGroupHeader, "Группа#1", "h2");

    auto* font = new CGFontInfo;
    font->Set("Arial", 12, true, true, false, false, 204);
    // Slot 0 stays as the reset left it and the new font goes into slot 1, so the count of 2
    // covers both. The entry holds the only pointer to the font once this function returns.
    v.Doc().m_fonts[1] = CCListView::FontEntry{font, 2};
    v.Doc().m_fontCount = 2;
    v.Doc().m_colors[1] = CCListView::ColorEntry{RGB(10, 20, 30), 3};
    // This entry has a count of 0 and must still come back, because the comparison covers all
    // slots below m_colorCount.
    v.Doc().m_colors[2] = CCListView::ColorEntry{RGB(255, 0, 255), 0};
    v.Doc().m_colorCount = 3;
    // Images use slots 0 and 3 with a gap between them. The comparison goes slot by slot, so an
    // image that moves to the next free slot fails it.
    v.Doc().m_images[0].name = "лого";
    // The bytes include zeros, so a picture handled as a zero-terminated string would come back
    // shortened.
    const uint8_t bytes[] = {0x28, 0, 0, 0, 0xFF, 0x10, 0x27, 0};
    v.Doc().m_images[0].picture.SetData(bytes, sizeof bytes);
    v.Doc().m_images[0].reference = 1;
    v.Doc().m_images[0].stretch = 2;
    v.Doc().m_images[3].name = "из ячейки";
    // This image has a name but no bytes of its own, and the comparison skips the picture data for
    // it.
    v.Doc().m_images[3].pictureFromCell = 1;

    const CellId text = Cell(v, 100, 100, 1100, 600);
    v.SetCellText(text, kAwkwardText, false);
    v.GetCell(text)->SetFontIndex(1);
    v.GetCell(text)->SetBorderStyle(0, 1);
    // The three items have different kinds, and some of their texts are empty, so the stored form
    // must keep an empty text in its place instead of moving the later ones forward.
    v.GetCell(text)->AddExtItem(0, "Отчёт #2", "0000000007", "a=1", "x > 0");
    v.GetCell(text)->AddExtItem(1, "Запрос", "SELECT '#' FROM t", "", "");
    v.GetCell(text)->AddExtItem(3, "cmd", "RUN()", "p", "");
    v.SetCellIntValue(Cell(v, 1200, 100, 2200, 600), -42, false);
    v.SetCellDoubleValue(Cell(v, 2300, 100, 3300, 600), 3.25, false);
    CDateTime when;
    when.date = MakeDate(2026, 12, 15);
    // Time is in milliseconds since midnight: 7 * 60 + 40 is 460 minutes, times 60 plus 5 is 27605
    // seconds, which gives 27605000 for 07:40:05.
    when.time = ((7 * 60 + 40) * 60 + 5) * 1000;
    v.SetCellDateTimeValue(Cell(v, 100, 700, 1100, 1200), when, false);
    Cell(v, 1200, 700, 2200, 1200);  // no value

    auto param = std::make_unique<ReportParam>();
    param->paramType = kParamList;
    param->name = "Склад";
    param->type = "Числовой/Целый";
    param->initval = "1 + 'a''b'";
    param->page = 1;
    param->width = 120;
    param->source.type = kSourceList;
    // The # here stands inside an SQL literal, so the value has both the property delimiter and
    // apostrophes within one text.
    param->source.code = "SELECT code, name FROM склад WHERE name LIKE '%#%'";
    const char* const values[][2] = {{"1", "Главный"}, {"2", "Второй 'с кавычкой'"}};
    for (const auto& value : values) {
        param->source.items.push_back(std::make_unique<ReportParamValue>());
        param->source.items.back()->code = value[0];
        param->source.items.back()->name = value[1];
    }
    t.params.push_back(std::move(param));
    // This parameter sets only its name, so the constructor's defaults have to survive the round
    // trip as well.
    t.params.push_back(std::make_unique<ReportParam>());
    t.params.back()->name = "Дата";

    auto format = std::make_unique<ReportDataFormat>();
    format->name = "Деньги#";
    format->groupType = 2;
    auto line = new DataFormatItem;
    line->kind = kFormatNumber2;
    line->condition = kCondLess;
    // -0.125 is -1/8 and has an exact binary form, so the comparison can demand equality without a
    // tolerance. Choose another exact fraction if this number is changed.
    line->operandNumber = -0.125;
    line->precision = 2;
    line->grouping = 1;
    line->noSign = 1;
    line->foreColor = 255;
    line->backColor = -1;
    line->SetDecimalSeparator(",");
    line->SetSpecial("#'##0'");
    line->SetTextBefore("(");
    line->SetTextAfter(" руб.)");
    // Only parts 0 and 3 are set. Parts 1 and 2 keep their defaults, which shows whether the
    // position of a part is stored and not just its value.
    line->dateParts[0] = 3;
    line->dateParts[3] = 19;
    line->dateSeparators[0] = '.';
    // The second separator is the property delimiter itself, held as a single character and not as
    // a string.
    line->dateSeparators[1] = '#';
    format->lines.Add(line);
    // A line with nothing but defaults follows the full one, and the next format has no lines at
    // all, so both empty cases are stored.
    format->lines.Add(new DataFormatItem);
    t.dataFormats.push_back(std::move(format));
    t.dataFormats.push_back(std::make_unique<ReportDataFormat>());
    t.dataFormats.back()->name = "Пустой";

    for (const char* e : {"ГРУППА", "UPPER(name) + '#'"}) {
        t.groupings.push_back(std::make_unique<ReportExpression>());
        t.groupings.back()->expression = e;
    }
    auto variable = std::make_unique<ReportVariable>();
    variable->name = "Итого#";
    variable->type = kVarDouble;
    variable->width = 15;
    variable->initval = "0";
    variable->calc = kCalcSum;
    variable->group = kResetSectionEnd;
    variable->expression = "сумма * 'x'";
    variable->condition = kAwkwardText;
    t.variables.push_back(std::move(variable));
    t.expressions.push_back("a > 1");
    t.expressions.push_back(kAwkwardText);

    // Breaks with border and margin arrays stand beside breaks that pass null for them, so given
    // and absent settings are both stored. The calls mix directions and positions; the comparison
    // goes by list index, so loading must end in the same list order as these insertions.
    const int32_t borders[4] = {1, 2, 3, 4}, margins[4] = {5, 6, 7, 8};
    v.Doc().m_pageBreaks.Insert(true, 0, 2, 1, borders, 21000, 29700, margins, "PB()", "c#1");
    v.Doc().m_pageBreaks.Insert(false, 0, -1, 0, nullptr, -1, -1, nullptr, "", "");
    v.Doc().m_pageBreaks.Insert(false, 5000, 4, 0, borders, -1, -1, margins, kAwkwardText, "");
    v.Doc().m_pageBreaks.Insert(true, 3000, -1, 1, nullptr, -1, -1, nullptr, "", "");

    // One function has a body and no library, the other a library and no body; the empty member of
    // each must come back empty.
    t.localFunctions.Add("ДВАЖДЫ(x)", "RETURN x * 2 // '#'", "");
    t.localFunctions.Add("EXT(a, b)", "", "libext.so");
}

namespace {
// Turns a null string into "", so a text slot that was never set equals one that was loaded as
// empty.
std::string Text(const CString* s)
{
    return s ? s->GetText() : "";
}
}  // namespace

// The arguments are not interchangeable: a is the view that was written and b the one that was
// loaded, and the interactive text may gain a quote on the way. EXPECT lines let the rest of the
// comparison run, while ASSERT lines guard sizes and pointers that the code after them relies on
// and end the comparison at once.
void ExpectSameTemplate(CBlankovarTemplateView& a, CBlankovarTemplateView& b)
{
    EXPECT_EQ(a.Doc().m_gridStep, b.Doc().m_gridStep);
    EXPECT_EQ(a.Doc().m_showGrid, b.Doc().m_showGrid);
    EXPECT_EQ(a.Doc().m_metric, b.Doc().m_metric);
    EXPECT_EQ(a.Doc().m_page.orientation, b.Doc().m_page.orientation);
    EXPECT_EQ(a.Doc().m_page.paperType, b.Doc().m_page.paperType);
    EXPECT_EQ(a.Doc().m_page.paperWidth, b.Doc().m_page.paperWidth);
    EXPECT_EQ(a.Doc().m_page.paperHeight, b.Doc().m_page.paperHeight);
    EXPECT_EQ(a.Doc().m_page.pagesInPrintJob, b.Doc().m_page.pagesInPrintJob);
    EXPECT_EQ(a.Doc().m_page.printerPaper, b.Doc().m_page.printerPaper);
    EXPECT_EQ(a.Doc().m_page.savePrint, b.Doc().m_page.savePrint);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.Doc().m_page.margins[i], b.Doc().m_page.margins[i]) << i;
        EXPECT_EQ(a.Doc().m_page.borders[i], b.Doc().m_page.borders[i]) << i;
    }
    EXPECT_EQ(a.Doc().m_scaledPrinting, b.Doc().m_scaledPrinting);
    EXPECT_EQ(a.Doc().m_printAsPicture, b.Doc().m_printAsPicture);
    EXPECT_EQ(a.Doc().m_pagesAcross, b.Doc().m_pagesAcross);
    EXPECT_EQ(a.Doc().m_pagesDown, b.Doc().m_pagesDown);
    EXPECT_STREQ(a.Doc().m_templateFile.GetText(), b.Doc().m_templateFile.GetText());
    EXPECT_STREQ(a.Doc().m_templateSheet.GetText(), b.Doc().m_templateSheet.GetText());
    const ReportProperties &pa = a.TemplateDoc().m_template.properties, &pb = b.TemplateDoc().m_template.properties;
    EXPECT_STREQ(pa.mainView.GetText(), pb.mainView.GetText());
    EXPECT_STREQ(pa.connection.GetText(), pb.connection.GetText());
    EXPECT_STREQ(pa.text.GetText(), pb.text.GetText());
    EXPECT_STREQ(pa.textExit.GetText(), pb.textExit.GetText());
    // An unbalanced quote comes back closed.
    EXPECT_EQ(std::string(pa.interactiveText.GetText()) + (pa.interactiveText.Find("'") >= 0 ? "'" : ""),
              pb.interactiveText.GetText());

    for (bool vertical : {true, false}) {
        // The loop below uses the count of a to index into b, so a difference must stop here.
        ASSERT_EQ(a.GetSectionCount(vertical), b.GetSectionCount(vertical));
        for (int32_t i = 0; i < a.GetSectionCount(vertical); ++i) {
            const LVSection &x = *a.GetSection(vertical, i), &y = *b.GetSection(vertical, i);
            SCOPED_TRACE(std::string("section ") + std::to_string(i) + (vertical ? " v" : " h"));
            EXPECT_EQ(x.size, y.size);
            EXPECT_EQ(x.stripHeight, y.stripHeight);
            EXPECT_EQ(x.kind, y.kind);
            EXPECT_EQ(x.flags[0], y.flags[0]);
            EXPECT_EQ(x.flags[1], y.flags[1]);
            for (int32_t k = 0; k < LVSection::kTexts; ++k)
                EXPECT_EQ(Text(x.Text(k)), Text(y.Text(k))) << k;
            EXPECT_EQ(x.pageSettings.paperType, y.pageSettings.paperType);
            EXPECT_EQ(x.pageSettings.orientation, y.pageSettings.orientation);
            EXPECT_EQ(x.pageSettings.paperWidth, y.pageSettings.paperWidth);
            EXPECT_EQ(x.pageSettings.paperHeight, y.pageSettings.paperHeight);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(x.pageSettings.borders[k], y.pageSettings.borders[k]);
                EXPECT_EQ(x.pageSettings.margins[k], y.pageSettings.margins[k]);
            }
            EXPECT_STREQ(x.pageSettings.text.GetText(), y.pageSettings.text.GetText());
            EXPECT_STREQ(x.pageSettings.condition.GetText(), y.pageSettings.condition.GetText());
        }
    }

    EXPECT_EQ(a.Doc().m_fontCount, b.Doc().m_fontCount);
    // Fonts are compared from slot 1, unlike the colours below, which start at 0.
    for (int32_t i = 1; i < a.Doc().m_fontCount; ++i) {
        // Both fonts must be present or both absent. A slot empty in both views passes, and the
        // continue keeps the null pointers from being followed.
        ASSERT_EQ(a.Doc().m_fonts[i].font != nullptr, b.Doc().m_fonts[i].font != nullptr) << i;
        EXPECT_EQ(a.Doc().m_fonts[i].count, b.Doc().m_fonts[i].count);
        if (!a.Doc().m_fonts[i].font)
            continue;
        const LOGFONTA &x = a.Doc().m_fonts[i].font->m_logFont, &y = b.Doc().m_fonts[i].font->m_logFont;
        EXPECT_EQ(x.lfHeight, y.lfHeight);
        EXPECT_EQ(x.lfWidth, y.lfWidth);
        EXPECT_EQ(x.lfWeight, y.lfWeight);
        EXPECT_EQ(x.lfItalic, y.lfItalic);
        EXPECT_EQ(x.lfCharSet, y.lfCharSet);
        EXPECT_STREQ(x.lfFaceName, y.lfFaceName);
    }
    EXPECT_EQ(a.Doc().m_colorCount, b.Doc().m_colorCount);
    for (int32_t i = 0; i < a.Doc().m_colorCount; ++i) {
        EXPECT_EQ(a.Doc().m_colors[i].color, b.Doc().m_colors[i].color) << i;
        EXPECT_EQ(a.Doc().m_colors[i].count, b.Doc().m_colors[i].count) << i;
    }
    for (int32_t i = 0; i < CCListView::kMaxImages; ++i) {
        const LVImage &x = a.Doc().m_images[i], &y = b.Doc().m_images[i];
        SCOPED_TRACE("image " + std::to_string(i));
        EXPECT_STREQ(x.name.GetText(), y.name.GetText());
        EXPECT_EQ(x.reference, y.reference);
        EXPECT_EQ(x.stretch, y.stretch);
        EXPECT_EQ(x.pictureFromCell, y.pictureFromCell);
        if (!x.pictureFromCell) {
            // The lengths must agree first, since memcmp reads the length of x from both buffers.
            ASSERT_EQ(x.picture.GetLength(), y.picture.GetLength());
            EXPECT_EQ(0, std::memcmp(x.picture.GetData(), y.picture.GetData(), x.picture.GetLength()));
        }
    }

    // Cells are paired by their order among the non-empty ones and not by id. If a holds cells at
    // indexes 0 and 2 and b holds them at 0 and 1, the second pair is 2 with 1. Loading may
    // therefore close gaps, but it may not change the order of the cells.
    std::vector<CellId> ca, cb;
    for (CCListView* view : {static_cast<CCListView*>(&a), static_cast<CCListView*>(&b)})
        for (int32_t p = 0; p < view->GetPageCount(); ++p)
            for (int32_t i = 0; i < view->GetPage(p)->m_count; ++i)
                if (!view->GetPage(p)->m_cells[i].IsEmpty())
                    (view == &a ? ca : cb).push_back(MakeCellId(p, i));
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t i = 0; i < ca.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        const CCell &x = *a.GetCell(ca[i]), &y = *b.GetCell(cb[i]);
        EXPECT_EQ(x.GetLeft(), y.GetLeft());
        EXPECT_EQ(x.GetTop(), y.GetTop());
        EXPECT_EQ(x.GetWidth(), y.GetWidth());
        EXPECT_EQ(x.GetHeight(), y.GetHeight());
        // The lowest bit of m_format is masked out on both sides, so 4 and 5 count as equal; a
        // difference in another bit is a failure.
        EXPECT_EQ(x.m_format & ~1u, y.m_format & ~1u);
        EXPECT_EQ(x.m_colorsA, y.m_colorsA);
        EXPECT_EQ(x.m_colorsB, y.m_colorsB);
        EXPECT_EQ(x.m_flags, y.m_flags);
        // Values are compared as type and formatted text, so a date and a number go through the
        // same check.
        EXPECT_EQ(CellValue(a, ca[i]), CellValue(b, cb[i]));
        const CCellExtList *lx = x.GetExtList(), *ly = y.GetExtList();
        // A missing list equals an empty one. The loop after it tests lx first, because both lists
        // may be null when the counts agree at 0.
        ASSERT_EQ(lx ? lx->GetCount() : 0, ly ? ly->GetCount() : 0);
        for (int32_t k = 0; lx && k < lx->GetCount(); ++k) {
            EXPECT_EQ(lx->GetAt(k)->kind, ly->GetAt(k)->kind);
            for (int j = 0; j < 4; ++j)
                EXPECT_STREQ(lx->GetAt(k)->text[j].GetText(), ly->GetAt(k)->text[j].GetText()) << k << "," << j;
        }
    }

    const ReportTemplate &ta = a.TemplateDoc().m_template, &tb = b.TemplateDoc().m_template;
    ASSERT_EQ(ta.params.size(), tb.params.size());
    for (size_t i = 0; i < ta.params.size(); ++i) {
        const ReportParam &x = *ta.params[i], &y = *tb.params[i];
        EXPECT_EQ(x.paramType, y.paramType);
        EXPECT_STREQ(x.name.GetText(), y.name.GetText());
        EXPECT_STREQ(x.type.GetText(), y.type.GetText());
        EXPECT_STREQ(x.initval.GetText(), y.initval.GetText());
        EXPECT_EQ(x.page, y.page);
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.source.type, y.source.type);
        EXPECT_STREQ(x.source.code.GetText(), y.source.code.GetText());
        ASSERT_EQ(x.source.items.size(), y.source.items.size());
        for (size_t k = 0; k < x.source.items.size(); ++k) {
            EXPECT_STREQ(x.source.items[k]->code.GetText(), y.source.items[k]->code.GetText());
            EXPECT_STREQ(x.source.items[k]->name.GetText(), y.source.items[k]->name.GetText());
        }
    }
    ASSERT_EQ(ta.dataFormats.size(), tb.dataFormats.size());
    for (size_t i = 0; i < ta.dataFormats.size(); ++i) {
        const ReportDataFormat &x = *ta.dataFormats[i], &y = *tb.dataFormats[i];
        EXPECT_STREQ(x.name.GetText(), y.name.GetText());
        EXPECT_EQ(x.groupType, y.groupType);
        ASSERT_EQ(x.lines.GetCount(), y.lines.GetCount());
        for (int k = 0; k < x.lines.GetCount(); ++k) {
            const DataFormatItem &l = *x.lines.GetAt(k), &m = *y.lines.GetAt(k);
            EXPECT_EQ(l.kind, m.kind);
            EXPECT_EQ(l.condition, m.condition);
            EXPECT_EQ(l.operandNumber, m.operandNumber);
            EXPECT_EQ(l.precision, m.precision);
            EXPECT_EQ(l.grouping, m.grouping);
            EXPECT_EQ(l.noSign, m.noSign);
            EXPECT_EQ(l.foreColor, m.foreColor);
            EXPECT_EQ(l.backColor, m.backColor);
            // These members are plain pointers that may be null, and null is taken to equal an
            // empty text.
            auto s = [](const char* p) { return std::string(p ? p : ""); };
            EXPECT_EQ(s(l.decimalSeparator), s(m.decimalSeparator));
            EXPECT_EQ(s(l.special), s(m.special));
            EXPECT_EQ(s(l.textBefore), s(m.textBefore));
            EXPECT_EQ(s(l.textAfter), s(m.textAfter));
            for (int d = 0; d < 4; ++d)
                EXPECT_EQ(l.dateParts[d], m.dateParts[d]);
            for (int d = 0; d < 3; ++d)
                EXPECT_EQ(l.dateSeparators[d], m.dateSeparators[d]);
        }
    }
    ASSERT_EQ(ta.groupings.size(), tb.groupings.size());
    for (size_t i = 0; i < ta.groupings.size(); ++i)
        EXPECT_STREQ(ta.groupings[i]->expression.GetText(), tb.groupings[i]->expression.GetText());
    ASSERT_EQ(ta.variables.size(), tb.variables.size());
    for (size_t i = 0; i < ta.variables.size(); ++i) {
        const ReportVariable &x = *ta.variables[i], &y = *tb.variables[i];
        EXPECT_STREQ(x.name.GetText(), y.name.GetText());
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.width, y.width);
        EXPECT_STREQ(x.initval.GetText(), y.initval.GetText());
        EXPECT_EQ(x.calc, y.calc);
        EXPECT_EQ(x.group, y.group);
        EXPECT_STREQ(x.expression.GetText(), y.expression.GetText());
        EXPECT_STREQ(x.condition.GetText(), y.condition.GetText());
    }
    ASSERT_EQ(ta.expressions.size(), tb.expressions.size());
    for (size_t i = 0; i < ta.expressions.size(); ++i)
        EXPECT_STREQ(ta.expressions[i].GetText(), tb.expressions[i].GetText());
    ASSERT_EQ(a.Doc().m_pageBreaks.GetCount(), b.Doc().m_pageBreaks.GetCount());
    for (int32_t i = 0; i < a.Doc().m_pageBreaks.GetCount(); ++i) {
        const LVPageBreak &x = *a.Doc().m_pageBreaks.GetAt(i), &y = *b.Doc().m_pageBreaks.GetAt(i);
        SCOPED_TRACE("page break " + std::to_string(i));
        EXPECT_EQ(x.vertical, y.vertical);
        EXPECT_EQ(x.position, y.position);
        EXPECT_EQ(x.paperType, y.paperType);
        // Only zero against non-zero matters for the orientation of a break; 1 and 2 would count
        // as equal here.
        EXPECT_EQ(x.orientation != 0, y.orientation != 0);
        EXPECT_EQ(x.paperWidth, y.paperWidth);
        EXPECT_EQ(x.paperHeight, y.paperHeight);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(x.borders[k], y.borders[k]);
            EXPECT_EQ(x.margins[k], y.margins[k]);
        }
        EXPECT_STREQ(x.text.GetText(), y.text.GetText());
        EXPECT_STREQ(x.condition.GetText(), y.condition.GetText());
    }
    // GetAt returns null past the end of the list, so the counts must match before the elements
    // are read.
    ASSERT_EQ(ta.localFunctions.GetCount(), tb.localFunctions.GetCount());
    for (int32_t i = 0; i < ta.localFunctions.GetCount(); ++i) {
        EXPECT_STREQ(ta.localFunctions.GetAt(i)->m_declaration.GetText(),
                     tb.localFunctions.GetAt(i)->m_declaration.GetText());
        EXPECT_STREQ(ta.localFunctions.GetAt(i)->m_body.GetText(), tb.localFunctions.GetAt(i)->m_body.GetText());
        EXPECT_STREQ(ta.localFunctions.GetAt(i)->m_library.GetText(), tb.localFunctions.GetAt(i)->m_library.GetText());
    }
}
