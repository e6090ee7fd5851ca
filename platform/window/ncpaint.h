// The parts of a window's non-client area, shared by the default WM_NCPAINT,
// WM_NCCALCSIZE and WM_NCHITTEST so that what is drawn is what is hit.
// Internal to the window manager.
#pragma once

#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"

namespace winsys {

// Rectangles in window coordinates (0, 0 is the window's top-left corner);
// empty when the window has no such part.
struct NonClientLayout {
    enum Frame { kNone, kBorder, kDialog, kThick };
    Frame frame = kNone;
    RECT caption{};  // the caption bar, without the line below it
    RECT close{}, maximize{}, minimize{};
    RECT clientEdge{};  // outer edge of WS_EX_CLIENTEDGE
    RECT staticEdge{};  // outer edge of WS_EX_STATICEDGE
    RECT vscroll{}, hscroll{}, sizeBox{};
    RECT client{};
};
NonClientLayout LayOutNonClient(DWORD style, DWORD exStyle, int width, int height);

// The parts of a standard scroll bar: two arrows, the track between them
// and the thumb (empty when nothing can scroll). `trackLength` is how far
// the thumb can travel for the positions first..last.
struct ScrollBarLayout {
    RECT arrow1{}, arrow2{}, track{}, thumb{};
    bool enabled = false;
    int trackLength = 0;
    int first = 0, last = 0;
};
ScrollBarLayout LayOutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO* info);

// The default WM_NCPAINT: frame, caption, edges and scroll bars.
void DrawNonClient(HWND hWnd);

}  // namespace winsys
