// The form's focus rules: EVENT_WHEN before a control is entered,
// EVENT_VALID (after the control's own check) before it is left, the
// pending validation that keeps the focus on a control, and the keys the
// form sees first (separator drag, KeyPreview, navigation).
#include "core/base/object.h"
#include "forms/events.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"

namespace {

// IsChild looks down through all levels, so a control inside a layout window counts as well as a
// direct child.
bool HoldsFocus(HWND form, HWND window)
{
    return window && (window == form || IsChild(form, window));
}

// 1 for Ctrl, 2 for Shift, 4 for Alt as pressed now.
int32_t FormKeyModifiers()
{
    // A negative GetKeyState means the key is down. The bits add up: Ctrl with Alt gives 1 | 4 =
    // 5.
    return (GetKeyState(VK_CONTROL) < 0 ? 1 : 0) | (GetKeyState(VK_SHIFT) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

}  // namespace

BOOL CForm::CanLeaveControl(CGWnd* window)
{
    // A running check can move the focus itself, for instance when the EVENT_VALID handler opens a
    // message box. The nested request is let through instead of starting a second check inside the
    // first.
    if (m_validating || m_closed)
        return TRUE;
    CFormControl* entry = window && m_controls ? m_controls->FindByWindow(window->GetSafeHwnd()) : nullptr;
    // CanEnterControl sets m_entered and a passed check clears it, so a control that was not
    // entered, or was left properly, is not checked again.
    if (!entry || !entry->IsValidWindow() || !window->m_entered)
        return TRUE;
    // The mark goes up before the check and stays up when the check fails. From then on
    // CanEnterControl refuses every other window until this control passes.
    entry->m_pending = true;
    if (!window->NeedsValidation())
        return TRUE;  // the mark stays: the control keeps the focus priority
    m_validating = TRUE;
    window->m_validated = FALSE;
    // The control's own check comes first; when it fails, EVENT_VALID is not fired.
    bool passed = window->CheckValue() != FALSE;
    if (passed)
        passed = FireEvent(this, kEventValid, entry->GetAutomationObject(), entry->m_internalName.GetText());
    // The handler may have destroyed the form. No member may be touched before this test, and the
    // flag below is reset only on a form that still exists.
    if (!IsLiveObject(this))
        return FALSE;
    m_validating = FALSE;
    if (!passed)
        return FALSE;
    entry->m_pending = false;
    // The window can be gone although the form survived the handler, so its flags are written only
    // when it is still live.
    if (IsLiveObject(window)) {
        window->m_entered = FALSE;
        window->m_validated = TRUE;
    }
    return TRUE;
}

BOOL CForm::CanEnterControl(CGWnd* window)
{
    if (m_closed)
        return TRUE;
    if (!window || !m_controls)
        return FALSE;
    // While a check is outstanding, only the pending control may be entered. It gets no new
    // EVENT_WHEN, and its flags are set back so that the next attempt to leave it runs the check
    // again.
    if (CFormControl* pending = m_controls->FindPending()) {
        if (pending->GetWindow() != window)
            return FALSE;
        window->m_entered = TRUE;
        window->m_validated = FALSE;
        return TRUE;
    }
    CFormControl* entry = m_controls->FindByWindow(window->GetSafeHwnd());
    if (entry && entry->IsValidWindow()) {
        // A control still marked as entered gets no second EVENT_WHEN; it only becomes the current
        // one again.
        if (!window->m_entered) {
            bool allowed = window->CanEnter() != FALSE;
            if (allowed)
                allowed = FireEvent(this, kEventWhen, entry->GetAutomationObject(), entry->m_internalName.GetText());
            // CanEnter and the event handler can both end in the destruction of the form or the
            // window, so both are tested before the result is stored.
            if (!IsLiveObject(this) || !IsLiveObject(window))
                return FALSE;
            window->m_entered = allowed ? TRUE : FALSE;
            if (!allowed)
                return FALSE;
        }
        m_controls->SetCurrent(m_controls->IndexOf(entry));
    }
    // A window without an entry in the list also arrives here: it is admitted without an event.
    UpdatePageItems(window);
    return TRUE;
}

BOOL CForm::SetFocusToWindow(CGWnd* window)
{
    HWND target = CGWnd::SafeHwnd(window);
    if (!target)
        return FALSE;
    HWND focus = GetFocus();
    // The focus is where it should be, so neither EVENT_VALID nor EVENT_WHEN fires.
    if (focus == target)
        return TRUE;
    // The old control is asked before the new one, so a failed EVENT_VALID means that the target's
    // EVENT_WHEN never runs. A focus on a window without an entry has nothing to be checked.
    CFormControl* focused = m_controls && focus ? m_controls->FindByWindow(focus) : nullptr;
    if (focused && focused->GetWindow() && !CanLeaveControl(focused->GetWindow()))
        return FALSE;
    if (!CanEnterControl(window))
        return FALSE;
    ::SetFocus(target);
    return TRUE;
}

void CForm::RestoreFocus(CGWnd* window)
{
    if (!m_controls)
        return;
    // A pending control comes before everything else, as no other could be entered anyway.
    if (CFormControl* pending = m_controls->FindPending(); pending && pending->IsValidWindow()) {
        ::SetFocus(pending->GetWindow()->GetSafeHwnd());
        return;
    }
    // The refused control is made the current one before the next tab stop is looked up, so the
    // list's position is at that control when the search starts.
    if (CFormControl* entry = window ? m_controls->FindByWindow(window->GetSafeHwnd()) : nullptr)
        m_controls->SetCurrent(m_controls->IndexOf(entry));
    const int32_t next = m_controls->MoveToNextTabStop(1);
    CFormControl* target = next >= 0 ? m_controls->GetAt(next) : nullptr;
    // When the search ends at the refused window itself, the form takes the focus; giving it to
    // that window would only have it refused once more.
    if (target && target->IsValidWindow() && target->GetWindow() != window)
        ::SetFocus(target->GetWindow()->GetSafeHwnd());
    else
        ::SetFocus(m_hWnd);
}

void CForm::UpdatePageItems(CGWnd* window)
{
    for (int32_t i = 0; m_controls && i < m_controls->GetCount(); ++i)
        if (CFormControl* entry = m_controls->GetAt(i); entry && entry->m_type == kControlPageFrame)
            entry->SetCurrentPageItem(window);
}

// Candidates are tried in order: the page's remembered item, the usable window with the lowest tab
// index on the page, the list's next tab stop, and at last the form itself. A candidate that
// refuses the focus passes the turn to the next.
void CForm::FocusFirstControlOfPage(CGWnd* pageFrame, int32_t page)
{
    CFormControl* frame = m_controls && pageFrame ? m_controls->FindByWindow(pageFrame->GetSafeHwnd()) : nullptr;
    if (FormPage* items = frame ? frame->FindPage(page) : nullptr) {
        if (FormPageItem* current = frame->GetPageItem(page, items->current);
            current && current->kind == kPageItemWindow && IsLiveObject(current->object)) {
            if (SetFocusToWindow(static_cast<CGWnd*>(current->object)))
                return;
        }
        CFormControl* best = nullptr;
        for (const FormPageItem& item : items->items) {
            // The page's items can outlive their windows, so each object is tested before it is
            // used as a window.
            if (item.kind != kPageItemWindow || !IsLiveObject(item.object))
                continue;
            CFormControl* entry = m_controls->FindByWindow(static_cast<CGWnd*>(item.object)->GetSafeHwnd());
            HWND h = entry ? CGWnd::SafeHwnd(entry->GetWindow()) : nullptr;
            // The strict comparison keeps the earlier item when two share an index: with 5, 2, 2
            // the second item wins.
            if (h && IsWindowEnabled(h) && IsWindowVisible(h) && (!best || entry->m_tabIndex < best->m_tabIndex))
                best = entry;
        }
        if (best && SetFocusToWindow(best->GetWindow()))
            return;
    }
    const int32_t next = m_controls ? m_controls->MoveToNextTabStop(1) : -1;
    CFormControl* target = next >= 0 ? m_controls->GetAt(next) : nullptr;
    if (!target || !SetFocusToWindow(target->GetWindow()))
        ::SetFocus(m_hWnd);
}

BOOL CForm::MoveFocusToControl(CGWnd* control)
{
    return SetFocusToWindow(control);
}

BOOL CForm::AllowControlFocus(CGWnd* control, HWND)
{
    if (control == this)
        return TRUE;
    // Being allowed may have cost an EVENT_WHEN whose handler destroyed the form, so a refusal
    // moves the focus only when the form is still live.
    if (CanEnterControl(control))
        return TRUE;
    if (IsLiveObject(this))
        RestoreFocus(control);
    return FALSE;
}

BOOL CForm::AllowControlFocusLeave(CGWnd* control, HWND)
{
    if (control == this)
        return TRUE;
    return CanLeaveControl(control);
}

void CForm::OnSetFocus(HWND previous)
{
    FireWindowEvent(this, kEventGotFocus, this);
    if (!IsLiveObject(this))
        return;
    CGView::OnSetFocus(previous);
    // The event handler or the base class may have moved the focus on already. Only a focus still
    // resting on the form is handed to a control.
    if (!m_controls || GetFocus() != m_hWnd)
        return;
    // The pending control, else the current one, else the next tab stop.
    CFormControl* entry = m_controls->FindPending();
    if (!entry)
        entry = m_controls->GetCurrent();
    // CanEnterControl marks the control as entered, so asking it again during the focus change
    // fires no second EVENT_WHEN. A control that refuses leaves the choice to the next tab stop
    // below.
    if (entry && entry->IsValidWindow() && CanEnterControl(entry->GetWindow())) {
        ::SetFocus(entry->GetWindow()->GetSafeHwnd());
        return;
    }
    const int32_t next = m_controls->MoveToNextTabStop(1);
    if (CFormControl* target = next >= 0 ? m_controls->GetAt(next) : nullptr; target && target->IsValidWindow())
        ::SetFocus(target->GetWindow()->GetSafeHwnd());
}

BOOL CForm::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && m_hWnd && HoldsFocus(m_hWnd, msg->hwnd)) {
        // Escape cancels a separator drag before the event or the navigation can see the key.
        if (msg->wParam == VK_ESCAPE && m_drag.state) {
            EndSeparatorDrag(FALSE);
            return TRUE;
        }
        if (HoldsFocus(m_hWnd, GetFocus())) {
            // A false result from the handler swallows the key. Keys addressed to the form window
            // itself are not offered to the event.
            if (msg->hwnd != m_hWnd && m_keyPreview &&
                !FireEventArgs2(this, kEventKeyPress, GetWindowObject(), m_objectName.GetText(),
                                static_cast<int32_t>(msg->wParam), FormKeyModifiers()))
                return TRUE;
            // The handler destroyed the form and with it the windows the message was meant for, so
            // the message counts as handled and is not passed on.
            if (!IsLiveObject(this))
                return TRUE;
            if (m_controls && m_controls->HandleNavigationKey(msg->wParam, msg))
                return TRUE;
        }
    }
    return CGView::PreTranslateMessage(msg);
}
