// The grid's mouse: hit tests of cells, sizing handles and page breaks;
// selecting with clicks, Shift and a rubber band; moving the selection and
// resizing one cell on the grid, with automatic scrolling; the context menu.
#include <algorithm>
#include <cstdlib>

#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/controls/cells/cell.h"
#include "ui/framework/menuitems.h"
#include "ui/listview/listview.h"

namespace {

// Cursors of the program by drag mode: 0-3 corners, 4-5 top and bottom
// edges, 6-7 left and right edges, 8 moving, 9 the extra one.
constexpr int kCursorIds[10] = {30987, 30987, 30987, 30987, 30981, 30981, 30980, 30980, 30989, 30992};
// The standard shapes, where the program's own cursors are not at hand.
LPCSTR StandardCursor(int index)
{
    switch (index) {
    case 0:
    case 3: return IDC_SIZENWSE;
    case 1:
    case 2: return IDC_SIZENESW;
    case 4:
    case 5: return IDC_SIZENS;
    case 6:
    case 7: return IDC_SIZEWE;
    case 8: return IDC_SIZEALL;
    default: return IDC_ARROW;
    }
}

// Whether the left, top, right or bottom edge moves in a drag mode.
struct Edges {
    bool left, top, right, bottom;
};
// Mode 1 moves the top and right edges, 7 the right one alone. Modes outside 0 to 7, such as 8 for
// moving, change no edge.
Edges EdgesOf(int32_t mode)
{
    switch (mode) {
    case 0: return {true, true, false, false};
    case 1: return {false, true, true, false};
    case 2: return {true, false, false, true};
    case 3: return {false, false, true, true};
    case 4: return {false, true, false, false};
    case 5: return {false, false, false, true};
    case 6: return {true, false, false, false};
    case 7: return {false, false, true, false};
    default: return {false, false, false, false};
    }
}

}  // namespace

// ---- hit tests ----

CellId CCListView::FindCellInPage(int32_t page, const RECT& rect) const
{
    const CLVPage* p = GetPage(page);
    if (!p)
        return kNoCell;
    // Runs backwards because OnDraw paints forwards: of overlapping cells in a page, the last one
    // lies on top and is the one found.
    for (int32_t i = p->m_count - 1; i >= 0; --i) {
        const CCell& cell = p->m_cells[i];
        if (cell.IsEmpty())
            continue;
        RECT r;
        cell.GetRect(&r);
        // Gives a cell without width or height one unit, so that a line can still be hit.
        r.right = std::max(r.right, r.left + 1);
        r.bottom = std::max(r.bottom, r.top + 1);
        if (RectsMeet(r, rect))
            return MakeCellId(page, i);
    }
    return kNoCell;
}

CellId CCListView::HitTestCell(int x, int y) const
{
    RECT probe{x - 2, y - 2, x + 2, y + 2};
    ViewToDocRect(&probe);
    const CLVDocument& d = *m_doc;
    const int32_t page = d.FindPageAt(POINT{ViewToDocX(x), ViewToDocY(y)});
    if (page < 0)
        return kNoCell;
    // A cell can reach over the edge of its page, so the four neighbours are searched after the
    // page itself. The first hit wins, and a number that has no page gets kNoCell from
    // FindCellInPage.
    for (int32_t p : {page, d.GetPageAbove(page), d.GetPageLeft(page), d.GetPageRight(page), d.GetPageBelow(page)}) {
        const CellId id = FindCellInPage(p, probe);
        if (id != kNoCell)
            return id;
    }
    return kNoCell;
}

int32_t CCListView::HitTestCellHandle(CellId id, int x, int y) const
{
    const CCell* cell = GetCell(id);
    if (!cell)
        return -1;
    RECT r;
    cell->GetRect(&r);
    DocToViewRect(&r);
    r.right = std::max(r.right, r.left + 1);
    r.bottom = std::max(r.bottom, r.top + 1);
    const RECT probe{x - 2, y - 2, x + 2, y + 2};
    if (!RectsMeet(r, probe))
        return -1;
    ComputeSizingHandlesForRect(&r);
    // Corners come before edges, so a corner wins where the handles of a small cell overlap.
    for (int32_t handle : {0, 2, 1, 3, 4, 5, 6, 7}) {
        const RECT& h = g_cellSizingHandles[handle];
        if (RectsMeet(RECT{h.left, h.top, h.right - 1, h.bottom - 1}, probe))
            return handle;
    }
    return -1;
}

