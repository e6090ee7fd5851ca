// The grid's selected lines (positions in the cursor's current order) and
// selected columns (ids), the marks kept by record number so they stay
// with their records through sorts and filters, and the script navigation
// over both sets with their iteration states.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/sortedintset.h"
#include "forms/metadata.h"
#include "forms/scriptdepo.h"

namespace {

// The index in the set a navigation step lands on, -1 for none. `kind`:
// 0 next, 1 previous, 2 skip by n. A value absent from the set starts from
// its neighbour above (next, skip forward) or below (previous, skip back).
int32_t StepInSet(const SortedIntSet& set, int32_t value, int32_t iteration, int kind, int32_t n)
{
    const int32_t count = set.GetCount();
    if (count == 0)
        return -1;
    // The iteration state outranks the value: before the first element, next gives index 0
    // wherever the value lies, and after the last, previous gives the last index.
    if (kind == 0 && iteration == kGridIterationBeforeFirst)
        return 0;
    if (kind == 1 && iteration == kGridIterationAfterLast)
        return count - 1;
    int32_t below = -1;
    int32_t above = -1;
    const int32_t index = set.Find(value, &below, &above);
    // The nearest element above the value, -1 when every one is below it.
    const int32_t up = above >= 0 && set.GetAt(above) > value ? above : -1;
    int32_t target = -1;
    switch (kind) {
    case 0: target = index >= 0 ? index + 1 : up; break;
    case 1: target = index >= 0 ? index - 1 : below; break;
    default:
        // Landing on the neighbour already counts as one step, hence n - 1 and n + 1 for an absent
        // value. In the set 2, 5, 9 with value 6, a skip by 1 gives index 2 (the 9), by -1 index 1
        // (the 5) and by -2 index 0 (the 2).
        if (index >= 0)
            target = index + n;
        else if (n > 0)
            target = up < 0 ? -1 : up + n - 1;
        else
            target = below < 0 ? -1 : below + n + 1;
        break;
    }
    // Steps do not wrap: next from index 2 of three elements gives 3, which becomes -1.
    return target >= 0 && target < count ? target : -1;
}

}  // namespace

// Searches the displayed rows only, so a position that is not on display gives -1 even when the
// cursor has it.
int32_t CGridCtrl::DisplayedRowOfPosition(int32_t position) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].valid && m_rows[i].position == position)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CGridCtrl::PositionOfRecord(int32_t record) const
{
    if (!m_cursor)
        return -1;
    // The lookup works by moving the cursor, so the position is noted first and restored after a
    // hit. Callers can treat this as a query.
    const int32_t current = m_cursor->GetPosition();
    const int32_t found = m_cursor->GoToRecord(record, false);
    if (found >= 0)
        m_cursor->Go(current, false);
    return found;
}

bool CGridCtrl::GoToPosition(int32_t position, bool show)
{
    if (!m_cursor || position < 0 || position >= m_cursor->GetRecordCount())
        return false;
    m_cursor->Go(position, true);
    // Success is judged by where the cursor really stands afterwards; the view is scrolled only
    // once it has arrived.
    if (m_cursor->GetPosition() != position)
        return false;
    if (show)
        EnsureCellVisible(position, -1, true);
    return true;
}

// ---- selected lines and columns ----

void CGridCtrl::SetAllowSelection(bool on)
{
    m_allowSelection = on;
    if (!on)
        ClearSelection();
}

void CGridCtrl::SetListMode(bool on)
{
    ClearSelection();
    // Also schedules the refill and the repaint, so the change of mode needs no redraw of its own.
    ClearSorting();
    m_listMode = on;
}

// Changes the set only: no event is fired and nothing is repainted, unlike SetRowSelected.
bool CGridCtrl::SelectLine(int32_t position)
{
    if (!m_cursor || position < 0 || position >= m_cursor->GetRecordCount())
        return false;
    return m_selectedRows.Insert(position) >= 0;
}

bool CGridCtrl::UnselectLine(int32_t position, bool redraw)
{
    // A negative result means the position was not selected; there is then nothing to repaint.
    if (m_selectedRows.Remove(position) < 0)
        return false;
    if (redraw)
        InvalidateRow(DisplayedRowOfPosition(position));
    return true;
}

void CGridCtrl::UnselectAllLines(bool redraw)
{
    m_selectedRows.Clear();
    if (redraw && GetSafeHwnd())
        Invalidate(FALSE);
}

