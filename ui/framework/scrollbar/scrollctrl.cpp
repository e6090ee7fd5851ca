/*
 * Implements a scroll bar as a window of its own that keeps its numbers in m_geo and paints
 * itself. The SBM_ messages reach setters that store values and then run Validate, which updates
 * the arrow states, may show or hide the bar and requests a repaint. Mouse presses are resolved to
 * a part and sent to the parent as WM_VSCROLL or WM_HSCROLL, and a non-zero answer lets the bar
 * move its own position. Timers drive the repeat, the hover highlight and the fades over a
 * snapshot of the parent. A sent message may destroy the bar, so handlers check IsLiveObject
 * before going on.
 */
#include "ui/framework/scrollbar/scrollctrl.h"

#include <algorithm>
#include <cstdlib>

#include "ui/framework/colorfuncs.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/wndclass.h"

// The SBM_ codes are the system's scroll bar control messages, so code that sends them to a
// standard control can drive this window too. CGM_SCROLLBARSHOW is posted by FilterParentMessage.
CG_BEGIN_MESSAGE_MAP(CScrollCtrl, CGControl)
CG_ON_MESSAGE(SBM_SETSCROLLINFO, OnSetScrollInfoMsg)
CG_ON_MESSAGE(SBM_GETSCROLLINFO, OnGetScrollInfoMsg)
CG_ON_MESSAGE(SBM_SETPOS, OnSetPosMsg)
CG_ON_MESSAGE(SBM_SETRANGE, OnSetRangeMsg)
CG_ON_MESSAGE(SBM_SETRANGEREDRAW, OnSetRangeRedrawMsg)
CG_ON_MESSAGE(SBM_GETPOS, OnGetPosMsg)
CG_ON_MESSAGE(SBM_GETRANGE, OnGetRangeMsg)
CG_ON_MESSAGE(SBM_GETSCROLLBARINFO, OnGetScrollBarInfoMsg)
CG_ON_MESSAGE(SBM_ENABLE_ARROWS, OnEnableArrowsMsg)
CG_ON_MESSAGE(CGM_SCROLLBARSHOW, OnShowAnimatedMsg)
CG_ON_MESSAGE(CGM_SCROLLBARAUTO, OnSetAutoHideMsg)
CG_END_MESSAGE_MAP()

namespace {

// The 7 x 7 arrow glyph pointing up (rows from the top); the others are
// its rotations.
constexpr const char* kArrowGlyph[7] = {
    ".......", "...#...", "..###..", ".#####.", "#######", ".......", ".......",
};
// The 5 x 5 grip of the thumb.
constexpr const char* kGripGlyph[5] = {"#.#.#", ".....", "#.#.#", ".....", "#.#.#"};

// A gradient start: each channel 0xFF where the colour has it, else 0x20.
COLORREF GradientStart(COLORREF c)
{
    // A dark red RGB(90, 0, 0) gives RGB(255, 32, 32): the hue is kept while the start is much
    // brighter than the end colour.
    return RGB(GetRValue(c) ? 0xFF : 0x20, GetGValue(c) ? 0xFF : 0x20, GetBValue(c) ? 0xFF : 0x20);
}

void DrawGlyph(HDC dc, const char* const* rows, int size, int x, int y, COLORREF colour, int rotation)
{
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            // Other characters draw nothing, so the background shows through the glyph.
            if (rows[r][c] != '#')
                continue;
            int px = c, py = r;
            // The tip of the arrow sits at row 1, column 3. With size 7 it lands at x 5, y 3 for
            // right, x 3, y 5 for down and x 1, y 3 for left.
            switch (rotation) {
            case 1: px = size - 1 - r, py = c; break;  // right
            case 2: px = c, py = size - 1 - r; break;  // down
            case 3: px = r, py = c; break;             // left
            default: break;
            }
            SetPixel(dc, x + px, y + py, colour);
        }
}

}  // namespace

CScrollCtrl::CScrollCtrl(CGWnd* parent, int orientation) : m_parentWnd(parent)
{
    m_geo.vertical = orientation != 0;
    m_textFont.SetPointSize(8);
    m_colors.SetColor(1, static_cast<CGColorValue>(GetSysColor(COLOR_SCROLLBAR)));
    m_toolTipsEnabled = FALSE;
    // Without a parent window the object exists with its geometry and colours but has no window,
    // which is why the methods test m_hWnd.
    if (!parent || !parent->m_hWnd)
        return;
    m_colors.SetColor(1, parent->m_colors.m_value[0]);
    RECT pc{};
    ::GetClientRect(parent->m_hWnd, &pc);
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    const int id = m_geo.vertical ? kVerticalId : kHorizontalId;
    // WS_VISIBLE is left out, so the bar stays hidden until Validate or a fade shows it. In a 400
    // x 300 client area with 17 pixel bars, a vertical one starts at x 383 and is 300 high.
    if (m_geo.vertical)
        CreateEx(0, "", WS_CHILD, pc.right - cx, 0, cx, pc.bottom, parent, static_cast<UINT>(id), nullptr,
                 CG_WNDCLASS_BUTTON);
    else
        CreateEx(0, "", WS_CHILD, 0, pc.bottom - cy, pc.right, cy, parent, static_cast<UINT>(id), nullptr,
                 CG_WNDCLASS_BUTTON);
}

