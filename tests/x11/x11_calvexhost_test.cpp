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
    ExpectShowsWhatWasDrawn(host->id);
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
    ExpectShowsWhatWasDrawn(host->id);
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

// The host's script editor: typed into, Ctrl+F goes through the library's
// key handling to its find dialog, the found word is selected and typed
// over, Esc (which the library leaves alone) ends the command.
TEST_F(X11CalvexHost, TheScriptEditorInTheHostWindowTakesTypingAndFinds)
{
    const std::string dir = testsupport::TempDir();
    const std::string script = dir + "/editor.txt";
    std::ofstream(script) << "editor 90000 SELECT 1\n";
    const std::string output = dir + "/calvexhost.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_CALVEXHOST) + " " + script, output));
    ASSERT_TRUE(
        WaitFor([&] { return testsupport::ReadFileBytes(output).find("editor: shown") != std::string::npos; }, 30))
        << testsupport::ReadFileBytes(output);
    std::optional<x11test::ScreenWindow> host;
    ASSERT_TRUE(WaitFor([&] { return (host = FindTitled("calvexhost")).has_value(); }, 10));
    const RECT f = host->rect;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.left + 300) + " " + std::to_string(f.top + 200) +
                      " sleep 0.2 click 1 sleep 0.3 key ctrl+End sleep 0.2 type --delay 40 ' FROM goods'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("calvexhost_editor");
    // The editor paints its text dark on white at the top left.
    EXPECT_GT(CountPixels(RECT{f.left, f.top, f.left + 300, f.top + 60}, Dark), 30);
    ASSERT_TRUE(Shell("xdotool key ctrl+f"));
    std::optional<x11test::ScreenWindow> find;
    ASSERT_TRUE(WaitFor([&] { return (find = FindTitled(Cp1251ToUtf8("Найти"))).has_value(); }, 20))
        << testsupport::ReadFileBytes(output);
    bool focused = false;
    for (int i = 0; i < 50 && !(focused = Shell("xdotool windowfocus --sync " + std::to_string(find->id))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(focused);
    ASSERT_TRUE(Shell("xdotool sleep 0.3 type --delay 40 goods"));
    // A click on "Найти", 134 pixels in from the dialog's right edge and 23
    // above its bottom.
    const RECT d = find->rect;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(d.right - 134) + " " + std::to_string(d.bottom - 23) +
                      " sleep 0.3 click 1"));
    ASSERT_TRUE(WaitFor([&] { return !FindTitled(Cp1251ToUtf8("Найти")).has_value(); }, 20));
    // The match is selected in the editor, which has the keyboard again.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.left + 300) + " " + std::to_string(f.top + 300) +
                      " sleep 0.3 type --delay 40 stock"));
    ASSERT_TRUE(Shell("xdotool sleep 0.3 key Escape"));
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadFileBytes(output).find("text: SELECT 1 FROM stock") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

// The host's form command runs a form with a date field: a typed date, the
// calendar dropped down by the field's button, the next day clicked,
// and the form's button answers the day as eight digits.
TEST_F(X11CalvexHost, AFormOfTheHostDropsTheCalendarAndAnswersTheChosenDay)
{
    const std::string dir = testsupport::TempDir();
    const std::string script = dir + "/date.txt";
    std::ofstream(script) << "form " << TAVRO_SOURCE_DIR << "/examples/calvexhost/date.xml\n";
    const std::string output = dir + "/calvexhost.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_CALVEXHOST) + " " + script, output));
    const std::optional<x11test::ScreenWindow> form = Settled(Cp1251ToUtf8("Дата"));
    ASSERT_TRUE(form.has_value()) << testsupport::ReadFileBytes(output);
    const RECT f = form->rect;
    ASSERT_TRUE(Shell("xdotool type --delay 60 15012020"));
    // The field's choice button ("...") at its right end, 172 pixels in
    // from the form's left edge and 45 below its top, drops the calendar
    // down under it.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.left + 172) + " " + std::to_string(f.top + 45) +
                      " sleep 0.3 click 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Shot("calvexhost_calendar");
    // It is centred on the button, the current day's row just above the
    // middle: the 16th, right of the 15th, is 7 pixels above the button.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.left + 172) + " " + std::to_string(f.top + 38) +
                      " sleep 0.3 click 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.right - 70) + " " + std::to_string(f.bottom - 25) +
                      " sleep 0.3 click 1"));
    ASSERT_TRUE(
        WaitFor([&] { return testsupport::ReadFileBytes(output).find("result: 20200116") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
