/*
 * Sits between a script's progress and status calls and the windows that show them. Each of these
 * calls looks up its target window afresh: when the host has named one and the calling thread is
 * not exempt, the call becomes a message to that window, otherwise it goes to the CScriptWindows
 * object that was in place before, if there was one. The window-message calls are not redirected
 * and go straight to that earlier object. InstallCalvexWindows has to run before any of this takes
 * effect, and RemoveCalvexWindows undoes it.
 */
#include "calvex/redirect.h"

#include "calvex/state.h"
#include "platform/window/winuser.h"
#include "script/uiservices.h"

namespace {

// Set on the threads of embedded report runs: their progress and wait
// windows are the view's own, never the host's.
thread_local bool t_notRedirected = false;

// Null means either no redirection or an exempt thread; callers treat both alike and fall through
// to m_next.
HWND ProgressTarget()
{
    return t_notRedirected ? nullptr : Calvex().progressWindow.load();
}

HWND WaitTarget()
{
    return t_notRedirected ? nullptr : Calvex().waitWindow.load();
}

// Passes everything to the windows the process had (none in a host without
// the framework's services) unless a redirection is set.
class CCalvexWindows : public CScriptWindows {
public:
    // The object that was in place before this one; not owned, so removal leaves it alive. May be
    // null.
    CScriptWindows* m_next = nullptr;

    bool OpenProgress(const char* title, int32_t base, const char* subtitle) override
    {
        CCalvexState& s = Calvex();
        if (ProgressTarget()) {
            // SendMessageA returns only after the window has handled the message, so the title
            // pointer need not outlive the call. A null title is sent as an empty text.
            SendMessageA(s.progressWindow, s.progressOpen, static_cast<WPARAM>(base),
                         reinterpret_cast<LPARAM>(title ? title : ""));
            (void)subtitle;
            m_redirectedOpen = true;
            return true;
        }
        // Without a window to show it in (a host without the framework's
        // windows), the progress is not shown and the script goes on.
        return !m_next || m_next->OpenProgress(title, base, subtitle);
    }
    bool HasProgress() override
    {
        // The host window is not asked: the answer is whether an open was sent to it and no close
        // since.
        if (ProgressTarget())
            return m_redirectedOpen;
        return m_next && m_next->HasProgress();
    }
    void SetProgress(int32_t position, const char* subtitle, const char* title) override
    {
        CCalvexState& s = Calvex();
        if (ProgressTarget()) {
            SendMessageA(s.progressWindow, s.progressStep, static_cast<WPARAM>(position),
                         reinterpret_cast<LPARAM>(subtitle ? subtitle : ""));
            return;
        }
        if (m_next)
            m_next->SetProgress(position, subtitle, title);
    }
    void CloseProgress() override
    {
        CCalvexState& s = Calvex();
        if (ProgressTarget()) {
            // A close without a matching open, or a second close, sends the host nothing.
            if (m_redirectedOpen)
                SendMessageA(s.progressWindow, s.progressClose, 0, 0);
            m_redirectedOpen = false;
            return;
        }
        if (m_next)
            m_next->CloseProgress();
    }
    void ShowStatus(const char* text) override
    {
        CCalvexState& s = Calvex();
        if (WaitTarget()) {
            SendMessageA(s.waitWindow, s.waitShow, 0, reinterpret_cast<LPARAM>(text ? text : ""));
            m_statusShown = true;
            return;
        }
        if (m_next)
            m_next->ShowStatus(text);
    }
    void HideStatus() override
    {
        CCalvexState& s = Calvex();
        if (WaitTarget()) {
            if (m_statusShown)
                SendMessageA(s.waitWindow, s.waitClose, 0, 0);
            m_statusShown = false;
            return;
        }
        if (m_next)
            m_next->HideStatus();
    }
    bool IsOwnWindow(int32_t window) override { return m_next && m_next->IsOwnWindow(window); }
    int32_t SendWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        return m_next ? m_next->SendWindowMessage(window, message, wParam, lParam) : 0;
    }
    bool PostWindowMessage(int32_t window, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        return m_next && m_next->PostWindowMessage(window, message, wParam, lParam);
    }
    bool TakeMessage(uint32_t number, Message* out) override { return m_next && m_next->TakeMessage(number, out); }
    void DispatchWindowMessage(const Message& message) override
    {
        if (m_next)
            m_next->DispatchWindowMessage(message);
    }

private:
    bool m_redirectedOpen = false;
    bool m_statusShown = false;
};

CCalvexWindows* g_calvexWindows = nullptr;

}  // namespace

void ClearRedirectionsOnThisThread()
{
    // Nothing here resets the flag, so it holds until the thread ends.
    t_notRedirected = true;
}

void InstallCalvexWindows()
{
    // One object at most: a second would be chained onto the first, and removal knows only one.
    if (g_calvexWindows)
        return;
    g_calvexWindows = new CCalvexWindows;
    // SetScriptWindows hands back the object it replaces, which becomes the fallback.
    g_calvexWindows->m_next = SetScriptWindows(g_calvexWindows);
}

void RemoveCalvexWindows()
{
    if (!g_calvexWindows)
        return;
    // The earlier object is put back only while this one is still in place, so a later replacement
    // is not overwritten.
    if (GetScriptWindows() == g_calvexWindows)
        SetScriptWindows(g_calvexWindows->m_next);
    delete g_calvexWindows;
    g_calvexWindows = nullptr;
}
