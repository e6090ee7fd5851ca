// Device contexts: creation, selected objects, attributes, the coordinate
// mapping, SaveDC/RestoreDC, GetDeviceCaps and the line and shape
// primitives.
#include "platform/gdi/drawable.h"
#include "platform/gdi/gdiobj.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace gdi {

namespace {

// This lock guards only the handle map. DC fields are read and written without it, so two threads
// must not work on one DC at the same time. The static sits inside the function so that it exists
// on first use, whatever the order of static initialisation.
std::mutex& DCLock()
{
    static std::mutex m;
    return m;
}

// Live device contexts by handle value.
std::unordered_map<uintptr_t, DC*>& DCs()
{
    static std::unordered_map<uintptr_t, DC*> s;
    return s;
}

// Round-to-nearest integer division, halves away from zero.
LONG RoundDiv(int64_t num, int64_t den)
{
    // A zero divisor yields 0 instead of a trap. Otherwise the sign is moved to the numerator and
    // half the divisor is added to the magnitude: 7/2 becomes (7+1)/2 = 4, and -7/2 becomes
    // -((7+1)/2) = -4. Plain integer division would truncate both toward zero, to 3 and -3.
    if (den == 0)
        return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return static_cast<LONG>(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

Bitmap* DefaultBitmap()
{
    // Built once and kept for the life of the process, since release() gives up the owning
    // pointer. The stock flag keeps it out of the selection counts, so any number of memory DCs
    // can hold it at once. SelectObject can hand back its handle when the first real bitmap goes
    // in.
    static Bitmap* b = [] {
        Bitmap* bm = NewBitmap(1, 1, 1).release();
        bm->stock = true;
        Register(bm);
        return bm;
    }();
    return b;
}

cairo_surface_t* ScreenSurface()
{
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    return s;
}

}  // namespace

namespace {
// Bumped whenever a DC is deleted.
std::atomic<uint64_t> g_dcGeneration{1};
}  // namespace

DC* DCFrom(HDC h)
{
    if (!h)
        return nullptr;
    // Drawing asks for the same DC call after call: the last one checked is
    // kept per thread until a DC is deleted.
    thread_local HDC lastHandle = nullptr;
    thread_local uint64_t lastGeneration = 0;
    thread_local DC* lastDC = nullptr;
    // The generation is read before the map lookup. If another thread deletes a DC in between, the
    // entry cached below carries the older number and the next call looks the handle up again.
    // Reading it after the lookup could pair a deleted DC with the current generation.
    uint64_t generation = g_dcGeneration.load(std::memory_order_acquire);
    if (h == lastHandle && generation == lastGeneration)
        return lastDC;
    std::lock_guard<std::mutex> g(DCLock());
    const auto found = DCs().find(reinterpret_cast<uintptr_t>(h));
    // A failed lookup leaves the cached entry alone, so one bad handle does not cost the next call
    // its shortcut.
    if (found == DCs().end())
        return nullptr;
    lastHandle = h;
    lastGeneration = generation;
    lastDC = found->second;
    return lastDC;
}

// The order decides where drawing goes: a surface given from outside, then the selected bitmap,
// then the shared 1x1 surface. A screen DC has neither of the first two, so whatever it draws is
// confined to that single pixel.
cairo_surface_t* DC::Surface() const
{
    if (external)
        return external;
    if (bitmap)
        return bitmap->surface;
    return ScreenSurface();
}

Region DC::Limits() const
{
    // Device coordinates count from the DC's origin, not from the surface's corner. With a surface
    // 100 pixels wide and origin.x 10, the valid x range is -10 up to but excluding 90. The
    // visible region is intersected as it stands, so it must use the same origin-relative
    // coordinates.
    cairo_surface_t* s = Surface();
    Region g = Region::FromRect(-origin.x, -origin.y, cairo_image_surface_get_width(s) - origin.x,
                                cairo_image_surface_get_height(s) - origin.y);
    return visible ? Region::Combine(*visible, g, RGN_AND) : g;
}

const Region& DC::Drawable() const
{
    // The region is computed on demand and kept, because every pixel, line and fill asks for it.
    // Anything that changes the surface, its size, the visible region or the clip must therefore
    // invalidate it, or drawing goes on with the old bounds.
    if (!drawableValid) {
        drawable = Limits();
        if (st.clip)
            drawable = Region::Combine(drawable, *st.clip, RGN_AND);
        drawableValid = true;
    }
    return drawable;
}

bool DC::HasWorld() const
{
    const XFORM& f = st.xform;
    return f.eM11 != 1 || f.eM12 != 0 || f.eM21 != 0 || f.eM22 != 1 || f.eDx != 0 || f.eDy != 0;
}

POINT DC::TurnOffset(int dx, int dy) const
{
    // Turns a distance rather than a point, so the translation part is left out. With eM12 = 1,
    // eM21 = -1 and zeros on the diagonal, (3, 0) becomes (0, 3). The casts lose nothing because
    // SetWorldTransform and ModifyWorldTransform admit only entries of 0 and +-1.
    const XFORM& f = st.xform;
    return POINT{static_cast<LONG>(f.eM11 * dx + f.eM21 * dy), static_cast<LONG>(f.eM12 * dx + f.eM22 * dy)};
}

POINT DC::ToDevice(int x, int y) const
{
    // The world transform comes first and is rounded to whole units, then the window-to-viewport
    // mapping is applied. With a window extent of 100 and viewport extents of 96 and -96, the
    // point (50, 50) lands on (48, -48) when both origins are 0. The product is formed in 64 bits
    // so that large coordinates do not overflow before the division.
    if (HasWorld()) {
        const XFORM& f = st.xform;
        const double wx = f.eM11 * static_cast<double>(x) + f.eM21 * static_cast<double>(y) + f.eDx;
        const double wy = f.eM12 * static_cast<double>(x) + f.eM22 * static_cast<double>(y) + f.eDy;
        x = static_cast<int>(std::lround(wx));
        y = static_cast<int>(std::lround(wy));
    }
    return POINT{
        RoundDiv(static_cast<int64_t>(x - st.windowOrg.x) * st.viewportExt.cx, st.windowExt.cx) + st.viewportOrg.x,
        RoundDiv(static_cast<int64_t>(y - st.windowOrg.y) * st.viewportExt.cy, st.windowExt.cy) + st.viewportOrg.y};
}

POINT DC::ToLogical(int x, int y) const
{
    // Undoes ToDevice in reverse order: viewport and window first, the world transform last. Both
    // directions round, so a round trip is exact only where one logical unit covers at least one
    // pixel.
    POINT p{RoundDiv(static_cast<int64_t>(x - st.viewportOrg.x) * st.windowExt.cx, st.viewportExt.cx) + st.windowOrg.x,
            RoundDiv(static_cast<int64_t>(y - st.viewportOrg.y) * st.windowExt.cy, st.viewportExt.cy) + st.windowOrg.y};
    if (HasWorld()) {
        // The linear part is its own transpose's inverse (entries 0, +-1).
        const XFORM& f = st.xform;
        const double rx = p.x - f.eDx, ry = p.y - f.eDy;
        p = POINT{static_cast<LONG>(std::lround(f.eM11 * rx + f.eM12 * ry)),
                  static_cast<LONG>(std::lround(f.eM21 * rx + f.eM22 * ry))};
    }
    return p;
}

double DC::ScaleX() const
{
    // Gives device pixels per logical unit as a magnitude, used for pen widths and corner sizes.
    // Mirroring is dropped by the absolute value, and the world transform can be left out because
    // its permitted entries do not change lengths. SizeOp refuses zero extents, which keeps the
    // divisor non-zero.
    return std::fabs(static_cast<double>(st.viewportExt.cx) / st.windowExt.cx);
}
double DC::ScaleY() const
{
    return std::fabs(static_cast<double>(st.viewportExt.cy) / st.windowExt.cy);
}

RECT DC::ToDeviceRect(int l, int t, int r, int b) const
{
    // Two opposite corners are enough because the permitted world transforms keep rectangles
    // upright. They are sorted afterwards since a mapping may flip an axis: a top of 0 and a
    // bottom of 100 under a viewport extent of -96 per 100 units map to 0 and -96, which become
    // top -96 and bottom 0.
    POINT a = ToDevice(l, t), c = ToDevice(r, b);
    return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

void DC::Select(Object*& slot, Object* object)
{
    // Selecting the object already in the slot must not touch its count. Otherwise the new object
    // is counted and stored before the old one is released, so the slot never points at an object
    // that Deselect has freed. Stock objects are not counted.
    if (slot == object)
        return;
    if (object && !object->stock)
        ++object->selected;
    Object* old = slot;
    slot = object;
    Deselect(old);
}

cairo_t* CairoFor(DC* dc, cairo_surface_t* target)
{
    // The caller owns the returned context and must destroy it. After the translation, paths are
    // given in the DC's device coordinates, with the origin already accounted for. An explicit
    // target must therefore be laid out like the DC's own surface.
    cairo_t* cr = cairo_create(target ? target : dc->Surface());
    cairo_translate(cr, dc->origin.x, dc->origin.y);
    // The rectangles are gathered into one path and clipped once, which gives their union;
    // clipping one by one would intersect them. An empty region leaves an empty path, and cairo
    // then clips everything away.
    for (const RECT& r : dc->Drawable().rects)
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    return cr;
}

Brush* CurrentBrush(DC* dc)
{
    return dc->st.brush;
}
Pen* CurrentPen(DC* dc)
{
    return dc->st.pen;
}

COLORREF PenColor(DC* dc, const Pen* pen)
{
    // A pen marked dcPen has no fixed colour. It takes the DC's current one at drawing time, so
    // SetDCPenColor takes effect without selecting the pen again.
    return pen->dcPen ? dc->st.dcPenColor : pen->log.lopnColor;
}

}  // namespace gdi

using namespace gdi;

namespace {

DC* NewDC()
{
    auto* dc = new DC;
    // The starting objects are stock ones, so no selection counts need raising here. Together with
    // SelectObject, which stores only objects it has found, this keeps the three slots filled.
    dc->st.pen = static_cast<Pen*>(Lookup(GetStockObject(BLACK_PEN)));
    dc->st.brush = static_cast<Brush*>(Lookup(GetStockObject(WHITE_BRUSH)));
    dc->st.font = static_cast<Font*>(Lookup(GetStockObject(SYSTEM_FONT)));
    const uintptr_t value = NewHandleValue();
    dc->handle = reinterpret_cast<HDC>(value);
    std::lock_guard<std::mutex> g(DCLock());
    // The DC is findable from here on, but its kind is not set yet. The creating functions fill in
    // the screen, memory or surface fields before they give the handle to their caller.
    DCs()[value] = dc;
    return dc;
}

HDC Handle(DC* dc)
{
    return dc->handle;
}

void ReleaseState(DCState& st)
{
    // Gives up one hold on each of the three objects, matching what HoldState or Select took. The
    // selected bitmap is not part of DCState, so it is released separately in DeleteDC and is
    // unaffected by SaveDC and RestoreDC.
    Deselect(st.pen);
    Deselect(st.brush);
    Deselect(st.font);
}

void HoldState(DCState& st)
{
    // A copied state is a second user of the same objects. Without its own hold, selecting another
    // pen and deleting the old one could free a pen that a saved state still points to.
    for (Object* o : {static_cast<Object*>(st.pen), static_cast<Object*>(st.brush), static_cast<Object*>(st.font)})
        if (o && !o->stock)
            ++o->selected;
}

}  // namespace

HDC CreateScreenDC()
{
    DC* dc = NewDC();
    dc->screen = true;
    return Handle(dc);
}

HDC CreateCompatibleDC(HDC)
{
    // The argument is unnamed and ignored: resolution, attributes and mapping start from the
    // defaults instead of being copied from the given DC. The placeholder bitmap stays until a
    // real one is selected.
    DC* dc = NewDC();
    dc->memory = true;
    dc->bitmap = DefaultBitmap();
    return Handle(dc);
}

HDC CreateSurfaceDC(_cairo_surface* surface, int originX, int originY, const RECT* visible)
{
    // Only image surfaces are accepted because the limits are taken from the image's width and
    // height, and pixels are reached directly in memory.
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    DC* dc = NewDC();
    // The DC takes its own reference, dropped in DeleteDC, so the caller may release the surface
    // while the DC still uses it.
    dc->external = cairo_surface_reference(surface);
    dc->origin = POINT{originX, originY};
    if (visible)
        dc->visible = Region::FromRect(*visible);
    return Handle(dc);
}

_cairo_surface* GetDCSurface(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    // The pointer is lent without an added reference. A caller that keeps it beyond the DC, or
    // beyond a call to SetDCSurface, must take one itself.
    return dc ? dc->Surface() : nullptr;
}

BOOL SetDCSurface(HDC hdc, _cairo_surface* surface)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !dc->external || !surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return FALSE;
    // The new surface is referenced before the old one is released. When both are the same surface
    // and the DC holds the last reference, the opposite order would destroy it before it is stored
    // again.
    cairo_surface_reference(surface);
    cairo_surface_destroy(dc->external);
    dc->external = surface;
    // The new surface may have another size, and the cached drawable region was cut to the old
    // one.
    dc->ClipChanged();
    return TRUE;
}

BOOL DeleteDC(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    // The hook runs while the handle still resolves, so it can query the DC it is told about. The
    // field is cleared before the call so that the hook is not started a second time.
    if (DCDeleteHook hook = dc->onDelete) {
        dc->onDelete = nullptr;
        hook(hdc);
    }
    {
        std::lock_guard<std::mutex> g(DCLock());
        DCs().erase(reinterpret_cast<uintptr_t>(dc->handle));
        // Threads keep their last DC pointer outside the map, so erasing the entry alone would let
        // them go on using freed memory. The new generation makes every such cached entry miss on
        // its next use.
        g_dcGeneration.fetch_add(1, std::memory_order_release);
    }
    // Each saved state holds its objects separately, so states that were never restored have to be
    // released as well as the current one.
    for (DCState& s : dc->saved)
        ReleaseState(s);
    ReleaseState(dc->st);
    if (dc->bitmap) {
        Bitmap* b = dc->bitmap;
        dc->bitmap = nullptr;
        Deselect(b);
    }
    if (dc->external)
        cairo_surface_destroy(dc->external);
    if (dc->textLayer)
        cairo_surface_destroy(dc->textLayer);
    delete dc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle)
{
    DC* dc = DCFrom(hdc);
    Object* o = Lookup(handle);
    // An object whose deletion is pending cannot be selected again; it lives on only until its
    // present users let go of it.
    if (!dc || !o || o->pendingDelete)
        return nullptr;
    // The previous object's handle is taken before the selection, which
    // may free an object deleted while it was selected.
    HGDIOBJ old = nullptr;
    switch (o->type) {
    case OBJ_PEN: {
        old = HandleOf(dc->st.pen);
        // Select takes a reference to a base-class pointer, and the field is a derived pointer
        // that cannot bind to it. The value therefore goes through a local slot and is cast back
        // afterwards. The brush, font and bitmap cases do the same.
        Object* slot = dc->st.pen;
        dc->Select(slot, o);
        dc->st.pen = static_cast<Pen*>(slot);
        break;
    }
    case OBJ_BRUSH: {
        old = HandleOf(dc->st.brush);
        Object* slot = dc->st.brush;
        dc->Select(slot, o);
        dc->st.brush = static_cast<Brush*>(slot);
        break;
    }
    case OBJ_FONT: {
        old = HandleOf(dc->st.font);
        Object* slot = dc->st.font;
        dc->Select(slot, o);
        dc->st.font = static_cast<Font*>(slot);
        break;
    }
    case OBJ_BITMAP: {
        auto* b = static_cast<Bitmap*>(o);
        // Only memory DCs hold bitmaps, and a bitmap is in one DC at a time.
        if (!dc->memory)
            return nullptr;
        if (b == dc->bitmap)
            return handle;
        // A non-zero count means another DC holds the bitmap, as the case of this DC was handled
        // just above. Stock bitmaps are exempt, so the default one can be put back while other DCs
        // hold it.
        if (!b->stock && b->selected > 0)
            return nullptr;
        old = HandleOf(dc->bitmap);
        Object* slot = dc->bitmap;
        dc->Select(slot, o);
        dc->bitmap = b;
        // The drawing area follows the bitmap's size, so the cached region must not survive the
        // change.
        dc->ClipChanged();
        break;
    }
    case OBJ_REGION: {
        // A region is copied into the clip rather than held in a slot, so there is no previous
        // handle to return. The result is SelectClipRgn's region kind cast to a handle, and
        // callers must not treat it as an object.
        int kind = SelectClipRgn(hdc, static_cast<HRGN>(handle));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    default: return nullptr;
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return HandleOf(dc->st.pen);
    case OBJ_BRUSH: return HandleOf(dc->st.brush);
    case OBJ_FONT: return HandleOf(dc->st.font);
    case OBJ_BITMAP: return HandleOf(dc->bitmap);
    default: return nullptr;
    }
}

int SaveDC(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return 0;
    // The copy takes in everything in DCState: objects, colours, modes, mapping and position. The
    // returned level is the new depth, so the first save gives 1, and 0 is free to mean failure.
    dc->saved.push_back(dc->st);
    HoldState(dc->saved.back());
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    // Positive levels are absolute and negative ones count back from the newest. With three saved
    // states, -1 gives 3, -3 gives 1, and -4 gives 0, which is refused.
    int depth = static_cast<int>(dc->saved.size());
    if (level < 0)
        level = depth + 1 + level;  // -1 is the last saved state
    if (level <= 0 || level > depth)
        return FALSE;
    // States above the wanted level are discarded, not restored: going to level 1 from a depth of
    // 3 drops states 3 and 2. Their holds are released on the way out.
    while (static_cast<int>(dc->saved.size()) > level) {
        ReleaseState(dc->saved.back());
        dc->saved.pop_back();
    }
    // The current holds are released before the state is overwritten, while the pointers are still
    // known. Objects shared with the saved state survive because that state has its own hold.
    // HoldState must not be called after the copy, or the objects would be counted twice.
    ReleaseState(dc->st);
    dc->st = dc->saved.back();  // the saved state's hold moves to the DC
    dc->saved.pop_back();
    dc->ClipChanged();
    return TRUE;
}

BOOL SetDCResolution(HDC hdc, int dpiX, int dpiY)
{
    DC* dc = DCFrom(hdc);
    // Both values must be positive because GetDeviceCaps divides by them. Extents that SetMapMode
    // has already worked out from the old resolution stay as they are until the mode is set again.
    if (!dc || dpiX <= 0 || dpiY <= 0)
        return FALSE;
    dc->dpiX = dpiX;
    dc->dpiY = dpiY;
    return TRUE;
}

BOOL SetDCPrinterGeometry(HDC hdc, int physicalWidth, int physicalHeight, int offsetX, int offsetY)
{
    DC* dc = DCFrom(hdc);
    if (!dc || physicalWidth <= 0 || physicalHeight <= 0 || offsetX < 0 || offsetY < 0)
        return FALSE;
    // From here on GetDeviceCaps answers from the sheet size and the unprintable offset instead of
    // the screen. Nothing in this call touches the surface or the mapping.
    dc->printer = true;
    dc->physical = SIZE{physicalWidth, physicalHeight};
    dc->physicalOffset = POINT{offsetX, offsetY};
    return TRUE;
}

BOOL SetDCTextLayer(HDC hdc, _cairo_surface* layer)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    // Referencing before releasing keeps a layer alive when the same one is set again. A null
    // layer just removes the present one.
    if (layer)
        cairo_surface_reference(layer);
    if (dc->textLayer)
        cairo_surface_destroy(dc->textLayer);
    dc->textLayer = layer;
    return TRUE;
}

BOOL SetDCDeleteHook(HDC hdc, DCDeleteHook hook)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    dc->onDelete = hook;
    return TRUE;
}

