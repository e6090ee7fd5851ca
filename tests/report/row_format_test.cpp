// The stored rows of every object kind: written and read back field by
// field, read from rows typed by hand, and the readers' handling of rows
// they cannot use.
#include <gtest/gtest.h>

#include <string>

#include "core/base/btree.h"
#include "fake_views.h"
#include "report/link_text.h"
#include "report/property_builder.h"
#include "template_fixture.h"
#include "ui/controls/cells/cell.h"

namespace {

// Writes a filled template to a row sink, reads the rows into a second document and compares the
// two. A field that the writer or the reader drops is noticed only when the filled template gives
// it a value other than its default, so a new stored field needs such a value there.
TEST(RowFormat, EveryKindSurvivesAWriteAndARead)
{
    TestTemplateView written;
    FillFixtureTemplate(written);
    MemoryRowSink sink;
    ASSERT_TRUE(WriteTemplateRows(sink, written.TemplateDoc(), written.TemplateDoc().m_template));
    TestTemplateView read;
    // This view is reset but not filled, so whatever matches beyond the defaults has come through
    // the rows.
    read.ResetDocument(true, false);
    sink.ReadInto(read.TemplateDoc());
    ExpectSameTemplate(written, read);
}

// rfind(prefix, 0) can match only at position 0, so these checks mean "starts with". They pin the
// order of the first keys and the blank or missing blank after '=', and leave the later keys free.
// Sections, parameters, data formats and breaks write "key=value", while the checked keys of cells
// and most of those of fonts have a blank.
TEST(RowFormat, KeysOrderAndEncodings)
{
    LVSection section;
    section.size = 1500;
    section.stripHeight = 381;
    section.SetText(SectionText::kName, "Имя");
    // The second argument gives vert=1. The section's size goes out as xy, and its stripHeight as
    // width.
    const std::string text = SectionRowText(section, true);
    EXPECT_EQ(text.rfind("vert=1;\r\nxy=1500;\r\nnewpage=0;\r\nwidth=381;\r\nname=#Имя#;\r\ncond_in=##;\r\n", 0), 0u)
        << text;

    CCell cell;
    // The row holds a corner and a size, not the four edges: 110 - 10 gives width 100 and 70 - 20
    // gives height 50.
    RECT r{10, 20, 110, 70};
    cell.SetRect(&r);
    const std::string cellText = CellRowText(cell);
    EXPECT_EQ(cellText.rfind("left= 10;\r\ntop= 20;\r\nwidth= 100;\r\nheight= 50;\r\nmisc= ", 0), 0u) << cellText;
    EXPECT_EQ(cellText.find("type="), std::string::npos) << "no content, no type and value";

    CGFontInfo font;
    font.Set("Times New Roman", 12, false, false, false, false, 204);
    // The 4 becomes inum and the 1 becomes iref. The height of -423 agrees with 12 points at 2540
    // units to the inch: 12 * 2540 / 72 = 423.3.
    const std::string fontText = FontRowText(4, font, 1, 2540, 120);
    EXPECT_EQ(fontText.rfind("version= 1;\r\ninum= 4;\r\niref= 1;\r\nlfHeight= -423;\r\n", 0), 0u) << fontText;
    EXPECT_NE(fontText.find("lfFaceName=#Times New Roman#;\r\n"), std::string::npos) << fontText;

    ReportParam param;
    const std::string paramText = ParameterRowText(param);
    // The whole text is compared here, so a new, moved or renamed key breaks the test. Empty texts
    // are written as ## and are not left out.
    EXPECT_EQ(paramText, "param_type=0;\r\nname=##;\r\ntype=#Символьный#;\r\nanalit=##;\r\nwidth=-1;\r\ninitval=##;\r\n"
                         "page=0;\r\nsource_type=0;\r\nsource_code=##;\r\n");

    DataFormatItem line;
    line.operandNumber = 1.5;
    ReportDataFormat format;
    const std::string lineText = DataFormatLineText(format, 3, line);
    // A line carries f_arr=0 and the number passed in, and the header of its group carries
    // f_arr=1.
    EXPECT_EQ(lineText.rfind("g_type=0;\r\nf_arr=0;\r\nanum=3;\r\n", 0), 0u) << lineText;
    // Numbers of a condition are written with eight decimals, so 1.5 becomes 1.50000000.
    EXPECT_NE(lineText.find("cond_number=1.50000000;\r\n"), std::string::npos) << lineText;
    EXPECT_NE(lineText.find("date_d1=##;\r\n"), std::string::npos) << lineText;
    EXPECT_NE(DataFormatHeaderText(format, 0).find("f_arr=1;\r\nanum=0;"), std::string::npos);

    LVPageBreak pageBreak;
    pageBreak.vertical = 0;
    // A horizontal break is marked by a minus sign in front of its position. The sign has to be
    // written for 0 too, or the break would read back as a vertical one.
    EXPECT_EQ(PageBreakRowText(pageBreak).rfind("pagebreak=-0;\r\n", 0), 0u);
    pageBreak.vertical = 1;
    pageBreak.position = 700;
    EXPECT_EQ(PageBreakRowText(pageBreak).rfind("pagebreak=700;\r\n", 0), 0u);
}

// Headers and lines share one running number, so the four rows of the filled template are 1 to 4
// with no restart at a new group. Cell rows follow another rule: their number is the id of the
// cell.
TEST(RowFormat, DataFormatRowsCountFromOneOverHeadersAndLines)
{
    TestTemplateView view;
    FillFixtureTemplate(view);
    MemoryRowSink sink;
    ASSERT_TRUE(WriteDataFormatRows(sink, view.TemplateDoc().m_template));
    std::vector<int32_t> numbers;
    for (const auto& row : sink.rows)
        numbers.push_back(row.rnum);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4}));
    MemoryRowSink cells;
    ASSERT_TRUE(WriteCellRows(cells, view.Doc()));
    // Without this check an empty sink would let the loop below pass with nothing tested.
    ASSERT_FALSE(cells.rows.empty());
    for (const auto& row : cells.rows)
        EXPECT_TRUE(view.IsValidCell(row.rnum)) << row.rnum;
}