int32_t CCListView::HitTestPageBreak(int x, int y) const
{
    const int32_t tolerance = m_doc->m_gridStep / 2;
    return m_doc->m_pageBreaks.HitTest(ViewToDocX(x), ViewToDocY(y), tolerance, tolerance);
}

std::vector<CellId> CCListView::CellsInScreenRect(const RECT& band) const
{
    // The band is kept in pixels with the scroll offset added; taking it off gives client pixels,
    // which ViewToDocRect expects.
    const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
    RECT doc = NormalizedRect(RECT{band.left - sx, band.top - sy, band.right - sx, band.bottom - sy});
    ViewToDocRect(&doc);
    std::vector<CellId> out;
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        const CLVDocument& d = *m_doc;
        // A page also counts when just a neighbour meets the rectangle, since its cells may reach
        // over there. The cells are then tested one by one.
        const bool near = d.PageIntersectsRect(p, doc) || d.PageIntersectsRect(d.GetPageAbove(p), doc) ||
                          d.PageIntersectsRect(d.GetPageLeft(p), doc) || d.PageIntersectsRect(d.GetPageRight(p), doc) ||
                          d.PageIntersectsRect(d.GetPageBelow(p), doc);
        if (!near)
            continue;
        const CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            const CCell& cell = page.m_cells[i];
            if (cell.IsEmpty())
                continue;
            RECT r;
            cell.GetRect(&r);
            if (RectsMeet(r, doc))
                out.push_back(MakeCellId(p, i));
        }
    }
    return out;
}

bool CCListView::SelectCellsInRect(const RECT& doc, bool select)
{
    // The computed report counts during the band and lists at its end.
    return m_doc->SelectCellsInRect(doc, select, m_lockedLayout != 0);
}

// ---- cursors and the drag frame ----

void CCListView::SetTrackCursor(int32_t index)
{
    if (m_loadedCursor) {
        DestroyCursor(m_loadedCursor);
        m_loadedCursor = nullptr;
    }
    // An index outside 0 to 9, such as the -1 at the end of a drag, brings back the arrow.
    if (index < 0 || index > 9) {
        m_trackCursor = -1;
        if (GetSafeHwnd())
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return;
    }
    m_trackCursor = kCursorIds[index];
    m_loadedCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(kCursorIds[index]));
    HCURSOR shape = m_loadedCursor ? m_loadedCursor : LoadCursorA(nullptr, StandardCursor(index));
    if (GetSafeHwnd())
        SetCursor(shape);
}

// Moves the frame that OnDraw paints. The caller sets frameShown first: the repaint draws the new
// frame while it is true and wipes the old one when it is false. A null rect keeps the stored
// frame and just has its area painted again.
void CCListView::SetDragRect(const RECT* rect, bool redraw)
{
    RECT old = m_drag.frame;
    InflateRect(&old, 1, 1);
    InvalidateClientRect(&old, true);
    if (rect) {
        RECT r = *rect;
        if (m_drag.rubberBand) {
            const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
            OffsetRect(&r, -sx, -sy);
        }
        m_drag.frame = NormalizedRect(r);
    }
    // Two passes: the first repaints where the old frame was, the second paints the new place
    // without erasing the background.
    if (redraw) {
        UpdateView();
        RECT now = m_drag.frame;
        InflateRect(&now, 1, 1);
        InvalidateClientRect(&now, false);
        UpdateView();
    }
}

void CCListView::SetRubberBand(int32_t mode, bool redraw)
{
    m_drag.frameShown = mode == 0 || mode == 1;
    SetDragRect(m_drag.frameShown ? &m_drag.shown : nullptr, redraw);
}

// ---- resizing ----

