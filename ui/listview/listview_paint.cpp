// What the report windows' painting needs of the grid: the page grid, the
// design grid's dots, page-break lines and the picture of a cell.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/listview/listview.h"

namespace {

// A 1-pixel line of `length` from (x, y), drawn `on` pixels in `colour` and
// `off` pixels left alone, repeating; the line's rectangle is ORed into
// `region` when one is given.
void DrawDashedLine(HDC dc, HRGN region, int x, int y, int length, bool vertical, int on, int off, COLORREF colour)
{
    if (length <= 0)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    for (int at = 0; at < length; at += on + off) {
        const int run = std::min(on, length - at);
        RECT r = vertical ? RECT{x, y + at, x + 1, y + at + run} : RECT{x + at, y, x + at + run, y + 1};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
    if (region) {
        HRGN line = vertical ? CreateRectRgn(x, y, x + 1, y + length) : CreateRectRgn(x, y, x + length, y + 1);
        CombineRgn(region, region, line, RGN_OR);
        DeleteObject(line);
    }
}

COLORREF BreakColour(const LVPageBreak& b)
{
    return b.marked ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

}  // namespace

void CCListView::DrawPageGrid(HDC dc, HRGN region) const
{
    const SIZE paper = GetPrintablePaperSize();
    const int32_t w = LogicalToScreenX(paper.cx), h = LogicalToScreenY(paper.cy);
    if (w <= 0 || h <= 0)
        return;
    const SIZE client = ViewClientSize();
    const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
    for (int32_t px = (sx / w) * w; px < sx + client.cx; px += w) {
        for (int32_t py = (sy / h) * h; py < sy + client.cy; py += h) {
            // Right edge: three black pixels and one white down the column;
            // bottom edge: seven black and one white along the row.
            DrawDashedLine(dc, region, px + w - 1 - sx, py - sy, h, true, 3, 1, RGB(0, 0, 0));
            DrawDashedLine(dc, region, px - sx, py + h - 1 - sy, w, false, 7, 1, RGB(0, 0, 0));
        }
    }
}

int32_t CCListView::GridDotSpacing() const
{
    if (m_gridStep <= 0)
        return 0;
    int32_t steps = 1, spacing = 0;
    do {
        spacing = MulDiv(m_gridStep * steps, m_zoomX, UnitsPerInch());
        ++steps;
    } while (spacing < 3 && steps < 1000);
    return spacing;
}

void CCListView::DrawGridDots(HDC dc) const
{
    const int32_t spacing = GridDotSpacing();
    if (spacing <= 0)
        return;
    const SIZE client = ViewClientSize();
    for (int32_t y = 0; y < client.cy; y += spacing)
        for (int32_t x = 0; x < client.cx; x += spacing)
            PatBlt(dc, x, y, 1, 1, BLACKNESS);
}

void CCListView::DrawPageBreaks(HDC dc, HRGN region) const
{
    const SIZE client = ViewClientSize();
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i) {
        const LVPageBreak& b = *m_pageBreaks.GetAt(i);
        if (b.vertical)
            DrawDashedLine(dc, region, DocToViewX(b.position) - 1, 0, client.cy, true, 2, 2, BreakColour(b));
        else
            DrawDashedLine(dc, region, 0, DocToViewY(b.position) - 1, client.cx, false, 2, 2, BreakColour(b));
    }
}

void CCListView::InvalidatePageBreakLine(int32_t index)
{
    const LVPageBreak* b = m_pageBreaks.GetAt(index);
    if (!b)
        return;
    const SIZE client = ViewClientSize();
    RECT r;
    if (b->vertical) {
        const int32_t x = DocToViewX(b->position) - 1;
        r = RECT{x, 0, x + 1, client.cy};
    } else {
        const int32_t y = DocToViewY(b->position) - 1;
        r = RECT{0, y, client.cx, y + 1};
    }
    InvalidateClientRect(&r, true);
}

void CCListView::SetPageBreakMarked(int32_t index, bool marked)
{
    LVPageBreak* b = m_pageBreaks.GetAt(index);
    if (!b || (b->marked != 0) == marked)
        return;
    InvalidatePageBreakLine(index);
    b->marked = marked ? 1 : 0;
}

namespace {

// A bitmap file's whole image (its header's pixel offset is kept), when
// the header starts with "BM" and gives the file's own size; null otherwise.
void* ReadBitmapFile(const char* path, size_t* size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    void* data = nullptr;
    uint8_t header[14];
    DWORD got = 0;
    const DWORD fileSize = GetFileSize(file, nullptr);
    if (ReadFile(file, header, sizeof header, &got, nullptr) && got == sizeof header && header[0] == 'B' &&
        header[1] == 'M') {
        uint32_t declared;
        std::memcpy(&declared, header + 2, 4);
        if (declared == fileSize && declared > sizeof header) {
            const DWORD rest = declared - sizeof header;
            data = std::malloc(declared);
            if (data) {
                std::memcpy(data, header, sizeof header);
                if (!ReadFile(file, static_cast<uint8_t*>(data) + sizeof header, rest, &got, nullptr) || got != rest) {
                    std::free(data);
                    data = nullptr;
                }
            }
            *size = declared;
        }
    }
    CloseHandle(file);
    return data;
}

}  // namespace

bool CCListView::GetCellImage(const CCell& cell, CCellPaintInfo* info) const
{
    info->pictureData = nullptr;
    info->pictureSize = 0;
    const int32_t number = cell.GetPictureIndex();
    info->pictureNumber = number - 1;
    info->pictureStrip = -1;
    info->pictureIsFileImage = false;
    if (number < 1 || number > kMaxImages)
        return false;
    const LVImage& image = m_images[number - 1];
    info->stretchMode = image.stretch;
    if (image.pictureFromCell) {
        info->pictureNumber = -1;
        const CBTreeNode* value = cell.GetContent();
        if (!value || !value->data)
            return false;
        if (value->type == CBTreeNode::kText) {
            size_t size = 0;
            void* data = ReadBitmapFile(static_cast<const char*>(value->data), &size);
            if (!data)
                return false;
            info->pictureData = data;
            info->pictureSize = size;
            info->pictureNumber = number - 1;
            // Cells sharing the image each have their own file: the strip
            // is loaded again for every cell.
            info->pictureIsFileImage = true;
            return true;
        }
        if (value->type == CBTreeNode::kBinary) {
            info->pictureData = value->data;
            info->pictureSize = static_cast<size_t>(value->size);
            info->pictureNumber = number - 1;
            info->pictureIsFileImage = true;
        }
        return false;
    }
    if (!image.picture.IsEmpty()) {
        info->pictureData = image.picture.GetData();
        info->pictureSize = static_cast<size_t>(image.picture.GetLength());
        info->pictureIsFileImage = true;
    }
    return false;
}
