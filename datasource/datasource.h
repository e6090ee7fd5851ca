// CDataSource: the library's connection object. It holds one database
// (opened from connection parameters, or the host's ODBC handle attached
// to it), the branch code of that database, and the branch entries and
// connections of the data connection (core/workers) that every query on a
// branch goes through; the own branch is served by the own database.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "core/workers/dataconnection.h"

class CDatabase;
class CDataCursor;
class CEvalValue;
class CTable;

// Connection templates.
enum : int32_t {
    kSourceSqlServer = 0,    // the driver defaults to "SQL SERVER"
    kSourceDriverGiven = 1,  // the same, the driver name kept blank when blank
    kSourceDb2 = 2,
    kSourceDsn = 3,
};

class CDataSource {
public:
    CDataSource();
    // Over a host connection handle (null: an unconnected database).
    explicit CDataSource(void* hostConnection);
    // From connection parameters: opens its own connection.
    CDataSource(const char* serverText, const char* databaseName, const char* userName, const char* password,
                int32_t kind, const char* driverName);
    ~CDataSource();
    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    // The server text, and host and port split at its first ':'.
    void SetServerName(const char* text);
    // The ODBC connect string of the parameters (values quoted as ODBC
    // needs, so that ';' or '}' in a password stay inside it).
    CString MakeConnectString() const;
    // Opens the own connection; true when no error was recorded.
    bool BuildConnectString();
    // Binds a host connection handle (not owned: never disconnected here).
    bool LoadBranchCode(void* hostConnection);

    CString GetServerName() const { return m_source.m_serverText; }
    CString GetDatabaseName() const { return m_databaseName; }
    CString GetUserName() const { return m_source.m_userName; }
    CString GetPassword() const { return m_source.m_password; }
    void SetUserName(const char* text) { m_source.m_userName = text ? text : ""; }
    void SetPassword(const char* text) { m_source.m_password = text ? text : ""; }
    void SetPort(int32_t port) { m_source.m_port = port; }

    // Records the failure of the last query on a branch: the error flag and
    // the branch connection's text (a branch without connection says so).
    void NoteBranchFailure(const char* branch);

    // One query on every branch of the list (codes separated by blanks or
    // commas, "*" for all) into the cursor, or gathered in tempTable and
    // read by the aggregate query; false with the texts of the failures
    // (each followed by CR LF) in the error text.
    bool QueryBranches(const char* branchList, const char* sql, CDataCursor* cursor, const char* tempTable,
                       const char* aggregateQuery, bool internal, bool rollback);

    // Queries on a branch; the own branch code selects the own database.
    bool ExecuteOnBranch(const char* branch, const char* sql, CTable* table, bool rollback);
    bool QueryOnBranch(const char* branch, const char* sql, CDataCursor* cursor, bool rollback);
    bool QueryValueOnBranch(const char* branch, const char* sql, CEvalValue* value, const char* fieldName,
                            int32_t fieldNumber, bool rollback);
    bool QueryFieldOnBranch(const char* branch, const char* sql, CString* text, const char* fieldName,
                            int32_t fieldNumber, bool rollback);
    bool QueryFlagOnBranch(const char* branch, const char* sql, bool* flag, const char* fieldName, int32_t fieldNumber,
                           bool rollback);
    // The branch's connection (found or opened), null when it has none.
    CBranchConnection* GetBranchConnection(const char* branch);

    // A list of (code, name) pairs read from text: each value behind a
    // five-character key and ended by ';'. Into table when given, else into
    // cursor. False for a blank text or flags without 2 or 4.
    bool FillCodeNameList(const char* branch, int32_t flags, const char* source, const char* prepare, void* evaluator,
                          CTable* table, CDataCursor* cursor);

    // The items of a dictionary the current user may see in the current
    // viewpoint, as (code, name, mark, identity_column) rows into table or
    // cursor (each when given), with an (emptyCode, emptyText) row after
    // them when emptyText is not blank. Codes and texts go into the query
    // escaped; condition, orderBy and nameField are SQL of the caller. False
    // (error flag and text set) when a read fails, and with the translator's
    // missing text when the tree has folder conditions to translate.
    bool BuildFolderTree(const char* branch, const char* dictionary, const char* callContext, bool contextType,
                         const char* emptyText, const char* emptyCode, const char* orderBy, const char* condition,
                         const char* nameField, void* evaluator, CTable* table, CDataCursor* cursor);
    // The query the last BuildFolderTree built.
    CString m_folderQuery;

    CDatabase* GetDatabase() const { return m_database; }
    const CString& GetBranchCode() const { return m_branchCode; }
    const CString& GetErrorText() const { return m_source.m_errorText; }
    bool HasError() const { return m_source.m_failed; }
    bool IsBound() const { return m_bound; }
    int32_t GetPort() const { return m_source.m_port; }
    const CString& GetHost() const { return m_source.m_host; }

    CString m_databaseName;
    int32_t m_kind = kSourceSqlServer;

private:
    bool EnsureDatabase();
    bool ReadBranchCode();
    bool RegisterOwnBranch(CBranchConnection* connection);
    // The own database as the own branch's connection, with the source's login.
    bool AttachOwnBranch();
    bool Fail(const CString& text);
    // A failed read: the error flag, and the reader's error text with the
    // statement (the binding stays).
    bool QueryFailed(const char* branch, const char* sql);

    CDatabase* m_database = nullptr;  // owned; an attached handle is not
    // Server, user, password, driver, branch entries and connections, the
    // error text and flag.
    CDataConnection m_source;
    CString m_branchCode;
    bool m_bound = false;
};
