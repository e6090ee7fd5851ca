// An ascending set of distinct integers: the grid's selected rows, selected
// columns and marked records. The capacity grows in whole steps of 100
// (geometrically for large sets); Reserve takes a known size up front.
//
// A set of consecutive values (all lines selected, every record of an
// unfiltered grid marked) is held as its first value and count alone, so
// that selecting or marking everything costs the same at any size; it
// becomes a list of values at the first change that leaves a gap, or when
// Values() is asked for.
#pragma once

#include <cstdint>
#include <vector>

class SortedIntSet {
public:
    static constexpr int32_t kStep = 100;

    // The value's index, or -1. When absent and `below`/`above` are given
    // they receive the indexes of the nearest elements below and above:
    // -1, -1 below the first element; count - 1 twice above the last.
    int32_t Find(int32_t value, int32_t* below = nullptr, int32_t* above = nullptr) const;
    // The value's index; a present value is not inserted again. -1 when
    // memory fails.
    int32_t Insert(int32_t value);
    // The new count, or -1 when the value is absent.
    int32_t Remove(int32_t value);
    void Clear();
    // The value at an index, -1 outside.
    int32_t GetAt(int32_t index) const;
    int32_t GetCount() const { return m_isRange ? m_rangeCount : static_cast<int32_t>(m_values.size()); }
    bool Contains(int32_t value) const { return Find(value) >= 0; }
    // Ensures room for `count` values (rounded up to a step); false when
    // memory fails.
    bool Reserve(int32_t count);
    int32_t GetCapacity() const { return static_cast<int32_t>(m_values.capacity()); }
    // The set becomes exactly these values (in any order, repeats folded).
    void Assign(std::vector<int32_t> values);
    // The same from an array, kept in the set's own storage (no new block
    // while the capacity suffices; none at all for consecutive values);
    // false (the set empty) when memory fails.
    bool Assign(const int32_t* values, int32_t count);
    // The set becomes 0 ... count - 1.
    void AssignFirst(int32_t count);
    // The values as a list (a set of consecutive values is written out
    // first; false from WriteOut when memory fails).
    const std::vector<int32_t>& Values() const;
    bool WriteOut() const;

private:
    void SetRange(int32_t first, int32_t count);

    // The values while m_isRange is off; while on, the set is m_rangeFirst
    // ... m_rangeFirst + m_rangeCount - 1 (never empty) and the list is
    // written out on demand.
    mutable std::vector<int32_t> m_values;
    mutable bool m_isRange = false;
    int32_t m_rangeFirst = 0;
    int32_t m_rangeCount = 0;
};
