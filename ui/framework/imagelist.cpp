/*
 * Keeps a list of picture strips cut into cells of one size, and fills them from bitmap resources,
 * DIB bytes, other picture data or colours computed in code. DIB bytes first pass through
 * CanonicalDib, which checks them and rewrites them in one layout; LoadBitmapFile and FillStrip
 * then draw that layout into a screen bitmap or take its pixels directly. Strips are looked up by
 * id, where -1 usually means the selected strip, while the rectangle methods take an index, which
 * shifts when an earlier strip is removed. A completed load or cell change ends in
 * UpdateImageCount, because GetImageRect relies on the count.
 */
#include "ui/framework/imagelist.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/muldiv.h"
#include "platform/window/dialog.h"
#include "platform/window/winuser.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/imagelist_rle.h"

namespace {

// Two sides at this limit multiply to 1,073,676,289, which still fits a 32-bit integer, so pixel
// and image counts of a checked DIB do not overflow.
constexpr int32_t kMaxSide = 32767;
// Runs may describe far more pixels than they take bytes: their picture
// is unpacked only up to this size.
constexpr size_t kMaxUnpackedRuns = size_t{64} << 20;

// A packed DIB checked against its byte count and rewritten in one shape
// the drawing layer reads: a 40-byte header (no size of image, no count of
// used colours), a full colour table (2^bits entries) or the three masks,
// then the pixel rows. The block is 32-bit aligned for the header.
bool CanonicalDib(const uint8_t* bytes, size_t size, bool fileImage, std::vector<uint32_t>* out)
{
    // Both offsets count from the first byte given, with or without a file header.
    size_t start = 0, pixelOffset = 0;
    if (fileImage) {
        if (size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
            return false;
        BITMAPFILEHEADER file;
        std::memcpy(&file, bytes, sizeof file);
        start = sizeof file;
        pixelOffset = file.bfOffBits;
    }
    BITMAPINFOHEADER h;
    if (size - start < sizeof h)
        return false;
    // Copied because the info header may be unaligned, as it is after the 14-byte file header.
    std::memcpy(&h, bytes + start, sizeof h);
    // Longer headers are accepted, the old 12-byte core header is not. Comparing with the bytes
    // left keeps the table offset below within the data.
    if (h.biSize < sizeof h || h.biSize > size - start || h.biPlanes != 1)
        return false;
    // Widened before the sign is turned, since the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const bool masks = h.biCompression == BI_BITFIELDS;
    // Runs come only at their own depth and bottom-up.
    const bool runs = (h.biCompression == BI_RLE8 && bits == 8) || (h.biCompression == BI_RLE4 && bits == 4);
    if (runs && h.biHeight < 0)
        return false;
    if (h.biCompression != BI_RGB && !runs && !(masks && (bits == 16 || bits == 32)))
        return false;
    // The table as stored: the used colours when given, else 2^bits.
    const size_t full = bits <= 8 ? size_t{1} << bits : 0;
    size_t storedColours = full;
    if (bits <= 8 && h.biClrUsed > 0) {
        if (h.biClrUsed > full)
            return false;
        storedColours = h.biClrUsed;
    }
    const size_t tableAt = start + h.biSize;
    // Masks follow a 40-byte header; longer headers hold them inside.
    const size_t maskBytes = masks && h.biSize == sizeof h ? 12 : 0;
    // An 8-bit DIB with 16 used colours stores 64 bytes here, although its rewritten table will
    // take 1024.
    const size_t tableBytes = storedColours * sizeof(RGBQUAD) + maskBytes;
    if (tableAt + tableBytes > size)
        return false;
    // A bare DIB has no pixel offset, so its pixels follow the table directly. A file whose offset
    // is 0 is read the same way.
    if (!fileImage || pixelOffset == 0)
        pixelOffset = tableAt + tableBytes;
    // Pixels may start after a gap but must not overlap the table.
    if (pixelOffset < tableAt + tableBytes || pixelOffset > size)
        return false;
    // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes.
    const size_t stride = static_cast<size_t>((width * bits + 31) / 32 * 4);
    const size_t pixelBytes = stride * static_cast<size_t>(height);
    // The runs: as many bytes as the header gives, else the rest.
    size_t runBytes = size - pixelOffset;
    if (runs && h.biSizeImage > 0) {
        if (h.biSizeImage > runBytes)
            return false;
        runBytes = h.biSizeImage;
    }
    if (!runs && pixelBytes > size - pixelOffset)
        return false;
    // Plain pixels are bounded by the bytes that hold them; runs are not, so their unpacked size
    // has to be limited before the block is allocated.
    if (runs && pixelBytes > kMaxUnpackedRuns)
        return false;

    const size_t canonicalTable = full * sizeof(RGBQUAD) + (masks ? 12 : 0);
    const size_t total = sizeof h + canonicalTable + pixelBytes;
    // Zero-filled, so colours missing from a short table come out black.
    out->assign((total + 3) / 4, 0);
    auto* block = reinterpret_cast<uint8_t*>(out->data());
    BITMAPINFOHEADER c = h;
    c.biSize = sizeof c;
    // Runs are unpacked below, so the rewritten header must describe plain rows. With the used
    // colours at 0 the table is a full one, and readers can work out its size from the depth
    // alone.
    c.biCompression = runs ? BI_RGB : h.biCompression;
    c.biSizeImage = 0;
    c.biClrUsed = 0;
    c.biClrImportant = 0;
    std::memcpy(block, &c, sizeof c);
    // The masks come from right behind a 40-byte header, or from the same offset inside a longer
    // one; the result has them behind the header in both cases.
    if (masks)
        std::memcpy(block + sizeof c, bytes + (h.biSize == sizeof h ? tableAt : start + sizeof h), 12);
    else
        std::memcpy(block + sizeof c, bytes + tableAt, storedColours * sizeof(RGBQUAD));
    if (runs)
        return UnpackRleDib(bytes + pixelOffset, runBytes, bits, static_cast<int>(width), static_cast<int>(height),
                            block + sizeof c + canonicalTable, stride);
    std::memcpy(block + sizeof c + canonicalTable, bytes + pixelOffset, pixelBytes);
    return true;
}

// Works on a 32-bit copy of the pixels and writes it back. The bitmap must not be selected into a
// DC meanwhile, as GetDIBits and SetDIBits require.
void ReplaceWhite(HDC dc, HBITMAP bitmap, int width, int height, COLORREF colour)
{
    BITMAPINFO info = DibHeader32(width, height);
    std::vector<uint32_t> px(static_cast<size_t>(width) * height);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), px.data(), &info, DIB_RGB_COLORS);
    // The pixel value has red in the high byte, the reverse of a COLORREF: RGB(1, 2, 3) becomes
    // 0x010203.
    const uint32_t to = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (uint32_t& p : px)
        if ((p & 0xFFFFFF) == 0xFFFFFF)
            p = to;
    SetDIBits(dc, bitmap, 0, static_cast<UINT>(height), px.data(), &info, DIB_RGB_COLORS);
}

