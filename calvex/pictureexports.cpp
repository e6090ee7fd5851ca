// The host's picture strip (kz_loadPicture and the rest): one picture of
// the process cut into cells numbered row by row; a cell is drawn into a
// device context or saved, as the whole strip can be, as a 32-bit BMP file.
// Files are read by the image list's checked BMP reader and the picture
// decoder (PNG, JPEG, GIF, icons); an unreadable or damaged file leaves no
// picture and the load still answers true. A resource id loads one of the
// library's own strips (131, 135, 149, 200), the colour of its first pixel
// turned into the window colour.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calvex/exports.h"
#include "core/text/cstring.h"
#include "forms/libraryres.h"
#include "platform/gdi/picture.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/dialog.h"
#include "platform/window/winuser.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/imagelist.h"

namespace {

using CText = const char*;

struct PictureState {
    std::unique_ptr<Picture> picture;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t cellNumber = -1;
    int32_t totalWidth = 0, totalHeight = 0;
    int32_t sourceId = 0;
    CString sourceFile;
};

// Kept while the library is loaded: an unload (or the process's end)
// frees the picture with the library's other static objects.
PictureState& State()
{
    static PictureState state;
    return state;
}

// The picture of a file's bytes: BMP through the image list's checked
// reader, the other kinds through the decoder; null for anything else.
std::unique_ptr<Picture> ReadPicture(const void* bytes, size_t size)
{
    CGImageList list;
    if (!bytes || size == 0 || !list.AddDibStrip(bytes, size, "", false, 0, 0) || list.GetStripCount() < 1)
        return nullptr;
    const CGImageStrip* strip = list.GetStrip(0);
    if (!strip || strip->width <= 0 || strip->height <= 0)
        return nullptr;
    if (strip->picture)
        return Picture::FromPixels(strip->picture->Width(), strip->picture->Height(), strip->picture->Pixels());
    // The strip's rows run bottom-up; a picture's top-down.
    const size_t w = static_cast<size_t>(strip->width), h = static_cast<size_t>(strip->height);
    if (strip->pixels.size() != w * h)
        return nullptr;
    std::vector<uint32_t> rows(w * h);
    for (size_t y = 0; y < h; ++y)
        std::memcpy(rows.data() + y * w, strip->pixels.data() + (h - 1 - y) * w, w * sizeof(uint32_t));
    // A bitmap without alpha values (all 0) is opaque.
    if (std::all_of(rows.begin(), rows.end(), [](uint32_t p) { return (p >> 24) == 0; }))
        for (uint32_t& p : rows)
            p |= 0xFF000000u;
    return Picture::FromPixels(strip->width, strip->height, std::move(rows));
}

std::unique_ptr<Picture> ReadPictureFile(const char* path)
{
    std::FILE* in = std::fopen(path, "rb");
    if (!in)
        return nullptr;
    std::vector<char> bytes;
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(in);
    return ReadPicture(bytes.data(), bytes.size());
}

// A bitmap resource of the library, loaded as a transparent bitmap: the
// pixels of the first pixel's colour take the window colour.
std::unique_ptr<Picture> ReadLibraryBitmap(int32_t id)
{
    HMODULE module = static_cast<HMODULE>(LibraryModuleHandle());
    HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP) : nullptr;
    HGLOBAL data = found ? LoadResource(module, found) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    std::unique_ptr<Picture> picture = ReadPicture(bytes, bytes ? SizeofResource(module, found) : 0);
    if (!picture)
        return nullptr;
    std::vector<uint32_t> pixels = picture->Pixels();
    // The first pixel of the bitmap's rows, which run bottom-up.
    const uint32_t key = pixels[static_cast<size_t>(picture->Height() - 1) * picture->Width()];
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const uint32_t replaced = 0xFF000000u | uint32_t{GetRValue(window)} << 16 | uint32_t{GetGValue(window)} << 8 |
                              uint32_t{GetBValue(window)};
    for (uint32_t& p : pixels)
        if (p == key)
            p = replaced;
    return Picture::FromPixels(picture->Width(), picture->Height(), std::move(pixels));
}

int32_t DrawCell(HDC dc)
{
    PictureState& s = State();
    if (!s.picture || s.cellWidth == 0 || s.cellHeight == 0 || !dc)
        return 0;
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int32_t whole = s.picture->HimetricWidth();
    const int32_t w = std::min(whole, MulDiv(s.cellWidth, 2540, dpiX));
    const int32_t h = std::min(s.picture->HimetricHeight(), MulDiv(s.cellHeight, 2540, dpiY));
    if (w == 0 || h == 0)
        return 0;
    int32_t offsetX = 0, offsetY = 0;
    if (s.cellNumber != -1) {
        const int32_t perRow = static_cast<int32_t>(static_cast<double>(whole) / w + 0.5);
        const int32_t row = perRow > 0 ? s.cellNumber / perRow : 0;
        const int32_t column = s.cellNumber - row * (whole / w);
        offsetX = MulDiv(column * s.cellWidth, 2540, dpiX);
        offsetY = MulDiv(row * s.cellHeight, 2540, dpiY);
    }
    if (MulDiv(h, dpiY, 2540) == 0)
        return 0;
    return s.picture->Render(dc, 0, 0, s.cellWidth, s.cellHeight, offsetX, h + offsetY, w, -h) ? 1 : 0;
}

