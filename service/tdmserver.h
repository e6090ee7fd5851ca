// CTDMServer: the service worker that accepts clients of the
// data-management protocol on its TCP port. Every accepted connection gets a
// session of its own (a CTDMClient in server mode, which deletes itself when
// its connection ends): the server greets the client with the connection id,
// starts the session and logs the peer; it keeps no list of its sessions,
// only their number. Accepting never waits for a client, the database or a
// new thread: a greeting that needs the database is sent by the session's
// own thread, and sessions are started by a thread of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "core/workers/basethread.h"
#include "net/tcplisten.h"
#include "platform/kernel/winsock.h"

class CTDMClient;

constexpr int32_t kTdmDefaultMaxSessions = 90;

class CTDMServer : public CBaseProcessing {
public:
    explicit CTDMServer(const char* logFileName);
    ~CTDMServer() override;

    // True when listening (at once when it already was): a TCP socket bound
    // to m_listenAddress (every local address when blank) and the port,
    // listening, and the accept thread started. Port 0 takes a free port
    // (see GetBoundPort). False, with the socket closed, on any failure (an
    // address that is not a dotted IPv4 address included).
    bool Listen(int port);
    // Shuts the listening socket down, closes it and clears the flag. 0.
    int CloseListener();
    // Ends the accept thread (stop event, then join), then closes the
    // listening socket when it is open. Sessions already running go on.
    int Stop(bool force) override;
    // The accept loop, with the thread that starts the accepted sessions
    // beside it.
    DWORD Run() override;
    // Wakes an accept loop waiting in select so that a stop is seen at once.
    void CancelWork() override;

    bool IsListening() const { return m_listening.load() != 0; }
    int32_t GetConnectionId() const { return m_connectionId; }
    // The port the socket is bound to (0 when not listening).
    int GetBoundPort() const { return m_boundPort; }
    // The address the socket is bound to, dotted ("0.0.0.0" for every
    // interface); empty when not listening.
    std::string GetBoundAddress() const;

    // The local address to listen on, set before Listen.
    std::string m_listenAddress;
    // The clients accepted (empty: every one), set before Listen. Others
    // are closed at accept, before a byte is read or written, each with a
    // log line, and counted.
    CClientAllowList m_allowedClients;
    int64_t GetRefusedClients() const { return m_refusedClients.load(); }

    // Limits given to each session before it starts.
    DWORD m_keepAliveMs = 1000;
    int32_t m_idleTimeout = 0;
    // Sessions alive at once; a client beyond them is refused with an error
    // packet and a log line. Each session may hold a database connection,
    // so the default stays below the database server's usual limit of 100.
    int32_t m_maxSessions = kTdmDefaultMaxSessions;
    int32_t GetLiveSessions() const { return m_liveCount->load(); }

private:
    struct AcceptedClient {
        CTDMClient* session;
        std::string peer;  // dotted address, for the log
    };

    void AcceptClients();
    // Starts the accepted sessions in turn until accepting has ended and
    // none is left.
    void StartSessions();
    // Starts reading the own branch code of connect for the process (one
    // login), so that clients are greeted without the database.
    static void ReadOwnBranchCode(const char* logFileName, const char* connect);
    // Answers a client beyond the session limit and closes its socket.
    void Refuse(SOCKET accepted, const char* peer);

    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<int32_t> m_listening{0};
    std::atomic<int64_t> m_refusedClients{0};
    int32_t m_connectionId = 0;
    int m_boundPort = 0;
    in_addr m_boundAddress{};
    std::shared_ptr<std::atomic<int32_t>> m_liveCount = std::make_shared<std::atomic<int32_t>>(0);
    // Accepted sessions waiting for their thread.
    std::mutex m_startLock;
    std::condition_variable m_startWake;
    std::deque<AcceptedClient> m_toStart;
    bool m_acceptEnded = false;
};
