// CPreparedStatement: one statement prepared once on a connection and run
// again and again with new values of its parameters ("?"), each bound as
// text. The server parses and plans the statement once instead of once per
// run, and the client renders its text once: the way to send many rows of
// the same INSERT.
#pragma once

#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/odbc.h"

class CDatabase;

class CPreparedStatement {
public:
    explicit CPreparedStatement(CDatabase* database);
    CPreparedStatement(const CPreparedStatement&) = delete;
    CPreparedStatement& operator=(const CPreparedStatement&) = delete;
    ~CPreparedStatement();

    // Renders the text for the connection's server (as CDatabase::ExecuteSQL
    // does) and prepares it. False with the error text.
    bool Prepare(const char* sql);
    bool IsPrepared() const { return m_statement != nullptr; }
    int GetParameterCount() const { return m_parameters; }
    // Runs the statement with one value per parameter, in order (texts the
    // server converts to the parameters' types). The first column of each
    // row it answers is added to *column when given. False with the error
    // text; the statement stays prepared for the next run.
    bool Execute(const std::vector<CString>& values, std::vector<CString>* column = nullptr);
    const CString& GetErrorText() const { return m_error; }

private:
    bool Fail(SQLRETURN code);
    bool ReadFirstColumn(std::vector<CString>* column);

    CDatabase* m_database;
    SQLHSTMT m_statement = nullptr;
    int m_parameters = 0;
    CString m_error;
};
