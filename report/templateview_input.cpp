// Editing a template by mouse and keyboard: the object tools that draw new
// cells and page breaks, dragging section strips to resize sections,
// double clicks, the key table (moving and resizing the selection by grid
// steps, the clipboard, undo, scrolling), the cursor with the descriptions
// under it, and the wheel.
#include <algorithm>

#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "report/cell_flags.h"
#include "report/reportview.h"
#include "report/section_run.h"
#include "report/templateview.h"
#include "report/view_commands.h"

namespace {

// The buttons of the objects tool bar an object tool releases.
constexpr UINT kObjectToolButtons[] = {40066, 40092, 40067, 40068, 40069, 40070, 40071, 40072, 40073};

// A modifier is held when the high byte of its key state is set.
bool ModifierHeld(int key)
{
    return (GetKeyState(key) & 0xFF00) != 0;
}

// A tool rectangle dragged up and left has its edges swapped: {100, 80, 40, 20} becomes {40, 20,
// 100, 80}.
RECT Ordered(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

// ---- object tools ----

void CBlankovarTemplateView::OnToolCommand(UINT id)
{
    // The tool state is dropped first and set again only if the clicked button is now down, so
    // releasing a pressed tool button turns the tool off. The other object buttons are released,
    // so the tools exclude one another.
    m_toolActive = false;
    m_insertTool = 0;
    for (UINT button : kObjectToolButtons)
        if (button != id)
            SetToolButtonPressed(FindToolButton(button), false);
    if (id == kSelectionTool)
        return;
    if (IsToolButtonPressed(FindToolButton(id))) {
        m_toolActive = true;
        m_insertTool = id;
    }
}

void CBlankovarTemplateView::ResetInsertTool()
{
    // With the keep button down the tool stays active, ready to draw the next object; otherwise
    // the view falls back to the selection tool. m_insertTool is cleared only after it has named
    // the button to release.
    if (IsToolButtonPressed(FindToolButton(kKeepToolButton)))
        return;
    SetToolButtonPressed(FindToolButton(m_insertTool), false);
    m_toolActive = false;
    m_insertTool = 0;
    SetToolButtonPressed(FindToolButton(kSelectionTool), true);
}

// ---- section strips ----

int32_t CBlankovarTemplateView::HitTestSectionStrip(int x, int y) const
{
    // The result packs two facts into one number: the section index, with the kVerticalStrip bit
    // added for a vertical strip. Callers mask the bit out again to get the index. Vertical strips
    // are tried first and win where two strips overlap.
    const POINT p{x, y};
    for (bool vertical : {true, false}) {
        for (int32_t i = 0; i < GetSectionCount(vertical); ++i) {
            RECT r;
            GetSectionStripRect(vertical, i, &r);
            if (PtInRect(&r, p))
                return vertical ? (kVerticalStrip | i) : i;
        }
    }
    return kNoStrip;
}

void CBlankovarTemplateView::BeginStripDrag(bool vertical, int32_t index, int x, int y)
{
    m_stripDrag = true;
    m_stripVertical = vertical;
    m_stripIndex = index;
    m_stripStart = m_stripPoint = POINT{x, y};
    GetSectionStripRect(vertical, index, &m_stripRect);
    // The cell drag flags are cleared so that the strip is the only thing being dragged, while
    // frameShown is set for EndStripDrag to report.
    m_drag.moving = m_drag.movePending = m_drag.resizing = m_drag.rubberBand = false;
    m_drag.frameShown = true;
    SetDragRect(&m_stripRect, true);
}

void CBlankovarTemplateView::TrackStripDrag(int x, int y)
{
    // Each move starts again from the strip's original rectangle and shifts it along one axis
    // only: pressed at x 200 and now at 230, a vertical strip is drawn 30 to the right.
    RECT r = m_stripRect;
    if (m_stripVertical)
        OffsetRect(&r, x - m_stripStart.x, 0);
    else
        OffsetRect(&r, 0, y - m_stripStart.y);
    m_stripPoint = POINT{x, y};
    SetDragRect(&r, true);
}

bool CBlankovarTemplateView::EndStripDrag()
{
    // Read before it is cleared: the caller resizes the section only if the frame was still shown
    // at the release.
    const bool shown = m_drag.frameShown;
    m_stripDrag = false;
    m_drag.frameShown = false;
    SetDragRect(nullptr, true);
    m_drag.frame = RECT{0, 0, 0, 0};
    return shown;
}

// The space the section's own cells need, measured from its start. With earlier sections of 100
// and 150 the start is 250, and a cell at 300 with a width of 80 ends at 380, giving 130. A
// section without cells gives 0.
int32_t CBlankovarTemplateView::GetSectionContentExtent(bool vertical, int32_t index) const
{
    // Cells are placed without the strips: the section starts after the
    // extents of the earlier ones.
    int32_t start = 0;
    for (int32_t i = 0; i < index && i < GetSectionCount(vertical); ++i)
        start += GetSection(vertical, i)->size;
    int32_t extent = 0;
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        const CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            const CCell& cell = page.m_cells[i];
            if (cell.IsEmpty() || cell.GetAnchor(vertical ? 1 : 0) != index)
                continue;
            const int32_t end = vertical ? cell.GetLeft() + cell.GetWidth() : cell.GetTop() + cell.GetHeight();
            extent = std::max(extent, end - start);
        }
    }
    return extent;
}

