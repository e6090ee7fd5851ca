// Default keyboard, focus and sizing handlers of CGWnd: keys are copied to
// the owner first, losing the focus may notify the owner, a left click
// takes the focus, and sizing respects the track limits.
#include "ui/framework/wnd.h"

#include <algorithm>

namespace {

// The focus (or the window about to get it) is on the window or inside it.
bool FocusWithin(HWND hWnd, HWND focus)
{
    return hWnd && focus && (focus == hWnd || IsChild(hWnd, focus));
}

}  // namespace

LRESULT CGWnd::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_noKeyForwarding) {
        SendToOwner(WM_KEYDOWN, wParam, lParam);
        if (!IsLiveObject(this))
            return 0;
    }
    if (ProcessShortcutKey(wParam))
        return 0;
    return Default();
}

LRESULT CGWnd::OnKeyUp(WPARAM wParam, LPARAM lParam)
{
    if (!m_noKeyForwarding) {
        SendToOwner(WM_KEYUP, wParam, lParam);
        if (!IsLiveObject(this))
            return 0;
    }
    return Default();
}

void CGWnd::OnChar(WPARAM wParam, LPARAM lParam)
{
    if (!m_noKeyForwarding) {
        SendToOwner(WM_CHAR, wParam, lParam);
        if (!IsLiveObject(this))
            return;
    }
    Default();
}

void CGWnd::OnSysKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_noKeyForwarding) {
        SendToOwner(WM_SYSKEYDOWN, wParam, lParam);
        if (!IsLiveObject(this))
            return;
    }
    Default();
}

void CGWnd::OnSysKeyUp(WPARAM wParam, LPARAM lParam)
{
    if (!m_noKeyForwarding) {
        SendToOwner(WM_SYSKEYUP, wParam, lParam);
        if (!IsLiveObject(this))
            return;
    }
    Default();
}

void CGWnd::OnSysChar(WPARAM wParam, LPARAM lParam)
{
    if (!m_noKeyForwarding) {
        SendToOwner(WM_SYSCHAR, wParam, lParam);
        if (!IsLiveObject(this))
            return;
    }
    Default();
}

void CGWnd::OnKillFocus(HWND newWnd)
{
    if (m_notifyKillFocus && !FocusWithin(m_hWnd, newWnd))
        NotifyOwner(CGN_KILLFOCUS);
    if (IsLiveObject(this))
        Default();
}

void CGWnd::OnLButtonDown(UINT, int, int)
{
    if (!m_hasFocus)
        SetFocus();
    if (IsLiveObject(this))
        Default();
}

void CGWnd::OnSizing(UINT, RECT* rect)
{
    if ((m_minTrackWidth <= 0 && m_minTrackHeight <= 0 && m_maxTrackWidth <= 0 && m_maxTrackHeight <= 0) || !rect) {
        Default();
        return;
    }
    if (m_minTrackWidth > 0)
        rect->right = std::max(rect->right, rect->left + m_minTrackWidth);
    if (m_maxTrackWidth > 0)
        rect->right = std::min(rect->right, rect->left + m_maxTrackWidth);
    if (m_minTrackHeight > 0)
        rect->bottom = std::max(rect->bottom, rect->top + m_minTrackHeight);
    if (m_maxTrackHeight > 0)
        rect->bottom = std::min(rect->bottom, rect->top + m_maxTrackHeight);
}
