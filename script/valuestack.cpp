// Value stack and pool of temporaries of the evaluator.
#include "script/valuestack.h"

#include "core/alloc.h"

CValueStack::~CValueStack() { MemRealloc(m_buffer, 0, false); }

bool CValueStack::Reserve(int32_t n)
{
    if (n < 0)
        return false;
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

bool CValueStack::Push(CEvalValue* value)
{
    if (!value || !Reserve(m_count + 1))
        return false;
    m_buffer[m_count++] = value;
    return true;
}

bool CValueStack::Pop(CEvalValue** out)
{
    if (m_count < 1 || m_count > m_capacity)
        return false;
    --m_count;
    if (out)
        *out = m_buffer[m_count];
    return true;
}

bool CValueStack::PeekFromTop(int32_t distance, CEvalValue** out) const
{
    int64_t index = static_cast<int64_t>(m_count) - distance;
    if (distance < 0 || index < 1 || index > m_capacity)
        return false;
    if (out)
        *out = m_buffer[index - 1];
    return true;
}

CValuePool::~CValuePool()
{
    for (int32_t i = 0; i < m_capacity; ++i)
        delete m_items[i];
    MemRealloc(m_items, 0, false);
}

CEvalValue* CValuePool::Alloc()
{
    if (!m_items || m_used >= m_capacity) {
        if (!GrowArray(&m_items, m_used, &m_capacity, kGrowthStep, true))
            return nullptr;
    }
    CEvalValue*& slot = m_items[m_used];
    if (slot)
        slot->Clear();
    else
        slot = new CEvalValue();
    ++m_used;
    return slot;
}

void CValuePool::Release(int32_t n)
{
    if (!m_items) {
        m_used = 0;
        return;
    }
    if (n < 0)
        n = 0;
    if (n > m_capacity)
        n = m_capacity;
    for (int32_t i = n; i < m_used; ++i)
        if (m_items[i])
            m_items[i]->Clear();
    m_used = n;
}

void CValuePool::ClearAll()
{
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_items && m_items[i])
            m_items[i]->Clear();
}

void CValuePool::Drop(int32_t n)
{
    m_used = n >= m_used ? 0 : (n > 0 ? m_used - n : m_used);
}
