// The layer's MDI client ("MDICLIENT"): child frames inside a frame's
// client area, one of them active, with the window menu listing them.
// Children are numbered from the client's first child id in the order they
// were made (the numbers close up when one goes). A frame window passes
// what it does not handle to DefFrameProcA, a child to DefMDIChildProcA;
// TranslateMDISysAccel turns Ctrl+F4 and Ctrl+F6 into the active child's
// close and next-window commands.
#pragma once

#include "platform/window/winuser.h"

#define MDIS_ALLCHILDSTYLES 0x0001u
#define MDITILE_VERTICAL 0x0000u
#define MDITILE_HORIZONTAL 0x0001u
#define MDITILE_SKIPDISABLED 0x0002u

// lpCreateParams of the client's CREATESTRUCT.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu;
    UINT idFirstChild;
};

// lParam of WM_MDICREATE; a child gets it as its CREATESTRUCT's
// lpCreateParams. CW_USEDEFAULT places and sizes a child in the cascade.
struct MDICREATESTRUCTA {
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};

// Registers "MDICLIENT" (once).
void RegisterMdiClientClass();

LRESULT DefFrameProcA(HWND hWnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TranslateMDISysAccel(HWND client, MSG* msg);
