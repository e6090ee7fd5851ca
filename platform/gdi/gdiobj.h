// Internals of the drawing layer shared by its source files: the objects
// behind GDI handles, device-context state and pixel helpers.
#pragma once

#include "platform/gdi/region.h"
#include "platform/gdi/wingdi.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gdi {

// The object behind a GDI handle. Handles are values of a table, never the
// object's address, and are never reused: a stale handle names no object.
struct Object {
    explicit Object(DWORD t) : type(t) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    DWORD type;
    HGDIOBJ handle = nullptr;  // given by Register
    bool stock = false;
    int selected = 0;            // number of DCs it is selected into
    bool pendingDelete = false;  // deleted while selected: freed on deselection
};

struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    LOGPEN log{};
    bool dcPen = false;
};

struct Bitmap;
struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    LOGBRUSH log{};
    bool dcBrush = false;
    // Pattern brush: a copy of the bitmap's pixels (0x00RRGGBB) and whether
    // it was monochrome (then 0 bits take the text colour, 1 bits the
    // background colour of the DC).
    int patW = 0, patH = 0;
    bool patMono = false;
    std::vector<uint32_t> pattern;
};

struct Bitmap : Object {
    Bitmap() : Object(OBJ_BITMAP) {}
    ~Bitmap() override;
    int width = 0, height = 0, bpp = 32;
    cairo_surface_t* surface = nullptr;  // RGB24
    std::vector<uint8_t> dibMemory;      // DIB section pixels
    bool dibSection = false;
    bool bottomUp = true;
    BITMAPINFOHEADER dibHeader{};
};

// A font realised at one device size: cairo face and size, and the
// metrics in device pixels of every code page 1251 byte.
struct FontInstance {
    double scaleKey = 0;  // key: the vertical device scale it was built for
    cairo_font_face_t* face = nullptr;
    cairo_matrix_t matrix{};  // font matrix (size, width scale)
    uint32_t glyphs[256] = {};
    int widths[256] = {};
    ABC abc[256] = {};
    TEXTMETRICA tm{};
    double underlinePos = 0, underlineSize = 1, strikePos = 0, strikeSize = 1;  // below baseline, device px
};
struct Font : Object {
    Font() : Object(OBJ_FONT) {}
    ~Font() override;
    LOGFONTA log{};
    std::mutex lock;
    std::vector<std::shared_ptr<const FontInstance>> instances;  // one per device size, shared
};

struct RegionObject : Object {
    RegionObject() : Object(OBJ_REGION) {}
    Region rgn;
};

// Handle checks: the object when the handle is a live one of that type.
Object* Lookup(HGDIOBJ handle);
// The handle of a registered object (null for null).
inline HGDIOBJ HandleOf(const Object* object)
{
    return object ? object->handle : nullptr;
}
template <class H>
H HandleOf(const Object* object)
{
    return static_cast<H>(HandleOf(object));
}
template <class T>
T* As(HGDIOBJ handle, DWORD type)
{
    Object* o = Lookup(handle);
    return o && o->type == type ? static_cast<T*>(o) : nullptr;
}
// Enters the object into the handle table under a new handle value.
void Register(Object* object);
// A handle value never given before (objects and device contexts share them).
uintptr_t NewHandleValue();
// Drops one selection of the object, freeing it when deleted meanwhile.
void Deselect(Object* object);
// The decoded pixels (0x00RRGGBB, top-down) of a packed DIB; false for a
// format that is not read.
bool DecodeDib(const BITMAPINFO* info, const void* bits, UINT usage, int* width, int* height,
               std::vector<uint32_t>* pixels);

struct DCState {
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFill = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    int mapMode = MM_TEXT;
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    POINT brushOrg{0, 0};
    POINT pos{0, 0};  // current position, logical
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    std::optional<Region> clip;  // device coordinates
    int graphicsMode = GM_COMPATIBLE;
    XFORM xform{1, 0, 0, 1, 0, 0};  // world transform: linear part 0 or +-1
};

