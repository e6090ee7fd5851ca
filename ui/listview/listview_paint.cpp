// The grid on the screen: white paper, the page grid and design dots, the
// cells at the view's zoom, the page breaks and the drag frame; and the
// parts the report windows' own painting uses.
#include <algorithm>
#include <vector>

#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/dc.h"
#include "ui/listview/listview.h"

namespace {

// A 1-pixel line of `length` from (x, y), drawn `on` pixels in `colour` and
// `off` pixels left alone, repeating; the line's rectangle is ORed into
// `region` when one is given.
void DrawDashedLine(HDC dc, HRGN region, int x, int y, int length, bool vertical, int on, int off, COLORREF colour)
{
    // The fill loop ends by itself for a length of zero or less, but the region step below would
    // still build a rectangle from it.
    if (length <= 0)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    for (int at = 0; at < length; at += on + off) {
        // The last dash is cut to what is left of the line. With length 10, 3 on and 1 off, dashes
        // start at 0, 4 and 8, and the one at 8 is only 2 pixels long.
        const int run = std::min(on, length - at);
        RECT r = vertical ? RECT{x, y + at, x + 1, y + at + run} : RECT{x + at, y, x + at + run, y + 1};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
    if (region) {
        // The region receives the whole strip, gaps included, so it covers more than the pixels
        // painted here. The caller must pass an existing region, since it is both a source and the
        // target of the union.
        HRGN line = vertical ? CreateRectRgn(x, y, x + 1, y + length) : CreateRectRgn(x, y, x + length, y + 1);
        CombineRgn(region, region, line, RGN_OR);
        DeleteObject(line);
    }
}

COLORREF BreakColour(const LVPageBreak& b)
{
    return b.marked ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

void FrameOutline(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    // The right and bottom coordinates are themselves painted, so each side reaches one pixel past
    // them. For {10, 10, 20, 15} the bottom side fills row 15 from x 10 through 20.
    const RECT sides[4] = {{r.left, r.top, r.right + 1, r.top + 1},
                           {r.left, r.bottom, r.right + 1, r.bottom + 1},
                           {r.left, r.top, r.left + 1, r.bottom + 1},
                           {r.right, r.top, r.right + 1, r.bottom + 1}};
    for (const RECT& s : sides)
        FillRect(dc, &s, brush);
    DeleteObject(brush);
}

}  // namespace

void CCListView::DrawPageGrid(HDC dc, HRGN region) const
{
    const SIZE paper = GetPrintablePaperSize();
    const int32_t w = LogicalToScreenX(paper.cx), h = LogicalToScreenY(paper.cy);
    // A page that scales to no pixels would divide by zero below and give loops that never
    // advance.
    if (w <= 0 || h <= 0)
        return;
    const SIZE client = ViewClientSize();
    const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
    // Starts at the page edge at or before the scroll position, so a partly scrolled page still
    // gets its lines. With w 800 and sx 1700, px starts at 1600 and the right edge falls on client
    // x 699.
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
    const int32_t grid = m_doc->m_gridStep;
    // Zero tells DrawGridDots that there is nothing to draw.
    if (grid <= 0)
        return 0;
    int32_t steps = 1, spacing = 0;
    // Takes whole multiples of the grid step until the dots are at least 3 pixels apart.
    // Multiplying before the conversion rounds once, so errors do not add up: a step worth 1.4
    // pixels gives 1, then 3 for two steps. The limit of 1000 ends the loop at a zoom where no
    // multiple gets there.
    do {
        spacing = MulDiv(grid * steps, m_doc->m_zoomX, UnitsPerInch());
        ++steps;
    } while (spacing < 3 && steps < 1000);
    return spacing;
}

void CCListView::DrawGridDots(HDC dc) const
{
    const int32_t spacing = GridDotSpacing();
    // Besides meaning no grid, a spacing of zero would keep both loops below from advancing.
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
    const LVPageBreakList& breaks = m_doc->m_pageBreaks;
    for (int32_t i = 0; i < breaks.GetCount(); ++i) {
        const LVPageBreak& b = *breaks.GetAt(i);
        // The line lies on the last pixel before the break. InvalidatePageBreakLine works out the
        // same pixel, so a change to the offset or thickness must be made in both.
        if (b.vertical)
            DrawDashedLine(dc, region, DocToViewX(b.position) - 1, 0, client.cy, true, 2, 2, BreakColour(b));
        else
            DrawDashedLine(dc, region, 0, DocToViewY(b.position) - 1, client.cx, false, 2, 2, BreakColour(b));
    }
}

void CCListView::InvalidatePageBreakLine(int32_t index)
{
    const LVPageBreak* b = m_doc->m_pageBreaks.GetAt(index);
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

// Sets what is the same for all cells of one paint: palette, side margins and resolution. OnDraw
// calls it once, before PlaceCellForPaint fills in the values that differ by cell.
void CCListView::PrepareScreenPaint(uint64_t* palette, CCellPaintInfo* info) const
{
    m_doc->FillPalette(palette);
    info->leftMargin = info->rightMargin = LogicalToScreenX(50);
    // The zoom is held as pixels per inch, so it serves directly as the resolution for the cell
    // painter.
    info->screenDpiX = m_doc->m_zoomX;
    info->screenDpiY = m_doc->m_zoomY;
}

bool CCListView::PlaceCellForPaint(const CCell& cell, CellId id, const RECT& update, CCellPaintInfo* info,
                                   RECT* view) const
{
    RECT r;
    cell.GetRect(&r);
    // Taken before DocToViewRect changes r: the content rectangle stays in document units, while
    // x, y, width and height below are view pixels.
    info->contentRect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    DocToViewRect(&r);
    *view = r;
    // Cells that only touch the update rectangle are kept: right equal to update.left passes, and
    // so does left equal to update.right. On false, `view` is already set, but x, y and the size
    // still belong to an earlier cell.
    if (r.right < update.left || r.left >= update.right + 1 || r.bottom < update.top || r.top >= update.bottom + 1)
        return false;
    info->x = r.left;
    info->y = r.top;
    info->width = r.right - r.left;
    info->height = r.bottom - r.top;
    // One info object is reused for the whole paint, so these fields are reset for each cell;
    // otherwise a cell would inherit what the one before it left there.
    info->leftBorder = info->rightBorder = info->topBorder = info->bottomBorder = kNoBorder;
    info->fillBackground = true;  // cleared for a cell without a background
    info->focusCell = id == m_doc->m_focus;
    return true;
}

void CCListView::OnDraw(CGDC* cdc, const RECT& client, const RECT& update)
{
    HDC dc = cdc ? cdc->GetSafeHdc() : nullptr;
    if (!dc)
        return;
    // Painting goes from back to front: paper, dots, page grid, cells, page breaks, drag frame.
    // Each step may cover the ones before it, so the order decides what stays visible.
    HBRUSH paper = CreateSolidBrush(WindowBackground());
    FillRect(dc, &update, paper);
    DeleteObject(paper);
    if (m_doc->m_showGrid)
        DrawGridDots(dc);
    DrawPageGrid(dc, nullptr);

    uint64_t palette[kMaxColors];
    CCellPaintInfo info;
    PrepareScreenPaint(palette, &info);
    std::vector<int32_t> pages;
    // The largest cell size, in pixels, goes along because a cell may stretch well beyond the
    // place where it starts.
    PagesNearClient(LogicalToScreenX(m_doc->m_maxCellWidth), LogicalToScreenY(m_doc->m_maxCellHeight), &pages);
    for (const int32_t p : pages) {
        RECT pageView;
        if (!GetPageViewRect(p, &pageView))
            continue;  // no cell of this tile reaches the client area
        CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            CCell& cell = page.m_cells[i];
            RECT r;
            if (!cell.IsEmpty() && PlaceCellForPaint(cell, MakeCellId(p, i), update, &info, &r))
                m_doc->PaintCell(dc, cell, &info, palette, m_doc->m_zoomX, WindowBackground());
        }
    }
    DrawPageBreaks(dc, nullptr);
    if (m_drag.frameShown)
        FrameOutline(dc, m_drag.frame, RGB(0, 0, 0));
    (void)client;
}
