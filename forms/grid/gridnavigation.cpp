// Column and cell lookups of the grid, moves of its cursor by position,
// the messages it sends its owner about cells, and the redraw switch.
#include <algorithm>

#include "core/cursor/datacursor.h"
#include "forms/grid/gridctrl.h"
#include "platform/window/winuser.h"

// Callers can pass any index that GetColumnAt answers with null and get -1 back; the three lookups
// below turn the same null into 0.
int32_t CGridCtrl::GetColumnId(int32_t index) const
{
    const GridColumn* column = GetColumnAt(index);
    return column ? column->m_id : -1;
}

int32_t CGridCtrl::GetColumnSubrowCount(int32_t index) const
{
    const GridColumn* column = GetColumnAt(index);
    return column ? column->GetSubrowCount() : 0;
}

int32_t CGridCtrl::GetColumnHeaderRowCount(int32_t index) const
{
    const GridColumn* column = GetColumnAt(index);
    return column ? column->GetHeaderCount() : 0;
}

// A hidden column counts as width 0, so widths can be added up without testing visibility first.
int32_t CGridCtrl::GetVisibleColumnWidth(int32_t index) const
{
    const GridColumn* column = GetColumnAt(index);
    return column && column->m_visible ? column->m_width : 0;
}

bool CGridCtrl::IsCellAddressValid(const GridCellAddress& cell) const
{
    // A fixed cell belongs to no looked-up column, so column stays null for it and the subrow test
    // below must not be reached.
    const GridColumn* column = cell.fixed ? nullptr : FindColumn(cell.columnId);
    if (!column && !cell.fixed)
        return false;
    // Header cells skip the row range, as their row does not index a displayed row.
    if (!cell.header && (cell.row < 0 || cell.row >= GetDisplayedRowCount()))
        return false;
    if (cell.fixed)
        return true;
    return cell.subrow >= 0 && cell.subrow < column->GetSubrowCount();
}

GridCellAddress CGridCtrl::GetTopLeftCell() const
{
    GridCellAddress cell{0, 0, -1, false, false};
    int32_t sum = 0;
    for (const auto& column : m_columns) {
        if (!column->m_visible)
            continue;
        cell.columnId = column->m_id;
        sum += column->m_width;
        // m_scrollX is zero or negative, so -m_scrollX is the width scrolled off at the left. With
        // widths 100 and 80 and m_scrollX -120, the sums are 100 and 180, and the second column is
        // the first still showing. Scrolled past them all, the last visible column remains.
        if (sum > -m_scrollX)
            break;
    }
    return cell;
}

// With row height 20, header 25 and top margin 2, row 3 starts at 87. A row that is not displayed
// gives 0.
int32_t CGridCtrl::GetRowTop(int32_t row) const
{
    return row >= 0 && row < GetDisplayedRowCount() ? row * m_rowHeight + m_headerHeight + m_topMargin : 0;
}

// Searches the displayed rows for the cursor's position instead of computing the row, and leaves
// -1 when no valid row holds it.
void CGridCtrl::RefreshCurrentCellRow()
{
    const int32_t position = m_cursor ? m_cursor->GetPosition() : -1;
    m_currentCell.row = -1;
    for (int32_t i = 0; i < GetDisplayedRowCount(); ++i) {
        const GridDisplayedRow& row = m_rows[static_cast<size_t>(i)];
        if (row.valid && row.position == position) {
            m_currentCell.row = i;
            break;
        }
    }
}

// The cursor moves before the cell is brought into view. The result is true even without a cursor,
// so it does not tell whether a move took place.
bool CGridCtrl::GoToRow(int32_t position, bool show)
{
    if (m_cursor)
        m_cursor->Go(position, true);
    if (show)
        EnsureCellVisible(-1, -1, show);
    return true;
}

bool CGridCtrl::SkipRows(int32_t count, bool show)
{
    if (m_cursor)
        m_cursor->Skip(count, true);
    if (show)
        EnsureCellVisible(-1, -1, show);
    return true;
}

