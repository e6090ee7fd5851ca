// The calendar drop-down as a person uses it: formdemo --calendar drops it
// down for 15 January 2020; a click on the 20th chooses that day, which
// the owner prints as eight digits.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

class X11Calendar : public x11test::X11ProgramTest {
protected:
};

TEST_F(X11Calendar, AClickOnADayChoosesIt)
{
    const std::string output = testsupport::TempDir() + "/calendar.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMDEMO) + " --calendar 20200115 --seconds 60", output));
    // The calendar's place and row height: "calendar: LEFT TOP W H R".
    int left = 0, top = 0, w = 0, h = 0, r = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string text = testsupport::ReadFileBytes(output);
            const size_t at = text.find("calendar: ");
            return at != std::string::npos &&
                   std::sscanf(text.c_str() + at + 10, "%d %d %d %d %d", &left, &top, &w, &h, &r) == 5;
        },
        20))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Shot("calendar_open");
    // 1 January 2020 is a Wednesday: the 20th is cell 21 (row 3, Monday).
    const int d = (w - 10) / 7;
    const int x = left + d / 2 + 6, y = top + 2 * r + 3 * r * 9 / 10 + r * 9 / 20;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1"));
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadFileBytes(output).find(x11test::U("Дата: 20200120")) != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    Shot("calendar_chosen");
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
