// Drag and drop in and out of the grid: a header or fixed-column press
// that moves becomes a column or row move dragged through the drag loop, a
// press on cells drags their text and HTML out, and the grid as a drop
// target places moved columns and rows, with the scripts' BEGINDRAG,
// DRAGOVER and DRAGDROP events able to stop each step.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/dragdrop.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/framework/formslink.h"
#include "ui/framework/oledataobject.h"
#include "ui/framework/oledatasource.h"

namespace {

// A block of global memory holding the bytes, or null.
HGLOBAL DragBlock(const void* bytes, size_t size)
{
    // A moveable block comes back as a handle, so it has to be locked to get an address and
    // unlocked before it is handed over. When locking fails the block is freed here, because the
    // caller sees only null.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* to = GlobalLock(block);
    if (!to) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(to, bytes, size);
    GlobalUnlock(block);
    return block;
}

// Only Ctrl counts: with it held the effect is a copy, otherwise a move. OnDragEnter and
// OnDragOver both report this once the target has been accepted.
DWORD EffectOfKeys(DWORD keyState)
{
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

}  // namespace

// Zero is a real row position, so -1 is the idle value in both fields. The column field holds a
// column id, while the row field holds a position among the records.
bool CGridCtrl::IsMoveDragged() const
{
    return m_movingColumn >= 0 || m_movingRow >= 0;
}

// Null means there was nothing to offer, and StartDrag then begins no drag. Otherwise the caller
// holds a reference to the source and has to release it.
COleDataSource* CGridCtrl::MakeCellDataSource()
{
    std::string text, html;
    if (!BuildClipboardFlavours(&text, &html))
        return nullptr;
    auto* source = new COleDataSource(this);
    // The text goes out as UTF-16 with its terminator counted in the size: three characters take
    // (3 + 1) * 2 = 8 bytes.
    const std::u16string wide = Utf8ToUtf16(text);
    // A flavour that finds no memory is left out.
    if (HGLOBAL block = DragBlock(wide.c_str(), (wide.size() + 1) * sizeof(char16_t)))
        source->CacheGlobalData(CF_UNICODETEXT, block);
    // The HTML format has no fixed number and is registered by name; zero means the registration
    // failed, and the flavour is then skipped. Its bytes are copied unconverted, with the
    // terminator.
    if (const UINT format = RegisterClipboardFormatA("HTML Format"))
        if (HGLOBAL block = DragBlock(html.c_str(), html.size() + 1))
            source->CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
    return source;
}

// Returns all drag members to idle. OnDrop copies the column, row or cell it still needs into
// locals before calling this.
void CGridCtrl::ClearDragState()
{
    m_movingColumn = -1;
    m_movingRow = -1;
    m_dropPosition = -1;
    m_dropCell = GridCellAddress{};
}

// Runs a whole drag from the script's permission to the end of the drag loop. It returns 0 when
// there is nothing to drag, -1 when the script refuses or the grid is gone after the event, and
// otherwise the effect of the drop.
int32_t CGridCtrl::StartDrag()
{
    const bool move = IsMoveDragged();
    COleDataSource* source = nullptr;
    // A moved column or row is described by the grid's own members, so its source carries no data.
    // UpdateDropTarget and OnDrop read those members instead of the data object.
    if (move)
        source = new COleDataSource(this);
    else if (m_allowDragAndDrop || m_allowDragRows)
        source = MakeCellDataSource();
    if (!source) {
        ClearDragState();
        return 0;
    }
    // The event record takes the pointer in client coordinates, while GetCursorPos gives screen
    // ones.
    POINT pointer{};
    GetCursorPos(&pointer);
    ScreenToClient(m_hWnd, &pointer);
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        DragEventRecord record;
        record.event = kEventBeginDrag;
        record.sender = GetWindowObject();
        record.senderName = m_objectName.GetText();
        record.sourceData = source;
        record.x = pointer.x;
        record.y = pointer.y;
        allowed = FireBeginDragEvent(m_ownerForm, record);
    }
    // The script may have destroyed the grid. From here only the local source may be touched, and
    // its reference still has to be given back.
    if (!IsLiveObject(this)) {
        source->ReleaseRef();
        return -1;
    }
    // A refusal also undoes the mouse press: the mode goes back to 0 and the capture is released,
    // so later mouse movement does not continue the drag.
    if (!allowed) {
        source->ReleaseRef();
        ClearDragState();
        m_mouseMode = 0;
        ReleaseCapture();
        return -1;
    }
    m_mouseMode = kGridMouseOleDrag;
    m_buttonPressed = false;
    // With no target yet, OnDrop works one out from the drop point unless a drag-over has set it
    // first.
    m_dropPosition = -1;
    // The pointer has already moved past the threshold: the drag starts at
    // once. Cells are offered for copying only: a move would have to clear
    // their values, which the editing commands do not do yet.
    const RECT now{0, 0, 0, 0};
    // A column or row move allows both effects because EffectOfKeys may answer either. OnDrop
    // places the column or row in the same way for both.
    const DWORD allowedEffects = move ? (DROPEFFECT_COPY | DROPEFFECT_MOVE) : DROPEFFECT_COPY;
    // This call returns when the drag is over. If the pointer crosses this grid, its own
    // OnDragEnter, OnDragOver and OnDrop run inside the call.
    const DROPEFFECT effect = source->DoDragDrop(allowedEffects, &now);
    source->ReleaseRef();
    // A drop's script may have closed the grid meanwhile.
    if (!IsLiveObject(this))
        return static_cast<int32_t>(effect);
    m_mouseMode = 0;
    // OnDrop clears the state for a drop on this grid, but a cancelled drag or a drop elsewhere
    // leaves the moving column or row set until here.
    ClearDragState();
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return static_cast<int32_t>(effect);
}

