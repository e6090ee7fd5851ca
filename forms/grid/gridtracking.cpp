// Border dragging of the grid: the row and column border hits, the
// tracking mode they start, the cursor each mode shows, and what a lost
// capture resets.
#include <cstdlib>

#include "forms/grid/gridctrl.h"
#include "platform/window/winuser.h"

namespace {

constexpr int32_t kBorderTolerance = 3;
// Other tracking modes: a column moved or a selection band drawn (both
// end in a new layout), and a drag that keeps the cursor it has.
constexpr int32_t kGridMouseColumnMove = 6;
constexpr int32_t kGridMouseBand = 8;
constexpr int32_t kGridMouseKeepCursor = 11;

}  // namespace

int32_t CGridCtrl::HitRowBorder(POINT point) const
{
    if (point.x < m_leftMargin || point.x >= GetDataLeft())
        return -1;
    const int32_t edge = GetDataTop() + m_rowHeight;
    return std::abs(point.y - edge) <= kBorderTolerance ? 0 : -1;
}

bool CGridCtrl::StartBorderDrag(POINT point)
{
    if (m_allowColumnResize) {
        const int32_t column = HitColumnBorder(point);
        if (column >= 0) {
            m_mouseMode = kGridMouseColumnBorder;
            m_dragBorder = column;
            return true;
        }
    }
    if (m_allowRowResize && HitRowBorder(point) >= 0) {
        m_mouseMode = kGridMouseRowBorder;
        m_dragBorder = 0;
        return true;
    }
    return false;
}

BOOL CGridCtrl::OnSetCursor(HWND window, UINT hitTest, UINT message)
{
    if (hitTest != HTCLIENT)
        return CGWnd::OnSetCursor(window, hitTest, message);
    switch (m_mouseMode) {
    case kGridMouseRowBorder: SetCursor(GetSharedCursor(1)); break;
    case kGridMouseColumnBorder: SetCursor(GetSharedCursor(0)); break;
    case kGridMouseKeepCursor: break;
    default: SetCursor(LoadCursorA(nullptr, IDC_ARROW)); break;
    }
    return TRUE;
}

void CGridCtrl::OnCaptureChanged(HWND window)
{
    // A plain release (or the grid taking it back) changes nothing.
    if (window && window != m_hWnd) {
        switch (m_mouseMode) {
        case kGridMouseColumnMove:
            RecalcColumnLayout(false, false);
            m_refillPending = true;
            m_mouseMode = 0;
            UpdateScrollBars();
            Invalidate(FALSE);
            break;
        case kGridMouseBand:
            UpdateScrollBars();
            Invalidate(FALSE);
            m_mouseMode = 0;
            break;
        case kGridMouseRowBorder:
        case kGridMouseColumnBorder:
        case kGridMouseKeepCursor: m_mouseMode = 0; break;
        default: break;
        }
        m_dragBorder = -1;
        m_buttonPressed = false;
    }
    Default();
}

void CGridCtrl::OnSysKeyDown(WPARAM wParam, LPARAM lParam)
{
    HideToolTip();
    CGWnd::OnSysKeyDown(wParam, lParam);
}

void CGridCtrl::OnRButtonUp(UINT, int, int)
{
    Default();
    m_rightButtonPressed = false;
}