int SetGraphicsMode(HDC hdc, int mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
        return 0;
    // Back to the compatible mode only with an identity transform.
    if (mode == GM_COMPATIBLE && dc->HasWorld())
        return 0;
    std::swap(dc->st.graphicsMode, mode);
    return mode;
}

int GetGraphicsMode(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    return dc ? dc->st.graphicsMode : 0;
}

namespace {

bool UnitEntry(float v)
{
    return v == 0 || v == 1 || v == -1;
}

// A linear part of entries 0 and +-1 with one non-zero entry per row and
// column: turns by multiples of 90 degrees and mirrors.
bool KeepsRectanglesUpright(const XFORM& f)
{
    // Other code depends on this restriction: ToDeviceRect maps only two corners, ToLogical
    // inverts the matrix by transposing it, and TurnOffset casts without rounding. Admitting
    // scaling or free rotation here would mean changing all three.
    if (!UnitEntry(f.eM11) || !UnitEntry(f.eM12) || !UnitEntry(f.eM21) || !UnitEntry(f.eM22))
        return false;
    const bool straight = f.eM11 != 0 && f.eM22 != 0 && f.eM12 == 0 && f.eM21 == 0;
    const bool turned = f.eM11 == 0 && f.eM22 == 0 && f.eM12 != 0 && f.eM21 != 0;
    return straight || turned;
}

// a then b.
XFORM Combine(const XFORM& a, const XFORM& b)
{
    // Points are row vectors, so the product a*b applies a first. If a moves by (10, 0) and b is a
    // quarter turn with eM12 = 1 and eM21 = -1, the combined offset is (0, 10): the move itself
    // gets turned. Swapping the arguments would leave it at (10, 0).
    return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
                 a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
                 a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

}  // namespace

BOOL SetWorldTransform(HDC hdc, const XFORM* xform)
{
    DC* dc = DCFrom(hdc);
    // The transform can change only in the advanced mode. SetGraphicsMode in turn refuses to leave
    // that mode while a transform is set, so a compatible-mode DC keeps the identity.
    if (!dc || !xform || dc->st.graphicsMode != GM_ADVANCED || !KeepsRectanglesUpright(*xform))
        return FALSE;
    dc->st.xform = *xform;
    return TRUE;
}

BOOL GetWorldTransform(HDC hdc, XFORM* xform)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !xform)
        return FALSE;
    *xform = dc->st.xform;
    return TRUE;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc || dc->st.graphicsMode != GM_ADVANCED)
        return FALSE;
    // The result is built aside and stored only after the check, so a refused call leaves the
    // current transform untouched. A left multiply applies the new transform before the existing
    // one, a right multiply after it. MWT_IDENTITY ignores the argument, which may then be null.
    XFORM next{1, 0, 0, 1, 0, 0};
    switch (mode) {
    case MWT_IDENTITY: break;
    case MWT_LEFTMULTIPLY:
        if (!xform)
            return FALSE;
        next = Combine(*xform, dc->st.xform);
        break;
    case MWT_RIGHTMULTIPLY:
        if (!xform)
            return FALSE;
        next = Combine(dc->st.xform, *xform);
        break;
    default: return FALSE;
    }
    if (!KeepsRectanglesUpright(next))
        return FALSE;
    dc->st.xform = next;
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return 0;
    if (dc->printer) {
        const int w = dc->physical.cx, h = dc->physical.cy;
        const int ox = dc->physicalOffset.x, oy = dc->physicalOffset.y;
        switch (index) {
        case TECHNOLOGY: return DT_RASPRINTER;
        // The offset is taken off both sides, treating the margins as symmetric. Sizes in
        // millimetres are pixels times 25.4 over the resolution, kept in integers: 4760 printable
        // pixels at 600 dpi give 4760 * 254 / 6000 = 201.
        case HORZRES: return w - 2 * ox;
        case VERTRES: return h - 2 * oy;
        case HORZSIZE: return (w - 2 * ox) * 254 / (dc->dpiX * 10);
        case VERTSIZE: return (h - 2 * oy) * 254 / (dc->dpiY * 10);
        case PHYSICALWIDTH: return w;
        case PHYSICALHEIGHT: return h;
        case PHYSICALOFFSETX: return ox;
        case PHYSICALOFFSETY: return oy;
        case DESKTOPHORZRES:
        case DESKTOPVERTRES:
        case VREFRESH: return 0;
        // Capabilities that do not depend on the sheet, such as LOGPIXELSX or BITSPIXEL, fall
        // through to the common switch below.
        default: break;
        }
    }
    // The screen's size is the one the display set.
    const SIZE screen = gdi::ScreenSize();
    const int screenWidth = screen.cx, screenHeight = screen.cy;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return screenWidth * 254 / (dc->dpiX * 10);
    case VERTSIZE: return screenHeight * 254 / (dc->dpiY * 10);
    case HORZRES:
    case DESKTOPHORZRES: return screenWidth;
    case VERTRES:
    case DESKTOPVERTRES: return screenHeight;
    case BITSPIXEL: return dc->memory && dc->bitmap && dc->bitmap->bpp == 1 ? 1 : 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return dc->dpiX;
    case LOGPIXELSY: return dc->dpiY;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return 0x7f;
    default: return 0;
    }
}

