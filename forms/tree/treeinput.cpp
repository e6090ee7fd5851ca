// Keys, characters and the mouse of the tree: moving the current node,
// expanding and collapsing, marking, the cell cursor, incremental search,
// column resizing in the header, hover tips and hot tracking, the popup,
// dragging out and dropping in, and the in-place editor.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/memfile.h"
#include "core/text/charclass.h"
#include "forms/events.h"
#include "forms/tree/treectrl.h"
#include "forms/tree/treeedit.h"
#include "forms/tree/treetip.h"
#include "platform/kernel/codepage.h"
#include "platform/ole/dataobj.h"
#include "platform/window/scrollinfo.h"
#include "ui/framework/colorfuncs.h"
#include "ui/framework/oledatasource.h"

namespace {

// Turns keys, characters and mouse and drag messages into changes of the current node, the cell
// cursor, the column widths and the scroll position. The On... handlers take the message and leave
// the work to helpers such as HandleKey, HandleChar and HandleLButtonDown. Points arrive in client
// pixels; the scroll offset is added and the margin and header taken off before a row or column is
// looked up. m_headerState (0 idle, 1 over a divider, 2 resizing) and m_pressArmed carry state
// from one mouse message to the next. Owner callbacks may refuse an action or close the tree, so
// IsLiveObject is asked before members are used again. Editing starts in BeginEdit and comes back
// through OnNotify to EndEdit.
constexpr int32_t kInputUnbounded = 65535;

// Tells the characters that can start an edit or extend a search. The parameter is unsigned, so
// the Cyrillic bytes from 0xC0 up compare as large values and not as negative ones. A space is not
// in the set; HandleChar tests it separately.
bool IsTreeNameChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c >= 0xC0 || c == 0xA8 || c == 0xB8)  // А..я, Ё, ё
        return true;
    return c == '#' || c == '.' || c == '@' || c == '_';
}

bool CtrlHeld()
{
    // The high bit means the key is down; the low bit is only the toggle state and must be masked
    // off.
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

}  // namespace

// Adds up the right edges in content coordinates and returns the first column whose edge reaches
// x. With widths 100 and 50 and no scroll, kMargin + 100 is still column 0, kMargin + 101 is
// column 1, and kMargin + 151 gives 2, the column count. Callers must test for that value before
// they use the result as an index.
int32_t CTreeCtrl::ColumnAtX(int32_t x) const
{
    int32_t right = kMargin;
    for (int32_t c = 0; c < GetColumnCount(); ++c) {
        const int32_t w = GetColumnWidth(c);
        // A width of -1 is not a number of pixels: for column 0 it means the column takes all the
        // room, for a later column that it takes none.
        right += w == -1 ? (c == 0 ? kInputUnbounded : 0) : w;
        if (right >= x + m_scrollX)
            return c;
    }
    return GetColumnCount();
}

// Finds the divider within 3 pixels of the point and names it by the column on its left, the one a
// drag would resize. The result is -1 without a header or when y is outside the header band. Where
// two dividers lie close together the left one wins: with edges at 100 and 104, a point at 102
// gives the first.
int32_t CTreeCtrl::DividerAtX(int32_t x, int32_t y) const
{
    if (m_headerHeight <= 0 || y < kMargin || y > m_headerHeight + kMargin)
        return -1;
    const int32_t cx = x + m_scrollX;
    int32_t left = kMargin;
    for (int32_t c = 0; c < GetColumnCount(); ++c) {
        const int32_t w = GetColumnWidth(c);
        const int32_t right = left + (w == -1 ? (c == 0 ? kInputUnbounded : 0) : w);
        if (std::abs(right - cx) <= 3)
            return c;
        if (c > 0 && std::abs(left - cx) <= 3)
            return c - 1;
        left = right;
    }
    return -1;
}

// Names the part of a node under a client point: mark box, expand button or row. *out is cleared
// first and set only together with a zone, so a non-null node means that something was hit.
// Separators, the margins and the header give nothing.
int32_t CTreeCtrl::HitTest(POINT pt, CTreeNode** out)
{
    if (out)
        *out = nullptr;
    const int32_t width = ClientWidth();
    const int32_t height = ClientHeight();
    if (pt.x < kMargin || pt.x > width - kMargin || pt.y < m_headerHeight + kMargin || pt.y > height - kMargin)
        return kTreeHitNothing;
    // RowAtY counts from the top of the content, hence the header and margin go off and the scroll
    // is added. Node rows start at index 1, so a result below 1 means no row.
    const int32_t row = RowAtY(pt.y - m_headerHeight - kMargin + m_scrollY);
    if (row < 1)
        return kTreeHitNothing;
    CTreeNode* node = m_rows[static_cast<size_t>(row)].node;
    if (node->IsSeparator())
        return kTreeHitNothing;
    // Top-level nodes have depth 1 and no indent. With m_indent 16 and depth 3, L is 32: the
    // button covers 44 to 54 and the mark box 60 to 75.
    const int32_t L = m_indent * (node->GetDepth() - 1);
    const int32_t cx = pt.x + m_scrollX;
    const int32_t t = m_headerHeight + kMargin + m_rows[static_cast<size_t>(row)].top - m_scrollY;
    const int32_t h = node->GetRowHeight();
    int32_t zone = kTreeHitNothing;
    const int32_t markTop = t + (h - kMarkSize) / 2 + 1;
    const int32_t buttonTop = t + (h - kButtonSize) / 2 + 1;
    RECT rr{};
    GetRowRect(node, &rr);
    // The mark box and the button are tested before the row, since with m_lineSelect the row zone
    // spans the whole width and would swallow both.
    if (m_mark && cx >= L + 28 && cx < L + 44 && pt.y >= markTop && pt.y < markTop + kMarkSize)
        zone = kTreeHitMark;
    else if (node->GetChildCount() > 0 && cx >= L + 12 && cx < L + 23 && pt.y >= buttonTop &&
             pt.y < buttonTop + kButtonSize)
        zone = kTreeHitButton;
    else if ((m_lineSelect || (cx >= rr.left && cx <= rr.right)) && pt.y >= t && pt.y < t + h)
        zone = kTreeHitRow;
    if (zone != kTreeHitNothing && out)
        *out = node;
    // Kept for later readers once a row was found under the point, even if the zone is nothing;
    // the early returns above leave the former values.
    m_lastZone = zone;
    m_lastZoneNode = node->GetId();
    return zone;
}

