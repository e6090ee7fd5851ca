// Data cursor rows: deleted marks, the visible rows that hide them or not,
// deleting, recalling, swapping, writing one value into every row and
// copying rows from another cursor.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/cursor/datacursor_order.h"
#include "core/value/evalvalue.h"

const uint8_t* CDataCursor::VisibleRow(int32_t i)
{
    if (i < 0 || i >= m_logicalCount)
        return nullptr;
    return m_rows.GetRow(m_logical[i], false);
}

void CDataCursor::ClampPosition(bool copy)
{
    if (!m_logical)
        return;
    if (m_logicalPosition < 0)
        m_logicalPosition = 0;
    if (m_logicalPosition > m_logicalCount)
        m_logicalPosition = m_logicalCount;
    m_physicalRow = m_logical[m_logicalPosition];
    if (m_orderActive && m_orderInverse)
        m_orderPosition = m_logicalPosition < m_logicalCount ? m_orderInverse[m_logicalPosition] : m_logicalCount;
    else
        m_orderPosition = 0;
    if (copy)
        CopyFieldsToVariables();
}

bool CDataCursor::BuildVisibleRows(bool showDeleted)
{
    if (!m_open)
        return false;
    const int32_t stored = m_physicalCount;
    if (showDeleted) {
        if (!GrowLogical(stored + 1))
            return false;
        for (int32_t i = 0; i <= stored; ++i)
            m_logical[i] = i;
        m_logicalCount = stored;
        m_visibleInPlace = 1;
        m_logicalPosition = std::clamp(m_physicalRow, 0, stored);
        return true;
    }
    auto* map = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (static_cast<size_t>(stored) + 1)));
    if (!map)
        return false;
    int32_t n = 0;
    int32_t position = -1;
    for (int32_t r = 0; r < stored; ++r) {
        const uint8_t* row = m_rows.GetRow(r, false);
        if (!row) {
            std::free(map);
            return false;
        }
        if (row[0] == kDeletedMark)
            continue;
        if (position < 0 && r >= m_physicalRow)
            position = n;
        map[n++] = r;
    }
    map[n] = stored;
    std::free(m_logical);
    m_logical = map;
    m_logicalCapacity = stored + 1;
    m_logicalCount = n;
    // The live rows in stored order: all of them means every stored row.
    m_visibleInPlace = n == stored ? 1 : 0;
    m_logicalPosition = position < 0 ? n : position;
    return true;
}

void CDataCursor::SetProcessDeleted(bool on)
{
    if ((m_processDeleted != 0) == on)
        return;
    m_processDeleted = on ? 1 : 0;
    if (!m_open)
        return;
    BuildVisibleRows(on);
    // The map now holds every row again: no filter narrows it.
    m_filterActive = 0;
    DropOrder(true);
    ClampPosition(true);
}

// Removes logical index p from an active order: its entry leaves O, the
// indexes above it move down, R is rebuilt. n is the count before removal.
void CDataCursor::RemoveFromOrder(int32_t p, int32_t n)
{
    int32_t k = 0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t logical = m_order[j];
        if (logical == p)
            continue;
        m_order[k++] = logical > p ? logical - 1 : logical;
    }
    for (int32_t j = 0; j < k; ++j)
        m_orderInverse[m_order[j]] = j;
    m_order[k] = m_physicalCount;
    m_orderInverse[k] = m_physicalCount;
    if (m_sortKeys)
        m_sortKeys->RemoveLogical(p);
}

int CDataCursor::DeleteCurrent()
{
    m_errorCode = 0;
    m_errorText.Empty();
    if (!m_open || m_logicalPosition < 0 || m_logicalPosition >= m_logicalCount)
        return 0;
    uint8_t* row = m_rows.GetRow(m_physicalRow, true);
    if (!row)
        return 0;
    row[0] = kDeletedMark;
    if (m_processDeleted)
        return 0;
    const int32_t p = m_logicalPosition;
    const int32_t n = m_logicalCount;
    std::memmove(m_logical + p, m_logical + p + 1, sizeof(int32_t) * static_cast<size_t>(n - p - 1));
    m_logicalCount = n - 1;
    m_visibleInPlace = 0;
    m_logical[m_logicalCount] = m_physicalCount;
    if (m_orderActive && m_order && m_orderInverse) {
        // The next row in the order takes the deleted row's place.
        const int32_t at = m_orderInverse[p];
        RemoveFromOrder(p, n);
        if (m_logicalCount == 0) {
            DropOrder(false);
            m_logicalPosition = 0;
        } else {
            m_logicalPosition = at < m_logicalCount ? m_order[at] : m_logicalCount;
        }
    }
    ClampPosition(true);
    return 0;
}

