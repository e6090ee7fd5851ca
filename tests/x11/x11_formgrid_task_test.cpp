// A clerk's whole task in a form, step by step as a person does it, on the
// plain display and under a window manager: formgrid's goods receipt
// (`--receipt`) over a demo SQLite database is opened, a name typed in
// Russian and corrected with BackSpace, Tab taken through the price, a
// quantity typed, a supplier chosen in the selection window, the grid
// sorted and filtered by its headers, the rows written with "Записать",
// the form closed and opened again with the same values. After each step
// the test checks what a person would (the current row's values, the
// window's caption, the row count) and that what X shows is what the
// program drew. The refusals of an impossible date and of a number too
// large for its field are cases of their own. TAVRO_SHOTS=DIR keeps the
// screenshots.
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11test::U;

const char* const kTitle = "Приход товара";
// The grid's columns by id.
enum Column { kCode = 1, kName = 2, kUnit = 3, kPrice = 4, kQty = 5, kArrived = 6, kSupplier = 7 };

class X11FormGridTask : public x11test::X11ProgramTest {
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped())
            return;
        if (!testsupport::OnPath("setxkbmap"))
            GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps.sh installs it)";
        dir = UseOwnUserFolders();
        connect = testsupport::SqliteConnect(dir + "/demo.db");
    }
    // Starts the receipt form (over a new demo database of 40 goods when
    // `fresh`); the form once its grid reported itself.
    std::optional<x11test::ScreenWindow> Open(bool fresh)
    {
        output = dir + "/formgrid" + std::to_string(++runs) + ".txt";
        if (!StartProgram(std::string(TAVRO_FORMGRID) + " --connect '" + connect + "'" +
                              (fresh ? " --make-demo --rows 40" : "") + " --seconds 240 --receipt",
                          output))
            return std::nullopt;
        if (!WaitFor([&] { return FindTitled(U(kTitle)).has_value(); }, 30) ||
            !WaitFor([&] { return !Last("Кнопка Save: ").empty(); }, 20) ||
            !WaitFor([&] { return !Last("Текущая строка: ").empty(); }, 10))
            return std::nullopt;
        // The button stands at (8, 380) of the form's client area and is
        // 110 x 26; the grid at (8, 8).
        const std::string button = Last("Кнопка Save: ");
        save = POINT{std::atoi(button.c_str()), std::atoi(button.c_str() + button.find(' ') + 1)};
        grid = POINT{save.x - 63 + 8, save.y - 393 + 8};
        const std::string heights = Last("Высота заголовка и строки: ");
        headerHeight = std::atoi(heights.c_str());
        rowHeight = std::atoi(heights.c_str() + heights.find(' ') + 1);
        return Settled(U(kTitle));
    }
    std::string Output() const { return testsupport::ReadFileBytes(output); }
    // The last line the program printed that starts with the text, without it.
    std::string Last(const std::string& start) const { return LastLine(output, U(start.c_str())); }
    // Waits until that line is the value, or (`whole` false) holds it.
    bool Shows(const std::string& start, const std::string& value, bool whole = true)
    {
        const std::string wanted = U(value.c_str());
        return WaitFor([&] { return whole ? Last(start) == wanted : Last(start).find(wanted) != std::string::npos; },
                       10);
    }
    // The screen point of a column's header, as the program printed it.
    POINT Header(int id)
    {
        const std::string at = Last("Заголовок " + std::to_string(id) + ": ");
        return POINT{grid.x + std::atoi(at.c_str()), grid.y + std::atoi(at.c_str() + at.find(' ') + 1)};
    }
    // A shown data row's cell (0 the first row).
    POINT Cell(int id, int row)
    {
        const POINT header = Header(id);
        return POINT{header.x, header.y - headerHeight / 2 + headerHeight + row * rowHeight + rowHeight / 2};
    }
    bool Click(POINT at, int button = 1)
    {
        return Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.3 click " +
                     std::to_string(button) + " sleep 0.4");
    }
    bool Key(const std::string& keys) { return Shell("xdotool key --delay 120 " + keys); }
    bool Type(const std::string& utf8) { return Shell("xdotool type --delay 80 '" + utf8 + "'"); }
    // The form's window as X shows it equals what the program drew.
    void ExpectShown()
    {
        if (const auto form = FindTitled(U(kTitle)))
            ExpectShowsWhatWasDrawn(form->id);
        else
            ADD_FAILURE() << "no form";
    }
    void Shot(const std::string& name) { X11ProgramTest::Shot("clerk_" + name); }
    // Closes the form by its window's close command, as its ✕ does.
    bool Close()
    {
        const auto form = FindTitled(U(kTitle));
        return form && Shell("xdotool key alt+F4") && WaitFor([&] { return !ProgramRunning(); }, 20);
    }

    // The titles of the windows shown on the screen (below a window
    // manager's frames too).
    std::vector<std::string> ShownTitles()
    {
        std::vector<std::string> titles;
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        std::function<void(Window, int)> walk = [&](Window parent, int depth) {
            Window root = 0, up = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, parent, &root, &up, &children, &count))
                return;
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a{};
                if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
                    continue;
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, children[i], name, 0, 1024, False, AnyPropertyType, &type, &format,
                                       &items, &after, &data) == Success &&
                    data && items > 0)
                    titles.emplace_back(reinterpret_cast<char*>(data), items);
                if (data)
                    XFree(data);
                if (depth < 2)
                    walk(children[i], depth + 1);
            }
            if (children)
                XFree(children);
        };
        walk(DefaultRootWindow(display), 0);
        return titles;
    }

    std::string dir, connect, output;
    int runs = 0;
    POINT save{}, grid{};
    int headerHeight = 0, rowHeight = 0;
};