bool CCListView::BeginResize(int x, int y)
{
    m_drag.mode = -1;
    m_drag.dragged = -1;
    // Takes the first selected cell with a handle under the mouse; a cell that is not selected
    // cannot be resized.
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        const int32_t handle = HitTestCellHandle(GetSelected(i), x, y);
        if (handle < 0)
            continue;
        RECT r;
        if (!GetCellDocRect(GetSelected(i), &r))
            continue;
        DocToViewRect(&r);
        m_drag.mode = handle;
        // This is a place in the selection, not a cell id; TrackResize, EndResize and OnLButtonUp
        // look the id up through it.
        m_drag.dragged = i;
        SetTrackCursor(handle);
        m_drag.last = POINT{x, y};
        // From here on tracked follows the mouse to the pixel, while shown gets the edges snapped
        // to the grid.
        m_drag.tracked = m_drag.shown = r;
        m_drag.frameShown = true;
        m_drag.resizing = true;
        SetDragRect(&m_drag.shown, true);
        OnCellResizing(GetSelected(i), m_drag.shown);
        return true;
    }
    return false;
}

// Adds each mouse step to tracked and snaps from there. With a grid of 10 pixels, four steps of 3
// add up to 12 and move the edge; snapped one at a time from shown, each of them could fall back
// to nothing.
void CCListView::TrackResize(int x, int y)
{
    const Edges e = EdgesOf(m_drag.mode);
    const int dx = x - m_drag.last.x, dy = y - m_drag.last.y;
    RECT& t = m_drag.tracked;
    if (e.left)
        t.left += dx;
    if (e.right)
        t.right += dx;
    if (e.top)
        t.top += dy;
    if (e.bottom)
        t.bottom += dy;
    // Edges that the mode does not move keep their old value and are not converted or snapped
    // again.
    RECT s = m_drag.shown;
    if (e.left)
        s.left = DocToViewX(SnapToGrid(ViewToDocX(t.left)));
    if (e.right)
        s.right = DocToViewX(SnapToGrid(ViewToDocX(t.right)), true);
    if (e.top)
        s.top = DocToViewY(SnapToGrid(ViewToDocY(t.top)));
    if (e.bottom)
        s.bottom = DocToViewY(SnapToGrid(ViewToDocY(t.bottom)), true);
    m_drag.shown = s;
    m_drag.last = POINT{x, y};
    SetDragRect(&m_drag.shown, true);
    OnCellResizing(GetSelected(m_drag.dragged), m_drag.shown);
}

// Tells whether a frame was up. The frame flag is dropped before SetDragRect so that its repaint
// leaves the frame out; m_drag.dragged keeps its value.
bool CCListView::EndResize()
{
    const bool shown = m_drag.frameShown;
    m_drag.resizing = false;
    m_drag.frameShown = false;
    SetDragRect(nullptr, true);
    OnCellResizing(GetSelected(m_drag.dragged), m_drag.shown);
    SetTrackCursor(-1);
    return shown;
}

// ---- moving ----

void CCListView::BeginMove(int x, int y)
{
    if (GetSelectionCount() == 0 && CountMarkedPageBreaks() == 0)
        return;
    // The box starts from the first item instead of from zeros, which would stretch it to the
    // document's origin.
    bool any = false;
    RECT box{0, 0, 0, 0};
    auto widen = [&](const RECT& r) {
        if (!any) {
            box = r;
            any = true;
            return;
        }
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    };
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        RECT r;
        if (GetCellDocRect(GetSelected(i), &r))
            widen(r);
    }
    const LVPageBreakList& breaks = m_doc->m_pageBreaks;
    for (int32_t i = 0; i < breaks.GetCount(); ++i) {
        const LVPageBreak& b = *breaks.GetAt(i);
        if (!b.marked)
            continue;
        if (!any) {
            // A break has a place on one axis alone: a vertical one at 5000 gives {5000, 0, 5000,
            // 0} when it comes first, and otherwise widens just left and right.
            box = b.vertical ? RECT{b.position, 0, b.position, 0} : RECT{0, b.position, 0, b.position};
            any = true;
        } else if (b.vertical) {
            box.left = std::min<LONG>(box.left, b.position);
            box.right = std::max<LONG>(box.right, b.position);
        } else {
            box.top = std::min<LONG>(box.top, b.position);
            box.bottom = std::max<LONG>(box.bottom, b.position);
        }
    }
    m_drag.start = box;
    RECT view = box;
    DocToViewRect(&view);
    m_drag.tracked = m_drag.shown = view;
    // OnMouseMove passes the point of the press, so the first TrackMove shifts by nothing and the
    // next one makes up the full way from the press.
    m_drag.last = POINT{x, y};
    m_drag.moving = true;
    m_drag.frameShown = true;
    m_drag.resizing = false;
    m_drag.rubberBand = false;
    SetTrackCursor(8);
    SetDragRect(&m_drag.shown, true);
    TrackMove(x, y);
}

