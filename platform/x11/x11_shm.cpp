/*
 * Makes window surfaces whose pixels lie in System V shared memory that the X server has attached.
 * X11UseSharedSurfaces tries one segment, records the display and installs MakeSurface as the
 * window surface allocator; Release gives a segment back when its cairo surface goes. The display
 * and a generation number, guarded by one lock, tell whether a segment belongs to the current
 * connection: each recorded change of display raises the number, so older segments stop matching.
 */
#include "platform/x11/x11_shm.h"

#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <mutex>

namespace {

struct Shared {
    std::mutex lock;
    Display* dpy = nullptr;
    unsigned long generation = 0;  // of the display the segments were attached to
};

// Allocated once and not deleted, so a surface released during program exit still finds a usable
// lock.
Shared& S()
{
    static auto* s = new Shared;
    return *s;
}

struct Segment {
    XShmSegmentInfo info{};
    unsigned long generation = 0;
};

const cairo_user_data_key_t kSegmentKey{};

// A surface's memory goes when the surface does: the server lets go of it
// first (when it is still the display it was given to).
void Release(void* data)
{
    auto* segment = static_cast<Segment*>(data);
    {
        std::lock_guard g(S().lock);
        // A segment of generation 1 is not detached through a display of generation 3; only this
        // process's mapping of it goes.
        if (S().dpy && S().generation == segment->generation) {
            XShmDetach(S().dpy, &segment->info);
            XFlush(S().dpy);
        }
    }
    shmdt(segment->info.shmaddr);
    delete segment;
}

// Xlib passes an error handler no user data, so the result has to travel through a global.
bool g_attachFailed = false;
int NoteAttachError(Display*, XErrorEvent*)
{
    g_attachFailed = true;
    return 0;
}

// Makes a segment of `size` bytes and has the server attach it; false when
// it cannot.
bool Attach(Display* dpy, size_t size, Segment* segment, bool check)
{
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    segment->info.shmid = id;
    segment->info.shmaddr = static_cast<char*>(address);
    segment->info.readOnly = True;
    XErrorHandler previous = nullptr;
    if (check) {
        g_attachFailed = false;
        previous = XSetErrorHandler(NoteAttachError);
    }
    bool attached = XShmAttach(dpy, &segment->info) != 0;
    // A nonzero result above only says the request was sent; a refusal arrives later as an X
    // error. Waiting here catches it while the handler is in place, and lets the server attach
    // before the id is marked for removal.
    XSync(dpy, False);
    if (check) {
        XSetErrorHandler(previous);
        attached = attached && !g_attachFailed;
    }
    // Gone from the system once both sides have let go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached)
        shmdt(address);
    return attached;
}

_cairo_surface* MakeSurface(int width, int height)
{
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    auto* segment = new Segment;
    std::lock_guard g(S().lock);
    // For example, a width of 100 gives a stride of 400 bytes, so 50 rows take 20000.
    if (!S().dpy || !Attach(S().dpy, static_cast<size_t>(stride) * height, segment, false)) {
        delete segment;
        return nullptr;
    }
    segment->generation = S().generation;
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(segment->info.shmaddr),
                                                             CAIRO_FORMAT_RGB24, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kSegmentKey, segment, Release) != CAIRO_STATUS_SUCCESS) {
        // Release is not tied to the surface at this point, so the segment is undone by hand,
        // after the surface that points into it.
        cairo_surface_destroy(s);
        XShmDetach(S().dpy, &segment->info);
        shmdt(segment->info.shmaddr);
        delete segment;
        return nullptr;
    }
    return s;
}

}  // namespace

bool X11UseSharedSurfaces(Display* display)
{
    if (!display) {
        SetWindowSurfaceAllocator(nullptr);
        std::lock_guard g(S().lock);
        S().dpy = nullptr;
        ++S().generation;
        return false;
    }
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(display, &major, &minor, &pixmaps))
        return false;
    // One trial segment tells whether the server can reach the memory.
    Segment trial;
    if (!Attach(display, 4096, &trial, true))
        return false;
    XShmDetach(display, &trial.info);
    shmdt(trial.info.shmaddr);
    {
        std::lock_guard g(S().lock);
        S().dpy = display;
        ++S().generation;
    }
    SetWindowSurfaceAllocator(MakeSurface);
    return true;
}

XShmSegmentInfo* X11SharedSegmentOf(cairo_surface_t* surface)
{
    auto* segment = static_cast<Segment*>(cairo_surface_get_user_data(surface, &kSegmentKey));
    if (!segment)
        return nullptr;
    std::lock_guard g(S().lock);
    // The pointer refers into the surface's own segment, so it must not be used after the surface
    // is gone.
    return S().dpy && segment->generation == S().generation ? &segment->info : nullptr;
}