// The strip's pixels as 32 bits a pixel, bottom-up, read from its bitmap.
void ReadPixels(CGImageStrip* strip)
{
    // The positive height makes GetDIBits deliver the bottom row first, the same order FillStrip
    // gives the pixels it copies itself.
    BITMAPINFO info = DibHeader32(strip->width, strip->height);
    strip->pixels.assign(static_cast<size_t>(strip->width) * strip->height, 0);
    HDC screen = CreateScreenDC();
    GetDIBits(screen, strip->bitmap, 0, static_cast<UINT>(strip->height), strip->pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(screen);
}

}  // namespace

CGImageStrip::~CGImageStrip()
{
    if (bitmap)
        DeleteObject(bitmap);
}

// A strip of 64 by 32 with cells of 16 by 16 gives 64 / 16 * 32 / 16 = 8 images. Cell sizes below
// 1 give 0, which also keeps GetImageRect from dividing by zero.
void CGImageStrip::UpdateImageCount()
{
    imageCount = cellWidth > 0 && cellHeight > 0 ? ((width / cellWidth) * height) / cellHeight : 0;
}

// The list owns its strips, so pointers from GetStrip end with it.
CGImageList::~CGImageList()
{
    for (CGImageStrip* s : m_strips)
        delete s;
}

// Answers an index, not an id. For -1 that is the selection, which may itself be -1.
int32_t CGImageList::FindStrip(int32_t id) const
{
    if (id == -1)
        return m_current;
    for (size_t i = 0; i < m_strips.size(); ++i)
        if (m_strips[i]->id == id)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CGImageList::SelectStrip(int32_t id)
{
    // Cleared before the search, so an unknown id, and -1 as well, leaves nothing selected. The
    // answer is then the strip count, one past the last valid index.
    m_current = -1;
    const int32_t index = FindStrip(id);
    if (index < 0)
        return GetStripCount();
    m_current = index;
    return index;
}

const CGImageStrip* CGImageList::GetStrip(int32_t index) const
{
    return index >= 0 && index < GetStripCount() ? m_strips[static_cast<size_t>(index)] : nullptr;
}

CGImageStrip* CGImageList::StripById(int32_t id)
{
    const int32_t index = FindStrip(id);
    return index >= 0 && index < GetStripCount() ? m_strips[static_cast<size_t>(index)] : nullptr;
}

const CGImageStrip* CGImageList::StripById(int32_t id) const
{
    return GetStrip(FindStrip(id));
}

// Null also for a strip that holds no GDI bitmap, such as one made from a plain 32-bit DIB or from
// a picture; those keep pixels or a picture object instead.
HBITMAP CGImageList::GetStripBitmap(int32_t id) const
{
    const CGImageStrip* s = StripById(id);
    return s ? s->bitmap : nullptr;
}

int32_t CGImageList::GetCurrentCellWidth() const
{
    const CGImageStrip* s = GetStrip(m_current);
    return s ? s->cellWidth : 0;
}

int32_t CGImageList::GetCurrentCellHeight() const
{
    const CGImageStrip* s = GetStrip(m_current);
    return s ? s->cellHeight : 0;
}

int32_t CGImageList::GetCellWidth(int32_t id) const
{
    const CGImageStrip* s = StripById(id);
    return s ? s->cellWidth : 0;
}

int32_t CGImageList::GetCellHeight(int32_t id) const
{
    const CGImageStrip* s = StripById(id);
    return s ? s->cellHeight : 0;
}

bool CGImageList::SetCellWidth(int32_t value, int32_t id)
{
    CGImageStrip* s = StripById(id);
    if (!s)
        return false;
    // A value below 1 makes the cell as wide as the whole strip.
    s->cellWidth = value < 1 ? s->width : value;
    s->UpdateImageCount();
    return true;
}

bool CGImageList::SetCellHeight(int32_t value, int32_t id)
{
    CGImageStrip* s = StripById(id);
    if (!s)
        return false;
    s->cellHeight = value < 1 ? s->height : value;
    s->UpdateImageCount();
    return true;
}

bool CGImageList::GetImageRect(int32_t image, RECT* out, int32_t stripIndex) const
{
    if (!out)
        return false;
    *out = RECT{0, 0, 0, 0};
    const CGImageStrip* s = GetStrip(stripIndex);
    // A count above 0 implies positive cell sizes, so the divisions below need no check of their
    // own. The rectangle stays empty on failure.
    if (!s || image < 0 || image >= s->imageCount)
        return false;
    const int32_t perRow = std::max(1, s->width / s->cellWidth);
    // With 4 cells of 16 by 16 in a row, image 5 is column 1, row 1, which gives 16,16 to 32,32.
    const int32_t column = image % perRow, row = image / perRow;
    *out = RECT{column * s->cellWidth, row * s->cellHeight, (column + 1) * s->cellWidth, (row + 1) * s->cellHeight};
    return true;
}

// A negative image number means the whole strip here, where GetImageRect would refuse it.
bool CGImageList::GetImageRectEx(int32_t image, RECT* out, int32_t stripIndex) const
{
    const CGImageStrip* s = GetStrip(stripIndex);
    if (out && s && image < 0) {
        *out = RECT{0, 0, s->width, s->height};
        return true;
    }
    return GetImageRect(image, out, stripIndex);
}

// With -1 the search for a free id starts at kFirstAutomaticId; an explicit id already in use is
// refused with -1. The answer is the index of the new strip, which has no picture yet.
int32_t CGImageList::AddStrip(int32_t id)
{
    if (id == -1) {
        id = kFirstAutomaticId;
        while (id < 0xFFFF && FindStrip(id) >= 0)
            ++id;
    } else if (FindStrip(id) >= 0) {
        return -1;
    }
    auto* strip = new CGImageStrip;
    strip->id = id;
    m_strips.push_back(strip);
    return GetStripCount() - 1;
}

void CGImageList::RemoveStrip(int32_t id)
{
    // Here -1 does not stand for the selected strip; it removes nothing.
    if (id == -1)
        return;
    const int32_t index = FindStrip(id);
    if (index < 0)
        return;
    delete m_strips[static_cast<size_t>(index)];
    m_strips.erase(m_strips.begin() + index);
    // Later strips move down by one, so the selection moves with its strip: with 3 selected,
    // removing index 1 leaves 2 selected. Removing the selected strip clears the selection.
    if (m_current == index)
        m_current = -1;
    else if (m_current > index)
        --m_current;
}

// Makes a screen bitmap from a DIB, with or without a file header, and stores it under `id`. With
// id -1 no strip is made and the bitmap goes to the caller through `made`; otherwise the strip
// owns it and `made` only lends the handle.
bool CGImageList::LoadBitmapFile(const void* bytes, size_t size, int32_t id, COLORREF replacement, int32_t flags,
                                 bool replace, HBITMAP* made)
{
    if (made)
        *made = nullptr;
    CGImageStrip* existing = id >= 0 ? StripById(id) : nullptr;
    // Success without loading anything: the strip stays as it is and `made` stays null.
    if (existing && !replace)
        return true;
    if (!bytes)
        return false;
    const auto* data = static_cast<const uint8_t*>(bytes);
    const bool fileImage = size >= 2 && data[0] == 'B' && data[1] == 'M';
    std::vector<uint32_t> dib;
    // Checked before the existing strip is touched, so bad bytes leave the old picture in place.
    if (!CanonicalDib(data, size, fileImage, &dib))
        return false;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    const int width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HDC screen = CreateScreenDC();
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC mem = bitmap ? CreateCompatibleDC(screen) : nullptr;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        // Must match the table size CanonicalDib writes, or the pixels would be read from the
        // wrong place.
        const size_t table = header->biBitCount <= 8 ? (size_t{1} << header->biBitCount) * sizeof(RGBQUAD)
                             : header->biCompression == BI_BITFIELDS ? 12
                                                                     : 0;
        StretchDIBits(mem, 0, 0, width, height, 0, 0, width, height,
                      reinterpret_cast<const uint8_t*>(dib.data()) + sizeof(BITMAPINFOHEADER) + table,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
        // The bitmap has to leave the DC before ReplaceWhite reads its pixels.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    // White pixels of true-colour pictures take the replacement colour (-1:
    // the button face).
    if (bitmap && (flags & kReplaceWhite) && header->biBitCount >= 24)
        ReplaceWhite(screen, bitmap, width, height,
                     replacement == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_BTNFACE) : replacement);
    DeleteDC(screen);
    if (!bitmap)
        return false;
    if (made)
        *made = bitmap;
    if (id == -1)
        return true;  // no strip: the bitmap is the caller's
    CGImageStrip* strip = existing;
    // The strip object is kept, so its id, index and selection survive. Its old bitmap is deleted,
    // and handles handed out earlier are no longer valid.
    if (strip) {
        if (strip->bitmap)
            DeleteObject(strip->bitmap);
    } else {
        strip = m_strips[static_cast<size_t>(AddStrip(id))];
    }
    strip->bitmap = bitmap;
    // One cell covers the whole picture until the caller sets cell sizes, so those calls must come
    // after the load.
    strip->width = strip->cellWidth = width;
    strip->height = strip->cellHeight = height;
    strip->UpdateImageCount();
    ReadPixels(strip);
    return true;
}

bool CGImageList::LoadBitmapStrip(void* module, int32_t id, int32_t cellWidth, int32_t cellHeight, COLORREF replacement,
                                  UINT flags)
{
    // Integer resource names are 16 bits wide, which sets this range.
    if (id <= 0 || id > 0xFFFF)
        return false;
    // A strip already loaded keeps its picture and its cell sizes; the arguments are ignored.
    if (FindStrip(id) >= 0)
        return true;
    LPCSTR name = MAKEINTRESOURCEA(id);
    auto* owner = static_cast<HMODULE>(module);
    HRSRC resource = FindResourceA(owner, name, RT_BITMAP);
    // This one id can do without a resource: its pictures are then added by AddDialogPictures.
    if (!resource && id == kDialogPictureStrip)
        return AddDialogPictures(id);
    if (!resource || !LoadBitmapFile(LockResource(LoadResource(owner, resource)), SizeofResource(owner, resource), id,
                                     replacement, static_cast<int32_t>(flags) & kReplaceWhite, false, nullptr))
        return false;
    SetCellWidth(cellWidth, id);
    SetCellHeight(cellHeight, id);
    return true;
}

// Sets size and pixels but neither cells nor the image count, which AddDibStrip does afterwards.
bool CGImageList::FillStrip(CGImageStrip* strip, const std::vector<uint32_t>& dib)
{
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    const int width = header->biWidth, height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const size_t table = header->biBitCount <= 8                 ? (size_t{1} << header->biBitCount) * sizeof(RGBQUAD)
                         : header->biCompression == BI_BITFIELDS ? 12
                                                                 : 0;
    const auto* bits = reinterpret_cast<const uint8_t*>(dib.data()) + sizeof(BITMAPINFOHEADER) + table;
    strip->width = width;
    strip->height = height;
    // Drawing into a screen bitmap would not keep the alpha byte, so these pixels are copied
    // directly and the strip gets no GDI bitmap.
    if (header->biBitCount == 32 && header->biCompression == BI_RGB) {
        // Taken as they are (alpha included), rows turned bottom-up.
        strip->pixels.resize(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row) {
            // For a top-down DIB of height 3, row 0 of the strip is taken from row 2.
            const int from = header->biHeight < 0 ? height - 1 - row : row;
            std::memcpy(strip->pixels.data() + static_cast<size_t>(row) * width,
                        bits + static_cast<size_t>(from) * width * 4, static_cast<size_t>(width) * 4);
        }
        return true;
    }
    HDC screen = CreateScreenDC();
    // GDI converts colour tables, masks and the other depths while drawing; ReadPixels then
    // fetches the result as 32-bit pixels.
    strip->bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC mem = strip->bitmap ? CreateCompatibleDC(screen) : nullptr;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, strip->bitmap);
        StretchDIBits(mem, 0, 0, width, height, 0, 0, width, height, bits, reinterpret_cast<const BITMAPINFO*>(header),
                      DIB_RGB_COLORS, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteDC(screen);
    if (!strip->bitmap)
        return false;
    ReadPixels(strip);
    return true;
}

bool CGImageList::AddPictureStrip(const void* bytes, size_t size, const char* name, int32_t cellWidth,
                                  int32_t cellHeight)
{
    // Decoded before a strip is added, so unreadable bytes leave the list unchanged.
    std::unique_ptr<Picture> picture = Picture::Load(bytes, size);
    if (!picture)
        return false;
    const int32_t index = AddStrip(-1);
    if (index < 0)
        return false;
    CGImageStrip* strip = m_strips[static_cast<size_t>(index)];
    HDC screen = CreateScreenDC();
    // Himetric units are hundredths of a millimetre, 2540 to the inch: a picture 2540 wide is 96
    // pixels wide on a 96 dpi screen.
    strip->width = MulDiv(picture->HimetricWidth(), GetDeviceCaps(screen, LOGPIXELSX), 2540);
    strip->height = MulDiv(picture->HimetricHeight(), GetDeviceCaps(screen, LOGPIXELSY), 2540);
    DeleteDC(screen);
    strip->picture = std::move(picture);
    strip->name = name ? name : "";
    // A cell of 0 would hold no image: it too stands for the whole picture.
    strip->cellWidth = cellWidth <= 0 ? strip->width : cellWidth;
    strip->cellHeight = cellHeight <= 0 ? strip->height : cellHeight;
    strip->UpdateImageCount();
    return true;
}

bool CGImageList::AddDibStrip(const void* bytes, size_t size, const char* name, bool asDib, int32_t cellWidth,
                              int32_t cellHeight)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (!data)
        return false;
    bool fileImage = false;
    if (size > sizeof(BITMAPFILEHEADER) && data[0] == 'B' && data[1] == 'M') {
        uint32_t fileSize = 0;
        std::memcpy(&fileSize, data + 2, sizeof fileSize);
        // The two letters alone do not make a bitmap file; the size stored in the header must
        // equal the byte count too.
        fileImage = fileSize == size;
    }
    // Bytes that are neither a bitmap file nor declared a bare DIB go to the picture loader.
    if (!fileImage && !asDib)
        return AddPictureStrip(bytes, size, name, cellWidth, cellHeight);
    std::vector<uint32_t> dib;
    if (!CanonicalDib(data, size, fileImage, &dib))
        return false;
    const int32_t index = AddStrip(-1);
    if (index < 0)
        return false;
    CGImageStrip* strip = m_strips[static_cast<size_t>(index)];
    if (!FillStrip(strip, dib))
        return false;  // stays an empty strip with its id
    strip->name = name ? name : "";
    strip->cellWidth = cellWidth <= 0 ? strip->width : cellWidth;
    strip->cellHeight = cellHeight <= 0 ? strip->height : cellHeight;
    strip->UpdateImageCount();
    return true;
}

