// CGMiniFrame: sizing to the floating bar, caption drags and the close box.
#include "ui/framework/miniframe.h"

#include "ui/framework/dc.h"
#include "ui/framework/wndclass.h"

// Keeps a floating bar and the window around it at matching sizes, and turns presses on the window
// into bar drags. RecalcLayout and OnSizing ask the bar through CalcDynamicLayout which size it
// accepts and add the borders with WindowSizeFor; OnSize then spreads the bar over the client
// area. A press goes to the owner frame as CGM_BARDRAGSTART; without a bar or a live owner the
// window tracks its own move, from BeginTrack through TrackTo to FinishMove. OnDestroy hands the
// bar back to the owner.
CG_IMPLEMENT_DYNCREATE(CGMiniFrame, CGFrame)

CGMiniFrame::CGMiniFrame(CGFrame* owner, CControlBar* bar, const char* title) : m_bar(bar), m_ownerFrame(owner)
{
    // Made hidden: it is shown once placed and sized to its bar, so that
    // the display (and a window manager) never sees it at a size of none.
    CreateEx(WS_EX_TOOLWINDOW, title ? title : "",
             WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 0, 0, owner,
             0, nullptr, CG_WNDCLASS_WINDOW);
}

SIZE CGMiniFrame::WindowSizeFor(SIZE client) const
{
    RECT r{0, 0, client.cx, client.cy};
    // The styles are read from the window itself, with no menu counted. Before the window exists
    // nothing is added and the client size comes back unchanged.
    if (m_hWnd)
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void CGMiniFrame::RecalcLayout(BOOL)
{
    if (!m_hWnd || !m_bar || !IsLiveObject(m_bar) || !m_bar->m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    SIZE want{client.right, client.bottom};
    // The window is created with no size, so the first layout has no width to offer the bar. Half
    // its one-line width serves instead: a line of 300 by 26 asks for 150 by 26.
    if (want.cx == 0) {
        const SIZE line = m_bar->CalcFixedLayout(TRUE, CGLM_QUERY);
        want = SIZE{line.cx / 2, line.cy};
    }
    const SIZE got = m_bar->CalcDynamicLayout(want.cx, want.cy, CGLM_PLACE);
    const SIZE outer = WindowSizeFor(got);
    SetWindowPos(m_hWnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(m_bar->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CGMiniFrame::OnSizing(UINT edge, RECT* rect)
{
    if (!rect || !m_bar || !IsLiveObject(m_bar)) {
        CGFrame::OnSizing(edge, rect);
        return;
    }
    // The window size around an empty client is the border and caption alone. With 10 by 30 of it,
    // a dragged rectangle of 210 by 130 offers the bar 200 by 100; if the bar answers 180 by 100,
    // the rectangle becomes 190 by 130.
    const SIZE frame = WindowSizeFor(SIZE{0, 0});
    const SIZE got =
        m_bar->CalcDynamicLayout(rect->right - rect->left - frame.cx, rect->bottom - rect->top - frame.cy, CGLM_QUERY);
    rect->right = rect->left + got.cx + frame.cx;
    rect->bottom = rect->top + got.cy + frame.cy;
}

void CGMiniFrame::OnSize(UINT type, int cx, int cy)
{
    CGWnd::OnSize(type, cx, cy);
    if (!m_bar || !IsLiveObject(m_bar) || !m_bar->m_hWnd)
        return;
    m_bar->CalcDynamicLayout(cx, cy, CGLM_PLACE);
    ::MoveWindow(m_bar->m_hWnd, 0, 0, cx, cy, TRUE);
    InvalidateRect(m_bar->m_hWnd, nullptr, TRUE);
}

void CGMiniFrame::OnNcLButtonDown(UINT hitTest, int x, int y)
{
    if (hitTest != HTCAPTION) {
        CGFrame::OnNcLButtonDown(hitTest, x, y);
        return;
    }
    if (m_bar && m_ownerFrame && IsLiveObject(m_ownerFrame) && m_ownerFrame->m_hWnd) {
        SendMessageA(m_ownerFrame->m_hWnd, CGM_BARDRAGSTART, static_cast<WPARAM>(m_bar->m_controlId), MAKELPARAM(x, y));
        return;
    }
    BeginTrack(x, y);
}

void CGMiniFrame::OnLButtonDown(UINT, int x, int y)
{
    // Client messages carry client coordinates, while the caption path passes screen ones on, so
    // the point is converted to match.
    POINT pt{x, y};
    ClientToScreen(m_hWnd, &pt);
    if (m_bar && m_ownerFrame && IsLiveObject(m_ownerFrame) && m_ownerFrame->m_hWnd) {
        SendMessageA(m_ownerFrame->m_hWnd, CGM_BARDRAGSTART, static_cast<WPARAM>(m_bar->m_controlId),
                     MAKELPARAM(pt.x, pt.y));
        return;
    }
    BeginTrack(pt.x, pt.y);
}

void CGMiniFrame::OnMouseMove(UINT flags, int x, int y)
{
    if (!IsTracking()) {
        CGFrame::OnMouseMove(flags, x, y);
        return;
    }
    POINT pt{x, y};
    ClientToScreen(m_hWnd, &pt);
    TrackTo(pt.x, pt.y);
}

void CGMiniFrame::FinishMove()
{
    // The rectangle is read while tracking is still on, and the window moves only after the track
    // has ended.
    const RECT r = GetTrackRect();
    EndTrack();
    MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CGMiniFrame::OnLButtonUp(UINT flags, int x, int y)
{
    if (IsTracking())
        FinishMove();
    else
        CGFrame::OnLButtonUp(flags, x, y);
}

void CGMiniFrame::OnNcLButtonUp(UINT hitTest, int x, int y)
{
    if (IsTracking())
        FinishMove();
    else
        CGFrame::OnNcLButtonUp(hitTest, x, y);
}

void CGMiniFrame::OnLButtonDblClk(UINT, int, int)
{
    if (m_bar && m_ownerFrame && IsLiveObject(m_ownerFrame))
        m_ownerFrame->ToggleBarDocking(m_bar);
}

void CGMiniFrame::OnNcLButtonDblClk(UINT, int, int)
{
    if (m_bar && m_ownerFrame && IsLiveObject(m_ownerFrame))
        m_ownerFrame->ToggleBarDocking(m_bar);
}

void CGMiniFrame::OnDraw(CGDC* dc, const RECT& client, const RECT& update)
{
    CGWnd::OnDraw(dc, client, update);
}

void CGMiniFrame::OnClose()
{
    DestroyWindow();
}

void CGMiniFrame::OnDestroy()
{
    // The bar is still a child here: it goes back to its frame before the
    // children go, so that nothing keeps pointing at this window.
    CControlBar* bar = m_bar;
    // Cleared before the owner is called, so that layout or size messages arriving meanwhile find
    // no bar and leave it alone.
    m_bar = nullptr;
    // A bar that already belongs to another mini frame is not handed back.
    if (bar && IsLiveObject(bar) && bar->m_miniFrame == this && m_ownerFrame && IsLiveObject(m_ownerFrame))
        m_ownerFrame->OnFloatingFrameGone(bar, this);
    CGFrame::OnDestroy();
}
