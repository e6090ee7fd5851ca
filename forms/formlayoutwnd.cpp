// The layout window: one region of a form between its separators, which
// holds the controls of its layout index, scrolls them and hands mouse and
// keys on to the form (forms/formlayout.h).
#include <cstdlib>

#include "core/base/object.h"
#include "forms/formlayout.h"
#include "platform/window/scrollinfo.h"
#include "platform/window/sysparams.h"
#include "platform/window/winuser.h"
#include "ui/framework/wndclass.h"

CG_IMPLEMENT_DYNAMIC(CFormLayoutWindow, CGWnd)

bool CFormLayoutWindow::s_layoutRunning = false;

namespace {

int SystemWheelLines()
{
    UINT lines = 3;
    if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        return 3;
    // -1 marks the system setting "one page per notch", which OnMouseWheel tests for.
    return lines == WHEEL_PAGESCROLL ? -1 : static_cast<int>(lines);
}

bool IsForwardedMouseMessage(UINT message)
{
    // The range takes in mouse moves, the left button with its double click, and right button down
    // and up. Double clicks of the right and middle buttons lie outside and stay with this window.
    return (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP) || message == WM_MBUTTONDOWN || message == WM_MBUTTONUP;
}

}  // namespace

CFormLayoutWindow::CFormLayoutWindow(int index, const FormLayoutBounds& bounds, CFormLayoutHost* host)
    : m_index(index),
      m_bounds(bounds),
      m_host(host),
      m_hBarHeight(GetSystemMetrics(SM_CYHSCROLL)),
      m_vBarWidth(GetSystemMetrics(SM_CXVSCROLL)),
      m_wheelLines(SystemWheelLines())
{
    m_left = m_top = m_width = m_height = 0;
}

BOOL CFormLayoutWindow::CreateInLayout(CGWnd* form)
{
    if (!form || !form->GetSafeHwnd())
        return FALSE;
    // New controls are created at unscrolled positions, so the offsets and the placed offsets must
    // both restart at 0; a leftover difference would shift them.
    m_scrollFlags = 0;
    m_hExtent = m_vExtent = m_hOffset = m_vOffset = m_placedH = m_placedV = 0;
    m_colors.SetColor(1, form->m_colors.m_value[0]);
    const char* windowClass = RegisterPrivateWindowClass(CS_DBLCLKS, m_cursor, GetSysColorBrush(COLOR_WINDOW), nullptr);
    if (!CreateEx(0, "", kStyle, m_left, m_top, m_width, m_height, form, 0, nullptr, windowClass))
        return FALSE;
    // The controls must exist before the scroll bars are decided, since the content size comes
    // from them.
    if (m_host)
        m_host->CreateLayoutControls(m_index, this);
    UpdateScrollBars();
    PlaceControls();
    // The style has no visible bit, so the window appears only now, with its controls in place.
    // SW_SHOWNA and SW_SHOWMINNOACTIVE leave the activation where it is.
    const int show = m_windowState == 1 ? SW_SHOWMINNOACTIVE : m_windowState == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNA;
    ShowWindow(m_hWnd, show);
    SafeUpdateWindow();
    return TRUE;
}

