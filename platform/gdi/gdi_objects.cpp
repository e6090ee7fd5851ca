// GDI objects: the handle registry, stock objects, pens, brushes, bitmaps
// and DIBs, and SelectObject/DeleteObject/GetObject.
#include "platform/gdi/gdiobj.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace gdi {

namespace {

// Handle values start far above the small numbers that stand for system
// colours where a brush is expected, and go up in steps of 4.
constexpr uintptr_t kFirstHandle = 0x100000;

// Atomic because handle values are drawn without the table lock; two threads registering at once
// still get different numbers.
std::atomic<uintptr_t> g_nextHandle{kFirstHandle};

// `lock` guards `objects`; Register(), Lookup() and Destroy() hold it just for their one access to
// the map. The map holds raw pointers, and an object stays in it until Destroy() erases the entry
// and deletes the object.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, Object*> objects;
};

// Kept for the whole process, exit included: objects that outlive their
// users (stock objects) stay reachable through it.
HandleTable& Table()
{
    // A local static is initialised once, even when several threads make their first call
    // together.
    static HandleTable* table = new HandleTable;
    return *table;
}

}  // namespace

// fetch_add answers the value before the addition, so the first handle is 0x100000 and the next
// 0x100004. Values are not given back when an object goes, so a stale handle fails in Lookup()
// instead of naming a newer object.
uintptr_t NewHandleValue()
{
    return g_nextHandle.fetch_add(4);
}

// Gives a finished object its handle and enters it in the table. From here on the table refers to
// the object, and it must be removed through Destroy(), not by a plain delete, or the map would
// keep a dangling pointer.
void Register(Object* object)
{
    const uintptr_t value = NewHandleValue();
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    // The handle is stored in the object as well, because Destroy() finds the map entry through
    // it.
    object->handle = reinterpret_cast<HGDIOBJ>(value);
    t.objects[value] = object;
}

// Turns a handle into its object, or null for a null or unknown handle. The lock covers the search
// and is released on return, so the pointer does not keep the object alive: it is good until the
// object is destroyed.
Object* Lookup(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    const auto found = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return found == t.objects.end() ? nullptr : found->second;
}

namespace {

// Removes the entry first and deletes afterwards, so that no lookup can find an object that is
// already being torn down. The inner block ends the lock before the delete, which keeps the
// destructor's work outside it.
void Destroy(Object* o)
{
    {
        HandleTable& t = Table();
        std::lock_guard<std::mutex> g(t.lock);
        t.objects.erase(reinterpret_cast<uintptr_t>(o->handle));
    }
    delete o;
}

}  // namespace

// Gives up one selection of an object and carries out a deletion that DeleteObject() had to
// postpone. For example, with `selected` at 2 and `pendingDelete` set, the first call leaves 1 and
// the second reaches 0 and destroys the object, so the caller must not use the pointer afterwards.
// Stock objects are neither counted nor destroyed.
void Deselect(Object* o)
{
    if (!o || o->stock)
        return;
    if (--o->selected <= 0 && o->pendingDelete)
        Destroy(o);
}

// The destructor body runs before the members are destroyed. That order matters for DIB sections,
// whose surface draws straight into `dibMemory`: the surface has to go before its memory does.
Bitmap::~Bitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// Makes an unregistered bitmap with a 32-bit surface, whatever `bpp` says; a monochrome bitmap is
// marked by `bpp` alone. Returns null for sizes outside 1 to 32767 or when cairo fails. The caller
// registers the result.
std::unique_ptr<Bitmap> NewBitmap(int width, int height, int bpp)
{
    // 32767 is the largest side a cairo image surface takes. It also keeps byte counts inside 32
    // unsigned bits: 32767 * 32767 * 4 is 4294705156.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return nullptr;
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked. On return the unique_ptr destroys the bitmap, and its destructor releases that
    // surface.
    if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // New bitmaps are black, as in Win32 (cairo clears to 0 already).
    return b;
}

