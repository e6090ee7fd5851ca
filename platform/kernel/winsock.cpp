/*
 * Puts Winsock start-up, clean-up and last-error behaviour on top of BSD sockets and errno. A
 * failing socket call leaves its reason in errno, and WSAGetLastError turns that into a WSAE code
 * when asked, unless a code set by hand still holds. The hand-set code belongs to one thread,
 * while the start-up count is shared by the process and touched by WSAStartup and WSACleanup
 * alone. A successful call need not reset errno, so the last error has a meaning only right after
 * a failure.
 */
#include "platform/kernel/winsock.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace {

// Start-ups not yet matched by a clean-up. It is atomic because threads may start up and clean up
// at the same time, and it never drops below zero.
std::atomic<int> g_startups{0};

// The code set by WSASetLastError and the errno it was set against: it
// stays the answer until some call changes errno.
thread_local int t_explicitError = 0;
// Stays 0, because WSASetLastError clears errno before noting it; a non-zero errno seen later
// therefore ends the explicit code.
thread_local int t_errnoAtSet = 0;

struct ErrnoMap {
    int errnoValue;
    int wsa;
};

// Searched from the top by WSAGetLastError. Some errno values share a code: EPERM joins EACCES,
// ENFILE joins EMFILE and ENOMEM joins ENOBUFS. EPIPE becomes WSAECONNRESET, since that is the
// errno of a write to a closed connection once SIGPIPE is ignored.
constexpr ErrnoMap kErrnoMap[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

struct ErrorText {
    int code;
    const char* text;
};

// WSANOTINITIALISED and the name-lookup codes at the end have no row in kErrnoMap, so
// WSAGetLastError can return them only after WSASetLastError.
constexpr ErrorText kTexts[] = {
    {WSAEINTR, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {WSAEBADF, "The file handle supplied is not valid."},
    {WSAEACCES, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {WSAEFAULT, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {WSAEINVAL, "An invalid argument was supplied."},
    {WSAEMFILE, "Too many open sockets."},
    {WSAEWOULDBLOCK, "A non-blocking socket operation could not be completed immediately."},
    {WSAEINPROGRESS, "A blocking operation is currently executing."},
    {WSAEALREADY, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {WSAENOTSOCK, "An operation was attempted on something that is not a socket."},
    {WSAEMSGSIZE, "A message sent on a datagram socket was larger than the internal message buffer or some other "
                  "network limit, or the buffer used to receive a datagram into was smaller than the datagram "
                  "itself."},
    {WSAEADDRINUSE, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {WSAEADDRNOTAVAIL, "The requested address is not valid in its context."},
    {WSAENETDOWN, "A socket operation encountered a dead network."},
    {WSAENETUNREACH, "A socket operation was attempted to an unreachable network."},
    {WSAENETRESET, "The connection has been broken due to keep-alive activity detecting a failure while the "
                   "operation was in progress."},
    {WSAECONNABORTED, "An established connection was aborted by the software in your host machine."},
    {WSAECONNRESET, "An existing connection was forcibly closed by the remote host."},
    {WSAENOBUFS, "An operation on a socket could not be performed because the system lacked sufficient buffer "
                 "space or because a queue was full."},
    {WSAEISCONN, "A connect request was made on an already connected socket."},
    {WSAENOTCONN, "A request to send or receive data was disallowed because the socket is not connected and (when "
                  "sending on a datagram socket using a sendto call) no address was supplied."},
    {WSAESHUTDOWN, "A request to send or receive data was disallowed because the socket had already been shut down "
                   "in that direction with a previous shutdown call."},
    {WSAETIMEDOUT, "A connection attempt failed because the connected party did not properly respond after a "
                   "period of time, or established connection failed because connected host has failed to respond."},
    {WSAECONNREFUSED, "No connection could be made because the target machine actively refused it."},
    {WSAEHOSTDOWN, "A socket operation failed because the destination host was down."},
    {WSAEHOSTUNREACH, "A socket operation was attempted to an unreachable host."},
    {WSANOTINITIALISED, "Either the application has not called WSAStartup, or WSAStartup failed."},
    {WSAHOST_NOT_FOUND, "No such host is known."},
    {WSATRY_AGAIN, "This is usually a temporary error during hostname resolution and means that the local server "
                   "did not receive a response from an authoritative server."},
    {WSANO_RECOVERY, "A non-recoverable error occurred during a database lookup."},
    {WSANO_DATA, "The requested name is valid, but no data of the requested type was found."},
};

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    static std::once_flag sigpipe;
    // Signal dispositions belong to the whole process, so one thread sets this once, however many
    // start-ups follow.
    std::call_once(sigpipe, [] {
        // A write to a closed connection must come back as an error.
        struct sigaction current {};
        // The null new action makes this a pure query. Only the default disposition, which would
        // end the process, is replaced; a handler the program installed itself stays.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
    ++g_startups;
    if (data) {
        // Zeroing first leaves the socket limits at 0 and the vendor pointer null.
        std::memset(data, 0, sizeof *data);
        data->wVersion = versionRequested;
        data->wHighVersion = MAKEWORD(2, 2);
        std::strcpy(data->szDescription, "BSD sockets");
        std::strcpy(data->szSystemStatus, "Running");
    }
    return 0;
}

int WSACleanup()
{
    int n = g_startups.load();
    // A failed exchange reloads n, so the loop retries with the current count and stops at zero.
    // With a count of 1 and two threads cleaning up, one swaps 1 for 0; the other reloads 0 and
    // reports WSANOTINITIALISED. On success n keeps the old, positive count.
    while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0) {
        WSASetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    return 0;
}

void WSASetLastError(int error)
{
    t_explicitError = error;
    // Cleared rather than remembered as it stands: if an old ECONNRESET were left here, a second
    // ECONNRESET could not be told from it.
    errno = 0;
    t_errnoAtSet = 0;
}

int WSAGetLastError()
{
    const int e = errno;
    // After WSASetLastError(10093) errno is 0 and the answer is 10093. If recv then fails with
    // ECONNRESET, the values differ and the answer becomes 10054.
    if (t_explicitError && e == t_errnoAtSet)
        return t_explicitError;
    // Forgotten for good, so that errno going back to 0 later does not revive an outdated code.
    t_explicitError = 0;
    if (e == 0)
        return 0;
    for (const ErrnoMap& m : kErrnoMap) {
        if (m.errnoValue == e)
            return m.wsa;
    }
    return WSAEINVAL;
}

int closesocket(SOCKET s)
{
    // On failure close leaves errno set, which is where WSAGetLastError finds the reason.
    return close(s) == 0 ? 0 : SOCKET_ERROR;
}

const char* WsaErrorText(int error)
{
    for (const ErrorText& t : kTexts) {
        if (t.code == error)
            return t.text;
    }
    return "";
}
