// Cursors: the system's standard shapes (fixed handles), cursors made from
// bitmaps, and the one cursor the display shows.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/winerror.h"
#include "platform/window/dialog.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace winsys;

namespace {

// Keeps the process's cursors as opaque handles and tells the display which one to show. A handle
// is either one of the system ids below plus a fixed base, or a number handed out by Register for
// a shape that came from a resource, CreateCursor or CreateIconIndirect; CursorPlanesOf turns both
// back into a description of the shape. The shapes, the resource cache, the current cursor and the
// show count share one lock. SetCursor and ShowCursor change state under it, release it, and then
// call Tell, which takes it again.
const UINT kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                               32644, 32645, 32646, 32648, 32649, 32650, 32651};

// The largest id, 32651, gives 0x37F8B, below the 0x40000 where made handles start, so the two
// ranges can't meet.
HCURSOR SystemHandle(UINT id)
{
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x30000 + id));
}

struct Cursors {
    std::mutex lock;
    std::map<uintptr_t, CursorPlanes> made;  // handle value -> shape
    std::map<uintptr_t, HCURSOR> loaded;     // resource id -> its one shared handle
    uintptr_t next = 0x40000;                // handles are never reused
    HCURSOR current = nullptr;
    // Below zero hides the cursor; the start value 0 shows it.
    int showCount = 0;
};

// Allocated on first use and not deleted, so the table still stands while static objects are being
// destroyed at exit.
Cursors& C()
{
    static auto* c = new Cursors;
    return *c;
}

// Takes the lock itself, and std::mutex isn't recursive, so callers must not hold it. The first
// two handles are 0x40000 and 0x40004.
HCURSOR Register(CursorPlanes shape)
{
    std::lock_guard g(C().lock);
    uintptr_t h = C().next;
    C().next += 4;
    C().made[h] = std::move(shape);
    return reinterpret_cast<HCURSOR>(h);
}

// What the display should show now.
void Tell()
{
    HCURSOR shown;
    {
        // The value is copied out and the lock dropped before the backend runs, so a backend that
        // calls GetCursor or CursorPlanesOf from CursorChanged doesn't deadlock on it.
        std::lock_guard g(C().lock);
        shown = C().showCount < 0 ? nullptr : C().current;
    }
    if (auto* backend = CurrentDisplayBackend())
        backend->CursorChanged(shown);
}

}  // namespace

// Fills *shape with a copy, so it outlives a later DestroyCursor. For a system cursor only
// systemId is filled in; for null, a destroyed handle or an unknown one the answer is false and
// *shape is untouched.
bool winsys::CursorPlanesOf(HCURSOR cursor, CursorPlanes* shape)
{
    if (UINT id = SystemCursorId(cursor)) {
        *shape = CursorPlanes{};
        shape->systemId = id;
        return true;
    }
    std::lock_guard g(C().lock);
    auto it = C().made.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == C().made.end())
        return false;
    *shape = it->second;
    return true;
}

