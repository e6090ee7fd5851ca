// The print preview on the screen: where the page places go and how large
// they are in each zoom state, drawing the pages through the printing
// view, and the mouse, scroll bars, wheel, size and keys.
#include "ui/framework/preview.h"

#include "platform/kernel/muldiv.h"
#include "platform/print/printdc.h"
#include "ui/framework/printers.h"

#include <algorithm>

// Measures, places and paints the previewed pages, and turns mouse, scroll, wheel, size and key
// input into zoom or page changes. A paint goes from OnPaint through OnPrepareDC to OnDraw, which
// measures a place whose ratioNum is 0 with SetScaledSize and then lets the printing view print
// into the preview DC. PageInfo is the shared state: CalcScaleRatio gives the fit ratio, ZoomRatio
// derives the shown ratio from it, and FindPageAt uses that to turn a click into page coordinates
// for SetZoomState. A size change in state 0 sets ratioNum to 0 to have the places measured again.
void CGPreviewView::CalcScaleRatio(SIZE available, SIZE page, int* num, int* den)
{
    if (page.cx <= 0 || page.cy <= 0) {
        *num = 1;
        *den = 1;
        return;
    }
    // When filling the height would make the page too wide, the width sets the ratio: a page of
    // 816x1056 in 400x800 would be 618 wide, so the result is 400/816. Otherwise the height sets
    // it.
    if (available.cx < MulDiv(page.cx, available.cy, page.cy)) {
        *num = available.cx;
        *den = page.cx;
    } else {
        *num = available.cy;
        *den = page.cy;
    }
    // A tiny window can leave no room after the margins; 1 keeps the ratio positive, as a ratioNum
    // of 0 means not measured.
    if (*num <= 0)
        *num = 1;
}

void CGPreviewView::ZoomRatio(int index, int* num, int* den) const
{
    const int n = m_pageInfo[index].fitNum, d = m_pageInfo[index].fitDen;
    *den = d;
    // State 1 lies halfway between the fit and state 2. Below full size state 2 is 1:1, so a fit
    // of 400/816 gives 608/816, then 1/1; from full size up, a fit of 1000/800 gives 1100/800,
    // then 1200/800.
    switch (m_zoomState) {
    case 1: *num = n < d ? (n + d) / 2 : (3 * n - d) / 2; break;
    case 2:
        if (n < d) {
            *num = 1;
            *den = 1;
        } else {
            *num = 2 * n - d;
        }
        break;
    default: *num = n; break;
    }
}

void CGPreviewView::SetScaledSize(int index)
{
    if (index < 0 || index >= kMaxPages || !m_info || !m_info->m_printerDC)
        return;
    SIZE available{0, 0}, bars{0, 0};
    GetTrueClientSize(available, bars);
    const int32_t first = GetFirstPage(), last = GetLastPage();
    // In state 0 the vertical bar stands for the page range, so its width is taken off when that
    // range has more than one page.
    if (m_zoomState == 0 && last != 0xFFFF && last > first)
        available.cx -= bars.cx;
    // Margins and gap are 8 pixels: with 840 across, two places get 408 each and the second is
    // moved right by 416; a single page gets 824.
    m_secondPageOffset = (available.cx - 8) / 2;
    available.cy -= 16;
    available.cx = m_pages == 2 ? (available.cx - 24) / 2 : available.cx - 16;

    HDC printer = m_info->m_printerDC;
    HDC screen = CreateScreenDC();
    const int screenX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int screenY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        DeleteDC(screen);
    PageInfo& place = m_pageInfo[index];
    // Printer pixels become screen pixels through both resolutions: 5100 at 600 dpi on a 96 dpi
    // screen gives 816.
    place.screenSize =
        SIZE{MulDiv(GetDeviceCaps(printer, PHYSICALWIDTH), screenX, std::max<LONG>(m_printerDpi.cx, 1)),
             MulDiv(GetDeviceCaps(printer, PHYSICALHEIGHT), screenY, std::max<LONG>(m_printerDpi.cy, 1))};
    CalcScaleRatio(available, place.screenSize, &place.fitNum, &place.fitDen);
    PositionPage(index);
    // PositionPage starts the place at 8,8. In the direction that limits the fit the free space is
    // -3, which moves the edge from 8 to 6.
    if (m_zoomState == 0) {
        // Centred in the free space; the second place to the right.
        const int freeX = available.cx - (place.rect.right - place.rect.left);
        const int freeY = available.cy - (place.rect.bottom - place.rect.top);
        ::OffsetRect(&place.rect, freeX / 2 - 1, freeY / 2 - 1);
        if (index == 1)
            ::OffsetRect(&place.rect, m_secondPageOffset, 0);
    }
}

