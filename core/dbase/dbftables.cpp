/*
 * Hands out tables by slot number, and each operation looks its slot up again and checks it.
 * Entries are allocated one by one, so a CDbfTableEntry or CDbfFile pointer stays good while the
 * list grows and ends only with CloseTable. Slot numbers and error codes share one return value:
 * zero and up is a slot, below zero an error. Moves prefer the current index and fall back to
 * record numbers.
 */
#include "core/dbase/dbftables.h"

#include "core/dbase/dbfstructure.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/trynew.h"

CDbfTableList::~CDbfTableList()
{
    for (int32_t i = 0; i < GetTableCount(); ++i)
        CloseTable(i, false);
}

int32_t CDbfTableList::Add()
{
    auto* entry = TryNew<CDbfTableEntry>();
    if (!entry)
        return -1;
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (!m_tables[i]) {
            m_tables[i] = entry;
            return static_cast<int32_t>(i);
        }
    // Full at 32 entries, the list reserves (32 / 32 + 1) * 32 = 64.
    if (m_tables.size() == m_tables.capacity())
        m_tables.reserve((m_tables.size() / 32 + 1) * 32);
    m_tables.push_back(entry);
    return static_cast<int32_t>(m_tables.size() - 1);
}

// Null both for a number outside the list and for a slot that is free.
CDbfTableEntry* CDbfTableList::GetAt(int32_t table) const
{
    return table >= 0 && table < GetTableCount() ? m_tables[static_cast<size_t>(table)] : nullptr;
}

CDbfFile* CDbfTableList::GetTable(int32_t table) const
{
    CDbfTableEntry* entry = GetAt(table);
    return entry && entry->table.IsOpen() ? &entry->table : nullptr;
}

bool CDbfTableList::CloseTable(int32_t table, bool deleteFiles)
{
    if (table < 0 || table >= GetTableCount())
        return false;
    CDbfTableEntry* entry = m_tables[static_cast<size_t>(table)];
    if (!entry)
        return true;
    // Indexes go first: a CNdxIndex calls back into its table when it lets go of it, so the
    // CDbfFile must still exist.
    CloseTableIndexes(table, deleteFiles);
    entry->deleteOnClose = deleteFiles;
    // The names are copied while the table is open, because the files are deleted only after
    // Close.
    const std::string data = entry->table.FileName();
    const std::string memo = entry->table.HasMemo() ? entry->table.MemoFileName() : std::string();
    entry->table.Close();
    if (deleteFiles && !data.empty()) {
        DeleteFileA(data.c_str());
        if (!memo.empty())
            DeleteFileA(memo.c_str());
    }
    delete entry;
    m_tables[static_cast<size_t>(table)] = nullptr;
    return true;
}

int32_t CDbfTableList::Open(const char* fileName)
{
    const int32_t slot = Add();
    if (slot < 0)
        return -1;
    const int32_t rc = GetAt(slot)->table.Open(fileName);
    if (rc != kDbfOk) {
        // The flag is false so that a failed open or create never deletes a file on disk.
        CloseTable(slot, false);
        return rc;
    }
    return slot;
}

int32_t CDbfTableList::Create(const char* fileName, const std::vector<CDbfFieldSpec>& fields, int32_t version,
                              bool overwrite)
{
    const int32_t slot = Add();
    if (slot < 0)
        return -1;
    const int32_t rc = GetAt(slot)->table.Create(fileName, fields, version, overwrite);
    if (rc != kDbfOk) {
        CloseTable(slot, false);
        return rc;
    }
    return slot;
}

int32_t CDbfTableList::GoTop(int32_t table)
{
    CDbfFile* file = GetTable(table);
    if (CNdxIndex* index = CurrentIndex(table))
        return index->GetFirst();
    return file ? file->GetFirst() : -1;
}

int32_t CDbfTableList::GoBottom(int32_t table)
{
    CDbfFile* file = GetTable(table);
    if (CNdxIndex* index = CurrentIndex(table))
        return index->GetLast();
    return file ? file->GetLast() : -1;
}

int32_t CDbfTableList::Skip(int32_t table, int32_t n)
{
    CDbfFile* file = GetTable(table);
    if (!file)
        return 0;
    if (CNdxIndex* index = CurrentIndex(table)) {
        // The count is widened to 64 bits because negating the smallest 32-bit number would
        // overflow. The loop ends at the first move that fails, with the table where the last good
        // one left it.
        for (int64_t i = 0; i < (n < 0 ? -static_cast<int64_t>(n) : n); ++i)
            if (const int32_t rc = n > 0 ? index->GetNext() : index->GetPrev(); rc != kDbfOk)
                return rc;
        return kDbfOk;
    }
    const int64_t count = file->RecordCount();
    int64_t target = static_cast<int64_t>(file->CurrentRecord()) + n;
    if (target < 1)
        target = 1;
    // From record 8 of 10, a skip of 5 aims at 13 and lands on 10. In an empty table a forward
    // skip asks for record 0 and other skips for record 1, and GetRecord gives the code.
    if (target > count)
        target = n > 0 ? count : 1;
    return file->GetRecord(static_cast<uint32_t>(target));
}

int32_t CDbfTableList::GoTo(int32_t table, int32_t record)
{
    CDbfFile* file = GetTable(table);
    if (!file)
        return -1;
    // Checked before the cast, which would turn -1 into 4294967295. The index is not consulted
    // here; its next step finds the new record through FollowTable.
    return record < 1 ? kDbfInvalidRecord : file->GetRecord(static_cast<uint32_t>(record));
}
