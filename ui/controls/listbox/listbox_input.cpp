// What the user does to the list: keys, typed characters (the incremental
// search), the mouse and its wheel, the scroll bar, focus, size and font
// changes, and dragged objects passing over the rows.
#include "core/text/charclass.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/listbox/searchtips.h"

#include <algorithm>
#include <cstdlib>

namespace {

// DROPEFFECT_COPY of OLE drag and drop.
constexpr DWORD kDropEffectCopy = 1;

// Turns keys, mouse, wheel and timer messages into selection changes, scrolling and notices to the
// owner. Keys pass from OnKeyDown through Navigate to SetCurSel, and mouse positions reach it
// through ItemFromPoint. Wheel steps, and drags held past the upper or lower edge, end in
// OnVScroll, which moves the top row with ScrollTo. An owner may destroy the list while it handles
// a notice, so several handlers ask IsLiveObject, or look at the result of Notify, before they
// touch members again.
bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool PrimaryButtonDown()
{
    return KeyDown(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON);
}

}  // namespace

BOOL CCListBox::PreTranslateMessage(MSG* msg)
{
    // The drop-down list answers keys while its combo box keeps the focus.
    if (m_dropDownMode && msg && msg->message == WM_KEYDOWN && m_enabled) {
        OnKeyDown(msg->wParam, msg->lParam);
        // TRUE claims the key whatever OnKeyDown made of it, so the focused combo box does not
        // handle it a second time.
        return TRUE;
    }
    return CGControl::PreTranslateMessage(msg);
}

LRESULT CCListBox::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled)
        return 0;
    const bool ctrl = KeyDown(VK_CONTROL);
    // Ctrl+A checks every row; 'O' clears every mark, but only where marks
    // are shown and not while a search is being typed (the key also types
    // letters such as the Russian 'щ').
    if (m_checkBoxes && wParam == 'A' && ctrl) {
        CheckAll(true);
        Refresh();
        return 0;
    }
    if (m_checkBoxes && wParam == 'O' && !IsSearching()) {
        CheckAll(false);
        Refresh();
        return 0;
    }
    switch (wParam) {
    case VK_RETURN:
        // The second notice goes out only if the list survived the first.
        if (Notify(LBN_DBLCLK))
            Notify(LBN_SELCHANGE);
        return 0;
    case VK_SPACE:
        // During a search the space belongs to the typed text, so it goes on to the base class and
        // OnChar adds it.
        if (m_checkBoxes && m_typedText.IsEmpty()) {
            ToggleCheck(false);
            InvalidateItem(-1);
            EnsureVisible();
            return 0;
        }
        return CGControl::OnKeyDown(wParam, lParam);
    case VK_UP:
        // Ctrl+Up cancels an open drop-down list; in other cases the key moves the selection like
        // the rest.
        if (ctrl && m_dropDownMode) {
            Notify(LBN_SELCANCEL);
            return 0;
        }
        [[fallthrough]];
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_DOWN:
        Navigate(static_cast<UINT>(wParam));
        if (IsLiveObject(this))
            EnsureVisible();
        return 0;
    case VK_ESCAPE: Notify(LBN_SELCANCEL); return 0;
    default: break;
    }
    return CGControl::OnKeyDown(wParam, lParam);
}

void CCListBox::Navigate(UINT key)
{
    switch (key) {
    // A page is one row less than the visible count, so one row stays as a landmark: with 10 rows
    // visible the selection moves by 9. SetCurSel clamps a step past either end.
    case VK_PRIOR: MoveSelection(-(m_visibleCount - 1), true); break;
    case VK_NEXT: MoveSelection(m_visibleCount - 1, true); break;
    case VK_END: SetCurSel(m_count - 1, true); break;
    case VK_HOME: SetCurSel(0, true); break;
    case VK_LEFT:
    case VK_UP:
        if (m_current > 0)
            MoveSelection(-1, true);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        // With no current row (-1) the first press selects row 0; in an empty list -1 < -1 fails
        // and nothing happens, so no notice goes out either.
        if (m_current < m_count - 1)
            MoveSelection(1, true);
        break;
    default: break;
    }
}

