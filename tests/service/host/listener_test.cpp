// The shared listener: a stop is seen within a poll step, connections beyond
// the thread limit wait in the backlog, and a stop joins running
// connections after shutting their sockets down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../service_process.h"
#include "service/host/listener.h"

namespace {

using Clock = std::chrono::steady_clock;

in_addr Loopback()
{
    in_addr a{};
    a.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

SOCKET ConnectTo(int port)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Reads one byte with a limit; -1 when nothing came.
int ReadByte(SOCKET s, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    unsigned char b = 0;
    return recv(s, &b, 1, 0) == 1 ? b : -1;
}

TEST(ConnectionListener, StopIsSeenWithinAPollStep)
{
    CConnectionListener listener;
    ASSERT_EQ(listener.Open(Loopback(), 0), 0);
    std::atomic<bool> stop{false};
    std::thread serve([&] { listener.Serve([&] { return stop.load(); }, [](SOCKET, const std::string&) {}, nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto asked = Clock::now();
    stop = true;
    serve.join();
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_FALSE(listener.IsOpen());
}

TEST(ConnectionListener, ClientsBeyondTheLimitWaitAndAStopEndsTheRunningOnes)
{
    CConnectionListener listener;
    ASSERT_EQ(listener.Open(Loopback(), 0), 0);
    const int port = listener.GetBoundPort();
    listener.m_maxThreads = 2;
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::atomic<int> cancelled{0};
    listener.m_cancelConnections = [&] { ++cancelled; };
    // Each connection says its number and then waits for its peer to
    // close (or for the stop's shutdown).
    auto handler = [&](SOCKET s, const std::string& peer) {
        EXPECT_EQ(peer, "127.0.0.1");
        const char n = static_cast<char>('0' + ++started);
        send(s, &n, 1, MSG_NOSIGNAL);
        char b;
        while (recv(s, &b, 1, 0) > 0) {
        }
    };
    std::thread serve([&] { listener.Serve([&] { return stop.load(); }, handler, nullptr); });
    SOCKET a = ConnectTo(port), b = ConnectTo(port), c = ConnectTo(port);
    ASSERT_NE(c, INVALID_SOCKET);  // the backlog takes it
    // The first two are served, in either order.
    EXPECT_EQ(ReadByte(a, 2000) + ReadByte(b, 2000), '1' + '2');
    EXPECT_EQ(ReadByte(c, 300), -1);  // waiting: two threads run
    EXPECT_EQ(listener.GetActiveCount(), 2);
    close(a);                           // one ends ...
    EXPECT_EQ(ReadByte(c, 2000), '3');  // ... and the waiting client is served
    const auto asked = Clock::now();
    stop = true;
    serve.join();  // b and c are still connected: the stop shuts them down
    EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1000));
    EXPECT_EQ(cancelled.load(), 1);
    EXPECT_EQ(listener.GetActiveCount(), 0);
    close(b);
    close(c);
}

TEST(ConnectionListener, APortInUseGivesTheSocketError)
{
    CConnectionListener first, second;
    ASSERT_EQ(first.Open(Loopback(), 0), 0);
    EXPECT_EQ(second.Open(Loopback(), first.GetBoundPort()), WSAEADDRINUSE);
    EXPECT_FALSE(second.IsOpen());
}

TEST(ConnectionListener, ClientsOutsideTheAllowListAreClosedUnreadAndCounted)
{
    CConnectionListener listener;
    ASSERT_EQ(listener.Open(Loopback(), 0), 0);
    const int port = listener.GetBoundPort();
    ASSERT_TRUE(listener.m_allowedClients.Parse("127.0.0.1/32"));
    std::atomic<bool> stop{false};
    std::atomic<int> served{0};
    std::vector<std::string> refused;
    listener.m_refused = [&](const SOCKADDR_IN& peer) { refused.push_back(DottedAddress(peer.sin_addr)); };
    auto handler = [&](SOCKET s, const std::string&) {
        ++served;
        send(s, "!", 1, MSG_NOSIGNAL);
    };
    std::thread serve([&] { listener.Serve([&] { return stop.load(); }, handler, nullptr); });
    servicetest::Client outsider(port, "127.0.0.1", "127.0.0.2");
    ASSERT_TRUE(outsider.Connected());
    outsider.Send("hello");
    EXPECT_EQ(outsider.Receive(1), "") << "closed without a byte";
    servicetest::Client insider(port, "127.0.0.1", "127.0.0.1");
    EXPECT_EQ(insider.Receive(1), "!");
    stop = true;
    serve.join();
    EXPECT_EQ(served.load(), 1);
    EXPECT_EQ(listener.GetRefusedCount(), 1);
    EXPECT_EQ(refused, (std::vector<std::string>{"127.0.0.2"}));
}

}  // namespace