// Measures the header, if shown, and the nodes in m_rows, and returns the widest cell. A text 50
// pixels wide needs 50 + 6 = 56 in a middle column and 61 in the last one. Column 0 also has to
// hold the indent of the node's depth and its image.
int32_t CTreeCtrl::BestColumnWidth(int32_t column)
{
    int32_t best = 0;
    auto consider = [&](CTreeNode* node) {
        // A node can have its own, smaller number of columns; it then has no say in this width.
        if (column >= node->ColumnCount())
            return;
        // Must come before the item's textWidth is read.
        node->RecalcExtent(true, false);
        const CTreeNodeItem* item = node->FindItem(column);
        if (!item)
            return;
        int32_t w = item->textWidth + 6;
        if (column == 0) {
            w += FirstCellOffset(node == &m_header ? 0 : node->GetDepth()) + 11;
            if (node->ChooseImage(0) >= 0)
                w += m_imageWidth;
        }
        best = std::max(best, w);
    };
    if (m_headerHeight > 0)
        consider(&m_header);
    for (size_t i = 1; i < m_rows.size(); ++i)
        consider(m_rows[i].node);
    if (column == 0 || column == GetColumnCount() - 1)
        best += 5;
    // The same lower limit of 6 as when a divider is dragged, so a column with no text can still
    // be grabbed.
    return std::max(6, best);
}

// ---- moving ------------------------------------------------------------------

void CTreeCtrl::MoveByKey(CTreeNode* target, int32_t mode)
{
    // A move to the node that is already current ends here, so Home on the first row raises
    // neither a click nor a change.
    if (!target || target == m_current)
        return;
    // The click callback is asked before anything changes; a refusal leaves selection and scroll
    // as they were.
    if (!OnNodeClick(target, true))
        return;
    SelectNode(target, false, false, 0);
    // The callers pass 4 for a target above the current node and 8 for one below.
    EnsureNodeVisible(target, mode);
    // Moving by keys reports a change only on request, while a click on a row reports it in either
    // case.
    if (m_changeByKeys)
        OnInteractiveChange();
    Redraw();
}

// Looks for the next editable column in the given direction and wraps round at the end. With 4
// columns, the cursor on 2 and columns 0 and 2 editable, a step right tries 3, then 0, and stops
// there. The current column is not tried again, so when it is the sole editable one the cursor
// stays.
void CTreeCtrl::MoveCellCursor(bool right)
{
    // The current node's own columns count before the tree's, since a node may have a different
    // number and other formats.
    const int32_t n = m_current ? m_current->ColumnCount() : GetColumnCount();
    auto editable = [&](int32_t c) {
        CTreeColumn* record = m_current ? m_current->GetColumnFormat(c) : GetColumnAt(c);
        return record && record->editable;
    };
    int32_t found = -1;
    if (right) {
        for (int32_t c = m_currentColumn + 1; c < n && found < 0; ++c)
            if (editable(c))
                found = c;
        for (int32_t c = 0; c < m_currentColumn && found < 0; ++c)
            if (editable(c))
                found = c;
    } else {
        for (int32_t c = m_currentColumn - 1; c >= 0 && found < 0; --c)
            if (editable(c))
                found = c;
        for (int32_t c = n - 1; c > m_currentColumn && found < 0; --c)
            if (editable(c))
                found = c;
    }
    if (found < 0)
        return;
    m_currentColumn = found;
    EnsureColumnVisible(found, right ? 2 : 1);
    Redraw();
}

