// Branch access: a connection to one branch database, reached directly
// through ODBC or through the data-management client that forwards SQL to
// a data-management server; the list of branch connections of a data
// connection; and the branch server entries of that client.
//
// The data connection that looks branches up in sprbranch and queries many
// of them at once is CDataConnection (script/dataconnection.h); its branch
// operations are defined in branch.cpp.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"
#include "platform/tsql/tsql.h"

class CDatabase;
class CDataCursor;
class CEvalValue;
class CRecordsetEx;
class CTable;

// Connection kinds.
enum : int32_t {
    kBranchSqlServer = 0,
    kBranchRemote = 1,  // through the data-management client
    kBranchDb2 = 2,
    kBranchDsn = 3,
};

// The default port of a data-management server.
constexpr int32_t kBranchServerPort = 95;

// What the branch access uses of the data-management client. The network
// client implements it; until then an in-process stand-in does (below).
class CBranchRemoteClient {
public:
    // The reply events, in the order they are waited for.
    enum Reply { kTableReceived = 0, kCursorReceived = 1, kErrorReceived = 2, kConnectionEnded = 3 };

    CBranchRemoteClient();
    virtual ~CBranchRemoteClient();
    CBranchRemoteClient(const CBranchRemoteClient&) = delete;
    CBranchRemoteClient& operator=(const CBranchRemoteClient&) = delete;

    // Connects to m_host:m_port; 1 on success.
    virtual int Connect() = 0;
    virtual bool IsConnected() const = 0;
    // Sends a request for the recipient branch; true when it was sent. The
    // answer sets one of the reply events.
    virtual bool SendSQL(const char* sql, const char* branch) = 0;
    // The dialect of the server that runs the requests.
    virtual tsql::Dialect GetDialect() const { return tsql::Dialect::SqlServer; }

    void ResetEvents();
    HANDLE GetReplyEvent(int reply) const { return m_events[reply]; }
    const HANDLE* GetReplyEvents() const { return m_events; }
    // The table the next received table image is loaded into; null selects
    // the client's own table.
    void SetResultTable(CTable* table);
    CTable* GetResultTable() const { return m_resultTable; }
    CTable& GetOwnTable() { return *m_ownTable; }

    CString m_host;
    uint16_t m_port = 0;
    CString m_recipient;    // branch code sent with every request
    CString m_replyError;   // text of an error reply
    CString m_socketError;  // when a request cannot be sent
    CString m_lastError;    // when it cannot connect

protected:
    HANDLE m_events[4] = {};
    CTable* m_ownTable;
    CTable* m_resultTable;
};

// Makes the client of a remote branch. The default makes the in-process
// stand-in; the network client installs its own.
using BranchClientFactory = CBranchRemoteClient* (*)();
void SetBranchClientFactory(BranchClientFactory factory);
CBranchRemoteClient* NewBranchClient();

// The in-process stand-in: a "server" is a host and port registered with
// an ODBC connect string; a request runs there and comes back as a table
// image, as the data-management server answers.
void RegisterLocalBranchServer(const char* host, int32_t port, const char* connect);
void UnregisterLocalBranchServers();

class CBranchConnection {
public:
    // Connects at once; the flags and the error text tell the outcome.
    CBranchConnection(const char* serverText, const char* databaseName, const char* userName, const char* password,
                      int32_t type, const char* driverName, const char* branchCode);
    // An ODBC branch over a database that stays the caller's: deleting the
    // connection leaves it alone.
    CBranchConnection(CDatabase* attached, const char* serverText, const char* databaseName, const char* driverName,
                      const char* branchCode);
    ~CBranchConnection();
    CBranchConnection(const CBranchConnection&) = delete;
    CBranchConnection& operator=(const CBranchConnection&) = delete;

    // The ODBC connect string of a kind (CConnectString): user name,
    // password and database name are quoted when they hold ';', braces, '='
    // or outer blanks. A blank driver name becomes "SQL SERVER" unless
    // keepBlankDriver is set.
    static CString BuildConnectString(int32_t type, const char* host, int32_t port, const char* userName,
                                      const char* password, const char* databaseName, const char* driverName,
                                      bool keepBlankDriver = false);

