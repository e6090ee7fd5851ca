// The tooltip of a window: enabling it, its text, showing it at a point,
// hiding it, and relaying input while a tooltip is shown.
#include "platform/window/display.h"
#include "ui/framework/tooltip.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wnd_dispatch.h"

namespace {

bool IsBlankText(const char* text)
{
    if (!text)
        return true;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && (*p < 9 || *p > 13) && static_cast<unsigned char>(*p) != 160)
            return false;
    return true;
}

bool IsButtonDown(UINT m)
{
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: return true;
    default: return false;
    }
}

}  // namespace

void CGWnd::EnableToolTips(BOOL enable)
{
    if (enable) {
        if (!m_toolTip)
            m_toolTip = new CTTip(this);
        m_toolTipsEnabled = TRUE;
    } else {
        delete m_toolTip;
        m_toolTip = nullptr;
        m_toolTipsEnabled = FALSE;
        m_toolTipState = 8;
    }
}

void CGWnd::SetTipText(const char* text)
{
    CString tip(text ? text : "");
    tip.ReplaceChar('#', '\n');
    if (m_toolTip)
        m_toolTip->SetText(tip);
    m_toolTipText = tip;
}

void CGWnd::HideToolTip()
{
    if (m_toolTip && m_toolTipState == 1)
        m_toolTip->Hide();
    m_toolTipState = 8;
}

void CGWnd::ShowToolTipAt(int x, int y, const char* text, UINT displayTime)
{
    HideToolTip();
    if (IsBlankText(text))
        return;
    SetTipText(text);
    POINT cursor{};
    GetCursorPos(&cursor);
    if (x == -1)
        x = cursor.x;
    if (y == -1)
        y = cursor.y + GetSystemMetrics(SM_CYCURSOR) / 2;
    m_toolTipPos = POINT{x, y};
    if (!m_toolTip)
        return;
    m_toolTip->SetPosition(x, y);
    if (!m_toolTip->IsShown()) {
        m_toolTip->SetDisplayTime(displayTime);
        m_toolTip->SetFocus(true);
        m_toolTipState = 1;
    }
    // Clicks on the tooltip reach this window.
    m_toolTip->m_redirectMouse = TRUE;
    m_toolTip->m_mouseTarget = m_hWnd;
}

void CGWnd::OnActivateTopLevel(WPARAM wParam, LPARAM)
{
    if (LOWORD(wParam) == 0)
        RelayToolTipMessage(nullptr);
}

BOOL RelayToolTipMessage(MSG* msg)
{
    HWND shared = CTTip::SharedWindow();
    CTTip* tip = shared ? dynamic_cast<CTTip*>(CGWnd::FromHandle(shared)) : nullptr;
    if (tip)
        tip->Hide();
    if (!msg || !shared || msg->hwnd != shared)
        return FALSE;
    if (IsButtonDown(msg->message)) {
        // Replayed as input, so that it reaches the window under the
        // cursor now that the tooltip is gone.
        POINT pt{};
        GetCursorPos(&pt);
        const UINT client =
            msg->message <= WM_NCMBUTTONDOWN ? msg->message - WM_NCLBUTTONDOWN + WM_LBUTTONDOWN : msg->message;
        InjectMouse(client, pt, 0);
        return TRUE;
    }
    // The tooltip object has let the window go: readdressing by its
    // redirection needs the object that was attached.
    if (!tip)
        return FALSE;
    const UINT m = msg->message;
    if (m >= WM_KEYFIRST && m <= 0x0109u) {
        if (tip->m_redirectKeys && tip->m_keyTarget)
            msg->hwnd = tip->m_keyTarget;
        return FALSE;
    }
    if (tip->m_redirectMouse && tip->m_mouseTarget) {
        if (m >= WM_MOUSEFIRST && m <= 0x020Eu) {
            POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
            MapWindowPoints(shared, tip->m_mouseTarget, &pt, 1);
            msg->lParam = MAKELPARAM(pt.x, pt.y);
            msg->hwnd = tip->m_mouseTarget;
        } else if (m >= WM_NCMOUSEMOVE && m <= 0x00A9u) {
            msg->hwnd = tip->m_mouseTarget;
        }
    }
    return FALSE;
}
