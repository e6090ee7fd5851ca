// The one TCP connect of the system's clients (the data-management session,
// the debugger link, script socket connections, the node exchange and the
// mail clients): resolves the host, tries its addresses in turn and answers
// a connected stream socket that is closed on exec.
#pragma once

#include <cstdint>

#include "platform/kernel/winsock.h"

struct TcpConnectOptions {
    // IPv6 addresses too (the host's addresses of either family, in the
    // resolver's order); otherwise IPv4 only.
    bool ipv6 = false;
    // The longest wait for each address in milliseconds; negative: as long
    // as the system keeps trying.
    int64_t timeoutMs = -1;
    // The socket is left non-blocking for a caller that waits with poll;
    // otherwise it is blocking again.
    bool nonBlocking = false;
    // Small packets go out at once (TCP_NODELAY).
    bool noDelay = false;
};

struct TcpConnectFailure {
    int resolveError = 0;  // getaddrinfo's code when the host was not found, else 0
    int systemError = 0;   // errno of the last failure (ETIMEDOUT after a time-out)
};

// A connected socket, or INVALID_SOCKET; then WSAGetLastError() answers the
// reason as a Winsock code (WSAHOST_NOT_FOUND for a host not found) and
// *failure, when given, the details. *peer, when given, receives the
// address connected to. The port is taken modulo 65536, as the resolver
// takes a numeric service.
SOCKET TcpConnect(const char* host, int port, const TcpConnectOptions& options, TcpConnectFailure* failure = nullptr,
                  sockaddr_storage* peer = nullptr);