// --- Attributes ------------------------------------------------------------

#define DC_ATTR(Type, SetName, GetName, field, fail)                                                                   \
    Type SetName(HDC hdc, Type value)                                                                                  \
    {                                                                                                                  \
        DC* dc = DCFrom(hdc);                                                                                          \
        if (!dc)                                                                                                       \
            return fail;                                                                                               \
        Type old = static_cast<Type>(dc->st.field);                                                                    \
        dc->st.field = value;                                                                                          \
        return old;                                                                                                    \
    }                                                                                                                  \
    Type GetName(HDC hdc)                                                                                              \
    {                                                                                                                  \
        DC* dc = DCFrom(hdc);                                                                                          \
        return dc ? static_cast<Type>(dc->st.field) : fail;                                                            \
    }

// Each line below generates a setter and a getter over one DCState field. The setter stores any
// value unchecked and returns the previous one; the last argument is what both return for an
// invalid handle. Attributes with a restricted range are written out by hand further down.
DC_ATTR(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID)
DC_ATTR(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID)
DC_ATTR(UINT, SetTextAlign, GetTextAlign, textAlign, GDI_ERROR)
DC_ATTR(int, SetStretchBltMode, GetStretchBltMode, stretchMode, 0)
#undef DC_ATTR

int SetBkMode(HDC hdc, int mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // After the swap the parameter holds the previous mode, which is the return value. The setters
    // below use the same device, and their 0 for failure cannot be mistaken for a valid mode.
    std::swap(dc->st.bkMode, mode);
    return mode;
}
int GetBkMode(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int rop2)
{
    DC* dc = DCFrom(hdc);
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    std::swap(dc->st.rop2, rop2);
    return rop2;
}
int GetROP2(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    return dc ? dc->st.rop2 : 0;
}
int SetPolyFillMode(HDC hdc, int mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING))
        return 0;
    std::swap(dc->st.polyFill, mode);
    return mode;
}
int GetPolyFillMode(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    return dc ? dc->st.polyFill : 0;
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF c)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return CLR_INVALID;
    std::swap(dc->st.dcBrushColor, c);
    return c;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return CLR_INVALID;
    std::swap(dc->st.dcPenColor, c);
    return c;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.brushOrg;
    dc->st.brushOrg = POINT{x, y};
    return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* org)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !org)
        return FALSE;
    *org = dc->st.brushOrg;
    return TRUE;
}

