#include "core/workers/branch.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/connectstring.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "core/workers/dataconnection.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/trynew.h"

namespace {

constexpr const char* kRemoteConnectError = "Ошибка подключения к удаленному серверу.";
constexpr const char* kNoBranchConnection = "Нет соединения с сервером филиала.";
constexpr const char* kNoMemory = "Insufficient memory to perform operation.";
constexpr const char* kBadParameters = "Неправильное количество или тип параметров функции.";
constexpr const char* kNoMainConnection = "Не указано основное соединение с базой данных.";
constexpr const char* kNoMemoryRu = "Не достаточно памяти для завершения операции.";
constexpr const char* kRollbackSql = "IF @@TRANCOUNT > 0 ROLLBACK";
constexpr int kTransferBatch = 200000;
constexpr int kBranchArrayStep = 10;

// Apostrophes doubled; the text is not trimmed.
CString QuoteSqlText(const char* text)
{
    CString s(text ? text : "");
    return s.FindChar('\'') < 0 ? s : s.Replace("'", "''");
}

// Host (before ':') and port (the number after it; 0 when none).
void SplitServer(const char* serverText, CString& host, int32_t& port)
{
    const CString text(serverText ? serverText : "");
    const int colon = text.FindChar(':');
    if (colon < 0) {
        host = text;
        port = 0;
        return;
    }
    host = text.Left(colon);
    port = std::atoi(text.GetText() + colon + 1);
}

bool IsCodeSeparator(unsigned char c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == 0xA0 || c == ',';
}

// --- the in-process stand-in of the data-management client ---

struct LocalServers {
    std::mutex lock;
    std::map<std::string, std::string> connects;  // "host:port" (host in upper case) -> connect string
};

LocalServers& Servers()
{
    static LocalServers servers;
    return servers;
}

std::string ServerKey(const char* host, int32_t port)
{
    CString upper = CString(host ? host : "").Upper();
    return std::string(upper.GetText()) + ":" + std::to_string(port);
}

class CLocalBranchClient : public CBranchRemoteClient {
public:
    int Connect() override
    {
        std::string connect;
        {
            LocalServers& s = Servers();
            std::lock_guard<std::mutex> guard(s.lock);
            auto it = s.connects.find(ServerKey(m_host, m_port));
            if (it != s.connects.end())
                connect = it->second;
        }
        if (connect.empty()) {
            m_lastError = "Сервер не отвечает.";
            return 0;
        }
        if (!m_database.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
            m_lastError = m_database.GetErrorText();
            return 0;
        }
        return 1;
    }

    bool IsConnected() const override { return m_database.IsOpen(); }

    tsql::Dialect GetDialect() const override { return m_database.GetDialect(); }

