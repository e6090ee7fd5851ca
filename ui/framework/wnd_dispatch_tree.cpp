// The pre-translation walk, the parent-or-owner relation, auto-centring of
// dialogs and data exchange.
#include "ui/framework/wnd.h"

#include "core/base/exception.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/sysparams.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd_dispatch.h"

#include <algorithm>

namespace {

// Centres a top-level window over its owner (or the window the owner names
// through CGM_CENTERTARGET) when that is visible and not minimised, else on
// the work area, keeping it inside the work area and keeping its size.
void CenterOverDefault(HWND hWnd)
{
    HWND over = GetWindow(hWnd, GW_OWNER);
    if (over)
        if (const LRESULT target = SendMessageA(over, CGM_CENTERTARGET, 0, 0))
            over = reinterpret_cast<HWND>(target);
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT area = work;
    if (over && IsWindowVisible(over) && !IsIconic(over))
        GetWindowRect(over, &area);
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    int x = (area.left + area.right) / 2 - width / 2;
    int y = (area.top + area.bottom) / 2 - height / 2;
    if (x < work.left)
        x = work.left;
    else if (x + width > work.right)
        x = work.right - width;
    if (y < work.top)
        y = work.top;
    else if (y + height > work.bottom)
        y = work.bottom - height;
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BOOL WalkPreTranslateTree(HWND top, MSG* msg)
{
    if (!msg)
        return FALSE;
    for (HWND h = msg->hwnd; h; h = GetParent(h)) {
        CGWnd* wnd = CGWnd::FromHandle(h);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        if (h == top)
            break;
    }
    return FALSE;
}

HWND DispatchParentOrOwner(HWND hWnd)
{
    if (!hWnd || !IsWindow(hWnd))
        return nullptr;
    if (CGWnd* wnd = CGWnd::FromHandle(hWnd)) {
        if (IsLiveObject(wnd->m_owner) && wnd->m_owner->m_hWnd)
            return wnd->m_owner->m_hWnd;
        HWND parent = GetParent(hWnd);
        return CGWnd::FromHandle(parent) ? parent : nullptr;
    }
    if (static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_CHILD)
        return GetParent(hWnd);
    return GetWindow(hWnd, GW_OWNER);
}

HWND DispatchTopLevelParent(HWND hWnd)
{
    HWND last = hWnd;
    for (int guard = 0; last && guard < 1000; ++guard) {
        HWND next = DispatchParentOrOwner(last);
        if (!next || next == last)
            break;
        last = next;
    }
    return last;
}

void AutoCenterDialog(CGWnd* dialog, BOOL wasVisible, const RECT& oldRect)
{
    if (!IsLiveObject(dialog) || !dialog->m_hWnd || wasVisible)
        return;
    const HWND h = dialog->m_hWnd;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
    if (style & (WS_CHILD | WS_VISIBLE))
        return;
    RECT now{};
    GetWindowRect(h, &now);
    if (now.left != oldRect.left || now.top != oldRect.top)
        return;  // its OnInitDialog placed it
    const HWND owner = GetWindow(h, GW_OWNER);
    // A modal dialog has disabled its owner.
    if (!CGWnd::FromHandle(owner) || !IsWindowEnabled(owner))
        CenterOverDefault(h);
}

BOOL UpdateDialogData(CGWnd* dialog, BOOL saveAndValidate)
{
    if (!IsLiveObject(dialog))
        return FALSE;
    CGDataExchange dx;
    dx.m_bSaveAndValidate = saveAndValidate;
    dx.m_pDlgWnd = dialog;
    CGWinThread* thread = GetCurrentThreadApp();
    const HWND previous = thread ? thread->m_hWndDataExchange : nullptr;
    if (thread)
        thread->m_hWndDataExchange = dialog->m_hWnd;
    BOOL ok = TRUE;
    try {
        dialog->DoDataExchange(&dx);
    } catch (CException* e) {
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
        ok = FALSE;
    }
    if (thread && IsLiveObject(thread))
        thread->m_hWndDataExchange = previous;
    return ok;
}