void CBlankovarTemplateView::ResizeSectionBy(bool vertical, int32_t index, int32_t delta)
{
    if (index < 0 || index >= GetSectionCount(vertical))
        return;
    LVSection& section = vertical ? Doc().m_vSections[index] : Doc().m_hSections[index];
    const int32_t old = section.size;
    const int32_t floor = GetSectionContentExtent(vertical, index);
    // The content is the lower limit. On a grid of 10, an old size of 200, a delta of -80 and
    // content of 150 give max(120, 150) = 150, so the shift below is -50, not -80.
    const int32_t extent = std::max(0, SnapToGrid(std::max(old + delta, floor)));
    section.size = extent;
    RecalcSectionPixels();
    const int32_t shift = extent - old;
    if (shift != 0) {
        for (int32_t p = 0; p < GetPageCount(); ++p) {
            CLVPage& page = *GetPage(p);
            for (int32_t i = 0; i < page.m_count; ++i) {
                CCell& cell = page.m_cells[i];
                const int32_t anchor = cell.GetAnchor(vertical ? 1 : 0);
                // Cells of this and earlier sections stay where they are; cells of later sections,
                // and those with a negative anchor, follow the moved edge.
                if (cell.IsEmpty() || (anchor >= 0 && anchor <= index))
                    continue;
                if (vertical)
                    cell.m_left = std::max(0, cell.m_left + shift);
                else
                    cell.m_top = std::max(0, cell.m_top + shift);
            }
        }
        RepaginateCells();
        // Repagination can put cells on other pages, and cell ids are made of page and index, so
        // the selection list is rebuilt after it.
        Doc().RebuildSelectionList();
        GrowExtent(vertical, shift);
        SetModified(true);
    }
    UpdateScrollBars();
    InvalidateClientRect(nullptr, false);
    SendSectionBands(vertical);
}

// ---- mouse ----

void CBlankovarTemplateView::OnLButtonDown(UINT flags, int x, int y)
{
    // An active tool takes the press ahead of strips and cells. The capture keeps the moves and
    // the release coming when the mouse leaves the window, and m_inserting marks that a press
    // began the drawing.
    if (m_toolActive) {
        if (GetSafeHwnd())
            SetCapture(GetSafeHwnd());
        m_toolRect = RECT{x, y, x, y};
        m_toolPoint = POINT{x, y};
        m_inserting = true;
        m_drag.frameShown = true;
        SetDragRect(&m_toolRect, true);
        SendMoveStatus(m_toolRect);
        return;
    }
    if (const int32_t strip = HitTestSectionStrip(x, y); strip != kNoStrip) {
        if (GetSafeHwnd())
            SetCapture(GetSafeHwnd());
        BeginStripDrag((strip & kVerticalStrip) != 0, strip & ~kVerticalStrip, x, y);
        return;
    }
    CCListView::OnLButtonDown(flags, x, y);
}

