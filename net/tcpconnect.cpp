/*
 * Resolves a host and tries its addresses one after another until a TCP connection stands. Each
 * attempt gets its own socket, made non-blocking so that the wait can be limited, and a full
 * timeoutMs; three silent addresses at 5000 ms can therefore take about 15 seconds. A failed
 * attempt closes its socket and leaves its errno, and the last one is reported if none succeeds.
 */
#include "net/tcpconnect.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/fdwait.h"

namespace {

void SetPort(sockaddr* address, int port)
{
    const uint16_t network = htons(static_cast<uint16_t>(port));
    if (address->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = network;
    else
        reinterpret_cast<sockaddr_in*>(address)->sin_port = network;
}

// Connects one socket to one address within the time-out: 0, or the errno.
int ConnectOne(SOCKET s, const sockaddr* address, socklen_t length, int64_t timeoutMs)
{
    if (connect(s, address, length) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    const int events = WaitForDescriptor(s, POLLOUT, timeoutMs);
    if (events == 0)
        return ETIMEDOUT;
    if (events < 0)
        return errno;
    int error = 0;
    socklen_t size = sizeof error;
    // Writable only means the attempt has ended, also by a refusal such as ECONNREFUSED; SO_ERROR
    // holds its real outcome, 0 when connected.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

}  // namespace

SOCKET TcpConnect(const char* host, int port, const TcpConnectOptions& options, TcpConnectFailure* failure,
                  sockaddr_storage* peer)
{
    TcpConnectFailure ignored;
    TcpConnectFailure& why = failure ? *failure : ignored;
    why = TcpConnectFailure{};
    addrinfo hints{};
    hints.ai_family = options.ipv6 ? AF_UNSPEC : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(host ? host : "", nullptr, &hints, &found);
    if (resolved != 0 || !found) {
        why.resolveError = resolved != 0 ? resolved : EAI_NONAME;
        if (found)
            freeaddrinfo(found);
        WSASetLastError(WSAHOST_NOT_FOUND);
        return INVALID_SOCKET;
    }
    SOCKET connected = INVALID_SOCKET;
    int lastError = 0;
    for (addrinfo* a = found; a && connected == INVALID_SOCKET; a = a->ai_next) {
        const SOCKET s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s == INVALID_SOCKET) {
            lastError = errno;
            continue;
        }
        // The resolver was given no service, so its addresses carry no port until this fills it
        // in.
        SetPort(a->ai_addr, port);
        const int flags = fcntl(s, F_GETFL, 0);
        fcntl(s, F_SETFL, flags | O_NONBLOCK);
        const int error = ConnectOne(s, a->ai_addr, a->ai_addrlen, options.timeoutMs);
        if (error != 0) {
            lastError = error;
            closesocket(s);
            continue;
        }
        if (!options.nonBlocking)
            fcntl(s, F_SETFL, flags & ~O_NONBLOCK);
        if (options.noDelay) {
            int one = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        if (peer) {
            // An IPv4 address fills only the start of the storage; clearing it first leaves no old
            // bytes behind.
            std::memset(peer, 0, sizeof *peer);
            std::memcpy(peer, a->ai_addr, a->ai_addrlen);
        }
        connected = s;
    }
    freeaddrinfo(found);
    if (connected == INVALID_SOCKET) {
        why.systemError = lastError;
        // Set after the clean-up calls, which may change errno themselves, so the caller reads the
        // reason of the last attempt.
        errno = lastError;
    }
    return connected;
}