// Uses the name as a cache key and answers an id, not an index. When a strip of that name exists,
// ignoring case, the bytes and cell sizes given are not looked at.
int32_t CGImageList::FindOrAddNamedStrip(const void* bytes, size_t size, const char* name, bool asDib,
                                         int32_t cellWidth, int32_t cellHeight)
{
    if (!name)
        return -1;
    bool blank = true;
    // Spaces and the control characters 9 to 13, tab to carriage return, count as blank. A blank
    // name could not be told from an unnamed strip, so it is refused.
    for (const char* c = name; *c && blank; ++c)
        blank = *c == ' ' || (*c >= 9 && *c <= 13);
    if (blank)
        return -1;
    for (const CGImageStrip* s : m_strips)
        if (!s->name.IsEmpty() && s->name.CompareNoCase(name) == 0)
            return s->id;
    if (!AddDibStrip(bytes, size, name, asDib, cellWidth, cellHeight))
        return -1;
    // AddDibStrip appends, so the new strip is the last one.
    return m_strips.back()->id;
}

// Paints check marks from two built-in tables into a 24-bit DIB in memory and loads it like any
// other bitmap, so `id`, `replace` and `made` act as in LoadBitmapFile.
bool CGImageList::AddCheckMarkStrip(COLORREF inner, COLORREF outer, COLORREF shade, int32_t id, bool replace,
                                    HBITMAP* made)
{
    // One character a pixel, bottom row first: o outer, i inner, m their mix.
    static const char kPattern[] =
        "miiiioooommooooiiiimomiiioommiimmooiiimoomiiiomiiiiiimoiiimooommiomiiiiiimoimmoooooommiiiiiiiimmoooo";
    // How far each pixel is pulled toward the shade colour, in 73rds.
    static const uint8_t kShade[100] = {
        64, 18, 0,  0,  0,  0,  0,  5,  36, 64, 69, 46, 5,  0,  0,  0,  0,  0,  13, 69,  //
        36, 50, 0,  0,  0,  0,  13, 69, 50, 18, 13, 50, 69, 13, 0,  0,  0,  5,  50, 46,  //
        5,  69, 28, 5,  0,  5,  69, 28, 0,  0,  0,  5,  28, 69, 5,  0,  0,  28, 69, 5,   //
        0,  13, 69, 50, 13, 46, 50, 5,  0,  0,  0,  0,  0,  50, 36, 18, 50, 69, 13, 0,   //
        0,  0,  5,  46, 69, 69, 13, 0,  0,  0,  0,  0,  0,  18, 64, 64, 36, 5,  0,  0};
    // Four images of 5 by 5 side by side. A row takes 60 bytes, already a multiple of 4, so the
    // pixels can be written without padding.
    constexpr int kWidth = 20, kHeight = 5, kRowBytes = kWidth * 3;
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + kRowBytes * kHeight);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = kRowBytes * kHeight;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 4724;
    std::memcpy(dib.data(), &h, sizeof h);
    const COLORREF mix = MixColor(outer, 0.5, inner);
    uint8_t* px = dib.data() + sizeof h;
    for (int i = 0; i < kWidth * kHeight; ++i, px += 3) {
        const char kind = kPattern[i];
        const COLORREF base = kind == 'o' ? outer : kind == 'i' ? inner : mix;
        // The base colour is chosen first and shaded second. An entry of 36 pulls it 36/73, about
        // half way; the largest, 69, stops short of the pure shade colour.
        const COLORREF c = MixColor(shade, kShade[i] / 73.0, base);
        px[0] = GetBValue(c);
        px[1] = GetGValue(c);
        px[2] = GetRValue(c);
    }
    // Flags of 0 leave white pixels alone, so the replacement colour passed here has no effect.
    if (!LoadBitmapFile(dib.data(), dib.size(), id, 0, 0, replace, made))
        return false;
    // A width of 5 cuts the strip into its images: 20 / 5 * 5 / 5 = 4. With id -1 no strip was
    // made, and the bitmap in `made` is the result.
    return SetCellWidth(5, id) || id == -1;
}

// Made on the first call and shared by all callers; its strips are deleted when the program ends,
// so callers must not delete the list.
CGImageList* GetSharedImageList()
{
    static CGImageList shared;
    return &shared;
}
