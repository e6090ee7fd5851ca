/*
 * Moves exact byte counts over a stream socket, where one send or recv may handle only part of
 * them. Receiving alternates a bounded poll with recv, so keepGoing is asked again after each
 * slice.
 */
#include "net/streamio.h"

#include <poll.h>

#include <cerrno>

int WaitSocketReadable(SOCKET s, DWORD ms)
{
    pollfd p{s, POLLIN, 0};
    const int rc = poll(&p, 1, static_cast<int>(ms));
    // An interrupting signal counts as a time-out, so ReceiveAllBytes simply asks keepGoing and
    // waits again.
    if (rc < 0)
        return errno == EINTR ? 0 : -1;
    return rc > 0 ? 1 : 0;
}

int SendAllBytes(SOCKET s, const uint8_t* bytes, int32_t n)
{
    int32_t sent = 0;
    while (sent < n) {
        // Without MSG_NOSIGNAL, sending after the peer closed would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t rc = send(s, bytes + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return WSAGetLastError();
        }
        sent += static_cast<int32_t>(rc);
    }
    return 0;
}

bool ReceiveAllBytes(SOCKET s, uint8_t* buffer, int32_t n, DWORD sliceMs, const std::function<bool()>& keepGoing)
{
    int32_t got = 0;
    while (got < n) {
        if (!keepGoing())
            return false;
        const int ready = WaitSocketReadable(s, sliceMs);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        const ssize_t rc = recv(s, buffer + got, static_cast<size_t>(n - got), 0);
        if (rc == 0)
            return false;
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<int32_t>(rc);
    }
    return true;
}
