// The one TCP connect: a connected socket is closed on exec, blocking or not
// and with or without TCP_NODELAY as asked; IPv6 hosts only when asked;
// failures say why (Winsock code and errno) and leave no descriptor behind.
#include <fcntl.h>
#include <netinet/tcp.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "net/tcpconnect.h"

namespace {

// A listening socket on the loopback address of a family, on a free port.
struct Listener {
    // The port in the zeroed address stays 0, so the kernel picks a free one at bind. The
    // destructor closes the socket, which makes the end of a Listener's scope the moment its port
    // stops accepting.
    explicit Listener(int family, int backlog = 8)
    {
        fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length;
        if (family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&address);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&address);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(fd, backlog), 0);
        // Overwrites the address with the one really bound; only after this call does it hold the
        // chosen port, in network byte order.
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                  : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~Listener() { close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int fd = -1;
    int port = 0;
};

// Reading the directory opens a descriptor that is itself listed, so the result is one too high.
// Each call has the same surplus, so compare two counts and don't use one alone.
int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST(TcpConnect, TheSocketIsClosedOnExecAndBlocksAndDelaysAsAsked)
{
    Listener listener(AF_INET);
    struct Case {
        bool nonBlocking, noDelay;
    };
    // All four combinations run, so an option that leaks into the other shows up as a failure in
    // the mixed cases.
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.nonBlocking ? "non-blocking" : "blocking") + (c.noDelay ? ", no delay" : ""));
        TcpConnectOptions options;
        options.nonBlocking = c.nonBlocking;
        options.noDelay = c.noDelay;
        options.timeoutMs = c.nonBlocking ? 2000 : -1;
        sockaddr_storage peer{};
        const SOCKET s = TcpConnect("127.0.0.1", listener.port, options, nullptr, &peer);
        ASSERT_NE(s, INVALID_SOCKET);
        EXPECT_NE(fcntl(s, F_GETFD) & FD_CLOEXEC, 0);
        // Both sides are bools, so this fails in either direction: a blocking socket left with
        // O_NONBLOCK set is as wrong as a non-blocking one without it.
        EXPECT_EQ((fcntl(s, F_GETFL) & O_NONBLOCK) != 0, c.nonBlocking);
        int delay = 0;
        socklen_t length = sizeof delay;
        getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &delay, &length);
        EXPECT_EQ(delay != 0, c.noDelay);
        // The family is settled before the cast below, since the storage may be read as
        // sockaddr_in only when it holds an IPv4 address.
        ASSERT_EQ(peer.ss_family, AF_INET);
        const auto* address = reinterpret_cast<const sockaddr_in*>(&peer);
        EXPECT_EQ(ntohs(address->sin_port), listener.port);
        EXPECT_EQ(ntohl(address->sin_addr.s_addr), INADDR_LOOPBACK);
        // The kernel completes the handshake from the listen queue, which is why TcpConnect can
        // return on this same thread before accept is called. Taking the connection out here
        // leaves the queue empty for the next case.
        const int accepted = accept(listener.fd, nullptr, nullptr);
        EXPECT_GE(accepted, 0);
        close(accepted);
        closesocket(s);
    }
}

TEST(TcpConnect, IPv6HostsOnlyWhenAsked)
{
    Listener listener(AF_INET6);
    TcpConnectOptions options;
    options.ipv6 = true;
    sockaddr_storage peer{};
    const SOCKET s = TcpConnect("::1", listener.port, options, nullptr, &peer);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(peer.ss_family, AF_INET6);
    EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port), listener.port);
    closesocket(s);

    TcpConnectFailure failure;
    // The listener is still up on ::1, so a failure here can come only from the default options.
    // It has to be reported as a host that does not resolve, not as a refused connect.
    EXPECT_EQ(TcpConnect("::1", listener.port, TcpConnectOptions{}, &failure), INVALID_SOCKET);
    EXPECT_NE(failure.resolveError, 0);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST(TcpConnect, FailuresSayWhyAndLeaveNoDescriptor)
{
    // Taken before the first socket of the test, as the baseline for the count at the end.
    const int before = OpenDescriptors();
    int port;
    {
        // Lives only for this block: once it is closed, the port number is one that nobody listens
        // on, and a connect to it is refused.
        Listener gone(AF_INET);
        port = gone.port;
    }
    TcpConnectFailure failure;
    // Asking for IPv6 must not change the outcome for an IPv4 address: the same refusal and the
    // same codes are expected both times.
    for (bool ipv6 : {false, true}) {
        TcpConnectOptions options;
        options.ipv6 = ipv6;
        EXPECT_EQ(TcpConnect("127.0.0.1", port, options, &failure), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
        EXPECT_EQ(failure.systemError, ECONNREFUSED);
        EXPECT_EQ(failure.resolveError, 0);
    }

    // The .invalid domain is reserved and never resolves. The failure struct still holds
    // ECONNREFUSED from the loop above, so the zero systemError expected below also shows that a
    // new attempt clears the old code.
    EXPECT_EQ(TcpConnect("no-such-host.invalid", 80, TcpConnectOptions{}, &failure), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_NE(failure.resolveError, 0);
    EXPECT_EQ(failure.systemError, 0);

    // A listener whose queue is full never completes a connect: the time-out,
    // for each address in turn.
    Listener full(AF_INET, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(full.port));
    int fillers[4];
    // Linux lets a connection into the queue even with a backlog of 0, so several connects are
    // needed to fill it. They are non-blocking because those that find no room would otherwise
    // hang the test, and their results don't matter.
    for (int& f : fillers) {
        f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    TcpConnectOptions options;
    options.timeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TcpConnect("127.0.0.1", full.port, options, &failure), INVALID_SOCKET);
    // Ten times the 300 ms asked for: loose enough for a busy machine, yet far below the kernel's
    // own connect time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    EXPECT_EQ(failure.systemError, ETIMEDOUT);
    // The fillers must be closed before the count below, or they would look like descriptors left
    // behind.
    for (int f : fillers)
        close(f);
    EXPECT_EQ(OpenDescriptors(), before + 1);  // the full listener's own
}

}  // namespace
