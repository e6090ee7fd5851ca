// CListeningWorker: a service worker that listens on one TCP port and
// serves every connection on a thread of its own (CConnectionListener),
// with the scripts its connections run stopped when it stops. The port
// servers and the price-checker server are such workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/workers/basethread.h"
#include "service/host/listener.h"
#include "service/host/scriptrun.h"

class CListeningWorker : public CBaseProcessing {
public:
    bool IsListening() const { return m_listening.load(); }
    int32_t GetPort() const { return m_port; }
    // Clients closed at accept for being outside m_allowedClients.
    int64_t GetRefusedClients() const { return m_listener.GetRefusedCount(); }
    // Connection threads alive at once.
    int32_t m_maxConnections = kDefaultConnectionThreads;
    // Where the port is bound (blank: every interface) and whom it accepts
    // (empty: every client); set before the start.
    std::string m_listenAddress;
    CClientAllowList m_allowedClients;

protected:
    // Starts the socket layer, opens the port on m_listenAddress (logging
    // the address bound, and a warning when every host may connect) and
    // serves connections with the handler until a stop; the connections'
    // scripts are stopped and their threads joined before it returns. A
    // refused client is logged with the setting name of the port. 0, or 1
    // when the socket layer, the address or the port fails (its error line
    // logged).
    DWORD Serve(const CConnectionListener::Handler& handler, const char* setting);

    int32_t m_port = 0;
    CRunningScripts m_scripts;

private:
    CConnectionListener m_listener;
    std::atomic<bool> m_listening{false};
};
