// formgrid's goods grid edited by hand on a display of its own: text typed
// into a cell is stored by Tab, lines put on the clipboard by another X
// program (xclip) are pasted with Ctrl+V and a cell copied with Ctrl+C
// reaches it; a right click on a header opens the column filter window,
// whose value narrows the rows, and the header menu (Ctrl and a right
// click) the column chooser, whose unchecked column hides.
// Screenshots go to TAVRO_SHOTS when it is set.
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

class X11FormGridEdit : public x11test::X11OutputTest {
protected:
    X11FormGridEdit() : X11OutputTest("formgrid.txt") {}
    bool Shows(const std::string& start, const std::string& value)
    {
        return WaitFor([&] { return Last(start) == U(value.c_str()); }, 10);
    }
    bool ShowsPart(const std::string& start, const std::string& part)
    {
        return WaitFor([&] { return Last(start).find(U(part.c_str())) != std::string::npos; }, 10);
    }
    // What another X program reads from the clipboard as text.
    std::string Clipboard()
    {
        const std::string file = dir + "/clip.txt";
        if (!Shell("xclip -selection clipboard -o -t UTF8_STRING > " + file))
            return "";
        return testsupport::ReadFileBytes(file);
    }
    // Starts formgrid over a demo SQLite database of 40 goods with the
    // options; the form titled `title` once its grid reported itself.
    std::optional<x11test::ScreenWindow> StartForm(const std::string& options, const char* title)
    {
        const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
        if (!StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + connect +
                              "' --make-demo --rows 40 --seconds 180 " + options,
                          output))
            return std::nullopt;
        if (!WaitFor([&] { return FindTitled(U(title)).has_value(); }, 30) ||
            !WaitFor([&] { return Printed("Высота заголовка и строки: "); }, 20) ||
            !WaitFor([&] { return Printed("Текущая строка: "); }, 10))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::optional<x11test::ScreenWindow> form = FindTitled(U(title));
        if (form) {
            // The grid stands at (8, 8) of the form's client.
            gridLeft = form->rect.left + 4 + 8;
            gridTop = form->rect.top + 19 + 8;
            const std::string heights = Last("Высота заголовка и строки: ");
            headerHeight = std::atoi(heights.c_str());
            rowHeight = std::atoi(heights.c_str() + heights.find(' ') + 1);
        }
        return form;
    }
    // The screen point of a column's header, as the program printed it.
    POINT HeaderPoint(int id)
    {
        const std::string at = Last("Заголовок " + std::to_string(id) + ": ");
        const size_t space = at.find(' ');
        return POINT{gridLeft + std::atoi(at.c_str()),
                     gridTop + (space == std::string::npos ? 0 : std::atoi(at.c_str() + space + 1))};
    }
    // The y of a shown data row (0 the first) under a header point.
    int RowY(const POINT& header, int row) const
    {
        return header.y - headerHeight / 2 + headerHeight + row * rowHeight + rowHeight / 2;
    }
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

    int gridLeft = 0, gridTop = 0, headerHeight = 0, rowHeight = 0;
};

