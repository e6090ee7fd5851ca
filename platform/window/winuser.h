// Windows, window classes, messages and their queues, timers, focus and
// capture, hooks, painting, carets, cursors, system metrics and colours, and
// the clipboard: the USER part of the platform layer. Numbers and constants
// are Win32's, because callers use raw message numbers.
//
// Windows live in a table of their own (they are not kernel objects); a
// handle is never reused while the process runs, so a stale handle simply
// fails IsWindow. Every window belongs to the thread that created it; its
// messages are queued on that thread. A destroyed window never receives a
// message, and a window procedure may destroy its own window while it runs.
#pragma once

#include "platform/kernel/module.h"
#include "platform/kernel/windef.h"
#include "platform/window/winmsg.h"

#include <string>

struct HDC__;
using HDC = HDC__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HHOOK__;
using HHOOK = HHOOK__*;
struct HDWP__;
using HDWP = HDWP__*;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

#define MAKEINTATOM(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(HIWORD(lp))))
#define GET_WHEEL_DELTA_WPARAM(wp) (static_cast<SHORT>(HIWORD(wp)))
#define WHEEL_DELTA 120

// ---- classes and atoms -------------------------------------------------
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_GLOBALCLASS 0x4000u
#define CS_DROPSHADOW 0x00020000u

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// Class names compare without regard to case; a class registered with a
// null instance (or CS_GLOBALCLASS) is found for every instance. Registering
// a name already registered for the instance fails with
// ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc);
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* wc);
int GetClassNameA(HWND hWnd, LPSTR name, int maxCount);

// The process's atom table (strings compare without regard to case;
// "#123" and MAKEINTATOM give integer atoms below 0xC000).
ATOM AddAtomA(LPCSTR name);
ATOM FindAtomA(LPCSTR name);
ATOM DeleteAtom(ATOM atom);
UINT GetAtomNameA(ATOM atom, LPSTR buffer, int size);
// The same number (0xC000..0xFFFF) for the same name, process-wide.
UINT RegisterWindowMessageA(LPCSTR name);

// ---- window styles and creation ----------------------------------------
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_MDICHILD 0x00000040u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_LAYERED 0x00080000u
#define WS_EX_NOACTIVATE 0x08000000u

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))
#define HWND_DESKTOP (static_cast<HWND>(nullptr))
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xffff)))

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// Creation sends, in order: the WH_CBT hook's HCBT_CREATEWND (a non-zero
// answer cancels), WM_GETMINMAXINFO (overlapped and thick-frame windows),
// WM_NCCREATE (FALSE cancels), WM_NCCALCSIZE, WM_CREATE (-1 cancels),
// WM_SIZE, WM_MOVE, WM_PARENTNOTIFY to the parent of a child (unless
// WS_EX_NOPARENTNOTIFY), and with WS_VISIBLE the messages of ShowWindow.
// A cancelled creation destroys the window (WM_DESTROY when WM_CREATE had
// been sent, WM_NCDESTROY always) and answers null. A child id goes in hMenu.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
// Destroys owned windows first, hides the window, sends WM_DESTROY to it and
// then to its children (parent first), then WM_NCDESTROY children first.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsChild(HWND parent, HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);  // the window and all its ancestors visible
BOOL IsWindowEnabled(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL enable);  // answers whether it was disabled
BOOL IsWindowUnicode(HWND hWnd);            // always FALSE: every window is ANSI
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId);

// ---- window data -------------------------------------------------------
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID
#define GCL_STYLE (-26)
#define GCLP_HCURSOR (-12)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_WNDPROC (-24)