TEST(RowFormat, LinkItemText)
{
    struct Case {
        CCellExtItem item;
        const char* text;
    };
    CCellExtItem report;
    report.kind = kLinkReport;
    report.text[0] = "Отчёт#2";
    report.text[1] = "код";
    report.text[2] = "p=1";
    report.text[3] = "x > 0";
    // The first character is the kind and the 7 is the length of "Отчёт#2", so the '#' inside that
    // text does not end it. The 3 counts "код" in the same way. The parameters and the condition
    // have no length; they are split at the next '#'.
    EXPECT_EQ(EncodeLinkItem(report), "17#Отчёт#2#3#код#p=1#x > 0");
    // The stored digit is paired with each constant here because rows already stored depend on the
    // digits.
    const int kinds[][2] = {{kLinkReport, '1'}, {kLinkQuery, '0'}, {kLinkLink, '2'}, {kLinkCommand, '3'}};
    for (const auto& k : kinds) {
        report.kind = k[0];
        const std::string text = EncodeLinkItem(report);
        EXPECT_EQ(text[0], k[1]);
        CCellExtItem back;
        // The first text still contains '#', so each kind is read back with a separator inside a
        // counted text.
        DecodeLinkItem(text.c_str(), back);
        EXPECT_EQ(back.kind, k[0]);
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(back.text[i].GetText(), report.text[i].GetText());
    }
    // Parameters with '#' lose their tail to the condition; editors refuse them.
    CCellExtItem cut;
    // Read as kind 2, one character "n", one character "t", then the parameters up to the next
    // '#', which is "a". Everything left, "b#c", is the condition.
    DecodeLinkItem("21#n#1#t#a#b#c", cut);
    EXPECT_EQ(cut.kind, kLinkLink);
    EXPECT_STREQ(cut.text[2].GetText(), "a");
    EXPECT_STREQ(cut.text[3].GetText(), "b#c");
    CString message;
    // Link parameters may contain ';' and '=', but the value of a single parameter may not contain
    // ';' either. The message pointer may be null when only the answer is wanted.
    EXPECT_FALSE(CheckLinkParameters("a#b", &message));
    EXPECT_NE(message.Find("#"), -1);
    EXPECT_TRUE(CheckLinkParameters("a=1;b=2", nullptr));
    EXPECT_FALSE(CheckParamValueText("a;b", &message));
    EXPECT_FALSE(CheckParamValueText("#1", nullptr));
    EXPECT_TRUE(CheckParamValueText("Главный склад", nullptr));
    CCellExtItem empty;
    DecodeLinkItem("", empty);
    // The length 99 reaches past the end of the row, so the text is what is there, "short".
    DecodeLinkItem("199#short", empty);
    EXPECT_STREQ(empty.text[0].GetText(), "short");
}

