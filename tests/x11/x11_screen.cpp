// Windows and pixels of a private display, read through Xlib.
#include <gtest/gtest.h>

#include "x11/x11_screen.h"

#include <X11/Xutil.h>

namespace x11test {

// Only the root's direct children are searched, bottom of the stack first, so of two viewable
// windows with the same title the lower one is returned.
std::optional<ScreenWindow> FindTitledWindow(Display* display, const std::string& title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<ScreenWindow> found;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes a{};
        // The length 1024 counts 32-bit units, so at most 4096 bytes of title are compared. The
        // position is relative to the parent, here the root, which makes the rectangle one in
        // screen coordinates.
        if (XGetWindowProperty(display, children[i], name, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data && title == std::string(reinterpret_cast<char*>(data), items) &&
            XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            found = ScreenWindow{children[i], RECT{a.x, a.y, a.x + a.width, a.y + a.height}};
        // Windows that do not match may have returned data too, so it is freed on each pass.
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

uint32_t RootPixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    // Dropping the bits above the colour keeps a white pixel, 0xFFFFFF, distinct from the failure
    // value 0xFFFFFFFF.
    const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

}  // namespace x11test
