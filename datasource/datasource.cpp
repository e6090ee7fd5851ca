/*
 * Opens or attaches one database, reads its branch code and registers that same database as the
 * connection of its own branch, so that queries on the own code and on others take one path
 * through the branch entries. Both ways of connecting go through EnsureDatabase, ReadBranchCode
 * and AttachOwnBranch in that order, since the entry needs the code and the code needs the
 * connection. Errors gather in one text and flag in the data connection. The single-branch query
 * methods return false without a usable connection, and NoteBranchFailure copies the reason into
 * that shared error state.
 */
#include "datasource/datasource.h"

#include <cstdlib>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "core/workers/branch.h"
#include "platform/kernel/trynew.h"

namespace {

constexpr const char* kSessionSettingsSql = "SET NOCOUNT ON SET DATEFIRST 1 SET DATEFORMAT dmy ";
constexpr const char* kSourceNoMemory = "Insufficient memory to perform operation.";

}  // namespace

CDataSource::CDataSource() = default;

CDataSource::CDataSource(void* hostConnection)
{
    m_bound = hostConnection != nullptr;
    LoadBranchCode(hostConnection);
}

CDataSource::CDataSource(const char* serverText, const char* databaseName, const char* userName, const char* password,
                         int32_t kind, const char* driverName)
    : m_databaseName(databaseName),
      m_kind(kind)
{
    SetServerName(serverText);
    m_source.m_userName = userName;
    m_source.m_password = password;
    m_source.m_driverName = driverName;
    BuildConnectString();
}

CDataSource::~CDataSource()
{
    // The own branch's connection runs over the database: connections go
    // first.
    m_source.RemoveAllBranches();
    m_source.m_branchConnections.RemoveAll();
    // m_source is destroyed after this body, so it must not keep a pointer to the database deleted
    // on the next line.
    m_source.m_database = nullptr;
    delete m_database;
}

void CDataSource::SetServerName(const char* text)
{
    m_source.SetServer(text);
}

// Also ends the binding, so a method in which a failed query must not cost the connection has to
// set m_bound again, as NoteBranchFailure does.
bool CDataSource::Fail(const CString& text)
{
    m_source.m_errorText = text;
    m_source.m_failed = true;
    m_bound = false;
    return false;
}

bool CDataSource::EnsureDatabase()
{
    // A new connect starts a new session: the branch entries and their
    // connections of the last one go first, since the own branch's
    // connection keeps statements on the connection about to close.
    m_source.RemoveAllBranches();
    m_source.m_branchConnections.RemoveAll();
    if (m_database)
        m_database->Close();
    else
        m_database = TryNew<CDatabase>();
    m_source.m_database = m_database;
    return m_database != nullptr;
}

CString CDataSource::MakeConnectString() const
{
    int32_t type = kBranchSqlServer;
    if (m_kind == kSourceDb2)
        type = kBranchDb2;
    else if (m_kind == kSourceDsn)
        type = kBranchDsn;
    // Kind 0 falls back to the driver "SQL SERVER"; kind 1 keeps a blank name.
    return CBranchConnection::BuildConnectString(type, m_source.m_host, m_source.m_port, m_source.m_userName,
                                                 m_source.m_password, m_databaseName, m_source.m_driverName,
                                                 m_kind == kSourceDriverGiven);
}

bool CDataSource::ReadBranchCode()
{
    CRecordset rs(m_database);
    CString code;
    if (!rs.GetFieldValue(ParamValueSql("branchcode"), &code, FIELD_TEXT, nullptr, 0))
        return Fail(rs.GetErrorText() + " " + rs.GetSQL());
    // The trimmed code becomes the key of the own entry, so trailing blanks from the database must
    // not be part of it.
    code.TrimRight();
    m_branchCode = code;
    return true;
}