    // Runs the request at once and answers as the server does: a table
    // image loaded into the result table, or an error reply.
    bool SendSQL(const char* sql, const char*) override
    {
        if (!m_database.IsOpen()) {
            m_socketError = "Нет соединения с сервером.";
            return false;
        }
        CTable answer;
        if (!answer.CreateFromQuery(sql, &m_database, nullptr, true)) {
            m_replyError = answer.GetErrorText();
            SetEvent(m_events[kErrorReceived]);
            return true;
        }
        const int size = answer.SaveImage(nullptr);
        std::vector<uint8_t> image(static_cast<size_t>(size > 0 ? size : 0));
        uint8_t* p = image.data();
        bool loaded = false;
        if (size > 0 && answer.SaveImage(&p) == size) {
            CTable* target = m_resultTable;
            target->Lock();
            loaded = target->LoadImage(image.data(), size);
            target->Unlock();
        }
        if (!loaded) {
            m_replyError = "Ошибка передачи таблицы.";
            SetEvent(m_events[kErrorReceived]);
            return true;
        }
        SetEvent(m_events[kTableReceived]);
        return true;
    }

private:
    CDatabase m_database;
};

CBranchRemoteClient* NewLocalClient()
{
    return new CLocalBranchClient;
}

BranchClientFactory g_clientFactory = &NewLocalClient;

// Puts the rows of a received table into the caller's table under its
// lock: the table is made from them while it is closed, else they are
// appended.
bool MergeIntoTable(CTable& target, CTable& received, CString& error)
{
    target.Lock();
    bool ok;
    if (!target.IsTableOpen()) {
        const int size = received.SaveImage(nullptr);
        std::vector<uint8_t> image(static_cast<size_t>(size > 0 ? size : 0));
        uint8_t* p = image.data();
        ok = size > 0 && received.SaveImage(&p) == size && target.LoadImage(image.data(), size);
        if (!ok) {
            error = "Ошибка передачи таблицы.";
            target.PublishOpenFailure(error);
        }
    } else {
        ok = target.AppendFromTable(received);
        if (!ok)
            error = target.GetErrorText();
    }
    target.Unlock();
    return ok;
}

bool MergeIntoCursor(CDataCursor& target, CTable& received, bool append, CString& error)
{
    target.Lock();
    const bool ok = append && target.IsOpen() ? target.AppendFromTable(received) : target.CreateFromTable(received);
    if (!ok)
        error = target.GetErrorText();
    target.Unlock();
    return ok;
}

// One branch of a parallel query.
struct BranchQueryTask {
    CBranchEntry* entry = nullptr;
    CString sql;
    CString targetTable;
    CTable* table = nullptr;
    CDataCursor* cursor = nullptr;
    char kind = 'T';
    bool rollback = false;
    bool flag = false;
    CString mainHost;
    int32_t mainType = kBranchSqlServer;
    int32_t mainPort = 0;
    HANDLE done = nullptr;
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    CDatabase* mainDatabase = nullptr;
};

DWORD BranchQueryThread(LPVOID parameter)
{
    auto* task = static_cast<BranchQueryTask*>(parameter);
    CBranchConnection* branch = task->entry->m_connection;
    std::lock_guard<std::mutex> use(branch->m_useLock);
    // PostgreSQL and SQLite have no batch variables: there the query runs as
    // given.
    const tsql::Dialect dialect = branch->GetDialect();
    const CString prefix = dialect == tsql::Dialect::PostgreSQL || dialect == tsql::Dialect::SQLite
                               ? CString()
                               : BranchCodePrefix(task->entry->m_code);
    const CString query = prefix + task->sql;
    const bool cursorKind = task->kind == 'C';
    if (task->targetTable.IsEmpty()) {
        if (cursorKind)
            branch->QueryToCursor(query, task->cursor, task->rollback, true);
        else
            branch->QueryToTable(query, task->table, task->rollback, true);
    } else if (branch->m_host.CompareNoCase(task->mainHost) != 0 || branch->m_port != task->mainPort ||
               branch->m_type != task->mainType) {
        if (branch->m_type == kBranchRemote) {
            // The call's result object is made anew and exported by one
            // branch at a time.
            CTable localTable;
            CDataCursor localCursor;
            CTable* table = task->table ? task->table : &localTable;
            CDataCursor* cursor = task->cursor ? task->cursor : &localCursor;
            if (cursorKind)
                cursor->Lock();
            else
                table->Lock();
            const bool ok = cursorKind ? branch->QueryToCursor(query, cursor, task->rollback, false)
                                       : branch->QueryToTable(query, table, task->rollback, false);
            if (ok) {
                const bool exported =
                    cursorKind ? cursor->ExportToDatabase(task->targetTable, task->mainDatabase, kTransferBatch)
                               : table->ExportToDatabase(task->targetTable, task->mainDatabase, kTransferBatch);
                if (!exported) {
                    branch->m_failed = true;
                    branch->m_errorText = cursorKind ? cursor->GetErrorText() : table->GetErrorText();
                    if (branch->m_errorText.IsEmpty())
                        branch->m_errorText =
                            task->mainDatabase->GetErrorText() + " " + task->mainDatabase->GetLastSQL();
                }
            }
            if (cursorKind)
                cursor->Unlock();
            else
                table->Unlock();
        } else {
            branch->TransferQuery(query, task->mainDatabase, task->targetTable, kTransferBatch);
        }
    } else {
        branch->QueryToTable(prefix + "INSERT INTO " + task->targetTable + " " + task->sql, nullptr, task->rollback,
                             false);
    }
    SetEvent(task->done);
    return 0;
}

// The value of a column of the current row for an INSERT list.
CString TransferValue(CRecordset& rs, int i)
{
    const CColumnInfo* info = rs.GetColumnInfo(i);
    switch (info ? info->sqlType : SQL_VARCHAR) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_BIGINT: {
        double x = 0;
        return rs.GetColumnDouble(i, x) ? FixedToString(x, 8, '.') : CString("NULL");
    }
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT: {
        int32_t n = 0;
        return rs.GetColumnLong(i, n) ? IntToString(n) : CString("NULL");
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP: {
        CDateTime d;
        if (!rs.GetColumnDateTime(i, d))
            return CString("NULL");
        return "'" + DateTimeToString(d.date, d.time, 0, '.') + "'";
    }
    case SQL_BIT: {
        uint8_t b = 0;
        if (!rs.GetColumnBool(i, b))
            return CString("NULL");
        return CString(b ? "1" : "0");
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
        CBinary bytes;
        if (!rs.GetColumnBinary(i, bytes))
            return CString("NULL");
        return BytesToHexString(bytes.GetData(), bytes.GetLength());
    }
    default: {
        CString text;
        rs.GetColumnText(i, text);
        return "'" + SqlEscapeText(text) + "'";
    }
    }
}

}  // namespace

