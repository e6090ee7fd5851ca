// Saving a computed report: the HTML page read back by Python's
// html.parser, the choice of format by the name's extension, a context
// exported as XML (checked by xmllint) and as a dBASE IV table (read back
// by Python's dbfread), with and without an export template, and the
// saves that must write nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "generation_fixture.h"
#include "platform/kernel/codepage.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/python_reader.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

namespace fs = std::filesystem;

// A report window whose dialogs are answered by the test.
struct SavingView : GenerationView {
    using GenerationView::GenerationView;
    // The answer of the file name dialog; false stands for the user cancelling it.
    bool nameGiven = false;
    std::string name;
    bool exportAnswer = true;
    // Position of the chosen context in the offered list, with -1 for none. Choose sets it from a
    // name.
    int32_t chosen = -1;
    std::string code;
    std::vector<std::string> asked;  // the export types asked for
    // The context names offered by the latest call, in the dialog's order, so that an index here
    // is what the dialog would return.
    std::vector<std::string> contexts;
    bool AskSaveFileName(CString* out) override
    {
        *out = name.c_str();
        // The name is handed over even when the answer is false, so the caller must look at the
        // result before using it.
        return nameGiven;
    }
    bool AskExportContext(const char* type, const std::vector<CString>& names, int32_t* context,
                          CString* templateCode) override
    {
        // The types pile up over several saves until a test clears them, while the names are
        // replaced on each call.
        asked.emplace_back(type);
        contexts.clear();
        for (const CString& n : names)
            contexts.emplace_back(n.GetText());
        *context = chosen;
        *templateCode = code.c_str();
        return exportAnswer;
    }
};

