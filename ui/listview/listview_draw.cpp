// The grid on the screen: white paper, the page grid and design dots, the
// cells at the view's zoom, the page breaks and the drag frame.
#include <algorithm>
#include <cstdlib>

#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/dc.h"
#include "ui/listview/listview.h"

namespace {

// Draws the outline as four filled strips one pixel thick. FillRect leaves out the right and
// bottom edge of a rectangle, hence the + 1: for {10, 10, 20, 15} the outline covers the pixels up
// to and including x 20 and y 15. SetDragRect widens the area it invalidates by one pixel to cover
// this.
void FrameOutline(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT sides[4] = {{r.left, r.top, r.right + 1, r.top + 1},
                           {r.left, r.bottom, r.right + 1, r.bottom + 1},
                           {r.left, r.top, r.left + 1, r.bottom + 1},
                           {r.right, r.top, r.right + 1, r.bottom + 1}};
    for (const RECT& s : sides)
        FillRect(dc, &s, brush);
    DeleteObject(brush);
}

}  // namespace

void CCListView::DrawMarginGuides(HDC dc, const RECT& margins) const
{
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT lines[4][2] = {{{0, margins.top}, {width, margins.top}},
                               {{0, margins.bottom}, {width, margins.bottom}},
                               {{margins.left, 0}, {margins.left, height}},
                               {{margins.right, 0}, {margins.right, height}}};
    for (const auto& line : lines) {
        MoveToEx(dc, line[0].x, line[0].y, nullptr);
        LineTo(dc, line[1].x, line[1].y);
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CCListView::PrepareScreenPaint(uint64_t* palette, CCellPaintInfo* info) const
{
    for (int32_t i = 0; i < kMaxColors; ++i)
        palette[i] = m_colors[i].color;
    info->leftMargin = info->rightMargin = LogicalToScreenX(50);
    info->screenDpiX = m_zoomX;
    info->screenDpiY = m_zoomY;
}

// Fills info with the cell's place and returns false when the cell misses the update area; view is
// set either way. A cell that just touches the area still counts: with update from 100 to 200, a
// left edge at 200 is painted and one at 201 is not.
bool CCListView::PlaceCellForPaint(const CCell& cell, CellId id, const RECT& update, CCellPaintInfo* info,
                                   RECT* view) const
{
    RECT r;
    cell.GetRect(&r);
    info->contentRect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    DocToViewRect(&r);
    *view = r;
    if (r.right < update.left || r.left >= update.right + 1 || r.bottom < update.top || r.top >= update.bottom + 1)
        return false;
    info->x = r.left;
    info->y = r.top;
    info->width = r.right - r.left;
    info->height = r.bottom - r.top;
    // The same info serves one cell after another, so what the last cell left here must be reset.
    info->leftBorder = info->rightBorder = info->topBorder = info->bottomBorder = kNoBorder;
    info->fillBackground = true;  // cleared for a cell without a background
    info->focusCell = id == m_focus;
    return true;
}

// A given background beats the cell's own colour; without it, a cell with no colour in slot 4 gets
// noBackground and no fill. A negative drawMode becomes 1 in design mode and 0 otherwise.
void CCListView::PaintCell(HDC dc, CCell& cell, CCellPaintInfo* info, const uint64_t* palette, int32_t fontDpi,
                           COLORREF noBackground, int32_t drawMode, const COLORREF* background)
{
    cell.ResolveColors(info, palette);
    if (background) {
        info->backColor = *background;
        info->fillBackground = true;
    } else if (cell.GetColorIndex(4) == kNoColor) {
        info->backColor = noBackground;
        info->fillBackground = false;
    }
    // The cell's font (the system font for an empty entry) at the device's
    // resolution.
    const FontEntry& entry = m_fonts[cell.GetFontIndex()];
    // Works on a copy, so scaling does not touch the document's font entry. At twice the base
    // resolution 10 points become 20; 1 point at half of it would give 0, so the size is kept at 1
    // or more.
    CGFontInfo font;
    if (entry.font)
        font.CopyFrom(*entry.font);
    font.SetScale(100);
    font.SetPointSize(std::max(1, font.m_points * fontDpi / kBasePixelsPerInch));
    info->font = &font;
    info->format = static_cast<const DataFormatList*>(GetDataFormat(static_cast<int32_t>(cell.m_flags & 0x7F)));
    const bool allocated = GetCellImage(cell, info);
    cell.Draw(dc, drawMode >= 0 ? drawMode : (m_designMode ? 1 : 0), info);
    if (allocated)
        std::free(const_cast<void*>(info->pictureData));
    // info outlives this call, while font is a local and the picture may just have been freed, so
    // both pointers are cleared.
    info->pictureData = nullptr;
    info->font = nullptr;
    font.ReleaseIfCreated();
}

void CCListView::OnDraw(CGDC* cdc, const RECT& client, const RECT& update)
{
    HDC dc = cdc ? cdc->GetSafeHdc() : nullptr;
    if (!dc)
        return;
    // Later layers cover earlier ones: paper, dots and page grid lie under the cells, page breaks
    // and the drag frame over them.
    HBRUSH paper = CreateSolidBrush(WindowBackground());
    FillRect(dc, &update, paper);
    DeleteObject(paper);
    if (m_showGrid)
        DrawGridDots(dc);
    DrawPageGrid(dc, nullptr);

    uint64_t palette[kMaxColors];
    CCellPaintInfo info;
    PrepareScreenPaint(palette, &info);
    for (int32_t p = 0; p < m_pageCount; ++p) {
        RECT pageView;
        if (!GetPageViewRect(p, &pageView))
            continue;  // no cell of this tile reaches the client area
        for (int32_t i = 0; i < m_pages[p]->m_count; ++i) {
            CCell& cell = m_pages[p]->m_cells[i];
            RECT r;
            if (!cell.IsEmpty() && PlaceCellForPaint(cell, MakeCellId(p, i), update, &info, &r))
                PaintCell(dc, cell, &info, palette, m_zoomX, WindowBackground());
        }
    }
    DrawPageBreaks(dc, nullptr);
    if (m_drag.frameShown)
        FrameOutline(dc, m_drag.frame, RGB(0, 0, 0));
    (void)client;
}
