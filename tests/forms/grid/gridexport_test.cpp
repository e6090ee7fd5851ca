// The grid's data going out, read back by independent readers: the
// tab-separated text by python's csv, the clipboard HTML's offsets and the
// table by html.parser, the whole document by LibreOffice.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/cursor/datacursor.h"
#include "core/text/datetime.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace {

// Runs a shell command; its standard output.
std::string RunShell(const std::string& command)
{
    // Gives an empty string when the shell cannot be started. The exit status is dropped, so
    // callers judge by the output, and error output is seen just when the command redirects it.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A grid without a window on three records, with its layout numbers set by hand. Strings inside
// the grid and the literals here are windows-1251; the outside readers get UTF-8, or the bytes as
// written, and their output is converted back for comparison.
class GridExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testsupport::TempDir();
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(30), qty int, price double, made datetime)"), 0);
        const std::string names[3] = {"Молоко", "A<b>&\"C\"", "plain"};
        for (int i = 0; i < 3; ++i) {
            cursor->AppendBlank();
            cursor->Go(i);
            cursor->SetText(0, names[i].c_str());
            cursor->SetInt(1, 10 + i);
            cursor->SetDouble(2, 1.5 + i);
            CDateTime made;
            // Packed as the year in the high 16 bits, then month and day in a byte each: 1 March
            // 1900.
            made.date = (1900u << 16) | (3u << 8) | 1u;
            cursor->SetDateTime(3, made);
        }
        m_grid.m_evaluator = &m_eval;
        m_grid.SetDataCursor(cursor, true);
        m_grid.SetMargins(0, 0);
        m_grid.SetHeaderHeight(20);
        m_grid.SetRowHeight(20);
        m_grid.SetDisplayedRowCount(3);
        ASSERT_NE(m_grid.AddColumn("<C><Id>1</Id><Width>150</Width><Cell><FieldName>name</FieldName></Cell></C>"),
                  nullptr);
        ASSERT_NE(m_grid.AddColumn("<C><Id>2</Id><Width>60</Width><Cell><FieldName>qty</FieldName></Cell></C>"),
                  nullptr);
        ASSERT_NE(m_grid.AddColumn("<C><Id>3</Id><Width>60</Width><Cell><FieldName>price</FieldName></Cell></C>"),
                  nullptr);
        ASSERT_NE(m_grid.AddColumn("<C><Id>4</Id><Width>80</Width><Cell><FieldName>made</FieldName></Cell></C>"),
                  nullptr);
        GridCellAddress current;
        current.row = 0;
        current.columnId = 2;
        m_grid.SetCurrentCell(current);
        // The cursor is left on record 1, whose qty is 10 + 1 = 11: the copies of the current cell
        // expect that value, and an export that walks the records has to return here.
        m_grid.GetDataCursor()->Go(1, true);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        // Binary mode keeps the bytes and line ends as given; the temporary stream closes at the
        // end of the statement, so the file is complete before a reader starts.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A python script over files; its output in the system code page.
    std::string Python(const std::string& script, const std::string& args)
    {
        // The 2>&1 brings a python traceback into the result, so a failed assert in a script shows
        // up in the comparison and its message.
        return Utf8ToCp1251(RunShell("python3 " + Write("check.py", script) + " " + args + " 2>&1"));
    }
    std::string m_folder;
    CEvaluate m_eval;
    CGridCtrl m_grid;
};

constexpr const char* kCsvScript = R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter='\t'))
print(repr(rows))
)";

