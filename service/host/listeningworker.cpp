/*
 * Takes a port server from the start of the socket layer to the end of its accept loop. A failure
 * of the socket layer, the listen address or the port ends Serve with 1 before any client is
 * accepted. Otherwise the listener receives its limit, allow-list and hooks, and the call blocks
 * until a stop is requested, then returns 0. The derived server supplies the connection handler
 * and the setting name used in the messages.
 */
#include "service/host/listeningworker.h"

namespace {

// Start-up failures of the socket layer and their texts.
struct SocketLayerFailure {
    int code;
    const char* text;
};
const SocketLayerFailure kSocketLayerFailures[] = {
    {10091, "Сетевая подсистема Windows не готова к работе."},                          // WSASYSNOTREADY
    {10092, "Версия 2.0 подсистема Windows Sockets не поддерживается."},                // WSAVERNOTSUPPORTED
    {WSAEINPROGRESS, "Подсистема Windows Sockets 1.1 заблокирована."},                  //
    {10067, "Превышено количество возможных процессов использующих Windows Sockets."},  // WSAEPROCLIM
};

}  // namespace

DWORD CListeningWorker::Serve(const CConnectionListener::Handler& handler, const char* setting)
{
    // The socket layer makes writes to a peer that has gone fail instead of
    // ending the process.
    WSADATA data;
    const int started = WSAStartup(MAKEWORD(2, 0), &data);
    if (started != 0) {
        for (const SocketLayerFailure& failure : kSocketLayerFailures)
            if (failure.code == started)
                LogError(failure.text);
        return 1;
    }
    // Pairs WSACleanup with the successful WSAStartup on every return below; a failed start has
    // already returned and is not cleaned up.
    struct SocketLayer {
        ~SocketLayer() { WSACleanup(); }
    } socketLayer;
    in_addr address{};
    if (!ParseListenAddress(m_listenAddress, &address)) {
        LogError("Неверный адрес подключений \"" + CString(m_listenAddress.c_str()) + "\". Служба не запущена");
        return 1;
    }
    const int error = m_listener.Open(address, m_port);
    if (error != 0) {
        LogError("Не удалось открыть порт " + Int64ToString(m_port) +
                 ". Возможно, порт занят другим приложением. Ошибка Windows Sockets " + Int64ToString(error));
        return 1;
    }
    // The listener's own values are logged, so a configured port of 0 shows up as the port really
    // opened.
    const in_addr bound = m_listener.GetBoundAddress();
    const int port = m_listener.GetBoundPort();
    LogMessage(("Служба ожидает подключений на " + DottedAddress(bound) + ":" + std::to_string(port)).c_str());
    const std::string warning = OpenListenerWarning(bound, port, m_allowedClients, setting);
    if (!warning.empty())
        LogMessage(warning.c_str());
    // The accept loop reads these fields without a lock, so they are set before it starts.
    m_listener.m_maxThreads = m_maxConnections;
    m_listener.m_allowedClients = m_allowedClients;
    m_listener.m_refused = [this, port, setting](const SOCKADDR_IN& peer) {
        LogError(RefusedClientText(peer, port, setting).c_str());
    };
    // Reaches the evaluators that connections have added to m_scripts, so that the listener can
    // join their threads.
    m_listener.m_cancelConnections = [this] { m_scripts.StopAll(); };
    m_listening = true;
    m_listener.Serve([this] { return IsStopRequested(); }, handler,
                     [this](int code) { LogError("Ошибка Windows Sockets " + Int64ToString(code)); });
    m_listening = false;
    return 0;
}
