// A script opens a column's filter window on the goods form's grid
// (formgrid --script): the window stands on the screen under the column's
// header, with its condition lists and buttons, as a person sees it.
// Screenshots go to $TAVRO_SHOTS when it is set.
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <fstream>
#include <optional>
#include <string>

namespace {

using x11test::U;

class X11FormGridShowFilter : public x11test::X11ProgramTest {};

TEST_F(X11FormGridShowFilter, AScriptOpensTheFilterWindowOfAColumn)
{
    const std::string dir = testsupport::TempDir();
    const std::string output = dir + "/formgrid_showfilter.txt";
    const std::string script = dir + "/showfilter.txt";
    {
        std::ofstream out(script, std::ios::binary);
        out << "GRID.showfilter(0, 0, 2); 'filter ' + ALLTRIM(STR(GRID.errorcode)) + ' ' + GRID.errormessage + '.'";
    }
    const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + connect +
                                 "' --make-demo --rows 5 --seconds 60 --script " + script,
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары"))).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    // The call answered with no error and no reason left in the grid.
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("filter 0 .") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    // A borderless top-level window of the filter window's size is shown.
    const std::string geometry = dir + "/geometry.txt";
    ASSERT_TRUE(WaitFor(
        [&] {
            Shell("xdotool search --onlyvisible --maxdepth 1 --name '' getwindowgeometry %@ > " + geometry +
                  " 2>/dev/null");
            return testsupport::ReadFileBytes(geometry).find("Geometry: 400x115") != std::string::npos;
        },
        10))
        << testsupport::ReadFileBytes(geometry);
    Shot("formgrid_showfilter");
    ASSERT_TRUE(Shell("xdotool key Escape"));
}

}  // namespace
