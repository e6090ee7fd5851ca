// The parts of a window's non-client area, shared by the default WM_NCPAINT,
// WM_NCCALCSIZE and WM_NCHITTEST so that what is drawn is what is hit.
// Internal to the window manager.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"

#include <string>
#include <vector>

namespace winsys {

// Rectangles in window coordinates (0, 0 is the window's top-left corner);
// empty when the window has no such part.
struct NonClientLayout {
    enum Frame { kNone, kBorder, kDialog, kThick };
    Frame frame = kNone;
    RECT caption{};  // the caption bar, without the line below it
    RECT close{}, maximize{}, minimize{};
    RECT menuBar{};     // below the caption, for a window with a menu bar
    RECT clientEdge{};  // outer edge of WS_EX_CLIENTEDGE
    RECT staticEdge{};  // outer edge of WS_EX_STATICEDGE
    RECT vscroll{}, hscroll{}, sizeBox{};
    RECT client{};
};
// `menuHeight`: the menu bar's height (MenuBarHeight), 0 for none.
NonClientLayout LayOutNonClient(DWORD style, DWORD exStyle, int width, int height, int menuHeight = 0);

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

// The default WM_NCPAINT: frame, caption, menu bar, edges and scroll bars.
void DrawNonClient(HWND hWnd);

// ---- the menu bar (menubar.cpp) ------------------------------------------
// The font of menu bars and popup menus.
HFONT MenuFont();
// The character after a single '&' (upper case), or 0; the text without
// its '&' marks.
unsigned char MenuMnemonic(const std::string& text);
std::string MenuTextWithoutAmpersands(const std::string& text);
// SM_CYMENU for a window (not a child) with a menu bar, else 0.
int MenuBarHeight(HWND hWnd);
// The active child of the frame's MDI client when it is maximised (its
// buttons then stand in the frame's menu bar), else null.
HWND MaximizedMdiChild(HWND frame);
// The items' rectangles in the bar (window coordinates).
std::vector<RECT> MenuBarItemRects(HWND hWnd, HMENU menu, const RECT& bar);
void DrawMenuBarItems(HWND hWnd, HDC dc, const RECT& bar);
// A press on the bar at a screen point: the item's popup opens below it
// (its choice arrives as WM_COMMAND), or a plain item's command is sent.
void MenuBarPress(HWND hWnd, POINT screen);
// Alt and a letter: the item with that mnemonic opens; false when none.
bool MenuBarMnemonic(HWND hWnd, unsigned char ch);

}  // namespace winsys
