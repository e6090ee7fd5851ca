// The context-help mode of frames: after the context-help command the next
// click chooses the help shown (a window, a non-client area or a menu
// command); menu and system commands chosen meanwhile answer their help
// context instead of running. The mode is a message loop of its own.
#include "platform/kernel/thread.h"
#include "platform/window/winmsg.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/view.h"

namespace {

// Stays null until CanEnterHelpMode first loads it; every frame shares it, and OnSetCursor tests
// it before use.
HCURSOR g_helpCursor = nullptr;

// Through the application, or the frame's own help without one.
void ShowHelp(CGFrame* frame, DWORD context)
{
    if (CGWinApp* app = CurrentWinApp(); app && app->m_pMainWnd)
        app->WinHelp(context, HELP_CONTEXT);
    else
        frame->WinHelp(context, HELP_CONTEXT);
}

// Covers presses, releases and the wheel. WM_MOUSEMOVE (0x200) and WM_NCMOUSEMOVE (0xA0) fall just
// below the two ranges, so moves are dispatched like ordinary messages.
bool IsMouseMessage(UINT message)
{
    return (message >= WM_LBUTTONDOWN && message <= 0x20Eu) || (message >= 0xA1u && message <= 0xA9u);
}

}  // namespace

// The mode is kept on the top-level frame, so nested frames ask it here. The result is never null:
// without a top-level CGFrame the frame answers for itself.
CGFrame* CGFrame::HelpModeFrame()
{
    auto* top = dynamic_cast<CGFrame*>(GetTopLevelFrameWnd());
    return top ? top : this;
}

BOOL CGFrame::CanEnterHelpMode()
{
    if (!g_helpCursor)
        g_helpCursor = LoadCursorA(nullptr, IDC_HELP);
    if (!g_helpCursor)
        return FALSE;
    CGHandlerInfo info{};
    return OnCmdMsg(CG_ID_CONTEXT_HELP, 0, nullptr, &info);
}

// m_helpMode is 0 when off, 2 once entry has been posted and 1 while the loop below runs. The
// guard keeps a second loop from starting inside the first.
void CGFrame::OnContextHelp()
{
    if (!m_hWnd || m_helpMode == 1 || !CanEnterHelpMode())
        return;
    MSG msg;
    // A leave request still in the queue cancels this entry and is used up by it.
    if (PeekMessageA(&msg, m_hWnd, CGM_LEAVEHELP, CGM_LEAVEHELP, PM_REMOVE))
        return;
    // The first call only marks the mode and posts the command again, so the loop starts from a
    // fresh message and not inside the menu or button handling that sent the command. The second
    // call finds 2 and goes on.
    if (m_helpMode == 0) {
        m_helpMode = 2;
        PostMessageA(m_hWnd, WM_COMMAND, CG_ID_CONTEXT_HELP, 0);
        return;
    }
    m_helpMode = 1;
    // The reply is kept as the prompt to put back after the loop; 0 stands for no earlier prompt
    // and becomes the idle one.
    LRESULT saved = SendMessageA(m_hWnd, CGM_STATUSTEXT, CG_HELP_PROMPT, 0);
    if (saved == 0)
        saved = CG_IDLE_PROMPT;
    POINT cursor{};
    GetCursorPos(&cursor);
    BOOL inside = FALSE;
    SetHelpCapture(cursor, &inside);
    DWORD context = 0;
    LONG idleCount = 0;
    // Any dispatched message may destroy the frame or call ExitHelpMode, so all three conditions
    // are tested again on each pass, the object's life before its members.
    while (m_helpMode == 1 && IsLiveObject(this) && m_hWnd) {
        // The message is only looked at here; ProcessHelpMessage decides how to remove it. With an
        // empty queue OnIdle runs with a rising count until it has no more work, then the thread
        // sleeps.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            CGWinApp* app = CurrentWinApp();
            if (!app || !app->OnIdle(idleCount++)) {
                idleCount = 0;
                WaitMessage();
            }
            continue;
        }
        if (!ProcessHelpMessage(&msg, &context))
            break;
    }
    // A frame destroyed during the loop must not be touched any more, not even to reset the mode.
    if (!IsLiveObject(this) || !m_hWnd)
        return;
    m_helpMode = 0;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    SendMessageA(m_hWnd, CGM_STATUSTEXT, static_cast<WPARAM>(saved), 0);
    // -1 means a spot was clicked but no window had a context for it; 0 means the mode was left
    // without a choice, so no help opens.
    if (context == static_cast<DWORD>(-1))
        SendMessageA(m_hWnd, WM_COMMAND, CG_ID_DEFAULT_HELP, 0);
    else if (context != 0)
        ShowHelp(this, context);
    PostMessageA(m_hWnd, CGM_IDLETICK, 0, 0);
}

