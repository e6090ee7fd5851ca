// Branch access on PostgreSQL: several branch databases in the test cluster,
// sprbranch in the main database, one branch reached through the in-process
// stand-in of the data-management client. Branch servers are reached over
// the cluster's Unix socket through folders of their own (the connect
// template has no port item for PostgreSQL's driver), so two folders stand
// for two servers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/workers/branch.h"
#include "core/workers/dataconnection.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;

const char* const kBadParameters = "Неправильное количество или тип параметров функции.";
const char* const kNoMainConnection = "Не указано основное соединение с базой данных.";
const char* const kBranchSql = "SELECT branch, amount, note FROM sales";

// The braces are part of the value, because the alias is used as a DRIVER item.
std::string Driver()
{
    return std::string("{") + testsupport::kPgDriverAlias + "}";
}

// A folder whose socket entry leads to the cluster: a "server" without port.
std::string SocketFolder()
{
    const auto& c = testsupport::Postgres();
    const std::string dir = testsupport::TempDir();
    // PostgreSQL names its socket after the port, and a client given no port looks for 5432. The
    // link maps that name to the cluster's real port. It needs a new folder per call, as a second
    // link of the same name would fail.
    EXPECT_EQ(symlink((c.dir + "/.s.PGSQL." + c.port).c_str(), (dir + "/.s.PGSQL.5432").c_str()), 0);
    return dir;
}

// Goes over TCP with an explicit port. The setup sessions and the in-process remote servers use
// it, whereas the branches under test get their connect string from the template.
std::string ConnectTo(const std::string& database)
{
    const auto& c = testsupport::Postgres();
    return "DRIVER=" + Driver() + ";SERVER=127.0.0.1;PORT=" + c.port + ";DATABASE=" + database + ";UID=" + c.user +
           ";PWD=" + c.password;
}

// A failed ASSERT leaves just this helper. The calling test records the failure but carries on
// with its next line.
void Exec(OdbcSession& s, const std::string& sql)
{
    auto r = s.Run(sql);
    ASSERT_TRUE(r.ok) << sql << ": " << r.error;
}

struct World {
    std::string mainServer;   // the main database's server (a socket folder)
    std::string otherServer;  // a second folder: another server
};

// Branch databases br_a (3 rows, amounts 1+2+3), br_b (2 rows, 10+20),
// br_c (4 rows, 100 each; reached online) and the main database (1 row,
// 1000). Branches: A, B on the other server; C online; M on the main
// server in the main database; D whose database does not exist; O'K on
// the other server in br_a.
const World& BranchWorld()
{
    // The databases are built once per process and shared, so a test that changes sales or
    // sprbranch has to put things back.
    static World world;
    static bool done = false;
    if (done)
        return world;
    // Set before the work starts: a setup that fails is reported once and not repeated for each
    // test.
    done = true;
    testsupport::UseTestOdbcIni();
    world.mainServer = SocketFolder();
    world.otherServer = SocketFolder();
    const auto& c = testsupport::Postgres();
    OdbcSession main(testsupport::PgConnect());
    EXPECT_TRUE(main.connected()) << main.error();
    // Dropped first so that leftovers from an earlier run on the same cluster do not make CREATE
    // fail.
    for (const char* db : {"br_a", "br_b", "br_c"}) {
        Exec(main, std::string("DROP DATABASE IF EXISTS ") + db);
        Exec(main, std::string("CREATE DATABASE ") + db);
    }
    // The amounts differ by powers of ten between the databases, so a sum tells which branches
    // arrived: 6 for br_a, 30 for br_b, 400 for br_c and 1000 for the main one.
    struct Fill {
        const char* database;
        std::vector<std::string> rows;
    } fills[] = {
        {"br_a", {"('A', 1, 'a1')", "('A', 2, 'a''2')", "('A', 3, NULL)"}},
        {"br_b", {"('B', 10, 'b1')", "('B', 20, 'b2')"}},
        {"br_c", {"('C', 100, 'c1')", "('C', 100, 'c2')", "('C', 100, 'c3')", "('C', 100, 'c4')"}},
        {c.database.c_str(), {"('M', 1000, 'm')"}},
    };
    for (const Fill& f : fills) {
        OdbcSession s(ConnectTo(f.database));
        EXPECT_TRUE(s.connected()) << s.error();
        Exec(s, "DROP TABLE IF EXISTS sales");
        Exec(s, "CREATE TABLE sales (branch varchar(10), amount integer, note varchar(40))");
        for (const std::string& row : f.rows)
            Exec(s, "INSERT INTO sales VALUES " + row);
    }
    // The star query reads its list from this table, and its test expects an exact number of
    // branches, so no other rows may remain.
    Exec(main, "DELETE FROM sprbranch");
    // C deliberately names br_a as its local database and br_c as its remote one. Amounts of 100
    // then prove that the online route was taken.
    Exec(main, "INSERT INTO sprbranch (code, localserver, dbase, remoteserver, remotebase, f_online) VALUES"
               " ('A', '" +
                   world.otherServer +
                   "', 'br_a', '', '', 0),"
                   " ('B', '" +
                   world.otherServer +
                   "', 'br_b', '', '', 0),"
                   " ('C', '" +
                   world.otherServer +
                   "', 'br_a', 'remote-c', 'br_c', 1),"
                   " ('M', '" +
                   world.mainServer + "', '" + c.database +
                   "', '', '', 0),"
                   " ('D', '" +
                   world.otherServer +
                   "', 'no_such_db', '', '', 0),"
                   " ('O''K', '" +
                   world.otherServer + "', 'br_a', '', '', 0)");
    // Makes the name remote-c reachable inside the process, at the port used when an sprbranch
    // entry gives none.
    RegisterLocalBranchServer("remote-c", kBranchServerPort, ConnectTo("br_c").c_str());
    return world;
}

