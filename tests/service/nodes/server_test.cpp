// The node exchange server on the test cluster: two servers trading node
// files online, and an immediate pass asked for by another process through
// the named events.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "node_test_util.h"
#include "platform/kernel/globalevent.h"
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
bool WriteFileBytesOk(const std::string& path, const std::string& bytes)
{
    return testsupport::WriteFileBytes(path, bytes);
}
}  // namespace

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
        server->m_connect = testsupport::PgServiceConnect().c_str();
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

    // A received file may already be taken by the receiver's loader, which
    // renames it when done.
    auto received = [](const std::string& path) {
        for (const char* suffix : {"", ".loaded", ".load_error"})
            if (Exists(path + suffix))
                return path + suffix;
        return std::string();
    };
    EXPECT_TRUE(WaitFor([&] { return Exists(m_top + "0001_0002_20240303140509.dex.sended_online"); }));
    EXPECT_TRUE(WaitFor([&] { return !received(m_top + "0002_0001_20240303140510.dex").empty(); }));
    CTRMKPacket packet;
    ASSERT_TRUE(packet.LoadFromFile(received(m_desk + "0001_0002_20240303140509.dex").c_str()));
    EXPECT_EQ(packet.GetDataLength(), 150000);
    EXPECT_TRUE(WaitFor([&] { return Exists(m_desk + "0002_0001_20240303140510.dex.sended_online"); }));
    // The session ends after both files went: on a busy machine some time
    // after the desk marked its file sent.
    const char* const ended = "Обмен файлами online 0001 => 0002 завершен.";
    EXPECT_TRUE(
        WaitFor([&] { return testsupport::ReadFileBytes(m_top + "node.log").find(ended) != std::string::npos; }));
    top.reset();
    desk.reset();
    const std::string log = testsupport::ReadFileBytes(m_top + "node.log");
    EXPECT_NE(log.find(ended), std::string::npos) << log;
}

