// formgrid's goods grid worked by hand on a display of its own: a header
// click sorts, Ctrl+Shift+click adds a sort key, Ctrl+Space marks the
// current row and a header dragged onto another column moves it there.
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormGridInput : public x11test::X11OutputTest {
protected:
    X11FormGridInput() : X11OutputTest("formgrid.txt") {}
    bool Shows(const std::string& start, const std::string& value)
    {
        return WaitFor([&] { return Last(start) == value; }, 10);
    }
};

TEST_F(X11FormGridInput, HeaderClicksSortCtrlSpaceMarksAndAHeaderDragMovesItsColumn)
{
    const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
    ASSERT_TRUE(StartProgram(
        std::string(TAVRO_FORMGRID) + " --connect '" + connect + "' --make-demo --rows 300 --seconds 120", output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары"))).has_value(); }, 30)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Printed("Заголовок 6: "); }, 20)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Printed("Колонки: "); }, 10)) << Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    form = FindTitled(U("Товары"));
    ASSERT_TRUE(form.has_value());
    // The grid stands at (8, 8) of the form's client.
    const int gridLeft = form->rect.left + 4 + 8, gridTop = form->rect.top + 19 + 8;
    std::map<int, std::pair<int, int>> header;
    for (int id = 1; id <= 6; ++id) {
        const std::string at = Last("Заголовок " + std::to_string(id) + ": ");
        const size_t space = at.find(' ');
        ASSERT_NE(space, std::string::npos) << Output();
        header[id] = {gridLeft + std::atoi(at.c_str()), gridTop + std::atoi(at.c_str() + space + 1)};
    }
    auto at = [&](int id) { return std::to_string(header[id].first) + " " + std::to_string(header[id].second); };
    EXPECT_EQ(Last("Колонки: "), "1 2 3 4 5 6");

    // A click on the remainder's header sorts by it.
    ASSERT_TRUE(Shell("xdotool mousemove " + at(5) + " sleep 0.3 click 1"));
    EXPECT_TRUE(Shows("Сортировка: ", "5+")) << Output();
    // Ctrl+Shift+click on the price adds a key.
    ASSERT_TRUE(Shell("xdotool sleep 0.6 mousemove " + at(4) +
                      " sleep 0.3 keydown ctrl keydown shift click 1 "
                      "keyup shift keyup ctrl"));
    EXPECT_TRUE(Shows("Сортировка: ", "5+ 4+")) << Output();
    Shot("formgrid_input_sorted");

    // A click on a row and Ctrl+Space mark it; again unmarks it.
    ASSERT_TRUE(Shell("xdotool sleep 0.6 mousemove " + std::to_string(header[2].first) + " " +
                      std::to_string(header[2].second + 60) + " sleep 0.3 click 1 sleep 0.3 key ctrl+space"));
    EXPECT_TRUE(Shows("Отмечено строк: ", "1")) << Output();
    Shot("formgrid_input_marked");

    // The code column's header dragged onto the unit column.
    ASSERT_TRUE(Shell("xdotool sleep 0.6 mousemove " + at(1) +
                      " sleep 0.3 mousedown 1 sleep 0.2 mousemove_relative 5 0 "
                      "sleep 0.2 mousemove " +
                      at(3) + " sleep 0.3 mouseup 1"));
    EXPECT_TRUE(Shows("Колонки: ", "2 3 1 4 5 6")) << Output();
    Shot("formgrid_input_moved");
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