// Values are pointer-sized (procedures and pointers fit). Setting GWL_STYLE
// or GWL_EXSTYLE sends WM_STYLECHANGING and WM_STYLECHANGED. An offset of
// 0 or more addresses the window's extra bytes.
LONG_PTR GetWindowLongA(HWND hWnd, int index);
LONG_PTR SetWindowLongA(HWND hWnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongW(HWND hWnd, int index, LONG_PTR value);
#define GetWindowLongPtrA GetWindowLongA
#define SetWindowLongPtrA SetWindowLongA
ULONG_PTR GetClassLongA(HWND hWnd, int index);
ULONG_PTR SetClassLongA(HWND hWnd, int index, LONG_PTR value);
int GetDlgCtrlID(HWND hWnd);
HWND GetDlgItem(HWND parent, int id);

// Texts are code page 1251; WM_SETTEXT and WM_GETTEXT carry them.
BOOL SetWindowTextA(HWND hWnd, LPCSTR text);
int GetWindowTextA(HWND hWnd, LPSTR buffer, int maxCount);
int GetWindowTextLengthA(HWND hWnd);

// ---- relations ---------------------------------------------------------
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// The parent of a child, else the owner of a popup (as Win32 answers).
HWND GetParent(HWND hWnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hWnd, UINT flags);
// Siblings are in z-order, topmost first. A new child window is linked at
// the bottom of its siblings (so GW_CHILD and GW_HWNDNEXT walk the children
// in creation order), a new top-level window at the top. The top of the
// z-order is painted last and hit first.
HWND GetWindow(HWND hWnd, UINT cmd);
HWND GetTopWindow(HWND hWnd);
HWND GetDesktopWindow();
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);

// ---- geometry ----------------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Answers whether the window was visible before.
BOOL ShowWindow(HWND hWnd, int cmd);
// Sends WM_WINDOWPOSCHANGING (which may change the position), applies it,
// sends WM_WINDOWPOSCHANGED and, from its default handling, WM_MOVE and
// WM_SIZE when they changed; invalidates what became visible.
BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hWnd);
// Collects positions and applies them together at EndDeferWindowPos.
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP info, HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP info);

// The placement record of GetWindowPlacement/SetWindowPlacement: 44 bytes
// of int32 fields, as programs store it.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);
// The show state (SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOWMINIMIZED) and
// the rectangle the window has when it is neither maximised nor minimised
// (parent client coordinates for a child, screen for a top-level window);
// the minimised and maximised positions are -1, -1.
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement);
// Moves the window to the normal rectangle, then shows it with the show
// state (a maximised window keeps the rectangle to go back to). FALSE for
// a stale window or a record whose length is not 44.
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement);

// The window rectangle in screen coordinates; the client rectangle from 0,0.
BOOL GetWindowRect(HWND hWnd, RECT* rect);
BOOL GetClientRect(HWND hWnd, RECT* rect);
BOOL ClientToScreen(HWND hWnd, POINT* pt);
BOOL ScreenToClient(HWND hWnd, POINT* pt);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// The deepest visible, enabled-or-not window at a screen point (children
// before parents, topmost first).
HWND WindowFromPoint(POINT pt);
#define CWP_ALL 0x0000u
#define CWP_SKIPINVISIBLE 0x0001u
#define CWP_SKIPDISABLED 0x0002u
#define CWP_SKIPTRANSPARENT 0x0004u
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);
HWND ChildWindowFromPoint(HWND parent, POINT pt);

// Where the drawing layer puts a window's pixels: every window draws into
// its top-level window's surface (which covers the whole top-level window,
// frame included). *root receives the top-level window, *client the client
// area and *window the whole window, both in that surface's coordinates.
// FALSE for an invalid window.
BOOL GetWindowSurfaceGeometry(HWND hWnd, HWND* root, RECT* client, RECT* window);

