// The data grid's daily load: a stock list of 10 columns (texts, integers,
// doubles shown "TYPE=N;PREC=2;") over 1,000,000 rows of SQLite.
//   load:   the grid's BuildSqlStatement (through the data source's branch
//           query) beside CDataCursor::CreateFromQuery of the same SELECT
//           and python3's sqlite3 fetchall() (texts as bytes: they are
//           stored in code page 1251); goal: within 1.25 x of
//           CreateFromQuery.
//   paint:  the first paint of a 1280 x 1024 headless window, and a Page
//           Down with its repaint, beside plain cairo drawing the same
//           visible cells (texts, rectangles, grid lines) on an image
//           surface of the same size; goal: within 3 x.
//   scroll: the same Page Down on a grid of 1,000 rows; goal: 1,000,000
//           rows within 1.2 x of 1,000.
// Times are the medians of several runs (min, median and max at the end;
// the goals count by the medians), wall clock for the load (the peers
// are other processes), this thread's CPU time for painting. An optional
// argument sets the large table's rows (1,000,000 by default).
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "datasource/datasource.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/codepage.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_grid_load";
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
// The text stops after "FROM " so that GridDescription can append either table name. kSelect
// repeats the same ten columns in the same order: the load goal compares like with like only while
// both lists match, and CairoPeer reads the columns by these positions.
constexpr const char* kFields = "SELECT code, name, unit, groupname, qty, reserved, minimum, price, cost, weight "
                                "FROM ";
constexpr const char* kSelect = "SELECT code, name, unit, groupname, qty, reserved, minimum, price, cost, weight "
                                "FROM goods";

// Makes the table afresh in three statements, run one by one in this order. The recursive query
// counts i from 1 to rows and derives each field from i, so the data is the same on every run. Row
// 45 gets code 0000045, group 5, qty 45, reserved 11, minimum 0, price 21.25, cost 22 and weight
// 5.625; the divisors 4.0, 3.0 and 8.0 keep SQLite from dividing whole numbers.
void MakeDatabase(CDatabase& db, const std::string& table, int rows)
{
    for (const std::string& sql : {
             "DROP TABLE IF EXISTS " + table,
             "CREATE TABLE " + table +
                 " (code varchar(10), name varchar(60), unit varchar(6), groupname varchar(30), qty integer, "
                 "reserved integer, minimum integer, price float, cost float, weight float)",
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
                 ") INSERT INTO " + table +
                 " SELECT printf('%07d', i), 'Товар номер ' || i, 'шт', 'Группа ' || (i % 40), i % 500, i % 17, "
                 "i % 9, 10 + (i % 1000) / 4.0, 7 + (i % 700) / 3.0, (i % 90) / 8.0 FROM n",
         })
        if (!db.ExecuteSQL(sql.c_str()))
            bench::Fail(kProgram, "cannot fill the table: " + std::string(db.GetErrorText().GetText()));
}

std::string GridDescription(const char* table)
{
    // Names and widths are paired by index and follow the order of kFields. CairoPeer holds the
    // same widths, so a change here belongs there too, or the two sides paint different cells.
    // They add up to 1090, so all ten columns fit into kWidth.
    const char* fields[] = {"code",     "name",    "unit",  "groupname", "qty",
                            "reserved", "minimum", "price", "cost",      "weight"};
    const int widths[] = {80, 240, 50, 160, 80, 80, 80, 110, 110, 100};
    std::string d = "<GridDescription><SQLStatement>" + std::string(kFields) + table + "</SQLStatement>";
    d += "<BranchList>B01</BranchList><FontName>Liberation Sans</FontName><FontSize>9</FontSize>";
    for (int i = 0; i < 10; ++i) {
        d += "<ColumnDescription><Id>" + std::to_string(i + 1) + "</Id><Width>" + std::to_string(widths[i]) +
             "</Width><Header><Caption>" + fields[i] + "</Caption></Header><Cell><Expression>" + fields[i] +
             "</Expression>";
        // Columns 7 to 9 are price, cost and weight, the float fields; CairoPeer prints the same
        // three with two decimals.
        if (i >= 7)
            d += "<Format>TYPE=N;PREC=2;</Format>";
        d += "</Cell></ColumnDescription>";
    }
    return d + "</GridDescription>";
}

