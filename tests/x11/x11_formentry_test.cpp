// A clerk filling in forms, on the plain display and under a window
// manager: the boxes to type into are framed, "Записать" and "Отмена",
// Enter and Esc end the form with their results, and a date that does not
// exist or a number too large for its field is refused with a message
// instead of being erased or changed, in a text box as in the grid's cell
// editor. Screenshots go to TAVRO_SHOTS when it is set.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormEntry : public x11test::X11OutputTest {
protected:
    X11FormEntry() : X11OutputTest("entry.txt") {}
    void SetUp() override
    {
        X11OutputTest::SetUp();
        if (IsSkipped())
            return;
        // Russian letters come from the layout's second group, as a person
        // with a Russian layout types them.
        ASSERT_TRUE(Shell("setxkbmap us,ru"));
    }
    bool Keys(const std::string& keys) { return Shell("xdotool key --delay 120 " + keys); }
    bool Type(const std::string& text) { return Shell("xdotool type --delay 80 '" + U(text.c_str()) + "'"); }
    bool Click(int x, int y)
    {
        return Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 click 1");
    }
    static void Settle(int ms = 500) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // The refusal's message box: shown, looked at, closed with Enter.
    bool RefusalShownAndClosed(const std::string& shot)
    {
        std::optional<x11test::ScreenWindow> box;
        if (!WaitFor([&] { return (box = FindTitled(U("Ошибка ввода"))).has_value(); }, 10))
            return false;
        Settle();
        Shot(shot);
        if (!Keys("Return"))
            return false;
        const bool closed = WaitFor([&] { return !FindTitled(U("Ошибка ввода")).has_value(); }, 10);
        Shot(shot + "_closed");
        return closed;
    }
    // How many pixels of a screen row are darker than a light face: a
    // box's drawn edge against the white inside and the light form.
    int DarkInRow(int left, int right, int y)
    {
        return CountPixels(RECT{left, y, right, y + 1}, [](uint32_t p) {
            return ((p >> 16) & 0xFF) < 0xC8 && ((p >> 8) & 0xFF) < 0xC8 && (p & 0xFF) < 0xC8;
        });
    }

    // formdemo's form of every control; its client's screen origin.
    std::optional<x11test::ScreenWindow> StartControlsForm()
    {
        const std::string demo = std::string(TAVRO_SOURCE_DIR) + "/examples/formdemo/";
        if (!StartProgram(std::string(TAVRO_FORMDEMO) + " " + demo + "controls.xml --layer " + demo +
                              "lists.xml --seconds 90",
                          output))
            return std::nullopt;
        std::optional<x11test::ScreenWindow> form;
        if (!WaitFor([&] { return (form = Settled(U("Элементы формы"))).has_value(); }, 20))
            return std::nullopt;
        Settle();
        form = FindTitled(U("Элементы формы"));
        if (form) {
            // A popup form without a frame: its caption is 19 high.
            originX = form->rect.left;
            originY = form->rect.top + 19;
        }
        return form;
    }
    bool Ended()
    {
        return WaitFor([&] { return !ProgramRunning(); }, 20);
    }

    // formgrid --controls over a demo database of its own; the client's
    // screen origin from the amount box's printed point (20, 12 inside the
    // box at 100, 48).
    bool StartControlsPage(const std::string& database)
    {
        const std::string connect = testsupport::SqliteConnect(dir + "/" + database);
        if (!StartProgram(std::string(TAVRO_FORMGRID) + " --controls --connect '" + connect +
                              "' --make-demo --rows 20 --seconds 120",
                          output) ||
            !WaitFor([&] { return Settled(U("Элементы: объекты")).has_value(); }, 30) ||
            !WaitFor([&] { return Printed("Элементы готовы") && Printed("Страница: 1"); }, 20))
            return false;
        int x = 0, y = 0;
        if (std::sscanf(OutputLine(output, U("Поле Amount")).c_str(), "%d %d", &x, &y) != 2)
            return false;
        originX = x - 120;
        originY = y - 60;
        Settle();
        return true;
    }
    // formgrid's goods grid over 40 demo rows: the grid stands at (8, 8)
    // of the form's client; its header and row heights are printed.
    std::optional<x11test::ScreenWindow> StartGoods(const std::string& database)
    {
        const std::string connect = testsupport::SqliteConnect(dir + "/" + database);
        if (!StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + connect +
                              "' --make-demo --rows 40 --seconds 120",
                          output) ||
            !WaitFor([&] { return Settled(U("Товары")).has_value(); }, 30) ||
            !WaitFor([&] { return Printed("Высота заголовка и строки: ") && Printed("Текущая строка: "); }, 20))
            return std::nullopt;
        Settle();
        std::optional<x11test::ScreenWindow> form = FindTitled(U("Товары"));
        if (!form || std::sscanf(OutputLine(output, U("Высота заголовка и строки")).c_str(), "%d %d", &headerHeight,
                                 &rowHeight) != 2)
            return std::nullopt;
        gridLeft = form->rect.left + 4 + 8;
        gridTop = form->rect.top + 19 + 8;
        return form;
    }
    // The printed point of a column's header, on the screen.
    bool HeaderPoint(int id, int* x, int* y)
    {
        const std::string at = OutputLine(output, U("Заголовок ") + std::to_string(id));
        if (std::sscanf(at.c_str(), "%d %d", x, y) != 2)
            return false;
        *x += gridLeft;
        *y += gridTop;
        return true;
    }
    // The middle of a shown data row (0 the first) below the header.
    int RowY(int headerY, int row) const
    {
        return headerY - headerHeight / 2 + headerHeight + row * rowHeight + rowHeight / 2;
    }

    int originX = 0, originY = 0;
    int gridLeft = 0, gridTop = 0, headerHeight = 0, rowHeight = 0;
};