// Carries out a navigation key and returns true when the key belongs to the tree, even if nothing
// could move. False sends the key to the base class.
bool CTreeCtrl::HandleKey(UINT key, bool ctrl)
{
    const int32_t rows = GetRowCount();
    // Stays -1 without a current node; the arrow and page cases below rely on that to start from
    // the first row or the top.
    const int32_t currentRow = m_current ? m_current->GetRow() : -1;
    switch (key) {
    case VK_RETURN:
        // Enter edits the current cell if its column allows it; otherwise it counts as a double
        // click on the node.
        if (m_editable && m_current) {
            CTreeColumn* record = m_current->GetColumnFormat(m_currentColumn);
            if (record && record->editable) {
                BeginEdit(m_current, m_currentColumn, 0);
                return true;
            }
        }
        if (m_current)
            OnNodeDblClick(m_current, true);
        return true;
    case VK_SPACE:
        if (m_mark && m_current) {
            MarkNode(m_current, -1, -1, true);
            // The space character that follows has done its work.
            m_spaceMarked = true;
        }
        return true;
    case VK_PRIOR:
    case VK_NEXT: {
        // The row count includes index 0, which is no node, so a count of 1 means an empty tree.
        if (rows <= 1)
            return true;
        // A page is measured in pixels, not in rows, because rows can differ in height. With the
        // current row at 300 and a client height of 200, Page Up looks for the row at 100 and Page
        // Down for the one at 500.
        const int32_t top = currentRow >= 1 ? m_rows[static_cast<size_t>(currentRow)].top : 0;
        const int32_t y = key == VK_PRIOR ? top - ClientHeight() : top + ClientHeight();
        int32_t row = RowAtY(y);
        // Above the top there is no row, so Page Up ends on the first one.
        if (key == VK_PRIOR && row < 1)
            row = 1;
        if (row >= 1)
            MoveByKey(m_rows[static_cast<size_t>(row)].node, key == VK_PRIOR ? 4 : 8);
        return true;
    }
    case VK_END:
        if (rows > 1)
            MoveByKey(m_rows.back().node, 8);
        return true;
    case VK_HOME:
        if (rows > 1)
            MoveByKey(m_rows[1].node, 4);
        return true;
    case VK_LEFT:
        // In an editable tree with several columns the plain arrows move the cell cursor; with
        // Ctrl held they expand and collapse as in a plain tree.
        if (m_editable && GetColumnCount() > 1 && !ctrl) {
            MoveCellCursor(false);
            return true;
        }
        if (!m_current)
            return true;
        // Left works in two steps: the first press collapses an open node, the next one goes to
        // its parent.
        if (m_current->IsExpanded() && m_current->GetChildCount() > 0) {
            CollapseNode(m_current);
        } else if (m_current->GetParent() && m_current->GetParent() != &m_root) {
            // A top-level node keeps its place: the root has no row.
            MoveByKey(m_current->GetParent(), 4);
        }
        return true;
    case VK_RIGHT:
        if (m_editable && GetColumnCount() > 1 && !ctrl) {
            MoveCellCursor(true);
            return true;
        }
        if (!m_current || m_current->GetChildCount() == 0)
            return true;
        // Right mirrors Left: a closed node opens first, and the next press enters its first
        // child.
        if (!m_current->IsExpanded())
            ExpandNode(m_current);
        else
            MoveByKey(m_current->GetChild(0), 8);
        return true;
    case VK_UP:
        // Without a current node, or on row 1, the target is row 1; in the second case MoveByKey
        // sees the same node and does nothing.
        if (rows > 1)
            MoveByKey(m_rows[static_cast<size_t>(currentRow >= 2 ? currentRow - 1 : 1)].node, 4);
        return true;
    case VK_DOWN:
        if (rows > 1) {
            // Held at the last index: with 5 rows and the current one at 4, min(5, 4) is 4 and the
            // cursor stays.
            const int32_t next = currentRow >= 1 ? std::min(currentRow + 1, rows - 1) : 1;
            MoveByKey(m_rows[static_cast<size_t>(next)].node, 8);
        }
        return true;
    default: return false;
    }
}

LRESULT CTreeCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    // A new key press ends the waiting to swallow an Enter character, so the flag cannot eat a
    // later, unrelated Enter.
    m_swallowReturn = false;
    if (HandleKey(static_cast<UINT>(wParam), CtrlHeld()))
        return 0;
    return CGControl::OnKeyDown(wParam, lParam);
}

// Sends a typed character to the cell editor or to the incremental search; true means it is used
// up. A character that follows an already handled Space or Enter is swallowed.
bool CTreeCtrl::HandleChar(UINT c)
{
    const auto ch = static_cast<unsigned char>(c);
    const bool name = IsTreeNameChar(ch);
    // Both flags hold for one character only. They are copied and cleared before any return,
    // whatever that character turns out to be.
    const bool spaceMarked = m_spaceMarked;
    const bool editEnded = m_swallowReturn;
    m_spaceMarked = false;
    m_swallowReturn = false;
    if ((ch == ' ' && spaceMarked) || (ch == '\r' && editEnded) || IsEditing())
        return true;  // the key already acted; the editor takes its own characters
    // Typing opens the editor with the typed character, Enter opens it with 0, meaning none. With
    // incremental search on only Enter edits, as letters and the space belong to the search. The
    // character counts as used even if the column is not editable.
    if (m_editable && m_current && (ch == '\r' || (!m_incrementalSearch && (ch == ' ' || name)))) {
        CTreeColumn* record = m_current->GetColumnFormat(m_currentColumn);
        if (record && record->editable)
            BeginEdit(m_current, m_currentColumn, ch == '\r' ? 0 : static_cast<char>(ch));
        return true;
    }
    if (m_incrementalSearch) {
        if (ch == ' ' || name) {
            // Setting the timer again under the same id restarts it, so the collected text is
            // dropped 1500 ms after the last character and not after the first.
            if (m_hWnd && IsWindow(m_hWnd))
                SetTimer(m_hWnd, kTreeSearchTimer, 1500, nullptr);
            IncrementalSearch(static_cast<char>(ch));
        }
        return true;
    }
    return false;
}

void CTreeCtrl::OnChar(WPARAM wParam, LPARAM lParam)
{
    if (!HandleChar(static_cast<UINT>(wParam)))
        CGControl::OnChar(wParam, lParam);
}

// Adds a character to the search text and moves to the next row whose first column begins with it.
// With rows Anna, Boris, Bella and Boris current, "b" goes to Bella; a quick "o" makes "bo", which
// wraps round to Boris. True means a matching row is current at the end.
bool CTreeCtrl::IncrementalSearch(char c)
{
    const bool wasEmpty = m_searchText.IsEmpty();
    m_searchText += c;
    const int32_t rows = GetRowCount();
    if (rows <= 1)
        return false;
    int32_t start = m_current && m_current->GetRow() >= 1 ? m_current->GetRow() : 1;
    // The first character starts behind the current row, so the same letter typed after a pause
    // steps to the next match. Later characters start on the current row, which may still fit the
    // longer text.
    if (wasEmpty)
        ++start;
    if (start >= rows)
        start = 1;
    // Both sides are put in upper case, so the case of typing does not matter. The length test
    // below keeps a shorter text from being compared.
    const CString wanted = m_searchText.Upper();
    const int32_t n = wanted.GetLength();
    auto matches = [&](int32_t row) {
        const CString text = m_rows[static_cast<size_t>(row)].node->GetColumnText(0).Upper();
        return text.GetLength() >= n && strncmp(text.GetText(), wanted.GetText(), static_cast<size_t>(n)) == 0;
    };
    int32_t found = -1;
    for (int32_t r = start; r < rows && found < 0; ++r)
        if (matches(r))
            found = r;
    // The rows before the start come last, which completes the circle without testing a row twice.
    for (int32_t r = 1; r < start && found < 0; ++r)
        if (matches(r))
            found = r;
    // The text keeps the character that found nothing; further ones extend it until the timer
    // empties it.
    if (found < 0)
        return false;
    CTreeNode* node = m_rows[static_cast<size_t>(found)].node;
    // The current node still matches the longer text: a success, but with no click and no change
    // to report.
    if (node == m_current)
        return true;
    if (!OnNodeClick(node, true))
        return false;
    SelectNode(node, false, false, 0);
    EnsureNodeVisible(node, 8);
    Redraw();
    if (m_changeByKeys)
        OnInteractiveChange();
    return true;
}