// The grid of the table on its window, loaded.
struct GridOnWindow {
    // The data source, the description and the m_create bounds are set before CreateInForm, which
    // builds the window from them. HasError is asked as well, since a window may exist though its
    // data did not load. The grid keeps the plain source pointer, so the source must outlive it.
    GridOnWindow(CGWnd* host, CDataSource* source, const char* table)
    {
        grid = std::make_unique<CGridCtrl>();
        grid->m_dataSource = source;
        if (!grid->ApplyDescription(GridDescription(table).c_str(), 0))
            bench::Fail(kProgram, "the grid description does not read");
        grid->m_createLeft = 0;
        grid->m_createTop = 0;
        grid->m_createWidth = kWidth;
        grid->m_createHeight = kHeight;
        if (!grid->CreateInForm(host, host, TRUE) || grid->HasError())
            bench::Fail(kProgram, "the grid did not load: " + std::string(grid->GetErrorText().GetText()));
    }
    // The body runs before the members are destroyed, so the window goes while the grid object
    // still exists.
    ~GridOnWindow() { grid->DestroyWindow(); }
    void Paint()
    {
        // UpdateWindow sends a paint only when part of the window is invalid, and sends it at
        // once. Marking the whole window first therefore gives a full repaint that ends inside the
        // caller's timing.
        grid->Invalidate(FALSE);
        UpdateWindow(grid->GetSafeHwnd());
    }
    void PageDown()
    {
        // Nothing is invalidated here: the repaint covers what the grid's own scroll handling
        // marked. Both calls return only when their work is done, so the timing holds the scroll
        // and its paint.
        SendMessageA(grid->GetSafeHwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(grid->GetSafeHwnd());
    }
    std::unique_ptr<CGridCtrl> grid;
};

// Plain cairo: the same visible cells, texts, backgrounds and grid lines.
double CairoPeer(CDataCursor* cursor, int top, int visibleRows, int rowHeight)
{
    // One surface serves all runs and is made outside the timing, so only the drawing is measured.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    const int widths[] = {80, 240, 50, 160, 80, 80, 80, 110, 110, 100};
    const double seconds = bench::MedianCpu(5, [&] {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12);
        cairo_set_line_width(cr, 1);
        char text[64];
        // Stops at the last record when fewer than visibleRows remain below top. Go moves the
        // grid's own cursor, which is why main calls this peer after the grids have been timed.
        for (int r = 0; r < visibleRows && top + r < cursor->GetRecordCount(); ++r) {
            cursor->Go(top + r, false);
            int x = 12;
            const int y = 22 + r * rowHeight;
            for (int c = 0; c < 10; ++c) {
                cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
                cairo_rectangle(cr, x, y, widths[c], rowHeight);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
                // A line one unit wide centred on a half pixel fills exactly one pixel; on whole
                // coordinates it would smear over two. The first cell, 80 wide at x = 12, is
                // outlined from 12.5 to 91.5 and covers pixels 12 to 91, and the next cell starts
                // at 92.
                cairo_rectangle(cr, x + 0.5, y + 0.5, widths[c] - 1, rowHeight - 1);
                cairo_stroke(cr);
                if (c >= 7)
                    std::snprintf(text, sizeof text, "%.2f", cursor->GetDouble(c));
                else
                    std::snprintf(text, sizeof text, "%s", cursor->GetText(c).GetText());
                // The cursor's texts are in code page 1251, while cairo_show_text takes UTF-8.
                const std::string utf8 = Cp1251ToUtf8(text);
                cairo_set_source_rgb(cr, 0, 0, 0);
                // Cairo places text by its baseline, here 5 pixels above the cell's bottom edge.
                cairo_move_to(cr, x + 2, y + rowHeight - 5);
                cairo_show_text(cr, utf8.c_str());
                x += widths[c];
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    });
    cairo_surface_destroy(surface);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = static_cast<int>(bench::SizeArgument(argc, argv, 1000000));
    testsupport::UseTestOdbcIni();
    const std::string dir = testsupport::TempDir();
    const std::string path = dir + "/grid_load.db";
    CDatabase db;
    if (!db.OpenEx(testsupport::SqliteConnect(path).c_str(), kOpenNoOdbcDialog))
        bench::Fail(kProgram, "no SQLite connection");
    db.ExecuteSQL("CREATE TABLE param (param varchar(40), value varchar(250))");
    // GridDescription names the same code in its BranchList; change the two together.
    db.ExecuteSQL("INSERT INTO param VALUES ('branchcode', 'B01')");
    MakeDatabase(db, "goods", rows);
    // The same generator fills both tables, so the scroll comparison differs in the number of rows
    // and not in the kind of data.
    MakeDatabase(db, "goods_small", 1000);
    // Built on the connection's handle and declared after db, so it is destroyed before the
    // connection closes.
    CDataSource source(db.GetHandle());

    // ---- load ----
    CGridCtrl loader;
    // This grid never gets a window, so the load time contains no painting. The same object loads
    // again on each run.
    loader.m_dataSource = &source;
    loader.ApplyDescription(GridDescription("goods").c_str(), 0);
    const double gridLoad = bench::Median(3, [&] {
        if (!loader.BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false))
            bench::Fail(kProgram, loader.GetErrorText().GetText());
    });
    const double cursorLoad = bench::Median(3, [&] {
        // A new cursor for each run; its destruction also falls inside the timed block.
        CDataCursor cursor;
        if (!cursor.CreateFromQuery(kSelect, &db))
            bench::Fail(kProgram, "CreateFromQuery failed");
    });
    // Connecting stays outside Python's timer, which covers execute and fetchall. The SELECT sits
    // in a Python string within a double-quoted shell argument, so kSelect must contain no quotes
    // of either kind.
    const std::string python = bench::CommandOutput(
        kProgram, "python3 -c \"import sqlite3, time\ntimes = []\nfor _ in range(3):\n"
                  "    c = sqlite3.connect('" +
                      path + "')\n    c.text_factory = bytes\n    s = time.perf_counter()\n    rows = c.execute('" +
                      kSelect +
                      "').fetchall()\n    times.append(time.perf_counter() - s)\n    c.close()\nprint(*times)\"");
    const double pythonLoad = bench::SpreadOf(bench::PeerTimes(kProgram, python)).median;
    std::printf("load of %d rows x 10 columns from SQLite through ODBC (medians of 3)\n", rows);
    std::printf("  grid BuildSqlStatement       %8.3f s\n", gridLoad);
    std::printf("  CDataCursor::CreateFromQuery %8.3f s\n", cursorLoad);
    std::printf("  python3 sqlite3 fetchall()   %8.3f s\n", pythonLoad);
    bench::GoalAtMost("grid BuildSqlStatement / CreateFromQuery", gridLoad / cursorLoad, 1.25);

    // ---- paint and scroll ----
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd host;
    if (!host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, 0))
        bench::Fail(kProgram, "no host window");
    // Both grids are loaded before the first timing, so no load falls into the paint figures.
    GridOnWindow big(&host, &source, "goods");
    GridOnWindow small(&host, &source, "goods_small");
    // Nothing has scrolled yet, so all five runs repaint the top page.
    const double firstPaint = bench::MedianCpu(5, [&] { big.Paint(); });
    // From the top, one Page Down and the repaint it brings.
    const double bigScroll = bench::MedianCpu(5, [&] {
        // Without the return to the top each run would start a page lower than the one before. Its
        // cost counts in both scroll timings alike.
        big.grid->ScrollToRow(0, -1, true, false);
        big.PageDown();
    });
    const double smallScroll = bench::MedianCpu(5, [&] {
        small.grid->ScrollToRow(0, -1, true, false);
        small.PageDown();
    });
    const int rowHeight = big.grid->GetRowHeight();
    const int visible = big.grid->GetDisplayedRowCount();
    // The first record drawn equals the number of visible rows, which is the page that one Page
    // Down brings up: with 50 visible rows, records 50 to 99. This one time is the divisor for
    // both the first paint and the Page Down goal.
    const double cairo = CairoPeer(big.grid->GetDataCursor(), visible, visible, rowHeight);
    std::printf("painting %d visible rows x 10 columns on %d x %d (CPU time, medians of 5)\n", visible, kWidth,
                kHeight);
    std::printf("  first paint                  %8.2f ms\n", firstPaint * 1e3);
    std::printf("  Page Down and repaint        %8.2f ms\n", bigScroll * 1e3);
    std::printf("  plain cairo, the same cells  %8.2f ms\n", cairo * 1e3);
    std::printf("  Page Down on 1,000 rows      %8.2f ms\n", smallScroll * 1e3);
    bench::GoalAtMost("grid first paint / plain cairo", firstPaint / cairo, 3);
    bench::GoalAtMost("grid Page Down and repaint / plain cairo", bigScroll / cairo, 3);
    bench::GoalAtMost(("grid Page Down, " + std::to_string(rows) + " rows / 1,000 rows").c_str(),
                      bigScroll / smallScroll, 1.2);
    host.DestroyWindow();
    return 0;
}
