// The layout window: one region of a form between its separators, which
// holds the controls of its layout index, scrolls them and hands mouse and
// keys on to the form (formwindow/layout.h).
#include <algorithm>
#include <cstdlib>

#include "core/base/object.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/layout.h"
#include "formwindow/layoutbounds.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/framework/wndclass.h"

// Runs one region of a form as a scrolling child window. Controls keep their rectangles in content
// coordinates; the offsets, which are the scroll positions negated, say how far their windows are
// shifted. Create and OnSize anchor the controls, then UpdateScrollBars derives bars and offsets
// from the content, and PlaceLayoutControls moves the windows if the offsets changed. Scroll
// messages, the wheel and EnsureVisible all end in ScrollLayout, which changes an offset and
// places the controls again. Keys, focus changes and most mouse input go to the form instead.
CG_IMPLEMENT_DYNAMIC(CFormLayoutWindow, CGWnd)

namespace {

// Set while any layout window lays out its controls, so that moving
// controls does not start another pass.
bool g_formLayoutRunning = false;

int SystemWheelLines()
{
    UINT lines = 3;
    if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        return 3;
    // -1 stands for a whole page per wheel notch; OnMouseWheel tests for it before it multiplies
    // by the line count.
    return lines == WHEEL_PAGESCROLL ? -1 : static_cast<int>(lines);
}

bool IsForwardedMouseMessage(UINT message)
{
    // The range holds mouse moves, the left button's messages including its double click, and the
    // right button down and up. Double clicks of the right and middle buttons stay with this
    // window.
    return (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP) || message == WM_MBUTTONDOWN || message == WM_MBUTTONUP;
}

SIZE LayoutClientSize(HWND window)
{
    // A null window gives 0 by 0, since the rectangle starts zeroed.
    RECT r{};
    if (window)
        ::GetClientRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Places the controls of the layout window by its scroll offsets: each
// entry keeps its rectangle in the content and its window stands at that
// rectangle moved by the offsets.
void PlaceLayoutControls(CFormLayoutWindow* w)
{
    if (w->m_placedH == w->m_hOffset && w->m_placedV == w->m_vOffset)
        return;
    // The new offsets are recorded before the controls move, so a nested call during the move
    // finds nothing to do.
    w->m_placedH = w->m_hOffset;
    w->m_placedV = w->m_vOffset;
    if (w->m_controls)
        w->m_controls->DeferMoveLayout(w->m_hOffset, w->m_vOffset, w->m_index, TRUE);
}

}  // namespace

CFormLayoutWindow::CFormLayoutWindow(int32_t index, int32_t leftBound, int32_t topBound, int32_t rightBound,
                                     int32_t bottomBound, CFormControlsArray* controls)
    : m_index(index),
      m_leftBound(leftBound),
      m_topBound(topBound),
      m_rightBound(rightBound),
      m_bottomBound(bottomBound),
      m_controls(controls),
      m_hBarHeight(GetSystemMetrics(SM_CYHSCROLL)),
      m_vBarWidth(GetSystemMetrics(SM_CXVSCROLL)),
      m_wheelLines(SystemWheelLines())
{
    m_left = m_top = m_width = m_height = 0;
}

CFormLayoutWindow::~CFormLayoutWindow() = default;

BOOL CFormLayoutWindow::Create(CForm* form)
{
    if (!form || !form->GetSafeHwnd())
        return FALSE;
    // A newly created system window starts unscrolled, so whatever an earlier one left in the
    // bars, extents and offsets is cleared.
    m_scrollBars = 0;
    m_hExtent = m_vExtent = m_hOffset = m_vOffset = m_placedH = m_placedV = 0;
    // Colour 1 is the one PaintLayoutArea fills the background with, so the region takes over the
    // form's colour.
    m_colors.SetColor(1, form->m_colors.m_value[0]);
    const char* windowClass = RegisterPrivateWindowClass(CS_DBLCLKS, m_cursor, GetSysColorBrush(COLOR_WINDOW), nullptr);
    // The style lacks WS_VISIBLE, so the window stays hidden until ShowWindow below, when its
    // controls are in place. Position and size come from the members that Recalculate sets; before
    // its first run they are all 0.
    if (!CreateEx(0, "", 0x46000000u, m_left, m_top, m_width, m_height, form, 0, nullptr, windowClass))
        return FALSE;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    for (int32_t i = 0; m_controls && i < m_controls->GetCount(); ++i) {
        CFormControl* entry = m_controls->GetAt(i);
        if (!entry || entry->m_layout != m_index)
            continue;
        const RECT design{entry->m_designLeft, entry->m_designTop, entry->m_designLeft + entry->m_designWidth,
                          entry->m_designTop + entry->m_designHeight};
        // The anchors are tied to the client size measured before any scroll bar appears; the bars
        // are worked out only after this loop.
        entry->SetAnchors(design, client.right, client.bottom, entry->m_anchor, entry->m_koefLeft, entry->m_koefTop,
                          entry->m_koefWidth, entry->m_koefHeight);
        entry->Realise(form, this);
        // Once realised, the control is set to its design rectangle and then anchored to the
        // current client size, so the result starts from the design and not from an earlier
        // placement.
        entry->SetRect(entry->m_designLeft, entry->m_designTop, entry->m_designWidth, entry->m_designHeight, FALSE,
                       FALSE);
        entry->ApplyAnchors(client.right, client.bottom, kAnchorAll, TRUE, FALSE);
    }
    // Controls on the pages of a page control show with their page only.
    for (int32_t i = 0; m_controls && i < m_controls->GetCount(); ++i)
        if (CFormControl* entry = m_controls->GetAt(i); entry && entry->m_layout == m_index)
            if (CTabCtrl* pages = entry->GetPageFrame())
                pages->RefreshItems();
    // This has to follow the loops above, because the bars depend on the rectangles the controls
    // have just received.
    UpdateScrollBars();
    PlaceLayoutControls(this);
    const int show = m_windowState == 1 ? SW_SHOWMINNOACTIVE : m_windowState == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNA;
    ShowWindow(m_hWnd, show);
    SafeUpdateWindow();
    return TRUE;
}

int CFormLayoutWindow::ContentWidth() const
{
    int right = 0;
    // The sum uses content coordinates, so scrolling does not change the result. Controls at left
    // 10, width 100 and left 200, width 50 give 250; entries of type 0 are left out, and without
    // controls the result is 0.
    for (int32_t i = 0; m_controls && i < m_controls->GetCount(); ++i)
        if (CFormControl* entry = m_controls->GetAt(i); entry && entry->m_layout == m_index && entry->GetType())
            right = std::max(right, entry->m_left + entry->m_width);
    return right;
}

int CFormLayoutWindow::ContentHeight() const
{
    int bottom = 0;
    for (int32_t i = 0; m_controls && i < m_controls->GetCount(); ++i)
        if (CFormControl* entry = m_controls->GetAt(i); entry && entry->m_layout == m_index && entry->GetType())
            bottom = std::max(bottom, entry->m_top + entry->m_height);
    return bottom;
}

void CFormLayoutWindow::UpdateScrollBars()
{
    // Showing or hiding a bar changes the client area and sends WM_SIZE, which would lead back
    // here; the flag stops that. The callers place the controls afterwards, since this method
    // changes only the offsets.
    if (m_layoutRunning || !m_hWnd)
        return;
    const SIZE client = LayoutClientSize(m_hWnd);
    if (client.cx == 0 || client.cy == 0)
        return;
    m_layoutRunning = TRUE;
    // Bars already shown are added back, so the decision does not depend on the previous state.
    const int fullWidth = client.cx + ((m_scrollBars & 2) ? m_vBarWidth : 0);
    const int fullHeight = client.cy + ((m_scrollBars & 1) ? m_hBarHeight : 0);
    if (fullWidth < 1 || fullHeight < 1) {
        ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
        m_scrollBars = 0;
        m_layoutRunning = FALSE;
        return;
    }
    const int contentHeight = ContentHeight();
    const int contentWidth = ContentWidth();
    // One bar can force the other. With a full area of 300 by 200, bars of 17 and content of 290
    // by 250, the vertical bar leaves a width of 283, less than 290, so a horizontal bar follows
    // and the height shrinks to 183.
    const int usableWidth = fullWidth - (fullHeight < contentHeight ? m_vBarWidth : 0);
    const int usableHeight = usableWidth < contentWidth ? fullHeight - m_hBarHeight : fullHeight;

    if (usableHeight < contentHeight) {
        m_scrollBars |= 2;
        m_vExtent = contentHeight;
    } else {
        m_scrollBars &= ~2;
        // An extent of 0 marks a direction that does not scroll; ScrollLayout then clamps every
        // move to 0.
        m_vExtent = 0;
        m_vOffset = 0;
    }
    if (usableWidth < contentWidth) {
        m_scrollBars |= 1;
        m_hExtent = contentWidth + 20;
    } else {
        m_scrollBars &= ~1;
        m_hExtent = 0;
        m_hOffset = 0;
    }
    ::ShowScrollBar(m_hWnd, SB_HORZ, (m_scrollBars & 1) != 0);
    ::ShowScrollBar(m_hWnd, SB_VERT, (m_scrollBars & 2) != 0);

    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = m_hExtent;
    // The page limits how far the bar can go: an extent of 310 and a page of 283 allow positions
    // up to 310 - 283 + 1 = 28.
    info.nPage = m_hExtent ? static_cast<UINT>(usableWidth) : 0;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nMax = m_vExtent;
    info.nPage = static_cast<UINT>(usableHeight > 0 ? usableHeight : 0);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    if (!m_hExtent)
        ::SetScrollPos(m_hWnd, SB_HORZ, 0, TRUE);
    if (!m_vExtent)
        ::SetScrollPos(m_hWnd, SB_VERT, 0, TRUE);
    // Windows has fitted the positions to the new ranges, so reading them back pulls the offsets
    // in when the window has grown and less scrolling is left.
    m_hOffset = -::GetScrollPos(m_hWnd, SB_HORZ);
    m_vOffset = -::GetScrollPos(m_hWnd, SB_VERT);
    m_layoutRunning = FALSE;
}

void CFormLayoutWindow::OnSize(UINT type, int cx, int cy)
{
    CGWnd::OnSize(type, cx, cy);
    RECT outer{};
    ::GetWindowRect(m_hWnd, &outer);
    // The outer size includes the scroll bars, unlike cx and cy. It is stored before the test
    // below, so nested size messages keep the members current too.
    m_width = outer.right - outer.left;
    m_height = outer.bottom - outer.top;
    // The global flag covers all layout windows: a resize set off while one of them lays out
    // starts no second pass, here or in another.
    if (g_formLayoutRunning || m_layoutRunning)
        return;
    g_formLayoutRunning = true;
    // Anchoring comes before the scroll bars, which are measured from the rectangles it produces.
    if (m_controls)
        m_controls->ReanchorLayout(cx, cy, m_index, TRUE);
    // Controls on the pages of a page control show with their page only.
    for (int32_t i = 0; m_controls && i < m_controls->GetCount(); ++i)
        if (CFormControl* entry = m_controls->GetAt(i); entry && entry->m_layout == m_index)
            if (CTabCtrl* pages = entry->GetPageFrame())
                pages->RefreshItems();
    UpdateScrollBars();
    PlaceLayoutControls(this);
    g_formLayoutRunning = false;
}

namespace {

void ScrollLayout(CFormLayoutWindow* w, bool vertical, UINT code, int track)
{
    const int bar = vertical ? SB_VERT : SB_HORZ;
    // A reference, so that the assignment at the end updates the window's own offset for the
    // chosen direction.
    int& offset = vertical ? w->m_vOffset : w->m_hOffset;
    const int extent = vertical ? w->m_vExtent : w->m_hExtent;
    const int step = vertical ? w->m_vLineStep : w->m_hLineStep;
    const SIZE client = LayoutClientSize(w->GetSafeHwnd());
    const int page = vertical ? client.cy : client.cx;
    int next = offset;
    switch (code) {
    case SB_LINEUP: next += step; break;
    // Offsets are negative, so scrolling down subtracts: from -40 with a step of 20 the next
    // offset is -60. The horizontal codes share these values, so one switch serves both bars.
    case SB_LINEDOWN: next -= step; break;
    case SB_PAGEUP: next += page; break;
    case SB_PAGEDOWN: next -= page; break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = -extent; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = -track; break;
    default: return;
    }
    if (next < -extent)
        next = -extent;
    if (next > 0)
        next = 0;
    ::SetScrollPos(w->GetSafeHwnd(), bar, -next, TRUE);
    // The bar may stop short of the extent, and its answer counts: with an extent of 250 and a
    // page of 183, SB_BOTTOM asks for 250, gets 68 and the offset becomes -68.
    next = -::GetScrollPos(w->GetSafeHwnd(), bar);
    if (next == offset)
        return;
    offset = next;
    PlaceLayoutControls(w);
    w->Invalidate(TRUE);
}

}  // namespace

void CFormLayoutWindow::OnHScroll(UINT code, int pos, HWND)
{
    ScrollLayout(this, false, code, pos);
}

void CFormLayoutWindow::OnVScroll(UINT code, int pos, HWND)
{
    ScrollLayout(this, true, code, pos);
}

void CFormLayoutWindow::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The wheel scrolls sideways when no vertical bar is shown.
    const UINT message = (m_scrollBars & 2) ? WM_VSCROLL : WM_HSCROLL;
    const int delta = static_cast<short>(HIWORD(wParam));
    int count = 0;
    UINT code = 0;
    if (m_wheelLines == -1) {
        count = delta / 120;
        code = count > 0 ? SB_PAGEUP : SB_PAGEDOWN;
    } else {
        // Multiplying first lets part of a notch count: with 3 lines, a delta of 60 gives 180 /
        // 120 = 1 line. A full notch of -120 gives -3, posted as three SB_LINEDOWN messages. A
        // count of 0 posts nothing.
        count = m_wheelLines * delta / 120;
        code = count > 0 ? SB_LINEUP : SB_LINEDOWN;
    }
    for (int i = std::abs(count); i > 0; --i)
        PostMessageA(m_hWnd, message, code, 0);
    (void)lParam;
    Default();
}

