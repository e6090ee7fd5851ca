// The rows of a selection read straight from the server, one at a time
// (the driver delivers them in row blocks), for an unloader that writes
// each row as it comes instead of copying the whole result into a table
// first. Values come as a table filled from the same query would give
// them: the same types, NULLs as empty values marked NULL.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/cstring.h"

class CDatabase;
class CEvalValue;
class CRecordset;

class SelectedRows {
public:
    SelectedRows();
    ~SelectedRows();
    SelectedRows(const SelectedRows&) = delete;
    SelectedRows& operator=(const SelectedRows&) = delete;

    // Runs the query; false with the driver's text in ErrorText().
    bool Open(CDatabase* database, const char* sql);
    // Moves to the next row: false at the end, and after a failed fetch
    // (Failed() then true, the text in ErrorText()).
    bool Next();
    bool Failed() const { return m_failed; }
    const CString& ErrorText() const { return m_error; }
    // The rows of the result as the driver counts them; -1 when it does
    // not tell.
    int64_t DriverRowCount() const;

    int GetFieldCount() const;
    int GetFieldIndex(const char* name) const;
    bool IsFieldNull(int i) const;
    // The value of field i of the current row.
    void GetFieldAsValue(int i, CEvalValue* value);
    // Its text as a table gives it (numbers as digits, dates as text).
    CString GetFieldText(int i);
    // The leading integer of that text (a number column's own value).
    int GetFieldInt(int i);
    // The text the value's Format(out, 8, 4, true) gives, made without
    // the value.
    void FormatField(int i, CString& out);

private:
    std::unique_ptr<CRecordset> m_rs;
    CString m_error;
    bool m_failed = false;
};
