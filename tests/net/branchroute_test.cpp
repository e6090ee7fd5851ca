// Branch routing: the branch server list from sprbranch, and requests that
// travel client -> server -> branch server and back through a child session.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "net/branchroute.h"
#include "net/tdmclient.h"
#include "net_helpers.h"
#include "tdm_harness.h"

namespace {

using namespace tdmtest;

using nettest::Text;

TEST(BranchServers, ListHoldsOnlineBranchesWithHostAndPort)
{
    ClearBranchServers();
    const std::string connect = MakeSiteDatabase(
        "000", 0, {{"a1", "hostx:3095"}, {"b2", "hosty"}, {"c3", "", 1}, {"d4", "hostz:1", 0}, {"e5", "hostq:0", 1}});
    ASSERT_TRUE(LoadBranchServers(connect.c_str()));
    EXPECT_EQ(GetBranchServerCount(), 3);
    struct Case {
        const char* code;
        bool found;
        const char* host;
        int32_t port;
    } cases[] = {
        {"A1", true, "hostx", 3095}, {"a1", true, "hostx", 3095}, {"B2", true, "hosty", 95},
        {"C3", false, "", 0},        {"D4", false, "", 0},        {"E5", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        BranchServerInfo info;
        EXPECT_EQ(FindBranchServer(c.code, connect.c_str(), info), c.found);
        if (c.found) {
            EXPECT_EQ(Text(info.host), c.host);
            EXPECT_EQ(info.port, c.port);
        }
    }
    EXPECT_FALSE(LoadBranchServers("DRIVER={no such driver}"));
    ClearBranchServers();
    EXPECT_EQ(GetBranchServerCount(), 0);
}

// A lookup that has to log in to load the list does not hold the global
// lock meanwhile: the rest of the process (its log lines, its lists) goes on.
TEST(BranchServers, LoadingTheListDoesNotHoldTheGlobalLock)
{
    ClearBranchServers();
    const std::string connect = MakeSiteDatabase("000", 0, {{"a1", "hostx:3095"}});
    EnterGlobalLock();
    auto found = std::async(std::launch::async, [&] {
        BranchServerInfo info;
        return FindBranchServer("A1", connect.c_str(), info) && info.port == 3095;
    });
    const bool done = found.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    LeaveGlobalLock();
    EXPECT_TRUE(done);
    EXPECT_TRUE(found.get());
    ClearBranchServers();
}

// The same statement on the PostgreSQL schema of the system.
TEST(BranchServers, ListLoadsFromThePostgresSchema)
{
    ClearBranchServers();
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    ASSERT_TRUE(db.ExecuteSQL("DELETE FROM sprbranch WHERE code IN ('zz8', 'zz9');"
                              "INSERT INTO sprbranch (code, remoteserver, f_online, idletimeout) VALUES "
                              "('zz8', 'branch8:4000', 1, 30), ('zz9', 'branch9', 0, 0)"))
        << db.GetErrorText().GetText();
    EXPECT_TRUE(LoadBranchServers(testsupport::PgConnect().c_str()));
    BranchServerInfo info;
    EXPECT_TRUE(FindBranchServer("ZZ8", nullptr, info));
    EXPECT_EQ(Text(info.host), "branch8");
    EXPECT_EQ(info.port, 4000);
    EXPECT_EQ(info.idleTimeout, 30);
    EXPECT_FALSE(FindBranchServer("zz9", nullptr, info));
    db.ExecuteSQL("DELETE FROM sprbranch WHERE code IN ('zz8', 'zz9')");
    ClearBranchServers();
}

struct Client {
    explicit Client(uint16_t port)
    {
        session.m_logFileName = (testsupport::TempDir() + "/client.log").c_str();
        session.m_host = "127.0.0.1";
        session.m_port = port;
    }
    int Ask(const char* sql, const char* recipient)
    {
        session.ResetEvents();
        if (!session.SendSQL(sql, recipient))
            return -2;
        return session.WaitForReply(10000);
    }
    CTDMClient session{nullptr, nullptr};
};

// A -> S -> R and back: the client reaches only S; S forwards to the branch
// R through a child session and relays R's answer.
TEST(BranchRouting, RequestsTravelToTheBranchAndBack)
{
    ClearBranchServers();
    TestServer branch(MakeSiteDatabase("002", 5), 0x2222);
    TestServer head(
        MakeSiteDatabase("000", 1, {{"002", "127.0.0.1:" + std::to_string(branch.Port())}, {"003", "127.0.0.1:1", 1}}),
        0x1111);
    Client a(head.Port());
    ASSERT_TRUE(a.session.Connect());

    ASSERT_EQ(a.Ask("SELECT n FROM data", "002"), CTDMClient::kReplyTable) << Text(a.session.GetErrorText());
    EXPECT_EQ(a.session.GetResultTable()->GetRecCount(), 5);
    // Blank and own recipients are answered by the head office itself.
    ASSERT_EQ(a.Ask("SELECT n FROM data", ""), CTDMClient::kReplyTable);
    EXPECT_EQ(a.session.GetResultTable()->GetRecCount(), 1);
    ASSERT_EQ(a.Ask("SELECT n FROM data", "000"), CTDMClient::kReplyTable);
    EXPECT_EQ(a.session.GetResultTable()->GetRecCount(), 1);
    // The second request for the branch reuses the child; errors come back too.
    ASSERT_EQ(a.Ask("SELECT n FROM data WHERE n > 3", "002"), CTDMClient::kReplyTable);
    EXPECT_EQ(a.session.GetResultTable()->GetRecCount(), 2);
    ASSERT_EQ(a.Ask("SELECT broken FROM nowhere", "002"), CTDMClient::kReplyError);
    EXPECT_NE(Text(a.session.GetErrorText()).find("nowhere"), std::string::npos);
    EXPECT_EQ(branch.Accepted(), 1);
    EXPECT_EQ(GetBranchServerCount(), 2);

    // A branch whose server cannot be reached: the head office says bye.
    EXPECT_EQ(a.Ask("SELECT 1", "003"), CTDMClient::kReplyBye);
    EXPECT_TRUE(Eventually([&] { return !a.session.IsConnected(); }));

    // So does a branch that is not in the list.
    Client b(head.Port());
    ASSERT_TRUE(b.session.Connect());
    EXPECT_EQ(b.Ask("SELECT 1", "999"), CTDMClient::kReplyBye);
    ClearBranchServers();
}

// Own branch code "x1" against recipient "X1": forwarded (the comparison is
// case-sensitive) to the branch listed under X1.
TEST(BranchRouting, RecipientComparisonIsCaseSensitive)
{
    ClearBranchServers();
    TestServer branch(MakeSiteDatabase("X1", 4), 0x3333);
    TestServer head(MakeSiteDatabase("x1", 1, {{"x1", "127.0.0.1:" + std::to_string(branch.Port())}}), 0x4444);
    Client a(head.Port());
    ASSERT_TRUE(a.session.Connect());
    ASSERT_EQ(a.Ask("SELECT n FROM data", "x1"), CTDMClient::kReplyTable);
    EXPECT_EQ(a.session.GetResultTable()->GetRecCount(), 1);
    ASSERT_EQ(a.Ask("SELECT n FROM data", "X1"), CTDMClient::kReplyTable);
    EXPECT_EQ(a.session.GetResultTable()->GetRecCount(), 4);
    ClearBranchServers();
}

// The branch server is played by the test: the forwarded request carries
// the head office's id in place of the client's 0, and everything the branch
// sends back, a bye included, reaches the client unchanged.
TEST(BranchRouting, ForwardedPacketsAndRelayedReplies)
{
    ClearBranchServers();
    LoopbackListener listener;
    TestServer head(MakeSiteDatabase("000", 1, {{"009", "127.0.0.1:" + std::to_string(listener.Port())}}), 0x9999);
    Client client(head.Port());
    ASSERT_TRUE(client.session.Connect());
    client.session.ResetEvents();
    ASSERT_TRUE(client.session.SendSQL("SELECT 1", "009"));

    RawPeer branch(listener.Accept(), RawPeer::Adopt{});
    CTDMPacket forwarded;
    ASSERT_TRUE(branch.ReadReply(forwarded));
    EXPECT_EQ(forwarded.m_kind, kTdmSqlRequest);
    EXPECT_EQ(forwarded.m_header.sessionId, 0x9999);
    EXPECT_EQ(Text(forwarded.m_recipient), "009");
    EXPECT_TRUE(forwarded.m_sender.IsEmpty());
    EXPECT_EQ(Text(forwarded.GetDataText()), "SELECT 1");

    CTDMPacket error = RawPeer::Request(kTdmErrorText, "branch says no", "009", "");
    error.m_header.sessionId = 0x4242;
    branch.Write(error);
    ASSERT_EQ(client.session.WaitForReply(5000), CTDMClient::kReplyError);
    EXPECT_EQ(Text(client.session.GetErrorText()), "branch says no");

    client.session.ResetEvents();
    CTDMPacket bye = RawPeer::Request(kTdmBye, nullptr);
    bye.m_header.sessionId = 0x4242;
    branch.Write(bye);
    EXPECT_EQ(client.session.WaitForReply(5000), CTDMClient::kReplyBye);
    ClearBranchServers();
}

// With no online branch every attempt reads sprbranch again, so a branch
// that comes online is found without a restart.
TEST(BranchRouting, EmptyListIsReloadedOnEveryAttempt)
{
    ClearBranchServers();
    TestServer branch(MakeSiteDatabase("002", 2), 0x5555);
    const std::string headDb = MakeSiteDatabase("000", 1);
    TestServer head(headDb, 0x6666);
    {
        Client a(head.Port());
        ASSERT_TRUE(a.session.Connect());
        EXPECT_EQ(a.Ask("SELECT 1", "002"), CTDMClient::kReplyBye);
        EXPECT_EQ(GetBranchServerCount(), 0);
    }
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(headDb.c_str(), kOpenNoOdbcDialog));
    const std::string insert =
        "INSERT INTO sprbranch VALUES ('002', '127.0.0.1:" + std::to_string(branch.Port()) + "', 'db', 0, 1)";
    ASSERT_TRUE(db.ExecuteSQL(insert.c_str()));
    Client a(head.Port());
    ASSERT_TRUE(a.session.Connect());
    ASSERT_EQ(a.Ask("SELECT n FROM data", "002"), CTDMClient::kReplyTable);
    EXPECT_EQ(a.session.GetResultTable()->GetRecCount(), 2);
    ClearBranchServers();
}

}  // namespace
