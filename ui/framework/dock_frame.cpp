// The frame's side of docking: its four dock bars, docking, floating and
// toggling bars, and dragging a bar with the mouse between the sides and
// the screen.
#include "ui/framework/dockbar.h"
#include "ui/framework/frame.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/miniframe.h"
#include "ui/framework/wndclass.h"

#include <algorithm>

namespace {

// The depth of the band along an edge that docks a bar when its dock bar
// shows nothing.
constexpr int kDockBand = 23;

RECT ToScreen(HWND wnd, RECT r)
{
    // The rectangle is passed as its two corner points, and a null target window means screen
    // coordinates.
    MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Meets(const RECT& a, const RECT& b)
{
    RECT both{};
    if (IntersectRect(&both, &a, &b))
        return true;
    // An empty rectangle on the other one's edge still meets it.
    if (IsRectEmpty(&a) || IsRectEmpty(&b)) {
        RECT u{};
        UnionRect(&u, &a, &b);
        return (u.right - u.left) <= (a.right - a.left) + (b.right - b.left) &&
               (u.bottom - u.top) <= (a.bottom - a.top) + (b.bottom - b.top);
    }
    return false;
}

void DrawBarDragFrame(const RECT* rect, int thickness, const RECT* last, int lastThickness)
{
    // A null `last` draws a first frame and a null `rect` takes the old one away, so callers keep
    // the rectangle and thickness they drew last.
    DrawDragRectOnWindow(rect, SIZE{thickness, thickness}, last, SIZE{lastThickness, lastThickness}, nullptr, nullptr,
                         nullptr);
}

}  // namespace

void CGFrame::LayoutDockBars()
{
    if (!m_hWnd)
        return;
    const int borderX = GetSystemMetrics(SM_CXFRAME), borderY = GetSystemMetrics(SM_CYFRAME);
    // About the client area of a maximized frame: the maximized size less the borders on both
    // sides and, in height, the caption.
    const RECT room{0, 0, GetSystemMetrics(SM_CXMAXIMIZED) - 2 * borderX,
                    GetSystemMetrics(SM_CYMAXIMIZED) - 2 * borderY - GetSystemMetrics(SM_CYCAPTION)};
    for (int side = 0; side < 4; ++side) {
        // Live dock bars are kept, so a repeated call makes only the ones that are absent.
        if (m_dockBars[side] && IsLiveObject(m_dockBars[side]))
            continue;
        auto* dock = new CDockBar;
        dock->m_side = side;
        // Orientation 1 is horizontal, for the top and bottom bars (0 and 1); the left and right
        // ones (2 and 3) get 0.
        dock->m_orientation = side < 2 ? 1 : 0;
        dock->m_layoutRect = room;
        dock->m_colors.SetColor(1, m_colors.m_value[0]);
        if (!dock->CreateDockBar(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 static_cast<UINT>(side + 1))) {
            return;  // a refused window deleted its object
        }
        // Stored only after the window exists, so the slot does not take the pointer of an object
        // deleted by a failed creation.
        m_dockBars[side] = dock;
    }
    RecalcLayout();
}

CDockBar* CGFrame::GetDockBar(int side) const
{
    if (side < 0 || side > 3)
        return nullptr;
    CDockBar* dock = m_dockBars[side];
    // An unknown side, a dead object and a dock bar without a window all give null, so callers
    // need just one test.
    return dock && IsLiveObject(dock) && dock->m_hWnd ? dock : nullptr;
}

void CGFrame::DockControlBar(CControlBar* bar, CDockBar* dockBar, const RECT* rect)
{
    // Without a given dock bar the bottom one is used.
    if (!dockBar)
        dockBar = GetDockBar(1);
    if (!dockBar || !bar || !IsLiveObject(bar))
        return;
    dockBar->DockControlBar(bar, rect);
}

void CGFrame::DockControlBarAtSide(CControlBar* bar, int side, const RECT* rect)
{
    if (CDockBar* dock = GetDockBar(side))
        DockControlBar(bar, dock, rect);
}

CGMiniFrame* CGFrame::CreateFloatingFrame(const char* title)
{
    auto* mini = new CGMiniFrame(this, nullptr, title);
    // The live check comes first because a failed creation may already have deleted the object,
    // and m_hWnd could not be read then.
    if (!IsLiveObject(mini) || !mini->m_hWnd)
        return nullptr;
    return mini;
}

void CGFrame::FloatControlBar(CControlBar* bar, int x, int y)
{
    if (!bar || !IsLiveObject(bar) || !bar->m_hWnd)
        return;
    // Both coordinates below 1 mean that no position was given, so (-200, 50) still counts as a
    // real one. The remembered position is tried next, then the docked place: with m_floatPos at
    // (0, 0), a docked corner (2, 2) in a dock bar at screen (100, 130) gives (102, 132).
    if (x < 1 && y < 1) {
        x = bar->m_floatPos.x;
        y = bar->m_floatPos.y;
        if (x < 1 && y < 1 && bar->m_dockBar && bar->m_dockBar->m_hWnd) {
            const RECT docked = ToScreen(bar->m_dockBar->m_hWnd, bar->m_dockedRect);
            x = docked.left;
            y = docked.top;
        }
    }
    bar->m_floatPos = POINT{x, y};
    // A bar that already floats is only moved; it keeps its mini-frame, and m_floatRect is
    // refreshed for the next drag.
    if (bar->m_floating && bar->m_miniFrame && IsLiveObject(bar->m_miniFrame) && bar->m_miniFrame->m_hWnd) {
        HWND mini = bar->m_miniFrame->m_hWnd;
        SetWindowPos(mini, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateWindow(mini);
        GetWindowRect(mini, &bar->m_floatRect);
        return;
    }
    CGMiniFrame* mini = CreateFloatingFrame(bar->m_title);
    if (!mini)
        return;
    // The mini-frame must know its bar before RecalcLayout below sizes it to that bar.
    mini->m_bar = bar;
    SetWindowPos(mini->m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!bar->GetOwner())
        bar->SetOwner(this);
    CControlBar* oldDock = bar->m_dockBar;
    // IsWindowVisible also looks at the ancestors, so it is read before SetParent puts the bar
    // under a mini-frame that is not shown yet.
    const bool visible = IsWindowVisible(bar->m_hWnd) != FALSE;
    SetParent(bar->m_hWnd, mini->m_hWnd);
    bar->m_parent = mini;
    bar->m_miniFrame = mini;
    bar->m_floating = TRUE;
    if (visible) {
        // Shown (and activated, as a floating window is when it is made)
        // only now that it is placed and sized to its bar.
        mini->RecalcLayout();
        ShowWindow(mini->m_hWnd, SW_SHOW);
        mini->SafeUpdateWindow();
    } else {
        ShowWindow(mini->m_hWnd, SW_HIDE);
    }
    GetWindowRect(mini->m_hWnd, &bar->m_floatRect);
    // The old dock bar lets go only after the bar has its new parent and floating state. The cast
    // gives null when the bar was not docked.
    if (auto* dock = dynamic_cast<CDockBar*>(oldDock); dock && IsLiveObject(dock))
        dock->RemoveControlBar(bar);
    bar->m_dockBar = nullptr;
}

void CGFrame::ToggleBarDocking(CControlBar* bar)
{
    if (!bar || !IsLiveObject(bar))
        return;
    const bool floating = bar->m_floating && bar->m_miniFrame;
    if (!floating && !bar->m_dockBar)
        return;
    if (floating) {
        // An m_side above 3 stands for no usable side, and the top dock bar takes the bar.
        const int side = bar->m_side > 3 ? 0 : bar->m_side;
        CDockBar* dock = GetDockBar(side);
        if (!dock)
            return;
        // m_dockedRect is relative to the dock bar while DockControlBar is given screen
        // coordinates, hence the conversion when the side is known.
        RECT r = bar->m_dockedRect;
        if (bar->m_side <= 3)
            r = ToScreen(dock->m_hWnd, r);
        dock->DockControlBar(bar, &r);
        RecalcLayout();
        return;
    }
    POINT at = bar->m_floatPos;
    // A remembered position of (-1, -1), for example, is replaced by the docked place on the
    // screen. (0, 0) passes here, but FloatControlBar then makes the same replacement.
    if (at.x < 0 || at.y < 0) {
        const RECT docked = ToScreen(bar->m_dockBar->m_hWnd, bar->m_dockedRect);
        at = POINT{docked.left, docked.top};
    }
    FloatControlBar(bar, at.x, at.y);
}

void CGFrame::ToggleDockingById(UINT id)
{
    ToggleBarDocking(GetControlBar(id));
}

void CGFrame::OnFloatingFrameGone(CControlBar* bar, CGMiniFrame* miniFrame)
{
    // A notice from a mini-frame the bar no longer belongs to is ignored.
    if (!bar || !IsLiveObject(bar) || bar->m_miniFrame != miniFrame)
        return;
    if (m_dragBar == bar && m_barDragging)
        EndBarDrag();
    // Cleared before the window test, so that even a bar without a window keeps no pointer to the
    // mini-frame.
    bar->m_miniFrame = nullptr;
    bar->m_floating = FALSE;
    if (!bar->m_hWnd)
        return;
    ShowWindow(bar->m_hWnd, SW_HIDE);
    // Back to its dock bar, hidden, so that showing it again docks it.
    if (CDockBar* dock = GetDockBar(bar->m_side > 3 ? 0 : bar->m_side)) {
        RECT r = ToScreen(dock->m_hWnd, bar->m_dockedRect);
        // Set before docking, so that the dock bar takes the bar in as a hidden one.
        bar->m_shownInDock = FALSE;
        dock->DockControlBar(bar, &r);
    } else {
        // Windows destroys child windows with their parent, so the bar must leave the mini-frame
        // even when no dock bar can take it.
        SetParent(bar->m_hWnd, m_hWnd);
        bar->m_parent = this;
        RecalcLayout();
    }
}

BOOL CGFrame::HitTestDockBars(const RECT& rect, CDockBar** dockBar) const
{
    if (dockBar)
        *dockBar = nullptr;
    if (!m_hWnd)
        return FALSE;
    RECT frame{};
    GetWindowRect(m_hWnd, &frame);
    // The first side that meets the rectangle wins, so in the top left corner the top dock bar is
    // chosen before the left one.
    for (int side = 0; side < 4; ++side) {
        CDockBar* dock = GetDockBar(side);
        if (!dock)
            continue;
        RECT area{};
        RECT client{};
        ::GetClientRect(dock->m_hWnd, &client);
        if (HasVisibleStyle(dock->m_hWnd) && !IsRectEmpty(&client)) {
            GetWindowRect(dock->m_hWnd, &area);
            // The area is stretched to the frame's far edge, so a point past the end of the dock
            // bar still counts as on it.
            if (side < 2)
                area.right = frame.right;
            else
                area.bottom = frame.bottom;
        } else {
            // A hidden or empty dock bar is represented by a band along the frame's edge: with the
            // frame's top at 100, the top band covers 100 to 123.
            area = frame;
            switch (side) {
            case 0: area.bottom = area.top + kDockBand; break;
            case 1: area.top = area.bottom - kDockBand; break;
            case 2: area.right = area.left + kDockBand; break;
            default: area.left = area.right - kDockBand; break;
            }
        }
        if (Meets(area, rect)) {
            if (dockBar)
                *dockBar = dock;
            return TRUE;
        }
    }
    return FALSE;
}

void CGFrame::StartBarDrag(UINT id, int x, int y)
{
    CControlBar* bar = GetControlBar(id);
    if (!bar || !m_hWnd || m_barDragging)
        return;
    const bool floating = bar->m_floating && bar->m_miniFrame && bar->m_miniFrame->m_hWnd;
    if (!floating && !bar->m_dockBar)
        return;
    // With the capture the frame keeps getting mouse messages outside its own window. The points
    // kept for the drag are screen coordinates.
    SetCapture(m_hWnd);
    m_barDragLast = POINT{x, y};
    m_dragBar = bar;
    m_dragOrientation = bar->m_orientation;
    m_overDock = FALSE;
    m_dragTarget = nullptr;
    // The possible outlines are measured once here, and MoveBarDrag then only picks one of them.
    m_horzShape = bar->CalcFixedLayout(TRUE, CGLM_QUERY);
    m_vertShape = bar->CalcFixedLayout(FALSE, CGLM_QUERY);
    if (!IsRectEmpty(&bar->m_floatRect)) {
        m_floatShape =
            SIZE{bar->m_floatRect.right - bar->m_floatRect.left, bar->m_floatRect.bottom - bar->m_floatRect.top};
    } else {
        // A bar that has never floated has no window size to reuse, so one is estimated from its
        // contents. With borders of 4 and a small caption of 20, contents of 200 x 30 give 208 x
        // 58.
        const SIZE inner = bar->CalcDynamicLayout(m_horzShape.cx, m_horzShape.cy, CGLM_QUERY);
        m_floatShape = SIZE{inner.cx + 2 * GetSystemMetrics(SM_CXFRAME),
                            inner.cy + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSMCAPTION)};
    }
    if (floating) {
        GetWindowRect(bar->m_miniFrame->m_hWnd, &m_barDragRect);
    } else {
        m_barDragRect = ToScreen(bar->m_dockBar->m_hWnd, bar->m_dockedRect);
        // A docked bar starts as being over its own dock bar, so releasing the button without
        // moving docks it there again.
        m_overDock = TRUE;
        m_dragTarget = dynamic_cast<CDockBar*>(bar->m_dockBar);
    }
    // The outline is 1 pixel thick where the bar would dock and 3 where it would float.
    m_barDragThickness = m_overDock ? 1 : 3;
    DrawBarDragFrame(&m_barDragRect, m_barDragThickness, nullptr, 0);
    m_barDragging = TRUE;
}

void CGFrame::MoveBarDrag(int x, int y)
{
    if (!m_barDragging)
        return;
    const RECT before = m_barDragRect;
    const int beforeThickness = m_barDragThickness;
    OffsetRect(&m_barDragRect, x - m_barDragLast.x, y - m_barDragLast.y);
    // The mouse counts as a 24-pixel square, which widens the reach of a dock bar. With a top band
    // of 100 to 123, y = 134 still hits because the square starts at 122, and y = 135 does not.
    const RECT probe{x - 12, y - 12, x + 12, y + 12};
    CDockBar* hit = nullptr;
    const BOOL over = HitTestDockBars(probe, &hit);
    const int orientation = over && hit ? hit->m_orientation : m_dragOrientation;
    // The shape changes on entering or leaving the dock bars, and on passing straight from a
    // horizontal one to a vertical one.
    const bool reshape = over != m_overDock || (over && orientation != m_dragOrientation);
    m_overDock = over;
    // Off the dock bars the last target is kept; m_overDock is what decides in EndBarDrag whether
    // it is used.
    if (over) {
        m_dragTarget = hit;
        m_dragOrientation = orientation;
    }
    if (reshape) {
        const SIZE shape = !over ? m_floatShape : (orientation == 1 ? m_horzShape : m_vertShape);
        // The new outline is placed with its corner 2 pixels above and left of the mouse, which
        // keeps the mouse on it after a change of size. At (400, 300) a shape of 120 x 26 gives
        // 398, 298, 518, 324.
        m_barDragRect = RECT{x - 2, y - 2, x - 2 + shape.cx, y - 2 + shape.cy};
        m_barDragThickness = over ? 1 : 3;
        DrawBarDragFrame(nullptr, 0, &before, beforeThickness);
        DrawBarDragFrame(&m_barDragRect, m_barDragThickness, nullptr, 0);
    } else {
        DrawBarDragFrame(&m_barDragRect, m_barDragThickness, &before, beforeThickness);
    }
    m_barDragLast = POINT{x, y};
}

void CGFrame::EndBarDrag()
{
    if (!m_barDragging)
        return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; HandleDockMessage
    // would otherwise take that for a lost capture and forget m_dragBar.
    m_barDragging = FALSE;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    // The outline is removed before the bar moves, while the screen under it is still as it was
    // when drawn.
    DrawBarDragFrame(nullptr, 0, &m_barDragRect, m_barDragThickness);
    CControlBar* bar = m_dragBar;
    m_dragBar = nullptr;
    if (!bar || !IsLiveObject(bar))
        return;
    // A target destroyed during the drag makes the bar float where its outline was.
    if (m_overDock && m_dragTarget && IsLiveObject(m_dragTarget)) {
        m_dragTarget->DockControlBar(bar, &m_barDragRect);
        RecalcLayout();
    } else {
        FloatControlBar(bar, m_barDragRect.left, m_barDragRect.top);
    }
}

BOOL CGFrame::HandleDockMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case CGM_BARDRAGSTART:
        // The casts to SHORT keep the sign, since points left of or above the primary monitor are
        // negative: 0xFFF6 is -10.
        StartBarDrag(static_cast<UINT>(wParam), static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        *result = 0;
        return TRUE;
    case CGM_BARTOGGLEDOCK:
        ToggleDockingById(static_cast<UINT>(wParam));
        *result = 0;
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (!m_barDragging)
            return FALSE;
        POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        // Mouse messages carry client coordinates, while the drag works in screen coordinates.
        ClientToScreen(m_hWnd, &pt);
        if (message == WM_MOUSEMOVE)
            MoveBarDrag(pt.x, pt.y);
        else
            EndBarDrag();
        *result = 0;
        return TRUE;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture, so the frame capturing again does not
        // cancel the drag.
        if (m_barDragging && reinterpret_cast<HWND>(lParam) != m_hWnd) {
            // Another window took the mouse: the bar stays where it was.
            m_barDragging = FALSE;
            DrawBarDragFrame(nullptr, 0, &m_barDragRect, m_barDragThickness);
            m_dragBar = nullptr;
        }
        // Not claimed as handled, so other handling of the message can still follow.
        return FALSE;
    default: return FALSE;
    }
}
