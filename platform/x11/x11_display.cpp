// The X11 display: mirroring the top-level windows, presenting their
// pictures, focus and stacking, the pointer grab and the cursor, and the
// reader thread that turns X events into display tasks.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/thread.h"
#include "platform/window/display.h"
#include "platform/window/ncpaint.h"
#include "platform/window/winstate.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_shm.h"
#include "platform/x11/x11display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What an overlapped window shows inside the window manager's frame: its
// client area, and above it the menu bar the layer draws (window
// coordinates).
RECT FramedArea(HWND hWnd)
{
    RECT window{}, client{};
    GetWindowRect(hWnd, &window);
    GetWindowSurfaceGeometry(hWnd, nullptr, &client, nullptr);
    const winsys::NonClientLayout l = winsys::LayOutNonClient(
        static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)), static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE)),
        window.right - window.left, window.bottom - window.top, winsys::MenuBarHeight(hWnd));
    if (IsRectEmpty(&l.menuBar))
        return client;
    RECT area{};
    UnionRect(&area, &l.menuBar, IsRectEmpty(&l.clientEdge) ? &client : &l.clientEdge);
    return area;
}

using Clock = std::chrono::steady_clock;
// Drawing is shown when the thread runs out of work, and at least this
// often while it keeps drawing.
constexpr std::chrono::milliseconds kPresentEvery{25};

std::atomic<X11Backend*> g_x11{nullptr};
std::atomic<unsigned long long> g_pixelsSent{0};
// The first request after the program's latest activation: a focus change
// the server made before it (an older event's serial) does not undo it.
std::atomic<unsigned long> g_activatedSerial{0};
std::mutex g_openMutex;

int IgnoreXErrors(Display*, XErrorEvent*)
{
    // Requests on windows that are already gone, focus changes that came
    // too late and restacking a window a window manager has framed are
    // harmless; the window manager's own state is the reference.
    return 0;
}

// The X server went away: nothing more can be shown or typed. The program
// ends with a clear message rather than waiting for a display that will
// not answer.
int DisplayLost(Display* dpy)
{
    std::fprintf(stderr, "%s: the connection to the X display %s was lost; the program ends\n",
                 program_invocation_short_name, DisplayString(dpy));
    std::fflush(stderr);
    _exit(1);
}

bool Empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

void Unite(RECT* into, const RECT& r)
{
    if (Empty(r))
        return;
    if (Empty(*into))
        *into = r;
    else
        UnionRect(into, into, &r);
}

// Where a button event goes: the capture, else the window under the point,
// else the X window's own window.
HWND TargetFor(HWND hWnd, POINT screen)
{
    if (HWND capture = GetCapture())
        return capture;
    HWND under = WindowFromPoint(screen);
    return under ? under : hWnd;
}

}  // namespace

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
    XSetIOErrorHandler(DisplayLost);
    wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    motifHints_ = XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    netActive_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
    framedArea_ = XInternAtom(dpy_, "_TAVRO_FRAMED_AREA", False);
    leader_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(dpy_, leader_, XInternAtom(dpy_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // An EWMH window manager names itself on the root window.
    Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        windowManager_ = XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &data) == Success &&
                         count == 1;
        if (data)
            XFree(data);
    }
    int shapeEvent = 0, shapeError = 0;
    shapeExtension_ = XShapeQueryExtension(dpy_, &shapeEvent, &shapeError) != 0;
    wakeAtom_ = XInternAtom(dpy_, "TAVRO_WAKE", False);
    pictureRequest_ = XInternAtom(dpy_, "_TAVRO_SAVE_PICTURE", False);
    if (const char* folder = std::getenv("TAVRO_X11_PICTURES"))
        pictureFolder_ = folder;
    int screen = DefaultScreen(dpy_);
    SetDisplaySize(DisplayWidth(dpy_, screen), DisplayHeight(dpy_, screen));
    keyboard_.Attach(dpy_);
    clipboard_.Attach(dpy_);
    char none[8] = {};
    XColor black{};
    Pixmap empty = XCreateBitmapFromData(dpy_, DefaultRootWindow(dpy_), none, 8, 8);
    blank_ = XCreatePixmapCursor(dpy_, empty, empty, &black, &black, 0, 0);
    XFreePixmap(dpy_, empty);
    XFlush(dpy_);
    X11UseSharedSurfaces(dpy_);
    // The program's keyboard layout follows the display's.
    winsys::DisplayLayoutChanged(keyboard_.LayoutOfGroup(keyboard_.CurrentGroup()));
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
    clipboard_.Detach();
    X11UseSharedSurfaces(nullptr);
    {
        std::lock_guard g(mutex_);
        if (grabbed_)
            XUngrabPointer(dpy_, CurrentTime);
        for (auto& [h, rec] : windows_) {
            XFreeGC(dpy_, rec.gc);
            XDestroyWindow(dpy_, rec.id);
        }
        windows_.clear();
        byId_.clear();
        for (auto& [h, c] : cursors_)
            XFreeCursor(dpy_, c);
        cursors_.clear();
    }
    XSetIOErrorHandler(nullptr);
    XCloseDisplay(dpy_);
    dpy_ = nullptr;
    // Whoever waits in Sync must not wait for a reader that has gone.
    std::lock_guard g(syncMutex_);
    syncDone_ = syncWanted_;
    syncCv_.notify_all();
}