// Builds a small template, runs it into a SavingView and leaves the computed report ready to save.
// Each test gets its own run and output folder; Choose prepares the answers for an export, and Xml
// reads an exported file back.
class ReportSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        connect = GenerationDatabase();
        ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog));
        // The process id keeps test processes that run side by side out of each other's files.
        folder = testsupport::TempDir() + "/report_save_" + std::to_string(getpid());
        fs::create_directories(folder);
        TestTemplateView design(&db);
        design.ResetDocument(true, false);
        design.Doc().m_gridStep = 100;
        SectionSpec data;
        // The section repeats over the sales records, so its two cells give one pair of values for
        // each of the six rows.
        data.mainContext = "GEN_SALES";
        AddSpecSection(design, data);
        AddSpecCell(design, {{0, 0, 2000, 500}, "note"});
        AddSpecCell(design, {{2000, 0, 4000, 500}, "amount * 2"});
        // The constant text has angle brackets and an ampersand, characters with a meaning of
        // their own in HTML.
        AddSpecCell(design, {{0, 500, 4000, 1000}, "'Итого <всего> & все'"});
        const std::string code = design.SaveTemplate("Сохранение", "").GetText();
        view = std::make_unique<SavingView>(connect.c_str());
        ASSERT_TRUE(view->LoadAndRun(code.c_str(), nullptr, false)) << view->Report().m_lastError.GetText();
        view->Doc().m_noPrompts = 1;  // after the run, which takes the template's setting
        // A context the report keeps after its run.
        CEvaluate& ev = *view->Report().m_evaluator;
        // Added after the run, because the export offers the contexts that the report's evaluator
        // still holds. A negative result means the context could not be made.
        ASSERT_GE(ev.AddContext("ПРОДАЖИ", "SELECT id, region, amount, price, sold, note FROM gen_sales ORDER BY id",
                                ev.CurrentDatabase(), nullptr),
                  0);
        // The condition matches no row, which gives a context with fields but no records for the
        // empty export.
        ASSERT_GE(ev.AddContext("ПУСТО", "SELECT id, note FROM gen_sales WHERE id < 0", ev.CurrentDatabase(), nullptr),
                  0);
        testsupport::OdbcSession session(connect);
        // Clearing the table first lets the fixed codes X1, X2 and D1 be inserted again for every
        // test.
        session.Run("DELETE FROM blankovar_xml_templates");
        // X1 renames the root and row tags and skips two fields, X2 brings a query of its own, and
        // D1 gives a dBASE structure with two fields.
        const auto inserted =
            session.Run("INSERT INTO blankovar_xml_templates (code, name, type, body) VALUES "
                        "('X1', 'Кратко', 'XML', '<ТЭГЗАГОЛОВКА>Продажи</ТЭГЗАГОЛОВКА><ТЭГСТРОКИ>Строка</ТЭГСТРОКИ>"
                        "<ПРОПУСКАТЬ>price</ПРОПУСКАТЬ><ПРОПУСКАТЬ>sold</ПРОПУСКАТЬ>'),"
                        "('X2', 'С запросом', 'XML', '<ЗАПРОС>SELECT 1 AS one</ЗАПРОС>'),"
                        "('D1', 'Два поля', 'DBF', 'ID N(5,0), NOTE C(10)')");
        ASSERT_TRUE(inserted.ok) << inserted.error;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the view may still be
        // null, which reset accepts. The error_code overload keeps a failed removal from throwing.
        view.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string Path(const char* name) const { return folder + "/" + name; }
    int32_t Position(const char* context) const
    {
        return view->Report().m_evaluator->GetContextAt(view->Report().m_evaluator->FindContext(context))->GetRecNo(-1);
    }
    // Looks in the names of the last export dialog, so it gives -1 until some save has asked for a
    // context.
    int32_t ContextIndex(const char* name) const
    {
        for (size_t i = 0; i < view->contexts.size(); ++i)
            if (view->contexts[i] == name)
                return static_cast<int32_t>(i);
        return -1;
    }
    // Asks once (cancelled) to learn the context list, then chooses `name`.
    void Choose(const char* name, const char* code = "")
    {
        view->exportAnswer = false;
        // With the answer set to false this save is cancelled and writes no file. Its only effect
        // is to fill the list of names.
        view->SaveAs(Path("probe.xml").c_str());
        view->exportAnswer = true;
        view->chosen = ContextIndex(name);
        view->code = code;
        // A fatal assertion in a helper ends only the helper, so the calling test goes on after a
        // missing name.
        ASSERT_GE(view->chosen, 0) << name;
    }
    // The expression is put between single quotes for the shell and so must not contain one. Error
    // output is merged in, so a file that cannot be parsed gives a message that matches no
    // expected value.
    std::string Xml(const std::string& file, const std::string& xpath)
    {
        std::string out = testsupport::CommandOutput("xmllint --xpath '" + xpath + "' '" + file + "' 2>&1");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::string connect;
    CDatabase db;
    std::string folder;
    std::unique_ptr<SavingView> view;
};

}  // namespace

TEST_F(ReportSave, HtmlPageHoldsTheReportsCells)
{
    const std::string file = Path("report.html");
    ASSERT_TRUE(view->SaveAs(file.c_str())) << view->m_saveError.GetText();
    // The script gathers the text found inside table cells and leaves out blank ones. Reading the
    // file as cp1251 also checks the page's encoding.
    const std::string out =
        RunPython(folder, "import html.parser\n"
                          "class P(html.parser.HTMLParser):\n"
                          "  def __init__(s): super().__init__(); s.cells=[]; s.td=False\n"
                          "  def handle_starttag(s,t,a): s.td = s.td or t=='td'\n"
                          "  def handle_endtag(s,t): s.td = s.td and t!='td'\n"
                          "  def handle_data(s,d):\n"
                          "    if s.td and d.strip() and d.strip()!='&nbsp': s.cells.append(d.strip())\n"
                          "p=P(); p.feed(open('report.html',encoding='cp1251').read())\n"
                          "print('|'.join(p.cells))\n");
    // Each record gives its note and twice its amount: amount 10 with note b becomes b|20, and the
    // last record, amount 1 with note f, becomes f|2. The parser turns character references back
    // into plain characters before the comparison.
    EXPECT_EQ(out, "b|20|a|40|c|10|e|14|d|6|f|2|Итого <всего> & все\n");
}

