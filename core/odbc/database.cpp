#include "core/odbc/database.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "core/odbc/connectstring.h"
#include "core/odbc/odbcdiag.h"
#include "core/odbc/odbcenv.h"
#include "core/odbc/recordset.h"
#include "core/text/cstring.h"

CG_IMPLEMENT_DYNAMIC(CDatabase, CObject)

namespace {

// The connect string buffer handed to the driver for completion.
constexpr SQLSMALLINT kCompletedConnectSize = 512;

// The PostgreSQL driver calls setlocale() while it connects unless it finds
// the client encoding in its ConnSettings (or PGCLIENTENCODING is set);
// setlocale() frees the locale name an earlier call returned, so two such
// connects at once under a non-C locale can read freed memory in the driver.
// A connect that names that driver gets the system's code page in its
// ConnSettings and runs at once, as does one to SQLite; one whose driver
// cannot be told from its text (a data source name, a driver registered
// under a name of its own) or whose own ConnSettings set no encoding takes
// its turn. A connect held up by a server that does not answer keeps the
// others waiting at most its login timeout (and a little more); after that
// they go on without it.
std::timed_mutex g_connectTurn;

// What a connect needs so that the PostgreSQL driver does not call
// setlocale(): the text to hand to the driver, and whether it must still
// take its turn.
struct ConnectPlan {
    CString text;
    bool takesTurn = true;
};

std::string Lowered(const CString& text)
{
    std::string lower(text.GetText());
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

ConnectPlan PlanConnect(const CString& given)
{
    ConnectPlan plan{given, true};
    const std::string driver = Lowered(ConnectItemValue(given, "DRIVER"));
    if (driver.empty())
        return plan;  // a data source name: its driver is not known here
    if (driver.find("postgre") == std::string::npos && driver.find("psql") == std::string::npos) {
        // SQLite's driver never calls setlocale(); any other unknown name
        // may still be the PostgreSQL driver registered under a name of its own.
        plan.takesTurn = driver.find("sqlite") == std::string::npos;
        return plan;
    }
    const std::string settings = Lowered(ConnectItemValue(given, "ConnSettings"));
    if (settings.empty()) {
        if (!plan.text.IsEmpty() && plan.text.GetText()[plan.text.GetLength() - 1] != ';')
            plan.text += ";";
        plan.text += "ConnSettings=set client_encoding to 'WIN1251'";
        plan.takesTurn = false;
    } else if (settings.find("client_encoding") != std::string::npos ||
               settings.find("client%5fencoding") != std::string::npos) {
        plan.takesTurn = false;
    }
    return plan;
}

SQLRETURN RetryWhileExecuting(SQLRETURN (*call)(SQLHSTMT), SQLHSTMT statement)
{
    SQLRETURN rc;
    do
        rc = call(statement);
    while (rc == SQL_STILL_EXECUTING);
    return rc;
}

SQLRETURN FetchOnce(SQLHSTMT s)
{
    return SQLFetch(s);
}
SQLRETURN MoreResults(SQLHSTMT s)
{
    return SQLMoreResults(s);
}

}  // namespace

CDatabase::CDatabase()
{
    InitializeCriticalSection(&m_lock);
    InitializeCriticalSection(&m_statementLock);
}

CDatabase::~CDatabase()
{
    Close();
    DeleteCriticalSection(&m_statementLock);
    DeleteCriticalSection(&m_lock);
}

bool CDatabase::Open(const char* dataSource, bool readOnly, const char* connect, bool useCursorLib)
{
    CString text(connect ? connect : "");
    if (text.GetLength() >= 5 && text.Left(5).CompareNoCase("ODBC;") == 0)
        text = text.Mid(5);
    if (dataSource && *dataSource) {
        text += ";DSN=";
        text += dataSource;
    }
    DWORD options = 0;
    if (readOnly)
        options |= kOpenReadOnly;
    if (useCursorLib)
        options |= kOpenUseCursorLib;
    return OpenEx(text, options);
}

bool CDatabase::OpenEx(const char* connect, DWORD options)
{
    if (!connect || !*connect)
        return false;
    if ((options & kOpenNoOdbcDialog) && (options & kOpenForceOdbcDialog))
        return false;

    m_updatable = (options & kOpenReadOnly) == 0;
    const CString given(connect);  // connect may point into m_connect itself
    m_connect = given;

    if (!m_hdbc) {
        SQLRETURN rc = OdbcEnvironment::Acquire();
        if (rc != SQL_SUCCESS) {
            Check(rc);
            return false;
        }
        SQLHDBC hdbc = nullptr;
        rc = SQLAllocHandle(SQL_HANDLE_DBC, OdbcEnvironment::Handle(), &hdbc);
        if (!SQL_SUCCEEDED(rc) || !hdbc) {
            OdbcEnvironment::Release();
            m_lastError = "Cannot allocate an ODBC connection handle\n";
            return false;
        }
        m_hdbc = hdbc;
        SQLSetConnectAttr(m_hdbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_loginTimeout)), 0);
        if (!m_updatable)
            SQLSetConnectAttr(m_hdbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
        if (options & kOpenUseCursorLib) {
            SQLSetConnectAttr(m_hdbc, SQL_ATTR_ODBC_CURSORS, reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_ODBC), 0);
            m_cursorLib = 1;
        }
    }

    // Drivers show no dialog here, so "always prompt" completes like the default.
    const SQLUSMALLINT completion = (options & kOpenNoOdbcDialog) ? SQL_DRIVER_NOPROMPT : SQL_DRIVER_COMPLETE;
    SQLCHAR completed[kCompletedConnectSize] = {};
    SQLSMALLINT completedLength = 0;
    const ConnectPlan plan = PlanConnect(given);
    std::unique_lock<std::timed_mutex> turn(g_connectTurn, std::defer_lock);
    if (plan.takesTurn)
        (void)turn.try_lock_for(std::chrono::seconds(m_loginTimeout > 0 ? m_loginTimeout + 5 : 30));
    const SQLRETURN rc =
        SQLDriverConnect(m_hdbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(plan.text.GetText())), SQL_NTS,
                         completed, kCompletedConnectSize, &completedLength, completion);
    if (turn.owns_lock())
        turn.unlock();
    if (rc == SQL_NO_DATA) {
        Close();
        m_lastError.Empty();
        return false;
    }
    if (!Check(rc)) {
        Close();
        return false;
    }
    // A completed string that did not fit would be cut in the middle of an
    // item and could not connect again: keep the given one then.
    if (completed[0] && completedLength < kCompletedConnectSize)
        m_connect = reinterpret_cast<const char*>(completed);

    ReadCapabilities();
    return true;
}

