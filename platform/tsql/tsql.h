// Rendering of the T-SQL the system emits for the database server at hand.
//
// The system speaks T-SQL. When a connection's DBMS is PostgreSQL (standing in
// for SQL Server), each statement shape the system is known to emit is
// rewritten into its PostgreSQL form; for SQLite the few shapes that mean
// something else there are rewritten; for SQL Server and any other DBMS the
// text passes unchanged. This is a renderer of known shapes, not a general
// translator: a shape it does not know passes unchanged and fails (or not) at
// the server with the server's own error.
#pragma once

#include <string>
#include <string_view>

namespace tsql {

enum class Dialect {
    SqlServer,   // the system's own dialect: nothing to render
    PostgreSQL,  // rendered
    SQLite,      // the few shapes whose meaning differs there (binary constants)
    Other,       // any other ODBC source (DB2, ...): passed unchanged
};

// The dialect of a DBMS by the name the driver reports (SQL_DBMS_NAME).
Dialect DialectOfDbms(std::string_view dbmsName);

// The text to send for the dialect. Text is single-byte (code page 1251).
std::string Render(std::string_view sql, Dialect dialect);

}  // namespace tsql
