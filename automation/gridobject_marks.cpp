// The grid object's marked records and selected lines and columns: counts,
// tests, marking with EVENT_MARK, and walks over either set.
#include <algorithm>
#include <string>
#include <vector>

#include "automation/dispargs.h"
#include "automation/gridobject.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/value/oleobject.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/sortedintset.h"

namespace {

constexpr int kEventMark = 54;

// A missing trailing argument gives the caller's default, so members that share one case can still
// differ in what an omitted value means.
int32_t IntArg(const DISPPARAMS* params, UINT i, int32_t missing)
{
    return i < params->cArgs ? VariantToInt(&params->rgvarg[i]) : missing;
}

// VariantToBool yields a VARIANT_BOOL, whose true is -1, hence the comparison with VARIANT_TRUE
// instead of with 1.
bool TrueArg(const DISPPARAMS* params, UINT i, bool missing)
{
    return i < params->cArgs ? VariantToBool(&params->rgvarg[i]) == VARIANT_TRUE : missing;
}

// The position that shows a record in the grid's current order; -1 when
// none does.
int32_t PositionOfRecord(const CGridCtrl* grid, const CDataCursor* cursor, int32_t record)
{
    // Where the grid's order matches the record order, the record number is its own position and
    // the scan is spared. The range test comes first because the record number is used here as a
    // position.
    if (record >= 0 && record < cursor->GetRecordCount() && grid->RecordAtPosition(record) == record)
        return record;
    for (int32_t p = 0; p < cursor->GetRecordCount(); ++p)
        if (grid->RecordAtPosition(p) == record)
            return p;
    return -1;
}

// The displayed line that shows a position; -1 when none does.
int32_t LineOfPosition(const CGridCtrl* grid, int32_t position)
{
    for (int32_t i = 0; i < grid->GetDisplayedRowCount(); ++i) {
        const GridDisplayedRow* row = grid->GetDisplayedRow(i);
        // An entry can be null or not valid; its position must not be compared, or a line that
        // shows no record could be taken for a match.
        if (row && row->valid && row->position == position)
            return i;
    }
    return -1;
}

}  // namespace

// Marks, unmarks or toggles one record. A negative position means the current record; mark is -1
// to toggle, 0 to unmark, another number to mark. Nothing happens while marking is off. The event
// runs before the set changes, so a handler that returns false leaves the marks as they were.
void CoIGridCtrl::SetRowMark(bool refresh, int32_t position, int32_t mark)
{
    CGridCtrl* grid = Grid();
    CDataCursor* cursor = Cursor();
    if (!grid || !cursor || !grid->IsMarking())
        return;
    if (position >= cursor->GetRecordCount())
        return;
    // The set holds record numbers, not positions, so that marks stay with their records when the
    // order changes. If position 0 shows record 7, it is 7 that goes into the set.
    const int32_t record = position < 0 ? cursor->GetPhysicalRow() : grid->RecordAtPosition(position);
    // Must follow the lookup of the record, which still needs the negative value. The real
    // position is wanted for finding the displayed line.
    if (position < 0)
        position = cursor->GetPosition();
    SortedIntSet& marked = grid->MarkedRecordsForUpdate();
    // The toggle is settled before the event, so the handler gets the resulting 0 or 1 and never
    // -1.
    if (mark == -1)
        mark = marked.Contains(record) ? 0 : 1;
    // Is -1 for a record that no displayed line shows; the event still fires with that number, and
    // the redraw at the end is left out.
    const int32_t line = LineOfPosition(grid, position);
    CGWnd* form = grid->m_ownerForm;
    if (form && IsLiveObject(form) &&
        !FireEventArgs2(form, kEventMark, static_cast<IDispatch*>(this), grid->m_objectName.GetText(), mark, line))
        return;
    // The script may have destroyed the grid.
    if (!Grid())
        return;
    // With single marking the set is emptied first, so that the new record ends up as its sole
    // entry. Unmarking takes out just the one record.
    if (mark != 0) {
        if (grid->m_singleRowMark)
            marked.Clear();
        marked.Insert(record);
    } else {
        marked.Remove(record);
    }
    grid->RequestRefill();
    if (refresh && line >= 0 && grid->GetSafeHwnd())
        grid->InvalidateRow(line);
}

// Moves the cursor to entry i of the marked or selected set and scrolls to it. An index outside
// the set gives false and leaves the cursor alone; WalkSet counts on that when it steps past
// either end.
bool CoIGridCtrl::GoToEntry(bool marks, int32_t i)
{
    CGridCtrl* grid = Grid();
    CDataCursor* cursor = Cursor();
    // The walk state is 1 after a begin member, 2 after an end member and 0 otherwise. It is reset
    // before the checks, so even a failed move uses up the begin or end.
    int32_t& walk = marks ? grid->m_markWalk : grid->m_selectedWalk;
    walk = 0;
    const SortedIntSet& set = marks ? grid->GetMarkedRecords() : grid->GetSelectedRows();
    if (i < 0 || i >= set.GetCount())
        return false;
    const int32_t entry = set.GetAt(i);
    // The two sets hold different things: marks are record numbers that must be turned into a
    // position, selected lines are positions already. A marked record that the present order does
    // not show gives -1, and the move fails.
    const int32_t position = marks ? PositionOfRecord(grid, cursor, entry) : entry;
    if (position < 0)
        return false;
    cursor->Go(position);
    // Go may end somewhere else than asked, so the arrival is compared in the set's own terms:
    // record number for marks, position for lines.
    if ((marks ? cursor->GetPhysicalRow() : cursor->GetPosition()) != entry)
        return false;
    grid->EnsureCellVisible(position, -1, false);
    return true;
}

