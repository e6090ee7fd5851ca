// A plain ODBC session for tests that check what the server itself says,
// independent of the system's own connection classes.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

using Rows = std::vector<std::vector<std::string>>;

struct QueryResult {
    bool ok = false;
    std::string error;  // SQLSTATE and message of every diagnostic record
    Rows rows;          // the first result that has columns; NULL reads as "<null>"
};

class OdbcSession {
public:
    // Connects; on PostgreSQL the client encoding becomes code page 1251, as
    // the system's own connections set it.
    explicit OdbcSession(const std::string& connect);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    bool connected() const { return m_dbc != nullptr; }
    const std::string& error() const { return m_error; }
    QueryResult Run(const std::string& sql);

private:
    void* m_env = nullptr;
    void* m_dbc = nullptr;
    std::string m_error;
};

}  // namespace testsupport
