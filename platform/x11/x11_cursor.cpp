// Cursors on X: the system cursors are shapes of the X cursor font, cursors
// made from bitmaps become two-colour pixmap cursors.
#include "platform/window/winstate.h"
#include "platform/x11/x11_backend.h"

#include <X11/cursorfont.h>

namespace {

unsigned int FontShape(UINT id)
{
    switch (id) {
    case 32513: return XC_xterm;                // IDC_IBEAM
    case 32514: return XC_watch;                // IDC_WAIT
    case 32515: return XC_crosshair;            // IDC_CROSS
    case 32516: return XC_sb_up_arrow;          // IDC_UPARROW
    case 32642: return XC_bottom_right_corner;  // IDC_SIZENWSE
    case 32643: return XC_bottom_left_corner;   // IDC_SIZENESW
    case 32644: return XC_sb_h_double_arrow;    // IDC_SIZEWE
    case 32645: return XC_sb_v_double_arrow;    // IDC_SIZENS
    case 32646: return XC_fleur;                // IDC_SIZEALL
    case 32648: return XC_X_cursor;             // IDC_NO
    case 32649: return XC_hand2;                // IDC_HAND
    case 32650: return XC_watch;                // IDC_APPSTARTING
    case 32651: return XC_question_arrow;       // IDC_HELP
    default: return XC_left_ptr;                // IDC_ARROW
    }
}

}  // namespace

Cursor MakeXCursor(Display* dpy, HCURSOR cursor)
{
    winsys::CursorPlanes planes;
    if (!cursor || !winsys::CursorPlanesOf(cursor, &planes))
        return None;
    if (planes.systemId)
        return XCreateFontCursor(dpy, FontShape(planes.systemId));
    // X bitmaps: rows of whole bytes, least significant bit first.
    const int stride = (planes.width + 15) / 16 * 2, xStride = (planes.width + 7) / 8;
    std::vector<char> source(static_cast<size_t>(xStride) * planes.height), mask(source.size());
    for (int y = 0; y < planes.height; ++y)
        for (int x = 0; x < planes.width; ++x) {
            size_t at = static_cast<size_t>(y) * stride + x / 8;
            bool andBit = planes.andMask[at] & (0x80 >> (x % 8));
            bool xorBit = planes.xorMask[at] & (0x80 >> (x % 8));
            // Shown unless transparent; black (the source colour) unless white.
            char bit = static_cast<char>(1 << (x % 8));
            size_t xat = static_cast<size_t>(y) * xStride + x / 8;
            if (!andBit || xorBit)
                mask[xat] |= bit;
            if (andBit == xorBit)
                source[xat] |= bit;
        }
    Window root = DefaultRootWindow(dpy);
    Pixmap src = XCreateBitmapFromData(dpy, root, source.data(), static_cast<unsigned>(planes.width),
                                       static_cast<unsigned>(planes.height));
    Pixmap msk = XCreateBitmapFromData(dpy, root, mask.data(), static_cast<unsigned>(planes.width),
                                       static_cast<unsigned>(planes.height));
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    Cursor c = XCreatePixmapCursor(dpy, src, msk, &black, &white, static_cast<unsigned>(planes.hotX),
                                   static_cast<unsigned>(planes.hotY));
    XFreePixmap(dpy, src);
    XFreePixmap(dpy, msk);
    return c;
}
