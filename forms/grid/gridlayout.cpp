// The grid's geometry on its window: row counts and column positions, the
// two scroll bars, vertical scrolling by rows and horizontal by pixels,
// the current cell and its moves, hit tests and column widths.
#include <algorithm>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"

namespace {

// The height of the horizontal bar and the width of the vertical one.
int32_t GridBarExtent(bool vertical)
{
    return GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CYHSCROLL);
}

}  // namespace

// The width is that of the unscrolled content, so m_scrollX plays no part. Hidden columns keep
// their m_width but add nothing here.
int32_t CGridCtrl::GetContentWidth() const
{
    int32_t width = m_leftMargin + m_fixedColumn->m_width;
    for (const auto& column : m_columns)
        if (column->m_visible)
            width += column->m_width;
    return width;
}

// Besides returning the height, this refreshes m_rowCount from the cursor. With 10 rows of 20, a
// header of 30 and a top margin of 2 it gives 232.
int32_t CGridCtrl::GetContentHeight()
{
    m_rowCount = m_cursor ? m_cursor->GetRecordCount() : 0;
    return m_rowCount * m_rowHeight + m_headerHeight + m_topMargin;
}

// Recomputes the row counts, then the auto-fit widths, then the column positions. LayoutColumns
// comes after the widths because a changed width moves the columns that follow. The scroll bars
// are not touched, so callers pair this with UpdateScrollBars.
void CGridCtrl::RecalcColumnLayout(bool redraw, bool applyFit)
{
    if (m_columns.empty()) {
        m_refillPending = true;
        return;
    }
    m_rowCount = m_cursor ? m_cursor->GetRecordCount() : 0;
    // After a filter or a deletion the top row may lie past the end, and the call pulls it back so
    // that the last rows show.
    if (m_topRow > 0 && m_topRow >= m_rowCount)
        ScrollToRow(m_rowCount, -1, true, false);
    const int32_t dataHeight = m_clientHeight - m_headerHeight - m_topMargin;
    // One slot more than the full rows is kept for the row cut off at the bottom edge: a data
    // height of 105 with rows of 20 gives 5 full rows and 6 displayed. A row height below 1 is
    // caught here before it can divide.
    const int32_t displayed = m_rowHeight < 1 ? 1 : std::max(0, dataHeight) / m_rowHeight + 1;
    m_fullRows = m_rowHeight < 1 ? 0 : std::max(0, dataHeight) / m_rowHeight;
    if (displayed != GetDisplayedRowCount())
        SetDisplayedRowCount(displayed);
    m_fixedColumn->m_top = m_topMargin;
    m_fixedColumn->m_height = dataHeight;
    const bool bar = GetSafeHwnd() && (m_scrollBars & 1);
    const int32_t fitWidth = m_clientWidth - m_fixedColumn->m_width - m_leftMargin - (bar ? GridBarExtent(true) : 0);
    for (auto& column : m_columns) {
        column->m_height = dataHeight;
        // The width is a share of the room beside the fixed column: 25 percent of 600 gives 150.
        // Columns with no percentage keep their own width.
        if (column->m_visible && (applyFit || m_autoFitOnSize) && column->m_autoFitPercent > 0)
            column->m_width = static_cast<int32_t>(fitWidth * column->m_autoFitPercent / 100);
    }
    LayoutColumns();
    m_refillPending = true;
    if (redraw && GetSafeHwnd())
        Invalidate(FALSE);
}