// --- the remote client interface ---

CBranchRemoteClient::CBranchRemoteClient() : m_ownTable(new CTable), m_resultTable(m_ownTable)
{
    for (HANDLE& e : m_events)
        e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CBranchRemoteClient::~CBranchRemoteClient()
{
    for (HANDLE e : m_events)
        if (e)
            CloseHandle(e);
    delete m_ownTable;
}

void CBranchRemoteClient::ResetEvents()
{
    for (HANDLE e : m_events)
        ResetEvent(e);
}

void CBranchRemoteClient::SetResultTable(CTable* table)
{
    m_resultTable = table ? table : m_ownTable;
}

void SetBranchClientFactory(BranchClientFactory factory)
{
    g_clientFactory = factory ? factory : &NewLocalClient;
}

CBranchRemoteClient* NewBranchClient()
{
    return g_clientFactory();
}

void RegisterLocalBranchServer(const char* host, int32_t port, const char* connect)
{
    LocalServers& s = Servers();
    std::lock_guard<std::mutex> guard(s.lock);
    s.connects[ServerKey(host, port)] = connect ? connect : "";
}

void UnregisterLocalBranchServers()
{
    LocalServers& s = Servers();
    std::lock_guard<std::mutex> guard(s.lock);
    s.connects.clear();
}

// --- SQL building blocks ---

CString BranchLookupSql(const char* code)
{
    CString sql("SELECT localserver, dbase, remoteserver, remotebase, f_online\tFROM sprbranch");
    sql += ReplicateChar('\t', 13);
    sql += "WHERE code= '";
    sql += QuoteSqlText(code);
    sql += "'";
    return sql;
}

CString BranchCodePrefix(const char* code)
{
    return "DECLARE @branch char( 3 ); SELECT @branch= '" + QuoteSqlText(code) + "';";
}

CString BranchCodeListSql(tsql::Dialect dialect)
{
    // The stand-in of the procedure on PostgreSQL is a function.
    if (dialect == tsql::Dialect::PostgreSQL)
        return "SELECT sp_getcodelist('S36', 'dbase <> '''' OR ( remoteserver<>'''' AND f_online = 1 )')";
    return "EXECUTE sp_getcodelist 'S36', 'dbase <> '''' OR ( remoteserver<>'''' AND f_online = 1 )'";
}

// --- CBranchConnection ---

CString CBranchConnection::BuildConnectString(int32_t type, const char* host, int32_t port, const char* userName,
                                              const char* password, const char* databaseName, const char* driverName,
                                              bool keepBlankDriver)
{
    const CString portText = port ? IntToString(port) : CString();
    CConnectString s;
    if (type == kBranchDb2) {
        s.AddDriver("IBM DB2 ODBC DRIVER")
            .AddServer("HOSTNAME", host)
            .Add("PORT", portText)
            .Add("DATABASE", databaseName)
            .AddItems("PROTOCOL=TCPIP")
            .Add("UID", userName)
            .Add("PWD", password);
    } else if (type == kBranchDsn) {
        s.AddServer("DSN", host)
            .Add("UID", userName)
            .Add("PWD", password)
            .Add("DBQ", databaseName)
            .AddItems("DBA=W;APA=T;FEN=T;QTO=T;FRC=10;FDL=10;LOB=T;RST=T;FRL=F;MTS=F;CSR=F;PFC=10;TLO=0;");
    } else {
        CString server(host ? host : "");
        if (port)
            server += "," + portText;
        s.AddDriver(driverName && *driverName ? driverName : (keepBlankDriver ? "" : "SQL SERVER"))
            .AddServer("SERVER", server)
            .Add("UID", userName)
            .Add("PWD", password)
            .Add("DATABASE", databaseName)
            .AddItems("AutoTranslate=No");
    }
    return s.GetText();
}

CBranchConnection::CBranchConnection(const char* serverText, const char* databaseName, const char* userName,
                                     const char* password, int32_t type, const char* driverName, const char* branchCode)
    : m_serverText(serverText),
      m_databaseName(databaseName),
      m_userName(userName),
      m_password(password),
      m_driverName(driverName),
      m_type(type),
      m_branchCode(branchCode)
{
    SplitServer(serverText, m_host, m_port);
    if (type == kBranchRemote) {
        m_client = NewBranchClient();
        m_client->m_host = m_host;
        m_client->m_port = static_cast<uint16_t>(m_port ? m_port : kBranchServerPort);
        m_client->m_recipient = m_branchCode;
        if (m_client->Connect() != 1) {
            m_errorText = kRemoteConnectError;
            m_errorText += m_client->m_lastError;
            m_errorText += " (" + m_host;
            if (m_port)
                m_errorText += ":" + IntToString(m_port);
            m_errorText += ")";
            delete m_client;
            m_client = nullptr;
            m_failed = true;
            return;
        }
        m_resultTable = TryNew<CTable>();
        if (!m_resultTable) {
            m_errorText = kNoMemory;
            delete m_client;
            m_client = nullptr;
            m_failed = true;
            return;
        }
        m_connected = true;
        return;
    }
    const CString connect = BuildConnectString(type, m_host, m_port, userName, password, databaseName, driverName);
    m_database = new CDatabase;
    if (!m_database->OpenEx(connect, kOpenNoOdbcDialog)) {
        m_errorText = m_database->GetErrorText();
        m_failed = true;
        return;
    }
    m_recordset = TryNew<CRecordsetEx>(m_database);
    if (!m_recordset) {
        delete m_database;
        m_database = nullptr;
        m_errorText = kNoMemory;
        m_failed = true;
        return;
    }
    m_connected = true;
}

CBranchConnection::CBranchConnection(CDatabase* attached, const char* serverText, const char* databaseName,
                                     const char* driverName, const char* branchCode)
    : m_serverText(serverText),
      m_databaseName(databaseName),
      m_driverName(driverName),
      m_type(kBranchSqlServer),
      m_database(attached),
      m_ownsDatabase(false),
      m_branchCode(branchCode)
{
    SplitServer(serverText, m_host, m_port);
    if (!attached || !attached->IsOpen()) {
        m_errorText = kNoBranchConnection;
        m_failed = true;
        return;
    }
    m_recordset = TryNew<CRecordsetEx>(m_database);
    if (!m_recordset) {
        m_errorText = kNoMemory;
        m_failed = true;
        return;
    }
    m_connected = true;
}

CBranchConnection::~CBranchConnection()
{
    delete m_recordset;
    if (m_ownsDatabase)
        delete m_database;
    delete m_client;
    delete m_resultTable;
}

tsql::Dialect CBranchConnection::GetDialect() const
{
    if (m_client)
        return m_client->GetDialect();
    return m_database ? m_database->GetDialect() : tsql::Dialect::SqlServer;
}

bool CBranchConnection::IsAlive()
{
    if (!m_connected)
        return false;
    if (m_type == kBranchRemote)
        return m_client && m_client->IsConnected();
    return CDatabase::CheckConnection(m_database);
}

bool CBranchConnection::Fail(const CString& text)
{
    m_errorText = text;
    m_failed = true;
    return false;
}

bool CBranchConnection::QueryToTable(const char* sql, CTable* table, bool rollback, bool append)
{
    return Query(sql, table, nullptr, rollback, append);
}

bool CBranchConnection::QueryToCursor(const char* sql, CDataCursor* cursor, bool rollback, bool append)
{
    return Query(sql, nullptr, cursor, rollback, append);
}

bool CBranchConnection::Query(const char* sql, CTable* table, CDataCursor* cursor, bool rollback, bool append)
{
    if (!m_connected || !sql)
        return false;
    m_failed = false;
    m_errorText.Empty();
    if (m_type == kBranchRemote)
        return QueryRemote(sql, table, cursor, rollback, append);
    return QueryOdbc(sql, table, cursor, rollback, append);
}

bool CBranchConnection::QueryRemote(const char* sql, CTable* table, CDataCursor* cursor, bool rollback, bool append)
{
    if (!m_client)
        return Fail(kNoBranchConnection);
    m_client->ResetEvents();
    if (table && !append)
        m_client->SetResultTable(table);
    if (!m_client->SendSQL(sql, m_branchCode)) {
        m_client->SetResultTable(nullptr);
        return Fail(m_client->m_socketError);
    }
    const DWORD rc = WaitForMultipleObjects(4, m_client->GetReplyEvents(), FALSE, INFINITE);
    const DWORD reply = rc - WAIT_OBJECT_0;
    if (reply == CBranchRemoteClient::kTableReceived || reply == CBranchRemoteClient::kCursorReceived) {
        CString error;
        if (table && append) {
            if (!MergeIntoTable(*table, m_client->GetOwnTable(), error))
                Fail(error);
        } else if (cursor) {
            if (!MergeIntoCursor(*cursor, m_client->GetOwnTable(), append, error))
                Fail(error);
        }
    } else if (reply == CBranchRemoteClient::kErrorReceived) {
        Fail(m_client->m_replyError);
        if (rollback) {
            m_client->ResetEvents();
            m_client->SendSQL(kRollbackSql, m_branchCode);
        }
    } else {
        Fail(kRemoteConnectError);
    }
    m_client->SetResultTable(nullptr);
    return !m_failed;
}

bool CBranchConnection::QueryOdbc(const char* sql, CTable* table, CDataCursor* cursor, bool rollback, bool append)
{
    if (!m_database)
        return Fail(kNoBranchConnection);
    // PostgreSQL cannot switch databases: the connect string chose it.
    if (!m_databaseName.IsEmpty() && m_database->GetDialect() != tsql::Dialect::PostgreSQL &&
        !m_database->ExecuteSQL("USE " + m_databaseName)) {
        Fail(m_database->GetErrorText() + " " + m_database->GetLastSQL());
    } else if (table) {
        const bool ok =
            append ? table->AppendFromQuery(sql, m_database) : table->CreateFromQuery(sql, m_database, nullptr, true);
        if (!ok) {
            table->Lock();
            const CString text = table->GetErrorText() + " " + table->GetSqlText();
            table->Unlock();
            Fail(text);
        }
    } else if (cursor) {
        const bool ok = append ? cursor->AppendFromQuery(sql, m_database) : cursor->CreateFromQuery(sql, m_database);
        if (!ok) {
            cursor->Lock();
            const CString text = cursor->GetErrorText() + " " + cursor->GetLastSQL();
            cursor->Unlock();
            Fail(text);
        }
    } else if (!m_database->ExecuteSQL(sql)) {
        Fail(m_database->GetErrorText() + " " + m_database->GetLastSQL());
    }
    if (m_failed && rollback)
        m_database->ExecuteSQL(kRollbackSql);
    return !m_failed;
}

bool CBranchConnection::QueryOneField(const char* sql, void* out, int32_t fieldType, const char* fieldName,
                                      int32_t fieldNumber, bool rollback)
{
    if (!m_connected)
        return false;
    m_failed = false;
    m_errorText.Empty();
    if (m_type == kBranchRemote || fieldType == FIELD_EVALVALUE) {
        // The answer comes as a table (a remote branch's only form); its
        // first row holds the field.
        if (!m_resultTable && !(m_resultTable = TryNew<CTable>()))
            return Fail(kNoMemory);
        if (sql && !QueryToTable(sql, m_resultTable, rollback, false))
            return false;
        if (!m_resultTable->IsTableOpen())
            return Fail(kNoBranchConnection);
        const int field = fieldName ? m_resultTable->GetFieldIndex(fieldName) : fieldNumber;
        if (field < 0 || field >= m_resultTable->GetFieldCount())
            return Fail(CString("Field '") + (fieldName ? fieldName : "") + "' not found");
        if (fieldType == FIELD_EVALVALUE)
            m_resultTable->GetFieldAsValue(field, static_cast<CEvalValue*>(out));
        else if (fieldType == FIELD_LOGICAL)
            *static_cast<bool*>(out) = TextToInt(m_resultTable->GetFieldText(field)) != 0 ||
                                       m_resultTable->GetFieldText(field).CompareNoCase("T") == 0;
        else
            *static_cast<CString*>(out) = m_resultTable->GetFieldText(field);
        return true;
    }
    if (!m_recordset)
        return Fail(kNoBranchConnection);
    uint8_t flag = 0;
    void* target = fieldType == FIELD_LOGICAL ? static_cast<void*>(&flag) : out;
    if (!m_recordset->GetFieldValue(sql, target, fieldType, fieldName, fieldNumber)) {
        // A failed query is a failure: the text and flag tell why.
        const CString text = m_recordset->GetErrorText() + " " + m_recordset->GetSQL();
        if (rollback)
            m_recordset->ExecuteNoResult(kRollbackSql, nullptr, false, true);
        return Fail(text);
    }
    if (fieldType == FIELD_LOGICAL)
        *static_cast<bool*>(out) = flag != 0;
    return true;
}

bool CBranchConnection::QueryValue(const char* sql, CEvalValue* out, const char* fieldName, int32_t fieldNumber,
                                   bool rollback)
{
    return out && QueryOneField(sql, out, FIELD_EVALVALUE, fieldName, fieldNumber, rollback);
}

bool CBranchConnection::QueryField(const char* sql, CString* out, const char* fieldName, int32_t fieldNumber,
                                   bool rollback)
{
    return out && QueryOneField(sql, out, FIELD_TEXT, fieldName, fieldNumber, rollback);
}

bool CBranchConnection::QueryFlag(const char* sql, bool* out, const char* fieldName, int32_t fieldNumber, bool rollback)
{
    return out && QueryOneField(sql, out, FIELD_LOGICAL, fieldName, fieldNumber, rollback);
}

bool CBranchConnection::TransferQuery(const char* sql, CDatabase* target, const char* targetTable, int batchLength)
{
    m_failed = false;
    m_errorText.Empty();
    if (!target)
        target = m_database;
    if (!target || !m_database)
        return false;
    CRecordset rs(m_database);
    if (!rs.Open(sql, kOpenForwardOnly, kRsReadRows))
        return Fail(rs.GetErrorText());
    const int columns = rs.GetColumnCount();
    if (columns == 0)
        return true;
    CString prefix("INSERT INTO ");
    prefix += targetTable ? targetTable : "";
    prefix += "(";
    for (int i = 0; i < columns; ++i) {
        if (i)
            prefix += ",";
        prefix += rs.GetColumnInfo(i)->name;
    }
    prefix += ") VALUES (";
    CString batch;
    auto run = [&]() {
        if (target->ExecuteSQL(batch)) {
            batch.Empty();
            return true;
        }
        return Fail(target->GetErrorText() + " " + target->GetLastSQL());
    };
    for (rs.Move(); !rs.IsEOF(); rs.Move()) {
        batch += prefix;
        for (int i = 0; i < columns; ++i) {
            if (i)
                batch += ",";
            batch += TransferValue(rs, i);
        }
        batch += ");";
        if (batch.GetLength() >= batchLength && !run())
            return false;
    }
    if (!batch.IsEmpty() && !run())
        return false;
    return true;
}

// --- CBranchConnectionList ---

CBranchConnectionList::~CBranchConnectionList()
{
    RemoveAll();
}

CBranchConnection* CBranchConnectionList::Add(const char* serverText, const char* databaseName, const char* userName,
                                              const char* password, int32_t type, const char* driverName,
                                              const char* branchCode)
{
    auto* connection =
        TryNew<CBranchConnection>(serverText, databaseName, userName, password, type, driverName, branchCode);
    return Keep(connection);
}

CBranchConnection* CBranchConnectionList::AddAttached(CDatabase* database, const char* serverText,
                                                      const char* databaseName, int32_t type, const char* driverName,
                                                      const char* branchCode)
{
    (void)type;  // an attached connection is always reached through ODBC
    auto* connection = TryNew<CBranchConnection>(database, serverText, databaseName, driverName, branchCode);
    return Keep(connection);
}

CBranchConnection* CBranchConnectionList::Keep(CBranchConnection* connection)
{
    if (!connection)
        return nullptr;
    try {
        if (m_items.size() == m_items.capacity())
            m_items.reserve(m_items.size() + 10);
        m_items.push_back(connection);
    } catch (const std::bad_alloc&) {
        delete connection;
        return nullptr;
    }
    return connection;
}

void CBranchConnectionList::Remove(CBranchConnection* connection)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (*it == connection) {
            m_items.erase(it);
            break;
        }
    }
    delete connection;
}

