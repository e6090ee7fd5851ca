// Pagination of the grid's document onto printed pages: each cell goes to
// the page its centre falls on, row page breaks start new runs of pages and
// carry their page settings.
#include <algorithm>
#include <new>

#include "ui/listview/document.h"

// Builds m_printPages, the list the drawing code reads by page number. PreparePrintPages empties
// it, sizes a scratch table from the estimate of CountPrintPages, files the wanted cells in that
// table and moves the entries that got cells into the list. In the table a page's index is row +
// column * down, so pages run down the first column before the next begins. The entries keep bare
// pointers to cells inside the tiles of m_pages and are usable only while those tiles stand.
// Lengths pass through ScaledUnits, so scaled printing has to be set up before pagination.
void CLVDocument::FreePrintPages()
{
    m_printPages.clear();
}

// An estimate with slack: twice the document's length over the smallest printable length, plus one
// page per break and one more. A height of 2500 on 1000 printable units with one row break gives 5
// + 1 + 1 = 7 down. Both results are 0 when the margins leave no room on some paper.
void CLVDocument::CountPrintPages(int32_t* across, int32_t* down) const
{
    SIZE printable = GetPrintablePaperSize();
    int32_t vertical = 0, horizontal = 0;
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i) {
        const LVPageBreak& b = *m_pageBreaks.GetAt(i);
        (b.vertical ? vertical : horizontal) += 1;
        // A negative paperType marks a break without paper settings of its own. Margins of a break
        // are ordered left, right, top, bottom, unlike those of m_page.
        if (b.paperType >= 0) {
            printable.cx = std::min<int32_t>(printable.cx, b.paperWidth - b.margins[0] - b.margins[1]);
            printable.cy = std::min<int32_t>(printable.cy, b.paperHeight - b.margins[2] - b.margins[3]);
        }
    }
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
    int32_t paperType, paperWidth, paperHeight, orientation;
    int32_t margins[4];  // left, top, right, bottom
    int32_t borders[4];  // left, top, right, bottom
};

