// Helpers of the node exchange tests: files, waits, statements on the test
// cluster and node files written as the unload step writes them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "service/nodes/nodepacket.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace nodetest {

inline bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Polls done every 20 ms for at most timeoutMs.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline void Sql(const std::string& statement)
{
    testsupport::OdbcSession session(testsupport::PgConnect());
    ASSERT_TRUE(session.connected()) << session.error();
    const testsupport::QueryResult result = session.Run(statement);
    ASSERT_TRUE(result.ok) << result.error << "\n" << statement;
}

// {folder}{own}_{peer}_{stamp}.dex holding a type-2 packet of the data.
inline std::string WriteNodeFile(const std::string& folder, const char* own, const char* peer, const char* stamp,
                                 const std::string& data)
{
    const CTRMKPacket packet(kNodeData, own, static_cast<int32_t>(data.size()), data.data());
    const std::string path = folder + own + "_" + peer + "_" + stamp + ".dex";
    EXPECT_TRUE(packet.SaveToFile(path.c_str()));
    return path;
}

}  // namespace nodetest
