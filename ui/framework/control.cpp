/*
 * Reports a control's mouse, key and focus input to its owner and tracks whether the mouse is over
 * it. Default handling, a notice or a form event can delete the control, so handlers ask
 * IsLiveObject(this) before they go on using it. Hovering runs between two handlers: OnMouseMove
 * records the entry and starts a timer, and OnTimer polls the cursor until it is outside, then
 * undoes the entry. Both share m_toolTipState, m_hovering and m_entryAccepted.
 */
#include "ui/framework/control.h"

#include <cstdlib>

#include "ui/framework/formslink.h"
#include "ui/framework/tooltip.h"
#include "ui/framework/wndutil.h"

CG_IMPLEMENT_DYNCREATE(CGControl, CGWindow)

CGControl::CGControl() : m_wheelScrollLines(GetWheelScrollLines())
{
    // The handlers here only compare this state with 1 (tooltip shown), so 8 counts as not shown
    // and the first suitable mouse move may show it.
    m_toolTipState = 8;
    m_toolTipsEnabled = TRUE;
    m_checked = FALSE;
}

LRESULT CGControl::SendCommandToOwner(int code, HWND control)
{
    // An owner object that is gone is passed over in favour of the parent object.
    CGWnd* to = IsLiveObject(m_owner) ? m_owner : (IsLiveObject(m_parent) ? m_parent : nullptr);
    if (!to)
        return -1;
    if (!to->m_hWnd)
        return 0;
    // -1 means no override. Id 100 with code 2 gives wParam 0x00020064; both halves are cut to 16
    // bits.
    const int id = m_commandId != -1 ? m_commandId : m_controlId;
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code));
    return ::SendMessageA(to->m_hWnd, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control ? control : m_hWnd));
}

BOOL CGControl::OnMouseEnter(UINT, int, int)
{
    return FALSE;
}

BOOL CGControl::OnMouseLeave(int, int)
{
    return TRUE;
}

BOOL CGControl::HitTest(int x, int y)
{
    // A client width of 20 accepts x from 0 to 20.
    return x >= 0 && y >= 0 && x <= m_clientSize.cx && y <= m_clientSize.cy;
}

void CGControl::SetFlat(BOOL flat)
{
    m_flat = flat;
    Invalidate(FALSE);
}

void CGControl::SetFlatFrame(BOOL frame)
{
    m_flatFrame = frame;
    Invalidate(FALSE);
}

HWND CGControl::SafeSetCapture()
{
    // SetCapture returns the window that held the capture before, so the result does not name this
    // control as the new holder.
    return m_hWnd ? ::SetCapture(m_hWnd) : ::GetCapture();
}

void CGControl::DefaultThenNotify(int code)
{
    Default();
    if (IsLiveObject(this))
        NotifyOwner(code);
}

void CGControl::OnLButtonDown(UINT flags, int x, int y)
{
    CGWnd::OnLButtonDown(flags, x, y);
    if (IsLiveObject(this))
        NotifyOwner(CGN_LBUTTONDOWN);
}

void CGControl::OnMButtonDown(UINT, int, int)
{
    // The middle button shares the left button's code, so the owner cannot tell the two apart by
    // the notice.
    DefaultThenNotify(CGN_LBUTTONDOWN);
}

void CGControl::OnRButtonDown(UINT, int, int)
{
    DefaultThenNotify(CGN_RBUTTONDOWN);
}

void CGControl::OnLButtonDblClk(UINT, int, int)
{
    DefaultThenNotify(CGN_LBUTTONDBLCLK);
}

void CGControl::OnMButtonDblClk(UINT, int, int)
{
    DefaultThenNotify(CGN_LBUTTONDBLCLK);
}

void CGControl::OnRButtonDblClk(UINT, int, int)
{
    DefaultThenNotify(CGN_RBUTTONDBLCLK);
}

void CGControl::OnLButtonUp(UINT, int, int)
{
    // All three buttons report their release with this one code.
    DefaultThenNotify(CGN_BUTTONUP);
}

void CGControl::OnRButtonUp(UINT, int, int)
{
    DefaultThenNotify(CGN_BUTTONUP);
}

void CGControl::OnMButtonUp(UINT, int, int)
{
    DefaultThenNotify(CGN_BUTTONUP);
}

void CGControl::OnNcLButtonDown(UINT, int, int)
{
    DefaultThenNotify(CGN_NCBUTTONDOWN);
}

void CGControl::OnNcRButtonDown(UINT, int, int)
{
    DefaultThenNotify(CGN_NCBUTTONDOWN);
}

void CGControl::OnNcMButtonDown(UINT, int, int)
{
    DefaultThenNotify(CGN_NCBUTTONDOWN);
}

void CGControl::OnNcLButtonUp(UINT, int, int)
{
    DefaultThenNotify(CGN_NCBUTTONUP);
}

void CGControl::OnNcRButtonUp(UINT, int, int)
{
    DefaultThenNotify(CGN_NCBUTTONUP);
}

