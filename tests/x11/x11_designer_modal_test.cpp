// The designer's modal and floating windows as a person meets them, on the
// plain display and under a window manager: the expression window of a
// cell holds the template off while it is open and stays above it, its
// question stands above it, and the colour palette floats above the main
// window and colours the chosen cell.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using x11test::U;

const char* const kMainTitle = "Генератор отчетных форм Tavro";
const char* const kExpressionTitle = "Ввод выражения.";
// From the main window's top left (its menu bar): the tool bars' "new
// template" button and text tool, and the two cells drawn (the template
// window maximised in it).
constexpr POINT kNewButton{26, 36}, kTextTool{54, 70};
constexpr RECT kFirstCell{350, 300, 500, 330}, kSecondCell{550, 300, 700, 330};

class X11DesignerModal : public x11test::X11ProgramTest {
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped())
            return;
        dir = UseOwnUserFolders();
        unsetenv("BLANKOVAR_PASSWORD");
    }
    // The designer on a database of its own; a new template with two
    // cells side by side drawn with the text tool, as a person makes them;
    // the main window.
    std::optional<x11test::ScreenWindow> StartOnNewTemplate(const std::string& database)
    {
        std::string error;
        const std::string db = testsupport::PgDatabaseConnect(database, &error);
        EXPECT_FALSE(db.empty()) << error;
        out = dir + "/designer.txt";
        if (!StartProgram(std::string(TAVRO_BLANKOVAR) + " '/c" + db + "' /e" + dir + "/designer.log", out))
            return std::nullopt;
        std::optional<x11test::ScreenWindow> main;
        if (!WaitFor([&] { return (main = FindTitled(U(kMainTitle))).has_value(); }, 30))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        origin = POINT{main->rect.left, main->rect.top};
        EXPECT_TRUE(Click(At(kNewButton)));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (const RECT& cell : {kFirstCell, kSecondCell}) {
            const POINT from = At(POINT{cell.left, cell.top}), to = At(POINT{cell.right, cell.bottom});
            EXPECT_TRUE(Click(At(kTextTool)));
            EXPECT_TRUE(Shell("xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                              " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(to.x - 20) + " " +
                              std::to_string(to.y - 5) + " sleep 0.1 mousemove " + std::to_string(to.x) + " " +
                              std::to_string(to.y) + " sleep 0.2 mouseup 1"));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return main;
    }
    // A point of the main window (from its menu bar's top left) on the screen.
    POINT At(POINT p) const { return POINT{origin.x + p.x, origin.y + p.y}; }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    std::optional<x11test::ScreenWindow> WaitForTitled(const char* title, Window besides = 0)
    {
        std::optional<x11test::ScreenWindow> found;
        WaitFor([&] { return (found = FindTitled(U(title), besides)).has_value(); }, 20);
        return found;
    }
    bool Key(const std::string& keys) { return Shell("xdotool key --delay 60 " + keys); }
    bool DoubleClick(POINT at)
    {
        return Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                     " sleep 0.2 click --repeat 2 --delay 80 1");
    }
    bool Click(POINT at)
    {
        return Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.2 click 1");
    }
    std::string File(const std::string& path) { return testsupport::ReadFileBytes(path); }

    std::string dir, out;
    POINT origin{};
};

using X11DesignerModalBoth = x11test::BothDisplays<X11DesignerModal>;
INSTANTIATE_TEST_SUITE_P(, X11DesignerModalBoth, ::testing::Values(false, true), x11test::PassName);

