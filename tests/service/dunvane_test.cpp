// The service program run as a process: its command line, its start-up
// from the registry key, its answers over TCP against PostgreSQL, and STOP
// by SIGTERM, each with the lines of its log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/python_peer.h"
#include "core/tables/table.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"
#include "service/dunvane.h"
#include "service/password.h"
#include "service/settings.h"
#include "service_run.h"
#include "support/pg_cluster.h"
#include "tdm_wire.h"

namespace {

using servicetest::Child;
using servicetest::Client;
using servicetest::ReadFile;
using servicetest::ReadPacket;
using servicetest::ServiceRun;
using servicetest::SqlRequest;
using servicetest::WaitForText;

using servicetest::kStarted;
// The CR LF is part of the expected text, since some tests compare the service's log lines for
// full equality.
const char* const kStopped = "Модуль Tavro служба управления данными остановлен.\r\n";
// Follows the line that gives the actual reason of a refused start-up, so the tests expect it
// second. The code in it is 0 in every case here.
const char* const kStartFailed = "Ошибка при запуске службы. Код:0\r\n";

// Each row is one complete run of the program: an optional registry key, the arguments, the exit
// code, then the log and stderr. The program ends by itself in every row, so no signal is sent.
TEST(DunvaneProgram, CommandLineAndStartupFailures)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // When false, Settings is not called, so the row's text and numbers have no effect.
        bool key;  // write a key with the settings below
        std::map<std::string, std::string> text;
        std::map<std::string, int32_t> numbers;
        int exitCode;
        // Each entry is searched for as a substring, so a fragment of a log line will do. An empty
        // list demands an empty log.
        std::vector<std::string> logLines;  // in dive.log, in this order
        // Null skips the stderr check; otherwise the text must occur somewhere in the output.
        const char* stderrText;
    };
    const Case cases[] = {
        {"no argument: the dispatcher fails",
         {},
         false,
         {},
         {},
         1,
         {"Tavro служба управления данными. Ошибка вызова StartServiceCtrlDispatcher. Код: 1063\r\n"},
         nullptr},
        {"another first argument shows the box", {"-x"}, false, {}, {}, 0, {}, "Settava.exe"},
        {"a slash is not a dash", {"/s"}, false, {}, {}, 0, {}, "Settava.exe"},
        {"missing key",
         {"-sshop1"},
         false,
         {},
         {},
         kDunvaneStartFailedExit,
         {"Модуль Tavro служба управления данными установлен некорректно. Повторите установку и настройку "
          "модуля.\r\n",
          kStartFailed},
         "TavroDataManagementService$shop1"},
        {"blank server name",
         {"-s"},
         true,
         {{"SERVERNAME", "  "}, {"DATABASENAME", "shop"}},
         {},
         kDunvaneStartFailedExit,
         {"В параметрах модуля Tavro служба управления данными не указано имя сервера или имя рабочей базы "
          "данных.Запуск модуля не произведен\r\n",
          kStartFailed},
         "state STOPPED"},
        {"blank database name",
         {"-s"},
         true,
         {{"SERVERNAME", "db"}},
         {},
         kDunvaneStartFailedExit,
         {"не указано имя сервера или имя рабочей базы данных", kStartFailed},
         nullptr},
        {"a port above 65535 is refused, not cut to 16 bits",
         {"-s"},
         true,
         {{"SERVERNAME", "db"}, {"DATABASENAME", "shop"}},
         {{"PORT", 70000}},
         kDunvaneStartFailedExit,
         {"В параметрах модуля Tavro служба управления данными указан неверный номер порта для Tavro служба "
          "удаленных подключений: 70000.Запуск модуля не произведен\r\n",
          kStartFailed},
         "state STOPPED"},
        {"a client list with a name in it",
         {"-s"},
         true,
         {{"SERVERNAME", "db"}, {"DATABASENAME", "shop"}, {"ALLOWEDCLIENTS", "127.0.0.1/32; branch1"}},
         {},
         kDunvaneStartFailedExit,
         {"В параметрах модуля Tavro служба управления данными указан неверный адрес клиентов ALLOWEDCLIENTS: "
          "\"branch1\" (нужны адреса IPv4 и диапазоны вида 10.0.0.0/8 через ';'). Служба не была запущена.\r\n",
          kStartFailed},
         nullptr},
        {"a wrong address of one kind of listener",
         {"-s"},
         true,
         {{"SERVERNAME", "db"}, {"DATABASENAME", "shop"}, {"RMKLISTENADDRESS", "shop-server"}},
         {},
         kDunvaneStartFailedExit,
         {"указан неверный адрес подключений RMKLISTENADDRESS: \"shop-server\". Служба не была запущена.\r\n",
          kStartFailed},
         nullptr},
        {"a wrong list of one kind of listener",
         {"-s"},
         true,
         {{"SERVERNAME", "db"}, {"DATABASENAME", "shop"}, {"PCALLOWEDCLIENTS", "10.0.0.0/40"}},
         {},
         kDunvaneStartFailedExit,
         {"указан неверный адрес клиентов PCALLOWEDCLIENTS: \"10.0.0.0/40\"", kStartFailed},
         nullptr},
    };
    for (const Case& c : cases) {
        ServiceRun run;
        // The empty instance name matches the bare -s of the rows that write a key. None of them
        // sets LOGFILENAME, and their lines are looked for in dive.log.
        if (c.key)
            run.Settings("", c.text, c.numbers);
        run.Start(c.args);
        // Waiting for the exit comes before reading the log, so the file is complete when it is
        // searched.
        EXPECT_EQ(run.Process().Wait(), c.exitCode) << c.what << "\n" << run.Process().EndReport();
        const std::string log = run.Log("dive.log");
        // The position moves past each match, which makes the search check the order too:
        // kStartFailed standing before its reason would not be found.
        size_t at = 0;
        for (const std::string& line : c.logLines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "\nlog:\n" << log;
            // After a miss the position stays where it was, so the remaining lines are still
            // checked from the last match.
            if (found != std::string::npos)
                at = found + line.size();
        }
        // With no expected lines the loop above checks nothing, so an unexpected log line would go
        // unnoticed without this test.
        if (c.logLines.empty()) {
            EXPECT_EQ(log, "") << c.what;
        }
        if (c.stderrText) {
            EXPECT_NE(run.Process().Stderr().find(c.stderrText), std::string::npos) << c.what;
        }
    }
}