void CBlankovarTemplateView::OnMouseMove(UINT flags, int x, int y)
{
    if (!m_toolActive) {
        if ((flags & MK_LBUTTON) && m_stripDrag)
            TrackStripDrag(x, y);
        else
            CCListView::OnMouseMove(flags, x, y);
        return;
    }
    if (!m_inserting)
        return;
    // Only the right and bottom edges follow the mouse, so the rectangle may turn inside out while
    // drawing; OnLButtonUp puts the edges in order.
    m_toolRect.right += x - m_toolPoint.x;
    m_toolRect.bottom += y - m_toolPoint.y;
    m_toolPoint = POINT{x, y};
    SetDragRect(&m_toolRect, true);
    SendMoveStatus(m_toolRect);
}

void CBlankovarTemplateView::OnLButtonUp(UINT flags, int x, int y)
{
    if (!m_toolActive) {
        if (m_stripDrag) {
            PushUndo();
            const int32_t delta = m_stripVertical ? ScreenToLogicalX(m_stripPoint.x - m_stripStart.x)
                                                  : ScreenToLogicalY(m_stripPoint.y - m_stripStart.y);
            const bool vertical = m_stripVertical;
            const int32_t index = m_stripIndex;
            if (GetSafeHwnd() && GetCapture() == GetSafeHwnd())
                ReleaseCapture();
            if (EndStripDrag())
                ResizeSectionBy(vertical, index, delta);
        }
        CCListView::OnLButtonUp(flags, x, y);
        return;
    }
    if (!m_inserting)
        return;
    if (GetSafeHwnd() && GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    m_drag.frameShown = false;
    SetDragRect(nullptr, false);
    m_drag.frame = RECT{0, 0, 0, 0};
    RECT r = Ordered(m_toolRect);
    // A plain click still makes an object of usable size: at (100, 40) the rectangle becomes {100,
    // 40, 150, 55}. This happens in pixels, before the conversion to document coordinates.
    if (r.right - r.left < 4)
        r.right = r.left + 50;
    if (r.bottom - r.top < 4)
        r.bottom = r.top + 15;
    ViewToDocRect(&r);
    // m_notify stays false while the object is built and is set back below; a return added in
    // between would leave it off.
    m_notify = false;
    PushUndo();
    if (m_insertTool == static_cast<UINT>(kToolPageBreak)) {
        Doc().m_pageBreaks.Insert(false, SnapToGrid(r.top), -1, -1, nullptr, -1, -1, nullptr, "", "");
    } else {
        const CellId id = AddCell(r);
        if (CCell* cell = GetCell(id)) {
            switch (static_cast<int32_t>(m_insertTool)) {
            case kToolPlainText: cell->m_flags |= CellFlag::kNoEvaluation; break;
            case kToolEvaluatedText: cell->m_flags &= ~CellFlag::kNoEvaluation; break;
            case kToolBarcode: cell->SetContentKind(kCellBarcode); break;
            case kToolChart: cell->SetContentKind(kCellChart); break;
            default: break;
            }
            ClearSelection();
            for (int32_t side = 0; side < 4; ++side)
                SetCellBorderStyle(id, side, 1);
            SelectCell(id, false, false);
        }
    }
    m_notify = true;
    SetModified(true);
    m_toolRect = RECT{0, 0, 0, 0};
    m_toolPoint = POINT{0, 0};
    // Must follow the choice of object above, since it may set m_insertTool to 0.
    ResetInsertTool();
    m_inserting = false;
    UpdateScrollBars();
    InvalidateClientRect(nullptr, false);
    UpdateSelectionStatus();
}

// Cells come first, then strips, then page breaks. A double click on a cell ends here even with
// nothing selected; Alt opens the properties instead of entering a value.
void CBlankovarTemplateView::OnLButtonDblClk(UINT, int x, int y)
{
    if (HitTestCell(x, y) != kNoCell) {
        if (GetSelectionCount() > 0) {
            if (ModifierHeld(VK_MENU))
                EditCellProperties();
            else
                OnEnterValue();
        }
        return;
    }
    if (const int32_t strip = HitTestSectionStrip(x, y); strip != kNoStrip) {
        m_menuSectionVertical = (strip & kVerticalStrip) != 0;
        m_menuSection = strip & ~kVerticalStrip;
        EditSectionProperties();
        return;
    }
    const POINT doc = ViewToDocPoint(POINT{x, y});
    const int32_t half = Doc().m_gridStep / 2;
    if (Doc().m_pageBreaks.HitTest(doc.x, doc.y, half, half) >= 0)
        EditPageBreak();
}

void CBlankovarTemplateView::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The tool and strip rectangles are kept in window coordinates, so scrolling during a drag
    // would put them over a different part of the document.
    if (m_toolActive || m_stripDrag)
        return;
    CCListView::OnMouseWheel(wParam, lParam);
}

