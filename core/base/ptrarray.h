// Growable array of untyped pointers. The array never owns what the
// pointers point to.
#pragma once

#include <cstdint>

#include "core/base/object.h"

class CPtrArray : public CObject {
    CG_DECLARE_DYNAMIC(CPtrArray)

public:
    CPtrArray() = default;
    CPtrArray(const CPtrArray&) = delete;
    CPtrArray& operator=(const CPtrArray&) = delete;
    ~CPtrArray() override;

    // Sets the number of elements; new elements are null. growBy other than
    // -1 replaces the growth step (0 = automatic: an eighth of the size,
    // 4 to 1024 elements). A size of 0 frees the storage; a negative size
    // is ignored.
    void SetSize(int n, int growBy = -1);

    // Stores p at i, growing the array to i + 1 elements when needed.
    // A negative index is ignored.
    void SetAtGrow(int i, void* p);
    // Appends p; returns its index.
    int Add(void* p);
    // Inserts count copies of p at i (past the end: the array grows to
    // i + count). Negative index or count <= 0 do nothing.
    void InsertAt(int i, void* p, int count = 1);
    // Removes count elements at i; the rest move down. The range is clipped
    // to the elements present.
    void RemoveAt(int i, int count = 1);
    void RemoveAll() { SetSize(0); }

    int GetSize() const { return m_size; }
    int GetCount() const { return m_size; }
    int GetUpperBound() const { return m_size - 1; }
    bool IsEmpty() const { return m_size == 0; }
    int GetCapacity() const { return m_capacity; }
    int GetGrowBy() const { return m_growBy; }

    // Element access; an index outside 0..size-1 reads null and writes
    // nothing.
    void* GetAt(int i) const { return i >= 0 && i < m_size ? m_data[i] : nullptr; }
    void SetAt(int i, void* p)
    {
        if (i >= 0 && i < m_size)
            m_data[i] = p;
    }
    void* operator[](int i) const { return GetAt(i); }
    void** GetData() { return m_data; }
    void* const* GetData() const { return m_data; }

private:
    void** m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    int32_t m_growBy = 0;
};