CScrollCtrl::~CScrollCtrl()
{
    // Set first, so that OnShowWindow no longer makes the parent lay itself out for a bar that is
    // going away.
    m_destroying = true;
    DropSnapshot();
}

// ---- geometry ---------------------------------------------------------------

int CScrollCtrl::Length() const
{
    // The empty rectangle makes the length 0 while there is no window.
    RECT rc{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &rc);
    return m_geo.vertical ? rc.bottom : rc.right;
}

int CScrollCtrl::Thickness() const
{
    RECT rc{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &rc);
    return m_geo.vertical ? rc.right : rc.bottom;
}

int CScrollCtrl::ArrowLength() const
{
    return GetSystemMetrics(m_geo.vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
}

int CScrollCtrl::PartAt(int x, int y) const
{
    const int across = m_geo.vertical ? x : y;
    // With the mouse captured, coordinates can lie beside the bar. HitTest gets only the position
    // along the bar, so the other axis is ruled out here.
    if (across < 0 || across >= Thickness())
        return CScrollGeometry::kNothing;
    return m_geo.HitTest(m_geo.vertical ? y : x, Length(), ArrowLength());
}

bool CScrollCtrl::ThumbExtent(int* start, int* length) const
{
    int32_t s = 0, t = 0;
    // Both outputs are written even when the answer is false; they start at 0 in case Thumb leaves
    // them alone.
    const bool has = m_geo.Thumb(Length(), ArrowLength(), &s, &t);
    if (start)
        *start = s;
    if (length)
        *length = t;
    return has;
}

// ---- scroll information -------------------------------------------------------

void CScrollCtrl::Validate(BOOL redraw, BOOL show)
{
    // Runs first, because the tests below read the nothingToScroll, upActive and downActive values
    // of the geometry.
    m_geo.Validate();
    if (m_geo.nothingToScroll) {
        m_upPressed = m_downPressed = false;
        // An auto-hide bar is left to its timers, and SIF_DISABLENOSCROLL keeps a bar in view with
        // nothing to scroll. Callers pass `show` as FALSE when only the state and the picture
        // should be refreshed.
        if (!m_disableNoScroll && !m_autoHide && show && m_hWnd && m_visible)
            HidePlain();
    } else {
        // An arrow that reaches its end of the range loses the pressed look even while the button
        // is still held.
        if (!m_geo.upActive)
            m_upPressed = false;
        if (!m_geo.downActive)
            m_downPressed = false;
        // The visibility the bar last reported: a parent that validates again
        // while the bar is being shown (its OnSize) shows nothing twice.
        if (!m_autoHide && show && m_hWnd && !m_visible)
            ShowPlain();
    }
    if (redraw && m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

int CScrollCtrl::SetScrollInfo(BOOL redraw, const SCROLLINFO* info)
{
    // A null or wrongly sized structure changes nothing and yields the current position.
    if (!info || info->cbSize != sizeof(SCROLLINFO))
        return m_geo.position;
    // The chosen fields are all stored before the single Validate, so the geometry never checks a
    // new position against an old range.
    if (info->fMask & SIF_RANGE) {
        m_geo.minimum = info->nMin;
        m_geo.maximum = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        m_geo.page = static_cast<int32_t>(info->nPage);
    if (info->fMask & SIF_POS)
        m_geo.position = info->nPos;
    if (info->fMask & SIF_TRACKPOS)
        m_geo.trackPosition = info->nTrackPos;
    // Recomputed on each accepted call: leaving the bit out of the mask switches the behaviour off
    // again.
    m_disableNoScroll = (info->fMask & SIF_DISABLENOSCROLL) != 0;
    Validate(redraw, TRUE);
    return m_geo.position;
}

BOOL CScrollCtrl::GetScrollInfo(SCROLLINFO* info) const
{
    if (!info || info->cbSize != sizeof(SCROLLINFO))
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = m_geo.minimum;
        info->nMax = m_geo.maximum;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = static_cast<UINT>(m_geo.page);
    if (info->fMask & SIF_POS)
        info->nPos = m_geo.position;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = m_geo.trackPosition;
    // The bit is added to the caller's mask, so a structure that is reused for SetScrollInfo
    // carries the setting along.
    if (m_disableNoScroll)
        info->fMask |= SIF_DISABLENOSCROLL;
    return TRUE;
}

int CScrollCtrl::SetScrollPos(int position, BOOL redraw)
{
    m_geo.position = position;
    Validate(redraw, TRUE);
    // The answer is the position after validation, not the one held before the call.
    return m_geo.position;
}

int CScrollCtrl::SetScrollRange(int minimum, int maximum, BOOL redraw)
{
    m_geo.minimum = minimum;
    m_geo.maximum = maximum;
    Validate(redraw, TRUE);
    return m_geo.position;
}

void CScrollCtrl::GetScrollRange(int* minimum, int* maximum) const
{
    if (minimum)
        *minimum = m_geo.minimum;
    if (maximum)
        *maximum = m_geo.maximum;
}

BOOL CScrollCtrl::GetScrollBarInfo(SCROLLBARINFO* info) const
{
    if (!info || info->cbSize != sizeof(SCROLLBARINFO))
        return FALSE;
    // Saved because the reset below wipes the whole structure. The reset also zeroes the states
    // that are later combined with |=.
    const DWORD size = info->cbSize;
    *info = SCROLLBARINFO{};
    info->cbSize = size;
    RECT rc{};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &rc);
    info->rcScrollBar = rc;
    int start = 0, length = 0;
    ThumbExtent(&start, &length);
    const int barLength = Length();
    info->dxyLineButton = length;
    info->xyThumbTop = start;
    info->xyThumbBottom = start + length;
    if (!m_hWnd || !IsWindowVisible(m_hWnd)) {
        info->rgstate[0] = STATE_SYSTEM_INVISIBLE;
    } else {
        RECT wr{};
        GetWindowRect(m_hWnd, &wr);
        if (wr.left >= GetSystemMetrics(SM_CXFULLSCREEN) || wr.top >= GetSystemMetrics(SM_CYFULLSCREEN))
            info->rgstate[0] = STATE_SYSTEM_OFFSCREEN;
    }
    // The states are indexed along the bar: 1 is the first arrow, 2 the area before the thumb, 3
    // the thumb, 4 the area after it and 5 the last arrow.
    if (m_upPressed)
        info->rgstate[1] = STATE_SYSTEM_PRESSED;
    if (m_pageUpPressed)
        info->rgstate[2] |= STATE_SYSTEM_PRESSED;
    if (start < 8)
        info->rgstate[2] |= STATE_SYSTEM_INVISIBLE;
    if (length == 0)
        info->rgstate[3] = STATE_SYSTEM_INVISIBLE;
    if (m_pageDownPressed)
        info->rgstate[4] |= STATE_SYSTEM_PRESSED;
    // On a bar of 200 a thumb from 178 with length 17 ends at 195, past 193, so the area after it
    // is reported as invisible.
    if (start + length > barLength - 7)
        info->rgstate[4] |= STATE_SYSTEM_INVISIBLE;
    if (m_downPressed)
        info->rgstate[5] = STATE_SYSTEM_PRESSED;
    return TRUE;
}

BOOL CScrollCtrl::EnableArrows(UINT code)
{
    // The up and left codes share one value, as do down and right, so this serves horizontal bars
    // as well. Both arrows are set on each call; code 0 enables both.
    m_geo.upEnable = !(code & ESB_DISABLE_UP);
    m_geo.downEnable = !(code & ESB_DISABLE_DOWN);
    Validate(TRUE, FALSE);
    return TRUE;
}

LRESULT CScrollCtrl::OnSetScrollInfoMsg(WPARAM wParam, LPARAM lParam)
{
    return SetScrollInfo(static_cast<BOOL>(wParam), reinterpret_cast<const SCROLLINFO*>(lParam));
}

LRESULT CScrollCtrl::OnGetScrollInfoMsg(WPARAM, LPARAM lParam)
{
    return GetScrollInfo(reinterpret_cast<SCROLLINFO*>(lParam));
}

LRESULT CScrollCtrl::OnSetPosMsg(WPARAM wParam, LPARAM lParam)
{
    return SetScrollPos(static_cast<int>(wParam), static_cast<BOOL>(lParam));
}

LRESULT CScrollCtrl::OnSetRangeMsg(WPARAM wParam, LPARAM lParam)
{
    // Differs from the SBM_SETRANGEREDRAW handler only in not asking for a repaint.
    return SetScrollRange(static_cast<int>(wParam), static_cast<int>(lParam), FALSE);
}

LRESULT CScrollCtrl::OnSetRangeRedrawMsg(WPARAM wParam, LPARAM lParam)
{
    return SetScrollRange(static_cast<int>(wParam), static_cast<int>(lParam), TRUE);
}

LRESULT CScrollCtrl::OnGetPosMsg(WPARAM, LPARAM)
{
    return GetScrollPos();
}

LRESULT CScrollCtrl::OnGetRangeMsg(WPARAM wParam, LPARAM lParam)
{
    GetScrollRange(reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
    return 0;
}

LRESULT CScrollCtrl::OnGetScrollBarInfoMsg(WPARAM, LPARAM lParam)
{
    return GetScrollBarInfo(reinterpret_cast<SCROLLBARINFO*>(lParam));
}

LRESULT CScrollCtrl::OnEnableArrowsMsg(WPARAM wParam, LPARAM)
{
    return EnableArrows(static_cast<UINT>(wParam));
}

LRESULT CScrollCtrl::OnShowAnimatedMsg(WPARAM, LPARAM)
{
    ShowAnimated();
    return 0;
}

LRESULT CScrollCtrl::OnSetAutoHideMsg(WPARAM wParam, LPARAM)
{
    SetAutoHide(wParam != 0);
    return 0;
}

// ---- showing and hiding --------------------------------------------------------

void CScrollCtrl::ShowPlain()
{
    if (!m_hWnd)
        return;
    // SW_SHOWNA shows the bar without taking the activation. WM_SHOWWINDOW arrives inside this
    // call, so OnShowWindow has updated m_visible and laid out the parent before it returns.
    ShowWindow(m_hWnd, SW_SHOWNA);
    SetTimer(m_hWnd, kHoverTimer, kHoverInterval, nullptr);
    POINT pt{};
    // The bar may appear right under a resting pointer, where no mouse movement would announce it.
    if (GetCursorClientPos(&pt) && HitTest(pt.x, pt.y))
        m_hot = 1;
}

void CScrollCtrl::HidePlain()
{
    if (!m_hWnd)
        return;
    ShowWindow(m_hWnd, SW_HIDE);
    // The parent may draw something else there before the next fade, so the old picture is of no
    // further use.
    DropSnapshot();
}

void CScrollCtrl::StopFades()
{
    // All three go together, so a pending hide cannot go on after a show or a click has taken
    // over; killing a timer that is not running does no harm.
    if (m_hWnd)
        for (UINT_PTR t : {kShowFadeTimer, kHideDelayTimer, kHideFadeTimer})
            KillTimer(m_hWnd, t);
    m_showing = m_hiding = false;
}

void CScrollCtrl::SetAutoHide(BOOL on)
{
    m_autoHide = on;
}

void CScrollCtrl::ShowAnimated()
{
    // Mouse moves near the edge can post this request many times; once a fade-in runs or the bar
    // is visible, the repeats do nothing.
    if (m_showing || !m_hWnd || m_visible)
        return;
    if (!m_parentWnd || !m_parentWnd->m_hWnd || !IsWindowVisible(m_parentWnd->m_hWnd))
        return;
    // Taken while the bar is still hidden, so the picture holds the parent's pixels and not the
    // bar's.
    TakeSnapshot();
    m_showing = true;
    m_hiding = false;
    // Zero also tells the first tick of kShowFadeTimer that the window itself still has to be
    // shown.
    m_showAlpha = 0;
    SetTimer(m_hWnd, kShowFadeTimer, kFadeStep, nullptr);
}

void CScrollCtrl::TakeSnapshot()
{
    DropSnapshot();
    if (!m_parentWnd || !m_parentWnd->m_hWnd)
        return;
    RECT r{};
    GetWindowRect(m_hWnd, &r);
    // Converts the rectangle's two corners from screen to parent client coordinates, which is what
    // the parent's DC uses as the source of the copy.
    MapWindowPoints(nullptr, m_parentWnd->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    HDC parentDc = GetDC(m_parentWnd->m_hWnd);
    HDC mem = CreateCompatibleDC(parentDc);
    m_snapshot = CreateCompatibleBitmap(parentDc, w, h);
    HGDIOBJ old = SelectObject(mem, m_snapshot);
    BitBlt(mem, 0, 0, w, h, parentDc, r.left, r.top, SRCCOPY);
    // The bitmap must leave this DC before the DC is deleted, because OnDraw later selects it into
    // another one and DropSnapshot deletes it.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(m_parentWnd->m_hWnd, parentDc);
}

void CScrollCtrl::DropSnapshot()
{
    if (m_snapshot)
        DeleteObject(m_snapshot);
    m_snapshot = nullptr;
}

void CScrollCtrl::OnShowWindow(BOOL show, LPARAM status)
{
    Default();
    // A non-zero status means the message comes from a change to another window, such as a
    // minimised owner, so the bar's own state stays as it was.
    if (status != 0)
        return;
    // Updated before the parent is told: its OnSize may validate the bar again, and Validate
    // compares against this value.
    m_visible = show;
    if (m_parentWnd && IsLiveObject(m_parentWnd) && m_parentWnd->m_hWnd && !m_destroying) {
        SendMessageA(m_parentWnd->m_hWnd, CGM_SCROLLBARLAYOUT, 0, 0);
        const SIZE held = m_parentWnd->GetClientSize();
        // The parent's own size has not changed, so no WM_SIZE would follow; OnSize is called
        // directly to let it use the gained or lost space.
        m_parentWnd->OnSize(0, held.cx, held.cy);
    }
}

void CScrollCtrl::OnSize(UINT, int, int)
{
    // With `show` FALSE a resize cannot show or hide the bar, which would start another parent
    // layout from within this one.
    Validate(TRUE, FALSE);
    Default();
}

void CScrollCtrl::OnWindowPosChanging(WINDOWPOS* pos)
{
    // The thickness is forced to the system's value whatever the caller asked for; only the length
    // can be chosen freely.
    if (pos && !(pos->flags & SWP_NOSIZE)) {
        if (m_geo.vertical)
            pos->cx = GetSystemMetrics(SM_CXVSCROLL);
        else
            pos->cy = GetSystemMetrics(SM_CYHSCROLL);
    }
    Default();
}

void CScrollCtrl::PlaceInParent(int width, int height, HWND parent)
{
    if (!m_hWnd || !parent)
        return;
    if (m_geo.vertical) {
        const int c = static_cast<int>(SendMessageA(parent, CGM_SCROLLBARHEIGHT, 0, 0));
        const int cx = GetSystemMetrics(SM_CXVSCROLL);
        // The space taken by the other bar is subtracted, with one pixel given back so that the
        // two borders overlap. For height 300, offset 0 and a bar of 17 the result is 284; without
        // the other bar it is 300.
        const int h = std::max(0, height - m_offset - c + (c > 0 ? 1 : 0));
        SetWindowPos(m_hWnd, nullptr, width - cx, m_offset, cx, h, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        const int c = static_cast<int>(SendMessageA(parent, CGM_SCROLLBARWIDTH, 1, 0));
        const int cy = GetSystemMetrics(SM_CYHSCROLL);
        const int w = std::max(0, width - m_offset - c + (c > 0 ? 1 : 0));
        SetWindowPos(m_hWnd, nullptr, m_offset, height - cy, w, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

BOOL CScrollCtrl::FilterParentMessage(const MSG* msg)
{
    if (!msg || !m_hWnd || !m_parentWnd || !m_parentWnd->m_hWnd)
        return FALSE;
    // The bar follows the parent's new size, and FALSE is returned after placing it.
    if (msg->message == WM_SIZE) {
        PlaceInParent(LOWORD(msg->lParam), HIWORD(msg->lParam), m_parentWnd->m_hWnd);
        return FALSE;
    }
    // While the parent holds the capture, a drag of its own is under way and the bar should not
    // appear in the middle of it.
    if (msg->message != WM_MOUSEMOVE || !m_autoHide || GetCapture() == m_parentWnd->m_hWnd)
        return FALSE;
    POINT pt{};
    GetCursorPos(&pt);
    ScreenToClient(m_parentWnd->m_hWnd, &pt);
    RECT pc{};
    ::GetClientRect(m_parentWnd->m_hWnd, &pc);
    // With a client width of 400 and an edge distance of 20, x 381 counts as near and x 380 does
    // not.
    const bool near = m_geo.vertical ? pc.right - pt.x < m_edgeDistance : pc.bottom - pt.y < m_edgeDistance;
    // The cursor check: the pointer lies along the bar's stretch of the edge.
    const bool along = m_geo.vertical ? (pt.y >= m_offset && pt.y < pc.bottom) : (pt.x >= m_offset && pt.x < pc.right);
    const bool scrollable = !m_geo.nothingToScroll && (m_geo.upActive || m_geo.downActive || m_geo.page > 0);
    if (!near || !along || !m_enabled || !scrollable || pt.x < 0 || pt.y < 0)
        return FALSE;
    // Posted and not sent, so the fade starts after the current mouse message has been dealt with.
    PostMessageA(m_hWnd, CGM_SCROLLBARSHOW, 0, 0);
    return TRUE;
}

// ---- mouse -----------------------------------------------------------------------

LRESULT CScrollCtrl::SendScroll(UINT code, int position)
{
    HWND parent = m_parentWnd && m_parentWnd->m_hWnd ? m_parentWnd->m_hWnd : ::GetParent(m_hWnd);
    if (!parent)
        return 0;
    // Only the low 16 bits of the position fit into the message: 70000 arrives as 4464. A parent
    // with larger ranges has to read the full value through GetScrollInfo.
    return SendMessageA(parent, m_geo.vertical ? WM_VSCROLL : WM_HSCROLL,
                        MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

void CScrollCtrl::Scroll(UINT code, int step)
{
    // A non-zero answer asks the bar to move itself by `step`. With zero the position stays with
    // the parent, which may have set it while handling the message. The liveness test must follow
    // the send.
    if (SendScroll(code, m_geo.position) != 0 && IsLiveObject(this)) {
        m_geo.position += step;
        Validate(TRUE, FALSE);
    }
}

void CScrollCtrl::ClearPressed()
{
    m_upPressed = m_downPressed = m_pageUpPressed = m_pageDownPressed = false;
}

void CScrollCtrl::OnLButtonDown(UINT, int x, int y)
{
    const int hit = PartAt(x, y);
    const bool captured = GetCapture() == m_hWnd;
    // Repeats posted by the timer arrive here too, with the capture already held. They count only
    // on the part first pressed, so paging stops once the thumb reaches the pointer.
    if (captured && hit != m_pressedPart)
        return;
    StopFades();
    ClearPressed();
    // At least 1, so a click beside the thumb still moves the position when no page size is set.
    const int page = std::max(1, m_geo.page);
    switch (hit) {
    case CScrollGeometry::kUpArrow:
    case CScrollGeometry::kLeftArrow:
        m_upPressed = true;
        Scroll(SB_LINEUP, -1);
        break;
    case CScrollGeometry::kDownArrow:
    case CScrollGeometry::kRightArrow:
        m_downPressed = true;
        Scroll(SB_LINEDOWN, 1);
        break;
    case CScrollGeometry::kPageUp:
        m_pageUpPressed = true;
        Scroll(SB_PAGEUP, -page);
        break;
    case CScrollGeometry::kPageDown:
        m_pageDownPressed = true;
        Scroll(SB_PAGEDOWN, page);
        break;
    default: break;
    }
    if (!IsLiveObject(this) || !m_hWnd)
        return;
    m_pressedPart = hit;
    // Only the first press sets up the drag or the repeat and takes the capture; posted repeats
    // skip this.
    if (!captured) {
        if (hit == CScrollGeometry::kThumb) {
            int start = 0;
            ThumbExtent(&start, nullptr);
            // Starts equal to the position, so a movement that maps to the same value sends no
            // SB_THUMBTRACK.
            m_geo.trackPosition = m_geo.position;
            m_geo.dragging = true;
            // Keeps the gripped spot under the pointer: a thumb at 40 pressed at 46 gives -6, and
            // moving the pointer to 60 then puts the thumb at 54.
            m_dragOffset = start - (m_geo.vertical ? y : x);
        } else {
            SetTimer(m_hWnd, kRepeatFirstTimer, static_cast<UINT>(m_repeatDelay), nullptr);
        }
        SetCapture(m_hWnd);
    }
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CScrollCtrl::OnMouseMove(UINT flags, int x, int y)
{
    CGControl::OnMouseMove(flags, x, y);
    if (!IsLiveObject(this) || !m_hWnd)
        return;
    if (m_pressedPart == CScrollGeometry::kThumb && m_geo.dragging && GetCapture() == m_hWnd) {
        const int along = m_geo.vertical ? y : x;
        const int track = m_geo.TrackFromThumb(m_dragOffset + along, Length(), ArrowLength());
        // Several pixels can map to one value, so the parent hears only of real changes. The
        // position itself is not altered here, only the track position.
        if (track != m_geo.trackPosition) {
            m_geo.trackPosition = track;
            SendScroll(SB_THUMBTRACK, track);
            if (IsLiveObject(this))
                Validate(TRUE, FALSE);
        }
    } else if (m_hiding) {
        // The pointer came back during the delay or the fade-out: both are cancelled and the bar
        // returns to full opacity.
        StopFades();
        m_showAlpha = 255;
        InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CScrollCtrl::OnLButtonUp(UINT, int, int)
{
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    KillTimer(m_hWnd, kRepeatFirstTimer);
    KillTimer(m_hWnd, kRepeatTimer);
    // A drag reports its final value first; SB_ENDSCROLL then follows for every release, whichever
    // part was pressed. The dragging flag remains set until both messages have been handled.
    if (m_geo.dragging) {
        SendScroll(SB_THUMBPOSITION, m_geo.trackPosition);
        if (!IsLiveObject(this))
            return;
    }
    SendScroll(SB_ENDSCROLL, m_geo.position);
    if (!IsLiveObject(this) || !m_hWnd)
        return;
    ClearPressed();
    m_pressedPart = 0;
    m_geo.dragging = false;
    Validate(TRUE, FALSE);
}

void CScrollCtrl::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // The high word is signed: a turn towards the user arrives as 0xFF88, which is -120 only after
    // this cast. The size of the delta is not used, so each message scrolls one line.
    const short delta = static_cast<short>(HIWORD(wParam));
    if (delta > 0)
        Scroll(SB_LINEUP, -1);
    else if (delta < 0)
        Scroll(SB_LINEDOWN, 1);
    if (IsLiveObject(this))
        Default();
}

BOOL CScrollCtrl::OnMouseEnter(UINT, int, int)
{
    m_hot = 1;
    m_showAlpha = 255;
    // Direction 1 raises the hover alpha at each tick; any other value lowers it.
    m_fadeDirection = 1;
    if (m_hWnd)
        SetTimer(m_hWnd, kHoverFadeTimer, kFadeStep, nullptr);
    return TRUE;
}

BOOL CScrollCtrl::OnMouseLeave(int, int)
{
    if (!m_hWnd)
        return TRUE;
    // An auto-hide bar waits and then fades away as a whole, while a permanent one loses only its
    // arrow highlight.
    if (m_autoHide) {
        StopFades();
        m_hiding = true;
        SetTimer(m_hWnd, kHideDelayTimer, kHideDelay, nullptr);
    } else {
        m_fadeDirection = 2;
        SetTimer(m_hWnd, kHoverFadeTimer, kFadeStep, nullptr);
    }
    return TRUE;
}

void CScrollCtrl::OnTimer(WPARAM id, LPARAM lParam)
{
    if (!m_hWnd)
        return;
    switch (id) {
    case kHoverTimer: CGControl::OnTimer(id, lParam); return;
    case kRepeatFirstTimer:
        KillTimer(m_hWnd, kRepeatFirstTimer);
        // Repeats run ten times as fast as the first delay, so 500 ms is followed by one every 50
        // ms. The lower limit keeps very short delays from giving 0.
        SetTimer(m_hWnd, kRepeatTimer, static_cast<UINT>(std::max(1, m_repeatDelay / 10)), nullptr);
        return;
    case kRepeatTimer: {
        WPARAM keys = 0;
        if (GetKeyState(VK_LBUTTON) < 0)
            keys |= MK_LBUTTON;
        if (GetKeyState(VK_RBUTTON) < 0)
            keys |= MK_RBUTTON;
        if (GetKeyState(VK_MBUTTON) < 0)
            keys |= MK_MBUTTON;
        if (GetKeyState(VK_SHIFT) < 0)
            keys |= MK_SHIFT;
        if (GetKeyState(VK_CONTROL) < 0)
            keys |= MK_CONTROL;
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(m_hWnd, &pt);
        // Posting a new press at the current pointer sends each repeat through OnLButtonDown,
        // which hit-tests again and sees the thumb where it is now.
        PostMessageA(m_hWnd, WM_LBUTTONDOWN, keys, MAKELPARAM(pt.x, pt.y));
        return;
    }
    case kHoverFadeTimer: {
        // From 0 the highlight is complete after 11 ticks: ten steps reach 250 and the next is
        // clamped to 255.
        m_hoverAlpha = std::clamp(m_hoverAlpha + (m_fadeDirection == 1 ? 25 : -25), 0, 255);
        if ((m_fadeDirection == 1 && m_hoverAlpha == 255) || (m_fadeDirection != 1 && m_hoverAlpha == 0)) {
            KillTimer(m_hWnd, kHoverFadeTimer);
            // Changed only when the fade is over, because PaintArrow draws the highlight only
            // while this is 1, also on the way out.
            m_hot = m_fadeDirection == 1 ? 1 : 8;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    case kShowFadeTimer:
        // Only the first tick finds 0, so the window is shown once and at its faintest.
        if (m_showAlpha == 0)
            ShowPlain();
        // In steps of 8 the fade from 0 to 255 takes 32 ticks.
        m_showAlpha = std::min(255, m_showAlpha + 8);
        if (m_showAlpha >= 255) {
            KillTimer(m_hWnd, kShowFadeTimer);
            m_showing = false;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    case kHideDelayTimer:
        KillTimer(m_hWnd, kHideDelayTimer);
        // A snapshot left from the fade-in is preferred, since it was taken before the bar covered
        // that area.
        if (!m_snapshot)
            TakeSnapshot();
        SetTimer(m_hWnd, kHideFadeTimer, kFadeStep, nullptr);
        return;
    case kHideFadeTimer:
        m_showAlpha = std::max(0, m_showAlpha - 8);
        // From 255 the 31st tick reaches 7, and the bar is hidden there without waiting for 0.
        if (m_showAlpha <= 8) {
            KillTimer(m_hWnd, kHideFadeTimer);
            m_hiding = false;
            HidePlain();
            return;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    default: return;
    }
}

// ---- painting ----------------------------------------------------------------------

void CScrollCtrl::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    if (rc.right <= 0 || rc.bottom <= 0)
        return;
    CGOffscreenDC mem(dc->m_hDC, rc.right, rc.bottom);
    if (!mem.IsValid())
        return;
    Paint(mem.Get(), rc.right, rc.bottom);
    // Without a snapshot there is nothing to blend over, so the bar is then copied at full opacity
    // even during a fade.
    if ((m_showing || m_hiding) && m_snapshot && m_showAlpha < 255) {
        // Blended over what lay under the bar.
        HDC back = CreateCompatibleDC(dc->m_hDC);
        HGDIOBJ oldBack = SelectObject(back, m_snapshot);
        // The snapshot goes down first on each frame; blending over the previous frame would add
        // up and make the bar opaque too early.
        BitBlt(dc->m_hDC, 0, 0, rc.right, rc.bottom, back, 0, 0, SRCCOPY);
        SelectObject(back, oldBack);
        DeleteDC(back);
        AlphaBlend(dc->m_hDC, 0, 0, rc.right, rc.bottom, mem.Get(), 0, 0, rc.right, rc.bottom,
                   BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(m_showAlpha), 0});
    } else {
        mem.CopyTo(dc->m_hDC);
    }
}

void CScrollCtrl::PaintArrow(HDC dc, const RECT& r, bool first, bool active, bool pressed)
{
    const COLORREF base = m_colors.GetColor(1);
    const bool vertical = m_geo.vertical;
    // The pressed look takes precedence over the hover highlight, and both stay one pixel inside
    // the cell to spare the border.
    if (pressed) {
        FillSolidRect(dc, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, DarkenColor(base, 16));
    } else if (m_hot == 1 && active && m_hoverAlpha > 0) {
        // The highlight, blended in with the hover alpha.
        const int w = r.right - r.left - 2, h = r.bottom - r.top - 2;
        CGOffscreenDC mem(dc, w, h);
        if (mem.IsValid()) {
            const COLORREF to = DarkenColor(base, 32);
            const RECT all{0, 0, w, h};
            GradientFillTwo(mem.Get(), &all, GradientStart(to), to, !vertical);
            AlphaBlend(dc, r.left + 1, r.top + 1, w, h, mem.Get(), 0, 0, w, h,
                       BLENDFUNCTION{AC_SRC_OVER, 0, static_cast<BYTE>(m_hoverAlpha), 0});
        }
    }
    // Active arrows use entries 0 and 1, inactive ones 2 and 3, with the first arrow before the
    // second in each pair.
    const int picture = m_arrowPictures[(first ? 0 : 1) + (active ? 0 : 2)];
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // No image set, a negative picture or a failed lookup all lead on to the built-in glyph below.
    if (m_arrowSet != -1 && picture >= 0) {
        RECT cell{};
        if (m_images.GetImageRect(picture, &cell, m_images.FindStrip(m_arrowSet))) {
            const int w = cell.right - cell.left, h = cell.bottom - cell.top;
            m_images.DrawImage(picture, dc, cx - w / 2, cy - h / 2, nullptr, false, m_arrowSet, m_imageTransparency,
                               false, 0);
            return;
        }
    }
    // The glyph points up, so the first arrow is unturned on a vertical bar and turned left on a
    // horizontal one.
    const int rotation = vertical ? (first ? 0 : 2) : (first ? 3 : 1);
    const COLORREF ink = active && m_enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    DrawGlyph(dc, kArrowGlyph, 7, cx - 3, cy - 3, ink, rotation);
}

void CScrollCtrl::Paint(HDC dc, int width, int height)
{
    const COLORREF base = m_colors.GetColor(1);
    const COLORREF border = DarkenColor(base, 80);
    const bool vertical = m_geo.vertical;
    FillSolidRect(dc, 0, 0, width, height, base);
    const RECT all{0, 0, width, height};
    Draw3dRect(dc, &all, border, border);
    const int length = vertical ? height : width;
    const int arrow = ArrowLength();
    // Too short for both arrows, the bar shows only its background and border.
    if (length < 2 * arrow)
        return;
    // Turns a stretch along the bar into a rectangle over its full thickness, so the code below
    // serves both orientations.
    const auto along = [&](int from, int to) {
        return vertical ? RECT{0, from, width, to} : RECT{from, 0, to, height};
    };
    int start = 0, thumb = 0;
    const bool hasThumb = ThumbExtent(&start, &thumb);
    // The pressed areas are bounded by the thumb, so without one there is nothing to shade.
    if (hasThumb && m_pageUpPressed) {
        const RECT r = along(arrow, start);
        FillSolidRect(dc, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, DarkenColor(base, 16));
    }
    if (hasThumb && m_pageDownPressed) {
        const RECT r = along(start + thumb, length - arrow);
        FillSolidRect(dc, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, DarkenColor(base, 16));
    }
    PaintArrow(dc, along(0, arrow), true, m_geo.upActive, m_upPressed);
    PaintArrow(dc, along(length - arrow, length), false, m_geo.downActive, m_downPressed);
    m_thumbValid = hasThumb;
    if (!hasThumb)
        return;
    const RECT t = along(start, start + thumb);
    const COLORREF to = DarkenColor(base, 32);
    // Across the bar: a vertical bar's gradient runs over its width.
    GradientFillTwo(dc, &t, GradientStart(to), to, !vertical);
    Draw3dRect(dc, &t, border, border);
    if (m_enabled && !m_geo.nothingToScroll)
        DrawGlyph(dc, kGripGlyph, 5, (t.left + t.right) / 2 - 2, (t.top + t.bottom) / 2 - 2, border, 0);
    const COLORREF white = RGB(255, 255, 255);
    // The corner pixels come last, as Draw3dRect would otherwise paint the border over them.
    SetPixel(dc, t.left, t.top, white);
    SetPixel(dc, t.right - 1, t.top, white);
    SetPixel(dc, t.left, t.bottom - 1, white);
    SetPixel(dc, t.right - 1, t.bottom - 1, white);
}
