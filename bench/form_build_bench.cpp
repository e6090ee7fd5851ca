// A form of 200 controls built from its description in PostgreSQL: the
// description read from metadatadepository (a fresh metadata cache each
// time), applied, the window created with its layout windows, separators
// and 200 buttons, and EVENT_INIT fired, on the headless backend; beside
// python3's xml.etree parse of the same description text, the floor of
// any reader of it. An optional argument scales the number of builds.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "automation/factory.h"
#include "bench_timing.h"
#include "datasource/datasource.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/kernel/codepage.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_form_build";
// Counts the buttons without the separator. The check after the builds expects exactly this many
// from GetControls, while the Python script expects one more, as it counts every FormControl
// element.
constexpr int kControls = 200;

// A popup form with a vertical separator and 200 buttons in tab order,
// half on each side, anchored.
std::string Description()
{
    // The Cyrillic text is held in code page 1251, although the XML declaration names UTF-8. The
    // database gets it in this form; the copy for Python is converted first.
    std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Form><Caption>Заказ</Caption>"
                    "<WindowStyle>POPUP</WindowStyle><Titlebar>Да</Titlebar><Closable>Да</Closable>"
                    "<Sizable>Да</Sizable><ThickFrame>Да</ThickFrame><Width>900</Width><Height>700</Height>"
                    "<FormControl><ObjectDefinition><ObjectType>FORMSEPARATOR</ObjectType>"
                    "<ObjectName>Split</ObjectName></ObjectDefinition><Width>440</Width><Height>700</Height>"
                    "<FormControlDescription><Vertical>Да</Vertical></FormControlDescription></FormControl>";
    for (int i = 0; i < kControls; ++i) {
        // Even buttons go to layout 0 and odd ones to layout 1, so two neighbours share a row
        // number and the same coordinates in different layouts. Each layout is a grid of four
        // columns. Button 13 has layout 1 and row 6, which gives Left 10 + 2 * 100 = 210, Top 10 +
        // 1 * 30 = 40 and TabIndex 14.
        const int layout = i % 2;
        const int row = i / 2;
        d += "<FormControl><ObjectDefinition><ObjectType>BUTTON</ObjectType><ObjectName>Button" + std::to_string(i) +
             "</ObjectName></ObjectDefinition><Layout>" + std::to_string(layout) + "</Layout><Left>" +
             std::to_string(10 + (row % 4) * 100) + "</Left><Top>" + std::to_string(10 + (row / 4) * 30) +
             "</Top><Width>90</Width><Height>24</Height><TabIndex>" + std::to_string(i + 1) +
             "</TabIndex><Anchor>ABSOLUTE_LEFT</Anchor><FormControlDescription><Text>Кнопка " + std::to_string(i) +
             "</Text></FormControlDescription></FormControl>";
    }
    d += "</Form>";
    return d;
}

