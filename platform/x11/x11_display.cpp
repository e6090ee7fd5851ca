// The X11 display backend: one X window per visible top-level window, its
// picture copied from the window's image surface, and a reader thread that
// turns X events into injected input, invalidation and window moves.
//
// Locks: the backend's mutex guards its window table only; it is never held
// across a call that may send a message (the receiving thread may be waiting
// for this mutex), and the window manager never calls the backend while it
// holds its own lock. Xlib is initialised for threads, so any thread may
// issue requests; the reader takes the display lock only while it drains
// the event queue, and handles the events after releasing it.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/thread.h"
#include "platform/window/display.h"
#include "platform/window/display_backend.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct XWin {
    Window id = 0;
    cairo_surface_t* surface = nullptr;  // drawing onto the X window
    RECT rect{};                         // screen rectangle the X side has
    bool mapped = false;
    std::string title;  // as last set, CP1251
};

struct Event {
    XEvent ev;
    KeySym keysym;  // of key events
};

int IgnoreXErrors(Display*, XErrorEvent*)
{
    // Requests on windows that are already gone and focus changes that came
    // too late are harmless; the window manager's state is the reference.
    return 0;
}

class X11Backend final : public winsys::DisplayBackend {
public:
    ~X11Backend() override;
    bool Open(const char* name);
    void Close();

    void TopLevelChanged(HWND hWnd, UINT changes = winsys::kChangedAll) override;
    void TopLevelDestroyed(HWND hWnd) override;
    void WindowDrawn(HWND hWnd, const RECT& drawn) override;

    Window WindowOf(HWND hWnd);
    void Sync();

private:
    void Reader();
    void Handle(const Event& e, const XEvent* next);
    HWND HwndOf(Window id);
    void CreateFor(HWND hWnd, XWin& rec, const RECT& r);
    void SetTitle(XWin& rec, const std::string& cp1251);
    void Wake();

    Display* dpy_ = nullptr;
    Atom wmProtocols_ = 0, wmDelete_ = 0, netWmName_ = 0, utf8_ = 0;
    std::mutex mutex_;
    std::map<HWND, XWin> windows_;
    std::thread reader_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    // X11Sync: a request number and the last one the reader has answered.
    std::mutex syncMutex_;
    std::condition_variable syncCv_;
    unsigned long syncWanted_ = 0, syncDone_ = 0;
};

std::atomic<X11Backend*> g_x11{nullptr};
std::mutex g_openMutex;

X11Backend::~X11Backend()
{
    Close();
}

bool X11Backend::Open(const char* name)
{
    static std::once_flag threads;
    std::call_once(threads, [] { XInitThreads(); });
    dpy_ = XOpenDisplay(name);
    if (!dpy_)
        return false;
    XSetErrorHandler(IgnoreXErrors);
    wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    // The reader waits on the connection and on this pipe; a full pipe
    // never blocks the thread that wakes it.
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
        return false;
    }
    int screen = DefaultScreen(dpy_);
    SetDisplaySize(DisplayWidth(dpy_, screen), DisplayHeight(dpy_, screen));
    X11ClipboardAttach(dpy_);
    stop_ = false;
    reader_ = std::thread([this] { Reader(); });
    return true;
}

void X11Backend::Close()
{
    if (!dpy_)
        return;
    stop_ = true;
    Wake();
    if (reader_.joinable())
        reader_.join();
    X11ClipboardDetach();
    {
        std::lock_guard g(mutex_);
        for (auto& [h, rec] : windows_) {
            if (rec.surface)
                cairo_surface_destroy(rec.surface);
            XDestroyWindow(dpy_, rec.id);
        }
        windows_.clear();
    }
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    wakePipe_[0] = wakePipe_[1] = -1;
    // Whoever waits in Sync must not wait for a reader that has gone.
    std::lock_guard g(syncMutex_);
    syncDone_ = syncWanted_;
    syncCv_.notify_all();
}

void X11Backend::Wake()
{
    char c = 1;
    if (wakePipe_[1] >= 0 && write(wakePipe_[1], &c, 1) < 0) {
        // A full pipe wakes the reader all the same.
    }
}

