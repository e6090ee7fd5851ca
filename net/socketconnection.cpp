/*
 * Carries one TCP stream through non-blocking calls, each wait being left to WaitForDescriptor
 * with a limit. A socket comes from Connect, which owns it, or from Attach, which only borrows it,
 * and m_attached tells Close which case it has. Reads append to the caller's CReceiveBuffer, and
 * the bytes of a completed read or write go to the log when one is set. Failed socket operations
 * leave their text in m_errorText through SetError. The two free functions at the end set the log
 * file first and then connect or attach.
 */
#include "net/socketconnection.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/logs/errorlog.h"
#include "core/logs/logfile.h"
#include "core/text/textutil.h"
#include "net/tcpconnect.h"
#include "platform/kernel/fdwait.h"

namespace {

// Applies to ConnectTcpSocket; direct callers of Connect pass their own limit.
constexpr int32_t kSocketConnectTimeoutMs = 10000;

}  // namespace

CSocketConnection::CSocketConnection()
{
    // Paired with the WSACleanup in the destructor, which runs after the socket is closed.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
}

CSocketConnection::~CSocketConnection()
{
    Close();
    m_mark = 0;
    WSACleanup();
}

void CSocketConnection::SetError(const char* text, int32_t length, int32_t code)
{
    const char* t = text ? text : "";
    m_errorText = length < 0 ? CString(t) : CString(t, length);
    // Code 0 or a code without a system text leaves the message as the caller gave it.
    if (code != 0) {
        const char* system = WsaErrorText(code);
        if (system && *system) {
            m_errorText += "Код ошибки: ";
            m_errorText += IntToString(code);
            m_errorText += " '";
            m_errorText += system;
            m_errorText += "'";
        }
    }
    // Errors go to the same file as the traffic, so they stand between the bytes they interrupted.
    if (m_logging)
        WriteErrorLog(nullptr, m_logFile, m_errorText, "", m_errorText, "");
}

void CSocketConnection::SetLogFile(const char* name)
{
    if (!name || IsBlankText(name)) {
        m_logFile.Empty();
        m_logging = false;
        return;
    }
    m_logFile = name;
    m_logging = true;
}

void CSocketConnection::LogTraffic(const void* bytes, int32_t count)
{
    if (m_logging && count > 0)
        AppendLogBytes(m_logFile, bytes, count);
}

bool CSocketConnection::Connect(const char* host, int32_t port, int32_t timeoutMs)
{
    // A refusal here leaves the error text as it was; only a failed attempt below sets it.
    if (!host || m_socket != INVALID_SOCKET)
        return false;
    m_attached = false;
    // Kept even when the attempt fails; Close clears it only if there is a socket to let go.
    m_host = host;
    TcpConnectOptions options;
    options.timeoutMs = timeoutMs;
    options.nonBlocking = true;
    options.noDelay = true;
    const SOCKET s = TcpConnect(host, port, options);
    if (s == INVALID_SOCKET) {
        SetError("Ошибка при установке соединения.", -1, WSAGetLastError());
        return false;
    }
    m_socket = s;
    return true;
}

bool CSocketConnection::Attach(SOCKET socket)
{
    if (socket == 0 || socket == INVALID_SOCKET || m_socket != INVALID_SOCKET)
        return false;
    int type = 0;
    socklen_t length = sizeof type;
    // The system is asked for the socket's type, so a closed handle or a datagram socket is
    // refused before the object changes.
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    m_socket = socket;
    m_attached = true;
    return true;
}

bool CSocketConnection::Write(const void* bytes, int32_t count)
{
    if (!bytes || m_socket == INVALID_SOCKET || count < 0)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    int32_t sent = 0;
    while (sent < count) {
        // MSG_DONTWAIT keeps send from blocking, so that the stall limit below governs the
        // waiting. MSG_NOSIGNAL turns a vanished peer into an error code; without it SIGPIPE could
        // end the process.
        const ssize_t n = send(m_socket, p + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            SetError("Ошибка записи данных.", -1, WSAGetLastError());
            return false;
        }
        // The limit starts anew with each wait, so a slow peer that keeps taking bytes may need
        // far longer than kWriteStallMs for the whole block. A result of 0 means the time ran out,
        // which is no system error, so WSAETIMEDOUT is given by hand.
        const int events = WaitForDescriptor(m_socket, POLLOUT, kWriteStallMs);
        if (events <= 0) {
            SetError("Ошибка записи данных.", -1, events == 0 ? WSAETIMEDOUT : WSAGetLastError());
            return false;
        }
    }
    LogTraffic(bytes, count);
    return true;
}

bool CSocketConnection::Read(CReceiveBuffer* buffer, int32_t count, int32_t timeoutMs)
{
    if (m_socket == INVALID_SOCKET || !buffer || count < 0)
        return false;
    const int32_t start = buffer->used;
    // Makes room for all the bytes and the closing 0 at once, so the loop needs no further growth.
    // The sum is checked in 64 bits before it is passed on as 32 bits.
    if (static_cast<int64_t>(start) + count + 1 > INT32_MAX || !buffer->Reserve(start + count + 1))
        return false;
    while (buffer->used - start < count) {
        // The time-out covers one wait, not the whole call: with 1000 ms and a piece arriving each
        // 900 ms the loop goes on until count bytes are there.
        const int events = WaitForDescriptor(m_socket, POLLIN, timeoutMs);
        if (events < 0) {
            SetError("Ошибка чтения данных.", -1, WSAGetLastError());
            return false;
        }
        if (events == 0)
            break;  // the time-out passed: what came so far
        const ssize_t n = recv(m_socket, buffer->data + buffer->used,
                               static_cast<size_t>(count - (buffer->used - start)), MSG_DONTWAIT);
        if (n > 0) {
            buffer->used += static_cast<int32_t>(n);
            continue;
        }
        if (n == 0)
            break;  // the peer closed
        // A descriptor reported as ready may still have nothing to give, or a signal may interrupt
        // the call; neither is a failure, so the wait is repeated.
        if (errno == EAGAIN || errno == EINTR)
            continue;
        SetError("Ошибка чтения данных.", -1, WSAGetLastError());
        return false;
    }
    buffer->data[buffer->used] = 0;
    // Only this call's bytes are logged; what the buffer held before start is left out.
    LogTraffic(buffer->data + start, buffer->used - start);
    return true;
}