BOOL CFormLayoutWindow::EnsureVisible(int left, int top, int width, int height, int code)
{
    if (!m_hWnd)
        return TRUE;
    const SIZE client = LayoutClientSize(m_hWnd);
    const int scrollX = -m_hOffset;
    // Each direction is handled by itself and moves only when the rectangle, given in content
    // coordinates, is not wholly in view.
    if (left < scrollX || left + width > scrollX + client.cx) {
        int next = scrollX;
        // Codes 1, 5 and 6 align left, 2, 7 and 8 right, the others up to 8 centre, and higher
        // ones leave the position alone. For a client width of 200 and a rectangle at 300, width
        // 50, code 1 gives 300, code 2 gives 150 and code 0 gives 225.
        if (code == 1 || code == 5 || code == 6)
            next = left;
        else if (code == 2 || code == 7 || code == 8)
            next = left + width - client.cx;
        else if (code <= 8)
            next = left + width / 2 - client.cx / 2;
        if (next != scrollX) {
            ::SetScrollPos(m_hWnd, SB_HORZ, next, TRUE);
            // ScrollLayout compares with the stored offset and not with the bar, so setting the
            // bar beforehand does not suppress the move. It also clamps a negative target to 0.
            OnHScroll(SB_THUMBPOSITION, next, nullptr);
        }
    }
    const int scrollY = -m_vOffset;
    if (top < scrollY || top + height > scrollY + client.cy) {
        int next = scrollY;
        // Vertically 3, 5 and 7 align to the top and 4, 6 and 8 to the bottom, so codes 5 to 8 are
        // the four corners.
        if (code == 3 || code == 5 || code == 7)
            next = top;
        else if (code == 4 || code == 6 || code == 8)
            next = top + height - client.cy;
        else if (code <= 8)
            next = top + height / 2 - client.cy / 2;
        if (next != scrollY) {
            ::SetScrollPos(m_hWnd, SB_VERT, next, TRUE);
            OnVScroll(SB_THUMBPOSITION, next, nullptr);
        }
    }
    return TRUE;
}