using X11FormEntryBoth = x11test::BothDisplays<X11FormEntry>;
INSTANTIATE_TEST_SUITE_P(, X11FormEntryBoth, ::testing::Values(false, true), x11test::PassName);

// formgrid --controls: the text box, the spinner, the list box and the
// selection box each show a sunken border (the dark top edge) where the
// form's light face would otherwise run into their white inside. A
// number of 19 digits typed into the amount (two decimals) is refused
// with a message and stays as typed; a proper amount is taken.
TEST_P(X11FormEntryBoth, BoxesAreFramedAndAHugeAmountIsRefused)
{
    ASSERT_TRUE(StartControlsPage("controls.db")) << Output();
    const int left = originX, top = originY;
    const int x = left + 120, y = top + 60;
    Shot("formentry_controls");
    struct Box {
        const char* name;
        int x, y, width;
    };
    const Box boxes[] = {{"text box", 100, 48, 150},
                         {"spinner", 340, 48, 60},
                         {"list box", 8, 84, 242},
                         {"selection box", 270, 110, 140}};
    for (const Box& box : boxes) {
        const int dark = DarkInRow(left + box.x + 4, left + box.x + box.width - 4, top + box.y);
        EXPECT_GT(dark, box.width - 12) << box.name << ": its top edge is not drawn";
    }
    ExpectShowsWhatWasDrawn(FindTitled(U("Элементы: объекты"))->id);

    ASSERT_TRUE(Click(x, y));
    ASSERT_TRUE(Keys("ctrl+a"));
    ASSERT_TRUE(Type("1234567890123456789"));
    ASSERT_TRUE(Keys("Tab"));
    EXPECT_TRUE(RefusalShownAndClosed("formentry_amount_refused")) << "no message for the huge amount";
    // The box keeps what was typed (its two decimals after it).
    EXPECT_TRUE(WaitFor([&] { return Printed("Сумма: 1234567890123456789,"); }, 10)) << Output();
    EXPECT_FALSE(Printed("1234567890123451136")) << Output();
    // The box kept the focus with its text selected: the right amount
    // replaces it.
    ASSERT_TRUE(Type("4500,5"));
    ASSERT_TRUE(Keys("Tab"));
    EXPECT_TRUE(WaitFor([&] { return Printed("Сумма: 4500,50\n"); }, 10)) << Output();
    EXPECT_FALSE(FindTitled(U("Ошибка ввода")).has_value());
    ASSERT_TRUE(Keys("alt+F4"));
}