TEST_F(ReportSave, TheExtensionAfterTheLastDotChoosesTheFormat)
{
    view->exportAnswer = false;  // the context dialog is cancelled
    // The name d.txml is no XML export although it ends in those letters, f.xml.html goes by its
    // last part, and h.dbf.xml is XML. Letter case does not matter, and a name without an
    // extension gives a page.
    struct Case {
        const char* name;
        const char* asked;  // the export asked for, or "" for an HTML page
    } cases[] = {
        {"a.xml", "XML"}, {"b.XML", "XML"},   {"c.Dbf", "DBF"}, {"d.txml", ""},
        {"e.htm", ""},    {"f.xml.html", ""}, {"g", ""},        {"h.dbf.xml", "XML"},
    };
    for (const Case& c : cases) {
        view->asked.clear();
        const std::string file = Path(c.name);
        const bool saved = view->SaveAs(file.c_str());
        if (*c.asked) {
            EXPECT_FALSE(saved) << c.name << ": cancelled";
            // The whole vector is compared, so asking twice would fail as well as asking for the
            // wrong type.
            EXPECT_EQ(view->asked, std::vector<std::string>{c.asked}) << c.name;
            EXPECT_FALSE(fs::exists(file)) << c.name << ": no file after a cancel";
        } else {
            EXPECT_TRUE(saved) << c.name;
            EXPECT_TRUE(view->asked.empty()) << c.name;
            EXPECT_NE(testsupport::ReadFileBytes(file).find("<html"), std::string::npos) << c.name;
        }
    }
}

TEST_F(ReportSave, NoNameAndUnwritablePathsWriteNothing)
{
    view->nameGiven = false;
    // An empty name makes SaveAs ask for one, just as a null pointer does below. Here the user
    // cancels, so nothing is saved.
    EXPECT_FALSE(view->SaveAs(""));
    view->nameGiven = true;
    view->name = Path("asked.html");
    EXPECT_TRUE(view->SaveAs(nullptr));
    EXPECT_TRUE(fs::exists(view->name));

    const std::string missing = Path("no/such/folder/report.html");
    // The folders of the path do not exist and must not be created; the save fails and leaves its
    // reason in m_saveError.
    EXPECT_FALSE(view->SaveAs(missing.c_str()));
    EXPECT_NE(std::string(view->m_saveError.GetText()).find("Не удалось создать файл"), std::string::npos);
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ReportSave, ContextAsXmlFromTheFirstRecordKeepingThePosition)
{
    Choose("ПРОДАЖИ");
    EXPECT_NE(ContextIndex("ПУСТО"), -1);
    // Moves the context off its first record. An export that started from the current record would
    // have fewer than six rows, and one that did not restore the position would fail the
    // comparison below.
    view->Report().m_evaluator->GetContextAt(view->Report().m_evaluator->FindContext("ПРОДАЖИ"))->GoToRecord(-1, 3);
    const int32_t before = Position("ПРОДАЖИ");
    const std::string file = Path("sales.xml");
    ASSERT_TRUE(view->SaveAs(file.c_str())) << view->m_saveError.GetText();
    EXPECT_EQ(Position("ПРОДАЖИ"), before);
    // With --noout xmllint prints nothing for a well-formed document, so any output is an error.
    EXPECT_EQ(testsupport::CommandOutput("xmllint --noout '" + file + "' 2>&1"), "");
    EXPECT_EQ(Xml(file, "count(/*/ROW)"), "6");
    EXPECT_EQ(Xml(file, "string(/*/ROW[1]/note)"), "b");
    EXPECT_EQ(Xml(file, "string(/*/ROW[6]/amount)"), "1");
    EXPECT_EQ(Xml(file, "name(/*)"), U("ПРОДАЖИ"));

    // An empty context still makes a document: its element alone.
    Choose("ПУСТО");
    const std::string empty = Path("empty.xml");
    ASSERT_TRUE(view->SaveAs(empty.c_str()));
    // Zero children under the root still needs a root that parses; an empty file would give an
    // error message here.
    EXPECT_EQ(Xml(empty, "count(/*/*)"), "0");
}

