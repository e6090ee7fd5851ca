/*
 * Runs a TCP connection whose blocking points can be timed out or interrupted. Connect creates a
 * non-blocking socket; Write and Read try the system call first and turn to Wait only when it
 * would block. Wait sleeps in short slices and looks at the abort flag between them. A time-out
 * covers one wait, not a whole transfer, so a long Write that keeps progressing may last longer
 * than timeoutMs.
 */
#include "exchange/mailsocket.h"

#include "net/tcpconnect.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// How long one poll waits before the abort flag is looked at again.
constexpr int kAbortCheckMs = 100;

constexpr const char kAbortedText[] = "Операция прервана: задание остановлено.";

}  // namespace

int CMailSocket::Wait(short events, int timeoutMs) const
{
    pollfd p{m_socket, events, 0};
    int left = timeoutMs;
    for (;;) {
        if (Aborted())
            return -2;
        // A time-out of 250 ms is spent as 100, 100 and 50. A negative one waits without limit but
        // still wakes to check the flag.
        const int step = left < 0 ? kAbortCheckMs : std::min(left, kAbortCheckMs);
        const int rc = poll(&p, 1, step);
        if (rc < 0 && errno == EINTR)
            continue;
        // Error and hang-up events also count as ready; the send or recv that follows then reports
        // the actual cause.
        if (rc != 0)
            return rc < 0 ? -1 : 1;
        if (left >= 0) {
            left -= step;
            if (left <= 0)
                return 0;
        }
    }
}

CString SystemErrorReason(int error)
{
    char buffer[256] = {};
    // This strerror_r returns the text's address, which need not be buffer, so the returned
    // pointer must be used.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    CString reason;
    reason.Format("Код ошибки: %d '%s'", error, text ? text : "");
    return reason;
}

CMailSocket::~CMailSocket()
{
    Close();
}

bool CMailSocket::Connect(const char* host, int port, int timeoutMs, CString& error, bool* resolveFailed)
{
    if (resolveFailed)
        *resolveFailed = false;
    // An open socket is refused here, since connecting again would overwrite its handle without
    // closing it.
    if (IsOpen() || !host || !*host) {
        error = "Ошибка соединения с почтовым сервером.";
        return false;
    }
    TcpConnectOptions options;
    options.ipv6 = true;
    options.timeoutMs = timeoutMs;
    // Write and Read depend on this: a blocking socket would sleep inside send or recv, where
    // neither time-out nor abort flag is seen.
    options.nonBlocking = true;
    TcpConnectFailure failure;
    m_socket = TcpConnect(host, port, options, &failure);
    if (m_socket != INVALID_SOCKET)
        return true;
    if (failure.resolveError != 0) {
        if (resolveFailed)
            *resolveFailed = true;
        error.Format("Ошибка определения адреса хоста: %s %d '%s'", host, failure.resolveError,
                     gai_strerror(failure.resolveError));
        return false;
    }
    error = CString("Ошибка соединения с почтовым сервером. ") + SystemErrorReason(failure.systemError);
    return false;
}

bool CMailSocket::Write(const char* data, int n, int timeoutMs, CString& error)
{
    while (n > 0) {
        // Checked before each send, so a transfer that never has to wait stops as well. After a
        // failure part of the data may already have been sent.
        if (Aborted()) {
            error = kAbortedText;
            return false;
        }
        if (!IsOpen()) {
            error = "Ошибка записи данных. " + SystemErrorReason(ENOTCONN);
            return false;
        }
        // MSG_NOSIGNAL turns a write to a connection closed by the peer into an EPIPE error
        // instead of a signal that could end the process.
        const ssize_t sent = send(m_socket, data, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            n -= static_cast<int>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int ready = Wait(POLLOUT, timeoutMs);
            if (ready == 1)
                continue;
            error = ready == -2  ? CString(kAbortedText)
                    : ready == 0 ? CString("Истекло время ожидания ответа сервера.")
                                 : "Ошибка записи данных. " + SystemErrorReason(errno);
            return false;
        }
        // A send that returns 0 sets no errno, so EPIPE stands in for it.
        error = "Ошибка записи данных. " + SystemErrorReason(sent < 0 ? errno : EPIPE);
        return false;
    }
    return true;
}

int CMailSocket::Read(char* buffer, int size, int timeoutMs, int* error)
{
    if (!IsOpen()) {
        *error = ENOTCONN;
        return kFailed;
    }
    for (;;) {
        if (Aborted()) {
            *error = ECANCELED;
            return kFailed;
        }
        // Bytes that have already arrived are returned without polling. size must be above 0,
        // because recv with no room returns 0, which would read as kClosed.
        const ssize_t got = recv(m_socket, buffer, static_cast<size_t>(size), 0);
        if (got > 0)
            return static_cast<int>(got);
        if (got == 0)
            return kClosed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = errno;
            return kFailed;
        }
        const int ready = Wait(POLLIN, timeoutMs);
        if (ready == 0)
            return kTimedOut;
        if (ready < 0) {
            *error = ready == -2 ? ECANCELED : errno;
            return kFailed;
        }
    }
}

bool CMailSocket::Close()
{
    if (!IsOpen())
        return false;
    bool ok = shutdown(m_socket, SHUT_RDWR) == 0;
    // close stands before "&& ok" so that it runs even when shutdown has failed.
    ok = ::close(m_socket) == 0 && ok;
    m_socket = INVALID_SOCKET;
    return ok;
}