class Branches : public ::testing::Test {
protected:
    void SetUp() override
    {
        const World& w = BranchWorld();
        const auto& c = testsupport::Postgres();
        ASSERT_TRUE(main.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << main.GetErrorText().GetText();
        // A borrowed pointer. The fixture declares main before dc, so dc is destroyed first and
        // never points to a dead connection.
        dc.m_database = &main;
        // Uses the same folder text as branch M, which is how M can be recognised as living on the
        // main server.
        dc.SetServer(w.mainServer.c_str());
        dc.m_userName = c.user.c_str();
        dc.m_password = c.password.c_str();
        dc.m_driverName = Driver().c_str();
    }
    CDatabase main;
    CDataConnection dc;
};

struct Totals {
    int rows = 0;
    int amount = 0;
};

// Adds up the amount column and counts the rows. A table that was never opened gives zeros, so a
// missing result fails the comparison instead of being scanned.
Totals Sum(CTable& t)
{
    Totals s;
    if (!t.IsTableOpen())
        return s;
    const int field = t.GetFieldIndex("amount");
    t.BeginScan();
    while (t.ScanNext()) {
        ++s.rows;
        s.amount += std::atoi(t.GetFieldText(field).GetText());
    }
    return s;
}

// The same for a cursor, which is walked by zero-based record number.
Totals Sum(CDataCursor& cur)
{
    Totals s;
    const int field = cur.FindField("amount");
    for (int i = 0; i < cur.GetRecordCount(); ++i) {
        cur.Go(i, false);
        ++s.rows;
        s.amount += cur.GetInt(field);
    }
    return s;
}

// Counts "\r\n" pairs. The gathered error text has one such line per failed branch, so this gives
// the number of failures.
int Lines(const CString& text)
{
    int n = 0;
    for (const char* p = text.GetText(); (p = std::strstr(p, "\r\n")); p += 2)
        ++n;
    return n;
}

TEST(BranchConnectString, Templates)
{
    // The type selects the template: 2 is DB2, 3 goes by DSN, and 0 as well as the unknown 7 give
    // the SQL Server form. Port 0 drops the port from that form but leaves an empty PORT item for
    // DB2. The driver name counts for the SQL Server form, where it is put in braces unless it
    // already has them.
    struct Case {
        int32_t type;
        const char* host;
        int32_t port;
        const char* user;
        const char* password;
        const char* driver;
        const char* expected;
    } cases[] = {
        {0, "host", 1450, "sa", "pw", "",
         "DRIVER={SQL SERVER};SERVER=host,1450;UID=sa;PWD=pw;DATABASE=db;AutoTranslate=No"},
        {0, "host", 0, "sa", "pw", "FreeTDS",
         "DRIVER={FreeTDS};SERVER=host;UID=sa;PWD=pw;DATABASE=db;AutoTranslate=No"},
        {2, "host", 1450, "u", "p", "ignored",
         "DRIVER={IBM DB2 ODBC DRIVER};HOSTNAME=host;PORT=1450;DATABASE=db;PROTOCOL=TCPIP;UID=u;PWD=p"},
        {2, "host", 0, "u", "p", "",
         "DRIVER={IBM DB2 ODBC DRIVER};HOSTNAME=host;PORT=;DATABASE=db;PROTOCOL=TCPIP;UID=u;PWD=p"},
        {3, "dsn1", 0, "u", "p", "",
         "DSN=dsn1;UID=u;PWD=p;DBQ=db;DBA=W;APA=T;FEN=T;QTO=T;FRC=10;FDL=10;LOB=T;RST=T;FRL=F;MTS=F;CSR=F;PFC=10;TLO="
         "0;"},
        {7, "h", 0, "u", "p", "", "DRIVER={SQL SERVER};SERVER=h;UID=u;PWD=p;DATABASE=db;AutoTranslate=No"},
        // Values that could add items of their own are put in braces.
        {0, "h", 0, "u;x", "a;PWD=evil", "",
         "DRIVER={SQL SERVER};SERVER=h;UID={u;x};PWD={a;PWD=evil};DATABASE=db;AutoTranslate=No"},
        {0, "h", 0, "u", "p}w", "", "DRIVER={SQL SERVER};SERVER=h;UID=u;PWD={p}}w};DATABASE=db;AutoTranslate=No"},
        {0, "h", 0, "u", " p", "", "DRIVER={SQL SERVER};SERVER=h;UID=u;PWD={ p};DATABASE=db;AutoTranslate=No"},
        {0, "h", 0, "u", "a=b", "{Tavro PostgreSQL}",
         "DRIVER={Tavro PostgreSQL};SERVER=h;UID=u;PWD={a=b};DATABASE=db;AutoTranslate=No"},
        {3, "dsn1", 0, "u", "p;x", "",
         "DSN=dsn1;UID=u;PWD={p;x};DBQ=db;DBA=W;APA=T;FEN=T;QTO=T;FRC=10;FDL=10;LOB=T;"
         "RST=T;FRL=F;MTS=F;CSR=F;PFC=10;TLO=0;"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(
            CBranchConnection::BuildConnectString(c.type, c.host, c.port, c.user, c.password, "db", c.driver).GetText(),
            c.expected);
}

TEST(BranchSql, TextsEscapeTheCode)
{
    EXPECT_STREQ(
        BranchLookupSql("A1").GetText(),
        "SELECT localserver, dbase, remoteserver, remotebase, f_online\tFROM sprbranch\t\t\t\t\t\t\t\t\t\t\t\t\t"
        "WHERE code= 'A1'");
    // Each apostrophe is doubled, so the whole input stays one string literal and the OR never
    // becomes part of the condition.
    const std::string injected = BranchLookupSql("x' OR '1'='1").GetText();
    EXPECT_EQ(injected.substr(injected.find("WHERE")), "WHERE code= 'x'' OR ''1''=''1'");
    EXPECT_STREQ(BranchCodePrefix(" O'K ").GetText(), "DECLARE @branch char( 3 ); SELECT @branch= ' O''K ';");
    EXPECT_STREQ(BranchCodeListSql(tsql::Dialect::SqlServer).GetText(),
                 "EXECUTE sp_getcodelist 'S36', 'dbase <> '''' OR ( remoteserver<>'''' AND f_online = 1 )'");
}

TEST(BranchServerEntry, HostAndPort)
{
    // Text after the colon is the port. If it is absent, empty or not a number, as in "srv:x1",
    // port 95 is used and the host is still cut at the colon.
    struct Case {
        const char* text;
        const char* host;
        int32_t port;
    } cases[] = {{"srv", "srv", 95}, {"srv:1234", "srv", 1234}, {"srv:", "srv", 95}, {"srv:x1", "srv", 95}};
    for (const Case& c : cases) {
        CBranchServer s("B1", c.text, "remote db", 300);
        EXPECT_STREQ(s.m_host.GetText(), c.host) << c.text;
        EXPECT_EQ(s.m_port, c.port) << c.text;
        EXPECT_STREQ(s.m_code.GetText(), "B1");
        EXPECT_EQ(s.m_idleTimeout, 300);
        EXPECT_TRUE(s.m_extra.IsEmpty());
    }
}

TEST(BranchRemote, ConnectFailureNamesTheServer)
{
    struct Case {
        const char* server;
        const char* tail;
    } cases[] = {{"nohost", " (nohost)"}, {"nohost:77", " (nohost:77)"}};
    for (const Case& c : cases) {
        // No server is registered under these names, so the constructor itself fails. It reports
        // that through m_failed and m_errorText and leaves no client behind.
        CBranchConnection b(c.server, "db", "u", "p", kBranchRemote, "", "X");
        EXPECT_TRUE(b.m_failed);
        EXPECT_FALSE(b.m_connected);
        EXPECT_EQ(b.m_client, nullptr);
        const std::string text = b.m_errorText.GetText();
        EXPECT_EQ(text.rfind("Ошибка подключения к удаленному серверу.", 0), 0u) << text;
        // The length must exceed the fixed beginning plus the tail, which means that a reason
        // stands between them.
        EXPECT_GT(text.size(), std::strlen("Ошибка подключения к удаленному серверу.") + std::strlen(c.tail));
        EXPECT_EQ(text.substr(text.size() - std::strlen(c.tail)), c.tail);
        CTable t;
        // A query on a connection that never came up returns false, although there is no client to
        // send it.
        EXPECT_FALSE(b.QueryToTable(kBranchSql, &t, false, true));
    }
}

// A scripted client: answers every request with the reply it is told.
struct Script {
    // Index into the client's m_events: the event that SendSQL sets to announce the outcome.
    int reply = CBranchRemoteClient::kErrorReceived;
    bool sendFails = false;
    std::vector<std::string> sent;
    // Where the client was told to store rows at the moment of sending.
    CTable* resultAtSend = nullptr;
};
// The connection creates its client inside its own constructor, so the reply is laid down here
// beforehand and the requests are read back from here.
Script g_script;

class ScriptedClient : public CBranchRemoteClient {
public:
    int Connect() override { return 1; }
    bool IsConnected() const override { return true; }
    // Plays both outcomes of a request. A failed send returns false and sets no event, with the
    // reason in m_socketError. Otherwise the reply text is stored before the event is set, since
    // the waiting side may read it as soon as the event fires.
    bool SendSQL(const char* sql, const char* branch) override
    {
        g_script.sent.push_back(std::string(branch) + ": " + sql);
        g_script.resultAtSend = m_resultTable;
        if (g_script.sendFails) {
            m_socketError = "socket closed";
            return false;
        }
        m_replyError = "remote says no";
        SetEvent(m_events[g_script.reply]);
        return true;
    }
};

TEST(BranchRemote, RepliesOfTheClient)
{
    SetBranchClientFactory([]() -> CBranchRemoteClient* { return new ScriptedClient; });
    // A rollback goes out only if it was asked for and the server answered with an error, which
    // makes two requests. After a lost connection or a failed send there is just the original one,
    // even with rollback requested.
    struct Case {
        int reply;
        bool sendFails;
        bool rollback;
        const char* text;
        size_t requests;
    } cases[] = {
        {CBranchRemoteClient::kErrorReceived, false, true, "remote says no", 2},
        {CBranchRemoteClient::kErrorReceived, false, false, "remote says no", 1},
        {CBranchRemoteClient::kConnectionEnded, false, true, "Ошибка подключения к удаленному серверу.", 1},
        {CBranchRemoteClient::kErrorReceived, true, true, "socket closed", 1},
    };
    for (const Case& c : cases) {
        // Clears the requests recorded by the previous case before the next connection is made.
        g_script = Script{};
        g_script.reply = c.reply;
        g_script.sendFails = c.sendFails;
        CBranchConnection b("far:1200", "db", "u", "p", kBranchRemote, "", "K1");
        ASSERT_TRUE(b.m_connected);
        EXPECT_EQ(b.m_client->m_port, 1200);
        CTable t;
        EXPECT_FALSE(b.QueryToTable("SELECT 1", &t, c.rollback, false));
        EXPECT_STREQ(b.m_errorText.GetText(), c.text);
        ASSERT_EQ(g_script.sent.size(), c.requests);
        EXPECT_EQ(g_script.sent[0], "K1: SELECT 1");
        if (c.requests == 2) {
            EXPECT_EQ(g_script.sent[1], "K1: IF @@TRANCOUNT > 0 ROLLBACK");
        }
        EXPECT_EQ(g_script.resultAtSend, &t);  // a table made anew receives the image itself
        // The client must be back on its own table after the query, because t dies at the end of
        // this turn while a pointer to it would remain.
        EXPECT_EQ(b.m_client->GetResultTable(), &b.m_client->GetOwnTable());
    }
    // Without a port the client goes to the default port.
    CBranchConnection b("far", "db", "u", "p", kBranchRemote, "", "K1");
    EXPECT_EQ(b.m_client->m_port, kBranchServerPort);
    // Puts the default factory back; the later online branches need the in-process client and not
    // the scripted one.
    SetBranchClientFactory(nullptr);
}

TEST_F(Branches, OdbcConnectFailureKeepsTheDriverText)
{
    CBranchConnection b(BranchWorld().otherServer.c_str(), "no_such_db", dc.m_userName, dc.m_password, kBranchSqlServer,
                        dc.m_driverName, "D");
    EXPECT_TRUE(b.m_failed);
    EXPECT_FALSE(b.m_connected);
    // The driver's message names the database, so finding that name shows the original text was
    // kept.
    EXPECT_NE(std::string(b.m_errorText.GetText()).find("no_such_db"), std::string::npos) << b.m_errorText.GetText();
}

// Passwords with ';', braces, '=' or outer blanks reach the server whole.
// The server is reached over TCP here, where the cluster asks for the
// password (the server text carries the driver's own PORT item).
TEST_F(Branches, AwkwardPasswordsConnect)
{
    const auto& c = testsupport::Postgres();
    const std::string server = "127.0.0.1;PORT=" + c.port;
    for (const char* password : testsupport::kAwkwardPasswords) {
        // Changes the password of the same role in each turn, so both connections below are
        // checked against the current one.
        ASSERT_TRUE(testsupport::SetPgRole("branch_odd", password)) << password;
        CBranchConnection b(server.c_str(), "br_a", "branch_odd", password, kBranchSqlServer, dc.m_driverName, "A");
        EXPECT_TRUE(b.m_connected) << password << ": " << b.m_errorText.GetText();
        // The counterpart: if the server let this one in, the success above would say nothing
        // about how the password was passed on.
        CBranchConnection wrong(server.c_str(), "br_a", "branch_odd", "wrong", kBranchSqlServer, dc.m_driverName, "A");
        EXPECT_FALSE(wrong.m_connected);
    }
}

TEST_F(Branches, MissingConnectionObjectHasARealText)
{
    CBranchConnection b(BranchWorld().otherServer.c_str(), "br_a", dc.m_userName, dc.m_password, kBranchSqlServer,
                        dc.m_driverName, "A");
    ASSERT_TRUE(b.m_connected) << b.m_errorText.GetText();
    // Simulates a connection object that has gone missing while m_connected is still true. The
    // record set goes before the database it works on, and both pointers are set to null so that
    // the destructor of b does not delete them again.
    delete b.m_recordset;
    b.m_recordset = nullptr;
    delete b.m_database;
    b.m_database = nullptr;
    CTable t;
    EXPECT_FALSE(b.QueryToTable(kBranchSql, &t, false, false));
    EXPECT_STREQ(b.m_errorText.GetText(), "Нет соединения с сервером филиала.");
}

TEST_F(Branches, QueryOneBranchCreatesOrAppends)
{
    CBranchConnection b(BranchWorld().otherServer.c_str(), "br_a", dc.m_userName, dc.m_password, kBranchSqlServer,
                        dc.m_driverName, "A");
    ASSERT_TRUE(b.m_connected) << b.m_errorText.GetText();
    // The last argument chooses between making the result anew and appending. The three rows of
    // br_a become six by appending and are three again once the table is made anew.
    CTable t;
    ASSERT_TRUE(b.QueryToTable(kBranchSql, &t, false, false));
    ASSERT_TRUE(b.QueryToTable(kBranchSql, &t, false, true));
    EXPECT_EQ(Sum(t).rows, 6);
    ASSERT_TRUE(b.QueryToTable(kBranchSql, &t, false, false));  // made anew
    EXPECT_EQ(Sum(t).rows, 3);

    // Appending to a cursor that holds nothing yet must create it, so the sum is 1 + 2 + 3.
    CDataCursor cur;
    ASSERT_TRUE(b.QueryToCursor(kBranchSql, &cur, false, true));
    EXPECT_EQ(Sum(cur).amount, 6);

    // A failing statement: the result's text and the SQL; no result object:
    // the connection's text and the statement.
    CTable bad;
    EXPECT_FALSE(b.QueryToTable("SELECT * FROM no_such_table", &bad, true, false));
    EXPECT_TRUE(b.m_failed);
    EXPECT_NE(std::string(b.m_errorText.GetText()).find("no_such_table"), std::string::npos);
    // Without a result object there is no result text to take, so the message ends with a blank
    // and the statement itself.
    EXPECT_FALSE(b.QueryToTable("UPDATE no_such_table SET x = 1", nullptr, true, false));
    EXPECT_NE(std::string(b.m_errorText.GetText()).find(" UPDATE no_such_table SET x = 1"), std::string::npos);
    // The condition matches no row, which keeps the shared data intact. Its success must also
    // clear m_failed from the failure before it.
    EXPECT_TRUE(b.QueryToTable("UPDATE sales SET note = note WHERE 1 = 0", nullptr, false, false));
    EXPECT_FALSE(b.m_failed);
    EXPECT_TRUE(b.IsAlive());
}

TEST_F(Branches, LookupFindsOnlineBranchesAndEscapesCodes)
{
    CBranchEntry* c = dc.GetBranchConnection("C", nullptr, nullptr, false);
    ASSERT_NE(c, nullptr) << dc.m_errorText.GetText();
    ASSERT_NE(c->m_connection, nullptr);
    EXPECT_EQ(c->m_connection->m_type, kBranchRemote);  // f_online wins over localserver
    EXPECT_TRUE(c->m_connection->m_connected) << c->m_connection->m_errorText.GetText();
    EXPECT_EQ(dc.GetBranchConnection("c", nullptr, nullptr, true), c);  // found without case; alive: kept

    CBranchEntry* ok = dc.GetBranchConnection("O'K", nullptr, nullptr, false);
    ASSERT_NE(ok, nullptr) << dc.m_errorText.GetText();
    EXPECT_TRUE(ok->m_connection->m_connected) << ok->m_connection->m_errorText.GetText();
    // C and O'K. The lookup of "c" found the existing entry and did not add a third.
    EXPECT_EQ(dc.m_branchCount, 2);

    // A code sprbranch does not hold reads as empty columns: the branch is
    // the main server itself. An apostrophe in it changes nothing.
    CBranchEntry* unknown = dc.GetBranchConnection("Z'Z", nullptr, nullptr, false);
    ASSERT_NE(unknown, nullptr) << dc.m_errorText.GetText();
    EXPECT_FALSE(dc.m_failed);
    EXPECT_STREQ(unknown->m_connection->m_serverText.GetText(), dc.m_serverText.GetText());
    EXPECT_EQ(dc.m_branchCount, 3);
}

TEST_F(Branches, BadArguments)
{
    CTable t;
    // A list of nothing but separators counts as empty. The target table and the final query
    // belong together, so a final query with a missing or blank target is refused.
    struct Case {
        const char* list;
        const char* target;
        const char* final;
        const char* text;
    } cases[] = {
        {" , \t,\r\n", nullptr, nullptr, kBadParameters},
        {"", nullptr, nullptr, kBadParameters},
        {"A", nullptr, "SELECT 1", kBadParameters},
        {"A", "  ", "SELECT 1", kBadParameters},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(dc.QueryBranches(c.list, kBranchSql, &t, nullptr, 'T', c.target, c.final, false, false));
        EXPECT_TRUE(dc.m_failed);
        EXPECT_STREQ(dc.m_errorText.GetText(), c.text) << c.list;
    }
    // Has no main database, which it needs for looking up branches, so both the query and the
    // single lookup fail.
    CDataConnection orphan;
    EXPECT_FALSE(orphan.QueryBranches("*", kBranchSql, &t, nullptr, 'T', nullptr, nullptr, false, false));
    EXPECT_STREQ(orphan.m_errorText.GetText(), kNoMainConnection);
    EXPECT_EQ(orphan.GetBranchConnection("A", nullptr, nullptr, false), nullptr);
}

TEST_F(Branches, GatherIntoOneTableAndOneCursor)
{
    // The online branch first: its rows must make the fresh result.
    CTable t;
    // Commas and blanks both separate codes. 'T' delivers into the table and 'C' into the cursor;
    // the other pointer may be null.
    ASSERT_TRUE(dc.QueryBranches("C, A B", kBranchSql, &t, nullptr, 'T', nullptr, nullptr, false, false))
        << dc.m_errorText.GetText();
    // Rows 4 + 3 + 2 = 9, amounts 400 + 6 + 30 = 436. The cursor query below adds M with one row
    // of 1000.
    const Totals tt = Sum(t);
    EXPECT_EQ(tt.rows, 9);
    EXPECT_EQ(tt.amount, 436);

    CDataCursor cur;
    ASSERT_TRUE(dc.QueryBranches("A,B,C,M", kBranchSql, nullptr, &cur, 'C', nullptr, nullptr, false, false))
        << dc.m_errorText.GetText();
    const Totals ct = Sum(cur);
    EXPECT_EQ(ct.rows, 10);
    EXPECT_EQ(ct.amount, 1436);

    // A code listed again (in any case) runs again on the same connection.
    CTable twice;
    // Duplicates are not dropped: three runs of three rows give nine.
    ASSERT_TRUE(dc.QueryBranches("A,a,A", kBranchSql, &twice, nullptr, 'T', nullptr, nullptr, false, false));
    EXPECT_EQ(Sum(twice).rows, 9);

    CDataCursor online;
    ASSERT_TRUE(dc.QueryBranches("C", kBranchSql, nullptr, &online, 'C', nullptr, nullptr, false, false));
    EXPECT_EQ(Sum(online).rows, 4);
}

TEST_F(Branches, AFailingBranchGivesItsOwnLine)
{
    CTable t;
    // D cannot connect, yet B after it is still queried. The call as a whole returns false, with
    // one line for D.
    EXPECT_FALSE(dc.QueryBranches("A,D,B", kBranchSql, &t, nullptr, 'T', nullptr, nullptr, false, false));
    EXPECT_TRUE(dc.m_failed);
    EXPECT_EQ(Lines(dc.m_errorText), 1);
    EXPECT_NE(std::string(dc.m_errorText.GetText()).find("no_such_db"), std::string::npos);
    EXPECT_EQ(Sum(t).amount, 36);  // A and B arrived

    // A failing statement on the online branch comes back as its reply.
    CTable u;
    // One line for each of the two branches: the failure on C does not keep A from being tried.
    EXPECT_FALSE(
        dc.QueryBranches("C,A", "SELECT * FROM no_such_table", &u, nullptr, 'T', nullptr, nullptr, false, true));
    EXPECT_EQ(Lines(dc.m_errorText), 2);
}

TEST_F(Branches, StarQueriesEveryListedBranch)
{
    CDataCursor cur;
    // False because of D alone; the rows of the other five branches are in the cursor all the
    // same. Blanks before the star are ignored.
    EXPECT_FALSE(dc.QueryBranches("  *", kBranchSql, nullptr, &cur, 'C', nullptr, nullptr, false, false));
    EXPECT_EQ(Lines(dc.m_errorText), 1);  // D
    // A, B, C, M and O'K (br_a again).
    EXPECT_EQ(Sum(cur).amount, 6 + 30 + 400 + 1000 + 6);
    // The entry of D is counted too, although its connection failed.
    EXPECT_EQ(dc.m_branchCount, 6);
}

TEST_F(Branches, IntoATableOfTheMainDatabaseThenTheFinalQuery)
{
    // A session apart from the fixture's own connection, used to prepare the tables and to look at
    // what was written.
    OdbcSession s(testsupport::PgConnect());
    Exec(s, "DROP TABLE IF EXISTS branch_total");
    Exec(s, "CREATE TABLE branch_total (branch varchar(10), amount integer, note varchar(40))");
    // A second online branch E (br_b again), for this test only.
    Exec(s, "INSERT INTO sprbranch (code, remoteserver, remotebase, f_online) VALUES ('E', 'remote-e:96', 'br_b', 1)");
    // The port has to match the one in the sprbranch entry, 'remote-e:96', or the client would not
    // find this server.
    RegisterLocalBranchServer("remote-e", 96, ConnectTo("br_b").c_str());
    // A and B: another server (copied); M: the main server (INSERT there);
    // C and E: online (received into the one result, then exported, in turn).
    CTable result;
    // The branch rows go into branch_total, and result receives only the final query. That is one
    // row with 3 + 2 + 1 + 4 + 2 = 12 and 6 + 30 + 1000 + 400 + 30 = 1466.
    const bool ok = dc.QueryBranches("A B M C E", kBranchSql, &result, nullptr, 'T', "branch_total",
                                     "SELECT count(*) AS n, sum(amount) AS total FROM branch_total", false, false);
    // Removed before the assertion, which would leave the test on failure and let E turn up in the
    // star query.
    Exec(s, "DELETE FROM sprbranch WHERE code = 'E'");
    ASSERT_TRUE(ok) << dc.m_errorText.GetText();
    ASSERT_TRUE(result.IsTableOpen());
    ASSERT_EQ(result.GetRecCount(), 1);
    result.Go(0);
    // Compared as numbers, so it does not matter how the column text writes them.
    EXPECT_EQ(std::atof(result.GetFieldText(result.GetFieldIndex("n")).GetText()), 12);
    EXPECT_EQ(std::atof(result.GetFieldText(result.GetFieldIndex("total")).GetText()), 1466);
    auto notes = s.Run("SELECT note FROM branch_total WHERE branch = 'A' ORDER BY amount");
    ASSERT_TRUE(notes.ok) << notes.error;
    EXPECT_EQ(notes.rows, (testsupport::Rows{{"a1"}, {"a'2"}, {""}}));  // texts copy NULL as empty

    // The final query fails: its text and SQL.
    CDataCursor cur;
    // The target table exists and M can fill it, so the failure comes from the final query.
    EXPECT_FALSE(dc.QueryBranches("M", kBranchSql, nullptr, &cur, 'C', "branch_total", "SELECT * FROM nowhere_at_all",
                                  false, false));
    EXPECT_NE(std::string(dc.m_errorText.GetText()).find("nowhere_at_all"), std::string::npos);
}

TEST_F(Branches, TransferQueryWritesValuesInBatches)
{
    OdbcSession s(testsupport::PgConnect());
    Exec(s, "DROP TABLE IF EXISTS transfer_target");
    Exec(s, "CREATE TABLE transfer_target (i integer, d double precision, t varchar(20), n integer, big bigint)");
    CBranchConnection b(BranchWorld().otherServer.c_str(), "br_a", dc.m_userName, dc.m_password, kBranchSqlServer,
                        dc.m_driverName, "A");
    ASSERT_TRUE(b.m_connected);
    // One column for each kind of value. The blanks around t are gone on arrival and its
    // apostrophe survives, the null integer stays null, and big does not fit 32 bits. Multiples of
    // 1.25 are exact in binary, so d can be compared as text.
    ASSERT_TRUE(
        b.TransferQuery("SELECT amount AS i, amount * 1.25::float8 AS d, '  ' || coalesce(note, 'x''y') || '  ' AS t,"
                        " NULL::integer AS n, amount * 10000000000 AS big FROM sales",
                        &main, "transfer_target", 10))
        << b.m_errorText.GetText();
    // A null becomes -1 here, which tells it from a 0 or an empty text.
    auto r = s.Run("SELECT i, d, t, coalesce(n, -1), big FROM transfer_target ORDER BY i");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, (testsupport::Rows{{"1", "1.25", "a1", "-1", "10000000000"},
                                         {"2", "2.5", "a'2", "-1", "20000000000"},
                                         {"3", "3.75", "x'y", "-1", "30000000000"}}));
    // A failing insert: the target's text and its failed SQL.
    EXPECT_FALSE(b.TransferQuery("SELECT amount AS i FROM sales", &main, "no_such_target", 1000));
    EXPECT_NE(std::string(b.m_errorText.GetText()).find("no_such_target"), std::string::npos);
    // A failing query: the record set's text.
    EXPECT_FALSE(b.TransferQuery("SELECT nothing FROM nowhere", &main, "transfer_target", 1000));
    EXPECT_TRUE(b.m_failed);
}

TEST_F(Branches, MoreThan64BranchesAllArrive)
{
    // Just above 64, the largest number of handles that one Win32 wait accepts.
    constexpr int kCount = 66;
    OdbcSession s(testsupport::PgConnect());
    std::string codes;
    for (int i = 0; i < kCount; ++i) {
        const std::string code = "N" + std::to_string(i);
        Exec(s, "INSERT INTO sprbranch (code, localserver, dbase) VALUES ('" + code + "', '" +
                    BranchWorld().otherServer + "', 'br_b')");
        // Leaves a comma at the end of the list, which must not count as one more branch.
        codes += code + ",";
    }
    CDataCursor cur;
    const bool ok = dc.QueryBranches(codes.c_str(), kBranchSql, nullptr, &cur, 'C', nullptr, nullptr, false, false);
    // Runs before the assertion so that a failure cannot leave these rows behind. None of the
    // shared branch codes starts with N.
    Exec(s, "DELETE FROM sprbranch WHERE code LIKE 'N%'");
    ASSERT_TRUE(ok) << dc.m_errorText.GetText();
    const Totals t = Sum(cur);
    // br_b is read 66 times, with two rows and a sum of 30 each: 132 rows and 1980 in all.
    EXPECT_EQ(t.rows, 2 * kCount);
    EXPECT_EQ(t.amount, 30 * kCount);
    dc.RemoveAllBranches();
    EXPECT_EQ(dc.m_branchConnections.GetCount(), 0);
}

}  // namespace