// "Записать" and Enter end the form with 1 (OK), "Отмена" and Esc with 2
// (Cancel); what was typed before Enter is kept.
TEST_P(X11FormEntryBoth, SaveCancelEnterAndEscEndTheForm)
{
    struct Ending {
        const char* how;
        const char* result;
    };
    const Ending endings[] = {
        {"Записать", "Результат: 1"}, {"Отмена", "Результат: 2"}, {"Enter", "Результат: 1"}, {"Esc", "Результат: 2"}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        const std::string how = ending.how;
        output = dir + "/entry_" + std::to_string(&ending - endings) + ".txt";
        ASSERT_TRUE(StartControlsForm().has_value()) << Output();
        if (how == "Записать") {
            ASSERT_TRUE(Click(originX + 405, originY + 353));
        } else if (how == "Отмена") {
            ASSERT_TRUE(Click(originX + 505, originY + 353));
        } else {
            // Typed into the name box first.
            ASSERT_TRUE(Click(originX + 200, originY + 22));
            Settle(400);
            ASSERT_TRUE(Type("Кефир"));
            Settle(300);
            ASSERT_TRUE(Keys(how == "Enter" ? "Return" : "Escape"));
        }
        ASSERT_TRUE(Ended()) << Output();
        EXPECT_TRUE(Printed(ending.result)) << Output();
        if (how == "Enter") {
            EXPECT_TRUE(Printed("Name: Кефир")) << Output();
        }
    }
}

// 31.02 typed into the date box is refused with a message when Tab would
// leave it; the text stays, the box keeps the focus, and 28.02 then goes
// through; Enter saves the form with it.
TEST_P(X11FormEntryBoth, AnImpossibleDateIsRefusedNotErased)
{
    ASSERT_TRUE(StartControlsForm().has_value()) << Output();
    ASSERT_TRUE(Click(originX + 170, originY + 54));
    ASSERT_TRUE(Keys("Home"));
    ASSERT_TRUE(Type("31022026"));
    ASSERT_TRUE(Keys("Tab"));
    EXPECT_TRUE(RefusalShownAndClosed("formentry_date_refused")) << "no message for 31.02";
    Settle();
    Shot("formentry_date_kept");
    ASSERT_TRUE(Type("28022026"));
    Settle(300);
    ASSERT_TRUE(Keys("Return"));
    ASSERT_TRUE(Ended()) << Output();
    EXPECT_TRUE(Printed("Результат: 1")) << Output();
    EXPECT_TRUE(Printed("Date: 28.02.2026")) << Output();
}

// The grid's cell editor: a price of 19 digits typed over row 7's 74,75
// is refused with a message when Tab would store it; Esc then leaves the
// cell as it was, never 1234567890123451136.
TEST_P(X11FormEntryBoth, AHugePriceInTheGridIsRefused)
{
    ASSERT_TRUE(StartGoods("demo.db").has_value()) << Output();
    int x = 0, hy = 0;
    ASSERT_TRUE(HeaderPoint(4, &x, &hy)) << Output();
    const int y = RowY(hy, 6);
    ASSERT_TRUE(Click(x, y));
    EXPECT_TRUE(WaitFor([&] { return Printed("Текущая строка: 000007 | "); }, 10)) << Output();
    ASSERT_TRUE(Type("1234567890123456789"));
    Settle(300);
    ASSERT_TRUE(Keys("Tab"));
    EXPECT_TRUE(RefusalShownAndClosed("formentry_price_refused")) << "no message for the huge price";
    Settle();
    Shot("formentry_price_kept");
    ASSERT_TRUE(ProgramRunning()) << Output();
    ASSERT_TRUE(Keys("Escape"));
    Settle();
    EXPECT_FALSE(Printed("1234567890123451136")) << Output();
    EXPECT_TRUE(Printed("| 74.75000000 |")) << Output();
    ASSERT_TRUE(Keys("alt+F4"));
}

