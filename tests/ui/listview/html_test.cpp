// Table layout (band cutting, uniform rows) and the HTML writer: spans,
// number attributes, styles, escaping, and a structure check by Python's
// html.parser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/formats/dataformat.h"
#include "fakeview.h"
#include "platform/kernel/msgbox.h"
#include "support/test_server.h"
#include "ui/listview/htmlwriter.h"

namespace {

// Checks how cell edges are cut into bands and how the writer turns a grid into an HTML table.
// Bands prints a band list as half-open ranges, so one string comparison covers order, starts and
// lengths; Html runs the writer on an HtmlView, whose document supplies the test's formats and
// whose answer to the large report question is a field. The tests fill a grid by document
// coordinates, then look for exact fragments of the page, so a change in attribute order or
// spacing in the writer fails them.
std::string Bands(const LVBandList& list)
{
    std::string s;
    for (const LVBand& b : list.bands)
        s += "[" + std::to_string(b.start) + "," + std::to_string(b.start + b.length) + ")";
    return s;
}

// A document whose data format 1 is the test's own.
struct FormatDocument : CLVDocument {
    DataFormatList formats;
    void* GetDataFormat(int32_t n) override { return n == 1 ? &formats : nullptr; }
};

// Counts the large report question and answers it from a field. With IDNO as the default, a test
// that does not care about the question gets the exact layout.
struct HtmlView : FakeView {
    HtmlView() : FakeView(std::make_unique<FormatDocument>()) {}
    int answer = IDNO;
    int asked = 0;
    // The downcast holds because the constructor gave the base a FormatDocument, and the base is
    // built before this reference is bound. Replacing the view's document would leave it dangling.
    DataFormatList& formats = static_cast<FormatDocument&>(Doc()).formats;
    int AskLargeExport() override
    {
        ++asked;
        return answer;
    }
};

std::string Html(HtmlView& v, bool selection = false)
{
    std::string out;
    // The success result is dropped here; a test that needs it calls WriteHtml itself.
    v.WriteHtml(out, selection, nullptr);
    return out;
}

}  // namespace

TEST(ListViewLayout, ExactCutting)
{
    // Each pair is a start and a length. In the first case 50 splits [0,100) and the end, 150,
    // extends the list by [100,150). A first cut at 300 also creates the band [0,300) before it,
    // so the bands start at 0 without gaps. Zero and negative lengths add nothing.
    struct Case {
        std::vector<std::pair<int, int>> cuts;
        const char* bands;
    } cases[] = {
        {{{0, 100}, {50, 100}}, "[0,50)[50,100)[100,150)"},
        {{{300, 50}}, "[0,300)[300,350)"},
        {{{0, 100}, {0, 200}}, "[0,100)[100,200)"},
        {{{100, 100}, {150, 10}}, "[0,100)[100,150)[150,160)[160,200)"},
        {{{0, 0}, {10, -5}}, ""},
    };
    for (const Case& c : cases) {
        LVBandList list;
        for (auto [a, b] : c.cuts)
            list.SplitAt(a, b);
        EXPECT_EQ(Bands(list), c.bands);
    }
    LVBandList list;
    list.SplitAt(0, 100);
    EXPECT_EQ(list.Find(99), 0);
    EXPECT_EQ(list.Find(100), 1);  // at or past the end: the count
    // A zero operand gives back the other one, so an edge at 0 does not shrink a common step.
    EXPECT_EQ(Gcd(0, 300), 300);
    EXPECT_EQ(Gcd(300, 200), 100);
}

TEST(ListViewLayout, RowsKeepCellsByLeftEdge)
{
    FakeView v;
    v.Doc().m_gridStep = 0;
    const CellId a = v.Add(500, 100, 600, 200), b = v.Add(100, 150, 200, 160), c = v.Add(500, 100, 550, 150);
    LVBandList rows;
    ASSERT_TRUE(v.BuildRowLayout(rows, false, 0, false));
    // The cuts are the tops and bottoms 100, 150, 160 and 200. The empty strip above the cells is
    // band 0, so the cells starting at 100 are found in band 1.
    EXPECT_EQ(Bands(rows), "[0,100)[100,150)[150,160)[160,200)");
    ASSERT_EQ(rows.bands[1].cells.size(), 2u);
    EXPECT_EQ(rows.bands[1].cells[0], v.GetCell(a));  // equal left edges keep their order
    EXPECT_EQ(rows.bands[1].cells[1], v.GetCell(c));
    EXPECT_EQ(rows.bands[2].cells[0], v.GetCell(b));
}

