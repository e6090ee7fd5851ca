// The selection of the grid's document and the commands on it: select,
// deselect, clear, select all, a rectangle, focus, marked page breaks,
// delete, align, equalize and colour.
#include <algorithm>

#include "platform/window/winuser.h"
#include "ui/listview/document.h"

// Records the document's selection in two places that have to agree: a flag on each cell, and
// m_selCount with the list of ids in m_selection. Only the first m_selCount entries are
// meaningful; the list can be longer after a clear and shorter after count-only selecting.
// SelectCell and DeselectCell change one cell, skip it if it is already in the wanted state, and
// mark it for repainting. The commands walk the entries by index, and centring takes its reference
// from the first one, so the order of the list matters.
void CLVDocument::AddToSelectionList(CellId id)
{
    // Entries of cells only counted read as no cell.
    m_selection.resize(static_cast<size_t>(m_selCount), kNoCell);
    // The list now has exactly m_selCount entries, so the id lands at that index: two cells only
    // counted and an empty list make it entry 2. Entries left over from a cleared selection have
    // been cut off.
    m_selection.push_back(id);
    ++m_selCount;
}

// A missing or already selected cell is ignored, which keeps it from being counted twice. With
// silent the view gets no event, for callers that send one for many cells.
void CLVDocument::SelectCell(CellId id, bool countOnly, bool silent)
{
    CCell* cell = GetCell(id);
    if (!cell || cell->IsSelected())
        return;
    cell->Select();
    InvalidateCell(id);
    if (countOnly)
        ++m_selCount;
    else
        AddToSelectionList(id);
    if (!silent)
        View().OnCellSelected(id);
}

// Does nothing unless the cell is selected and HasSelectionList holds. With countOnly the list is
// left alone and only the count drops.
void CLVDocument::DeselectCell(CellId id, bool countOnly)
{
    CCell* cell = GetCell(id);
    if (!cell || !cell->IsSelected() || !HasSelectionList())
        return;
    cell->Deselect();
    InvalidateCell(id);
    if (countOnly) {
        --m_selCount;
    } else {
        // Bounded by both the count and the list's length, since either can be the smaller. The
        // count drops only when the id was found.
        for (int32_t i = 0; i < m_selCount && static_cast<size_t>(i) < m_selection.size(); ++i) {
            if (m_selection[static_cast<size_t>(i)] == id) {
                m_selection.erase(m_selection.begin() + i);
                --m_selCount;
                break;
            }
        }
    }
    View().OnCellDeselected(id);
}

// Also unmarks the page breaks. The cell to keep stays selected only if it was among the entries;
// it is not newly selected otherwise.
void CLVDocument::ClearSelection(CellId keep)
{
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i)
        SetPageBreakMarked(i, false);
    bool kept = false;
    for (int32_t i = 0; i < m_selCount; ++i) {
        const CellId id = GetSelected(i);
        if (id == keep && keep != kNoCell)
            kept = true;
        if (CCell* cell = GetCell(id)) {
            cell->Deselect();
            InvalidateCell(id);
        }
    }
    // Must come before keep is selected again, so that it becomes entry 0. The keep cell was
    // deselected in the loop as well, because SelectCell ignores one whose flag is still set.
    m_selCount = 0;
    View().OnCellDeselected(kNoCell);
    if (kept)
        SelectCell(keep, false, false);
    View().UpdateView();
}

// Selects silently and then sends a single event with kNoCell, instead of one for each cell.
void CLVDocument::SelectAll()
{
    ClearSelection();
    for (int32_t p = 0; p < GetPageCount(); ++p)
        for (int32_t i = 0; i < m_pages[size_t(p)]->m_count; ++i)
            if (!m_pages[size_t(p)]->m_cells[i].IsEmpty())
                SelectCell(MakeCellId(p, i), false, true);
    View().OnCellSelected(kNoCell);
    View().UpdateView();
}

// The rectangle may be given with its corners in any order. Returns whether a cell not yet in the
// wanted state was met; empty cells are passed over.
bool CLVDocument::SelectCellsInRect(const RECT& doc, bool select, bool countOnly)
{
    bool changed = false;
    const RECT r = NormalizedRect(doc);
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        if (!PageIntersectsRect(p, r))
            continue;
        for (int32_t i = 0; i < m_pages[size_t(p)]->m_count; ++i) {
            CCell& cell = m_pages[size_t(p)]->m_cells[i];
            RECT c;
            cell.GetRect(&c);
            if (cell.IsEmpty() || !RectsMeet(c, r) || cell.IsSelected() == select)
                continue;
            if (select)
                SelectCell(MakeCellId(p, i), countOnly, false);
            else
                DeselectCell(MakeCellId(p, i), countOnly);
            changed = true;
        }
    }
    return changed;
}

// Takes the cell flags as the truth and lists the cells in page order. The order in which they
// were selected is lost, so the first entry, the reference for centring, may become another cell.
void CLVDocument::RebuildSelectionList()
{
    m_selCount = 0;
    for (int32_t p = 0; p < GetPageCount(); ++p)
        for (int32_t i = 0; i < m_pages[size_t(p)]->m_count; ++i)
            if (!m_pages[size_t(p)]->m_cells[i].IsEmpty() && m_pages[size_t(p)]->m_cells[i].IsSelected())
                AddToSelectionList(MakeCellId(p, i));
}

bool CLVDocument::IsCellSelected(CellId id) const
{
    const CCell* cell = GetCell(id);
    return cell && cell->IsSelected();
}

void CLVDocument::SetFocusCell(CellId id)
{
    // The old focus has to be marked for repainting before m_focus is overwritten. An id that is
    // not valid clears the focus.
    InvalidateCell(m_focus);
    m_focus = IsValidCell(id) ? id : kNoCell;
    InvalidateCell(m_focus);
}

