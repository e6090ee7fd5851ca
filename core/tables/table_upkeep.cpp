// Upkeep of the indexes attached to a table during a write.
#include "core/tables/table.h"
#include "core/tables/tablendx.h"

namespace {

// Takes the new key of the record out of an index and, for an existing
// record, puts its old key back.
void RevertIndex(CTableNDX* index, int recordNumber, bool isNew)
{
    index->RestoreKeys();
    index->DeleteKey(recordNumber, false);
    if (!isNew) {
        index->SetKey(index->GetPreviousKeyBuffer(), index->IsNumeric() ? 8 : index->GetKeyLength());
        index->AddKey(recordNumber);
    }
    index->RestoreKeys();
}

}  // namespace

int CTable::UpdateIndexes(int recordNumber)
{
    bool isNew = m_newRecord;
    for (IndexNode* node = m_indexes; node; node = node->next) {
        CTableNDX* index = node->index;
        node->keyChanged = false;
        int result = index->BuildKey(false);
        if (result < 0)
            return result;
        if (!isNew && (result = index->BuildKey(true)) < 0)
            return result;
        index->SaveKeys();
        // A new record has no old key: its key is always added.
        node->keyChanged = isNew || index->KeyChanged();
        if (index->IsUnique() && node->keyChanged && index->FindCurrentKey() == kNdxKeyFound)
            return kNdxDuplicateKey;
        index->RestoreKeys();
    }
    for (IndexNode* node = m_indexes; node; node = node->next) {
        if (!node->keyChanged)
            continue;
        CTableNDX* index = node->index;
        int result = 0;
        index->RestoreKeys();
        if (!isNew)
            result = index->DeleteKey(recordNumber, true);
        if (result == 0) {
            index->RestoreKeys();
            result = index->AddKey(recordNumber);
            if (result && !isNew) {
                // Put the old key back so that the record stays indexed.
                index->RestoreKeys();
                index->SetKey(index->GetPreviousKeyBuffer(), index->IsNumeric() ? 8 : index->GetKeyLength());
                index->AddKey(recordNumber);
            }
        }
        if (result) {
            // Undo the indexes updated before this one.
            for (IndexNode* done = m_indexes; done != node; done = done->next)
                if (done->keyChanged)
                    RevertIndex(done->index, recordNumber, isNew);
            for (IndexNode* rest = node; rest; rest = rest->next)
                rest->keyChanged = false;
            return result;
        }
    }
    return 0;
}

void CTable::UndoIndexes(int recordNumber)
{
    for (IndexNode* node = m_indexes; node; node = node->next)
        if (node->keyChanged)
            RevertIndex(node->index, recordNumber, m_newRecord);
}
