// A script run against the open goods form (formgrid --script) changes the
// shown grid through the grid's object: a red header over only the two
// columns left shows in the picture; the script's value names the row it
// went to.
#include "support/odbc_query.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <fstream>
#include <optional>
#include <string>

namespace {

using x11test::U;

class X11FormGridScript : public x11test::X11ProgramTest {};

bool Red(uint32_t c)
{
    return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60;
}

TEST_F(X11FormGridScript, AScriptResizesRecoloursAndCutsTheShownGrid)
{
    const std::string dir = testsupport::TempDir();
    const std::string output = dir + "/formgrid_script.txt";
    const std::string script = dir + "/walk.txt";
    {
        std::ofstream out(script, std::ios::binary);
        out << "GRID.go(2); GRID.rowheight = 40; GRID.headerbackcolor = 255; GRID.columncount = 2; "
               "STR(GRID.recno) + '/' + STR(GRID.reccount) + ' ' + ALLTRIM(GRID.name)";
    }
    const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + connect +
                                 "' --make-demo --rows 50 --seconds 60 --script " + script,
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары"))).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadFileBytes(output).find(U("Скрипт: 2/50 Товар № 3")) != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    // The header row of the grid (at 8, 8 of the client) is red now, across
    // the two columns left and no further.
    const RECT r = form->rect;
    const int gridLeft = r.left + 4 + 8, gridTop = r.top + 19 + 8;
    ASSERT_TRUE(WaitFor([&] { return CountPixels({gridLeft, gridTop, gridLeft + 300, gridTop + 12}, Red) > 500; }, 10));
    Shot("formgrid_script");
    EXPECT_EQ(CountPixels({gridLeft + 450, gridTop, gridLeft + 650, gridTop + 12}, Red), 0);
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
