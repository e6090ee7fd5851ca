// The extension library's host program on a display of its own, as a
// person runs it: the library runs a report into the host's window (both
// share one window layer), a key typed into the embedded report reaches the
// host's window, and destroying the report stops it, asks the host to
// destroy its window (1167) and leaves the window empty.
#include "platform/kernel/codepage.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

class X11CalvexHost : public x11test::X11ProgramTest {
protected:
    static bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; }
    void Shot(const char* name)
    {
        if (const char* shots = getenv("TAVRO_SHOTS"))
            Shell("import -window root " + std::string(shots) + "/" + name + ".png");
    }
};

using X11CalvexHostBoth = x11test::BothDisplays<X11CalvexHost>;
INSTANTIATE_TEST_SUITE_P(, X11CalvexHostBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11CalvexHostBoth, AReportRunsInTheHostWindowAndGoesWhenDestroyed)
{
    const std::string dir = testsupport::TempDir();
    const std::string db = dir + "/calvexhost.db";
    // The report demo makes its database with the template DEMO.
    std::string made;
    ASSERT_EQ(testsupport::RunCommand(std::string(TAVRO_REPORTVIEW) + " --connect '" + testsupport::SqliteConnect(db) +
                                          "' --rows 40 --png " + dir + "/made.png",
                                      &made),
              0)
        << made;
    const std::string script = dir + "/script.txt";
    std::ofstream(script) << "report DEMO\npause 6000\ndestroy 0\npause 4000\n";
    const std::string output = dir + "/calvexhost.txt";
    ASSERT_TRUE(StartProgram(
        "CALVEXHOST_CONNECT='" + testsupport::SqliteConnect(db) + "' " + TAVRO_CALVEXHOST + " " + script, output));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("computed") != std::string::npos; }, 60))
        << testsupport::ReadFileBytes(output);
    std::optional<x11test::ScreenWindow> host;
    ASSERT_TRUE(WaitFor([&] { return (host = FindTitled("calvexhost")).has_value(); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("calvexhost_report");
    const RECT f = host->rect;
    // The report's texts and grid lines fill the host window.
    const RECT rows{f.left + 10, f.top + 80, f.left + 400, f.top + 300};
    EXPECT_GT(CountPixels(rows, Dark), 500);

    // A key typed into the embedded report reaches the host's window.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.left + 200) + " " + std::to_string(f.top + 120) +
                      " sleep 0.1 click 1 sleep 0.2 key F5"));
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadFileBytes(output).find("host window: key 116") != std::string::npos; }, 10))
        << testsupport::ReadFileBytes(output);

    // Destroyed: the host destroys the report's window when asked.
    ASSERT_TRUE(
        WaitFor([&] { return testsupport::ReadFileBytes(output).find("(1167): destroyed") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("calvexhost_empty");
    EXPECT_EQ(CountPixels(rows, Dark), 0) << "the window is empty";
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
