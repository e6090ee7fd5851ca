// The branch access of connection type 1 over the data-management client:
// queries into a table, into the client's own table, and error replies.
#include <gtest/gtest.h>

#include <string>

#include "core/tables/table.h"
#include "core/workers/branch.h"
#include "net/branchclient.h"
#include "tdm_harness.h"

namespace {

using namespace tdmtest;

TEST(TdmBranchClient, BranchAccessQueriesTheRemoteServer)
{
    InstallTDMBranchClient();
    TestServer server(MakeSiteDatabase("007", 12), 0x7007);
    const std::string serverText = "127.0.0.1:" + std::to_string(server.Port());
    CBranchConnection branch(serverText.c_str(), "", "", "", kBranchRemote, "", "007");
    ASSERT_TRUE(branch.m_connected) << branch.m_errorText.GetText();

    CTable table;
    ASSERT_TRUE(branch.QueryToTable("SELECT n, s FROM data WHERE n <= 10", &table, false, false))
        << branch.m_errorText.GetText();
    EXPECT_EQ(table.GetRecCount(), 10);

    // A failing statement: the reply's text, and the rollback request after it
    // is answered without disturbing the next query.
    EXPECT_FALSE(branch.QueryToTable("SELECT x FROM no_such_table", &table, true, false));
    EXPECT_NE(std::string(branch.m_errorText.GetText()).find("no_such_table"), std::string::npos);
    CTable again;
    EXPECT_TRUE(branch.QueryToTable("SELECT n FROM data", &again, false, false)) << branch.m_errorText.GetText();
    EXPECT_EQ(again.GetRecCount(), 12);

    // Unreachable server: the connection fails with the client's text.
    CBranchConnection nowhere("127.0.0.1:1", "", "", "", kBranchRemote, "", "007");
    EXPECT_FALSE(nowhere.m_connected);
    EXPECT_TRUE(nowhere.m_failed);
    SetBranchClientFactory(nullptr);
}

}  // namespace
