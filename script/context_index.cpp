// Index slots of data contexts (CREATEINDEX, SELECTINDEX) and key searches
// through them (FINDINDEX, and FINDCONTINUE after one).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/filepath.h"
#include "core/tables/table.h"
#include "core/tables/tablendx.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/trynew.h"
#include "script/evalcontext.h"
#include "script/key_evaluator.h"

// ---- CContextIndexSlot ----

void CContextIndexSlot::Close(bool deleteFile)
{
    // The cursor's pointers to this index go first, so neither FindKey nor KeyMatches can reach it
    // through the cursor after the delete. Clearing the fields at the end makes a second Close do
    // nothing and lets CreateIndex reuse the slot.
    if (index) {
        if (cursor) {
            if (cursor->m_activeIndex == index)
                cursor->m_activeIndex = nullptr;
            if (cursor->m_searchIndex == index) {
                cursor->m_searchIndex = nullptr;
                // KeyMatches accepts kinds 1 and 2 only, so with -1 it returns false from here on.
                if (cursor->m_searchKind > 0)
                    cursor->m_searchKind = -1;
            }
        }
        index->Close(deleteFile);  // detaches it from the table too
        delete index;
    }
    // Freed after the index, which was built with this pointer.
    delete keys;
    index = nullptr;
    keys = nullptr;
    cursor = nullptr;
    temporary = false;
}

// ---- key searches of a cursor ----

CTableNDX* CContextCursor::BeginKeySearch(CTableNDX* index, int32_t kind)
{
    // Forgetting the old search first means a failed start leaves nothing for KeyMatches to
    // continue.
    ForgetSearch();
    if (!index)
        index = m_activeIndex;
    if (!index || !HasOpenTable())
        return nullptr;
    m_searchIndex = index;
    m_searchKind = kind;
    return index;
}

bool CContextCursor::FindKeyText(const char* text, CTableNDX* index)
{
    index = BeginKeySearch(index, 1);
    if (!index)
        return false;
    m_searchText = text ? text : "";
    return index->FindKeyText(m_searchText) == kNdxKeyFound;
}

bool CContextCursor::FindKeyDouble(double key, CTableNDX* index)
{
    index = BeginKeySearch(index, 2);
    if (!index)
        return false;
    m_searchNumber = key;
    return index->FindKeyDouble(key) == kNdxKeyFound;
}

// Steps the index to its next key and tells whether that key still equals the one sought. The step
// is not undone when the answer is false, so a call is not a mere test: it moves the index on.
bool CContextCursor::KeyMatches()
{
    if ((m_searchKind != 1 && m_searchKind != 2) || !m_searchIndex || !HasOpenTable())
        return false;
    if (m_searchIndex->GetNextKey() != 0)
        return false;
    // Room for the key or an 8-byte double, whichever is longer, and a closing zero for the text
    // comparison: a key length of 3 gives 9 bytes, one of 20 gives 21.
    std::vector<uint8_t> key(static_cast<size_t>(std::max(m_searchIndex->GetKeyLength(), 8) + 1), 0);
    if (m_searchIndex->GetCurrentKey(key.data()) != 0)
        return false;
    if (m_searchKind == 2 && m_searchIndex->IsNumeric()) {
        double number = 0;
        std::memcpy(&number, key.data(), 8);
        return number == m_searchNumber;
    }
    CString wanted = m_searchText;
    if (m_searchKind == 2) {
        // A number sought in a text index was sought by its text form.
        CEvalValue number;
        number.SetDouble(m_searchNumber);
        number.Format(wanted, 8);
    }
    const CString found(reinterpret_cast<const char*>(key.data()));
    return found.CompareNoCase(wanted) == 0;
}

// ---- index slots of a context ----

int32_t CEvalContext::CreateIndex(bool create, const char* fileName, int32_t number, int32_t keyLength,
                                  const char* expression, bool unique, CEvaluate* evaluator)
{
    CContextCursor* cursor = GetCursor(number);
    if (!cursor || !cursor->HasOpenTable())
        return -1;
    size_t slotNumber = 0;
    // A slot is free when its index is null, so a closed slot's number is given out again before
    // the list grows.
    while (slotNumber < m_slots.size() && m_slots[slotNumber].index)
        ++slotNumber;
    if (slotNumber == m_slots.size())
        m_slots.emplace_back();
    CContextIndexSlot& slot = m_slots[slotNumber];
    slot = CContextIndexSlot{};
    if (evaluator)
        slot.keys = TryNew<CScriptKeyEvaluator>(*evaluator);
    slot.index = TryNew<CTableNDX>(cursor->m_table, slot.keys);
    if (!slot.index) {
        slot.Close(false);
        return -1;
    }
    slot.cursor = cursor;
    CString file(fileName ? fileName : "");
    if (IsBlankText(file)) {
        file = MakeTempFileName();
        slot.temporary = true;
    }
    const int result = create ? slot.index->Create(file, expression, unique, true, keyLength) : slot.index->Open(file);
    if (result < 0) {
        // Deletes the file only when this call was creating it; an existing file that fails to
        // open stays.
        slot.Close(create);
        return result;
    }
    // The newest index of a cursor becomes its active one, which FindKey uses when the slot it is
    // given is outside the list.
    cursor->m_activeIndex = slot.index;
    return static_cast<int32_t>(slotNumber);
}

bool CEvalContext::SelectIndex(int32_t number, int32_t slot)
{
    // A slot inside the list decides by itself: its own cursor is used and number is ignored. An
    // empty one gives false, while a slot outside the list, such as -1, switches off the active
    // index of cursor number.
    if (slot >= 0 && slot < GetSlotCount()) {
        CContextIndexSlot& chosen = m_slots[static_cast<size_t>(slot)];
        if (!chosen.index || !chosen.cursor)
            return false;
        chosen.cursor->m_activeIndex = chosen.index;
        return true;
    }
    CContextCursor* cursor = GetCursor(number);
    if (!cursor)
        return false;
    cursor->m_activeIndex = nullptr;
    return true;
}

bool CEvalContext::FindKey(int32_t number, int32_t slot, const CEvalValue& key)
{
    CContextCursor* cursor = nullptr;
    CTableNDX* index = nullptr;
    if (slot >= 0 && slot < GetSlotCount()) {
        cursor = m_slots[static_cast<size_t>(slot)].cursor;
        index = m_slots[static_cast<size_t>(slot)].index;
    } else {
        cursor = GetCursor(number);
        index = cursor ? cursor->m_activeIndex : nullptr;
    }
    if (!cursor || !index)
        return false;
    if (key.IsNumeric())
        return cursor->FindKeyDouble(key.AsDouble(), index);
    CString text;
    // Dates are sought as eight digits, year first, so that text order is date order: 5 March 2024
    // becomes 20240305.
    if (key.IsDate()) {
        const uint32_t date = key.m_value.date.date;
        text.Format("%04d%02d%02d", DateYear(date) % 10000, DateMonth(date) % 100, DateDay(date) % 100);
    } else {
        key.Format(text, 8);
    }
    return cursor->FindKeyText(text, index);
}
