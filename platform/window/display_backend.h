// The seam between the window manager and a real display. Without a backend
// (the default, and what the tests use) windows live only in memory. A
// backend such as the X11 one (platform/x11/x11display.h) installs itself
// here and is told about the top-level windows it has to mirror and what the
// program asks of the display; input and exposure travel the other way
// through the ordinary calls and through display tasks (winstate.h).
//
// The window manager calls these without holding its lock, on the thread
// that made the change.
#pragma once

#include "platform/window/winuser.h"

#include <string>

struct HKL__;
using HKL = HKL__*;

namespace winsys {

// What changed about a top-level window (TopLevelChanged).
enum TopLevelChange : UINT {
    kChangedGeometry = 1,    // place or size
    kChangedVisibility = 2,  // shown or hidden
    kChangedZOrder = 4,      // moved in the z-order (raised, lowered)
    kChangedText = 8,        // its title
    kChangedShape = 16,      // its window region
    kChangedAll = 31,
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // A top-level window changed (a mix of TopLevelChange bits).
    virtual void TopLevelChanged(HWND hWnd, UINT changes) = 0;
    // A top-level window is gone (after WM_NCDESTROY).
    virtual void TopLevelDestroyed(HWND hWnd) = 0;
    // Drawing through a DC of the window (any window, child or top-level)
    // has ended; `area` is the part of the top-level window's surface the
    // DC could reach, which can now be shown.
    virtual void WindowDrawn(HWND hWnd, const RECT& area) = 0;
    // The calling thread has nothing to do for now: what was drawn is shown.
    virtual void Idle() {}
    // The program made a top-level window the active one (null: none).
    virtual void Activated(HWND root) { (void)root; }
    // The mouse capture moved to a window (null: released).
    virtual void CaptureChanged(HWND capture) { (void)capture; }
    // The cursor to show (null: none).
    virtual void CursorChanged(HCURSOR cursor) { (void)cursor; }
    // The program put the pointer somewhere (SetCursorPos).
    virtual void PointerMoved(POINT screen) { (void)screen; }
    // The program activated a keyboard layout.
    virtual void LayoutActivated(HKL layout) { (void)layout; }
    // The program put new data on the clipboard: offer it to other programs.
    virtual void ClipboardAnnounce() {}
    // Whether another program of the display holds the clipboard now.
    virtual bool ClipboardOwnedElsewhere() { return false; }
    // That program's text (false: none, or no answer in time).
    virtual bool ClipboardFetchText(std::u16string* text)
    {
        (void)text;
        return false;
    }
    virtual bool ClipboardHasText() { return false; }
    // That program's data of a target (an X target name such as
    // "text/uri-list"); false when it offers none or does not answer.
    virtual bool ClipboardFetchTarget(const char* target, std::string* data)
    {
        (void)target;
        (void)data;
        return false;
    }
    // The PRIMARY selection: the program selected this text; the selected
    // text of the display (false: none, or no answer in time).
    virtual void PrimaryOffer(const std::u16string& text) { (void)text; }
    virtual bool PrimaryFetchText(std::u16string* text)
    {
        (void)text;
        return false;
    }
};

// The installed backend, or null for the headless display.
DisplayBackend* CurrentDisplayBackend();
void SetDisplayBackend(DisplayBackend* backend);

}  // namespace winsys