void CCListBox::OnChar(WPARAM wParam, LPARAM lParam)
{
    if (!m_incrementalSearch) {
        CGControl::OnChar(wParam, lParam);
        return;
    }
    // Unsigned, so that letters above 127 do not reach the character test as negative numbers.
    const auto ch = static_cast<unsigned char>(wParam);
    if (!IsNameChar(ch) && ch != ' ')
        return;
    // A search never starts with a space: that key ticks the row (its key
    // press did) or does nothing, and leaves no blank search behind.
    if (ch == ' ' && m_typedText.IsEmpty())
        return;
    // Setting a running timer again restarts it, so the search ends 1.5 seconds after the last
    // accepted character, not after the first.
    if (m_hWnd)
        SetTimer(m_hWnd, kSearchTimer, kSearchTimeout, nullptr);
    IncrementalSearch(static_cast<char>(ch));
}

void CCListBox::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kSearchTimer) {
        // Windows timers repeat until killed, and this one is meant to fire once.
        KillTimer(m_hWnd, kSearchTimer);
        EndIncrementalSearch();
        return;
    }
    CGControl::OnTimer(id, lParam);
    if (!IsLiveObject(this))
        return;
    // The counter rises only on hover ticks, and the fourth one since the last reset acts as a
    // scroll tick.
    const bool hoverTick = id == kHoverTimer && ++m_autoScrollTicks > 3;
    if (id != kAutoScrollTimer && !hoverTick)
        return;
    m_autoScrollTicks = 0;
    if (GetCapture() != m_hWnd)
        return;
    POINT p{};
    GetCursorPos(&p);
    POINT c = p;
    ScreenToClient(m_hWnd, &c);
    // A pointer resting above or below the rows sends no mouse moves, so the list posts itself a
    // hit test with the screen position; OnNcHitTest then scrolls one row.
    if (c.x > 3 && c.x < m_clientSize.cx - 3 && (c.y <= 3 || c.y >= m_clientSize.cy - 3))
        PostMessageA(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
}

void CCListBox::OnLButtonDown(UINT, int x, int y)
{
    const int item = ItemFromPoint(x, y);
    if (!m_dropDownMode) {
        if (!m_hasFocus && m_hWnd)
            ::SetFocus(m_hWnd);
        // Changing the focus runs handlers of other windows: the list may be gone by now, or the
        // button already released. Capturing the mouse then would leave a drag without an end.
        if (!IsLiveObject(this) || !PrimaryButtonDown())
            return;
        SafeSetCapture();
        m_pressedHere = true;
        // The flag keeps one timer per press; OnLButtonUp stops it and clears the flag.
        if (!m_autoScrollTimer && m_hWnd) {
            SetTimer(m_hWnd, kAutoScrollTimer, 200, nullptr);
            m_autoScrollTimer = true;
        }
        if (item >= 0 && m_dragAllowed) {
            m_dragPending = true;
            m_dragStartPoint = POINT{x, y};
        }
    }
    if (IsInItemArea(x, y) && item >= 0) {
        SetCurSel(item, true);
        if (IsLiveObject(this))
            EnsureVisible();
    }
}

