// CGScrollView: content sizes in device units, the bars that follow the
// window's size, and scrolling by bar, wheel and program.
#include "ui/framework/scrollview.h"

#include "platform/kernel/muldiv.h"
#include "ui/framework/dc.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/wndutil.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

CG_IMPLEMENT_DYNCREATE(CGScrollView, CGView)

namespace {

int g_wheelLines = 0;  // 0: not read yet

// Divides both extents by the divisor and drops the fraction; callers pass 10, so 95 becomes 9.
SIZE Half(SIZE s, int divisor)
{
    return SIZE{s.cx / divisor, s.cy / divisor};
}

// Takes a 64-bit value so that callers can add positions and distances without overflow. A high
// bound below the low one is raised to it, since std::clamp needs ordered bounds; the result is
// then `low`.
int ClampInt(long long v, int low, int high)
{
    return static_cast<int>(std::clamp<long long>(v, low, std::max(low, high)));
}

}  // namespace

// Reads the system setting on first use and keeps it for all views until ResetWheelLines. A
// setting of 0 looks like "not read" and is fetched again at each call.
int CGScrollView::WheelLines()
{
    if (g_wheelLines == 0)
        g_wheelLines = GetWheelScrollLines();
    return g_wheelLines;
}

void CGScrollView::ResetWheelLines()
{
    g_wheelLines = 0;
}

// Converts the logical sizes to device units through a screen DC and derives missing ones. Without
// a window the sizes are only stored; UpdateBars applies them once there is one.
void CGScrollView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line)
{
    const int oldMode = m_mapMode;
    m_mapMode = mapMode;
    m_totalLog = total;
    POINT pts[3] = {{total.cx, total.cy}, {page.cx, page.cy}, {line.cx, line.cy}};
    if (HDC screen = GetDC(nullptr)) {
        SetMapMode(screen, mapMode);
        LPtoDP(screen, pts, 3);
        ReleaseDC(nullptr, screen);
    }
    // Mapping modes whose y axis points up give negative device heights, so only the magnitude is
    // kept.
    m_totalDev = SIZE{std::abs(pts[0].x), std::abs(pts[0].y)};
    m_pageDev = SIZE{std::abs(pts[1].x), std::abs(pts[1].y)};
    m_lineDev = SIZE{std::abs(pts[2].x), std::abs(pts[2].y)};
    // A zero page becomes a tenth of the total and a zero line a tenth of the page, each direction
    // on its own: a total of 1000 gives 100 and 10. The page must be settled before the line is
    // derived from it.
    const SIZE tenthTotal = Half(m_totalDev, 10);
    if (m_pageDev.cx == 0)
        m_pageDev.cx = tenthTotal.cx;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = tenthTotal.cy;
    const SIZE tenthPage = Half(m_pageDev, 10);
    if (m_lineDev.cx == 0)
        m_lineDev.cx = tenthPage.cx;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = tenthPage.cy;
    if (m_hWnd) {
        UpdateBars();
        if (oldMode != mapMode)
            Invalidate(TRUE);
    }
}

