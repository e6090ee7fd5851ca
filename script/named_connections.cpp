// The evaluator's named connections: databases opened by name or connect
// string beside the main database, addressed by numbers that stay valid
// while the evaluator lives; QUERY's value reads and branch queries into
// contexts.
#include <new>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/workers/dataconnection.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/recordset_value.h"

CDatabase* CEvaluate::GetConnectionDatabase(int32_t index) const
{
    if (index >= 0 && index < GetConnectionCount() && m_namedConnections[static_cast<size_t>(index)].database)
        return m_namedConnections[static_cast<size_t>(index)].database;
    return m_database;
}

int32_t CEvaluate::OpenNamedConnection(const char* nameOrConnect)
{
    const CString given(nameOrConnect ? nameOrConnect : "");
    CString name = given;
    name.TrimRight();
    CString connect;
    if (!IsBlankText(name) && m_database) {
        CTable table;
        const CString sql =
            "SELECT connection_string FROM blankovar_connections WHERE name='" + SqlLiteralText(name) + "'";
        if (table.CreateFromQuery(sql, m_database, nullptr, true) && table.IsTableOpen() &&
            table.GetOffsets().GetCount() > 0) {
            table.GoTop();
            connect = table.GetFieldText(0);
        }
    }
    // A name that is not listed (or lists a blank text) is the connect string.
    if (IsBlankText(connect))
        connect = given;
    auto* database = new (std::nothrow) CDatabase;
    if (!database)
        return -1;
    if (!database->OpenEx(connect, kOpenNoOdbcDialog)) {
        delete database;
        return -1;
    }
    try {
        m_namedConnections.push_back({database, ++m_lastConnectionId});
    } catch (const std::bad_alloc&) {
        delete database;
        return -1;
    }
    return GetConnectionCount() - 1;
}

int32_t CEvaluate::SelectConnection(int32_t number)
{
    const int32_t previous = m_connectionIndex;
    m_connectionIndex = number >= 0 && number < GetConnectionCount() ? number : -1;
    return previous;
}

void CEvaluate::BreakConnection(int32_t number)
{
    if (number >= 0 && number < GetConnectionCount()) {
        CNamedConnection& slot = m_namedConnections[static_cast<size_t>(number)];
        if (m_queryRecordset && slot.database && m_queryRecordset->GetDatabase() == slot.database) {
            delete m_queryRecordset;
            m_queryRecordset = nullptr;
        }
        delete slot.database;
        slot = CNamedConnection{};
    }
    if (number == m_connectionIndex)
        SelectConnection(m_defaultConnection);
}

void CEvaluate::DropNamedConnections()
{
    for (int32_t i = 0; i < GetConnectionCount(); ++i)
        if (m_namedConnections[static_cast<size_t>(i)].database)
            BreakConnection(i);
    m_namedConnections.clear();
}

int32_t CEvaluate::GetConnectionId(int32_t number)
{
    if (number >= 0 && number < GetConnectionCount() && m_namedConnections[static_cast<size_t>(number)].database)
        return m_namedConnections[static_cast<size_t>(number)].id;
    if (!m_database)
        return 0;
    if (m_mainIdDatabase != m_database) {
        m_mainIdDatabase = m_database;
        m_mainConnectionId = ++m_lastConnectionId;
    }
    return m_mainConnectionId;
}

bool CEvaluate::QueryValue(const char* sql, const char* field, CDatabase* database, CEvalValue* out, CString* error)
{
    out->Clear();
    if (sql && !IsBlankText(sql)) {
        if (!database) {
            *error = "Нет соединения с базой данных.";
            return false;
        }
        if (!m_queryRecordset || m_queryRecordset->GetDatabase() != database) {
            delete m_queryRecordset;
            m_queryRecordset = new (std::nothrow) CRecordset(database);
            if (!m_queryRecordset)
                return false;
        } else {
            m_queryRecordset->Close();
        }
        if (!m_queryRecordset->Open(sql, kOpenForwardOnly, kRsReadRows)) {
            *error = m_queryRecordset->GetErrorText();
            if (error->IsEmpty())
                *error = database->GetErrorText();
            return false;
        }
        if (m_queryRecordset->GetColumnCount() > 0)
            m_queryRecordset->Move(1, SQL_FETCH_NEXT);
    } else if (!m_queryRecordset || !m_queryRecordset->IsExecuted()) {
        *error = "Нет выбранной строки результата.";
        return false;
    }
    CRecordset& recordset = *m_queryRecordset;
    if (recordset.GetColumnCount() == 0 || recordset.IsEOF())
        return true;  // no value: a statement without rows
    const int column = field && !IsBlankText(field) ? recordset.FindColumn(field) : 0;
    if (column < 0) {
        *error = "Field '";
        *error += field;
        *error += "' not found";
        return false;
    }
    return RecordsetColumnToValue(recordset, column, out, true);
}

int32_t CEvaluate::AddBranchContext(const char* name, const char* sql, const char* finalSql, const char* targetTable,
                                    bool flag, CDataConnection* connection, const char* branchList)
{
    if (!connection)
        connection = m_dataConnection;
    if (!connection || !sql)
        return -1;
    const int32_t index = AddContext(name, nullptr, nullptr, nullptr);
    CEvalContext* context = GetContextAt(index);
    if (!context)
        return -1;
    // An empty cursor whose table the branches fill.
    auto* cursor = new (std::nothrow) CContextCursor(context->NextNumber());
    if (!cursor || context->AddCursor(cursor) < 0) {
        delete cursor;
        return -1;
    }
    InvalidateCaches();
    if (!cursor->m_table)
        return index;
    if (connection->QueryBranches(branchList, sql, cursor->m_table, nullptr, 'T', targetTable, finalSql, flag, false)) {
        if ((!cursor->m_table->IsTableOpen() || cursor->m_table->GetOffsets().GetCount() == 0) && !m_quietQuery)
            ReportError("W001", true, -1, "", sql, nullptr);
    } else {
        ReportError("E004", true, -1, connection->m_errorText, sql, nullptr);
    }
    return index;
}
