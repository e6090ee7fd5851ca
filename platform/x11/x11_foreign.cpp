// Windows of other programs on the X display.
#include "platform/x11/x11display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool g_badWindow = false;

int IgnoreErrors(Display*, XErrorEvent*)
{
    g_badWindow = true;
    return 0;
}

}  // namespace

BOOL ActivateX11Window(unsigned long window)
{
    if (!window)
        return FALSE;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return FALSE;
    // A window that no longer exists must not end this program.
    g_badWindow = false;
    XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes{};
    bool shown = XGetWindowAttributes(dpy, window, &attributes) != 0 && !g_badWindow;
    if (shown) {
        XMapRaised(dpy, window);
        // The window manager activates on request; without one the focus is
        // set directly.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(dpy, False);
        shown = !g_badWindow;
        // A window not yet mapped refuses the focus; that is no failure.
        XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
        XSync(dpy, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return shown ? TRUE : FALSE;
}
