// The goods form with its data grid on a display of its own, as a person
// uses it: formgrid over its SQLite demo and over a form stored in
// PostgreSQL; clicks on the grid's vertical scroll bar below the thumb
// page through the rows, Page Down moves the current row.
#include "platform/kernel/codepage.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormGrid : public x11test::X11OutputTest {
protected:
    X11FormGrid() : X11OutputTest("formgrid.txt") {}
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    std::optional<x11test::ScreenWindow> Form() { return FindTitled(U("Товары")); }
    // Opens the form, checks the first load and pages down by the bar.
    void PageThroughByTheBar(const char* shot, const std::string& firstLoad)
    {
        std::optional<x11test::ScreenWindow> form;
        ASSERT_TRUE(WaitFor([&] { return (form = Form()).has_value(); }, 30)) << testsupport::ReadFileBytes(output);
        ASSERT_TRUE(WaitFor([&] { return Printed(firstLoad); }, 20)) << testsupport::ReadFileBytes(output);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Shot((std::string(shot) + "_open").c_str());
        ExpectShowsWhatWasDrawn(form->id);
        // The grid stands at (8, 8) of the client, 704 by 444; its vertical
        // bar is the 16 pixels along its right edge.
        const RECT r = form->rect;
        const int gridLeft = r.left + 4 + 8, gridTop = r.top + 19 + 8;
        const int barX = gridLeft + 704 - 8;
        const int barLow = gridTop + 444 - 40;
        // Rows are darker than the bar below its thumb: the bar is there.
        ASSERT_TRUE(Shell("xdotool mousemove " + At(barX, barLow) + " sleep 0.2 click 1"));
        ASSERT_TRUE(WaitFor([&] { return Printed("Верхняя строка: "); }, 10)) << testsupport::ReadFileBytes(output);
        ASSERT_TRUE(Shell("xdotool mousemove " + At(barX, barLow) + " sleep 0.2 click 1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Shot((std::string(shot) + "_paged").c_str());
        ExpectShowsWhatWasDrawn(form->id);
        const std::string text = testsupport::ReadFileBytes(output);
        const size_t last = text.rfind(U("Верхняя строка: "));
        ASSERT_NE(last, std::string::npos);
        const int top = std::atoi(text.c_str() + last + U("Верхняя строка: ").size());
        // Two pages of about twenty rows each.
        EXPECT_GT(top, 20) << text;
        // A click on a row, then Page Down: the grid scrolls on.
        ASSERT_TRUE(Shell("xdotool mousemove " + At(gridLeft + 200, gridTop + 60) +
                          " sleep 0.2 click 1 sleep 0.2 key --delay 80 Next Next Next"));
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string now = testsupport::ReadFileBytes(output);
                const size_t at = now.rfind(U("Верхняя строка: "));
                return std::atoi(now.c_str() + at + U("Верхняя строка: ").size()) > top;
            },
            10))
            << testsupport::ReadFileBytes(output);
        Shot((std::string(shot) + "_keys").c_str());
        ExpectShowsWhatWasDrawn(form->id);
        ASSERT_TRUE(Shell("xdotool key alt+F4"));
    }
};

using X11FormGridBoth = x11test::BothDisplays<X11FormGrid>;
INSTANTIATE_TEST_SUITE_P(, X11FormGridBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11FormGridBoth, TheSqliteDemoPagesByItsScrollBarAndKeys)
{
    const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
    ASSERT_TRUE(StartProgram(
        std::string(TAVRO_FORMGRID) + " --connect '" + connect + "' --make-demo --rows 3000 --seconds 120", output));
    PageThroughByTheBar("formgrid_sqlite", "Строк: 3000, верхняя строка: 0");
}

TEST_F(X11FormGrid, AFormStoredInPostgresShowsAndScrollsItsGrid)
{
    ASSERT_NO_FATAL_FAILURE(StoreExampleForm("goods.xml", "GOODSFORM", "Товары", DemoGoodsTable(2500)));
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + testsupport::PgConnect() +
                                 "' --object GOODSFORM --seconds 120",
                             output));
    PageThroughByTheBar("formgrid_pg", "Строк: 2500, верхняя строка: 0");
}

}  // namespace
