// The X11 display: the window manager's top-level windows shown as X
// windows through Xlib, with the keyboard and the mouse of the X server as
// their input. The headless display stays the default; a program asks for
// this one with UseX11Display, or with UseDisplayFromEnvironment when
// TAVRO_DISPLAY=x11 and DISPLAY is set.
//
// Each visible top-level window gets one X window covering its whole window
// rectangle; the picture is the window's image surface (children draw into
// it), copied to the X window whenever a window DC is released. Exposed
// parts are invalidated so that the program repaints them. X events are read
// by a thread of the display and enter the same queues as injected input:
// buttons, motion and the wheel through InjectMouse at the window's screen
// point, keys through InjectKey as virtual keys (TranslateMessage then gives
// the characters of the active keyboard layout). Moving or resizing a window
// on either side moves or resizes it on the other. The clipboard's text is
// offered to other X programs as the CLIPBOARD selection.
#pragma once

#include "platform/kernel/windef.h"

// Opens the X display (null: $DISPLAY), takes the screen's size as the
// display size and starts mirroring the top-level windows. FALSE when the
// display cannot be opened; TRUE when it is already in use.
BOOL UseX11Display(const char* displayName = nullptr);
// Opens the X display when TAVRO_DISPLAY is "x11" and DISPLAY is set.
BOOL UseDisplayFromEnvironment();
// Back to the headless display: the X windows are destroyed, the windows
// themselves stay.
void CloseX11Display();
BOOL X11DisplayInUse();

// Raises a window of another program by its X window id, shows it and
// gives it the input focus (on the display named by DISPLAY); FALSE when
// the display cannot be opened or there is no such window.
BOOL ActivateX11Window(unsigned long window);

// The X window id showing a top-level window (0 when it has none).
unsigned long X11WindowOf(HWND hWnd);
// Waits until the X server has handled every request sent so far and the
// events it sent back have entered the queues (so that a caller driving the
// server from outside knows its input has arrived).
void X11Sync();

// How many pixels have been sent to the X server so far (benchmarks show
// that a small repaint sends only what changed).
unsigned long long X11PixelsSent();

// The virtual key of an X keysym (0 when the key has none). Letters of the
// Russian layout give the key that types them there.
UINT VirtualKeyFromKeysym(unsigned long keysym);
