// A test host of libcalvex.so: loads the library with dlopen, as a host
// program does, and reaches its exports by name.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/odbc.h"

#ifndef TAVRO_CALVEX_LIB
#error TAVRO_CALVEX_LIB names the library under test
#endif

namespace calvextest {

// Owns one handle from dlopen and closes it in the destructor. Copying is ruled out because two
// copies would close the same handle twice.
class Library {
public:
    // RTLD_NOW makes a missing dependency fail here and not at a later call, and RTLD_LOCAL leaves
    // the exports reachable through the handle alone. A failure shows in Loaded().
    Library() : m_handle(dlopen(TAVRO_CALVEX_LIB, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() { Unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    // dlerror forgets the error once it has been read, so a second call gives an empty text.
    static std::string LoadError()
    {
        const char* e = dlerror();
        return e ? e : "";
    }
    // Clearing the handle lets the destructor run after an explicit call. Pointers taken from the
    // library earlier must not be used afterwards.
    void Unload()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
    }
    void* Symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

    // F is a function type such as int32_t(const char*), and the result is a pointer to it.
    template <typename F>
    F* Function(const char* name) const
    {
        auto* f = reinterpret_cast<F*>(Symbol(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // The result symbols.
    const char* Str() const { return *static_cast<char**>(Symbol("calvex_str")); }
    // The export is the double itself, so one dereference is enough, while calvex_str is a pointer
    // variable and is read as char**.
    double Dbt() const { return *static_cast<double*>(Symbol("calvex_dbt")); }

    int32_t Calvex(const char* text) const { return Function<int32_t(const char*)>("calvex")(text); }

private:
    void* m_handle = nullptr;
};

// A connection the host makes and owns, as a host program does.
class HostConnection {
public:
    explicit HostConnection(const std::string& connect)
    {
        // ODBC sets the order: the version must be declared on the environment before a connection
        // is allocated from it.
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                              SQL_DRIVER_NOPROMPT);
        m_ok = SQL_SUCCEEDED(rc);
    }
    ~HostConnection()
    {
        // Disconnecting comes before freeing, and the connection is freed before the environment
        // it belongs to.
        if (m_ok)
            SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    bool Ok() const { return m_ok; }
    SQLHDBC Handle() const { return m_dbc; }
    // The first column of the first row, or "<error>".
    std::string Value(const std::string& sql)
    {
        const std::vector<std::vector<std::string>> rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? "<error>" : rows[0][0];
    }
    // Every row as texts (NULL reads as "<null>"); empty on failure.
    std::vector<std::vector<std::string>> Rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        SQLHSTMT s = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &s);
        if (SQL_SUCCEEDED(SQLExecDirect(s, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(s, &columns);
            while (SQL_SUCCEEDED(SQLFetch(s))) {
                std::vector<std::string> row;
                for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                    // Each column is read once, so a text longer than 4095 characters is cut.
                    char text[4096] = {};
                    SQLLEN n = 0;
                    const SQLRETURN rc = SQLGetData(s, c, SQL_C_CHAR, text, sizeof text, &n);
                    // The status is tested first, since n means nothing after a failed read.
                    row.push_back(!SQL_SUCCEEDED(rc) ? "<error>" : n == SQL_NULL_DATA ? "<null>" : text);
                }
                rows.push_back(std::move(row));
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        return rows;
    }
    bool Answers()
    {
        char name[64] = {};
        SQLSMALLINT n = 0;
        // Some drivers answer SQLGetInfo without asking the server, so a query is run as well.
        return SQL_SUCCEEDED(SQLGetInfo(m_dbc, SQL_DBMS_NAME, name, sizeof name, &n)) && Value("SELECT 1") == "1";
    }

private:
    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
    bool m_ok = false;
};

}  // namespace calvextest
