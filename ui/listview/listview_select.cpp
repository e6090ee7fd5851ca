// The selection of the grid and the commands on it: select, deselect,
// clear, select all, focus, delete, align, equalize and colour.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ui/listview/listview.h"

// Keeps the grid's selection in two places that have to agree: the selected state inside each
// cell, and the id array m_selection with its count m_selCount. Selecting or deselecting one cell
// changes its state, queues its repaint and then updates the list. The commands walk the first
// m_selCount entries and look each id up anew. The order of the list matters, because entry 0 is
// the reference cell when cells are centred. Marked page breaks act as a second selection, which
// clearing and deleting also cover.
bool CCListView::AddToSelectionList(CellId id)
{
    if (m_selCount == m_selCapacity) {
        // The result goes into a local first: on failure realloc returns null and leaves the old
        // block alive, so m_selection and its capacity stay usable.
        auto* grown = static_cast<CellId*>(std::realloc(m_selection, sizeof(CellId) * (m_selCapacity + 100)));
        if (!grown)
            return false;
        // realloc leaves the 100 new entries uninitialised. Zero is the id of page 0, cell 0 and
        // not kNoCell, so entries from m_selCount on carry no meaning.
        std::memset(grown + m_selCapacity, 0, sizeof(CellId) * 100);
        m_selection = grown;
        m_selCapacity += 100;
    }
    m_selection[m_selCount++] = id;
    return true;
}

// A cell that is already selected is left alone, which keeps its id from entering the list twice.
// With countOnly the count rises but no id is stored, so the list gets no entry for that cell.
void CCListView::SelectCell(CellId id, bool countOnly, bool silent)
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
    // SelectAll passes silent and sends one notification itself, instead of one for each cell.
    if (!silent)
        OnCellSelected(id);
}

// Does nothing until a list has been allocated. With countOnly the list is not searched, which is
// the counterpart of a cell selected with countOnly.
void CCListView::DeselectCell(CellId id, bool countOnly)
{
    CCell* cell = GetCell(id);
    if (!cell || !cell->IsSelected() || !m_selection)
        return;
    cell->Deselect();
    InvalidateCell(id);
    if (countOnly) {
        --m_selCount;
    } else {
        for (int32_t i = 0; i < m_selCount; ++i) {
            if (m_selection[i] == id) {
                // The ranges overlap, hence memmove. With 5 entries and i = 1, the 3 ids behind it
                // move down one place and keep their order.
                std::memmove(m_selection + i, m_selection + i + 1, sizeof(CellId) * (m_selCount - i - 1));
                --m_selCount;
                break;
            }
        }
    }
    OnCellDeselected(id);
}

// The cell `keep` ends up selected only if it was in the list before; this call does not select a
// cell that was not.
void CCListView::ClearSelection(CellId keep)
{
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i)
        SetPageBreakMarked(i, false);
    bool kept = false;
    for (int32_t i = 0; i < m_selCount; ++i) {
        if (m_selection[i] == keep && keep != kNoCell)
            kept = true;
        if (CCell* cell = GetCell(m_selection[i])) {
            cell->Deselect();
            InvalidateCell(m_selection[i]);
        }
    }
    // The count has to be zero before SelectCell runs, so that `keep` becomes entry 0. Its
    // selected state was dropped in the loop above, otherwise SelectCell would return early.
    m_selCount = 0;
    OnCellDeselected(kNoCell);
    if (kept)
        SelectCell(keep, false, false);
    UpdateView();
}

void CCListView::SelectAll()
{
    ClearSelection();
    for (int32_t p = 0; p < m_pageCount; ++p)
        for (int32_t i = 0; i < m_pages[p]->m_count; ++i)
            if (!m_pages[p]->m_cells[i].IsEmpty())
                SelectCell(MakeCellId(p, i), false, true);
    // kNoCell stands for the whole set here, since the cells were selected silently.
    OnCellSelected(kNoCell);
    UpdateView();
}

bool CCListView::IsCellSelected(CellId id) const
{
    const CCell* cell = GetCell(id);
    return cell && cell->IsSelected();
}

int32_t CCListView::CountMarkedPageBreaks() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i)
        n += m_pageBreaks.GetAt(i)->marked ? 1 : 0;
    return n;
}

// An invalid id removes the focus. The old and the new cell are both invalidated, so the old focus
// mark does not stay on screen.
void CCListView::SetFocusCell(CellId id)
{
    InvalidateCell(m_focus);
    m_focus = IsValidCell(id) ? id : kNoCell;
    InvalidateCell(m_focus);
}