bool CDataSource::RegisterOwnBranch(CBranchConnection* connection)
{
    if (!connection)
        return Fail(kSourceNoMemory);
    if (connection->m_failed) {
        // Copied first, since the text is a member of the connection that Remove takes out of the
        // list.
        const CString text = connection->m_errorText;
        m_source.m_branchConnections.Remove(connection);
        return Fail(text);
    }
    auto* entry = TryNew<CBranchEntry>(m_branchCode, connection, &m_source.m_branchConnections);
    // An entry that the array did not take still belongs to this method and is deleted here;
    // deleting null does nothing.
    if (!entry || !m_source.AddBranch(entry)) {
        delete entry;
        return Fail(kSourceNoMemory);
    }
    m_bound = true;
    return true;
}

bool CDataSource::BuildConnectString()
{
    if (!EnsureDatabase())
        return Fail(kSourceNoMemory);
    // The error state of the last connect is cleared only now, and the binding stays off until
    // RegisterOwnBranch succeeds.
    m_source.m_failed = false;
    m_source.m_errorText.Empty();
    m_bound = false;
    if (!m_database->OpenEx(MakeConnectString(), kOpenNoOdbcDialog))
        return Fail(CDatabase::GetLastErrorText(m_database));
    // Session settings of the T-SQL servers (rendered for PostgreSQL); a
    // server without such settings (SQLite) needs none.
    if (m_database->GetDialect() == tsql::Dialect::SqlServer || m_database->GetDialect() == tsql::Dialect::PostgreSQL) {
        // Runs before the branch code is read, so that the session takes date texts as day, month,
        // year and starts its weeks on Monday from then on.
        CRecordset rs(m_database);
        if (!rs.ExecuteNoResult(kSessionSettingsSql, nullptr, false, true))
            return Fail(rs.GetErrorText() + " " + rs.GetSQL());
    }
    if (!ReadBranchCode())
        return false;
    // The own branch runs on the own database.
    return AttachOwnBranch();
}

bool CDataSource::AttachOwnBranch()
{
    CBranchConnection* connection = m_source.m_branchConnections.AddAttached(
        m_database, m_source.m_serverText, m_databaseName, kBranchSqlServer, m_source.m_driverName, m_branchCode);
    if (connection) {
        connection->m_userName = m_source.m_userName;
        connection->m_password = m_source.m_password;
    }
    return RegisterOwnBranch(connection) && !m_source.m_failed;
}

bool CDataSource::LoadBranchCode(void* hostConnection)
{
    if (!EnsureDatabase())
        return false;
    // A null handle is no error: the database object exists but stays unconnected, no branch code
    // is read and no own entry is added.
    if (!hostConnection)
        return true;
    m_database->Attach(static_cast<SQLHDBC>(hostConnection));
    m_source.m_failed = false;
    m_source.m_errorText.Empty();
    // The host's connection keeps its own session settings.
    if (!ReadBranchCode())
        return false;
    return AttachOwnBranch();
}

// A known branch whose connection failed gives null just like an unknown one, so the query methods
// below need one test before they use it.
CBranchConnection* CDataSource::GetBranchConnection(const char* branch)
{
    if (!branch)
        return nullptr;
    CBranchEntry* entry = m_source.GetBranchConnection(branch, nullptr, nullptr, false);
    if (!entry || !entry->m_connection || !entry->m_connection->m_connected)
        return nullptr;
    return entry->m_connection;
}

bool CDataSource::ExecuteOnBranch(const char* branch, const char* sql, CTable* table, bool rollback)
{
    CBranchConnection* c = GetBranchConnection(branch);
    return c && c->QueryToTable(sql, table, rollback, false);
}

bool CDataSource::QueryOnBranch(const char* branch, const char* sql, CDataCursor* cursor, bool rollback)
{
    CBranchConnection* c = GetBranchConnection(branch);
    return c && c->QueryToCursor(sql, cursor, rollback, false);
}

