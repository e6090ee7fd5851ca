// Window surfaces in memory shared with the X server (MIT-SHM), so that
// showing a picture hands the server the pixels in place instead of
// sending them through the connection. Internal to the X11 backend; used
// only where the server offers the extension and can attach the memory
// (a local server).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>

// Starts (display) or stops (null) making window surfaces in shared memory;
// false when the server cannot share memory with the program.
bool X11UseSharedSurfaces(Display* display);
// The shared segment of a surface made that way (null for any other).
XShmSegmentInfo* X11SharedSegmentOf(cairo_surface_t* surface);