// Decides which bars are needed, sets their ranges and stores the resulting client size. Showing
// or hiding a bar can send a size message that leads back here, so m_updatingBars turns the nested
// call away. While m_redraw is off nothing is changed.
int32_t CGridCtrl::UpdateScrollBars()
{
    if (!m_redraw || !GetSafeHwnd() || m_updatingBars)
        return 0;
    m_updatingBars = true;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    if (width > 0 && height > 0) {
        const int32_t dataLeft = GetDataLeft();
        const int32_t dataTop = GetDataTop();
        // When the header or the fixed column fills the window there is no data area to scroll, so
        // both bars are hidden.
        if (dataLeft < width && dataTop < height) {
            const int32_t rowsHeight = GetContentHeight() - dataTop;
            const int32_t columnsWidth = GetContentWidth() - dataLeft;
            // The vertical bar is decided first because it takes width from the columns. In a
            // window 500 wide with a bar of 17 and data starting at 30, the columns have 453
            // pixels, and wider content brings the horizontal bar.
            const bool vertical = height - dataTop < rowsHeight;
            const int32_t usableWidth = width - (vertical ? GridBarExtent(true) : 0);
            const bool horizontal = usableWidth - dataLeft < columnsWidth;
            const int32_t usableHeight = height - (horizontal ? GridBarExtent(false) : 0);
            const int32_t dataHeight = usableHeight - dataTop;
            // The vertical range is in pixels, although scrolling goes by rows, so a position is
            // always a row number times m_rowHeight. One more row height is added when the data
            // area holds a whole number of rows: 100 rows of 20 over a height of 400 give 2020.
            m_vertRange =
                vertical ? rowsHeight + (m_rowHeight > 0 && dataHeight % m_rowHeight == 0 ? m_rowHeight : 0) : 0;
            // A range of 0 stands for no horizontal bar, and SetHorizontalScroll then clamps each
            // offset to 0.
            m_horzRange = horizontal ? columnsWidth + 20 : 0;
            if (!horizontal)
                m_scrollX = 0;
            m_scrollBars = (vertical ? 1 : 0) | (horizontal ? 2 : 0);
            ShowScrollBar(SB_VERT, vertical);
            ShowScrollBar(SB_HORZ, horizontal);
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            // The position is left out of the mask for the horizontal bar, so Windows keeps the
            // current one and only limits it to the new range and page.
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMax = m_horzRange;
            info.nPage = m_horzRange ? static_cast<UINT>(std::max(0, usableWidth - dataLeft)) : 0;
            SetScrollInfo(SB_HORZ, &info, TRUE);
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
            info.nMax = m_vertRange;
            info.nPage = m_vertRange ? static_cast<UINT>(std::max(0, dataHeight)) : 0;
            // The vertical position is written from m_topRow, which is the value the grid goes by,
            // while the horizontal one is read back from the bar below.
            info.nPos = m_topRow * m_rowHeight;
            SetScrollInfo(SB_VERT, &info, TRUE);
            // A smaller range or a larger page can make Windows pull the bar back, and m_scrollX
            // has to follow or the columns would be drawn away from where the bar stands. The bar
            // counts up from 0 and m_scrollX counts down, hence the sign.
            const int32_t offset = -GetScrollPos(SB_HORZ);
            if (horizontal && offset != m_scrollX) {
                m_scrollX = offset;
                m_refillPending = true;
                Invalidate(FALSE);
            }
        } else {
            ShowScrollBar(SB_VERT, FALSE);
            ShowScrollBar(SB_HORZ, FALSE);
        }
    }
    RECT usable{};
    // The size is measured again only after the bars have been shown or hidden, since they change
    // the client area that layout and scrolling work with.
    GetClientRect(&usable);
    m_clientWidth = usable.right - usable.left;
    m_clientHeight = usable.bottom - usable.top;
    m_updatingBars = false;
    return 0;
}

// Makes top the first displayed row, after adjusting it so that target shows; a negative target
// means there is none. With clampToEnd the last records stay at the bottom edge. Current-cell
// moves and the scroll handlers come through here.
bool CGridCtrl::ScrollToRow(int32_t top, int32_t target, bool clampToEnd, bool update)
{
    const int32_t displayed = GetDisplayedRowCount();
    if (target >= 0) {
        // A target above the window is placed near its middle, one below it on the last full row.
        // With 10 full and 11 displayed rows and top 20, target 5 gives top 0 and target 35 gives
        // top 26.
        if (target < top)
            top = target - displayed / 2;
        else if (target >= top + m_fullRows)
            top = target - m_fullRows + 1;
    }
    top = std::max(0, top);
    if (clampToEnd) {
        const int32_t count = m_cursor ? m_cursor->GetRecordCount() : 0;
        // With 100 records and 10 full rows, a top of 95 becomes 90. When the records do not fill
        // the window the top becomes 0.
        if (count < m_fullRows + top)
            top = std::max(0, count - m_fullRows);
    }
    // This comes before the test for an unchanged top, so a thumb dropped between two rows still
    // snaps back to the row boundary.
    if (GetSafeHwnd() && GetScrollPos(SB_VERT) != top * m_rowHeight)
        SetScrollPos(SB_VERT, top * m_rowHeight, TRUE);
    if (top == m_topRow)
        return true;
    m_topRow = top;
    m_refillPending = true;
    if (GetSafeHwnd()) {
        // Only the data area is invalidated, because the headers do not move when rows scroll.
        const RECT area{m_leftMargin, GetDataTop(), m_clientWidth, m_clientHeight};
        InvalidateRect(m_hWnd, &area, FALSE);
        if (update)
            SafeUpdateWindow();
    }
    return true;
}

