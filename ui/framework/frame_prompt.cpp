// What a frame shows in its message bar: the idle prompt, the prompt of
// the menu item being tracked, tooltip texts, key indicators; and the
// idle update of its menu and commands.
#include "platform/kernel/strtable.h"
#include "platform/window/accel.h"
#include "platform/window/toolinfo.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wnd_util.h"

#include <cstring>

// Keeps the part of the string before its first line break, which is the prompt; OnToolTipText
// uses the part after it. "Open a file\nOpen" gives "Open a file" here. A string that is missing
// or empty clears the text and answers FALSE.
BOOL CGFrame::GetMessageString(UINT id, CString& text) const
{
    char buffer[256] = {};
    if (LoadStringA(nullptr, id, buffer, 256) <= 0) {
        text.Empty();
        return FALSE;
    }
    if (char* end = std::strchr(buffer, '\n'))
        *end = 0;
    text = buffer;
    return TRUE;
}

// Looks the bar up by its id on each call, so no pointer is kept that could outlive the bar.
// Callers must expect null.
CGWnd* CGFrame::GetMessageBar()
{
    return m_hWnd ? FindDescendantWindow(m_hWnd, static_cast<int>(CG_ID_VIEW_STATUS_BAR)) : nullptr;
}

// An id of 0 means a submenu title or separator is selected, and the idle and help prompts are not
// commands either, so none of the three counts as tracking.
BOOL CGFrame::IsTracking() const
{
    return m_trackedCommand != 0 && m_trackedCommand != CG_IDLE_PROMPT && m_trackedCommand != CG_HELP_PROMPT;
}

void CGFrame::ShowPrompt(UINT id)
{
    if (m_hWnd)
        SendMessageA(m_hWnd, CGM_STATUSTEXT, id, 0);
}

// Text given in `text` wins over the string of `id`; with neither, the bar is blanked. Answers the
// id shown before, so a caller can put it back.
LRESULT CGFrame::OnSetMessageString(WPARAM id, LPARAM text)
{
    const UINT previous = m_lastPrompt;
    // Lifts the block set by OnMenuSelect, so SetMessageText on this frame gets through again.
    m_stateFlags &= ~CGWF_NOPROMPTRESTORE;
    if (CGWnd* bar = GetMessageBar(); bar && bar->m_hWnd) {
        CString shown;
        if (text)
            shown = reinterpret_cast<const char*>(text);
        else if (id)
            GetMessageString(static_cast<UINT>(id), shown);
        ::SetWindowTextA(bar->m_hWnd, shown.GetText());
        // The bar may sit in a frame other than this one. That frame's two ids are brought in line
        // too, or its next idle update would see a difference and send its own prompt over this
        // text.
        if (auto* above = dynamic_cast<CGFrame*>(bar->GetParentFrame())) {
            above->m_lastPrompt = static_cast<UINT>(id);
            above->m_trackedCommand = static_cast<UINT>(id);
        }
    }
    // Both ids become equal even when there is no bar, so the idle handlers find nothing to send
    // until m_trackedCommand changes again.
    m_lastPrompt = static_cast<UINT>(id);
    m_trackedCommand = static_cast<UINT>(id);
    return static_cast<LRESULT>(previous);
}

LRESULT CGFrame::SetMessageText(WPARAM wParam, LPARAM lParam)
{
    // While a menu item's prompt is showing, other texts are dropped, not queued.
    if (m_stateFlags & CGWF_NOPROMPTRESTORE)
        return 0;
    return m_hWnd ? SendMessageA(m_hWnd, CGM_STATUSTEXT, wParam, lParam) : 0;
}

// Records which prompt belongs to the selected item but does not show it: OnEnterIdle does that
// once the menu waits for input, so running quickly over many items does not load a string for
// each.
void CGFrame::OnMenuSelect(UINT id, UINT flags, HMENU menu)
{
    auto* top = dynamic_cast<CGFrame*>(GetTopLevelFrameWnd());
    if (!top)
        top = this;
    // Windows reports a closed menu with flags of 0xFFFF and no menu handle.
    if (flags == 0xFFFFu && menu == nullptr) {
        top->m_stateFlags &= ~CGWF_NOPROMPTRESTORE;
        m_trackedCommand = top->m_helpMode ? CG_HELP_PROMPT : CG_IDLE_PROMPT;
        SendMessageA(m_hWnd, CGM_STATUSTEXT, m_trackedCommand, 0);
        // Painted at once, so the item's prompt does not linger until the next paint message.
        if (CGWnd* bar = GetMessageBar(); bar && bar->m_hWnd && !bar->m_paintSuspended)
            UpdateWindow(bar->m_hWnd);
        return;
    }
    // Submenu titles and separators get 0, a blank prompt. System commands lie 16 apart and map to
    // consecutive string ids: 0xF060 gives 0xEF00 + 0x60 / 16 = 0xEF06. Ids from 0xFF00 up share
    // the one prompt 0xEF1F; the rest use their own id.
    if (id == 0 || (flags & (MF_POPUP | MF_SEPARATOR)))
        m_trackedCommand = 0;
    else if (id >= 0xF000u && id < 0xF1F0u)
        m_trackedCommand = 0xEF00u + (id - 0xF000u) / 16u;
    else if (id > 0xFEFFu)
        m_trackedCommand = 0xEF1Fu;
    else
        m_trackedCommand = id;
    top->m_stateFlags |= CGWF_NOPROMPTRESTORE;
}