// --- Mapping -----------------------------------------------------------------

namespace {

// Keeps an isotropic mapping's units equal on both axes by shrinking the
// viewport extent along one of them.
void FixIsotropic(DCState& st)
{
    if (st.mapMode != MM_ISOTROPIC)
        return;
    // The axis with more pixels per unit is cut down to the other and keeps its sign. A window of
    // 100x100 with a viewport of 200x-100 has scales 2 and 1, so the viewport becomes 100x-100.
    // The extent cut off is not remembered, so the window extent should be set before the viewport
    // extent.
    double xs = std::fabs(static_cast<double>(st.viewportExt.cx) / st.windowExt.cx);
    double ys = std::fabs(static_cast<double>(st.viewportExt.cy) / st.windowExt.cy);
    if (xs < ys) {
        LONG v = static_cast<LONG>(std::lround(std::fabs(static_cast<double>(st.windowExt.cy)) * xs));
        st.viewportExt.cy = st.viewportExt.cy < 0 ? -v : v;
    } else if (ys < xs) {
        LONG v = static_cast<LONG>(std::lround(std::fabs(static_cast<double>(st.windowExt.cx)) * ys));
        st.viewportExt.cx = st.viewportExt.cx < 0 ? -v : v;
    }
}

}  // namespace

int SetMapMode(HDC hdc, int mode)
{
    DC* dc = DCFrom(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int old = dc->st.mapMode;
    DCState& st = dc->st;
    st.mapMode = mode;
    // Fixed modes: logical units per inch against the device's pixels per inch.
    LONG perInch = 0;
    switch (mode) {
    case MM_TEXT:
        // Extents of 1:1 make one logical unit one pixel. The window and viewport origins are not
        // reset here or in any other mode.
        st.windowExt = SIZE{1, 1};
        st.viewportExt = SIZE{1, 1};
        break;
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // Switching from another mode keeps its current extents.
        FixIsotropic(st);
        break;
    }
    if (perInch) {
        st.windowExt = SIZE{perInch, perInch};
        // The negative y extent makes logical y grow upwards in the fixed modes. In MM_LOMETRIC at
        // 96 dpi, 100 units (one centimetre) give 100 * 96 / 254, about 38 pixels.
        st.viewportExt = SIZE{dc->dpiX, -dc->dpiY};
    }
    return old;
}

int GetMapMode(HDC hdc)
{
    DC* dc = DCFrom(hdc);
    return dc ? dc->st.mapMode : 0;
}

namespace {

template <class F>
BOOL PointOp(HDC hdc, POINT* old, F f, POINT DCState::*field)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    // The old value is written out before the callback changes the field. The callers differ only
    // in the field they name and in whether they replace or shift it.
    if (old)
        *old = dc->st.*field;
    f(dc->st.*field);
    return TRUE;
}

BOOL SizeOp(HDC hdc, SIZE* old, SIZE value, SIZE DCState::*field)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    // The old extent is reported even when nothing is changed. In the fixed modes the call then
    // succeeds without effect; in the scalable ones a zero extent is refused, because extents
    // serve as divisors in the mapping.
    if (old)
        *old = dc->st.*field;
    // Extents only change in the two scalable modes.
    if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC)
        return TRUE;
    if (value.cx == 0 || value.cy == 0)
        return FALSE;
    dc->st.*field = value;
    FixIsotropic(dc->st);
    return TRUE;
}

