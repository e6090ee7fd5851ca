// Scripts drive windows, as a person sees it: formgrid --drive shows the
// goods grid beside an "Act" button; releasing the mouse on the button runs
// its script, which widens the grid to the form's width, moves it below
// the button and opens a popup menu of three items built with addmenuitem.
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using x11test::U;

class X11FormGridDrive : public x11test::X11ProgramTest {
protected:
    static std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    // Pixels of the rectangle that are not the colour.
    int Other(const RECT& r, uint32_t colour)
    {
        return CountPixels(r, [colour](uint32_t pixel) { return pixel != colour; });
    }
};

TEST_F(X11FormGridDrive, TheButtonsScriptWidensAndMovesTheGridAndOpensAMenu)
{
    const std::string dir = testsupport::TempDir();
    const std::string output = dir + "/formgrid_drive.txt";
    // The demo database through the tests' own SQLite driver entry.
    const std::string connect = testsupport::SqliteConnect(dir + "/drive.db");
    ASSERT_TRUE(StartProgram(std::string(TAVRO_FORMGRID) + " --drive --connect '" + connect +
                                 "' --make-demo --rows 200 --seconds 60",
                             output));
    std::optional<x11test::ScreenWindow> form;
    ASSERT_TRUE(WaitFor([&] { return (form = FindTitled(U("Товары: действия"))).has_value(); }, 30))
        << testsupport::ReadFileBytes(output);
    ASSERT_TRUE(
        WaitFor([&] { return testsupport::ReadFileBytes(output).find(U("Строк: 200")) != std::string::npos; }, 20))
        << testsupport::ReadFileBytes(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("formgrid_drive_open");
    const RECT r = form->rect;
    // The client starts 4 pixels in and below the 19-pixel caption; the
    // grid is 560 wide at (8, 8), the button at (580, 8), 130 by 26.
    const int clientLeft = r.left + 4, clientTop = r.top + 19;
    const uint32_t background = ScreenPixel(clientLeft + 640, clientTop + 200);
    // Right of the grid, below the button: the form's background only.
    const RECT strip{clientLeft + 600, clientTop + 120, clientLeft + 690, clientTop + 300};
    EXPECT_EQ(Other(strip, background), 0);
    // Right of the form, where the menu will open: the empty screen.
    const RECT beside{r.right + 2, clientTop + 30, r.right + 90, clientTop + 80};
    const uint32_t screen = ScreenPixel(r.right + 40, clientTop + 50);
    EXPECT_EQ(Other(beside, screen), 0);

    ASSERT_TRUE(Shell("xdotool mousemove " + At(clientLeft + 645, clientTop + 21) + " sleep 0.3 click 1"));
    // The grid now reaches across the strip, and the menu stands beside.
    ASSERT_TRUE(WaitFor([&] { return Other(strip, background) > 1000; }, 10));
    ASSERT_TRUE(WaitFor([&] { return Other(beside, screen) > 300; }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot("formgrid_drive_clicked");
    // The grid's top left corner moved down from 8 to 44: the band above
    // it is background again.
    const RECT above{clientLeft + 20, clientTop + 10, clientLeft + 400, clientTop + 36};
    EXPECT_EQ(Other(above, background), 0);
    // Escape closes the menu; the program goes on until its time is up.
    ASSERT_TRUE(Shell("xdotool key Escape"));
    ASSERT_TRUE(WaitFor([&] { return Other(beside, screen) == 0; }, 10));
    EXPECT_TRUE(ProgramRunning());
    // The grid has one horizontal scroll bar, its own: no window bar
    // beneath it takes the bottom of its window.
    EXPECT_NE(testsupport::ReadFileBytes(output).find(U("Размер таблицы: 560 444")), std::string::npos)
        << testsupport::ReadFileBytes(output);
    // The menu again; its last item, "Закрыть", closes the form long
    // before the program's time is up.
    ASSERT_TRUE(Shell("xdotool mousemove " + At(clientLeft + 645, clientTop + 21) + " sleep 0.3 click 1"));
    ASSERT_TRUE(WaitFor([&] { return Other(beside, screen) > 300; }, 10));
    Shot("formgrid_drive_menu");
    ASSERT_TRUE(Shell("xdotool key --delay 150 Down Down Down Return"));
    EXPECT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 15)) << testsupport::ReadFileBytes(output);
}

}  // namespace
