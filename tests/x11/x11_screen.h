// What the tests that run a program of their own on a private display ask
// of the X server directly: a top-level window found by its title, and the
// colour of a pixel on the screen. Include after GoogleTest (Xlib's macros
// would break it).
#pragma once

#include "platform/kernel/windef.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace x11test {

struct ScreenWindow {
    Window id;
    RECT rect;
};

// The mapped top-level window whose title (_NET_WM_NAME, UTF-8) is `title`.
std::optional<ScreenWindow> FindTitledWindow(Display* display, const std::string& title);
// The pixel at (x, y) of the root window as 0xRRGGBB; all ones when it
// cannot be read.
uint32_t RootPixel(Display* display, int x, int y);

}  // namespace x11test
