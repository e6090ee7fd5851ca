// A form of the forms engine on a display of its own, as a person uses it:
// the popup form that formdemo opens draws its own frame, is moved by its
// caption, resized by its right edge, and its close button ends the modal
// run with 0.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

class X11FormDemo : public x11test::X11ProgramTest {
protected:
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    std::optional<x11test::ScreenWindow> Form() { return FindTitled(x11test::U("Заказ покупателя")); }
};

using X11FormDemoBoth = x11test::BothDisplays<X11FormDemo>;
INSTANTIATE_TEST_SUITE_P(, X11FormDemoBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11FormDemoBoth, APopupFormIsMovedResizedAndClosed)
{
    const std::string output = testsupport::TempDir() + "/formdemo.txt";
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMDEMO) + " " + TAVRO_SOURCE_DIR + "/examples/formdemo/order.xml " +
                                 "--seconds 60",
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = Form()).has_value(); }, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("formdemo_open");
    ExpectShowsWhatWasDrawn(form->id);
    const RECT start = form->rect;
    // The client is 460 by 300; the frame adds its caption and bands.
    EXPECT_EQ(460 + 2 * 4, start.right - start.left);
    EXPECT_EQ(300 + 19 + 4, start.bottom - start.top);
    // The caption of the light form is darker than its client.
    const uint32_t caption = ScreenPixel(start.left + 40, start.top + 9);
    const uint32_t client = ScreenPixel(start.left + 300, start.top + 100);
    EXPECT_LT(caption & 0xFF, client & 0xFF) << std::hex << caption << " " << client;

    // Moved by its caption.
    ASSERT_TRUE(Shell("xdotool mousemove " + At(start.left + 100, start.top + 9) +
                      " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + At(start.left + 140, start.top + 49) +
                      " sleep 0.2 mousemove " + At(start.left + 180, start.top + 69) + " sleep 0.2 mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return (form = Form()) && form->rect.left == start.left + 80; }, 10))
        << (form ? form->rect.left : -1) << " from " << start.left;
    EXPECT_EQ(start.top + 60, form->rect.top);
    Shot("formdemo_moved");
    ExpectShowsWhatWasDrawn(form->id);

    // Resized by its right edge.
    const RECT moved = form->rect;
    const int middle = (moved.top + moved.bottom) / 2;
    ASSERT_TRUE(Shell("xdotool mousemove " + At(moved.right - 2, middle) +
                      " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + At(moved.right + 30, middle) +
                      " sleep 0.2 mousemove " + At(moved.right + 58, middle) + " sleep 0.2 mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return (form = Form()) && form->rect.right - form->rect.left == 468 + 60; }, 10))
        << (form ? form->rect.right - form->rect.left : -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("formdemo_resized");
    ExpectShowsWhatWasDrawn(form->id);

    // The close button ends the run with 0.
    const RECT r = form->rect;
    ASSERT_TRUE(Shell("xdotool mousemove " + At(r.right - 5 - 17 + 8, r.top + 1 + 8) + " sleep 0.3 click 1"));
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 20)) << testsupport::ReadFileBytes(output);
    EXPECT_NE(testsupport::ReadFileBytes(output).find(x11test::U("Результат: 0")), std::string::npos)
        << testsupport::ReadFileBytes(output);
}

}  // namespace
