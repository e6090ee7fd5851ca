// Message queues of the threads; sending, posting, retrieving and
// dispatching messages; hooks.
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "platform/window/display_backend.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <chrono>

#include <unistd.h>

using namespace winsys;

namespace {

std::unordered_map<DWORD, std::unique_ptr<ThreadQueue>>& Queues()
{
    static auto* q = new std::unordered_map<DWORD, std::unique_ptr<ThreadQueue>>;
    return *q;
}

struct HookEntry {
    int kind;
    DWORD thread;
    HOOKPROC proc;
};
std::unordered_map<uintptr_t, HookEntry>& Hooks()
{
    static auto* h = new std::unordered_map<uintptr_t, HookEntry>;
    return *h;
}
std::vector<std::pair<HHOOK, HOOKPROC>>& MouseLLHooks()
{
    static auto* h = new std::vector<std::pair<HHOOK, HOOKPROC>>;
    return *h;
}
uintptr_t g_nextHook = 0x20000;

LRESULT CallProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // w keeps the record alive even if the procedure destroys the window.
    WNDPROC proc = w->proc;
    return proc ? proc(w->handle, msg, wParam, lParam) : 0;
}

// Handles the messages other threads sent to this one.
void ProcessSent(ThreadQueue& q)
{
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard g(Lock());
            if (q.sent.empty())
                return;
            s = q.sent.front();
            q.sent.pop_front();
        }
        LRESULT r = 0;
        if (auto w = Find(s->hwnd)) {
            ++q.inSend;
            r = CallProc(w, s->msg, s->wParam, s->lParam);
            --q.inSend;
        }
        std::lock_guard g(Lock());
        s->result = r;
        s->done = true;
        if (auto* sq = QueueIfExists(s->sender))
            sq->wake.notify_all();
    }
}

const MSG& MsgOf(const MSG& m)
{
    return m;
}
const MSG& MsgOf(const InputMessage& m)
{
    return m.msg;
}

