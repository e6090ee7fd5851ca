// CDockBar: rows of docked bars, dropping a bar into them, and their layout.
#include "ui/framework/dockbar.h"

#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/wndclass.h"

#include <algorithm>

// Keeps docked bars in one flat vector, where a null closes a row, and turns that order into
// window positions. DockControlBar takes a bar out of its former dock bar, lets InsertBar choose
// the slot from the drop point, reparents the window and then asks the frame for a new layout.
// During layout, OnSizeParent lends the room left to CalcFixedLayout by way of m_layoutRect.
// CalcFixedLayout can add row breaks, so the vector changes in layout as well as in docking. Bars
// found in the vector are not owned and are tested with IsLiveObject before they are used.
CG_IMPLEMENT_DYNCREATE(CDockBar, CControlBar)

CDockBar::CDockBar()
{
    m_autoDelete = TRUE;
    // The leading break has to exist from the start: InsertBar compares the drop point with offset
    // 0 at it, and RemoveControlBar reads the entry before a bar, even before the first one.
    m_rows.push_back(nullptr);
    m_colors.SetColor(1, -2);  // button face until the frame sets its own
}

CDockBar::~CDockBar()
{
    // A bar may have been destroyed before its dock bar, so it is tested before it is touched. One
    // that has since moved to another dock bar keeps its pointer.
    for (CControlBar* bar : m_rows)
        if (bar && IsLiveObject(bar) && bar->m_dockBar == this)
            bar->m_dockBar = nullptr;
}

BOOL CDockBar::CreateDockBar(CGFrame* frame, DWORD style, UINT id)
{
    m_controlId = static_cast<int>(id);
    m_ownerFrame = frame;
    return CreateEx(0, "", style, 0, 0, 0, 0, frame, id, nullptr, CG_WNDCLASS_CONTROLBAR);
}

int CDockBar::FindBar(const CControlBar* bar, int skip) const
{
    // The bar itself is tested too, so a search for null does not match a row break.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (static_cast<int>(i) != skip && m_rows[i] == bar && bar)
            return static_cast<int>(i);
    return -1;
}

CControlBar* CDockBar::GetBarAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_rows.size())
        return nullptr;
    return m_rows[static_cast<size_t>(index)];
}

int CDockBar::CountShownBars() const
{
    int n = 0;
    // The dock flag decides, not the window's visibility: a flagged bar whose window is still
    // hidden counts.
    for (CControlBar* bar : m_rows)
        if (bar && IsLiveObject(bar) && bar->m_shownInDock)
            ++n;
    return n;
}

void CDockBar::RelayoutFrame() const
{
    if (auto* frame = dynamic_cast<CGFrame*>(GetParentFrame()))
        frame->RecalcLayout();
}

int CDockBar::InsertBar(CControlBar* bar, const RECT& rect, POINT centre)
{
    const bool horizontal = m_orientation == 1;
    const int along = horizontal ? rect.left : rect.top;
    const int across = horizontal ? centre.y : centre.x;
    int thickness = 0, offset = 0;
    size_t position = 0;
    // Bars move `position` along the row; the break that ends the row decides whether the drop
    // belongs there. With A at x 0 and B at x 100 in a row 26 high, a drop at left 60 and centre y
    // 12 passes A but not B, so position is 1; at the closing break 12 < 26, and the bar goes in
    // at index 2, between them.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CControlBar* other = m_rows[i];
        if (other) {
            if (!IsLiveObject(other) || !other->m_shownInDock || !other->m_hWnd)
                continue;
            RECT r{};
            GetWindowRect(other->m_hWnd, &r);
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            thickness = std::max<int>(thickness, horizontal ? r.bottom - r.top : r.right - r.left - 1);
            if (along > (horizontal ? r.left : r.top))
                position = i;
            continue;
        }
        offset += thickness;
        thickness = 0;
        // The offset is the far edge of the row just closed. At i = 0 it is still 0, so only a
        // negative centre, such as -5, opens a new first row.
        if (across < offset) {
            if (i == 0) {
                m_rows.insert(m_rows.begin(), nullptr);
                position = 0;
            }
            m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position) + 1, bar);
            return static_cast<int>(position) + 1;
        }
        position = i;
    }
    // A new last row.
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position) + 1, nullptr);
    // The same index is used twice, so the bar lands before the new break: [null, A, null] becomes
    // [null, A, null, bar, null].
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position) + 1, bar);
    return static_cast<int>(position) + 1;
}

