/*
 * Counts running workers under one mutex, which also guards the stop flag and the set of peers
 * being served. The exit that brings the count to zero wakes the threads in WaitIdle. A stop
 * request interrupts nothing: it sets a flag that workers have to ask for.
 */
#include "service/nodes/noderecord.h"

void CNodeWorkerGroup::Enter()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_count;
}

void CNodeWorkerGroup::Leave()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (--m_count == 0)
        m_idle.notify_all();
}

void CNodeWorkerGroup::WaitIdle()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_idle.wait(guard, [this] { return m_count == 0; });
}

void CNodeWorkerGroup::RequestStop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
}

bool CNodeWorkerGroup::IsStopping() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping;
}

int CNodeWorkerGroup::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

bool CNodeWorkerGroup::EnterPeer(const char* peer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A null peer counts as the empty name. A duplicate is turned away before the count moves, so
    // each name in the set stands for one counted worker.
    if (!m_peers.insert(peer ? peer : "").second)
        return false;
    ++m_count;
    return true;
}

void CNodeWorkerGroup::LeavePeer(const char* peer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An unknown peer changes nothing, so a repeated call does not lower the count twice.
    if (m_peers.erase(peer ? peer : "") == 0)
        return;
    if (--m_count == 0)
        m_idle.notify_all();
}

bool CNodeWorkerGroup::IsPeerIdle(const char* peer) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_peers.count(peer ? peer : "") == 0;
}
