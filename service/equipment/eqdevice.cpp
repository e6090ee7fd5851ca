/*
 * Lets a worker sleep until its jobs end, with a flag per job and a shared count, each under its
 * own mutex. A job's Signal sets its flag, wakes that completion's waiters and then lowers the
 * attached counter, whose Wait returns once the count is 0.
 */
#include "service/equipment/eqdevice.h"

#include <chrono>

void EQJobCounter::Add(int32_t n)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending += n;
}

void EQJobCounter::Done()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A Done without a matching Add leaves the count at 0; a negative count would never
        // satisfy Wait.
        if (m_pending > 0)
            --m_pending;
    }
    m_changed.notify_all();
}

bool EQJobCounter::Wait(DWORD ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (ms == INFINITE) {
        m_changed.wait(guard, [this] { return m_pending == 0; });
        return true;
    }
    return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_pending == 0; });
}

int32_t EQJobCounter::GetPending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pending;
}

void EQCompletion::Signal()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_signalled)
            return;
        m_signalled = true;
    }
    m_changed.notify_all();
    // Reached on the first signal only: counted twice, one job could end the wait while another
    // still runs.
    if (m_counter)
        m_counter->Done();
}

bool EQCompletion::IsSignalled() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_signalled;
}

bool EQCompletion::Wait(DWORD ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (ms == INFINITE) {
        m_changed.wait(guard, [this] { return m_signalled; });
        return true;
    }
    return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_signalled; });
}

EQDeviceEntry::~EQDeviceEntry()
{
    // The jobs stop (their destructors join their threads) before the
    // completion they signal goes.
    downloadJob.reset();
    uploadJob.reset();
    completion.reset();
}
