#pragma once
// The yardstick of the ODBC read benchmarks: a query read through the plain
// ODBC API, each row's int, text and double fetched with SQLGetData.

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/odbc.h"

// Reads all rows of query (columns int, char(20), double) and returns a sum
// over them, so that the work cannot be skipped. Exits on a failed query.
inline long long ReadWithPlainOdbc(SQLHDBC dbc, const char* query)
{
    SQLHSTMT st = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    if (!SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS))) {
        std::fprintf(stderr, "plain execution failed\n");
        std::exit(1);
    }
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
