// Exports of the grid to outside programs: the reference parser of the
// template export, the messages when no program is installed, and the real
// routes through LibreOffice (a template workbook filled through UNO and
// read back with openpyxl, the HTML page turned into a workbook and into
// office documents) and the browser (Chromium headless reading the page).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fakeview.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "support/pg_cluster.h"
#include "support/private_home.h"
#include "support/test_server.h"
#include "support/xvfb.h"
#include "ui/framework/wndclass.h"
#include "ui/listview/excelref.h"

namespace {

// A grid whose outside program is never started: the file it would show
// is remembered.
struct ExportView : FakeView {
    ExportView() { Doc().m_noPrompts = 1; }
    bool ShowExternalFile(const char* program, const char* path) override
    {
        shownBy = program;
        shown = path;
        return true;
    }
    // A text cell; with a reference, a link item of kind 2 naming its place.
    CellId Cell(int x, int y, const char* text, const char* reference = nullptr)
    {
        const CellId id = Add(x, y, x + 1500, y + 500);
        SetCellText(id, text, false);
        if (reference)
            GetCell(id)->AddExtItem(2, "", "", reference, "");
        return id;
    }
    std::string shownBy, shown;
};

// The files an export leaves for the outside program go into a folder of
// the test's own.
// Temporary files, and the office's and browser's settings and caches, in
// folders of the test run.
void UsePrivateTemp()
{
    setenv("TMPDIR", testsupport::TempDir().c_str(), 1);
    testsupport::UsePrivateHome();
}

const char* kPython = "/usr/bin/python3";

bool HaveOffice()
{
    std::string out;
    return testsupport::OnPath("soffice") &&
           testsupport::RunCommand(std::string(kPython) + " -c 'import uno, openpyxl'", &out) == 0;
}

// Runs a Python program (code page 1251 like the tests' texts) with
// /usr/bin/python3, where python3-uno and python3-openpyxl live; its output
// in code page 1251.
std::string Python(const std::string& program)
{
    const std::string file = testsupport::TempDir() + "/program.py";
    testsupport::WriteFileBytes(file, Cp1251ToUtf8(program));
    std::string out;
    const int code = testsupport::RunCommand(std::string(kPython) + " " + file, &out);
    return code == 0 ? Utf8ToCp1251(out) : "failed: " + out;
}

}  // namespace