// Expects x in content coordinates, as ContentX gives them. The result is a column index, not an
// id, and is -1 only for a grid without columns.
int32_t CGridCtrl::ColumnIndexAtX(int32_t x) const
{
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        // Columns without width are passed over. The right edge belongs to the next column: one at
        // 50 with width 30 covers 50 to 79.
        const int32_t width = GetVisibleColumnWidth(i);
        if (width > 0 && x >= GetColumnLeft(i) && x < GetColumnLeft(i) + width)
            return i;
    }
    if (GetColumnCount() == 0)
        return -1;
    // Outside every column the nearest end is taken: with five columns, index 0 to the left of the
    // data and index 4 otherwise.
    return x < GetDataLeft() ? 0 : GetColumnCount() - 1;
}

// The result is a record position, not an index of a displayed row, and is -1 when no valid row is
// displayed.
int32_t CGridCtrl::RowPositionAtY(int32_t y) const
{
    // Above the data top the first displayed row; below the last row the
    // last one.
    int32_t last = -1;
    for (int32_t i = 0; i < GetDisplayedRowCount(); ++i) {
        const GridDisplayedRow* row = GetDisplayedRow(i);
        if (!row || !row->valid)
            continue;
        // Comparing only with the bottom edge is enough because rows are tried from the top. With
        // rows of height 20 at 20 and 40, y = 5 and y = 39 give the first row and y = 40 the
        // second.
        if (y < GetRowTop(i) + m_rowHeight)
            return row->position;
        last = row->position;
    }
    return last;
}

