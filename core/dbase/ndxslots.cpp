// The index slots of the evaluator's dBASE tables.

#include "core/dbase/dbftables.h"
#include "platform/kernel/trynew.h"

// Puts a new, still unopened index into the first empty slot, or appends one. Returns -1 when the
// table does not exist or memory runs out.
int32_t CDbfTableList::NewIndexSlot(int32_t table)
{
    if (!GetTable(table))
        return -1;
    auto* index = TryNew<CNdxIndex>();
    if (!index)
        return -1;
    for (size_t i = 0; i < m_indexes.size(); ++i)
        if (!m_indexes[i].index) {
            m_indexes[i] = CDbfIndexSlot{table, index};
            return static_cast<int32_t>(i);
        }
    // Room grows in steps of 32: with 32 slots full, 32 / 32 + 1 gives space for 64. Growth can
    // move the slots, so callers hold slot numbers rather than references.
    if (m_indexes.size() == m_indexes.capacity())
        m_indexes.reserve((m_indexes.size() / 32 + 1) * 32);
    m_indexes.push_back(CDbfIndexSlot{table, index});
    return static_cast<int32_t>(m_indexes.size() - 1);
}

int32_t CDbfTableList::CreateIndex(int32_t table, const char* expression, const char* fileName, bool unique,
                                   bool overwrite)
{
    const int32_t slot = NewIndexSlot(table);
    if (slot < 0)
        return -1;
    const int32_t rc =
        m_indexes[static_cast<size_t>(slot)].index->Create(GetTable(table), fileName, expression, unique, overwrite);
    if (rc != kDbfOk) {
        // Passing false keeps the file on disk, which matters when Create refused because it
        // already existed.
        CloseIndex(slot, false);
        return rc;
    }
    // The newest index becomes the table's current one. Callers tell success from failure by sign:
    // slots start at 0 and errors are negative.
    GetAt(table)->currentIndex = slot;
    return slot;
}

int32_t CDbfTableList::OpenIndex(int32_t table, const char* fileName)
{
    const int32_t slot = NewIndexSlot(table);
    if (slot < 0)
        return -1;
    const int32_t rc = m_indexes[static_cast<size_t>(slot)].index->Open(GetTable(table), fileName);
    if (rc != kDbfOk) {
        CloseIndex(slot, false);
        return rc;
    }
    GetAt(table)->currentIndex = slot;
    return slot;
}

// Returns false for a number out of range or a slot already empty, so closing twice does no harm.
bool CDbfTableList::CloseIndex(int32_t slot, bool deleteFile)
{
    if (slot < 0 || slot >= GetIndexSlotCount() || !m_indexes[static_cast<size_t>(slot)].index)
        return false;
    CDbfIndexSlot& s = m_indexes[static_cast<size_t>(slot)];
    s.index->Close(deleteFile);
    delete s.index;
    // The slot may be taken by an index of another table next: its own
    // table must not move through it any longer.
    if (CDbfTableEntry* entry = GetAt(s.table)) {
        if (entry->currentIndex == slot)
            entry->currentIndex = -1;
        if (entry->searchIndex == slot && entry->searchKind > 0) {
            entry->searchIndex = -1;
            entry->searchKind = -1;
        }
    }
    // Emptying comes last because the table number in the slot is needed above. The slot stays in
    // the list, so the numbers of other indexes do not shift.
    s = CDbfIndexSlot{};
    return true;
}

void CDbfTableList::CloseTableIndexes(int32_t table, bool deleteFiles)
{
    // Closing empties a slot without removing it, so the loop can go on by number.
    for (int32_t i = 0; i < GetIndexSlotCount(); ++i)
        if (m_indexes[static_cast<size_t>(i)].index && m_indexes[static_cast<size_t>(i)].table == table)
            CloseIndex(i, deleteFiles);
}

// An empty slot within range is still returned, with a null index, so callers must test that as
// well.
const CDbfIndexSlot* CDbfTableList::GetIndexSlot(int32_t slot) const
{
    return slot >= 0 && slot < GetIndexSlotCount() ? &m_indexes[static_cast<size_t>(slot)] : nullptr;
}

// Yields an index only if the slot belongs to this table and the index is still attached, so a
// stale or foreign slot number gives null.
CNdxIndex* CDbfTableList::IndexOf(int32_t table, int32_t slot) const
{
    const CDbfIndexSlot* s = GetIndexSlot(slot);
    return s && s->index && s->table == table && s->index->IsOpen() ? s->index : nullptr;
}

CNdxIndex* CDbfTableList::CurrentIndex(int32_t table) const
{
    const CDbfTableEntry* entry = GetAt(table);
    // A currentIndex of -1 fails the range check in GetIndexSlot and comes back as null.
    return entry ? IndexOf(table, entry->currentIndex) : nullptr;
}