void CDatabase::ReadCapabilities()
{
    SQLUINTEGER u = 0;
    SQLUSMALLINT w = 0;
    m_updateOptions = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_POS_OPERATIONS, &u, sizeof u, nullptr))) {
        const SQLUINTEGER all = SQL_POS_UPDATE | SQL_POS_DELETE | SQL_POS_ADD;
        if ((u & all) == all)
            m_updateOptions |= 1;
    }
    u = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_POSITIONED_STATEMENTS, &u, sizeof u, nullptr))) {
        const SQLUINTEGER both = SQL_PS_POSITIONED_DELETE | SQL_PS_POSITIONED_UPDATE;
        if ((u & both) == both)
            m_updateOptions |= 2;
    }
    w = 0;
    m_transactions = SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_TXN_CAPABLE, &w, sizeof w, nullptr)) && w != 0;
    w = 0;
    m_cursorCommit = SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_CURSOR_COMMIT_BEHAVIOR, &w, sizeof w, nullptr))
                         ? static_cast<int16_t>(w)
                         : -1;
    w = 0;
    m_cursorRollback = SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, &w, sizeof w, nullptr))
                           ? static_cast<int16_t>(w)
                           : -1;
    u = 0;
    m_bookmarkPersistence = SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_BOOKMARK_PERSISTENCE, &u, sizeof u, nullptr)) ? u : 0;
    u = 0;
    m_getDataExtensions = SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_GETDATA_EXTENSIONS, &u, sizeof u, nullptr)) ? u : 0;
    if (m_getDataExtensions & SQL_GD_BOUND)
        m_updateOptions |= 4;

    char text[64] = {};
    SQLSMALLINT length = 0;
    if (m_updatable) {
        const SQLRETURN rc = SQLGetInfo(m_hdbc, SQL_DATA_SOURCE_READ_ONLY, text, sizeof text, &length);
        m_updatable = SQL_SUCCEEDED(rc) && length == 1 && text[0] != 'Y';
        if (!m_updatable)
            SQLSetConnectAttr(m_hdbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    }
    std::memset(text, 0, sizeof text);
    length = 0;
    const SQLRETURN rc = SQLGetInfo(m_hdbc, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text, &length);
    m_quoteChar = SQL_SUCCEEDED(rc) && length == 1 ? text[0] : ' ';

    // Drivers that return one result set per call (SQLite's) refuse texts of
    // several statements.
    std::memset(text, 0, sizeof text);
    m_batches = SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_MULT_RESULT_SETS, text, sizeof text, &length)) && text[0] == 'Y';

    std::memset(text, 0, sizeof text);
    m_dialect = SQL_SUCCEEDED(SQLGetInfo(m_hdbc, SQL_DBMS_NAME, text, sizeof text, &length)) ? tsql::DialectOfDbms(text)
                                                                                             : tsql::Dialect::Other;
    if (m_dialect == tsql::Dialect::PostgreSQL) {
        // The system's text is code page 1251; the server converts.
        SQLHSTMT s = nullptr;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &s))) {
            SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SET client_encoding TO 'WIN1251'")),
                          SQL_NTS);
            // HOST_NAME() of the workstation (db/ reads it back).
            char host[256] = {};
            if (gethostname(host, sizeof host - 1) == 0) {
                const std::string set = std::string("SELECT set_config('tavro.host_name', '") +
                                        SqlLiteralText(host).GetText() + "', false)";
                SQLFreeStmt(s, SQL_CLOSE);
                SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(set.c_str())), SQL_NTS);
            }
            SQLFreeHandle(SQL_HANDLE_STMT, s);
        }
    }
}