// Decides whether a drop at this point would be taken and remembers where it would land, for
// painting and for OnDrop. Moves of columns and rows are settled before the data object is looked
// at.
bool CGridCtrl::UpdateDropTarget(void* dataObject, POINT point)
{
    const int32_t cx = ContentX(point.x);
    const GridCellAddress hit = HitTest(cx, point.y);
    m_lastHit = hit;
    if (IsMoveDragged()) {
        const int32_t target = m_movingColumn >= 0 ? ColumnIndexAtX(cx) : RowPositionAtY(point.y);
        const bool moved = m_movingColumn >= 0 ? cx != m_dragPointX : point.y != m_dragPointY;
        // Movement along the axis of the move repaints even when the target stays the same;
        // movement across it alone does not.
        const bool changed = moved || target != m_dropPosition;
        m_dropPosition = target;
        m_dragPointX = cx;
        m_dragPointY = point.y;
        if (changed)
            Invalidate(FALSE);
        return target >= 0;
    }
    // Text from elsewhere lands on an editable data cell.
    auto* data = static_cast<COleDataObject*>(dataObject);
    const bool offered = data && (data->IsDataAvailable(CF_TEXT) || data->IsDataAvailable(CF_UNICODETEXT));
    const bool accepted = (m_allowDragAndDrop || m_allowDragRows) && offered && !m_readOnly && hit.IsValid() &&
                          !hit.header && !hit.fixed && IsCellEditable(hit);
    const GridCellAddress previous = m_dropCell;
    m_dropCell = accepted ? hit : GridCellAddress{};
    // Repainting only when the target cell changes avoids a redraw for each step of the pointer
    // inside one cell.
    if (!(previous == m_dropCell))
        Invalidate(FALSE);
    return accepted;
}

// No script event is fired on entering; the script is first asked in OnDragOver.
DWORD CGridCtrl::OnDragEnter(void* dataObject, DWORD keyState, POINT point)
{
    if (!GetSafeHwnd())
        return DROPEFFECT_NONE;
    if (!UpdateDropTarget(dataObject, point))
        return DROPEFFECT_NONE;
    return EffectOfKeys(keyState);
}

void CGridCtrl::AutoScrollWhileDragging(POINT point)
{
    const int32_t dataLeft = GetDataLeft();
    // A row move scrolls only vertically, and everything else, dragged cells included, only
    // horizontally. m_scrollX runs from 0 down to -m_horzRange. With a data left of 30 and a
    // client width of 400 the zones are x <= 30 and x >= 370.
    if (m_movingRow < 0) {
        if (point.x <= dataLeft && m_scrollX < 0)
            OnHScroll(SB_LINELEFT, 0, nullptr);
        else if (point.x >= m_clientWidth - dataLeft && m_scrollX > -m_horzRange)
            OnHScroll(SB_LINERIGHT, 0, nullptr);
        return;
    }
    // Nearer the edge scrolls by pages, further in by lines. With a data top of 20, rows of 20 and
    // a client height of 300, y below 20 pages up, 20 to 39 goes up a line, 281 to 290 goes down a
    // line and above 290 pages down.
    const int32_t top = GetDataTop();
    if (point.y < top) {
        if (m_topRow > 0)
            OnVScroll(SB_PAGEUP, 0, nullptr);
    } else if (point.y < top + m_rowHeight) {
        if (m_topRow > 0)
            OnVScroll(SB_LINEUP, 0, nullptr);
    } else if (point.y > m_clientHeight - m_rowHeight / 2) {
        OnVScroll(SB_PAGEDOWN, 0, nullptr);
    } else if (point.y > m_clientHeight - m_rowHeight) {
        OnVScroll(SB_LINEDOWN, 0, nullptr);
    }
}

DWORD CGridCtrl::OnDragOver(void* dataObject, DWORD keyState, POINT point)
{
    if (!GetSafeHwnd())
        return DROPEFFECT_NONE;
    // Reset before the event so that an effect from an earlier step is not reported when the
    // script refuses this one.
    m_dropEffect = DROPEFFECT_NONE;
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        DragEventRecord record{kEventDragOver, GetWindowObject(), m_objectName.GetText(), dataObject, point.x, point.y};
        allowed = FireDragDropEvent(m_ownerForm, record);
    }
    if (!IsLiveObject(this))
        return DROPEFFECT_NONE;
    if (!allowed)
        return m_dropEffect;
    // Scrolling comes before the target is found, so that the hit test works on the scrolled
    // columns and rows.
    AutoScrollWhileDragging(point);
    if (!IsLiveObject(this) || !UpdateDropTarget(dataObject, point))
        return DROPEFFECT_NONE;
    return EffectOfKeys(keyState);
}

