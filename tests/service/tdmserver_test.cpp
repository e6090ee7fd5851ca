// The data-management server in process: listening, the greeting with the
// connection id, the accept log lines, answers on the session's database,
// bad input and the keep-alive limits (shortened cycles).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/tables/table.h"
#include "net/ownbranch.h"
#include "service/tdmserver.h"
#include "service_run.h"
#include "support/alloc_watch.h"
#include "support/pg_cluster.h"
#include "tdm_wire.h"

namespace {

using servicetest::Client;
using servicetest::ReadFile;
using servicetest::ReadPacket;
using servicetest::SqlRequest;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

using servicetest::Count;

class TdmServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_log = testsupport::TempDir() + "/server.log";
        m_server = std::make_unique<CTDMServer>(m_log.c_str());
        // Short cycles, yet long enough that a raw client that sends no
        // keep-alives is not dropped while its session logs in.
        m_server->m_keepAliveMs = 200;
    }
    void Listen()
    {
        ASSERT_TRUE(m_server->Listen(0));
        m_port = m_server->GetBoundPort();
        ASSERT_GT(m_port, 0);
    }
    // Connects and reads the greeting.
    std::unique_ptr<Client> Greeted()
    {
        auto client = std::make_unique<Client>(m_port);
        EXPECT_TRUE(client->Connected());
        CTDMPacket greeting;
        EXPECT_TRUE(ReadPacket(*client, greeting));
        EXPECT_EQ(greeting.m_kind, kTdmGreeting);
        EXPECT_EQ(greeting.m_header.totalLength, 49);
        EXPECT_EQ(greeting.GetDataInt(), m_server->GetConnectionId());
        return client;
    }

    std::string m_log;
    std::unique_ptr<CTDMServer> m_server;
    int m_port = 0;
};

TEST_F(TdmServerTest, ListensOnceAndStopsClosingTheSocket)
{
    Listen();
    EXPECT_TRUE(m_server->IsListening());
    EXPECT_TRUE(m_server->Listen(0));  // already listening: the same socket
    EXPECT_EQ(m_server->GetBoundPort(), m_port);

    // Another server cannot take the port.
    CTDMServer other(m_log.c_str());
    EXPECT_FALSE(other.Listen(m_port));
    EXPECT_FALSE(other.IsListening());

    m_server->Stop(false);
    EXPECT_FALSE(m_server->IsListening());
    EXPECT_FALSE(Client(m_port).Connected());
    // Stopping a server that does not listen only stops its thread.
    EXPECT_EQ(other.Stop(false), -1);
}