// Takes the first matching message of a list; messages of destroyed
// windows are dropped on the way.
template <class Entry>
bool TakeFrom(std::deque<Entry>& list, HWND filter, UINT fmin, UINT fmax, bool remove, Entry* out)
{
    for (auto it = list.begin(); it != list.end();) {
        const MSG& m = MsgOf(*it);
        if (m.hwnd && !Find(m.hwnd)) {
            it = list.erase(it);
            continue;
        }
        if (MessageMatches(m.hwnd, m.message, filter, fmin, fmax)) {
            *out = *it;
            if (remove)
                list.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

bool IsButtonMessage(UINT message)
{
    return (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) ||
           (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK);
}

// Whether a button message the reader's filter takes is waiting: input
// after it is turned into messages only once it was taken and handled, as
// the handler may change where the mouse goes (a capture).
bool ButtonWaiting(const ThreadQueue& q, HWND filter, UINT fmin, UINT fmax)
{
    for (const InputMessage& in : q.input)
        if (IsButtonMessage(in.msg.message) && MessageMatches(in.msg.hwnd, in.msg.message, filter, fmin, fmax))
            return true;
    return false;
}

// Runs the work the display left for this thread, one piece at a time (a
// piece may pump messages itself).
void RunDisplayTasks(ThreadQueue& q, HWND filter, UINT fmin, UINT fmax)
{
    for (;;) {
        DisplayTask task;
        {
            std::lock_guard g(Lock());
            if (q.tasks.empty())
                return;
            if ((q.tasks.front().mouse || q.tasks.front().motion) && ButtonWaiting(q, filter, fmin, fmax))
                return;
            task = std::move(q.tasks.front());
            q.tasks.pop_front();
        }
        task.run();
    }
}

bool Peek(ThreadQueue& q, MSG* msg, HWND filter, UINT fmin, UINT fmax, UINT flags)
{
    ProcessSent(q);
    RunDisplayTasks(q, filter, fmin, fmax);
    bool remove = (flags & PM_REMOVE) != 0;
    MSG m{};
    bool found = false;
    {
        std::lock_guard g(Lock());
        found = TakeFrom(q.posted, filter, fmin, fmax, remove, &m);
        // WM_QUIT has no window: only an unfiltered or thread-message peek
        // takes it.
        if (!found && q.quit && MessageMatches(nullptr, WM_QUIT, filter, fmin, fmax)) {
            m = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(Now()), q.lastPos};
            if (remove)
                q.quit = false;
            found = true;
        }
        if (!found) {
            InputMessage in;
            found = TakeFrom(q.input, filter, fmin, fmax, remove, &in);
            m = in.msg;
            if (found && remove && m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
                q.lastKey = in;
            if (found && m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK) {
                // Client coordinates as of now: the window may have moved
                // since the event came in.
                POINT c = m.pt;
                ScreenToClient(m.hwnd, &c);
                m.lParam = MAKELPARAM(c.x, c.y);
            }
            if (found && remove)
                SyncKeyState(m);
        }
    }
    if (!found && MessageMatches(nullptr, WM_PAINT, nullptr, fmin, fmax) && filter != reinterpret_cast<HWND>(-1)) {
        if (HWND h = FindWindowToPaint(q.thread, filter)) {
            m = MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(Now()), q.lastPos};
            found = true;
        }
    }
    if (!found && filter != reinterpret_cast<HWND>(-1)) {
        std::lock_guard g(Lock());
        found = TakeDueTimer(q, filter, fmin, fmax, remove, &m);
    }
    if (!found) {
        // Nothing left to do for now: what was drawn is shown.
        if (auto* backend = CurrentDisplayBackend())
            backend->Idle();
        return false;
    }
    if (msg)
        *msg = m;
    if (remove) {
        q.lastTime = m.time;
        q.lastPos = m.pt;
    }
    return true;
}

ThreadQueue& MakeQueue(DWORD thread)
{
    std::lock_guard g(Lock());
    auto& q = Queues()[thread];
    if (!q) {
        q = std::make_unique<ThreadQueue>();
        q->thread = thread;
    }
    return *q;
}

// The calling thread's queue; null before it has one and after the thread
// ended.
thread_local ThreadQueue* t_queue = nullptr;
thread_local bool t_queueEnded = false;

// Created with the thread's queue; when the thread ends, its windows go
// and its queue leaves the table and is freed: posted messages and timers
// are dropped and the threads waiting for it to answer a sent message get
// 0. Linux reuses thread ids, so a queue left behind would be taken over by
// a later thread. The main thread's windows go when the process exits
// (thread objects end before static ones); its queue stays.
struct QueueOwner {
    bool armed = false;
    ~QueueOwner();
};
thread_local QueueOwner t_queueOwner;

QueueOwner::~QueueOwner()
{
    if (!armed)
        return;
    DWORD me = GetCurrentThreadId();
    // Windows still open go without messages, and with them what the
    // static tables keep for them (their surfaces).
    DestroyThreadWindows(me);
    if (me == static_cast<DWORD>(getpid()))
        return;
    std::unique_ptr<ThreadQueue> gone;
    {
        std::lock_guard g(Lock());
        auto it = Queues().find(me);
        if (it != Queues().end()) {
            gone = std::move(it->second);
            Queues().erase(it);
        }
        t_queue = nullptr;
        t_queueEnded = true;
        if (gone) {
            for (auto& s : gone->sent) {
                s->result = 0;
                s->done = true;
                if (auto* sq = QueueIfExists(s->sender))
                    sq->wake.notify_all();
            }
            gone->sent.clear();
        }
        std::erase_if(Hooks(), [me](const auto& e) { return e.second.kind == WH_CBT && e.second.thread == me; });
    }
    // Nobody else holds the queue: other threads reach it only through the
    // table, under the lock.
}

}  // namespace

namespace winsys {

ThreadQueue* QueueIfExists(DWORD thread)
{
    std::lock_guard g(Lock());
    auto it = Queues().find(thread);
    return it == Queues().end() ? nullptr : it->second.get();
}

size_t QueueCount()
{
    std::lock_guard g(Lock());
    return Queues().size();
}

ThreadQueue& Queue(DWORD thread)
{
    if (thread == GetCurrentThreadId())
        return CurrentQueue();
    return MakeQueue(thread);
}

ThreadQueue& CurrentQueue()
{
    if (!t_queue) {
        t_queue = &MakeQueue(GetCurrentThreadId());
        // A queue asked for while the thread's own objects are being torn
        // down is not freed any more.
        if (!t_queueEnded)
            t_queueOwner.armed = true;
    }
    return *t_queue;
}

bool PostDisplayTask(HWND hWnd, bool motion, std::function<void()> run, bool mouse)
{
    WindowPtr w = Find(hWnd);
    if (!w)
        return false;
    std::lock_guard g(Lock());
    ThreadQueue* q = QueueIfExists(w->thread);
    if (!q)
        return false;
    if (motion && !q->tasks.empty() && q->tasks.back().motion)
        q->tasks.back().run = std::move(run);
    else
        q->tasks.push_back(DisplayTask{motion, mouse, std::move(run)});
    q->wake.notify_all();
    return true;
}

void Wake(DWORD thread)
{
    std::lock_guard g(Lock());
    if (thread == 0) {
        for (auto& [id, q] : Queues())
            q->wake.notify_all();
        return;
    }
    if (auto* q = QueueIfExists(thread))
        q->wake.notify_all();
}

bool MessageMatches(HWND msgWnd, UINT msg, HWND filter, UINT fmin, UINT fmax)
{
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (msgWnd)
            return false;
    } else if (filter && msgWnd != filter) {
        return false;
    }
    if (fmin == 0 && fmax == 0)
        return true;
    if (fmin <= fmax)
        return msg >= fmin && msg <= fmax;
    return msg >= fmin || msg <= fmax;  // a reversed range excludes the middle
}

LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam)
{
    std::vector<std::pair<HHOOK, HOOKPROC>> chain;
    {
        std::lock_guard g(Lock());
        chain = CurrentQueue().cbtHooks;
    }
    if (chain.empty())
        return 0;
    return chain.front().second(code, wParam, lParam);
}

