#include "service/tdmserver.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/text/cstring.h"
#include "net/ownbranch.h"
#include "net/tdmclient.h"
#include "net/tdmpacket.h"
#include "platform/kernel/timeapi.h"

namespace {
constexpr int kSessionStarters = 8;
}  // namespace

CTDMServer::CTDMServer(const char* logFileName)
{
    m_logFileName = logFileName ? logFileName : "";
    // The id names this server instance: every session it accepts carries it.
    m_connectionId = static_cast<int32_t>(GetTickCount());
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
}

CTDMServer::~CTDMServer()
{
    Stop(false);
    WSACleanup();
    m_listening = 0;
}

bool CTDMServer::Listen(int port)
{
    if (IsListening())
        return true;
    in_addr bindAddress{};
    if (!ParseListenAddress(m_listenAddress, &bindAddress))
        return false;
    m_socket = OpenListeningSocket(bindAddress, port);
    if (m_socket == INVALID_SOCKET || !GetSocketEndpoint(m_socket, &m_boundAddress, &m_boundPort)) {
        CloseListener();
        return false;
    }
    m_listening = 1;
    if (Start() == 0) {
        CloseListener();
        return false;
    }
    return true;
}

std::string CTDMServer::GetBoundAddress() const
{
    if (!IsListening())
        return {};
    return DottedAddress(m_boundAddress);
}

int CTDMServer::CloseListener()
{
    if (m_socket != INVALID_SOCKET) {
        shutdown(m_socket, SD_SEND);
        closesocket(m_socket);
        m_socket = INVALID_SOCKET;
    }
    m_listening = 0;
    m_boundPort = 0;
    return 0;
}

int CTDMServer::Stop(bool force)
{
    const int result = CBaseProcessing::Stop(force);
    if (m_listening.load() == 1 || m_socket != INVALID_SOCKET)
        CloseListener();
    return result;
}

void CTDMServer::CancelWork()
{
    // select returns at once on a socket shut down for reading; the loop
    // then sees the stop request.
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SD_RECEIVE);
    CBaseProcessing::CancelWork();
}

DWORD CTDMServer::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_startLock);
        m_acceptEnded = false;
    }
    // Starting a session waits until its thread runs, which takes long on a
    // busy machine: a few starters side by side keep a crowd of clients
    // from waiting for each other's threads.
    std::vector<std::thread> starters;
    for (int i = 0; i < kSessionStarters; ++i)
        starters.emplace_back([this] { StartSessions(); });
    if (!m_connect.IsBlank() && !GetKnownBranchCode(m_connect).read)
        ReadOwnBranchCode(m_logFileName.GetText(), m_connect.GetText());
    AcceptClients();
    {
        std::lock_guard<std::mutex> lock(m_startLock);
        m_acceptEnded = true;
    }
    m_startWake.notify_all();
    for (std::thread& starter : starters)
        starter.join();
    return 0;
}

void CTDMServer::ReadOwnBranchCode(const char* logFileName, const char* connect)
{
    // On a thread of its own, which nothing waits for: a database that
    // does not answer holds up neither accepting nor stopping. Sessions
    // that need the code meanwhile wait for this reading's outcome instead
    // of logging in themselves, and greet their clients then; when it
    // fails, the next session to need the code tries again.
    std::thread([logFile = std::string(logFileName), connect = std::string(connect)] {
        CTDMClient reader(logFile.c_str(), nullptr);
        reader.m_connect = connect.c_str();
        reader.LoadOwnBranchCode(true);
    }).detach();
}