// Peeks at the waiting bytes, searches them for the terminator and then takes just the part that
// belongs to this read. What follows the terminator stays in the socket for the next read. A
// time-out or a closed peer ends the loop without a terminator, so a positive result alone does
// not prove that it was found.
int32_t CSocketConnection::ReadUntil(CReceiveBuffer* buffer, const char* terminator, int32_t terminatorLength,
                                     int32_t timeoutMs)
{
    if (!terminator || terminatorLength <= 0 || !buffer || m_socket == INVALID_SOCKET)
        return 0;
    const int32_t start = buffer->used;
    const std::string end(terminator, static_cast<size_t>(terminatorLength));
    bool found = false;
    while (!found) {
        const int events = WaitForDescriptor(m_socket, POLLIN, timeoutMs);
        if (events < 0) {
            SetError("Ошибка чтения данных.", -1, WSAGetLastError());
            return -1;
        }
        if (events == 0)
            break;
        // Look at what is waiting without taking it, and take only up to
        // the end of the terminator.
        char peek[4096];
        const ssize_t waiting = recv(m_socket, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT);
        if (waiting == 0)
            break;
        if (waiting < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            SetError("Ошибка чтения данных.", -1, WSAGetLastError());
            return -1;
        }
        // The terminator may begin in bytes already taken.
        const int32_t carried = std::min<int32_t>(buffer->used - start, terminatorLength - 1);
        // Joins the last terminatorLength - 1 taken bytes with the peeked ones, so a terminator
        // split between two arrivals is found. One byte fewer than the terminator cannot hold it
        // whole, so a match always ends in the new bytes.
        std::string window(reinterpret_cast<const char*>(buffer->data) + buffer->used - carried,
                           static_cast<size_t>(carried));
        window.append(peek, static_cast<size_t>(waiting));
        size_t take = static_cast<size_t>(waiting);
        const size_t at = window.find(end);
        if (at != std::string::npos) {
            // The carried bytes are already in the buffer and must not be counted again. With a
            // 4-byte terminator, 3 carried bytes and a match at 1, take is 1 + 4 - 3 = 2.
            take = at + end.size() - static_cast<size_t>(carried);
            found = true;
        }
        if (!buffer->Reserve(buffer->used + static_cast<int32_t>(take) + 1))
            return 0;
        // The peek left the bytes in the socket; this call removes them, up to take.
        const ssize_t n = recv(m_socket, buffer->data + buffer->used, take, MSG_DONTWAIT);
        if (n < 0) {
            SetError("Ошибка чтения данных.", -1, WSAGetLastError());
            return -1;
        }
        buffer->used += static_cast<int32_t>(n);
        buffer->data[buffer->used] = 0;
    }
    LogTraffic(buffer->data ? buffer->data + start : nullptr, buffer->used - start);
    return buffer->used - start;
}

bool CSocketConnection::Close()
{
    if (m_socket == INVALID_SOCKET)
        return true;
    // An attached socket is only forgotten, because its owner still has to close it.
    if (!m_attached) {
        shutdown(m_socket, SD_BOTH);  // a peer that already went is no failure
        if (closesocket(m_socket) != 0)
            return false;
    }
    m_socket = INVALID_SOCKET;
    m_attached = false;
    m_host.Empty();
    return true;
}

CString SocketLogFileName(const char* base)
{
    std::string name = base ? base : "";
    for (char& c : name)
        if (c == '.' || c == ' ' || c == '\\' || c == '/')
            c = '_';
    name += ".log";
    return CString(name.c_str());
}

bool ConnectTcpSocket(CSocketConnection* connection, const char* address, int32_t defaultPort, bool log,
                      const char* logName)
{
    if (!connection || !address)
        return false;
    std::string host = address;
    int32_t port = defaultPort;
    // "host:8080" with default port 80 gives host "host" and port 8080. The number is read before
    // resize cuts it off.
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        port = static_cast<int32_t>(std::atol(host.c_str() + colon + 1));
        host.resize(colon);
    }
    // Set before connecting, so that a failed attempt is logged too.
    if (log)
        connection->SetLogFile(SocketLogFileName(logName && !IsBlankText(logName) ? logName : host.c_str()));
    return connection->Connect(host.c_str(), port, kSocketConnectTimeoutMs);
}

bool AttachTcpSocket(CSocketConnection* connection, SOCKET socket, bool log)
{
    if (!connection)
        return false;
    // The number tells apart the logs of sockets that are open at the same time; a later socket
    // with the same number shares the name.
    if (log)
        connection->SetLogFile(CString("socket_") + IntToString(socket) + ".log");
    return connection->Attach(socket);
}
