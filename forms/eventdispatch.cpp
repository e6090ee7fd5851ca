// The forms handling of a window's messages: the form events the window
// procedure fires on the owning form with the window as sender, and the
// command handler. After every firing that can veto, the window's liveness
// is tested again; a vetoed or destroyed window stops the message.
#include "core/base/object.h"
#include "forms/events.h"
#include "forms/formwnd.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wnd_dispatch.h"

namespace {

// The focus is being taken back by a window that refused to let it go.
bool g_focusReturning = false;

int32_t SignedLow(LPARAM v)
{
    return static_cast<int16_t>(LOWORD(v));
}

int32_t SignedHigh(LPARAM v)
{
    return static_cast<int16_t>(HIWORD(v));
}

// 1 for Ctrl, 2 for Shift, 4 for Alt as pressed now.
int32_t KeyModifiers()
{
    return (GetKeyState(VK_CONTROL) < 0 ? 1 : 0) | (GetKeyState(VK_SHIFT) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

const char* NameOf(CGWnd* wnd)
{
    return wnd->m_objectName.GetText();
}

// The message goes on: the script passed and the window is still there.
BOOL Passed(bool fired, CGWnd* wnd)
{
    return fired && IsLiveObject(wnd) ? TRUE : FALSE;
}

int MouseEvent(UINT message)
{
    switch (message) {
    case WM_MOUSEMOVE: return kEventMouseMove;
    case WM_LBUTTONDOWN: return kEventMouseDown;
    case WM_LBUTTONDBLCLK: return kEventDblClick;
    case WM_RBUTTONDOWN: return kEventRightDown;
    case WM_MBUTTONDOWN: return kEventMiddleDown;
    default: return -1;
    }
}

// The command handler: a menu command of the window's own menu fires
// EVENT_MENUSELECTED, anything else EVENT_COMMAND.
BOOL OnFormCommand(CGWnd* wnd, CGWnd* form, WPARAM wParam, LPARAM lParam)
{
    IDispatch* self = wnd->GetWindowObject();
    const int code = HIWORD(wParam);
    const int id = LOWORD(wParam);
    const CGMenuItem* item = code == 0 && wnd->m_menuItems ? wnd->m_menuItems->FindItemById(id) : nullptr;
    if (item) {
        const CString param = item->m_hintText;
        FireMenuSelectedEvent(form, kEventMenuSelected, self, NameOf(wnd), item->m_id, param.GetText());
    } else if (!FireEventArgs3(form, kEventCommand, self, NameOf(wnd), code, static_cast<int32_t>(wParam),
                               static_cast<int32_t>(lParam))) {
        return FALSE;
    }
    return IsLiveObject(wnd) ? TRUE : FALSE;
}

}  // namespace

BOOL FormsBeforeMessage(CGWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CGWnd* form = IsLiveObject(wnd->m_ownerForm) ? wnd->m_ownerForm : nullptr;
    if (message == WM_CLOSE) {
        // A form fired its own EVENT_CLOSE before the message got here.
        CGWnd* receiver = form ? form : (wnd->IsForm() ? nullptr : wnd);
        if (!receiver)
            return TRUE;
        return Passed(FireWindowEvent(receiver, kEventClose, wnd), wnd);
    }
    if (!form)
        return TRUE;
    IDispatch* self = wnd->GetWindowObject();
    switch (message) {
    case WM_DESTROY:
        // Not a veto: only a window that went stops the message.
        FireWindowEvent(form, kEventDestroy, wnd);
        return IsLiveObject(wnd) ? TRUE : FALSE;
    case WM_SIZE:
        if (wnd->m_hWnd) {
            RECT rect{};
            GetWindowRect(wnd->m_hWnd, &rect);
            wnd->m_width = rect.right - rect.left;
            wnd->m_height = rect.bottom - rect.top;
        }
        return TRUE;
    case WM_SETFOCUS: {
        const HWND from = reinterpret_cast<HWND>(wParam);
        if (!wnd->m_hWnd || from == wnd->m_hWnd || g_focusReturning)
            return TRUE;
        return form->AllowControlFocus(wnd, from) && IsLiveObject(wnd) ? TRUE : FALSE;
    }
    case WM_KILLFOCUS: {
        const HWND to = reinterpret_cast<HWND>(wParam);
        if (!wnd->m_hWnd || to == wnd->m_hWnd || g_focusReturning)
            return TRUE;
        if (form->AllowControlFocusLeave(wnd, to))
            return IsLiveObject(wnd) ? TRUE : FALSE;
        // Taking the focus back moves it again: those moves are not asked
        // about, or two refusing windows would pass it to and fro forever.
        if (IsLiveObject(wnd)) {
            g_focusReturning = true;
            wnd->SetFocus();
            g_focusReturning = false;
        }
        return FALSE;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return Passed(
            FireEventArgs2(form, kEventKeyPress, self, NameOf(wnd), static_cast<int32_t>(wParam), KeyModifiers()), wnd);
    case WM_TIMER:
        return Passed(FireEventArg1(form, kEventTimer, self, NameOf(wnd), static_cast<int32_t>(wParam)), wnd);
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const UINT request = LOWORD(wParam);
        const int pos = ScrollRequestPosition(wnd->m_hWnd, message, request, reinterpret_cast<HWND>(lParam));
        const int event = message == WM_HSCROLL ? kEventHScrolled : kEventVScrolled;
        return Passed(FireEventArgs2(form, event, self, NameOf(wnd), static_cast<int32_t>(request), pos), wnd);
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return Passed(FireEventArgs3(form, MouseEvent(message), self, NameOf(wnd), static_cast<int32_t>(wParam),
                                     SignedLow(lParam), SignedHigh(lParam)),
                      wnd);
    case WM_LBUTTONUP:
        if (!Passed(FireEventArgs3(form, kEventMouseUp, self, NameOf(wnd), static_cast<int32_t>(wParam),
                                   SignedLow(lParam), SignedHigh(lParam)),
                    wnd))
            return FALSE;
        if (GetCapture() == wnd->m_hWnd || wnd->m_noGenericClick)
            return TRUE;
        return Passed(FireWindowEvent(form, kEventClick, wnd), wnd);
    case WM_MOUSEWHEEL:
        // A wheel the framework sends on to the keyboard target is that
        // window's.
        if (wnd->m_redirectKeys)
            return TRUE;
        return Passed(FireEventArgs4(form, kEventMouseWheel, self, NameOf(wnd), SignedHigh(wParam),
                                     static_cast<int32_t>(LOWORD(wParam)), SignedLow(lParam), SignedHigh(lParam)),
                      wnd);
    case WM_COMMAND: return OnFormCommand(wnd, form, wParam, lParam);
    default: return TRUE;
    }
}

void FormsAfterMessage(CGWnd* wnd, UINT message, WPARAM, LPARAM lParam)
{
    CGWnd* form = IsLiveObject(wnd->m_ownerForm) ? wnd->m_ownerForm : nullptr;
    if (!form)
        return;
    IDispatch* self = wnd->GetWindowObject();
    switch (message) {
    case WM_MOVE: FireEventArgs2(form, kEventMoved, self, NameOf(wnd), SignedLow(lParam), SignedHigh(lParam)); break;
    case WM_SIZE: FireEventArgs2(form, kEventResized, self, NameOf(wnd), SignedLow(lParam), SignedHigh(lParam)); break;
    case WM_RBUTTONUP: FireWindowEvent(form, kEventRightClick, wnd); break;
    case WM_MBUTTONUP: FireWindowEvent(form, kEventMiddleClick, wnd); break;
    default: break;
    }
}
