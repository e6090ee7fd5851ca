// Pagination of the grid onto printed pages, and the output of one page on
// a device context.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/kernel/muldiv.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/listview/listview.h"

void CCListView::FreePrintPages()
{
    // The pages hold plain pointers to cells, so the list must be rebuilt before printing if cells
    // have moved or gone. With the count at zero, DrawPrintPage refuses every page number.
    m_printPages.clear();
    m_printPageCount = 0;
}

bool CCListView::AllocPrintPages(int32_t n)
{
    // Rounds up to the next multiple of 16 above n, even when n is one already: 5 gives 16 and 16
    // gives 32. The list only grows here, and pages already filled keep their contents.
    const int32_t rounded = n - n % 16 + 16;
    try {
        if (static_cast<size_t>(rounded) > m_printPages.size())
            m_printPages.resize(static_cast<size_t>(rounded));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Estimates how many pages the grid may need each way, for the first allocation. `down` matters
// beyond that: PreparePrintPages uses it as the distance in the list between one column of pages
// and the next.
void CCListView::CountPrintPages(int32_t* across, int32_t* down) const
{
    SIZE printable = GetPrintablePaperSize();
    int32_t vertical = 0, horizontal = 0;
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i) {
        const LVPageBreak& b = *m_pageBreaks.GetAt(i);
        (b.vertical ? vertical : horizontal) += 1;
        if (b.paperType >= 0) {
            // The smallest printable area among the view and all breaks is used, which gives the
            // larger count. A break keeps its margins as left, right, top, bottom.
            printable.cx = std::min<int32_t>(printable.cx, b.paperWidth - b.margins[0] - b.margins[1]);
            printable.cy = std::min<int32_t>(printable.cy, b.paperHeight - b.margins[2] - b.margins[3]);
        }
    }
    // Without a printable area there is nothing to divide by; zero counts make PreparePrintPages
    // fail.
    if (printable.cx <= 0 || printable.cy <= 0) {
        *across = *down = 0;
        return;
    }
    *across = static_cast<int32_t>(int64_t{m_docWidth} * 2 / printable.cx) + vertical + 1;
    *down = static_cast<int32_t>(int64_t{m_docHeight} * 2 / printable.cy) + horizontal + 1;
}

namespace {

// The page settings in force while walking the page breaks.
struct PrintSettings {
    // Starts as the view's settings for every cell and is replaced as a whole by each passed break
    // that carries a paper type.
    int32_t paperType, paperWidth, paperHeight, orientation;
    int32_t margins[4];  // left, top, right, bottom
    int32_t borders[4];  // left, top, right, bottom
};

int32_t Scaled(int32_t v, bool scaled, int32_t scale)
{
    // The product is formed in 64 bits so that large coordinates do not overflow, and the fraction
    // is dropped: 101 at 75 percent gives 75.
    return scaled ? static_cast<int32_t>(int64_t{v} * scale / 100) : v;
}

}  // namespace

// Builds the page list from scratch. Each cell is assigned to a page by its middle point, after
// walking the row breaks above it, and then writes that page's rectangle, shift and settings.
// Returns true only if at least one page holds a cell; on failure the list is left without
// countable pages, so DrawPrintPage draws nothing.
bool CCListView::PreparePrintPages(bool selectionOnly)
{
    FreePrintPages();
    int32_t across = 0, down = 0;
    CountPrintPages(&across, &down);
    if (across <= 0 || down <= 0 || !AllocPrintPages(across * down))
        return false;
    const bool scaled = m_scaledPrinting != 0;
    const PrintSettings view{m_page.paperType,
                             m_page.paperWidth,
                             m_page.paperHeight,
                             m_page.orientation,
                             {m_page.margins[0], m_page.margins[1], m_page.margins[2], m_page.margins[3]},
                             {m_page.borders[0], m_page.borders[2], m_page.borders[1], m_page.borders[3]}};
    int32_t pageCount = 0;
    for (int32_t p = 0; p < m_pageCount; ++p) {
        for (int32_t i = 0; i < m_pages[p]->m_count; ++i) {
            CCell& cell = m_pages[p]->m_cells[i];
            if (cell.IsEmpty() || (selectionOnly && !cell.IsSelected()))
                continue;
            RECT r;
            cell.GetRect(&r);
            r = RECT{Scaled(r.left, scaled, m_printScale), Scaled(r.top, scaled, m_printScale),
                     Scaled(r.right, scaled, m_printScale), Scaled(r.bottom, scaled, m_printScale)};
            PrintSettings in = view;
            // W and H are the printable size in document units and serve as divisors below, hence
            // the check that both are at least 1.
            int32_t W = in.paperWidth - in.margins[0] - in.margins[2];
            int32_t H = in.paperHeight - in.margins[1] - in.margins[3];
            if (W < 1 || H < 1) {
                FreePrintPages();
                return false;
            }
            // Row breaks above the cell start new runs of pages; breaks
            // between columns (vertical) take no part in the row walk.
            const LVPageBreak* passed = nullptr;
            int32_t passedPosition = 0, previous = 0, bandStart = 0, rowsBefore = 0;
            for (int32_t k = 0; k < m_pageBreaks.GetCount(); ++k) {
                const LVPageBreak& b = *m_pageBreaks.GetAt(k);
                if (b.vertical)
                    continue;
                const int32_t position = Scaled(b.position, scaled, m_printScale);
                // Leaving at the first break below the cell's top relies on the row breaks being
                // in ascending order. A break exactly at the top counts as passed, so the cell
                // opens the new run.
                if (position > r.top)
                    break;
                // Counts the pages used between two breaks, with the H in force before this one; H
                // may change only afterwards. With H 1000 and a first break at 2500, n is 3, so
                // the next run starts at page row 3 and at 3000 in the paged layout.
                const int32_t n = (position - previous) / H + 1;
                bandStart += n * H;
                rowsBefore += n;
                previous = position;
                passed = &b;
                passedPosition = position;
                if (b.paperType >= 0) {
                    // The break lists its margins as left, right, top, bottom, while PrintSettings
                    // wants left, top, right, bottom; the initialiser below swaps the middle two
                    // for margins and borders alike.
                    H = b.paperHeight - b.margins[2] - b.margins[3];
                    // The width never shrinks during the walk, so a narrower paper after a break
                    // leaves the column width as it was.
                    W = std::max(W, b.paperWidth - b.margins[0] - b.margins[1]);
                    in = PrintSettings{b.paperType,
                                       b.paperWidth,
                                       b.paperHeight,
                                       b.orientation,
                                       {b.margins[0], b.margins[2], b.margins[1], b.margins[3]},
                                       {b.borders[0], b.borders[2], b.borders[1], b.borders[3]}};
                    if (W < 1 || H < 1) {
                        FreePrintPages();
                        return false;
                    }
                }
            }
            // The middle of the cell decides the column, so a cell across a boundary goes to one
            // page only. With W 700, a cell from 600 to 900 gives 1500 / 1400, which is column 1.
            const int32_t column = (r.left + r.right) / (2 * W);
            int32_t index, top, shift;
            const char* text = "";
            if (!passed) {
                const int32_t row = (r.top + r.bottom) / (2 * H);
                // Pages are numbered down a column first, then on to the next column, `down`
                // entries further.
                index = row + column * down;
                top = row * H;
                shift = 0;
                // Cells above the first row break take the text of the last row break in the list,
                // or the empty text if there is none.
                for (int32_t k = m_pageBreaks.GetCount() - 1; k >= 0; --k) {
                    if (!m_pageBreaks.GetAt(k)->vertical) {
                        text = m_pageBreaks.GetAt(k)->text;
                        break;
                    }
                }
            } else {
                // Rows are counted from the break. With H 1000, a break at 2500 and a cell from
                // 2600 to 2800, row is 0, top is 3000 and shift is 500: the cell moves to 3100,
                // which is 100 below the top of its page, as it was below the break.
                const int32_t row = (r.top + r.bottom - 2 * passedPosition) / (2 * H);
                index = rowsBefore + row + column * down;
                top = bandStart + row * H;
                shift = bandStart - passedPosition;
                text = passed->text;
            }
            // Cells placed before the origin can give a negative index; they go to the first page.
            if (index < 0)
                index = 0;
            // The first allocation is an estimate, so an index beyond it makes the list grow.
            if (index >= static_cast<int32_t>(m_printPages.size()) && !AllocPrintPages(index + 1)) {
                FreePrintPages();
                return false;
            }
            // The reference is taken after the growth above, because resizing can move the pages
            // in memory.
            CLVPrintPage& page = m_printPages[static_cast<size_t>(index)];
            // The origin is where the page's printable area starts in the paged layout, but the
            // size is that of the whole paper. DrawPrintPage relies on both: it subtracts the
            // origin, adds the margins and reads the paper size back from this rectangle.
            page.rect = RECT{column * W, top, column * W + in.paperWidth, top + in.paperHeight};
            pageCount = std::max(pageCount, index + 1);
            page.cells.push_back(&cell);
            // There is one shift for the whole page, the largest any of its cells asks for, so the
            // cells keep their distances from each other.
            page.shift = std::max(page.shift, shift);
            // A cell may belong here by its middle and still begin above the page. With H 1000, a
            // cell from 900 to 1300 falls in row 1 with top 1000, so the page is shifted by 100
            // and the cell is not cut at the top.
            if (r.top + shift < top)
                page.shift = std::max<int32_t>(page.shift, top - r.top);
            // The settings of the last break passed that carries any, else the view's.
            const PrintSettings& use = in;
            std::copy(use.borders, use.borders + 4, page.borders);
            std::copy(use.margins, use.margins + 4, page.margins);
            page.orientation = use.orientation;
            page.paperType = static_cast<int16_t>(use.paperType);
            page.text = text;
        }
    }
    // Pages that received no cell are dropped.
    std::vector<CLVPrintPage> kept;
    // Closing the gaps keeps the order but breaks the link between index and row or column; from
    // here on a page is known only by its place in the list.
    for (int32_t i = 0; i < pageCount; ++i)
        if (!m_printPages[static_cast<size_t>(i)].cells.empty())
            kept.push_back(std::move(m_printPages[static_cast<size_t>(i)]));
    m_printPages = std::move(kept);
    m_printPageCount = static_cast<int32_t>(m_printPages.size());
    return m_printPageCount > 0;
}

void CCListView::DrawPageFrame(HDC dc, const RECT& frame, const CLVPrintPage& page, int32_t dpiX) const
{
    // Top, right, bottom, left, each as wide as the page's border for it.
    const POINT corners[5] = {{frame.left, frame.top},
                              {frame.right, frame.top},
                              {frame.right, frame.bottom},
                              {frame.left, frame.bottom},
                              {frame.left, frame.top}};
    // Page borders are stored as left, top, right, bottom; here they are put in the order in which
    // the sides are drawn.
    const int32_t widths[4] = {page.borders[1], page.borders[2], page.borders[3], page.borders[0]};
    const COLORREF colour = GetTextColor(dc);
    for (int side = 0; side < 4; ++side) {
        // Width grows with the resolution: at 600 dpi a border of 2 gives (600 / 120) * 2 = 10
        // pixels. Below 120 dpi the factor is 0, and GDI draws a pen of width 0 one pixel wide. A
        // side without a border gets a null pen, which draws nothing.
        HPEN pen =
            widths[side] > 0 ? CreatePen(PS_SOLID, (dpiX / 120) * widths[side], colour) : CreatePen(PS_NULL, 0, colour);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, corners[side].x, corners[side].y, nullptr);
        LineTo(dc, corners[side + 1].x, corners[side + 1].y);
        // The old pen goes back first, since a pen must not be deleted while it is selected.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

// Draws one page, numbered from 1, out of the list made by PreparePrintPages: header hooks, cells,
// footer hooks, then the preview extras and the frame. `dc` takes the drawing, while `device` is
// asked only for the unprintable offset; the two differ when the page is first drawn into a
// bitmap.
bool CCListView::DrawPrintPage(HDC dc, int32_t pageNumber, int32_t dpiX, int32_t dpiY, bool preview, HDC device)
{
    if (!device)
        device = dc;
    if (pageNumber < 1 || pageNumber > m_printPageCount)
        return false;
    const CLVPrintPage& page = m_printPages[static_cast<size_t>(pageNumber - 1)];
    const int32_t U = UnitsPerInch();
    const bool scaled = m_scaledPrinting != 0;
    const int32_t fontDpi = scaled ? dpiX * m_printScale / 100 : dpiX;
    // A printer's origin is the corner of its printable area, not of the paper. The offset is
    // turned into document units here and subtracted from every position measured from the paper's
    // edge.
    const int32_t offsetX = MulDiv(GetDeviceCaps(device, PHYSICALOFFSETX), U, std::max(dpiX, 1));
    const int32_t offsetY = MulDiv(GetDeviceCaps(device, PHYSICALOFFSETY), U, std::max(dpiY, 1));
    auto toX = [&](int32_t v) { return MulDiv(v, dpiX, U); };
    auto toY = [&](int32_t v) { return MulDiv(v, dpiY, U); };
    CCellPaintInfo info;
    info.printing = true;
    info.leftMargin = info.rightMargin = toX(50);
    info.leftBorder = info.rightBorder = info.topBorder = info.bottomBorder = kNoBorder;
    info.screenDpiX = dpiX;
    info.screenDpiY = dpiY;
    info.referenceDC = dc;
    // The bands of the header and footer hooks: the printable area, and the
    // top and bottom margins outside it.
    const int32_t paperWidth = page.rect.right - page.rect.left, paperHeight = page.rect.bottom - page.rect.top;
    const RECT printable{toX(page.margins[0] - offsetX), toY(page.margins[1] - offsetY),
                         toX(paperWidth - page.margins[2] - offsetX), toY(paperHeight - page.margins[3] - offsetY)};
    LVPrintBand band;
    band.dc = dc;
    band.page = &page;
    band.pageNumber = pageNumber;
    band.pageCount = m_printPageCount;
    band.paint = &info;
    band.scaleX = scaled ? dpiX * m_printScale / 100 : dpiX;
    band.scaleY = scaled ? dpiY * m_printScale / 100 : dpiY;
    band.fontDpi = fontDpi;
    // Fills the shared band and calls the header or footer hook. Inside means the printable area;
    // outside means the strip from there to the paper's top or bottom edge, with the same left and
    // right sides. Each hook runs twice per page, first for the outside strip.
    auto hook = [&](bool header, bool inside) {
        band.inside = inside;
        band.band = printable;
        if (!inside) {
            if (header) {
                band.band.top = toY(-offsetY);
                band.band.bottom = printable.top;
            } else {
                band.band.top = printable.bottom;
                band.band.bottom = toY(paperHeight - offsetY);
            }
        }
        if (header)
            BeginPrintPage(band);
        else
            EndPrintPage(band);
    };
    hook(true, false);
    hook(true, true);
    uint64_t palette[kMaxColors];
    for (int32_t i = 0; i < kMaxColors; ++i)
        palette[i] = m_colors[i].color;
    for (CCell* cell : page.cells) {
        RECT r;
        cell->GetRect(&r);
        // Scaling has to come before the shift, because PreparePrintPages worked out shifts and
        // page rectangles from scaled coordinates.
        r = RECT{Scaled(r.left, scaled, m_printScale), Scaled(r.top, scaled, m_printScale),
                 Scaled(r.right, scaled, m_printScale), Scaled(r.bottom, scaled, m_printScale)};
        OffsetRect(&r, 0, page.shift);
        OffsetRect(&r, page.margins[0] - page.rect.left - offsetX, page.margins[1] - page.rect.top - offsetY);
        info.contentRect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        info.x = toX(r.left);
        info.y = toY(r.top);
        // The size is the difference of two converted edges, not a converted width. Cells that
        // share an edge thus meet on the same pixel, with no gap or overlap from rounding.
        info.width = toX(r.right) - info.x;
        info.height = toY(r.bottom) - info.y;
        PaintCell(dc, *cell, &info, palette, fontDpi, RGB(255, 255, 255));
    }
    hook(false, false);
    hook(false, true);
    const RECT& frame = printable;
    if (preview) {
        DrawMarginGuides(dc, frame);
        char status[64];
        std::snprintf(status, sizeof status, "Страница %d из %d", pageNumber, m_printPageCount);
        m_previewStatus = status;
        // Shown in the main frame's status bar.
        if (auto* frame = dynamic_cast<CGFrame*>(GetMainWindow()); frame && frame->m_hWnd)
            frame->SetMessageText(0, reinterpret_cast<LPARAM>(status));
    }
    // Drawn after the cells and footers, so the border lies on top of whatever reaches the edge of
    // the printable area.
    DrawPageFrame(dc, frame, page, dpiX);
    return true;
}

// Draws the page into a bitmap in memory and copies it to `dc` in one step. If the bitmap cannot
// be had, the page is drawn directly, so the caller gets a page either way.
bool CCListView::DrawPrintPageAsPicture(HDC dc, int32_t pageNumber, int32_t dpiX, int32_t dpiY, bool preview)
{
    const CLVPrintPage* page = GetPrintPage(pageNumber);
    if (!page)
        return false;
    const int32_t U = UnitsPerInch();
    const int width = MulDiv(page->rect.right - page->rect.left, dpiX, U);
    const int height = MulDiv(page->rect.bottom - page->rect.top, dpiY, U);
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap is made to match `dc`, not `memory`: a new memory DC holds a monochrome bitmap,
    // and matching that would lose the colours.
    HBITMAP picture = memory && width > 0 && height > 0 ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!picture) {
        // No memory for the picture: the page is drawn as it is.
        if (memory)
            DeleteDC(memory);
        return DrawPrintPage(dc, pageNumber, dpiX, dpiY, preview);
    }
    HGDIOBJ old = SelectObject(memory, picture);
    SetDCResolution(memory, dpiX, dpiY);
    const RECT all{0, 0, width, height};
    // A new bitmap has undefined contents, and DrawPrintPage does not paint the paper itself.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The real `dc` goes along as the device, so the unprintable offset is read from it and not
    // from the memory DC.
    const bool drawn = DrawPrintPage(memory, pageNumber, dpiX, dpiY, preview, dc);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the DC before it is deleted.
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    return drawn;
}
