// The seam between the window manager and a real display. Without a backend
// (the default, and what the tests use) windows live only in memory. A
// backend such as the X11 one (platform/x11display.h) installs itself here
// and is told about the top-level windows it has to mirror; input and
// exposure travel the other way through the ordinary calls (InjectMouse,
// InjectKey, RedrawWindow, SetWindowPos).
//
// The window manager calls these without holding its lock, on the thread
// that made the change.
#pragma once

#include "platform/window/winuser.h"

namespace winsys {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // A top-level window's place, size, visibility or title may have changed.
    virtual void TopLevelChanged(HWND hWnd) = 0;
    // A top-level window is gone (after WM_NCDESTROY).
    virtual void TopLevelDestroyed(HWND hWnd) = 0;
    // Drawing through a DC of the window (any window, child or top-level)
    // has ended: its area of the top-level surface can be shown.
    virtual void WindowDrawn(HWND hWnd) = 0;
};

// The installed backend, or null for the headless display.
DisplayBackend* CurrentDisplayBackend();
void SetDisplayBackend(DisplayBackend* backend);

}  // namespace winsys