TEST(ListViewExports, ReferenceParser)
{
    const struct {
        const char* text;
        const char* sheet;
        int32_t row, column;
        bool cell;
        int32_t columnSearch, rowSearch;
        const char* captions;
        const char* name;
    } cases[] = {
        {"b7", "", 7, 2, true, 0, 0, "", "B7"},
        {"SHEET2!AA3", "SHEET2", 3, 27, true, 0, 0, "", "AA3"},
        {"R10C2", "", 10, 2, true, 0, 0, "", "R10C2"},
        {"R10", "", 10, 18, true, 0, 0, "", "R10"},
        {"B 12", "", 12, 2, true, 0, 0, "", "B 12"},
        {"(1 'Итого')(2 'май')", "", 0, 0, false, 1, 2, "ИТОГО/МАЙ", "(1 'ИТОГО')(2 'МАЙ')"},
        {"( 1 \"ИТОГО\") (2 \"МАЙ\")", "", 0, 0, false, 1, 2, "ИТОГО/МАЙ", "( 1 \"ИТОГО\") (2 \"МАЙ\")"},
        {"(1 'ИТОГО' ) (2 'МАЙ')", "", 0, 0, false, 0, 0, "", "(1 'ИТОГО' ) (2 'МАЙ')"},
        {"C(3 'TOTAL')", "", 0, 3, false, 0, 3, "/TOTAL", "C(3 'TOTAL')"},
        {"C(0 'TOTAL')", "", 0, 0, false, 0, 0, "", "C(0 'TOTAL')"},
        {"C(3 TOTAL)", "", 0, 0, false, 0, 0, "", "C(3 TOTAL)"},
        {"(1 'ИТОГО')", "", 0, 0, false, 0, 0, "", "(1 'ИТОГО')"},
        {"total_sum", "", 0, 0, false, 0, 0, "", "TOTAL_SUM"},
        {"IW1", "", 1, 257, false, 0, 0, "", "IW1"},
        {"A65536", "", 65536, 1, false, 0, 0, "", "A65536"},
        {"A65535", "", 65535, 1, true, 0, 0, "", "A65535"},
        {"B7X", "", 0, 2, false, 0, 0, "", "B7X"},
        {"!B7", "", 7, 0, false, 0, 0, "", "!B7"},
        {"", "", 0, 0, false, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const LVExcelReference r = ParseExcelReference(c.text);
        EXPECT_EQ(r.sheet, c.sheet);
        EXPECT_EQ(r.reference, c.name);
        EXPECT_EQ(r.IsCell(), c.cell);
        if (c.cell || c.rowSearch) {
            EXPECT_EQ(r.column, c.column);
        }
        if (c.cell) {
            EXPECT_EQ(r.row, c.row);
        }
        EXPECT_EQ(r.hasColumnSearch ? r.columnSearch.number : 0, c.columnSearch);
        EXPECT_EQ(r.hasRowSearch ? r.rowSearch.number : 0, c.rowSearch);
        if (*c.captions) {
            EXPECT_EQ(r.columnSearch.caption + "/" + r.rowSearch.caption, c.captions);
        }
    }
}

TEST(ListViewExports, SheetNameIsCutAndCleaned)
{
    EXPECT_EQ(ExportSheetName("Отчет: a/b\\c?d*e[1]"), "Отчет  a b c d e 1 ");
    EXPECT_EQ(ExportSheetName("Оборотно-сальдовая ведомость по счету 41"), "Оборотно-сальдовая ведомость по");
    EXPECT_EQ(ExportSheetName(nullptr), "");
}

TEST(ListViewExports, WithoutTheProgramsEachRouteSaysSo)
{
    UsePrivateTemp();
    ExportView v;
    v.Cell(0, 0, "Итого");
    v.Doc().m_officeProgram = "no-such-office-program";
    v.Doc().m_browserProgram = "no-such-browser-program";
    EXPECT_FALSE(v.ExportToExcel());
    EXPECT_STREQ(v.Doc().m_lastExportError, "Класс Excel.Application не зарегистрирован в системе");
    EXPECT_FALSE(v.ExportToOpenOffice("HTML (StarCalc)"));
    EXPECT_STREQ(v.Doc().m_lastExportError, "Класс com.sun.star.ServiceManager не зарегистрирован в системе");
    EXPECT_FALSE(v.ExportToInternetExplorer());
    EXPECT_STREQ(v.Doc().m_lastExportError, "Класс InternetExplorer.Application не зарегистрирован в системе");
    EXPECT_TRUE(v.shown.empty());

    // A template needs both a file and a sheet; then a missing file is said.
    v.Doc().m_templateFile = "/no/such/template.xlsx";
    EXPECT_FALSE(v.ExportToExcelTemplate());
    v.Doc().m_templateSheet = " ";
    EXPECT_FALSE(v.ExportToExcelTemplate());
    v.Doc().m_templateSheet = "Лист1";
    v.Doc().m_officeProgram = "sh";  // any program: the file is looked for first
    EXPECT_TRUE(v.ExportToExcelTemplate());
    EXPECT_STREQ(v.Doc().m_lastExportError, "Не найден файл шаблона документа");
}

// The names in a folder.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A viewer that fails at its start is reported, and the export leaves
// nothing in the temporary folder: the page, and the document made of it,
// go too.
TEST(ListViewExports, AViewerThatDoesNotStartIsSaidAndLeavesNothing)
{
    const std::string temp = testsupport::TempDir() + "/viewer-fails";
    std::filesystem::create_directories(temp);
    setenv("TMPDIR", temp.c_str(), 1);
    testsupport::UsePrivateHome();
    FakeView v;  // the real start of the program
    v.Doc().m_noPrompts = 1;
    const CellId id = v.Add(0, 0, 1500, 500);
    v.SetCellText(id, "Итого", false);
    v.Doc().m_browserProgram = "false";  // ends at once with 1
    EXPECT_FALSE(v.ExportToInternetExplorer());
    EXPECT_STREQ(v.Doc().m_lastExportError, "Ошибка запуска приложения.");
    EXPECT_STREQ(v.Doc().m_exportedFile, "");
    EXPECT_EQ(FilesIn(temp), std::vector<std::string>{});
    v.Doc().m_officeProgram = "false";
    EXPECT_FALSE(v.ExportToOpenOffice(nullptr));
    EXPECT_STREQ(v.Doc().m_lastExportError, "Ошибка запуска приложения OpenOffice.");
    EXPECT_FALSE(v.ExportToOpenOffice("HTML (StarCalc)"));
    EXPECT_STREQ(v.Doc().m_lastExportError, "Ошибка запуска приложения OpenOffice.");
    EXPECT_FALSE(v.ExportToExcel());
    EXPECT_EQ(FilesIn(temp), std::vector<std::string>{});
    // A viewer that starts keeps its page until the leftovers go.
    v.Doc().m_browserProgram = "true";
    ASSERT_TRUE(v.ExportToInternetExplorer()) << v.Doc().m_lastExportError.GetText();
    EXPECT_EQ(FilesIn(temp).size(), 1u);
    RemoveExportLeftovers();
    EXPECT_EQ(FilesIn(temp), std::vector<std::string>{});
}

// A viewer that fails only after the export returned (a browser without a
// display gives up after a while) is said once the view's watch sees it
// end, and its page goes: the export did not wait for it.
TEST(ListViewExports, AViewerFailingLaterIsSaidByTheWatchingView)
{
    const std::string temp = testsupport::TempDir() + "/viewer-fails-later";
    std::filesystem::create_directories(temp);
    setenv("TMPDIR", temp.c_str(), 1);
    testsupport::UsePrivateHome();
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    const std::string viewer = testsupport::TempDir() + "/slow-failing-viewer.sh";
    {
        std::ofstream(viewer) << "#!/bin/sh\nsleep 0.8\nexit 3\n";
    }
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    FakeView v;
    v.Doc().m_noPrompts = 1;
    ASSERT_TRUE(v.CreateEx(0, "report", WS_POPUP, 0, 0, 300, 200, nullptr, 0));
    const CellId id = v.Add(0, 0, 1500, 500);
    v.SetCellText(id, "Итого", false);
    v.Doc().m_browserProgram = viewer.c_str();
    ASSERT_TRUE(v.ExportToInternetExplorer()) << v.Doc().m_lastExportError.GetText();
    // Back while the viewer still starts: nothing said yet, the page there.
    EXPECT_STREQ(v.Doc().m_lastExportError, "");
    EXPECT_EQ(FilesIn(temp).size(), 1u);
    // The window's messages go on; its timer sees the viewer fail.
    for (int waited = 0; waited < 10000 && v.Doc().m_lastExportError.IsEmpty(); waited += 20) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_STREQ(v.Doc().m_lastExportError, "Ошибка запуска приложения.");
    EXPECT_STREQ(v.Doc().m_exportedFile, "");
    EXPECT_EQ(FilesIn(temp), std::vector<std::string>{});
    v.DestroyWindow();
    RemoveExportLeftovers();
}

TEST(ListViewExports, TemplateWorkbookIsFilledThroughTheOffice)
{
    UsePrivateTemp();
    if (!HaveOffice())
        GTEST_SKIP() << "LibreOffice with python3-uno and python3-openpyxl is not installed";
    const std::string dir = testsupport::TempDir();
    const std::string workbook = dir + "/Шаблон.xlsx";
    ASSERT_EQ(Python("import openpyxl\n"
                     "from openpyxl.workbook.defined_name import DefinedName\n"
                     "wb = openpyxl.Workbook()\n"
                     "ws = wb.active\n"
                     "ws.title = 'Лист1'\n"
                     "ws['E1'] = 'Итого'\n"
                     "ws['B6'] = 'Май'\n"
                     "ws['D12'] = '=D10*2'\n"
                     "wb.create_sheet('Sheet2')\n"
                     "wb.defined_names.append(DefinedName('TOTAL_SUM', attr_text=\"'Лист1'!$D$10\"))\n"
                     "wb.save('" +
                     workbook + "')\nprint('ok')\n"),
              "ok\n");
    ExportView v;
    v.Doc().m_templateFile = workbook.c_str();
    v.Doc().m_templateSheet = "лист1";
    // Three pages of cells naming their places.
    v.Cell(0, 0, "семь", "b7");
    v.Cell(2000, 0, "на втором", "sheet2!AA3");
    v.Cell(0, 30000, "R10C2", "R10C2");
    v.Cell(2000, 30000, "R10", "R10");
    v.Cell(0, 60000, "найдено", "(1 'ИТОГО')(2 'май')");
    v.Cell(2000, 60000, "1234.5", "TOTAL_SUM");
    v.Cell(4000, 60000, "никуда", "IW1");
    v.Cell(6000, 60000, "=1+1", "C3");
    v.Cell(8000, 60000, "без места");
    ASSERT_TRUE(v.ExportToExcelTemplate());
    EXPECT_STREQ(v.Doc().m_lastExportError, "");
    EXPECT_EQ(v.Doc().m_exportProgress, 3);
    ASSERT_FALSE(v.shown.empty());
    EXPECT_NE(v.shown, workbook);  // a filled copy; the template stays
    EXPECT_NE(v.shownBy.find("soffice"), std::string::npos);
    const std::string values = Python("import openpyxl\n"
                                      "wb = openpyxl.load_workbook('" +
                                      v.shown +
                                      "')\n"
                                      "a, b = wb['Лист1'], wb['Sheet2']\n"
                                      "print(a['B7'].value, b['AA3'].value, a['B10'].value, a['R10'].value,\n"
                                      "      a['E6'].value, a['D10'].value, a['C3'].value, a['D12'].value, sep='|')\n");
    EXPECT_EQ(values, "семь|на втором|R10C2|R10|найдено|1234.5|=1+1|=D10*2\n");
    EXPECT_EQ(Python("import openpyxl\nprint(openpyxl.load_workbook('" + workbook + "')['Лист1']['B7'].value)\n"),
              "None\n");

    // A sheet the workbook does not have.
    v.Doc().m_templateSheet = "Лист9";
    EXPECT_TRUE(v.ExportToExcelTemplate());
    EXPECT_STREQ(v.Doc().m_lastExportError, "Не найден лист в рабочей книге Excel");
}

TEST(ListViewExports, PageOpensAsAWorkbookAndAsOfficeDocuments)
{
    UsePrivateTemp();
    if (!HaveOffice())
        GTEST_SKIP() << "LibreOffice with python3-uno and python3-openpyxl is not installed";
    ExportView v;
    v.Doc().m_documentName = "Продажи: май/июнь [2026] <b>&";
    v.Cell(0, 0, "Товар");
    v.Cell(1500, 0, "Сумма");
    v.Cell(0, 500, "<script>alert(1)</script>");
    const CellId n = v.Add(1500, 500, 3000, 1000);
    v.SetCellDoubleValue(n, 12.5, false);
    ASSERT_TRUE(v.ExportToExcel()) << v.Doc().m_lastExportError.GetText();
    EXPECT_NE(v.shown.find(".xlsx"), std::string::npos);
    const std::string sheet = Python("import openpyxl\n"
                                     "ws = openpyxl.load_workbook('" +
                                     v.shown +
                                     "').worksheets[0]\n"
                                     "print(ws.title)\n"
                                     "print([[c.value for c in r] for r in ws.iter_rows()])\n");
    EXPECT_EQ(sheet, "Продажи  май июнь  2026  <b>&\n"
                     "[['Товар', 'Сумма'], ['<script>alert(1)</script>', 12.5]]\n");

    for (const char* filter : {"HTML (StarCalc)", "HTML (StarWriter)"}) {
        SCOPED_TRACE(filter);
        ASSERT_TRUE(v.ExportToOpenOffice(filter)) << v.Doc().m_lastExportError.GetText();
        const std::string kind = std::string(filter).find("Calc") != std::string::npos ? ".ods" : ".odt";
        ASSERT_NE(v.shown.find(kind), std::string::npos) << v.shown;
        const std::string text = Python("import zipfile\n"
                                        "print('Товар' in zipfile.ZipFile('" +
                                        v.shown + "').read('content.xml').decode('utf-8'))\n");
        EXPECT_EQ(text, "True\n");
    }
    ASSERT_TRUE(v.ExportToOpenOffice(nullptr));
    EXPECT_NE(v.shown.find(".html"), std::string::npos);
}

TEST(ListViewExports, BrowserGetsThePageAsATable)
{
    UsePrivateTemp();
    if (!testsupport::OnPath("chromium"))
        GTEST_SKIP() << "Chromium is not installed";
    ExportView v;
    v.Doc().m_documentName = "Отчет <b>";
    v.Cell(0, 0, "Итого & <i>всего</i>");
    v.Cell(1500, 0, "Май");
    ASSERT_TRUE(v.ExportToInternetExplorer()) << v.Doc().m_lastExportError.GetText();
    EXPECT_NE(v.shownBy.find("chromium"), std::string::npos);
    std::string dom;
    ASSERT_EQ(testsupport::RunCommand(testsupport::HeadlessChromium() + " --dump-dom 'file://" + Cp1251ToUtf8(v.shown) +
                                          "' 2>/dev/null",
                                      &dom),
              0)
        << dom;
    dom = Utf8ToCp1251(dom);
    EXPECT_NE(dom.find("<table"), std::string::npos) << dom;
    EXPECT_NE(dom.find("Итого &amp; &lt;i&gt;всего&lt;/i&gt;"), std::string::npos) << dom;
    EXPECT_NE(dom.find("Отчет &lt;b&gt;\n</title>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<i>"), std::string::npos);
}
