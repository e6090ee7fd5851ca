// Scroll-bar state of windows (the standard bars of a window and scroll-bar
// controls): range, page, position and tracking position, kept per window
// and bar. The default WM_NCPAINT draws a window's own bars from it.
#pragma once

#include "platform/kernel/windef.h"

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// Messages of scroll-bar controls. The scroll functions called with SB_CTL
// send them to the control's window; the default window procedure answers
// the information messages from the state kept here, so a window that is
// no scroll-bar control still keeps its SB_CTL information.
#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu
#define SBM_GETSCROLLBARINFO 0x00EBu

#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_BOTH 0x0003u
#define ESB_DISABLE_LEFT 0x0001u
#define ESB_DISABLE_RIGHT 0x0002u
#define ESB_DISABLE_UP 0x0001u
#define ESB_DISABLE_DOWN 0x0002u

#define CCHILDREN_SCROLLBAR 5
#define STATE_SYSTEM_PRESSED 0x00000008u
#define STATE_SYSTEM_INVISIBLE 0x00008000u
#define STATE_SYSTEM_OFFSCREEN 0x00010000u
#define STATE_SYSTEM_UNAVAILABLE 0x00000001u
#define OBJID_HSCROLL static_cast<LONG>(0xFFFFFFFA)
#define OBJID_VSCROLL static_cast<LONG>(0xFFFFFFFB)
#define OBJID_CLIENT static_cast<LONG>(0xFFFFFFFC)

struct SCROLLBARINFO {
    DWORD cbSize;
    RECT rcScrollBar;
    int dxyLineButton;
    int xyThumbTop;
    int xyThumbBottom;
    int reserved;
    DWORD rgstate[CCHILDREN_SCROLLBAR + 1];
};
static_assert(sizeof(SCROLLINFO) == 28, "SCROLLINFO is 28 bytes");
static_assert(sizeof(SCROLLBARINFO) == 60, "SCROLLBARINFO is 60 bytes");

// Sets the fields named by fMask (SIF_TRACKPOS included, so that a
// scroll-bar control or a test can report a drag); the position is kept
// inside the range less the page. Answers the new position; 0 for an
// invalid window.
int SetScrollInfo(HWND hWnd, int bar, LPCSCROLLINFO info, BOOL redraw);
// Fills the fields named by fMask; FALSE for an invalid window or a bar
// never set.
BOOL GetScrollInfo(HWND hWnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hWnd, int bar, int pos, BOOL redraw);  // the previous position
int GetScrollPos(HWND hWnd, int bar);
BOOL SetScrollRange(HWND hWnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hWnd, int bar, int* minPos, int* maxPos);
// SB_CTL: SBM_ENABLE_ARROWS to the control. A window's own bars have no
// disabled state here: FALSE.
BOOL EnableScrollBar(HWND hWnd, UINT bar, UINT arrows);
// SB_CTL shows or hides the control's window; SB_HORZ, SB_VERT and SB_BOTH
// add or remove the window's WS_HSCROLL / WS_VSCROLL and redraw its frame.
BOOL ShowScrollBar(HWND hWnd, int bar, BOOL show);
// OBJID_CLIENT: SBM_GETSCROLLBARINFO to a scroll-bar control; FALSE for
// other objects and for windows that do not answer it.
BOOL GetScrollBarInfo(HWND hWnd, LONG object, SCROLLBARINFO* info);

namespace winsys {
// The default answer to the SBM_* information messages (SBM_SETSCROLLINFO,
// SBM_GETSCROLLINFO, SBM_SETPOS, SBM_GETPOS, SBM_SETRANGE(REDRAW),
// SBM_GETRANGE) from the kept state; false for other messages.
bool DefScrollBarMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
}  // namespace winsys