// ---- rectangles --------------------------------------------------------
BOOL SetRect(RECT* rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rc);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL OffsetRect(RECT* rc, int dx, int dy);
BOOL InflateRect(RECT* rc, int dx, int dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

// ---- painting ----------------------------------------------------------
#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// The window region (window coordinates): the window is drawn, hit by the
// mouse and shown on the display only inside it. SetWindowRgn takes the
// region over (the handle is deleted; null removes the region) and redraws
// the window when asked. GetWindowRgn copies it into a region and answers
// its kind, ERROR when the window has none.
int SetWindowRgn(HWND hWnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hWnd, HRGN region);
int GetWindowRgnBox(HWND hWnd, RECT* box);

// The invalid area of a window is a region of its client area, and its
// frame (non-client area) is invalid or not. A window with either gets
// WM_PAINT from its thread's queue when nothing else is waiting; BeginPaint
// sends WM_NCPAINT first when the frame is invalid. Invalidating a window
// without WS_CLIPCHILDREN (or with RDW_ALLCHILDREN) invalidates the children
// under the area too, with their frames where the area reaches them.
BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hWnd, HRGN region, BOOL erase);  // client coordinates; null: everything
BOOL ValidateRect(HWND hWnd, const RECT* rect);
BOOL ValidateRgn(HWND hWnd, HRGN region);
BOOL GetUpdateRect(HWND hWnd, RECT* rect, BOOL erase);
// Copies the invalid area into the region; answers its kind (ERROR for a
// bad window or region).
int GetUpdateRgn(HWND hWnd, HRGN region, BOOL erase);
BOOL UpdateWindow(HWND hWnd);
// The region (client coordinates) wins over the rectangle; neither means
// the whole window.
BOOL RedrawWindow(HWND hWnd, const RECT* rect, HRGN region, UINT flags);
// Takes the invalid area (sending WM_NCPAINT first when the frame is
// invalid, then WM_ERASEBKGND when an erase is pending), validates the
// window and hides the caret until EndPaint. The HDC comes from the drawing
// layer's provider, limited to the invalid area (null without a provider;
// the window is validated all the same).
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps);
// Scrolling a window's client area: the visible pixels of the scroll
// rectangle (null: the client area) move by dx, dy within the clip
// rectangle (null: the client area); what is left stale (uncovered, or
// moved in from a part that could not be seen) is the update region, which
// SW_INVALIDATE invalidates (SW_ERASE with an erase). The part of the
// window's invalid area inside the scroll rectangle moves along, and so
// does the caret. SW_SCROLLCHILDREN moves the children under the scroll
// rectangle (all of them without one) with their pixels. Answers the update
// region's kind (ERROR for a bad window).
#define SW_SCROLLCHILDREN 0x0001u
#define SW_INVALIDATE 0x0002u
#define SW_ERASE 0x0004u
#define SW_SMOOTHSCROLL 0x0010u
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags);
// Moves the pixels of the DC's scroll rectangle (null: all it can reach) by
// dx, dy, within the clip rectangle (null: no limit), as far as the DC can
// reach both places. The part of the clip rectangle left showing stale
// pixels goes into the region and its bounding rectangle (device
// coordinates), when given.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);
// ScrollWindowEx with SW_INVALIDATE | SW_ERASE, and SW_SCROLLCHILDREN when
// there is no scroll rectangle.
BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// The invalid client rectangles of BeginPaint's current paint (or of the
// window when none is in progress), for clipping.
int GetUpdateRects(HWND hWnd, RECT* rects, int maxCount);

// Window DCs (GetDC, GetWindowDC, BeginPaint): each top-level window has an
// image surface covering the whole window, and its children draw into it; a
// DC is limited to its window's visible region. ReleaseDC tells the display
// which part of the surface the DC could draw on.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hdc);
// The surface of the window's top-level window (null for an invalid window).
struct _cairo_surface;
_cairo_surface* GetWindowSurface(HWND window);
// The same with a reference the caller gives back (cairo_surface_destroy),
// so that a resize or a destruction meanwhile cannot free it under a
// display copying from it.
_cairo_surface* ReferenceWindowSurface(HWND window);
// A display may keep the windows' surfaces in memory it shares with its
// server: it installs a function that makes an RGB24 image surface of a
// size (null: the ordinary kind). Surfaces made before keep their memory.
using WindowSurfaceAllocator = _cairo_surface* (*)(int width, int height);
void SetWindowSurfaceAllocator(WindowSurfaceAllocator allocate);
// Frees the surface of a top-level window (done when one is destroyed).
void ReleaseWindowSurface(HWND root);
BOOL WriteWindowToPng(HWND window, const char* path);