// Rows as stored by hand: CR LF line ends, blanks after '=', keys in
// another case, unknown keys and numbers with trailing garbage.
TEST(RowFormat, ReadsRowsTypedByHand)
{
    TestTemplateView view;
    view.ResetDocument(true, false);
    // The rows are read in this order, and the order matters for the data formats: the first line
    // stands before its group header and has to be dropped.
    struct Row {
        int32_t objtype;
        const char* text;
    } const rows[] = {
        {kObjProperties, "gridscale=50;\r\nMetric=1;\r\nname=#игнор#;\r\nsaveprint=2;\r\nautoscaleprint=1;\r\n"
                         "text=#A=1\\nB=2\\#;#;\r\nunknown=#x#;\r\n"},
        {kObjSection, "vert=5;\r\nxy= 1000abc;\r\nname=#Колонка#;\r\ntype=1;\r\ninside=7;\r\n"},
        {kObjSection, "vert=0;\r\nxy=600;\r\nname=#Строка#;\r\n"},
        {kObjColor, "inum= 7;\r\niref= 1;\r\ncolor= 255;\r\n"},
        {kObjColor, "inum= 256;\r\niref= 1;\r\ncolor= 1;\r\n"},
        {kObjFont, "version= 1;\r\ninum= 2;\r\niref= 0;\r\nlfHeight= -423;\r\nlfFaceName=#Arial#;\r\n"},
        {kObjFont, "inum= 64;\r\niref= 1;\r\nlfHeight= -423;\r\n"},
        {kObjFont, "version= 2;\r\ninum= 3;\r\niref= 1;\r\nlfHeight= -20;\r\nlfFaceName=#Arial#;\r\n"},
        {kObjCell, "left= -50;\r\ntop= 200;\r\nwidth= 500;\r\nheight= 300;\r\ntype= 5;\r\nvalue= #Истина#;\r\n"},
        {kObjCell, "left= 600;\r\ntop= 200;\r\nwidth= 500;\r\nheight= 300;\r\ntype= 2;\r\nvalue= #   #;\r\n"},
        {kObjCell, "left= 1200;\r\ntop= 200;\r\nwidth= 500;\r\nheight= 300;\r\ntype= 4;\r\nvalue= #2.5#;\r\n"},
        {kObjParameter, "param_type=1;\r\nname=#П#;\r\nsource=#code=1;name=Один;code=2;name=Два;#;\r\n"},
        {kObjDataFormat, "g_type=1;\r\nf_arr=0;\r\nanum=0;\r\ntype=3;\r\n"},
        {kObjDataFormat, "name=#Ф#;\r\ng_type=1;\r\nf_arr=1;\r\nanum=0;\r\n"},
        {kObjDataFormat, "g_type=1;\r\nf_arr=0;\r\nanum=0;\r\ntype=4;\r\ndate_d1=#/#;\r\n"},
        {kObjGrouping, "expression=#  #;\r\n"},
        {kObjExpression, "expression=#a>1#;\r\n"},
        {kObjPageBreak, "pagebreak=0;\r\n"},
        {kObjPageBreak, "pagebreak=-0;\r\n"},
        {kObjPageBreak, "pagebreak= -300;\r\norientation=-1;\r\n"},
        {kObjPageBreak, "pagebreak=200;\r\n"},
    };
    // The results are not checked here, because several rows are there to be ignored. The state of
    // the document afterwards is what counts.
    for (const Row& row : rows)
        ReadTemplateRow(view.TemplateDoc(), row.objtype, row.text, nullptr);
    // Types 4 and 15 have no reader, and the call reports that with false.
    EXPECT_FALSE(ReadTemplateRow(view.TemplateDoc(), 4, "x=1;", nullptr));
    EXPECT_FALSE(ReadTemplateRow(view.TemplateDoc(), 15, "x=1;", nullptr));

    EXPECT_EQ(view.Doc().m_gridStep, 50);
    EXPECT_EQ(view.Doc().m_page.savePrint, 0) << "only 1 is true";
    EXPECT_EQ(view.Doc().m_scaledPrinting, 1);
    // The stored \n becomes CR LF and \# becomes a plain '#'. Only a '#' without a backslash
    // closes the value, so the ';' after the escaped one still belongs to the text.
    EXPECT_STREQ(view.TemplateDoc().m_template.properties.text.GetText(), "A=1\r\nB=2#;");
    EXPECT_TRUE(view.TemplateDoc().m_template.properties.name.IsEmpty());
    // Any vert other than 0 makes a column section, so vert=5 counts as one. In the same way
    // inside=7 is read as 1.
    ASSERT_EQ(view.GetSectionCount(true), 1);
    ASSERT_EQ(view.GetSectionCount(false), 1);
    // The blank before the number is skipped and reading stops at the first letter, so " 1000abc"
    // gives 1000.
    EXPECT_EQ(view.GetSection(true, 0)->size, 1000);
    EXPECT_EQ(view.GetSection(true, 0)->flags[SectionText::kInsideFlag], 1);
    EXPECT_EQ(view.Doc().m_colors[7].color, 255u);
    // The count is the highest used slot plus one, 7 + 1. The row with number 256 is refused; had
    // it been taken, the count would be larger.
    EXPECT_EQ(view.Doc().m_colorCount, 8);
    EXPECT_EQ(view.Doc().m_fonts[2].font, nullptr) << "iref 0 leaves the slot empty";
    ASSERT_NE(view.Doc().m_fonts[3].font, nullptr);
    EXPECT_EQ(view.Doc().m_fonts[3].font->m_logFont.lfHeight, -20) << "other versions are taken as stored";
    // Slot 3 is the last one used. Slot 2 stays empty inside the count, and the row with number 64
    // is refused.
    EXPECT_EQ(view.Doc().m_fontCount, 4);

    std::vector<CellId> cells;
    for (int32_t p = 0; p < view.GetPageCount(); ++p)
        for (int32_t i = 0; i < view.GetPage(p)->m_count; ++i)
            if (!view.GetPage(p)->m_cells[i].IsEmpty())
                cells.push_back(MakeCellId(p, i));
    ASSERT_EQ(cells.size(), 3u);
    // The stored left edge of -50 is moved to 0.
    EXPECT_EQ(view.GetCell(cells[0])->GetLeft(), 0);
    // The stored word "Истина" becomes the integer 1.
    EXPECT_EQ(CellValue(view, cells[0]), (std::pair<int32_t, std::string>{CBTreeNode::kInt, "1"}));
    EXPECT_EQ(CellValue(view, cells[1]).first, 0) << "blank value: no value";
    EXPECT_EQ(CellValue(view, cells[2]).first, CBTreeNode::kDouble);

    ASSERT_EQ(view.TemplateDoc().m_template.params.size(), 1u);
    // The list of values is itself written as code and name pairs inside one value. Two pairs make
    // two items.
    ASSERT_EQ(view.TemplateDoc().m_template.params[0]->source.items.size(), 2u);
    EXPECT_STREQ(view.TemplateDoc().m_template.params[0]->source.items[1]->name.GetText(), "Два");
    ASSERT_EQ(view.TemplateDoc().m_template.dataFormats.size(), 1u);
    ASSERT_EQ(view.TemplateDoc().m_template.dataFormats[0]->lines.GetCount(), 1)
        << "a line before its group is ignored";
    // The stored type 4 is read as kind 3, one less. This is the line that came after the header.
    EXPECT_EQ(view.TemplateDoc().m_template.dataFormats[0]->lines.GetAt(0)->kind, 3);
    EXPECT_EQ(view.TemplateDoc().m_template.dataFormats[0]->lines.GetAt(0)->dateSeparators[0], '/');
    // An expression of blanks only adds no grouping.
    EXPECT_TRUE(view.TemplateDoc().m_template.groupings.empty());
    EXPECT_EQ(view.TemplateDoc().m_template.expressions.size(), 1u);

    // "0" is a vertical break at 0, "-0" a horizontal one.
    ASSERT_EQ(view.Doc().m_pageBreaks.GetCount(), 4);
    // Breaks are counted by direction, so the check does not depend on their order in the list.
    // The row -300 must give a horizontal break at 300, and its orientation of -1 must be read as
    // 1.
    int vertical = 0, horizontal = 0;
    for (int32_t i = 0; i < view.Doc().m_pageBreaks.GetCount(); ++i) {
        const LVPageBreak* b = view.Doc().m_pageBreaks.GetAt(i);
        if (b->vertical)
            vertical += b->position == 0 || b->position == 200;
        else
            horizontal += b->position == 0 || (b->position == 300 && b->orientation == 1);
    }
    EXPECT_EQ(vertical, 2);
    EXPECT_EQ(horizontal, 2);
}

// Escaping turns '#' into \#, CR LF into \n, a tab into \t and a backslash into two, so that no
// character of the text can end the value early. Paired quotes stay as they are.
TEST(RowFormat, EscapedStoredValues)
{
    struct Case {
        const char* text;
        const char* stored;
    } const cases[] = {
        {"it's", "it's'"},
        {"a#b\r\nc\td\\e", "a\\#b\\nc\\td\\\\e"},
        {"'q' \"r\"", "'q' \"r\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeStoredValue(c.text), c.stored) << c.text;
        PropertyTextBuilder b;
        b.Esc("k", c.text);
        // The builder's text goes through the real reader, which proves that the two agree and not
        // only that the escaped form looks right.
        PropertyTextReader r(b.Text().c_str());
        ASSERT_TRUE(r.Next());
        std::string expected = c.text;
        if (std::string(c.text) == "it's")
            expected += "'";  // an unbalanced quote is closed
        EXPECT_EQ(std::string(r.Value().GetText()), expected);
    }
}

}  // namespace