// Three cases: a connection with an error passes on its text; no connection and no error yet gets
// a fixed text; otherwise the text already recorded stays and only the flag is set.
void CDataSource::NoteBranchFailure(const char* branch)
{
    CBranchConnection* c = GetBranchConnection(branch);
    if (c && c->m_failed)
        Fail(c->m_errorText);
    else if (!c && !m_source.m_failed)
        Fail(CString("Нет соединения с сервером филиала ") + (branch ? branch : "") + ".");
    else
        m_source.m_failed = true;
    // Fail cleared the binding, but a failed branch query does not close the own database, so the
    // binding follows whether that is still open.
    m_bound = m_database != nullptr && m_database->IsOpen();
}

bool CDataSource::QueryBranches(const char* branchList, const char* sql, CDataCursor* cursor, const char* tempTable,
                                const char* aggregateQuery, bool internal, bool rollback)
{
    return m_source.QueryBranches(branchList, sql, nullptr, cursor, 'C', tempTable, aggregateQuery, internal,
                                  rollback) &&
           !m_source.m_failed;
}

bool CDataSource::QueryValueOnBranch(const char* branch, const char* sql, CEvalValue* value, const char* fieldName,
                                     int32_t fieldNumber, bool rollback)
{
    CBranchConnection* c = GetBranchConnection(branch);
    return c && c->QueryValue(sql, value, fieldName, fieldNumber, rollback);
}

bool CDataSource::QueryFieldOnBranch(const char* branch, const char* sql, CString* text, const char* fieldName,
                                     int32_t fieldNumber, bool rollback)
{
    CBranchConnection* c = GetBranchConnection(branch);
    return c && c->QueryField(sql, text, fieldName, fieldNumber, rollback);
}

bool CDataSource::QueryFlagOnBranch(const char* branch, const char* sql, bool* flag, const char* fieldName,
                                    int32_t fieldNumber, bool rollback)
{
    CBranchConnection* c = GetBranchConnection(branch);
    return c && c->QueryFlag(sql, flag, fieldName, fieldNumber, rollback);
}

bool CDataSource::FillCodeNameList(const char* branch, int32_t flags, const char* source, const char* prepare,
                                   void* evaluator, CTable* table, CDataCursor* cursor)
{
    (void)branch;
    (void)prepare;
    (void)evaluator;
    // Either bit is enough: flags 2, 4 or 6 pass, 1 or 8 do not.
    if ((flags & (2 | 4)) == 0 || IsBlankText(source))
        return false;
    // The table wins when both targets are given; the cursor then stays untouched.
    if (table) {
        if (table->Create("( code char, name char )", true) != 0)
            return false;
    } else if (!cursor || cursor->Create("( code char( 10 ), name char( 250 ) )") != 0) {
        return false;
    }
    CString rest(source);
    // Each value stands behind a five-character key and ends at ';'; a
    // value without its ';' ends the list.
    auto next = [&rest](CString& value) {
        // For "code:A1;name:Main;" the first ';' is at 7, so Mid(5, 2) gives "A1" and the rest
        // starts at "name:"; the next call gives "Main". The key's own text is not checked, and a
        // ';' at position 5 or before gives an empty value.
        const int end = rest.Find(";");
        if (end < 0)
            return false;
        value = end > 5 ? rest.Mid(5, end - 5) : CString();
        rest = rest.Mid(end + 1);
        return true;
    };
    while (!rest.IsBlank()) {
        CString code, name;
        // A row is added only for a complete pair, so a code without its name at the end of the
        // text is dropped.
        if (!next(code) || !next(name))
            break;
        if (table) {
            table->AppendBlank();
            table->SetFieldTextByName("code", code);
            table->SetFieldTextByName("name", name);
        } else {
            cursor->AppendBlank();
            cursor->SetText(0, code);
            cursor->SetText(1, name);
        }
    }
    if (table)
        table->GoTop();
    else
        cursor->Go(0, true);
    return true;
}