BOOL GetPoint(HDC hdc, POINT* out, POINT DCState::*field)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.*field;
    return TRUE;
}

BOOL GetSize(HDC hdc, SIZE* out, SIZE DCState::*field)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.*field;
    return TRUE;
}

BOOL ScaleOp(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old, SIZE DCState::*field)
{
    DC* dc = DCFrom(hdc);
    if (!dc || xDenom == 0 || yDenom == 0)
        return FALSE;
    // The scaled extent is computed in 64 bits and truncated: 100 * 1 / 3 gives 33. An extent that
    // shrinks to 0, such as 1 * 1 / 2, is then refused by SizeOp in the scalable modes.
    SIZE s = dc->st.*field;
    return SizeOp(hdc, old,
                  SIZE{static_cast<LONG>(static_cast<int64_t>(s.cx) * xNum / xDenom),
                       static_cast<LONG>(static_cast<int64_t>(s.cy) * yNum / yDenom)},
                  field);
}

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old)
{
    return PointOp(
        dc, old,
        [&](POINT& p) {
            p = POINT{x, y};
        },
        &DCState::windowOrg);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old)
{
    return PointOp(
        dc, old,
        [&](POINT& p) {
            p.x += dx;
            p.y += dy;
        },
        &DCState::windowOrg);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old)
{
    return PointOp(
        dc, old,
        [&](POINT& p) {
            p = POINT{x, y};
        },
        &DCState::viewportOrg);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old)
{
    return PointOp(
        dc, old,
        [&](POINT& p) {
            p.x += dx;
            p.y += dy;
        },
        &DCState::viewportOrg);
}
BOOL GetWindowOrgEx(HDC dc, POINT* org)
{
    return GetPoint(dc, org, &DCState::windowOrg);
}
BOOL GetViewportOrgEx(HDC dc, POINT* org)
{
    return GetPoint(dc, org, &DCState::viewportOrg);
}
BOOL SetWindowExtEx(HDC dc, int cx, int cy, SIZE* old)
{
    return SizeOp(dc, old, SIZE{cx, cy}, &DCState::windowExt);
}
BOOL SetViewportExtEx(HDC dc, int cx, int cy, SIZE* old)
{
    return SizeOp(dc, old, SIZE{cx, cy}, &DCState::viewportExt);
}
BOOL GetWindowExtEx(HDC dc, SIZE* ext)
{
    return GetSize(dc, ext, &DCState::windowExt);
}
BOOL GetViewportExtEx(HDC dc, SIZE* ext)
{
    return GetSize(dc, ext, &DCState::viewportExt);
}
BOOL ScaleWindowExtEx(HDC dc, int xn, int xd, int yn, int yd, SIZE* old)
{
    return ScaleOp(dc, xn, xd, yn, yd, old, &DCState::windowExt);
}
BOOL ScaleViewportExtEx(HDC dc, int xn, int xd, int yn, int yd, SIZE* old)
{
    return ScaleOp(dc, xn, xd, yn, yd, old, &DCState::viewportExt);
}

