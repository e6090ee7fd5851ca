// The clipboard's text on the X display (internal to the X11 backend): the
// program's clipboard is offered as the CLIPBOARD selection, and text another
// X program copies is taken into the program's clipboard.
#pragma once

#include <X11/Xlib.h>

// Makes the selection window and takes the CLIPBOARD selection.
void X11ClipboardAttach(Display* display);
void X11ClipboardDetach();
// Handles a selection event (true) or leaves it (false). Called by the
// display's reader thread without the display lock held.
bool X11ClipboardHandle(const XEvent& event);
