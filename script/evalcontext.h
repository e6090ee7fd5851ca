// Data contexts of the evaluator: CEvalContext is a named list of cursors
// over tabular data (CContextCursor, one local table each). Names in
// scripts are looked up in a context's cursors, the newest first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"

class CDatabase;
class CEvaluate;
class CEvalValue;
class CRecord;
class CScriptKeyEvaluator;
class CTable;
class CTableNDX;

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
    // Puts a table (owned from now on) in place of the cursor's own: the old
    // rows and the last search go.
    void ReplaceTable(CTable* table);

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
    // Key searches through an index (null: the active index): true when the
    // key was found and the table stands on its record. The search is
    // remembered for KeyMatches.
    bool FindKeyText(const char* text, CTableNDX* index);
    bool FindKeyDouble(double key, CTableNDX* index);
    // The next key of the last key search's index: true while it equals the
    // key searched for.
    bool KeyMatches();

    int32_t m_number;
    CTable* m_table = nullptr;
    bool m_borrowed = false;
    CRecord* m_record = nullptr;  // not owned; see the constructor
    CString m_query;
    CString m_errorText;

    // The index that orders moves and expression searches (null: table
    // order); owned by an index slot of the context.
    CTableNDX* m_activeIndex = nullptr;

    // The last search: kind -1 none, 0 by expression or by field value, 1
    // by text key, 2 by numeric key.
    int32_t m_searchKind = -1;
    CString m_searchText;  // the expression, or the text key
    CString m_searchField;
    CEvalValue* m_searchValue = nullptr;  // owned copy of the field's value
    CTableNDX* m_searchIndex = nullptr;   // index of the last key search
    double m_searchNumber = 0;            // numeric key

private:
    // Moves on until the expression holds: 1 found, 0 end of data, -1 the
    // evaluation failed.
    int32_t ScanForExpression(CEvaluate* evaluator, bool fromCurrent);
    // One record on (through the active index when set); false at the end.
    bool StepForward();
    // Puts the table at its end (no record).
    void GoToEnd();
    void ForgetSearch();
    // Forgets the last search and remembers a key search of the kind
    // through the index (null: the active one); that index, or null.
    CTableNDX* BeginKeySearch(CTableNDX* index, int32_t kind);
};

// An index file over a cursor's table, made by CREATEINDEX. A slot is never
// removed from its context, only emptied and then reused.
struct CContextIndexSlot {
    CTableNDX* index = nullptr;           // owned; null when empty
    CScriptKeyEvaluator* keys = nullptr;  // owned; computes expression keys
    CContextCursor* cursor = nullptr;     // not owned
    bool temporary = false;               // the file is deleted on closing

    // Detaches the index from its cursor and table, closes it (deleting
    // its file when asked) and empties the slot.
    void Close(bool deleteFile);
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
    // Cursors over the tables of another context's cursors (not owned),
    // numbered as theirs, the same one current: an evaluator of its own
    // reads the rows the other one stands on.
    void ShareCursorsOf(const CEvalContext& other);
    // Appends a cursor filled by the query; its number, or -1 when the
    // query failed (the failed cursor stays, numbered -1).
    int32_t AddQueryCursor(const char* query, CDatabase* database);
    // Deletes the numbered cursor (-1: the newest) with its indexes; the
    // cursors after it close the gap. False when there is none.
    bool RemoveCursor(int32_t number);
    // Deletes every cursor with its indexes; numbering starts again at 1.
    void RemoveAllCursors();
    // Runs a query again into the numbered cursor (its indexes close); a
    // failed query keeps the old rows and leaves its error in the cursor.
    bool RequeryCursor(int32_t number, const char* query, CDatabase* database);

    // Clears the value, then asks the cursors from the newest to the
    // oldest; the first that has the field fills the value.
    bool GetFieldValue(const char* field, CEvalValue* value);
    int GetFieldType(const char* field) const;
    // Writes the field of the numbered cursor (-1: the newest).
    bool PutFieldValue(int32_t number, const char* field, const CEvalValue* value);

    // Navigation of the numbered cursor (-1: the newest); a missing cursor
    // is at its end, has no records and does not move.
    bool IsEof(int32_t number) const;
    // True for a missing cursor or one without an open table, else whether
    // its table position is below 1 (context_cursors.cpp).
    bool IsBof(int32_t number) const;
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
    // A key search by the key search of FindKeyText/FindKeyDouble or
    // KeyMatches when the last search was one.
    bool FindContinue(int32_t number, CEvaluate* evaluator);

    // Index slots. CreateIndex builds (create) or opens an index file over
    // the numbered cursor's table in the first empty slot and makes it the
    // cursor's active index; a blank file name makes a temporary file that
    // goes with the context. The slot number, or -1 (no cursor or no open
    // table) or the index's negative code (-119: key expression longer than
    // 488 characters), the slot left empty.
    int32_t CreateIndex(bool create, const char* fileName, int32_t number, int32_t keyLength, const char* expression,
                        bool unique, CEvaluate* evaluator);
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    const CContextIndexSlot* GetSlot(int32_t slot) const
    {
        return slot >= 0 && slot < GetSlotCount() ? &m_slots[static_cast<size_t>(slot)] : nullptr;
    }
    // A slot in range makes its index the active index of its own cursor
    // (false when the slot is empty); any other slot number puts the
    // numbered cursor back into table order (false when it is absent).
    bool SelectIndex(int32_t number, int32_t slot);
    // Seeks the key through the slot's index, or for a slot out of range
    // through the numbered cursor's active index: numbers numerically,
    // dates as YYYYMMDD, anything else by its text.
    bool FindKey(int32_t number, int32_t slot, const CEvalValue& key);
    // Writes the numbered cursor's rows into a database table in INSERT
    // batches of at most 200000 characters; false (the table's error and
    // SQL texts in errorText and sqlText) when it fails or is absent.
    bool ExportCursorToDatabase(int32_t number, CDatabase* database, const char* tableName, const char* fields,
                                const char* excluded, CString* errorText, CString* sqlText);

private:
    CString m_name;
    int32_t m_lastNumber = 0;
    std::vector<std::unique_ptr<CContextCursor>> m_cursors;  // in order of creation
    int32_t m_currentCursor = -1;
    std::vector<CContextIndexSlot> m_slots;
};