void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

CALVEX_API bool kz_loadPicture(int32_t resourceId, CText file, int32_t width, int32_t height)
{
    PictureState& s = State();
    s.cellWidth = width;
    s.cellHeight = height;
    const CString name = file ? file : "";
    if (s.picture && s.sourceId == resourceId && s.sourceFile == name)
        return true;
    s.totalWidth = s.totalHeight = 0;
    s.sourceId = 0;
    s.sourceFile.Empty();
    s.picture.reset();
    if (resourceId != 0) {
        s.picture = ReadLibraryBitmap(resourceId);
        if (!s.picture)
            return false;  // no such resource
    } else {
        s.picture = ReadPictureFile(name);
        if (!s.picture)
            return true;  // an unreadable file or another kind: the empty picture
    }
    HDC screen = CreateScreenDC();
    s.totalWidth = MulDiv(s.picture->HimetricWidth(), GetDeviceCaps(screen, LOGPIXELSX), 2540);
    s.totalHeight = MulDiv(s.picture->HimetricHeight(), GetDeviceCaps(screen, LOGPIXELSY), 2540);
    DeleteDC(screen);
    s.sourceId = resourceId;
    s.sourceFile = name;
    return true;
}

CALVEX_API void kz_setPicture(int32_t width, int32_t height, int32_t number)
{
    State().cellWidth = width;
    State().cellHeight = height;
    State().cellNumber = number;
}

CALVEX_API int32_t kz_setPictureNumber(int32_t number)
{
    State().cellNumber = number;
    return number;
}

CALVEX_API int32_t kz_getTotalWidth()
{
    return State().totalWidth;
}

CALVEX_API int32_t kz_getTotalHeight()
{
    return State().totalHeight;
}

CALVEX_API int32_t kz_getWidth()
{
    return State().cellWidth;
}

CALVEX_API int32_t kz_getHeight()
{
    return State().cellHeight;
}

CALVEX_API int32_t kz_getImageCount()
{
    const PictureState& s = State();
    if (s.cellWidth == 0 || s.cellHeight == 0)
        return 0;
    return (s.totalHeight / s.cellHeight) * (s.totalWidth / s.cellWidth);
}

CALVEX_API int32_t kz_drawPictureInMem(void* dc)
{
    return DrawCell(static_cast<HDC>(dc));
}

CALVEX_API bool kz_savePicture(CText file, int32_t number)
{
    PictureState& s = State();
    if (number >= 0)
        s.cellNumber = number;
    if (!file || !s.picture || s.cellWidth <= 0 || s.cellHeight <= 0)
        return false;
    const int w = s.cellWidth, h = s.cellHeight;
    HDC screen = CreateScreenDC();
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HDC mem = bitmap ? CreateCompatibleDC(screen) : nullptr;
    bool drawn = false;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    BITMAPINFO info{};
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        drawn = DrawCell(mem) != 0;
        SelectObject(mem, old);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        GetDIBits(mem, bitmap, 0, static_cast<UINT>(h), nullptr, &info, DIB_RGB_COLORS);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;  // rows bottom-up
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
        if (drawn)
            drawn = GetDIBits(mem, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS) == h;
        DeleteDC(mem);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(screen);
    if (!drawn)
        return false;
    std::string out;
    const uint32_t image = static_cast<uint32_t>(pixels.size());
    out += "BM";
    PutLE(out, image + 66, 4);
    PutLE(out, 0, 4);
    PutLE(out, 66, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(w), 4);
    PutLE(out, static_cast<uint32_t>(h), 4);
    PutLE(out, 1, 2);
    PutLE(out, 32, 2);
    PutLE(out, BI_RGB, 4);
    PutLE(out, image, 4);
    PutLE(out, 4724, 4);
    PutLE(out, 4724, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    out.append(12, '\0');
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    std::FILE* target = std::fopen(file, "wb");
    if (!target)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), target) == out.size();
    return std::fclose(target) == 0 && written;
}

CALVEX_API bool kz_saveImageSet(CText file)
{
    PictureState& s = State();
    const int32_t w = s.cellWidth, h = s.cellHeight, n = s.cellNumber;
    s.cellWidth = s.totalWidth;
    s.cellHeight = s.totalHeight;
    s.cellNumber = -1;
    const bool saved = kz_savePicture(file, -1);
    s.cellWidth = w;
    s.cellHeight = h;
    s.cellNumber = n;
    return saved;
}