// ---- edges and frame controls ------------------------------------------
#define BDR_RAISEDOUTER 0x0001u
#define BDR_SUNKENOUTER 0x0002u
#define BDR_RAISEDINNER 0x0004u
#define BDR_SUNKENINNER 0x0008u
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001u
#define BF_TOP 0x0002u
#define BF_RIGHT 0x0004u
#define BF_BOTTOM 0x0008u
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800u
#define BF_SOFT 0x1000u
#define BF_ADJUST 0x2000u
#define BF_FLAT 0x4000u
#define BF_MONO 0x8000u
// A 3D edge in the classic colours: each of the outer and inner borders is
// one pixel; BF_ADJUST leaves the rectangle inside the edge.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFCS_CAPTIONCLOSE 0x0000u
#define DFCS_CAPTIONMIN 0x0001u
#define DFCS_CAPTIONMAX 0x0002u
#define DFCS_CAPTIONRESTORE 0x0003u
#define DFCS_CAPTIONHELP 0x0004u
#define DFCS_SCROLLUP 0x0000u
#define DFCS_SCROLLDOWN 0x0001u
#define DFCS_SCROLLLEFT 0x0002u
#define DFCS_SCROLLRIGHT 0x0003u
#define DFCS_SCROLLCOMBOBOX 0x0005u
#define DFCS_BUTTONPUSH 0x0010u
#define DFCS_INACTIVE 0x0100u
#define DFCS_PUSHED 0x0200u
#define DFCS_CHECKED 0x0400u
#define DFCS_FLAT 0x4000u
// A raised (or, pushed, sunken) button face with the glyph of a caption
// button or a scroll arrow; DFC_BUTTON draws the plain push button only.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

// ---- messages ----------------------------------------------------------
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u
#define PM_QS_INPUT 0x04070000u
#define PM_QS_POSTMESSAGE 0x00980000u
#define PM_QS_PAINT 0x00200000u
#define PM_QS_SENDMESSAGE 0x00400000u