// The moving column or row is kept, so a drag that leaves and comes back is still the same move.
void CGridCtrl::OnDragLeave()
{
    m_dropCell = GridCellAddress{};
    m_lastHit = GridCellAddress{};
    m_dropPosition = -1;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// Both arguments are positions in the cursor's current order. Moving a record onto itself succeeds
// without any change.
bool CGridCtrl::MoveRecord(int32_t from, int32_t to)
{
    if (!m_cursor || from < 0 || to < 0 || from >= m_cursor->GetRecordCount() || to >= m_cursor->GetRecordCount())
        return false;
    if (from == to)
        return true;
    // The stored numbers have to be read before MoveRow, since afterwards the same positions lead
    // to other records.
    const int32_t storedFrom = RecordAtPosition(from);
    const int32_t storedTo = RecordAtPosition(to);
    if (!m_cursor->MoveRow(from, to))
        return false;
    // Marks are kept by record number and selected lines by position: both
    // are renumbered so that they stay with their records.
    std::vector<int32_t> marks = m_markedRecords.Values();
    for (int32_t& record : marks)
        record = CDataCursor::MovedRecordNumber(record, storedFrom, storedTo);
    m_markedRecords.Assign(std::move(marks));
    std::vector<int32_t> lines = m_selectedRows.Values();
    for (int32_t& position : lines)
        position = CDataCursor::MovedRecordNumber(position, from, to);
    m_selectedRows.Assign(std::move(lines));
    // The displayed rows still show the old order; the flag leaves refilling them for later.
    m_refillPending = true;
    return true;
}

// Asks the script first, then does one of three things: moves a column, moves a record, or pastes
// text into the cell accepted by the last UpdateDropTarget.
BOOL CGridCtrl::OnDrop(void* dataObject, DWORD effect, POINT point)
{
    if (!GetSafeHwnd())
        return FALSE;
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        DragEventRecord record{kEventDragDrop, GetWindowObject(), m_objectName.GetText(), dataObject, point.x, point.y};
        allowed = FireDragDropEvent(m_ownerForm, record);
    }
    if (!IsLiveObject(this))
        return FALSE;
    if (!allowed) {
        OnDragLeave();
        return FALSE;
    }
    m_mouseMode = 0;
    bool dropped = false;
    if (m_movingColumn >= 0) {
        // The target last tracked during the drag wins; the drop point is used only when there is
        // none.
        const int32_t target = m_dropPosition >= 0 ? m_dropPosition : ColumnIndexAtX(ContentX(point.x));
        const int32_t movingColumn = m_movingColumn;
        ClearDragState();
        // The moving column is an id and the target an index, so the id is translated before the
        // comparison. A drop on the column's own place counts as no drop.
        if (target >= 0 && target != GetColumnIndexById(movingColumn))
            dropped = MoveColumn(movingColumn, target);
        if (!IsLiveObject(this))
            return dropped;
    } else if (m_movingRow >= 0) {
        const int32_t target = m_dropPosition >= 0 ? m_dropPosition : RowPositionAtY(point.y);
        const int32_t from = m_movingRow;
        ClearDragState();
        if (target >= 0 && target != from && MoveRecord(from, target)) {
            dropped = true;
            // The current row follows the moved record to its new position.
            GoToPosition(target, true);
            if (!IsLiveObject(this))
                return TRUE;
        }
    } else if (m_dropCell.IsValid()) {
        const GridCellAddress cell = m_dropCell;
        ClearDragState();
        // PasteDroppedText receives no address, so the target has to become the current cell
        // first.
        SetCurrentCell(cell, true, true);
        if (!IsLiveObject(this))
            return FALSE;
        dropped = PasteDroppedText(dataObject);
    }
    ClearDragState();
    m_lastHit = GridCellAddress{};
    Invalidate(FALSE);
    // The framework's handling takes the focus when the window asks for it.
    CGWnd::OnDrop(dataObject, effect, point);
    return dropped ? TRUE : FALSE;
}