// Opens a surface for direct pixel access. The flush completes pending cairo drawing before the
// memory is read, and the destructor tells cairo that the memory may have changed, so the view
// must end before cairo draws there again and the surface must outlive it.
PixelView::PixelView(cairo_surface_t* s) : surface(s)
{
    cairo_surface_flush(s);
    data = cairo_image_surface_get_data(s);
    // The stride can be negative: a bottom-up DIB section has its first row at the end of its
    // memory.
    stride = cairo_image_surface_get_stride(s);
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
}

PixelView::~PixelView()
{
    cairo_surface_mark_dirty(surface);
}

}  // namespace gdi

using namespace gdi;

namespace {

// Builds and registers the stock object for one index, or answers null for an index without a
// case. GetStockObject() runs it once for each index.
Object* MakeStock(int index)
{
    auto solid = [](COLORREF c) {
        auto* b = new Brush;
        b->log.lbStyle = BS_SOLID;
        b->log.lbColor = c;
        return b;
    };
    auto pen = [](UINT style, COLORREF c) {
        auto* p = new Pen;
        p->log.lopnStyle = style;
        p->log.lopnWidth.x = 1;
        p->log.lopnColor = c;
        return p;
    };
    auto font = [](LONG height, LONG weight, const char* face, BYTE pitch) {
        auto* f = new Font;
        f->log.lfHeight = height;
        f->log.lfWeight = weight;
        f->log.lfCharSet = DEFAULT_CHARSET;
        f->log.lfPitchAndFamily = pitch;
        // Copies at most LF_FACESIZE - 1 characters, so the last byte of the name field is left
        // alone for the terminator.
        std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
        return f;
    };
    Object* o = nullptr;
    switch (index) {
    case WHITE_BRUSH: o = solid(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = solid(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = solid(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = solid(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = solid(RGB(0, 0, 0)); break;
    case NULL_BRUSH: {
        auto* b = new Brush;
        b->log.lbStyle = BS_NULL;
        o = b;
        break;
    }
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, 0); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: o = font(16, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN); break;
    case ANSI_VAR_FONT: o = font(-11, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: o = font(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS); break;
    case DEFAULT_GUI_FONT: o = font(-11, FW_NORMAL, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS); break;
    case DC_BRUSH: {
        auto* b = solid(RGB(255, 255, 255));
        // The colours match WHITE_BRUSH, so this flag is what tells the two brushes apart; `dcPen`
        // does the same for DC_PEN and BLACK_PEN.
        b->dcBrush = true;
        o = b;
        break;
    }
    case DC_PEN: {
        auto* p = pen(PS_SOLID, 0);
        p->dcPen = true;
        o = p;
        break;
    }
    default: return nullptr;
    }
    // Marked before it is registered, so that a handle to a stock object can never be found
    // without the mark that keeps DeleteObject() from destroying it.
    o->stock = true;
    Register(o);
    return o;
}

}  // namespace

HGDIOBJ GetStockObject(int index)
{
    static Object* stock[20] = {};
    static std::once_flag once;
    // The whole set is made on the first call, and call_once makes other threads wait until it is
    // complete. Afterwards the array is just read, so it needs no lock.
    std::call_once(once, [] {
        for (int i = 0; i < 20; ++i)
            stock[i] = MakeStock(i);
    });
    return index >= 0 && index < 20 ? HandleOf(stock[index]) : nullptr;
}

DWORD GetObjectType(HGDIOBJ handle)
{
    Object* o = Lookup(handle);
    // The stored type is itself one of the OBJ_ constants, so it is the answer as it stands; 0
    // means that the handle is unknown.
    return o ? o->type : 0;
}

// Deletes at once, or later if the object is still selected somewhere. In the second case the
// handle stays valid until Deselect() drops the last selection. Both cases answer TRUE, as does a
// stock object, which is left untouched; just an unknown handle gives FALSE.
BOOL DeleteObject(HGDIOBJ handle)
{
    Object* o = Lookup(handle);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->selected > 0) {
        o->pendingDelete = true;
        return TRUE;
    }
    Destroy(o);
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    LOGPEN l{static_cast<UINT>(style), POINT{width, 0}, colour};
    return CreatePenIndirect(&l);
}

// Copies the description into a new pen. The style bits are checked first, so that a refused pen
// allocates nothing, and a negative width becomes 0.
HPEN CreatePenIndirect(const LOGPEN* log)
{
    if (!log || (log->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    auto* p = new Pen;
    p->log = *log;
    if (p->log.lopnWidth.x < 0)
        p->log.lopnWidth.x = 0;
    Register(p);
    return HandleOf<HPEN>(p);
}

// The other brush functions pack their arguments into a LOGBRUSH and come here. The meaning of
// `lbHatch` depends on the style: a bitmap handle for BS_PATTERN, a hatch number for BS_HATCHED.
// The brush is registered after every check has passed, so the error paths can simply delete it.
HBRUSH CreateBrushIndirect(const LOGBRUSH* log)
{
    if (!log)
        return nullptr;
    auto* b = new Brush;
    b->log = *log;
    if (log->lbStyle == BS_PATTERN) {
        auto* bm = As<Bitmap>(reinterpret_cast<HGDIOBJ>(log->lbHatch), OBJ_BITMAP);
        if (!bm) {
            delete b;
            return nullptr;
        }
        PixelView v(bm->surface);
        b->patW = bm->width;
        b->patH = bm->height;
        b->patMono = bm->bpp == 1;
        // Pixels are stored row by row without padding, so pixel (x, y) is at y * patW + x: in a
        // pattern 8 wide, (3, 2) is entry 19. The size is computed in size_t to avoid int
        // overflow.
        b->pattern.resize(static_cast<size_t>(bm->width) * bm->height);
        for (int y = 0; y < bm->height; ++y)
            for (int x = 0; x < bm->width; ++x)
                b->pattern[static_cast<size_t>(y) * bm->width + x] = v.Row(y)[x] & 0xFFFFFF;
        b->log.lbHatch = 0;  // the pattern is a copy; the bitmap may be deleted
    } else if (log->lbStyle == BS_HATCHED) {
        // `lbHatch` is unsigned, so this single test also refuses a negative hatch from
        // CreateHatchBrush(), which arrives here as a huge number.
        if (log->lbHatch > HS_DIAGCROSS) {
            delete b;
            return nullptr;
        }
    } else if (log->lbStyle != BS_SOLID && log->lbStyle != BS_NULL) {
        delete b;
        return nullptr;
    }
    Register(b);
    return HandleOf<HBRUSH>(b);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    LOGBRUSH l{BS_SOLID, colour, 0};
    return CreateBrushIndirect(&l);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour)
{
    LOGBRUSH l{BS_HATCHED, colour, static_cast<ULONG_PTR>(hatch)};
    return CreateBrushIndirect(&l);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    LOGBRUSH l{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(static_cast<HGDIOBJ>(bitmap))};
    return CreateBrushIndirect(&l);
}

// Makes a bitmap of 1 or 32 bits per pixel with one plane, optionally filled from `bits`. Other
// formats give null. Without `bits` the bitmap stays black.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits)
{
    if (planes != 1 || (bpp != 1 && bpp != 32))
        return nullptr;
    auto b = NewBitmap(width, height, static_cast<int>(bpp));
    if (!b)
        return nullptr;
    if (bits) {
        PixelView v(b->surface);
        auto* src = static_cast<const uint8_t*>(bits);
        if (bpp == 1) {
            // Monochrome source rows are padded to whole 16-bit words: a width of 17 gives (17 +
            // 15) / 16 = 2 words, or 4 bytes.
            size_t rowBytes = static_cast<size_t>((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1
                    // under the mask 0x80 >> 2, which is 0x20.
                    bool set = src[y * rowBytes + x / 8] & (0x80 >> (x % 8));
                    v.Row(y)[x] = set ? 0xFFFFFF : 0;
                }
        } else {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    uint32_t p;
                    // memcpy reads the pixel without requiring the caller's buffer to be aligned
                    // for 32-bit access.
                    std::memcpy(&p, src + (static_cast<size_t>(y) * width + x) * 4, 4);
                    v.Row(y)[x] = p & 0xFFFFFF;
                }
        }
    }
    // The unique_ptr gives up the bitmap here; after Register() it is Destroy() that deletes it.
    Bitmap* raw = b.release();
    Register(raw);
    return HandleOf<HBITMAP>(raw);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    DC* dc = DCFrom(hdc);
    if (!dc)
        return nullptr;
    // A memory DC holding a monochrome bitmap makes monochrome bitmaps.
    int bpp = dc->memory && dc->bitmap && dc->bitmap->bpp == 1 ? 1 : 32;
    // An empty size is not an error: it yields a 1 by 1 monochrome bitmap. Negative sizes go on to
    // NewBitmap(), which refuses them.
    if (width == 0 || height == 0) {
        width = 1;
        height = 1;
        bpp = 1;
    }
    return CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
}

// Makes a bitmap whose pixels live in memory that the caller can write to directly. Supported are
// uncompressed 32-bit DIBs without a file mapping; anything else gives null.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before the checks, so that the caller finds null here after any failure.
    if (bits)
        *bits = nullptr;
    if (!info || section || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1)
        return nullptr;
    int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return nullptr;
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->bpp = 32;
    b->dibSection = true;
    b->bottomUp = h.biHeight > 0;
    b->dibHeader = h;
    b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    int stride = width * 4;
    b->dibHeader.biSizeImage = static_cast<DWORD>(stride) * height;
    // Sized once and not resized in this function, because both the surface and the pointer handed
    // to the caller refer into this buffer.
    b->dibMemory.assign(static_cast<size_t>(stride) * height, 0);
    uint8_t* base = b->dibMemory.data();
    // A bottom-up DIB is a surface whose rows run backwards in memory.
    b->surface = b->bottomUp ? cairo_image_surface_create_for_data(base + static_cast<size_t>(height - 1) * stride,
                                                                   CAIRO_FORMAT_RGB24, width, height, -stride)
                             : cairo_image_surface_create_for_data(base, CAIRO_FORMAT_RGB24, width, height, stride);
    if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    if (bits)
        *bits = base;
    Bitmap* raw = b.release();
    Register(raw);
    return HandleOf<HBITMAP>(raw);
}

// Copies scan lines of a DIB into a bitmap and answers how many arrived. The whole DIB is decoded
// first, and a failed decode gives 0 before `info` is read here.
int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    Bitmap* bm = As<Bitmap>(bitmap, OBJ_BITMAP);
    int w, h;
    std::vector<uint32_t> px;
    if (!bm || !DecodeDib(info, bits, usage, &w, &h, &px))
        return 0;
    bool bottomUp = info->bmiHeader.biHeight > 0;
    PixelView v(bm->surface);
    int copied = 0;
    // Scan lines are counted from the bottom of a bottom-up DIB.
    for (UINT i = 0; i < lines; ++i) {
        int dibRow = static_cast<int>(start + i);
        if (dibRow >= h)
            break;
        int srcY = bottomUp ? h - 1 - dibRow : dibRow;
        int dstY = bottomUp ? bm->height - 1 - dibRow : dibRow;
        if (dstY < 0 || dstY >= bm->height)
            continue;
        for (int x = 0; x < std::min(w, bm->width); ++x)
            v.Row(dstY)[x] = px[static_cast<size_t>(srcY) * w + x];
        ++copied;
    }
    return copied;
}

// Makes a compatible bitmap of the header's size and, with CBM_INIT, fills it through SetDIBits().
// The result of the fill is not checked: the bitmap is returned even when no line was copied.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header)
        return nullptr;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP b = CreateCompatibleBitmap(dc, header->biWidth, height);
    if (b && (init & CBM_INIT) && bits && info)
        SetDIBits(dc, b, 0, static_cast<UINT>(height), bits, info, usage);
    return b;
}

// Works in three ways. A bit count of 0 asks for the bitmap's format, a null `bits` completes the
// size fields of the given header, and otherwise up to `lines` rows are written out as 24 or 32
// bits per pixel. The first two answer the bitmap's height, the last the number of rows copied.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT)
{
    Bitmap* bm = As<Bitmap>(bitmap, OBJ_BITMAP);
    if (!bm || !info)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Fill in the bitmap's format only.
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(bm->width) * bm->height * 4;
        return bm->height;
    }
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    int bytes = h.biBitCount / 8;
    // DIB rows are padded to multiples of 4 bytes: 3 pixels of 24 bits take 9 bytes, and (9 + 3) &
    // ~3 gives 12.
    int stride = ((bm->width * bytes) + 3) & ~3;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (height == 0)
        height = bm->height;
    bool bottomUp = h.biHeight >= 0;
    h.biWidth = bm->width;
    h.biSizeImage = static_cast<DWORD>(stride) * height;
    if (!bits)
        return bm->height;
    PixelView v(bm->surface);
    auto* out = static_cast<uint8_t*>(bits);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int dibRow = static_cast<int>(start + i);
        if (dibRow >= height)
            break;
        // Row dibRow of the output, counted from its first stored row.
        int srcY = bottomUp ? bm->height - 1 - dibRow : dibRow;
        if (srcY < 0 || srcY >= bm->height)
            continue;
        // The output begins with line `start`, so the buffer position follows `i` and not
        // `dibRow`.
        uint8_t* row = out + static_cast<size_t>(i) * stride;
        for (int x = 0; x < bm->width; ++x) {
            uint32_t p = v.Row(srcY)[x];
            // DIB pixels are stored as blue, green, red. The fourth byte is passed on for DIB
            // sections, where the program may have put its own data; for other bitmaps it is
            // unused in the surface and written as 0.
            row[x * bytes] = p & 0xff;
            row[x * bytes + 1] = (p >> 8) & 0xff;
            row[x * bytes + 2] = (p >> 16) & 0xff;
            if (bytes == 4)
                row[x * bytes + 3] = bm->dibSection ? (p >> 24) & 0xff : 0;
        }
        ++copied;
    }
    return copied;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size)
{
    if (!As<Bitmap>(bitmap, OBJ_BITMAP) || !size)
        return FALSE;
    *size = SIZE{0, 0};
    return TRUE;
}