// Finds the entry to go to from the current record: how above 0 is next, below 0 is previous, and
// 0 skips n entries. Marks are walked in the order of their record numbers, even where the grid
// shows the records in another order.
bool CoIGridCtrl::WalkSet(bool marks, int32_t how, int32_t n)
{
    CGridCtrl* grid = Grid();
    CDataCursor* cursor = Cursor();
    const SortedIntSet& set = marks ? grid->GetMarkedRecords() : grid->GetSelectedRows();
    const int32_t walk = marks ? grid->m_markWalk : grid->m_selectedWalk;
    const int32_t count = set.GetCount();
    // After a begin, next gives the first entry wherever the cursor stands; the mirror case below
    // gives the last entry after an end. The opposite steps fall through to the ordinary search.
    if (how > 0 && walk == 1)
        return GoToEntry(marks, 0);
    if (how < 0 && walk == 2)
        return GoToEntry(marks, count - 1);
    const int32_t current = marks ? cursor->GetPhysicalRow() : cursor->GetPosition();
    const int32_t at = set.Find(current);
    // The first entry above and the last below the current record.
    int32_t above = count;
    // Relies on ascending entries. With {2, 5, 9} and current 6, above goes from 3 to 2 (entry 9)
    // and below is 1 (entry 5).
    while (above > 0 && set.GetAt(above - 1) > current)
        --above;
    const int32_t below = above - 1;
    // From a record outside the set, the first step already lands on a neighbour, hence the
    // correction by one. With {2, 5, 9} and current 6, n = 1 gives index 2, n = -2 gives index 0,
    // and n = 2 gives index 3, which GoToEntry refuses.
    int32_t target = 0;
    if (how > 0)
        target = at >= 0 ? at + 1 : above;
    else if (how < 0)
        target = at >= 0 ? at - 1 : below;
    else if (at >= 0)
        target = at + n;
    else
        target = n > 0 ? above + n - 1 : below + n + 1;
    return GoToEntry(marks, target);
}

HRESULT CoIGridCtrl::Marks(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CGridCtrl* grid = Grid();
    CDataCursor* cursor = grid->GetDataCursor();
    if (!cursor)
        return NotBuilt(id);
    const UINT args = params->cArgs;
    switch (id) {
    case 1920: SetVariantLong(result, grid->GetMarkedRecords().GetCount()); return S_OK;
    // Begin and end just set the walk state; the cursor moves at the following marknext or
    // markprev.
    case 1921: grid->m_markWalk = 1; return S_OK;
    case 1922: grid->m_markWalk = 2; return S_OK;
    case 1923: SetVariantBool(result, WalkSet(true, 1, 0)); return S_OK;
    case 1924: SetVariantBool(result, WalkSet(true, -1, 0)); return S_OK;
    case 1925:
    case 1926:
        if (args > 1)
            return SetError(E_INVALIDARG);
        SetVariantBool(result,
                       id == 1925 ? WalkSet(true, 0, IntArg(params, 0, 1)) : GoToEntry(true, IntArg(params, 0, 0)));
        return S_OK;
    case 2021:
    case 2022:
        // The arguments are refresh, position and mark. The two members differ in the default of
        // the third alone, so either can be told to mark, unmark or toggle. The result is true
        // even when the event handler refused.
        SetRowMark(TrueArg(params, 0, false), IntArg(params, 1, -1), IntArg(params, 2, id == 2021 ? 1 : 0));
        SetVariantBool(result, true);
        return S_OK;
    case 2023: {
        // -1 the current record; another number a position in the grid's
        // current order, whose record identity the marked set holds.
        const int32_t row = IntArg(params, 0, -1);
        const int32_t record = row < 0 ? cursor->GetPhysicalRow() : grid->RecordAtPosition(row);
        SetVariantBool(result, grid->GetMarkedRecords().Contains(record));
        return S_OK;
    }
    case 2024:
    case 2025: {
        const bool refresh = TrueArg(params, 0, false);
        const int32_t mark = IntArg(params, 1, id == 2024 ? 1 : 0);
        if (grid->IsMarking() || grid->m_singleRowMark) {
            // A negative mark toggles and needs the old marks, so they are kept: of four records
            // with {0, 2} marked, toggling leaves {1, 3} if single marking is off. For 0 the
            // clearing is the whole work, and no event fires.
            if (mark >= 0)
                grid->MarkedRecordsForUpdate().Clear();
            // Each record fires its own event, and a handler may destroy the grid, so Grid() is
            // asked before the cursor is touched again. With single marking, the last position
            // accepted is the one that stays marked.
            if (mark != 0)
                for (int32_t p = 0; Grid() && p < cursor->GetRecordCount(); ++p)
                    SetRowMark(false, p, mark);
            if (refresh && Grid())
                Repaint(grid);
        }
        SetVariantBool(result, true);
        return S_OK;
    }
    default: return NotBuilt(id);
    }
}