void CDatabase::Close()
{
    Lock();
    while (!m_recordsets.IsEmpty()) {
        auto* rs = static_cast<CRecordset*>(m_recordsets.GetHead());
        rs->Close(true);
        if (m_recordsets.GetHead() == rs)
            m_recordsets.RemoveHead();
        rs->DetachConnection();
    }
    EnterCriticalSection(&m_statementLock);
    if (m_currentStatement)
        SQLFreeHandle(SQL_HANDLE_STMT, m_currentStatement);
    m_currentStatement = nullptr;
    LeaveCriticalSection(&m_statementLock);
    if (m_hdbc && !m_attached) {
        SQLDisconnect(m_hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
        OdbcEnvironment::Release();
    }
    m_hdbc = nullptr;
    m_attached = false;
    Unlock();
}

bool CDatabase::Attach(SQLHDBC connection)
{
    Close();
    if (!connection)
        return false;
    Lock();
    m_hdbc = connection;
    m_attached = true;
    m_connect.Empty();
    m_lastError.Empty();
    ReadCapabilities();
    Unlock();
    return true;
}

void CDatabase::BindParameters(SQLHSTMT) {}

bool CDatabase::OnSetOptions(SQLHSTMT statement)
{
    if (m_queryTimeout != -1) {
        const SQLRETURN rc = SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_queryTimeout)), 0);
        if (!Check(rc, statement))
            m_queryTimeout = -1;
    }
    return true;
}

bool CDatabase::Check(SQLRETURN code, SQLHSTMT statement)
{
    m_lastError.Empty();
    if (code == SQL_SUCCESS || code == SQL_NO_DATA)
        return true;
    CollectDiagnostics(statement);
    return code == SQL_SUCCESS_WITH_INFO;
}

void CDatabase::CollectDiagnostics(SQLHSTMT statement)
{
    m_lastError.Empty();
    const SQLSMALLINT type = statement ? SQL_HANDLE_STMT : SQL_HANDLE_DBC;
    const SQLHANDLE handle = statement ? statement : m_hdbc;
    OdbcDiagRecord record;
    for (SQLSMALLINT i = 1; ReadDiagRecord(type, handle, i, &record); ++i) {
        if (std::strcmp(record.state, "00000") == 0)
            break;
        m_lastError += StripDiagPrefixes(record.message);
        m_lastError += "\n";
    }
}

bool CDatabase::ExecuteSQL(const char* sql)
{
    if (!sql || !m_hdbc)
        return false;
    return Run(RenderSQL(sql), sql);
}

bool CDatabase::ExecuteRendered(const char* text, const char* sql)
{
    if (!text || !m_hdbc)
        return false;
    return Run(CString(text), sql ? sql : text);
}

bool CDatabase::Run(const CString& text, const char* sql)
{
    Lock();
    m_lastSQL.Empty();
    SQLHSTMT statement = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &statement);
    if (!Check(rc, SQL_SUCCEEDED(rc) ? statement : nullptr) || !statement) {
        Unlock();
        return false;
    }
    BindParameters(statement);
    OnSetOptions(statement);
    SetCurrentStatement(statement);
    do
        rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.GetText())), SQL_NTS);
    while (rc == SQL_STILL_EXECUTING);

    if (!Check(rc, statement)) {
        const CString error = m_lastError;
        SQLCancel(statement);
        ClearCurrentStatement(statement);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        m_lastError = error;
        m_lastSQL = sql;
        Unlock();
        return false;
    }
    CString info = m_lastError;

    // Drain every result of the batch. A failing result does not end the
    // batch for the server, so the draining goes on past it; the batch then
    // counts as failed with the diagnostics of every failure.
    CString errors;
    bool failed = false;
    int failuresInARow = 0;
    for (;;) {
        SQLSMALLINT columns = 0;
        do
            rc = SQLNumResultCols(statement, &columns);
        while (rc == SQL_STILL_EXECUTING);
        if (SQL_SUCCEEDED(rc) && columns > 0) {
            while ((rc = RetryWhileExecuting(FetchOnce, statement)) != SQL_NO_DATA) {
                if (!SQL_SUCCEEDED(rc)) {
                    Check(rc, statement);
                    errors += m_lastError;
                    failed = true;
                    break;
                }
            }
        }
        rc = RetryWhileExecuting(MoreResults, statement);
        if (rc == SQL_NO_DATA)
            break;
        if (SQL_SUCCEEDED(rc)) {
            failuresInARow = 0;
            continue;
        }
        Check(rc, statement);
        errors += m_lastError;
        failed = true;
        // A driver that cannot move past the failure answers the same again.
        if (++failuresInARow >= 2 || rc == SQL_INVALID_HANDLE)
            break;
    }
    ClearCurrentStatement(statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (failed) {
        m_lastError = errors;
        m_lastSQL = sql;
    } else {
        m_lastError = info;
    }
    Unlock();
    return !failed;
}

