// A row of formgrid's goods grid moved by hand on a display of its own: a
// press in the fixed column, a drag three rows down and the release put the
// record there, the current row following it; the keys then show the rows
// around it in their new order. Screenshots go to TAVRO_SHOTS when it is set.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

using x11test::U;

class X11FormGridRowDrag : public x11test::X11OutputTest {
protected:
    X11FormGridRowDrag() : X11OutputTest("formgrid.txt") {}
    // The last "Текущая строка:" line formgrid printed, and how many such
    // lines there were so far.
    std::string CurrentRow(size_t* count = nullptr) const
    {
        const std::string key = U("Текущая строка:");
        const std::string text = Output();
        std::string last;
        size_t seen = 0;
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            last = text.substr(at, text.find('\n', at) - at);
            ++seen;
        }
        if (count)
            *count = seen;
        return last;
    }
    // Two numbers after `step` and ": ".
    bool Pair(const std::string& step, int* a, int* b) const
    {
        std::istringstream in(OutputLine(output, step));
        return static_cast<bool>(in >> *a >> *b);
    }
    // A key, then the current row once formgrid printed it anew.
    std::string KeyRow(const std::string& key)
    {
        size_t before = 0;
        CurrentRow(&before);
        EXPECT_TRUE(Shell("xdotool key " + key));
        size_t after = before;
        WaitFor([&] {
            CurrentRow(&after);
            return after > before;
        });
        return CurrentRow();
    }
};

TEST_F(X11FormGridRowDrag, ARowDraggedByItsFixedCellMovesDownAndTheRowsCloseUp)
{
    const std::string script = dir + "/rows.txt";
    {
        std::ofstream out(script, std::ios::binary);
        out << "GRID.allowdraganddroprow = 1; 'rows'";
    }
    const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
    ASSERT_TRUE(StartProgram("HOME=" + dir + " TMPDIR=" + dir + " " + TAVRO_FORMGRID + " --connect '" + connect +
                                 "' --make-demo --rows 40 --seconds 120 --script " + script,
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары"))).has_value(); }, 30)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Output().find(U("Размер таблицы: ")) != std::string::npos; }, 20)) << Output();
    ASSERT_NE(Output().find(U("Скрипт: rows")), std::string::npos) << Output();
    int fixedX = 0, firstY = 0, headerHeight = 0, rowHeight = 0;
    ASSERT_TRUE(Pair(U("Фиксированная колонка и первая строка"), &fixedX, &firstY)) << Output();
    ASSERT_TRUE(Pair(U("Высота заголовка и строки"), &headerHeight, &rowHeight)) << Output();
    ASSERT_GT(rowHeight, 4);
    form = Settled(U("Товары"));
    ASSERT_TRUE(form.has_value());
    // The grid window stands at (8, 8) of the form's client area.
    const int gridX = form->rect.left + 4 + 8, gridY = form->rect.top + 19 + 8;
    const int x = gridX + fixedX, y0 = gridY + firstY;
    // The first four rows as the keys walk them (a click into the first
    // row's cells, then Down).
    int firstColumnX = 0, dummy = 0;
    ASSERT_TRUE(Pair(U("Заголовок 2"), &firstColumnX, &dummy)) << Output();
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(gridX + firstColumnX) + " " + std::to_string(y0) +
                      " click 1 sleep 0.3 key ctrl+Home"));
    std::string rows[4];
    ASSERT_TRUE(WaitFor([&] { return !CurrentRow().empty(); })) << Output();
    rows[0] = CurrentRow();
    for (int i = 1; i < 4; ++i)
        rows[i] = KeyRow("Down");
    ASSERT_NE(rows[0], rows[3]) << Output();
    ASSERT_EQ(KeyRow("ctrl+Home"), rows[0]);
    Shot("formgrid_rowdrag_before");
    // The press on the first row's fixed cell, a move in small steps down to
    // the fourth row, the release.
    std::string drag = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y0) + " mousedown 1";
    for (int step = 1; step <= 6; ++step)
        drag += " sleep 0.1 mousemove " + std::to_string(x) + " " + std::to_string(y0 + step * rowHeight / 2);
    drag += " sleep 0.3 mouseup 1";
    ASSERT_TRUE(Shell(drag));
    // The moved record is current in its new place; above it now stands
    // the fourth row of before, and the first row is the old second.
    EXPECT_TRUE(WaitFor([&] { return CurrentRow() == rows[0]; })) << CurrentRow() << "\n" << Output();
    Shot("formgrid_rowdrag_after");
    EXPECT_EQ(KeyRow("Up"), rows[3]) << Output();
    EXPECT_EQ(KeyRow("ctrl+Home"), rows[1]) << Output();
    EXPECT_EQ(KeyRow("Down"), rows[2]) << Output();
    EXPECT_EQ(KeyRow("Down"), rows[3]) << Output();
    EXPECT_EQ(KeyRow("Down"), rows[0]) << Output();
    EXPECT_TRUE(ProgramRunning());
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