void CFormLayoutWindow::OnPaint()
{
    PaintLayoutArea(this, m_controls, m_index);
}

LRESULT CFormLayoutWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CGWnd* form = m_controls ? m_controls->GetForm() : nullptr;
    // The form can be gone before its layout windows; without a live form window every message
    // takes the base class path.
    HWND formWindow = IsLiveObject(form) ? form->GetSafeHwnd() : nullptr;
    if (formWindow && IsWindow(formWindow)) {
        switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
        case WM_SETCURSOR:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        // The form's answer is final for these messages: the base class does not see them.
        case WM_COMMAND: return CallWindowProc(form, formWindow, message, wParam, lParam);
        case WM_MOUSEWHEEL:
            CallWindowProc(form, formWindow, message, wParam, lParam);
            // The form's handler may have destroyed this window; if it has, no member may be
            // touched. Otherwise the message continues to the base class, so both get the wheel.
            if (!IsLiveObject(this))
                return 0;
            break;
        default:
            if (IsForwardedMouseMessage(message)) {
                // The form expects its own client coordinates: in a region that starts at 105, x =
                // 10 becomes 115. The casts to short keep negative positions, which occur when the
                // mouse is captured outside the window.
                POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
                MapWindowPoints(m_hWnd, formWindow, &pt, 1);
                return CallWindowProc(form, formWindow, message, wParam,
                                      MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
            }
            break;
        }
    }
    return CGWnd::WindowProc(message, wParam, lParam);
}
