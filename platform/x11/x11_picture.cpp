// A window's picture as its X window shows it, written on request: the part
// of the window's surface that the X window holds (the whole window, or
// the menu bar and client area that a window manager frames).
#include "platform/window/winuser.h"
#include "platform/x11/x11_backend.h"

#include <cstdio>
#include <string>

void X11Backend::SavePicture(HWND root, long number)
{
    // What was drawn goes to the server first: the file then shows what the
    // screen shows.
    Present(false);
    cairo_surface_t* image = ReferenceWindowSurface(root);
    if (!image)
        return;
    POINT origin{};
    int width = 0, height = 0;
    Window id = 0;
    {
        std::lock_guard g(mutex_);
        auto it = windows_.find(root);
        if (it != windows_.end() && it->second.mapped) {
            origin = it->second.origin;
            width = it->second.rect.right - it->second.rect.left;
            height = it->second.rect.bottom - it->second.rect.top;
            id = it->second.id;
        }
    }
    if (id != 0 && width > 0 && height > 0) {
        cairo_surface_t* shown = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(shown);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, -origin.x, -origin.y);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Written under a passing name and renamed: a reader never sees a
        // half-written file.
        const std::string name = pictureFolder_ + "/picture-" + std::to_string(id) + "-" + std::to_string(number);
        if (cairo_surface_write_to_png(shown, (name + ".part").c_str()) == CAIRO_STATUS_SUCCESS)
            std::rename((name + ".part").c_str(), (name + ".png").c_str());
        else
            std::remove((name + ".part").c_str());
        cairo_surface_destroy(shown);
    }
    cairo_surface_destroy(image);
}
