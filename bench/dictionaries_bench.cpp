// Building the object picker's function tree (headless) from 5,000
// functions in 100 nested folders: one level query per folder, as the
// picker walks them, and every row inserted into the tree; beside psql
// running the same level queries (as rendered for PostgreSQL) from a file
// in one session, in the same run. Goal: within 2x of psql by the
// medians.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/psql_command.h"
#include "bench_timing.h"
#include "core/odbc/database.h"
#include "platform/kernel/msgbox.h"
#include "platform/tsql/tsql.h"
#include "report/select_object.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "ui/framework/app.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_dictionaries";
constexpr int kRuns = 5;

// The picker timing its own tree builds once it waits for the user.
struct TimedPicker : CR_SelectObject {
    using CR_SelectObject::CR_SelectObject;
    std::vector<double> times;
    int items = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CGM_IDLETICK && items == 0) {
            times = bench::Runs(
                kRuns, [&] { BuildTree(); }, bench::WallSeconds);
            items = static_cast<int>(SendMessageA(Tree(), TVM_GETCOUNT, 0, 0));
            EndDialog(IDCANCEL);
            return 0;
        }
        return CR_SelectObject::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::string error;
    const std::string connect = testsupport::PgDatabaseConnect("bench_dictionaries", &error);
    if (connect.empty())
        bench::Fail(kProgram, error);
    // 10 folders at the top, 9 inside each: 100 folders; the functions
    // spread over them.
    {
        testsupport::OdbcSession sql(connect);
        const std::string setup =
            "DELETE FROM blankovar_functions;"
            "INSERT INTO blankovar_functions (name, parent, folder) SELECT 'Папка ' || n, 0, 1 FROM "
            "generate_series(1, 10) AS n;"
            "INSERT INTO blankovar_functions (name, parent, folder) SELECT 'Папка ' || t.identity_column || '.' || n, "
            "t.identity_column, 1 FROM blankovar_functions t, generate_series(1, 9) AS n WHERE t.folder = 1;"
            "INSERT INTO blankovar_functions (name, description_, parent, folder) SELECT 'F' || n, 'F' || n || ' (A "
            "INT, B)', (SELECT identity_column FROM blankovar_functions WHERE folder = 1 ORDER BY identity_column "
            "OFFSET n % 100 LIMIT 1), 0 FROM generate_series(1, " +
            std::to_string(entries) + ") AS n";
        const auto made = sql.Run(setup);
        if (!made.ok)
            bench::Fail(kProgram, made.error);
    }
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, "no connection");
    InitFramework(nullptr, nullptr, "", SW_HIDE);
    CGWinApp app;
    TimedPicker picker(nullptr, 1, &db, "sprconcepts");
    picker.DoModal();
    // The root, the built-in node and its 465, 100 folders, the entries.
    if (picker.items < entries + 100)
        bench::Fail(kProgram, "the tree holds " + std::to_string(picker.items) + " items");

    // The same level queries in the order the picker runs them.
    testsupport::OdbcSession sql(connect);
    const auto folders = sql.Run("SELECT identity_column FROM blankovar_functions WHERE folder = 1 ORDER BY "
                                 "identity_column");
    const std::string file = testsupport::TempDir() + "/levels.sql";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || !folders.ok)
        bench::Fail(kProgram, "cannot write " + file);
    std::string text =
        tsql::Render(PickerLevelSql("blankovar_functions", true, 0, ""), tsql::Dialect::PostgreSQL) + ";\n";
    for (const auto& row : folders.rows)
        text += tsql::Render(PickerLevelSql("blankovar_functions", true, std::atoi(row[0].c_str()), ""),
                             tsql::Dialect::PostgreSQL) +
                ";\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::string command = bench::PsqlCommand();
    const std::string database = " -d " + testsupport::Postgres().database;
    command.replace(command.rfind(database), database.size(), " -d bench_dictionaries");
    const std::string psql =
        "PGCLIENTENCODING=WIN1251 " + command + " -v ON_ERROR_STOP=1 -A -t -f " + file + " > /dev/null";
    int status = 0;
    const auto peer = bench::ReportedRuns(
        kRuns, [&] { return bench::WallSeconds([&] { status |= bench::System(psql); }); }, true);
    if (status != 0)
        bench::Fail(kProgram, "psql failed");
    std::printf("the picker's function tree: %d functions in 100 folders, %zu level queries, %d runs each (min, "
                "median, max), load average %s\n",
                entries, folders.rows.size() + 1, kRuns, bench::LoadAverage().c_str());
    bench::PrintSpread(("picker: queries and tree of " + std::to_string(picker.items) + " items").c_str(),
                       bench::SpreadOf(picker.times));
    bench::PrintSpread("psql, the same level queries", bench::SpreadOf(peer));
    bench::GoalAtMost("picker tree / psql", bench::MedianRatio(picker.times, peer), 2);
    return 0;
}