namespace {

// Starts at the last byte and shifts upwards: the bytes 34 12 give 0x1234. At most 4 bytes fit the
// result.
uint32_t ReadLe(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

// Sizes and offsets are checked before the bytes behind them are read, and *shape is written only
// at the end, so a rejected file leaves it as it was. Only the first image of the file is used.
bool winsys::ParseCursorFile(const void* bytes, size_t size, CursorPlanes* shape)
{
    // ICONDIR (reserved 0, type 2, count) and the first ICONDIRENTRY.
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (!b || size < 6 + 16 || ReadLe(b, 2) != 0 || ReadLe(b + 2, 2) != 2 || ReadLe(b + 4, 2) < 1)
        return false;
    const uint8_t* entry = b + 6;
    const uint32_t imageSize = ReadLe(entry + 8, 4), offset = ReadLe(entry + 12, 4);
    // Testing offset first keeps size - offset from wrapping. The 40 bytes cover the header read
    // next.
    if (offset > size || imageSize > size - offset || imageSize < 40)
        return false;
    // The image: BITMAPINFOHEADER (height counts both planes), two colours,
    // the XOR plane, then the AND plane, rows bottom-up and DWORD-aligned.
    const uint8_t* image = b + offset;
    const uint32_t headerSize = ReadLe(image, 4);
    const int width = static_cast<int>(ReadLe(image + 4, 4));
    const int doubled = static_cast<int>(ReadLe(image + 8, 4));
    if (headerSize != 40 || ReadLe(image + 14, 2) != 1 || ReadLe(image + 16, 4) != 0 || width <= 0 || width > 256 ||
        doubled <= 0 || doubled % 2 != 0 || doubled / 2 > 256)
        return false;
    const int height = doubled / 2;
    // Source rows are padded to 4 bytes, stored rows to 2. A width of 16 gives 4 and 2, and a 32
    // by 32 cursor needs 40 + 8 + 2 * 4 * 32 = 304 bytes.
    const size_t srcRow = static_cast<size_t>((width + 31) / 32 * 4);
    const size_t need = 40 + 8 + 2 * srcRow * static_cast<size_t>(height);
    if (imageSize < need)
        return false;
    // Colour 1 white (the usual) keeps the XOR bits; colour 1 black turns them.
    const uint8_t* colours = image + 40;
    const bool invert = colours[4] < 128 && colours[5] < 128 && colours[6] < 128;
    const uint8_t* xorBits = colours + 8;
    const uint8_t* andBits = xorBits + srcRow * static_cast<size_t>(height);
    const size_t dstRow = static_cast<size_t>((width + 15) / 16 * 2);
    CursorPlanes out;
    out.width = width;
    out.height = height;
    out.hotX = std::clamp(static_cast<int>(ReadLe(entry + 4, 2)), 0, width - 1);
    out.hotY = std::clamp(static_cast<int>(ReadLe(entry + 6, 2)), 0, height - 1);
    out.andMask.assign(dstRow * static_cast<size_t>(height), 0);
    out.xorMask.assign(dstRow * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // The file's last row is the top one: with height 32, y = 0 reads row 31. Only dstRow
        // bytes are copied, which drops the extra padding.
        const size_t from = srcRow * static_cast<size_t>(height - 1 - y), to = dstRow * static_cast<size_t>(y);
        for (size_t i = 0; i < dstRow; ++i) {
            out.andMask[to + i] = andBits[from + i];
            out.xorMask[to + i] = invert ? static_cast<uint8_t>(~xorBits[from + i]) : xorBits[from + i];
        }
    }
    *shape = std::move(out);
    return true;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    // System ids come first, so a program resource with the same number isn't looked up.
    for (UINT c : kSystemCursors)
        if (c == id)
            return SystemHandle(id);
    // A cursor resource of the program: made once, then the same handle.
    {
        std::lock_guard g(C().lock);
        auto it = C().loaded.find(id);
        if (it != C().loaded.end())
            return it->second;
    }
    HRSRC resource = FindResourceA(nullptr, name, RT_CURSOR);
    CursorPlanes shape;
    if (!resource ||
        !ParseCursorFile(LockResource(LoadResource(nullptr, resource)), SizeofResource(nullptr, resource), &shape)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HCURSOR made = Register(std::move(shape));
    std::lock_guard g(C().lock);
    // The lock was free during parsing, so another thread may have stored this id meanwhile;
    // emplace then keeps the first entry and both callers get that handle.
    return C().loaded.emplace(id, made).first->second;
}

UINT SystemCursorId(HCURSOR cursor)
{
    auto v = reinterpret_cast<uintptr_t>(cursor);
    for (UINT c : kSystemCursors)
        if (v == 0x30000 + c)
            return c;
    return 0;
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane)
{
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andPlane || !xorPlane) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CursorPlanes s;
    s.hotX = std::clamp(xHotSpot, 0, width - 1);
    s.hotY = std::clamp(yHotSpot, 0, height - 1);
    s.width = width;
    s.height = height;
    // A width of 20 takes 4 bytes a row. Each plane must hold this many bytes; both are copied, so
    // the caller keeps its buffers.
    size_t bytes = static_cast<size_t>((width + 15) / 16 * 2) * height;  // word-aligned rows
    s.andMask.assign(static_cast<const uint8_t*>(andPlane), static_cast<const uint8_t*>(andPlane) + bytes);
    s.xorMask.assign(static_cast<const uint8_t*>(xorPlane), static_cast<const uint8_t*>(xorPlane) + bytes);
    return Register(std::move(s));
}

HICON CreateIconIndirect(const ICONINFO* info)
{
    if (!info || !info->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BITMAP bm{};
    if (!GetObjectA(info->hbmMask, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    // Without a colour bitmap the mask holds the AND plane over the XOR plane.
    int width = bm.bmWidth, height = info->hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    if (width > 256 || height <= 0 || height > 256)
        return nullptr;
    auto pixels = [](HBITMAP b, int w, int h, std::vector<uint32_t>* out) {
        BITMAPINFO bi{};
        // The negative height asks for top-down rows, so row y begins at y * w.
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        out->assign(static_cast<size_t>(w) * h, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        int lines = GetDIBits(dc, b, 0, static_cast<UINT>(h), out->data(), &bi, DIB_RGB_COLORS);
        DeleteDC(dc);
        return lines == h;
    };
    std::vector<uint32_t> mask, colour;
    if (!pixels(info->hbmMask, width, info->hbmColor ? height : height * 2, &mask))
        return nullptr;
    if (info->hbmColor && !pixels(info->hbmColor, width, height, &colour))
        return nullptr;
    CursorPlanes s;
    s.width = width;
    s.height = height;
    s.hotX = info->fIcon ? width / 2 : std::clamp(static_cast<int>(info->xHotspot), 0, width - 1);
    s.hotY = info->fIcon ? height / 2 : std::clamp(static_cast<int>(info->yHotspot), 0, height - 1);
    const int stride = (width + 15) / 16 * 2;
    s.andMask.assign(static_cast<size_t>(stride) * height, 0);
    s.xorMask.assign(static_cast<size_t>(stride) * height, 0);
    // A pixel counts as 1 when its channels add up to more than 381, so a colour bitmap is reduced
    // to black and white here.
    auto bright = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 127; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel is the high bit: x = 10 lands in byte 1 as 0x20.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            size_t at = static_cast<size_t>(y) * stride + x / 8;
            if (bright(mask[static_cast<size_t>(y) * width + x]))
                s.andMask[at] |= bit;
            uint32_t c = info->hbmColor ? colour[static_cast<size_t>(y) * width + x]
                                        : mask[static_cast<size_t>(y + height) * width + x];
            if (bright(c))
                s.xorMask[at] |= bit;
        }
    return Register(std::move(s));
}

BOOL DestroyCursor(HCURSOR cursor)
{
    if (SystemCursorId(cursor))
        return TRUE;  // the shared system cursors stay
    std::lock_guard g(C().lock);
    for (const auto& [id, handle] : C().loaded)
        if (handle == cursor)
            return TRUE;  // so do the program's resource cursors
    return C().made.erase(reinterpret_cast<uintptr_t>(cursor)) ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON icon)
{
    // Icons made by CreateIconIndirect live in the same table as cursors.
    return DestroyCursor(icon);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old;
    {
        std::lock_guard g(C().lock);
        old = C().current;
        C().current = cursor;
    }
    if (old != cursor)
        Tell();
    return old;
}

HCURSOR GetCursor()
{
    std::lock_guard g(C().lock);
    return C().current;
}

int ShowCursor(BOOL show)
{
    int count;
    bool changed;
    {
        std::lock_guard g(C().lock);
        int before = C().showCount;
        count = show ? ++C().showCount : --C().showCount;
        // Only crossing between 0 and -1 alters the display: going from -1 to -2 sends nothing.
        changed = (before < 0) != (count < 0);
    }
    if (changed)
        Tell();
    return count;
}
