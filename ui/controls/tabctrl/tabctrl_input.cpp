// What the user does to the tab strip: clicks, drags that reorder tabs,
// the tab list, keys, hover tooltips and dragged objects resting on a tab.
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/framework/menuitems.h"

#include <algorithm>
#include <cstdlib>

namespace {

// DROPEFFECT_NONE and DROPEFFECT_COPY of OLE drag and drop.
constexpr DWORD kDropNone = 0, kDropCopy = 1;

bool PrimaryButtonDown()
{
    return (GetKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
}

}  // namespace

void CTabCtrl::OnLButtonDown(UINT, int x, int y)
{
    // Focus is taken before the hit is handled, so whatever the click sets off already runs with
    // the strip focused.
    if (m_hWnd && GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    const int hit = HitTest(x, y);
    const int index = HitIndex(hit);
    switch (HitPart(hit)) {
    case kHitButton: OnButtonClick(index); break;
    case kHitClose:
        if (CTabRecord* tab = GetTab(index))
            CloseTab(tab->id);
        break;
    case kHitCaption:
    case kHitPicture:
        if (!PickTab(index))
            break;
        // The drag is armed only once PickTab has accepted the tab. Both x values start at the
        // press point: m_dragStartX stays there for the test on release, while m_dragCurrentX
        // follows the pointer.
        m_dragIndex = index;
        m_dragStartX = m_dragCurrentX = x;
        Invalidate(FALSE);
        // PickTab may have taken a while, so the button is tested again. A capture begun after the
        // release would have no button-up left to end it.
        if (PrimaryButtonDown())
            SafeSetCapture();
        break;
    default: break;
    }
}

void CTabCtrl::OnMouseMove(UINT flags, int x, int y)
{
    // While a tab is dragged the hover state and tooltips stay frozen. Repaints are limited to
    // moves of more than 2 pixels since the last one: from x = 100, 102 does nothing and 103
    // redraws.
    if (m_dragIndex >= 0 && GetCapture() == m_hWnd) {
        if (std::abs(x - m_dragCurrentX) > 2) {
            m_dragCurrentX = x;
            Invalidate(FALSE);
        }
        CGControl::OnMouseMove(flags, x, y);
        return;
    }
    const int hit = HitTest(x, y);
    const int part = HitPart(hit), index = HitIndex(hit);
    const int button = part == kHitButton ? index : -1;
    if (button != m_hotButton) {
        m_hotButton = button;
        Invalidate(FALSE);
    }
    // Outside the tabs the hot tab is cleared. The tooltip is written only when the hit differs
    // from m_lastHit, so moving within one area does not set it again and again.
    if (part == kHitNone || part == kHitButton || part == kHitEmpty) {
        if (m_lastHit != hit)
            SetTipText("");
        if (CTabRecord* old = GetTab(m_hot)) {
            old->hot = old->closeHot = false;
            Invalidate(FALSE);
        }
        m_hot = -1;
    } else if (CTabRecord* tab = GetTab(index)) {
        // The close mark has its own hot state, so going from caption to close mark within one tab
        // also counts as a change. The old tab is cleared first because it can be the same record
        // that is lit just below.
        if (m_hot != index || tab->closeHot != (part == kHitClose)) {
            if (CTabRecord* old = GetTab(m_hot))
                old->hot = old->closeHot = false;
            m_hot = index;
            tab->hot = true;
            tab->closeHot = part == kHitClose;
            Invalidate(FALSE);
        }
        if (m_lastHit != hit)
            SetTipText(part == kHitClose ? tab->closeTooltip : tab->tooltip);
    }
    m_lastHit = hit;
    CGControl::OnMouseMove(flags, x, y);
}

void CTabCtrl::OnLButtonUp(UINT flags, int x, int y)
{
    if (m_dragIndex >= 0) {
        const int dragged = m_dragIndex;
        // The index is reset before ReleaseCapture, which sends WM_CAPTURECHANGED synchronously;
        // anything running from that message finds the drag already over.
        m_dragIndex = -1;
        if (GetCapture() == m_hWnd)
            ReleaseCapture();
        // The drop target: the tab under the pointer (the last one right of
        // every tab), moved left to the nearest visible tab.
        int target = -1, sum = 0;
        // Hidden tabs add no width and cannot become the target. With widths 50, hidden, 70 and x
        // = 60 the sums are 50, then 120, so the target is 2; x = 300 runs off the end and keeps
        // 2. If no tab is visible the target stays -1 and nothing moves.
        for (int i = 0; i < GetTabCount(); ++i) {
            if (!m_tabs[i]->visible)
                continue;
            target = i;
            sum += m_tabs[i]->width;
            if (sum >= x)
                break;
        }
        // The 2-pixel margin from the press point keeps a slightly shaky click from reordering
        // tabs.
        if (target >= 0 && target != dragged && std::abs(x - m_dragStartX) > 2) {
            CTabRecord* tab = GetTab(dragged);
            MoveTab(tab->id, target);
            // The tab is looked up again by its new position, since the move changes what the
            // indexes refer to.
            if (CTabRecord* moved = GetTab(target)) {
                m_hot = target;
                if (!moved->selected)
                    SetCurSel(target, true, false);
            }
        }
        m_dragStartX = m_dragCurrentX = -1;
        Invalidate(FALSE);
        SafeUpdateWindow();
        return;
    }
    CGControl::OnLButtonUp(flags, x, y);
}

void CTabCtrl::OnRButtonDown(UINT flags, int x, int y)
{
    const int hit = HitTest(x, y);
    const int part = HitPart(hit);
    if (part == kHitCaption || part == kHitPicture || part == kHitClose) {
        const int index = HitIndex(hit);
        // The tab is picked before its menu is prepared, and a refused pick shows no menu.
        // OnTabContextMenu can also hold the menu back by returning zero.
        if (PickTab(index)) {
            Invalidate(FALSE);
            if (OnTabContextMenu(m_tabs[index]->id)) {
                SetMenuPosition(-1, -1);
                TrackPopupMenu();
            }
        }
        return;
    }
    (void)flags;
}

BOOL CTabCtrl::OnMouseLeave(int, int)
{
    if (CTabRecord* old = GetTab(m_hot))
        old->hot = old->closeHot = false;
    m_hot = -1;
    m_hotButton = -1;
    Invalidate(FALSE);
    return TRUE;
}

void CTabCtrl::OnButtonClick(int button)
{
    if (button != 0)
        return;
    CGMenuItems& menu = MenuItems();
    menu.Clear();
    for (int i = 0; i < GetTabCount(); ++i) {
        const CTabRecord& t = *m_tabs[i];
        if (!t.visible)
            continue;
        CGMenuItemSpec spec;
        // The command carries the tab's real index, not its place in the menu. With tab 1 hidden
        // the list sends kListCommand + 0 and kListCommand + 2, and OnCommand gets the index back
        // by subtraction.
        spec.id = kListCommand + i;
        spec.text = m_tooltipMode ? t.tooltip : t.caption;
        spec.image = t.picture;
        menu.AddItem(spec);
    }
    SetMenuPosition(-1, -1);
    TrackPopupMenu();
    // A command chosen from the menu may destroy the control, so it must be known to be alive
    // before a member is read. The posted move makes OnMouseMove work out the hover state afresh
    // for where the pointer is now.
    if (IsLiveObject(this) && m_hWnd) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(m_hWnd, &p);
        PostMessageA(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    }
}

BOOL CTabCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Menu commands arrive with lParam 0, whereas a child control's notification carries its
    // window handle there. The upper bound is exclusive and follows the current number of tabs.
    if (lParam == 0 && id >= kListCommand && id < kListCommand + GetTabCount()) {
        SelectFromList(id - kListCommand);
        return TRUE;
    }
    return CGControl::OnCommand(wParam, lParam);
}

LRESULT CTabCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_enabled || m_tabs.empty())
        return 0;
    const int count = GetTabCount();
    int index = m_selected < 0 ? count - 1 : m_selected;
    switch (wParam) {
    case VK_END: index = count - 1; break;
    case VK_HOME: index = 0; break;
    // The arrows wrap round: with four tabs, Left from 0 gives 3 and Right from 3 gives 0.
    case VK_LEFT: index = m_selected <= 0 ? count - 1 : m_selected - 1; break;
    case VK_RIGHT: index = m_selected < 0 || m_selected >= count - 1 ? 0 : m_selected + 1; break;
    default: break;
    }
    // A tab that is already selected is passed on too when it is not fully in view.
    if (index != m_selected || !IsFullyVisible(index))
        SelectFromList(index);
    // Selecting can run code that destroys the control, so the base class is called only if it
    // still exists.
    if (!IsLiveObject(this))
        return 0;
    return CGControl::OnKeyDown(wParam, lParam);
}

