// The extension library's information window and picture strip through its
// host program on a display of its own: `info` shows the pop-up over the
// host's window, whose cut corners show the window below it (a pixel
// probe), and stays until a click closes it, with and without a window
// manager; a blank text shows nothing and says so; `picture` saves a cell
// of a strip that ImageMagick made.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

class X11InfoWindow : public x11test::X11ProgramTest {
protected:
};

using X11InfoWindowBoth = x11test::BothDisplays<X11InfoWindow>;
INSTANTIATE_TEST_SUITE_P(, X11InfoWindowBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11InfoWindowBoth, ShownOverTheHostWithCutCornersUntilAClickClosesIt)
{
    const std::string dir = testsupport::TempDir();
    const std::string strip = dir + "/strip.png", cell = dir + "/cell.bmp";
    ASSERT_TRUE(Shell("convert -size 357x17 gradient:red-blue " + strip));
    const std::string script = dir + "/script.txt";
    // Nothing after `info` keeps the host up: the window waits for a person.
    std::ofstream(script) << "info 120 140 " << x11test::U("Остаток 12 шт.#Склад 3") << "\ninfo 300 300    \n"
                          << "picture " << strip << " 17 17 20 " << cell << "\n";
    const std::string output = dir + "/calvexhost.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_CALVEXHOST) + " " + script, output));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("shown: yes") != std::string::npos; }, 30))
        << testsupport::ReadFileBytes(output);
    // Still there a while later (it used to go with the host at once).
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    Shot("infowindow_shown");
    EXPECT_TRUE(ProgramRunning());
    // Inside: the light box; at the cut corner: what lies beside it, outside.
    const uint32_t inside = ScreenPixel(130, 150), corner = ScreenPixel(120, 140), outside = ScreenPixel(118, 140);
    EXPECT_NE(inside, outside);
    EXPECT_EQ(corner, outside);
    EXPECT_GT((inside >> 16) & 0xFF, 0xE0u);
    // A click closes it: the place shows what was below again.
    ASSERT_TRUE(Shell("xdotool mousemove 130 150 click 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Shot("infowindow_closed");
    EXPECT_NE(ScreenPixel(130, 150), inside);
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("closed") != std::string::npos; }, 10))
        << testsupport::ReadFileBytes(output);
    // A blank text shows nothing, and the host says so.
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("shown: no") != std::string::npos; }, 10))
        << testsupport::ReadFileBytes(output);

    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("saved: yes") != std::string::npos; }, 30))
        << testsupport::ReadFileBytes(output);
    EXPECT_NE(testsupport::ReadFileBytes(output).find("cells: 21"), std::string::npos);
    std::string identified;
    ASSERT_EQ(testsupport::RunCommand("identify -format '%w %h' " + cell, &identified), 0);
    EXPECT_EQ(identified, "17 17");
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