SQLRETURN CDatabase::Cancel()
{
    EnterCriticalSection(&m_statementLock);
    const SQLRETURN rc = m_currentStatement ? SQLCancel(m_currentStatement) : SQL_INVALID_HANDLE;
    LeaveCriticalSection(&m_statementLock);
    return rc;
}

void CDatabase::SetCurrentStatement(SQLHSTMT statement)
{
    EnterCriticalSection(&m_statementLock);
    m_currentStatement = statement;
    LeaveCriticalSection(&m_statementLock);
}

void CDatabase::ClearCurrentStatement(SQLHSTMT statement)
{
    EnterCriticalSection(&m_statementLock);
    if (m_currentStatement == statement)
        m_currentStatement = nullptr;
    LeaveCriticalSection(&m_statementLock);
}

void CDatabase::Lock()
{
    EnterCriticalSection(&m_lock);
}
void CDatabase::Unlock()
{
    LeaveCriticalSection(&m_lock);
}

void CDatabase::ReplaceBrackets(char* text) const
{
    if (!text)
        return;
    bool literal = false;
    char* w = text;
    const char* r = text;
    while (*r) {
        const char c = *r;
        if (c == '\'') {
            if (r[1] == '\'') {  // doubled quote: copied, state unchanged
                *w++ = *r++;
                *w++ = *r++;
                continue;
            }
            literal = !literal;
        } else if (!literal && (c == '[' || c == ']')) {
            if (r[1] == c) {  // "[[" or "]]" stands for one bracket
                *w++ = c;
                r += 2;
                continue;
            }
            *w++ = m_quoteChar;
            ++r;
            continue;
        }
        *w++ = *r++;
    }
    *w = '\0';
}

void CDatabase::ReplaceBrackets(CString& text) const
{
    std::string buffer(text.GetText(), static_cast<size_t>(text.GetLength()));
    ReplaceBrackets(buffer.data());
    text = buffer.c_str();
}

CString CDatabase::RenderSQL(const char* sql) const
{
    if (m_dialect != tsql::Dialect::PostgreSQL && m_dialect != tsql::Dialect::SQLite)
        return CString(sql);
    const std::string rendered = tsql::Render(sql ? sql : "", m_dialect);
    return CString(rendered.data(), static_cast<int>(rendered.size()));
}

void CDatabase::AddRecordset(CRecordset* recordset)
{
    const std::lock_guard<std::mutex> hold(m_recordsetLock);
    if (recordset && !m_recordsets.Find(recordset))
        m_recordsets.AddTail(recordset);
}

void CDatabase::RemoveRecordset(CRecordset* recordset)
{
    const std::lock_guard<std::mutex> hold(m_recordsetLock);
    m_recordsets.RemoveAt(m_recordsets.Find(recordset));
}

bool CDatabase::HasRecordset(CRecordset* recordset) const
{
    const std::lock_guard<std::mutex> hold(m_recordsetLock);
    return m_recordsets.Find(recordset) != nullptr;
}

CString CDatabase::GetConnectString(const CDatabase* db)
{
    return db ? db->m_connect : CString();
}

CString CDatabase::GetLastErrorText(const CDatabase* db)
{
    return db ? db->m_lastError : CString();
}

bool CDatabase::CheckConnection(CDatabase* db)
{
    if (!db)
        return false;
    db->Lock();
    bool ok = db->ExecuteSQL("SELECT 1");
    if (!ok) {
        const CString connect = db->m_connect;
        db->Close();
        ok = db->OpenEx(connect, kOpenNoOdbcDialog);
    }
    db->Unlock();
    return ok;
}

DWORD ReconnectThreadProc(LPVOID parameter)
{
    auto* p = static_cast<CReconnectParams*>(parameter);
    if (!p || !p->database)
        return 0;
    p->database->Close();
    const bool ok = p->database->OpenEx(p->connect, kOpenNoOdbcDialog);
    SetEvent(ok ? p->succeeded : p->failed);
    return 0;
}
