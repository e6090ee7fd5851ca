// Control bars: creation into the frame's list, their room in the frame's
// layout, delayed visibility and the idle update of their commands.
#include "ui/framework/ctrlbar.h"

#include "ui/framework/frame.h"

#include <algorithm>
#include <atomic>

namespace {

// Atomic, so concurrent callers get different ids: 0xE900 first, then 0xE901. Ids are not handed
// back when a bar goes.
std::atomic<UINT> g_nextBarId{0xE900u};

}  // namespace

UINT NextControlBarId()
{
    return g_nextBarId++;
}

bool HasVisibleStyle(HWND wnd)
{
    // Reads the window's own style bit, which stays set while a parent is hidden; IsWindowVisible
    // would answer false then. A null window counts as hidden.
    return wnd && (static_cast<DWORD>(GetWindowLongA(wnd, GWL_STYLE)) & WS_VISIBLE) != 0;
}

CG_IMPLEMENT_DYNCREATE(CControlBar, CGWindow)

CG_BEGIN_MESSAGE_MAP(CControlBar, CGWindow)
CG_ON_MESSAGE(CGM_UPDATEUI, OnIdleUpdateMsg)
CG_ON_MESSAGE(CGM_LAYOUTBAR, OnSizeParentMsg)
CG_ON_MESSAGE(CGM_FIRSTUPDATE, OnInitialUpdateMsg)
CG_ON_MESSAGE(CGM_HELPHITTEST, OnHelpHitTestMsg)
CG_END_MESSAGE_MAP()

CControlBar::CControlBar()
{
    SetBorderStyle(1);
}

