// The selection window over 100,000 goods rows of SQLite through ODBC, in
// one run: FilterGrid for five typed texts (contained, case ignored) beside
// SQLite's WHERE name LIKE '%text%' over the same rows (python3's sqlite3,
// fetching the rows); then the selection box's MarkChosenRows with 1,000
// chosen codes beside python3 building a set of the codes and marking the
// same rows. CPU seconds, the medians of three (min, median and max at
// the end). An optional argument sets the
// rows (100,000 by default; at least 1,000).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "datasource/datasource.h"
#include "forms/metadata.h"
#include "forms/select/selectbox.h"
#include "forms/select/selectwindow.h"
#include "platform/window/winuser.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_select_filter";
// Also the divisor of the row count when the chosen codes are spread, so the table must hold at
// least this many rows.
constexpr int kChosen = 1000;
// They range from broad to empty. "5" matches wherever the digit occurs, "ITEM 77" the rows where
// i % 97 is 77, "Goods 12345 " with its closing space just row 12345 (none in a smaller table),
// and "zzz" nothing.
const char* const kTexts[] = {"goods 1", "ITEM 77", "5", "Goods 12345 ", "zzz"};

// The script must print its times and nothing else, since the whole output is handed to PeerTimes.
double PythonSeconds(const std::string& script)
{
    const std::string path = testsupport::TempDir() + "/select_filter.py";
    // The unnamed stream is closed at the end of this statement, so the script is completely
    // written before python3 opens it.
    std::ofstream(path) << script;
    return bench::SpreadOf(bench::PeerTimes(kProgram, bench::CommandOutput(kProgram, "python3 " + path))).median;
}

}  // namespace

