// TCP socket connections against a Python peer on loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "net/socketconnection.h"
#include "net_helpers.h"

namespace {

using nettest::StartServer;
using testsupport::CTestServer;

using nettest::Text;

// The bytes a receive buffer holds from offset from on.
std::string ReceivedText(const CReceiveBuffer& b, int32_t from = 0)
{
    // `from` must not exceed `used`, as the difference is cast to an unsigned size. The explicit
    // length keeps zero bytes in the text.
    return std::string(reinterpret_cast<const char*>(b.data) + from, static_cast<size_t>(b.used - from));
}

// Runs the body with the current folder set to a new temporary folder.
template <class Body>
void InTempFolder(Body body)
{
    // The folder belongs to the whole process, so the old one is saved and restored. A failed
    // ASSERT inside the body leaves only the body, and the return to the old folder still takes
    // place.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    const std::string dir = testsupport::TempDir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    body(dir);
    ASSERT_EQ(chdir(old), 0);
}

TEST(SocketLogNames, StayInTheCurrentFolder)
{
    // Dots, slashes, backslashes and blanks each become one underscore, so no name can point to
    // another folder: "../../" turns into six of them. A colon stays as it is.
    const struct {
        const char* base;
        const char* name;
    } cases[] = {
        {"10.0.0.5", "10_0_0_5.log"},
        {"c:\\logs\\dev.txt", "c:_logs_dev_txt.log"},
        {"../../etc/passwd", "______etc_passwd.log"},
        {"my host", "my_host.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(SocketLogFileName(c.base)), c.name) << c.base;
}

TEST(SocketConnection, LinesAreReadUpToTheTerminatorAndNoFurther)
{
    CTestServer peer;
    StartServer(peer, "tcp_peer.py", {"--echo"});
    // The log gets a relative name, so the test runs in a folder of its own and finds the file
    // there.
    InTempFolder([&](const std::string& dir) {
        CSocketConnection c;
        ASSERT_TRUE(ConnectTcpSocket(&c, ("127.0.0.1:" + std::to_string(peer.Port())).c_str(), 1, true, nullptr))
            << Text(c.GetErrorText());
        EXPECT_EQ(Text(c.GetLogFile()), "127_0_0_1.log");
        // Both lines go out in one write, so the second may already be waiting when the first is
        // read. The first read must stop after 12 bytes and leave the other 8 for the next buffer.
        const std::string sent = "first line\r\nsecond\r\n";
        ASSERT_TRUE(c.Write(sent.data(), static_cast<int32_t>(sent.size())));
        CReceiveBuffer one;
        EXPECT_EQ(c.ReadUntil(&one, "\r\n", 2, 2000), 12);
        EXPECT_EQ(ReceivedText(one), "first line\r\n");
        CReceiveBuffer two;
        EXPECT_EQ(c.ReadUntil(&two, "\r\n", 2, 2000), 8);
        EXPECT_EQ(ReceivedText(two), "second\r\n");
        // Without a terminator there is nothing to wait for, and the call returns 0.
        EXPECT_EQ(c.ReadUntil(&two, nullptr, 0, 10), 0);
        ASSERT_TRUE(c.Close());
        // Sent and received bytes go to the log as they are.
        EXPECT_EQ(testsupport::ReadFileBytes(dir + "/127_0_0_1.log"), sent + sent);
    });
}

TEST(SocketConnection, ReadReturnsWhatArrivedWhenThePeerFallsSilent)
{
    // 40 bytes are sent but 100 are asked for below, so Read can finish only by its 300 ms wait,
    // and that still counts as success. The lower bound of 250 allows for timer tolerance.
    const std::string forty(40, 'z');
    std::string hex;
    for (size_t i = 0; i < forty.size(); ++i)
        hex += "7a";
    CTestServer peer;
    StartServer(peer, "tcp_peer.py", {"--send", hex});
    CSocketConnection c;
    ASSERT_TRUE(c.Connect("127.0.0.1", peer.Port(), 2000));
    CReceiveBuffer buffer;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.Read(&buffer, 100, 300));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(ReceivedText(buffer), forty);

    // A peer that closes: what came, then an empty read that is no failure.
    CTestServer closing;
    StartServer(closing, "tcp_peer.py", {"--send", "0102", "--close"});
    CSocketConnection d;
    ASSERT_TRUE(d.Connect("127.0.0.1", closing.Port(), 2000));
    CReceiveBuffer b;
    // The close ends the wait early: 2 of the 10 bytes asked for are returned as a success.
    ASSERT_TRUE(d.Read(&b, 10, 5000));
    EXPECT_EQ(ReceivedText(b), std::string("\x01\x02", 2));
}

TEST(SocketConnection, ConnectFailuresCarryTheSystemText)
{
    // A port nobody listens on: refused at once.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port, and getsockname reads which one. The socket stays
    // bound but does not listen yet, so no other program can take the port and a connect to it is
    // refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    CSocketConnection refused;
    EXPECT_FALSE(refused.Connect("127.0.0.1", port, 2000));
    // The code in the text follows the Winsock numbering, 10061 for a refused connection, and not
    // the errno value of the platform.
    EXPECT_EQ(Text(refused.GetErrorText()).rfind("Ошибка при установке соединения.Код ошибки: 10061 '", 0), 0u)
        << Text(refused.GetErrorText());

    // A listener whose queue is full never completes a connect: the time-out.
    ASSERT_EQ(listen(listener, 0), 0);
    // These connects fill the queue of the listener. They are non-blocking, so the ones that
    // cannot complete do not hold up the test, and they stay open until the timed connect is over.
    int fillers[4];
    for (int& f : fillers) {
        f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    CSocketConnection waiting;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiting.Connect("127.0.0.1", port, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Text(waiting.GetErrorText()).rfind("Ошибка при установке соединения.Код ошибки: 10060 '", 0), 0u)
        << Text(waiting.GetErrorText());
    for (int f : fillers)
        close(f);
    close(listener);

    CSocketConnection unknown;
    // The ending .invalid is reserved and never resolves, so the failure comes from the name
    // lookup and not from a connect.
    EXPECT_FALSE(unknown.Connect("no-such-host.invalid", 80, 300));
    EXPECT_EQ(Text(unknown.GetErrorText()).rfind("Ошибка при установке соединения.Код ошибки: 11001 '", 0), 0u);
}

TEST(SocketConnection, AnAdoptedSocketIsNeverClosedHere)
{
    // A socket pair gives two connected ends without a listener; the far end shows what the object
    // has written.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    {
        // The inner block makes the destructor run before the descriptor is checked, so both Close
        // and destruction are covered.
        CSocketConnection c;
        EXPECT_FALSE(c.Attach(0));
        EXPECT_FALSE(c.Attach(INVALID_SOCKET));
        ASSERT_TRUE(AttachTcpSocket(&c, pair[0], true));
        EXPECT_EQ(Text(c.GetLogFile()), "socket_" + std::to_string(pair[0]) + ".log");
        c.SetLogFile("");
        EXPECT_FALSE(c.Attach(pair[1]));  // one socket per object
        ASSERT_TRUE(c.Write("ping", 4));
        ASSERT_TRUE(c.Close());
        // Close succeeds on an adopted socket but does not let go of it: the object still counts
        // as valid.
        EXPECT_TRUE(c.IsValid());
    }
    // fcntl returns -1 for a closed descriptor, so any other value means the socket is still open.
    EXPECT_NE(fcntl(pair[0], F_GETFD), -1);
    char got[4];
    ASSERT_EQ(read(pair[1], got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "ping");
    // A descriptor that is no socket is refused.
    const int file = open("/dev/null", O_RDONLY);
    CSocketConnection other;
    EXPECT_FALSE(other.Attach(file));
    close(file);
    // The test created both ends and so has to close them itself.
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
