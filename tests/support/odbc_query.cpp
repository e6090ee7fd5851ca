/*
 * Runs SQL text through plain ODBC calls and hands the rows back as strings. The constructor
 * allocates an environment, then a connection inside it; when connecting fails, the session keeps
 * the diagnostics and later queries return an error at once. Each query that gets past that check
 * uses a statement handle of its own and frees it before returning, so queries share only the
 * connection.
 */
#include "support/odbc_query.h"

#include "platform/kernel/odbc.h"

namespace testsupport {

namespace {

std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string out;
    SQLCHAR state[6];
    SQLCHAR message[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Diagnostic records count from 1, and the loop ends when no further one is found. The records
    // belong to the handle, so callers collect them before freeing it.
    for (SQLSMALLINT i = 1;
         SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length)); ++i) {
        out += std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message) + "\n";
    }
    return out;
}

}  // namespace

OdbcSession::OdbcSession(const std::string& connect)
{
    SQLHENV env = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version must be set before a connection can be allocated in the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    m_env = env;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect.c_str())),
                                    SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        m_error = Diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return;
    }
    // Set before the encoding is changed below, because Run refuses to work while m_dbc is null.
    m_dbc = dbc;
    char dbms[64] = {};
    SQLGetInfo(dbc, SQL_DBMS_NAME, dbms, sizeof dbms, nullptr);
    if (std::string(dbms) == "PostgreSQL")
        Run("SET client_encoding TO 'WIN1251'");
}

OdbcSession::~OdbcSession()
{
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

QueryResult OdbcSession::Run(const std::string& sql)
{
    QueryResult r;
    if (!m_dbc) {
        r.error = "not connected";
        return r;
    }
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // In ODBC 3 an UPDATE or DELETE that touches no row returns SQL_NO_DATA, which counts as
    // success here.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        r.error = Diagnostics(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return r;
    }
    r.ok = true;
    bool taken = false;
    // Later results are visited even after the rows are taken, since an error in a later statement
    // of a batch can surface only in SQLMoreResults. With "SET ...; SELECT 1; SELECT 2" the first
    // has no columns, the second fills the rows and the third is passed over.
    do {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        if (columns > 0 && !taken) {
            taken = true;
            while (SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
                std::vector<std::string> row;
                for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                    char buf[8192];
                    SQLLEN ind = 0;
                    SQLGetData(stmt, c, SQL_C_CHAR, buf, sizeof buf, &ind);
                    row.emplace_back(ind == SQL_NULL_DATA ? "<null>" : buf);
                }
                r.rows.push_back(std::move(row));
            }
            if (rc != SQL_NO_DATA) {
                r.ok = false;
                r.error = Diagnostics(SQL_HANDLE_STMT, stmt);
                break;
            }
        }
        rc = SQLMoreResults(stmt);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            r.ok = false;
            r.error = Diagnostics(SQL_HANDLE_STMT, stmt);
        }
    } while (SQL_SUCCEEDED(rc));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return r;
}

}  // namespace testsupport