struct DC {
    HDC handle = nullptr;  // a value of the handle table, like other GDI handles
    bool memory = false;
    bool screen = false;
    Bitmap* bitmap = nullptr;              // selected bitmap of a memory DC
    cairo_surface_t* external = nullptr;   // caller's surface
    POINT origin{0, 0};                    // device (0, 0) on the surface
    std::optional<Region> visible;         // device coordinates (a window's visible region)
    int dpiX = 96, dpiY = 96;              // LOGPIXELSX, LOGPIXELSY
    bool printer = false;                  // a printer page (SetDCPrinterGeometry)
    SIZE physical{0, 0};                   // printer: page size in device pixels
    POINT physicalOffset{0, 0};            // printer: unprintable left and top
    cairo_surface_t* textLayer = nullptr;  // where text goes instead (SetDCTextLayer)
    DCDeleteHook onDelete = nullptr;
    DCState st;
    std::vector<DCState> saved;

    cairo_surface_t* Surface() const;
    // Drawable area in device coordinates: surface bounds, visible region
    // and clip region together. Kept until ClipChanged.
    const Region& Drawable() const;
    // Whatever changes the clip region or the visible region calls this.
    void ClipChanged() { drawableValid = false; }
    // The surface's bounds less the visible region, in device coordinates.
    Region Limits() const;
    // Logical to device and back (world transform, then the page mapping).
    POINT ToDevice(int x, int y) const;
    POINT ToLogical(int x, int y) const;
    // The world transform is other than the identity.
    bool HasWorld() const;
    // The world transform turns by 90 degrees: logical x runs along device y.
    bool WorldTransposes() const { return st.xform.eM11 == 0; }
    // Device offset of a logical offset that the world transform's linear
    // part turns or mirrors (unscaled: text and its boxes).
    POINT TurnOffset(int dx, int dy) const;
    // Device length of a logical length along x or y (absolute).
    double ScaleX() const;
    double ScaleY() const;
    RECT ToDeviceRect(int l, int t, int r, int b) const;
    void Select(Object*& slot, Object* object);

private:
    mutable Region drawable;
    mutable bool drawableValid = false;
};

DC* DCFrom(HDC dc);
// A cairo context on the DC's surface (or on `target`) in device
// coordinates, clipped to the DC's drawable area.
cairo_t* CairoFor(DC* dc, cairo_surface_t* target = nullptr);

inline uint32_t Pixel(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
inline COLORREF FromPixel(uint32_t p)
{
    return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
}
inline void SetSource(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Pixel access to an RGB24 surface (flushes before, marks dirty after).
struct PixelView {
    explicit PixelView(cairo_surface_t* s);
    ~PixelView();
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride); }
    cairo_surface_t* surface;
    uint8_t* data = nullptr;
    int stride = 0, width = 0, height = 0;
};

// Applies ternary raster operation `rop` (its index byte) to three pixels.
uint32_t Rop3(uint32_t index, uint32_t pat, uint32_t src, uint32_t dst);
uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst);
// Brush colour at device pixel (x, y), or nothing for a transparent pixel.
bool BrushPixel(const DC* dc, const Brush* brush, int x, int y, uint32_t* out);
// Fills device rectangle `r` (clipped to the drawable area) with the brush
// under the given raster operation index (0xF0 = PATCOPY).
void FillDeviceRect(DC* dc, RECT r, const Brush* brush, uint32_t ropIndex);
// Paints the rectangles of a device region with the brush.
void FillDeviceRegion(DC* dc, const Region& region, const Brush* brush, uint32_t ropIndex);
Brush* CurrentBrush(DC* dc);
Pen* CurrentPen(DC* dc);
COLORREF PenColor(DC* dc, const Pen* pen);

// The DC's font realised at the DC's vertical scale.
const FontInstance* RealizeFont(DC* dc);

bool IntersectRectRaw(RECT* out, const RECT& a, const RECT& b);
std::unique_ptr<Bitmap> NewBitmap(int width, int height, int bpp);

}  // namespace gdi