TEST_F(X11FormGridEdit, TypingPastingFilteringAndChoosingColumns)
{
    if (!Shell("command -v xclip >/dev/null"))
        GTEST_SKIP() << "xclip is not installed";
    std::optional<x11test::ScreenWindow> form = StartForm("", "Товары");
    ASSERT_TRUE(form.has_value()) << Output();
    std::map<int, std::pair<int, int>> header;
    for (int id = 1; id <= 6; ++id) {
        const POINT at = HeaderPoint(id);
        header[id] = {at.x, at.y};
    }
    ASSERT_GT(rowHeight, 0) << Output();
    auto cell = [&](int id, int row) {
        const int y = header[id].second - headerHeight / 2 + headerHeight + row * rowHeight + rowHeight / 2;
        return std::to_string(header[id].first) + " " + std::to_string(y);
    };
    auto top = [&](int id) { return std::to_string(header[id].first) + " " + std::to_string(header[id].second); };
    EXPECT_EQ(Last("Строк в выборке: "), "40");
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "000001 | ")) << Output();

    // A letter typed on the name cell opens the editor with it; Tab stores
    // the text and moves on, Esc leaves the next cell's editor unchanged.
    ASSERT_TRUE(Shell("xdotool mousemove " + cell(2, 0) + " sleep 0.3 click 1 sleep 0.4"));
    ASSERT_TRUE(Shell("xdotool type --delay 80 'Tea 42'"));
    Shot("formgrid_edit_typing");
    ASSERT_TRUE(Shell("xdotool sleep 0.3 key Tab sleep 0.4 key Escape"));
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "000001 | Tea 42 | ")) << Output();
    Shot("formgrid_edit_stored");

    // Two tab-separated values from another program pasted at the second
    // row's code cell fill its code and name.
    const std::string lines = dir + "/lines.txt";
    ASSERT_TRUE(Shell("printf 'P-1\\tPasted name' > " + lines));
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + lines));
    ASSERT_TRUE(Shell("xdotool sleep 0.3 mousemove " + cell(1, 1) + " sleep 0.3 click 1 sleep 0.4 key ctrl+v"));
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "P-1 | Pasted name | ")) << Output();
    Shot("formgrid_edit_pasted");
    // The current cell copied reaches the other program.
    ASSERT_TRUE(Shell("xdotool sleep 0.3 key ctrl+c sleep 0.5"));
    EXPECT_TRUE(WaitFor([&] { return Clipboard().find("P-1") != std::string::npos; }, 10)) << Clipboard();
    EXPECT_EQ(Clipboard().find("Pasted name"), std::string::npos) << Clipboard();

    // A right click on the code header opens its filter window; a code
    // typed into the value box and Enter narrow the rows to it.
    // Its buttons show their pictures: the blue funnel of "set filter" and
    // the red cross of "close" (the window lies below the header's top).
    const RECT below{header[1].first - 100, header[1].second, header[1].first + 500, header[1].second + 140};
    const auto funnel = [](uint32_t p) { return p == 0x204080u; };
    const auto cross = [](uint32_t p) { return p == 0xC02828u; };
    const int funnelBefore = CountPixels(below, funnel), crossBefore = CountPixels(below, cross);
    ASSERT_TRUE(Shell("xdotool sleep 0.3 mousemove " + top(1) + " sleep 0.3 click 3 sleep 0.8"));
    Shot("formgrid_edit_filterwindow");
    EXPECT_TRUE(WaitFor([&] { return CountPixels(below, funnel) > funnelBefore + 40; }, 10)) << "no funnel";
    EXPECT_GT(CountPixels(below, cross), crossBefore + 20) << "no cross";
    ASSERT_TRUE(Shell("xdotool type --delay 80 '000012'"));
    Shot("formgrid_edit_filtertyped");
    ASSERT_TRUE(Shell("xdotool sleep 0.3 key Return"));
    EXPECT_TRUE(Shows("Строк в выборке: ", "1")) << Output();
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "000012 | ")) << Output();
    Shot("formgrid_edit_filtered");

    // Ctrl and a right click on the price header give the header menu; its
    // "Отобразить / скрыть колонки" opens the column chooser, where the
    // stock column's box clicked off and "Сохранить" hide it.
    ASSERT_TRUE(
        Shell("xdotool sleep 0.3 mousemove " + top(4) + " sleep 0.3 keydown ctrl click 3 keyup ctrl sleep 0.6"));
    Shot("formgrid_edit_headermenu");
    ASSERT_TRUE(Shell("xdotool key Down sleep 0.2 key Down sleep 0.2 key Return sleep 0.8"));
    Shot("formgrid_edit_chooser");
    // The chooser (350 x 340) stands centred over the grid: a list row of
    // 15 pixels a column from (5, 33), its check box at x 332, "Сохранить"
    // at (195, 317).
    const std::string size = Last("Размер таблицы: ");
    const int chooserLeft = gridLeft + (std::atoi(size.c_str()) - 350) / 2;
    const int chooserTop = gridTop + (std::atoi(size.c_str() + size.find(' ') + 1) - 340) / 2;
    // Its buttons show their pictures: the green tick of "Сохранить", the
    // red cross of "Отмена".
    const RECT buttons{chooserLeft, chooserTop + 300, chooserLeft + 350, chooserTop + 340};
    EXPECT_GT(CountPixels(buttons, [](uint32_t p) { return p == 0x208030u; }), 15) << "no tick";
    EXPECT_GT(CountPixels(buttons, cross), 15) << "no cross";
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(chooserLeft + 332) + " " +
                      std::to_string(chooserTop + 33 + 15 * 4) + " sleep 0.3 click 1 sleep 0.4"));
    Shot("formgrid_edit_chooser_unchecked");
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(chooserLeft + 195) + " " +
                      std::to_string(chooserTop + 317) + " sleep 0.3 click 1"));
    EXPECT_TRUE(Shows("Видимые колонки: ", "1 2 3 4 6")) << Output();
    Shot("formgrid_edit_hidden");
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