// Two nodes on two databases: node 0002 (level 2) sends the goods tables to
// node 0001 (level 1), which sends its cheques back; rows inserted, changed
// and deleted on one side appear on the other, the exchange dates move, and
// received files end ".loaded".
TEST_F(NodeServer, TwoNodesTradeTheirDataOnTwoDatabases)
{
    std::string error;
    const std::string deskConnect = testsupport::PgDatabaseConnect("nodetwo", &error);
    ASSERT_FALSE(deskConnect.empty()) << error;
    const int deskPort = servicetest::FreePort();
    const std::string nodes = "DELETE FROM sprexchangenodes; DELETE FROM exchangenodesinfo; DELETE FROM sprres;"
                              "DELETE FROM sprres_ed; DELETE FROM chequelist; DELETE FROM chequespec;"
                              "INSERT INTO sprexchangenodes (code, hlevel, ipaddress, port, filefolder) VALUES "
                              "('0001', 1, '', 0, ''), ('0002', 2, '127.0.0.1', " +
                              std::to_string(deskPort) + ", '');";
    Sql(nodes + "INSERT INTO exchangenodesinfo (node) VALUES ('0002');"
                "INSERT INTO chequelist (rid, name, total) VALUES ('c1', 'cheque', 10.5);"
                "INSERT INTO chequespec (ic, name, quantity) SELECT identity_column, 'line', 2 FROM chequelist;");
    testsupport::OdbcSession desk(deskConnect);
    ASSERT_TRUE(desk.connected()) << desk.error();
    ASSERT_TRUE(
        desk.Run(nodes +
                 "INSERT INTO exchangenodesinfo (node) VALUES ('0001');"
                 "INSERT INTO sprres (rid, code, name, price) VALUES ('g1', 'g1', 'goods', 5), ('g2', 'g2', 'gone', 1);"
                 "INSERT INTO sprres_ed (ic, code, barcode) SELECT identity_column, code, '4600' FROM sprres "
                 "WHERE rid = 'g1';")
            .ok);
    testsupport::OdbcSession top(testsupport::PgConnect());
    auto topRow = [&](const std::string& sql) {
        const auto r = top.Run(sql);
        return r.ok && !r.rows.empty() ? r.rows[0][0] : std::string("<none>");
    };
    auto deskRow = [&](const std::string& sql) {
        const auto r = desk.Run(sql);
        return r.ok && !r.rows.empty() ? r.rows[0][0] : std::string("<none>");
    };

    auto deskServer = MakeServer(m_desk, "0002", 1);
    deskServer->m_connect = testsupport::PgServiceConnect("nodetwo").c_str();
    ASSERT_TRUE(deskServer->Start(deskPort));
    auto topServer = MakeServer(m_top, "0001", 1);
    ASSERT_TRUE(topServer->Start(0));

    EXPECT_TRUE(WaitFor([&] { return topRow("SELECT barcode FROM sprres_ed") == "4600"; }, 30000))
        << testsupport::ReadFileBytes(m_top + "node.log") << testsupport::ReadFileBytes(m_desk + "node.log");
    EXPECT_TRUE(WaitFor([&] { return deskRow("SELECT quantity FROM chequespec") == "2.000"; }, 30000))
        << testsupport::ReadFileBytes(m_desk + "node.log");
    EXPECT_EQ(topRow("SELECT count(*) FROM sprres_ed e JOIN sprres g ON g.identity_column = e.ic "
                     "WHERE g.rid = 'g1'"),
              "1");
    // Changes after the first exchange travel as changes.
    ASSERT_TRUE(desk.Run("UPDATE sprres SET name = 'changed' WHERE rid = 'g1'; DELETE FROM sprres WHERE rid = 'g2'; "
                         "INSERT INTO sprres (rid, code, name) VALUES ('g3', 'g3', 'new')")
                    .ok);
    EXPECT_TRUE(WaitFor(
        [&] {
            return topRow("SELECT string_agg(rid || ':' || name, ',' ORDER BY rid) FROM sprres") == "g1:changed,g3:new";
        },
        30000))
        << topRow("SELECT string_agg(rid || ':' || name, ',' ORDER BY rid) FROM sprres");
    topServer.reset();
    deskServer.reset();
    EXPECT_NE(topRow("SELECT exchangedate_in FROM exchangenodesinfo WHERE node = '0002'"), "<null>");
    EXPECT_NE(topRow("SELECT exchangedate_out FROM exchangenodesinfo WHERE node = '0002'"), "<null>");
    EXPECT_NE(deskRow("SELECT exchangedate_in FROM exchangenodesinfo WHERE node = '0001'"), "<null>");
    std::string listing;
    testsupport::RunCommand("ls '" + m_top + "'", &listing);
    EXPECT_NE(listing.find(".dex.loaded"), std::string::npos) << listing;
}

