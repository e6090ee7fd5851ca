// The picture of a cell: loaded into (or selected in) the image list,
// placed by the stretch mode and the alignment, and drawn on screen or,
// for the printer, through a 32-bit DIB copy.
#include <algorithm>
#include <vector>

#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/imagelist.h"

namespace {

// Finds, places and paints a cell's picture. DrawImage calls PlaceImage, which first has
// PrepareImage load or select the strip, then sizes the picture from its pixels at 120 per inch
// and aligns it in the cell. DrawImage clips the result and reports it to its caller, which
// arranges the text around it. The image list is shared state: the strip selected there changes
// with each picture, so drawing names its strip explicitly.
constexpr int32_t kScratchStrip = 0xFFF2;

CGImageList* ListOf(const CCellPaintInfo* info)
{
    return info->imageList ? info->imageList : GetSharedImageList();
}

int Resolution(HDC dc, int index)
{
    // Without a DC the answer is 120, which leaves a picture at one unit per pixel.
    return dc ? GetDeviceCaps(dc, index) : 120;
}

}  // namespace

bool CCell::PrepareImage(CCellPaintInfo* info)
{
    CGImageList* list = ListOf(info);
    if (info->pictureData) {
        // The scratch strip is removed before it is loaded again; other numbers go straight to
        // LoadBitmapFile.
        if (info->pictureNumber == kScratchStrip)
            list->RemoveStrip(kScratchStrip);
        const bool loaded =
            list->LoadBitmapFile(info->pictureData, info->pictureSize, info->pictureNumber, info->backColor,
                                 CGImageList::kReplaceWhite, info->pictureIsFileImage, nullptr);
        list->SelectStrip(info->pictureNumber);
        return loaded;
    }
    // With neither data nor a strip there is nothing to show.
    if (info->pictureStrip == -1)
        return false;
    list->SelectStrip(info->pictureStrip);
    return true;
}

bool CCell::PlaceImage(const RECT* cell, CCellPaintInfo* info, RECT* picture, RECT* source) const
{
    *picture = *source = RECT{0, 0, 0, 0};
    if (!cell || !info || !PrepareImage(info))
        return false;
    CGImageList* list = ListOf(info);
    // A strip of -1 means the picture number is itself the strip, holding one picture at index 0.
    // Otherwise the number counts within the strip: strip 3 with number 5 is image 5 of strip 3.
    const int32_t strip = info->pictureStrip == -1 ? info->pictureNumber : info->pictureStrip;
    const int32_t image = info->pictureStrip == -1 ? 0 : info->pictureNumber;
    if (!list->GetImageRect(image, source, list->FindStrip(strip)))
        return false;
    const int x = cell->left, y = cell->top, w = cell->right - cell->left, h = cell->bottom - cell->top;
    // A 240 pixel wide image is 2 inches, so on a 600 dots per inch reference DC it takes 1200
    // units.
    int pw = MulDiv(source->right - source->left, Resolution(info->referenceDC, LOGPIXELSX), 120);
    int ph = MulDiv(source->bottom - source->top, Resolution(info->referenceDC, LOGPIXELSY), 120);
    // An empty picture is not placed (and never divided by).
    if (pw <= 0 || ph <= 0)
        return false;
    // The smaller ratio is used so that both sides fit. A 100 x 100 picture in a 50 x 100 cell
    // gets factor 0.5; in a 300 x 200 cell it grows by 2. The products are 64-bit so that they do
    // not overflow.
    if (info->stretchMode & 1) {
        // w / h < pw / ph, compared without dividing.
        const double factor = static_cast<int64_t>(w) * ph < static_cast<int64_t>(pw) * h ? static_cast<double>(w) / pw
                                                                                          : static_cast<double>(h) / ph;
        pw = static_cast<int>(pw * factor);
        ph = static_cast<int>(ph * factor);
    }
    // Applied after the proportional fit, so when both bits are set the picture simply fills the
    // cell.
    if (info->stretchMode & 2) {
        pw = w;
        ph = h;
    }
    const int32_t alignment =
        info->pictureAlignment != -1 && info->pictureAlignment != 0 ? info->pictureAlignment : GetAlignment();
    // Negative when the picture is taller than the cell: with h = 20 and ph = 30, centring gives
    // dy = -5. DrawImage cuts off the overhang.
    const int a = h - ph;
    int dx = 0, dy = 0;
    switch (alignment) {
    case 0: dx = (w - pw) / 2, dy = a / 2; break;
    // Left and top alignment keep one unit from the edge; right and bottom lie flush with it.
    case 1:
    case 10: dx = 1, dy = a / 2; break;
    case 2: dx = w - pw, dy = a / 2; break;
    case 3: dx = (w - pw) / 2, dy = 1; break;
    case 4: dx = (w - pw) / 2, dy = a; break;
    case 5:
    case 9: dx = 1, dy = 1; break;
    case 6:
    case 11: dx = 1, dy = a; break;
    case 7: dx = w - pw, dy = 1; break;
    case 8: dx = w - pw, dy = a; break;
    default: break;
    }
    *picture = RECT{x + dx, y + dy, x + dx + pw, y + dy + ph};
    return true;
}