// A clerk's correction of row 7 (price 74,75): the name typed, a letter
// taken back with BackSpace (it used to end the program), then Tab through
// the price without touching it: the name is stored and the price stays
// 74,75 (it used to become 75,00).
TEST_F(X11FormGridEdit, BackSpaceInTheEditorAndTabThroughThePrice)
{
    std::optional<x11test::ScreenWindow> form = StartForm("", "Товары");
    ASSERT_TRUE(form.has_value()) << Output();
    const POINT name = HeaderPoint(2);
    ASSERT_TRUE(Shell("xdotool mousemove " + At(name.x, RowY(name, 6)) + " sleep 0.3 click 1 sleep 0.4"));
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "000007 | ")) << Output();
    ASSERT_TRUE(Shell("xdotool type --delay 80 'Tea XY'"));
    ASSERT_TRUE(Shell("xdotool sleep 0.3 key BackSpace sleep 0.3"));
    Shot("formgrid_edit_backspace");
    ASSERT_TRUE(Shell("xdotool key Tab sleep 0.3 key Tab sleep 0.3 key Tab sleep 0.5"));
    Shot("formgrid_edit_tabbed");
    ASSERT_TRUE(ProgramRunning()) << Output();
    EXPECT_TRUE(WaitFor([&] { return Printed("Текущая строка: 000007 | Tea X | кг | 74.75000000 | 91 | "); }, 10))
        << Output();
    EXPECT_FALSE(Printed("000007 | Tea X | кг | 75.00000000")) << Output();
    ASSERT_TRUE(Shell("xdotool key Escape sleep 0.3 key alt+F4"));
}

// formgrid --supplies: a reference cell over the suppliers. A click on the
// cell's select button opens the selection window under it, Down and Enter
// choose the next supplier, whose name comes into the row; the clear
// button of another row empties its supplier.
TEST_F(X11FormGridEdit, ASupplierIsChosenInAReferenceCell)
{
    std::optional<x11test::ScreenWindow> form = StartForm("--supplies", "Поставки");
    ASSERT_TRUE(form.has_value()) << Output();
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "000001 | ") && ShowsPart("Текущая строка: ", "| S02 | ")) << Output();
    // The column is 90 wide: its select button is the last square of the
    // cell, the clear button the one before it.
    const POINT supplier = HeaderPoint(3);
    const int right = supplier.x + 45;
    ASSERT_TRUE(
        Shell("xdotool mousemove " + At(right - rowHeight / 2 - 1, RowY(supplier, 0)) + " sleep 0.3 click 1 sleep 1"));
    Shot("formgrid_supplier_window");
    ASSERT_TRUE(Shell("xdotool key Down sleep 0.3 key Return sleep 0.6"));
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "000001 | Товар № 1 | S03 | Чайный дом")) << Output();
    Shot("formgrid_supplier_chosen");
    ASSERT_TRUE(Shell("xdotool mousemove " + At(right - rowHeight - rowHeight / 2 - 1, RowY(supplier, 1)) +
                      " sleep 0.3 click 1 sleep 0.6"));
    EXPECT_TRUE(ShowsPart("Текущая строка: ", "000002 | Товар № 2 |  | ")) << Output();
    EXPECT_EQ(Last("Текущая строка: ").find(U("Истина")), std::string::npos) << "the name goes with the code";
    Shot("formgrid_supplier_cleared");
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