void CTDMServer::AcceptClients()
{
    while (!IsStopRequested()) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        timeval wait{1, 0};
        if (select(m_socket + 1, &readable, nullptr, nullptr, &wait) == 0)
            continue;
        if (IsStopRequested())
            break;

        SOCKADDR_IN peer{};
        socklen_t peerLength = sizeof peer;
        const SOCKET accepted = accept(m_socket, reinterpret_cast<SOCKADDR*>(&peer), &peerLength);
        if (accepted == INVALID_SOCKET) {
            const int error = WSAGetLastError();
            if (IsStopRequested())
                break;
            LogError(
                ("Ошибка при установке соединения. Код ошибки" + std::string(IntToString(error).GetText())).c_str());
            // A lasting failure (no descriptors left, say) keeps the socket
            // readable: a short pause keeps the loop from flooding the log.
            WaitForStop(100);
            continue;
        }
        if (!m_allowedClients.Allows(peer.sin_addr)) {
            // Not a byte either way: the client only sees its connection end.
            closesocket(accepted);
            ++m_refusedClients;
            LogError(RefusedClientText(peer, m_boundPort, "PORT").c_str());
            continue;
        }
        const std::string text = DottedAddress(peer.sin_addr);
        if (m_liveCount->load() >= m_maxSessions) {
            Refuse(accepted, text.c_str());
        } else {
            auto* session = new CTDMClient(m_logFileName, nullptr);
            session->m_keepAliveMs = m_keepAliveMs;
            session->m_idleTimeout = m_idleTimeout;
            ++*m_liveCount;
            session->m_liveCount = m_liveCount;
            // The client is greeted with the connection id here when that
            // needs no database; the session's thread is started by the
            // starting thread, so that accepting never waits for a thread
            // to come up (which takes long on a busy machine).
            session->TakeAccepted(accepted, m_connectionId, m_connect);
            {
                std::lock_guard<std::mutex> lock(m_startLock);
                m_toStart.push_back({session, text});
            }
            m_startWake.notify_one();
        }

        if (listen(m_socket, SOMAXCONN) == SOCKET_ERROR) {
            CloseListener();
            return;
        }
    }
}

void CTDMServer::StartSessions()
{
    // The log lines of started sessions are written once no session waits
    // to start: a greeted client hears nothing (not even keep-alives) until
    // its session runs, and a log file busy with other sessions' lines must
    // not hold that up.
    std::vector<std::string> started;
    auto logStarted = [&] {
        for (const std::string& peer : started)
            LogMessage(("Установлено соединение с удаленным адресом " + peer).c_str());
        started.clear();
    };
    std::unique_lock<std::mutex> lock(m_startLock);
    for (;;) {
        if (m_toStart.empty() && !started.empty()) {
            lock.unlock();
            logStarted();
            lock.lock();
            continue;
        }
        m_startWake.wait(lock, [this] { return !m_toStart.empty() || m_acceptEnded; });
        // Sessions accepted before a stop are started all the same: their
        // clients were greeted, and running sessions outlive the listener.
        if (m_toStart.empty())
            return;
        AcceptedClient next = std::move(m_toStart.front());
        m_toStart.pop_front();
        lock.unlock();
        // From here on the session owns itself.
        if (!next.session->StartAccepted())
            delete next.session;
        started.push_back(std::move(next.peer));
        lock.lock();
        // Clients accepted before the own branch code was known are greeted
        // as soon as a session has read it, not when their turn to start
        // comes.
        for (AcceptedClient& waiting : m_toStart)
            waiting.session->GreetWhenKnown();
    }
}

void CTDMServer::Refuse(SOCKET accepted, const char* peer)
{
    const CString limit = IntToString(m_maxSessions);
    CTDMPacket error(0, m_connectionId, kTdmErrorText, 0, nullptr);
    error.SetTextData(CString(kTdmDbErrorText) + "Превышено допустимое число сеансов: " + limit + ".", kTdmErrorText);
    CTDMPacket bye(1, m_connectionId, kTdmBye, 4, &m_connectionId);
    std::string bytes;
    for (CTDMPacket* packet : {&error, &bye}) {
        packet->m_sender = GetKnownBranchCode(m_connect).code;
        packet->m_header.headerKind = packet->m_kind;
        packet->m_header.totalLength = packet->BodyLength() + kTdmHeaderSize;
        std::string wire(static_cast<size_t>(packet->m_header.totalLength), '\0');
        packet->Serialize(wire.data(), static_cast<int32_t>(wire.size()));
        bytes += wire;
    }
    // A new socket's send buffer takes these few bytes at once; a client
    // that does not read them is not waited for.
    send(accepted, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    shutdown(accepted, SD_SEND);
    closesocket(accepted);
    LogError(("Отказано в соединении с удаленным адресом " + std::string(peer) +
              ": превышено допустимое число сеансов (" + limit.GetText() + ").")
                 .c_str());
}
