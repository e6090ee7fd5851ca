// The editors of a form as a person uses them: formdemo opens
// examples/formdemo/editors.xml; a click into the edit box and typing puts
// two lines there, which xclip reads from the X clipboard after Ctrl+C and
// whose own text Ctrl+V pastes; a click into the script editor and typing
// a statement there; what both hold is printed when the form closes.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

class X11FormEditors : public x11test::X11ProgramTest {
protected:
    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
    std::optional<x11test::ScreenWindow> Form() { return FindTitled(x11test::U("Редакторы формы")); }
};

TEST_F(X11FormEditors, TypeIntoTheEditBoxAndTheScriptEditor)
{
    // The Russian letters come from the layout's second group, as a person
    // types them: xdotool then needs no keycode remapped for a moment, which
    // a loaded program could read after the mapping was put back.
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    const std::string output = testsupport::TempDir() + "/formeditors.txt";
    const std::string demo = std::string(TAVRO_SOURCE_DIR) + "/examples/formdemo/";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMDEMO) + " " + demo + "editors.xml --seconds 90", output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = Form()).has_value(); }, 20));
    Settle();
    Shot("formeditors_open");
    const RECT r = form->rect;
    const int left = r.left, top = r.top + 18;
    // The edit box (10, 10, 490 x 110 on the white form) shows its sunken
    // border, so a person sees where to type: a line runs along its left
    // and its top edge, where the white form meets the white box, and the
    // inside within them is white.
    auto notWhite = [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0xFFFFFF; };
    EXPECT_GE(CountPixels(RECT{left + 7, top + 30, left + 13, top + 100}, notWhite), 70);
    EXPECT_GE(CountPixels(RECT{left + 40, top + 7, left + 400, top + 13}, notWhite), 360);
    EXPECT_EQ(CountPixels(RECT{left + 16, top + 30, left + 17, top + 100}, notWhite), 0);
    // The edit box: two lines.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(left + 100) + " " + std::to_string(top + 40) + " click 1"));
    Settle();
    ASSERT_TRUE(Shell("xdotool type --delay 40 '" + x11test::U("Доставка") + "'"));
    ASSERT_TRUE(Shell("xdotool key Return"));
    ASSERT_TRUE(Shell("xdotool type --delay 40 '" + x11test::U("до обеда") + "'"));
    // Copied to the X clipboard, another program reads it; what that
    // program puts there is pasted at the end.
    ASSERT_TRUE(Shell("xdotool key --delay 80 ctrl+a ctrl+c"));
    Settle();
    const std::string copiedFile = testsupport::TempDir() + "/copied.txt";
    const std::string pasteFile = testsupport::TempDir() + "/paste.txt";
    ASSERT_TRUE(Shell("xclip -selection clipboard -o > " + copiedFile));
    std::string copied = testsupport::ReadFileBytes(copiedFile);
    copied.erase(std::remove(copied.begin(), copied.end(), '\r'), copied.end());
    EXPECT_EQ(copied, x11test::U("Доставка\nдо обеда"));
    std::ofstream(pasteFile) << x11test::U("; звонить");
    ASSERT_TRUE(Shell("xclip -selection clipboard -i " + pasteFile));
    ASSERT_TRUE(Shell("xdotool key --delay 80 ctrl+End ctrl+v"));
    // The script editor: a statement.
    ASSERT_TRUE(
        Shell("xdotool mousemove " + std::to_string(left + 200) + " " + std::to_string(top + 200) + " click 1"));
    Settle();
    ASSERT_TRUE(Shell("xdotool type --delay 40 'a = 1'"));
    Settle();
    Shot("formeditors_typed");

    form = Form();
    ASSERT_TRUE(form.has_value());
    const RECT c = form->rect;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(c.right - 5 - 17 + 8) + " " + std::to_string(c.top + 9) +
                      " sleep 0.3 click 1"));
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20)) << testsupport::ReadFileBytes(output);
    const std::string printed = testsupport::ReadFileBytes(output);
    EXPECT_NE(printed.find(x11test::U("Comment: Доставка\r\nдо обеда; звонить")), std::string::npos) << printed;
    EXPECT_NE(printed.find("Script: a = 1"), std::string::npos) << printed;
    Shell("setxkbmap us");
}

}  // namespace