void CTabCtrl::OnSetFocus(HWND previous)
{
    CGControl::OnSetFocus(previous);
    if (IsLiveObject(this))
        Invalidate(FALSE);
}

void CTabCtrl::OnKillFocus(HWND next)
{
    // Repainting is requested before the base call, so no member is needed after it.
    Invalidate(FALSE);
    CGControl::OnKillFocus(next);
}

void CTabCtrl::OnSize(UINT type, int cx, int cy)
{
    CGControl::OnSize(type, cx, cy);
    if (m_equalWidths)
        CalcTabWidth();
    Invalidate(FALSE);
}

DWORD CTabCtrl::DragOver(POINT pt)
{
    if (!IsLiveObject(this))
        return kDropNone;
    const int hit = HitTest(pt.x, pt.y);
    const int part = HitPart(hit), index = HitIndex(hit);
    if (part == kHitCaption || part == kHitPicture || part == kHitClose) {
        // Only a newly entered caption changes the hot tab and starts the timer. SetTimer with an
        // id already in use replaces that timer, so the delay begins again for each new tab, while
        // resting on the same one lets it run out.
        if (part == kHitCaption && index != m_hot) {
            if (CTabRecord* old = GetTab(m_hot))
                old->hot = false;
            m_hot = index;
            m_tabs[index]->hot = true;
            Invalidate(FALSE);
            if (m_hWnd)
                SetTimer(m_hWnd, kDragOverTimer, m_dragOverDelay, nullptr);
        }
        return kDropCopy;
    }
    // Off the tabs the pending switch is cancelled, or it would still fire for the tab last rested
    // on.
    if (m_hWnd)
        KillTimer(m_hWnd, kDragOverTimer);
    return kDropNone;
}

void CTabCtrl::DragLeave()
{
    if (CTabRecord* old = GetTab(m_hot))
        old->hot = false;
    m_hot = -1;
    if (m_hWnd)
        KillTimer(m_hWnd, kDragOverTimer);
    Invalidate(FALSE);
}

void CTabCtrl::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kDragOverTimer) {
        // Windows timers repeat until killed. Stopping it before SetCurSel gives one switch per
        // rest, even if the selection handlers run their own message loop.
        KillTimer(m_hWnd, kDragOverTimer);
        if (m_hot >= 0)
            SetCurSel(m_hot, true, false);
        return;
    }
    CGControl::OnTimer(id, lParam);
}