// An error on one side reaches the other as an error node file and is
// logged there.
TEST_F(NodeServer, AnErrorNodeFileIsLoggedByTheReceiver)
{
    Sql("INSERT INTO sprexchangenodes (code, hlevel) VALUES ('0001', 1)");
    const std::string text = "Узел:0002 => 0001. something failed";
    const CTRMKPacket packet(kNodeErrorText, "0002", static_cast<int32_t>(text.size()), text.data());
    CString path;
    ASSERT_TRUE(packet.SaveAsNodeFile("0001", m_top.c_str(), &path));
    ASSERT_TRUE(WriteFileBytesOk(m_top + "0002_0001_20240101000000.dex", "damaged"));
    auto top = MakeServer(m_top, "0001", 3600);
    ASSERT_TRUE(top->Start(0));
    EXPECT_TRUE(WaitFor([&] { return Exists(std::string(path.GetText()) + ".loaded"); }));
    EXPECT_TRUE(WaitFor([&] { return Exists(m_top + "0002_0001_20240101000000.dex.load_error"); }));
    top.reset();
    const std::string log = testsupport::ReadFileBytes(m_top + "node.log");
    EXPECT_NE(log.find(text), std::string::npos) << log;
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
    // Asked only once the waiter is asleep on the event (it maps the event's
    // shared memory, then sleeps): an immediate pass must not end before
    // the waiter waits.
    const std::string shm = GlobalEventShmName(u"TRMKCompleteTransfer").substr(1);
    ASSERT_TRUE(WaitFor([&] {
        const std::string proc = "/proc/" + std::to_string(waiter);
        auto read = [](const std::string& path) {
            std::ifstream in(path);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string maps = read(proc + "/maps");
        const std::string stat = read(proc + "/stat");
        const size_t state = stat.rfind(')');
        return maps.find(shm) != std::string::npos && state != std::string::npos && stat.compare(state, 4, ") S ") == 0;
    }));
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

// A node peer on loopback, connected from a source address of its own,
// speaking node packets as node `code`.
class NodePeer {
public:
    NodePeer(const char* source, int port, const char* code) : m_client(port, "127.0.0.1", source), m_code(code) {}
    bool Connected() const { return m_client.Connected(); }
    void Send(int32_t type)
    {
        const CTRMKPacket packet(type, m_code, 0, nullptr);
        std::string bytes(static_cast<size_t>(packet.GetTotalLength()), '\0');
        packet.Serialize(bytes.data(), static_cast<int32_t>(bytes.size()));
        m_client.Send(bytes);
    }
    // The type of the next packet other than a keep-alive; -1 when the
    // connection ends first.
    int32_t Next()
    {
        for (;;) {
            const std::string header = m_client.Receive(56);
            if (header.size() < 56)
                return -1;
            const auto* bytes = reinterpret_cast<const uint8_t*>(header.data());
            const size_t rest = static_cast<size_t>(ReadNodeInt(bytes + 4)) - header.size();
            if (m_client.Receive(rest).size() < rest)
                return -1;
            if (ReadNodeInt(bytes + 8) != kNodeKeepAlive)
                return ReadNodeInt(bytes + 8);
        }
    }

private:
    servicetest::Client m_client;
    const char* m_code;
};

TEST_F(NodeServer, RefusesClientsOutsideItsListAndNodesItDoesNotKnow)
{
    Sql("INSERT INTO sprexchangenodes (code, hlevel, ipaddress) VALUES ('0001', 1, ''), ('0002', 2, '127.0.0.1'), "
        "('0003', 2, '')");
    const std::string forDesk = WriteNodeFile(m_top, "0001", "0002", "20240101000000", "for the desk");
    auto top = MakeServer(m_top, "0001", 3600);
    top->m_listenAddress = "127.0.0.1";
    ASSERT_TRUE(top->m_allowedClients.Parse("127.0.0.1/32; 127.0.0.2"));
    const int port = servicetest::FreePort();
    ASSERT_TRUE(top->Start(port));
    EXPECT_EQ(top->GetBoundAddress(), "127.0.0.1");

    {
        // Outside the list: closed at accept, not even asked for a file.
        NodePeer outsider("127.0.0.5", port, "0003");
        ASSERT_TRUE(outsider.Connected());
        EXPECT_EQ(outsider.Next(), -1);
    }
    EXPECT_TRUE(WaitFor([&] { return top->GetRefusedClients() == 1; }));
    for (const auto& [source, code] : {std::pair{"127.0.0.2", "0002"}, std::pair{"127.0.0.1", "0009"}}) {
        // A node from an address its row does not give, and an unknown one:
        // asked for its next file, then closed when it names itself.
        NodePeer node(source, port, code);
        ASSERT_TRUE(node.Connected());
        EXPECT_EQ(node.Next(), kNodeRequestNext);
        node.Send(kNodeRequestNext);
        EXPECT_EQ(node.Next(), -1) << code;
    }
    EXPECT_TRUE(Exists(forDesk));
    {
        // A known node with no host in its row, from anywhere in the list.
        NodePeer known("127.0.0.2", port, "0003");
        EXPECT_EQ(known.Next(), kNodeRequestNext);
        known.Send(kNodeRequestNext);
        EXPECT_EQ(known.Next(), kNodeNothingMore);
    }
    top.reset();
    EXPECT_TRUE(Exists(forDesk)) << "the desk's file stays where it was";
    const std::string log = testsupport::ReadFileBytes(m_top + "node.log");
    EXPECT_NE(log.find("Отказано в соединении с адресом 127.0.0.5:"), std::string::npos) << log;
    EXPECT_NE(log.find("(порт " + std::to_string(port) + ", RMKPORT): адреса нет в списке разрешенных клиентов."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Отклонено подключение узла \"0002\" с адреса 127.0.0.2: узел должен подключаться с адреса "
                       "127.0.0.1."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Отклонено подключение узла \"0009\" с адреса 127.0.0.1: узла нет в списке узлов."),
              std::string::npos)
        << log;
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