BOOL LPtoDP(HDC hdc, POINT* points, int count)
{
    DC* dc = DCFrom(hdc);
    // A null array is accepted as long as there is nothing to convert. Points are converted in
    // place.
    if (!dc || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = dc->ToDevice(points[i].x, points[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count)
{
    DC* dc = DCFrom(hdc);
    if (!dc || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = dc->ToLogical(points[i].x, points[i].y);
    return TRUE;
}

// --- Pixels, lines and shapes --------------------------------------------------

namespace {

// Sets one device pixel through the DC's binary raster operation, clipped.
struct PenPlotter {
    // The plotter keeps a reference to the DC's cached region and a view of its surface, so it is
    // meant for one drawing step and must not outlive a change of clip, bitmap or surface.
    PenPlotter(DC* d, uint32_t c) : dc(d), colour(c), drawable(d->Drawable()), view(d->Surface()) {}
    void Plot(int x, int y, uint32_t c)
    {
        if (!drawable.Contains(x, y))
            return;
        // Clipping is tested in device coordinates; only then is the origin added to reach the
        // surface's own pixel. The raster operation sees the old pixel without its top byte, so
        // only the colour bits take part.
        int sx = x + dc->origin.x, sy = y + dc->origin.y;
        if (sx < 0 || sy < 0 || sx >= view.width || sy >= view.height)
            return;
        uint32_t& p = view.Row(sy)[sx];
        p = Rop2(dc->st.rop2, c, p & 0xFFFFFF);
    }
    DC* dc;
    uint32_t colour;
    const Region& drawable;
    PixelView view;
};

// Dash patterns of cosmetic pens: lengths of alternating on and off runs.
const std::vector<int>& DashPattern(UINT style)
{
    // Even positions are drawn runs and odd ones gaps, in pixels. Every pattern has an even number
    // of entries, so wrapping from the last gap starts a drawn run again. An empty pattern means a
    // solid line.
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
    }
}

// A one-pixel line from a to b in device coordinates, without its last point.
void ThinLine(DC* dc, const Pen* pen, POINT a, POINT b)
{
    PenPlotter plot(dc, Pixel(PenColor(dc, pen)));
    const std::vector<int>& dashes = DashPattern(pen->log.lopnStyle & PS_STYLE_MASK);
    uint32_t gap = Pixel(dc->st.bkColor);
    // Bresenham's algorithm with dy held negative, so one error term serves all directions. From
    // (0,0) to (3,1) dx is 3, dy is -1 and err starts at 2; the loop plots (0,0), (1,0) and (2,1)
    // and stops on reaching (3,1). Equal end points draw nothing. Leaving out the end lets the
    // next segment start there without applying the raster operation twice.
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    size_t dashIndex = 0;
    // The pattern starts afresh with each call, so every segment of a polyline begins with a full
    // dash.
    int dashLeft = dashes.empty() ? 0 : dashes[0];
    while (x != b.x || y != b.y) {
        bool on = dashes.empty() || dashIndex % 2 == 0;
        if (on)
            plot.Plot(x, y, plot.colour);
        else if (dc->st.bkMode == OPAQUE)
            plot.Plot(x, y, gap);
        if (!dashes.empty() && --dashLeft == 0) {
            dashIndex = (dashIndex + 1) % dashes.size();
            dashLeft = dashes[dashIndex];
        }
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

int PenDeviceWidth(DC* dc, const Pen* pen)
{
    // Widths of 0 and 1 mean one pixel whatever the mapping. Wider pens scale with the x axis
    // alone and never vanish: width 3 at scale 0.1 rounds to 0 and is raised to 1.
    if (pen->log.lopnWidth.x <= 1)
        return 1;
    return std::max(1, static_cast<int>(std::lround(pen->log.lopnWidth.x * dc->ScaleX())));
}

void WideLine(DC* dc, const Pen* pen, POINT a, POINT b, int width)
{
    cairo_t* cr = CairoFor(dc);
    SetSource(cr, PenColor(dc, pen));
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Adding a half moves the line from the pixel's corner to its centre. The round caps reach
    // past both ends, so unlike ThinLine this covers the end point.
    cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
    cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
}

void DeviceLine(DC* dc, POINT a, POINT b)
{
    const Pen* pen = dc->st.pen;
    if (!pen || (pen->log.lopnStyle & PS_STYLE_MASK) == PS_NULL)
        return;
    int w = PenDeviceWidth(dc, pen);
    if (w <= 1)
        ThinLine(dc, pen, a, b);
    else
        WideLine(dc, pen, a, b, w);
}

bool PenVisible(DC* dc)
{
    return dc->st.pen && (dc->st.pen->log.lopnStyle & PS_STYLE_MASK) != PS_NULL;
}
bool BrushVisible(DC* dc)
{
    return dc->st.brush && dc->st.brush->log.lbStyle != BS_NULL;
}

// Fills and strokes a cairo path built in device coordinates by `path`.
template <class F>
void CairoShape(DC* dc, F path)
{
    // The path callback may run several times, for the fill, the mask and the stroke, and on
    // different contexts. It must therefore build the same path each time and leave the context's
    // matrix as it found it.
    cairo_t* cr = CairoFor(dc);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (BrushVisible(dc)) {
        Brush* b = dc->st.brush;
        cairo_set_fill_rule(cr, dc->st.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        path(cr);
        if (b->log.lbStyle == BS_SOLID) {
            SetSource(cr, b->dcBrush ? dc->st.dcBrushColor : b->log.lbColor);
            cairo_fill(cr);
        } else {
            // Patterned fills: use the shape as a mask over a brush-filled copy.
            cairo_path_t* p = cairo_copy_path(cr);
            cairo_new_path(cr);
            double x1, y1, x2, y2;
            cairo_append_path(cr, p);
            cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
            cairo_new_path(cr);
            cairo_path_destroy(p);
            RECT box{static_cast<LONG>(std::floor(x1)) - dc->origin.x, static_cast<LONG>(std::floor(y1)) - dc->origin.y,
                     static_cast<LONG>(std::ceil(x2)) - dc->origin.x, static_cast<LONG>(std::ceil(y2)) - dc->origin.y};
            cairo_surface_t* mask =
                cairo_image_surface_create(CAIRO_FORMAT_A8, box.right - box.left + 1, box.bottom - box.top + 1);
            cairo_t* mc = cairo_create(mask);
            cairo_set_antialias(mc, CAIRO_ANTIALIAS_NONE);
            cairo_translate(mc, -box.left, -box.top);
            path(mc);
            cairo_fill(mc);
            cairo_destroy(mc);
            // Cairo requires a flush before an image's bytes are read directly. With antialiasing
            // off, each mask byte is either empty or fully covered, so a plain non-zero test is
            // enough below.
            cairo_surface_flush(mask);
            Region g;
            unsigned char* md = cairo_image_surface_get_data(mask);
            int ms = cairo_image_surface_get_stride(mask);
            for (int y = 0; y <= box.bottom - box.top; ++y)
                for (int x = 0; x <= box.right - box.left; ++x)
                    if (md[y * ms + x])
                        g.rects.push_back(RECT{box.left + x, box.top + y, box.left + x + 1, box.top + y + 1});
            cairo_surface_destroy(mask);
            FillDeviceRegion(dc, g, b, 0xF0);
        }
    }
    if (PenVisible(dc)) {
        // Filling consumed the path, so it is built again for the outline. The stroke comes after
        // the fill so that the outline stays on top.
        path(cr);
        SetSource(cr, PenColor(dc, dc->st.pen));
        cairo_set_line_width(cr, PenDeviceWidth(dc, dc->st.pen));
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
}

}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = dc->ToDevice(x, y);
    // Drawable lies within the surface's bounds, so this one test also guards the direct row
    // access below.
    if (!dc->Drawable().Contains(p.x, p.y))
        return CLR_INVALID;
    PixelView v(dc->Surface());
    return FromPixel(v.Row(p.y + dc->origin.y)[p.x + dc->origin.x]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return CLR_INVALID;
    POINT p = dc->ToDevice(x, y);
    if (!dc->Drawable().Contains(p.x, p.y))
        return CLR_INVALID;
    PixelView v(dc->Surface());
    // The pixel is stored directly; the DC's ROP2 mode, which PenPlotter applies to thin lines,
    // plays no part.
    v.Row(p.y + dc->origin.y)[p.x + dc->origin.x] = Pixel(colour);
    return colour & 0xFFFFFF;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.pos;
    // The position is kept in logical units and mapped only when LineTo draws, so a mapping
    // changed in between also moves the start of the line. As part of DCState it is saved and
    // restored with the rest.
    dc->st.pos = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* pos)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !pos)
        return FALSE;
    *pos = dc->st.pos;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    DeviceLine(dc, dc->ToDevice(dc->st.pos.x, dc->st.pos.y), dc->ToDevice(x, y));
    // The position advances even when the pen is null and nothing was drawn.
    dc->st.pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    // The points stand on their own: the current position is neither used nor changed.
    for (int i = 1; i < count; ++i)
        DeviceLine(dc, dc->ToDevice(points[i - 1].x, points[i - 1].y), dc->ToDevice(points[i].x, points[i].y));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    // The points are mapped once up front, since the path callback may run more than once. Closing
    // the path joins the last point to the first, so the caller need not repeat it.
    std::vector<POINT> d(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        d[static_cast<size_t>(i)] = dc->ToDevice(points[i].x, points[i].y);
    CairoShape(dc, [&](cairo_t* cr) {
        cairo_move_to(cr, d[0].x + 0.5, d[0].y + 0.5);
        for (size_t i = 1; i < d.size(); ++i)
            cairo_line_to(cr, d[i].x + 0.5, d[i].y + 0.5);
        cairo_close_path(cr);
    });
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    RECT r = dc->ToDeviceRect(left, top, right, bottom);
    if (!PenVisible(dc)) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        if (BrushVisible(dc))
            FillDeviceRect(dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, dc->st.brush, 0xF0);
        return TRUE;
    }
    int w = PenDeviceWidth(dc, dc->st.pen);
    // The fill stays inside the frame, so the pen's raster operation does not meet freshly filled
    // pixels. For (0, 0, 10, 5) and a one-pixel pen the fill covers x 1 to 8 and y 1 to 3.
    if (BrushVisible(dc))
        FillDeviceRect(dc, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, dc->st.brush, 0xF0);
    // The frame lies inside the rectangle.
    if (w <= 1) {
        const Pen* pen = dc->st.pen;
        if (r.right - r.left < 1 || r.bottom - r.top < 1)
            return TRUE;
        // The lines run clockwise, each omitting its end point, which is the start of the next.
        // With both sides longer than one pixel, each corner is thus plotted exactly once.
        ThinLine(dc, pen, POINT{r.left, r.top}, POINT{r.right - 1, r.top});
        ThinLine(dc, pen, POINT{r.right - 1, r.top}, POINT{r.right - 1, r.bottom - 1});
        ThinLine(dc, pen, POINT{r.right - 1, r.bottom - 1}, POINT{r.left, r.bottom - 1});
        ThinLine(dc, pen, POINT{r.left, r.bottom - 1}, POINT{r.left, r.top});
        // A 1x1 rectangle turns all four lines into empty ones, so its only pixel is set here.
        if (r.right - r.left == 1 || r.bottom - r.top == 1)
            PenPlotter(dc, 0).Plot(r.right - 1, r.bottom - 1, Pixel(PenColor(dc, pen)));
    } else {
        // A wide frame is filled as the difference of two rectangles, which keeps it wholly inside
        // the bounds with square corners. The brush is a temporary carrying the pen's colour; it
        // needs no handle, as it is passed by pointer.
        Brush solid;
        solid.log.lbStyle = BS_SOLID;
        solid.log.lbColor = PenColor(dc, dc->st.pen);
        Region outer = Region::FromRect(r.left, r.top, r.right, r.bottom);
        Region inner = Region::FromRect(r.left + w, r.top + w, r.right - w, r.bottom - w);
        FillDeviceRegion(dc, Region::Combine(outer, inner, RGN_DIFF), &solid, 0xF0);
    }
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    RECT r = dc->ToDeviceRect(left, top, right, bottom);
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    CairoShape(dc, [&](cairo_t* cr) {
        double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        // The radii are half a pixel short so that the outline runs through the centres of the
        // edge pixels: a box from 0 to 10 has centre 5 and radius 4.5, spanning 0.5 to 9.5.
        double rx = (r.right - r.left - 1) / 2.0, ry = (r.bottom - r.top - 1) / 2.0;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // A one-pixel side gives a radius of 0, and scaling by 0 would put the cairo context into
        // an error state. Restoring the matrix afterwards keeps the shape but lets the pen stroke
        // with an even width.
        cairo_scale(cr, rx > 0 ? rx : 0.5, ry > 0 ? ry : 0.5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return FALSE;
    RECT r = dc->ToDeviceRect(left, top, right, bottom);
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    // The given width and height are full diameters of the corner ellipse, hence the halving. Each
    // radius is limited to half the box.
    double rx = std::min(width * dc->ScaleX() / 2, (r.right - r.left) / 2.0);
    double ry = std::min(height * dc->ScaleY() / 2, (r.bottom - r.top) / 2.0);
    CairoShape(dc, [&](cairo_t* cr) {
        double l = r.left + 0.5, t = r.top + 0.5, rr = r.right - 0.5, b = r.bottom - 0.5;
        // Without a radius on either axis the corners are square, and the scaling by rx and ry
        // below would not be invertible.
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, l, t, rr - l, b - t);
            return;
        }
        auto corner = [&](double cx, double cy, double a0) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(cr);
        };
        cairo_new_sub_path(cr);
        // With y pointing down, cairo's angles run clockwise, so the corners go top right, bottom
        // right, bottom left, top left. Each arc is joined to the one before by a straight line,
        // which forms the sides.
        corner(rr - rx, t + ry, -M_PI / 2);
        corner(rr - rx, b - ry, 0);
        corner(l + rx, b - ry, M_PI / 2);
        corner(l + rx, t + ry, M_PI);
        cairo_close_path(cr);
    });
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DC* dc = DCFrom(hdc);
    Brush* b = As<Brush>(brush, OBJ_BRUSH);
    if (!dc || !rect || !b)
        return 0;
    // The brush comes from the argument, not from the DC, and no outline is drawn. The right and
    // bottom edges are excluded.
    FillDeviceRect(dc, dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom), b, 0xF0);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DC* dc = DCFrom(hdc);
    Brush* b = As<Brush>(brush, OBJ_BRUSH);
    if (!dc || !rect || !b)
        return 0;
    RECT r = dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom);
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    Region outer = Region::FromRect(r.left, r.top, r.right, r.bottom);
    // The frame is one device pixel thick at any scale, because the inset is applied after
    // mapping.
    Region inner = Region::FromRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    FillDeviceRegion(dc, Region::Combine(outer, inner, RGN_DIFF), b, 0xF0);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !rect)
        return FALSE;
    FillDeviceRect(dc, dc->ToDeviceRect(rect->left, rect->top, rect->right, rect->bottom), nullptr, 0x55);
    return TRUE;
}

BOOL WriteDCToPng(HDC hdc, const char* path)
{
    DC* dc = DCFrom(hdc);
    if (!dc || !path)
        return FALSE;
    // Pixels may have been written straight into memory, so the surface is flushed before cairo
    // reads it. The whole surface is written, regardless of the DC's origin, visible region or
    // clip.
    cairo_surface_flush(dc->Surface());
    return cairo_surface_write_to_png(dc->Surface(), path) == CAIRO_STATUS_SUCCESS;
}

BOOL WriteBitmapToPng(HBITMAP bitmap, const char* path)
{
    Bitmap* b = As<Bitmap>(bitmap, OBJ_BITMAP);
    if (!b || !path)
        return FALSE;
    cairo_surface_flush(b->surface);
    return cairo_surface_write_to_png(b->surface, path) == CAIRO_STATUS_SUCCESS;
}