void CGPreviewView::PositionPage(int index)
{
    PageInfo& place = m_pageInfo[index];
    ZoomRatio(index, &place.ratioNum, &place.ratioDen);
    // The 3 extra pixels hold the border: OnDraw fills from left + 1 to right - 2, which leaves
    // exactly the scaled page size white.
    place.rect = RECT{8, 8, 11 + MulDiv(place.screenSize.cx, place.ratioNum, place.ratioDen),
                      11 + MulDiv(place.screenSize.cy, place.ratioNum, place.ratioDen)};
    if (m_zoomState != 0)
        SetScrollSizes(MM_TEXT, SIZE{place.rect.right - place.rect.left + 16, place.rect.bottom - place.rect.top + 16});
}

void CGPreviewView::SetZoomState(int state, int place, POINT point)
{
    if (state == m_zoomState)
        return;
    place = std::clamp(place, 0, kMaxPages - 1);
    // A place not measured yet (no paint since it changed) is measured in
    // the state it was shown in.
    if (m_pageInfo[place].ratioNum == 0)
        SetScaledSize(place);
    m_zoomState = state;
    if (state != 0) {
        // Zoomed, one page is shown in place 0, so the clicked place's measurements move there and
        // its page becomes current: clicking the second of pages 4 and 5 makes 5 current.
        m_pages = 1;
        m_pageInfo[0].fitNum = m_pageInfo[place].fitNum;
        m_pageInfo[0].fitDen = m_pageInfo[place].fitDen;
        m_pageInfo[0].screenSize = m_pageInfo[place].screenSize;
        m_currentPage += place;
        // Must come before CenterOnPoint, which relies on the new scroll sizes and ratio.
        PositionPage(0);
        const PageInfo& zoomed = m_pageInfo[0];
        CenterOnPoint(POINT{MulDiv(point.x, zoomed.ratioNum, zoomed.ratioDen) + zoomed.rect.left,
                            MulDiv(point.y, zoomed.ratioNum, zoomed.ratioDen) + zoomed.rect.top});
        Invalidate(TRUE);
        return;
    }
    m_pages = m_zoomOutPages;
    if (m_hWnd) {
        ShowScrollBar(SB_HORZ, FALSE);
        SetScrollPos(SB_HORZ, 0, FALSE);
    }
    SetPageScrollBar();
    SetCurrentPage(m_currentPage, TRUE);
}

void CGPreviewView::OnPrepareDC(CGDC* dc, CGPrintInfo* info)
{
    if (m_zoomState == 0) {
        CGView::OnPrepareDC(dc, info);
        return;
    }
    // The page is not measured yet, so there are no scroll sizes for it; OnDraw measures it and
    // then takes the origin from the scroll position itself.
    if (m_pageInfo[0].ratioNum == 0)
        return;
    CGScrollView::OnPrepareDC(dc, info);
}

int CGPreviewView::FindPageAt(POINT point, POINT* onPage) const
{
    // Zoomed places are kept in scrolled coordinates, so the scroll position is added; in state 0
    // they are client coordinates.
    if (m_zoomState != 0) {
        const POINT scroll = GetDeviceScrollPosition();
        point.x += scroll.x;
        point.y += scroll.y;
    }
    for (int i = 0; i < m_pages && i < kMaxPages; ++i) {
        const PageInfo& place = m_pageInfo[i];
        if (place.ratioNum == 0 || !::PtInRect(&place.rect, point))
            continue;
        // Undoes the scaling: at 400/816 a click 200 pixels from the left edge is 408 in page
        // units, which SetZoomState scales with the new ratio.
        if (onPage)
            *onPage = POINT{MulDiv(point.x - place.rect.left, place.ratioDen, place.ratioNum),
                            MulDiv(point.y - place.rect.top, place.ratioDen, place.ratioNum)};
        return i;
    }
    return -1;
}

