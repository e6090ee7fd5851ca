// Example programs run on the X display as a person runs them: each test
// starts a private Xvfb server of its own (no window or grab of the other
// display tests in the way), starts the program on it, finds its windows
// on the screen by their titles and reads the screen's pixels.
#pragma once

#include "platform/kernel/codepage.h"
#include "platform/kernel/windef.h"
#include "support/xvfb.h"
#include "x11/x11_shots.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace x11test {

// A code page 1251 literal as the UTF-8 the X display and the tools show.
inline std::string U(const char* text)
{
    return Cp1251ToUtf8(text);
}

// A top-level X window and where it is on the screen: for an overlapped
// window its menu bar and client area (what a window manager frames, and
// what the layer draws its own frame around when none runs), for other
// windows the whole X window.
struct ScreenWindow {
    Window id;
    RECT rect;
};

class X11ProgramTest : public ::testing::Test {
protected:
    // Skips when Xvfb or xdotool is missing (or openbox, when the test runs
    // under a window manager).
    void SetUp() override;
    void TearDown() override;

    // A new folder of the test's own for the programs' per-user state: their
    // socket folder (XDG_RUNTIME_DIR) and registry (TAVRO_REGISTRY_DIR, its
    // "registry" folder), with the tests' ODBC drivers registered. Its path.
    static std::string UseOwnUserFolders();
    // A database of the test cluster named for a designer test, its stored
    // templates removed; its connection string.
    static std::string TemplateFreeDatabase(const std::string& name);
    // Stores the example form examples/formgrid/`file` in the test
    // cluster's database as the form `objectId` titled `title`, for the own
    // branch G01, after the statements `tables` that make what it shows.
    // Fails the test when a statement fails (run it under
    // ASSERT_NO_FATAL_FAILURE).
    static void StoreExampleForm(const std::string& file, const std::string& objectId, const std::string& title,
                                 const std::vector<std::string>& tables);
    // The statements that make the demo goods table of `rows` goods.
    static std::vector<std::string> DemoGoodsTable(int rows);
    // Runs a shell command with DISPLAY set to the private server.
    bool Shell(const std::string& command);
    // Starts a program (a shell command line) in the background on the
    // server, its output into the file `output`; TearDown ends it when it
    // is still running.
    bool StartProgram(const std::string& commandLine, const std::string& output);
    // Starts a command in the background on the server, its output into a
    // file: its process id, or -1.
    int StartBackground(const std::string& commandLine, const std::string& output);
    // The started program has not ended.
    bool ProgramRunning() const;
    // The rest of the line of the output file that starts with `step` and
    // ": " ("printed: FILE" gives FILE); empty when there is none.
    static std::string OutputLine(const std::string& output, const std::string& step);
    // The rest of the last line of the output file that starts with
    // `start`; empty when there is none.
    static std::string LastLine(const std::string& output, const std::string& start);
    // Waits (`seconds` at most) until done answers true.
    static bool WaitFor(const std::function<bool()>& done, int seconds = 20);
    // The mapped top-level window whose title (UTF-8) is title, other than
    // `besides` when one is given.
    std::optional<ScreenWindow> FindTitled(const std::string& title, Window besides = 0);
    // The keyboard's X focus is on the window or a window inside it.
    bool HoldsFocus(Window id);
    // The titled window once it has the keyboard and stands still: a window
    // manager frames, places and focuses a new window a moment after it
    // maps, and keys or clicks sent before then go astray.
    std::optional<ScreenWindow> Settled(const std::string& title);
    // The colour 0xRRGGBB of a screen pixel.
    uint32_t ScreenPixel(int x, int y);
    // The colours of a screen rectangle's pixels, row by row; empty when the
    // screen cannot be read.
    std::vector<uint32_t> ScreenPixels(const RECT& r);
    // How many pixels of a screen rectangle match.
    int CountPixels(const RECT& r, const std::function<bool(uint32_t)>& match);
    // What X shows of the program's window (the X window `id`, as far as it
    // is on the screen and no other window lies over it) equals what the
    // program drew into it: the program
    // writes the picture of its window's surface on request, and at most
    // `tolerance` pixels of the screen differ from it (a blinking caret).
    // Asks again for a few seconds while the program is still drawing;
    // `pictureDifference` then holds the last count of differing pixels
    // (-1: no picture came, or it had another size).
    // Screen rectangles in `changing` (a clock that ticks on its own) are
    // left out: the picture and the screen are read a moment apart.
    bool ShowsWhatWasDrawn(Window id, int tolerance = 40, int seconds = 10, const std::vector<RECT>& changing = {});
    // Where the top-level windows above the window's own stand on the
    // screen (tooltips, menus, other programs): what they hide of it is
    // theirs to show.
    std::vector<RECT> WindowsAbove(Window id);
    // The window's own top-level window on the screen: the window manager's
    // frame that holds it, or the window itself (0: no such window).
    Window FrameOf(Window id);
    // The window `upper` (with its frame) stands above `lower` on the screen.
    bool StandsAbove(Window upper, Window lower);
    // The same as a test's expectation, saying how many pixels differ.
    void ExpectShowsWhatWasDrawn(Window id, int tolerance = 40, const std::vector<RECT>& changing = {});
    // The screen as the screenshot `name` (x11_shots.h), "_wm" added under
    // the window manager, when screenshots are wanted.
    void Shot(const std::string& name);

    // Set before SetUp: the test runs under a window manager (openbox).
    bool windowManager = false;
    testsupport::XvfbServer server;
    Display* display = nullptr;
    int managerPid = -1;
    int programPid = -1;
    std::string programOutput;
    // Where the started program writes its windows' pictures.
    std::string picturesDir;
    long pictureNumber = 0;
    int pictureDifference = -1;
};

// A program fixture with a new folder of the test's own, `dir`, and in it
// the file for the started program's output, `output` (named by the
// fixture's constructor), made before each test; with what the program
// printed there read back.
class X11OutputTest : public X11ProgramTest {
protected:
    explicit X11OutputTest(std::string outputName) : outputName_(std::move(outputName)) {}
    void SetUp() override;

    // What the program printed so far.
    std::string Output() const;
    // It printed the text (code page 1251, printed as UTF-8).
    bool Printed(const std::string& text) const;
    // The rest of the last line it printed that starts with `start` (code
    // page 1251); empty when there is none.
    std::string Last(const std::string& start) const;
    // The two numbers it printed after `label` (code page 1251).
    bool PrintedPoint(const std::string& label, int* x, int* y) const;

    std::string dir, output;

private:
    std::string outputName_;
};

// The name of a pass of a test that runs on the plain display (false) and
// under a window manager (true).
inline std::string PassName(const ::testing::TestParamInfo<bool>& pass)
{
    return pass.param ? "Openbox" : "Plain";
}

// A program fixture whose tests run twice: on the plain display, and under
// a window manager that frames, places and focuses the windows itself
// (activation, focus, frames and dialogs depend on who does that).
// Instantiate with ::testing::Values(false, true) and PassName.
template <class Fixture>
class BothDisplays : public Fixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        this->windowManager = this->GetParam();
        Fixture::SetUp();
    }
};

}  // namespace x11test
