// The grid's print run: page computation, the pages across and down with
// their page header and footer blocks, and the ten print events.
#include "forms/grid/gridprint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/value/evalvalue.h"
#include "forms/events.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridprogram.h"
#include "platform/gdi/wingdi.h"
#include "platform/print/printdc.h"
#include "platform/print/winspool.h"
#include "script/evaluate.h"
#include "ui/controls/cells/cell.h"

namespace {

// Form event numbers of the print run.
constexpr int kEventPrint = 59;
constexpr int kEventPrintPrepare = 60;
constexpr int kEventPrintBegin = 61;
// Asked before anything is sent to the device for a page; a refusal skips just that page.
constexpr int kEventPrintCheckPage = 62;
constexpr int kEventPrintStartPage = 63;
constexpr int kEventPrintPageHeader = 64;
// The one event that carries the first row and the row count of the page; the others pass zeros
// there.
constexpr int kEventPrintPage = 65;
constexpr int kEventPrintPageFooter = 66;
constexpr int kEventPrintEnd = 67;
constexpr int kEventPrintPreview = 68;

// Grid sizes count as pixels of 1/120 inch: 120 pixels are 2540 hundredths of a millimetre, one
// inch.
constexpr double kDesignDpi = 120.0;

// Grid pixels to hundredths of a millimetre.
double PixelsToMm100(int32_t pixels)
{
    return pixels / kDesignDpi * 2540.0;
}

// The preview's margin lines: four lines across the whole device surface
// (the sizes from `caps`, the printer's DC) along the printable
// rectangle's edges, in the text colour.
void DrawPrintMarginLines(HDC dc, HDC caps, const RECT& area)
{
    // The extent comes from `caps` because in a preview `dc` is the screen, whose size says
    // nothing about the page.
    const int width = GetDeviceCaps(caps, HORZRES), height = GetDeviceCaps(caps, VERTRES);
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT lines[4][2] = {{{0, area.top}, {width, area.top}},
                               {{0, area.bottom}, {width, area.bottom}},
                               {{area.left, 0}, {area.left, height}},
                               {{area.right, 0}, {area.right, height}}};
    for (const auto& line : lines) {
        MoveToEx(dc, line[0].x, line[0].y, nullptr);
        LineTo(dc, line[1].x, line[1].y);
    }
    // The old pen goes back first: a pen still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Rounds to the nearest device pixel: 1000 (10 mm) at 600 dpi is 236.2, so 236. Negative values
// occur as well, for places above or left of the device origin.
int32_t Mm100ToDevice(int32_t value, int32_t dpi)
{
    return static_cast<int32_t>(std::lround(static_cast<double>(value) * dpi / 2540.0));
}

}  // namespace

int32_t GridPrintableWidth(const GridPrintSettings& s)
{
    return s.pageWidth - s.marginLeft - s.marginRight;
}

int32_t GridPrintableHeight(const GridPrintSettings& s)
{
    return s.pageHeight - s.marginTop - s.marginBottom;
}

// Scale and page counts for a picture of the given size in grid pixels. If the margins leave no
// printable area, the counts keep their initial values.
GridPageCounts ComputeGridPageCounts(const GridPrintSettings& s, int32_t width, int32_t height)
{
    GridPageCounts out;
    out.scale = s.scale;
    const int32_t pw = GridPrintableWidth(s), ph = GridPrintableHeight(s);
    if (pw <= 0 || ph <= 0)
        return out;
    const double wmm = PixelsToMm100(width), hmm = PixelsToMm100(height);
    // An empty picture has nothing to scale to and no pages.
    if (static_cast<int64_t>(wmm) <= 0 || static_cast<int64_t>(hmm) <= 0) {
        if (s.autoScale)
            out.scale = 1.0;
        return out;
    }
    if (s.autoScale) {
        // The percentage at which the width fits the wanted number of pages, cut down to a whole
        // number. A grid 1200 pixels wide is 25400; on one page of 19000 that gives 1900000 /
        // 25400 = 74. A wish of 0 pages sets no limit in that direction.
        const int64_t l =
            s.autoScaleHPages > 0 ? int64_t{pw} * s.autoScaleHPages * 100 / static_cast<int64_t>(wmm) : 100;
        const int64_t o =
            s.autoScaleVPages > 0 ? int64_t{ph} * s.autoScaleVPages * 100 / static_cast<int64_t>(hmm) : 100;
        // The tighter direction wins. The scale never enlarges and never drops below 10 percent,
        // so a very large grid may still take more pages than asked for.
        const int64_t m = std::clamp<int64_t>(std::min(l, o), 10, 100);
        out.scale = static_cast<double>(m) / 100.0;
    }
    if (out.scale <= 0)
        return out;
    // The whole part plus one page for the rest: 25400 / 19000 is 1.34, so two pages at scale 1;
    // at 0.74 it is 0.99, so one.
    out.across = static_cast<int32_t>(wmm / pw * out.scale) + 1;
    out.down = static_cast<int32_t>(out.scale * hmm / ph) + 1;
    return out;
}

// Rounds to paper units first and scales afterwards: 20 pixels are 423, and at 0.74 they are 313.
// The result is at least 1 because ComputeGridPageRows divides by it.
int32_t GridPaperHeight(int32_t pixels, double scale)
{
    const double paper = static_cast<double>(std::lround(pixels * 2540.0 / kDesignDpi)) * scale;
    return std::max<int32_t>(1, static_cast<int32_t>(paper));
}

// Pages run down first, then across: with `down` 3, page 4 is the top page of the second strip. `i
// / down` is the strip and `i % down` the place within it.
GridPageRows ComputeGridPageRows(const GridPrintSettings& s, int32_t down, int32_t page, int32_t rowHeight,
                                 int32_t headerHeight, double scale)
{
    GridPageRows out;
    if (down < 1 || page < 1)
        return out;
    const int32_t i = page - 1;
    const int32_t ph = GridPrintableHeight(s);
    const int32_t r = GridPaperHeight(rowHeight, scale);
    // Rounded before scaling, as in GridPaperHeight, so that header and rows are measured alike.
    const int32_t hh = s.header ? static_cast<int32_t>(std::lround(headerHeight * 2540.0 / kDesignDpi) * scale) : 0;
    out.fixed = s.fixedColumn && i / down == 0;
    out.header = s.header && i % down == 0;
    // The header takes the room of hh / r rows on the top page only, so later pages start that
    // much earlier. With ph 27700, r 423 and hh 508 a page holds 65 rows and the header costs 1:
    // page 1 prints rows 0 to 63, page 2 starts at 65 - 1 = 64.
    out.first = i % down == 0 ? 0 : (ph / r) * (i % down) - hh / r;
    // May run past the last record; PrintPage leaves such rows empty.
    out.count = std::max<int32_t>(0, ph / r - (out.header ? hh / r : 0));
    return out;
}

// An index outside the table is stored too, but the page size then stays as it was.
void CGridCtrl::SetPaperType(int32_t index)
{
    m_print.paperIndex = index;
    if (index >= 0 && index < kGridPaperCount) {
        const GridPaper& paper = GetGridPaper(index);
        SetPrintPageSize(paper.width, paper.height);
    }
}

bool CGridCtrl::SetPaperTypeByName(const char* name)
{
    const int32_t index = FindGridPaper(name);
    if (index < 0)
        return false;
    SetPaperType(index);
    return true;
}

// Width and height are swapped only on a real change; a second call with the same orientation must
// not turn the page back.
void CGridCtrl::SetPrintOrientation(bool landscape)
{
    const int32_t orientation = landscape ? 1 : 0;
    if (orientation == m_print.orientation)
        return;
    m_print.orientation = orientation;
    std::swap(m_print.pageWidth, m_print.pageHeight);
}

// Takes the portrait size and stores it as the page lies: 21000 by 29700 in landscape becomes
// pageWidth 29700 and pageHeight 21000.
void CGridCtrl::SetPrintPageSize(int32_t width, int32_t height)
{
    m_print.pageWidth = m_print.orientation ? height : width;
    m_print.pageHeight = m_print.orientation ? width : height;
}

// Page computation, cell filling and drawing all ask this one test, so widths and printed columns
// agree. Hidden columns are left out even when selected; with no column selected, a selection
// print takes all visible ones.
bool CGridCtrl::IsPrintedColumn(const GridColumn& column) const
{
    if (!column.m_visible)
        return false;
    if (m_printSelected && m_selectedColumns.GetCount() > 0)
        return m_selectedColumns.Contains(column.m_id);
    return true;
}

// Must run before pages are checked or printed: it sets the page counts and the scale they rely
// on. An automatic scale replaces the stored one.
int32_t CGridCtrl::ComputePrintPages()
{
    m_printXPages = m_printYPages = 0;
    if (m_columns.empty())
        return 0;
    int32_t width = m_print.fixedColumn ? m_fixedColumn->m_width : 0;
    for (const auto& column : m_columns)
        if (IsPrintedColumn(*column))
            width += column->m_width;
    const bool lines = m_printSelected && m_selectedRows.GetCount() > 0;
    // When only selected rows print, the height counts those, matching the row lookup in
    // PrintPage.
    const int32_t rows = lines ? m_selectedRows.GetCount() : (m_cursor ? m_cursor->GetRecordCount() : 0);
    const int32_t height = (m_print.header ? m_headerHeight : 0) + rows * m_rowHeight;
    const GridPageCounts counts = ComputeGridPageCounts(m_print, width, height);
    m_print.scale = counts.scale;
    m_printXPages = counts.across;
    m_printYPages = counts.down;
    return GetPrintPageCount();
}

// Without a form or an evaluator nobody can refuse, so the answer is true and the run goes on.
bool CGridCtrl::FirePrintEvent(int event, int32_t count, int32_t page, int32_t first, int32_t lines)
{
    if (!m_ownerForm || !m_evaluator || !IsLiveObject(this))
        return true;
    GridExpressionScope scope(this, false);
    return FireEventArgs4(m_ownerForm, event, GetWindowObject(), m_objectName.GetText(), count, page, first, lines);
}

bool CGridCtrl::FirePrintStep(PrintStep step)
{
    const int event = step == PrintStep::Print     ? kEventPrint
                      : step == PrintStep::Prepare ? kEventPrintPrepare
                                                   : kEventPrintPreview;
    return FirePrintEvent(event, 0, 0, 0, 0);
}

// Counts the pages and remembers the view for EndPrintRun, so the two calls belong together. The
// answer to the begin event is not used.
int32_t CGridCtrl::BeginPrintRun()
{
    const int32_t count = ComputePrintPages();
    // The view comes back after the run.
    m_savedPosition = m_cursor ? m_cursor->GetPosition() : 0;
    m_savedTopRow = m_topRow;
    m_savedRowCount = GetDisplayedRowCount();
    FirePrintEvent(kEventPrintBegin, count, 0, 0, 0);
    return count;
}

bool CGridCtrl::CheckPrintPage(int32_t page)
{
    return FirePrintEvent(kEventPrintCheckPage, GetPrintPageCount(), page, 0, 0);
}

bool CGridCtrl::StartPrintPage(HDC dc, int32_t page)
{
    const int32_t count = GetPrintPageCount();
    // The count comes from the last ComputePrintPages, so without it no page can start.
    if (page < 1 || page > count)
        return false;
    // The page size goes to the device: the grid's page (already turned
    // for landscape) given as portrait with the orientation.
    if (dc && m_print.pageWidth > 0 && m_print.pageHeight > 0) {
        // DEVMODE takes tenths of a millimetre, hence the division by 10. A landscape page of
        // 29700 by 21000 is turned back to 21000 by 29700 and sent as 2100 by 2970. Only the
        // members named in dmFields count.
        DEVMODEA mode{};
        mode.dmSize = sizeof(DEVMODEA);
        mode.dmFields = DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;
        const bool landscape = m_print.orientation != 0;
        mode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        const int32_t w = landscape ? m_print.pageHeight : m_print.pageWidth;
        const int32_t h = landscape ? m_print.pageWidth : m_print.pageHeight;
        mode.dmPaperWidth = static_cast<short>(w / 10);
        mode.dmPaperLength = static_cast<short>(h / 10);
        // A DC can be reset only between pages, so this has to come before StartPage.
        ResetDCA(dc, &mode);
    }
    return FirePrintEvent(kEventPrintStartPage, count, page, 0, 0);
}

void CGridCtrl::EndPrintRun()
{
    if (!IsLiveObject(this))
        return;
    const int32_t count = GetPrintPageCount();
    FirePrintEvent(kEventPrintEnd, count, count, 0, 0);
    // The end handler may destroy the grid, so the check is repeated before the view is restored.
    if (!IsLiveObject(this))
        return;
    SetDisplayedRowCount(m_savedRowCount);
    m_topRow = m_savedTopRow;
    if (m_cursor && m_cursor->GetRecordCount() > 0)
        m_cursor->Go(std::min(m_savedPosition, m_cursor->GetRecordCount() - 1), true);
    m_refillPending = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// Prints the whole run and returns the number of pages sent, or -1 without a DC or when the form
// refuses the print.
int32_t CGridCtrl::PrintToDevice(HDC dc, const char* title, bool preview)
{
    if (!dc)
        return -1;
    if (!FirePrintEvent(kEventPrint, 0, 0, 0, 0))
        return -1;
    const int32_t count = BeginPrintRun();
    int32_t printed = 0;
    bool open = false;
    int32_t inDocument = 0;
    const DOCINFOA doc{sizeof(DOCINFOA), title ? title : "grid", nullptr, nullptr, 0};
    for (int32_t page = 1; page <= count && IsLiveObject(this); ++page) {
        if (!CheckPrintPage(page))
            continue;
        if (!StartPrintPage(dc, page))
            break;
        // The document is opened only when a page really follows, so a run whose pages are all
        // refused leaves no empty document.
        if (!open) {
            if (StartDocA(dc, &doc) <= 0)
                break;
            open = true;
            inDocument = 0;
        }
        if (StartPage(dc) <= 0)
            break;
        PrintPage(dc, page, preview);
        EndPage(dc);
        ++printed;
        ++inDocument;
        // Documents of PagesInJob pages each.
        if (m_print.pagesInJob > 0 && inDocument >= m_print.pagesInJob && page < count) {
            EndDoc(dc);
            open = false;
        }
    }
    if (open)
        EndDoc(dc);
    EndPrintRun();
    return printed;
}

// Draws one page: fills the displayed rows with the page's records, then paints the columns under
// a clip, with the bands outside it. True also when the form suppressed the page; false when page,
// resolution or printable area is unusable.
bool CGridCtrl::PrintPage(HDC dc, int32_t page, bool preview, HDC caps)
{
    // The preview draws on the screen in the printer's coordinates: the
    // resolution and offsets are the printer's, not the screen's.
    if (!caps)
        caps = dc;
    const int32_t count = GetPrintPageCount();
    const int32_t i = page - 1;
    if (i < 0 || i >= count || m_printXPages < 1 || m_printYPages < 1 || m_print.scale <= 0)
        return false;
    const int32_t dpiX = GetDeviceCaps(caps, LOGPIXELSX), dpiY = GetDeviceCaps(caps, LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0)
        return false;
    // Device origin is the corner of the printable surface, not of the paper, so paper positions
    // are reduced by this strip. 100 pixels at 600 dpi give 423.
    const int32_t offX = GetDeviceCaps(caps, PHYSICALOFFSETX) * 2540 / dpiX;
    const int32_t offY = GetDeviceCaps(caps, PHYSICALOFFSETY) * 2540 / dpiY;
    const int32_t pw = GridPrintableWidth(m_print), ph = GridPrintableHeight(m_print);
    if (pw < 1 || ph < 1)
        return false;
    const int32_t down = m_printYPages;
    const GridPageRows rows = ComputeGridPageRows(m_print, down, page, m_rowHeight, m_headerHeight, m_print.scale);
    const int32_t top = m_print.marginTop - offY;
    // Each strip further right shifts the whole grid left by one printable width. With a margin of
    // 1000, width 19000 and no offset, the second strip starts at -18000.
    const int32_t left = m_print.marginLeft - pw * (i / down) - offX;

    const int32_t remembered = m_cursor ? m_cursor->GetPosition() : 0;
    // Changes the grid's own displayed rows, so both ways out from here on call LayoutColumns.
    SetDisplayedRowCount(rows.count);
    // A refusal leaves this page's drawing out, bands included.
    if (!FirePrintEvent(kEventPrintPage, count, page, rows.first, rows.count)) {
        LayoutColumns();
        return true;
    }
    const int32_t bandLeft = Mm100ToDevice(m_print.marginLeft - offX, dpiX);
    const int32_t bandRight = Mm100ToDevice(m_print.marginLeft - offX + pw, dpiX);
    const RECT headerBand{bandLeft, Mm100ToDevice(-offY, dpiY), bandRight, Mm100ToDevice(m_print.marginTop, dpiY)};
    PrintPageBand(dc, true, headerBand, page, dpiY);

    // Clip to the printable rectangle. A clip region is in device units:
    // under a preview's scaling they are not the page's units.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(dc, saved) > 0;
    POINT corners[2] = {{Mm100ToDevice(m_print.marginLeft - offX, dpiX), Mm100ToDevice(top, dpiY)},
                        {Mm100ToDevice(m_print.marginLeft - offX + pw, dpiX), Mm100ToDevice(top + ph, dpiY)}};
    LPtoDP(dc, corners, 2);
    HRGN area = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    SelectClipRgn(dc, area);
    // SelectClipRgn works with a copy, so the region can go at once.
    DeleteObject(area);

    // Device pixels per grid pixel: 600 dpi at scale 1 gives 5, at 0.74 it gives 3.7.
    const double zoom = dpiX * m_print.scale / kDesignDpi;
    const double zoomY = dpiY * m_print.scale / kDesignDpi;
    // The start is turned back into grid pixels because the columns multiply by the zoom: 236
    // device pixels at zoom 5 become 47.
    const int32_t x0 = static_cast<int32_t>(Mm100ToDevice(left, dpiX) / zoom);
    const int32_t y0 = static_cast<int32_t>(Mm100ToDevice(top, dpiY) / zoomY);
    {
        GridExpressionScope scope(this, true);
        const bool lines = m_printSelected && m_selectedRows.GetCount() > 0;
        const int32_t records = m_cursor ? m_cursor->GetRecordCount() : 0;
        for (int32_t j = 0; j < rows.count; ++j) {
            // Relies on SetDisplayedRowCount above for rows.count entries. Each is reset first, so
            // a row without a record shows nothing of the previous page.
            GridDisplayedRow& row = m_rows[static_cast<size_t>(j)];
            row = GridDisplayedRow();
            const int32_t position = lines ? m_selectedRows.GetAt(rows.first + j) : rows.first + j;
            // Without a cursor `records` is 0, so the range test ends the condition before
            // m_cursor is used.
            if (position < 0 || position >= records || m_cursor->Go(position, true) != position)
                continue;
            row.valid = true;
            row.position = position;
            // Marks belong to physical records, not positions, so the cursor must already stand on
            // the row. The scripts and cell values below depend on that move too.
            row.marked = m_marking && m_markedRecords.Contains(m_cursor->GetPhysicalRow());
            if (m_rowStates && m_evaluator && !IsAbsentText(m_rowStatesScript.GetText())) {
                row.rowState = m_evaluator->EvaluateInt(m_rowStatesScript.GetText());
                // The indent is evaluated only for rows that have a state script.
                if (!IsAbsentText(m_indentsScript.GetText()))
                    row.indent = m_evaluator->EvaluateInt(m_indentsScript.GetText());
            }
            for (auto& column : m_columns)
                if (IsPrintedColumn(*column))
                    column->FillRowCells(j, m_evaluator, true, nullptr, 0, 0);
            if (GridRowCells* fixed = m_fixedColumn->GetRowCells(j)) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", position + 1);
                fixed->SetText(0, m_rowNumbers ? number : "");
            }
        }
        // The loop has moved the cursor; it returns to where it stood before the page.
        if (m_cursor && records > 0)
            m_cursor->Go(std::min(remembered, records - 1), true);
    }

    GridPaintRequest request;
    request.client = RECT{0, 0, m_clientWidth, m_clientHeight};
    request.borderColor = m_gridLineColor;
    request.headerBackColor = m_headerBackColor;
    request.headerForeColor = m_headerForeColor;
    request.rowBackColor = m_rowBackColor;
    request.rowForeColor = m_rowForeColor;
    request.zoom = zoom;
    request.printHeader = rows.header;
    request.top = y0;
    // Runs in unscaled grid pixels, the same unit as the column widths.
    int32_t x = x0;
    bool first = true;
    if (rows.fixed) {
        GridPaintRequest fixed = request;
        fixed.left = x;
        fixed.firstColumn = true;
        fixed.rowBackColor = m_headerBackColor;
        fixed.rowForeColor = m_headerForeColor;
        m_fixedColumn->Print(dc, fixed);
        x += m_fixedColumn->m_width;
        first = false;
    }
    int32_t lastPrinted = -1;
    // Looked up beforehand, since the last columns of the list may be hidden or not selected.
    for (size_t k = 0; k < m_columns.size(); ++k)
        if (IsPrintedColumn(*m_columns[k]))
            lastPrinted = static_cast<int32_t>(k);
    // Each page draws all printed columns from the shifted start; the clip cuts away what belongs
    // to other strips.
    for (size_t k = 0; k < m_columns.size(); ++k) {
        GridColumn& column = *m_columns[k];
        if (!IsPrintedColumn(column))
            continue;
        GridPaintRequest data = request;
        data.left = x;
        data.firstColumn = first;
        data.lastColumn = static_cast<int32_t>(k) == lastPrinted;
        column.Print(dc, data);
        x += column.m_width;
        first = false;
    }
    // The page's clip ends here, since the footer and the preview lines lie outside the printable
    // rectangle.
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    DeleteObject(saved);

    // Ends at the paper height less the offset counted twice, for the top and the bottom strip:
    // with 29700, a margin of 1000 and an offset of 400 the band runs from 28300 to 28900.
    const RECT footerBand{bandLeft, Mm100ToDevice(m_print.pageHeight - m_print.marginBottom - offY, dpiY), bandRight,
                          Mm100ToDevice(m_print.pageHeight - 2 * offY, dpiY)};
    PrintPageBand(dc, false, footerBand, page, dpiY);
    if (preview)
        DrawPrintMarginLines(dc, caps,
                             RECT{bandLeft, Mm100ToDevice(top, dpiY), bandRight, Mm100ToDevice(top + ph, dpiY)});
    LayoutColumns();
    return true;
}

void CGridCtrl::PrintPageBand(HDC dc, bool header, const RECT& band, int32_t page, int32_t dpiY)
{
    const CString& text = header ? m_print.headerText : m_print.footerText;
    const CellStyle& style = header ? m_print.headerStyle : m_print.footerStyle;
    // An absent text with no image set means the band is not in use, and then no event is fired
    // either.
    if ((IsAbsentText(text.GetText()) && style.imageSet < 0) || !m_evaluator)
        return;
    if (!FirePrintEvent(header ? kEventPrintPageHeader : kEventPrintPageFooter, GetPrintPageCount(), page, 0, 0))
        return;
    CString shown;
    {
        GridExpressionScope scope(this, true);
        char line[96];
        const int32_t count = GetPrintPageCount();
        const char* flag = header ? "true" : "false";
        // The variables are set before the text is evaluated, so an expression in it can use the
        // page number and count. Each exists under a Russian and an English name.
        std::snprintf(line, sizeof line, "__ВсегоСтраниц\t\t\t=%d", count);
        m_evaluator->Execute(line);
        std::snprintf(line, sizeof line, "__PAGECOUNT\t\t\t\t=%d", count);
        m_evaluator->Execute(line);
        std::snprintf(line, sizeof line, "__НомерСтраницы\t\t\t=%d", page);
        m_evaluator->Execute(line);
        std::snprintf(line, sizeof line, "__PAGENO\t\t\t\t=%d", page);
        m_evaluator->Execute(line);
        std::snprintf(line, sizeof line, "__ПечатьЗаголовкаЛиста\t= %s", flag);
        m_evaluator->Execute(line);
        std::snprintf(line, sizeof line, "__PRINTPAGEHEADER\t\t= %s", flag);
        m_evaluator->Execute(line);
        CEvalValue value;
        if (m_evaluator->Evaluate(text.GetText(), &value)) {
            // A temporary cell turns the value into text with the band's style and formats, as a
            // grid cell would.
            CGridCell cell;
            cell.m_style = style;
            cell.m_style.formats = header ? &m_printHeaderFormats : &m_printFooterFormats;
            if (cell.SetValue(value))
                shown = cell.GetText();
        } else {
            // A failed expression prints its error text in the band instead of stopping the page.
            shown = GridErrorText(m_evaluator);
        }
    }
    LOGFONTA font = style.font;
    // Scaled by resolution only, not by the print scale, so band text keeps its size when the grid
    // is shrunk: -16 at 600 dpi becomes -80. A width of 0 stays 0, the font's default.
    font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * dpiY / kDesignDpi));
    font.lfWidth = static_cast<LONG>(std::lround(font.lfWidth * dpiY / kDesignDpi));
    HFONT made = CreateFontIndirectA(&font);
    // If the font cannot be made, the text is drawn in the font the DC already has.
    HGDIOBJ previous = made ? SelectObject(dc, made) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, style.foreColor >= 0 ? static_cast<COLORREF>(style.foreColor) : m_rowForeColor);
    // The style's alignment code names both directions (1 is centre-left).
    const int32_t horizontal = AlignmentHorizontalField(style.alignment);
    const int32_t vertical = AlignmentVerticalField(style.alignment);
    // Vertical placing works only for single-line text, and without DT_NOPREFIX an ampersand would
    // underline the next letter.
    const UINT format = DT_SINGLELINE | DT_NOPREFIX |
                        (horizontal == 1   ? DT_CENTER
                         : horizontal == 2 ? DT_RIGHT
                                           : DT_LEFT) |
                        (vertical == 0   ? DT_TOP
                         : vertical == 2 ? DT_BOTTOM
                                         : DT_VCENTER);
    RECT rect = band;
    DrawTextA(dc, shown.GetText(), -1, &rect, format);
    if (previous)
        SelectObject(dc, previous);
    if (made)
        DeleteObject(made);
}
