// Value stack and pool of temporaries of the evaluator.
#include "script/valuestack.h"

#include <cstring>

#include "core/text/alloc.h"
#include "platform/kernel/trynew.h"

CValueStack::~CValueStack()
{
    // Only the pointer array is released; the values belong to others.
    MemRealloc(m_buffer, 0, false);
}

bool CValueStack::Reserve(int32_t n)
{
    if (n < 0)
        return false;
    // 7 gives 0 + 8 = 8 and 8 gives 8 + 8 = 16, so the result is above n. The 64-bit sum cannot
    // overflow for an n near INT32_MAX.
    int64_t needed = (static_cast<int64_t>(n) & ~int64_t{7}) + 8;
    if (needed > INT32_MAX / static_cast<int64_t>(sizeof(CEvalValue*)))
        return false;
    if (m_capacity >= needed)
        return true;
    void* grown = MemRealloc(m_buffer, static_cast<size_t>(needed) * sizeof(CEvalValue*), false);
    if (!grown)
        return false;
    m_buffer = static_cast<CEvalValue**>(grown);
    m_capacity = static_cast<int32_t>(needed);
    return true;
}

CValuePool::~CValuePool()
{
    // Runs to the capacity, not the used count, because released temporaries and their kept
    // strings stay in their slots.
    for (int32_t i = 0; i < m_capacity; ++i) {
        delete m_items[i];
        delete m_keptStrings[i];
    }
    MemRealloc(m_items, 0, false);
    MemRealloc(m_keptStrings, 0, false);
}

CEvalValue* CValuePool::AllocSlow()
{
    if (!m_items || m_used >= m_capacity) {
        // Both arrays grow together; the second keeps the capacity.
        int32_t itemCapacity = m_capacity;
        // Each array grows with its own copy of the capacity, so m_capacity moves only once both
        // have room; it bounds the indexes into both.
        int32_t keptCapacity = m_capacity;
        if (!GrowArray(&m_keptStrings, m_used, &keptCapacity, kGrowthStep, true))
            return nullptr;
        if (!GrowArray(&m_items, m_used, &itemCapacity, kGrowthStep, true)) {
            // The larger kept-string array is harmless: only the first
            // m_capacity entries are used.
            return nullptr;
        }
        m_capacity = itemCapacity;
    }
    CEvalValue*& slot = m_items[m_used];
    if (slot)
        Recycle(m_used);
    else
        slot = TryNew<CEvalValue>();
    if (!slot)
        return nullptr;
    ++m_used;
    return slot;
}

void CValuePool::Recycle(int32_t index)
{
    CEvalValue* value = m_items[index];
    CString*& kept = m_keptStrings[index];
    // A kept string is later overwritten in place by AllocText, so one that is shared must not be
    // taken. A slot keeps one string at a time.
    if (!kept && value->m_type == kEvalString && value->m_value.str &&
        CEvalText::Of(value->m_value.str)->IsShareable() && !CEvalText::Of(value->m_value.str)->IsShared() &&
        value->m_value.str->GetCapacity() <= kKeptStringCapacity) {
        // The string now belongs to the slot, so the value is emptied by hand; Clear is for a
        // payload the value still owns.
        kept = value->m_value.str;
        value->m_type = kEvalEmpty;
        value->m_value.raw = 0;
        value->m_byRef = 0;
        return;
    }
    value->Clear();
}

CEvalValue* CValuePool::AllocText(const char* text)
{
    CEvalValue* value = Alloc();
    if (!value)
        return nullptr;
    // Alloc has already raised m_used, so the new temporary's slot is one below it.
    CString*& kept = m_keptStrings[m_used - 1];
    if (kept) {
        // A loop puts the same text in the same slot again and again.
        if (!text)
            text = "";
        const size_t length = std::strlen(text);
        if (kept->GetStartOffset() != 0 || static_cast<size_t>(kept->GetLength()) != length ||
            (length != 0 && std::memcmp(kept->GetData(), text, length) != 0))
            *kept = text;
        // Ownership moves back to the value, and the slot is emptied so that the string has one
        // owner and Recycle can keep it again.
        value->m_value.str = kept;
        value->m_type = kEvalString;
        kept = nullptr;
    } else {
        value->SetString(text);
    }
    return value;
}

void CValuePool::ReleaseSlow(int32_t n)
{
    if (!m_items) {
        m_used = 0;
        return;
    }
    if (n < 0)
        n = 0;
    // With capacity 32, an n of 40 becomes 32 and one of -1 becomes 0, which clears every used
    // temporary.
    if (n > m_capacity)
        n = m_capacity;
    for (int32_t i = n; i < m_used; ++i) {
        CEvalValue* value = m_items[i];
        if (!value)
            continue;
        if (CEvalValue::OwnsPayload(value->m_type)) {
            Recycle(i);
        } else {
            value->m_type = kEvalEmpty;
            value->m_value.raw = 0;
            value->m_byRef = 0;
        }
    }
    m_used = n;
}

// Leaves the used count and the kept strings as they are.
void CValuePool::ClearAll()
{
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_items && m_items[i])
            m_items[i]->Clear();
}

// With 10 used, 3 leaves 7, 12 leaves 0 and a negative n changes nothing. Dropped temporaries hold
// their contents until Alloc recycles them.
void CValuePool::Drop(int32_t n)
{
    m_used = n >= m_used ? 0 : (n > 0 ? m_used - n : m_used);
}
