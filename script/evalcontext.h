// Data contexts of the evaluator: CEvalContext is a named list of cursors
// over tabular data (CContextCursor, one local table each). Names in
// scripts are looked up in a context's cursors, the newest first.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"

class CDatabase;
class CEvaluate;
class CEvalValue;
class CRecord;
class CTable;

class CContextCursor {
public:
    // An empty cursor with a new table that is not open.
    explicit CContextCursor(int32_t number);
    // A cursor filled by a query (in memory). A failed query leaves no
    // table, the table's error text and the number -1; a blank query
    // leaves the table unopened.
    CContextCursor(int32_t number, const char* query, CDatabase* database);
    // A cursor over someone else's table (not deleted with the cursor).
    // With a record, fields are read from that record image instead of the
    // table's current record (an index key of a record being written).
    CContextCursor(int32_t number, CTable* borrowed, CRecord* record);
    ~CContextCursor();
    CContextCursor(const CContextCursor&) = delete;
    CContextCursor& operator=(const CContextCursor&) = delete;

    // The field's value in the current record; false for no open table, no
    // such field or a field type without a value form.
    bool GetFieldValue(const char* field, CEvalValue* value);
    // Type code of the field, 0 when absent.
    int GetFieldType(const char* field) const;
    // Writes the field of the current record; false for no name, no value,
    // an empty value or no open table.
    bool SetFieldValueByName(const char* field, const CEvalValue* value);
    bool HasOpenTable() const;

    // Moves n records (negative: back); true when the cursor then stands on
    // a record after the first and before the end (position 0 and the end
    // give false).
    bool Skip(int32_t n);
    // The first or the last record; false without an open table.
    bool GoTop();
    bool GoBottom();

    // Searches (the search is remembered for ContinueSearch): the first
    // record, in table order, on which the expression is true, or whose
    // field equals the value. A failed evaluation ends the search with
    // false on the record where it failed.
    bool FindByExpression(const char* expression, CEvaluate* evaluator);
    bool LocateByField(const char* field, const CEvalValue* value);
    // The next record after the current one that the last search accepts;
    // false with no search remembered.
    bool ContinueSearch(CEvaluate* evaluator);

    int32_t m_number;
    CTable* m_table = nullptr;
    bool m_borrowed = false;
    CRecord* m_record = nullptr;  // not owned; see the constructor
    CString m_query;
    CString m_errorText;

    // The last search: kind -1 none, 0 by expression or by field value.
    int32_t m_searchKind = -1;
    CString m_searchText;  // the expression
    CString m_searchField;
    CEvalValue* m_searchValue = nullptr;  // owned copy of the field's value

private:
    // Moves on until the expression holds: 1 found, 0 end of data, -1 the
    // evaluation failed.
    int32_t ScanForExpression(CEvaluate* evaluator, bool fromCurrent);
};

class CEvalContext {
public:
    // The name is kept upper-cased.
    explicit CEvalContext(const char* name);
    ~CEvalContext();
    CEvalContext(const CEvalContext&) = delete;
    CEvalContext& operator=(const CEvalContext&) = delete;

    const CString& GetName() const { return m_name; }
    int32_t GetCursorCount() const { return static_cast<int32_t>(m_cursors.size()); }
    // The next cursor number (numbers start at 1 and are never reused).
    int32_t NextNumber() { return ++m_lastNumber; }

    // Array index of the cursor with that number (-1: the newest); -1 when
    // absent.
    int32_t FindCursor(int32_t number) const;
    CContextCursor* GetCursor(int32_t number) const;
    CContextCursor* GetCursorAt(int32_t index) const;
    CContextCursor* GetCurrentCursor() const { return GetCursorAt(m_currentCursor); }

    // Appends a cursor (owned from now on) and makes it current; its number.
    int32_t AddCursor(CContextCursor* cursor);
    // Appends a cursor filled by the query; its number, or -1 when the
    // query failed (the failed cursor stays, numbered -1).
    int32_t AddQueryCursor(const char* query, CDatabase* database);

    // Clears the value, then asks the cursors from the newest to the
    // oldest; the first that has the field fills the value.
    bool GetFieldValue(const char* field, CEvalValue* value);
    int GetFieldType(const char* field) const;
    // Writes the field of the numbered cursor (-1: the newest).
    bool PutFieldValue(int32_t number, const char* field, const CEvalValue* value);

    // Navigation of the numbered cursor (-1: the newest); a missing cursor
    // is at its end, has no records and does not move.
    bool IsEof(int32_t number) const;
    int32_t GetRecNo(int32_t number) const;
    int32_t GetRecordCount(int32_t number) const;
    bool Skip(int32_t number, int32_t n);
    // CTable::Go; true unless the cursor lands past its end or is absent.
    bool GoToRecord(int32_t number, int32_t position);
    bool GoTop(int32_t number);
    bool GoBottom(int32_t number);
    // Appends n blank records; false only when the cursor is absent.
    bool AppendBlankRecords(int32_t number, int32_t n);
    bool FindByExpression(int32_t number, const char* expression, CEvaluate* evaluator);
    bool FindByField(int32_t number, const char* field, const CEvalValue* value);
    bool FindContinue(int32_t number, CEvaluate* evaluator);

private:
    CString m_name;
    int32_t m_lastNumber = 0;
    std::vector<CContextCursor*> m_cursors;  // owned, in order of creation
    int32_t m_currentCursor = -1;
};