// Returns the window under the point that may be asked for help, and takes or gives up the capture
// to match. `inside` tells whether the point lies over this frame or its children, even when the
// result is null.
HWND CGFrame::SetHelpCapture(POINT pt, BOOL* inside)
{
    if (inside)
        *inside = FALSE;
    if (!m_helpMode || !m_hWnd)
        return nullptr;
    HWND hit = WindowFromPoint(pt);
    HWND active = GetActiveWindow();
    HWND activeTop = active ? GetAncestor(active, GA_ROOTOWNER) : nullptr;
    // GetActiveWindow sees only this thread's windows, so null here means that another application
    // is active; the capture and the help cursor are given up.
    if (!activeTop || !hit) {
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return nullptr;
    }
    const bool ours = hit == m_hWnd || IsChild(m_hWnd, hit);
    if (ours) {
        // A frame window whose root owner differs from the active window's gives null with
        // `inside` true: the click is then swallowed and the mode goes on.
        if (GetAncestor(hit, GA_ROOTOWNER) == activeTop) {
            if (GetCapture() != m_hWnd)
                SetCapture(m_hWnd);
            SetCursor(g_helpCursor);
        } else {
            hit = nullptr;
        }
        if (inside)
            *inside = TRUE;
        return hit;
    }
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    // A window of another thread gives null, so the caller does not dispatch to it.
    return GetWindowThreadProcessId(hit, nullptr) == GetCurrentThreadId() ? hit : nullptr;
}

