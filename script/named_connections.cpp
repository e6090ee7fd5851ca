// The evaluator's named connections: databases opened by name or connect
// string beside the main database, addressed by numbers that stay valid
// while the evaluator lives; QUERY's value reads and branch queries into
// contexts.
#include "script/named_connections.h"

#include <utility>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/workers/dataconnection.h"
#include "platform/kernel/trynew.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/recordset_value.h"

// ---- the list ----

CEvalConnectionList::CEvalConnectionList() = default;

CEvalConnectionList::~CEvalConnectionList()
{
    // The record set holds a pointer to a database that a slot owns, so it has to go while that
    // database still exists.
    m_query.reset();
    m_slots.clear();
}

int32_t CEvalConnectionList::Add(std::unique_ptr<CDatabase> database)
{
    // The number returned is the slot's index, so the third connection added gets 2. The id comes
    // from a separate counter.
    m_slots.push_back({std::move(database), NewId()});
    return Count() - 1;
}

int32_t CEvalConnectionList::Select(int32_t number)
{
    const int32_t previous = current;
    // Only the range is checked: a broken slot can become current, and GetConnectionDatabase then
    // gives the main database for it.
    current = number >= 0 && number < Count() ? number : -1;
    return previous;
}

void CEvalConnectionList::Break(int32_t number)
{
    if (number >= 0 && number < Count()) {
        Slot& slot = m_slots[static_cast<size_t>(number)];
        if (m_query && slot.database && m_query->GetDatabase() == slot.database.get())
            m_query.reset();
        // Assigning an empty slot deletes the database but keeps the vector's length, so later
        // numbers don't shift. With connections 0, 1 and 2, breaking 1 leaves 2 where it was, and
        // the next Add returns 3.
        slot = Slot{};
    }
    if (number == current)
        Select(fallback);
}

void CEvalConnectionList::DropAll()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (m_slots[static_cast<size_t>(i)].database)
            Break(i);
    // Numbers start again from 0 after this, but m_lastId runs on, so a new connection 0 doesn't
    // repeat an earlier id.
    m_slots.clear();
}

CRecordset* CEvalConnectionList::QueryRecordset(CDatabase* database)
{
    if (m_query && m_query->GetDatabase() == database) {
        m_query->Close();
        return m_query.get();
    }
    // When TryNew gives null the old record set is gone as well, and LastQuery returns null until
    // a later call succeeds.
    m_query.reset(TryNew<CRecordset>(database));
    return m_query.get();
}

// ---- the evaluator's operations ----

CDatabase* CEvaluate::GetConnectionDatabase(int32_t index) const
{
    CDatabase* database = m_connections.At(index);
    return database ? database : m_database;
}

int32_t CEvaluate::OpenNamedConnection(const char* nameOrConnect)
{
    // The untrimmed text is kept because it may itself be the connect string; only the lookup uses
    // the trimmed name.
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
    std::unique_ptr<CDatabase> database(TryNew<CDatabase>());
    if (!database || !database->OpenEx(connect, kOpenNoOdbcDialog))
        return -1;
    try {
        // Add takes the pointer by value, so if the list can't grow, unwinding deletes the opened
        // database before the handler returns -1.
        return m_connections.Add(std::move(database));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int32_t CEvaluate::SelectConnection(int32_t number)
{
    return m_connections.Select(number);
}

void CEvaluate::BreakConnection(int32_t number)
{
    m_connections.Break(number);
}

void CEvaluate::DropNamedConnections()
{
    m_connections.DropAll();
}

// Ids for the main database and the named ones come from one counter, so they never coincide. If
// two connections took 1 and 2, the first request for the main database gives 3, and that stays
// until m_database points elsewhere. A broken or unlisted number gets the main id, matching
// GetConnectionDatabase. 0 means there is no database, since NewId starts at 1.
int32_t CEvaluate::GetConnectionId(int32_t number)
{
    if (m_connections.At(number))
        return m_connections.IdAt(number);
    if (!m_database)
        return 0;
    if (m_connections.mainIdDatabase != m_database) {
        m_connections.mainIdDatabase = m_database;
        m_connections.mainId = m_connections.NewId();
    }
    return m_connections.mainId;
}

// With a statement, runs it and reads from its first row; with blank sql, reads another field of
// the row the last QUERY stands on, without running anything or using the database argument.
bool CEvaluate::QueryValue(const char* sql, const char* field, CDatabase* database, CEvalValue* out, CString* error)
{
    out->Clear();
    CRecordset* query = m_connections.LastQuery();
    if (sql && !IsBlankText(sql)) {
        if (!database) {
            *error = "Нет соединения с базой данных.";
            return false;
        }
        query = m_connections.QueryRecordset(database);
        if (!query)
            return false;
        if (!query->Open(sql, kOpenForwardOnly, kRsReadRows)) {
            *error = query->GetErrorText();
            if (error->IsEmpty())
                *error = database->GetErrorText();
            return false;
        }
        // A statement that yields no columns, such as an UPDATE, has no result set to fetch from.
        if (query->GetColumnCount() > 0)
            query->Move(1, SQL_FETCH_NEXT);
    } else if (!query || !query->IsExecuted()) {
        *error = "Нет выбранной строки результата.";
        return false;
    }
    CRecordset& recordset = *query;
    if (recordset.GetColumnCount() == 0 || recordset.IsEOF())
        return true;  // no value: a statement without rows
    // A blank field name means the first column, so a negative column arises only from a name that
    // was given and not found.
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
        connection = m_connections.dataConnection;
    if (!connection || !sql)
        return -1;
    const int32_t index = AddContext(name, nullptr, nullptr, nullptr);
    CEvalContext* context = GetContextAt(index);
    if (!context)
        return -1;
    // An empty cursor whose table the branches fill.
    auto* cursor = TryNew<CContextCursor>(context->NextNumber());
    // The context owns the cursor only once AddCursor succeeds; until then it must be deleted
    // here.
    if (!cursor || context->AddCursor(cursor) < 0) {
        delete cursor;
        return -1;
    }
    // Tokens may have cached a name as a variable, and ExecName uses that cache before it looks at
    // context fields, so the new cursor's fields would stay hidden.
    InvalidateCaches();
    if (!cursor->m_table)
        return index;
    if (connection->QueryBranches(branchList, sql, cursor->m_table, nullptr, 'T', targetTable, finalSql, flag, false)) {
        if ((!cursor->m_table->IsTableOpen() || cursor->m_table->GetOffsets().GetCount() == 0) &&
            !m_contexts.quietQuery)
            ReportError("W001", true, -1, "", sql, nullptr);
    } else {
        // A failed query is reported, but the context stays and its index is still returned, so -1
        // doesn't cover this case.
        ReportError("E004", true, -1, connection->m_errorText, sql, nullptr);
    }
    return index;
}
