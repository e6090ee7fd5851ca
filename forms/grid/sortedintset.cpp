#include "forms/grid/sortedintset.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <stdexcept>
#include <utility>

int32_t SortedIntSet::Find(int32_t value, int32_t* below, int32_t* above) const
{
    const auto at = std::lower_bound(m_values.begin(), m_values.end(), value);
    const int32_t index = static_cast<int32_t>(at - m_values.begin());
    if (at != m_values.end() && *at == value)
        return index;
    if (below || above) {
        const int32_t count = GetCount();
        int32_t lo = index - 1;
        int32_t hi = index;
        if (index == 0) {
            lo = hi = -1;
        } else if (index == count) {
            lo = hi = count - 1;
        }
        if (below)
            *below = lo;
        if (above)
            *above = hi;
    }
    return -1;
}

int32_t SortedIntSet::Insert(int32_t value)
{
    const auto at = std::lower_bound(m_values.begin(), m_values.end(), value);
    const int32_t index = static_cast<int32_t>(at - m_values.begin());
    if (at != m_values.end() && *at == value)
        return index;
    if (m_values.size() == m_values.capacity()) {
        // Steps of 100 while small, then half again as much.
        const int32_t count = GetCount();
        if (!Reserve(count + std::max(kStep, count / 2)))
            return -1;
    }
    m_values.insert(m_values.begin() + index, value);
    return index;
}

int32_t SortedIntSet::Remove(int32_t value)
{
    const int32_t index = Find(value);
    if (index < 0)
        return -1;
    m_values.erase(m_values.begin() + index);
    return GetCount();
}

int32_t SortedIntSet::GetAt(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_values[static_cast<size_t>(index)] : -1;
}

bool SortedIntSet::Reserve(int32_t count)
{
    if (count <= GetCapacity())
        return true;
    const int64_t rounded = (static_cast<int64_t>(count) + kStep - 1) / kStep * kStep;
    try {
        m_values.reserve(static_cast<size_t>(rounded));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

namespace {

// Sorts the values and folds repeats; values that come in order (a
// cursor's records mostly do) skip the sort.
void SortUnique(std::vector<int32_t>& values)
{
    if (!std::is_sorted(values.begin(), values.end()))
        std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace

void SortedIntSet::Assign(std::vector<int32_t> values)
{
    SortUnique(values);
    m_values = std::move(values);
}

bool SortedIntSet::Assign(const int32_t* values, int32_t count)
{
    m_values.clear();
    if (!values || count <= 0)
        return true;
    if (!Reserve(count))
        return false;
    m_values.assign(values, values + count);
    SortUnique(m_values);
    return true;
}

bool SortedIntSet::AssignFirst(int32_t count)
{
    m_values.clear();
    if (count <= 0)
        return true;
    if (!Reserve(count))
        return false;
    m_values.resize(static_cast<size_t>(count));
    std::iota(m_values.begin(), m_values.end(), 0);
    return true;
}