TEST_F(GridExport, TextOfCurrentCellLinesAndColumns)
{
    CString text;
    ASSERT_TRUE(m_grid.BuildClipboardText(&text));
    EXPECT_STREQ(text.GetText(), "11") << "the current cell alone";
    EXPECT_EQ(m_grid.GetDataCursor()->GetPosition(), 1);

    // Inserted as 2 then 0, but the text below has record 0 first: lines go out in record order,
    // not in order of selection.
    m_grid.SelectedLineSet().Insert(2);
    m_grid.SelectedLineSet().Insert(0);
    ASSERT_TRUE(m_grid.BuildClipboardText(&text));
    // A field has a leading space and a trailing tab, so the reader sees one more field, the empty
    // one that ends a row. The current cell alone, '11' above, has neither.
    EXPECT_EQ(
        Python(kCsvScript, Write("lines.txt", Cp1251ToUtf8(text.GetText()))),
        "[[' Молоко', ' 10', ' 1.5', ' 01.03.1900 00:00:00', ''], [' plain', ' 12', ' 3.5', ' 01.03.1900 00:00:00', "
        "'']]\n")
        << text.GetText();
    EXPECT_EQ(m_grid.GetDataCursor()->GetPosition(), 1);

    m_grid.SelectedLineSet().Clear();
    m_grid.SelectedColumnSet().Insert(2);
    ASSERT_TRUE(m_grid.BuildClipboardText(&text));
    EXPECT_STREQ(text.GetText(), " 10\t\r\n 11\t\r\n 12\t\r\n");

    // Nothing selected and no valid current cell: nothing to copy.
    m_grid.SelectedColumnSet().Clear();
    m_grid.SetCurrentCell(GridCellAddress());
    EXPECT_FALSE(m_grid.BuildClipboardText(&text));
    std::string a, b;
    EXPECT_FALSE(m_grid.BuildClipboardFlavours(&a, &b));
}

// Checks the header's offsets on the raw bytes, since Cyrillic letters take two bytes in UTF-8 and
// offsets into decoded text would differ. It then prints the row count, and a line for a cell with
// its content, number format, x:num, x:str and font size. A failed assert prints a traceback
// instead.
constexpr const char* kHtmlScript = R"(import sys, re
from html.parser import HTMLParser
data = open(sys.argv[1], 'rb').read()
text = data.decode('utf-8')
head = re.match(r'Version:1.0\nStartHTML:(\d{10})\nEndHTML:(\d{10})\nStartFragment:(\d{10})\nEndFragment:(\d{10})\n\n', text)
s, e, f, g = (int(x) for x in head.groups())
assert data[s:].startswith(b'<html'), 'StartHTML'
assert data[:f].endswith(b'<!--StartFragment-->\n'), 'StartFragment'
assert data[g:].startswith(b'<!--EndFragment -->'), 'EndFragment'
assert e == len(data), 'EndHTML'
class P(HTMLParser):
    def __init__(self):
        super().__init__(); self.trs = 0; self.cells = []; self.cur = None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr': self.trs += 1
        if tag == 'td': self.cur = [dict(attrs), '']
    def handle_data(self, d):
        if self.cur is not None: self.cur[1] += d
    def handle_endtag(self, tag):
        if tag == 'td': self.cells.append(self.cur); self.cur = None
p = P(); p.feed(data[f:g].decode('utf-8'))
print(p.trs)
for attrs, content in p.cells:
    style = attrs.get('style', '')
    fmt = re.search(r"mso-number-format:'([^']*)'", style)
    col = re.search(r'color:#([0-9A-F]{6});', style)
    assert col, style
    num = attrs.get('x:num')
    if num is not None: float(num)
    print(repr(content), fmt.group(1) if fmt else None, num, attrs.get('x:str'), re.search(r'font-size:(\d+)pt', style).group(1))
)";