void CBranchConnectionList::RemoveAll()
{
    for (CBranchConnection* c : m_items)
        delete c;
    m_items.clear();
}

// --- CBranchEntry ---

CBranchEntry::CBranchEntry(const char* code, const char* localServer, const char* database, const char* remoteServer,
                           const char* remoteBase, bool online, const char* userName, const char* password,
                           const char* driverName, CBranchConnectionList* list)
    : m_code(code),
      m_list(list)
{
    if (!list)
        return;
    if (online)
        m_connection = list->Add(remoteServer, remoteBase, userName, password, kBranchRemote, driverName, code);
    else
        m_connection = list->Add(localServer, database, userName, password, kBranchSqlServer, driverName, code);
}

CBranchEntry::CBranchEntry(const char* code, CBranchConnection* connection, CBranchConnectionList* list)
    : m_code(code),
      m_connection(connection),
      m_list(list)
{}

CBranchEntry::~CBranchEntry()
{
    if (m_list && m_connection)
        m_list->Remove(m_connection);
}

// --- CBranchServer ---

CBranchServer::CBranchServer(const char* code, const char* serverText, const char*, int32_t idleTimeout)
    : m_code(code),
      m_idleTimeout(idleTimeout)
{
    const CString text(serverText ? serverText : "");
    const int colon = text.FindChar(':');
    if (colon < 0) {
        m_host = text;
        return;
    }
    m_host = text.Left(colon);
    const char* digits = text.GetText() + colon + 1;
    if (*digits >= '0' && *digits <= '9')
        m_port = std::atoi(digits);
}