HRESULT CoIGridCtrl::Selection(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CGridCtrl* grid = Grid();
    // May be null here: the counts, the tests and the column members work without data, and the
    // walks are refused further down.
    CDataCursor* cursor = grid->GetDataCursor();
    const UINT args = params->cArgs;
    SortedIntSet& lines = grid->SelectedRowsForUpdate();
    SortedIntSet& columns = grid->SelectedColumnsForUpdate();
    const int32_t records = cursor ? cursor->GetRecordCount() : 0;
    // The members that take exactly one number.
    const bool one = id == 1961 || id == 1964 || id == 1965 || (id >= 1968 && id <= 1971 && id != 1969);
    if (one && args != 1)
        return SetError(E_INVALIDARG);
    // Read after the count check, since rgvarg[0] exists only when an argument was given.
    const int32_t n = one ? VariantToInt(&params->rgvarg[0]) : 0;
    switch (id) {
    case 1927:
    case 1963: SetVariantLong(result, lines.GetCount()); return S_OK;
    case 1973: SetVariantLong(result, columns.GetCount()); return S_OK;
    case 1964: SetVariantBool(result, lines.Contains(n)); return S_OK;
    case 1970: SetVariantBool(result, columns.Contains(n)); return S_OK;
    // A position outside the records is ignored without an error; without a cursor, records is 0
    // and no line can be selected.
    case 1961:
        if (n >= 0 && n < records)
            lines.Insert(n);
        return S_OK;
    case 1962:
        // Room for all positions is asked for beforehand, so that a failure selects nothing
        // instead of a part of the lines.
        if (grid->m_allowSelection && lines.Reserve(records)) {
            for (int32_t p = 0; p < records; ++p)
                lines.Insert(p);
            Repaint(grid);
        }
        return S_OK;
    case 1965: lines.Remove(n); return S_OK;
    case 1966: lines.Clear(); return S_OK;
    case 1967: {
        if (!cursor)
            return S_OK;
        // From the highest position down, so that each deletion leaves the
        // positions still to come where they were; the current record keeps
        // its place among those that stay.
        const int32_t former = cursor->GetPosition();
        // Counts the deleted records that stood before the former one. With former 5 and lines {2,
        // 4, 7} all deleted, before is 2 and the cursor returns to position 3.
        int32_t before = 0;
        for (int32_t i = lines.GetCount() - 1; i >= 0; --i) {
            const int32_t position = lines.GetAt(i);
            // The set may hold positions that are no longer among the records; they are skipped,
            // as is one that the cursor does not reach.
            if (position < 0 || position >= cursor->GetRecordCount())
                continue;
            cursor->Go(position);
            if (cursor->GetPosition() != position)
                continue;
            const int32_t count = cursor->GetRecordCount();
            cursor->DeleteCurrent();
            // The count is compared because a deletion that did not shorten the cursor moves no
            // later record up.
            if (position < former && cursor->GetRecordCount() < count)
                ++before;
        }
        // The positions would now point to other records, so the selection cannot outlive the
        // deletion.
        lines.Clear();
        cursor->Go(former - before);
        Repaint(grid);
        return S_OK;
    }
    case 1968:
        if (grid->m_allowSelection)
            columns.Insert(n);
        return S_OK;
    case 1969:
        if (grid->m_allowSelection) {
            columns.Clear();
            for (int32_t i = 0; i < grid->GetColumnCount(); ++i)
                columns.Insert(grid->GetColumnId(i));
            // Besides the column ids, -1 itself is entered, so iscolumnselected with -1 answers
            // true afterwards and selectedcolumnscount includes it.
            columns.Insert(-1);
        }
        return S_OK;
    case 1971: columns.Remove(n); return S_OK;
    case 1972: columns.Clear(); return S_OK;
    default: break;
    }
    // From here on the members move the cursor or prepare such a move, so they need one.
    if (!cursor)
        return NotBuilt(id);
    switch (id) {
    case 1928: grid->m_selectedWalk = 1; return S_OK;
    case 1929: grid->m_selectedWalk = 2; return S_OK;
    case 1930: SetVariantBool(result, WalkSet(false, 1, 0)); return S_OK;
    case 1931: SetVariantBool(result, WalkSet(false, -1, 0)); return S_OK;
    case 1932:
    case 1933:
        if (args > 1)
            return SetError(E_INVALIDARG);
        // Without an argument, selectedskip goes one entry on and selectedgo goes to the first
        // entry, as the mark members do.
        SetVariantBool(result,
                       id == 1932 ? WalkSet(false, 0, IntArg(params, 0, 1)) : GoToEntry(false, IntArg(params, 0, 0)));
        return S_OK;
    default: return NotBuilt(id);
    }
}
