// Scripts that open windows, run as a person runs them: the scriptwin
// program on a display of its own (no window or grab of the other tests
// in the way), its progress window and message box found on the screen,
// answered with a key or a click that xdotool makes, and the button the
// script got printed as its value.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/winuser.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "support/xvfb.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "x11/x11_screen.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

class X11ScriptWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!testsupport::OnPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(server.Start("1024x768x24"));
        display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    bool Shell(const std::string& command)
    {
        return std::system(("DISPLAY=" + server.name() + " " + command).c_str()) == 0;
    }

    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::optional<x11test::ScreenWindow> FindTitled(const std::string& title)
    {
        return x11test::FindTitledWindow(display, title);
    }

    uint32_t ScreenPixel(int x, int y) { return x11test::RootPixel(display, x, y); }

    // Starts scriptwin on the script and waits for the message box.
    std::optional<x11test::ScreenWindow> Start(const char* script)
    {
        const std::string dir = testsupport::TempDir();
        std::ofstream(dir + "/script.txt", std::ios::binary) << script;
        output = dir + "/out.txt";
        EXPECT_TRUE(Shell(std::string(TAVRO_SCRIPTWIN) + " " + dir + "/script.txt >" + output + " 2>&1 &"));
        std::optional<x11test::ScreenWindow> box;
        WaitFor([&] { return (box = FindTitled(Cp1251ToUtf8("Пример"))).has_value(); });
        return box;
    }
    // The program's output once it has ended.
    std::string Result()
    {
        std::string text;
        WaitFor([&] {
            text = testsupport::ReadFileBytes(output);
            return !text.empty() && text.back() == '\n';
        });
        return text;
    }

    testsupport::XvfbServer server;
    Display* display = nullptr;
    std::string output;
};

TEST_F(X11ScriptWindows, ProgressAndMessageBoxAnsweredByKeyAndMouse)
{
    const char* script = "PROGRESSBAR('Загрузка', 3); PROGRESSBAR(1, 'Шаг 1'); MESSAGEBOX('Готово', 'Пример', 1)";
    auto box = Start(script);
    ASSERT_TRUE(box) << testsupport::ReadFileBytes(output);
    // The progress window behind it shows its share in the title and a
    // third of its bar in the selection colour.
    const auto progress = FindTitled(Cp1251ToUtf8("Загрузка (33%)"));
    ASSERT_TRUE(progress);
    const COLORREF bar = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(ScreenPixel(progress->rect.left + 24, progress->rect.top + 78),
              (static_cast<uint32_t>(GetRValue(bar)) << 16) | (static_cast<uint32_t>(GetGValue(bar)) << 8) |
                  GetBValue(bar));
    // Enter presses OK, the default button of the box, which has the focus.
    ASSERT_TRUE(Shell("xdotool key Return"));
    EXPECT_EQ(Result(), "1\n");

    // A click on "Отмена" (the right-hand button) cancels.
    box = Start(script);
    ASSERT_TRUE(box) << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(box->rect.left + 138) + " " +
                      std::to_string(box->rect.top + 77) + " click 1"));
    EXPECT_EQ(Result(), "2\n");
}

}  // namespace
