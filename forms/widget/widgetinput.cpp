// Input of the widget panel: hot and pressed caption buttons, clicks on
// them, sizing rules, keys, the mouse over the body, activation and focus,
// the refresh timer and an info window's end.
#include <algorithm>

#include "core/base/object.h"
#include "forms/widget/widgetctrl.h"
#include "platform/window/commctrl.h"

// Turns mouse, key, focus, size and timer messages into panel state and actions. Hit testing sets
// the hot flag, a press captures the mouse and sets the pressed flag, and the release hit-tests
// again and acts only on the button that was pressed. Size changes are limited before they happen,
// then recorded, then used to rebuild the window region. An info window ends on Escape or when it
// loses the focus. Several calls can end the panel while its own method is still running, so
// members may be used after them only behind an IsLiveObject test.
bool CWidgetCtrl::ButtonFlag(const bool (&flags)[3], int code) const
{
    return flags[code == kWidgetButtonClose ? 0 : code == kWidgetButtonExpand ? 1 : 2];
}

void CWidgetCtrl::ClearButtonFlags()
{
    // Read before the flags are cleared, so the frame is repainted only when something was lit.
    const bool any = m_hot[0] || m_hot[1] || m_hot[2] || m_pressed[0] || m_pressed[1] || m_pressed[2];
    for (int i = 0; i < 3; ++i)
        m_hot[i] = m_pressed[i] = false;
    if (any)
        RepaintFrameIfVisible();
}

namespace {

// Any code other than close and expand gives 2, so callers test IsButton first.
int FlagIndex(LRESULT code)
{
    return code == kWidgetButtonClose ? 0 : code == kWidgetButtonExpand ? 1 : 2;
}

// The range test needs the expand code to lie between close and dock.
bool IsButton(LRESULT code)
{
    return code >= kWidgetButtonClose && code <= kWidgetButtonDock;
}

}  // namespace

LRESULT CWidgetCtrl::OnNcHitTest(UINT x, UINT y)
{
    // The casts restore the sign of coordinates on a monitor left of or above the primary one:
    // 65526 becomes -10.
    const LRESULT hit = HitTestFrame(POINT{static_cast<short>(x), static_cast<short>(y)});
    if (!IsButton(hit)) {
        const bool wasHot = m_hot[0] || m_hot[1] || m_hot[2];
        for (int i = 0; i < 3; ++i)
            m_hot[i] = m_pressed[i] = false;
        if (wasHot)
            RepaintFrameIfVisible();
        return hit;
    }
    const int index = FlagIndex(hit);
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const bool want = i == index;
        changed |= m_hot[i] != want;
        m_hot[i] = want;
    }
    // Hit tests arrive with every mouse move, so the frame is repainted only when a flag really
    // changed.
    if (changed)
        RepaintFrameIfVisible();
    // Asked once per stay on the buttons (asking hit-tests again).
    if (!m_trackingLeave) {
        // Set before the request, because TrackMouseEvent can hit-test again; that nested call
        // then finds the flag set and doesn't ask a second time.
        m_trackingLeave = true;
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE | TME_NONCLIENT;
        track.hwndTrack = m_hWnd;
        TrackMouseEvent(&track);
    }
    return hit;
}

void CWidgetCtrl::OnNcLButtonDown(UINT hit, int x, int y)
{
    if (IsButton(hit)) {
        m_active = true;
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        // Withdraws the pending leave request, which would otherwise clear the pressed flag.
        // Resetting m_trackingLeave lets a later hit test ask anew.
        track.dwFlags = TME_CANCEL | TME_LEAVE | TME_NONCLIENT;
        track.hwndTrack = m_hWnd;
        TrackMouseEvent(&track);
        m_trackingLeave = false;
        ::SetCapture(m_hWnd);
        for (int i = 0; i < 3; ++i)
            m_pressed[i] = i == FlagIndex(hit);
        RepaintFrameIfVisible();
        return;
    }
    if (m_hWnd && ::GetFocus() != m_hWnd)
        PostMessageA(m_hWnd, WM_SETFOCUS, 0, 0);
    CGWnd::OnNcLButtonDown(hit, x, y);
}

void CWidgetCtrl::OnLButtonUp(UINT flags, int x, int y)
{
    // Only a press on a caption button captures the mouse here; a release without the capture goes
    // to the base class.
    if (!m_hWnd || ::GetCapture() != m_hWnd) {
        CGControl::OnLButtonUp(flags, x, y);
        return;
    }
    ReleaseCapture();
    POINT screen{x, y};
    // With the capture held, the release arrives in client coordinates, negative over the caption,
    // while HitTestFrame expects screen coordinates.
    ClientToScreen(m_hWnd, &screen);
    const int hit = HitTestFrame(screen);
    // Pressing close and releasing over expand does nothing, because only m_pressed[0] is set.
    if (IsButton(hit) && m_pressed[FlagIndex(hit)]) {
        switch (hit) {
        case kWidgetButtonClose: ShowWindow(m_hWnd, SW_HIDE); break;
        case kWidgetButtonExpand:
            if (m_expanded)
                Collapse();
            else
                Expand();
            break;
        default:
            if (m_docked)
                Undock();
            else
                Dock();
            break;
        }
    }
    // Hiding, expanding or docking sends messages whose handlers may end the panel, so its flags
    // are touched only if it still lives.
    if (IsLiveObject(this))
        ClearButtonFlags();
}

