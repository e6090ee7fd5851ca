// Border dragging of the grid: the row and column border hits, the
// tracking mode they start, the cursor each mode shows, and what a lost
// capture resets.
#include <cstdlib>

#include "forms/events.h"
#include "forms/grid/gridctrl.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/winuser.h"
#include "ui/framework/formslink.h"
#include "ui/framework/oledroptarget.h"

namespace {

constexpr int32_t kBorderTolerance = 3;
// The bands along the top and bottom edges where a drag scrolls.
constexpr int32_t kDragScrollBand = 5;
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

DWORD CGridCtrl::OnDragScroll(DWORD, POINT point)
{
    if (!GetSafeHwnd())
        return DROPEFFECT_NONE;
    const bool nearTop = point.y >= 0 && point.y <= kDragScrollBand;
    const bool nearBottom = point.y >= m_clientHeight - kDragScrollBand && point.y <= m_clientHeight;
    if (!nearTop && !nearBottom)
        return DROPEFFECT_NONE;
    m_dropEffect = DROPEFFECT_NONE;
    auto* target = dynamic_cast<COleDropTarget*>(CGWnd::m_dropTarget);
    IDataObject* data = target ? target->GetCurrentData() : nullptr;
    bool allowed;
    {
        GridExpressionScope scope(this, false);
        DragEventRecord record;
        record.event = kEventDragScroll;
        record.sender = GetWindowObject();
        record.senderName = m_objectName.GetText();
        record.sourceData = data;
        record.x = point.x;
        record.y = point.y;
        allowed = FireDragDropEvent(m_ownerForm, record);
    }
    if (!IsLiveObject(this))
        return DROPEFFECT_NONE;
    if (!allowed)
        return m_dropEffect;
    if (data)
        PostMessageA(m_hWnd, WM_VSCROLL, nearBottom ? SB_LINEDOWN : SB_LINEUP, 0);
    return DROPEFFECT_SCROLL;
}