// --- CDataConnection: the branch operations ---

CDataConnection::CDataConnection() = default;

CDataConnection::~CDataConnection()
{
    RemoveAllBranches();
}

void CDataConnection::SetServer(const char* serverText)
{
    m_serverText = serverText;
    SplitServer(serverText, m_host, m_port);
}

void CDataConnection::RemoveAllBranches()
{
    for (int i = 0; i < m_branchCount; ++i)
        delete m_branches[i];
    std::free(m_branches);
    m_branches = nullptr;
    m_branchCount = 0;
    m_branchCapacity = 0;
}

bool CDataConnection::Fail(const char* text)
{
    m_failed = true;
    m_errorText = text;
    return false;
}

CBranchEntry* CDataConnection::FindBranch(const char* code, int* position)
{
    int i = 0;
    for (; i < m_branchCount; ++i) {
        if (m_branches[i] && m_branches[i]->m_code.CompareNoCase(code ? code : "") == 0)
            break;
    }
    if (position)
        *position = i;
    return i < m_branchCount ? m_branches[i] : nullptr;
}

bool CDataConnection::AddBranch(CBranchEntry* entry)
{
    if (m_branchCount == m_branchCapacity) {
        const int capacity = m_branchCapacity + kBranchArrayStep;
        auto* grown = static_cast<CBranchEntry**>(
            std::realloc(m_branches, sizeof(CBranchEntry*) * static_cast<size_t>(capacity)));
        if (!grown)
            return false;
        m_branches = grown;
        m_branchCapacity = capacity;
    }
    m_branches[m_branchCount++] = entry;
    return true;
}