void CGControl::OnNcMButtonUp(UINT, int, int)
{
    DefaultThenNotify(CGN_NCBUTTONUP);
}

void CGControl::OnNcLButtonDblClk(UINT, int, int)
{
    DefaultThenNotify(CGN_NCDBLCLK);
}

void CGControl::OnNcRButtonDblClk(UINT, int, int)
{
    DefaultThenNotify(CGN_NCDBLCLK);
}

void CGControl::OnNcMButtonDblClk(UINT, int, int)
{
    DefaultThenNotify(CGN_NCDBLCLK);
}

void CGControl::OnSetFocus(HWND)
{
    DefaultThenNotify(CGN_SETFOCUS);
}

void CGControl::OnSysKeyDown(WPARAM wParam, LPARAM lParam)
{
    CGWnd::OnSysKeyDown(wParam, lParam);
    if (IsLiveObject(this))
        NotifyOwner(CGN_SYSKEYDOWN);
}

LRESULT CGControl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (wParam == VK_ESCAPE) {
        // Unlike the other handlers, the notice goes out before the base handling; an owner that
        // deletes the control in answer ends the key here.
        NotifyOwner(CGN_ESCAPE);
        if (!IsLiveObject(this))
            return 0;
    }
    return CGWnd::OnKeyDown(wParam, lParam);
}

void CGControl::OnWinIniChange(WPARAM, LPARAM)
{
    Default();
    if (IsLiveObject(this))
        m_wheelScrollLines = GetWheelScrollLines();
}

void CGControl::OnEnableChanged()
{
    Invalidate(TRUE);
}

void CGControl::OnMouseMove(UINT flags, int x, int y)
{
    // Screen coordinates, as m_toolTipPos holds them too, so the slack does not depend on where
    // the control lies.
    POINT cursor{};
    GetCursorPos(&cursor);
    if (m_toolTipState == 1 &&
        (std::abs(cursor.x - m_toolTipPos.x) > kToolTipSlack || std::abs(cursor.y - m_toolTipPos.y) > kToolTipSlack))
        HideToolTip();
    // Zero flags mean that no mouse button, Shift or Ctrl is held.
    if (m_toolTipsEnabled && flags == 0 && m_toolTipState != 1) {
        m_toolTipPos = cursor;
        if (m_toolTip) {
            m_toolTip->SetDelays(cursor.x, cursor.y + GetSystemMetrics(SM_CYCURSOR) / 2);
            m_toolTip->SetFocus(true);
            m_toolTipState = 1;
        }
    }
    if (!m_hovering && m_enabled) {
        // On a form the entry is the script's first: a refusal keeps the
        // control as it is, and the entry is reported again at the next move.
        const int args[3] = {static_cast<int>(flags), x, y};
        if (!FireFormEventArgs(m_ownerForm, kEventMouseEnter, this, 3, args) || !IsLiveObject(this))
            return;
        const BOOL entered = OnMouseEnter(flags, x, y);
        // Kept apart from m_hovering, which a tooltip alone can also set; OnTimer reports an exit
        // to the form only for an accepted entry.
        m_entryAccepted = entered != FALSE;
        // A tooltip on its way watches the mouse too: it goes as soon as
        // the mouse leaves the control.
        if ((entered || m_toolTipState == 1) && IsLiveObject(this)) {
            // Mouse moves stop arriving once the cursor is outside, so the exit has to be found by
            // polling. While this is set, further moves do not report the entry again.
            m_hovering = true;
            if (m_hWnd)
                SetTimer(m_hWnd, kHoverTimer, kHoverInterval, nullptr);
        }
    }
}

void CGControl::OnTimer(WPARAM id, LPARAM)
{
    if (id != kHoverTimer || !m_hWnd)
        return;
    // A held button keeps the capture: the control stays hovered.
    if (GetCapture() == m_hWnd)
        return;
    POINT pt{};
    if (GetCursorClientPos(&pt)) {
        m_cursorInside = true;
        return;
    }
    if (m_toolTipState == 1)
        HideToolTip();
    m_cursorInside = false;
    // When OnMouseLeave refuses, the timer runs on and the control is asked again at the next
    // tick.
    if (OnMouseLeave(pt.x, pt.y) && IsLiveObject(this)) {
        // The form hears of an exit it heard the entry of; its answer does
        // not matter.
        if (m_entryAccepted) {
            // Cleared before the event, so a tick that arrives while the form's handler runs
            // cannot report the same exit twice.
            m_entryAccepted = false;
            const int args[2] = {static_cast<int>(pt.x), static_cast<int>(pt.y)};
            FireFormEventArgs(m_ownerForm, kEventMouseLeave, this, 2, args);
            if (!IsLiveObject(this) || !m_hWnd)
                return;
        }
        KillTimer(m_hWnd, kHoverTimer);
        m_hovering = false;
    }
}