CControlBar::~CControlBar()
{
    // The bar leaves the list directly, without RemoveControlBar. Clearing m_ownerFrame before the
    // window is destroyed leaves OnDestroy no frame to call.
    if (IsLiveObject(m_ownerFrame)) {
        auto& bars = m_ownerFrame->m_controlBars;
        bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    }
    m_ownerFrame = nullptr;
    m_dockBar = nullptr;
    if (m_hWnd && IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

SIZE CControlBar::CalcFixedLayout(BOOL, int)
{
    // 32767 stands for as long as there is room: OnSizeParent cuts it to the space left. The other
    // dimension is 0, so this layout alone gives the bar no thickness.
    return m_orientation == 1 ? SIZE{32767, 0} : SIZE{0, 32767};
}

SIZE CControlBar::CalcDynamicLayout(int, int, int mode)
{
    // The proposed width and height are ignored here; the orientation alone decides.
    return CalcFixedLayout(m_orientation == 1, mode);
}

SIZE CControlBar::SetDockBar(int orientation, CControlBar* dockBar)
{
    m_dockBar = dockBar;
    // Must be stored before the layout call below, which reads m_orientation instead of its
    // argument.
    m_orientation = orientation;
    m_floating = FALSE;
    return CalcFixedLayout(orientation == 1, CGLM_PLACE);
}

SIZE CControlBar::SetFloatingFrame(int width, int height, CGFrame* miniFrame)
{
    m_miniFrame = miniFrame;
    m_floating = TRUE;
    return CalcDynamicLayout(width, height, CGLM_PLACE);
}

BOOL CControlBar::Create(const char* title, CGFrame* frame, UINT id, DWORD)
{
    m_floating = FALSE;
    // Id 0 asks for an id of its own, taken from the shared counter.
    if (id == 0)
        id = NextControlBarId();
    CGWnd::Create(frame, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, id, nullptr, "CGCONTROLBARWINDOW");
    // The window exists before the frame lists the bar, so AddControlBar already finds it with its
    // handle.
    m_ownerFrame = frame;
    if (frame)
        frame->AddControlBar(this);
    m_title = title ? title : "";
    m_miniFrame = nullptr;
    m_dockBar = nullptr;
    return TRUE;
}

void CControlBar::DelayShow(BOOL show)
{
    // Only records the wish; the next idle update carries it out. Each call overwrites the last,
    // so a show followed by a hide before that update just hides the bar.
    m_delayedShow = show ? 2u : 1u;
}

void CControlBar::OnIdleUpdateCmdUI(BOOL disableIfNoHandler, BOOL)
{
    if (!m_hWnd)
        return;
    // The style is asked too because a bar inside a hidden parent is not visible to
    // IsWindowVisible, though nothing has to be shown.
    const bool visible = IsWindowVisible(m_hWnd) || HasVisibleStyle(m_hWnd);
    if ((m_delayedShow & 1u) && visible)
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    else if ((m_delayedShow & 2u) && !visible)
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The request is used up even when the bar was already in the wanted state. The style is then
    // read afresh, so a bar just hidden skips its commands and one just shown updates them at
    // once.
    m_delayedShow = 0;
    if (!HasVisibleStyle(m_hWnd))
        return;
    // A bar in a hidden dock bar cannot be seen either, so its commands are not updated.
    if (IsLiveObject(m_dockBar) && m_dockBar->m_hWnd && !HasVisibleStyle(m_dockBar->m_hWnd))
        return;
    CGFrame* target = nullptr;
    if (CGWnd* owner = GetOwner()) {
        // An owner that is a frame is the target itself; for any other owner it is the parent
        // frame. A cast that fails leaves null and no commands are updated.
        target = dynamic_cast<CGFrame*>(owner->IsFrameWnd() ? owner : GetParentFrame());
    } else if (CGWnd* parent = CGWnd::FromHandle(GetParent(m_hWnd)); parent && parent->IsFrameWnd()) {
        target = dynamic_cast<CGFrame*>(parent);
    } else {
        target = dynamic_cast<CGFrame*>(GetParentFrame());
    }
    if (target)
        OnUpdateCmdUI(target, disableIfNoHandler);
}

void CControlBar::OnInitialUpdate()
{
    OnIdleUpdateCmdUI(TRUE, 0);
}

LRESULT CControlBar::OnSizeParent(WPARAM, CGLayoutRecord* layout)
{
    if (!layout || !m_hWnd)
        return 0;
    if (!HasVisibleStyle(m_hWnd))
        return 0;  // a hidden bar takes no room
    RECT& r = layout->rect;
    // Each bar takes its strip from what earlier bars left in layout->rect, so the order of the
    // calls decides which bar lies further out. Example: with 0,0,800,600 left and 32767x26
    // wanted, the size is cut to 800x26. On side 0 the bar gets the top and r.top becomes 26; on
    // side 1 it moves down by 574 and r.bottom becomes 574.
    SIZE want = CalcDynamicLayout(-1, -1, CGLM_PLACE);
    want.cx = std::min<LONG>(want.cx, r.right - r.left);
    want.cy = std::min<LONG>(want.cy, r.bottom - r.top);
    RECT place{r.left, r.top, r.left + want.cx, r.top + want.cy};
    if (m_orientation == 1) {
        // The total grows across the bar's length, while along it the longest bar counts: two bars
        // of 800x26 and 600x30 add up to 800x56.
        layout->size.cy += want.cy;
        layout->size.cx = std::max(layout->size.cx, want.cx);
        if (m_side == 0) {
            r.top += want.cy;
        } else if (m_side == 1) {
            OffsetRect(&place, 0, r.bottom - want.cy - r.top);
            r.bottom -= want.cy;
        }
    } else {
        layout->size.cx += want.cx;
        layout->size.cy = std::max(layout->size.cy, want.cy);
        if (m_side == 2) {
            r.left += want.cx;
        } else if (m_side == 3) {
            OffsetRect(&place, r.right - want.cx - r.left, 0);
            r.right -= want.cx;
        }
    }
    // Without a deferred batch the call only measures: the rectangle and the size are updated, but
    // no window moves.
    if (layout->deferred) {
        RECT now{};
        GetWindowRect(m_hWnd, &now);
        // The placement is in the parent's client coordinates, so the screen rectangle is mapped
        // there before comparing. A bar already in place is left out of the batch.
        MapWindowPoints(nullptr, GetParent(m_hWnd), reinterpret_cast<POINT*>(&now), 2);
        // DeferWindowPos may return another handle, or null on failure, so its result replaces the
        // old one for the bars that follow.
        if (!EqualRect(&now, &place))
            layout->deferred = DeferWindowPos(layout->deferred, m_hWnd, nullptr, place.left, place.top, want.cx,
                                              want.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CControlBar::OnHelpHitTest(WPARAM, POINT pt)
{
    const int tool = OnToolHitTest(pt, nullptr);
    // The two offsets keep tools and bars apart: tool 3 answers 0x10003, bar id 0xE900 answers
    // 0x5E900. Zero means no help target.
    if (tool != -1)
        return 0x10000 + tool;
    return m_controlId ? 0x50000 + m_controlId : 0;
}

BOOL CControlBar::DestroyWindow()
{
    // A floating bar is destroyed by way of its mini frame. Its own window is destroyed directly
    // only when it is docked or that frame is gone or has no window.
    if (m_floating && IsLiveObject(m_miniFrame) && m_miniFrame->m_hWnd)
        return m_miniFrame->DestroyWindow();
    return CGWindow::DestroyWindow();
}

void CControlBar::OnDestroy()
{
    // A bar whose window goes on its own leaves its frame's list; one that
    // goes with its frame's window stays listed, so that the frame deletes
    // it.
    if (IsLiveObject(m_ownerFrame) && !m_ownerFrame->m_windowGoing) {
        CGFrame* owner = m_ownerFrame;
        // Cleared before the call, so whatever RemoveControlBar sets off finds the bar already
        // detached; the local copy keeps the frame reachable.
        m_ownerFrame = nullptr;
        owner->RemoveControlBar(this);
    }
    Default();
}

void CControlBar::PostNcDestroy()
{
    // The object may be gone after this, so nothing may touch the bar once this returns.
    if (m_autoDelete)
        delete this;
}

void CControlBar::RequestDrag(int x, int y)
{
    if (!m_hWnd || !m_ownerFrame || !IsLiveObject(m_ownerFrame) || !m_ownerFrame->m_hWnd)
        return;
    POINT pt{x, y};
    // The frame gets screen coordinates and the bar's control id, not a pointer, so it has to find
    // the bar by that id.
    ClientToScreen(m_hWnd, &pt);
    SendMessageA(m_ownerFrame->m_hWnd, CGM_BARDRAGSTART, static_cast<WPARAM>(m_controlId), MAKELPARAM(pt.x, pt.y));
}

void CControlBar::ToggleDocking()
{
    if (m_ownerFrame && IsLiveObject(m_ownerFrame))
        m_ownerFrame->ToggleBarDocking(this);
}

void CControlBar::ForwardNcLButtonDown(UINT hitTest, int x, int y)
{
    if (m_parent && IsLiveObject(m_parent) && m_parent->m_hWnd)
        SendMessageA(m_parent->m_hWnd, WM_NCLBUTTONDOWN, hitTest, MAKELPARAM(x, y));
}

void CControlBar::OnNcPaintBar()
{
    if (!m_hWnd)
        return;
    // A window DC has its origin at the window's top left corner, so the client rectangle goes to
    // screen coordinates and then back by the window's position. A window at 100,200 with its
    // client area at 103,205 excludes from 3,5 on, and the painting below leaves the client area
    // alone.
    HDC dc = GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT window{}, client{};
    GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -window.left, -window.top);
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    RECT rect{0, 0, window.right - window.left, window.bottom - window.top};
    DrawBorders(dc, rect);
    // DrawBorders has shrunk rect to the inside of the border, so this clip keeps the background
    // erase from painting over the lines just drawn.
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    SendMessageA(m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    DrawGripper(dc, rect);
    ReleaseDC(m_hWnd, dc);
}

void CControlBar::DrawBorders(HDC dc, RECT& rect)
{
    // System colour brushes belong to the system and must not be deleted.
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    auto line = [&](int l, int t, int r, int b, HBRUSH brush) {
        RECT s{l, t, r, b};
        FillRect(dc, &s, brush);
    };
    // An alias of rect, not a copy, so the shrinking has to stay after the last line is drawn.
    const RECT& r = rect;
    line(r.left, r.top, r.right, r.top + 1, shadow);
    line(r.left, r.top + 1, r.right, r.top + 2, light);
    line(r.left, r.bottom - 2, r.right, r.bottom - 1, shadow);
    line(r.left, r.bottom - 1, r.right, r.bottom, light);
    // The side lines leave out the two rows at the top and bottom that the horizontal lines
    // already fill. For 0,0,100,30 they run from row 2 to row 27, and rect ends as 2,2,98,28.
    line(r.left, r.top + 2, r.left + 1, r.bottom - 2, shadow);
    line(r.left + 1, r.top + 2, r.left + 2, r.bottom - 2, light);
    line(r.right - 2, r.top + 2, r.right - 1, r.bottom - 2, shadow);
    line(r.right - 1, r.top + 2, r.right, r.bottom - 2, light);
    InflateRect(&rect, -2, -2);
}

void CControlBar::DrawGripper(HDC dc, const RECT& rect)
{
    m_orientation = 1;
    // The grip is three pixels wide, two pixels in from the left: after DrawBorders on a window
    // rectangle starting at 0 it covers columns 4 to 6.
    const int x = rect.left + 2;
    const int top = rect.top + m_borderTop, bottom = rect.bottom - m_borderBottom;
    RECT g{x, top, x + 3, bottom};
    FillRect(dc, &g, GetSysColorBrush(COLOR_BTNFACE));
    RECT t{x, top, x + 3, top + 1}, l{x, top, x + 1, bottom};
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    FillRect(dc, &l, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    // Drawn after the highlights, so the shadow wins the two corners they share, bottom left and
    // top right, and the grip looks raised.
    RECT b{x, bottom - 1, x + 3, bottom}, rr{x + 2, top, x + 3, bottom};
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &rr, GetSysColorBrush(COLOR_BTNSHADOW));
}

LRESULT CControlBar::OnSizeParentMsg(WPARAM wParam, LPARAM lParam)
{
    return OnSizeParent(wParam, reinterpret_cast<CGLayoutRecord*>(lParam));
}

LRESULT CControlBar::OnIdleUpdateMsg(WPARAM wParam, LPARAM lParam)
{
    OnIdleUpdateCmdUI(static_cast<BOOL>(wParam), static_cast<BOOL>(lParam));
    return 0;
}

LRESULT CControlBar::OnInitialUpdateMsg(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

LRESULT CControlBar::OnHelpHitTestMsg(WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep the sign: a packed 0xFFFB is read as -5, not 65531, for points left
    // of or above the origin.
    return OnHelpHitTest(wParam, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
}
