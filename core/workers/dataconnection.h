// CDataConnection: the evaluator's data connection. Here are the parts the
// branch access uses: the main connection and its server, user and driver,
// the branch entries and branch connections, and the error state. The
// branch operations are defined in core (core/branch.cpp), so that core
// links without the expression language.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "core/workers/branch.h"

class CDatabase;
class CDataCursor;
class CTable;

class CDataConnection {
public:
    CDataConnection();
    ~CDataConnection();
    CDataConnection(const CDataConnection&) = delete;
    CDataConnection& operator=(const CDataConnection&) = delete;

    // Stores the main server text and splits it at ':' into host and port.
    void SetServer(const char* serverText);

    // The entry whose code equals code without regard to case, or null;
    // position (when given) receives where the search stopped.
    CBranchEntry* FindBranch(const char* code, int* position);
    // Finds or opens a branch (sprbranch of the main connection). The entry
    // is returned also when its connection failed; null on a failed lookup.
    CBranchEntry* GetBranchConnection(const char* code, const char* userName, const char* password, bool recheck);
    // Runs sql on every branch of the list (one thread each) into the result
    // table (kind 'T') or cursor ('C'), or into targetTable of the main
    // database; then the final query, when given, into the result.
    bool QueryBranches(const char* codeList, const char* sql, CTable* table, CDataCursor* cursor, char kind,
                       const char* targetTable, const char* finalQuery, bool flag, bool rollback);
    // Appends an entry (the array grows by ten); false when it cannot grow.
    bool AddBranch(CBranchEntry* entry);
    // Deletes every branch entry with its connection.
    void RemoveAllBranches();

    CDatabase* m_database = nullptr;  // main connection, not owned
    CString m_serverText;
    CString m_host;
    int32_t m_port = 0;
    CString m_userName;
    CString m_password;
    CString m_driverName;
    CBranchEntry** m_branches = nullptr;
    int32_t m_branchCount = 0;
    int32_t m_branchCapacity = 0;
    CBranchConnectionList m_branchConnections;
    CString m_errorText;
    bool m_failed = false;

private:
    bool Fail(const char* text);
};