void CCListView::TrackMove(int x, int y)
{
    OffsetRect(&m_drag.tracked, x - m_drag.last.x, y - m_drag.last.y);
    m_drag.last = POINT{x, y};
    const int32_t left = SnapToGrid(ViewToDocX(m_drag.tracked.left));
    const int32_t top = SnapToGrid(ViewToDocY(m_drag.tracked.top));
    // The size comes from the start box in document units, so rounding to pixels on the way does
    // not add up in the frame.
    const int32_t width = m_drag.start.right - m_drag.start.left;
    const int32_t height = m_drag.start.bottom - m_drag.start.top;
    m_drag.shown =
        RECT{DocToViewX(left), DocToViewY(top), DocToViewX(left + width, true), DocToViewY(top + height, true)};
    SetDragRect(&m_drag.shown, true);
    OnDragMoved(m_drag.shown);
}

// Clears moving and movePending, so OnLButtonUp reads moving before it calls this.
bool CCListView::EndMove()
{
    const bool shown = m_drag.frameShown;
    m_drag.frameShown = false;
    m_drag.moving = false;
    m_drag.movePending = false;
    SetDragRect(nullptr, true);
    SetTrackCursor(-1);
    return shown;
}

// ---- rubber band ----

void CCListView::BeginRubberBand(int x, int y, bool select)
{
    // Adding the scroll offset ties the start corner to the document. A press at 50 with 200
    // pixels scrolled is kept as 250; scrolled on to 300, that corner shows at -50 and the band
    // still starts at the same place in the document.
    const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
    m_drag.tracked = RECT{x + sx, y + sy, x + sx, y + sy};
    m_drag.shown = m_drag.tracked;
    m_drag.last = POINT{x + sx, y + sy};
    m_drag.bandSelects = select;
    m_drag.moving = false;
    m_drag.resizing = false;
    m_drag.rubberBand = true;
    // With a locked layout no frame is drawn, but the band still selects.
    if (!m_lockedLayout)
        SetRubberBand(select ? 1 : 0, true);
    OnRubberBand(m_drag.shown);
}

void CCListView::UpdateRubberBand(int x, int y, bool redraw)
{
    const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
    const RECT before = NormalizedRect(m_drag.tracked);
    m_drag.tracked.right = x + sx;
    m_drag.tracked.bottom = y + sy;
    m_drag.shown = m_drag.tracked;
    const RECT after = NormalizedRect(m_drag.tracked);
    if (!m_lockedLayout && m_drag.frameShown)
        SetDragRect(&m_drag.shown, redraw);
    // Band pixels (with the scroll offset) to document units.
    auto toDoc = [&](RECT r) {
        r = RECT{r.left - sx, r.top - sy, r.right - sx, r.bottom - sy};
        ViewToDocRect(&r);
        return r;
    };
    const RECT oldDoc = toDoc(before), newDoc = toDoc(after);
    bool changed = false;
    // Cells of the old band that the new one no longer meets get the
    // opposite action; cells of the new band get the band's action.
    if (!EqualRect(&oldDoc, &newDoc)) {
        for (CellId id : CellsInScreenRect(before)) {
            RECT r;
            GetCellDocRect(id, &r);
            if (RectsMeet(r, newDoc))
                continue;
            if (m_drag.bandSelects && IsCellSelected(id)) {
                DeselectCell(id, m_lockedLayout != 0);
                changed = true;
            } else if (!m_drag.bandSelects && !IsCellSelected(id)) {
                SelectCell(id, m_lockedLayout != 0, false);
                changed = true;
            }
        }
        // The call stands before the || so that it runs even when something has changed already.
        changed = SelectCellsInRect(newDoc, m_drag.bandSelects) || changed;
    }
    m_drag.last = POINT{x + sx, y + sy};
    OnRubberBand(m_drag.shown);
    if (changed)
        UpdateView();
}

