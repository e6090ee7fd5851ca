// The embedded scroll bars of a window: making them, laying them out along
// the right and bottom edges, the usable client area they leave, and the
// window's scroll functions routed to them.
#include "ui/framework/dc.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/wnd.h"

#include <algorithm>

namespace {

// The visibility the bar last reported: it tells its window while the
// window is still being shown or hidden.
bool Shown(const CScrollCtrl* bar)
{
    // The liveness test comes first because the pointer may outlast its bar; only then may the
    // members be read.
    return IsLiveObject(bar) && bar->m_hWnd && IsWindow(bar->m_hWnd) && bar->IsBarVisible();
}

}  // namespace

// Measures the bar's own window, and gives 0 for a bar that is absent or hidden so that callers
// can subtract the result unconditionally.
LRESULT CGWnd::EmbeddedBarExtent(BOOL vertical, BOOL width) const
{
    const CScrollCtrl* bar = vertical ? m_vScrollBar : m_hScrollBar;
    if (!Shown(bar))
        return 0;
    RECT rc{};
    ::GetWindowRect(bar->m_hWnd, &rc);
    return width ? rc.right - rc.left : rc.bottom - rc.top;
}

void CGWnd::GetClientRect(RECT* rect) const
{
    if (!rect)
        return;
    *rect = RECT{};
    if (!m_hWnd)
        return;
    ::GetClientRect(m_hWnd, rect);
    // Clamped so that a window narrower than its bar gets an empty area, not an inverted one: 10
    // wide with a 17 wide bar gives right = 0, not -7.
    rect->right = std::max(rect->left, rect->right - static_cast<LONG>(EmbeddedBarExtent(TRUE, TRUE)));
    rect->bottom = std::max(rect->top, rect->bottom - static_cast<LONG>(EmbeddedBarExtent(FALSE, FALSE)));
}

BOOL CGWnd::AddEmbeddedScrollBar(int bar, BOOL autoShow)
{
    // A value other than SB_HORZ or SB_VERT, such as SB_BOTH, has no slot: no bar is made and the
    // result is FALSE.
    CScrollCtrl** slot = bar == SB_HORZ ? &m_hScrollBar : (bar == SB_VERT ? &m_vScrollBar : nullptr);
    if (slot && *slot) {
        SendMessageA((*slot)->m_hWnd, CGM_SCROLLBARAUTO, autoShow ? 1 : 0, 0);
        return TRUE;
    }
    if (slot && m_hWnd) {
        auto* made = new CScrollCtrl(this, bar == SB_VERT ? 1 : 0);
        // A bar whose window could not be created is deleted at once, so the slot never receives
        // one without a handle here.
        if (made->m_hWnd) {
            *slot = made;
            SendMessageA(made->m_hWnd, CGM_SCROLLBARAUTO, autoShow ? 1 : 0, 0);
        } else {
            delete made;
        }
    }
    LayoutScrollBars(TRUE);
    return slot && *slot;
}

