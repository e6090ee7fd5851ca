// The image list of the tree and list views: cells of one bitmap strip,
// drawn with one colour left transparent.
#include "platform/gdi/wingdi.h"
#include "platform/window/commctrl.h"

#include <algorithm>

// Copies a strip of equal cells into a bitmap of its own and paints single cells from it, so the
// caller's strip is only read while the list is made. A cell is found by its index times the cell
// width, along the top of the strip. The handle is a plain heap object: creation hands it out,
// drawing and the size queries read it, and destruction frees both it and the bitmap, after which
// the handle must not be used.
struct ImageListData {
    HBITMAP bitmap = nullptr;  // owned copy of the strip
    int cx = 0;
    int cy = 0;
    int width = 0;
    COLORREF mask = CLR_NONE;
};

HIMAGELIST ImageList_CreateFromBitmap(HBITMAP strip, int cx, int cy, COLORREF mask)
{
    BITMAP info{};
    if (!strip || cx <= 0 || cy <= 0 || !GetObjectA(strip, sizeof info, &info) || info.bmWidth <= 0)
        return nullptr;
    auto* list = new ImageListData;
    list->cx = cx;
    list->cy = cy;
    list->width = info.bmWidth;
    list->mask = mask;
    HDC screen = CreateCompatibleDC(nullptr);
    HDC from = CreateCompatibleDC(nullptr);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = info.bmWidth;
    // The negative height makes row 0 the top one. The copy is at least one cell high, so a strip
    // of 10 rows with cy 16 gets 16 rows and drawing stays inside the bitmap.
    format.bmiHeader.biHeight = -std::max<int>(info.bmHeight, cy);
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    list->bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldTo = SelectObject(screen, list->bitmap);
    HGDIOBJ oldFrom = SelectObject(from, strip);
    BitBlt(screen, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(screen, oldTo);
    DeleteDC(from);
    DeleteDC(screen);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!list)
        return FALSE;
    DeleteObject(list->bitmap);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    // A partial cell at the right end doesn't count: width 100 with cx 16 gives 6.
    return list ? list->width / list->cx : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!list)
        return FALSE;
    if (cx)
        *cx = list->cx;
    if (cy)
        *cy = list->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT)
{
    if (!list || index < 0 || index >= ImageList_GetImageCount(list))
        return FALSE;
    HDC from = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(from, list->bitmap);
    const int left = index * list->cx;
    if (list->mask == CLR_NONE) {
        BitBlt(dc, x, y, list->cx, list->cy, from, left, 0, SRCCOPY);
    } else {
        for (int j = 0; j < list->cy; ++j)
            for (int i = 0; i < list->cx; ++i) {
                const COLORREF c = GetPixel(from, left + i, j);
                if (c != list->mask)
                    SetPixel(dc, x + i, y + j, c);
            }
    }
    SelectObject(from, old);
    DeleteDC(from);
    return TRUE;
}
