// The data cursor's private order records: the keys of the last
// single-field sort (kept for the index search), an order kept aside while
// a filter is active, and the last search's parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/cursor/datacursor.h"
#include "platform/kernel/bigblock.h"

struct CDataCursor::SortKeys {
    int32_t kind = 0;   // CursorValueKind of the keys
    int32_t width = 0;  // bytes of one key
    // The key of logical index i at i * width: integers, doubles and logical
    // bytes as stored, dates as Julian day << 32 | time, char fields in
    // upper case with zeros after their end, binary fields as stored.
    BigPageVector<uint8_t> bytes;
    BigPageVector<int32_t> sorted;  // logical indexes in ascending key order

    const uint8_t* Key(int32_t logical) const { return bytes.data() + static_cast<size_t>(logical) * width; }
    // Logical index p left the visible rows: the indexes above move down.
    void RemoveLogical(int32_t p);
};

struct CDataCursor::SavedOrder {
    std::vector<int32_t> order;
    std::vector<int32_t> inverse;
    int32_t count = 0;  // visible rows when kept
    uint8_t valid = 0;
    uint8_t ascending = 1;
    int32_t keyField = -1;
    std::unique_ptr<SortKeys> keys;
};

struct CDataCursor::SearchState {
    int32_t field = -1;
    CString text;
    int32_t flags = 0;
};

// The key kind a field sorts by alone (0: it cannot be sorted).
int32_t CursorSortKind(int fieldType);
// Compares two keys of one kind as SortKeys holds them: -1, 0 or 1.
int CompareCursorKeys(int32_t kind, const uint8_t* a, const uint8_t* b, int32_t width);
// CDataCursor::CompareSortKeys with the number of descriptor bytes known.
int ComparePackedKeys(const uint8_t* a, const uint8_t* b, size_t parts);
