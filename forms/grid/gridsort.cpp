// Sorting and filtering the grid's rows: the sort list and the user
// filters the header marks come from, turned into the data cursor's order
// (CursorSortSpec) and filter conditions (DataCursorFilter).
#include <vector>

#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridprogram.h"

// Keeps the user's sort keys and filters and turns them into the cursor's order and conditions. A
// sort first asks the script through an event, then updates m_sortList, passes the order to the
// cursor, schedules the refill and fires a second event. Filters are kept in m_userFilters, one
// per column and subrow, and are put on top of the permanent ones. Sorting tests whether the grid
// is still alive after an event, since a script may have destroyed it.
bool CGridCtrl::FireSortEvent(int event, int32_t columnId, int32_t subrow, int32_t headerRow)
{
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        allowed =
            FireEventArgs3(m_ownerForm, event, GetWindowObject(), m_objectName.GetText(), columnId, subrow, headerRow);
    }
    return allowed;
}

void CGridCtrl::AfterSortOrFilter()
{
    // Only flagged here; the rows themselves are read again later.
    m_refillPending = true;
    SyncCurrentCellToCursor();
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

bool CGridCtrl::SortByColumn(int32_t subrow, int32_t headerRow, int32_t columnId)
{
    const bool allowed = FireSortEvent(kGridEventBeforeSort, columnId, subrow, headerRow);
    if (!IsLiveObject(this) || !allowed)
        return false;
    // Looked up after the event, because the script may have removed the column.
    const GridColumn* column = FindColumn(columnId);
    if (!column || !m_cursor)
        return false;
    // Applies only when this column is the sole key. With two or more keys the list is replaced by
    // this one column, ascending.
    if (m_sortList.size() == 1 && m_sortList[0].columnId == columnId && m_sortList[0].subrow == subrow) {
        // The same column again: the other direction of the same order.
        m_sortList[0].ascending = !m_sortList[0].ascending;
        m_cursor->SetAscending(m_sortList[0].ascending);
    } else {
        const CString field = column->GetFieldName(subrow);
        // Leaves before the list is touched, so it still describes the order the cursor really
        // has.
        if (IsAbsentText(field.GetText()))
            return false;
        m_sortList.assign(1, GridSortEntry{columnId, headerRow, subrow, true});
        m_cursor->Sort(m_cursor->FindField(field.GetText()));
    }
    AfterSortOrFilter();
    // The order is already in force, so the answer to this event is not used.
    FireSortEvent(kEventSorted, columnId, subrow, headerRow);
    return IsLiveObject(this);
}

bool CGridCtrl::AddSortColumn(int32_t subrow, int32_t headerRow, int32_t columnId)
{
    // Handed over before any event is fired here, since SortByColumn fires its own and the script
    // would be asked twice.
    if (m_sortList.empty())
        return SortByColumn(subrow, headerRow, columnId);
    const bool allowed = FireSortEvent(kGridEventBeforeSort, columnId, subrow, headerRow);
    if (!IsLiveObject(this) || !allowed || !m_cursor)
        return false;
    bool present = false;
    for (GridSortEntry& entry : m_sortList)
        if (entry.columnId == columnId && entry.subrow == subrow) {
            // A key already in the list changes direction but keeps its rank among the keys.
            entry.ascending = !entry.ascending;
            present = true;
        }
    if (!present) {
        if (!FindColumn(columnId))
            return false;
        m_sortList.push_back(GridSortEntry{columnId, headerRow, subrow, true});
    }
    // The keys in the order the columns were added; text fields without case.
    std::vector<CursorSortSpec> keys(m_sortList.size());
    for (size_t i = 0; i < m_sortList.size(); ++i) {
        const GridColumn* column = FindColumn(m_sortList[i].columnId);
        // One key without its column drops the whole sorting, not just that key.
        if (!column) {
            ClearSorting();
            return false;
        }
        keys[i].fieldName = column->GetFieldName(m_sortList[i].subrow);
        keys[i].ascending = m_sortList[i].ascending ? 1 : 0;
        keys[i].ignoreCase = 1;
    }
    // The first entry weighs most. Column A ascending, then B descending, gives keys with
    // ascending 1 and 0: B decides only among rows equal in A.
    m_cursor->SortByFields(keys.data(), static_cast<int>(keys.size()));
    AfterSortOrFilter();
    FireSortEvent(kEventSorted, columnId, subrow, headerRow);
    return IsLiveObject(this);
}

void CGridCtrl::ClearSorting()
{
    m_sortList.clear();
    // -1 names no field and so takes the order off.
    if (m_cursor)
        m_cursor->Sort(-1);
    AfterSortOrFilter();
}

bool CGridCtrl::IsSortColumn(int32_t subrow, int32_t columnId) const
{
    for (const GridSortEntry& entry : m_sortList)
        if (entry.columnId == columnId && entry.subrow == subrow)
            return true;
    return false;
}

bool CGridCtrl::AddFilter(const DataCursorFilter* condition, int32_t columnId, int32_t subrow, int32_t headerRow,
                          bool apply)
{
    // No condition is not a failure: there is simply nothing to add.
    if (!condition)
        return true;
    // Works on a copy, so filling in the field name does not alter the caller's condition.
    DataCursorFilter filter = *condition;
    if (IsAbsentText(filter.fieldName.GetText()) && columnId >= 0 && subrow >= 0) {
        const GridColumn* column = FindColumn(columnId);
        if (!column)
            return false;
        filter.fieldName = column->GetFieldName(subrow);
    }
    if (IsAbsentText(filter.fieldName.GetText()))
        return false;
    for (GridFilterEntry& entry : m_userFilters)
        if (entry.columnId == columnId && entry.subrow == subrow) {
            // The earlier condition may already be in the cursor, so replacing it means building
            // all the filters again, not adding one more.
            entry.condition = filter;
            if (apply)
                ReapplyFilters();
            return true;
        }
    m_userFilters.push_back(GridFilterEntry{columnId, subrow, headerRow, filter});
    // A new condition can go on top of those already applied.
    if (apply && m_cursor)
        m_cursor->ApplyFilter(&m_userFilters.back().condition);
    return true;
}

bool CGridCtrl::ClearFilter(bool apply)
{
    // Without apply only the list is emptied; the cursor keeps its conditions until the filters
    // are next reapplied.
    m_userFilters.clear();
    return apply ? ReapplyFilters() : true;
}

bool CGridCtrl::ReapplyFilters()
{
    // The permanent filters come first and the user's are then added in list order.
    ApplyPermanentFilters(false, true);
    if (m_cursor)
        for (GridFilterEntry& entry : m_userFilters)
            m_cursor->ApplyFilter(&entry.condition);
    m_refillPending = true;
    UpdateScrollBars();
    if (GetSafeHwnd())
        Invalidate(FALSE);
    // The -1 values say that no single column is meant. The script's answer becomes the result,
    // but the filters are already in force by then.
    return FireSortEvent(kGridEventSetFilter, -1, -1, -1);
}

bool CGridCtrl::IsFilterColumn(int32_t subrow, int32_t columnId) const
{
    for (const GridFilterEntry& entry : m_userFilters)
        if (entry.columnId == columnId && entry.subrow == subrow)
            return true;
    return false;
}