void CCListView::EndRubberBand()
{
    SetTrackCursor(-1);
    m_drag.frameShown = false;
    SetDragRect(nullptr, true);
    const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
    RECT band = NormalizedRect(m_drag.tracked);
    band = RECT{band.left - sx, band.top - sy, band.right - sx, band.bottom - sy};
    ViewToDocRect(&band);
    const bool wait = m_doc->m_cellsAllocated > kWaitCursorCells && GetSafeHwnd();
    HCURSOR previous = wait ? SetCursor(LoadCursorA(nullptr, IDC_WAIT)) : nullptr;
    m_doc->RebuildSelectionList();
    if (wait)
        SetCursor(previous);
    bool marked = false;
    const LVPageBreakList& breaks = m_doc->m_pageBreaks;
    for (int32_t i = 0; i < breaks.GetCount(); ++i) {
        const LVPageBreak& b = *breaks.GetAt(i);
        // Just the break's own axis is compared: a vertical break at 5000 is caught by a band from
        // 4000 to 6000 at any height. Breaks get marked here and not unmarked, even when the band
        // deselects cells.
        const bool inside = b.vertical ? band.left <= b.position && b.position <= band.right
                                       : band.top <= b.position && b.position <= band.bottom;
        if (inside && !b.marked) {
            SetPageBreakMarked(i, true);
            marked = true;
        }
    }
    if (marked)
        UpdateView();
    m_drag.rubberBand = false;
    m_drag.tracked = m_drag.shown = RECT{0, 0, 0, 0};
}

// ---- the mouse handlers ----

void CCListView::OnLButtonDown(UINT flags, int x, int y)
{
    // Decides what the drag will be: resizing by a handle comes first, then a rubber band from an
    // empty spot, a pending move or a change of marks. OnMouseMove follows the flags set in
    // m_drag, and OnLButtonUp carries the result into the document.
    const bool shift = (flags & MK_SHIFT) != 0;
    if (!m_lockedLayout && BeginResize(x, y)) {
        if (GetSafeHwnd()) {
            // With the capture, the moves and the release arrive even when the mouse has left the
            // window.
            SetCapture(GetSafeHwnd());
            CGWnd::OnLButtonDown(flags, x, y);
        }
        return;
    }
    m_drag.movePending = false;
    m_drag.rubberBand = false;
    const CellId c = HitTestCell(x, y);
    const int32_t b = HitTestPageBreak(x, y);
    if (b == -1)
        SetFocusCell(c);
    if (c == kNoCell && b == -1) {
        if (!shift)
            ClearSelection();
        BeginRubberBand(x, y, true);
    } else if (!shift) {
        // A press is not a move yet: OnMouseMove starts one after the mouse has gone more than
        // kMoveThreshold pixels from here on either axis.
        m_drag.press = POINT{x, y};
        m_drag.movePending = !m_lockedLayout;
        if (c != kNoCell) {
            // A click on a cell that is already selected keeps the selection, so the whole group
            // can be dragged. A locked layout has no moves and starts afresh.
            if (m_lockedLayout || !IsCellSelected(c))
                ClearSelection(c);
            if (m_stylePasteMode) {
                PasteStyle(true, c);
            } else {
                SelectCell(c, false, false);
                if (m_lockedLayout)
                    BeginRubberBand(x, y, true);
                else
                    SetTrackCursor(8);
            }
        } else if (!m_doc->m_pageBreaks.GetAt(b)->marked) {
            ClearSelection();
            SetPageBreakMarked(b, true);
        }
        SetStylePasteMode(false);
    } else if (c != kNoCell) {
        // Shift on a selected cell drops it and starts a band that deselects. On another cell it
        // selects or pastes the style, and the band selects.
        if (IsCellSelected(c)) {
            DeselectCell(c, false);
            BeginRubberBand(x, y, false);
        } else {
            if (m_stylePasteMode)
                PasteStyle(false, c);
            else
                SelectCell(c, false, false);
            BeginRubberBand(x, y, true);
        }
    } else {
        SetPageBreakMarked(b, !m_doc->m_pageBreaks.GetAt(b)->marked);
        SetStylePasteMode(false);
    }
    UpdateView();
    if (GetSafeHwnd()) {
        SetCapture(GetSafeHwnd());
        CGWnd::OnLButtonDown(flags, x, y);
    }
}

