// The grid's keys and mouse: moves of the current cell, marks by Ctrl+Space
// and by clicks in the fixed column, selection of rows and columns with
// Ctrl and Shift, sorting from header clicks, resizing by border drags and
// moving a column by dragging its header inside the grid.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/cursor/datacursor.h"
#include "core/text/textutil.h"
#include "forms/events.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridctrl.h"
#include "platform/window/winuser.h"

namespace {

// A press that moved the pointer further than this starts a drag.
constexpr int32_t kDragThreshold = 1;
// The smallest widths a border drag leaves.
constexpr int32_t kMinColumnWidth = 6;
constexpr int32_t kMinRowHeight = 5;

bool KeyHeld(int vk)
{
    // The high bit tells that the key is down; the low bit, which tells a toggled state, is masked
    // out.
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

LRESULT CGridCtrl::OnKeyDown(WPARAM key, LPARAM lParam)
{
    // The moves below change this copy. The grid's own current cell changes only through
    // SetCurrentCell at the end, when a move succeeded.
    GridCellAddress cell = m_currentCell;
    // Without a current column the moves start from the first one; with no columns at all the id
    // stays negative.
    if (cell.columnId < 0 && !m_columns.empty())
        cell.columnId = m_columns.front()->m_id;
    const bool ctrl = KeyHeld(VK_CONTROL);
    // Ctrl+Left and Ctrl+Right on a row with a row state toggle it.
    if ((key == VK_LEFT || key == VK_RIGHT) && ctrl && cell.row >= 0 && GetDisplayedRowState(cell.row) != 0) {
        ToggleRowState(cell);
        return 0;
    }
    // A Ctrl chord is either a command, which returns at once, a movement key, which leaves this
    // switch for the one below, or is swallowed by the default case. Ctrl+F2 therefore does not
    // start editing.
    if (ctrl) {
        switch (key) {
        case VK_SPACE:
            if (m_marking)
                SetRowMark(true, -1, -1);
            return 0;
        case 'A': SelectAll(); return 0;
        case 'C':
        case VK_INSERT: CopyToClipboard(); return 0;
        case 'X': CutCommand(); return 0;
        case 'P': PrintCommand(false); return 0;
        case 'V': PasteCommand(); return 0;
        case 'N':
            if (m_allowAppend)
                AppendRow(true);
            return 0;
        case 'O':
            MarkAll(0);
            // Marking may run script that closes the grid, so it is checked before the repaint.
            if (IsLiveObject(this))
                Invalidate(FALSE);
            return 0;
        case VK_ADD:
            FitColumns(5);
            Invalidate(FALSE);
            return 0;
        case VK_HOME:
        case VK_END:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_RIGHT: break;
        default: return 0;
        }
    }
    if (key == VK_INSERT && KeyHeld(VK_SHIFT)) {
        PasteCommand();
        // After a paste the key still goes on to the switch and from there to the base class,
        // which needs a live object.
        if (!IsLiveObject(this))
            return 0;
    }
    bool moved = false;
    switch (key) {
    case VK_DELETE: DeleteOrClear(); return 0;
    case VK_F2: BeginEdit(m_currentCell, 1); return 0;
    case VK_F7: ActivateCell(m_currentCell); return 0;
    case VK_SPACE:
        // With this flag set Space goes to the base class and does not act as Enter.
        if (m_allowMarkBySpace)
            return CGWnd::OnKeyDown(key, lParam);
        [[fallthrough]];
    case VK_RETURN:
        // A read-only grid activates the row and toggles its mark; an
        // editable one waits for the character that starts editing.
        if (m_readOnly) {
            NotifyActivate();
            if (IsLiveObject(this) && m_marking)
                SetRowMark(true, -1, -1);
        }
        return 0;
    // Tab uses the same move codes as the arrows: 3 as Right, and with Shift 2 as Left.
    case VK_TAB: moved = MoveCurrentColumn(&cell, KeyHeld(VK_SHIFT) ? 2 : 3); break;
    case VK_DOWN: moved = MoveCurrentRow(&cell, 2, true); break;
    case VK_UP: moved = MoveCurrentRow(&cell, 3, true); break;
    case VK_NEXT: moved = MoveCurrentRow(&cell, 4, true); break;
    case VK_PRIOR: moved = MoveCurrentRow(&cell, 5, true); break;
    // Ctrl turns Home and End from the ends of the row to the ends of the data: code 0 is the
    // first and 1 the last in both directions.
    case VK_HOME: moved = ctrl ? MoveCurrentRow(&cell, 0, true) : MoveCurrentColumn(&cell, 0); break;
    case VK_END: moved = ctrl ? MoveCurrentRow(&cell, 1, true) : MoveCurrentColumn(&cell, 1); break;
    case VK_LEFT: moved = MoveCurrentColumn(&cell, 2); break;
    case VK_RIGHT: moved = MoveCurrentColumn(&cell, 3); break;
    default: return CGWnd::OnKeyDown(key, lParam);
    }
    if (moved && IsLiveObject(this)) {
        // While a mouse mode is active the selection is left alone, so a key pressed during a drag
        // does not drop it.
        if (m_mouseMode == 0)
            ClearSelection();
        m_refillPending = true;
        // The displayed rows are refilled before the cell is set, so that SetCurrentCell works
        // with the rows as they stand after the move.
        FillDisplayedRows(nullptr, -1);
        SetCurrentCell(cell, true, false);
        if (IsLiveObject(this))
            Invalidate(FALSE);
    }
    return 0;
}

// The press mostly decides a mode: OnMouseMove carries it on and OnLButtonUp completes it.
// Selection, sorting resets and the move of the current cell happen at once. Each call that may
// run script is followed by a check that the grid still exists.
void CGridCtrl::OnLButtonDown(UINT flags, int x, int y)
{
    CGWnd::OnLButtonDown(flags, x, y);
    if (!IsLiveObject(this) || !GetSafeHwnd())
        return;
    HideToolTip();
    if (GetFocus() != m_hWnd)
        SetFocus();
    // Taking the focus makes another window lose it, and handlers of that change may close the
    // grid.
    if (!IsLiveObject(this))
        return;
    m_movingColumn = -1;
    m_movingRow = -1;
    m_dropPosition = -1;
    m_buttonPressed = true;
    // x is kept in content coordinates and y in client ones; OnMouseMove must compare with the
    // same pair.
    m_pressPoint = POINT{ContentX(x), y};
    // The cells' parts are told by the displayed rows: bring them up to
    // date when a change has not been painted yet.
    if (m_refillPending) {
        FillDisplayedRows(nullptr, -1);
        if (!IsLiveObject(this))
            return;
    }
    const GridCellAddress cell = HitTest(ContentX(x), y);
    const bool ctrl = (flags & MK_CONTROL) != 0;
    const bool shift = (flags & MK_SHIFT) != 0;
    // Counted before the selection is cleared, so that a click which only drops a selection still
    // causes a repaint: 3 selected lines before and 0 after set changed.
    const int32_t selectedBefore = m_selectedRows.GetCount() + m_selectedColumns.GetCount();
    if (!ctrl && !shift)
        ClearSelection();
    bool changed = selectedBefore != m_selectedRows.GetCount() + m_selectedColumns.GetCount();
    m_mouseMode = 0;
    const POINT point{x, y};
    const bool dataCell = cell.IsValid() && !cell.header && !cell.fixed;
    const int32_t part = dataCell ? HitCellPart(cell, POINT{ContentX(x), y}) : 0;
    // Editing takes a press on the cell that is already current. The first press on another cell
    // only makes it current, in the last branch. The editor itself opens on release, so that the
    // press can still become a drag.
    if (dataCell && cell == m_currentCell && !ctrl && !shift && part == 1 && IsCellEditable(cell)) {
        m_mouseMode = m_selectionOpen ? 0 : kGridMouseEditPress;
    } else if (dataCell && !ctrl && !shift && (part == 2 || part == 3) && IsCellEditable(cell)) {
        // A cell's button: the select button chooses, the clear button
        // clears, when released.
        SetCurrentCell(cell, true, true);
        if (!IsLiveObject(this))
            return;
        // When a selection was opened by making the cell current, the mode stays 0 and the release
        // does not act on the button as well.
        m_mouseMode = m_selectionOpen ? 0 : part == 2 ? kGridMouseFirstButton : kGridMouseSecondButton;
    } else if (StartBorderDrag(point)) {
        // Resizing starts below, with the capture.
    } else if (cell.IsValid() && !cell.header && (cell.fixed || (m_listMode && (ctrl || shift)))) {
        // The call stands left of ||, because with changed already true it would otherwise be
        // skipped.
        changed = PressFixedCell(cell, ctrl, shift, y) || changed;
    } else if (cell.IsValid() && cell.header && cell.fixed) {
        // In the corner cell a plain press drops the sorting, Ctrl selects the rows, and Shift
        // selects everything if selection is allowed.
        if (!ctrl && !shift) {
            ClearSorting();
        } else if (ctrl) {
            SelectAllLines();
            changed = true;
        } else if (m_allowSelection) {
            SelectAll();
            changed = true;
        }
    } else if (cell.IsValid() && cell.header) {
        changed = PressHeaderCell(cell, ctrl, shift, ContentX(x)) || changed;
    } else if (cell.IsValid()) {
        SetCurrentCell(cell, true, true);
    }
    if (!IsLiveObject(this))
        return;
    ::SetCapture(m_hWnd);
    // The border modes only say that the pointer is on a border. The exact border is looked up now
    // and the mode becomes a resize; when no column border is found, both the mode and the capture
    // are given up.
    if (m_mouseMode == kGridMouseColumnBorder) {
        m_dragBorder = HitColumnBorder(point);
        if (m_dragBorder < 0) {
            m_mouseMode = 0;
            ReleaseCapture();
            return;
        }
        m_mouseMode = kGridMouseResizeColumn;
    } else if (m_mouseMode == kGridMouseRowBorder) {
        m_dragBorder = HitRowBorder(point);
        m_mouseMode = kGridMouseResizeRow;
    }
    // OnLButtonUp acts on the pressed cell, not on the one under the pointer at release.
    m_pressCell = cell;
    if (changed)
        Invalidate(FALSE);
}

// Handles a press that selects or marks whole rows. The result tells the caller to repaint; it is
// false when the row is not valid, the press ended early or the grid was closed.
bool CGridCtrl::PressFixedCell(const GridCellAddress& cell, bool ctrl, bool shift, int32_t y)
{
    const GridDisplayedRow* displayed = GetDisplayedRow(cell.row);
    if (!displayed || !displayed->valid)
        return false;
    if (cell.fixed && !ToggleRowStateIfAny(cell))
        return false;
    if (!IsLiveObject(this))
        return false;
    // The row becomes current in the column that is current.
    GridCellAddress target = cell;
    // A cell of the fixed column cannot become the current one, so the row is combined with the
    // current column, or with the first when there is none.
    if (target.fixed) {
        target.fixed = false;
        target.columnId = m_currentCell.columnId >= 0 ? m_currentCell.columnId : GetColumnId(0);
        target.subrow = 0;
    }
    SetCurrentCell(target, true, true);
    if (!IsLiveObject(this))
        return false;
    // The row is looked up again, because setting the current cell may have refilled the displayed
    // rows and the old pointer would be stale.
    displayed = GetDisplayedRow(cell.row);
    if (!displayed || !displayed->valid)
        return false;
    const int32_t position = displayed->position;
    if (shift && m_rowAnchor >= 0) {
        // The range takes over the anchor's mark. With a marked anchor at 7 and a press at 3,
        // positions 3 to 7 all end up marked; rows that already agree are skipped. The anchor is
        // read before the loop so that all rows follow the same value.
        const bool markLikeAnchor = IsPositionMarked(m_rowAnchor);
        const int32_t from = std::min(m_rowAnchor, position);
        const int32_t to = std::max(m_rowAnchor, position);
        for (int32_t p = from; p <= to; ++p) {
            if (m_allowSelection)
                SelectLine(p);
            if (cell.fixed && m_marking && IsPositionMarked(p) != markLikeAnchor) {
                SetRowMark(false, p, markLikeAnchor ? 1 : 0);
                if (!IsLiveObject(this))
                    return false;
            }
        }
    } else {
        // When the press may become a row move, the mark waits for the
        // release, so that a drag leaves it alone.
        const bool moveMayFollow = m_allowDragRows && cell.fixed && !ctrl;
        // A plain press arrives with the selection already cleared and so selects the row; with
        // Ctrl the other rows stay and this one is toggled.
        if (m_allowSelection)
            SetRowSelected(cell.row, !IsLineSelected(position));
        if (IsLiveObject(this) && cell.fixed && m_marking && !moveMayFollow)
            SetMarkAtDisplayedRow(cell.row, false, -1);
        if (!IsLiveObject(this))
            return false;
        // A Shift press with an anchor does not get here, so several in a row all extend from the
        // same starting row.
        m_rowAnchor = position;
        // A plain press in the fixed column may become a row move.
        if (moveMayFollow) {
            m_mouseMode = kGridMouseMovePress;
            // The record position is stored, not the displayed row, so it stays right if the grid
            // scrolls.
            m_movingRow = position;
            m_dragOffset = y - GetRowTop(cell.row);
        }
    }
    return true;
}

// Ctrl with Shift adds a sort column, Ctrl toggles the column, Shift extends from the anchor, and
// a plain press may become a move or, on release, a sort. The result is true only when the column
// selection changed.
bool CGridCtrl::PressHeaderCell(const GridCellAddress& cell, bool ctrl, bool shift, int32_t x)
{
    const int32_t index = GetColumnIndexById(cell.columnId);
    if (index < 0)
        return false;
    bool changed = false;
    if (ctrl && shift) {
        int32_t subrow = 0;
        int32_t headerRow = 0;
        if (GetHeaderSortTarget(cell.subrow, cell.columnId, &subrow, &headerRow))
            AddSortColumn(subrow, headerRow, cell.columnId);
    } else if (ctrl) {
        changed = SelectColumn(cell.columnId, true, !IsColumnSelected(cell.columnId));
    } else if (shift) {
        if (m_columnAnchor >= 0 && m_columnAnchor < GetColumnCount()) {
            // The anchor's state is read once and given to the whole range: with column 2 selected
            // as the anchor, Shift on column 5 selects 2 to 5.
            const bool select = IsColumnSelected(GetColumnId(m_columnAnchor));
            for (int32_t i = std::min(m_columnAnchor, index); i <= std::max(m_columnAnchor, index); ++i)
                changed = SelectColumn(GetColumnId(i), false, select) || changed;
        }
    } else if (m_allowDragAndDrop) {
        m_mouseMode = kGridMouseMovePress;
        m_movingColumn = cell.columnId;
        m_dragOffset = x - GetColumnLeft(index);
    }
    // Unlike the row anchor, this one moves with every header press, so a second Shift press
    // extends from the column pressed last.
    if (IsLiveObject(this))
        m_columnAnchor = index;
    return changed;
}

void CGridCtrl::OnMouseMove(UINT flags, int x, int y)
{
    CGWnd::OnMouseMove(flags, x, y);
    if (!IsLiveObject(this) || !GetSafeHwnd())
        return;
    const int32_t cx = ContentX(x);
    if (m_buttonPressed && m_mouseMode != 0) {
        switch (m_mouseMode) {
        case kGridMouseResizeRow:
            // The height is the pointer's distance from the top of the data, but at least
            // kMinRowHeight: with the top at 40, y = 42 gives 5.
            SetRowHeight(std::max(kMinRowHeight, y - GetDataTop()));
            m_refillPending = true;
            Invalidate(FALSE);
            break;
        case kGridMouseResizeColumn:
            if (m_dragBorder >= 0 && m_dragBorder < GetColumnCount()) {
                // Adding m_scrollX turns the column's left edge into client coordinates, the ones
                // x is given in. An edge at 100 scrolled by -30 lies at 70, so x = 150 gives a
                // width of 80.
                const int32_t width = std::max(kMinColumnWidth, x - (GetColumnLeft(m_dragBorder) + m_scrollX));
                if (SetColumnWidth(m_dragBorder, width, false) && IsLiveObject(this))
                    Invalidate(FALSE);
            }
            break;
        case kGridMouseEditPress:
        case kGridMouseMovePress:
            // A shift of one pixel still counts as a click; two pixels in either direction start
            // the drag.
            if (std::abs(cx - m_pressPoint.x) > kDragThreshold || std::abs(y - m_pressPoint.y) > kDragThreshold) {
                m_mouseMode = kGridMouseMovePress;
                // The drag loop runs to the drop; a script may close the grid.
                StartDrag();
                return;
            }
            break;
        default: break;
        }
        return;
    }
    // A held button without a mode neither looks for borders nor shows tips.
    if (m_buttonPressed)
        return;
    // With no button down this only follows borders. Once the pointer leaves one, the mode it set
    // is cleared and the arrow comes back.
    if (!StartBorderDrag(POINT{x, y}) && m_mouseMode != 0) {
        m_mouseMode = 0;
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    }
    if (m_mouseMode != 0) {
        HideToolTip();
        return;
    }
    FollowToolTip(x, y);
}

void CGridCtrl::FollowToolTip(int32_t x, int32_t y)
{
    POINT screen{};
    GetCursorPos(&screen);
    // The tip stays up while the pointer is within 10 pixels of where it appeared, so small
    // movements do not make it flicker.
    if (m_toolTipState == 1 && (std::abs(screen.x - m_tipShownAt.x) > 10 || std::abs(screen.y - m_tipShownAt.y) > 10))
        HideToolTip();
    if (m_toolTipsEnabled && m_toolTipState != 1) {
        // While no tip is up this point follows the pointer, so the distance above counts from the
        // place where the tip appeared.
        m_tipShownAt = screen;
        const GridCellAddress cell = HitTest(ContentX(x), y);
        const CGridCell* under = cell.IsValid() ? GetCell(cell) : nullptr;
        const char* tip = under ? under->m_style.GetToolTip() : nullptr;
        if (tip && !IsBlankText(tip))
            ShowToolTipAt(-1, -1, tip, 0);
    }
    // The flag keeps the many mouse moves from restarting the timer, which would put off its tick
    // each time.
    if (IsWindowEnabled(m_hWnd) && !m_hoverTimer)
        m_hoverTimer = ::SetTimer(m_hWnd, kGridHoverTimer, 50, nullptr) != 0;
}

// A window gets no mouse moves once the pointer has left it, so this tick finds that out by
// polling. It then hides the tip and stops its own timer, which FollowToolTip starts again on the
// next move.
void CGridCtrl::OnHoverTick()
{
    // During a press the grid holds the capture and gets the moves outside its area too, so the
    // timer just goes on.
    if (GetCapture() == m_hWnd)
        return;
    POINT screen{};
    GetCursorPos(&screen);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ScreenToClient(m_hWnd, &screen);
    // The right and bottom edges of a client rectangle lie outside it, hence the strict
    // comparisons.
    if (screen.x >= client.left && screen.x < client.right && screen.y >= client.top && screen.y < client.bottom)
        return;
    HideToolTip();
    ::KillTimer(m_hWnd, kGridHoverTimer);
    m_hoverTimer = false;
}

void CGridCtrl::OnLButtonUp(UINT flags, int x, int y)
{
    CGWnd::OnLButtonUp(flags, x, y);
    if (!IsLiveObject(this) || !GetSafeHwnd())
        return;
    m_buttonPressed = false;
    ClipCursor(nullptr);
    bool allowed;
    {
        // The click event comes before the action, so that a script can refuse what the press
        // prepared.
        GridExpressionScope scope(this, false);
        allowed = FireEvent(m_ownerForm, kEventClick, GetWindowObject(), m_objectName.GetText());
    }
    if (!IsLiveObject(this))
        return;
    // A refused click drops the mode and any column or row about to move, so neither sorting nor
    // editing follows.
    if (!allowed) {
        ReleaseCapture();
        m_mouseMode = 0;
        m_movingColumn = -1;
        m_movingRow = -1;
        return;
    }
    // The mode is copied and cleared before the capture goes: ReleaseCapture sends a message at
    // once, and the actions below may run script, and neither should meet a mode still in
    // progress.
    const int32_t mode = m_mouseMode;
    m_mouseMode = 0;
    ReleaseCapture();
    const GridCellAddress press = m_pressCell;
    switch (mode) {
    case kGridMouseResizeRow:
        RecalcColumnLayout(true, false);
        UpdateScrollBars();
        break;
    case kGridMouseResizeColumn:
        UpdateScrollBars();
        Invalidate(FALSE);
        break;
    case kGridMouseEditPress:
        if (IsSelectButtonCell(m_currentCell))
            ActivateCell(m_currentCell);
        else
            BeginEdit(m_currentCell, 1);
        break;
    case kGridMouseFirstButton:
        ActivateCell(m_currentCell);
        if (IsLiveObject(this))
            Invalidate(FALSE);
        break;
    case kGridMouseSecondButton: ClearSelectionValues(); break;
    case kGridMouseMovePress: {
        // A release without a move: the pressed fixed row's mark, or the
        // header's sort target.
        if (press.fixed && !press.header) {
            // This is the mark that PressFixedCell left to the release when a row move was
            // possible.
            if (m_marking)
                SetMarkAtDisplayedRow(press.row, false, -1);
            break;
        }
        int32_t subrow = 0;
        int32_t headerRow = 0;
        // The order of the conditions matters: the sort runs only for a header with a sort target,
        // and the grid and its cursor are checked after it, as sorting may close the grid.
        if (press.header && GetHeaderSortTarget(press.subrow, press.columnId, &subrow, &headerRow) &&
            SortByColumn(subrow, headerRow, press.columnId) && IsLiveObject(this) && m_cursor) {
            EnsureCellVisible(m_cursor->GetPosition(), -1, false);
            // The focus frame goes with the current row to its new place.
            SyncCurrentCellToCursor();
            SafeUpdateWindow();
        }
        break;
    }
    default: break;
    }
    if (!IsLiveObject(this))
        return;
    m_movingColumn = -1;
    m_movingRow = -1;
    m_dragBorder = -1;
    if (press.IsValid())
        PostCommandToOwner(0, -1);
}

void CGridCtrl::OnLButtonDblClk(UINT flags, int x, int y)
{
    if (GetSafeHwnd()) {
        const POINT point{x, y};
        // Where column resizing is not allowed no border is looked for, and the double click
        // counts for the cell.
        const int32_t border = m_allowColumnResize ? HitColumnBorder(point) : -1;
        if (border >= 0) {
            // A double click on a border fits the column to its contents.
            AutoFitColumn(border, 0, true);
            Invalidate(FALSE);
        } else if (m_mouseMode == 0) {
            const GridCellAddress cell = HitTest(ContentX(x), y);
            if (cell.IsValid() && !cell.header && !cell.fixed) {
                // Activation comes first and may open or close other windows, so the grid is
                // checked before anything else is done with the cell.
                NotifyActivate();
                if (!IsLiveObject(this))
                    return;
                if (!m_readOnly) {
                    if (HitCellPart(cell, POINT{ContentX(x), y}) == 1) {
                        SetCurrentCell(cell, true, true);
                        // Windows sends a double click in place of the second press, so
                        // OnLButtonDown does not run for it. Setting the mode makes the following
                        // release open the editor.
                        if (IsLiveObject(this))
                            m_mouseMode = kGridMouseEditPress;
                    }
                } else if (m_marking) {
                    // In a read-only grid a double click toggles the mark after activating, just
                    // as Enter does in OnKeyDown.
                    SetRowMark(true, -1, -1);
                }
                if (!IsLiveObject(this))
                    return;
            }
        }
    }
    CGWnd::OnLButtonDblClk(flags, x, y);
}

void CGridCtrl::OnChar(WPARAM wParam, LPARAM lParam)
{
    // Typing starts the in-place editor with the typed character; Ctrl,
    // Esc, a mouse mode and a Tab the grid moves by start nothing, nor does
    // a control character of a Ctrl chord (Ctrl+P gives 16), which may come
    // after Ctrl is up and which the editor would hand back.
    const bool tab = wParam == '\t' && m_handleTab;
    // Tab and Backspace are excepted and can still start the editor; Enter, code 13, falls under
    // the control characters and cannot.
    const bool control = wParam < 0x20 && wParam != '\t' && wParam != '\b';
    if (!KeyHeld(VK_CONTROL) && m_mouseMode == 0 && wParam != 27 && !tab && !control) {
        BeginEdit(m_currentCell, static_cast<int32_t>(wParam & 0xFF));
        return;
    }
    CGWnd::OnChar(wParam, lParam);
}

bool CGridCtrl::MoveColumn(int32_t columnId, int32_t position)
{
    const int32_t from = GetColumnIndexById(columnId);
    if (from < 0 || position < 0 || position >= GetColumnCount())
        return false;
    // A column already in place is a success without a layout pass or an event.
    if (from == position)
        return true;
    // The pointer is moved out before its slot is erased, so the column survives and keeps its
    // address. The position is the index after the move: A, B, C, D with A moved to 2 becomes B,
    // C, A, D.
    std::unique_ptr<GridColumn> column = std::move(m_columns[static_cast<size_t>(from)]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + position, std::move(column));
    RecalcColumnLayout(false, false);
    m_refillPending = true;
    if (GetSafeHwnd())
        Invalidate(FALSE);
    // The scripts hear which column changed its place.
    GridExpressionScope scope(this, false);
    FireEventArg1(m_ownerForm, kEventColumnMoved, GetWindowObject(), m_objectName.GetText(), columnId);
    // The event's script may close the grid, so false can also mean that the caller must not touch
    // it any more.
    return IsLiveObject(this);
}

bool CGridCtrl::MoveColumnToPoint(int32_t columnId, int32_t x)
{
    if (columnId < 0)
        return false;
    // The drop lands on the column under the point.
    const int32_t target = ColumnIndexAtX(x);
    // A point outside the columns gives a negative index, and the column then stays where it was.
    return target >= 0 && MoveColumn(columnId, target);
}
