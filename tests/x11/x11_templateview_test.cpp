// The template view demo run as a person runs it, on a display of its own:
// the demo template opens in the view (cells, the section strips with
// their navy markers and names, the page boundary); the cell tool's button
// and a click draw a framed cell under the mouse, the status bar shows its
// coordinates, "Сохранить" writes the template, and a second start shows
// the cell read back from the database.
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

constexpr uint32_t kNavy = 0x000080;

class X11TemplateViewDemo : public x11test::X11OutputTest {
protected:
    X11TemplateViewDemo() : X11OutputTest("templateview.txt") {}
    bool Start(const std::string& options)
    {
        const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
        return StartProgram("TMPDIR=" + dir + " " + TAVRO_TEMPLATEVIEW + " --connect '" + connect + "' --seconds 300 " +
                                options,
                            output);
    }
    bool Click(int x, int y)
    {
        return Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 click 1");
    }
    std::optional<x11test::ScreenWindow> WaitForFrame()
    {
        std::optional<x11test::ScreenWindow> frame;
        if (!WaitFor([&] { return testsupport::ReadFileBytes(output).find("ready") != std::string::npos; }, 60))
            return std::nullopt;
        WaitFor([&] { return (frame = FindTitled("templateview")).has_value(); }, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return frame;
    }
};

using X11TemplateViewDemoBoth = x11test::BothDisplays<X11TemplateViewDemo>;
INSTANTIATE_TEST_SUITE_P(, X11TemplateViewDemoBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11TemplateViewDemoBoth, DrawACellWithTheToolAndSaveIt)
{
    ASSERT_TRUE(Start(""));
    std::optional<x11test::ScreenWindow> frame = WaitForFrame();
    ASSERT_TRUE(frame.has_value()) << testsupport::ReadFileBytes(output);
    const RECT f = frame->rect;
    Shot("templateview_opened");
    ExpectShowsWhatWasDrawn(frame->id);
    // The strips of the two sections below the title band carry navy
    // markers; the view's client starts below the tool bar and the child's
    // caption.
    const RECT client{f.left + 8, f.top + 76, f.right - 30, f.bottom - 30};
    EXPECT_GT(CountPixels(client, [](uint32_t p) { return p == kNavy; }), 40);
    // An empty area where the cell will be.
    const RECT target{f.left + 240, f.top + 330, f.left + 330, f.top + 400};
    const auto dark = [](uint32_t p) { return ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80; };
    ASSERT_EQ(CountPixels(target, dark), 0);

    // "Ячейка", then a click: a 50 x 15 pixel framed cell with its handles.
    ASSERT_TRUE(Click(f.left + 211, f.top + 34));
    ASSERT_TRUE(Click(f.left + 256, f.top + 337));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("templateview_cell");
    ExpectShowsWhatWasDrawn(frame->id);
    EXPECT_GT(CountPixels(target, dark), 60);
    // The status bar tells the new cell's place.
    const RECT status{f.left + 2, f.bottom - 22, f.left + 500, f.bottom - 2};
    EXPECT_GT(CountPixels(status, dark), 100);

    ASSERT_TRUE(Click(f.left + 611, f.top + 34));  // "Сохранить"
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("saved DEMO") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(Shell("xdotool key --delay 50 alt+F4"));
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));

    // Opened again from the database: the cell is there.
    output = dir + "/templateview-again.txt";
    ASSERT_TRUE(Start("--code DEMO"));
    frame = WaitForFrame();
    ASSERT_TRUE(frame.has_value()) << testsupport::ReadFileBytes(output);
    Shot("templateview_reopened");
    EXPECT_GT(
        CountPixels(RECT{frame->rect.left + 240, frame->rect.top + 330, frame->rect.left + 330, frame->rect.top + 400},
                    dark),
        40);
}

}  // namespace
