/*
 * Prepares one statement on a CDatabase connection and runs it repeatedly with text parameters.
 * Prepare must succeed before Execute; each run binds the values, executes, collects the first
 * column if wanted and closes the cursor, which leaves the handle ready for the next run. Both do
 * their ODBC work between the database's Lock and Unlock.
 */
#include "core/odbc/preparedstatement.h"

#include <algorithm>

#include "core/odbc/database.h"

CPreparedStatement::CPreparedStatement(CDatabase* database) : m_database(database) {}

CPreparedStatement::~CPreparedStatement()
{
    if (!m_statement)
        return;
    // A non-null handle implies a non-null m_database, because Prepare allocates one only on an
    // open connection.
    m_database->ClearCurrentStatement(m_statement);
    SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
}

bool CPreparedStatement::Fail(SQLRETURN code)
{
    m_database->Check(code, m_statement);
    m_error = m_database->GetErrorText();
    // Check leaves an empty text for codes it accepts; the fallback keeps a false result from
    // coming without a message.
    if (m_error.IsEmpty())
        m_error = "The statement failed\n";
    return false;
}

bool CPreparedStatement::Prepare(const char* sql)
{
    m_error.Empty();
    if (m_statement || !m_database || !m_database->IsOpen() || !sql) {
        m_error = "No connection, or the statement is prepared already\n";
        return false;
    }
    m_database->Lock();
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_database->GetHandle(), &m_statement);
    if (!SQL_SUCCEEDED(rc) || !m_statement) {
        m_statement = nullptr;
        m_error = "Cannot allocate an ODBC statement handle\n";
        m_database->Unlock();
        return false;
    }
    m_database->OnSetOptions(m_statement);
    const CString text = m_database->RenderSQL(sql);
    do
        rc = SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.GetText())), SQL_NTS);
    while (rc == SQL_STILL_EXECUTING);
    SQLSMALLINT count = 0;
    const bool ok = SQL_SUCCEEDED(rc) ? SQL_SUCCEEDED(rc = SQLNumParams(m_statement, &count)) : false;
    if (!ok) {
        // The diagnostics belong to the handle, so they are read before it is freed.
        Fail(rc);
        SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
        m_statement = nullptr;
    }
    m_parameters = count;
    m_database->Unlock();
    return ok;
}

bool CPreparedStatement::Execute(const std::vector<CString>& values, std::vector<CString>* column)
{
    m_error.Empty();
    if (!m_statement) {
        m_error = "The statement is not prepared\n";
        return false;
    }
    if (values.size() != static_cast<size_t>(m_parameters)) {
        m_error = "The statement takes " + IntToString(m_parameters) + " values, not " +
                  IntToString(static_cast<int>(values.size())) + "\n";
        return false;
    }
    m_database->Lock();
    // The lengths stay in place until the run ends: the driver reads them
    // then.
    std::vector<SQLLEN> lengths(values.size());
    SQLRETURN rc = SQL_SUCCESS;
    for (size_t i = 0; i < values.size() && SQL_SUCCEEDED(rc); ++i) {
        lengths[i] = values[i].GetLength();
        // An empty value is bound with column size 1 and length 0, because drivers may refuse a
        // size of 0; "abc" gets size 3, buffer 4 and length 3. Each run binds anew, as the
        // pointers are good for this call only.
        rc = SQLBindParameter(m_statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                              static_cast<SQLULEN>(std::max<SQLLEN>(lengths[i], 1)), 0,
                              const_cast<char*>(values[i].GetText()), lengths[i] + 1, &lengths[i]);
    }
    if (SQL_SUCCEEDED(rc)) {
        m_database->SetCurrentStatement(m_statement);
        do
            rc = SQLExecute(m_statement);
        while (rc == SQL_STILL_EXECUTING);
    }
    // SQL_NO_DATA is the answer to an UPDATE or DELETE that touched no row, and counts as success.
    bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (!ok)
        Fail(rc);
    else if (column)
        ok = ReadFirstColumn(column);
    // Closes the cursor but keeps the prepared statement; a cursor left open would make the next
    // SQLExecute fail.
    SQLFreeStmt(m_statement, SQL_CLOSE);
    m_database->ClearCurrentStatement(m_statement);
    m_database->Unlock();
    return ok;
}

bool CPreparedStatement::ReadFirstColumn(std::vector<CString>* column)
{
    SQLSMALLINT columns = 0;
    SQLRETURN rc = SQLNumResultCols(m_statement, &columns);
    if (!SQL_SUCCEEDED(rc))
        return Fail(rc);
    if (columns < 1)
        return true;
    while ((rc = SQLFetch(m_statement)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc))
            return Fail(rc);
        // A value longer than the buffer comes in parts.
        CString value;
        char part[256];
        SQLLEN length = 0;
        while ((rc = SQLGetData(m_statement, 1, SQL_C_CHAR, part, sizeof part, &length)) != SQL_NO_DATA) {
            if (!SQL_SUCCEEDED(rc))
                return Fail(rc);
            // A NULL leaves value empty and still adds an entry, so the list keeps one entry per
            // row.
            if (length == SQL_NULL_DATA)
                break;
            // A cut part fills the buffer except for its closing NUL, so 255 characters count. A
            // value of 600 bytes arrives as 255, 255 and 90.
            const SQLLEN got = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof part)
                                   ? static_cast<SQLLEN>(sizeof part) - 1
                                   : length;
            value.Append(part, static_cast<int>(got));
            if (rc == SQL_SUCCESS)
                break;
        }
        column->push_back(value);
    }
    return true;
}
