// Helpers of the scheduler and port-server tests: one plain session on the
// test program's PostgreSQL cluster, waits on what it answers, and
// commands run as a user would run them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace hosttest {

inline testsupport::OdbcSession& Session()
{
    static testsupport::OdbcSession* session = [] {
        testsupport::UseTestOdbcIni();
        return new testsupport::OdbcSession(testsupport::PgConnect());
    }();
    return *session;
}

inline testsupport::Rows Query(const std::string& sql)
{
    const auto r = Session().Run(sql);
    EXPECT_TRUE(r.ok) << sql << ": " << r.error;
    return r.rows;
}

// The first value of the first row ("" when there is none).
inline std::string Value(const std::string& sql)
{
    const testsupport::Rows rows = Query(sql);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

// Polls until the condition holds (every 50 ms, at most ms).
inline bool WaitFor(const std::function<bool()>& condition, int ms = 15000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// Standard output of a shell command.
inline std::string Output(const std::string& command)
{
    return testsupport::CommandOutput(command);
}

// The text with its apostrophes doubled, as an SQL literal holds it.
inline std::string Doubled(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace hosttest