LRESULT CWidgetCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answers the request made in OnNcHitTest. Windows sends one leave message per request, so the
    // tracking flag is reset for the next visit.
    if (message == WM_NCMOUSELEAVE) {
        m_trackingLeave = false;
        for (int i = 0; i < 3; ++i)
            m_hot[i] = m_pressed[i] = false;
        RepaintFrameIfVisible();
        return 0;
    }
    return CGControl::WindowProc(message, wParam, lParam);
}

void CWidgetCtrl::OnWindowPosChanging(WINDOWPOS* pos)
{
    if (!pos || (pos->flags & SWP_NOSIZE) || !m_hWnd) {
        CGControl::OnWindowPosChanging(pos);
        return;
    }
    RECT now{};
    ::GetWindowRect(m_hWnd, &now);
    // The narrowest width is the two border values plus four button widths.
    const int minimum = m_curBorderCX + m_curBorderCY + 4 * kButtonSize;
    if (pos->cx < minimum) {
        pos->cx = minimum;
        // Keeps the panel in place when its left edge is dragged past the minimum; otherwise the
        // edge would push the whole panel along.
        pos->flags |= SWP_NOMOVE;
        HWND parent = ::GetParent(m_hWnd);
        POINT at{now.left, now.top};
        // The position of a child window is given in its parent's client coordinates, so the
        // screen position is converted.
        if (parent)
            ScreenToClient(parent, &at);
        pos->x = at.x;
        pos->y = at.y;
    }
    const int captionOnly = m_captionHeight + 2 * m_curBorderCY;
    // A collapsed panel gets caption height whatever was asked. With caption 20 and border 2, an
    // expanded one asked for less than 22 becomes 24 high.
    if (!m_expanded || pos->cy < m_curBorderCY + m_captionHeight)
        pos->cy = captionOnly;
}

void CWidgetCtrl::OnWindowPosChanged(WINDOWPOS* pos)
{
    CGControl::OnWindowPosChanged(pos);
    if (!pos || !m_hWnd)
        return;
    // m_floating holds width and height in right and bottom. A collapsed size is not recorded, so
    // it can't replace the expanded one.
    if (m_expanded && !(pos->flags & SWP_NOSIZE)) {
        m_floating.right = pos->cx;
        m_floating.bottom = pos->cy;
    }
    // While docked, the position is recorded only if a stored coordinate is still negative.
    if (!(pos->flags & SWP_NOMOVE) && (!m_docked || m_floating.left < 0 || m_floating.top < 0)) {
        m_floating.left = pos->x;
        m_floating.top = pos->y;
    }
}

void CWidgetCtrl::OnSize(UINT, int, int)
{
    if (!m_hWnd)
        return;
    // Region and expanded size both measure the whole window, so the client size in the message is
    // of no use here.
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    if (m_expanded)
        m_expandedSize = SIZE{w.right - w.left, w.bottom - w.top};
    SetWindowRegion();
    AdjustSize(true);
    InvalidateBody();
}

// ---- keys ----

BOOL CWidgetCtrl::ProcessShortcutKey(WPARAM key)
{
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if ((key == VK_RETURN || key == VK_SPACE) && !ctrl) {
        ExecuteHotCell();
        return TRUE;
    }
    if (key == VK_ESCAPE) {
        if (!m_infoWindow)
            return FALSE;
        // This can lead to PostNcDestroy deleting the object, so no member may be used afterwards.
        DestroyWindow();
        return TRUE;
    }
    // The arrows move the hot cell but still return FALSE, so the key also gets its normal
    // handling.
    if (key == VK_UP || key == VK_DOWN)
        SetHotIndex(NextHotIndex(key == VK_DOWN));
    return FALSE;
}

BOOL CWidgetCtrl::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && ProcessShortcutKey(msg->wParam))
        return TRUE;
    // Button presses for an info window are dispatched here and so bypass the base class's
    // translation. The dispatch may end the window, hence the immediate return.
    if (msg && m_infoWindow) {
        switch (msg->message) {
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONDBLCLK:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONDBLCLK:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            TranslateMessage(msg);
            DispatchMessageA(msg);
            return TRUE;
        default: break;
        }
    }
    return CGControl::PreTranslateMessage(msg);
}

// ---- mouse over the body ----

