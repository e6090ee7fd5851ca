// The record that describes one tool of a tooltip: the window a tip
// belongs to, the tool's id (its window handle with TTF_IDISHWND), its
// area and its text (LPSTR_TEXTCALLBACKA: asked for when shown).
#pragma once

#include "platform/window/winuser.h"

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_RTLREADING 0x0004u
#define TTF_SUBCLASS 0x0010u
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))

struct TOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};

// The text request a tooltip sends its owner (WM_NOTIFY).
#define TTN_NEEDTEXTA (0u - 520u)
#define TTN_NEEDTEXTW (0u - 530u)

struct NMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