TEST(ListViewLayout, UniformRows)
{
    FakeView v;
    v.Add(0, 0, 100, 300);
    v.Add(0, 300, 100, 600);
    LVBandList rows;
    ASSERT_TRUE(v.BuildRowLayout(rows, false, 0, true));
    EXPECT_EQ(rows.step, 300);
    // The uniform layout has one more step after the last bottom: cells ending at 600 with step
    // 300 give three bands, not two.
    EXPECT_EQ(Bands(rows), "[0,300)[300,600)[600,900)");
    v.Add(0, 700, 100, 750);  // step 100 is not refined further
    ASSERT_TRUE(v.BuildRowLayout(rows, false, 0, true));
    EXPECT_EQ(rows.step, 100);
    // With equal bands the index is the position divided by the step: 700 / 100 = 7.
    EXPECT_EQ(rows.Find(700), 7);
    // Every cell at the origin with no height: one band, no division by zero.
    FakeView flat;
    flat.Doc().m_gridStep = 0;
    flat.Add(0, 0, 100, 0);
    ASSERT_TRUE(flat.BuildRowLayout(rows, false, 0, true));
    EXPECT_EQ(rows.GetCount(), 1);
    EXPECT_EQ(rows.bands[0].cells.size(), 1u);
}

TEST(ListViewHtml, OneSelectedCellGivesOneColumnTable)
{
    HtmlView v;
    const CellId id = v.Add(5000, 7000, 6000, 7500);
    v.SetCellText(id, "A", false);
    v.SelectCell(id, false, true);
    const std::string html = Html(v, true);
    EXPECT_EQ(html.find("<html"), std::string::npos);
    // Just the cell's own width of 1000 counts, not its left edge at 5000: 1000 * 120 / 2540 is
    // 47.24, so 47. The same number is expected for the table and its single column.
    const int32_t w = MulDiv(1000, 120, 2540);
    EXPECT_NE(html.find("<table border=0 cellpadding=0 cellspacing=0 width=" + std::to_string(w) +
                        " cols=1>\r\n"
                        "<col width=" +
                        std::to_string(w) + ">\r\n<tr height="),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td colspan=1 style=\"border-left:none#000000;"), std::string::npos) << html;
    EXPECT_NE(html.find("\" x:str=\"A\">A</td>\r\n\r\n</tr>\r\n</table>\r\n</body></html>\r\n"), std::string::npos)
        << html;
}

TEST(ListViewHtml, PageHeadAndEscapedText)
{
    HtmlView v;
    v.Doc().m_documentName = "Отчет <b>&";
    const CellId a = v.Add(0, 0, 1000, 500), b = v.Add(1000, 0, 2000, 500), c = v.Add(2000, 0, 3000, 500);
    v.SetCellText(a, "<script>alert(1)</script> & \"q\"", false);
    v.SetCellText(b, "{\\forecolor=255\\}Total", false);
    v.SetCellText(c, "", false);
    const std::string html = Html(v);
    // Searching backwards from position 0 can match at the very start alone, so this tests a
    // prefix: nothing may come before the page head.
    EXPECT_EQ(html.rfind("<html\r\nxmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head>\r\n<title>\r\n"
                         "Отчет &lt;b&gt;&amp;\r\n</title>\r\n<meta http-equiv=\"Content-Type\" "
                         "content=\"text/html; charset=windows-1251\">\r\n</head>\r\n<body>\r\n",
                         0),
              0u)
        << html;
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("x:str=\"&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;\">"
                        "&lt;script&gt;alert(1)&lt;/script&gt; &amp; q</td>"),
              std::string::npos)
        << html;
    // The markup run is gone from both the attribute and the visible text, leaving the plain word.
    EXPECT_NE(html.find("x:str=\"Total\">Total</td>"), std::string::npos) << html;
    // An empty text still gets a filler, so its table cell has content.
    EXPECT_NE(html.find(">&nbsp</td>"), std::string::npos);
    // Style 0 draws no line but still prints the colour. RGB keeps red in the lowest byte, while
    // the output puts red first, as the next case shows.
    EXPECT_EQ(FormatCssBorder(RGB(255, 255, 255), 0), "none#FFFFFF");
    EXPECT_EQ(FormatCssBorder(RGB(0x12, 0x34, 0x56), 3), "1.5pt solid #123456");
    EXPECT_EQ(StripCellMarkup("a{\\b\\}c{\\d\\}e"), "ace");
}