void CGridCtrl::OnVScroll(UINT code, int position, HWND bar)
{
    HideToolTip();
    // The cases may leave top negative or past the end; ScrollToRow brings it back into range.
    int32_t top = m_topRow;
    switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= GetDisplayedRowCount(); break;
    case SB_PAGEDOWN: top += GetDisplayedRowCount(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // The position in the message has only 16 bits, too few for a pixel range over many rows,
        // so the full track position is asked for. A zero there falls back to the message's value.
        GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS);
        const int32_t track = info.nTrackPos ? info.nTrackPos : position;
        // Pixels are rounded up to a row: with rows of 20, position 41 gives (41 + 19) / 20 = 3,
        // while 40 gives 2.
        top = m_rowHeight > 0 ? (track + m_rowHeight - 1) / m_rowHeight : 0;
        break;
    }
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = m_cursor ? m_cursor->GetRecordCount() : 0; break;
    default: return;
    }
    (void)bar;
    ScrollToRow(top, -1, true, true);
}

// The offset is what is added to a column's position to draw it, so it runs from 0 down to
// -m_horzRange. Mouse, keyboard and cell moves may pass values outside that range.
void CGridCtrl::SetHorizontalScroll(int32_t offset)
{
    offset = std::clamp(offset, -m_horzRange, 0);
    if (GetSafeHwnd()) {
        SetScrollPos(SB_HORZ, -offset, TRUE);
        // Windows stops the bar at range minus page plus 1, which is short of the range itself:
        // 820 with a page of 500 stops at 321. The bar is read back so that m_scrollX gets the
        // position it really took.
        if (m_horzRange > 0)
            offset = -GetScrollPos(SB_HORZ);
    }
    if (offset == m_scrollX)
        return;
    m_scrollX = offset;
    m_refillPending = true;
    if (GetSafeHwnd()) {
        Invalidate(FALSE);
        SafeUpdateWindow();
    }
}

void CGridCtrl::OnHScroll(UINT code, int position, HWND)
{
    HideToolTip();
    // Moves to the left add to the offset and moves to the right subtract, as it is zero or
    // negative. Overshoot is cut by SetHorizontalScroll.
    int32_t offset = m_scrollX;
    switch (code) {
    case SB_LINELEFT: offset += m_horzStep; break;
    case SB_LINERIGHT: offset -= m_horzStep; break;
    case SB_PAGELEFT: offset += m_clientWidth; break;
    case SB_PAGERIGHT: offset -= m_clientWidth; break;
    case SB_LEFT: offset = 0; break;
    case SB_RIGHT: offset = -m_horzRange; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        GetScrollInfo(SB_HORZ, &info, SIF_TRACKPOS);
        offset = -(info.nTrackPos ? info.nTrackPos : position);
        break;
    }
    default: return;
    }
    SetHorizontalScroll(offset);
}

void CGridCtrl::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The high word is signed, and without the cast a turn towards the user would arrive as a
    // large positive number.
    const int32_t delta = static_cast<int16_t>(HIWORD(wParam));
    // WHEEL_PAGESCROLL has all bits set and so is stored as -1 in m_wheelLines. Each full notch is
    // then posted as a page scroll and handled by OnVScroll.
    if (m_wheelLines == static_cast<int32_t>(WHEEL_PAGESCROLL)) {
        for (int32_t i = 0, n = std::abs(delta / WHEEL_DELTA); i < n; ++i)
            PostMessageA(m_hWnd, WM_VSCROLL, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    } else {
        // Multiplying before dividing keeps part notches: 3 lines with a delta of 40 move 1 row,
        // and a full 120 moves 3. A positive delta scrolls up, so it lowers the top row.
        ScrollToRow(m_topRow - m_wheelLines * delta / WHEEL_DELTA, -1, true, true);
    }
    (void)lParam;
}

