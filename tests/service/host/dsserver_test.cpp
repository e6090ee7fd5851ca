// The script-driven port servers against PostgreSQL and real clients: curl
// on two ports at once, nc on a port without a profile, a script that does
// not compile, a peer that leaves at once, a port in use and a stop while a
// script waits for its client.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "../service_process.h"
#include "host_test_util.h"
#include "service/host/dsserver.h"

namespace {

using hosttest::Output;
using hosttest::Query;
using hosttest::Value;
using hosttest::WaitFor;

// An HTTP answer written by a port's script: it adopts the socket, reads
// the request up to its blank line and answers with the body.
std::string HttpScript(const std::string& body)
{
    // The body is pasted into a script literal in apostrophes, so it must not hold one itself. The
    // answer has no Content-Length: as HTTP/1.0 the body ends when the script closes the socket,
    // which is what lets curl return. A body of "port one" arrives as "port one ", followed by the
    // path in __LOGFILE.
    return "s = SOCKETCONNECT(__SOCKET); r = SOCKETRECIEVE(s, CHR(13) + CHR(10) + CHR(13) + CHR(10), 'S'); "
           "SOCKETSEND(s, 'HTTP/1.0 200 OK' + CHR(13) + CHR(10) + 'Content-Type: text/plain' + CHR(13) + CHR(10) + "
           "CHR(13) + CHR(10) + '" +
           body + " ' + __LOGFILE); SOCKETCLOSE(s)";
}

class PortServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests here wait for exact row counts in errorlog, so rows left by an earlier test would
        // break them.
        Query("DELETE FROM speceqprofiles; DELETE FROM spreqprofiles; DELETE FROM errorlog");
        m_log = testsupport::TempDir() + "/ports.log";
    }

    // Stores a port's script as two rows that share the code: type and port in one, the text in
    // the other. The script is full of apostrophes, so each is doubled for the SQL literal: 'S'
    // goes in as ''S''. Code and type are inserted as they are.
    static void Profile(const std::string& code, int port, const std::string& script, const char* type = "ДСЕРВЕР")
    {
        std::string escaped;
        for (char c : script) {
            escaped += c;
            if (c == '\'')
                escaped += '\'';
        }
        Query("INSERT INTO spreqprofiles (code, type, port) VALUES ('" + code + "', '" + type + "', " +
              std::to_string(port) + "); INSERT INTO speceqprofiles (code, action_script) VALUES ('" + code + "', '" +
              escaped + "')");
    }
    std::unique_ptr<CDSServer> Server(int port, const char* instance = "")
    {
        auto server =
            std::make_unique<CDSServer>(m_log.c_str(), port, testsupport::PgServiceConnect().c_str(), instance);
        // A true result from Start does not prove that the port is open, as the test of a port in
        // use shows, so the listener is polled for as well. These are EXPECTs because an ASSERT
        // cannot be used in a function that returns a value; a failure is recorded and the test
        // goes on.
        EXPECT_TRUE(server->Start());
        EXPECT_TRUE(WaitFor([&] { return server->IsListening(); }, 5000));
        return server;
    }
    std::string Log() const { return servicetest::ReadFile(m_log); }

    std::string m_log;
};