TEST(ListViewHtml, NumbersDatesStylesAndSpans)
{
    HtmlView v;
    auto* zero = new DataFormatItem;
    zero->precision = 0;
    auto* three = new DataFormatItem;
    three->precision = 3;
    v.formats.Add(zero);
    v.formats.Add(three);
    const CellId n = v.Add(0, 0, 1000, 500), d = v.Add(1000, 0, 2000, 500), f = v.Add(2000, 0, 3000, 500);
    const CellId plain = v.Add(3000, 0, 4000, 500);
    // Its height of 1500 crosses the cuts that the two cells below make at 500 and 1000, hence the
    // three rows.
    v.Add(4000, 0, 5000, 1500);  // spans three rows
    v.Add(0, 500, 1000, 1000);
    v.Add(0, 1000, 1000, 1500);
    v.SetCellIntValue(n, 42, false);
    CDateTime march;
    // The date is packed as year, month and day from the high bits down. It is written as a
    // spreadsheet serial number, which counts a 29 February 1900: 31 + 29 + 1 = 61.
    march.date = (1900u << 16) | (3u << 8) | 1u;
    v.SetCellDateTimeValue(d, march, false);
    v.SetCellDoubleValue(f, 2.5, false);
    // Index 1 is the second format added, the one with precision 3, so 2.5 is expected with three
    // decimals; the cell without a format index is expected with two.
    v.SetCellFormatIndex(f, 1);
    v.SetCellDoubleValue(plain, 1.25, false);
    v.SetCellColor(n, 4, RGB(1, 2, 3));
    v.SetCellBorderStyle(n, 0, 2);
    CGFontInfo bold;
    bold.Set("Arial", 12, true, true, false, false, -1);
    v.SetCellFont(d, bold);
    const std::string html = Html(v);
    EXPECT_NE(html.find(";mso-number-format:'#0'\" x:num=\"42\">"), std::string::npos) << html;
    EXPECT_NE(html.find(";mso-number-format:'dd.mm.yy'\" x:num=\"61\">"), std::string::npos) << html;
    EXPECT_NE(html.find(";mso-number-format:'#0.000'\" x:num=\"2.50000000\">"), std::string::npos) << html;
    EXPECT_NE(html.find(";mso-number-format:'#0.00'\" x:num=\"1.25000000\">"), std::string::npos) << html;
    EXPECT_NE(html.find("border-left:1pt solid #000000"), std::string::npos);
    EXPECT_NE(html.find(";background:#010203"), std::string::npos);
    EXPECT_NE(html.find(";background:#FFFFFF"), std::string::npos);
    EXPECT_NE(html.find(";font-family:'Arial';font-size:12pt;font-weight:700;font-style:italic;text-decoration:none"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(" rowspan=3 "), std::string::npos);
    // Rows 2 and 3: the first column's cell, then nothing up to the spanning
    // cell's column, which is covered: no gap cell after it.
    const size_t row2 = html.find("<tr height=", html.find("rowspan=3"));
    const size_t row2End = html.find("</tr>", row2);
    const std::string second = html.substr(row2, row2End - row2);
    // The row has one cell in column 1 and the spanning cell covers column 5, so the gap is
    // columns 2 to 4.
    EXPECT_NE(second.find("<td colspan=3>&nbsp</td>"), std::string::npos) << second;
    EXPECT_EQ(second.find("<td colspan=4>"), std::string::npos) << second;

    // The structure parses as one table of 3 rows with 5 columns each.
    const char* root = std::getenv("TMPDIR");
    const std::string path = std::string(root ? root : "/tmp") + "/listview_" + std::to_string(getpid()) + ".html";
    // The temporary stream closes at the end of the statement, so the page is completely on disk
    // before Python opens it. The process id in the name keeps parallel runs apart.
    std::ofstream(path, std::ios::binary) << html;
    // Adds up the colspans of each row, counting a cell without one as 1; columns covered by a
    // rowspan from above are not counted.
    const std::string script = "import html.parser,sys\n"
                               "class P(html.parser.HTMLParser):\n"
                               "  def __init__(s): super().__init__(); s.rows=[]; s.tables=0\n"
                               "  def handle_starttag(s,t,a):\n"
                               "    a=dict(a)\n"
                               "    if t=='table': s.tables+=1\n"
                               "    if t=='tr': s.rows.append(0)\n"
                               "    if t=='td': s.rows[-1]+=int(a.get('colspan') or 1)\n"
                               "p=P(); p.feed(open(sys.argv[1],encoding='cp1251').read()); print(p.tables, p.rows)\n";
    const std::string scriptPath = path + ".py";
    std::ofstream(scriptPath) << script;
    const std::string command = "/usr/bin/python3 " + scriptPath + " " + path;
    const std::string result = testsupport::CommandOutput(command);
    // The spanning cell covers the fifth column of rows 2 and 3.
    EXPECT_EQ(result, "1 [5, 4, 4]\n");
    std::remove(path.c_str());
    std::remove(scriptPath.c_str());
}

TEST(ListViewHtml, LargeReportQuestion)
{
    HtmlView v;
    v.Doc().m_gridStep = 0;
    // Ten cells to a row, touching each other, so the last of the 10001 stands alone in row 1001.
    for (int i = 0; i < 10001; ++i)
        v.Add((i % 10) * 1000, (i / 10) * 500, (i % 10) * 1000 + 1000, (i / 10) * 500 + 500);
    v.answer = IDCANCEL;
    std::string out = "old";
    EXPECT_FALSE(v.WriteHtml(out, false, nullptr));
    // Cancelling also empties the output, so no earlier text can pass for a page.
    EXPECT_TRUE(out.empty());
    v.answer = IDYES;
    bool uniform = false;
    EXPECT_TRUE(v.WriteHtml(out, false, nullptr, &uniform));
    // Answering yes selects the uniform layout, reported through the optional last argument.
    EXPECT_TRUE(uniform);
    EXPECT_EQ(v.asked, 2);
    // A plain FakeView is needed here: HtmlView replaces AskLargeExport, so the base class's check
    // of m_noPrompts would not run.
    FakeView quiet;  // no prompts: the exact layout without asking
    quiet.Doc().m_noPrompts = 1;
    EXPECT_EQ(quiet.AskLargeExport(), IDNO);
}