int CDataCursor::RecallCurrent()
{
    m_errorCode = 0;
    m_errorText.Empty();
    if (!m_open || m_physicalRow < 0 || m_physicalRow >= m_physicalCount)
        return 0;
    if (uint8_t* row = m_rows.GetRow(m_physicalRow, true))
        row[0] = kLiveMark;
    return 0;
}

bool CDataCursor::IsCurrentDeleted()
{
    if (!m_open || m_logicalPosition < 0 || m_logicalPosition >= m_logicalCount)
        return false;
    const uint8_t* row = CurrentRow(false);
    return row && row[0] == kDeletedMark;
}

int CDataCursor::DeleteAll(bool zap)
{
    if (m_open) {
        if (zap) {
            DropOrder(true);
            m_errorText.Empty();
            m_lastSQL.Empty();
            m_physicalCount = 0;
            m_physicalRow = 0;
            m_logicalCount = 0;
            m_visibleInPlace = 1;
            m_logicalPosition = 0;
            m_scanStarted = 0;
            m_filterActive = 0;
            if (m_logical)
                m_logical[0] = 0;
            Go(0, true);
        } else {
            for (int32_t r = 0; r < m_physicalCount; ++r)
                if (uint8_t* row = m_rows.GetRow(r, true))
                    row[0] = kDeletedMark;
            if (!m_processDeleted) {
                m_logicalCount = 0;
                m_visibleInPlace = m_physicalCount == 0 ? 1 : 0;
                if (m_logical)
                    m_logical[0] = m_physicalCount;
                DropOrder(false);  // no row to order
                Go(0, true);
            }
        }
    }
    m_errorCode = 0;
    m_errorText.Empty();
    return 0;
}

bool CDataCursor::ExchangeRows(int a, int b)
{
    if (!m_open || a < 0 || b < 0 || a >= m_physicalCount || b >= m_physicalCount)
        return false;
    if (a == b)
        return true;
    // A row's address holds only until the store's next call: copy out.
    std::vector<uint8_t> first(static_cast<size_t>(m_rowSize));
    std::vector<uint8_t> second(static_cast<size_t>(m_rowSize));
    const uint8_t* ra = m_rows.GetRow(a, false);
    if (!ra)
        return false;
    std::memcpy(first.data(), ra, first.size());
    const uint8_t* rb = m_rows.GetRow(b, false);
    if (!rb)
        return false;
    std::memcpy(second.data(), rb, second.size());
    uint8_t* wa = m_rows.GetRow(a, true);
    if (!wa)
        return false;
    std::memcpy(wa, second.data(), second.size());
    uint8_t* wb = m_rows.GetRow(b, true);
    if (!wb)
        return false;
    std::memcpy(wb, first.data(), first.size());
    m_orderValid = 0;
    return true;
}

int CDataCursor::GoStored(int k, bool copy)
{
    if (!m_open)
        return 0;
    m_physicalRow = std::clamp(k, 0, m_physicalCount);
    if (copy)
        CopyFieldsToVariables();
    return m_physicalRow;
}

int CDataCursor::GoToRecord(int record, bool copy)
{
    if (!m_open || !m_logical || record < 0 || record >= m_physicalCount)
        return -1;
    const bool ordered = m_orderActive && m_order && m_orderInverse;
    for (int32_t i = 0; i < m_logicalCount; ++i) {
        if (m_logical[i] == record)
            return Go(ordered ? m_orderInverse[i] : i, copy);
    }
    return -1;
}

int CDataCursor::MovedRecordNumber(int record, int from, int to)
{
    if (record == from)
        return to;
    if (from < to && record > from && record <= to)
        return record - 1;
    if (to < from && record >= to && record < from)
        return record + 1;
    return record;
}