#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// Calls the window procedure at once (on the window's own thread: a message
// sent from another thread waits until that thread picks it up in Get,
// Peek or Wait). 0 for an invalid or destroyed window.
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define SendMessage SendMessageA
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The calling thread's queue, in Win32's order: messages sent from other
// threads (handled inside), posted messages, input, WM_PAINT, WM_TIMER; a
// posted WM_QUIT comes once the queue has no other posted message.
// Filtering by window takes the window and its children; a range 0,0 takes
// every message.
BOOL PeekMessageA(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message; FALSE for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessageA(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax);
#define PeekMessage PeekMessageA
#define GetMessage GetMessageA
// WM_TIMER with a callback calls it; WM_PAINT of a window that stayed
// invalid after its procedure validates it.
LRESULT DispatchMessageA(const MSG* msg);
// WM_KEYDOWN / WM_SYSKEYDOWN of a key with a character posts WM_CHAR /
// WM_SYSCHAR with the code page 1251 byte of the active keyboard layout.
BOOL TranslateMessage(const MSG* msg);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
DWORD GetMessageTime();
DWORD GetMessagePos();
BOOL InSendMessage();
LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA

// ---- timers ------------------------------------------------------------
// A timer of a window is identified by (window, id); SetTimer with an id in
// use restarts it. Without a window the id is chosen. Due timers give one
// WM_TIMER per timer when the queue is otherwise empty. Timers read
// GetTickCount, or the virtual clock of display.h in tests.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);

// ---- hooks -------------------------------------------------------------
#define WH_CBT 5
#define WH_MOUSE_LL 14
#define HC_ACTION 0
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9

struct CBT_CREATEWNDA {
    CREATESTRUCTA* lpcs;
    HWND hwndInsertAfter;
};
struct MSLLHOOKSTRUCT {
    POINT pt;
    DWORD mouseData;
    DWORD flags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
#define LLMHF_INJECTED 0x00000001u

// WH_CBT hooks are per thread (threadId 0 means the calling thread) and see
// HCBT_CREATEWND, HCBT_DESTROYWND, HCBT_ACTIVATE and HCBT_SETFOCUS; a
// non-zero answer cancels. WH_MOUSE_LL hooks are global and see every
// injected mouse event before it is queued; a non-zero answer drops it.
// The newest hook runs first; CallNextHookEx goes on down the chain.
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- focus, activation, capture, keyboard ------------------------------
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// Focus and activation are per thread. SetFocus sends WM_KILLFOCUS to the
// old window and WM_SETFOCUS to the new one (each with the other's handle),
// activating the new window's top-level window first.
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
// The capture takes every mouse message of the thread; changing or
// releasing it sends WM_CAPTURECHANGED to the window losing it.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u

// TrackMouseEvent: one window at a time hears WM_MOUSELEAVE (WM_NCMOUSELEAVE
// with TME_NONCLIENT) when the mouse leaves its client area (its frame),
// and WM_MOUSEHOVER (WM_NCMOUSEHOVER) when the mouse rests there for the
// hover time; each is sent once per request. Asked while the mouse is
// already outside, the leave comes at once.
#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_NONCLIENT 0x00000010u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// Key state: the high bit of the low word set while down, bit 0 toggled.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* state);

// ---- carets and cursors ------------------------------------------------
// One caret per thread, drawn by inverting its pixels on its window and
// blinking at GetCaretBlinkTime while shown. A new caret is hidden; each
// HideCaret needs a ShowCaret. The bitmap is null (solid), (HBITMAP)1
// (grey) or a bitmap whose pixels are inverted (its size is the caret's).
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
BOOL CreateCaret(HWND hWnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* pt);
UINT GetCaretBlinkTime();

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

// The system cursors, each one fixed handle, and the program's cursor
// resources (RT_CURSOR, dialog.h), each made once; null for other names.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// A monochrome cursor from its AND and XOR planes (rows of whole 16-bit
// words), up to 256 pixels square.
HCURSOR CreateCursor(HINSTANCE instance, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane);
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
// A cursor (or icon) from a mask bitmap and a colour bitmap; the colours
// are shown as black and white.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
// The cursor the display shows (null: none; also none while the
// ShowCursor count is below 0).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* pt);
BOOL SetCursorPos(int x, int y);
// Keeps the pointer inside the screen rectangle (moves injected or coming
// from the display are held at its edges; the pointer is moved into it at
// once); null frees it.
BOOL ClipCursor(const RECT* rect);
// The rectangle the pointer is held in: the whole screen when free.
BOOL GetClipCursor(RECT* rect);
// The id (32512...) of a system cursor handle; 0 for others.
UINT SystemCursorId(HCURSOR cursor);

// ---- system metrics and colours ----------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MOUSEWHEELPRESENT 75
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME

// The classic metrics at 96 dpi; the screen size is the display's.
int GetSystemMetrics(int index);
UINT GetDoubleClickTime();

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

// The fixed classic colour table; 0 for an index outside it.
DWORD GetSysColor(int index);
// One shared solid brush per system colour (never to be deleted); null
// outside the table.
HBRUSH GetSysColorBrush(int index);

// ---- clipboard ---------------------------------------------------------
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_LOCALE 16

// One process-wide clipboard. CF_TEXT (code page 1251) and CF_UNICODETEXT
// (UTF-16) are each made from the other on request. SetClipboardData takes
// ownership of the HGLOBAL; GetClipboardData's block stays the clipboard's.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
// Changes every time the clipboard's contents go (emptied here or taken by
// another program).
DWORD GetClipboardSequenceNumber();
HWND GetOpenClipboardWindow();
UINT RegisterClipboardFormatA(LPCSTR name);
// The display's primary selection (the text selected last, which the middle
// button pastes), as code page 1251 text; not a Win32 call. Without a display
// of its own the selection stays inside the process. Reading fails when
// nothing is selected anywhere or its owner does not answer in time.
BOOL SetPrimarySelectionText(const char* text);
BOOL GetPrimarySelectionText(std::string* text);

// ---- notifications -----------------------------------------------------
// The header of WM_NOTIFY: the sender, its control id and the code.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// ---- menus -------------------------------------------------------------
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_USECHECKBITMAPS 0x00000200u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_UNHILITE 0x00000000u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MF_RIGHTJUSTIFY 0x00004000u

// Menus hold items, their ids, texts, flags and sub-menus; popups are drawn
// by the menu loop and menu bars below their window's caption (defwnd,
// menubar.cpp). An item is addressed by its command id
// (MF_BYCOMMAND, searched depth-first through sub-menus) or by its
// position (MF_BYPOSITION). A menu set on a window with SetMenu is
// destroyed with the window; DestroyMenu destroys the sub-menus too.
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// For MF_POPUP, idNewItem is the sub-menu's handle; for MF_SEPARATOR the
// text is ignored; for MF_BITMAP and MF_OWNERDRAW the text argument is
// kept as a value, not copied.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
// RemoveMenu keeps a removed item's sub-menu alive; DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Both answer the item's previous state bits (MF_GRAYED|MF_DISABLED, or
// MF_CHECKED), or (DWORD)-1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check);
// The item's flags; for a sub-menu item the sub-menu's item count is in
// the high byte of the low word. (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuItemCount(HMENU menu);  // -1 for an invalid menu
// The command id at a position; -1 for a sub-menu item or no item.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
// The value given with an MF_OWNERDRAW (or MF_BITMAP) item at a position:
// its item data. FALSE when there is no such item.
BOOL GetMenuItemData(HMENU menu, int pos, ULONG_PTR* data);
// The text's length; copies at most maxCount-1 characters and a zero when
// a buffer is given.
int GetMenuStringA(HMENU menu, UINT idItem, LPSTR buffer, int maxCount, UINT flags);
// The window's menu bar (not for child windows); the menu it replaces is
// not destroyed. The client area makes room for the bar (SM_CYMENU).
BOOL SetMenu(HWND hWnd, HMENU menu);
HMENU GetMenu(HWND hWnd);
BOOL DrawMenuBar(HWND hWnd);

// ---- popup menus and the menu loop -------------------------------------
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_TOPALIGN 0x0000u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u
#define MSGF_MENU 2
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3
#define ODT_MENU 1
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;  // for a menu item: the menu's handle
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

// Opens the popup menu with its top-left corner at (x, y) (kept on the
// screen) and runs the menu loop until an item is chosen or the menu is
// cancelled. The popups are windows of the layer that take the pointer
// (capture) and every key of the thread without being activated. The
// owner gets WM_ENTERMENULOOP, WM_INITMENUPOPUP for each popup opened,
// WM_MEASUREITEM / WM_DRAWITEM for MF_OWNERDRAW items (the item data is the
// value given with the item), WM_MENUSELECT as the selection moves,
// WM_ENTERIDLE (MSGF_MENU) while the queue is empty, WM_MENUCHAR for a
// typed character that no item's text mnemonic answers (owner-drawn items
// have no text), and WM_EXITMENULOOP. Keys: up and down move, right and
// Enter open a sub-menu, left and Escape close one (Escape on the first
// cancels), Enter chooses, and a character chooses the item whose '&'
// mnemonic it is (compared without case, Russian letters too). A click
// outside the menus cancels. The chosen id is posted as WM_COMMAND, or
// with TPM_RETURNCMD answered (0: none chosen). Without TPM_RETURNCMD the
// answer is TRUE when the menu ran.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
// The menu loop of this thread ends (cancelled) at its next message.
BOOL EndMenu();
// The window of the innermost popup of the running menu loop, or null.
HWND GetOpenMenuWindow();

// ---- dialog navigation -------------------------------------------------
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// The next (or previous) visible, enabled WS_TABSTOP control after `control`
// among the dialog's descendants, in creation order, wrapping around;
// descending into WS_EX_CONTROLPARENT children. A null control starts at
// the end. Null when the dialog has no such control.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control in the control's group
// (a group starts at a WS_GROUP control), wrapping within the group.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Handles the keyboard interface of a dialog for a message meant for it or
// one of its controls: Tab and Shift+Tab move the focus, the arrow keys
// move it within a group, Enter sends WM_COMMAND with the default button's
// id (IDOK when none) and Esc WM_COMMAND IDCANCEL; a control that asks for
// those keys through WM_GETDLGCODE keeps them. Every other message of the
// dialog is translated and dispatched. TRUE when the message was taken.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
#define IsDialogMessage IsDialogMessageA

// The popup owned by `hWnd` that was active last; `hWnd` itself when there
// is none or it is gone.
HWND GetLastActivePopup(HWND hWnd);

// ---- misc --------------------------------------------------------------
BOOL MessageBeep(UINT type);
