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
#include "x11/x11_program.h"

#include <fstream>
#include <optional>
#include <regex>
#include <string>

namespace {

class X11ScriptWindows : public x11test::X11ProgramTest {
protected:
    // Starts scriptwin on the script and waits for the message box.
    std::optional<x11test::ScreenWindow> Start(const char* script)
    {
        const std::string dir = testsupport::TempDir();
        std::ofstream(dir + "/script.txt", std::ios::binary) << script;
        output = dir + "/out.txt";
        EXPECT_TRUE(StartProgram(std::string(TAVRO_SCRIPTWIN) + " " + dir + "/script.txt", output));
        return Settled(Cp1251ToUtf8("Пример"));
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

    std::string output;
};

// On the plain display and under a window manager, which hands the
// keyboard to the message box itself.
using X11ScriptWindowsBoth = x11test::BothDisplays<X11ScriptWindows>;
INSTANTIATE_TEST_SUITE_P(, X11ScriptWindowsBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11ScriptWindowsBoth, ProgressAndMessageBoxAnsweredByKeyAndMouse)
{
    const char* script = "PROGRESSBAR('Загрузка', 3); PROGRESSBAR(1, 'Шаг 1'); MESSAGEBOX('Готово', 'Пример', 1)";
    auto box = Start(script);
    ASSERT_TRUE(box) << testsupport::ReadFileBytes(output);
    ExpectShowsWhatWasDrawn(box->id);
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
    ExpectShowsWhatWasDrawn(box->id);
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(box->rect.left + 138) + " " +
                      std::to_string(box->rect.top + 77) + " click 1"));
    EXPECT_EQ(Result(), "2\n");
}

// The example at the head of scriptwin's source runs as written there.
TEST_F(X11ScriptWindows, TheProgramsOwnExampleRuns)
{
    const std::string source =
        testsupport::ReadFileBytes(std::string(TAVRO_SOURCE_DIR) + "/examples/scriptwin/scriptwin.cpp");
    const std::string head = "// Example: scriptwin -e \"";
    const size_t begin = source.find(head);
    ASSERT_NE(begin, std::string::npos);
    const size_t end = source.find("\"\n", begin);
    ASSERT_NE(end, std::string::npos);
    // Its lines joined, without the comment marks.
    const std::string example =
        std::regex_replace(source.substr(begin + head.size(), end - begin - head.size()), std::regex("\n//  "), "");
    auto box = Start(Utf8ToCp1251(example).c_str());
    ASSERT_TRUE(box) << example << "\n" << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(Shell("xdotool key Return"));
    EXPECT_EQ(Result(), "1\n");
}

}  // namespace
