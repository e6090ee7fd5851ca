// The forms engine's Yes/No box from the extension library's host
// program, as a person answers it: the box asks its Russian question under
// a Russian caption, comes up over the host window, a click on "Да" closes
// it and the host prints the code 6; "Нет" gives 7 and the close box 0.
#include "platform/kernel/codepage.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

class X11MessageBox : public x11test::X11ProgramTest {};

// The caption as X holds window names, in UTF-8.
const std::string kCaption = Cp1251ToUtf8("Вопрос");

TEST_F(X11MessageBox, APersonClicksYes)
{
    const std::string dir = testsupport::TempDir();
    const std::string script = dir + "/ask.txt";
    std::ofstream(script) << Cp1251ToUtf8("msgbox Удалить строку?\n");
    const std::string output = dir + "/calvexhost.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_CALVEXHOST) + " " + script, output));
    std::optional<x11test::ScreenWindow> box;
    ASSERT_TRUE(WaitFor([&] { return (box = FindTitled(kCaption)).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("messagebox");
    // The box's script puts the button row under the message at the right
    // edge: No 5 pixels in from it, Yes just left of No, both about 20
    // pixels above the bottom. The middle of Yes is about 50 pixels in.
    const RECT f = box->rect;
    // Centred on the screen (1024 x 768), also after its script set the
    // height.
    EXPECT_NEAR((f.left + f.right) / 2, 512, 30);
    EXPECT_NEAR((f.top + f.bottom) / 2, 384, 60);
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.right - 50) + " " + std::to_string(f.bottom - 20) +
                      " sleep 0.3 mousedown 1 sleep 0.1 mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("answer: 6") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

// No answers 7 and the close box of the box's own frame 0: two boxes, one
// after the other.
TEST_F(X11MessageBox, NoAndTheCloseBoxAnswerSevenAndZero)
{
    const std::string dir = testsupport::TempDir();
    const std::string script = dir + "/ask.txt";
    std::ofstream(script) << Cp1251ToUtf8("msgbox Удалить строку?\nmsgbox Удалить всё равно?\n");
    const std::string output = dir + "/calvexhost.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_CALVEXHOST) + " " + script, output));
    std::optional<x11test::ScreenWindow> box;
    ASSERT_TRUE(WaitFor([&] { return (box = FindTitled(kCaption)).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // No is the rightmost button, its middle about 18 pixels in.
    RECT f = box->rect;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.right - 18) + " " + std::to_string(f.bottom - 20) +
                      " sleep 0.3 mousedown 1 sleep 0.1 mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("answer: 7") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    // The second box: the close box at the right end of its caption.
    ASSERT_TRUE(WaitFor([&] { return (box = FindTitled(kCaption)).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    f = box->rect;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(f.right - 13) + " " + std::to_string(f.top + 9) +
                      " sleep 0.3 mousedown 1 sleep 0.1 mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return testsupport::ReadFileBytes(output).find("answer: 0") != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20));
}

}  // namespace