void CGridCtrl::UnselectAllColumns(bool redraw)
{
    m_selectedColumns.Clear();
    if (redraw && GetSafeHwnd())
        Invalidate(FALSE);
}

bool CGridCtrl::SelectAllLines()
{
    if (!m_allowSelection)
        return false;
    const int32_t records = m_cursor ? m_cursor->GetRecordCount() : 0;
    // Takes in the positions 0 to records - 1 in one step. A single event with -1 for the row then
    // stands for all of them.
    m_selectedRows.AssignFirst(records);
    FireSelectedEvent(1, -1);
    // The event runs script, which may have destroyed the grid.
    return IsLiveObject(this);
}

bool CGridCtrl::SelectAllColumns()
{
    if (!m_allowSelection)
        return false;
    // The set is emptied before room is reserved, so a failed reserve leaves no column selected.
    // No event is fired for columns.
    m_selectedColumns.Clear();
    if (!m_selectedColumns.Reserve(GetColumnCount()))
        return false;
    for (const auto& column : m_columns)
        if (m_selectedColumns.Insert(column->m_id) < 0)
            return false;
    return true;
}

bool CGridCtrl::SetRowSelected(int32_t row, bool selected)
{
    const GridDisplayedRow* displayed = GetDisplayedRow(row);
    // A displayed row can exist without a record behind it; such a row cannot be selected.
    if (!m_allowSelection || !displayed || !displayed->valid || displayed->position < 0)
        return false;
    const int32_t position = displayed->position;
    if (selected)
        m_selectedRows.Insert(position);
    else
        m_selectedRows.Remove(position);
    // Fired after the set has changed, so the script sees the new selection. It receives the
    // cursor position, while the repaint below needs the displayed row.
    FireSelectedEvent(selected ? 1 : 0, position);
    if (!IsLiveObject(this))
        return false;
    InvalidateRow(row);
    return true;
}

bool CGridCtrl::SelectColumn(int32_t id, bool redraw, bool select)
{
    if (!m_allowSelection || GetColumnIndexById(id) < 0)
        return false;
    if (select)
        m_selectedColumns.Insert(id);
    else
        m_selectedColumns.Remove(id);
    if (redraw)
        InvalidateColumn(GetColumnIndexById(id));
    return true;
}

bool CGridCtrl::UnselectColumn(int32_t id, bool redraw)
{
    // No test that the column exists, so the id of a column already removed can still be dropped
    // from the set.
    if (m_selectedColumns.Remove(id) < 0)
        return false;
    if (redraw)
        InvalidateColumn(GetColumnIndexById(id));
    return true;
}

// The script's answer is not used: a selection cannot be refused through this event.
void CGridCtrl::FireSelectedEvent(int32_t selected, int32_t row)
{
    GridExpressionScope scope(this, false);
    FireEventArgs2(m_ownerForm, kEventSelected, GetWindowObject(), m_objectName.GetText(), selected, row);
}

bool CGridCtrl::DeleteSelectedLines()
{
    if (!m_cursor)
        return false;
    const int32_t remembered = m_cursor->GetPosition();
    // The records behind the positions now; positions shift as rows go.
    std::vector<int32_t> records;
    records.reserve(static_cast<size_t>(m_selectedRows.GetCount()));
    for (int32_t i = 0; i < m_selectedRows.GetCount(); ++i) {
        const int32_t position = m_selectedRows.GetAt(i);
        // Positions past the end, left from a time when the cursor had more rows, are passed over.
        if (position < m_cursor->GetRecordCount())
            records.push_back(RecordAtPosition(position));
    }
    for (int32_t record : records) {
        // Looked up afresh for each record. If positions 1 and 2 hold records 10 and 11, deleting
        // 10 moves 11 up to position 1, and position 2 would then name another row.
        const int32_t position = PositionOfRecord(record);
        if (position < 0)
            continue;
        m_cursor->Go(position, false);
        m_cursor->DeleteCurrent();
        // Marks go by record number, so a deleted record's mark has to be taken out separately
        // from the selection.
        m_markedRecords.Remove(record);
    }
    // The remaining positions no longer describe the rows they were chosen for, so the whole
    // selection goes.
    m_selectedRows.Clear();
    m_cursor->Go(remembered, true);
    m_refillPending = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return !records.empty();
}