// Room for page index n - 1 in the page table, in steps of 16 pages.
bool GrowPageTable(std::vector<CLVPrintPage>& table, int32_t n)
{
    // Rounds up past n itself: 5 gives 16 and 16 gives 32. The table only ever grows, so entries
    // already filled stay.
    const int32_t rounded = n - n % 16 + 16;
    try {
        if (static_cast<size_t>(rounded) > table.size())
            table.resize(static_cast<size_t>(rounded));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

// Returns false when there is no room on the paper, no memory for the table or no cell to print.
// The result is assembled in a local table, so each of these failures leaves m_printPages empty.
bool CLVDocument::PreparePrintPages(bool selectionOnly)
{
    FreePrintPages();
    int32_t across = 0, down = 0;
    CountPrintPages(&across, &down);
    std::vector<CLVPrintPage> table;
    if (across <= 0 || down <= 0 || !GrowPageTable(table, across * down))
        return false;
    const bool scaled = m_scaledPrinting != 0;
    const PrintSettings view{m_page.paperType,
                             m_page.paperWidth,
                             m_page.paperHeight,
                             m_page.orientation,
                             {m_page.margins[0], m_page.margins[1], m_page.margins[2], m_page.margins[3]},
                             {m_page.borders[0], m_page.borders[2], m_page.borders[1], m_page.borders[3]}};
    int32_t pageCount = 0;
    for (const auto& tile : m_pages) {
        for (int32_t i = 0; i < tile->m_count; ++i) {
            CCell& cell = tile->m_cells[i];
            if (cell.IsEmpty() || (selectionOnly && !cell.IsSelected()))
                continue;
            RECT r;
            cell.GetRect(&r);
            r = RECT{ScaledUnits(r.left, scaled, m_printScale), ScaledUnits(r.top, scaled, m_printScale),
                     ScaledUnits(r.right, scaled, m_printScale), ScaledUnits(r.bottom, scaled, m_printScale)};
            // The walk over the breaks starts afresh for each cell, from the view's settings,
            // because the settings in force depend on the cell's top.
            PrintSettings in = view;
            int32_t W = in.paperWidth - in.margins[0] - in.margins[2];
            int32_t H = in.paperHeight - in.margins[1] - in.margins[3];
            if (W < 1 || H < 1)
                return false;
            // Row breaks above the cell start new runs of pages; breaks
            // between columns (vertical) take no part in the row walk.
            const LVPageBreak* passed = nullptr;
            int32_t passedPosition = 0, previous = 0, bandStart = 0, rowsBefore = 0;
            for (int32_t k = 0; k < m_pageBreaks.GetCount(); ++k) {
                const LVPageBreak& b = *m_pageBreaks.GetAt(k);
                if (b.vertical)
                    continue;
                const int32_t position = ScaledUnits(b.position, scaled, m_printScale);
                // Stopping at the first break below the cell's top relies on the row breaks being
                // in ascending position. A break exactly at the top counts as passed.
                if (position > r.top)
                    break;
                // Rows the run above the break takes up. With H = 1000 and a break at 2500 this is
                // 3, so the next run starts at 3000 in the stack. A break at 0 still counts one
                // row, which stays empty and is dropped at the end.
                const int32_t n = (position - previous) / H + 1;
                bandStart += n * H;
                rowsBefore += n;
                previous = position;
                passed = &b;
                passedPosition = position;
                if (b.paperType >= 0) {
                    // H changes only after the rows above the break were counted with the old
                    // height.
                    H = b.paperHeight - b.margins[2] - b.margins[3];
                    W = std::max(W, b.paperWidth - b.margins[0] - b.margins[1]);
                    in = PrintSettings{b.paperType,
                                       b.paperWidth,
                                       b.paperHeight,
                                       b.orientation,
                                       {b.margins[0], b.margins[2], b.margins[1], b.margins[3]},
                                       {b.borders[0], b.borders[2], b.borders[1], b.borders[3]}};
                    if (W < 1 || H < 1)
                        return false;
                }
            }
            // The sum of both edges over twice the width finds the column of the centre without
            // halving first: edges 900 and 1200 with W = 1000 give 2100 / 2000 = 1.
            const int32_t column = (r.left + r.right) / (2 * W);
            int32_t index, top, shift;
            const char* text = "";
            if (!passed) {
                const int32_t row = (r.top + r.bottom) / (2 * H);
                index = row + column * down;
                top = row * H;
                shift = 0;
                for (int32_t k = m_pageBreaks.GetCount() - 1; k >= 0; --k) {
                    if (!m_pageBreaks.GetAt(k)->vertical) {
                        text = m_pageBreaks.GetAt(k)->text;
                        break;
                    }
                }
            } else {
                const int32_t row = (r.top + r.bottom - 2 * passedPosition) / (2 * H);
                // Rows are counted from the break. For the break at 2500 above, a cell from 2600
                // to 2800 gives (5400 - 5000) / 2000 = 0, so index 3, top 3000 and shift 500,
                // which puts the cell at 3100 in the stack.
                index = rowsBefore + row + column * down;
                top = bandStart + row * H;
                shift = bandStart - passedPosition;
                text = passed->text;
            }
            if (index < 0)
                index = 0;
            if (index >= static_cast<int32_t>(table.size()) && !GrowPageTable(table, index + 1))
                return false;
            CLVPrintPage& page = table[static_cast<size_t>(index)];
            // Pages step by the printable size but each rectangle has the full paper size, so
            // neighbouring rectangles overlap by the margins.
            page.rect = RECT{column * W, top, column * W + in.paperWidth, top + in.paperHeight};
            pageCount = std::max(pageCount, index + 1);
            page.cells.push_back(&cell);
            page.shift = std::max(page.shift, shift);
            // A cell whose centre lies on this page may begin on the one before. With H = 1000 a
            // cell from 900 to 1200 belongs to row 1, and the whole page moves down by 100 so that
            // its top is not cut off.
            if (r.top + shift < top)
                page.shift = std::max<int32_t>(page.shift, top - r.top);
            // The settings of the last break passed that carries any, else the view's.
            const PrintSettings& use = in;
            // Written again for every cell filed here, so the last cell decides the settings of
            // the page.
            std::copy(use.borders, use.borders + 4, page.borders);
            std::copy(use.margins, use.margins + 4, page.margins);
            page.orientation = use.orientation;
            page.paperType = static_cast<int16_t>(use.paperType);
            page.text = text;
        }
    }
    // Pages that received no cell are dropped.
    for (int32_t i = 0; i < pageCount; ++i)
        if (!table[static_cast<size_t>(i)].cells.empty())
            m_printPages.push_back(std::move(table[static_cast<size_t>(i)]));
    // Dropping the empty entries closes the gaps: a page number is the position in this list,
    // counted from 1, not the table index.
    return !m_printPages.empty();
}
