// Related windows, bar placement and the focused combo box's list.
#include "ui/framework/wnd_util.h"

#include "platform/window/stdctrls.h"
#include "platform/window/toolinfo.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndutil.h"

#include <cstring>
#include <strings.h>

namespace {

// Finds top-level, descendant and focused windows, places windows for the bar layout, and answers
// tooltip hit tests. Most lookups work on raw handles and turn to framework objects only for the
// result. TopLevelOf is the common step: it climbs only while the window has WS_CHILD, so it stops
// at a popup and does not go on to the popup's owner.
HWND TopLevelOf(HWND h)
{
    for (int guard = 0; h && guard < 10000 && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD); ++guard)
        h = GetParent(h);
    return h;
}

bool IsComboBox(HWND h)
{
    char name[32] = {};
    return h && GetClassNameA(h, name, sizeof name) > 0 && strcasecmp(name, "combobox") == 0;
}

}  // namespace

CGWnd* GetTopLevelWindowObject(const CGWnd* wnd)
{
    if (!wnd || !wnd->m_hWnd)
        return nullptr;
    return CGWnd::FromHandle(TopLevelOf(wnd->m_hWnd));
}

HWND GetTopLevelHwnd(HWND hWnd, HWND* disabled)
{
    if (disabled)
        *disabled = nullptr;
    HWND answer = nullptr;
    if (hWnd) {
        answer = TopLevelOf(hWnd);
    } else if (CGWnd* main = GetMainWindow(); main && main->m_hWnd) {
        // With no window given, the main window's last active popup is used, so a new dialog is
        // owned by the one already open.
        answer = GetLastActivePopup(TopLevelOf(main->m_hWnd));
    }
    if (!answer || !disabled)
        return answer;
    // GetParent also returns the owner of a popup, so this climb goes beyond TopLevelOf. The
    // topmost owner is disabled only if it was enabled and is not the answer itself; the caller
    // gets its handle so that it can enable it again.
    HWND top = answer;
    for (int guard = 0; guard < 10000; ++guard) {
        HWND up = GetParent(top);
        if (!up)
            break;
        top = up;
    }
    if (top != answer && IsWindowEnabled(top)) {
        EnableWindow(top, FALSE);
        *disabled = top;
    }
    return answer;
}

CGWnd* FindDescendantWindow(HWND hWnd, int id)
{
    if (!hWnd)
        return nullptr;
    // A match below the direct child wins over the child itself. A child with the right id but no
    // framework object does not end the search, which goes on through the other children.
    if (HWND direct = GetDlgItem(hWnd, id)) {
        if (CGWnd* below = FindDescendantWindow(direct, id))
            return below;
        if (CGWnd* wnd = CGWnd::FromHandle(direct))
            return wnd;
    }
    for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (CGWnd* found = FindDescendantWindow(c, id))
            return found;
    }
    return nullptr;
}

void RepositionWindow(CGLayoutRecord* layout, HWND hWnd, const RECT& rect)
{
    if (!hWnd)
        return;
    RECT now{};
    GetWindowRect(hWnd, &now);
    // A child's position is set in its parent's client coordinates, so its screen rectangle is
    // converted before the comparison; a top-level window stays in screen coordinates.
    if (HWND parent = GetParent(hWnd); parent && (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
    if (EqualRect(&now, &rect))
        return;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // DeferWindowPos may return a different handle, which has to replace the old one for the next
    // call.
    if (layout && layout->deferred)
        layout->deferred = DeferWindowPos(layout->deferred, hWnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                                          rect.bottom - rect.top, flags);
    else
        SetWindowPos(hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
}

void CloseFocusedComboDropDown(HWND spare)
{
    HWND focus = GetFocus();
    if (!focus || focus == spare)
        return;
    HWND combo = nullptr;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(focus, GWL_STYLE));
    // The low two bits hold the combo type, so other styles are masked off: 0x103 gives 3, a
    // drop-down list. That type holds the focus itself, while in an editable drop-down the edit
    // child has it, hence the look at the parent below.
    if (IsComboBox(focus) && (style & 3u) == CBS_DROPDOWNLIST) {
        combo = focus;
    } else {
        HWND parent = GetParent(focus);
        if (IsComboBox(parent) && (static_cast<DWORD>(GetWindowLongA(parent, GWL_STYLE)) & 3u) == CBS_DROPDOWN &&
            parent != spare)
            combo = parent;
    }
    if (!combo)
        return;
    if (spare && GetAncestor(spare, GA_PARENT) == GetDesktopWindow())
        return;  // a top-level window is spared: every list stays as it is
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

BOOL CGWnd::IsTopLevelActive() const
{
    if (!m_hWnd)
        return FALSE;
    CGWnd* top = GetTopLevelParent();
    if (!top || !top->m_hWnd)
        return FALSE;
    // Comparing the last active popup lets an owned dialog in the foreground count as this window
    // being active.
    return GetLastActivePopup(top->m_hWnd) == GetForegroundWindow();
}

BOOL CGWnd::HasFocusWithin(BOOL includePopups) const
{
    if (!m_hWnd)
        return FALSE;
    HWND focus = GetFocus();
    if (focus && (focus == m_hWnd || IsChild(m_hWnd, focus)))
        return TRUE;
    if (!includePopups)
        return FALSE;
    // Framework popups whose parent object is this window or inside it.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == m_hWnd || !IsWindowEnabled(h))
            continue;
        CGWnd* popup = CGWnd::FromHandle(h);
        // A popup object can outlive its parent object, so the pointer is checked before it is
        // followed.
        if (!popup || !IsLiveObject(popup->m_parent) || !popup->m_parent->m_hWnd)
            continue;
        HWND above = popup->m_parent->m_hWnd;
        if (above != m_hWnd && !IsChild(m_hWnd, above))
            continue;
        // The recursion also finds the focus in a popup opened from another popup.
        if (popup->HasFocusWithin(TRUE))
            return TRUE;
    }
    return FALSE;
}

int CGWnd::OnToolHitTest(POINT pt, void* toolInfo) const
{
    if (!m_hWnd)
        return -1;
    HWND child = ChildWindowFromPointVisible(m_hWnd, pt);
    if (!child)
        return -1;
    // Masking keeps a control id of -1 apart from the "no hit" result: it comes back as 65535.
    const int id = GetDlgCtrlID(child) & 0xFFFF;
    if (auto* info = static_cast<TOOLINFOA*>(toolInfo)) {
        // The flags are added to those already present, so the caller must have initialised
        // uFlags. With TTF_IDISHWND, uId carries the child's handle and not its id.
        info->uFlags |= TTF_IDISHWND;
        info->hwnd = m_hWnd;
        info->uId = reinterpret_cast<UINT_PTR>(child);
        // The tooltip asks m_hWnd for the text when it is needed.
        info->lpszText = LPSTR_TEXTCALLBACKA;
        if (!(SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
            info->uFlags |= TTF_CENTERTIP | 0x80000000u;
    }
    return id;
}