// ---- marks ----

bool CGridCtrl::IsPositionMarked(int32_t position) const
{
    if (!m_cursor || position < 0 || position >= m_cursor->GetRecordCount())
        return false;
    // The set holds record numbers, so the position is translated first.
    return m_markedRecords.Contains(RecordAtPosition(position));
}

bool CGridCtrl::SetRowMark(bool redraw, int32_t position, int32_t state)
{
    if (!m_marking || !m_cursor)
        return false;
    // -1 stands for the cursor's current row.
    if (position == -1)
        position = m_cursor->GetPosition();
    // A position outside the rows has no record: nothing is marked.
    if (position < 0 || position >= m_cursor->GetRecordCount())
        return false;
    const int32_t record = RecordAtPosition(position);
    // A negative state toggles. It is resolved here, before the event, so the script is told 0 or
    // a positive state and never the request to toggle.
    if (state < 0)
        state = m_markedRecords.Contains(record) ? 0 : 1;
    // -1 when the row is not on display; the event then receives that -1, and no row flag is
    // updated below.
    const int32_t row = DisplayedRowOfPosition(position);
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        allowed = FireEventArgs2(m_ownerForm, kGridEventMark, GetWindowObject(), m_objectName.GetText(), state, row);
    }
    // The event comes before any change, so a refusal leaves the marks untouched. The test for
    // life comes before members are used again.
    if (!IsLiveObject(this) || !allowed)
        return false;
    if (state != 0) {
        // In single mark mode the old mark goes before the new one is added, so one record at most
        // stays marked.
        if (m_singleRowMark)
            m_markedRecords.Clear();
        m_markedRecords.Insert(record);
    } else {
        m_markedRecords.Remove(record);
    }
    // The displayed row keeps its own copy of the mark, brought in line with the set before the
    // owner is notified.
    if (row >= 0)
        m_rows[static_cast<size_t>(row)].marked = state != 0;
    NotifyOwner(kGridNotifyMark);
    if (!IsLiveObject(this))
        return false;
    if (redraw)
        InvalidateRow(row);
    return true;
}

bool CGridCtrl::HasEventScript(int event) const
{
    if (!m_ownerForm || !m_ownerForm->m_metadata || !m_ownerForm->m_evaluator)
        return false;
    CScriptDepo* scripts = m_ownerForm->m_metadata->GetScriptDepo();
    const ScriptRecord* script =
        scripts ? scripts->FindOrLoadScript(m_objectName.GetText(), FormEventName(event)) : nullptr;
    // A script of blank text counts as none, which lets MarkAll take its quick way.
    return script && !script->text.IsBlank();
}

bool CGridCtrl::MarkAllWithoutEvents(int32_t state)
{
    // The records of every row, read in the visible rows' own order (the
    // set does not depend on the sort): one pass over an array that is
    // mostly ascending already, or none when the rows are every stored
    // row in place.
    const int32_t records = m_cursor->GetRecordCount();
    const int32_t* visible = m_cursor->GetVisibleRecords();
    // MarkAll tests the cursor and deals with state 0 itself, so here the state is either positive
    // (mark every row) or negative (invert).
    if (state > 0) {
        if (m_cursor->VisibleRowsAreStoredRows())
            m_markedRecords.AssignFirst(records);
        else if (!m_markedRecords.Assign(visible, records))
            return false;
    } else {
        // Each row's mark inverted once: marks outside the rows stay.
        std::vector<int32_t> rows;
        // With no array of visible records the list stays empty, and the inversion below leaves
        // the marks as they are.
        if (visible)
            rows.assign(visible, visible + records);
        // The symmetric difference needs both ranges in ascending order, and a sorted cursor can
        // deliver its records in another. The sort is skipped when they already ascend.
        if (!std::is_sorted(rows.begin(), rows.end()))
            std::sort(rows.begin(), rows.end());
        std::vector<int32_t> inverted;
        inverted.reserve(rows.size() + static_cast<size_t>(m_markedRecords.GetCount()));
        // Keeps what is in exactly one of the two ranges: rows 1, 2, 3 with marks 2, 9 give 1, 3,
        // 9. Record 2 loses its mark, and 9, which is outside the rows, keeps it.
        std::set_symmetric_difference(rows.begin(), rows.end(), m_markedRecords.Values().begin(),
                                      m_markedRecords.Values().end(), std::back_inserter(inverted));
        m_markedRecords.Assign(std::move(inverted));
    }
    // One notice for the whole batch, where SetRowMark sends one per row.
    NotifyOwner(kGridNotifyMark);
    return IsLiveObject(this);
}

