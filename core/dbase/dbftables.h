// The dBASE tables a script opened, in numbered slots: a new table takes
// the first free slot (the list grows in steps of 32), so a number is
// reused after a close. The tables are CDbfFile objects; moves return their
// result codes (0 success, -100 end of file, -109 invalid record, ...).
#pragma once

#include <cstdint>
#include <vector>

#include "core/dbase/dbffile.h"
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
    // Closes the table (deleting its data and memo files with the flag) and
    // frees the slot; false only for a number outside the list.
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

private:
    std::vector<CDbfTableEntry*> m_tables;
};
