// The X11 display backend (internal to platform/x11): one X window per
// visible top-level window, its picture copied from the window's image
// surface, and a reader thread that turns X events into display tasks for
// the windows' threads.
//
// Threads and locks: the reader never waits for a window's thread. It only
// reads the window manager's tables (whose lock is never held while a
// window procedure runs) and posts display tasks; input, focus changes,
// moves and repaints from the backing store run on the windows' threads.
// The backend's mutex guards its own tables; it is never held while
// calling into the window manager, and the window manager never calls the
// backend while holding its lock. Xlib is initialised for threads.
#pragma once

#include "platform/gdi/region.h"
#include "platform/window/display_backend.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_keyboard.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class X11Backend final : public winsys::DisplayBackend {
public:
    ~X11Backend() override;
    bool Open(const char* name);
    void Close();

    void TopLevelChanged(HWND hWnd, UINT changes) override;
    void TopLevelDestroyed(HWND hWnd) override;
    void WindowDrawn(HWND hWnd, const RECT& area) override;
    void Idle() override;
    void Activated(HWND root) override;
    void CaptureChanged(HWND capture) override;
    void CursorChanged(HCURSOR cursor) override;
    void PointerMoved(POINT screen) override;
    void LayoutActivated(HKL layout) override;
    void ClipboardAnnounce() override;
    bool ClipboardOwnedElsewhere() override;
    bool ClipboardFetchText(std::u16string* text) override;
    bool ClipboardHasText() override;
    bool ClipboardFetchTarget(const char* target, std::string* data) override;
    void PrimaryOffer(const std::u16string& text) override;
    bool PrimaryFetchText(std::u16string* text) override;

    Window WindowOf(HWND hWnd);
    // Shows everything drawn, and waits until the reader has handled every
    // event the server sent for the requests made so far.
    void Sync();
    // Copies what was drawn (and what the server lost) of the calling
    // thread's windows (all windows: allThreads) to their X windows.
    void Present(bool allThreads);
    // Shows what was drawn of the window, then writes the part of its
    // surface that its X window shows to a PNG file named after the X
    // window and `number` in the picture folder (TAVRO_X11_PICTURES), so
    // that a tool can compare the screen with what the program drew.
    void SavePicture(HWND root, long number);

private:
    struct XWin {
        Window id = 0;
        Window owner = 0;  // the owner's X window
        GC gc = nullptr;
        DWORD thread = 0;
        RECT rect{};  // the X window on the screen, as last set or learned
        // The request serial of the program's last move or resize: a
        // ConfigureNotify the server sent before it describes a place
        // that move has replaced.
        unsigned long configureSerial = 0;
        POINT origin{};                 // the X window's corner in the top-level surface
        bool clientOnly = false;        // a window manager frames the client area
        RECT framedArea{};              // as last published (X window coordinates)
        bool overrideRedirect = false;  // placed outside any window manager
        bool takesFocus = true;
        bool mapped = false;    // asked to be shown
        bool viewable = false;  // shown (MapNotify seen)
        bool focusWanted = false;
        std::string title;  // as last set, CP1251
        // The bounding shape as last set (X window coordinates); unshaped
        // when `shaped` is false.
        bool shaped = false;
        gdi::Region shape;
        RECT dirty{};  // surface coordinates, not yet shown
    };
    struct Event {
        XEvent ev;
        UINT vk = 0;       // key events: the virtual key
        std::string text;  //   and its characters
        int group = 0;     //   under this layout group
    };

    void Reader();
    void Handle(const Event& e, const XEvent* next);
    void HandleKey(HWND hWnd, const Event& e, const XEvent* next);
    void HandleFocus(HWND hWnd, const XEvent& ev);
    // On hWnd's thread: the program's active window follows the X focus to
    // hWnd. For a key, an active pop-up that never takes the X focus (a
    // menu, a drop-down list) keeps the keys.
    void FollowServerFocus(HWND hWnd, unsigned long serial, bool forKey);
    bool TakesFocus(HWND root);
    void HandleConfigure(HWND hWnd, const XEvent& ev);
    HWND HwndOf(Window id);
    // `active`: the program activated the window before it is first shown.
    void CreateFor(HWND hWnd, XWin& rec, const RECT& r, LONG_PTR style, LONG_PTR exStyle, HWND owner, bool active);
    void SetTitle(XWin& rec, const std::string& cp1251);
    // Overlapped windows go into the window manager's frame when one runs.
    bool FramedByManager(LONG_PTR style) const { return !(style & WS_POPUP) && windowManager_; }
    // Names on an overlapped window's X window where its menu bar and
    // client area lie (_TAVRO_FRAMED_AREA: x, y, width, height), so that a
    // tool that points at them finds them with or without a window manager.
    void PublishFramedArea(XWin& rec, const RECT& area);
    // Gives the X window its window's region (window coordinates), or none.
    void ApplyShape(XWin& rec, bool shaped, gdi::Region region);
    void Restack(HWND hWnd);
    void PutPixels(XWin& rec, cairo_surface_t* image, RECT area);
    void FocusOn(XWin& rec);
    void GiveFocusBack(XWin& rec);
    Cursor CursorFor(HCURSOR cursor);
    Time Stamp() const;
    void Wake();

    Display* dpy_ = nullptr;
    Atom wmProtocols_ = 0, wmDelete_ = 0, netWmName_ = 0, utf8_ = 0, motifHints_ = 0, netActive_ = 0, framedArea_ = 0;
    // The program's group leader: an unmapped window that every top-level
    // window names, so that a window manager sees them as one program's
    // windows (a new one may then take the focus from another of them).
    Window leader_ = 0;
    bool windowManager_ = false;   // an EWMH window manager runs
    bool shapeExtension_ = false;  // the server shapes windows (SHAPE)
    std::mutex mutex_;
    std::map<HWND, XWin> windows_;
    std::map<Window, HWND> byId_;
    Window focused_ = 0;  // our X window that has the X focus
    Window pointer_ = 0;  // our X window the pointer is in
    HCURSOR cursor_ = nullptr;
    std::map<HCURSOR, Cursor> cursors_;
    Cursor blank_ = 0;
    bool grabbed_ = false;
    std::atomic<bool> dirty_{false};
    std::chrono::steady_clock::time_point lastPresent_{};
    std::atomic<Time> lastTime_{CurrentTime};  // of the last user event
    X11Keyboard keyboard_;
    X11Clipboard clipboard_;
    std::thread reader_;
    Atom wakeAtom_ = 0;
    // A request for a window's picture (_TAVRO_SAVE_PICTURE), answered
    // only when the picture folder is set.
    Atom pictureRequest_ = 0;
    std::string pictureFolder_;
    std::atomic<bool> stop_{false};
    // Sync: a request number and the last one the reader has answered.
    std::mutex syncMutex_;
    std::condition_variable syncCv_;
    unsigned long syncWanted_ = 0, syncDone_ = 0;
};

// The X cursor for a cursor handle (None for a handle that is none).
Cursor MakeXCursor(Display* display, HCURSOR cursor);
