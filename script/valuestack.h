// The evaluator's value stack (pointers to values it does not own) and its
// pool of temporaries, reused from run to run so that evaluation does not
// allocate a value per step. The operations the interpreter calls per token
// are inline; only growth is out of line.
#pragma once

#include <cstdint>

#include "core/value/evalvalue.h"

class CValueStack {
public:
    CValueStack() = default;
    ~CValueStack();
    CValueStack(const CValueStack&) = delete;
    CValueStack& operator=(const CValueStack&) = delete;

    // Room for n rounded down to a multiple of 8, plus 8 (so 0 and 7 ask
    // for 8 and 8 for 16). False for a negative n or when memory runs out.
    bool Reserve(int32_t n);
    // False for no value or when no room can be made.
    bool Push(CEvalValue* value)
    {
        if (!value)
            return false;
        // The capacity is a multiple of 8, so Reserve(count + 1) has
        // nothing to do exactly when count + 1 is below it.
        if (m_count + 1 >= m_capacity && !Reserve(m_count + 1))
            return false;
        m_buffer[m_count++] = value;
        return true;
    }
    // False on an empty stack (out untouched); else the former top goes to
    // out when out is given.
    bool Pop(CEvalValue** out)
    {
        if (m_count < 1 || m_count > m_capacity)
            return false;
        --m_count;
        if (out)
            *out = m_buffer[m_count];
        return true;
    }
    // The pointer `distance` places below the top (0: the top), without
    // popping; false when there is none.
    bool PeekFromTop(int32_t distance, CEvalValue** out) const
    {
        const int64_t index = static_cast<int64_t>(m_count) - distance;
        if (distance < 0 || index < 1 || index > m_capacity)
            return false;
        if (out)
            *out = m_buffer[index - 1];
        return true;
    }
    // Drops the values above the first count (nothing when count is not
    // below the current count or is negative).
    void CutTo(int32_t count)
    {
        if (count >= 0 && count < m_count)
            m_count = count;
    }

    // Puts a value at index (0..count), the ones from there one place up.
    bool InsertAt(int32_t index, CEvalValue* value)
    {
        if (!value || index < 0 || index > m_count || !Push(value))
            return false;
        for (int32_t i = m_count - 1; i > index; --i)
            m_buffer[i] = m_buffer[i - 1];
        m_buffer[index] = value;
        return true;
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    CEvalValue** m_buffer = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};

class CValuePool {
public:
    static constexpr int32_t kGrowthStep = 32;
    // Strings of temporaries up to this capacity are kept when the
    // temporary is released and serve the next text put in that slot.
    static constexpr int32_t kKeptStringCapacity = 256;

    CValuePool() = default;
    ~CValuePool();
    CValuePool(const CValuePool&) = delete;
    CValuePool& operator=(const CValuePool&) = delete;

    // The next temporary, cleared (a reused one keeps its name); null when
    // memory runs out.
    CEvalValue* Alloc()
    {
        if (m_used < m_capacity) {
            if (CEvalValue* value = m_items[m_used]) {
                if (value->m_type != kEvalEmpty || value->m_byRef || value->m_value.raw)
                    Recycle(m_used);
                ++m_used;
                return value;
            }
        }
        return AllocSlow();
    }
    // The next temporary holding a copy of text as a string (a null text
    // is an empty string); null when memory runs out.
    CEvalValue* AllocText(const char* text);
    // Clears the temporaries from n (clamped to 0..capacity) up to the used
    // count and makes n the used count.
    void Release(int32_t n)
    {
        // Mostly nothing was taken since n was read: a compare in line.
        if (n != m_used)
            ReleaseSlow(n);
    }
    // Clears every temporary; the objects stay for reuse.
    void ClearAll();
    // Lowers the used count by n (at most to 0) without clearing.
    void Drop(int32_t n);

    int32_t GetUsed() const { return m_used; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    CEvalValue* AllocSlow();
    void ReleaseSlow(int32_t n);
    // Clears the temporary at index, keeping a small string for reuse.
    void Recycle(int32_t index);

    CEvalValue** m_items = nullptr;
    CString** m_keptStrings = nullptr;  // one per item; owned
    int32_t m_used = 0;
    int32_t m_capacity = 0;
};