// ---- keyboard ----

int32_t CBlankovarTemplateView::KeyStep() const
{
    // A fine grid would make the keys crawl: a step of 5 is raised to 10, a step of 25 is kept.
    return std::max<int32_t>(Doc().m_gridStep, 10);
}

// Directions are those of OnKeyDown: 0 down, 1 up, 2 left, 3 right. With a key step of 10 and 10
// steps, left gives dx = -100 and dy = 0. The check for a selection comes before PushUndo, so a
// call without one adds no undo step.
void CBlankovarTemplateView::MoveSelectionByKeys(int32_t direction, int32_t steps)
{
    if (!Doc().HasSelectionList())
        return;
    const int32_t amount = KeyStep() * steps;
    const int32_t dx = direction == 2 ? -amount : direction == 3 ? amount : 0;
    const int32_t dy = direction == 0 ? amount : direction == 1 ? -amount : 0;
    PushUndo();
    m_notify = false;
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        RECT r;
        if (!GetCellDocRect(GetSelected(i), &r))
            continue;
        RedrawCell(GetSelected(i));
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        // Only the position is clamped, so the size survives at the edge: a cell from 30 to 90
        // moved left by 100 ends at 0 to 60.
        r.left = std::max<LONG>(0, r.left + dx);
        r.top = std::max<LONG>(0, r.top + dy);
        r.right = r.left + width;
        r.bottom = r.top + height;
        SetCellRect(Doc().SelectedEntry(i), r, true);
    }
    for (int32_t i = 0; i < Doc().m_pageBreaks.GetCount(); ++i) {
        LVPageBreak* b = Doc().m_pageBreaks.GetAt(i);
        if (!b->marked)
            continue;
        // Marked breaks move with the cells, each along its own axis. The line is invalidated at
        // the old place and again at the new one, or the old line would stay on screen.
        InvalidatePageBreakLine(i);
        b->position = SnapToGrid(std::max(0, b->position + (b->vertical ? dx : dy)));
        InvalidatePageBreakLine(i);
    }
    m_notify = true;
    SetModified(true);
    UpdateScrollBars();
    UpdateView();
    UpdateSelectionStatus();
}

void CBlankovarTemplateView::ResizeSelectionByKeys(int32_t direction)
{
    if (!Doc().HasSelectionList())
        return;
    const int32_t step = KeyStep();
    PushUndo();
    m_notify = false;
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        RECT r;
        if (!GetCellDocRect(GetSelected(i), &r))
            continue;
        RedrawCell(GetSelected(i));
        // Only the bottom and right edges move. Shrinking stops at zero size: top 40 and bottom 45
        // with a step of 10 give a bottom of 40, not 35.
        switch (direction) {
        case 0: r.bottom += step; break;
        case 1: r.bottom = std::max<LONG>(r.top, r.bottom - step); break;
        case 2: r.right = std::max<LONG>(r.left, r.right - step); break;
        default: r.right += step; break;
        }
        SetCellRect(Doc().SelectedEntry(i), r, true);
    }
    m_notify = true;
    SetModified(true);
    UpdateScrollBars();
    UpdateView();
    UpdateSelectionStatus();
}