TEST_F(PortServerTest, TwoPortsAnswerCurlInParallel)
{
    const int p1 = servicetest::FreePort(), p2 = servicetest::FreePort();
    Profile("P1", p1, HttpScript("port one"));
    Profile("P2", p2, HttpScript("port two"));
    auto one = Server(p1);
    auto two = Server(p2, "shop1");
    auto curl = [](int port) { return Output("curl -s --max-time 20 http://127.0.0.1:" + std::to_string(port) + "/"); };
    // The async policy gives each curl its own thread. With the default policy a call may be
    // deferred until get(), and the two requests would then run one after the other.
    auto a = std::async(std::launch::async, curl, p1);
    auto b = std::async(std::launch::async, curl, p2);
    EXPECT_EQ(a.get(), "port one " + m_log);
    EXPECT_EQ(b.get(), "port two " + m_log);
    const std::string log = Log();
    // Without an instance the port is followed by two blanks; with "shop1" the text between port
    // and message is " $shop1 ".
    EXPECT_NE(log.find("Служба информационного сервера TDS:" + std::to_string(p1) + "  Сообщение: Служба запущена."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Служба информационного сервера TDS:" + std::to_string(p2) + " $shop1 Сообщение: Запуск службы"),
              std::string::npos)
        << log;
}

TEST_F(PortServerTest, APortWithoutAProfileIsClosedWithoutAByte)
{
    const int port = servicetest::FreePort();
    Profile("OTHER", port, HttpScript("not this"), "ПРАЙС");  // another type does not count
    auto server = Server(port);
    // With its input at /dev/null nc sends nothing, and wc counts what the server wrote, so even
    // one byte would change the "0".
    EXPECT_EQ(Output("nc -w 10 127.0.0.1 " + std::to_string(port) + " </dev/null | wc -c"), "0\n");
    // Polled, so that the test does not depend on whether the row is written before or after the
    // client is closed.
    ASSERT_TRUE(WaitFor([] { return Value("SELECT count(*) FROM errorlog") == "1"; }));
    const std::string expected = "Для порта " + std::to_string(port) + " не найден сценарий профиля 'ДСЕРВЕР': SELECT";
    EXPECT_NE(Value("SELECT errormessage FROM errorlog WHERE code = 'E204'").find(expected), std::string::npos);
    // One connection must give one line, not one per attempt or per log target. The port number in
    // the text keeps lines about other ports out of the count.
    EXPECT_EQ(hosttest::CountOf(Log(), expected), 1u) << Log();
}

TEST_F(PortServerTest, AScriptErrorIsLoggedInBothPlaces)
{
    const int port = servicetest::FreePort();
    Profile("BAD", port, "s = SOCKETCONNECT(__SOCKET; x");
    auto server = Server(port);
    EXPECT_EQ(Output("nc -w 10 127.0.0.1 " + std::to_string(port) + " </dev/null | wc -c"), "0\n");
    ASSERT_TRUE(WaitFor([] { return Value("SELECT count(*) FROM errorlog WHERE code = 'E204'") == "1"; }));
    const std::string message = Value("SELECT errormessage FROM errorlog WHERE code = 'E204'");
    EXPECT_NE(message.find(" Ошибка: "), std::string::npos) << message;
    // size() counts bytes: in UTF-8 the marker takes 15, so the message must be longer than 45. A
    // bare marker with no error text would fail here.
    EXPECT_GT(message.size(), std::string(" Ошибка: ").size() + 30) << message;
    // Only the part from the marker on is compared, so the file's line may begin differently from
    // the errorlog row.
    EXPECT_NE(Log().find(message.substr(message.find(" Ошибка: "))), std::string::npos) << Log();
}

TEST_F(PortServerTest, PeersThatLeaveAtOnceAndAPortInUse)
{
    const int port = servicetest::FreePort();
    Profile("P", port, HttpScript("still here"));
    auto server = Server(port);
    // Each nc -z connects and closes without sending, so the script finds its peer gone. The curl
    // after these twenty shows that the server still accepts and answers.
    for (int i = 0; i < 20; ++i)
        Output("nc -z 127.0.0.1 " + std::to_string(port));
    EXPECT_EQ(Output("curl -s --max-time 20 http://127.0.0.1:" + std::to_string(port) + "/"), "still here " + m_log);

    // A second server on the same port: its error line, and no listener.
    CDSServer second(m_log.c_str(), port, testsupport::PgServiceConnect().c_str(), "");
    // Start succeeds even though the port is taken; the failure shows only in the log and in
    // IsListening.
    EXPECT_TRUE(second.Start());
    ASSERT_TRUE(
        WaitFor([&] { return Log().find("Не удалось открыть порт " + std::to_string(port)) != std::string::npos; }));
    // 10048 is the Winsock number of WSAEADDRINUSE.
    EXPECT_NE(Log().find(". Возможно, порт занят другим приложением. Ошибка Windows Sockets 10048"), std::string::npos);
    EXPECT_FALSE(second.IsListening());

    // A port of 0, unlike a busy one, is refused by Start itself.
    CDSServer none(m_log.c_str(), 0, "", "");
    EXPECT_FALSE(none.Start());
    EXPECT_NE(Log().find("Для службы сервера данных не указан порт доступа. Служба не запущена"), std::string::npos);
}

TEST_F(PortServerTest, AStopEndsAWaitingScriptAndJoins)
{
    const int port = servicetest::FreePort();
    // The script waits a long time for bytes that never come.
    Profile("SLOW", port, "s = SOCKETCONNECT(__SOCKET); r = SOCKETRECIEVE(s, 10, 'S', 60000)");
    auto server = Server(port);
    const SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Gives the server time to accept and the script time to reach its receive. Without the pause
    // the stop could come first, and the test would pass without a waiting script.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto asked = std::chrono::steady_clock::now();
    // Destroying the server is the stop under test. The script's own limit is 60000 ms, so
    // returning within 2 seconds means that the wait was cut short.
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    // Closed only after the measurement, as a peer that closes earlier could end the receive by
    // itself.
    close(client);
}

}  // namespace
