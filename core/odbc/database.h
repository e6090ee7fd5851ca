// CDatabase: the one connection object through which every program talks
// to its database server over ODBC. It keeps the connect string, the last
// error text and the last failed SQL, tracks the record sets opened on it and
// serialises statement work with its own lock.
#pragma once

#include "platform/kernel/odbc.h"

#include <cstdint>
#include <mutex>

#include "core/base/object.h"
#include "core/base/ptrlist.h"
#include "core/text/cstring.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/windef.h"
#include "platform/tsql/tsql.h"

class CRecordset;

// Option bits of CDatabase::OpenEx.
enum : DWORD {
    kOpenReadOnly = 0x02,
    kOpenUseCursorLib = 0x04,
    kOpenNoOdbcDialog = 0x08,
    kOpenForceOdbcDialog = 0x10,
};

class CDatabase : public CObject {
    CG_DECLARE_DYNAMIC(CDatabase)

public:
    CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;
    ~CDatabase() override;

    // Connects with a data source name and connect text: a leading "ODBC;"
    // is removed and ";DSN=" + name is appended last.
    virtual bool Open(const char* dataSource, bool readOnly = false, const char* connect = "ODBC;",
                      bool useCursorLib = false);
    virtual bool OpenEx(const char* connect, DWORD options = 0);
    virtual void Close();
    // Uses a connection handle made by someone else (closing the object
    // first): closing the object then closes its record sets but neither
    // disconnects nor frees the handle. False for a null handle.
    bool Attach(SQLHDBC connection);
    bool IsAttached() const { return m_attached; }
    // Called with each new statement before its options are set (nothing here).
    virtual void BindParameters(SQLHSTMT statement);
    // Sets the query timeout on a statement unless it is -1; a driver that
    // refuses it makes the connection stop setting it. Always true.
    virtual bool OnSetOptions(SQLHSTMT statement);
    // Judges an ODBC return code: success and no-data give true with an
    // empty error text; success with info true with the messages; anything
    // else false with the messages. Diagnostics come from the statement when
    // one is given, otherwise from the connection.
    virtual bool Check(SQLRETURN code, SQLHSTMT statement = nullptr);

    // Runs a batch and drains all its results. False when any statement of
    // the batch fails; the failed text is kept as the last failed SQL.
    bool ExecuteSQL(const char* sql);
    // The same for a text already rendered for the server (RenderSQL),
    // sent unchanged; sql (the text when null) is kept as the failed SQL.
    bool ExecuteRendered(const char* text, const char* sql = nullptr);
    // Cancels the statement running on the connection (from any thread).
    SQLRETURN Cancel();
    void Lock();
    void Unlock();

    bool IsOpen() const { return m_hdbc != nullptr; }
    SQLHDBC GetHandle() const { return m_hdbc; }
    CString GetConnect() const { return m_connect; }
    CString GetLastSQL() const { return m_lastSQL; }
    const CString& GetErrorText() const { return m_lastError; }
    char GetQuoteChar() const { return m_quoteChar; }
    bool CanUpdate() const { return m_updatable; }
    bool CanTransact() const { return m_transactions; }
    tsql::Dialect GetDialect() const { return m_dialect; }
    // Whether one call may carry several statements.
    bool RunsBatches() const { return m_batches; }
    int32_t m_loginTimeout = 15;  // seconds
    int32_t m_queryTimeout = -1;  // seconds; -1 leaves the driver's default
    // Whether read-only record sets fetch their rows in blocks of bound
    // columns (off: one SQLGetData per value, as the driver answers it).
    bool m_rowBlocks = true;
    // The driver's SQL_GETDATA_EXTENSIONS bits (SQL_GD_BLOCK, SQL_GD_BOUND...).
    DWORD GetDataExtensions() const { return m_getDataExtensions; }

    // Rewrites brackets in place for the driver: outside literals "[" and
    // "]" become the identifier quote character and "[[" / "]]" one bracket.
    void ReplaceBrackets(char* text) const;
    void ReplaceBrackets(CString& text) const;
    // The text to send for the connection's server (T-SQL rendered for
    // PostgreSQL, unchanged for anything else).
    CString RenderSQL(const char* sql) const;

    // The statement that Cancel reaches: set while a statement works on the
    // connection and cleared before its handle is freed.
    void SetCurrentStatement(SQLHSTMT statement);
    void ClearCurrentStatement(SQLHSTMT statement);

    // Record sets open on this connection (they add and remove themselves).
    void AddRecordset(CRecordset* recordset);
    void RemoveRecordset(CRecordset* recordset);
    bool HasRecordset(CRecordset* recordset) const;
    int GetRecordsetCount() const { return m_recordsets.GetCount(); }

    // Services for the network clients: copies of the stored connect string
    // and of the last error text (empty for a null connection); a probe with
    // "SELECT 1" that reopens the connection (never prompting) when it fails.
    static CString GetConnectString(const CDatabase* db);
    static CString GetLastErrorText(const CDatabase* db);
    static bool CheckConnection(CDatabase* db);

private:
    void CollectDiagnostics(SQLHSTMT statement);
    void ReadCapabilities();
    // Runs text (sent as it is); sql is kept as the last failed SQL.
    bool Run(const CString& text, const char* sql);

    SQLHDBC m_hdbc = nullptr;
    uint8_t m_reserved1 = 0;
    uint8_t m_cursorLib = 0;
    uint8_t m_reserved2 = 0;
    char m_quoteChar = ' ';
    CString m_connect;
    CString m_lastError;
    CString m_lastSQL;
    CPtrList m_recordsets{10};
    // Record sets are made and dropped on threads that share the connection.
    mutable std::mutex m_recordsetLock;
    CRITICAL_SECTION m_lock;
    bool m_updatable = false;
    bool m_attached = false;
    bool m_transactions = false;
    int16_t m_cursorCommit = -1;
    int16_t m_cursorRollback = -1;
    DWORD m_updateOptions = 0;
    DWORD m_bookmarkPersistence = 0;
    DWORD m_getDataExtensions = 0;
    SQLHSTMT m_currentStatement = nullptr;
    CRITICAL_SECTION m_statementLock;  // guards m_currentStatement only
    tsql::Dialect m_dialect = tsql::Dialect::Other;
    bool m_batches = false;
};

// Parameter block of a background (re)connect.
struct CReconnectParams {
    CDatabase* database;
    CString connect;
    HANDLE succeeded;  // set when the connection opened
    HANDLE failed;     // set otherwise
};

// Thread routine: closes the connection and opens it again with the block's
// connect string (never prompting); signals one of the two events. Returns 0.
DWORD ReconnectThreadProc(LPVOID params);