void CCListBox::OnMouseMove(UINT flags, int x, int y)
{
    if (!m_enabled)
        return;
    if (m_dragPending && GetCapture() == m_hWnd &&
        (std::abs(x - m_dragStartPoint.x) > 1 || std::abs(y - m_dragStartPoint.y) > 1)) {
        // Dragging rows to other programs needs OLE drag and drop, which
        // the layer does not offer yet: the press stays a selection.
        m_dragPending = false;
    }
    const bool held = (flags & MK_LBUTTON) != 0;
    if ((held || m_hotTracking) && IsInItemArea(x, y)) {
        const int item = ItemFromPoint(x, y);
        // Moves within the current row are ignored, so dragging sends one change per row entered
        // and not one per mouse message.
        if (item >= 0 && item != m_current) {
            SetCurSel(item, true);
            if (!IsLiveObject(this))
                return;
        }
    }
    // The same scroll request as in OnTimer, made at once on a move; the hit test expects screen
    // coordinates.
    if (held && x > 3 && x < m_clientSize.cx - 3 && (y <= 3 || y >= m_clientSize.cy - 3)) {
        POINT p{x, y};
        ClientToScreen(m_hWnd, &p);
        PostMessageA(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    }
    CGControl::OnMouseMove(flags, x, y);
}

void CCListBox::OnLButtonUp(UINT, int x, int y)
{
    m_dragPending = false;
    // Kept in a local because the member must be cleared on every release, including those that
    // return early.
    const bool pressedHere = m_pressedHere;
    m_pressedHere = false;
    if (!m_dropDownMode) {
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        if (m_autoScrollTimer && m_hWnd)
            KillTimer(m_hWnd, kAutoScrollTimer);
        m_autoScrollTimer = false;
        if (!pressedHere)
            return;
    }
    if (IsInItemArea(x, y)) {
        const int item = ItemFromPoint(x, y);
        if (item >= 0 && item != m_current) {
            SetCurSel(item, true);
            if (!IsLiveObject(this))
                return;
        }
        // The right 20 pixels hold the check box (17) and the margin (3). With Shift the mark is
        // applied to the range from the anchor.
        if (m_checkBoxes && x >= m_clientSize.cx - 20 && item >= 0)
            ToggleCheck(KeyDown(VK_SHIFT));
        EnsureVisible();
        // SetCurSel stays silent in drop-down mode, so this notice is what tells the combo box
        // about the choice; a release outside the rows cancels instead.
        if (m_dropDownMode)
            Notify(LBN_SELCHANGE);
    } else if (m_dropDownMode) {
        Notify(LBN_SELCANCEL);
    }
}

void CCListBox::OnLButtonDblClk(UINT, int, int)
{
    // Windows sends a double click in place of the second button-down message, so the press is
    // recorded here; without it OnLButtonUp would ignore the release that follows.
    m_pressedHere = !m_dropDownMode;
    ToggleCheck(false);
    Notify(LBN_DBLCLK);
}

// Doubles as the auto-scroll step while the mouse is captured: each hit test above or below the
// rows scrolls by one line.
LRESULT CCListBox::OnNcHitTest(UINT x, UINT y)
{
    if (GetCapture() == m_hWnd && !m_dropDownMode) {
        // Screen coordinates are negative on monitors left of or above the main one. Packed into
        // 16 bits, -5 becomes 65531, and the cast to SHORT restores it.
        POINT p{static_cast<SHORT>(x), static_cast<SHORT>(y)};
        ScreenToClient(m_hWnd, &p);
        if (p.y >= m_clientSize.cy - 3)
            OnVScroll(SB_LINEDOWN, 0, nullptr);
        else if (p.y < 3)
            OnVScroll(SB_LINEUP, 0, nullptr);
    }
    return CGControl::OnNcHitTest(x, y);
}

BOOL CCListBox::OnNcActivate(BOOL active)
{
    // Keeps the title bar of the combo box's top-level window drawn as active while the drop-down
    // list is open.
    if (m_dropDownMode && IsLiveObject(m_owner) && m_owner->m_hWnd) {
        if (HWND top = GetAncestor(m_owner->m_hWnd, GA_ROOT))
            SendMessageA(top, WM_NCACTIVATE, TRUE, 0);
    }
    return CGControl::OnNcActivate(active);
}

int CCListBox::OnMouseActivate(HWND top, UINT hit, UINT message)
{
    return m_dropDownMode ? MA_NOACTIVATE : CGControl::OnMouseActivate(top, hit, message);
}

void CCListBox::OnMouseWheel(WPARAM wParam, LPARAM)
{
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Multiplying first keeps part of a notch: 3 lines with a delta of 60 give 180 / 120 = 1,
    // while a delta of 30 gives 0.
    const int n = m_wheelScrollLines * delta / WHEEL_DELTA;
    // In this mode a message moves the selection by one row, however large n is. The move itself
    // is silent; the notice comes last, after the row has been scrolled into view.
    if (!m_wheelScrolls) {
        if (n < 0 && m_current < m_count - 1)
            MoveSelection(1, false);
        else if (n > 0 && m_current > 0)
            MoveSelection(-1, false);
        else
            return;
        EnsureVisible();
        Notify(LBN_SELCHANGE);
        return;
    }
    if (!m_scrollBarVisible || !m_hWnd)
        return;
    // A value of -1 means whole pages: one page request per full notch, so a delta of 240 posts
    // two.
    if (m_wheelScrollLines == -1) {
        for (int i = 0, k = std::abs(delta / WHEEL_DELTA); i < k; ++i)
            PostMessageA(m_hWnd, WM_VSCROLL, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    } else {
        for (int i = 0, k = std::abs(n); i < k; ++i)
            PostMessageA(m_hWnd, WM_VSCROLL, n > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    }
}

void CCListBox::OnVScroll(UINT request, int position, HWND bar)
{
    if (m_enabled) {
        // Remembered to find out below whether the request changed the pixel offset of the rows.
        const int offset = m_rowOffset;
        int top = m_top;
        switch (request) {
        case SB_LINEUP:
            top = m_top - 1;
            m_rowOffset = 0;
            break;
        case SB_LINEDOWN: top = m_top + 1; break;
        case SB_PAGEUP:
            top = m_top - m_visibleCount;
            m_rowOffset = 0;
            break;
        case SB_PAGEDOWN: top = m_top + m_visibleCount; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            top = position;
            m_rowOffset = 0;
            break;
        case SB_TOP:
            top = 0;
            m_rowOffset = 0;
            break;
        case SB_BOTTOM: top = m_count - 1; break;
        default: break;
        }
        ScrollTo(top);
        // The bar takes m_top as ScrollTo left it, not the row that was asked for.
        if (m_scrollBarVisible)
            SetScrollPos(SB_VERT, m_top, TRUE);
        // A new offset shifts every row by some pixels, so the whole list is repainted.
        if (offset != m_rowOffset)
            Refresh();
        else
            SafeUpdateWindow();
    }
    CGControl::OnVScroll(request, position, bar);
}

void CCListBox::OnSetFocus(HWND previous)
{
    CGControl::OnSetFocus(previous);
    // DrawRow chooses the highlight by focus, so the rows must be repainted, unless the base class
    // handling ended the list.
    if (IsLiveObject(this))
        Refresh();
}

void CCListBox::OnKillFocus(HWND next)
{
    EndIncrementalSearch();
    // A drop-down list that loses the focus cancels. False means the list went during the notice,
    // so not even the base class may be called.
    if (m_dropDownMode && !Notify(LBN_SELCANCEL))
        return;
    Refresh();
    CGControl::OnKillFocus(next);
}

void CCListBox::OnSize(UINT type, int cx, int cy)
{
    CGControl::OnSize(type, cx, cy);
    InvalidateSizeEdges();
    // Must come before the scroll check below, which relies on the new visible count.
    RecountVisible();
    bool othersWide = false;
    for (size_t c = 1; c < m_columnWidths.size(); ++c)
        othersWide = othersWide || m_columnWidths[c] > 0;
    // With no other column in use, the first one follows the width of the client area.
    if (!othersWide)
        m_columnWidths[0] = m_clientSize.cx;
    // Grown, the list shows rows it scrolled away above before it leaves
    // room empty below its last row.
    if (m_top > std::max(0, m_count - m_visibleCount))
        ScrollTo(m_count - m_visibleCount);
    EnsureVisible();
    UpdateScrollBar();
}

void CCListBox::OnFontChanged()
{
    FollowFont();
}

// Recounts the visible rows and repaints even when the row height is fixed. The lower limit of 1
// keeps a zero tmHeight from becoming the row height.
void CCListBox::FollowFont()
{
    if (m_rowHeightFollowsFont)
        m_rowHeight = std::max<int>(1, m_textFont.m_metrics.tmHeight);
    RecountVisible();
    Refresh();
}

BOOL CCListBox::OnMouseEnter(UINT, int x, int y)
{
    if (m_flat) {
        if (!m_hasFocus)
            Refresh();
        return TRUE;
    }
    return HitTest(x, y);
}

BOOL CCListBox::OnMouseLeave(int, int)
{
    if (m_flat && !m_hasFocus)
        Refresh();
    return TRUE;
}

DWORD CCListBox::OnDragOver(void*, DWORD, POINT pt)
{
    if (!IsLiveObject(this))
        return 0;
    const int target = ItemFromPoint(pt.x, pt.y);
    // Drag-over calls repeat while the pointer rests, so the list repaints only when the target
    // row changes. Outside the rows the target is -1, which removes the mark.
    if (target != m_dropTarget) {
        m_dropTarget = target;
        Refresh();
    }
    return kDropEffectCopy;
}

void CCListBox::OnDragLeave()
{
    m_dropTarget = -1;
    Refresh();
}

BOOL CCListBox::OnDrop(void* data, DWORD effect, POINT pt)
{
    // The mark goes before the base class handles the drop, so it cannot stay behind whatever that
    // does.
    m_dropTarget = -1;
    Refresh();
    return CGControl::OnDrop(data, effect, pt);
}
