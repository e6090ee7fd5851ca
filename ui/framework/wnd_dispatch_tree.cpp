// The pre-translation walk, the parent-or-owner relation, auto-centring of
// dialogs and data exchange.
#include "ui/framework/wnd.h"

#include "core/base/exception.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/sysparams.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndutil.h"

#include <algorithm>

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

HWND GetParentOrOwner(HWND hWnd)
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
        HWND next = GetParentOrOwner(last);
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
        CenterWindowOver(h, nullptr, -1, -1);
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
    } catch (CException& e) {
        e.ReportError(MB_ICONEXCLAMATION);
        ok = FALSE;
    }
    if (thread && IsLiveObject(thread))
        thread->m_hWndDataExchange = previous;
    return ok;
}
