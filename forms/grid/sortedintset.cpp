/*
 * Keeps a set of distinct integers in one of two forms: a run given by its first value and count,
 * or an ascending vector. Lookups and edits use arithmetic on the run and binary search on the
 * vector. WriteOut turns the run into the vector; an edit that would break the run calls it first
 * and returns -1 with the contents unchanged if memory fails. The vector stays empty while the run
 * form is on.
 */
#include "forms/grid/sortedintset.h"

#include <algorithm>
#include <climits>
#include <new>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace {

// Sorts the values and folds repeats; values that come in order (a
// cursor's records mostly do) skip the sort.
void SortUnique(std::vector<int32_t>& values)
{
    if (!std::is_sorted(values.begin(), values.end()))
        std::sort(values.begin(), values.end());
    // std::unique drops only neighbouring repeats, so the values must be in order before this
    // step.
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Whether the values are first, first + 1, ...: read until the first gap.
bool Consecutive(const int32_t* values, int32_t count)
{
    // The comparison is in 64 bits because values[0] + i could pass INT32_MAX.
    for (int32_t i = 1; i < count; ++i)
        if (int64_t{values[i]} != int64_t{values[0]} + i)
            return false;
    return true;
}

}  // namespace

void SortedIntSet::SetRange(int32_t first, int32_t count)
{
    m_values.clear();
    // A count of zero or less gives the empty set in list form, so a run always has at least one
    // value.
    m_isRange = count > 0;
    m_rangeFirst = first;
    m_rangeCount = count > 0 ? count : 0;
}

bool SortedIntSet::WriteOut() const
{
    if (!m_isRange)
        return true;
    try {
        m_values.resize(static_cast<size_t>(m_rangeCount));
    } catch (const std::bad_alloc&) {
        m_values.clear();
        return false;
    } catch (const std::length_error&) {
        m_values.clear();
        return false;
    }
    std::iota(m_values.begin(), m_values.end(), m_rangeFirst);
    // The run form is given up only once the list is complete; a failed resize returns earlier and
    // leaves the run in force.
    m_isRange = false;
    return true;
}

const std::vector<int32_t>& SortedIntSet::Values() const
{
    WriteOut();
    return m_values;
}

void SortedIntSet::Clear()
{
    m_values.clear();
    m_isRange = false;
    m_rangeCount = 0;
}

int32_t SortedIntSet::Find(int32_t value, int32_t* below, int32_t* above) const
{
    int32_t index;
    bool present;
    if (m_isRange) {
        // In 64 bits the difference cannot overflow, even between the two ends of the int32_t
        // range.
        const int64_t offset = int64_t{value} - m_rangeFirst;
        present = offset >= 0 && offset < m_rangeCount;
        index = offset < 0 ? 0 : present ? static_cast<int32_t>(offset) : m_rangeCount;
    } else {
        const auto at = std::lower_bound(m_values.begin(), m_values.end(), value);
        index = static_cast<int32_t>(at - m_values.begin());
        present = at != m_values.end() && *at == value;
    }
    if (present)
        return index;
    // In {10, 20, 30}, 25 would stand at index 2 and gives below 1, above 2; 5 gives -1 twice; 40
    // gives 2 twice. An empty set takes the index 0 branch and gives -1 twice.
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
    if (m_isRange) {
        // Inside or just after the run: the run stays a run.
        const int64_t offset = int64_t{value} - m_rangeFirst;
        if (offset >= 0 && offset < m_rangeCount)
            return static_cast<int32_t>(offset);
        // The run 5 ... 7 becomes 5 ... 8 here. A value just below it, such as 4, does not extend
        // the run and leads to the list form.
        if (offset == m_rangeCount && m_rangeCount < INT32_MAX) {
            ++m_rangeCount;
            return m_rangeCount - 1;
        }
        if (!WriteOut())
            return -1;
    }
    const auto at = std::lower_bound(m_values.begin(), m_values.end(), value);
    const int32_t index = static_cast<int32_t>(at - m_values.begin());
    if (at != m_values.end() && *at == value)
        return index;
    // Growing here, not inside insert, turns a failed allocation into -1. A full list of 300 asks
    // for 450, which Reserve rounds up to 500.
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
    if (m_isRange) {
        const int64_t offset = int64_t{value} - m_rangeFirst;
        if (offset < 0 || offset >= m_rangeCount)
            return -1;
        // Either end: the rest is still a run.
        if (offset == 0 || offset == m_rangeCount - 1) {
            // Removing 5 from 5 ... 7 leaves first 6 and count 2. Removing the only value gives
            // count 0, and SetRange then switches the run form off.
            SetRange(offset == 0 ? m_rangeFirst + 1 : m_rangeFirst, m_rangeCount - 1);
            return m_rangeCount;
        }
        if (!WriteOut())
            return -1;
    }
    const int32_t index = Find(value);
    if (index < 0)
        return -1;
    m_values.erase(m_values.begin() + index);
    return GetCount();
}

int32_t SortedIntSet::GetAt(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    return m_isRange ? m_rangeFirst + index : m_values[static_cast<size_t>(index)];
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

void SortedIntSet::Assign(std::vector<int32_t> values)
{
    SortUnique(values);
    m_isRange = false;
    m_values = std::move(values);
}

bool SortedIntSet::Assign(const int32_t* values, int32_t count)
{
    Clear();
    if (!values || count <= 0)
        return true;
    if (Consecutive(values, count)) {
        SetRange(values[0], count);
        return true;
    }
    if (!Reserve(count))
        return false;
    m_values.assign(values, values + count);
    SortUnique(m_values);
    return true;
}

void SortedIntSet::AssignFirst(int32_t count)
{
    if (count > 0)
        SetRange(0, count);
    else
        Clear();
}