void CGridCtrl::ShowCurrentRow()
{
    m_refillPending = true;
    const int32_t position = m_cursor ? m_cursor->GetPosition() : 0;
    const int32_t displayed = GetDisplayedRowCount();
    // A row already displayed causes no scrolling. Otherwise the row goes near the middle:
    // position 100 with 20 rows displayed asks for top row 90.
    if (position < m_topRow || position >= m_topRow + displayed)
        ScrollToRow(position - displayed / 2, position, true, false);
    UpdateScrollBars();
}

// Unlike RefreshCurrentCellRow this subtracts, so position 57 under top row 50 gives row 7, and a
// position scrolled out of view gives a row outside the displayed range. A current header cell is
// left alone.
void CGridCtrl::SyncCurrentCellToCursor()
{
    if (!m_cursor || m_currentCell.header || m_cursor->GetRecordCount() <= 0)
        return;
    m_currentCell.row = m_cursor->GetPosition() - m_topRow;
    m_currentRow = m_currentCell.row;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CGridCtrl::SelectCellAt(int32_t row, int32_t column, int32_t subrow)
{
    if (m_cursor) {
        const GridDisplayedRow* displayed = GetDisplayedRow(row);
        m_cursor->Go(displayed && displayed->valid ? displayed->position : 0, true);
    }
    // Row and column share one parameter: row 2, column 3 is sent as 131075. The cursor has been
    // moved by then.
    SendToOwner(m_registeredMessages[2], static_cast<WPARAM>(row) * 65536 + static_cast<WPARAM>(column),
                static_cast<LPARAM>(subrow));
}

void CGridCtrl::NotifyActivate()
{
    NotifyOwner(kGridNotifyActivate);
}

// Returns 1 when posted, 0 when posting failed and -1 when neither owner nor parent has a window.
// The message is handled later, so lParam must not point to data that ends with the caller.
int32_t CGridCtrl::PostCommandToOwner(int32_t code, LPARAM lParam)
{
    HWND to = nullptr;
    if (IsLiveObject(m_owner) && m_owner->GetSafeHwnd())
        to = m_owner->GetSafeHwnd();
    else if (IsLiveObject(m_parent) && m_parent->GetSafeHwnd())
        to = m_parent->GetSafeHwnd();
    if (!to)
        return -1;
    const int32_t id = m_hWnd ? GetDlgCtrlID(m_hWnd) : m_controlId;
    // The 16-bit casts keep a negative code or id from spilling into the other half; code 5 with
    // id 1001 gives 328681.
    const WPARAM wParam = (static_cast<WPARAM>(static_cast<uint16_t>(code)) << 16) | static_cast<uint16_t>(id);
    return PostMessageA(to, WM_COMMAND, wParam, lParam == -1 ? reinterpret_cast<LPARAM>(m_hWnd) : lParam) ? 1 : 0;
}

void CGridCtrl::InvalidateColumn(int32_t index)
{
    const GridColumn* column = GetColumnAt(index);
    if (!column || !column->m_visible || !GetSafeHwnd())
        return;
    // Moves the column from grid to client coordinates: m_x 300 with m_scrollX -120 is drawn at
    // 180.
    const int32_t left = column->m_x + m_scrollX;
    const RECT rect{left, 0, left + column->m_width, m_clientHeight};
    ::InvalidateRect(m_hWnd, &rect, FALSE);
}

// Calls are not counted: one call with on set ends any number of earlier ones that switched
// drawing off. Only the change from off to on asks for a refill and repaint.
void CGridCtrl::SetRedraw(bool on, bool updateBars)
{
    const bool wasOff = !m_redraw;
    m_redraw = on;
    if (on && wasOff && GetSafeHwnd()) {
        m_refillPending = true;
        Invalidate(FALSE);
    }
    if (updateBars)
        UpdateScrollBars();
}
