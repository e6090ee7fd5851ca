/*
 * Implements growth, insertion and removal for an array of pointers. SetSize is the one place that
 * allocates, so SetAtGrow, Add and InsertAt extend the array through it, and slots it adds read
 * null until written. RemoveAt only lowers the size and keeps the capacity.
 */
#include "core/base/ptrarray.h"

#include <algorithm>
#include <climits>
#include <cstring>

CG_IMPLEMENT_DYNAMIC(CPtrArray, CObject)

CPtrArray::~CPtrArray()
{
    delete[] m_data;
}

void CPtrArray::SetSize(int n, int growBy)
{
    if (growBy != -1)
        m_growBy = growBy < 0 ? 0 : growBy;
    if (n < 0)
        return;

    if (n == 0) {
        delete[] m_data;
        m_data = nullptr;
        m_size = m_capacity = 0;
        return;
    }

    if (!m_data) {
        m_data = new void*[n]();
        m_size = m_capacity = n;
        return;
    }

    if (n > m_capacity) {
        int step = m_growBy;
        if (step == 0)
            step = std::clamp(m_size / 8, 4, 1024);
        // Added in 64 bits so that it cannot overflow: growing from 100 full slots to 101 takes an
        // automatic step of 12 and gives capacity 112.
        long long wanted = static_cast<long long>(m_capacity) + step;
        int capacity = n > wanted ? n : static_cast<int>(std::min<long long>(wanted, INT_MAX));
        // Allocate first so that a failing allocation leaves the array as it was.
        void** data = new void*[capacity];
        std::memcpy(data, m_data, sizeof(void*) * m_size);
        std::fill(data + m_size, data + capacity, nullptr);
        delete[] m_data;
        m_data = data;
        m_capacity = capacity;
    } else if (n > m_size) {
        // Slots given up by an earlier shrink still hold their old pointers.
        std::fill(m_data + m_size, m_data + n, nullptr);
    }
    m_size = n;
}

void CPtrArray::SetAtGrow(int i, void* p)
{
    if (i < 0)
        return;
    if (i >= m_size) {
        if (i == INT_MAX)
            return;
        SetSize(i + 1);
    }
    m_data[i] = p;
}

int CPtrArray::Add(void* p)
{
    int i = m_size;
    SetAtGrow(i, p);
    return i;
}

void CPtrArray::InsertAt(int i, void* p, int count)
{
    if (i < 0 || count <= 0)
        return;
    if (i < m_size) {
        if (count > INT_MAX - m_size)
            return;
        // SetSize changes m_size, so the old value is kept for the move: inserting 2 at index 1 of
        // 4 shifts 3 pointers to index 3.
        int old = m_size;
        SetSize(m_size + count);
        std::memmove(m_data + i + count, m_data + i, sizeof(void*) * (old - i));
    } else {
        if (count > INT_MAX - i)
            return;
        SetSize(i + count);
    }
    std::fill(m_data + i, m_data + i + count, p);
}

void CPtrArray::RemoveAt(int i, int count)
{
    if (i < 0 || i >= m_size || count <= 0)
        return;
    count = std::min(count, m_size - i);
    int after = m_size - i - count;
    if (after > 0)
        std::memmove(m_data + i, m_data + i + count, sizeof(void*) * after);
    m_size -= count;
}