bool CGridCtrl::MarkAll(int32_t state)
{
    if ((!m_marking && !m_singleRowMark) || !m_cursor)
        return false;
    // For state 0 this is all the work on the set. Marks of records filtered out go as well. A
    // toggle skips it because it needs the old marks.
    if (state >= 0)
        m_markedRecords.Clear();
    // The quick way is open only when no script would expect to be asked about each row; otherwise
    // every position goes through SetRowMark, which fires the event.
    if (state != 0 && !m_singleRowMark && !HasEventScript(kGridEventMark)) {
        if (!MarkAllWithoutEvents(state))
            return false;
    } else if (state != 0) {
        const int32_t records = m_cursor->GetRecordCount();
        if (state > 0 && !m_singleRowMark)
            m_markedRecords.Reserve(records);
        for (int32_t p = 0; p < records; ++p) {
            // The result is ignored, so a refusal for one row does not stop the others; only the
            // loss of the grid does.
            SetRowMark(false, p, state);
            if (!IsLiveObject(this))
                return false;
        }
    }
    for (GridDisplayedRow& row : m_rows)
        if (row.valid)
            row.marked = state < 0 ? !row.marked : state != 0;
    return true;
}

bool CGridCtrl::SetMarkAtDisplayedRow(int32_t row, bool redraw, int32_t state)
{
    const GridDisplayedRow* displayed = GetDisplayedRow(row);
    if (!m_marking || !displayed || !displayed->valid || displayed->position < 0)
        return false;
    const int32_t position = displayed->position;
    bool emptied = false;
    if (state != 0 && m_singleRowMark && m_markedRecords.GetCount() > 0) {
        m_markedRecords.Clear();
        emptied = true;
    }
    const bool done = SetRowMark(false, position, state);
    if (!IsLiveObject(this))
        return false;
    // Read back from the set, not taken from the state asked for, since the script may have
    // refused the change.
    m_rows[static_cast<size_t>(row)].marked = IsPositionMarked(position);
    if (redraw) {
        if (emptied && GetSafeHwnd())
            Invalidate(FALSE);
        else
            InvalidateRow(row);
    }
    return done;
}

// ---- navigation ----

bool CGridCtrl::SelectedGo(int32_t n, bool show)
{
    // Reset even when n is out of range and the cursor does not move.
    m_selectedIteration = kGridIterationNone;
    if (n < 0 || n >= m_selectedRows.GetCount())
        return false;
    return GoToPosition(m_selectedRows.GetAt(n), show);
}

bool CGridCtrl::StepSelected(int kind, int32_t n, bool show)
{
    if (!m_cursor)
        return false;
    // Starts from the cursor's position. The iteration state must be read here before the next
    // line resets it.
    const int32_t target = StepInSet(m_selectedRows, m_cursor->GetPosition(), m_selectedIteration, kind, n);
    m_selectedIteration = kGridIterationNone;
    return target >= 0 && GoToPosition(m_selectedRows.GetAt(target), show);
}

bool CGridCtrl::MarkGo(int32_t n, bool show)
{
    m_markIteration = kGridIterationNone;
    if (n < 0 || n >= m_markedRecords.GetCount())
        return false;
    // n counts marks by ascending record number, not by their order on screen. A record filtered
    // out yields -1, which GoToPosition turns down.
    return GoToPosition(PositionOfRecord(m_markedRecords.GetAt(n)), show);
}

bool CGridCtrl::StepMark(int kind, int32_t n, bool show)
{
    if (!m_cursor)
        return false;
    const int32_t record = m_cursor->GetRecordCount() > 0 ? RecordAtPosition(m_cursor->GetPosition()) : -1;
    // Steps by record number: in a sorted grid the next mark may therefore lie above the current
    // row.
    const int32_t target = StepInSet(m_markedRecords, record, m_markIteration, kind, n);
    m_markIteration = kGridIterationNone;
    // The record's position in the current order; a filtered-out one has none.
    return target >= 0 && GoToPosition(PositionOfRecord(m_markedRecords.GetAt(target)), show);
}