void CCListView::AutoScroll(int x, int y)
{
    const SIZE client = ViewClientSize();
    // Steps for one mouse move, by distance from the window: in a client 400 wide, x 395 gives 1,
    // x 408 gives 2 and x 430 gives 3.
    auto steps = [](int at, int extent) {
        const int outside = at < 0 ? -at : at - extent;
        return outside <= 0 ? 1 : outside <= 10 ? 2 : 3;
    };
    // The zone reaches 10 pixels inside each side. The left one is skipped at the start of the
    // document, while at the far end HandleScroll clamps the position.
    if (x >= client.cx - 10 || (x <= 10 && m_scrollX > 0)) {
        const UINT code = x <= 10 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = steps(x, client.cx); i > 0; --i)
            HandleScroll(true, code, 0);
    }
    if (y >= client.cy - 10 || (y <= 10 && m_scrollY > 0)) {
        const UINT code = y <= 10 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = steps(y, client.cy); i > 0; --i)
            HandleScroll(false, code, 0);
    }
}

void CCListView::OnMouseMove(UINT flags, int x, int y)
{
    if (flags & MK_LBUTTON) {
        if (m_drag.movePending) {
            if (m_drag.moving)
                TrackMove(x, y);
            else if (std::abs(x - m_drag.press.x) > kMoveThreshold || std::abs(y - m_drag.press.y) > kMoveThreshold)
                BeginMove(m_drag.press.x, m_drag.press.y);
        } else if (m_drag.moving) {
            TrackMove(x, y);
        } else if (m_drag.resizing) {
            TrackResize(x, y);
        } else if (m_drag.rubberBand) {
            UpdateRubberBand(x, y, true);
        }
        // Runs after tracking, so the frame takes in the new scroll position at the next mouse
        // move. Resizing does not scroll.
        if (!m_drag.resizing && (m_drag.moving || m_drag.rubberBand))
            AutoScroll(x, y);
    }
    if (GetSafeHwnd())
        CGWnd::OnMouseMove(flags, x, y);
}