// Map mode -1 marks scale-to-fit, where the device total equals the client area. OnSize calls this
// again with the stored logical size, so the scale follows the window.
void CGScrollView::SetScaleToFitSize(SIZE total)
{
    m_mapMode = -1;
    m_totalLog = total;
    if (!m_hWnd)
        return;
    // The bars go before the client area is measured, so that the room they took counts as part of
    // it.
    if (GetWindowLongA(m_hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) {
        SetScrollPos(SB_HORZ, 0);
        SetScrollPos(SB_VERT, 0);
        EnableScrollBarCtrl(SB_BOTH, FALSE);
    }
    RECT client{};
    GetClientRect(&client);
    m_totalDev = SIZE{client.right - client.left, client.bottom - client.top};
    UpdateBars();
    Invalidate(TRUE);
}

// A scroll bar control decides alone, by being enabled. Otherwise a visible embedded bar counts,
// and last the window's own scroll style.
BOOL CGScrollView::HasBar(int bar) const
{
    if (!m_hWnd)
        return FALSE;
    if (CGWnd* control = GetScrollBarCtrl(bar))
        return control->m_hWnd && IsWindowEnabled(control->m_hWnd);
    const CScrollCtrl* embedded = bar == SB_HORZ ? m_hScrollBar : m_vScrollBar;
    if (embedded && embedded->m_hWnd && IsWindowVisible(embedded->m_hWnd))
        return TRUE;
    return (GetWindowLongA(m_hWnd, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

// Centred content smaller than the client area yields a negative position: 300 wide in a client of
// 500 gives -100, matching the origin of +100 set by OnPrepareDC.
POINT CGScrollView::GetDeviceScrollPosition() const
{
    POINT pt{GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)};
    if (m_center && m_hWnd) {
        RECT client{};
        GetClientRect(&client);
        if (m_totalDev.cx < client.right)
            pt.x = -((client.right - m_totalDev.cx) / 2);
        if (m_totalDev.cy < client.bottom)
            pt.y = -((client.bottom - m_totalDev.cy) / 2);
    }
    return pt;
}

// The pixels move by the distance to `pt` itself, not to whatever position the bar took, so
// callers should pass a point within the scroll limits, as CenterOnPoint does.
void CGScrollView::ScrollToDevicePosition(POINT pt)
{
    if (!m_hWnd)
        return;
    const int x = GetScrollPos(SB_HORZ);
    const int y = GetScrollPos(SB_VERT);
    SetScrollPos(SB_HORZ, pt.x);
    SetScrollPos(SB_VERT, pt.y);
    if (x != pt.x || y != pt.y)
        ScrollWindow(m_hWnd, x - pt.x, y - pt.y, nullptr, nullptr);
}

void CGScrollView::CenterOnPoint(POINT center)
{
    if (!m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    POINT pt{0, 0};
    // For a centre of 600 in a client 400 wide the left edge goes to 600 - 200 = 400, held to the
    // scroll limit. A direction without its scroll style stays at 0.
    if (style & WS_HSCROLL)
        pt.x = ClampInt(static_cast<long long>(center.x) - client.right / 2, 0, GetScrollLimit(SB_HORZ));
    if (style & WS_VSCROLL)
        pt.y = ClampInt(static_cast<long long>(center.y) - client.bottom / 2, 0, GetScrollLimit(SB_VERT));
    ScrollToDevicePosition(pt);
}

// Answers the client size as it would be without the system bars: 383 wide beside a 17-pixel
// vertical bar counts as 400. `size` and `barSize` are filled even when the result is false, which
// means there is no room beyond the bars.
BOOL CGScrollView::GetTrueClientSize(SIZE& size, SIZE& barSize) const
{
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    size = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    barSize = SIZE{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    if (style & WS_VSCROLL)
        size.cx += barSize.cx;
    if (style & WS_HSCROLL)
        size.cy += barSize.cy;
    return size.cx > barSize.cx && size.cy > barSize.cy;
}

void CGScrollView::UpdateBars()
{
    // Showing or hiding a bar resizes the client area, and the resulting OnSize calls back here.
    // The flag stops that recursion, so each way out below has to clear it.
    if (m_insideUpdate || !m_hWnd)
        return;
    m_insideUpdate = 1;
    SIZE avail{}, bars{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
    RECT asked{};
    HWND parent = GetParent(m_hWnd);
    bool needH = false, needV = false;
    // A parent that answers this message supplies the rectangle to use, and room for both bars is
    // taken off it whether or not they are needed.
    if (parent && SendMessageA(parent, CGM_QUERYCENTERWND, 0, reinterpret_cast<LPARAM>(&asked)) != 0) {
        avail = SIZE{asked.right - asked.left - bars.cx, asked.bottom - asked.top - bars.cy};
        needH = m_totalDev.cx > avail.cx;
        needV = m_totalDev.cy > avail.cy;
    } else {
        if (!GetTrueClientSize(avail, bars)) {
            if (avail.cx > 0 && avail.cy > 0)
                EnableScrollBarCtrl(SB_BOTH, FALSE);
            m_insideUpdate = 0;
            return;
        }
        // Scale-to-fit content needs no bars here. Otherwise, with 17-pixel bars, content of 390
        // by 500 in 400 by 400 needs the vertical bar, which leaves 383, so the horizontal one is
        // needed too.
        if (m_mapMode != -1) {
            needH = m_totalDev.cx > avail.cx;
            needV = m_totalDev.cy > avail.cy;
            // One bar takes room from the other direction.
            if (needV && !needH)
                needH = m_totalDev.cx > avail.cx - bars.cx;
            if (needH && !needV)
                needV = m_totalDev.cy > avail.cy - bars.cy;
        }
        // The vertical bar costs width and the horizontal bar costs height.
        if (needV)
            avail.cx -= bars.cx;
        if (needH)
            avail.cy -= bars.cy;
    }
    const POINT old{GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)};
    // A window that grew may leave the old position past the end: total 1000, 400 visible and
    // position 700 gives 600. A direction without a bar returns to 0.
    const POINT pos{needH ? std::min<int>(old.x, std::max<int>(0, m_totalDev.cx - avail.cx)) : 0,
                    needV ? std::min<int>(old.y, std::max<int>(0, m_totalDev.cy - avail.cy)) : 0};
    EnableScrollBarCtrl(SB_HORZ, needH);
    EnableScrollBarCtrl(SB_VERT, needV);
    // These arrays are indexed by SB_HORZ (0) and SB_VERT (1).
    const int totals[2] = {m_totalDev.cx, m_totalDev.cy};
    const int extents[2] = {avail.cx, avail.cy};
    const bool needed[2] = {needH, needV};
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        if (!needed[bar])
            continue;
        // The range ends at total - 1 because the page is counted in: 999 - 400 + 1 = 600, the
        // same highest position as in `pos`.
        SCROLLINFO si{sizeof(SCROLLINFO),
                      SIF_PAGE | SIF_RANGE,
                      0,
                      totals[bar] - 1,
                      static_cast<UINT>(std::max(0, extents[bar])),
                      0,
                      0};
        // The fallback has no page, so the range itself must end at the highest position.
        if (!SetScrollInfo(bar, &si, TRUE))
            SetScrollRange(bar, 0, std::max(0, totals[bar] - extents[bar]), TRUE);
    }
    SetScrollPos(SB_HORZ, pos.x);
    SetScrollPos(SB_VERT, pos.y);
    // The visible pixels follow the position change; the window's content would otherwise disagree
    // with the bars.
    if (pos.x != old.x || pos.y != old.y)
        ScrollWindow(m_hWnd, old.x - pos.x, old.y - pos.y, nullptr, nullptr);
    m_insideUpdate = 0;
}

void CGScrollView::CalcWindowRect(RECT* rect, UINT adjustType)
{
    if (!m_hWnd || !rect)
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE));
    // Types other than 1 get the ordinary frame without the client edge. Type 1 adds only the
    // extended-style borders, then room for each bar that the content calls for.
    if (adjustType != 1) {
        AdjustWindowRectEx(rect, style, FALSE, exStyle & ~WS_EX_CLIENTEDGE);
        return;
    }
    AdjustWindowRectEx(rect, 0, FALSE, exStyle);
    if (m_mapMode == -1)
        return;
    if (m_totalDev.cy > rect->bottom - rect->top)
        rect->right += GetSystemMetrics(SM_CXVSCROLL);
    if (m_totalDev.cx > rect->right - rect->left)
        rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
}

void CGScrollView::OnPrepareDC(CGDC* dc, CGPrintInfo* info)
{
    if (!dc)
        return;
    if (m_mapMode == -1) {
        // Maps the whole logical total onto the device total: 2000 units in a client 500 wide draw
        // at a quarter of their size.
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(m_totalLog.cx, m_totalLog.cy);
        dc->SetViewportExt(m_totalDev.cx, m_totalDev.cy);
    } else if (m_mapMode > 0) {
        dc->SetMapMode(m_mapMode);
    }
    POINT origin{0, 0};
    // Printing keeps the origin at 0. On screen the origin is the negated position, so at position
    // 120 the content starts 120 pixels left of the client area, unless centring replaces it.
    if (!dc->m_bPrinting && m_hWnd) {
        origin = POINT{-GetScrollPos(SB_HORZ), -GetScrollPos(SB_VERT)};
        if (m_center) {
            RECT client{};
            GetClientRect(&client);
            if (m_totalDev.cx < client.right)
                origin.x = (client.right - m_totalDev.cx) / 2;
            if (m_totalDev.cy < client.bottom)
                origin.y = (client.bottom - m_totalDev.cy) / 2;
        }
    }
    dc->SetViewportOrg(origin.x, origin.y);
    CGView::OnPrepareDC(dc, info);
}

// The low byte of `code` is the horizontal request and the next byte the vertical one. 0xFF stands
// for no movement, since 0 is already SB_LINEUP. With `doScroll` false it only tells whether the
// view would move.
BOOL CGScrollView::OnScroll(UINT code, UINT position, BOOL doScroll)
{
    const int x0 = GetScrollPos(SB_HORZ);
    const int y0 = GetScrollPos(SB_VERT);
    auto step = [&](UINT request, int current, int line, int page) -> long long {
        switch (request) {
        case SB_TOP: return 0;
        // INT_MAX just means "as far as possible"; OnScrollBy cuts it to the scroll limit.
        case SB_BOTTOM: return INT_MAX;
        case SB_LINEUP: return static_cast<long long>(current) - line;
        case SB_LINEDOWN: return static_cast<long long>(current) + line;
        case SB_PAGEUP: return static_cast<long long>(current) - page;
        case SB_PAGEDOWN: return static_cast<long long>(current) + page;
        case SB_THUMBTRACK: return static_cast<int>(position);
        // Requests not listed, such as SB_ENDSCROLL, leave the position alone.
        default: return current;
        }
    };
    const long long x = step(code & 0xFFu, x0, m_lineDev.cx, m_pageDev.cx);
    const UINT vertical = (code >> 8) & 0xFFu;
    const long long y = vertical >= 8 ? y0 : step(vertical, y0, m_lineDev.cy, m_pageDev.cy);
    const SIZE delta{ClampInt(x - x0, INT_MIN, INT_MAX), ClampInt(y - y0, INT_MIN, INT_MAX)};
    const BOOL scrolled = OnScrollBy(delta, doScroll);
    if (scrolled && doScroll && m_hWnd) {
        // Repaints the whole client area at once, without erasing the background first.
        InvalidateRect(m_hWnd, nullptr, FALSE);
        UpdateWindow(m_hWnd);
    }
    return scrolled;
}

// Moves only in directions that have a bar and stops at the limits: position 580 plus 50 with a
// limit of 600 moves 20. FALSE means nothing would change.
BOOL CGScrollView::OnScrollBy(SIZE delta, BOOL doScroll)
{
    if (!m_hWnd)
        return FALSE;
    const int x0 = GetScrollPos(SB_HORZ);
    const int y0 = GetScrollPos(SB_VERT);
    int x = x0, y = y0;
    if (HasBar(SB_HORZ))
        x = ClampInt(static_cast<long long>(x0) + delta.cx, 0, GetScrollLimit(SB_HORZ));
    if (HasBar(SB_VERT))
        y = ClampInt(static_cast<long long>(y0) + delta.cy, 0, GetScrollLimit(SB_VERT));
    if (x == x0 && y == y0)
        return FALSE;
    if (!doScroll)
        return TRUE;
    ScrollWindow(m_hWnd, x0 - x, y0 - y, nullptr, nullptr);
    if (x != x0)
        SetScrollPos(SB_HORZ, x);
    if (y != y0)
        SetScrollPos(SB_VERT, y);
    return TRUE;
}

void CGScrollView::OnSize(UINT type, int cx, int cy)
{
    CGView::OnSize(type, cx, cy);
    if (m_mapMode == -1)
        SetScaleToFitSize(m_totalLog);
    else
        UpdateBars();
}

void CGScrollView::OnHScroll(UINT code, int position, HWND bar)
{
    CGWnd* own = GetScrollBarCtrl(SB_HORZ);
    // A null handle or the view's own window means a system bar. Messages from any bar other than
    // these, the scroll bar control or the embedded bar are ignored.
    if (bar && bar != m_hWnd && bar != SafeHwnd(own) && bar != SafeHwnd(m_hScrollBar))
        return;
    OnScroll(0xFF00u | (code & 0xFFu), static_cast<UINT>(position), TRUE);
}

void CGScrollView::OnVScroll(UINT code, int position, HWND bar)
{
    CGWnd* own = GetScrollBarCtrl(SB_VERT);
    if (bar && bar != m_hWnd && bar != SafeHwnd(own) && bar != SafeHwnd(m_vScrollBar))
        return;
    // SB_LINEDOWN (1) becomes 0x01FF: one line down, horizontally nothing.
    OnScroll(0x00FFu | ((code & 0xFFu) << 8), static_cast<UINT>(position), TRUE);
}

void CGScrollView::OnMouseWheel(WPARAM wParam, LPARAM)
{
    const UINT keys = LOWORD(wParam);
    // The wheel is left alone with Ctrl or Shift held and when the view sits in a splitter.
    if ((keys & (MK_CONTROL | MK_SHIFT)) || GetParentSplitter(this, TRUE))
        return;
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const int lines = WheelLines();
    // The vertical bar has priority; the wheel scrolls sideways only when there is just a
    // horizontal one.
    const bool vertical = HasBar(SB_VERT);
    if (!vertical && !HasBar(SB_HORZ))
        return;
    const int line = vertical ? m_lineDev.cy : m_lineDev.cx;
    const int page = vertical ? m_pageDev.cy : m_pageDev.cx;
    // The page-at-a-time setting scrolls one page per notch message;
    // otherwise the notches' lines, at most a page.
    const int amount =
        lines == -1 ? (delta < 0 ? page : -page) : std::clamp(MulDiv(-delta, lines, 120) * line, -page, page);
    // A notch towards the user is -120: with 3 lines of 20 pixels it moves +60, or +50 if the page
    // is only 50.
    OnScrollBy(vertical ? SIZE{0, amount} : SIZE{amount, 0}, TRUE);
}