LRESULT CallMouseLLHooks(WPARAM msg, MSLLHOOKSTRUCT* info)
{
    std::vector<std::pair<HHOOK, HOOKPROC>> chain;
    {
        std::lock_guard g(Lock());
        chain = MouseLLHooks();
    }
    if (chain.empty())
        return 0;
    return chain.front().second(HC_ACTION, msg, reinterpret_cast<LPARAM>(info));
}

}  // namespace winsys

// ---- sending and posting ------------------------------------------------------------------

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto w = Find(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD me = GetCurrentThreadId();
    if (w->thread == me)
        return CallProc(w, msg, wParam, lParam);
    // Another thread's window: queue the message there and wait, handling
    // messages sent to this thread meanwhile so that two threads sending to
    // each other do not block.
    auto s = std::make_shared<SentMessage>();
    s->sender = me;
    s->hwnd = hWnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    ThreadQueue& mine = CurrentQueue();
    {
        std::lock_guard g(Lock());
        // A window's thread has had a queue since the window was created;
        // none means the thread has ended and can answer nothing.
        ThreadQueue* target = QueueIfExists(w->thread);
        if (!target)
            return 0;
        target->sent.push_back(s);
        target->wake.notify_all();
    }
    for (;;) {
        ProcessSent(mine);
        std::unique_lock g(Lock());
        if (s->done)
            return s->result;
        if (!Find(hWnd)) {
            // The window went before handling the message.
            if (auto* q = QueueIfExists(w->thread)) {
                auto it = std::find(q->sent.begin(), q->sent.end(), s);
                if (it != q->sent.end()) {
                    q->sent.erase(it);
                    return 0;
                }
            }
        }
        if (!mine.sent.empty())
            continue;
        mine.wake.wait_for(g, std::chrono::milliseconds(50));
    }
}

BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD thread;
    if (!hWnd) {
        thread = GetCurrentThreadId();
    } else {
        auto w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        thread = w->thread;
    }
    POINT pt;
    GetCursorPos(&pt);
    std::lock_guard g(Lock());
    ThreadQueue& q = Queue(thread);
    q.posted.push_back(MSG{hWnd, msg, wParam, lParam, static_cast<DWORD>(Now()), pt});
    q.wake.notify_all();
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard g(Lock());
    // Another thread must have a queue already: an unknown id, or one of a
    // thread that has ended, has nobody to take the message.
    ThreadQueue* q = threadId == GetCurrentThreadId() ? &CurrentQueue() : QueueIfExists(threadId);
    if (threadId == 0 || !q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    q->posted.push_back(MSG{nullptr, msg, wParam, lParam, static_cast<DWORD>(Now()), {}});
    q->wake.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard g(Lock());
    ThreadQueue& q = CurrentQueue();
    q.quit = true;
    q.quitCode = exitCode;
    q.wake.notify_all();
}

