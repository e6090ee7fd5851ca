// The thread registry, the thread object and its message loop.
#include "ui/framework/app.h"

#include "platform/kernel/handle.h"
#include "platform/kernel/thread.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wnd_dispatch.h"

#include <mutex>
#include <vector>

CG_IMPLEMENT_DYNAMIC(CGWinThread, CCmdTarget)

namespace {

// Entries newest first. Keyed by the real thread id: every thread finds the
// object it registered itself.
struct ThreadEntry {
    DWORD threadId;
    CGWinThread* thread;
    uint32_t sequence;
};

struct ThreadRegistry {
    std::mutex lock;
    std::vector<ThreadEntry> entries;
    uint32_t nextSequence = 1;
};

// Made on first use, so that it outlives an application object that a
// shared library's start-up makes before this file's statics exist (and
// destroys after they would be gone).
ThreadRegistry& Registry()
{
    static ThreadRegistry registry;
    return registry;
}

bool IsKeyboardMessage(UINT m)
{
    return m >= WM_KEYFIRST && m <= 0x109u;
}
bool IsMouseMessage(UINT m)
{
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}

// CGM_UPDATEUI and the like to every descendant, depth first.
void SendToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageA(child, message, wParam, lParam);
        if (IsWindow(child))
            SendToDescendants(child, message, wParam, lParam);
    }
}

}  // namespace

void RegisterThreadObject(CGWinThread* thread)
{
    if (!thread)
        return;
    const DWORD id = GetCurrentThreadId();
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::erase_if(r.entries, [&](const ThreadEntry& e) { return e.thread == thread && e.threadId == id; });
    r.entries.insert(r.entries.begin(), ThreadEntry{id, thread, r.nextSequence++});
}

void UnregisterThreadObject(CGWinThread* thread)
{
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::erase_if(r.entries, [&](const ThreadEntry& e) { return e.thread == thread; });
}

CGWinThread* GetCurrentThreadApp()
{
    const DWORD id = GetCurrentThreadId();
    ThreadRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& e : r.entries)
        if (e.threadId == id)
            return e.thread;
    return nullptr;
}

CGWinApp* CurrentWinApp()
{
    return dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
}

CGWnd* GetMainWindow()
{
    CGWinThread* thread = GetCurrentThreadApp();
    return thread ? thread->GetMainWnd() : nullptr;
}

MSG* GetThreadCurrentMessage()
{
    CGWinThread* thread = GetCurrentThreadApp();
    if (!thread)
        return nullptr;
    const DWORD pos = GetMessagePos();
    thread->m_msgCur.pt = POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    thread->m_msgCur.time = GetMessageTime();
    return &thread->m_msgCur;
}

CGWinThread::CGWinThread() : m_hThread(GetCurrentThread()), m_nThreadID(GetCurrentThreadId()) {}

CGWinThread::~CGWinThread()
{
    UnregisterThreadObject(this);
}

int CGWinThread::Run()
{
    BOOL idle = TRUE;
    LONG idleCount = 0;
    for (;;) {
        while (idle && !PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CGWinThread::PumpMessage()
{
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CGWinThread::PreTranslateMessage(MSG* msg)
{
    if (!msg->hwnd && msg->message == WM_COMMAND)
        return OnThreadCommand(msg->wParam, msg->lParam);
    CGWnd* main = GetMainWnd();
    if (msg->message == WM_DESTROY && main && msg->hwnd == main->GetSafeHwnd()) {
        PostQuitMessage(0);
        return TRUE;
    }
    return FilterMessage(msg);
}

BOOL CGWinThread::FilterMessage(MSG* msg)
{
    // Keys and button presses see a shown tooltip first.
    const UINT m = msg->message;
    const bool key = m >= WM_KEYFIRST && m <= 0x0109u;
    const bool press = m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONDBLCLK || m == WM_NCRBUTTONDOWN ||
                       m == WM_NCRBUTTONDBLCLK || m == WM_NCMBUTTONDOWN || m == WM_NCMBUTTONDBLCLK ||
                       m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN || m == WM_RBUTTONDBLCLK ||
                       m == WM_MBUTTONDOWN || m == WM_MBUTTONDBLCLK || m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL;
    if ((key || press) && RelayToolTipMessage(msg))
        return TRUE;
    CGWnd* main = GetMainWnd();
    if (WalkPreTranslateTree(main ? main->GetSafeHwnd() : nullptr, msg))
        return TRUE;
    if (main && main->GetSafeHwnd()) {
        const HWND top = DispatchTopLevelParent(msg->hwnd);
        if (top != main->GetSafeHwnd())
            return main->PreTranslateMessage(msg);
    }
    return FALSE;
}

BOOL CGWinThread::OnIdle(LONG count)
{
    if (count <= 0) {
        CGWnd* main = GetMainWnd();
        const HWND hMain = main ? main->GetSafeHwnd() : nullptr;
        if (hMain && IsWindowVisible(hMain)) {
            CGWnd::CallWindowProc(main, hMain, CGM_UPDATEUI, 1, 0);
            if (IsWindow(hMain))
                SendToDescendants(hMain, CGM_UPDATEUI, 1, 0);
        }
    }
    return count < 0;
}

BOOL CGWinThread::IsIdleMessage(const MSG* msg)
{
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        if (msg->message == m_nMsgLast && msg->pt.x == m_ptCursorLast.x && msg->pt.y == m_ptCursorLast.y)
            return FALSE;
        m_nMsgLast = msg->message;
        m_ptCursorLast = msg->pt;
        return TRUE;
    }
    return msg->message != WM_PAINT && msg->message != WM_TIMER && msg->message != WM_SYSTIMER;
}

int CGWinThread::ExitInstance()
{
    return static_cast<int>(m_msgCur.wParam);
}

CGWnd* CGWinThread::GetMainWnd()
{
    return m_pMainWnd;
}

void CGWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

void CGWinThread::OnWindowDestroyed(HWND hWnd)
{
    if (hWnd && m_pMainWnd && m_pMainWnd->GetSafeHwnd() == hWnd)
        PostQuitMessage(0);
}

BOOL CGWinThread::OnThreadCommand(WPARAM wParam, LPARAM)
{
    CTestCmdUI state;
    state.m_id = LOWORD(wParam);
    return OnCmdMsg(LOWORD(wParam), 0, &state, nullptr);
}

BOOL PumpWaitingMessages(BOOL skipInput)
{
    MSG msg;
    if (skipInput) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Dropping it would keep the program from ending.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return FALSE;
            }
            if (IsKeyboardMessage(msg.message) || IsMouseMessage(msg.message))
                continue;
            DispatchMessageA(&msg);
        }
        return TRUE;
    }
    CGWinThread* thread = GetCurrentThreadApp();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        BOOL more;
        if (thread) {
            more = thread->PumpMessage();
            if (!more)
                msg = thread->m_msgCur;
        } else {
            more = GetMessageA(&msg, nullptr, 0, 0);
            if (more) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (!more) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return FALSE;
        }
    }
    return TRUE;
}