// Both rows give valid database names, so the listener's address or port is the only reason left
// for the start-up to fail.
TEST(DunvaneProgram, PortInUseOrAWrongAddressFailsTheStartUp)
{
    // A listening socket of the test holds the port.
    int held = 0;
    // The socket has to stay open until the loop is over. If it were closed earlier, the first
    // row's service could bind the port and would keep running instead of exiting.
    const int holder = servicetest::ListeningSocket(INADDR_ANY, &held);
    ASSERT_GE(holder, 0);
    struct Case {
        const char* address;
        int32_t port;
        std::string logged;
    };
    // The second row takes a free port so that only the address can be refused: 300 does not fit
    // an IPv4 octet, whose largest value is 255.
    const Case cases[] = {
        {"", held,
         "Не удалось запустить модуль Tavro служба управления данными. Возможно, указанный порт доступа занят другим "
         "приложением.\r\n"},
        {"10.0.0.300", servicetest::FreePort(),
         "В параметрах модуля Tavro служба управления данными указан неверный адрес подключений LISTENADDRESS: "
         "\"10.0.0.300\". Служба не была запущена.\r\n"},
    };
    for (const Case& c : cases) {
        ServiceRun run;
        run.Settings("",
                     {{"SERVERNAME", "db"},
                      {"DATABASENAME", "shop"},
                      {"LOGFILENAME", "service.log"},
                      {"LISTENADDRESS", c.address}},
                     {{"PORT", c.port}});
        run.Start({"-s"});
        EXPECT_EQ(run.Process().Wait(), kDunvaneStartFailedExit) << run.Process().EndReport();
        // Full equality, not a search: the reason and kStartFailed must be the only service-level
        // lines, so a start line before the failure would be caught.
        EXPECT_EQ(servicetest::ServiceLines(run.Log()), c.logged + kStartFailed) << c.address;
    }
    close(holder);
}