void CGPreviewView::OnDraw(HDC dc)
{
    if (!LiveView() || !m_info || !m_info->m_printerDC || !m_printerDC.m_hDC || !m_previewDC)
        return;
    HDC printer = m_info->m_printerDC;
    HPEN framePen = ::CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWFRAME));
    HPEN shadowPen = ::CreatePen(PS_SOLID, 3, GetSysColor(COLOR_BTNSHADOW));
    // Set again for each paint, since the view may clear it in OnPrepareDC to say that there is no
    // such page.
    m_info->m_continuePrinting = true;
    const int32_t last = GetLastPage();
    int i = 0;
    while (i < m_pages) {
        // The origin OnPrepareDC gave the window DC, before the preview
        // DC maps it.
        POINT origin{0, 0};
        ::GetViewportOrgEx(dc, &origin);
        const int printerSaved = ::SaveDC(printer);
        m_previewDC->SetOutputDC(dc);
        m_info->m_currentPage = m_currentPage + i;
        if (m_info->m_currentPage <= last)
            m_printingView->OnPrepareDC(m_previewDC.get(), m_info.get());
        POINT corners[2] = {{0, 0}, {GetPrintableSize(printer, HORZRES), GetPrintableSize(printer, VERTRES)}};
        ::DPtoLP(printer, corners, 2);
        m_info->m_drawRect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};

        const int screenSaved = ::SaveDC(dc);
        if (m_pageInfo[i].ratioNum == 0) {
            SetScaledSize(i);
            if (m_zoomState != 0) {
                const POINT scroll = GetDeviceScrollPosition();
                origin = POINT{-scroll.x, -scroll.y};
            }
        }
        // The view's OnPrepareDC may have changed the mapping, so the page outline is drawn in
        // plain window pixels and the DC is restored afterwards.
        const RECT& page = m_pageInfo[i].rect;
        ::SetMapMode(dc, MM_TEXT);
        ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        ::SetWindowOrgEx(dc, 0, 0, nullptr);
        ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::SelectObject(dc, framePen);
        ::Rectangle(dc, page.left, page.top, page.right, page.bottom);
        ::SelectObject(dc, shadowPen);
        ::MoveToEx(dc, page.right + 1, page.top + 3, nullptr);
        ::LineTo(dc, page.right + 1, page.bottom + 1);
        ::MoveToEx(dc, page.left + 3, page.bottom + 1, nullptr);
        ::LineTo(dc, page.right + 1, page.bottom + 1);
        const RECT inside{page.left + 1, page.top + 1, page.right - 2, page.bottom - 2};
        ::FillRect(dc, &inside, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::RestoreDC(dc, screenSaved);

        // The blank page is already drawn at this point; leaving before i is raised keeps i the
        // number of pages printed.
        if (!m_info->m_continuePrinting || m_info->m_currentPage > last) {
            m_previewDC->ReleaseOutputDC();
            ::RestoreDC(printer, printerSaved);
            break;
        }
        ++i;
        ShowPageNumbers(m_currentPage, i);
        const PageInfo& place = m_pageInfo[i - 1];
        m_previewDC->SetScaleRatio(place.ratioNum, place.ratioDen);
        POINT offset{0, 0};
        if (m_previewDC->Escape(GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0)
            offset = POINT{0, 0};
        offset = m_previewDC->PrinterDPtoScreenDP(offset);
        // Output starts at the printer's unprintable margin, scaled to the screen, inside the
        // frame line (+ 1) and shifted by the scroll origin.
        m_previewDC->SetTopLeftOffset(
            POINT{place.rect.left + offset.x + origin.x + 1, place.rect.top + offset.y + origin.y + 1});
        m_previewDC->ClipToPage();
        m_printingView->OnPrint(m_previewDC.get(), m_info.get());
        m_previewDC->ReleaseOutputDC();
        ::RestoreDC(printer, printerSaved);
        m_printingView->OnEndPage(m_previewDC.get(), m_info.get(), -1);
    }
    ::DeleteObject(framePen);
    ::DeleteObject(shadowPen);
    // The view had nothing for the first place, so the preview steps back one page and repaints,
    // which repeats until a page can be shown or page 1 is reached.
    if (i == 0 && m_currentPage > 1)
        SetCurrentPage(m_currentPage - 1, TRUE);
}