// "Ввод выражения." on a double click of a cell: while it is open the
// template takes no click (a double click on another cell opens no second
// window), and it stays above the main window and keeps the keyboard; its
// question on Esc stands above it and is its own, and "Да" there enters
// the text typed.
TEST_P(X11DesignerModalBoth, TheExpressionWindowHoldsTheTemplateOffAndStaysAboveIt)
{
    const auto main = StartOnNewTemplate("designer_modal");
    ASSERT_TRUE(main) << File(out);
    const POINT first = At(Centre(kFirstCell)), second = At(Centre(kSecondCell));
    // The cell chosen, then double-clicked.
    ASSERT_TRUE(Click(first));
    ASSERT_TRUE(DoubleClick(first));
    const auto expression = WaitForTitled(kExpressionTitle);
    ASSERT_TRUE(expression) << File(out);
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(expression->id); }));
    Shot("modal_expression_open");
    // A double click on the other cell, and a click on the main window's
    // menu bar: neither reaches the template or its menus.
    ASSERT_TRUE(DoubleClick(second));
    ASSERT_TRUE(Click(At(POINT{17, 9})));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Shot("modal_expression_after_clicks");
    EXPECT_FALSE(FindTitled(U(kExpressionTitle), expression->id)) << "a second expression window opened";
    EXPECT_TRUE(StandsAbove(expression->id, main->id));
    EXPECT_TRUE(WaitFor([&] { return HoldsFocus(expression->id); }, 5));
    // Another program takes the keyboard; the keyboard comes back to the
    // floating palette, which the expression window holds off too: the
    // expression window takes the typing.
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    const Window other = XCreateWindow(display, DefaultRootWindow(display), 900, 700, 60, 40, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
    XMapRaised(display, other);
    XSync(display, False);
    XSetInputFocus(display, other, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(other); }, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto palette = FindTitled(U("Цветовая палитра"));
    ASSERT_TRUE(palette);
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(palette->id)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    XDestroyWindow(display, other);
    XSync(display, False);
    // Typed text, then Esc: the question is the expression window's own and
    // stands above it.
    ASSERT_TRUE(Shell("xdotool type --delay 40 '42'"));
    ASSERT_TRUE(Key("Escape"));
    const auto question = WaitForTitled("Ввод текста");
    ASSERT_TRUE(question) << File(out);
    Shot("modal_expression_question");
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(display, question->id, &owner));
    EXPECT_EQ(owner, expression->id);
    EXPECT_TRUE(StandsAbove(question->id, expression->id));
    EXPECT_TRUE(StandsAbove(question->id, main->id));
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(question->id); }));
    // A click on the expression window while the question is open leaves
    // the question above it.
    ASSERT_TRUE(Click(POINT{expression->rect.left + 40, expression->rect.bottom - 15}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(StandsAbove(question->id, expression->id));
    // "Да" (the default button) enters the text and closes both.
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(question->id); }, 5));
    ASSERT_TRUE(Key("Return"));
    EXPECT_TRUE(WaitFor([&] { return !FindTitled(U("Ввод текста")) && !FindTitled(U(kExpressionTitle)); }));
    Shot("modal_expression_entered");
    // Opened again on the same cell, the window shows the value entered.
    ASSERT_TRUE(Click(first));
    ASSERT_TRUE(DoubleClick(first));
    const auto again = WaitForTitled(kExpressionTitle);
    ASSERT_TRUE(again) << File(out);
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(again->id); }));
    ASSERT_TRUE(Key("ctrl+a ctrl+c"));
    std::string copied;
    WaitFor(
        [&] {
            testsupport::RunCommand("DISPLAY=" + server.name() + " timeout 5 xclip -selection clipboard -o", &copied);
            return copied == "42";
        },
        5);
    EXPECT_EQ(copied, "42");
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(WaitFor([&] { return !FindTitled(U(kExpressionTitle)); }));
    EXPECT_TRUE(ProgramRunning());
}

// The colour palette floats above the main window (also once the main
// window is clicked), and a click on its colour, the background mode
// chosen, fills the chosen cell.
TEST_P(X11DesignerModalBoth, TheFloatingPaletteStaysAboveAndColoursTheChosenCell)
{
    const auto main = StartOnNewTemplate("designer_palette");
    ASSERT_TRUE(main) << File(out);
    const auto palette = WaitForTitled("Цветовая палитра");
    ASSERT_TRUE(palette) << File(out);
    Shot("palette_new_template");
    EXPECT_TRUE(StandsAbove(palette->id, main->id));
    const POINT cell = At(POINT{kSecondCell.left + 30, kSecondCell.top + 15});
    ASSERT_TRUE(Click(cell));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(StandsAbove(palette->id, main->id));
    // "Изменять цвет фона", then "Красный" (the second of the third row).
    const POINT back{palette->rect.left + 50, palette->rect.top + 37};
    const POINT red{palette->rect.left + 50, palette->rect.top + 93};
    ASSERT_TRUE(Click(back));
    ASSERT_TRUE(Click(red));
    const bool filled = WaitFor([&] { return ScreenPixel(cell.x, cell.y) == 0xFF0000u; }, 5);
    Shot("palette_cell_coloured");
    EXPECT_TRUE(filled) << std::hex << ScreenPixel(cell.x, cell.y);
    EXPECT_TRUE(StandsAbove(palette->id, main->id));
    ExpectShowsWhatWasDrawn(main->id);
}

}  // namespace
