// The printed pages of the grid's document on a device: the cells of a page
// at the device's resolution between the page header and footer hooks, the
// page frame and the preview's margin guides; printing without a window on a
// printer by name (the PDF printer among them).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "platform/kernel/muldiv.h"
#include "platform/print/printdc.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/printers.h"
#include "ui/listview/document.h"

// Draws the pages made by PreparePrintPages and runs a whole print job without the framework's
// loop. PrintPage takes the resolution from the measuring device and draws either straight to the
// DC or through a bitmap, and both ways end in DrawPrintPage. That method turns document units
// into device units, calls the header and footer hooks around the cells and finishes with the
// frame. PrintWithoutWindow opens the printer, paginates, resets the DC for each page as needed
// and frees the pages and the scaled state at the end.
void CLVDocument::DrawMarginGuides(HDC dc, const RECT& margins, HDC device) const
{
    // Across the whole page of the device (the printer for a preview).
    if (!device)
        device = dc;
    const int width = GetDeviceCaps(device, HORZRES), height = GetDeviceCaps(device, VERTRES);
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
    // A pen still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CLVDocument::DrawPageFrame(HDC dc, const RECT& frame, const CLVPrintPage& page, int32_t dpiX) const
{
    // Top, right, bottom, left, each as wide as the page's border for it.
    const POINT corners[5] = {{frame.left, frame.top},
                              {frame.right, frame.top},
                              {frame.right, frame.bottom},
                              {frame.left, frame.bottom},
                              {frame.left, frame.top}};
    // Page borders are ordered left, top, right, bottom, while the sides are drawn starting with
    // the top.
    const int32_t widths[4] = {page.borders[1], page.borders[2], page.borders[3], page.borders[0]};
    const COLORREF colour = GetTextColor(dc);
    for (int side = 0; side < 4; ++side) {
        // The division is in whole numbers: at 600 dpi a border of 2 is 10 pixels wide, while
        // below 120 dpi the width becomes 0, which GDI draws as a single pixel. A border of 0 gets
        // a null pen and leaves no line.
        HPEN pen =
            widths[side] > 0 ? CreatePen(PS_SOLID, (dpiX / 120) * widths[side], colour) : CreatePen(PS_NULL, 0, colour);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, corners[side].x, corners[side].y, nullptr);
        LineTo(dc, corners[side + 1].x, corners[side + 1].y);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

// Draws one page, numbered from 1, and returns false for a number outside the list. The resolution
// is the caller's, while `device` supplies the unprintable offsets and the extent of the guides,
// so a preview can draw on the screen and measure on the printer.
bool CLVDocument::DrawPrintPage(HDC dc, int32_t pageNumber, int32_t dpiX, int32_t dpiY, bool preview, HDC device)
{
    if (!device)
        device = dc;
    if (pageNumber < 1 || pageNumber > GetPrintPageCount())
        return false;
    const CLVPrintPage& page = m_printPages[static_cast<size_t>(pageNumber - 1)];
    const int32_t U = UnitsPerInch();
    const bool scaled = m_scaledPrinting != 0;
    // Fonts shrink or grow with the cells: 600 dpi at 50 percent makes them for 300.
    const int32_t fontDpi = scaled ? dpiX * m_printScale / 100 : dpiX;
    // A printer DC has its origin at the corner of the area it can print, not of the paper. The
    // offset is brought into document units here and subtracted from positions measured from the
    // paper's edge.
    const int32_t offsetX = MulDiv(GetDeviceCaps(device, PHYSICALOFFSETX), U, std::max(dpiX, 1));
    const int32_t offsetY = MulDiv(GetDeviceCaps(device, PHYSICALOFFSETY), U, std::max(dpiY, 1));
    auto toX = [&](int32_t v) { return MulDiv(v, dpiX, U); };
    auto toY = [&](int32_t v) { return MulDiv(v, dpiY, U); };
    CCellPaintInfo info;
    info.printing = true;
    info.preview = preview;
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
    band.pageCount = GetPrintPageCount();
    band.paint = &info;
    band.scaleX = scaled ? dpiX * m_printScale / 100 : dpiX;
    band.scaleY = scaled ? dpiY * m_printScale / 100 : dpiY;
    band.fontDpi = fontDpi;
    // The band is rebuilt from the printable area at each call, so a change made for one hook does
    // not reach the next. Outside the margins it runs to the paper's edge, which can be a negative
    // coordinate at the top.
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
    // The header hooks run before the cells and the footer hooks after them, so a footer paints
    // over cells where they overlap.
    hook(true, false);
    hook(true, true);
    uint64_t palette[kMaxColors];
    FillPalette(palette);
    for (CCell* cell : page.cells) {
        RECT r;
        cell->GetRect(&r);
        r = RECT{ScaledUnits(r.left, scaled, m_printScale), ScaledUnits(r.top, scaled, m_printScale),
                 ScaledUnits(r.right, scaled, m_printScale), ScaledUnits(r.bottom, scaled, m_printScale)};
        // The shift moves the cell into the printed stack, then the page's own origin is taken off
        // and the margin added. A top of 2600 with shift 500, page top 3000, margin 200 and offset
        // 50 lands at 250.
        OffsetRect(&r, 0, page.shift);
        OffsetRect(&r, page.margins[0] - page.rect.left - offsetX, page.margins[1] - page.rect.top - offsetY);
        // The content rectangle stays in document units, while x, y, width and height are in
        // device units.
        info.contentRect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        info.x = toX(r.left);
        info.y = toY(r.top);
        // Taken as the difference of two converted edges, not by converting the width, so that
        // cells sharing an edge meet without a gap or overlap from rounding.
        info.width = toX(r.right) - info.x;
        info.height = toY(r.bottom) - info.y;
        PaintCell(dc, *cell, &info, palette, fontDpi, RGB(255, 255, 255));
    }
    hook(false, false);
    hook(false, true);
    const RECT& frame = printable;
    if (preview) {
        DrawMarginGuides(dc, frame, device);
        char status[64];
        std::snprintf(status, sizeof status, "Страница %d из %d", pageNumber, GetPrintPageCount());
        m_previewStatus = status;
        View().ShowPreviewStatus(status);
    }
    DrawPageFrame(dc, frame, page, dpiX);
    return true;
}

// Draws the page into a bitmap of the full paper size and copies that to the DC in one step.
bool CLVDocument::DrawPrintPageAsPicture(HDC dc, int32_t pageNumber, int32_t dpiX, int32_t dpiY, bool preview)
{
    const CLVPrintPage* page = GetPrintPage(pageNumber);
    if (!page)
        return false;
    const int32_t U = UnitsPerInch();
    const int width = MulDiv(page->rect.right - page->rect.left, dpiX, U);
    const int height = MulDiv(page->rect.bottom - page->rect.top, dpiY, U);
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap must be made from the target DC: a new memory DC holds a monochrome bitmap, and
    // one compatible with it would lose the colours.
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
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The target DC goes along as the measuring device, since the memory DC has no printer offsets
    // to report.
    const bool drawn = DrawPrintPage(memory, pageNumber, dpiX, dpiY, preview, dc);
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    return drawn;
}

bool CLVDocument::PrintPage(HDC dc, int32_t number, bool preview, HDC device)
{
    if (!device)
        device = dc;
    // Taken from the measuring device, so a preview is laid out at the printer's resolution.
    const int32_t dpiX = GetDeviceCaps(device, LOGPIXELSX), dpiY = GetDeviceCaps(device, LOGPIXELSY);
    return m_printAsPicture ? DrawPrintPageAsPicture(dc, number, dpiX, dpiY, preview)
                            : DrawPrintPage(dc, number, dpiX, dpiY, preview, device);
}

// Has to run between pages: GDI does not accept ResetDC between StartPage and EndPage.
void CLVDocument::ResetPrinterForPage(HDC printer, int32_t number, void* devMode, size_t size) const
{
    if (SetPageDevMode(number, devMode, size) == kPageDevModeChanged && printer && size >= sizeof(DEVMODEA))
        ResetDCA(printer, static_cast<const DEVMODEA*>(devMode));
}

// Returns true only when the last document was closed successfully. The device settings are copied
// into a local buffer, which is then rewritten for each page.
bool CLVDocument::PrintWithoutWindow(const char* printerName, const char* output, bool selectionOnly)
{
    HGLOBAL block = nullptr;
    if (!GetPrinterDevice(printerName, nullptr, &block) || !block)
        return false;
    const size_t size = GlobalSize(block);
    std::vector<uint8_t> devMode(size);
    std::copy_n(static_cast<const uint8_t*>(GlobalLock(block)), size, devMode.begin());
    GlobalUnlock(block);
    GlobalFree(block);
    WriteDevMode(devMode.data(), devMode.size());
    HDC printer = CreateDCA(nullptr, printerName, nullptr, reinterpret_cast<const DEVMODEA*>(devMode.data()));
    if (!printer)
        return false;
    // Must precede pagination, which reads the scale and the scaled flag set here.
    PrepareScaledPrinting();
    bool delivered = false;
    if (PreparePrintPages(selectionOnly)) {
        // An empty output name is passed as null, so the job goes to the printer itself instead of
        // a file.
        const DOCINFOA doc{sizeof(DOCINFOA), m_documentName, output && *output ? output : nullptr, nullptr, 0};
        bool ok = StartDocA(printer, &doc) > 0;
        int32_t inDocument = 0;
        for (int32_t n = 1; ok && n <= GetPrintPageCount(); ++n) {
            ResetPrinterForPage(printer, n, devMode.data(), devMode.size());
            ok = StartPage(printer) > 0 && PrintPage(printer, n, false) && EndPage(printer) > 0;
            ++inDocument;
            // Long reports go to the spooler as several documents.
            if (ok && StartsNewPrintDocument(n, inDocument)) {
                // The document is closed and another opened under the same name, and the count
                // starts again.
                ok = EndDoc(printer) > 0 && StartDocA(printer, &doc) > 0;
                inDocument = 0;
            }
        }
        // Aborting drops the document in progress. Those already closed by a split have gone to
        // the spooler, so false does not mean that nothing was printed.
        if (ok)
            delivered = EndDoc(printer) > 0;
        else
            AbortDoc(printer);
    }
    // Reached whether or not pagination succeeded, so the pages and the temporary scale never
    // outlive the job.
    FreePrintPages();
    EndScaledPrinting();
    DeleteDC(printer);
    return delivered;
}