// Doubles each apostrophe so that the text can stand inside a single-quoted SQL literal: O'Brien
// becomes O''Brien. Other characters pass unchanged, and the caller adds the outer quotes.
std::string Quoted(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // Builds come in fives: an argument of 3 gives 15, while zero, a negative number or text that
    // is not a number falls back to 5.
    const int builds = 5 * (argc > 1 ? std::max(1, std::atoi(argv[1])) : 1);
    testsupport::UseTestOdbcIni();
    const testsupport::PgCluster& pg = testsupport::Postgres();
    testsupport::OdbcSession admin(testsupport::PgConnect());
    if (!admin.connected())
        bench::Fail(kProgram, "no connection: " + admin.error());
    const std::string text = Description();
    // The DELETE must come before the INSERT, so that a row left by an earlier run neither stays
    // beside the new description nor collides with it.
    for (const std::string& sql :
         {std::string("DELETE FROM metadatadepository WHERE objectid = 'BENCHFORM'"),
          "INSERT INTO metadatadepository (objectid, objectname, parentid, objecttype, objectdesc, "
          "customizationlevel) VALUES ('BENCHFORM', 'bench', '', 'form', '" +
              Quoted(text) + "', 0)"}) {
        const testsupport::QueryResult r = admin.Run(sql);
        // The statement is cut to 60 characters because the INSERT carries the whole description.
        if (!r.ok)
            bench::Fail(kProgram, sql.substr(0, 60) + ": " + r.error);
    }
    // The port travels inside the server argument as a further connection attribute, in the form
    // host;PORT=number, since the constructor is given no separate port.
    const std::string server = pg.host + ";PORT=" + pg.port;
    CDataSource source(server.c_str(), pg.database.c_str(), pg.user.c_str(), pg.password.c_str(), 1,
                       testsupport::kPgDriverAlias);
    if (!source.IsBound())
        bench::Fail(kProgram, std::string("no data source: ") + source.GetErrorText().GetText());
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CEvaluate evaluator;

    int controls = 0;
    const double ours = bench::Median(builds, [&] {
        // The metadata object lives for one build, so the environment has to be stored anew each
        // time, before the form is made. The form is declared last and therefore destroyed first,
        // while the metadata it was given still exists.
        CMetaData metadata(&source, source.GetBranchCode().GetText(), 0, 0);
        StoreEnvironment(&source, &metadata, &evaluator, nullptr, nullptr, nullptr);
        CForm form(&source, &metadata, &evaluator);
        // The three steps depend on their order: the description is loaded, then the automation
        // object is made, then the window. The first failure skips the rest and ends the run.
        if (!form.LoadByObjectId(nullptr, "", "BENCHFORM", nullptr) || !form.CreateAutomationObject() ||
            !form.CreateWithParentObject(nullptr, "", nullptr, 0, static_cast<DWORD>(-1), static_cast<DWORD>(-1),
                                         nullptr))
            bench::Fail(kProgram, "the form was not built");
        // The count is taken while the window still exists. Destroying the window and the local
        // objects happens inside the measured function too, so their cost is part of each build.
        controls = form.GetControls()->GetCount();
        form.DestroyWindow();
    });
    // The last build's metadata is already destroyed, so the stored pointers are cleared before
    // anything else can use them.
    StoreEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (controls != kControls)
        bench::Fail(kProgram, "the form has " + std::to_string(controls) + " controls");

    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string file = dir + "/form_build_bench.xml";
    const std::string script = dir + "/form_build_bench.py";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        // ElementTree trusts the declared encoding, so the bytes have to be real UTF-8; the 1251
        // text would fail to parse at its first Cyrillic letter.
        const std::string utf8 = Cp1251ToUtf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
    }
    // The script reads the file before its clock starts and parses it as many times as the form
    // was built. Its assertion expects 201 direct children named FormControl, the separator and
    // 200 buttons, so a truncated or wrong file gives no times at all. The times must stay the
    // script's sole output, because that output is parsed as numbers.
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fprintf(f,
                     "import sys, time\nimport xml.etree.ElementTree as ET\n"
                     "data = open(sys.argv[1], 'rb').read()\ntimes = []\n"
                     "for _ in range(%d):\n"
                     "    t = time.perf_counter(); root = ET.fromstring(data)\n"
                     "    times.append(time.perf_counter() - t)\n"
                     "assert len(root.findall('FormControl')) == %d\nprint(*times)\n",
                     builds, kControls + 1);
        std::fclose(f);
    }
    const std::string out = bench::CommandOutput(kProgram, "/usr/bin/python3 " + script + " " + file);
    const double parse = bench::SpreadOf(bench::PeerTimes(kProgram, out)).median;
    std::remove(file.c_str());
    std::remove(script.c_str());
    // The size printed is that of the 1251 text, with one byte for a Cyrillic letter; the UTF-8
    // file Python parses is larger.
    std::printf("A form of %d buttons and a separator (%zu bytes of description), medians of %d builds\n", kControls,
                text.size(), builds);
    std::printf("  read from PostgreSQL to EVENT_INIT    %8.4f s\n", ours);
    std::printf("  python3 xml.etree parse of the text   %8.4f s\n", parse);
    std::printf("  ratio build / parse                   %8.1f\n", parse > 0 ? ours / parse : 0.0);
    // The goal is an absolute 0.3 seconds for the median build; the ratio to Python's parse is
    // printed without a limit.
    bench::GoalBelow("form build, read from PostgreSQL to EVENT_INIT", ours, 0.3, "s");
    return 0;
}