bool CDataCursor::MoveRow(int from, int to)
{
    if (!m_open || !m_logical || m_orderActive || m_savedOrder || from < 0 || to < 0 || from >= m_logicalCount ||
        to >= m_logicalCount)
        return false;
    if (from == to)
        return true;
    const int32_t storedFrom = m_logical[from];
    const int32_t storedTo = m_logical[to];
    // A row's address holds only until the store's next call: copy out.
    std::vector<uint8_t> moved(static_cast<size_t>(m_rowSize));
    std::vector<uint8_t> work(static_cast<size_t>(m_rowSize));
    const uint8_t* source = m_rows.GetRow(storedFrom, false);
    if (!source)
        return false;
    std::memcpy(moved.data(), source, moved.size());
    const int32_t step = storedFrom < storedTo ? 1 : -1;
    for (int32_t r = storedFrom; r != storedTo; r += step) {
        const uint8_t* next = m_rows.GetRow(r + step, false);
        if (!next)
            return false;
        std::memcpy(work.data(), next, work.size());
        uint8_t* target = m_rows.GetRow(r, true);
        if (!target)
            return false;
        std::memcpy(target, work.data(), work.size());
    }
    uint8_t* last = m_rows.GetRow(storedTo, true);
    if (!last)
        return false;
    std::memcpy(last, moved.data(), moved.size());
    // The visible rows: the moved entry to its new place, then every entry
    // renumbered as the stored rows moved.
    if (from < to)
        std::memmove(m_logical + from, m_logical + from + 1, sizeof(int32_t) * static_cast<size_t>(to - from));
    else
        std::memmove(m_logical + to + 1, m_logical + to, sizeof(int32_t) * static_cast<size_t>(from - to));
    m_logical[to] = storedFrom;
    for (int32_t i = 0; i < m_logicalCount; ++i)
        m_logical[i] = MovedRecordNumber(m_logical[i], storedFrom, storedTo);
    m_orderValid = 0;
    Go(to, true);
    return true;
}

void CDataCursor::BeginScan()
{
    if (!m_open)
        return;
    Go(0, true);
    m_scanStarted = 1;
}

void CDataCursor::ReplaceAll(int i, const CEvalValue& value)
{
    if (!m_open || !ValidField(i))
        return;
    const int32_t stored = m_physicalRow;
    const int32_t logical = m_logicalPosition;
    const int32_t ordered = m_orderPosition;
    BeginScan();
    while (ScanNext())
        SetValue(i, value);
    m_physicalRow = stored;
    m_logicalPosition = logical;
    m_orderPosition = ordered;
    m_scanStarted = 0;
}

bool CDataCursor::AppendFromCursor(CDataCursor& source, bool currentRowOnly)
{
    if (!m_open || !source.m_open || source.m_fieldCount < 1)
        return false;
    std::vector<int> map(static_cast<size_t>(source.m_fieldCount));
    for (int i = 0; i < source.m_fieldCount; ++i)
        map[static_cast<size_t>(i)] = FindField(source.m_fields[i].name);
    // The source's values are read before the row is appended: a cursor
    // may append its own rows.
    std::vector<CEvalValue> values(static_cast<size_t>(source.m_fieldCount));
    auto appendCurrent = [&] {
        for (int i = 0; i < source.m_fieldCount; ++i)
            if (map[static_cast<size_t>(i)] >= 0)
                source.GetFieldValue(i, values[static_cast<size_t>(i)]);
        if (!AppendBlank())
            return false;
        for (int i = 0; i < source.m_fieldCount; ++i)
            if (map[static_cast<size_t>(i)] >= 0)
                SetValue(map[static_cast<size_t>(i)], values[static_cast<size_t>(i)]);
        return true;
    };
    if (currentRowOnly)
        return appendCurrent();
    const int saved = source.GetPosition();
    // The rows visible now, by position in the source's order: rows a
    // cursor appends to itself come after them.
    const int32_t count = source.m_logicalCount;
    bool ok = true;
    for (int32_t k = 0; k < count; ++k) {
        source.Go(k, true);
        if (!appendCurrent()) {
            ok = false;
            break;
        }
    }
    source.Go(saved, true);
    return ok;
}
