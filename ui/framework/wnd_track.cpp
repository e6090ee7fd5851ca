// Moving a window with the mouse: the drag frame follows the pointer
// while the window holds the capture (mini frames are dragged this way).
#include "ui/framework/gdiutil.h"
#include "ui/framework/wnd.h"

namespace {

// Drags an outline of the window while the mouse is captured; the window itself stays put.
// BeginTrack sets the start state, TrackTo shifts the outline by each pointer step, and EndTrack
// erases it and clears the state. m_dragFrameDrawn records whether an outline is on screen, so
// that only a drawn one is erased.
constexpr SIZE kTrackFrame{3, 3};

}  // namespace

void CGWnd::BeginTrack(int x, int y)
{
    if (!m_hWnd)
        return;
    SetCapture(m_hWnd);
    m_dragStart = m_dragLast = POINT{x, y};
    m_dragAllowed = CanTrackAt(POINT{x, y});
    if (HCURSOR c = m_dragAllowed ? m_dragCursor : m_noDragCursor)
        ::SetCursor(c);
    GetWindowRect(m_hWnd, &m_dragRect);
    if (m_dragAllowed) {
        DrawDragRectOnWindow(&m_dragRect, kTrackFrame, nullptr, SIZE{0, 0}, nullptr, nullptr, nullptr);
        m_dragFrameDrawn = TRUE;
    }
    m_dragging = TRUE;
}

void CGWnd::TrackTo(int x, int y)
{
    if (!m_hWnd || !m_dragging)
        return;
    m_dragAllowed = CanTrackAt(m_dragLast);
    if (HCURSOR c = m_dragAllowed ? m_dragCursor : m_noDragCursor)
        ::SetCursor(c);
    const RECT before = m_dragRect;
    // The outline moves even while dragging is not allowed, so it reappears in the right place
    // later. From 100,50 to 110,45 it shifts by 10,-5.
    OffsetRect(&m_dragRect, x - m_dragLast.x, y - m_dragLast.y);
    if (m_dragAllowed) {
        DrawDragRectOnWindow(&m_dragRect, kTrackFrame, m_dragFrameDrawn ? &before : nullptr,
                             m_dragFrameDrawn ? kTrackFrame : SIZE{0, 0}, nullptr, nullptr, nullptr);
        m_dragFrameDrawn = TRUE;
    } else if (m_dragFrameDrawn) {
        DrawDragRectOnWindow(&before, SIZE{0, 0}, &before, kTrackFrame, nullptr, nullptr, nullptr);
        m_dragFrameDrawn = FALSE;
    }
    m_dragLast = POINT{x, y};
}

void CGWnd::EndTrack()
{
    if (!m_hWnd)
        return;
    // Capture may have passed to another window meanwhile, which must not lose it.
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    if (m_cursor)
        ::SetCursor(m_cursor);
    if (m_dragFrameDrawn)
        DrawDragRectOnWindow(&m_dragRect, SIZE{0, 0}, &m_dragRect, kTrackFrame, nullptr, nullptr, nullptr);
    m_dragFrameDrawn = FALSE;
    m_dragging = FALSE;
    m_dragAllowed = FALSE;
    // The final rectangle is lost here, so a caller that wants to move the window there must read
    // it before EndTrack.
    m_dragRect = RECT{};
    m_dragStart = m_dragLast = POINT{};
}