TEST_F(TdmServerTest, BindsTheListenAddressOrEveryInterface)
{
    struct Case {
        const char* address;
        bool listens;
        const char* bound;
        bool elsewhere;  // reachable at 127.0.0.2
    };
    const Case cases[] = {
        {"", true, "0.0.0.0", true},
        {" 127.0.0.1 ", true, "127.0.0.1", false},
        {"127.0.0.2", true, "127.0.0.2", true},
        {"localhost", false, "", false},
        {"127.0.0.1;x", false, "", false},
        {"300.0.0.1", false, "", false},
        {"::1", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        CTDMServer server(m_log.c_str());
        server.m_listenAddress = c.address;
        ASSERT_EQ(server.Listen(0), c.listens);
        EXPECT_EQ(server.GetBoundAddress(), c.bound);
        if (c.listens) {
            EXPECT_EQ(Client(server.GetBoundPort(), "127.0.0.2").Connected(), c.elsewhere);
            EXPECT_EQ(Client(server.GetBoundPort()).Connected(), std::string(c.bound) != "127.0.0.2");
        }
        server.Stop(false);
        EXPECT_EQ(server.GetBoundAddress(), "");
    }
}

TEST_F(TdmServerTest, GreetsEveryClientWithTheSameIdAndLogsThePeer)
{
    Listen();
    {
        auto first = Greeted();
        auto second = Greeted();
    }
    // A client that connects and leaves at once is still greeted and logged.
    Client(m_port).Close();
    auto last = Greeted();
    ASSERT_TRUE(servicetest::WaitForText(m_log, "Установлено соединение с удаленным адресом 127.0.0.1"));
    m_server->Stop(false);
    const std::string log = ReadFile(m_log);
    EXPECT_EQ(Count(log, " Сообщение: Установлено соединение с удаленным адресом 127.0.0.1\r\n"), 4u) << log;
}

TEST_F(TdmServerTest, AnswersSelectWithATableAndFailingSqlWithTheErrorText)
{
    m_server->m_connect = testsupport::PgServiceConnect().c_str();
    Listen();
    auto client = Greeted();

    ASSERT_TRUE(client->Send(SqlRequest("SELECT n, 'строка ' || n AS t FROM generate_series(1, 500) AS n")));
    CTDMPacket answer;
    ASSERT_TRUE(ReadPacket(*client, answer));
    ASSERT_EQ(answer.m_kind, kTdmTableImage);
    EXPECT_GT(answer.m_unpackedLength, 1000);  // a large image travels packed
    CTable table;
    ASSERT_TRUE(answer.LoadTable(&table));
    EXPECT_EQ(table.GetRecCount(), 500);

    const char* bad = "SELECT nothing FROM no_such_table";
    ASSERT_TRUE(client->Send(SqlRequest(bad)));
    ASSERT_TRUE(ReadPacket(*client, answer));
    ASSERT_EQ(answer.m_kind, kTdmErrorText);
    const std::string text = answer.GetDataText().GetText();
    EXPECT_EQ(text.rfind("Ошибка выполнения SQL запроса.", 0), 0u) << text;
    EXPECT_NE(text.find("no_such_table"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - std::strlen(bad) - 1), std::string(" ") + bad);

    // The session is still usable after the error.
    ASSERT_TRUE(client->Send(SqlRequest("SELECT 1 AS one")));
    ASSERT_TRUE(ReadPacket(*client, answer));
    EXPECT_EQ(answer.m_kind, kTdmTableImage);
}

// A statement's line breaks cannot start log lines of the client's making.
TEST_F(TdmServerTest, StatementsAreLoggedOnOneLine)
{
    m_server->m_connect = testsupport::PgServiceConnect().c_str();
    Listen();
    auto client = Greeted();
    ASSERT_TRUE(client->Send(SqlRequest("SELECT 1 AS one\r\n-- 01.01.25 00:00:00  Сообщение: forged")));
    CTDMPacket answer;
    ASSERT_TRUE(ReadPacket(*client, answer));
    EXPECT_EQ(answer.m_kind, kTdmTableImage);
    m_server->Stop(false);
    const std::string log = ReadFile(m_log);
    EXPECT_NE(log.find("Получен SQL запрос SELECT 1 AS one\\r\\n-- 01.01.25 00:00:00  Сообщение: forged\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\n-- 01.01.25"), std::string::npos) << log;
}

TEST_F(TdmServerTest, BadInputOnOneConnectionLeavesTheServerServing)
{
    m_server->m_connect = testsupport::PgServiceConnect().c_str();
    Listen();
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string shortTotal = SqlRequest("SELECT 1");
    const int32_t fortyFour = 44;
    std::memcpy(shortTotal.data() + 16, &fortyFour, 4);
    std::string hugeTotal = SqlRequest("SELECT 1");
    const int32_t huge = 0x7ffffff0;
    std::memcpy(hugeTotal.data() + 16, &huge, 4);
    std::string stringPastTotal = SqlRequest("SELECT 1");
    const int32_t longString = 1000;
    std::memcpy(stringPastTotal.data() + 20, &longString, 4);
    const Case cases[] = {
        {"garbage magic", std::string(20, 'x')},
        {"total below the header", shortTotal},
        {"total above the cap", hugeTotal},
        {"string past the total", stringPastTotal},
        {"half a header, then the peer leaves", std::string("QMDT\0\0", 6)},
    };
    for (const Case& c : cases) {
        {
            auto client = Greeted();
            ASSERT_TRUE(client->Send(c.bytes)) << c.what;
        }
        auto next = Greeted();
        ASSERT_TRUE(next->Send(SqlRequest("SELECT 2 AS two"))) << c.what;
        CTDMPacket answer;
        ASSERT_TRUE(ReadPacket(*next, answer)) << c.what;
        EXPECT_EQ(answer.m_kind, kTdmTableImage) << c.what;
    }
}

TEST_F(TdmServerTest, GarbageBeforeARequestIsDroppedAndTheRequestAnswered)
{
    m_server->m_connect = testsupport::PgServiceConnect().c_str();
    Listen();
    auto client = Greeted();
    ASSERT_TRUE(client->Send(std::string(20, '\x7f') + SqlRequest("SELECT 3 AS three")));
    CTDMPacket answer;
    ASSERT_TRUE(ReadPacket(*client, answer));
    EXPECT_EQ(answer.m_kind, kTdmTableImage);
}

// A client that sends half a header and then waits costs the server no
// processor time while it waits; the rest of the packet, when it comes, is
// read and answered.
TEST_F(TdmServerTest, HalfHeadersAreWaitedForWithoutSpinning)
{
    // Whole cycles: a header may take up to ten of them to come.
    m_server->m_keepAliveMs = 1000;
    m_server->m_connect = testsupport::PgServiceConnect().c_str();
    Listen();
    const std::string request = SqlRequest("SELECT 5 AS five");
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(Greeted());
        ASSERT_TRUE(clients.back()->Send(request.substr(0, 7)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(ProcessCpuSeconds() - before, 0.05);
    for (auto& client : clients)
        ASSERT_TRUE(client->Send(request.substr(7)));
    for (auto& client : clients) {
        CTDMPacket answer;
        ASSERT_TRUE(ReadPacket(*client, answer));
        EXPECT_EQ(answer.m_kind, kTdmTableImage);
    }
}

// Table images are answers: one that a client sends to the server is not
// unpacked, whatever length it declares, and the session goes on.
TEST_F(TdmServerTest, ImagesFromAClientAreNotUnpacked)
{
    m_server->m_connect = testsupport::PgServiceConnect().c_str();
    Listen();
    auto client = Greeted();
    const std::string image(300000, 'z');
    CTDMPacket lying;
    lying.SetImageData(image.data(), static_cast<int32_t>(image.size()), kTdmTableImage);
    lying.m_unpackedLength = 400 << 20;
    lying.m_header.headerKind = kTdmTableImage;
    lying.m_header.totalLength = lying.BodyLength() + kTdmHeaderSize;
    testsupport::LargestAllocationWatch largest;
    ASSERT_TRUE(client->Send(servicetest::Wire(lying) + servicetest::Wire(lying) + SqlRequest("SELECT 6 AS six")));
    CTDMPacket answer;
    ASSERT_TRUE(ReadPacket(*client, answer));
    EXPECT_EQ(answer.m_kind, kTdmTableImage);
    EXPECT_LT(largest.Get(), size_t{64} << 20);
}

// The accepting thread never waits for the database: with a database server
// that takes connections and never answers, every client is still accepted
// at once (each session waits for the database on its own thread).
TEST_F(TdmServerTest, AcceptingDoesNotWaitForTheDatabase)
{
    int silentPort = 0;
    const SOCKET silent = servicetest::ListeningSocket(INADDR_LOOPBACK, &silentPort);
    ASSERT_NE(silent, INVALID_SOCKET);
    m_server->m_connect = (std::string("DRIVER={") + testsupport::kPgDriverAlias + "};SERVER=127.0.0.1;PORT=" +
                           std::to_string(silentPort) + ";DATABASE=shop;UID=nobody;PWD=none")
                              .c_str();
    Listen();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<Client>(m_port));
        ASSERT_TRUE(clients.back()->Connected());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Count(ReadFile(m_log), "Установлено соединение с удаленным адресом") < 8 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Count(ReadFile(m_log), "Установлено соединение с удаленным адресом"), 8u);
    clients.clear();
    m_server->Stop(false);
    closesocket(silent);
}

// The own branch code is read once when listening starts, before any
// client asks, so that greetings need no database.
TEST_F(TdmServerTest, ReadsTheOwnBranchCodeWhenListeningStarts)
{
    // A connect string of its own: the process keeps what it read per
    // connect string, and other tests read the shared one already.
    const std::string connect = testsupport::PgServiceConnect() + ";";
    ASSERT_FALSE(GetKnownBranchCode(connect.c_str()).read);
    m_server->m_connect = connect.c_str();
    Listen();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!GetKnownBranchCode(connect.c_str()).read && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(GetKnownBranchCode(connect.c_str()).read);
    auto client = Greeted();
    m_server->Stop(false);
}

TEST_F(TdmServerTest, EndsSilentAndIdleSessions)
{
    m_server->m_keepAliveMs = 20;
    Listen();
    // A peer that sends nothing: the session says bye after ten silent cycles.
    {
        auto client = Greeted();
        CTDMPacket packet;
        bool bye = false;
        while (ReadPacket(*client, packet, false)) {
            if (packet.m_kind == kTdmBye) {
                bye = true;
                break;
            }
            EXPECT_EQ(packet.m_kind, kTdmKeepAlive);
        }
        EXPECT_TRUE(bye);
        EXPECT_TRUE(client->WaitClosed());
    }
    // A peer that only answers keep-alives: the idle limit ends the session.
    m_server->Stop(false);
    m_server->m_idleTimeout = 3;
    Listen();
    {
        auto client = Greeted();
        CTDMPacket packet;
        int keepAlives = 0;
        bool bye = false;
        while (ReadPacket(*client, packet, false)) {
            if (packet.m_kind == kTdmBye) {
                bye = true;
                break;
            }
            ++keepAlives;
            client->Send(servicetest::KeepAlive());
        }
        EXPECT_TRUE(bye);
        EXPECT_LT(keepAlives, 10);  // ended by the idle limit, not by silence
    }
}

}  // namespace