void X11Backend::CreateFor(HWND hWnd, XWin& rec, const RECT& r)
{
    int screen = DefaultScreen(dpy_);
    XSetWindowAttributes a{};
    a.background_pixmap = None;  // the program paints everything
    a.bit_gravity = NorthWestGravity;
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    LONG_PTR style = GetWindowLongA(hWnd, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongA(hWnd, GWL_EXSTYLE);
    // Owned pop-ups without a caption (menus, tips, drop-downs) and tool
    // windows are placed exactly where the program puts them, outside any
    // window manager; other windows get the window manager's frame.
    bool transient = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION &&
                     (GetWindow(hWnd, GW_OWNER) || (exStyle & WS_EX_TOOLWINDOW));
    a.override_redirect = transient ? True : False;
    unsigned int w = static_cast<unsigned int>(std::max<LONG>(r.right - r.left, 1));
    unsigned int h = static_cast<unsigned int>(std::max<LONG>(r.bottom - r.top, 1));
    rec.id = XCreateWindow(dpy_, RootWindow(dpy_, screen), r.left, r.top, w, h, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect, &a);
    rec.rect = r;
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = r.left;
    hints.y = r.top;
    hints.width = static_cast<int>(w);
    hints.height = static_cast<int>(h);
    XSetWMNormalHints(dpy_, rec.id, &hints);
    Atom protocols[] = {wmDelete_};
    XSetWMProtocols(dpy_, rec.id, protocols, 1);
    if (HWND owner = GetWindow(hWnd, GW_OWNER)) {
        auto it = windows_.find(owner);
        if (it != windows_.end())
            XSetTransientForHint(dpy_, rec.id, it->second.id);
    }
    rec.surface =
        cairo_xlib_surface_create(dpy_, rec.id, DefaultVisual(dpy_, screen), static_cast<int>(w), static_cast<int>(h));
}

void X11Backend::SetTitle(XWin& rec, const std::string& cp1251)
{
    rec.title = cp1251;
    std::string utf8 = Cp1251ToUtf8(cp1251);
    XChangeProperty(dpy_, rec.id, netWmName_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XStoreName(dpy_, rec.id, utf8.c_str());
}

void X11Backend::TopLevelChanged(HWND hWnd, UINT)
{
    if (!IsWindow(hWnd))
        return;
    bool visible = IsWindowVisible(hWnd) != 0;
    RECT r{};
    GetWindowRect(hWnd, &r);
    // The title is read on the window's own thread only: reading it sends
    // WM_GETTEXT, which must not wait on the reader thread's behalf.
    bool own = GetWindowThreadProcessId(hWnd, nullptr) == GetCurrentThreadId();
    std::string title;
    if (own) {
        char buffer[512];
        GetWindowTextA(hWnd, buffer, sizeof buffer);
        title = buffer;
    }
    std::lock_guard g(mutex_);
    auto it = windows_.find(hWnd);
    if (it == windows_.end()) {
        if (!visible)
            return;  // an X window is made when the window is first shown
        it = windows_.emplace(hWnd, XWin{}).first;
        CreateFor(hWnd, it->second, r);
        if (own)
            SetTitle(it->second, title);
    }
    XWin& rec = it->second;
    if (!EqualRect(&r, &rec.rect)) {
        rec.rect = r;
        int w = std::max<LONG>(r.right - r.left, 1), h = std::max<LONG>(r.bottom - r.top, 1);
        XMoveResizeWindow(dpy_, rec.id, r.left, r.top, static_cast<unsigned int>(w), static_cast<unsigned int>(h));
        cairo_xlib_surface_set_size(rec.surface, w, h);
    }
    if (own && title != rec.title)
        SetTitle(rec, title);
    if (visible != rec.mapped) {
        rec.mapped = visible;
        if (visible)
            XMapRaised(dpy_, rec.id);
        else
            XUnmapWindow(dpy_, rec.id);
    }
    XFlush(dpy_);
}

void X11Backend::TopLevelDestroyed(HWND hWnd)
{
    std::lock_guard g(mutex_);
    auto it = windows_.find(hWnd);
    if (it == windows_.end())
        return;
    cairo_surface_destroy(it->second.surface);
    XDestroyWindow(dpy_, it->second.id);
    windows_.erase(it);
    XFlush(dpy_);
}

void X11Backend::WindowDrawn(HWND hWnd, const RECT&)
{
    HWND root = nullptr;
    RECT area{};
    if (!GetWindowSurfaceGeometry(hWnd, &root, nullptr, &area))
        return;
    cairo_surface_t* image = GetWindowSurface(root);
    if (!image)
        return;
    std::lock_guard g(mutex_);
    auto it = windows_.find(root);
    if (it == windows_.end() || !it->second.mapped)
        return;
    cairo_surface_flush(image);
    cairo_t* cr = cairo_create(it->second.surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(it->second.surface);
    XFlush(dpy_);
}

Window X11Backend::WindowOf(HWND hWnd)
{
    std::lock_guard g(mutex_);
    auto it = windows_.find(hWnd);
    return it == windows_.end() ? 0 : it->second.id;
}

HWND X11Backend::HwndOf(Window id)
{
    std::lock_guard g(mutex_);
    for (auto& [h, rec] : windows_)
        if (rec.id == id)
            return h;
    return nullptr;
}

void X11Backend::Sync()
{
    XSync(dpy_, False);
    unsigned long wanted;
    {
        std::lock_guard g(syncMutex_);
        wanted = ++syncWanted_;
    }
    Wake();
    // The reader may be sending messages to this thread's windows (hit
    // tests, moves): they are answered while waiting.
    std::unique_lock lk(syncMutex_);
    while (syncDone_ < wanted) {
        lk.unlock();
        MSG m;
        PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE);
        lk.lock();
        syncCv_.wait_for(lk, std::chrono::milliseconds(1), [&] { return syncDone_ >= wanted; });
    }
}

void X11Backend::Reader()
{
    for (;;) {
        unsigned long answering;
        {
            std::lock_guard g(syncMutex_);
            answering = syncWanted_;
        }
        std::vector<Event> events;
        XLockDisplay(dpy_);
        while (XPending(dpy_)) {
            Event e{};
            XNextEvent(dpy_, &e.ev);
            if (e.ev.type == MappingNotify) {
                XRefreshKeyboardMapping(&e.ev.xmapping);
                continue;
            }
            // A key's symbol is read now, under the keyboard mapping the
            // event was made with (a program may change it right after).
            if (e.ev.type == KeyPress || e.ev.type == KeyRelease)
                e.keysym = XLookupKeysym(&e.ev.xkey, 0);
            events.push_back(e);
        }
        XUnlockDisplay(dpy_);
        for (size_t i = 0; i < events.size(); ++i)
            Handle(events[i], i + 1 < events.size() ? &events[i + 1].ev : nullptr);
        {
            std::lock_guard g(syncMutex_);
            syncDone_ = std::max(syncDone_, answering);
            syncCv_.notify_all();
        }
        if (stop_)
            return;
        pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            char buffer[64];
            if (read(wakePipe_[0], buffer, sizeof buffer) < 0) {
                // Nothing to do: the wake itself was the message.
            }
        }
        if (stop_)
            return;
    }
}

void X11Backend::Handle(const Event& e, const XEvent* next)
{
    const XEvent& ev = e.ev;
    if (X11ClipboardHandle(ev))
        return;
    HWND hWnd = HwndOf(ev.xany.window);
    if (!hWnd || !IsWindow(hWnd))
        return;
    RECT wr{};
    GetWindowRect(hWnd, &wr);
    auto screenPoint = [&](int x, int y) { return POINT{wr.left + x, wr.top + y}; };
    switch (ev.type) {
    case Expose: {
        // X coordinates are the whole window's; invalidation is the client's.
        RECT client{};
        GetWindowSurfaceGeometry(hWnd, nullptr, &client, nullptr);
        RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
        OffsetRect(&r, -client.left, -client.top);
        RedrawWindow(hWnd, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        break;
    }
    case MapNotify:
        XSetInputFocus(dpy_, ev.xmap.window, RevertToParent, CurrentTime);
        XFlush(dpy_);
        break;
    case ConfigureNotify: {
        // Where the X window really is on the screen (a window manager may
        // have put it into a frame of its own).
        int x = ev.xconfigure.x, y = ev.xconfigure.y;
        if (!ev.xconfigure.send_event) {
            Window child;
            XTranslateCoordinates(dpy_, ev.xconfigure.window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        }
        RECT r{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
        {
            std::lock_guard g(mutex_);
            auto it = windows_.find(hWnd);
            if (it == windows_.end() || EqualRect(&it->second.rect, &r))
                break;
            it->second.rect = r;
            cairo_xlib_surface_set_size(it->second.surface, ev.xconfigure.width, ev.xconfigure.height);
        }
        if (!EqualRect(&r, &wr))
            SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    case ClientMessage:
        if (ev.xclient.message_type == wmProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete_)
            PostMessageA(hWnd, WM_CLOSE, 0, 0);
        break;
    case MotionNotify:
        // Only the last of a run of moves matters.
        if (next && next->type == MotionNotify && next->xany.window == ev.xany.window)
            break;
        InjectMouse(WM_MOUSEMOVE, screenPoint(ev.xmotion.x, ev.xmotion.y));
        break;
    case ButtonPress:
    case ButtonRelease: {
        bool down = ev.type == ButtonPress;
        POINT pt = screenPoint(ev.xbutton.x, ev.xbutton.y);
        switch (ev.xbutton.button) {
        case Button1: InjectMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, pt); break;
        case Button2: InjectMouse(down ? WM_MBUTTONDOWN : WM_MBUTTONUP, pt); break;
        case Button3: InjectMouse(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, pt); break;
        case Button4:
        case Button5:
            if (down)
                InjectMouse(
                    WM_MOUSEWHEEL, pt,
                    static_cast<DWORD>(static_cast<WORD>(ev.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA)));
            break;
        }
        break;
    }
    case KeyPress:
    case KeyRelease: {
        // Auto-repeat comes as release and press at the same moment: on
        // Windows it is a run of key-downs.
        if (ev.type == KeyRelease && next && next->type == KeyPress && next->xkey.keycode == ev.xkey.keycode &&
            next->xkey.time == ev.xkey.time)
            break;
        if (UINT vk = VirtualKeyFromKeysym(e.keysym))
            InjectKey(vk, ev.type == KeyPress);
        break;
    }
    }
}

}  // namespace

BOOL UseX11Display(const char* displayName)
{
    std::lock_guard g(g_openMutex);
    if (g_x11)
        return TRUE;
    InstallWindowDCs();
    auto* backend = new X11Backend;
    if (!backend->Open(displayName)) {
        delete backend;
        return FALSE;
    }
    g_x11 = backend;
    winsys::SetDisplayBackend(backend);
    // Windows shown before the display was opened appear now.
    std::vector<HWND> shown;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    for (HWND h : shown) {
        backend->TopLevelChanged(h);
        if (IsWindowVisible(h))
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    return TRUE;
}

BOOL UseDisplayFromEnvironment()
{
    const char* which = std::getenv("TAVRO_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    if (!which || std::strcmp(which, "x11") != 0 || !display || !*display)
        return FALSE;
    return UseX11Display(nullptr);
}

void CloseX11Display()
{
    std::lock_guard g(g_openMutex);
    if (!g_x11)
        return;
    winsys::SetDisplayBackend(nullptr);
    delete g_x11.exchange(nullptr);
}

BOOL X11DisplayInUse()
{
    return g_x11 != nullptr;
}

unsigned long X11WindowOf(HWND hWnd)
{
    X11Backend* backend = g_x11;
    return backend ? backend->WindowOf(hWnd) : 0;
}

void X11Sync()
{
    if (X11Backend* backend = g_x11)
        backend->Sync();
}
