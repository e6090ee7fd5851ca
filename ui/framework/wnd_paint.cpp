// How a framework window paints: the paint cycle that calls OnDraw with the
// usable client rectangle, invalidation, background fills and borders.
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/wnd.h"

#include <algorithm>

// Runs a framework window's paint cycle and supplies the fills and borders its drawing code uses.
// OnPaint hands OnDraw the client area left beside the scroll bars, plus the update rectangle,
// between BeginPaint and EndPaint. While m_paintSuspended is set that pair still runs, so the
// region is validated and WM_PAINT does not keep coming back, but nothing is drawn. The fill,
// bitmap and border helpers go by the cached m_clientSize instead, which must be current before
// they are called.
void CGWnd::OnPaint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc && !m_paintSuspended) {
        RECT client{};
        GetClientRect(&client);
        CGDC paint;
        paint.Attach(dc);
        OnDraw(&paint, client, ps.rcPaint);
        paint.Detach();
    }
    // OnDraw may run code that destroys the window or deletes this object, so both are checked
    // before m_hWnd is used again.
    if (IsLiveObject(this) && m_hWnd)
        EndPaint(m_hWnd, &ps);
}

void CGWnd::OnDraw(CGDC* dc, const RECT&, const RECT& update)
{
    if (!dc || !dc->m_hDC)
        return;
    FillSolidRect(dc->m_hDC, 0, 0, update.right, update.bottom, m_colors.GetBackColorFor(m_enabled));
}

void CGWnd::Invalidate(BOOL erase, BOOL updateNow)
{
    if (!m_hWnd)
        return;
    InvalidateRect(m_hWnd, nullptr, erase);
    if (updateNow && !m_paintSuspended)
        UpdateWindow(m_hWnd);
}

void CGWnd::InvalidateSizeEdges()
{
    if (!m_hWnd)
        return;
    // The right strip of the narrower width, as high as that size; the
    // bottom strip of the lower height, as wide as that size.
    const SIZE& now = m_clientSize;
    const SIZE& before = m_prevClientSize;
    // Going from 200x100 to 150x120 picks the new size here and the old one below: the strips are
    // x 148 to 150 over 120 rows, and y 98 to 100 over 200 columns.
    const SIZE narrow = now.cx <= before.cx ? now : before;
    const SIZE low = now.cy <= before.cy ? now : before;
    const RECT right{narrow.cx - 2, 0, narrow.cx, narrow.cy};
    const RECT bottom{0, low.cy - 2, low.cx, low.cy};
    InvalidateRect(m_hWnd, &right, FALSE);
    InvalidateRect(m_hWnd, &bottom, FALSE);
}

BOOL CGWnd::SafeUpdateWindow()
{
    if (!m_hWnd || m_paintSuspended)
        return FALSE;
    return UpdateWindow(m_hWnd);
}

void CGWnd::FillClientBackground(HDC dc)
{
    FillClient(dc, m_colors.GetBackColorFor(m_enabled));
}

void CGWnd::FillClient(HDC dc, COLORREF colour)
{
    if (dc)
        FillSolidRect(dc, 0, 0, m_clientSize.cx + 1, m_clientSize.cy + 1, colour);
}

void CGWnd::DrawBitmapClipped(HDC dc, int x, int y, HBITMAP bitmap)
{
    if (!dc || !bitmap)
        return;
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    const int w = std::min<int>(info.bmWidth, m_clientSize.cx - 2);
    const int h = std::min<int>(info.bmHeight, m_clientSize.cy - 2);
    if (w > 0 && h > 0)
        BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    // The caller keeps the bitmap, and GDI cannot delete one that is still selected into a DC.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void CGWnd::DrawBorder(HDC dc, const RECT* rect, int style)
{
    if (!dc || !rect)
        return;
    // Style 5 defers to the window's own style; if that is 5 as well, no border is drawn.
    if (style == 5)
        style = m_borderStyle == 5 ? 0 : m_borderStyle;
    const COLORREF shadow = m_colors.GetColor(5), light = m_colors.GetColor(6);
    const RECT& r = *rect;
    switch (style) {
    case 0: break;
    case 1: Draw3dRect(dc, rect, light, shadow); break;
    case 2: Draw3dRect(dc, rect, shadow, light); break;
    case 6: {
        // Two overlapping frames make a groove, the shadow one last so that it wins where they
        // cross. For a 10x10 rectangle at 0,0 neither frame reaches pixels (0,9) and (9,0), so
        // these are set singly.
        const RECT moved{r.left + 1, r.top + 1, r.right, r.bottom};
        Draw3dRect(dc, &moved, light, light);
        SetPixel(dc, r.left, r.bottom - 1, light);
        SetPixel(dc, r.right - 1, r.top, light);
        const RECT inner{r.left, r.top, r.right - 1, r.bottom - 1};
        Draw3dRect(dc, &inner, shadow, shadow);
        break;
    }
    default: Draw3dRect(dc, rect, shadow, shadow); break;
    }
}

void CGWnd::DrawClientBorder(HDC dc, int style)
{
    const RECT r{0, 0, m_clientSize.cx, m_clientSize.cy};
    DrawBorder(dc, &r, style);
}