// An index that matches no break, such as -1, unmarks all of them.
void CCListView::UnmarkPageBreaksExcept(int32_t index)
{
    for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i)
        if (i != index)
            SetPageBreakMarked(i, false);
    UpdateView();
}

void CCListView::DeleteSelection()
{
    for (int32_t i = 0; i < m_selCount; ++i) {
        if (CCell* cell = GetCell(m_selection[i])) {
            cell->Deselect();
            DeleteCell(m_selection[i]);
        }
        m_selection[i] = kNoCell;
    }
    // Runs backwards because RemoveAt moves the later breaks down one index; going forwards would
    // skip the break after each removed one.
    for (int32_t i = m_pageBreaks.GetCount() - 1; i >= 0; --i) {
        if (m_pageBreaks.GetAt(i)->marked) {
            // Has to come before RemoveAt, while index i still names this break.
            InvalidatePageBreakLine(i);
            m_pageBreaks.RemoveAt(i);
        }
    }
    UpdateView();
    m_selCount = 0;
}

// Types 1 to 4 align left, right, top and bottom edges to the outermost one; 5 and 6 centre the
// cells on the middle of the first selected cell, vertically and horizontally. The target is
// complete before any cell moves, so a cell without a rectangle in the first pass leaves the
// layout untouched.
void CCListView::AlignSelectedCells(int32_t type)
{
    if (m_selCount < 2 || type < 1 || type > 6)
        return;
    RECT ref;
    if (!GetCellDocRect(m_selection[0], &ref))
        return;
    int32_t target = 0;
    for (int32_t i = 0; i < m_selCount; ++i) {
        RECT r;
        if (!GetCellDocRect(m_selection[i], &r))
            return;
        switch (type) {
        // The first cell seeds the target, because the initial 0 would win every minimum over
        // positive edges. Left edges 300, 120, 450 give 300, 120, 120.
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
        if (!GetCellDocRect(m_selection[i], &r))
            return;
        // Just one of the two offsets is set, so a cell keeps its other coordinate. For type 5
        // with a reference from 100 to 200 the target is 150; a cell from 300 to 340 has its
        // middle at 320 and moves by -170.
        int32_t dx = 0, dy = 0;
        switch (type) {
        case 1: dx = target - r.left; break;
        case 2: dx = target - r.right; break;
        case 3: dy = target - r.top; break;
        case 4: dy = target - r.bottom; break;
        case 5: dy = target - (r.top + (r.bottom - r.top) / 2); break;
        default: dx = target - (r.left + (r.right - r.left) / 2); break;
        }
        OffsetRect(&r, dx, dy);
        // The list entry is passed by address and read again for the repaint, so an id written
        // there by the call is the one used.
        SetCellRect(&m_selection[i], r, false);
        InvalidateCell(m_selection[i]);
    }
}

// Type 7 equalizes widths, 8 heights and 9 both, to the largest found. The top-left corner stays:
// widths 80 and 120 both become 120 by moving the right edge.
void CCListView::EqualizeSelectedCells(int32_t type)
{
    if (m_selCount < 2 || type < 7 || type > 9)
        return;
    int32_t width = 0, height = 0;
    for (int32_t i = 0; i < m_selCount; ++i) {
        RECT r;
        if (!GetCellDocRect(m_selection[i], &r))
            return;
        width = std::max<int32_t>(width, r.right - r.left);
        height = std::max<int32_t>(height, r.bottom - r.top);
    }
    for (int32_t i = 0; i < m_selCount; ++i) {
        RECT r;
        if (!GetCellDocRect(m_selection[i], &r))
            return;
        if (type != 8)
            r.right = r.left + width;
        if (type != 7)
            r.bottom = r.top + height;
        SetCellRect(&m_selection[i], r, false);
        InvalidateCell(m_selection[i]);
    }
}

// Handles two commands, which differ only in the colour index given to SetCellColor. The loop
// stops at the first invalid id instead of skipping it.
void CCListView::ColorSelection(int32_t command, COLORREF color)
{
    if (command != 12 && command != 13)
        return;
    for (int32_t i = 0; i < m_selCount; ++i) {
        if (!IsValidCell(m_selection[i]))
            break;
        SetCellColor(m_selection[i], command == 12 ? 5 : 4, color);
        InvalidateCell(m_selection[i]);
    }
    UpdateView();
}
