// The goods form's grid reloads on its timer once a script turns the
// automatic reload on: a row inserted into its table from outside shows
// within the interval, without anybody touching the form.
#include "support/odbc_query.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <fstream>
#include <optional>
#include <string>

namespace {

using x11test::U;

class X11FormGridAutoUpdate : public x11test::X11ProgramTest {};

bool Dark(uint32_t c)
{
    return ((c >> 16) & 0xFF) < 90 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90;
}

TEST_F(X11FormGridAutoUpdate, AnInsertedRowShowsWithinTheInterval)
{
    const std::string dir = testsupport::TempDir();
    const std::string output = dir + "/formgrid_auto.txt";
    const std::string script = dir + "/auto.txt";
    {
        std::ofstream out(script, std::ios::binary);
        out << "GRID.autoupdateinterval = 1000; 'auto ' + ALLTRIM(STR(GRID.autoupdateinterval)) + ' ' + "
               "ALLTRIM(STR(GRID.reccount))";
    }
    const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
    // The program closes itself after --seconds: longer than all the waits
    // below together, which a loaded machine may use up.
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + connect +
                                 "' --make-demo --rows 3 --seconds 180 --script " + script,
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары"))).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(
        WaitFor([&] { return testsupport::ReadFileBytes(output).find("auto 1000 3") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    // The grid's rows below its header (the grid stands at 8, 8 of the
    // client): three rows of text, then empty lines.
    const RECT r = form->rect;
    const int gridLeft = r.left + 4 + 8, gridTop = r.top + 19 + 8;
    const RECT rows{gridLeft, gridTop + 30, gridLeft + 600, gridTop + 260};
    int before = 0;
    ASSERT_TRUE(WaitFor([&] { return (before = CountPixels(rows, Dark)) > 100; }, 10));
    {
        testsupport::OdbcSession session(connect);
        ASSERT_TRUE(session.connected()) << session.error();
        const auto done = session.Run(
            "INSERT INTO demo_goods (code, name, unit, price, qty) SELECT '000004', "
            "'Новый товар с длинным именем для проверки', unit, price, qty FROM demo_goods WHERE code = '000001'");
        ASSERT_TRUE(done.ok) << done.error;
    }
    // Within the interval (and a margin for a loaded machine) a fourth row.
    ASSERT_TRUE(WaitFor([&] { return CountPixels(rows, Dark) > before + 150; }, 15))
        << before << " " << CountPixels(rows, Dark);
    Shot("formgrid_autoupdate");
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
