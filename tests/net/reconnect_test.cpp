// Connection check and reconnect against a real PostgreSQL: a restart of
// the server is survived by the probe-and-reopen, both on a bare connection
// and under a server-end session; an open that hangs is abandoned safely.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/workers/basethread.h"
#include "net/tdmclient.h"
#include "tdm_harness.h"

namespace {

using namespace tdmtest;

void RestartPostgres()
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string pgCtl = "/usr/lib/postgresql/15/bin/pg_ctl";
    std::string command = pgCtl + " -D " + pg.dir + "/data -w -t 60 -m fast restart >/dev/null 2>&1";
    if (geteuid() == 0)
        command = "runuser -u postgres -- " + command;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Reconnect, CheckConnectionReopensAfterAServerRestart)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    ASSERT_TRUE(CDatabase::CheckConnection(&db));
    RestartPostgres();
    EXPECT_TRUE(CDatabase::CheckConnection(&db)) << CDatabase::GetLastErrorText(&db).GetText();
    EXPECT_TRUE(db.ExecuteSQL("SELECT 1"));

    // Never opened: the probe and the reopen both fail.
    CDatabase never;
    EXPECT_FALSE(CDatabase::CheckConnection(&never));
    EXPECT_TRUE(CDatabase::GetConnectString(&never).IsEmpty());
}

TEST(Reconnect, ServerSessionAnswersAgainAfterTheDatabaseRestarts)
{
    TestServer server(testsupport::PgConnect(), 0x7777);
    CTDMClient client(nullptr, nullptr);
    client.m_logFileName = (testsupport::TempDir() + "/client.log").c_str();
    client.m_host = "127.0.0.1";
    client.m_port = server.Port();
    ASSERT_TRUE(client.Connect());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        client.ResetEvents();
        ASSERT_TRUE(client.SendSQL("SELECT 41 + 1 AS answer", ""));
        ASSERT_EQ(client.WaitForReply(30000), CTDMClient::kReplyTable) << client.GetErrorText().GetText();
        client.GetResultTable()->GoTop();
        EXPECT_EQ(std::string(client.GetResultTable()->GetFieldText(0).GetText()), "42");
        if (round == 0)
            RestartPostgres();
    }
}

// A server that accepts the connection and never answers: the opener gives
// up after its wait, and the opening thread, still inside the driver, keeps
// what it uses until the driver returns.
TEST(Reconnect, AbandonedOpenIsLoggedAndLeftToItsThread)
{
    tdmtest::LoopbackListener mute;
    testsupport::UseTestOdbcIni();
    const std::string connect = std::string("DRIVER={") + testsupport::kPgDriverAlias +
                                "};Server=127.0.0.1;Port=" + std::to_string(mute.Port()) + ";Database=x;UID=x;PWD=x;";
    const std::string log = testsupport::TempDir() + "/abandoned.log";
    const auto start = std::chrono::steady_clock::now();
    CDatabase* db = ConnectDatabase("svc", log.c_str(), connect.c_str(), 200);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(db, nullptr);
    EXPECT_LT(waited, std::chrono::seconds(3));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Истекло время ожидания ответа от сервера."), std::string::npos) << text.str();
    // Accept and drop the pending connection so that the driver returns.
    pollfd p{mute.Socket(), POLLIN, 0};
    if (poll(&p, 1, 1000) > 0)
        closesocket(mute.Accept());
}

}  // namespace