    bool IsAlive();
    bool QueryToTable(const char* sql, CTable* table, bool rollback, bool append);
    bool QueryToCursor(const char* sql, CDataCursor* cursor, bool rollback, bool append);
    bool TransferQuery(const char* sql, CDatabase* target, const char* targetTable, int batchLength);
    // One field of the first row of sql (the current row of the last result
    // when sql is null), by name when fieldName is given, else by number:
    // as a value, as text, or as a flag (not 0). False when the connection
    // is closed or the query fails; the error text and flag then tell why.
    bool QueryValue(const char* sql, CEvalValue* out, const char* fieldName, int32_t fieldNumber, bool rollback);
    bool QueryField(const char* sql, CString* out, const char* fieldName, int32_t fieldNumber, bool rollback);
    bool QueryFlag(const char* sql, bool* out, const char* fieldName, int32_t fieldNumber, bool rollback);
    // The dialect the branch's server speaks.
    tsql::Dialect GetDialect() const;

    CString m_serverText;
    CString m_databaseName;
    CString m_userName;
    CString m_password;
    CString m_host;
    CString m_driverName;
    CString m_errorText;
    CTable* m_resultTable = nullptr;      // of a remote branch
    CRecordsetEx* m_recordset = nullptr;  // of an ODBC branch
    int32_t m_port = 0;
    int32_t m_type = 0;
    bool m_connected = false;
    bool m_failed = false;
    uint8_t m_reserved = 0;
    CDatabase* m_database = nullptr;  // owned unless m_ownsDatabase is false
    bool m_ownsDatabase = true;
    CBranchRemoteClient* m_client = nullptr;  // owned
    CString m_branchCode;
    // Held by a branch thread while it works, so that a code listed twice
    // in one call uses the connection one thread at a time.
    std::mutex m_useLock;

private:
    bool Query(const char* sql, CTable* table, CDataCursor* cursor, bool rollback, bool append);
    bool QueryOneField(const char* sql, void* out, int32_t fieldType, const char* fieldName, int32_t fieldNumber,
                       bool rollback);
    bool QueryRemote(const char* sql, CTable* table, CDataCursor* cursor, bool rollback, bool append);
    bool QueryOdbc(const char* sql, CTable* table, CDataCursor* cursor, bool rollback, bool append);
    bool Fail(const CString& text);
};

class CBranchConnectionList {
public:
    CBranchConnectionList() = default;
    ~CBranchConnectionList();
    CBranchConnectionList(const CBranchConnectionList&) = delete;
    CBranchConnectionList& operator=(const CBranchConnectionList&) = delete;

    CBranchConnection* Add(const char* serverText, const char* databaseName, const char* userName, const char* password,
                           int32_t type, const char* driverName, const char* branchCode);
    // A connection over an existing database that stays the caller's.
    CBranchConnection* AddAttached(CDatabase* database, const char* serverText, const char* databaseName, int32_t type,
                                   const char* driverName, const char* branchCode);
    // Takes a connection out of the list and deletes it.
    void Remove(CBranchConnection* connection);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CBranchConnection* GetAt(int i) const { return m_items[static_cast<size_t>(i)]; }

private:
    // Appends a new connection (deleted when the list cannot grow).
    CBranchConnection* Keep(CBranchConnection* connection);

    std::vector<CBranchConnection*> m_items;
};

class CBranchEntry {
public:
    // A branch with f_online set is reached through the data-management
    // client at remoteserver/remotebase, otherwise through ODBC at
    // localserver/dbase. The connection goes into the list.
    CBranchEntry(const char* code, const char* localServer, const char* database, const char* remoteServer,
                 const char* remoteBase, bool online, const char* userName, const char* password,
                 const char* driverName, CBranchConnectionList* list);
    // An entry for a connection already in the list.
    CBranchEntry(const char* code, CBranchConnection* connection, CBranchConnectionList* list);
    // Removes the connection from its list and deletes it.
    ~CBranchEntry();
    CBranchEntry(const CBranchEntry&) = delete;
    CBranchEntry& operator=(const CBranchEntry&) = delete;

    CString m_code;
    CBranchConnection* m_connection = nullptr;

private:
    CBranchConnectionList* m_list = nullptr;
};

// A branch served by the data-management client.
class CBranchServer {
public:
    CBranchServer(const char* code, const char* serverText, const char* remoteDatabase, int32_t idleTimeout);
    ~CBranchServer() = default;

    CString m_code;
    CString m_host;
    CString m_extra;  // left empty
    int32_t m_port = kBranchServerPort;
    int32_t m_idleTimeout = 0;
};

// SQL building blocks of the branch queries (codes are escaped).
CString BranchLookupSql(const char* code);
CString BranchCodePrefix(const char* code);
// The statement that lists every branch for "*" on a server of the dialect.
CString BranchCodeListSql(tsql::Dialect dialect);