void CGridCtrl::OnWinIniChange(WPARAM wParam, LPARAM lParam)
{
    UINT lines = 3;
    // When the query fails the previous m_wheelLines stays in force.
    if (SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        m_wheelLines = static_cast<int32_t>(lines);
    CGWnd::OnWinIniChange(wParam, lParam);
}

void CGridCtrl::OnSize(UINT type, int width, int height)
{
    CGWnd::OnSize(type, width, height);
    // One size handling at a time across every grid of the process.
    static bool s_sizing = false;
    if (!GetSafeHwnd() || s_sizing)
        return;
    // The flag is set before the bars are touched, since showing or hiding one can send another
    // size message in the middle of this handler.
    s_sizing = true;
    RECT usable{};
    GetClientRect(&usable);
    m_clientWidth = usable.right;
    m_clientHeight = usable.bottom;
    // The bars are settled twice. The first pass gives the client size from which the auto-fit
    // widths are computed, and the second reacts to those widths, which may have added or removed
    // the need for a bar.
    UpdateScrollBars();
    RecalcColumnLayout(false, false);
    UpdateScrollBars();
    m_refillPending = true;
    Invalidate(FALSE);
    s_sizing = false;
}

bool CGridCtrl::GoTop(bool show)
{
    if (m_cursor)
        m_cursor->Go(0, true);
    // A position of -1 stands for the cursor's own row, and a column id of -1 matches no column,
    // so the horizontal scroll stays as it is.
    if (show)
        EnsureCellVisible(-1, -1, show);
    return true;
}

bool CGridCtrl::GoBottom(bool show)
{
    // With no records the last index would be -1, so position 0 is used.
    if (m_cursor)
        m_cursor->Go(std::max(0, m_cursor->GetRecordCount() - 1), true);
    if (show)
        EnsureCellVisible(-1, -1, show);
    return true;
}

// Scrolls only as far as the row and the column need. A negative position means the cursor's row,
// and an unknown column id leaves the horizontal scroll alone. It returns false only while
// m_redraw is off, and then nothing moves.
bool CGridCtrl::EnsureCellVisible(int32_t position, int32_t columnId, bool update)
{
    if (!m_redraw)
        return false;
    const int32_t count = m_cursor ? m_cursor->GetRecordCount() : 0;
    if (position < 0)
        position = m_cursor ? m_cursor->GetPosition() : 0;
    position = std::clamp(position, 0, std::max(0, count - 1));
    // The row is brought near the middle, within the limits of the records. With 100 records, 10
    // full and 11 displayed rows, position 50 gives top 45, and position 98 asks for 93 but ends
    // at 90.
    if (position < m_topRow || position >= m_topRow + m_fullRows)
        ScrollToRow(position - GetDisplayedRowCount() / 2, position, true, false);
    const int32_t index = GetColumnIndexById(columnId);
    if (index >= 0) {
        const GridColumn* column = m_columns[static_cast<size_t>(index)].get();
        const int32_t left = GetColumnLeft(index);
        int32_t offset = m_scrollX;
        // The left edge is tested first, so a column wider than the window that starts too far
        // left is aligned by its left edge. Otherwise a column at 700, 100 wide, in a client width
        // of 600 gets offset 600 - 700 - 100 = -200.
        if (left + offset < GetDataLeft())
            offset = GetDataLeft() - left;
        else if (left + offset + column->m_width > m_clientWidth)
            offset = m_clientWidth - left - column->m_width;  // its right edge at the client edge
        SetHorizontalScroll(std::min(0, offset));
    }
    if (update && GetSafeHwnd())
        SafeUpdateWindow();
    return true;
}

// The row is counted from the top of the window, not from the first record, so callers subtract
// m_topRow from a cursor position. The extra pixel takes in the edge just below the row.
void CGridCtrl::InvalidateRow(int32_t row)
{
    if (!GetSafeHwnd() || row < 0)
        return;
    const int32_t top = GetDataTop() + row * m_rowHeight;
    const RECT rect{0, top, m_clientWidth, top + m_rowHeight + 1};
    InvalidateRect(m_hWnd, &rect, FALSE);
}

int32_t CGridCtrl::GetColumnIndexById(int32_t id) const
{
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        if (m_columns[static_cast<size_t>(i)]->m_id == id)
            return i;
    return -1;
}

// Searches to the right of index, then from the first column up to and including index, so a
// single visible column finds itself. The wrapped flag is only ever set to true, also when noWrap
// stops the search, so the caller must clear it first.
int32_t CGridCtrl::GetNextVisibleColumn(int32_t index, bool* wrapped, bool noWrap) const
{
    for (int32_t i = index + 1; i < GetColumnCount(); ++i)
        if (m_columns[static_cast<size_t>(i)]->m_visible)
            return i;
    if (wrapped)
        *wrapped = true;
    if (noWrap)
        return -1;
    for (int32_t i = 0; i <= index && i < GetColumnCount(); ++i)
        if (m_columns[static_cast<size_t>(i)]->m_visible)
            return i;
    return -1;
}

// The position does not include m_scrollX; callers add it themselves. A hidden or missing column
// gives 0.
int32_t CGridCtrl::GetColumnLeft(int32_t index) const
{
    const GridColumn* column = GetColumnAt(index);
    if (!column || !column->m_visible)
        return 0;
    return column->m_x;
}

// Once the window exists the form's script is asked and may refuse the width. It sees the width as
// requested, while negative values are stored as 0. With redraw false the caller has to update the
// bars and repaint.
bool CGridCtrl::SetColumnWidth(int32_t index, int32_t width, bool redraw)
{
    GridColumn* column = GetColumnAt(index);
    if (!column)
        return false;
    if (GetSafeHwnd()) {
        bool allowed;
        {
            GridExpressionScope scope(this, false);
            allowed = FireEventArgs2(m_ownerForm, kEventColumnResizing, GetWindowObject(), m_objectName.GetText(),
                                     column->m_id, width);
        }
        // The script may have closed the form, so the grid is tested before the column or any
        // member is used again.
        if (!IsLiveObject(this) || !allowed)
            return false;
    }
    column->m_width = std::max(0, width);
    LayoutColumns();
    if (redraw) {
        m_refillPending = true;
        UpdateScrollBars();
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
    return true;
}

bool CGridCtrl::SetColumnVisible(int32_t index, bool visible, bool redraw)
{
    GridColumn* column = GetColumnAt(index);
    if (!column)
        return false;
    if (GetSafeHwnd()) {
        bool allowed;
        {
            GridExpressionScope scope(this, false);
            // The last argument says whether the column is being hidden, so it is the reverse of
            // visible: 1 to hide, 0 to show.
            allowed = FireEventArgs2(m_ownerForm, kGridEventHideColumn, GetWindowObject(), m_objectName.GetText(),
                                     column->m_id, visible ? 0 : 1);
        }
        if (!IsLiveObject(this) || !allowed)
            return false;
    }
    column->m_visible = visible ? 1 : 0;
    // The layout runs without a forced fit, so the other columns share out the room again only if
    // m_autoFitOnSize is set. The bars follow, as the content width has changed.
    RecalcColumnLayout(false, false);
    UpdateScrollBars();
    if (redraw && GetSafeHwnd()) {
        m_refillPending = true;
        Invalidate(FALSE);
    }
    return true;
}

// Scales the visible columns to fill the client width in their present proportions. The script is
// asked about each one, and a refused column keeps its width.
void CGridCtrl::FitColumnsToWidth()
{
    std::vector<GridColumn*> visible;
    for (auto& column : m_columns)
        if (column->m_visible)
            visible.push_back(column.get());
    if (visible.empty())
        return;
    if (GetSafeHwnd())
        ShowScrollBar(SB_HORZ, FALSE);
    // Proposals proportional to the current widths, sharing the data width.
    const int32_t room = m_clientWidth - m_leftMargin - m_fixedColumn->m_width;
    // The total is at least 1 so that columns which all have zero width do not cause a division by
    // zero.
    const int32_t total = std::max(1, GetContentWidth() - m_leftMargin - m_fixedColumn->m_width);
    for (GridColumn* column : visible) {
        // The product is formed in 64 bits, as a width times the room could overflow 32. Widths
        // 100 and 200 in a room of 600 become 200 and 400.
        const int32_t proposal = static_cast<int32_t>(static_cast<int64_t>(column->m_width) * room / total);
        bool allowed = true;
        if (GetSafeHwnd()) {
            GridExpressionScope scope(this, false);
            allowed = FireEventArgs2(m_ownerForm, kEventColumnResizing, GetWindowObject(), m_objectName.GetText(),
                                     column->m_id, proposal);
        }
        if (!IsLiveObject(this))
            return;
        if (allowed)
            column->m_width = std::max(0, proposal);
    }
    const int32_t n = static_cast<int32_t>(visible.size());
    const int32_t d = m_clientWidth - GetContentWidth();
    // Division drops fractions, so the leftover pixels go one each to the first columns. Three
    // equal columns in 400 get 133 each, which leaves 1 for the first. The remainder by n keeps k
    // below the number of columns, and n is not 0 because an empty list returned earlier.
    const int32_t k = (d > 0 ? d : -d) % n;
    for (int32_t i = 0; i < k; ++i)
        visible[static_cast<size_t>(i)]->m_width += d > 0 ? 1 : -1;
    LayoutColumns();
    m_refillPending = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
    UpdateScrollBars();
}

// Gives the free space on the right to the last visible column and never narrows it. A client
// width of 600 with content of 520 adds 80. Nothing happens when that column has index 0, and no
// resizing event is fired.
void CGridCtrl::ExpandLastColumn()
{
    int32_t last = -1;
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        if (m_columns[static_cast<size_t>(i)]->m_visible)
            last = i;
    if (last <= 0)
        return;
    if (GetSafeHwnd())
        ShowScrollBar(SB_HORZ, FALSE);
    const int32_t d = m_clientWidth - GetContentWidth();
    if (d > 0) {
        m_columns[static_cast<size_t>(last)]->m_width += d;
        LayoutColumns();
        m_refillPending = true;
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
    UpdateScrollBars();
}

void CGridCtrl::FitColumns(uint32_t extraPercent)
{
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        if (m_columns[static_cast<size_t>(i)]->m_visible)
            AutoFitColumn(i, extraPercent, false);
        // Liveness is tested after each column, before the loop reads m_columns again. Positions
        // and bars wait until all widths are known.
        if (!IsLiveObject(this))
            return;
    }
    LayoutColumns();
    UpdateScrollBars();
    m_refillPending = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// The columns receive only the mode; the line width is kept in the grid. Sizes do not change, so a
// repaint is enough.
void CGridCtrl::SetGridLines(int32_t mode, int32_t width)
{
    m_gridLinesMode = mode;
    m_gridLineWidth = width;
    m_fixedColumn->SetGridLines(mode);
    for (auto& column : m_columns)
        column->SetGridLines(mode);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CGridCtrl::SetFixedColumnWidth(int32_t width)
{
    m_fixedColumn->m_width = std::max(0, width);
    // The data columns start where the fixed column ends, so all of them have to be placed again.
    LayoutColumns();
    m_refillPending = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// ---- current cell ----

void CGridCtrl::NormalizeCellPosition(GridCellAddress* cell) const
{
    // An id that matches no column falls back to the first one, as for a cell that has not been
    // chosen yet.
    int32_t index = GetColumnIndexById(cell->columnId);
    if (index < 0)
        index = 0;
    // A hidden column gives way to the next visible one, wrapping round to the start if there is
    // none to the right.
    if (const GridColumn* column = GetColumnAt(index); column && !column->m_visible)
        index = GetNextVisibleColumn(index, nullptr, false);
    const GridColumn* column = GetColumnAt(index);
    if (column)
        cell->columnId = column->m_id;
    const int32_t displayed = GetDisplayedRowCount();
    if (cell->row >= displayed)
        cell->row = displayed - 1;
    // Slots below the last record are not valid, so the row steps back to the nearest filled one
    // and stops at 0 even if that is empty too.
    while (cell->row > 0 && !m_rows[static_cast<size_t>(cell->row)].valid)
        --cell->row;
    cell->row = std::max(0, cell->row);
    const int32_t subrows = column ? column->GetSubrowCount() : 1;
    // The new column may have fewer subrows than the old one: subrow 5 in a column with 2 becomes
    // 1.
    cell->subrow = std::clamp(cell->subrow, 0, std::max(0, subrows - 1));
}

// Asks the script, moves the cursor if told to, scrolls the cell into view and reports the change.
// It returns the previous cell also when the move is refused, so the result does not tell whether
// the cell changed; without a window all its indexes are -1.
GridCellAddress CGridCtrl::SetCurrentCell(const GridCellAddress& address, bool redraw, bool moveCursor)
{
    if (!GetSafeHwnd())
        return GridCellAddress{-1, -1, -1, false, false};
    const GridCellAddress previous = m_currentCell;
    if (address.header || address.fixed)
        return previous;
    {
        GridExpressionScope scope(this, false);
        const bool allowed = FireEventArgs3(m_ownerForm, kEventBeforeRowColChanged, GetWindowObject(),
                                            m_objectName.GetText(), address.columnId, address.row, address.subrow);
        if (!IsLiveObject(this))
            return previous;
        if (!allowed)
            return previous;
    }
    // The address names a slot on the screen, so the slots must match the current top row before
    // the row is looked up.
    if (m_refillPending)
        FillDisplayedRows(nullptr, -1);
    if (redraw) {
        // The row drawn as current is the cursor's, which the current cell
        // may not name yet (none chosen since the rows came).
        InvalidateRow(m_currentCell.row);
        if (m_cursor && m_cursor->GetRecordCount() > 0 && m_cursor->GetPosition() - m_topRow != m_currentCell.row)
            InvalidateRow(m_cursor->GetPosition() - m_topRow);
    }
    GridCellAddress cell = address;
    NormalizeCellPosition(&cell);
    m_currentCell = cell;
    if (moveCursor && m_cursor)
        if (const GridDisplayedRow* row = GetDisplayedRow(cell.row); row && row->valid)
            m_cursor->Go(row->position, true);
    const int32_t position = m_cursor ? m_cursor->GetPosition() : 0;
    EnsureCellVisible(position, cell.columnId, false);
    // EnsureCellVisible may have changed m_topRow, so the row is worked out again from the cursor:
    // position 57 with top row 50 gives row 7. With moveCursor false the current row therefore
    // follows the cursor, not the row in the address.
    m_currentCell.row = position - m_topRow;
    m_currentRow = m_currentCell.row;
    if (redraw) {
        InvalidateRow(m_currentCell.row);
        SafeUpdateWindow();
    }
    {
        GridExpressionScope scope(this, false);
        FireEventArgs3(m_ownerForm, kEventAfterRowColChanged, GetWindowObject(), m_objectName.GetText(),
                       m_currentCell.columnId, m_currentCell.row, m_currentCell.subrow);
    }
    return previous;
}

// The kinds are 0 first, 1 last, 2 down, 3 up, 4 page down and 5 page up. True means that *cell
// holds the new place. The cursor is moved here, but m_currentCell is left to the caller.
bool CGridCtrl::MoveCurrentRow(GridCellAddress* cell, int32_t kind, bool rowOnly)
{
    if (GetDisplayedRowCount() == 0 || !m_cursor)
        return false;
    const GridColumn* column = FindColumn(cell->columnId);
    const int32_t subrows = column ? column->GetSubrowCount() : 1;
    if (!rowOnly && kind == 2) {
        // Down and up first go through the subrows of the same record. Only past the last or first
        // subrow does the cursor move, and the cell then enters the next record at its near side.
        if (cell->subrow + 1 < subrows) {
            ++cell->subrow;
            return true;
        }
        cell->subrow = 0;
    } else if (!rowOnly && kind == 3) {
        if (cell->subrow > 0) {
            --cell->subrow;
            return true;
        }
        cell->subrow = subrows - 1;
    }
    InvalidateRow(cell->row);
    const int32_t count = m_cursor->GetRecordCount();
    const int32_t displayed = GetDisplayedRowCount();
    // The first two steps are as long as the whole record count, so the clamp below turns them
    // into the first and last record from any position.
    const int32_t steps[6] = {-count, count, 1, -1, displayed, -displayed};
    const int32_t step = kind >= 0 && kind < 6 ? steps[kind] : 0;
    const int32_t position = m_cursor->GetPosition();
    // Going down from the last record appends a row if that is allowed. The result is still false,
    // because AppendRow sets the current cell itself.
    if (kind == 2 && (count == 0 || position >= count - 1)) {
        if (m_allowAppend)
            AppendRow(true);
        return false;
    }
    const int32_t target = std::clamp(position + step, 0, std::max(0, count - 1));
    m_cursor->Go(target, true);
    // The top moves by the same step, so a page move keeps the row's place on the screen: top 20,
    // position 25 and 11 displayed rows give top 31 and position 36, both times row 5.
    if (target < m_topRow || target >= m_topRow + m_fullRows)
        ScrollToRow(m_topRow + step, target, true, false);
    cell->row = target - m_topRow;
    return true;
}

// The kinds are 0 first, 1 last, 2 left and 3 right, counting visible columns only. Left from the
// first goes to the last column one record up, and right from the last goes to the first column
// one record down.
bool CGridCtrl::MoveCurrentColumn(GridCellAddress* cell, int32_t kind)
{
    const int32_t index = GetColumnIndexById(cell->columnId);
    if (index < 0)
        return false;
    int32_t target = -1;
    const int32_t n = GetColumnCount();
    auto visibleAt = [&](int32_t i) { return m_columns[static_cast<size_t>(i)]->m_visible != 0; };
    if (kind == 0) {
        for (int32_t i = 0; i <= index && target < 0; ++i)
            if (visibleAt(i))
                target = i;
    } else if (kind == 1) {
        for (int32_t i = n - 1; i >= index && target < 0; --i)
            if (visibleAt(i))
                target = i;
    } else if (kind == 2) {
        for (int32_t i = index - 1; i >= 0 && target < 0; --i)
            if (visibleAt(i))
                target = i;
        if (target < 0) {
            for (int32_t i = n - 1; i >= 0 && target < 0; --i)
                if (visibleAt(i))
                    target = i;
            // With rowOnly set the move goes by whole records and does not stop at subrows. Its
            // result is not used, so at the first record the cell still wraps to the last column.
            MoveCurrentRow(cell, 3, true);
        }
    } else if (kind == 3) {
        for (int32_t i = index + 1; i < n && target < 0; ++i)
            if (visibleAt(i))
                target = i;
        if (target < 0) {
            for (int32_t i = 0; i < n && target < 0; ++i)
                if (visibleAt(i))
                    target = i;
            MoveCurrentRow(cell, 2, true);
        }
    }
    if (target < 0)
        return false;
    const GridColumn* column = m_columns[static_cast<size_t>(target)].get();
    cell->columnId = column->m_id;
    cell->header = false;
    cell->fixed = false;
    // The target column may have fewer subrows, in which case the cell starts at its first one.
    if (cell->subrow >= column->GetSubrowCount())
        cell->subrow = 0;
    return true;
}

// The script can refuse the new row, but only once the window exists. False means refused, no
// cursor, a failed append or a grid that is gone. With refresh false the cursor's place and the
// display are left to the caller.
bool CGridCtrl::AppendRow(bool refresh)
{
    if (GetSafeHwnd()) {
        GridExpressionScope scope(this, false);
        const bool allowed = FireEvent(m_ownerForm, kGridEventAppend, GetWindowObject(), m_objectName.GetText());
        if (!IsLiveObject(this) || !allowed)
            return false;
    }
    if (!m_cursor || !m_cursor->AppendBlank())
        return false;
    if (refresh) {
        m_cursor->Go(m_cursor->GetRecordCount() - 1, true);
        EnsureCellVisible(-1, -1, false);
        m_refillPending = true;
        // The slots are filled with the new row before the current cell is set, because
        // NormalizeCellPosition steps back over slots that hold no record.
        FillDisplayedRows(nullptr, -1);
        GridCellAddress cell = m_currentCell;
        cell.row = m_cursor->GetPosition() - m_topRow;
        // The cursor already stands on the new record, so it is not moved again. The row and
        // column events still fire.
        SetCurrentCell(cell, false, false);
        UpdateScrollBars();
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
    return true;
}

// ---- hit tests ----

GridCellAddress CGridCtrl::HitTest(int32_t x, int32_t y) const
{
    GridCellAddress cell{-1, -1, -1, false, false};
    const GridColumn* column = nullptr;
    // The x here has the horizontal scroll taken out by the caller, while y is a plain window
    // coordinate.
    if (x < GetDataLeft()) {
        column = m_fixedColumn.get();
        cell.fixed = true;
    } else {
        int32_t sum = GetDataLeft();
        for (const auto& c : m_columns) {
            if (!c->m_visible)
                continue;
            sum += c->m_width;
            // A column owns its left edge but not its right: with data starting at 30 and widths
            // of 100 and 50, x 129 is in the first column and x 130 in the second. Beyond the last
            // column nothing is found and the cell stays invalid.
            if (sum > x) {
                column = c.get();
                break;
            }
        }
    }
    if (!column)
        return cell;
    cell.columnId = column->m_id;
    bool header = false;
    int32_t row = -1, subrow = -1;
    // If y meets neither a header nor a row, the cell keeps its column id but has row and subrow
    // -1.
    if (column->HitTest(y - m_topMargin, &header, &row, &subrow)) {
        cell.header = header;
        cell.row = row;
        cell.subrow = subrow;
    }
    return cell;
}

// Returns the index, not the id, of the column whose right edge is near the point, or -1. Only the
// header band counts, and not the part over the fixed column.
int32_t CGridCtrl::HitColumnBorder(POINT point) const
{
    constexpr int32_t kTolerance = 3;
    if (point.y < m_topMargin || point.y >= m_topMargin + m_headerHeight || point.x < GetDataLeft())
        return -1;
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        const GridColumn* column = m_columns[static_cast<size_t>(i)].get();
        if (!column->m_visible)
            continue;
        // The point is in window coordinates, so the scroll offset is added to the edge. An edge
        // at 200 is hit from 198 to 202, and where two edges lie that close the column with the
        // lower index wins.
        const int32_t right = column->m_x + m_scrollX + column->m_width;
        if (std::abs(point.x - right) < kTolerance)
            return i;
    }
    return -1;
}