CBranchEntry* CDataConnection::GetBranchConnection(const char* code, const char* userName, const char* password,
                                                   bool recheck)
{
    if (!m_database)
        return nullptr;
    m_failed = false;
    m_errorText.Empty();
    int position = 0;
    CBranchEntry* entry = FindBranch(code, &position);
    if (entry) {
        if (!recheck || (entry->m_connection && entry->m_connection->IsAlive()))
            return entry;
        delete entry;
        m_branches[position] = nullptr;
    } else {
        if (m_branchCount == m_branchCapacity) {
            const int capacity = m_branchCapacity + kBranchArrayStep;
            auto* grown = static_cast<CBranchEntry**>(
                std::realloc(m_branches, sizeof(CBranchEntry*) * static_cast<size_t>(capacity)));
            if (!grown) {
                Fail(kNoMemory);
                return nullptr;
            }
            m_branches = grown;
            m_branchCapacity = capacity;
        }
        position = m_branchCount;
    }
    auto dropHole = [&]() {
        if (position < m_branchCount) {
            for (int i = position; i + 1 < m_branchCount; ++i)
                m_branches[i] = m_branches[i + 1];
            --m_branchCount;
        }
    };

    CRecordset rs(m_database);
    CString localServer, database, remoteServer, remoteBase;
    uint8_t online = 0;
    const CString sql = BranchLookupSql(code);
    if (!rs.GetFieldValue(sql, &localServer, FIELD_TEXT, "localserver") ||
        !rs.GetFieldValue(nullptr, &database, FIELD_TEXT, "dbase") ||
        !rs.GetFieldValue(nullptr, &remoteServer, FIELD_TEXT, "remoteserver") ||
        !rs.GetFieldValue(nullptr, &remoteBase, FIELD_TEXT, "remotebase") ||
        !rs.GetFieldValue(nullptr, &online, FIELD_LOGICAL, "f_online")) {
        dropHole();
        Fail(rs.GetErrorText() + " " + rs.GetSQL());
        return nullptr;
    }
    const char* user = userName ? userName : m_userName.GetText();
    const char* pass = userName ? password : m_password.GetText();
    if (localServer.IsEmpty() && remoteServer.IsEmpty())
        localServer = m_serverText;
    entry = TryNew<CBranchEntry>(code, localServer, database, remoteServer, remoteBase, online != 0, user, pass,
                                 m_driverName, &m_branchConnections);
    if (!entry || !entry->m_connection) {
        delete entry;
        dropHole();
        Fail(kNoMemory);
        return nullptr;
    }
    m_branches[position] = entry;
    if (position == m_branchCount)
        ++m_branchCount;
    return entry;
}