// Port 0 switches the listener off but is no start-up failure: the service logs that, reaches
// RUNNING and then ends on SIGINT with exit code 0.
TEST(DunvaneProgram, RunsWithoutThePortAndStopsOnSigint)
{
    ServiceRun run;
    run.Settings("", {{"SERVERNAME", "db"}, {"DATABASENAME", "shop"}, {"LOGFILENAME", "service.log"}}, {{"PORT", 0}});
    run.Start({"-s"});
    // The signal may be sent only after the start line is in the log. An earlier one could end the
    // process during start-up, and the expected order of lines would not hold.
    ASSERT_TRUE(WaitForText(run.Path("service.log"), kStarted)) << run.Process().Stderr();
    run.Process().Signal(SIGINT);
    EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
    // The log is the service's own: its group may read it, nobody else.
    struct stat st {};
    ASSERT_EQ(stat(run.Path("service.log").c_str(), &st), 0);
    // The mask drops the file-type bits of st_mode. 0640 is read and write for the owner, read for
    // the group and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(servicetest::ServiceLines(run.Log()),
              "В параметрах модуля Tavro служба управления данными не указан номер порта для Tavro служба удаленных "
              "подключений.Служба не была запущена.\r\n" +
                  std::string(kStarted) + kStopped);
    // The state changes are reported on stderr, separately from the log, so they are checked
    // there.
    const std::string err = run.Process().Stderr();
    EXPECT_NE(err.find("state RUNNING"), std::string::npos) << err;
    EXPECT_NE(err.find("state STOPPED"), std::string::npos) << err;
}

// One session from start to stop: the bound address, two clients connected at once, an answer with
// a table, an answer with an error, and the log after SIGTERM.
TEST(DunvaneProgram, ServesClientsOfANamedInstanceAndStopsOnSigterm)
{
    const int port = servicetest::FreePort();
    ServiceRun run;
    run.DatabaseSettings("shop1", port, "127.0.0.1");
    run.Start({"-sshop1"});
    ASSERT_TRUE(WaitForText(run.Path("service.log"), kStarted)) << run.Process().Stderr();
    // Bound to the loopback address only, as the log says.
    const std::string listening =
        "Tavro служба управления данными ожидает подключений на 127.0.0.1:" + std::to_string(port) + "\r\n";
    // rfind with position 0 can match only at the start, so the result 0 means the log begins with
    // these two lines. The listening line precedes the start line, so a test that has waited for
    // kStarted can connect at once.
    EXPECT_EQ(servicetest::ServiceLines(run.Log()).rfind(listening + kStarted, 0), 0u) << run.Log();
    {
        Client elsewhere(port, "127.0.0.2");
        EXPECT_FALSE(elsewhere.Connected());
    }

    Client first(port), second(port);
    ASSERT_TRUE(first.Connected());
    ASSERT_TRUE(second.Connected());
    CTDMPacket greeting1, greeting2;
    // The server speaks first. The greeting must be read off each connection before a request, or
    // it would be taken for the answer.
    ASSERT_TRUE(ReadPacket(first, greeting1));
    ASSERT_TRUE(ReadPacket(second, greeting2));
    EXPECT_EQ(greeting1.m_kind, kTdmGreeting);
    // Both connections are open together and must be greeted with the same integer.
    EXPECT_EQ(greeting1.GetDataInt(), greeting2.GetDataInt());

    ASSERT_TRUE(first.Send(SqlRequest("SELECT param, value FROM param ORDER BY param")));
    CTDMPacket answer;
    ASSERT_TRUE(ReadPacket(first, answer));
    // The kind is asserted before loading, because only a table image can be read into a CTable.
    ASSERT_EQ(answer.m_kind, kTdmTableImage);
    CTable table;
    EXPECT_TRUE(answer.LoadTable(&table));
    EXPECT_EQ(table.GetFieldCount(), 2);

    // Broken SQL must come back as an error packet on the open connection, not as a disconnect.
    ASSERT_TRUE(second.Send(SqlRequest("SELEC 1")));
    ASSERT_TRUE(ReadPacket(second, answer));
    ASSERT_EQ(answer.m_kind, kTdmErrorText);
    const std::string text = answer.GetDataText().GetText();
    EXPECT_EQ(text.rfind("Ошибка выполнения SQL запроса.", 0), 0u) << text;
    // The error text ends with the statement as it was sent. The tail is 8 characters long: a
    // space and the 7 characters of the statement.
    EXPECT_EQ(text.substr(text.size() - 8), " SELEC 1");

    run.Process().Signal(SIGTERM);
    EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
    // Checked after the process has ended, so a successful connection would mean that something
    // still listens on the port.
    EXPECT_FALSE(Client(port).Connected());  // the listening socket is closed

    const std::string log = run.Log();
    EXPECT_NE(log.find("Установлено соединение с удаленным адресом 127.0.0.1"), std::string::npos);
    EXPECT_NE(log.find("SQL запрос выполнен. Отправлен результат."), std::string::npos);
    EXPECT_NE(log.find("SQL запрос выполнен с ошибкой. Отправлена ошибка."), std::string::npos);
    EXPECT_NE(log.find(kStopped), std::string::npos);
    // Neither the connect string nor the password reaches the log.
    const std::string password = testsupport::Postgres().servicePassword;
    // The log is read after a full session, so this covers the lines of connecting, querying and
    // stopping alike.
    EXPECT_EQ(log.find(password), std::string::npos);
    EXPECT_EQ(log.find("PWD="), std::string::npos);
    // The instance given with -s is appended to the service name after a dollar sign.
    EXPECT_NE(run.Process().Stderr().find("TavroDataManagementService$shop1: state RUNNING"), std::string::npos);
}