Time X11Backend::Stamp() const
{
    return lastTime_.load();
}

// ---- the windows ------------------------------------------------------------------------------

void X11Backend::CreateFor(HWND hWnd, XWin& rec, const RECT& r, LONG_PTR style, LONG_PTR exStyle, HWND owner,
                           bool active)
{
    int screen = DefaultScreen(dpy_);
    // Owned pop-ups without a caption (menus, tips, drop-down lists) and
    // such tool windows are placed exactly where the program puts them,
    // outside any window manager, and never take the keyboard. Other pop-ups
    // are managed but not framed: their frame and caption are the program's.
    // Overlapped windows show their client area inside the window manager's
    // frame; with no window manager to frame them they show their own frame
    // and caption, as pop-ups do.
    rec.overrideRedirect =
        (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION && (owner || (exStyle & WS_EX_TOOLWINDOW));
    rec.clientOnly = FramedByManager(style);
    rec.takesFocus = !rec.overrideRedirect && !(exStyle & WS_EX_NOACTIVATE);
    rec.thread = GetWindowThreadProcessId(hWnd, nullptr);
    XSetWindowAttributes a{};
    a.background_pixmap = None;  // the program paints everything
    a.bit_gravity = NorthWestGravity;
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
    a.override_redirect = rec.overrideRedirect ? True : False;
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
    XWMHints wm{};
    wm.flags = InputHint | WindowGroupHint;
    wm.input = rec.takesFocus ? True : False;
    wm.window_group = leader_;
    XSetWMHints(dpy_, rec.id, &wm);
    XChangeProperty(dpy_, rec.id, XInternAtom(dpy_, "WM_CLIENT_LEADER", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&leader_), 1);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(dpy_, rec.id, XInternAtom(dpy_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom protocols[] = {wmDelete_};
    XSetWMProtocols(dpy_, rec.id, protocols, 1);
    if (owner) {
        auto it = windows_.find(owner);
        if (it != windows_.end()) {
            rec.owner = it->second.id;
            XSetTransientForHint(dpy_, rec.id, rec.owner);
        }
    }
    if ((style & WS_POPUP) && !rec.overrideRedirect) {
        // Managed without the window manager's decorations.
        long motif[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
        XChangeProperty(dpy_, rec.id, motifHints_, motifHints_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
    }
    if ((exStyle & WS_EX_TOOLWINDOW) && !rec.overrideRedirect && !active) {
        // A tool window shown without activation (a floating tool bar)
        // leaves the keyboard where it is: a window manager does not focus
        // it when it maps.
        const long never = 0;
        XChangeProperty(dpy_, rec.id, XInternAtom(dpy_, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&never), 1);
    }
    if ((exStyle & WS_EX_TOPMOST) && !rec.overrideRedirect) {
        // A window manager keeps it above the others (a system-modal box).
        Atom above = XInternAtom(dpy_, "_NET_WM_STATE_ABOVE", False);
        XChangeProperty(dpy_, rec.id, XInternAtom(dpy_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
    }
    rec.gc = XCreateGC(dpy_, rec.id, 0, nullptr);
    byId_[rec.id] = hWnd;
}

void X11Backend::SetTitle(XWin& rec, const std::string& cp1251)
{
    rec.title = cp1251;
    std::string utf8 = Cp1251ToUtf8(cp1251);
    XChangeProperty(dpy_, rec.id, netWmName_, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XStoreName(dpy_, rec.id, utf8.c_str());
}

void X11Backend::PublishFramedArea(XWin& rec, const RECT& area)
{
    if (EqualRect(&area, &rec.framedArea))
        return;
    rec.framedArea = area;
    const long value[4] = {area.left, area.top, area.right - area.left, area.bottom - area.top};
    XChangeProperty(dpy_, rec.id, framedArea_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 4);
}

void X11Backend::ApplyShape(XWin& rec, bool shaped, gdi::Region region)
{
    shaped = shaped && shapeExtension_;
    if (shaped)
        region.Offset(-rec.origin.x, -rec.origin.y);
    else
        region = gdi::Region{};
    if (shaped == rec.shaped && region == rec.shape)
        return;
    rec.shaped = shaped;
    rec.shape = region;
    if (!shaped) {
        if (shapeExtension_)
            XShapeCombineMask(dpy_, rec.id, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    // The region's bands are the YX-banded order X asks for. An empty
    // region leaves nothing of the window to see or hit.
    std::vector<XRectangle> rects;
    rects.reserve(region.rects.size());
    for (const RECT& r : region.rects)
        rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                   static_cast<unsigned short>(r.right - r.left),
                                   static_cast<unsigned short>(r.bottom - r.top)});
    XShapeCombineRectangles(dpy_, rec.id, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                            YXBanded);
}

void X11Backend::TopLevelChanged(HWND hWnd, UINT changes)
{
    if (!IsWindow(hWnd))
        return;
    bool visible = IsWindowVisible(hWnd) != 0;
    RECT window{};
    GetWindowRect(hWnd, &window);
    const RECT client = FramedArea(hWnd);
    LONG_PTR style = GetWindowLongA(hWnd, GWL_STYLE), exStyle = GetWindowLongA(hWnd, GWL_EXSTYLE);
    HWND owner = GetWindow(hWnd, GW_OWNER);
    // The title is read on the window's own thread only: reading it sends
    // WM_GETTEXT, which another thread would have to wait for.
    bool own = GetWindowThreadProcessId(hWnd, nullptr) == GetCurrentThreadId();
    std::string title;
    if (own) {
        char buffer[512];
        GetWindowTextA(hWnd, buffer, sizeof buffer);
        title = buffer;
    }
    // Read before the backend's lock, as every other look at the window.
    gdi::Region shape;
    const bool shaped = winsys::WindowShape(hWnd, &shape);
    const bool active = visible && GetForegroundWindow() == hWnd;
    bool restack = false;
    {
        std::lock_guard g(mutex_);
        auto it = windows_.find(hWnd);
        if (it == windows_.end()) {
            if (!visible)
                return;  // an X window is made when the window is first shown
            it = windows_.emplace(hWnd, XWin{}).first;
            RECT r = window;
            if (FramedByManager(style))
                r = RECT{window.left + client.left, window.top + client.top, window.left + client.right,
                         window.top + client.bottom};
            CreateFor(hWnd, it->second, r, style, exStyle, owner, active);
            if (own)
                SetTitle(it->second, title);
            // Activated while it had no X window yet (a dialog activated
            // before it is shown): the keyboard comes to it once shown, so
            // that keys go to it and not to whatever lies under the pointer.
            if (active && it->second.takesFocus)
                it->second.focusWanted = true;
        }
        XWin& rec = it->second;
        rec.origin = rec.clientOnly ? POINT{client.left, client.top} : POINT{0, 0};
        RECT r = rec.clientOnly ? RECT{window.left + client.left, window.top + client.top, window.left + client.right,
                                       window.top + client.bottom}
                                : window;
        if (!EqualRect(&r, &rec.rect)) {
            rec.rect = r;
            int w = std::max<LONG>(r.right - r.left, 1), h = std::max<LONG>(r.bottom - r.top, 1);
            XLockDisplay(dpy_);
            rec.configureSerial = NextRequest(dpy_);
            XMoveResizeWindow(dpy_, rec.id, r.left, r.top, static_cast<unsigned int>(w), static_cast<unsigned int>(h));
            XUnlockDisplay(dpy_);
        }
        if (own && title != rec.title)
            SetTitle(rec, title);
        if (!(style & WS_POPUP))
            PublishFramedArea(rec, rec.clientOnly ? RECT{0, 0, r.right - r.left, r.bottom - r.top} : client);
        ApplyShape(rec, shaped, shape);
        if (visible != rec.mapped) {
            rec.mapped = visible;
            if (visible) {
                XMapRaised(dpy_, rec.id);
                // Without a window manager a window shown over its owned
                // windows goes under them again.
                restack = !windowManager_;
            } else {
                GiveFocusBack(rec);
                XUnmapWindow(dpy_, rec.id);
                rec.viewable = false;
            }
        } else if (visible && (changes & winsys::kChangedZOrder)) {
            restack = true;
        }
        XFlush(dpy_);
    }
    if (restack)
        Restack(hWnd);
}

void X11Backend::Restack(HWND hWnd)
{
    // The program's top-level windows in its order, topmost first.
    std::vector<HWND> order;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    // Whether a window is hWnd's or one of the windows it owns, however far
    // down the chain of owners.
    auto ownedBySelf = [hWnd](HWND h) {
        for (int guard = 0; h && guard < 1000; ++guard, h = GetWindow(h, GW_OWNER))
            if (h == hWnd)
                return true;
        return false;
    };
    std::vector<bool> owned(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        owned[i] = ownedBySelf(order[i]);
    std::lock_guard g(mutex_);
    auto self = windows_.find(hWnd);
    if (self == windows_.end())
        return;
    if (windowManager_) {
        // A window manager stacks the frames (and keeps owned windows above
        // their owners by their transient-for hints): the window goes under
        // the nearest shown window above it in the program's order, or to
        // the top.
        auto at = std::find(order.begin(), order.end(), hWnd);
        while (at != order.begin()) {
            --at;
            auto it = windows_.find(*at);
            if (it != windows_.end() && it->second.mapped) {
                Window pair[2] = {it->second.id, self->second.id};
                XRestackWindows(dpy_, pair, 2);
                XFlush(dpy_);
                return;
            }
        }
        XRaiseWindow(dpy_, self->second.id);
        XFlush(dpy_);
        return;
    }
    // Without one the program stacks its shown windows itself, in its own
    // order, owned windows above their owners. A window raised to the top
    // (with the windows it owns above it) lifts them all over other
    // programs' windows.
    std::vector<Window> ids;
    bool raise = true, below = false;
    for (size_t i = 0; i < order.size(); ++i) {
        below = below || order[i] == hWnd;
        auto it = windows_.find(order[i]);
        if (it == windows_.end() || !it->second.mapped)
            continue;
        if (!below && !owned[i])
            raise = false;  // another window of the program stands above it
        ids.push_back(it->second.id);
    }
    if (ids.empty())
        return;
    if (raise)
        XRaiseWindow(dpy_, ids.front());
    if (ids.size() > 1)
        XRestackWindows(dpy_, ids.data(), static_cast<int>(ids.size()));
    XFlush(dpy_);
}

void X11Backend::TopLevelDestroyed(HWND hWnd)
{
    std::lock_guard g(mutex_);
    auto it = windows_.find(hWnd);
    if (it == windows_.end())
        return;
    GiveFocusBack(it->second);
    if (pointer_ == it->second.id)
        pointer_ = 0;
    XFreeGC(dpy_, it->second.gc);
    XDestroyWindow(dpy_, it->second.id);
    byId_.erase(it->second.id);
    windows_.erase(it);
    XFlush(dpy_);
}

// Before a window that has the keyboard goes away, its owner takes it, so
// that it never falls to the root window.
void X11Backend::GiveFocusBack(XWin& rec)
{
    if (focused_ != rec.id)
        return;
    focused_ = 0;
    auto byId = byId_.find(rec.owner);
    auto it = byId != byId_.end() ? windows_.find(byId->second) : windows_.end();
    if (it != windows_.end() && it->second.viewable)
        XSetInputFocus(dpy_, it->second.id, RevertToParent, CurrentTime);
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
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// ---- presenting ---------------------------------------------------------------------------------

void X11Backend::WindowDrawn(HWND hWnd, const RECT& area)
{
    HWND root = GetAncestor(hWnd, GA_ROOT);
    bool due;
    {
        std::lock_guard g(mutex_);
        auto it = windows_.find(root);
        if (it == windows_.end() || !it->second.mapped)
            return;
        Unite(&it->second.dirty, area);
        dirty_ = true;
        due = Clock::now() - lastPresent_ >= kPresentEvery;
    }
    // A paint whose window's other parts still wait for theirs (a parent
    // without WS_CLIPCHILDREN has just drawn over its children) is shown
    // with the last of them, or at the next idle moment.
    if (due && !winsys::PaintGoesOn(hWnd))
        Present(false);
}

void X11Backend::Idle()
{
    if (dirty_)
        Present(false);
}

void X11Backend::Present(bool allThreads)
{
    DWORD me = GetCurrentThreadId();
    std::vector<HWND> roots;
    {
        std::lock_guard g(mutex_);
        lastPresent_ = Clock::now();
        bool left = false;
        for (auto& [h, rec] : windows_)
            if (!Empty(rec.dirty)) {
                if (allThreads || rec.thread == me)
                    roots.push_back(h);
                else
                    left = true;
            }
        dirty_ = left;
    }
    for (HWND root : roots) {
        // The surface is taken outside the backend's lock (the drawing
        // layer takes the window manager's).
        cairo_surface_t* image = ReferenceWindowSurface(root);
        std::lock_guard g(mutex_);
        auto it = windows_.find(root);
        if (it == windows_.end()) {
            if (image)
                cairo_surface_destroy(image);
            continue;
        }
        XWin& rec = it->second;
        RECT area = rec.dirty;
        rec.dirty = RECT{};
        if (!image || !rec.mapped) {
            if (image)
                cairo_surface_destroy(image);
            continue;
        }
        PutPixels(rec, image, area);
        cairo_surface_destroy(image);
    }
    if (!roots.empty())
        XFlush(dpy_);
}

// Sends a part of the window's picture (surface coordinates) as it is: the
// surface's pixels are the server's (24 bits in 32, red in the high byte)
// on the usual true-colour screens; from memory shared with the server when
// the surface lives there. Neither waits for an event (no completion is
// asked for), so the reader never has to hand over events meanwhile.
void X11Backend::PutPixels(XWin& rec, cairo_surface_t* image, RECT area)
{
    cairo_surface_flush(image);
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    RECT bounds{0, 0, width, height};
    RECT shown{rec.origin.x, rec.origin.y, rec.origin.x + (rec.rect.right - rec.rect.left),
               rec.origin.y + (rec.rect.bottom - rec.rect.top)};
    if (!IntersectRect(&area, &area, &bounds) || !IntersectRect(&area, &area, &shown))
        return;
    XImage x{};
    x.width = width;
    x.height = height;
    x.format = ZPixmap;
    x.data = reinterpret_cast<char*>(cairo_image_surface_get_data(image));
    x.byte_order = LSBFirst;
    x.bitmap_unit = 32;
    x.bitmap_bit_order = LSBFirst;
    x.bitmap_pad = 32;
    x.depth = 24;
    x.bytes_per_line = cairo_image_surface_get_stride(image);
    x.bits_per_pixel = 32;
    x.red_mask = 0xFF0000;
    x.green_mask = 0x00FF00;
    x.blue_mask = 0x0000FF;
    XShmSegmentInfo* shared = X11SharedSegmentOf(image);
    x.obdata = reinterpret_cast<char*>(shared);
    if (!XInitImage(&x))
        return;
    unsigned int w = static_cast<unsigned int>(area.right - area.left),
                 h = static_cast<unsigned int>(area.bottom - area.top);
    if (shared)
        XShmPutImage(dpy_, rec.id, rec.gc, &x, area.left, area.top, area.left - rec.origin.x, area.top - rec.origin.y,
                     w, h, False);
    else
        XPutImage(dpy_, rec.id, rec.gc, &x, area.left, area.top, area.left - rec.origin.x, area.top - rec.origin.y, w,
                  h);
    g_pixelsSent += static_cast<unsigned long long>(area.right - area.left) * (area.bottom - area.top);
}

// ---- focus, grab, cursor, keyboard layout -----------------------------------------------------------

void X11Backend::FocusOn(XWin& rec)
{
    rec.focusWanted = false;
    if (windowManager_ && !rec.overrideRedirect) {
        // Asking the window manager lets it raise and frame the window too.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = rec.id;
        e.xclient.message_type = netActive_;
        e.xclient.format = 32;
        // From the application, or, while one of its windows has the
        // keyboard, as the user's own choice: a program that has the focus
        // hands it between its own windows, and focus-stealing prevention
        // must not put its new dialog behind the window it came from.
        e.xclient.data.l[0] = focused_ != 0 ? 2 : 1;
        e.xclient.data.l[1] = static_cast<long>(Stamp());
        XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        XSetInputFocus(dpy_, rec.id, RevertToParent, CurrentTime);
    }
    XFlush(dpy_);
}

void X11Backend::Activated(HWND root)
{
    // The serial of a request sent now: every event the server makes after
    // it has handled the activation carries that serial or a later one,
    // even when the program sends nothing more for a long while (a window
    // left inactive draws nothing); a focus change that comes back then is
    // not taken for an older one.
    XLockDisplay(dpy_);
    g_activatedSerial = NextRequest(dpy_);
    XNoOp(dpy_);
    XUnlockDisplay(dpy_);
    XFlush(dpy_);
    if (!root)
        return;  // the program gave up activation: the X focus is left alone
    std::lock_guard g(mutex_);
    // Only the window activated last waits for the server to show it.
    for (auto& [h, rec] : windows_)
        rec.focusWanted = false;
    auto it = windows_.find(root);
    if (it == windows_.end() || it->second.id == focused_ || !it->second.takesFocus)
        return;
    if (it->second.viewable)
        FocusOn(it->second);
    else
        it->second.focusWanted = true;  // once the server shows it
}

void X11Backend::CaptureChanged(HWND capture)
{
    HWND root = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
    std::lock_guard g(mutex_);
    auto it = root ? windows_.find(root) : windows_.end();
    if (it != windows_.end() && it->second.viewable) {
        // Every click, also outside the program's windows, goes to the
        // capture: a menu or a drop-down list closes on a click elsewhere.
        int status =
            XGrabPointer(dpy_, it->second.id, True,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                         GrabModeAsync, GrabModeAsync, None, CursorFor(cursor_), CurrentTime);
        grabbed_ = status == GrabSuccess;
    } else if (grabbed_) {
        XUngrabPointer(dpy_, CurrentTime);
        grabbed_ = false;
    }
    XFlush(dpy_);
}

Cursor X11Backend::CursorFor(HCURSOR cursor)
{
    if (!cursor)
        return blank_;
    auto it = cursors_.find(cursor);
    if (it != cursors_.end())
        return it->second;
    Cursor c = MakeXCursor(dpy_, cursor);
    if (c != None)
        cursors_[cursor] = c;
    return c;
}

void X11Backend::CursorChanged(HCURSOR cursor)
{
    std::lock_guard g(mutex_);
    cursor_ = cursor;
    Cursor c = CursorFor(cursor);
    if (pointer_)
        XDefineCursor(dpy_, pointer_, c);
    if (grabbed_)
        XChangeActivePointerGrab(
            dpy_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask, c,
            CurrentTime);
    XFlush(dpy_);
}

void X11Backend::PointerMoved(POINT screen)
{
    XWarpPointer(dpy_, None, DefaultRootWindow(dpy_), 0, 0, 0, 0, screen.x, screen.y);
    XFlush(dpy_);
}

void X11Backend::LayoutActivated(HKL layout)
{
    int group = keyboard_.GroupOfLayout(layout);
    if (group >= 0 && group != keyboard_.CurrentGroup())
        keyboard_.LockGroup(group);
}

// ---- clipboard ----------------------------------------------------------------------------------

void X11Backend::ClipboardAnnounce()
{
    clipboard_.Announce(Stamp());
}

bool X11Backend::ClipboardOwnedElsewhere()
{
    return clipboard_.OwnedElsewhere();
}

bool X11Backend::ClipboardFetchText(std::u16string* text)
{
    return clipboard_.FetchText(text, CurrentTime);
}

bool X11Backend::ClipboardHasText()
{
    return clipboard_.HasText(CurrentTime);
}

bool X11Backend::ClipboardFetchTarget(const char* target, std::string* data)
{
    return clipboard_.FetchTarget(target, data, CurrentTime);
}

void X11Backend::PrimaryOffer(const std::u16string& text)
{
    clipboard_.OfferPrimary(text, Stamp());
}

bool X11Backend::PrimaryFetchText(std::u16string* text)
{
    return clipboard_.FetchPrimary(text, CurrentTime);
}

// ---- the reader ---------------------------------------------------------------------------------

// The reader blocks in XNextEvent, which Xlib's thread support lets other
// threads make requests meanwhile; it is woken by an event the program
// sends to its own clipboard window, which the server delivers after every
// event it sent before.
void X11Backend::Wake()
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = clipboard_.window();
    e.xclient.message_type = wakeAtom_;
    e.xclient.format = 32;
    XSendEvent(dpy_, clipboard_.window(), False, NoEventMask, &e);
    XFlush(dpy_);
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
    std::unique_lock lk(syncMutex_);
    syncCv_.wait(lk, [&] { return syncDone_ >= wanted; });
}

void X11Backend::Reader()
{
    while (!stop_) {
        std::vector<Event> events;
        bool woken = false;
        // Blocks for the first event with the display unlocked (other
        // threads go on making requests), then takes whatever else is there.
        auto take = [&](Event& e) {
            if (e.ev.type == ClientMessage && e.ev.xclient.message_type == wakeAtom_) {
                woken = true;
                return;
            }
            if (e.ev.type == MappingNotify) {
                XRefreshKeyboardMapping(&e.ev.xmapping);
                keyboard_.MappingChanged();
                return;
            }
            // A key is read now, under the keymap the event was made with
            // (a program may change it right after).
            if (e.ev.type == KeyPress || e.ev.type == KeyRelease) {
                keyboard_.ReadKey(&e.ev.xkey, &e.vk, &e.text);
                e.group = XkbGroupForCoreState(e.ev.xkey.state);
            }
            events.push_back(std::move(e));
        };
        Event first{};
        XNextEvent(dpy_, &first.ev);
        take(first);
        XLockDisplay(dpy_);
        while (XPending(dpy_)) {
            Event e{};
            XNextEvent(dpy_, &e.ev);
            take(e);
        }
        XUnlockDisplay(dpy_);
        unsigned long answering = 0;
        if (woken) {
            std::lock_guard g(syncMutex_);
            answering = syncWanted_;
        }
        for (size_t i = 0; i < events.size(); ++i)
            Handle(events[i], i + 1 < events.size() ? &events[i + 1].ev : nullptr);
        clipboard_.Expire();
        if (woken) {
            std::lock_guard g(syncMutex_);
            syncDone_ = std::max(syncDone_, answering);
            syncCv_.notify_all();
        }
    }
}

void X11Backend::Handle(const Event& e, const XEvent* next)
{
    const XEvent& ev = e.ev;
    if (clipboard_.Handle(ev))
        return;
    int group = -1;
    if (keyboard_.HandleXkbEvent(ev, &group)) {
        if (group >= 0) {
            HKL layout = keyboard_.LayoutOfGroup(group);
            HWND foreground = GetForegroundWindow();
            if (!foreground ||
                !winsys::PostDisplayTask(foreground, false, [layout] { winsys::DisplayLayoutChanged(layout); }))
                winsys::DisplayLayoutChanged(layout, false);  // no window to tell
        }
        return;
    }
    HWND hWnd = HwndOf(ev.xany.window);
    if (!hWnd || !IsWindow(hWnd))
        return;  // a window destroyed meanwhile: its events are dropped
    switch (ev.type) {
    case Expose: {
        // The picture is kept in the window's surface: what the server lost
        // is shown again from there, without asking the program to paint.
        RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
        {
            std::lock_guard g(mutex_);
            auto it = windows_.find(hWnd);
            if (it == windows_.end())
                break;
            OffsetRect(&r, it->second.origin.x, it->second.origin.y);
            Unite(&it->second.dirty, r);
            dirty_ = true;
        }
        if (ev.xexpose.count == 0)
            winsys::PostDisplayTask(hWnd, false, [] {
                if (X11Backend* backend = g_x11)
                    backend->Present(false);
            });
        break;
    }
    case MapNotify: {
        std::lock_guard g(mutex_);
        auto it = windows_.find(hWnd);
        if (it != windows_.end()) {
            it->second.viewable = true;
            if (it->second.focusWanted)
                FocusOn(it->second);
        }
        break;
    }
    case UnmapNotify: {
        std::lock_guard g(mutex_);
        auto it = windows_.find(hWnd);
        if (it != windows_.end())
            it->second.viewable = false;
        break;
    }
    case ConfigureNotify: HandleConfigure(hWnd, ev); break;
    case FocusIn:
    case FocusOut: HandleFocus(hWnd, ev); break;
    case ClientMessage:
        if (ev.xclient.message_type == wmProtocols_ && static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete_)
            winsys::PostDisplayTask(hWnd, false, [hWnd] {
                // The close box of a window a modal one disables brings
                // that one up instead.
                if (!IsWindow(hWnd))
                    return;
                if (IsWindowEnabled(hWnd))
                    SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                else
                    winsys::ActivateEnabledPopup(hWnd);
            });
        else if (ev.xclient.message_type == pictureRequest_ && !pictureFolder_.empty()) {
            const long number = ev.xclient.data.l[0];
            winsys::PostDisplayTask(hWnd, false, [hWnd, number] {
                if (X11Backend* backend = g_x11; backend && IsWindow(hWnd))
                    backend->SavePicture(hWnd, number);
            });
        }
        break;
    case EnterNotify: {
        lastTime_ = ev.xcrossing.time;
        std::lock_guard g(mutex_);
        pointer_ = ev.xcrossing.window;
        XDefineCursor(dpy_, pointer_, CursorFor(cursor_));
        XFlush(dpy_);
        break;
    }
    case LeaveNotify:
        if (ev.xcrossing.mode != NotifyNormal || ev.xcrossing.detail == NotifyInferior)
            break;
        {
            std::lock_guard g(mutex_);
            if (pointer_ == ev.xcrossing.window)
                pointer_ = 0;
        }
        {
            // Where the pointer went: moves outside the program's windows
            // come to it no more, and hover timers ask GetCursorPos.
            const POINT at{ev.xcrossing.x_root, ev.xcrossing.y_root};
            winsys::PostDisplayTask(hWnd, false, [at] { winsys::MouseLeftDisplay(&at); });
        }
        break;
    case MotionNotify: {
        // Only the last of a run of moves matters.
        if (next && next->type == MotionNotify && next->xany.window == ev.xany.window)
            break;
        POINT pt{ev.xmotion.x_root, ev.xmotion.y_root};
        winsys::PostDisplayTask(TargetFor(hWnd, pt), true, [pt] { InjectMouse(WM_MOUSEMOVE, pt); });
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        lastTime_ = ev.xbutton.time;
        bool down = ev.type == ButtonPress;
        POINT pt{ev.xbutton.x_root, ev.xbutton.y_root};
        UINT message = 0;
        DWORD data = 0;
        switch (ev.xbutton.button) {
        case Button1: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case Button2: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        case Button3: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case Button4:
        case Button5:
            message = down ? WM_MOUSEWHEEL : 0;
            data = static_cast<WORD>(ev.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
            break;
        case 6:  // the wheel tilted left or right
        case 7:
            message = down ? WM_MOUSEHWHEEL : 0;
            data = static_cast<WORD>(ev.xbutton.button == 7 ? WHEEL_DELTA : -WHEEL_DELTA);
            break;
        }
        if (message)
            winsys::PostDisplayTask(
                TargetFor(hWnd, pt), false, [message, pt, data] { InjectMouse(message, pt, data); }, true);
        break;
    }
    case KeyPress:
    case KeyRelease: HandleKey(hWnd, e, next); break;
    }
}

void X11Backend::HandleKey(HWND hWnd, const Event& e, const XEvent* next)
{
    const XKeyEvent& key = e.ev.xkey;
    lastTime_ = key.time;
    // Auto-repeat comes as release and press at the same moment: on
    // Windows it is a run of key-downs.
    if (e.ev.type == KeyRelease && next && next->type == KeyPress && next->xkey.keycode == key.keycode &&
        next->xkey.time == key.time)
        return;
    UINT vk = e.vk;
    if (!vk && !e.text.empty())
        vk = 0xDF;  // a key Windows has no name for (VK_OEM_8) that still types
    if (!vk)
        return;
    bool down = e.ev.type == KeyPress;
    HKL layout = keyboard_.LayoutOfGroup(e.group);
    std::string text = e.text;
    // A key at the window that has the X focus is that window's, even when
    // the program has not yet heard of the focus change (a window manager
    // handed the keyboard to a new dialog before the program activated it).
    bool atFocus = false;
    {
        std::lock_guard g(mutex_);
        atFocus = down && key.window == focused_;
    }
    const unsigned long serial = key.serial;
    winsys::PostDisplayTask(hWnd, false, [hWnd, vk, down, text, layout, atFocus, serial] {
        if (X11Backend* backend = g_x11; backend && atFocus)
            backend->FollowServerFocus(hWnd, serial, true);
        winsys::DisplayLayoutChanged(layout);
        winsys::InjectDisplayKey(vk, down, text);
    });
}

void X11Backend::HandleFocus(HWND hWnd, const XEvent& ev)
{
    const XFocusChangeEvent& f = ev.xfocus;
    if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyInferior || f.detail == NotifyPointer ||
        f.detail == NotifyPointerRoot || f.detail == NotifyDetailNone)
        return;
    if (ev.type == FocusIn) {
        // A focus change the server has already replaced by a later one is
        // passed over, so that activation does not go back and forth.
        Window now = 0;
        int revert = 0;
        XGetInputFocus(dpy_, &now, &revert);
        if (now != f.window)
            return;
        {
            std::lock_guard g(mutex_);
            focused_ = f.window;
        }
        // Keys pressed or released while another program had the keyboard
        // are taken as they are now.
        std::vector<UINT> down;
        bool caps = false;
        keyboard_.KeysDown(&down, &caps);
        const unsigned long serial = f.serial;
        winsys::PostDisplayTask(hWnd, false, [hWnd, down, caps, serial] {
            winsys::ResyncKeyState(down, caps);
            if (X11Backend* backend = g_x11)
                backend->FollowServerFocus(hWnd, serial, false);
        });
        return;
    }
    {
        std::lock_guard g(mutex_);
        if (focused_ == f.window)
            focused_ = 0;
    }
    // The keyboard went to another of the program's windows: its FocusIn
    // moves the activation. Otherwise the program is no longer active.
    Window now = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &now, &revert);
    if (now && HwndOf(now))
        return;
    const unsigned long serial = f.serial;
    winsys::PostDisplayTask(hWnd, false, [serial] {
        winsys::ResyncKeyState({}, (GetKeyState(VK_CAPITAL) & 1) != 0);
        if (serial >= g_activatedSerial && GetActiveWindow())
            SetActiveWindow(nullptr);
    });
}

void X11Backend::FollowServerFocus(HWND hWnd, unsigned long serial, bool forKey)
{
    // The program activated a window of its choice after the server moved
    // the focus (its X focus request follows): that stands.
    if (serial < g_activatedSerial || !IsWindow(hWnd))
        return;
    // A disabled window (the owner of a modal one) is not activated: it
    // would come up over the window that has the input. The window active
    // last among the popups of its first owner (the modal window, or the
    // question that modal window asks) is.
    HWND target = hWnd;
    if (!IsWindowEnabled(hWnd)) {
        HWND first = hWnd;
        for (int guard = 0; guard < 1000; ++guard) {
            HWND owner = GetWindow(first, GW_OWNER);
            if (!owner)
                break;
            first = GetAncestor(owner, GA_ROOT);
        }
        target = GetLastActivePopup(first);
    }
    if (!target || !IsWindowVisible(target) || !IsWindowEnabled(target))
        return;
    HWND active = GetActiveWindow();
    if (forKey && active && active != target && !TakesFocus(GetAncestor(active, GA_ROOT)))
        return;
    if (active != target)
        SetActiveWindow(target);
    else if (target != hWnd)
        Activated(target);  // a window manager gave the keyboard to the disabled owner: ask again
}

bool X11Backend::TakesFocus(HWND root)
{
    std::lock_guard g(mutex_);
    auto it = windows_.find(root);
    return it != windows_.end() && it->second.takesFocus;
}

void X11Backend::HandleConfigure(HWND hWnd, const XEvent& ev)
{
    // Where the X window really is on the screen (a window manager may have
    // put it into a frame of its own).
    int x = ev.xconfigure.x, y = ev.xconfigure.y;
    if (!ev.xconfigure.send_event) {
        Window child;
        XTranslateCoordinates(dpy_, ev.xconfigure.window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    }
    RECT r{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
    bool clientOnly;
    {
        std::lock_guard g(mutex_);
        auto it = windows_.find(hWnd);
        // Events of places the program has moved the window from since are
        // passed over: applying them would move it back, and the events of
        // that move would move it again.
        if (it == windows_.end() || ev.xconfigure.serial < it->second.configureSerial ||
            EqualRect(&it->second.rect, &r))
            return;
        it->second.rect = r;
        clientOnly = it->second.clientOnly;
    }
    // Applied on the window's thread, as any move of the program's own.
    winsys::PostDisplayTask(hWnd, false, [hWnd, r, clientOnly] {
        RECT window{};
        if (!GetWindowRect(hWnd, &window))
            return;
        const RECT client = FramedArea(hWnd);
        RECT target = r;
        if (clientOnly)
            target =
                RECT{r.left - client.left, r.top - client.top, r.right + (window.right - window.left - client.right),
                     r.bottom + (window.bottom - window.top - client.bottom)};
        if (!EqualRect(&target, &window))
            SetWindowPos(hWnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

// ---- the public functions -------------------------------------------------------------------------

BOOL UseX11Display(const char* displayName)
{
    std::lock_guard g(g_openMutex);
    if (g_x11)
        return TRUE;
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
        backend->TopLevelChanged(h, winsys::kChangedAll);
        if (IsWindowVisible(h))
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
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

unsigned long long X11PixelsSent()
{
    return g_pixelsSent;
}

void X11Sync()
{
    if (X11Backend* backend = g_x11) {
        backend->Present(true);
        backend->Sync();
    }
}
