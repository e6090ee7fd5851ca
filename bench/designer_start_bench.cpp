// The designer's start-up on PostgreSQL without a display: connecting, the
// session line, the concepts-table check, DB_NAME, the parameter and user
// property loaders, the four lookup lists and the default output formats,
// beside psql connecting and running the same statements (as rendered for
// PostgreSQL) from a file, in the same run. The lists' row counts are
// compared first.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/tables/table.h"
#include "designer/app.h"
#include "platform/tsql/tsql.h"
#include "report/default_formats.h"
#include "report/template_model.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_designer_start";

// What the start-up sends, in its order.
const char* const kStatements[] = {
    "SET NOCOUNT ON SET DATEFIRST 1 SET DATEFORMAT dmy ",
    "SELECT name FROM sysobjects WHERE name='sprconcepts' AND xtype='U'",
    "SELECT DB_NAME( ) AS dbname",
    "SELECT param, value FROM param",
    "SELECT prop_, value_ FROM userpropex WHERE user_=SUSER_SNAME()",
    "SELECT code, name FROM sprtabs ORDER BY name",
    "SELECT name, parent, identity_column as ic, folder, CONVERT(int, 0) as hitem, expr_, timestamp_column FROM "
    "sprconcepts ORDER BY name",
    "SELECT name, identity_column as ic FROM spr_v000 ORDER BY name",
    "SELECT name, connection_string, identity_column as ic FROM blankovar_connections ORDER BY name",
};

// Builds the start of a shell command to which the caller appends its options. The variables in
// front apply to this psql process alone, and -X keeps a personal psqlrc from changing the output
// or the timing.
std::string Psql(const testsupport::PgCluster& pg)
{
    return "PGCLIENTENCODING=WIN1251 PGPASSWORD='" + pg.password + "' /usr/lib/postgresql/15/bin/psql -X -q -h " +
           pg.host + " -p " + pg.port + " -U " + pg.user + " -d " + pg.database;
}

}  // namespace

// Fills the tables, starts the application once to check its lists, writes the same statements to
// a script, then times both sides in turns.
int main(int argc, char** argv)
{
    // Rows in the lists, as a shop has them (an argument sets the count).
    const int rows = argc > 1 ? std::atoi(argv[1]) : 500;
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string connect = testsupport::PgConnect();
    {
        // The block ends this session before the application opens its own connection.
        testsupport::OdbcSession session(connect);
        const std::string n = std::to_string(rows);
        // The user properties are stored under the login of the cluster, because their loader
        // selects by SUSER_SNAME(). Every list table gets the same number of new rows, which the
        // check on the lists relies on.
        for (const std::string& sql :
             {"INSERT INTO param (param, value) SELECT 'p' || i, 'value ' || i FROM generate_series(1, " + n +
                  ") i ON CONFLICT DO NOTHING",
              std::string("INSERT INTO param (param, value) VALUES ('branchmainsklad', '7') ON CONFLICT DO NOTHING"),
              "INSERT INTO userpropex (user_, prop_, value_) SELECT '" + pg.user +
                  "', 'prop' || i, 'v' || i FROM generate_series(1, " + n + ") i ON CONFLICT DO NOTHING",
              "INSERT INTO sprtabs (code, name) SELECT 'T' || i, 'Справочник ' || i FROM generate_series(1, " + n +
                  ") i",
              "INSERT INTO sprconcepts (code, name, expr_) SELECT 'C' || i, '@CONCEPT' || i, 'x + ' || i FROM "
              "generate_series(1, " +
                  n + ") i",
              "INSERT INTO spr_v000 (code, name, sql_text) SELECT 'V' || i, 'VIEW' || i, '''SELECT 1''' FROM "
              "generate_series(1, " +
                  n + ") i",
              "INSERT INTO blankovar_connections (name, connection_string) SELECT 'conn' || i, 'DSN=x' || i FROM "
              "generate_series(1, " +
                  n + ") i"}) {
            // A failed insert stops the benchmark, since shorter tables would make the start look
            // faster.
            const auto result = session.Run(sql);
            if (!result.ok)
                bench::Fail(kProgram, sql + ": " + result.error);
        }
    }
    InitFramework(nullptr, nullptr, "", SW_HIDE);
    CBlankovarApp app;
    app.m_connectString = connect.c_str();
    std::vector<std::unique_ptr<ReportDataFormat>> formats;
    // One complete start, used both for the check and for the timed runs.
    const auto start = [&] {
        // Closing first makes every run pay for a new connection, as psql does.
        app.Database().Close();
        // The order matters: the session settings need the open connection, and the lists load
        // under those settings. The first step to fail skips the rest.
        if (!app.Database().OpenEx(app.m_connectString, kOpenNoOdbcDialog) || !app.PrepareSession() ||
            !app.LoadPickerLists())
            bench::Fail(kProgram, "the start failed: " + std::string(app.Database().GetErrorText().GetText()));
        // Emptied so that each run builds the formats anew instead of adding to those of the run
        // before.
        formats.clear();
        if (AddDefaultDataFormats(&formats) != 6)
            bench::Fail(kProgram, "the default formats are missing");
    };
    // This untimed start fills the lists counted below and brings out a failure before any timing.
    start();
    std::string script;
    // The statements are kept in their T-SQL form and rendered here, each closed by a semicolon so
    // that psql runs them one by one.
    for (const char* sql : kStatements)
        script += tsql::Render(sql, tsql::Dialect::PostgreSQL) + ";\n";
    const std::string file = testsupport::TempDir() + "/start.sql";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        bench::Fail(kProgram, "cannot write " + file);
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
    // ON_ERROR_STOP turns a failed statement into a non-zero exit status. Unaligned output with
    // tuples only drops headers and footers, so the line count follows the rows.
    const std::string psql = Psql(pg) + " -v ON_ERROR_STOP=1 -A -t -f " + file;
    // The same rows on both sides: psql's list queries against our lists.
    const std::string out = bench::CommandOutput(kProgram, psql + " | wc -l");
    int listed = 0;
    for (const int kind : {kPickerSheetTabs, kPickerConcepts, kPickerViews, kPickerConnections})
        listed += app.GetPickerList(kind)->GetRecCount();
    // A lower bound, because the tables may hold other rows as well: with the default 500 rows the
    // four lists must reach 2000 together. The line count from psql is only printed.
    if (listed < 4 * rows)
        bench::Fail(kProgram, "the lists hold fewer rows than the tables");
    // Statuses are combined with OR, so a failure in any run is still seen after the last one.
    int status = 0;
    // Taking turns spreads a change in the machine's load over both sides. The psql time includes
    // starting its process.
    const auto [ours, peer] = bench::MedianInTurns(5, start, [&] { status |= bench::System(psql + " > /dev/null"); });
    if (status != 0)
        bench::Fail(kProgram, "psql failed");
    // The psql figure counts the lines of all the statements, not just those of the four lists.
    std::printf("designer start on PostgreSQL (%d rows in each list, %d lines from psql), medians of 5 in turns\n",
                rows, std::atoi(out.c_str()));
    std::printf("    connect, settings, checks, loaders, lists   %7.3f s\n", ours);
    std::printf("    psql, connect and the same statements       %7.3f s\n", peer);
    // The ratio is reported without a limit to meet.
    bench::NoGoal("designer start / psql", ours / peer);
    app.ExitInstance();
    return 0;
}
