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

DWORD CListeningWorker::Serve(const CConnectionListener::Handler& handler)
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
    struct SocketLayer {
        ~SocketLayer() { WSACleanup(); }
    } socketLayer;
    const int error = m_port > 65535 ? WSAEINVAL : m_listener.Open(m_port);
    if (error != 0) {
        LogError("Не удалось открыть порт " + Int64ToString(m_port) +
                 ". Возможно, порт занят другим приложением. Ошибка Windows Sockets " + Int64ToString(error));
        return 1;
    }
    m_listening = true;
    m_listener.m_maxThreads = m_maxConnections;
    m_listener.m_cancelConnections = [this] { m_scripts.StopAll(); };
    m_listener.Serve([this] { return IsStopRequested(); }, handler,
                     [this](int code) { LogError("Ошибка Windows Sockets " + Int64ToString(code)); });
    m_listening = false;
    return 0;
}
