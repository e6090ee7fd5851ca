// CConnectionListener: a TCP listening socket whose accept loop polls the
// socket in short steps together with the owner's stop request, and runs
// every accepted connection on a thread of its own, at most a set number
// at once: while that many run, further clients wait in the backlog. A
// client outside the allow-list is closed at accept, before a byte is read
// or written, and counted; the owner logs it. When
// the loop ends it closes the listening socket, asks the running
// connections to end (their sockets are shut down, the owner's cancel hook
// runs) and joins every connection thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "net/tcplisten.h"
#include "platform/kernel/winsock.h"

constexpr int32_t kDefaultConnectionThreads = 64;

class CConnectionListener {
public:
    // How long one poll of the listening socket waits.
    static constexpr int kPollMs = 50;

    CConnectionListener() = default;
    ~CConnectionListener();
    CConnectionListener(const CConnectionListener&) = delete;
    CConnectionListener& operator=(const CConnectionListener&) = delete;

    // Binds a TCP socket to the address and port (port 0: a free one) and
    // listens. 0 on success, else the Winsock error number.
    int Open(const in_addr& address, int port);
    bool IsOpen() const { return m_socket != INVALID_SOCKET; }
    int GetBoundPort() const { return m_boundPort; }
    const in_addr& GetBoundAddress() const { return m_boundAddress; }

    // One accepted connection: its socket and the peer's dotted IPv4
    // address. The socket stays the listener's: it is shut down in both
    // directions and closed when the handler returns.
    using Handler = std::function<void(SOCKET socket, const std::string& peer)>;
    // The accept loop. Returns once stopRequested answers true (seen
    // within a poll step) after the connection threads have been joined.
    // acceptFailed receives the Winsock error of a failed accept.
    void Serve(const std::function<bool()>& stopRequested, const Handler& handler,
               const std::function<void(int)>& acceptFailed);
    // The clients accepted (empty: every one), set before Serve; a refused
    // one goes to m_refused (from the thread of Serve).
    CClientAllowList m_allowedClients;
    std::function<void(const SOCKADDR_IN& peer)> m_refused;
    int64_t GetRefusedCount() const { return m_refusedCount.load(); }
    // Called while the running connections are asked to end (from the
    // thread of Serve), before they are joined: stops their scripts.
    std::function<void()> m_cancelConnections;
    // Connection threads alive at once (at least 1).
    int32_t m_maxThreads = kDefaultConnectionThreads;
    // Connection threads alive now.
    int32_t GetActiveCount() const;

    void Close();

private:
    struct Worker {
        std::thread thread;
        bool done = false;
    };
    void JoinFinished();
    void JoinAll();

    SOCKET m_socket = INVALID_SOCKET;
    int m_boundPort = 0;
    in_addr m_boundAddress{};
    std::atomic<int64_t> m_refusedCount{0};
    mutable std::mutex m_lock;
    std::condition_variable m_ended;
    std::list<Worker> m_workers;
    std::set<SOCKET> m_open;  // sockets of running connections
    int32_t m_active = 0;
};