TEST_F(GridExport, ClipboardHtmlOffsetsTableAndEscaping)
{
    std::string text, html;
    // Nothing selected: the text and the table hold the current cell.
    ASSERT_TRUE(m_grid.BuildClipboardFlavours(&text, &html));
    EXPECT_EQ(text, "11");
    std::string out = Python(kHtmlScript, Write("one.html", html));
    EXPECT_EQ(out.substr(0, out.find('\n')), "1") << out;
    EXPECT_NE(out.find("'11' #0 11 None"), std::string::npos) << out;
    EXPECT_NE(html.find("<meta name=Generator content=\"bv_forms 2\">\n"), std::string::npos);

    m_grid.SelectedLineSet().Insert(0);
    m_grid.SelectedLineSet().Insert(1);
    ASSERT_TRUE(m_grid.BuildClipboardFlavours(&text, &html));
    out = Python(kHtmlScript, Write("two.html", html));
    EXPECT_EQ(out.substr(0, out.find('\n')), "2") << out;
    EXPECT_NE(out.find("'Молоко' None None Молоко"), std::string::npos) << out;
    EXPECT_NE(out.find("'10' #0 10 None"), std::string::npos) << out;
    // A double without data formats gets two decimals; 1900-03-01 is 61.
    EXPECT_NE(out.find("'1.5' #0.00 1.50000000 None"), std::string::npos) << out;
    // Spreadsheet day numbers count 1 January 1900 as 1 and include a 29 February 1900: 31 + 29 =
    // 60 days come before, so 1 March is 61.
    EXPECT_NE(out.find("'01.03.1900 00:00:00' dd.mm.yy 61 None"), std::string::npos) << out;
    // Markup in data stays text: the quotes leave the content, the
    // attribute keeps them.
    EXPECT_NE(out.find("'A<b>&C' None None A<b>&\"C\""), std::string::npos) << out;
    // The parser has already decoded the entities, so the raw HTML is searched too: an unescaped
    // tag would show here.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

// A cell's alignment code becomes both directions of its table cell:
// 1 is centre-left, the justified codes are "general" across.
TEST_F(GridExport, HtmlCellsTakeBothDirectionsOfTheAlignmentCode)
{
    const struct {
        const char* name;
        const char* style;
    } cases[] = {
        {"LEFT", "text-align:left;vertical-align:middle;"},
        {"CENTERCENTER", "text-align:center;vertical-align:middle;"},
        {"RIGHT", "text-align:right;vertical-align:middle;"},
        {"CENTERTOP", "text-align:center;vertical-align:top;"},
        {"LEFTBOTTOM", "text-align:left;vertical-align:bottom;"},
        {"RIGHTTOP", "text-align:right;vertical-align:top;"},
        {"WIDTHBOTTOM", "text-align:general;vertical-align:bottom;"},
    };
    for (const auto& c : cases) {
        m_grid.RemoveColumn(9);
        const std::string description = std::string("<C><Id>9</Id><Width>90</Width><Cell><FieldName>name</FieldName>"
                                                    "<Style><Alignment>") +
                                        c.name + "</Alignment></Style></Cell></C>";
        ASSERT_NE(m_grid.AddColumn(description.c_str()), nullptr) << c.name;
        // With nothing selected the table holds the current cell alone, so the style found is that
        // of column 9 and not of a neighbour.
        GridCellAddress current;
        current.row = 0;
        current.columnId = 9;
        m_grid.SetCurrentCell(current);
        std::string text, html;
        ASSERT_TRUE(m_grid.BuildClipboardFlavours(&text, &html)) << c.name;
        EXPECT_NE(html.find(c.style), std::string::npos) << c.name << "\n" << html;
    }
}

TEST_F(GridExport, WholeDocumentReadByLibreOffice)
{
    if (RunShell("command -v soffice").empty())
        GTEST_SKIP() << "no soffice";
    const CString document = m_grid.BuildHtmlTable(false, false);
    EXPECT_EQ(std::string(document.GetText()).find("charset=windows-1251"),
              std::string(document.GetText()).find("charset="));
    Write("grid.html", document.GetText());
    // A profile inside the test folder keeps the run apart from the user's own LibreOffice, and
    // TearDown removes it.
    const std::string profile = "-env:UserInstallation=file://" + m_folder + "/profile";
    // The time limit keeps a hung soffice from blocking the tests: a stop signal after 120 seconds
    // and a kill 10 seconds later. Its output is discarded, so the csv file is the evidence.
    RunShell(
        "cd " + m_folder + " && timeout -k 10 120 soffice " + profile +
        " --headless --infilter='HTML (StarCalc)' --convert-to csv:'Text - txt - csv (StarCalc)':44,34,76 grid.html "
        ">/dev/null 2>&1");
    std::ifstream in(m_folder + "/grid.csv");
    const std::string csv =
        Utf8ToCp1251(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ASSERT_FALSE(csv.empty());
    EXPECT_NE(csv.find("Молоко,10,1.5,01.03.1900"), std::string::npos) << csv;
    EXPECT_NE(csv.find("A<b>&C,11,2.5,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("plain,12,3.5,"), std::string::npos) << csv;
}

// The clipboard's bytes under a format, empty when absent.
std::string ClipboardBytes(UINT format)
{
    // GlobalSize gives the size of the block, which includes the terminating null and may be
    // rounded up, so callers cut at the first null. The block stays the clipboard's, so it is
    // copied and not freed.
    std::string out;
    if (!OpenClipboard(nullptr))
        return out;
    if (HANDLE block = GetClipboardData(format)) {
        const char* data = static_cast<const char*>(GlobalLock(block));
        if (data)
            out.assign(data, GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
}

// The copy command as the popup sends it, through the grid's window: both
// flavours on the clipboard, still there after the grid is gone.
TEST_F(GridExport, CopyCommandPutsTextAndHtmlOnTheClipboard)
{
    // This fixture sets up no windowing, so the framework, a host window and the grid's window
    // class come first, in this order, before the grid's own window.
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd host;
    ASSERT_TRUE(host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, 0));
    ASSERT_TRUE(RegisterGridWindowClass());
    ASSERT_TRUE(m_grid.CreateEx(0, kGridWindowClass, WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, &host, 0));
    m_grid.SelectedLineSet().Insert(2);
    EXPECT_TRUE(m_grid.CanCopy());
    std::string text, html;
    // The expected flavours are built before the command is sent, while the grid still has its
    // window, which is destroyed ahead of reading the clipboard.
    ASSERT_TRUE(m_grid.BuildClipboardFlavours(&text, &html));
    SendMessageA(m_grid.m_hWnd, WM_COMMAND, kGridCommandCopy, 0);
    m_grid.DestroyWindow();
    const std::string wide = ClipboardBytes(CF_UNICODETEXT);
    ASSERT_GE(wide.size(), 2u);
    const std::u16string units(reinterpret_cast<const char16_t*>(wide.data()), wide.size() / 2);
    EXPECT_EQ(Utf16ToUtf8(units.substr(0, units.find(u'\0'))), text);
    EXPECT_EQ(text, " plain\t 12\t 3.5\t 01.03.1900 00:00:00\t\r\n");
    // Registering the same name again returns the same format number, so this finds what the grid
    // stored.
    const std::string got = ClipboardBytes(RegisterClipboardFormatA("HTML Format"));
    EXPECT_EQ(got.substr(0, got.find('\0')), html);
    host.DestroyWindow();
}

// A table larger than the spill threshold goes through a temporary file
// and comes back the same; a file that cannot be made gives an empty text
// and the view as it was.
TEST_F(GridExport, SpillFileGivesTheSameTable)
{
    // The reference is built before the threshold is lowered to 100, which this table exceeds.
    const std::string whole = m_grid.BuildHtmlTable(false, false).GetText();
    SetGridHtmlSpillThreshold(100);
    const char* before = std::getenv("TMPDIR");
    // Copied, because setenv may invalidate what getenv returned; later the pointer serves just to
    // tell unset from set.
    const std::string saved = before ? before : "";
    // The test folder is still empty here, so a temporary file left behind would be found by
    // is_empty.
    setenv("TMPDIR", m_folder.c_str(), 1);
    EXPECT_EQ(m_grid.BuildHtmlTable(false, false).GetText(), whole);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << "the file is gone";
    setenv("TMPDIR", (m_folder + "/missing").c_str(), 1);
    // Moves the view off the first row, so a failed export that did not restore it would show.
    m_grid.SetTopRow(1);
    EXPECT_STREQ(m_grid.BuildHtmlTable(false, false).GetText(), "");
    EXPECT_EQ(m_grid.GetTopRow(), 1);
    EXPECT_EQ(m_grid.GetDisplayedRowCount(), 3);
    EXPECT_EQ(m_grid.GetDataCursor()->GetPosition(), 1);
    // The threshold and TMPDIR belong to the process, so both are set again for the tests that
    // follow.
    SetGridHtmlSpillThreshold(9999999);
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