TEST_F(ReportSave, XmlTemplateNamesTheTagsAndTheSkippedFields)
{
    Choose("ПРОДАЖИ", "X1");
    const std::string file = Path("short.xml");
    ASSERT_TRUE(view->SaveAs(file.c_str())) << view->m_saveError.GetText();
    EXPECT_EQ(Xml(file, "name(/*)"), U("Продажи"));
    EXPECT_EQ(Xml(file, U("count(/*/Строка)")), "6");
    // The template skips price and sold, while region, which it does not mention, is still
    // written.
    EXPECT_EQ(Xml(file, "count(//price)"), "0");
    EXPECT_EQ(Xml(file, "count(//sold)"), "0");
    EXPECT_EQ(Xml(file, U("string(/*/Строка[2]/region)")), "North");

    // A template that brings a query of its own is refused: the export is
    // of the report's context.
    Choose("ПРОДАЖИ", "X2");
    const std::string refused = Path("query.xml");
    EXPECT_FALSE(view->SaveAs(refused.c_str()));
    EXPECT_FALSE(fs::exists(refused));
    // Refusing the template must leave the report's own context in place for later saves.
    EXPECT_GE(view->Report().m_evaluator->FindContext("ПРОДАЖИ"), 0);
}

TEST_F(ReportSave, ContextAsDbaseReadsBackWithDbfread)
{
    Choose("ПРОДАЖИ");
    ASSERT_TRUE(view->SaveAs(Path("sales.dbf").c_str())) << view->m_saveError.GetText();
    // A format string for snprintf: its one %s takes the file name, so both tables are read by the
    // same script. The first printed line lists the fields, and each later line is one record.
    const char* read = "import dbfread\n"
                       "t = dbfread.DBF('%s', encoding='cp1251')\n"
                       "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
                       "for r in t: print(list(r.values()))\n";
    char code[512];
    std::snprintf(code, sizeof code, read, "sales.dbf");
    const std::string all = RunPython(folder, code);
    EXPECT_EQ(all.substr(0, all.find('\n')),
              "[('ID', 'N', 11, 0), ('REGION', 'C', 5, 0), ('AMOUNT', 'N', 11, 0), ('PRICE', 'N', 19, 6), "
              "('SOLD', 'D', 8, 0), ('NOTE', 'C', 1, 0)]")
        << all;
    EXPECT_NE(all.find("[1, 'North', 10, 1.5, datetime.date(2026, 1, 5), 'b']"), std::string::npos) << all;
    EXPECT_NE(all.find("[6, 'South', 1, 10.0, datetime.date(2026, 1, 1), 'f']"), std::string::npos) << all;

    // The template's structure picks and types the fields by name.
    Choose("ПРОДАЖИ", "D1");
    ASSERT_TRUE(view->SaveAs(Path("two.dbf").c_str())) << view->m_saveError.GetText();
    std::snprintf(code, sizeof code, read, "two.dbf");
    const std::string two = RunPython(folder, code);
    // Two of the six fields remain. ID shrinks from 11 to 5 digits and NOTE grows from 1 to 10
    // characters, as the template says and not as the data would suggest.
    EXPECT_EQ(two.substr(0, two.find('\n')), "[('ID', 'N', 5, 0), ('NOTE', 'C', 10, 0)]") << two;
    EXPECT_NE(two.find("[3, 'c']"), std::string::npos) << two;
}

TEST_F(ReportSave, NoContextChosenWritesNothing)
{
    for (const char* name : {"none.xml", "none.dbf"}) {
        // The dialog is confirmed but no context is picked. Unlike a cancel, this is reported as
        // an error, for both formats.
        view->chosen = -1;
        view->exportAnswer = true;
        const std::string file = Path(name);
        EXPECT_FALSE(view->SaveAs(file.c_str())) << name;
        EXPECT_FALSE(fs::exists(file)) << name;
        EXPECT_NE(std::string(view->m_saveError.GetText()).find("Не выбран контекст"), std::string::npos);
    }
}