bool CDataConnection::QueryBranches(const char* codeList, const char* sql, CTable* table, CDataCursor* cursor,
                                    char kind, const char* targetTable, const char* finalQuery, bool flag,
                                    bool rollback)
{
    m_failed = false;
    m_errorText.Empty();
    const char* p = codeList ? codeList : "";
    while (*p && IsCodeSeparator(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p)
        return Fail(kBadParameters);
    CString list;
    if (*p == '*') {
        if (!m_database)
            return Fail(kNoMainConnection);
        CRecordset rs(m_database);
        if (!rs.GetFieldValue(BranchCodeListSql(m_database->GetDialect()), &list, FIELD_TEXT, nullptr, 0))
            return Fail(rs.GetErrorText() + " " + rs.GetSQL());
    } else {
        list = p;
    }
    const bool hasTarget = targetTable && !IsBlankText(targetTable);
    const bool hasFinal = finalQuery && !IsBlankText(finalQuery);
    if (hasFinal && (!hasTarget || !m_database || (kind == 'C' ? !cursor : !table)))
        return Fail(kBadParameters);

    std::vector<std::unique_ptr<BranchQueryTask>> tasks;
    bool stopped = false;
    const char* c = list.GetText();
    while (*c && !stopped) {
        while (*c && IsCodeSeparator(static_cast<unsigned char>(*c)))
            ++c;
        const char* start = c;
        while (*c && !IsCodeSeparator(static_cast<unsigned char>(*c)))
            ++c;
        if (c == start)
            break;
        const CString code(start, static_cast<int>(c - start));
        std::unique_ptr<BranchQueryTask> task(TryNew<BranchQueryTask>());
        if (!task) {
            Fail(kNoMemoryRu);
            break;
        }
        CBranchEntry* entry = GetBranchConnection(code, nullptr, nullptr, false);
        if (!entry) {
            stopped = true;
            break;
        }
        task->entry = entry;
        task->sql = sql;
        task->targetTable = hasTarget ? targetTable : "";
        task->table = table;
        task->cursor = cursor;
        task->kind = kind;
        task->rollback = rollback;
        task->flag = flag;
        task->mainHost = m_host;
        task->mainPort = m_port;
        task->mainDatabase = m_database;
        task->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        task->thread = CreateThread(nullptr, 0, &BranchQueryThread, task.get(), 0, &task->threadId);
        if (!task->thread) {
            if (task->done)
                CloseHandle(task->done);
            Fail(kNoMemoryRu);
            break;
        }
        tasks.push_back(std::move(task));
    }
    // Every thread ends before its task goes away; there is no limit on
    // their number.
    for (auto& task : tasks) {
        WaitForSingleObject(task->thread, INFINITE);
        CloseHandle(task->thread);
        CloseHandle(task->done);
    }
    if (stopped || m_failed)
        return false;
    for (auto& task : tasks) {
        CBranchConnection* branch = task->entry->m_connection;
        if (branch && branch->m_failed) {
            m_failed = true;
            m_errorText += branch->m_errorText;
            m_errorText += "\r\n";
        }
    }
    tasks.clear();
    if (!hasFinal || m_failed)
        return !m_failed;
    if (kind == 'C') {
        if (!cursor->CreateFromQuery(finalQuery, m_database))
            Fail(cursor->GetErrorText() + " " + cursor->GetLastSQL());
    } else {
        if (!table->CreateFromQuery(finalQuery, m_database, nullptr, true))
            Fail(table->GetErrorText() + " " + table->GetSqlText());
    }
    return !m_failed;
}
