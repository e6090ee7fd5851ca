// The controls of a form as a person uses them: formdemo opens the form of
// every control (examples/formdemo/controls.xml, its lists filled from
// source lists by lists.xml); Tab walks the controls, typing goes into the
// text box, the combo box opens and takes a choice by the keys, a click on
// a tab switches pages, and what the controls hold is printed when the form
// closes.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

class X11FormControls : public x11test::X11ProgramTest {
protected:
    bool Key(const std::string& keys) { return Shell("xdotool key --delay 80 " + keys); }
    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
    std::optional<x11test::ScreenWindow> Form() { return FindTitled(x11test::U("Элементы формы")); }
};

TEST_F(X11FormControls, TabTypeChooseAndSwitchPages)
{
    // The Russian letters come from the layout's second group, as a person
    // with a Russian layout types them.
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    const std::string output = testsupport::TempDir() + "/formcontrols.txt";
    const std::string demo = std::string(TAVRO_SOURCE_DIR) + "/examples/formdemo/";
    ASSERT_TRUE(StartProgram(
        std::string(TAVRO_FORMDEMO) + " " + demo + "controls.xml --layer " + demo + "lists.xml --seconds 90", output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = Form()).has_value(); }, 20));
    Settle();
    Shot("formcontrols_open");
    const RECT r = form->rect;
    // The client starts below the caption; the progress bar (Load) shows
    // 40 % of its blocks in the text colour, the rest in the background.
    const int left = r.left, top = r.top + 18;
    const RECT bar{left + 12, top + 348, left + 338, top + 352};
    const int dark = CountPixels(bar, [](uint32_t c) { return (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60; });
    EXPECT_GT(dark, 0);

    // The first control has the focus: type into the text box.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(left + 200) + " " + std::to_string(top + 22) + " click 1"));
    ASSERT_TRUE(Shell("xdotool type --delay 40 '" + x11test::U("Молоко") + "'"));
    Settle();
    Shot("formcontrols_typed");

    // Tab to the combo box (date, spinner, combo box) and open it.
    ASSERT_TRUE(Key("Tab Tab Tab"));
    ASSERT_TRUE(Key("alt+Down"));
    Settle();
    Shot("formcontrols_combo_open");
    ASSERT_TRUE(Key("Down"));
    Settle();
    ASSERT_TRUE(Key("Return"));
    Settle();
    Shot("formcontrols_combo_chosen");

    // Return chose and closed the list: one click on its tab shows the
    // second page.
    const std::string tab = std::to_string(r.left + 103) + " " + std::to_string(r.top + 173);
    ASSERT_TRUE(Shell("xdotool mousemove " + tab + " click 1"));
    Settle();
    Shot("formcontrols_page2");

    // The close button ends the run; the controls' contents are printed.
    form = Form();
    ASSERT_TRUE(form.has_value());
    const RECT c = form->rect;
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(c.right - 5 - 17 + 8) + " " + std::to_string(c.top + 9) +
                      " sleep 0.3 click 1"));
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20)) << testsupport::ReadFileBytes(output);
    const std::string printed = testsupport::ReadFileBytes(output);
    EXPECT_NE(printed.find(x11test::U("Результат: 0")), std::string::npos) << printed;
    EXPECT_NE(printed.find(x11test::U("Name: Молоко")), std::string::npos) << printed;
    EXPECT_NE(printed.find(x11test::U("Group: Напитки")), std::string::npos) << printed;
    EXPECT_NE(printed.find(x11test::U("Branches: Магазин на Садовой")), std::string::npos) << printed;
    EXPECT_NE(printed.find("Pages: 2"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Date: 16.12.2026"), std::string::npos) << printed;
}

}  // namespace