// Takes the visible bars out of m_clientSize and places both bars against the full size. Without
// remeasure, m_clientSize must already hold the full size, since it is the starting point: a width
// of 200 with a 17 wide bar becomes 183, and a second pass from there would give 166.
void CGWnd::LayoutScrollBars(BOOL remeasure)
{
    if (!m_hWnd)
        return;
    if (remeasure) {
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        m_clientSize = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    const SIZE full = m_clientSize;
    if (IsLiveObject(m_vScrollBar)) {
        if (Shown(m_vScrollBar)) {
            m_clientSize.cx = std::max<LONG>(0, m_clientSize.cx - GetSystemMetrics(SM_CXVSCROLL));
            // The previous size follows, so that the room taken by a bar does not look like a
            // resize when InvalidateSizeEdges compares the two.
            m_prevClientSize.cx = m_clientSize.cx;
        }
        // A hidden bar is placed too, though it takes no room; it is then in position when it is
        // shown.
        m_vScrollBar->PlaceInParent(full.cx, full.cy, m_hWnd);
    }
    if (IsLiveObject(m_hScrollBar)) {
        if (Shown(m_hScrollBar)) {
            m_clientSize.cy = std::max<LONG>(0, m_clientSize.cy - GetSystemMetrics(SM_CYHSCROLL));
            m_prevClientSize.cy = m_clientSize.cy;
        }
        m_hScrollBar->PlaceInParent(full.cx, full.cy, m_hWnd);
    }
    if (Shown(m_vScrollBar) && Shown(m_hScrollBar)) {
        // The square between the two bars.
        HDC dc = GetDC(m_hWnd);
        // FillClient paints one pixel past the client size, so the square starts after that. With
        // 200x100 in full and 17 pixel bars, the client is 183x83 and the fill is 16x16 from
        // 184,84.
        FillSolidRect(dc, m_clientSize.cx + 1, m_clientSize.cy + 1, full.cx - m_clientSize.cx - 1,
                      full.cy - m_clientSize.cy - 1, m_colors.GetBackColorFor(m_enabled));
        ReleaseDC(m_hWnd, dc);
    }
}

namespace {

// The window and bar a scroll function addresses.
struct Target {
    HWND hWnd;
    int bar;
};

// An embedded bar is a window of its own and is addressed as SB_CTL; otherwise the call goes to
// this window with the bar code unchanged. Visibility does not matter, so a hidden bar keeps its
// range and position up to date. With no window at all the handle is null, which callers must
// test.
Target Route(const CGWnd& w, int bar)
{
    if (bar == SB_VERT && IsLiveObject(w.m_vScrollBar) && w.m_vScrollBar->m_hWnd)
        return {w.m_vScrollBar->m_hWnd, SB_CTL};
    if (bar == SB_HORZ && IsLiveObject(w.m_hScrollBar) && w.m_hScrollBar->m_hWnd)
        return {w.m_hScrollBar->m_hWnd, SB_CTL};
    return {w.m_hWnd, bar};
}

}  // namespace

int CGWnd::SetScrollPos(int bar, int position, BOOL redraw)
{
    const Target t = Route(*this, bar);
    return t.hWnd ? ::SetScrollPos(t.hWnd, t.bar, position, redraw) : 0;
}

int CGWnd::GetScrollPos(int bar) const
{
    const Target t = Route(*this, bar);
    return t.hWnd ? ::GetScrollPos(t.hWnd, t.bar) : 0;
}

void CGWnd::SetScrollRange(int bar, int minimum, int maximum, BOOL redraw)
{
    const Target t = Route(*this, bar);
    if (t.hWnd)
        ::SetScrollRange(t.hWnd, t.bar, minimum, maximum, redraw);
}

void CGWnd::GetScrollRange(int bar, int* minimum, int* maximum) const
{
    const Target t = Route(*this, bar);
    if (t.hWnd)
        ::GetScrollRange(t.hWnd, t.bar, minimum, maximum);
}

BOOL CGWnd::SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw)
{
    const Target t = Route(*this, bar);
    if (!t.hWnd || !info)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(t.hWnd, t.bar, info, redraw);
    // Paints the change at once instead of waiting for the next WM_PAINT.
    if (redraw)
        UpdateWindow(t.hWnd);
    return TRUE;
}

BOOL CGWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const
{
    const Target t = Route(*this, bar);
    if (!t.hWnd || !info)
        return FALSE;
    info->cbSize = sizeof(SCROLLINFO);
    // The mask argument replaces whatever fMask the caller had set, so the structure needs no
    // preparation.
    info->fMask = mask;
    return ::GetScrollInfo(t.hWnd, t.bar, info);
}

BOOL CGWnd::EnableScrollBar(int bar, UINT arrows)
{
    if (bar == SB_BOTH)
        return EnableScrollBar(SB_VERT, arrows) && EnableScrollBar(SB_HORZ, arrows);
    const Target t = Route(*this, bar);
    return t.hWnd && ::EnableScrollBar(t.hWnd, static_cast<UINT>(t.bar), arrows);
}

void CGWnd::ShowScrollBar(int bar, BOOL show)
{
    // Route knows only single bars and would send SB_BOTH to the window itself, past any embedded
    // bars, so the pair is split first.
    if (bar == SB_BOTH) {
        ShowScrollBar(SB_VERT, show);
        ShowScrollBar(SB_HORZ, show);
        return;
    }
    const Target t = Route(*this, bar);
    if (t.hWnd)
        ::ShowScrollBar(t.hWnd, t.bar, show);
}

int CGWnd::GetScrollLimit(int bar) const
{
    SCROLLINFO si{};
    int minimum = 0, maximum = 0;
    GetScrollRange(bar, &minimum, &maximum);
    if (GetScrollInfo(bar, &si, SIF_PAGE))
        return maximum - static_cast<int>(si.nPage) + 1;
    return maximum;
}

void CGWnd::EnableScrollBarCtrl(int bar, BOOL enable)
{
    if (bar == SB_BOTH) {
        EnableScrollBarCtrl(SB_HORZ, enable);
        EnableScrollBarCtrl(SB_VERT, enable);
        return;
    }
    // A bar with a control is enabled or greyed as a window. One without is shown or hidden
    // instead, so disabling it makes it disappear.
    if (CGWnd* control = GetScrollBarCtrl(bar))
        control->EnableWindow(enable);
    else
        ShowScrollBar(bar, enable);
}
