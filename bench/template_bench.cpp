// A report template of 10,000 text cells saved to and loaded from
// PostgreSQL (one transaction: header, clearing the rows, one INSERT per
// object), beside psql running the same statements from a file in one run
// and psql reading the same rows. The row counts are compared first. An
// optional argument sets the cell count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_timing.h"
#include "core/odbc/database.h"
#include "report/row_writers.h"
#include "report/templateview.h"
#include "report_views.h"
#include "support/pg_cluster.h"

namespace {

// Fills a template view with a grid of text cells and saves it once, which yields the code that
// all later statements use as their key. The rows of that same document are then captured as
// INSERT text and wrapped into a script that replaces the rows under this code, so the view and
// psql write over each other's result. Timing starts only after both have stored the same number
// of rows.
constexpr const char* kProgram = "bench_template";

using BenchView = BenchTemplateView;

// The statements a save sends, as a psql script.
struct ScriptSink : TemplateRowSink {
    // Must be set before the rows are written, as Write puts it into each INSERT.
    std::string code;
    std::string text;
    bool Write(const TemplateRow& row) override
    {
        text += TemplateRowInsert(code, row);
        text += ";\n";
        return true;
    }
};

// A shell command prefix to which callers add their options. The assignments before psql set its
// environment for that command alone, and WIN1251 is how the script's bytes are read.
std::string Psql(const testsupport::PgCluster& pg)
{
    return "PGCLIENTENCODING=WIN1251 PGPASSWORD='" + pg.password + "' /usr/lib/postgresql/15/bin/psql -X -q -h " +
           pg.host + " -p " + pg.port + " -U " + pg.user + " -d " + pg.database;
}

}  // namespace

int main(int argc, char** argv)
{
    const int cells = argc > 1 ? std::atoi(argv[1]) : 10000;
    const testsupport::PgCluster& pg = testsupport::Postgres();
    CDatabase db;
    if (!db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, "cannot connect: " + std::string(db.GetErrorText().GetText()));

    BenchView view(&db);
    view.ResetDocument(true, false);
    for (int i = 0; i < cells; ++i) {
        // A hundred cells to a row: i = 250 gives column 50 and row 2, so x = 50000 and y = 1000.
        // Cells of 900 x 400 in steps of 1000 x 500 never overlap.
        const int x = i % 100 * 1000, y = i / 100 * 500;
        const CellId id = view.AddCell(RECT{x, y, x + 900, y + 400});
        char text[64];
        std::snprintf(text, sizeof text, "Ячейка %d 'итог' #%d", i, i % 7);
        view.SetCellText(id, text, false);
    }
    const CString code = view.SaveTemplate("Бенчмарк", "");
    if (code.IsBlank())
        bench::Fail(kProgram, "the first save failed");
    const std::string key = code.GetText();

    ScriptSink sink;
    sink.code = key;
    WriteTemplateRows(sink, view.Doc(), view.TemplateDoc().m_template);
    const std::string dir = testsupport::TempDir();
    const std::string file = dir + "/save.sql";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        bench::Fail(kProgram, "cannot write " + file);
    // The DELETE before the INSERTs lets the script run repeatedly without piling up rows. The
    // UPDATE relies on the header left by the first save.
    const std::string script = "BEGIN;\nUPDATE blankovar_templates SET name='Бенчмарк', note='' WHERE code='" + key +
                               "';\nDELETE FROM blankovar_temp_inter WHERE code='" + key + "';\n" + sink.text +
                               "COMMIT;\n";
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);

    const std::string psql = Psql(pg);
    const std::string count = psql + " -A -t -c \"SELECT count(*) FROM blankovar_temp_inter WHERE code='" + key + "'\"";
    // Counted before the script runs, since the script replaces these very rows.
    const std::string ours = bench::CommandOutput(kProgram, count);
    // Without ON_ERROR_STOP psql would carry on past a failed statement and still exit with 0.
    int status = bench::System(psql + " -v ON_ERROR_STOP=1 -f " + file + " > /dev/null");
    if (status != 0 || bench::CommandOutput(kProgram, count) != ours)
        bench::Fail(kProgram, "psql's script stored other rows");

    // The psql side also pays for starting a process and connecting on each run, while the view
    // keeps its open connection.
    const auto [save, psqlSave] = bench::MedianInTurns(
        3,
        [&] {
            view.SetModified(true);
            if (view.SaveTemplate("Бенчмарк", code) != code)
                bench::Fail(kProgram, "a save failed");
        },
        [&] { status |= bench::System(psql + " -v ON_ERROR_STOP=1 -f " + file + " > /dev/null"); });
    const std::string select =
        "SELECT objtype, properties, image_ FROM blankovar_temp_inter WHERE code='" + key + "' ORDER BY objtype, rnum";
    const auto [load, psqlLoad] = bench::MedianInTurns(
        3,
        [&] {
            // A fresh view for each load, so nothing stays from the run before.
            BenchView read(&db);
            if (!read.LoadTemplate(code))
                bench::Fail(kProgram, "a load failed");
        },
        [&] { status |= bench::System(psql + " -c \"" + select + "\" > /dev/null"); });
    // The |= keeps a nonzero exit from any timed run, so one check covers both comparisons.
    if (status != 0)
        bench::Fail(kProgram, "psql failed");
    // Cuts the line end psql prints: "12\n" becomes "12".
    const std::string rows = ours.substr(0, ours.find('\n'));
    std::printf("template of %d cells (%s rows) on PostgreSQL, medians of 3 in turns\n", cells, rows.c_str());
    std::printf("    SaveTemplate (one transaction)          %7.3f s\n", save);
    std::printf("    psql -f, the same statements            %7.3f s\n", psqlSave);
    std::printf("    LoadTemplate                            %7.3f s\n", load);
    std::printf("    psql, the same SELECT                   %7.3f s\n", psqlLoad);
    bench::NoGoal("SaveTemplate / psql -f", save / psqlSave);
    bench::NoGoal("LoadTemplate / psql SELECT", load / psqlLoad);
    return 0;
}