// The node listener runs in the same process as the SQL port, and a single SIGTERM has to end
// both.
TEST(DunvaneProgram, StartsTheNodeExchangeServerAndOneStopEndsIt)
{
    const int port = servicetest::FreePort();
    const int nodePort = servicetest::FreePort();
    ServiceRun run;
    run.DatabaseSettings("node1", port, "127.0.0.1");
    run.Settings("node1", {{"RMKCNODE", "0001"}, {"RMKFOLDER", run.Path("")}},
                 {{"RMKPORT", nodePort}, {"RMKINTERVAL", 600}, {"RMKDLVINTVAL", 600}});
    run.Start({"-snode1"});
    ASSERT_TRUE(WaitForText(run.Path("service.log"), kStarted)) << run.Process().Stderr();
    EXPECT_NE(run.Log().find("Служба обмена с РМК (узел 0001) запущена, ожидает подключений на 127.0.0.1:" +
                             std::to_string(nodePort) + "."),
              std::string::npos)
        << run.Log();
    {
        // An accepted node is asked for its next file at once: a 56-byte
        // node packet of type 1 from node 0001.
        Client node(nodePort);
        // The test sends nothing on this connection. The packet read next is the server's own
        // first move, and the block closes the client before the stop.
        ASSERT_TRUE(node.Connected());
        const std::string packet = node.Receive(56);
        ASSERT_EQ(packet.size(), 56u);
        // The packet starts with a four-byte mark. Its type is read from byte 8 and the node's
        // number from bytes 12 to 15, which must equal RMKCNODE.
        EXPECT_EQ(packet.substr(0, 4), "TRMK");
        EXPECT_EQ(packet[8], 1);
        EXPECT_EQ(packet.substr(12, 4), "0001");
    }
    run.Process().Signal(SIGTERM);
    // The explicit limit makes a server that does not end on the stop fail the test instead of
    // holding it up.
    EXPECT_EQ(run.Process().Wait(std::chrono::seconds(10)), 0) << run.Process().EndReport();
    EXPECT_FALSE(Client(nodePort).Connected());
    EXPECT_NE(run.Log().find("Установлено соединение с удаленным адресом 127.0.0.1"), std::string::npos);
}