void CDockBar::RemoveControlBar(CControlBar* bar, int skip)
{
    const int index = FindBar(bar, skip);
    // Index 0 is the leading break and -1 means not found; neither may be erased.
    if (index < 1)
        return;
    m_rows.erase(m_rows.begin() + index);
    // An emptied row leaves two breaks side by side: drop one.
    if (static_cast<size_t>(index) < m_rows.size() && !m_rows[static_cast<size_t>(index)] &&
        !m_rows[static_cast<size_t>(index) - 1])
        m_rows.erase(m_rows.begin() + index);
    RelayoutFrame();
}

void CDockBar::DockControlBar(CControlBar* bar, const RECT* rect)
{
    if (!bar || !bar->m_hWnd || !m_hWnd)
        return;
    RECT wanted = rect ? *rect : RECT{};
    RECT now{};
    GetWindowRect(bar->m_hWnd, &now);
    if (bar->m_dockBar == this && EqualRect(&wanted, &now))
        return;
    const bool fromElsewhere = bar->m_dockBar != this;
    // Set only when the bar is visible and about to be hidden here, so a bar that was already
    // hidden is not shown at the end.
    const bool hidden = fromElsewhere && IsWindowVisible(bar->m_hWnd);
    if (hidden)
        SetWindowPos(bar->m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // The bar leaves its old rows before InsertBar runs, even when the old dock bar is this one,
    // so a move leaves no second entry behind.
    if (auto* old = dynamic_cast<CDockBar*>(bar->m_dockBar); old && IsLiveObject(old))
        old->RemoveControlBar(bar);
    const bool wasFloating = bar->m_floating;
    CGFrame* miniFrame = bar->m_miniFrame;
    bar->m_dockBar = this;
    bar->m_orientation = m_orientation;
    bar->m_floating = FALSE;
    bar->m_side = m_controlId - 1;
    if (IsRectEmpty(&wanted)) {
        // The bar's m_dockBar must already be set here, because a pane such as CDockControl takes
        // its length from that dock bar's m_layoutRect.
        const SIZE size = bar->CalcFixedLayout(m_orientation == 1, CGLM_PLACE);
        POINT origin{0, 0};
        ClientToScreen(m_hWnd, &origin);
        wanted = RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    }
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&wanted), 2);
    const POINT centre{(wanted.left + wanted.right) / 2, (wanted.top + wanted.bottom) / 2};
    InsertBar(bar, wanted, centre);
    // The parent changes before the move, since SetWindowPos places a child relative to its parent
    // and `wanted` is now in this window's client coordinates.
    if (GetParent(bar->m_hWnd) != m_hWnd) {
        SetParent(bar->m_hWnd, m_hWnd);
        bar->m_parent = this;
    }
    SetWindowPos(bar->m_hWnd, nullptr, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    if (hidden)
        SetWindowPos(bar->m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RelayoutFrame();
    // The mini frame goes last: destroying a window destroys its children, and by now the bar is
    // no longer one of them.
    if (wasFloating) {
        bar->m_miniFrame = nullptr;
        if (miniFrame && IsLiveObject(miniFrame) && miniFrame->m_hWnd)
            miniFrame->DestroyWindow();
    }
}

SIZE CDockBar::CalcFixedLayout(BOOL horizontal, int mode)
{
    SIZE size = horizontal ? SIZE{32767, 0} : SIZE{0, 32767};
    RECT room = m_layoutRect;
    if (IsRectEmpty(&room))
        if (CGWnd* frame = GetParentFrame(); frame && frame->m_hWnd)
            ::GetClientRect(frame->m_hWnd, &room);
    const int length = horizontal ? room.right - room.left : room.bottom - room.top;
    const bool place = mode == CGLM_PLACE && m_hWnd;
    HDWP batch = place ? BeginDeferWindowPos(static_cast<int>(m_rows.size())) : nullptr;
    int penAlong = 0, penAcross = 0, thickness = 0;
    int rowAlong = 0;  // how far the current row reaches
    bool justWrapped = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CControlBar* bar = m_rows[i];
        if (!bar) {
            // Thickness is added to the size only at a closing break, so a last row without one
            // would take no room. A row with no shown bars has thickness 0 and vanishes.
            if (thickness != 0) {
                if (horizontal) {
                    size.cy = std::max<LONG>(size.cy, penAcross + thickness);
                } else {
                    size.cx = std::max<LONG>(size.cx, penAcross + thickness);
                }
                rowAlong = std::max(rowAlong, penAlong);
                penAcross += thickness;
                penAlong = 0;
                thickness = 0;
            }
            continue;
        }
        if (!IsLiveObject(bar) || !bar->m_hWnd || !bar->m_shownInDock)
            continue;
        if (place && !HasVisibleStyle(bar->m_hWnd))
            SetWindowPos(bar->m_hWnd, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        const SIZE want = bar->CalcFixedLayout(horizontal, mode);
        const int wantAlong = horizontal ? want.cx : want.cy;
        const int wantAcross = horizontal ? want.cy : want.cx;
        RECT current{};
        GetWindowRect(bar->m_hWnd, &current);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&current), 2);
        int start = penAlong;
        if (justWrapped) {
            start = 0;
            justWrapped = false;
        } else {
            // A bar keeps its place along the row when it was put further.
            start = std::max(start, static_cast<int>(horizontal ? current.left : current.top));
            // A bar that would overhang slides back, but not over its neighbour. In a row of 400,
            // a bar 100 long at 350 moves to 300; if the previous bar ends at 350, it stays there
            // and overhangs.
            if (start + wantAlong > length)
                start = std::max(penAlong, length - wantAlong);
            // Wrapping needs a start at or past the end, not just an overhang. The previous entry
            // must be a bar, so the first bar of a row is not wrapped again and again when the
            // room is very short.
            if (start >= length && i > 0 && m_rows[i - 1]) {
                // Past the row end: a row break goes before it for good.
                m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(i), nullptr);
                justWrapped = true;
                --i;  // the break closes the row; the bar comes next
                continue;
            }
        }
        const RECT r = horizontal ? RECT{start, penAcross, start + wantAlong, penAcross + wantAcross}
                                  : RECT{penAcross, start, penAcross + wantAcross, start + wantAlong};
        // Recorded in measuring passes as well; the windows themselves move only when placing.
        bar->m_dockedRect = r;
        if (place && !EqualRect(&current, &r))
            batch = DeferWindowPos(batch, bar->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        penAlong = start + wantAlong;
        thickness = std::max(thickness, wantAcross);
    }
    if (batch)
        EndDeferWindowPos(batch);
    (void)rowAlong;
    return size;
}

LRESULT CDockBar::OnSizeParent(WPARAM wParam, CGLayoutRecord* layout)
{
    if (!m_hWnd || !HasVisibleStyle(m_hWnd) || !layout)
        return 0;
    const RECT saved = m_layoutRect;
    // The row length in CalcFixedLayout, and that of docked CDockControl panes, comes from this
    // field, so it holds the room left only while the base class handles the message.
    m_layoutRect = layout->rect;
    CControlBar::OnSizeParent(wParam, layout);
    m_layoutRect = saved;
    return 0;
}

void CDockBar::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    FillClientBackground(dc->m_hDC);
}