void CCListView::OnLButtonUp(UINT flags, int x, int y)
{
    if (GetSafeHwnd() && GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    if (m_drag.resizing) {
        RECT shown = m_drag.shown;
        ViewToDocRect(&shown);
        const CellId id = GetSelected(m_drag.dragged);
        if (EndResize() && GetSelectionCount() > 0 && IsValidCell(id)) {
            PushUndo();
            InvalidateCell(id);
            RECT old;
            GetCellDocRect(id, &old);
            const int32_t half = m_doc->m_gridStep / 2;
            // An edge within half a grid step of its old place counts as not moved. With a step of
            // 100 and an old edge at 1000, 1040 goes back to 1000 and 1060 stays, for
            // SnapRectToGrid to settle.
            auto keep = [half](LONG now, LONG before) { return std::abs(now - before) <= half ? before : now; };
            RECT r{keep(shown.left, old.left), keep(shown.top, old.top), keep(shown.right, old.right),
                   keep(shown.bottom, old.bottom)};
            SnapRectToGrid(&r);
            CellId moved = id;
            // SetCellRect takes the id by pointer and can give the cell another one, so the result
            // is written back to the selection.
            SetCellRect(&moved, r, true);
            if (CellId* entry = m_doc->SelectedEntry(m_drag.dragged))
                *entry = moved;
        }
    } else if (m_drag.moving || m_drag.movePending) {
        const RECT shown = m_drag.shown;
        const bool moved = m_drag.moving;
        // EndMove stands first so that the frame and cursor are put back after a plain click too;
        // then moved is false and the cells stay as they are.
        if (EndMove() && moved) {
            const int32_t left = std::max(0, ViewToDocX(shown.left));
            const int32_t top = std::max(0, ViewToDocY(shown.top));
            // One distance serves all items, measured from the start box: with a step of 100, a
            // start at 1030 and a frame at 1520 give 1500 - 1030 = 470.
            const int32_t dx = SnapToGrid(left) - m_drag.start.left;
            const int32_t dy = SnapToGrid(top) - m_drag.start.top;
            // A move that ends where it began leaves no undo step.
            if ((dx || dy) && (GetSelectionCount() > 0 || CountMarkedPageBreaks() > 0)) {
                PushUndo();
                for (int32_t i = 0; i < GetSelectionCount(); ++i) {
                    RECT r;
                    if (!GetCellDocRect(GetSelected(i), &r))
                        continue;
                    InvalidateCell(GetSelected(i));
                    OffsetRect(&r, dx, dy);
                    // Pushes a cell that would start before 0 back in without changing its size:
                    // -300 to 700 becomes 0 to 1000.
                    if (r.left < 0)
                        OffsetRect(&r, -r.left, 0);
                    if (r.top < 0)
                        OffsetRect(&r, 0, -r.top);
                    SnapRectToGrid(&r);
                    SetCellRect(m_doc->SelectedEntry(i), r, false);
                    InvalidateCell(GetSelected(i));
                }
                LVPageBreakList& breaks = m_doc->m_pageBreaks;
                for (int32_t i = 0; i < breaks.GetCount(); ++i) {
                    LVPageBreak& b = *breaks.GetAt(i);
                    if (!b.marked)
                        continue;
                    InvalidatePageBreakLine(i);
                    // A break moves along its own axis alone and stops at 0; its line is repainted
                    // at the old and the new place.
                    b.position = std::max(0, b.position + (b.vertical ? dx : dy));
                    InvalidatePageBreakLine(i);
                }
                UpdateScrollBars();
                UpdateView();
            }
        }
        m_drag.movePending = false;
        SetTrackCursor(-1);
    } else if (m_drag.rubberBand) {
        EndRubberBand();
        // Holding Shift keeps the style paste mode on for further cells.
        if (!(flags & MK_SHIFT))
            SetStylePasteMode(false);
    }
    if (GetSafeHwnd())
        CGWnd::OnLButtonUp(flags, x, y);
}

void CCListView::OnRButtonDown(UINT flags, int x, int y)
{
    // Ends a running drag as if the left button had gone up, before the menu changes the
    // selection.
    if (GetSafeHwnd() && GetCapture() == GetSafeHwnd())
        OnLButtonUp(flags, x, y);
    if (m_popupMenu) {
        // The click is posted again instead of handled here, so it is taken up after the open menu
        // has been destroyed.
        DestroyPopupMenu();
        PostMessageA(GetSafeHwnd(), WM_RBUTTONDOWN, flags, MAKELPARAM(x, y));
        return;
    }
    const CellId c = HitTestCell(x, y);
    MenuItems().Clear();
    bool show = false;
    if (c == kNoCell) {
        if (HitTestPageBreak(x, y) == -1) {
            ClearSelection();
            SetFocusCell(kNoCell);
            UpdateView();
        }
        show = ShowSectionMenu(x, y);
    } else {
        // A right click on a selected cell keeps the selection, so the menu opens with the whole
        // group still selected.
        if (!IsCellSelected(c)) {
            ClearSelection(c);
            SelectCell(c, false, false);
            SetFocusCell(c);
        }
        show = ShowCellMenu(c);
    }
    if (show && GetSafeHwnd()) {
        POINT at{x, y};
        ClientToScreen(GetSafeHwnd(), &at);
        SetMenuPosition(at.x, at.y);
        TrackPopupMenu();
        SetMenuPosition(-1, -1);
    }
    if (GetSafeHwnd())
        CGWnd::OnRButtonDown(flags, x, y);
}