void CBlankovarTemplateView::ScrollByKey(bool vertical, int32_t kind)
{
    UINT code = SB_LINEUP;
    switch (kind) {
    case 1: code = SB_LINEDOWN; break;
    case 5: code = SB_PAGEDOWN; break;
    case 6: code = SB_PAGEUP; break;
    case 7: code = SB_TOP; break;
    case 8: code = SB_BOTTOM; break;
    default: break;
    }
    // The Win32 codes for left and right have the same values as those for up and down, so one set
    // serves both bars. HandleScroll takes a horizontal flag, hence the negation.
    HandleScroll(!vertical, code, 0);
}

LRESULT CBlankovarTemplateView::OnKeyDown(WPARAM key, LPARAM)
{
    const bool ctrl = ModifierHeld(VK_CONTROL), shift = ModifierHeld(VK_SHIFT), alt = ModifierHeld(VK_MENU);
    const bool plain = !ctrl && !shift && !alt;
    const bool selected = GetSelectionCount() > 0;
    switch (key) {
    case VK_RETURN:
        if (plain)
            OnEnterValue();
        break;
    case VK_ESCAPE: {
        // Leaving the style paste mode changes the cursor at once, without waiting for the mouse
        // to move, but only if it is over this window.
        SetStylePasteMode(false);
        POINT at{0, 0};
        GetCursorPos(&at);
        if (GetSafeHwnd() && WindowFromPoint(at) == GetSafeHwnd()) {
            ScreenToClient(GetSafeHwnd(), &at);
            if (HCURSOR shape = TrackCursorAt(at, true))
                SetCursor(shape);
        }
        break;
    }
    case VK_PRIOR:
    case VK_NEXT:
        if (!ctrl)
            ScrollByKey(true, key == VK_PRIOR ? 6 : 5);
        break;
    case VK_HOME:
    case VK_END: ScrollByKey(ctrl, key == VK_HOME ? 7 : 8); break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const int32_t direction = key == VK_DOWN ? 0 : key == VK_UP ? 1 : key == VK_LEFT ? 2 : 3;
        // Without a selection the arrows scroll by a line; directions 0 and 1 are the vertical
        // ones, and down and right share the forward code 1. With one, Shift alone resizes, and
        // other combinations move, ten steps at a time with Ctrl.
        if (!selected)
            ScrollByKey(direction < 2, direction == 0 || direction == 3 ? 1 : 0);
        else if (shift && !ctrl && !alt)
            ResizeSelectionByKeys(direction);
        else
            MoveSelectionByKeys(direction, ctrl ? 10 : 1);
        break;
    }
    case VK_INSERT:
        if (ctrl && !shift && !alt)
            OnCopy();
        else if (shift && !ctrl && !alt)
            OnPaste();
        break;
    case VK_DELETE:
        if (shift && !ctrl && !alt)
            OnCut();
        else if (plain)
            OnDelete();
        break;
    case VK_F3: FindNext(); break;
    default:
        if (!ctrl || shift || alt)
            break;
        switch (key) {
        case 'A': OnSelectAllCommand(); break;
        case 'C': OnCopy(); break;
        case 'X': OnCut(); break;
        case 'V': OnPaste(); break;
        case 'Z': OnUndoCommand(); break;
        case 'Y': OnRedoCommand(); break;
        case 'F': OnFind(); break;
        case 'G': FindNext(); break;
        case 'H': OnFindReplace(); break;
        case 'L': ReplaceNext(); break;
        default: break;
        }
        break;
    }
    return 0;
}

void CBlankovarTemplateView::OnSysKeyDown(WPARAM key, LPARAM flags)
{
    // Windows sends Alt+Enter as a system key message, so it is handled here and not in OnKeyDown.
    if (key == VK_RETURN && ModifierHeld(VK_MENU)) {
        EditCellProperties();
        return;
    }
    CCListView::OnSysKeyDown(key, flags);
}

void CBlankovarTemplateView::OnSetFocus(HWND previous)
{
    if (GetSelectionCount() > 0)
        UpdateSelectionStatus();
    CCListView::OnSetFocus(previous);
}

