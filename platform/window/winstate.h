// Internal state of the window manager shared by its source files: the
// window table, the per-thread queues and the lock over both. Not for
// callers outside platform/.
#pragma once

#include "platform/gdi/region.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#endif
#ifndef ERROR_CLASS_ALREADY_EXISTS
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#endif
#ifndef ERROR_CLASS_DOES_NOT_EXIST
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#endif
#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif
#ifndef ERROR_INVALID_HOOK_HANDLE
#define ERROR_INVALID_HOOK_HANDLE 1404L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

namespace winsys {

// A bit of a WM_SYSKEYUP of Alt (a bit Windows leaves unused): nothing else
// was pressed while Alt was down, so its release puts the keyboard on the
// window's menu bar.
constexpr LPARAM kAltAloneFlag = 1 << 25;

struct WindowClass {
    std::string name;  // as registered
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menuName = nullptr;
    std::vector<BYTE> extra;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // null for a top-level window
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, topmost first
    std::string text;
    RECT window{};  // in the parent's client coordinates (screen for top-level)
    RECT client{};  // in the same coordinates as window
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    DWORD thread = 0;
    std::vector<BYTE> extra;
    gdi::Region invalid;   // client coordinates
    gdi::Region painting;  // what BeginPaint took, until EndPaint
    bool erasePending = false;
    bool frameInvalid = false;   // WM_NCPAINT is due
    bool internalPaint = false;  // WM_PAINT is due without an invalid area
    bool ncActive = false;       // the caption is drawn as active
    bool inPaint = false;
    bool destroying = false;
    bool destroyed = false;
    bool ncCreated = false;
    bool created = false;
    // Moving or sizing with the mouse: the hit-test code grabbed (0 when
    // none), the screen point and the window rectangle at the start.
    int dragHit = 0;
    POINT dragStart{};
    RECT dragRect{};
    // The rectangle a maximised or minimised window goes back to (set when
    // it was maximised or minimised, or by SetWindowPlacement).
    RECT normal{};
    bool hasNormal = false;
    // Dragging a scroll bar's thumb: the bar (-1 when none) and where the
    // thumb was grabbed, from its start.
    int scrollDragBar = -1;
    int scrollDragGrab = 0;
    // The window region (window coordinates): only its pixels are drawn,
    // hit and shown. Null: the whole window rectangle.
    std::shared_ptr<const gdi::Region> shape;
    // The children's rectangles and styles in z-order, as of a layout
    // generation (for visible regions).
    struct ChildShape {
        HWND handle;
        RECT window;
        DWORD style;
        std::shared_ptr<const gdi::Region> shape;
    };
    std::vector<ChildShape> childShapes;
    uint64_t childShapesGeneration = 0;
};
using WindowPtr = std::shared_ptr<Window>;

struct SentMessage {
    DWORD sender;
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    ULONGLONG due;
    bool system = false;  // the window manager's own: WM_SYSTIMER
};

struct Caret {
    HWND hwnd = nullptr;
    int width = 0, height = 0;
    POINT pos{};
    int hideCount = 1;            // created hidden
    bool on = false;              // drawn (inverted) on the window now
    HBITMAP__* bitmap = nullptr;  // null: solid; (HBITMAP)1: grey; else its pixels
};

// An input message with, for a key from a display that has keyboard
// layouts of its own, the characters that layout gives it (code page 1251).
struct InputMessage {
    MSG msg;
    std::string text;
    bool hasText = false;
};

// Work a display hands to the thread of a window (input, focus, moves):
// run on that thread by its next Peek, Get or Wait, before the posted
// messages, with the window manager's lock released, so that the display's
// event reader never waits for a busy thread. A pointer motion replaces a
// motion still waiting.
struct DisplayTask {
    bool motion = false;
    bool mouse = false;  // mouse input (moves are mouse input too)
    std::function<void()> run;
};

struct ThreadQueue {
    DWORD thread = 0;
    std::deque<MSG> posted;
    std::deque<InputMessage> input;
    std::deque<DisplayTask> tasks;
    // The key message taken last, for TranslateMessage.
    InputMessage lastKey;
    // Where the search for a window to paint stopped, as of a paint
    // generation and a filter: it goes on from there.
    std::vector<HWND> paintScan;
    uint64_t paintScanGeneration = 0;
    HWND paintScanFilter = nullptr;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::condition_variable_any wake;  // waits on Lock()
    bool quit = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    Caret caret;
    DWORD lastTime = 0;
    POINT lastPos{};
    int inSend = 0;
    std::vector<Timer> timers;
    std::vector<std::pair<HHOOK, HOOKPROC>> cbtHooks;  // newest first
};

// The lock over every table of the window manager. Window procedures and
// hooks are always called with it released.
std::recursive_mutex& Lock();
// Live (not yet destroyed) window, or null.
WindowPtr Find(HWND hWnd);
// Also a window whose destruction has begun but not ended.
WindowPtr FindAny(HWND hWnd);
// A live window for a caller that holds the lock (valid while it does).
Window* FindLocked(HWND hWnd);
// Counters that change whenever the window tree's shape (places, sizes,
// z-order, visibility, styles, windows coming and going) or what needs
// painting may have changed; caches compare them.
void LayoutChanged();
uint64_t LayoutGeneration();
void PaintNeedsChanged();
uint64_t PaintGeneration();
ThreadQueue& Queue(DWORD thread);
ThreadQueue& CurrentQueue();
ThreadQueue* QueueIfExists(DWORD thread);
// How many threads have a queue now.
size_t QueueCount();
// The top-level windows, z-order, topmost first.
std::vector<HWND>& TopLevel();
// The sibling list a window lives in.
std::vector<HWND>& Siblings(const Window& w);
// Client origin and window origin in screen coordinates.
POINT ClientOrigin(const Window& w);
POINT WindowOrigin(const Window& w);

// The headless screen's size.
int ScreenWidthValue();
int ScreenHeightValue();
// The current time of the message layer (virtual clock in tests).
ULONGLONG Now();
// Earliest due time among the thread's timers, or ~0.
ULONGLONG NextTimerDue(ThreadQueue& q);
// Takes a due timer of the thread matching the filter into *msg.
bool TakeDueTimer(ThreadQueue& q, HWND filter, UINT fmin, UINT fmax, bool remove, MSG* msg);
void KillWindowTimers(HWND hWnd);
// The window manager's own timers (caret blinking, mouse hover): they come
// as WM_SYSTIMER, whose dispatch calls the procedure, and never clash with
// the program's timers of the same id.
bool SetSystemTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
bool KillSystemTimer(HWND hWnd, UINT_PTR id);
// WM_GETMINMAXINFO with the system's defaults filled in.
MINMAXINFO QueryMinMaxInfo(HWND hWnd);
// Calls the thread's CBT hooks; non-zero answer cancels.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);
// Calls the global low-level mouse hooks; non-zero answer drops the event.
LRESULT CallMouseLLHooks(WPARAM msg, MSLLHOOKSTRUCT* info);
// The key state GetKeyState answers follows the input messages as the
// thread takes them from its queue.
void SyncKeyState(const MSG& msg);
// The character of a key in the active layout with the current shift and
// caps state (0 when the key has none).
unsigned char CharForKey(UINT vk);
// Moves focus, activation and capture away from a window about to be
// destroyed, with the messages Win32 sends.
void ReleaseInputBeforeDestroy(HWND hWnd);
// The window TrackMouseEvent follows (null: none).
HWND GetTrackedWindow();
// The mouse left every window of the display: the tracked window hears it.
// `at` (screen), when known, is where the pointer went: GetCursorPos
// answers it from then on.
void MouseLeftDisplay(const POINT* at = nullptr);
// Forgets focus, capture, activation and caret that point at the window.
void ForgetWindowInput(HWND hWnd);
// A press on a disabled top-level window (or its close box) activates the
// enabled window that was active last among its owner's popups: the modal
// window that keeps it disabled comes up.
void ActivateEnabledPopup(HWND root);
// Queues work for the thread of a window; false when the window or its
// thread is gone. A mouse task (`mouse`, or a `motion`) waits while a
// button message the thread's reader can take is still queued, so that
// what its handler does (a capture) is in place for the input after it.
bool PostDisplayTask(HWND hWnd, bool motion, std::function<void()> run, bool mouse = false);
// A key from the display with the characters its layout gives it.
BOOL InjectDisplayKey(UINT vk, bool down, const std::string& text);
// The display's keyboard state after a focus change: these virtual keys
// are down, every other key is up; Caps Lock is on or off. The mouse
// buttons keep their state.
void ResyncKeyState(const std::vector<UINT>& down, bool capsLock);
// The display switched its keyboard layout: GetKeyboardLayout follows and
// (when asked) the calling thread's active window hears WM_INPUTLANGCHANGE.
void DisplayLayoutChanged(HKL layout, bool tellActiveWindow = true);
// Wakes the thread waiting on its queue.
void Wake(DWORD thread);
bool MessageMatches(HWND msgWnd, UINT msg, HWND filter, UINT fmin, UINT fmax);
// Whether a window of the thread needs painting (matching the filter).
HWND FindWindowToPaint(DWORD thread, HWND filter);
// Whether a drawing that ends now leaves its top-level window half painted:
// the window is inside BeginPaint and another window of the same top-level
// window (of the calling thread) still waits for its WM_PAINT. What it
// drew is shown when that painting ends, not before.
bool PaintGoesOn(HWND hWnd);
// Whether the window needs WM_PAINT (an invalid area, its frame or an
// internal paint); called with the lock held.
bool NeedsPaint(const Window& w);
// The area a DC of the window may draw on, in its top-level window's
// surface coordinates: its client area (or whole window) within every
// ancestor's client area, less its visible children when it has
// WS_CLIPCHILDREN, less the visible siblings above it when it has
// WS_CLIPSIBLINGS (and likewise for each ancestor below the top level).
// Empty when the window or an ancestor below the top level is hidden; a
// hidden top-level window still draws into its own surface.
// With clipChildren false the children are not cut out, whatever the style.
gdi::Region VisibleRegion(HWND hWnd, bool client, bool clipChildren = true);
// A DC of the window (its client area when `client`, else the whole window)
// on its top-level window's surface, limited to the visible region and, when
// `clip` is given, to that part of it (client coordinates); a screen DC for
// a null window.
HDC MakeWindowDC(HWND hWnd, bool client, const gdi::Region* clip);
// A window's rectangle (whole window, or client area) in its top-level
// window's surface coordinates; called with the lock held.
RECT SurfaceRect(const Window& w, bool client);
// Invalidates (RDW_INVALIDATE) or validates (RDW_VALIDATE) part of a window
// (client coordinates; null for all of it) as RedrawWindow does.
void InvalidateArea(HWND hWnd, const gdi::Region* part, UINT flags);
// The window region of a window (window coordinates); false when it has
// none (or is no window).
bool WindowShape(HWND hWnd, gdi::Region* out);
// Marks the frame of a window for WM_NCPAINT (scroll bars, activation).
void InvalidateFrame(HWND hWnd);
// After WM_PAINT was handled: the frame is drawn when still due and the
// window is valid.
void FinishPaintMessage(HWND hWnd);
// A cursor's shape: a system cursor's id, or the two planes of a cursor
// made from bitmaps (1 bit a pixel, most significant bit first, rows of
// whole 16-bit words): AND 0 / XOR 0 black, 0 / 1 white, 1 / 0
// transparent, 1 / 1 inverted.
struct CursorPlanes {
    UINT systemId = 0;
    int hotX = 0, hotY = 0, width = 0, height = 0;
    std::vector<uint8_t> andMask, xorMask;
};
bool CursorPlanesOf(HCURSOR cursor, CursorPlanes* shape);
// The first image of a monochrome .cur file; false for anything else.
bool ParseCursorFile(const void* bytes, size_t size, CursorPlanes* shape);
// The clipboard's text as UTF-16, read without opening it (for a display
// answering another program); false when it holds none.
bool ClipboardSnapshotText(std::u16string* text);
// The HTML document (UTF-8, from StartHTML to EndHTML) of the "HTML
// Format" the clipboard holds, read without opening it; false when none.
bool ClipboardSnapshotHtml(std::string* html);
// The registered formats the clipboard holds (but "HTML Format", offered
// as text/html), each by its name with its block's bytes, read without
// opening it.
void ClipboardSnapshotRegistered(std::vector<std::pair<std::string, std::string>>* formats);
// The files of the clipboard's CF_HDROP as a URI list (text/uri-list);
// false when it holds none.
bool ClipboardSnapshotUriList(std::string* list);
// Another program of the display took its clipboard: the program's data
// goes (WM_DESTROYCLIPBOARD is posted to its owner).
void ClipboardTakenElsewhere();
// Clears the clipboard owner when that window goes.
void ForgetClipboardOwner(HWND hWnd);
// Destroys, without messages, every window a thread that has ended still
// owns, with their children.
void DestroyThreadWindows(DWORD thread);
// The menu bar of a window goes with it (menu.cpp).
void DestroyWindowMenu(HWND hWnd);

// One item of a menu as the menu loop reads it (false: no such item).
struct MenuItemView {
    UINT flags = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    std::string text;
    ULONG_PTR value = 0;  // MF_OWNERDRAW item data
};
bool ReadMenuItem(HMENU menu, int position, MenuItemView* out);

}  // namespace winsys
