// Who may reach the service: every listener of the program (the
// data-management port, a port of DSPORTS, PCPORT and RMKPORT) bound where
// its settings say, and a client outside its allow-list closed at accept
// before a byte, with a log line, while the clients inside are served. All
// on loopback: the clients bind their source address (127.0.0.2 and so on).
#include <gtest/gtest.h>

#include <string>

#include "service_run.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "tdm_wire.h"

namespace {

using servicetest::Client;
using servicetest::ServiceRun;
using servicetest::WaitForText;

using servicetest::kStarted;

using servicetest::Count;

TEST(DunvaneListeners, EveryListenerFollowsItsAddressAndItsAllowList)
{
    const int port = servicetest::FreePort();
    const int dsPort = servicetest::FreePort();
    const int pcPort = servicetest::FreePort();
    const int rmkPort = servicetest::FreePort();
    testsupport::OdbcSession admin(testsupport::PgConnect());
    ASSERT_TRUE(admin
                    .Run("DELETE FROM speceqprofiles WHERE code = 'LISTEN'; DELETE FROM spreqprofiles WHERE code = "
                         "'LISTEN'; INSERT INTO spreqprofiles (code, type, port) VALUES ('LISTEN', 'ДСЕРВЕР', " +
                         std::to_string(dsPort) +
                         "); INSERT INTO speceqprofiles (code, action_script) VALUES ('LISTEN', "
                         "'s = SOCKETCONNECT(__SOCKET); SOCKETSEND(s, ''served''); SOCKETCLOSE(s)')")
                    .ok);

    ServiceRun run;
    run.DatabaseSettings("", port, "127.0.0.1", {{"PCPORT", pcPort}, {"RMKPORT", rmkPort}, {"RMKINTERVAL", 600}});
    // The price checker on an address of its own, the port server with a
    // list of its own; the others take LISTENADDRESS and ALLOWEDCLIENTS.
    run.Settings("", {{"ALLOWEDCLIENTS", "127.0.0.1/32"},
                      {"PCLISTENADDRESS", "127.0.0.3"},
                      {"DSALLOWEDCLIENTS", "127.0.0.1/32; 127.0.0.4"},
                      {"DSPORTS", std::to_string(dsPort)},
                      {"RMKCNODE", "0001"},
                      {"RMKFOLDER", run.Path("")}});
    run.Start({"-s"});
    ASSERT_TRUE(WaitForText(run.Path("service.log"), kStarted)) << run.Process().Stderr() << run.Log();
    const std::string ds = "Служба информационного сервера TDS:" + std::to_string(dsPort) +
                           "  Сообщение: Служба ожидает подключений на 127.0.0.1:" + std::to_string(dsPort) + "\r\n";
    const std::string pc = "Служба обслуживания price-checker.  Сообщение: Служба ожидает подключений на 127.0.0.3:" +
                           std::to_string(pcPort) + "\r\n";
    // The port server and the price checker bind on their own threads.
    ASSERT_TRUE(WaitForText(run.Path("service.log"), ds)) << run.Log();
    ASSERT_TRUE(WaitForText(run.Path("service.log"), pc)) << run.Log();
    const std::string started = run.Log();
    EXPECT_NE(started.find("Tavro служба управления данными ожидает подключений на 127.0.0.1:" + std::to_string(port) +
                           "\r\n"),
              std::string::npos)
        << started;
    EXPECT_NE(started.find("Служба обмена с РМК (узел 0001) запущена, ожидает подключений на 127.0.0.1:" +
                           std::to_string(rmkPort) + ".\r\n"),
              std::string::npos)
        << started;
    EXPECT_EQ(started.find("Внимание"), std::string::npos) << "nothing is open beyond loopback\n" << started;
    // The price checker is not on LISTENADDRESS.
    EXPECT_FALSE(Client(pcPort, "127.0.0.1", "127.0.0.1").Connected());

    struct Listener {
        const char* setting;
        const char* address;
        int port;
    };
    const Listener listeners[] = {
        {"PORT", "127.0.0.1", port},
        {"DSPORTS", "127.0.0.1", dsPort},
        {"PCPORT", "127.0.0.3", pcPort},
        {"RMKPORT", "127.0.0.1", rmkPort},
    };
    for (const Listener& l : listeners) {
        // Bound to one address, the port is closed on every other one.
        EXPECT_FALSE(Client(l.port, "127.0.0.5").Connected()) << l.setting << " answers on 127.0.0.5";
        Client outsider(l.port, l.address, "127.0.0.2");
        ASSERT_TRUE(outsider.Connected()) << l.setting;
        outsider.Send("FF4600000000017\r");
        EXPECT_EQ(outsider.Receive(65536), "") << l.setting << ": closed without a byte";
        const std::string refused = "Отказано в соединении с адресом 127.0.0.2:";
        const std::string where = "(порт " + std::to_string(l.port) + ", " + l.setting + "): адреса нет в списке";
        EXPECT_TRUE(WaitForText(run.Path("service.log"), where)) << l.setting << "\n" << run.Log();
        EXPECT_EQ(Count(run.Log(), where), 1u) << l.setting;
        EXPECT_NE(run.Log().find(refused), std::string::npos);
    }
    // A client the port server's own list takes is refused by the others.
    {
        Client other(port, "127.0.0.1", "127.0.0.4");
        ASSERT_TRUE(other.Connected());
        EXPECT_EQ(other.Receive(65536), "");
        Client branch(dsPort, "127.0.0.1", "127.0.0.4");
        EXPECT_EQ(branch.Receive(65536), "served");
    }

    // The clients inside are served, each in its protocol.
    {
        Client data(port, "127.0.0.1", "127.0.0.1");
        const std::string greeting = data.Receive(49);
        EXPECT_EQ(greeting.size(), 49u);
    }
    EXPECT_EQ(Client(dsPort, "127.0.0.1", "127.0.0.1").Receive(65536), "served");
    {
        Client checker(pcPort, "127.0.0.3", "127.0.0.1");
        checker.Send("FF4600000000017\r");
        EXPECT_FALSE(checker.Receive(65536).empty()) << run.Log();
    }
    {
        Client node(rmkPort, "127.0.0.1", "127.0.0.1");
        const std::string packet = node.Receive(56);
        ASSERT_EQ(packet.size(), 56u);
        EXPECT_EQ(packet.substr(0, 4), "TRMK");
    }
    run.Process().Signal(SIGTERM);
    EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
    const std::string log = run.Log();
    EXPECT_EQ(Count(log, "Отказано в соединении с адресом 127.0.0.4:"), 1u) << log;
    admin.Run("DELETE FROM speceqprofiles WHERE code = 'LISTEN'; DELETE FROM spreqprofiles WHERE code = 'LISTEN'");
}

}  // namespace
