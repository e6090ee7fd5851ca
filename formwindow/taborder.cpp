// The focus between the controls of a form: the next tab stop and the
// navigation keys (Tab, Enter, Esc, the arrows).
#include "core/base/object.h"
#include "forms/controls/formcontrolfactory.h"
#include "forms/events.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/window/stdctrls.h"

namespace {

// A window kind whose window is marked visible, exists, is enabled and
// takes Tab.
bool IsTabCandidate(const CFormControl* entry)
{
    if (!entry || !entry->m_tabStop || !entry->IsValidWindow())
        return false;
    const HWND hwnd = entry->GetWindow()->GetSafeHwnd();
    return (::GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) && ::IsWindowEnabled(hwnd);
}

// Presses the button without moving the focus: its EVENT_CLICK on the
// form, then its command to its owner, as a click with the mouse ends.
void PressButton(CGWnd* button)
{
    if (PressFormButton(button))
        return;  // the form's button reports its own click
    if (CGWnd* form = button->m_ownerForm; IsLiveObject(form) && !FireWindowEvent(form, kEventClick, button))
        return;
    if (!IsLiveObject(button) || !button->GetSafeHwnd())
        return;
    CGWnd* owner = button->GetOwner() ? button->GetOwner() : button->GetParentWnd();
    const HWND to = owner ? owner->GetSafeHwnd() : ::GetParent(button->GetSafeHwnd());
    const int id = button->m_commandId != -1 ? button->m_commandId : button->m_controlId;
    if (to)
        ::SendMessageA(to, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
}

// The controls on which Enter presses the form's default button: those a
// person types into or chooses in with single keys.
bool TakesEnterForDefault(int32_t type)
{
    switch (type) {
    case kControlTextBox:
    case kControlSpinner:
    case kControlSelectBox:
    case kControlComboBox:
    case kControlListBox: return true;
    default: return false;
    }
}

bool IsDefaultEntry(const CFormControl* entry)
{
    CGWnd* button = entry && entry->GetType() == kControlButton ? entry->GetWindow() : nullptr;
    return button && (entry->m_default || IsDefaultButton(button));
}

bool IsCancelEntry(const CFormControl* entry)
{
    CGWnd* button = entry && entry->GetType() == kControlButton ? entry->GetWindow() : nullptr;
    return button && (entry->m_cancel || IsCancelButton(button));
}

}  // namespace

bool CFormControlsArray::HasDefaultButton() const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (CFormControl* entry = m_entries[static_cast<size_t>(i)];
            IsDefaultEntry(entry) && entry->GetWindow()->GetSafeHwnd())
            return true;
    return false;
}

int32_t CFormControlsArray::MoveToNextTabStop(int32_t n)
{
    if (n == 0 || m_count == 0)
        return -1;
    const int32_t step = n > 0 ? 1 : -1;
    int32_t steps = n > 0 ? n : -n;
    int32_t at = m_current;
    int32_t found = -1;
    while (steps-- > 0) {
        found = -1;
        // From the entry after (before) the current one to the end (start),
        // then the whole list once more from the other end.
        const int32_t first = at < 0 ? (step > 0 ? 0 : m_count - 1) : at + step;
        for (int32_t pass = 0; pass < 2 && found < 0; ++pass) {
            const int32_t from = pass == 0 ? first : (step > 0 ? 0 : m_count - 1);
            for (int32_t i = from; i >= 0 && i < m_count; i += step) {
                CFormControl* entry = m_entries[static_cast<size_t>(i)];
                if (!IsTabCandidate(entry))
                    continue;
                if (m_form && !m_form->CanEnterControl(entry->GetWindow()))
                    continue;
                if (!IsLiveObject(m_form))
                    return -1;
                found = i;
                break;
            }
        }
        if (found < 0)
            return -1;
        at = found;
        SetCurrent(found);
    }
    return found;
}

BOOL CFormControlsArray::HandleNavigationKey(WPARAM key, MSG* message)
{
    if (!m_form || m_count == 0)
        return FALSE;
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && (key < VK_LEFT || key > VK_DOWN))
        return FALSE;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    // The focused window, or its nearest ancestor that is a control of the
    // form.
    CFormControl* focused = nullptr;
    for (HWND h = ::GetFocus(); h && !focused; h = ::GetParent(h)) {
        if (h == m_form->GetSafeHwnd())
            break;
        focused = FindByWindow(h);
    }
    // An open drop-down list takes Escape and Return itself.
    if ((key == VK_ESCAPE || key == VK_RETURN) && focused && ::SendMessageA(::GetFocus(), CB_GETDROPPEDSTATE, 0, 0))
        return FALSE;
    // Enter on a button presses it; on a control a person types or
    // chooses in, it presses the default button as a dialog's Enter does
    // (a form without one moves on to the next control).
    bool pressDefault = key == VK_RETURN && ctrl;
    if (key == VK_RETURN && !ctrl && focused) {
        CGWnd* wnd = focused->GetWindow();
        if (focused->GetType() == kControlButton && wnd && wnd->GetSafeHwnd()) {
            if (!m_form->CanEnterControl(wnd))
                return FALSE;
            PressButton(wnd);
            return TRUE;
        }
        pressDefault = TakesEnterForDefault(focused->GetType()) && HasDefaultButton();
    }
    if (key == VK_ESCAPE || pressDefault) {
        // The cancel (Esc) or default (Enter) button is pressed when the
        // focused control may be left and the button entered.
        for (int32_t i = 0; i < m_count; ++i) {
            CFormControl* entry = m_entries[static_cast<size_t>(i)];
            CGWnd* button = entry && entry->GetType() == kControlButton ? entry->GetWindow() : nullptr;
            if (!button || !button->GetSafeHwnd())
                continue;
            if (!(key == VK_ESCAPE ? IsCancelEntry(entry) : IsDefaultEntry(entry)))
                continue;
            if (focused && !m_form->CanLeaveControl(focused->GetWindow()))
                return FALSE;
            if (!m_form->CanEnterControl(button))
                return FALSE;
            PressButton(button);
            return TRUE;
        }
        return FALSE;
    }
    if (!focused) {
        MoveToNextTabStop(1);
        if (CFormControl* current = GetCurrent(); current && current->GetWindow())
            m_form->SetFocusToWindow(current->GetWindow());
        return TRUE;
    }
    CGWnd* wnd = focused->GetWindow();
    const HWND target = ::GetFocus();
    const UINT codes = static_cast<UINT>(::SendMessageA(target, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(message)));
    int32_t direction = 0;
    if (codes & DLGC_WANTALLKEYS) {
        if (!(key == VK_TAB && ctrl))
            return FALSE;
        direction = shift ? -1 : 1;
    } else if ((codes & DLGC_WANTARROWS) && key >= VK_LEFT && key <= VK_DOWN) {
        return FALSE;
    } else if (key == VK_TAB) {
        if ((codes & DLGC_WANTTAB) && !ctrl)
            return FALSE;
        direction = shift ? -1 : 1;
    } else if (key == VK_LEFT || key == VK_UP) {
        direction = -1;
    } else {
        direction = 1;
    }
    if (!m_form->CanLeaveControl(wnd))
        return FALSE;
    const int32_t index = IndexOf(focused);
    if (index >= 0)
        SetCurrent(index);
    if (MoveToNextTabStop(direction) >= 0)
        if (CFormControl* current = GetCurrent(); current && current->GetWindow() && IsLiveObject(m_form))
            ::SetFocus(current->GetWindow()->GetSafeHwnd());
    return TRUE;
}
