// The evaluator's value stack (pointers to values it does not own) and its
// pool of temporaries, reused from run to run so that evaluation does not
// allocate a value per step.
#pragma once

#include <cstdint>

#include "script/evalvalue.h"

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
    bool Push(CEvalValue* value);
    // False on an empty stack (out untouched); else the former top goes to
    // out when out is given.
    bool Pop(CEvalValue** out);
    // The pointer `distance` places below the top (0: the top), without
    // popping; false when there is none.
    bool PeekFromTop(int32_t distance, CEvalValue** out) const;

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

    CValuePool() = default;
    ~CValuePool();
    CValuePool(const CValuePool&) = delete;
    CValuePool& operator=(const CValuePool&) = delete;

    // The next temporary, cleared (a reused one keeps its name); null when
    // memory runs out.
    CEvalValue* Alloc();
    // Clears the temporaries from n (clamped to 0..capacity) up to the used
    // count and makes n the used count.
    void Release(int32_t n);
    // Clears every temporary; the objects stay for reuse.
    void ClearAll();
    // Lowers the used count by n (at most to 0) without clearing.
    void Drop(int32_t n);

    int32_t GetUsed() const { return m_used; }
    int32_t GetCapacity() const { return m_capacity; }

private:
    CEvalValue** m_items = nullptr;
    int32_t m_used = 0;
    int32_t m_capacity = 0;
};