void CBlankovarTemplateView::OnActivateView(BOOL activate, CGView* activated, CGView* deactivated)
{
    if (activate && activated == this && deactivated != this)
        SetZoomAndNotify(static_cast<WPARAM>(GetZoom()), 0);
    CCListView::OnActivateView(activate, activated, deactivated);
}

// ---- cursor, descriptions and the cursor's status text ----

HCURSOR CBlankovarTemplateView::TrackCursorAt(POINT client, bool inClient)
{
    // Returns the shape for the caller to set, and on the way updates the hover state, tool tips
    // and status text. Strips take precedence, then a resize in progress, then the style paste
    // mode; cells and their handles count only when no tool is active.
    const int32_t strip = inClient ? HitTestSectionStrip(client.x, client.y) : kNoStrip;
    HCURSOR shape = nullptr;
    CellId hovered = kNoCell;
    if (strip == kNoStrip) {
        if (m_drag.resizing) {
            SetTrackCursor(m_drag.mode);
            // SetTrackCursor sets the cursor itself, and reading it back gives OnSetCursor a shape
            // that is already in place.
            shape = GetCursor();
        } else if (!inClient) {
            shape = LoadCursorA(nullptr, IDC_ARROW);
        } else if (IsStylePasteMode()) {
            shape = Cursor(kCursorStylePaste);
        } else {
            const CellId cell = HitTestCell(client.x, client.y);
            if (cell == kNoCell || m_toolActive) {
                const POINT doc = ViewToDocPoint(client);
                const int32_t half = Doc().m_gridStep / 2;
                if (Doc().m_pageBreaks.HitTest(doc.x, doc.y, half, half) >= 0)
                    shape = Cursor(kCursorPageBreak);
                else
                    shape = m_toolActive ? Cursor(kCursorInsert) : LoadCursorA(nullptr, IDC_ARROW);
            } else {
                const int32_t handle = IsReadOnly() ? -1 : HitTestCellHandle(cell, client.x, client.y);
                if (handle >= 0) {
                    SetTrackCursor(handle);
                    shape = GetCursor();
                } else {
                    shape = Cursor(kCursorMove);
                    hovered = cell;
                }
            }
        }
    } else {
        shape = Cursor((strip & kVerticalStrip) ? kCursorVerticalStrip : kCursorHorizontalStrip);
    }

    if (hovered != kNoCell && hovered != m_hoveredCell) {
        const CString text = GetCellDescription(hovered);
        if (!text.IsBlank() && GetSafeHwnd())
            ShowToolTipAt(-1, -1, text, 500);
    }
    if (strip != kNoStrip && strip != m_hoveredSection) {
        const CString text = GetSectionDescription((strip & kVerticalStrip) != 0, strip & ~kVerticalStrip);
        if (!text.IsBlank() && GetSafeHwnd())
            ShowToolTipAt(-1, -1, text, 300);
    }
    m_hoveredCell = hovered;
    m_hoveredSection = inClient ? strip : kNoStrip;
    if (m_hoveredCell == kNoCell && m_hoveredSection == kNoStrip && GetSafeHwnd())
        HideToolTip();

    if (GetSelectionCount() == 0) {
        if (inClient) {
            const POINT doc = ViewToDocPoint(client);
            const CString text = CString("Координаты курсора: ") + FormatUnits(Doc().m_metric, doc.x) + ", " +
                                 FormatUnits(Doc().m_metric, doc.y);
            SendStatusText(text, 0);
        }
    } else if (m_statusPaneMessage != kStatusPane) {
        UpdateSelectionStatus();
    }
    return shape;
}

BOOL CBlankovarTemplateView::OnSetCursor(HWND, UINT hitTest, UINT)
{
    POINT at{0, 0};
    GetCursorPos(&at);
    if (GetSafeHwnd())
        ScreenToClient(GetSafeHwnd(), &at);
    if (HCURSOR shape = TrackCursorAt(at, hitTest == HTCLIENT); shape && shape != GetCursor())
        SetCursor(shape);
    // TRUE tells Windows that the cursor is settled, so the window class's cursor does not replace
    // it.
    return TRUE;
}