// Handles the two timers of the tree as one-shot timers. A window timer repeats until it is
// killed, so that comes first.
void CTreeCtrl::Tick(UINT_PTR id)
{
    if (m_hWnd)
        KillTimer(m_hWnd, id);
    if (id == kTreeDropExpandTimer)
        ExpandDropHighlight();
    else if (id == kTreeSearchTimer)
        m_searchText.Empty();
}

void CTreeCtrl::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kTreeDropExpandTimer || id == kTreeSearchTimer) {
        Tick(id);
        return;
    }
    // Timer 2 is the framework's hover timer: the pointer gone from the
    // tree hides the tip (OnMouseLeave).
    CGControl::OnTimer(id, lParam);
}

// ---- mouse ---------------------------------------------------------------------

void CTreeCtrl::HandleLButtonDown(int x, int y, bool primaryDown)
{
    // State 1 was set by the last mouse move over a divider. A press there begins a resize and
    // must not reach the rows.
    if (m_headerState == 1) {
        const int32_t column = DividerAtX(x, y);
        if (column >= 0) {
            m_headerState = 2;
            m_resizeColumn = column;
            // Capture keeps the moves and the button release coming while the pointer is outside
            // the window.
            if (m_hWnd)
                SetCapture(m_hWnd);
            return;
        }
    }
    CTreeNode* node = nullptr;
    const int32_t zone = HitTest(POINT{x, y}, &node);
    // A refused click stops everything that follows: marking, expanding, selecting and arming a
    // drag.
    if (node && !OnNodeClick(node, false))
        return;
    // The click callback may have closed the tree; past this point its members are used again.
    if (!IsLiveObject(this))
        return;
    if (zone == kTreeHitMark && m_mark) {
        MarkNode(node, -1, -1, true);
    } else if (zone == kTreeHitButton) {
        if (node->IsExpanded())
            CollapseNode(node);
        else
            ExpandNode(node);
    } else if (zone == kTreeHitRow) {
        // The branch is toggled before the node is selected, so one click does both.
        if (m_oneClickExpand) {
            if (node->IsExpanded())
                CollapseNode(node);
            else
                ExpandNode(node);
        }
        SelectNode(node, true, false, 0);
        if (m_editable) {
            // Right of the last column ColumnAtX returns the column count, and the cell cursor
            // then keeps its column.
            const int32_t column = ColumnAtX(x);
            if (column < GetColumnCount()) {
                m_currentColumn = column;
                // A click in the left half passes 1, one in the right half 2, the values
                // MoveCellCursor uses for left and right.
                EnsureColumnVisible(column, x < ClientWidth() / 2 ? 1 : 2);
            }
        }
        OnInteractiveChange();
        Redraw();
    }
    // The press only arms a drag; HandleMouseMove starts it once the pointer has moved. Presses on
    // the button or the mark box do not arm one.
    if (primaryDown && zone == kTreeHitRow && node && m_allowDragDrop) {
        m_pressPoint = POINT{x, y};
        m_pressArmed = true;
        if (m_hWnd)
            SetCapture(m_hWnd);
    }
}

