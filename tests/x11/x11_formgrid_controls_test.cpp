// Scripts drive the everyday controls of a form through their objects, as
// a person sees it: formgrid --controls, its buttons pressed with the
// mouse and the amount typed with the keyboard. The list fills and shows
// every row, the text box, the spinner and the selection box take their
// values, the code page shows the editor's query and the progress bar at
// three quarters while the first page's controls are hidden, and the
// first page comes back. Screenshots go to $TAVRO_SHOTS when it is set.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormGridControls : public x11test::X11OutputTest {
protected:
    X11FormGridControls() : X11OutputTest("formgrid_controls.txt") {}
    // The rest of the last line that starts with the label.
    std::string Last(const char* label) const
    {
        const std::string text = Output();
        const std::string key = "\n" + U(label);
        const size_t at = text.rfind(key);
        if (at == std::string::npos)
            return "(none)";
        const size_t from = at + key.size();
        return text.substr(from, text.find('\n', from) - from);
    }
    void Press(const char* button)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(PrintedPoint((std::string("Кнопка ") + button + ": ").c_str(), &x, &y)) << Output();
        ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1"));
    }
    // A rectangle of the form's client area on the screen.
    RECT Area(int left, int top, int right, int bottom) const
    {
        return RECT{originX + left, originY + top, originX + right, originY + bottom};
    }
    int Dark(const RECT& r)
    {
        return CountPixels(
            r, [](uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; });
    }
    // How many of the list's first rows show text: the left part of each
    // row inside its focus frame holds dark pixels, up to the first row
    // that holds none.
    int TextLines()
    {
        int rows = 0;
        while (rows < 9 &&
               Dark(RECT{rowsX + 4, rowsY + rows * rowHeight + 2, rowsX + 100, rowsY + (rows + 1) * rowHeight - 2}) > 0)
            ++rows;
        return rows;
    }
    int originX = 0, originY = 0;
    int rowsX = 0, rowsY = 0, rowHeight = 0;
};

TEST_F(X11FormGridControls, ButtonScriptsFillTheControlsAndSwitchPages)
{
    const std::string connect = testsupport::SqliteConnect(dir + "/controls.db");
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --controls --connect '" + connect +
                                 "' --make-demo --rows 20 --seconds 90",
                             output));
    ASSERT_TRUE(WaitFor([&] { return FindTitled(U("Элементы: объекты")).has_value(); }, 30)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Printed("Элементы готовы") && Printed("Страница: 1"); }, 20)) << Output();
    // The amount box's point is 20, 12 inside the box at 100, 48.
    int x = 0, y = 0;
    ASSERT_TRUE(PrintedPoint("Поле Amount: ", &x, &y)) << Output();
    originX = x - 120;
    originY = y - 60;
    const std::string rows = OutputLine(output, U("Строки Items"));
    ASSERT_EQ(std::sscanf(rows.c_str(), "%d %d %d", &rowsX, &rowsY, &rowHeight), 3) << Output();
    ASSERT_GT(rowHeight, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("formgrid_controls_open");
    const RECT spinner = Area(380, 50, 418, 70);
    const RECT barStart = Area(20, 250, 300, 264);
    const RECT barEnd = Area(380, 250, 450, 264);
    EXPECT_EQ(TextLines(), 0);
    EXPECT_GT(Dark(spinner), 0);
    EXPECT_EQ(Dark(barStart), 0);

    // The fill: the typed value, the spinner moved by 7 from 1, four rows
    // with the searched one current, the vendor's name; every row shows.
    Press("Fill");
    ASSERT_TRUE(WaitFor([&] { return Last("Список: ") == U("Яблоки,Груши,Сливы,Вишня / 1"); }, 10)) << Output();
    EXPECT_EQ(Last("Сумма: "), "1250,50");
    EXPECT_EQ(Last("Кол-во: "), "8");
    EXPECT_EQ(Last("Поставщик: "), U("ООО Ромашка"));
    ASSERT_TRUE(WaitFor([&] { return TextLines() == 4; }, 10)) << TextLines();

    // The person types a new amount.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                      " sleep 0.2 click 1 sleep 0.3 key ctrl+a sleep 0.2 type 77"));
    ASSERT_TRUE(WaitFor([&] { return Last("Сумма: ").rfind("77", 0) == 0; }, 10)) << Output();

    // A row moves down and the last goes: three rows shown.
    Press("Move");
    ASSERT_TRUE(WaitFor([&] { return Last("Список: ") == U("Яблоки,Сливы,Груши / 2"); }, 10)) << Output();
    ASSERT_TRUE(WaitFor([&] { return TextLines() == 3; }, 10)) << TextLines();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("formgrid_controls_filled");

    // The code page: the editor holds the query, the bar stands at three
    // quarters, the first page's spinner is gone.
    Press("ShowCode");
    ASSERT_TRUE(WaitFor([&] { return Last("Страница: ") == "2"; }, 10)) << Output();
    EXPECT_EQ(Last("Код: "), "SELECT code, name|FROM goods");
    EXPECT_EQ(Last("Прогресс: "), "75");
    ASSERT_TRUE(WaitFor([&] { return Dark(spinner) == 0; }, 10));
    ASSERT_TRUE(WaitFor([&] { return Dark(barStart) > 200; }, 10));
    EXPECT_EQ(Dark(barEnd), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("formgrid_controls_code");

    // Back on the first page: the spinner and the rows again, no bar.
    Press("ShowInput");
    ASSERT_TRUE(WaitFor([&] { return Last("Страница: ") == "1"; }, 10)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Dark(spinner) > 0 && TextLines() == 3; }, 10));
    EXPECT_EQ(Dark(barStart), 0);
    EXPECT_TRUE(ProgramRunning());
}

}  // namespace
