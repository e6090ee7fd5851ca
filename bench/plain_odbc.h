#pragma once
// The yardstick of the ODBC read benchmarks: a query read through the plain
// ODBC API with SQLFetch and SQLGetData, on a connection of its own.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/odbc.h"

// A plain connection set up like the system's PostgreSQL connections (the
// client encoding is code page 1251). Exits when it cannot connect.
class PlainOdbcConnection {
public:
    explicit PlainOdbcConnection(const std::string& connect)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        if (!SQL_SUCCEEDED(SQLDriverConnect(m_dbc, nullptr,
                                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect.c_str())), SQL_NTS,
                                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
            std::fprintf(stderr, "plain connect failed\n");
            std::exit(1);
        }
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &st);
        SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SET client_encoding TO 'WIN1251'")), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
    ~PlainOdbcConnection()
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    PlainOdbcConnection(const PlainOdbcConnection&) = delete;
    PlainOdbcConnection& operator=(const PlainOdbcConnection&) = delete;

    SQLHDBC Handle() const { return m_dbc; }

private:
    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
};

// Runs query on a statement of its own; exits when it fails.
inline SQLHSTMT ExecuteWithPlainOdbc(SQLHDBC dbc, const char* query)
{
    SQLHSTMT st = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    if (!SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS))) {
        std::fprintf(stderr, "plain execution failed: %s\n", query);
        std::exit(1);
    }
    return st;
}

// Reads all rows of query (columns int, char(20), double) and returns a sum
// over them, so that the work cannot be skipped. Exits on a failed query.
inline long long ReadWithPlainOdbc(SQLHDBC dbc, const char* query)
{
    SQLHSTMT st = ExecuteWithPlainOdbc(dbc, query);
    long long sum = 0;
    SQLINTEGER i = 0;
    char s[21];
    double f = 0;
    SQLLEN ind = 0, sind = 0;
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        SQLGetData(st, 1, SQL_C_SLONG, &i, sizeof i, &ind);
        SQLGetData(st, 2, SQL_C_CHAR, s, sizeof s, &sind);
        SQLGetData(st, 3, SQL_C_DOUBLE, &f, sizeof f, &ind);
        sum += i + (sind > 0 ? sind : 0) + static_cast<long long>(f);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return sum;
}

// Reads all rows of any query, every column with SQLGetData in the C type of
// its SQL type (integers as long, other numbers as double, the rest as text
// in pieces of 4,096 bytes), and returns the rows read. Exits on a failed
// query.
inline long long ReadAllColumnsWithPlainOdbc(SQLHDBC dbc, const char* query)
{
    SQLHSTMT st = ExecuteWithPlainOdbc(dbc, query);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(st, &columns);
    std::vector<SQLSMALLINT> types(static_cast<size_t>(columns));
    for (SQLSMALLINT c = 0; c < columns; ++c) {
        SQLSMALLINT sqlType = 0;
        SQLDescribeCol(st, static_cast<SQLUSMALLINT>(c + 1), nullptr, 0, nullptr, &sqlType, nullptr, nullptr, nullptr);
        switch (sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT: types[static_cast<size_t>(c)] = SQL_C_SLONG; break;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_BIGINT: types[static_cast<size_t>(c)] = SQL_C_DOUBLE; break;
        default: types[static_cast<size_t>(c)] = SQL_C_CHAR; break;
        }
    }
    long long rows = 0;
    SQLINTEGER i = 0;
    double f = 0;
    char text[4096];
    SQLLEN ind = 0;
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        for (SQLSMALLINT c = 0; c < columns; ++c) {
            const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(c + 1);
            switch (types[static_cast<size_t>(c)]) {
            case SQL_C_SLONG: SQLGetData(st, column, SQL_C_SLONG, &i, sizeof i, &ind); break;
            case SQL_C_DOUBLE: SQLGetData(st, column, SQL_C_DOUBLE, &f, sizeof f, &ind); break;
            default:
                while (SQLGetData(st, column, SQL_C_CHAR, text, sizeof text, &ind) == SQL_SUCCESS_WITH_INFO) {
                }
                break;
            }
        }
        ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rows;
}
