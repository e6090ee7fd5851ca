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
