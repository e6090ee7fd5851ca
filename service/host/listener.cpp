/*
 * Accepts TCP clients and runs a handler for each on its own thread. Open has to succeed before
 * Serve, which reaps finished threads, polls, accepts and starts workers until a stop is
 * requested, then closes the listening socket and joins what still runs. The Serve thread and the
 * connection threads share the worker list, the set of open sockets and the active count, all
 * guarded by m_lock; m_ended wakes the loop when a connection thread finishes.
 */
#include "service/host/listener.h"

#include <poll.h>

#include <chrono>

CConnectionListener::~CConnectionListener()
{
    JoinAll();
    Close();
}

int CConnectionListener::Open(const in_addr& address, int port)
{
    Close();
    int error = 0;
    m_socket = OpenListeningSocket(address, port, &error);
    if (m_socket == INVALID_SOCKET)
        return error;
    // Port 0 lets the system choose, so the real address and port are read back from the socket.
    if (!GetSocketEndpoint(m_socket, &m_boundAddress, &m_boundPort)) {
        // The error is taken before Close, whose own socket call could replace it.
        error = WSAGetLastError();
        Close();
        return error;
    }
    return 0;
}

void CConnectionListener::Close()
{
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    m_boundPort = 0;
    m_boundAddress = in_addr{};
}

int32_t CConnectionListener::GetActiveCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_active;
}

void CConnectionListener::JoinFinished()
{
    std::list<Worker> finished;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            // The successor is taken first, because splice moves the node into the other list. The
            // node itself is not copied.
            auto next = std::next(it);
            if (it->done)
                finished.splice(finished.end(), m_workers, it);
            it = next;
        }
    }
    for (Worker& w : finished)
        w.thread.join();
}

void CConnectionListener::JoinAll()
{
    // The list is emptied under the lock but joined outside it: a running thread needs m_lock to
    // finish, so joining while holding it would deadlock.
    std::list<Worker> all;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        all.swap(m_workers);
    }
    for (Worker& w : all)
        if (w.thread.joinable())
            w.thread.join();
}

void CConnectionListener::Serve(const std::function<bool()>& stopRequested, const Handler& handler,
                                const std::function<void(int)>& acceptFailed)
{
    // A limit of 0 would make the test below true even with no connection, and nobody would be
    // accepted.
    const int32_t limit = m_maxThreads > 0 ? m_maxThreads : 1;
    while (IsOpen() && !stopRequested()) {
        JoinFinished();
        {
            // At the limit, clients wait in the backlog until a thread ends.
            std::unique_lock<std::mutex> guard(m_lock);
            if (m_active >= limit) {
                // The wait is bounded so that a stop request is noticed even when no connection
                // ends.
                m_ended.wait_for(guard, std::chrono::milliseconds(kPollMs));
                continue;
            }
        }
        pollfd listening{m_socket, POLLIN, 0};
        const int ready = poll(&listening, 1, kPollMs);
        if (ready <= 0 || stopRequested())
            continue;
        SOCKADDR_IN peer{};
        socklen_t peerLength = sizeof peer;
        const SOCKET accepted = accept(m_socket, reinterpret_cast<SOCKADDR*>(&peer), &peerLength);
        if (accepted == INVALID_SOCKET) {
            const int error = WSAGetLastError();
            if (acceptFailed)
                acceptFailed(error);
            // A lasting failure (no descriptors left) keeps the socket
            // readable: a pause keeps the loop from flooding the log.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        if (!m_allowedClients.Allows(peer.sin_addr)) {
            closesocket(accepted);
            ++m_refusedCount;
            if (m_refused)
                m_refused(peer);
            continue;
        }
        const std::string address = DottedAddress(peer.sin_addr);
        // Held until the thread object is stored, so a handler that returns at once cannot change
        // the bookkeeping in between.
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_active;
        m_open.insert(accepted);
        m_workers.emplace_back();
        Worker* worker = &m_workers.back();
        try {
            // The worker pointer stays valid because list nodes do not move, and the handler
            // reference because Serve joins the threads before it returns.
            worker->thread = std::thread([this, worker, accepted, address, &handler] {
                handler(accepted, address);
                // Closing and erasing happen under one lock. Otherwise the system could give the
                // same socket number to a new client before the old entry was erased.
                std::lock_guard<std::mutex> done(m_lock);
                shutdown(accepted, SD_BOTH);
                closesocket(accepted);
                m_open.erase(accepted);
                --m_active;
                worker->done = true;
                m_ended.notify_all();
            });
        } catch (const std::system_error&) {
            // No thread: the client is closed without an answer.
            m_workers.pop_back();
            m_open.erase(accepted);
            --m_active;
            closesocket(accepted);
        }
    }
    Close();
    // Running connections are asked to end: their sockets stop reading and
    // writing (the handler still closes them), their scripts are stopped.
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (SOCKET s : m_open)
            shutdown(s, SD_BOTH);
    }
    // Comes before the join, which would otherwise wait for scripts that are busy with something
    // other than their socket.
    if (m_cancelConnections)
        m_cancelConnections();
    JoinAll();
}
