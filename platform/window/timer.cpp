// Window and thread timers under the message layer's clock.
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>

using namespace winsys;

// Keeps timers in the queue of the thread that owns them and turns the due ones into messages.
// SetTimer and SetSystemTimer rearm a matching entry or add one to the queue of the window's
// thread; a timer without a window goes to the calling thread. NextTimerDue reports the earliest
// deadline and TakeDueTimer builds the message. Both kinds of timer share one list and are told
// apart by the system flag. Queues are guarded by Lock(), which NextTimerDue and TakeDueTimer
// leave to their caller.
#define USER_TIMER_MINIMUM 10u
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

namespace {
// Thread timer ids count down from here and start again at the top once they fall below 0x100.
UINT_PTR g_nextThreadTimer = 0x7FF0;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    DWORD thread = GetCurrentThreadId();
    if (hWnd) {
        auto w = Find(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        thread = w->thread;
    }
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::lock_guard g(Lock());
    ThreadQueue& q = Queue(thread);
    if (!hWnd) {
        // A thread timer's id is chosen here unless an existing one is given.
        bool known =
            std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; });
        // An unknown id, zero included, is replaced, so the caller must keep the returned id to
        // kill the timer.
        if (!known) {
            id = g_nextThreadTimer--;
            if (g_nextThreadTimer < 0x100)
                g_nextThreadTimer = 0x7FF0;
        }
    }
    ULONGLONG due = Now() + elapse;
    for (auto& t : q.timers)
        if (t.hwnd == hWnd && t.id == id && !t.system) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            return hWnd ? 1 : id;
        }
    // Reached only when no entry matched; the wake-up lets a waiting thread take the new deadline
    // into account.
    q.timers.push_back(Timer{hWnd, id, elapse, proc, due});
    q.wake.notify_all();
    return hWnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id)
{
    DWORD thread = GetCurrentThreadId();
    if (hWnd) {
        auto w = FindAny(hWnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        thread = w->thread;
    }
    std::lock_guard g(Lock());
    ThreadQueue& q = Queue(thread);
    // System timers are skipped: one with the same window and id must go through KillSystemTimer.
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == id && !t.system; });
    if (it == q.timers.end())
        return FALSE;
    q.timers.erase(it);
    // A WM_TIMER of this timer that is already queued is not delivered.
    return TRUE;
}

namespace winsys {

ULONGLONG NextTimerDue(ThreadQueue& q)
{
    // An empty list yields the largest value, which reads as no deadline at all.
    ULONGLONG due = ~0ull;
    for (auto& t : q.timers)
        due = std::min(due, t.due);
    return due;
}

bool TakeDueTimer(ThreadQueue& q, HWND filter, UINT fmin, UINT fmax, bool remove, MSG* msg)
{
    ULONGLONG now = Now();
    // The most overdue timer first; one message however many periods passed.
    Timer* best = nullptr;
    for (auto& t : q.timers) {
        if (t.due > now || !MessageMatches(t.hwnd, t.system ? WM_SYSTIMER : WM_TIMER, filter, fmin, fmax))
            continue;
        if (!best || t.due < best->due)
            best = &t;
    }
    if (!best)
        return false;
    *msg = MSG{best->hwnd,
               best->system ? WM_SYSTIMER : WM_TIMER,
               best->id,
               reinterpret_cast<LPARAM>(best->proc),
               static_cast<DWORD>(now),
               q.lastPos};
    // The next period counts from now, not from the missed deadline: due 1000, elapse 100, taken
    // at 1350 gives 1450. A peek without removal leaves the timer due.
    if (remove)
        best->due = now + best->elapse;
    return true;
}

bool SetSystemTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    WindowPtr w = Find(hWnd);
    if (!w)
        return false;
    std::lock_guard g(Lock());
    ThreadQueue& q = Queue(w->thread);
    ULONGLONG due = Now() + std::max(elapse, USER_TIMER_MINIMUM);
    for (auto& t : q.timers)
        if (t.system && t.hwnd == hWnd && t.id == id) {
            t.elapse = std::max(elapse, USER_TIMER_MINIMUM);
            t.proc = proc;
            t.due = due;
            return true;
        }
    q.timers.push_back(Timer{hWnd, id, std::max(elapse, USER_TIMER_MINIMUM), proc, due, true});
    q.wake.notify_all();
    return true;
}

bool KillSystemTimer(HWND hWnd, UINT_PTR id)
{
    WindowPtr w = FindAny(hWnd);
    if (!w)
        return false;
    std::lock_guard g(Lock());
    ThreadQueue* q = QueueIfExists(w->thread);
    return q && std::erase_if(q->timers, [&](const Timer& t) { return t.system && t.hwnd == hWnd && t.id == id; }) > 0;
}

void KillWindowTimers(HWND hWnd)
{
    std::lock_guard g(Lock());
    auto w = FindAny(hWnd);
    if (!w)
        return;
    auto* q = QueueIfExists(w->thread);
    if (!q)
        return;
    // No test of the system flag here: both kinds of timer go with the window.
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hWnd; }),
                    q->timers.end());
}

}  // namespace winsys
