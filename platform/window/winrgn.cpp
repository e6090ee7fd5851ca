// Window regions: the shape a window is drawn, hit and shown in.
#include "platform/gdi/region.h"
#include "platform/kernel/winerror.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

using namespace winsys;

namespace winsys {

// Copies the region while the lock is held, so the caller's copy stays usable after SetWindowRgn
// swaps in another. A null `out` just asks whether the window has a shape.
bool WindowShape(HWND hWnd, gdi::Region* out)
{
    std::lock_guard g(Lock());
    const Window* w = FindLocked(hWnd);
    if (!w || !w->shape)
        return false;
    if (out)
        *out = *w->shape;
    return true;
}

}  // namespace winsys

int SetWindowRgn(HWND hWnd, HRGN region, BOOL redraw)
{
    WindowPtr w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Stays null for a null `region`, and storing that null gives the window back its whole
    // rectangle.
    std::shared_ptr<const gdi::Region> shape;
    if (region) {
        gdi::Region r;
        // Failing here returns before DeleteObject, so the handle remains the caller's and the old
        // shape stays.
        if (!gdi::RegionOfHandle(region, &r)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        shape = std::make_shared<const gdi::Region>(std::move(r));
        // The window owns its region from now on.
        DeleteObject(region);
    }
    RECT before{};
    HWND parent = nullptr;
    {
        std::lock_guard g(Lock());
        // Already in the parent's client coordinates, as the parent's RedrawWindow below expects.
        before = w->window;
        parent = w->parent;
        w->shape = std::move(shape);
    }
    // Cached child shapes are compared by layout generation; without this they could keep clipping
    // with the old region.
    LayoutChanged();
    if (redraw && IsWindowVisible(hWnd)) {
        // What the old shape covered is the parent's to paint again.
        if (parent)
            RedrawWindow(parent, &before, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    if (auto* backend = CurrentDisplayBackend(); backend && !parent)
        backend->TopLevelChanged(hWnd, kChangedShape);
    return 1;
}

int GetWindowRgn(HWND hWnd, HRGN region)
{
    gdi::Region shape;
    // The shape is fetched first, so a window without one leaves `region` untouched.
    if (!WindowShape(hWnd, &shape) || !gdi::SetRegionOfHandle(region, shape))
        return ERROR;
    return shape.Kind();
}

int GetWindowRgnBox(HWND hWnd, RECT* box)
{
    gdi::Region shape;
    if (!box || !WindowShape(hWnd, &shape))
        return ERROR;
    *box = shape.Box();
    return shape.Kind();
}