using X11FormGridTaskBoth = x11test::BothDisplays<X11FormGridTask>;
INSTANTIATE_TEST_SUITE_P(, X11FormGridTaskBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11FormGridTaskBoth, AClerkEditsChoosesSortsFiltersSavesAndFindsTheSameValues)
{
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    auto form = Open(true);
    ASSERT_TRUE(form) << Output();
    EXPECT_EQ(Last("Строк в выборке: "), "40");
    Shot("01_opened");
    ExpectShown();

    // Row 7 (price 74,75, 91 in stock): a new name typed in Russian, its
    // last letter taken back with BackSpace; Tab by Tab to the price (the
    // unit between is read-only), whose editor (F2) Tab leaves untouched
    // and moves on to the quantity, where a new one is typed.
    ASSERT_TRUE(Click(Cell(kName, 6)));
    EXPECT_TRUE(Shows("Текущая строка: ", "000007 | ", false)) << Output();
    ASSERT_TRUE(Type(U("Чай зелёныйй")));
    ASSERT_TRUE(Key("BackSpace"));
    Shot("02_name_typed");
    ExpectShown();
    ASSERT_TRUE(Key("Tab Tab F2 Tab"));
    ASSERT_TRUE(Type("95"));
    ASSERT_TRUE(Key("Tab Escape"));
    ASSERT_TRUE(ProgramRunning()) << Output();
    EXPECT_TRUE(Shows("Текущая строка: ", "000007 | Чай зелёный | кг | 74.75000000 | 95 | 24.11.2026 00:00:00 | S02 | "
                                          "Северная мельница"))
        << Output();
    Shot("03_row_edited");
    ExpectShown();

    // Row 4's supplier chosen in the selection window of its cell: the
    // next supplier, whose name comes into the row.
    const POINT supplier = Cell(kSupplier, 3);
    ASSERT_TRUE(Click(POINT{supplier.x + 45 - rowHeight / 2 - 1, supplier.y}));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Shot("04_selection_window");
    ASSERT_TRUE(Key("Down Return"));
    EXPECT_TRUE(Shows("Текущая строка: ",
                      "000004 | Товар № 4 | кг | 47.00000000 | 52 | 27.11.2026 00:00:00 | "
                      "S06 | Торговый дом Восток",
                      false))
        << Output();
    Shot("05_supplier_chosen");
    ExpectShown();

    // Sorted by price, the dearest first (two header clicks); the row
    // edited is still the one the clerk stands on once clicked again.
    ASSERT_TRUE(Click(Cell(kUnit, 6)));
    EXPECT_TRUE(Shows("Текущая строка: ", "000007 | ", false)) << Output();
    ASSERT_TRUE(Click(Header(kPrice)));
    EXPECT_TRUE(Shows("Сортировка:", " 4+")) << Output();
    ASSERT_TRUE(Click(Header(kPrice)));
    EXPECT_TRUE(Shows("Сортировка:", " 4-")) << Output();
    EXPECT_TRUE(Shows("Текущая строка: ", "000007 | ", false)) << Output();
    Shot("06_sorted");
    ExpectShown();

    // Filtered by the unit of the current row ("кг"): its header's filter
    // window opens with the value, and Enter keeps 14 of the 40 rows.
    ASSERT_TRUE(Click(Header(kUnit), 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("07_filter_window");
    ASSERT_TRUE(Key("Return"));
    EXPECT_TRUE(Shows("Строк в выборке: ", "14")) << Output();
    Shot("08_filtered");
    ExpectShown();

    // "Записать": the rows shown go into the database.
    ASSERT_TRUE(Click(save));
    EXPECT_TRUE(WaitFor([&] { return Last("Записано") == U(" строк: 14"); }, 10) ||
                WaitFor(
                    [&] {
                        testsupport::OdbcSession db(connect);
                        const auto r = db.Run("SELECT qty FROM demo_goods WHERE code = '000007'");
                        return r.ok && !r.rows.empty() && r.rows[0][0] == "95";
                    },
                    10))
        << Output();
    Shot("09_saved");
    ExpectShown();
    {
        testsupport::OdbcSession db(connect);
        const auto r = db.Run("SELECT code, name, price, qty, supplier, arrived FROM demo_goods WHERE code IN "
                              "('000004', '000007', '000010') ORDER BY code");
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.rows.size(), 3u);
        EXPECT_EQ(r.rows[0][4], "S06");
        EXPECT_EQ(r.rows[1][1], "Чай зелёный");
        EXPECT_EQ(std::atof(r.rows[1][2].c_str()), 74.75);
        EXPECT_EQ(r.rows[1][3], "95");
        EXPECT_EQ(r.rows[2][1], "Товар № 10") << "a row not touched changed";
        EXPECT_EQ(r.rows[2][5].substr(0, 10), "2026-11-21");
    }
    ASSERT_TRUE(Close()) << Output();

    // Opened again: the same values stand in the rows.
    form = Open(false);
    ASSERT_TRUE(form) << Output();
    EXPECT_EQ(Last("Строк в выборке: "), "40");
    ASSERT_TRUE(Click(Cell(kCode, 6)));
    EXPECT_TRUE(Shows("Текущая строка: ", "000007 | Чай зелёный | кг | 74.75000000 | 95 | 24.11.2026 00:00:00 | S02 | "
                                          "Северная мельница"))
        << Output();
    ASSERT_TRUE(Click(Cell(kCode, 3)));
    EXPECT_TRUE(Shows("Текущая строка: ",
                      "000004 | Товар № 4 | кг | 47.00000000 | 52 | 27.11.2026 00:00:00 | "
                      "S06 | Торговый дом Восток",
                      false))
        << Output();
    Shot("10_reopened");
    ExpectShown();
    ASSERT_TRUE(Close()) << Output();
}

// Tab in a cell's editor moves one cell on, into the next cell's editor:
// the quantity typed after it lands in the quantity (the key also reached
// the grid, which moved a second time, past the quantity).
TEST_P(X11FormGridTaskBoth, TabInAnEditorMovesOneCellOn)
{
    const auto form = Open(true);
    ASSERT_TRUE(form) << Output();
    ASSERT_TRUE(Click(Cell(kPrice, 0)));
    ASSERT_TRUE(Type("20"));
    ASSERT_TRUE(Key("Tab"));
    ASSERT_TRUE(Type("7"));
    ASSERT_TRUE(Key("Tab Escape"));
    EXPECT_TRUE(Shows("Текущая строка: ", "000001 | Товар № 1 | кг | 20.00000000 | 7 | 30.11.2026 00:00:00 | S02 | "
                                          "Северная мельница"))
        << Output();
    Shot("tab_one_cell");
}

// A value the field cannot hold, typed into a cell's editor and left with
// Tab: the clerk is told (a message window), and the row keeps its value.
struct Refused {
    const char* name;
    Column column;
    int row;
    const char* typed;
    const char* kept;
};

void PrintTo(const Refused& refused, std::ostream* out)
{
    *out << refused.name;
}

class X11FormGridRefusal : public X11FormGridTask, public ::testing::WithParamInterface<Refused> {};

INSTANTIATE_TEST_SUITE_P(, X11FormGridRefusal,
                         ::testing::Values(Refused{"AnImpossibleDate", kArrived, 1, "31.02.2026", "29.11.2026"},
                                           Refused{"ANumberTooLargeForItsField", kPrice, 2, "12345678901234567890",
                                                   "37.75000000"}),
                         [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_P(X11FormGridRefusal, IsRefusedWithAMessageAndTheValueKept)
{
    const Refused& refused = GetParam();
    const auto form = Open(true);
    ASSERT_TRUE(form) << Output();
    ASSERT_TRUE(Click(Cell(refused.column, refused.row)));
    ASSERT_TRUE(Type(refused.typed));
    ASSERT_TRUE(Key("Tab"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Shot(std::string("refused_") + refused.name);
    // A window other than the form shows the message.
    const std::vector<std::string> titles = ShownTitles();
    bool message = false;
    for (const std::string& title : titles)
        message = message || title != U(kTitle);
    EXPECT_TRUE(message) << "no message";
    ASSERT_TRUE(Key("Return Escape"));
    EXPECT_TRUE(Shows("Текущая строка: ", refused.kept, false)) << Output();
    EXPECT_TRUE(ProgramRunning());
}

}  // namespace