void CGFrame::OnEnterIdle(WPARAM reason, LPARAM)
{
    Default();
    if (reason == 2 /* MSGF_MENU */ && m_trackedCommand != m_lastPrompt)
        ShowPrompt(m_trackedCommand);
}

// Does the work put off until idle time: first the menu asked for through DelayUpdateFrameMenu,
// then a prompt that no longer matches the tracked id.
LRESULT CGFrame::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    if (m_delayedUpdates & 1u)
        OnUpdateFrameMenu(m_pendingMenu);
    if (m_trackedCommand != m_lastPrompt)
        ShowPrompt(m_trackedCommand);
    m_delayedUpdates = 0;
    return 0;
}

void CGFrame::OnUpdateFrameMenu(HMENU menu)
{
    if (m_hWnd)
        SetMenu(m_hWnd, menu ? menu : m_defaultMenu);
}

// Several calls before the next idle update cost one menu change, and the last menu wins. Null
// selects the default menu.
void CGFrame::DelayUpdateFrameMenu(HMENU menu)
{
    m_pendingMenu = menu;
    m_delayedUpdates |= 1u;
}

BOOL CGFrame::LoadAccelTable(LPCSTR name)
{
    if (m_accelerators)
        return FALSE;  // one table per frame
    m_accelerators = LoadAcceleratorsA(nullptr, name);
    return m_accelerators != nullptr;
}

void CGFrame::OnUpdateKeyIndicator(CGCmdUI* state)
{
    int key = 0;
    switch (state->m_id) {
    case CG_ID_INDICATOR_CAPS: key = VK_CAPITAL; break;
    case CG_ID_INDICATOR_NUM: key = VK_NUMLOCK; break;
    case CG_ID_INDICATOR_SCRL: key = VK_SCROLL; break;
    case CG_ID_INDICATOR_KANA: key = 0x15; break;  // VK_KANA
    default: state->m_continueRouting = TRUE; return;
    }
    state->Enable(GetKeyState(key) != 0);
}

void CGFrame::OnInitMenuPopup(HMENU menu, UINT, BOOL systemMenu)
{
    CloseFocusedComboDropDown(nullptr);
    if (systemMenu || !menu)
        return;
    CGCmdUI state;
    state.m_menu = menu;
    state.m_indexMax = static_cast<UINT>(GetMenuItemCount(menu));
    for (state.m_index = 0; state.m_index < state.m_indexMax; ++state.m_index) {
        const int pos = static_cast<int>(state.m_index);
        state.m_id = GetMenuItemID(menu, pos);
        if (state.m_id == 0)
            continue;  // a separator
        if (state.m_id == static_cast<UINT>(-1)) {
            // A submenu: its first item stands for it, never disabled for
            // want of a handler.
            HMENU sub = GetSubMenu(menu, pos);
            if (!sub)
                continue;
            state.m_subMenu = sub;
            state.m_id = GetMenuItemID(sub, 0);
            // A submenu that is empty or starts with a separator or another submenu has no command
            // to stand for it, so it keeps its state.
            if (state.m_id == 0 || state.m_id == static_cast<UINT>(-1)) {
                state.m_subMenu = nullptr;
                continue;
            }
            state.DoUpdate(this, FALSE);
            state.m_subMenu = nullptr;
        } else {
            state.DoUpdate(this, m_autoMenuEnable && state.m_id < 0xF000u);
        }
        // An update may have removed items: step back over them and past
        // the items that still carry the current id.
        const UINT count = static_cast<UINT>(GetMenuItemCount(menu));
        // With 10 items and the one at index 4 deleted, the count falls to 9 and the index steps
        // back to 3; the loop's increment then lands on 4, the item that moved up.
        if (count < state.m_indexMax) {
            const UINT removed = state.m_indexMax - count;
            state.m_index -= removed <= state.m_index ? removed : state.m_index;
            while (state.m_index < count && GetMenuItemID(menu, static_cast<int>(state.m_index)) == state.m_id)
                ++state.m_index;
        }
        // Taken anew each round, so items added by an update are visited as well.
        state.m_indexMax = count;
    }
}

BOOL CGFrame::OnToolTipText(UINT, NMHDR* notify, LRESULT* result)
{
    // Tooltips of this system ask for code-page texts only.
    if (!notify || notify->code != TTN_NEEDTEXTA)
        return FALSE;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(notify);
    UINT id = static_cast<UINT>(notify->idFrom);
    // The tool may be named by its window instead of a number; the string id is then that
    // control's id.
    if (info->uFlags & TTF_IDISHWND)
        id = static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(notify->idFrom)) & 0xFFFF);
    if (id == 0)
        return FALSE;
    char buffer[257] = {};
    if (LoadStringA(nullptr, id, buffer, 256) <= 0)
        return FALSE;
    // A string without a line break gives an empty tip, yet the request still counts as answered.
    const char* tip = std::strchr(buffer, '\n');
    tip = tip ? tip + 1 : "";
    // strncpy writes no terminator when it cuts a long tip, hence the explicit zero after it.
    std::strncpy(info->szText, tip, sizeof info->szText - 1);
    info->szText[sizeof info->szText - 1] = 0;
    if (result)
        *result = 0;
    // Lifts the tooltip above other windows without moving, resizing or activating it.
    if (notify->hwndFrom)
        SetWindowPos(notify->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}