// Handles the message at the head of the queue; FALSE ends the mode. Each path has to remove the
// message, or the loop would meet it again forever.
BOOL CGFrame::ProcessHelpMessage(MSG* msg, DWORD* context)
{
    *context = 0;
    if (msg->message == CGM_LEAVEHELP || (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)) {
        PeekMessageA(msg, msg->hwnd, msg->message, msg->message, PM_REMOVE);
        return FALSE;
    }
    if (IsMouseMessage(msg->message)) {
        // Copied first, because the PeekMessageA below overwrites the whole record.
        POINT pt = msg->pt;
        BOOL inside = FALSE;
        HWND hit = SetHelpCapture(pt, &inside);
        PeekMessageA(msg, msg->hwnd, msg->message, msg->message, PM_REMOVE);
        if (!inside) {
            // Over no window of the frame: handled as usual, never left
            // at the head of the queue.
            if (hit)
                DispatchMessageA(msg);
            return TRUE;
        }
        // Only a left press chooses; other buttons and releases over the frame are swallowed.
        if (msg->message != WM_LBUTTONDOWN && msg->message != WM_NCLBUTTONDOWN)
            return TRUE;
        if (!hit)
            return TRUE;
        // With the capture held, presses arrive as client messages of the frame, so the window
        // under the point is asked which of its areas was hit.
        const UINT code = static_cast<UINT>(SendMessageA(hit, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)));
        if (code == HTCLIENT) {
            *context = FindHelpContextAtPoint(hit, pt);
            return FALSE;
        }
        if (code == HTMENU || code == HTSYSMENU) {
            // The menu runs; a command chosen there answers its context.
            ReleaseCapture();
            SendMessageA(hit, WM_NCLBUTTONDOWN, code, MAKELPARAM(pt.x, pt.y));
            // The menu may have ended the mode; the capture is taken back only if it still runs.
            if (m_helpMode == 1) {
                BOOL again = FALSE;
                SetHelpCapture(pt, &again);
            }
            return TRUE;
        }
        *context = NonClientHelpContext(code);
        return FALSE;
    }
    if ((msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) || msg->message == WM_SYSCOMMAND) {
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        MSG drop;
        // Mouse messages already queued are dropped, so that clicks made before the key do not
        // choose a help topic.
        while (PeekMessageA(&drop, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
        if (!PeekMessageA(msg, msg->hwnd, msg->message, msg->message, PM_REMOVE))
            return TRUE;
        // Accelerators get their chance first. Of the rest only system keys and system commands
        // are dispatched, which keeps Alt menus working while plain typing is swallowed.
        if (!PreTranslateMessage(msg)) {
            TranslateMessage(msg);
            if ((msg->message >= WM_SYSKEYDOWN && msg->message <= WM_SYSDEADCHAR) || msg->message == WM_SYSCOMMAND)
                DispatchMessageA(msg);
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        BOOL inside = FALSE;
        SetHelpCapture(cursor, &inside);
        return TRUE;
    }
    if (PeekMessageA(msg, msg->hwnd, msg->message, msg->message, PM_REMOVE))
        DispatchMessageA(msg);
    return TRUE;
}

// Asks the window, then its parents, until one answers a nonzero context. The walk stops at the
// first window without WS_CHILD, because GetParent would go on to that window's owner.
DWORD CGFrame::FindHelpContextAtPoint(HWND wnd, POINT screen)
{
    while (wnd) {
        POINT client = screen;
        ScreenToClient(wnd, &client);
        const LRESULT context = SendMessageA(wnd, CGM_HELPHITTEST, 0, MAKELPARAM(client.x, client.y));
        if (context != 0)
            return static_cast<DWORD>(context);
        if (!(GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD))
            break;
        wnd = GetParent(wnd);
    }
    return static_cast<DWORD>(-1);
}

// HTCAPTION (2) gives 0x40002. Negative hit codes turn into large unsigned values and so give -1
// as well.
DWORD CGFrame::NonClientHelpContext(UINT hitTest)
{
    return hitTest > 21 ? static_cast<DWORD>(-1) : 0x40000u + hitTest;
}

// Clearing the mode makes the loop in OnContextHelp stop at its next test. The top-level frame is
// cleared too, since the loop may be running there.
void CGFrame::ExitHelpMode()
{
    if (!m_helpMode || !m_hWnd)
        return;
    MSG msg;
    if (!PeekMessageA(&msg, m_hWnd, CGM_LEAVEHELP, CGM_LEAVEHELP, PM_REMOVE))
        PostMessageA(m_hWnd, CGM_LEAVEHELP, 0, 0);
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    m_helpMode = 0;
    if (CGFrame* top = HelpModeFrame())
        top->m_helpMode = 0;
    PostMessageA(m_hWnd, CGM_IDLETICK, 0, 0);
}

// Without an explicit context the help is for the menu command being tracked (0x10000 + id) or
// else for the frame itself (0x20000 + resource id).
BOOL CGFrame::OnCommandHelp(WPARAM, LPARAM context)
{
    DWORD shown = static_cast<DWORD>(context);
    if (shown == 0)
        shown = IsTracking() ? 0x10000u + m_trackedCommand : 0x20000u + m_resourceId;
    ShowHelp(this, shown);
    return TRUE;
}

LRESULT CGFrame::OnHelpHitTestMsg(WPARAM, LPARAM)
{
    return m_resourceId ? 0x20000 + static_cast<LRESULT>(m_resourceId) : 0;
}

void CGFrame::OnUpdateContextHelp(CGCmdUI* state)
{
    CGWinApp* app = CurrentWinApp();
    if (app && app->m_pMainWnd == this)
        state->SetCheck(m_helpMode != 0);
    else
        state->m_continueRouting = TRUE;
}

void CGFrame::OnHelp()
{
    // 0 means no context is set and leaves the key to the base class; CG_HELP_CONTEXT_NONE
    // suppresses help altogether.
    if (m_promptContext == 0) {
        CGWindow::OnHelp();
        return;
    }
    if (m_promptContext != CG_HELP_CONTEXT_NONE)
        ShowHelp(this, m_promptContext);
}

BOOL CGFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A zero lParam marks a menu or accelerator command; control notifications pass through. The
    // three excepted ids must still run: the first starts the loop, and CG_ID_DEFAULT_HELP, sent
    // just below, would otherwise come back here endlessly. Command 0x8001 asks for context
    // 0x18001.
    if (lParam == 0 && HelpModeFrame()->m_helpMode && id != CG_ID_CONTEXT_HELP && id != CG_ID_HELP &&
        id != CG_ID_DEFAULT_HELP) {
        if (!SendMessageA(m_hWnd, CGM_HELPREQUEST, 0, 0x10000 + static_cast<LPARAM>(id)))
            SendMessageA(m_hWnd, WM_COMMAND, CG_ID_DEFAULT_HELP, 0);
        return TRUE;
    }
    return CGWindow::OnCommand(wParam, lParam);
}

void CGFrame::OnSysCommand(WPARAM wParam, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing.
    const UINT id = static_cast<UINT>(wParam) & 0xFFF0u;
    if (HelpModeFrame()->m_helpMode) {
        switch (id) {
        case 0xF000u:
        case 0xF010u:
        case 0xF020u:
        case 0xF030u:
        case 0xF040u:
        case 0xF050u:
        case 0xF060u:
        case 0xF120u:
        case 0xF130u:
            // SC_CLOSE (0xF060) gives 0x60 / 16 = 6, hence context 0x1EF06. The commands that open
            // menus, SC_MOUSEMENU and SC_KEYMENU, are not in the list and run as usual.
            if (!SendMessageA(m_hWnd, CGM_HELPREQUEST, 0, 0x1EF00 + static_cast<LPARAM>((id - 0xF000u) / 16)))
                SendMessageA(m_hWnd, WM_COMMAND, CG_ID_DEFAULT_HELP, 0);
            return;
        default: break;
        }
    }
    CGWindow::OnSysCommand(wParam, lParam);
}

BOOL CGFrame::OnSetCursor(HWND wnd, UINT hitTest, UINT message)
{
    // Needed while the capture is not held, when Windows asks for the cursor on each move.
    if (HelpModeFrame()->m_helpMode && g_helpCursor) {
        SetCursor(g_helpCursor);
        return TRUE;
    }
    return CGWindow::OnSetCursor(wnd, hitTest, message);
}

void CGFrame::OnActivateTopLevel(WPARAM wParam, LPARAM lParam)
{
    CGWindow::OnActivateTopLevel(wParam, lParam);
    ExitHelpMode();
    if (CGWinApp* app = CurrentWinApp(); app && app->m_pMainWnd == this) {
        // A main frame without a view of its own uses the active frame's view, which is checked to
        // be alive before the cast reads it.
        CGWnd* shown = m_activeView;
        if (!shown)
            if (CGFrame* active = GetActiveFrame())
                shown = active->m_activeView;
        if (auto* view = IsLiveObject(shown) ? dynamic_cast<CGView*>(shown) : nullptr)
            view->OnActivateView(FALSE, view, view);
    }
    if (m_hWnd)
        PostMessageA(m_hWnd, CGM_IDLETICK, 0, 0);
}
