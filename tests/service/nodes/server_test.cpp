// The node exchange server on the test cluster: two servers trading node
// files online, and an immediate pass asked for by another process through
// the named events.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "node_test_util.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/winsock.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/rmkserver.h"
#include "service/service_process.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using nodetest::Exists;
using nodetest::Sql;
using nodetest::WaitFor;
using nodetest::WriteNodeFile;

namespace {

class NodeServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_top = testsupport::TempDir() + "/";
        m_desk = testsupport::TempDir() + "/";
        Sql("DELETE FROM sprexchangenodes; DELETE FROM sprexchangeservice;");
    }
    std::unique_ptr<CTRMKServer> MakeServer(const std::string& folder, const char* code, int32_t interval)
    {
        auto server = std::make_unique<CTRMKServer>();
        server->m_connect = testsupport::PgConnect().c_str();
        server->m_workerPollMs = 50;
        server->Configure((folder + "node.log").c_str(), interval, interval, code, folder.c_str(), false);
        return server;
    }
    std::string m_top;
    std::string m_desk;
};

TEST_F(NodeServer, TwoServersTradeNodeFilesOnline)
{
    const int deskPort = servicetest::FreePort();
    // DESK's folder comes from its row, written without the final separator.
    std::string deskRowFolder = m_desk.substr(0, m_desk.size() - 1);
    Sql("INSERT INTO sprexchangenodes (code, hlevel, ipaddress, port, filefolder) VALUES "
        "('0001', 1, '', 0, ''), ('0002', 2, '127.0.0.1', " +
        std::to_string(deskPort) + ", '" + deskRowFolder + "')");
    WriteNodeFile(m_top, "0001", "0002", "20240303140509", std::string(150000, 'a'));
    WriteNodeFile(m_desk, "0002", "0001", "20240303140510", "from the desk");

    auto desk = MakeServer(testsupport::TempDir() + "/", "0002", 600);
    ASSERT_TRUE(desk->Start(deskPort));
    EXPECT_TRUE(desk->IsListening());
    auto top = MakeServer(m_top, "0001", 600);
    ASSERT_TRUE(top->Start(0));  // RMKPORT 0: no listener, the exchange thread runs
    EXPECT_FALSE(top->IsListening());

    EXPECT_TRUE(WaitFor([&] { return Exists(m_top + "0001_0002_20240303140509.dex.sended_online"); }));
    EXPECT_TRUE(WaitFor([&] { return Exists(m_top + "0002_0001_20240303140510.dex"); }));
    CTRMKPacket packet;
    ASSERT_TRUE(packet.LoadFromFile((m_desk + "0001_0002_20240303140509.dex").c_str()));
    EXPECT_EQ(packet.GetDataLength(), 150000);
    EXPECT_TRUE(WaitFor([&] { return Exists(m_desk + "0002_0001_20240303140510.dex.sended_online"); }));
    top.reset();
    desk.reset();
    const std::string log = testsupport::ReadFileBytes(m_top + "node.log");
    EXPECT_NE(log.find("Обмен файлами online 0001 => 0002 завершен."), std::string::npos) << log;
    // The unload step is not built yet: said once, nothing produced.
    const std::string notice = "Выгрузка данных узла в файлы обмена в этой версии службы не построена";
    EXPECT_NE(log.find(notice), std::string::npos);
    EXPECT_EQ(log.find(notice), log.rfind(notice));
}

TEST_F(NodeServer, AnotherProcessAsksForAnImmediatePass)
{
    Sql("INSERT INTO sprexchangenodes (code, hlevel) VALUES ('0001', 1)");
    auto top = MakeServer(m_top, "0001", 3600);
    ASSERT_TRUE(top->Start(0));
    ASSERT_TRUE(WaitFor([&] { return top->GetPassCount() > 0; }));

    HANDLE prepare = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\TRMKPrepareTransfer");
    HANDLE begin = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\TRMKBeginTransfer");
    HANDLE complete = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\TRMKCompleteTransfer");
    ASSERT_TRUE(prepare && begin && complete);

    // Another process waits for the end of the pass; a third one asks for it.
    const pid_t waiter = fork();
    if (waiter == 0) {
        execl(servicetest::ProgramPath("dunvane-event").c_str(), "dunvane-event", "wait",
              "Global\\TRMKCompleteTransfer", "5000", nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int passes = top->GetPassCount();
    const auto asked = std::chrono::steady_clock::now();
    std::string output;
    ASSERT_EQ(testsupport::RunCommand(
                  "'" + servicetest::ProgramPath("dunvane-event") + "' set 'Global\\TRMKPrepareTransfer'", &output),
              0)
        << output;
    int status = -1;
    ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(2500));
    ASSERT_TRUE(WaitFor([&] { return top->GetPassCount() > passes; }));
    for (HANDLE e : {prepare, begin, complete})
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    for (HANDLE e : {prepare, begin, complete})
        CloseHandle(e);
}

TEST_F(NodeServer, PortsUpToTheLastListen)
{
    Sql("INSERT INTO sprexchangenodes (code, hlevel) VALUES ('0001', 1)");
    int port = 0;
    for (int i = 0; i < 20 && port <= 32767; ++i)
        port = servicetest::FreePort();
    ASSERT_GT(port, 32767);
    auto top = MakeServer(m_top, "0001", 3600);
    ASSERT_TRUE(top->Start(port));
    EXPECT_TRUE(top->IsListening());
    EXPECT_EQ(top->GetBoundPort(), port);
    auto other = MakeServer(m_desk, "0002", 3600);
    EXPECT_FALSE(other->Start(port));  // the port in use
    auto bad = MakeServer(m_desk, "00'2", 3600);
    EXPECT_FALSE(bad->Start(0));  // a node code that could change the statements
}

}  // namespace