// The goods grid as a clerk sorts it: after a click on row 5 only that
// row looks current (the first row, current when the rows came, no
// longer does); after the code column is sorted downwards (two header
// clicks) the focus frame stands on the row of 000005 at its new place,
// not on the fifth line of the screen.
TEST_P(X11FormEntryBoth, OneRowLooksCurrentAndTheFocusFrameFollowsASort)
{
    std::optional<x11test::ScreenWindow> form = StartGoods("sorted.db");
    ASSERT_TRUE(form.has_value()) << Output();
    int codeX = 0, codeY = 0, nameX = 0, nameY = 0;
    ASSERT_TRUE(HeaderPoint(1, &codeX, &codeY)) << Output();
    ASSERT_TRUE(HeaderPoint(2, &nameX, &nameY)) << Output();
    // The middle of a shown row, and a blank spot of its name cell (right
    // of the short names).
    const auto rowY = [&](int row) { return RowY(nameY, row); };
    const int blankX = nameX + 80;
    const auto framed = [&](int row) {
        const int y = rowY(row);
        return CountPixels(RECT{blankX, y - rowHeight / 2 - 1, blankX + 1, y + rowHeight / 2 + 2}, [](uint32_t p) {
            return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        });
    };

    ASSERT_TRUE(Click(nameX, rowY(4)));
    EXPECT_TRUE(WaitFor([&] { return Printed("Текущая строка: 000005 | "); }, 10)) << Output();
    Settle();
    Shot("formentry_row5_clicked");
    EXPECT_EQ(ScreenPixel(blankX, rowY(0)), ScreenPixel(blankX, rowY(1))) << "the first row still looks current";
    EXPECT_NE(ScreenPixel(blankX, rowY(4)), ScreenPixel(blankX, rowY(1))) << "the clicked row does not look current";
    EXPECT_GT(framed(4), 0) << "no focus frame on the clicked row";

    ASSERT_TRUE(Click(codeX, codeY));
    Settle(700);
    ASSERT_TRUE(Click(codeX, codeY));
    EXPECT_TRUE(WaitFor([&] { return Printed("Сортировка: 1-"); }, 10)) << Output();
    Settle(800);
    Shot("formentry_sorted");
    // Downwards, 000005 is the 36th of 40 rows; the first shown row is
    // printed when it changes.
    const std::string text = Output();
    const std::string key = U("ерхняя строка: ");
    const size_t at = text.rfind(key);
    ASSERT_NE(at, std::string::npos) << text;
    const int top = std::atoi(text.c_str() + at + key.size());
    const int row = 35 - top;
    ASSERT_GE(row, 0) << text;
    EXPECT_GT(framed(row), 0) << "no focus frame on the current row " << row;
    EXPECT_EQ(framed(4), 0) << "the focus frame stayed on the fifth line";
    EXPECT_NE(ScreenPixel(blankX, rowY(row)), ScreenPixel(blankX, rowY(row == 0 ? 1 : 0)));
    ExpectShowsWhatWasDrawn(form->id);
    ASSERT_TRUE(Keys("alt+F4"));
}

// formgrid --controls: the supplier box's selection popup widens past
// the box (190 pixels) to show its code and name columns whole, and a
// double click on a row chooses it as Enter does.
TEST_P(X11FormEntryBoth, TheSelectionPopupShowsItsColumnsAndADoubleClickChooses)
{
    ASSERT_TRUE(StartControlsPage("choose.db")) << Output();
    const int left = originX, top = originY;
    // Right of the box (it ends at 460), above the group box at 480: the
    // form's white face until the popup covers it.
    const RECT beside{left + 462, top + 140, left + 478, top + 190};
    const auto notWhite = [](uint32_t p) { return p != 0xFFFFFFu; };
    ASSERT_LT(CountPixels(beside, notWhite), 3);
    // The select button at the box's right end.
    ASSERT_TRUE(Click(left + 270 + 190 - 10, top + 110 + 12));
    Settle(1200);
    Shot("formentry_popup");
    EXPECT_GT(CountPixels(beside, notWhite), 20) << "the popup is no wider than the box";
    // The second row: "S04 Молочный двор" in the demo's order by name.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(left + 370) + " " + std::to_string(top + 181) +
                      " sleep 0.3 click --repeat 2 --delay 80 1"));
    EXPECT_TRUE(WaitFor([&] { return Printed("Поставщик: Молочный двор"); }, 10)) << Output();
    Settle();
    Shot("formentry_popup_chosen");
    EXPECT_EQ(CountPixels(beside, notWhite), 0) << "the popup stayed open";
    ASSERT_TRUE(Keys("alt+F4"));
}

}  // namespace
