// Filling a list box of a form from a query: 10,000 rows (code, name) from
// PostgreSQL through the data source's query on the own branch into a
// shown list box (FillListFromQuery: the rows appended, the first
// selected, the code column bound), beside loading the same rows into a
// data cursor with CDataCursor::CreateFromQuery on the same connection,
// the step the fill itself starts with. Medians of 5, in turns; an optional
// argument sets the number of rows.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_timing.h"
#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "datasource/datasource.h"
#include "forms/controls/listboxform.h"
#include "forms/controls/listfill.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_form_fill";
constexpr const char* kQuery = "SELECT code, name FROM bench_fill_rows ORDER BY code";

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    testsupport::UseTestOdbcIni();
    const testsupport::PgCluster& pg = testsupport::Postgres();
    testsupport::OdbcSession admin(testsupport::PgConnect());
    if (!admin.connected())
        bench::Fail(kProgram, "no connection: " + admin.error());
    for (const std::string& sql :
         {std::string("DROP TABLE IF EXISTS bench_fill_rows"),
          std::string("CREATE TABLE bench_fill_rows (code varchar(20), name varchar(100))"),
          "INSERT INTO bench_fill_rows SELECT lpad(g::text, 8, '0'), 'Товар номер ' || g || ' (упаковка)' FROM "
          "generate_series(1, " +
              std::to_string(rows) + ") g",
          std::string("ANALYZE bench_fill_rows"), std::string("DELETE FROM param WHERE param = 'branchcode'"),
          std::string("INSERT INTO param (param, value) VALUES ('branchcode', 'T01')")}) {
        const testsupport::QueryResult r = admin.Run(sql);
        if (!r.ok)
            bench::Fail(kProgram, sql.substr(0, 60) + ": " + r.error);
    }
    const std::string server = pg.host + ";PORT=" + pg.port;
    CDataSource source(server.c_str(), pg.database.c_str(), pg.user.c_str(), pg.password.c_str(), 1,
                       testsupport::kPgDriverAlias);
    if (!source.IsBound())
        bench::Fail(kProgram, std::string("no data source: ") + source.GetErrorText().GetText());
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd host;
    if (!host.CreateEx(0, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, 0))
        bench::Fail(kProgram, "no host window");

    int filled = 0, loaded = 0;
    CString firstCode;
    const auto [fill, load] = bench::MedianInTurns(
        5,
        [&] {
            CFormListBox list;
            list.CreateList(&host, 0, 1);
            ::MoveWindow(list.m_hWnd, 0, 0, 380, 380, TRUE);
            list.SetCapacity(rows + 1);
            if (!FillListFromQuery(&list, "", kQuery, "code", "name", "", "", &source))
                bench::Fail(kProgram, std::string("the fill failed: ") + source.GetErrorText().GetText());
            filled = list.GetCount();
            firstCode = list.GetItemText(0, 1);
            list.DestroyWindow();
        },
        [&] {
            CDataCursor cursor;
            if (!cursor.CreateFromQuery(kQuery, source.GetDatabase()))
                bench::Fail(kProgram, std::string("the load failed: ") + cursor.GetErrorText().GetText());
            loaded = cursor.GetRecordCount();
        });
    host.DestroyWindow();
    if (filled != rows || loaded != rows || firstCode != "00000001")
        bench::Fail(kProgram, "rows: filled " + std::to_string(filled) + ", loaded " + std::to_string(loaded));

    std::printf("list box fill from PostgreSQL: %d rows (code, name), medians of 5 in turns\n", rows);
    std::printf("  list box, FillListFromQuery            %8.1f ms  %10.0f rows/s\n", fill * 1e3, rows / fill);
    std::printf("  data cursor, CreateFromQuery           %8.1f ms  %10.0f rows/s\n", load * 1e3, rows / load);
    bench::GoalAtMost("list box fill / cursor load", fill / load, 3);
    return 0;
}
