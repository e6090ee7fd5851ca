// The computed report demo run as a person runs it, on a display of its
// own: the report demo (a template on SQLite computed on the window's own
// thread) first shows its progress screen, then the report; a click
// selects a cell and fills it, Ctrl+A selects every cell, the context
// menu's "Копировать" puts the cell on the clipboard, Page Down and Home
// scroll, and Alt+F4 closes it.
#include "platform/kernel/codepage.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11test::U;

constexpr uint32_t kSelectionFill = 0xBEC8DC;  // the cells' selection colour
constexpr uint32_t kBarColour = 0x40C040;      // the progress screen's green

class X11ReportViewDemo : public x11test::X11OutputTest {
protected:
    X11ReportViewDemo() : X11OutputTest("reportview.txt") {}
    bool Start(const std::string& options)
    {
        const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
        return StartProgram(
            "TMPDIR=" + dir + " " + TAVRO_REPORTVIEW + " --connect '" + connect + "' --seconds 300 " + options, output);
    }
    static bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; }
    bool Key(const std::string& keys) { return Shell("xdotool key --delay 50 " + keys); }
    bool Click(int x, int y, int button)
    {
        return Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click " +
                     std::to_string(button));
    }
};

TEST_F(X11ReportViewDemo, ProgressScreenThenTheReportWithSelectionMenuAndKeys)
{
    if (!testsupport::OnPath("xclip"))
        GTEST_SKIP() << "xclip is not installed (scripts/install-deps.sh installs it)";
    // Held for three seconds before the run starts: the progress screen.
    ASSERT_TRUE(Start("--hold 3000"));
    std::optional<x11test::ScreenWindow> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled("reportview")).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    const RECT f = frame->rect;
    const int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Shot("reportview_progress");
    // The animation's green dot lies in the 48-pixel square in the middle,
    // the text "Формирование отчета." below it; nothing green elsewhere.
    EXPECT_GT(CountPixels(RECT{cx - 30, cy - 30, cx + 30, cy + 30}, [](uint32_t p) { return p == kBarColour; }), 10);
    EXPECT_GT(CountPixels(RECT{f.left + 10, cy + 30, f.right - 30, cy + 70}, Dark), 50);
    EXPECT_EQ(
        CountPixels(RECT{f.left + 10, f.top + 10, f.right - 30, cy - 40}, [](uint32_t p) { return p == kBarColour; }),
        0);

    // The report, under its name alone (no separator before it).
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready") != std::string::npos; }, 60))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled(U("Продажи за квартал"))).has_value(); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("reportview_report");
    ExpectShowsWhatWasDrawn(frame->id);
    // The line between the first two columns (9000 units: 425 pixels) runs
    // down the rows; the animation is gone.
    int black = 0;
    for (int y = f.top + 60; y < f.top + 260; ++y) {
        bool line = false;
        for (uint32_t p : ScreenPixels(RECT{f.left + 422, y, f.left + 430, y + 1}))
            line = line || p == 0;
        black += line ? 1 : 0;
    }
    EXPECT_EQ(black, 200);
    EXPECT_EQ(CountPixels(RECT{cx - 30, cy - 30, cx + 30, cy + 30}, [](uint32_t p) { return p == kBarColour; }), 0);

    // A click makes the third row's first cell the focus cell: its frame
    // is drawn two pixels wide; the row below keeps its one-pixel border.
    const int rowY = f.top + 85 + 2 * 28 + 20;  // "Товар № 3", below its text (the headings above)
    ASSERT_TRUE(Click(f.left + 300, rowY, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("reportview_click");
    ExpectShowsWhatWasDrawn(frame->id);
    EXPECT_EQ(ScreenPixel(f.left + 1, rowY), 0u);
    EXPECT_EQ(ScreenPixel(f.left + 1, rowY + 28), 0xFFFFFFu);

    // The context menu's "Копировать" (its first item) copies the cell.
    ASSERT_TRUE(Click(f.left + 300, rowY, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Shot("reportview_menu");
    ASSERT_TRUE(Click(f.left + 330, rowY + 12, 1));
    std::string clip;
    ASSERT_TRUE(WaitFor(
        [&] {
            testsupport::RunCommand("DISPLAY=" + server.name() + " timeout 5 xclip -o -selection clipboard", &clip);
            return clip.find(U("Товар № 3")) != std::string::npos;
        },
        10))
        << clip;
    EXPECT_EQ(clip.find(U("Товар № 4")), std::string::npos) << clip;

    // Ctrl+A selects every cell: a read-only report fills the selected
    // cells (all but the focus cell, which keeps its frame).
    ASSERT_TRUE(Key("ctrl+a"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("reportview_all");
    ExpectShowsWhatWasDrawn(frame->id);
    EXPECT_EQ(ScreenPixel(f.left + 300, rowY + 5 * 28), kSelectionFill);
    EXPECT_EQ(ScreenPixel(f.left + 500, rowY + 5 * 28), kSelectionFill);
    EXPECT_NE(ScreenPixel(f.left + 300, rowY), kSelectionFill);

    // Page Down scrolls away from the title, Home comes back to it.
    const RECT title{f.left + 230, f.top + 8, f.left + 480, f.top + 40};  // centred, 14 points
    const std::vector<uint32_t> top = ScreenPixels(title);
    ASSERT_TRUE(Key("Next"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_NE(ScreenPixels(title), top);
    ASSERT_TRUE(Key("Home"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(ScreenPixels(title), top);
    ExpectShowsWhatWasDrawn(frame->id);

    // Alt+F4 closes the frame and the program ends.
    ASSERT_TRUE(Key("alt+F4"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

using X11ReportViewDemoBoth = x11test::BothDisplays<X11ReportViewDemo>;
INSTANTIATE_TEST_SUITE_P(, X11ReportViewDemoBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11ReportViewDemoBoth, EscapeDuringALongRunAsksAndStopsIt)
{
    // Twenty thousand rows take a while: the progress bar comes up.
    ASSERT_TRUE(Start("--rows 20000"));
    std::optional<x11test::ScreenWindow> frame;
    // The frame takes the report's name as soon as its template is read,
    // marked modified while cells are being added.
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled(U("Продажи за квартал") + " *")).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    const RECT f = frame->rect;
    const int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    // The bar's blocks lie in the band above the bottom edge (the client
    // height less the scroll bar).
    const RECT bar{f.left + 12, f.bottom - 60, f.left + 400, f.bottom - 15};
    ASSERT_TRUE(WaitFor([&] { return CountPixels(bar, [](uint32_t p) { return p == kBarColour; }) > 50; }, 20))
        << testsupport::ReadFileBytes(output);
    // The animation moves.
    const std::vector<uint32_t> before = ScreenPixels(RECT{cx - 24, cy - 40, cx + 24, cy + 40});
    EXPECT_TRUE(WaitFor([&] { return ScreenPixels(RECT{cx - 24, cy - 40, cx + 24, cy + 40}) != before; }, 5));
    Shot("reportview_running");

    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitFor([&] { return FindTitled(U("Формирование отчета")).has_value(); }, 10));
    Shot("reportview_stop_question");
    ASSERT_TRUE(Key("Return"));  // "Да"
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready") != std::string::npos; }, 15))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return FindTitled(U("Продажи за квартал")).has_value(); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("reportview_stopped");
    ExpectShowsWhatWasDrawn(frame->id);
    // What was made so far is shown: the title, no progress screen.
    EXPECT_GT(CountPixels(RECT{f.left + 230, f.top + 8, f.left + 480, f.top + 40}, Dark), 30);
    EXPECT_EQ(CountPixels(bar, [](uint32_t p) { return p == kBarColour; }), 0);
    ASSERT_TRUE(Key("alt+F4"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

// Another program holds the clipboard; copying a report of more than
// 10,000 cells first asks whether to lay it out the quick way, and the
// clipboard becomes the report's once that is answered: one line per row
// band, the cells of a row tab-separated.
TEST_P(X11ReportViewDemoBoth, CopyingALargeReportAsksFirstThenTakesTheClipboard)
{
    if (!testsupport::OnPath("xclip"))
        GTEST_SKIP() << "xclip is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(Shell("echo before | DISPLAY=" + server.name() + " xclip -selection clipboard -i"));
    const std::string clipboard = "DISPLAY=" + server.name() + " timeout 5 xclip -selection clipboard";
    ASSERT_TRUE(Start("--rows 4000"));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready") != std::string::npos; }, 90))
        << testsupport::ReadFileBytes(output);
    std::optional<x11test::ScreenWindow> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled(U("Продажи за квартал"))).has_value(); }, 10));
    ASSERT_TRUE(Key("ctrl+a ctrl+c"));
    ASSERT_TRUE(WaitFor([&] { return FindTitled(U("Выгрузка / копирование отчета")).has_value(); }, 20));
    Shot("reportview_copy_question");
    ASSERT_TRUE(Key("Return"));  // "Да": the uniform row layout
    std::string clip;
    ASSERT_TRUE(WaitFor(
        [&] {
            testsupport::RunCommand(clipboard + " -o", &clip);
            return clip.find(U("Товар № 4000")) != std::string::npos;
        },
        30))
        << clip.substr(0, 200);
    EXPECT_EQ(clip.find("before"), std::string::npos);
    ExpectShowsWhatWasDrawn(frame->id);
    EXPECT_NE(clip.find(U("Товар № 1") + "\t2\t206\n"), std::string::npos) << clip.substr(0, 400);
    // The headings above the rows, the total of the amounts below them.
    long total = 0;
    for (long i = 1; i <= 4000; ++i)
        total += (i % 7 + 1) * (100 + 3 * i);
    EXPECT_NE(clip.find(U("Товар\tКоличество\tСумма\n")), std::string::npos) << clip.substr(0, 400);
    EXPECT_NE(clip.find(U("Итого") + "\t" + std::to_string(total) + "\n"), std::string::npos)
        << clip.substr(clip.size() - std::min<size_t>(clip.size(), 400));
    ASSERT_TRUE(Key("alt+F4"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

TEST_F(X11ReportViewDemo, EditableReportColoursAndInsertionTool)
{
    ASSERT_TRUE(Start("--editable"));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready") != std::string::npos; }, 60))
        << testsupport::ReadFileBytes(output);
    std::optional<x11test::ScreenWindow> frame;
    ASSERT_TRUE(WaitFor([&] { return (frame = FindTitled(U("Продажи за квартал"))).has_value(); }, 10));
    const RECT f = frame->rect;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The tool bars take the top 30 pixels: the tools ("Выбор", "Текст",
    // "Надпись", "Разрыв", "Держать"), then the palette ("Шрифт", "Фон",
    // "Красный", "Синий", "Нет"), 70 pixels a button.
    auto button = [&f](int barX) { return POINT{f.left + barX, f.top + 14}; };
    const POINT text = button(116), background = button(490), red = button(560);
    const int rowY = f.top + 30 + 85 + 2 * 28 + 20;  // "Товар № 3", below its text

    // "Фон" pressed, a cell selected, "Красный": the cell's background is red.
    ASSERT_TRUE(Click(background.x, background.y, 1));
    ASSERT_TRUE(Click(f.left + 300, rowY, 1));
    ASSERT_TRUE(Click(red.x, red.y, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("reportview_red");
    EXPECT_EQ(ScreenPixel(f.left + 300, rowY), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(f.left + 300, rowY + 28), 0xFFFFFFu);

    // The text tool draws a translucent rectangle right of the table and
    // makes a framed cell there; the tool goes back to selection.
    const RECT place{f.left + 716, f.top + 200, f.left + 760, f.top + 260};
    const int before = CountPixels(place, Dark);
    ASSERT_TRUE(Click(text.x, text.y, 1));
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(place.left) + " " + std::to_string(place.top) +
                      " sleep 0.1 mousedown 1 sleep 0.1 mousemove " + std::to_string(place.left + 20) + " " +
                      std::to_string(place.top + 30) + " sleep 0.1 mousemove " + std::to_string(place.right) + " " +
                      std::to_string(place.bottom) + " sleep 0.3"));
    const RECT inside{place.left + 6, place.top + 6, place.right - 6, place.bottom - 6};
    auto tinted = [&] {
        return CountPixels(inside, [](uint32_t p) { return p != 0xFFFFFFu && (p & 0xFF) > ((p >> 16) & 0xFF); });
    };
    // On a loaded machine the last motion's repaint may still be on its way.
    EXPECT_TRUE(WaitFor([&] { return tinted() > (inside.right - inside.left) * (inside.bottom - inside.top) / 2; }, 5))
        << tinted();
    Shot("reportview_tool_drag");
    ASSERT_TRUE(Shell("xdotool mouseup 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Shot("reportview_tool_cell");
    EXPECT_GT(CountPixels(place, Dark), before + 40);       // the new cell's frame
    EXPECT_EQ(ScreenPixel(f.left + 300, rowY), 0xFF0000u);  // the red cell keeps its colour
    EXPECT_EQ(tinted(), 0);
    ASSERT_TRUE(Key("alt+F4"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
