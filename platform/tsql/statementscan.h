// What a text rendered for PostgreSQL holds at its top level: whether it ends
// outside every literal, quoted name, comment and dollar-quoted body, and the
// transaction control of its statements in order. A caller that sends several
// rendered texts in one call reads here whether they can stand side by side.
#pragma once

#include <string_view>
#include <vector>

namespace tsql {

enum class PgStatement {
    Other,    // no transaction control
    Begin,    // BEGIN, START TRANSACTION
    End,      // COMMIT, END, ROLLBACK, ABORT (not ROLLBACK TO, not PREPARED)
    Control,  // any other: SAVEPOINT, RELEASE, ROLLBACK TO, PREPARE TRANSACTION,
              // COMMIT/ROLLBACK PREPARED, SET TRANSACTION, SET SESSION CHARACTERISTICS
};

struct PgScan {
    bool closed = true;                   // ends outside quotes, comments and bodies
    std::vector<PgStatement> statements;  // one per non-empty top-level statement
};

PgScan ScanPostgres(std::string_view text);

}  // namespace tsql