// ---- marked page breaks ----

void CLVDocument::SetPageBreakMarked(int32_t index, bool marked)
{
    LVPageBreak* b = m_pageBreaks.GetAt(index);
    // An unchanged mark returns early, so the line is not repainted for nothing.
    if (!b || (b->marked != 0) == marked)
        return;
    View().InvalidatePageBreakLine(index);
    b->marked = marked ? 1 : 0;
}

int32_t CLVDocument::CountMarkedPageBreaks() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i)
        n += m_pageBreaks.GetAt(i)->marked ? 1 : 0;
    return n;
}

void CLVDocument::UnmarkPageBreaksExcept(int32_t index)
{
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i)
        if (i != index)
            SetPageBreakMarked(i, false);
    View().UpdateView();
}

// ---- commands on the selection ----

void CLVDocument::DeleteSelection()
{
    for (int32_t i = 0; i < m_selCount; ++i) {
        CellId* entry = SelectedEntry(i);
        if (!entry)
            continue;
        if (CCell* cell = GetCell(*entry)) {
            // Clears the flag directly, because DeselectCell would erase the entry and lower
            // m_selCount, and this loop would then skip the cell that slid into its place.
            cell->Deselect();
            DeleteCell(*entry);
        }
        *entry = kNoCell;
    }
    // Goes backwards so that a removal does not shift the breaks still to be checked. The line is
    // invalidated first, while its index still refers to it.
    for (int32_t i = m_pageBreaks.GetCount() - 1; i >= 0; --i) {
        if (m_pageBreaks.GetAt(i)->marked) {
            View().InvalidatePageBreakLine(i);
            m_pageBreaks.RemoveAt(i);
        }
    }
    View().UpdateView();
    m_selCount = 0;
}

// Types 1 to 4 align to the outermost left, right, top or bottom edge of the selection; 5 and 6
// centre on the first selected cell, vertically and horizontally. Left edges 30 and 10 with type 1
// give target 10, so the cells move by -20 and 0.
void CLVDocument::AlignSelectedCells(int32_t type)
{
    if (m_selCount < 2 || type < 1 || type > 6)
        return;
    RECT ref;
    if (!GetCellDocRect(GetSelected(0), &ref))
        return;
    int32_t target = 0;
    for (int32_t i = 0; i < m_selCount; ++i) {
        RECT r;
        // This pass moves nothing, so a cell without a rectangle stops the command before any
        // change.
        if (!GetCellDocRect(GetSelected(i), &r))
            return;
        switch (type) {
        case 1: target = i ? std::min<int32_t>(target, r.left) : r.left; break;
        case 2: target = i ? std::max<int32_t>(target, r.right) : r.right; break;
        case 3: target = i ? std::min<int32_t>(target, r.top) : r.top; break;
        case 4: target = i ? std::max<int32_t>(target, r.bottom) : r.bottom; break;
        case 5: target = ref.top + (ref.bottom - ref.top) / 2; break;
        default: target = ref.left + (ref.right - ref.left) / 2; break;
        }
    }
    for (int32_t i = 0; i < m_selCount; ++i) {
        RECT r;
        if (!GetCellDocRect(GetSelected(i), &r))
            return;
        int32_t dx = 0, dy = 0;
        switch (type) {
        case 1: dx = target - r.left; break;
        case 2: dx = target - r.right; break;
        case 3: dy = target - r.top; break;
        case 4: dy = target - r.bottom; break;
        // With a reference from 10 to 30 the target is 20; a cell from 40 to 50 has its middle at
        // 45 and moves by -25.
        case 5: dy = target - (r.top + (r.bottom - r.top) / 2); break;
        default: dx = target - (r.left + (r.right - r.left) / 2); break;
        }
        OffsetRect(&r, dx, dy);
        // SetCellRect receives the list entry itself, and the id is read again from the list for
        // the repaint.
        SetCellRect(SelectedEntry(i), r, false);
        InvalidateCell(GetSelected(i));
    }
}

// Type 7 sets the width, 8 the height and 9 both, each to the largest found, with the top left
// corner fixed. Cells of 60 by 20 and 40 by 30 both become 60 by 30 with type 9.
void CLVDocument::EqualizeSelectedCells(int32_t type)
{
    if (m_selCount < 2 || type < 7 || type > 9)
        return;
    int32_t width = 0, height = 0;
    for (int32_t i = 0; i < m_selCount; ++i) {
        RECT r;
        if (!GetCellDocRect(GetSelected(i), &r))
            return;
        width = std::max<int32_t>(width, r.right - r.left);
        height = std::max<int32_t>(height, r.bottom - r.top);
    }
    for (int32_t i = 0; i < m_selCount; ++i) {
        RECT r;
        if (!GetCellDocRect(GetSelected(i), &r))
            return;
        if (type != 8)
            r.right = r.left + width;
        if (type != 7)
            r.bottom = r.top + height;
        SetCellRect(SelectedEntry(i), r, false);
        InvalidateCell(GetSelected(i));
    }
}

void CLVDocument::ColorSelection(int32_t command, COLORREF color)
{
    if (command != 12 && command != 13)
        return;
    for (int32_t i = 0; i < m_selCount; ++i) {
        // The first entry that is not a valid cell ends the colouring; cells coloured before it
        // keep the new colour and the view is still updated.
        if (!IsValidCell(GetSelected(i)))
            break;
        SetCellColor(GetSelected(i), command == 12 ? 5 : 4, color);
        InvalidateCell(GetSelected(i));
    }
    View().UpdateView();
}
