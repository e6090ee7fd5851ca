// The preview of formgrid's goods grid as a person reaches it: Ctrl+P in
// the grid brings the print-setup window with the grid's first page drawn
// in its preview pane; Up in the page box beneath turns to the second page
// (another picture), Down back to the first (the same picture as before),
// and Esc closes the window without printing. Screenshots go to TAVRO_SHOTS
// when it is set.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11test::U;

class X11FormGridPreview : public x11test::X11OutputTest {
protected:
    X11FormGridPreview() : X11OutputTest("formgrid.txt") {}
    // The preview pane's pixels once two looks a moment apart agree (the
    // pane paints its page after the page box changed).
    std::vector<uint32_t> SteadyPane()
    {
        std::vector<uint32_t> last = ScreenPixels(pane);
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            std::vector<uint32_t> now = ScreenPixels(pane);
            if (now == last)
                return now;
            last = std::move(now);
        }
        return last;
    }
    static int Dark(const std::vector<uint32_t>& pixels)
    {
        int dark = 0;
        for (uint32_t c : pixels)
            if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 300)
                ++dark;
        return dark;
    }
    RECT pane{};
};

TEST_F(X11FormGridPreview, CtrlPShowsTheGridsPagesInThePreviewPaneAndTurnsThem)
{
    const std::string pdfFolder = dir + "/pdf";
    std::filesystem::create_directories(pdfFolder);
    const std::string connect = testsupport::SqliteConnect(dir + "/demo.db");
    ASSERT_TRUE(StartProgram("HOME=" + dir + " TMPDIR=" + dir + " CUPS_SERVER=" + dir +
                                 "/no-cups.sock TAVRO_PDF_FOLDER=" + pdfFolder + " " + TAVRO_FORMGRID + " --connect '" +
                                 connect + "' --make-demo --rows 150 --seconds 180",
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары"))).has_value(); }, 30)) << Output();
    ASSERT_TRUE(WaitFor([&] { return Output().find(U("Размер таблицы: ")) != std::string::npos; }, 20)) << Output();
    form = Settled(U("Товары"));
    ASSERT_TRUE(form.has_value());
    // A click into the grid's rows, then Ctrl+P.
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(form->rect.left + 4 + 8 + 200) + " " +
                      std::to_string(form->rect.top + 19 + 8 + 80) + " click 1 sleep 0.4 key ctrl+p"));
    const std::string setupTitle = U("Праметры печати");
    std::optional<x11test::ScreenWindow> setup;
    ASSERT_TRUE(WaitFor([&] { return (setup = FindTitled(setupTitle)).has_value(); })) << Output();
    setup = Settled(setupTitle);
    ASSERT_TRUE(setup.has_value());
    // The client area, the preview pane at (460, 30) of it, 480 narrower
    // and 90 lower than it, and the page box centred 180 right of the
    // middle, 40 above the bottom.
    const int left = setup->rect.left + 4, top = setup->rect.top + 23;
    const int width = setup->rect.right - setup->rect.left - 8;
    const int height = setup->rect.bottom - setup->rect.top - 27;
    ASSERT_GE(width, 700) << "the page box shows only in a window this wide";
    // The pane without its scroll bar, which moves with the page.
    pane = RECT{left + 462, top + 32, left + width - 44, top + height - 62};
    const std::vector<uint32_t> first = SteadyPane();
    EXPECT_GT(Dark(first), 200) << "the first page's frame and rows are drawn in the pane";
    Shot("formgrid_preview_page1");
    ASSERT_TRUE(Shell("xdotool mousemove " + std::to_string(left + width / 2 + 180 + 30) + " " +
                      std::to_string(top + height - 40 + 12) + " click 1 sleep 0.3 key Up"));
    std::vector<uint32_t> second;
    EXPECT_TRUE(WaitFor([&] { return (second = SteadyPane()) != first; })) << "the pane still shows the first page";
    EXPECT_GT(Dark(second), 200) << "the second page is drawn";
    Shot("formgrid_preview_page2");
    ASSERT_TRUE(Shell("xdotool key Down"));
    EXPECT_TRUE(WaitFor([&] { return SteadyPane() == first; })) << "Down brings the first page back";
    ASSERT_TRUE(Shell("xdotool key Escape"));
    EXPECT_TRUE(WaitFor([&] { return !FindTitled(setupTitle); })) << "Esc closes the print window";
    EXPECT_TRUE(ProgramRunning());
    // Nothing went to the printer.
    EXPECT_TRUE(std::filesystem::is_empty(pdfFolder));
    ASSERT_TRUE(Shell("xdotool key alt+F4"));
}

}  // namespace