bool CCell::DrawImage(HDC dc, const RECT* cell, CCellPaintInfo* info, RECT* picture) const
{
    RECT placed{}, source{};
    // Emptied before anything can fail, so that CCell::Draw sees no picture to arrange text
    // around.
    if (picture)
        *picture = RECT{0, 0, 0, 0};
    if (!dc || !PlaceImage(cell, info, &placed, &source))
        return false;
    // Clipped to the cell; the source follows by the clipped amount at 120
    // dots per inch.
    HDC scaleDC = info->referenceDC ? info->referenceDC : dc;
    const int resX = GetDeviceCaps(scaleDC, LOGPIXELSX), resY = GetDeviceCaps(scaleDC, LOGPIXELSY);
    RECT clipped = placed;
    IntersectRect(&clipped, &placed, cell);
    // The overhang is in device units and the source in pixels: 50 units cut off at 600 dots per
    // inch move the source edge by 10 pixels.
    source.left += MulDiv(clipped.left - placed.left, 120, resX);
    source.top += MulDiv(clipped.top - placed.top, 120, resY);
    source.right -= MulDiv(placed.right - clipped.right, 120, resX);
    source.bottom -= MulDiv(placed.bottom - clipped.bottom, 120, resY);
    if (picture)
        *picture = clipped;
    const int w = clipped.right - clipped.left, h = clipped.bottom - clipped.top;
    // A picture wholly outside the cell is not a failure.
    if (w <= 0 || h <= 0)
        return true;
    CGImageList* list = ListOf(info);
    const int32_t strip = info->pictureStrip == -1 ? info->pictureNumber : info->pictureStrip;
    const int32_t image = info->pictureStrip == -1 ? -1 : info->pictureNumber;
    if (!info->printing || info->drawPictureDirectly) {
        list->SelectStrip(strip);
        if (info->blendedPicture)
            return list->DrawImageBlended(image, dc, dc, clipped.left, clipped.top, &clipped,
                                          POINT{clipped.left, clipped.top}, strip, info->blendColor);
        int32_t mode = info->stretchMode;
        // Printing directly keeps mode 1 and turns the others into 2. The source rectangle is
        // passed on at mode 0 alone, so here that means the screen.
        if (info->printing)
            mode = mode == 1 ? 1 : 2;
        return list->DrawImageInRect(image, dc, &clipped, mode, mode == 0 ? &source : nullptr, strip);
    }
    // For the printer: drawn into a screen bitmap of the picture's size,
    // read back at 32 bits a pixel and copied to the printer DC.
    HDC screen = CreateScreenDC();
    // Made from the screen DC, because a bitmap compatible with a new memory DC would be
    // monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    // If the bitmap cannot be made, there is no memory DC either and the result stays false.
    HDC mem = bitmap ? CreateCompatibleDC(screen) : nullptr;
    bool drawn = false;
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        const RECT at{0, 0, w, h};
        if (info->blendedPicture)
            drawn = list->DrawImageBlended(image, mem, mem, 0, 0, &at, POINT{0, 0}, strip, info->blendColor);
        else
            drawn = list->DrawImageInRect(image, mem, &at, 2, &source, strip);
        // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before
        // the read.
        SelectObject(mem, old);
        DeleteDC(mem);
        BITMAPINFO header = DibHeader32(w, h);
        // At 32 bits a pixel rows need no padding, so w * h values are exactly enough.
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        if (drawn && GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), pixels.data(), &header, DIB_RGB_COLORS))
            SetDIBitsToDevice(dc, clipped.left, clipped.top, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                              static_cast<UINT>(h), pixels.data(), &header, DIB_RGB_COLORS);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(screen);
    return drawn;
}