void CGPreviewView::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC window = ::BeginPaint(m_hWnd, &ps);
    if (!window)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = std::max<LONG>(client.right, 1), height = std::max<LONG>(client.bottom, 1);
    HDC memory = ::CreateCompatibleDC(window);
    HBITMAP bitmap = ::CreateCompatibleBitmap(window, width, height);
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    FillClientBackground(memory);
    {
        CGDC wrapper;
        wrapper.Attach(memory);
        OnPrepareDC(&wrapper, nullptr);
        OnDraw(memory);
        ::SetViewportOrgEx(memory, 0, 0, nullptr);
        // This method deletes the memory DC below, so the wrapper must let go of it first.
        wrapper.Detach();
    }
    ::BitBlt(window, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &ps);
}

void CGPreviewView::OnLButtonDown(UINT, int x, int y)
{
    POINT onPage{0, 0};
    const int place = FindPageAt(POINT{x, y}, &onPage);
    if (place < 0)
        return;
    SetZoomState(m_zoomState == 2 ? 0 : 2, place, onPage);
}

BOOL CGPreviewView::OnSetCursor(HWND wnd, UINT hitTest, UINT message)
{
    if (hitTest != HTCLIENT)
        return CGScrollView::OnSetCursor(wnd, hitTest, message);
    POINT point{0, 0};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    if (m_zoomState < 2 && FindPageAt(point, nullptr) >= 0)
        ::SetCursor(MagnifyCursor());
    else
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    return TRUE;
}

void CGPreviewView::ScrollPages(UINT code, int position)
{
    if (code == SB_ENDSCROLL)
        return;
    CGView* view = LiveView();
    if (view && !view->OnEndPage(m_previewDC.get(), m_info.get(), m_currentPage))
        return;
    const int32_t first = GetFirstPage(), last = GetLastPage();
    int32_t page = m_currentPage;
    switch (code) {
    case SB_LINEUP: --page; break;
    case SB_LINEDOWN: ++page; break;
    // A tenth of the range, rounded up: pages 1 to 25 step by 3, pages 1 to 2 by 1.
    case SB_PAGEUP: page -= (last - first + 9) / 10; break;
    case SB_PAGEDOWN: page += (last - first + 9) / 10; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: page = position; break;
    case SB_TOP: page = first; break;
    case SB_BOTTOM: page = last; break;
    default: return;
    }
    SetCurrentPage(page, TRUE);
    if (view)
        view->OnStartPage(m_previewDC.get(), m_info.get(), m_currentPage);
}

void CGPreviewView::OnVScroll(UINT code, int position, HWND bar)
{
    if (m_zoomState != 0) {
        CGScrollView::OnVScroll(code, position, bar);
        return;
    }
    ScrollPages(code, position);
}

void CGPreviewView::OnHScroll(UINT code, int position, HWND bar)
{
    if (m_zoomState != 0)
        CGScrollView::OnHScroll(code, position, bar);
}

void CGPreviewView::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    if (m_zoomState != 0) {
        CGScrollView::OnMouseWheel(wParam, lParam);
        return;
    }
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (delta < 0)
        OnNextPage();
    else if (delta > 0)
        OnPrevPage();
}

void CGPreviewView::OnSize(UINT type, int cx, int cy)
{
    if (m_zoomState != 0) {
        CGScrollView::OnSize(type, cx, cy);
        // Set after the base call so that these values stand: a page step is the whole client area
        // and a line a tenth of it, 80x60 for 800x600.
        m_pageDev = SIZE{cx, cy};
        m_lineDev = SIZE{cx / 10, cy / 10};
    } else {
        CGView::OnSize(type, cx, cy);
        for (PageInfo& place : m_pageInfo)
            place.ratioNum = 0;
    }
    Invalidate(TRUE);
}

LRESULT CGPreviewView::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (wParam == VK_ESCAPE) {
        // Return at once: ClosePreview destroys the view, so no member may be touched afterwards.
        ClosePreview();
        return 0;
    }
    return CGScrollView::OnKeyDown(wParam, lParam);
}