SIZE CFormLayoutWindow::ClientSizeNow() const
{
    RECT r{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int CFormLayoutWindow::ContentWidth() const
{
    return m_host ? static_cast<int>(m_host->LayoutContentSize(m_index).cx) : 0;
}

int CFormLayoutWindow::ContentHeight() const
{
    return m_host ? static_cast<int>(m_host->LayoutContentSize(m_index).cy) : 0;
}

void CFormLayoutWindow::PlaceControls()
{
    // Controls are moved by the difference from where they stand: going from offset 0 to -40 moves
    // them by -40, and a second call moves nothing. Whoever changes an offset has to call this
    // afterwards, or the controls and the scroll bars disagree.
    const int dx = m_hOffset - m_placedH;
    const int dy = m_vOffset - m_placedV;
    m_placedH = m_hOffset;
    m_placedV = m_vOffset;
    if ((dx || dy) && m_host)
        m_host->MoveLayoutControls(m_index, dx, dy);
}

void CFormLayoutWindow::UpdateScrollBars()
{
    // Showing or hiding a bar resizes the client area and can re-enter through OnSize; the flag
    // stops a nested pass.
    if (m_running || !m_hWnd)
        return;
    const SIZE client = ClientSizeNow();
    if (client.cx == 0 || client.cy == 0)
        return;
    m_running = true;
    // The bars now shown are added back, so the decision starts from the area without bars and
    // does not depend on the previous result.
    const int fullWidth = client.cx + ((m_scrollFlags & 2) ? m_vBarWidth : 0);
    const int fullHeight = client.cy + ((m_scrollFlags & 1) ? m_hBarHeight : 0);
    if (fullWidth < 1 || fullHeight < 1) {
        ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
        m_scrollFlags = 0;
        m_running = false;
        return;
    }
    const int contentHeight = ContentHeight();
    const int contentWidth = ContentWidth();
    // A vertical bar takes width, which can make the horizontal one necessary. With an area of 300
    // x 200, content of 290 x 250 and bars of 17, the usable width is 283, less than 290, so both
    // bars are shown and the usable height is 183.
    const int usableWidth = fullWidth - (fullHeight < contentHeight ? m_vBarWidth : 0);
    const int usableHeight = usableWidth < contentWidth ? fullHeight - m_hBarHeight : fullHeight;

    if (usableHeight < contentHeight) {
        m_scrollFlags |= 2;
        m_vExtent = contentHeight;
    } else {
        m_scrollFlags &= ~2;
        m_vExtent = 0;
        m_vOffset = 0;
    }
    if (usableWidth < contentWidth) {
        m_scrollFlags |= 1;
        // The extra 20 leaves some room past the rightmost control when scrolled to the end.
        m_hExtent = contentWidth + 20;
    } else {
        m_scrollFlags &= ~1;
        m_hExtent = 0;
        m_hOffset = 0;
    }
    ::ShowScrollBar(m_hWnd, SB_HORZ, (m_scrollFlags & 1) != 0);
    ::ShowScrollBar(m_hWnd, SB_VERT, (m_scrollFlags & 2) != 0);

    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = m_hExtent;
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
    // Windows limits the position to the new range, so the offsets are read back from the bars. An
    // offset is the negated position, hence 0 or less. The controls have not moved yet; both
    // callers follow up with PlaceControls.
    m_hOffset = -::GetScrollPos(m_hWnd, SB_HORZ);
    m_vOffset = -::GetScrollPos(m_hWnd, SB_VERT);
    m_running = false;
}

void CFormLayoutWindow::OnSize(UINT type, int cx, int cy)
{
    CGWnd::OnSize(type, cx, cy);
    RECT outer{};
    ::GetWindowRect(m_hWnd, &outer);
    // The stored size is that of the whole window; cx and cy cover only the client area, without
    // scroll bars.
    m_width = outer.right - outer.left;
    m_height = outer.bottom - outer.top;
    if (s_layoutRunning || m_running)
        return;
    // The flag is shared by every layout window, so a resize caused by this pass only records the
    // new size. Re-anchoring comes first because it can change the content size from which the
    // bars are decided.
    s_layoutRunning = true;
    if (m_host)
        m_host->ReanchorLayoutControls(m_index, cx, cy);
    UpdateScrollBars();
    PlaceControls();
    s_layoutRunning = false;
}

void CFormLayoutWindow::Scroll(bool vertical, UINT code, int track)
{
    const int bar = vertical ? SB_VERT : SB_HORZ;
    int& offset = vertical ? m_vOffset : m_hOffset;
    const int extent = vertical ? m_vExtent : m_hExtent;
    const int step = vertical ? m_vLineStep : m_hLineStep;
    const SIZE client = ClientSizeNow();
    const int page = vertical ? client.cy : client.cx;
    int next = offset;
    switch (code) {
    case SB_LINEUP: next += step; break;
    case SB_LINEDOWN: next -= step; break;
    case SB_PAGEUP: next += page; break;
    case SB_PAGEDOWN: next -= page; break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = -extent; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = -track; break;
    default: return;
    }
    // The offset runs from 0 at the start down to -extent.
    if (next < -extent)
        next = -extent;
    if (next > 0)
        next = 0;
    ::SetScrollPos(m_hWnd, bar, -next, TRUE);
    // The bar stops at range - page + 1, so the accepted position counts: with an extent of 500
    // and a page of 200, SB_BOTTOM asks for 500 and gets 301.
    next = -::GetScrollPos(m_hWnd, bar);
    if (next == offset)
        return;
    offset = next;
    PlaceControls();
    Invalidate(TRUE);
}

void CFormLayoutWindow::OnHScroll(UINT code, int pos, HWND)
{
    Scroll(false, code, pos);
}

void CFormLayoutWindow::OnVScroll(UINT code, int pos, HWND)
{
    Scroll(true, code, pos);
}

void CFormLayoutWindow::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    // The wheel scrolls vertically while a vertical bar is shown, otherwise horizontally.
    const UINT message = (m_scrollFlags & 2) ? WM_VSCROLL : WM_HSCROLL;
    const int delta = static_cast<short>(HIWORD(wParam));
    int count = 0;
    UINT code = 0;
    if (m_wheelLines == -1) {
        count = delta / 120;
        code = count > 0 ? SB_PAGEUP : SB_PAGEDOWN;
    } else {
        // At 3 lines, a delta of 120 gives three line-up steps, 60 pixels in all, and -120 three
        // line-down steps. A delta of 30 rounds to 0 and scrolls nothing.
        count = m_wheelLines * delta / 120;
        code = count > 0 ? SB_LINEUP : SB_LINEDOWN;
    }
    for (int i = std::abs(count); i > 0; --i)
        PostMessageA(m_hWnd, message, code, 0);
    (void)lParam;
    Default();
}

BOOL CFormLayoutWindow::EnsureVisible(int left, int top, int width, int height, int position)
{
    if (!m_hWnd)
        return TRUE;
    const SIZE client = ClientSizeNow();
    // The negated offset is the content coordinate at the left client edge. A rectangle already
    // fully in view causes no scrolling on that axis, whatever the position code.
    const int scrollX = -m_hOffset;
    if (left < scrollX || left + width > scrollX + client.cx) {
        int next = scrollX;
        // For left 500, width 100 and a client width of 300, the left code gives 500, the right
        // code 300 and centring 500 + 50 - 150 = 400.
        if (position == 1 || position == 5 || position == 6)
            next = left;
        else if (position == 2 || position == 7 || position == 8)
            next = left + width - client.cx;
        else if (position <= 8)
            next = left + width / 2 - client.cx / 2;
        if (next != scrollX) {
            ::SetScrollPos(m_hWnd, SB_HORZ, next, TRUE);
            // Scroll compares with the stored offset, not with the bar, so it still moves the
            // controls although the bar was set just before. It also limits a target outside the
            // range.
            OnHScroll(SB_THUMBPOSITION, next, nullptr);
        }
    }
    const int scrollY = -m_vOffset;
    if (top < scrollY || top + height > scrollY + client.cy) {
        int next = scrollY;
        if (position == 3 || position == 5 || position == 7)
            next = top;
        else if (position == 4 || position == 6 || position == 8)
            next = top + height - client.cy;
        else if (position <= 8)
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
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even while painting is suspended, because they validate the
    // update region; otherwise WM_PAINT would keep coming back.
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc && !m_paintSuspended) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // The region starts as the whole client area and the host takes out each object it draws.
        // Filling only the rest keeps the background from painting over those objects.
        HRGN rest = CreateRectRgnIndirect(&client);
        if (m_host)
            m_host->DrawLayoutObjects(m_index, dc, rest);
        HBRUSH brush = CreateSolidBrush(m_colors.GetColor(1));
        FillRgn(dc, rest, brush);
        DeleteObject(brush);
        DeleteObject(rest);
    }
    EndPaint(m_hWnd, &ps);
}

LRESULT CFormLayoutWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CGWnd* form = m_host ? m_host->LayoutForm() : nullptr;
    // The form is looked up for each message, and without a live form window everything goes to
    // the base class.
    HWND formWindow = IsLiveObject(form) ? form->GetSafeHwnd() : nullptr;
    if (formWindow && IsWindow(formWindow)) {
        switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
        case WM_SETCURSOR:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_COMMAND: return CallWindowProc(form, formWindow, message, wParam, lParam);
        case WM_MOUSEWHEEL:
            CallWindowProc(form, formWindow, message, wParam, lParam);
            // The form gets the wheel first and its handler may destroy this window, so the object
            // is checked before the base class handles the message as well.
            if (!IsLiveObject(this))
                return 0;
            break;
        default:
            if (IsForwardedMouseMessage(message)) {
                // The signed casts keep negative coordinates, which occur when a captured mouse
                // leaves the window to the left or top. The form expects its own client
                // coordinates: for a window at (100, 50) in the form, (10, 5) becomes (110, 55).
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