int main(int argc, char** argv)
{
    // The lower bound keeps kRows / kChosen at 1 or more. With a step of 0 the chosen codes would
    // all be 0000001.
    const int kRows = std::max(1000, static_cast<int>(bench::SizeArgument(argc, argv, 100000)));
    testsupport::UseTestOdbcIni();
    const std::string path = testsupport::TempDir() + "/select_filter.db";
    CDatabase db;
    if (!db.OpenEx(testsupport::SqliteConnect(path).c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, "no SQLite connection");
    // Stops at the first statement that fails. Row 98, for example, gets the code 0000098 and the
    // name "Goods 98 item 1", as 98 % 97 is 1.
    for (const std::string& sql : {
             std::string("CREATE TABLE param (param varchar(40), value varchar(250))"),
             std::string("INSERT INTO param VALUES ('branchcode', 'B01')"),
             std::string("CREATE TABLE goods (code varchar(10), name varchar(60))"),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
                 ") INSERT INTO goods SELECT printf('%07d', i), 'Goods ' || i || ' item ' || (i % 97) FROM n",
         })
        if (!db.ExecuteSQL(sql.c_str()))
            bench::Fail(kProgram, "cannot fill the table: " + std::string(db.GetErrorText().GetText()));
    CDataSource source(db.GetHandle());
    InitFramework(nullptr, nullptr, "", SW_HIDE);
    CGWnd owner;
    if (!owner.CreateEx(0, "owner", WS_POPUP, 0, 0, 300, 200, nullptr, 0))
        bench::Fail(kProgram, "no owner window");

    SelectFromQueryParams p;
    // The parameters point to locals declared before the window, which therefore outlive it.
    p.owner = &owner;
    p.dataSource = &source;
    p.screenRect = {0, 20, 400, 40};
    p.sourceKind = 4;
    p.sourceText = "SELECT code, name FROM goods";
    // As a box with MultiSelect opens it: with buttons, so that every
    // chosen row keeps its mark.
    p.showButtons = true;
    p.showMarks = true;
    CSelectFromQuery window(p);
    // The window is a local object, so it must not delete itself.
    window.m_selfDelete = false;
    if (!window.Open())
        bench::Fail(kProgram, window.LastFailure().GetText());
    CDataCursor* cursor = window.GetGridView()->GetDataCursor();

    std::printf("select_filter: %d goods rows of SQLite through ODBC (medians of 3)\n", kRows);
    std::printf("  FilterGrid (contains, case ignored) beside SQLite LIKE '%%text%%' (python3 sqlite3):\n");
    for (const char* text : kTexts) {
        // All three runs apply the same text, so the second and third start from a grid already
        // filtered by it.
        const double ours = bench::MedianCpu(3, [&] { window.FilterGrid(nullptr, text, true); });
        const int rows = cursor->GetRecordCount();
        // The connection is opened before the clock starts, and fetchall puts the reading of the
        // rows inside the timed part. The texts hold no % or _, so LIKE with a % at each end is a
        // plain search for contained text.
        const std::string script = "import sqlite3, time\n"
                                   "db = sqlite3.connect('" +
                                   path +
                                   "')\n"
                                   "times = []\n"
                                   "for _ in range(3):\n"
                                   "    t = time.process_time()\n"
                                   "    r = db.execute(\"SELECT code, name FROM goods WHERE name LIKE ?\", "
                                   "('%" +
                                   text +
                                   "%',)).fetchall()\n"
                                   "    times.append(time.process_time() - t)\n"
                                   "print(len(r), *times)\n";
        const std::string path2 = testsupport::TempDir() + "/select_like.py";
        std::ofstream(path2) << script;
        const std::string out = bench::CommandOutput(kProgram, "python3 " + path2);
        // The script prints the row count ahead of its three times; the 1 keeps that count out of
        // the median.
        const double peer = bench::SpreadOf(bench::PeerTimes(kProgram, out, 1)).median;
        // atoi stops at the first space and so yields SQLite's row count. Printed beside the
        // grid's, it shows whether both matched the same number of rows.
        std::printf("    %-14s FilterGrid %.4f s (%6d rows)   SQLite %.4f s (%d rows)\n",
                    ("\"" + std::string(text) + "\"").c_str(), ours, rows, peer, std::atoi(out.c_str()));
        bench::NoGoal(("FilterGrid \"" + std::string(text) + "\" / SQLite LIKE").c_str(), ours / peer);
    }
    // The last text, "zzz", matches no row, so the filter has to be lifted before rows can be
    // marked.
    window.FilterGrid(nullptr, nullptr, true);

    // 1,000 codes chosen earlier, spread over the rows.
    CSelectBox box;
    CMetaData metadata(&source, "", 0, 0);
    box.m_metadata = &metadata;
    box.m_selectType = kSelectBoxSource;
    box.m_multiSelect = true;
    std::string codes;
    for (int i = 0; i < kChosen; ++i) {
        char code[16];
        // The same seven-digit form as in the table, as codes are compared as text. With 100,000
        // rows the step is 100: 0000001, 0000101, up to 0099901, which stays within the table.
        std::snprintf(code, sizeof code, "%07d", 1 + i * (kRows / kChosen));
        // Builds a quoted list such as '0000001','0000101', with a comma before each code but the
        // first.
        codes += (codes.empty() ? "'" : ",'") + std::string(code) + "'";
    }
    box.m_codesList = codes.c_str();
    const double marking = bench::MedianCpu(3, [&] { box.MarkChosenRows(window.GetGridView(), kSelectViewGrid); });
    int marked = 0;
    // Counted outside the timed part and printed beside kChosen, so that a chosen code left
    // without a mark shows up.
    for (int i = 0; i < cursor->GetRecordCount(); ++i)
        marked += window.GetGridView()->IsPositionMarked(i) ? 1 : 0;
    // The rows are loaded before the clock starts, while splitting the list and building the set
    // are timed, because MarkChosenRows also starts from the codes as one text.
    const double python = PythonSeconds("import sqlite3, time\n"
                                        "rows = [r[0] for r in sqlite3.connect('" +
                                        path +
                                        "').execute('SELECT code FROM goods')]\n"
                                        "codes = \"" +
                                        codes +
                                        "\"\n"
                                        "times = []\n"
                                        "for _ in range(3):\n"
                                        "    t = time.process_time()\n"
                                        "    chosen = set(c.strip(\"'\") for c in codes.split(','))\n"
                                        "    marks = [i for i, c in enumerate(rows) if c in chosen]\n"
                                        "    times.append(time.process_time() - t)\n"
                                        "print(*times)\n");
    std::printf("  MarkChosenRows, %d codes: %.4f s (%d rows marked)   python3 set and marks %.4f s\n", kChosen,
                marking, marked, python);
    // A ratio above 1 means that MarkChosenRows took more CPU time than python3.
    bench::NoGoal("MarkChosenRows / python3 set and marks", marking / python);
    owner.DestroyWindow();
    // The ratios do not affect the exit status.
    return 0;
}
