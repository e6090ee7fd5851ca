// Mouse, size, scrolling, focus and activation of the computed report
// view: nothing reaches the grid until the report is ready; an insertion
// tool draws its rectangle with the mouse.
#include "platform/kernel/thread.h"
#include "report/reportview.h"
#include "ui/framework/app.h"

void CBlankovarView::OnLButtonDown(UINT flags, int x, int y)
{
    if (!IsReady())
        return;
    if (!m_toolActive) {
        CCListView::OnLButtonDown(flags, x, y);
        return;
    }
    if (IsReadOnly())
        return;
    POINT at{x, y};
    if (GetSafeHwnd()) {
        SetCapture(GetSafeHwnd());
        ClientToScreen(GetSafeHwnd(), &at);
    }
    m_toolScreenRect = RECT{at.x, at.y, at.x, at.y};
    m_toolDragPoint = POINT{x, y};
    m_toolClientRect = RECT{x, y, x, y};
    m_toolRectDrawn = true;
    SetDragRect(&m_toolClientRect, true);
}

bool CBlankovarView::TrackToolDrag(int x, int y)
{
    if (!m_toolActive)
        return false;
    if (!m_toolRectDrawn)
        return true;  // a tool without a drag: the move does nothing
    // The rectangle grows by the mouse's way since the last point.
    const int dx = x - m_toolDragPoint.x, dy = y - m_toolDragPoint.y;
    m_toolDragPoint = POINT{x, y};
    m_toolScreenRect.right += dx;
    m_toolScreenRect.bottom += dy;
    m_toolClientRect.right += dx;
    m_toolClientRect.bottom += dy;
    SetDragRect(&m_toolClientRect, true);
    return true;
}

void CBlankovarView::OnLButtonUp(UINT flags, int x, int y)
{
    if (!IsReady())
        return;
    if (!m_toolRectDrawn) {
        CCListView::OnLButtonUp(flags, x, y);
        return;
    }
    if (GetSafeHwnd() && GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    m_toolRectDrawn = false;
    const int32_t tool = m_tool;
    const RECT screen = m_toolScreenRect;
    SetDragRect(nullptr, false);
    m_drag.frame = RECT{0, 0, 0, 0};
    FinishToolDrag(tool, screen);
    m_tool = tool;
    ResetToolMode();
}

void CBlankovarView::OnSize(UINT type, int cx, int cy)
{
    CCListView::OnSize(type, cx, cy);
    // The progress screen is centred: all of it moves.
    if (!IsReady())
        InvalidateClientRect(nullptr, false);
}

void CBlankovarView::OnHScroll(UINT code, int position, HWND bar)
{
    if (IsReady())
        CCListView::OnHScroll(code, position, bar);
}

void CBlankovarView::OnVScroll(UINT code, int position, HWND bar)
{
    if (IsReady())
        CCListView::OnVScroll(code, position, bar);
}

void CBlankovarView::OnSetFocus(HWND previous)
{
    if (!IsReady())
        return;
    // The status line shows this report's selection sum again.
    SendStatusText(SelectionStatusText());
    CCListView::OnSetFocus(previous);
}

void CBlankovarView::OnActivateView(BOOL activate, CGView* activated, CGView* deactivated)
{
    // Coming from another view: the main window's zoom box shows this
    // report's zoom.
    if (activate && activated == this && deactivated != this)
        SetZoomAndNotify(static_cast<WPARAM>(GetZoom()), 0);
    CCListView::OnActivateView(activate, activated, deactivated);
}

void CBlankovarView::SetFrameCaption(const char* text)
{
    CGWnd* frame = GetParentFrame();
    if (!frame || !frame->GetSafeHwnd())
        return;
    if (GetWindowThreadProcessId(frame->GetSafeHwnd(), nullptr) == GetCurrentThreadId() || !GetSafeHwnd())
        CCListView::SetFrameCaption(text);
    else
        SendMessageA(GetSafeHwnd(), kMsgSetFrameCaption, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

LRESULT CBlankovarView::OnSetFrameCaption(WPARAM, LPARAM text)
{
    CCListView::SetFrameCaption(reinterpret_cast<const char*>(text));
    return 1;
}