void CTreeCtrl::OnLButtonDown(UINT flags, int x, int y)
{
    // The form moves the focus and can refuse, for instance while another control keeps it; the
    // click is then dropped. A tree without a form takes the focus itself.
    if (m_ownerForm && !m_ownerForm->MoveFocusToControl(this))
        return;
    if (!m_ownerForm && m_hWnd && GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    if (!IsLiveObject(this))
        return;
    // GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one has
    // to be asked for as the right.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    const bool primaryDown =
        (GetAsyncKeyState(swapped ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0 || (flags & MK_LBUTTON);
    HandleLButtonDown(x, y, primaryDown);
}

// Finishes a resize for both the button release and the loss of capture. ReleaseCapture itself
// reports a capture change, so a second call can follow the first; the state test makes it do
// nothing.
void CTreeCtrl::EndColumnResize()
{
    if (m_headerState != 2)
        return;
    m_headerState = 0;
    m_resizeColumn = -1;
    // Marked before RecalcLayout, so the layout does not use a row width from before the resize.
    m_maxRowWidthDirty = true;
    RecalcLayout();
    Redraw();
}

void CTreeCtrl::OnLButtonUp(UINT flags, int x, int y)
{
    // A release without enough movement was a plain click: the armed drag is called off.
    m_pressArmed = false;
    if (m_hWnd && GetCapture() == m_hWnd)
        ReleaseCapture();
    EndColumnResize();
    CGControl::OnLButtonUp(flags, x, y);
}

void CTreeCtrl::OnCaptureChanged(HWND window)
{
    EndColumnResize();
    CGControl::OnCaptureChanged(window);
}

// On a divider it fits the column to its widest text. On a row it toggles the node and, in an
// editable tree, opens the editor on the clicked cell. Elsewhere the base class takes it.
void CTreeCtrl::OnLButtonDblClk(UINT flags, int x, int y)
{
    const int32_t divider = DividerAtX(x, y);
    if (divider >= 0) {
        SetColumnWidth(divider, BestColumnWidth(divider));
        RecalcLayout();
        Redraw();
        return;
    }
    CTreeNode* node = nullptr;
    if (HitTest(POINT{x, y}, &node) != kTreeHitRow || !node) {
        CGControl::OnLButtonDblClk(flags, x, y);
        return;
    }
    // A refusal keeps the node from being toggled and edited alike.
    if (!OnNodeDblClick(node, false) || !IsLiveObject(this))
        return;
    if (node->IsExpanded())
        CollapseNode(node);
    else
        ExpandNode(node);
    if (m_editable) {
        const int32_t column = ColumnAtX(x);
        if (column < GetColumnCount()) {
            m_currentColumn = column;
            EnsureColumnVisible(column, x < ClientWidth() / 2 ? 1 : 2);
            // Whether the cell may be edited is tested in BeginEdit, so it need not be asked here.
            BeginEdit(node, column, 0);
        }
    }
}

void CTreeCtrl::OnRButtonDown(UINT flags, int x, int y)
{
    // With the left button held, a resize or a drag may be under way, and no popup should open in
    // it.
    if (flags & MK_LBUTTON)
        return;
    if (m_hWnd && GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    HideTip();
    CTreeNode* node = nullptr;
    HitTest(POINT{x, y}, &node);
    if (!node)
        return;
    if (!OnNodeClick(node, false) || !IsLiveObject(this))
        return;
    // The node under the pointer becomes current before the menu opens, so menu commands meet the
    // node that was clicked.
    SelectNode(node, true, false, 0);
    OnInteractiveChange();
    Redraw();
    // The popup is placed in screen coordinates; without a window the client point is passed on.
    POINT screen{x, y};
    if (m_hWnd)
        ClientToScreen(m_hWnd, &screen);
    ShowNodePopup(node, screen.x, screen.y);
}

void CTreeCtrl::HandleMouseMove(UINT flags, int x, int y)
{
    // The cases go in order: an armed drag, a resize, any other move with the left button held,
    // the header, and last the hot node.
    if (m_pressArmed && m_headerState == 0) {
        // More than one pixel on either axis starts the drag: after a press at (50, 50), (51, 51)
        // does nothing and (52, 50) starts it.
        if (std::abs(x - m_pressPoint.x) > 1 || std::abs(y - m_pressPoint.y) > 1) {
            // Disarmed and released before the drag, which runs its own mouse loop and returns
            // only at the end.
            m_pressArmed = false;
            if (m_hWnd && GetCapture() == m_hWnd)
                ReleaseCapture();
            BeginDrag();
        }
        return;
    }
    if (m_headerState == 2) {
        // Sums the widths left of the column, with negative ones as 0. Resizing column 1 behind
        // one of 100, with the scroll at 20 and x at kMargin + 150, gives a width of 70.
        int32_t left = kMargin;
        for (int32_t c = 0; c < m_resizeColumn; ++c)
            left += std::max(0, GetColumnWidth(c));
        SetColumnWidth(m_resizeColumn, std::max(6, x + m_scrollX - left));
        Redraw();
        return;
    }
    if (flags & MK_LBUTTON)
        return;
    if (m_headerHeight > 0 && y >= kMargin && y <= m_headerHeight + kMargin) {
        // Records whether a press at this place would start a resize; HandleLButtonDown reads it.
        m_headerState = DividerAtX(x, y) >= 0 ? 1 : 0;
        if (m_hWnd)
            SetCursor(m_headerState ? ResizeCursor() : LoadCursorA(nullptr, IDC_ARROW));
        return;
    }
    // Off the header after a resize or a divider: the arrow again.
    if (m_hWnd && GetCursor() == ResizeCursor())
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    m_headerState = 0;
    if (!m_trackSelect && !m_showItemTips)
        return;
    CTreeNode* hot = nullptr;
    // Finds the row as HitTest does, but leaves the zone that HitTest records untouched.
    // Separators never become hot.
    if (x >= kMargin && x <= ClientWidth() - kMargin && y >= m_headerHeight + kMargin &&
        y <= ClientHeight() - kMargin) {
        const int32_t row = RowAtY(y - m_headerHeight - kMargin + m_scrollY);
        if (row >= 1 && !m_rows[static_cast<size_t>(row)].node->IsSeparator())
            hot = m_rows[static_cast<size_t>(row)].node;
    }
    // Tip and redraw follow a change of node only, so moving within one row costs nothing and does
    // not make the tip flicker.
    if (hot == m_hot)
        return;
    m_hot = hot;
    if (m_showItemTips) {
        HideTip();
        // TipTextFor returns an empty text when the cell can be read in full, and then no tip
        // opens.
        m_tipText = hot ? TipTextFor(hot) : CString();
        if (!m_tipText.IsEmpty())
            ShowTip(hot);
    }
    if (m_trackSelect)
        Redraw();
}

// Puts the tip over the node's first cell, in the same font, colors and height, so the full text
// appears where the cut one stood.
void CTreeCtrl::ShowTip(CTreeNode* node)
{
    if (!m_hWnd || !node || node->GetRow() < 1)
        return;
    const CTreeNodeItem* item = node->FindItem(0);
    if (!item)
        return;
    const CTreeFormat f = node->EffectiveFormat(0);
    const CGColorSet& colors = f.colors ? *f.colors : m_colors;
    const bool inactive = node->IsInactive();
    POINT at{kMargin - m_scrollX + item->textRect.left,
             kMargin + m_headerHeight + m_rows[static_cast<size_t>(node->GetRow())].top - m_scrollY};
    ClientToScreen(m_hWnd, &at);
    // Made at the first tip and used again for later ones.
    if (!m_tip)
        m_tip = std::make_unique<CTreeTip>();
    LOGFONTA font = f.font ? f.font->m_logFont : m_textFont.m_logFont;
    // Colors 4 and 3 are the text and background of an inactive node, 2 and 1 those of an active
    // one.
    if (!m_tip->Show(this, m_tipText.GetText(), at.x, at.y, node->GetRowHeight(), font,
                     colors.GetColor(inactive ? 4 : 2), colors.GetColor(inactive ? 3 : 1), m_gridColor))
        return;
    // The framework's hover timer hides the tip once the pointer leaves.
    m_hovering = true;
    SetTimer(m_hWnd, kHoverTimer, kHoverInterval, nullptr);
}

void CTreeCtrl::HideTip()
{
    if (m_tip)
        m_tip->Hide();
}

void CTreeCtrl::OnMouseMove(UINT flags, int x, int y)
{
    HandleMouseMove(flags, x, y);
    if (!m_showItemTips)
        CGControl::OnMouseMove(flags, x, y);
}

// Returns the first column's text when its right end reaches the edge of the client area,
// otherwise an empty text. Only the right end counts; text scrolled out on the left gives no tip.
CString CTreeCtrl::TipTextFor(CTreeNode* node)
{
    if (!node)
        return CString();
    node->RecalcExtent(true, true);
    const CTreeNodeItem* item = node->FindItem(0);
    if (!item)
        return CString();
    const int32_t right = kMargin - m_scrollX + item->textRect.left + item->textWidth;
    return right >= ClientWidth() - kMargin ? item->text : CString();
}

namespace {

// The column-resize cursor, 16 by 16 with its hot spot at (7, 7) between
// the bars: '#' black, '.' white, ' ' the screen.
constexpr const char* kResizeCursorRows[16] = {
    "     .....      ", "     .#.#.      ", "     .#.#.      ", "   ...#.#...    ",
    "  .#..#.#..#.   ", " .##..#.#..##.  ", ".###..#.#..###. ", ".######.######. ",
    ".###..#.#..###. ", " .##..#.#..##.  ", "  .#..#.#..#.   ", "   ...#.#...    ",
    "     .#.#.      ", "     .#.#.      ", "     .....      ", "                ",
};

}  // namespace

// The cursor is created at the first call and then shared. HandleMouseMove compares the current
// cursor with this handle, so it has to be the same one each time.
HCURSOR CTreeCtrl::ResizeCursor()
{
    static const HCURSOR cursor = [] {
        // Rows of one 16-bit word, the leftmost pixel in the high bit of
        // the first byte. AND 1 keeps the screen; XOR 1 makes white.
        uint8_t andPlane[32];
        uint8_t xorPlane[32];
        for (int y = 0; y < 16; ++y) {
            uint16_t a = 0;
            uint16_t x = 0;
            for (int c = 0; c < 16; ++c) {
                const char p = kResizeCursorRows[y][c];
                // Column 0 of the picture goes to bit 0x8000 and column 15 to 0x0001. A '#' sets
                // neither plane, which gives black.
                const uint16_t bit = static_cast<uint16_t>(0x8000u >> c);
                if (p == ' ')
                    a |= bit;
                else if (p == '.')
                    x |= bit;
            }
            // The high byte goes first, as it holds the eight pixels on the left. The top row,
            // white in columns 5 to 9, has XOR 0x07C0, stored as 07 C0, and AND 0xF83F, stored as
            // F8 3F.
            andPlane[2 * y] = static_cast<uint8_t>(a >> 8);
            andPlane[2 * y + 1] = static_cast<uint8_t>(a & 0xFF);
            xorPlane[2 * y] = static_cast<uint8_t>(x >> 8);
            xorPlane[2 * y + 1] = static_cast<uint8_t>(x & 0xFF);
        }
        return CreateCursor(nullptr, 7, 7, 16, 16, andPlane, xorPlane);
    }();
    return cursor;
}

BOOL CTreeCtrl::OnSetCursor(HWND window, UINT hit, UINT message)
{
    // TRUE ends the handling of the message; the default would put the class cursor back. Outside
    // the client area the base class chooses, for instance for borders and scroll bars.
    if (hit == HTCLIENT) {
        SetCursor(m_headerState >= 1 ? ResizeCursor() : LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    return CGControl::OnSetCursor(window, hit, message);
}

// Turns the wheel distance into scroll steps, vertical if that bar is shown and horizontal
// otherwise.
void CTreeCtrl::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // The high word is signed: positive away from the user, negative towards the user. Without the
    // cast a turn down would read as a large turn up.
    const auto delta = static_cast<short>(HIWORD(wParam));
    const bool vertical = m_vertBarShown;
    auto scroll = [&](UINT code) {
        if (vertical)
            ScrollVertical(code, 0);
        else
            ScrollHorizontal(code, 0);
    };
    // -1 stands for a page per notch. Distances below 120 give no page here.
    if (m_wheelLines == -1) {
        for (int i = 0; i < std::abs(delta) / 120; ++i)
            scroll(delta > 0 ? SB_PAGEUP : SB_PAGEDOWN);
        return;
    }
    // Multiplied before dividing, so part of a notch still counts: 3 lines and a distance of 40
    // give 1 line, where 40 / 120 alone would be 0.
    const int lines = m_wheelLines * delta / 120;
    for (int i = 0; i < std::abs(lines); ++i)
        scroll(lines > 0 ? SB_LINEUP : SB_LINEDOWN);
}

// ---- drag and drop ---------------------------------------------------------------

namespace {

// The text as UTF-16 with its terminating zero in a shared global block
// that grows by 4096 bytes; null when it cannot be made.
HGLOBAL UnicodeTextBlock(const CString& text)
{
    const int length = text.GetLength();
    // One byte of code page 1251 becomes one UTF-16 unit, so length + 1 units are enough. The
    // conversion gets an explicit length and writes no end mark; the zero-filled vector supplies
    // it. "abc" gives 8 bytes.
    std::vector<WCHAR> wide(static_cast<size_t>(length) + 1, 0);
    if (length > 0)
        MultiByteToWideChar(1251, 0, text.GetText(), length, wide.data(), length);
    CSharedFile file(GMEM_DDESHARE | GMEM_MOVEABLE, 4096);
    file.Write(wide.data(), static_cast<uint32_t>(wide.size() * sizeof(WCHAR)));
    // Detach hands the memory block to the caller, so it outlives the file object.
    return file.Detach();
}

}  // namespace

// Offers the text of the pressed cell as an OLE drag and keeps the resulting effect. The node is
// found from the press point, as the pointer may already be over another row.
void CTreeCtrl::BeginDrag()
{
    if (!m_allowDragDrop)
        return;
    // Reset first, so a drag that is refused or fails leaves no effect of an earlier one.
    m_lastDragEffect = DROPEFFECT_NONE;
    CTreeNode* node = nullptr;
    HitTest(m_pressPoint, &node);
    if (node && !OnNodeClick(node, false))
        return;
    if (!IsLiveObject(this))
        return;
    m_dragStarted = true;
    if (!node)
        return;
    // Past the last column ColumnAtX returns the count, and the node may have fewer columns than
    // the tree. With 3 columns in the node, a result of 3 becomes 2.
    const int32_t column = node->ColumnCount() > 0 ? std::min(ColumnAtX(m_pressPoint.x), node->ColumnCount() - 1) : 0;
    m_dragText = node->GetColumnText(column);
    auto* source = new COleDataSource(this);
    source->CacheGlobalData(CF_UNICODETEXT, UnicodeTextBlock(m_dragText));
    if (m_ownerForm) {
        DragEventRecord record;
        record.event = kEventBeginDrag;
        record.sender = GetWindowObject();
        record.senderName = m_objectName.GetText();
        record.sourceData = source;
        record.x = m_pressPoint.x;
        record.y = m_pressPoint.y;
        // The form can refuse the drag, and its script can close the tree; both ways the reference
        // on the source is given back.
        if (!FireBeginDragEvent(m_ownerForm, record) || !IsLiveObject(this)) {
            source->ReleaseRef();
            return;
        }
    }
    // The pointer has already moved past the threshold: the drag starts at
    // once.
    const RECT now{0, 0, 0, 0};
    const DROPEFFECT effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &now);
    // Released and not deleted, since others may still hold a reference on the data object.
    source->ReleaseRef();
    // A drop's script may have closed the tree meanwhile.
    if (IsLiveObject(this))
        m_lastDragEffect = effect;
}

// Answers a drag over the tree: the form may refuse it, otherwise the node below is highlighted
// and a copy is offered, also where no row lies.
DWORD CTreeCtrl::DragOverAt(void* dataObject, POINT pt)
{
    bool accepted = true;
    if (m_ownerForm) {
        DragEventRecord record{kEventDragOver, GetWindowObject(), m_objectName.GetText(), dataObject, pt.x, pt.y};
        accepted = FireDragDropEvent(m_ownerForm, record);
    }
    if (!accepted) {
        // A refused place must not open a branch, so a waiting expansion is called off.
        if (m_hWnd)
            KillTimer(m_hWnd, kTreeDropExpandTimer);
        return DROPEFFECT_NONE;
    }
    CTreeNode* node = nullptr;
    if (pt.x >= kMargin && pt.x <= ClientWidth() - kMargin && pt.y >= m_headerHeight + kMargin &&
        pt.y <= ClientHeight() - kMargin) {
        const int32_t row = RowAtY(pt.y - m_headerHeight - kMargin + m_scrollY);
        if (row >= 1 && !m_rows[static_cast<size_t>(row)].node->IsSeparator())
            node = m_rows[static_cast<size_t>(row)].node;
    }
    // The timer starts again only when the node changes, so resting on one node for
    // m_expandTimeOut milliseconds opens it. Zero or a negative setting becomes 1.
    if (node != m_dropHighlight) {
        m_dropHighlight = node;
        if (m_hWnd)
            SetTimer(m_hWnd, kTreeDropExpandTimer, static_cast<UINT>(std::max(1, m_expandTimeOut)), nullptr);
        Redraw();
    }
    return DROPEFFECT_COPY;
}

DWORD CTreeCtrl::OnDragOver(void* dataObject, DWORD, POINT pt)
{
    return DragOverAt(dataObject, pt);
}

void CTreeCtrl::OnDragLeave()
{
    // With the highlight gone, an expansion timer still running finds no node and does nothing.
    m_dropHighlight = nullptr;
    Redraw();
}

void CTreeCtrl::ExpandDropHighlight()
{
    if (m_dropHighlight)
        ExpandNode(m_dropHighlight);
}

// Lets the form and then the owner take the drop. m_droppedData holds the data object during both
// calls and is cleared afterwards, so it must not be relied on later.
bool CTreeCtrl::DropAt(void* dataObject, POINT pt)
{
    m_droppedData = dataObject;
    bool accepted = true;
    if (m_ownerForm) {
        DragEventRecord record{kEventDragDrop, GetWindowObject(), m_objectName.GetText(), dataObject, pt.x, pt.y};
        accepted = FireDragDropEvent(m_ownerForm, record);
    }
    // The script may have closed the tree: its answer is passed on without touching a member.
    if (!IsLiveObject(this))
        return accepted;
    if (!accepted) {
        m_droppedData = nullptr;
        return false;
    }
    // The owner is told while the data and the highlighted node are still set, and only then are
    // both cleared.
    NotifyOwner(kTreeNotifyDrop);
    if (!IsLiveObject(this))
        return true;
    m_droppedData = nullptr;
    m_dropHighlight = nullptr;
    Redraw();
    return true;
}

BOOL CTreeCtrl::OnDrop(void* dataObject, DWORD effect, POINT pt)
{
    if (!DropAt(dataObject, pt))
        return FALSE;
    if (!IsLiveObject(this))
        return TRUE;
    // The framework's handling (the focus) answers false; the drop was
    // taken, and the source hears so.
    CGControl::OnDrop(dataObject, effect, pt);
    return TRUE;
}

// Scrolls by one line while a drag is in the band at the top or bottom edge. The top band covers
// the header and margin, the bottom one the last kMargin pixels. Elsewhere the answer is no
// effect.
DWORD CTreeCtrl::DragScrollAt(void* dataObject, POINT pt)
{
    const bool topBand = pt.y >= 0 && pt.y <= m_headerHeight + kMargin;
    const bool bottomBand = pt.y >= ClientHeight() - kMargin && pt.y <= ClientHeight();
    if (!topBand && !bottomBand)
        return DROPEFFECT_NONE;
    bool accepted = true;
    if (m_ownerForm) {
        DragEventRecord record{kEventDragScroll, GetWindowObject(), m_objectName.GetText(), dataObject, pt.x, pt.y};
        accepted = FireDragDropEvent(m_ownerForm, record);
    }
    // A form that refuses the scroll still gets the point handled as an ordinary drag over the
    // tree.
    if (!accepted)
        return DragOverAt(dataObject, pt);
    // The top band scrolls up, the bottom band down.
    if (m_vertBarShown)
        ScrollVertical(topBand ? SB_LINEUP : SB_LINEDOWN, 0);
    return DROPEFFECT_SCROLL;
}

DWORD CTreeCtrl::OnDragScroll(DWORD, POINT pt)
{
    // This message carries no data object, so the form's event gets a null one.
    return DragScrollAt(nullptr, pt);
}

// ---- editing -----------------------------------------------------------------------

bool CTreeCtrl::BeginEdit(CTreeNode* node, int32_t column, char initial)
{
    // True only if the editor opened. A null node, a column not editable, a refusal by OnItemWhen
    // or a node without a row all give false.
    if (!node)
        return false;
    CTreeColumn* record = node->GetColumnFormat(column);
    if (!record || !record->editable)
        return false;
    HideTip();
    if (!OnItemWhen(node, column) || !IsLiveObject(this))
        return false;
    // Scrolling comes first and measuring second: the editor's rectangle is computed from the
    // scroll offsets and would otherwise lie in the old place.
    EnsureNodeVisible(node, 0);
    EnsureColumnVisible(column, 1);
    node->RecalcExtent(true, true);
    const CTreeNodeItem* item = node->FindItem(column);
    if (!item || node->GetRow() < 1)
        return false;
    // Offsets from the item's own rectangle to client coordinates.
    const int32_t ox = kMargin - m_scrollX;
    const int32_t oy = m_headerHeight + m_rows[static_cast<size_t>(node->GetRow())].top - m_scrollY + kMargin;
    CTreeEditParams params;
    params.column = column;
    params.nodeId = node->GetId();
    params.text = item->text;
    params.tree = this;
    // Right and bottom are cut at the margin of the client area, so a long cell does not push the
    // editor out of the window.
    params.rect = RECT{item->textRect.left + ox, item->textRect.top + oy,
                       std::min<LONG>(item->textRect.right + ox, ClientWidth() - kMargin),
                       std::min<LONG>(item->textRect.bottom + oy, ClientHeight() - kMargin)};
    const CTreeFormat f = node->EffectiveFormat(column);
    if (f.font)
        params.font.CopyFrom(*f.font);
    const CGColorSet colors = f.colors ? *f.colors : m_colors;
    params.textColor = colors.GetColor(2);
    params.backColor = colors.GetColor(1);
    params.selTextColor = colors.GetColor(8);
    const COLORREF sel = colors.GetColor(7);
    const COLORREF back = params.backColor;
    // One third background and two thirds selection color, for each channel: with 255 behind and
    // 128 selected, 85 + 85 = 170.
    params.selBackColor =
        RGB(GetRValue(back) / 3 + GetRValue(sel) * 2 / 3, GetGValue(back) / 3 + GetGValue(sel) * 2 / 3,
            GetBValue(back) / 3 + GetBValue(sel) * 2 / 3);
    return CTreeInPlaceEdit::Open(params, initial);
}

bool CTreeCtrl::IsEditing() const
{
    return CTreeInPlaceEdit::ActiveFor(this);
}

void CTreeCtrl::EndActiveEdit()
{
    CTreeInPlaceEdit::EndActive();
}

// Takes over the result of the editor unless it was cancelled. The node is found by its id,
// because it may have been deleted while the editor was open.
void CTreeCtrl::EndEdit(CTreeEditParams* params)
{
    if (!params || params->cancelled)
        return;
    CTreeNode* node = FindNodeById(params->nodeId);
    if (!node || node == &m_root)
        return;
    // Set before OnItemValid, so the check can read which column was edited and whether it
    // changed. A refusal puts the column back to -1 and leaves the text alone.
    m_lastEditColumn = params->column;
    m_lastEditChanged = params->changed;
    if (!OnItemValid(node, params->column, params->text.GetText())) {
        m_lastEditColumn = -1;
        return;
    }
    if (!IsLiveObject(this))
        return;
    // True from SetColumnText asks for the rows to be built again; otherwise painting is enough.
    if (node->SetColumnText(params->column, params->text.GetText()))
        RebuildRows(true);
    else
        Redraw();
}

BOOL CTreeCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // Code and control id are both tested before the header is read as the longer edit structure.
    // After EndEdit only the arguments are used, since the tree may be closed by then.
    if (hdr && static_cast<int>(hdr->code) == kTreeEditEndCode && hdr->idFrom == kTreeEditControlId) {
        const auto* notify = reinterpret_cast<const CTreeEditNotify*>(lParam);
        EndEdit(notify->params);
        if (result)
            *result = 1;
        return TRUE;
    }
    if (hdr && static_cast<int>(hdr->code) == CGN_KILLFOCUS) {
        // Focus that went to a child of the tree has not left it; the base class hears of a loss
        // only when it went elsewhere.
        if (m_hWnd && !HasFocusWithin(FALSE))
            CGControl::OnKillFocus(GetFocus());
        if (result)
            *result = 1;
        return TRUE;
    }
    return CGControl::OnNotify(wParam, lParam, result);
}
