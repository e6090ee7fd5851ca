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
// The font a caption is written in (small: a tool window's).
HFONT WindowCaptionFont(bool small);
// The items' rectangles in the bar (window coordinates).
std::vector<RECT> MenuBarItemRects(HWND hWnd, HMENU menu, const RECT& bar);
void DrawMenuBarItems(HWND hWnd, HDC dc, const RECT& bar);
// A press on the bar at a screen point: the item's popup opens below it
// (its choice arrives as WM_COMMAND), or a plain item's command is sent.
void MenuBarPress(HWND hWnd, POINT screen);
// Alt and a letter: the item with that letter opens; false when none. The
// letter is the item's mnemonic (underlined), else its first letter, else
// for a Latin letter the first letter of a Cyrillic item transliterated
// (Alt+F opens "Файл" whether or not the items mark letters).
bool MenuBarMnemonic(HWND hWnd, unsigned char ch);
// The keyboard on the menu bar (Alt or F10 alone): Left and Right move
// along the bar, Down, Up and Enter open the item, a letter opens its item,
// Esc, Alt, F10 or a click elsewhere leave it. An open popup hands Left and
// Right back to move to the neighbouring item; its Esc comes back to the
// bar. `index` is the item to start on, opened at once when `open` is set.
void MenuBarKeyboard(HWND hWnd, int index, bool open);
// How a popup opened from the menu bar ended: chosen or cancelled by a
// click (nothing set), Left or Right past its edge (move -1 or 1), Esc
// (back to the bar), Alt or F10 (leave the bar).
struct BarPopupEnd {
    int move = 0;
    bool escaped = false;
};
// TrackPopupMenuEx for a bar item's popup, its first item selected when
// `selectFirst` (opened by a key); a chosen command is posted to the owner.
BarPopupEnd TrackMenuBarPopup(HMENU menu, int x, int y, HWND owner, bool selectFirst);
// The bar item shown highlighted while the keyboard is on the bar (-1:
// none).
int MenuBarHotItem(HWND hWnd);

}  // namespace winsys
