// The dBASE tables a script opened, in numbered slots: a new table takes
// the first free slot (the list grows in steps of 32), so a number is
// reused after a close. The tables are CDbfFile objects; moves return their
// result codes (0 success, -100 end of file, -109 invalid record, ...).
// Their NDX indexes live in index slots of their own, reused the same way;
// a table moves through its current index when that slot holds an index
// of the same table, else in record order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/dbase/dbffile.h"
#include "core/dbase/ndxfile.h"
#include "core/text/cstring.h"

struct CDbfFieldSpec;

// One open table and what the script's built-ins keep with it.
struct CDbfTableEntry {
    CDbfFile table;
    // The index slot that orders the table's moves; -1: record order.
    int32_t currentIndex = -1;
    CString boundFields;  // TABLEBIND's list
    bool deleteOnClose = false;
    // The last TABLEFIND: kind -1 none, 0 expression (1 and 2 are the key
    // searches of an index).
    CString searchText;
    double numericKey = 0;
    int32_t searchIndex = -1;
    int32_t searchKind = -1;
};

// One index slot: the table it belongs to (-1: free) and its index.
struct CDbfIndexSlot {
    int32_t table = -1;
    CNdxIndex* index = nullptr;
};

class CDbfTableList {
public:
    CDbfTableList() = default;
    ~CDbfTableList();
    CDbfTableList(const CDbfTableList&) = delete;
    CDbfTableList& operator=(const CDbfTableList&) = delete;

    // A new entry in the first free slot, its table not yet opened: its
    // number, or -1.
    int32_t Add();
    CDbfTableEntry* GetAt(int32_t table) const;
    // The entry's table when it is open, else null.
    CDbfFile* GetTable(int32_t table) const;
    int32_t GetTableCount() const { return static_cast<int32_t>(m_tables.size()); }
    // Closes the table's indexes and the table (deleting its data, memo and
    // index files with the flag) and frees the slot; false only for a number
    // outside the list.
    bool CloseTable(int32_t table, bool deleteFiles);

    // Opens a file into a new slot: the slot, or the file's code (the slot
    // is freed again).
    int32_t Open(const char* fileName);
    // Creates a file into a new slot: the slot or a negative code; a failed
    // create frees the slot.
    int32_t Create(const char* fileName, const std::vector<CDbfFieldSpec>& fields, int32_t version, bool overwrite);

    // Moves of the current record: the file's code (-1 for a missing table
    // in GoTop, GoBottom and GoTo, 0 in Skip).
    int32_t GoTop(int32_t table);
    int32_t GoBottom(int32_t table);
    // n records on in record order; never past the last record.
    int32_t Skip(int32_t table, int32_t n);
    int32_t GoTo(int32_t table, int32_t record);

    // Index slots. Create and Open give the new slot, which becomes the
    // table's current index, or a negative code (-1 for a missing table;
    // the slot is freed again).
    int32_t CreateIndex(int32_t table, const char* expression, const char* fileName, bool unique, bool overwrite);
    int32_t OpenIndex(int32_t table, const char* fileName);
    // False for an empty slot; else the index is written (or its file
    // deleted with the flag) and freed, and a table whose current index or
    // last key search was that slot goes back to record order.
    bool CloseIndex(int32_t slot, bool deleteFile);
    const CDbfIndexSlot* GetIndexSlot(int32_t slot) const;
    int32_t GetIndexSlotCount() const { return static_cast<int32_t>(m_indexes.size()); }
    // The index of the slot when it belongs to the table, else null.
    CNdxIndex* IndexOf(int32_t table, int32_t slot) const;
    // The table's current index, or null (record order).
    CNdxIndex* CurrentIndex(int32_t table) const;

private:
    int32_t NewIndexSlot(int32_t table);
    void CloseTableIndexes(int32_t table, bool deleteFiles);

    std::vector<CDbfTableEntry*> m_tables;
    std::vector<CDbfIndexSlot> m_indexes;
};
