// The X11 display tests' fixture: one private Xvfb server for the whole
// program (started with -displayfd, so that runs never collide), the X11
// display open on it, a connection of the tests' own to look at the screen
// and to play another program, and helpers to wait for what other
// programs (xdotool, xclip) do. Tests skip, saying so, when a tool is not
// installed (scripts/install-deps.sh installs them all).
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"
#include "support/test_server.h"
#include "support/xvfb.h"
#include "x11/x11_shots.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace x11test {

using testsupport::OnPath;
using XServer = testsupport::XvfbServer;

// Why the X tests cannot run here, or empty.
const std::string& SkipReason();
// The shared server's name (":N") and the tests' own connection to it.
const std::string& ServerName();
Display* Probe();

// Registers a window class with this procedure, unless it is there already.
void RegisterClassOnce(const char* name, WNDPROC proc);

// A message a test's window procedure saw.
struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Runs a shell command; true when it succeeded.
bool Shell(const std::string& command);
// A command's standard output.
std::string Output(const std::string& command);

class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SkipReason().empty())
            GTEST_SKIP() << SkipReason();
    }
    static void Pump();
    // Lets every event the server has for the program arrive and be handled.
    static void Settle();
    // Events made by another client reach the server on their own
    // connection: waits for their effect, for as long as it takes (10 s).
    static bool PumpUntil(const std::function<bool()>& done);
    // The colour (0xRRGGBB) of a screen pixel, as the server shows it.
    static uint32_t ScreenPixel(POINT screen);
    // Pixels of a top-level window's rendering (its whole window, or only
    // its client area, inside its window region) that differ on the screen.
    static int DifferingPixels(HWND top, bool clientOnly);
    // Where an X window is on the screen.
    static RECT XGeometry(unsigned long window);
    static std::string Quoted(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    // A point of a window's client area on the screen.
    static POINT ScreenPoint(HWND window, int x, int y);
    // Moves the pointer there and clicks the left button (xdotool).
    static bool ClickAt(POINT screen);
    // Whether the server's input focus is on the top-level window.
    static bool HasXFocus(HWND top);
    // The top-level window as it drew itself, as the screenshot `name`
    // (x11_shots.h), when screenshots are wanted.
    static void Shot(HWND top, const std::string& name);
    // The screen, all of it or the rectangle `crop`, as the screenshot
    // `name`, when screenshots are wanted.
    static void ScreenShot(const std::string& name, const RECT* crop = nullptr);
};

inline uint32_t Rgb(COLORREF c)
{
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace x11test