// The answers are decoded by a separate Python script. An error made alike in the C++ writer and
// reader would cancel out in a C++ client, but shows here.
TEST(DunvaneProgram, IndependentPythonClientReadsGreetingAndPackedTable)
{
    const int port = servicetest::FreePort();
    ServiceRun run;
    run.DatabaseSettings("", port);
    run.Start({"-s"});
    ASSERT_TRUE(WaitForText(run.Path("service.log"), kStarted)) << run.Process().Stderr();
    // Without an address the port is bound on every interface, and with no
    // list of clients the log says that every host may run SQL.
    EXPECT_NE(run.Log().find("ожидает подключений на 0.0.0.0:" + std::to_string(port) + "\r\n"), std::string::npos);
    EXPECT_NE(run.Log().find("Внимание: порт " + std::to_string(port) +
                             " (PORT) открыт на адресе 0.0.0.0, а список разрешенных клиентов пуст: принимается "
                             "подключение любого узла, которому доступен этот порт. Такой клиент может выполнять любые "
                             "SQL-запросы от имени пользователя базы данных " +
                             testsupport::Postgres().serviceUser + ".\r\n"),
              std::string::npos)
        << run.Log();

    // The test's source folder, absolute (ctest sets it), as __FILE__ may be
    // relative to the build folder.
    const char* folder = std::getenv("TAVRO_TEST_DATA");
    const std::filesystem::path here =
        folder ? std::filesystem::path(folder) : std::filesystem::path(__FILE__).parent_path();
    // The path climbs from the tests' folder to the service's tools, so it depends on where this
    // source lies in the tree.
    const std::string script = (here / "../../service/tools/tdmquery.py").string();
    const std::string out = run.Path("python.txt");
    // Runs the script through the shell and returns stdout and stderr together. The SQL stands in
    // double quotes, so it may hold apostrophes but no double quotes or dollar signs. Each call
    // overwrites the same output file, so a result has to be kept in a string before the next
    // call.
    auto query = [&](const std::string& options, const std::string& sql) {
        const std::string command = python_peer::Interpreter() + " '" + script + "' " + options + " 127.0.0.1 " +
                                    std::to_string(port) + " \"" + sql + "\" > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(out);
        return ReadFile(out);
    };
    // With -v: the protocol's facts.
    const std::string facts = query("-v", "SELECT n, n * 7 AS pad FROM generate_series(1, 300) AS n");
    // The line ends belong to the patterns: without them "records: 300" would also match 3000.
    for (const char* line : {"greeting kind: 6\n", "greeting total: 49\n", "greeting magic bytes: QMDT\n",
                             "answer kind: table\n", "packed: yes\n", "records: 300\n", "fields: n,pad\n"})
        EXPECT_NE(facts.find(line), std::string::npos) << line << "\n" << facts;
    EXPECT_NE(facts.find("connection id: "), std::string::npos);

    // Without: the values as a table, the first 20 records of a long answer.
    const std::string table =
        query("", "SELECT n, 'ряд ' || n AS t, n / 4.0 AS x FROM generate_series(1, 25) AS n ORDER BY n");
    EXPECT_EQ(table.find("greeting"), std::string::npos) << table;
    // The terminal's text is UTF-8.
    for (const char8_t* line : {u8"n  | t      | x\n", u8"---+--------+-----\n", u8" 1 | ряд 1  | 0.25\n",
                                u8"20 | ряд 20 |    5\n", u8"(25 records, the first 20 shown)\n"})
        EXPECT_NE(table.find(reinterpret_cast<const char*>(line)), std::string::npos)
            << reinterpret_cast<const char*>(line) << "\n"
            << table;
    // Record 21 is the first one beyond the limit of 20, so it must not be printed although the
    // query returned 25.
    EXPECT_EQ(table.find(reinterpret_cast<const char*>(u8"ряд 21")), std::string::npos) << table;
    // The query helper expects exit code 0 here as well: an SQL error is printed as text and does
    // not make the script fail.
    EXPECT_NE(query("", "SELECT nothing FROM no_such_table").find("error: "), std::string::npos);

    run.Process().Signal(SIGTERM);
    EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
}

}  // namespace
