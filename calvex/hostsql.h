// Statements of the host's data entry points on the library's database.
#pragma once

#include <vector>

#include "core/text/cstring.h"

// Runs a statement without result on the bound database as kz_dosql does:
// the last SQL error text is emptied first and holds the statement's error
// text after it; with rollback, a failure sends "ROLLBACK TRANSACTION".
bool CalvexRunStatement(const char* sql, bool rollback);

// Whether a name may go into SQL as a table name or its suffix: letters
// (Latin and Cyrillic), digits and '_' only, at most 100 characters.
bool IsHostTableName(const char* name);

// Rows inserted into one table, sent as INSERT statements of many rows.
// A statement of many rows that fails inserts nothing; its rows are then
// sent one statement each, so that the rows before the failing one stay
// and the failing statement is the one row's, as one INSERT per row gives.
class CHostInsertBatch {
public:
    CHostInsertBatch(const CString& table, const CString& fieldList);
    // Values already escaped for use between apostrophes.
    bool Add(const std::vector<CString>& values);
    bool Finish();
    // The single-row statement that failed.
    const CString& FailedStatement() const { return m_failed; }

private:
    bool Flush();
    CString RowStatement(size_t row) const;

    CString m_head;               // "INSERT INTO t (fields) VALUES "
    std::vector<CString> m_rows;  // "('a', 'b')"
    size_t m_bytes = 0;
    CString m_failed;
};