BOOL CWidgetCtrl::OnSetCursor(HWND wnd, UINT hit, UINT message)
{
    if (hit == HTCLIENT && m_hWnd) {
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(m_hWnd, &pt);
        const int32_t index = CellFromPoint(pt);
        CWidgetCell* cell = GetCell(index);
        // Only a cell that can run its command becomes hot. Anywhere else the hot index is
        // cleared, so a click that follows has no cell to run.
        if (cell && cell->CanRunCommand()) {
            SetHotIndex(index);
            ::SetCursor(LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        SetHotIndex(-1);
    }
    return CGControl::OnSetCursor(wnd, hit, message);
}

void CWidgetCtrl::OnLButtonDown(UINT, int, int)
{
    if (m_hWnd && ::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    // ::SetFocus runs focus handlers before it returns, and one of them may have ended the panel.
    if (!IsLiveObject(this))
        return;
    ExecuteHotCell();
}

BOOL CWidgetCtrl::OnMouseEnter(UINT, int, int)
{
    // The framework has told the form (EVENT_MOUSEENTER) before asking.
    return m_enabled ? TRUE : FALSE;
}

BOOL CWidgetCtrl::OnMouseLeave(int, int)
{
    SetHotIndex(-1);
    return TRUE;
}

// ---- activation and focus ----

HWND CWidgetCtrl::SetFocus()
{
    m_active = true;
    RepaintFrameIfVisible();
    return m_hWnd;
}

BOOL CWidgetCtrl::OnNcActivate(BOOL active)
{
    m_active = active != FALSE;
    RepaintFrameIfVisible();
    // Returning without the default handling keeps Windows from drawing its own caption over the
    // panel's frame.
    return TRUE;
}

void CWidgetCtrl::OnSetFocus(HWND previous)
{
    if (!m_active)
        SetActive(true);
    CGControl::OnSetFocus(previous);
}

void CWidgetCtrl::OnKillFocus(HWND newWnd)
{
    // Focus that moves to the panel itself or to one of its children is not a loss.
    if (m_hWnd && newWnd && (newWnd == m_hWnd || IsChild(m_hWnd, newWnd)))
        return;
    if (m_infoWindow) {
        DestroyWindow();
        return;
    }
    SetActive(false);
}

BOOL CWidgetCtrl::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && m_hWnd) {
        HWND focus = ::GetFocus();
        // Goes by where the focus is now, not by the notification alone: a move between two
        // children is still within the panel, so it doesn't deactivate it.
        const bool within = focus && (focus == m_hWnd || IsChild(m_hWnd, focus));
        if (static_cast<int>(header->code) == NM_KILLFOCUS && !within)
            OnKillFocus(focus);
        else if (static_cast<int>(header->code) == NM_SETFOCUS && within)
            OnSetFocus(nullptr);
    }
    if (result)
        *result = 0;
    return TRUE;
}

int CWidgetCtrl::OnMouseActivate(HWND top, UINT hit, UINT message)
{
    if (m_infoWindow)
        return MA_ACTIVATE;
    return CGControl::OnMouseActivate(top, hit, message);
}

void CWidgetCtrl::OnShowWindow(BOOL show, LPARAM status)
{
    CGControl::OnShowWindow(show, status);
    if (show && m_infoWindow && m_hWnd) {
        SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetFocus(m_hWnd);
        m_active = true;
    }
}

// ---- creation, timer, end ----

int CWidgetCtrl::OnCreate(CREATESTRUCTA* cs)
{
    const int result = CGControl::OnCreate(cs);
    if (result != -1 && m_interval > 0)
        SetTimer(m_hWnd, kWidgetRefreshTimer, static_cast<UINT>(m_interval), nullptr);
    return result;
}

void CWidgetCtrl::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id != kWidgetRefreshTimer) {
        CGControl::OnTimer(id, lParam);
        return;
    }
    // The timer is stopped during the refresh and started again afterwards, so a slow refresh
    // can't overlap the next tick. With an interval of 1000 and a refresh of 300 ms, ticks come
    // about 1300 ms apart.
    KillTimer(m_hWnd, kWidgetRefreshTimer);
    RefreshAllCells();
    // Refreshing may end the panel or change m_interval; the restart uses the current value, and 0
    // stops the cycle.
    if (IsLiveObject(this) && m_hWnd && m_interval >= 1)
        SetTimer(m_hWnd, kWidgetRefreshTimer, static_cast<UINT>(m_interval), nullptr);
}

void CWidgetCtrl::PostNcDestroy()
{
    // The base class must finish first, because the object may delete itself below and nothing may
    // touch it after that.
    CGControl::PostNcDestroy();
    // An info window that no form holds frees itself.
    if (m_infoWindow && !IsLiveObject(m_ownerForm))
        delete this;
}

BOOL CWidgetCtrl::RecreateInfoWindow()
{
    // Works only for an info window that has no window now and whose form is alive with a window
    // of its own.
    if (!m_infoWindow || m_hWnd || !IsLiveObject(m_ownerForm) || !m_ownerForm->GetSafeHwnd())
        return FALSE;
    if (m_left != kUnsetCoordinate)
        m_createLeft = m_left;
    if (m_top != kUnsetCoordinate)
        m_createTop = m_top;
    if (m_width != kUnsetCoordinate)
        m_createWidth = m_width;
    if (m_height != kUnsetCoordinate)
        m_createHeight = m_height;
    // The forms' default style when the description gave none.
    m_windowStyle = (m_windowStyle ? m_windowStyle : 0x56010000u) & ~static_cast<DWORD>(WS_VISIBLE);
    m_active = false;
    m_hotIndex = -1;
    return CreateInForm(m_ownerForm, m_ownerForm, FALSE);
}