BOOL PeekMessageA(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    return Peek(CurrentQueue(), msg, hWnd, filterMin, filterMax, removeFlags) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax)
{
    if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !Find(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    ThreadQueue& q = CurrentQueue();
    MSG m{};
    for (;;) {
        if (Peek(q, &m, hWnd, filterMin, filterMax, PM_REMOVE)) {
            if (msg)
                *msg = m;
            return m.message == WM_QUIT ? FALSE : TRUE;
        }
        WaitMessage();
    }
}

BOOL WaitMessage()
{
    ThreadQueue& q = CurrentQueue();
    if (auto* backend = CurrentDisplayBackend())
        backend->Idle();
    std::unique_lock g(Lock());
    if (!q.sent.empty() || !q.tasks.empty() || !q.posted.empty() || !q.input.empty() || q.quit ||
        FindWindowToPaint(q.thread, nullptr))
        return TRUE;
    ULONGLONG due = NextTimerDue(q);
    ULONGLONG now = Now();
    if (due != ~0ull && due <= now)
        return TRUE;
    if (due == ~0ull)
        q.wake.wait(g);
    else
        q.wake.wait_for(g, std::chrono::milliseconds(std::min<ULONGLONG>(due - now, 1000)));
    return TRUE;
}

DWORD GetQueueStatus(UINT flags)
{
    ThreadQueue& q = CurrentQueue();
    std::lock_guard g(Lock());
    DWORD status = 0;
    if (!q.posted.empty() || q.quit)
        status |= QS_POSTMESSAGE;
    if (!q.sent.empty())
        status |= QS_SENDMESSAGE;
    for (auto& in : q.input)
        status |=
            (in.msg.message >= WM_KEYFIRST && in.msg.message <= WM_KEYLAST)
                ? QS_KEY
                : (in.msg.message == WM_MOUSEMOVE || in.msg.message == WM_NCMOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON);
    if (FindWindowToPaint(q.thread, nullptr))
        status |= QS_PAINT;
    ULONGLONG due = NextTimerDue(q);
    if (due != ~0ull && due <= Now())
        status |= QS_TIMER;
    return (status & flags) << 16 | (status & flags);
}

DWORD GetMessageTime()
{
    return CurrentQueue().lastTime;
}

DWORD GetMessagePos()
{
    POINT p = CurrentQueue().lastPos;
    return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

BOOL InSendMessage()
{
    return CurrentQueue().inSend > 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hWnd, msg, wParam, lParam) : 0;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    if ((msg->message == WM_TIMER || msg->message == WM_SYSTIMER) && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto w = Find(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = CallProc(w, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT && !w->destroyed)
        FinishPaintMessage(msg->hwnd);
    return r;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // A key of a display with keyboard layouts of its own brings its
    // characters along; other keys take the active layout's.
    std::string text;
    const InputMessage& last = CurrentQueue().lastKey;
    const MSG& k = last.msg;
    if (last.hasText && k.hwnd == msg->hwnd && k.message == msg->message && k.wParam == msg->wParam &&
        k.lParam == msg->lParam && k.time == msg->time)
        text = last.text;
    else if (unsigned char c = CharForKey(static_cast<UINT>(msg->wParam)))
        text.assign(1, static_cast<char>(c));
    if (text.empty())
        return FALSE;
    UINT charMsg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    std::lock_guard g(Lock());
    auto w = Find(msg->hwnd);
    ThreadQueue& q = w ? Queue(w->thread) : CurrentQueue();
    for (char c : text)
        q.posted.push_back(MSG{msg->hwnd, charMsg, static_cast<unsigned char>(c), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

// ---- hooks ------------------------------------------------------------------------------------

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (!proc || (idHook != WH_CBT && idHook != WH_MOUSE_LL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard g(Lock());
    HHOOK h = reinterpret_cast<HHOOK>(g_nextHook);
    g_nextHook += 4;
    DWORD thread = threadId ? threadId : GetCurrentThreadId();
    if (idHook == WH_CBT) {
        auto& chain = Queue(thread).cbtHooks;
        chain.insert(chain.begin(), {h, proc});
    } else {
        MouseLLHooks().insert(MouseLLHooks().begin(), {h, proc});
    }
    Hooks()[reinterpret_cast<uintptr_t>(h)] = HookEntry{idHook, thread, proc};
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    std::lock_guard g(Lock());
    auto it = Hooks().find(reinterpret_cast<uintptr_t>(hook));
    if (it == Hooks().end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    if (it->second.kind == WH_CBT) {
        if (auto* q = QueueIfExists(it->second.thread))
            std::erase_if(q->cbtHooks, [&](auto& e) { return e.first == hook; });
    } else {
        std::erase_if(MouseLLHooks(), [&](auto& e) { return e.first == hook; });
    }
    Hooks().erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    HOOKPROC next = nullptr;
    {
        std::lock_guard g(Lock());
        auto it = Hooks().find(reinterpret_cast<uintptr_t>(hook));
        if (it == Hooks().end())
            return 0;
        auto* q = it->second.kind == WH_CBT ? QueueIfExists(it->second.thread) : nullptr;
        if (it->second.kind == WH_CBT && !q)
            return 0;
        auto& chain = q ? q->cbtHooks : MouseLLHooks();
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            if (chain[i].first == hook) {
                next = chain[i + 1].second;
                break;
            }
    }
    return next ? next(code, wParam, lParam) : 0;
}