// Copies an object's description to `out`. A null `out` asks for the size needed; a small buffer
// gets the leading part, and the answer is the number of bytes written.
int GetObjectA(HGDIOBJ handle, int size, LPVOID out)
{
    Object* o = Lookup(handle);
    if (!o)
        return 0;
    auto copy = [&](const void* what, int whole) {
        if (!out)
            return whole;
        int n = size < whole ? size : whole;
        if (n <= 0)
            return 0;
        std::memcpy(out, what, static_cast<size_t>(n));
        return n;
    };
    switch (o->type) {
    case OBJ_PEN: return copy(&static_cast<Pen*>(o)->log, sizeof(LOGPEN));
    case OBJ_BRUSH: return copy(&static_cast<Brush*>(o)->log, sizeof(LOGBRUSH));
    case OBJ_FONT: return copy(&static_cast<Font*>(o)->log, sizeof(LOGFONTA));
    case OBJ_BITMAP: {
        auto* b = static_cast<Bitmap*>(o);
        DIBSECTION ds{};
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
        // Reports the row size of the bitmap's nominal format. A monochrome bitmap 17 wide answers
        // 4 bytes, although its surface uses 32 bits for each pixel.
        ds.dsBm.bmWidthBytes = b->bpp == 1 ? ((b->width + 15) / 16) * 2 : b->width * 4;
        if (b->dibSection) {
            ds.dsBm.bmBits = b->dibMemory.data();
            ds.dsBmih = b->dibHeader;
            // A DIB section answers the longer structure if the buffer has room for it or the size
            // is being asked. A smaller buffer gets the plain BITMAP, with `bmBits` still pointing
            // at the pixels.
            if (size >= static_cast<int>(sizeof(DIBSECTION)) || !out)
                return copy(&ds, sizeof(DIBSECTION));
        }
        return copy(&ds.dsBm, sizeof(BITMAP));
    }
    case OBJ_REGION: return 0;
    default: return 0;
    }
}
