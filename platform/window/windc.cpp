// Window DCs: every top-level window has one image surface covering the
// whole window; a window's DC draws into its top-level window's surface at
// the window's (or its client area's) place, limited to the window's
// visible region. The drawing layer gets the surface and the region through
// its drawable seam (platform/gdi/drawable.h) and knows nothing of windows.
#include "platform/gdi/drawable.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

using namespace winsys;

namespace {

std::mutex& SurfaceLock()
{
    static std::mutex m;
    return m;
}

std::map<HWND, cairo_surface_t*>& Surfaces()
{
    static std::map<HWND, cairo_surface_t*> s;
    return s;
}

std::atomic<WindowSurfaceAllocator> g_allocator{nullptr};

// The surface of a top-level window at its current size; a resized window
// gets a new surface holding the old picture in its top-left corner.
cairo_surface_t* SurfaceFor(HWND root, int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    std::lock_guard<std::mutex> g(SurfaceLock());
    cairo_surface_t*& s = Surfaces()[root];
    if (s && cairo_image_surface_get_width(s) == width && cairo_image_surface_get_height(s) == height)
        return s;
    cairo_surface_t* fresh = nullptr;
    if (WindowSurfaceAllocator allocate = g_allocator)
        fresh = allocate(width, height);
    if (!fresh)
        fresh = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (s) {
        cairo_t* cr = cairo_create(fresh);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    s = fresh;
    return s;
}

// The top-level window of a window and that window's size.
bool RootOf(HWND hWnd, HWND* root, int* width, int* height)
{
    RECT window{};
    if (!GetWindowSurfaceGeometry(hWnd, root, nullptr, nullptr) ||
        !GetWindowSurfaceGeometry(*root, nullptr, nullptr, &window))
        return false;
    *width = window.right - window.left;
    *height = window.bottom - window.top;
    return true;
}

}  // namespace

HDC winsys::MakeWindowDC(HWND hWnd, bool client, const gdi::Region* clip)
{
    if (!hWnd)
        return CreateScreenDC();
    HWND root = nullptr;
    RECT clientRect{}, windowRect{}, rootWindow{};
    if (!GetWindowSurfaceGeometry(hWnd, &root, &clientRect, &windowRect))
        return nullptr;
    if (!GetWindowSurfaceGeometry(root, nullptr, nullptr, &rootWindow))
        return nullptr;
    cairo_surface_t* s = SurfaceFor(root, rootWindow.right - rootWindow.left, rootWindow.bottom - rootWindow.top);
    const RECT& area = client ? clientRect : windowRect;
    gdi::Region visible = VisibleRegion(hWnd, client);
    visible.Offset(-area.left, -area.top);
    if (clip)
        visible = gdi::Region::Combine(visible, *clip, RGN_AND);
    return gdi::CreateDrawableDC(s, POINT{area.left, area.top}, visible);
}

HDC GetDC(HWND hWnd)
{
    if (hWnd && !Find(hWnd))
        return nullptr;
    return MakeWindowDC(hWnd, true, nullptr);
}

HDC GetWindowDC(HWND hWnd)
{
    if (hWnd && !Find(hWnd))
        return nullptr;
    return MakeWindowDC(hWnd, false, nullptr);
}

int ReleaseDC(HWND hWnd, HDC hdc)
{
    if (!hdc)
        return 0;
    // The part of the top-level window's surface the DC could draw on goes
    // to the display.
    const RECT drawn = gdi::DrawableBoxOnSurface(hdc);
    const int released = DeleteDC(hdc) ? 1 : 0;
    if (auto* backend = CurrentDisplayBackend(); backend && hWnd && !IsRectEmpty(&drawn))
        backend->WindowDrawn(hWnd, drawn);
    return released;
}

_cairo_surface* GetWindowSurface(HWND hWnd)
{
    HWND root = nullptr;
    int width = 0, height = 0;
    return RootOf(hWnd, &root, &width, &height) ? SurfaceFor(root, width, height) : nullptr;
}

void SetWindowSurfaceAllocator(WindowSurfaceAllocator allocate)
{
    g_allocator = allocate;
}

_cairo_surface* ReferenceWindowSurface(HWND hWnd)
{
    HWND root = nullptr;
    int width = 0, height = 0;
    if (!RootOf(hWnd, &root, &width, &height))
        return nullptr;
    std::lock_guard<std::mutex> g(SurfaceLock());
    auto it = Surfaces().find(root);
    return it == Surfaces().end() ? nullptr : cairo_surface_reference(it->second);
}

void ReleaseWindowSurface(HWND root)
{
    std::lock_guard<std::mutex> g(SurfaceLock());
    auto it = Surfaces().find(root);
    if (it == Surfaces().end())
        return;
    cairo_surface_destroy(it->second);
    Surfaces().erase(it);
}

BOOL WriteWindowToPng(HWND hWnd, const char* path)
{
    cairo_surface_t* s = GetWindowSurface(hWnd);
    if (!s || !path)
        return FALSE;
    cairo_surface_flush(s);
    return cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
}
